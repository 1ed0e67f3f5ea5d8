#pragma once
// The exchange service of the interop assembly: hand-over of the native callbacks and callback
// tables, release of CLR handles, run-time type names and boxing. Binds the static methods of
// "Orvane.Lynkfab.Interop.ExchangeHost"; no Python here, Python objects are opaque pointers.

#include <cstdint>
#include <string>

#include "host_environment.h"

struct _object;  // PyObject
struct PyStringArg;
struct VariantArg;

// Callbacks the CLR side receives (C linkage on the module side).
using ClrExceptionCallback = void (*)(_object* type_name, _object* message);
using CatchAndClearErrorCallback = int (*)(_object** keep_alive, PyStringArg* text);
using U16StrBuilderCallback = std::u16string* (*)(const char16_t* data, int32_t length);
using PyStrBuilderCallback = _object* (*)(const char16_t* data, int32_t length);
using PyBytesBuilderCallback = _object* (*)(const char* data, int32_t length);
// A table of callbacks: an array of function pointers; the table of tables is an array of those.
using CallbackTable = void* const*;
using CallbackTables = const CallbackTable*;

class ExchangeHost {
public:
    static constexpr const char* kClassName = "Orvane.Lynkfab.Interop.ExchangeHost";

    static ExchangeHost* get_instance();

    // Stores the assembly name and binds the 15 delegates; false with error_msg() at the first
    // method that cannot be bound.
    bool initialize(const char* assembly_name);
    const char* get_assembly_name() const { return m_assembly_name; }
    const std::string& error_msg() const { return m_error_msg; }

    // Full CLR name of the handle's run-time type, built by the UTF-16 builder; the caller deletes it.
    std::u16string* get_type_name(void* handle) const { return m_get_type_name(handle); }
    int32_t set_exception_callback(ClrExceptionCallback callback) const { return m_set_exception_callback(callback); }
    int32_t set_catch_and_clear_error_callback(CatchAndClearErrorCallback callback) const {
        return m_set_catch_and_clear_error_callback(callback);
    }
    int32_t set_u16_bytes_builder_callback(U16StrBuilderCallback callback) const {
        return m_set_u16_str_builder_callback(callback);
    }
    int32_t set_py_str_builder_callback(PyStrBuilderCallback callback) const {
        return m_set_py_str_builder_callback(callback);
    }
    int32_t set_py_unraisable_str_builder(PyStrBuilderCallback callback) const {
        return m_set_py_unraisable_str_builder_callback(callback);
    }
    int32_t set_py_bytes_builder_callback(PyBytesBuilderCallback callback) const {
        return m_set_py_bytes_builder_callback(callback);
    }
    int32_t set_py_obj_api_callbacks(CallbackTable table) const { return m_set_py_obj_api_callbacks(table); }
    int32_t set_py_static_callbacks(CallbackTables tables) const { return m_set_py_static_callbacks(tables); }
    int32_t set_py_generic_callbacks(CallbackTables tables) const { return m_set_py_generic_callbacks(tables); }
    void free_pending_args(VariantArg* args, int32_t count) const { m_free_pending_args(args, count); }
    void free_instance(void* handle) const { m_free_instance(handle); }
    void free_struct(void* handle) const { m_free_struct(handle); }
    void init_services() const { m_init_services(); }
    void* box_stc_target(void* handle) const { return m_box_stc_target(handle); }

private:
    ExchangeHost() = default;
    ExchangeHost(const ExchangeHost&) = delete;
    ExchangeHost& operator=(const ExchangeHost&) = delete;

    template <typename Fn>
    bool set_method_ptr(const HostEnvironment& host, const char* method, Fn& slot);

    std::u16string* (*m_get_type_name)(void*) = nullptr;
    int32_t (*m_set_exception_callback)(ClrExceptionCallback) = nullptr;
    int32_t (*m_set_catch_and_clear_error_callback)(CatchAndClearErrorCallback) = nullptr;
    int32_t (*m_set_u16_str_builder_callback)(U16StrBuilderCallback) = nullptr;
    int32_t (*m_set_py_str_builder_callback)(PyStrBuilderCallback) = nullptr;
    int32_t (*m_set_py_unraisable_str_builder_callback)(PyStrBuilderCallback) = nullptr;
    int32_t (*m_set_py_bytes_builder_callback)(PyBytesBuilderCallback) = nullptr;
    int32_t (*m_set_py_obj_api_callbacks)(CallbackTable) = nullptr;
    int32_t (*m_set_py_static_callbacks)(CallbackTables) = nullptr;
    int32_t (*m_set_py_generic_callbacks)(CallbackTables) = nullptr;
    void (*m_free_pending_args)(VariantArg*, int32_t) = nullptr;
    void (*m_free_instance)(void*) = nullptr;
    void (*m_free_struct)(void*) = nullptr;
    void (*m_init_services)() = nullptr;
    void* (*m_box_stc_target)(void*) = nullptr;
    const char* m_assembly_name = nullptr;
    std::string m_error_msg;
};
