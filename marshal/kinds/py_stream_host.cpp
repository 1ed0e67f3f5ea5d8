/*
 * Defines the stream host from the delegate list in its header.
 */
#include "py_stream_host.h"

PYHOST_PH_DEFINE(PyHost_ph_Stream)
