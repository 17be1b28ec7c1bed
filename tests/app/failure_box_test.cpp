// The real failure box, as the user meets it: title, text, stop icon, one OK button; the program's
// windows blocked while it is open; the focus back where it was after OK.

#include "app/Unit1.h"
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
#include <QTimer>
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
    test::ShownMainWindow::settle();  // the main window is activated again

    EXPECT_EQ(seen.title, QStringLiteral("Picview"));
    EXPECT_EQ(seen.text, QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_TRUE(seen.applicationModal);
    EXPECT_TRUE(seen.mainWindowBlocked);
    EXPECT_EQ(QApplication::focusWidget(), window->FileListBox1);
}

}  // namespace
}  // namespace vizorel
