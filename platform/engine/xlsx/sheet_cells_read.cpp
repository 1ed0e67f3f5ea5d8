// The sheet parts, each read once here as it inflates, in pieces: the columns' settings and the
// rows' styles go into the sheet before its cells, the cells into it as they come, through its
// loading door; the rest of the part goes to the sheet's items (sheet_read.cpp).
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "engine/datetime.h"
#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/part_tokens.h"
#include "engine/xlsx/sheet_cells_read.h"

namespace engine::files::xlsx {

namespace {

// A number as a cell's text writes it: blanks around it and a '+' allowed; false for other text.
bool number_of_text(const std::string& text, double& v, bool& out_of_range) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && xml_space(*b)) ++b;
  while (e > b && xml_space(e[-1])) --e;
  if (b < e && *b == '+') ++b;
  out_of_range = false;
  if (b == e) return false;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec == std::errc::result_out_of_range) {
    // Too small: zero, as strtod gives it; too large: no double holds it.
    errno = 0;
    v = std::strtod(std::string(b, e).c_str(), nullptr);
    out_of_range = errno == ERANGE && std::isinf(v);
    return end == e;
  }
  // "inf" and "nan" are no numbers of a cell.
  return ec == std::errc() && end == e && std::isfinite(v);
}

// A whole number of the digits a cell's text writes (blanks around them, a sign) from 2^53 on,
// where doubles hold only some, that Int64 holds: true with it in `out`.
bool exact_whole_number(const std::string& text, int64_t& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && xml_space(*b)) ++b;
  while (e > b && xml_space(e[-1])) --e;
  if (e - b > 1 && *b == '+' && b[1] >= '0' && b[1] <= '9') ++b;
  if (e - b < 16) return false;  // fewer digits are held exactly by the double read
  auto [end, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && end == e && (out >= (int64_t(1) << 53) || out <= -(int64_t(1) << 53));
}

