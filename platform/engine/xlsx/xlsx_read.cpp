// XLSX files read by the reader's own readers, each part once: the workbook, styles, property and
// theme parts as trees (workbook_read.cpp), the shared strings (shared_strings_read.cpp) and the
// sheet parts (sheet_cells_read.cpp) as they inflate, comments, notes' boxes and threads as each
// sheet is built (comments_read.cpp); together they feed the engine's model.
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
#include "engine/xlsx/sheet_cells_read.h"

namespace engine::files::xlsx {

namespace {

// The address of a link to a place in this workbook, from its location: the place itself when it
// is a cell or area ("Sheet1!A1"), else after a '#', so that the save writes it as a location again
// (a defined name, an empty "#", a location that starts with '#').
std::string location_only_address(const std::string& location) {
  Hyperlink probe;
  probe.address = location;
  if (location[0] != '#' && probe.link_type() == LinkType::CellReference) return location;
  return "#" + location;
}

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
    build_external_links();
    build_styles();
    book_.xf_style = xf_style_;
    wb_.set_auto_calculate(false);
    // Chart, dialog and macro sheets have no model: they are left out whole (their parts are named
    // as dropped), and the workbook's sheets are its worksheets. An entry that names no part at all
    // (r:id="", as a macro sheet of an older format is listed) is left out with a warning.
    bool made = false;
    for (size_t i = 0; i < sheet_infos_.size(); ++i) {
      if (sheet_infos_[i].rid.empty()) {
        warn(WarningKind::Limitation, "the sheet \"" + sheet_infos_[i].name +
                                        "\" of the workbook part names no part (its r:id is empty) and is not kept: a save leaves it out");
        model_of_.push_back(-1);
        continue;
      }
      if (!sheet_infos_[i].worksheet) {
        model_of_.push_back(-1);
        continue;
      }
      // The name as the file spells it; its escapes are decoded here.
      std::string name = sheet_infos_[i].written_name;
      decode_escapes(name);
      try {
        if (!made)
          wb_.sheet(0).set_name(name);
        else
          wb_.add_sheet(name);
      } catch (const EngineError& e) {
        fail(ErrorKind::FileFormat, "open", shown_, std::string("a sheet name is not valid: ") + e.what());
      }
      model_of_.push_back(int(wb_.sheet_count()) - 1);
      made = true;
    }
    if (!made) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    if (active_tab_ < 0 || size_t(active_tab_) >= model_of_.size()) {
      std::vector<std::string> corrected;
      note_corrected(corrected, "the workbook part: the workbookView", "activeTab", std::to_string(active_tab_),
                     index_rule("a sheet of the workbook", model_of_.size()), "0");
      warn(WarningKind::InvalidData, corrected.front());
    }
    active_tab_ = active_tab_ >= 0 && size_t(active_tab_) < model_of_.size() ? model_of_[size_t(active_tab_)] : -1;
    // The first tab shown is read as written; past the sheets, a save writes the last.
    if (const size_t first = size_t(std::max(wb_.book_view().first_sheet, 0)); first >= wb_.sheet_count())
      warn(WarningKind::InvalidData, "the workbook part: the workbookView firstSheet=\"" + std::to_string(first) + "\" is not " +
                                       index_rule("a sheet of the workbook", wb_.sheet_count()) + ": " + std::to_string(first) +
                                       " is read, and a save writes " + std::to_string(wb_.sheet_count() - 1));
    read_shared_strings_part();
    for (size_t i = 0; i < sheet_infos_.size(); ++i)
      if (model_of_[i] >= 0) build_sheet(wb_.sheet(size_t(model_of_[i])), i);
    build_names();
    build_states();
    build_tab_ids();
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
    if (extras_.workbook_protection) read_workbook_protection(*extras_.workbook_protection, wb_.protection());
    if (extras_.file_sharing) read_file_sharing(*extras_.file_sharing, wb_.file_sharing());
    if (extras_.calc) {
      std::vector<std::string> corrected;
      read_calc_settings(*extras_.calc, wb_.calc_settings(), &corrected);
      for (const std::string& c : corrected) warn(WarningKind::InvalidData, "the workbook part's calcPr " + c);
    } else {
      wb_.calc_settings() = CalcSettings();
    }
    std::vector<std::string> corrected;
    read_book_settings(extras_.book, wb_.book_view(), wb_.book_options(), &corrected);
    for (const std::string& c : corrected) warn(WarningKind::InvalidData, "the workbook part's workbookView " + c);
    wb_.properties() = std::move(extras_.properties);
    wb_.file_info() = std::move(extras_.file_info);
    wb_.set_indexed_colors(std::move(extras_.palette));
    if (extras_.theme) wb_.set_theme(std::move(*extras_.theme));
  }

