// The formulas of a sheet's rules at a cell, the verdicts of its data validations and the style its
// conditional formats give a cell.
#include "engine/validation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <tuple>

#include "engine/duplicates.h"
#include "engine/errors.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/formula/text.h"
#include "engine/text_limits.h"
#include "engine/workbook.h"

namespace engine {

// Row joins and column joins take turns, since one can make the other possible. With A1:A2, A3:A4
// and B1:B4, the row pass makes A1:A4 of the first two, and the column pass then joins that with
// B1:B4 into A1:B4.
void merge_adjacent_areas(std::vector<Area>& areas) {
  const auto pass = [&](bool by_rows) {
    // Areas that can join agree in the first two parts of the key, so the sort puts them side by
    // side in order of their start, and comparing each with the last one kept is enough.
    const auto key = [by_rows](const Area& a) {
      return by_rows ? std::make_tuple(a.first_column, a.last_column, a.first_row)
                     : std::make_tuple(a.first_row, a.last_row, a.first_column);
    };
    std::sort(areas.begin(), areas.end(), [&](const Area& a, const Area& b) { return key(a) < key(b); });
    std::vector<Area> out;
    for (const Area& a : areas) {
      // Fetched anew for each area, because a push_back may move the elements of `out`.
      Area* last = out.empty() ? nullptr : &out.back();
      // The `+ 1` lets areas that merely touch join as well as those that overlap: rows 0-1 and
      // 2-3 meet because 2 <= 1 + 1, while rows 0-1 and 3-4 stay apart.
      const bool joins = last != nullptr && (by_rows ? last->first_column == a.first_column &&
                                                         last->last_column == a.last_column && a.first_row <= last->last_row + 1
                                                     : last->first_row == a.first_row && last->last_row == a.last_row &&
                                                         a.first_column <= last->last_column + 1);
      // A joined area grows to the larger end, because the later one may lie wholly inside it:
      // rows 0-9 and 2-3 stay rows 0-9.
      if (!joins)
        out.push_back(a);
      else if (by_rows)
        last->last_row = std::max(last->last_row, a.last_row);
      else
        last->last_column = std::max(last->last_column, a.last_column);
    }
    // Each join leaves one area fewer, so the count alone tells whether anything joined; a mere
    // change of order is not a change.
    const bool changed = out.size() != areas.size();
    areas.swap(out);
    return changed;
  };
  // The loop ends at the first turn in which neither pass joins anything, and after eight turns in
  // any case, which bounds the number of sorts.
  for (int i = 0; i < 8; ++i) {
    // Both passes run before the test. Written as one `||` condition, a successful row pass would
    // skip the column pass of that turn.
    const bool rows = pass(true), columns = pass(false);
    if (!rows && !columns) break;
  }
}

void merge_rule_areas(Workbook& book) {
  for (size_t i = 0; i < book.sheet_count(); ++i) {
    SheetRules& rules = book.sheet(i).rules();
    for (const auto& v : rules.validations) merge_adjacent_areas(v->areas);
    for (const auto& cf : rules.conditional_formats) merge_adjacent_areas(cf->areas);
  }
}

// The order of the list matters here: with C5:D6 ahead of A1:A2 the anchor is C5, that is {4, 2}
// counted from zero, although A1 lies further up and left.
CellPos rule_anchor(const std::vector<Area>& areas) {
  if (areas.empty())
    return {0, 0};
  return {areas.front().first_row, areas.front().first_column};
}

// The rule is found by its address, not its content, so a copy of a rule that the sheet does not
// hold itself gets {0, 0}.
CellPos rule_anchor(const Worksheet& sheet, const ConditionalRule& rule) {
  for (const auto& cf : sheet.rules().conditional_formats)
    for (const auto& r : cf->rules)
      if (r.get() == &rule) return rule_anchor(cf->areas);
  return {0, 0};
}

// The text is parsed as seen from the anchor, its relative references are shifted by the distance
// to `at`, and the result is printed as seen from `at`. With anchor A1, "A1>$C$1" becomes
// "B3>$C$1" at B3: two rows and one column on.
std::string rule_formula_at(const Worksheet& sheet, const std::string& formula, CellPos anchor,
                            CellPos at, bool r1c1) {
  // At the anchor the kept A1 text is already right. R1C1 has to go through the printer even
  // there, because the kept text is in A1 notation.
  if (formula.empty() || (!r1c1 && at == anchor))
    return formula;
  const formula::SheetNames& names = sheet.workbook().sheet_names();
  formula::Formula f;
  try {
    f = formula::parse_formula(formula, Syntax::A1, names, {sheet.id(), anchor});
  } catch (const EngineError&) {
    return formula;
  }
  formula::translate_relative(f.root, at.row - anchor.row, at.column - anchor.column);
  std::string text = formula::print_formula(f, r1c1 ? Syntax::R1C1 : Syntax::A1,
                                            names, {sheet.id(), at});
  // Callers put their own "=" in front when they calculate, so one the printer wrote is taken off
  // here.
  return text.empty() || text[0] != '=' ? text : text.substr(1);
}

// The pointers lead into the rule itself: writing through them changes it, and they must not
// outlive it.
std::vector<std::string*> rule_formulas(DataValidation& v) { return {&v.formula1, &v.formula2}; }

// Two entries per rule, in order, the second one even where it is empty, so a caller that rewrites
// them must cope with empty texts.
std::vector<std::string*> rule_formulas(ConditionalFormat& f) {
  std::vector<std::string*> out;
  for (auto& r : f.rules) {
    out.push_back(&r->formula1);
    out.push_back(&r->formula2);
  }
  return out;
}

// Up to four pieces are appended to `out`, which is not cleared: above, left, right and below the
// hole. A1:C3 without B2 gives A1:C1, A2, C2 and A3:C3; a hole that covers the whole area adds
// nothing. In this order, the first piece still starts at the area's own first cell whenever the
// hole leaves that cell alone, so a rule's anchor moves no more than it must.
void area_without(const Area& a, const Area& hole, std::vector<Area>& out) {
  if (!a.intersects(hole)) {
    out.push_back(a);
    return;
  }
  if (a.first_row < hole.first_row) out.push_back({a.first_row, a.first_column, hole.first_row - 1, a.last_column});
  // The side pieces keep to the rows shared with the hole; the full-width pieces above and below
  // take the other rows, so no cell lands in two pieces.
  const int32_t r0 = std::max(a.first_row, hole.first_row), r1 = std::min(a.last_row, hole.last_row);
  if (a.first_column < hole.first_column) out.push_back({r0, a.first_column, r1, hole.first_column - 1});
  if (a.last_column > hole.last_column) out.push_back({r0, hole.last_column + 1, r1, a.last_column});
  if (a.last_row > hole.last_row) out.push_back({hole.last_row + 1, a.first_column, a.last_row, a.last_column});
}

namespace {

// The validation over a cell (null when there is none).
const DataValidation* validation_over(Worksheet& sheet, int32_t row, int32_t column) {
  // Where several validations cover the cell, the first in the sheet's list decides.
  for (const auto& v : sheet.rules().validations)
    for (const Area& a : v->areas)
      if (a.contains(row, column))
        return v.get();
  return nullptr;
}

// A bound of the rule calculated as it stands at the cell (its relative references moved there).
CellValue bound_at(Worksheet& sheet, const DataValidation& v, const std::string& formula, CellPos at) {
  // A missing bound becomes an empty value instead of a calculation of a bare "=". The operators
  // with one bound do not use their second one.
  if (formula.empty())
    return CellValue();
  const std::string text = rule_formula_at(sheet, formula, rule_anchor(v.areas), at, false);
  return sheet.workbook().calculate_formula("=" + text, sheet.index(), at);
}

}  // namespace

std::string list_rule_formula(std::string_view given) {
  // A leading "=" marks a formula: "=A1:A3" is kept as "A1:A3", without any quoting.
  if (!given.empty() && given.front() == '=') return std::string(given.substr(1));
  // Empty stays empty, so `validation_left_out` can still tell that the rule has no formula. The
  // size test keeps a lone quote from passing as a quoted list; it is an item and comes out as
  // four quotes.
  if (given.empty() || (given.size() >= 2 && given.front() == '"' && given.back() == '"')) return std::string(given);
  std::string out = "\"";
  for (char c : given) {
    if (c == '"') out += '"';
    out += c;
  }
  return out += '"';
}

std::string kept_as_list_formula(const Worksheet& sheet, const DataValidation& v) {
  const std::string& f = v.formula1;
  if (f.empty() || (f.size() >= 2 && f.front() == '"' && f.back() == '"')) return f;
  try {
    // Parsed merely as a test, with the result dropped: whatever the parser accepts stays a
    // formula, and what it refuses is quoted as a list of items.
    formula::parse_formula(f, Syntax::A1, sheet.workbook().sheet_names(), {sheet.id(), rule_anchor(v.areas)});
    return f;
  } catch (const EngineError&) {
    return list_rule_formula(f);
  }
}

namespace {

// The items of a list rule for a cell: the texts of an inline list ("a,b,c"), else the values of
// the cells of the area its formula refers to (itself or through a defined name), else the
// formula's value.
std::vector<CellValue> validation_list_items(Worksheet& sheet, const DataValidation& v, CellPos at) {
  std::vector<CellValue> items;
  const std::string& f = v.formula1;
  if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
    std::string list = f.substr(1, f.size() - 2);
    // Doubled quotes become single ones. Stepping past the quote that is kept matters: four quotes
    // in a row become two, where searching again from the same place would shrink them to one.
    for (size_t q = 0; (q = list.find("\"\"", q)) != std::string::npos; ++q) list.erase(q, 1);
    size_t start = 0;
    // Items are cut at each comma and not trimmed, so "a, b" has the item " b", and "a,,b" has an
    // empty one in the middle.
    for (size_t end; (end = list.find(',', start)) != std::string::npos; start = end + 1)
      items.push_back(CellValue::string(list.substr(start, end - start)));
    // What follows the last comma, or the whole text when there is none; an inline list therefore
    // has at least one item.
    items.push_back(CellValue::string(list.substr(start)));
    return items;
  }
  Workbook& wb = sheet.workbook();
  try {
    // The references are moved to the cell before the text is parsed, so a relative list area
    // shifts with the cell being checked.
    const std::string text = rule_formula_at(sheet, f, rule_anchor(v.areas), at, false);
    const formula::Formula parsed = formula::parse_formula(text, Syntax::A1, wb.sheet_names(), {sheet.id(), at});
    const formula::Node& root = parsed.root;
    // Only a reference that is the whole formula is read cell by cell; a deleted one goes on to
    // the calculation at the end.
    if (root.kind == formula::NodeKind::Ref && !root.ref.deleted) {
      Worksheet* target = wb.sheet_by_id(root.ref.sheet_id < 0 ? sheet.id() : root.ref.sheet_id);
      // When the sheet is not found the list stays empty, and then no value matches it.
      if (target != nullptr)
        target->for_each_cell(root.ref.area, [&](int32_t r, int32_t c, const Cell&) { items.push_back(target->value(r, c)); });
      return items;
    }
    if (root.kind == formula::NodeKind::Name && root.name_sheet_id >= -1) {
      // The sheet's own name first, then the workbook's; "Sheet2!Name" that sheet's (a linked
      // book's names are not read).
      const Worksheet* scope = root.name_sheet_id >= 0 ? wb.sheet_by_id(root.name_sheet_id) : &sheet;
      long index = scope ? wb.find_name(root.text, scope->index()) : -1;
      // The workbook's names are tried only for a name written without a sheet; a name asked of a
      // certain sheet is not looked up elsewhere.
      if (index < 0 && root.name_sheet_id == -1) index = wb.find_name(root.text);
      std::vector<std::pair<int, Area>> areas;
      if (index >= 0 && wb.name_areas(size_t(index), areas, at, sheet.index())) {
        for (const auto& [target_index, area] : areas) {
          Worksheet& target = wb.sheet(size_t(target_index));
          target.for_each_cell(area, [&](int32_t r, int32_t c, const Cell&) { items.push_back(target.value(r, c)); });
        }
        return items;
      }
    }
  } catch (const EngineError&) {
    // not a reference: its value below
  }
  // Reached by the formulas that yielded no areas above; the result counts as a single item. This
  // call stands outside the try, so an error it throws goes to the caller.
  items.push_back(bound_at(sheet, v, f, at));
  return items;
}

// Whether two values are the same item of a list: texts ignoring case, numbers by value.
bool same_item(const CellValue& a, const CellValue& b) {
  if (a.is_numeric() && b.is_numeric())
    return a.as_double() == b.as_double();
  if (a.type() == CellType::String && b.type() == CellType::String)
    return formula::equal_text(a.as_string(), b.as_string());
  return a == b;
}

bool compares(RuleOperator op, double x, const CellValue& one, const CellValue& two) {
  // The first bound must be a number for every operator, the second one just where two are
  // compared; otherwise the comparison fails.
  if (!one.is_numeric() || ((op == RuleOperator::Between || op == RuleOperator::NotBetween) && !two.is_numeric()))
    return false;
  const double a = one.as_double(), b = two.as_double();
  switch (op) {
  // The two bounds may come in either order: 5 lies between 10 and 1, because the smaller and the
  // larger are picked first.
  case RuleOperator::Between: return x >= std::min(a, b) && x <= std::max(a, b);
  case RuleOperator::NotBetween: return x < std::min(a, b) || x > std::max(a, b);
  case RuleOperator::Equal: return x == a;
  case RuleOperator::NotEqual: return x != a;
  case RuleOperator::GreaterThan: return x > a;
  case RuleOperator::GreaterOrEqual: return x >= a;
  case RuleOperator::LessThan: return x < a;
  case RuleOperator::LessOrEqual: return x <= a;
  case RuleOperator::None: return true;
  }
  return false;
}

}  // namespace

