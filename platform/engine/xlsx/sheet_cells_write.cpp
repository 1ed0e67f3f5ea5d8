// The cells of a sheet part (<sheetData>): rows with their settings, and each stored cell with its
// value, formula and style, in one pass over the sheet's cells in row order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "engine/ascii.h"
#include "engine/xlsx/book_write.h"
#include "engine/xlsx/cell_bindings.h"
#include "engine/xlsx/sheet_write.h"

namespace engine::files::xlsx {

namespace {

// The shortest text that reads back as the same double (17 digits where it needs them), or the
// double rounded to fewer significant digits, with "E" for the exponent. A whole double from 2^53
// on has its exponent, so that its digits alone stand for an Int.
std::string_view number_text(double v, int digits, char (&buf)[32]) {
  const bool exponent = std::fabs(v) >= 9007199254740992.0;
  char* end = digits >= 17 ? exponent ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr
                                      : std::to_chars(buf, buf + sizeof buf, v).ptr
                           : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, std::max(digits, 1)).ptr;
  for (char* p = buf; p < end; ++p)
    if (*p == 'e') *p = 'E';
  return {buf, size_t(end - buf)};
}

class CellWriter {
 public:
  CellWriter(XmlWriter& out, SheetWriteContext& ctx)
      : out_(out), ctx_(ctx), ws_(ctx.sheet), next_row_(ws_.row_infos().begin()) {}

  void write() {
    out_.start("sheetData");
    // A row's cells are gathered before it is written, for its spans (its first and last columns).
    ws_.for_each_cell({0, 0, kMaxRow, kMaxColumn}, [&](int32_t r, int32_t c, const Cell& cell) {
      if (r != row_cells_row_) flush_row();
      row_cells_row_ = r;
      row_cells_.emplace_back(c, &cell);
    });
    flush_row();
    enter_row(kMaxRow + 1);
    out_.end();
  }

 private:
  void flush_row() {
    if (row_cells_.empty()) return;
    spans_ = {row_cells_.front().first, row_cells_.back().first};
    enter_row(row_cells_row_);
    for (const auto& [c, cell] : row_cells_) write_cell(row_cells_row_, c, *cell);
    row_cells_.clear();
  }

  // Ends the open row when `row` is another, writes the rows of settings only before it, and opens
  // `row` (kMaxRow + 1: none, the end).
  void enter_row(int32_t row) {
    if (row == open_row_) return;
    if (open_row_ >= 0) out_.end();
    open_row_ = -1;
    for (; next_row_ != ws_.row_infos().end() && next_row_->first < row; ++next_row_) {
      start_row(next_row_->first, &next_row_->second);
      out_.end();
    }
    if (row > kMaxRow) return;
    const RowInfo* info = nullptr;
    if (next_row_ != ws_.row_infos().end() && next_row_->first == row) info = &(next_row_++)->second;
    start_row(row, info, true);
    open_row_ = row;
  }

  // `with_cells`: the row's cells follow, their columns in `spans_`.
  void start_row(int32_t row, const RowInfo* info, bool with_cells = false) {
    out_.start("row").int_attr(cell_names::kRowNumber, int64_t(row) + 1);
    if (with_cells) {
      // Two columns of up to 11 characters each, and the colon between them.
      char spans[2 * 11 + 1];
      char* p = std::to_chars(spans, spans + 11, spans_.first + 1).ptr;
      *p++ = ':';
      p = std::to_chars(p, spans + sizeof spans, spans_.second + 1).ptr;
      out_.attr(cell_names::kRowSpans, std::string_view(spans, size_t(p - spans)));
    }
    last_column_ = -1;
    if (!info) return;
    if (info->style || info->default_style_stated)
      out_.int_attr(cell_names::kRowStyle, xf(info->style)).attr(cell_names::kRowCustomFormat, "1");
    // A height of its own, even one equal to the standard height, which the row keeps when that changes.
    if (info->height >= 0) out_.double_attr(cell_names::kRowHeight, info->height).attr(cell_names::kRowCustomHeight, "1");
    if (info->hidden) out_.attr(cell_names::kRowHidden, "1");
    if (info->outline_level) out_.int_attr(cell_names::kRowOutlineLevel, info->outline_level);
    if (info->collapsed) out_.attr(cell_names::kRowCollapsed, "1");
  }

  uint32_t xf(uint32_t style) {
    // Most cells share a few styles: the last one asked for is kept at hand.
    if (style != last_style_ || !last_known_) {
      last_style_ = style;
      last_xf_ = ctx_.xf_of(style);
      last_known_ = true;
    }
    return last_xf_;
  }

