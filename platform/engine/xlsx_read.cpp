// XLSX files read with liborcus: its import interfaces feed the engine's model. The parts this
// version of its filter passes over (inline strings, error cells, hyperlinks, comments, theme
// colours, the alignment beyond left/right/top/bottom, outline levels, sheet states, the sheet view
// beyond its frozen panes) are read from the same package with liborcus's zip reader and XML parser.
#include <orcus/config.hpp>
#include <orcus/exception.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/sax_parser.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "engine/files_internal.h"
#include "engine/formula/parser.h"
#include "engine/formula/references.h"
#include "engine/number_format.h"

namespace engine::files {

namespace ss = orcus::spreadsheet;
namespace si = orcus::spreadsheet::iface;
using sv = std::string_view;

namespace {

// --- a small XML tree over liborcus's SAX parser -----------------------------------------------

struct XmlNode {
  // Namespace prefixes are dropped, so "x:font" and "font" are looked up alike.
  std::string name;  // local name
  std::vector<std::pair<std::string, std::string>> attrs;  // local names
  std::vector<XmlNode> children;
  std::string text;
  // Gives null for a missing attribute, which lets callers tell it from one that is present but
  // empty. Where two attributes share a local name the first one wins. The pointer refers into
  // this node, so it lasts only as long as the node's attributes stay as they are.
  const std::string* attr(sv n) const {
    for (const auto& a : attrs)
      if (a.first == n) return &a.second;
    return nullptr;
  }
  // The fallback stands in for a missing attribute only: with a fallback of "1", an element
  // without val gives "1", while val="" gives the empty string.
  std::string get(sv n, std::string fallback = "") const {
    const std::string* a = attr(n);
    return a ? *a : fallback;
  }
  // Looks at direct children only and takes the first match; a repeated element needs a loop over
  // the children instead.
  const XmlNode* child(sv n) const {
    for (const XmlNode& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
  // The text of every <t> below (rich text runs joined).
  void collect_text(std::string& out) const {
    if (name == "t") out += text;
    // rPh holds the phonetic reading of East Asian text, which is not part of what a cell or
    // comment shows. Without this test the reading would be joined to the visible text.
    for (const XmlNode& c : children)
      if (c.name != "rPh") c.collect_text(out);
  }
};

// Handler that turns the parser's events into a tree of XmlNode. The stack holds the path of open
// elements from the root down, and its last entry receives text and new children. The parser
// reports attributes before the element they belong to, so they wait in attrs_ until start_element
// takes them.
class TreeBuilder {
 public:
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(sv) {}
  void end_declaration(sv) {}
  void attribute(const orcus::sax::parser_attribute& a) { attrs_.emplace_back(std::string(a.name), std::string(a.value)); }
  void start_element(const orcus::sax::parser_element& e) {
    XmlNode n;
    n.name = std::string(e.name);
    // The swap hands over the waiting attributes and leaves the list empty for the next element in
    // one step.
    n.attrs.swap(attrs_);
    if (stack_.empty()) {
      root_ = std::move(n);
      stack_.push_back(&root_);
    } else {
      // Growing this vector may move the earlier siblings, but those are closed and no longer on
      // the stack. The open ancestors live in other vectors, so the pointers still on the stack
      // stay valid.
      stack_.back()->children.push_back(std::move(n));
      stack_.push_back(&stack_.back()->children.back());
    }
  }
  void end_element(const orcus::sax::parser_element&) {
    if (!stack_.empty()) stack_.pop_back();
  }
  // Text may arrive in several pieces, before and after child elements; it is all joined into the
  // text of the innermost open element.
  void characters(sv v, bool) {
    if (!stack_.empty()) stack_.back()->text.append(v);
  }
  void attribute(sv, sv) {}
  XmlNode root_;

 private:
  std::vector<XmlNode*> stack_;
  std::vector<std::pair<std::string, std::string>> attrs_;
};

// Builds the whole part in memory, which suits styles, relationships and comments; sheet parts go
// through SheetScanner instead. Malformed XML surfaces as the parser's exception.
XmlNode parse_xml(const std::vector<unsigned char>& bytes) {
  TreeBuilder b;
  orcus::sax_parser<TreeBuilder> p(reinterpret_cast<const char*>(bytes.data()), bytes.size(), b);
  p.parse();
  return std::move(b.root_);
}

// --- package paths --------------------------------------------------------------------------------

std::string folder_of(const std::string& part) {
  // The slash is kept, so "xl/workbook.xml" gives "xl/" and a folder can be put straight in front
  // of a name. A part at the top level gives an empty folder.
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string resolve_target(const std::string& base_folder, const std::string& target) {
  // A leading slash means the target counts from the package root, so the base folder is left out
  // and the slash dropped.
  std::string path = target[0] == '/' ? target.substr(1) : base_folder + target;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    // Going up removes the last segment kept so far: "xl/worksheets/" with "../comments1.xml"
    // gives "xl/comments1.xml". At the root there is nothing to remove and the step is ignored.
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  // The slash goes in front of each segment but the first, so the result has no leading slash and
  // matches the entry names of the zip.
  for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  return out;
}

// For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels". The empty part stands for the
// package itself and gives "_rels/.rels", which is how the workbook part is found.
std::string rels_path_of(const std::string& part) {
  return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

// The path of `to` written relative to the folder `from_folder`.
std::string relative_to(const std::string& from_folder, const std::string& to) {
  std::string common;
  size_t i = 0;
  // Finds the longest run of whole folders both paths share. The comparison includes the slash, so
  // "xl/work/" is not taken as the start of "xl/worksheets/a.xml".
  while (true) {
    size_t j = from_folder.find('/', i);
    if (j == std::string::npos) break;
    std::string seg = from_folder.substr(0, j + 1);
    if (to.compare(0, seg.size(), seg) != 0) break;
    common = seg;
    i = j + 1;
  }
  std::string up;
  // One step up for each folder below the shared one: from "xl/worksheets/" to "xl/comments1.xml"
  // the shared part is "xl/", one slash remains, and the result is "../comments1.xml".
  for (size_t k = common.size(); k < from_folder.size(); ++k)
    if (from_folder[k] == '/') up += "../";
  return up + to.substr(common.size());
}

// Read access to the parts of the zip package by name. It reads from the caller's bytes through
// the stream, so those bytes must outlive the object; read_xlsx keeps them alive for that reason.
class Package {
 public:
  explicit Package(std::string_view content)
      : stream_(reinterpret_cast<const uint8_t*>(content.data()), content.size()), zip_(&stream_) {
    // The entry list exists only after the load, so the names are collected afterwards. A file
    // that is not a readable zip fails here, while the package is being constructed.
    zip_.load();
    for (size_t i = 0; i < zip_.get_file_entry_count(); ++i) names_.emplace_back(zip_.get_file_entry_name(i));
  }
  bool has(const std::string& name) const {
    for (const std::string& n : names_)
      if (n == name) return true;
    return false;
  }
  // A missing part gives false instead of an exception, as many parts of a package are optional.
  bool read(const std::string& name, std::vector<unsigned char>& out) const {
    if (!has(name)) return false;
    return zip_.read_file_entry(name, out);
  }
  // An absent part gives nullopt, but a part that is present and malformed throws; callers have to
  // expect both.
  std::optional<XmlNode> xml(const std::string& name) const {
    std::vector<unsigned char> buf;
    if (!read(name, buf)) return std::nullopt;
    return parse_xml(buf);
  }
  const std::vector<std::string>& names() const { return names_; }

  struct Rel {
    std::string type, target;
    bool external = false;
  };
  // The relationships of a part by id (targets resolved to package paths unless external).
  std::map<std::string, Rel> rels(const std::string& part) const {
    std::map<std::string, Rel> out;
    // A part without relationships usually has no .rels part at all, which is an empty result and
    // no error.
    auto x = xml(rels_path_of(part));
    if (!x) return out;
    for (const XmlNode& r : x->children) {
      Rel rel;
      rel.type = r.get("Type");
      rel.external = r.get("TargetMode") == "External";
      // An external target is an address outside the package, so it is kept as written: resolving
      // it as a path would drop the empty segment of a double slash.
      rel.target = rel.external ? r.get("Target") : resolve_target(folder_of(part), r.get("Target"));
      // If an id occurs twice the later entry replaces the earlier one.
      out[r.get("Id")] = rel;
    }
    return out;
  }

 private:
  // Declared before zip_, which is constructed with a pointer to it and must be destroyed first.
  orcus::zip_archive_stream_blob stream_;
  orcus::zip_archive zip_;
  std::vector<std::string> names_;
};

// liborcus reads a part only through a target relative to its source: packages whose
// relationships use absolute targets ("/xl/worksheets/sheet1.xml") get them rewritten, with libzip.
std::string relative_targets(std::string_view content, const Package& pkg, bool& changed) {
  // Set up front, so the early return below leaves it false and the caller goes on with its
  // original bytes.
  changed = false;
  std::vector<std::pair<std::string, std::string>> edits;
  for (const std::string& name : pkg.names()) {
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
    std::vector<unsigned char> buf;
    if (!pkg.read(name, buf)) continue;
    std::string text(buf.begin(), buf.end());
    // The source part of "a/_rels/b.xml.rels" is "a/b.xml"; its folder is "a/".
    std::string folder = name.substr(0, name.find("_rels/"));
    std::string out;
    size_t pos = 0;
    bool edited = false;
    // The text is edited in place of being parsed and written again, so all that is not an
    // absolute target stays byte for byte. The space in the search string keeps the enclosing
    // Relationships element from matching.
    while (true) {
      size_t start = text.find("<Relationship ", pos);
      if (start == std::string::npos) break;
      size_t end = text.find('>', start);
      if (end == std::string::npos) break;
      std::string elem = text.substr(start, end - start);
      out += text.substr(pos, start - pos);
      // An external target may begin with a slash as well and must not be rewritten as a package
      // path.
      bool external = elem.find("TargetMode=\"External\"") != std::string::npos ||
                      elem.find("TargetMode='External'") != std::string::npos;
      size_t t = elem.find(" Target=");
      // " Target=" is 8 characters long, so the opening quote is at t + 8 and the first character
      // of the value at t + 9. The leading space and the equals sign keep TargetMode from
      // matching.
      if (!external && t != std::string::npos && t + 9 < elem.size() && elem[t + 9] == '/') {
        char q = elem[t + 8];
        size_t close = elem.find(q, t + 9);
        if (close != std::string::npos) {
          std::string target = elem.substr(t + 10, close - t - 10);
          // The first piece ends with the opening quote and the last begins with the closing one.
          // For the folder "xl/", "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml".
          elem = elem.substr(0, t + 9) + relative_to(folder, target) + elem.substr(close);
          edited = true;
        }
      }
      out += elem;
      // The element was copied without its '>', so the next piece starts there and brings it
      // along.
      pos = end;
    }
    out += text.substr(pos);
    if (edited) edits.emplace_back(name, out);
  }
  // Nothing to rewrite is the usual case; no second copy of the package is made then.
  if (edits.empty()) return {};
  zip_error_t err;
  zip_error_init(&err);
  // libzip owns the bytes it rewrites (it frees the buffer it replaces).
  void* bytes = std::malloc(content.size() ? content.size() : 1);
  if (!bytes) throw std::bad_alloc();
  std::memcpy(bytes, content.data(), content.size());
  // The 1 gives the buffer to libzip, which from here on frees it; only when no source was made is
  // it still ours to free.
  zip_source_t* src = zip_source_buffer_create(bytes, content.size(), 1, &err);
  if (!src) {
    std::free(bytes);
    throw std::runtime_error("the package cannot be opened for rewriting");
  }
  zip_t* za = zip_open_from_source(src, 0, &err);
  if (!za) {
    zip_source_free(src);
    throw std::runtime_error(std::string("the package cannot be rewritten: ") + zip_error_strerror(&err));
  }
  // The archive takes over the source when it opens, and closing it drops that reference. The
  // extra one keeps the rewritten bytes readable after zip_close, and is the one freed at the end.
  zip_source_keep(src);
  for (auto& [name, text] : edits) {
    zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
    void* copy = std::malloc(text.size() ? text.size() : 1);
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* s = zip_source_buffer(za, copy, text.size(), 1);
    // A successful replace takes over the new source, so it is freed here only on failure. On each
    // way out the archive is discarded before our own reference to its source is dropped.
    if (idx < 0 || !s || zip_file_replace(za, zip_uint64_t(idx), s, 0) < 0) {
      if (s) zip_source_free(s);
      zip_discard(za);
      zip_source_free(src);
      throw std::runtime_error("the package cannot be rewritten");
    }
  }
  // The edits are carried out only at this point, when libzip writes the new archive into the
  // source. After a failure the archive is still open and has to be discarded.
  if (zip_close(za) < 0) {
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error("the package cannot be rewritten");
  }
  std::string out;
  // Reads the finished archive back out of the source in blocks, as its new size is not known
  // beforehand.
  if (zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  changed = true;
  return out;
}

// --- what liborcus reports, gathered before it becomes the model ---------------------------------

struct RawCell {
  // None means no value was reported: the cell may carry a format alone, and put_cell then sets
  // only its style.
  enum Kind : uint8_t { None, Number, String, Bool } kind = None;
  double number = 0;
  // Index into Import::strings, used when the kind is String.
  uint32_t string = 0;
  bool boolean = false;
  // Index into Import::cell_xfs, which counts only while has_xf is set; otherwise the cell takes
  // style 0.
  size_t xf = 0;
  bool has_xf = false;
};

// The cells a sheet reports, by position. They come in order, so they are kept in a list while
// they do, and in a map from the first one that does not.
class RawCells {
 public:
  using Key = std::pair<int32_t, int32_t>;
  // Finds or makes the cell. The reference lasts only until the next call, which may grow the list
  // or turn it into the map, so callers write to it at once.
  RawCell& at(Key key) {
    if (map_.empty()) {
      // A key beyond the last one is appended, which keeps the list sorted without a search.
      if (list_.empty() || list_.back().first < key) return list_.emplace_back(key, RawCell()).second;
      if (list_.back().first == key) return list_.back().second;
      // The first key that goes back ends the list: after (0,0) and (0,5), a call for (0,2) lands
      // here. The list is sorted, so hinting at the end makes each move cheap. From then on the
      // map is in use, as it is never empty again.
      for (auto& e : list_) map_.emplace_hint(map_.end(), e.first, e.second);
      list_ = {};
    }
    // The last cell is tried first, because one cell is often reported several times in a row, for
    // its value and then its format.
    auto last = std::prev(map_.end());
    if (last->first == key) return last->second;
    if (last->first < key) return map_.emplace_hint(map_.end(), key, RawCell())->second;
    return map_[key];
  }
  const RawCell* find(Key key) const {
    if (!map_.empty()) {
      auto it = map_.find(key);
      return it == map_.end() ? nullptr : &it->second;
    }
    // The list is sorted by position, as at() appends only larger keys, so a binary search is
    // enough.
    auto it = std::lower_bound(list_.begin(), list_.end(), key, [](const Entry& e, const Key& k) { return e.first < k; });
    return it != list_.end() && it->first == key ? &it->second : nullptr;
  }
  bool contains(Key key) const { return find(key) != nullptr; }
  // Each cell in position order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    if (map_.empty())
      for (const Entry& e : list_) fn(e.first, e.second);
    else
      for (const auto& [key, cell] : map_) fn(key, cell);
  }

 private:
  using Entry = std::pair<Key, RawCell>;
  std::vector<Entry> list_;
  std::map<Key, RawCell> map_;
};

// One formula cell. A member of a shared group may have an empty text and only the group's index;
// -1 means the formula stands alone. Without a result the formula has to be calculated.
struct RawFormula {
  int32_t row = 0, column = 0;
  std::string text;
  long shared = -1;
  std::optional<CellValue> result;
};

struct RawArray {
  Area area;
  std::string text;
  // Results by absolute sheet position, not by offset in the area. A position missing here makes
  // the sheet count as not fully calculated.
  std::map<std::pair<int32_t, int32_t>, CellValue> results;
};

struct RawFont {
  std::string name;
  double size = 11;
  bool bold = false, italic = false;
  Underline underline = Underline::None;
  // Unset when liborcus reports no colour, which is different from black; rgb_color then falls
  // back to the package's own record.
  std::optional<uint32_t> argb;
};

struct RawFill {
  ss::fill_pattern_t pattern = ss::fill_pattern_t::none;
  std::optional<uint32_t> fg, bg;
};

// Sides are kept by direction, and a side that was not reported has no entry. Style and colour
// arrive in separate calls, so one may be there without the other.
struct RawBorder {
  std::map<ss::border_direction_t, ss::border_style_t> style;
  std::map<ss::border_direction_t, uint32_t> argb;
};

// The members are indexes into the tables gathered in Import, except number, which is the file's
// number format id. style_of_xf checks each index against its table.
struct RawXf {
  size_t font = 0, fill = 0, border = 0, protection = 0, number = 0;
  // Tells a reported protection index of 0 from none at all.
  bool has_protection = false;
  ss::hor_alignment_t h = ss::hor_alignment_t::unknown;
  ss::ver_alignment_t v = ss::ver_alignment_t::unknown;
};

struct RawProtection {
  bool locked = true, hidden = false;
};

struct RawCellStyle {
  std::string name;
  size_t xf = 0;
  long builtin = -1;
};

// Packs the four channels with alpha on top: 255, 255, 128, 0 gives 0xFFFF8000.
uint32_t argb(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Row and column count from zero, so "B3" gives row 2 and column 1. On failure both outputs keep
// their former values.
bool parse_ref_cell(sv a, int32_t& row, int32_t& col) {
  CellPos p;
  if (!try_parse_cell_name(a, p)) return false;
  row = p.row;
  col = p.column;
  return true;
}

class Import;

// What one sheet reports; SheetProxy below is the import_sheet liborcus talks to.
class SheetImport : public si::import_sheet_properties, public si::import_sheet_view {
 public:
  SheetImport(Import& doc, int index, std::string name) : doc_(doc), index_(index), name_(std::move(name)) {}

  void set_auto(ss::row_t row, ss::col_t col, sv s);
  // Makes the cell if it is not there yet, so a call that sets only a format creates one too.
  RawCell& cell(ss::row_t row, ss::col_t col) { return cells.at({row, col}); }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) {
    RawCell& c = cell(row, col);
    c.kind = RawCell::String;
    c.string = id;
  }
  void set_value(ss::row_t row, ss::col_t col, double v) {
    RawCell& c = cell(row, col);
    c.kind = RawCell::Number;
    c.number = v;
  }
  void set_bool(ss::row_t row, ss::col_t col, bool v) {
    RawCell& c = cell(row, col);
    c.kind = RawCell::Bool;
    c.boolean = v;
  }
  void set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int h, int mi, double s);
  // Touches only the format, so a value and a format for the same cell may arrive in either order.
  void set_format(ss::row_t row, ss::col_t col, size_t xf) {
    RawCell& c = cell(row, col);
    c.xf = xf;
    c.has_xf = true;
  }
  void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) {
    // Ranges of more than 1,048,576 cells are ignored, since a record would be made for each cell.
    // One column of 1,048,576 rows still passes; two such columns do not.
    if (int64_t(r2 - r1 + 1) * (c2 - c1 + 1) > (1 << 20)) return;
    for (ss::row_t r = r1; r <= r2; ++r)
      for (ss::col_t c = c1; c <= c2; ++c) set_format(r, c, xf);
  }
  void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t n) {
    const RawCell* found = cells.find({row, col});
    if (!found) return;
    // Copied before the loop, because at() may move its storage and leave the found pointer
    // dangling.
    RawCell c = *found;
    for (ss::row_t k = 1; k <= n; ++k) cells.at({row + k, col}) = c;
  }

  // import_sheet_properties
  void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override {
    // Only widths counted in characters are kept; build_sheet relies on that unit when it turns
    // them into pixels.
    if (unit == orcus::length_unit_t::xlsx_column_digit || unit == orcus::length_unit_t::unknown) column_width[col] = width;
  }
  void set_column_hidden(ss::col_t col, bool hidden) override {
    // Only hidden columns are recorded, so an entry in the map means the column is hidden. Rows
    // work the same way.
    if (hidden) column_hidden[col] = true;
  }
  void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override {
    // Heights go to the engine in points unchanged, so other units are left out.
    if (unit == orcus::length_unit_t::point) row_height[row] = height;
  }
  void set_row_hidden(ss::row_t row, bool hidden) override {
    if (hidden) row_hidden[row] = true;
  }
  void set_merge_cell_range(const ss::range_t& r) override {
    merges.push_back(Area{r.first.row, r.first.column, r.last.row, r.last.column});
  }

  // import_sheet_view
  void set_sheet_active() override { active = true; }
  void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
  void set_frozen_pane(ss::col_t columns, ss::row_t rows, const ss::address_t& top_left, ss::sheet_pane_t) override {
    if (frozen || columns < 0 || rows < 0 || (columns == 0 && rows == 0)) return;  // the first window's
    frozen = true;
    frozen_columns = columns;
    frozen_rows = rows;
    pane_cell = CellPos{top_left.row, top_left.column};
  }
  void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

  Import& doc_;
  int index_;
  std::string name_;
  bool active = false;
  bool frozen = false;
  int32_t frozen_rows = 0, frozen_columns = 0;
  CellPos pane_cell{0, 0};
  RawCells cells;
  // In the order liborcus reports them; build_sheet checks whether that is also position order.
  std::vector<RawFormula> formulas;
  std::vector<RawArray> arrays;
  // In the file's character units with the cell padding included. build_sheet multiplies by 7 for
  // the pixels: 9.140625 * 7 = 63.98, rounded to 64, which column_pixels_to_width turns into the
  // engine's width.
  std::map<int32_t, double> column_width;
  std::map<int32_t, bool> column_hidden;
  std::map<int32_t, double> row_height;
  std::map<int32_t, bool> row_hidden;
  std::vector<Area> merges;
  std::vector<std::pair<std::string, std::string>> names;  // names of this sheet
};

// The import_array_formula and import_formula interfaces share method names; these adapters give
// each its own object so commit() knows which record it closes.
class ArrayAdapter : public si::import_array_formula {
 public:
  explicit ArrayAdapter(SheetImport& s) : s_(s) {}
  void set_range(const ss::range_t& r) override { a_.area = Area{r.first.row, r.first.column, r.last.row, r.last.column}; }
  void set_formula(ss::formula_grammar_t, sv f) override { a_.text = std::string(f); }
  void set_result_string(ss::row_t r, ss::col_t c, sv v) override { a_.results[{r, c}] = CellValue::string(std::string(v)); }
  void set_result_value(ss::row_t r, ss::col_t c, double v) override {
    // An infinite or NaN result is not kept. The cell then has no result, and the sheet is not
    // taken as calculated.
    if (std::isfinite(v)) a_.results[{r, c}] = CellValue::number(v);
  }
  void set_result_bool(ss::row_t r, ss::col_t c, bool v) override { a_.results[{r, c}] = CellValue::boolean(v); }
  void set_result_empty(ss::row_t, ss::col_t) override {}
  // Moves the finished record to the sheet and starts an empty one, so the text and results of one
  // array cannot carry over to the next.
  void commit() override {
    s_.arrays.push_back(std::move(a_));
    a_ = RawArray();
  }

