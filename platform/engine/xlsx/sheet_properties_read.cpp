// A sheet's properties as the sheet part holds them: sheetPr with its tabColor and outlinePr,
// sheetFormatPr and sheetProtection (whose attributes settings_parts.cpp reads); and the sheet's own
// settings put into the sheet from them. Written in sheet_properties_write.cpp.
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

namespace bound {

void read_row_levels(SheetFormat& f, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) f.row_levels_read = text->substr(0, 64);
}

void read_column_levels(SheetFormat& f, const BoundSpec&, const std::string* text, BoundNotes&) {
  if (text) f.column_levels_read = text->substr(0, 64);
}

}  // namespace bound

bool SheetItems::Scanner::read_sheet_properties(sv n) {
  read_bound_element(kSheetPrBinding, out_.properties, n);
  return true;
}
bool SheetItems::Scanner::read_sheet_format(sv n) {
  read_bound_element(kSheetFormatPrBinding, out_.format, n);
  return true;
}
bool SheetItems::Scanner::read_tab_color(sv n) {
  XmlNode node;
  node.name = "tabColor";
  for (size_t i = 0; i < attr_count_; ++i) node.attrs.emplace_back(attrs_[i].name, attrs_[i].value);
  if (std::optional<Color> c = color_of(&node, &out_.corrected)) out_.view.tab_color = *c;
  return true;
}
bool SheetItems::Scanner::read_outline(sv n) {
  read_bound_element(kOutlinePrBinding, out_.properties, n);
  return true;
}
bool SheetItems::Scanner::read_protection(sv n) {
  auto& attrs = out_.protection.emplace();
  for (size_t i = 0; i < attr_count_; ++i) attrs.emplace_back(attrs_[i].name, attrs_[i].value);
  return true;
}

void put_sheet_settings(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings) {
  const SheetFormat& format = record.format;
  if (format.default_height >= 0 && format.default_height <= kMaxRowHeight) ws.set_standard_row_height(format.default_height);
  ws.set_standard_height_matched(!format.custom_height);
  ws.set_rows_hidden_by_default(format.zero_height);
  ws.set_code_name_given(record.properties.code_name);
  ws.set_transition_evaluation(record.properties.transition_evaluation);
  ws.set_transition_entry(record.properties.transition_entry);
  ws.set_filter_mode(record.properties.filter_mode);
  try {
    ws.set_unique_id(record.unique_id);
  } catch (const EngineError&) {
    add_warning(warnings, WarningKind::InvalidData,
                "the unique id \"" + record.unique_id.substr(0, 64) + "\" of the sheet \"" + ws.name() + "\" is no GUID: it was left out");
  }
  // As a column's width, the file's holds the cell's padding; without one, the default width is
  // the base's (its digits, and the padding, in whole steps of 8 pixels).
  if (format.base_given) ws.set_base_column_width(format.base_width);
  if (format.default_width >= 0 && format.default_width <= kMaxColumnWidth + 1)
    ws.set_standard_column_width(std::min(column_width_of_file(format.default_width), kMaxColumnWidth));
  else if (format.base_given)
    ws.set_standard_column_width(std::min(default_width_of_base(format.base_width), kMaxColumnWidth));
}

// The filter mode is written while the auto-filter filters, the outline's levels as the rows' and
// the columns' highest.
void note_rewritten(SheetRecord& record, const Worksheet& ws) {
  if (record.properties.filter_mode && !ws.filter_mode())
    record.passed_over.emplace("attribute filterMode of sheetPr", "a filter mode without an auto-filter that filters");
  int rows = 0, columns = 0;
  for (const auto& [row, outline] : record.row_outline) rows = std::max(rows, outline.first);
  for (const auto& [first, run] : record.columns) columns = std::max(columns, run.info.level);
  const auto level = [&](const std::optional<std::string>& text, sv name, const char* lines, int highest) {
    if (text && checked_integer(*text, 0, kMaxOutlineLevel) != std::optional<int64_t>(highest))
      note_corrected(record.corrected, "the sheetFormatPr", name, *text,
                     std::string("the highest outline level of the sheet's ") + lines + " (" + std::to_string(highest) + ")",
                     std::to_string(highest));
  };
  level(record.format.row_levels_read, bound_spec(kSheetFormatPrBinding, "outlineLevelRow").name, "rows", rows);
  level(record.format.column_levels_read, bound_spec(kSheetFormatPrBinding, "outlineLevelCol").name, "columns", columns);
}

}  // namespace engine::files::xlsx
