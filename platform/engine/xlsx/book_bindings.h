#pragma once
// The workbook part's lists and the area an embedding shows, each attribute tied to its model's
// field in one row (attribute_binding.h), in the order a save writes them: a sheet of <sheets>, a
// definedName of <definedNames>, oleSize. The tables are also the attributes the load's survey keeps
// of each (attribute_survey.h, `kKept`). The reader is workbook_read.cpp, the writer
// workbook_write.cpp.

#include <optional>
#include <string>
#include <string_view>

#include "engine/document.h"
#include "engine/xlsx/attribute_binding.h"

namespace engine::files::xlsx {

// A sheet of the workbook part's list, each attribute as written: its name (as read, its escapes
// not decoded; as written, the sheet's name, its escapes written), its tab id, its state ("" for
// none) and the id of its part's relationship. Their values are checked where the workbook takes
// them (workbook_build.h).
struct SheetEntry {
  std::string name, tab_id, state, rid;
};

// A defined name's attributes: its name and comment (their escapes decoded as read and written as
// saved), the sheet it is local to as written (none for a name of the workbook), and whether it is
// hidden.
struct NameEntry {
  std::string name, comment;
  std::optional<std::string> local_sheet;
  bool hidden = false;
};

namespace bound {
inline constexpr std::string_view kSheetElement = "sheet";
constexpr std::string_view kSheet = schema_attributes("workbook", kSheetElement);
constexpr std::string_view kDefinedName = schema_attributes("workbook", "definedName");
constexpr std::string_view kOleSize = schema_attributes("workbook", "oleSize");

// What the writers of a list's computed attributes know beside the model: the item its texts are
// named by in an error ("the name of sheet 2", "the name \"Total\"").
struct OfItem {
  std::string_view item;
};

// The names are written with their escapes, a comment only when there is one, the relationship's
// id in the relationships' namespace (workbook_write.cpp); the area an embedding shows is read
// where the workbook part's reader reads the file's settings (workbook_read.cpp).
void write_sheet_name(XmlWriter& out, const BoundSpec& b, const SheetEntry& s, const OfItem& of);
void write_sheet_rid(XmlWriter& out, const BoundSpec& b, const SheetEntry& s, const OfItem& of);
void write_defined_name(XmlWriter& out, const BoundSpec& b, const NameEntry& n, const OfItem& of);
void write_name_comment(XmlWriter& out, const BoundSpec& b, const NameEntry& n, const OfItem& of);
void read_ole_size(WorkbookFileInfo& info, const BoundSpec& b, const std::string* text, BoundNotes& notes);
void write_ole_size(XmlWriter& out, const BoundSpec& b, const WorkbookFileInfo& info, const NoContext&);
}  // namespace bound

// sheet: the state and the tab id are read as written and checked as the workbook takes them
// (put_sheet_states names a state of no word, put_tab_ids a tab id of another sheet).
inline constexpr BoundAttribute<SheetEntry, bound::OfItem> kSheetBinding[] = {
  written_by<bound::OfItem>(bind<&SheetEntry::name>(bound::kSheet, "name", Bound::Text), bound::write_sheet_name),
  bind<&SheetEntry::tab_id>(bound::kSheet, "sheetId", Bound::Text),
  checked_by_reader(bind<&SheetEntry::state>(bound::kSheet, "state", Bound::Text)),
  written_by<bound::OfItem>(bind<&SheetEntry::rid>(bound::kSheet, "id", Bound::Text), bound::write_sheet_rid),
};

// definedName: its sheet is checked as the names are put (put_defined_names names one that is no
// sheet of the workbook); its formula is the element's text.
inline constexpr BoundAttribute<NameEntry, bound::OfItem> kDefinedNameBinding[] = {
  written_by<bound::OfItem>(bind<&NameEntry::name>(bound::kDefinedName, "name", Bound::Text), bound::write_defined_name),
  written_by<bound::OfItem>(bind<&NameEntry::comment>(bound::kDefinedName, "comment", Bound::Text), bound::write_name_comment),
  checked_by_reader(bind<&NameEntry::local_sheet>(bound::kDefinedName, "localSheetId", Bound::Text)),
  bind_flag<&NameEntry::hidden>(bound::kDefinedName, "hidden"),
};

// oleSize: an area that is none is passed over.
inline constexpr BoundAttribute<WorkbookFileInfo> kOleSizeBinding[] = {
  checked_by_type(bind_computed<WorkbookFileInfo>(bound::kOleSize, "ref", bound::read_ole_size, bound::write_ole_size)),
};

}  // namespace engine::files::xlsx