 private:
  SheetImport& s_;
  RawArray a_;
};

// Collects one formula cell over several calls, the order of which does not matter; nothing
// reaches the sheet until commit.
class FormulaAdapter : public si::import_formula {
 public:
  explicit FormulaAdapter(SheetImport& s) : s_(s) {}
  void set_position(ss::row_t r, ss::col_t c) override {
    f_.row = r;
    f_.column = c;
  }
  void set_formula(ss::formula_grammar_t, sv f) override { f_.text = std::string(f); }
  // A group's other cells may report this index without a text. put_formula builds theirs from the
  // cell that holds it.
  void set_shared_formula_index(size_t i) override { f_.shared = long(i); }
  void set_result_string(sv v) override { f_.result = CellValue::string(std::string(v)); }
  void set_result_value(double v) override {
    if (std::isfinite(v)) f_.result = CellValue::number(v);
  }
  void set_result_bool(bool v) override { f_.result = CellValue::boolean(v); }
  void set_result_empty() override {}
  void commit() override {
    s_.formulas.push_back(std::move(f_));
    f_ = RawFormula();
  }

 private:
  SheetImport& s_;
  RawFormula f_;
};

// Collects defined names into the list it was given, so the same class serves the workbook and
// each sheet. The list must outlive the adapter.
class NameAdapter : public si::import_named_expression {
 public:
  explicit NameAdapter(std::vector<std::pair<std::string, std::string>>& out) : out_(out) {}
  void set_base_position(const ss::src_address_t&) override {}
  void set_named_expression(sv name, sv expr) override {
    name_ = std::string(name);
    expr_ = std::string(expr);
  }
  void set_named_range(sv name, sv range) override { set_named_expression(name, range); }
  void commit() override {
    // A commit without a name adds nothing. The fields are cleared either way, so an expression
    // cannot be paired with the next name.
    if (!name_.empty()) out_.emplace_back(name_, expr_);
    name_.clear();
    expr_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>>& out_;
  std::string name_, expr_;
};

// The object liborcus holds for one sheet. It passes cell calls on to SheetImport and hands out
// the adapters that collect arrays, formulas and names, all of which write to that same
// SheetImport.
class SheetProxy : public si::import_sheet {
 public:
  explicit SheetProxy(std::unique_ptr<SheetImport> s)
      : s_(std::move(s)), array_(*s_), formula_(*s_), names_(s_->names) {}
  SheetImport& data() { return *s_; }
  // The limits are the largest zero-based indexes, so the size is one more in each direction.
  ss::range_size_t get_sheet_size() const override { return {kMaxRow + 1, kMaxColumn + 1}; }
  si::import_sheet_view* get_sheet_view() override { return s_.get(); }
  si::import_sheet_properties* get_sheet_properties() override { return s_.get(); }
  si::import_named_expression* get_named_expression() override { return &names_; }
  si::import_array_formula* get_array_formula() override { return &array_; }
  si::import_formula* get_formula() override { return &formula_; }
  void set_auto(ss::row_t r, ss::col_t c, sv s) override { s_->set_auto(r, c, s); }
  void set_string(ss::row_t r, ss::col_t c, ss::string_id_t id) override { s_->set_string(r, c, id); }
  void set_value(ss::row_t r, ss::col_t c, double v) override { s_->set_value(r, c, v); }
  void set_bool(ss::row_t r, ss::col_t c, bool v) override { s_->set_bool(r, c, v); }
  void set_date_time(ss::row_t r, ss::col_t c, int y, int m, int d, int h, int mi, double s) override {
    s_->set_date_time(r, c, y, m, d, h, mi, s);
  }
  void set_format(ss::row_t r, ss::col_t c, size_t xf) override { s_->set_format(r, c, xf); }
  void set_format(ss::row_t r1, ss::col_t c1, ss::row_t r2, ss::col_t c2, size_t xf) override {
    s_->set_format(r1, c1, r2, c2, xf);
  }
  void fill_down_cells(ss::row_t r, ss::col_t c, ss::row_t n) override { s_->fill_down_cells(r, c, n); }

