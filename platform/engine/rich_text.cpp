// Runs of a cell's rich text counted in UTF-16 units, split, changed and joined.
#include "engine/rich_text.h"

#include <string>
#include <string_view>

#include "engine/errors.h"
#include "engine/text_limits.h"

namespace engine {

namespace {

// The cell's text; an EngineError when it holds none (a formula's text result is no text of its own).
std::string_view cell_text(const Worksheet& sheet, int32_t row, int32_t column) {
  const Cell* cell = sheet.find_cell(row, column);
  if (!cell || cell->has_formula() || cell->value.type() != CellType::String)
    throw_invalid("The cell " + cell_name(row, column) + " holds no text: runs of characters are runs of a text value");
  return cell->value.as_string();
}

// The byte at which `units` UTF-16 units of the text end; npos when that cuts a character in two.
size_t byte_at(std::string_view text, size_t units) {
  const size_t at = prefix_within_units(text, units);
  return utf16_units(text.substr(0, at)) == units ? at : std::string::npos;
}

// What a run changed here states of its font: its name, size, colour and family as every run of a
// file does, and each other part that is on or differs from the cell's font, so that the run reads
// back as it is.
uint16_t stated_parts(const Font& run, const Font& cell) {
  uint16_t parts = kFontName | kFontSize | kFontColor | kFontFamily;
  if (run.bold || cell.bold) parts |= kFontBold;
  if (run.italic || cell.italic) parts |= kFontItalic;
  if (run.underline != Underline::None || cell.underline != Underline::None) parts |= kFontUnderline;
  if (run.is_strikeout() || cell.is_strikeout()) parts |= kFontStrike;
  if (run.script != ScriptType::None || cell.script != ScriptType::None) parts |= kFontScript;
  if (run.scheme != FontScheme::None || cell.scheme != FontScheme::None) parts |= kFontScheme;
  if (run.charset != cell.charset || run.charset_stated) parts |= kFontCharset;
  return parts;
}

// The runs the cell's text shows in: its rich text's, else one run of the whole text in its font.
std::vector<TextRun> shown_runs(const Worksheet& sheet, int32_t row, int32_t column) {
  const std::string_view text = cell_text(sheet, row, column);
  if (const std::vector<TextRun>* runs = sheet.text_runs(row, column)) return *runs;
  return {TextRun{std::string(text), sheet.style(row, column).font, 0}};
}

// The runs split so that one starts at byte `at`.
void split_at(std::vector<TextRun>& runs, size_t at) {
  size_t begin = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const size_t end = begin + runs[i].text.size();
    if (at > begin && at < end) {
      TextRun tail = runs[i];
      tail.text = runs[i].text.substr(at - begin);
      runs[i].text.resize(at - begin);
      runs.insert(runs.begin() + long(i) + 1, std::move(tail));
      return;
    }
    begin = end;
  }
}

}  // namespace

std::vector<CharacterRun> character_runs(const Worksheet& sheet, int32_t row, int32_t column) {
  std::vector<CharacterRun> out;
  const std::vector<TextRun>* runs = sheet.text_runs(row, column);
  if (!runs) return out;
  size_t start = 0;
  for (const TextRun& run : *runs) {
    const size_t length = utf16_units(run.text);
    if (length) out.push_back({start, length, run.font});
    start += length;
  }
  return out;
}

void check_character_run(const Worksheet& sheet, int32_t row, int32_t column, size_t start, size_t length) {
  const std::string_view text = cell_text(sheet, row, column);
  const size_t units = utf16_units(text);
  const std::string run = "The run of characters from " + std::to_string(start) + " for " + std::to_string(length);
  if (start > units || length > units - start)
    throw_out_of_range(run + " is not within the text of " + cell_name(row, column) + ", of " + std::to_string(units) +
                       " characters");
  if (byte_at(text, start) == std::string::npos || byte_at(text, start + length) == std::string::npos)
    throw_argument(run + " cuts a character of " + cell_name(row, column) + " in two (a pair of UTF-16 units)");
}

Font character_font(const Worksheet& sheet, int32_t row, int32_t column, size_t start) {
  const std::vector<TextRun> runs = shown_runs(sheet, row, column);
  size_t at = 0;
  for (const TextRun& run : runs) {
    at += utf16_units(run.text);
    if (start < at) return run.font;
  }
  return runs.back().font;
}

void change_character_font(Worksheet& sheet, int32_t row, int32_t column, size_t start, size_t length,
                           const std::function<void(Font&)>& change) {
  check_character_run(sheet, row, column, start, length);
  const std::string_view text = cell_text(sheet, row, column);
  const size_t first = byte_at(text, start), last = byte_at(text, start + length);
  std::vector<TextRun> runs = shown_runs(sheet, row, column);
  split_at(runs, first);
  split_at(runs, last);
  const Font& cell_font = sheet.style(row, column).font;
  size_t begin = 0;
  std::vector<TextRun> joined;
  for (TextRun& run : runs) {
    const size_t end = begin + run.text.size();
    if (begin >= first && end <= last && first < last) {
      change(run.font);
      run.stated = run.font == cell_font ? 0 : stated_parts(run.font, cell_font);
    }
    begin = end;
    if (!joined.empty() && joined.back().font == run.font && joined.back().stated == run.stated)
      joined.back().text += run.text;
    else
      joined.push_back(std::move(run));
  }
  if (joined.size() == 1 && joined[0].stated == 0) joined.clear();
  sheet.set_text_runs(row, column, std::move(joined));
}

void set_character_runs(Worksheet& sheet, int32_t row, int32_t column, const std::vector<CharacterRun>& runs) {
  for (const CharacterRun& run : runs) check_character_run(sheet, row, column, run.start, run.length);
  sheet.set_text_runs(row, column, {});
  for (const CharacterRun& run : runs)
    change_character_font(sheet, row, column, run.start, run.length, [&](Font& f) { f = run.font; });
}

}  // namespace engine
