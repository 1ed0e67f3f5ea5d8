#pragma once
// Parser of runtime folder names: "netcore6.0" gives 6.0.

#include <cstddef>
#include <string>
#include <utility>

#include "netcore_version.h"

std::string cxxaw_substr(const std::string& text, size_t pos, ptrdiff_t count = -1);
bool cxxaw_isdigitstr(const std::string& text);
bool split(const std::string& text, std::pair<std::string, std::string>& out);
bool try_parse_int(const std::string& text, int32_t& out);
bool try_parse(const std::string& folder_name, NetcoreVersion& version);
