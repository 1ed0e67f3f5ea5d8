#pragma once
// The object service of the interop assembly: string form, hash, equality, type object and disposal
// of any CLR object. Binds the static methods of "Orvane.Lynkfab.Interop.ObjectHost" on its first use.

#include <cstdint>
#include <string>

#include "host_environment.h"

struct _object;  // PyObject
struct VariantArg;

class ObjectHost {
public:
    static constexpr const char* kClassName = "Orvane.Lynkfab.Interop.ObjectHost";

    // Binds the service on the first call.
    static ObjectHost* get_instance();

    bool is_not_valid() const { return m_not_valid; }
    const std::string& error_msg() const { return m_error_msg; }

    // 1: `out` is a new str; otherwise a pending Python error is a failure, none asks for a default text.
    int32_t to_string_of_obj(void* handle, _object** out) const { return m_to_string_of_obj(handle, out); }
    int32_t to_string_of_stc(void* handle, _object** out) const { return m_to_string_of_stc(handle, out); }
    int32_t get_hash_code_of_obj(void* handle) const { return m_get_hash_of_obj(handle); }
    int32_t get_hash_code_of_stc(void* handle) const { return m_get_hash_of_stc(handle); }
    bool equals_of_obj(void* handle, const VariantArg* other) const { return m_is_equals_of_obj(handle, other); }
    bool equals_of_stc(void* handle, const VariantArg* other) const { return m_is_equals_of_stc(handle, other); }
    bool is_type_of(void* handle, const VariantArg* type) const { return m_is_type_of(handle, type); }
    int32_t get_type_name(const VariantArg* value, _object** out) const { return m_get_type_name(value, out); }
    // 0 with a pending error is a failure; otherwise `out` is a new handle of the run-time System.Type.
    int32_t get_obj_type(void* handle, void** out) const { return m_get_obj_type(handle, out); }
    int32_t get_stc_type(void* handle, void** out) const { return m_get_stc_type(handle, out); }
    void dispose(void* handle) const { m_dispose(handle); }

private:
    ObjectHost();
    ObjectHost(const ObjectHost&) = delete;
    ObjectHost& operator=(const ObjectHost&) = delete;

    template <typename Fn>
    bool set_method_ptr(const HostEnvironment& host, const char* method, Fn& slot);

    int32_t (*m_to_string_of_obj)(void*, _object**) = nullptr;
    int32_t (*m_to_string_of_stc)(void*, _object**) = nullptr;
    int32_t (*m_get_hash_of_obj)(void*) = nullptr;
    int32_t (*m_get_hash_of_stc)(void*) = nullptr;
    bool (*m_is_equals_of_obj)(void*, const VariantArg*) = nullptr;
    bool (*m_is_equals_of_stc)(void*, const VariantArg*) = nullptr;
    bool (*m_is_type_of)(void*, const VariantArg*) = nullptr;
    int32_t (*m_get_type_name)(const VariantArg*, _object**) = nullptr;
    int32_t (*m_get_obj_type)(void*, void**) = nullptr;
    int32_t (*m_get_stc_type)(void*, void**) = nullptr;
    void (*m_dispose)(void*) = nullptr;
    const char* m_assembly_name = nullptr;
    bool m_not_valid = false;
    std::string m_error_msg;
};
