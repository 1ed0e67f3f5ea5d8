#include "host_environment.h"

#include <algorithm>
#include <stdexcept>

#include "exceptions.h"
#include "host_trace.h"

extern "C" {
__attribute__((visibility("default"))) const char* OrvaneDomainName = "OrvaneCLRHostDomain";
}

namespace {

const char kReleaseWrapName[] = "liborvane.embed.coreclrwrap.so";
const char kDebugWrapName[] = "liborvane.embed.coreclrwrap.debug.so";
const char kNetcoreDirVariable[] = "NETCORE_WRAPPER_NETCORE_DIR";
const char kAssemblyDirVariable[] = "NETCORE_WRAPPER_ASSEMBLY_DIR";
// Status returned for a delegate request while the wrapper's entry point is not bound.
const int kHostNotLoaded = static_cast<int>(0x80131022u);

pal::string_t variable_name(const char* stem, const char* maker_word) {
    pal::string_t name = stem;
    name += '_';
    if (maker_word != nullptr)
        name += maker_word;
    return name;
}

}  // namespace

HostEnvironment& HostEnvironment::instance(const char*, bool debug, const char* maker_word, const char*,
                                           const char* netcore_dir, const char* assembly_dir) {
    static HostEnvironment host;
    if (host.m_library.has_handle())
        return host;
    trace::initialize();
    host.initialize(debug, maker_word, netcore_dir, assembly_dir);
    if (host.m_library.is_first_load())
        host.create_default_app_domain();
    else
        host.m_domain_ready = host.m_wrap_is_domain_initialized() != 0;
    return host;
}

void HostEnvironment::initialize(bool debug, const char* maker_word, const char* netcore_dir,
                                 const char* assembly_dir) {
    trace::info("Initializing .NET Core host...");
    m_exe_path = pal::get_entry_point_exe();
    m_debug = debug;
    const pal::string_t wrap_name = get_libcoreclr_wrap_name();
    const pal::string_t exe_dir = pal::path_get_directory(m_exe_path);

    if (netcore_dir != nullptr) {
        m_netcore_dir = netcore_dir;
    } else {
        pal::string_t root;
        if (pal::getenv(variable_name(kNetcoreDirVariable, maker_word).c_str(), root)) {
            pal::string_t found;
            m_netcore_dir = pal::get_major_netcore_path(root, kReleaseWrapName, found) ? found : exe_dir;
        } else {
            m_netcore_dir = exe_dir;
        }
    }
    trace::info("NETCORE_DIR: '%s'", m_netcore_dir.c_str());

    std::vector<pal::string_t> folders;
    if (assembly_dir != nullptr) {
        folders.push_back(assembly_dir);
    } else {
        pal::string_t root;
        if (pal::getenv(variable_name(kAssemblyDirVariable, maker_word).c_str(), root))
            pal::get_app_folders(root, m_debug, folders);
        else
            folders.push_back(exe_dir);
    }
    complete_app_folders(folders, m_netcore_dir);
    m_app_folders = pal::join(folders, ':', false);
    trace::info("PRODUCT_ASSEMBLY_DIR: '%s'", m_app_folders.c_str());

    const pal::string_t wrap_path = pal::build_path(m_netcore_dir, wrap_name);
    trace::verbose("Loading: '%s'", wrap_path.c_str());
    m_library = DynamicLibrary::load(wrap_path, wrap_name);
    trace::info("wrap dll loaded");
    m_library.set_can_free(false);

    m_wrap_initialize = m_library.get_function<wrap_initialize_fn>("coreclr_wrap_initialize");
    m_wrap_create_delegate = m_library.get_function<wrap_create_delegate_fn>("coreclr_wrap_create_delegate");
    m_wrap_shutdown = m_library.get_function<wrap_shutdown_fn>("coreclr_wrap_shutdown");
    m_wrap_is_domain_initialized =
        m_library.get_function<wrap_is_domain_initialized_fn>("coreclr_wrap_is_domain_initialized");

    if (m_library.is_first_load()) {
        auto wrap_load = m_library.get_function<wrap_load_fn>("coreclr_wrap_load");
        const pal::string_t coreclr_path = pal::build_path(m_netcore_dir, "libcoreclr.so");
        trace::verbose("Loading2: '%s'", coreclr_path.c_str());
        if (wrap_load(coreclr_path.c_str()) == 0)
            throw std::runtime_error("init coreclr wap");
    }
    trace::info(".NET Core host ready.");
}

void HostEnvironment::create_default_app_domain() {
    if (m_domain_ready)
        return;
    trace::info("Creating default AppDomain...");
    trace::verbose("APP_PATH: '%s'", m_app_folders.c_str());
    trace::verbose("APP_NI_PATHS: '%s'", m_app_folders.c_str());
    trace::verbose("NATIVE_DLL_SEARCH_DIRECTORIES: '%s'", m_app_folders.c_str());
    const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS",
                          "NATIVE_DLL_SEARCH_DIRECTORIES", "AppDomainCompatSwitch"};
    const char* values[] = {"", m_app_folders.c_str(), m_app_folders.c_str(), m_app_folders.c_str(),
                            "UseLatestBehaviorWhenTFMNotSpecified"};
    int status = m_wrap_initialize(m_exe_path.c_str(), OrvaneDomainName, 5, keys, values);
    if (status != 0)
        throw HostException(
            static_cast<uint32_t>(status),
            pal::to_error_string_with_status_code("coreclr_initialize failed - status:", status, ""));
    m_domain_ready = true;
    trace::info("Default AppDomain ready.");
}

int HostEnvironment::try_create_delegate(const char* assembly, const char* type_name, const char* method,
                                         void** out) const {
    // A host whose loading failed half-way never calls an unbound entry point.
    if (m_wrap_create_delegate == nullptr)
        return kHostNotLoaded;
    return m_wrap_create_delegate(assembly, type_name, method, out);
}

int HostEnvironment::try_shutdown_default_app_domain() {
    if (m_wrap_shutdown == nullptr || !m_domain_ready)
        return -1;
    if (m_library.has_handle() && m_library.is_first_load()) {
        trace::info("Shutdowning .NET Core host...");
        int status = m_wrap_shutdown();
        trace::info(".NET Core host is down: %d", status);
        m_domain_ready = false;
        return 0;
    }
    m_domain_ready = false;
    return -1;
}

pal::string_t HostEnvironment::get_libcoreclr_wrap_name() const { return m_debug ? kDebugWrapName : kReleaseWrapName; }

void HostEnvironment::complete_app_folders(std::vector<pal::string_t>& folders, const pal::string_t& netcore_dir) {
    if (std::find(folders.begin(), folders.end(), netcore_dir) == folders.end())
        folders.push_back(netcore_dir);
}

HostEnvironment::~HostEnvironment() { try_shutdown_default_app_domain(); }
