// What the readers of a package's parts report of the workbook and its sheets, gathered before it
// becomes the model, in records shaped as liborcus's import interfaces (the workbook part's sheets,
// the styles part's formats, the sheet parts' cells).
#pragma once

#include <orcus/exception.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/byte_blocks.h"
#include "engine/xlsx/shared_strings_import.h"

struct zip;
#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"

namespace engine::files::xlsx {

namespace si = orcus::spreadsheet::iface;

// 16 bytes: every cell of a sheet is held until the sheet is built. The value is the one its kind
// names; a later value of the cell replaces it.
struct RawCell {
  union {
    double number = 0;
    uint32_t string;  // shared string index
    bool boolean;
  };
  uint32_t xf = 0;  // an index past the file's formats stays one (UINT32_MAX for a larger one)
  // Formula: the cell of a formula, whose result is the value `result` names (a string result is
  // one of the table's strings). Date: a number that the file wrote as a date (t="d"), a date
  // whatever its format.
  enum Kind : uint8_t { None,
                        Number,
                        String,
                        Bool,
                        Formula,
                        Date };
  Kind kind = None;
  bool has_xf = false;
  enum Result : uint8_t { NoResult,
                          NumberResult,
                          StringResult,
                          BoolResult };
  Result result = NoResult;
};
static_assert(sizeof(RawCell) == 16, "a staged cell is kept small: there is one per cell of the file");

// The cells a sheet reports, by position. They come in order, so they are kept in a list while
// they do, and in a map from the first one that does not. The list grows by blocks: it is never
// copied to grow, so a large sheet does not need its cells twice over.
class RawCells {
 public:
  using Key = std::pair<int32_t, int32_t>;
  RawCell& at(Key key) {
    if (map_.empty()) {
      if (list_.empty() || list_.back().first < key) return list_.emplace_back(key, RawCell()).second;
      if (list_.back().first == key) return list_.back().second;
      list_.for_each([&](const Entry& e) { map_.emplace_hint(map_.end(), e.first, e.second); });
      list_ = {};
    }
    auto last = std::prev(map_.end());
    if (last->first == key) return last->second;
    if (last->first < key) return map_.emplace_hint(map_.end(), key, RawCell())->second;
    return map_[key];
  }
  const RawCell* find(Key key) const {
    if (!map_.empty()) {
      auto it = map_.find(key);
      return it == map_.end() ? nullptr : &it->second;
    }
    return list_.find(key);
  }
  bool contains(Key key) const { return find(key) != nullptr; }
  // Each cell in position order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    if (map_.empty())
      list_.for_each([&](const Entry& e) { fn(e.first, e.second); });
    else
      for (const auto& [key, cell] : map_) fn(key, cell);
  }
  // Each cell in position order, let go of once `fn` has it: the cells are never all held twice,
  // here and where they are put. Empty afterwards.
  template <class Fn>
  void drain(Fn&& fn) {
    for (; !list_.empty(); list_.pop_front()) fn(list_.front().first, list_.front().second);
    for (; !map_.empty(); map_.erase(map_.begin())) fn(map_.begin()->first, map_.begin()->second);
  }

 private:
  using Entry = std::pair<Key, RawCell>;

  // Entries in order, in chunks of as many as a block of the sheet's cells holds: a chunk is let go
  // of whole once drained, in a piece of the size such a block takes (both 24 bytes a cell), so that
  // the cells put from the staged ones reuse the memory the staged ones leave (in the small pieces
  // of a deque it was left unused).
  class List {
   public:
    static constexpr size_t kChunk = size_t(BasicCellStore<Cell>::kBlockCells);
    bool empty() const { return chunks_.empty(); }
    Entry& back() { return chunks_.back().back(); }
    Entry& front() { return chunks_.front()[head_]; }
    Entry& emplace_back(const Key& key, const RawCell& cell) {
      if (chunks_.empty() || chunks_.back().size() == kChunk) {
        chunks_.emplace_back();
        chunks_.back().reserve(kChunk);
      }
      return chunks_.back().emplace_back(key, cell);
    }
    void pop_front() {
      if (++head_ < chunks_.front().size()) return;
      chunks_.pop_front();
      head_ = 0;
    }
    const RawCell* find(const Key& key) const {
      auto less = [](const Entry& e, const Key& k) { return e.first < k; };
      auto chunk = std::lower_bound(chunks_.begin(), chunks_.end(), key,
                                    [&](const std::vector<Entry>& c, const Key& k) { return less(c.back(), k); });
      if (chunk == chunks_.end()) return nullptr;
      auto first = chunk == chunks_.begin() ? chunk->begin() + std::ptrdiff_t(head_) : chunk->begin();
      auto it = std::lower_bound(first, chunk->end(), key, less);
      return it != chunk->end() && it->first == key ? &it->second : nullptr;
    }
    template <class Fn>
    void for_each(Fn&& fn) const {
      for (size_t i = 0; i < chunks_.size(); ++i)
        for (size_t j = i == 0 ? head_ : 0; j < chunks_[i].size(); ++j) fn(chunks_[i][j]);
    }

