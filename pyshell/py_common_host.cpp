#include "py_common_host.h"

#include <Python.h>

#include <exception>

#include "host_environment.h"

extern "C" const char* HostNotReady;

int initialize_clr_host(const char* runtime_version, const char*, bool debug, const char* maker_word,
                        const char* product_word) {
    try {
        HostEnvironment& host =
            HostEnvironment::instance(runtime_version, debug, maker_word, product_word, nullptr, nullptr);
        // A host left half-loaded by an earlier failed import is not used.
        if (!host.is_domain_ready()) {
            PyErr_SetString(PyExc_TypeError, HostNotReady);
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
