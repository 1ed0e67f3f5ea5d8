// A sheet's rows and columns: unit conversions, heights and widths, hidden lines and outline
// groups.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/number_format.h"
#include "engine/workbook.h"
#include "engine/worksheet_internal.h"

namespace engine {

// Converts row and column sizes between points, pixels and widths in characters, and keeps each
// line's size, hidden state and outline level. Rows have single entries by number, while columns
// are kept in runs of equal settings; a line with no entry, or with a negative size in it, takes
// the sheet's standard size. Hiding a line leaves its stored size alone, so only the view_ methods
// answer 0 for it. Methods that hide or show rows tell the workbook when a row's state really
// changed.
int row_points_to_pixels(double points) { return int(std::lround(points * 96.0 / 72.0)); }
double row_pixels_to_points(int pixels) { return double(pixels) * 72.0 / 96.0; }
// Below one character a width is its share of the first character's pixels, padding and all.
int column_width_to_pixels(double width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (width <= 0) return 0;
  // The two branches meet at width 1, where both give kFirst pixels.
  return width < 1 ? int(std::lround(width * kFirst)) : int(std::lround(width * kDigitPixels)) + kCellPaddingPixels;
}
// The inverse of column_width_to_pixels for whole pixels: kFirst pixels take the second branch and
// give exactly 1.
double column_pixels_to_width(int pixels) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (pixels <= 0) return 0;
  return pixels < kFirst ? pixels / double(kFirst) : (pixels - kCellPaddingPixels) / double(kDigitPixels);
}
// A width of whole pixels (one set, or fitted) is written to 1/256 of a character, as spreadsheet
// programs write one; another (a file's, read as written) is the file's own width, to 15 digits,
// so that it is written back as it was read: the fewest digits that read back as this width.
double file_column_width(double width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (width <= 0) return 0;
  // From width 1 up the padding is left out, which does not matter here: it is a whole number of
  // pixels, and only wholeness is tested.
  const double pixels = width < 1 ? width * kFirst : width * kDigitPixels;
  if (std::fabs(pixels - std::round(pixels)) < 1e-7)
    return std::floor(column_width_to_pixels(width) / double(kDigitPixels) * 256) / 256;
  const double file = width < 1 ? pixels / kDigitPixels : width + double(kCellPaddingPixels) / kDigitPixels;
  for (int digits = 1; digits < 17; ++digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, file);
    const double shorter = std::strtod(text, nullptr);
    // Each shorter text is tried by reading it back the way a file is read; when none gives this
    // very width, the unshortened number is returned.
    if (column_width_of_file(shorter) == width) return shorter;
  }
  return file;
}
double default_width_of_base(int32_t base_characters) {
  // Integer division makes this the next multiple of 8 strictly above the sum: 61 pixels become
  // 64, but 64 become 72.
  const int pixels = ((base_characters * kDigitPixels + kCellPaddingPixels) / 8 + 1) * 8;
  return std::round(column_pixels_to_width(pixels) * 100) / 100;
}

double column_width_of_file(double file_width) {
  constexpr int kFirst = kDigitPixels + kCellPaddingPixels;
  if (file_width <= 0) return 0;
  // A width of whole pixels, as the writer writes one (to 1/256 of a character), is those pixels.
  const int pixels = int(std::lround(file_width * kDigitPixels));
  // Exact comparison works because file_column_width cuts to 1/256 by the same arithmetic. With a
  // digit of 7 pixels, 9.140625 * 7 rounds to 64, and 64 / 7 cut to 1/256 is 9.140625 again, so
  // the column is 64 pixels wide.
  if (std::floor(pixels / double(kDigitPixels) * 256) / 256 == file_width) return column_pixels_to_width(pixels);
  return file_width * kDigitPixels < kFirst ? file_width * kDigitPixels / kFirst
                                            : file_width - double(kCellPaddingPixels) / kDigitPixels;
}

namespace {

void check_size(double v, double max, const char* what) {
  // NaN fails both comparisons, so isfinite is what refuses it. Zero and max themselves are
  // accepted.
  if (!std::isfinite(v) || v < 0 || v > max)
    throw_out_of_range(std::string(what) + " must be between 0 and " + std::to_string(int(max)) + ", not " + number_as_given(v));
}

}  // namespace

