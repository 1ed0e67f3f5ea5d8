// The page setup of a worksheet: checks, paper codes, print areas and titles, header sections.
#include "engine/page_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "engine/datetime.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine/workbook.h"

namespace engine {

// Compares, checks and converts a worksheet's page setup, and stores setups and filters on the
// sheet. Print areas and titles share one path: split_references cuts the list, the sheet name and
// the dollars come off, and parse_area reads the rest. Header and footer scripts are walked by
// scan_header_footer with one callback for text and one for codes, giving sections, a script
// without pictures, or commands with their fonts. set_page_setup and set_filter_columns check
// everything before they assign, so a refused value leaves the sheet as it was.
bool PageMargins::operator==(const PageMargins& o) const {
  return left == o.left && right == o.right && top == o.top && bottom == o.bottom && header == o.header &&
         footer == o.footer;
}

// is_default rests on this comparison, so a field left out here would let a setup that differs in
// it pass as plain. Margins are compared with their presence too: absent margins differ from
// present ones, whatever their values.
bool PageSetup::operator==(const PageSetup& o) const {
  return landscape == o.landscape && printer_orientation == o.printer_orientation &&
         orientation_unstated == o.orientation_unstated && paper_size == o.paper_size && margins == o.margins &&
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
         copies == o.copies && print_quality == o.print_quality && vertical_quality == o.vertical_quality && paper_width == o.paper_width &&
         paper_height == o.paper_height;
}

// Compares with a fresh setup after copying over the two fields that should not count as a change.
// Both must be copied before the comparison, or a setup differing only in them would not be
// default.
bool PageSetup::is_default() const {
  PageSetup plain;
  plain.write_default_margins = write_default_margins;
  plain.orientation_unstated = orientation_unstated;  // an orientation no file gave is the default
  return *this == plain;
}

// PaperSizeType lists the file codes 1..47 and 50..118 in order (48 and 49 are no paper); of its
// last four values only the custom size has a code, 256.
constexpr int32_t kCustomPaperCode = 256;

// The gap at 48 and 49 makes the offset jump from 1 to 3: size 46 is code 47, size 47 is code 50
// and size 115 is code 118. A size without a code, a negative one included, gives 0, which
// check_page_setup takes as a refusal.
int32_t paper_code_of(int32_t paper_size) {
  if (paper_size >= 0 && paper_size <= 46) return paper_size + 1;
  if (paper_size >= 47 && paper_size <= 115) return paper_size + 3;
  return paper_size == kPaperCustom ? kCustomPaperCode : 0;
}

// Accepts digits, an optional fraction and a unit with nothing between or after them. "21.5cm"
// passes; "21.cm" has no digit after the point, ".5in" none before it, and a bare "210" has no
// unit, so these fail. A sign, a space or an exponent fails too.
bool is_paper_measure(std::string_view text) {
  size_t i = 0, digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fraction = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++fraction;
    if (fraction == 0) return false;
  }
  const std::string_view unit = text.substr(i);
  return digits > 0 && (unit == "mm" || unit == "cm" || unit == "in" || unit == "pt" || unit == "pc" || unit == "pi");
}

// The inverse of paper_code_of: code 47 is size 46 and code 50 is size 47. Codes 48, 49 and others
// outside the ranges give -1, since 0 is itself a valid size.
int32_t paper_size_of_code(int32_t code) {
  if (code >= 1 && code <= 47) return code - 1;
  if (code >= 50 && code <= 118) return code - 3;
  return code == kCustomPaperCode ? kPaperCustom : -1;
}

