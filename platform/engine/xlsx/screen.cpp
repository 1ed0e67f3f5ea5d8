// The check every XLSX package passes before or as its parts are read. Each entry is inflated here
// first, with libzip and under limits (a header may declare any size), and each XML part is checked
// streaming, so that the check costs a fixed buffer whatever the package holds: the sheets and the
// shared strings here or as the tokenizer that reads them inflates them, in UTF-8 by the scan over
// their bytes (xml_scan.h; libxml2 reads a part it refuses again, for the words of the refusal),
// else by libxml2 (which reports what it refuses); the other parts by libxml2 in the pass of their
// reader (PartCheck with an XmlSink), once, and only when read.
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/file_formats.h"
#include "engine/package_format.h"
#include "engine/text_decoder.h"
#include "engine/unicode.h"
#include "engine/xlsx/line_ends.h"
#include "engine/xlsx/screen.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/xml_scan.h"

namespace engine::files {

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct ParserFree {
  void operator()(xmlParserCtxt* c) const {
    if (c) xmlFreeParserCtxt(c);
  }
};

// A zip over bytes the caller keeps; null (and `error` set) when libzip cannot read it.
std::unique_ptr<zip_t, ZipCloser> open_zip(std::string_view content, int flags, std::string& error) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(content.data(), content.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | flags, &err) : nullptr;
  if (!za) {
    error = zip_error_strerror(&err);
    if (src) zip_source_free(src);
  }
  zip_error_fini(&err);
  return std::unique_ptr<zip_t, ZipCloser>(za);
}

// Whether the package's headers agree in a form narrower than the one libzip's ZIP_CHECKCONS takes:
// one end record, at the very end, and the only one where libzip looks for it; 32-bit fields; no
// extra fields, comments or encryption; stored or deflated entries of printable ASCII names, none
// twice; each local header repeating its directory record field for field, before the directory.
// libzip's check then passes too, and the package is opened without it: the check reads each
// local header as a directory record, converting its time through the time zone (a look at
// /etc/localtime each). Any other package is opened with the check, as libzip judges it.
bool plainly_consistent(std::string_view z) {
  constexpr size_t kEnd = 22, kCentral = 46, kLocal = 30, kSearched = 65535 + 22 + 20;
  const auto u16 = [&](size_t at) { return uint32_t(uint8_t(z[at])) | uint32_t(uint8_t(z[at + 1])) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (z.size() < kEnd) return false;
  const size_t end = z.size() - kEnd;
  const size_t searched = z.size() > kSearched ? z.size() - kSearched : 0;
  if (z.find("PK\5\6", searched) != end || (end >= 20 && z.compare(end - 20, 4, "PK\6\7") == 0)) return false;
  const uint32_t entries = u16(end + 10), size = u32(end + 12), offset = u32(end + 16);
  if (u16(end + 4) || u16(end + 6) || u16(end + 8) != entries || u16(end + 20) || entries == 0xFFFF || offset > end ||
      end - offset != size)
    return false;
  std::set<std::string_view> names;
  size_t at = offset;
  for (uint32_t i = 0; i < entries; ++i) {
    if (at + kCentral > end || u32(at) != 0x02014B50) return false;
    const uint32_t flags = u16(at + 8), method = u16(at + 10), packed = u32(at + 20), inflated = u32(at + 24);
    const uint32_t name_size = u16(at + 28), local = u32(at + 42);
    if ((flags & ~6u) || (method != 0 && method != 8) || packed == 0xFFFFFFFF || inflated == 0xFFFFFFFF || u16(at + 30) ||
        u16(at + 32) || u16(at + 34) || at + kCentral + name_size > end)
      return false;
    const std::string_view name = z.substr(at + kCentral, name_size);
    for (char c : name)
      if (c < 0x20 || c > 0x7E) return false;
    if (!names.insert(name).second || uint64_t(local) + kLocal + name_size + packed > offset || u32(local) != 0x04034B50 ||
        u16(local + 4) > u16(at + 6) || z.compare(local + 6, 22, z.substr(at + 8, 22)) != 0 || u16(local + 28) ||
        z.compare(local + kLocal, name_size, name) != 0)
      return false;
    at += kCentral + name_size;
  }
  return at == end;
}

// The package opened with libzip's consistency check, or without it where plainly_consistent.
std::unique_ptr<zip_t, ZipCloser> open_consistent(std::string_view content, std::string& error) {
  return open_zip(content, plainly_consistent(content) ? 0 : ZIP_CHECKCONS, error);
}

std::string part_name(const char* name) { return std::string("the part \"") + name + "\""; }

// ---- spans and areas clamped before the sheet's reader reads them ---------------------------------
// A column span (<col min max>) beyond the sheet's columns names columns no sheet has, and an array
// formula's results fill its whole ref, so an array over most of the sheet would cost memory and time
// without bound. Spans are clamped to the last column; an array formula
// over more than kMaxArrayCells cells is taken out, its cells keeping their cached values.
constexpr int64_t kMaxArrayCells = int64_t(1) << 20;

// A span's bound as the screen reads it: an optional sign, then digits up to the first other
// character ("+5", "05", "5.9" and "5e2" are all 5), saturated far past the sheet rather than cut;
// -1 for no digits. The limit is applied to that value, whatever the spelling.
int64_t number_of(std::string_view v) {
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  int64_t n = 0;
  size_t digits = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits)
    n = std::min<int64_t>(n * 10 + (v[i] - '0'), int64_t(1) << 40);
  if (digits == 0) return -1;
  return negative ? -n : n;
}

}  // namespace

bool span_beyond_sheet(std::string_view value) { return number_of(value) > int64_t(kMaxColumn) + 1; }

std::string clamped_span() { return std::to_string(kMaxColumn + 1); }

std::string span_clamped_note(const std::string& part, std::string_view attribute, std::string_view value) {
  return part + ": a column span " + std::string(attribute) + "=\"" + std::string(value) +
         "\" is clamped to the sheet's last column";
}

std::string array_taken_out_note(const std::string& part, std::string_view ref) {
  return part + ": the array formula over " + std::string(ref) + " covers more than " + std::to_string(kMaxArrayCells) +
         " cells; its cells keep their values";
}

bool array_too_large(std::string_view ref) {
  // The corners may come in either order.
  size_t colon = ref.find(':');
  CellPos from, to;
  if (colon != std::string_view::npos && try_parse_cell_name(ref.substr(0, colon), from) &&
      try_parse_cell_name(ref.substr(colon + 1), to))
    return (int64_t(std::abs(to.row - from.row)) + 1) * (int64_t(std::abs(to.column - from.column)) + 1) > kMaxArrayCells;
  Area a;
  try {
    a = parse_area(ref);
  } catch (const EngineError&) {
    return false;  // left to the reader, which refuses what it cannot read
  }
  return a.cell_count() > kMaxArrayCells;
}

namespace {

using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

bool needs_clamp(std::string_view element, const Attributes& attrs) {
  auto value = [&](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& a : attrs)
      if (a.first == name) return a.second;
    return std::nullopt;
  };
  if (element == "col") {
    for (const char* name : {"min", "max"})
      if (auto v = value(name); v && span_beyond_sheet(*v)) return true;
  } else if (element == "f") {
    auto t = value("t"), ref = value("ref");
    if (t && *t == "array" && ref && array_too_large(*ref)) return true;
  }
  return false;
}

// One start tag of a well-formed part: where it is, its local name, its attributes with the place
// of each value.
struct Tag {
  size_t start = 0, end = 0;  // '<' and one past '>'
  std::string_view local;
  bool self_closing = false;
  struct Attr {
    std::string_view name, local, value;  // name: as written, with its prefix
    size_t value_at;
  };
  std::vector<Attr> attrs;
};

