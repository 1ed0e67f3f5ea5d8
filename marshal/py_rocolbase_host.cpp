#include "py_rocolbase_host.h"

PYHOST_PH_DEFINE(PyHost_ph_RoColBase)
