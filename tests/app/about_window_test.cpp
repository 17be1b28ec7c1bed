// The About window as its user meets it: its texts and settings, how it is shown, and every way of
// hiding it, driven through the window as the window system would drive it.
#include "app/Unit2.h"
#include "app/window_font.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// The colour of the exit sign in the close image; nothing else on the button has it.
const QColor signGreen(0x30, 0xD0, 0x30);
// Where the sign's green begins inside the 18 x 18 image.
constexpr QPoint signGreenInImage(5, 1);

// Each test gets its own window, built hidden and never shown before, so first-showing behaviour
// can be tested and no test sees another's position or focus.
class AboutWindow : public ::testing::Test {
protected:
    TForm2 form;

    // Returns void because ASSERT needs it. A failed assertion leaves this helper only: the
    // failure is recorded, but the calling test runs on.
    void showActive()
    {
        form.showInFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Runs the event loop while waiting, up to two seconds, so a hide that arrives through queued
    // events is seen as well.
    bool waitHidden() { return QTest::qWaitFor([this] { return form.isHidden(); }, 2000); }
};

// The bounding box of the pixels for which `pick` holds, inside `area`.
QRect boxOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& pick)
{
    // A null rectangle united with a pixel is that pixel, so the box grows from the first match.
    // Without a match it stays empty, which callers must check.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pick(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool dark(QColor colour)
{
    return colour.lightness() < 90;
}

}  // namespace

TEST_F(AboutWindow, IsAFixedSizeWindowWithOnlyACloseButton)
{
    EXPECT_EQ(form.windowTitle().toUtf8(), QByteArray("O programe"));
    EXPECT_TRUE(form.isHidden());
    // Equal size, minimum and maximum are what keep the user from resizing the window.
    EXPECT_EQ(form.size(), QSize(201, 108));
    EXPECT_EQ(form.minimumSize(), QSize(201, 108));
    EXPECT_EQ(form.maximumSize(), QSize(201, 108));

    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // A dialog type would make it a transient, kept above the main window.
    EXPECT_EQ(form.windowType(), Qt::Window);
    // Qt leaves such a window out when it decides whether the last window has closed, so an open
    // About window does not keep the program running.
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(form.isModal());

    EXPECT_EQ(form.font(), vizorel::windowFont());
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(AboutWindow, HasTheButtonFaceBehindItsComponents)
{
    QPalette colours = form.palette();
    // The two roles get clearly different colours, so that the pixels tell which one is painted.
    // Both sampled points lie near opposite corners, clear of the memo and the button.
    colours.setColor(QPalette::Button, QColor(10, 200, 30));
    colours.setColor(QPalette::Window, QColor(200, 10, 30));
    form.setPalette(colours);
    // The test reads image pixels at widget coordinates, here and in the tests below; the two
    // agree at a device pixel ratio of 1.
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(197, 104), QColor(10, 200, 30));
}

TEST_F(AboutWindow, MemoHoldsTheFourLinesByteForByte)
{
    // Comparing the UTF-8 bytes also catches a lost blank at the end of the first three lines,
    // which would not be visible in the window.
    EXPECT_EQ(form.Memo1->toPlainText().toUtf8(),
              QByteArray("Tento prehlaida\xC4\x8D vytvoril \n"
                         "Ondrel Vasnik \n"
                         "alias \n"
                         "Zartok"));
    // A line break inside a paragraph would also read back as a newline; the count shows that each
    // line is a paragraph of its own.
    EXPECT_EQ(form.Memo1->document()->blockCount(), 4);
}

TEST_F(AboutWindow, MemoIsADisabledBorderedBoxWithoutScrollBars)
{
    // The box ends at 8 + 185 = 193, which leaves the same 8 pixels to the right edge of the
    // 201-pixel window as on the left.
    EXPECT_EQ(form.Memo1->geometry(), QRect(8, 8, 185, 65));
    EXPECT_FALSE(form.Memo1->isEnabled());
    EXPECT_EQ(form.Memo1->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Memo1->frameShadow(), QFrame::Sunken);
}