// The next start tag at or after `at` (comments, CDATA, processing instructions and end tags
// skipped); false at the end. The part is known to be well-formed.
bool next_start_tag(std::string_view text, size_t at, Tag& tag) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    std::string_view rest = text.substr(at);
    const char* closer = rest.compare(0, 4, "<!--") == 0                                  ? "-->"
                         : rest.compare(0, 9, "<![CDATA[") == 0                           ? "]]>"
                         : rest.compare(0, 2, "<?") == 0                                  ? "?>"
                         : rest.compare(0, 2, "</") == 0 || rest.compare(0, 2, "<!") == 0 ? ">"
                                                                                          : nullptr;
    if (closer) {
      size_t skip_to = text.find(closer, at + 1);
      if (skip_to == std::string_view::npos) return false;
      at = skip_to + std::strlen(closer);
      continue;
    }
    tag = Tag();
    tag.start = at;
    size_t i = at + 1;
    while (i < text.size() && !is_space(text[i]) && text[i] != '>' && text[i] != '/') ++i;
    tag.local = local_name(text.substr(at + 1, i - at - 1));
    while (i < text.size()) {
      while (i < text.size() && is_space(text[i])) ++i;
      if (i >= text.size()) return false;
      if (text[i] == '>' || text[i] == '/') {
        tag.self_closing = text[i] == '/';
        size_t close = text.find('>', i);
        if (close == std::string_view::npos) return false;
        tag.end = close + 1;
        return true;
      }
      size_t name_start = i;
      while (i < text.size() && text[i] != '=' && !is_space(text[i])) ++i;
      std::string_view name = text.substr(name_start, i - name_start);
      i = text.find_first_of("\"'", i);
      if (i == std::string_view::npos) return false;
      char quote = text[i];
      size_t close = text.find(quote, i + 1);
      if (close == std::string_view::npos) return false;
      tag.attrs.push_back({name, local_name(name), text.substr(i + 1, close - i - 1), i + 1});
      i = close + 1;
    }
    return false;
  }
  return false;
}

// The part with its spans clamped and its oversized array formulas taken out; what was done, for
// the load's warnings.
std::string clamped(std::string_view text, const std::string& part, std::vector<std::string>& notes) {
  std::string out;
  size_t copied = 0, at = 0;
  Tag tag;
  while (next_start_tag(text, at, tag)) {
    at = tag.end;
    Attributes attrs;
    for (const Tag::Attr& a : tag.attrs) attrs.emplace_back(a.local, a.value);
    if (!needs_clamp(tag.local, attrs)) continue;
    if (tag.local == "col") {
      for (const Tag::Attr& a : tag.attrs) {
        if ((a.local != "min" && a.local != "max") || !span_beyond_sheet(a.value)) continue;
        out.append(text.substr(copied, a.value_at - copied));
        out += clamped_span();
        copied = a.value_at + a.value.size();
        notes.push_back(span_clamped_note(part, a.local, a.value));
      }
      continue;
    }
    // <f t="array" ref="..."> ... </f>, or empty: the cell keeps its cached value.
    size_t end = tag.end;
    if (!tag.self_closing) {
      size_t close = text.find("</", tag.end);
      end = close == std::string_view::npos ? text.size() : text.find('>', close) + 1;
    }
    std::string ref;
    for (const Tag::Attr& a : tag.attrs)
      if (a.local == "ref") ref = std::string(a.value);
    out.append(text.substr(copied, tag.start - copied));
    copied = end;
    at = end;
    notes.push_back(array_taken_out_note(part, ref));
  }
  out.append(text.substr(copied));
  return out;
}

// ---- encodings and the Strict form, made the one form the readers take -----------------------------
// A part may be written in any encoding XML allows, and a Strict package names the format's
// namespaces and relationship types by other URIs than a Transitional one. Every reader after the
// screen (the sheet reader, the XML trees) takes UTF-8 and the Transitional names, so a
// part in another encoding is converted to UTF-8 (its declaration saying so) and the Strict names
// are rewritten where they stand (namespace declarations and relationship types); the content is
// otherwise the same, so Strict packages open as Transitional ones do.

// The encoding a part's first bytes give: its byte order mark, UTF-16 by the form of "<?", or the
// encoding its declaration names; "" for UTF-8 (and ASCII, a subset of it).
// The wide encoding a part's first bytes show: its byte order mark, or "<" in wide units.
std::optional<unicode::Wide> wide_of(std::string_view head) {
  using namespace std::string_view_literals;
  const unicode::ByteOrderMark mark = unicode::byte_order_mark(head);
  if (mark.kind == unicode::ByteOrderMark::Wide) return mark.wide;
  const std::string_view first = head.substr(0, 4);
  if (first == "<\0\0\0"sv) return unicode::Wide::Utf32LE;
  if (first == "\0\0\0<"sv) return unicode::Wide::Utf32BE;
  if (first.substr(0, 2) == "<\0"sv) return unicode::Wide::Utf16LE;
  if (first.substr(0, 2) == "\0<"sv) return unicode::Wide::Utf16BE;
  return std::nullopt;
}

// The encoding the declaration at the start of `head` names as written ("" for none).
std::string declared_encoding(std::string_view head) {
  if (head.substr(0, 5) != "<?xml") return "";
  const std::string_view decl = head.substr(0, head.find("?>"));
  size_t at = decl.find("encoding");
  if (at == std::string_view::npos || (at = decl.find_first_of("\"'", at)) == std::string_view::npos) return "";
  const size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return "";
  return std::string(decl.substr(at + 1, close - at - 1));
}

std::string encoding_of(std::string_view head) {
  if (const std::optional<unicode::Wide> wide = wide_of(head)) return unicode::name_of(*wide);
  if (unicode::byte_order_mark(head).kind == unicode::ByteOrderMark::Utf8) return "";
  const std::string name = declared_encoding(head);
  std::string folded;
  for (char c : name)
    if (c != '-' && c != '_') folded += ascii_lower(c);
  return folded == "utf8" || folded == "usascii" || folded == "ascii" ? "" : name;
}

constexpr std::string_view kStrict = xlsx::kStrictNames;

// The Transitional name of a Strict namespace or relationship type ("" when it is none): the
// longest entry that starts the URI, followed by nothing or by '/' and a type's name (the table
// holds the longer entries first).
std::string transitional_name(std::string_view uri) {
  for (const auto& [strict, transitional] : xlsx::kStrictToTransitional)
    if (uri.substr(0, strict.size()) == strict && (uri.size() == strict.size() || uri[strict.size()] == '/'))
      return std::string(transitional) + std::string(uri.substr(strict.size()));
  return {};
}

