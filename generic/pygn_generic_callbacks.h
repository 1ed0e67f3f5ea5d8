#pragma once
// The generic callback table: for each element type with an array argument converter a one-slot
// table of the list reader, then a one-slot table of the sequence reader, in the same element order.
// The slot order is the contract with the interop assembly.

#include <cstddef>

constexpr size_t kPygnElementTypes = 89;
constexpr size_t kPygnGenericCallbackTables = 2 * kPygnElementTypes;

// Address of the first of the 178 table pointers; constant data, never freed.
void* const* const* get_all_pygn_generic_callbacks();