// Sunken as the scroll box's border: a dark outer line over a darker inner one at the top, two
// pixels in all, not the style's flat one-pixel line.
TEST_F(AboutWindow, MemoBorderIsSunkenTwoPixelsAsTheScrollBoxs)
{
    showActive();
    const QImage shot = form.Memo1->grab().toImage();
    const QPalette colours = form.Memo1->palette();
    // Samples are taken at the middle of the sides, away from the corners where light and dark
    // lines meet.
    const int middle = shot.width() / 2;
    EXPECT_EQ(form.Memo1->frameWidth(), 2);
    // The colours come from the Disabled group because the memo is disabled.
    EXPECT_EQ(shot.pixel(middle, 0), colours.color(QPalette::Disabled, QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixel(middle, 1), colours.color(QPalette::Disabled, QPalette::Shadow).rgb());
    EXPECT_EQ(shot.pixel(0, shot.height() / 2), colours.color(QPalette::Disabled, QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixel(middle, shot.height() - 1), colours.color(QPalette::Disabled, QPalette::Light).rgb());
    // The third row must already be the inside, so the border is no thicker than two pixels.
    EXPECT_EQ(shot.pixel(middle, 2), colours.color(QPalette::Disabled, QPalette::Base).rgb());
}

TEST_F(AboutWindow, EveryLineIsCentredOnOneRowAndAllFitTheBox)
{
    showActive();
    QTextDocument* text = form.Memo1->document();
    // There are no scroll bars, so text taller than the viewport would be cut off out of reach.
    EXPECT_LE(text->size().height(), form.Memo1->viewport()->height());
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        const QTextLayout* layout = block.layout();
        // A wrapped line would have two rows here, and measuring the first alone would say nothing
        // about the whole.
        ASSERT_EQ(layout->lineCount(), 1);
        const QTextLine line = layout->lineAt(0);
        // Trailing blanks count as text: they are part of the stored lines.
        const qreal left = line.cursorToX(0) - line.x();
        // A block's length counts its paragraph separator, so length() - 1 is the position behind
        // the last character. The result is the free space right of the text, to be compared with
        // that on the left.
        const qreal right = line.x() + line.width() - line.cursorToX(block.length() - 1);
        EXPECT_GT(left, 5.0);
        EXPECT_NEAR(left, right, 1.0);
    }
}

TEST_F(AboutWindow, MemoShowsGreyTextOnTheWindowColour)
{
    showActive();
    const QImage shot = form.Memo1->grab().toImage();
    const QRect inside = form.Memo1->viewport()->geometry();
    // The background is expected from the Active group although the memo is disabled: only the
    // text is to look greyed, not the box.
    const QColor background = form.Memo1->palette().color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(shot.pixelColor(inside.topLeft() + QPoint(1, 1)), background);
    EXPECT_EQ(shot.pixelColor(inside.bottomRight() - QPoint(1, 1)), background);

    // The darkest text pixel is the disabled-text colour: nothing is drawn darker.
    QColor darkest = background;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (shot.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = shot.pixelColor(x, y);
    const QColor disabledText = form.Memo1->palette().color(QPalette::Disabled, QPalette::Text);
    // Smoothed text may have no fully covered pixel, so the darkest one may be slightly blended
    // with the background.
    EXPECT_NEAR(darkest.red(), disabledText.red(), 12);
    EXPECT_NEAR(darkest.green(), disabledText.green(), 12);
    EXPECT_NEAR(darkest.blue(), disabledText.blue(), 12);
}

TEST_F(AboutWindow, MemoFollowsAChangedWindowColour)
{
    QPalette colours = form.palette();
    // The colour is set on the window and read from the memo, so the test fails if the memo keeps
    // a Base colour of its own instead of taking over its parent's.
    colours.setColor(QPalette::Base, QColor(250, 240, 200));
    form.setPalette(colours);
    const QImage shot = form.Memo1->grab().toImage();
    EXPECT_EQ(shot.pixelColor(form.Memo1->viewport()->geometry().topLeft() + QPoint(1, 1)), QColor(250, 240, 200));
}

TEST_F(AboutWindow, CloseButtonIsNeitherDefaultNorAutoDefault)
{
    EXPECT_EQ(form.BitBtn1->geometry(), QRect(64, 80, 75, 25));
    // The last two bytes are one UTF-8 letter. The ampersand marks the Z, which gives the Alt+Z
    // shortcut checked next.
    EXPECT_EQ(form.BitBtn1->text().toUtf8(), QByteArray("&Zatvori\xC5\xA5"));
    EXPECT_EQ(form.BitBtn1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));
    EXPECT_FALSE(form.BitBtn1->isDefault());
    EXPECT_FALSE(form.BitBtn1->autoDefault());
    showActive();
    // Asked again because showing is the moment when a Qt dialog picks a default button; this
    // window must not do so.
    EXPECT_FALSE(form.BitBtn1->isDefault());
}

TEST_F(AboutWindow, CloseImageIsAnEighteenPixelPictureWithATransparentBackground)
{
    const QImage image = form.BitBtn1->icon().pixmap(QSize(18, 18)).toImage();
    ASSERT_EQ(image.size(), QSize(18, 18));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(17, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 9).alpha(), 0);
    // This also ties signGreenInImage to the real drawing; the next test relies on it to find the
    // image on the button.
    EXPECT_EQ(image.pixelColor(signGreenInImage), signGreen);
    EXPECT_EQ(form.BitBtn1->iconSize(), QSize(18, 18));
}

