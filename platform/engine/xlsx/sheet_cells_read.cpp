// The sheet parts and the shared strings part, each read once here as it inflates, in pieces: the
// cells go to the sheets' records (import.h), the rest of a sheet part to the sheet's items
// (sheet_read.cpp).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/number_format.h"
#include "engine/xlsx/attribute_survey.h"
#include "engine/xlsx/import.h"
#include "engine/xlsx/part_tokens.h"

namespace engine::files::xlsx {

namespace {

// The text and the runs of a rich text element (<si>, <is>), fed the tokens below it: the texts of
// its <t> elements outside phonetic runs, each with its escapes decoded, and each run's properties.
class RichText {
 public:
  // A run's properties are a dozen elements at most; more are not read (a hostile part could hold
  // millions).
  static constexpr size_t kMaxRunProperties = 64;

  std::string text;
  std::vector<RawRun> runs;  // empty for plain text
  // Where the run properties without a model are named (item -> kind), once each; none: not named.
  std::map<std::string, std::string>* passed_over = nullptr;
  const char* holder = "si";  // the element holding the text: si in the shared strings, is in a cell

  void clear() {
    text.clear();
    runs.clear();
    depth_ = skip_at_ = props_at_ = run_at_ = 0;
    nested_ = in_t_ = unmodelled_ = false;
  }
  void start(const PartTokens& t, bool empty) {
    const sv n = t.name();
    if (skip_at_ == 0 && props_at_ == 0) {
      if (n == "rPh" && !empty) skip_at_ = depth_ + 1;
      // A child of the text or of a run that its declaration does not take (a phonetic guide). The
      // children of nearly every string (a text's t and r, a run's rPr and t) are not looked up.
      const bool in_run = run_at_ && depth_ == run_at_;
      if (passed_over && (depth_ == 0 || in_run) && n != "t" && n != (in_run ? "rPr" : "r"))
        survey_children(
          *surveyed(kTextChildren, in_run ? sv("r") : sv(holder)), 1, [&](size_t) { return n; },
          [](size_t) { return true; }, "", *passed_over);
      if (n == "r") {
        nested_ |= run_at_ != 0;
        if (!run_at_ && !empty) {
          runs.emplace_back();
          run_at_ = depth_ + 1;
        }
      } else if (n == "rPr" && run_at_ && !empty) {
        props_ = XmlNode();
        props_.name = "rPr";
        props_at_ = depth_ + 1;
      } else if (n == "t" && !empty && skip_at_ == 0) {
        in_t_ = true;
        piece_.clear();
      }
    } else if (props_at_ && skip_at_ == 0 && props_.children.size() < kMaxRunProperties) {
      XmlNode& p = props_.children.emplace_back();
      p.name = std::string(n);
      static const SurveyedElement& declared = *surveyed(kStylesChildren, "rPr");
      unmodelled_ |= !survey_lists(declared.kept, n);
      for (const char* a : {"val", "rgb", "theme", "indexed", "tint", "auto"})
        if (const std::string* v = t.attr(a)) p.attrs.emplace_back(a, *v);
    }
    if (!empty) ++depth_;
  }
  void end(sv n) {
    if (depth_ == skip_at_) skip_at_ = 0;
    if (depth_ == props_at_) {
      if (!runs.empty()) runs.back().font = read_font(props_);
      if (unmodelled_ && passed_over) survey_run_properties(props_, "", *passed_over);
      props_at_ = 0;
      unmodelled_ = false;
    }
    if (depth_ == run_at_) run_at_ = 0;
    if (in_t_ && n == "t") {
      in_t_ = false;
      decode_escapes(piece_, true);
      text += piece_;
      if (run_at_ && !runs.empty()) runs.back().text += piece_;
    }
    if (depth_ > 0) --depth_;
  }
  void characters(const std::string& s) {
    if (in_t_) piece_ += s;
  }
  // Once the element ends: a text of runs without fonts of their own, of runs inside runs (the
  // schema has none), or with text outside its runs is plain.
  void finish() {
    size_t in_runs = 0;
    bool fonts = false;
    for (const RawRun& r : runs) in_runs += r.text.size(), fonts |= r.font.any();
    if (nested_ || in_runs != text.size() || !fonts) runs.clear();
  }

