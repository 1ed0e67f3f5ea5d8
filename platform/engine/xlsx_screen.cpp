// The check every XLSX package passes before liborcus reads it. liborcus trusts its input: its zip
// reader allocates what an entry's header declares, and its XML parser asserts on a character
// reference beyond U+10FFFF and reads past the end of a truncated part. So each entry is inflated
// here first, with libzip and under limits, and each XML part is read by libxml2 (which reports
// what it refuses), streaming, so that the check costs a fixed buffer whatever the package holds.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <zip.h>

#include <cstring>
#include <memory>

#include "engine/files_internal.h"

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

std::string part_name(const char* name) { return std::string("the part \"") + name + "\""; }

// What libxml2 reports while it reads one part; a DTD stops it at once.
struct XmlCheck {
  bool dtd = false;
};

void on_internal_subset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxt*>(ctx);
  static_cast<XmlCheck*>(parser->_private)->dtd = true;
  xmlStopParser(parser);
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

}  // namespace

void screen_xlsx(std::string_view content, const std::string& shown, const PackageLimits& limits) {
  auto refuse = [&](const std::string& what) { fail(ErrorKind::FileFormat, "open", shown, what); };
  std::string error;
  // ZIP_CHECKCONS: each entry's local header agrees with the central directory, which is what
  // liborcus reads, so both see the same entries with the same sizes.
  auto za = open_zip(content, ZIP_CHECKCONS, error);
  if (!za) refuse("the XLSX file is damaged (truncated or corrupted): the zip archive cannot be read (" + error + ")");
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  uint64_t package_total = 0;
  std::unique_ptr<char[]> buffer(new char[64 * 1024]);
  xmlInitParser();
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
      refuse("the XLSX file is damaged (truncated or corrupted): entry " + std::to_string(i) + " of the zip cannot be read");
    const std::string part = part_name(st.name);
    // 1. What the headers declare, before anything is inflated.
    if (st.size > limits.part_bytes)
      refuse(part + " inflates to " + std::to_string(st.size / kMiB) + " MB, over the limit of " +
             std::to_string(limits.part_bytes / kMiB) + " MB a part may take");
    if (st.size > limits.ratio_floor_bytes && st.size / (st.comp_size ? st.comp_size : 1) > limits.ratio)
      refuse(part + " inflates " + std::to_string(st.size / (st.comp_size ? st.comp_size : 1)) +
             " times its compressed size, over the limit of " + std::to_string(limits.ratio) + " (a zip bomb)");
    package_total += st.size;
    if (package_total > limits.package_bytes)
      refuse("the package inflates to more than " + std::to_string(limits.package_bytes / kMiB) + " MB, the limit a package may take");
    // 2. What the entry inflates to, never more than it declared; its XML read as it comes.
    std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen_index(za.get(), zip_uint64_t(i), 0));
    if (!f) refuse("the XLSX file is damaged (truncated or corrupted): " + part + " cannot be inflated (" +
                   zip_strerror(za.get()) + ")");
    XmlCheck check;
    std::unique_ptr<xmlParserCtxt, ParserFree> parser;
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = on_internal_subset;
    uint64_t inflated = 0;
    bool xml = false, first = true;
    while (true) {
      zip_int64_t n = zip_fread(f.get(), buffer.get(), 64 * 1024);
      if (n < 0)
        refuse("the XLSX file is damaged (truncated or corrupted): " + part + " cannot be inflated (" +
               zip_file_strerror(f.get()) + ")");
      inflated += uint64_t(n);
      if (inflated > st.size)
        refuse("the XLSX file is damaged (truncated or corrupted): " + part + " inflates to more than its declared size");
      if (first) {
        first = false;
        xml = n > 0 && is_xml(st.name, buffer.get(), size_t(n));
        if (!xml) continue;
        parser.reset(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, st.name));
        if (!parser) throw std::bad_alloc();
        parser->_private = &check;
        // No network, no entity substitution, no messages on the standard error.
        xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
      }
      if (!xml) {
        if (n == 0) break;
        continue;
      }
      int rc = xmlParseChunk(parser.get(), buffer.get(), int(n), n == 0);
      if (check.dtd)
        refuse(part + " holds a document type declaration (DTD); XLSX parts never hold one and none is read");
      if (rc != 0 || !parser->wellFormed)
        refuse(part + " is not well-formed XML (" + xml_error_text(parser.get()) + ")");
      if (n == 0) break;
    }
    if (inflated != st.size)
      refuse("the XLSX file is damaged (truncated or corrupted): " + part + " inflates to less than its declared size");
  }
}

bool zip_directory(std::string_view content, std::vector<std::string>& names, const char* entry, std::string* bytes,
                   uint64_t limit) {
  std::string error;
  auto za = open_zip(content, 0, error);
  if (!za) return false;
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za.get(), zip_uint64_t(i), 0);
    if (!name) return false;
    names.emplace_back(name);
  }
  if (!entry || !bytes) return true;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(za.get(), entry, 0, &st) != 0) return true;
  std::unique_ptr<zip_file_t, EntryCloser> f(zip_fopen(za.get(), entry, 0));
  if (!f) return true;
  char buf[16384];
  zip_int64_t n;
  while ((n = zip_fread(f.get(), buf, sizeof buf)) > 0 && bytes->size() < limit)
    bytes->append(buf, size_t(std::min<uint64_t>(uint64_t(n), limit - bytes->size())));
  return true;
}

}  // namespace engine::files
