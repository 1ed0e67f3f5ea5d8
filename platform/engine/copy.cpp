// Copies of cells into a place of this sheet or of another (of any workbook): what the paste options
// name, checked whole before the first change.
#include <algorithm>
#include <map>

#include "engine/text_limits.h"
#include "engine/validation.h"
#include "engine/workbook.h"

namespace engine {

namespace {

enum class StylePart : uint8_t { None,
                                 Whole,
                                 ExceptBorders,
                                 NumberFormat };

// What a paste type carries.
struct Carried {
  bool everything = false;  // a paste of all: with rows and columns, their settings too
  bool content = false;     // values, and formulas where `formulas` (else their results)
  bool formulas = false;
  bool runs = false;  // rich text
  StylePart style = StylePart::None;
  bool formats = false;  // merges and conditional formats
  bool comments = false, links = false, validations = false;
  bool widths = false, heights = false;
};

Carried carried_by(PasteType type) {
  Carried c;
  auto all = [&](StylePart part) {
    c.everything = c.content = c.formulas = c.runs = c.formats = c.comments = c.links = c.validations = true;
    c.style = part;
  };
  switch (type) {
  case PasteType::All:
  case PasteType::Default: all(StylePart::Whole); break;
  case PasteType::AllExceptBorders:
  case PasteType::DefaultExceptBorders: all(StylePart::ExceptBorders); break;
  case PasteType::ColumnWidths: c.widths = true; break;
  case PasteType::RowHeights: c.heights = true; break;
  case PasteType::Comments: c.comments = true; break;
  case PasteType::Formats:
    c.style = StylePart::Whole;
    c.runs = c.formats = true;
    break;
  case PasteType::Formulas: c.content = c.formulas = true; break;
  case PasteType::FormulasAndNumberFormats:
    c.content = c.formulas = true;
    c.style = StylePart::NumberFormat;
    break;
  case PasteType::Validation: c.validations = true; break;
  case PasteType::Values: c.content = true; break;
  case PasteType::ValuesAndFormats:
    c.content = c.runs = c.formats = true;
    c.style = StylePart::Whole;
    break;
  case PasteType::ValuesAndNumberFormats:
    c.content = true;
    c.style = StylePart::NumberFormat;
    break;
  default:
    throw_out_of_range("The paste type " + std::to_string(int32_t(type)) +
                       " is none of PasteType's values (0 to 13)");
  }
  return c;
}

// The lines of one axis a copy takes: [first, last] but the hidden ones, when only the visible are
// copied. The destination's lines follow one another.
struct Lines {
  int32_t first = 0, last = 0;
  std::vector<int32_t> hidden;  // sorted, within [first, last]

  int32_t count() const { return last - first + 1 - int32_t(hidden.size()); }
  bool kept(int32_t line) const { return hidden.empty() || !std::binary_search(hidden.begin(), hidden.end(), line); }
  // The place of a kept line among the kept lines.
  int32_t offset(int32_t line) const {
    return line - first - int32_t(std::lower_bound(hidden.begin(), hidden.end(), line) - hidden.begin());
  }
  // The line at a place among the kept lines.
  int32_t line_at(int32_t offset) const {
    int32_t line = first + offset;
    for (auto it = hidden.begin(); it != hidden.end() && *it <= line; ++it) ++line;
    return line;
  }
  // The runs of kept lines within [lo, hi].
  std::vector<std::pair<int32_t, int32_t>> runs(int32_t lo, int32_t hi) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    lo = std::max(lo, first);
    hi = std::min(hi, last);
    int32_t start = lo;
    for (auto it = std::lower_bound(hidden.begin(), hidden.end(), lo); it != hidden.end() && *it <= hi; ++it) {
      if (*it > start) out.push_back({start, *it - 1});
      start = *it + 1;
    }
    if (start <= hi) out.push_back({start, hi});
    return out;
  }
};

Lines lines_of(const std::map<int32_t, RowInfo>& infos, int32_t first, int32_t last, bool only_visible) {
  Lines l;
  l.first = first;
  l.last = last;
  if (only_visible)
    for (auto it = infos.lower_bound(first); it != infos.end() && it->first <= last; ++it)
      if (it->second.hidden) l.hidden.push_back(it->first);
  return l;
}

Lines lines_of(const LineRuns<ColumnInfo>& infos, int32_t first, int32_t last, bool only_visible) {
  Lines l;
  l.first = first;
  l.last = last;
  if (only_visible)
    for (auto it = infos.from(first); it != infos.end() && it->first <= last; ++it)
      if (it->second.info.hidden)
        for (int32_t c = std::max(first, it->first); c <= std::min(last, it->second.last); ++c) l.hidden.push_back(c);
  return l;
}

// Where the cells of the source go.
struct CopyMap {
  Lines rows, columns;
  CellPos to;
  bool transpose = false;

