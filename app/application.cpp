#include "app/application.h"

#include "app/Unit1.h"

#include <QWheelEvent>

namespace vizorel {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QApplication::notify(receiver, event);
    ++wheelDeliveries_;
    struct Leave {
        int& count;
        ~Leave() { --count; }
    } leave{wheelDeliveries_};
    if (wheelDeliveries_ == 1 && Form1 && receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == Form1)
        Form1->turnWheel(static_cast<QWheelEvent*>(event));
    return QApplication::notify(receiver, event);
}

}  // namespace vizorel
