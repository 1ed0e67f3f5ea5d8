// CSV and tab-separated text: decoding and encoding, quoting, and values read back from fields.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/file_formats.h"
#include "engine/number_format.h"
#include "engine/text_decoder.h"
#include "engine/unicode.h"

namespace engine::files {

using unicode::next_utf8;
using unicode::put_utf8;

namespace {

bool valid_utf8(std::string_view s) {
  uint32_t cp;
  for (size_t i = 0; i < s.size();) {
    // ASCII, most of a file, eight bytes at a time while no byte has its high bit set.
    uint64_t word;
    if (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080ull) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!next_utf8(s, i, cp)) return false;
  }
  return true;
}

// The first byte of `s` at or after `i` that is `a`, `b` or `c` (s.size() if none), eight bytes at a
// time: a byte equal to one of them is a zero byte of the word xor-ed with it, and the lowest byte
// the zero test marks is the first such (the marks above it may be false).
size_t find_any_of(std::string_view s, size_t i, char a, char b, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t wa = kOnes * uint8_t(a), wb = kOnes * uint8_t(b), wc = kOnes * uint8_t(c);
  auto zeros = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (const uint64_t marks = zeros(word ^ wa) | zeros(word ^ wb) | zeros(word ^ wc)) return i + size_t(__builtin_ctzll(marks) >> 3);
  }
  while (i < s.size() && s[i] != a && s[i] != b && s[i] != c) ++i;
  return i;
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// UTF-16 or UTF-32 text as UTF-8; a unit that is no character (a lone surrogate) is refused by its
// line and its byte (`start`: the byte order mark's length before `s`).
std::string decode_wide(std::string_view s, unicode::Wide encoding, size_t start, const std::string& name) {
  if ((encoding == unicode::Wide::Utf16LE || encoding == unicode::Wide::Utf16BE) && s.size() % 2)
    fail(ErrorKind::FileFormat, "open", name, "its UTF-16 text has an odd number of bytes");
  std::string out;
  unicode::WideDecoder decoder(encoding, start);
  if (!decoder.feed(s, out) || !decoder.finish()) {
    const size_t line = size_t(std::count(out.begin(), out.end(), '\n')) + 1;
    fail(ErrorKind::FileFormat, "open", name,
         "its " + std::string(unicode::name_of(encoding)) + " text holds " + decoder.fault() + " (line " +
           std::to_string(line) + "), which is no character");
  }
  return out;
}

// An iconv conversion descriptor, closed with its owner.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` onto `out`; at a sequence the target cannot hold or the source does not allow,
  // `on_bad(offset)` gives the number of input bytes to skip and the text put in their place, or
  // false to stop there (the offset is returned through `bad`).
  //
  // iconv is given the input in pieces, each with room for all it can write: a converter that keeps
  // state across characters (TSCII, the JIS X 0213 encodings) writes another text when its output
  // is cut short, or writes what it holds again at each call, so the output is never cut. That holds
  // for the buffers between the steps of a conversion too (8,160 characters in glibc), so a piece
  // is small enough to fill none of them. Room for kWidening bytes a byte covers every encoding; a
  // conversion that needs more starts again with more.
  template <typename OnBad>
  bool run(std::string_view in, std::string& out, size_t& bad, OnBad on_bad) {
    const size_t start = out.size();
    for (size_t widening = kWidening;; widening *= 4) {
      size_t used = 0;
      const Outcome outcome = convert(in, true, out, bad, on_bad, widening, used);
      if (outcome != Outcome::Cut) return outcome == Outcome::Done;
      if (widening >= kWidening * 64) throw std::length_error("a text conversion writes more than its room");
      out.resize(start);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the converter back to its first state
    }
  }

  // The next piece of a text converted as it comes (its last when `last`), onto `out`; `used` is what
  // of it was converted, the rest a sequence that goes on in the next piece. False at bytes the
  // encoding does not allow, or a sequence cut short at the end.
  bool next(std::string_view in, bool last, std::string& out, size_t& used) {
    size_t bad = 0;
    auto stop = [](size_t, size_t&, std::string&) { return false; };
    const Outcome outcome = convert(in, last, out, bad, stop, kWidening, used);
    if (outcome == Outcome::Cut) throw std::length_error("a text conversion writes more than its room");
    return outcome == Outcome::Done;
  }

 private:
  enum class Outcome { Done,
                       Stopped,
                       Cut };
  static constexpr size_t kPiece = 1024, kWidening = 16, kSlack = 256;

  template <typename OnBad>
  Outcome convert(std::string_view in, bool last, std::string& out, size_t& bad, OnBad& on_bad, size_t widening,
                  size_t& used) {
    const size_t room_size = std::min(in.size(), kPiece) * widening + kSlack;
    const std::unique_ptr<char[]> buf(new char[room_size]);
    char* src = const_cast<char*>(in.data());
    const char* const end = in.data() + in.size();
    used = in.size();
    for (;;) {
      if (src == end && !last) return Outcome::Done;
      char* dst = buf.get();
      size_t room = room_size;
      // With the input done, a last call writes what a stateful encoding still owes.
      const bool flush = src == end;
      const char* const piece = src;
      size_t left = std::min(size_t(end - src), kPiece);
      size_t r = flush ? iconv(cd_, nullptr, nullptr, &dst, &room) : iconv(cd_, &src, &left, &dst, &room);
      const int err = errno;
      out.append(buf.get(), size_t(dst - buf.get()));
      if (r != size_t(-1)) {
        if (flush) return Outcome::Done;
        continue;
      }
      if (err == E2BIG) return Outcome::Cut;
      if (flush) return Outcome::Done;
      // A sequence cut by the end of the piece: the next piece goes on with it.
      const bool at_end = src + left == end;
      if (err == EINVAL && at_end && !last) {
        used = size_t(src - in.data());
        return Outcome::Done;
      }
      if (err == EINVAL && !at_end && src != piece) continue;
      bad = size_t(src - in.data());
      size_t skip = 0;
      std::string put;
      if (!on_bad(bad, skip, put)) return Outcome::Stopped;
      out += put;
      skip = std::max<size_t>(1, std::min(skip, size_t(end - src)));
      src += skip;
    }
  }

