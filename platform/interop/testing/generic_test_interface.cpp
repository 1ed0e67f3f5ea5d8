// Test interface of the generic interop classes: the misbehaviour and hooks of default-model typed
// lists, their elements read on the CLR side directly, and the log of the generic delegates.

#include "generic_lists.h"
#include "test_interface.h"
#include "untyped_lists.h"

namespace {

using interop::PyRef;
using namespace interop::generic;

ModelList& model_list(void* handle, clr::ObjectRef& keep) {
    auto list = dynamic_cast<ModelList*>(&list_of(handle, keep));
    if (list == nullptr)
        clr::throw_invalid_operation("The object of type '" + keep->type()->full_name() +
                                     "' is no list of the default model.");
    return *list;
}

// A new Python list of the strings.
PyRef new_str_list(const std::vector<std::string>& texts) {
    using namespace interop::untyped;
    auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
    auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
    PyRef result = nullptr;
    PyRef* slots = create(static_cast<int32_t>(texts.size()), &result);
    if (slots == nullptr)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        PyRef entry = interop::new_str(clr::utf16(texts[i]));
        if (entry == nullptr) {
            interop::py_decref(result);
            return nullptr;
        }
        set(slots, static_cast<int32_t>(i), entry);
    }
    return result;
}

}  // namespace

// A new handle of a default-model object of the typed list class `full_name` (empty), with the
// behaviour directives of generic_lists.h. Null with System.ArgumentException reported for a name
// that is no typed list class.
TABRIX_TEST_API void* tabrix_test_new_typed_list(const char* full_name, const char* behaviour) {
    return interop::guarded<void*>(nullptr, [&]() -> void* {
        const clr::Type* type = full_name != nullptr ? clr::Type::find(full_name) : nullptr;
        const interop::model::TypeIndex index = interop::model::bound_index(type);
        clr::ObjectRef list = index != interop::model::kNoType ? make_list_object(index) : nullptr;
        if (!list)
            clr::throw_argument(std::string("'") + (full_name != nullptr ? full_name : "(null)") +
                                "' is not a typed list class.");
        std::static_pointer_cast<ModelList>(list)->behaviour = parse_behaviour(behaviour != nullptr ? behaviour : "");
        return clr::new_handle(list);
    });
}

// Replaces the behaviour directives (generic_lists.h) of the default-model list behind the handle,
// keeping its hook; 0, or -1 with the exception reported.
TABRIX_TEST_API int32_t tabrix_test_typed_list_behave(void* handle, const char* behaviour) {
    return interop::guarded<int32_t>(-1, [&] {
        clr::ObjectRef keep;
        ModelList& list = model_list(handle, keep);
        Behaviour parsed = parse_behaviour(behaviour != nullptr ? behaviour : "");
        parsed.hook_method = list.behaviour.hook_method;
        parsed.call = list.behaviour.call;
        parsed.callable = list.behaviour.callable;
        list.behaviour = std::move(parsed);
        return 0;
    });
}

// Runs `callable` through `call` (PyObject_CallObject) at the start of every call of the generic
// delegate `method` on the list (a null method removes the hook); 0, or -1 with the exception
// reported. A hook that raises makes the delegate fail with that Python error.
TABRIX_TEST_API int32_t tabrix_test_typed_list_hook(void* handle, const char* method, void* call, PyRef callable) {
    return interop::guarded<int32_t>(-1, [&] {
        clr::ObjectRef keep;
        ModelList& list = model_list(handle, keep);
        list.behaviour.hook_method = method != nullptr ? method : "";
        list.behaviour.call = method != nullptr ? call : nullptr;
        list.behaviour.callable = interop::model::PyHold(method != nullptr ? callable : nullptr);
        return 0;
    });
}

// The elements of the typed list behind the handle, read on the CLR side, as a new Python list of
// wrappers of their run-time types (through the module's write callback; None for null).
TABRIX_TEST_API PyRef tabrix_test_typed_list_items(void* handle) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        using namespace interop::untyped;
        clr::ObjectRef keep;
        interop::TypedList& list = list_of(handle, keep);
        auto create = static_callback<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8);
        auto set = static_callback<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
        auto wrap = static_callback<PyRef (*)(void*, int64_t)>(kWrite, 0);
        PyRef result = nullptr;
        PyRef* slots = create(static_cast<int32_t>(list.size()), &result);
        if (slots == nullptr)
            return nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            clr::ObjectRef item = list.at(i);
            PyRef wrapped = item ? wrap(clr::new_handle(item), item->type()->key()) : interop::py_none();
            if (wrapped == nullptr) {
                interop::py_decref(result);
                return nullptr;
            }
            set(slots, static_cast<int32_t>(i), wrapped);
        }
        return result;
    });
}

// The generic delegates called while recording, as a new list of str.
TABRIX_TEST_API PyRef tabrix_test_generic_log() {
    return interop::guarded<PyRef>(nullptr, [&] { return new_str_list(call_log()); });
}

// Empties the log and turns recording on (on != 0) or off.
TABRIX_TEST_API void tabrix_test_generic_log_record(int32_t on) {
    call_log().clear();
    call_log_recording() = on != 0;
}
