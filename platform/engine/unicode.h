// Unicode text as every reader and writer of the engine decodes it: one decoder per encoding (UTF-8,
// and UTF-16 and UTF-32 of either byte order), the byte order marks, and one rule for what is no
// character: a lone surrogate, a value past U+10FFFF, a malformed or overlong UTF-8 form is refused
// where it stands, by the caller naming the file, the part or line and the offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace engine::unicode {

constexpr bool is_surrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// A character of UTF-8 text: its code point and its length in bytes.
struct Utf8Char {
  uint32_t code;
  size_t length;  // 0: the bytes at that place start no character (`code` is then the first byte)
};

// The character at `at` (within `s`). A byte that leads nothing, a form cut short or overlong and a
// value past U+10FFFF start no character; the form of a surrogate (ED A0..BF ..) decodes as the
// surrogate itself, so that a caller that refuses it names it.
inline Utf8Char utf8_at(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  if (c < 0x80) return {c, 1};
  const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0)
                                              : c >= 0xC2 ? 2
                                                          : 0;
  if (n == 0 || s.size() - at < n) return {c, 0};
  uint32_t cp = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return {c, 0};
    cp = cp << 6 | (b(at + i) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return {c, 0};
  return {cp, n};
}

// The next character of UTF-8 text from byte i (advanced past it); false at bytes that start none
// and at a surrogate.
inline bool next_utf8(std::string_view s, size_t& i, uint32_t& cp) {
  const Utf8Char c = utf8_at(s, i);
  if (c.length == 0 || is_surrogate(c.code)) return false;
  cp = c.code;
  i += c.length;
  return true;
}

