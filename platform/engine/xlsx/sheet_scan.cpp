// The cells and settings of a sheet part that liborcus does not pass on, read with a streaming
// handler.
#include <orcus/sax_parser.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/xlsx/reader.h"
#include "engine/xlsx/text_escape.h"

namespace engine::files::xlsx {

namespace {

// The attributes that give the scan something outside a cell's type: the scanner reads them by
// these names, and cell data that holds none of them (nor a cell type the scan takes) is left out
// of its scan. A row's "s" counts only with customFormat, a link's "ref" only with one of the others.
#define TABRIX_XLSX_SCANNED_ATTRIBUTES(X)  \
  X(kOutlineLevel, "outlineLevel")         \
  X(kCollapsed, "collapsed")               \
  X(kCustomFormat, "customFormat")         \
  X(kId, "id")                             \
  X(kLocation, "location")                 \
  X(kDisplay, "display")                   \
  X(kTooltip, "tooltip")                   \
  X(kDefaultRowHeight, "defaultRowHeight") \
  X(kTabSelected, "tabSelected")           \
  X(kMin, "min")                           \
  X(kMax, "max")                           \
  X(kStyle, "style")                       \
  X(kHidden, "hidden")

#define TABRIX_XLSX_ATTRIBUTE_NAME(id, text) constexpr sv id = text;
TABRIX_XLSX_SCANNED_ATTRIBUTES(TABRIX_XLSX_ATTRIBUTE_NAME)
#undef TABRIX_XLSX_ATTRIBUTE_NAME
#define TABRIX_XLSX_ATTRIBUTE_ENTRY(id, text) id,
constexpr sv kScannedAttributes[] = {TABRIX_XLSX_SCANNED_ATTRIBUTES(TABRIX_XLSX_ATTRIBUTE_ENTRY)};
#undef TABRIX_XLSX_ATTRIBUTE_ENTRY
#undef TABRIX_XLSX_SCANNED_ATTRIBUTES

// Whether liborcus's reading of a number's text may be off in the last place: it is exact for
// plain decimals of up to 14 digits only.
bool inexact_for_liborcus(sv text) {
  int digits = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') return true;
    if (c >= '0' && c <= '9' && ++digits >= 15) return true;
  }
  return false;
}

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
  const std::string* attr(sv name) const {
    for (size_t i = 0; i < attr_count_; ++i)
      if (attrs_[i].name == name) return &attrs_[i].value;
    return nullptr;
  }
  void start_element(const orcus::sax::parser_element& e) {
    sv n = e.name;
    if (!rules_.empty() || skipped_depth_ ||
        (ext_depth_ == 0 && (n == "conditionalFormatting" || n == "dataValidations"))) {
      capture_rule_element(n);
      return;
    }
    if (n == "extLst") ++ext_depth_;
    if (ext_depth_ && (n == "conditionalFormatting" || n == "dataValidation")) ++out_.extension_rules;
    if (n == "c") {
      in_cell_ = true;
      cell_type_ = attr("t") ? *attr("t") : "";
      cell_has_formula_ = false;
      text_.clear();
      if (const std::string* r = attr("r")) {
        parse_ref_cell(*r, row_, col_);
      } else {
        ++col_;
      }
    } else if (n == "row") {
      // Past the last row stays past it (and is refused where the row is used), never wraps.
      if (const std::string* r = attr("r")) row_ = integer_in(*r, 0, kMaxRow + 2) - 1;
      else ++row_;
      col_ = -1;
      int level = attr(kOutlineLevel) ? integer_in(*attr(kOutlineLevel), 0, 255) : 0;
      bool collapsed = attr(kCollapsed) && truthy(*attr(kCollapsed));
      if (level > 0 || collapsed) out_.row_outline[row_] = {level, collapsed};
      if (attr("s") && attr(kCustomFormat) && truthy(*attr(kCustomFormat)))
        out_.row_xf[row_] = size_t(std::max<int64_t>(0, integer_of(*attr("s"))));
      // liborcus reads only "1" and "0".
      if (const std::string* h = attr(kHidden))
        if (*h == "true" || *h == "false") out_.row_hidden[row_] = *h == "true";
    } else if (n == "col") {
      int level = attr(kOutlineLevel) ? integer_in(*attr(kOutlineLevel), 0, 255) : 0;
      bool collapsed = attr(kCollapsed) && truthy(*attr(kCollapsed));
      size_t xf = attr(kStyle) ? size_t(std::max<int64_t>(0, integer_of(*attr(kStyle)))) : 0;
      const std::string* hidden = attr(kHidden);
      if (hidden && *hidden != "true" && *hidden != "false") hidden = nullptr;
      if ((level > 0 || collapsed || xf || hidden) && attr(kMin) && attr(kMax)) {
        int lo = integer_in(*attr(kMin), 0, kMaxColumn + 2) - 1, hi = integer_in(*attr(kMax), 0, kMaxColumn + 2) - 1;
        for (int c = std::max(0, lo); c <= std::min(hi, int(kMaxColumn)); ++c) {
          if (level > 0 || collapsed) out_.column_outline[c] = {level, collapsed};
          if (xf) out_.column_xf[c] = xf;
          if (hidden) out_.column_hidden[c] = *hidden == "true";
        }
      }
    } else if (n == "f" && in_cell_) {
      cell_has_formula_ = true;
    } else if ((n == "t" || n == "v") && in_cell_) {
      // Only these cells' texts are needed here (numbers for those out of range).
      collect_ = cell_type_ == "inlineStr" || cell_type_ == "b" || cell_type_ == "e" || (cell_type_ == "s" && n == "v") ||
                 ((cell_type_.empty() || cell_type_ == "n") && n == "v");
    } else if (n == "hyperlink") {
      SheetExtras::Link l;
      for (size_t i = 0; i < attr_count_; ++i) {
        const std::string& an = attrs_[i].name;
        const std::string& v = attrs_[i].value;
        if (an == "ref") l.ref = v;
        else if (an == kId) l.rid = v;
        else if (an == kLocation) l.location = v;
        else if (an == kDisplay) l.display = v;
        else if (an == kTooltip) l.tooltip = v;
      }
      out_.links.push_back(l);
    } else if (n == "sheetFormatPr") {
      if (const std::string* h = attr(kDefaultRowHeight)) out_.default_row_height = std::atof(h->c_str());
    } else if (n == "sheetView") {
      if (views_++ == 0) {
        in_view_ = true;
        out_.selected = attr(kTabSelected) && truthy(*attr(kTabSelected));
        read_view();
      }
    } else if (n == "pane" && in_view_) {
      if (const std::string* p = attr("activePane")) out_.active_pane = *p;
      else out_.active_pane = "topLeft";
    } else if (n == "selection" && in_view_) {
      CellPos p;
      if (const std::string* a = attr("activeCell"))
        if (try_parse_cell_name(*a, p)) out_.active_cells[attr("pane") ? *attr("pane") : "topLeft"] = p;
    } else if (n == "sheetProtection") {
      auto& attrs = out_.protection.emplace();
      for (size_t i = 0; i < attr_count_; ++i) attrs.emplace_back(attrs_[i].name, attrs_[i].value);
    } else if (n == "tabColor") {
      XmlNode node;
      for (size_t i = 0; i < attr_count_; ++i) node.attrs.emplace_back(attrs_[i].name, attrs_[i].value);
      if (std::optional<Color> c = color_of(&node)) out_.view.tab_color = *c;
    } else {
      read_page_setup(n);
    }
    attr_count_ = 0;
  }
  // The page setup's elements and the auto-filter's range.
  void read_page_setup(sv n) {
    PageSetup& p = out_.page_setup;
    auto flag = [&](sv name, bool& to) {
      if (const std::string* a = attr(name)) to = truthy(*a);
    };
    auto number = [&](sv name, int32_t& to, int32_t lo, int32_t hi) {
      if (const std::string* a = attr(name)) {
        long v = std::strtol(a->c_str(), nullptr, 10);
        if (v >= lo && v <= hi) to = int32_t(v);
      }
    };
    if (n == "autoFilter") {
      if (const std::string* ref = attr("ref")) {
        try {
          std::vector<Area> areas = parse_print_areas(*ref);
          if (areas.size() == 1) out_.auto_filter = areas[0];
        } catch (const EngineError&) {
          // Not a range: the sheet has no auto-filter.
        }
      }
    } else if (n == "filterColumn") {
      FilterColumn c;
      if (const std::string* id = attr("colId")) c.field = std::atoi(id->c_str());
      out_.filter_columns.push_back(c);
    } else if (n == "filters" && !out_.filter_columns.empty()) {
      flag("blank", out_.filter_columns.back().blanks);
    } else if (n == "filter" && !out_.filter_columns.empty()) {
      if (const std::string* v = attr("val")) out_.filter_columns.back().values.push_back(*v);
    } else if (n == "customFilters" && !out_.filter_columns.empty()) {
      flag("and", out_.filter_columns.back().custom_and);
    } else if (n == "customFilter" && !out_.filter_columns.empty()) {
      const std::string* v = attr("val");
      out_.filter_columns.back().custom.push_back(criterion_of(attr("operator"), v ? *v : std::string()));
    } else if (n == "pageSetUpPr") {
      flag("fitToPage", p.fit_to_pages);
    } else if (n == "pageMargins") {
      PageMargins m;
      auto margin = [&](sv name, double& to) {
        if (const std::string* a = attr(name)) {
          double v = std::strtod(a->c_str(), nullptr);
          if (v >= 0 && v <= 49) to = v;
        }
      };
      margin("left", m.left);
      margin("right", m.right);
      margin("top", m.top);
      margin("bottom", m.bottom);
      margin("header", m.header);
      margin("footer", m.footer);
      p.margins = m;
    } else if (n == "pageSetup") {
      if (const std::string* o = attr("orientation")) p.landscape = *o == "landscape";
      int32_t code = 1;
      number("paperSize", code, 1, 118);
      if (paper_size_of_code(code) >= 0) p.paper_size = paper_size_of_code(code);
      number("scale", p.zoom, kMinPrintZoom, kMaxPrintZoom);
      number("fitToWidth", p.fit_wide, 0, 32767);
      number("fitToHeight", p.fit_tall, 0, 32767);
      number("firstPageNumber", p.first_page_number, 0, 32767);
      bool use_first = false;
      flag("useFirstPageNumber", use_first);
      p.auto_first_page_number = !use_first;
      if (const std::string* o = attr("pageOrder")) p.over_then_down = *o == "overThenDown";
      flag("blackAndWhite", p.black_and_white);
      flag("draft", p.print_draft);
      // PrintCommentsType and PrintErrorsType values are the places of their names here; a name of
      // neither list leaves the default.
      auto named = [&](sv name, std::initializer_list<sv> names, int32_t& to) {
        if (const std::string* a = attr(name))
          for (size_t i = 0; i < names.size(); ++i)
            if (names.begin()[i] == *a) to = int32_t(i);
      };
      named("cellComments", {"asDisplayed", "none", "atEnd"}, p.print_comments);
      named("errors", {"blank", "dash", "displayed", "NA"}, p.print_errors);
      number("copies", p.copies, 1, 32767);
      number("horizontalDpi", p.print_quality, 0, 32767);
      if (const std::string* w = attr("paperWidth")) p.paper_width = w->substr(0, 32);
      if (const std::string* h = attr("paperHeight")) p.paper_height = h->substr(0, 32);
    } else if (n == "printOptions") {
      flag("horizontalCentered", p.center_horizontally);
      flag("verticalCentered", p.center_vertically);
      flag("headings", p.print_headings);
      flag("gridLines", p.print_gridlines);
    } else if (n == "headerFooter") {
      flag("differentOddEven", p.different_odd_even);
      flag("differentFirst", p.different_first);
      flag("scaleWithDoc", p.scale_with_document);
      flag("alignWithMargins", p.align_with_margins);
    } else if (n == "oddHeader" || n == "oddFooter" || n == "evenHeader" || n == "evenFooter" ||
               n == "firstHeader" || n == "firstFooter") {
      header_ = n == "oddHeader" ? &p.header : n == "oddFooter" ? &p.footer : n == "evenHeader" ? &p.even_header
              : n == "evenFooter" ? &p.even_footer : n == "firstHeader" ? &p.first_header : &p.first_footer;
      header_->clear();
    }
  }
  // The attributes of a sheetView element.
  void read_view() {
    SheetView& v = out_.view;
    auto flag = [&](sv name, bool& to) {
      if (const std::string* a = attr(name)) to = truthy(*a);
    };
    flag("showGridLines", v.gridlines);
    flag("showRowColHeaders", v.headers);
    flag("showZeros", v.zeros);
    flag("rightToLeft", v.right_to_left);
    flag("showFormulas", v.formulas);
    if (const std::string* z = attr("zoomScale")) {
      int zoom = integer_in(*z, INT32_MIN, INT32_MAX);
      if (zoom >= kMinZoom && zoom <= kMaxZoom) v.zoom = zoom;
    }
    if (const std::string* k = attr("view"))
      v.view = *k == "pageBreakPreview" ? ViewType::PageBreakPreview : *k == "pageLayout" ? ViewType::PageLayout : ViewType::Normal;
    CellPos p;
    if (const std::string* a = attr("topLeftCell"))
      if (try_parse_cell_name(*a, p)) v.top_left = p;
  }
  // A comparison of a file: its operator and value; "abc*", "*abc" and "*abc*" are the text
  // comparisons (FilterOperatorType: LessOrEqual 0, LessThan 1, Equal 2, GreaterThan 3, NotEqual 4,
  // GreaterOrEqual 5, BeginsWith 7, EndsWith 8, Contains 9, NotContains 10).
  static FilterCriterion criterion_of(const std::string* op, std::string value) {
    const std::string o = op ? *op : "equal";
    FilterCriterion k;
    k.op = o == "lessThanOrEqual" ? 0 : o == "lessThan" ? 1 : o == "greaterThan" ? 3 : o == "notEqual" ? 4
         : o == "greaterThanOrEqual" ? 5 : 2;
    if (k.op == 2 || k.op == 4) {
      const bool starts = value.size() >= 2 && value.front() == '*', ends = value.size() >= 2 && value.back() == '*';
      std::string inner = value.substr(starts ? 1 : 0, value.size() - (starts ? 1 : 0) - (ends ? 1 : 0));
      if ((starts || ends) && !inner.empty() && inner.find_first_of("*?~") == std::string::npos &&
          (k.op == 2 || (starts && ends))) {
        k.op = k.op == 4 ? 10 : starts && ends ? 9 : starts ? 8 : 7;
        value = std::move(inner);
      }
    }
    k.value = std::move(value);
    return k;
  }
  // The rule elements are kept as trees, read when the sheet is built. Their depth and their count
  // are bounded: what a rule holds is a few levels deep, and a part with more rule elements than a
  // sheet could use has the rest left out (counted, for a warning).
  static constexpr size_t kMaxRuleDepth = 6;
  static constexpr size_t kMaxRuleNodes = 1000000;
  void capture_rule_element(sv n) {
    if (skipped_depth_ || rules_.size() >= kMaxRuleDepth || rule_nodes_ >= kMaxRuleNodes) {
      if (rules_.empty() && !skipped_depth_) ++out_.rules_left_out;
      ++skipped_depth_;
      attr_count_ = 0;
      return;
    }
    ++rule_nodes_;
    XmlNode node;
    node.name = std::string(n);
    for (size_t i = 0; i < attr_count_; ++i) node.attrs.emplace_back(attrs_[i].name, attrs_[i].value);
    attr_count_ = 0;
    rules_.push_back(std::move(node));
  }
  void end_element(const orcus::sax::parser_element& e) {
    sv n = e.name;
    if (skipped_depth_) {
      --skipped_depth_;
      return;
    }
    if (!rules_.empty()) {
      XmlNode done = std::move(rules_.back());
      rules_.pop_back();
      if (rules_.empty()) out_.rules.push_back(std::move(done));
      else rules_.back().children.push_back(std::move(done));
      return;
    }
    if (n == "extLst" && ext_depth_) --ext_depth_;
    if (n == "sheetView") in_view_ = false;
    if (header_ && (n == "oddHeader" || n == "oddFooter" || n == "evenHeader" || n == "evenFooter" ||
                    n == "firstHeader" || n == "firstFooter")) {
      cut_header_footer(*header_);
      header_ = nullptr;
    }
    if (n == "t" || n == "v") collect_ = false;
    if (n == "rPh") phonetic_ = false;
    if (n == "c" && in_cell_) {
      in_cell_ = false;
      if (cell_type_ == "inlineStr" && !cell_has_formula_) {
        decode_escapes(text_);
        out_.inline_strings.add({row_, col_}, text_);
      }
      if (cell_type_ == "b" && cell_has_formula_ && !text_.empty()) out_.logical_results[{row_, col_}] = truthy(text_);
      // liborcus reads only "1" and "0".
      if (cell_type_ == "b" && !cell_has_formula_ && (text_ == "true" || text_ == "false"))
        out_.logical_texts[{row_, col_}] = text_ == "true";
      if ((cell_type_.empty() || cell_type_ == "n") && text_.find_first_of("eE") != std::string::npos) {
        errno = 0;
        double v = std::strtod(text_.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(v)) out_.out_of_range[{row_, col_}] = text_;
      }
      if (cell_type_.empty() || cell_type_ == "n") keep_exact(text_);
      if (cell_type_ == "s" && !cell_has_formula_) wide_string_index(text_);
      if (cell_type_ == "e") {
        ErrorValue ev;
        if (parse_error_text(text_, ev)) out_.errors[{row_, col_}] = {ev, cell_has_formula_};
      }
    }
  }
  // A shared string index past 32 bits, which liborcus would cut to its low bits: read as liborcus
  // reads it (a sign, digits up to the first other character), at full width.
  void wide_string_index(const std::string& text) {
    size_t i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<uint64_t>(v * 10 + uint64_t(text[i] - '0'), uint64_t(1) << 62);
    if (v > UINT32_MAX) out_.wide_string_indexes.add({row_, col_}, v);
  }
  // A number as the part writes it, when liborcus may not read it exactly.
  void keep_exact(const std::string& text) {
    if (!inexact_for_liborcus(text)) return;
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && xml_space(*b)) ++b;
    while (e > b && xml_space(e[-1])) --e;
    if (b < e && *b == '+') ++b;
    double v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    if (ec == std::errc() && end == e && std::isfinite(v)) out_.exact_numbers.add({row_, col_}, v);
  }
  void characters(sv v, bool) {
    if (!rules_.empty() && !skipped_depth_) rules_.back().text.append(v);
    if (collect_ && !phonetic_) text_.append(v);
    // A header or footer holds 255 characters (of up to 4 bytes); more is cut where the element ends.
    if (header_ && header_->size() <= 4 * kMaxHeaderFooterLength) header_->append(v);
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
  std::string* header_ = nullptr;  // the header or footer text being read
  int ext_depth_ = 0;
  std::vector<XmlNode> rules_;  // the rule element being read, and its open descendants
  size_t skipped_depth_ = 0;    // of the elements left out, open
  size_t rule_nodes_ = 0;
  std::string cell_type_, text_;
  int32_t row_ = -1, col_ = -1;
};

