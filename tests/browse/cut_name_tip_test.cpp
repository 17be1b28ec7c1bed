// A name the list's width cuts off shows whole as a tooltip; one that fits shows none.
#include "browse/directory_list_box.h"
#include "browse/pick_list.h"
#include "platform/current_directory.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <unistd.h>

namespace vizorel {
namespace {

QString tipOver(QAbstractItemView& list, int row)
{
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    return QToolTip::text();
}

TEST(CutNameTip, OnlyACutOffNameShowsWholeAsATooltip)
{
    PickList list;
    list.setItemHeight(13);
    list.resize(145, 100);
    const QString longName = QStringLiteral("a-very-long-holiday-photo-name-from-the-camera.jpg");
    list.addItems({QStringLiteral("sun.jpg"), longName});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    struct Case {
        int row;
        QString tip;
    };
    for (const Case& c : {Case{0, QString()}, Case{1, longName}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(tipOver(list, c.row), c.tip);
    }
}

// The folder list indents its entries by their depth: a name that would fit the width unindented is
// cut off once indented, and needs its tooltip as much as a long one.
// Puts the process back where it was, whatever the test left.
struct BackTo {
    std::string folder = currentDirectory();
    ~BackTo()
    {
        if (chdir(folder.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << folder;
    }
};

TEST(CutNameTip, AFolderNameCutOffByItsIndentShowsWhole)
{
    test::TempFolder tree;
    const BackTo back;
    tree.makeFolder("a");
    tree.makeFolder("a/b");
    // Its text, its icon and the indent of its depth are wider than the list; the text and the icon
    // alone are not, by far.
    TDirectoryListBox probe;
    const int iconAndIndent = 16 + 8 * 5;  // "/", the temporary folder's two levels, a, b
    const int textRoom = 145 - 2 * probe.frameWidth() - iconAndIndent;
    QString name = QStringLiteral("Dovolenka");
    while (probe.fontMetrics().horizontalAdvance(name) <= textRoom + 4)
        name += QLatin1Char('x');
    tree.makeFolder("a/b/" + name.toStdString());
    tree.makeFolder("a/b/short");

    changeDirectory(tree.file("a/b"));
    TDirectoryListBox list;
    list.createWindow();
    list.resize(145, 328);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.count(), 7);
    EXPECT_EQ(list.entries()[5].name, name.toStdString());
    EXPECT_EQ(list.entries()[5].depth, 5);
    // A tip once shown lingers a moment: the one that fits is asked first.
    EXPECT_EQ(tipOver(list, 6), QString());
    EXPECT_EQ(tipOver(list, 5), name);
}

}  // namespace
}  // namespace vizorel
