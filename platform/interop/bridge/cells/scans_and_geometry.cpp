// Orvane.Tabrix.Duvov and Range over the engine: blank rows and columns, the end cells of rows and
// columns, duplicate rows, the row enumerator, whether a range can be deleted; the current region,
// position, size, row heights and column widths of a range; clearing a sheet's comments and
// replacing text in its cells.
//
// A cell "holds data" when it has a value or a formula; cells that only carry a style are blank.
#include <algorithm>
#include <cctype>

#include "engine/blank_lines.h"
#include "engine/duplicates.h"
#include "engine/number_format.h"
#include "engine/replace.h"
#include "engine_cells.h"
#include "engine_enumerators.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;

Receiver<CellsObject> cells(void* self) { return receiver_as<CellsObject>(self); }

bool holds_data(const ::engine::Cell& cell) { return cell.has_formula() || cell.value.type() != CellType::Empty; }

// ---- blank rows and columns ---------------------------------------------------------------------

void delete_blank(void* self, void* options, bool rows) {
    call_void([&] {
        auto c = cells(self);
        if (options != nullptr)
            receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.DeleteOptions"));
        ::engine::delete_blank_lines(c->sheet(), rows);
    });
}

void delete_blank_rows(void* self) { delete_blank(self, nullptr, true); }
void delete_blank_rows_options(void* self, void* options) { delete_blank(self, options, true); }
void delete_blank_columns(void* self) { delete_blank(self, nullptr, false); }
void delete_blank_columns_options(void* self, void* options) { delete_blank(self, options, false); }

bool is_blank_column(void* self, int32_t column) {
    return call<bool>(false, [&] {
        auto c = cells(self);
        ::engine::check_column(column);
        bool blank = true;
        c->sheet().for_each_cell(Area{0, column, ::engine::kMaxRow, column},
                                 [&](int32_t, int32_t, const ::engine::Cell& cell) { blank = blank && !holds_data(cell); });
        return blank;
    });
}

// ---- end cells ----------------------------------------------------------------------------------

// The data cell of an area furthest along its rows (the largest column; of those, the last row) or
// down its columns (the largest row; of those, the last column); None when the area holds no data.
void* end_cell(CellsObject& c, const Area& area, bool along_row) {
    bool found = false;
    ::engine::CellPos best{0, 0};
    c.sheet().for_each_cell(area, [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
        if (!holds_data(cell))
            return;
        bool better = !found || (along_row ? (column > best.column || (column == best.column && row > best.row))
                                           : (row > best.row || (row == best.row && column > best.column)));
        if (better)
            best = {row, column};
        found = true;
    });
    return found ? cell_handle(c, best.row, best.column) : nullptr;
}

void* end_cell_in_row(void* self, int32_t row) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::check_row(row);
        return end_cell(*c, Area{row, 0, row, ::engine::kMaxColumn}, true);
    });
}
void* end_cell_in_row_area(void* self, int32_t start_row, int32_t end_row, int32_t start_column, int32_t end_column) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        return end_cell(*c, ::engine::make_area(start_row, start_column, end_row, end_column), true);
    });
}
void* end_cell_in_column(void* self, int16_t column) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::check_column(column);
        return end_cell(*c, Area{0, column, ::engine::kMaxRow, column}, false);
    });
}
void* end_cell_in_column_area(void* self, int32_t start_row, int32_t end_row, int16_t start_column, int16_t end_column) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        return end_cell(*c, ::engine::make_area(start_row, start_column, end_row, end_column), false);
    });
}

// ---- duplicates ---------------------------------------------------------------------------------

// RemoveDuplicates(): over the area holding data, comparing every column.
void remove_duplicates(void* self) {
    call_void([&] { ::engine::remove_duplicates(cells(self)->sheet()); });
}

void remove_duplicates_area(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column) {
    call_void([&] {
        auto c = cells(self);
        ::engine::remove_duplicates(c->sheet(), ::engine::make_area(start_row, start_column, end_row, end_column), false);
    });
}

// RemoveDuplicates(..., has_headers, column_offsets): the columns compared are given by their
// offsets from the area's first column (null or empty: every column).
void remove_duplicates_columns(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column,
                               bool has_headers, const VariantArg* column_offsets) {
    call_void([&] {
        auto c = cells(self);
        Area area = ::engine::make_area(start_row, start_column, end_row, end_column);
        bool present = false;
        std::vector<int32_t> offsets;
        for (const clr::ObjectRef& item : array_items(column_offsets, "System.Int32", present)) {
            CellValue v = from_object(item, c->sheet().workbook().date_system());
            offsets.push_back(static_cast<int32_t>(v.as_int()));
        }
        ::engine::remove_duplicates(c->sheet(), area, has_headers, offsets);
    });
}

