// Orvane.Tabrix.Range.AutoFill over the engine: the range's cells extended over a target range
// that holds it and reaches past it along its rows or its columns.
//
// Each line of the fill (a column when filling down or up, a row when filling right or left) is
// treated alone. A line whose source cells are all numbers, or all dates, continues as a linear
// series fitted to them (a single number repeats under Default and Values, and counts on by 1
// under Series; a single date counts on by a day); any other line repeats its cells, formulas
// moved as copies move them. Copy repeats every line; Formats repeats the styles only; Values
// fills as Default without the styles.
#include <cmath>

#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;

enum FillType : int32_t { kCopy = 0,
                          kDefault = 1,
                          kFormats = 2,
                          kSeries = 3,
                          kValues = 4 };

// Where the fill goes from the source area.
enum class Direction { Down,
                       Up,
                       Right,
                       Left };

struct Planned {
    int32_t row, column;
    bool formula;
    bool has_value;
    std::string text;
    CellValue value;
    bool styled;
    ::engine::Style style;
};

// A value of a linear series whose kind follows the source cells: whole numbers stay integers
// while the series stays whole.
CellValue series_value(double v, bool dates, bool integers) {
    if (dates)
        return CellValue::date_time(v);
    if (integers && std::fabs(v) < 9007199254740992.0 && v == std::floor(v))
        return CellValue::integer(static_cast<int64_t>(v));
    return CellValue::number(v);
}

void auto_fill_into(void* self, void* target, int32_t type) {
    auto range = receiver_as<RangeObject>(self);
    ::engine::Worksheet& sheet = range->sheet();
    auto into = argument_as<RangeObject>(target, "target");
    enum_arg(type, "Orvane.Tabrix.AutoFillType", "autoFillType");
    if (into->sheet_ref() != range->sheet_ref())
        throw_argument("The target range must be on the range's worksheet. (Parameter 'target')");
    const Area& src = range->area();
    const Area& dst = into->area();
    if (!dst.contains(src))
        throw_argument("The target range must contain the range. (Parameter 'target')");
    if (dst == src)
        return;
    Direction direction;
    if (dst.first_column == src.first_column && dst.last_column == src.last_column)
        direction = dst.last_row > src.last_row ? Direction::Down : Direction::Up;
    else if (dst.first_row == src.first_row && dst.last_row == src.last_row)
        direction = dst.last_column > src.last_column ? Direction::Right : Direction::Left;
    else
        throw_argument("The target range must extend the range along its rows or along its columns only. (Parameter 'target')");
    if ((direction == Direction::Down && dst.first_row != src.first_row) ||
        (direction == Direction::Up && dst.last_row != src.last_row) ||
        (direction == Direction::Right && dst.first_column != src.first_column) ||
        (direction == Direction::Left && dst.last_column != src.last_column))
        throw_argument("The target range must extend the range on one side only. (Parameter 'target')");
    if (dst.cell_count() > 1000000)
        throw_invalid_operation("The target range is too large to fill.");

    const bool vertical = direction == Direction::Down || direction == Direction::Up;
    const bool backwards = direction == Direction::Up || direction == Direction::Left;
    const int32_t length = vertical ? src.row_count() : src.column_count();  // cells per source line
    const int32_t fill = (vertical ? dst.row_count() : dst.column_count()) - length;
    const int32_t lines = vertical ? src.column_count() : src.row_count();
    const bool with_values = type != kFormats;
    const bool with_styles = type != kValues;

    // The place of the k-th cell of a line, counting from the source's first cell (k < 0 before it).
    auto place = [&](int32_t line, int64_t k, int32_t& row, int32_t& column) {
        row = vertical ? static_cast<int32_t>(src.first_row + k) : src.first_row + line;
        column = vertical ? src.first_column + line : static_cast<int32_t>(src.first_column + k);
    };

    std::vector<Planned> plan;
    for (int32_t line = 0; line < lines; ++line) {
        // The source cells of the line, in order.
        std::vector<CellValue> values(static_cast<size_t>(length));
        bool numbers = true, dates = true, integers = true;
        for (int32_t k = 0; k < length; ++k) {
            int32_t row, column;
            place(line, k, row, column);
            const ::engine::Cell* cell = sheet.find_cell(row, column);
            CellValue v = cell && !cell->has_formula() ? cell->value : CellValue();
            CellType kind = v.type();
            if (cell && cell->has_formula())
                kind = CellType::String;  // formulas repeat
            numbers = numbers && (kind == CellType::Int || kind == CellType::Double);
            dates = dates && kind == CellType::DateTime;
            integers = integers && kind == CellType::Int;
            values[static_cast<size_t>(k)] = v;
        }
        bool series = with_values && type != kCopy && (numbers || dates) && (length > 1 || type == kSeries || dates);
        // Least-squares line through (k, value): exact for an arithmetic progression.
        double slope = 1, intercept = 0;
        if (series) {
            if (length == 1) {
                intercept = values[0].as_double();
            } else {
                double n = length, sk = 0, sv = 0, skk = 0, skv = 0;
                for (int32_t k = 0; k < length; ++k) {
                    double v = values[static_cast<size_t>(k)].as_double();
                    sk += k;
                    sv += v;
                    skk += double(k) * k;
                    skv += k * v;
                }
                slope = (n * skv - sk * sv) / (n * skk - sk * sk);
                intercept = (sv - slope * sk) / n;
            }
        }
        for (int32_t i = 0; i < fill; ++i) {
            // k: the position of the filled cell; s: the source cell it repeats.
            int64_t k = backwards ? -1 - int64_t(i) : int64_t(length) + i;
            int32_t s = static_cast<int32_t>(((k % length) + length) % length);
            int32_t row, column, from_row, from_column;
            place(line, k, row, column);
            place(line, s, from_row, from_column);
            Planned p{row, column, false, with_values, "", CellValue(), with_styles, ::engine::Style()};
            const ::engine::Cell* cell = sheet.find_cell(from_row, from_column);
            if (with_values) {
                if (series) {
                    double v = intercept + slope * static_cast<double>(k);
                    if (std::fabs(v - std::round(v)) < 1e-9 * std::max(1.0, std::fabs(v)))
                        v = std::round(v);
                    p.value = series_value(v, dates, integers);
                } else if (cell && cell->has_formula()) {
                    p.formula = true;
                    p.text = moved_formula(sheet, from_row, from_column, row, column);
                    check_formula_at(sheet, row, column, p.text);
                } else if (cell) {
                    p.value = cell->value;
                }
            }
            if (with_styles)
                p.style = sheet.style(from_row, from_column);
            Area array;
            if (sheet.array_area(row, column, array))
                throw_invalid_operation("Cell " + ::engine::cell_name(row, column) +
                                        " is part of an array formula and cannot be filled.");
            plan.push_back(std::move(p));
        }
    }
    for (const Planned& p : plan) {
        if (p.formula)
            sheet.set_formula(p.row, p.column, p.text);
        else if (p.has_value)
            sheet.set_value(p.row, p.column, p.value);
        if (p.styled)
            sheet.set_style(p.row, p.column, p.style);
    }
}

void auto_fill(void* self, void* target) {
    call_void([&] { auto_fill_into(self, target, kDefault); });
}
void auto_fill_type(void* self, void* target, int32_t type) {
    call_void([&] { auto_fill_into(self, target, type); });
}

const EngineClass<api::Range::type> kRangeFill = {
    ENGINE_METHOD(api::Range::call_000_AutoFill, auto_fill),
    ENGINE_METHOD(api::Range::call_001_AutoFill, auto_fill_type),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
