#include "py_collection_base_host.h"

PYHOST_PH_DEFINE(PyHost_ph_ColBase)
