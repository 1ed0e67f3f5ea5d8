/*
 * Quotes and escapes a text for JSON, either onto the end of a string or, through the same code,
 * as a new one.
 */
#pragma once
// A UTF-8 text as a JSON string, quotes included.

#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

inline void append_json_text(std::string& out, std::string_view text) {
  out += '"';
  // Unsigned, or bytes from 0x80 up could be negative and pass for control characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

inline std::string json_text(std::string_view text) {
  std::string out;
  append_json_text(out, text);
  return out;
}

}  // namespace engine
