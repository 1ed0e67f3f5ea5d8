/*
 * Turns values, delimited text and existing cells into a list of cell writes and applies the list
 * to a sheet. The work is gathered first and the sheet changed last: cells are walked or text is
 * read into CellWrite items, then write_cells checks every item before it sets one. Text is parsed
 * by loading it into a scratch workbook and carrying its cells over with an offset. Two paths go
 * round the list: plain values along one line go to set_values, and remove_formulas changes the
 * sheet directly.
 */
#include "engine/imports.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/typed_text.h"
#include "engine/workbook.h"

namespace engine {
namespace {

// A lone "=" counts as a formula text too.
bool is_formula_text(const CellValue& v) {
  return v.type() == CellType::String && !v.as_string().empty() && v.as_string()[0] == '=';
}

// The cells the engine's reader makes of `content`, placed from (row_offset, column_offset). With
// `flow_lines` every line of the text goes to the first row, after the fields of the lines before it.
std::vector<CellWrite> read_text_cells(std::string_view content, const std::string& shown, FileFormat format,
                                       const TextOptions& text, DateSystem system, int32_t row_offset,
                                       int32_t column_offset, bool flow_lines) {
  LoadOptions options;
  options.format = format;
  options.text = text;
  std::unique_ptr<Workbook> scratch = open_workbook_from_memory(content, options, shown);
  Worksheet& sheet = scratch->sheet(0);
  const DateSystem read_system = scratch->date_system();
  const Area everything{0, 0, kMaxRow, kMaxColumn};
  std::vector<int64_t> line_start;  // flow_lines: the first field's column of each line
  if (flow_lines) {
    std::vector<int64_t> width;
    sheet.for_each_cell(everything, [&](int32_t row, int32_t column, const Cell&) {
      // Each line's width is one more than its rightmost column holding a cell; a line without
      // cells keeps width 0 and takes up no columns.
      if (width.size() <= size_t(row)) width.resize(size_t(row) + 1, 0);
      width[size_t(row)] = std::max<int64_t>(width[size_t(row)], column + 1);
    });
    line_start.assign(width.size(), 0);
    // Each line starts where the one before it ended: widths 3, 2 and 4 give starts 0, 3 and 5.
    for (size_t i = 1; i < width.size(); ++i) line_start[i] = line_start[i - 1] + width[i - 1];
  }
  std::vector<CellWrite> out;
  sheet.for_each_cell(everything, [&](int32_t row, int32_t column, const Cell& cell) {
    CellWrite item;
    // Positions are added in 64 bits, so a sum too large for int32_t reaches check_cell unwrapped.
    item.row = int64_t(row_offset) + (flow_lines ? 0 : row);
    item.column = int64_t(column_offset) + column + (flow_lines ? line_start[size_t(row)] : 0);
    check_cell(item.row, item.column);
    if (cell.has_formula()) {
      item.formula = true;
      item.text = sheet.formula(row, column);
    } else {
      item.value = cell.value;
      // A date moves to the other system's serial; a time of day (below 1) is the same in both.
      if (item.value.type() == CellType::DateTime && read_system != system && item.value.as_double() >= 1)
        item.value = CellValue::date_time(serial_from_ticks(ticks_from_serial(item.value.as_double(), read_system), system));
    }
    // Style id 0 is left out, so the target cell keeps the style it has.
    if (sheet.style_id(row, column) != 0) item.style = sheet.style(row, column);
    out.push_back(std::move(item));
  });
  return out;
}

}  // namespace

void write_cells(Worksheet& sheet, const std::vector<CellWrite>& writes) {
  // Bounds come first because the loops below narrow the positions to int32_t. The checks form a
  // pass of their own, so one that throws does so before any cell has changed.
  for (const CellWrite& w : writes) check_cell(w.row, w.column);
  for (const CellWrite& w : writes) {
    const int32_t row = static_cast<int32_t>(w.row), column = static_cast<int32_t>(w.column);
    if (w.formula)
      sheet.check_formula(row, column, w.text);
    else
      sheet.check_value(row, column);
  }
  // Applied in list order, so a later write to the same cell wins; text_to_columns relies on this.
  for (const CellWrite& w : writes) {
    const int32_t row = static_cast<int32_t>(w.row), column = static_cast<int32_t>(w.column);
    if (w.formula)
      sheet.set_formula(row, column, w.text);
    else
      sheet.set_value(row, column, w.value);
    if (w.style) sheet.set_style(row, column, *w.style);
  }
}

void import_values(Worksheet& sheet, int32_t row, int32_t column, bool vertical, std::vector<CellValue> values,
                   bool formulas) {
  check_cell(row, column);
  if (values.empty()) return;
  // The last index is inclusive: three values from row 5 end at row 7. The sum is made in 64 bits
  // so that a long list cannot wrap.
  const int64_t last = (vertical ? int64_t(row) : int64_t(column)) + static_cast<int64_t>(values.size()) - 1;
  const Area line = vertical ? make_area(row, column, last, column) : make_area(row, column, row, last);
  if (!formulas || std::none_of(values.begin(), values.end(), is_formula_text)) {
    sheet.set_values(line, values);  // refuses before any change
    return;
  }
  std::vector<CellWrite> writes(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    CellWrite& w = writes[i];
    w.row = vertical ? row + int64_t(i) : row;
    w.column = vertical ? column : column + int64_t(i);
    if (is_formula_text(values[i])) {
      w.formula = true;
      w.text = values[i].as_string();
    } else {
      w.value = std::move(values[i]);
    }
  }
  write_cells(sheet, writes);
}

void import_text(Worksheet& sheet, std::string_view content, const std::string& shown, FileFormat format,
                 const TextOptions& options, int32_t row, int32_t column) {
  check_cell(row, column);
  TextOptions text = options;
  const Workbook& book = sheet.workbook();
  // A '.' with a ',' counts as no choice of separators, so in a workbook whose decimal separator
  // is not '.' the workbook's own pair replaces them, and days are read before months.
  if (options.decimal_separator == U'.' && options.group_separator == U',' && book.decimal_separator() != U'.') {
    text.decimal_separator = book.decimal_separator();
    text.group_separator = book.group_separator();
    text.day_first = true;
  }
  write_cells(sheet, read_text_cells(content, shown, format, text, book.date_system(), row, column, false));
}

void text_to_columns(Worksheet& sheet, int32_t row, int32_t column, int32_t total_rows, FileFormat format,
                     const TextOptions& options) {
  if (total_rows < 1) throw_out_of_range("The number of rows must be at least 1. (Parameter 'totalRows')");
  const Area area = make_area(row, column, int64_t(row) + total_rows - 1, column);
  std::vector<std::pair<int32_t, std::string>> texts;
  sheet.for_each_cell(area, [&](int32_t r, int32_t, const Cell& cell) {
    if (!cell.has_formula() && cell.value.type() == CellType::String) texts.emplace_back(r, cell.value.as_string());
  });
  // The split cells are emptied first, then take their first fields.
  std::vector<CellWrite> writes;
  // An item with no value set writes an empty cell. Without these, a text that yields no first
  // field would stay in its cell beside the fields split from it.
  for (const auto& entry : texts) {
    CellWrite emptied;
    emptied.row = entry.first;
    emptied.column = column;
    writes.push_back(std::move(emptied));
  }
  for (const auto& entry : texts) {
    // Each text is read on its own and its lines are joined into one row, so a line break inside a
    // cell never spills into the rows below.
    std::vector<CellWrite> line = read_text_cells(entry.second, "the text of " + cell_name(entry.first, column), format,
                                                  options, sheet.workbook().date_system(), entry.first, column, true);
    writes.insert(writes.end(), std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
  }
  write_cells(sheet, writes);
}

void convert_numeric_texts(Worksheet& sheet) {
  const DateSystem system = sheet.workbook().date_system();
  std::vector<CellWrite> writes;
  sheet.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t row, int32_t column, const Cell& cell) {
    if (cell.has_formula() || cell.value.type() != CellType::String) return;
    const std::string_view s = cell.value.as_string();
    // Counts every digit, those of decimals and exponents included: "1.5E10" has four. A double
    // keeps up to 15 significant decimal digits, so longer codes would lose their last ones.
    const size_t digits = size_t(std::count_if(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
    TypedValue typed;
    if (digits == 0 || digits > 15 || !read_typed_text(s, system, typed) || typed.value.type() == CellType::Bool) return;
    CellWrite w;
    w.row = row;
    w.column = column;
    w.value = std::move(typed.value);
    // The spelling decides the type: if "1E3" was read as the integer 1000, the cell still gets
    // 1000 as a double.
    if (w.value.type() == CellType::Int && s.find_first_of(".eE%") != std::string::npos)
      w.value = CellValue::number(w.value.as_double());
    writes.push_back(std::move(w));
  });
  // Written after the walk, so the sheet does not change while for_each_cell is going through it.
  write_cells(sheet, writes);
}

void remove_formulas(Worksheet& sheet) {
  std::vector<std::pair<CellPos, CellValue>> results;
  sheet.for_each_cell(Area{0, 0, kMaxRow, kMaxColumn}, [&](int32_t row, int32_t column, const Cell& cell) {
    if (cell.has_formula()) results.push_back({{row, column}, CellValue()});
  });
  // Every result is read while all formulas still stand; replacing cells one at a time would have
  // later formulas read from a sheet already half changed.
  for (auto& entry : results) entry.second = sheet.value(entry.first.row, entry.first.column);
  // Array formulas go before the values are set, since a cell of a larger array refuses a single
  // write. The area is asked for anew at each cell because an earlier turn may have removed its
  // array.
  for (const auto& entry : results) {
    Area array;
    if (sheet.array_area(entry.first.row, entry.first.column, array))
      sheet.remove_array_formula(entry.first.row, entry.first.column, false);
  }
  for (auto& entry : results) sheet.set_value(entry.first.row, entry.first.column, std::move(entry.second));
}

}  // namespace engine
