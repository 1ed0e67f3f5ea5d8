// Everything that names a sheet's cells, through random row and column inserts and deletes,
// against a reference that moves each line on its own: the cells, formulas on the sheet and
// elsewhere, a name, row and column settings, rich text, merged areas, hyperlinks with the places
// they lead to, comments, the areas and formulas of validations and conditional formats (this
// sheet's and another's), the print area and titles, the auto-filter with its columns, and what a
// follower keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/workbook.h"

using namespace engine;

namespace {

using Lines = std::optional<std::pair<int32_t, int32_t>>;

// The reference: every line of [lo, hi] maps on its own (deleted lines go, those from `at` on move),
// lines inserted inside the interval join it, lines past the last go; a span of the whole axis stays.
Lines moved_lines(int32_t lo, int32_t hi, bool rows, int32_t at, int32_t count) {
  const int32_t max = rows ? kMaxRow : kMaxColumn;
  if (lo == 0 && hi == max) return std::make_pair(lo, hi);
  std::vector<int32_t> lines;
  for (int32_t v = lo; v <= hi; ++v) {
    if (count < 0 && v >= at && v < at - count) continue;
    const int64_t now = v >= at ? int64_t(v) + count : v;
    if (now <= max) lines.push_back(int32_t(now));
  }
  if (count > 0 && lo < at && at <= hi)
    for (int64_t v = at; v < int64_t(at) + count && v <= max; ++v) lines.push_back(int32_t(v));
  if (lines.empty()) return std::nullopt;
  return std::make_pair(*std::min_element(lines.begin(), lines.end()), *std::max_element(lines.begin(), lines.end()));
}

struct Shift {
  bool rows;
  int32_t at, count;
};

std::optional<Area> moved_area(Area a, const Shift& s) {
  int32_t& lo = s.rows ? a.first_row : a.first_column;
  int32_t& hi = s.rows ? a.last_row : a.last_column;
  Lines l = moved_lines(lo, hi, s.rows, s.at, s.count);
  if (!l) return std::nullopt;
  lo = l->first;
  hi = l->second;
  return a;
}

std::optional<CellPos> moved_cell(CellPos p, const Shift& s) {
  std::optional<Area> a = moved_area(Area::cell(p.row, p.column), s);
  if (!a) return std::nullopt;
  return CellPos{a->first_row, a->first_column};
}

// Moves a list by `place`, dropping the items that lose all their cells.
template <typename T, typename Place>
void follow(std::vector<T>& items, const Shift& s, Place place) {
  std::vector<T> kept;
  for (T& item : items)
    if (place(item, s)) kept.push_back(item);
  items.swap(kept);
}

bool move_areas(std::vector<Area>& areas, const Shift& s) {
  std::vector<Area> kept;
  for (const Area& a : areas)
    if (std::optional<Area> m = moved_area(a, s)) kept.push_back(*m);
  if (kept.empty()) return false;
  areas = kept;
  return true;
}

template <typename Key, typename V, typename MoveKey>
void follow_keys(std::map<Key, V>& m, MoveKey move) {
  std::map<Key, V> out;
  for (const auto& [k, v] : m)
    if (auto nk = move(k)) out[*nk] = v;
  m.swap(out);
}

std::string ref_text(const Area& a, bool absolute, bool range) {
  auto cell = [&](int32_t r, int32_t c) {
    return absolute ? "$" + column_name(c) + "$" + std::to_string(r + 1) : cell_name(r, c);
  };
  std::string out = cell(a.first_row, a.first_column);
  if (range) out += ":" + cell(a.last_row, a.last_column);
  return out;
}

// A formula of the sheet: "=<ref>*2" or "=SUM(<ref>)", the reference null once deleted; with
// `sheet` ("Sheet1!") the reference names its sheet.
struct FormulaCell {
  std::optional<Area> ref;
  bool absolute, sum;
  std::string sheet;
  std::string reference() const { return sheet + (ref ? ref_text(*ref, absolute, sum) : "#REF!"); }
  std::string text() const { return sum ? "=SUM(" + reference() + ")" : "=" + reference() + "*2"; }
};

struct Reference {
  std::map<CellPos, int64_t> values;
  std::map<CellPos, std::string> texts;  // rich text cells
  std::map<CellPos, FormulaCell> formulas;
  std::map<int32_t, double> heights, widths;
  std::vector<Area> merges, links, follower;
  std::vector<std::optional<FormulaCell>> places;  // where each link leads, if in the workbook
  // The first formula of each validation and of each format's rule, and one of Other's validation
  // (the validations' second formulas are texts no shift changes).
  std::vector<FormulaCell> validation_formulas, format_formulas;
  // The second formula of each format's rule: a relative reference to Other, which a shift of this
  // sheet moves only as the rule's first cell changes.
  std::vector<FormulaCell> format_others;
  FormulaCell other_rule;
  std::vector<CellPos> comments;
  std::vector<std::vector<Area>> validations, formats;
  std::vector<Area> print_area;
  Lines title_rows, title_columns;
  std::optional<Area> filter;
  std::vector<int32_t> filter_fields;
  std::optional<Area> name;   // =Sheet1!$B$2:$C$4
  std::optional<Area> other;  // Other!A1: =Sheet1!C3

