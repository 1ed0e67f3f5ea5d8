#include "host_trace.h"

#include <cstdarg>

#include "pal.h"

namespace trace {

bool g_enabled = false;

void initialize() {
    if (g_enabled)
        return;
    pal::string_t value;
    if (pal::getenv("COREHOST_TRACE", value) && pal::to_int(value.c_str()) > 0) {
        g_enabled = true;
        info("%s", "CLR host tracing enabled");
    }
}

void enable() { g_enabled = true; }
void disable() { g_enabled = false; }
bool is_enabled() { return g_enabled; }

#define TRACE_TO_STDOUT(format)         \
    do {                                \
        if (!g_enabled)                 \
            return;                     \
        va_list args;                   \
        va_start(args, format);         \
        pal::out_vprintf(format, args); \
        va_end(args);                   \
    } while (0)

void info(const char* format, ...) { TRACE_TO_STDOUT(format); }
void verbose(const char* format, ...) { TRACE_TO_STDOUT(format); }
void warning(const char* format, ...) { TRACE_TO_STDOUT(format); }

void error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    pal::err_vprintf(format, args);
    va_end(args);
}

}  // namespace trace