  // The links to other workbooks, before any formula reads them. A link that is not kept leaves
  // its place: formulas naming a later one are renumbered, those naming it are kept as values.
  void build_external_links() {
    for (ExternalLinkRead& r : extras_.external_links) {
      std::string error = r.error;
      if (error.empty()) {
        const size_t kept = wb_.external_link_count();
        try {
          std::vector<std::string> sheets;
          for (const ExternalSheet& s : r.link.sheets) sheets.push_back(s.name);
          const size_t i = wb_.add_external_link(r.link.data_source, sheets);
          ExternalLink& link = wb_.external_link(i);
          for (size_t k = 0; k < sheets.size(); ++k) {
            link.sheets[k].cells = std::move(r.link.sheets[k].cells);
            link.sheets[k].refresh_error = r.link.sheets[k].refresh_error;
          }
          for (const ExternalName& n : r.link.names) wb_.add_external_name(i, n.name, n.refers_to, n.sheet);
          book_.link_places.push_back(i + 1);
          continue;
        } catch (const EngineError& e) {
          error = e.what();
          if (wb_.external_link_count() > kept) wb_.remove_external_link(kept);
        }
      }
      warn(WarningKind::Limitation, "the external link part \"" + r.part + "\" is not kept (" + error +
                                      "): the formulas that name it keep their values");
      book_.link_places.push_back(0);
      book_.renumbered = true;
    }
    extras_.external_links.clear();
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
    if (extras.default_row_height >= 0 && extras.default_row_height <= kMaxRowHeight)
      ws.set_standard_row_height(extras.default_row_height);
    ws.set_standard_height_matched(!extras.custom_default_height);
    ws.set_rows_hidden_by_default(extras.rows_hidden_by_default);
    ws.set_code_name(extras.properties.code_name);
    ws.set_transition_evaluation(extras.properties.transition_evaluation);
    ws.set_transition_entry(extras.properties.transition_entry);
    ws.set_filter_mode(extras.properties.filter_mode);
    try {
      ws.set_unique_id(extras.unique_id);
    } catch (const EngineError&) {
      warn(WarningKind::InvalidData, "the unique id \"" + extras.unique_id.substr(0, 64) + "\" of the sheet \"" +
                                       ws.name() + "\" is no GUID: it was left out");
    }
    // As a column's width, the file's holds the cell's padding; without one, the default width is
    // the base's (its digits, and the padding, in whole steps of 8 pixels).
    if (extras.base_column_width >= 0) ws.set_base_column_width(extras.base_column_width);
    if (extras.default_column_width >= 0 && extras.default_column_width <= kMaxColumnWidth + 1)
      ws.set_standard_column_width(
        std::min(column_width_of_file(extras.default_column_width), kMaxColumnWidth));
    else if (extras.base_column_width >= 0)
      ws.set_standard_column_width(std::min(default_width_of_base(extras.base_column_width), kMaxColumnWidth));
    build_view(extras, ws);
    if (extras.protection) read_sheet_protection(*extras.protection, ws.protection());
    build_page_setup(extras, ws);
    note_rewritten(extras, ws);
    build_rules(extras, ws);
    for (auto& [r, h] : extras.row_height) {
      check_row(r);
      if (h >= 0) ws.set_row_height(r, std::min(h, kMaxRowHeight));
    }
    for (auto& [r, h] : extras.row_hidden) {
      check_row(r);
      ws.set_rows_hidden(r, 1, h);
    }
    for (auto& [r, oc] : extras.row_outline) {
      check_row(r);
      for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_rows(r, r);
      if (oc.second) ws.set_collapsed(true, r, true);
    }
  }

