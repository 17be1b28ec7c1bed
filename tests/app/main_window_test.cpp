// The main window as a user first meets it: components, start-up state, resizing, failures.

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/application_title.h"
#include "app/dispatch.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "app/startup.h"
#include "app/label.h"
#include "app/tool_bar.h"
#include "browse/directory_list_box.h"
#include "browse/drive_combo_box.h"
#include "browse/file_list_box.h"
#include "picture/jpeg_graphic.h"
#include "picture/jpeg_reader.h"
#include "picture/refresh_after_load.h"
#include "platform/current_directory.h"
#include "resources/images.h"
#include "picture/jpeg/jpeg_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/picture_files.h"
#include "support/start_state.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vizorel {
namespace {

using test::ShownMainWindow;
using test::TempFolder;

// Runs the real main window over a temporary folder of small pictures, drives it by clicks, keys,
// wheel and menu actions, and compares widgets, labels and failure boxes with the designed state.
// The window is built by ShownMainWindow, which also collects the boxes; the two Startup tests
// call runApplication instead and install an observer of their own. Form1, Form2, AtFirst, AtLast,
// the application title and the JPEG defaults are shared by the whole process, so each window has
// to start from a known state. Tests that compare absolute positions first call resizeClientTo.
class MainWindowTest : public ::testing::Test {
protected:
    // The pictures are written before the test body builds its window on the folder. Their widths
    // differ, 20 and 30, so the label "x: 20" or "x: 30" tells which one is shown.
    MainWindowTest()
    {
        test::writeJpeg(folder.file("a.jpg"), 20, 10, Qt::red);
        test::writeJpeg(folder.file("b.jpg"), 30, 15, Qt::green);
    }
    TempFolder folder;
};

// Gives the window the designed client area, whatever the test screen's work area made of it.
void resizeClientTo(TForm1& form, QSize client)
{
    auto* area = qobject_cast<QScrollArea*>(form.centralWidget());
    ASSERT_NE(area, nullptr);
    // The window's size less that of its central area is what menu bar and borders take; adding
    // the wanted client size keeps that part unchanged.
    form.resize(form.size() - area->size() + client);
    ShownMainWindow::settle();
    // Holds only while no scroll bar takes room from the viewport, so the size asked for must be
    // at least the contents' 1009 x 697.
    ASSERT_EQ(area->viewport()->size(), client);
}

TEST_F(MainWindowTest, ComponentsStandWhereTheLayoutPutsThem)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    // The rectangles below are those of a 1024 x 702 client area: the toolbar's width and the file
    // list's height would differ at another size.
    resizeClientTo(form, QSize(1024, 702));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vizorel"));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(166, 202, 240));

    const std::pair<QWidget*, QRect> placed[] = {
        {form.ToolBar1, QRect(0, 0, 1024, 29)},
        {form.ScrollBox1, QRect(160, 32, 849, 665)},
        {form.DriveComboBox1, QRect(8, 32, 145, 19)},
        {form.FileListBox1, QRect(8, 392, 145, 305)},
        {form.DirectoryListBox1, QRect(8, 57, 145, 328)},
        {form.Image1, QRect(0, 0, 598, 473)},
    };
    for (const auto& [widget, geometry] : placed)
        EXPECT_EQ(widget->geometry(), geometry) << widget->metaObject()->className();

    // Each left is the sum of the widths before it. An empty label is 3 wide, so Label1 at 261
    // puts ToolButton6 at 264, and its 8 pixels put Label2 at 272.
    const std::pair<QWidget*, int> toolItems[] = {
        {form.ToolButton1, 0}, {form.ToolButton2, 161}, {form.ToolButton3, 184}, {form.ToolButton4, 207},
        {form.ToolButton5, 230}, {form.ToolButton7, 253}, {form.Label1, 261}, {form.ToolButton6, 264},
        {form.Label2, 272},
    };
    for (const auto& [item, left] : toolItems) {
        EXPECT_EQ(item->x(), left);
        EXPECT_EQ(item->y(), 2);
        EXPECT_EQ(item->height(), 22);
    }
    for (QToolButton* button : {form.ToolButton2, form.ToolButton3, form.ToolButton4, form.ToolButton5}) {
        EXPECT_EQ(button->size(), QSize(23, 22));
        EXPECT_FALSE(button->autoRaise());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(form.ImageList1.size(), 5);
    EXPECT_EQ(form.ScrollBox1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.FileListBox1->itemHeight(), 13);
    EXPECT_EQ(form.DirectoryListBox1->itemHeight(), 16);
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndNoKeys)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    const QList<QAction*> menus = form.MainMenu1->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Súbor"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Pomoc"));
    // Comparing whole lists checks that each menu holds exactly this one action.
    EXPECT_EQ(form.Sbor1->actions(), QList<QAction*>{form.Ukoni1});
    EXPECT_EQ(form.Help1->actions(), QList<QAction*>{form.Oprograme1});
    EXPECT_EQ(form.Ukoni1->text(), QStringLiteral("Ukončiť"));
    EXPECT_EQ(form.Oprograme1->text(), QStringLiteral("O programe"));
    for (QAction* action : {menus[0], menus[1], form.Ukoni1, form.Oprograme1}) {
        // Qt reads an ampersand in a menu text as the mark of a mnemonic key, so its absence means
        // there is none.
        EXPECT_FALSE(action->text().contains(QLatin1Char('&')));
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->icon().isNull());
    }
}