// A file's text as a message quotes it: its first 40 bytes (whole characters) and "...".
std::string clipped(const std::string& text) {
  if (text.size() <= 40) return text;
  size_t n = 40;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

// The runs of a rich text, each in the cell's font with what the run sets of its own.
std::vector<TextRun> text_runs(const std::vector<RawRun>& raw, const Font& cell_font) {
  std::vector<TextRun> out;
  for (const RawRun& r : raw) {
    TextRun run{r.text, cell_font, r.font.parts()};
    r.font.apply(run.font);
    out.push_back(std::move(run));
  }
  return out;
}

// The attributes the cells' reader takes of rows, cells and formulas (cell_bindings.h), by tag: those
// kept and the hints beside them, the rest of each row empty (no attribute's name).
template <size_t N>
constexpr void append_names(std::array<sv, 9>& to, size_t& at, const sv (&names)[N]) {
  for (sv name : names) to[at++] = name;
}
constexpr std::array<std::array<sv, 9>, 3> taken_names() {
  std::array<std::array<sv, 9>, 3> taken{};
  size_t row = 0, cell = 0, formula = 0;
  append_names(taken[0], row, kRowKept);
  append_names(taken[0], row, kRowHints);
  append_names(taken[1], cell, kCellKept);
  append_names(taken[2], formula, kFormulaKept);
  append_names(taken[2], formula, kFormulaHints);
  return taken;
}

// The cells of one sheet part, from its tokens into the sheet.
class CellReader {
 public:
  CellReader(PartTokens& t, Worksheet& ws, SheetRecord& x, BookCells& book, const std::string& shown, const std::string& quoted)
      : t_(t), ws_(ws), wb_(book.workbook()), x_(x), book_(book), formulas_(book, ws), shown_(shown), quoted_(quoted) {
    inline_.passed_over = &x.passed_over;
    inline_.holder = "is";
  }

  // At the start of a <sheetData>: the columns read so far are put, before any cell.
  void data_start() {
    if (!columns_put_) put_columns();
  }
  // A <col> after the cells: the columns are put again once the part is read.
  void late_column() { columns_late_ |= columns_put_; }

  // A token inside <sheetData>; false for the end of it.
  bool token(PartTokens::Kind k) {
    if (k == PartTokens::Start) {
      start(t_.self_closing());
    } else if (k == PartTokens::Close) {
      if (t_.name() == "sheetData" && depth_ == 0) return false;
      end(t_.name());
    } else if (k == PartTokens::Text && collect_) {
      collect_->append(t_.text());
    } else if (k == PartTokens::Text && in_is_) {
      inline_.characters(t_.text());
    }
    return true;
  }
  // Once the part is read: the formulas that waited put; a cell past the last row refuses the
  // file (after the rest of the part, which may refuse it first).
  void finish() {
    if (!columns_put_ || columns_late_) put_columns();
    if (refused_row_) refuse_row(shown_, quoted_, x_.row_beyond, *refused_row_);
    const bool out_of_order = formulas_.finish();
    book_.order_held(out_of_order || errors_);
  }

 private:
  void start(bool empty) {
    sv n = t_.name();
    if (n == "row" && depth_ == 0) {
      row();
    } else if (n == "c" && depth_ == 1) {
      cell_start();
      if (empty)
        cell_end();
      else
        in_cell_ = true;
    } else if (in_cell_ && depth_ == 2 && n == "v") {
      value_.clear();
      collect_ = empty ? nullptr : &value_;
    } else if (in_cell_ && depth_ == 2 && n == "f") {
      has_formula_ = true;
      formula_.clear();
      const std::string* ft = t_.attr(cell_names::kFormulaType);
      f_type_ = ft ? *ft : "";
      const std::string* ref = t_.attr(cell_names::kFormulaRef);
      f_ref_ = ref ? *ref : "";
      const std::string* si = t_.attr(cell_names::kFormulaShared);
      f_si_ = si ? long(checked(*si, 0, INT64_MAX, "shared formula id")) : -1;
      has_si_ = si != nullptr;
      const std::string* ca = t_.attr(cell_names::kFormulaAlways);
      f_always_ = ca && truthy(*ca);
      // A data table's formula is named whole, with its attributes.
      if (beyond_taken(size_t(ft != nullptr) + (ref != nullptr) + (si != nullptr) + (ca != nullptr)) && f_type_ != cell_names::kKindDataTable)
        survey_rest(kFormula);
      collect_ = empty ? nullptr : &formula_;
    } else if (in_cell_ && depth_ == 2 && n == "is") {
      in_is_ = !empty;
    } else if (in_is_) {
      inline_.start(t_, empty);
    }
    if (!empty) ++depth_;
  }

  void end(sv n) {
    if (depth_ > 0) --depth_;
    collect_ = nullptr;
    if (n == "c" && in_cell_ && depth_ == 1) {
      cell_end();
    } else if (in_is_ && n == "is" && depth_ == 2) {
      in_is_ = false;
      inline_.finish();
    } else if (in_is_) {
      inline_.end(n);
    }
  }

  void row() {
    // A row past the last is refused by its number as written, never wrapped or cut.
    if (const std::string* r = t_.attr(cell_names::kRowNumber)) {
      const std::optional<int64_t> n = checked_integer(*r, 1, kMaxRow + 1);
      // Digits of a number past the last row, however many.
      const bool beyond = !n && checked_integer(*r, 0, INT64_MAX).value_or(1) != 0 &&
                          r->find_first_not_of("0123456789 \t\r\n+") == std::string::npos;
      // Refused where the row is used, by its number as written.
      if (beyond && x_.row_beyond.empty()) x_.row_beyond = *r;
      row_ = beyond ? kMaxRow + 1 : int32_t(checked(*r, 1, kMaxRow + 1, "row number") - 1);
    } else {
      ++row_;
    }
    col_ = -1;
    const std::string* level_text = t_.attr(cell_names::kRowOutlineLevel);
    const std::string* collapsed_text = t_.attr(cell_names::kRowCollapsed);
    int level =
      level_text ? integer_noted(*level_text, 0, kMaxOutlineLevel, row_item(), cell_names::kRowOutlineLevel, &x_.corrected) : 0;
    bool collapsed = collapsed_text && truthy(*collapsed_text);
    if (level > 0 || collapsed) x_.row_outline[row_] = {level, collapsed};
    const std::string* style = t_.attr(cell_names::kRowStyle);
    const std::string* custom = t_.attr(cell_names::kRowCustomFormat);
    if (custom && truthy(*custom)) row_style(style ? size_t(checked(*style, 0, INT64_MAX, "style index")) : 0);
    if (const std::string* h = t_.attr(cell_names::kRowHidden))
      if (truthy(*h)) x_.row_hidden[row_] = true;
    if (const std::string* ht = t_.attr(cell_names::kRowHeight)) {
      double v;
      bool out_of_range;
      const bool taken = number_of_text(*ht, v, out_of_range) && !out_of_range;
      if (taken) x_.row_height[row_] = v;
      // A height past the highest is the highest; a negative one or none is the sheet's default.
      if (double w; !written_number(*ht, w) || w < 0 || w > kMaxRowHeight)
        note_corrected(x_.corrected, row_item(), cell_names::kRowHeight, *ht, "a number from 0 to " + number_to_text(kMaxRowHeight),
                       taken && v >= 0 ? number_to_text(std::min(v, kMaxRowHeight)) : "the default");
    }
    const size_t taken = size_t(t_.attr(cell_names::kRowNumber) != nullptr) + (t_.attr(cell_names::kRowSpans) != nullptr) +
                         (style != nullptr) + (custom != nullptr) + (t_.attr(cell_names::kRowHeight) != nullptr) +
                         (t_.attr(cell_names::kRowCustomHeight) != nullptr) + (t_.attr(cell_names::kRowHidden) != nullptr) +
                         (level_text != nullptr) + (collapsed_text != nullptr);
    if (beyond_taken(taken)) survey_rest(kRow);
  }

  // The style of the open row (a row past the sheet has none), before its cells: a cell that takes
  // no style of its own takes its row's.
  void row_style(size_t xf) {
    if (row_ < 0 || row_ > kMaxRow || refused_row_) return;
    if (xf >= book_.xf_style.size())
      book_.hold(BookCells::Rows, WarningKind::InvalidData,
                 "sheet \"" + ws_.name() + "\", row " + std::to_string(int64_t(row_) + 1) + ": there is no cell style " +
                   std::to_string(xf) + " (the file holds " + std::to_string(book_.xf_style.size()) + "); it gets the default style",
                 {row_, 0});
    if (const uint32_t style = book_.style_for_xf(xf)) {
      ws_.set_row_style_id(row_, style);
    } else {
      if (ws_.row_style_id(row_)) ws_.set_row_style_id(row_, 0);  // a row given again: its last style
      ws_.state_row_default_style(row_);
    }
  }

  // The columns' settings as the <col> spans give them. A file's widths hold the padding of the
  // cell; the engine's are the characters shown. A span of columns is one entry of the sheet's,
  // whatever its length.
  void put_columns() {
    if (columns_put_) book_.drop_held(BookCells::Columns);
    columns_put_ = true;
    for (const auto& [first, run] : x_.columns) {
      const SheetRecord::ColumnRead& read = run.info;
      ColumnInfo info;
      if (read.width >= 0)  // a hidden column's 0 too, as written
        info.width = std::min(column_width_of_file(read.width), kMaxColumnWidth);
      info.hidden = read.hidden == 1;
      info.style = read.xf ? book_.style_for_xf(read.xf) : 0;
      if (read.xf >= book_.xf_style.size() && read.xf)
        book_.hold(BookCells::Columns, WarningKind::InvalidData,
                   "sheet \"" + ws_.name() + "\", the columns " + column_name(first) + ":" + column_name(run.last) +
                     ": there is no cell style " + std::to_string(read.xf) + " (the file holds " +
                     std::to_string(book_.xf_style.size()) + "); they get the default style");
      if (read.level >= 0) {
        info.outline_level = uint8_t(std::min(read.level, kMaxOutlineLevel));
        info.collapsed = read.collapsed;
      }
      ws_.set_column_settings(first, run.last, info);
    }
  }
  // The open row, as a corrected value names it.
  std::string row_item() const { return "the row " + std::to_string(int64_t(row_) + 1); }

  // The attributes the reader takes of rows, cells and formulas (those of their declarations it
  // reads, and the hints it reads as what they mean: a row's spans, a shared formula's si).
  enum Tag { kRow,
             kCell,
             kFormula };
  static constexpr std::array<std::array<sv, 9>, 3> kTaken = taken_names();
  static constexpr const char* kTagNames[3] = {"row", "c", "f"};

  // Whether the open tag carries more than the `taken` attributes the reader looked up and found:
  // a comparison for the tags of rows, cells and formulas, which are surveyed only past it.
  bool beyond_taken(size_t taken) const { return t_.attr_count() > taken || !t_.foreign_attributes().empty(); }

  // Names, through its declaration, what the open tag carries beyond what the reader takes: an
  // attribute the declaration does not take, and those of other namespaces (by their local names),
  // which are surveyed again only when they are not those of the last tag of the kind surveyed.
  [[gnu::cold]] void survey_rest(Tag tag) {
    static const SurveyedElement* const kDeclared[3] = {surveyed(kSheetSurvey, "row"), surveyed(kSheetSurvey, "c"),
                                                        surveyed(kSheetSurvey, "f")};
    const std::array<sv, 9>& own = kTaken[tag];
    rest_.clear();
    for (size_t i = 0; i < t_.attr_count(); ++i)
      if (std::find(own.begin(), own.end(), t_.attr_at(i).name) == own.end())
        rest_.emplace_back(t_.attr_at(i).name, t_.attr_at(i).value);
    survey_attributes(
      *kDeclared[tag], rest_.size(), [&](size_t i) { return rest_[i]; }, "", x_.passed_over);
    const std::vector<std::string>& foreign = t_.foreign_attributes();
    if (foreign.empty() || foreign == foreign_seen_[tag]) return;
    foreign_seen_[tag] = foreign;
    const SurveyedElement undeclared{kTagNames[tag], "", ""};
    survey_attributes(
      undeclared, foreign.size(), [&](size_t i) { return std::pair<sv, sv>(foreign[i], sv()); }, "", x_.passed_over);
  }

  void cell_start() {
    const std::string* r = t_.attr(cell_names::kCellPlace);
    if (r)
      position(*r, row_, col_);
    else
      ++col_;
    const std::string* type = t_.attr(cell_names::kCellType);
    type_ = type ? *type : "";
    // Every cell the part holds gets the style its "s" says (0 without one), whatever it holds: a
    // column's or a row's style is only for cells the part does not hold.
    const std::string* style = t_.attr(cell_names::kCellStyle);
    xf_ = style ? size_t(checked(*style, 0, INT64_MAX, "style index")) : 0;
    has_xf_ = style != nullptr;
    // A cell of more than its place, style and type holds what the survey names.
    if (beyond_taken(size_t(r != nullptr) + (type != nullptr) + (style != nullptr))) survey_rest(kCell);
    has_formula_ = in_is_ = false;
    has_si_ = false;
    value_.clear();
    inline_.clear();
    formula_.clear();
  }

  void cell_end() {
    in_cell_ = false;
    collect_ = nullptr;
    // A formula without text (a data table's, an empty <f/>) that is no shared formula's follower
    // leaves the cell its value.
    if (has_formula_ && f_type_ == cell_names::kKindDataTable) x_.passed_over.emplace("f t=\"dataTable\"", "data table formulas: their cells keep their values");
    if (has_formula_ && formula_.empty() && f_type_ != cell_names::kKindShared) has_formula_ = false;
    if (refused_row_) return;
    if (row_ < 0 || row_ > kMaxRow) {
      refused_row_ = row_;
      return;
    }
    if (col_ < 0 || col_ > kMaxColumn) return;
    uint32_t style = has_xf_ ? book_.style_for_xf(xf_) : 0;
    // A cell given again keeps the style it was given when it names none; its value is replaced
    // by a later one.
    const CellPos at{row_, col_};
    if (!furthest_ || *furthest_ < at)
      furthest_ = at;
    else if (const Cell* held = has_xf_ ? nullptr : ws_.find_cell(row_, col_))
      style = held->style();
    if (has_xf_ && xf_ >= book_.xf_style.size())
      book_.warn_cell(ws_, row_, col_,
                      "there is no cell style " + std::to_string(xf_) + " (the file holds " +
                        std::to_string(book_.xf_style.size()) + "); the cell gets the default style");
    if (has_formula_) {
      ws_.set_style_id(row_, col_, style);
      formula_cell();
      return;
    }
    CellValue v;
    const std::vector<RawRun>* runs = nullptr;
    if (type_ == cell_names::kTypeInline) {
      v = CellValue::string(inline_.text);
      if (!inline_.runs.empty()) runs = &inline_.runs;
    } else if (type_ == cell_names::kTypeShared) {
      shared_string(v, runs);
    } else if (type_ == cell_names::kTypeBoolean) {
      if (value_ == "1" || value_ == "true")
        v = CellValue::boolean(true);
      else if (value_ == "0" || value_ == "false")
        v = CellValue::boolean(false);
    } else if (type_ == cell_names::kTypeError) {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) {
        v = CellValue::error(ev);
        errors_ = true;
      }
    } else if (type_ == cell_names::kTypeFormulaText) {
      decode_escapes(value_);
      v = CellValue::string(value_);
    } else if (type_ == "d") {
      date_.reset();
      date_cell();
      // A date of the General format takes the format a date put into the cell takes.
      if (date_) {
        if (is_date_serial(*date_, wb_.date_system())) style = wb_.styles().with_date_format(style, *date_);
        v = number_value(*date_, style);
      } else if (!value_.empty()) {
        book_.warn_cell(ws_, row_, col_,
                        "the date \"" + clipped(value_) + "\" is no day of the workbook's date system (" +
                          (wb_.date_system() == DateSystem::D1904 ? "1904-01-01" : "1899-12-31") +
                          " to 9999-12-31); the cell is left empty");
      }
    } else if (type_.empty() || type_ == cell_names::kTypeNumber) {
      double d;
      bool out_of_range;
      int64_t whole;
      if (exact_whole_number(value_, whole)) {
        v = CellValue::integer(whole);
      } else if (number_of_text(value_, d, out_of_range)) {
        if (!out_of_range) {
          v = number_value(d, style);
        } else {
          book_.warn_cell(ws_, row_, col_, "the number " + value_ + " is out of range; it reads as #NUM!");
          v = CellValue::error(ErrorValue::Num);
        }
      } else if (!value_.empty()) {
        book_.warn_cell(ws_, row_, col_,
                        "the value \"" + clipped(value_) + "\" is not a number as a file writes one; the cell is left empty");
      }
    }
    if (v.is_empty())
      ws_.set_style_id(row_, col_, style);
    else
      ws_.load_value(row_, col_, std::move(v), style);
    if (runs) ws_.set_text_runs(row_, col_, text_runs(*runs, wb_.styles().get(style).font));
  }

  // A cell of the shared strings: its index is digits after an optional sign, up to the first other
  // character, saturated far past any table rather than wrapped; other text leaves the cell empty.
  void shared_string(CellValue& v, const std::vector<RawRun>*& runs) {
    const bool negative = !value_.empty() && value_[0] == '-';
    size_t i = value_.size() > 0 && (value_[0] == '+' || negative) ? 1 : 0;
    if (i == value_.size() || value_[i] < '0' || value_[i] > '9') return;
    const int64_t index = integer_of(sv(value_).substr(i));
    // A negative index names no string: past the table.
    const uint64_t at = negative && index != 0 ? UINT32_MAX : uint64_t(index);
    SharedStrings& strings = book_.strings;
    if (at < strings.texts.size()) {
      v = strings.texts.value(size_t(at));
      if (auto found = strings.runs.find(size_t(at)); found != strings.runs.end()) runs = &found->second;
      return;
    }
    book_.warn_cell(ws_, row_, col_,
                    "there is no shared string " + std::to_string(at) + " (the table holds " +
                      std::to_string(strings.texts.size()) + "); the cell is left empty");
  }

  CellValue number_value(double v, uint32_t style) const {
    return number_read_as(v, wb_.styles().is_date(style), wb_.date_system());
  }

  // An integer attribute in [lo, hi]; anything else refuses the part, naming the value as written.
  int64_t checked(const std::string& text, int64_t lo, int64_t hi, sv what) const {
    return integer_or_refuse(text, lo, hi, t_.part(), what);
  }

  // A cell's position, as a reference names it; anything else refuses the part.
  void position(sv ref, int32_t& row, int32_t& col) const {
    if (!parse_ref_cell(ref, row, col)) t_.fault("not a cell address: " + std::string(ref), true);
  }

  // An ISO 8601 date, its time optional, or a time alone ("2024-03-01", "2024-03-01T12:00:00.5",
  // "12:00", each with a "Z" of UTC or not), its serial in date_; other text leaves the cell empty.
  void date_cell() {
    sv text(value_);
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    size_t i = 0;
    // The next number and the separator after it (0 at the end).
    const auto number = [&](int& out, char& after) {
      auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out);
      if (ec != std::errc() || end == text.data() + i || out < 0) return false;
      i = size_t(end - text.data());
      after = i < text.size() ? text[i++] : 0;
      return true;
    };
    int date[3] = {0, 0, 0}, hour = 0, minute = 0;
    double second = 0;
    char after = 0;
    const bool time_only = text.find('-', 1) == sv::npos;
    if (!time_only) {
      if (!number(date[0], after) || after != '-' || !number(date[1], after) || after != '-' || !number(date[2], after))
        return;
      if (after != 0 && after != 'T') return;
    }
    if (time_only || after == 'T') {
      if (!number(hour, after) || after != ':' || !number(minute, after)) return;
      if (after == ':') {
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), second);
        if (ec != std::errc() || !(second >= 0 && second < 61)) return;
        i = size_t(end - text.data());
        after = 0;
      }
      if (after != 0 || hour > 24 || minute > 59) return;
    }
    if (i != text.size()) return;
    if (time_only) {
      date_ = (hour * 3600 + minute * 60 + second) / 86400;
      return;
    }
    DateTimeParts p;
    p.year = date[0], p.month = date[1], p.day = date[2], p.hour = hour, p.minute = minute;
    p.second = int(second);
    p.microsecond = int(std::lround((second - std::floor(second)) * 1e6));
    // The 29 February 1900 of the 1900 system is its serial 60, the day after serial 59.
    const bool leap_day_1900 = wb_.date_system() == DateSystem::D1900 && p.year == 1900 && p.month == 2 && p.day == 29;
    if (leap_day_1900) p.day = 28;
    try {
      date_ = serial_from_parts(p, wb_.date_system()) + (leap_day_1900 ? 1 : 0);
    } catch (const EngineError&) {
    }
  }

  void formula_cell() {
    const CellPos at{row_, col_};
    std::optional<CellValue> result;
    if (type_ == cell_names::kTypeFormulaText) {
      decode_escapes(value_, true);
      result = CellValue::string(value_);
    } else if (type_ == cell_names::kTypeBoolean) {
      if (!value_.empty()) result = CellValue::boolean(truthy(value_));
    } else if (type_ == cell_names::kTypeError) {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) {
        result = CellValue::error(ev);
        errors_ = true;
      }
    } else if (type_.empty() || type_ == cell_names::kTypeNumber) {
      // A result no double holds is calculated again.
      double v;
      bool out_of_range;
      if (number_of_text(value_, v, out_of_range) && !out_of_range && std::isfinite(v)) result = CellValue::number(v);
    }
    // An array formula without its area is of its own cell.
    int32_t r1 = row_, c1 = col_, r2 = row_, c2 = col_;
    if ((f_type_ == cell_names::kKindArray || f_type_ == cell_names::kKindShared) && !f_ref_.empty()) {
      size_t colon = f_ref_.find(':');
      sv ref(f_ref_);
      position(ref.substr(0, colon), r1, c1);
      r2 = r1, c2 = c1;
      if (colon != sv::npos) position(ref.substr(colon + 1), r2, c2);
    }
    if (f_type_ == cell_names::kKindArray) {
      formulas_.add_array(Area{r1, c1, r2, c2}, std::move(formula_), at, std::move(result));
      return;
    }
    SheetFormulas::Read f;
    f.at = at;
    f.text = formula_;
    if (f_type_ == cell_names::kKindShared && has_si_) f.shared = f_si_;
    f.calculated_always = f_always_;
    f.result = std::move(result);
    formulas_.put(f);
  }

  PartTokens& t_;
  Worksheet& ws_;
  Workbook& wb_;
  SheetRecord& x_;
  BookCells& book_;
  SheetFormulas formulas_;
  const std::string& shown_;
  const std::string& quoted_;
  int depth_ = 0;  // below <sheetData>
  int32_t row_ = -1, col_ = -1;
  bool in_cell_ = false, has_formula_ = false, has_si_ = false, in_is_ = false, f_always_ = false;
  bool has_xf_ = false;
  size_t xf_ = 0;  // the open cell's style index
  bool columns_put_ = false, columns_late_ = false;
  bool errors_ = false;                 // a cell of the part is an error value, or a formula's result is
  std::optional<int32_t> refused_row_;  // the first row of a cell past the sheet: the file is refused
  std::optional<CellPos> furthest_;     // the furthest cell put (one before it may be given again)
  std::optional<double> date_;          // of the open date cell
  RichText inline_;                     // the cell's inline string
  std::string type_, value_, formula_, f_type_, f_ref_;
  long f_si_ = -1;
  std::string* collect_ = nullptr;
  std::vector<std::pair<sv, sv>> rest_;       // the attributes of the open tag the reader does not take
  std::vector<std::string> foreign_seen_[3];  // of rows, cells, formulas: the last surveyed of other namespaces
};