// A part in UTF-8 with the Transitional names: `encoding` is what encoding_of() gave ("" for UTF-8);
// `decoded` when `raw` is already its UTF-8 (a wide part decoded as it was screened).
std::string normalised(std::string raw, const std::string& encoding, bool decoded, const std::string& part,
                       const std::string& shown) {
  std::string text;
  if (encoding.empty()) {
    text = std::move(raw);
  } else {
    if (decoded) {
      text = std::move(raw);
    } else if (const std::optional<unicode::Wide> wide = wide_of(raw)) {
      unicode::WideDecoder decoder(*wide);
      if (!decoder.feed(raw, text) || !decoder.finish())  // the screen has passed it: never so
        fail(ErrorKind::FileFormat, "open", shown, part + " holds " + decoder.fault() + ", which is no character");
    } else if (size_t bad = 0; !text_to_utf8(raw, encoding, text, bad)) {
      fail(ErrorKind::FileFormat, "open", shown,
           part + " holds bytes that are not valid in its encoding \"" + encoding + "\" (at byte " + std::to_string(bad) + ")");
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // The declaration names the encoding the text is now in.
    if (text.compare(0, 5, "<?xml") == 0) {
      const size_t end = text.find("?>");
      const size_t at = text.substr(0, end).find("encoding");
      const size_t open = at == std::string::npos ? at : text.find_first_of("\"'", at);
      const size_t close = open == std::string::npos ? open : text.find(text[open], open + 1);
      if (close != std::string::npos && close < end) text.replace(open + 1, close - open - 1, "UTF-8");
    }
  }
  if (text.find(kStrict) == std::string::npos) return text;
  std::string out;
  size_t copied = 0, at = 0;
  Tag tag;
  while (next_start_tag(text, at, tag)) {
    at = tag.end;
    for (const Tag::Attr& a : tag.attrs) {
      const bool names = a.name == "xmlns" || a.name.substr(0, 6) == "xmlns:" || a.name == "Type";
      const std::string name = names ? transitional_name(a.value) : std::string();
      if (name.empty()) continue;
      out.append(text, copied, a.value_at - copied);
      out += name;
      copied = a.value_at + a.value.size();
    }
  }
  out.append(text, copied, std::string::npos);
  return out;
}

// Whether a part's first piece holds a CR that XML reads as a line end: those in the white space of
// its prolog (after the declaration, where Excel writes CR LF) are seen by no reader; `settled` is
// false when the piece ends before its root element starts (the next pieces are then looked at whole).
bool holds_line_end(std::string_view text, bool& settled) {
  settled = false;
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return false;
    const char* end = text.compare(at, 2, "<?") == 0 ? "?>" : text.compare(at, 4, "<!--") == 0 ? "-->"
                                                                                               : nullptr;
    if (!end) break;
    const size_t close = text.find(end, at);
    if (close == std::string_view::npos) return false;
    if (text.substr(at, close - at).find('\r') != std::string_view::npos) return true;
    at = close + std::strlen(end);
  }
  settled = true;
  return text.find('\r', at) != std::string_view::npos;
}

// What libxml2 reports while it reads one part; a DTD stops it at once, and so does an element
// nested past kMaxXmlDepth.
struct XmlCheck {
  bool dtd = false;
  int depth = 0;
  bool too_deep = false;
  bool clamp = false;         // the part holds a span or an area the readers must not see as it is
  bool strict = false;        // the part names a namespace or a relationship type of the Strict form
  bool line_ends = false;     // the part holds a CR, which XML reads as a line end (line_ends.h)
  std::string root;           // the name of the part's root element, as written
  std::string bad_reference;  // a character reference in a processing instruction that is no character
  XmlSink* sink = nullptr;    // handed the part as it is read, when given
  // Of the tag being read, kept from tag to tag so that reading one allocates nothing.
  Attributes attributes;
  XmlSink::Attributes local;
  std::vector<std::string> values;  // of the attributes `local` gives otherwise than written
};

void on_processing_instruction(void* ctx, const xmlChar*, const xmlChar* data) {
  auto* parser = static_cast<xmlParserCtxt*>(ctx);
  auto* check = static_cast<XmlCheck*>(parser->_private);
  if (data) check->bad_reference = bad_character_reference(reinterpret_cast<const char*>(data));
  if (!check->bad_reference.empty()) xmlStopParser(parser);
}

void on_internal_subset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxt*>(ctx);
  static_cast<XmlCheck*>(parser->_private)->dtd = true;
  xmlStopParser(parser);
}

// libxml2 reads each part through its first (namespace-less) interface: its namespace lookups walk
// every declaration in scope, so that a tag of 10,000 declarations made each element below it cost
// 10,000 steps. Names arrive as written, with their prefixes.
void on_start_element(void* ctx, const xmlChar* name, const xmlChar** attributes) {
  auto* parser = static_cast<xmlParserCtxt*>(ctx);
  auto* check = static_cast<XmlCheck*>(parser->_private);
  if (++check->depth > kMaxXmlDepth) {
    check->too_deep = true;
    xmlStopParser(parser);
    return;
  }
  if (check->depth == 1 && check->root.empty()) check->root = reinterpret_cast<const char*>(name);
  const auto value_of = [](const xmlChar* v) { return std::string_view(v ? reinterpret_cast<const char*>(v) : ""); };
  for (const xmlChar** a = attributes; a && a[0] && !check->strict; a += 2) {  // a declaration, or a relationship's Type
    const std::string_view n = value_of(a[0]);
    check->strict = (n == "xmlns" || n.substr(0, 6) == "xmlns:" || local_name(n) == "Type") &&
                    value_of(a[1]).substr(0, kStrict.size()) == kStrict;
  }
  const std::string_view element = local_name(reinterpret_cast<const char*>(name));
  // The attributes as views, for what reads them: most tags of a sheet need none.
  const bool clamps = !check->clamp && (element == "col" || element == "f");
  if (!check->sink && !clamps) return;
  Attributes& attrs = check->attributes;
  attrs.clear();
  for (const xmlChar** a = attributes; a && a[0]; a += 2) attrs.emplace_back(value_of(a[0]), value_of(a[1]));
  if (check->sink) {
    // libxml2 gives an ampersand of a value, however written, as "&#38;" (it leaves references to
    // entities in values for a tree to tell apart; no other '&' reaches a value).
    XmlSink::Attributes& local = check->local;
    std::vector<std::string>& values = check->values;
    local.clear();
    values.clear();
    values.reserve(attrs.size());  // `local` holds views of them
    for (const auto& [n, v] : attrs) {
      if (n == "xmlns" || n.substr(0, 6) == "xmlns:") continue;
      local.emplace_back(local_name(n), v);
      std::string type;  // a Strict relationship type by its Transitional name
      if (n == "Type" && v.substr(0, kStrict.size()) == kStrict && !(type = transitional_name(v)).empty()) {
        local.back().second = values.emplace_back(std::move(type));
      } else if (v.find('&') != std::string_view::npos) {
        std::string& value = values.emplace_back(v);
        for (size_t at = 0; (at = value.find("&#38;", at)) != std::string::npos; ++at) value.replace(at, 5, "&");
        local.back().second = value;
      }
    }
    check->sink->start(element, local);
  }
  if (!clamps) return;
  for (auto& a : attrs) a.first = local_name(a.first);
  check->clamp = needs_clamp(element, attrs);
}

void on_end_element(void* ctx, const xmlChar*) {
  auto* check = static_cast<XmlCheck*>(static_cast<xmlParserCtxt*>(ctx)->_private);
  --check->depth;
  if (check->sink) check->sink->end();
}

// Text and CDATA, for a sink (the check alone asks for neither).
void on_characters(void* ctx, const xmlChar* text, int length) {
  auto* check = static_cast<XmlCheck*>(static_cast<xmlParserCtxt*>(ctx)->_private);
  check->sink->text(std::string_view(reinterpret_cast<const char*>(text), size_t(length)));
}

// A SAX handler of the first interface, for the callbacks above.
xmlSAXHandler check_handler() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = 1;
  sax.internalSubset = on_internal_subset;
  sax.startElement = on_start_element;
  sax.endElement = on_end_element;
  sax.processingInstruction = on_processing_instruction;
  return sax;
}

// libxml2's first interface checks each attribute of a tag against every one before it by its text,
// which costs a tag of many declarations their number squared. So the namespace declarations of a
// UTF-8 part are blanked before libxml2 reads it (replaced by spaces, line ends kept, so that the
// lines and columns of its messages stay): each declaration of plain ASCII, spaced from what stands
// around it, its repeats in one tag refused here, and its URI checked for the Strict names. Any
// other form (a reference in the value, a byte past ASCII, a missing quote) reaches libxml2 as
// written, which judges it.
class DeclarationBlanker {
 public:
  explicit DeclarationBlanker(XmlCheck& check) : check_(check) {}

