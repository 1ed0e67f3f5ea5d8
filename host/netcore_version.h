#pragma once
// Version of a runtime folder named "netcore<major>.<minor>".

#include <cstdint>
#include <string>

struct NetcoreVersion {
    int32_t m_major = 0;
    int32_t m_minor = 0;

    bool operator<(const NetcoreVersion& other) const {
        return m_major != other.m_major ? m_major < other.m_major : m_minor < other.m_minor;
    }
};

struct NetcoreFolder {
    NetcoreVersion m_version;
    std::string m_name;
};
