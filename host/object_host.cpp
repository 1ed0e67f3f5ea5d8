#include "object_host.h"

#include "exchange_host.h"
#include "utils.h"

ObjectHost* ObjectHost::get_instance() {
    static ObjectHost host;
    return &host;
}

ObjectHost::ObjectHost() : m_assembly_name(ExchangeHost::get_instance()->get_assembly_name()) {
    const HostEnvironment& host = HostEnvironment::instance();
    set_method_ptr(host, "ToStringOfObj", m_to_string_of_obj) &&
        set_method_ptr(host, "ToStringOfStc", m_to_string_of_stc) &&
        set_method_ptr(host, "GetHashOfObj", m_get_hash_of_obj) &&
        set_method_ptr(host, "GetHashOfStc", m_get_hash_of_stc) &&
        set_method_ptr(host, "IsEqualsOfObj", m_is_equals_of_obj) &&
        set_method_ptr(host, "IsEqualsOfStc", m_is_equals_of_stc) &&
        set_method_ptr(host, "IsTypeOf", m_is_type_of) && set_method_ptr(host, "GetTypeName", m_get_type_name) &&
        set_method_ptr(host, "GetObjType", m_get_obj_type) && set_method_ptr(host, "GetStcType", m_get_stc_type) &&
        set_method_ptr(host, "Dispose", m_dispose);
}

template <typename Fn>
bool ObjectHost::set_method_ptr(const HostEnvironment& host, const char* method, Fn& slot) {
    void* function = nullptr;
    int status = host.try_create_delegate(m_assembly_name, kClassName, method, &function);
    if (status != 0) {
        m_error_msg = missing_method_error_message(m_assembly_name, kClassName, method, status);
        m_not_valid = true;
        return false;
    }
    slot = reinterpret_cast<Fn>(function);
    return true;
}
