#include "pygn_generic_callbacks.h"

#include <array>

namespace {

// The readers join the tables with the typed wrappers; until then every slot is null.
void* const m_pygn_empty_callbacks[kPygnGenericCallbackTables][1] = {};

constexpr std::array<void* const*, kPygnGenericCallbackTables> make_table() {
    std::array<void* const*, kPygnGenericCallbackTables> table{};
    for (size_t i = 0; i < kPygnGenericCallbackTables; ++i)
        table[i] = m_pygn_empty_callbacks[i];
    return table;
}

const std::array<void* const*, kPygnGenericCallbackTables> m_all_py_generic_callbacks = make_table();

}  // namespace

void* const* const* get_all_pygn_generic_callbacks() { return m_all_py_generic_callbacks.data(); }