  iconv_t cd_;
};

[[noreturn]] void fail_encoding(const char* verb, const std::string& name, const std::string& encoding) {
  fail(ErrorKind::FileFormat, verb, name, "the encoding \"" + encoding + "\" is not known");
}

// Text in a single- or multi-byte encoding iconv knows, as UTF-8; false when a byte sequence is not
// valid in it (at `bad`).
bool decode_with(std::string_view s, const std::string& encoding, const std::string& name, std::string& out, size_t& bad) {
  Converter cv("UTF-8", encoding);
  if (!cv.ok()) fail_encoding("open", name, encoding);
  out.reserve(s.size());
  return cv.run(s, out, bad, [](size_t, size_t&, std::string&) { return false; });
}

// The encoding of text that is no UTF-8 and has no byte order mark: Windows-1252, which holds
// every printable character of Latin-1; Latin-1 when it uses the five bytes Windows-1252 leaves out.
std::string decode_legacy(std::string_view s, const std::string& name) {
  std::string out;
  size_t bad = 0;
  if (decode_with(s, "WINDOWS-1252", name, out, bad)) return out;
  out.clear();
  decode_with(s, "ISO-8859-1", name, out, bad);
  return out;
}

const char* iconv_name(TextEncoding enc, const TextOptions& o) {
  return enc == TextEncoding::Latin1 ? "ISO-8859-1" : o.encoding_name.c_str();
}

// Text whose lines are each UTF-8 or Windows-1252 (Latin-1).
std::string decode_lines(std::string_view s, const std::string& name) {
  // One converter of each legacy encoding serves every line.
  Converter cp1252("UTF-8", "WINDOWS-1252"), latin1("UTF-8", "ISO-8859-1");
  if (!cp1252.ok() || !latin1.ok()) fail_encoding("open", name, "WINDOWS-1252");
  const auto stop = [](size_t, size_t&, std::string&) { return false; };
  std::string out, piece;
  out.reserve(s.size());
  while (!s.empty()) {
    const size_t end = s.find('\n');
    const std::string_view line = s.substr(0, end == std::string_view::npos ? s.size() : end + 1);
    size_t bad = 0;
    if (valid_utf8(line)) {
      out += line;
    } else {
      piece.clear();
      if (!cp1252.run(line, piece, bad, stop)) {
        piece.clear();
        latin1.run(line, piece, bad, stop);
      }
      out += piece;
    }
    s.remove_prefix(line.size());
  }
  return out;
}