TEST_F(MainWindowTest, StartsWithEmptyLabelsTheInitialPictureCentredAndFirstPreviousGreyed)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    EXPECT_FALSE(form.ToolButton2->isEnabled());
    EXPECT_FALSE(form.ToolButton3->isEnabled());
    EXPECT_TRUE(form.ToolButton4->isEnabled());
    EXPECT_TRUE(form.ToolButton5->isEnabled());
    // AtFirst holds although nothing is selected yet, which matches the two greyed buttons; the
    // other two stay enabled because the folder has pictures ahead.
    EXPECT_TRUE(AtFirst);
    EXPECT_FALSE(AtLast);
    EXPECT_TRUE(form.Label1->text().isEmpty());
    EXPECT_TRUE(form.Label2->text().isEmpty());
    EXPECT_EQ(form.Label1->width(), 3);
    EXPECT_EQ(form.Label2->width(), 3);
    EXPECT_TRUE(form.Image1->center());
    EXPECT_EQ(form.Image1->picture().width(), 352);
    EXPECT_EQ(form.Image1->picture().height(), 276);
    // The picture is centred in the 598 x 473 control: (598 - 352) / 2 = 123 and (473 - 276) / 2 =
    // 98.5, cut to 98.
    EXPECT_EQ(form.Image1->pictureOrigin(), QPoint(123, 98));
    EXPECT_TRUE(form.ScrollBox1->autoScroll());
    EXPECT_FALSE(form.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_EQ(form.FileListBox1->count(), 2);
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    EXPECT_TRUE(window.boxes().empty());
}

TEST(MainWindowStart, InAFolderWithoutPicturesNextAndLastAreGreyedToo)
{
    TempFolder empty;
    ShownMainWindow window(empty.path());
    TForm1& form = window.form();
    for (QToolButton* button : {form.ToolButton2, form.ToolButton3, form.ToolButton4, form.ToolButton5})
        EXPECT_FALSE(button->isEnabled());
    // With no file in the list both ends are reached at once, so both flags hold together.
    EXPECT_TRUE(AtFirst);
    EXPECT_TRUE(AtLast);
}

// Whatever an earlier test left behind (a window at its last picture, a run of the program under
// another title, an 8-bit display), a window starts as the program does.
TEST(MainWindowStart, StartsAsTheProgramDoesWhateverAnEarlierTestLeft)
{
    TempFolder folder;
    test::writeJpeg(folder.file("a.jpg"), 20, 10, Qt::red);
    test::writeJpeg(folder.file("b.jpg"), 30, 15, Qt::green);
    // Each of these is deliberately the opposite of a fresh start, so the checks below fail if
    // building the window leaves it in place.
    AtFirst = false;
    AtLast = true;
    setApplicationTitle(QStringLiteral("Earlier"));
    fixJpegDefaults(8);

    ShownMainWindow window(folder.path());
    EXPECT_TRUE(AtFirst);
    EXPECT_FALSE(AtLast);
    // Nothing comes before the start: the wheel toward it neither moves nor fails.
    ShownMainWindow::turnWheel(window->FileListBox1, 120);
    EXPECT_EQ(window->FileListBox1->itemIndex(), -1);
    EXPECT_TRUE(window.boxes().empty());
    // The first picture, decoded for a true-colour display.
    ShownMainWindow::turnWheel(window->FileListBox1, -120);
    ASSERT_EQ(window->FileListBox1->itemIndex(), 0);
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(window->Image1->picture().graphic());
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(jpeg->decoded());
    // Three bytes a pixel show that the depth of 8 set above no longer governs decoding.
    EXPECT_EQ(jpeg->image().format(), QImage::Format_BGR888);
    dispatch([] { throw EInvalidGraphic(messages::bitmapInvalid); });
    ASSERT_EQ(window.boxes().size(), 1u);
    // The box takes the application title, which is "vizorel" again and not "Earlier"; the
    // window's own caption is a separate text.
    EXPECT_EQ(window.boxes()[0].title, QStringLiteral("vizorel"));
}