  CellPos place(int32_t row, int32_t column) const {
    const int32_t r = rows.offset(row), c = columns.offset(column);
    return transpose ? CellPos{to.row + c, to.column + r} : CellPos{to.row + r, to.column + c};
  }
  bool kept(CellPos p) const { return rows.kept(p.row) && columns.kept(p.column); }
  // The source cell that goes to a cell of the destination.
  CellPos source_of(CellPos p) const {
    int32_t a = p.row - to.row, b = p.column - to.column;
    if (transpose) std::swap(a, b);
    return {rows.line_at(a), columns.line_at(b)};
  }
  // Where the kept cells of a source area go: a block for each run of kept rows and columns.
  std::vector<Area> pieces(const Area& a) const {
    std::vector<Area> out;
    for (auto [r0, r1] : rows.runs(a.first_row, a.last_row))
      for (auto [c0, c1] : columns.runs(a.first_column, a.last_column)) {
        const CellPos p = place(r0, c0), q = place(r1, c1);
        out.push_back({p.row, p.column, q.row, q.column});
      }
    return out;
  }
};

Area common(const Area& a, const Area& b) {
  return {std::max(a.first_row, b.first_row), std::max(a.first_column, b.first_column),
          std::min(a.last_row, b.last_row), std::min(a.last_column, b.last_column)};
}

std::shared_ptr<DataValidation> copy_of(const DataValidation& v) { return std::make_shared<DataValidation>(v); }
std::shared_ptr<ConditionalFormat> copy_of(const ConditionalFormat& f) {
  auto c = std::make_shared<ConditionalFormat>();
  c->areas = f.areas;
  for (const auto& r : f.rules) c->rules.push_back(std::make_shared<ConditionalRule>(*r));
  return c;
}

// The most cells whose row's or column's style a copy of an area gives one by one.
constexpr int64_t kMaxPastedStyles = 1 << 20;

uint64_t key(CellPos p) { return (uint64_t(uint32_t(p.row)) << 32) | uint32_t(p.column); }

}  // namespace

// A copy decided whole before its first change: the region it takes from the source, checked, and
// what it does to the destination. It is made from the two sheets as they stand, held const, so
// that making one changes neither (but for the source's results brought up to date, which a copy of
// values reads); Worksheet::apply then makes the changes it checked.
struct Worksheet::PastePlan {
  const Worksheet& sheet;  // the destination
  const Worksheet& source;
  Area from;
  PasteOptions o;
  Copied what;
  Carried k;
  bool same_book = false;
  CopyMap map;
  Area target;
  bool empty = false;  // the source's lines are all hidden: nothing is copied

  // A source cell the copy takes, with what it brings.
  struct Item {
    CellPos from, at;
    CellValue value;
    std::string formula;  // moved to `at`; an array formula's first cell holds the array's
    Area array;           // the array formula's area, moved
    bool in_array = false, member = false, blank = false;
    uint32_t style = 0;  // in the source's pool
    std::vector<TextRun> runs;
  };
  std::vector<Item> items;
  std::vector<Area> merges;  // the source's merged areas, copied
  // The destination's cells that the copy gives a style, as ids of this workbook's pool or as
  // styles to add to it.
  std::vector<std::pair<CellPos, uint32_t>> style_ids;
  std::vector<std::pair<CellPos, size_t>> style_made;
  std::vector<Style> made;
  // The cells the copy fills: all of the target, or, skipping blanks, those of the source's cells
  // that hold something (in runs along the rows), which alone bring their notes and rules.
  std::vector<Area> filled;
  std::vector<uint64_t> filled_from;  // their source cells, by key
  std::vector<Comment> notes;
  std::vector<Hyperlink> links;
  RuleEdits<DataValidation> validations;
  RuleEdits<ConditionalFormat> formats;
  // Settings of the lines: the destination's line, the source line's size (-1: none), hidden, style.
  struct LineCopy {
    int32_t line;
    double size;
    bool hidden;
    uint32_t style;
  };
  std::vector<LineCopy> row_lines, column_lines;