   private:
    std::deque<std::vector<Entry>> chunks_;
    size_t head_ = 0;  // the first entry of the first chunk not yet drained
  };

  List list_;
  std::map<Key, RawCell> map_;
};

// 32 bytes and its text's: a formula of the file, its text kept in its sheet's formula_texts; its
// result is kept in its cell (RawCell::result), which every formula cell has.
struct RawFormula {
  int32_t row = 0, column = 0;
  long shared = -1;
  const char* text_data = nullptr;
  uint32_t text_size = 0;
  bool calculated_always = false;  // ca
  std::string_view text() const { return {text_data, text_size}; }
};

struct RawArray {
  Area area;
  std::string text;
  std::map<std::pair<int32_t, int32_t>, CellValue> results;
};

class Import;
class PartReader;

// What one sheet reports; SheetProxy below is its import_sheet.
class SheetImport : public si::import_sheet_properties, public si::import_sheet_view {
 public:
  SheetImport(Import& doc, int index, std::string name) : doc_(doc), index_(index), name_(std::move(name)) {}

  void set_auto(ss::row_t row, ss::col_t col, sv s);
  RawCell& cell(ss::row_t row, ss::col_t col) { return cells.at({row, col}); }
  // A formula's text kept in formula_texts.
  void keep_formula_text(RawFormula& f, std::string_view text) {
    const std::string_view kept = formula_texts.keep(text);
    f.text_data = kept.data();
    f.text_size = uint32_t(kept.size());
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id);
  void set_value(ss::row_t row, ss::col_t col, double v) {
    RawCell& c = cell(row, col);
    c.kind = RawCell::Number;
    c.number = v;
  }
  void set_bool(ss::row_t row, ss::col_t col, bool v) {
    RawCell& c = cell(row, col);
    c.kind = RawCell::Bool;
    c.boolean = v;
  }
  void set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int h, int mi, double s);
  void set_format(ss::row_t row, ss::col_t col, size_t xf) {
    RawCell& c = cell(row, col);
    c.xf = xf > UINT32_MAX ? UINT32_MAX : uint32_t(xf);
    c.has_xf = true;
  }
  void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) {
    if (int64_t(r2 - r1 + 1) * (c2 - c1 + 1) > (1 << 20)) return;
    for (ss::row_t r = r1; r <= r2; ++r)
      for (ss::col_t c = c1; c <= c2; ++c) set_format(r, c, xf);
  }
  void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t n);
  // Makes the cell one of a formula, with its result (a text result joins the string table).
  void set_formula_result(ss::row_t row, ss::col_t col, const std::optional<CellValue>& result);

  // import_sheet_properties, import_sheet_view: the sheet reader keeps these in the sheet's extras.
  void set_column_width(ss::col_t, double, orcus::length_unit_t) override {}
  void set_column_hidden(ss::col_t, bool) override {}
  void set_row_height(ss::row_t, double, orcus::length_unit_t) override {}
  void set_row_hidden(ss::row_t, bool) override {}
  void set_merge_cell_range(const ss::range_t&) override {}
  void set_sheet_active() override {}
  void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
  void set_frozen_pane(ss::col_t, ss::row_t, const ss::address_t&, ss::sheet_pane_t) override {}
  void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

  Import& doc_;
  int index_;
  std::string name_;
  RawCells cells;
  std::deque<RawFormula> formulas;  // grows by blocks, as the cells
  ByteBlocks formula_texts;         // theirs, let go of once the sheet is built
  std::vector<RawArray> arrays;
  std::map<int32_t, double> row_height;
  std::map<int32_t, bool> row_hidden;
  std::vector<std::pair<std::string, std::string>> names;  // names of this sheet
};

