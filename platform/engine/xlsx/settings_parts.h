// The settings of the XLSX parts read from their elements' attributes (settings_parts.cpp): a
// sheet's and the workbook's protection, the write protection, the calculation, the window and the
// file options. The writer's side is in write_context.h; digests are kept and written as the file
// had them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/protection.h"

namespace engine::files {

// An element's attributes, by name, as the part gives them.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// <sheetProtection> and <workbookProtection>.
void read_sheet_protection(const XmlAttributes& attrs, SheetProtection& out);
void read_workbook_protection(const XmlAttributes& attrs, WorkbookProtection& out);
// <fileSharing>: the workbook's write protection.
void read_file_sharing(const XmlAttributes& attrs, FileSharing& out);
// <calcPr>. A value read otherwise than written (out of range, or no number) is noted in
// `corrected`, when given, by its attribute and the value as written.
void read_calc_settings(const XmlAttributes& attrs, CalcSettings& out, std::vector<std::string>* corrected = nullptr);
// The workbook part's <workbookPr> as read and as written: the workbook's options, with its date
// system and whether its connections refresh when it opens (the workbook's own and its file
// information's).
struct BookProperties : BookOptions {
  bool date1904 = false, refresh_all_connections = false;
};
// The workbook part's first <workbookView> as read and as written: the window, with the tab active
// when the file opens (of the file's sheets as read, of the workbook's as written).
struct BookWindow : BookView {
  int32_t active_tab = 0;
};
// What a sheet part's sheetPr and its outlinePr say of the sheet (its code name, the transition
// settings, the filter mode, where the outline's summaries stand), as read and as written.
struct SheetProperties {
  std::optional<std::string> code_name;  // an empty one as given
  bool transition_evaluation = false, transition_entry = false, filter_mode = false;
  bool summary_below = true, summary_right = true;
};

// What a sheet part's sheetFormatPr says of the sheet, as read and as written: the base width (in
// digits, `base_given` where the file gives one), the default width (as files hold a width, with
// the cell's padding) and height (-1: none), whether the default height is the sheet's own and rows
// are hidden unless shown, and the outline's levels (written as the rows' and the columns' highest;
// read as written, for the warning that names one that is not).
struct SheetFormat {
  int32_t base_width = 8;
  bool base_given = false;
  double default_width = -1, default_height = -1;
  bool custom_height = false, zero_height = false;
  int32_t row_levels = 0, column_levels = 0;
  std::optional<std::string> row_levels_read, column_levels_read;
};

// A password digest's attributes, their names after `prefix` ("" for a sheet's, "workbook").
void read_digest(const XmlAttributes& attrs, const std::string& prefix, PasswordDigest& out);

}  // namespace engine::files
