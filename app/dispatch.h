#pragma once
// Every handler is called through here: what it throws is shown by the failure display and never
// reaches Qt's event dispatch, which does not support exceptions.

#include "app/failure_display.h"
#include "platform/failure.h"

#include <new>
#include <utility>

namespace vizorel {

template <class Handler>
void dispatch(Handler&& handler) noexcept
{
    try {
        try {
            std::forward<Handler>(handler)();
        } catch (const Failure& failure) {
            FailureDisplay::show(failure);
        } catch (const std::bad_alloc&) {
            FailureDisplay::show(EOutOfMemory(messages::outOfMemory));
        } catch (const std::exception& other) {
            FailureDisplay::show(Failure(other.what()));
        }
    } catch (...) {
        // The display itself failed; there is nobody left to tell.
    }
}

}  // namespace vizorel
