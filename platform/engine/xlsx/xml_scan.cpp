// The check of a UTF-8 part over its bytes (xml_scan.h). The grammar is XML 1.0 (fifth edition)
// without a DTD, read as libxml2 2.9 reads it in the screen's configuration:
// 1. the part: a byte order mark, an XML declaration at its very start, misc (white space,
//    comments, processing instructions), one root element, misc;
// 2. the declaration: version "1." and digits, then an encoding (UTF-8 here: other encodings go to
//    libxml2) and a standalone "yes" or "no"; after a UTF-8 encoding libxml2 takes the standalone
//    declaration without a space before it;
// 3. names of the name characters of the fifth edition, at most 50,000 bytes (libxml2's limit);
// 4. a tag: its name, attributes each after white space, unique by their name as written; values
//    quoted, without '<', their references named; no namespace processing (libxml2 reads the
//    names as written);
// 5. end tags naming the open element, white space before their '>';
// 6. text: characters of XML (no C0 controls but tab, LF and CR, no U+FFFE or U+FFFF, no
//    surrogate, valid UTF-8), references to the five entities of XML or to characters, no "]]>";
// 7. comments without "--", processing instructions whose target is not "xml" in any case, CDATA
//    only inside the root element;
// 8. no markup longer than kMaxXmlToken, which libxml2 refuses (a run of text it reads in parts):
//    the XML declaration and a CDATA section too, which libxml2 holds whole before it reads them;
// and the screen's own limits: elements kMaxXmlDepth deep, kMaxAttributes attributes a tag (the
// namespace declarations of plain ASCII, which the screen takes out before libxml2 reads a tag,
// aside), a processing instruction naming no character by a reference. Where libxml2 2.9 passes
// what XML refuses, the scan refuses it (its own words then stand): an overlong UTF-8 form in a
// CDATA section, and a "]]>" in text that the 16 KB slices libxml2 is given cut. And one bound of
// the scan's own, which libxml2 lacks: a character reference longer than a name may be (kMaxName).
#include "engine/xlsx/xml_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/ascii.h"
#include "engine/unicode.h"
#include "engine/xlsx/screen.h"

namespace engine::files {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kMaxName = 50000;

constexpr bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What each byte is: the start of a name or in one (ASCII), and the bytes text, values and the
// bodies of comments pass without a look (ASCII characters but their markup).
enum : uint8_t { kNameStart = 1,
                 kNameChar = 2,
                 kPlainText = 4,
                 kPlainValue = 8,
                 kPlainBody = 16 };
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0; c < 128; ++c) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
      const bool name = letter || (c >= '0' && c <= '9') || c == '-' || c == '.';
      const bool character = c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
      of[c] = uint8_t((letter ? kNameStart : 0) | (name ? kNameChar : 0) |
                      (character && c != '<' && c != '&' && c != ']' ? kPlainText : 0) |
                      (character && c != '<' && c != '&' ? kPlainValue : 0) | (character ? kPlainBody : 0));
    }
  }
};
constexpr ByteClasses kBytes;