  PastePlan(const Worksheet& sheet, const Worksheet& source, const Area& from, CellPos to, const PasteOptions& o,
            Copied what);

  bool fills(CellPos p) const {
    return std::any_of(filled.begin(), filled.end(), [&](const Area& a) { return a.contains(p.row, p.column); });
  }

 private:
  void take_cells();
  std::string moved_formula(const Cell& c, CellPos p, CellPos at) const;
  void check_destination();
  void plan_styles();
  void plan_filled();
  void plan_notes_and_links();
  template <typename Rule>
  void plan_rules(RuleEdits<Rule>& edits, const std::vector<std::shared_ptr<Rule>>& here,
                  const std::vector<std::shared_ptr<Rule>>& there) const;
  std::vector<Area> pieces_of(const Area& a) const;
  template <typename Rule>
  void copied_rule_formulas(Rule& copy, CellPos was, CellPos now) const;
  void plan_lines();
};

Worksheet::PastePlan::PastePlan(const Worksheet& sheet, const Worksheet& source, const Area& from, CellPos to,
                                const PasteOptions& o, Copied what)
    : sheet(sheet), source(source), from(from), o(o), what(what) {
  sheet.check_attached();
  source.check_attached();
  make_area(from.first_row, from.first_column, from.last_row, from.last_column);
  check_cell(to.row, to.column);
  k = carried_by(o.type);
  if (o.transpose && (what != Copied::Cells || k.widths || k.heights))
    throw_invalid("A copy of whole rows or columns, or of their widths or heights, cannot be transposed");
  same_book = &sheet.wb() == &source.wb();
  map = CopyMap{lines_of(source.rows_, from.first_row, from.last_row, o.only_visible),
                lines_of(source.columns_, from.first_column, from.last_column, o.only_visible), to, o.transpose};
  if (map.rows.count() == 0 || map.columns.count() == 0) {
    empty = true;
    return;
  }
  const int32_t out_rows = o.transpose ? map.columns.count() : map.rows.count();
  const int32_t out_columns = o.transpose ? map.rows.count() : map.columns.count();
  target = make_area(to.row, to.column, int64_t(to.row) + out_rows - 1, int64_t(to.column) + out_columns - 1);
  source.wb().ensure_calculated();
  take_cells();
  check_destination();
  if (k.style != StylePart::None) plan_styles();
  plan_filled();
  plan_notes_and_links();
  if (k.validations) plan_rules(validations, sheet.rules_.validations, source.rules_.validations);
  if (k.formats) {
    plan_rules(formats, sheet.rules_.conditional_formats, source.rules_.conditional_formats);
    // Rules copied from another sheet rank after this sheet's own.
    if (&source != &sheet) {
      int32_t top = 0;
      for (const auto& f : sheet.rules_.conditional_formats)
        for (const auto& r : f->rules) top = std::max(top, r->priority);
      for (const auto& f : formats.added)
        for (const auto& r : f->rules) r->priority += top;
    }
  }
  plan_lines();
}

// A cell's formula as it reads at `at`: moved there as a copy moves it (transposed with it), and
// refused now where it does not read on the destination or is longer than a file holds.
std::string Worksheet::PastePlan::moved_formula(const Cell& c, CellPos p, CellPos at) const {
  const Workbook& w = sheet.wb();
  std::string text;
  if (!o.transpose) {
    text = source.moved_formula(p.row, p.column, at.row, at.column);
  } else {
    formula::Formula scratch;
    formula::Formula f = c.formula_at(p, scratch);
    formula::transpose_relative(f.root, c.formula_host(p), at);
    text = formula::print_formula(f, Syntax::A1, source.wb().sheet_names(), {source.id_, at});
  }
  formula::parse_formula(text, Syntax::A1, w.sheet_names(), {sheet.id_, at});
  if (text.size() > kMaxFormulaUnits)
    check_formula_units("the formula of cell " + cell_name(at.row, at.column) + " of sheet '" + sheet.name_ + "'", text);
  return text;
}