bool validation_passes(Worksheet& sheet, int32_t row, int32_t column) {
  const DataValidation* v = validation_over(sheet, row, column);
  if (v == nullptr || v->type == ValidationKind::AnyValue)
    return true;
  const CellValue value = sheet.value(row, column);
  // An empty text, such as a formula may yield, counts as blank. For a blank `ignore_blank` alone
  // is the answer, and the rule's formulas are not calculated.
  if (value.is_empty() || (value.type() == CellType::String && value.as_string().empty()))
    return v->ignore_blank;
  const CellPos at{row, column};
  const auto bound = [&](const std::string& f) { return bound_at(sheet, *v, f, at); };
  switch (v->type) {
  case ValidationKind::List: {
    const std::vector<CellValue> items = validation_list_items(sheet, *v, at);
    // A list without items lets no value pass.
    return std::any_of(items.begin(), items.end(), [&](const CellValue& item) { return same_item(item, value); });
  }
  case ValidationKind::Custom: {
    const CellValue result = bound(v->formula1);
    // TRUE or a number other than zero passes; a text or an error as the result does not.
    return result.type() == CellType::Bool ? result.as_bool() : result.is_numeric() && result.as_double() != 0;
  }
  case ValidationKind::TextLength: {
    // The length is taken of the cell's text whatever the type of its value, hence no test for a
    // number as in the kinds below.
    const size_t length = utf16_units(sheet.string_value(row, column));  // as the format counts
    return compares(v->op, double(length), bound(v->formula1), bound(v->formula2));
  }
  case ValidationKind::WholeNumber:
    // A fraction fails before the bounds are looked at: 3.0 goes on to the comparison, 3.5 does
    // not.
    if (!value.is_numeric() || value.as_double() != std::floor(value.as_double()))
      return false;
    break;
  default:
    if (!value.is_numeric())
      return false;
    break;
  }
  return compares(v->op, value.as_double(), bound(v->formula1), bound(v->formula2));
}

