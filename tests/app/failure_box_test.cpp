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
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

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
    setApplicationTitle(QString());
    test::ShownMainWindow::settle();  // the main window is activated again

    EXPECT_EQ(seen.title, QStringLiteral("Picview"));
    EXPECT_EQ(seen.text, QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_TRUE(seen.applicationModal);
    EXPECT_TRUE(seen.mainWindowBlocked);
    EXPECT_EQ(QApplication::focusWidget(), window->FileListBox1);
}

// The columns of the button that hold the image's colours, and those that hold the caption's dark
// grey, left to right; the gap between them is the button face.
struct LabelColumns {
    int imageRight = -1;
    int textLeft = -1;
};

LabelColumns labelColumns(const QImage& button)
{
    LabelColumns columns;
    for (int x = 3; x < button.width() - 3; ++x) {
        bool coloured = false, text = false;
        for (int y = 3; y < button.height() - 3; ++y) {
            const QColor c = button.pixelColor(x, y);
            coloured = coloured || c.hsvSaturation() > 90;
            text = text || (c.hsvSaturation() < 40 && c.lightness() < 110);
        }
        if (coloured && columns.textLeft < 0)
            columns.imageRight = x;
        if (text && columns.imageRight >= 0 && columns.textLeft < 0 && !coloured)
            columns.textLeft = x;
    }
    return columns;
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

// The box's OK button, where the desktop gives it an image (on X11 it does), as every push button
// with an image and a caption: the image does not touch the caption.
TEST(FailureBox, ButtonImageStandsApartFromItsCaption)
{
    QPixmap red(16, 16);
    red.fill(QColor(220, 20, 20));
    QPushButton button(QIcon(red), QStringLiteral("OK"));
    button.resize(button.sizeHint());  // as the box lays its buttons out
    const LabelColumns columns = labelColumns(button.grab().toImage());
    ASSERT_GE(columns.imageRight, 0);
    ASSERT_GT(columns.textLeft, columns.imageRight);
    EXPECT_GE(columns.textLeft - columns.imageRight - 1, 3) << "image ends at " << columns.imageRight << ", text starts at " << columns.textLeft;
}

}  // namespace
}  // namespace vizorel
