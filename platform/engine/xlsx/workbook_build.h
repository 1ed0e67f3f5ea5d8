// The steps the reader's driver (xlsx_read.cpp) takes, in its order, to build the workbook from
// what the parts' readers gathered; each step is in the room of the part it comes from. Each names
// what it does not keep, or reads otherwise than written, in `warnings` (none when null).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/xlsx/reader.h"
#include "engine/xlsx/sheet_cells_read.h"

namespace engine::files::xlsx {

inline void add_warning(std::vector<FileWarning>* warnings, WarningKind kind, std::string text) {
  if (warnings) warnings->push_back({kind, std::move(text)});
}

// --- the workbook part (workbook_read.cpp, names_read.cpp) ---------------------------------------
// The worksheets of the workbook part's list, made in its order, and of each of the file's sheets
// the workbook's index (-1: a chart, dialog or macro sheet, or an entry that names no part);
// `active_tab` from the file's sheets to the workbook's (-1 for none). `shown` names the file.
std::vector<int> put_sheets(const std::vector<SheetInfo>& sheets, const std::string& shown, int& active_tab, Workbook& wb,
                            std::vector<FileWarning>* warnings);
// The steps below take `model_of` as put_sheets gives it.
// The sheets' tab ids; a sheet without one, or with one an earlier sheet has, takes a new one.
void put_tab_ids(const std::vector<SheetInfo>& sheets, const std::vector<int>& model_of, Workbook& wb,
                 std::vector<FileWarning>* warnings);
// The sheets' states (hidden, very hidden), the active sheet (`active_tab`, of the workbook's
// sheets; -1 for none) moved off a sheet that is hidden.
void put_sheet_states(const std::vector<SheetInfo>& sheets, const std::vector<int>& model_of, int active_tab, Workbook& wb,
                      std::vector<FileWarning>* warnings);
// The defined names, once the sheets' cells are put: the print names to their sheets' page setup,
// the others to the workbook; the formulas using a name left out keep their values.
void put_defined_names(const std::vector<NameInfo>& names, const std::vector<SheetInfo>& sheets,
                       const std::vector<int>& model_of, BookCells& book, std::vector<FileWarning>* warnings);

// --- the styles part (styles_read.cpp) ------------------------------------------------------------

// The styles into `wb`, moved out of `styles`: its default style (the first cell format), its named
// styles and what a save writes of them again, its palette; returns the style id of each cell
// format, by the index a cell's `s` names.
std::vector<uint32_t> put_styles(StylesRead& styles, Workbook& wb, std::vector<FileWarning>* warnings);

// --- the external link parts (external_links_read.cpp) ------------------------------------------

// The links to other workbooks, before any formula reads them: their places in `book`.
void put_external_links(std::vector<ExternalLinkRead>& links, BookCells& book, std::vector<FileWarning>* warnings);

// --- a sheet part (sheet_<element>_read.cpp) ------------------------------------------------------

// The sheet's format and properties.
void put_sheet_settings(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings);
// The rows' heights, hidden rows and outline; a row past the last refuses the file (`quoted`
// names the part).
void put_row_settings(const SheetRecord& record, const std::string& shown, const std::string& quoted, Worksheet& ws);
// Noted in `record`: what a save writes from the sheet's state rather than as read (the filter
// mode, the outline's levels) where the file says otherwise.
void note_rewritten(SheetRecord& record, const Worksheet& ws);
// The first window of the sheet: its panes and selections (`active`: the sheet is the active tab).
void put_sheet_view(const SheetRecord& record, bool active, Worksheet& ws, std::vector<FileWarning>* warnings);
// The page setup, auto-filter and its columns, sort states, page breaks and cell watches.
void put_page_setup(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings);
// The auto-filter, its columns and its sort state (sheet_filters_read.cpp).
void put_auto_filter(const SheetRecord& record, Worksheet& ws, std::vector<FileWarning>* warnings);
// A defined name the sheet's printing or auto-filter keeps (the print area and titles, the
// auto-filter's hidden name): true when it is one of those.
bool put_print_name(const std::string& name, const std::string& expr, Worksheet& ws, std::vector<FileWarning>* warnings);
// The rules, then what the part's reader noted as not kept or read otherwise than written.
void put_rules_and_notes(const SheetRecord& record, const std::vector<Style>& dxfs, Worksheet& ws,
                         std::vector<FileWarning>* warnings);
// The merged areas and hyperlinks (their targets in `rels`).
void put_merges_and_links(const SheetRecord& record, const std::map<std::string, Package::Rel>& rels, Worksheet& ws,
                          std::vector<FileWarning>* warnings);
// The background picture, and the other pictures named as not kept (each once: `named` holds
// those named of earlier sheets).
void put_sheet_pictures(const SheetRecord& record, const Package& pkg, const PartReader& parts,
                        const std::map<std::string, Package::Rel>& rels, std::set<std::string>& named, Worksheet& ws,
                        std::vector<FileWarning>* warnings);

}  // namespace engine::files::xlsx
