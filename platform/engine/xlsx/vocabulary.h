// The XLSX format's fixed words, for its readers and writers alike: the limits of what a file holds,
// the namespaces, the content types and relationship types of the parts, and the names of the parts
// that have a place of their own in the package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/text_limits.h"

namespace engine::files::xlsx {

// ---- limits ------------------------------------------------------------------------------------
// Texts in UTF-16 units (text_limits.h holds those the engine's setters check too).
constexpr size_t kMaxFormulaText = kMaxFormulaUnits;  // a formula's text, a defined name's too
constexpr size_t kMaxCellText = kMaxCellTextUnits;
constexpr size_t kMaxHyperlink = kMaxHyperlinkUnits;
constexpr size_t kMaxFontName = kMaxFontNameUnits;
constexpr size_t kMaxFormatCode = kMaxFormatCodeUnits;
constexpr size_t kMaxRuleText = kMaxRuleTextUnits;  // a rule's formulas take a cell formula's limit
constexpr size_t kMaxValidationTitle = kMaxValidationTitleUnits;
constexpr size_t kMaxValidationText = kMaxValidationTextUnits;
// The most cell formats and custom number formats the styles part holds (its readers' limits).
constexpr size_t kMaxCellXfs = 65490;
constexpr size_t kMaxNumberFormats = 65535 - 164;  // the custom formats, after the built-in ids

// ---- namespaces --------------------------------------------------------------------------------
constexpr const char* kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMarkupCompatibilityNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kRevisionNs = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";
constexpr const char* kPackageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// The document properties parts'.
constexpr const char* kCorePropertiesNs = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr const char* kDublinCoreNs = "http://purl.org/dc/elements/1.1/";
constexpr const char* kDublinCoreTermsNs = "http://purl.org/dc/terms/";
constexpr const char* kDublinCoreTypesNs = "http://purl.org/dc/dcmitype/";
constexpr const char* kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kExtendedPropertiesNs = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr const char* kCustomPropertiesNs = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr const char* kPropertyTypesNs = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// The theme's.
constexpr const char* kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
// The threaded comments' and their persons'.
constexpr const char* kThreadedCommentsNs = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
// The notes' VML boxes': the shapes, the Office and the Excel extensions.
constexpr const char* kVmlNs = "urn:schemas-microsoft-com:vml";
constexpr const char* kVmlOfficeNs = "urn:schemas-microsoft-com:office:office";
constexpr const char* kVmlExcelNs = "urn:schemas-microsoft-com:office:excel";
// The workbook's absolute path (x15ac:absPath).
constexpr const char* kAbsPathNs = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac";

// The Strict form's names: every one starts so. The screen gives the readers each namespace and
// relationship type by its Transitional name: the first entry below (the longer come first) that
// starts it, followed by nothing or by '/' and the rest, is replaced by its Transitional one.
constexpr std::string_view kStrictNames = "http://purl.oclc.org/ooxml/";
constexpr const char* kStrictSpreadsheetNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr const char* kStrictRelationshipsNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr std::pair<std::string_view, std::string_view> kStrictToTransitional[] = {
  {"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties",
   "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
  {"http://purl.oclc.org/ooxml/officeDocument/relationships/customProperties",
   "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"},
  {kStrictRelationshipsNs, kRelationshipsNs},
  {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties", kExtendedPropertiesNs},
  {"http://purl.oclc.org/ooxml/officeDocument/customProperties", kCustomPropertiesNs},
  {"http://purl.oclc.org/ooxml/officeDocument", "http://schemas.openxmlformats.org/officeDocument/2006"},
  {"http://purl.oclc.org/ooxml/spreadsheetml", "http://schemas.openxmlformats.org/spreadsheetml/2006"},
  {"http://purl.oclc.org/ooxml/drawingml", "http://schemas.openxmlformats.org/drawingml/2006"},
  {"http://purl.oclc.org/ooxml/schemaLibrary", "http://schemas.openxmlformats.org/schemaLibrary/2006"},
};

// The namespaces whose elements and attributes the sheet parts' reader reads (the Strict ones as
// a part holds them before the screen names them otherwise); xr:uid is the one extension it keeps.
inline constexpr std::string_view kReadNamespaces[] = {
  kSpreadsheetNs,
  kRelationshipsNs,
  kMarkupCompatibilityNs,
  kRevisionNs,
  kStrictSpreadsheetNs,
  kStrictRelationshipsNs,
};

// ---- content types -----------------------------------------------------------------------------
// The types of the parts the engine reads or writes.
constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char* kTemplateType = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr const char* kMacroWorkbookType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr const char* kMacroTemplateType = "application/vnd.ms-excel.template.macroEnabled.main+xml";
constexpr const char* kAddinType = "application/vnd.ms-excel.addin.macroEnabled.main+xml";
constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kSharedStringsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr const char* kCommentsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
constexpr const char* kCalcChainType = "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml";
constexpr const char* kExternalLinkType = "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
constexpr const char* kRelationshipsType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr const char* kVmlDrawingType = "application/vnd.openxmlformats-officedocument.vmlDrawing";
constexpr const char* kThemeType = "application/vnd.openxmlformats-officedocument.theme+xml";
constexpr const char* kThreadedCommentsType = "application/vnd.ms-excel.threadedcomments+xml";
constexpr const char* kPersonType = "application/vnd.ms-excel.person+xml";
constexpr const char* kCorePropertiesType = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr const char* kExtendedPropertiesType = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
constexpr const char* kCustomPropertiesType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
// The families of types of the format and its makers, by which the parts of other types are told.
constexpr std::string_view kSpreadsheetTypePrefix = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
constexpr std::string_view kOfficeDocumentTypePrefix = "application/vnd.openxmlformats-officedocument.";
constexpr std::string_view kPackageTypePrefix = "application/vnd.openxmlformats-package.";
constexpr std::string_view kMsExcelTypePrefix = "application/vnd.ms-excel.";
constexpr std::string_view kMsOfficeTypePrefix = "application/vnd.ms-office.";

// ---- relationship types ------------------------------------------------------------------------
// What a relationship names, told by its whole type: never by a part of it.
enum class RelType : uint8_t {
  Other,
  OfficeDocument,
  Worksheet,
  Styles,
  SharedStrings,
  Theme,
  CalcChain,
  Comments,
  VmlDrawing,
  Image,
  Hyperlink,
  ExternalLink,
  ExternalLinkPath,
  ExternalLinkPathMissing,  // the path of a linked file that was not found
  ThreadedComment,
  Person,
  CoreProperties,
  ExtendedProperties,
  CustomProperties,
  Ribbon,       // the customization of the first schema (customUI)
  LaterRibbon,  // of the later one (customUI14)
  // Parts the engine keeps no model of, named by the relationship where their content type says little.
  CustomXml,
  Thumbnail,
  EmbeddedPackage,
  OleObject,
  AttachedToolbars,
  WebExtension,
  TaskPanes,
};

// The families of relationship types; each type is one of them and its name after it.
constexpr std::string_view kRelTypePrefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kPackageRelTypePrefix = "http://schemas.openxmlformats.org/package/2006/relationships/";
constexpr std::string_view kMsRelTypePrefix = "http://schemas.microsoft.com/office/";
struct RelTypeName {
  RelType type;
  std::string_view family, name;
  constexpr bool names(std::string_view uri) const {
    return uri.size() == family.size() + name.size() && uri.substr(0, family.size()) == family && uri.substr(family.size()) == name;
  }
};
// Each type by its URI; the first of a type is the one a save writes, those after it are read too.
inline constexpr RelTypeName kRelTypes[] = {
  {RelType::OfficeDocument, kRelTypePrefix, "officeDocument"},
  {RelType::Worksheet, kRelTypePrefix, "worksheet"},
  {RelType::Styles, kRelTypePrefix, "styles"},
  {RelType::SharedStrings, kRelTypePrefix, "sharedStrings"},
  {RelType::Theme, kRelTypePrefix, "theme"},
  {RelType::CalcChain, kRelTypePrefix, "calcChain"},
  {RelType::Comments, kRelTypePrefix, "comments"},
  {RelType::VmlDrawing, kRelTypePrefix, "vmlDrawing"},
  {RelType::Image, kRelTypePrefix, "image"},
  {RelType::Hyperlink, kRelTypePrefix, "hyperlink"},
  {RelType::ExternalLink, kRelTypePrefix, "externalLink"},
  {RelType::ExternalLinkPath, kRelTypePrefix, "externalLinkPath"},
  {RelType::ExternalLinkPathMissing, kMsRelTypePrefix, "2006/relationships/xlExternalLinkPath/xlPathMissing"},
  {RelType::ThreadedComment, kMsRelTypePrefix, "2017/10/relationships/threadedComment"},
  {RelType::Person, kMsRelTypePrefix, "2017/10/relationships/person"},
  {RelType::CoreProperties, kPackageRelTypePrefix, "metadata/core-properties"},
  // The Strict form's, by its Transitional name, and the same misspelt as some programs write it.
  {RelType::CoreProperties, kRelTypePrefix, "metadata/core-properties"},
  {RelType::CoreProperties, "http://schemas.openxmlformats.org/officedocument/2006/relationships/", "metadata/core-properties"},
  {RelType::ExtendedProperties, kRelTypePrefix, "extended-properties"},
  {RelType::CustomProperties, kRelTypePrefix, "custom-properties"},
  {RelType::Ribbon, kMsRelTypePrefix, "2006/relationships/ui/extensibility"},
  {RelType::LaterRibbon, kMsRelTypePrefix, "2007/relationships/ui/extensibility"},
  {RelType::CustomXml, kRelTypePrefix, "customXml"},
  {RelType::Thumbnail, kPackageRelTypePrefix, "metadata/thumbnail"},
  {RelType::Thumbnail, kRelTypePrefix, "metadata/thumbnail"},
  {RelType::EmbeddedPackage, kRelTypePrefix, "package"},
  {RelType::OleObject, kRelTypePrefix, "oleObject"},
  {RelType::AttachedToolbars, kMsRelTypePrefix, "2006/relationships/attachedToolbars"},
  {RelType::WebExtension, kMsRelTypePrefix, "2011/relationships/webextension"},
  {RelType::TaskPanes, kMsRelTypePrefix, "2011/relationships/webextensiontaskpanes"},
};

// The URI a save writes for a relationship of the type.
inline std::string rel_type(RelType type) {
  for (const RelTypeName& t : kRelTypes)
    if (t.type == type) return std::string(t.family).append(t.name);
  return {};
}
// The type a relationship's URI names (Other for one the format's readers do not know).
constexpr RelType rel_type_of(std::string_view uri) {
  for (const RelTypeName& t : kRelTypes)
    if (t.names(uri)) return t.type;
  return RelType::Other;
}

// ---- part names --------------------------------------------------------------------------------
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kWorkbookPart = "xl/workbook.xml";
constexpr const char* kBinaryWorkbookPart = "xl/workbook.bin";
constexpr const char* kStylesPart = "xl/styles.xml";
constexpr const char* kSharedStringsPart = "xl/sharedStrings.xml";
constexpr const char* kThemePart = "xl/theme/theme1.xml";
constexpr const char* kPersonsPart = "xl/persons/person.xml";
constexpr const char* kCorePropertiesPart = "docProps/core.xml";
constexpr const char* kExtendedPropertiesPart = "docProps/app.xml";
constexpr const char* kCustomPropertiesPart = "docProps/custom.xml";
constexpr const char* kRibbonPart = "customUI/customUI.xml";

// The relationships part of a part ("xl/workbook.xml": "xl/_rels/workbook.xml.rels"; "", the
// package: "_rels/.rels").
inline std::string rels_part_of(std::string_view part) {
  const size_t slash = part.rfind('/');
  const std::string_view folder = part.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
  return std::string(folder).append("_rels/").append(part.substr(folder.size())).append(".rels");
}
// The part whose relationships a part holds, as rels_part_of names it; nullopt for a part that is
// no relationships part.
inline std::optional<std::string> rels_source(std::string_view name) {
  constexpr std::string_view kFolder = "_rels/", kExt = ".rels";
  if (name.size() < kExt.size() || name.substr(name.size() - kExt.size()) != kExt) return std::nullopt;
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos || slash + 1 < kFolder.size()) return std::nullopt;
  const size_t folder = slash + 1 - kFolder.size();
  if (name.substr(folder, kFolder.size()) != kFolder || (folder > 0 && name[folder - 1] != '/')) return std::nullopt;
  return std::string(name.substr(0, folder)).append(name.substr(slash + 1, name.size() - slash - 1 - kExt.size()));
}

}  // namespace engine::files::xlsx