std::optional<CellValue> validation_list_value(Worksheet& sheet, const DataValidation& v, int32_t row, int32_t column) {
  // The rule is the caller's, not looked up from the cell, so whether it covers the cell has to be
  // tested here.
  const bool covers = std::any_of(v.areas.begin(), v.areas.end(), [&](const Area& a) { return a.contains(row, column); });
  const CellValue value = sheet.value(row, column);
  // The first matching item is returned in the list's own spelling: a cell holding "yes" gives
  // "Yes" for the list "Yes,No".
  if (v.type == ValidationKind::List && covers && !value.is_empty())
    for (const CellValue& item : validation_list_items(sheet, v, {row, column}))
      if (same_item(item, value)) return item;
  return std::nullopt;
}

namespace {

// The formula that tells each time period, by TimePeriodType (its first ten: the years have none),
// "%" standing for the first cell of the rule's areas; a day is its serial rounded down.
constexpr const char* kPeriodFormulas[] = {
  "ROUNDDOWN(%,0)=TODAY()",                                                                         // today
  "ROUNDDOWN(%,0)=TODAY()-1",                                                                       // yesterday
  "ROUNDDOWN(%,0)=TODAY()+1",                                                                       // tomorrow
  "AND(TODAY()-ROUNDDOWN(%,0)<=6,ROUNDDOWN(%,0)<=TODAY())",                                         // last7Days
  "AND(MONTH(%)=MONTH(TODAY()),YEAR(%)=YEAR(TODAY()))",                                             // thisMonth
  "AND(MONTH(%)=MONTH(EDATE(TODAY(),-1)),YEAR(%)=YEAR(EDATE(TODAY(),-1)))",                         // lastMonth
  "AND(MONTH(%)=MONTH(EDATE(TODAY(),1)),YEAR(%)=YEAR(EDATE(TODAY(),1)))",                           // nextMonth
  "AND(TODAY()-ROUNDDOWN(%,0)<=WEEKDAY(TODAY())-1,ROUNDDOWN(%,0)-TODAY()<=7-WEEKDAY(TODAY()))",     // thisWeek
  "AND(TODAY()-ROUNDDOWN(%,0)>=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(%,0)<(WEEKDAY(TODAY())+7))",    // lastWeek
  "AND(ROUNDDOWN(%,0)-TODAY()>(7-WEEKDAY(TODAY())),ROUNDDOWN(%,0)-TODAY()<(15-WEEKDAY(TODAY())))",  // nextWeek
};

// The formula of the text and blank kinds, "%" standing for the first cell, "$" for the text as a
// string literal and "#" for its length.
const char* kind_pattern(RuleKind k) {
  switch (k) {
  case RuleKind::ContainsText: return "NOT(ISERROR(SEARCH($,%)))";
  case RuleKind::NotContainsText: return "ISERROR(SEARCH($,%))";
  case RuleKind::BeginsWith: return "LEFT(%,#)=$";
  case RuleKind::EndsWith: return "RIGHT(%,#)=$";
  case RuleKind::ContainsBlanks: return "LEN(TRIM(%))=0";
  case RuleKind::NotContainsBlanks: return "LEN(TRIM(%))>0";
  case RuleKind::ContainsErrors: return "ISERROR(%)";
  case RuleKind::NotContainsErrors: return "NOT(ISERROR(%))";
  // Null tells `kind_rule_formula` to try the time periods next.
  default: return nullptr;
  }
}

// For BeginsWith with the text ab at A1, the pattern "LEFT(%,#)=$" becomes LEFT(A1,2)="ab". The
// length is that of the text before its quotes are doubled.
std::string filled(const char* pattern, const std::string& cell, const std::string& text) {
  std::string literal = "\"";
  for (char ch : text) literal += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  literal += '"';
  std::string out;
  // One pass over the pattern, so a "%", "$" or "#" inside the inserted text is left as it is;
  // replacing the marks one after another would expand those too.
  for (const char* p = pattern; *p; ++p) {
    if (*p == '%')
      out += cell;
    else if (*p == '$')
      out += literal;
    else if (*p == '#')
      out += std::to_string(utf16_units(text));
    else
      out += *p;
  }
  return out;
}

// The formula that tells whether a rule holds, at the rule's first cell `cell`; "" for the kinds
// that rank a range.
std::string holding_formula(const ConditionalRule& r, const std::string& cell) {
  // The brackets keep a bound together: with "B1>2" the test reads A1=(B1>2), where without them
  // it would be read as (A1=B1)>2.
  const auto bound = [](const std::string& f) { return "(" + (!f.empty() && f[0] == '=' ? f.substr(1) : f) + ")"; };
  if (r.type == RuleKind::Expression) return r.formula1.empty() ? "" : bound(r.formula1);
  // The ranking kinds get "" from here, as do the other kinds without a pattern.
  if (r.type != RuleKind::CellValue) return kind_rule_formula(r, cell);
  if (r.formula1.empty()) return "";
  const std::string one = bound(r.formula1), two = bound(r.formula2);
  // Both orders of the bounds are accepted, as `compares` does for validations. The text is built
  // for every operator but used by the two that need a second bound.
  const std::string between = "OR(AND(" + cell + ">=" + one + "," + cell + "<=" + two + "),AND(" + cell + ">=" + two +
                              "," + cell + "<=" + one + "))";
  switch (r.op) {
  case RuleOperator::Between: return between;
  case RuleOperator::NotBetween: return "NOT(" + between + ")";
  case RuleOperator::Equal: return cell + "=" + one;
  case RuleOperator::NotEqual: return cell + "<>" + one;
  case RuleOperator::GreaterThan: return cell + ">" + one;
  case RuleOperator::GreaterOrEqual: return cell + ">=" + one;
  case RuleOperator::LessThan: return cell + "<" + one;
  case RuleOperator::LessOrEqual: return cell + "<=" + one;
  case RuleOperator::None: return "";
  }
  return "";
}

// The parts of a rule's format (those that differ from a plain style) laid over `out`, where no
// rule before set them (`set` records the parts set: font fields, fill, border sides, number).
struct SetParts {
  bool bold = false, italic = false, underline = false, strike = false, script = false, color = false, size = false,
       name = false, fill = false, number = false;
  // Border sides are settled one by one, so one rule may give the left side and a later one the
  // bottom.
  std::array<bool, kCellBorderSides> sides{};
};
void lay_over(Style& out, const Style& format, SetParts& set) {
  // The measure of what a format sets: a part equal to the plain style counts as not set, so a
  // rule whose font is not bold leaves a bold cell bold.
  const Style plain;
  const Font &f = format.font, &p = plain.font;
  const auto part = [](bool differs, bool& done, auto apply) {
    if (differs && !done) {
      apply();
      done = true;
    }
  };
  part(f.bold != p.bold, set.bold, [&] { out.font.bold = f.bold; });
  part(f.italic != p.italic, set.italic, [&] { out.font.italic = f.italic; });
  part(f.underline != p.underline, set.underline, [&] { out.font.underline = f.underline; });
  part(f.strike != p.strike, set.strike, [&] { out.font.strike = f.strike; });
  part(f.script != p.script, set.script, [&] { out.font.script = f.script; });
  part(f.color != p.color, set.color, [&] { out.font.color = f.color; });
  part(f.size != p.size, set.size, [&] { out.font.size = f.size; });
  part(f.name != p.name, set.name, [&] { out.font.name = f.name; });
  part(!(format.fill == plain.fill), set.fill, [&] { out.fill = format.fill; });
  // The number format and its custom text travel together; taking one alone could pair a rule's
  // format with the custom text of the cell's own style.
  part(!format.custom.empty() || format.number != plain.number, set.number, [&] {
    out.number = format.number;
    out.custom = format.custom;
  });
  // A side laid over is a line: a colour without one, which a file may give, draws nothing.
  for (size_t i = 0; i < kCellBorderSides; ++i)
    part(format.borders.sides[i].is_set(), set.sides[i], [&] { out.borders.sides[i] = format.borders.sides[i]; });
}

// Whether a rule of a kind that ranks its range (top and bottom, averages, unique and duplicate
// values) holds for the cell, from the values of the cells of the format's areas; none for a rule
// of another kind. Numbers (dates too) rank; a duplicate is a value another cell of the areas holds
// too, as duplicate_key compares them. Blank cells and errors hold for none of them.
std::optional<bool> ranked_holds(const Worksheet& sheet, const ConditionalFormat& cf, const ConditionalRule& r,
                                 int32_t row, int32_t column) {
  // No value means "not a ranking rule" and sends `displayed_style` to the formula, whereas false
  // is a final answer.
  if (r.type != RuleKind::Top10 && r.type != RuleKind::AboveAverage && r.type != RuleKind::UniqueValues &&
      r.type != RuleKind::DuplicateValues)
    return std::nullopt;
  const Cell* own = sheet.find_cell(row, column);
  if (!own || own->value.is_empty() || own->value.type() == CellType::Error) return false;
  const CellValue& mine = own->value;
  const std::string key = duplicate_key(mine);
  std::vector<double> numbers;
  size_t alike = 0;
  for (const Area& area : cf.areas)
    sheet.for_each_cell(area, [&](int32_t, int32_t, const Cell& cell) {
      const CellValue& v = cell.value;
      if (v.is_numeric()) numbers.push_back(v.as_double());
      // The cell itself lies in the areas and is counted too, which is why a duplicate needs more
      // than one and a unique value exactly one.
      if (!v.is_empty() && duplicate_key(v) == key) ++alike;
    });
  if (r.type == RuleKind::DuplicateValues) return alike > 1;
  if (r.type == RuleKind::UniqueValues) return alike == 1;
  if (!mine.is_numeric() || numbers.empty()) return false;
  const double value = mine.as_double();
  if (r.type == RuleKind::Top10) {
    // The rank-th value from the top (or the bottom), as a count or a percent of the numbers (at
    // least one); the values as far as it hold, ties too.
    const double wanted = r.percent ? std::floor(double(numbers.size()) * r.rank / 100.0) : double(r.rank);
    // A count below one holds for no cell, while a percentage that rounds down to nothing still
    // takes one value.
    if (wanted < 1 && !r.percent) return false;
    // Ten percent of 25 numbers is 2.5, rounded down to 2; of 5 numbers it is 0.5, which becomes 0
    // and is raised to 1. A rank beyond the count takes all the numbers.
    const size_t n = std::min(numbers.size(), size_t(std::max(1.0, wanted)));
    if (r.bottom) {
      // Puts the n-th smallest number at index n - 1 without a full sort; `numbers` is a local
      // list, so its order may be disturbed.
      std::nth_element(numbers.begin(), numbers.begin() + long(n - 1), numbers.end());
      return value <= numbers[n - 1];
    }
    std::nth_element(numbers.begin(), numbers.begin() + long(n - 1), numbers.end(), std::greater<double>());
    // Comparing with the threshold lets ties in: for the top 1 of 9, 9 and 4 both nines hold.
    return value >= numbers[n - 1];
  }
  double mean = 0, squares = 0;
  for (double d : numbers) mean += d;
  mean /= double(numbers.size());
  for (double d : numbers) squares += (d - mean) * (d - mean);
  // The deviation divides by the full count. For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5 and the
  // deviation 2, so one deviation above gives the bound 7: 9 holds, and 7 itself only with
  // `equal_average`. With `std_dev` 0 the bound is the mean.
  const double bound = mean + (r.above ? 1 : -1) * r.std_dev * std::sqrt(squares / double(numbers.size()));
  if (r.above) return r.equal_average ? value >= bound : value > bound;
  return r.equal_average ? value <= bound : value < bound;
}

}  // namespace

