#include "engine/xlsx/xml_writer.h"
#include "engine/ascii.h"

#include <cctype>
#include <cstdio>

#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/unicode.h"

namespace engine::files::xlsx {

namespace {

// The code point of the UTF-8 character at `at` with its length (0 for bytes that start none; a
// surrogate's form decodes as itself, which xml_char refuses).
uint32_t decode_at(std::string_view s, size_t at, size_t& len) {
  const unicode::Utf8Char c = unicode::utf8_at(s, at);
  len = c.length;
  return c.code;
}

bool xml_char(uint32_t cp) {
  if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
  if (cp >= 0xD800 && cp < 0xE000) return false;
  return cp != 0xFFFE && cp != 0xFFFF;
}

void append_unit_escape(std::string& out, uint32_t unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(unit & 0xFFFF));
  out += buf;
}

// The first character of `text` that XML cannot hold and `refused(len, cp)` refuses.
template <class Refused>
BadChar first_refused(std::string_view text, Refused&& refused) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x80) {
      ++at;
      continue;
    }
    size_t len;
    const uint32_t cp = decode_at(text, at, len);
    if ((len == 0 || !xml_char(cp)) && refused(len, cp)) return {at, cp};
    at += len > 0 ? len : 1;
  }
  return {};
}

}  // namespace

BadChar find_bad_char(std::string_view text) {
  return first_refused(text, [](size_t, uint32_t) { return true; });
}

void throw_bad_char(std::string_view item, BadChar bad) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(bad.code));
  std::string what(item);
  if (!what.empty()) what[0] = ascii_upper(what[0]);
  throw_argument(what + " holds the character " + code + ", which a file cannot hold");
}

namespace {

// Where a value goes: element text under either rule, or an attribute (between quotes) under
// either.
enum class Place { RefusedText,
                   EscapedText,
                   Attribute,
                   EscapedAttribute };

// The one escape of every value the writer writes.
bool escapes_in(Place place) { return place == Place::EscapedText || place == Place::EscapedAttribute; }
bool attribute_in(Place place) { return place == Place::Attribute || place == Place::EscapedAttribute; }

// Whether a character XML cannot hold (`len` 0: bytes that start none) is refused where it goes
// rather than escaped: surrogates and bytes that are no UTF-8 have no escape a reader turns back
// into the same text, nor NUL in an attribute (elements' texts read its escape back).
bool refused_in(Place place, size_t len, uint32_t cp) {
  return !escapes_in(place) || len == 0 || (cp == 0 && attribute_in(place)) || (cp >= 0xD800 && cp < 0xE000);
}

// The first character of `text` that `place` refuses.
BadChar refused_char(std::string_view text, Place place) {
  return first_refused(text, [place](size_t len, uint32_t cp) { return refused_in(place, len, cp); });
}

void append_escaped(std::string& out, std::string_view value, Place place, std::string_view item) {
  const bool escapes = escapes_in(place);
  const bool attribute = attribute_in(place);
  // Whether the character at `at` is written as an escape, so that a literal "_xHHHH" before it
  // would read as one.
  const auto escaped_at = [&](size_t at) {
    if (at >= value.size()) return false;
    if (value[at] == '_') return true;
    size_t len;
    const uint32_t cp = decode_at(value, at, len);
    return len > 0 && (!xml_char(cp) || (cp == 0xD && !attribute));
  };
  const auto literal_escape_at = [&](size_t at) {
    if (value.size() - at < 6 || value[at + 1] != 'x') return false;
    for (size_t i = at + 2; i < at + 6; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(value[i]))) return false;
    return escaped_at(at + 6);
  };
  for (size_t at = 0; at < value.size();) {
    const char ch = value[at];
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x80) {
      if (ch == '&')
        out += "&amp;";
      else if (ch == '<')
        out += "&lt;";
      else if (ch == '>')
        out += "&gt;";
      else if (ch == '"' && attribute)
        out += "&quot;";
      else if (ch == '_' && escapes && literal_escape_at(at))
        out += "_x005F_";
      else
        out += ch;
      ++at;
      continue;
    }
    size_t len;
    const uint32_t cp = decode_at(value, at, len);
    if (len > 0 && xml_char(cp)) {
      if (cp == 0xD)
        out += escapes && !attribute ? "_x000D_" : "&#13;";  // a raw CR reads back as LF
      else if (cp == 0x9 && attribute)
        out += "&#9;";  // raw tab and LF in an attribute read back as spaces
      else if (cp == 0xA && attribute)
        out += "&#10;";
      else
        out.append(value.data() + at, len);
      at += len;
      continue;
    }
    if (refused_in(place, len, cp)) throw_bad_char(item, {at, cp});
    append_unit_escape(out, cp);
    at += len;
  }
}

}  // namespace

