// The document properties parts: core (docProps/core.xml), extended (docProps/app.xml) and custom
// (docProps/custom.xml), read into the workbook's properties. What a part holds that is not a
// property of its kind is passed over: these parts are not needed to read the workbook.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/ascii.h"
#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/part_bindings.h"
#include "engine/xlsx/part_references.h"
#include "engine/xlsx/properties_parts.h"
#include "engine/xlsx/reader.h"
#include "engine/xlsx/w3cdtf.h"

namespace engine::files::xlsx {

namespace {

// What a time of the parts is.
constexpr const char* kTimeRule = "a time as a file writes one (2024-05-06T07:08:09Z, an offset within 14:00)";

// The core or the extended part: each element of the table is read into its field.
void read_fixed_part(const XmlNode& root, PropertiesPart part, const std::string& name, DocumentProperties& out, PackageRecord& x) {
  const std::string item = "the part \"" + name + "\": the";
  for (const XmlNode& n : root.children) {
    const auto e = std::find_if(std::begin(kPropertyElements), std::end(kPropertyElements),
                                [&](const PropertyElement& p) { return p.part == part && n.name == p.name; });
    if (e == std::end(kPropertyElements)) {
      // The lists of the parts' titles are written anew from the sheets; any other element is named.
      const bool titles = part == PropertiesPart::Extended && (n.name == "HeadingPairs" || n.name == "TitlesOfParts");
      if (!titles && x.passed_over.size() < kMaxUndeclaredNames)
        x.passed_over.emplace(item + " element " + n.name, "an element without a model");
      continue;
    }
    const std::string value(survey_collapsed(n.text));
    std::visit(Overloaded{
                 [&](std::string DocumentProperties::*to) { out.*to = n.text; },
                 [&](PropertyTime DocumentProperties::*to) {
                   if (int64_t time = 0; parse_w3cdtf(value, time))
                     out.*to = time;
                   else
                     note_corrected(x.corrected, item, e->name, value, kTimeRule, "no time");
                 },
                 [&](int32_t DocumentProperties::*to) { out.*to = integer_noted(value, 0, INT32_MAX, item, e->name, &x.corrected); },
                 [&](double DocumentProperties::*to) { out.*to = integer_noted(value, 0, INT32_MAX, item, e->name, &x.corrected); },
                 [&](bool DocumentProperties::*to) { out.*to = truthy(value); },
               },
               e->field);
  }
}

// A whole number of the type `type`, within its range (a ui8's up to 2^64 - 1). False when the
// text is none of the type's: a whole number past 64 bits is then the number nearest it, any other
// text the whole number atoi reads.
bool read_whole(CustomProperty& p, const PropertyValueType& type, const std::string& text) {
  p.kind = CustomProperty::Kind::Int;
  if (const auto n = checked_integer(text, type.lo, type.hi)) {
    p.number = *n;
    return true;
  }
  const bool digits = !text.empty() && text.find_first_not_of("0123456789", text[0] == '-' || text[0] == '+') == std::string::npos &&
                      text.size() > size_t(text[0] == '-' || text[0] == '+');
  if (digits && checked_integer(text, INT64_MIN, INT64_MAX) == std::nullopt) {
    errno = 0;
    const unsigned long long u = std::strtoull(text.c_str(), nullptr, 10);
    if (type.name == "ui8" && text[0] != '-' && errno == 0) {
      p.number = int64_t(u);
      p.is_unsigned = true;
      return true;
    }
    p.kind = CustomProperty::Kind::Double;
    p.real = std::strtod(text.c_str(), nullptr);
    return false;
  }
  p.number = std::strtoll(text.c_str(), nullptr, 10);
  return false;
}

// What a property read otherwise than written is read as.
std::string read_as(const CustomProperty& p) {
  return p.kind == CustomProperty::Kind::Int ? p.whole_text() : number_to_text(p.real);
}

void read_custom_part(const XmlNode& root, const std::string& name, DocumentProperties& out, PackageRecord& x) {
  // A property of a name read before (ignoring case) is passed over.
  for (const XmlNode& n : root.children) {
    if (n.name != "property" || n.children.empty() || n.get(property_names::kPropertyName).empty()) continue;
    const XmlNode& v = n.children.front();
    CustomProperty p;
    p.name = n.get(property_names::kPropertyName);
    p.link_source = n.get(property_names::kPropertyLink);
    const std::string text(survey_collapsed(v.text));
    const std::string item = "the part \"" + name + "\": the property \"" + p.name.substr(0, 64) + "\"";
    p.file_type = v.name;
    const PropertyValueType* type = property_value_type(v.name);
    if (!type) {
      // A vector, an array or a versioned stream holds more than one value: named, not kept.
      if (x.passed_over.size() < kMaxUndeclaredNames)
        x.passed_over.emplace(item + " of the type " + v.name, "a property value without a model");
      continue;
    }
    switch (type->kind) {
    case ValueKind::Text: p.text = v.text; break;
    case ValueKind::Opaque: p.text = text; break;
    case ValueKind::Empty: break;
    case ValueKind::Whole:
      if (!read_whole(p, *type, text)) {
        note_corrected(x.corrected, item, v.name, text, "a whole number", read_as(p));
        p.file_type.clear();
      }
      break;
    case ValueKind::Real: {
      p.kind = CustomProperty::Kind::Double;
      p.real = std::strtod(text.c_str(), nullptr);
      if (!std::isfinite(p.real)) p.real = 0;  // NaN and the infinities are no value of a property
      if (double written; !(written_number(text, written) && written == p.real)) {
        note_corrected(x.corrected, item, v.name, text, "a number as a file writes one", read_as(p));
        p.file_type.clear();
      }
      break;
    }
    case ValueKind::Logical:
      p.kind = CustomProperty::Kind::Bool;
      p.number = truthy(text) ? 1 : 0;
      break;
    case ValueKind::Time:
      if (int64_t t = 0; parse_w3cdtf(text, t)) {
        p.kind = CustomProperty::Kind::Time;
        p.number = t;
        break;
      }
      note_corrected(x.corrected, item, v.name, text, kTimeRule, "no property");
      continue;
    }
    if (out.custom.find(p.name) < 0) out.custom.put(std::move(p));
  }
}

}  // namespace

void read_document_properties(const Package& pkg, DocumentProperties& out, PackageRecord& x) {
  // Beside a core properties part of the standard relationship, one of another type that names
  // core properties (a type misspelt ".../officedocument/...") is not read, but named.
  const auto& rels = pkg.rels("");
  const auto standard_core = [](const Package::Rel& rel) {
    return !rel.external && rel.type == rel_type(RelType::CoreProperties);
  };
  const bool has_standard_core = std::any_of(rels.begin(), rels.end(), [&](const auto& r) { return standard_core(r.second); });
  std::map<std::string, Package::Rel> read;
  for (const auto& [id, rel] : rels) {
    if (rel.kind == RelType::CoreProperties && has_standard_core && !standard_core(rel)) {
      if (!rel.external && pkg.has(rel.target))
        x.passed_over.emplace("the part \"" + rel.target + "\"", "core properties of a relationship of the type \"" +
                                                                   rel.type.substr(0, 128) + "\" beside the standard one");
      continue;
    }
    read.emplace(id, rel);
  }
  // A package has one part of each kind: the first that leads to its kind is read.
  for (const auto& [what, part] : {std::pair(Referred::CoreProperties, PropertiesPart::Core),
                                   std::pair(Referred::ExtendedProperties, PropertiesPart::Extended),
                                   std::pair(Referred::CustomProperties, PropertiesPart::Extended)}) {
    const Package::Rel* rel = single_reference(pkg, read, what, "the package", x.corrected, x.passed_over);
    const std::optional<XmlNode> root = rel ? pkg.xml(rel->target) : std::nullopt;
    if (!root) continue;
    if (what == Referred::CustomProperties)
      read_custom_part(*root, rel->target, out, x);
    else
      read_fixed_part(*root, part, rel->target, out, x);
  }
}

}  // namespace engine::files::xlsx
