// Sorting a sheet's area (sort.h).
#include "engine/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

#include "engine/byte_blocks.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine/text_limits.h"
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
int compare_case(std::string_view a, std::string_view b) {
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

namespace {

// A key's value made ready for comparing: compare_for_sort's order is that of these fields.
struct Ready {
  Rank rank = Rank::Blank;
  uint32_t list = 0;  // the place in the key's custom list (the list's size outside it)
  union {
    double number = 0;  // of a number, or 0 and 1 for FALSE and TRUE
    uint64_t prefix;    // of a text: its start, the first the highest (TextForm)
  };
  const char* text = nullptr;  // a text's characters (TextForm::Ranks), or its order key past the prefix
  uint32_t text_size = 0;      // the whole text's, or the whole key's
  uint32_t line = 0;
};

// How the texts of a key are made ready. Ranks, where every text of the key is of characters
// formula::ascii_order_ranks ranks: the prefix packs the ranks of the first kRankedChars
// characters, 7 bits each (0 past the end), and the text itself follows, ranked as it is compared.
// Else the order key of each distinct text: its first kPrefix bytes in the prefix, the rest kept
// aside.
enum class TextForm : uint8_t { Ranks,
                                OrderKey };
constexpr size_t kRankedChars = 9, kPrefix = 8;

// Whether every character of the text has a rank; if so `prefix` packs the first ones'.
bool ranked_prefix(std::string_view s, const uint8_t* ranks, uint64_t& prefix) {
  uint64_t p = 0;
  for (size_t i = 0; i < kRankedChars; ++i) p = p << 7 | (i < s.size() ? ranks[uint8_t(s[i])] : 0);
  uint8_t all = 1;
  for (const char c : s) all &= ranks[uint8_t(c)] != 0;
  prefix = p;
  return all;
}

// A number's bits, made to order as the numbers do (0 for -0, which ties with it).
uint64_t ordered_bits(double x) {
  if (x == 0) x = 0;
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
}

// Texts of equal ranked prefixes: the characters past them, then the lengths.
int compare_ranked_rest(const Ready& x, const Ready& y, const uint8_t* ranks) {
  const size_t n = std::min(x.text_size, y.text_size);
  for (size_t i = kRankedChars; i < n; ++i) {
    const uint8_t a = ranks[uint8_t(x.text[i])], b = ranks[uint8_t(y.text[i])];
    if (a != b) return a < b ? -1 : 1;
  }
  return three_way(x.text_size, y.text_size);
}

// sort_order of one key without a custom list over numbers and blanks alone, the most common
// large sort: each number's ordered bits beside its line, which breaks ties; the blanks last in
// their lines' order. Nothing when a value of another kind comes.
std::optional<std::vector<size_t>> numbers_order(const std::vector<const CellValue*>& values, const SortOptions& o) {
  if (o.keys.size() != 1 || !o.keys[0].custom_list.empty()) return std::nullopt;
  std::vector<std::pair<uint64_t, uint32_t>> numbers;
  numbers.reserve(values.size());
  std::vector<size_t> blanks;
  for (size_t i = 0; i < values.size(); ++i) {
    const CellValue* v = values[i];
    if (!v || v->is_empty() || (v->type() == CellType::String && v->as_string().empty())) {
      blanks.push_back(i);
      continue;
    }
    if (!v->is_numeric()) return std::nullopt;
    const double x = v->as_double();
    if (std::isnan(x)) return std::nullopt;
    const uint64_t bits = ordered_bits(x);
    numbers.emplace_back(o.keys[0].descending ? ~bits : bits, uint32_t(i));
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<size_t> order;
  order.reserve(values.size());
  for (const auto& n : numbers) order.push_back(n.second);
  order.insert(order.end(), blanks.begin(), blanks.end());
  return order;
}

}  // namespace

std::vector<size_t> sort_order(const std::vector<const CellValue*>& values, const SortOptions& o, DateSystem system) {
  if (std::optional<std::vector<size_t>> order = numbers_order(values, o)) return std::move(*order);
  const size_t keys = o.keys.size(), lines = keys ? values.size() / keys : 0;
  std::vector<Ready> ready(lines * keys);
  const uint8_t* ranks = formula::ascii_order_ranks();
  std::vector<TextForm> forms(keys, ranks ? TextForm::Ranks : TextForm::OrderKey);
  const CellValue blank;
  for (size_t i = 0; i < ready.size(); ++i) {
    const CellValue& v = values[i] ? *values[i] : blank;
    const SortKey& key = o.keys[i % keys];
    Ready& r = ready[i];
    r.line = uint32_t(i / keys);
    double number = 0;
    r.rank = rank_of(v, o, system, number);
    if (r.rank == Rank::Blank) continue;
    r.list = uint32_t(key.custom_list.empty() ? 0 : list_place(v, key.custom_list));
    r.number = r.rank == Rank::Logical ? (v.as_bool() ? 1 : 0) : number;
    if (r.rank != Rank::Text || forms[i % keys] != TextForm::Ranks) continue;
    const std::string_view s = v.as_string();
    r.text = s.data();
    r.text_size = uint32_t(s.size());
    if (!ranked_prefix(s, ranks, r.prefix)) forms[i % keys] = TextForm::OrderKey;
  }
  // The keys whose texts are not all ranked: the order keys of their texts, each made once. The
  // distinct texts are found by open addressing over a power of two at least twice their values:
  // each slot the high half of a text's hash beside its first value (kFree in a free slot).
  size_t keyed = 0;
  for (size_t i = 0; i < ready.size(); ++i) keyed += ready[i].rank == Rank::Text && forms[i % keys] == TextForm::OrderKey;
  constexpr uint32_t kFree = UINT32_MAX;
  size_t slots = 16;
  while (slots < 2 * keyed) slots <<= 1;
  std::vector<std::pair<uint32_t, uint32_t>> made(keyed ? slots : 0, {0, kFree});
  ByteBlocks bytes;  // the order keys past their prefixes
  formula::OrderKeys order_keys;
  for (size_t i = 0; i < ready.size() && keyed; ++i) {
    Ready& r = ready[i];
    if (r.rank != Rank::Text || forms[i % keys] != TextForm::OrderKey) continue;
    const std::string_view s = values[i]->as_string();
    const size_t hash = std::hash<std::string_view>()(s);
    const uint32_t tag = uint32_t(uint64_t(hash) >> 32);
    size_t at = hash & (slots - 1);
    while (made[at].second != kFree && !(made[at].first == tag && values[made[at].second]->as_string() == s))
      at = (at + 1) & (slots - 1);
    if (made[at].second != kFree) {
      const Ready& same = ready[made[at].second];
      r.prefix = same.prefix;
      r.text = same.text;
      r.text_size = same.text_size;
      continue;
    }
    made[at] = {tag, uint32_t(i)};
    const std::string_view k = order_keys.of(s);
    r.text = bytes.keep(k.substr(std::min(k.size(), kPrefix))).data();
    r.text_size = uint32_t(k.size());
    r.prefix = 0;
    for (size_t b = 0; b < kPrefix; ++b) r.prefix = r.prefix << 8 | (b < k.size() ? uint8_t(k[b]) : 0);
  }
  auto compare = [&](const Ready& x, const Ready& y, size_t k) {
    // 5: blanks last, whatever the order.
    if (x.rank == Rank::Blank || y.rank == Rank::Blank) return three_way(x.rank == Rank::Blank, y.rank == Rank::Blank);
    int c = three_way(x.list, y.list);
    if (c == 0) c = three_way(x.rank, y.rank);
    if (c == 0 && x.rank == Rank::Text) {
      c = three_way(x.prefix, y.prefix);
      if (c == 0 && forms[k] == TextForm::Ranks) {
        c = compare_ranked_rest(x, y, ranks);
      } else if (c == 0) {
        // Equal prefixes: the rest of the keys decide, then their lengths (a key shorter than the
        // prefix is the other's start).
        auto rest = [](const Ready& r) {
          return std::string_view(r.text, r.text_size > kPrefix ? r.text_size - kPrefix : 0);
        };
        c = rest(x).compare(rest(y));
        if (c == 0) c = three_way(x.text_size, y.text_size);
        c = c < 0 ? -1 : c > 0;
      }
      if (c == 0 && o.case_sensitive)
        c = compare_case(values[x.line * keys + k]->as_string(), values[y.line * keys + k]->as_string());
    } else if (c == 0 && x.rank != Rank::Error) {  // 4: errors are equal
      c = three_way(x.number, y.number);
    }
    return o.keys[k].descending ? -c : c;
  };
  // The lines sorted by their first key's value packed in two words that compare as `compare`
  // does, as far as they go: a line's place in its key's custom list and its value's class, then
  // its number's ordered bits, its logical value or its text's prefix. Each is negated for a
  // descending key, but for the blanks, last in either order. Where the words are equal, `exact`
  // says whether the values are (a text longer than its ranked prefix, of an order key, or whose
  // case may decide is compared again), and the next keys decide, then the lines.
  struct Packed {
    uint64_t major, minor;
    uint32_t line;
    bool exact;
  };
  constexpr uint64_t kClasses = uint64_t(UINT32_MAX) << 3 | 7;  // the highest place and class
  const bool descending = o.keys[0].descending;
  std::vector<Packed> first(lines);
  for (size_t i = 0; i < lines; ++i) {
    const Ready& r = ready[i * keys];
    Packed& p = first[i];
    p.line = uint32_t(i);
    p.exact = true;
    if (r.rank == Rank::Blank) {
      p.major = UINT64_MAX;
      p.minor = 0;
      continue;
    }
    p.major = uint64_t(r.list) << 3 | uint64_t(r.rank);
    p.minor = r.rank == Rank::Text ? r.prefix : r.rank == Rank::Error ? 0
                                                                      : ordered_bits(r.number);
    if (r.rank == Rank::Text) p.exact = !o.case_sensitive && forms[0] == TextForm::Ranks && r.text_size <= kRankedChars;
    if (descending) {
      p.major = kClasses - p.major;
      p.minor = ~p.minor;
    }
  }
  // Lines of equal keys keep their order: the line decides last, so the sort needs no room aside.
  std::sort(first.begin(), first.end(), [&](const Packed& a, const Packed& b) {
    if (a.major != b.major) return a.major < b.major;
    if (a.minor != b.minor) return a.minor < b.minor;
    if (!(a.exact && b.exact))
      if (const int c = compare(ready[a.line * keys], ready[b.line * keys], 0); c != 0) return c < 0;
    for (size_t k = 1; k < keys; ++k)
      if (const int c = compare(ready[a.line * keys + k], ready[b.line * keys + k], k); c != 0) return c < 0;
    return a.line < b.line;
  });
  std::vector<size_t> order(lines);
  for (size_t i = 0; i < lines; ++i) order[i] = first[i].line;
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
  // The first cell of an array formula in row order is named, found down the columns.
  std::optional<CellPos> in_array;
  sheet.for_each_cell_by_column(data, [&](CellPos p, const Cell& cell) {
    if (cell.in_array() && (!in_array || p < *in_array)) in_array = p;
  });
  if (in_array)
    throw_invalid("Cannot sort " + area_name(data) + ": cell " + cell_name(in_array->row, in_array->column) +
                  " is part of an array formula");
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
  // The cells' own values, read where they are: nothing changes the sheet until they are ordered.
  std::vector<const CellValue*> values;
  values.reserve(size_t(count) * o.keys.size());
  for (int32_t i = 0; i < count; ++i)
    for (const SortKey& k : o.keys) values.push_back(rows ? sheet.value_at(first + i, k.index) : sheet.value_at(k.index, first + i));
  const DateSystem system = sheet.workbook().date_system();
  std::vector<size_t> order = sort_order(values, o, system);
  std::vector<const CellValue*>().swap(values);  // the moves below need none of it
  std::vector<int32_t> result(order.size());
  std::vector<int32_t> place(order.size());  // the new place of each original line
  for (size_t j = 0; j < order.size(); ++j) {
    result[j] = first + int32_t(order[j]);
    place[order[j]] = int32_t(j);
  }
  std::vector<size_t>().swap(order);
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
  bool moved = false;
  for (size_t i = 0; i < place.size() && !moved; ++i) moved = place[i] != int32_t(i);
  if (moved) sheet.reorder_lines(moving, rows, place);  // refuses before it changes anything
  const std::optional<Area>& filter = sheet.auto_filter();
  const bool in_filter = filter && filter->contains(data);
  (in_filter ? sheet.filter_sort_state() : sheet.sort_state()) = std::move(state);
  return result;
}

void Worksheet::reorder_lines(const Area& area, bool rows, const std::vector<int32_t>& place) {
  check_attached();
  const int32_t first = rows ? area.first_row : area.first_column;
  auto moved = [&](CellPos p) {
    const int32_t i = (rows ? p.row : p.column) - first, d = place[size_t(i)] - i;
    return rows ? CellPos{p.row + d, p.column} : CellPos{p.row, p.column + d};
  };
  // Each formula as it reads where it goes: from where it was (`from`), the tree its cell holds
  // moved on.
  auto moved_formula = [&](CellPos from, CellPos to, const Cell& c) {
    formula::Formula f;
    if (const formula::Formula& at = c.formula_at(from, f); &at != &f) f = at;
    formula::translate_relative(f.root, to.row - from.row, to.column - from.column);
    return f;
  };
  // What may refuse, before anything changes: each formula printed within the length a file holds.
  // Only the places are kept, so that the trees moved are made one at a time.
  struct Moved {
    CellPos from, to;
  };
  std::vector<Moved> formulas;
  const formula::SheetNames& names = wb().sheet_names();
  if (cells_.may_hold_formula(area))
    cells_.each_by_column(area, [&](CellPos p, const Cell& c) {
      if (!c.has_formula()) return;
      const Moved m{p, moved(p)};
      const std::string text = formula::print_formula(moved_formula(m.from, m.to, c), Syntax::A1, names, {id_, m.to});
      if (text.size() > kMaxFormulaUnits)
        check_formula_units("the formula of cell " + cell_name(m.to.row, m.to.column) + " of sheet '" + name_ + "'", text);
      formulas.push_back(m);
    });

  // Lines of rows keep their columns: a column moved at a time holds the cells of one column aside,
  // each from the row of the line that comes to its place.
  if (rows) {
    std::vector<uint32_t> from(place.size());
    for (size_t i = 0; i < place.size(); ++i) from[size_t(place[i])] = uint32_t(i);
    cells_.permute_rows(area, from, moved);
  } else {
    cells_.move_within(area, moved);
  }
  // Each formula put after those above and left of it, whose trees it may share.
  std::sort(formulas.begin(), formulas.end(), [](const Moved& x, const Moved& y) {
    return x.to.column != y.to.column ? x.to.column < y.to.column : x.to.row < y.to.row;
  });
  for (const Moved& m : formulas) {
    Cell& c = *cells_.find(m.to);
    put_formula(m.to, c, moved_formula(m.from, m.to, c), FormulaKind::Normal);
  }
  std::vector<std::pair<CellPos, std::vector<TextRun>>> runs;
  for (auto it = text_runs_.lower_bound({area.first_row, area.first_column});
       it != text_runs_.end() && it->first.first <= area.last_row;) {
    if (it->first.second < area.first_column || it->first.second > area.last_column) {
      ++it;
      continue;
    }
    runs.emplace_back(moved({it->first.first, it->first.second}), std::move(it->second));
    it = text_runs_.erase(it);
  }
  for (auto& [at, r] : runs) text_runs_[{at.row, at.column}] = std::move(r);
  for (Comment& c : comments_)
    if (area.contains(c.cell.row, c.cell.column)) c.cell = moved(c.cell);
  drop_comment_index();
  for (Hyperlink& link : links_) {
    const Area& a = link.area;
    if (!area.contains(a) || (rows ? a.first_row != a.last_row : a.first_column != a.last_column)) continue;
    const CellPos to = moved({a.first_row, a.first_column});
    link.area = Area{to.row, to.column, to.row + a.last_row - a.first_row, to.column + a.last_column - a.first_column};
  }
  used_valid_ = false;
  changed();
}

bool follow_sort_state(SortState& state, const SheetShift& shift) {
  SortState moved = state;
  if (!shift.move(moved.area)) return false;
  shift.follow(moved.conditions, [](SortCondition& c) -> Area& { return c.area; });
  if (moved.conditions.empty() && !state.conditions.empty()) return false;
  state = std::move(moved);
  return true;
}

}  // namespace engine
