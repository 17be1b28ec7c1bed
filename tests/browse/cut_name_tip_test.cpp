// A name the list's width cuts off shows whole as a tooltip; one that fits shows none.
#include "browse/pick_list.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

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
        const QPoint at = list.visualItemRect(list.item(c.row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.tip);
    }
}

}  // namespace
}  // namespace vizorel