 private:
  // Declared first, as the adapters below are constructed with references into the object it owns.
  std::unique_ptr<SheetImport> s_;
  ArrayAdapter array_;
  FormulaAdapter formula_;
  NameAdapter names_;
};

// The single object liborcus feeds: it is the factory and also the string, style, settings and
// reference interfaces. Styles come as a run of set calls on a pending record followed by a
// commit, which appends the record, resets it and returns its index. Builder reads the public
// tables once the filter is done.
class Import : public si::import_factory,
               public si::import_shared_strings,
               public si::import_styles,
               public si::import_global_settings,
               public si::import_reference_resolver {
 public:
  // import_factory
  si::import_global_settings* get_global_settings() override { return this; }
  si::import_shared_strings* get_shared_strings() override { return this; }
  si::import_named_expression* get_named_expression() override { return &names_adapter_; }
  si::import_styles* get_styles() override { return this; }
  si::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return this; }
  si::import_sheet* append_sheet(ss::sheet_t index, sv name) override {
    sheets.push_back(std::make_unique<SheetProxy>(std::make_unique<SheetImport>(*this, int(index), std::string(name))));
    return sheets.back().get();
  }
  // A linear search by exact name; null tells liborcus there is no such sheet.
  si::import_sheet* get_sheet(sv name) override {
    for (auto& s : sheets)
      if (s->data().name_ == name) return s.get();
    return nullptr;
  }
  si::import_sheet* get_sheet(ss::sheet_t index) override {
    return index >= 0 && size_t(index) < sheets.size() ? sheets[size_t(index)].get() : nullptr;
  }
  void finalize() override {}

  // import_shared_strings
  size_t append(sv s) override {
    // Each string is appended even when an equal one exists. Cells refer to strings by position,
    // so leaving out a duplicate would shift the indexes that follow.
    strings.emplace_back(s);
    return strings.size() - 1;
  }
  size_t add(sv s) override { return append(s); }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(sv) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void append_segment(sv s) override { segments_.append(s); }
  // The runs of a rich text were joined in segments_, so such a string takes one index like a
  // plain one. The explicit clear is needed because a moved-from string has no guaranteed content.
  size_t commit_segments() override {
    strings.push_back(std::move(segments_));
    segments_.clear();
    return strings.size() - 1;
  }

  // import_styles
  void set_font_count(size_t) override {}
  void set_font_bold(bool b) override { font_.bold = b; }
  void set_font_italic(bool b) override { font_.italic = b; }
  void set_font_name(sv s) override { font_.name = std::string(s); }
  void set_font_size(double p) override { font_.size = p; }
  void set_font_underline(ss::underline_t u) override {
    switch (u) {
      case ss::underline_t::none: font_.underline = Underline::None; break;
      case ss::underline_t::double_line: font_.underline = Underline::Double; break;
      case ss::underline_t::single_accounting: font_.underline = Underline::Accounting; break;
      case ss::underline_t::double_accounting: font_.underline = Underline::DoubleAccounting; break;
      // Any other style liborcus reports still means the text is underlined, so it becomes a
      // single line.
      default: font_.underline = Underline::Single;
    }
  }
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    font_.argb = argb(a, r, g, b);
  }
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  // Resetting the pending font matters: without it a font with no bold setting would inherit the
  // bold of the one before.
  size_t commit_font() override {
    fonts.push_back(font_);
    font_ = RawFont();
    return fonts.size() - 1;
  }
  void set_fill_count(size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t p) override { fill_.pattern = p; }
  void set_fill_fg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    fill_.fg = argb(a, r, g, b);
  }
  void set_fill_bg_color(ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    fill_.bg = argb(a, r, g, b);
  }
  size_t commit_fill() override {
    fills.push_back(fill_);
    fill_ = RawFill();
    return fills.size() - 1;
  }
  void set_border_count(size_t) override {}
  void set_border_style(ss::border_direction_t d, ss::border_style_t s) override { border_.style[d] = s; }
  void set_border_color(ss::border_direction_t d, ss::color_elem_t a, ss::color_elem_t r, ss::color_elem_t g,
                        ss::color_elem_t b) override {
    border_.argb[d] = argb(a, r, g, b);
  }
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  size_t commit_border() override {
    borders.push_back(border_);
    border_ = RawBorder();
    return borders.size() - 1;
  }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool b) override { protection_.locked = b; }
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool b) override { protection_.hidden = b; }
  size_t commit_cell_protection() override {
    protections.push_back(protection_);
    protection_ = RawProtection();
    return protections.size() - 1;
  }
  void set_number_format_count(size_t) override {}
  void set_number_format_identifier(size_t id) override { numfmt_id_ = id; }
  void set_number_format_code(sv s) override { numfmt_code_ = std::string(s); }
  // Kept under the file's own id and not by position, because cell formats refer to number formats
  // by id and style_of_xf looks them up that way.
  size_t commit_number_format() override {
    number_formats[numfmt_id_] = numfmt_code_;
    numfmt_code_.clear();
    return number_formats.size() - 1;
  }
  void set_cell_xf_count(size_t) override {}
  void set_cell_style_xf_count(size_t) override {}
  void set_dxf_count(size_t) override {}
  void set_xf_font(size_t i) override { xf_.font = i; }
  void set_xf_fill(size_t i) override { xf_.fill = i; }
  void set_xf_border(size_t i) override { xf_.border = i; }
  void set_xf_protection(size_t i) override {
    xf_.protection = i;
    xf_.has_protection = true;
  }
  void set_xf_number_format(size_t i) override { xf_.number = i; }
  void set_xf_style_xf(size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t a) override { xf_.h = a; }
  void set_xf_vertical_alignment(ss::ver_alignment_t a) override { xf_.v = a; }
  size_t commit_cell_xf() override {
    cell_xfs.push_back(xf_);
    xf_ = RawXf();
    return cell_xfs.size() - 1;
  }
  size_t commit_cell_style_xf() override {
    style_xfs.push_back(xf_);
    xf_ = RawXf();
    return style_xfs.size() - 1;
  }
  // Differential formats are not kept, but they fill the same pending record as cell formats. The
  // reset keeps their settings out of the next xf.
  size_t commit_dxf() override {
    xf_ = RawXf();
    return 0;
  }
  void set_cell_style_count(size_t) override {}
  void set_cell_style_name(sv s) override { cell_style_.name = std::string(s); }
  void set_cell_style_xf(size_t i) override { cell_style_.xf = i; }
  void set_cell_style_builtin(size_t i) override { cell_style_.builtin = long(i); }
  void set_cell_style_parent_name(sv) override {}
  size_t commit_cell_style() override {
    cell_styles.push_back(cell_style_);
    cell_style_ = RawCellStyle();
    return cell_styles.size() - 1;
  }

  // import_global_settings
  void set_origin_date(int y, int, int) override { date1904 = y == 1904; }
  void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar_ = g; }
  ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
  void set_character_set(orcus::character_set_t) override {}

  // import_reference_resolver
  ss::src_address_t resolve_address(sv a) override {
    ss::src_address_t r;
    r.sheet = 0;
    // A sheet name in front is cut off, so "Sheet1!B3" is read as "B3" and gives row 2, column 1.
    // The last '!' is taken because a quoted sheet name may contain one.
    size_t bang = a.rfind('!');
    if (bang != sv::npos) a.remove_prefix(bang + 1);
    if (!parse_ref_cell(a, r.row, r.column)) throw orcus::invalid_arg_error("not a cell address: " + std::string(a));
    return r;
  }
  ss::src_range_t resolve_range(sv a) override {
    ss::src_range_t r;
    size_t bang = a.rfind('!');
    if (bang != sv::npos) a.remove_prefix(bang + 1);
    size_t colon = a.find(':');
    // With no colon the substring is the whole text and both corners are the same cell. "B2:D5"
    // gives rows 1 to 4 and columns 1 to 3.
    ss::src_address_t first = resolve_address(a.substr(0, colon));
    ss::src_address_t last = colon == sv::npos ? first : resolve_address(a.substr(colon + 1));
    r.first = first;
    r.last = last;
    return r;
  }

  std::vector<std::unique_ptr<SheetProxy>> sheets;
  std::vector<std::string> strings;
  std::vector<RawFont> fonts;
  std::vector<RawFill> fills;
  std::vector<RawBorder> borders;
  std::vector<RawProtection> protections;
  std::map<size_t, std::string> number_formats;
  // Cell formats and the formats behind named styles are separate index spaces: a cell's xf index
  // refers to the first, a named style's to the second.
  std::vector<RawXf> cell_xfs, style_xfs;
  std::vector<RawCellStyle> cell_styles;
  std::vector<std::pair<std::string, std::string>> names;
  bool date1904 = false;

 private:
  NameAdapter names_adapter_{names};
  std::string segments_;
  RawFont font_;
  RawFill fill_;
  RawBorder border_;
  RawProtection protection_;
  // One pending record serves cell formats, style formats and differential formats, which is why
  // each of their commits resets it.
  RawXf xf_;
  RawCellStyle cell_style_;
  size_t numfmt_id_ = 0;
  std::string numfmt_code_;
  ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

void SheetImport::set_auto(ss::row_t row, ss::col_t col, sv s) {
  double v;
  // Text that does not read as a number joins the shared strings, so that a text cell always
  // refers to its string by index.
  if (parse_number_text(s, DateSystem::D1900, v)) set_value(row, col, v);
  else set_string(row, col, ss::string_id_t(doc_.append(s)));
}

void SheetImport::set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int h, int mi, double s) {
  DateTimeParts p;
  // The parts are turned into a serial number in the file's date system, so the cell is stored as
  // a number and shows as a date only through its style.
  p.year = y, p.month = m, p.day = d, p.hour = h, p.minute = mi;
  p.second = int(s);
  p.microsecond = int(std::lround((s - std::floor(s)) * 1e6));
  // A date the engine cannot express leaves the cell without this value; the rest of the file is
  // still read.
  try {
    set_value(row, col, serial_from_parts(p, doc_.date1904 ? DateSystem::D1904 : DateSystem::D1900));
  } catch (const EngineError&) {
  }
}

// --- what the package holds beyond liborcus's import ---------------------------------------------

struct ColorSpec {
  std::optional<Color> color;
};

// Reads a colour element into the engine's colour, trying theme, rgb, indexed and auto in that
// order. An index out of range falls through to the next kind, and nullopt means no usable colour,
// which the callers fill in themselves.
std::optional<Color> color_of(const XmlNode* n) {
  if (!n) return std::nullopt;
  double tint = std::atof(n->get("tint", "0").c_str());
  // Tints run from -1 (darkest) to 1 (lightest); values beyond are pulled to the nearer end. A
  // text that is not a number reads as 0, no tint.
  if (tint < -1) tint = -1;
  if (tint > 1) tint = 1;
  if (const std::string* t = n->attr("theme")) {
    int k = std::atoi(t->c_str());
    if (k >= 0 && k <= int(ThemeColorType::FollowedHyperlink)) return Color::theme_color(ThemeColorType(k), tint);
  }
  if (const std::string* rgb = n->attr("rgb")) {
    uint32_t v = uint32_t(std::strtoul(rgb->c_str(), nullptr, 16));
    // Six digits carry no alpha, so the colour is made opaque: "FF8000" becomes 0xFFFF8000.
    if (rgb->size() <= 6) v |= 0xFF000000u;
    Color c = Color::rgb(v);
    if (tint != 0) c = Color::rgb(apply_tint(v, tint));
    return c;
  }
  if (const std::string* ix = n->attr("indexed")) {
    int k = std::atoi(ix->c_str());
    // Index 64 is the system foreground colour, kept as automatic; other indexes stay indexes, so
    // that the palette decides what they show.
    if (k >= 0 && k <= 65) return k == 64 ? Color::automatic() : Color::indexed(k);
  }
  if (n->attr("auto")) return Color::automatic();
  return std::nullopt;
}

// The two spellings XML Schema allows for true. Anything else, the empty string of a missing
// attribute included, counts as false.
bool truthy(const std::string& v) { return v == "1" || v == "true"; }

TextAlignment horizontal_of(const std::string& v) {
  if (v == "left") return TextAlignment::Left;
  if (v == "center") return TextAlignment::Center;
  if (v == "right") return TextAlignment::Right;
  if (v == "fill") return TextAlignment::Fill;
  if (v == "justify") return TextAlignment::Justify;
  if (v == "centerContinuous") return TextAlignment::CenterAcross;
  if (v == "distributed") return TextAlignment::Distributed;
  // General is also the answer for a missing attribute, which get() gives as an empty string.
  return TextAlignment::General;
}

