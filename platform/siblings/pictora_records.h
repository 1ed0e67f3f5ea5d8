#pragma once
// Value records of the drawing package's C API: how a colour, a size and a point cross between the
// CLR side and the package's converters. Plain C layout, no Python: the CLR side includes it too.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A colour: 0xAARRGGBB in `argb`; `reserved` is zero and ignored.
typedef struct ShlColorObject {
    uint32_t argb;
    uint32_t reserved;
} ShlColorObject;

// An integer size.
typedef struct ShlSizeObject {
    int32_t width;
    int32_t height;
} ShlSizeObject;

// A single-precision point; `reserved` is zero and ignored.
typedef struct ShlPointFObject {
    float x;
    float y;
    uint64_t reserved;
} ShlPointFObject;

#ifdef __cplusplus
}
static_assert(sizeof(ShlColorObject) == 8, "ShlColorObject layout");
static_assert(sizeof(ShlSizeObject) == 8, "ShlSizeObject layout");
static_assert(sizeof(ShlPointFObject) == 16, "ShlPointFObject layout");
#endif
