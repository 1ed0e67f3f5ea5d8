// The escape of a UTF-16 code unit in a cell text, _xHHHH_ (four hex digits, either case), decoded
// as a text is read: files write control characters so, and the underscore of a text that would
// read as one. The writer's escape is its XML emitter's (xml_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/unicode.h"

namespace engine::files::xlsx {

namespace text_escape_detail {

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the escape at `at`, or -1 when none starts there.
inline int32_t unit_at(std::string_view text, size_t at) {
  if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return -1;
  int32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int d = hex_digit(text[i]);
    if (d < 0) return -1;
    unit = unit << 4 | d;
  }
  return unit;
}

using ::engine::unicode::put_utf8;

}  // namespace text_escape_detail

// Decodes the escapes of `text` in place, left to right: _x005F_x0041_ is the text "_x0041_", and
// a high surrogate followed at once by the escape of a low one is one character. An escape whose
// character a text cannot hold (an unpaired surrogate; NUL but in the texts of elements, which
// the writer escapes it in: `nul_allowed`) stays as it is; U+FFFE and U+FFFF, which XML cannot hold, are read as the characters.
inline void decode_escapes(std::string& text, bool nul_allowed = false) {
  using namespace text_escape_detail;
  size_t at = text.find("_x");
  if (at == std::string::npos) return;
  size_t out = at;
  while (at < text.size()) {
    const int32_t unit = text[at] == '_' ? unit_at(text, at) : -1;
    if (unit < 0) {
      text[out++] = text[at++];
      continue;
    }
    uint32_t cp = uint32_t(unit);
    size_t used = 7;
    if (unit >= 0xD800 && unit < 0xDC00) {
      const int32_t low = unit_at(text, at + 7);
      cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + (uint32_t(unit - 0xD800) << 10 | uint32_t(low - 0xDC00)) : 0;
      used = 14;
    }
    if ((cp == 0 && !(nul_allowed && used == 7)) || (cp >= 0xD800 && cp < 0xE000)) {
      for (size_t end = at + 7; at < end;) text[out++] = text[at++];  // kept as written
      continue;
    }
    out += put_utf8(cp, &text[out]);  // never longer than the escape
    at += used;
  }
  text.resize(out);
}

}  // namespace engine::files::xlsx
