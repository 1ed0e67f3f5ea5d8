#include "py_array_list_host.h"

PYHOST_PH_DEFINE(PyHost_ph_ArrList)
