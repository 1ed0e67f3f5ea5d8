// The document properties parts: core (docProps/core.xml), extended (docProps/app.xml) and custom
// (docProps/custom.xml). Each member is written when it holds something, so that it reads back as set.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/errors.h"
#include "engine/files_internal.h"
#include "engine/number_format.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

struct TextMember {
  const char* element;
  std::string DocumentProperties::*member;
  const char* item;
};

constexpr TextMember kCoreTexts[] = {
  {"dc:title", &DocumentProperties::title, "\"Title\""},
  {"dc:subject", &DocumentProperties::subject, "\"Subject\""},
  {"dc:creator", &DocumentProperties::author, "\"Author\""},
  {"cp:keywords", &DocumentProperties::keywords, "\"Keywords\""},
  {"dc:description", &DocumentProperties::comments, "\"Comments\""},
  {"cp:lastModifiedBy", &DocumentProperties::last_saved_by, "\"LastSavedBy\""},
  {"cp:category", &DocumentProperties::category, "\"Category\""},
  {"cp:contentStatus", &DocumentProperties::status, "\"ContentStatus\""},
  {"dc:language", &DocumentProperties::language, "\"Language\""},
  {"cp:revision", &DocumentProperties::revision, "\"RevisionNumber\""},
  {"cp:contentType", &DocumentProperties::content_type, "\"ContentType\""},
  {"cp:version", &DocumentProperties::document_version, "\"DocumentVersion\""},
  {"dc:identifier", &DocumentProperties::identifier, "\"Identifier\""},
};

constexpr TextMember kAppTexts[] = {
  {"Template", &DocumentProperties::template_name, "\"Template\""},
  {"Manager", &DocumentProperties::manager, "\"Manager\""},
  {"Company", &DocumentProperties::company, "\"Company\""},
  {"HyperlinkBase", &DocumentProperties::hyperlink_base, "\"HyperlinkBase\""},
  {"Application", &DocumentProperties::application, "\"NameOfApplication\""},
  {"AppVersion", &DocumentProperties::app_version, "\"Version\""},
  {"PresentationFormat", &DocumentProperties::presentation_format, "\"PresentationFormat\""},
};

struct CountMember {
  const char* element;
  int32_t DocumentProperties::*member;
};

constexpr CountMember kAppCounts[] = {
  {"Pages", &DocumentProperties::pages},
  {"Words", &DocumentProperties::words},
  {"Characters", &DocumentProperties::characters},
  {"Lines", &DocumentProperties::lines},
  {"Paragraphs", &DocumentProperties::paragraphs},
  {"CharactersWithSpaces", &DocumentProperties::characters_with_spaces},
};

void write_texts(XmlWriter& out, const DocumentProperties& p, const TextMember* begin, const TextMember* end) {
  for (const TextMember* m = begin; m != end; ++m) {
    const std::string& v = p.*(m->member);
    if (!v.empty()) out.element(m->element, v, Text::Refused, std::string("the document property ") + m->item);
  }
}

void write_time(XmlWriter& out, const char* element, int64_t t, bool typed) {
  out.start(element);
  if (typed) out.attr("xsi:type", "dcterms:W3CDTF");
  out.text(w3cdtf(t), Text::Refused).end();
}

}  // namespace

void write_core_properties(XmlWriter& out, const DocumentProperties& p, int64_t saved) {
  out.declaration();
  out.start("cp:coreProperties")
    .attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties")
    .attr("xmlns:dc", "http://purl.org/dc/elements/1.1/")
    .attr("xmlns:dcterms", "http://purl.org/dc/terms/")
    .attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/")
    .attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  write_texts(out, p, std::begin(kCoreTexts), std::end(kCoreTexts));
  if (p.last_printed) write_time(out, "cp:lastPrinted", *p.last_printed, false);
  write_time(out, "dcterms:created", p.created ? *p.created : saved, true);
  write_time(out, "dcterms:modified", saved, true);
  out.end();
}