void read_sheet(PartTokens& t, const std::string& part, CellReader& cells, SheetRecord& record) {
  SheetItems items(record, part);
  bool in_data = false;  // inside a <sheetData> (a later one is read too)
  while (true) {
    const PartTokens::Kind k = t.next();
    if (k == PartTokens::End) break;
    if (in_data) {
      in_data = cells.token(k);
      if (!in_data) items.end(t.name());
    } else if (k == PartTokens::Start) {
      for (size_t i = 0; i < t.attr_count(); ++i) items.attribute(t.attr_at(i).name, t.attr_at(i).value);
      for (const std::string& name : t.foreign_attributes()) items.foreign_attribute(name);
      items.start(t.name());
      if (t.name() == "col") cells.late_column();
      if (t.self_closing())
        items.end(t.name());
      else
        in_data = t.name() == "sheetData";
      if (t.name() == "sheetData") cells.data_start();
    } else if (k == PartTokens::Close) {
      items.end(t.name());
    } else if (k == PartTokens::Text) {
      items.characters(t.text());
    }
  }
}

}  // namespace

[[noreturn]] void refuse_row(const std::string& shown, const std::string& part, const std::string& beyond, int32_t r) {
  fail(ErrorKind::FileFormat, "open", shown,
       part + ": row " + (beyond.empty() ? std::to_string(int64_t(r) + 1) : beyond) + " is beyond the last row of a sheet (" +
         std::to_string(kMaxRow + 1) + ")");
}

