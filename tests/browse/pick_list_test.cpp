// The real list widget driven with synthetic keys and clicks: which highlights report a click.
#include "browse/pick_list.h"

#include "support/case_name.h"

#include <QApplication>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace vizorel {
namespace {

// Counts the openings the list asks for.
class OpeningList : public PickList {
public:
    // Return, keypad Enter and a double click each add one here, so a test can tell an opening
    // from a click.
    int openings = 0;

protected:
    void openHighlighted() override { ++openings; }
};

// Twenty numbered entries and three worded ones make rows 0 to 22. The list runs on a clock the
// tests set by hand, and a spy counts its click reports.
class PickListTest : public testing::Test {
protected:
    void SetUp() override
    {
        list.setItemHeight(13);
        // The frame takes its width at the top and again at the bottom, so adding it twice leaves
        // exactly 65 pixels, five rows of 13, for the viewport. The page and wheel cases depend on
        // that.
        list.resize(145, 13 * 5 + 2 * list.frameWidth());  // five rows visible
        for (int row = 0; row < 20; ++row)
            list.addItem(QString("entry%1.jpg").arg(row, 2, 10, QChar('0')));
        // The order matters to the typing cases: "su" must meet sun.jpg at row 20 before
        // Summer.jpg at row 21, and only "sum" tells them apart.
        list.addItems({"sun.jpg", "Summer.jpg", "umbrella.jpg"});
        // The lambda reads the member at each call, so a test moves time on by adding to it and
        // never has to sleep.
        list.setClock([this] { return now; });
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // The point is in viewport coordinates, so mouse events must go to list.viewport() and not to
    // the list. The row must exist and be scrolled into view, or the point lies outside the
    // viewport.
    QPoint centreOf(int row) const { return list.visualItemRect(list.item(row)).center(); }

    OpeningList list;
    qint64 now = 10000;
    // Declared after the list because its initialiser takes the list's address and members are
    // built in order of declaration.
    QSignalSpy clicks{&list, &PickList::clickReported};
};

struct KeyCase {
    const char* what;
    int from;  // -1: nothing highlighted
    Qt::Key key;
    int to;
};

class PickListKeys : public PickListTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(PickListKeys, MovesTheHighlightAndReportsOneClick)
{
    // Setting the start row reports no click, so the spy still stands at zero when the key is
    // sent.
    list.selectRow(GetParam().from);
    // Neither a row nor the -1 of an empty highlight, so a signal that never came can't pass for a
    // right answer.
    int rowWhenClicked = -2;
    // The slot runs inside the emission, while the key is still being handled, so it sees the
    // highlight as any other listener would.
    QObject::connect(&list, &PickList::clickReported, [&] { rowWhenClicked = list.selectedRow(); });

    QTest::keyClick(&list, GetParam().key);