TEST_F(AboutWindow, ImageStandsLeftOfTheCaptionAndBothAreCentred)
{
    const QImage shot = form.BitBtn1->grab().toImage();
    // Three pixels are cut from each side so that the button's own border is not taken for the
    // image or the caption.
    const QRect face = shot.rect().adjusted(3, 3, -3, -3);
    const QRect sign = boxOf(shot, face, [](QColor c) { return c == signGreen; });
    ASSERT_FALSE(sign.isEmpty()) << "no close image on the button";
    // Steps back from the first green to the image's corner: green starting at (20, 5) puts the
    // image at (15, 4).
    const QRect image(sign.topLeft() - signGreenInImage, QSize(18, 18));
    // (25 - 18) / 2 is 3 in whole numbers, so a top edge at 2, 3 or 4 passes.
    EXPECT_NEAR(image.top(), (25 - 18) / 2, 1);

    const QRect afterImage(image.right() + 1, face.top(), face.right() - image.right(), face.height());
    const QRect caption = boxOf(shot, afterImage, dark);
    ASSERT_FALSE(caption.isEmpty()) << "no caption right of the image";
    // Both edges are inclusive, hence the - 1: an image ending at column 32 and a caption starting
    // at 37 have 4 free columns between them.
    EXPECT_GE(caption.left() - image.right() - 1, 3);
    EXPECT_LE(caption.left() - image.right() - 1, 6);
    const int spaceLeft = image.left();
    // Counts the free columns behind the caption, as image.left() counts those before the image.
    // Near equality means that image and caption are centred as one group.
    const int spaceRight = shot.width() - 1 - caption.right();
    EXPECT_NEAR(spaceLeft, spaceRight, 3);

    // The lowest dark row is the underline of Z alone, not the baseline of the whole caption.
    const QRect lowestRow(caption.left(), caption.bottom(), caption.width(), 1);
    const QRect underline = boxOf(shot, lowestRow, dark);
    const int zWidth = form.BitBtn1->fontMetrics().horizontalAdvance(QLatin1Char('Z'));
    // Without an underline the lowest row would hold the feet of letters all along the caption and
    // reach far beyond the width of Z.
    EXPECT_LE(underline.right(), caption.left() + zWidth + 1);
}