void scan_part(sv text, SheetExtras& out) {
  SheetScanner scan(out);
  orcus::sax_parser<SheetScanner> p(text.data(), text.size(), scan);
  p.parse();
  out.inline_strings.finish();
  out.exact_numbers.finish();
  out.wide_string_indexes.finish();
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// The start of the tag "<sheetData" or "</sheetData" (with or without a prefix) around the name at
// `at`, npos if the name is not a tag's.
size_t tag_start(sv text, size_t at, bool closing) {
  size_t i = at;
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
  if (first == sv::npos || last == first) return false;
  open = tag_start(text, first, false);
  close = tag_start(text, last, true);
  if (open == sv::npos || close == sv::npos) return false;
  size_t end = first + kName.size();
  if (end >= text.size() || (text[end] != '>' && text[end] != ' ')) return false;
  end = text.find('>', end);
  if (end == sv::npos || text[end - 1] == '/' || end >= close) return false;
  body = end + 1;
  size_t tail = last + kName.size();
  while (tail < text.size() && (text[tail] == ' ' || text[tail] == '\t' || text[tail] == '\r' || text[tail] == '\n')) ++tail;
  if (tail >= text.size() || text[tail] != '>') return false;
  after = tail + 1;
  return true;
}

// Whether the cell data may hold what the scan takes from it. The scan takes nothing from an
// element without one of these attributes, or a cell type among them; each attribute is found by
// its '=' (one in text is looked at as well, which costs no more than a scan).
bool cell_data_needs_scan(sv data) {
  const char* const begin = data.data();
  const char* const end = begin + data.size();
  // A number with an exponent may be beyond a double, and one with an exponent or 15 digits or
  // more is read here exactly (a run of digits counts across a point); a shared string index of
  // ten digits or more may be past 32 bits.
  int run = 0;
  for (const char* p = begin; p < end; ++p) {
    const char ch = *p;
    if (ch >= '0' && ch <= '9') {
      if (++run >= 10) return true;
      continue;
    }
    if (ch == '.') continue;
    if ((ch == 'e' || ch == 'E') && p > begin && (std::isdigit(static_cast<unsigned char>(p[-1])) || p[-1] == '.')) {
      const char* q = p + 1;
      if (q < end && (*q == '+' || *q == '-')) ++q;
      if (q < end && std::isdigit(static_cast<unsigned char>(*q))) return true;
    }
    run = 0;
  }
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '=', size_t(end - p)))); ++p) {
    const char* n = p;
    while (n > begin && xml_space(n[-1])) --n;
    const char* name_end = n;
    while (n > begin && name_char(n[-1])) --n;
    const sv name(n, size_t(name_end - n));
    if (name.empty() || name.size() > 16) continue;
    if (name != "t") {
      for (sv k : kScannedAttributes)
        if (name == k) return true;
      continue;
    }
    const char* v = p + 1;
    while (v < end && xml_space(*v)) ++v;
    if (v == end) return true;
    if (*v != '"' && *v != '\'') continue;
    const char* close = static_cast<const char*>(std::memchr(v + 1, *v, size_t(end - v - 1)));
    if (!close) return true;
    const sv value(v + 1, size_t(close - v - 1));
    if (value == "inlineStr" || value == "b" || value == "e" || value.find('&') != sv::npos) return true;
  }
  return false;
}

}  // namespace

// The cell data is most of a part; when it holds nothing the scan takes, the rest of the part is
// scanned without it.
void scan_sheet(sv text, SheetExtras& out) {
  size_t open, body, close, after;
  if (find_cell_data(text, open, body, close, after) && !cell_data_needs_scan(text.substr(body, close - body))) {
    std::string rest;
    rest.reserve(open + (text.size() - after) + 16);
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

}  // namespace engine::files::xlsx
