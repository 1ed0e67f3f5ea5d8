// A sheet's data validations and conditional formats, written with libxlsxwriter (xlsx_write_rules.cpp).
#pragma once

#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "engine/workbook.h"

namespace engine::files {

// The RGB the writer gets for a colour: the colour shown, opaque (black is the writer's black).
lxw_color_t file_color(const Color& c);

// Adds the sheet's rules to the writer's sheet; what the writer refuses is left out and named in
// `dropped` ("the data validation of A1:B2 (...)").
void write_sheet_rules(lxw_workbook* book, lxw_worksheet* sh, const Worksheet& ws, std::vector<std::string>& dropped);

}  // namespace engine::files
