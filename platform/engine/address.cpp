/*
 * Converts between zero-based positions or areas and their A1 text, and builds areas from numbers
 * after range checks. Parsing goes in steps: split_cell separates letters from digits, column_of
 * and row_of turn them into indexes, and the public parsers compare those with the sheet limits
 * before narrowing to int32_t. The helpers signal trouble with -1 or a value that is too large,
 * which leaves the choice between an Argument and an ArgumentOutOfRange error to the parsers. No
 * state is kept between calls.
 */
#include "engine/address.h"
#include "engine/ascii.h"

#include "engine/errors.h"

namespace engine {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Splits "$AB$12" into the letters and the digits; both may be empty. false if anything else.
bool split_cell(std::string_view s, std::string_view& letters, std::string_view& digits) {
  size_t i = 0;
  // A '$' is skipped without being recorded, so "$B$7" and "B7" split alike. A lone "$" also
  // passes, with both parts empty, so callers must test for emptiness themselves.
  if (i < s.size() && s[i] == '$') ++i;
  size_t l0 = i;
  while (i < s.size() && is_letter(s[i])) ++i;
  letters = s.substr(l0, i - l0);
  if (i < s.size() && s[i] == '$') ++i;
  size_t d0 = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  digits = s.substr(d0, i - d0);
  // True only when the whole text was consumed: "A1B" stops at index 2 of 3 and is refused.
  return i == s.size();
}

// Column index of letters, -1 beyond 16383 (or empty / too long).
int64_t column_of(std::string_view letters) {
  // Three letters can still give an index up to 18277 ("ZZZ"), so callers compare the result with
  // kMaxColumn as well.
  if (letters.empty() || letters.size() > 3) return -1;
  int64_t v = 0;
  // The letters count from 1 to 26 with no zero: "AB" gives 1 * 26 + 2 = 28, hence index 27.
  for (char c : letters) v = v * 26 + (ascii_upper(c) - 'A' + 1);
  return v - 1;
}

// Row index of digits, -1 if empty or leading zero, a large value when beyond the sheet.
int64_t row_of(std::string_view digits) {
  // The length test wins over the leading zero: nine or more digits give INT64_MAX even when the
  // first is '0'. Up to eight digits cannot overflow, and "1048577" gives 1048576, which callers
  // find to be past kMaxRow.
  if (digits.empty() || digits[0] == '0' || digits.size() > 8) return digits.size() > 8 ? INT64_MAX : -1;
  int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v - 1;
}

}  // namespace

void throw_row_out_of_range(int64_t row) {
  throw_out_of_range("Row index " + std::to_string(row) + " is out of range: rows are 0 to " +
                     std::to_string(kMaxRow));
}

void throw_column_out_of_range(int64_t column) {
  throw_out_of_range("Column index " + std::to_string(column) + " is out of range: columns are 0 to " +
                     std::to_string(kMaxColumn));
}

Area make_area(int64_t first_row, int64_t first_column, int64_t last_row, int64_t last_column) {
  // Range comes before order, so a reversed area that also leaves the sheet gets the range error.
  // These checks also make the casts to int32_t below lossless.
  check_cell(first_row, first_column);
  check_cell(last_row, last_column);
  if (first_row > last_row)
    throw_argument("Invalid area: the first row (" + std::to_string(first_row) + ") is after the last row (" +
                   std::to_string(last_row) + ")");
  if (first_column > last_column)
    throw_argument("Invalid area: the first column (" + std::to_string(first_column) +
                   ") is after the last column (" + std::to_string(last_column) + ")");
  return {int32_t(first_row), int32_t(first_column), int32_t(last_row), int32_t(last_column)};
}

Area area_from_size(int64_t first_row, int64_t first_column, int64_t total_rows, int64_t total_columns) {
  check_cell(first_row, first_column);
  if (total_rows < 1) throw_out_of_range("The number of rows must be at least 1, not " + std::to_string(total_rows));
  if (total_columns < 1)
    throw_out_of_range("The number of columns must be at least 1, not " + std::to_string(total_columns));
  // The first row counts as one of the total, hence the -1: from row 1048575 one row fits and two
  // do not.
  if (first_row + total_rows - 1 > kMaxRow)
    throw_out_of_range(std::to_string(total_rows) + " rows from row " + std::to_string(first_row) +
                       " go beyond the last row " + std::to_string(kMaxRow));
  if (first_column + total_columns - 1 > kMaxColumn)
    throw_out_of_range(std::to_string(total_columns) + " columns from column " + std::to_string(first_column) +
                       " go beyond the last column " + std::to_string(kMaxColumn));
  return {int32_t(first_row), int32_t(first_column), int32_t(first_row + total_rows - 1),
          int32_t(first_column + total_columns - 1)};
}

std::string column_name(int32_t column) {
  std::string s;
  int64_t c = int64_t(column) + 1;
  while (c > 0) {
    // Subtracting 1 before dividing makes up for the missing zero digit. Column 27 starts as c =
    // 28: remainder 1 gives 'B', c becomes 1 and puts 'A' in front, so the name is "AB".
    int64_t r = (c - 1) % 26;
    s.insert(s.begin(), char('A' + r));
    c = (c - 1) / 26;
  }
  return s;
}