  // An insert that would push content (cells, merges, links, comments) off the sheet is refused.
  bool refuses(const Shift& s) const {
    if (s.count < 0) return false;
    int32_t last = -1;
    auto line = [&](int32_t v) { last = std::max(last, v); };
    for (const auto& [p, v] : values) line(s.rows ? p.row : p.column);
    for (const auto& [p, v] : texts) line(s.rows ? p.row : p.column);
    for (const auto& [p, v] : formulas) line(s.rows ? p.row : p.column);
    for (const Area& a : merges) line(s.rows ? a.last_row : a.last_column);
    for (const Area& a : links) line(s.rows ? a.last_row : a.last_column);
    for (const CellPos& p : comments) line(s.rows ? p.row : p.column);
    return last >= s.at && int64_t(last) + s.count > (s.rows ? kMaxRow : kMaxColumn);
  }

  void apply(const Shift& s) {
    auto cells = [&](auto& m) { follow_keys(m, [&](const CellPos& p) { return moved_cell(p, s); }); };
    cells(values);
    cells(texts);
    cells(formulas);
    auto move_ref = [&](FormulaCell& f) {
      if (f.ref) f.ref = moved_area(*f.ref, s);
    };
    for (auto& [p, f] : formulas) move_ref(f);
    auto lines = [&](std::map<int32_t, double>& m) {
      follow_keys(m, [&](int32_t k) -> std::optional<int32_t> {
        std::optional<CellPos> p = moved_cell(s.rows ? CellPos{k, 0} : CellPos{0, k}, s);
        if (!p) return std::nullopt;
        return s.rows ? p->row : p->column;
      });
    };
    lines(s.rows ? heights : widths);
    auto area = [](Area& a, const Shift& sh) {
      std::optional<Area> m = moved_area(a, sh);
      if (m) a = *m;
      return m.has_value();
    };
    follow(merges, s, area);
    follow(merges, s, [](const Area& a, const Shift&) { return !a.is_single_cell(); });
    std::vector<size_t> link_order(links.size());
    for (size_t i = 0; i < links.size(); ++i) link_order[i] = i;
    follow(link_order, s, [&](size_t i, const Shift& sh) { return area(links[i], sh); });
    std::vector<Area> kept_links;
    std::vector<std::optional<FormulaCell>> kept_places;
    for (size_t i : link_order) {
      kept_links.push_back(links[i]);
      kept_places.push_back(places[i]);
      if (kept_places.back()) move_ref(*kept_places.back());
    }
    links.swap(kept_links);
    places.swap(kept_places);
    follow(follower, s, area);
    follow(print_area, s, area);
    follow(comments, s, [](CellPos& p, const Shift& sh) {
      std::optional<CellPos> m = moved_cell(p, sh);
      if (m) p = *m;
      return m.has_value();
    });
    // A rule's formulas are for its first cell: where the shift leaves another cell first, they are
    // written for that one where it was (relative references moved by as much; off the sheet they
    // are lost), then follow the shift.
    auto rebase = [](FormulaCell& f, CellPos was, CellPos from) {
      if (!f.ref || f.absolute || was == from) return;
      Area& a = *f.ref;
      a = Area{a.first_row + from.row - was.row, a.first_column + from.column - was.column,
               a.last_row + from.row - was.row, a.last_column + from.column - was.column};
      if (a.first_row < 0 || a.first_column < 0 || a.last_row > kMaxRow || a.last_column > kMaxColumn) f.ref.reset();
    };
    auto rules = [&](std::vector<std::vector<Area>>& areas, std::vector<FormulaCell>& formulas,
                     std::vector<FormulaCell>* others) {
      std::vector<std::vector<Area>> kept;
      std::vector<FormulaCell> kept_formulas, kept_others;
      for (size_t i = 0; i < areas.size(); ++i) {
        const CellPos was{areas[i][0].first_row, areas[i][0].first_column};
        if (!move_areas(areas[i], s)) continue;
        CellPos from{areas[i][0].first_row, areas[i][0].first_column};
        int32_t& along = s.rows ? from.row : from.column;
        if (along >= s.at + std::max(s.count, 0)) along -= s.count;
        kept.push_back(areas[i]);
        kept_formulas.push_back(formulas[i]);
        rebase(kept_formulas.back(), was, from);
        move_ref(kept_formulas.back());
        if (others) {
          kept_others.push_back((*others)[i]);
          rebase(kept_others.back(), was, from);
        }
      }
      areas.swap(kept);
      formulas.swap(kept_formulas);
      if (others) others->swap(kept_others);
    };
    rules(validations, validation_formulas, nullptr);
    rules(formats, format_formulas, &format_others);
    move_ref(other_rule);
    auto title = [&](Lines& t, bool rows) {
      if (t && rows == s.rows) t = moved_lines(t->first, t->second, rows, s.at, s.count);
    };
    title(title_rows, true);
    title(title_columns, false);
    if (filter) {
      const Area was = *filter;
      filter = moved_area(was, s);
      if (!filter) {
        filter_fields.clear();
      } else if (!s.rows) {
        std::vector<int32_t> fields;
        for (int32_t f : filter_fields)
          if (Lines l = moved_lines(was.first_column + f, was.first_column + f, false, s.at, s.count))
            fields.push_back(l->first - filter->first_column);
        filter_fields = fields;
      }
    }
    if (name) name = moved_area(*name, s);
    if (other) other = moved_area(*other, s);
  }
};

void check(Workbook& wb, const Reference& ref, int step, bool values) {
  Worksheet& ws = wb.sheet(0);
  const std::string at = "step " + std::to_string(step);
  std::map<CellPos, int> kinds;  // what the sheet holds: 0 a value, 1 a text, 2 a formula
  ws.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
    kinds[{r, c}] = cell.has_formula() ? 2 : cell.value.type() == CellType::String ? 1
                                                                                   : 0;
  });
  std::map<CellPos, int> want;
  for (const auto& [p, v] : ref.values) want[p] = 0;
  for (const auto& [p, v] : ref.texts) want[p] = 1;
  for (const auto& [p, v] : ref.formulas) want[p] = 2;
  ASSERT_EQ(kinds, want) << at;
  for (const auto& [p, v] : ref.values) ASSERT_EQ(ws.find_cell(p.row, p.column)->value.as_int(), v) << at;
  for (const auto& [p, text] : ref.texts) {
    const std::vector<TextRun>* runs = ws.text_runs(p.row, p.column);
    ASSERT_NE(runs, nullptr) << at << " " << cell_name(p.row, p.column);
    ASSERT_EQ((*runs)[0].text + (*runs)[1].text, text) << at;
  }
  for (const auto& [p, f] : ref.formulas) {
    ASSERT_EQ(ws.formula(p.row, p.column), f.text()) << at << " " << cell_name(p.row, p.column);
    if (!values) continue;
    const CellValue v = ws.value(p.row, p.column);
    if (!f.ref) {
      ASSERT_EQ(v, CellValue::error(ErrorValue::Ref)) << at;
      continue;
    }
    double total = 0;
    for (const auto& [q, n] : ref.values)
      if (f.ref->contains(q.row, q.column)) total += double(n);
    ASSERT_EQ(v.as_double(), f.sum ? total : 2 * total) << at << " " << cell_name(p.row, p.column);
  }
  std::map<int32_t, double> heights, widths;
  for (const auto& [r, info] : ws.row_infos()) heights[r] = info.height;
  for (const auto& [first, run] : ws.column_infos())
    for (int32_t c = first; c <= run.last; ++c) widths[c] = run.info.width;
  ASSERT_EQ(heights, ref.heights) << at;
  ASSERT_EQ(widths, ref.widths) << at;
  ASSERT_EQ(ws.merged_areas(), ref.merges) << at;
  std::vector<Area> links;
  for (const Hyperlink& l : ws.hyperlinks()) links.push_back(l.area);
  ASSERT_EQ(links, ref.links) << at;
  for (size_t i = 0; i < links.size(); ++i)
    ASSERT_EQ(ws.hyperlinks()[i].address, ref.places[i] ? "#" + ref.places[i]->reference() : "https://example.org/")
      << at;
  std::vector<CellPos> comments;
  for (const Comment& c : ws.comments()) comments.push_back(c.cell);
  ASSERT_EQ(comments, ref.comments) << at;
  std::vector<std::vector<Area>> validations, formats;
  for (const auto& v : ws.rules().validations) validations.push_back(v->areas);
  for (const auto& f : ws.rules().conditional_formats) formats.push_back(f->areas);
  ASSERT_EQ(validations, ref.validations) << at;
  ASSERT_EQ(formats, ref.formats) << at;
  for (size_t i = 0; i < validations.size(); ++i) {
    const DataValidation& v = *ws.rules().validations[i];
    ASSERT_EQ("=" + v.formula1, ref.validation_formulas[i].text()) << at;
    ASSERT_EQ(v.formula2, "\"a,b\"") << at;
  }
  for (size_t i = 0; i < formats.size(); ++i) {
    const ConditionalRule& r = *ws.rules().conditional_formats[i]->rules[0];
    ASSERT_EQ("=" + r.formula1, ref.format_formulas[i].text()) << at;
    ASSERT_EQ(r.formula2, ref.format_others[i].reference()) << at;
  }
  ASSERT_EQ("=" + wb.sheet(1).rules().validations[0]->formula1, ref.other_rule.text()) << at;
  const PageSetup& ps = ws.page_setup();
  ASSERT_EQ(ps.print_area.empty() ? std::vector<Area>() : parse_print_areas(ps.print_area), ref.print_area) << at;
  auto title = [&](const std::string& text, bool rows) -> Lines {
    int32_t a, b;
    if (text.empty()) return std::nullopt;
    EXPECT_TRUE(rows ? parse_title_rows(text, a, b) : parse_title_columns(text, a, b)) << at << " " << text;
    return std::make_pair(a, b);
  };
  ASSERT_EQ(title(ps.print_title_rows, true), ref.title_rows) << at;
  ASSERT_EQ(title(ps.print_title_columns, false), ref.title_columns) << at;
  ASSERT_EQ(ws.auto_filter(), ref.filter) << at;
  std::vector<int32_t> fields;
  for (const FilterColumn& f : ws.filter_columns()) fields.push_back(f.field);
  ASSERT_EQ(fields, ref.filter_fields) << at;
  ASSERT_EQ(wb.refers_to(0), ref.name ? "=Sheet1!" + ref_text(*ref.name, true, true) : "=Sheet1!#REF!") << at;
  ASSERT_EQ(wb.sheet(1).formula(0, 0), ref.other ? "=Sheet1!" + ref_text(*ref.other, false, false) : "=Sheet1!#REF!")
    << at;
}