std::string kind_rule_formula(const ConditionalRule& rule, const std::string& cell) {
  if (const char* pattern = kind_pattern(rule.type)) return filled(pattern, cell, rule.text);
  // The range test guards the table index; a period outside the table gives "". These patterns
  // have no mark for a text, so an empty one is passed.
  if (rule.type == RuleKind::TimePeriod && rule.time_period >= 0 && rule.time_period < int32_t(std::size(kPeriodFormulas)))
    return filled(kPeriodFormulas[rule.time_period], cell, "");
  return "";
}

bool is_text_rule(RuleKind k) {
  return k == RuleKind::ContainsText || k == RuleKind::NotContainsText || k == RuleKind::BeginsWith ||
         k == RuleKind::EndsWith;
}

// A bare "=" counts as no formula, the same as an empty text.
bool lacks_second_formula(const ConditionalRule& r) {
  return r.type == RuleKind::CellValue && (r.op == RuleOperator::Between || r.op == RuleOperator::NotBetween) &&
         (r.formula2.empty() || r.formula2 == "=");
}

const char* rule_left_out(const ConditionalRule& r) {
  const RuleKind k = r.type;
  // Any cell name would do here, since it only matters whether a formula comes out.
  if (k == RuleKind::TimePeriod && kind_rule_formula(r, "A1").empty()) return " over a time period a file has no name of";
  if ((k == RuleKind::CellValue || k == RuleKind::Expression) && (r.formula1.empty() || r.formula1 == "="))
    return " without a formula";
  if (is_text_rule(k) && r.text.empty()) return " without a text";
  if (lacks_second_formula(r)) return " between two values without its second formula";
  return "";
}