 private:
  int depth_ = 0;                                // below the rich text element
  int skip_at_ = 0, props_at_ = 0, run_at_ = 0;  // the depths of the open <rPh>, <rPr> and <r>
  bool nested_ = false, in_t_ = false;
  bool unmodelled_ = false;  // the open <rPr> holds a property its survey names
  std::string piece_;        // the text of the open <t>
  XmlNode props_;            // the open <rPr>
};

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

// The cells of one sheet part, from its tokens into the sheet's records.
class CellReader {
 public:
  CellReader(PartTokens& t, SheetImport& s, SheetExtras& x) : t_(t), s_(s), x_(x) {
    inline_.passed_over = &x.passed_over;
    inline_.holder = "is";
  }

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
  // Once the part is read.
  void finish() {
    x_.inline_strings.finish();
    x_.inline_runs.finish();
    x_.wide_string_indexes.finish();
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
      const std::string* ft = t_.attr("t");
      f_type_ = ft ? *ft : "";
      const std::string* ref = t_.attr("ref");
      f_ref_ = ref ? *ref : "";
      const std::string* si = t_.attr("si");
      f_si_ = si ? long(checked(*si, 0, INT64_MAX, "shared formula id")) : -1;
      has_si_ = si != nullptr;
      const std::string* ca = t_.attr("ca");
      f_always_ = ca && truthy(*ca);
      // A data table's formula is named whole, with its attributes.
      if (beyond_taken(size_t(ft != nullptr) + (ref != nullptr) + (si != nullptr) + (ca != nullptr)) && f_type_ != "dataTable")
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
    if (const std::string* r = t_.attr("r")) {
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
    const std::string* level_text = t_.attr("outlineLevel");
    const std::string* collapsed_text = t_.attr("collapsed");
    int level = level_text ? integer_noted(*level_text, 0, kMaxOutlineLevel, row_item(), "outlineLevel", &x_.corrected) : 0;
    bool collapsed = collapsed_text && truthy(*collapsed_text);
    if (level > 0 || collapsed) x_.row_outline[row_] = {level, collapsed};
    const std::string* style = t_.attr("s");
    const std::string* custom = t_.attr("customFormat");
    if (custom && truthy(*custom)) x_.row_xf[row_] = style ? size_t(checked(*style, 0, INT64_MAX, "style index")) : 0;
    if (const std::string* h = t_.attr("hidden"))
      if (truthy(*h)) s_.row_hidden[row_] = true;
    if (const std::string* ht = t_.attr("ht")) {
      double v;
      bool out_of_range;
      const bool taken = number_of_text(*ht, v, out_of_range) && !out_of_range;
      if (taken) s_.row_height[row_] = v;
      // A height past the highest is the highest; a negative one or none is the sheet's default.
      if (double w; !written_number(*ht, w) || w < 0 || w > kMaxRowHeight)
        note_corrected(x_.corrected, row_item(), "ht", *ht, "a number from 0 to " + number_to_text(kMaxRowHeight),
                       taken && v >= 0 ? number_to_text(std::min(v, kMaxRowHeight)) : "the default");
    }
    const size_t taken = size_t(t_.attr("r") != nullptr) + (t_.attr("spans") != nullptr) + (style != nullptr) +
                         (custom != nullptr) + (t_.attr("ht") != nullptr) + (t_.attr("customHeight") != nullptr) +
                         (t_.attr("hidden") != nullptr) + (level_text != nullptr) + (collapsed_text != nullptr);
    if (beyond_taken(taken)) survey_rest(kRow);
  }

  // The open row, as a corrected value names it.
  std::string row_item() const { return "the row " + std::to_string(int64_t(row_) + 1); }

  // The attributes the reader takes of rows, cells and formulas (those of their declarations it
  // reads, and the hints it reads as what they mean: a row's spans, a shared formula's si).
  enum Tag { kRow,
             kCell,
             kFormula };
  static constexpr sv kTaken[3][9] = {{"r", "spans", "s", "customFormat", "ht", "customHeight", "hidden", "outlineLevel", "collapsed"},
                                      {"r", "s", "t"},
                                      {"t", "ref", "si", "ca"}};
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
    const sv* own = kTaken[tag];
    rest_.clear();
    for (size_t i = 0; i < t_.attr_count(); ++i)
      if (std::find(own, own + std::size(kTaken[tag]), t_.attr_at(i).name) == own + std::size(kTaken[tag]))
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
    const std::string* r = t_.attr("r");
    if (r)
      position(*r, row_, col_);
    else
      ++col_;
    const std::string* type = t_.attr("t");
    type_ = type ? *type : "";
    // Every cell the part holds is staged, so that it gets the style its "s" says (0 without one),
    // whatever it holds: a column's or a row's style is only for cells the part does not hold.
    const std::string* style = t_.attr("s");
    if (style)
      s_.set_format(row_, col_, size_t(checked(*style, 0, INT64_MAX, "style index")));
    else
      s_.cell(row_, col_);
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
    const std::pair<int32_t, int32_t> pos{row_, col_};
    // A formula without text (a data table's, an empty <f/>) that is no shared formula's follower
    // leaves the cell its value, as liborcus read it.
    if (has_formula_ && f_type_ == "dataTable") x_.passed_over.emplace("f t=\"dataTable\"", "data table formulas: their cells keep their values");
    if (has_formula_ && formula_.empty() && f_type_ != "shared") has_formula_ = false;
    if (has_formula_) {
      formula_cell(pos);
      return;
    }
    if (type_ == "inlineStr") {
      x_.inline_strings.add(pos, std::move(inline_.text));
      if (!inline_.runs.empty()) x_.inline_runs.add(pos, std::move(inline_.runs));
    } else if (type_ == "s") {
      // Read as liborcus reads it (digits up to the first other character), saturated far past any
      // table rather than wrapped.
      const bool negative = !value_.empty() && value_[0] == '-';
      size_t i = value_.size() > 0 && (value_[0] == '+' || negative) ? 1 : 0;
      if (i == value_.size() || value_[i] < '0' || value_[i] > '9') return;
      const int64_t index = integer_of(sv(value_).substr(i));
      // A negative index names no string: past the table (-1 is where liborcus read it).
      const uint64_t v = negative && index != 0 ? UINT32_MAX : uint64_t(index);
      if (v > UINT32_MAX) x_.wide_string_indexes.add(pos, v);
      s_.set_string(row_, col_, ss::string_id_t(v));
    } else if (type_ == "b") {
      if (value_ == "1" || value_ == "true")
        s_.set_bool(row_, col_, true);
      else if (value_ == "0" || value_ == "false")
        s_.set_bool(row_, col_, false);
    } else if (type_ == "e") {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) x_.errors[pos] = {ev, false};
    } else if (type_ == "str") {
      s_.set_string(row_, col_, ss::string_id_t(s_.doc_.append(value_)));
    } else if (type_ == "d") {
      date_cell();
    } else if (type_.empty() || type_ == "n") {
      double v;
      bool out_of_range;
      if (number_of_text(value_, v, out_of_range)) {
        if (!out_of_range) {
          s_.set_value(row_, col_, v);
        } else {
          x_.out_of_range[pos] = value_;  // reads as an error
          s_.cell(row_, col_);
        }
      }
    }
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
  // "12:00", each with a "Z" of UTC or not); other text leaves the cell empty.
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
      s_.set_value(row_, col_, (hour * 3600 + minute * 60 + second) / 86400);
      s_.cell(row_, col_).kind = RawCell::Date;
      return;
    }
    s_.set_date_time(row_, col_, date[0], date[1], date[2], hour, minute, second);
  }

