// The page setup of a worksheet: checks, paper codes, print areas and titles, header sections.
#include "engine/page_setup.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

bool PageMargins::operator==(const PageMargins& o) const {
  return left == o.left && right == o.right && top == o.top && bottom == o.bottom && header == o.header &&
         footer == o.footer;
}

bool PageSetup::operator==(const PageSetup& o) const {
  return landscape == o.landscape && paper_size == o.paper_size && margins == o.margins &&
         write_default_margins == o.write_default_margins && zoom == o.zoom &&
         fit_to_pages == o.fit_to_pages && fit_wide == o.fit_wide && fit_tall == o.fit_tall &&
         auto_first_page_number == o.auto_first_page_number && first_page_number == o.first_page_number &&
         header == o.header && footer == o.footer && even_header == o.even_header && even_footer == o.even_footer &&
         first_header == o.first_header && first_footer == o.first_footer &&
         different_odd_even == o.different_odd_even && different_first == o.different_first &&
         scale_with_document == o.scale_with_document && align_with_margins == o.align_with_margins &&
         print_gridlines == o.print_gridlines && print_headings == o.print_headings &&
         center_horizontally == o.center_horizontally && center_vertically == o.center_vertically &&
         over_then_down == o.over_then_down && print_area == o.print_area && print_title_rows == o.print_title_rows &&
         print_title_columns == o.print_title_columns && black_and_white == o.black_and_white &&
         print_draft == o.print_draft && print_comments == o.print_comments && print_errors == o.print_errors &&
         copies == o.copies && print_quality == o.print_quality && paper_width == o.paper_width &&
         paper_height == o.paper_height;
}

bool PageSetup::is_default() const {
  PageSetup plain;
  plain.write_default_margins = write_default_margins;
  return *this == plain;
}

// PaperSizeType lists the file codes 1..47 and 50..118 in order (48 and 49 are no paper); its last
// four values have no code.
int32_t paper_code_of(int32_t paper_size) {
  if (paper_size >= 0 && paper_size <= 46) return paper_size + 1;
  if (paper_size >= 47 && paper_size <= 115) return paper_size + 3;
  return 0;
}

int32_t paper_size_of_code(int32_t code) {
  if (code >= 1 && code <= 47) return code - 1;
  if (code >= 50 && code <= 118) return code - 3;
  return -1;
}

namespace {

void check_range(const char* name, int64_t value, int64_t lo, int64_t hi, const char* what) {
  if (value < lo || value > hi)
    throw_out_of_range(std::string(name) + ": " + what + " must be " + std::to_string(lo) + " to " + std::to_string(hi) +
                       ", not " + std::to_string(value));
}

void check_margin(const char* name, double v) {
  if (!(v >= 0 && v <= 49))
    throw_out_of_range(std::string(name) + ": a margin must be 0 to 49 inches, not " + std::to_string(v));
}

// The characters of UTF-8 text (its bytes that start one).
size_t characters(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void check_script(const char* name, const std::string& s) {
  if (characters(s) > kMaxHeaderFooterLength)
    throw_argument(std::string(name) + ": a header or footer holds " + std::to_string(kMaxHeaderFooterLength) +
                   " characters at most, not " + std::to_string(characters(s)));
}

// The text after a sheet's name and '!' (quoted names may hold '!').
std::string_view without_sheet(std::string_view text) {
  bool quoted = false;
  size_t bang = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'')
      quoted = !quoted;
    else if (text[i] == '!' && !quoted)
      bang = i;
  }
  return bang == std::string_view::npos ? text : text.substr(bang + 1);
}

// The parts of a list joined by commas outside quotes.
std::vector<std::string_view> split_list(std::string_view text) {
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '\'') quoted = !quoted;
    if (i == text.size() || (text[i] == ',' && !quoted)) {
      std::string_view part = text.substr(start, i - start);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      out.push_back(part);
      start = i + 1;
    }
  }
  return out;
}

std::string without_dollars(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '$') out += c;
  return out;
}

// "1:3" rows or "A:C" columns of a title; false for anything else.
bool parse_line_span(std::string_view text, bool rows, int32_t& first, int32_t& last) {
  std::string plain = without_dollars(without_sheet(text));
  size_t colon = plain.find(':');
  if (colon == std::string::npos || plain.empty()) return false;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i == colon) continue;
    unsigned char c = static_cast<unsigned char>(plain[i]);
    if (rows ? !std::isdigit(c) : !std::isalpha(c)) return false;
  }
  try {
    Area a = parse_area(plain);
    if (rows ? (a.first_column != 0 || a.last_column != kMaxColumn) : (a.first_row != 0 || a.last_row != kMaxRow))
      return false;
    first = rows ? a.first_row : a.first_column;
    last = rows ? a.last_row : a.last_column;
    return true;
  } catch (const EngineError&) {
    return false;
  }
}

}  // namespace