// A sheet holding one of each, and more, placed by the generator.
void build(Workbook& wb, Reference& ref, std::mt19937& rng) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Worksheet& ws = wb.sheet(0);
  Worksheet& other = wb.add_sheet("Other");

  // Numbers in A1:F40, rich texts in column H; formulas in columns J and K read the numbers: a
  // column of "=An*2" (one shared tree), sums over areas of B:D and absolute references.
  for (int32_t r = 0; r < 40; ++r) {
    for (int32_t c = 0; c < 6; ++c) {
      ws.set_value(r, c, CellValue::integer(r * 10 + c));
      ref.values[{r, c}] = r * 10 + c;
    }
    const std::string text = "t" + std::to_string(r);
    ws.set_value(r, 7, CellValue::string(text));
    ws.set_text_runs(r, 7, {TextRun{"t", Font()}, TextRun{std::to_string(r), Font()}});
    ref.texts[{r, 7}] = text;
    ws.set_formula(r, 9, "=A" + std::to_string(r + 1) + "*2");
    ref.formulas[{r, 9}] = FormulaCell{Area::cell(r, 0), false, false};
    if (r % 4 == 0) {
      const bool absolute = r % 8 == 0;
      const Area a{pick(0, 30), 1, 0, pick(1, 3)};
      const Area sum{a.first_row, a.first_column, a.first_row + pick(0, 8), a.last_column};
      ws.set_formula(r, 10, "=SUM(" + ref_text(sum, absolute, true) + ")");
      ref.formulas[{r, 10}] = FormulaCell{sum, absolute, true};
    }
    if (r % 7 == 0) {
      ws.set_row_height(r, 20 + r);
      ref.heights[r] = 20 + r;
    }
  }
  for (int32_t c : {1, 4, 11}) {
    ws.set_column_width(c, 5 + c);
    ref.widths[c] = 5 + c;
  }
  other.set_formula(0, 0, "=Sheet1!C3");
  ref.other = Area::cell(2, 2);
  wb.add_name("Block", "=Sheet1!$B$2:$C$4");
  ref.name = Area{1, 1, 3, 2};
  for (const Area& a : {Area{2, 12, 4, 13}, Area{8, 12, 8, 14}, Area{15, 12, 20, 12}}) {
    ws.merge(a);
    ref.merges.push_back(a);
  }
  // A random reference into the numbers, absolute or not, a cell or an area.
  auto formula = [&](std::string sheet) {
    const Area a{pick(0, 38), pick(0, 4), 0, 0};
    const bool range = pick(0, 1) == 0;
    const Area r{a.first_row, a.first_column, a.first_row + (range ? pick(0, 6) : 0), a.first_column + (range ? 1 : 0)};
    return FormulaCell{r, pick(0, 1) == 0, range, std::move(sheet)};
  };
  // Links to places on this sheet, named with it or not, and one outside the workbook.
  for (const Area& a : {Area{0, 14, 0, 14}, Area{5, 15, 9, 16}, Area{30, 2, 31, 3}, Area{33, 1, 33, 1}}) {
    std::optional<FormulaCell> place;
    if (a.first_row != 0) place = formula(a.first_row == 5 ? "" : "Sheet1!");
    ws.load_hyperlink(a, place ? "#" + place->reference() : "https://example.org/");  // the cells stay empty
    ref.links.push_back(a);
    ref.places.push_back(place);
  }
  for (const CellPos& p : {CellPos{3, 3}, CellPos{12, 17}, CellPos{25, 0}, CellPos{4, kMaxColumn - 3}}) {
    ws.add_comment(p.row, p.column);
    ref.comments.push_back(p);
  }
  // Rules over a few areas each, some at the end of the sheet, where inserts push them off.
  const std::vector<std::vector<Area>> rule_areas = {
    {Area{1, 1, 5, 2}, Area{9, 9, 9, 9}},
    {Area{kMaxRow - 3, 0, kMaxRow, 2}},
    {Area{0, kMaxColumn - 2, 6, kMaxColumn}, Area{20, 5, 24, 8}, Area{0, 3, kMaxRow, 3}},
    {Area{14, 0, 14, kMaxColumn}},
  };
  for (size_t i = 0; i < rule_areas.size(); ++i) {
    auto v = std::make_shared<DataValidation>();
    v->areas = rule_areas[i];
    ref.validation_formulas.push_back(formula(i % 2 ? "Sheet1!" : ""));
    v->formula1 = ref.validation_formulas.back().text().substr(1);
    v->formula2 = "\"a,b\"";
    ws.rules().validations.push_back(v);
    ref.validations.push_back(rule_areas[i]);
    auto f = std::make_shared<ConditionalFormat>();
    f->areas = rule_areas[rule_areas.size() - 1 - i];
    auto rule = std::make_shared<ConditionalRule>();
    ref.format_formulas.push_back(formula(""));
    rule->formula1 = ref.format_formulas.back().text().substr(1);
    ref.format_others.push_back(FormulaCell{Area{0, 0, 1, 1}, false, true, "Other!"});
    rule->formula2 = ref.format_others.back().reference();
    f->rules.push_back(rule);
    ws.rules().conditional_formats.push_back(f);
    ref.formats.push_back(f->areas);
  }
  auto v = std::make_shared<DataValidation>();
  v->areas = {Area{0, 0, 9, 0}};
  ref.other_rule = formula("Sheet1!");
  v->formula1 = ref.other_rule.text().substr(1);
  other.rules().validations.push_back(v);
  PageSetup ps = ws.page_setup();
  ps.print_area = "A1:C5,$E$2:$F$3,G30";
  ps.print_title_rows = "$2:$3";
  ps.print_title_columns = "$B:$C";
  ws.set_page_setup(ps);
  ref.print_area = parse_print_areas(ps.print_area);
  ref.title_rows = std::make_pair(1, 2);
  ref.title_columns = std::make_pair(1, 2);
  ws.set_auto_filter(Area{1, 1, 19, 6});
  std::vector<FilterColumn> filters(3);
  for (int i = 0; i < 3; ++i) filters[size_t(i)].field = 2 * i;
  ws.set_filter_columns(filters);
  ref.filter = Area{1, 1, 19, 6};
  ref.filter_fields = {0, 2, 4};
  // What a follower keeps.
  ref.follower = {Area{3, 3, 6, 6}, Area{0, 0, 0, 0}, Area{kMaxRow, 5, kMaxRow, 5}};
}

