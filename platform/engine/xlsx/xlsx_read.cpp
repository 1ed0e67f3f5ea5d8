// XLSX files read by the reader's own readers, each part once: the workbook, styles, property and
// theme parts as trees (workbook_read.cpp), the sheet parts and the shared strings as they inflate
// (sheet_cells_read.cpp), comments, notes' boxes and threads as the workbook is built; together they
// feed the engine's model.
#include <orcus/exception.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/ascii.h"
#include "engine/formula/functions.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/import.h"
#include "engine/xlsx/part_tokens.h"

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

// A long formula is named by its start in a warning, as the parser's errors name it.
std::string formula_start(const std::string& text) {
  constexpr size_t kShown = 256;
  return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
}

// Whether the function named at `at` (a name up to its '(') is one the engine knows.
bool known_function_at(const std::string& text, size_t at) {
  std::string name;
  for (size_t i = at; i < text.size() && text[i] != '('; ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(ch) && ch != '.' && ch != '_') return false;
    name += ascii_upper(char(ch));
  }
  return !name.empty() && formula::find_function(name) != nullptr;
}

// The formula without the prefixes files give later functions ("_xlfn.IFS" is IFS); text in
// string literals and quoted sheet names stays as it is, and so does the prefix of a function the
// engine does not know, which is saved again as it was read.
std::string strip_future_prefixes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (quote) {
      out += ch;
      ++i;
      if (ch == quote) quote = 0;  // a doubled quote closes and opens again
      continue;
    }
    if (ch == '"' || ch == '\'') {
      quote = ch;
      out += ch;
      ++i;
      continue;
    }
    bool stripped = false;
    for (const char* p : {"_xlfn._xlws.", "_xlfn.", "_xlws."}) {
      const size_t n = std::strlen(p);
      if (text.compare(i, n, p) == 0) {
        if (known_function_at(text, i + n)) {
          i += n;
          stripped = true;
        }
        break;
      }
    }
    if (!stripped) out += text[i++];
  }
  return out;
}

class Builder {
 public:
  Builder(Workbook& wb, Import& doc, const Package& pkg, PartReader& parts, PackageExtras& extras,
          const std::string& shown, const LoadOptions& options)
      : wb_(wb), doc_(doc), pkg_(pkg), parts_(parts), extras_(extras), shown_(shown), options_(options) {}

