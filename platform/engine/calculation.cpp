// Calculation of a workbook's formulas, in four phases: the formula cells are indexed, each
// cell's dependencies on the others are found, the cells are put in dependency order (circular
// groups found on the way), and evaluated in that order. The first three make the plan, which is
// kept until a formula, a name or a sheet changes; a change of values only evaluates it again.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/formula/evaluator.h"
#include "engine/formula/references.h"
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
  explicit Calc(Workbook& wb) : wb_(wb) {}

  int sheet_id(std::string_view name) const override { return wb_.sheet_names().sheet_id(name); }
  std::string sheet_name(int id) const override { return wb_.sheet_names().sheet_name(id); }

  formula::Scalar cell_value(int sheet_id, int32_t row, int32_t column) override {
    Worksheet* s = sheet(sheet_id);
    if (!s) return formula::Scalar::err(ErrorValue::Ref);
    const Cell* c = find(*s, {row, column});
    return c ? formula::to_scalar(c->value) : formula::Scalar::empty();
  }

  void for_each_cell(int sheet_id, const Area& area,
                     const std::function<void(int32_t, int32_t, const formula::Scalar&)>& fn) override {
    Worksheet* s = sheet(sheet_id);
    if (!s) return;
    s->for_each_cell(area, [&](int32_t r, int32_t c, const Cell& cell) {
      if (!cell.value.is_empty()) fn(r, c, formula::to_scalar(cell.value));
    });
  }

  bool used_area(int sheet_id, Area& out) override {
    Worksheet* s = sheet(sheet_id);
    return s && s->used_area(out);
  }

  bool find_name(std::string_view name, int host_sheet, int qualifier, NameTarget& out) override {
    const DefinedName* n = lookup(name, host_sheet, qualifier);
    if (!n) return false;
    out.formula = n->refers_to.get();
    out.host.sheet_id = n->scope_sheet_id >= 0 ? n->scope_sheet_id : host_sheet;
    return true;
  }

  DateSystem date_system() const override { return wb_.date_system_; }
  double now_serial() override { return wb_.now_serial(); }
  formula::LookupCache* lookups() override {
    if (!wb_.lookups_) wb_.lookups_ = std::make_shared<formula::LookupCache>();
    return wb_.lookups_.get();
  }
  // A formula's result was written into a cell.
  void written(int sheet_id, int32_t row, int32_t column) {
    if (wb_.lookups_) wb_.lookups_->cell_changed(sheet_id, row, column);
  }

  const DefinedName* lookup(std::string_view name, int host_sheet, int qualifier) const {
    std::string l = ascii_lower(name);
    const DefinedName* global = nullptr;
    for (const DefinedName& n : wb_.names_) {
      if (ascii_lower(n.name) != l) continue;
      if (qualifier >= 0) {
        if (n.scope_sheet_id == qualifier) return &n;
        continue;
      }
      if (n.scope_sheet_id == host_sheet) return &n;
      if (n.scope_sheet_id < 0) global = &n;
    }
    return global;
  }

 private:
  Worksheet* sheet(int id) {
    if (id != last_sheet_id_) {
      last_sheet_ = wb_.sheet_by_id(id);
      last_sheet_id_ = id;
      finger_valid_ = false;
    }
    return last_sheet_;
  }

  // Formulas mostly read cells near the one read before (the row above, the cell beside): a few
  // steps from there find them before a search would. Calculation adds cells but removes none, so
  // the place kept stays valid.
  const Cell* find(Worksheet& s, CellPos p) {
    auto& cells = s.cells_;
    if (finger_valid_) {
      auto it = finger_;
      if (it->first == p) return &it->second;
      if (it->first < p) {
        for (int step = 0; step < 6 && ++it != cells.end() && !(p < it->first); ++step)
          if (it->first == p) return &(finger_ = it)->second;
      } else {
        for (int step = 0; step < 4 && it != cells.begin(); ++step)
          if ((--it)->first == p) return &(finger_ = it)->second;
          else if (it->first < p) break;
      }
    }
    auto it = cells.lower_bound(p);
    if (it == cells.end()) return nullptr;
    finger_ = it;
    finger_valid_ = true;
    return it->first == p ? &it->second : nullptr;
  }

  Workbook& wb_;
  int last_sheet_id_ = -1;
  Worksheet* last_sheet_ = nullptr;
  bool finger_valid_ = false;
  Worksheet::CellMap::iterator finger_;
};

