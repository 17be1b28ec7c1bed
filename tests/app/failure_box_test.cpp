// The real failure box, as the user meets it: title, text, stop icon, one OK button; the program's
// windows blocked while it is open; the focus back where it was after OK.

#include "app/Unit1.h"
#include "app/application_title.h"
#include "app/dispatch.h"
#include "browse/file_list_box.h"
#include "support/main_window_fixture.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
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

}  // namespace
}  // namespace vizorel
