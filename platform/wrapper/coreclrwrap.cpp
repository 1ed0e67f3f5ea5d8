// Stand-in vendor wrapper: the five entry points over the runtime's hosting entry points. It keeps
// the one default domain of the process, so a second loader attaches to it.

#include <dlfcn.h>

#include "hosting_api.h"
#include "standin_control.h"

namespace {

struct Runtime {
    void* library = nullptr;
    decltype(&coreclr_initialize) initialize = nullptr;
    decltype(&coreclr_create_delegate) create_delegate = nullptr;
    decltype(&coreclr_shutdown) shutdown = nullptr;
    void* host_handle = nullptr;
    unsigned int domain_id = 0;
    bool domain = false;
};

Runtime g_runtime;

}  // namespace

#define WRAP_EXPORT extern "C" __attribute__((visibility("default")))

WRAP_EXPORT int coreclr_wrap_load(const char* libcoreclr_path) {
    standin::log("wrap_load %s", libcoreclr_path ? libcoreclr_path : "(null)");
    if (standin::control().fail_load || libcoreclr_path == nullptr)
        return 0;
    if (g_runtime.library != nullptr)
        return 1;
    void* library = ::dlopen(libcoreclr_path, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return 0;
    g_runtime.initialize = reinterpret_cast<decltype(&coreclr_initialize)>(::dlsym(library, "coreclr_initialize"));
    g_runtime.create_delegate =
        reinterpret_cast<decltype(&coreclr_create_delegate)>(::dlsym(library, "coreclr_create_delegate"));
    g_runtime.shutdown = reinterpret_cast<decltype(&coreclr_shutdown)>(::dlsym(library, "coreclr_shutdown"));
    if (!g_runtime.initialize || !g_runtime.create_delegate || !g_runtime.shutdown) {
        ::dlclose(library);
        g_runtime = Runtime();
        return 0;
    }
    g_runtime.library = library;
    return 1;
}

WRAP_EXPORT int coreclr_wrap_initialize(const char* exe_path, const char* domain_name, int property_count,
                                        const char** keys, const char** values) {
    if (g_runtime.library == nullptr)
        return standin::kInvalidOperation;
    if (g_runtime.domain)
        return standin::kOk;
    int status = g_runtime.initialize(exe_path, domain_name, property_count, keys, values, &g_runtime.host_handle,
                                      &g_runtime.domain_id);
    g_runtime.domain = status == standin::kOk;
    return status;
}

WRAP_EXPORT int coreclr_wrap_create_delegate(const char* assembly, const char* type_name, const char* method,
                                             void** delegate) {
    if (!g_runtime.domain)
        return standin::kInvalidOperation;
    return g_runtime.create_delegate(g_runtime.host_handle, g_runtime.domain_id, assembly, type_name, method,
                                     delegate);
}

WRAP_EXPORT int coreclr_wrap_shutdown() {
    standin::log("wrap_shutdown");
    if (!g_runtime.domain)
        return standin::kInvalidOperation;
    int status = g_runtime.shutdown(g_runtime.host_handle, g_runtime.domain_id);
    g_runtime.domain = false;
    return status;
}

WRAP_EXPORT int coreclr_wrap_is_domain_initialized() { return g_runtime.domain ? 1 : 0; }
