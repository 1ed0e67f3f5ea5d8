#include "py_array_host.h"

PYHOST_PH_DEFINE(PyHost_ph_Array)