TextAlignment vertical_of(const std::string& v) {
  if (v == "top") return TextAlignment::Top;
  if (v == "center") return TextAlignment::Center;
  if (v == "justify") return TextAlignment::Justify;
  if (v == "distributed") return TextAlignment::Distributed;
  // A missing or unknown value means bottom, the default of the format; it does not mean that
  // nothing was set.
  return TextAlignment::Bottom;
}

LineStyle line_of(const std::string& v) {
  static const std::pair<const char*, LineStyle> kinds[] = {
      {"thin", LineStyle::Thin}, {"medium", LineStyle::Medium}, {"dashed", LineStyle::Dashed},
      {"dotted", LineStyle::Dotted}, {"thick", LineStyle::Thick}, {"double", LineStyle::Double},
      {"hair", LineStyle::Hair}, {"mediumDashed", LineStyle::MediumDashed}, {"dashDot", LineStyle::DashDot},
      {"mediumDashDot", LineStyle::MediumDashDot}, {"dashDotDot", LineStyle::DashDotDot},
      {"mediumDashDotDot", LineStyle::MediumDashDotDot}, {"slantDashDot", LineStyle::SlantedDashDot},
  };
  for (auto& k : kinds)
    if (v == k.first) return k.second;
  // None covers the explicit "none", a missing style and unknown names; the callers treat all of
  // them as no border.
  return LineStyle::None;
}

FillPattern pattern_of(const std::string& v) {
  static const std::pair<const char*, FillPattern> kinds[] = {
      {"solid", FillPattern::Solid}, {"mediumGray", FillPattern::Gray50}, {"darkGray", FillPattern::Gray75},
      {"lightGray", FillPattern::Gray25}, {"darkHorizontal", FillPattern::HorizontalStripe},
      {"darkVertical", FillPattern::VerticalStripe}, {"darkDown", FillPattern::ReverseDiagonalStripe},
      {"darkUp", FillPattern::DiagonalStripe}, {"darkGrid", FillPattern::DiagonalCrosshatch},
      {"darkTrellis", FillPattern::ThickDiagonalCrosshatch}, {"lightHorizontal", FillPattern::ThinHorizontalStripe},
      {"lightVertical", FillPattern::ThinVerticalStripe}, {"lightDown", FillPattern::ThinReverseDiagonalStripe},
      {"lightUp", FillPattern::ThinDiagonalStripe}, {"lightGrid", FillPattern::ThinHorizontalCrosshatch},
      {"lightTrellis", FillPattern::ThinDiagonalCrosshatch}, {"gray125", FillPattern::Gray12},
      {"gray0625", FillPattern::Gray6},
  };
  for (auto& k : kinds)
    if (v == k.first) return k.second;
  return FillPattern::None;
}

// The same mapping as above for liborcus's enumeration. The two have to agree, as style_of_xf
// takes its pattern from this one.
FillPattern pattern_of(ss::fill_pattern_t p) {
  using P = ss::fill_pattern_t;
  switch (p) {
    case P::solid: return FillPattern::Solid;
    case P::dark_down: return FillPattern::ReverseDiagonalStripe;
    case P::dark_gray: return FillPattern::Gray75;
    case P::dark_grid: return FillPattern::DiagonalCrosshatch;
    case P::dark_horizontal: return FillPattern::HorizontalStripe;
    case P::dark_trellis: return FillPattern::ThickDiagonalCrosshatch;
    case P::dark_up: return FillPattern::DiagonalStripe;
    case P::dark_vertical: return FillPattern::VerticalStripe;
    case P::gray_0625: return FillPattern::Gray6;
    case P::gray_125: return FillPattern::Gray12;
    case P::light_down: return FillPattern::ThinReverseDiagonalStripe;
    case P::light_gray: return FillPattern::Gray25;
    case P::light_grid: return FillPattern::ThinHorizontalCrosshatch;
    case P::light_horizontal: return FillPattern::ThinHorizontalStripe;
    case P::light_trellis: return FillPattern::ThinDiagonalCrosshatch;
    case P::light_up: return FillPattern::ThinDiagonalStripe;
    case P::light_vertical: return FillPattern::ThinVerticalStripe;
    case P::medium_gray: return FillPattern::Gray50;
    default: return FillPattern::None;
  }
}

// liborcus has more kinds than the engine, so solid joins thin and both double kinds become one. A
// kind not listed gives no border.
LineStyle line_of(ss::border_style_t s) {
  using B = ss::border_style_t;
  switch (s) {
    case B::solid:
    case B::thin: return LineStyle::Thin;
    case B::dash_dot: return LineStyle::DashDot;
    case B::dash_dot_dot: return LineStyle::DashDotDot;
    case B::dashed: return LineStyle::Dashed;
    case B::dotted: return LineStyle::Dotted;
    case B::double_border:
    case B::double_thin: return LineStyle::Double;
    case B::hair: return LineStyle::Hair;
    case B::medium: return LineStyle::Medium;
    case B::medium_dash_dot: return LineStyle::MediumDashDot;
    case B::medium_dash_dot_dot: return LineStyle::MediumDashDotDot;
    case B::medium_dashed: return LineStyle::MediumDashed;
    case B::slant_dash_dot: return LineStyle::SlantedDashDot;
    case B::thick: return LineStyle::Thick;
    default: return LineStyle::None;
  }
}

// The cells of a sheet part that liborcus does not pass on, read with a streaming handler.
struct SheetExtras {
  // Texts of cells that hold their string themselves; cells with a formula are not among them.
  std::map<std::pair<int32_t, int32_t>, std::string> inline_strings;
  std::map<std::pair<int32_t, int32_t>, std::pair<ErrorValue, bool>> errors;  // error, has a formula
  // Kept apart because put_formula drops a result text of "TRUE" or "FALSE" as ambiguous; an entry
  // here restores it as a logical value.
  std::map<std::pair<int32_t, int32_t>, bool> logical_results;               // of formula cells
  std::map<int32_t, std::pair<int, bool>> row_outline, column_outline;       // level, collapsed
  // Indexes of cell formats, turned into the engine's style ids by style_for_xf. A column entry of
  // 0 is not recorded, as that is the default format.
  std::map<int32_t, size_t> row_xf, column_xf;                               // row and column styles
  struct Link {
    std::string ref, rid, location, display, tooltip;
  };
  std::vector<Link> links;
  // Negative means the part gives no default height.
  double default_row_height = -1;
  bool selected = false;
  // The first window of the sheet; its frozen panes come from liborcus.
  SheetView view;
  std::string active_pane;  // of the panes, for the selection whose active cell counts
  std::map<std::string, CellPos> active_cells;  // by pane ("topLeft" without panes)
};

// Streams through a sheet part and keeps only what SheetExtras has room for, without building a
// tree. Attributes gather in reused slots and are looked at when their element starts. Between the
// start and end of a cell its type, text and formula flag build up, and end_element decides what
// to record.
class SheetScanner {
 public:
  explicit SheetScanner(SheetExtras& out) : out_(out) {}
  void doctype(const orcus::sax::doctype_declaration&) {}
  void start_declaration(sv) {}
  void end_declaration(sv) {}
  void attribute(const orcus::sax::parser_attribute& a) {
    // The slots are kept from element to element, so their texts keep their storage.
    if (attr_count_ == attrs_.size()) attrs_.emplace_back();
    Attr& slot = attrs_[attr_count_++];
    slot.name.assign(a.name.data(), a.name.size());
    slot.value.assign(a.value.data(), a.value.size());
  }
  // Looks only at the slots in use; those beyond attr_count_ still hold texts of earlier elements.
  const std::string* attr(sv name) const {
    for (size_t i = 0; i < attr_count_; ++i)
      if (attrs_[i].name == name) return &attrs_[i].value;
    return nullptr;
  }
  void start_element(const orcus::sax::parser_element& e) {
    sv n = e.name;
    if (n == "c") {
      in_cell_ = true;
      cell_type_ = attr("t") ? *attr("t") : "";
      cell_has_formula_ = false;
      text_.clear();
      if (const std::string* r = attr("r")) {
        // A reference sets both the row and the column. Cells may leave it out and are then
        // counted on from the cell before, which is why col_ goes back to -1 at each row.
        parse_ref_cell(*r, row_, col_);
      } else {
        ++col_;
      }
    } else if (n == "row") {
      // Row numbers in the file start at 1. A row without a number follows the one before it; row_
      // starts at -1, so the first such row becomes 0.
      if (const std::string* r = attr("r")) row_ = std::atoi(r->c_str()) - 1;
      else ++row_;
      col_ = -1;
      int level = attr("outlineLevel") ? std::atoi(attr("outlineLevel")->c_str()) : 0;
      bool collapsed = attr("collapsed") && truthy(*attr("collapsed"));
      if (level > 0 || collapsed) out_.row_outline[row_] = {level, collapsed};
      // The style index counts only when the row says it has a format of its own.
      if (attr("s") && attr("customFormat") && truthy(*attr("customFormat")))
        out_.row_xf[row_] = size_t(std::atol(attr("s")->c_str()));
    } else if (n == "col") {
      int level = attr("outlineLevel") ? std::atoi(attr("outlineLevel")->c_str()) : 0;
      bool collapsed = attr("collapsed") && truthy(*attr("collapsed"));
      size_t xf = attr("style") ? size_t(std::atol(attr("style")->c_str())) : 0;
      // Entries without outline or style are skipped, as the widths and hidden flags come from
      // liborcus.
      if ((level > 0 || collapsed || xf) && attr("min") && attr("max")) {
        int lo = std::atoi(attr("min")->c_str()) - 1, hi = std::atoi(attr("max")->c_str()) - 1;
        // One element covers a run of columns: min 3 and max 5 give the indexes 2, 3 and 4. The
        // run is cut to the sheet, so a huge max cannot make the loop run on.
        for (int c = std::max(0, lo); c <= std::min(hi, int(kMaxColumn)); ++c) {
          if (level > 0 || collapsed) out_.column_outline[c] = {level, collapsed};
          if (xf) out_.column_xf[c] = xf;
        }
      }
    } else if (n == "f" && in_cell_) {
      cell_has_formula_ = true;
    } else if ((n == "t" || n == "v") && in_cell_) {
      // Only these cells' texts are needed here.
      collect_ = cell_type_ == "inlineStr" || cell_type_ == "b" || cell_type_ == "e";
    } else if (n == "hyperlink") {
      SheetExtras::Link l;
      for (size_t i = 0; i < attr_count_; ++i) {
        const std::string& an = attrs_[i].name;
        const std::string& v = attrs_[i].value;
        if (an == "ref") l.ref = v;
        else if (an == "id") l.rid = v;
        else if (an == "location") l.location = v;
        else if (an == "display") l.display = v;
        else if (an == "tooltip") l.tooltip = v;
      }
      // The link's relationship id is resolved later, in build_sheet, once the part's
      // relationships are at hand.
      out_.links.push_back(l);
    } else if (n == "sheetFormatPr") {
      if (const std::string* h = attr("defaultRowHeight")) out_.default_row_height = std::atof(h->c_str());
    } else if (n == "sheetView") {
      // A sheet may have several views, one for each window; only the first is taken. in_view_ is
      // set for that one alone, so the panes and selections of the others are passed over.
      if (views_++ == 0) {
        in_view_ = true;
        out_.selected = attr("tabSelected") && truthy(*attr("tabSelected"));
        read_view();
      }
    } else if (n == "pane" && in_view_) {
      if (const std::string* p = attr("activePane")) out_.active_pane = *p;
      else out_.active_pane = "topLeft";
    } else if (n == "selection" && in_view_) {
      CellPos p;
      // A selection without a pane belongs to the top left one, the same key that is used when the
      // sheet has no panes. Each pane may have its own, so all are kept until build_view picks
      // one.
      if (const std::string* a = attr("activeCell"))
        if (try_parse_cell_name(*a, p)) out_.active_cells[attr("pane") ? *attr("pane") : "topLeft"] = p;
    } else if (n == "tabColor") {
      XmlNode node;
      // color_of works on a node, so one is put together from the slots to share its rules.
      for (size_t i = 0; i < attr_count_; ++i) node.attrs.emplace_back(attrs_[i].name, attrs_[i].value);
      if (std::optional<Color> c = color_of(&node)) out_.view.tab_color = *c;
    }
    // Ends this element's attributes. Without it they would still be found when the next element
    // starts.
    attr_count_ = 0;
  }
  // The attributes of a sheetView element.
  void read_view() {
    SheetView& v = out_.view;
    // An absent attribute leaves the view's own default in place, which matters for flags that are
    // on by default.
    auto flag = [&](sv name, bool& to) {
      if (const std::string* a = attr(name)) to = truthy(*a);
    };
    flag("showGridLines", v.gridlines);
    flag("showRowColHeaders", v.headers);
    flag("showZeros", v.zeros);
    flag("rightToLeft", v.right_to_left);
    flag("showFormulas", v.formulas);
    if (const std::string* z = attr("zoomScale")) {
      int zoom = std::atoi(z->c_str());
      // A zoom outside the engine's range is ignored and the default stays.
      if (zoom >= kMinZoom && zoom <= kMaxZoom) v.zoom = zoom;
    }
    if (const std::string* k = attr("view"))
      v.view = *k == "pageBreakPreview" ? ViewType::PageBreakPreview : *k == "pageLayout" ? ViewType::PageLayout : ViewType::Normal;
    CellPos p;
    if (const std::string* a = attr("topLeftCell"))
      if (try_parse_cell_name(*a, p)) v.top_left = p;
  }
  void end_element(const orcus::sax::parser_element& e) {
    sv n = e.name;
    if (n == "sheetView") in_view_ = false;
    if (n == "t" || n == "v") collect_ = false;
    if (n == "rPh") phonetic_ = false;
    if (n == "c" && in_cell_) {
      in_cell_ = false;
      // The position is still that of the cell just ended, since only the start of a cell or row
      // moves it.
      if (cell_type_ == "inlineStr" && !cell_has_formula_) out_.inline_strings[{row_, col_}] = text_;
      // A logical cell without a formula is left to liborcus. With one, an empty text means the
      // file holds no result.
      if (cell_type_ == "b" && cell_has_formula_ && !text_.empty()) out_.logical_results[{row_, col_}] = text_ != "0";
      if (cell_type_ == "e") {
        ErrorValue ev;
        // The flag tells put_cell to leave the cell to put_formula, which takes the error as the
        // formula's result.
        if (parse_error_text(text_, ev)) out_.errors[{row_, col_}] = {ev, cell_has_formula_};
      }
    }
  }
  void characters(sv v, bool) {
    if (collect_ && !phonetic_) text_.append(v);
  }

