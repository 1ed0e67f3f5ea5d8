#include "py_collection_host.h"

PYHOST_PH_DEFINE(PyHost_ph_ICol)

bool wrpPye_is_not_valid_icollection(std::string& message) { return fn_query_own_host<PyHost_ph_ICol>(message); }
