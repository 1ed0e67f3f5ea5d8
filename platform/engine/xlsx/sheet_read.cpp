// What a sheet part holds beside its cell data, read from the elements the sheet part's reader
// hands over (sheet_cells_read.cpp) by the element table (sheet_part_read.h), each element by its
// reader beside its writer (sheet_<element>_read.cpp); and the rows' settings put into the sheet.

#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

SheetItems::SheetItems(SheetRecord& out, const std::string& part) : scanner_(std::make_unique<Scanner>(out, part)) {}
SheetItems::~SheetItems() = default;
void SheetItems::attribute(sv name, sv value) { scanner_->attribute(name, value); }
void SheetItems::foreign_attribute(sv name) { scanner_->foreign_attribute(name); }
void SheetItems::start(sv name) { scanner_->start_element(name); }
void SheetItems::end(sv name) { scanner_->end_element(name); }
void SheetItems::characters(sv text) { scanner_->characters(text); }

void put_row_settings(const SheetRecord& record, const std::string& shown, const std::string& quoted, Worksheet& ws) {
  const auto check_row = [&](int32_t r) { check_sheet_row(shown, quoted, record.row_beyond, r); };
  for (auto& [r, h] : record.row_height) {
    check_row(r);
    if (h >= 0) ws.set_row_height(r, std::min(h, kMaxRowHeight));
  }
  for (auto& [r, h] : record.row_hidden) {
    check_row(r);
    ws.set_rows_hidden(r, 1, h);
  }
  for (auto& [r, oc] : record.row_outline) {
    check_row(r);
    for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_rows(r, r);
    if (oc.second) ws.set_collapsed(true, r, true);
  }
}

}  // namespace engine::files::xlsx
