#pragma once
// Platform layer of the runtime host: environment, paths, folders, files, the dynamic loader and
// texts of error codes. Byte strings (UTF-8 paths) throughout; nothing here throws.

#include <cstdarg>
#include <string>
#include <vector>

namespace pal {

using string_t = std::string;
using dll_t = void*;

bool getenv(const char* name, string_t& out);
int to_int(const char* text);
string_t to_error_string(int code);
string_t to_error_string_with_status_code(const string_t& prefix, int status, const string_t& suffix);

bool is_file_exists(const string_t& path);
void path_append(string_t& path, const string_t& part);

inline void build_path_parts(string_t&) {}
template <typename Part, typename... Rest>
void build_path_parts(string_t& path, const Part& part, const Rest&... rest) {
    path_append(path, string_t(part));
    build_path_parts(path, rest...);
}
template <typename... Parts>
string_t build_path(const string_t& base, const Parts&... parts) {
    string_t path = base;
    build_path_parts(path, parts...);
    return path;
}

string_t path_get_directory(const string_t& path);
bool path_is_relative(const string_t& path);
string_t get_entry_point_exe();

dll_t load_library(const string_t& path);
bool get_module(const string_t& path, dll_t& handle);
void free_library(dll_t handle);
void* get_symbol(dll_t handle, const char* name);

void get_app_folders(const string_t& root, bool debug, std::vector<string_t>& list);
bool get_major_netcore_path(const string_t& root, const string_t& file_name, string_t& path);

string_t join(const std::vector<string_t>& list, char separator, bool unique);
string_t join_unique(const std::vector<string_t>& list, char separator);
string_t join_to_full_path(const string_t& base, const std::vector<string_t>& list, char separator);

void err_vprintf(const char* format, va_list args);
void out_vprintf(const char* format, va_list args);

}  // namespace pal
