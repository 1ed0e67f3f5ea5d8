// The XLSX reader's driver: the package screened and its parts read, each once, by their own
// readers (workbook_read.cpp and the parts it names as trees, the shared strings and the sheet
// parts as they inflate); then the workbook built from them in order, each step in the room of its
// part (workbook_build.h), their warnings in that order.
#include <exception>
#include <map>
#include <set>

#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

class Builder {
 public:
  Builder(Workbook& wb, const Package& pkg, PartReader& parts, PackageExtras& extras,
          const std::string& shown, const LoadOptions& options)
      : wb_(wb), pkg_(pkg), parts_(parts), extras_(extras), shown_(shown), options_(options), book_(wb, options.warnings) {}

  void build() {
    // A part refused as it was read refuses the package before what it would have given is missed.
    if (extras_.error) std::rethrow_exception(extras_.error);
    if (extras_.sheet_infos.empty()) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    take_package_extras();
    put_external_links(extras_.external_links, book_, options_.warnings);
    book_.xf_style = put_styles(styles_, wb_, options_.warnings);
    wb_.set_auto_calculate(false);
    model_of_ = put_sheets(sheet_infos_, shown_, active_tab_, wb_, options_.warnings);
    read_shared_strings_part();
    for (size_t i = 0; i < sheet_infos_.size(); ++i)
      if (model_of_[i] >= 0) build_sheet(wb_.sheet(size_t(model_of_[i])), i);
    put_defined_names(defined_names_, sheet_infos_, model_of_, book_, options_.warnings);
    put_sheet_states(sheet_infos_, model_of_, active_tab_, wb_, options_.warnings);
    put_tab_ids(sheet_infos_, model_of_, wb_, options_.warnings);
    book_.warn_unknown_functions();
    wb_.set_auto_calculate(true);
    wb_.keep_file_results(std::move(book_.uncalculated));
  }

 private:
  void warn(WarningKind kind, const std::string& w) {
    add_warning(options_.warnings, kind, w);
  }

  // The shared strings, read once before any sheet (the cells naming a string share its text).
  void read_shared_strings_part() {
    const std::string& strings_part = extras_.shared_strings_part;
    if (strings_part.empty() || !pkg_.has(strings_part)) return;
    std::map<std::string, std::string> passed_over;
    book_.strings = read_shared_strings(parts_, strings_part, passed_over);
    parts_.let_go(strings_part);  // its text is not held beside the sheets' cells
    for (const auto& [item, kind] : passed_over)
      warn(WarningKind::Limitation, "the shared strings part: the " + item + " (" + kind + ") is not kept: a save leaves it out");
  }

  void take_package_extras() {
    if (extras_.error) std::rethrow_exception(extras_.error);
    for (const auto& [item, kind] : extras_.passed_over) warn(WarningKind::Limitation, item + " (" + kind + ") is not kept: a save leaves it out");
    if (extras_.date1904) wb_.set_date_system(DateSystem::D1904);
    active_tab_ = extras_.active_tab;
    sheet_infos_ = std::move(extras_.sheet_infos);
    defined_names_ = std::move(extras_.defined_names);
    styles_ = std::move(extras_.styles);
    for (const std::string& c : extras_.corrected) warn(WarningKind::InvalidData, c);
    for (const std::string& c : styles_.corrected) warn(WarningKind::InvalidData, "the styles part: " + c);
    put_book_settings(extras_, wb_, options_.warnings);
  }

  // The sheet's own settings, its view, protection, page setup and rules, then its rows' (their
  // styles and the columns' went in before the cells).
  void build_sheet_settings(SheetExtras& extras, Worksheet& ws) {
    put_sheet_settings(extras, ws, options_.warnings);
    put_sheet_view(extras, size_t(active_tab_) == size_t(ws.index()), ws, options_.warnings);
    if (extras.protection) read_sheet_protection(*extras.protection, ws.protection());
    put_page_setup(extras, ws, options_.warnings);
    note_rewritten(extras, ws);
    put_rules_and_notes(extras, styles_.dxfs, ws, options_.warnings);
    put_row_settings(extras, shown_, part_, ws);
  }

  void build_sheet(Worksheet& ws, size_t index) {
    SheetExtras extras;
    std::map<std::string, Package::Rel> rels;
    part_ = "the sheet part";
    if (index < sheet_infos_.size()) part_ = "\"" + sheet_infos_[index].part + "\"";
    if (index < extras_.sheets.size()) {
      PackageExtras::SheetPart& part = extras_.sheets[index];
      if (part.error) std::rethrow_exception(part.error);
      rels = std::move(part.rels);
      // The part read once, its cells put into the sheet as they come.
      if (index < sheet_infos_.size()) {
        read_sheet_part(parts_, sheet_infos_[index].part, shown_, part_, ws, extras, book_);
        parts_.let_go(sheet_infos_[index].part);
      }
    }
    build_sheet_settings(extras, ws);
    book_.release_warnings();
    put_merges_and_links(extras, rels, ws, options_.warnings);
    put_sheet_pictures(extras, pkg_, parts_, rels, named_pictures_, ws, options_.warnings);
    read_sheet_comments(pkg_, parts_, rels, extras_.persons, wb_.date_system(), ws, options_.warnings);
  }

  Workbook& wb_;
  const Package& pkg_;
  PartReader& parts_;  // the sheet parts and the shared strings
  PackageExtras& extras_;
  std::string shown_;
  std::string part_;                      // of the sheet being built, quoted, for messages
  std::set<std::string> named_pictures_;  // the pictures sheets name and the engine does not keep, named once each
  const LoadOptions& options_;
  StylesRead styles_;
  std::vector<SheetInfo> sheet_infos_;
  std::vector<NameInfo> defined_names_;
  int active_tab_ = 0;         // of the file's sheets until they are made, then of the workbook's
  std::vector<int> model_of_;  // of each of the file's sheets, the workbook's index (-1: left out)
  BookCells book_;             // what the sheets' cells share as they are put
};

}  // namespace

}  // namespace engine::files::xlsx

namespace engine::files {

using xlsx::Builder;
using xlsx::Package;
using xlsx::PackageExtras;
using xlsx::PartReader;

namespace {

// The workbook from the trees its parts' readers made (the sheets in the workbook part's order,
// the styles part); the shared strings part and the sheet parts are read as they inflate, once, as
// the workbook is built.
void read_parts(Workbook& out, const std::string& shown, const LoadOptions& options, const Package& pkg,
                PartReader& parts, PackageExtras& x) {
  if (x.sheet_infos.size() > kMaxXlsxSheets)
    throw EngineError(ErrorKind::InvalidOperation, "the workbook names more than " + std::to_string(kMaxXlsxSheets) +
                                                     " sheets, the most an XLSX file holds");
  Builder(out, pkg, parts, x, shown, options).build();
}

// The package read once the screen has passed it, every part through `parts`.
void read_screened(Workbook& out, const std::string& shown, const LoadOptions& options, PartReader& parts) {
  const Package pkg(parts);
  if (!pkg.has(xlsx::kContentTypesPart)) fail(ErrorKind::FileFormat, "open", shown, "it is a zip archive, not an XLSX workbook");
  if (options.warnings)
    for (const xlsx::DroppedPart& d : xlsx::dropped_parts(pkg))
      options.warnings->push_back(
        {WarningKind::Limitation, "the part \"" + d.part + "\" (" + d.kind + ") is not kept: a save leaves it out"});
  PackageExtras x = read_package_extras(pkg);
  read_parts(out, shown, options, pkg, parts, x);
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
