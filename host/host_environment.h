#pragma once
// The process-wide host of the .NET Core runtime: finds the runtime and assembly folders, loads the
// wrapper library (or attaches to the one a sibling package loaded), creates the default domain and
// hands out delegates for static methods of CLR types.

#include <string>
#include <vector>

#include "dynamic_library.h"
#include "pal.h"

class HostEnvironment {
public:
    using wrap_load_fn = int (*)(const char* libcoreclr_path);
    using wrap_initialize_fn = int (*)(const char* exe_path, const char* domain_name, int property_count,
                                       const char** keys, const char** values);
    using wrap_create_delegate_fn = int (*)(const char* assembly, const char* type_name, const char* method,
                                            void** delegate);
    using wrap_shutdown_fn = int (*)();
    using wrap_is_domain_initialized_fn = int (*)();

    // Returns the singleton; only the call that loads the host reads its arguments.
    static HostEnvironment& instance(const char* runtime_version, bool debug, const char* maker_word,
                                     const char* product_word, const char* netcore_dir, const char* assembly_dir);
    // The already loaded host (or a try to load it with no arguments).
    static HostEnvironment& instance() { return instance(nullptr, false, nullptr, nullptr, nullptr, nullptr); }

    int try_create_delegate(const char* assembly, const char* type_name, const char* method, void** out) const;
    int try_shutdown_default_app_domain();
    pal::string_t get_libcoreclr_wrap_name() const;
    static void complete_app_folders(std::vector<pal::string_t>& folders, const pal::string_t& netcore_dir);

    bool is_domain_ready() const { return m_domain_ready; }
    const pal::string_t& netcore_dir() const { return m_netcore_dir; }
    const pal::string_t& app_folders() const { return m_app_folders; }

    ~HostEnvironment();

private:
    HostEnvironment() = default;
    HostEnvironment(const HostEnvironment&) = delete;
    HostEnvironment& operator=(const HostEnvironment&) = delete;

    void initialize(bool debug, const char* maker_word, const char* netcore_dir, const char* assembly_dir);
    void create_default_app_domain();

    pal::string_t m_exe_path;
    pal::string_t m_netcore_dir;
    pal::string_t m_app_folders;
    DynamicLibrary m_library;
    wrap_initialize_fn m_wrap_initialize = nullptr;
    wrap_create_delegate_fn m_wrap_create_delegate = nullptr;
    wrap_shutdown_fn m_wrap_shutdown = nullptr;
    wrap_is_domain_initialized_fn m_wrap_is_domain_initialized = nullptr;
    bool m_domain_ready = false;
    bool m_debug = false;
};

// Friendly name of the default application domain.
extern "C" const char* OrvaneDomainName;
