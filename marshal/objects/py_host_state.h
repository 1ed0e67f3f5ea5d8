#pragma once
// Cached validity of one wrapper type: its own host, then the hosts of the types it relies on.

#include <Python.h>

#include <initializer_list>
#include <string>

struct PyHostState {
    bool m_not_valid = false;
    bool m_dependency_not_valid = false;
    std::string m_message;
};

// Validity query of a type: true when it is not usable, with the failing host's message assigned.
using PyValidityQuery = bool (*)(std::string& message);

// Computes a state from the own host's flag and message, then the dependencies in order.
PyHostState fn_compute_host_state(bool own_not_valid, const std::string& own_message,
                                  std::initializer_list<PyValidityQuery> dependencies);

// The validity query of a type over its state: true when it is not usable, with the state's message
// assigned to `message` (untouched otherwise). Raises nothing.
inline bool fn_query_host_state(const PyHostState& state, std::string& message) {
    if (!state.m_not_valid)
        return false;
    message = state.m_message;
    return true;
}

// The check every entry point runs first: true when the type may be used; otherwise TypeError with
// the message (and, for a dependency's failure, a chained TypeError) and false.
bool fn_check_host_state(const PyHostState& state);