// The source's cells the copy takes: an array formula only whole, untransposed.
void Worksheet::PastePlan::take_cells() {
  source.cells_.each(from, [&](CellPos p, const Cell& c) {
    if (!map.kept(p)) return;
    Item item;
    item.from = p;
    item.at = map.place(p.row, p.column);
    item.style = c.style();
    item.blank = c.value.is_empty() && !c.has_formula();
    if (k.content) {
      if (c.has_formula() && k.formulas && c.in_array()) {
        const Area a = c.array_area();
        const bool whole = from.contains(a) && !o.transpose && map.rows.runs(a.first_row, a.last_row).size() == 1 &&
                           map.columns.runs(a.first_column, a.last_column).size() == 1 &&
                           map.rows.kept(a.first_row) && map.rows.kept(a.last_row) &&
                           map.columns.kept(a.first_column) && map.columns.kept(a.last_column);
        if (!whole) throw_invalid("Cannot copy part of the array formula in " + area_name(a) + " (or transpose it)");
        item.in_array = true;
        item.member = c.kind() == FormulaKind::ArrayMember;
        if (!item.member) {
          item.array = map.pieces(a).front();
          item.formula = moved_formula(c, p, item.at);
        }
      } else if (c.has_formula() && k.formulas) {
        item.formula = moved_formula(c, p, item.at);
      } else {
        item.value = c.value;
      }
    }
    if (k.runs)
      if (const std::vector<TextRun>* runs = source.text_runs(p.row, p.column)) item.runs = *runs;
    items.push_back(std::move(item));
  });
}

// The destination's cells: arrays and merges the copy would cut are refused.
void Worksheet::PastePlan::check_destination() {
  if (k.content) {
    if (!o.skip_blanks) {
      sheet.check_not_in_array(target, "change");
    } else {
      for (const Item& item : items) {
        if (item.blank) continue;
        if (const Cell* c = sheet.cells_.find(item.at))
          sheet.check_cell_not_in_array(*c, item.at.row, item.at.column, "change");
        if (item.in_array && !item.member) sheet.check_not_in_array(item.array, "change");
      }
    }
  }
  if (!k.formats) return;
  for (const Area& m : sheet.merges_)
    if (m.intersects(target) && !target.contains(m))
      throw_invalid("Cannot change part of the merged area " + area_name(m) + ": unmerge it first");
  for (const Area& m : source.merges_) {
    if (!from.contains(m)) continue;
    const std::vector<Area> pieces = map.pieces(m);
    if (pieces.empty()) continue;
    Area box = pieces.front();
    for (const Area& p : pieces) box = {std::min(box.first_row, p.first_row), std::min(box.first_column, p.first_column),
                                        std::max(box.last_row, p.last_row), std::max(box.last_column, p.last_column)};
    if (!box.is_single_cell()) merges.push_back(box);
  }
}

void Worksheet::PastePlan::plan_styles() {
  const Workbook& w = sheet.wb();
  const Workbook& sw = source.wb();
  std::map<std::pair<uint32_t, uint32_t>, size_t> memo;
  auto give = [&](CellPos at, uint32_t src, uint32_t dst) {
    if (k.style == StylePart::Whole && same_book && !o.transpose) {
      style_ids.push_back({at, src});
      return;
    }
    const std::pair<uint32_t, uint32_t> pair{src, k.style == StylePart::Whole ? 0 : dst};
    auto it = memo.find(pair);
    if (it == memo.end()) {
      const Style& s = sw.styles().get(src);
      Style out = k.style == StylePart::Whole ? s : w.styles().get(dst);
      if (k.style == StylePart::Whole && o.transpose) {  // the lines of a cell's edges turn with it
        std::swap(out.borders[BorderSide::Top], out.borders[BorderSide::Left]);
        std::swap(out.borders[BorderSide::Bottom], out.borders[BorderSide::Right]);
      }
      if (k.style == StylePart::ExceptBorders) {
        out = s;
        out.borders = w.styles().get(dst).borders;
      } else if (k.style == StylePart::NumberFormat) {
        out.number = s.number;
        out.custom = s.custom;
      }
      it = memo.emplace(pair, made.size()).first;
      made.push_back(std::move(out));
    }
    style_made.push_back({at, it->second});
  };
  std::vector<uint64_t> covered;
  for (const Item& item : items) {
    if (o.skip_blanks && item.blank) continue;
    give(item.at, item.style, sheet.style_id(item.at.row, item.at.column));
    covered.push_back(key(item.at));
  }
  // The positions of the source that show a row's or column's style without a cell of their own.
  if (!o.skip_blanks && what == Copied::Cells && source.lines_styled(from) && from.cell_count() <= kMaxPastedStyles)
    for (int32_t r = from.first_row; r <= from.last_row; ++r)
      for (int32_t c = from.first_column; c <= from.last_column; ++c)
        if (map.kept({r, c}) && !source.cells_.find({r, c})) {
          const CellPos at = map.place(r, c);
          give(at, source.line_style(r, c), sheet.style_id(at.row, at.column));
          covered.push_back(key(at));
        }
  std::sort(covered.begin(), covered.end());
  // The destination's own cells where the source holds none take what the source shows there.
  if (!o.skip_blanks)
    sheet.cells_.each(target, [&](CellPos p, const Cell& c) {
      if (std::binary_search(covered.begin(), covered.end(), key(p))) return;
      const CellPos s = map.source_of(p);
      give(p, source.style_id(s.row, s.column), c.style());
    });
}