  void build() {
    // A part refused as it was read refuses the package before what it would have given is missed.
    if (extras_.error) std::rethrow_exception(extras_.error);
    if (doc_.sheets.empty()) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    if (doc_.date1904) wb_.set_date_system(DateSystem::D1904);
    take_package_extras();
    build_external_links();
    build_styles();
    wb_.set_auto_calculate(false);
    // Chart, dialog and macro sheets have no model: they are left out whole (their parts are named
    // as dropped), and the workbook's sheets are its worksheets. An entry that names no part at all
    // (r:id="", as a macro sheet of an older format is listed) is left out with a warning.
    bool made = false;
    for (size_t i = 0; i < doc_.sheets.size(); ++i) {
      if (i < sheet_infos_.size() && sheet_infos_[i].rid.empty()) {
        warn(WarningKind::Limitation, "the sheet \"" + sheet_infos_[i].name +
                                        "\" of the workbook part names no part (its r:id is empty) and is not kept: a save leaves it out");
        model_of_.push_back(-1);
        continue;
      }
      if (i < sheet_infos_.size() && !sheet_infos_[i].worksheet) {
        model_of_.push_back(-1);
        continue;
      }
      // The name as the file spells it; its escapes are decoded here.
      std::string name = doc_.sheets[i]->data().name_;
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
    read_cells();
    for (size_t i = 0; i < doc_.sheets.size(); ++i)
      if (model_of_[i] >= 0) build_sheet(doc_.sheets[i]->data(), wb_.sheet(size_t(model_of_[i])), i);
    build_names();
    build_states();
    build_tab_ids();
    warn_unknown_functions();
    wb_.set_auto_calculate(true);
    wb_.keep_file_results(std::move(uncalculated_));
  }

 private:
  void warn(WarningKind kind, const std::string& w) {
    if (options_.warnings) options_.warnings->push_back({kind, w});
  }

  // The shared strings, then each sheet part, read once: its cells staged before any sheet is
  // built (the cells naming a shared string share its text), the rest of it kept for its sheet.
  // What goes wrong is raised where its sheet is built.
  void read_cells() {
    const std::string& strings_part = extras_.shared_strings_part;
    if (!strings_part.empty() && pkg_.has(strings_part)) {
      SharedTexts strings;
      std::map<size_t, std::vector<RawRun>> runs;
      std::map<std::string, std::string> passed_over;
      read_shared_strings(parts_, strings_part, strings, runs, passed_over);
      parts_.let_go(strings_part);  // its text is not held beside the sheets' cells
      doc_.replace_strings(std::move(strings), std::move(runs));
      for (const auto& [item, kind] : passed_over)
        warn(WarningKind::Limitation, "the shared strings part: the " + item + " (" + kind + ") is not kept: a save leaves it out");
    }
    for (size_t i = 0; i < doc_.sheets.size() && i < extras_.sheets.size() && i < sheet_infos_.size(); ++i) {
      PackageExtras::SheetPart& part = extras_.sheets[i];
      if (sheet_infos_[i].part.empty() || part.missing || part.error || model_of_[i] < 0) continue;
      try {
        read_sheet_part(parts_, sheet_infos_[i].part, doc_.sheets[i]->data(), part.scanned.emplace());
        parts_.let_go(sheet_infos_[i].part);
      } catch (...) {
        part.scanned.reset();
        part.scan_error = std::current_exception();
      }
    }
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
          link_places_.push_back(i + 1);
          continue;
        } catch (const EngineError& e) {
          error = e.what();
          if (wb_.external_link_count() > kept) wb_.remove_external_link(kept);
        }
      }
      warn(WarningKind::Limitation, "the external link part \"" + r.part + "\" is not kept (" + error +
                                      "): the formulas that name it keep their values");
      link_places_.push_back(0);
      renumbered_ = true;
    }
    extras_.external_links.clear();
  }

  // A formula's text as the engine reads it: without the prefixes of later functions, and the
  // places of the links renumbered when one was not kept ("[999999]", which no link has, for that
  // one; "[0]" is this workbook).
  std::string file_formula(const std::string& text) const {
    std::string body = strip_future_prefixes(text);
    if (!renumbered_) return body;
    std::string out;
    bool in_string = false;
    for (size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c == '"') in_string = !in_string;
      size_t end = i + 1;
      while (!in_string && c == '[' && end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
      if (end == i + 1 || end >= body.size() || body[end] != ']' || end - i > 7) {
        out += c;
        continue;
      }
      const size_t place = size_t(std::stoul(body.substr(i + 1, end - i - 1)));
      const size_t here = place >= 1 && place <= link_places_.size() ? link_places_[place - 1] : place;
      out += "[" + (here == 0 && place != 0 ? std::string("999999") : std::to_string(here)) + "]";
      i = end;
    }
    return out;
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

  uint32_t style_for_xf(size_t xf) const { return xf < xf_style_.size() ? xf_style_[xf] : 0; }

  // The sheet's own settings, its view, protection, page setup and rules, then its rows' and
  // columns' (before the cells, which do not take their styles then).
  void build_sheet_settings(SheetImport& s, SheetExtras& extras, Worksheet& ws) {
    row_beyond_ = extras.row_beyond;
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
    build_view(s, extras, ws);
    if (extras.protection) read_sheet_protection(*extras.protection, ws.protection());
    build_page_setup(extras, ws);
    note_rewritten(extras, ws);
    build_rules(extras, ws);
    // Row and column settings first: cells made afterwards do not take their styles.
    // A file's widths hold the padding of the cell; the engine's are the characters shown.
    // A span of columns is one entry of the sheet's, whatever its length.
    for (const auto& [first, run] : extras.columns) {
      const SheetExtras::ColumnRead& read = run.info;
      ColumnInfo info;
      if (read.width >= 0)  // a hidden column's 0 too, as written
        info.width = std::min(column_width_of_file(read.width), kMaxColumnWidth);
      info.hidden = read.hidden == 1;
      info.style = read.xf ? style_for_xf(read.xf) : 0;
      if (read.xf >= xf_style_.size() && read.xf)
        warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\", the columns " + column_name(first) + ":" +
                                         column_name(run.last) + ": there is no cell style " + std::to_string(read.xf) +
                                         " (the file holds " + std::to_string(xf_style_.size()) + "); they get the default style");
      if (read.level >= 0) {
        info.outline_level = uint8_t(std::min(read.level, kMaxOutlineLevel));
        info.collapsed = read.collapsed;
      }
      ws.set_column_settings(first, run.last, info);
    }
    for (auto& [r, h] : s.row_height) {
      check_row(r);
      if (h >= 0) ws.set_row_height(r, std::min(h, kMaxRowHeight));
    }
    for (auto& [r, h] : s.row_hidden) {
      check_row(r);
      ws.set_rows_hidden(r, 1, h);
    }
    for (auto& [r, xf] : extras.row_xf)
      if (r >= 0 && r <= kMaxRow) {
        if (xf >= xf_style_.size())
          warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\", row " + std::to_string(int64_t(r) + 1) +
                                           ": there is no cell style " + std::to_string(xf) + " (the file holds " +
                                           std::to_string(xf_style_.size()) + "); it gets the default style");
        if (style_for_xf(xf))
          ws.set_row_style_id(r, style_for_xf(xf));
        else
          ws.state_row_default_style(r);
      }
    for (auto& [r, oc] : extras.row_outline) {
      check_row(r);
      for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_rows(r, r);
      if (oc.second) ws.set_collapsed(true, r, true);
    }
  }

  // The cells, their values and formulas, with the inline strings of the part.
  void build_cells(SheetImport& s, SheetExtras& extras, Worksheet& ws) {
    FormulaMasters masters(s);
    // Inline strings go with the cells, in position order: those of cells not staged (none the
    // part's reader stages) before the next cell; the text of the one at `pos` is returned.
    auto next_inline = extras.inline_strings.begin();
    auto inline_up_to = [&](const RawCells::Key& pos) -> std::string* {
      for (; next_inline != extras.inline_strings.end() && next_inline->first < pos; ++next_inline) {
        ws.set_value(next_inline->first.first, next_inline->first.second, CellValue::string(next_inline->second));
        std::string().swap(next_inline->second);  // not held beside the cell's text
      }
      if (next_inline != extras.inline_strings.end() && next_inline->first == pos) return &(next_inline++)->second;
      return nullptr;
    };
    const RawCells::Key past_all{INT32_MAX, INT32_MAX};
    // Cells and formulas are put in one pass in position order, each let go of once put, when
    // nothing else goes between them; otherwise (out of order, or with error cells or arrays put
    // after the others) as two.
    if (extras.errors.empty() && s.arrays.empty() && formulas_in_order(s.formulas)) {
      // The formulas before `pos`, then those of `pos` itself with the result its cell keeps.
      auto formulas_up_to = [&](const RawCells::Key& pos, const RawCell* cell) {
        for (; !s.formulas.empty(); s.formulas.pop_front()) {
          const RawFormula& f = s.formulas.front();
          const RawCells::Key at{f.row, f.column};
          if (pos < at || (at == pos && !cell)) break;
          put_formula(f, at == pos ? cell : nullptr, ws, extras, masters, nullptr);
        }
      };
      s.cells.drain([&](const RawCells::Key& pos, const RawCell& raw) {
        formulas_up_to(pos, nullptr);
        put_cell(pos, raw, ws, extras, inline_up_to(pos));
        formulas_up_to(pos, &raw);
      });
      inline_up_to(past_all);
      formulas_up_to(past_all, nullptr);
    } else {
      s.cells.for_each([&](const RawCells::Key& pos, const RawCell& raw) { put_cell(pos, raw, ws, extras, inline_up_to(pos)); });
      inline_up_to(past_all);
      for (const auto& [pos, e] : extras.errors)
        if (!s.cells.contains(pos) && !e.second) ws.set_value(pos.first, pos.second, CellValue::error(e.first));
      build_formulas(s, ws, extras, masters);
    }
    s.formulas = {};
    s.formula_texts.clear();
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

  void build_sheet(SheetImport& s, Worksheet& ws, size_t index) {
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
      if (part.scan_error) std::rethrow_exception(part.scan_error);
      if (part.scanned) {
        extras = std::move(*part.scanned);
        part.scanned.reset();
      }
      rels = std::move(part.rels);
    }
    build_sheet_settings(s, extras, ws);
    build_cells(s, extras, ws);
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
    for (auto& [id, rel] : rels)
      if (rel.kind == RelType::Comments) read_comments(ws, rel.target);
    for (auto& [id, rel] : rels)
      if (rel.kind == RelType::ThreadedComment) read_threads(ws, rel.target);
    for (auto& [id, rel] : rels)
      if (rel.kind == RelType::VmlDrawing && !ws.comments().empty()) read_note_boxes(ws, rel.target);
  }

  CellValue number_value(double v, uint32_t style) {
    return number_read_as(v, wb_.styles().is_date(style), wb_.date_system());
  }

  // A package that cannot be read as it is.
  [[noreturn]] void damaged(const std::string& what) const {
    fail(ErrorKind::FileFormat, "open", shown_, "the XLSX package is damaged: " + what);
  }
  // Rows beyond the sheet would be lost: the file is refused.
  void check_row(int32_t r) const {
    if (r < 0 || r > kMaxRow)
      fail(ErrorKind::FileFormat, "open", shown_,
           part_ + ": row " + (row_beyond_.empty() ? std::to_string(int64_t(r) + 1) : row_beyond_) +
             " is beyond the last row of a sheet (" +
             std::to_string(kMaxRow + 1) + ")");
  }
  void warn_cell(const Worksheet& ws, int32_t r, int32_t c, const std::string& what) {
    warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\", cell " + cell_name(r, c) + ": " + what);
  }

  // `inline_text`: the cell's inline string, taken.
  void put_cell(const RawCells::Key& pos, const RawCell& raw, Worksheet& ws, const SheetExtras& extras,
                std::string* inline_text) {
    auto [r, c] = pos;
    check_row(r);
    if (c < 0 || c > kMaxColumn) return;
    uint32_t style = raw.has_xf ? style_for_xf(raw.xf) : 0;
    if (raw.has_xf && raw.xf >= xf_style_.size())
      warn_cell(ws, r, c,
                "there is no cell style " + std::to_string(raw.xf) + " (the file holds " +
                  std::to_string(xf_style_.size()) + "); the cell gets the default style");
    CellValue v;
    const std::vector<RawRun>* runs = nullptr;
    if (raw.kind == RawCell::Number) {
      v = number_value(raw.number, style);
    } else if (raw.kind == RawCell::Date) {
      // A date of the General format takes the format a date put into the cell takes.
      if (is_date_serial(raw.number, wb_.date_system())) style = wb_.styles().with_date_format(style, raw.number);
      v = number_value(raw.number, style);
    } else if (raw.kind == RawCell::String) {
      // A staged index holds 32 bits: one past them is kept beside it.
      const uint64_t* wide = extras.wide_string_indexes.find(pos);
      if (!wide && raw.string < doc_.strings.size()) {
        v = doc_.strings.value(raw.string);
        auto found = doc_.runs.find(raw.string);
        if (found != doc_.runs.end()) runs = &found->second;
      } else {
        warn_cell(ws, r, c, "there is no shared string " + std::to_string(wide ? *wide : uint64_t(raw.string)) + " (the table holds " + std::to_string(doc_.strings.size()) + "); the cell is left empty");
      }
    } else if (raw.kind == RawCell::Bool) {
      v = CellValue::boolean(raw.boolean);
    }
    if (raw.kind != RawCell::Formula && !extras.out_of_range.empty()) {
      auto n = extras.out_of_range.find(pos);
      if (n != extras.out_of_range.end()) {
        warn_cell(ws, r, c, "the number " + n->second + " is out of range; it reads as #NUM!");
        v = CellValue::error(ErrorValue::Num);
      }
    }
    if (inline_text) {
      v = CellValue::string(*inline_text);
      std::string().swap(*inline_text);
      runs = extras.inline_runs.find(pos);
    }
    if (!extras.errors.empty()) {
      auto err = extras.errors.find(pos);
      if (err != extras.errors.end() && !err->second.second) v = CellValue::error(err->second.first);
    }
    if (v.is_empty())
      ws.set_style_id(r, c, style);
    else
      ws.load_value(r, c, std::move(v), style);
    if (runs) ws.set_text_runs(r, c, text_runs(*runs, wb_.styles().get(style).font));
  }

  // The runs of a rich text, each in the cell's font with what the run sets of its own.
  static std::vector<TextRun> text_runs(const std::vector<RawRun>& raw, const Font& cell_font) {
    std::vector<TextRun> out;
    for (const RawRun& r : raw) {
      TextRun run{r.text, cell_font, r.font.parts()};
      r.font.apply(run.font);
      out.push_back(std::move(run));
    }
    return out;
  }

  static bool formulas_in_order(const std::deque<RawFormula>& formulas) {
    for (size_t i = 1; i < formulas.size(); ++i)
      if (std::make_pair(formulas[i].row, formulas[i].column) < std::make_pair(formulas[i - 1].row, formulas[i - 1].column))
        return false;
    return true;
  }

  // Shared formulas: the first cell of each group holds the text; the others move it. Each
  // master is parsed once, when a cell of its group first needs it.
  struct FormulaMasters {
    explicit FormulaMasters(const SheetImport& s) {
      for (const RawFormula& f : s.formulas)
        if (f.shared >= 0 && f.text_size != 0 && !by_index.count(f.shared)) by_index[f.shared].cell = CellPos{f.row, f.column}, by_index[f.shared].text = f.text();
    }
    struct Master {
      CellPos cell;
      std::string text;  // a copy: the formulas are let go of as they are put
      std::optional<formula::Formula> parsed;
      std::string error;  // why the text does not parse
    };
    std::map<long, Master> by_index;
  };

  // A formula longer than a file holds is refused, so that its cell keeps its value and the workbook
  // saves (the count is of the text as read).
  static void check_formula_length(const std::string& text) {
    if (const size_t n = utf16_units(text); n > kMaxFormulaText)
      throw_argument("it is " + std::to_string(n) + " units long, longer than the " + std::to_string(kMaxFormulaText) +
                     " a file holds");
  }

  // The result a formula's cell keeps (none without the cell).
  std::optional<CellValue> formula_result(const RawCell* cell) {
    if (!cell || cell->kind != RawCell::Formula) return std::nullopt;
    switch (cell->result) {
    case RawCell::NumberResult: return CellValue::number(cell->number);
    case RawCell::BoolResult: return CellValue::boolean(cell->boolean);
    case RawCell::StringResult:
      if (cell->string < doc_.strings.size()) return doc_.strings.value(cell->string);
      return std::nullopt;
    case RawCell::NoResult: break;
    }
    return std::nullopt;
  }

  // Puts one formula, with the result its cell keeps; the result goes to `cached` when given (else
  // into the cell at once). A formula without a result to keep is listed as uncalculated.
  void put_formula(const RawFormula& f, const RawCell* cell, Worksheet& ws, const SheetExtras& extras,
                   FormulaMasters& masters, std::vector<std::pair<CellPos, CellValue>>* cached) {
    std::string shared_text;
    const std::string own(f.text());
    const std::string* text = &own;
    if (own.empty() && f.shared >= 0) {
      auto m = masters.by_index.find(f.shared);
      if (m == masters.by_index.end()) return;
      FormulaMasters::Master& master = m->second;
      try {
        if (!master.parsed && master.error.empty()) {
          try {
            master.parsed = formula::parse_formula(file_formula(master.text), Syntax::A1, wb_.sheet_names(),
                                                   formula::Host{ws.id(), master.cell});
          } catch (const EngineError& e) {
            master.error = e.what();
          }
        }
        if (!master.parsed) throw_argument(master.error);
        formula::Formula moved = *master.parsed;
        formula::translate_relative(moved.root, f.row - master.cell.row, f.column - master.cell.column);
        shared_text = formula::print_formula(moved, Syntax::A1, wb_.sheet_names(), {ws.id(), {f.row, f.column}}).substr(1);
        text = &shared_text;
      } catch (const EngineError& e) {
        warn(WarningKind::Formula, "sheet \"" + ws.name() + "\", cell " + cell_name(f.row, f.column) + ": " + e.what());
        return;
      }
    }
    if (text->empty()) return;
    std::optional<CellValue> result = formula_result(cell);
    // A text result that reads as a logical or an error value may be either (writers that keep
    // every result as text): the formula is calculated again instead, unless it cannot be.
    std::optional<CellValue> text_result;
    if (result && result->type() == CellType::String) {
      ErrorValue ev;
      const std::string_view t = result->as_string();
      if (t == "TRUE" || t == "FALSE" || parse_error_text(t, ev)) text_result = std::move(result), result.reset();
    }
    if (!extras.errors.empty()) {
      auto err = extras.errors.find({f.row, f.column});
      if (err != extras.errors.end()) result = CellValue::error(err->second.first);
    }
    // A result no double holds is calculated again.
    if (!extras.out_of_range.empty() && extras.out_of_range.count({f.row, f.column})) result.reset();
    // A formula that is only an error value (what a deleted reference leaves) gives that error.
    ErrorValue literal;
    if (!result && parse_error_text(*text, literal)) result = CellValue::error(literal);
    const auto keep_value = [&](const EngineError& e) {
      warn(WarningKind::Formula, "sheet \"" + ws.name() + "\", cell " + cell_name(f.row, f.column) + ": the formula =" + formula_start(*text) +
                                   " is kept as its value: " + e.what());
      if (result || text_result) ws.set_value(f.row, f.column, result ? *result : *text_result);
    };
    try {
      check_formula_length(*text);
    } catch (const EngineError& e) {
      keep_value(e);
      return;
    }
    const std::string body = "=" + file_formula(*text);
    try {
      if (cached)
        ws.set_formula(f.row, f.column, body);
      else
        ws.load_formula(f.row, f.column, body, result ? &*result : nullptr);
    } catch (const EngineError& e) {
      // Kept as written with its result, not calculated, as a call of a function the engine does
      // not have; but one naming a linked workbook (by its place among links, which those left out
      // change) keeps its value alone.
      if (text->find('[') != std::string::npos) {
        keep_value(e);
        return;
      }
      warn(WarningKind::Formula, "sheet \"" + ws.name() + "\", cell " + cell_name(f.row, f.column) + ": the formula =" + formula_start(*text) +
                                   " is kept as written, not calculated: " + e.what());
      if (!result) result = std::move(text_result);
      ws.load_unread_formula(f.row, f.column, *text, cached || !result ? nullptr : &*result);
    }
    if (text_result && !result) {
      const Cell* c = ws.find_cell(f.row, f.column);
      if (c && c->tree() && c->tree()->calls_unknown) {
        result = std::move(text_result);
        if (!cached) ws.set_cached_value(f.row, f.column, *result);
      }
    }
    note_unknown_calls(ws, {f.row, f.column});
    if (f.calculated_always) ws.mark_calculated_always(f.row, f.column);
    if (f.shared >= 0) ws.mark_shared(f.row, f.column);
    if (!result) {
      uncalculated_.emplace_back(ws.id(), CellPos{f.row, f.column});
      return;
    }
    if (cached) cached->emplace_back(CellPos{f.row, f.column}, std::move(*result));
  }

  // A formula's result is kept as the engine's calculation gives it: numbers stay doubles.
  void build_formulas(SheetImport& s, Worksheet& ws, const SheetExtras& extras, FormulaMasters& masters) {
    std::vector<std::pair<CellPos, CellValue>> cached;
    for (const RawFormula& f : s.formulas) put_formula(f, s.cells.find({f.row, f.column}), ws, extras, masters, &cached);
    for (RawArray& a : s.arrays) {
      // The results of the array's other cells are their values, put before it (the cells the
      // file holds); a result of the first cell that is an error was read as the formula's.
      ws.for_each_cell(a.area, [&](int32_t r, int32_t c, const Cell& held) {
        if (held.has_formula() || held.value.is_empty()) return;
        const CellValue& v = held.value;  // a result's number is a double, as calculated
        a.results.try_emplace({r, c}, v.type() == CellType::Int ? CellValue::number(v.as_double()) : v);
      });
      auto err = extras.errors.find({a.area.first_row, a.area.first_column});
      if (err != extras.errors.end() && err->second.second)
        a.results.try_emplace(err->first, CellValue::error(err->second.first));
      try {
        check_formula_length(a.text);
        try {
          ws.set_array_formula(a.area, "=" + file_formula(a.text));
        } catch (const EngineError& e) {
          // one the parser refuses is kept as written, as a cell's is
          if (a.text.find('[') != std::string::npos) throw;
          ws.load_unread_array_formula(a.area, a.text);
          warn(WarningKind::Formula, "sheet \"" + ws.name() + "\", array formula in " + area_name(a.area) +
                                       ": kept as written, not calculated: " + e.what());
        }
      } catch (const EngineError& e) {
        warn(WarningKind::Formula, "sheet \"" + ws.name() + "\", array formula in " + area_name(a.area) + ": kept as values: " + e.what());
        // A cell of an array made before (areas that overlap) keeps what that array gives it.
        Area other;
        for (auto& [pos, v] : a.results)
          if (!ws.array_area(pos.first, pos.second, other)) ws.set_value(pos.first, pos.second, v);
        continue;
      }
      const CellPos first{a.area.first_row, a.area.first_column};
      note_unknown_calls(ws, first);
      bool all_cached = true;
      for (int32_t r = a.area.first_row; r <= a.area.last_row; ++r)
        for (int32_t c = a.area.first_column; c <= a.area.last_column; ++c) {
          auto it = a.results.find({r, c});
          if (it != a.results.end())
            cached.emplace_back(CellPos{r, c}, it->second);
          else
            all_cached = false;
        }
      if (!all_cached) uncalculated_.emplace_back(ws.id(), first);
    }
    for (auto& [p, v] : cached) ws.set_cached_value(p.row, p.column, v);
  }

  // The functions the engine does not have that the formula of a cell calls, counted for one
  // warning each (warn_unknown_functions), which names the first cell calling it.
  void note_unknown_calls(const Worksheet& ws, CellPos p) {
    const Cell* c = ws.find_cell(p.row, p.column);
    const formula::Formula* f = c ? c->tree() : nullptr;
    if (!f || !f->calls_unknown) return;
    if (f != unknown_tree_) {  // cells of one shape share a tree: walked once
      unknown_tree_ = f;
      unknown_names_.clear();
      unknown_functions_in(f->root, unknown_names_);
    }
    for (const std::string& name : unknown_names_) {
      auto [it, added] = unknown_index_.emplace(name, unknown_uses_.size());
      if (added) unknown_uses_.push_back({name, "sheet \"" + ws.name() + "\", cell " + cell_name(p.row, p.column), 0});
      ++unknown_uses_[it->second].formulas;
    }
  }
  // By their names in upper case (as functions are told apart) without the prefixes files give
  // later functions ("_xlfn.CONCAT" is CONCAT).
  static void unknown_functions_in(const formula::Node& n, std::set<std::string>& names) {
    if (n.kind == formula::NodeKind::Function && !n.fn) {
      const std::string upper = ascii_upper(n.text);
      std::string_view name = upper;
      while (name.size() > 6 && (name.substr(0, 6) == "_XLFN." || name.substr(0, 6) == "_XLWS.")) name.remove_prefix(6);
      names.emplace(name);
    }
    for (const formula::Node& c : n.children) unknown_functions_in(c, names);
  }
  // Of the cells' formulas: a name holds no result.
  void warn_unknown_functions() {
    for (const UnknownUse& u : unknown_uses_) {
      const std::string others = u.formulas > 1 ? " and " + std::to_string(u.formulas - 1) + " other formulas" : "";
      warn(WarningKind::Formula, "the function " + u.name + " is not one the engine calculates (" + u.first + others +
                                   "): a formula that calls it keeps the result the file holds, and gives #NAME? without one");
    }
  }

  // Notes in `out` what a note carries that its declaration does not take: its attributes, its
  // children, those of its text and of the text's runs.
  static void survey_note(const XmlNode& c, std::map<std::string, std::string>& out) {
    survey_attributes(
      kCommentsSurvey[0], c.attrs.size(), [&](size_t i) { return std::pair<sv, sv>(c.attrs[i].first, c.attrs[i].second); },
      "", out);
    const auto children = [&](const XmlNode& n) {
      const SurveyedElement* e = n.name == "comment" ? &kCommentsChildren[0] : surveyed(kTextChildren, n.name);
      survey_children(
        *e, n.children.size(), [&](size_t i) { return sv(n.children[i].name); }, [](size_t) { return true; }, "", out);
    };
    children(c);
    if (const XmlNode* t = c.child("text")) {
      children(*t);
      for (const XmlNode& run : t->children)
        if (run.name == "r") children(run);
    }
  }

  void read_comments(Worksheet& ws, const std::string& part) {
    auto x = pkg_.xml(part);
    if (!x) return;
    // A value of the part read otherwise than written (as many as a list of warnings shows).
    size_t corrected = 0;
    auto correct = [&](const std::string& what) {
      if (corrected++ < kMaxCorrected) warn(WarningKind::InvalidData, "sheet \"" + ws.name() + "\": " + what);
    };
    std::vector<std::string> authors;
    if (const XmlNode* a = x->child("authors"))
      for (const XmlNode& n : a->children) authors.push_back(n.text);
    const XmlNode* list = x->child("commentList");
    if (!list) return;
    std::map<std::string, std::string> unmodelled;
    for (const XmlNode& c : list->children) {
      if (c.name != "comment") continue;
      survey_note(c, unmodelled);
      CellPos p;
      if (!try_parse_cell_name(c.get("ref"), p)) {
        correct("the comment ref=\"" + c.get("ref").substr(0, 64) + "\" is no cell of the sheet and is left out");
        continue;
      }
      std::string text;
      const XmlNode* t = c.child("text");
      if (t) t->collect_text(text);
      decode_escapes(text, true);
      size_t author = size_t(std::max<int64_t>(0, integer_of(c.get("authorId", "0"))));
      if (const std::string* id = c.attr("authorId"); id && !checked_integer(*id, 0, int64_t(authors.size()) - 1))
        correct("the comment of " + cell_name(p.row, p.column) + " authorId=\"" + id->substr(0, 64) +
                "\" is not " + index_rule("an author of the part", authors.size()) + ": " + (author < authors.size() ? "the author " + std::to_string(author) : std::string("no author")) +
                " is read");
      if (ws.comment_index(p.row, p.column) >= 0) {
        correct("the comment of " + cell_name(p.row, p.column) + " is the second of its cell and is left out");
        continue;
      }
      Comment& added = ws.comment(ws.add_comment(p.row, p.column, text, author < authors.size() ? authors[author] : ""));
      // The note's font: its first run's (a note of plain text has the default font). A later run
      // in a font of its own is named, as are the run properties without a model.
      static const std::vector<XmlNode> kNoRuns;
      bool first = true;
      for (const XmlNode& run : t ? t->children : kNoRuns) {
        if (run.name != "r") continue;
        const XmlNode* props = run.child("rPr");
        Font font = comment_font();
        if (props) {
          survey_run_properties(*props, "", unmodelled);
          font = Font();
          read_font(*props).apply(font);
        }
        if (first) {
          if (props) added.font = font;
        } else if (font != added.font) {
          unmodelled.emplace("fonts of a note's runs after its first", "the note's text is in one font");
        }
        first = false;
      }
    }
    for (const auto& [item, kind] : unmodelled)
      warn(WarningKind::Limitation, "the comments part \"" + part + "\": the " + item + " (" + kind + ") is not kept: a save leaves it out");
  }

  // The notes' boxes, from the legacy drawing: each note's shape has its size in its style, how its
  // text flows and fits in its text box's, and client data that names its cell, says <x:Visible/>
  // when shown and names the text's alignments. The drawing is read as text (such drawings are often
  // no well-formed XML), in one pass.
  void read_note_boxes(Worksheet& ws, const std::string& part) {
    std::vector<unsigned char> bytes;
    if (!pkg_.read(part, bytes)) return;
    const sv vml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto inner = [](sv block, sv tag) -> sv {  // the text after <tag> up to the next '<'
      const size_t at = block.find(tag);
      if (at == sv::npos) return sv();
      const sv rest = block.substr(at + tag.size());
      return rest.substr(0, rest.find('<'));
    };
    const auto number_in = [&](sv block, sv tag) -> long {
      const sv v = inner(block, tag);
      return v.empty() ? -1 : long(integer_in(v.substr(0, 12), -1, INT32_MAX));
    };
    const auto style_of = [](sv tag) -> sv {  // the style attribute of a start tag
      const size_t at = tag.find("style=");
      if (at == sv::npos || at + 7 > tag.size()) return sv();
      const char quote = tag[at + 6];
      const sv rest = tag.substr(at + 7);
      return rest.substr(0, rest.find(quote));
    };
    // Shapes do not nest: each search goes on after the shape before, so that the pass stays linear.
    for (size_t at = vml.find("<v:shape "), end = 0; at != sv::npos && end != sv::npos; at = vml.find("<v:shape ", end)) {
      end = vml.find("</v:shape>", at);
      const sv shape = vml.substr(at, end == sv::npos ? sv::npos : end - at);
      const size_t data = shape.find("<x:ClientData");
      if (data == sv::npos) continue;
      const sv block = shape.substr(data);
      if (block.substr(0, block.find('>')).find("\"Note\"") == sv::npos) continue;
      const long row = number_in(block, "<x:Row>"), column = number_in(block, "<x:Column>");
      if (row < 0 || column < 0) continue;
      const long i = ws.comment_index(int32_t(row), int32_t(column));
      if (i < 0) continue;
      Comment& c = ws.comment(size_t(i));
      c.visible = block.find("<x:Visible") != sv::npos;
      const sv start_tag = shape.substr(0, shape.find('>'));
      const sv style = style_of(start_tag);
      c.fill_argb = fill_of(start_tag);
      c.fill_as_read = fill_text_of(start_tag, c.fill_argb);
      c.width_pt = style_length(style, "width", c.width_pt);
      c.height_pt = style_length(style, "height", c.height_pt);
      const size_t box = shape.find("<v:textbox");
      if (box != sv::npos) {
        const sv box_style = style_of(shape.substr(box, shape.find('>', box) - box));
        c.auto_size = box_style.find("mso-fit-shape-to-text:t") != sv::npos;
        // The longer names hold the shorter: the last entries are tried first.
        for (size_t k = std::size(kCommentOrientation); k-- > 0;)
          if (box_style.find(kCommentOrientation[k].name) != sv::npos) {
            c.text_orientation = kCommentOrientation[k].value;
            break;
          }
      }
      const auto align = [&](sv tag, const auto& table, int8_t& out) {
        const sv name = inner(block, tag);
        for (const CommentBoxName& e : table)
          if (name == e.name) out = e.value;
      };
      align("<x:TextHAlign>", kCommentHorizontal, c.text_horizontal);
      align("<x:TextVAlign>", kCommentVertical, c.text_vertical);
    }
  }

  // The colour of a shape's fillcolor ("#98fe97", "#98fe97 [42]"); the default note's for a named
  // colour or none.
  static uint32_t fill_of(sv tag) {
    const size_t at = tag.find(" fillcolor=");
    if (at == sv::npos || at + 19 > tag.size() || tag[at + 12] != '#') return kCommentFillArgb;
    uint32_t rgb = 0;
    for (size_t i = at + 13; i < at + 19; ++i) {
      const char ch = tag[i];
      const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                                                   : -1;
      if (digit < 0) return kCommentFillArgb;
      rgb = rgb << 4 | uint32_t(digit);
    }
    return 0xFF000000u | rgb;
  }

  // The fillcolor as written when a save would write another for `argb` (a named colour,
  // "infoBackground [80]", or an index after the colour): a colour's words and numbers only.
  static std::string fill_text_of(sv tag, uint32_t argb) {
    const size_t at = tag.find(" fillcolor=");
    if (at == sv::npos || at + 12 > tag.size() || (tag[at + 11] != '"' && tag[at + 11] != '\'')) return {};
    const sv rest = tag.substr(at + 12);
    const sv value = rest.substr(0, rest.find(tag[at + 11]));
    if (value.size() == rest.size() || value.empty() || value.size() > 64 || value == comment_fill_text(argb)) return {};
    for (char ch : value)
      if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '#' || ch == ' ' || ch == '[' || ch == ']')) return {};
    return std::string(value);
  }

  // A length of a shape's style ("width:108pt", in pt, px, in, cm or mm; px without a unit) in points,
  // `fallback` when the style has none or one no box can have.
  static double style_length(sv style, sv key, double fallback) {
    for (size_t at = style.find(key); at != sv::npos; at = style.find(key, at + 1)) {
      if (at > 0 && style[at - 1] != ';' && !xml_space(style[at - 1])) continue;
      size_t p = at + key.size();
      while (p < style.size() && xml_space(style[p])) ++p;
      if (p >= style.size() || style[p] != ':') continue;
      const std::string text(style.substr(p + 1, std::min<size_t>(32, style.size() - p - 1)));
      char* unit = nullptr;
      double v = std::strtod(text.c_str(), &unit);
      while (*unit == ' ') ++unit;
      const sv u(unit, std::min<size_t>(2, std::strlen(unit)));
      if (u == "px" || u.empty() || u[0] == ';')
        v *= 0.75;
      else if (u == "in")
        v *= 72;
      else if (u == "cm")
        v *= 72 / 2.54;
      else if (u == "mm")
        v *= 72 / 25.4;
      else if (u != "pt")
        return fallback;
      return std::isfinite(v) && v >= 0 && v <= kCommentMaxPt ? v : fallback;
    }
    return fallback;
  }

  // The threads of a sheet's comments, each entry after the one it answers (as the part lists them).
  void read_threads(Worksheet& ws, const std::string& part) {
    auto x = pkg_.xml(part);
    if (!x) return;
    for (const XmlNode& c : x->children) {
      CellPos p;
      if (c.name != "threadedComment" || !try_parse_cell_name(c.get("ref"), p)) continue;
      ThreadedNote note;
      auto person = extras_.persons.find(c.get("personId"));
      if (person != extras_.persons.end()) note = person->second;
      if (const XmlNode* t = c.child("text")) note.text = t->text;
      decode_escapes(note.text, true);
      int64_t seconds = 0;
      if (parse_w3cdtf(c.get("dT"), seconds)) {
        const double serial = double(seconds) / 86400 + 25569 - (wb_.date_system() == DateSystem::D1904 ? 1462 : 0);
        // Hundredths of a second the time may give.
        const std::string dt = c.get("dT");
        const size_t dot = dt.find('.');
        double fraction = 0;
        if (dot != std::string::npos) fraction = std::atof(("0" + dt.substr(dot, dt.find_first_not_of("0123456789", dot + 1) - dot)).c_str());
        note.created = serial + fraction / 86400;
      }
      long i = ws.comment_index(p.row, p.column);
      if (i < 0) i = long(ws.add_comment(p.row, p.column, "", note.author_name));
      ws.comment(size_t(i)).thread.push_back(std::move(note));
    }
    // A note that only shows its thread (as a save writes it) is no text of the comment's own.
    for (size_t i = 0; i < ws.comments().size(); ++i) {
      Comment& c = ws.comment(i);
      if (!c.thread.empty() && c.note == c.thread_text()) c.note.clear();
    }
  }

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
                                : "a name of the sheet \"" + doc_.sheets[size_t(n.local)]->data().name_ + "\" is read"));
    }
    if (all.empty())
      for (const auto& [name, expr] : doc_.names) all.emplace_back(name, expr, -1, false, std::string());
    std::vector<LeftOutName> left_out;
    for (auto [name, expr, local, hidden, comment] : all) {
      if (local >= int(model_of_.size())) continue;
      if (local >= 0 && model_of_[size_t(local)] < 0) {
        warn(WarningKind::Limitation, "the defined name \"" + name + "\" of the sheet \"" + doc_.sheets[size_t(local)]->data().name_ +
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
        size_t i = wb_.add_name(name, "=" + file_formula(expr), local);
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
      uncalculated_.erase(std::remove_if(uncalculated_.begin(), uncalculated_.end(), kept), uncalculated_.end());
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

  void build_view(const SheetImport& s, const SheetExtras& extras, Worksheet& ws) {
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
  std::vector<size_t> link_places_;  // of each link of the file (from 1), its place here (0: not kept)
  bool renumbered_ = false;
  int active_tab_ = 0;                                 // of the file's sheets until they are made, then of the workbook's
  std::vector<int> model_of_;                          // of each of the file's sheets, the workbook's index (-1: left out)
  std::vector<std::pair<int, CellPos>> uncalculated_;  // formula cells the file left without a result
  struct UnknownUse {
    std::string name;   // of the function
    std::string first;  // the first cell calling it
    size_t formulas;
  };
  std::vector<UnknownUse> unknown_uses_;  // in the order first met
  std::map<std::string, size_t> unknown_index_;
  const formula::Formula* unknown_tree_ = nullptr;  // the last tree walked, and what it calls
  std::set<std::string> unknown_names_;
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

// The records of the workbook from the trees its parts' readers made (the sheets in the workbook
// part's order, the formats of the styles part); the sheet parts and the shared strings part are
// read into them as they inflate, once, as the workbook is built.
void read_parts(Workbook& out, const std::string& shown, const LoadOptions& options, const Package& pkg,
                PartReader& parts, PackageExtras& x) {
  Import doc;
  doc.date1904 = x.date1904;
  for (size_t i = 0; i < x.sheet_infos.size(); ++i) doc.append_sheet(orcus::spreadsheet::sheet_t(i), x.sheet_infos[i].written_name);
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
