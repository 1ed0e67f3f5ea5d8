// What the XLSX reader's files share: the package and its XML, and what the package holds beside
// the cells (the workbook and styles parts, the sheet parts' items).
#pragma once

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_formats.h"
#include "engine/line_runs.h"
#include "engine/xlsx/book_bindings.h"
#include "engine/xlsx/screen.h"
#include "engine/xlsx/settings_parts.h"
#include "engine/xlsx/text_escape.h"
#include "engine/xlsx/vocabulary.h"
#include "engine/xlsx/w3cdtf.h"

namespace engine::files::xlsx {

using sv = std::string_view;

// --- a small XML tree, built by the check that reads a part (xml.cpp) ------------------------------

struct XmlNode {
  std::string name;                                        // local name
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
  // An attribute of the escaped-string kind (ST_Xstring: names, messages, format codes), its
  // _xHHHH_ escapes decoded.
  std::string xstring(sv n) const {
    std::string v = get(n);
    decode_escapes(v);
    return v;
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

// The tree of a part as its check reads it (PartReader::read_checked): local names, no namespace
// declarations, each element's text (its runs joined) beside its children.
class TreeBuilder final : public XmlSink {
 public:
  void start(sv name, const Attributes& attributes) override;
  void end() override;
  void text(sv text) override;
  XmlNode take() { return std::move(root_); }

 private:
  XmlNode root_;
  std::vector<XmlNode*> open_;  // the elements open, the innermost last
};

// An xsd:boolean: "1" and "true" are true ("0", "false" and anything else false).
bool truthy(const std::string& v);
// A boolean property element (<b/>, <b val="0"/>): its val, true when it has none.
bool flag_value(const XmlNode& n);
bool parse_ref_cell(sv a, int32_t& row, int32_t& col);
// XML white space (between a tag's parts, around a number's text).
inline bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A decimal integer as a file writes one (blanks around it, a sign, digits and nothing else), its
// range checked digit by digit before the value can overflow: nullopt for other text and for a
// value outside [lo, hi].
std::optional<int64_t> checked_integer(sv v, int64_t lo, int64_t hi);
// The same, or the part refused: a value out of range, or text that is no integer, throws
// std::range_error naming the part, `what` and the value as written (the open reports it as the
// file's refusal). `what` reads after "the": "row number", "style index", ...
int64_t integer_or_refuse(sv v, int64_t lo, int64_t hi, const std::string& part, sv what);
// A decimal integer as atoi reads one (blanks, a sign, digits up to the first other character; 0
// without digits), at full width: saturated at +-2^62 (checked before each digit, never
// overflowing), never cut to fewer bits. Callers check the range they take.
int64_t integer_of(sv v);
// The same, within [lo, hi] (a value outside is moved to the nearer end).
inline int32_t integer_in(sv v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(integer_of(v), lo, hi)); }

// A value of a file read otherwise than written, as a load warning names it after its part:
// `<item> <name>="<value>" is not <rule>: <used> is read` (the item "the col", the value cut to 64
// characters), noted in `out` while it holds fewer than kMaxCorrected.
constexpr size_t kMaxCorrected = 100;
void note_corrected(std::vector<std::string>& out, sv item, sv name, sv value, sv rule, sv used);
// The rule an index of one of `count` items meets: "the index of <what>, from 0 to <count - 1>".
std::string index_rule(sv what, size_t count);
// integer_in, the value noted as corrected in `out` (when given) unless it is written whole within
// [lo, hi].
int32_t integer_noted(sv v, int32_t lo, int32_t hi, sv item, sv name, std::vector<std::string>* out);
// A number as an attribute writes it, all of it (no hexadecimal, infinity or trailing text); false
// for other text.
bool written_number(sv text, double& v);

// --- the package (package_read.cpp) and its relationships (relationships.cpp) -------------------------

class PartReader;
class ContentTypes;

// The package's parts as the XML trees and the relationships read them, through the part reader
// (part_tokens.h): each as the screen handed it on when it did, else as it inflates.
class Package {
 public:
  explicit Package(const PartReader& parts);
  bool has(const std::string& name) const;
  // A part's bytes; with `sink`, handed to it in the pass that checks the part.
  bool read(const std::string& name, std::vector<unsigned char>& out, XmlSink* sink = nullptr) const;
  std::optional<XmlNode> xml(const std::string& name) const;
  const std::vector<std::string>& names() const;