// ---- rows and deletion ---------------------------------------------------------------------------

// GetRowEnumerator: the rows that hold cells or settings, in order; once they change, the next
// step raises System.InvalidOperationException.
void get_row_enumerator(void* self, CollectionArg* out) {
    call_void([&] {
        fill_enumerator(out, rows_enumerator(rows_of(*cells(self))));
    });
}

// IsDeletingRangeEnabled: false when the area cuts an array formula or a merged area (deleting it
// would split one); an area that holds them whole can go.
bool is_deleting_range_enabled(void* self, int32_t start_row, int32_t start_column, int32_t total_rows,
                               int32_t total_columns) {
    return call<bool>(false, [&] {
        auto c = cells(self);
        const ::engine::Worksheet& sheet = c->sheet();
        Area area = sized_area(start_row, start_column, total_rows, total_columns);
        auto cut = [&](const Area& other) { return other.intersects(area) && !area.contains(other); };
        for (const Area& merged : sheet.merged_areas())
            if (cut(merged))
                return false;
        bool whole = true;
        sheet.for_each_cell(area, [&](int32_t row, int32_t column, const ::engine::Cell&) {
            Area array;
            if (whole && sheet.array_area(row, column, array) && cut(array))
                whole = false;
        });
        return whole;
    });
}

// ---- current region -----------------------------------------------------------------------------

// The range grown, one row or column at a time, while a data cell touches it (diagonally too):
// the block of data bounded by blank rows and columns and the sheet's edges.
void* get_current_region(void* self) {
    return call<void*>(nullptr, [&] {
        auto range = receiver_as<RangeObject>(self);
        const ::engine::Worksheet& sheet = range->sheet();
        Area a = range->area();
        auto any_data = [&](const Area& strip) {
            bool found = false;
            sheet.for_each_cell(strip, [&](int32_t, int32_t, const ::engine::Cell& cell) { found = found || holds_data(cell); });
            return found;
        };
        auto row_strip = [&](int32_t row) {
            return Area{row, std::max(0, a.first_column - 1), row, std::min(::engine::kMaxColumn, a.last_column + 1)};
        };
        auto column_strip = [&](int32_t column) { return Area{a.first_row, column, a.last_row, column}; };
        // Each side grows as far as it can before the others are looked at again.
        for (bool grown = true; grown;) {
            grown = false;
            for (; a.first_row > 0 && any_data(row_strip(a.first_row - 1)); grown = true)
                --a.first_row;
            for (; a.last_row < ::engine::kMaxRow && any_data(row_strip(a.last_row + 1)); grown = true)
                ++a.last_row;
            for (; a.first_column > 0 && any_data(column_strip(a.first_column - 1)); grown = true)
                --a.first_column;
            for (; a.last_column < ::engine::kMaxColumn && any_data(column_strip(a.last_column + 1)); grown = true)
                ++a.last_column;
        }
        return range_handle(*range, a);
    });
}

// ---- position and size of a range ---------------------------------------------------------------

double range_extent(void* self, int which) {
    return call<double>(0, [&] {
        auto range = receiver_as<RangeObject>(self);
        const ::engine::Worksheet& sheet = range->sheet();
        const Area& a = range->area();
        switch (which) {
        case 0: return sheet.lines_extent(false, 0, a.first_column - 1);
        case 1: return sheet.lines_extent(true, 0, a.first_row - 1);
        case 2: return sheet.lines_extent(false, a.first_column, a.last_column);
        default: return sheet.lines_extent(true, a.first_row, a.last_row);
        }
    });
}
double get_left(void* self) { return range_extent(self, 0); }
double get_top(void* self) { return range_extent(self, 1); }
double get_width(void* self) { return range_extent(self, 2); }
double get_height(void* self) { return range_extent(self, 3); }

