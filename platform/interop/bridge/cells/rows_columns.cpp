// Orvane.Tabrix.Row, RowCollection, Column and ColumnCollection over the engine.
#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;

// ---- a row --------------------------------------------------------------------------------------

struct RowAt {
    Receiver<RowObject> row;
    ::engine::Worksheet& sheet;
    int32_t index;
};

RowAt row_at(void* self) {
    auto row = receiver_as<RowObject>(self);
    ::engine::Worksheet& sheet = row->sheet();
    const int32_t index = row->index();
    return RowAt{std::move(row), sheet, index};
}

double row_get_height(void* self) {
    return call<double>(0, [&] {
        RowAt r = row_at(self);
        return r.sheet.view_row_height(r.index);
    });
}
void row_set_height(void* self, double height) {
    call_void([&] {
        RowAt r = row_at(self);
        r.sheet.set_row_height(r.index, height);
    });
}
// A row's height matches its content unless the row holds a height of its own; a row made to hold
// none takes the standard height, one made to hold its height keeps the height it shows.
bool row_get_height_matched(void* self) {
    return call<bool>(false, [&] {
        RowAt r = row_at(self);
        return !r.sheet.has_row_height(r.index);
    });
}
void row_set_height_matched(void* self, bool matched) {
    call_void([&] {
        RowAt r = row_at(self);
        if (matched)
            r.sheet.clear_row_height(r.index);
        else if (!r.sheet.has_row_height(r.index))
            r.sheet.set_row_height(r.index, r.sheet.row_height(r.index));
    });
}
bool row_get_hidden(void* self) {
    return call<bool>(false, [&] {
        RowAt r = row_at(self);
        return r.sheet.is_row_hidden(r.index);
    });
}
void row_set_hidden(void* self, bool hidden) {
    call_void([&] {
        RowAt r = row_at(self);
        r.sheet.set_rows_hidden(r.index, 1, hidden);
    });
}
int32_t row_get_index(void* self) {
    return call<int32_t>(0, [&] { return row_at(self).index; });
}
uint8_t row_get_group_level(void* self) {
    return call<uint8_t>(0, [&] {
        RowAt r = row_at(self);
        return static_cast<uint8_t>(r.sheet.row_outline_level(r.index));
    });
}
bool row_get_collapsed(void* self) {
    return call<bool>(false, [&] {
        RowAt r = row_at(self);
        return r.sheet.is_in_collapsed_group(true, r.index);
    });
}
// Collapsing hides the row's group; expanding shows it.
void row_set_collapsed(void* self, bool collapsed) {
    call_void([&] {
        RowAt r = row_at(self);
        if (r.sheet.row_outline_level(r.index) == 0)
            throw_invalid_operation("Row " + std::to_string(r.index + 1) + " is not in a group.");
        r.sheet.set_group_detail(true, r.index, !collapsed);
    });
}
bool row_get_is_blank(void* self) {
    return call<bool>(true, [&] {
        RowAt r = row_at(self);
        return r.sheet.row_cell_columns(r.index, true).empty();
    });
}

void* row_cell(RowAt& r, int32_t column) {
    return handle_of(CellObject::make(r.row->root(), r.row->sheet_ref(), r.index, column));
}

// row[i] and GetCellByIndex(i): the i-th stored cell of the row.
int32_t row_sq_get_item(void* self, int32_t index, void** out) {
    return call<int32_t>(-1, [&] {
        RowAt r = row_at(self);
        if (out == nullptr)
            clr::throw_null_reference();
        *out = nullptr;
        std::vector<int32_t> columns = r.sheet.row_cell_columns(r.index, false);
        if (index < 0 || static_cast<size_t>(index) >= columns.size())
            return 2;
        *out = row_cell(r, columns[static_cast<size_t>(index)]);
        return 0;
    });
}
void* row_get_cell_by_index(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        RowAt r = row_at(self);
        std::vector<int32_t> columns = r.sheet.row_cell_columns(r.index, false);
        if (index < 0 || static_cast<size_t>(index) >= columns.size())
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the number of cells in the row.");
        return row_cell(r, columns[static_cast<size_t>(index)]);
    });
}
void* row_get_cell_or_null(void* self, int32_t column) {
    return call<void*>(nullptr, [&] {
        RowAt r = row_at(self);
        ::engine::check_column(column);
        return r.sheet.find_cell(r.index, column) ? row_cell(r, column) : nullptr;
    });
}
void* row_end_cell(void* self, bool first, bool data) {
    return call<void*>(nullptr, [&] {
        RowAt r = row_at(self);
        std::vector<int32_t> columns = r.sheet.row_cell_columns(r.index, data);
        if (columns.empty())
            return static_cast<void*>(nullptr);
        return row_cell(r, first ? columns.front() : columns.back());
    });
}
void* row_first_cell(void* self) { return row_end_cell(self, true, false); }
void* row_first_data_cell(void* self) { return row_end_cell(self, true, true); }
void* row_last_cell(void* self) { return row_end_cell(self, false, false); }
void* row_last_data_cell(void* self) { return row_end_cell(self, false, true); }

