#include "py_arrlist_host.h"

PYHOST_PH_DEFINE(PyHost_ph_ArrList)
