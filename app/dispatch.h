#pragma once
// The one door for failures. Every handler is called through dispatch: what it throws is shown by
// the failure display and never reaches Qt's event dispatch, which does not support exceptions. A
// failure where no box can open (inside a paint) comes through the same door once Qt is done.

#include "app/failure_display.h"
#include "platform/failure.h"

#include <exception>
#include <functional>
#include <utility>

class QObject;

namespace vizorel {

// Inside a catch block: hands `use` the failure that the exception being handled stands for. A
// failure of the viewer's own as it is, std::bad_alloc as "Out of memory", any other std::exception
// with its text, and anything else thrown as an unknown failure.
void forCaughtFailure(const std::function<void(const Failure&)>& use);

// Inside a catch block: shows the exception being handled; nothing leaves it.
void showCaughtFailure() noexcept;

template <class Handler>
void dispatch(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        showCaughtFailure();
    }
}

// Shows `failure` through dispatch once control is back in the event loop, unless `context` has
// gone by then.
void dispatchLater(QObject* context, std::exception_ptr failure) noexcept;

}  // namespace vizorel
