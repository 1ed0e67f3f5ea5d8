// The XLSX writer's driver: every part of the package in one pass each, the sheets first (they
// number the styles and the shared strings they use), then the parts that list what the sheets
// used, the workbook, the document properties and the relationships.
#include <ctime>

#include "engine/ascii.h"
#include "engine/file_formats.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/package_write.h"
#include "engine/xlsx/styles_write.h"
#include "engine/xlsx/theme_part.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

namespace {

// The order of the steps carries data. Writing the sheets fills `styles`, `strings` and `persons`,
// so their parts come after the loop, and the workbook part waits for the relationship ids of
// sheets and links. The callbacks refer to locals, some of a single iteration, so package.add has
// to run them before it returns.
void write_parts(Workbook& wb, const std::string& path, const std::string& shown, const SaveOptions& options) {
  std::vector<FileWarning>* const warnings = options.warnings;
  // Checked before the PackageWriter is made, so a workbook with too many sheets is refused before
  // any part is written.
  if (wb.sheet_count() > kMaxXlsxSheets)
    fail(ErrorKind::FileFormat, "save", shown,
         "the workbook has " + std::to_string(wb.sheet_count()) + " sheets; the XLSX writer takes at most " + std::to_string(kMaxXlsxSheets));
  // Results kept from a file stay as they are unless something changed.
  wb.ensure_calculated();
  // Taken once, so the time in the core properties and the one put into the workbook at the end
  // agree. The workbook gets it only after package.close(), so a save that throws earlier leaves
  // its old time.
  const int64_t saved = int64_t(std::time(nullptr));
  PackageWriter package(path, shown, options.compression_level, options.cache_folder);
  StylesWriter styles(wb, shown);
  SharedStringTable strings;
  bool inline_strings = false;
  // One sheet that prefers memory switches the whole package to strings written in the cells:
  // every sheet then gets a null table, `strings` stays unused and no shared strings part is
  // written.
  for (size_t i = 0; i < wb.sheet_count(); ++i) inline_strings = inline_strings || wb.sheet(i).prefers_memory();

  PartRelationships book_rels;
  std::vector<std::string> sheet_rids;
  Persons persons;
  // These count parts, not sheets, and advance only when a part is written. If only the first and
  // third sheets have comments, sheet3.xml goes with comments2.xml.
  size_t comment_parts = 0, thread_parts = 0, pictures = 0;
  for (size_t i = 0; i < wb.sheet_count(); ++i) {
    Worksheet& ws = wb.sheet(i);
    const std::string number = std::to_string(i + 1);
    const std::string part = "xl/worksheets/sheet" + number + ".xml";
    // Added in sheet order, so sheet_rids[i] belongs to sheet i, as write_workbook_part expects.
    // The target is relative to xl/, unlike the part's full name above.
    sheet_rids.push_back(book_rels.add(rel_type(RelType::Worksheet), "worksheets/sheet" + number + ".xml"));
    PartRelationships rels;
    std::string drawing_rid;
    // Comments go out before their sheet because the sheet's markup has to name the drawing's id.
    // The comments part and its drawing share the number n.
    if (!ws.comments().empty()) {
      const std::string n = std::to_string(++comment_parts);
      package.add("xl/comments" + n + ".xml", kCommentsType, [&](XmlWriter& out) { write_comments_part(out, ws); });
      rels.add(rel_type(RelType::Comments), "../comments" + n + ".xml");
      // Threaded comments are an addition to the plain comments part, not a replacement. `persons`
      // is handed along here and written once after all sheets.
      if (has_threads(ws)) {
        const std::string t = std::to_string(++thread_parts);
        package.add("xl/threadedComments/threadedComment" + t + ".xml", kThreadedCommentsType,
                    [&](XmlWriter& out) { write_threaded_comments(out, wb, ws, persons); });
        rels.add(rel_type(RelType::ThreadedComment), "../threadedComments/threadedComment" + t + ".xml");
      }
      package.add("xl/drawings/vmlDrawing" + n + ".vml", "",
                  [&](XmlWriter& out) { write_comments_drawing(out, ws, comment_parts); });
      // Of the comment relationships only this id is kept: the sheet receives it in its context,
      // while the comments and threads are tied to it by their relationships alone.
      drawing_rid = rels.add(rel_type(RelType::VmlDrawing), "../drawings/vmlDrawing" + n + ".vml");
    }
    std::string picture_rid;
    if (!ws.background().empty()) {
      // The extension serves both the part's name and its content type: "png" gives image1.png and
      // image/png.
      const std::string ext = Worksheet::picture_extension(ws.background());
      const std::string name = "image" + std::to_string(++pictures) + "." + ext;
      package.add("xl/media/" + name, "image/" + ext, [&](XmlWriter& out) { out.raw(ws.background()); });
      picture_rid = rels.add(rel_type(RelType::Image), "../media/" + name);
    }
    // The context holds `rels` by reference, and writing the sheet may add hyperlink targets to
    // it.
    SheetWriteContext ctx{wb,
                          ws,
                          i,
                          [&](uint32_t id) { return styles.xf_of(id); },
                          [&](const Style& s) { return styles.dxf_of(s); },
                          inline_strings ? nullptr : &strings,
                          rels,
                          drawing_rid,
                          picture_rid,
                          warnings,
                          options.cell_names};
    package.add(part, kWorksheetType, [&](XmlWriter& out) { write_sheet_part(out, ctx); });
    // Must follow the sheet part, or the hyperlinks' relationships would be missing. A sheet
    // without any gets no .rels part.
    if (!rels.empty()) package.add(rels_part_of(part), "", [&](XmlWriter& out) { rels.write(out); });
  }
  book_rels.add(rel_type(RelType::Theme), "theme/theme1.xml");
  package.add(kThemePart, kThemeType,
              [&](XmlWriter& out) { write_theme_part(out, wb.theme(), warnings); });
  // The styles part can only be written now, as the sheets ask for their xf and dxf indexes while
  // they are written.
  book_rels.add(rel_type(RelType::Styles), "styles.xml");
  package.add(kStylesPart, kStylesType, [&](XmlWriter& out) { styles.write(out); });
  // Tested after the loop, since the sheets make the uses. The relationship and the part are added
  // together, so neither stands without the other.
  if (strings.uses() > 0) {
    book_rels.add(rel_type(RelType::SharedStrings), "sharedStrings.xml");
    package.add(kSharedStringsPart, kSharedStringsType, [&](XmlWriter& out) { strings.write(out); });
  }
  if (!persons.empty()) {
    book_rels.add(rel_type(RelType::Person), "persons/person.xml");
    package.add(kPersonsPart, kPersonType, [&](XmlWriter& out) { persons.write(out); });
  }
  std::vector<std::string> link_rids;
  for (size_t i = 0; i < wb.external_link_count(); ++i) {
    const std::string part = "externalLinks/externalLink" + std::to_string(i + 1) + ".xml";
    // The ids keep the order of the workbook's external links, and write_workbook_part lists them
    // in that order.
    link_rids.push_back(book_rels.add(rel_type(RelType::ExternalLink), part));
    PartRelationships rels;
    const ExternalLink& link = wb.external_link(i);
    // An OLE link is settled first, so path_missing counts only for links to files.
    const RelType kind = link.ole ? RelType::OleObject : link.path_missing ? RelType::ExternalLinkPathMissing
                                                                           : RelType::ExternalLinkPath;
    // The link's source is an external target, written as it is rather than as a part name. The id
    // returned goes into the link part, which refers to its source by it.
    const std::string target = rels.add(rel_type(kind), link.data_source, true);
    package.add("xl/" + part, kExternalLinkType,
                [&](XmlWriter& out) { write_external_link_part(out, link, i + 1, target, options.sort_external_names); });
    package.add(rels_part_of("xl/" + part), "", [&](XmlWriter& out) { rels.write(out); });
  }
  package.add(kWorkbookPart, kWorkbookType,
              [&](XmlWriter& out) { write_workbook_part(out, wb, sheet_rids, link_rids, options.sort_names); });
  package.add(rels_part_of(kWorkbookPart), "", [&](XmlWriter& out) { book_rels.write(out); });

  const DocumentProperties& p = wb.properties();
  // The relationships of the package itself, with targets given from its root. They gather here
  // and are written last, once the optional parts below have added theirs.
  PartRelationships root;
  root.add(rel_type(RelType::OfficeDocument), kWorkbookPart);
  root.add(rel_type(RelType::CoreProperties), kCorePropertiesPart);
  root.add(rel_type(RelType::ExtendedProperties), kExtendedPropertiesPart);
  package.add(kCorePropertiesPart, kCorePropertiesType,
              [&](XmlWriter& out) { write_core_properties(out, p, saved); });
  package.add(kExtendedPropertiesPart, kExtendedPropertiesType,
              [&](XmlWriter& out) { write_app_properties(out, p); });
  if (!p.custom.empty()) {
    root.add(rel_type(RelType::CustomProperties), kCustomPropertiesPart);
    package.add(kCustomPropertiesPart, kCustomPropertiesType,
                [&](XmlWriter& out) { write_custom_properties(out, p); });
  }
  // The ribbon's markup goes out raw, exactly as the workbook holds it.
  if (const std::string& ribbon = wb.file_info().ribbon_xml; !ribbon.empty()) {
    root.add(rel_type(RelType::Ribbon), kRibbonPart);
    package.add(kRibbonPart, "", [&](XmlWriter& out) { out.raw(ribbon); });
  }
  package.add(rels_part_of(""), "", [&](XmlWriter& out) { root.write(out); });
  package.close();
  // The book reads the time the file was stamped with.
  wb.properties().modified = saved;
}

}  // namespace

// Gives engine errors the form of a failed save of `shown`. Other exceptions pass through
// unchanged.
void write_package(Workbook& wb, const std::string& path, const std::string& shown, const SaveOptions& options) {
  try {
    write_parts(wb, path, shown, options);
  } catch (const EngineError& e) {
    // What a part refused is said of the file.
    const std::string what = e.what();
    // A prefix test: rfind from position 0 matches only at the start. A message that begins with
    // "Cannot " is already a whole statement and is thrown on as it is, with its kind kept.
    if (what.rfind("Cannot ", 0) == 0) throw;
    std::string said = what;
    // The text becomes the tail of a longer message, so "The name is too long" turns into "the
    // name is too long". The test keeps an empty message from being indexed.
    if (!said.empty()) said[0] = ascii_lower(said[0]);
    // An item a file cannot hold fails the save as the writer's other failures do.
    fail(e.kind() == ErrorKind::Argument ? ErrorKind::IO : e.kind(), "save", shown, said);
  }
}

}  // namespace engine::files::xlsx

namespace engine::files {

void write_xlsx(Workbook& wb, const std::string& path, const std::string& shown, const SaveOptions& options) {
  xlsx::write_package(wb, path, shown, options);
}

}  // namespace engine::files
