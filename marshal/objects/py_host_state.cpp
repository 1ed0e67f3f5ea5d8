#include "py_host_state.h"

#include "py_exception_chaining.h"

PyHostState fn_compute_host_state(bool own_not_valid, const std::string& own_message,
                                  std::initializer_list<PyValidityQuery> dependencies) {
    PyHostState state;
    if (own_not_valid) {
        state.m_not_valid = true;
        state.m_message = own_message;
        return state;
    }
    for (PyValidityQuery query : dependencies) {
        if (query(state.m_message)) {
            state.m_not_valid = true;
            state.m_dependency_not_valid = true;
            break;
        }
    }
    return state;
}

bool fn_check_host_state(const PyHostState& state) {
    if (!state.m_not_valid)
        return true;
    PyErr_SetString(PyExc_TypeError, state.m_message.c_str());
    if (state.m_dependency_not_valid)
        PyShlErr_ChainFormat(PyExc_TypeError, "%s", "one or more refereced type is not initialized");
    return false;
}
