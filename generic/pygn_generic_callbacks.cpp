#include "pygn_generic_callbacks.h"

// The table and its 178 one-slot tables are generated with the element readers
// (codegen/gen_generic_arrays.py, pygn_array_pieces.cpp).
extern void* const* const m_all_py_generic_callbacks[kPygnGenericCallbackTables];

void* const* const* get_all_pygn_generic_callbacks() { return m_all_py_generic_callbacks; }
