// The real failure box, as the user meets it: title, text, stop icon, one OK button; the program's
// windows blocked while it is open; the focus back where it was after OK.

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/application_title.h"
#include "app/dispatch.h"
#include "app/failure_display.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <utility>

namespace vizorel {
namespace {

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool applicationModal = false;
    bool mainWindowBlocked = false;
};

// The text a box shows and how its label takes it; the box is closed with OK.
struct BoxText {
    QString text;
    Qt::TextFormat labelFormat = Qt::AutoText;
};

BoxText closeWithOk()
{
    BoxText seen;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return seen;
    seen.text = box->text();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        seen.labelFormat = label->textFormat();
    box->button(QMessageBox::Ok)->click();
    return seen;
}

// A file name may hold anything, markup too: the box shows it as it is.
const std::string markupPath = "/pics/<b>bold<b> <i>x.jpg";

TEST(FailureBox, ShowsAMessageWithMarkupAsPlainText)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    FailureDisplay::setObserver(nullptr);
    BoxText seen;
    QTimer::singleShot(0, [&] { seen = closeWithOk(); });
    dispatch([] { throw EFOpenError(messages::cannotOpenFile(markupPath, "No such file or directory")); });
    EXPECT_EQ(seen.text, FailureDisplay::boxText(messages::cannotOpenFile(markupPath, "No such file or directory")));
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
}

TEST(FailureBox, ApplicationErrorShowsItsMessageAsPlainText)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    FailureDisplay::setObserver(nullptr);
    BoxText seen;
    QTimer::singleShot(0, [&] { seen = closeWithOk(); });
    FailureDisplay::showApplicationError(EFOpenError(messages::cannotOpenFile(markupPath, "No such file or directory")),
                                         QStringLiteral("<i>vizorel</i>"), nullptr);
    EXPECT_TRUE(seen.text.contains(QStringLiteral("<b>bold<b> <i>x.jpg"))) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QStringLiteral("<i>vizorel</i>"))) << seen.text.toStdString();
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
}

TEST(FailureBox, ShowsTheMessageBlocksTheWindowsAndGivesTheFocusBack)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    FailureDisplay::setObserver(nullptr);  // the real box this time
    setApplicationTitle(QStringLiteral("Picview"));
    window->FileListBox1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->FileListBox1);

    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                box->windowModality() == Qt::ApplicationModal, QApplication::activeModalWidget() != &window.form()};
        box->button(QMessageBox::Ok)->click();
    });
    dispatch([] { throw EInvalidGraphic(messages::bitmapInvalid); });
    test::ShownMainWindow::settle();  // the main window is activated again

    EXPECT_EQ(seen.title, QStringLiteral("Picview"));
    EXPECT_EQ(seen.text, QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_TRUE(seen.applicationModal);
    EXPECT_TRUE(seen.mainWindowBlocked);
    EXPECT_EQ(QApplication::focusWidget(), window->FileListBox1);
}

// Even while the About window is the active one, the box belongs to the main window: no taskbar
// entry of its own.
TEST(FailureBox, IsTransientForTheMainWindowEvenWhileTheAboutWindowIsActive)
{
    test::TempFolder folder;
    test::ShownMainWindow window(folder.path());
    FailureDisplay::setObserver(nullptr);
    Form2->showInFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form2));

    QWindow* owner = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        owner = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    dispatch([] { throw EInvalidGraphic(messages::bitmapInvalid); });
    test::ShownMainWindow::settle();
    Form2->close();

    EXPECT_EQ(owner, window->windowHandle());
}

// The columns where two pictures of one button differ, as [first, last]; -1s when none.
std::pair<int, int> differingColumns(const QImage& a, const QImage& b)
{
    int first = -1, last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The box's OK button, with the image the desktop gives it, as every push button with an image and
// a caption: 4 pixels of face between the image and the caption. The image's columns are those that
// change when it is drawn transparent, the caption's those that change with the caption's colour.
TEST(FailureBox, ButtonImageStandsFourPixelsFromItsCaption)
{
    const QIcon okImage = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton);
    ASSERT_FALSE(okImage.isNull());
    QPushButton button(okImage, QStringLiteral("OK"));
    button.resize(button.sizeHint());  // as the box lays its buttons out
    const QImage normal = button.grab().toImage();

    QPixmap clear(button.iconSize());
    clear.fill(Qt::transparent);
    button.setIcon(QIcon(clear));
    const QImage withoutImage = button.grab().toImage();
    button.setIcon(okImage);
    QPalette red = button.palette();
    red.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    button.setPalette(red);
    const QImage redCaption = button.grab().toImage();

    const auto image = differingColumns(normal, withoutImage);
    const auto caption = differingColumns(normal, redCaption);
    ASSERT_GE(image.first, 0);
    ASSERT_GE(caption.first, 0);
    const int ratio = qRound(normal.devicePixelRatio());
    EXPECT_GE((caption.first - image.second - 1) / ratio, 4)
        << "image at columns " << image.first << " to " << image.second << ", caption from " << caption.first;
}

}  // namespace
}  // namespace vizorel
