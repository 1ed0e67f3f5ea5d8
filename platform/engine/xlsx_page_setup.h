// A sheet's page setup and auto-filter in the XLSX writer (xlsx_page_setup.cpp).
#pragma once

#include <xlsxwriter.h>

#include <string>

#include "engine/files_internal.h"
#include "engine/workbook.h"

namespace engine::files {

// Gives the writer what it has calls for: orientation, paper, margins, scale or fit, first page
// number, the odd header and footer, print options, page order, print area and titles, and the
// auto-filter range. `screen_gridlines` is the view's; the writer sets both kinds of gridlines in
// one call. Throws EngineError naming the sheet for what the writer refuses.
void write_page_setup(const Worksheet& ws, lxw_workbook* book, lxw_worksheet* sh, bool screen_gridlines,
                      const std::string& shown);

// Whether the written sheet part needs what the writer has no call for: leaving out the margins of
// a sheet read from a file without them, the even and first page headers and footers and their
// flags.
bool page_setup_needs_edit(const Worksheet& ws);

// Sets in the tail of a written sheet part (what follows its cell data) what the writer has no
// call for, as page_setup_needs_edit tells.
void edit_page_setup_tail(const Worksheet& ws, std::string& tail);

}  // namespace engine::files
