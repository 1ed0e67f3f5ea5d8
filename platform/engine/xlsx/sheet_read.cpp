// What a sheet part holds beside its cell data (settings, views, links, rules, columns, merges),
// read from the elements the sheet part's reader hands over (sheet_cells_read.cpp); and the sheet's
// own settings and its rows' put into the sheet from them.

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

SheetItems::SheetItems(SheetExtras& out, const std::string& part) : scanner_(std::make_unique<Scanner>(out, part)) {}
SheetItems::~SheetItems() = default;
void SheetItems::attribute(sv name, sv value) { scanner_->attribute(name, value); }
void SheetItems::foreign_attribute(sv name) { scanner_->foreign_attribute(name); }
void SheetItems::start(sv name) { scanner_->start_element(name); }
void SheetItems::end(sv name) { scanner_->end_element(name); }
void SheetItems::characters(sv text) { scanner_->characters(text); }

void put_sheet_settings(const SheetExtras& extras, Worksheet& ws, std::vector<FileWarning>* warnings) {
  const SheetFormat& format = extras.format;
  if (format.default_height >= 0 && format.default_height <= kMaxRowHeight) ws.set_standard_row_height(format.default_height);
  ws.set_standard_height_matched(!format.custom_height);
  ws.set_rows_hidden_by_default(format.zero_height);
  ws.set_code_name_given(extras.properties.code_name);
  ws.set_transition_evaluation(extras.properties.transition_evaluation);
  ws.set_transition_entry(extras.properties.transition_entry);
  ws.set_filter_mode(extras.properties.filter_mode);
  try {
    ws.set_unique_id(extras.unique_id);
  } catch (const EngineError&) {
    add_warning(warnings, WarningKind::InvalidData,
                "the unique id \"" + extras.unique_id.substr(0, 64) + "\" of the sheet \"" + ws.name() + "\" is no GUID: it was left out");
  }
  // As a column's width, the file's holds the cell's padding; without one, the default width is
  // the base's (its digits, and the padding, in whole steps of 8 pixels).
  if (format.base_given) ws.set_base_column_width(format.base_width);
  if (format.default_width >= 0 && format.default_width <= kMaxColumnWidth + 1)
    ws.set_standard_column_width(std::min(column_width_of_file(format.default_width), kMaxColumnWidth));
  else if (format.base_given)
    ws.set_standard_column_width(std::min(default_width_of_base(format.base_width), kMaxColumnWidth));
}

void put_row_settings(const SheetExtras& extras, const std::string& shown, const std::string& quoted, Worksheet& ws) {
  const auto check_row = [&](int32_t r) { check_sheet_row(shown, quoted, extras.row_beyond, r); };
  for (auto& [r, h] : extras.row_height) {
    check_row(r);
    if (h >= 0) ws.set_row_height(r, std::min(h, kMaxRowHeight));
  }
  for (auto& [r, h] : extras.row_hidden) {
    check_row(r);
    ws.set_rows_hidden(r, 1, h);
  }
  for (auto& [r, oc] : extras.row_outline) {
    check_row(r);
    for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_rows(r, r);
    if (oc.second) ws.set_collapsed(true, r, true);
  }
}

// The filter mode is written while the auto-filter filters, the outline's levels as the rows' and
// the columns' highest.
void note_rewritten(SheetExtras& extras, const Worksheet& ws) {
  if (extras.properties.filter_mode && !ws.filter_mode())
    extras.passed_over.emplace("attribute filterMode of sheetPr", "a filter mode without an auto-filter that filters");
  int rows = 0, columns = 0;
  for (const auto& [row, outline] : extras.row_outline) rows = std::max(rows, outline.first);
  for (const auto& [first, run] : extras.columns) columns = std::max(columns, run.info.level);
  const auto level = [&](const std::optional<std::string>& text, sv name, const char* lines, int highest) {
    if (text && checked_integer(*text, 0, kMaxOutlineLevel) != std::optional<int64_t>(highest))
      note_corrected(extras.corrected, "the sheetFormatPr", name, *text,
                     std::string("the highest outline level of the sheet's ") + lines + " (" + std::to_string(highest) + ")",
                     std::to_string(highest));
  };
  level(extras.format.row_levels_read, bound_spec(kSheetFormatPrBinding, "outlineLevelRow").name, "rows", rows);
  level(extras.format.column_levels_read, bound_spec(kSheetFormatPrBinding, "outlineLevelCol").name, "columns", columns);
}

}  // namespace engine::files::xlsx