// The plan holds pointers to the formula cells: a sheet's cell map keeps its nodes in place while
// other cells come and go, and any change to a formula cell drops the plan.
struct Workbook::CalcPlan {
  struct Item {
    Worksheet* sheet;
    CellPos pos;
    Cell* cell;
  };
  std::vector<Item> items;
  // Groups of items in calculation order, each after the groups it reads: group g is
  // order[group_start[g] .. group_start[g + 1]).
  std::vector<uint32_t> order;
  std::vector<uint32_t> group_start{0};
  std::vector<char> circular;  // per group: its cells read each other
  bool has_arrays = false;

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

    // Entries come in row order from the cell map: a stable counting sort by column puts them in
    // index order in linear time.
    void sort_by_column() {
      count_columns();
      std::vector<uint32_t> next(column_start.begin(), column_start.end() - 1);
      std::vector<Entry> sorted(entries.size());
      for (const Entry& e : entries) sorted[next[size_t(e.column)]++] = e;
      entries.swap(sorted);
    }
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
  using SheetIndex = std::map<int, SheetCells>;

  // Phase 1: the formula cells of every sheet, and the index of where they are.
  void index_cells(Workbook& wb, SheetIndex& by_sheet) {
    for (auto& s : wb.sheets_) {
      SheetCells& index = by_sheet[s->id()];
      bool members = false;
      for (auto& [p, c] : s->cells_) {
        if (!c.has_formula()) continue;
        if (c.kind() == FormulaKind::ArrayMember) {
          members = true;
          continue;
        }
        index.entries.push_back({p.column, p.row, uint32_t(items.size())});
        items.push_back({s.get(), p, &c});
        has_arrays = has_arrays || c.kind() == FormulaKind::ArrayAnchor;
      }
      index.sort_by_column();
      if (!members) continue;
      std::vector<Entry> member_entries;
      for (auto& [p, c] : s->cells_)
        if (c.kind() == FormulaKind::ArrayMember) {
          const CellPos first = c.formula_host(p);
          auto it = index.lower_bound(first.column, first.row);
          if (it != index.entries.end() && it->column == first.column && it->row == first.row)
            member_entries.push_back({p.column, p.row, it->item});
        }
      index.entries.insert(index.entries.end(), member_entries.begin(), member_entries.end());
      std::sort(index.entries.begin(), index.entries.end());
      index.count_columns();
    }
  }

