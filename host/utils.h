#pragma once
// Small helpers of the host layer.

#include <string>

// Message of a delegate that cannot be bound: names the CLR class, the assembly, the method and the
// runtime's status (signed decimal).
std::string missing_method_error_message(const char* assembly, const char* clr_type, const char* method, int status);
