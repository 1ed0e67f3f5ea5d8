/*
 * Builds the list host on first use and reports its binding failure.
 */
#include "py_list_host.h"

PYHOST_PH_DEFINE(PyHost_ph_IList)

bool wrpPye_is_not_valid_ilist(std::string& message) { return fn_query_own_host<PyHost_ph_IList>(message); }
