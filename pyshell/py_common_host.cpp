#include "py_common_host.h"

#include <exception>

#include "exchange_host.h"
#include "host_environment.h"
#include "object_host.h"
#include "py_buffer_convert.h"
#include "py_exception_clr_host.h"
#include "py_string_convert.h"
#include "py_wrapper_callbacks.h"
#include "pygn_generic_callbacks.h"

extern "C" const char* HostNotReady;

extern "C" {
PyObject* fn_get_py_none() {
    Py_INCREF(Py_None);
    return Py_None;
}
void fn_xinc_ref(PyObject* object) { Py_XINCREF(object); }
void fn_xdec_ref(PyObject* object) { Py_XDECREF(object); }
}

void* const m_py_obj_api_callbacks[3] = {
    reinterpret_cast<void*>(&fn_get_py_none),
    reinterpret_cast<void*>(&fn_xinc_ref),
    reinterpret_cast<void*>(&fn_xdec_ref),
};

int initialize_clr_host(const char* runtime_version, const char* assembly_name, bool debug, const char* maker_word,
                        const char* product_word) {
    try {
        HostEnvironment& host =
            HostEnvironment::instance(runtime_version, debug, maker_word, product_word, nullptr, nullptr);
        // A host left half-loaded by an earlier failed import is not used.
        if (!host.is_domain_ready()) {
            PyErr_SetString(PyExc_TypeError, HostNotReady);
            return -1;
        }
        ExchangeHost* exchange = ExchangeHost::get_instance();
        if (!exchange->initialize(assembly_name)) {
            PyErr_SetString(PyExc_TypeError, exchange->error_msg().c_str());
            return -1;
        }
        exchange->set_exception_callback(&on_clr_exception);
        exchange->set_catch_and_clear_error_callback(&fn_catch_and_clear_py_error);
        exchange->set_u16_bytes_builder_callback(&fn_create_u16_buffer);
        exchange->set_py_str_builder_callback(&fn_conv_clr_string_to_py_string);
        exchange->set_py_unraisable_str_builder(&fn_conv_clr_string_to_py_unraisable);
        exchange->set_py_obj_api_callbacks(m_py_obj_api_callbacks);
        exchange->set_py_static_callbacks(get_all_py_wrapper_callbacks());
        exchange->set_py_generic_callbacks(get_all_pygn_generic_callbacks());
        exchange->set_py_bytes_builder_callback(&fn_conv_clr_bytes_to_py_bytes);
        exchange->init_services();
        // The setters' results are not looked at, but a CLR exception they reported is pending.
        if (PyErr_Occurred())
            return -1;

        ObjectHost* object = ObjectHost::get_instance();
        if (object->is_not_valid()) {
            PyErr_SetString(PyExc_TypeError, object->error_msg().c_str());
            return -1;
        }
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_TypeError, error.what());
        return -1;
    } catch (...) {
        PyErr_SetString(PyExc_TypeError, "unknown error while starting the CLR host");
        return -1;
    }
    return 0;
}