  void start_cell(int32_t r, int32_t c, uint32_t xf) {
    char ref[16];
    out_.start("c");
    // Without cell names, a cell right after the one before it in its row is placed by its order.
    if (ctx_.cell_names || c != last_column_ + 1) out_.attr(cell_names::kCellPlace, cell_ref(r, c, ref));
    last_column_ = c;
    if (xf) out_.int_attr(cell_names::kCellStyle, xf);
  }

  static std::string_view cell_ref(int32_t r, int32_t c, char (&buf)[16]) {
    char letters[4];
    int n = 0;
    for (int32_t col = c + 1; col > 0; col = (col - 1) / 26) letters[n++] = char('A' + (col - 1) % 26);
    char* p = buf;
    while (n > 0) *p++ = letters[--n];
    p = std::to_chars(p, buf + sizeof buf, r + 1).ptr;
    return {buf, size_t(p - buf)};
  }

  void write_cell(int32_t r, int32_t c, const Cell& cell) {
    const CellValue& v = cell.value;
    const bool formula = cell.has_formula() && cell.kind() != FormulaKind::ArrayMember;
    if (!formula && v.is_empty()) {
      // A cell of no value is written for its style alone: the default one too where its row or
      // column has a style, which it does not show.
      const uint32_t x = xf(cell.style());
      if (x || ws_.row_style_id(r) || ws_.column_style_id(c)) {
        start_cell(r, c, x);
        out_.end();
      }
      return;
    }
    start_cell(r, c, xf(cell.style()));
    if (formula) {
      write_formula(r, c, cell);
    } else if (v.type() == CellType::String) {
      write_string(r, c, v.as_string(), ws_.text_runs(r, c));
    } else {
      if (const std::string_view t = value_type(v); !t.empty()) out_.attr(cell_names::kCellType, t);
      write_value(v);
    }
    out_.end();
  }

  // The type attribute of a value that is no text (a formula's result, or a cell's own); none for a
  // number.
  static std::string_view value_type(const CellValue& v) {
    return v.type() == CellType::Bool     ? cell_names::kTypeBoolean
           : v.type() == CellType::Error  ? cell_names::kTypeError
           : v.type() == CellType::String ? cell_names::kTypeFormulaText
                                          : std::string_view();
  }

  // The value element of a value that is no text.
  void write_value(const CellValue& v) {
    switch (v.type()) {
    case CellType::Empty:
    case CellType::String: break;
    case CellType::Bool: out_.element("v", v.as_bool() ? "1" : "0", Text::Refused); break;
    case CellType::Error: out_.element("v", error_text(v.as_error()), Text::Refused); break;
    case CellType::Int:
      // Every digit, unless the workbook asks for fewer: the lexical form of a double allows them,
      // and a reopen reads them back.
      if (ctx_.workbook.book_options().significant_digits >= 17) {
        char buf[24];
        const char* end = std::to_chars(buf, buf + sizeof buf, v.as_int()).ptr;
        out_.element("v", std::string_view(buf, size_t(end - buf)), Text::Refused);
        break;
      }
      [[fallthrough]];
    case CellType::Double:
    case CellType::DateTime: {
      char buf[32];
      out_.element("v", number_text(v.as_double(), ctx_.workbook.book_options().significant_digits, buf), Text::Refused);
      break;
    }
    }
  }

  void write_string(int32_t r, int32_t c, std::string_view text, const std::vector<TextRun>* runs,
                    const char* what = "the text") {
    const auto item = [&] { return cell_item(ws_, what, r, c); };
    check_length(item, text, kMaxCellText);
    if (runs) {
      std::string markup = runs_markup(*runs, r, c);
      if (ctx_.strings) {
        write_index(ctx_.strings->add_rich(std::move(markup)));
      } else {
        out_.attr(cell_names::kCellType, cell_names::kTypeInline).start("is").raw(markup).end();
      }
      return;
    }
    if (ctx_.strings && !text.empty()) {
      // The table writes the text later: a character it would refuse is refused here, where the
      // cell can be named.
      if (find_bad_char(text)) check_escaped_text(item(), text);
      write_index(ctx_.strings->add(text));
      return;
    }
    out_.attr(cell_names::kCellType, cell_names::kTypeInline).start("is");
    naming(item, [&] { write_text_element(out_, cell_names::kRunText, text, ""); });
    out_.end();
  }

