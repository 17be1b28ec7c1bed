// The drive selector on its own, filled from made-up drives: change reports and their rules.

#include "app/dispatch.h"
#include "app/failure_display.h"
#include "browse/drive_combo_box.h"
#include "platform/failure.h"
#include "resources/images.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

// Fills the drive selector from a fixed table, works it by code, keys and wheel, and counts its
// reports of a change. The table's order gives the row numbers the tests expect: "/" is 0, the
// stick 1 and the network drive 2. Filling reports once itself, so a spy attached before
// createWindow sees that report and one attached after it counts from zero. A drive set by code is
// reported once, one chosen by the user twice, and one typed only after the typing pauses.
const std::vector<Drive> drives = {
    {"/", VolumeKind::Fixed, "/ [system]"},
    {"/media/eva/STICK", VolumeKind::Removable, "/media/eva/STICK"},
    {"/mnt/net", VolumeKind::Network, "/mnt/net //server/share"},
};

TEST(DriveComboBox, FillsOnceAndReportsTheStartDriveOnce)
{
    TDriveComboBox box;
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    box.createWindow(drives);
    // The second call must add no entries and make no report: three entries and one report remain.
    box.createWindow(drives);
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(1), "/media/eva/STICK");
    EXPECT_FALSE(box.isEditable());
    EXPECT_EQ(box.drive(), "/");  // the tests run on the root's drive
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_FALSE(box.itemIcon(2).isNull());
}

// The process's folder lies under none of the drives offered. The box then has an empty drive and
// no row, yet it still reports, so a listener hears of the start in this case too.
TEST(DriveComboBox, StartingOnNoDriveSelectsNothingAndStillReports)
{
    TDriveComboBox box;
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    box.createWindow({{"/mnt/elsewhere", VolumeKind::Fixed, "/mnt/elsewhere []"}});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(box.drive(), "");
    EXPECT_EQ(box.currentIndex(), -1);
}

// The drive already set is no change. Another one gives a single report, unlike a user's choice,
// which gives two.
TEST(DriveComboBox, SetDriveReportsOnlyAChange)
{
    TDriveComboBox box;
    box.createWindow(drives);
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    box.setDrive("/");
    EXPECT_EQ(changes.count(), 0);
    box.setDrive("/mnt/net");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.drive(), "/mnt/net");
}

TEST(DriveComboBox, AUserChoiceIsReportedTwiceAndTheSameChoiceNotAtAll)
{
    TDriveComboBox box;
    box.createWindow(drives);
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    std::vector<std::string> seen;
    // Notes the drive as each report arrives: both must already see the new one, so a handler can
    // read it from the box.
    QObject::connect(&box, &TDriveComboBox::changed, [&] { seen.push_back(box.drive()); });
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"/media/eva/STICK", "/media/eva/STICK"}));
    // The signal is sent by hand because a key cannot choose the entry that is already selected.
    // The count stays at 2.
    emit box.activated(box.currentIndex());  // the entry already selected, chosen again
    EXPECT_EQ(changes.count(), 2);
}

// The first of the two reports runs a handler that fails. The second is then held back, or the
// user would see the same failure twice. The choice itself stands: the box remains on the stick.
TEST(DriveComboBox, AChoiceWhoseHandlerFailsIsReportedOnce)
{
    std::vector<FailureBox> boxes;
    // The observer refers to the local vector, so it has to be removed before the test ends.
    FailureDisplay::setObserver([&](const FailureBox& shown) { boxes.push_back(shown); });
    TDriveComboBox box;
    box.createWindow(drives);
    int runs = 0;
    QObject::connect(&box, &TDriveComboBox::changed, [&] {
        // The failure is thrown inside dispatch, which hands it to the failure display, so it does
        // not pass through Qt's signal code.
        dispatch([&] {
            const TDriveComboBox::ReportScope scope(box);
            ++runs;
            if (box.drive() != "/")
                throw EInOutError("I/O error 21");
        });
    });
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(box.drive(), "/media/eva/STICK");
    QTest::keyClick(&box, Qt::Key_Up);
    // One run for the failed choice and two for the way back to "/", where the handler succeeds:
    // the holding back does not outlast the failed choice.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(boxes.size(), 1u);
    FailureDisplay::setObserver(nullptr);
}

TEST(DriveComboBox, AWheelTurnNeverChangesTheChoice)
{
    TDriveComboBox box;
    box.createWindow(drives);
    box.setDrive("/media/eva/STICK");
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    box.show();
    // The box stands on the middle entry, so a turn in either direction would have somewhere to
    // go. 120 is one notch of a common wheel.
    for (int amount : {-120, -120, 120, 120, 120}) {
        const QPointF centre(box.width() / 2.0, box.height() / 2.0);
        QWheelEvent turn(centre, box.mapToGlobal(centre), QPoint(), QPoint(0, amount), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &turn);
        EXPECT_EQ(box.currentIndex(), 1);
    }
    EXPECT_EQ(box.drive(), "/media/eva/STICK");
    EXPECT_EQ(changes.count(), 0);
}

