#pragma once
// Hosting entry points of the stand-in runtime and the resolver every stand-in assembly exports.

extern "C" {

int coreclr_initialize(const char* exe_path, const char* app_domain_friendly_name, int property_count,
                       const char** property_keys, const char** property_values, void** host_handle,
                       unsigned int* domain_id);
int coreclr_create_delegate(void* host_handle, unsigned int domain_id, const char* assembly_name,
                            const char* type_name, const char* method_name, void** delegate);
int coreclr_shutdown(void* host_handle, unsigned int domain_id);

// Exported by every assembly library: 0 and the function pointer, or a status.
int standin_assembly_resolve(const char* type_name, const char* method_name, void** function);
}

namespace standin {
// Statuses of the runtime (HRESULT-style 32-bit values).
constexpr int kOk = 0;
constexpr int kFail = static_cast<int>(0x80004005u);
constexpr int kInvalidArg = static_cast<int>(0x80070057u);
constexpr int kFileNotFound = static_cast<int>(0x80070002u);
constexpr int kBadImageFormat = static_cast<int>(0x8007000Bu);
constexpr int kTypeLoad = static_cast<int>(0x80131522u);
constexpr int kMissingMethod = static_cast<int>(0x80131513u);
constexpr int kInvalidOperation = static_cast<int>(0x80131022u);
}  // namespace standin
