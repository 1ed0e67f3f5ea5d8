// The document properties parts: core (docProps/core.xml), extended (docProps/app.xml) and custom
// (docProps/custom.xml). Each member is written when it holds something, so that it reads back as set.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/errors.h"
#include "engine/number_format.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/properties_parts.h"
#include "engine/xlsx/w3cdtf.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// The typed form needs the prefixes xsi and dcterms bound on the root. write_core_properties binds
// both, and the table gives typed times to core elements alone.
void write_time(XmlWriter& out, const std::string& element, int64_t t, bool typed) {
  out.start(element);
  if (typed) out.attr("xsi:type", "dcterms:W3CDTF");
  out.text(w3cdtf(t), Text::Refused).end();
}

// The elements of the table of the part, each as its field and `saved` (the time of the save) give it.
void write_elements(XmlWriter& out, const DocumentProperties& p, PropertiesPart part, int64_t saved) {
  // The order of the table is the order of the output, so moving a row there moves its element in
  // the saved part.
  for (const PropertyElement& e : kPropertyElements) {
    if (e.part != part) continue;
    // A row with the prefix "dc" and the name "title" gives "dc:title"; an empty prefix gives the
    // bare name, as in "Template".
    const std::string element = *e.prefix ? std::string(e.prefix) + ":" + e.name : std::string(e.name);
    const bool always = e.written == WhenWritten::Always;
    std::visit(Overloaded{
                 [&](std::string DocumentProperties::*from) {
                   if (!(p.*from).empty())
                     out.element(element, p.*from, Text::Refused, std::string("the document property \"") + e.item + "\"");
                 },
                 [&](PropertyTime DocumentProperties::*from) {
                   // A row has one value of `written`, so at most one of the three tests holds. A
                   // time not held leaves lastPrinted out but gives created the save's time;
                   // modified takes the save's time even when one is held.
                   const PropertyTime& t = p.*from;
                   if (e.written == WhenWritten::WhenSet && t) write_time(out, element, *t, false);
                   if (e.written == WhenWritten::SetOrSaved) write_time(out, element, t ? *t : saved, true);
                   if (e.written == WhenWritten::Saved) write_time(out, element, saved, true);
                 },
                 [&](int32_t DocumentProperties::*from) {
                   if (always || p.*from != 0) out.element(element, std::to_string(p.*from), Text::Refused);
                 },
                 [&](double DocumentProperties::*from) {
                   // The cast drops the fraction after the test for 0: 12.7 is written as 12, and
                   // 0.4 passes the test and is written as 0.
                   if (always || p.*from != 0) out.element(element, std::to_string(int64_t(p.*from)), Text::Refused);
                 },
                 [&](bool DocumentProperties::*from) {
                   if (always || p.*from) out.element(element, p.*from ? "true" : "false", Text::Refused);
                 },
               },
               e.field);
  }
}

}  // namespace

void write_core_properties(XmlWriter& out, const DocumentProperties& p, int64_t saved) {
  out.declaration();
  out.start("cp:coreProperties")
    .attr("xmlns:cp", kCorePropertiesNs)
    .attr("xmlns:dc", kDublinCoreNs)
    .attr("xmlns:dcterms", kDublinCoreTermsNs)
    .attr("xmlns:dcmitype", kDublinCoreTypesNs)
    .attr("xmlns:xsi", kSchemaInstanceNs);
  write_elements(out, p, PropertiesPart::Core, saved);
  out.end();
}

void write_app_properties(XmlWriter& out, const DocumentProperties& p) {
  out.declaration();
  out.start("Properties").attr("xmlns", kExtendedPropertiesNs).attr("xmlns:vt", kPropertyTypesNs);
  // No extended row holds a time, so the 0 passed as the save's time reaches no element.
  write_elements(out, p, PropertiesPart::Extended, 0);
  out.end();
}

namespace {

// Whether `n` is a value of the whole-number type `type` of a property (the local name of its vt
// element).
bool fits_type(const std::string& type, int64_t n) {
  // An empty or unknown name finds no type and gives false, which sends the caller to its default
  // type.
  const PropertyValueType* t = property_value_type(type);
  return t && t->kind == ValueKind::Whole && n >= t->lo && n <= t->hi;
}

bool of_kind(const std::string& type, ValueKind kind) {
  const PropertyValueType* t = property_value_type(type);
  return t && t->kind == kind;
}

}  // namespace

void write_custom_properties(XmlWriter& out, const DocumentProperties& p) {
  out.declaration();
  out.start("Properties")
    .attr("xmlns", kCustomPropertiesNs)
    .attr("xmlns:vt", kPropertyTypesNs);
  // The ids are given anew at each save, in the order of the list: 2, 3, 4 and so on. The reader
  // keeps none from the file.
  int pid = 2;
  for (const CustomProperty& c : p.custom) {
    const std::string item = "the document property \"" + c.name + "\"";
    out.start("property").attr("fmtid", "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}").int_attr("pid", pid++);
    out.attr(property_names::kPropertyName, c.name, "the name of " + item);
    if (!c.link_source.empty()) out.attr(property_names::kPropertyLink, c.link_source, "the link of " + item);
    // With an empty file_type this is only "vt:", so the cases below test the type before they use
    // it. The reader empties file_type when it corrects a number, and the value then gets a
    // default type.
    const std::string own = "vt:" + c.file_type;
    switch (c.kind) {
    case CustomProperty::Kind::Text:
      // A property of the type empty or null becomes an element without content, whatever its
      // text.
      if (of_kind(c.file_type, ValueKind::Empty))
        out.start(own).end();
      else
        out.element(c.file_type.empty() ? std::string("vt:lpwstr") : own, c.text, Text::Refused, item);
      break;
    case CustomProperty::Kind::Int: {
      // The type it was read with while the value is one of it, else the narrowest that holds it.
      const char* type = c.is_unsigned ? "vt:ui8" : c.number >= INT32_MIN && c.number <= INT32_MAX ? "vt:i4"
                                                                                                   : "vt:i8";
      // An i2 property now holding 40000 no longer fits and becomes vt:i4; 3000000000 becomes
      // vt:i8. The unsigned flag is tested first because the reader stores a ui8 past INT64_MAX as
      // a negative number: 2^64 - 1 is held as -1, which would pass for an i4.
      out.element(!c.is_unsigned && fits_type(c.file_type, c.number) ? own : std::string(type), c.whole_text(), Text::Refused);
      break;
    }
    case CustomProperty::Kind::Double:
      // A negative zero compares equal to 0, so only signbit tells it apart and keeps its sign in
      // the file.
      out.element(of_kind(c.file_type, ValueKind::Real) ? own : std::string("vt:r8"),
                  c.real == 0 && std::signbit(c.real) ? std::string("-0") : number_to_exact_text(c.real), Text::Refused);
      break;
    case CustomProperty::Kind::Bool: out.element("vt:bool", c.number ? "true" : "false", Text::Refused); break;
    // A property read as date stays vt:date; one with no time type of its own becomes vt:filetime.
    case CustomProperty::Kind::Time: out.element(of_kind(c.file_type, ValueKind::Time) ? own : std::string("vt:filetime"), w3cdtf(c.number), Text::Refused); break;
    }
    out.end();
  }
  out.end();
}

}  // namespace engine::files::xlsx