void Worksheet::PastePlan::plan_filled() {
  if (!o.skip_blanks) {
    filled.push_back(target);
    return;
  }
  std::vector<CellPos> at;
  for (const Item& item : items)
    if (!item.blank) {
      at.push_back(item.at);
      filled_from.push_back(key(item.from));
    }
  std::sort(at.begin(), at.end(), [](CellPos a, CellPos b) { return key(a) < key(b); });
  std::sort(filled_from.begin(), filled_from.end());
  for (const CellPos& p : at)
    if (!filled.empty() && filled.back().first_row == p.row && filled.back().last_column + 1 == p.column)
      ++filled.back().last_column;
    else
      filled.push_back(Area::cell(p.row, p.column));
}

void Worksheet::PastePlan::plan_notes_and_links() {
  auto brings = [&](CellPos p) { return !o.skip_blanks || std::binary_search(filled_from.begin(), filled_from.end(), key(p)); };
  if (k.comments)
    for (const Comment& c : source.comments_)
      if (from.contains(c.cell.row, c.cell.column) && map.kept(c.cell) && brings(c.cell)) {
        Comment n = c;
        n.cell = map.place(c.cell.row, c.cell.column);
        notes.push_back(std::move(n));
      }
  if (k.links)
    for (const Hyperlink& l : source.links_)
      if (l.area.intersects(from))
        for (const Area& piece : map.pieces(common(l.area, from))) {
          Hyperlink n = l;
          n.area = piece;
          links.push_back(std::move(n));
        }
}

// Where the cells of a source area that bring their rules go.
std::vector<Area> Worksheet::PastePlan::pieces_of(const Area& a) const {
  std::vector<Area> out;
  if (!a.intersects(from)) return out;
  for (const Area& piece : map.pieces(common(a, from))) {
    if (!o.skip_blanks) {
      out.push_back(piece);
      continue;
    }
    for (const Area& f : filled)
      if (f.intersects(piece)) out.push_back(common(f, piece));
  }
  return out;
}

// A copied rule's formulas for the first cell of its copy: re-anchored there on the source as the
// copy moves the cell it copies, transposed with it.
template <typename Rule>
void Worksheet::PastePlan::copied_rule_formulas(Rule& copy, CellPos was, CellPos now) const {
  reanchor_rule(source, copy, was, o.transpose ? map.source_of(now) : now, nullptr);
  if (!o.transpose) return;
  const formula::SheetNames& names = source.wb().sheet_names();
  const CellPos s = map.source_of(now);
  for (std::string* text : rule_formulas(copy)) {
    try {
      formula::Formula f = formula::parse_formula(*text, Syntax::A1, names, {source.id_, s});
      formula::transpose_relative(f.root, s, now);
      const std::string moved = formula::print_formula(f, Syntax::A1, names, {source.id_, now});
      *text = moved.empty() || moved[0] != '=' ? moved : moved.substr(1);
    } catch (const EngineError&) {
      // kept as text
    }
  }
}