  // Phase 2: for each item the items whose cells its formula (and the names it uses) reads, as
  // node i's targets[start[i] .. start[i + 1]). An area holding many formula cells becomes a node
  // of its own after the items, shared by every formula that reads the same area, so that a
  // thousand lookups over one table cost a thousand edges and not ten million.
  void find_dependencies(Calc& ctx, const SheetIndex& by_sheet, std::vector<uint32_t>& start,
                         std::vector<uint32_t>& targets) {
    constexpr size_t kShared = 16;  // formula cells from which an area is a node of its own
    struct AreaKey {
      int sheet_id;
      Area area;
      bool operator<(const AreaKey& o) const {
        return std::tie(sheet_id, area.first_row, area.first_column, area.last_row, area.last_column) <
               std::tie(o.sheet_id, o.area.first_row, o.area.first_column, o.area.last_row, o.area.last_column);
      }
    };
    std::map<AreaKey, uint32_t> area_nodes;      // shared areas and their node
    std::vector<std::vector<uint32_t>> area_targets;  // the targets of each area node
    std::vector<const formula::Ref*> refs;
    std::vector<const formula::Node*> names;
    std::set<const DefinedName*> seen;
    std::vector<uint32_t> found;
    const uint32_t n = uint32_t(items.size());
    start.assign(1, 0);
    targets.clear();
    for (const Item& item : items) {
      refs.clear();
      names.clear();
      formula::collect_references(item.cell->formula_->formula.root, refs, names);
      // The cell's references are its tree's moved to it; those of names stand as they are.
      const size_t own_refs = refs.size();
      const CellPos offset = item.cell->formula_offset(item.pos);
      if (!names.empty()) {
        seen.clear();
        for (size_t k = 0; k < names.size(); ++k) {
          const DefinedName* d = ctx.lookup(names[k]->text, item.sheet->id(), names[k]->name_sheet_id);
          if (!d || !seen.insert(d).second) continue;
          formula::collect_references(d->refers_to->root, refs, names);
        }
      }
      const size_t first = targets.size();
      for (size_t k = 0; k < refs.size(); ++k) {
        const formula::Ref* r = refs[k];
        auto sit = by_sheet.find(r->sheet_id);
        if (sit == by_sheet.end()) continue;
        const Area area = k < own_refs ? formula::moved_area(*r, offset.row, offset.column) : r->area;
        const AreaKey key{r->sheet_id, area};
        if (!area.is_single_cell()) {
          auto node = area_nodes.find(key);
          if (node != area_nodes.end()) {
            targets.push_back(node->second);
            continue;
          }
        }
        found.clear();
        formula_cells_in(sit->second, area, found);
        if (found.size() < kShared) {
          targets.insert(targets.end(), found.begin(), found.end());
          continue;
        }
        const uint32_t node = n + uint32_t(area_targets.size());
        area_nodes.emplace(key, node);
        area_targets.push_back(found);
        targets.push_back(node);
      }
      if (targets.size() - first > 1) {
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
    std::vector<long> order_index(n, -1), low(n, 0);
    std::vector<char> on_stack(n, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> frames;  // item, next target to visit
    long counter = 0;
    for (uint32_t root = 0; root < n; ++root) {
      if (order_index[root] >= 0) continue;
      frames.assign(1, {root, start[root]});
      order_index[root] = low[root] = counter++;
      stack.push_back(root);
      on_stack[root] = 1;
      while (!frames.empty()) {
        const uint32_t v = frames.back().first;
        uint32_t& next = frames.back().second;
        if (next < start[v + 1]) {
          const uint32_t w = targets[next++];
          if (order_index[w] < 0) {
            order_index[w] = low[w] = counter++;
            stack.push_back(w);
            on_stack[w] = 1;
            frames.push_back({w, start[w]});
          } else if (on_stack[w]) {
            low[v] = std::min(low[v], order_index[w]);
          }
          continue;
        }
        if (low[v] == order_index[v]) {
          const size_t group_first = order.size();
          size_t nodes = 0;
          uint32_t w;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[w] = 0;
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
        if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[v]);
      }
    }
  }

  static std::shared_ptr<CalcPlan> build(Workbook& wb, Calc& ctx) {
    auto plan = std::make_shared<CalcPlan>();
    SheetIndex by_sheet;
    plan->index_cells(wb, by_sheet);
    std::vector<uint32_t> start, targets;
    plan->find_dependencies(ctx, by_sheet, start, targets);
    plan->order_groups(start, targets);
    return plan;
  }

  // Phase 4: every formula evaluated in order; the cells of circular groups get 0. Each result
  // written drops the lookup indexes of lines holding its cell.
  void evaluate(Calc& ctx, std::vector<std::pair<size_t, CellPos>>& circular_cells) const {
    circular_cells.clear();
    for (size_t g = 0; g + 1 < group_start.size(); ++g)
      for (uint32_t k = group_start[g]; k < group_start[g + 1]; ++k) {
        const Item& it = items[order[k]];
        if (circular[g]) {
          circular_cells.emplace_back(size_t(it.sheet->index()), it.pos);
          set_zero(ctx, it);
        } else {
          evaluate_item(ctx, it);
        }
      }
  }

  static void set_zero(Calc& ctx, const Item& it) {
    Cell& cell = *it.cell;
    if (cell.kind() != FormulaKind::ArrayAnchor) {
      cell.value = CellValue::number(0);
      ctx.written(it.sheet->id(), it.pos.row, it.pos.column);
      return;
    }
    const Area a = cell.array_area();
    for (int32_t r = a.first_row; r <= a.last_row; ++r)
      for (int32_t c = a.first_column; c <= a.last_column; ++c) {
        it.sheet->cell_for_write(r, c).value = CellValue::number(0);
        ctx.written(it.sheet->id(), r, c);
      }
  }

  static void evaluate_item(Calc& ctx, const Item& it) {
    Cell& cell = *it.cell;
    formula::Host host{it.sheet->id(), it.pos};
    const formula::Node& root = cell.formula_->formula.root;
    if (cell.kind() != FormulaKind::ArrayAnchor) {
      formula::Evaluator ev(ctx, host, false);
      const CellPos offset = cell.formula_offset(it.pos);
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
        it.sheet->cell_for_write(a.first_row + r, a.first_column + c).value = v;
        ctx.written(host.sheet_id, a.first_row + r, a.first_column + c);
      }
  }
};

void Workbook::clear_lookups() { lookups_->clear(); }

void Workbook::formulas_changed() {
  plan_.reset();
  mark_dirty();
}

void Workbook::ensure_calculated() {
  if (dirty_ && auto_calculate_ && !calculating_) calculate();
}

void Workbook::calculate() {
  if (calculating_) return;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{calculating_};
  calculating_ = true;
  Calc ctx(*this);
  if (!plan_) plan_ = CalcPlan::build(*this, ctx);
  plan_->evaluate(ctx, circular_);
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