// The text as UTF-8: `s` itself (without its byte order mark) where it is UTF-8 already, else its
// conversion, held in `owned`.
std::string_view decode(std::string_view s, const TextOptions& o, const std::string& name, std::string& owned) {
  TextEncoding enc = o.encoding;
  if (enc == TextEncoding::Auto) {
    const unicode::ByteOrderMark mark = unicode::byte_order_mark(s);
    if (mark.kind == unicode::ByteOrderMark::Utf8)
      enc = TextEncoding::Utf8Bom;
    else if (mark.kind == unicode::ByteOrderMark::Wide)
      return owned = decode_wide(s.substr(mark.length), mark.wide, mark.length, name);
    else if (valid_utf8(s))
      return s;
    else
      return owned = o.multi_encoded ? decode_lines(s, name) : decode_legacy(s, name);
  }
  switch (enc) {
  case TextEncoding::Utf16LE:
  case TextEncoding::Utf16BE: {
    const unicode::Wide wide = enc == TextEncoding::Utf16LE ? unicode::Wide::Utf16LE : unicode::Wide::Utf16BE;
    const size_t skip = starts(s, wide == unicode::Wide::Utf16LE ? "\xFF\xFE" : "\xFE\xFF") ? 2 : 0;
    return owned = decode_wide(s.substr(skip), wide, skip, name);
  }
  case TextEncoding::Latin1:
  case TextEncoding::Named: {
    size_t bad = 0;
    const std::string encoding = iconv_name(enc, o);
    if (!decode_with(s, encoding, name, owned, bad))
      fail(ErrorKind::FileFormat, "open", name,
           "its text is not valid " + encoding + " (at byte " + std::to_string(bad) + ")");
    return owned;
  }
  default: {
    if (starts(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
    if (!valid_utf8(s)) fail(ErrorKind::FileFormat, "open", name, "its text is not valid UTF-8");
    return s;
  }
  }
}

std::string encode(const std::string& utf8, const TextOptions& o, const std::string& name) {
  const TextEncoding enc = o.encoding;
  switch (enc) {
  case TextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + utf8;
  case TextEncoding::Utf16LE:
  case TextEncoding::Utf16BE: {
    bool little = enc == TextEncoding::Utf16LE;
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    auto unit = [&](uint32_t u) {
      char a = char(u & 0xFF), b = char(u >> 8);
      out += little ? a : b;
      out += little ? b : a;
    };
    uint32_t cp;
    for (size_t i = 0; i < utf8.size();) {
      if (!next_utf8(utf8, i, cp)) {
        cp = 0xFFFD;
        ++i;
      }
      if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(0xD800 + (cp >> 10));
        unit(0xDC00 + (cp & 0x3FF));
      } else {
        unit(cp);
      }
    }
    return out;
  }
  case TextEncoding::Latin1:
  case TextEncoding::Named: {
    // A character the encoding cannot hold is written as '?'.
    Converter cv(iconv_name(enc, o), "UTF-8");
    if (!cv.ok()) fail_encoding("save", name, iconv_name(enc, o));
    std::string out;
    size_t bad = 0;
    cv.run(utf8, out, bad, [&](size_t at, size_t& skip, std::string& put) {
      uint32_t cp;
      size_t next = at;
      skip = next_utf8(utf8, next, cp) ? next - at : 1;
      put = "?";
      return true;
    });
    return out;
  }
  default: return utf8;
  }
}

std::string separator_of(FileFormat f, const TextOptions& o) {
  if (!o.separator.empty()) return o.separator;
  return f == FileFormat::Csv ? "," : "\t";
}

// The name a sheet of a text file gets: the file's name without its folder and extension.
std::string sheet_name_for(const std::string& shown) {
  std::string base = shown.substr(shown.rfind('/') == std::string::npos ? 0 : shown.rfind('/') + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  if (base.size() > 31) base.resize(31);
  try {
    Workbook::check_sheet_name(base);
  } catch (const EngineError&) {
    return "Sheet1";
  }
  return shown == "the stream" ? "Sheet1" : base;
}

std::string utf8_of(char32_t cp) {
  std::string out;
  put_utf8(out, uint32_t(cp));
  return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A field in the conventions of the options as the reader of numbers takes it: a day-first date
// "31.12.2024" (or with '/' or '-', and a time after it) as "2024-12-31", and a number (or the time
// after such a date) written with other separators with '.' and ','. Other text stays as it is. The
// result is `text` itself or `out`, which holds a changed text.
std::string_view plain_convention(std::string_view text, const TextOptions& o, std::string& out) {
  std::string date;  // the ISO form of a day-first date the text starts with, which ends at date_end
  size_t date_end = 0;
  if (o.day_first) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int parts[3] = {0, 0, 0};
    size_t lengths[3] = {0, 0, 0};
    char separator = 0;
    size_t k = 0;
    for (; k < 3; ++k) {
      size_t start = i;
      while (i < text.size() && digit(text[i]) && i - start < 4) parts[k] = parts[k] * 10 + (text[i++] - '0');
      lengths[k] = i - start;
      if (lengths[k] == 0) break;
      if (k == 2) break;
      if (i >= text.size() || (text[i] != '.' && text[i] != '/' && text[i] != '-') || (separator && text[i] != separator)) break;
      separator = text[i++];
    }
    if (k == 2 && lengths[0] <= 2 && lengths[1] <= 2 && (lengths[2] == 4 || lengths[2] == 2) && (i == text.size() || text[i] == ' ') &&
        parts[0] >= 1 && parts[0] <= 31 && parts[1] >= 1 && parts[1] <= 12) {
      int year = lengths[2] == 2 ? (parts[2] < 30 ? 2000 + parts[2] : 1900 + parts[2]) : parts[2];
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, parts[1], parts[0]);
      date = buf;
      date_end = i;
    }
  }
  const bool plain_separators = o.decimal_separator == U'.' && o.group_separator == U',';
  if (plain_separators) return date.empty() ? text : std::string_view(out.assign(date).append(text.substr(date_end)));
  const std::string decimal = utf8_of(o.decimal_separator), group = utf8_of(o.group_separator);
  const std::string_view rest = text.substr(date_end);
  out = date;
  for (size_t i = 0; i < rest.size();) {
    if (rest.compare(i, decimal.size(), decimal) == 0) {
      out += '.';
      i += decimal.size();
    } else if (rest.compare(i, group.size(), group) == 0) {
      out += ',';
      i += group.size();
    } else if (rest[i] == '.' || rest[i] == ',') {
      // The other convention's separators: no number here.
      return date.empty() ? text : std::string_view(out.assign(date).append(rest));
    } else {
      out += rest[i++];
    }
  }
  return out;
}

// The styles a load gives its cells, each made once: the style a cell had and the format the load
// sets on it name the style it gets. A load sets few formats on cells of few styles; past a bound
// each change is made anew.
class LoadStyles {
 public:
  void set_number(Worksheet& ws, int32_t row, int32_t column, int number) { set(ws, row, column, Number, number, {}); }
  void set_custom(Worksheet& ws, int32_t row, int32_t column, std::string_view code) { set(ws, row, column, Custom, 0, code); }
  void set_quote_prefix(Worksheet& ws, int32_t row, int32_t column) { set(ws, row, column, QuotePrefix, 0, {}); }
  // A date or time put with the built-in format `number`, or the custom `code` where it is given: in
  // one step, the style the date's cell takes (Worksheet::set_value) changed as set_number or
  // set_custom change it. A built-in format replaces the one the cell takes, which changes no more.
  void put_date(Worksheet& ws, int32_t row, int32_t column, double serial, int number, std::string_view code) {
    StylePool& pool = ws.workbook().styles();
    const uint32_t base = ws.style_id(row, column);
    const uint32_t id = code.empty() ? with(pool, base, Number, number, {})
                                     : with(pool, base, DatedCustom, builtin_date_format_for(serial), code);
    ws.load_value(row, column, CellValue::date_time(serial), id);
  }

 private:
  enum Kind : uint8_t { Number,
                        Custom,
                        DatedCustom,  // the custom code over the date format the cell takes, `number`
                        QuotePrefix };
  static constexpr size_t kMost = 64;
  struct Made {
    uint32_t base;
    Kind kind;
    int number;
    std::string code;
    uint32_t id;
  };

  // The cell's own style with the built-in format `number`, the custom `code` or a quote prefix.
  void set(Worksheet& ws, int32_t row, int32_t column, Kind kind, int number, std::string_view code) {
    ws.set_style_id(row, column, with(ws.workbook().styles(), ws.style_id(row, column), kind, number, code));
  }

  uint32_t with(StylePool& pool, uint32_t base, Kind kind, int number, std::string_view code) {
    for (const Made& m : made_)
      if (m.base == base && m.kind == kind && m.number == number && m.code == code) return m.id;
    Style s = pool.get(base);
    switch (kind) {
    case Number: s.set_number(number); break;
    case Custom: s.set_custom(std::string(code)); break;
    case DatedCustom:  // as StylePool::with_date_format, without keeping that style in the pool
      if (s.custom.empty() && s.number == 0) s.set_number(number);
      s.set_custom(std::string(code));
      break;
    case QuotePrefix: s.quote_prefix = true; break;
    }
    const uint32_t id = pool.intern(s);
    if (made_.size() < kMost) made_.push_back({base, kind, number, std::string(code), id});
    return id;
  }

  std::vector<Made> made_;
};

void put_number(Worksheet& ws, int32_t row, int32_t column, std::string_view text, double v, const TextOptions& o,
                std::string_view field, LoadStyles& styles);

// The number of digits after the point at `point` (none without one).
size_t decimals_after(std::string_view text, size_t point) {
  if (point == std::string_view::npos) return 0;
  size_t i = point + 1;
  while (i < text.size() && digit(text[i])) ++i;
  return i - point - 1;
}

// The digits of a fraction of a second that a time's text writes ("12:30:45.25": 2), as many as a
// format shows (three).
int second_fraction_digits(std::string_view text) {
  const size_t colon = text.rfind(':');
  return int(std::min<size_t>(3, decimals_after(text, colon == std::string_view::npos ? colon : text.find('.', colon))));
}

// A date or time with the built-in format of a date (14, with a time 22), a time (21) or an elapsed
// time past a day (46); a date with a time to the second, which 22 does not show, the short date with
// seconds; a time written with a fraction of a second, its seconds with as many decimals.
void put_dated(Worksheet& ws, int32_t row, int32_t column, double v, bool has_date, std::string_view text,
               LoadStyles& styles) {
  const bool whole = std::fabs(v) < 9007199254740992.0 && double(int64_t(v)) == v;
  const bool seconds = !whole && std::llround((v - std::floor(v)) * 86400) % 60 != 0;
  const int fraction = second_fraction_digits(text);
  if (fraction)
    styles.put_date(ws, row, column, v, 0,
                    (has_date ? ws.workbook().short_date_code(true, true) + ":ss" : v >= 1 ? "[h]:mm:ss"
                                                                                           : "h:mm:ss") +
                      "." + std::string(size_t(fraction), '0'));
  else if (has_date && seconds)
    styles.put_date(ws, row, column, v, 0, ws.workbook().short_date_code(true, true) + ":ss");
  else
    styles.put_date(ws, row, column, v, has_date ? (whole ? 14 : 22) : v >= 1 ? 46
                                                                              : 21,
                    {});
}

// A number that is no date, time or percentage: an integer where its text writes a whole number
// (every digit of one Int64 holds, else below 2^53) without a point or an exponent, else a double.
void put_plain_number(Worksheet& ws, int32_t row, int32_t column, std::string_view text, double v) {
  const std::string_view digits = text.substr(text.size() > 1 && text[0] == '+' && digit(text[1]) ? 1 : 0);
  int64_t whole;
  if (auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
      ec == std::errc() && end == digits.data() + digits.size())
    return ws.set_value(row, column, CellValue::integer(whole));
  bool integral = std::fabs(v) < 9007199254740992.0 && double(int64_t(v)) == v;
  for (size_t i = 0; i < text.size() && integral; ++i)
    integral = text[i] != '.' && text[i] != 'e' && text[i] != 'E' && text[i] != '%';
  ws.set_value(row, column, integral ? CellValue::integer(int64_t(v)) : CellValue::number(v));
}

// The significant digits of a number's text (leading zeros and the exponent left out).
size_t significant_digits(std::string_view text) {
  size_t count = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (!digit(c)) continue;
    if (leading && c == '0') continue;
    leading = false;
    ++count;
  }
  return count;
}