    EXPECT_EQ(list.selectedRow(), GetParam().to);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(rowWhenClicked, GetParam().to) << "the click comes after the highlight moved";
}

// 23 entries; five rows visible, so a page moves four.
INSTANTIATE_TEST_SUITE_P(Keys, PickListKeys, testing::Values(
    KeyCase{"Down from nothing", -1, Qt::Key_Down, 0},
    KeyCase{"Down", 3, Qt::Key_Down, 4},
    KeyCase{"Right", 3, Qt::Key_Right, 4},
    KeyCase{"Up", 3, Qt::Key_Up, 2},
    KeyCase{"Left", 3, Qt::Key_Left, 2},
    KeyCase{"Home", 7, Qt::Key_Home, 0},
    KeyCase{"End", 7, Qt::Key_End, 22},
    KeyCase{"End from nothing", -1, Qt::Key_End, 22},
    KeyCase{"Page Down", 2, Qt::Key_PageDown, 6},
    KeyCase{"Page Down near the end", 20, Qt::Key_PageDown, 22},
    KeyCase{"Page Up", 10, Qt::Key_PageUp, 6},
    KeyCase{"Page Up near the top", 1, Qt::Key_PageUp, 0}),
    test::caseName<KeyCase>);

class PickListKeysAtAnEnd : public PickListTest, public testing::WithParamInterface<KeyCase> {};

// The highlight cannot move: no click, so the entry is not shown a second time.
TEST_P(PickListKeysAtAnEnd, ReportNoClick)
{
    // In these cases the start and the expected row are the same, 0 or 22, the two ends of the 23
    // entries.
    list.selectRow(GetParam().from);
    QTest::keyClick(&list, GetParam().key);
    EXPECT_EQ(list.selectedRow(), GetParam().to);
    EXPECT_EQ(clicks.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PickListKeysAtAnEnd, testing::Values(
    KeyCase{"Up at the top", 0, Qt::Key_Up, 0},
    KeyCase{"Left at the top", 0, Qt::Key_Left, 0},
    KeyCase{"Home at the top", 0, Qt::Key_Home, 0},
    KeyCase{"Page Up at the top", 0, Qt::Key_PageUp, 0},
    KeyCase{"Down at the bottom", 22, Qt::Key_Down, 22},
    KeyCase{"Right at the bottom", 22, Qt::Key_Right, 22},
    KeyCase{"End at the bottom", 22, Qt::Key_End, 22},
    KeyCase{"Page Down at the bottom", 22, Qt::Key_PageDown, 22}),
    test::caseName<KeyCase>);

// Unlike a key that can't move the highlight, a mouse press on the entry already highlighted
// counts as a click.
TEST_F(PickListTest, AClickOnTheHighlightedEntryIsStillReported)
{
    list.selectRow(4);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(4));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PickListTest, EnterAndEscapeMoveNothing)
{
    list.selectRow(5);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Enter);
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_EQ(list.selectedRow(), 5);
    EXPECT_EQ(clicks.count(), 0);
    // Return and keypad Enter are separate key codes and each asks for an opening; Escape adds
    // nothing.
    EXPECT_EQ(list.openings, 2);
}

TEST_F(PickListTest, EnterWithNothingHighlightedOpensNothing)
{
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.openings, 0);
    EXPECT_EQ(list.selectedRow(), -1);
}

// The other tests rely on this: they set their starting row with selectRow and then compare the
// click count without subtracting anything.
TEST_F(PickListTest, ProgramHighlightsReportNoClick)
{
    list.selectRow(21);
    list.selectRow(-1);
    list.selectRow(3);
    EXPECT_EQ(list.selectedRow(), 3);
    EXPECT_EQ(clicks.count(), 0);
}

// Row 22 starts 286 pixels down and the viewport is 65 high, so it can't be seen without
// scrolling. The whole row must be inside, not just a part.
TEST_F(PickListTest, SelectRowScrollsTheEntryIntoView)
{
    list.selectRow(22);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(list.item(22))));
}

TEST_F(PickListTest, FocusAloneHighlightsNothing)
{
    list.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(list.selectedRow(), -1);
    QTest::keyClick(&list, Qt::Key_Down);
    // Row 0 and not 1: focus has left no hidden starting point for the first Down to count from.
    EXPECT_EQ(list.selectedRow(), 0);
}

TEST_F(PickListTest, MouseClickOnAnEntryHighlightsItAndReportsAClick)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(clicks.count(), 1);
}

// The press on row 1 reports a click though that row is already highlighted. Dragging to row 4 and
// releasing there adds no second click and leaves the highlight behind.
TEST_F(PickListTest, RightClickAndDragMoveNothing)
{
    list.selectRow(1);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, centreOf(3));
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centreOf(1));
    QTest::mouseMove(list.viewport(), centreOf(4));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centreOf(4));
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(clicks.count(), 1);  // the left press
}

TEST_F(PickListTest, DoubleClickIsOneClickThenAnOpening)
{
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centreOf(4));
    EXPECT_EQ(list.selectedRow(), 4);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(list.openings, 1);
}

