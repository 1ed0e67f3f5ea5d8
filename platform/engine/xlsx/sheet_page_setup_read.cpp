// A sheet's printing as the sheet part holds it (pageSetUpPr, printOptions, pageMargins, pageSetup,
// headerFooter; written in sheet_page_setup_write.cpp), then put into the sheet with its auto-filter
// (sheet_filters_read.cpp), sort states, manual page breaks and cell watches; and the defined names
// that belong to them (the print area and titles, the auto-filter's hidden name).
#include "engine/xlsx/sheet_part_read.h"

namespace engine::files::xlsx {

namespace bound {

void read_paper_size(PageSetup& p, const BoundSpec& b, const std::string* size, BoundNotes& notes) {
  int32_t code = int32_t(declared_value(b));
  if (size && checked_integer(*size, 256, 256))
    code = 256;  // a size of its own
  else if (size)
    read_bound_whole(b, *size, 1, 118, code, notes);
  if (paper_size_of_code(code) >= 0) p.paper_size = paper_size_of_code(code);
}

namespace {

// A custom paper's size that is no size is named and read as none (a save writes sizes only).
void read_paper_measure(std::string& to, const BoundSpec& b, const std::string* given, BoundNotes& notes) {
  if (!given) return;
  if (std::string text = given->substr(0, 32); text.empty() || is_paper_measure(text))
    to = std::move(text);
  else
    notes.corrected(b.name, *given, "a size like \"210mm\" or \"8.5in\"", "none");
}

}  // namespace

void read_paper_height(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  read_paper_measure(p.paper_height, b, text, notes);
}

void read_paper_width(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  read_paper_measure(p.paper_width, b, text, notes);
}

// The printer's own orientation, or none stated.
void read_orientation(PageSetup& p, const BoundSpec&, const std::string* o, BoundNotes&) {
  if (o) p.landscape = *o == "landscape", p.printer_orientation = *o == "default";
  p.orientation_unstated = !o;
}

void read_horizontal_dpi(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (text) read_bound_whole(b, *text, 0, 32767, p.print_quality, notes);
}

void read_vertical_dpi(PageSetup& p, const BoundSpec& b, const std::string* text, BoundNotes& notes) {
  if (text) read_bound_whole(b, *text, 0, 32767, p.vertical_quality, notes);
}

}  // namespace bound

void put_page_setup(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings) {
  try {
    PageSetup p = record.page_setup;
    p.write_default_margins = p.margins.has_value();
    ws.set_page_setup(p);
  } catch (const EngineError& e) {
    add_warning(warnings, WarningKind::InvalidData, "the page setup of sheet \"" + ws.name() + "\" was left out: " + e.what());
  }
  put_auto_filter(record, ws, warnings);
  ws.sort_state() = record.sort_state;
  ws.page_breaks() = record.page_breaks;
  ws.cell_watches() = CellWatches::of(record.cell_watches);
  ws.set_summary_row_below(record.properties.summary_below);
  ws.set_summary_column_right(record.properties.summary_right);
}

// The print area and titles go to the sheet's page setup; the auto-filter's hidden name is made
// again from its range on save (a sheet without an auto-filter keeps it as a name).
bool put_print_name(const std::string& name, const std::string& expr, Worksheet& ws, std::vector<FileWarning>* warnings) {
  if (name == "_xlnm._FilterDatabase") return ws.auto_filter().has_value();
  if (name != "_xlnm.Print_Area" && name != "_xlnm.Print_Titles") return false;
  PageSetup p = ws.page_setup();
  bool ok = true;
  if (name == "_xlnm.Print_Area") {
    p.print_area = without_sheet_names(expr);
  } else {
    ok = split_print_titles(expr, p.print_title_rows, p.print_title_columns);
  }
  try {
    if (ok) ws.set_page_setup(p);
  } catch (const EngineError&) {
    ok = false;
  }
  if (!ok)
    add_warning(warnings, WarningKind::InvalidTextOfDefinedName,
                "the defined name \"" + name + "\" of sheet \"" + ws.name() + "\" was left out: \"" + expr + "\" is no print range");
  return true;
}

bool SheetItems::Scanner::read_page_setup_properties(sv n) {
  read_bound_element(kPageSetUpPrBinding, out_.page_setup, n);
  return true;
}
bool SheetItems::Scanner::read_margins(sv n) {
  PageMargins m;
  read_bound_element(kPageMarginsBinding, m, n);
  out_.page_setup.margins = m;
  return true;
}
bool SheetItems::Scanner::read_page_setup(sv n) {
  PageSetup& p = out_.page_setup;
  read_bound_element(kPageSetupBinding, p, n);
  // The vertical resolution is written as the horizontal one where it is the same.
  if (p.vertical_quality == p.print_quality) p.vertical_quality = 0;
  return true;
}
bool SheetItems::Scanner::read_print_options(sv n) {
  read_bound_element(kPrintOptionsBinding, out_.page_setup, n);
  return true;
}
bool SheetItems::Scanner::read_header_footer(sv n) {
  read_bound_element(kHeaderFooterBinding, out_.page_setup, n);
  return true;
}
bool SheetItems::Scanner::read_script(sv n) {
  for (const auto& [name, script] : kHeaderFooterScripts)
    if (n == name) (header_ = &(out_.page_setup.*script))->clear();
  return true;
}
void SheetItems::Scanner::end_script(sv) {
  if (!header_) return;
  decode_escapes(*header_, true);
  cut_header_footer(*header_);
  header_ = nullptr;
}

}  // namespace engine::files::xlsx
