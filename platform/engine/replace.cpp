/*
 * Replaces text or values in cells in two passes: a walk gathers the cells to change, and only
 * then are they written, so no walk meets a value the same edit has put in. Both replace forms go
 * through replace_in, which works on a list of sheets. It shares text_hits with
 * replace_with_values, so both pass over formulas and non-text cells. replace_values matches on
 * values instead and does its own walk.
 */
#include "engine/replace.h"

#include "engine/ascii.h"
#include "engine/errors.h"
#include "engine/workbook.h"

namespace engine {

namespace {

const Area kWholeSheet{0, 0, kMaxRow, kMaxColumn};

// The places of the placeholder in a text.
std::vector<size_t> places(std::string_view text, std::string_view placeholder, const ReplaceOptions& options) {
  // These own the lowered bytes that hay and needle view, so they must live as long as the views.
  // Lowering ASCII letters keeps every byte's position, so the places found hold for the original
  // text too.
  std::string lowered_text, lowered_needle;
  std::string_view hay = text, needle = placeholder;
  if (!options.case_sensitive) {
    hay = lowered_text = ascii_lower(text);
    needle = lowered_needle = ascii_lower(placeholder);
  }
  std::vector<size_t> out;
  if (options.match_entire) {
    if (hay == needle) out.push_back(0);
    return out;
  }
  // The search resumes after the whole match: "aa" in "aaa" gives only place 0. An empty needle
  // would never advance, which is why callers run check_placeholder first.
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size()))
    out.push_back(at);
  return out;
}

struct Hit {
  CellPos at;
  // A copy, so that it does not depend on the cell once writing starts.
  std::string was;
  std::vector<size_t> found;
};

// The text cells without a formula of a sheet where the placeholder stands, in row order. A sheet
// without cells costs no walk.
std::vector<Hit> text_hits(const Worksheet& sheet, std::string_view placeholder, const ReplaceOptions& options) {
  std::vector<Hit> hits;
  if (sheet.cell_count() == 0) return hits;
  sheet.for_each_cell(kWholeSheet, [&](int32_t row, int32_t column, const Cell& cell) {
    if (cell.has_formula() || cell.value.type() != CellType::String) return;
    const std::string_view was = cell.value.as_string();
    std::vector<size_t> found = places(was, placeholder, options);
    if (!found.empty()) hits.push_back({{row, column}, std::string(was), std::move(found)});
  });
  return hits;
}

void check_placeholder(std::string_view placeholder) {
  if (placeholder.empty()) throw_argument("The text to replace must not be empty");
}

// The hits of every sheet are found first; a text cell without a formula takes any value, so the
// changes that follow cannot refuse half way.
size_t replace_in(const std::vector<Worksheet*>& sheets, std::string_view placeholder, const ReplaceBy& by,
                  const ReplaceOptions& options) {
  check_placeholder(placeholder);
  std::vector<std::vector<Hit>> hits;
  hits.reserve(sheets.size());
  for (Worksheet* sheet : sheets) hits.push_back(text_hits(*sheet, placeholder, options));
  std::string text;
  bool made = false;
  size_t changed = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    for (const Hit& hit : hits[i]) {
      // One match as long as the text means the placeholder is the whole text, even without
      // match_entire.
      if (by.whole != nullptr && hit.found.size() == 1 && hit.was.size() == placeholder.size()) {
        sheets[i]->set_value(hit.at.row, hit.at.column, *by.whole);
        ++changed;
        continue;
      }
      // A flag of its own, since the text made may itself be empty.
      if (!made) {
        text = by.text ? by.text() : std::string();
        made = true;
      }
      std::string now;
      size_t done = 0;
      // With "-" replaced by "+" in "a-b-c", places 1 and 3 add "a+" and "b+", and the append
      // after the loop adds the tail "c".
      for (size_t place : hit.found) {
        now.append(hit.was, done, place - done).append(text);
        done = place + placeholder.size();
      }
      now.append(hit.was, done, std::string::npos);
      sheets[i]->set_value(hit.at.row, hit.at.column, CellValue::string(now));
      ++changed;
    }
  }
  return changed;
}

std::vector<Worksheet*> sheets_of(Workbook& book) {
  std::vector<Worksheet*> out;
  for (size_t i = 0; i < book.sheet_count(); ++i) out.push_back(&book.sheet(i));
  return out;
}

}  // namespace

size_t replace(Workbook& book, std::string_view placeholder, const ReplaceBy& by, const ReplaceOptions& options) {
  return replace_in(sheets_of(book), placeholder, by, options);
}

size_t replace(Worksheet& sheet, std::string_view placeholder, const ReplaceBy& by, const ReplaceOptions& options) {
  return replace_in({&sheet}, placeholder, by, options);
}

size_t replace_with_values(Workbook& book, std::string_view placeholder, const std::vector<CellValue>& values,
                           bool vertical) {
  check_placeholder(placeholder);
  ReplaceOptions entire;
  entire.match_entire = true;
  struct Write {
    Worksheet* sheet;
    CellPos at;
    size_t item;
  };
  std::vector<Write> writes;
  for (Worksheet* sheet : sheets_of(book)) {
    for (const Hit& hit : text_hits(*sheet, placeholder, entire)) {
      // With no values nothing is written and the placeholder stays.
      for (size_t i = 0; i < values.size(); ++i) {
        const int64_t row = hit.at.row + (vertical ? int64_t(i) : 0);
        const int64_t column = hit.at.column + (vertical ? 0 : int64_t(i));
        // Later items lie further out still, so the rest are dropped.
        if (row > kMaxRow || column > kMaxColumn) break;
        const CellPos at{int32_t(row), int32_t(column)};
        Area array;
        // An array formula filling just this one cell may be overwritten; a larger one refuses the
        // edit.
        if (sheet->array_area(at.row, at.column, array) && !Area::cell(at.row, at.column).contains(array))
          throw_invalid("Cannot change part of the array formula in " + sheet->name() + "!" + area_name(array) +
                        " (nothing was replaced)");
        writes.push_back({sheet, at, i});
      }
    }
  }
  // Writes run in the order gathered, so where the values of two hits overlap the later hit's
  // stay.
  for (const Write& w : writes) w.sheet->set_value(w.at.row, w.at.column, values[w.item]);
  return writes.size();
}

size_t replace_values(Workbook& book, const std::function<bool(const CellValue&)>& matches, const CellValue& now) {
  std::vector<std::pair<Worksheet*, CellPos>> hits;
  for (Worksheet* sheet : sheets_of(book))
    sheet->for_each_cell(kWholeSheet, [&](int32_t row, int32_t column, const Cell& cell) {
      if (!cell.has_formula() && matches(cell.value)) hits.push_back({sheet, {row, column}});
    });
  for (const auto& hit : hits) hit.first->set_value(hit.second.row, hit.second.column, now);
  return hits.size();
}

}  // namespace engine
