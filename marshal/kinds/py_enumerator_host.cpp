#include "py_enumerator_host.h"

PYHOST_PH_DEFINE(PyHost_ph_Iter)

bool wrpPye_is_not_valid_iter(std::string& message) { return fn_query_own_host<PyHost_ph_Iter>(message); }
