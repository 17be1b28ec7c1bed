// Linked into every program of the ThreadSanitizer build, never into another.
//
// Qt is not instrumented, and its event queue orders a queued call with atomics and futexes that
// ThreadSanitizer cannot see: a functor handed to another thread by QMetaObject::invokeMethod, and
// whatever the posting thread wrote before it, would look unordered with the call. Each such call is
// wrapped here so that ThreadSanitizer sees the order Qt gives: the post happens before the call, and
// the call before the functor is destroyed (on whichever thread drops the last reference). Nothing
// is suppressed: a write after the post, or from a third thread, is still a race. Qt owns the
// wrapper through its reference count, as it owns the functor inside.
//
// A queued signal is not covered: Qt copies its arguments inside the emit, after any point this
// could mark, so data handed over as a signal's argument can still be reported.

#include <QtCore/qobjectdefs.h>

#include <sanitizer/tsan_interface.h>

namespace {

class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase* slot) : QSlotObjectBase(&impl), slot_(slot) {}

private:
    ~OrderedSlot() = default;

    static void impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* ret)
    {
        auto* self = static_cast<OrderedSlot*>(base);
        __tsan_acquire(self);
        switch (which) {
        case Call:
            self->slot_->call(receiver, args);
            __tsan_release(self);
            break;
        case Compare:
            *ret = self->slot_->compare(args);
            break;
        case Destroy:
            self->slot_->destroyIfLastRef();
            delete self;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* slot_;
};

}  // namespace

// The linker sends every call of QMetaObject::invokeMethodImpl here (-Wl,--wrap), and __real_ to Qt.
// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker gives
extern "C" {
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* context, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret);

bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* context, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret)
{
    auto* ordered = new OrderedSlot(slot);
    __tsan_release(ordered);
    return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        context, ordered, type, ret);
}
}
// NOLINTEND(bugprone-reserved-identifier)