  // The merged areas and the hyperlinks, those left out named.
  void build_merges_and_links(SheetExtras& extras, const std::map<std::string, Package::Rel>& rels, Worksheet& ws) {
    // Merged areas that are none, or that overlap one merged before them, are left out, named.
    const std::string on_sheet = "sheet \"" + ws.name() + "\": ";
    for (const std::string& why : extras.merges_refused)
      warn(WarningKind::InvalidData, on_sheet + "a merged area was left out: " + why);
    const std::vector<std::pair<Area, Area>> overlaps = ws.load_merges(extras.merges);
    for (size_t i = 0; i < overlaps.size() && i < SheetExtras::kMaxNamed; ++i)
      warn(WarningKind::InvalidData, on_sheet + "the merged area " + area_name(overlaps[i].first) + " overlaps " +
                                       area_name(overlaps[i].second) + " and was left out");
    const size_t unnamed = extras.merges_refused_count - extras.merges_refused.size() +
                           (overlaps.size() > SheetExtras::kMaxNamed ? overlaps.size() - SheetExtras::kMaxNamed : 0);
    if (unnamed > 0) warn(WarningKind::InvalidData, on_sheet + std::to_string(unnamed) + " more merged areas were left out");
    size_t links_left_out = 0;
    for (const SheetExtras::Link& l : extras.links) {
      Area a;
      try {
        a = parse_area(l.ref);
      } catch (const EngineError&) {
        if (links_left_out++ < kMaxCorrected)
          warn(WarningKind::InvalidData, on_sheet + "the hyperlink ref=\"" + l.ref.substr(0, 64) +
                                           "\" is no area of the sheet and is left out");
        continue;
      }
      std::string address;
      auto rel = rels.find(l.rid);
      if (rel != rels.end()) address = rel->second.target;
      if (!l.location.empty()) address = address.empty() ? location_only_address(l.location) : address + "#" + l.location;
      if (address.empty()) continue;
      // Without a text of its own, a link shows its cell's; one of its own is kept beside what the
      // cell shows, while the cell shows it.
      if (l.display.empty()) {
        ws.load_hyperlink(a, address, ws.string_value(a.first_row, a.first_column), l.tooltip);
        continue;
      }
      Hyperlink& link = ws.hyperlink(ws.load_hyperlink(a, address, l.display, l.tooltip));
      const Cell* cell = ws.find_cell(a.first_row, a.first_column);
      if (cell && (!cell->value.is_empty() || cell->has_formula())) {
        std::string shown = ws.shown_text(cell->value, cell->style());
        if (shown != l.display) link.shown_when_read = std::move(shown);
      }
    }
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
    row_beyond_ = extras.row_beyond;
    build_sheet_settings(extras, ws);
    book_.release_warnings();
    build_merges_and_links(extras, rels, ws);
    if (auto picture = rels.find(extras.picture_rid); picture != rels.end() && picture->second.kind == RelType::Image) {
      // Its bytes exactly, as libzip gives them from the package's one open (the screen bounded the entry).
      std::string bytes;
      parts_.read_entry(picture->second.target, bytes, uint64_t(INT32_MAX));
      if (!bytes.empty()) {
        try {
          ws.set_background(std::move(bytes));
        } catch (const EngineError& e) {
          warn(WarningKind::InvalidData, "the background picture \"" + picture->second.target + "\" of the sheet \"" +
                                           ws.name() + "\" was left out: " + e.what());
        }
      }
    }
    // Its other pictures (a form control's, which its controlPr names) are not kept: named as the
    // parts the engine keeps no model of are.
    for (auto& [id, rel] : rels)
      if (id != extras.picture_rid && !rel.external && rel.kind == RelType::Image && pkg_.has(rel.target) &&
          named_pictures_.insert(rel.target).second)
        warn(WarningKind::Limitation, "the part \"" + rel.target + "\" (picture) is not kept: a save leaves it out");
    read_sheet_comments(pkg_, parts_, rels, extras_.persons, wb_.date_system(), ws, options_.warnings);
  }

  // A package that cannot be read as it is.
  [[noreturn]] void damaged(const std::string& what) const {
    fail(ErrorKind::FileFormat, "open", shown_, "the XLSX package is damaged: " + what);
  }
  // Rows beyond the sheet would be lost: the file is refused.
  void check_row(int32_t r) const { check_sheet_row(shown_, part_, row_beyond_, r); }