// Whether a number's text writes a date ("5/1/2024", "2024-05-01") or a time ("12:30").
bool has_date_part(std::string_view text) {
  for (size_t i = 1; i + 1 < text.size(); ++i)
    if ((text[i] == '/' || text[i] == '-') && digit(text[i - 1]) && digit(text[i + 1])) return true;
  return false;
}
bool dated(std::string_view text) { return has_date_part(text) || text.find(':') != std::string_view::npos; }

// Whether the reader of numbers could take the text: it starts (after spaces) with a digit, a
// point, a sign, a parenthesis or a dollar sign.
bool may_be_number(std::string_view text) {
  const size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  const char c = text[i];
  return digit(c) || c == '.' || c == '-' || c == '+' || c == '(' || c == '$';
}

// A plain decimal ("-12", "3.25", "+7"): its value as the reader of numbers gives it, read at once;
// false for any other text (which takes the general reader).
bool plain_decimal(std::string_view text, double& v) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const size_t start = i;
  int64_t whole = 0;
  for (; i < text.size() && digit(text[i]); ++i)
    if (i - start < 15) whole = whole * 10 + (text[i] - '0');
  const size_t digits = i - start;
  if (digits == 0) return false;
  if (i == text.size() && digits <= 15) {
    v = double(whole);  // exact: below 10^15
  } else {
    if (i < text.size()) {
      if (text[i] != '.' || i + 1 == text.size()) return false;
      for (size_t k = i + 1; k < text.size(); ++k)
        if (!digit(text[k])) return false;
    }
    // At most 15 digits in all: the digits and the power of ten are exact doubles, and their one
    // division is correctly rounded.
    const size_t decimals = i < text.size() ? text.size() - i - 1 : 0;
    if (decimals > 0 && digits + decimals <= 15) {
      static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      for (size_t k = i + 1; k < text.size(); ++k) whole = whole * 10 + (text[k] - '0');
      v = double(whole) / kPowers[decimals];
      if (negative) v = -v;
      return true;
    }
    // Correctly rounded, as the general reader's strtod; a value out of range takes that reader.
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  }
  if (negative) v = -v;
  return true;
}

