// The formulas of the sheet parts, put into their sheets as their cells are: the shared formulas
// moved from their masters, the array formulas once their areas' cells are in, what the engine
// cannot read kept as written or as its value.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/ascii.h"
#include "engine/formula/functions.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/xlsx/sheet_cells_read.h"

namespace engine::files::xlsx {

namespace {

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

// A formula longer than a file holds is refused, so that its cell keeps its value and the workbook
// saves (the count is of the text as read).
void check_formula_length(const std::string& text) {
  if (const size_t n = utf16_units(text); n > kMaxFormulaText)
    throw_argument("it is " + std::to_string(n) + " units long, longer than the " + std::to_string(kMaxFormulaText) +
                   " a file holds");
}

// By their names in upper case (as functions are told apart) without the prefixes files give
// later functions ("_xlfn.CONCAT" is CONCAT).
void unknown_functions_in(const formula::Node& n, std::set<std::string>& names) {
  if (n.kind == formula::NodeKind::Function && !n.fn) {
    const std::string upper = ascii_upper(n.text);
    std::string_view name = upper;
    while (name.size() > 6 && (name.substr(0, 6) == "_XLFN." || name.substr(0, 6) == "_XLWS.")) name.remove_prefix(6);
    names.emplace(name);
  }
  for (const formula::Node& c : n.children) unknown_functions_in(c, names);
}

}  // namespace

std::string BookCells::file_formula(const std::string& text) const {
  std::string body = strip_future_prefixes(text);
  if (!renumbered) return body;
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
    const size_t here = place >= 1 && place <= link_places.size() ? link_places[place - 1] : place;
    out += "[" + (here == 0 && place != 0 ? std::string("999999") : std::to_string(here)) + "]";
    i = end;
  }
  return out;
}