// The UTF-8 bytes of a code point (at most U+10FFFF) at `out`, which has room for four; their count.
inline size_t put_utf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | cp >> 6);
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | cp >> 12);
    out[1] = char(0x80 | (cp >> 6 & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | cp >> 18);
  out[1] = char(0x80 | (cp >> 12 & 0x3F));
  out[2] = char(0x80 | (cp >> 6 & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

inline void put_utf8(std::string& out, uint32_t cp) {
  char bytes[4];
  out.append(bytes, put_utf8(cp, bytes));
}

// The encodings of Unicode beside UTF-8 whose units are wider than a byte.
enum class Wide { Utf16LE,
                  Utf16BE,
                  Utf32LE,
                  Utf32BE };

inline const char* name_of(Wide w) {
  return w == Wide::Utf16LE ? "UTF-16LE" : w == Wide::Utf16BE ? "UTF-16BE"
                                         : w == Wide::Utf32LE ? "UTF-32LE"
                                                              : "UTF-32BE";
}

// What a byte order mark at the start of `head` says: the encoding and the mark's length.
struct ByteOrderMark {
  enum Kind { None,
              Utf8,
              Wide } kind = None;
  unicode::Wide wide = unicode::Wide::Utf16LE;  // when kind is Wide
  size_t length = 0;
};

inline ByteOrderMark byte_order_mark(std::string_view head) {
  using namespace std::string_view_literals;
  const auto starts = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF"sv)) return {ByteOrderMark::Utf8, Wide::Utf16LE, 3};
  if (starts("\xFF\xFE\0\0"sv)) return {ByteOrderMark::Wide, Wide::Utf32LE, 4};  // before UTF-16LE's, which starts it
  if (starts("\0\0\xFE\xFF"sv)) return {ByteOrderMark::Wide, Wide::Utf32BE, 4};
  if (starts("\xFF\xFE"sv)) return {ByteOrderMark::Wide, Wide::Utf16LE, 2};
  if (starts("\xFE\xFF"sv)) return {ByteOrderMark::Wide, Wide::Utf16BE, 2};
  return {};
}

// UTF-16 or UTF-32 as UTF-8, fed in pieces of any size (a unit may be split between two). A unit that
// is no character stops it where it stands: a lone surrogate, a value past U+10FFFF, or a text that
// ends inside a unit; fault() then says which and at what byte.
class WideDecoder {
 public:
  // `start`: the offset of the first byte fed, in what the messages name.
  explicit WideDecoder(Wide encoding, uint64_t start = 0)
      : encoding_(encoding), width_(encoding == Wide::Utf16LE || encoding == Wide::Utf16BE ? 2 : 4), offset_(start) {}

  // The characters of `in` onto `out`; false at a unit that is no character.
  bool feed(std::string_view in, std::string& out) {
    size_t i = 0;
    for (; filled_ > 0 && i < in.size(); ++i) {  // a unit the piece before began
      unit_[filled_++] = static_cast<unsigned char>(in[i]);
      if (filled_ == width_) {
        filled_ = 0;
        char bytes[4];
        char* to = bytes;
        const bool ok = take(value_at(unit_), to);
        out.append(bytes, size_t(to - bytes));
        if (!ok) return false;
      }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    // Room for the whole units of the piece (four bytes each at most), written in place.
    const size_t start = out.size();
    out.resize(start + (in.size() - i) / width_ * 4);
    char* to = &out[start];
    bool ok = true;
    for (; i + width_ <= in.size(); i += width_) {
      const uint32_t u = value_at(bytes + i);
      if (u < 0x80 && !lead_) {  // most of a part
        *to++ = char(u);
        offset_ += width_;
      } else if (!take(u, to)) {
        ok = false;
        break;
      }
    }
    out.resize(size_t(to - out.data()));
    if (!ok) return false;
    for (; i < in.size(); ++i) unit_[filled_++] = bytes[i];
    return true;
  }
  // false when the text ended inside a unit or after a lead surrogate.
  bool finish() {
    if (lead_) return stop(lead_, lead_at_);
    if (filled_) return stop(0, offset_, true);
    return true;
  }
  Wide encoding() const { return encoding_; }
  // What stopped the decoder: "a lone surrogate 0xD800 at byte 12".
  std::string fault() const {
    if (cut_) return "a unit cut short at byte " + std::to_string(bad_at_);
    char unit[16];
    std::snprintf(unit, sizeof unit, "0x%04X", unsigned(bad_));
    return std::string(is_surrogate(bad_) ? "a lone surrogate " : "the value ") + unit +
           (is_surrogate(bad_) ? "" : ", past U+10FFFF,") + " at byte " + std::to_string(bad_at_);
  }

 private:
  uint32_t value_at(const unsigned char* unit) const {
    switch (encoding_) {
    case Wide::Utf16LE: return uint32_t(unit[1]) << 8 | unit[0];
    case Wide::Utf16BE: return uint32_t(unit[0]) << 8 | unit[1];
    case Wide::Utf32LE: return uint32_t(unit[3]) << 24 | uint32_t(unit[2]) << 16 | uint32_t(unit[1]) << 8 | unit[0];
    default: return uint32_t(unit[0]) << 24 | uint32_t(unit[1]) << 16 | uint32_t(unit[2]) << 8 | unit[3];
    }
  }
  // The unit at offset_: a character (written at `out`, advanced past it), a lead surrogate kept
  // for its trail, or no character.
  bool take(uint32_t u, char*& out) {
    const uint64_t at = offset_;
    offset_ += width_;
    if (lead_) {
      if (u < 0xDC00 || u > 0xDFFF) return stop(lead_, lead_at_);
      out += put_utf8(0x10000 + ((lead_ - 0xD800) << 10) + (u - 0xDC00), out);
      lead_ = 0;
      return true;
    }
    if (width_ == 2 && u >= 0xD800 && u <= 0xDBFF) {
      lead_ = u;
      lead_at_ = at;
      return true;
    }
    if (is_surrogate(u) || u > 0x10FFFF) return stop(u, at);
    out += put_utf8(u, out);
    return true;
  }
  bool stop(uint32_t unit, uint64_t at, bool cut = false) {
    bad_ = unit;
    bad_at_ = at;
    cut_ = cut;
    return false;
  }

  Wide encoding_;
  size_t width_;
  unsigned char unit_[4] = {};
  size_t filled_ = 0;
  uint64_t offset_;    // of the next unit
  uint32_t lead_ = 0;  // a lead surrogate waiting for its trail
  uint64_t lead_at_ = 0;
  uint32_t bad_ = 0;
  uint64_t bad_at_ = 0;
  bool cut_ = false;
};

}  // namespace engine::unicode