 private:
  struct Attr {
    std::string name, value;
  };
  SheetExtras& out_;
  std::vector<Attr> attrs_;
  size_t attr_count_ = 0;
  bool in_cell_ = false, collect_ = false, cell_has_formula_ = false, phonetic_ = false, in_view_ = false;
  int views_ = 0;
  std::string cell_type_, text_;
  int32_t row_ = -1, col_ = -1;
};

// Adds to what `out` holds, and a malformed part throws with it half filled; scan_sheet therefore
// tries its shortcut on a separate object.
void scan_part(sv text, SheetExtras& out) {
  SheetScanner scan(out);
  orcus::sax_parser<SheetScanner> p(text.data(), text.size(), scan);
  p.parse();
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The start of the tag "<sheetData" or "</sheetData" (with or without a prefix) around the name at
// `at`, npos if the name is not a tag's.
size_t tag_start(sv text, size_t at, bool closing) {
  size_t i = at;
  // Steps back over a namespace prefix: in "<x:sheetData" the name is found at the 's', the walk
  // ends at the 'x', and the '<' before it is the start.
  if (i > 0 && text[i - 1] == ':') {
    --i;
    while (i > 0 && name_char(text[i - 1])) --i;
  }
  if (closing) {
    if (i < 2 || text[i - 1] != '/' || text[i - 2] != '<') return sv::npos;
    return i - 2;
  }
  if (i < 1 || text[i - 1] != '<') return sv::npos;
  return i - 1;
}

// The cell data of a sheet part, between its start tag's end and its end tag; false if the part
// has no such element with content.
bool find_cell_data(sv text, size_t& open, size_t& body, size_t& close, size_t& after) {
  static constexpr sv kName = "sheetData";
  size_t first = text.find(kName);
  size_t last = text.rfind(kName);
  // A single occurrence means a self-closing element or none at all, so there is no content to cut
  // out.
  if (first == sv::npos || last == first) return false;
  open = tag_start(text, first, false);
  close = tag_start(text, last, true);
  if (open == sv::npos || close == sv::npos) return false;
  size_t end = first + kName.size();
  // The name must end here, so a longer name that begins the same way is refused. Any doubt gives
  // false, which costs only the full scan.
  if (end >= text.size() || (text[end] != '>' && text[end] != ' ')) return false;
  end = text.find('>', end);
  // A slash before the '>' is a self-closing tag; its content cannot be what lies before the last
  // closing tag.
  if (end == sv::npos || text[end - 1] == '/' || end >= close) return false;
  body = end + 1;
  size_t tail = last + kName.size();
  while (tail < text.size() && (text[tail] == ' ' || text[tail] == '\t' || text[tail] == '\r' || text[tail] == '\n')) ++tail;
  if (tail >= text.size() || text[tail] != '>') return false;
  after = tail + 1;
  return true;
}

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the cell data may hold what the scan takes from it. The scan takes nothing from an
// element without one of these attributes, or a cell type among them; each attribute is found by
// its '=' (one in text is looked at as well, which costs no more than a scan).
bool cell_data_needs_scan(sv data) {
  static constexpr sv kNames[] = {"outlineLevel", "collapsed", "customFormat", "id", "location", "display",
                                  "tooltip", "defaultRowHeight", "tabSelected", "min", "max", "style"};
  const char* const begin = data.data();
  const char* const end = begin + data.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '=', size_t(end - p)))); ++p) {
    const char* n = p;
    while (n > begin && xml_space(n[-1])) --n;
    const char* name_end = n;
    while (n > begin && name_char(n[-1])) --n;
    const sv name(n, size_t(name_end - n));
    // The longest name in the list, defaultRowHeight, has 16 characters, so longer ones cannot
    // match. An empty name is an '=' with none before it, as in text. A prefix is not part of the
    // name, because name_char stops at the colon: "r:id" is compared as "id".
    if (name.empty() || name.size() > 16) continue;
    if (name != "t") {
      for (sv k : kNames)
        if (name == k) return true;
      continue;
    }
    // The type attribute is the one whose value matters: most cells carry it for shared strings,
    // and treating each of those as a hit would make the shortcut useless.
    const char* v = p + 1;
    while (v < end && xml_space(*v)) ++v;
    if (v == end) return true;
    if (*v != '"' && *v != '\'') continue;
    const char* close = static_cast<const char*>(std::memchr(v + 1, *v, size_t(end - v - 1)));
    // A quote that does not close is not what was expected, so the answer is the careful one.
    if (!close) return true;
    const sv value(v + 1, size_t(close - v - 1));
    // These types are the ones SheetScanner records. A value with '&' may spell one of them with
    // character references, so it counts as a hit without being decoded.
    if (value == "inlineStr" || value == "b" || value == "e" || value.find('&') != sv::npos) return true;
  }
  return false;
}

// The scan of a sheet part for what liborcus passes over. The cell data is most of a part; when
// it holds nothing the scan takes, the rest of the part is scanned without it.
void scan_sheet(sv text, SheetExtras& out) {
  size_t open, body, close, after;
  if (find_cell_data(text, open, body, close, after) && !cell_data_needs_scan(text.substr(body, close - body))) {
    std::string rest;
    rest.reserve(open + (text.size() - after) + 16);
    // An empty element stands where the cell data was, so the part stays well formed. Row and
    // column positions are tracked only for the cell data, so cutting it out does not disturb the
    // rest.
    rest.append(text.substr(0, open)).append("<sheetData/>").append(text.substr(after));
    SheetExtras quick;
    try {
      scan_part(rest, quick);
      out = std::move(quick);
      return;
    } catch (const std::exception&) {
      // Not as it looked: the whole part is scanned.
    }
  }
  scan_part(text, out);
}

// Settings of one cell format as the package gives them. An optional left empty means the file
// says nothing, and style_of_xf keeps what liborcus reported.
struct XfExtras {
  std::optional<Alignment> alignment;
  bool quote_prefix = false;
  std::optional<bool> locked, hidden;
};

// Adds to liborcus's font what it does not report, or reports less exactly. The two has_ flags
// keep the initial family and charset from overwriting the engine's when the file gives neither.
struct FontExtras {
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
  // Indexed by BorderSide; a side the file does not draw stays unset.
  std::array<BorderLine, kCellBorderSides> sides;
};

struct StyleExtras {
  std::vector<FontExtras> fonts;
  std::vector<FillExtras> fills;
  std::vector<BorderExtras> borders;
  std::vector<XfExtras> cell_xfs;
  std::vector<XfExtras> style_xfs;
};

void read_xf_list(const XmlNode* list, std::vector<XfExtras>& out) {
  if (!list) return;
  for (const XmlNode& xf : list->children) {
    // Each xf adds exactly one entry, even one with nothing to say, because the lists are matched
    // with liborcus's tables by index.
    if (xf.name != "xf") continue;
    XfExtras e;
    e.quote_prefix = truthy(xf.get("quotePrefix"));
    if (const XmlNode* a = xf.child("alignment")) {
      Alignment al;
      al.horizontal = horizontal_of(a->get("horizontal"));
      al.vertical = vertical_of(a->get("vertical"));
      al.wrap_text = truthy(a->get("wrapText"));
      // An indent below 0 or above the engine's limit is brought to the nearest allowed value, so
      // a bad number does not spoil the style.
      al.indent = std::clamp(std::atoi(a->get("indent", "0").c_str()), 0, kMaxIndent);
      // 255 is the format's sign for stacked text. Other values up to 90 are degrees as they
      // stand, and those from 91 to 180 turn the other way: 135 becomes 90 - 135 = -45.
      int rot = std::atoi(a->get("textRotation", "0").c_str());
      // Files give 91 .. 180 for -1 .. -90 degrees.
      al.rotation = rot == 255 ? kVerticalText : rot > 90 && rot <= 180 ? 90 - rot : std::clamp(rot, -90, 90);
      al.shrink_to_fit = truthy(a->get("shrinkToFit"));
      int order = std::atoi(a->get("readingOrder", "0").c_str());
      al.direction = order == 1 ? TextDirection::LeftToRight : order == 2 ? TextDirection::RightToLeft : TextDirection::Context;
      al.justify_distributed = truthy(a->get("justifyLastLine"));
      e.alignment = al;
    }
    if (const XmlNode* p = xf.child("protection")) {
      if (p->attr("locked")) e.locked = truthy(p->get("locked"));
      if (p->attr("hidden")) e.hidden = truthy(p->get("hidden"));
    }
    out.push_back(e);
  }
}

// Reads the styles part into lists that run parallel to liborcus's: entry i here belongs to entry
// i there. That holds because each element of the expected name adds one entry, whatever it
// contains.
StyleExtras read_style_extras(const XmlNode& root) {
  StyleExtras x;
  if (const XmlNode* fonts = root.child("fonts"))
    for (const XmlNode& f : fonts->children) {
      if (f.name != "font") continue;
      FontExtras e;
      e.color = color_of(f.child("color"));
      if (const XmlNode* u = f.child("u")) {
        // An underline element without a value means a single line, and so does an unknown one.
        std::string val = u->get("val", "single");
        e.underline = val == "double" ? Underline::Double
                      : val == "singleAccounting" ? Underline::Accounting
                      : val == "doubleAccounting" ? Underline::DoubleAccounting
                      : val == "none" ? Underline::None : Underline::Single;
      }
      // The element alone switches the line on; only an explicit "0" or "false" switches it off.
      if (const XmlNode* s = f.child("strike")) e.strike = s->get("val", "1") == "0" || s->get("val") == "false" ? StrikeType::None : StrikeType::Single;
      if (const XmlNode* v = f.child("vertAlign")) {
        std::string val = v->get("val");
        e.script = val == "superscript" ? ScriptType::Superscript : val == "subscript" ? ScriptType::Subscript : ScriptType::None;
      }
      if (const XmlNode* s = f.child("scheme")) {
        std::string val = s->get("val");
        e.scheme = val == "major" ? FontScheme::Major : val == "minor" ? FontScheme::Minor : FontScheme::None;
      }
      if (const XmlNode* fam = f.child("family")) e.family = std::atoi(fam->get("val", "2").c_str()), e.has_family = true;
      if (const XmlNode* cs = f.child("charset")) e.charset = std::atoi(cs->get("val", "1").c_str()), e.has_charset = true;
      x.fonts.push_back(e);
    }
  if (const XmlNode* fills = root.child("fills"))
    for (const XmlNode& f : fills->children) {
      if (f.name != "fill") continue;
      FillExtras e;
      if (const XmlNode* p = f.child("patternFill")) {
        // With no pattern type a foreground colour is taken to mean a solid fill; without one
        // there is no fill.
        e.pattern = pattern_of(p->get("patternType", p->child("fgColor") ? "solid" : "none"));
        e.fg = color_of(p->child("fgColor"));
        e.bg = color_of(p->child("bgColor"));
      } else if (const XmlNode* g = f.child("gradientFill")) {
        std::vector<Color> stops;
        for (const XmlNode& s : g->children)
          if (s.name == "stop")
            if (auto c = color_of(s.child("color"))) stops.push_back(*c);
        // The engine's gradient has two colours, so the first two stops that have a readable
        // colour are used; with fewer the fill gets no gradient.
        if (stops.size() >= 2) {
          int degree = std::atoi(g->get("degree", "0").c_str());
          e.gradient.on = true;
          e.gradient.color1 = stops.front();
          e.gradient.color2 = stops[1];
          // The angle is the direction in which the colour changes, while the engine names the
          // direction of the bands. So 90 degrees, changing from top to bottom, is Horizontal, and
          // 0 is Vertical.
          e.gradient.style = g->get("type") == "path" ? GradientStyle::FromCenter
                             : degree == 90           ? GradientStyle::Horizontal
                             : degree == 45           ? GradientStyle::DiagonalDown
                             : degree == 135          ? GradientStyle::DiagonalUp
                                                      : GradientStyle::Vertical;
          e.pattern = FillPattern::Solid;
          e.fg = stops.front();
        }
      }
      x.fills.push_back(e);
    }
  if (const XmlNode* borders = root.child("borders"))
    for (const XmlNode& b : borders->children) {
      if (b.name != "border") continue;
      BorderExtras e;
      auto side = [&](const char* name, BorderSide s) {
        if (const XmlNode* n = b.child(name)) {
          LineStyle ls = line_of(n->get("style"));
          // A side without a line is not stored, so a later empty "start" does not wipe out a
          // "left" that was set.
          if (ls == LineStyle::None) return;
          e.sides[size_t(s)] = {ls, color_of(n->child("color")).value_or(Color::automatic())};
        }
      };
      side("left", BorderSide::Left);
      // "start" and "end" are the other names for left and right; both spellings fill the same
      // sides.
      side("start", BorderSide::Left);
      side("right", BorderSide::Right);
      side("end", BorderSide::Right);
      side("top", BorderSide::Top);
      side("bottom", BorderSide::Bottom);
      // The file has one diagonal line and two flags on the border itself, so the same style and
      // colour may go to both diagonals, one or neither.
      if (const XmlNode* d = b.child("diagonal")) {
        LineStyle ls = line_of(d->get("style"));
        Color c = color_of(d->child("color")).value_or(Color::automatic());
        if (ls != LineStyle::None) {
          if (truthy(b.get("diagonalUp"))) e.sides[size_t(BorderSide::DiagonalUp)] = {ls, c};
          if (truthy(b.get("diagonalDown"))) e.sides[size_t(BorderSide::DiagonalDown)] = {ls, c};
        }
      }
      x.borders.push_back(e);
    }
  read_xf_list(root.child("cellXfs"), x.cell_xfs);
  read_xf_list(root.child("cellStyleXfs"), x.style_xfs);
  return x;
}

