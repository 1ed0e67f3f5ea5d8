// Orvane.Lynkfab.Interop.ObjectHost: string form, hash, equality, type object and disposal of any
// CLR object or boxed value.
#include "py_bridge.h"
#include "registry.h"

namespace interop {
namespace {

// 0 without an error for a ToString() that returns null.
int32_t to_string(void* handle, PyRef* out) {
    return guarded<int32_t>(0, [&] {
        std::u16string form;
        if (!clr::target_of(handle)->string_form(form))
            return 0;
        PyRef text = new_str(form);
        if (text == nullptr)
            return 0;  // the builder's error is pending
        *out = text;
        return 1;
    });
}

int32_t hash_of(void* handle) {
    return guarded<int32_t>(0, [&] { return clr::target_of(handle)->hash_code(); });
}

bool equals(void* handle, const VariantArg* other) {
    return guarded(false, [&] {
        clr::ObjectRef self = clr::target_of(handle);
        clr::ObjectRef that = target_of(other);
        return that != nullptr && self->equals(*that);
    });
}

int32_t type_of(void* handle, void** out) {
    return guarded<int32_t>(0, [&] {
        *out = clr::new_handle(clr::type_object(clr::target_of(handle)->type()));
        return 1;
    });
}

int32_t ToStringOfObj(void* handle, PyRef* out) { return to_string(handle, out); }
int32_t ToStringOfStc(void* handle, PyRef* out) { return to_string(handle, out); }
int32_t GetHashOfObj(void* handle) { return hash_of(handle); }
int32_t GetHashOfStc(void* handle) { return hash_of(handle); }
bool IsEqualsOfObj(void* handle, const VariantArg* other) { return equals(handle, other); }
bool IsEqualsOfStc(void* handle, const VariantArg* other) { return equals(handle, other); }

// Whether the object is an instance of the System.Type the record holds.
bool IsTypeOf(void* handle, const VariantArg* type) {
    return guarded(false, [&] {
        clr::ObjectRef object = clr::target_of(handle);
        auto type_object = std::dynamic_pointer_cast<clr::TypeObject>(target_of(type));
        if (!type_object)
            clr::throw_argument("The value is not a System.Type.");
        return object->type()->is_assignable_to(type_object->target());
    });
}

// 1 with a new str of the full name of the value's run-time type; 0 for a null or Python value.
int32_t GetTypeName(const VariantArg* value, PyRef* out) {
    return guarded<int32_t>(0, [&] {
        clr::ObjectRef object = target_of(value);
        if (!object)
            return 0;
        PyRef name = new_str(clr::utf16(object->type()->full_name()));
        if (name == nullptr)
            return 0;
        *out = name;
        return 1;
    });
}

int32_t GetObjType(void* handle, void** out) { return type_of(handle, out); }
int32_t GetStcType(void* handle, void** out) { return type_of(handle, out); }

void Dispose(void* handle) {
    guarded_void([&] { clr::target_of(handle)->dispose(); });
}

const ClassRegistration object_host("Orvane.Lynkfab.Interop.ObjectHost",
                                    {
                                        INTEROP_METHOD("ToStringOfObj", ToStringOfObj),
                                        INTEROP_METHOD("ToStringOfStc", ToStringOfStc),
                                        INTEROP_METHOD("GetHashOfObj", GetHashOfObj),
                                        INTEROP_METHOD("GetHashOfStc", GetHashOfStc),
                                        INTEROP_METHOD("IsEqualsOfObj", IsEqualsOfObj),
                                        INTEROP_METHOD("IsEqualsOfStc", IsEqualsOfStc),
                                        INTEROP_METHOD("IsTypeOf", IsTypeOf),
                                        INTEROP_METHOD("GetTypeName", GetTypeName),
                                        INTEROP_METHOD("GetObjType", GetObjType),
                                        INTEROP_METHOD("GetStcType", GetStcType),
                                        INTEROP_METHOD("Dispose", Dispose),
                                    });

}  // namespace
}  // namespace interop
