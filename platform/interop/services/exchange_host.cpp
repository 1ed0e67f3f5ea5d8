// Orvane.Lynkfab.Interop.ExchangeHost: keeps the callbacks and tables the module hands over, releases
// handles, names run-time types and boxes values.
#include "py_bridge.h"
#include "registry.h"
#include "standin_control.h"

namespace interop {
namespace {

template <typename T>
int32_t keep(const char* method, T& slot, T value) {
    slot = value;
    handover_log().push_back(method);
    standin::log("handover %s", method);
    return 0;
}

void* GetTypeName(void* handle) {
    ++type_name_calls();
    return guarded<void*>(nullptr, [&]() -> void* {
        clr::ObjectRef object = clr::target_of(handle);
        if (callbacks().u16_builder == nullptr)
            clr::throw_invalid_operation("The UTF-16 string builder was not handed over.");
        std::u16string name = clr::utf16(object->type()->full_name());
        return callbacks().u16_builder(name.data(), static_cast<int32_t>(name.size()));
    });
}

int32_t SetExceptionCallback(void (*callback)(PyRef, PyRef)) {
    return keep("SetExceptionCallback", callbacks().exception, callback);
}
int32_t SetCatchAndClearErrorCallback(int (*callback)(PyRef*, StringArg*)) {
    return keep("SetCatchAndClearErrorCallback", callbacks().catch_and_clear, callback);
}
int32_t SetU16StrBuilderCallback(void* (*callback)(const char16_t*, int32_t)) {
    return keep("SetU16StrBuilderCallback", callbacks().u16_builder, callback);
}
int32_t SetPyStrBuilderCallback(PyRef (*callback)(const char16_t*, int32_t)) {
    return keep("SetPyStrBuilderCallback", callbacks().str_builder, callback);
}
int32_t SetPyUnraisableStrBuilderCallback(PyRef (*callback)(const char16_t*, int32_t)) {
    return keep("SetPyUnraisableStrBuilderCallback", callbacks().unraisable_str_builder, callback);
}
int32_t SetPyBytesBuilderCallback(PyRef (*callback)(const char*, int32_t)) {
    return keep("SetPyBytesBuilderCallback", callbacks().bytes_builder, callback);
}
int32_t SetPyObjApiCallbacks(void* const* table) { return keep("SetPyObjApiCallbacks", callbacks().obj_api, table); }
int32_t SetPyStaticCallbacks(void* const* const* tables) {
    return keep("SetPyStaticCallbacks", callbacks().static_tables, tables);
}
int32_t SetPyGenericCallbacks(void* const* const* tables) {
    return keep("SetPyGenericCallbacks", callbacks().generic_tables, tables);
}

// Releases what records handed out by the CLR side still hold: handles and Python references.
void FreePendingArgs(VariantArg* args, int32_t count) {
    guarded_void([&] {
        if (args == nullptr && count > 0)
            clr::throw_null_reference();
        for (int32_t i = 0; i < count; ++i) {
            VariantArg& arg = args[i];
            if (arg.payload == nullptr)
                continue;
            if (arg.code == kClrObject || arg.code == kClrStruct)
                clr::free_handle(arg.payload);
            else if (arg.code == kPyObject || arg.code == kPySequence)
                py_decref(static_cast<PyRef>(arg.payload));
            arg.payload = nullptr;
        }
    });
}

// Serves both the reference and the value handles of wrappers; a null handle is nothing to release.
void FreeInstance(void* handle) {
    guarded_void([&] {
        if (handle != nullptr)
            clr::free_handle(handle);
    });
}

void InitServices() {
    handover_log().push_back("InitServices");
    standin::log("handover InitServices");
    callbacks().services_started = true;
}

void* BoxStcTarget(void* handle) {
    return guarded<void*>(nullptr, [&] { return clr::new_handle(clr::target_of(handle)->box()); });
}

const ClassRegistration exchange_host("Orvane.Lynkfab.Interop.ExchangeHost",
                                      {
                                          INTEROP_METHOD("GetTypeName", GetTypeName),
                                          INTEROP_METHOD("SetExceptionCallback", SetExceptionCallback),
                                          INTEROP_METHOD("SetCatchAndClearErrorCallback", SetCatchAndClearErrorCallback),
                                          INTEROP_METHOD("SetU16StrBuilderCallback", SetU16StrBuilderCallback),
                                          INTEROP_METHOD("SetPyStrBuilderCallback", SetPyStrBuilderCallback),
                                          INTEROP_METHOD("SetPyUnraisableStrBuilderCallback",
                                                         SetPyUnraisableStrBuilderCallback),
                                          INTEROP_METHOD("SetPyBytesBuilderCallback", SetPyBytesBuilderCallback),
                                          INTEROP_METHOD("SetPyObjApiCallbacks", SetPyObjApiCallbacks),
                                          INTEROP_METHOD("SetPyStaticCallbacks", SetPyStaticCallbacks),
                                          INTEROP_METHOD("SetPyGenericCallbacks", SetPyGenericCallbacks),
                                          INTEROP_METHOD("FreePendingArgs", FreePendingArgs),
                                          INTEROP_METHOD("FreeInstance", FreeInstance),
                                          INTEROP_METHOD("InitServices", InitServices),
                                          INTEROP_METHOD("BoxStcTarget", BoxStcTarget),
                                      });

}  // namespace
}  // namespace interop