  // The bytes libxml2 is given for `in`, onto `out` (some held back until what follows is known).
  void feed(std::string_view in, std::string& out) {
    // Where the next declaration, comment, CDATA or processing instruction may start (npos: none):
    // each mark's next place is looked for again only once it is passed, so a piece is searched once.
    static constexpr std::string_view kMarks[] = {"xmlns", "<!", "<?"};
    size_t found[] = {in.find(kMarks[0]), in.find(kMarks[1]), in.find(kMarks[2])};
    const auto next_special = [&](size_t from) {
      size_t first = std::string_view::npos;
      for (size_t k = 0; k < 3; ++k) {
        if (found[k] < from) found[k] = in.find(kMarks[k], from);
        first = std::min(first, found[k]);
      }
      return first;
    };
    size_t special = next_special(0);
    for (size_t i = 0; i < in.size();) {
      // Between markup, what stands before the tag of the next one passes as it is: each '<' there
      // opens a tag that ends before the next '<'.
      if (state_ == Text && held_.empty()) {
        if (special < i) special = next_special(i);
        const size_t tag = in.rfind('<', special);
        if (tag != std::string_view::npos && tag > i) {
          count_attributes(in.substr(i, tag - i));
          out.append(in, i, tag - i);
          i = tag;
        }
      }
      // Most of a part at once: text up to the next markup, a value up to its quote, what is
      // skipped up to the first character of its end.
      const char until = state_ == Text ? '<' : state_ == Ordinary && quote_    ? quote_
                                              : state_ == Skip && matched_ == 0 ? skip_[0]
                                                                                : 0;
      size_t to = i;
      if (until) {
        to = std::min(in.find(until, i), in.size());
      } else if (state_ == TagName) {  // a name, up to a space or the tag's end
        while (to < in.size() && !is_space(in[to]) && in[to] != '>') ++to;
        tag_.append(in, i, std::min(to - i, kNameShown - std::min(kNameShown, tag_.size())));
      } else if (state_ == Ordinary) {  // an attribute's name, up to its value's quote
        while (to < in.size() && in[to] != '"' && in[to] != '\'' && in[to] != '>') ++to;
      }
      out.append(in, i, to - i);
      if ((i = to) == in.size()) break;
      step(in[i++], out);
    }
  }
  // The bytes still held, at the end of the part.
  void finish(std::string& out) {
    out += held_;
    held_.clear();
  }
  // A declaration repeated in one tag ("" for none).
  const std::string& repeated() const { return repeated_; }
  // The name of a tag of more than kMaxAttributes attributes, before its end is given on ("" for none).
  const std::string& crowded() const { return crowded_; }

 private:
  enum State { Text,
               Open,
               Skip,
               TagName,
               Between,
               Name,
               Equals,
               Value,
               After,
               Ordinary };
  static constexpr size_t kNameShown = 64;

  // The attributes of each tag of `text`, where no declaration, comment, CDATA or processing
  // instruction stands, so that each '<' opens a tag that ends before the next: a tag too short to
  // hold more than kMaxAttributes (of four bytes or more each) is passed over.
  void count_attributes(std::string_view text) {
    for (size_t at = text.find('<'); at != std::string_view::npos && crowded_.empty();) {
      const size_t next = text.find('<', at + 1);
      const std::string_view tag = text.substr(at, next - at);
      at = next;
      if (tag.size() <= 4 * kMaxAttributes || tag.substr(0, 2) == "</") continue;
      size_t count = 0;
      for (size_t q = tag.find_first_of("\"'>"); q != std::string_view::npos && tag[q] != '>' && count <= kMaxAttributes;) {
        const size_t close = tag.find(tag[q], q + 1);
        if (close == std::string_view::npos) break;
        ++count;
        q = tag.find_first_of("\"'>", close + 1);
      }
      if (count > kMaxAttributes) crowded_ = tag.substr(1, std::min(tag.find_first_of(" \t\r\n/>"), kNameShown + 1) - 1);
    }
  }

  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ':';
  }
  // The held bytes as they are: the attribute goes on as an ordinary one (inside its value when
  // `quote` is given).
  void pass(std::string& out, char quote) {
    if (state_ == Equals || state_ == Value || state_ == After) note(name_);
    out += held_;
    held_.clear();
    ordinary();
    quote_ = quote;
  }
  // An attribute libxml2 reads.
  void ordinary() {
    state_ = Ordinary;
    if (++attributes_ > kMaxAttributes && crowded_.empty()) crowded_ = tag_.empty() ? "without a name" : tag_;
  }
  void note(const std::string& name) {
    if (!seen_.insert(name).second && repeated_.empty()) repeated_ = name;
  }
  void skip(std::string_view until) {
    skip_ = until;
    matched_ = 0;
    state_ = Skip;
  }
  void step(char c, std::string& out) {
    switch (state_) {
    case Text:
      out += c;
      if (c == '<') state_ = Open, marked_ = 0;
      return;
    case Open:  // after '<': a comment, CDATA, a processing instruction, an end tag or a start tag
      out += c;
      mark_[marked_++] = c;
      if (marked_ == 1) {
        if (c == '?') return skip("?>");
        if (c == '/') return skip(">");
        if (c == '!') return;
        seen_.clear();
        attributes_ = 0;
        tag_.clear();
        if (!is_space(c) && c != '>') tag_ += c;
        state_ = c == '>' ? Text : is_space(c) ? Between
                                               : TagName;
        spaced_ = is_space(c);
        return;
      }
      if (std::string_view("!--").substr(0, marked_) == std::string_view(mark_, marked_)) {
        if (marked_ == 3) skip("-->");
        return;
      }
      if (std::string_view("![CDATA[").substr(0, marked_) == std::string_view(mark_, marked_)) {
        if (marked_ == 8) skip("]]>");
        return;
      }
      return skip(">");  // a document type declaration, which the screen refuses
    case Skip:
      out += c;
      if (c == skip_[matched_]) {
        if (++matched_ == skip_.size()) state_ = Text;
      } else if (!(matched_ == 2 && c == skip_[0] && skip_[1] == skip_[0])) {  // "--->" ends a comment
        matched_ = c == skip_[0] ? 1 : 0;
      }
      return;
    case TagName:
      out += c;
      if (c == '>') state_ = Text;
      if (is_space(c)) state_ = Between, spaced_ = true;
      return;
    case Between:
      if (is_space(c) || c == '/' || c == '>') {
        out += c;
        if (c == '>') state_ = Text;
        spaced_ = is_space(c);
        return;
      }
      if (spaced_ && c == 'x') {
        held_.assign(1, c);
        state_ = Name;
        return;
      }
      ordinary();
      quote_ = 0;
      return step(c, out);
    case Name: {
      const size_t n = held_.size() + 1;
      if (n <= 5 ? c == "xmlns"[n - 1] : n == 6 ? c == ':' || c == '=' || is_space(c)
                                                : n <= kDeclarationHeld && name_char(c)) {
        held_ += c;
        if (n == 6 && c != ':') name_ = "xmlns", equals_ = c == '=', state_ = Equals;
        return;
      }
      if (n > 7 && (c == '=' || is_space(c))) {
        name_ = held_;
        held_ += c;
        equals_ = c == '=';
        state_ = Equals;
        return;
      }
      pass(out, 0);
      return step(c, out);
    }
    case Equals:  // the declaration's name read: spaces, '=', spaces, then its quote
      if (is_space(c) || (c == '=' && !equals_) || (equals_ && (c == '"' || c == '\''))) {
        held_ += c;
        if (c == '=') equals_ = true;
        if (c == '"' || c == '\'') quote_ = c, value_.clear(), state_ = Value;
        return;
      }
      pass(out, 0);
      return step(c, out);
    case Value:
      if (c == quote_) {
        held_ += c;
        state_ = After;
        return;
      }
      if (c == '<' || c == '&' || static_cast<unsigned char>(c) >= 0x7F ||
          (static_cast<unsigned char>(c) < 0x20 && !is_space(c)) || held_.size() > kDeclarationHeld) {
        pass(out, quote_);
        return step(c, out);
      }
      held_ += c;
      value_ += c;
      return;
    case After:  // a whole declaration held: blanked when it is spaced from what follows
      if (is_space(c) || c == '/' || c == '>') {
        note(name_);
        if (value_.compare(0, kStrict.size(), kStrict) == 0) check_.strict = true;
        for (char& h : held_)
          if (h != '\n' && h != '\r') h = ' ';
        out += held_;
        held_.clear();
        state_ = Between;
        return step(c, out);
      }
      pass(out, 0);
      return step(c, out);
    case Ordinary:  // an attribute libxml2 judges, to the end of its quoted value
      out += c;
      if (quote_) {
        if (c == quote_) state_ = Between, spaced_ = false;
      } else if (c == '"' || c == '\'') {
        quote_ = c;
      } else if (c == '>') {
        state_ = Text;
      }
      return;
    }
  }

  XmlCheck& check_;
  State state_ = Text;
  size_t matched_ = 0;
  char mark_[8] = {};  // after '<', up to what it opens
  size_t marked_ = 0;
  std::string_view skip_;  // the text that ends what is skipped
  bool spaced_ = false, equals_ = false;
  char quote_ = 0;
  std::string held_, name_, value_, repeated_;
  std::set<std::string> seen_;  // the declarations of the tag read
  std::string tag_, crowded_;   // the name of the tag read (its first 64 bytes); of one of too many attributes
  size_t attributes_ = 0;       // of the tag read, declarations aside
};