// A field's value as a spreadsheet reads it.
// A date alone in the ISO order ("2024-03-01", "2024/3/1"): its serial as the reader of numbers
// gives it; false for any other text (which takes that reader).
bool iso_date(std::string_view text, DateSystem system, double& v) {
  if (text.size() < 8 || text.size() > 10 || (text[4] != '-' && text[4] != '/')) return false;
  int parts[3] = {0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t start = i, most = k == 0 ? 4 : 2;
    for (; i < text.size() && digit(text[i]) && i - start < most; ++i) parts[k] = parts[k] * 10 + (text[i] - '0');
    if (i - start == 0 || (k == 0 && i - start != 4)) return false;
    if (k < 2 && (i >= text.size() || text[i++] != text[4])) return false;
  }
  if (i != text.size() || !is_valid_date(parts[0], parts[1], parts[2]) ||
      parts[0] < (system == DateSystem::D1904 ? 1904 : 1900))
    return false;
  DateTimeParts p;
  p.year = parts[0], p.month = parts[1], p.day = parts[2];
  v = serial_from_parts(p, system);
  return true;
}

void put_field(Worksheet& ws, int32_t row, int32_t column, std::string_view field, const TextOptions& o,
               DateSystem system, std::vector<FileWarning>* warnings, LoadStyles& styles) {
  if (field.empty()) return;
  const std::string_view text = field;
  if (!o.quote_prefix_as_value && text.size() > 1 && text[0] == '\'') {
    ws.set_value(row, column, CellValue::string(text.substr(1)));
    styles.set_quote_prefix(ws, row, column);
    return;
  }
  if (o.formulas && text.size() > 1 && text[0] == '=') {
    try {
      ws.set_formula(row, column, text);
      return;
    } catch (const EngineError& e) {
      // Not a formula the engine reads: it stays text.
      if (warnings)
        warnings->push_back({WarningKind::Formula, "cell " + cell_name(row, column) + ": the formula " +
                                                     std::string(text) + " is kept as text: " + e.what()});
    }
  }
  if (!o.convert_values && !o.convert_dates) {
    ws.set_value(row, column, CellValue::string(text));
    return;
  }
  if (o.convert_values && (ascii_equal_ignoring_case(text, "TRUE") || ascii_equal_ignoring_case(text, "FALSE"))) {
    ws.set_value(row, column, CellValue::boolean(ascii_equal_ignoring_case(text, "TRUE")));
    return;
  }
  ErrorValue e;
  if (o.convert_values && parse_error_text(text, e)) {
    ws.set_value(row, column, CellValue::error(e));
    return;
  }
  double v;
  std::string converted;
  const std::string_view plain = plain_convention(field, o, converted);
  if (may_be_number(plain)) {
    // A plain decimal is no date, no percentage and reads the same by either reader.
    const bool decimal = plain_decimal(plain, v);
    if (decimal && o.convert_values && o.style_strategy != 2 && !(o.keep_precision && significant_digits(plain) > 15))
      return put_plain_number(ws, row, column, plain, v);
    if (!decimal && o.convert_dates && o.style_strategy != 2 && iso_date(plain, system, v)) {
      if (o.style_strategy == 0) return ws.set_value(row, column, number_read_as(v, false, system));
      return put_dated(ws, row, column, v, true, plain, styles);
    }
    const bool date = !decimal && dated(plain);
    if ((date ? o.convert_dates : o.convert_values) && (decimal || parse_number_text(plain, system, v)) &&
        !(o.keep_precision && !date && significant_digits(plain) > 15))
      return put_number(ws, row, column, plain, v, o, field, styles);
  }
  ws.set_value(row, column, CellValue::string(field));
}

// The format code showing a date or time as `field` writes it ("31.12.2024" dd.mm.yyyy, "5/1/24
// 9:05 PM" m/d/yy h:mm AM/PM): its digit runs named in the order of the options' convention; the
// hours of an `elapsed` time ("25:00") in brackets, so that they go past a day.
std::string exact_date_format(std::string_view field, const TextOptions& o, bool elapsed) {
  std::string code;
  int date_run = 0, time_run = 0;
  bool in_time = false, iso = false;
  for (size_t i = 0; i < field.size();) {
    if (!digit(field[i])) {
      const char c = field[i];
      if (c == ':') in_time = true;
      if (c == ' ' && date_run > 0) in_time = true;
      if ((c == 'A' || c == 'P' || c == 'a' || c == 'p') && i + 1 < field.size() && (field[i + 1] == 'M' || field[i + 1] == 'm')) {
        code += "AM/PM";
        i += 2;
        continue;
      }
      code += c == '/' || c == '-' || c == '.' || c == ':' || c == ' ' ? std::string(1, c) : "\\" + std::string(1, c);
      ++i;
      continue;
    }
    size_t n = 0;
    while (i + n < field.size() && digit(field[i + n])) ++n;
    if (i + n < field.size() && field[i + n] == ':') in_time = true;
    if (in_time) {
      static const char* const kTime[] = {"h", "mm", "ss"};
      code += time_run < 3 ? (time_run == 0 && elapsed ? "[h]" : time_run == 0 && n == 2 ? "hh"
                                                                                         : kTime[time_run])
                           : "0";
      ++time_run;
    } else {
      if (date_run == 0) iso = n == 4;
      const char* order = iso ? "ymd" : "mdy";
      if (!iso && o.day_first) order = "dmy";
      const char name = date_run < 3 ? order[date_run] : 'd';
      code += name == 'y' ? std::string(n == 4 ? 4 : 2, 'y') : std::string(n >= 2 ? 2 : 1, name);
      ++date_run;
    }
    i += n;
  }
  return code;
}

