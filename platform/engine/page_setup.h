// The page setup of a worksheet (how it prints); the filters of its auto-filter range are filter.h's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address.h"
#include "engine/filter.h"
#include "engine/style.h"
#include "engine/text_limits.h"

namespace engine {

// Margins in inches, as files keep them; the defaults are the ones a new sheet prints with.
struct PageMargins {
  double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
  bool operator==(const PageMargins& o) const;
};

// What a sheet holds of its printing. A default-constructed one is a sheet without page setup, which
// a file keeps nothing of.
struct PageSetup {
  bool landscape = false;
  // The printer's own orientation (a file's "default"; portrait unless the printer says), until an
  // orientation is set (`orient`).
  bool printer_orientation = false;
  // A file's page setup that gave no orientation (the printer's own too), which a save leaves out
  // until an orientation is set.
  bool orientation_unstated = false;
  void orient(bool to_landscape) { landscape = to_landscape, printer_orientation = orientation_unstated = false; }
  // A PaperSizeType value (0 is the letter paper, 8 A4, kPaperCustom a size of its own).
  int32_t paper_size = 0;
  // The margins, with whether the sheet holds them (a file's, or one set): a sheet that holds none
  // prints with the defaults.
  std::optional<PageMargins> margins;
  // A sheet that holds no margins writes the defaults, as every program does for a new sheet, unless
  // it was read from a file that had none: a round trip adds none.
  bool write_default_margins = true;
  int32_t zoom = 100;  // percent, kMinPrintZoom..kMaxPrintZoom, used unless fit_to_pages
  bool fit_to_pages = false;
  int32_t fit_wide = 1, fit_tall = 1;  // pages; 0: as many as it takes
  // Page numbers start at first_page_number unless they are automatic.
  bool auto_first_page_number = true;
  int32_t first_page_number = 1;
  // Header and footer scripts as files hold them ("&LLeft&CCentre&RRight"); the even and first ones
  // count with their flags.
  std::string header, footer, even_header, even_footer, first_header, first_footer;
  bool different_odd_even = false, different_first = false;
  bool scale_with_document = true, align_with_margins = true;
  bool print_gridlines = false, print_headings = false;
  bool center_horizontally = false, center_vertically = false;
  bool over_then_down = false;  // the page order; down, then over when false
  // The rest of a sheet part's pageSetup: printed in black and white, in draft quality, comments as
  // a PrintCommentsType value (0 in place, 1 none, 2 at the sheet's end), errors as a PrintErrorsType
  // value (0 blank, 1 dash, 2 displayed, 3 #N/A), copies, print quality in dots per inch (0: none
  // held), the custom paper's size as files write it ("210mm", "8.5in"; "" for none).
  bool black_and_white = false, print_draft = false;
  int32_t print_comments = 1, print_errors = 2;
  int32_t copies = 1, print_quality = 0;
  // The printer's vertical resolution where a file gives one of its own (0: the horizontal one's).
  int32_t vertical_quality = 0;
  std::string paper_width, paper_height;
  // The print area ("A1:F20", areas joined by ',') and the rows ("$1:$2") and columns ("$A:$B")
  // printed on every page, without the sheet's name; "" for none.
  std::string print_area, print_title_rows, print_title_columns;

