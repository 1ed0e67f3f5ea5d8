// The document properties parts: core (docProps/core.xml), extended (docProps/app.xml) and custom
// (docProps/custom.xml). Each member is written when it holds something, so that it reads back as set.
#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/w3cdtf.h"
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
    switch (c.kind) {
    case CustomProperty::Kind::Text: out.element("vt:lpwstr", c.text, Text::Refused, item); break;
    case CustomProperty::Kind::Int:
      if (c.number >= INT32_MIN && c.number <= INT32_MAX) {
        out.element("vt:i4", std::to_string(c.number), Text::Refused);
      } else {
        out.element("vt:r8", number_to_exact_text(double(c.number)), Text::Refused);
      }
      break;
    case CustomProperty::Kind::Double: out.element("vt:r8", number_to_exact_text(c.real), Text::Refused); break;
    case CustomProperty::Kind::Bool: out.element("vt:bool", c.number ? "true" : "false", Text::Refused); break;
    case CustomProperty::Kind::Time: out.element("vt:filetime", w3cdtf(c.number), Text::Refused); break;
    }
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