bool parse_title_rows(std::string_view text, int32_t& first, int32_t& last) {
  return parse_line_span(text, true, first, last);
}

bool parse_title_columns(std::string_view text, int32_t& first, int32_t& last) {
  return parse_line_span(text, false, first, last);
}

void cut_header_footer(std::string& script) {
  size_t seen = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    if ((static_cast<unsigned char>(script[i]) & 0xC0) == 0x80) continue;
    if (++seen > kMaxHeaderFooterLength) {
      script.resize(i);
      return;
    }
  }
}

std::vector<std::string> split_area_list(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view part : split_list(text)) out.emplace_back(part);
  return out;
}

namespace {

// An area in the absolute form of print areas and titles: "$A$1:$B$2", "$C$3", "$1:$2", "$A:$B".
std::string absolute_area(const Area& a) {
  const std::string rows = "$" + std::to_string(a.first_row + 1) + ":$" + std::to_string(a.last_row + 1);
  const std::string columns = "$" + column_name(a.first_column) + ":$" + column_name(a.last_column);
  if (a.first_column == 0 && a.last_column == kMaxColumn) return rows;
  if (a.first_row == 0 && a.last_row == kMaxRow) return columns;
  if (a.is_single_cell()) return "$" + column_name(a.first_column) + "$" + std::to_string(a.first_row + 1);
  return "$" + column_name(a.first_column) + "$" + std::to_string(a.first_row + 1) + ":$" + column_name(a.last_column) +
         "$" + std::to_string(a.last_row + 1);
}

}  // namespace

std::string absolute_areas(std::string_view text) {
  std::string out;
  for (const Area& a : parse_print_areas(text)) {
    if (!out.empty()) out += ',';
    out += absolute_area(a);
  }
  return out;
}

std::string moved_areas(std::string_view text, const std::function<bool(Area&)>& move) {
  std::string out;
  for (std::string_view part : split_list(text)) {
    Area a;
    bool is_area = true;
    try {
      a = parse_area(without_dollars(without_sheet(part)));
    } catch (const EngineError&) {
      is_area = false;
    }
    const Area was = a;
    if (is_area && !move(a)) continue;
    if (!out.empty()) out += ',';
    out += a == was ? std::string(part) : absolute_area(a);
  }
  return out;
}

std::string without_sheet_names(std::string_view text) {
  std::string out;
  for (std::string_view part : split_list(text)) {
    if (!out.empty()) out += ',';
    out += without_sheet(part);
  }
  return out;
}

std::vector<Area> parse_print_areas(std::string_view text) {
  std::vector<Area> out;
  for (std::string_view part : split_list(text)) {
    std::string plain = without_dollars(without_sheet(part));
    try {
      out.push_back(parse_area(plain));
    } catch (const EngineError& e) {
      throw_argument("Invalid print area \"" + std::string(text) + "\": " + e.what());
    }
  }
  return out;
}

bool split_print_titles(std::string_view text, std::string& rows, std::string& columns) {
  int32_t a, b;
  for (std::string_view part : split_list(text)) {
    std::string plain(without_sheet(part));
    if (parse_title_rows(plain, a, b))
      rows = plain;
    else if (parse_title_columns(plain, a, b))
      columns = plain;
    else
      return false;
  }
  return true;
}

