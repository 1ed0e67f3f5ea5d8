#pragma once
// Diagnostics of the runtime host. Info, verbose and warning lines go to standard output only while
// tracing is on (COREHOST_TRACE > 0); error lines always go to standard error. Lines end in CR LF.

namespace trace {

extern bool g_enabled;

void initialize();
void enable();
void disable();
bool is_enabled();

void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace trace
