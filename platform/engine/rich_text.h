// The runs of a cell's rich text as the API counts them: in UTF-16 units of the cell's text, each
// run in a font of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/workbook.h"

namespace engine {

// A run of characters of a cell's text, from `start` for `length` UTF-16 units, in `font`.
struct CharacterRun {
  size_t start = 0, length = 0;
  Font font;
};

// The runs of a cell's rich text; empty when the cell holds no text or a text of one font.
std::vector<CharacterRun> character_runs(const Worksheet& sheet, int32_t row, int32_t column);

// Refuses a run that is not within the cell's text (an EngineError that names the cell): the cell
// holds no text, the run ends past it, or one of its ends cuts a character of two units.
void check_character_run(const Worksheet& sheet, int32_t row, int32_t column, size_t start, size_t length);

// The font the character at `start` shows in (the last character's for a run at the text's end).
Font character_font(const Worksheet& sheet, int32_t row, int32_t column, size_t start);

// Changes the font of a run of the cell's text (checked as check_character_run checks it): the
// runs it cuts are split, and `change` changes the font of each run within it. Runs that end up in
// the cell's font and alike runs side by side join; a text all in the cell's font holds no runs.
void change_character_font(Worksheet& sheet, int32_t row, int32_t column, size_t start, size_t length,
                           const std::function<void(Font&)>& change);

// The cell's runs made anew: its whole text in the cell's font, then each run in its font, in order
// (a later one over an earlier one). Every run is checked before the first change.
void set_character_runs(Worksheet& sheet, int32_t row, int32_t column, const std::vector<CharacterRun>& runs);

}  // namespace engine