// The format code showing a number as its text (in the plain convention) writes it: its grouping,
// decimals, exponent and percent sign; "" where General shows it so.
std::string exact_number_format(std::string_view text) {
  const size_t exponent = text.find_first_of("eE"), point = text.find('.');
  const size_t decimals = decimals_after(text, point);
  std::string code = text.find(',') != std::string::npos ? "#,##0" : "0";
  if (decimals) code += "." + std::string(decimals, '0');
  if (exponent != std::string::npos) {
    size_t digits = 0;
    for (size_t i = exponent + 1; i < text.size(); ++i) digits += digit(text[i]) ? 1 : 0;
    code += "E+" + std::string(std::max<size_t>(digits, 1), '0');
  }
  if (text.find('%') != std::string::npos) code += "%";
  return code == "0" ? "" : code;
}

// A field that reads as the number `v`, told as a date, a time, a percentage or a plain number
// from its text (in the plain convention).
void put_number(Worksheet& ws, int32_t row, int32_t column, std::string_view text, double v, const TextOptions& o,
                std::string_view field, LoadStyles& styles) {
  if (o.style_strategy == 2) {
    TextOptions plain = o;
    plain.style_strategy = 0;
    put_number(ws, row, column, text, v, plain, field, styles);
    const bool elapsed = !has_date_part(text) && v >= 1;
    const std::string code = dated(text) ? exact_date_format(field, o, elapsed) : exact_number_format(text);
    // A format shows a subnormal number as 0: it keeps General, which writes it as it is.
    if (!code.empty() && !(v != 0 && std::fabs(v) < std::numeric_limits<double>::min())) styles.set_custom(ws, row, column, code);
    return;
  }
  const bool formats = o.style_strategy != 0;
  const bool has_time = text.find(':') != std::string::npos, has_date = has_date_part(text);
  if (has_date || has_time) {
    // Without formats, a number (a date is a number of a date format).
    if (!formats) return ws.set_value(row, column, number_read_as(v, false, ws.workbook().date_system()));
    return put_dated(ws, row, column, v, has_date, text, styles);
  }
  // A percentage shows as many decimals as it writes (the built-in 0% and 0.00%, or more, up to the
  // 30 a format holds); one with an exponent stays a plain number, which no percentage format shows
  // as it is.
  if (text.find('%') != std::string::npos && text.find_first_of("eE") == std::string::npos && formats) {
    ws.set_value(row, column, CellValue::number(v));
    const size_t point = text.find('.'), decimals = std::min<size_t>(30, decimals_after(text, point));
    if (decimals > 2)
      styles.set_custom(ws, row, column, "0." + std::string(decimals, '0') + "%");
    else
      styles.set_number(ws, row, column, point != std::string::npos ? 10 : 9);
    return;
  }
  put_plain_number(ws, row, column, text, v);
}

}  // namespace