// The import_array_formula and import_formula interfaces share method names; these adapters give
// each its own object so commit() knows which record it closes.
class ArrayAdapter : public si::import_array_formula {
 public:
  explicit ArrayAdapter(SheetImport& s) : s_(s) {}
  void set_range(const ss::range_t& r) override { a_.area = Area{r.first.row, r.first.column, r.last.row, r.last.column}; }
  void set_formula(ss::formula_grammar_t, sv f) override { a_.text = std::string(f); }
  void set_result_string(ss::row_t r, ss::col_t c, sv v) override {
    std::string text(v);
    decode_escapes(text);
    a_.results[{r, c}] = CellValue::string(text);
  }
  void set_result_value(ss::row_t r, ss::col_t c, double v) override {
    if (std::isfinite(v)) a_.results[{r, c}] = CellValue::number(v);
  }
  void set_result_bool(ss::row_t r, ss::col_t c, bool v) override { a_.results[{r, c}] = CellValue::boolean(v); }
  void set_result_empty(ss::row_t, ss::col_t) override {}
  void commit() override {
    s_.arrays.push_back(std::move(a_));
    a_ = RawArray();
  }

 private:
  SheetImport& s_;
  RawArray a_;
};

class FormulaAdapter : public si::import_formula {
 public:
  explicit FormulaAdapter(SheetImport& s) : s_(s) {}
  void set_position(ss::row_t r, ss::col_t c) override {
    f_.row = r;
    f_.column = c;
  }
  void set_formula(ss::formula_grammar_t, sv f) override { s_.keep_formula_text(f_, f); }
  void set_shared_formula_index(size_t i) override { f_.shared = long(i); }
  void set_result_string(sv v) override {
    std::string text(v);
    decode_escapes(text);
    result_ = CellValue::string(text);
  }
  void set_result_value(double v) override {
    if (std::isfinite(v)) result_ = CellValue::number(v);
  }
  void set_result_bool(bool v) override { result_ = CellValue::boolean(v); }
  void set_result_empty() override {}
  void commit() override {
    s_.set_formula_result(f_.row, f_.column, result_);
    s_.formulas.push_back(std::move(f_));
    f_ = RawFormula();
    result_.reset();
  }

 private:
  SheetImport& s_;
  RawFormula f_;
  std::optional<CellValue> result_;
};

class NameAdapter : public si::import_named_expression {
 public:
  explicit NameAdapter(std::vector<std::pair<std::string, std::string>>& out) : out_(out) {}
  void set_base_position(const ss::src_address_t&) override {}
  void set_named_expression(sv name, sv expr) override {
    name_ = std::string(name);
    expr_ = std::string(expr);
  }
  void set_named_range(sv name, sv range) override { set_named_expression(name, range); }
  void commit() override {
    if (!name_.empty()) out_.emplace_back(name_, expr_);
    name_.clear();
    expr_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>>& out_;
  std::string name_, expr_;
};

class SheetProxy : public si::import_sheet {
 public:
  explicit SheetProxy(std::unique_ptr<SheetImport> s)
      : s_(std::move(s)), array_(*s_), formula_(*s_), names_(s_->names) {}
  SheetImport& data() { return *s_; }
  ss::range_size_t get_sheet_size() const override { return {kMaxRow + 1, kMaxColumn + 1}; }
  si::import_sheet_view* get_sheet_view() override { return s_.get(); }
  si::import_sheet_properties* get_sheet_properties() override { return s_.get(); }
  si::import_named_expression* get_named_expression() override { return &names_; }
  si::import_array_formula* get_array_formula() override { return &array_; }
  si::import_formula* get_formula() override { return &formula_; }
  void set_auto(ss::row_t r, ss::col_t c, sv s) override { s_->set_auto(r, c, s); }
  void set_string(ss::row_t r, ss::col_t c, ss::string_id_t id) override { s_->set_string(r, c, id); }
  void set_value(ss::row_t r, ss::col_t c, double v) override { s_->set_value(r, c, v); }
  void set_bool(ss::row_t r, ss::col_t c, bool v) override { s_->set_bool(r, c, v); }
  void set_date_time(ss::row_t r, ss::col_t c, int y, int m, int d, int h, int mi, double s) override {
    s_->set_date_time(r, c, y, m, d, h, mi, s);
  }
  void set_format(ss::row_t r, ss::col_t c, size_t xf) override { s_->set_format(r, c, xf); }
  void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) override {
    s_->set_format(r1, c1, r2, c2, xf);
  }
  void fill_down_cells(ss::row_t r, ss::col_t c, ss::row_t n) override { s_->fill_down_cells(r, c, n); }

