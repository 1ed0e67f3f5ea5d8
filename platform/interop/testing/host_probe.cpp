// A class of the assembly that the hosting tests bind: answers a fixed number.
#include "registry.h"

namespace {

int answer() { return 42; }

const interop::ClassRegistration probe("Orvane.Lynkfab.Interop.HostProbe", {INTEROP_METHOD("Answer", answer)});

}  // namespace