void check_page_setup(const PageSetup& p) {
  check_range("paper_size", p.paper_size, 0, kPaperSizeCount - 1, "a paper size");
  check_range("zoom", p.zoom, kMinPrintZoom, kMaxPrintZoom, "the print scale");
  check_range("fit_to_pages_wide", p.fit_wide, 0, 32767, "the pages wide");
  check_range("fit_to_pages_tall", p.fit_tall, 0, 32767, "the pages tall");
  check_range("first_page_number", p.first_page_number, 0, 32767, "the first page number");
  check_range("print_copies", p.copies, 1, 32767, "the number of copies");
  check_range("print_quality", p.print_quality, 0, 32767, "the print quality");
  if (p.margins) {
    check_margin("left_margin", p.margins->left);
    check_margin("right_margin", p.margins->right);
    check_margin("top_margin", p.margins->top);
    check_margin("bottom_margin", p.margins->bottom);
    check_margin("header_margin", p.margins->header);
    check_margin("footer_margin", p.margins->footer);
  }
  check_script("header", p.header);
  check_script("footer", p.footer);
  check_script("even header", p.even_header);
  check_script("even footer", p.even_footer);
  check_script("first page header", p.first_header);
  check_script("first page footer", p.first_footer);
  if (!p.print_area.empty()) parse_print_areas(p.print_area);
  int32_t a, b;
  if (!p.print_title_rows.empty() && !parse_title_rows(p.print_title_rows, a, b))
    throw_argument("Invalid print title rows \"" + p.print_title_rows + "\": expected rows, as \"$1:$2\"");
  if (!p.print_title_columns.empty() && !parse_title_columns(p.print_title_columns, a, b))
    throw_argument("Invalid print title columns \"" + p.print_title_columns + "\": expected columns, as \"$A:$B\"");
}

HeaderFooterSections split_header_footer(std::string_view script) {
  HeaderFooterSections s;
  std::string* to = &s.center;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '&' && i + 1 < script.size()) {
      char next = script[i + 1];
      if (next == 'L' || next == 'C' || next == 'R') {
        to = next == 'L' ? &s.left : next == 'C' ? &s.center
                                                 : &s.right;
        ++i;
        continue;
      }
      if (next == '&') {  // a literal ampersand stays escaped in its section
        *to += "&&";
        ++i;
        continue;
      }
    }
    *to += script[i];
  }
  return s;
}

std::string join_header_footer(const HeaderFooterSections& s) {
  std::string out;
  if (!s.left.empty()) out += "&L" + s.left;
  if (!s.center.empty()) out += "&C" + s.center;
  if (!s.right.empty()) out += "&R" + s.right;
  return out;
}

void Worksheet::set_auto_filter(const std::optional<Area>& area) {
  check_attached();
  if (area != auto_filter_) {
    filter_columns_.clear();
    filter_sort_state_.reset();
  }
  auto_filter_ = area;
}

void Worksheet::set_filter_columns(std::vector<FilterColumn> columns) {
  check_attached();
  if (!auto_filter_ && !columns.empty()) throw_invalid("The sheet has no auto-filter range to filter");
  for (const FilterColumn& c : columns) {
    if (c.field < 0 || c.field >= auto_filter_->column_count())
      throw_out_of_range("The field " + std::to_string(c.field) + " is outside the auto-filter's " +
                         std::to_string(auto_filter_->column_count()) + " columns");
    if (c.custom.size() > 2) throw_argument("A column filter holds two comparisons at most");
    if (c.top10_items < 0 || c.top10_items > (c.top10_percent ? 100 : 500))
      throw_out_of_range("A top-10 filter shows 1 to " + std::string(c.top10_percent ? "100 percent" : "500 items") +
                         ", not " + std::to_string(c.top10_items));
    if (c.dynamic != -1 && (c.dynamic < 0 || c.dynamic >= int32_t(std::size(kDynamicFilterNames)) || c.dynamic == kDynamicFilterNone))
      throw_out_of_range("The dynamic filter " + std::to_string(c.dynamic) + " is not one of DynamicFilterType");
    for (const FilterDateGroup& d : c.dates) {
      if (d.grouping < 0 || d.grouping >= int32_t(std::size(kDateGroupingNames)))
        throw_out_of_range("The date grouping " + std::to_string(d.grouping) + " is not one of DateTimeGroupingType");
      if (d.year < 1900 || d.year > 9999 || !is_valid_date(d.year, d.month, d.day) || d.hour < 0 || d.hour > 23 ||
          d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
        throw_out_of_range("A date filter's date is no date: " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                           std::to_string(d.day) + " " + std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" +
                           std::to_string(d.second));
    }
    for (const FilterCriterion& k : c.custom)
      if (k.op < 0 || k.op > 10 || k.op == 6)
        throw_out_of_range("The filter operator " + std::to_string(k.op) + " is not one of FilterOperatorType");
  }
  std::sort(columns.begin(), columns.end(), [](const FilterColumn& a, const FilterColumn& b) { return a.field < b.field; });
  filter_columns_ = std::move(columns);
}

void Worksheet::set_page_setup(const PageSetup& p) {
  check_attached();
  check_page_setup(p);
  page_setup_ = p;
}

}  // namespace engine
