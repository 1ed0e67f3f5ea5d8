#include "py_enumerable_host.h"

PYHOST_PH_DEFINE(PyHost_ph_Iterable)

bool wrpPye_is_not_valid_iterable(std::string& message) { return fn_query_own_host<PyHost_ph_Iterable>(message); }
