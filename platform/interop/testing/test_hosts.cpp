// Orvane.Lynkfab.Interop.TestHostA, TestHostB and TestHostC: three classes of the same three static
// methods, for the tests of host binding and type validity (ORVANE_STANDIN_CONTROL refuses chosen
// methods of chosen classes).
#include "py_bridge.h"
#include "registry.h"

namespace interop {
namespace {

// Passes its arguments through a known formula, so a forwarder can be seen to pass them unchanged.
int32_t First(int32_t a, int32_t b) { return a * 100 + b; }

// A predicate over a handle: 1 for a live object; a null or released handle raises.
int32_t Second(void* handle) {
    return guarded<int32_t>(0, [&] {
        clr::target_of(handle);
        return 1;
    });
}

// A new System.Object.
void* Last() {
    return guarded<void*>(nullptr, [] { return clr::new_handle(std::make_shared<clr::Object>(clr::types::object())); });
}

#define TEST_HOST_CLASS(var, name)                                                                       \
    const ClassRegistration var(name, {INTEROP_METHOD("First", First), INTEROP_METHOD("Second", Second), \
                                       INTEROP_METHOD("Last", Last)})

TEST_HOST_CLASS(test_host_a, "Orvane.Lynkfab.Interop.TestHostA");
TEST_HOST_CLASS(test_host_b, "Orvane.Lynkfab.Interop.TestHostB");
TEST_HOST_CLASS(test_host_c, "Orvane.Lynkfab.Interop.TestHostC");

}  // namespace
}  // namespace interop
