// The view after a load: buttons and edge flags on the window, the size readout, the picture
// control's size and the scroll bars.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/file_list_box.h"
#include "picture/refresh_after_load.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

using test::ShownMainWindow;
using test::TempFolder;

class RefreshTest : public ::testing::Test {
protected:
    // Shows the file `name` through a click on it in the file list.
    void show(ShownMainWindow& window, const std::string& name)
    {
        TFileListBox* list = window->FileListBox1;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() == QString::fromStdString(name)) {
                list->setItemIndex(row);
                window->FileListBox1Click(list);
                ShownMainWindow::settle();
                return;
            }
        }
        FAIL() << name << " is not listed";
    }

    static QScrollBar* horizontal(ShownMainWindow& window) { return window->ScrollBox1->horizontalScrollBar(); }
    static QScrollBar* vertical(ShownMainWindow& window) { return window->ScrollBox1->verticalScrollBar(); }

    // Every column and row of a w x h picture can be brought into view.
    static void expectReachable(ShownMainWindow& window, int w, int h)
    {
        const QSize view = window->ScrollBox1->viewport()->size();
        EXPECT_GE(horizontal(window)->maximum() + view.width(), w);
        EXPECT_GE(vertical(window)->maximum() + view.height(), h);
    }

    TempFolder folder;
};

TEST_F(RefreshTest, TheFirstRefreshAfterStartUpShrinksThePictureControlToTheInitialPicture)
{
    ShownMainWindow window(folder.path());
    EXPECT_EQ(window->Image1->size(), QSize(598, 473));
    RefreshAfterLoad();
    EXPECT_EQ(window->Image1->size(), QSize(352, 276));
    EXPECT_EQ(window->Image1->pos(), QPoint(0, 0));
    EXPECT_EQ(window->Image1->pictureOrigin(), QPoint(0, 0));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("x: 352"));
    EXPECT_EQ(window->Label2->text(), QStringLiteral("y: 276"));
    EXPECT_EQ(window->ToolButton6->x(), window->Label1->x() + window->Label1->width());
    EXPECT_EQ(window->Label2->x(), window->ToolButton6->x() + 8);
    // An empty folder: nothing to go to either way.
    EXPECT_TRUE(AtFirst);
    EXPECT_TRUE(AtLast);
    for (QToolButton* button : {window->ToolButton2, window->ToolButton3, window->ToolButton4, window->ToolButton5})
        EXPECT_FALSE(button->isEnabled());
}

TEST_F(RefreshTest, ScrollBarsWhereThePictureOutgrowsTheInnerArea)
{
    struct Case {
        const char* name;
        int w, h;
        bool horizontalBar, verticalBar;
    };
    const Case cases[] = {
        {"a-849x665.bmp", 849, 665, true, true},  // the box's outer size: larger than its inside
        {"b-850x10.bmp", 850, 10, true, false},
        {"c-100x700.bmp", 100, 700, false, true},
        {"d-845x661.bmp", 845, 661, false, false},  // exactly the inside
    };
    for (const auto& c : cases)
        test::writeBitmap(folder.file(c.name), c.w, c.h, Qt::gray);
    ShownMainWindow window(folder.path());
    const QSize inner = window->ScrollBox1->innerSize();
    EXPECT_LT(inner.width(), 849);
    for (const auto& c : cases) {
        show(window, c.name);
        EXPECT_EQ(window->Image1->size(), QSize(c.w, c.h)) << c.name;
        EXPECT_EQ(window->ScrollBox1->autoScroll(), c.horizontalBar || c.verticalBar) << c.name;
        EXPECT_EQ(horizontal(window)->isVisible(), c.horizontalBar) << c.name;
        EXPECT_EQ(vertical(window)->isVisible(), c.verticalBar) << c.name;
        expectReachable(window, c.w, c.h);
    }
    EXPECT_TRUE(window.boxes().empty());
}

TEST_F(RefreshTest, ALargePictureAfterAnotherKeepsTheScrollPositionAsFarAsItFits)
{
    test::writeJpeg(folder.file("a.jpg"), 2000, 1800, Qt::darkCyan);
    test::writeJpeg(folder.file("b.jpg"), 1500, 1200, Qt::darkYellow);
    test::writeJpeg(folder.file("c.jpg"), 1000, 900, Qt::darkMagenta);
    test::writeJpeg(folder.file("d.jpg"), 300, 200, Qt::darkGreen);
    ShownMainWindow window(folder.path());
    show(window, "a.jpg");
    horizontal(window)->setValue(600);
    vertical(window)->setValue(500);

    show(window, "b.jpg");  // still within the new extent
    EXPECT_EQ(horizontal(window)->value(), 600);
    EXPECT_EQ(vertical(window)->value(), 500);
    expectReachable(window, 1500, 1200);

    show(window, "c.jpg");  // moved back as far as the extent needs
    EXPECT_EQ(horizontal(window)->value(), horizontal(window)->maximum());
    EXPECT_EQ(vertical(window)->value(), vertical(window)->maximum());
    EXPECT_LT(horizontal(window)->value(), 600);

    show(window, "d.jpg");  // fits: no bars, back at the top-left
    EXPECT_FALSE(window->ScrollBox1->autoScroll());
    EXPECT_FALSE(horizontal(window)->isVisible());
    EXPECT_FALSE(vertical(window)->isVisible());
    EXPECT_EQ(window->Image1->pos(), QPoint(0, 0));
    EXPECT_EQ(horizontal(window)->value(), 0);
    EXPECT_EQ(vertical(window)->value(), 0);
}

}  // namespace
}  // namespace vizorel
