#include "app/application.h"

#include "app/Unit1.h"
#include "app/application_style.h"

#include <QWheelEvent>

namespace vizorel {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    applyApplicationStyle(*this);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // A turn from the window system reaches the native window first, which hands it to a widget.
    if (event->type() != QEvent::Wheel || !receiver->isWidgetType())
        return QApplication::notify(receiver, event);
    ++wheelDeliveries_;
    struct Leave {
        int& count;
        ~Leave() { --count; }
    } leave{wheelDeliveries_};
    const auto* control = static_cast<QWidget*>(receiver);
    if (wheelDeliveries_ == 1 && Form1 && control->window() == Form1
        && !Form1->turnWheel(static_cast<QWheelEvent*>(event), control)) {
        event->accept();
        return true;
    }
    return QApplication::notify(receiver, event);
}

}  // namespace vizorel