TEST_F(AboutWindow, FirstShowingPlacesTheOuterCornerAt259And209)
{
    showActive();
    EXPECT_TRUE(form.isVisible());
    // The position is that of the frame with the title bar, while the size in the next check is
    // that of the content alone.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(259, 209));
    EXPECT_EQ(form.size(), QSize(201, 108));
}

TEST_F(AboutWindow, ShowingTwiceGivesOneActiveWindowWithTheButtonFocused)
{
    showActive();
    form.showInFront();
    QApplication::processEvents();
    int aboutWindows = 0;
    // Looks through every top-level window of the application, so a second About window created by
    // the second call would be counted.
    for (QWidget* window : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<TForm2*>(window) && window->isVisible() ? 1 : 0;
    EXPECT_EQ(aboutWindows, 1);
    EXPECT_TRUE(form.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(259, 209));
}

TEST_F(AboutWindow, ShowingWhileAnotherWindowIsActiveBringsItBack)
{
    showActive();
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    // The About window must really have lost activation first, or bringing it back would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    form.showInFront();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(AboutWindow, ShowingAMinimisedWindowRestoresIt)
{
    showActive();
    form.showMinimized();
    // The window system may minimise with a delay; calling showInFront before that would test an
    // ordinary window.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form.isMinimized(); }, 2000));

    form.showInFront();
    EXPECT_FALSE(form.isMinimized());
    // The widget and its native window each hold a state, so both are checked.
    EXPECT_FALSE(form.windowHandle()->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
}

// One way to hide the window. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct HidingCase {
    std::string name;
    std::function<void(TForm2&)> press;
};

// GoogleTest finds this by argument type and prints the name in messages; without it the parameter
// would appear as raw bytes.
void PrintTo(const HidingCase& c, std::ostream* out)
{
    *out << c.name;
}

class HidingTheWindow : public AboutWindow, public ::testing::WithParamInterface<HidingCase> {};

TEST_P(HidingTheWindow, HidesItAndKeepsItForTheNextShowing)
{
    showActive();
    GetParam().press(form);
    EXPECT_TRUE(waitHidden());

    // The same object is shown again: it must take activation and focus as before and still hold
    // its text, so hiding must not destroy or clear it.
    form.showInFront();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
    EXPECT_EQ(form.Memo1->document()->blockCount(), 4);
}

// Keys go to the native window rather than to a widget, so focus and shortcuts have to find the
// target as with real typing. Enter is the keypad's key and Return the main one. Z must work
// alone, with Shift and with Alt.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, HidingTheWindow,
    ::testing::Values(
        HidingCase{"Enter", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Enter); }},
        HidingCase{"Return", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Return); }},
        HidingCase{"Escape", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Escape); }},
        HidingCase{"Space", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Space); }},
        HidingCase{"Z", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Z); }},
        HidingCase{"ShiftZ", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ShiftModifier); }},
        HidingCase{"AltZ", [](TForm2& w) { QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::AltModifier); }},
        HidingCase{"Click", [](TForm2& w) { QTest::mouseClick(w.BitBtn1, Qt::LeftButton); }},
        // What the window manager asks for on the caption's close button and on Alt+F4.
        HidingCase{"CaptionClose", [](TForm2& w) { w.windowHandle()->close(); }}),
    [](const ::testing::TestParamInfo<HidingCase>& info) { return info.param.name; });

TEST_F(AboutWindow, OtherKeysDoNotHideIt)
{
    showActive();
    // Control+Z is the near miss: the same letter hides the window alone, with Shift or with Alt.
    // Tab has no other place to take the focus, because the memo is disabled, so the button must
    // still have it at the end.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_X, Qt::NoModifier}, std::pair{Qt::Key_Z, Qt::ControlModifier},
                                         std::pair{Qt::Key_Tab, Qt::NoModifier}, std::pair{Qt::Key_A, Qt::AltModifier}}) {
        QTest::keyClick(form.windowHandle(), key, modifiers);
        // Lets a delayed hide happen before the check, which could otherwise pass too early.
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible()) << QKeySequence(key | modifiers).toString().toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
}

