#include "exchange_host.h"

#include "utils.h"

ExchangeHost* ExchangeHost::get_instance() {
    static ExchangeHost host;
    return &host;
}

template <typename Fn>
bool ExchangeHost::set_method_ptr(const HostEnvironment& host, const char* method, Fn& slot) {
    void* function = nullptr;
    int status = host.try_create_delegate(m_assembly_name, kClassName, method, &function);
    if (status != 0) {
        m_error_msg = missing_method_error_message(m_assembly_name, kClassName, method, status);
        return false;
    }
    slot = reinterpret_cast<Fn>(function);
    return true;
}

bool ExchangeHost::initialize(const char* assembly_name) {
    m_assembly_name = assembly_name;
    const HostEnvironment& host = HostEnvironment::instance();
    // The two string builders are bound in the other order than they are declared.
    return set_method_ptr(host, "GetTypeName", m_get_type_name) &&
           set_method_ptr(host, "SetExceptionCallback", m_set_exception_callback) &&
           set_method_ptr(host, "SetCatchAndClearErrorCallback", m_set_catch_and_clear_error_callback) &&
           set_method_ptr(host, "SetU16StrBuilderCallback", m_set_u16_str_builder_callback) &&
           set_method_ptr(host, "SetPyUnraisableStrBuilderCallback", m_set_py_unraisable_str_builder_callback) &&
           set_method_ptr(host, "SetPyStrBuilderCallback", m_set_py_str_builder_callback) &&
           set_method_ptr(host, "SetPyBytesBuilderCallback", m_set_py_bytes_builder_callback) &&
           set_method_ptr(host, "SetPyObjApiCallbacks", m_set_py_obj_api_callbacks) &&
           set_method_ptr(host, "SetPyStaticCallbacks", m_set_py_static_callbacks) &&
           set_method_ptr(host, "SetPyGenericCallbacks", m_set_py_generic_callbacks) &&
           set_method_ptr(host, "FreePendingArgs", m_free_pending_args) &&
           set_method_ptr(host, "FreeInstance", m_free_instance) &&
           set_method_ptr(host, "FreeInstance", m_free_struct) &&
           set_method_ptr(host, "InitServices", m_init_services) &&
           set_method_ptr(host, "BoxStcTarget", m_box_stc_target);
}