// ColumnWidth and RowHeight read the first column's width (characters) and the first row's height
// (points) and set those of every column or row of the range.
double get_column_width(void* self) {
    return call<double>(0, [&] {
        auto range = receiver_as<RangeObject>(self);
        return range->sheet().column_width(range->area().first_column);
    });
}
void set_column_width(void* self, double width) {
    call_void([&] {
        auto range = receiver_as<RangeObject>(self);
        ::engine::Worksheet& sheet = range->sheet();
        if (!(width >= 0 && width <= ::engine::kMaxColumnWidth))
            throw_out_of_range("value", "A column width must be 0 to 255 characters, not " + ::engine::number_as_given(width) + ".");
        for (int32_t column = range->area().first_column; column <= range->area().last_column; ++column)
            sheet.set_column_width(column, width);
    });
}
double get_row_height(void* self) {
    return call<double>(0, [&] {
        auto range = receiver_as<RangeObject>(self);
        return range->sheet().row_height(range->area().first_row);
    });
}
// Every row of the sheet: the standard height, and the height of every row that has its own.
void set_row_height(void* self, double points) {
    call_void([&] {
        auto range = receiver_as<RangeObject>(self);
        ::engine::Worksheet& sheet = range->sheet();
        const Area& a = range->area();
        if (!(points >= 0 && points <= ::engine::kMaxRowHeight))
            throw_out_of_range("value", "A row height must be 0 to 409 points, not " + ::engine::number_as_given(points) + ".");
        if (a.first_row == 0 && a.last_row == ::engine::kMaxRow) {
            sheet.set_standard_row_height(points);
            std::vector<int32_t> own;
            for (const auto& info : sheet.row_infos())
                if (info.second.height >= 0)
                    own.push_back(info.first);
            for (int32_t row : own)
                sheet.set_row_height(row, points);
            return;
        }
        for (int32_t row = a.first_row; row <= a.last_row; ++row)
            sheet.set_row_height(row, points);
    });
}

// ---- comments and text of a sheet ----------------------------------------------------------------

void clear_comments(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        for (size_t i = sheet.comments().size(); i > 0; --i)
            sheet.remove_comment(i - 1);
    });
}

// Replace(old, new): every occurrence of a text in the sheet's text cells (formulas stay as they
// are); the number of cells changed.
int32_t replace_text(void* self, const StringArg* old_string, const StringArg* new_string) {
    return call<int32_t>(0, [&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        const std::string from = text(old_string, "oldString");
        const std::string to = text(new_string, "newString");
        if (from.empty())
            throw_argument("The text to replace must not be empty. (Parameter 'oldString')");
        const size_t changed = ::engine::replace(sheet, from, {[&] { return to; }});
        return static_cast<int32_t>(std::min<size_t>(changed, 2147483647));
    });
}

const EngineClass<api::Duvov::type> kDuvovMore = {
    ENGINE_METHOD(api::Duvov::call_000_DeleteBlankColumns, delete_blank_columns),
    ENGINE_METHOD(api::Duvov::call_001_DeleteBlankColumns, delete_blank_columns_options),
    ENGINE_METHOD(api::Duvov::call_000_DeleteBlankRows, delete_blank_rows),
    ENGINE_METHOD(api::Duvov::call_001_DeleteBlankRows, delete_blank_rows_options),
    ENGINE_METHOD(api::Duvov::call_000_IsBlankColumn, is_blank_column),
    ENGINE_METHOD(api::Duvov::call_000_EndCellInRow, end_cell_in_row),
    ENGINE_METHOD(api::Duvov::call_001_EndCellInRow, end_cell_in_row_area),
    ENGINE_METHOD(api::Duvov::call_000_EndCellInColumn, end_cell_in_column),
    ENGINE_METHOD(api::Duvov::call_001_EndCellInColumn, end_cell_in_column_area),
    ENGINE_METHOD(api::Duvov::call_000_RemoveDuplicates, remove_duplicates),
    ENGINE_METHOD(api::Duvov::call_001_RemoveDuplicates, remove_duplicates_area),
    ENGINE_METHOD(api::Duvov::call_002_RemoveDuplicates, remove_duplicates_columns),
    ENGINE_METHOD(api::Duvov::call_000_GetRowEnumerator, get_row_enumerator),
    ENGINE_METHOD(api::Duvov::call_000_IsDeletingRangeEnabled, is_deleting_range_enabled),
};

const EngineClass<api::Range::type> kRangeMore = {
    ENGINE_METHOD(api::Range::get_CurrentRegion, get_current_region),
    ENGINE_METHOD(api::Range::get_Left, get_left),
    ENGINE_METHOD(api::Range::get_Top, get_top),
    ENGINE_METHOD(api::Range::get_Width, get_width),
    ENGINE_METHOD(api::Range::get_Height, get_height),
    ENGINE_METHOD(api::Range::get_ColumnWidth, get_column_width),
    ENGINE_METHOD(api::Range::set_ColumnWidth, set_column_width),
    ENGINE_METHOD(api::Range::get_RowHeight, get_row_height),
    ENGINE_METHOD(api::Range::set_RowHeight, set_row_height),
};

const EngineClass<api::Worksheet::type> kWorksheetMore = {
    ENGINE_METHOD(api::Worksheet::call_000_ClearComments, clear_comments),
    ENGINE_METHOD(api::Worksheet::call_000_Replace, replace_text),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
