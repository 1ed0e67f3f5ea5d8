#include "pal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netcore_version_parser.h"

namespace pal {

bool getenv(const char* name, string_t& out) {
    out.clear();
    const char* value = ::getenv(name);
    if (value == nullptr || *value == '\0')
        return false;
    out = value;
    return true;
}

int to_int(const char* text) {
    if (text == nullptr)
        return 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

string_t to_error_string(int code) { return ::strerror(code); }

string_t to_error_string_with_status_code(const string_t& prefix, int status, const string_t& suffix) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned int>(status));
    return prefix + hex + suffix;
}

bool is_file_exists(const string_t& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

void path_append(string_t& path, const string_t& part) {
    if (path.empty()) {
        path = part;
        return;
    }
    path += '/';
    path += part;
}

string_t path_get_directory(const string_t& path) {
    size_t slash = path.rfind('/');
    return slash == string_t::npos ? string_t() : path.substr(0, slash);
}

bool path_is_relative(const string_t& path) { return path.empty() || path[0] != '/'; }

string_t get_entry_point_exe() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return string_t();
    return string_t(buffer, static_cast<size_t>(n));
}

dll_t load_library(const string_t& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL); }

bool get_module(const string_t& path, dll_t& handle) {
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr;
}

void free_library(dll_t handle) {
    if (handle != nullptr)
        ::dlclose(handle);
}

void* get_symbol(dll_t handle, const char* name) { return ::dlsym(handle, name); }

namespace {

string_t child_path(const string_t& root, const char* name) {
    string_t path = root;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Directory entries of `root` other than "." and "..", in listing order; false when it can't be opened.
template <typename Visit>
bool for_each_subfolder(const string_t& root, Visit visit) {
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr)
        return false;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            DIR* probe = ::opendir(child_path(root, entry->d_name).c_str());
            is_dir = probe != nullptr;
            if (probe)
                ::closedir(probe);
        }
        if (is_dir)
            visit(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& list) {
    for_each_subfolder(root, [&](const char* name) {
        string_t path = child_path(root, name);
        if (!debug) {
            list.push_back(path);
            return;
        }
        string_t debug_path = child_path(path, "debug");
        if (is_file_exists(debug_path))
            list.push_back(debug_path);
    });
}

bool get_major_netcore_path(const string_t& root, const string_t& file_name, string_t& path) {
    std::vector<NetcoreFolder> folders;
    bool opened = for_each_subfolder(root, [&](const char* name) {
        NetcoreFolder folder;
        if (try_parse(name, folder.m_version)) {
            folder.m_name = name;
            folders.push_back(folder);
        }
    });
    if (!opened || folders.empty())
        return false;
    std::sort(folders.begin(), folders.end(),
              [](const NetcoreFolder& a, const NetcoreFolder& b) { return a.m_version < b.m_version; });
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        string_t candidate = child_path(root, it->m_name.c_str());
        if (is_file_exists(child_path(candidate, file_name.c_str()))) {
            path = candidate;
            return true;
        }
    }
    return false;
}

string_t join(const std::vector<string_t>& list, char separator, bool unique) {
    string_t text;
    std::vector<const string_t*> seen;
    bool first = true;
    for (const string_t& item : list) {
        if (unique) {
            if (std::any_of(seen.begin(), seen.end(), [&](const string_t* s) { return *s == item; }))
                continue;
            seen.push_back(&item);
        }
        if (!first)
            text += separator;
        text += item;
        first = false;
    }
    return text;
}

string_t join_unique(const std::vector<string_t>& list, char separator) { return join(list, separator, true); }

string_t join_to_full_path(const string_t& base, const std::vector<string_t>& list, char separator) {
    string_t text;
    for (const string_t& item : list) {
        text += path_is_relative(item) ? build_path(base, item) : item;
        text += separator;
    }
    size_t end = text.find_last_not_of(separator);
    if (end != string_t::npos)
        text.erase(end + 1);
    return text;
}

static void vprint_line(FILE* stream, const char* format, va_list args) {
    std::vfprintf(stream, format, args);
    std::fputs("\r\n", stream);
    std::fflush(stream);
}

void err_vprintf(const char* format, va_list args) { vprint_line(stderr, format, args); }
void out_vprintf(const char* format, va_list args) { vprint_line(stdout, format, args); }

}  // namespace pal
