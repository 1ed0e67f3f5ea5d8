// A sheet's data validations and conditional formats, written with libxlsxwriter (xlsx_write_rules.cpp).
#pragma once

#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "engine/files_internal.h"
#include "engine/workbook.h"

namespace engine::files {

// The RGB the writer gets for a colour: the colour shown, opaque (black is the writer's black).
lxw_color_t file_color(const Color& c);

// What the writer cannot say of a sheet's rules, set in its part once the writer is done: the
// data validations over more than one area (the writer takes one area a validation) and lists (it
// loses their formulas) and those holding a second formula their operator does not read (the writer
// leaves it out), for which the element is written again whole, and the ranks of top-10 rules (the writer always writes 10), by the
// priority the writer gave the rule.
struct SheetRulePatch {
  std::string validations;  // the <dataValidations> element, or ""
  std::vector<std::pair<uint32_t, int32_t>> ranks;
  bool empty() const { return validations.empty() && ranks.empty(); }
};

// Adds the sheet's rules to the writer's sheet; what the writer refuses is left out and named in
// `dropped` ("the data validation of A1:B2 (...)").
SheetRulePatch write_sheet_rules(lxw_workbook* book, lxw_worksheet* sh, const Worksheet& ws,
                                 std::vector<std::string>& dropped);

// Applies the patch to the tail of the sheet part the writer made (what follows its cell data).
void apply_rule_patch(std::string& tail, const SheetRulePatch& patch);

}  // namespace engine::files
