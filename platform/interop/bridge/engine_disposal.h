#pragma once
// Default delegates of the types whose members raise once their object is disposed (the generator's
// DISPOSAL_CHECKED): each instance delegate runs behind DisposalChecked, which reports
// System.ObjectDisposedException for a disposed receiver and returns the kind's failure value.

#include <string>
#include <type_traits>

#include "model.h"

namespace interop {
namespace model {

// Throws System.ObjectDisposedException when the receiver is a live, disposed object; a null or
// released handle is left to the delegate, which reports it.
void check_not_disposed(void* self);

template <auto Fn, class Signature = decltype(Fn)>
struct DisposalChecked;

template <auto Fn, class R, class... A>
struct DisposalChecked<Fn, R (*)(void*, A...)> {
    static R call(void* self, A... args) {
        try {
            check_not_disposed(self);
        } catch (...) {
            report_current_exception();
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return Fn(self, args...);
    }
};

}  // namespace model
}  // namespace interop