namespace {

// Both bounds are allowed values. The 64-bit parameters take the 32-bit fields and limits without
// narrowing, and `name` opens the message so that the caller learns which field was refused.
void check_range(const char* name, int64_t value, int64_t lo, int64_t hi, const char* what) {
  if (value < lo || value > hi)
    throw_out_of_range(std::string(name) + ": " + what + " must be " + std::to_string(lo) + " to " + std::to_string(hi) +
                       ", not " + std::to_string(value));
}

void check_margin(const char* name, double v) {
  // Written as a negated "in range" test because each comparison with NaN is false: NaN is refused
  // here, while `v < 0 || v > max` would let it through.
  if (!(v >= 0 && v <= kMaxMarginInches))
    throw_out_of_range(std::string(name) + ": a margin must be 0 to " + number_as_given(kMaxMarginInches) + " inches, not " +
                       number_as_given(v));
}

void check_script(const char* name, const std::string& s) {
  // The limit is in UTF-16 units, not bytes of the string: a character outside the basic plane
  // counts as two, and an accented letter as one although UTF-8 takes two bytes for it.
  if (const size_t units = utf16_units(s); units > kMaxHeaderFooterLength)
    throw_argument(std::string(name) + ": a header or footer holds " + std::to_string(kMaxHeaderFooterLength) +
                   " UTF-16 units at most, not " + std::to_string(units));
}

// The text after a sheet's name and '!' (quoted names may hold '!').
std::string_view without_sheet(std::string_view text) {
  // An apostrophe doubled inside a quoted name flips the flag twice, so the name stays quoted
  // after it. In 'It''s!'!A1 the first '!' is skipped and the second one ends the name.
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

std::string without_dollars(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '$') out += c;
  return out;
}

// "1:3" rows or "A:C" columns of a title; false for anything else.
bool parse_line_span(std::string_view text, bool rows, int32_t& first, int32_t& last) {
  // Stripping comes first, so "Sheet1!$1:$3" and "1:3" are read alike. A result of false leaves
  // `first` and `last` untouched, as they are set only after the last check.
  std::string plain = without_dollars(without_sheet(text));
  size_t colon = plain.find(':');
  if (colon == std::string::npos || plain.empty()) return false;
  // Only digits (rows) or only letters (columns) may stand beside the first colon, so a cell range
  // such as "A1:B2" fails here, and so does a second colon.
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i == colon) continue;
    unsigned char c = static_cast<unsigned char>(plain[i]);
    if (rows ? !std::isdigit(c) : !std::isalpha(c)) return false;
  }
  try {
    Area a = parse_area(plain);
    // The parsed area must cover the whole other axis. The results count from 0: rows "1:3" give 0
    // and 2.
    if (rows ? (a.first_column != 0 || a.last_column != kMaxColumn) : (a.first_row != 0 || a.last_row != kMaxRow))
      return false;
    first = rows ? a.first_row : a.first_column;
    last = rows ? a.last_row : a.last_column;
    return true;
  } catch (const EngineError&) {
    // A line past the sheet's limits makes parse_area throw; for a title that is simply text that
    // is no span, so callers can go on to try the other axis.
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

// Shortens an overlong script to the same limit that check_script refuses beyond, for callers that
// would sooner lose the tail than the whole script.
void cut_header_footer(std::string& script) { script.resize(prefix_within_units(script, kMaxHeaderFooterLength)); }

// Copies the parts into strings of their own, so the result may outlive `text`, into which the
// views of split_references point.
std::vector<std::string> split_area_list(std::string_view text) {
  std::vector<std::string> out;
  for (std::string_view part : split_references(text)) out.emplace_back(part);
  return out;
}

namespace {

// An area in the absolute form of print areas and titles: "$A$1:$B$2", "$C$3", "$1:$2", "$A:$B".
std::string absolute_area(const Area& a) {
  const std::string rows = "$" + std::to_string(a.first_row + 1) + ":$" + std::to_string(a.last_row + 1);
  const std::string columns = "$" + column_name(a.first_column) + ":$" + column_name(a.last_column);
  // Rows are tested before columns, so an area covering the whole sheet is written as rows. Both
  // tests come before the general form, which would name the outermost cells instead of whole
  // lines.
  if (a.first_column == 0 && a.last_column == kMaxColumn) return rows;
  if (a.first_row == 0 && a.last_row == kMaxRow) return columns;
  if (a.is_single_cell()) return "$" + column_name(a.first_column) + "$" + std::to_string(a.first_row + 1);
  return "$" + column_name(a.first_column) + "$" + std::to_string(a.first_row + 1) + ":$" + column_name(a.last_column) +
         "$" + std::to_string(a.last_row + 1);
}

}  // namespace

// Normalises a list: "Sheet1!a1:b2,C3" becomes "$A$1:$B$2,$C$3", with the sheet names gone. A part
// that is no area throws through parse_print_areas, and an empty list gives an empty text.
std::string absolute_areas(std::string_view text) {
  std::string out;
  for (const Area& a : parse_print_areas(text)) {
    if (!out.empty()) out += ',';
    out += absolute_area(a);
  }
  return out;
}

// Applies `move` to each area of a list. The callback may change the area in place, or return
// false to have it dropped; if all are dropped the result is empty.
std::string moved_areas(std::string_view text, const std::function<bool(Area&)>& move) {
  std::string out;
  for (std::string_view part : split_references(text)) {
    Area a;
    bool is_area = true;
    try {
      a = parse_area(without_dollars(without_sheet(part)));
    } catch (const EngineError&) {
      // A part that does not parse is kept word for word: `a` stays at its default, `move` is not
      // called, and the comparison with `was` below finds no change.
      is_area = false;
    }
    const Area was = a;
    if (is_area && !move(a)) continue;
    if (!out.empty()) out += ',';
    // An area that did not move keeps its own spelling, sheet name included; one that moved is
    // rewritten in absolute form without a sheet name.
    out += a == was ? std::string(part) : absolute_area(a);
  }
  return out;
}

// Only the sheet names go; dollars and the spelling of each part stay, and no part is parsed, so
// text that is no area passes through.
std::string without_sheet_names(std::string_view text) {
  std::string out;
  for (std::string_view part : split_references(text)) {
    if (!out.empty()) out += ',';
    out += without_sheet(part);
  }
  return out;
}

std::vector<Area> parse_print_areas(std::string_view text) {
  std::vector<Area> out;
  for (std::string_view part : split_references(text)) {
    std::string plain = without_dollars(without_sheet(part));
    try {
      out.push_back(parse_area(plain));
    } catch (const EngineError& e) {
      // The error of parse_area is raised again as an argument error that quotes the whole list,
      // not just the failing part, followed by the original reason.
      throw_argument("Invalid print area \"" + std::string(text) + "\": " + e.what());
    }
  }
  return out;
}

// Sorts the parts of a titles list into rows and columns: "Sheet1!$A:$B,Sheet1!$1:$2" gives rows
// "$1:$2" and columns "$A:$B". Of two parts of one kind the last wins, and a kind that is absent
// leaves its string as the caller passed it. On false, parts before the failing one may already
// have been stored.
bool split_print_titles(std::string_view text, std::string& rows, std::string& columns) {
  int32_t a, b;
  for (std::string_view part : split_references(text)) {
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

// Throws at the first field that fails and changes nothing. Fields are named in the messages as a
// user sets them, not always as the struct spells them.
void check_page_setup(const PageSetup& p) {
  check_range("paper_size", p.paper_size, 0, kPaperSizeCount - 1, "a paper size");
  // Some sizes within the range still have no file code, so the range check alone is not enough.
  if (paper_code_of(p.paper_size) == 0)
    throw_argument("paper_size: a file holds no code of the paper size " + std::to_string(p.paper_size) +
                   " (B3, a business card and thermal paper have none)");
  check_range("zoom", p.zoom, kMinPrintZoom, kMaxPrintZoom, "the print scale");
  check_range("fit_to_pages_wide", p.fit_wide, 0, 32767, "the pages wide");
  check_range("fit_to_pages_tall", p.fit_tall, 0, 32767, "the pages tall");
  check_range("first_page_number", p.first_page_number, 0, 32767, "the first page number");
  check_range("print_copies", p.copies, 1, 32767, "the number of copies");
  check_range("print_quality", p.print_quality, 0, 32767, "the print quality");
  check_range("vertical_quality", p.vertical_quality, 0, 32767, "the vertical print quality");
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
  // Called only for its exception; the parsed areas are thrown away and the text is stored as
  // given.
  if (!p.print_area.empty()) parse_print_areas(p.print_area);
  int32_t a, b;
  if (!p.print_title_rows.empty() && !parse_title_rows(p.print_title_rows, a, b))
    throw_argument("Invalid print title rows \"" + p.print_title_rows + "\": expected rows, as \"$1:$2\"");
  if (!p.print_title_columns.empty() && !parse_title_columns(p.print_title_columns, a, b))
    throw_argument("Invalid print title columns \"" + p.print_title_columns + "\": expected columns, as \"$A:$B\"");
}

HeaderFooterSections split_header_footer(std::string_view script) {
  HeaderFooterSections s;
  // Text before any section code belongs to the center: "Page&R&P" gives center "Page" and right
  // "&P". A section named twice collects both pieces in order.
  std::string* to = &s.center;
  scan_header_footer(
    script, [&](std::string_view text) { *to += text; },
    [&](char code, std::string_view) -> size_t {
      if (code == 'L' || code == 'C' || code == 'R')
        to = code == 'L' ? &s.left : code == 'C' ? &s.center
                                                 : &s.right;
      else
        *to += std::string{'&', code};  // a literal ampersand stays escaped in its section
      // Returning 0 claims nothing after the code, so arguments such as a font name or a colour
      // arrive as text and land right behind their code in the same section.
      return 0;
    });
  return s;
}

std::string without_header_footer_pictures(std::string_view script) {
  std::string out;
  scan_header_footer(
    script, [&](std::string_view text) { out += text; },
    [&](char code, std::string_view) -> size_t {
      // Other codes are put back as they were, the escaped ampersand included, so apart from "&G"
      // the script keeps its content.
      if (code != 'G') out += std::string{'&', code};
      return 0;
    });
  return out;
}

namespace {

// The command types of the codes that stand for something printed.
bool printed_command(char code, HeaderFooterCommandType& type) {
  static constexpr std::pair<char, HeaderFooterCommandType> kCodes[] = {
    {'P', HeaderFooterCommandType::CurrentPage},
    {'N', HeaderFooterCommandType::PageCount},
    {'D', HeaderFooterCommandType::CurrentDate},
    {'T', HeaderFooterCommandType::CurrentTime},
    {'A', HeaderFooterCommandType::SheetName},
    {'F', HeaderFooterCommandType::FileName},
    {'Z', HeaderFooterCommandType::FilePath},
    {'G', HeaderFooterCommandType::Picture},
  };
  for (const auto& [c, t] : kCodes)
    if (c == code) return type = t, true;
  return false;
}

}  // namespace

// Turns a script into a list of things to print, each with a copy of the font in force at that
// point. Text gathers in `text` until a code ends the run; codes that only change the font emit
// nothing themselves.
std::vector<HeaderFooterCommand> header_footer_commands(std::string_view script, const Font& base) {
  std::vector<HeaderFooterCommand> out;
  Font font = base;
  std::string text;
  const auto flush = [&] {
    if (!text.empty()) out.push_back({HeaderFooterCommandType::Text, std::move(text), font});
    // A string that was moved from holds an unspecified value, so it must be cleared before the
    // next run is gathered.
    text.clear();
  };
  const auto code = [&](char code, std::string_view rest) -> size_t {
    // An escaped ampersand is plain text and joins the current run, so "A&&B" becomes one command
    // "A&B". It must be handled before the flush, which would split the run.
    if (code == '&') {
      text += '&';
      return 0;
    }
    // The waiting text goes out before the code acts, so it carries the font from before the
    // change.
    flush();
    HeaderFooterCommandType type;
    if (printed_command(code, type)) {
      out.push_back({type, std::string(), font});
    } else if (code == 'L' || code == 'C' || code == 'R') {
      // Each section starts from the base font, so bold or a size set in the left section does not
      // carry into the next one.
      font = base;
    } else if (code == '"') {
      // For "Arial,Bold" the closing quote is at 10 and the comma at 5, so the name is "Arial",
      // the style turns bold on, and 11 characters are consumed. Without a closing quote the whole
      // rest is taken.
      const size_t end = rest.find('"');
      const std::string_view spec = rest.substr(0, end);
      const size_t comma = spec.find(',');
      // A name of "-" keeps the current font name and changes only the style. A missing style
      // clears bold and italic, since both are set afresh from the text.
      if (spec.substr(0, comma) != "-") font.name = std::string(spec.substr(0, comma));
      const std::string style = comma == std::string_view::npos ? std::string() : formula::lower_text(spec.substr(comma + 1));
      font.bold = style.find("bold") != std::string::npos;
      font.italic = style.find("italic") != std::string::npos;
      return end == std::string_view::npos ? rest.size() : end + 1;
    } else if (code >= '0' && code <= '9') {
      // `code` is already the first digit, so at most two more are read: "&125" is size 125, and
      // in "&1234" the 4 is left as text. The result counts only the digits after the first.
      size_t digits = 0;
      while (digits < rest.size() && digits < 2 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      font.size = std::atoi(std::string(1, code).append(rest.substr(0, digits)).c_str());
      return digits;
    } else if (code == 'K') {
      const std::string hex(rest.substr(0, 6));
      char* end = nullptr;
      const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
      // The colour is taken only when all six characters were read as a number; a shorter or
      // unreadable one leaves the font's colour unchanged. The top byte is set to make the colour
      // opaque.
      if (hex.size() == 6 && end == hex.c_str() + 6) {
        font.color = Color::rgb(0xFF000000u | uint32_t(rgb));
        return 6;
      }
    } else if (code == 'B') {
      font.bold = !font.bold;
    } else if (code == 'I') {
      font.italic = !font.italic;
    } else if (code == 'U' || code == 'E') {
      const Underline kind = code == 'U' ? Underline::Single : Underline::Double;
      // Repeating the same code turns the underline off, while the other code replaces it: "&U"
      // then "&E" ends with a double underline, not with none. Superscript and subscript work
      // alike.
      font.underline = font.underline == kind ? Underline::None : kind;
    } else if (code == 'S') {
      font.strike = font.is_strikeout() ? StrikeType::None : StrikeType::Single;
    } else if (code == 'X' || code == 'Y') {
      const ScriptType kind = code == 'X' ? ScriptType::Superscript : ScriptType::Subscript;
      font.script = font.script == kind ? ScriptType::None : kind;
    }
    return 0;
  };
  scan_header_footer(
    script, [&](std::string_view piece) { text += piece; }, code);
  // Text after the last code has no code to push it out, so it is flushed here.
  flush();
  return out;
}

namespace {

// Width and height in millimetres (or inches, `inches`) of the paper of a file's paperSize code.
struct PaperDimensions {
  // The file's code, as paper_code_of gives it, not the paper size value; the two differ by 1 or
  // 3.
  int16_t code;
  float width, height;
  bool inches;
};
// clang-format off
constexpr PaperDimensions kPaperDimensions[] = {
  {1, 8.5f, 11, true},  {2, 8.5f, 11, true},   {3, 11, 17, true},     {4, 17, 11, true},
  {5, 8.5f, 14, true},  {6, 5.5f, 8.5f, true}, {7, 7.25f, 10.5f, true}, {8, 297, 420, false},
  {9, 210, 297, false},   {10, 210, 297, false}, {11, 148, 210, false},   {12, 250, 353, false},
  {13, 176, 250, false},  {14, 8.5f, 13, true},  {15, 215, 275, false},   {16, 10, 14, true},
  {17, 11, 17, true},   {18, 8.5f, 11, true},  {19, 3.875f, 8.875f, true}, {20, 4.125f, 9.5f, true},
  {21, 4.5f, 10.375f, true}, {22, 4.75f, 11, true}, {23, 5, 11.5f, true}, {24, 17, 22, true},
  {25, 22, 34, true},   {26, 34, 44, true},  {27, 110, 220, false},   {28, 162, 229, false},
  {29, 324, 458, false},  {30, 229, 324, false}, {31, 114, 162, false},   {32, 114, 229, false},
  {33, 250, 353, false},  {34, 176, 250, false}, {35, 176, 125, false},   {36, 110, 230, false},
  {37, 3.875f, 7.5f, true}, {38, 3.625f, 6.5f, true}, {39, 14.875f, 11, true}, {40, 8.5f, 12, true},
  {41, 8.5f, 13, true},   {42, 250, 353, false}, {43, 200, 148, false},   {44, 9, 11, true},
  {45, 10, 11, true},   {46, 15, 11, true},  {47, 220, 220, false},   {50, 9.275f, 12, true},
  {51, 9.275f, 15, true}, {52, 11.69f, 18, true}, {53, 236, 322, false},  {54, 8.275f, 11, true},
  {55, 210, 297, false},  {56, 9.275f, 12, true}, {57, 227, 356, false},  {58, 305, 487, false},
  {59, 8.5f, 12.69f, true}, {60, 210, 330, false}, {61, 148, 210, false}, {62, 182, 257, false},
  {63, 322, 445, false},  {64, 174, 235, false}, {65, 201, 276, false},   {66, 420, 594, false},
  {67, 297, 420, false},  {68, 322, 445, false},
};
// clang-format on

// A size as files write it ("210mm", "21cm", "8.5in", a bare number in millimetres) in inches; 0
// for a text that is none.
double inches_of(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Refuses text with no leading number, and zero, negative and NaN sizes, all with 0, which the
  // caller reads as "no size given".
  if (end == text.c_str() || !(v > 0))
    return 0;
  const std::string unit(end);
  // The unit must match exactly, so "210 mm" with a space gives 0. "21cm" is 21 / 2.54, about 8.27
  // inches, and so is a bare "210" at 25.4 to the inch.
  static constexpr std::pair<const char*, double> kPerInch[] = {{"in", 1}, {"cm", 2.54}, {"mm", 25.4}, {"", 25.4}, {"pt", 72}, {"pc", 6}};
  for (const auto& [name, per_inch] : kPerInch)
    if (unit == name)
      return v / per_inch;
  return 0;
}

}  // namespace

// Gives the paper in inches as it is printed. Explicit measures win over the paper size, but only
// when both can be read; one alone is ignored.
PaperExtent printed_paper_extent(const PageSetup& p) {
  double w = inches_of(p.paper_width), h = inches_of(p.paper_height);
  if (w <= 0 || h <= 0) {
    // Both are reset so that one readable measure is not mixed with a size from the table. A code
    // with no row in the table leaves the extent at 0 by 0.
    w = h = 0;
    const int32_t code = paper_code_of(p.paper_size);
    for (const PaperDimensions& d : kPaperDimensions)
      if (d.code == code) {
        const double per = d.inches ? 1 : 25.4;
        w = d.width / per;
        h = d.height / per;
      }
  }
  // Landscape swaps the sides of explicit measures and table sizes alike: code 9, 210 by 297 mm,
  // becomes about 11.69 wide and 8.27 high.
  return p.landscape ? PaperExtent{h, w} : PaperExtent{w, h};
}

// The counterpart of split_header_footer. Empty sections get no code, and the center is always
// marked, so "Page" split and joined comes back as "&CPage".
std::string join_header_footer(const HeaderFooterSections& s) {
  std::string out;
  if (!s.left.empty()) out += "&L" + s.left;
  if (!s.center.empty()) out += "&C" + s.center;
  if (!s.right.empty()) out += "&R" + s.right;
  return out;
}

void Worksheet::set_auto_filter(const std::optional<Area>& area) {
  check_attached();
  // Filters and their sort state belong to the old range, so a different area, or none, discards
  // them; setting the same area again keeps them. The comparison has to come before the assignment
  // below.
  if (area != auto_filter_) {
    filter_columns_.clear();
    filter_sort_state_.reset();
  }
  auto_filter_ = area;
}

// The stored flag alone is not enough: there must also be a filter range and at least one column
// with a filter that is not empty.
bool Worksheet::filter_mode() const {
  return filter_mode_ && auto_filter_ &&
         std::any_of(filter_columns_.begin(), filter_columns_.end(), [](const FilterColumn& c) { return !c.empty(); });
}

// Takes the columns by value, so they can be sorted and moved in without touching the caller's
// list. The checks for all columns run before the one assignment at the end.
void Worksheet::set_filter_columns(std::vector<FilterColumn> columns) {
  check_attached();
  for (const FilterColumn& c : columns) {
    check_filter_field(*this, c.field);
    if (c.custom.size() > 2) throw_argument("A column filter holds two comparisons at most");
    if (c.top10_items < 0 || c.top10_items > (c.top10_percent ? 100 : 500))
      throw_out_of_range("A top-10 filter shows 1 to " + std::string(c.top10_percent ? "100 percent" : "500 items") +
                         ", not " + std::to_string(c.top10_items));
    // -1 is let through as the value for no dynamic filter; kDynamicFilterNone lies within the
    // range of names but is refused.
    if (c.dynamic != -1 && (c.dynamic < 0 || c.dynamic >= int32_t(std::size(kDynamicFilterNames)) || c.dynamic == kDynamicFilterNone))
      throw_out_of_range("The dynamic filter " + std::to_string(c.dynamic) + " is not one of DynamicFilterType");
    for (const FilterDateGroup& d : c.dates) {
      // The enum is compared as a number, since a caller can cast any integer to it.
      if (int32_t(d.grouping) < 0 || int32_t(d.grouping) >= kDateGroupingCount)
        throw_out_of_range("The date grouping " + std::to_string(int32_t(d.grouping)) + " is not one of DateTimeGroupingType");
      if (d.year < 1900 || d.year > 9999 || !is_valid_date(d.year, d.month, d.day) || d.hour < 0 || d.hour > 23 ||
          d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
        throw_out_of_range("A date filter's date is no date: " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                           std::to_string(d.day) + " " + std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" +
                           std::to_string(d.second));
    }
    for (const FilterCriterion& k : c.custom)
      if (!is_comparison_operator(int32_t(k.op)))
        throw_out_of_range("The filter operator " + std::to_string(int32_t(k.op)) + " is not one of FilterOperatorType");
  }
  // Sorting gives readers of the columns field order, whatever order the caller used.
  std::sort(columns.begin(), columns.end(), [](const FilterColumn& a, const FilterColumn& b) { return a.field < b.field; });
  filter_columns_ = std::move(columns);
}

void Worksheet::set_page_setup(const PageSetup& p) {
  check_attached();
  // The check throws before the assignment, so a refused setup leaves the former one in place.
  check_page_setup(p);
  page_setup_ = p;
}

}  // namespace engine