void read_text(Workbook& out, std::string_view content, FileFormat format, const TextOptions& o,
               const std::string& shown, std::vector<FileWarning>* warnings) {
  std::string decoded;
  const std::string_view text = decode(content, o, shown, decoded);
  std::string sep = separator_of(format, o);
  Worksheet* ws = &out.sheet(0);
  ws->set_name(sheet_name_for(shown));
  DateSystem system = out.date_system();
  out.set_number_separators(o.decimal_separator, o.group_separator);
  if (o.day_first) out.set_date_order({true, o.date_separator});
  out.set_auto_calculate(false);
  LoadStyles styles;
  int64_t row = 0, column = 0;
  int64_t first_line = 0;  // the line of the current sheet's first row
  // The current field's text: a piece of `text` while it is one (most fields), else pieced
  // together in `field` (a doubled quote, or text after a closing quote).
  std::string_view piece;
  std::string field;
  bool in_place = true;
  auto current = [&]() -> std::string_view { return in_place ? piece : std::string_view(field); };
  auto add = [&](std::string_view s) {
    if (in_place && piece.empty()) {
      piece = s;
      return;
    }
    if (in_place) {
      field.assign(piece);
      in_place = false;
    }
    field.append(s);
  };
  bool quoted_field = false, after_separator = false;
  auto end_field = [&] {
    if (column > kMaxColumn)
      fail(ErrorKind::FileFormat, "open", shown, "line " + std::to_string(row + 1) + " has more than 16384 fields");
    if (row - first_line > kMaxRow) {
      if (!o.extend_to_next_sheet) fail(ErrorKind::FileFormat, "open", shown, "it has more than 1048576 lines");
      while (row - first_line > kMaxRow) {
        first_line += int64_t(kMaxRow) + 1;
        ws = &out.add_sheet();
      }
    }
    const int32_t at = int32_t(row - first_line);
    const std::string_view value = current();
    if (quoted_field && !o.convert_values)
      ws->set_value(at, int32_t(column), CellValue::string(value));
    else
      put_field(*ws, at, int32_t(column), value, o, system, warnings, styles);
    piece = {};
    field.clear();
    in_place = true;
    quoted_field = false;
    ++column;
  };
  const char q = o.quote;
  const bool one_char_sep = sep.size() == 1;
  size_t i = 0;
  const size_t n = text.size();
  bool line_has_content = false;
  while (i < n) {
    char c = text[i];
    if (q && c == q && current().empty() && !quoted_field) {
      // A quoted field: up to the closing quote; "" is one quote.
      quoted_field = true;
      ++i;
      for (;;) {
        const void* found = i < n ? std::memchr(text.data() + i, q, n - i) : nullptr;
        if (!found) fail(ErrorKind::FileFormat, "open", shown, "a quoted field on line " + std::to_string(row + 1) + " is never closed");
        const size_t at = size_t(static_cast<const char*>(found) - text.data());
        add(text.substr(i, at - i));
        i = at + 1;
        if (i < n && text[i] == q) {
          add(text.substr(i, 1));
          ++i;
          continue;
        }
        break;
      }
      line_has_content = true;
      after_separator = false;
      continue;
    }
    if (one_char_sep ? c == sep[0] : text.compare(i, sep.size(), sep) == 0) {
      if (!(o.consecutive_separators_as_one && after_separator)) end_field();
      i += sep.size();
      line_has_content = after_separator = true;
      continue;
    }
    after_separator = false;
    if (c == '\r' || c == '\n') {
      if (line_has_content || !current().empty()) end_field();
      ++row;
      column = 0;
      line_has_content = false;
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // The field's text up to the next separator or line break (a quote in it is its own).
    const size_t run = one_char_sep ? find_any_of(text, i + 1, sep[0], '\r', '\n') : i + 1;
    add(text.substr(i, run - i));
    line_has_content = true;
    i = run;
  }
  if (line_has_content || !current().empty()) end_field();
  out.set_auto_calculate(true);
}

struct TextDecoder::State {
  explicit State(const std::string& encoding) : converter("UTF-8", encoding) {}
  Converter converter;
  std::string tail, joined;  // the bytes of a sequence the last piece cut; the next piece after them
};

TextDecoder::TextDecoder(const std::string& encoding) : s_(new State(encoding)) {}
TextDecoder::~TextDecoder() = default;
bool TextDecoder::ok() const { return s_->converter.ok(); }

bool TextDecoder::feed(std::string_view piece, bool last, std::string& out) {
  State& s = *s_;
  if (!s.tail.empty()) {
    s.joined.assign(s.tail).append(piece);
    piece = s.joined;
  }
  size_t used = 0;
  const bool ok = s.converter.next(piece, last, out, used);
  s.tail.assign(piece.substr(std::min(used, piece.size())));
  return ok;
}

bool text_to_utf8(std::string_view in, const std::string& encoding, std::string& out, size_t& bad) {
  Converter cv("UTF-8", encoding);
  bad = std::string::npos;
  if (!cv.ok()) return false;
  out.reserve(out.size() + in.size());
  return cv.run(in, out, bad, [](size_t, size_t&, std::string&) { return false; });
}

namespace {

// The fraction of a second in a date's or time's text with the workbook's decimal separator (the
// formats write a point), as its conventions read it back: "25:00:00.5" as "25:00:00,5".
void fraction_with_separator(std::string& text, char32_t decimal) {
  for (size_t i = 3; i + 1 < text.size(); ++i)
    if (text[i] == '.' && text[i - 3] == ':' && digit(text[i - 2]) && digit(text[i - 1]) && digit(text[i + 1])) {
      text.replace(i, 1, utf8_of(decimal));
      return;
    }
}

// A field's text as a save writes it: a number of General (or of any format, without the formats
// applied) with every digit; a date as it shows; other values as they show, or as they are without
// the formats. `scratch` and `digits` hold the text where it is made.
std::string_view field_text(const Worksheet& ws, const CellValue& v, uint32_t style, const TextOptions& o,
                            std::string& scratch, char (&digits)[kNumberDigitsSize]) {
  const CellType type = v.type();
  bool as_is = !o.displayed_text;
  if (!as_is && type != CellType::DateTime && (type != CellType::Double || std::isfinite(v.as_double()))) {
    const std::string& code = ws.workbook().styles().format_code(style);
    as_is = code.empty() || ascii_equal_ignoring_case(code, "general");
  }
  if (!as_is || type == CellType::DateTime) return scratch = ws.shown_text(v, style);
  switch (type) {
  case CellType::Double: return {digits, size_t(write_number_digits(v.as_double(), digits) - digits)};
  case CellType::Int: return {digits, size_t(std::to_chars(digits, digits + sizeof digits, v.as_int()).ptr - digits)};
  case CellType::Bool: return v.as_bool() ? "TRUE" : "FALSE";
  case CellType::Error: return scratch = error_text(v.as_error());
  default: return v.as_string();
  }
}

// The lines of one sheet as the options say, in one pass over its cells row by row: a row's fields
// are those of its cells, the columns between them empty, so that the cost is that of the cells and
// of the text written, never of the area they span. A text past kMaxReadBytes (one the engine could
// not read back) is refused before it is written.
void write_sheet_text(Worksheet& ws, const TextOptions& o, const std::string& sep, const std::string& shown,
                      std::string& out) {
  Area used;
  if (!ws.used_area(used)) return;
  Area region = o.has_area ? o.area : Area{o.trim_leading ? used.first_row : 0, o.trim_leading ? used.first_column : 0, used.last_row, used.last_column};
  const char32_t decimal = ws.workbook().decimal_separator(), group = ws.workbook().group_separator();
  const bool plain_separators = decimal == U'.' && group == U',';
  ws.workbook().ensure_calculated();
  const size_t columns = size_t(region.column_count());
  int32_t row = region.first_row;
  auto too_large = [&] {
    fail(ErrorKind::IO, "save", shown,
         "the text would be larger than " + std::to_string(kMaxReadBytes >> 20) +
           " MB, the most a text file the engine reads may hold");
  };
  const bool quoting = o.quote && o.quote_mode != QuoteMode::Never;
  // A field holding the separator, the quote or a line break is quoted.
  auto needs_quote = [&](std::string_view f) {
    if (sep.size() != 1)
      return f.find(sep) != std::string::npos || f.find(o.quote) != std::string::npos ||
             f.find_first_of("\r\n") != std::string::npos;
    const char separator = sep[0];
    return std::any_of(f.begin(), f.end(), [&](char ch) { return ch == separator || ch == o.quote || ch == '\r' || ch == '\n'; });
  };
  auto put = [&](std::string_view f) {
    bool quote = false;
    if (quoting) {
      quote = o.quote_mode == QuoteMode::Always;
      quote = quote || f.front() == ' ' || f.back() == ' ' || needs_quote(f);
    }
    if (!quote) {
      out += f;
      return;
    }
    out += o.quote;
    for (char ch : f) {
      if (ch == o.quote) out += o.quote;
      out += ch;
    }
    out += o.quote;
  };
  // The row `row` is written as its cells come: a field with text goes onto `out` after the
  // separators before it, so that empty fields cost nothing until the row ends.
  bool in_row = false;              // a cell of the row `row` was met
  size_t separators = 0, last = 0;  // the row's separators written; one past its last field with text
  auto put_field = [&](size_t c, std::string_view f) {
    in_row = true;
    if (f.empty()) return;
    if (out.size() + (c - separators) * sep.size() + 2 * f.size() + 4 > kMaxReadBytes) too_large();
    for (; separators < c; ++separators) out += sep;
    put(f);
    last = c + 1;
  };
  auto end_row = [&] {
    const bool blank = last == 0;
    const size_t count = (blank ? !o.blank_row_separators : o.trim_trailing) ? last : columns;
    const size_t more = count > separators + 1 ? count - separators - 1 : 0;
    if (out.size() + more * sep.size() + 2 > kMaxReadBytes) too_large();
    for (size_t k = 0; k < more; ++k) out += sep;
    out += "\r\n";
    in_row = false;
    separators = last = 0;
    ++row;
  };
  // The rows before `r` that hold no cells, checked against the limit at once.
  auto write_blank_rows = [&](int32_t r) {
    const size_t line = (o.blank_row_separators && columns > 0 ? (columns - 1) * sep.size() : 0) + 2;
    if (out.size() + uint64_t(r - row) * line > kMaxReadBytes) too_large();
    for (; row < r; ++row) {
      if (o.blank_row_separators)
        for (size_t c = 1; c < columns; ++c) out += sep;
      out += "\r\n";
    }
  };
  std::string scratch, separated;
  char digits[kNumberDigitsSize];
  ws.for_each_cell(region, [&](int32_t r, int32_t c, const Cell& cell) {
    if (row < r && in_row) end_row();
    write_blank_rows(r);
    // A number of a date format as a date, as the cell reads (other values are not copied).
    CellValue dated;
    const CellValue& v = cell.value.is_numeric() ? (dated = ws.typed(cell.value, cell.style())) : cell.value;
    std::string_view f = field_text(ws, v, cell.style(), o, scratch, digits);
    if (!plain_separators && (v.type() == CellType::Double || v.type() == CellType::Int))
      f = separated = with_separators(std::string(f), decimal, group);
    if (v.type() == CellType::DateTime && !plain_separators) {
      fraction_with_separator(scratch, decimal);
      f = scratch;
    }
    if (o.quote_prefix && v.type() == CellType::String && ws.workbook().styles().get(cell.style()).quote_prefix)
      f = separated.assign(1, '\'').append(f);
    put_field(size_t(c - region.first_column), f);
  });
  if (in_row) end_row();
  write_blank_rows(region.last_row + 1);
}

}  // namespace

std::string write_text(Workbook& wb, FileFormat format, const TextOptions& o, const std::string& shown) {
  size_t index = o.sheet < 0 ? wb.active_sheet_index() : size_t(o.sheet);
  if (index >= wb.sheet_count())
    fail(ErrorKind::IO, "save", shown, "there is no sheet " + std::to_string(index) + " to write");
  const std::string sep = separator_of(format, o);
  std::string out;
  if (o.all_sheets)
    for (size_t i = 0; i < wb.sheet_count(); ++i) write_sheet_text(wb.sheet(i), o, sep, shown, out);
  else
    write_sheet_text(wb.sheet(index), o, sep, shown, out);
  return encode(out, o, shown);
}

}  // namespace engine::files

