#pragma once
// Host of the untyped interop class of CLR streams. Counts handed to Read and Write never exceed the
// Int32 range; positions and lengths are Int64. After every call a pending Python error (a CLR
// exception reported through the exception callback) is the failure.

#include <string>

#include "py_classlike_kind.h"

// SetLength: `no_size` is 1 when the caller gave no size (then `size` is 0). Length is bound but no
// method calls it.
#define PYHOST_PH_STREAM_DELEGATES(X)                                                         \
    X(CanRead, bool, (void* self), (self))                                                    \
    X(CanSeek, bool, (void* self), (self))                                                    \
    X(CanWrite, bool, (void* self), (self))                                                   \
    X(Length, int64_t, (void* self), (self))                                                  \
    X(Position, int64_t, (void* self), (self))                                                \
    X(Close, void, (void* self), (self))                                                      \
    X(Flush, void, (void* self), (self))                                                      \
    X(Read, int32_t, (void* self, void* buffer, int32_t count), (self, buffer, count))        \
    X(Seek, int64_t, (void* self, int64_t offset, int32_t origin), (self, offset, origin))    \
    X(SetLength, int64_t, (void* self, int32_t no_size, int64_t size), (self, no_size, size)) \
    X(Write, void, (void* self, const void* buffer, int32_t count), (self, buffer, count))    \
    PYHOST_PH_CLASSLIKE_CAST_DELEGATES(X)

PYHOST_PH_DECLARE(PyHost_ph_Stream, "Orvane.Lynkfab.Interop.SiApiStream", PYHOST_PH_STREAM_DELEGATES);