void BookCells::warn_cell(const Worksheet& ws, int32_t r, int32_t c, const std::string& what) {
  hold(Cells, WarningKind::InvalidData, "sheet \"" + ws.name() + "\", cell " + cell_name(r, c) + ": " + what, {r, c});
}

void BookCells::drop_held(Phase phase) {
  held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.phase == phase; }), held_.end());
}

void BookCells::release_warnings() {
  const auto key = [&](const Held& h) {
    switch (h.phase) {
    case Rows: return std::make_tuple(1, int64_t(h.at.row), int64_t(0), 0);
    case Cells: return std::make_tuple(2, int64_t(h.at.row), int64_t(h.at.column), 0);
    case Formulas:
      if (!formulas_last_) return std::make_tuple(2, int64_t(h.at.row), int64_t(h.at.column), 1);
      return std::make_tuple(3, int64_t(h.seq), int64_t(0), 0);
    case Arrays: return std::make_tuple(4, int64_t(0), int64_t(0), 0);
    case Columns: break;
    }
    return std::make_tuple(0, int64_t(0), int64_t(0), 0);
  };
  std::stable_sort(held_.begin(), held_.end(), [&](const Held& a, const Held& b) { return key(a) < key(b); });
  if (warnings_)
    for (Held& h : held_) warnings_->push_back(std::move(h.warning));
  held_.clear();
}

void read_sheet_part(const PartReader& package, const std::string& part, const std::string& shown, const std::string& quoted,
                     Worksheet& ws, SheetRecord& record, BookCells& book) {
  std::optional<CellReader> cells;
  read_part_checked(package, part, [&](PartTokens& t) {
    cells.emplace(t, ws, record, book, shown, quoted);
    read_sheet(t, part, *cells, record);
    cells->finish();
  });
}

}  // namespace engine::files::xlsx
