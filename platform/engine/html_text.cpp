// Runs of text and a cell's text as HTML.
#include "engine/html_text.h"

#include <cstdio>

#include "engine/number_format.h"

namespace engine {

std::string runs_html(const std::vector<TextRun>& runs, const Workbook& wb, bool html5) {
  std::string out;
  for (const TextRun& run : runs) {
    const Font& f = run.font;
    char colour[16];
    // The mask drops the alpha byte: 0xFF336699 is written as #336699.
    std::snprintf(colour, sizeof colour, "#%06X", unsigned(wb.shown_argb(f.color) & 0xFFFFFF));
    std::string style = "font-family:" + f.name + ";font-size:" + number_to_text(f.size) + "pt;color:" + colour;
    if (f.bold)
      style += ";font-weight:bold";
    if (f.italic)
      style += ";font-style:italic";
    const bool under = f.underline != Underline::None;
    // Both lines go into one declaration, "underline line-through", because a second
    // text-decoration would replace the first.
    if (under || f.is_strikeout())
      style += std::string(";text-decoration:") + (under ? "underline" : "") + (under && f.is_strikeout() ? " " : "") +
               (f.is_strikeout() ? "line-through" : "");
    if (f.script != ScriptType::None)
      style += f.script == ScriptType::Superscript ? ";vertical-align:super" : ";vertical-align:sub";
    std::string name = html5 ? "span" : "Font";
    out += "<" + name + (html5 ? " style=\"" : " Style=\"");
    // The style stands inside double quotes, so a quote in the font name would end the attribute
    // early.
    for (char c : style)
      out += c == '"' ? std::string("&quot;") : std::string(1, c);
    out += "\">";
    for (char c : run.text) {
      // Working byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80
      // or above, so none matches a case and they are copied in order.
      switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += c; break;
      }
    }
    out += "</" + name + ">";
  }
  return out;
}

// Rich text keeps the font of each run; other text becomes a single run in the font of the cell's
// style. An empty text returns before any element is written.
std::string cell_html(Worksheet& sheet, int32_t row, int32_t column, bool html5) {
  if (const std::vector<TextRun>* runs = sheet.text_runs(row, column))
    return runs_html(*runs, sheet.workbook(), html5);
  const std::string text = sheet.string_value(row, column);
  if (text.empty())
    return text;
  return runs_html({TextRun{text, sheet.style(row, column).font}}, sheet.workbook(), html5);
}

}  // namespace engine