struct TypedKey {
    Qt::Key key;
    // Zero, the default, puts the key at the same instant as the one before.
    qint64 after = 0;  // milliseconds since the key before
    Qt::KeyboardModifiers held = Qt::NoModifier;
};

struct TypingCase {
    const char* what;
    int from;  // -1: nothing highlighted
    std::vector<TypedKey> keys;
    int to;
    // Counts every key that found an entry, even when the highlight stayed where it was.
    int clicks;
};

class PickListTyping : public PickListTest, public testing::WithParamInterface<TypingCase> {};

// Entries 0 to 19 are "entryNN.jpg", then 20 "sun.jpg", 21 "Summer.jpg", 22 "umbrella.jpg".
TEST_P(PickListTyping, HighlightsTheFirstEntryBeginningWithTheSearch)
{
    list.selectRow(GetParam().from);
    for (const TypedKey& typed : GetParam().keys) {
        // The clock moves before the key is sent, so the gap belongs to this key and not to the
        // next.
        now += typed.after;
        QTest::keyClick(&list, typed.key, typed.held);
    }
    EXPECT_EQ(list.selectedRow(), GetParam().to);
    EXPECT_EQ(clicks.count(), GetParam().clicks);
}

// The pause ends at exactly 500 milliseconds: U after 499 makes "su" and stays on row 20, while U
// after 500 starts a new search and finds umbrella.jpg at row 22. Typing S, U, M lands on 20, 20
// and 21, which is three clicks for two different rows.
INSTANTIATE_TEST_SUITE_P(Keys, PickListTyping, testing::Values(
    TypingCase{"a second letter within the pause extends the search", -1, {{Qt::Key_S}, {Qt::Key_U, 499}}, 20, 2},
    TypingCase{"letter case is ignored", -1, {{Qt::Key_S}, {Qt::Key_U, 499}, {Qt::Key_M, 100}}, 21, 3},
    TypingCase{"a letter after the pause starts afresh", -1, {{Qt::Key_S}, {Qt::Key_U}, {Qt::Key_U, 500}}, 22, 3},
    TypingCase{"no entry begins with the search", 3, {{Qt::Key_Q}}, 3, 0},
    TypingCase{"Backspace on an empty search goes to the first entry", 9, {{Qt::Key_Backspace}}, 0, 1},
    TypingCase{"Backspace shortens the search", -1, {{Qt::Key_U}, {Qt::Key_M}, {Qt::Key_Backspace}}, 22, 3},
    TypingCase{"a letter with Control held is no search", -1, {{Qt::Key_S, 0, Qt::ControlModifier}}, -1, 0}),
    test::caseName<TypingCase>);

// Uses a bare PickList because the fixture fills its list. The keys cover a step, a jump, a
// shortened search and a typed letter, and the click falls where there is no entry.
TEST(PickListEmpty, KeysAndClicksOnAnEmptyListReportNothing)
{
    PickList list;
    QSignalSpy clicks(&list, &PickList::clickReported);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_Backspace, Qt::Key_A})
        QTest::keyClick(&list, key);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(clicks.count(), 0);
}

struct WheelCase {
    const char* what;
    int highlighted;  // -1: none
    int topBefore;    // the first entry shown
    int notches;      // negative: toward the user, down the list
    int topAfter;
};

class PickListWheel : public PickListTest, public testing::WithParamInterface<WheelCase> {};

// Five rows in view; a notch scrolls three.
TEST_P(PickListWheel, ScrollsOnlyAsFarAsKeepsTheHighlightInView)
{
    const WheelCase& c = GetParam();
    list.selectRow(c.highlighted);
    // Must follow selectRow, which scrolls its row into view and would undo this position. The
    // value counts entries, not pixels, as the next check confirms.
    list.verticalScrollBar()->setValue(c.topBefore);
    ASSERT_EQ(list.indexAt(QPoint(2, 2)).row(), c.topBefore);

    const QPointF centre(list.viewport()->width() / 2.0, list.viewport()->height() / 2.0);
    // Qt gives wheel turns in eighths of a degree, and 120 is one notch of an ordinary wheel. A
    // negative value scrolls down the list.
    QWheelEvent turn(centre, list.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120 * c.notches), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &turn);

    EXPECT_EQ(list.indexAt(QPoint(2, 2)).row(), c.topAfter);
    EXPECT_EQ(list.selectedRow(), c.highlighted);
    EXPECT_EQ(clicks.count(), 0);
}

