// Sorting a sheet's area (sort.h).
#include "engine/sort.h"

#include <algorithm>
#include <numeric>

#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// The classes of values in ascending order (sort.h, steps 1 to 5).
enum class Rank : uint8_t { Number,
                            Text,
                            Logical,
                            Error,
                            Blank };

Rank rank_of(const CellValue& v, const SortOptions& o, DateSystem system, double& number) {
  switch (v.type()) {
  case CellType::Empty:
    return Rank::Blank;
  case CellType::Bool:
    return Rank::Logical;
  case CellType::Error:
    return Rank::Error;
  case CellType::String:
    if (v.as_string().empty()) return Rank::Blank;
    if (o.as_number && parse_number_text(v.as_string(), system, number)) return Rank::Number;
    return Rank::Text;
  default:
    number = v.as_double();
    return Rank::Number;
  }
}

// The length of the UTF-8 sequence a lead byte starts (1 for a byte that starts none).
size_t sequence_length(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3
                                                               : c >= 0xC0 ? 2
                                                                           : 1; }

// Texts equal but for case: the first character where they differ decides, its lower-case form
// first. Simple case folding maps one character to one, so the texts' characters pair up.
int compare_case(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t n = std::min(sequence_length(static_cast<unsigned char>(a[i])), a.size() - i);
    const size_t m = std::min(sequence_length(static_cast<unsigned char>(b[j])), b.size() - j);
    const std::string_view x(a.data() + i, n), y(b.data() + j, m);
    if (x != y) {
      const bool x_lower = formula::fold_case(x) == x, y_lower = formula::fold_case(y) == y;
      if (x_lower != y_lower) return x_lower ? -1 : 1;
      return x < y ? -1 : 1;
    }
    i += n;
    j += m;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1
                                                        : 0;
}

// The place of a value in a custom list (the list's size when it is not in it).
size_t list_place(const CellValue& v, const std::vector<std::string>& list) {
  if (v.type() != CellType::String) return list.size();
  for (size_t i = 0; i < list.size(); ++i)
    if (formula::equal_text(v.as_string(), list[i])) return i;
  return list.size();
}

template <typename T>
int three_way(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1
                            : 0;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) {
    if (!out.empty()) out += ',';
    out += s;
  }
  return out;
}

}  // namespace

int compare_for_sort(const CellValue& a, const CellValue& b, const SortKey& key, const SortOptions& o,
                     DateSystem system) {
  double x = 0, y = 0;
  const Rank ra = rank_of(a, o, system, x), rb = rank_of(b, o, system, y);
  // 5: blanks last, whatever the order.
  if (ra == Rank::Blank || rb == Rank::Blank) return three_way(ra == Rank::Blank, rb == Rank::Blank);
  int c = 0;
  if (!key.custom_list.empty()) c = three_way(list_place(a, key.custom_list), list_place(b, key.custom_list));
  if (c == 0 && ra != rb) c = three_way(ra, rb);
  if (c == 0) switch (ra) {
    case Rank::Number:  // 1
      c = three_way(x, y);
      break;
    case Rank::Text:  // 2
      c = formula::compare_text(a.as_string(), b.as_string());
      if (c == 0 && o.case_sensitive) c = compare_case(a.as_string(), b.as_string());
      break;
    case Rank::Logical:  // 3
      c = three_way(a.as_bool(), b.as_bool());
      break;
    default:  // 4: errors are equal
      break;
    }
  return key.descending ? -c : c;
}

std::vector<size_t> sort_order(const std::vector<std::vector<CellValue>>& values, const SortOptions& o,
                               DateSystem system) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < o.keys.size(); ++k)
      if (const int c = compare_for_sort(values[a][k], values[b][k], o.keys[k], o, system); c != 0) return c < 0;
    return false;
  });
  return order;
}