void BookCells::note_unknown_calls(const Worksheet& ws, CellPos p) {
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

// Of the cells' formulas: a name holds no result.
void BookCells::warn_unknown_functions() {
  for (const UnknownUse& u : unknown_uses_) {
    const std::string others = u.formulas > 1 ? " and " + std::to_string(u.formulas - 1) + " other formulas" : "";
    warn(WarningKind::Formula, "the function " + u.name + " is not one the engine calculates (" + u.first + others +
                                 "): a formula that calls it keeps the result the file holds, and gives #NAME? without one");
  }
}

// Shared formulas: the first cell of each group that holds the text is its master; the others move
// it. Each master is parsed once, when a cell of its group first needs it.
struct SheetFormulas::Masters {
  struct Master {
    CellPos cell;
    std::string text;
    std::optional<formula::Formula> parsed;
    std::string error;  // why the text does not parse
  };
  std::map<long, Master> by_group;
};

SheetFormulas::SheetFormulas(BookCells& book, Worksheet& ws) : book_(book), ws_(ws) {}
SheetFormulas::~SheetFormulas() = default;

void SheetFormulas::put(const Read& f) {
  if (last_ && std::make_pair(f.at.row, f.at.column) < std::make_pair(last_->row, last_->column)) out_of_order_ = true;
  last_ = f.at;
  seq_ = count_++;
  if (f.shared >= 0 && !masters_) masters_ = std::make_unique<Masters>();
  if (f.shared >= 0 && !f.text.empty()) masters_->by_group.try_emplace(f.shared, Masters::Master{f.at, std::string(f.text), {}, {}});
  if (!f.text.empty() || f.shared < 0) {
    put_text(f, std::string(f.text));
    return;
  }
  if (!masters_->by_group.count(f.shared)) {
    waiting_.push_back({f.at, seq_, f.shared, f.calculated_always, f.result});
    return;
  }
  put_follower(f);
}

// A shared formula's follower: its master's formula moved to its cell.
void SheetFormulas::put_follower(const Read& f) {
  Masters::Master& master = masters_->by_group.at(f.shared);
  std::string text;
  try {
    Workbook& wb = book_.workbook();
    if (!master.parsed && master.error.empty()) {
      try {
        master.parsed = formula::parse_formula(book_.file_formula(master.text), Syntax::A1, wb.sheet_names(),
                                               formula::Host{ws_.id(), master.cell});
      } catch (const EngineError& e) {
        master.error = e.what();
      }
    }
    if (!master.parsed) throw_argument(master.error);
    formula::Formula moved = *master.parsed;
    formula::translate_relative(moved.root, f.at.row - master.cell.row, f.at.column - master.cell.column);
    text = formula::print_formula(moved, Syntax::A1, wb.sheet_names(), {ws_.id(), f.at}).substr(1);
  } catch (const EngineError& e) {
    book_.hold(BookCells::Formulas, WarningKind::Formula,
               "sheet \"" + ws_.name() + "\", cell " + cell_name(f.at.row, f.at.column) + ": " + e.what(), f.at, seq_);
    return;
  }
  put_text(f, text);
}

// Puts one formula with the result its cell keeps. A formula without a result to keep is listed as
// uncalculated.
void SheetFormulas::put_text(const Read& f, const std::string& text) {
  if (text.empty()) return;
  const int32_t row = f.at.row, column = f.at.column;
  std::optional<CellValue> result = f.result;
  // A text result that reads as a logical or an error value may be either (writers that keep
  // every result as text): the formula is calculated again instead, unless it cannot be.
  std::optional<CellValue> text_result;
  if (result && result->type() == CellType::String) {
    ErrorValue ev;
    const std::string_view t = result->as_string();
    if (t == "TRUE" || t == "FALSE" || parse_error_text(t, ev)) text_result = std::move(result), result.reset();
  }
  // A formula that is only an error value (what a deleted reference leaves) gives that error.
  ErrorValue literal;
  if (!result && parse_error_text(text, literal)) result = CellValue::error(literal);
  const auto warn = [&](const std::string& what) {
    book_.hold(BookCells::Formulas, WarningKind::Formula,
               "sheet \"" + ws_.name() + "\", cell " + cell_name(row, column) + ": the formula =" + formula_start(text) + what, f.at,
               seq_);
  };
  const auto keep_value = [&](const EngineError& e) {
    warn(std::string(" is kept as its value: ") + e.what());
    if (result || text_result) ws_.set_value(row, column, result ? *result : *text_result);
  };
  try {
    check_formula_length(text);
  } catch (const EngineError& e) {
    keep_value(e);
    return;
  }
  try {
    // A follower's text is its master's formula printed again, already in the engine's form (its
    // links renumbered once).
    ws_.load_formula(row, column, "=" + (f.text.empty() ? text : book_.file_formula(text)), result ? &*result : nullptr);
  } catch (const EngineError& e) {
    // Kept as written with its result, not calculated, as a call of a function the engine does
    // not have; but one naming a linked workbook (by its place among links, which those left out
    // change) keeps its value alone.
    if (text.find('[') != std::string::npos) {
      keep_value(e);
      return;
    }
    warn(std::string(" is kept as written, not calculated: ") + e.what());
    if (!result) result = std::move(text_result);
    ws_.load_unread_formula(row, column, text, result ? &*result : nullptr);
  }
  if (text_result && !result) {
    const Cell* c = ws_.find_cell(row, column);
    if (c && c->tree() && c->tree()->calls_unknown) {
      result = std::move(text_result);
      ws_.set_cached_value(row, column, *result);
    }
  }
  book_.note_unknown_calls(ws_, f.at);
  if (f.calculated_always) ws_.mark_calculated_always(row, column);
  if (f.shared >= 0) ws_.mark_shared(row, column);
  if (!result) book_.uncalculated.emplace_back(ws_.id(), f.at);
}

void SheetFormulas::add_array(const Area& area, std::string text, CellPos at, std::optional<CellValue> result) {
  Array& a = arrays_.emplace_back();
  a.area = area;
  a.text = std::move(text);
  if (result) a.results.emplace(std::make_pair(at.row, at.column), std::move(*result));
}

bool SheetFormulas::finish() {
  const bool out_of_order = out_of_order_;  // of the formulas as the part gives them
  for (Waiting& w : waiting_) {
    Read f;
    f.at = w.at;
    f.shared = w.shared;
    f.calculated_always = w.calculated_always;
    f.result = std::move(w.result);
    seq_ = w.seq;
    if (masters_->by_group.count(w.shared)) put_follower(f);
  }
  waiting_.clear();
  // An array's results are kept as the engine's calculation gives them: numbers stay doubles.
  std::vector<std::pair<CellPos, CellValue>> cached;
  for (Array& a : arrays_) put_array(a, cached);
  for (auto& [p, v] : cached) ws_.set_cached_value(p.row, p.column, v);
  const bool formulas_last = out_of_order || !arrays_.empty();
  arrays_.clear();
  masters_.reset();
  return formulas_last;
}

void SheetFormulas::put_array(Array& a, std::vector<std::pair<CellPos, CellValue>>& cached) {
  // The results of the array's other cells are their values, put before it (the cells the file
  // holds).
  ws_.for_each_cell(a.area, [&](int32_t r, int32_t c, const Cell& held) {
    if (held.has_formula() || held.value.is_empty()) return;
    const CellValue& v = held.value;  // a result's number is a double, as calculated
    a.results.try_emplace({r, c}, v.type() == CellType::Int ? CellValue::number(v.as_double()) : v);
  });
  const std::string where = "sheet \"" + ws_.name() + "\", array formula in " + area_name(a.area);
  try {
    check_formula_length(a.text);
    try {
      ws_.set_array_formula(a.area, "=" + book_.file_formula(a.text));
    } catch (const EngineError& e) {
      // one the parser refuses is kept as written, as a cell's is
      if (a.text.find('[') != std::string::npos) throw;
      ws_.load_unread_array_formula(a.area, a.text);
      book_.hold(BookCells::Arrays, WarningKind::Formula, where + ": kept as written, not calculated: " + e.what());
    }
  } catch (const EngineError& e) {
    book_.hold(BookCells::Arrays, WarningKind::Formula, where + ": kept as values: " + e.what());
    // A cell of an array made before (areas that overlap) keeps what that array gives it.
    Area other;
    for (auto& [pos, v] : a.results)
      if (!ws_.array_area(pos.first, pos.second, other)) ws_.set_value(pos.first, pos.second, v);
    return;
  }
  const CellPos first{a.area.first_row, a.area.first_column};
  book_.note_unknown_calls(ws_, first);
  bool all_cached = true;
  for (int32_t r = a.area.first_row; r <= a.area.last_row; ++r)
    for (int32_t c = a.area.first_column; c <= a.area.last_column; ++c) {
      auto it = a.results.find({r, c});
      if (it != a.results.end())
        cached.emplace_back(CellPos{r, c}, it->second);
      else
        all_cached = false;
    }
  if (!all_cached) book_.uncalculated.emplace_back(ws_.id(), first);
}

}  // namespace engine::files::xlsx