  void formula_cell(const std::pair<int32_t, int32_t>& pos) {
    std::optional<CellValue> result;
    if (type_ == "str") {
      decode_escapes(value_, true);
      result = CellValue::string(value_);
    } else if (type_ == "b") {
      if (!value_.empty()) result = CellValue::boolean(truthy(value_));
    } else if (type_ == "e") {
      ErrorValue ev;
      if (parse_error_text(value_, ev)) x_.errors[pos] = {ev, true};
    } else if (type_.empty() || type_ == "n") {
      double v;
      bool out_of_range;
      if (number_of_text(value_, v, out_of_range)) {
        if (out_of_range)
          x_.out_of_range[pos] = value_;
        else if (std::isfinite(v))
          result = CellValue::number(v);
      }
    }
    // An array formula without its area is of its own cell.
    int32_t r1 = row_, c1 = col_, r2 = row_, c2 = col_;
    if ((f_type_ == "array" || f_type_ == "shared") && !f_ref_.empty()) {
      size_t colon = f_ref_.find(':');
      sv ref(f_ref_);
      position(ref.substr(0, colon), r1, c1);
      r2 = r1, c2 = c1;
      if (colon != sv::npos) position(ref.substr(colon + 1), r2, c2);
    }
    if (f_type_ == "array") {
      s_.set_formula_result(row_, col_, std::nullopt);  // the array keeps the results
      RawArray a;
      a.area = Area{r1, c1, r2, c2};
      a.text = std::move(formula_);
      if (result) a.results[pos] = *result;
      s_.arrays.push_back(std::move(a));
      return;
    }
    RawFormula f;
    f.row = row_;
    f.column = col_;
    s_.keep_formula_text(f, formula_);
    if (f_type_ == "shared" && has_si_) f.shared = f_si_;
    f.calculated_always = f_always_;
    s_.set_formula_result(row_, col_, result);
    s_.formulas.push_back(std::move(f));
  }

