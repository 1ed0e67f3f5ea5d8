/*
 * Builds the JSON text by plain concatenation, with no JSON library. The set borders are gathered
 * into a fragment first, which the final expression then places among the other members. Enums go
 * out as their integer values, and texts rely on json_text for their quotes, since none are added
 * here.
 */
#include "engine/style_json.h"

#include <cstdio>

#include "engine/json_text.h"

namespace engine {

namespace {

std::string json_color(const Color& c, const Workbook& book) {
  char buffer[16];
  // The quotes are part of the format, so a colour and a bare null can be inserted alike.
  std::snprintf(buffer, sizeof buffer, "\"#%08X\"", book.shown_argb(c));
  return c.is_automatic() ? "null" : buffer;
}

std::string json_number(double value) {
  char buffer[32];
  // Up to 15 significant digits without trailing zeros: 11.0 gives 11, and 0.1 stays 0.1.
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

}  // namespace

std::string style_json(const Style& s, const Workbook& book) {
  // Paired by index with s.borders.sides, so the order must match and each side needs a name.
  const char* sides[] = {"Bottom", "DiagonalDown", "DiagonalUp", "Left", "Right", "Top"};
  std::string borders;
  for (size_t i = 0; i < kCellBorderSides; ++i) {
    const BorderLine& line = s.borders.sides[i];
    if (!line.is_set())
      continue;
    // Tests the text, not i, because unset sides are skipped.
    if (!borders.empty())
      borders += ",";
    borders += std::string("\"") + sides[i] + "\":{\"LineStyle\":" + std::to_string(int(line.style)) +
               ",\"Color\":" + json_color(line.color, book) + "}";
  }
  const Font& f = s.font;
  const Alignment& a = s.alignment;
  return "{\"Name\":" + (s.name.empty() ? std::string("null") : json_text(s.name)) +
         ",\"Number\":" + std::to_string(s.number) + ",\"Custom\":" + json_text(s.custom) +
         ",\"Font\":{\"Name\":" + json_text(f.name) + ",\"Size\":" + json_number(f.size) +
         ",\"IsBold\":" + (f.bold ? "true" : "false") + ",\"IsItalic\":" + (f.italic ? "true" : "false") +
         ",\"Underline\":" + std::to_string(int(f.underline)) + ",\"Color\":" + json_color(f.color, book) + "}" +
         ",\"Pattern\":" + std::to_string(int(s.fill.pattern)) +
         ",\"ForegroundColor\":" + json_color(s.fill.foreground, book) +
         ",\"BackgroundColor\":" + json_color(s.fill.background, book) + ",\"Borders\":{" + borders + "}" +
         ",\"HorizontalAlignment\":" + std::to_string(int(a.horizontal)) +
         ",\"VerticalAlignment\":" + std::to_string(int(a.vertical)) +
         ",\"IsTextWrapped\":" + (a.wrap_text ? "true" : "false") + ",\"IndentLevel\":" + std::to_string(a.indent) +
         ",\"RotationAngle\":" + std::to_string(a.rotation) + ",\"IsLocked\":" + (s.locked ? "true" : "false") +
         ",\"IsFormulaHidden\":" + (s.formula_hidden ? "true" : "false") + "}";
}

}  // namespace engine