  void build_names() {
    // The file's own list gives scopes and hidden flags.
    std::vector<std::tuple<std::string, std::string, int, bool, std::string>> all;
    const int sheets = int(model_of_.size());
    for (const auto& n : defined_names_) {
      all.emplace_back(n.name, n.text, n.local, n.hidden, n.comment);
      if (!n.local_written || checked_integer(*n.local_written, 0, sheets - 1)) continue;
      warn(WarningKind::InvalidData,
           "the workbook part's definedName \"" + n.name + "\" localSheetId=\"" + n.local_written->substr(0, 64) +
             "\" is not " + index_rule("a sheet of the workbook", size_t(sheets)) + ": " +
             (n.local >= sheets ? "the name is left out"
              : n.local < 0     ? "a name of the workbook is read"
                                : "a name of the sheet \"" + sheet_infos_[size_t(n.local)].written_name + "\" is read"));
    }
    std::vector<LeftOutName> left_out;
    for (auto [name, expr, local, hidden, comment] : all) {
      if (local >= int(model_of_.size())) continue;
      if (local >= 0 && model_of_[size_t(local)] < 0) {
        warn(WarningKind::Limitation, "the defined name \"" + name + "\" of the sheet \"" + sheet_infos_[size_t(local)].written_name +
                                        "\", which is not kept, is not kept: a save leaves it out");
        continue;
      }
      if (local >= 0) local = model_of_[size_t(local)];
      if (local >= 0 && print_name(name, expr, wb_.sheet(size_t(local)))) continue;
      if (wb_.find_name(name, local) >= 0) {
        warn(WarningKind::DuplicateDefinedName, "the defined name \"" + name + "\" is defined twice" +
                                                  (local >= 0 ? " on the sheet \"" + wb_.sheet(size_t(local)).name() + "\"" : std::string()) +
                                                  ": the second definition was left out");
        continue;
      }
      try {
        size_t i = wb_.add_name(name, "=" + book_.file_formula(expr), local);
        if (hidden) wb_.set_name_visible(i, false);
        if (!comment.empty()) wb_.set_name_comment(i, comment);
      } catch (const EngineError& e) {
        left_out.push_back({ascii_lower(name), local, "the defined name \"" + name + "\" was left out: " + e.what()});
      }
    }
    const std::vector<bool> used = keep_values_using(left_out);
    for (size_t i = 0; i < left_out.size(); ++i)
      warn(WarningKind::InvalidTextOfDefinedName, left_out[i].warning + (used[i] ? ": the formulas that use it keep their values" : ""));
  }

  struct LeftOutName {
    std::string lower;  // the name in lower case
    int scope;          // a sheet's index, -1 for the workbook
    std::string warning;
  };

