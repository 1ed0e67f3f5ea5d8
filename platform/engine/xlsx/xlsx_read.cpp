// The XLSX reader's one driver: the package screened, then each part read once by its own reader,
// in the order the workbook is built from them (workbook_build.h), their warnings in that order:
// the package's relationships and document properties, the workbook part (its settings straight
// into the workbook) and the parts it names (the styles, theme and persons parts as trees, the
// shared strings as they inflate), then each sheet part as it inflates with its relationships,
// pictures and comments, and last what the sheets' cells wait for (the names, states and tab ids).
#include <exception>
#include <map>
#include <set>

#include "engine/xlsx/part_references.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/theme_part.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

class PackageReader {
 public:
  PackageReader(Workbook& wb, const Package& pkg, PartReader& parts, const LoadOptions& options)
      : wb_(wb), pkg_(pkg), parts_(parts), shown_(pkg.shown()), options_(options), book_(wb, options.warnings) {}

  void read() {
    read_book_parts();
    if (x_.sheet_infos.empty()) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    warn_book_parts();
    put_external_links(x_.external_links, book_, options_.warnings);
    book_.xf_style = put_styles(x_.styles, wb_, options_.warnings);
    wb_.set_auto_calculate(false);
    model_of_ = put_sheets(x_.sheet_infos, shown_, x_.active_tab, wb_, options_.warnings);
    read_shared_strings_part();
    for (size_t i = 0; i < x_.sheet_infos.size(); ++i)
      if (model_of_[i] >= 0) read_sheet(wb_.sheet(size_t(model_of_[i])), i);
    put_defined_names(x_.defined_names, x_.sheet_infos, model_of_, book_, options_.warnings);
    put_sheet_states(x_.sheet_infos, model_of_, x_.active_tab, wb_, options_.warnings);
    put_tab_ids(x_.sheet_infos, model_of_, wb_, options_.warnings);
    book_.warn_unknown_functions();
    wb_.set_auto_calculate(true);
    wb_.keep_file_results(std::move(book_.uncalculated));
  }

 private:
  void warn(WarningKind kind, const std::string& w) { add_warning(options_.warnings, kind, w); }

  // The parts read before the sheets: the workbook's settings, properties and theme go into the
  // workbook as they are read; the rest waits in `x_` for the steps that take it.
  void read_book_parts() {
    wb_.file_info() = WorkbookFileInfo();
    wb_.properties() = DocumentProperties();
    const std::string book = office_document(pkg_, wb_.file_info());
    read_document_properties(pkg_, wb_.properties(), x_);
    const std::map<std::string, Package::Rel>& rels = read_workbook_part(pkg_, book, wb_, x_);
    // Each of these the workbook has one of: the first that leads to its kind is read.
    const auto single = [&](Referred what) {
      return single_reference(pkg_, rels, what, "the workbook part", x_.corrected, x_.passed_over);
    };
    if (const Package::Rel* persons = single(Referred::Persons)) read_persons(pkg_, persons->target, x_.persons);
    if (const Package::Rel* styles = single(Referred::Styles)) read_styles_part(pkg_, styles->target, x_);
    if (const Package::Rel* strings = single(Referred::SharedStrings)) x_.shared_strings_part = strings->target;
    if (const Package::Rel* theme = single(Referred::Theme)) {
      std::vector<unsigned char> bytes;
      ThemeScheme scheme;
      if (pkg_.read(theme->target, bytes, &scheme)) {
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();  // the zip reader ends a part with a NUL
        wb_.set_theme(read_theme(bytes, scheme));
      }
    }
  }

  // What the parts read before the sheets do not keep, or read otherwise than written.
  void warn_book_parts() {
    for (const auto& [item, kind] : x_.passed_over) warn(WarningKind::Limitation, item + " (" + kind + ") is not kept: a save leaves it out");
    for (const std::string& c : x_.corrected) warn(WarningKind::InvalidData, c);
    for (const std::string& c : x_.styles.corrected) warn(WarningKind::InvalidData, "the styles part: " + c);
    for (const std::string& c : x_.calc_corrected) warn(WarningKind::InvalidData, "the workbook part's calcPr " + c);
    for (const std::string& c : x_.view_corrected) warn(WarningKind::InvalidData, "the workbook part's workbookView " + c);
  }

