// The elements of the document properties parts and the model's fields they hold, walked by their
// reader (properties_read.cpp) and their writer (properties_write.cpp); the value types of the
// custom properties part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/document.h"

namespace engine::files::xlsx {

enum class PropertiesPart : uint8_t { Core,
                                      Extended };

// When a save writes an element.
enum class WhenWritten : uint8_t {
  WhenSet,     // a text not empty, a number not 0, a time held (written without its type)
  Always,      // a number or a flag, whatever it holds
  SetOrSaved,  // a time: the one held, else the save's; typed as W3CDTF
  Saved,       // a time: the save's, typed
};

// The field an element holds, of the kind its type says: a text, a time, a count, minutes, a flag.
using PropertyField = std::variant<std::string DocumentProperties::*, PropertyTime DocumentProperties::*,
                                   int32_t DocumentProperties::*, double DocumentProperties::*, bool DocumentProperties::*>;

// The visitor of a field: one call for each kind.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

struct PropertyElement {
  PropertiesPart part;
  const char* prefix;  // of its namespace, as the writer binds it ("" for the part's default one)
  const char* name;    // the local name, by which the reader takes it in any namespace
  PropertyField field;
  WhenWritten written;
  const char* item = "";  // of a text, as an error names it
};

// In the order a save writes them.
inline const PropertyElement kPropertyElements[] = {
  {PropertiesPart::Core, "dc", "title", &DocumentProperties::title, WhenWritten::WhenSet, "Title"},
  {PropertiesPart::Core, "dc", "subject", &DocumentProperties::subject, WhenWritten::WhenSet, "Subject"},
  {PropertiesPart::Core, "dc", "creator", &DocumentProperties::author, WhenWritten::WhenSet, "Author"},
  {PropertiesPart::Core, "cp", "keywords", &DocumentProperties::keywords, WhenWritten::WhenSet, "Keywords"},
  {PropertiesPart::Core, "dc", "description", &DocumentProperties::comments, WhenWritten::WhenSet, "Comments"},
  {PropertiesPart::Core, "cp", "lastModifiedBy", &DocumentProperties::last_saved_by, WhenWritten::WhenSet, "LastSavedBy"},
  {PropertiesPart::Core, "cp", "category", &DocumentProperties::category, WhenWritten::WhenSet, "Category"},
  {PropertiesPart::Core, "cp", "contentStatus", &DocumentProperties::status, WhenWritten::WhenSet, "ContentStatus"},
  {PropertiesPart::Core, "dc", "language", &DocumentProperties::language, WhenWritten::WhenSet, "Language"},
  {PropertiesPart::Core, "cp", "revision", &DocumentProperties::revision, WhenWritten::WhenSet, "RevisionNumber"},
  {PropertiesPart::Core, "cp", "contentType", &DocumentProperties::content_type, WhenWritten::WhenSet, "ContentType"},
  {PropertiesPart::Core, "cp", "version", &DocumentProperties::document_version, WhenWritten::WhenSet, "DocumentVersion"},
  {PropertiesPart::Core, "dc", "identifier", &DocumentProperties::identifier, WhenWritten::WhenSet, "Identifier"},
  {PropertiesPart::Core, "cp", "lastPrinted", &DocumentProperties::last_printed, WhenWritten::WhenSet},
  {PropertiesPart::Core, "dcterms", "created", &DocumentProperties::created, WhenWritten::SetOrSaved},
  {PropertiesPart::Core, "dcterms", "modified", &DocumentProperties::modified, WhenWritten::Saved},
  {PropertiesPart::Extended, "", "Template", &DocumentProperties::template_name, WhenWritten::WhenSet, "Template"},
  {PropertiesPart::Extended, "", "Manager", &DocumentProperties::manager, WhenWritten::WhenSet, "Manager"},
  {PropertiesPart::Extended, "", "Company", &DocumentProperties::company, WhenWritten::WhenSet, "Company"},
  {PropertiesPart::Extended, "", "HyperlinkBase", &DocumentProperties::hyperlink_base, WhenWritten::WhenSet, "HyperlinkBase"},
  {PropertiesPart::Extended, "", "Application", &DocumentProperties::application, WhenWritten::WhenSet, "NameOfApplication"},
  {PropertiesPart::Extended, "", "AppVersion", &DocumentProperties::app_version, WhenWritten::WhenSet, "Version"},
  {PropertiesPart::Extended, "", "PresentationFormat", &DocumentProperties::presentation_format, WhenWritten::WhenSet,
   "PresentationFormat"},
  {PropertiesPart::Extended, "", "Pages", &DocumentProperties::pages, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "Words", &DocumentProperties::words, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "Characters", &DocumentProperties::characters, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "Lines", &DocumentProperties::lines, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "Paragraphs", &DocumentProperties::paragraphs, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "CharactersWithSpaces", &DocumentProperties::characters_with_spaces, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "TotalTime", &DocumentProperties::total_editing_time, WhenWritten::WhenSet},
  {PropertiesPart::Extended, "", "DocSecurity", &DocumentProperties::doc_security, WhenWritten::Always},
  {PropertiesPart::Extended, "", "ScaleCrop", &DocumentProperties::scale_crop, WhenWritten::Always},
  {PropertiesPart::Extended, "", "LinksUpToDate", &DocumentProperties::links_up_to_date, WhenWritten::Always},
  {PropertiesPart::Extended, "", "SharedDoc", &DocumentProperties::shared_doc, WhenWritten::Always},
  {PropertiesPart::Extended, "", "HyperlinksChanged", &DocumentProperties::hyperlinks_changed, WhenWritten::Always},
};

// The value types of a custom property (the local names of the vt elements) and what the model
// makes of each.
enum class ValueKind : uint8_t {
  Text,    // kept as written
  Opaque,  // kept as text, without the surrounding white space
  Empty,
  Whole,  // within [lo, hi]
  Real,
  Logical,
  Time,
};

struct PropertyValueType {
  std::string_view name;
  ValueKind kind;
  int64_t lo = 0, hi = 0;
};

inline constexpr PropertyValueType kPropertyValueTypes[] = {
  {"lpwstr", ValueKind::Text},
  {"lpstr", ValueKind::Text},
  {"bstr", ValueKind::Text},
  {"clsid", ValueKind::Opaque},
  {"error", ValueKind::Opaque},
  {"blob", ValueKind::Opaque},
  {"oblob", ValueKind::Opaque},
  {"stream", ValueKind::Opaque},
  {"ostream", ValueKind::Opaque},
  {"storage", ValueKind::Opaque},
  {"ostorage", ValueKind::Opaque},
  {"empty", ValueKind::Empty},
  {"null", ValueKind::Empty},
  {"i1", ValueKind::Whole, INT8_MIN, INT8_MAX},
  {"i2", ValueKind::Whole, INT16_MIN, INT16_MAX},
  {"i4", ValueKind::Whole, INT32_MIN, INT32_MAX},
  {"int", ValueKind::Whole, INT32_MIN, INT32_MAX},
  {"i8", ValueKind::Whole, INT64_MIN, INT64_MAX},
  {"ui1", ValueKind::Whole, 0, UINT8_MAX},
  {"ui2", ValueKind::Whole, 0, UINT16_MAX},
  {"ui4", ValueKind::Whole, 0, UINT32_MAX},
  {"uint", ValueKind::Whole, 0, UINT32_MAX},
  {"ui8", ValueKind::Whole, 0, INT64_MAX},
  {"r4", ValueKind::Real},
  {"r8", ValueKind::Real},
  {"decimal", ValueKind::Real},
  {"cy", ValueKind::Real},
  {"bool", ValueKind::Logical},
  {"filetime", ValueKind::Time},
  {"date", ValueKind::Time},
};

// The value type of a name, null for one the model does not hold (a vector, an array, ...).
constexpr const PropertyValueType* property_value_type(std::string_view name) {
  for (const PropertyValueType& t : kPropertyValueTypes)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace engine::files::xlsx
