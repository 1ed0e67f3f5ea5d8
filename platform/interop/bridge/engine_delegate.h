#pragma once
// The typed name of one delegate the engine bridge stands behind: its bound type, its delegate name
// and, as the template argument, the C function type of the generated default it replaces.
// engine_delegates.h (generated from api/engine.lst) holds one per delegate, as
// api::<Type>::<delegate>; ENGINE_METHOD and its kin (engine_bridge.h) take nothing else.

namespace interop {
namespace bridge {

template <class Function>
struct Delegate {
    using function_type = Function;
    const char* type;  // full CLR name of the bound type
    const char* name;  // the delegate, as the generated tables name it
};

}  // namespace bridge
}  // namespace interop
