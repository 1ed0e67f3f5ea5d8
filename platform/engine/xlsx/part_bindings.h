#pragma once
// The attributes the reader and the writer both name in the parts beside the workbook, the sheets
// and the styles: an external link part (external_links_read.cpp, external_links_write.cpp), the
// shared strings part's own elements (shared_strings_read.cpp, shared_strings_write.cpp), a custom
// document property (properties_read.cpp, properties_write.cpp); and a sheet's protected ranges
// (sheet_rules_read.cpp, settings_parts.cpp). Each is named once here, its name (and a word of its
// value) checked against its element's declaration when the build compiles it, as cell_bindings.h
// does; the readers and writers read and write the values with their own code.

#include <string_view>

#include "engine/xlsx/cell_bindings.h"

namespace engine::files::xlsx {

namespace bound {
constexpr std::string_view kExternalReference = schema_attributes("workbook", "externalReference");
constexpr std::string_view kExternalBook = schema_attributes("externalLink", "externalBook");
constexpr std::string_view kOleLink = schema_attributes("externalLink", "oleLink");
constexpr std::string_view kOleItem = schema_attributes("externalLink", "oleItem");
constexpr std::string_view kExternalSheetName = schema_attributes("externalLink", "sheetName");
constexpr std::string_view kExternalName = schema_attributes("externalLink", "definedName");
constexpr std::string_view kExternalSheetData = schema_attributes("externalLink", "sheetData");
constexpr std::string_view kExternalRow = schema_attributes("externalLink", "row");
constexpr std::string_view kExternalCell = schema_attributes("externalLink", "cell");
constexpr std::string_view kCustomProperty = schema_attributes("custom", "property");
constexpr std::string_view kProtectedRange = schema_attributes("worksheet", "protectedRange");
}  // namespace bound

namespace link_names {
// The workbook's reference to a link part, and the relationship of the part's book or OLE link
// (each written r:id).
inline constexpr std::string_view kReferenceId = bound::declared_name(bound::kExternalReference, "id");
inline constexpr std::string_view kBookId = bound::declared_name(bound::kExternalBook, "id");
inline constexpr std::string_view kOleId = bound::declared_name(bound::kOleLink, "id");
static_assert(kReferenceId == kBookId && kBookId == kOleId);
// An OLE link: its program, and each item's name and switches.
inline constexpr std::string_view kOleProgram = bound::declared_name(bound::kOleLink, "progId");
inline constexpr std::string_view kItemName = bound::declared_name(bound::kOleItem, "name");
inline constexpr std::string_view kItemIcon = bound::declared_name(bound::kOleItem, "icon");
inline constexpr std::string_view kItemAdvise = bound::declared_name(bound::kOleItem, "advise");
inline constexpr std::string_view kItemPicture = bound::declared_name(bound::kOleItem, "preferPic");
// A book: a sheet's name; a name, its formula and its sheet (from 0); the values kept of a sheet
// (from 0) and whether their refresh failed; a row's number (from 1); a cell's place and the type
// of its value.
inline constexpr std::string_view kSheetName = bound::declared_name(bound::kExternalSheetName, "val");
inline constexpr std::string_view kNameName = bound::declared_name(bound::kExternalName, "name");
inline constexpr std::string_view kNameFormula = bound::declared_name(bound::kExternalName, "refersTo");
inline constexpr std::string_view kNameSheet = bound::declared_name(bound::kExternalName, "sheetId");
inline constexpr std::string_view kDataSheet = bound::declared_name(bound::kExternalSheetData, "sheetId");
inline constexpr std::string_view kDataError = bound::declared_name(bound::kExternalSheetData, "refreshError");
inline constexpr std::string_view kDataRow = bound::declared_name(bound::kExternalRow, "r");
inline constexpr std::string_view kDataCell = bound::declared_name(bound::kExternalCell, "r");
inline constexpr std::string_view kValueType = bound::declared_name(bound::kExternalCell, "t");
// The types of a kept value: a number (the default), a boolean, an error, a text (as the file writes
// it, or as a shared or inline string).
inline constexpr std::string_view kValueNumber = bound::declared_word(bound::kExternalCell, kValueType, "n");
static_assert(kValueNumber == declared_default(bound::kExternalCell, kValueType));
inline constexpr std::string_view kValueBoolean = bound::declared_word(bound::kExternalCell, kValueType, "b");
inline constexpr std::string_view kValueError = bound::declared_word(bound::kExternalCell, kValueType, "e");
inline constexpr std::string_view kValueText = bound::declared_word(bound::kExternalCell, kValueType, "str");
inline constexpr std::string_view kValueShared = bound::declared_word(bound::kExternalCell, kValueType, "s");
inline constexpr std::string_view kValueInline = bound::declared_word(bound::kExternalCell, kValueType, "inlineStr");
}  // namespace link_names

namespace string_names {
// The shared strings part: a string, a string's run and the text of a string or of a run.
inline constexpr std::string_view kString = bound::declared_child("strings", "sst", "si");
inline constexpr std::string_view kRun = bound::declared_child("strings", "si", "r");
inline constexpr std::string_view kText = bound::declared_child("strings", "si", "t");
static_assert(kText == bound::declared_child("strings", "r", "t") && kText == cell_names::kRunText &&
              kRun == cell_names::kTextRun);
}  // namespace string_names

namespace property_names {
// A custom document property: its name and the property it is linked to.
inline constexpr std::string_view kPropertyName = bound::declared_name(bound::kCustomProperty, "name");
inline constexpr std::string_view kPropertyLink = bound::declared_name(bound::kCustomProperty, "linkTarget");
}  // namespace property_names

namespace range_names {
// A protected range: its name, its areas and its security descriptor (as an attribute; a child of
// the same name holds one too).
inline constexpr std::string_view kRangeName = bound::declared_name(bound::kProtectedRange, "name");
inline constexpr std::string_view kRangeAreas = bound::declared_name(bound::kProtectedRange, "sqref");
inline constexpr std::string_view kRangeDescriptor = bound::declared_name(bound::kProtectedRange, "securityDescriptor");
}  // namespace range_names

}  // namespace engine::files::xlsx
