// A sheet's page setup as the sheet part holds it: printOptions, pageMargins, pageSetup and
// headerFooter (sheetPr's fitToPage is with the sheet's properties; read in
// sheet_page_setup_read.cpp).
#include <cctype>

#include "engine/xlsx/settings_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace {

void write_page_setup(XmlWriter& out, const Worksheet& ws, const PageSetup& p) {
  out.start("pageSetup");
  // The scale, the pages to fit and the first page number are written as held whether or not the
  // flag that makes them count is set (fitToPage, useFirstPageNumber).
  write_bound(out, kPageSetupBinding, p, bound::OfSheet{ws.name()});
  out.end();
}

void write_header_footer(XmlWriter& out, const Worksheet& ws, const PageSetup& p) {
  static constexpr const char* kNames[] = {"the header", "the footer", "the even page header",
                                           "the even page footer", "the first page header", "the first page footer"};
  bool any = bound_set(kHeaderFooterBinding, p);
  for (const auto& [name, text] : kHeaderFooterScripts) any = any || !(p.*text).empty();
  if (!any) return;
  out.start("headerFooter");
  write_bound(out, kHeaderFooterBinding, p);
  for (size_t i = 0; i < std::size(kHeaderFooterScripts); ++i) {
    const std::string& text = p.*kHeaderFooterScripts[i].second;
    if (text.empty()) continue;
    const std::string script = without_header_footer_pictures(text);
    const auto item = [&] { return sheet_item(ws, kNames[i]); };
    check_length(item, script, kMaxHeaderFooterLength);
    naming(item, [&] { out.element(kHeaderFooterScripts[i].first, script, Text::Escaped, ""); });
  }
  out.end();
}

}  // namespace

namespace bound {

// A paper without a code (0) is written as none.
void write_paper_size(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (const int32_t code = paper_code_of(p.paper_size); code > 0 && !at_declared_default(b, code)) out.int_attr(b.name, code);
}

namespace {

void write_paper_measure(XmlWriter& out, const BoundSpec& b, const std::string& text, const OfSheet& sheet) {
  if (text.empty()) return;
  if (!is_paper_measure(text))
    throw_argument("The paper " + std::string(b.name.substr(5)) + " of sheet '" + std::string(sheet.sheet) + "' is \"" + text +
                   "\", which is no size like \"210mm\" or \"8.5in\"");
  out.attr(b.name, text);
}

}  // namespace

void write_paper_height(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet) {
  write_paper_measure(out, b, p.paper_height, sheet);
}

void write_paper_width(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet& sheet) {
  write_paper_measure(out, b, p.paper_width, sheet);
}

// Written while the page numbers are not automatic.
void write_first_page_number(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (!p.auto_first_page_number || !at_declared_default(b, p.first_page_number)) out.int_attr(b.name, p.first_page_number);
}

void write_orientation(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (!p.orientation_unstated) out.attr(b.name, p.printer_orientation ? "default" : p.landscape ? "landscape"
                                                                                                : "portrait");
}

void write_horizontal_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (p.print_quality > 0) out.int_attr(b.name, p.print_quality);
}

// The vertical resolution as the horizontal one where it is the same.
void write_vertical_dpi(XmlWriter& out, const BoundSpec& b, const PageSetup& p, const OfSheet&) {
  if (p.vertical_quality > 0 || p.print_quality > 0) out.int_attr(b.name, p.vertical_quality > 0 ? p.vertical_quality : p.print_quality);
}

}  // namespace bound

void write_print_settings(XmlWriter& out, const Worksheet& ws) {
  const PageSetup& p = ws.page_setup();
  const bool setup = !p.is_default();
  if (bound_set(kPrintOptionsBinding, p)) {
    out.start("printOptions");
    write_bound(out, kPrintOptionsBinding, p);
    out.end();
  }
  // A sheet that holds no margins writes the defaults, unless it was read from a file without any.
  if (p.margins || p.write_default_margins) {
    out.start("pageMargins");
    write_bound(out, kPageMarginsBinding, p.margins ? *p.margins : PageMargins());
    out.end();
  }
  if (setup) write_page_setup(out, ws, p);
  write_header_footer(out, ws, p);
}

}  // namespace engine::files::xlsx