namespace engine {

namespace {

struct RegionConventions {
  int32_t country_code;
  char32_t decimal, group;
  bool day_first;
  char date_separator;
};
constexpr char32_t kNoBreakSpace = 0xA0;
// clang-format off
constexpr RegionConventions kRegionConventions[] = {
    {4, U',', kNoBreakSpace, true, '.'},  {6, U',', U'.', true, '/'},           {7, U',', U'.', true, '-'},
    {8, U',', U'.', true, '/'},           {9, U',', kNoBreakSpace, true, '/'},  {10, U',', U'.', true, '/'},
    {11, U',', kNoBreakSpace, true, '.'}, {12, U',', U'.', true, '/'},          {13, U'.', U'\'', true, '.'},
    {14, U',', U'.', true, '.'},          {15, U'.', U',', true, '/'},          {16, U',', U'.', true, '-'},
    {17, U',', kNoBreakSpace, true, '-'}, {18, U',', kNoBreakSpace, true, '.'}, {19, U',', kNoBreakSpace, true, '.'},
    {20, U',', U'.', true, '.'},          {21, U'.', U',', true, '/'},          {22, U',', U'.', true, '/'},
    {23, U'.', U',', true, '/'},          {24, U'.', U',', true, '/'},          {30, U',', U'.', true, '.'},
    {31, U'.', U',', true, '-'},          {35, U',', kNoBreakSpace, true, '/'}, {36, U',', U'.', true, '.'},
    {37, U',', kNoBreakSpace, true, '.'}, {38, U',', kNoBreakSpace, true, '.'},
};
// clang-format on

}  // namespace

void use_region_conventions(TextOptions& text, int32_t country_code) {
  for (const RegionConventions& r : kRegionConventions)
    if (r.country_code == country_code) {
      text.decimal_separator = r.decimal;
      text.group_separator = r.group;
      text.day_first = r.day_first;
      text.date_separator = r.date_separator;
    }
}

bool is_known_encoding(const std::string& name) {
  return files::Converter("UTF-8", name).ok() && files::Converter(name, "UTF-8").ok();
}

}  // namespace engine