// Newer functions carry prefixes in the file that the engine's parser is not given:
// "_xlfn._xlws.SORT(A1:A3)" becomes "SORT(A1:A3)". The formulas, array formulas and defined names
// taken from the file pass through here.
std::string strip_future_prefixes(std::string text) {
  for (const char* p : {"_xlfn._xlws.", "_xlfn.", "_xlws."}) {
    size_t at;
    while ((at = text.find(p)) != std::string::npos) text.erase(at, std::strlen(p));
  }
  return text;
}

// --- the model -----------------------------------------------------------------------------------

struct SheetInfo {
  // The part is empty when the workbook's relationships lack the sheet's id; the sheet then gets
  // no extras. The state is the file's own word and is read in build_states.
  std::string part, state;
};

struct NameInfo {
  std::string name, text;
  // The index of the sheet the name belongs to, or -1 for the whole workbook.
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
  std::vector<NameInfo> defined_names;
  StyleExtras styles;
  struct SheetPart {
    // Kept for each sheet on its own, so trouble in one part is raised when Builder reaches that
    // sheet.
    std::exception_ptr error;
    SheetExtras extras;
    std::map<std::string, Package::Rel> rels;
  };
  std::vector<SheetPart> sheets;  // as sheet_infos
};

// Follows the relationships from the package to the workbook and from there to the styles and
// sheet parts. It does not throw for a part that cannot be read: the error is stored, and Builder
// raises it in its turn.
PackageExtras read_package_extras(const Package& pkg) {
  PackageExtras x;
  try {
    // The usual place, used when the package's relationships name no workbook part.
    std::string workbook_part = "xl/workbook.xml";
    // Relationship types are compared by their ending, as the part in front differs between the
    // transitional and strict forms of the format.
    for (auto& [id, rel] : pkg.rels(""))
      if (rel.type.size() >= 14 && rel.type.compare(rel.type.size() - 14, 14, "officeDocument") == 0) workbook_part = rel.target;
    auto wbx = pkg.xml(workbook_part);
    auto rels = pkg.rels(workbook_part);
    if (wbx) {
      if (const XmlNode* pr = wbx->child("workbookPr"))
        if (truthy(pr->get("date1904"))) x.date1904 = true;
      if (const XmlNode* views = wbx->child("bookViews"))
        if (const XmlNode* v = views->child("workbookView")) x.active_tab = std::atoi(v->get("activeTab", "0").c_str());
      if (const XmlNode* sheets = wbx->child("sheets"))
        for (const XmlNode& s : sheets->children) {
          if (s.name != "sheet") continue;
          SheetInfo info;
          info.state = s.get("state");
          auto it = rels.find(s.get("id"));
          // A sheet whose id is not found still gets its entry, so the entries keep the order of
          // the workbook's list.
          if (it != rels.end()) info.part = it->second.target;
          x.sheet_infos.push_back(info);
        }
      if (const XmlNode* names = wbx->child("definedNames"))
        for (const XmlNode& n : names->children)
          if (n.name == "definedName")
            x.defined_names.push_back({n.get("name"), n.text, n.attr("localSheetId") ? std::atoi(n.get("localSheetId").c_str()) : -1,
                                       truthy(n.get("hidden"))});
    }
    for (auto& [id, rel] : rels)
      if (rel.type.size() >= 6 && rel.type.compare(rel.type.size() - 6, 6, "styles") == 0)
        if (auto st = pkg.xml(rel.target)) x.styles = read_style_extras(*st);
  } catch (...) {
    // The list of sheet parts stays empty after this; take_package_extras raises the error before
    // any of it is used.
    x.error = std::current_exception();
    return x;
  }
  // Made in full before the loop, so a sheet that is skipped or fails still has its entry and the
  // index matches sheet_infos.
  x.sheets.resize(x.sheet_infos.size());
  for (size_t i = 0; i < x.sheet_infos.size(); ++i) {
    const std::string& part = x.sheet_infos[i].part;
    PackageExtras::SheetPart& sp = x.sheets[i];
    if (part.empty()) continue;
    try {
      std::vector<unsigned char> bytes;
      if (pkg.read(part, bytes)) scan_sheet(sv(reinterpret_cast<const char*>(bytes.data()), bytes.size()), sp.extras);
      sp.rels = pkg.rels(part);
    } catch (...) {
      sp.error = std::current_exception();
    }
  }
  return x;
}



// Turns what liborcus reported and what the package holds into the engine's workbook. Sheets are
// matched by index between the two sources. Most items the engine refuses, such as a merged area
// or a defined name, are left out with a warning; an unreadable part or a bad sheet name ends the
// load.
class Builder {
 public:
  Builder(Workbook& wb, Import& doc, const Package& pkg, PackageExtras& extras, const std::string& shown,
          const LoadOptions& options)
      : wb_(wb), doc_(doc), pkg_(pkg), extras_(extras), shown_(shown), options_(options) {}

  // The order matters. The date system and styles come before the cells, whose values depend on
  // both. All sheets exist before the first formula, because a formula may refer to a later sheet.
  // Names follow the sheets they are scoped to, and hidden states come last.
  void build() {
    if (doc_.sheets.empty()) fail(ErrorKind::FileFormat, "open", shown_, "the XLSX file has no worksheets");
    if (doc_.date1904) wb_.set_date_system(DateSystem::D1904);
    take_package_extras();
    build_styles();
    // Automatic calculation is held off until the cells, formulas and names are all in place.
    wb_.set_auto_calculate(false);
    for (size_t i = 0; i < doc_.sheets.size(); ++i) {
      SheetImport& s = doc_.sheets[i]->data();
      try {
        // The workbook starts with one sheet, which is renamed; the others are added behind it, so
        // index i is the same in both.
        if (i == 0) wb_.sheet(0).set_name(s.name_);
        else wb_.add_sheet(s.name_);
      } catch (const EngineError& e) {
        fail(ErrorKind::FileFormat, "open", shown_, std::string("a sheet name is not valid: ") + e.what());
      }
    }
    bool all_cached = true;
    // The &= is deliberate: a short-circuiting && would stop building sheets after the first one
    // that lacks a result.
    for (size_t i = 0; i < doc_.sheets.size(); ++i) all_cached &= build_sheet(doc_.sheets[i]->data(), wb_.sheet(i), i);
    build_names();
    build_states();
    wb_.set_auto_calculate(true);
    // Only when each formula kept brought a result can the file's values stand without a
    // calculation; one missing result leaves the workbook unmarked.
    if (all_cached) wb_.mark_calculated();
  }

 private:
  void warn(const std::string& w) {
    if (options_.warnings) options_.warnings->push_back(w);
  }

  void take_package_extras() {
    // Raised before anything is taken, so the workbook is not built from half of the package's
    // records.
    if (extras_.error) std::rethrow_exception(extras_.error);
    if (extras_.date1904) wb_.set_date_system(DateSystem::D1904);
    active_tab_ = extras_.active_tab;
    // Moved, not copied: the extras are used once, and the sheets' own part is moved out later in
    // build_sheet.
    sheet_infos_ = std::move(extras_.sheet_infos);
    defined_names_ = std::move(extras_.defined_names);
    styles_ = std::move(extras_.styles);
  }

  // liborcus gives colours as ARGB; the package tells theme and indexed colours apart.
  static Color rgb_color(std::optional<uint32_t> v, const std::optional<Color>& extra) {
    // Theme and indexed colours are kept as such, so they still follow the theme or palette.
    // Otherwise liborcus's value comes first, then the package's, and a colour given by neither is
    // automatic.
    if (extra && (extra->kind == ColorKind::Theme || extra->kind == ColorKind::Indexed)) return *extra;
    if (v) return Color::rgb(*v);
    return extra ? *extra : Color::automatic();
  }

  // Merges the two records of one format. liborcus gives the base, and the package fills in or
  // overrides what it reads more exactly. Each index is checked against its table, so one out of
  // range leaves that part of the style at its default.
  Style style_of_xf(const RawXf& xf, const XfExtras* extra) {
    Style s;
    s.parent_name = "Normal";
    if (xf.font < doc_.fonts.size()) {
      const RawFont& f = doc_.fonts[xf.font];
      if (!f.name.empty()) s.font.name = f.name;
      if (f.size > 0) s.font.size = f.size;
      s.font.bold = f.bold;
      s.font.italic = f.italic;
      s.font.underline = f.underline;
      const FontExtras* fe = xf.font < styles_.fonts.size() ? &styles_.fonts[xf.font] : nullptr;
      s.font.color = rgb_color(f.argb, fe ? fe->color : std::nullopt);
      if (fe) {
        if (fe->underline) s.font.underline = *fe->underline;
        s.font.strike = fe->strike;
        s.font.script = fe->script;
        s.font.scheme = fe->scheme;
        if (fe->has_family) s.font.family = fe->family;
        if (fe->has_charset) s.font.charset = fe->charset;
      }
    }
    if (xf.fill < doc_.fills.size()) {
      const RawFill& f = doc_.fills[xf.fill];
      const FillExtras* fe = xf.fill < styles_.fills.size() ? &styles_.fills[xf.fill] : nullptr;
      s.fill.pattern = pattern_of(f.pattern);
      s.fill.foreground = rgb_color(f.fg, fe ? fe->fg : std::nullopt);
      s.fill.background = rgb_color(f.bg, fe ? fe->bg : std::nullopt);
      // liborcus's fill has no gradient, so the pattern it reported is replaced: the engine takes
      // the gradient as a solid fill in its first colour.
      if (fe && fe->gradient.on) {
        s.fill.gradient = fe->gradient;
        s.fill.pattern = FillPattern::Solid;
        s.fill.foreground = fe->gradient.color1;
      }
      // Without a pattern the colours would not show, yet they would make otherwise equal styles
      // differ.
      if (s.fill.pattern == FillPattern::None) s.fill.foreground = s.fill.background = Color::automatic();
    }
    if (xf.border < doc_.borders.size()) {
      const RawBorder& b = doc_.borders[xf.border];
      const BorderExtras* be = xf.border < styles_.borders.size() ? &styles_.borders[xf.border] : nullptr;
      auto side = [&](ss::border_direction_t d, BorderSide to) {
        auto it = b.style.find(d);
        if (it == b.style.end() || line_of(it->second) == LineStyle::None) return;
        auto c = b.argb.find(d);
        std::optional<Color> extra;
        // The package's colour is used only for a side it also draws; an unset side would give a
        // colour the file did not ask for.
        if (be && be->sides[size_t(to)].is_set()) extra = be->sides[size_t(to)].color;
        s.borders[to] = {line_of(it->second), rgb_color(c == b.argb.end() ? std::nullopt : std::optional<uint32_t>(c->second), extra)};
      };
      side(ss::border_direction_t::left, BorderSide::Left);
      side(ss::border_direction_t::right, BorderSide::Right);
      side(ss::border_direction_t::top, BorderSide::Top);
      side(ss::border_direction_t::bottom, BorderSide::Bottom);
      // Diagonals: one line in the file, drawn up, down or both ways as the package says.
      if (be) {
        s.borders[BorderSide::DiagonalUp] = be->sides[size_t(BorderSide::DiagonalUp)];
        s.borders[BorderSide::DiagonalDown] = be->sides[size_t(BorderSide::DiagonalDown)];
      }
    }
    // Protection comes in two steps: liborcus's record first, then the format's own element, which
    // wins where it says something.
    if (xf.has_protection && xf.protection < doc_.protections.size()) {
      s.locked = doc_.protections[xf.protection].locked;
      s.formula_hidden = doc_.protections[xf.protection].hidden;
    }
    if (extra) {
      if (extra->locked) s.locked = *extra->locked;
      if (extra->hidden) s.formula_hidden = *extra->hidden;
    }
    auto code = doc_.number_formats.find(xf.number);
    if (code != doc_.number_formats.end() && !code->second.empty()) {
      // A built-in code listed under its own id stays that built-in format. The same code under a
      // different id, or any other code, is kept as a custom one.
      int id = builtin_number_format_id(code->second);
      if (id >= 0 && size_t(id) == xf.number) s.number = id;
      else s.set_custom(code->second);
    } else if (!builtin_number_format(int(xf.number)).empty()) {
      s.number = int(xf.number);
    } else if (xf.number != 0) {
      // Locale formats (ids 27 .. 36, 50 .. 81) the file does not spell out show as dates.
      s.number = (xf.number >= 27 && xf.number <= 36) || (xf.number >= 50 && xf.number <= 58) ? 14 : 0;
    }
    // The package's alignment replaces liborcus's as a whole, since it also has wrapping, indent
    // and rotation. The switches below serve formats without an alignment element.
    if (extra && extra->alignment) {
      s.alignment = *extra->alignment;
    } else {
      using H = ss::hor_alignment_t;
      using V = ss::ver_alignment_t;
      switch (xf.h) {
        case H::left: s.alignment.horizontal = TextAlignment::Left; break;
        case H::center: s.alignment.horizontal = TextAlignment::Center; break;
        case H::right: s.alignment.horizontal = TextAlignment::Right; break;
        case H::justified: s.alignment.horizontal = TextAlignment::Justify; break;
        case H::distributed: s.alignment.horizontal = TextAlignment::Distributed; break;
        case H::filled: s.alignment.horizontal = TextAlignment::Fill; break;
        default: break;
      }
      switch (xf.v) {
        case V::top: s.alignment.vertical = TextAlignment::Top; break;
        case V::middle: s.alignment.vertical = TextAlignment::Center; break;
        case V::justified: s.alignment.vertical = TextAlignment::Justify; break;
        case V::distributed: s.alignment.vertical = TextAlignment::Distributed; break;
        default: break;
      }
    }
    if (extra) s.quote_prefix = extra->quote_prefix;
    return s;
  }

