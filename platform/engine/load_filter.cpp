// The parts of a workbook a load filter leaves out, dropped once the workbook is loaded.
#include "engine/load_filter.h"

#include <utility>
#include <vector>

#include "engine/workbook.h"

namespace engine {

// Strips a loaded workbook down to the parts whose bits are set in `parts`, in two passes over the
// sheets. The first changes no cell: it reads each visited cell's value and records whether the
// cell is to be cleared or turned into its value. The second applies those records, then drops
// unkept formats, merges, rules, links and page setup sheet by sheet. Defined names and document
// properties belong to the book and go last.
void keep_parts(Workbook& book, int32_t parts) {
  // One shared bit is enough, and SheetData passes every test made here; a `wider` of 0 adds no
  // further bit.
  const auto kept = [&](int32_t part, int32_t wider) { return (parts & (part | wider | LoadPart::SheetData)) != 0; };
  const auto kept_value = [&](CellType type) {
    switch (type) {
    // CellValue does not keep blanks; only their own bit, CellData or SheetData does.
    case CellType::Empty: return kept(LoadPart::CellBlank, LoadPart::CellData);
    case CellType::String: return kept(LoadPart::CellString, LoadPart::CellValue | LoadPart::CellData);
    case CellType::Error: return kept(LoadPart::CellError, LoadPart::CellValue | LoadPart::CellData);
    case CellType::Bool: return kept(LoadPart::CellBool, LoadPart::CellValue | LoadPart::CellData);
    default: return kept(LoadPart::CellNumeric, LoadPart::CellValue | LoadPart::CellData);
    }
  };
  const bool formulas = kept(LoadPart::Formula, LoadPart::CellData);
  // Every value is read before anything changes, so that no formula kept as its value is
  // calculated again from cells the filter drops.
  struct Dropped {
    std::vector<CellPos> cleared;
    std::vector<std::pair<CellPos, CellValue>> to_values;
  };
  std::vector<Dropped> dropped(book.sheet_count());
  for (size_t i = 0; i < book.sheet_count(); ++i) {
    Worksheet& sheet = book.sheet(i);
    sheet.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn},
                        [&](int32_t row, int32_t column, const Cell& cell) {
                          CellValue value = sheet.value(row, column);
                          const bool kept_it = kept_value(value.type());
                          // With `parts` = 4 (CellNumeric), a formula resulting in 7 becomes the
                          // constant 7, while one resulting in text is cleared. When formulas are
                          // kept, a formula cell enters neither list, whatever its result.
                          if (cell.has_formula() && !formulas && kept_it)
                            dropped[i].to_values.push_back({{row, column}, std::move(value)});
                          else if ((cell.has_formula() && !formulas) || (!cell.has_formula() && !kept_it))
                            dropped[i].cleared.push_back({row, column});
                        });
  }
  for (size_t i = 0; i < book.sheet_count(); ++i) {
    Worksheet& sheet = book.sheet(i);
    for (const auto& [at, value] : dropped[i].to_values) {
      Area array;
      // The array's other cells do not depend on it for their values: those were recorded in the
      // first pass.
      if (sheet.array_area(at.row, at.column, array))
        sheet.remove_array_formula(at.row, at.column, false);
      sheet.set_value(at.row, at.column, value);
    }
    for (const CellPos& at : dropped[i].cleared) {
      Area array;
      if (sheet.array_area(at.row, at.column, array))
        sheet.remove_array_formula(at.row, at.column, false);
      sheet.clear(Area::cell(at.row, at.column));
    }
    const Area whole{0, 0, kMaxRow, kMaxColumn};
    if (!kept(LoadPart::Style, 0))
      sheet.clear_formats(whole);
    if (!kept(LoadPart::MergedArea, 0))
      sheet.unmerge(whole);
    if (!kept(LoadPart::ConditionalFormatting, 0))
      sheet.rules().conditional_formats.clear();
    if (!kept(LoadPart::DataValidation, 0))
      sheet.rules().validations.clear();
    if (!kept(LoadPart::Hyperlinks, 0))
      sheet.clear_hyperlinks();
    // Tested without `kept`, since SheetData does not cover settings.
    if ((parts & (LoadPart::SheetSettings | LoadPart::Settings)) == 0)
      sheet.set_page_setup(PageSetup());
  }
  if ((parts & LoadPart::DefinedNames) == 0)
    while (book.name_count() > 0)
      book.remove_name(book.name_count() - 1);
  if ((parts & LoadPart::DocumentProperties) == 0)
    book.properties() = DocumentProperties();
}

}  // namespace engine
