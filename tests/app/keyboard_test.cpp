// The main window from the keyboard alone: the menu bar opened by F10 and shown by Alt.

#include "app/Unit1.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

using test::ShownMainWindow;

class KeyboardTest : public ::testing::Test {
protected:
    test::TempFolder folder;
};

// The key goes where the window system sends it: to the widget with the focus.
void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    ShownMainWindow::settle();
}

// The pixels of `colour` inside `area`.
int pixelsOf(const QImage& image, const QRect& area, QColor colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

TEST_F(KeyboardTest, F10OpensTheFirstMenuAndEscapeClosesIt)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    for (QWidget* focus : {static_cast<QWidget*>(form.FileListBox1), static_cast<QWidget*>(form.DirectoryListBox1),
                           static_cast<QWidget*>(form.DriveComboBox1)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus(Qt::TabFocusReason);
        ShownMainWindow::settle();
        pressOnFocus(Qt::Key_F10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Sbor1->isVisible(); }, 2000));
        EXPECT_EQ(form.MainMenu1->activeAction(), form.Sbor1->menuAction());
        EXPECT_EQ(form.Sbor1->activeAction(), form.Ukoni1);
        // The menu takes the keys: Right goes on to the next menu.
        QTest::keyClick(form.Sbor1, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Help1->isVisible(); }, 2000));
        EXPECT_FALSE(form.Sbor1->isVisible());
        QTest::keyClick(form.Help1, Qt::Key_Escape);
        QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
        ShownMainWindow::settle();
        EXPECT_FALSE(form.Help1->isVisible());
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(KeyboardTest, AltAloneShowsTheActiveMenuWithoutOpeningIt)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.FileListBox1->setFocus(Qt::TabFocusReason);
    ShownMainWindow::settle();
    ASSERT_EQ(form.MainMenu1->activeAction(), nullptr);

    const QRect item = form.MainMenu1->actionGeometry(form.Sbor1->menuAction());
    const QColor highlight = form.MainMenu1->palette().color(QPalette::Highlight);
    EXPECT_EQ(pixelsOf(form.MainMenu1->grab().toImage(), item, highlight), 0);

    pressOnFocus(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(form.MainMenu1->activeAction(), form.Sbor1->menuAction());
    EXPECT_FALSE(form.Sbor1->isVisible());
    // Seen on the bar: most of the item stands on the highlight.
    EXPECT_GT(pixelsOf(form.MainMenu1->grab().toImage(), item, highlight), item.width() * item.height() / 2);
    const QRect next = form.MainMenu1->actionGeometry(form.Help1->menuAction());
    EXPECT_EQ(pixelsOf(form.MainMenu1->grab().toImage(), next, highlight), 0);
    // Down opens the menu shown.
    QTest::keyClick(form.MainMenu1, Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Sbor1->isVisible(); }, 2000));
    QTest::keyClick(form.Sbor1, Qt::Key_Escape);
    QTest::keyClick(form.MainMenu1, Qt::Key_Escape);
    ShownMainWindow::settle();
    EXPECT_FALSE(form.Sbor1->isVisible());
}

}  // namespace
}  // namespace vizorel
