// What a screen reader is told of the main window: every control has a Slovak name that says what
// it is, and the size labels say their values.

#include "app/Unit1.h"
#include "app/image_control.h"
#include "app/label.h"
#include "app/scroll_box.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vizorel {
namespace {

using test::ShownMainWindow;

QString nameOf(QObject* object)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    return node ? node->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Every node under `node` whose role is one of `roles`.
void collect(QAccessibleInterface* node, const std::vector<QAccessible::Role>& roles, std::vector<QAccessibleInterface*>& found)
{
    // A child slot may hold no interface; the null ends that branch of the recursion.
    if (!node)
        return;
    // A match does not stop the descent. The list inside the drive selector is found only because
    // the children of a matching combo box are visited too.
    if (std::find(roles.begin(), roles.end(), node->role()) != roles.end())
        found.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), roles, found);
}

class AccessibleNames : public ::testing::Test {
protected:
    // The picture is written before a test body opens its window on the folder. The folder is a
    // fixture member, so it outlives the window, which is local to the test body.
    AccessibleNames() { test::writeJpeg(folder.file("a.jpg"), 20, 10, Qt::red); }
    test::TempFolder folder;
};

TEST_F(AccessibleNames, EveryControlIsNamedForWhatItIs)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    struct Named {
        QObject* control;
        QAccessible::Role role;
        const char* name;
    };
    // The scroll box and the picture in it share one name and differ only in role, so the role is
    // compared as well. The labels have bare names here because no picture has been chosen yet.
    const Named controls[] = {
        {form.ToolButton2, QAccessible::Button, "Prvý"},
        {form.ToolButton3, QAccessible::Button, "Predchádzajúci"},
        {form.ToolButton4, QAccessible::Button, "Ďalší"},
        {form.ToolButton5, QAccessible::Button, "Posledný"},
        {form.DirectoryListBox1, QAccessible::List, "Priečinky"},
        {form.FileListBox1, QAccessible::List, "Súbory"},
        {form.DriveComboBox1, QAccessible::ComboBox, "Jednotka"},
        {form.ScrollBox1, QAccessible::Client, "Obrázok"},
        {form.Image1, QAccessible::Graphic, "Obrázok"},
        {form.Label1, QAccessible::StaticText, "Šírka"},
        {form.Label2, QAccessible::StaticText, "Výška"},
    };
    for (const Named& c : controls) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(c.control);
        // A missing node ends the test, since the next lines dereference it; a wrong name or role
        // lets the loop go on to the other controls.
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), c.name) << c.control->metaObject()->className();
        EXPECT_EQ(node->role(), c.role) << c.name;
    }
    // The drive selector still tells its choice, as its value.
    QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(form.DriveComboBox1);
    EXPECT_EQ(drive->text(QAccessible::Value).toStdString(), form.DriveComboBox1->currentText().toStdString());
    // Two empty strings would pass the comparison above, so the value must also hold some text.
    EXPECT_FALSE(drive->text(QAccessible::Value).isEmpty());
    // And that it opens: its drop-down list is its child, its actions show it.
    EXPECT_TRUE(drive->state().expandable);
    EXPECT_TRUE(drive->state().collapsed);
    // Stops here on any other count, because child 0 is used next.
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->role(), QAccessible::List);
    EXPECT_EQ(drive->indexOfChild(drive->child(0)), 0);
    ASSERT_NE(drive->actionInterface(), nullptr);
    EXPECT_TRUE(drive->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    drive->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // Events are processed for up to 2000 ms until the list shows, so the popup need not be open
    // when doAction returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.DriveComboBox1->view()->isVisible(); }, 2000));
    EXPECT_TRUE(drive->state().expanded);
    // The popup is closed and pending events handled before the whole window is walked.
    form.DriveComboBox1->hidePopup();
    ShownMainWindow::settle();

    // No button, list, selector or text of the window is left without a name.
    std::vector<QAccessibleInterface*> controlsFound;
    collect(QAccessible::queryAccessibleInterface(&form),
            {QAccessible::Button, QAccessible::List, QAccessible::ComboBox, QAccessible::StaticText, QAccessible::Graphic},
            controlsFound);
    // The four buttons, the two labels, the picture, the selector, its drop-down list and the lists.
    EXPECT_EQ(controlsFound.size(), 11u);
    for (QAccessibleInterface* node : controlsFound)
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
            << (node->object() ? node->object()->metaObject()->className() : "?") << " role " << node->role();
}

// With b.bmp added, the folder holds a 20 x 10 and a 7 x 300 picture. Their widths and heights all
// differ, so a swapped or stale value shows up in a label's name.
TEST_F(AccessibleNames, TheSizeLabelsSayTheSizeShownAndTheNameFollowsALoad)
{
    test::writeBitmap(folder.file("b.bmp"), 7, 300, Qt::blue);
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    struct Step {
        std::function<void()> act;
        const char* width;
        const char* height;
    };
    // The steps build on each other in one window: nothing chosen, then "next" reaches a.jpg, then
    // "last" reaches b.bmp. Reordering them changes the expected sizes.
    const Step steps[] = {
        {[] {}, "Šírka", "Výška"},
        {[&] { form.ToolButton4->click(); }, "Šírka: 20", "Výška: 10"},
        {[&] { form.ToolButton5->click(); }, "Šírka: 7", "Výška: 300"},
    };
    for (const Step& step : steps) {
        step.act();
        // Lets the work started by the click finish before the names are read.
        ShownMainWindow::settle();
        EXPECT_EQ(nameOf(form.Label1).toStdString(), step.width) << form.Label1->text().toStdString();
        EXPECT_EQ(nameOf(form.Label2).toStdString(), step.height) << form.Label2->text().toStdString();
    }
    EXPECT_TRUE(window.boxes().empty());
}

}  // namespace
}  // namespace vizorel
