#pragma once
// The typed names of the engine bridge's registrations. engine_delegates.h (generated from
// api/engine.lst) holds, for each listed type, api::<Type>::type (a struct of its own, with the
// type's full CLR name as full_name) and one Delegate per delegate the bridge stands behind or whose
// default it calls, as api::<Type>::<delegate>, each carrying its type and the C function type of the
// generated default it replaces. ENGINE_METHOD and its kin (engine_bridge.h) take nothing else, and
// a registration table (EngineClass<api::<Type>::type>) takes only that type's delegates. A listed
// collection the engine keeps no model of has api::<Type>::not_kept.

namespace interop {
namespace bridge {

template <class Type, class Function>
struct Delegate {
    using bound_type = Type;
    using function_type = Function;
    const char* type;  // full CLR name of the bound type
    const char* name;  // the delegate, as the generated tables name it
};

// A collection the engine keeps no model of (marked "not kept: <what>" in api/engine.lst): its full
// CLR name and, in words, what is not kept ("the engine keeps no <what>").
struct NotKept {
    const char* full_name;
    const char* what;
};

}  // namespace bridge
}  // namespace interop
