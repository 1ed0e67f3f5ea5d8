// What the files of a sheet part's writer share: the parts of the part they write, the names of
// items in errors and the check of the format's length limits (vocabulary.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/text_limits.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/write_context.h"

namespace engine::files::xlsx {

// sheetPr and sheetFormatPr (sheet_properties_write.cpp).
void write_properties(XmlWriter& out, const Worksheet& ws);
void write_format(XmlWriter& out, const Worksheet& ws);
// sheetViews (sheet_view_write.cpp).
void write_views(XmlWriter& out, const SheetWriteContext& ctx);
// The columns with settings: a `<col>` for each run of equal ones (sheet_columns_write.cpp).
void write_columns(XmlWriter& out, SheetWriteContext& ctx);
// The sheet data (sheet_cells_write.cpp).
void write_sheet_data(XmlWriter& out, SheetWriteContext& ctx);
// mergeCells and hyperlinks (sheet_links_write.cpp); the links are checked before the cells, as a
// cell that shows a link's address or text is refused as the link's.
void write_merges(XmlWriter& out, const Worksheet& ws);
void check_hyperlinks(const Worksheet& ws);
void write_hyperlinks(XmlWriter& out, SheetWriteContext& ctx);
// The auto-filter (sheet_filters_write.cpp).
void write_auto_filter(XmlWriter& out, const Worksheet& ws);
// What follows the hyperlinks up to the header and footer: printOptions, pageMargins, pageSetup,
// headerFooter (sheet_page_setup_write.cpp).
void write_print_settings(XmlWriter& out, const Worksheet& ws);
// A sort state (the sheet's, or the auto-filter's inside its element) and rowBreaks and colBreaks
// (sheet_sort_breaks_write.cpp).
void write_sort_state(XmlWriter& out, const Worksheet& ws, const std::optional<SortState>& state);
void write_page_breaks(XmlWriter& out, const Worksheet& ws);
void write_cell_watches(XmlWriter& out, const Worksheet& ws);
// conditionalFormatting and dataValidations (sheet_rules_write.cpp).
void write_conditional_formats(XmlWriter& out, SheetWriteContext& ctx);
void write_data_validations(XmlWriter& out, SheetWriteContext& ctx);

// "the header of sheet 'A'", "the text of cell B2 of sheet 'A'".
std::string sheet_item(const Worksheet& ws, std::string_view what);
std::string cell_item(const Worksheet& ws, std::string_view what, int32_t row, int32_t column);

// Refuses `text` for the item `name()` names when it is longer than `limit` UTF-16 units ("The
// header of sheet 'A' is 300 units long; a file holds at most 255"; text_limits.h). The name is made
// only when the text is refused.
template <typename Name>
void check_length(Name&& name, std::string_view text, size_t limit) {
  if (text.size() <= limit) return;  // fewer bytes than the limit are fewer units too
  if (const size_t n = utf16_units(text); n > limit) throw_too_long(name(), n, limit);
}

// Runs `write`, which hands the emitter no item name (""), and names the item `name()` gives in
// the error of a character it refuses: the name is made only when something is refused.
template <typename Write, typename Name>
void naming(Name&& name, Write&& write) {
  try {
    write();
  } catch (const EngineError& e) {
    if (e.kind() != ErrorKind::Argument || e.what()[0] != ' ') throw;
    std::string what = name();
    if (!what.empty()) what[0] = ascii_upper(what[0]);
    throw_argument(what + e.what());
  }
}

// The areas as a sqref ("A1:B2 D4").
std::string areas_text(const std::vector<Area>& areas);

}  // namespace engine::files::xlsx