  // Translates each cell format once into a style id, so that cells only need a lookup through
  // style_for_xf.
  void build_styles() {
    xf_style_.assign(doc_.cell_xfs.size(), 0);
    for (size_t i = 0; i < doc_.cell_xfs.size(); ++i) {
      Style s = style_of_xf(doc_.cell_xfs[i], i < styles_.cell_xfs.size() ? &styles_.cell_xfs[i] : nullptr);
      // Format 0 is what cells without a format use, so it becomes the workbook's default style,
      // id 0, and is not interned as a further one.
      if (i == 0) {
        wb_.set_default_style(s);
        xf_style_[0] = 0;
        continue;
      }
      xf_style_[i] = wb_.styles().intern(s);
    }
    for (const RawCellStyle& cs : doc_.cell_styles) {
      // A named style needs a name and a format behind it; an entry that lacks either is passed
      // over.
      if (cs.name.empty() || cs.xf >= doc_.style_xfs.size()) continue;
      std::string lname = cs.name;
      for (char& c : lname) c = char(std::tolower(static_cast<unsigned char>(c)));
      // Normal is the workbook's default style, already set from format 0. The name is compared in
      // lower case because files differ in how they write it.
      if (lname == "normal") continue;
      Style s = style_of_xf(doc_.style_xfs[cs.xf], cs.xf < styles_.style_xfs.size() ? &styles_.style_xfs[cs.xf] : nullptr);
      s.name = cs.name;
      wb_.add_named_style(s);
    }
  }

  // An index beyond the table falls back to the default style.
  uint32_t style_for_xf(size_t xf) const { return xf < xf_style_.size() ? xf_style_[xf] : 0; }

  // Fills one sheet and tells whether each formula put there has its result. The order is view,
  // row and column settings, cells and formulas, and then merges, links and comments, which refer
  // to cells.
  bool build_sheet(SheetImport& s, Worksheet& ws, size_t index) {
    SheetExtras extras;
    std::map<std::string, Package::Rel> rels;
    if (index < extras_.sheets.size()) {
      PackageExtras::SheetPart& part = extras_.sheets[index];
      if (part.error) std::rethrow_exception(part.error);
      // Each sheet is built once, so its records are moved out to save a copy of what may be large
      // maps.
      extras = std::move(part.extras);
      rels = std::move(part.rels);
    }
    const bool d1904 = wb_.date_system() == DateSystem::D1904;
    (void)d1904;
    // The test for more than 0 also leaves out the negative value that stands for no default
    // height.
    if (extras.default_row_height > 0 && extras.default_row_height <= kMaxRowHeight)
      ws.set_standard_row_height(extras.default_row_height);
    build_view(s, extras, ws);
    // Row and column settings first: cells made afterwards do not take their styles.
    // A file's widths hold the padding of the cell; the engine's are the characters shown.
    for (auto& [c, w] : s.column_width)
      if (c >= 0 && c <= kMaxColumn && w >= 0 && !(w == 0 && s.column_hidden.count(c)))
        ws.set_column_width(c, std::min(column_pixels_to_width(int(std::lround(w * 7))), kMaxColumnWidth));
    for (auto& [c, h] : s.column_hidden)
      if (c >= 0 && c <= kMaxColumn) ws.set_columns_hidden(c, 1, h);
    // A height above the engine's limit is cut to it, while a row outside the sheet or a negative
    // height is ignored.
    for (auto& [r, h] : s.row_height)
      if (r >= 0 && r <= kMaxRow && h >= 0) ws.set_row_height(r, std::min(h, kMaxRowHeight));
    for (auto& [r, h] : s.row_hidden)
      if (r >= 0 && r <= kMaxRow) ws.set_rows_hidden(r, 1, h);
    // Style 0 is the default and needs no setting. For columns, the indexes were already cut to
    // the sheet's range by the scanner.
    for (auto& [r, xf] : extras.row_xf)
      if (r >= 0 && r <= kMaxRow && style_for_xf(xf)) ws.set_row_style_id(r, style_for_xf(xf));
    for (auto& [c, xf] : extras.column_xf)
      if (style_for_xf(xf)) ws.set_column_style_id(c, style_for_xf(xf));
    // The engine builds outline levels by grouping, one level for each call, so a row at level 2
    // is grouped twice. The level is capped because further calls would go past the engine's
    // limit.
    for (auto& [r, oc] : extras.row_outline)
      for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_rows(r, r);
    for (auto& [c, oc] : extras.column_outline)
      for (int k = 0; k < std::min(oc.first, kMaxOutlineLevel); ++k) ws.group_columns(c, c);

    bool all_cached = true;
    FormulaMasters masters(s);
    // Cells and formulas are put in one pass in position order when nothing else goes between
    // them; otherwise (out of order, or with cells or arrays put after the others) as two.
    if (extras.inline_strings.empty() && extras.errors.empty() && s.arrays.empty() && formulas_in_order(s.formulas)) {
      // Merges the two ordered lists. Before a cell is put, the formulas at earlier positions go
      // in. A formula at the cell's own position waits until after it, so the cell's style is
      // there first.
      auto f = s.formulas.begin();
      s.cells.for_each([&](const RawCells::Key& pos, const RawCell& raw) {
        for (; f != s.formulas.end() && std::make_pair(f->row, f->column) < pos; ++f)
          all_cached &= put_formula(*f, ws, extras, masters, nullptr);
        put_cell(pos, raw, ws, extras);
      });
      // The formulas behind the last cell are still waiting when the cells run out.
      for (; f != s.formulas.end(); ++f) all_cached &= put_formula(*f, ws, extras, masters, nullptr);
    } else {
      // The cells go in before the formulas here, which keeps the rule of the merged pass: a
      // cell's style is set before its formula.
      s.cells.for_each([&](const RawCells::Key& pos, const RawCell& raw) { put_cell(pos, raw, ws, extras); });
      for (const auto& [pos, text] : extras.inline_strings)
        if (!s.cells.contains(pos)) ws.set_value(pos.first, pos.second, CellValue::string(text));
      for (const auto& [pos, e] : extras.errors)
        if (!s.cells.contains(pos) && !e.second) ws.set_value(pos.first, pos.second, CellValue::error(e.first));
      all_cached &= build_formulas(s, ws, extras, masters);
    }

    for (const Area& m : s.merges) {
      // An area the engine refuses costs only that merge and a warning; the cells themselves are
      // already in place.
      try {
        ws.merge(m, true);
      } catch (const EngineError& e) {
        warn(std::string("a merged area was left out: ") + e.what());
      }
    }
    for (const SheetExtras::Link& l : extras.links) {
      Area a;
      // A link whose reference is not an area has no place to go and is skipped without a warning.
      try {
        a = parse_area(l.ref);
      } catch (const EngineError&) {
        continue;
      }
      std::string address;
      auto rel = rels.find(l.rid);
      if (rel != rels.end()) address = rel->second.target;
      // A link may have a target, a place inside it, or both: "book.xlsx" with "Sheet1!A1" becomes
      // "book.xlsx#Sheet1!A1". A location alone is a place in this workbook, and with neither
      // there is no link to add.
      if (!l.location.empty()) address = address.empty() ? l.location : address + "#" + l.location;
      if (address.empty()) continue;
      ws.add_hyperlink(a, address, l.display, l.tooltip);
    }
    // Comments are reached through the sheet's relationships, by the ending of the type, as no
    // element read from the sheet part names them.
    for (auto& [id, rel] : rels)
      if (rel.type.size() >= 8 && rel.type.compare(rel.type.size() - 8, 8, "comments") == 0) read_comments(ws, rel.target);
    return all_cached;
  }