TEST(EngineShifts, WhatNamesCellsFollowsAsAReferenceMovesEachLine) {
  std::mt19937 rng(41);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  // Rounds of a few shifts each over a new sheet, before deletes leave little of it.
  for (int round = 0; round < 60; ++round) {
    Workbook wb;
    Worksheet& ws = wb.sheet(0);
    Reference ref;
    build(wb, ref, rng);
    // A follower moves its areas; another one is gone before the first shift.
    std::vector<Area> kept = ref.follower;
    auto follower = std::make_shared<const Worksheet::ShiftFollower>(
      [&](const SheetShift& s) { s.follow(kept, [](Area& a) -> Area& { return a; }); });
    ws.add_shift_follower(follower);
    {
      auto gone = std::make_shared<const Worksheet::ShiftFollower>([](const SheetShift&) { ADD_FAILURE(); });
      ws.add_shift_follower(gone);
    }
    check(wb, ref, -1, true);
    for (int step = round * 100; step < round * 100 + 12; ++step) {
      const bool rows = pick(0, 2) != 0;
      const bool insert = pick(0, 1) == 0;
      Shift s{rows, rows ? pick(0, 45) : pick(0, 20), pick(1, 4) * (insert ? 1 : -1)};
      if (pick(0, 19) == 0) s.at = (rows ? kMaxRow : kMaxColumn) - pick(0, 5);  // at the end of the sheet
      if (s.count < 0) s.count = std::max(s.count, s.at - (rows ? kMaxRow : kMaxColumn) - 1);
      const bool refused = ref.refuses(s);
      try {
        if (rows)
          insert ? ws.insert_rows(s.at, s.count) : ws.delete_rows(s.at, -s.count);
        else
          insert ? ws.insert_columns(s.at, s.count) : ws.delete_columns(s.at, -s.count);
        ASSERT_FALSE(refused) << "step " << step;
        ref.apply(s);
      } catch (const EngineError& e) {
        ASSERT_TRUE(refused) << "step " << step << ": " << e.what();
      }
      check(wb, ref, step, step % 10 == 0);
      ASSERT_EQ(kept, ref.follower) << "step " << step;
    }
  }
}