 private:
  std::unique_ptr<SheetImport> s_;
  ArrayAdapter array_;
  FormulaAdapter formula_;
  NameAdapter names_;
};

class Import : public si::import_factory,
               public SharedStringsImport,
               public si::import_global_settings,
               public si::import_reference_resolver {
 public:
  // import_factory
  si::import_global_settings* get_global_settings() override { return this; }
  si::import_shared_strings* get_shared_strings() override { return this; }
  si::import_named_expression* get_named_expression() override { return &names_adapter_; }
  si::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return this; }
  si::import_sheet* append_sheet(ss::sheet_t index, sv name) override {
    if (sheets.size() >= kMaxXlsxSheets)
      throw EngineError(ErrorKind::InvalidOperation, "the workbook names more than " + std::to_string(kMaxXlsxSheets) +
                                                       " sheets, the most an XLSX file holds");
    sheets.push_back(std::make_unique<SheetProxy>(std::make_unique<SheetImport>(*this, int(index), std::string(name))));
    return sheets.back().get();
  }
  si::import_sheet* get_sheet(sv name) override {
    for (auto& s : sheets)
      if (s->data().name_ == name) return s.get();
    return nullptr;
  }
  si::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && size_t(index) < sheets.size() ? sheets[size_t(index)].get() : nullptr;
  }
  void finalize() override {}

  // import_global_settings
  void set_origin_date(int y, int, int) override { date1904 = y == 1904; }
  void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar_ = g; }
  ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
  void set_character_set(orcus::character_set_t) override {}

  // import_reference_resolver
  ss::src_address_t resolve_address(sv a) override {
    ss::src_address_t r;
    r.sheet = 0;
    size_t bang = a.rfind('!');
    if (bang != sv::npos) a.remove_prefix(bang + 1);
    if (!parse_ref_cell(a, r.row, r.column)) throw orcus::invalid_arg_error("not a cell address: " + std::string(a));
    return r;
  }
  ss::src_range_t resolve_range(sv a) override {
    ss::src_range_t r;
    size_t bang = a.rfind('!');
    if (bang != sv::npos) a.remove_prefix(bang + 1);
    size_t colon = a.find(':');
    ss::src_address_t first = resolve_address(a.substr(0, colon));
    ss::src_address_t last = colon == sv::npos ? first : resolve_address(a.substr(colon + 1));
    r.first = first;
    r.last = last;
    return r;
  }

  std::vector<std::unique_ptr<SheetProxy>> sheets;
  std::vector<std::pair<std::string, std::string>> names;
  bool date1904 = false;

 private:
  NameAdapter names_adapter_{names};
  ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

// The strings of the shared strings part, and the runs of those made of runs, by index; the run
// properties without a model in `passed_over` (item -> kind).
void read_shared_strings(const PartReader& package, const std::string& part, SharedTexts& strings,
                         std::map<size_t, std::vector<RawRun>>& runs, std::map<std::string, std::string>& passed_over);
// A sheet part, read once as it inflates: its cells, formulas and row settings into the sheet's
// records, what it holds beside them into `extras`.
void read_sheet_part(const PartReader& package, const std::string& part, SheetImport& s, SheetExtras& extras);

inline void SheetImport::set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) {
  RawCell& c = cell(row, col);
  c.kind = RawCell::String;
  c.string = uint32_t(std::min<size_t>(id, UINT32_MAX));
}

inline void SheetImport::set_formula_result(ss::row_t row, ss::col_t col, const std::optional<CellValue>& result) {
  RawCell& c = cell(row, col);
  c.kind = RawCell::Formula;
  c.result = RawCell::NoResult;
  if (!result) return;
  if (result->type() == CellType::Double) {
    c.number = result->as_double();
    c.result = RawCell::NumberResult;
  } else if (result->type() == CellType::Bool) {
    c.boolean = result->as_bool();
    c.result = RawCell::BoolResult;
  } else if (result->type() == CellType::String && doc_.strings.size() < UINT32_MAX) {
    c.string = uint32_t(doc_.strings.size());
    doc_.strings.add(result->as_string());
    c.result = RawCell::StringResult;
  }
}

inline void SheetImport::fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t n) {
  const RawCell* found = cells.find({row, col});
  if (!found) return;
  RawCell c = *found;
  for (ss::row_t k = 1; k <= n; ++k) cells.at({row + k, col}) = c;
}

}  // namespace engine::files::xlsx
