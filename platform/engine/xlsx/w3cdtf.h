// The times of the document properties and of threaded comments: W3CDTF ("2024-05-01T10:20:30Z",
// with an offset or fractions) read as seconds since 1970 UTC, and written back (UTC, whole
// seconds). Both are in settings_parts.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::files {

bool parse_w3cdtf(std::string_view text, int64_t& seconds);
std::string w3cdtf(int64_t seconds);

}  // namespace engine::files
