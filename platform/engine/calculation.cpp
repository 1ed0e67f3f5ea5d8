// Calculation of a workbook's formulas, in four phases: the formula cells are indexed, each
// cell's dependencies on the others are found, the cells are put in dependency order (circular
// groups found on the way), and evaluated in that order. The first three make the plan, which is
// kept until a name or a sheet changes; a formula set in a cell is taken into it in place
// (CalcPlan::apply_edits), and so are rows and columns inserted or deleted
// (CalcPlan::follow_shift). A calculation evaluates only the formulas that
// read a cell changed since the last one (through the plan's index of what each formula reads),
// the volatile ones, and whatever reads those in turn, in the plan's order; the changes are kept
// by the workbook, so that a plan made again after a formula of one cell changed follows them too.
// The groups of formulas that read each other are circular only through the values their
// evaluations read: they are evaluated as they are read (CalcPlan::CircularRun).
// A workbook opened from a file holds the file's results: the formulas it left without one are
// evaluated alone, and a formula calling a function the engine does not have keeps its file's.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "engine/formula/evaluator.h"
#include "engine/formula/functions.h"
#include "engine/formula/references.h"
#include "engine/number_format.h"
#include "engine/sheet_shift.h"
#include "engine/workbook.h"

namespace engine {

using formula::ascii_lower;

namespace {

CellValue result_value(const formula::Scalar& s) {
  if (s.is_empty()) return CellValue::number(0);
  return formula::to_cell_value(s);
}

}  // namespace

// The workbook as the formula module sees it.
class Workbook::Calc : public formula::Context {
 public:
  explicit Calc(Workbook& wb) : wb_(wb), as_displayed_(!wb.calc_settings_.full_precision) {}

  // Told of each read of this workbook's cells before it is made, while the formulas of a circular
  // group are evaluated: those the read meets are evaluated first. A cell whose formula is being
  // evaluated reads as 0 (before_read is true when the area holds one, `evaluating` tells which),
  // so that what a group gives follows from the values it reads alone.
  struct ReadHook {
    virtual bool before_read(int sheet_id, const Area& area) = 0;
    virtual bool evaluating(int sheet_id, int32_t row, int32_t column) const = 0;
  };
  ReadHook* set_read_hook(ReadHook* hook) {
    std::swap(hook, hook_);
    return hook;
  }

  int sheet_id(std::string_view name) const override { return wb_.sheet_names().sheet_id(name); }
  std::string sheet_name(int id) const override { return wb_.sheet_names().sheet_name(id); }
  void span_sheets(int first_id, int last_id, std::vector<int>& out) const override {
    wb_.sheet_names().span_sheets(first_id, last_id, out);
  }

  formula::Scalar cell_value(int sheet_id, int32_t row, int32_t column) override {
    if (sheet_id < -1) {
      const ExternalSheet* e = external(sheet_id);
      auto found = e ? e->cells.find({row, column}) : decltype(e->cells.end())();
      return e && found != e->cells.end() ? formula::to_scalar(found->second) : formula::Scalar::err(ErrorValue::Ref);
    }
    Worksheet* s = sheet(sheet_id);
    if (!s) return formula::Scalar::err(ErrorValue::Ref);
    if (hook_ && hook_->before_read(sheet_id, Area::cell(row, column))) return formula::Scalar::num(0);
    const Cell* c = find(*s, {row, column});
    return c ? read(*s, row, column, c->value) : formula::Scalar::empty();
  }

  void for_each_cell(int sheet_id, const Area& area,
                     const std::function<void(int32_t, int32_t, const formula::Scalar&)>& fn) override {
    if (sheet_id < -1) {
      if (const ExternalSheet* e = external(sheet_id))
        for (auto it = e->cells.lower_bound({area.first_row, area.first_column});
             it != e->cells.end() && it->first.first <= area.last_row; ++it)
          if (area.contains(it->first.first, it->first.second) && !it->second.is_empty())
            fn(it->first.first, it->first.second, formula::to_scalar(it->second));
      return;
    }
    Worksheet* s = sheet(sheet_id);
    if (!s) return;
    const ReadHook* evaluating = hook_ && hook_->before_read(sheet_id, area) ? hook_ : nullptr;
    s->for_each_cell(area, [&](int32_t r, int32_t c, const Cell& cell) {
      if (evaluating && evaluating->evaluating(sheet_id, r, c))
        fn(r, c, formula::Scalar::num(0));
      else if (!cell.value.is_empty())
        fn(r, c, read(*s, r, c, cell.value));
    });
  }

  bool used_area(int sheet_id, Area& out) override {
    if (sheet_id < -1) {
      const ExternalSheet* e = external(sheet_id);
      if (!e || e->cells.empty()) return false;
      out = Area::cell(e->cells.begin()->first.first, e->cells.begin()->first.second);
      out.last_row = e->cells.rbegin()->first.first;
      for (const auto& [at, value] : e->cells) {
        out.first_column = std::min(out.first_column, at.second);
        out.last_column = std::max(out.last_column, at.second);
      }
      return true;
    }
    Worksheet* s = sheet(sheet_id);
    return s && s->used_area(out);
  }

  bool find_name(std::string_view name, int host_sheet, int qualifier, NameTarget& out) override {
    if (qualifier < -1) {  // a name of a linked workbook: its own, else one of the sheet it was used from
      int sheet = -1;
      const ExternalLink* link = wb_.external_of_id(qualifier, &sheet);
      if (!link) return false;
      const std::string l = ascii_lower(name);
      for (const ExternalName& n : link->names)
        if (n.sheet == sheet && ascii_lower(n.name) == l) {
          out.formula = n.parsed.get();
          out.host.sheet_id = link->id;
          return true;
        }
      return false;
    }
    const DefinedName* n = lookup(name, host_sheet, qualifier);
    if (!n) return false;
    out.formula = n->refers_to.get();
    out.host.sheet_id = n->scope_sheet_id >= 0 ? n->scope_sheet_id : host_sheet;
    return true;
  }

  DateSystem date_system() const override { return wb_.date_system_; }
  double now_serial() override { return wb_.now_serial(); }
  // None while a read can evaluate formulas (a read hook): an index in use could be dropped.
  formula::LookupCache* lookups() override {
    if (hook_) return nullptr;
    if (!wb_.lookups_) wb_.lookups_ = std::make_shared<formula::LookupCache>();
    return wb_.lookups_.get();
  }
  bool row_hidden(int sheet_id, int32_t row) override {
    Worksheet* s = sheet_id >= 0 ? sheet(sheet_id) : nullptr;
    return s && s->is_row_hidden(row);
  }
  bool calls_subtotal(int sheet_id, int32_t row, int32_t column) override {
    Worksheet* s = sheet_id >= 0 ? sheet(sheet_id) : nullptr;
    const Cell* c = s ? find(*s, {row, column}) : nullptr;
    if (!c || !c->has_formula()) return false;
    formula::Formula scratch;
    return formula::calls_function(c->formula_at({row, column}, scratch).root, "SUBTOTAL");
  }
  // A formula's result was written into a cell.
  void written(int sheet_id, int32_t row, int32_t column) {
    if (wb_.lookups_) wb_.lookups_->cell_changed(sheet_id, row, column);
  }

  const DefinedName* lookup(std::string_view name, int host_sheet, int qualifier) const {
    if (qualifier < -1) return nullptr;  // a linked workbook's: its values are constants
    std::string l = ascii_lower(name);
    long i = wb_.find_name_id(l, qualifier >= 0 ? qualifier : host_sheet);
    if (i < 0 && qualifier < 0 && host_sheet >= 0) i = wb_.find_name_id(l, -1);
    return i < 0 ? nullptr : &wb_.names_[size_t(i)];
  }

 private:
  Worksheet* sheet(int id) {
    if (id != last_sheet_id_) {
      last_sheet_ = wb_.sheet_by_id(id);
      last_sheet_id_ = id;
    }
    return last_sheet_;
  }

  const ExternalSheet* external(int id) const {
    int index = -1;
    const ExternalLink* link = wb_.external_of_id(id, &index);
    return link && index >= 0 ? &link->sheets[size_t(index)] : nullptr;
  }

  // A cell's value as formulas read it: with the precision as displayed, a number as its format
  // shows it.
  formula::Scalar read(const Worksheet& s, int32_t row, int32_t column, const CellValue& v) const {
    if (!as_displayed_ || v.type() != CellType::Double) return formula::to_scalar(v);
    return formula::to_scalar(CellValue::number(as_displayed(v.as_double(), s.number_format(row, column), wb_.date_system_)));
  }

  // The store keeps the place of its last search: the cells read next to it (the row above, the
  // cell beside) are found without one.
  static const Cell* find(Worksheet& s, CellPos p) { return s.cells_.find(p); }

  Workbook& wb_;
  const bool as_displayed_;
  ReadHook* hook_ = nullptr;
  int last_sheet_id_ = -1;
  Worksheet* last_sheet_ = nullptr;
};

namespace {

// What the calculation settings say of circular references: calculated `count` times at most, until
// no number changes by more than `max_change`, when `on`.
struct Iteration {
  bool on = false;
  int32_t count = 100;
  double max_change = 0.001;
  bool settled(const CellValue& before, const CellValue& after) const {
    if (before.is_numeric() && after.is_numeric()) return std::fabs(after.as_double() - before.as_double()) <= max_change;
    return before == after;
  }
};

}  // namespace

// The plan holds pointers to the formula cells: a sheet's cell store tells when it moved one, and
// any change to a formula cell drops the plan.
struct Workbook::CalcPlan {
  // 24 bytes: a plan is kept beside the cells. The formula is beside the cell, so that finding
  // what it reads and evaluating it do not wait for the cell's memory (which the result is written
  // into). An item's sheet is that of its range of items.
  struct Item {
    Cell* cell;
    const CellFormula* formula;
    CellPos pos;
    // How far the cell stands from the cell its tree was parsed for (an array formula's first).
    CellPos offset() const { return {pos.row - formula->origin.row, pos.column - formula->origin.column}; }
  };
  std::vector<Item> items;
  // The items in calculation order, each group of items after the groups it reads; while the plan
  // is made, group g is order[group_start[g] .. group_start[g + 1]).
  std::vector<uint32_t> order;
  std::vector<uint32_t> group_start{0};
  std::vector<char> circular;  // per group: its cells read each other
  bool has_arrays = false;
  // Per sheet, its items: they come in row order from the cell store.
  struct SheetItems {
    Worksheet* sheet;
    int sheet_id;
    uint32_t first, last;
  };
  std::vector<SheetItems> sheet_items;

  Worksheet* sheet_of(uint32_t item) const {
    if (item >= base_nodes && base_nodes > 0) return added_sheets[item - base_nodes];
    if (sheet_items.size() == 1) return sheet_items[0].sheet;
    auto it = std::upper_bound(sheet_items.begin(), sheet_items.end(), item,
                               [](uint32_t i, const SheetItems& s) { return i < s.first; });
    return std::prev(it)->sheet;
  }

  // Per sheet, formula cells sorted by (column, row) to find those inside an area quickly; the
  // cells of an array formula all stand for its first cell.
  struct Entry {
    int32_t column, row;
    uint32_t item;
    bool operator<(const Entry& o) const { return column != o.column ? column < o.column : row < o.row; }
  };
  // One sheet's entries sorted by (column, row), and where each column's entries start.
  struct SheetCells {
    std::vector<Entry> entries;
    std::vector<uint32_t> column_start;  // column c: entries[column_start[c] .. column_start[c + 1])

    // Up to the last column holding an entry, so that a sheet costs what its formulas take.
    void count_columns() {
      int32_t last = -1;
      for (const Entry& e : entries) last = std::max(last, e.column);
      column_start.assign(size_t(last) + 2, 0);
      for (const Entry& e : entries) ++column_start[size_t(e.column) + 1];
      for (size_t c = 1; c < column_start.size(); ++c) column_start[c] += column_start[c - 1];
    }
    // The first entry at or after (column, row). Columns mostly hold runs of rows without gaps,
    // where the row's place is found at once.
    std::vector<Entry>::const_iterator lower_bound(int32_t column, int32_t row) const {
      if (size_t(column) + 1 >= column_start.size()) return entries.end();
      auto first = entries.begin() + column_start[size_t(column)];
      auto last = entries.begin() + column_start[size_t(column) + 1];
      if (first == last || row <= first->row) return first;
      const int64_t guess = int64_t(row) - first->row;
      if (guess < last - first && first[guess].row == row) return first + guess;
      return std::lower_bound(first, last, Entry{column, row, 0});
    }
  };
  // Made for finding the dependencies, not kept with the plan.
  using SheetIndex = std::map<int, SheetCells>;

  struct AreaKey {
    int sheet_id;
    Area area;
    bool operator<(const AreaKey& o) const {
      return std::tie(sheet_id, area.first_row, area.first_column, area.last_row, area.last_column) <
             std::tie(o.sheet_id, o.area.first_row, o.area.first_column, o.area.last_row, o.area.last_column);
    }
  };