// The formula texts of items follow what formulas in cells follow beside shifts: a sheet renamed, a
// name renamed, a sheet removed; a place in another file is no place in this workbook.
TEST(EngineShifts, ItemFormulasFollowRenamedSheetsAndNamesAndRemovedSheets) {
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  Worksheet& data = wb.add_sheet("Data");
  wb.add_name("Rate", "=Data!$C$1");
  auto v = std::make_shared<DataValidation>();
  v->areas = {Area{0, 0, 4, 0}};
  v->formula1 = "Data!$A$1:$A$3";
  v->formula2 = "Rate*2";
  ws.rules().validations.push_back(v);
  ws.add_hyperlink(Area::cell(0, 3), "#Data!B2");
  ws.add_hyperlink(Area::cell(1, 3), "book.xlsx#Data!B2");
  data.set_name("My Data");
  wb.rename_name(0, "Tax");
  EXPECT_EQ(v->formula1, "'My Data'!$A$1:$A$3");
  EXPECT_EQ(v->formula2, "Tax*2");
  EXPECT_EQ(ws.hyperlinks()[0].address, "'My Data'!B2");  // kept as the location a file holds
  wb.remove_sheet(1);
  EXPECT_EQ(v->formula1, "#REF!$A$1:$A$3");
  EXPECT_EQ(ws.hyperlinks()[0].address, "##REF!B2");
  EXPECT_EQ(ws.hyperlinks()[1].address, "book.xlsx#Data!B2");
}

}  // namespace

