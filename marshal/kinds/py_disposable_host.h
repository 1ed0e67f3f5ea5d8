#pragma once
// Host of the untyped interop class of CLR IDisposable objects.

#include <string>

#include "py_kind_protocols.h"

#define PYHOST_PH_DISPOSABLE_DELEGATES(X) PYHOST_PH_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_Disposable, "Orvane.Lynkfab.Interop.SiApiDisposable", PYHOST_PH_DISPOSABLE_DELEGATES);

// True, with the binding message assigned, when the disposable host is not valid.
bool wrpPye_is_not_valid_idisposable(std::string& message);