  // The formulas of cells that use a name left out are kept as their values, as those naming a link
  // left out are: a save would write a name nothing defines. Which of the names are used.
  std::vector<bool> keep_values_using(const std::vector<LeftOutName>& names) {
    std::vector<bool> used(names.size(), false);
    if (names.empty()) return used;
    std::map<int, int> index_of_id;
    for (size_t i = 0; i < wb_.sheet_count(); ++i) index_of_id[wb_.sheet(i).id()] = int(i);
    // The name a node means, as the evaluator finds it: the scope's own, else the workbook's.
    const auto left_out_at = [&](const formula::Node& n, int sheet) -> long {
      const std::string lower = ascii_lower(n.text);
      int scope = sheet;
      if (n.name_sheet_id >= 0) {
        const auto found = index_of_id.find(n.name_sheet_id);
        if (found == index_of_id.end()) return -1;
        scope = found->second;
      }
      if (wb_.find_name(lower, scope) >= 0 || wb_.find_name(lower, -1) >= 0) return -1;
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i].lower == lower && (names[i].scope == scope || names[i].scope == -1)) return long(i);
      return -1;
    };
    for (size_t s = 0; s < wb_.sheet_count(); ++s) {
      Worksheet& ws = wb_.sheet(s);
      std::map<const formula::Formula*, bool> verdicts;  // cells of one shape share a tree
      std::vector<CellPos> cells;
      ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
        const formula::Formula* tree = cell.tree();
        if (!tree || (cell.in_array() && cell.kind() != FormulaKind::ArrayAnchor)) return;
        auto [verdict, fresh] = verdicts.emplace(tree, false);
        if (fresh) {
          std::vector<const formula::Node*> stack{&tree->root};
          while (!stack.empty()) {
            const formula::Node* n = stack.back();
            stack.pop_back();
            if (n->kind == formula::NodeKind::Name)
              if (const long i = left_out_at(*n, int(s)); i >= 0) used[size_t(i)] = verdict->second = true;
            for (const formula::Node& child : n->children) stack.push_back(&child);
          }
        }
        if (verdict->second) cells.push_back({r, c});
      });
      for (const CellPos& p : cells) {
        Area array;
        if (ws.array_area(p.row, p.column, array))
          ws.remove_array_formula(p.row, p.column, false);
        else
          ws.set_value(p.row, p.column, CellValue(ws.find_cell(p.row, p.column)->value));
      }
      if (cells.empty()) continue;
      const std::set<CellPos> values(cells.begin(), cells.end());
      const auto kept = [&](const std::pair<int, CellPos>& u) { return u.first == ws.id() && values.count(u.second); };
      std::vector<std::pair<int, CellPos>>& uncalculated = book_.uncalculated;
      uncalculated.erase(std::remove_if(uncalculated.begin(), uncalculated.end(), kept), uncalculated.end());
    }
    return used;
  }

  // The columns of a sheet's auto-filter as the model holds them, one for each column of the range
  // at most: a column outside the range, or a later one of the same column, is named and left out
  // (each kind once), the others kept.
  std::vector<FilterColumn> filter_columns_read(const SheetExtras& extras, const Worksheet& ws, bool buttons) {
    std::vector<FilterColumn> out;
    if (!extras.auto_filter) return out;
    const int32_t count = extras.auto_filter->column_count();
    std::vector<bool> held(size_t(count), false);
    const FilterColumn *outside = nullptr, *repeated = nullptr;
    size_t outside_count = 0, repeated_count = 0;
    for (const FilterColumn& c : extras.filter_columns) {
      if (c.empty() && !buttons) continue;
      if (c.field < 0 || c.field >= count) {
        if (!outside_count++) outside = &c;
      } else if (held[size_t(c.field)]) {
        if (!repeated_count++) repeated = &c;
      } else {
        held[size_t(c.field)] = true;
        out.push_back(c);
        out.back().hidden_button = buttons && c.hidden_button;
      }
    }
    const auto named = [&](const FilterColumn* c, size_t n, const std::string& why) {
      if (c)
        warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": the filterColumn colId=\"" + std::to_string(c->field) +
                                         "\"" + (n > 1 ? " (and " + std::to_string(n - 1) + " more)" : "") + why);
    };
    named(outside, outside_count, " is no column of the auto-filter's " + std::to_string(count) + " and is left out");
    named(repeated, repeated_count, " repeats a column of the auto-filter and is left out (the first is read)");
    return out;
  }

  void build_page_setup(const SheetExtras& extras, Worksheet& ws) {
    try {
      PageSetup p = extras.page_setup;
      p.write_default_margins = p.margins.has_value();
      ws.set_page_setup(p);
    } catch (const EngineError& e) {
      warn(WarningKind::InvalidData, "the page setup of sheet \"" + ws.name() + "\" was left out: " + e.what());
    }
    ws.set_auto_filter(extras.auto_filter);
    // The buttons are hidden when every column of the range hides its own; then a column that only
    // hides its button says nothing more. Otherwise a column without criteria is kept with its button.
    const bool buttons = !extras.auto_filter || extras.hidden_buttons < extras.auto_filter->column_count();
    ws.set_auto_filter_buttons(buttons);
    std::vector<FilterColumn> filters = filter_columns_read(extras, ws, buttons);
    ws.sort_state() = extras.sort_state;
    if (extras.auto_filter) ws.filter_sort_state() = extras.filter_sort_state;
    ws.page_breaks() = extras.page_breaks;
    ws.cell_watches() = CellWatches::of(extras.cell_watches);
    ws.set_summary_row_below(extras.properties.summary_below);
    ws.set_summary_column_right(extras.properties.summary_right);
    try {
      ws.set_filter_columns(extras.auto_filter ? std::move(filters) : std::vector<FilterColumn>());
    } catch (const EngineError& e) {
      warn(WarningKind::InvalidData, "the auto-filter's column filters of sheet \"" + ws.name() + "\" were left out: " + e.what());
    }
  }

  // The names a sheet's printing and auto-filter keep: the print area and titles go to its page
  // setup, the auto-filter's hidden name is made again from its range on save (a sheet without an
  // auto-filter keeps it as a name). False for others.
  bool print_name(const std::string& name, const std::string& expr, Worksheet& ws) {
    if (name == "_xlnm._FilterDatabase") return ws.auto_filter().has_value();
    if (name != "_xlnm.Print_Area" && name != "_xlnm.Print_Titles") return false;
    PageSetup p = ws.page_setup();
    bool ok = true;
    if (name == "_xlnm.Print_Area") {
      p.print_area = without_sheet_names(expr);
    } else {
      ok = split_print_titles(expr, p.print_title_rows, p.print_title_columns);
    }
    try {
      if (ok) ws.set_page_setup(p);
    } catch (const EngineError&) {
      ok = false;
    }
    if (!ok) warn(WarningKind::InvalidTextOfDefinedName, "the defined name \"" + name + "\" of sheet \"" + ws.name() +
                                                           "\" was left out: \"" + expr + "\" is no print range");
    return true;
  }

  void build_rules(const SheetExtras& extras, Worksheet& ws) {
    std::vector<std::string> dropped, corrected = extras.corrected;
    read_sheet_rules(extras, styles_.dxfs, ws, dropped, corrected);
    for (const auto& [item, kind] : extras.passed_over)
      dropped.push_back("sheet \"" + ws.name() + "\": the " +
                        (item.compare(0, 10, "extension ") == 0 || item.compare(0, 10, "attribute ") == 0 || item.compare(0, 8, "element ") == 0 ? "" : "item ") + item +
                        " (" + kind + ")");
    for (const std::string& d : dropped) warn(WarningKind::Limitation, d + " is not kept: a save leaves it out");
    for (const std::string& c : corrected) warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": " + c);
  }

  // What a save writes from the state of the sheet rather than as read, named where the file says
  // otherwise: the filter mode (written while the auto-filter filters) and the outline's levels
  // (the rows' and the columns' highest).
  static void note_rewritten(SheetExtras& extras, const Worksheet& ws) {
    if (extras.properties.filter_mode && !ws.filter_mode())
      extras.passed_over.emplace("attribute filterMode of sheetPr", "a filter mode without an auto-filter that filters");
    int rows = 0, columns = 0;
    for (const auto& [row, outline] : extras.row_outline) rows = std::max(rows, outline.first);
    for (const auto& [first, run] : extras.columns) columns = std::max(columns, run.info.level);
    const auto level = [&](const std::string& text, const char* name, const char* lines, int highest) {
      if (!text.empty() && checked_integer(text, 0, kMaxOutlineLevel) != std::optional<int64_t>(highest))
        note_corrected(extras.corrected, "the sheetFormatPr", name, text,
                       std::string("the highest outline level of the sheet's ") + lines + " (" + std::to_string(highest) + ")",
                       std::to_string(highest));
    };
    level(extras.outline_level_rows, "outlineLevelRow", "rows", rows);
    level(extras.outline_level_columns, "outlineLevelCol", "columns", columns);
  }

  // The areas of a sqref, the first kMaxSelectedAreas; a piece that is no area is not selected.
  static std::vector<Area> sqref_areas(const std::string& sqref) {
    std::vector<Area> areas;
    for (size_t at = 0; at < sqref.size() && areas.size() < kMaxSelectedAreas;) {
      size_t end = sqref.find(' ', at);
      if (end == std::string::npos) end = sqref.size();
      if (end > at) try {
          areas.push_back(parse_area(std::string_view(sqref).substr(at, end - at)));
        } catch (const EngineError&) {
          // Not an area: not selected.
        }
      at = end + 1;
    }
    return areas;
  }

  // The selections of the window's other panes, as read in the part's order around the active one
  // (`active`); one of a pane the window does not have is named.
  template <class PaneOf>
  void build_pane_selections(const SheetExtras& extras, std::vector<SheetExtras::Selection>::const_iterator active,
                             const PaneOf& pane_of, SheetView& v, Worksheet& ws) {
    for (auto s = extras.selections.begin(); s != extras.selections.end(); ++s) {
      if (s == active) {
        v.active_selection_at = uint8_t(v.pane_selections.size());
        continue;
      }
      PaneSelection p;
      p.pane = pane_of(s->pane);
      if (!v.has_panes() || !v.has_pane(p.pane) || p.pane == v.pane()) {
        warn(WarningKind::Limitation, "sheet \"" + ws.name() + "\": the selection of the pane " + s->pane +
                                        " (a pane the window does not have beside the active one) is not kept: a save leaves it out");
        continue;
      }
      p.active_cell = s->active_cell;
      if (s->sqref) p.areas = sqref_areas(*s->sqref);
      if (s->active_area) {
        const std::optional<int64_t> id = checked_integer(*s->active_area, 0, INT32_MAX);
        p.active_area = id && size_t(*id) < std::max<size_t>(p.areas.size(), 1) ? int32_t(*id) : 0;
        if (!id || p.active_area != *id)
          warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": the selection activeCellId=\"" + *s->active_area +
                                           "\" of the pane " + s->pane + " is not the index of one of its areas: 0 is read");
      }
      v.pane_selections.push_back(std::move(p));
    }
  }

  void build_view(const SheetExtras& extras, Worksheet& ws) {
    SheetView v = extras.view;
    v.selected = extras.selected && size_t(active_tab_) != size_t(ws.index());  // the active tab always is
    if (extras.frozen) {
      v.frozen = true;
      v.frozen_split = extras.frozen_split;
      v.frozen_rows = extras.frozen_rows;
      v.frozen_columns = extras.frozen_columns;
      v.pane_cell = extras.pane_cell;
    }
    if (!extras.frozen && (extras.split_x > 0 || extras.split_y > 0)) {
      v.split_x = extras.split_x;
      v.split_y = extras.split_y;
      v.pane_cell = extras.split_cell;
    }
    static constexpr std::pair<sv, Pane> kPanes[] = {
      {"bottomRight", Pane::BottomRight}, {"topRight", Pane::TopRight}, {"bottomLeft", Pane::BottomLeft}, {"topLeft", Pane::TopLeft}};
    const auto pane_of = [&](const std::string& name) {
      for (const auto& [text, pane] : kPanes)
        if (name == text) return pane;
      return Pane::TopLeft;  // a name of none is the default's (named by the survey)
    };
    if (!extras.active_pane.empty()) v.active_pane = pane_of(extras.active_pane);
    const Pane pane = extras.active_pane.empty() ? Pane::TopLeft : v.active_pane;
    using Selection = SheetExtras::Selection;
    const auto& all = extras.selections;
    const auto find = [&](auto&& pred) { return std::find_if(all.begin(), all.end(), pred); };
    // The active cell of the active pane's selection, or of the first that has one; then the
    // selection of the pane the active cell was taken from, or the active pane's, or the first.
    auto cell = find([&](const Selection& s) { return s.active_cell && pane_of(s.pane) == pane; });
    if (cell == all.end()) cell = find([](const Selection& s) { return bool(s.active_cell); });
    if (cell != all.end()) v.active_cell = *cell->active_cell;
    auto selection = cell != all.end() ? cell : find([&](const Selection& s) { return pane_of(s.pane) == pane; });
    if (selection == all.end()) selection = find([](const Selection& s) { return bool(s.sqref); });
    if (selection != all.end() && selection->sqref) {
      std::vector<Area> areas = sqref_areas(*selection->sqref);
      if (cell == all.end() && !areas.empty()) v.active_cell = {areas[0].first_row, areas[0].first_column};
      if (!(areas.size() == 1 && areas[0] == Area::cell(v.active_cell.row, v.active_cell.column)))
        v.selection = std::move(areas);
    }
    // The area the active cell is in; one that is no area of the selection holding it is named.
    if (selection != all.end() && selection->active_area) {
      const std::string& id = *selection->active_area;
      const size_t count = v.selection.size();
      v.active_area = integer_in(id, -1, INT32_MAX);
      if (!checked_integer(id, 0, INT32_MAX) || size_t(v.active_area) >= std::max<size_t>(count, 1) ||
          v.active_area_index() != size_t(v.active_area))
        warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": the selection activeCellId=\"" + id +
                                         "\" is not the index of a selected area holding the active cell, from 0 to " +
                                         std::to_string(std::max<size_t>(count, 1) - 1) + ": " +
                                         std::to_string(v.active_area_index()) + " is read");
      v.active_area = int32_t(v.active_area_index());
    }
    build_pane_selections(extras, selection, pane_of, v, ws);
    try {
      ws.set_view(v);
    } catch (const EngineError& e) {
      warn(WarningKind::InvalidData, "the view of the sheet \"" + ws.name() + "\" was left out: " + e.what());
    }
  }

  // The sheets' numbers of the workbook part; a sheet without one, or with one an earlier sheet
  // has, takes one above them all (or the first free one when none is left above).
  void build_tab_ids() {
    std::vector<int32_t> ids(wb_.sheet_count(), 0);
    std::set<int32_t> used;
    for (size_t i = 0; i < sheet_infos_.size() && i < model_of_.size(); ++i) {
      const std::string& text = sheet_infos_[i].sheet_id;
      if (model_of_[i] < 0 || text.empty()) continue;
      const int32_t id = integer_in(text, 0, INT32_MAX);
      if (id > 0 && used.insert(id).second) {
        ids[size_t(model_of_[i])] = id;
      } else if (id > 0) {
        warn(WarningKind::InvalidData, "the sheet \"" + sheet_infos_[i].name + "\" has the tab id " + text +
                                         " of another sheet: it takes a new one");
      }
    }
    int32_t next = used.empty() ? 0 : *used.rbegin();
    for (int32_t& id : ids) {
      if (id > 0) continue;
      if (next < INT32_MAX) {
        id = ++next;
      } else {
        for (id = 1; used.count(id);) ++id;
      }
      used.insert(id);
    }
    wb_.assign_tab_ids(ids);
  }

  void build_states() {
    std::vector<SheetVisibility> states(wb_.sheet_count(), SheetVisibility::Visible);
    for (size_t i = 0; i < sheet_infos_.size() && i < model_of_.size(); ++i) {
      const std::string& st = sheet_infos_[i].state;
      if (!st.empty() && st != "visible" && st != "hidden" && st != "veryHidden")
        warn(WarningKind::InvalidData, "the workbook part's sheet \"" + sheet_infos_[i].name + "\" state=\"" +
                                         st.substr(0, 64) + "\" is not one of visible, hidden, veryHidden: visible is read");
      if (model_of_[i] >= 0)
        states[size_t(model_of_[i])] = st == "hidden" ? SheetVisibility::Hidden : st == "veryHidden" ? SheetVisibility::VeryHidden
                                                                                                     : SheetVisibility::Visible;
    }
    for (size_t i = 0; i < states.size(); ++i) {
      const SheetVisibility v = states[i];
      if (v == SheetVisibility::Visible) continue;
      if (size_t(active_tab_) == i) active_tab_ = -1;
      try {
        if (wb_.active_sheet_index() == i)
          for (size_t k = 0; k < wb_.sheet_count(); ++k)
            if (k != i && wb_.sheet(k).visibility() == SheetVisibility::Visible && states[k] == SheetVisibility::Visible) {
              wb_.set_active_sheet_index(k);
              break;
            }
        wb_.sheet(i).set_visibility(v);
      } catch (const EngineError& e) {
        warn(WarningKind::InvalidData, std::string("a hidden sheet is shown: ") + e.what());
      }
    }
    if (active_tab_ >= 0 && size_t(active_tab_) < wb_.sheet_count() &&
        wb_.sheet(size_t(active_tab_)).visibility() == SheetVisibility::Visible)
      wb_.set_active_sheet_index(size_t(active_tab_));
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
  std::string row_beyond_;                // its first row number past the last row, as written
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