  struct Rel {
    std::string type, target;
    RelType kind = RelType::Other;  // what its type names
    bool external = false;
  };
  // The relationships of a part by id (targets resolved to package paths unless external), its
  // relationships part read once.
  const std::map<std::string, Rel>& rels(const std::string& part) const;
  // The content types of the parts, read once (content_types.cpp).
  const ContentTypes& types() const;
  // The file as errors name it.
  const std::string& shown() const;

 private:
  const PartReader& parts_;
  mutable std::shared_ptr<const ContentTypes> types_;
  std::set<std::string> index_;                                     // of the names
  mutable std::map<std::string, std::map<std::string, Rel>> rels_;  // by the part they are of
};

// The content types of the parts (content_types.cpp): an Override of the part's name, else the
// Default of its extension (both ignoring case).
class ContentTypes {
 public:
  explicit ContentTypes(const Package& pkg);
  // The type of a part, "" for none.
  std::string of(const std::string& part) const;

 private:
  std::map<std::string, std::string> by_extension_, by_part_;  // lower-case keys
};

// --- styles (styles_read.cpp) -------------------------------------------------------------------------

// A colour element; a tint that is no number from -1 to 1 is noted in `corrected` when given.
std::optional<Color> color_of(const XmlNode* n, std::vector<std::string>* corrected = nullptr);

// What a font element sets (a font of the styles part, or the properties of a rich text run):
// each part it does not set is the base font's.
struct FontSettings {
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<bool> bold, italic;
  std::optional<Color> color;
  std::optional<Underline> underline;
  std::optional<StrikeType> strike;
  std::optional<ScriptType> script;
  std::optional<FontScheme> scheme;
  std::optional<int> family, charset;
  uint8_t effects_given = 0, effects = 0;  // FontEffect bits: those the font gives, and those on
  bool baseline_stated = false;            // vertAlign given as the baseline
  bool any() const { return parts() != 0; }
  // The FontPart bits of what this sets.
  uint16_t parts() const;
  // `f` with what this sets.
  void apply(Font& f) const;
};

// A font element of the styles part, or a run's <rPr> (its corrected values noted as color_of's).
FontSettings read_font(const XmlNode& font, std::vector<std::string>* corrected = nullptr);

// A run of rich text as a file gives it: its text and what its font sets (the rest is the cell's).
struct RawRun {
  std::string text;
  FontSettings font;
};

// A gradientFill element: the model's direction and two colours, and the file's form.
Gradient read_gradient(const XmlNode& g, std::vector<std::string>* corrected = nullptr);
// A border element, of a cell's format or (`dxf`) of a differential format, whose lines are thin.
Borders read_border(const XmlNode& b, bool dxf, std::vector<std::string>* corrected = nullptr);

// The styles part as the model takes it, read before the workbook is built (read_styles) and put
// into it once its links are (put_styles, workbook_build.h).
struct StylesRead {
  // The formats of <cellXfs>: the first, the default style; the others each once in `formats`, by
  // the id among them of each by the index a cell's `s` names (`cell_formats`, its first unused).
  Style default_format;
  StylePool formats;
  std::vector<uint32_t> cell_formats;
  std::vector<Style> named;  // the named styles but Normal, each with its name
  // Of the named styles by their lower-case names: the builtinId and the apply flags (as 1 or 0)
  // the file gives them, which a save writes again.
  std::map<std::string, int32_t> builtin_ids;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> applies;
  std::vector<Style> dxfs;        // the differential formats of the rules
  std::vector<uint32_t> palette;  // the indexed colours 0 to 63, when the part changes them
  // The values of the part read otherwise than written, and the number formats too long to keep,
  // named on load.
  std::vector<std::string> corrected, refused;
};

StylesRead read_styles(const XmlNode& root);
// Notes in `out` (item -> kind) the attributes and elements of the styles part that its survey
// (attribute_survey.h) names, once each; `survey_run_properties` does the same for a run's <rPr>,
// each item after `prefix`.
void survey_styles(const XmlNode& root, std::map<std::string, std::string>& out);
void survey_run_properties(const XmlNode& rpr, const std::string& prefix, std::map<std::string, std::string>& out);

// --- sheets (sheet_read.cpp) ---------------------------------------------------------------------

// What a sheet part holds beyond the cells its reader puts into the sheet as they come
// (sheet_cells_read.h).
struct SheetRecord {
  std::string row_beyond;  // the first row number past the sheet, as written (its rows read as the one past the last)
  // What the `<col>` spans give each column: of each setting, what the last span giving it gives.
  struct ColumnRead {
    double width = -1;       // as the file writes it: characters with their padding; -1: not given
    int8_t hidden = -1;      // -1: not given
    int level = -1;          // the outline level; -1: no outline given
    bool collapsed = false;  // with the outline level
    size_t xf = 0;           // the column's style
    bool operator==(const ColumnRead& o) const {
      return width == o.width && hidden == o.hidden && level == o.level && collapsed == o.collapsed && xf == o.xf;
    }
  };
  LineRuns<ColumnRead> columns;
  // Of the rows that give them (the rows' styles go into the sheet before their cells).
  std::map<int32_t, std::pair<int, bool>> row_outline;  // level, collapsed
  std::map<int32_t, double> row_height;
  std::map<int32_t, bool> row_hidden;
  struct Link {
    std::string ref, rid, location, display, tooltip;
  };
  std::vector<Link> links;
  std::vector<Area> merges;
  // Why merged areas were not read (the first kMaxNamed), and how many were not.
  static constexpr size_t kMaxNamed = 100;
  std::vector<std::string> merges_refused;
  size_t merges_refused_count = 0;
  // The first frozen pane of the sheet's windows.
  bool frozen = false, frozen_split = false;
  int32_t frozen_rows = 0, frozen_columns = 0;
  CellPos pane_cell{0, 0};
  SheetFormat format;  // of sheetFormatPr
  // Of the worksheet element, its sheetPr and the outline's summaries (sheetPr's outlinePr).
  std::string unique_id;
  SheetProperties properties;
  std::optional<std::string> picture_rid;  // of the background picture, when the part names one
  bool selected = false;
  // The first window of the sheet (its frozen pane as above).
  SheetView view;
  std::string active_pane;  // of the panes, for the selection whose active cell counts
  // The first window's selections in the order of the part, the first of each pane ("topLeft"
  // where none is named): the active cell, the sqref and the activeCellId where given.
  struct Selection {
    std::string pane;
    std::optional<CellPos> active_cell;
    std::optional<std::string> sqref, active_area;
  };
  std::vector<Selection> selections;
  // The first window's split, when it is split and not frozen: in twentieths of a point.
  double split_x = 0, split_y = 0;
  CellPos split_cell{0, 0};
  // The attributes of <sheetProtection>, when the part has one.
  std::optional<std::vector<std::pair<std::string, std::string>>> protection;
  // How the sheet prints (its print area and titles come from the workbook's names) and the range
  // of its auto-filter.
  PageSetup page_setup = [] {
    PageSetup p;
    p.orientation_unstated = true;  // until a pageSetup gives one
    return p;
  }();
  std::optional<Area> auto_filter;
  std::vector<FilterColumn> filter_columns;
  int32_t hidden_buttons = 0;  // of the filter columns
  // The sort states of the part and of its auto-filter, its manual page breaks and its cell watches.
  std::optional<SortState> sort_state, filter_sort_state;
  PageBreaks page_breaks;
  std::vector<CellPos> cell_watches;
  // The <conditionalFormatting> and <dataValidations> elements as trees (read by sheet_rules_read.cpp),
  // and the count of those in the extensions of the part, which are not kept.
  std::vector<XmlNode> rules;
  int extension_rules = 0;
  int rules_left_out = 0;  // rule elements beyond what the scan keeps
  // The items of the part the engine keeps no model of, by item (the element, "extension X" for an
  // extension's): their kinds, named on load.
  std::map<std::string, std::string> passed_over;
  // The values of the part read otherwise than written (each naming the item and the value as
  // written), named on load.
  std::vector<std::string> corrected;
};

// What a sheet part holds beside its cell data, read from its elements as its reader meets them:
// each element's attributes, then its start; its texts; its end (also of an empty element).
class SheetItems {
 public:
  SheetItems(SheetRecord& out, const std::string& part);
  ~SheetItems();
  void attribute(sv name, sv value);
  // An attribute of another namespace (an extension's), by its local name: named when the element
  // is one of those declared.
  void foreign_attribute(sv name);
  void start(sv name);
  void end(sv name);
  void characters(sv text);

