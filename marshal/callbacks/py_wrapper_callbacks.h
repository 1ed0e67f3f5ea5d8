#pragma once
// The nine static callback tables through which the CLR side reads and builds Python objects. The
// order of the tables and of their slots is the contract with the interop assembly.

#include <cstddef>

// Slot counts, in table order: read, write, buffer, tpo_api, iter, ucol, olist, oseq, rawio.
constexpr size_t kPyReadCallbackSlots = 11;
constexpr size_t kPyWriteCallbackSlots = 13;
constexpr size_t kPyBufferCallbackSlots = 4;
constexpr size_t kPyTpoApiCallbackSlots = 1;
constexpr size_t kPyIterCallbackSlots = 1;
constexpr size_t kPyUcolCallbackSlots = 11;
constexpr size_t kPyOlistCallbackSlots = 11;
constexpr size_t kPyOseqCallbackSlots = 3;
constexpr size_t kPyRawioCallbackSlots = 12;
constexpr size_t kPyStaticCallbackTables = 9;

// Address of the table of the nine tables; constant data, valid for the life of the process.
void* const* const* get_all_py_wrapper_callbacks();
