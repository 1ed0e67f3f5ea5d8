#include "netcore_version_parser.h"

#include <cstring>
#include <limits>

std::string cxxaw_substr(const std::string& text, size_t pos, ptrdiff_t count) {
    if (pos >= text.size())
        return std::string();
    size_t avail = text.size() - pos;
    size_t n = (count < 0 || static_cast<size_t>(count) > avail) ? avail : static_cast<size_t>(count);
    const char* start = text.data() + pos;
    const void* zero = std::memchr(start, '\0', n);
    if (zero)
        n = static_cast<size_t>(static_cast<const char*>(zero) - start);
    return std::string(start, n);
}

bool cxxaw_isdigitstr(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool split(const std::string& text, std::pair<std::string, std::string>& out) {
    size_t dot = text.find('.');
    if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos)
        return false;
    out.first = text.substr(0, dot);
    out.second = text.substr(dot + 1);
    return true;
}

bool try_parse_int(const std::string& text, int32_t& out) {
    if (!cxxaw_isdigitstr(text))
        return false;
    long long value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool try_parse(const std::string& folder_name, NetcoreVersion& version) {
    static const char prefix[] = "netcore";
    const size_t prefix_len = sizeof(prefix) - 1;
    if (folder_name.compare(0, prefix_len, prefix) != 0)
        return false;
    std::pair<std::string, std::string> parts;
    if (!split(cxxaw_substr(folder_name, prefix_len), parts))
        return false;
    NetcoreVersion parsed;
    if (!try_parse_int(parts.first, parsed.m_major) || !try_parse_int(parts.second, parsed.m_minor))
        return false;
    version = parsed;
    return true;
}
