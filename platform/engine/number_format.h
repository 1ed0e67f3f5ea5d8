// Number formats: a number as text, the format codes of cells and of TEXT, and numbers read back
// from text.
#pragma once

#include <string>
#include <string_view>

#include "engine/datetime.h"

namespace engine {

// A number as a spreadsheet turns it into text: at most 15 significant digits, scientific notation
// ("1E+15", "1E-05") outside 1E-4 .. 1E+15.
std::string number_to_text(double v);
// The shortest text that reads back as the same double ("0.30000000000000004", "1E+20"); "0" for
// infinities and NaN, as number_to_text.
std::string number_to_exact_text(double v);
// Every digit of a number, as a text file writes it: the shortest digits that read back as the
// same double, in the decimal form from 1E-4 up to 1E+15 and wherever it is no longer than the
// scientific one, else in the scientific one ("100000", "0.30000000000000004", "12345678901234568",
// "1E-05", "1.2345678901234568E+17"); "0" for zero, infinities and NaN. The
// text goes into `buf`, of kNumberDigitsSize bytes; the result is its end.
constexpr size_t kNumberDigitsSize = 32;
char* write_number_digits(double v, char* buf);
// A number as a refusal names the value it was given: its shortest exact text, "NaN", "Infinity" or
// "-Infinity" (never rounded into a value the rule allows).
std::string number_as_given(double v);

enum class RoundMode { HalfAway,
                       Up,
                       Down };  // Up is away from zero, Down toward zero
// Rounds to `digits` decimals (negative: to tens, hundreds, ...) on the number's 15-digit decimal
// form, so that 2.675 rounds to 2.68 as it is written; where the 15 digits hold no more decimals,
// the number is those digits (1/3 to 15 decimals is 0.333333333333333).
double round_decimal(double v, int digits, RoundMode mode = RoundMode::HalfAway);

// A number as General shows it in a cell and in TEXT: in 11 characters and its sign (Excel's export
// shows -12345.67891), in the decimal form where it holds as many significant digits as the
// scientific one ("1.234567891", "0.000000001"), else in the scientific one ("1E+11", "1.23457E-05").
std::string general_text(double v);

// Formats a number with a format code, parsed once by the grammar of codes: up to four sections
// (positive or by condition; negative; zero; text), colours, conditions, quoted, escaped and plain
// text, the placeholders "0 # ?", the decimal point, thousands separators and scaling commas,
// percent, scientific "E+ E- e+ e-", fractions, dates and times with elapsed units anywhere,
// currency and locale prefixes ("[$€-407]") and General. false when the number cannot be shown with
// it (a negative date). A negative elapsed time ("[h]:mm") is shown with its sign, as TEXT shows it,
// or, `in_cell`, only where its one field is the elapsed unit ("[hh]", "[s]"), as a cell shows it.
bool format_number(double v, std::string_view format, DateSystem system, std::string& out, bool in_cell = false);
// Formats a text value (a boolean as "TRUE" or "FALSE" too): the text section of the code, or the
// text itself.
std::string format_text(std::string_view text, std::string_view format);
// Whether the format (its first section) shows dates or times.
bool is_date_format(std::string_view format);

// What the format (its first section) shows a number as: General, text ("@"), a number, a date (a
// date with a time included), a time alone, a fraction ("# ?/?") or in scientific notation.
enum class NumberCategory { General,
                            Text,
                            Number,
                            Date,
                            Time,
                            Fraction,
                            Scientific };
NumberCategory number_category(std::string_view format);

// A number's text (as the engine writes it, with '.' and ',') with the workbook's separators.
std::string with_separators(const std::string& text, char32_t decimal, char32_t group);

// A number as its format shows it, for a calculation with the precision as displayed: 1.26 as
// "0.0" is 1.3, 0.126 as "0%" is 0.13. A number shown as General, text, a date, a time or in a form
// that reads back as no number keeps its full precision.
double as_displayed(double v, std::string_view format, DateSystem system);

// Reads a number from text as a spreadsheet does when it needs one: "12", " -1.5e3 ", "1,234.5",
// "50%", "$12.50", "(7)", dates "2024-03-01", "3/1/2024", "15-Mar-2024", "15 March 2024", "March 15,
// 2024", "Mar-2024" (English month names; "1900-02-29" is serial 60 of the 1900 system), times
// "13:30", "1:30:15 PM", and a date followed by a time; with a `year`, "3/1" is a date of that year.
// false if the text is no number.
bool parse_number_text(std::string_view text, DateSystem system, double& out, int year = 0);

}  // namespace engine
