// One rule for every reference of a part to another that leads nowhere or to the wrong kind of part.
#include "engine/xlsx/part_references.h"

#include <array>
#include <iterator>

namespace engine::files::xlsx {

namespace {

// A kind of part: the relationship that names it, its name in warnings, its content types (one
// ending in '/' a family), and what a reference to it that leads nowhere leaves.
struct ReferredKind {
  Referred what;
  RelType rel;
  const char* relationship;  // "the <relationship> relationship"
  const char* noun;          // "leads to no <noun>"
  std::array<sv, 5> types;
  const char* left;  // after "and"
};

// Each value of Referred has a row here; a value added without one would be treated by kind_of as
// the workbook. A type list shorter than the array leaves empty views behind it, which of_kind
// skips, and an empty last text ends the warning at its reason.
constexpr ReferredKind kReferred[] = {
  {Referred::Workbook, RelType::OfficeDocument, "office document", "workbook part", {kWorkbookType, kTemplateType, kMacroWorkbookType, kMacroTemplateType, kAddinType}, ""},
  {Referred::Worksheet, RelType::Worksheet, "worksheet", "worksheet", {kWorksheetType}, ""},
  {Referred::Styles, RelType::Styles, "styles", "styles part", {kStylesType}, "is not read: the cells take the default style"},
  {Referred::SharedStrings, RelType::SharedStrings, "shared strings", "shared strings part", {kSharedStringsType}, "is not read: the cells naming its strings are left empty"},
  {Referred::Theme, RelType::Theme, "theme", "theme part", {kThemeType}, "is not read: a save writes the default theme"},
  {Referred::Persons, RelType::Person, "persons", "persons part", {kPersonType}, "is not read: the threads' authors are left out"},
  {Referred::Comments, RelType::Comments, "comments", "comments part", {kCommentsType}, "is not read: its notes are left out"},
  {Referred::ThreadedComments, RelType::ThreadedComment, "threaded comments", "threaded comments part", {kThreadedCommentsType}, "is not read: its threads are left out"},
  {Referred::VmlDrawing, RelType::VmlDrawing, "VML drawing", "VML drawing", {kVmlDrawingType}, "is not read: the notes keep the default box"},
  {Referred::Picture, RelType::Image, "image", "picture", {"image/"}, "is not read: the picture is left out"},
  {Referred::CoreProperties, RelType::CoreProperties, "core properties", "core properties part", {kCorePropertiesType}, "is not read: its properties are left out"},
  {Referred::ExtendedProperties, RelType::ExtendedProperties, "extended properties", "extended properties part", {kExtendedPropertiesType}, "is not read: its properties are left out"},
  {Referred::CustomProperties, RelType::CustomProperties, "custom properties", "custom properties part", {kCustomPropertiesType}, "is not read: its properties are left out"},
  {Referred::ExternalLink, RelType::ExternalLink, "external link", "external link part", {kExternalLinkType}, "is not kept: the formulas that name it keep their values"},
};

const ReferredKind& kind_of(Referred what) {
  for (const ReferredKind& k : kReferred)
    if (k.what == what) return k;
  // Reached only by a value with no row in the table, so that a reference can be returned in every
  // case.
  return kReferred[0];
}

// The sheets of other kinds, by their content types.
constexpr sv kOtherSheetTypes[] = {
  "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml",
  "application/vnd.openxmlformats-officedocument.spreadsheetml.dialogsheet+xml",
  "application/vnd.ms-excel.macrosheet+xml",
  "application/vnd.ms-excel.intlmacrosheet+xml",
};

bool starts(sv text, sv prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether a content type is one a maker of the format gives a kind of part (or an image's): a
// part of any other (application/xml, none) is taken for what its relationship names.
bool says_its_kind(sv type) {
  // A prefix is enough here: the question is whether the type commits the part to some kind, not
  // to which one.
  for (sv family : {kOfficeDocumentTypePrefix, kPackageTypePrefix, kMsExcelTypePrefix, kMsOfficeTypePrefix, sv("image/")})
    if (starts(type, family)) return true;
  return false;
}

bool of_kind(sv type, const ReferredKind& k) {
  // The empty slots must be skipped. An entry ending in '/' matches by prefix, so "image/" takes
  // "image/png"; the others must equal the type in full.
  for (sv t : k.types)
    if (!t.empty() && (t.back() == '/' ? starts(type, t) : type == t)) return true;
  return false;
}

// Ids, targets and types come from the package and may be of any length, so what a warning quotes
// of them is bounded.
std::string cut(const std::string& text, size_t most = 128) { return text.substr(0, most); }

}  // namespace

std::string reference_fault(const Package& pkg, const Package::Rel& rel, Referred what) {
  // Asked first, since the target of an external relationship is no part name and must not be
  // looked up in the package.
  if (rel.external) return "it is the external target \"" + cut(rel.target) + "\"";
  if (rel.target.empty() || !pkg.has(rel.target)) return "the part \"" + cut(rel.target) + "\" is missing";
  const std::string type = pkg.types().of(rel.target);
  // Both tests are needed. A styles relationship to an "image/png" part is refused, as that type
  // states a kind and it is not the styles one; the same relationship to an "application/xml" part
  // passes, as that type states none.
  if (says_its_kind(type) && !of_kind(type, kind_of(what)))
    return "the part \"" + cut(rel.target) + "\" is of the content type \"" + cut(type) + "\"";
  return {};
}

// Checks the id, then the relationship's type, then its target, and gives the first reason found;
// the target is judged by the overload above.
std::string reference_fault(const Package& pkg, const std::map<std::string, Package::Rel>& rels, const std::string& rels_in,
                            const std::string& rid, Referred what) {
  if (rid.empty()) return "its r:id is empty";
  const auto rel = rels.find(rid);
  if (rel == rels.end()) return "there is no relationship \"" + cut(rid, 64) + "\" in " + rels_in;
  // The kinds are compared, but the warning quotes the type as the relationship gives it.
  if (rel->second.kind != kind_of(what).rel)
    return "its relationship \"" + cut(rid, 64) + "\" is of the type \"" + cut(rel->second.type) + "\"";
  return reference_fault(pkg, rel->second, what);
}

// Looks at the target's content type alone, not at the relationship's kind, and is false for an
// external or missing target, which reference_fault accounts for.
bool names_other_sheet(const Package& pkg, const Package::Rel& rel) {
  if (rel.external || !pkg.has(rel.target)) return false;
  const std::string type = pkg.types().of(rel.target);
  return std::find(std::begin(kOtherSheetTypes), std::end(kOtherSheetTypes), type) != std::end(kOtherSheetTypes);
}

std::string reference_left_out(const std::string& reference, Referred what, const std::string& why) {
  const ReferredKind& k = kind_of(what);
  // For styles this gives "<reference> leads to no styles part (<why>) and is not read: the cells
  // take the default style"; for a worksheet the text stops after the parenthesis.
  return reference + " leads to no " + k.noun + " (" + why + ")" + (*k.left ? std::string(" and ") + k.left : "");
}

std::string relationship_named(Referred what, const std::string& id, const std::string& source) {
  return std::string("the ") + kind_of(what).relationship + " relationship \"" + cut(id, 64) + "\" of " + source;
}

// The pointer returned is to an entry of `rels`, so it holds only as long as that map and the
// entry do. `faults` and `passed_over` are added to, not cleared, so several calls can share them.
const Package::Rel* single_reference(const Package& pkg, const std::map<std::string, Package::Rel>& rels, Referred what,
                                     const std::string& source, std::vector<std::string>& faults,
                                     std::map<std::string, std::string>& passed_over) {
  const ReferredKind& k = kind_of(what);
  const Package::Rel* read = nullptr;
  // The map goes through its ids as strings, so "rId10" comes before "rId2": when both lead to a
  // good part, the one of "rId10" is read.
  for (const auto& [id, rel] : rels) {
    if (rel.kind != k.rel) continue;
    if (const std::string why = reference_fault(pkg, rel, what); !why.empty()) {
      faults.push_back(reference_left_out(relationship_named(what, id, source), what, why));
    } else if (!read) {
      // A faulty relationship does not take this place, so a later good one is still read after
      // it.
      read = &rel;
    } else if (rel.target != read->target) {
      // A second relationship to the same target is no second part and goes unnamed. The map is
      // keyed by the part, so a part that several relationships name is listed once, with its
      // first text.
      passed_over.emplace("the part \"" + cut(rel.target) + "\"", std::string("a second ") + k.noun + " beside \"" + cut(read->target) + "\"");
    }
  }
  return read;
}

}  // namespace engine::files::xlsx
