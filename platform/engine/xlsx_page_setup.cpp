// A sheet's page setup and auto-filter written to XLSX: through libxlsxwriter's calls, and in the
// sheet part afterwards where it has none.
#include "engine/xlsx_page_setup.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine::files {

namespace {

void check(lxw_error e, const Worksheet& ws, const char* what, const std::string& shown) {
  if (e != LXW_NO_ERROR)
    fail(ErrorKind::IO, "save", shown, std::string(what) + " of sheet \"" + ws.name() + "\": " + lxw_strerror(e));
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The writer writes odd headers and footers of its own; the others go after them.
bool has_other_headers(const PageSetup& p) {
  return !p.even_header.empty() || !p.even_footer.empty() || !p.first_header.empty() || !p.first_footer.empty() ||
         p.different_odd_even || p.different_first || !p.scale_with_document || !p.align_with_margins;
}

// The end of the element whose start tag begins at `at` (after its end tag, or its empty tag).
size_t element_end(const std::string& text, size_t at, const char* name) {
  size_t tag_end = text.find('>', at);
  if (tag_end == std::string::npos) return std::string::npos;
  if (text[tag_end - 1] == '/') return tag_end + 1;
  std::string close = std::string("</") + name + ">";
  size_t end = text.find(close, tag_end);
  return end == std::string::npos ? std::string::npos : end + close.size();
}

// The position of an element's start tag ("<name" followed by a space, '>' or '/').
size_t find_tag(const std::string& text, const char* name) {
  std::string open = std::string("<") + name;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    char next = at + open.size() < text.size() ? text[at + open.size()] : '\0';
    if (next == ' ' || next == '>' || next == '/') return at;
  }
  return std::string::npos;
}

// The tail of a sheet part (what follows its cell data) with the page setup the writer has no
// calls for.
std::string edited_tail(const Worksheet& ws, std::string tail) {
  const PageSetup& p = ws.page_setup();
  if (!p.margins && !p.write_default_margins) {
    size_t at = find_tag(tail, "pageMargins");
    if (at != std::string::npos) {
      size_t end = element_end(tail, at, "pageMargins");
      if (end != std::string::npos) tail.erase(at, end - at);
    }
  }
  if (!has_other_headers(p)) return tail;
  std::string attrs;
  if (p.different_odd_even) attrs += " differentOddEven=\"1\"";
  if (p.different_first) attrs += " differentFirst=\"1\"";
  if (!p.scale_with_document) attrs += " scaleWithDoc=\"0\"";
  if (!p.align_with_margins) attrs += " alignWithMargins=\"0\"";
  std::string more;
  auto add = [&](const char* name, const std::string& text) {
    if (!text.empty()) more += std::string("<") + name + ">" + xml_escaped(text) + "</" + name + ">";
  };
  add("evenHeader", p.even_header);
  add("evenFooter", p.even_footer);
  add("firstHeader", p.first_header);
  add("firstFooter", p.first_footer);
  size_t at = find_tag(tail, "headerFooter");
  if (at != std::string::npos) {
    size_t end = element_end(tail, at, "headerFooter");
    if (end == std::string::npos) return tail;
    if (tail[end - 2] == '/') {  // <headerFooter/>
      tail.replace(at, end - at, "<headerFooter" + attrs + ">" + more + "</headerFooter>");
    } else {
      tail.insert(end - std::strlen("</headerFooter>"), more);
      tail.insert(at + std::strlen("<headerFooter"), attrs);
    }
    return tail;
  }
  // Where the schema places it: before the first of the elements that follow it.
  static const char* const kAfter[] = {"rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
                                       "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture",
                                       "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
  size_t place = tail.rfind("</worksheet>");
  for (const char* name : kAfter) {
    size_t found = find_tag(tail, name);
    if (found != std::string::npos && found < place) place = found;
  }
  if (place == std::string::npos) return tail;
  tail.insert(place, "<headerFooter" + attrs + ">" + more + "</headerFooter>");
  return tail;
}

// A comparison as the writer takes it: a number when its text is one, the text comparisons as
// equal (or not) with wildcards.
struct Rule {
  lxw_filter_rule rule{};
  std::string text;
  explicit Rule(const FilterCriterion& k) {
    static const uint8_t kCriteria[] = {LXW_FILTER_CRITERIA_LESS_THAN_OR_EQUAL_TO, LXW_FILTER_CRITERIA_LESS_THAN,
                                        LXW_FILTER_CRITERIA_EQUAL_TO, LXW_FILTER_CRITERIA_GREATER_THAN,
                                        LXW_FILTER_CRITERIA_NOT_EQUAL_TO, LXW_FILTER_CRITERIA_GREATER_THAN_OR_EQUAL_TO};
    text = k.value;
    if (k.op <= 5) {
      rule.criteria = kCriteria[k.op];
    } else {
      rule.criteria = k.op == 10 ? LXW_FILTER_CRITERIA_NOT_EQUAL_TO : LXW_FILTER_CRITERIA_EQUAL_TO;
      text = (k.op == 7 ? "" : "*") + text + (k.op == 8 ? "" : "*");
    }
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0' && k.op <= 5) rule.value = v;
    else rule.value_string = const_cast<char*>(text.c_str());
  }
};

void write_filter_column(const Worksheet& ws, lxw_worksheet* sh, lxw_col_t col, const FilterColumn& c,
                         const std::string& shown) {
  if (!c.custom.empty()) {
    Rule first(c.custom[0]);
    if (c.custom.size() == 1) {
      check(worksheet_filter_column(sh, col, &first.rule), ws, "a filter of the auto-filter", shown);
      return;
    }
    Rule second(c.custom[1]);
    check(worksheet_filter_column2(sh, col, &first.rule, &second.rule, c.custom_and ? LXW_FILTER_AND : LXW_FILTER_OR), ws,
          "a filter of the auto-filter", shown);
    return;
  }
  if (c.values.empty() && !c.blanks) return;
  // The writer's list: the values, "Blanks" for blank cells, and a null at the end.
  std::vector<char*> list;
  for (const std::string& v : c.values) list.push_back(const_cast<char*>(v.c_str()));
  static char kBlanks[] = "Blanks";
  if (c.blanks) list.push_back(kBlanks);
  list.push_back(nullptr);
  check(worksheet_filter_list(sh, col, list.data()), ws, "a filter of the auto-filter", shown);
}

}  // namespace

void write_page_setup(const Worksheet& ws, lxw_workbook* book, lxw_worksheet* sh, bool screen_gridlines,
                      const std::string& shown) {
  if (const std::optional<Area>& f = ws.auto_filter()) {
    check(worksheet_autofilter(sh, lxw_row_t(f->first_row), lxw_col_t(f->first_column), lxw_row_t(f->last_row),
                               lxw_col_t(f->last_column)),
          ws, "the auto-filter", shown);
    for (const FilterColumn& c : ws.filter_columns()) write_filter_column(ws, sh, lxw_col_t(f->first_column + c.field), c, shown);
  }
  const PageSetup& p = ws.page_setup();
  if (p.is_default()) return;
  if (p.landscape) worksheet_set_landscape(sh);
  else worksheet_set_portrait(sh);
  if (int32_t code = paper_code_of(p.paper_size); code > 1) worksheet_set_paper(sh, uint8_t(code));
  if (!p.header.empty()) check(worksheet_set_header(sh, p.header.c_str()), ws, "the header", shown);
  if (!p.footer.empty()) check(worksheet_set_footer(sh, p.footer.c_str()), ws, "the footer", shown);
  if (p.margins) {
    const PageMargins& m = *p.margins;
    worksheet_set_margins(sh, m.left, m.right, m.top, m.bottom);
    // The header and footer margins have no call of their own but with a header or footer (which
    // must then be above 0): they are the writer's fields.
    sh->margin_header = m.header;
    sh->margin_footer = m.footer;
  }
  if (p.fit_to_pages) worksheet_fit_to_pages(sh, uint16_t(p.fit_wide), uint16_t(p.fit_tall));
  else if (p.zoom != 100) worksheet_set_print_scale(sh, uint16_t(p.zoom));
  if (!p.auto_first_page_number) worksheet_set_start_page(sh, uint16_t(p.first_page_number));
  if (p.print_gridlines) worksheet_gridlines(sh, screen_gridlines ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_PRINT_GRIDLINES);
  if (p.print_headings) worksheet_print_row_col_headers(sh);
  if (p.center_horizontally) worksheet_center_horizontally(sh);
  if (p.center_vertically) worksheet_center_vertically(sh);
  if (p.over_then_down) worksheet_print_across(sh);
  // The print area and titles are the names the writer's calls would make, holding the text the
  // sheet holds (a file's as it was, "1:1" or "$1:$1"), each part after the sheet's name.
  const std::string sheet = formula::quote_sheet_name(ws.name());
  auto define = [&](const char* name, const std::vector<std::string>& parts, const char* what) {
    std::string refers;
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      for (const std::string& piece : split_area_list(part)) refers += (refers.empty() ? "=" : ",") + sheet + "!" + piece;
    }
    if (!refers.empty()) check(workbook_define_name(book, (sheet + "!" + name).c_str(), refers.c_str()), ws, what, shown);
  };
  define("_xlnm.Print_Area", {p.print_area}, "the print area");
  define("_xlnm.Print_Titles", {p.print_title_rows, p.print_title_columns}, "the print titles");
}

bool page_setup_needs_edit(const Worksheet& ws) {
  const PageSetup& p = ws.page_setup();
  return (!p.margins && !p.write_default_margins) || has_other_headers(p);
}

void edit_page_setup_tail(const Worksheet& ws, std::string& tail) { tail = edited_tail(ws, std::move(tail)); }

}  // namespace engine::files