TEST_F(MainWindowTest, TabGoesDriveFileFolderAndFocusStartsOnTheDriveSelector)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    EXPECT_EQ(QApplication::focusWidget(), form.DriveComboBox1);
    // The last of three Tabs comes back to the drive selector, so the list covers the full cycle
    // and nothing else takes part in it.
    for (QWidget* next : {static_cast<QWidget*>(form.FileListBox1), static_cast<QWidget*>(form.DirectoryListBox1),
                          static_cast<QWidget*>(form.DriveComboBox1)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    for (QWidget* widget : {static_cast<QWidget*>(form.ToolBar1), static_cast<QWidget*>(form.ScrollBox1)})
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, ResizingMovesTheListsAndScrollsTheWindowBelowItsExtent)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    auto* client = qobject_cast<QScrollArea*>(form.centralWidget());
    ASSERT_NE(client, nullptr);
    // Measured with the area's outer size and not its viewport, because the viewport shrinks once
    // scroll bars appear.
    const QSize chrome = form.size() - client->size();

    resizeClientTo(form, QSize(1100, 802));
    // The client is 100 higher than designed, and the file list takes it all: 305 + 100 = 405.
    EXPECT_EQ(form.FileListBox1->height(), 405);
    // Centred, it would reach over the file list: it stays where it is designed.
    EXPECT_EQ(form.DirectoryListBox1->y(), 57);
    EXPECT_EQ(form.ToolBar1->width(), 1100);
    EXPECT_EQ(form.ScrollBox1->size(), QSize(849, 665));
    EXPECT_FALSE(client->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(client->verticalScrollBar()->isVisible());

    // Both sides are now below the contents' 1009 x 697, so both scroll bars appear and the
    // contents stop shrinking at that extent.
    form.resize(QSize(900, 602) + chrome);
    ShownMainWindow::settle();
    EXPECT_TRUE(client->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(client->verticalScrollBar()->isVisible());
    EXPECT_EQ(client->widget()->size(), QSize(1009, 697));
    // Still 5 pixels above the bottom of what the window shows.
    EXPECT_EQ(form.FileListBox1->y() + form.FileListBox1->height(), client->viewport()->height() - 5);
}

TEST_F(MainWindowTest, AFailingHandlerShowsOneBoxWithTheTitleAndTheFullStop)
{
    ShownMainWindow window(folder.path());
    // Set after the window is built, because starting a window puts the title back.
    setApplicationTitle(QStringLiteral("Picview"));
    dispatch([] { throw EInvalidGraphic(messages::bitmapInvalid); });
    ASSERT_EQ(window.boxes().size(), 1u);
    EXPECT_EQ(window.boxes()[0].title, QStringLiteral("Picview"));
    EXPECT_EQ(window.boxes()[0].text, QStringLiteral("Bitmap image is not valid."));
}

TEST_F(MainWindowTest, TheMainWindowWorksWhileTheAboutWindowIsOpen)
{
    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    form.Oprograme1->trigger();
    // A second trigger while the window is open must not produce another one; the loop below
    // counts the visible ones.
    form.Oprograme1->trigger();
    ShownMainWindow::settle();
    int shown = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown += qobject_cast<TForm2*>(top) && top->isVisible();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Form2->BitBtn1));

    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
    ShownMainWindow::settle();
    // With nothing selected, the next button goes to the first file, a.jpg, which is 20 wide.
    EXPECT_EQ(form.FileListBox1->itemIndex(), 0);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 20"));
    // The click goes to the viewport because visualItemRect gives its coordinates relative to that
    // widget, not to the list box.
    QTest::mouseClick(form.FileListBox1->viewport(), Qt::LeftButton, {},
                      form.FileListBox1->visualItemRect(form.FileListBox1->item(1)).center());
    ShownMainWindow::settle();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 30"));
    // The handler is called directly, without a click; afterwards the file list has no selection,
    // while the about window stays open.
    form.DirectoryListBox1Click(form.DirectoryListBox1);
    EXPECT_EQ(form.FileListBox1->itemIndex(), -1);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(window.boxes().empty());

    form.Ukoni1->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST(MainWindowPicture, APortraitTurnedByItsExifTagIsMeasuredAndScrolledUpright)
{
    // Stored 700 wide and 300 high; shown a quarter turned, 300 x 700, taller than the box.
    TempFolder folder;
    test::Encoding e;
    e.width = 700;
    e.height = 300;
    // 0xE1 is the JPEG APP1 marker, where Exif data stands. Orientation 6 asks for a quarter turn,
    // which swaps width and height for display.
    e.markers = {{0xE1, test::exifOrientationPayload(6, false)}};
    // Three components for each pixel; the casts let x wrap after 255, which matters only to the
    // colours, since the test looks at sizes.
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{std::uint8_t(x), std::uint8_t(y), 90}; };
    const test::Bytes bytes = test::encodeJpeg(e);
    QFile file(QString::fromStdString(folder.file("portrait.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Closing writes out what is still buffered, so the window finds the complete picture.
    file.close();

    ShownMainWindow window(folder.path());
    TForm1& form = window.form();
    resizeClientTo(form, QSize(1024, 702));
    QTest::mouseClick(form.ToolButton4, Qt::LeftButton);
    ShownMainWindow::settle();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("x: 300"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("y: 700"));
    EXPECT_EQ(form.Image1->picture().width(), 300);
    EXPECT_EQ(form.Image1->picture().height(), 700);
    // The control takes the size of the turned picture instead of keeping its designed 598 x 473.
    EXPECT_EQ(form.Image1->size(), QSize(300, 700));
    // The turned picture's 300 fits the box's width of 849, but its 700 exceeds the height of 665,
    // so only the vertical bar is needed.
    EXPECT_FALSE(form.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form.ScrollBox1->verticalScrollBar()->isVisible());
    // The furthest scroll position puts the picture's last row at the bottom of the viewport,
    // hence height less viewport height.
    EXPECT_EQ(form.ScrollBox1->verticalScrollBar()->maximum(), 700 - form.ScrollBox1->viewport()->height());
    EXPECT_TRUE(window.boxes().empty());
}

TEST(Startup, ABrokenInitialPictureEndsTheProgramWithTheApplicationErrorBox)
{
    test::StartState startState;
    std::vector<FailureBox> boxes;
    FailureDisplay::setObserver([&](const FailureBox& box) { boxes.push_back(box); });
    // Claims 1000 bytes of JPEG data and holds 4.
    const std::uint8_t record[] = {10, 'T', 'J', 'P', 'E', 'G', 'I', 'm', 'a', 'g', 'e', 0xE8, 0x03, 0, 0, 0xFF, 0xD8, 0xFF, 0xE0};
    // The record is a length byte of 10, the ten letters of the class name, and a little-endian
    // size: 0xE8 0x03 0 0 is 0x3E8 = 1000. Only four bytes follow, so the read fails during
    // start-up and the result is 1 instead of 0.
    EXPECT_EQ(runApplication(record), 1);
    // The observer refers to the local vector, so it is removed before that goes out of scope.
    FailureDisplay::setObserver(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Application Error"));
    const QRegularExpression shape(QStringLiteral("^Exception EReadError in module \\S+ at [0-9A-F]{16}\\.\nStream read error\\.$"));
    EXPECT_TRUE(shape.match(boxes[0].text).hasMatch()) << boxes[0].text.toStdString();
}

TEST(Startup, ExitFromTheMenuEndsTheProgramWithZero)
{
    TempFolder folder;
    test::StartState startState;
    std::vector<FailureBox> boxes;
    FailureDisplay::setObserver([&](const FailureBox& box) { boxes.push_back(box); });
    changeDirectory(folder.path());
    // A zero timer fires only once an event loop runs, which here happens inside runApplication.
    // Form1 is looked up at that moment, when the window exists, and not when the timer is set.
    QTimer::singleShot(0, [] { Form1->Ukoni1->trigger(); });
    EXPECT_EQ(runApplication(initialPictureRecord()), 0);
    FailureDisplay::setObserver(nullptr);
    EXPECT_TRUE(boxes.empty());
    // The global pointer must be null once the program has ended, so that nothing later reaches a
    // window that is gone.
    EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace vizorel