 private:
  class Scanner;
  std::unique_ptr<Scanner> scanner_;
};

// The sheet's data validations and conditional formats from the rule elements of its part; the
// differential formats of the styles part (`dxfs`) give the rules' styles. What is not kept is
// named in `dropped`, what is read otherwise than written in `corrected` (sheet_rules_read.cpp).
void read_sheet_rules(const SheetRecord& record, const std::vector<Style>& dxfs, Worksheet& ws,
                      std::vector<std::string>& dropped, std::vector<std::string>& corrected);

// --- comments (comments_read.cpp) -----------------------------------------------------------------

// A sheet's comments from the parts its relationships (`rels`) name: the notes of its comments part,
// the threads of its threaded comments (their authors from `persons`, their times in `dates`), and
// the notes' boxes from its legacy drawing. What is not kept, or read otherwise than written, is
// named in `warnings`.
void read_sheet_comments(const Package& pkg, const PartReader& parts, const std::map<std::string, Package::Rel>& rels,
                         const std::map<std::string, ThreadedNote>& persons, DateSystem dates, Worksheet& ws,
                         std::vector<FileWarning>* warnings);
// The authors of threaded comments by their ids, from the persons part (the author fields of each note).
void read_persons(const Package& pkg, const std::string& part, std::map<std::string, ThreadedNote>& persons);

// --- the workbook part and the parts it names (workbook_read.cpp) -------------------------------

struct SheetInfo {
  SheetEntry written;     // the entry as the workbook part writes it
  std::string name;       // its name, its escapes decoded
  std::string part;       // "" for a sheet left out
  std::string left_out;   // why the entry leads to no worksheet, as a warning names it
  bool worksheet = true;  // false for a chart, dialog or macro sheet
};

// A defined name as the workbook part gives it: its attributes, its formula's text and the sheet
// it is local to (-1 for the workbook; as written, out of range too).
struct NameInfo : NameEntry {
  std::string text;
  int local = -1;
};

// A link to another workbook as its part holds it (without ids), or why it is not kept.
struct ExternalLinkRead {
  std::string part;
  ExternalLink link;
  std::string error;  // "" when it is read
};

// What the parts read before the sheets give the steps that build the workbook
// (workbook_build.h) beside what they read into it: the workbook part's lists and links, the
// styles part's formats, the persons part's authors, and what a load names of them.
struct PackageRecord {
  int active_tab = 0;  // of the file's sheets
  std::vector<SheetInfo> sheet_infos;
  std::vector<NameInfo> defined_names;
  // The authors of threaded comments by their ids (the author fields of each note).
  std::map<std::string, ThreadedNote> persons;
  StylesRead styles;
  std::string shared_strings_part;  // "" when the workbook has none
  std::vector<ExternalLinkRead> external_links;
  // The items of the workbook and styles parts the engine keeps no model of: "part: item", kind.
  std::map<std::string, std::string> passed_over;
  // The values of the document properties' and the workbook part's elements read otherwise than
  // written, named on load: those of the survey's types, of calcPr and of the window's elements.
  std::vector<std::string> corrected, calc_corrected, view_corrected;
};

// The links of the workbook part's <externalReferences>, in order (`rels_in`: where its
// relationships are, as reference_fault names it).
std::vector<ExternalLinkRead> read_external_links(const Package& pkg, const XmlNode& workbook,
                                                  const std::map<std::string, Package::Rel>& rels, const std::string& rels_in);

// The workbook part the package's relationships name (it is refused without one), the ribbon
// customization part they name read into `info`.
std::string office_document(const Package& pkg, WorkbookFileInfo& info);

// The workbook part: its settings into `wb` (the date system, the window and options, the
// calculation, the protections and the file's settings), its sheets, names and links into `x` with
// what a load names of them. Returns the part's relationships.
const std::map<std::string, Package::Rel>& read_workbook_part(const Package& pkg, const std::string& part, Workbook& wb,
                                                              PackageRecord& x);
// The styles part's formats into `x.styles`, what it holds without a model named in `x.passed_over`.
void read_styles_part(const Package& pkg, const std::string& part, PackageRecord& x);

// The document properties parts the package's relationships name, into `out`; what is not kept
// named in `x.passed_over`, what is read otherwise than written in `x.corrected`
// (properties_read.cpp).
void read_document_properties(const Package& pkg, DocumentProperties& out, PackageRecord& x);

// A part the engine keeps no model of, which a save leaves out (dropped_parts.cpp): its path in the
// package and its kind ("drawing", "pivot table", ...).
struct DroppedPart {
  std::string part, kind;
};
std::vector<DroppedPart> dropped_parts(const Package& pkg);
}  // namespace engine::files::xlsx
