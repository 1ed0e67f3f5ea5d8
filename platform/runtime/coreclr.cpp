// Stand-in runtime: one default domain per process; assemblies are native libraries named after the
// assembly and found in the APP_PATHS folders; delegates are their exported static methods.

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

#include "hosting_api.h"
#include "standin_control.h"

namespace {

// Hosts one process-wide domain behind three exported C functions that initialize it, create
// delegates and shut it down. Initialization fills the global record, keeps the APP_PATHS folders
// and hands out the record's address with the id 1; the other two calls refuse any other handle or
// id, and a domain that is not alive. A delegate request loads the assembly's library on first
// use, caches its loader handle by name, and lets the resolver exported by that library fill in
// the pointer. Failures are returned as status codes.
struct Domain {
    bool alive = false;
    std::string friendly_name;
    std::vector<std::string> app_paths;
    std::map<std::string, void*> assemblies;  // name -> loader handle
};

Domain g_domain;

std::vector<std::string> split_paths(const char* text) {
    std::vector<std::string> paths;
    std::string all = text ? text : "";
    size_t pos = 0;
    // The bound is inclusive, so a text that is empty or ends in a colon gets a last pass that
    // adds nothing. Empty pieces are dropped: "/a::/b" gives "/a" and "/b", and a null text gives
    // no folders.
    while (pos <= all.size()) {
        size_t end = all.find(':', pos);
        if (end == std::string::npos)
            end = all.size();
        if (end > pos)
            paths.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    return paths;
}

// Folders are tried in APP_PATHS order, and one where the library does not open is passed over.
// Only a success is cached, so a name that failed is searched for again on the next request.
int load_assembly(const std::string& name, void*& handle) {
    auto found = g_domain.assemblies.find(name);
    if (found != g_domain.assemblies.end()) {
        handle = found->second;
        return standin::kOk;
    }
    for (const std::string& folder : g_domain.app_paths) {
        std::string path = folder + "/" + name + ".so";
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr)
            continue;
        // A library that opens but lacks the resolver export ends the search, even if a later
        // folder holds one that has it.
        if (::dlsym(library, "standin_assembly_resolve") == nullptr) {
            ::dlclose(library);
            return standin::kBadImageFormat;
        }
        g_domain.assemblies[name] = library;
        handle = library;
        return standin::kOk;
    }
    return standin::kFileNotFound;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int coreclr_initialize(
    const char* exe_path, const char* app_domain_friendly_name, int property_count, const char** property_keys,
    const char** property_values, void** host_handle, unsigned int* domain_id) {
    standin::log("initialize exe=%s domain=%s properties=%d", exe_path ? exe_path : "(null)",
                 app_domain_friendly_name ? app_domain_friendly_name : "(null)", property_count);
    for (int i = 0; i < property_count; ++i)
        standin::log("property %s=%s", property_keys[i], property_values[i]);
    if (standin::control().fail_init)
        return standin::control().init_status;
    if (g_domain.alive)
        return standin::kInvalidOperation;
    if (host_handle == nullptr || domain_id == nullptr)
        return standin::kInvalidArg;
    // Starting from a fresh record keeps the folders of a domain shut down earlier from carrying
    // over.
    g_domain = Domain();
    g_domain.friendly_name = app_domain_friendly_name ? app_domain_friendly_name : "";
    for (int i = 0; i < property_count; ++i)
        if (std::string(property_keys[i]) == "APP_PATHS")
            g_domain.app_paths = split_paths(property_values[i]);
    g_domain.alive = true;
    *host_handle = &g_domain;
    *domain_id = 1;
    return standin::kOk;
}

extern "C" __attribute__((visibility("default"))) int coreclr_create_delegate(
    void* host_handle, unsigned int domain_id, const char* assembly_name, const char* type_name,
    const char* method_name, void** delegate) {
    if (host_handle != &g_domain || domain_id != 1 || !g_domain.alive)
        return standin::kInvalidOperation;
    if (assembly_name == nullptr || type_name == nullptr || method_name == nullptr || delegate == nullptr)
        return standin::kInvalidArg;
    // Asked before loading, so a refused method does not open its library; the refusal is still
    // logged below.
    int status = standin::refusal_status(type_name, method_name);
    if (status == standin::kOk) {
        void* library = nullptr;
        status = load_assembly(assembly_name, library);
        if (status == standin::kOk) {
            auto resolve = reinterpret_cast<decltype(&standin_assembly_resolve)>(
                ::dlsym(library, "standin_assembly_resolve"));
            status = resolve(type_name, method_name, delegate);
        }
    }
    standin::log("create_delegate %s %s %s %d", assembly_name, type_name, method_name, status);
    return status;
}

extern "C" __attribute__((visibility("default"))) int coreclr_shutdown(void* host_handle, unsigned int domain_id) {
    if (host_handle != &g_domain || domain_id != 1 || !g_domain.alive)
        return standin::kInvalidOperation;
    g_domain.alive = false;
    standin::log("shutdown");
    return standin::kOk;
}
