#pragma once
// The application object. Beyond QApplication it routes every wheel turn that reaches a control of
// the main window to the main window's own wheel handling first, once per turn; the control's own
// handling follows only where the main window lets it.

#include <QApplication>

namespace vizorel {

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Scroll areas pass a turn on to their scroll bars with a nested send: count only the outer one.
    int wheelDeliveries_ = 0;
};

}  // namespace vizorel
