#pragma once
// How a control reaches its handler: the control's signal calls the handler through dispatch, with
// the control as Sender, for as long as the handler's owner lives.

#include "app/dispatch.h"

#include <QObject>

namespace vizorel {

template <class Owner, class Control, class Signal>
void bindHandler(Owner* owner, Control* control, Signal signal, void (Owner::*handler)(QObject* Sender))
{
    QObject::connect(control, signal, owner, [owner, control, handler] {
        dispatch([owner, control, handler] { (owner->*handler)(control); });
    });
}

}  // namespace vizorel
