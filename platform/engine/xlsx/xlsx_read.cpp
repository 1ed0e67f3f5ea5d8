// The XLSX reader's driver: the package screened and its parts read, each once, by their own
// readers (workbook_read.cpp and the parts it names as trees, the shared strings and the sheet
// parts as they inflate); then the workbook built from them in order, each step in the room of its
// part (workbook_build.h), their warnings in that order.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/ascii.h"
#include "engine/formula/functions.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/xlsx/import.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

class Builder {
 public:
  Builder(Workbook& wb, Import& doc, const Package& pkg, PartReader& parts, PackageExtras& extras,
          const std::string& shown, const LoadOptions& options)
      : wb_(wb), doc_(doc), pkg_(pkg), parts_(parts), extras_(extras), shown_(shown), options_(options), book_(wb, options.warnings) {}

  void build() {
    // A part refused as it was read refuses the package before what it would have given is missed.
    if (extras_.error) std::rethrow_exception(extras_.error);
    if (extras_.sheet_infos.empty()) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    take_package_extras();
    put_external_links(extras_.external_links, book_, options_.warnings);
    build_styles();
    book_.xf_style = xf_style_;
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
    if (options_.warnings) options_.warnings->push_back({kind, w});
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

  // The records give colours as ARGB; the extras tell theme and indexed colours apart.
  static Color rgb_color(std::optional<uint32_t> v, const std::optional<Color>& extra) {
    if (extra && (extra->kind == ColorKind::Theme || extra->kind == ColorKind::Indexed || extra->tint != 0)) return *extra;
    if (v) return Color::rgb(*v);
    return extra ? *extra : Color::automatic();
  }

  Style style_of_xf(const RawXf& xf, const XfExtras* extra) {
    Style s;
    s.parent_name = "Normal";
    if (xf.font < doc_.fonts.size()) {
      const RawFont& f = doc_.fonts[xf.font];
      if (!f.name.empty()) s.font.name = f.name;
      if (f.size > 0) s.font.size = std::min(f.size, kMaxFontSize);
      s.font.bold = f.bold;
      s.font.italic = f.italic;
      s.font.underline = f.underline;
      const FontExtras* fe = xf.font < styles_.fonts.size() ? &styles_.fonts[xf.font] : nullptr;
      s.font.color = rgb_color(f.argb, fe ? fe->color : std::nullopt);
      if (fe) {
        // The colour as above; the rest as the package says.
        FontExtras rest = *fe;
        rest.color.reset();
        rest.apply(s.font);
      }
    }
    if (xf.fill < doc_.fills.size()) {
      const RawFill& f = doc_.fills[xf.fill];
      const FillExtras* fe = xf.fill < styles_.fills.size() ? &styles_.fills[xf.fill] : nullptr;
      s.fill.pattern = pattern_of(f.pattern);
      s.fill.foreground = rgb_color(f.fg, fe ? fe->fg : std::nullopt);
      s.fill.background = rgb_color(f.bg, fe ? fe->bg : std::nullopt);
      if (fe && fe->gradient.on) {
        s.fill.gradient = fe->gradient;
        s.fill.pattern = FillPattern::Solid;
        s.fill.foreground = fe->gradient.color1;
      }
    }
    // The border as the part's extras read it, every side and what the file says beside them.
    if (xf.border < styles_.borders.size()) s.borders = styles_.borders[xf.border].borders;
    if (xf.has_protection && xf.protection < doc_.protections.size()) {
      s.locked = doc_.protections[xf.protection].locked;
      s.formula_hidden = doc_.protections[xf.protection].hidden;
    }
    if (extra) {
      if (extra->locked) s.locked = *extra->locked;
      if (extra->hidden) s.formula_hidden = *extra->hidden;
    }
    auto code = doc_.number_formats.find(xf.number);
    const size_t code_units = code != doc_.number_formats.end() ? utf16_units(code->second) : 0;
    if (code_units > kMaxFormatCode) {
      // Longer than a file holds: its cells show General, so that the workbook saves.
      if (long_formats_.insert(xf.number).second)
        warn(WarningKind::InvalidData, "the number format " + std::to_string(xf.number) + " of the styles part is " +
                                         std::to_string(code_units) + " units long, longer than the " +
                                         std::to_string(kMaxFormatCode) + " a file holds; its cells show General");
    } else if (code != doc_.number_formats.end() && !code->second.empty()) {
      int id = builtin_number_format_id(code->second);
      if (id >= 0 && size_t(id) == xf.number)
        s.number = id;
      else
        s.set_custom(code->second);
    } else if (xf.number <= 255 && !builtin_number_format(int(xf.number)).empty()) {
      s.number = int(xf.number);
    } else if (xf.number != 0) {
      // Locale formats (ids 27 .. 36, 50 .. 81) the file does not spell out show as dates.
      s.number = (xf.number >= 27 && xf.number <= 36) || (xf.number >= 50 && xf.number <= 58) ? 14 : 0;
    }
    if (extra && extra->alignment) {
      s.alignment = *extra->alignment;
    } else {
      using H = ss::hor_alignment_t;
      using V = ss::ver_alignment_t;
      switch (xf.h) {
      case H::left: s.alignment.horizontal = TextAlignment::Left; break;
      case H::center: s.alignment.horizontal = TextAlignment::Center; break;
      case H::right: s.alignment.horizontal = TextAlignment::Right; break;
      case H::justified: s.alignment.horizontal = TextAlignment::Justify; break;
      case H::distributed: s.alignment.horizontal = TextAlignment::Distributed; break;
      case H::filled: s.alignment.horizontal = TextAlignment::Fill; break;
      default: break;
      }
      switch (xf.v) {
      case V::top: s.alignment.vertical = TextAlignment::Top; break;
      case V::middle: s.alignment.vertical = TextAlignment::Center; break;
      case V::justified: s.alignment.vertical = TextAlignment::Justify; break;
      case V::distributed: s.alignment.vertical = TextAlignment::Distributed; break;
      default: break;
      }
    }
    if (extra) s.quote_prefix = extra->quote_prefix;
    return s;
  }

  void build_styles() {
    // The named styles by their formats (a cell's xfId names one); "Normal" is the default.
    std::map<size_t, std::string> style_names;
    for (const RawCellStyle& cs : doc_.cell_styles) {
      if (cs.name.empty() || cs.xf >= doc_.style_xfs.size()) continue;
      style_names.emplace(cs.xf, is_normal(cs.name) ? std::string("Normal") : cs.name);
    }
    xf_style_.assign(doc_.cell_xfs.size(), 0);
    for (size_t i = 0; i < doc_.cell_xfs.size(); ++i) {
      Style s = style_of_xf(doc_.cell_xfs[i], i < styles_.cell_xfs.size() ? &styles_.cell_xfs[i] : nullptr);
      if (auto named = style_names.find(doc_.cell_xfs[i].style_xf); named != style_names.end()) s.parent_name = named->second;
      if (i == 0) {
        wb_.set_default_style(s);
        xf_style_[0] = 0;
        continue;
      }
      xf_style_[i] = wb_.styles().intern(s);
    }
    for (const RawCellStyle& cs : doc_.cell_styles) {
      if (cs.name.empty() || cs.xf >= doc_.style_xfs.size() || is_normal(cs.name)) continue;
      Style s = style_of_xf(doc_.style_xfs[cs.xf], cs.xf < styles_.style_xfs.size() ? &styles_.style_xfs[cs.xf] : nullptr);
      s.name = cs.name;
      wb_.add_named_style(s);
    }
    for (const RawCellStyle& cs : doc_.cell_styles) {
      if (!cs.name.empty() && cs.builtin >= 0 && cs.builtin <= INT32_MAX)
        wb_.file_info().style_builtin_ids.emplace(formula::ascii_lower(cs.name), int32_t(cs.builtin));
      if (!cs.name.empty() && cs.xf < styles_.style_xfs.size() && !styles_.style_xfs[cs.xf].applies.empty())
        wb_.file_info().style_applies.emplace(formula::ascii_lower(cs.name), styles_.style_xfs[cs.xf].applies);
    }
  }

  static bool is_normal(const std::string& name) { return formula::ascii_lower(name) == "normal"; }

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
    if (index < sheet_infos_.size()) {
      const SheetInfo& info = sheet_infos_[index];
      if (info.part.empty())
        damaged("the sheet \"" + info.name + "\" names the relationship \"" + info.rid + "\", which \"" +
                extras_.workbook_rels + "\" does not hold");
      part_ = "\"" + info.part + "\"";
      if (index < extras_.sheets.size() && extras_.sheets[index].missing)
        damaged("the part " + part_ + " of the sheet \"" + info.name + "\" is missing");
    }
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

  // A package that cannot be read as it is.
  [[noreturn]] void damaged(const std::string& what) const {
    fail(ErrorKind::FileFormat, "open", shown_, "the XLSX package is damaged: " + what);
  }

  Workbook& wb_;
  Import& doc_;
  const Package& pkg_;
  PartReader& parts_;  // the sheet parts and the shared strings
  PackageExtras& extras_;
  std::string shown_;
  std::string part_;                      // of the sheet being built, quoted, for messages
  std::set<size_t> long_formats_;         // the number formats too long to keep, named once each
  std::set<std::string> named_pictures_;  // the pictures sheets name and the engine does not keep, named once each
  const LoadOptions& options_;
  StyleExtras styles_;
  std::vector<uint32_t> xf_style_;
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
using xlsx::Import;
using xlsx::Package;
using xlsx::PackageExtras;
using xlsx::PartReader;

namespace {

// The workbook from the trees its parts' readers made (the sheets in the workbook part's order,
// the formats of the styles part); the shared strings part and the sheet parts are read as they
// inflate, once, as the workbook is built.
void read_parts(Workbook& out, const std::string& shown, const LoadOptions& options, const Package& pkg,
                PartReader& parts, PackageExtras& x) {
  if (x.sheet_infos.size() > kMaxXlsxSheets)
    throw EngineError(ErrorKind::InvalidOperation, "the workbook names more than " + std::to_string(kMaxXlsxSheets) +
                                                     " sheets, the most an XLSX file holds");
  Import doc;
  if (x.styles_part) xlsx::import_styles(*x.styles_part, doc);
  x.styles_part.reset();
  Builder(out, doc, pkg, parts, x, shown, options).build();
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
