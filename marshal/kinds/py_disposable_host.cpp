#include "py_disposable_host.h"

PYHOST_PH_DEFINE(PyHost_ph_Disposable)

bool wrpPye_is_not_valid_idisposable(std::string& message) { return fn_query_own_host<PyHost_ph_Disposable>(message); }