// Formulas over many blocks of rows, near their cells and far from them: a shift passes over the
// blocks before its place whose formulas read nothing from there on, and the others, those put
// between shifts included, follow as a reference that moves each line on its own says.
TEST(EngineShifts, FormulasFollowWhereTheShiftPassesOverTheBlocksBeforeIt) {
  std::mt19937 rng(7);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  constexpr int32_t kRows = 6000;
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  std::map<CellPos, FormulaCell> expected;
  auto put = [&](CellPos p, FormulaCell f) {
    ws.set_formula(p.row, p.column, f.text());
    expected[p] = f;
  };
  auto far = [&](CellPos p) {
    FormulaCell f;
    f.sum = pick(0, 1) == 0;
    f.absolute = pick(0, 2) == 0;
    const int32_t row = pick(0, 2) == 0 ? pick(0, kRows - 1) : std::min(kRows - 1, p.row + pick(0, 3000));
    const int32_t column = pick(0, 3);
    f.ref = Area{row, column, f.sum ? row + pick(0, 40) : row, f.sum ? column + pick(0, 2) : column};
    put(p, f);
  };
  for (int32_t r = 0; r < kRows; ++r) put({r, 4}, FormulaCell{Area::cell(r, 0), false, false, ""});  // one tree
  for (int i = 0; i < 300; ++i) far({pick(0, kRows - 1), pick(5, 7)});
  for (int step = 0; step < 40; ++step) {
    const bool rows = pick(0, 4) != 0;
    Shift s{rows, rows ? pick(0, kRows + 200) : pick(0, 9), pick(1, 3) * (pick(0, 1) == 0 ? 1 : -1)};
    if (rows)
      s.count > 0 ? ws.insert_rows(s.at, s.count) : ws.delete_rows(s.at, -s.count);
    else
      s.count > 0 ? ws.insert_columns(s.at, s.count) : ws.delete_columns(s.at, -s.count);
    follow_keys(expected, [&](const CellPos& p) { return moved_cell(p, s); });
    for (auto& [p, f] : expected)
      if (f.ref) f.ref = moved_area(*f.ref, s);
    // Formulas into blocks a shift passed over, in new cells and in place of others.
    for (int i = 0; i < 5; ++i) far({pick(0, kRows - 1), pick(5, 7)});
    for (int i = 0; i < 20; ++i) {
      auto it = expected.lower_bound(CellPos{pick(0, kRows - 1), 5});
      if (it != expected.end() && it->first.column >= 5) far(it->first);
    }
    for (const auto& [p, f] : expected) ASSERT_EQ(ws.formula(p.row, p.column), f.text()) << "step " << step << " at " << cell_name(p.row, p.column);
  }
}