bool row_equals(void* self, void* other) {
    return call<bool>(false, [&] {
        auto row = receiver_as<RowObject>(self);
        auto that = argument_as<RowObject>(other, "row", true);
        return that != nullptr && that->equals(*row);
    });
}

// CopySettings(source, check_style): height, hidden state and (with check_style) the row's style.
void row_copy_settings(void* self, void* source, bool check_style) {
    call_void([&] {
        RowAt r = row_at(self);
        auto from = argument_as<RowObject>(source, "source");
        ::engine::Worksheet& src = from->sheet();
        const ::engine::RowInfo* info = src.row_info(from->index());
        double height = info ? info->height : -1;
        bool hidden = info ? info->hidden : false;
        if (height >= 0)
            r.sheet.set_row_height(r.index, height);
        r.sheet.set_rows_hidden(r.index, 1, hidden);
        if (check_style && info != nullptr && info->style != 0)
            r.sheet.set_row_style(r.index, src.workbook().styles().get(info->style));
    });
}

const EngineClass<api::Row::type> kRow = {
    ENGINE_METHOD(api::Row::get_Height, row_get_height),
    ENGINE_METHOD(api::Row::set_Height, row_set_height),
    ENGINE_METHOD(api::Row::get_IsHeightMatched, row_get_height_matched),
    ENGINE_METHOD(api::Row::set_IsHeightMatched, row_set_height_matched),
    ENGINE_METHOD(api::Row::get_IsHidden, row_get_hidden),
    ENGINE_METHOD(api::Row::set_IsHidden, row_set_hidden),
    ENGINE_METHOD(api::Row::get_Index, row_get_index),
    ENGINE_METHOD(api::Row::get_GroupLevel, row_get_group_level),
    ENGINE_METHOD(api::Row::get_IsCollapsed, row_get_collapsed),
    ENGINE_METHOD(api::Row::set_IsCollapsed, row_set_collapsed),
    ENGINE_METHOD(api::Row::get_IsBlank, row_get_is_blank),
    ENGINE_METHOD(api::Row::btp_SqGetItem, row_sq_get_item),
    ENGINE_METHOD(api::Row::call_000_GetCellByIndex, row_get_cell_by_index),
    ENGINE_METHOD(api::Row::call_000_GetCellOrNull, row_get_cell_or_null),
    ENGINE_METHOD(api::Row::get_FirstCell, row_first_cell),
    ENGINE_METHOD(api::Row::get_FirstDataCell, row_first_data_cell),
    ENGINE_METHOD(api::Row::get_LastCell, row_last_cell),
    ENGINE_METHOD(api::Row::get_LastDataCell, row_last_data_cell),
    ENGINE_METHOD(api::Row::call_000_Equals, row_equals),
    ENGINE_METHOD(api::Row::call_000_CopySettings, row_copy_settings),
};

// ---- the rows -----------------------------------------------------------------------------------

// rows[i]: the row of index i (every row of the sheet can be reached, as a spreadsheet's can).
int32_t rows_sq_get_item(void* self, int32_t index, void** out) {
    return call<int32_t>(-1, [&] {
        auto rows = receiver_as<RowCollectionObject>(self);
        if (out == nullptr)
            clr::throw_null_reference();
        *out = nullptr;
        rows->sheet();
        if (index < 0 || index > ::engine::kMaxRow)
            return 2;
        *out = handle_of(std::make_shared<RowObject>(rows->root(), rows->sheet_ref(), index));
        return 0;
    });
}
// GetRowByIndex(i): the i-th of the rows that hold cells or settings.
void* rows_get_by_index(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto rows = receiver_as<RowCollectionObject>(self);
        std::vector<int32_t> present = rows->present_rows();
        if (index < 0 || static_cast<size_t>(index) >= present.size())
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        return handle_of(std::make_shared<RowObject>(rows->root(), rows->sheet_ref(), present[static_cast<size_t>(index)]));
    });
}
int32_t rows_count(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<RowCollectionObject>(self)->present_rows().size()); });
}
// Clear: every row that holds something goes with its cells and settings (as deleting them does).
void rows_clear(void* self) {
    call_void([&] {
        auto rows = receiver_as<RowCollectionObject>(self);
        std::vector<int32_t> present = rows->present_rows();
        if (!present.empty())
            rows->sheet().delete_rows(0, present.back() + 1);
    });
}
// RemoveAt(i): the row of index i goes, the rows below move up.
void rows_remove_at(void* self, int32_t index) {
    call_void([&] { receiver_as<RowCollectionObject>(self)->sheet().delete_rows(index, 1); });
}

const EngineClass<api::RowCollection::type> kRowCollection = {
    ENGINE_METHOD(api::RowCollection::btp_SqGetItem, rows_sq_get_item),
    ENGINE_METHOD(api::RowCollection::call_000_GetRowByIndex, rows_get_by_index),
    ENGINE_METHOD(api::RowCollection::get_Count, rows_count),
    ENGINE_METHOD(api::RowCollection::call_000_Clear, rows_clear),
    ENGINE_METHOD(api::RowCollection::call_000_RemoveAt, rows_remove_at),
};

// ---- a column -----------------------------------------------------------------------------------

struct ColumnAt {
    Receiver<ColumnObject> column;
    ::engine::Worksheet& sheet;
    int32_t index;
};

ColumnAt column_at(void* self) {
    auto column = receiver_as<ColumnObject>(self);
    ::engine::Worksheet& sheet = column->sheet();
    const int32_t index = column->index();
    return ColumnAt{std::move(column), sheet, index};
}

int32_t column_get_index(void* self) {
    return call<int32_t>(0, [&] { return column_at(self).index; });
}
double column_get_width(void* self) {
    return call<double>(0, [&] {
        ColumnAt c = column_at(self);
        return c.sheet.view_column_width(c.index);
    });
}
void column_set_width(void* self, double width) {
    call_void([&] {
        ColumnAt c = column_at(self);
        c.sheet.set_column_width(c.index, width);
    });
}
bool column_get_hidden(void* self) {
    return call<bool>(false, [&] {
        ColumnAt c = column_at(self);
        return c.sheet.is_column_hidden(c.index);
    });
}
void column_set_hidden(void* self, bool hidden) {
    call_void([&] {
        ColumnAt c = column_at(self);
        c.sheet.set_columns_hidden(c.index, 1, hidden);
    });
}
uint8_t column_get_group_level(void* self) {
    return call<uint8_t>(0, [&] {
        ColumnAt c = column_at(self);
        return static_cast<uint8_t>(c.sheet.column_outline_level(c.index));
    });
}
bool column_get_collapsed(void* self) {
    return call<bool>(false, [&] {
        ColumnAt c = column_at(self);
        return c.sheet.is_in_collapsed_group(false, c.index);
    });
}
void column_set_collapsed(void* self, bool collapsed) {
    call_void([&] {
        ColumnAt c = column_at(self);
        if (c.sheet.column_outline_level(c.index) == 0)
            throw_invalid_operation("Column " + ::engine::column_name(c.index) + " is not in a group.");
        c.sheet.set_group_detail(false, c.index, !collapsed);
    });
}

const EngineClass<api::Column::type> kColumn = {
    ENGINE_METHOD(api::Column::get_Index, column_get_index),
    ENGINE_METHOD(api::Column::get_Width, column_get_width),
    ENGINE_METHOD(api::Column::set_Width, column_set_width),
    ENGINE_METHOD(api::Column::get_IsHidden, column_get_hidden),
    ENGINE_METHOD(api::Column::set_IsHidden, column_set_hidden),
    ENGINE_METHOD(api::Column::get_GroupLevel, column_get_group_level),
    ENGINE_METHOD(api::Column::get_IsCollapsed, column_get_collapsed),
    ENGINE_METHOD(api::Column::set_IsCollapsed, column_set_collapsed),
};

// ---- the columns --------------------------------------------------------------------------------

// GetColumnByIndex(i): the column of index i; GetByIndex(i): the i-th column that has settings.
void* columns_get_column(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto columns = receiver_as<ColumnCollectionObject>(self);
        columns->sheet();
        return handle_of(std::make_shared<ColumnObject>(columns->root(), columns->sheet_ref(), index));
    });
}
void* columns_get_by_index(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto columns = receiver_as<ColumnCollectionObject>(self);
        if (index < 0)
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        return handle_of(columns->at(static_cast<size_t>(index)));
    });
}

const EngineClass<api::ColumnCollection::type> kColumnCollection = {
    ENGINE_METHOD(api::ColumnCollection::call_000_GetColumnByIndex, columns_get_column),
    ENGINE_METHOD(api::ColumnCollection::call_000_GetByIndex, columns_get_by_index),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