void append_escaped_text(std::string& out, std::string_view value, Text rule, std::string_view item) {
  append_escaped(out, value, rule == Text::Escaped ? Place::EscapedText : Place::RefusedText, item);
}

void check_xstring(std::string_view item, std::string_view text) {
  if (BadChar bad = refused_char(text, Place::EscapedAttribute)) throw_bad_char(item, bad);
}

void check_escaped_text(std::string_view item, std::string_view text) {
  if (BadChar bad = refused_char(text, Place::EscapedText)) throw_bad_char(item, bad);
}

void append_escaped_attr(std::string& out, std::string_view value, std::string_view item, Text rule) {
  append_escaped(out, value, rule == Text::Escaped ? Place::EscapedAttribute : Place::Attribute, item);
}

XmlWriter::XmlWriter(Sink sink, size_t chunk) : sink_(std::move(sink)), chunk_(chunk) { buffer_.reserve(chunk + 4096); }

XmlWriter::~XmlWriter() = default;

XmlWriter& XmlWriter::declaration() {
  put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
  return *this;
}

void XmlWriter::close_start_tag() {
  if (in_start_tag_) {
    buffer_ += '>';
    in_start_tag_ = false;
  }
}

XmlWriter& XmlWriter::start(std::string_view name) {
  close_start_tag();
  maybe_flush();
  buffer_ += '<';
  put(name);
  open_.append(name.data(), name.size());
  open_ += '\0';
  in_start_tag_ = true;
  return *this;
}

XmlWriter& XmlWriter::attr(std::string_view name, std::string_view value, std::string_view item) {
  buffer_ += ' ';
  put(name);
  put("=\"");
  append_escaped_attr(buffer_, value, item);
  buffer_ += '"';
  return *this;
}

XmlWriter& XmlWriter::xattr(std::string_view name, std::string_view value, std::string_view item) {
  buffer_ += ' ';
  put(name);
  put("=\"");
  append_escaped_attr(buffer_, value, item, Text::Escaped);
  buffer_ += '"';
  return *this;
}

XmlWriter& XmlWriter::int_attr(std::string_view name, int64_t value) {
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  buffer_ += ' ';
  put(name);
  put("=\"");
  buffer_.append(buf, size_t(n));
  buffer_ += '"';
  return *this;
}

XmlWriter& XmlWriter::double_attr(std::string_view name, double value) {
  buffer_ += ' ';
  put(name);
  put("=\"");
  put(number_to_exact_text(value));
  buffer_ += '"';
  return *this;
}

XmlWriter& XmlWriter::text(std::string_view value, Text rule, std::string_view item) {
  close_start_tag();
  append_escaped_text(buffer_, value, rule, item);
  maybe_flush();
  return *this;
}

XmlWriter& XmlWriter::raw(std::string_view markup) {
  close_start_tag();
  put(markup);
  maybe_flush();
  return *this;
}

XmlWriter& XmlWriter::end() {
  if (open_.empty()) throw std::logic_error("XmlWriter::end with no open element");
  const size_t last = open_.rfind('\0', open_.size() - 2);
  const size_t from = last == std::string::npos ? 0 : last + 1;
  if (in_start_tag_) {
    put("/>");
    in_start_tag_ = false;
  } else {
    put("</");
    buffer_.append(open_, from, open_.size() - 1 - from);
    buffer_ += '>';
  }
  open_.resize(from);
  return *this;
}

void XmlWriter::flush() {
  if (!buffer_.empty()) sink_(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void XmlWriter::finish() {
  while (!open_.empty()) end();
  flush();
}

}  // namespace engine::files::xlsx