TEST_F(AboutWindow, AMovedWindowReappearsWhereItWasLeft)
{
    showActive();
    form.move(412, 333);
    QApplication::processEvents();
    // Stops here if the window system did not carry out the move. The place differs from the
    // first-showing position (259, 209), so placing the window anew would be noticed below.
    ASSERT_EQ(form.frameGeometry().topLeft(), QPoint(412, 333));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(waitHidden());

    form.showInFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(412, 333));
}

TEST_F(AboutWindow, AClickIntoTheTextGivesNoCaretNoSelectionNoFocus)
{
    showActive();
    // A text edit takes its mouse input through the viewport, so the clicks are aimed there.
    QWidget* text = form.Memo1->viewport();
    const int before = form.Memo1->textCursor().position();
    // A click would set the caret, a double click would select a word and the drag would select a
    // range; the memo must ignore all three.
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(60, 24));
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(text, QPoint(150, 50));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(150, 50));
    QApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), form.BitBtn1);
    EXPECT_FALSE(form.Memo1->hasFocus());
    EXPECT_FALSE(form.Memo1->textCursor().hasSelection());
    EXPECT_EQ(form.Memo1->textCursor().position(), before);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(AboutWindow, TypingChangesNoText)
{
    showActive();
    const QString before = form.Memo1->toPlainText();
    // Z is left out because it would hide the window.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Delete})
        QTest::keyClick(form.windowHandle(), key);
    QTest::keyClick(form.windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(form.Memo1->toPlainText(), before);
}

// One row of the table: a window's outer corner in desktop coordinates, the screen it is on, the
// screen it goes to and the corner it should get there.
struct ScreenCase {
    const char* name;
    QPoint framePos;
    QRect from;
    QRect to;
    QPoint expected;
};

void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only the calculation is tested, so no window is needed and screens of any layout can be made up.
class MovingToTheActiveScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(MovingToTheActiveScreen, KeepsTheOffsetAndStaysInside)
{
    const ScreenCase& c = GetParam();
    // The size stands for a window with its frame: 201 + 8 wide and 108 + 31 high.
    EXPECT_EQ(vizorel::positionOnScreen(c.framePos, QSize(209, 139), c.from, c.to), c.expected);
}

// The offset within the old screen carries over: 259 - 0 + 1920 = 2179 to the right, -1280 + 259 =
// -1021 to the left, 2000 - 1920 + 0 = 80 back to the origin. A frame that would stick out is
// pushed back: 1800 + 1920 = 3720 passes the right edge at 3200, so it becomes 3200 - 209 = 2991.
// Touching an edge is allowed, since 1071 + 209 = 1280 stays, while 1072 moves back by one.
INSTANTIATE_TEST_SUITE_P(
    Table, MovingToTheActiveScreen,
    ::testing::Values(
        ScreenCase{"SameOffsetOnAScreenToTheRight", {259, 209}, {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {2179, 209}},
        ScreenCase{"SameOffsetOnAScreenToTheLeft", {259, 209}, {0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}, {-1021, 209}},
        ScreenCase{"OffsetFromAScreenAwayFromTheOrigin", {2000, 300}, {1920, 0, 1280, 1024}, {0, 0, 1920, 1080}, {80, 300}},
        ScreenCase{"MovedLeftToEndAtTheRightEdge", {1800, 100}, {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {3200 - 209, 100}},
        ScreenCase{"MovedUpToEndAtTheBottomEdge", {100, 1000}, {0, 0, 1920, 1080}, {0, 1080, 1024, 768}, {100, 1080 + 768 - 139}},
        ScreenCase{"EndingExactlyAtBothEdgesStays", {1071, 629}, {0, 0, 1280, 768}, {0, 0, 1280, 768}, {1071, 629}},
        ScreenCase{"OnePixelPastBothEdges", {1072, 630}, {0, 0, 1280, 768}, {0, 0, 1280, 768}, {1071, 629}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });
