/*
 * Searches a worksheet for the first cell that meets a key, a style or a formula text. A search
 * first collects candidate positions, cuts them at the start cell and sorts them into search
 * order, then tests them one by one until one matches. In find, a Finder applies the style and
 * chooses between formula, value and comment, handing text keys to a TextMatcher, which uses ICU
 * for regular expressions. find_formula shares the candidate order but compares lowered formula
 * text directly. Both return no position when nothing matches, and bad keys are refused by
 * exceptions.
 */
#include "engine/find.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

namespace {

// A regular expression over UTF-8 texts. ICU's matcher keeps its backtracking on the heap, within
// a limit, and stops after a number of steps: a long text (a cell holds up to 32,767 characters) or
// a pattern that backtracks without end is refused, never a crash or a search without end.
constexpr int32_t kRegexStepLimit = 2000;  // steps of the matcher, of the order of a millisecond each

// Owns one compiled ICU pattern and one text handle reused from match to match. Matching changes
// both, so an object serves one match at a time, and copying is disabled because two owners would
// close the same handles.
class Regex {
 public:
  Regex(std::string_view pattern, bool case_sensitive) : pattern_(pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, pattern.data(), int64_t(pattern.size()), &status);
    UParseError where;
    // ICU functions do nothing once status holds a failure, so the steps can run in sequence and
    // be judged together at the end.
    if (U_SUCCESS(status)) regex_ = uregex_openUText(text, case_sensitive ? 0 : UREGEX_CASE_INSENSITIVE, &where, &status);
    utext_close(text);
    if (U_SUCCESS(status)) uregex_setTimeLimit(regex_, kRegexStepLimit, &status);
    if (U_FAILURE(status)) {
      // The destructor does not run for an object whose constructor throws, so a pattern already
      // opened must be closed here.
      if (regex_) uregex_close(regex_);
      throw_argument("The search key \"" + pattern_ + "\" is not a valid regular expression.");
    }
  }
  ~Regex() {
    // The pattern is closed before the text handle it was last pointed at.
    uregex_close(regex_);
    utext_close(subject_);
  }
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool matches(std::string_view text, LookAt look_at) {
    UErrorCode status = U_ZERO_ERROR;
    // Passing the previous handle lets ICU reuse it; the first call passes null and gets a new
    // one. The handle refers to the caller's bytes without copying them, so they need to last just
    // for this call.
    subject_ = utext_openUTF8(subject_, text.data(), int64_t(text.size()), &status);
    uregex_setUText(regex_, subject_, &status);
    bool found = false;
    switch (look_at) {
    // A start of -1 means ICU's whole region. This form needs the pattern to cover the entire
    // text, while lookingAt is tied to the start alone.
    case LookAt::EntireContent: found = uregex_matches64(regex_, -1, &status); break;
    case LookAt::StartWith: found = uregex_lookingAt64(regex_, -1, &status); break;
    case LookAt::Contains: found = uregex_find64(regex_, 0, &status); break;
    case LookAt::EndWith:
      // Matches from the left, each after the one before, until one ends where the text does.
      for (bool more = uregex_find64(regex_, 0, &status); more && U_SUCCESS(status); more = uregex_findNext(regex_, &status))
        if (uregex_end64(regex_, 0, &status) == int64_t(text.size())) {
          found = true;
          break;
        }
      break;
    }
    // One check covers the calls above. A match stopped by the limit is reported as an error and
    // never passed off as "not found".
    if (U_FAILURE(status))
      throw_invalid("The search key \"" + pattern_ + "\" takes too long to match a text of " + std::to_string(text.size()) +
                    " bytes");
    return found;
  }

 private:
  std::string pattern_;
  URegularExpression* regex_ = nullptr;
  UText* subject_ = nullptr;
};

// How a text key meets the text of a cell.
class TextMatcher {
 public:
  // The plain key is lowered once here and the texts as they come. The regular expression gets the
  // key as written, since lowering would turn \D into \d and change its meaning; ICU's flag
  // handles case there.
  TextMatcher(std::string_view key, const FindOptions& o)
      : key_(o.case_sensitive ? key : ascii_lower(key)), look_at_(o.look_at), case_sensitive_(o.case_sensitive) {
    if (o.regex) regex_ = std::make_unique<Regex>(key, o.case_sensitive);
  }

  bool matches(std::string_view text) const {
    if (regex_) return regex_->matches(text, look_at_);
    // The lowered text is kept in a local because subject is only a view into it. A case-sensitive
    // search skips the copy.
    const std::string lowered = case_sensitive_ ? std::string() : ascii_lower(text);
    const std::string_view subject = case_sensitive_ ? text : std::string_view(lowered);
    switch (look_at_) {
    case LookAt::EntireContent: return subject == key_;
    case LookAt::StartWith: return subject.compare(0, key_.size(), key_) == 0;
    case LookAt::EndWith:
      // The size test guards the subtraction. For "total" and the key "al", the comparison starts
      // at 5 - 2 = 3.
      return subject.size() >= key_.size() && subject.compare(subject.size() - key_.size(), key_.size(), key_) == 0;
    case LookAt::Contains: break;
    }
    return subject.find(key_) != std::string_view::npos;
  }

 private:
  std::string key_;
  LookAt look_at_;
  bool case_sensitive_;
  std::unique_ptr<Regex> regex_;
};

// The number a whole text spells (strtod's grammar), if any. Only a text whose first character past
// spaces and a sign is a digit or a point can spell a finite one: no other is copied to be read.
std::optional<double> spelled_number(std::string_view text) {
  // Skips leading spaces and one sign just to look at the character that follows: in " -3.5" the
  // index stops at the 3. The conversion below still reads the text from its start.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double number = std::strtod(copy.c_str(), &end);
  // The conversion must stop at the terminator, so "12abc" and "12 " are refused, as is a lone
  // ".", where nothing is converted. "1e999" overflows to infinity and is refused too, while
  // strtod's hexadecimal form makes "0x10" 16.
  if (end == nullptr || *end != '\0' || !std::isfinite(number)) return std::nullopt;
  return number;
}

// A key that is no text against a value.
bool value_matches(const CellValue& key, const CellValue& value, bool type_sensitive) {
  if (key.is_numeric() && value.is_numeric()) {
    // Dates are numeric, so a key of 45000 finds a date with that serial unless the search is type
    // sensitive. Then both must be dates or neither.
    if (type_sensitive && (key.type() == CellType::DateTime) != (value.type() == CellType::DateTime)) return false;
    return key.as_double() == value.as_double();
  }
  if (key.type() == CellType::Bool && value.type() == CellType::Bool) return key.as_bool() == value.as_bool();
  if (key.type() == CellType::Error && value.type() == CellType::Error) return key.as_error() == value.as_error();
  // A number key also finds text spelling the same number, so 5 matches the text "5.0". A
  // type-sensitive search turns this off.
  if (!type_sensitive && key.is_numeric() && value.type() == CellType::String) {
    std::optional<double> spelled = spelled_number(value.as_string());
    return spelled && *spelled == key.as_double();
  }
  return false;
}

// Tests one cell at a time against the key and options. The sheet and options are held by
// reference and must outlive it. text_ is set just for a text key, and the methods below use its
// absence to tell the other keys apart.
class Finder {
 public:
  Finder(Worksheet& sheet, const CellValue& key, const FindOptions& o) : sheet_(sheet), key_(key), options_(o) {
    if (key.type() == CellType::String)
      text_ = std::make_unique<TextMatcher>(key.as_string(), o);
    else if (o.look_in == LookIn::Comments)
      throw_argument("Comments are searched for text only");
  }

  bool matches(int32_t row, int32_t column) {
    const Cell* stored = sheet_.find_cell(row, column);
    // The style is an extra condition beside the key, and a cell that is not stored cannot meet
    // it.
    if (options_.style && (stored == nullptr || !sheet_.style(row, column).same_format(*options_.style))) return false;
    if (key_.is_empty()) return true;  // by style alone
    const bool has_formula = stored != nullptr && stored->has_formula();
    switch (options_.look_in) {
    case LookIn::Comments: {
      const long index = sheet_.comment_index(row, column);
      // The comment is found by position, so its cell need not be stored when no style is asked
      // for.
      return index >= 0 && text_->matches(sheet_.comment(size_t(index)).note);
    }
    // A key that is no text finds nothing here, because formula_matches needs text_.
    case LookIn::OnlyFormulas: return has_formula && formula_matches(row, column);
    case LookIn::ValuesExcludeFormulaCell: return stored != nullptr && !has_formula && value_matches_at(row, column);
    case LookIn::Formulas:
      // On a formula cell a text key is matched with the formula and not its result, while a
      // number, boolean or error key is compared with the result. Cells without a formula go on to
      // the value test below.
      if (has_formula) return text_ ? formula_matches(row, column) : value_matches_at(row, column);
      break;
    case LookIn::Values:
    case LookIn::OriginalValues: break;
    }
    return stored != nullptr && value_matches_at(row, column);
  }