const char* validation_left_out(const DataValidation& v) {
  return v.type != ValidationKind::AnyValue && (v.formula1.empty() || v.formula1 == "=") ? " without a formula" : "";
}

Style displayed_style(Worksheet& sheet, int32_t row, int32_t column) {
  Style out = sheet.style(row, column);
  // Each rule is kept with its format, whose areas are needed later for the ranking and for the
  // anchor.
  std::vector<std::pair<const ConditionalRule*, const ConditionalFormat*>> over;
  for (const auto& cf : sheet.rules().conditional_formats) {
    if (cf->areas.empty() || std::none_of(cf->areas.begin(), cf->areas.end(), [&](const Area& a) { return a.contains(row, column); }))
      continue;
    for (const auto& r : cf->rules) over.emplace_back(r.get(), cf.get());
  }
  // A lower number comes first, across all the formats over the cell. The sort is stable, so rules
  // of equal priority keep the order of the sheet.
  std::stable_sort(over.begin(), over.end(), [](const auto& a, const auto& b) { return a.first->priority < b.first->priority; });
  SetParts set;
  for (const auto& [rule, cf] : over) {
    // The words are never null, so their first character tells whether there is a reason. Skipping
    // here also keeps a rule without its second bound from reaching `holding_formula`, which would
    // write empty brackets for it.
    if (*rule_left_out(*rule)) continue;  // as a save leaves it out, it holds for no cell
    bool holds = false;
    if (const std::optional<bool> ranked = ranked_holds(sheet, *cf, *rule, row, column)) {
      holds = *ranked;
    } else {
      const CellPos anchor = rule_anchor(cf->areas);
      // Written for the anchor, then moved to the cell like a kept formula: for the areas A1:A5
      // and "greater than 3", "A1>(3)" is calculated at A4 as "A4>(3)".
      const std::string formula = holding_formula(*rule, cell_name(anchor.row, anchor.column));
      if (formula.empty()) continue;
      CellValue verdict;
      try {
        const std::string text = rule_formula_at(sheet, formula, anchor, {row, column}, false);
        verdict = sheet.workbook().calculate_formula("=" + text, sheet.index(), {row, column});
      } catch (const EngineError&) {
        continue;  // a formula the engine does not read holds for no cell
      }
      holds = verdict.type() == CellType::Bool ? verdict.as_bool() : verdict.is_numeric() && verdict.as_double() != 0;
    }
    if (!holds) continue;
    lay_over(out, rule->style, set);
    // Reached only by a rule that holds, after its own format is laid; a rule that does not hold
    // stops nothing.
    if (rule->stop_if_true) break;
  }
  return out;
}

}  // namespace engine