// libxml2 writes some errors (a byte its encoding does not allow) to the standard error besides
// reporting them; a screen keeps them off it while it runs, the report stays.
void quiet(void*, const char*, ...) {}
class QuietErrors {
 public:
  QuietErrors() : saved_(xmlGenericError), context_(xmlGenericErrorContext) { xmlSetGenericErrorFunc(nullptr, quiet); }
  ~QuietErrors() { xmlSetGenericErrorFunc(context_, saved_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc saved_;
  void* context_;
};

// Whether libxml2 refused a part for ending with elements still open: its words for that ("Extra
// content at the end of the document") say otherwise.
bool cut_short(xmlParserCtxt* parser, const XmlCheck& check) {
  const xmlError* e = xmlCtxtGetLastError(parser);
  return e && e->code == XML_ERR_DOCUMENT_END && (check.depth > 0 || check.root.empty());
}

// libxml2's message without its trailing line break.
std::string xml_error_text(xmlParserCtxt* parser) {
  const xmlError* e = xmlCtxtGetLastError(parser);
  if (!e || !e->message) return "it is not well-formed";
  std::string m = e->message;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return "line " + std::to_string(e->line) + ": " + m;
}

// Whether an entry is an XML part: by its name, or (for a part of any name a relationship could
// point at) by content that starts like XML.
bool is_xml(const char* name, const char* head, size_t n) {
  size_t len = std::strlen(name);
  for (const char* ext : {".xml", ".rels", ".vml"}) {
    size_t e = std::strlen(ext);
    if (len >= e && std::memcmp(name + len - e, ext, e) == 0) return true;
  }
  size_t i = 0;
  if (n >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) i = 3;
  if (n >= 2 && (std::memcmp(head, "\xFF\xFE", 2) == 0 || std::memcmp(head, "\xFE\xFF", 2) == 0)) return true;
  while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  return i < n && head[i] == '<';
}

// Whether an entry is a legacy drawing (VML): programs write those as the HTML of their time (a
// caption's unclosed <br>), and their one reader reads them as text, so they are inflated under the
// limits as every entry is, and never parsed as XML.
bool legacy_drawing(const char* name) {
  const size_t len = std::strlen(name);
  return len >= 4 && ascii_equal_ignoring_case(std::string_view(name + len - 4, 4), ".vml");
}

// What the screen holds of the parts it does not rewrite, in all: within it, the readers take a part
// as the screen inflated it; past it, each part is inflated again where it is read.
constexpr uint64_t kHeldBytes = 16 * kMiB;

// The whole of an entry the screen has passed.
// `size`, what it inflates to, is the room it takes; a part in UTF-16 or UTF-32 (`wide`) is decoded
// to UTF-8 as it inflates.
std::string entry_text(zip_t* za, zip_uint64_t index, uint64_t size, std::optional<unicode::Wide> wide = std::nullopt) {
  std::unique_ptr<zip_file_t, EntryCloser> f(za ? zip_fopen_index(za, index, 0) : nullptr);
  std::string out;
  out.reserve(size_t(wide ? size / 2 : size));
  std::optional<unicode::WideDecoder> decoder;
  if (wide) decoder.emplace(*wide);
  char buf[65536];
  zip_int64_t n;
  while (f && (n = zip_fread(f.get(), buf, sizeof buf)) > 0)
    if (!decoder)
      out.append(buf, size_t(n));
    else if (!decoder->feed(std::string_view(buf, size_t(n)), out))  // the screen has passed it: never so
      break;
  return out;
}

// What of a part's bytes is no character of its encoding ("" for UTF-8, else the name it declares),
// as a refusal names it after the part; "" when every byte is. Asked only once libxml2 has refused
// the part, whose own words for it name neither the encoding nor the place.
std::string encoding_fault(std::string_view raw, const std::string& encoding) {
  char hex[16];
  if (encoding.empty()) {
    for (size_t i = 0; i < raw.size();) {
      const unicode::Utf8Char c = unicode::utf8_at(raw, i);
      if (c.length == 0 || unicode::is_surrogate(c.code)) {
        std::snprintf(hex, sizeof hex, c.length ? "0x%04X" : "0x%02X", unsigned(c.code));
        return std::string(c.length ? "the surrogate " : "the byte ") + hex + " at byte " + std::to_string(i) +
               ", which is no character in its encoding UTF-8";
      }
      i += c.length;
    }
    return {};
  }
  // A wide encoding declared over bytes that are not wide: libxml2 names that itself.
  std::string folded;
  for (char c : encoding.substr(0, 8))
    if (c != '-' && c != '_') folded += ascii_lower(c);
  for (std::string_view wide : {"utf16", "utf32", "ucs2", "ucs4"})
    if (std::string_view(folded).substr(0, wide.size()) == wide) return {};
  std::string text;
  size_t bad = 0;
  if (text_to_utf8(raw, encoding, text, bad) || bad == std::string::npos) return {};
  const std::string what = bad >= raw.size() ? std::string("a sequence cut short")
                                             : (std::snprintf(hex, sizeof hex, "0x%02X", unsigned(static_cast<unsigned char>(raw[bad]))),
                                                std::string("the byte ") + hex);
  return what + " at byte " + std::to_string(bad) + ", which is no character in its encoding \"" + encoding + "\"";
}

}  // namespace

// A zip compression method as the format's list names it.
static std::string method_name(zip_uint16_t method) {
  static const std::pair<zip_uint16_t, const char*> kNames[] = {
    {1, "shrink"}, {6, "implode"}, {9, "deflate64"}, {10, "PKWARE implode"}, {12, "bzip2"}, {14, "LZMA"}, {18, "IBM TERSE"}, {19, "IBM LZ77"}, {93, "Zstandard"}, {94, "MP3"}, {95, "xz"}, {96, "JPEG"}, {97, "WavPack"}, {98, "PPMd"}, {99, "AES encryption"}};
  for (const auto& [id, name] : kNames)
    if (id == method) return std::string(name) + " (method " + std::to_string(method) + ")";
  return "the compression method " + std::to_string(method);
}

// ---- a part checked as it inflates -----------------------------------------------------------------

struct PartCheck::State {
  std::string shown, name, part;  // the file as errors name it; the part's name; "the part \"name\""
  zip_t* za;                      // the package, and the part's entry and size in it
  zip_uint64_t index;
  uint64_t size;
  XmlCheck check;
  xmlSAXHandler sax = check_handler();
  std::unique_ptr<xmlParserCtxt, ParserFree> parser;
  std::optional<XmlScan> scan;                  // of a part in UTF-8 no sink reads: libxml2 reads it only when it fails
  std::string encoding;                         // "" for UTF-8
  std::optional<unicode::WideDecoder> decoder;  // of a part in UTF-16 or UTF-32
  std::unique_ptr<TextDecoder> converter;       // of a part in another encoding
  std::optional<DeclarationBlanker> blanker;
  std::string decoded, fed;  // of the piece read: as UTF-8, and what libxml2 is given
  bool prolog = true;        // no piece has shown where the root element starts yet
  QuietErrors quiet;