// Formulas of other sheets over many blocks, runs of them naming one sheet each and others here and
// there: a shift passes over the blocks of other sheets that read nothing of its sheet from its
// place on, and every formula, those put between shifts included, follows as a reference that
// moves each line on its own says.
TEST(EngineShifts, OtherSheetsFormulasFollowWhereTheShiftPassesOverThoseNamingOtherSheets) {
  std::mt19937 rng(11);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  constexpr int32_t kRows = 3000;
  const std::vector<std::string> names{"Sheet1", "Other", "Third"};
  Workbook wb;
  wb.add_sheet(names[1]);
  wb.add_sheet(names[2]);
  struct Entry {
    FormulaCell f;
    size_t target;  // the sheet its reference names
  };
  std::vector<std::map<CellPos, Entry>> expected(names.size());
  auto put = [&](size_t sheet, CellPos p, size_t target, Area ref, bool sum, bool absolute) {
    const FormulaCell f{ref, absolute, sum, target == sheet ? "" : names[target] + "!"};
    wb.sheet(sheet).set_formula(p.row, p.column, f.text());
    expected[sheet][p] = {f, target};
  };
  auto scattered = [&](size_t sheet, CellPos p) {
    const int32_t row = pick(0, kRows - 1), column = pick(0, 3);
    const bool sum = pick(0, 1) == 0;
    put(sheet, p, size_t(pick(0, 2)), Area{row, column, sum ? row + pick(0, 40) : row, sum ? column + pick(0, 2) : column},
        sum, pick(0, 2) == 0);
  };
  // Each sheet: a column of one tree naming the next sheet, half a column naming the one after,
  // and formulas naming any sheet in a few places.
  for (size_t s = 0; s < names.size(); ++s) {
    for (int32_t r = 0; r < kRows; ++r) put(s, {r, 4}, (s + 1) % 3, Area::cell(r, 0), false, false);
    for (int32_t r = kRows / 2; r < kRows; ++r) put(s, {r, 5}, (s + 2) % 3, Area::cell(r - kRows / 2, 1), false, false);
    for (int i = 0; i < 100; ++i) scattered(s, {pick(0, kRows - 1), pick(6, 7)});
  }
  for (int step = 0; step < 60; ++step) {
    if (step % 8 == 0) wb.calculate();  // a walk that reads the formulas leaves what the blocks know
    const size_t sheet = size_t(pick(0, 2));
    const bool rows = pick(0, 4) != 0;
    Shift s{rows, rows ? pick(0, kRows + 200) : pick(0, 9), pick(1, 3) * (pick(0, 1) == 0 ? 1 : -1)};
    Worksheet& ws = wb.sheet(sheet);
    if (rows)
      s.count > 0 ? ws.insert_rows(s.at, s.count) : ws.delete_rows(s.at, -s.count);
    else
      s.count > 0 ? ws.insert_columns(s.at, s.count) : ws.delete_columns(s.at, -s.count);
    follow_keys(expected[sheet], [&](const CellPos& p) { return moved_cell(p, s); });
    for (auto& cells : expected)
      for (auto& [p, e] : cells)
        if (e.target == sheet && e.f.ref) e.f.ref = moved_area(*e.f.ref, s);
    // Formulas into blocks a shift passed over, in new cells and in place of others.
    for (size_t t = 0; t < names.size(); ++t) {
      for (int i = 0; i < 3; ++i) scattered(t, {pick(0, kRows - 1), pick(6, 7)});
      for (int i = 0; i < 5; ++i) {
        auto it = expected[t].lower_bound(CellPos{pick(0, kRows - 1), pick(4, 7)});
        if (it != expected[t].end()) scattered(t, it->first);
      }
    }
    for (size_t t = 0; t < names.size(); ++t)
      for (const auto& [p, e] : expected[t])
        ASSERT_EQ(wb.sheet(t).formula(p.row, p.column), e.f.text())
          << "step " << step << " on " << names[t] << " at " << cell_name(p.row, p.column);
  }
}
