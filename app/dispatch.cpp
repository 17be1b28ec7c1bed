#include "app/dispatch.h"

#include "platform/failure.h"

#include <QMetaObject>
#include <QObject>

#include <new>

namespace vizorel {

void forCaughtFailure(const std::function<void(const Failure&)>& use)
{
    try {
        throw;
    } catch (const Failure& failure) {
        use(failure);
    } catch (const std::bad_alloc&) {
        use(EOutOfMemory(messages::outOfMemory));
    } catch (const std::exception& other) {
        use(Failure(other.what()));
    } catch (...) {
        use(Failure(messages::unknownException));
    }
}

void showCaughtFailure() noexcept
{
    try {
        forCaughtFailure([](const Failure& failure) { FailureDisplay::show(failure); });
    } catch (...) {
        // The display itself failed; there is nobody left to tell.
    }
}

void dispatchLater(QObject* context, std::exception_ptr failure) noexcept
{
    try {
        QMetaObject::invokeMethod(
            context, [failure = std::move(failure)] { dispatch([&failure] { std::rethrow_exception(failure); }); },
            Qt::QueuedConnection);
    } catch (...) {
        // Too little memory even to queue the report: it is lost, but nothing reaches Qt's frames.
    }
}

}  // namespace vizorel