std::vector<int32_t> sort_area(Worksheet& sheet, const Area& area, const SortOptions& o) {
  make_area(area.first_row, area.first_column, area.last_row, area.last_column);  // checks it
  const bool rows = !o.left_to_right;
  if (o.keys.empty()) throw_argument("No sort key is given: add a key or set key1");
  if (o.keys.size() > kMaxSortConditions)
    throw_argument("A sort takes at most " + std::to_string(kMaxSortConditions) + " keys, not " +
                   std::to_string(o.keys.size()));
  const int32_t key_lo = rows ? area.first_column : area.first_row, key_hi = rows ? area.last_column : area.last_row;
  for (const SortKey& k : o.keys)
    if (k.index < key_lo || k.index > key_hi)
      throw_out_of_range(std::string("The sort key ") + std::to_string(k.index) + " is outside the " +
                         (rows ? "columns" : "rows") + " of " + area_name(area));
  Area data = area;
  if (o.has_headers) ++(rows ? data.first_row : data.first_column);
  if ((rows ? data.first_row > data.last_row : data.first_column > data.last_column)) return {};
  sheet.for_each_cell(data, [&](int32_t r, int32_t c, const Cell& cell) {
    if (cell.in_array())
      throw_invalid("Cannot sort " + area_name(data) + ": cell " + cell_name(r, c) + " is part of an array formula");
  });
  for (const Area& m : sheet.merged_areas())
    if (m.intersects(data))
      throw_invalid("Cannot sort " + area_name(data) + ": it holds the merged area " + area_name(m) +
                    "; unmerge it first");

  // The key values of each line, calculated. The lines past the last that holds a value are blank:
  // they sort last in their order, where they are, so only the lines up to it move.
  const int32_t first = rows ? data.first_row : data.first_column;
  const int32_t end = rows ? data.last_row : data.last_column;
  Area used;
  const int32_t last_used = !sheet.used_area(used) ? first - 1 : std::min(end, rows ? used.last_row : used.last_column);
  const int32_t count = std::max(0, last_used - first + 1);
  Area moving = data;
  (rows ? moving.last_row : moving.last_column) = first + count - 1;
  std::vector<std::vector<CellValue>> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    for (const SortKey& k : o.keys)
      values[size_t(i)].push_back(rows ? sheet.value(first + i, k.index) : sheet.value(k.index, first + i));
  const DateSystem system = sheet.workbook().date_system();
  const std::vector<size_t> order = sort_order(values, o, system);
  std::vector<int32_t> result(order.size());
  std::vector<int32_t> place(order.size());  // the new place of each original line
  for (size_t j = 0; j < order.size(); ++j) {
    result[j] = first + int32_t(order[j]);
    place[order[j]] = int32_t(j);
  }
  for (int32_t line = first + count; line <= end; ++line) result.push_back(line);

  // The state a file keeps: the auto-filter's when the lines lie in its range.
  SortState state;
  state.area = data;
  state.by_columns = o.left_to_right;
  state.case_sensitive = o.case_sensitive;
  for (const SortKey& k : o.keys) {
    SortCondition c;
    c.area = rows ? Area{data.first_row, k.index, data.last_row, k.index}
                  : Area{k.index, data.first_column, k.index, data.last_column};
    c.descending = k.descending;
    c.custom_list = joined(k.custom_list);
    state.conditions.push_back(std::move(c));
  }
  const std::optional<Area>& filter = sheet.auto_filter();
  const bool in_filter = filter && filter->contains(data);
  (in_filter ? sheet.filter_sort_state() : sheet.sort_state()) = state;
  bool moved = false;
  for (size_t i = 0; i < place.size() && !moved; ++i) moved = place[i] != int32_t(i);
  if (!moved) return result;

  // What moves: each stored cell (its formula as it reads where it goes), rich text, comments and
  // the hyperlinks of one line, by the distance its line moves.
  auto offset_of = [&](int32_t r, int32_t c) { return place[size_t((rows ? r : c) - first)] - ((rows ? r : c) - first); };
  auto moved_pos = [&](CellPos p) {
    const int32_t d = offset_of(p.row, p.column);
    return rows ? CellPos{p.row + d, p.column} : CellPos{p.row, p.column + d};
  };
  struct Item {
    CellPos to;
    std::string formula;
    CellValue value;
    uint32_t style;
    std::optional<std::vector<TextRun>> runs;
  };
  std::vector<Item> items;
  const formula::SheetNames& names = sheet.workbook().sheet_names();
  sheet.for_each_cell(moving, [&](int32_t r, int32_t c, const Cell& cell) {
    Item item{moved_pos({r, c}), "", cell.value, cell.style(), std::nullopt};
    if (cell.has_formula()) {
      formula::Formula scratch;
      formula::Formula copy = cell.formula_at({r, c}, scratch);
      formula::translate_relative(copy.root, item.to.row - r, item.to.column - c);
      item.formula = formula::print_formula(copy, Syntax::A1, names, {sheet.id(), item.to});
    }
    if (const std::vector<TextRun>* runs = sheet.text_runs(r, c)) item.runs = *runs;
    items.push_back(std::move(item));
  });
  std::vector<Comment> comments;
  for (size_t i = sheet.comments().size(); i-- > 0;)
    if (const CellPos at = sheet.comments()[i].cell; moving.contains(at.row, at.column)) {
      comments.push_back(sheet.comments()[i]);
      sheet.remove_comment(i);
    }
  sheet.clear(moving);
  for (Item& item : items) {
    if (!item.formula.empty())
      sheet.set_formula(item.to.row, item.to.column, item.formula);
    else if (!item.value.is_empty())
      sheet.set_value(item.to.row, item.to.column, std::move(item.value));
    sheet.set_style_id(item.to.row, item.to.column, item.style);
    if (item.runs) sheet.set_text_runs(item.to.row, item.to.column, std::move(*item.runs));
  }
  for (Comment& c : comments) {
    c.cell = moved_pos(c.cell);
    const size_t index = sheet.add_comment(c.cell.row, c.cell.column, c.note, c.author);
    sheet.comment(index) = c;
  }
  for (size_t i = 0; i < sheet.hyperlinks().size(); ++i) {
    Hyperlink& link = sheet.hyperlink(i);
    const Area& a = link.area;
    if (!moving.contains(a) || (rows ? a.first_row != a.last_row : a.first_column != a.last_column)) continue;
    const int32_t d = offset_of(a.first_row, a.first_column);
    link.area = rows ? Area{a.first_row + d, a.first_column, a.last_row + d, a.last_column}
                     : Area{a.first_row, a.first_column + d, a.last_row, a.last_column + d};
  }
  return result;
}

bool follow_sort_state(SortState& state, const SheetShift& shift) {
  SortState moved = state;
  if (!shift.move(moved.area)) return false;
  shift.follow(moved.conditions, [](SortCondition& c) -> Area& { return c.area; });
  if (moved.conditions.empty()) return false;
  state = std::move(moved);
  return true;
}

}  // namespace engine
