/*
 * Turns a failure into a title and a text, then hands them to the observer if one is set, or else
 * to a modal message box. An ordinary failure goes through show, which opens the box at once or,
 * while a Postponed is held, leaves it to a timer. The observer and the innermost Postponed are
 * process-wide state without locking.
 */
#include "app/failure_display.h"

#include "app/Unit1.h"
#include "app/application_title.h"
#include "app/window_manager_hints.h"
#include "platform/failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace vizorel {

namespace {
FailureDisplay::Observer& observer()
{
    static FailureDisplay::Observer current;
    return current;
}
}  // namespace

QString FailureDisplay::boxText(const std::string& message)
{
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    // Compared as unsigned, so the last byte of a non-ASCII letter, 0x80 or more, also counts as
    // after '.' (0x2E). "Disk full" gains a full stop, while "Stop!" does not, '!' being 0x21.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        text += QLatin1Char('.');
    return text;
}

QString FailureDisplay::applicationErrorText(const std::string& message)
{
    QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

void FailureDisplay::setObserver(Observer newObserver)
{
    observer() = std::move(newObserver);
}

namespace {

// Shows a box through the observer when there is one; true when it did.
bool observed(const FailureBox& box)
{
    if (!observer())
        return false;
    observer()(box);
    return true;
}

}  // namespace

void FailureDisplay::showApplicationError(const Failure& failure, const QString& module, const void* address)
{
    // All four values go into one arg call, which substitutes in a single pass: a "%1" inside the
    // message or module name stays as it is. The address is padded to 16 hexadecimal digits.
    const QString text = QStringLiteral("Exception %1 in module %2 at %3.\n%4")
                             .arg(QString::fromLatin1(failure.className()), module,
                                  QStringLiteral("%1").arg(reinterpret_cast<quintptr>(address), 16, 16, QLatin1Char('0')).toUpper(),
                                  applicationErrorText(failure.message()));
    const FailureBox box{QStringLiteral("Application Error"), text};
    if (observed(box))
        return;
    QMessageBox message(QMessageBox::Critical, box.title, box.text, QMessageBox::Ok);
    message.setTextFormat(Qt::PlainText);
    message.exec();
}

namespace {
// Head of a chain linked through outer_. Each Postponed puts back the one before it, so they must
// end in reverse order of creation, as locals do.
FailureDisplay::Postponed* postponed = nullptr;
}  // namespace

FailureDisplay::Postponed::Postponed(const QObject* context, int delayMs)
    : context_(context), delayMs_(delayMs), outer_(postponed)
{
    postponed = this;
}

FailureDisplay::Postponed::~Postponed()
{
    postponed = outer_;
}

void FailureDisplay::show(const Failure& failure)
{
    const FailureBox box{applicationTitle(), boxText(failure.message())};
    if (postponed) {
        // The box is captured by value because the failure may be gone when the timer fires; its
        // title and text are those of this moment.
        QTimer::singleShot(postponed->delayMs_, postponed->context_, [box] { showBox(box); });
        return;
    }
    showBox(box);
}

void FailureDisplay::showBox(const FailureBox& box)
{
    if (observed(box))
        return;
    // Application-modal: every window is disabled until OK, then focus returns where it was.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Guarded pointers, since exec runs an event loop in which either widget may be deleted.
    QPointer<QWidget> active = QApplication::activeWindow();
    // The main window's: transient for it, and with no taskbar entry of its own.
    QWidget* owner = Form1 ? static_cast<QWidget*>(Form1) : active.data();
    QMessageBox message(QMessageBox::Critical, box.title, box.text, QMessageBox::Ok, owner);
    // A file name may hold markup; QMessageBox would take it as rich text.
    message.setTextFormat(Qt::PlainText);
    message.setWindowModality(Qt::ApplicationModal);
    if (owner)
        keepOutOfTaskbar(message);
    message.exec();
    // The window is activated before the focus is given back to the widget inside it.
    if (active)
        active->activateWindow();
    if (focus)
        focus->setFocus();
}

}  // namespace vizorel