  bool operator==(const PageSetup& o) const;
  bool operator!=(const PageSetup& o) const { return !(*this == o); }
  // Nothing but the defaults (whether default margins are written aside).
  bool is_default() const;
};

constexpr int32_t kMinPrintZoom = 10;
constexpr int32_t kMaxPrintZoom = 400;
constexpr double kMaxMarginInches = 49;   // each margin, 0 to this
constexpr int32_t kPaperSizeCount = 120;  // PaperSizeType values 0..119
constexpr int32_t kPaperCustom = 119;
constexpr size_t kMaxHeaderFooterLength = kMaxHeaderFooterUnits;  // UTF-16 units (text_limits.h)

// Cuts a header or footer script (UTF-8) to kMaxHeaderFooterLength units, never within a character.
void cut_header_footer(std::string& script);

// The paperSize code of a file for a PaperSizeType value, 0 for one a file has no code of; and back
// (-1 for a code of no PaperSizeType).
int32_t paper_code_of(int32_t paper_size);
int32_t paper_size_of_code(int32_t code);
// A custom paper's size as files write it: a number and a unit ("210mm", "8.5in").
bool is_paper_measure(std::string_view text);

// Throws EngineError (of the argument named) for a value outside what the fields hold.
void check_page_setup(const PageSetup& p);

// The areas of a print area text ("A1:B2,$D$1:$E$4", each optionally after a sheet's name and '!').
// Throws EngineError naming the text when it is not one.
std::vector<Area> parse_print_areas(std::string_view text);
// The parts of a list of areas joined by ',' (outside quoted sheet names).
std::vector<std::string> split_area_list(std::string_view text);
// A print area or title text with every reference absolute ("A1:B2,C3" is "$A$1:$B$2,$C$3", "1:2"
// is "$1:$2"), as print ranges set from Python are kept. Throws as parse_print_areas.
std::string absolute_areas(std::string_view text);
// A print area or title text with each of its areas moved as `move` moves it (false: the area
// goes): the parts that do not move keep their text (as does a part that is no area), the others
// are written absolute.
std::string moved_areas(std::string_view text, const std::function<bool(Area&)>& move);
// A list of areas without the sheet names before them ("'Data'!$A$1:$B$2,Data!C3" is "$A$1:$B$2,C3").
std::string without_sheet_names(std::string_view text);
// The rows ("$1:$2") or columns ("$A:$C") of a print title text; false when it is not one of them.
bool parse_title_rows(std::string_view text, int32_t& first, int32_t& last);
bool parse_title_columns(std::string_view text, int32_t& first, int32_t& last);
// The print titles of a defined name's text ("'Data'!$1:$1,'Data'!$A:$A"): the rows and the columns
// parts, in the forms above; false when a part is neither.
bool split_print_titles(std::string_view text, std::string& rows, std::string& columns);

// A header or footer script split into its left, centre and right sections ("&L", "&C", "&R";
// text before any of them is the centre's), and joined back.
struct HeaderFooterSections {
  std::string left, center, right;
};
HeaderFooterSections split_header_footer(std::string_view script);
std::string join_header_footer(const HeaderFooterSections& s);

// Walks a header or footer script: `text(piece)` for each run of plain text, `code(c, rest)` for
// each code: '&' and the character c after it ("&&", a literal '&', is c '&'; a '&' that ends the
// script is text). `code` returns how many characters of `rest` (the script after the code) are
// its argument, skipped then: a font's name and style in quotes, a size's further digits, a colour.
template <class Text, class Code>
void scan_header_footer(std::string_view script, Text text, Code code) {
  size_t start = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '&' || i + 1 >= script.size()) continue;
    if (i > start) text(script.substr(start, i - start));
    const size_t taken = code(script[i + 1], script.substr(i + 2));
    i = std::min(script.size(), i + 1 + taken);
    start = i + 1;
  }
  if (start < script.size()) text(script.substr(start));
}

// A script without its picture codes (&G), as a file without the pictures holds it.
std::string without_header_footer_pictures(std::string_view script);

// What a header or footer prints: texts, and the codes that stand for something printed, each in
// the font it is printed in (HeaderFooterCommandType's values).
enum class HeaderFooterCommandType : int32_t {
  Text = 0,
  CurrentPage = 1,
  PageCount = 2,
  CurrentDate = 3,
  CurrentTime = 4,
  SheetName = 5,
  FileName = 6,
  FilePath = 7,
  Picture = 8,
};
struct HeaderFooterCommand {
  HeaderFooterCommandType type = HeaderFooterCommandType::Text;
  std::string text;  // of a Text command
  Font font;
};
// The commands of a script, fonts starting from `base`. Font codes change the font of what follows
// ("&\"Arial,Bold\"", "&12", &B, &I, &U, &E, &S, &X, &Y, "&KFF0000"); a section code (&L, &C, &R)
// starts again from `base`; "&&" is an '&'.
std::vector<HeaderFooterCommand> header_footer_commands(std::string_view script, const Font& base);

// The paper's width and height in inches as it prints, turned with the orientation: the custom size
// the sheet holds, else the size of its paper (0 by 0 for a paper of no known size).
struct PaperExtent {
  double width = 0, height = 0;
};
PaperExtent printed_paper_extent(const PageSetup& p);

}  // namespace engine