// With row 1 highlighted, two notches down would scroll six rows, but the list stops with row 1 at
// the top. Going up from 10 with row 12 highlighted, a full notch would reach 7 and show rows 7 to
// 11, so it stops at 8.
INSTANTIATE_TEST_SUITE_P(Turns, PickListWheel, testing::Values(
    WheelCase{"nothing highlighted", -1, 0, -1, 3},
    WheelCase{"the highlight stays in view", 4, 0, -1, 3},
    WheelCase{"the highlight at the top holds the list", 0, 0, -1, 0},
    WheelCase{"the highlight near the top stops it part way", 1, 0, -2, 1},
    WheelCase{"up, the highlight near the bottom stops it part way", 12, 10, 1, 8},
    WheelCase{"a highlight out of view holds nothing", 0, 10, -1, 13}),
    test::caseName<WheelCase>);

struct ResizeCase {
    const char* what;
    int rowsBefore;   // rows the list's height shows
    int highlighted;  // -1: none
    int rowsAfter;
    int topAfter;     // the first entry shown
};

// Builds its own list instead of using the fixture, since the starting height differs from case to
// case.
class PickListResized : public testing::TestWithParam<ResizeCase> {};

// 17 entries of 13 pixels.
TEST_P(PickListResized, ShowsWhatFitsFromTheTopWithTheHighlightInView)
{
    const ResizeCase& c = GetParam();
    PickList list;
    list.setItemHeight(13);
    const auto heightFor = [&](int rows) { return 13 * rows + 2 * list.frameWidth(); };
    list.resize(145, heightFor(c.rowsBefore));
    for (int row = 0; row < 17; ++row)
        list.addItem(QString("entry%1.jpg").arg(row, 2, 10, QChar('0')));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.selectRow(c.highlighted);

    list.resize(145, heightFor(c.rowsAfter));
    // Lets any layout or scrolling put off by the resize finish before the positions are read.
    QApplication::processEvents();

    EXPECT_EQ(list.indexAt(QPoint(2, 2)).row(), c.topAfter);
    // With nothing highlighted there is no item at row -1 to measure, so only the top row is
    // checked.
    if (c.highlighted >= 0) {
        EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(list.item(c.highlighted))))
            << "the highlighted entry is out of view";
    }
}

// Shrunk to ten rows with row 16 highlighted, the top becomes 17 - 10 = 7. Grown from five rows to
// ten, the list moves back from 12 to the same 7, so that no blank space opens below the last
// entry.
INSTANTIATE_TEST_SUITE_P(Sizes, PickListResized, testing::Values(
    ResizeCase{"shrunk with the last entry highlighted", 17, 16, 10, 7},
    ResizeCase{"shrunk with an entry near the top highlighted", 17, 3, 5, 0},
    ResizeCase{"shrunk with nothing highlighted", 17, -1, 5, 0},
    ResizeCase{"grown to hold every entry", 10, 16, 20, 0},
    ResizeCase{"grown a little at the end", 5, 16, 10, 7}),
    test::caseName<ResizeCase>);

TEST(PickListHeight, EveryEntryTakesTheItemHeight)
{
    PickList list;
    list.addItems({"a", "b"});
    list.setItemHeight(13);
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 13);
    // Set again with the entries already in place: the new height must reach existing rows too.
    // The second row then starts at 16, so there is no gap between rows.
    list.setItemHeight(16);
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 16);
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), 16);
}

}  // namespace
}  // namespace vizorel