  // The shared strings, read once before any sheet (the cells naming a string share its text).
  void read_shared_strings_part() {
    const std::string& strings_part = x_.shared_strings_part;
    if (strings_part.empty() || !pkg_.has(strings_part)) return;
    std::map<std::string, std::string> passed_over;
    book_.strings = read_shared_strings(parts_, strings_part, passed_over);
    parts_.let_go(strings_part);  // its text is not held beside the sheets' cells
    for (const auto& [item, kind] : passed_over)
      warn(WarningKind::Limitation, "the shared strings part: the " + item + " (" + kind + ") is not kept: a save leaves it out");
  }

  // The sheet's own settings, its view, protection, page setup and rules, then its rows' (their
  // styles and the columns' went in before the cells).
  void put_sheet_part(SheetRecord& record, Worksheet& ws) {
    put_sheet_settings(record, ws, options_.warnings);
    put_sheet_view(record, size_t(x_.active_tab) == size_t(ws.index()), ws, options_.warnings);
    if (record.protection) read_sheet_protection(*record.protection, ws.protection());
    put_page_setup(record, ws, options_.warnings);
    note_rewritten(record, ws);
    put_rules_and_notes(record, x_.styles.dxfs, ws, options_.warnings);
    put_row_settings(record, shown_, part_, ws);
  }

  // A sheet part with its relationships, read once, its cells put into the sheet as they come;
  // then the parts its relationships name.
  void read_sheet(Worksheet& ws, size_t index) {
    const SheetInfo& info = x_.sheet_infos[index];
    const std::map<std::string, Package::Rel>& rels = pkg_.rels(info.part);
    part_ = "\"" + info.part + "\"";
    SheetRecord record;
    read_sheet_part(parts_, info.part, shown_, part_, ws, record, book_);
    parts_.let_go(info.part);
    put_sheet_part(record, ws);
    book_.release_warnings();
    put_merges_and_links(record, rels, ws, options_.warnings);
    put_sheet_pictures(record, pkg_, parts_, rels, named_pictures_, ws, options_.warnings);
    read_sheet_comments(pkg_, parts_, rels, x_.persons, wb_.date_system(), ws, options_.warnings);
  }

  Workbook& wb_;
  const Package& pkg_;
  PartReader& parts_;  // the sheet parts and the shared strings
  std::string shown_;
  const LoadOptions& options_;
  PackageRecord x_;
  std::string part_;                      // of the sheet being read, quoted, for messages
  std::set<std::string> named_pictures_;  // the pictures sheets name and the engine does not keep, named once each
  std::vector<int> model_of_;             // of each of the file's sheets, the workbook's index (-1: left out)
  BookCells book_;                        // what the sheets' cells share as they are put
};

}  // namespace

}  // namespace engine::files::xlsx

namespace engine::files {

using xlsx::PartReader;

namespace {

// The package read once the screen has passed it, every part through `parts`.
void read_screened(Workbook& out, const std::string& shown, const LoadOptions& options, PartReader& parts) {
  const xlsx::Package pkg(parts);
  if (!pkg.has(xlsx::kContentTypesPart)) fail(ErrorKind::FileFormat, "open", shown, "it is a zip archive, not an XLSX workbook");
  if (options.warnings)
    for (const xlsx::DroppedPart& d : xlsx::dropped_parts(pkg))
      options.warnings->push_back(
        {WarningKind::Limitation, "the part \"" + d.part + "\" (" + d.kind + ") is not kept: a save leaves it out"});
  xlsx::PackageReader(out, pkg, parts, options).read();
}

}  // namespace

void read_xlsx(Workbook& out, std::string_view content, const std::string& shown, const LoadOptions& options,
               const OpenedPackage* opened) {
  try {
    std::vector<std::string> notes;
    // The parts the screen hands on as text: every reader takes them from here.
    PartTexts texts = screen_xlsx(content, shown, notes, {}, opened);
    if (options.warnings)
      for (std::string& note : notes) options.warnings->push_back({WarningKind::InvalidData, std::move(note)});
    PartReader parts(content, texts, shown, options.warnings);
    parts.read([&] { read_screened(out, shown, options, parts); });
  } catch (const EngineError& e) {
    if (e.kind() == ErrorKind::FileFormat || e.kind() == ErrorKind::IO) throw;
    fail(ErrorKind::FileFormat, "open", shown, std::string("the XLSX file holds what the engine refuses: ") + e.what());
  } catch (const std::range_error& e) {  // a number of the file out of range, as the reader names it
    fail(ErrorKind::FileFormat, "open", shown, e.what());
  } catch (const std::exception& e) {
    fail(ErrorKind::FileFormat, "open", shown,
         std::string("the XLSX file is damaged (truncated or corrupted): ") + e.what());
  }
}

}  // namespace engine::files
