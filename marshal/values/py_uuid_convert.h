#pragma once
// Guid values: 16 bytes in the CLR's in-memory order, which is the order of uuid.UUID.bytes_le.

#include <Python.h>

#include <cstdint>

#include "py_siblings.h"

// New reference to uuid.UUID, read anew on each call, or null with ImportError set.
PyObject* fn_import_py_uuid_type();
// The module it is fetched from.
PyShModuleRef& fn_py_uuid_module();
// "O&" converter into 16 bytes: an instance of uuid.UUID whose bytes_le is 16 bytes; 1, or 0 with
// TypeError "can't build Guid from '%s'" (or ImportError).
int fn_conv_py_uuid_to_clr_guid(PyObject* object, void* target);
// A new uuid.UUID(bytes_le=...), or NULL with the exception.
PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t* bytes);

extern "C" {
// Read slot: the UUID's bytes_le; when it does not give 16 bytes the target is zeroed and the
// TypeError is left pending.
void fn_read_py_guid(PyObject* object, uint8_t* out);
// Write slot.
PyObject* fn_write_py_guid(const uint8_t* bytes);
}
