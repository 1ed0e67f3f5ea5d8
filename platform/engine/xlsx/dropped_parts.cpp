// The parts of a package that the engine keeps no model of, and so a save leaves out: each is named
// by its path and its kind, decided from the content types and the relationships of the package.
#include <optional>
#include <set>

#include "engine/ascii.h"
#include "engine/xlsx/reader.h"

namespace engine::files::xlsx {

namespace {

constexpr sv kSpreadsheetMl = kSpreadsheetTypePrefix, kOfficeDocument = kOfficeDocumentTypePrefix,
             kMsExcel = kMsExcelTypePrefix, kMsOffice = kMsOfficeTypePrefix;

// What a part's content type makes of it: kept (read into the model, the theme part whole, or
// written anew by every save: the properties), not needed (the calculation chain, which programs rebuild), or
// dropped as the kind named.
enum class Fate { Kept,
                  NotNeeded,
                  Dropped };
struct PartKind {
  sv prefix;  // of the content type
  sv type;    // its rest, exact; kAny for any
  Fate fate;
  const char* kind;
};
constexpr sv kAny = "*";

constexpr PartKind kPartKinds[] = {
  // The parts the engine reads, or every save writes anew.
  {kRelationshipsType, "", Fate::Kept, ""},
  {kCorePropertiesType, "", Fate::Kept, ""},
  {kExtendedPropertiesType, "", Fate::Kept, ""},
  {kCustomPropertiesType, "", Fate::Kept, ""},
  {kThemeType, "", Fate::Kept, ""},
  {kWorkbookType, "", Fate::Kept, ""},
  {kTemplateType, "", Fate::Kept, ""},
  {kMacroWorkbookType, "", Fate::Kept, ""},
  {kMacroTemplateType, "", Fate::Kept, ""},
  {kAddinType, "", Fate::Kept, ""},
  {kWorksheetType, "", Fate::Kept, ""},
  {kSharedStringsType, "", Fate::Kept, ""},
  {kStylesType, "", Fate::Kept, ""},
  {kCommentsType, "", Fate::Kept, ""},
  {kThreadedCommentsType, "", Fate::Kept, ""},
  {kPersonType, "", Fate::Kept, ""},
  {kCalcChainType, "", Fate::NotNeeded, ""},
  {kExternalLinkType, "", Fate::Dropped, "external link"},
  {kPackageTypePrefix, "digital-signature-origin", Fate::Dropped, "digital signature"},
  {kPackageTypePrefix, "digital-signature-xmlsignature+xml", Fate::Dropped, "digital signature"},
  {kOfficeDocument, "themeOverride+xml", Fate::Dropped, "theme override of a chart"},
  {kOfficeDocument, "customXmlProperties+xml", Fate::Dropped, "custom XML properties"},
  {kOfficeDocument, "drawing+xml", Fate::Dropped, "drawing"},
  {kOfficeDocument, "drawingml.chart+xml", Fate::Dropped, "chart"},
  {kOfficeDocument, "drawingml.chartshapes+xml", Fate::Dropped, "chart drawing"},
  {kOfficeDocument, "drawingml.diagramData+xml", Fate::Dropped, "diagram"},
  {kOfficeDocument, "drawingml.diagramLayout+xml", Fate::Dropped, "diagram layout"},
  {kOfficeDocument, "drawingml.diagramStyle+xml", Fate::Dropped, "diagram style"},
  {kOfficeDocument, "drawingml.diagramColors+xml", Fate::Dropped, "diagram colours"},
  {kVmlDrawingType, "", Fate::Dropped, "VML drawing"},
  {kOfficeDocument, "oleObject", Fate::Dropped, "embedded object"},
  {kSpreadsheetMl, "chartsheet+xml", Fate::Dropped, "chart sheet"},
  {kSpreadsheetMl, "dialogsheet+xml", Fate::Dropped, "dialog sheet"},
  {kSpreadsheetMl, "table+xml", Fate::Dropped, "table"},
  {kSpreadsheetMl, "queryTable+xml", Fate::Dropped, "query table"},
  {kSpreadsheetMl, "connections+xml", Fate::Dropped, "external connections"},
  {kSpreadsheetMl, "pivotTable+xml", Fate::Dropped, "pivot table"},
  {kSpreadsheetMl, "pivotCacheDefinition+xml", Fate::Dropped, "pivot cache"},
  {kSpreadsheetMl, "pivotCacheRecords+xml", Fate::Dropped, "pivot cache records"},
  {kSpreadsheetMl, "printerSettings", Fate::Dropped, "printer settings"},
  {kSpreadsheetMl, "revisionHeaders+xml", Fate::Dropped, "revisions"},
  {kSpreadsheetMl, "revisionLog+xml", Fate::Dropped, "revisions"},
  {kSpreadsheetMl, "userNames+xml", Fate::Dropped, "shared workbook users"},
  {kSpreadsheetMl, "volatileDependencies+xml", Fate::Dropped, "volatile dependencies"},
  {kSpreadsheetMl, "sheetMetadata+xml", Fate::Dropped, "cell metadata"},
  {kSpreadsheetMl, "tableSingleCells+xml", Fate::Dropped, "XML-mapped cells"},
  {kSpreadsheetMl, "customProperty", Fate::Dropped, "sheet custom property"},
  {kMsExcel, "intlmacrosheet+xml", Fate::Dropped, "macro sheet"},
  {kMsExcel, "macrosheet+xml", Fate::Dropped, "macro sheet"},
  {kMsExcel, "controlproperties+xml", Fate::Dropped, "form control"},
  {kMsExcel, "slicer+xml", Fate::Dropped, "slicer"},
  {kMsExcel, "slicerCache+xml", Fate::Dropped, "slicer cache"},
  {kMsExcel, "timeline+xml", Fate::Dropped, "timeline"},
  {kMsExcel, "timelineCache+xml", Fate::Dropped, "timeline cache"},
  {kMsOffice, "vbaProject", Fate::Dropped, "VBA project"},
  {kMsOffice, "vbaProjectSignature", Fate::Dropped, "VBA project signature"},
  {kMsOffice, "activeX+xml", Fate::Dropped, "ActiveX control"},
  {kMsOffice, "activeX", Fate::Dropped, "ActiveX control"},
  {kMsOffice, "chartstyle+xml", Fate::Dropped, "chart style"},
  {kMsOffice, "chartcolorstyle+xml", Fate::Dropped, "chart colours"},
  {"image/", kAny, Fate::Dropped, "picture"},
  // Other types of these makers: dropped, named by the relationship or the type.
  {kOfficeDocument, kAny, Fate::Dropped, nullptr},
  {kMsExcel, kAny, Fate::Dropped, nullptr},
  {kMsOffice, kAny, Fate::Dropped, nullptr},
};

// The relationships of the parts the engine reads or every save writes anew, whatever content type
// a package gives them.
constexpr RelType kKeptRelationships[] = {
  RelType::OfficeDocument,
  RelType::Worksheet,
  RelType::Styles,
  RelType::SharedStrings,
  RelType::Theme,
  RelType::CoreProperties,
  RelType::ExtendedProperties,
  RelType::CustomProperties,
  RelType::Comments,
  RelType::CalcChain,
  RelType::ThreadedComment,
  RelType::Person,
  RelType::Ribbon,
  RelType::LaterRibbon,
};

// Kinds by the relationship that names a part, for parts whose content type says little
// (application/xml).
constexpr std::pair<RelType, const char*> kRelationshipKinds[] = {
  {RelType::CustomXml, "custom XML"},
  {RelType::Thumbnail, "thumbnail"},
  {RelType::Image, "picture"},
  {RelType::EmbeddedPackage, "embedded package"},
  {RelType::OleObject, "embedded object"},
  {RelType::AttachedToolbars, "toolbars"},
  {RelType::WebExtension, "web extension"},
  {RelType::TaskPanes, "task panes"},
};

const PartKind* kind_of_type(sv type) {
  for (const PartKind& k : kPartKinds) {
    if (type.substr(0, k.prefix.size()) != k.prefix) continue;
    sv rest = type.substr(k.prefix.size());
    if (k.type == kAny || rest == k.type) return &k;
  }
  return nullptr;
}

}  // namespace

std::vector<DroppedPart> dropped_parts(const Package& pkg) {
  const ContentTypes& types = pkg.types();
  // Every relationship's target: the kind it names, and the sheets that keep their comments (and
  // with them the VML drawing that places them).
  std::map<std::string, RelType> named_as;  // part: the type of the first relationship naming it
  std::set<std::string> with_comments;
  for (const std::string& name : pkg.names()) {
    std::optional<std::string> source = rels_source(name);
    if (!source) continue;
    for (const auto& [id, rel] : pkg.rels(*source)) {
      if (rel.external) continue;
      named_as.emplace(rel.target, rel.kind);
      if (rel.kind == RelType::Comments) with_comments.insert(*source);
    }
  }
  // A sheet's notes are placed by its one VML drawing; where it has more (the header and footer's
  // pictures are one too), by those that hold a note's shape.
  std::set<std::string> comment_drawings;
  for (const std::string& sheet : with_comments) {
    std::vector<std::string> drawings;
    for (const auto& [id, rel] : pkg.rels(sheet))
      if (!rel.external && rel.kind == RelType::VmlDrawing) drawings.push_back(rel.target);
    for (const std::string& drawing : drawings) {
      std::vector<unsigned char> bytes;
      if (drawings.size() > 1 &&
          !(pkg.read(drawing, bytes) &&
            sv(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find("ObjectType=\"Note\"") != sv::npos))
        continue;
      comment_drawings.insert(drawing);
    }
  }
  // The pictures a sheet names itself are left to its reader, which keeps its background and
  // names the others.
  std::set<std::string> sheet_pictures;
  for (const auto& [part, kind] : named_as)
    if (kind == RelType::Worksheet)
      for (const auto& [id, rel] : pkg.rels(part))
        if (!rel.external && rel.kind == RelType::Image) sheet_pictures.insert(rel.target);

  std::vector<DroppedPart> out;
  for (const std::string& name : pkg.names()) {
    if (name.empty() || name.back() == '/' || name == kContentTypesPart) continue;
    const std::string type = types.of(name);
    const PartKind* k = kind_of_type(type);
    if (k && k->fate != Fate::Dropped) continue;
    if (comment_drawings.count(name) || sheet_pictures.count(name)) continue;
    auto r = named_as.find(name);
    // The links to other workbooks are read through the workbook's references to them.
    if (r != named_as.end() && r->second == RelType::ExternalLink) continue;
    if (!k && r != named_as.end() &&
        std::find(std::begin(kKeptRelationships), std::end(kKeptRelationships), r->second) != std::end(kKeptRelationships))
      continue;
    std::string kind = k && k->kind ? k->kind : "";
    if (kind.empty()) {
      if (r != named_as.end())
        for (const auto& [rel, text] : kRelationshipKinds)
          if (r->second == rel) kind = text;
    }
    if (kind.empty()) kind = type.empty() ? "part of no content type" : "part of type " + type;
    out.push_back({name, kind});
  }
  return out;
}

}  // namespace engine::files::xlsx