  void write_index(uint32_t index) {
    char buf[16];
    const char* end = std::to_chars(buf, buf + sizeof buf, index).ptr;
    out_.attr(cell_names::kCellType, cell_names::kTypeShared).element("v", std::string_view(buf, size_t(end - buf)), Text::Refused);
  }

  // The runs of a rich text as a string item holds them: <r><rPr>...</rPr><t>...</t></r>.
  std::string runs_markup(const std::vector<TextRun>& runs, int32_t r, int32_t c) {
    std::string markup;
    XmlWriter w([&](const char* d, size_t n) { markup.append(d, n); });
    naming([&] { return cell_item(ws_, "the text", r, c); },
           [&] {
             for (const TextRun& run : runs) {
               if (run.text.empty()) continue;
               w.start(cell_names::kTextRun);
               if (run.stated) write_run_font(w, run.font, run.stated);
               write_text_element(w, cell_names::kRunText, run.text, "");
               w.end();
             }
           });
    w.finish();
    return markup;
  }

  // Whether a formula calls a function that is calculated at every calculation, which files mark
  // on the formula (ca) whether the engine has the function or not: the mark follows the formula.
  static bool calculated_always(const formula::Node& n) {
    static constexpr std::string_view kNames[] = {"CELL", "INDIRECT", "INFO", "NOW", "OFFSET", "RAND", "RANDBETWEEN", "TODAY"};
    if (n.kind == formula::NodeKind::Function)
      for (std::string_view name : kNames)
        if (ascii_equal_ignoring_case(n.text, name)) return true;
    for (const formula::Node& child : n.children)
      if (calculated_always(child)) return true;
    return false;
  }

  void write_formula(int32_t r, int32_t c, const Cell& cell) {
    const CellPos p{r, c};
    formula::Formula scratch;
    const formula::Formula& f = cell.formula_at(p, scratch);
    std::string text = formula::print_formula(f, Syntax::A1, ctx_.workbook.sheet_names(), {ws_.id(), cell.formula_host(p)}, true);
    std::string_view body = std::string_view(text).substr(!text.empty() && text[0] == '=' ? 1 : 0);
    const auto item = [&] { return cell_item(ws_, "the formula", r, c); };
    check_length(item, body, kMaxFormulaText);
    const CellValue& v = cell.value;
    if (const std::string_view t = value_type(v); !t.empty()) out_.attr(cell_names::kCellType, t);
    out_.start("f");
    if (cell.calculated_always() || calculated_always(f.root)) out_.attr(cell_names::kFormulaAlways, "1");
    if (cell.kind() == FormulaKind::ArrayAnchor)
      out_.attr(cell_names::kFormulaType, cell_names::kKindArray).attr(cell_names::kFormulaRef, area_name(cell.array_area()));
    // A cell of a shared formula is a group of its own: it reads back shared, with its own text.
    if (cell.kind() == FormulaKind::Shared) {
      char ref[16];
      out_.attr(cell_names::kFormulaType, cell_names::kKindShared)
        .attr(cell_names::kFormulaRef, cell_ref(r, c, ref))
        .int_attr(cell_names::kFormulaShared, shared_groups_++);
    }
    naming(item, [&] { out_.text(body, Text::Refused, ""); });
    out_.end();
    if (v.type() == CellType::String) {
      const auto result = [&] { return cell_item(ws_, "the formula's result", r, c); };
      check_length(result, v.as_string(), kMaxCellText);
      naming(result, [&] { write_text_element(out_, "v", v.as_string(), ""); });
    } else {
      write_value(v);
    }
  }

  XmlWriter& out_;
  SheetWriteContext& ctx_;
  const Worksheet& ws_;
  std::map<int32_t, RowInfo>::const_iterator next_row_;
  int32_t open_row_ = -1;
  std::vector<std::pair<int32_t, const Cell*>> row_cells_;  // the cells of the row gathered
  int32_t row_cells_row_ = -1;
  std::pair<int32_t, int32_t> spans_;  // the first and last columns of the row's cells
  int32_t last_column_ = -1;           // of the cell written last in the open row
  uint32_t last_style_ = 0, last_xf_ = 0;
  bool last_known_ = false;
  int64_t shared_groups_ = 0;  // the shared formula groups written
};

}  // namespace

void write_sheet_data(XmlWriter& out, SheetWriteContext& ctx) { CellWriter(out, ctx).write(); }

}  // namespace engine::files::xlsx
