#pragma once
// Errors across the boundary: a CLR exception becomes a pending RuntimeError, and a Python error
// left by a callback is taken by the CLR side as text.

#include <Python.h>

#include "py_records.h"

extern "C" {
// Exception callback: raises RuntimeError "Proxy error(<type>): <message>" and takes over both
// references (either may be null).
void on_clr_exception(PyObject* type_name, PyObject* message);
// Catch-and-clear callback: formats the pending error and hands it out as a string record with the
// str that keeps it alive (a new reference for the CLR side). 0 when handed out; -1 when no error was
// pending or no text could be made. Never leaves an error pending.
int fn_catch_and_clear_py_error(PyObject** keep_alive, PyStringArg* text);
}
