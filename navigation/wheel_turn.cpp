// A turn of the wheel over the main window: its amount counted into whole notches, each notch a step
// through the folder, and what the control under the pointer may still do with the turn.

#include "app/Unit1.h"
#include "app/dispatch.h"
#include "browse/directory_list_box.h"
#include "browse/file_list_box.h"
#include "navigation/wheel_total.h"

#include <QWheelEvent>

bool TForm1::turnWheel(QWheelEvent* event, const QWidget* receiver)
{
    const Qt::KeyboardModifiers shift = event->modifiers();
    const QPoint position = event->globalPosition().toPoint();
    // Qt's X11 plugin reports a turn with Alt held as sideways; the wheel steps whatever is held.
    const QPoint delta = event->angleDelta();
    wheel_->add((shift & Qt::AltModifier) && delta.y() == 0 ? delta.x() : delta.y());
    bool failed = true;
    vizorel::dispatch([&] {
        while (const int notch = wheel_->takeNotch()) {
            bool handled = false;
            if (notch < 0)
                FormMouseWheelDown(this, shift, position, handled);
            else
                FormMouseWheelUp(this, shift, position, handled);
        }
        failed = false;
    });
    // The picture area would scroll the picture just shown, the drive selector change the drive.
    const auto within = [receiver](const QWidget* list) { return list == receiver || list->isAncestorOf(receiver); };
    return !failed && (within(FileListBox1) || within(DirectoryListBox1));
}
