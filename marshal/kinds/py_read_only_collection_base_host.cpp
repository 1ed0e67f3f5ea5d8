/*
 * Defines the ReadOnlyCollectionBase host from the delegate list in its header.
 */
#include "py_read_only_collection_base_host.h"

PYHOST_PH_DEFINE(PyHost_ph_RoColBase)
