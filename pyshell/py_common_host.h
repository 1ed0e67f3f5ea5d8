#pragma once
// Runtime start-up step of the module entry: the runtime host, the exchange and object services and
// the hand-over of the callbacks.

#include <Python.h>

// Loads or attaches to the .NET runtime, binds the exchange service, hands every callback and
// callback table to the CLR side, starts its services and binds the object service. 0 on success;
// -1 with TypeError set on failure (or with the error of a CLR exception the hand-over reported).
int initialize_clr_host(const char* runtime_version, const char* assembly_name, bool debug, const char* maker_word,
                        const char* product_word);

extern "C" {
// The object-reference table handed to the CLR side: new reference to None, increment, decrement.
PyObject* fn_get_py_none();
void fn_xinc_ref(PyObject* object);
void fn_xdec_ref(PyObject* object);
}

extern void* const m_py_obj_api_callbacks[3];