constexpr bool xml_char(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Past ASCII, the name characters of the fifth edition.
constexpr bool name_start(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
constexpr bool name_char(uint32_t c) {
  return name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The length of the UTF-8 form of a character of XML at p (n bytes there); 0 for bytes that are
// none, -1 for a valid form cut short by the end of the bytes.
int utf8_char(const unsigned char* p, size_t n, uint32_t& cp) {
  const unsigned char c = p[0];
  const int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                                      : 0;
  if (len == 0) return 0;
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  const unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90
                                                        : 0x80;
  const unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F
                                                        : 0xBF;
  cp = c & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if (size_t(i) >= n) return -1;
    const unsigned char b = p[i];
    if (i == 1 ? b < lo || b > hi : (b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  return xml_char(cp) ? len : 0;
}

// Whether the bytes at p (n there) are the overlong UTF-8 form of a character of XML: what libxml2
// reads in a CDATA section without a word.
bool overlong_char(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  const size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                            : (c & 0xF8) == 0xF0 ? 4
                                                                 : 0;
  if (len == 0 || n < len) return false;
  uint32_t cp = c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800
                                                    : 0x10000;
  return cp < least && xml_char(cp);
}

bool ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string bad_character_reference(std::string_view text) {
  for (size_t at = text.find("&#"); at != npos; at = text.find("&#", at + 2)) {
    size_t i = at + 2;
    bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      char c = text[i];
      int d = c >= '0' && c <= '9'          ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      if (d < 0) break;
      value = std::min<uint64_t>(value * (hex ? 16 : 10) + uint64_t(d), 0x7FFFFFFF);
    }
    bool ends = i < text.size() && text[i] == ';' && digits > 0;
    if (!ends || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return std::string(text.substr(at, std::min<size_t>(i + 1, text.size()) - at).substr(0, 24));
  }
  return {};
}

void XmlScan::bad(std::string what) {
  fault_ = "is not well-formed XML (" + what + ")";
  throw Fault{};
}

void XmlScan::too_long() { bad("a markup longer than " + std::to_string(kMaxXmlToken) + " bytes"); }

bool XmlScan::feed(std::string_view piece, bool last) {
  if (!fault_.empty()) return false;
  try {
    // A markup the last piece cut is completed from this one a little at a time (what it takes
    // doubling), so that the rest of the piece is read where it stands.
    size_t taken = 0;
    for (size_t step = 256; !tail_.empty(); step *= 2) {
      const size_t n = std::min(step, piece.size() - taken);
      tail_.append(piece.data() + taken, n);
      taken += n;
      tail_.erase(0, scan(tail_, last && taken == piece.size()));
      if (taken == piece.size()) break;
    }
    if (tail_.empty()) {
      const std::string_view rest = piece.substr(taken);
      tail_.assign(rest.substr(scan(rest, last)));
    }
    if (last) {
      if (!tail_.empty()) bad("it ends inside a markup");
      if (where_ != Epilog) bad(depth_ > 0 ? "it ends before its root element is closed" : "it holds no root element");
    }
    return true;
  } catch (const Fault&) {
    tail_.clear();
    return false;
  }
}

// The data from the start of what was not read yet; what was read of it.
size_t XmlScan::scan(std::string_view d, bool last) {
  size_t i = 0;
  if (where_ == Start) {
    if (d.size() < 9 && !last) return 0;
    if (d.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    if (d.substr(i, 5) == "<?xml" && i + 5 < d.size() && space(d[i + 5])) {
      const size_t end = declaration(d, i);
      if ((end == npos ? d.size() : end) - i > kMaxXmlToken) too_long();
      if (end == npos) {
        if (last) bad("it ends inside its XML declaration");
        return 0;
      }
      i = end;
      resume_ = 0;
    }
    where_ = Prolog;
  }
  while (i < d.size()) {
    if (d[i] != '<') {
      i = text(d, i, last);
      if (i < d.size() && d[i] != '<') return i;  // a reference or a character the next piece ends
      continue;
    }
    const size_t end = markup(d, i, last);
    if ((end == npos ? d.size() : end) - i > kMaxXmlToken) too_long();
    if (end == npos) return i;
    resume_ = 0;
    quote_ = 0;
    i = end;
  }
  return i;
}

size_t XmlScan::markup_end(std::string_view d, size_t at, std::string_view closer) {
  const size_t found = d.find(closer, at + resume_);
  if (found != npos) return found;
  resume_ = std::max(resume_, d.size() - at >= closer.size() ? d.size() - at - closer.size() + 1 : 0);
  return npos;
}

size_t XmlScan::markup(std::string_view d, size_t at, bool last) {
  // Whether the data at `at` starts with `s`: 1, 0, or -1 when it ends before that is known.
  const auto starts = [&](std::string_view s) {
    const std::string_view here = d.substr(at, s.size());
    if (here == s) return 1;
    return here.size() < s.size() && s.substr(0, here.size()) == here && !last ? -1 : 0;
  };
  if (at + 1 >= d.size()) return last ? (bad("it ends inside a markup"), npos) : npos;
  const char c = d[at + 1];
  if (c == '!') {
    const int comment_start = starts("<!--");
    if (comment_start < 0) return npos;
    if (comment_start) {
      if (resume_ < 4) resume_ = 4;
      const size_t dashes = markup_end(d, at, "--");
      if (dashes == npos || dashes + 2 >= d.size()) {
        if (dashes != npos) resume_ = dashes - at;
        return last ? (bad("it ends inside a comment"), npos) : npos;
      }
      if (d[dashes + 2] != '>') bad("\"--\" inside a comment");
      characters(d, at + 4, dashes, true, Body);
      return dashes + 3;
    }
    const int cdata_start = starts("<![CDATA[");
    if (cdata_start < 0) return npos;
    if (!cdata_start) bad("a declaration that XLSX parts never hold (a DTD)");
    if (where_ != Content) bad("CDATA outside the root element");
    if (resume_ < 9) resume_ = 9;
    const size_t end = markup_end(d, at, "]]>");
    if (end == npos) return last ? (bad("it ends inside a CDATA section"), npos) : npos;
    characters(d, at + 9, end, true, Cdata);
    return end + 3;
  }
  if (c == '?') {
    if (resume_ < 2) resume_ = 2;
    const size_t end = markup_end(d, at, "?>");
    if (end == npos) return last ? (bad("it ends inside a processing instruction"), npos) : npos;
    instruction(d, at, end);
    return end + 2;
  }
  if (c == '/') {
    if (where_ != Content) bad("an end tag outside the root element");
    if (resume_ == 0) {  // most end tags: the open element's name, then '>'
      const size_t begin = open_ends_.size() > 1 ? open_ends_[open_ends_.size() - 2] : 0;
      const std::string_view open = std::string_view(open_names_).substr(begin);
      size_t i = at + 2 + open.size();
      if (i < d.size() && d.compare(at + 2, open.size(), open) == 0) {
        while (i < d.size() && space(static_cast<unsigned char>(d[i]))) ++i;
        if (i < d.size() && d[i] == '>') return closed(begin, i);
      }
    }
    if (resume_ < 2) resume_ = 2;
    const size_t gt = markup_end(d, at, ">");
    if (gt == npos) return last ? (bad("it ends inside a tag"), npos) : npos;
    return end_tag(d, at, gt);
  }
  if (where_ == Epilog) bad("content after the root element");
  // A tag read at once when the data holds it, else its end looked for as the pieces come.
  if (resume_ == 0) {
    const size_t end = start_tag(d, at);
    if (end != npos) return end;
  }
  if (tag_end(d, at) == npos) return last ? (bad("it ends inside a tag"), npos) : npos;
  const size_t end = start_tag(d, at);
  if (end == npos) bad("it ends inside a tag");
  return end;
}

size_t XmlScan::tag_end(std::string_view d, size_t at) {
  const char* p = d.data();
  size_t i = at + std::max<size_t>(resume_, 1);
  char quote = quote_;
  while (i < d.size()) {
    if (quote) {  // a value: up to its quote
      const void* close = std::memchr(p + i, quote, d.size() - i);
      if (!close) {
        i = d.size();
        break;
      }
      i = size_t(static_cast<const char*>(close) - p) + 1;
      quote = 0;
      continue;
    }
    const char c = p[i++];
    if (c == '<') bad("'<' inside a tag");
    if (c == '"' || c == '\'') quote = c;
    if (c == '>') return i - 1;
  }
  resume_ = i - at;
  quote_ = quote;
  return npos;
}

// The end of the name that starts at `at` (`at` itself when none does), within `end`; npos when
// `end` may cut it (not `whole`).
size_t XmlScan::name_end(std::string_view d, size_t at, size_t end, bool whole) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.data());
  size_t i = at;
  while (i < end) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (!(kBytes.of[c] & (i == at ? kNameStart : kNameChar))) break;
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const int n = utf8_char(p + i, end - i, cp);
    if (n < 0 && !whole) return npos;
    if (n <= 0) bad("bytes that are no character of UTF-8");
    if (!(i == at ? name_start(cp) : name_char(cp))) break;
    i += size_t(n);
  }
  if (i - at > kMaxName) bad("a name longer than " + std::to_string(kMaxName) + " bytes");
  return i == end && !whole ? npos : i;
}

// The end of the reference at `amp` (past its ';'); npos when the data ends first and `whole` is
// false. With `out`, what it stands for is appended, as libxml2 gives an attribute's value ('&'
// as "&#38;").
size_t XmlScan::reference(std::string_view d, size_t amp, size_t end, bool whole, std::string* out) {
  size_t i = amp + 1;
  if (i < end && d[i] == '#') {
    const bool hex = i + 1 < end && d[i + 1] == 'x';
    i += hex ? 2 : 1;
    const size_t digits = i;
    uint32_t value = 0;
    for (; i < end; ++i) {
      const char c = d[i];
      const int v = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                   : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                 : -1;
      if (v < 0) break;
      value = std::min<uint32_t>(value * (hex ? 16 : 10) + uint32_t(v), 0x110000);
    }
    // Digits past a name's length are refused where libxml2 reads on: text holds a reference the
    // data cuts until its end comes, and reads it again with each piece.
    if (i - amp > kMaxName) bad("a character reference longer than " + std::to_string(kMaxName) + " bytes");
    if (i >= end) {
      if (!whole) return npos;
      bad("a reference that does not end");
    }
    if (i == digits || d[i] != ';') bad("a character reference without its digits or its ';'");
    if (!xml_char(value)) bad("a character reference that names no character of XML");
    if (out) {
      if (value == '&') {
        out->append("&#38;");
      } else {
        char bytes[4];
        out->append(bytes, unicode::put_utf8(value, bytes));
      }
    }
    return i + 1;
  }
  const size_t name = name_end(d, i, end, whole);
  if (name == npos || name == end) {
    if (!whole) return npos;
    bad("a reference that does not end");
  }
  if (name == i || d[name] != ';') bad("a '&' that starts no reference");
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"lt", "<"}, {"gt", ">"}, {"amp", "&#38;"}, {"apos", "'"}, {"quot", "\""}};
  const std::string_view entity = d.substr(i, name - i);
  for (const auto& [n, text] : kEntities)
    if (entity == n) {
      if (out) out->append(text);
      return name + 1;
    }
  bad("the entity \"" + std::string(entity.substr(0, 64)) + "\" is not defined");
}

// Characters of XML in [from, to): text (its references and "]]>" looked at, up to the '<' that
// ends it), or the body of a comment, a processing instruction or a CDATA section. Text
// that the data ends (not `whole`) is read up to a reference or a character cut short. Returns
// where it stops.
size_t XmlScan::characters(std::string_view d, size_t from, size_t to, bool whole, Run run) {
  const bool text = run == Text;
  const auto* p = reinterpret_cast<const unsigned char*>(d.data());
  const uint8_t plain = text ? kPlainText : kPlainBody;
  size_t i = from;
  while (i < to) {
    const unsigned char c = p[i];
    if (kBytes.of[c] & plain) {
      ++i;
      continue;
    }
    if (c == '<') break;  // in text, where it ends (in a body, no character)
    if (c == '&') {
      const size_t end = reference(d, i, to, whole, nullptr);
      if (end == npos) break;
      i = end;
    } else if (c == ']' && text) {
      if (i + 2 < to) {
        if (p[i + 1] == ']' && p[i + 2] == '>') bad("\"]]>\" in text");
      } else if (!whole) {
        break;
      }
      ++i;
    } else if (c >= 0x80) {
      uint32_t cp = 0;
      const int n = utf8_char(p + i, to - i, cp);
      if (n < 0 && !whole) break;
      if (n <= 0 && run == Cdata && overlong_char(p + i, to - i))
        bad("an overlong UTF-8 form in a CDATA section");  // which libxml2 2.9 passes there
      if (n <= 0) bad("bytes that are no character of XML in UTF-8");
      i += size_t(n);
    } else {
      bad("a control character, which XML does not hold");
    }
  }
  return i;
}

size_t XmlScan::text(std::string_view d, size_t from, bool whole) {
  if (where_ == Content) return characters(d, from, d.size(), whole, Text);
  size_t i = from;
  while (i < d.size() && space(static_cast<unsigned char>(d[i]))) ++i;
  if (i < d.size() && d[i] != '<') bad(where_ == Epilog ? "content after the root element" : "text before the root element");
  return i;
}

void XmlScan::instruction(std::string_view d, size_t at, size_t end) {
  const size_t target = name_end(d, at + 2, end, true);
  if (target == at + 2) bad("a processing instruction without a target");
  if (ascii_equal_ignoring_case(d.substr(at + 2, target - at - 2), "xml")) bad("an XML declaration past the start of the part");
  if (target < end && !space(static_cast<unsigned char>(d[target]))) bad("a processing instruction's target not followed by a space");
  characters(d, target, end, true, Body);
  if (!bad_character_reference(d.substr(target, end - target)).empty())
    bad("a processing instruction holds a character reference that names no character");
}

size_t XmlScan::declaration(std::string_view d, size_t at) {
  if (resume_ < 6) resume_ = 6;
  const size_t end = markup_end(d, at, "?>");
  if (end == npos) return npos;
  size_t i = at + 5;
  const auto blanks = [&] {
    const size_t from = i;
    while (i < end && space(static_cast<unsigned char>(d[i]))) ++i;
    return i > from;
  };
  const auto word = [&](std::string_view w) {
    if (d.substr(i, w.size()) != w || i + w.size() > end) return false;
    i += w.size();
    return true;
  };
  const auto open_value = [&] {
    blanks();
    if (i >= end || d[i] != '=') bad("an XML declaration without '=' after a name");
    ++i;
    blanks();
    if (i >= end || (d[i] != '"' && d[i] != '\'')) bad("an XML declaration's value without quotes");
    return d[i++];
  };
  const auto close_value = [&](char quote) {
    if (i >= end || d[i] != quote) bad("an XML declaration's value that does not end");
    ++i;
  };
  blanks();
  if (!word("version")) bad("an XML declaration without its version");
  char quote = open_value();
  if (i + 1 >= end || d[i] != '1' || d[i + 1] != '.') bad("an XML version other than 1.x");
  for (i += 2; i < end && d[i] >= '0' && d[i] <= '9';) ++i;
  close_value(quote);
  if (i < end && !blanks()) bad("an XML declaration without a space after its version");
  if (word("encoding")) {
    quote = open_value();
    const size_t name = i;
    while (i < end && (std::isalnum(static_cast<unsigned char>(d[i])) || d[i] == '.' || d[i] == '_' || d[i] == '-')) ++i;
    const std::string_view encoding = d.substr(name, i - name);
    close_value(quote);
    if (!ascii_equal_ignoring_case(encoding, "UTF-8") && !ascii_equal_ignoring_case(encoding, "UTF8"))
      bad("an XML declaration of an encoding other than UTF-8");
    blanks();  // after UTF-8, libxml2 reads a standalone declaration without a space before it
  }
  if (word("standalone")) {
    quote = open_value();
    if (!word("yes") && !word("no")) bad("a standalone declaration other than yes or no");
    close_value(quote);
    blanks();
  }
  if (i != end) bad("an XML declaration that does not end after what it declares");
  return end + 2;
}

// The tag at `at` read up to its '>': the end past it, or npos when the data ends first.
size_t XmlScan::start_tag(std::string_view d, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(d.data());
  const size_t size = d.size();
  size_t i = name_end(d, at + 1, size, false);
  if (i == npos) return npos;
  if (i == at + 1) bad("a tag without a name");
  const std::string_view element = d.substr(at + 1, i - at - 1);
  attrs_.clear();
  bool empty = false;
  size_t counted = 0;
  while (true) {
    const size_t spaced = i;
    while (i < size && space(p[i])) ++i;
    if (i == size) return npos;
    if (p[i] == '>') break;
    if (p[i] == '/') {
      if (i + 1 == size) return npos;
      if (p[++i] != '>') bad("a '/' inside a tag");
      empty = true;
      break;
    }
    if (i == spaced) bad(p[i] == '<' ? "'<' inside a tag" : "attributes without a space between them");
    const size_t name = i;
    if ((i = name_end(d, i, size, false)) == npos) return npos;
    if (i == name) bad("an attribute without a name");
    const std::string_view qname = d.substr(name, i - name);
    while (i < size && space(p[i])) ++i;
    if (i < size && p[i] != '=') bad("an attribute without a value");
    for (++i; i < size && space(p[i]);) ++i;
    if (i >= size) return npos;
    if (p[i] != '"' && p[i] != '\'') bad("an attribute value without quotes");
    const unsigned char quote = p[i++];
    bool plain = true;  // plain ASCII without references: as the screen takes a declaration out
    size_t v = i;
    for (; v < size && p[v] != quote;) {
      const unsigned char c = p[v];
      if (kBytes.of[c] & kPlainValue) {
        plain = plain && c != 0x7F;
        ++v;
        continue;
      }
      plain = false;
      if (c == '&') {
        if ((v = reference(d, v, size, false, nullptr)) == npos) return npos;
      } else if (c >= 0x80) {
        uint32_t cp = 0;
        const int n = utf8_char(p + v, size - v, cp);
        if (n < 0) return npos;
        if (n == 0) bad("bytes that are no character of XML in UTF-8");
        v += size_t(n);
      } else {
        bad(c == '<' ? "'<' in an attribute value" : "a control character, which XML does not hold");
      }
    }
    if (v == size) return npos;
    const bool declaration = plain && qname.size() <= kDeclarationHeld && ascii(qname) &&
                             (qname == "xmlns" || (qname.size() > 6 && qname.substr(0, 6) == "xmlns:")) &&
                             (v == i || v - 1 - name <= kDeclarationHeld);
    attrs_.push_back({qname, d.substr(i, v - i), declaration});
    if (!declaration && ++counted > kMaxAttributes) bad("a tag of more than " + std::to_string(kMaxAttributes) + " attributes");
    i = v + 1;
  }
  attribute_checks(element);
  if (where_ == Prolog) where_ = Content;
  // An empty element counts as a level, as a start tag with its end tag does.
  if (depth_ >= kMaxXmlDepth) bad("elements nested more than " + std::to_string(kMaxXmlDepth) + " levels deep");
  if (empty) {
    if (depth_ == 0) where_ = Epilog;
    return i + 1;
  }
  ++depth_;
  open_names_.append(element);
  open_ends_.push_back(open_names_.size());
  return i + 1;
}

// The attributes of the tag read: unique by their names as written, and what the screen notes of
// them (the Strict names, a span or an array formula it clamps), from their values as libxml2
// gives them.
void XmlScan::attribute_checks(std::string_view element) {
  const size_t n = attrs_.size();
  if (n > 1 && n <= 16) {
    for (size_t a = 1; a < n; ++a)
      for (size_t b = 0; b < a; ++b)
        if (attrs_[a].name == attrs_[b].name) bad("the attribute " + std::string(attrs_[a].name) + " twice in one tag");
  } else if (n > 16) {
    names_.clear();
    names_.reserve(n);
    for (const Attr& a : attrs_)
      if (!names_.insert(a.name).second) bad("the attribute " + std::string(a.name.substr(0, 64)) + " twice in one tag");
  }
  const auto value = [&](const Attr& a) -> std::string_view {
    if (a.value.find_first_of("&\t\n\r") == npos) return a.value;
    decoded_.clear();
    for (size_t i = 0; i < a.value.size();) {
      const char c = a.value[i];
      if (c == '&') {
        i = reference(a.value, i, a.value.size(), true, &decoded_);
        continue;
      }
      decoded_ += space(static_cast<unsigned char>(c)) ? ' ' : c;
      i += c == '\r' && i + 1 < a.value.size() && a.value[i + 1] == '\n' ? 2 : 1;
    }
    return decoded_;
  };
  for (size_t i = 0; i < n && !strict_; ++i) {
    const std::string_view name = attrs_[i].name;
    if (name == "xmlns" || name.substr(0, 6) == "xmlns:" || local_name(name) == "Type")
      strict_ = value(attrs_[i]).substr(0, xlsx::kStrictNames.size()) == xlsx::kStrictNames;
  }
  const bool col = local_name(element) == "col";
  if (clamp_ || (!col && local_name(element) != "f")) return;
  // The first attribute of each local name, as the screen's clamps read them.
  const auto first = [&](std::string_view name) -> const Attr* {
    for (const Attr& a : attrs_)
      if (!a.declaration && local_name(a.name) == name) return &a;
    return nullptr;
  };
  if (col) {
    for (const char* bound : {"min", "max"})
      if (const Attr* a = first(bound); a && span_beyond_sheet(value(*a))) clamp_ = true;
    return;
  }
  const Attr* type = first("t");
  const Attr* ref = first("ref");
  if (type && value(*type) == "array" && ref) clamp_ = array_too_large(std::string(value(*ref)));
}

size_t XmlScan::end_tag(std::string_view d, size_t at, size_t gt) {
  const size_t name = name_end(d, at + 2, gt, true);
  size_t i = name;
  while (i < gt && space(static_cast<unsigned char>(d[i]))) ++i;
  if (name == at + 2 || i != gt) bad("an end tag without a name or with more than its name");
  const size_t begin = open_ends_.size() > 1 ? open_ends_[open_ends_.size() - 2] : 0;
  if (d.substr(at + 2, name - at - 2) != std::string_view(open_names_).substr(begin))
    bad("an end tag that names another element than the one open");
  return closed(begin, gt);
}

size_t XmlScan::closed(size_t begin, size_t gt) {
  open_names_.resize(begin);
  open_ends_.pop_back();
  if (--depth_ == 0) where_ = Epilog;
  return gt + 1;
}

XmlVerdict scan_verdict(std::string_view part, size_t piece) {
  XmlScan scan;
  for (size_t at = 0;; at += piece) {
    const std::string_view next = part.substr(std::min(at, part.size()), piece);
    const bool last = at + next.size() >= part.size();
    if (!scan.feed(next, last)) return {scan.fault()};
    if (last) return {"", scan.strict(), scan.clamp()};
  }
}

}  // namespace engine::files
