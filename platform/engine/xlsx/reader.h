// What the XLSX reader's files share: the package and its XML, and what the package holds beyond
// liborcus's import (read beside it, once liborcus is done).
#pragma once

#include <orcus/spreadsheet/types.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <array>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files_internal.h"

namespace engine::files::xlsx {

namespace ss = orcus::spreadsheet;
using sv = std::string_view;

// --- a small XML tree over liborcus's SAX parser (xml.cpp) ---------------------------------------

struct XmlNode {
  std::string name;  // local name
  std::vector<std::pair<std::string, std::string>> attrs;  // local names
  std::vector<XmlNode> children;
  std::string text;
  const std::string* attr(sv n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
  std::string get(sv n, std::string fallback = "") const {
    const std::string* a = attr(n);
    return a ? *a : fallback;
  }
  const XmlNode* child(sv n) const {
    for (const XmlNode& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
  // The text of every <t> below (rich text runs joined).
  void collect_text(std::string& out) const {
    if (name == "t") out += text;
    for (const XmlNode& c : children)
      if (c.name != "rPh") c.collect_text(out);
  }
};

XmlNode parse_xml(const std::vector<unsigned char>& bytes);

// An xsd:boolean: "1" and "true" are true ("0", "false" and anything else false).
bool truthy(const std::string& v);
// A boolean property element (<b/>, <b val="0"/>): its val, true when it has none.
bool flag_value(const XmlNode& n);
bool parse_ref_cell(sv a, int32_t& row, int32_t& col);

// --- the package (package.cpp) and its relationships (relationships.cpp) -------------------------

class Package {
 public:
  explicit Package(std::string_view content);
  bool has(const std::string& name) const;
  bool read(const std::string& name, std::vector<unsigned char>& out) const;
  std::optional<XmlNode> xml(const std::string& name) const;
  const std::vector<std::string>& names() const { return names_; }

  struct Rel {
    std::string type, target;
    bool external = false;
  };
  // The relationships of a part by id (targets resolved to package paths unless external).
  std::map<std::string, Rel> rels(const std::string& part) const;

 private:
  orcus::zip_archive_stream_blob stream_;
  orcus::zip_archive zip_;
  std::vector<std::string> names_;
};

// liborcus reads a part only through a target relative to its source: packages whose
// relationships use absolute targets ("/xl/worksheets/sheet1.xml") get them rewritten, with libzip.
std::string relative_targets(std::string_view content, const Package& pkg, bool& changed);

// --- styles (styles.cpp) -------------------------------------------------------------------------

std::optional<Color> color_of(const XmlNode* n);
FillPattern pattern_of(ss::fill_pattern_t p);
LineStyle line_of(ss::border_style_t s);

struct XfExtras {
  std::optional<Alignment> alignment;
  bool quote_prefix = false;
  std::optional<bool> locked, hidden;
};

struct FontExtras {
  std::optional<bool> bold, italic;
  std::optional<Color> color;
  std::optional<Underline> underline;
  StrikeType strike = StrikeType::None;
  ScriptType script = ScriptType::None;
  FontScheme scheme = FontScheme::None;
  int family = 2, charset = 1;
  bool has_family = false, has_charset = false;
};

struct FillExtras {
  FillPattern pattern = FillPattern::None;
  std::optional<Color> fg, bg;
  Gradient gradient;
};

struct BorderExtras {
  std::array<BorderLine, kCellBorderSides> sides;
};

struct StyleExtras {
  std::vector<FontExtras> fonts;
  std::vector<FillExtras> fills;
  std::vector<BorderExtras> borders;
  std::vector<XfExtras> cell_xfs;
  std::vector<XfExtras> style_xfs;
};

StyleExtras read_style_extras(const XmlNode& root);

// --- sheets (sheet_scan.cpp) ---------------------------------------------------------------------

// The cells of a sheet part that liborcus does not pass on, read with a streaming handler.
struct SheetExtras {
  std::map<std::pair<int32_t, int32_t>, std::string> inline_strings;
  std::map<std::pair<int32_t, int32_t>, std::pair<ErrorValue, bool>> errors;  // error, has a formula
  std::map<std::pair<int32_t, int32_t>, bool> logical_results;               // of formula cells
  std::map<std::pair<int32_t, int32_t>, bool> logical_texts;                 // "true"/"false" of other cells
  std::map<std::pair<int32_t, int32_t>, std::string> out_of_range;           // numbers no double holds
  std::map<int32_t, bool> row_hidden, column_hidden;                         // "true"/"false" forms
  std::map<int32_t, std::pair<int, bool>> row_outline, column_outline;       // level, collapsed
  std::map<int32_t, size_t> row_xf, column_xf;                               // row and column styles
  struct Link {
    std::string ref, rid, location, display, tooltip;
  };
  std::vector<Link> links;
  double default_row_height = -1;
  bool selected = false;
  // The first window of the sheet; its frozen panes come from liborcus.
  SheetView view;
  std::string active_pane;  // of the panes, for the selection whose active cell counts
  std::map<std::string, CellPos> active_cells;  // by pane ("topLeft" without panes)
};

// The scan of a sheet part for what liborcus passes over.
void scan_sheet(sv text, SheetExtras& out);

// --- the workbook part and the parts it names (package_extras.cpp) -------------------------------

struct SheetInfo {
  std::string name, rid, part, state;  // part: "" when the workbook's relationships lack rid
};

struct NameInfo {
  std::string name, text;
  int local;
  bool hidden;
};

// What the package holds beyond liborcus's import, read once liborcus is done; what went wrong is
// kept to be raised where the reading needs it.
struct PackageExtras {
  std::exception_ptr error;  // of the workbook's parts
  bool date1904 = false;
  int active_tab = 0;
  std::vector<SheetInfo> sheet_infos;
  std::string workbook_rels;  // the part holding the workbook's relationships
  std::vector<NameInfo> defined_names;
  StyleExtras styles;
  // The shared strings read here when the part nests rich text runs, which liborcus's import
  // repeats once per level; empty otherwise.
  std::optional<std::vector<std::string>> shared_strings;
  struct SheetPart {
    bool missing = false;  // the part the sheet names is not in the package
    std::exception_ptr error;
    SheetExtras extras;
    std::map<std::string, Package::Rel> rels;
  };
  std::vector<SheetPart> sheets;  // as sheet_infos
};

PackageExtras read_package_extras(const Package& pkg);

}  // namespace engine::files::xlsx