  [[noreturn]] void refuse(const std::string& what) const { fail(ErrorKind::FileFormat, "open", shown, what); }
  void start_libxml2(XmlSink* sink);
  void feed_libxml2(std::string_view chunk, bool last);
  [[noreturn]] void refuse_scanned() const;
};

void PartCheck::State::start_libxml2(XmlSink* sink) {
  if (sink) {
    check.sink = sink;
    sax.characters = sax.ignorableWhitespace = sax.cdataBlock = on_characters;
  }
  parser.reset(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, name.c_str()));
  if (!parser) throw std::bad_alloc();
  parser->_private = &check;
  // No network, no entity substitution, no messages on the standard error; a part in another
  // encoding than UTF-8 reaches libxml2 decoded, whatever its declaration says (libxml2's own
  // conversion cuts the output of a stateful converter and reads another text).
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    (decoder || converter ? XML_PARSE_IGNORE_ENC : 0));
  blanker.emplace(check);
}

void PartCheck::State::feed_libxml2(std::string_view chunk, bool last) {
  // libxml2 is given the piece in slices, so that what it keeps of its input stays small.
  constexpr size_t kSlice = 16 * 1024;
  size_t at = 0;
  do {
    std::string_view slice = chunk.substr(at, kSlice);
    at += slice.size();
    const bool end = last && at == chunk.size();
    fed.clear();
    blanker->feed(slice, fed);
    if (end) blanker->finish(fed);
    slice = fed;
    if (!blanker->crowded().empty())
      refuse(part + " gives the element " + blanker->crowded() + " more than " + std::to_string(kMaxAttributes) +
             " attributes, which no XLSX part does");
    int rc = xmlParseChunk(parser.get(), slice.data(), int(slice.size()), end);
    if (!blanker->repeated().empty())
      refuse(part + " is not well-formed XML (the namespace declaration " + blanker->repeated() + " is repeated in one tag)");
    if (check.dtd) refuse(part + " holds a document type declaration (DTD); XLSX parts never hold one and none is read");
    if (check.too_deep)
      refuse(part + " nests elements more than " + std::to_string(kMaxXmlDepth) + " levels deep, which no XLSX part does");
    if (!check.bad_reference.empty())
      refuse(part + " is not well-formed XML (a processing instruction holds " + check.bad_reference + ", which names no character)");
    if (rc != 0 || !parser->wellFormed) {
      if (!decoder && !converter)
        if (const std::string fault = encoding_fault(entry_text(za, index, size), encoding); !fault.empty())
          refuse(part + " holds " + fault);
      if (end && cut_short(parser.get(), check))
        refuse(part + " is cut short: it ends " +
               (check.root.empty() ? "before its root element" : "before its element " + check.root + " is closed"));
      refuse(part + " is not well-formed XML (" + xml_error_text(parser.get()) + ")");
    }
  } while (at < chunk.size());
}

// A part the scan refused, read again from its start by libxml2 for the words of the refusal; the
// scan's own stand when libxml2 passes it.
void PartCheck::State::refuse_scanned() const {
  std::unique_ptr<zip_file_t, EntryCloser> f(za ? zip_fopen_index(za, index, 0) : nullptr);
  if (f) {
    State again;
    again.shown = shown;
    again.name = name;
    again.part = part;
    again.za = za;
    again.index = index;
    again.size = size;
    again.start_libxml2(nullptr);
    std::string piece(64 * 1024, '\0');
    zip_int64_t n;
    while ((n = zip_fread(f.get(), piece.data(), piece.size())) > 0) again.feed_libxml2(std::string_view(piece.data(), size_t(n)), false);
    if (n == 0) again.feed_libxml2({}, true);
  }
  refuse(part + " " + scan->fault());
}

PartCheck::PartCheck(const std::string& shown, const char* name, std::string_view head, zip_t* za, zip_uint64_t index,
                     uint64_t size, XmlSink* sink)
    : s_(new State) {
  State& s = *s_;
  s.shown = shown;
  s.name = name;
  s.part = part_name(name);
  s.za = za;
  s.index = index;
  s.size = size;
  // An encoding the readers cannot convert from is refused by its name, before libxml2 reads it.
  s.encoding = encoding_of(head);
  if (const std::optional<unicode::Wide> wide = wide_of(head)) {
    s.decoder.emplace(*wide);
  } else if (!s.encoding.empty()) {
    s.converter = std::make_unique<TextDecoder>(s.encoding);
    if (!s.converter->ok())
      s.refuse(s.part + " declares the encoding \"" + s.encoding + "\", which the reader does not know");
  }
  // A part in UTF-8 that no sink reads is checked by the scan over its bytes alone.
  const std::string declared = declared_encoding(head);
  if (!sink && !s.decoder && !s.converter &&
      (declared.empty() || ascii_equal_ignoring_case(declared, "UTF-8") || ascii_equal_ignoring_case(declared, "UTF8")))
    s.scan.emplace();
  else
    s.start_libxml2(sink);
}

PartCheck::~PartCheck() = default;

std::string_view PartCheck::feed(std::string_view chunk, bool last) {
  State& s = *s_;
  if (s.decoder) {
    s.decoded.clear();
    if (!s.decoder->feed(chunk, s.decoded) || (last && !s.decoder->finish()))
      s.refuse(s.part + " holds " + s.decoder->fault() + ", which is no character in its encoding " +
               unicode::name_of(s.decoder->encoding()));
    chunk = s.decoded;
  } else if (s.converter) {
    s.decoded.clear();
    if (!s.converter->feed(chunk, last, s.decoded)) {
      const std::string fault = encoding_fault(entry_text(s.za, s.index, s.size), s.encoding);
      s.refuse(s.part + " holds " + (fault.empty() ? "bytes that are not valid in its encoding \"" + s.encoding + "\"" : fault));
    }
    chunk = s.decoded;
  }
  if (s.prolog) {
    bool settled = false;
    s.check.line_ends = holds_line_end(chunk, settled) || s.check.line_ends;
    s.prolog = !settled;
  } else if (!s.check.line_ends && chunk.find('\r') != std::string_view::npos) {
    s.check.line_ends = true;
  }
  if (s.scan) {
    if (!s.scan->feed(chunk, last)) s.refuse_scanned();
  } else {
    s.feed_libxml2(chunk, last);
  }
  return chunk;
}

XmlVerdict libxml2_verdict(std::string_view part, size_t piece) {
  PartCheck::State s;
  s.shown = "the stream";
  s.name = "part.xml";
  s.part = part_name("part.xml");
  s.za = nullptr;
  s.index = s.size = 0;
  s.start_libxml2(nullptr);
  try {
    for (size_t at = 0;; at += piece) {
      const std::string_view next = part.substr(std::min(at, part.size()), piece);
      const bool last = at + next.size() >= part.size();
      s.feed_libxml2(next, last);
      if (last) return {"", s.check.strict, s.check.clamp};
    }
  } catch (const EngineError& e) {
    return {e.what()};
  }
}

bool PartCheck::in_pieces() const { return s_->encoding.empty() || s_->decoder; }
std::optional<unicode::Wide> PartCheck::wide() const {
  return s_->decoder ? std::optional<unicode::Wide>(s_->decoder->encoding()) : std::nullopt;
}
const std::string& PartCheck::encoding() const { return s_->encoding; }
bool PartCheck::rewritten() const { return clamp() || line_ends() || strict() || !s_->encoding.empty(); }
bool PartCheck::strict() const { return s_->scan ? s_->scan->strict() : s_->check.strict; }
bool PartCheck::line_ends() const { return s_->check.line_ends; }
bool PartCheck::clamp() const { return s_->scan ? s_->scan->clamp() : s_->check.clamp; }

