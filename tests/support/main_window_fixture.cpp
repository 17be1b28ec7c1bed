/*
 * Builds the program's two windows for a test, shows the main one and collects failure boxes in a
 * list. The constructor's order matters: observer, folder, the caller's own preparation, then the
 * windows, so that whatever happens while they are built already finds the rest in place.
 */
#include "support/main_window_fixture.h"

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/current_directory.h"
#include "resources/images.h"

#include <QApplication>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

namespace vizorel::test {

ShownMainWindow::ShownMainWindow(const std::string& folder, const std::function<void()>& thenBeforeBuilding)
{
    // This must follow startState_, whose constructor clears the observer; its destructor clears
    // it again.
    FailureDisplay::setObserver([this](const FailureBox& box) { boxes_.push_back(box); });
    changeDirectory(folder);
    if (thenBeforeBuilding)
        thenBeforeBuilding();
    form_ = std::make_unique<TForm1>(initialPictureRecord());
    about_ = std::make_unique<TForm2>();
    Form2 = about_.get();
    form_->show();
    form_->activateWindow();
    QApplication::setActiveWindow(form_.get());
    settle();
}

ShownMainWindow::~ShownMainWindow()
{
    // The main window goes while Form2 still points to a living window, and Form2 is cleared
    // before that window goes too.
    form_.reset();
    Form2 = nullptr;
    about_.reset();
}

void ShownMainWindow::settle()
{
    // Work done in one pass can queue more for the next.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void ShownMainWindow::turnWheel(QWidget* target, int amount)
{
    turnWheel(target, QPoint(0, amount), Qt::NoModifier);
}

void ShownMainWindow::turnWheel(QWidget* target, QPoint angleDelta, Qt::KeyboardModifiers held)
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), angleDelta, Qt::NoButton, held,
                      Qt::NoScrollPhase, false);
    // Only a spontaneous turn goes on to the parents of a control that does not take it, and
    // sendEvent() would mark it as the program's own.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(target, &event);
    settle();
}

}  // namespace vizorel::test