void Worksheet::set_standard_row_height(double points) {
  check_size(points, kMaxRowHeight, "A row height");
  check_attached();
  standard_height_ = points;
  standard_height_matched_ = points == 15;
}

void Worksheet::set_standard_column_width(double width) {
  check_size(width, kMaxColumnWidth, "A column width");
  check_attached();
  standard_width_ = width;
}

void Worksheet::set_base_column_width(int32_t characters) {
  check_size(characters, kMaxColumnWidth, "A base column width");
  check_attached();
  base_width_ = characters;
}

// Null when the row has no entry. An entry may exist only for a style, a level or a hidden state,
// so callers still have to test height >= 0.
const RowInfo* Worksheet::row_info(int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

const ColumnInfo* Worksheet::column_info(int32_t column) const { return columns_.find(column); }

double Worksheet::row_height(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->height >= 0 ? i->height : standard_height_;
}

double Worksheet::view_row_height(int32_t row) const { return is_row_hidden(row) ? 0 : row_height(row); }

void Worksheet::set_row_height(int32_t row, double points) {
  check_row(row);
  check_size(points, kMaxRowHeight, "A row height");
  check_attached();
  rows_[row].height = points;
}

bool Worksheet::has_row_height(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->height >= 0;
}

// The row follows the standard height again, later changes of it included, while its other
// settings stay. Setting the present standard height instead would fix the row at that number.
void Worksheet::clear_row_height(int32_t row) {
  check_row(row);
  check_attached();
  auto it = rows_.find(row);
  if (it != rows_.end()) it->second.height = -1;
}

double Worksheet::column_width(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i && i->width >= 0 ? i->width : standard_width_;
}

double Worksheet::view_column_width(int32_t column) const { return is_column_hidden(column) ? 0 : column_width(column); }

namespace {
// Points of a column width (characters), as the sheet shows it.
double width_points(double width) { return row_pixels_to_points(column_width_to_pixels(width)); }
}  // namespace

// Counts every line at the standard size, then corrects for the lines that have entries, so the
// work grows with the entries and not with the span. Rows 0 to 9 at a standard of 15 start at 150;
// a hidden row 3 takes off 15, and row 5 at height 30 adds 15.
double Worksheet::lines_extent(bool rows, int32_t first, int32_t last) const {
  if (last < first) return 0;
  const double standard = rows ? standard_row_height() : width_points(standard_column_width());
  double total = standard * (double(last) - first + 1);
  if (rows) {
    for (auto it = rows_.lower_bound(first); it != rows_.end() && it->first <= last; ++it)
      total += view_row_height(it->first) - standard;
  } else {  // a run of columns of equal settings at once
    for (auto it = columns_.from(first); it != columns_.end() && it->first <= last; ++it) {
      // A run may reach beyond the lines asked for, so it is clipped first. Its columns share
      // their settings, so the width of one serves for the whole stretch.
      const int32_t from = std::max(first, it->first), to = std::min(last, it->second.last);
      total += (width_points(view_column_width(from)) - standard) * (double(to) - from + 1);
    }
  }
  return total;
}

void Worksheet::set_column_width(int32_t column, double width) {
  check_column(column);
  check_size(width, kMaxColumnWidth, "A column width");
  check_attached();
  columns_.update(column, column, [&](ColumnInfo& i) { i.width = width; });
}

void Worksheet::set_column_settings(int32_t first, int32_t last, const ColumnInfo& info) {
  check_column(first);
  check_column(last);
  if (first > last)
    throw_argument("Invalid columns: the first (" + std::to_string(first) + ") is after the last (" +
                   std::to_string(last) + ")");
  // -1 means no width of its own; check_size refuses other negative widths.
  if (info.width != -1) check_size(info.width, kMaxColumnWidth, "A column width");
  if (info.outline_level > kMaxOutlineLevel)
    throw_invalid("Cannot group columns beyond " + std::to_string(kMaxOutlineLevel) + " outline levels");
  wb().styles().get(info.style);
  check_attached();
  columns_.set(first, last, info);
}

bool Worksheet::is_row_hidden(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i && i->hidden;
}

bool Worksheet::is_column_hidden(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i && i->hidden;
}

void Worksheet::set_rows_hidden(int32_t row, int32_t count, bool hidden) {
  check_span(row, count, true);
  check_attached();
  bool changed = false;
  for (int32_t r = row; r < row + count; ++r) {
    // Indexing creates an entry for a row that had none, and tidy below takes it away again if it
    // holds nothing but defaults. The old state has to be compared before it is overwritten.
    changed = changed || rows_[r].hidden != hidden;
    rows_[r].hidden = hidden;
    tidy(rows_, r);
  }
  if (changed) wb().rows_shown_changed(id_);  // SUBTOTAL of 101 to 111 leaves hidden rows out
}

namespace {
// A column hidden at no width (as files keep one) is shown again at the standard width.
void set_column_hidden(ColumnInfo& i, bool hidden) {
  // Tested before hidden is overwritten: only a column that was hidden gives up its width of 0,
  // and one already shown at 0 keeps it.
  if (!hidden && i.hidden && i.width == 0) i.width = -1;
  i.hidden = hidden;
}
}  // namespace

void Worksheet::set_columns_hidden(int32_t column, int32_t count, bool hidden) {
  check_span(column, count, false);
  check_attached();
  columns_.update(column, column + count - 1, [&](ColumnInfo& i) { set_column_hidden(i, hidden); });
}

// Grouping passes a delta of 1 and ungrouping -1; all sets the level to 0 whatever it was.
// Grouping rows 2 to 4 as hidden raises their levels by one, hides them and marks row 5 as
// collapsed. Ungrouping changes levels only, so hidden lines stay hidden.
void Worksheet::group(bool rows, int32_t first, int32_t last, int delta, bool hidden, bool all) {
  if (rows)
    check_row(first), check_row(last);
  else
    check_column(first), check_column(last);
  if (first > last)
    throw_argument(std::string("Invalid ") + (rows ? "rows" : "columns") + ": the first (" + std::to_string(first) +
                   ") is after the last (" + std::to_string(last) + ")");
  check_attached();
  // The whole range is tested before any level changes, so a refused grouping leaves no part of it
  // raised.
  bool deepest = false;
  if (delta > 0 && rows)
    for (int32_t i = first; i <= last && !deepest; ++i) deepest = row_outline_level(i) >= kMaxOutlineLevel;
  else if (delta > 0)
    for (auto it = columns_.from(first); it != columns_.end() && it->first <= last && !deepest; ++it)
      deepest = it->second.info.outline_level >= kMaxOutlineLevel;
  if (deepest)
    throw_invalid(std::string("Cannot group ") + (rows ? "rows" : "columns") + " beyond " +
                  std::to_string(kMaxOutlineLevel) + " outline levels");
  bool shown_changed = false;
  auto apply = [&](auto& info) {
    // Held at 0 because the level is stored unsigned: -1 would become 255.
    int l = all ? 0 : std::max(0, int(info.outline_level) + delta);
    info.outline_level = uint8_t(l);
    if (delta > 0 && hidden && !info.hidden) info.hidden = shown_changed = true;
  };
  if (rows) {
    for (int32_t i = first; i <= last; ++i) {
      apply(rows_[i]);
      tidy(rows_, i);
    }
    if (shown_changed) wb().rows_shown_changed(id_);
  } else
    columns_.update(first, last, apply);
  int32_t max = rows ? kMaxRow : kMaxColumn;
  // The collapsed mark belongs to the line just after the group, so a group that ends at the
  // sheet's last line gets none.
  if (delta > 0 && hidden && last < max) {
    if (rows)
      rows_[last + 1].collapsed = true;
    else
      columns_.update(last + 1, last + 1, [](ColumnInfo& i) { i.collapsed = true; });
  }
}

void Worksheet::group_rows(int32_t first, int32_t last, bool hidden) { group(true, first, last, 1, hidden, false); }
void Worksheet::ungroup_rows(int32_t first, int32_t last, bool all) { group(true, first, last, -1, false, all); }
void Worksheet::group_columns(int32_t first, int32_t last, bool hidden) { group(false, first, last, 1, hidden, false); }
void Worksheet::ungroup_columns(int32_t first, int32_t last, bool all) { group(false, first, last, -1, false, all); }

int Worksheet::row_outline_level(int32_t row) const {
  check_row(row);
  const RowInfo* i = row_info(row);
  return i ? i->outline_level : 0;
}

int Worksheet::column_outline_level(int32_t column) const {
  check_column(column);
  const ColumnInfo* i = column_info(column);
  return i ? i->outline_level : 0;
}

int Worksheet::max_row_outline_level() const {
  int m = 0;
  for (const auto& [k, i] : rows_) m = std::max(m, int(i.outline_level));
  return m;
}

int Worksheet::max_column_outline_level() const {
  int m = 0;
  for (const auto& [first, run] : columns_) m = std::max(m, int(run.info.outline_level));
  return m;
}

// Sets the mark alone and hides or shows no line; set_group_detail does both together.
void Worksheet::set_collapsed(bool rows, int32_t index, bool collapsed) {
  if (rows) {
    check_row(index);
    rows_[index].collapsed = collapsed, tidy(rows_, index);
  } else {
    check_column(index);
    columns_.update(index, index, [&](ColumnInfo& i) { i.collapsed = collapsed; });
  }
}

namespace {

// The rows (or columns) of the group that holds `index` at its level, and that level (0: none).
struct GroupSpan {
  int level = 0;
  int32_t first = 0, last = 0;
};
GroupSpan group_span(const Worksheet& ws, bool rows, int32_t index) {
  auto lv = [&](int32_t i) { return rows ? ws.row_outline_level(i) : ws.column_outline_level(i); };
  GroupSpan g{lv(index), index, index};
  if (g.level == 0) return g;
  const int32_t max = rows ? kMaxRow : kMaxColumn;
  while (g.first > 0 && lv(g.first - 1) >= g.level) --g.first;
  while (g.last < max && lv(g.last + 1) >= g.level) ++g.last;
  return g;
}

}  // namespace

// Reads the mark that group and set_group_detail leave on the line after the group. At the sheet's
// edge there is no such line, so the hidden state of the line asked about decides.
bool Worksheet::is_in_collapsed_group(bool rows, int32_t index) const {
  const GroupSpan g = group_span(*this, rows, index);
  if (g.level == 0) return false;
  if (g.last < (rows ? kMaxRow : kMaxColumn)) {
    if (rows) {
      const RowInfo* info = row_info(g.last + 1);
      return info != nullptr && info->collapsed;
    }
    const ColumnInfo* info = column_info(g.last + 1);
    return info != nullptr && info->collapsed;
  }
  return rows ? is_row_hidden(index) : is_column_hidden(index);
}

// Hides or shows the full span found by group_span, nested groups included, and sets the mark
// after it to match. A line outside any group changes nothing.
void Worksheet::set_group_detail(bool rows, int32_t index, bool show) {
  check_attached();
  const GroupSpan g = group_span(*this, rows, index);
  if (g.level == 0) return;
  const int32_t max = rows ? kMaxRow : kMaxColumn;
  const int32_t first = g.first, last = g.last;
  if (rows) {
    bool changed = false;
    for (int32_t i = first; i <= last; ++i) {
      // hidden equal to show means that this row is about to flip: hidden and to be shown, or
      // shown and to be hidden.
      changed = changed || rows_[i].hidden == show;
      rows_[i].hidden = !show, tidy(rows_, i);
    }
    if (changed) wb().rows_shown_changed(id_);
  } else
    columns_.update(first, last, [&](ColumnInfo& i) { set_column_hidden(i, !show); });
  if (last < max) {
    if (rows)
      rows_[last + 1].collapsed = !show, tidy(rows_, last + 1);
    else
      columns_.update(last + 1, last + 1, [&](ColumnInfo& i) { i.collapsed = !show; });
  }
}

}  // namespace engine