namespace {

// The screen of a package's entries, one by one (see screen_xlsx).
class Screen {
 public:
  Screen(zip_t* za, const std::string& shown, std::vector<std::string>& notes, const PackageLimits& limits)
      : za_(za), shown_(shown), notes_(notes), limits_(limits), buffer_(new char[64 * 1024]) {}

  // An entry inflated under the limits and, when it is XML, checked and held (within kHeldBytes).
  // With `may_defer`, an XML part past what is held that the readers take as it inflates (UTF-8 or
  // wide) is only looked at here: it is checked where it is read (PartCheck), or by screen_parts.
  void entry(zip_uint64_t i, bool may_defer) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE))
      refuse("the XLSX file is damaged (truncated or corrupted): entry " + std::to_string(i) + " of the zip cannot be read");
    const std::string part = part_name(st.name);
    // 1. What the headers declare, before anything is inflated: every part is read through the one
    // inflation the readers share (stored or deflated), so any other method is refused here, by name.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
      refuse(part + " is compressed with " + method_name(st.comp_method) +
             ", which the package reader does not take (only stored and deflated parts)");
    if (st.size > limits_.part_bytes)
      refuse(part + " inflates to " + std::to_string(st.size / kMiB) + " MB, over the limit of " +
             std::to_string(limits_.part_bytes / kMiB) + " MB a part may take");
    if (st.size > limits_.ratio_floor_bytes && st.size / (st.comp_size ? st.comp_size : 1) > limits_.ratio)
      refuse(part + " inflates " + std::to_string(st.size / (st.comp_size ? st.comp_size : 1)) +
             " times its compressed size, over the limit of " + std::to_string(limits_.ratio) + " (a zip bomb)");
    package_total_ += st.size;
    if (package_total_ > limits_.package_bytes)
      refuse("the package inflates to more than " + std::to_string(limits_.package_bytes / kMiB) + " MB, the limit a package may take");
    // 2. What the entry inflates to, never more than it declared; its XML read as it comes.
    std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen_index(za_, i, 0));
    if (!f) refuse("the XLSX file is damaged (truncated or corrupted): " + part + " cannot be inflated (" + zip_strerror(za_) + ")");
    std::optional<PartCheck> check;
    uint64_t inflated = 0;
    bool xml = false, first = true, unchecked = false;
    std::optional<std::string> held;  // the part as it inflates, within kHeldBytes
    // A legacy drawing is held as it inflates too, within what is held: its reader takes it as text
    // (the notes' boxes), so that it is not inflated again.
    std::optional<std::string> drawing;
    if (may_defer && legacy_drawing(st.name) && held_total_ + st.size <= kHeldBytes) {
      drawing.emplace().reserve(size_t(st.size));
      held_total_ += st.size;
    }
    while (true) {
      zip_int64_t n = zip_fread(f.get(), buffer_.get(), 64 * 1024);
      if (n < 0)
        refuse("the XLSX file is damaged (truncated or corrupted): " + part + " cannot be inflated (" +
               zip_file_strerror(f.get()) + ")");
      inflated += uint64_t(n);
      if (inflated > st.size)
        refuse("the XLSX file is damaged (truncated or corrupted): " + part + " inflates to more than its declared size");
      if (first) {
        first = false;
        xml = n > 0 && !legacy_drawing(st.name) && is_xml(st.name, buffer_.get(), size_t(n));
        if (!xml) {
          if (drawing) drawing->append(buffer_.get(), size_t(n));
          continue;
        }
        texts_.entries[st.name] = {i, st.size};
        const std::string_view head(buffer_.get(), size_t(n));
        const bool fits = may_defer && held_total_ + st.size <= kHeldBytes;
        // A part its reader takes as it inflates (UTF-8 or wide) is left to it: past what is held,
        // or when the pass that reads it checks it.
        const bool in_pieces = encoding_of(head).empty() || wide_of(head);
        if (may_defer && in_pieces && !fits) {
          texts_.deferred.insert(st.name);
          texts_.not_held.insert(st.name);
          deferred_.push_back(i);
          return;
        }
        unchecked = may_defer && in_pieces && !screened_first(st.name);
        if (!unchecked) check.emplace(shown_, st.name, head, za_, i, st.size);
        if (fits) {
          held.emplace().reserve(size_t(st.size));
          held_total_ += st.size;
        }
      }
      if (!xml) {
        if (drawing) drawing->append(buffer_.get(), size_t(n));
        if (n == 0) break;
        continue;
      }
      const std::string_view raw(buffer_.get(), size_t(n));
      if (unchecked) {
        held->append(raw);
        if (n == 0) break;
        continue;
      }
      const std::string_view chunk = check->feed(raw, n == 0);
      // A part in an encoding of iconv's is held as written and converted whole where it is rewritten.
      if (held) held->append(check->wide() || check->encoding().empty() ? chunk : raw);
      if (n == 0) break;
    }
    if (inflated != st.size)
      refuse("the XLSX file is damaged (truncated or corrupted): " + part + " inflates to less than its declared size");
    if (xml && !held && !texts_.parts.count(st.name)) texts_.not_held.insert(st.name);  // unless rewritten below
    if (drawing) texts_.parts.emplace(st.name, PartText{std::move(*drawing), false});
    if (unchecked) {
      texts_.unchecked.insert(st.name);
      texts_.parts.emplace(st.name, PartText{std::move(*held), false});
    } else if (check && check->rewritten())
      to_rewrite_.push_back({i, check->clamp(), check->line_ends(), check->strict(), check->encoding(), std::move(held),
                             check->wide(), st.size});
    else if (held)
      texts_.parts.emplace(st.name, PartText{std::move(*held), false});
  }

  // A part held as it inflated and not checked yet (PartTexts::unchecked), checked from that text as
  // entry() checks a part.
  // `sink`, when given, is handed the part in the same pass.
  void held(zip_uint64_t i, const std::string& name, std::string raw, XmlSink* sink = nullptr) {
    PartCheck check(shown_, name.c_str(), raw, za_, i, raw.size(), sink);
    std::string text;
    text.reserve(raw.size());
    constexpr size_t kPiece = 64 * 1024;
    for (size_t at = 0;; at += kPiece) {
      const std::string_view piece = std::string_view(raw).substr(std::min(at, raw.size()), kPiece);
      const bool last = at + piece.size() >= raw.size();
      text.append(check.feed(piece, last));  // UTF-8 or wide: what the check gives is the text
      if (last) break;
    }
    if (check.rewritten())
      to_rewrite_.push_back({i, check.clamp(), check.line_ends(), check.strict(), check.encoding(), std::move(text),
                             check.wide(), raw.size()});
    else
      texts_.parts.emplace(name, PartText{std::move(text), false});
  }

  // 3. Parts in UTF-8 with the Transitional names, line ends normalised, spans and areas clamped.
  PartTexts finish() {
    for (Rewrite& r : to_rewrite_) {
      std::string name = zip_get_name(za_, r.entry, 0);
      std::string text = r.held ? std::move(*r.held) : entry_text(za_, r.entry, r.size, r.wide);
      if (!r.encoding.empty() || r.strict)
        text = normalised(std::move(text), r.encoding, r.wide.has_value(), part_name(name.c_str()), shown_);
      if (r.line_ends) xlsx::normalise_line_ends(text);  // a raw CR read as XML reads it
      if (r.clamp) text = clamped(text, name, notes_);
      texts_.not_held.erase(name);
      texts_.parts.emplace(std::move(name), PartText{std::move(text), true});
    }
    to_rewrite_.clear();
    return std::move(texts_);
  }
  // The entries left to their readers, in the package's order.
  const std::vector<zip_uint64_t>& deferred() const { return deferred_; }

 private:
  [[noreturn]] void refuse(const std::string& what) const { fail(ErrorKind::FileFormat, "open", shown_, what); }

  struct Rewrite {
    zip_uint64_t entry;
    bool clamp, line_ends, strict;
    std::string encoding;             // "" for UTF-8
    std::optional<std::string> held;  // the part as it inflated (a wide one decoded), when held
    std::optional<unicode::Wide> wide;
    uint64_t size = 0;
  };
  zip_t* za_;
  const std::string& shown_;
  std::vector<std::string>& notes_;
  PackageLimits limits_;
  std::unique_ptr<char[]> buffer_;
  uint64_t package_total_ = 0, held_total_ = 0;
  std::vector<Rewrite> to_rewrite_;
  std::vector<zip_uint64_t> deferred_;
  PartTexts texts_;
  const QuietErrors quiet_errors_;
};

}  // namespace