  CellValue number_value(double v, uint32_t style) {
    // Numbers and dates look the same in the file; the style alone tells them apart. A number
    // outside the range of serials stays a number even under a date style.
    if (is_date_style(style) && v >= 0 && v <= max_serial(wb_.date_system())) return CellValue::date_time(v);
    // 9007199254740992 is 2 to the power 53; below it a double holds each whole number exactly, so
    // 5.0 can become the integer 5 without loss. Larger ones stay doubles.
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) return CellValue::integer(int64_t(v));
    return CellValue::number(v);
  }

  bool is_date_style(uint32_t style) {
    // The answer is worked out once for each style and kept, as this is asked for each number
    // cell. The list grows as higher ids appear, with -1 in the new places.
    if (style >= date_styles_.size()) date_styles_.resize(style + 1, -1);
    int8_t& known = date_styles_[style];
    if (known < 0) known = wb_.styles().get(style).is_date_time();
    return known;
  }

  // Puts one cell that liborcus reported. Its value may be replaced by an inline string or an
  // error value from the package.
  void put_cell(const RawCells::Key& pos, const RawCell& raw, Worksheet& ws, const SheetExtras& extras) {
    auto [r, c] = pos;
    if (r < 0 || r > kMaxRow || c < 0 || c > kMaxColumn) return;
    uint32_t style = raw.has_xf ? style_for_xf(raw.xf) : 0;
    CellValue v;
    switch (raw.kind) {
      case RawCell::Number: v = number_value(raw.number, style); break;
      // An index beyond the shared strings gives an empty text, so a bad reference does not read
      // outside the table.
      case RawCell::String: v = CellValue::string(raw.string < doc_.strings.size() ? doc_.strings[raw.string] : ""); break;
      case RawCell::Bool: v = CellValue::boolean(raw.boolean); break;
      default: break;
    }
    if (!extras.inline_strings.empty()) {
      auto inl = extras.inline_strings.find(pos);
      if (inl != extras.inline_strings.end()) v = CellValue::string(inl->second);
    }
    if (!extras.errors.empty()) {
      auto err = extras.errors.find(pos);
      // Errors of formula cells are left alone here, because put_formula stores them as the
      // result.
      if (err != extras.errors.end() && !err->second.second) v = CellValue::error(err->second.first);
    }
    // A cell without a value may still carry a format, so its style is set by itself.
    if (v.is_empty()) ws.set_style_id(r, c, style);
    else ws.load_value(r, c, std::move(v), style);
  }

  static bool formulas_in_order(const std::vector<RawFormula>& formulas) {
    // Equal positions count as in order; only a step back makes the check fail.
    for (size_t i = 1; i < formulas.size(); ++i)
      if (std::make_pair(formulas[i].row, formulas[i].column) < std::make_pair(formulas[i - 1].row, formulas[i - 1].column))
        return false;
    return true;
  }

  // Shared formulas: the first cell of each group holds the text; the others move it. Each
  // master is parsed once, when a cell of its group first needs it.
  struct FormulaMasters {
    explicit FormulaMasters(const SheetImport& s) {
      // The first formula of a group that has a text becomes its master. A later one with a text
      // of its own keeps that text and does not replace the master.
      for (const RawFormula& f : s.formulas)
        if (f.shared >= 0 && !f.text.empty() && !by_index.count(f.shared)) by_index[f.shared].cell = CellPos{f.row, f.column}, by_index[f.shared].text = &f.text;
    }
    struct Master {
      CellPos cell;
      // Points into the sheet's formula list, which must not change while the masters are in use.
      const std::string* text = nullptr;
      std::optional<formula::Formula> parsed;
      std::string error;  // why the text does not parse
    };
    std::map<long, Master> by_index;
  };

  // Puts one formula; its result goes to `cached` when given (else into the cell at once).
  // False when the formula has no result to keep.
  bool put_formula(const RawFormula& f, Worksheet& ws, const SheetExtras& extras, FormulaMasters& masters,
                   std::vector<std::pair<CellPos, CellValue>>* cached) {
    std::string shared_text;
    const std::string* text = &f.text;
    if (f.text.empty() && f.shared >= 0) {
      auto m = masters.by_index.find(f.shared);
      // A group without a master has no text to move, so there is no formula to put, and the cell
      // does not hold back the sheet's calculated mark.
      if (m == masters.by_index.end()) return true;
      FormulaMasters::Master& master = m->second;
      try {
        // A failed parse is remembered as well, so the other cells of the group report the same
        // message without parsing again.
        if (!master.parsed && master.error.empty()) {
          try {
            master.parsed = formula::parse_formula(strip_future_prefixes(*master.text), Syntax::A1, wb_.sheet_names(),
                                                   formula::Host{ws.id(), master.cell});
          } catch (const EngineError& e) {
            master.error = e.what();
          }
        }
        if (!master.parsed) throw_argument(master.error);
        // A copy is moved, so the master stays at its own cell for the next member.
        formula::Formula moved = *master.parsed;
        // Relative references shift by the distance from the master: a master in B2 with A2*2
        // gives A5*2 in B5, a shift of 3 rows and 0 columns.
        formula::translate_relative(moved.root, f.row - master.cell.row, f.column - master.cell.column);
        // The printed text starts with '=', which is cut off because formulas from the file come
        // without one and it is added again below.
        shared_text = formula::print_formula(moved, Syntax::A1, wb_.sheet_names(), {ws.id(), {f.row, f.column}}).substr(1);
        text = &shared_text;
      } catch (const EngineError& e) {
        warn("sheet \"" + ws.name() + "\", cell " + cell_name(f.row, f.column) + ": " + e.what());
        // The cell gets no formula, so there is no missing result to report.
        return true;
      }
    }
    if (text->empty()) return true;
    std::optional<CellValue> result = f.result;
    // A text result that reads as a logical or an error value may be either (writers that keep
    // every result as text): the formula is calculated again instead.
    if (result && result->type() == CellType::String) {
      ErrorValue ev;
      const std::string& t = result->as_string();
      if (t == "TRUE" || t == "FALSE" || parse_error_text(t, ev)) result.reset();
    }
    // The package's own error and logical records come after the check above, so they settle the
    // type of a result that was just dropped as unclear.
    if (!extras.errors.empty()) {
      auto err = extras.errors.find({f.row, f.column});
      if (err != extras.errors.end()) result = CellValue::error(err->second.first);
    }
    if (!extras.logical_results.empty()) {
      auto logical = extras.logical_results.find({f.row, f.column});
      if (logical != extras.logical_results.end()) result = CellValue::boolean(logical->second);
    }
    ErrorValue literal;
    if (parse_error_text(*text, literal)) {
      // An error value written as the formula of that error.
      ws.set_value(f.row, f.column, CellValue::error(literal));
      return true;
    }
    try {
      const std::string body = "=" + strip_future_prefixes(*text);
      // When results are collected for later the formula goes in without one; otherwise formula
      // and result go in together, with null for no result.
      if (cached) ws.set_formula(f.row, f.column, body);
      else ws.load_formula(f.row, f.column, body, result ? &*result : nullptr);
    } catch (const EngineError& e) {
      warn("sheet \"" + ws.name() + "\", cell " + cell_name(f.row, f.column) + ": the formula =" + *text +
           " is kept as its value: " + e.what());
      // The value the file held is still shown even though the formula is lost. It is then a plain
      // value, so nothing remains to be calculated.
      if (result) ws.set_value(f.row, f.column, *result);
      return true;
    }
    if (!result) return false;
    if (cached) cached->emplace_back(CellPos{f.row, f.column}, std::move(*result));
    return true;
  }

  // A formula's result is kept as the engine's calculation gives it: numbers stay doubles.
  bool build_formulas(SheetImport& s, Worksheet& ws, const SheetExtras& extras, FormulaMasters& masters) {
    bool all_cached = true;
    // Results are gathered while the formulas and arrays are put, and set only after all of them
    // are in place.
    std::vector<std::pair<CellPos, CellValue>> cached;
    for (const RawFormula& f : s.formulas) all_cached &= put_formula(f, ws, extras, masters, &cached);
    for (const RawArray& a : s.arrays) {
      try {
        ws.set_array_formula(a.area, "=" + strip_future_prefixes(a.text));
      } catch (const EngineError& e) {
        warn("sheet \"" + ws.name() + "\", array formula in " + area_name(a.area) + ": kept as values: " + e.what());
        // The whole array falls back to the values the file held, and the next array is tried.
        for (auto& [pos, v] : a.results) ws.set_value(pos.first, pos.second, v);
        continue;
      }
      // Each cell of the area needs a result of its own; one gap means the sheet has to be
      // calculated.
      for (int32_t r = a.area.first_row; r <= a.area.last_row; ++r)
        for (int32_t c = a.area.first_column; c <= a.area.last_column; ++c) {
          auto it = a.results.find({r, c});
          if (it != a.results.end()) cached.emplace_back(CellPos{r, c}, it->second);
          else all_cached = false;
        }
    }
    for (auto& [p, v] : cached) ws.set_cached_value(p.row, p.column, v);
    return all_cached;
  }

  // Reads a comments part, which lists the authors once and refers to them by position. A part
  // that is absent or has no list adds nothing.
  void read_comments(Worksheet& ws, const std::string& part) {
    auto x = pkg_.xml(part);
    if (!x) return;
    std::vector<std::string> authors;
    if (const XmlNode* a = x->child("authors"))
      for (const XmlNode& n : a->children) authors.push_back(n.text);
    const XmlNode* list = x->child("commentList");
    if (!list) return;
    for (const XmlNode& c : list->children) {
      if (c.name != "comment") continue;
      CellPos p;
      if (!try_parse_cell_name(c.get("ref"), p)) continue;
      std::string text;
      if (const XmlNode* t = c.child("text")) t->collect_text(text);
      // A negative number becomes a huge size_t here, so the one test against the list's size
      // below covers both ends and gives an empty author.
      size_t author = size_t(std::atoi(c.get("authorId", "0").c_str()));
      // If a cell has two entries the first one stays.
      if (ws.comment_index(p.row, p.column) >= 0) continue;
      ws.add_comment(p.row, p.column, text, author < authors.size() ? authors[author] : "");
    }
  }

  void build_names() {
    // The file's own list gives scopes and hidden flags; liborcus's import gives the global ones.
    std::vector<std::tuple<std::string, std::string, int, bool>> all;
    for (const auto& n : defined_names_) all.emplace_back(n.name, n.text, n.local, n.hidden);
    // The import's names stand in only when the package listed none; mixing both would add the
    // same names twice.
    if (all.empty())
      for (const auto& [name, expr] : doc_.names) all.emplace_back(name, expr, -1, false);
    for (const auto& [name, expr, local, hidden] : all) {
      // A name scoped to a sheet that does not exist is dropped. The value -1, for the whole
      // workbook, passes this test.
      if (local >= int(wb_.sheet_count())) continue;
      try {
        // The engine expects a formula, so '=' goes in front of the expression. A refused name
        // costs only itself.
        size_t i = wb_.add_name(name, "=" + strip_future_prefixes(expr), local);
        if (hidden) wb_.set_name_visible(i, false);
      } catch (const EngineError& e) {
        warn("the defined name \"" + name + "\" was left out: " + e.what());
      }
    }
  }

  // Joins the view's settings from the package with the frozen panes from liborcus and hands them
  // to the sheet in one call. If the engine refuses the combination, the sheet keeps its default
  // view.
  void build_view(const SheetImport& s, const SheetExtras& extras, Worksheet& ws) {
    SheetView v = extras.view;
    v.selected = extras.selected && size_t(active_tab_) != size_t(ws.index());  // the active tab always is
    if (s.frozen) {
      v.frozen = true;
      v.frozen_rows = s.frozen_rows;
      v.frozen_columns = s.frozen_columns;
      v.pane_cell = s.pane_cell;
    }
    // With panes, each may have its own selection, and the active pane's cell is the sheet's
    // active cell. If that pane has none, the first one recorded is used, and with no selections
    // at all the default stays.
    auto cell = extras.active_cells.find(extras.active_pane.empty() ? "topLeft" : extras.active_pane);
    if (cell == extras.active_cells.end()) cell = extras.active_cells.begin();
    if (cell != extras.active_cells.end()) v.active_cell = cell->second;
    try {
      ws.set_view(v);
    } catch (const EngineError& e) {
      warn("the view of the sheet \"" + ws.name() + "\" was left out: " + e.what());
    }
  }

  // Runs after all sheets exist, as hiding one may mean making another active. The active tab is
  // set at the end, once it is known which sheets are visible.
  void build_states() {
    for (size_t i = 0; i < sheet_infos_.size() && i < wb_.sheet_count(); ++i) {
      const std::string& st = sheet_infos_[i].state;
      SheetVisibility v = st == "hidden" ? SheetVisibility::Hidden : st == "veryHidden" ? SheetVisibility::VeryHidden
                                                                                        : SheetVisibility::Visible;
      if (v == SheetVisibility::Visible) continue;
      // The file's active tab is itself hidden, so it is forgotten, and the choice made below
      // stands.
      if (size_t(active_tab_) == i) active_tab_ = -1;
      try {
        // Before the active sheet is hidden, the first other sheet that is visible and stays so by
        // the file's list is made active. The file's state is checked too, because a later sheet
        // may still be shown now and be hidden in its turn.
        if (wb_.active_sheet_index() == i)
          for (size_t k = 0; k < wb_.sheet_count(); ++k)
            if (k != i && wb_.sheet(k).visibility() == SheetVisibility::Visible &&
                (k >= sheet_infos_.size() || sheet_infos_[k].state.empty() || sheet_infos_[k].state == "visible")) {
              wb_.set_active_sheet_index(k);
              break;
            }
        wb_.sheet(i).set_visibility(v);
      } catch (const EngineError& e) {
        warn(std::string("a hidden sheet is shown: ") + e.what());
      }
    }
    // A tab number that is negative or beyond the sheets is ignored, and so is one whose sheet
    // ended up hidden.
    if (active_tab_ >= 0 && size_t(active_tab_) < wb_.sheet_count() &&
        wb_.sheet(size_t(active_tab_)).visibility() == SheetVisibility::Visible)
      wb_.set_active_sheet_index(size_t(active_tab_));
  }

  Workbook& wb_;
  Import& doc_;
  const Package& pkg_;
  PackageExtras& extras_;
  std::string shown_;
  const LoadOptions& options_;
  StyleExtras styles_;
  // By index of cell format: the style id in the workbook.
  std::vector<uint32_t> xf_style_;
  std::vector<int8_t> date_styles_;  // per style id: -1 not known yet, else whether it shows dates
  std::vector<SheetInfo> sheet_infos_;
  std::vector<NameInfo> defined_names_;
  // Index of the file's active sheet; build_states sets it to -1 when that sheet is hidden.
  int active_tab_ = 0;
};

}  // namespace

// Runs the load in order: open the package, make its targets relative, let liborcus fill Import,
// read the extras, and build the workbook. What goes wrong on the way reaches the caller as an
// EngineError that names the file as shown.
void read_xlsx(Workbook& out, std::string_view content, const std::string& shown, const LoadOptions& options) {
  try {
    // Declared outside the rewriting step and before the package, because the package reads from
    // these bytes and must be destroyed first.
    std::string rewritten;
    std::unique_ptr<Package> pkg = std::make_unique<Package>(content);
    if (!pkg->has("[Content_Types].xml"))
      fail(ErrorKind::FileFormat, "open", shown, "it is a zip archive, not an XLSX workbook");
    bool changed = false;
    rewritten = relative_targets(content, *pkg, changed);
    if (changed) {
      // From here on both liborcus and the package must see the rewritten bytes, so the view is
      // moved over and the package opened again.
      content = rewritten;
      pkg = std::make_unique<Package>(content);
    }
    // Must outlive the filter, which holds a pointer to it, and the Builder, which reads its
    // tables.
    Import doc;
    orcus::orcus_xlsx filter(&doc);
    orcus::config cfg(orcus::format_t::xlsx);
    cfg.debug = false;
    cfg.structure_check = false;
    filter.set_config(cfg);
    filter.read_stream(content);
    // Taken after the filter has finished; an error in these parts is stored and raised only once
    // Builder runs.
    PackageExtras x = read_package_extras(*pkg);
    Builder(out, doc, *pkg, x, shown, options).build();
  } catch (const EngineError& e) {
    // Errors already about the file keep their own message. Other kinds come from the engine
    // refusing a value, and are turned into a file format error so the caller sees one kind for a
    // bad file.
    if (e.kind() == ErrorKind::FileFormat || e.kind() == ErrorKind::IO) throw;
    fail(ErrorKind::FileFormat, "open", shown, std::string("the XLSX file holds what the engine refuses: ") + e.what());
  } catch (const std::exception& e) {
    // Exceptions of liborcus and the standard library, and those thrown while rewriting the
    // package, end here.
    fail(ErrorKind::FileFormat, "open", shown,
         std::string("the XLSX file is damaged (truncated or corrupted): ") + e.what());
  }
}

}  // namespace engine::files
