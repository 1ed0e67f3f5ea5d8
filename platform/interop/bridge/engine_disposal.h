#pragma once
// Default delegates of the types whose members raise once their object is disposed (the generator's
// DISPOSAL_CHECKED): each instance delegate runs behind DisposalChecked, which reports
// System.ObjectDisposedException for a disposed receiver and returns the kind's failure value.

#include <string>
#include <type_traits>

#include "model.h"

namespace interop {
namespace model {

// The object behind the receiver, after System.ObjectDisposedException for a disposed one; null for
// a null or released handle, which is left to the delegate to report.
clr::ObjectRef not_disposed_receiver(void* self);

template <auto Fn, class Signature = decltype(Fn)>
struct DisposalChecked;

// The receiver it resolved is the delegate's for the call (ReceiverScope): the delegate looks it up
// no more.
template <auto Fn, class R, class... A>
struct DisposalChecked<Fn, R (*)(void*, A...)> {
    static R call(void* self, A... args) {
        clr::ObjectRef object;
        try {
            object = not_disposed_receiver(self);
        } catch (...) {
            report_current_exception();
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        ReceiverScope scope(self, object);
        return Fn(self, args...);
    }
};

}  // namespace model
}  // namespace interop
