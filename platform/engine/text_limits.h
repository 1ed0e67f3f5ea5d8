// The lengths of texts that the file formats limit, counted as they count them: in UTF-16 units (a
// character beyond U+FFFF is two). The setters that take such a text and the writers that save it
// count it here, and say "units" in their messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ascii.h"
#include "engine/errors.h"

namespace engine {

constexpr size_t kMaxSheetNameUnits = 31;
constexpr size_t kMaxDefinedNameUnits = 255;
constexpr size_t kMaxNameCommentUnits = 255;
constexpr size_t kMaxHeaderFooterUnits = 255;
constexpr size_t kMaxFormulaUnits = 8192;  // a formula's text without its '='
constexpr size_t kMaxCellTextUnits = 32767;
constexpr size_t kMaxHyperlinkUnits = 2079;  // a hyperlink's address and its screen tip
constexpr size_t kMaxFontNameUnits = 31;
constexpr size_t kMaxFormatCodeUnits = 255;
// A conditional format's text is a string literal of its formula, which holds 255 characters.
constexpr size_t kMaxRuleTextUnits = 255;
constexpr size_t kMaxValidationTitleUnits = 32;
constexpr size_t kMaxValidationTextUnits = 255;  // a validation's messages and formulas

// A validation's formula as its limit counts it: a list given as its text inside its quotes.
inline std::string_view validation_formula_counted(std::string_view f) {
  return f.size() >= 2 && f.front() == '"' && f.back() == '"' ? f.substr(1, f.size() - 2) : f;
}

// The UTF-16 units of UTF-8 text: one per character, two for a character of four bytes.
inline size_t utf16_units(std::string_view utf8) {
  size_t n = 0;
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// The length of the longest start of `utf8` that holds at most `limit` units, never splitting a
// character.
inline size_t prefix_within_units(std::string_view utf8, size_t limit) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
    if (n > limit) return i;
  }
  return utf8.size();
}

inline std::string grouped_number(size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "The header of sheet 'A' is 272 units long; a file holds at most 255" (EngineError, Argument).
[[noreturn]] inline void throw_too_long(std::string_view item, size_t units, size_t limit) {
  std::string what(item);
  if (!what.empty()) what[0] = ascii_upper(what[0]);
  throw_argument(what + " is " + grouped_number(units) + " units long; a file holds at most " + grouped_number(limit));
}

// Refuses `text` for `item` when it is longer than `limit` units.
inline void check_units(std::string_view item, std::string_view text, size_t limit) {
  if (text.size() <= limit) return;  // fewer bytes than the limit are fewer units too
  if (const size_t n = utf16_units(text); n > limit) throw_too_long(item, n, limit);
}

// A formula's text as given (with or without its '='), against kMaxFormulaUnits.
inline void check_formula_units(std::string_view item, std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  check_units(item, text, kMaxFormulaUnits);
}

// Refuses an edit (InvalidOperation) after which `item` would be the formula `text` (with its '='),
// longer than kMaxFormulaUnits; `edit` names it ("Cannot shift the cells").
inline void refuse_shifted_formula(std::string_view item, std::string_view text, const char* edit = "shift") {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.size() <= kMaxFormulaUnits) return;
  if (const size_t n = utf16_units(text); n > kMaxFormulaUnits)
    throw_invalid("Cannot " + std::string(edit) + " the cells: " + std::string(item) + " would be " + grouped_number(n) +
                  " units long; a file holds at most " + grouped_number(kMaxFormulaUnits));
}

}  // namespace engine
