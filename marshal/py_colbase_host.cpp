#include "py_colbase_host.h"

PYHOST_PH_DEFINE(PyHost_ph_ColBase)