int32_t parse_column_name(std::string_view name) {
  for (char c : name)
    if (!is_letter(c)) throw_argument("Invalid column name " + quoted(name));
  int64_t c = column_of(name);
  // The loop above has refused other characters, so -1 now means an empty name or one of more than
  // three letters, and the two get different errors.
  if (c < 0) {
    if (name.empty()) throw_argument("Invalid column name \"\"");
    throw_out_of_range("Column " + quoted(name) + " is beyond the last column XFD");
  }
  if (c > kMaxColumn) throw_out_of_range("Column " + quoted(name) + " is beyond the last column XFD");
  return int32_t(c);
}

std::string cell_name(int32_t row, int32_t column) { return column_name(column) + std::to_string(int64_t(row) + 1); }

std::string area_name(const Area& a) {
  if (a.is_single_cell()) return cell_name(a.first_row, a.first_column);
  return cell_name(a.first_row, a.first_column) + ":" + cell_name(a.last_row, a.last_column);
}

bool try_parse_cell_name(std::string_view name, CellPos& out) {
  std::string_view letters, digits;
  if (!split_cell(name, letters, digits) || letters.empty() || digits.empty()) return false;
  int64_t c = column_of(letters), r = row_of(digits);
  if (c < 0 || c > kMaxColumn || r < 0 || r > kMaxRow) return false;
  // Written only after all the checks, so a failed call leaves out as it was.
  out = {int32_t(r), int32_t(c)};
  return true;
}

CellPos parse_cell_name(std::string_view name) {
  std::string_view letters, digits;
  // A leading zero counts as malformed here, so row_of below cannot return -1 and only the upper
  // limit of the row needs a test.
  if (!split_cell(name, letters, digits) || letters.empty() || digits.empty() || digits[0] == '0')
    throw_argument("Invalid cell name " + quoted(name) + ": expected column letters and a row number, as \"B7\"");
  int64_t c = column_of(letters), r = row_of(digits);
  if (c < 0 || c > kMaxColumn) throw_out_of_range("Invalid cell name " + quoted(name) + ": the last column is XFD");
  if (r > kMaxRow) throw_out_of_range("Invalid cell name " + quoted(name) + ": the last row is 1048576");
  return {int32_t(r), int32_t(c)};
}

Area parse_area(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    CellPos p = parse_cell_name(text);
    return Area::cell(p.row, p.column);
  }
  // The first colon divides the text; a second one would stay in b, where split_cell refuses it.
  std::string_view a = text.substr(0, colon), b = text.substr(colon + 1);
  std::string_view la, da, lb, db;
  if (!split_cell(a, la, da) || !split_cell(b, lb, db))
    throw_argument("Invalid area " + quoted(text) + ": expected two cell names, as \"A1:C3\"");
  // split_cell accepts halves that lack a part, so the empty parts decide the form. A mix such as
  // "A:B2" matches neither short form and reaches parse_cell_name, which refuses "A".
  if (da.empty() && db.empty() && !la.empty() && !lb.empty()) {  // whole columns "A:C"
    int32_t c1 = parse_column_name(la), c2 = parse_column_name(lb);
    if (c1 > c2) throw_argument("Invalid area " + quoted(text) + ": the first column is after the last");
    return {0, c1, kMaxRow, c2};
  }
  if (la.empty() && lb.empty() && !da.empty() && !db.empty()) {  // whole rows "2:5"
    int64_t r1 = row_of(da), r2 = row_of(db);
    // The digits are not empty here, so -1 means a leading zero, as in "0:5".
    if (r1 < 0 || r2 < 0) throw_argument("Invalid area " + quoted(text));
    if (r1 > kMaxRow || r2 > kMaxRow) throw_out_of_range("Invalid area " + quoted(text) + ": the last row is 1048576");
    if (r1 > r2) throw_argument("Invalid area " + quoted(text) + ": the first row is after the last");
    return {int32_t(r1), 0, int32_t(r2), kMaxColumn};
  }
  CellPos p = parse_cell_name(a), q = parse_cell_name(b);
  // Rows and columns are tested separately: "B1:A2" is refused although its rows are in order.
  if (p.row > q.row || p.column > q.column)
    throw_argument("Invalid area " + quoted(text) + ": the first cell must be above and left of the last");
  return {p.row, p.column, q.row, q.column};
}

std::vector<std::string_view> split_references(std::string_view text) {
  std::vector<std::string_view> out;
  bool in_quotes = false;
  size_t start = 0;
  // Runs one step past the end so that the last part is added without a comma after it. An empty
  // text therefore gives one empty part.
  for (size_t i = 0; i <= text.size(); ++i) {
    // A doubled quote inside a sheet name flips the flag twice and so leaves it unchanged.
    if (i < text.size() && text[i] == '\'') in_quotes = !in_quotes;
    if (i == text.size() || (text[i] == ',' && !in_quotes)) {
      // The parts are views into text, whose characters must outlive the returned vector.
      std::string_view part = text.substr(start, i - start);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      out.push_back(part);
      start = i + 1;
    }
  }
  return out;
}

std::string area_address(const Area& a) {
  bool whole_columns = a.first_row == 0 && a.last_row == kMaxRow;
  bool whole_rows = a.first_column == 0 && a.last_column == kMaxColumn;
  // The full sheet meets both conditions, so it takes neither short form and is written as
  // "A1:XFD1048576".
  if (whole_columns && !whole_rows) return column_name(a.first_column) + ":" + column_name(a.last_column);
  if (whole_rows && !whole_columns) return std::to_string(a.first_row + 1) + ":" + std::to_string(a.last_row + 1);
  return area_name(a);
}

}  // namespace engine