// The destination's rules lose the cells the copy fills; the source's rules over the copied cells
// cover their copies: on the same sheet and untransposed they are extended (a copy moves a rule's
// formula as it moves a cell's, and a rule's formula at a cell is its formula moved there from its
// first cell), else copied, their formulas for the copy's first cell.
template <typename Rule>
void Worksheet::PastePlan::plan_rules(RuleEdits<Rule>& edits, const std::vector<std::shared_ptr<Rule>>& here,
                                      const std::vector<std::shared_ptr<Rule>>& there) const {
  const bool extend = &source == &sheet && !o.transpose;
  std::map<const Rule*, std::vector<Area>> now;  // the rules of this sheet the copy changes
  for (const auto& rule : here) {
    std::vector<Area> kept = rule->areas;
    for (const Area& hole : filled) {
      std::vector<Area> cut_out;
      for (const Area& a : kept) area_without(a, hole, cut_out);
      kept.swap(cut_out);
    }
    if (kept != rule->areas) now.emplace(rule.get(), std::move(kept));
  }
  for (const auto& rule : there) {
    std::vector<Area> pieces;
    for (const Area& a : rule->areas)
      for (const Area& p : pieces_of(a)) pieces.push_back(p);
    if (pieces.empty()) continue;
    if (extend) {
      auto it = now.try_emplace(rule.get(), rule->areas).first;
      it->second.insert(it->second.end(), pieces.begin(), pieces.end());
      continue;
    }
    auto copy = copy_of(*rule);
    copied_rule_formulas(*copy, rule_anchor(rule->areas), rule_anchor(pieces));
    copy->areas = std::move(pieces);
    edits.added.push_back(std::move(copy));
  }
  for (const auto& rule : here)
    if (auto it = now.find(rule.get()); it != now.end()) edits.change(sheet, rule, std::move(it->second));
}

void Worksheet::PastePlan::plan_lines() {
  auto line_copy = [](int32_t line, const auto* info, double size) {
    return LineCopy{line, info ? size : -1, info && info->hidden, info ? info->style : 0};
  };
  if (k.heights || (what == Copied::Rows && (k.everything || k.style == StylePart::Whole)))
    for (auto [r0, r1] : map.rows.runs(from.first_row, from.last_row))
      for (int32_t r = r0; r <= r1; ++r) {
        const RowInfo* info = source.row_info(r);
        row_lines.push_back(line_copy(map.place(r, from.first_column).row, info, info ? info->height : -1));
      }
  if (k.widths || (what == Copied::Columns && (k.everything || k.style == StylePart::Whole)))
    for (auto [c0, c1] : map.columns.runs(from.first_column, from.last_column))
      for (int32_t c = c0; c <= c1; ++c) {
        const ColumnInfo* info = source.column_info(c);
        column_lines.push_back(line_copy(map.place(from.first_row, c).column, info, info ? info->width : -1));
      }
}

void Worksheet::paste_lines(const Worksheet& source, const Area& from, CellPos to, const PasteOptions& options,
                            Copied what) {
  PastePlan plan(*this, source, from, to, options, what);
  apply(plan);
}

void Worksheet::apply(PastePlan& plan) {
  if (plan.empty) return;
  const Carried& k = plan.k;
  const PasteOptions& o = plan.o;
  const Area& target = plan.target;
  if (k.content) {
    if (!o.skip_blanks) clear_contents(target);
    for (PastePlan::Item& item : plan.items) {
      if (item.member || (o.skip_blanks && item.blank)) continue;
      if (item.in_array)
        set_array_formula(item.array, item.formula);
      else if (!item.formula.empty())
        set_formula(item.at.row, item.at.column, item.formula);
      else
        set_value(item.at.row, item.at.column, std::move(item.value));
    }
  }
  if (k.runs)
    for (PastePlan::Item& item : plan.items)
      if (!item.runs.empty()) set_text_runs(item.at.row, item.at.column, std::move(item.runs));
  Workbook& w = wb();
  if (k.style != StylePart::None) {
    if (k.style == StylePart::Whole && !o.skip_blanks) clear_formats(target);
    for (auto [at, id] : plan.style_ids) set_style_id(at.row, at.column, id);
    std::vector<uint32_t> ids;
    for (const Style& s : plan.made) ids.push_back(w.styles().intern(s));
    for (auto [at, i] : plan.style_made) set_style_id(at.row, at.column, ids[i]);
  }
  if (k.comments) {
    for (size_t i = comments_.size(); i-- > 0;)
      if (plan.fills(comments_[i].cell)) remove_comment(i);
    for (Comment& n : plan.notes) comments_.push_back(std::move(n));
  }
  if (k.links) {
    links_.erase(std::remove_if(links_.begin(), links_.end(), [&](const Hyperlink& l) { return target.contains(l.area); }),
                 links_.end());
    for (Hyperlink& l : plan.links)
      load_hyperlink(l.area, std::move(l.address), std::move(l.text_to_display), std::move(l.screen_tip));
  }
  if (k.formats) {
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(), [&](const Area& m) { return target.contains(m); }),
                  merges_.end());
    merges_.insert(merges_.end(), plan.merges.begin(), plan.merges.end());
    plan.formats.apply(rules_.conditional_formats);
  }
  if (k.validations) plan.validations.apply(rules_.validations);
  const Workbook& sw = plan.source.wb();
  auto style_here = [&](uint32_t id) { return plan.same_book || id == 0 ? id : w.styles().intern(sw.styles().get(id)); };
  for (const PastePlan::LineCopy& s : plan.row_lines) {
    if (s.size >= 0)
      set_row_height(s.line, s.size);
    else
      clear_row_height(s.line);
    if (plan.what == Copied::Rows) {
      set_rows_hidden(s.line, 1, s.hidden);
      if (k.style == StylePart::Whole) set_row_style_id(s.line, style_here(s.style));
    }
  }
  for (const PastePlan::LineCopy& s : plan.column_lines) {
    if (s.size >= 0)
      set_column_width(s.line, s.size);
    else
      columns_.update(s.line, s.line, [](ColumnInfo& i) { i.width = -1; });
    if (plan.what == Copied::Columns) {
      set_columns_hidden(s.line, 1, s.hidden);
      if (k.style == StylePart::Whole) set_column_style_id(s.line, style_here(s.style));
    }
  }
  changed();
}

