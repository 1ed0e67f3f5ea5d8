// A sheet's printing and auto-filter from what its part's reader gathered: its page setup, the
// auto-filter and its columns, the sort states, manual page breaks and cell watches; and the
// defined names that belong to them (the print area and titles, the auto-filter's hidden name).
#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/workbook_build.h"

namespace engine::files::xlsx {

namespace {

// The columns of a sheet's auto-filter as the model holds them, one for each column of the range
// at most: a column outside the range, or a later one of the same column, is named and left out
// (each kind once), the others kept.
std::vector<FilterColumn> filter_columns_read(const SheetExtras& extras, const Worksheet& ws, bool buttons,
                                              std::vector<FileWarning>* warnings) {
  std::vector<FilterColumn> out;
  if (!extras.auto_filter) return out;
  const int32_t count = extras.auto_filter->column_count();
  std::vector<bool> held(size_t(count), false);
  const FilterColumn *outside = nullptr, *repeated = nullptr;
  size_t outside_count = 0, repeated_count = 0;
  for (const FilterColumn& c : extras.filter_columns) {
    if (c.empty() && !buttons) continue;
    if (c.field < 0 || c.field >= count) {
      if (!outside_count++) outside = &c;
    } else if (held[size_t(c.field)]) {
      if (!repeated_count++) repeated = &c;
    } else {
      held[size_t(c.field)] = true;
      out.push_back(c);
      out.back().hidden_button = buttons && c.hidden_button;
    }
  }
  const auto named = [&](const FilterColumn* c, size_t n, const std::string& why) {
    if (c)
      add_warning(warnings, WarningKind::InvalidData,
                  "sheet \"" + ws.name() + "\": the filterColumn colId=\"" + std::to_string(c->field) + "\"" +
                    (n > 1 ? " (and " + std::to_string(n - 1) + " more)" : "") + why);
  };
  named(outside, outside_count, " is no column of the auto-filter's " + std::to_string(count) + " and is left out");
  named(repeated, repeated_count, " repeats a column of the auto-filter and is left out (the first is read)");
  return out;
}

}  // namespace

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

void put_page_setup(const SheetExtras& extras, Worksheet& ws, std::vector<FileWarning>* warnings) {
  try {
    PageSetup p = extras.page_setup;
    p.write_default_margins = p.margins.has_value();
    ws.set_page_setup(p);
  } catch (const EngineError& e) {
    add_warning(warnings, WarningKind::InvalidData, "the page setup of sheet \"" + ws.name() + "\" was left out: " + e.what());
  }
  ws.set_auto_filter(extras.auto_filter);
  // The buttons are hidden when every column of the range hides its own; then a column that only
  // hides its button says nothing more. Otherwise a column without criteria is kept with its button.
  const bool buttons = !extras.auto_filter || extras.hidden_buttons < extras.auto_filter->column_count();
  ws.set_auto_filter_buttons(buttons);
  std::vector<FilterColumn> filters = filter_columns_read(extras, ws, buttons, warnings);
  ws.sort_state() = extras.sort_state;
  if (extras.auto_filter) ws.filter_sort_state() = extras.filter_sort_state;
  ws.page_breaks() = extras.page_breaks;
  ws.cell_watches() = CellWatches::of(extras.cell_watches);
  ws.set_summary_row_below(extras.properties.summary_below);
  ws.set_summary_column_right(extras.properties.summary_right);
  try {
    ws.set_filter_columns(extras.auto_filter ? std::move(filters) : std::vector<FilterColumn>());
  } catch (const EngineError& e) {
    add_warning(warnings, WarningKind::InvalidData,
                "the auto-filter's column filters of sheet \"" + ws.name() + "\" were left out: " + e.what());
  }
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

}  // namespace engine::files::xlsx
