// The workbook part's defined names, put once the sheets' cells are: the print names to their
// sheets' page setup, the others to the workbook; the formulas of cells using a name left out keep
// their values.
#include <algorithm>
#include <tuple>

#include "engine/ascii.h"
#include "engine/formula/parser.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

struct LeftOutName {
  std::string lower;  // the name in lower case
  int scope;          // a sheet's index, -1 for the workbook
  std::string warning;
};

// The formulas of cells that use a name left out are kept as their values, as those naming a link
// left out are: a save would write a name nothing defines. Which of the names are used.
std::vector<bool> keep_values_using(const std::vector<LeftOutName>& names, BookCells& book) {
  std::vector<bool> used(names.size(), false);
  if (names.empty()) return used;
  Workbook& wb = book.workbook();
  std::map<int, int> index_of_id;
  for (size_t i = 0; i < wb.sheet_count(); ++i) index_of_id[wb.sheet(i).id()] = int(i);
  // The name a node means, as the evaluator finds it: the scope's own, else the workbook's.
  const auto left_out_at = [&](const formula::Node& n, int sheet) -> long {
    const std::string lower = ascii_lower(n.text);
    int scope = sheet;
    if (n.name_sheet_id >= 0) {
      const auto found = index_of_id.find(n.name_sheet_id);
      if (found == index_of_id.end()) return -1;
      scope = found->second;
    }
    if (wb.find_name(lower, scope) >= 0 || wb.find_name(lower, -1) >= 0) return -1;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].lower == lower && (names[i].scope == scope || names[i].scope == -1)) return long(i);
    return -1;
  };
  for (size_t s = 0; s < wb.sheet_count(); ++s) {
    Worksheet& ws = wb.sheet(s);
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
    std::vector<std::pair<int, CellPos>>& uncalculated = book.uncalculated;
    uncalculated.erase(std::remove_if(uncalculated.begin(), uncalculated.end(), kept), uncalculated.end());
  }
  return used;
}

}  // namespace

void put_defined_names(const std::vector<NameInfo>& names, const std::vector<SheetInfo>& sheets,
                       const std::vector<int>& model_of, BookCells& book, std::vector<FileWarning>* warnings) {
  Workbook& wb = book.workbook();
  const auto warn = [&](WarningKind kind, std::string text) { add_warning(warnings, kind, std::move(text)); };
  // The file's own list gives scopes and hidden flags.
  std::vector<std::tuple<std::string, std::string, int, bool, std::string>> all;
  const int count = int(model_of.size());
  for (const auto& n : names) {
    all.emplace_back(n.name, n.text, n.local, n.hidden, n.comment);
    if (!n.local_sheet || checked_integer(*n.local_sheet, 0, count - 1)) continue;
    warn(WarningKind::InvalidData,
         "the workbook part's definedName \"" + n.name + "\" localSheetId=\"" + n.local_sheet->substr(0, 64) + "\" is not " +
           index_rule("a sheet of the workbook", size_t(count)) + ": " +
           (n.local >= count ? "the name is left out"
            : n.local < 0    ? "a name of the workbook is read"
                             : "a name of the sheet \"" + sheets[size_t(n.local)].written.name + "\" is read"));
  }
  std::vector<LeftOutName> left_out;
  for (auto [name, expr, local, hidden, comment] : all) {
    if (local >= int(model_of.size())) continue;
    if (local >= 0 && model_of[size_t(local)] < 0) {
      warn(WarningKind::Limitation, "the defined name \"" + name + "\" of the sheet \"" + sheets[size_t(local)].written.name +
                                      "\", which is not kept, is not kept: a save leaves it out");
      continue;
    }
    if (local >= 0) local = model_of[size_t(local)];
    if (local >= 0 && put_print_name(name, expr, wb.sheet(size_t(local)), warnings)) continue;
    if (wb.find_name(name, local) >= 0) {
      warn(WarningKind::DuplicateDefinedName, "the defined name \"" + name + "\" is defined twice" +
                                                (local >= 0 ? " on the sheet \"" + wb.sheet(size_t(local)).name() + "\"" : std::string()) +
                                                ": the second definition was left out");
      continue;
    }
    try {
      size_t i = wb.add_name(name, "=" + book.file_formula(expr), local);
      if (hidden) wb.set_name_visible(i, false);
      if (!comment.empty()) wb.set_name_comment(i, comment);
    } catch (const EngineError& e) {
      left_out.push_back({ascii_lower(name), local, "the defined name \"" + name + "\" was left out: " + e.what()});
    }
  }
  const std::vector<bool> used = keep_values_using(left_out, book);
  for (size_t i = 0; i < left_out.size(); ++i)
    warn(WarningKind::InvalidTextOfDefinedName, left_out[i].warning + (used[i] ? ": the formulas that use it keep their values" : ""));
}

}  // namespace engine::files::xlsx
