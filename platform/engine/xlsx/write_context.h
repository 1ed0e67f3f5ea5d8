// What the parts of the XLSX writer share while one package is written: the shared string table,
// the relationships of a part and the indexes the styles part gives to the engine's styles. The
// writer of each part writes through an XmlWriter (xml_writer.h) into the package.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/style.h"
#include "engine/workbook.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

constexpr const char* kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMarkupCompatibilityNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kRevisionNs = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";
// The relationship types of the parts, after this prefix.
constexpr const char* kRelTypePrefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// <name>text</name> as a string type (cell texts, runs, comments) holds it: escaped, and its blanks
// at either end kept.
void write_text_element(XmlWriter& out, std::string_view name, std::string_view text, std::string_view item);

// The shared strings of a package: each distinct text once, by its first use. The hash is keyed
// (keyed_hash.h), so that texts chosen to collide cost no more than others.
class SharedStringTable {
 public:
  SharedStringTable();
  ~SharedStringTable();
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;

  // The index of `text`, added when new. The table refers to `text` and copies nothing: the text
  // must live until the table is written (a cell's string does).
  uint32_t add(std::string_view text);
  // The index of rich text, given as the markup of its runs (<r>...</r>, escaped): the table keeps it.
  uint32_t add_rich(std::string runs);
  size_t uses() const;               // every add, as the part's count says
  size_t unique() const;             // distinct texts, as the part's uniqueCount says
  void write(XmlWriter& out) const;  // the whole sharedStrings part

 private:
  struct Impl;
  Impl* impl_;
};

// The relationships of one part, written as its .rels part.
class PartRelationships {
 public:
  // Adds one; returns its id ("rId1", ...). `type` is the relationship type's URI; `target` a part
  // name relative to the source part, or an external address (written as it is, escaped for XML).
  std::string add(std::string_view type, std::string_view target, bool external = false);
  bool empty() const { return entries_.empty(); }
  void write(XmlWriter& out) const;

 private:
  struct Entry {
    std::string type, target;
    bool external;
  };
  std::vector<Entry> entries_;
};

constexpr uint32_t kNoDxf = UINT32_MAX;

// <name> of a font's properties as a rich text run holds them (<rPr>: b, i, strike, u, vertAlign,
// sz, color, rFont, family, charset, scheme): those of `parts` (FontPart bits), each even where it
// is the default; with kFontWhole the whole font, as the styles part writes it. Throws for a font
// name a file cannot hold.
void write_run_font(XmlWriter& out, const Font& font, uint16_t parts = kFontWhole, std::string_view name = "rPr");
// A colour as the style elements write it (<name rgb=.../>, theme with its tint, indexed); nothing
// for automatic.
void write_color(XmlWriter& out, std::string_view name, const Color& c);
// <sheetProtection>, <workbookProtection> and <calcPr> (settings_parts.cpp); nothing when the
// element has nothing to say. calcPr's calcId is refused unless a number.
void write_sheet_protection(XmlWriter& out, const SheetProtection& p);
// <protectedRanges> of a sheet (naming it in the error of a name the format cannot hold); nothing
// without ranges.
void write_protected_ranges(XmlWriter& out, const Worksheet& ws);
void write_workbook_protection(XmlWriter& out, const WorkbookProtection& p);
void write_file_sharing(XmlWriter& out, const FileSharing& f);
void write_calc_settings(XmlWriter& out, const CalcSettings& c);
// The workbook's file version (nothing when none of it was read), <workbookPr>, <bookViews> (the first tab
// shown is at most the last sheet) and <fileRecoveryPr> (nothing when it has the defaults).
void write_file_version(XmlWriter& out, const BookOptions& o);
void write_book_properties(XmlWriter& out, const BookOptions& o, bool date1904, bool refresh_all_connections);
void write_book_view(XmlWriter& out, const BookView& v, size_t active_sheet, size_t sheet_count);
void write_file_recovery(XmlWriter& out, const BookOptions& o);
// An element of the workbook part kept whole from its declaration: its attributes as read.
void write_declared(XmlWriter& out, const char* element,
                    const std::optional<std::vector<std::pair<std::string, std::string>>>& attrs);

// A sheet part as the workbook's writer hands it to the sheet's writer.
struct SheetWriteContext {
  Workbook& workbook;
  Worksheet& sheet;
  size_t sheet_index = 0;
  // The cellXfs index of an engine style id (Cell::style(), RowInfo::style, ColumnInfo::style).
  std::function<uint32_t(uint32_t style_id)> xf_of;
  // The dxfs index of a conditional format's differential style; kNoDxf when it sets nothing.
  std::function<uint32_t(const Style& style)> dxf_of;
  // The shared strings, or null when the sheet writes its strings in its cells.
  SharedStringTable* strings = nullptr;
  // The sheet part's relationships: the sheet's writer adds its hyperlinks' targets.
  PartRelationships& rels;
  // Ids of the relationships the workbook's writer made for the sheet's comments: the legacy
  // drawing ("" when the sheet has no comments).
  std::string legacy_drawing_rid;
  // The relationship of the sheet's background picture ("" when it has none).
  std::string picture_rid;
  std::vector<FileWarning>* warnings = nullptr;
  // Every cell written with its name (r="B2"), else only a cell that does not follow the one before.
  bool cell_names = true;
};

// The sheet part (xl/worksheets/sheetN.xml), every element in schema order, in one pass.
void write_sheet_part(XmlWriter& out, SheetWriteContext& ctx);

// The whole package at exactly `path` (the caller renames it into place); `shown` names the file
// in errors. Throws EngineError naming the file and the item for what a file cannot hold.
void write_package(Workbook& wb, const std::string& path, const std::string& shown, const SaveOptions& options);

}  // namespace engine::files::xlsx