  // What each formula reads, from the cell's side: single cells in runs, and the distinct areas of
  // several cells with the items that read each (area a: area_readers[area_start[a] ..
  // area_start[a + 1])). A run is what a formula filled along a column reads through one of its
  // references: item first_item + t * step reads the cell (row + t, column) when `moving`, the
  // cell (row, column) otherwise, for t below count. A read of its own is a run of one.
  struct ReadRun {
    int32_t sheet_id, column, row;
    uint32_t count : 31, moving : 1;
    uint32_t first_item, step;
    int32_t last_row() const { return moving ? row + int32_t(count) - 1 : row; }
    uint32_t last_item() const { return first_item + (count - 1) * step; }
    bool operator<(const ReadRun& o) const { return std::tie(sheet_id, column, row) < std::tie(o.sheet_id, o.column, o.row); }
  };
  std::vector<ReadRun> read_runs;  // sorted by sheet, column and row
  // Per run, the last row read by it and the runs before it in its column: the runs holding a
  // cell are found from the last one starting at or above it, back while this reaches the cell.
  std::vector<int32_t> runs_reach;
  std::vector<AreaKey> read_areas;
  std::vector<uint32_t> area_start, area_readers;
  // The readers while they are gathered, formula by formula (add_readers, finish_readers).
  struct ReadersMade {
    std::map<AreaKey, uint32_t> area_ids;                   // read_areas by area
    std::vector<std::pair<uint32_t, uint32_t>> area_reads;  // (area, item)
    // The runs that may go on, by the reader's column and what it reads: the cell moved from the
    // reader (`fixed` 0) or the cell itself (`fixed` 1). Bounded: past kOpenRuns it starts again.
    struct OpenKey {
      int32_t sheet_id, reader_column, row, column, fixed;
      bool operator==(const OpenKey& o) const {
        return sheet_id == o.sheet_id && reader_column == o.reader_column && row == o.row && column == o.column &&
               fixed == o.fixed;
      }
    };
    struct OpenHash {
      size_t operator()(const OpenKey& k) const {
        uint64_t h = uint64_t(uint32_t(k.sheet_id)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ uint32_t(k.reader_column)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ uint32_t(k.row)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (uint64_t(uint32_t(k.column)) << 1 | uint32_t(k.fixed))) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
      }
    };
    // A table of open addressing: at most half its slots taken, a key within kProbes of its
    // hash's slot (where none is free there, the table starts again), grown by doubling up to
    // kSlots.
    static constexpr size_t kOpenRuns = 8192, kSlots = 2 * kOpenRuns, kProbes = 16;
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Slot {
      OpenKey key;
      uint32_t run;
    };
    std::vector<Slot> open;
    size_t open_used = 0;
    const uint32_t* find_open(const OpenKey& k) const {
      if (open.empty()) return nullptr;
      const size_t mask = open.size() - 1;
      for (size_t i = OpenHash()(k) & mask, n = 0; n < kProbes; i = (i + 1) & mask, ++n) {
        if (open[i].run == kFree) return nullptr;
        if (open[i].key == k) return &open[i].run;
      }
      return nullptr;
    }
    void put_open(const OpenKey& k, uint32_t run) {
      if (2 * (open_used + 1) > open.size()) {
        if (open.size() >= kSlots) {
          clear_open();
        } else {
          std::vector<Slot> was(std::max<size_t>(64, 2 * open.size()), Slot{{}, kFree});
          was.swap(open);
          open_used = 0;
          for (const Slot& slot : was)
            if (slot.run != kFree) put_open(slot.key, slot.run);
        }
      }
      const size_t mask = open.size() - 1;
      for (size_t i = OpenHash()(k) & mask, n = 0; n < kProbes; i = (i + 1) & mask, ++n) {
        if (open[i].run == kFree) ++open_used;
        if (open[i].run == kFree || open[i].key == k) {
          open[i] = {k, run};
          return;
        }
      }
      clear_open();  // keys that crowd one place
      put_open(k, run);
    }
    void clear_open() {
      std::fill(open.begin(), open.end(), Slot{{}, kFree});
      open_used = 0;
    }
    // Per reader column (a few by their index), the runs the last formula there went on, read by
    // read: the formula below it of the same tree mostly goes on with them, found without a look.
    struct ColumnRuns {
      int32_t column = -1;
      const CellFormula* tree = nullptr;
      std::vector<uint32_t> runs;
    };
    std::array<ColumnRuns, 64> columns;
  };
  // The dependency graph reversed: node v's dependents are dependents[dependent_start[v] ..
  // dependent_start[v + 1]). Edits and shifts leave stale edges (to formulas that no longer read
  // the node), which only make a walk reach more.
  std::vector<uint32_t> dependent_start, dependents;
  // Per node, the key of its place in the order of calculation: item order[k] has slot_key(k) as
  // the plan was made; an item an edit placed again has a key between two slots' (`moved_keys`),
  // which leaves its slot empty. 0: a shared area, or an item not placed.
  //
  // The invariant of the plan, which every edit keeps and check_invariant() checks:
  //   1. Order: outside circular groups, an item's key is above the key of every item whose cell
  //      its formula reads (directly, through a name or through a shared area).
  //   2. Readers: every cell an item's formula reads lists the item among its readers (read_runs,
  //      read_areas, or the edit_* indexes), at the place where the cell now stands.
  //   3. Places: a sheet's items from sheet_items are sorted by (row, column); a live item (one with
  //      a formula) stands where its cell is, holds that cell and its tree, and is the one live item
  //      of its place. An emptied item keeps a place that keeps the order (it may share a live
  //      item's place, or stand beside the sheet's cells).
  //   4. Lists: volatile_items, derived_items and unknown_items are sorted, each item once (an
  //      item edited again is not listed again).
  std::vector<uint64_t> key;
  std::map<uint64_t, uint32_t> moved_keys;
  static uint64_t slot_key(uint32_t k) { return uint64_t(k + 1) << 32; }
  uint32_t item_of_key(uint64_t k) const {
    return (k & 0xFFFFFFFFu) == 0 ? order[uint32_t(k >> 32) - 1] : moved_keys.find(k)->second;
  }
  // The nodes as the plan was made: its items, then its shared areas. The items formulas put since
  // come after them (the shared areas' places in `items` are empty items then).
  uint32_t base_nodes = 0;
  bool is_item(uint32_t v) const { return v < items.size() && items[v].formula; }
  // What the formulas put since the plan was made add to it: the dependents of a node beside those
  // it was made with (has_extra per node), what the formulas read from the cells' side, and where
  // the items added stand.
  std::unordered_map<uint32_t, std::vector<uint32_t>> extra_dependents;
  std::vector<char> has_extra;
  struct CellKey {
    int sheet_id;
    CellPos p;
    bool operator==(const CellKey& o) const { return sheet_id == o.sheet_id && p == o.p; }
  };
  struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
      uint64_t h = (uint64_t(uint32_t(k.sheet_id)) * 0x9E3779B97F4A7C15ull) ^ uint32_t(k.p.row);
      h = (h * 0x9E3779B97F4A7C15ull) ^ uint32_t(k.p.column);
      h *= 0x9E3779B97F4A7C15ull;
      return size_t(h ^ (h >> 29));
    }
  };
  std::unordered_map<CellKey, std::vector<uint32_t>, CellKeyHash> edit_cell_readers;
  std::vector<std::pair<AreaKey, uint32_t>> edit_area_readers;
  std::unordered_map<CellKey, uint32_t, CellKeyHash> added_at;
  std::vector<Worksheet*> added_sheets;  // per item added (from base_nodes)
  // Formula cells set, changed or cleared since the last calculation, and since the plan was made.
  std::vector<CellKey> edits;
  size_t edited = 0;
  // Per item, whether its group is circular: kFirstOfGroup for the group's first in calculation
  // order, 1 for the others.
  std::vector<char> item_circular;
  static constexpr char kFirstOfGroup = 2;
  // Per item of a circular group, whether its last evaluation read a cell of the group whose
  // formula was being evaluated (CircularRun): the cells on a circular reference.
  mutable std::vector<char> found_circular;
  bool circular_evaluated = false;       // found_circular holds what the plan's evaluations found
  std::vector<uint32_t> circular_items;  // in calculation order
  std::vector<uint32_t> volatile_items;  // calculated at every calculation
  // The items whose formulas (or the names they use) call SUBTOTAL, each with a sheet it reads, as
  // (item, sheet id) sorted: they are calculated again when rows of that sheet are hidden or shown.
  std::vector<std::pair<uint32_t, int>> subtotal_items;
  // The items whose formulas (or the names they use) call a function the engine does not have,
  // sorted: a cell of theirs that holds its file's result keeps it while nothing it reads changed.
  std::vector<uint32_t> unknown_items;
  mutable bool unknown_calculated = false;  // such a file's result was calculated
  // Per node, while a calculation of changes walks: reached (kReached), or reached through what it
  // reads (kReads).
  std::vector<char> reached;
  static constexpr char kReached = 1, kReads = 2;

  // The formulas are walked in an order of their own, each formula and its tree apart in memory:
  // the walk at the k-th of n items asks for what comes a few items later, each level once the
  // level before it has arrived.
  template <typename ItemAt>
  void prefetch_ahead(uint32_t k, uint32_t n, ItemAt&& item_at) const {
    if (k + 24 < n) __builtin_prefetch(items[item_at(k + 24)].formula);
    if (k + 12 < n) {
      const formula::Node& root = items[item_at(k + 12)].formula->formula.root;
      if (!root.children.empty()) __builtin_prefetch(root.children.data());
    }
  }

  // Phase 1: the formula cells of every sheet, and the index of where they are. The store's
  // formula cells are walked by column, which gives the index's order; the items are put in row order by a
  // counting sort on the row (stable: by column within a row), while the rows are at most
  // kRowsPerCell a formula cell (and kRowsKept more), else by a sort.
  static constexpr size_t kRowsPerCell = 4, kRowsKept = 1024;
  void index_cells(Workbook& wb, SheetIndex& by_sheet) {
    std::vector<Cell*> cells;  // of the entries
    std::vector<uint32_t> next;
    for (auto& s : wb.sheets_) {
      SheetCells& index = by_sheet[s->id()];
      bool members = false;
      const uint32_t first = uint32_t(items.size());
      cells.clear();
      int32_t low = kMaxRow, high = 0;
      s->cells_.read_formula_cells([&](CellPos p, Cell& c) {
        if (c.kind() == FormulaKind::ArrayMember) {
          members = true;
          return;
        }
        index.entries.push_back({p.column, p.row, 0});
        cells.push_back(&c);
        low = std::min(low, p.row);
        high = std::max(high, p.row);
        has_arrays = has_arrays || c.kind() == FormulaKind::ArrayAnchor;
      });
      const size_t n = cells.size();
      if (n == 0) continue;
      items.resize(first + n);
      const size_t rows = size_t(high - low) + 1;
      if (rows <= kRowsPerCell * n + kRowsKept) {
        next.assign(rows + 1, 0);
        for (const Entry& e : index.entries) ++next[size_t(e.row - low) + 1];
        for (size_t r = 1; r <= rows; ++r) next[r] += next[r - 1];
        for (size_t k = 0; k < n; ++k) index.entries[k].item = first + next[size_t(index.entries[k].row - low)]++;
      } else {  // rows far apart: a sort of the entries' places by row
        next.resize(n);
        for (size_t k = 0; k < n; ++k) next[k] = uint32_t(k);
        std::stable_sort(next.begin(), next.end(),
                         [&](uint32_t a, uint32_t b) { return index.entries[a].row < index.entries[b].row; });
        for (size_t k = 0; k < n; ++k) index.entries[next[k]].item = first + uint32_t(k);
      }
      for (size_t k = 0; k < n; ++k) {
        const Entry& e = index.entries[k];
        items[e.item] = {cells[k], cells[k]->formula_, {e.row, e.column}};
      }
      sheet_items.push_back({s.get(), s->id(), first, uint32_t(items.size())});
      index.count_columns();
      if (!members) continue;
      std::vector<Entry> member_entries;
      s->cells_.read_formula_cells([&](CellPos p, const Cell& c) {
        if (c.kind() == FormulaKind::ArrayMember) {
          const CellPos first = c.formula_host(p);
          auto it = index.lower_bound(first.column, first.row);
          if (it != index.entries.end() && it->column == first.column && it->row == first.row)
            member_entries.push_back({p.column, p.row, it->item});
        }
      });
      index.entries.insert(index.entries.end(), member_entries.begin(), member_entries.end());
      std::sort(index.entries.begin(), index.entries.end());
      index.count_columns();
    }
  }

  // The areas an item's formula reads (its references moved to its cell, those of the names it
  // uses, the values areas of SUMIF and AVERAGEIF) into `reads`; true when what it reads is known
  // only as it is evaluated (it is calculated every time), or it is volatile.
  struct ReadScratch {
    std::vector<const formula::Ref*> refs;
    std::vector<const formula::Node*> names;
    std::set<const DefinedName*> seen;
    // What the last item's tree holds, for the next item: cells of one shape share one tree, and
    // come one after another along their row.
    const CellFormula* tree = nullptr;
    std::vector<const formula::Ref*> tree_refs;
    std::vector<const formula::Node*> tree_names;
    bool tree_values_calls = false;  // SUMIF or AVERAGEIF with values
    bool calls_unknown = false;      // of the last item: it or a name it uses calls an unknown function
    bool calls_subtotal = false;     // of the last item: it or a name it uses calls SUBTOTAL
    // Of the last item: what it reads does not follow its references through a shift (SUMIF's values,
    // as large as its criteria's area; a span of sheets, which stays as written).
    bool derived = false;
    std::vector<int> span;  // the sheets of a span of sheets read
  };
  static bool reads_of(Calc& ctx, const Worksheet& sheet, const Item& item, ReadScratch& x, std::vector<AreaKey>& reads) {
    const CellFormula* tree = item.formula;
    const formula::Formula& f = tree->formula;
    if (tree != x.tree) {
      x.tree = tree;
      x.tree_refs.clear();
      x.tree_names.clear();
      formula::collect_references(f.root, x.tree_refs, x.tree_names);
      x.tree_values_calls = has_values_calls(f.root);
    }
    // The cell's references are its tree's moved to it; those of names stand as they are. Each
    // read is written in place (a key made aside and copied in stalls on its own store).
    const CellPos offset = item.offset();
    auto add_read = [&reads, &ctx, &x](const formula::Ref& r, const Area& area) {
      if (r.last_sheet_id >= 0) {  // a span of sheets: its area on each (which no shift moves)
        x.derived = true;
        ctx.span_sheets(r.sheet_id, r.last_sheet_id, x.span);
        for (int id : x.span) reads.push_back(AreaKey{id, area});
        return;
      }
      AreaKey& key = reads.emplace_back();
      key.sheet_id = r.sheet_id;
      key.area = area;
    };
    reads.clear();
    x.calls_unknown = f.calls_unknown;
    x.calls_subtotal = f.calls_subtotal;
    x.derived = x.tree_values_calls;
    if (x.tree_names.empty()) {  // most formulas: their own references alone
      for (const formula::Ref* r : x.tree_refs) add_read(*r, formula::moved_area(*r, offset.row, offset.column));
      return (x.tree_values_calls && !values_areas(f.root, offset, reads)) || f.is_volatile;
    }
    x.refs = x.tree_refs;
    x.names = x.tree_names;
    x.seen.clear();
    const size_t own_refs = x.refs.size();
    for (size_t k = 0; k < x.names.size(); ++k) {
      const DefinedName* d = ctx.lookup(x.names[k]->text, sheet.id(), x.names[k]->name_sheet_id);
      if (!d || !x.seen.insert(d).second) continue;
      formula::collect_references(d->refers_to->root, x.refs, x.names);
    }
    for (size_t k = 0; k < x.refs.size(); ++k)
      add_read(*x.refs[k], k < own_refs ? formula::moved_area(*x.refs[k], offset.row, offset.column) : x.refs[k]->area);
    bool always = (x.tree_values_calls && !values_areas(f.root, offset, reads)) || f.is_volatile;
    for (const DefinedName* d : x.seen) {
      always = !values_areas(d->refers_to->root, {0, 0}, reads) || d->refers_to->is_volatile || always;
      x.calls_unknown = x.calls_unknown || d->refers_to->calls_unknown;
      x.calls_subtotal = x.calls_subtotal || d->refers_to->calls_subtotal;
      x.derived = x.derived || has_values_calls(d->refers_to->root);
    }
    return always;
  }

  // Phase 2: for each item the items whose cells its formula (and the names it uses) reads, as
  // node i's targets[start[i] .. start[i + 1]). An area holding many formula cells becomes a node
  // of its own after the items, shared by every formula that reads the same area, so that a
  // thousand lookups over one table cost a thousand edges and not ten million.
  // `readers`: what each formula reads is indexed from the cells' side too, in the same pass.
  void find_dependencies(Calc& ctx, const SheetIndex& by_sheet, std::vector<uint32_t>& start,
                         std::vector<uint32_t>& targets, ReadersMade& readers) {
    constexpr size_t kShared = 16;                    // formula cells from which an area is a node of its own
    std::map<AreaKey, uint32_t> area_nodes;           // shared areas and their node
    std::vector<std::vector<uint32_t>> area_targets;  // the targets of each area node
    ReadScratch scratch;
    std::vector<AreaKey> reads;  // of one item
    std::vector<uint32_t> found;
    int last_sheet_id = -1;  // the sheet of the last read, and its index (null without formulas)
    const SheetCells* last_cells = nullptr;
    const uint32_t n = uint32_t(items.size());
    start.assign(1, 0);
    targets.clear();
    for (uint32_t k = 0; k < n; ++k) {
      prefetch_ahead(k, n, [](uint32_t i) { return i; });
      const Item& item = items[k];
      if (reads_of(ctx, *sheet_of(k), item, scratch, reads)) volatile_items.push_back(k);
      if (scratch.calls_unknown) unknown_items.push_back(k);
      if (scratch.calls_subtotal) add_subtotal_item(k, reads);
      if (scratch.derived) derived_items.push_back(k);
      add_readers(readers, k, reads);
      const size_t first = targets.size();
      for (const AreaKey& key : reads) {
        if (key.sheet_id != last_sheet_id) {  // reads keep to one sheet mostly
          auto sit = by_sheet.find(key.sheet_id);
          last_sheet_id = key.sheet_id;
          last_cells = sit == by_sheet.end() ? nullptr : &sit->second;
        }
        if (!last_cells) continue;
        const SheetCells& cells = *last_cells;
        const Area& area = key.area;
        if (area.is_single_cell()) {  // most reads: one cell, a formula's or not
          auto e = cells.lower_bound(area.first_column, area.first_row);
          if (e != cells.entries.end() && e->column == area.first_column && e->row == area.first_row)
            targets.push_back(e->item);
          continue;
        }
        auto shared = area_nodes.find(key);
        if (shared != area_nodes.end()) {
          targets.push_back(shared->second);
          continue;
        }
        found.clear();
        formula_cells_in(cells, area, found);
        if (found.size() < kShared) {
          targets.insert(targets.end(), found.begin(), found.end());
          continue;
        }
        const uint32_t node = n + uint32_t(area_targets.size());
        area_nodes.emplace(key, node);
        area_targets.push_back(found);
        targets.push_back(node);
      }
      if (targets.size() - first == 2) {  // most formulas read two cells or areas
        uint32_t& a = targets[first];
        uint32_t& b = targets[first + 1];
        if (a == b)
          targets.pop_back();
        else if (b < a)
          std::swap(a, b);
      } else if (targets.size() - first > 2) {
        std::sort(targets.begin() + long(first), targets.end());
        targets.erase(std::unique(targets.begin() + long(first), targets.end()), targets.end());
      }
      start.push_back(uint32_t(targets.size()));
    }
    for (auto& t : area_targets) {
      if (!std::is_sorted(t.begin(), t.end())) std::sort(t.begin(), t.end());
      t.erase(std::unique(t.begin(), t.end()), t.end());
      targets.insert(targets.end(), t.begin(), t.end());
      start.push_back(uint32_t(targets.size()));
    }
  }

  // What each formula reads, from the cells' side.
  void add_readers(ReadersMade& made, uint32_t self, const std::vector<AreaKey>& reads) {
    const CellPos at = items[self].pos;
    ReadersMade::ColumnRuns& last = made.columns[size_t(at.column) % made.columns.size()];
    const bool same = last.column == at.column && last.tree == items[self].formula && last.runs.size() == reads.size();
    if (!same) {
      last.column = at.column;
      last.tree = items[self].formula;
      last.runs.assign(reads.size(), UINT32_MAX);
    }
    for (size_t k = 0; k < reads.size(); ++k) {
      const AreaKey& key = reads[k];
      if (key.area.is_single_cell()) {
        const int32_t row = key.area.first_row, column = key.area.first_column;
        uint32_t& run = last.runs[k];
        if (run == UINT32_MAX || !(goes_on(run, self, key.sheet_id, row, column, true) ||
                                   goes_on(run, self, key.sheet_id, row, column, false)))
          run = add_cell_reader(made, self, at, key.sheet_id, row, column);
        continue;
      }
      auto watched = made.area_ids.emplace(key, uint32_t(read_areas.size()));
      if (watched.second) read_areas.push_back(key);
      made.area_reads.emplace_back(watched.first->second, self);
    }
  }
  // Whether the read of a cell by an item goes on a run (`moving`: the run reads the cell below the
  // last one's), which takes it.
  bool goes_on(uint32_t index, uint32_t self, int sheet_id, int32_t row, int32_t column, bool moving) {
    ReadRun& run = read_runs[index];
    if (run.count > 1 && bool(run.moving) != moving) return false;
    if (run.sheet_id != sheet_id || run.column != column || row != (moving ? run.row + int32_t(run.count) : run.row))
      return false;
    if (run.last_item() >= self) return run.last_item() == self && !moving;  // read twice by one formula
    if (run.count == 1) {
      run.step = self - run.first_item;
      run.moving = moving;
    } else if (self - run.last_item() != run.step) {
      return false;
    }
    if (run.count == 0x7FFFFFFF) return false;
    ++run.count;
    return true;
  }
  // The read of a cell by an item, added to the run it goes on (the same reference of the formula
  // one row up, or the same cell read from one row up), or as a run of its own; the run's index.
  uint32_t add_cell_reader(ReadersMade& made, uint32_t self, CellPos at, int sheet_id, int32_t row, int32_t column) {
    const ReadersMade::OpenKey moved{sheet_id, at.column, row - at.row, column - at.column, 0};
    const ReadersMade::OpenKey fixed{sheet_id, at.column, row, column, 1};
    if (const uint32_t* found = made.find_open(moved); found && goes_on(*found, self, sheet_id, row, column, true)) return *found;
    if (const uint32_t* found = made.find_open(fixed); found && goes_on(*found, self, sheet_id, row, column, false)) return *found;
    const uint32_t index = uint32_t(read_runs.size());
    ReadRun& run = read_runs.emplace_back();
    run.sheet_id = sheet_id;
    run.column = column;
    run.row = row;
    run.count = 1;
    run.moving = 0;
    run.first_item = self;
    run.step = 0;
    made.put_open(moved, index);
    made.put_open(fixed, index);
    return index;
  }
  void finish_readers(ReadersMade& made) {
    std::vector<ReadersMade::Slot>().swap(made.open);
    std::sort(read_runs.begin(), read_runs.end());
    read_runs.shrink_to_fit();
    runs_made = read_runs.size();
    index_runs_reach();
    auto& area_reads = made.area_reads;
    std::sort(area_reads.begin(), area_reads.end());
    area_reads.erase(std::unique(area_reads.begin(), area_reads.end()), area_reads.end());
    area_start.assign(read_areas.size() + 1, 0);
    for (const auto& [a, reader] : area_reads) ++area_start[a + 1];
    for (size_t a = 1; a < area_start.size(); ++a) area_start[a] += area_start[a - 1];
    area_readers.reserve(area_reads.size());
    for (const auto& [a, reader] : area_reads) area_readers.push_back(reader);
  }
  // The items reading a cell by itself (not in an area), onto `out`.
  void cell_readers_of(int sheet_id, CellPos p, std::vector<uint32_t>& out) const {
    auto it = std::upper_bound(read_runs.begin(), read_runs.end(), ReadRun{sheet_id, p.column, p.row, 0, 0, 0, 0});
    for (size_t k = size_t(it - read_runs.begin()); k-- > 0;) {
      const ReadRun& run = read_runs[k];
      if (run.sheet_id != sheet_id || run.column != p.column || runs_reach[k] < p.row) break;
      if (run.last_row() < p.row) continue;
      if (run.moving) {
        out.push_back(run.first_item + uint32_t(p.row - run.row) * run.step);
      } else {
        for (uint32_t t = 0; t < run.count; ++t) out.push_back(run.first_item + t * run.step);
      }
    }
  }
  // Room kept in the per-node lists for the items edits add, so that the first formula put after
  // a plan is made does not copy every item.
  static constexpr size_t kAddedRoom = 1024;
  // The graph reversed, and each item's place in the order of calculation.
  void index_dependents(const std::vector<uint32_t>& start, const std::vector<uint32_t>& targets) {
    const size_t n = start.size() - 1;
    base_nodes = uint32_t(n);
    dependent_start.assign(n + 1, 0);
    for (uint32_t t : targets) ++dependent_start[t + 1];
    for (size_t v = 1; v <= n; ++v) dependent_start[v] += dependent_start[v - 1];
    dependents.resize(targets.size());
    std::vector<uint32_t> next(dependent_start.begin(), dependent_start.end() - 1);
    for (uint32_t v = 0; v < n; ++v)
      for (uint32_t k = start[v]; k < start[v + 1]; ++k) dependents[next[targets[k]]++] = v;
    const size_t room = n + kAddedRoom;
    item_circular.reserve(room);
    item_circular.assign(items.size(), 0);
    for (size_t g = 0; g + 1 < group_start.size(); ++g)
      for (uint32_t k = group_start[g]; k < group_start[g + 1]; ++k)
        if (circular[g]) {
          item_circular[order[k]] = k == group_start[g] ? kFirstOfGroup : 1;
          circular_items.push_back(order[k]);
        }
    found_circular.reserve(room);
    found_circular.assign(item_circular.begin(), item_circular.end());
    key.reserve(room);
    key.assign(n, 0);
    for (uint32_t k = 0; k < order.size(); ++k) key[order[k]] = slot_key(k);
    reached.reserve(room);
    reached.assign(n, 0);
    has_extra.reserve(room);
    has_extra.assign(n, 0);
    // The groups are in `item_circular` now.
    std::vector<uint32_t>().swap(group_start);
    std::vector<char>().swap(circular);
  }

  // The item of the formula in a cell (an array formula's cells stand for its first), or -1.
  long item_at(int sheet_id, CellPos p) const {
    auto range = std::find_if(sheet_items.begin(), sheet_items.end(),
                              [&](const SheetItems& s) { return s.sheet_id == sheet_id; });
    Worksheet* sheet = range != sheet_items.end() ? range->sheet : nullptr;
    if (!sheet && !added_at.empty()) sheet = added_sheet(sheet_id);
    if (!sheet) return -1;
    const Cell* c = sheet->cells_.find(p);
    if (!c || !c->has_formula()) return -1;
    if (c->kind() == FormulaKind::ArrayMember) p = c->formula_host(p);
    return slot_at(range, sheet_id, p);
  }
  // The item of a place, whether its cell holds a formula now or not, or -1: the live one where
  // emptied items share the place (invariant 3).
  long slot_at(std::vector<SheetItems>::const_iterator range, int sheet_id, CellPos p) const {
    long emptied = -1;
    if (range != sheet_items.end()) {
      auto it = std::lower_bound(items.begin() + range->first, items.begin() + range->last, p, [](const Item& i, CellPos q) {
        return std::make_pair(i.pos.row, i.pos.column) < std::make_pair(q.row, q.column);
      });
      for (; it != items.begin() + range->last && it->pos == p; ++it) {
        if (it->formula) return long(it - items.begin());
        if (emptied < 0) emptied = long(it - items.begin());
      }
    }
    if (added_at.empty()) return emptied;
    auto found = added_at.find(CellKey{sheet_id, p});
    return found != added_at.end() && (emptied < 0 || items[found->second].formula) ? long(found->second) : emptied;
  }
  Worksheet* added_sheet(int sheet_id) const {
    for (Worksheet* s : added_sheets)
      if (s->id() == sheet_id) return s;
    return nullptr;
  }

  // The items reading a cell, alone or in an area, onto `out`.
  void readers_of_cell(int sheet_id, CellPos p, std::vector<uint32_t>& out) const {
    cell_readers_of(sheet_id, p, out);
    const Area cell = Area::cell(p.row, p.column);
    for (size_t a = 0; a < read_areas.size(); ++a)
      if (read_areas[a].sheet_id == sheet_id && read_areas[a].area.contains(cell))
        out.insert(out.end(), area_readers.begin() + area_start[a], area_readers.begin() + area_start[a + 1]);
    if (!edit_cell_readers.empty()) {
      auto found = edit_cell_readers.find(CellKey{sheet_id, p});
      if (found != edit_cell_readers.end()) out.insert(out.end(), found->second.begin(), found->second.end());
    }
    for (const auto& [area, reader] : edit_area_readers)
      if (area.sheet_id == sheet_id && area.area.contains(cell)) out.push_back(reader);
  }

  // fn(w) for each node that reads node v.
  template <typename Fn>
  void each_dependent(uint32_t v, Fn&& fn) const {
    if (v < base_nodes)
      for (uint32_t k = dependent_start[v]; k < dependent_start[v + 1]; ++k) fn(dependents[k]);
    if (has_extra[v])
      for (uint32_t w : extra_dependents.find(v)->second) fn(w);
  }

  // ---- What the plan takes in place, and why it is made again ----
  //
  // A step the plan may take in place: a formula cell edited (noted at once, taken at the next
  // calculation), formula cells the store moved, rows or columns inserted or deleted.
  enum class Step { Edit,
                    Moves,
                    Shift };
  // What a step met on its way that the plan cannot take in place (found where it is met).
  struct Met {
    bool untracked_moves = false;    // the store did not keep track of where cells moved
    bool cell_lost = false;          // an item's cell holds no formula, and no edit says so
    bool sheet_gone = false;         // an edited cell's sheet
    bool not_plain = false;          // an array or shared formula edited
    bool circle = false;             // an edit made a circular reference
    bool no_key_room = false;        // no key is left between two of the order
    bool band = false;               // a shift of some lines' cells only
    bool other_sheets_stay = false;  // a shift the other sheets' formulas do not follow
    static Met of(bool Met::*what) {
      Met m;
      m.*what = true;
      return m;
    }
  };
  // The limits of the fast path: edits taken in place since the plan was made, at least
  // kEditsKept and a share of its nodes (1 / kEditShare), past which a plan made again costs less
  // than the keys and indexes of edits piled up; read runs a shift may cut in pieces, up to
  // kRunGrowth times those the plan was made with (and kRunsKept more).
  static constexpr size_t kEditsKept = 4096, kEditShare = 8;
  static constexpr size_t kRunGrowth = 2, kRunsKept = 4096;
  size_t runs_made = 0;  // read runs of the plan as it was made
  // Why the plan is made again instead of taking a step in place; Remake::None where it takes it.
  // Every cause is here, each step asking before it changes anything and again with what it met:
  //   - a plan of no formula, or one holding circular groups (whose order and whose cells on a
  //     circle an edit may change), takes no step;
  //   - one holding array formulas takes no shift (their areas are not items' places);
  //   - edits past the edit limit, runs past the run limit;
  //   - what a step met (Met).
  enum class Remake {
    None,
    NoFormulas,
    Circular,
    Arrays,
    ManyEdits,
    ManyRuns,
    UntrackedMoves,
    CellLost,
    SheetGone,
    NotPlain,
    Circle,
    NoKeyRoom,
    Band,
    OtherSheetsStay
  };
  Remake remake_cause(Step step, const Met& met, size_t more_edits) const {
    if (items.empty()) return Remake::NoFormulas;
    if (!circular_items.empty()) return Remake::Circular;
    if (step == Step::Shift && has_arrays) return Remake::Arrays;
    if (edited + edits.size() + more_edits >= std::max(kEditsKept, base_nodes / kEditShare)) return Remake::ManyEdits;
    if (read_runs.size() > kRunGrowth * runs_made + kRunsKept) return Remake::ManyRuns;
    if (met.untracked_moves) return Remake::UntrackedMoves;
    if (met.cell_lost) return Remake::CellLost;
    if (met.sheet_gone) return Remake::SheetGone;
    if (met.not_plain) return Remake::NotPlain;
    if (met.circle) return Remake::Circle;
    if (met.no_key_room) return Remake::NoKeyRoom;
    if (met.band) return Remake::Band;
    if (met.other_sheets_stay) return Remake::OtherSheetsStay;
    return Remake::None;
  }
  // A step taken in place unless remake_cause() says otherwise.
  bool takes(Step step, const Met& met, size_t more_edits = 0) const {
    return remake_cause(step, met, more_edits) == Remake::None;
  }
  bool takes(Step step, size_t more_edits = 0) const { return takes(step, Met(), more_edits); }

  // An edit of a formula cell to follow: false when the plan is better made again.
  bool note_edit(int sheet_id, CellPos p) {
    if (!takes(Step::Edit, 1)) return false;
    edits.push_back({sheet_id, p});
    return true;
  }

  // The formula cells of a sheet moved from the rows given (column -1: every column): the items
  // there take their cells again. false where an item's cell holds no formula and no edit says so.
  bool cells_moved(Worksheet& sheet, const std::vector<std::array<int32_t, 3>>& moved) {
    if (moved.empty()) return takes(Step::Moves, Met::of(&Met::untracked_moves));
    auto retake = [&](Item& it) {
      if (!it.formula) return true;
      it.cell = sheet.cells_.find(it.pos);
      if (it.cell && it.cell->has_formula()) return true;
      it.cell = nullptr;
      return std::find(edits.begin(), edits.end(), CellKey{sheet.id(), it.pos}) != edits.end();
    };
    auto range = std::find_if(sheet_items.begin(), sheet_items.end(), [&](const SheetItems& s) { return s.sheet == &sheet; });
    for (const auto& [column, first, last] : moved) {
      if (range != sheet_items.end()) {
        auto it = std::lower_bound(items.begin() + range->first, items.begin() + range->last, first,
                                   [](const Item& i, int32_t row) { return i.pos.row < row; });
        for (; it != items.begin() + range->last && it->pos.row <= last; ++it)
          if ((column < 0 || it->pos.column == column) && !retake(*it)) return takes(Step::Moves, Met::of(&Met::cell_lost));
      }
      for (const auto& [at, i] : added_at)
        if (at.sheet_id == sheet.id() && at.p.row >= first && at.p.row <= last && (column < 0 || at.p.column == column) &&
            !retake(items[i]))
          return takes(Step::Moves, Met::of(&Met::cell_lost));
    }
    return true;
  }

  // ---- Rows and columns inserted or deleted ----
  //
  // The plan follows a shift of whole lines of a sheet in place, after the cells and every formula
  // followed it: the items of the sheet's cells take their new places (an item whose cell was
  // deleted is emptied), every read of the sheet's cells moves as the references moved, and the
  // items reading the sheet from the place on take their trees again (the shift gave them trees of
  // their own). The formulas that read a cell deleted, or lines that cells came into or left (an
  // insert inside an area, a delete cutting it, a whole column read across an insert of rows), or
  // an area that moved away from its reader (which meets the reader's row or column elsewhere), are
  // evaluated at the next calculation with what reads them: their order stays, since what each
  // reads is what it read but for cells deleted and empty cells inserted. A formula whose reads
  // do not follow its references (ReadScratch::derived) is taken as edited. No function of the
  // table reads where its cell or its references stand, so nothing else gives another value.
  // Costs the items and reads from the place on.
  std::vector<uint32_t> shift_lost, shift_moved_within;  // their readers, for the next calculation
  std::vector<uint32_t> derived_items;                   // items whose reads do not follow their references

  // What a shift of whole lines does to the lines [lo, hi] of its axis that a formula reads:
  // they hold the same cells in the same order (Same: before the place, or all moved past it),
  // cells came into them or left them (Changed: an insert inside, a delete cutting them, lines
  // pushed off the end, the whole axis, whose cells move within it), or none is left (Gone).
  // lo and hi take where the lines are now (as they were, when gone), as references follow them.
  enum class Lines { Same,
                     Changed,
                     Gone };
  static Lines shift_lines(const SheetShift& shift, int32_t& lo, int32_t& hi) {
    const int32_t end = shift.at - shift.count - 1;  // the last line a delete takes
    const bool same =
      hi < shift.at || (shift.count > 0 ? lo >= shift.at && int64_t(hi) + shift.count <= shift.max() : lo > end);
    if (!shift.interval(lo, hi)) return Lines::Gone;
    return same ? Lines::Same : Lines::Changed;
  }
  // Where a shift of whole lines puts a place of the plan: where its cell goes (true), or, where
  // the cell was deleted or pushed off, a place that keeps the items in order (invariant 3): the
  // first line after the delete, before the cells there (rows) or beside them (columns), or past
  // the end.
  static bool shift_place(const SheetShift& shift, CellPos& p) {
    int32_t& line = shift.rows() ? p.row : p.column;
    if (line < shift.at || line > shift.max()) return line < shift.at;
    int32_t lo = line, hi = line;
    if (shift_lines(shift, lo, hi) != Lines::Gone) {
      line = lo;
      return true;
    }
    if (shift.count > 0)
      p = shift.rows() ? CellPos{kMaxRow, kMaxColumn + 1} : CellPos{p.row, kMaxColumn + 1};
    else if (shift.rows())
      p = {shift.at, -1};
    else
      line = shift.at;
    return false;
  }

  bool follow_shift(Worksheet& sheet, const SheetShift& shift) {
    if (!takes(Step::Shift)) return false;
    const int id = sheet.id();
    const bool rows = shift.rows();
    const int32_t at = shift.at;
    auto along = [rows](const CellPos& p) { return rows ? p.row : p.column; };
    std::vector<uint32_t>& reached_now = shift.count > 0 ? shift_moved_within : shift_lost;
    auto reach = [&](uint32_t i) { reached_now.push_back(i); };
    // The items whose trees the shift may have given anew, each once (marked in `reached`), and
    // those that took their cells again already.
    constexpr char kTaken = 8;
    std::vector<uint32_t> retake, taken;
    auto take_again = [&](uint32_t i) {
      if (reached[i]) return;
      reached[i] = kTaken;
      retake.push_back(i);
    };

    // Edits waiting, then the items of the sheet's cells (a row shift moves those from the place on,
    // which come last in row order; a column shift those of every row).
    size_t kept = 0;
    for (const CellKey& e : edits) {
      CellKey moved = e;
      if (e.sheet_id != id || shift_place(shift, moved.p)) edits[kept++] = moved;
    }
    edits.resize(kept);
    bool lost = false;
    auto follow_item = [&](uint32_t i) {
      Item& it = items[i];
      if (along(it.pos) < at) return true;
      if (!shift_place(shift, it.pos)) {
        if (it.formula) {
          empty_item(i);
          ++edited;  // a plan with items emptied is evaluated as an edited one
        }
        it.cell = nullptr;
        return false;
      }
      if (!it.formula) return true;
      if (!reached[i]) {
        reached[i] = kTaken;
        taken.push_back(i);
      }
      // No cell moves in memory when whole columns shift: a cell no edit waits for is the one held.
      if (rows || !edits.empty()) it.cell = sheet.cells_.find(it.pos);
      if (it.cell && it.cell->has_formula()) {
        it.formula = it.cell->formula_;
      } else {
        it.cell = nullptr;
        lost = lost || std::find(edits.begin(), edits.end(), CellKey{id, it.pos}) == edits.end();
      }
      return true;
    };
    auto range = std::find_if(sheet_items.begin(), sheet_items.end(), [&](const SheetItems& s) { return s.sheet_id == id; });
    if (range != sheet_items.end()) {
      auto first = items.begin() + range->first, last = items.begin() + range->last;
      if (rows) first = std::lower_bound(first, last, at, [](const Item& i, int32_t row) { return i.pos.row < row; });
      for (auto it = first; it != last; ++it) follow_item(uint32_t(it - items.begin()));
    }
    std::vector<std::pair<CellKey, uint32_t>> added;
    for (auto it = added_at.begin(); it != added_at.end();) {
      if (it->first.sheet_id != id || along(it->first.p) < at) {
        ++it;
        continue;
      }
      const uint32_t i = it->second;
      it = added_at.erase(it);
      if (follow_item(i)) added.push_back({CellKey{id, items[i].pos}, i});
    }
    for (const auto& [k, i] : added) {
      auto [place, made] = added_at.emplace(k, i);
      if (!made && items[i].formula) place->second = i;  // the live one of a place
    }
    if (lost) return takes(Step::Shift, Met::of(&Met::cell_lost));

    // The reads of single cells, run by run: a run down a column that the place cuts goes on in
    // pieces, [0, ta) staying, [ta, tb) moved by an insert or taken by a delete, and the rest
    // pushed off by an insert or moved up by a delete.
    std::vector<ReadRun> runs;
    runs.reserve(read_runs.size() + 16);
    for (const ReadRun& r : read_runs) {
      if (r.sheet_id != id || (rows ? r.last_row() : r.column) < at) {
        runs.push_back(r);
        continue;
      }
      // The items reading the cells [t0, t1) of the run (a fixed run's all read its one cell).
      auto readers = [&r, rows](uint32_t t0, uint32_t t1, auto&& fn) {
        if (t0 >= t1) return;
        if (!r.moving || !rows) t0 = 0, t1 = r.count;
        for (uint32_t t = t0; t < t1; ++t) fn(r.first_item + t * r.step);
      };
      if (!rows) {  // a run reads one column
        readers(0, 1, take_again);
        ReadRun m = r;
        int32_t hi = m.column;
        if (shift_lines(shift, m.column, hi) == Lines::Gone)
          readers(0, 1, reach);
        else
          runs.push_back(m);
        continue;
      }
      const uint32_t n = r.moving ? uint32_t(r.count) : 1;  // the cells it reads
      auto piece = [&](uint32_t t0, uint32_t t1, int32_t by) {
        if (t0 >= t1) return;
        ReadRun m = r;
        m.row += int32_t(t0) + by;
        if (r.moving) {
          m.first_item = r.first_item + t0 * r.step;
          m.count = t1 - t0;
        }
        runs.push_back(m);
      };
      auto t_of = [&](int64_t l) { return uint32_t(std::clamp<int64_t>(l - r.row, 0, n)); };
      const uint32_t ta = t_of(at);
      const uint32_t tb = shift.count < 0 ? t_of(int64_t(at) - shift.count) : t_of(int64_t(shift.max()) - shift.count + 1);
      piece(0, ta, 0);
      readers(ta, n, take_again);
      if (shift.count < 0) {
        readers(ta, tb, reach);
        piece(tb, n, shift.count);
      } else {
        piece(ta, tb, shift.count);
        readers(tb, n, reach);
      }
    }
    read_runs.swap(runs);
    auto sheet_runs = std::equal_range(read_runs.begin(), read_runs.end(), ReadRun{id, 0, 0, 0, 0, 0, 0},
                                       [](const ReadRun& a, const ReadRun& b) { return a.sheet_id < b.sheet_id; });
    std::sort(sheet_runs.first, sheet_runs.second);
    index_runs_reach();

    // The areas read, and the reads of formulas edited since the plan was made.
    auto follow_area = [&](AreaKey& k, auto first, auto last) {
      if (k.sheet_id != id) return;
      int32_t& lo = rows ? k.area.first_row : k.area.first_column;
      int32_t& hi = rows ? k.area.last_row : k.area.last_column;
      if (hi < at) return;
      std::for_each(first, last, take_again);
      const int32_t was = lo;
      const Lines l = shift_lines(shift, lo, hi);
      if (l != Lines::Same) {
        reached_now.insert(reached_now.end(), first, last);
      } else if (lo != was) {  // moved whole: where a reader did not move with it, its cells meet the reader's line elsewhere
        for (auto r = first; r != last; ++r)
          if (!is_item(*r) || sheet_of(*r)->id() != id || along(items[*r].pos) < at) reached_now.push_back(*r);
      }
      if (l == Lines::Gone) k.sheet_id = kNoSheet;
    };
    for (size_t a = 0; a < read_areas.size(); ++a)
      follow_area(read_areas[a], area_readers.begin() + area_start[a], area_readers.begin() + area_start[a + 1]);
    for (auto& [k, reader] : edit_area_readers) follow_area(k, &reader, &reader + 1);
    std::vector<std::pair<CellKey, std::vector<uint32_t>>> cell_readers;
    for (auto it = edit_cell_readers.begin(); it != edit_cell_readers.end();) {
      if (it->first.sheet_id != id || along(it->first.p) < at) {
        ++it;
        continue;
      }
      std::for_each(it->second.begin(), it->second.end(), take_again);
      CellKey k = it->first;
      if (shift_place(shift, k.p))
        cell_readers.push_back({k, std::move(it->second)});
      else
        reached_now.insert(reached_now.end(), it->second.begin(), it->second.end());
      it = edit_cell_readers.erase(it);
    }
    for (auto& [k, readers] : cell_readers) {
      std::vector<uint32_t>& to = edit_cell_readers[k];
      to.insert(to.end(), readers.begin(), readers.end());
    }

    // The trees of what reads the sheet from the place on, and the formulas taken as edited.
    for (uint32_t i : taken) reached[i] = 0;
    for (uint32_t i : retake) {
      reached[i] = 0;
      Item& it = items[i];
      if (!it.formula) continue;
      it.cell = sheet_of(i)->cells_.find(it.pos);
      if (it.cell && it.cell->has_formula())
        it.formula = it.cell->formula_;
      else
        it.cell = nullptr;  // cleared: an edit waits for it
    }
    size_t derived = 0;
    for (uint32_t i : derived_items) derived += is_item(i);
    if (!takes(Step::Shift, derived)) return false;
    for (uint32_t i : derived_items)
      if (is_item(i)) {
        edits.push_back({sheet_of(i)->id(), items[i].pos});
        reached_now.push_back(i);
      }
    return true;
  }

  // ---- The invariant checked ----
  //
  // Checks the invariant stated above `key`, throwing std::logic_error naming what breaks it; the
  // tests turn the check on (Workbook::check_plans). Items with an edit waiting are not checked:
  // the next calculation takes it.
  void check_invariant(Workbook& wb, Calc& ctx) const {
    auto fail = [](const std::string& what) { throw std::logic_error("calculation plan: " + what); };
    auto waits = [&](int sheet_id, CellPos p) { return std::find(edits.begin(), edits.end(), CellKey{sheet_id, p}) != edits.end(); };
    auto name = [&](uint32_t i) { return sheet_of(i)->name() + "!" + cell_name(items[i].pos.row, items[i].pos.column); };
    for (const SheetItems& s : sheet_items)
      for (uint32_t i = s.first; i + 1 < s.last; ++i)
        if (std::make_pair(items[i + 1].pos.row, items[i + 1].pos.column) < std::make_pair(items[i].pos.row, items[i].pos.column))
          fail("the items of sheet " + s.sheet->name() + " are out of order at " + std::to_string(i));
    for (const auto& [list, what] : {std::pair(&volatile_items, "volatile"), std::pair(&derived_items, "derived"),
                                     std::pair(&unknown_items, "unknown")})
      if (std::adjacent_find(list->begin(), list->end(), std::greater_equal<uint32_t>()) != list->end())
        fail(std::string("the ") + what + " items are not sorted once each");
    std::vector<uint32_t> live;
    for (uint32_t i = 0; i < items.size(); ++i) {
      if (!items[i].formula) continue;
      const Worksheet& sheet = *sheet_of(i);
      const CellPos p = items[i].pos;
      if (waits(sheet.id(), p)) continue;
      const Cell* c = sheet.cells_.find(p);
      if (!c || c != items[i].cell || c->formula_ != items[i].formula) fail(name(i) + ": the item does not hold its cell");
      auto range = std::find_if(sheet_items.begin(), sheet_items.end(), [&](const SheetItems& s) { return s.sheet_id == sheet.id(); });
      if (slot_at(range, sheet.id(), p) != long(i)) fail(name(i) + ": not the one live item of its place");
      live.push_back(i);
    }
    ReadScratch x;
    std::vector<AreaKey> reads;
    std::vector<uint32_t> found;
    for (uint32_t i : live) {
      reads_of(ctx, *sheet_of(i), items[i], x, reads);
      for (const AreaKey& k : reads) {
        const std::string read = "the read of " + area_name(k.area) + " by " + name(i);
        if (!lists_reader(k, i, found)) fail(read + " is not indexed");
        Worksheet* sheet = k.sheet_id >= 0 ? wb.sheet_by_id(k.sheet_id) : nullptr;
        if (!sheet || !circular_items.empty()) continue;
        sheet->cells_.each(k.area, [&](CellPos q, const Cell& c) {
          if (!c.has_formula() || waits(k.sheet_id, q)) return;
          const long t = item_at(k.sheet_id, q);
          if (t < 0) fail(read + ": no item for the formula of " + cell_name(q.row, q.column));
          if (uint32_t(t) != i && !waits(k.sheet_id, items[size_t(t)].pos) && key[size_t(t)] >= key[i])
            fail(read + ": it comes before " + name(uint32_t(t)) + " in the order");
        });
      }
    }
  }
  // Whether item i is listed among the readers of what it reads (invariant 2).
  bool lists_reader(const AreaKey& k, uint32_t i, std::vector<uint32_t>& found) const {
    if (k.area.is_single_cell()) {
      found.clear();
      readers_of_cell(k.sheet_id, {k.area.first_row, k.area.first_column}, found);
      return std::find(found.begin(), found.end(), i) != found.end();
    }
    for (size_t a = 0; a < read_areas.size(); ++a)
      if (read_areas[a].sheet_id == k.sheet_id && read_areas[a].area.contains(k.area) &&
          std::find(area_readers.begin() + area_start[a], area_readers.begin() + area_start[a + 1], i) !=
            area_readers.begin() + area_start[a + 1])
        return true;
    for (const auto& [area, reader] : edit_area_readers)
      if (reader == i && area.sheet_id == k.sheet_id && area.area.contains(k.area)) return true;
    return false;
  }

  // Per run, how far the runs up to it in its column read (runs_reach).
  void index_runs_reach() {
    runs_reach.resize(read_runs.size());
    for (size_t k = 0; k < read_runs.size(); ++k) {
      const ReadRun& run = read_runs[k];
      const bool same_column = k > 0 && read_runs[k - 1].sheet_id == run.sheet_id && read_runs[k - 1].column == run.column;
      runs_reach[k] = same_column ? std::max(runs_reach[k - 1], run.last_row()) : run.last_row();
    }
  }
  static constexpr int kNoSheet = std::numeric_limits<int>::min();  // an area read whose cells are all gone

  // Follows the edits of formula cells: each cell's item takes its formula (an item is added for a
  // cell that had none, and one whose cell lost its formula is emptied), what it reads is indexed,
  // and it is placed in the order after what it reads, with what reads it after it. Costs what the
  // formulas edited read and reach. false where the plan is better made again (a circular
  // reference made, an order with no room left, a kind of formula it does not follow).
  bool apply_edits(Workbook& wb, Calc& ctx) {
    std::sort(edits.begin(), edits.end(), [](const CellKey& a, const CellKey& b) {
      return std::tie(a.sheet_id, a.p.row, a.p.column) < std::tie(b.sheet_id, b.p.row, b.p.column);
    });
    edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
    edited += edits.size();
    const size_t volatile_kept = volatile_items.size(), derived_kept = derived_items.size();
    ReadScratch scratch;
    std::vector<AreaKey> reads;
    std::vector<uint32_t> targets, found;
    for (const CellKey& e : edits) {
      Worksheet* sheet = wb.sheet_by_id(e.sheet_id);
      if (!sheet) return takes(Step::Edit, Met::of(&Met::sheet_gone));
      auto range = std::find_if(sheet_items.begin(), sheet_items.end(), [&](const SheetItems& s) { return s.sheet_id == e.sheet_id; });
      long id = slot_at(range, e.sheet_id, e.p);
      Cell* cell = sheet->cells_.find(e.p);
      if (!cell || !cell->has_formula()) {
        if (id >= 0) empty_item(uint32_t(id));
        continue;
      }
      if (cell->kind() != FormulaKind::Normal) return takes(Step::Edit, Met::of(&Met::not_plain));
      const bool placed = id >= 0 && items[size_t(id)].formula;
      if (id < 0) id = add_item(*sheet, e.p);
      const uint32_t self = uint32_t(id);
      items[self] = {cell, cell->formula_, e.p};
      if (reads_of(ctx, *sheet, items[self], scratch, reads)) volatile_items.push_back(self);
      if (scratch.calls_unknown) {
        auto at = std::lower_bound(unknown_items.begin(), unknown_items.end(), self);
        if (at == unknown_items.end() || *at != self) unknown_items.insert(at, self);
      }
      if (scratch.calls_subtotal) add_subtotal_item(self, reads);
      if (scratch.derived) derived_items.push_back(self);
      // What it reads, from the cells' side, and the items there, which it follows.
      targets.clear();
      for (const AreaKey& k : reads) {
        if (k.area.is_single_cell()) {
          edit_cell_readers[CellKey{k.sheet_id, {k.area.first_row, k.area.first_column}}].push_back(self);
          if (const long t = item_at(k.sheet_id, {k.area.first_row, k.area.first_column}); t >= 0) targets.push_back(uint32_t(t));
          continue;
        }
        edit_area_readers.push_back({k, self});
        Worksheet* read = k.sheet_id >= 0 ? wb.sheet_by_id(k.sheet_id) : nullptr;
        if (!read || !read->cells_.may_hold_formula(k.area)) continue;
        read->cells_.each(k.area, [&](CellPos q, const Cell& c) {
          if (!c.has_formula()) return;
          if (const long t = item_at(k.sheet_id, q); t >= 0) targets.push_back(uint32_t(t));
        });
      }
      std::sort(targets.begin(), targets.end());
      targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
      for (uint32_t t : targets) {
        if (t == self) return takes(Step::Edit, Met::of(&Met::circle));  // it reads itself
        add_dependent(t, self);
      }
      // An item placed anew takes what reads its cell now (a formula there before had them).
      if (!placed) {
        found.clear();
        readers_of_cell(e.sheet_id, e.p, found);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (uint32_t w : found)
          if (w != self) add_dependent(self, w);
      }
      if (!place(self, targets)) return false;
    }
    edits.clear();
    merge_added(volatile_items, volatile_kept);
    merge_added(derived_items, derived_kept);
    return true;
  }
  // Merges the items `list` gained past its first `kept` (sorted) into it, each once: a formula
  // edited again and again stays one entry. Once per calculation, not per edit.
  static void merge_added(std::vector<uint32_t>& list, size_t kept) {
    if (list.size() == kept) return;
    std::sort(list.begin() + long(kept), list.end());
    std::inplace_merge(list.begin(), list.begin() + long(kept), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Notes item `i` calling SUBTOTAL over the sheets of its reads (once each).
  void add_subtotal_item(uint32_t i, const std::vector<AreaKey>& reads) {
    for (const AreaKey& k : reads) {
      const std::pair<uint32_t, int> entry{i, k.sheet_id};
      auto at = std::lower_bound(subtotal_items.begin(), subtotal_items.end(), entry);
      if (at == subtotal_items.end() || *at != entry) subtotal_items.insert(at, entry);
    }
  }

  uint32_t add_item(Worksheet& sheet, CellPos p) {
    if (items.size() < base_nodes) {
      items.resize(base_nodes, Item{nullptr, nullptr, {}});
      item_circular.resize(base_nodes, 0);
      found_circular.resize(base_nodes, 0);
    }
    const uint32_t id = uint32_t(items.size());
    items.push_back({});
    item_circular.push_back(0);
    found_circular.push_back(0);
    key.push_back(0);
    reached.push_back(0);
    has_extra.push_back(0);
    added_sheets.push_back(&sheet);
    added_at.emplace(CellKey{sheet.id(), p}, id);
    return id;
  }
  void empty_item(uint32_t i) {
    Item& it = items[i];
    it.cell = nullptr;
    it.formula = nullptr;
    if (key[i] & 0xFFFFFFFFu) moved_keys.erase(key[i]);
    key[i] = 0;
    auto unknown = std::lower_bound(unknown_items.begin(), unknown_items.end(), i);
    if (unknown != unknown_items.end() && *unknown == i) unknown_items.erase(unknown);
  }
  void add_dependent(uint32_t v, uint32_t w) {
    extra_dependents[v].push_back(w);
    has_extra[v] = 1;
  }

  // Item `self` placed after the items it reads (`targets`, sorted), and what reads it after it:
  // where it stands before one of them, it and the items it reaches before the last of them are
  // moved, in their order, to keys just after that one. Costs what they are. false where one of
  // them is reached (a circular reference) or no key is left between two.
  bool place(uint32_t self, const std::vector<uint32_t>& targets) {
    uint64_t last = 0;
    for (uint32_t t : targets) last = std::max(last, key[t]);
    if (key[self] > last) return true;
    constexpr char kMoving = 4;
    std::vector<uint32_t> stack{self}, moving;
    std::vector<uint32_t> marked;
    reached[self] = kMoving;
    marked.push_back(self);
    bool circular = false;
    while (!stack.empty() && !circular) {
      const uint32_t v = stack.back();
      stack.pop_back();
      if (is_item(v)) moving.push_back(v);
      each_dependent(v, [&](uint32_t w) {
        if (reached[w] || (is_item(w) && key[w] > last)) return;
        if (std::binary_search(targets.begin(), targets.end(), w)) circular = true;
        reached[w] = kMoving;
        marked.push_back(w);
        stack.push_back(w);
      });
    }
    for (uint32_t v : marked) reached[v] = 0;
    if (circular) return takes(Step::Edit, Met::of(&Met::circle));
    std::sort(moving.begin(), moving.end(), [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
    uint64_t next = ((last >> 32) + 1) << 32;
    auto after = moved_keys.upper_bound(last);
    if (after != moved_keys.end()) next = std::min(next, after->first);
    const uint64_t step = (next - last) / (moving.size() + 1);
    if (step == 0) return takes(Step::Edit, Met::of(&Met::no_key_room));
    for (size_t j = 0; j < moving.size(); ++j) {
      const uint32_t v = moving[j];
      if (key[v] & 0xFFFFFFFFu) moved_keys.erase(key[v]);
      key[v] = last + step * (j + 1);
      moved_keys.emplace(key[v], v);
    }
    return true;
  }

  static bool is_values_call(const formula::Node& n) {
    return n.kind == formula::NodeKind::Function && n.children.size() == 3 && (n.text == "SUMIF" || n.text == "AVERAGEIF") &&
           n.children[2].kind != formula::NodeKind::Missing;
  }
  static bool has_values_calls(const formula::Node& n) {
    if (is_values_call(n)) return true;
    for (const formula::Node& c : n.children)
      if (has_values_calls(c)) return true;
    return false;
  }

  // SUMIF and AVERAGEIF add up the cells of an area as large as their first one from the first cell
  // of their third: those areas are added to `reads`. false when such an area is not known before
  // the formula is evaluated (its references are not written in the call).
  static bool values_areas(const formula::Node& n, CellPos offset, std::vector<AreaKey>& reads) {
    bool known = true;
    for (const formula::Node& c : n.children) known = values_areas(c, offset, reads) && known;
    if (!is_values_call(n)) return known;
    auto bare = [](const formula::Node* a) {
      while (a->kind == formula::NodeKind::Paren && !a->children.empty()) a = &a->children[0];
      return a->kind == formula::NodeKind::Ref && !a->ref.deleted && !a->ref.sheet_deleted ? &a->ref : nullptr;
    };
    const formula::Ref* range = bare(&n.children[0]);
    const formula::Ref* values = bare(&n.children[2]);
    if (!range || !values) return false;
    const Area r = formula::moved_area(*range, offset.row, offset.column);
    const Area v = formula::moved_area(*values, offset.row, offset.column);
    reads.push_back({values->sheet_id,
                     {v.first_row, v.first_column, std::min(kMaxRow, v.first_row + (r.last_row - r.first_row)),
                      std::min(kMaxColumn, v.first_column + (r.last_column - r.first_column))}});
    return known;
  }

  // The items whose cells lie in an area (array formulas by their first cell), in index order.
  static void formula_cells_in(const SheetCells& index, const Area& a, std::vector<uint32_t>& out) {
    auto it = index.lower_bound(a.first_column, a.first_row);
    while (it != index.entries.end() && it->column <= a.last_column) {
      if (it->row < a.first_row) {
        it = index.lower_bound(it->column, a.first_row);
      } else if (it->row > a.last_row) {
        it = index.lower_bound(it->column + 1, a.first_row);
      } else {
        out.push_back(it->item);
        ++it;
      }
    }
  }

  // Phase 3: Tarjan's algorithm, without recursion; each strongly connected group comes out after
  // the groups it depends on. A group is circular when it has several nodes or one that reads
  // itself; the order keeps only the items.
  void order_groups(const std::vector<uint32_t>& start, const std::vector<uint32_t>& targets) {
    const size_t n = start.size() - 1;  // the items, then the shared areas
    // Per node, side by side: its place in the walk (kUnseen before it) and the lowest place it
    // reaches; on_stack as the high bit of the low place.
    constexpr uint32_t kUnseen = UINT32_MAX, kOnStack = uint32_t(1) << 31;
    struct Visit {
      uint32_t index = kUnseen, low = 0;
    };
    std::vector<Visit> visits(n);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> frames;  // item, next target to visit
    uint32_t counter = 0;
    for (uint32_t root = 0; root < n; ++root) {
      if (visits[root].index != kUnseen) continue;
      frames.assign(1, {root, start[root]});
      visits[root] = {counter, counter | kOnStack};
      ++counter;
      stack.push_back(root);
      while (!frames.empty()) {
        const uint32_t v = frames.back().first;
        uint32_t& next = frames.back().second;
        if (next < start[v + 1]) {
          const uint32_t w = targets[next++];
          Visit& to = visits[w];
          if (to.index == kUnseen) {
            to = {counter, counter | kOnStack};
            ++counter;
            stack.push_back(w);
            frames.push_back({w, start[w]});
          } else if (to.low & kOnStack) {
            visits[v].low = std::min(visits[v].low, to.index | kOnStack);
          }
          continue;
        }
        const uint32_t low = visits[v].low;
        if (low == (visits[v].index | kOnStack)) {
          const size_t group_first = order.size();
          size_t nodes = 0;
          uint32_t w;
          do {
            w = stack.back();
            stack.pop_back();
            visits[w].low &= ~kOnStack;
            if (w < items.size()) order.push_back(w);
            ++nodes;
          } while (w != v);
          if (order.size() > group_first) {  // not a shared area alone
            bool reads_itself = std::binary_search(targets.begin() + start[v], targets.begin() + start[v + 1], v);
            circular.push_back(nodes > 1 || reads_itself);
            group_start.push_back(uint32_t(order.size()));
          }
        }
        frames.pop_back();
        if (!frames.empty()) {
          uint32_t& up = visits[frames.back().first].low;
          up = std::min(up, low);
        }
      }
    }
  }

  // Phase 3 without the walk, where every item reads only items before it (directly or through
  // a shared area), as formulas reading cells above and to their left do: the items are in order
  // as they stand, each a group of its own, none circular, which is the order the walk gives them.
  // false, ordering nothing, where one does not.
  bool order_as_they_stand(const std::vector<uint32_t>& start, const std::vector<uint32_t>& targets) {
    const uint32_t n = uint32_t(items.size());
    for (uint32_t v = 0; v < n; ++v)
      for (uint32_t k = start[v]; k < start[v + 1]; ++k) {
        const uint32_t t = targets[k];
        if (t < v) continue;
        // A shared area's targets are items, sorted: the last is the one to be before v.
        if (t < n || (start[t] < start[t + 1] && targets[start[t + 1] - 1] >= v)) return false;
      }
    order.resize(n);
    for (uint32_t v = 0; v < n; ++v) order[v] = v;
    return true;  // no group is circular: none is listed
  }

  // The plan is made ready for changes (what reads each cell) in the same pass.
  static std::shared_ptr<CalcPlan> build(Workbook& wb, Calc& ctx) {
    auto plan = std::make_shared<CalcPlan>();
    std::vector<uint32_t> start, targets;
    ReadersMade readers;
    {
      SheetIndex by_sheet;
      plan->index_cells(wb, by_sheet);
      plan->find_dependencies(ctx, by_sheet, start, targets, readers);
    }
    if (!plan->order_as_they_stand(start, targets)) plan->order_groups(start, targets);
    plan->index_dependents(start, targets);
    plan->finish_readers(readers);
    {  // the items exactly, with the room for those edits add
      std::vector<Item> kept;
      kept.reserve(plan->base_nodes + kAddedRoom);
      kept.assign(plan->items.begin(), plan->items.end());
      plan->items.swap(kept);
    }
    plan->order.shrink_to_fit();
    return plan;
  }

  // Phase 4: every formula evaluated in order; the cells of circular groups get 0, or, with
  // iteration on, are calculated over and over (evaluate_circular). Each result written drops the lookup
  // indexes of lines holding its cell. `keep_unknown`: the file's results the engine cannot
  // calculate are kept (nothing they read changed).
  void evaluate(Calc& ctx, const Iteration& iteration, std::vector<std::pair<size_t, CellPos>>& circular_cells,
                bool keep_unknown) {
    circular_evaluated = true;
    circular_cells.clear();
    const uint32_t n = uint32_t(order.size());
    if (edited) {  // edits placed items anew (none is circular then)
      auto moved = moved_keys.begin();
      for (uint32_t k = 0; k <= n; ++k) {
        const uint64_t at = k < n ? slot_key(k) : UINT64_MAX;
        for (; moved != moved_keys.end() && moved->first < at; ++moved) evaluate_one(ctx, moved->second, keep_unknown);
        if (k == n) break;
        const uint32_t i = order[k];
        if (items[i].formula && key[i] == at) evaluate_one(ctx, i, keep_unknown);
      }
      report_circular(circular_cells);
      return;
    }
    for (uint32_t k = 0; k < n;) {
      prefetch_ahead(k, n, [&](uint32_t j) { return order[j]; });
      if (k + 16 < n) __builtin_prefetch(items[order[k + 16]].cell, 1);
      const uint32_t i = order[k];
      if (item_circular[i]) {
        const uint32_t first = k;
        while (k < n && item_circular[order[k]]) ++k;
        evaluate_circular(ctx, iteration, order.data() + first, k - first, [&](uint32_t) { return keep_unknown; });
        continue;
      }
      evaluate_one(ctx, i, keep_unknown);
      ++k;
    }
    report_circular(circular_cells);
  }

  // The cells on a circular reference, in calculation order.
  void report_circular(std::vector<std::pair<size_t, CellPos>>& circular_cells) const {
    circular_cells.clear();
    for (uint32_t i : circular_items)
      if (found_circular[i]) circular_cells.emplace_back(size_t(sheet_of(i)->index()), items[i].pos);
  }

  // The formulas of a run of circular groups, evaluated as they are read: a formula whose cell is
  // read before it was evaluated is evaluated first, so that a formula is circular only through
  // the values it reads (INDEX reads the cell it picks, COLUMNS none). A cell read while its own
  // formula is being evaluated closes a circle: every formula on it gets 0. Nested evaluations are
  // bounded (kMaxLevels, and the height of their trees): the formula that would go past is
  // evaluated first on its own and the ones it was read from again after it; past a budget of
  // evaluations the run is given up (Overflow).
  class CircularRun final : public Calc::ReadHook {
   public:
    struct Overflow {};
    template <typename Keep>
    CircularRun(const CalcPlan& plan, Calc& ctx, const uint32_t* run, size_t count, Keep&& keep)
        : plan_(plan), ctx_(ctx), run_(run, run + count), state_(count, kPending) {
      places_.reserve(count);
      for (size_t j = 0; j < count; ++j) {
        const Item& it = plan.items[run[j]];
        const Area area = it.cell->kind() == FormulaKind::ArrayAnchor ? it.cell->array_area() : Area::cell(it.pos.row, it.pos.column);
        places_.push_back({plan.sheet_of(run[j])->id(), area});
        if (keep(run[j]) && plan.keeps_file_result(run[j])) {  // it reads nothing
          state_[j] = kDone;
          plan.found_circular[run[j]] = 0;
          continue;
        }
        ++open_;
        if (area.is_single_cell())
          cells_.push_back({places_[j].sheet_id, area.first_column, area.first_row, j});
        else
          arrays_.push_back(j);
      }
      std::sort(cells_.begin(), cells_.end());
    }
    void run() {
      Calc::ReadHook* before = ctx_.set_read_hook(this);
      struct Restore {
        Calc& ctx;
        Calc::ReadHook* hook;
        ~Restore() { ctx.set_read_hook(hook); }
      } restore{ctx_, before};
      const size_t budget = kEvaluationsPerFormula * run_.size() + kEvaluationsKept;
      std::vector<size_t> todo;
      for (size_t j = 0; j < run_.size(); ++j) {
        if (state_[j] == kPending) todo.push_back(j);
        while (!todo.empty()) {
          if (state_[todo.back()] == kDone) {
            todo.pop_back();
            continue;
          }
          try {
            evaluate(todo.back());
          } catch (const Defer& d) {
            for (size_t k : stack_) state_[k] = kPending;
            stack_.clear();
            levels_ = 0;
            todo.push_back(d.item);
          }
          if (evaluations_ > budget) throw Overflow{};
        }
      }
    }
    bool before_read(int sheet_id, const Area& area) override {
      if (open_ == 0) return false;
      bool hit = false;
      auto meet = [&](size_t j) {
        if (state_[j] == kPending) {
          evaluate(j);
          return;
        }
        if (state_[j] == kDone) return;
        // Being evaluated: each formula from it up the nested evaluations reads itself through it.
        hit = true;
        auto on = std::find(stack_.begin(), stack_.end(), j);
        for (; on != stack_.end(); ++on) plan_.found_circular[run_[*on]] = 1;
      };
      // The cells by column, each column's from the area's first row.
      auto it = std::lower_bound(cells_.begin(), cells_.end(), CellEntry{sheet_id, area.first_column, area.first_row, 0});
      while (it != cells_.end() && it->sheet_id == sheet_id && it->column <= area.last_column) {
        if (it->row < area.first_row) {
          it = std::lower_bound(it, cells_.end(), CellEntry{sheet_id, it->column, area.first_row, 0});
        } else if (it->row > area.last_row) {
          it = std::lower_bound(it, cells_.end(), CellEntry{sheet_id, it->column + 1, area.first_row, 0});
        } else {
          meet(it->item);
          ++it;
        }
      }
      for (size_t j : arrays_)
        if (places_[j].sheet_id == sheet_id && places_[j].area.intersects(area)) meet(j);
      return hit;
    }
    bool evaluating(int sheet_id, int32_t row, int32_t column) const override {
      for (size_t j : stack_)
        if (places_[j].sheet_id == sheet_id && places_[j].area.contains(row, column)) return true;
      return false;
    }

   private:
    static constexpr char kPending = 0, kEvaluating = 1, kDone = 2;
    static constexpr size_t kMaxLevels = 256;
    // The evaluations a run may make before it is given up: kEvaluationsPerFormula a formula, and
    // kEvaluationsKept more.
    static constexpr size_t kEvaluationsPerFormula = 16, kEvaluationsKept = 4096;
    struct Defer {
      size_t item;
    };
    struct Place {
      int sheet_id;
      Area area;
    };
    struct CellEntry {
      int sheet_id;
      int32_t column, row;
      size_t item;
      bool operator<(const CellEntry& o) const {
        return std::tie(sheet_id, column, row, item) < std::tie(o.sheet_id, o.column, o.row, o.item);
      }
    };
    static constexpr int kUnbounded = 2 * formula::kMaxDepth;
    // The levels an evaluation of a tree may stack: its height, and under it the most of the names
    // it uses (each name's found once a run; a chain of names past kMaxNesting is unbounded).
    int levels_of(const formula::Node& n, int host_sheet, int nesting) {
      int most = 0;
      names_below(n, host_sheet, nesting, most);
      return std::min(kUnbounded, n.height + most);
    }
    void names_below(const formula::Node& n, int host_sheet, int nesting, int& most) {
      if (n.kind == formula::NodeKind::Name) {
        const DefinedName* d = ctx_.lookup(n.text, host_sheet, n.name_sheet_id);
        if (!d || !d->refers_to) return;
        auto [at, first] = name_levels_.try_emplace(d, kUnbounded);  // a name met inside itself
        if (first && nesting < formula::kMaxNesting) {
          const int host = d->scope_sheet_id >= 0 ? d->scope_sheet_id : host_sheet;
          const int levels = levels_of(d->refers_to->root, host, nesting + 1);
          name_levels_[d] = levels;
          most = std::max(most, levels);
        } else {
          most = std::max(most, at->second);
        }
        return;
      }
      for (const formula::Node& c : n.children) names_below(c, host_sheet, nesting, most);
    }
    void evaluate(size_t j) {
      const uint32_t i = run_[j];
      const Item& it = plan_.items[i];
      // A nested evaluation stacks as deep as its tree, or as an evaluation may go through names.
      const formula::Node& root = it.formula->formula.root;
      const int height = stack_.empty() ? 0 : levels_of(root, places_[j].sheet_id, 0) + 1;
      if (stack_.size() >= kMaxLevels || levels_ + height > kUnbounded) throw Defer{j};
      ++evaluations_;
      levels_ += height;
      state_[j] = kEvaluating;
      stack_.push_back(j);
      plan_.found_circular[i] = 0;
      plan_.note_unknown(i);
      Worksheet& sheet = *plan_.sheet_of(i);
      evaluate_item(ctx_, sheet, it, plan_.has_arrays);
      stack_.pop_back();
      levels_ -= height;
      state_[j] = kDone;
      --open_;
      if (plan_.found_circular[i]) set_zero(ctx_, sheet, it);
    }

    const CalcPlan& plan_;
    Calc& ctx_;
    std::vector<uint32_t> run_;
    std::vector<char> state_;
    std::vector<Place> places_;
    std::vector<CellEntry> cells_;  // the single-cell places not kept, sorted
    std::vector<size_t> arrays_;    // the others
    size_t open_ = 0;               // formulas not evaluated yet
    std::map<const DefinedName*, int> name_levels_;
    std::vector<size_t> stack_;  // the run's formulas being evaluated, outermost first
    int levels_ = 0;
    size_t evaluations_ = 0;
  };

  // A run of the items of circular groups (each group whole, in calculation order). Without
  // iteration each gets 0. With it, the run is calculated in order from the values its cells hold,
  // again and again, at most `count` times, until no number changed by more than `max_change`
  // (a value of another kind that changed counts as a change past it). A cell keeping its file's
  // result (keeps_file_result, where `keep(item)`) keeps it either way.
  template <typename Keep>
  void evaluate_circular(Calc& ctx, const Iteration& iteration, const uint32_t* run, size_t count, Keep&& keep) const {
    if (!iteration.on) {
      // Group by group, each from its first formula in calculation order, so that what a group
      // gives does not depend on the groups calculated with it.
      for (size_t first = 0, end; first < count; first = end) {
        for (end = first + 1; end < count && item_circular[run[end]] != kFirstOfGroup;) ++end;
        try {
          CircularRun(*this, ctx, run + first, end - first, keep).run();
          continue;
        } catch (const CircularRun::Overflow&) {
        }
        for (size_t j = first; j < end; ++j) {  // every formula of the group on the circle
          found_circular[run[j]] = 1;
          evaluate_one(ctx, run[j], keep(run[j]));
        }
      }
      return;
    }
    for (size_t j = 0; j < count; ++j) found_circular[run[j]] = 1;
    for (int32_t pass = 0; pass < iteration.count; ++pass) {
      bool settled = true;
      for (size_t j = 0; j < count; ++j) {
        if (keep(run[j]) && keeps_file_result(run[j])) continue;
        note_unknown(run[j]);
        const Item& it = items[run[j]];
        const CellValue before = it.cell->value;
        evaluate_item(ctx, *sheet_of(run[j]), it, has_arrays);
        settled = settled && iteration.settled(before, it.cell->value);
      }
      if (settled) return;
    }
  }

  // Whether item `i` holds its file's result for a formula that calls a function the engine does
  // not have, which it keeps.
  bool keeps_file_result(uint32_t i) const {
    return !unknown_items.empty() && items[i].cell->holds_file_result() &&
           std::binary_search(unknown_items.begin(), unknown_items.end(), i);
  }

  // Notes a file's result of a formula calling a function the engine does not have about to be
  // calculated.
  void note_unknown(uint32_t i) const {
    if (!unknown_calculated && keeps_file_result(i)) unknown_calculated = true;
  }

  // A cell holding its file's result for a formula that calls a function the engine does not have
  // keeps it (where `keep`); any other is evaluated (0 on a circular reference).
  void evaluate_one(Calc& ctx, uint32_t i, bool keep) const {
    if (keeps_file_result(i)) {
      if (keep) return;
      unknown_calculated = true;
    }
    const Item& it = items[i];
    Worksheet& sheet = *sheet_of(i);
    if (item_circular[i])
      set_zero(ctx, sheet, it);
    else
      evaluate_item(ctx, sheet, it, has_arrays);
  }

  // Phase 4 for what changed: the formulas that read a changed cell (or stand in it), the
  // volatile ones (`with_volatile`), those calling SUBTOTAL over a sheet whose rows were hidden or
  // shown (`rows_shown`: sheet ids) and all that read them in turn, with the formulas `alone`
  // (without what reads them), evaluated in the plan's order. Any other formula reads only cells
  // whose values are those it was last calculated with. A file's result the engine cannot
  // calculate is kept unless the formula reads a change (a result set in its own cell is kept).
  // false, evaluating nothing, when finding what the changes reach would cost about as much as
  // evaluating everything.
  // The limits of a calculation of changes, past which evaluating everything costs less: more
  // changes than formulas (and kChangesOverFormulas more: a sheet of formulas put after a
  // calculation), or changes times the areas read, each change looked for in every area, past
  // kAreaLooksPerFormula a formula (and kAreaLooksKept more).
  static constexpr size_t kChangesOverFormulas = 1024;
  static constexpr double kAreaLooksPerFormula = 16, kAreaLooksKept = 1e6;
  bool evaluate_changed(Calc& ctx, const Iteration& iteration, const std::vector<std::pair<int, CellPos>>& changed,
                        const std::vector<std::pair<int, CellPos>>& alone, const std::vector<int>& rows_shown,
                        bool with_volatile, std::vector<std::pair<size_t, CellPos>>& circular_cells) {
    if (changed.size() > items.size() + kChangesOverFormulas) return false;
    if (double(changed.size()) * double(read_areas.size() + 1) > kAreaLooksPerFormula * double(items.size()) + kAreaLooksKept)
      return false;
    std::vector<uint32_t> stack, own;  // own: the formulas of changed cells, not reading a change
    if (with_volatile) stack = volatile_items;
    if (!rows_shown.empty())
      for (const auto& [i, sheet_id] : subtotal_items)
        if (std::find(rows_shown.begin(), rows_shown.end(), sheet_id) != rows_shown.end()) stack.push_back(i);
    // What shifts of lines reached since the last calculation: the readers of cells deleted, and
    // of lines that cells came into or left (whose file results an insert keeps).
    stack.insert(stack.end(), shift_lost.begin(), shift_lost.end());
    for (uint32_t v : shift_moved_within)
      if (is_item(v)) own.push_back(v);
    for (const auto& [sheet_id, p] : changed) {
      const long in_cell = item_at(sheet_id, p);  // the formula in the cell (a loader's result set on it)
      if (in_cell >= 0) own.push_back(uint32_t(in_cell));
      readers_of_cell(sheet_id, p, stack);
    }
    // Which formulas of circular groups read themselves is found as they are evaluated, once a plan.
    if (!circular_evaluated) own.insert(own.end(), circular_items.begin(), circular_items.end());
    circular_evaluated = true;
    std::vector<uint32_t> alone_items;
    for (const auto& [sheet_id, p] : alone)
      if (const long i = item_at(sheet_id, p); i >= 0) alone_items.push_back(uint32_t(i));
    if (stack.empty() && own.empty() && alone_items.empty()) {
      report_circular(circular_cells);
      return true;
    }
    std::vector<uint32_t> nodes;
    std::vector<uint64_t> ranks;  // the keys of the items reached
    const bool extra = !extra_dependents.empty();
    auto walk = [&](char how) {
      while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        if (reached[v]) continue;
        reached[v] = how;
        nodes.push_back(v);
        if (is_item(v)) ranks.push_back(key[v]);
        if (v < base_nodes)
          for (uint32_t k = dependent_start[v]; k < dependent_start[v + 1]; ++k)
            if (!reached[dependents[k]]) stack.push_back(dependents[k]);
        if (extra && has_extra[v])
          for (uint32_t w : extra_dependents.find(v)->second)
            if (!reached[w]) stack.push_back(w);
      }
    };
    walk(kReads);
    auto reach_alone = [&](uint32_t v) {  // reached, not through what it reads
      reached[v] = kReached;
      nodes.push_back(v);
      ranks.push_back(key[v]);
    };
    // A changed cell's own formula not reached through what it reads: what reads it is.
    for (uint32_t v : own)
      if (!reached[v]) {
        reach_alone(v);
        each_dependent(v, [&](uint32_t w) { stack.push_back(w); });
        walk(kReads);
      }
    for (uint32_t v : alone_items)
      if (!reached[v]) reach_alone(v);
    struct Unmark {
      std::vector<char>& reached;
      const std::vector<uint32_t>& nodes;
      ~Unmark() {
        for (uint32_t v : nodes) reached[v] = 0;
      }
    } unmark{reached, nodes};
    auto keep = [&](uint32_t i) { return reached[i] != kReads; };
    put_in_order(ranks);
    std::vector<uint32_t> run;  // the circular items reached next to each other, a group or more whole
    for (size_t j = 0; j < ranks.size(); ++j) {
      const uint32_t i = item_of_key(ranks[j]);
      if (item_circular[i]) {
        run.push_back(i);
        if (j + 1 < ranks.size() && item_circular[item_of_key(ranks[j + 1])]) continue;
        evaluate_circular(ctx, iteration, run.data(), run.size(), keep);
        run.clear();
        continue;
      }
      evaluate_one(ctx, i, keep(i));
    }
    report_circular(circular_cells);
    return true;
  }

  // The distinct keys of the items reached, sorted: marked and read back in one pass over the
  // order when they are many of its items (a change every formula reads) and all in their slots,
  // else sorted.
  static constexpr size_t kFewReached = 64, kMarkedShare = 16;  // fewer (or under 1 / kMarkedShare of the order): sorted
  void put_in_order(std::vector<uint64_t>& ranks) const {
    const size_t n = ranks.size();
    if (n < kFewReached || n < order.size() / kMarkedShare || !moved_keys.empty()) {
      std::sort(ranks.begin(), ranks.end());
      return;
    }
    std::vector<char> marked(order.size(), 0);
    for (uint64_t k : ranks) marked[(k >> 32) - 1] = 1;
    ranks.clear();
    for (uint32_t k = 0; k < marked.size(); ++k)
      if (marked[k]) ranks.push_back(slot_key(k));
  }

  // Each writes the cell's result: it is the engine's own from then on.
  static void set_zero(Calc& ctx, Worksheet& sheet, const Item& it) {
    Cell& cell = *it.cell;
    cell.set_file_result(false);
    if (cell.kind() != FormulaKind::ArrayAnchor) {
      cell.value = CellValue::number(0);
      ctx.written(sheet.id(), it.pos.row, it.pos.column);
      return;
    }
    const Area a = cell.array_area();
    for (int32_t r = a.first_row; r <= a.last_row; ++r)
      for (int32_t c = a.first_column; c <= a.last_column; ++c) {
        sheet.cell_for_write(r, c).value = CellValue::number(0);
        ctx.written(sheet.id(), r, c);
      }
  }

  // `arrays`: whether the plan holds array formulas (else the cell is not read to tell).
  static void evaluate_item(Calc& ctx, Worksheet& sheet, const Item& it, bool arrays) {
    Cell& cell = *it.cell;
    cell.set_file_result(false);
    formula::Host host{sheet.id(), it.pos};
    const formula::Node& root = it.formula->formula.root;
    if (!arrays || cell.kind() != FormulaKind::ArrayAnchor) {
      formula::Evaluator ev(ctx, host, false);
      const CellPos offset = it.offset();
      ev.set_offset(offset.row, offset.column);
      cell.value = result_value(ev.to_scalar(ev.eval(root)));
      ctx.written(host.sheet_id, it.pos.row, it.pos.column);
      return;
    }
    // An array formula fills its area; a one-row or one-column result repeats across it.
    formula::Evaluator ev(ctx, host, true);
    formula::Matrix m = ev.to_matrix(ev.eval(root));
    const Area a = cell.array_area();
    for (int32_t r = 0; r < a.row_count(); ++r)
      for (int32_t c = 0; c < a.column_count(); ++c) {
        int32_t rr = m.rows == 1 ? 0 : r, cc = m.columns == 1 ? 0 : c;
        CellValue v = (rr < m.rows && cc < m.columns) ? result_value(m.at(rr, cc)) : CellValue::error(ErrorValue::NA);
        sheet.cell_for_write(a.first_row + r, a.first_column + c).value = v;
        ctx.written(host.sheet_id, a.first_row + r, a.first_column + c);
      }
  }
};

namespace {
constexpr size_t kFewChanges = 64;               // changes that drop only the lookup indexes over their cells
constexpr size_t kMaxChanged = size_t(1) << 20;  // past this, everything is calculated
}  // namespace

void Workbook::clear_lookups() { lookups_->clear(); }

void Workbook::mark_dirty(bool values) {
  dirty_ = true;
  drop_lookups();
  values_changed_ = values || (all_changed_ ? values_changed_ : !changed_.empty());
  all_changed_ = true;
  changed_.clear();
}

void Workbook::note_change(int sheet_id, CellPos p) {
  if (all_changed_) return;
  if (changed_.size() >= kMaxChanged) {
    all_changed_ = true;
    values_changed_ = true;
    changed_.clear();
    return;
  }
  changed_.emplace_back(sheet_id, p);
}

void Workbook::rows_shown_changed(int sheet_id) {
  dirty_ = true;
  if (std::find(rows_shown_changed_.begin(), rows_shown_changed_.end(), sheet_id) == rows_shown_changed_.end())
    rows_shown_changed_.push_back(sheet_id);
}

void Workbook::cell_value_changed(int sheet_id, CellPos p, bool calculate) {
  if (calculate) dirty_ = true;
  note_change(sheet_id, p);
  // A few changes keep the indexes of the lines they miss; many, or a calculation of everything,
  // index the lines anew.
  const bool few = !all_changed_ && changed_.size() <= kFewChanges;
  if (!lookups_) return;
  if (few)
    lookups_->cell_changed(sheet_id, p.row, p.column);
  else
    drop_lookups();
}

void Workbook::formula_cell_changed(int sheet_id, CellPos p) {
  if (plan_ && !plan_->note_edit(sheet_id, p)) plan_.reset();
  cell_value_changed(sheet_id, p, true);
}

void Workbook::set_calc_settings(const CalcSettings& settings) {
  const CalcSettings& c = calc_settings_;
  const bool recalculate = c.iterate != settings.iterate || c.iterate_count != settings.iterate_count ||
                           c.iterate_delta != settings.iterate_delta || c.full_precision != settings.full_precision;
  calc_settings_ = settings;
  if (recalculate) mark_dirty();
}

bool Workbook::plan_has_formulas() const { return !plan_->items.empty(); }

void Workbook::formulas_changed(bool values) {
  plan_.reset();
  mark_dirty(values);
}

void Workbook::keep_file_results(std::vector<std::pair<int, CellPos>> uncalculated) {
  drop_lookups();
  all_changed_ = false;
  values_changed_ = false;
  changed_.clear();
  rows_shown_changed_.clear();
  uncalculated_ = std::move(uncalculated);
  // Results the file does not say are current (CalcSettings::results_current) may not be its
  // formulas' (a writer that calculates nothing, a manual mode): the first calculation, a read's
  // too, evaluates every formula. Current ones are trusted, and a calculation evaluates what changed.
  file_results_ = !calc_settings_.results_current();
  dirty_ = file_results_ || !uncalculated_.empty();
}

bool Workbook::plan_checks_ = false;

void Workbook::check_plans(bool on) { plan_checks_ = on; }

void Workbook::check_plan() {
  if (!plan_checks_ || !plan_) return;
  Calc ctx(*this);
  plan_->check_invariant(*this, ctx);
}

void Workbook::take_moved_formula_cells() {
  std::vector<std::array<int32_t, 3>> moved;
  for (auto& s : sheets_) {
    s->cells_.settle();
    if (s->cells_.take_formula_moved(&moved) && plan_ && !plan_->cells_moved(*s, moved)) plan_.reset();
  }
}

void Workbook::lines_shifted(Worksheet& sheet, const SheetShift& shift, bool other_sheets) {
  if (plan_ && !calculating_) {
    CalcPlan::Met met;
    met.band = !shift.whole();
    met.other_sheets_stay = !other_sheets;
    // The cells the shift moved in memory: those from the place on, which the plan takes again by
    // their places, and those a delete joined to a block before the place.
    std::vector<std::array<int32_t, 3>> moved;
    const bool moves = sheet.cells_.take_formula_moved(&moved);
    if (!plan_->takes(CalcPlan::Step::Shift, met) || !plan_->follow_shift(sheet, shift) ||
        (moves && !plan_->cells_moved(sheet, moved)))
      plan_.reset();
  } else {
    plan_.reset();
  }
  if (!plan_) {
    formulas_changed(shift.count < 0);  // deleted cells are no longer read
    return;
  }
  dirty_ = true;
  drop_lookups();
  if (all_changed_ && shift.count < 0) values_changed_ = true;
  const int id = sheet.id();
  for (auto* cells : {&changed_, &uncalculated_}) {
    size_t kept = 0;
    for (auto& c : *cells)
      if (c.first != id || shift.move(c.second)) (*cells)[kept++] = c;
    cells->resize(kept);
  }
  check_plan();
}

void Workbook::prepare_changes() {
  if (calculating_ || plan_) return;
  for (auto& s : sheets_) {
    s->cells_.settle();
    s->cells_.take_formula_moved();
  }
  Calc ctx(*this);
  plan_ = CalcPlan::build(*this, ctx);
  ++plans_made_;
}

void Workbook::ensure_calculated() {
  if (dirty_ && auto_calculate_ && !calculating_) run_calculation(file_results_);
}

void Workbook::calculate() { run_calculation(file_results_); }

void Workbook::run_calculation(bool everything) {
  if (calculating_) return;
  everything = everything || calc_settings_.force_full_calc;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{calculating_};
  calculating_ = true;
  Calc ctx(*this);
  // The plan points at formula cells: where a store moved one, the plan's items there take their
  // cells again (or the plan is made again where the store did not keep track). Cells waiting go
  // into their blocks first, so that no cell moves while the plan runs. Then the plan follows the
  // formulas edited.
  take_moved_formula_cells();
  if (plan_ && !plan_->edits.empty() && !plan_->apply_edits(*this, ctx)) plan_.reset();
  // What reads each cell is found with the dependencies, so that the first change after a full
  // calculation costs what later ones do.
  if (!plan_) {
    plan_ = CalcPlan::build(*this, ctx);
    ++plans_made_;
  }
  check_plan();
  const Iteration iteration{calc_settings_.iterate, std::max(calc_settings_.iterate_count, 1),
                            calc_settings_.iterate_delta};
  // Volatile formulas are calculated when something changed or a calculation is asked for, not
  // for the results a file left out.
  const bool with_volatile = !changed_.empty() || uncalculated_.empty();
  // A file's result that the engine cannot calculate is kept through a calculation of everything
  // while nothing it reads changed: the changes are evaluated first where they are known (and
  // such results are held), else none is kept.
  bool done = false, keep_unknown = !all_changed_ || !values_changed_;
  if (!all_changed_ && (!everything || (!changed_.empty() && !plan_->unknown_items.empty()))) {
    done = plan_->evaluate_changed(ctx, iteration, changed_, uncalculated_, rows_shown_changed_, with_volatile, circular_);
    keep_unknown = done;
    done = done && !everything;
  }
  if (!done) {
    plan_->evaluate(ctx, iteration, circular_, keep_unknown);
    file_results_ = false;
  }
  plan_->shift_lost.clear();
  plan_->shift_moved_within.clear();
  unknown_calculated_ = unknown_calculated_ || plan_->unknown_calculated;
  all_changed_ = false;
  values_changed_ = false;
  changed_.clear();
  rows_shown_changed_.clear();
  uncalculated_.clear();
  if (plan_->has_arrays)  // their results may have made cells
    for (auto& s : sheets_) s->used_valid_ = false;
  dirty_ = false;
}

CellValue Workbook::calculate_formula(std::string_view text, size_t sheet_index, CellPos cell, Syntax syntax) {
  Worksheet& ws = sheet(sheet_index);
  check_cell(cell.row, cell.column);
  formula::Host host{ws.id(), cell};
  formula::Formula f = formula::parse_formula(text, syntax, sheet_names(), host);
  ensure_calculated();
  Calc ctx(*this);
  formula::Evaluator ev(ctx, host, false);
  return result_value(ev.to_scalar(ev.eval(f.root)));
}

}  // namespace engine
