// What the parts of the XLSX writer share while one package is written: the shared string table,
// the relationships of a part and the indexes the styles part gives to the engine's styles. The
// writer of each part writes through an XmlWriter (xml_writer.h) into the package.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files.h"
#include "engine/style.h"
#include "engine/workbook.h"
#include "engine/xlsx/xml_writer.h"

namespace engine::files::xlsx {

// The shared strings of a package: each distinct text once, by its first use. The hash is keyed
// per table, so that texts chosen to collide cost no more than others.
class SharedStringTable {
 public:
  SharedStringTable();
  ~SharedStringTable();
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;

  // The index of `text`, added when new. The table refers to `text` and copies nothing: the text
  // must live until the table is written (a cell's string does).
  uint32_t add(std::string_view text);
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

// A sheet part as the workbook's writer hands it to the sheet's writer.
struct SheetWriteContext {
  Workbook& workbook;
  Worksheet& sheet;
  size_t sheet_index = 0;
  // The cellXfs index of an engine style id (Cell::style(), RowInfo::style, ColumnInfo::style).
  std::function<uint32_t(uint32_t style_id)> xf_of;
  // The dxfs index of a conditional format's differential style.
  std::function<uint32_t(const Style& style)> dxf_of;
  // The shared strings, or null when the sheet writes its strings in its cells.
  SharedStringTable* strings = nullptr;
  // The sheet part's relationships: the sheet's writer adds its hyperlinks' targets.
  PartRelationships& rels;
  // Ids of the relationships the workbook's writer made for the sheet's comments: the legacy
  // drawing ("" when the sheet has no comments).
  std::string legacy_drawing_rid;
  std::vector<FileWarning>* warnings = nullptr;
};

// The sheet part (xl/worksheets/sheetN.xml), every element in schema order, in one pass.
void write_sheet_part(XmlWriter& out, SheetWriteContext& ctx);

}  // namespace engine::files::xlsx