  PartTokens& t_;
  SheetImport& s_;
  SheetExtras& x_;
  int depth_ = 0;  // below <sheetData>
  int32_t row_ = -1, col_ = -1;
  bool in_cell_ = false, has_formula_ = false, has_si_ = false, in_is_ = false, f_always_ = false;
  RichText inline_;  // the cell's inline string
  std::string type_, value_, formula_, f_type_, f_ref_;
  long f_si_ = -1;
  std::string* collect_ = nullptr;
  std::vector<std::pair<sv, sv>> rest_;       // the attributes of the open tag the reader does not take
  std::vector<std::string> foreign_seen_[3];  // of rows, cells, formulas: the last surveyed of other namespaces
};

}  // namespace

namespace {

void read_strings(PartTokens& t, SharedTexts& strings, std::map<size_t, std::vector<RawRun>>& runs,
                  std::map<std::string, std::string>& passed_over) {
  RichText rich;
  rich.passed_over = &passed_over;
  int depth = 0;  // of the open elements, the table's 1
  bool in_si = false;
  while (true) {
    const PartTokens::Kind k = t.next();
    if (k == PartTokens::End) break;
    if (k == PartTokens::Start) {
      if (in_si) {
        rich.start(t, t.self_closing());
      } else if (depth == 1 && t.name() == "si") {
        rich.clear();
        in_si = !t.self_closing();
        if (!in_si) strings.add({});
      }
      if (!t.self_closing()) ++depth;
    } else if (k == PartTokens::Close) {
      if (depth > 0) --depth;
      if (in_si && depth == 1) {
        in_si = false;
        rich.finish();
        if (!rich.runs.empty()) runs[strings.size()] = std::move(rich.runs);
        strings.add(rich.text);
      } else if (in_si) {
        rich.end(t.name());
      }
    } else if (k == PartTokens::Text && in_si) {
      rich.characters(t.text());
    }
  }
}

void read_sheet(PartTokens& t, const std::string& part, SheetImport& s, SheetExtras& extras) {
  CellReader cells(t, s, extras);
  SheetItems items(extras, part);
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
      if (t.self_closing())
        items.end(t.name());
      else
        in_data = t.name() == "sheetData";
    } else if (k == PartTokens::Close) {
      items.end(t.name());
    } else if (k == PartTokens::Text) {
      items.characters(t.text());
    }
  }
  cells.finish();
}

// A part read by `read` (given its tokens); a read that stops before the end still checks the rest.
template <class Read>
void read_checked(const PartReader& package, const std::string& part, Read read) {
  PartTokens t(package, part);
  try {
    read(t);
  } catch (...) {
    t.finish_check();
    throw;
  }
}

}  // namespace

void read_shared_strings(const PartReader& package, const std::string& part, SharedTexts& strings,
                         std::map<size_t, std::vector<RawRun>>& runs, std::map<std::string, std::string>& passed_over) {
  read_checked(package, part, [&](PartTokens& t) { read_strings(t, strings, runs, passed_over); });
}

void read_sheet_part(const PartReader& package, const std::string& part, SheetImport& s, SheetExtras& extras) {
  read_checked(package, part, [&](PartTokens& t) { read_sheet(t, part, s, extras); });
}

}  // namespace engine::files::xlsx