void Worksheet::paste(const Worksheet& source, const Area& from, CellPos to, const PasteOptions& options) {
  paste_lines(source, from, to, options, Copied::Cells);
}

// Every copy is planned before the first is made, each on the sheet as it stands (the plans are
// the checks), then each is planned again and applied in turn, on the sheet the copies before it
// left.
void Worksheet::paste_each(const Worksheet& source, const std::vector<std::pair<Area, CellPos>>& copies,
                           const PasteOptions& options) {
  for (const auto& [from, to] : copies) PastePlan(*this, source, from, to, options, Copied::Cells);
  for (const auto& [from, to] : copies) paste_lines(source, from, to, options, Copied::Cells);
}

void Worksheet::copy_rows(const Worksheet& source, int32_t from, int32_t to, int32_t count, const PasteOptions& options) {
  if (count < 1) throw_out_of_range("The number of rows to copy must be at least 1, not " + std::to_string(count));
  const Area rows = make_area(from, 0, int64_t(from) + count - 1, kMaxColumn);
  make_area(to, 0, int64_t(to) + count - 1, kMaxColumn);
  paste_lines(source, rows, {to, 0}, options, Copied::Rows);
}

void Worksheet::copy_columns(const Worksheet& source, int32_t from, int32_t to, int32_t count,
                             const PasteOptions& options) {
  if (count < 1) throw_out_of_range("The number of columns to copy must be at least 1, not " + std::to_string(count));
  const Area columns = make_area(0, from, kMaxRow, int64_t(from) + count - 1);
  make_area(0, to, kMaxRow, int64_t(to) + count - 1);
  paste_lines(source, columns, {0, to}, options, Copied::Columns);
}

void Worksheet::copy_columns_repeated(const Worksheet& source, int32_t from, int32_t count, int32_t to, int32_t total,
                                      const PasteOptions& options) {
  if (count < 1 || total < 1)
    throw_out_of_range("The numbers of columns to copy and to fill must be at least 1, not " + std::to_string(count) +
                       " and " + std::to_string(total));
  make_area(0, from, kMaxRow, int64_t(from) + count - 1);
  make_area(0, to, kMaxRow, int64_t(to) + total - 1);
  // Every copy is checked before the first is made, each as the sheet stands: so no copy may fill
  // columns of the source (but the source's own, which it leaves as they are).
  std::vector<std::pair<Area, int32_t>> copies;
  for (int64_t done = 0; done < total; done += count) {
    const int32_t at = to + int32_t(done), n = int32_t(std::min<int64_t>(count, total - done));
    if (&source == this && at == from) continue;
    if (&source == this && at < int64_t(from) + count && from < int64_t(at) + n)
      throw_invalid("Cannot repeat the columns " + column_name(from) + ":" + column_name(from + count - 1) +
                    " over columns that hold part of them");
    copies.push_back({Area{0, from, kMaxRow, from + n - 1}, at});
  }
  for (const auto& [columns, at] : copies) PastePlan(*this, source, columns, {0, at}, options, Copied::Columns);
  for (const auto& [columns, at] : copies) paste_lines(source, columns, {0, at}, options, Copied::Columns);
}

}  // namespace engine