bool screened_first(std::string_view part) {
  const size_t slash = part.rfind('/');
  const std::string_view folder = part.substr(0, slash + 1), file = part.substr(slash + 1);
  return folder == "xl/worksheets/" || file.substr(0, 13) == "sharedStrings";
}

OpenedPackage open_package(std::string_view content) {
  OpenedPackage out;
  auto checked = open_consistent(content, out.error);
  std::unique_ptr<zip_t, ZipCloser> loose;
  if (!checked) {
    std::string ignored;
    loose = open_zip(content, 0, ignored);
  }
  zip_t* za = checked ? checked.get() : loose.get();
  std::vector<std::string> names;
  if (!za || !entry_names(za, names)) {
    out.format = FileFormat::Xlsx;
  } else {
    // The content types say what kind of package it is within their first 64 KB.
    std::string types;
    read_entry(za, xlsx::kContentTypesPart, types, 64 * 1024);
    out.format = package_format(names, types);
  }
  if (checked) out.zip = std::shared_ptr<zip_t>(checked.release(), ZipCloser());
  return out;
}

PartTexts screen_xlsx(std::string_view content, const std::string& shown, std::vector<std::string>& notes,
                      const PackageLimits& limits, const OpenedPackage* opened) {
  auto refuse = [&](const std::string& what) { fail(ErrorKind::FileFormat, "open", shown, what); };
  std::string error;
  std::shared_ptr<zip_t> package;
  if (opened) {
    package = opened->zip;
    error = opened->error;
  } else {
    // Each entry's local header agrees with the central directory (open_consistent), which is what
    // the readers take, so every reader sees the same entries with the same sizes.
    package = std::shared_ptr<zip_t>(open_consistent(content, error).release(), ZipCloser());
  }
  if (!package) refuse("the XLSX file is damaged (truncated or corrupted): the zip archive cannot be read (" + error + ")");
  zip_t* za = package.get();
  zip_int64_t count = zip_get_num_entries(za, 0);
  xmlInitParser();
  Screen screen(za, shown, notes, limits);
  try {
    for (zip_int64_t i = 0; i < count; ++i) screen.entry(zip_uint64_t(i), true);
  } catch (const EngineError&) {
    // A part left to its reader before the one refused refuses the package first, as it would here.
    Screen again(za, shown, notes, limits);
    for (zip_uint64_t i : screen.deferred()) again.entry(i, false);
    throw;
  }
  PartTexts texts = screen.finish();
  texts.package = std::move(package);
  return texts;
}

void screen_parts(std::string_view content, const std::string& shown, PartTexts& texts, std::vector<std::string>& notes,
                  const std::vector<std::string>& names) {
  const auto left_to_reader = [&](const std::string& name) { return texts.deferred.count(name) || texts.unchecked.count(name); };
  if (std::none_of(names.begin(), names.end(), left_to_reader)) return;
  std::string error;
  if (!texts.package) texts.package = open_consistent(content, error);  // the screen's open, else one like it
  if (!texts.package) fail(ErrorKind::FileFormat, "open", shown, "the zip archive cannot be read again (" + error + ")");
  zip_t* za = texts.package.get();
  std::vector<std::pair<zip_uint64_t, std::string>> left;  // in the package's order, as the screen goes
  for (const std::string& name : names) {
    if (!left_to_reader(name)) continue;
    const zip_int64_t at = zip_name_locate(za, name.c_str(), ZIP_FL_ENC_RAW);
    if (at < 0) fail(ErrorKind::FileFormat, "open", shown, part_name(name.c_str()) + " cannot be found again");
    left.emplace_back(zip_uint64_t(at), name);
  }
  std::sort(left.begin(), left.end());
  Screen screen(za, shown, notes, {});
  for (const auto& [at, name] : left) {
    auto held = texts.parts.find(name);
    if (texts.unchecked.count(name) && held != texts.parts.end())
      screen.held(at, name, std::move(held->second.text));
    else
      screen.entry(at, false);
  }
  PartTexts checked = screen.finish();
  for (auto& [name, text] : checked.parts) {
    texts.not_held.erase(name);
    texts.parts.insert_or_assign(name, std::move(text));
  }
  for (const auto& [at, name] : left) {  // once every one passed
    texts.deferred.erase(name);
    texts.unchecked.erase(name);
  }
}

void screen_held(const std::string& shown, PartTexts& texts, const std::string& name, std::vector<std::string>& notes,
                 XmlSink& sink) {
  auto held = texts.parts.find(name);
  const PartTexts::Entry* entry = texts.entry(name);
  if (!texts.unchecked.count(name) || held == texts.parts.end() || !entry || !texts.package)
    throw std::logic_error("the part \"" + name + "\" is not held unchecked");
  Screen screen(texts.package.get(), shown, notes, {});
  screen.held(entry->index, name, std::move(held->second.text), &sink);
  PartTexts checked = screen.finish();
  texts.parts.erase(held);
  for (auto& [part, text] : checked.parts) texts.parts.insert_or_assign(part, std::move(text));
  texts.unchecked.erase(name);
}

bool entry_names(::zip* za, std::vector<std::string>& names) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, zip_uint64_t(i), 0);
    if (!name) return false;
    names.emplace_back(name);
  }
  return true;
}

void read_entry(::zip* za, const char* entry, std::string& bytes, uint64_t limit) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(za, entry, 0, &st) != 0) return;
  std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen(za, entry, 0));
  if (!f) return;
  char buf[16384];
  zip_int64_t n;
  while ((n = zip_fread(f.get(), buf, sizeof buf)) > 0 && bytes.size() < limit)
    bytes.append(buf, size_t(std::min<uint64_t>(uint64_t(n), limit - bytes.size())));
}

}  // namespace engine::files

namespace engine {

void check_xml_document(std::string_view text, const std::string& item) {
  files::XmlCheck check;
  xmlSAXHandler sax = files::check_handler();
  std::unique_ptr<xmlParserCtxt, files::ParserFree> parser(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
  if (!parser) throw std::bad_alloc();
  parser->_private = &check;
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (text.size() > size_t(INT32_MAX)) throw_argument(item + " is larger than 2 GiB");
  files::DeclarationBlanker blanker(check);
  std::string fed;
  blanker.feed(text, fed);
  blanker.finish(fed);
  if (!blanker.crowded().empty())
    throw_argument(item + " gives the element " + blanker.crowded() + " more than " + std::to_string(files::kMaxAttributes) +
                   " attributes");
  const int rc = xmlParseChunk(parser.get(), fed.data(), int(fed.size()), 1);
  if (!blanker.repeated().empty())
    throw_argument(item + " is not well-formed XML (the namespace declaration " + blanker.repeated() + " is repeated in one tag)");
  if (check.dtd) throw_argument(item + " holds a document type declaration (DTD), which a package part cannot hold");
  if (check.too_deep) throw_argument(item + " nests elements more than " + std::to_string(files::kMaxXmlDepth) + " levels deep");
  if (rc != 0 || !parser->wellFormed || !check.bad_reference.empty())
    throw_argument(item + " is not well-formed XML (" +
                   (check.bad_reference.empty() ? files::xml_error_text(parser.get()) : check.bad_reference + " names no character") + ")");
}

}  // namespace engine