struct TypingCase {
    const char* typed;
    int chosen;   // the entry selected afterwards
    int changes;  // reports of a change once the typing pauses: two for a choice of another drive
};

class DriveTyping : public testing::TestWithParam<TypingCase> {};

// Typing an entry's text selects it; "/" and the blank are characters of the text like any other.
// The drive follows once the typing pauses, and the drives passed over on the way are never chosen.
TEST_P(DriveTyping, ChoosesTheFirstEntryBeginningWithTheTextOnceTypingPauses)
{
    TDriveComboBox box;
    box.createWindow(drives);  // on "/"
    box.show();
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    std::vector<std::string> reported;
    QObject::connect(&box, &TDriveComboBox::changed, [&] { reported.push_back(box.drive()); });
    QTest::keyClicks(&box, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(box.currentIndex(), GetParam().chosen);
    // Typing moves the shown entry at once, while the drive and its reports wait for the pause.
    EXPECT_EQ(changes.count(), 0) << "the drive changed while typing";
    EXPECT_EQ(box.drive(), "/");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.choiceAwaitsPause(); }, 5000));
    EXPECT_EQ(changes.count(), GetParam().changes);
    // A drive passed over on the way would turn up here. For "/mn" both reports must name
    // "/mnt/net" and none the stick.
    for (const std::string& drive : reported)
        EXPECT_EQ(drive, drives[static_cast<std::size_t>(GetParam().chosen)].mountPoint);
    EXPECT_EQ(box.drive(), drives[static_cast<std::size_t>(GetParam().chosen)].mountPoint);
    EXPECT_EQ(box.currentIndex(), GetParam().chosen);
    // A plain QComboBox opens its list on the blank key; here the blank has to count as typed
    // text.
    EXPECT_FALSE(box.view()->isVisible()) << "the list opened";
    box.hidePopup();
}

// Case is ignored, so "/MEDIA/eva" finds the stick. "/m" fits rows 1 and 2 and the first wins,
// while "/mn" fits only row 2. "/x" fits none and leaves row 0. The texts that stay on "/" expect
// no report, since the drive does not change.
INSTANTIATE_TEST_SUITE_P(Texts, DriveTyping, testing::Values(
    TypingCase{"/", 0, 0},
    TypingCase{"/ ", 0, 0},
    TypingCase{"/ [s", 0, 0},
    TypingCase{"/m", 1, 2},
    TypingCase{"/MEDIA/eva", 1, 2},
    TypingCase{"/mn", 2, 2},  // "/m" passed over the stick
    TypingCase{"/mnt/net //", 2, 2},
    TypingCase{"/x", 0, 0}),
    [](const testing::TestParamInfo<TypingCase>& info) { return "case" + std::to_string(info.index); });

// An arrow key within the pause chooses at once, from the entry typed.
TEST(DriveComboBox, AnArrowKeyAfterTypingChoosesAtOnce)
{
    TDriveComboBox box;
    box.createWindow(drives);
    box.show();
    QSignalSpy changes(&box, &TDriveComboBox::changed);
    QTest::keyClicks(&box, QStringLiteral("/m"));
    // "/m" has brought the box to row 1, so Down leads to row 2. The waiting choice is dropped:
    // two reports for the network drive and none for the stick, which would have made four.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_FALSE(box.choiceAwaitsPause());
    EXPECT_EQ(box.drive(), "/mnt/net");
    EXPECT_EQ(changes.count(), 2);
}

TEST(Icons, DrawnToSizeWithTheBottomLeftColourTransparent)
{
    const std::pair<const char*, QSize> icons[] = {
        {":/images/floppy.xpm", {16, 11}},       {":/images/hard.xpm", {16, 11}},
        {":/images/network.xpm", {16, 11}},      {":/images/cdrom.xpm", {16, 11}},
        {":/images/ram.xpm", {16, 11}},          {":/images/openfolder.xpm", {16, 15}},
        {":/images/currentfolder.xpm", {16, 15}}, {":/images/closedfolder.xpm", {16, 15}},
    };
    for (const auto& [path, size] : icons) {
        SCOPED_TRACE(path);
        const QImage drawn(QString::fromLatin1(path));
        ASSERT_EQ(drawn.size(), size);
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                colours.insert(drawn.pixel(x, y));
        // Counts the distinct colours of the picture as drawn, before any is made transparent.
        EXPECT_LE(colours.size(), 16);
        const QImage shown = bitmapWithBottomLeftTransparent(QString::fromLatin1(path)).toImage();
        // Rows are counted from the top, so height - 1 is the bottom row and this pixel gives the
        // transparent colour.
        EXPECT_EQ(shown.pixelColor(0, size.height() - 1).alpha(), 0);
        const QRgb background = drawn.pixel(0, size.height() - 1);
        int visible = 0;
        // Counts pixels that differ from the background and are fully opaque, so an icon that came
        // out blank or wholly transparent fails. A 16 by 11 icon has 176 pixels, of which more
        // than 20 must show.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                visible += drawn.pixel(x, y) != background && shown.pixelColor(x, y).alpha() == 255;
        EXPECT_GT(visible, 20);
    }
}

}  // namespace
}  // namespace vizorel