 private:
  bool formula_matches(int32_t row, int32_t column) const { return text_ && text_->matches(sheet_.formula(row, column)); }
  bool value_matches_at(int32_t row, int32_t column) {
    const CellValue value = sheet_.value(row, column);
    if (value.is_empty()) return false;
    if (!text_) return value_matches(key_, value, options_.type_sensitive);
    if (value.type() == CellType::String) return text_->matches(value.as_string());
    // Values that are not strings are matched by their shown text, so a number displayed as
    // "1,234.50" can be found by "1,234". A type-sensitive text search skips them.
    return !options_.type_sensitive && text_->matches(sheet_.string_value(row, column));
  }

  Worksheet& sheet_;
  CellValue key_;
  const FindOptions& options_;
  std::unique_ptr<TextMatcher> text_;
};

// Whether a comes before b in the order of a search forward.
bool earlier(const CellPos& a, const CellPos& b, bool by_rows) {
  if (by_rows) return a < b;
  // Column order, with rows breaking ties. The comparison is strict, as std::sort requires.
  return a.column != b.column ? a.column < b.column : a.row < b.row;
}

// The cells a search looks at, in its order: the stored cells of the area, or for comments the
// cells holding one; after the start cell only, when there is one.
std::vector<CellPos> candidates(const Worksheet& sheet, const FindOptions& o) {
  std::vector<CellPos> cells;
  if (o.look_in == LookIn::Comments) {
    for (const Comment& c : sheet.comments())
      if (o.area.contains(c.cell.row, c.cell.column)) cells.push_back(c.cell);
  } else {
    sheet.for_each_cell(o.area, [&](int32_t row, int32_t column, const Cell&) { cells.push_back(CellPos{row, column}); });
  }
  if (o.after) {
    const CellPos start = *o.after;
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                               [&](const CellPos& p) {
                                 // Drops the start cell and what lies before it in the direction
                                 // of travel, so the search does not wrap around. Going forward by
                                 // rows after B2, A3 stays and A2 goes; going backward it is the
                                 // reverse.
                                 return p == start || (o.backward ? earlier(start, p, o.by_rows) : earlier(p, start, o.by_rows));
                               }),
                cells.end());
  }
  // Sorting makes the result independent of the order in which comments or cells were collected,
  // and supplies the column order when by_rows is off.
  std::sort(cells.begin(), cells.end(), [&](const CellPos& a, const CellPos& b) { return earlier(a, b, o.by_rows); });
  if (o.backward) std::reverse(cells.begin(), cells.end());
  return cells;
}

}  // namespace

std::optional<CellPos> find(Worksheet& sheet, const CellValue& key, const FindOptions& options) {
  make_area(options.area.first_row, options.area.first_column, options.area.last_row, options.area.last_column);
  if (key.is_empty() && !options.style) throw_argument("A search needs a key or a style");
  CellValue searched = key;
  // A text key such as "12" becomes the number 12 and is then compared as a number. A key with a
  // leading space stays text, although spelled_number alone would accept it.
  if (options.convert_numeric && key.type() == CellType::String && !key.as_string().empty() &&
      !std::isspace(static_cast<unsigned char>(key.as_string()[0])))
    if (std::optional<double> number = spelled_number(key.as_string())) searched = CellValue::number(*number);
  Finder finder(sheet, searched, options);
  // The positions are a finished list before the first test, so cells are evaluated outside the
  // sheet's own walk over them.
  for (const CellPos& cell : candidates(sheet, options))
    if (finder.matches(cell.row, cell.column)) return cell;
  return std::nullopt;
}

std::optional<CellPos> find_formula(const Worksheet& sheet, std::string_view text, bool contains,
                                    std::optional<CellPos> after) {
  std::string key = ascii_lower(text);
  if (key.empty()) throw_argument(contains ? "The text to find is empty"
                                           : "The formula to find is empty");
  // An exact search accepts the formula with or without its equals sign: "SUM(A1)" becomes
  // "=sum(a1)". A partial search must not add it, or text from the middle of a formula would no
  // longer be found.
  if (!contains && key[0] != '=') key.insert(key.begin(), '=');
  // Only the start cell is set; area, direction and row or column order stay at FindOptions'
  // defaults.
  FindOptions order;
  order.after = after;
  for (const CellPos& cell : candidates(sheet, order)) {
    const Cell* stored = sheet.find_cell(cell.row, cell.column);
    if (stored == nullptr || !stored->has_formula()) continue;
    // The whole formula is lowered, including quoted text within it, so ="A" and ="a" count as the
    // same formula.
    const std::string formula = ascii_lower(sheet.formula(cell.row, cell.column));
    if (contains ? formula.find(key) != std::string::npos : formula == key) return cell;
  }
  return std::nullopt;
}

}  // namespace engine