void write_app_properties(XmlWriter& out, const DocumentProperties& p) {
  out.declaration();
  out.start("Properties")
    .attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")
    .attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
  write_texts(out, p, std::begin(kAppTexts), std::end(kAppTexts));
  for (const CountMember& c : kAppCounts)
    if (const int32_t v = p.*(c.member); v != 0) out.start(c.element).text(std::to_string(v), Text::Refused).end();
  if (p.total_editing_time != 0) out.start("TotalTime").text(std::to_string(int64_t(p.total_editing_time)), Text::Refused).end();
  out.element("DocSecurity", std::to_string(p.doc_security), Text::Refused);
  out.element("ScaleCrop", p.scale_crop ? "true" : "false", Text::Refused);
  out.element("LinksUpToDate", p.links_up_to_date ? "true" : "false", Text::Refused);
  out.element("SharedDoc", p.shared_doc ? "true" : "false", Text::Refused);
  out.element("HyperlinksChanged", p.hyperlinks_changed ? "true" : "false", Text::Refused);
  out.end();
}

namespace {

// Whether `n` is a value of the whole-number type `type` of a property (the local name of its vt
// element).
bool fits_type(const std::string& type, int64_t n) {
  static constexpr std::pair<std::string_view, std::pair<int64_t, int64_t>> kRanges[] = {
    {"i1", {INT8_MIN, INT8_MAX}},
    {"i2", {INT16_MIN, INT16_MAX}},
    {"i4", {INT32_MIN, INT32_MAX}},
    {"int", {INT32_MIN, INT32_MAX}},
    {"i8", {INT64_MIN, INT64_MAX}},
    {"ui1", {0, UINT8_MAX}},
    {"ui2", {0, UINT16_MAX}},
    {"ui4", {0, UINT32_MAX}},
    {"uint", {0, UINT32_MAX}},
    {"ui8", {0, INT64_MAX}},
  };
  for (const auto& [name, range] : kRanges)
    if (type == name) return n >= range.first && n <= range.second;
  return false;
}

}  // namespace

void write_custom_properties(XmlWriter& out, const DocumentProperties& p) {
  out.declaration();
  out.start("Properties")
    .attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties")
    .attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
  int pid = 2;
  for (const CustomProperty& c : p.custom) {
    const std::string item = "the document property \"" + c.name + "\"";
    out.start("property").attr("fmtid", "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}").int_attr("pid", pid++);
    out.attr("name", c.name, "the name of " + item);
    if (!c.link_source.empty()) out.attr("linkTarget", c.link_source, "the link of " + item);
    const std::string own = "vt:" + c.file_type;
    switch (c.kind) {
    case CustomProperty::Kind::Text:
      if (c.file_type == "empty" || c.file_type == "null")
        out.start(own).end();
      else
        out.element(c.file_type.empty() ? std::string("vt:lpwstr") : own, c.text, Text::Refused, item);
      break;
    case CustomProperty::Kind::Int:
      if (fits_type(c.file_type, c.number)) {
        out.element(own, std::to_string(c.number), Text::Refused);
      } else if (c.number >= INT32_MIN && c.number <= INT32_MAX) {
        out.element("vt:i4", std::to_string(c.number), Text::Refused);
      } else {
        out.element("vt:r8", number_to_exact_text(double(c.number)), Text::Refused);
      }
      break;
    case CustomProperty::Kind::Double:
      if (c.file_type == "ui8" && !c.text.empty())  // digits past 64 bits, as read
        out.element(own, c.text, Text::Refused);
      else
        out.element(c.file_type == "r4" || c.file_type == "decimal" || c.file_type == "cy" ? own : std::string("vt:r8"),
                    number_to_exact_text(c.real), Text::Refused);
      break;
    case CustomProperty::Kind::Bool: out.element("vt:bool", c.number ? "true" : "false", Text::Refused); break;
    case CustomProperty::Kind::Time: out.element(c.file_type == "date" ? own : std::string("vt:filetime"), w3cdtf(c.number), Text::Refused); break;
    }
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
