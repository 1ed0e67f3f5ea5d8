// The style members of Row and Column over the engine: a row's (column's) style is what cells made
// later in it start with; setting or applying one also changes the cells it already holds.
#include "engine_cells.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Style;

// Builds the origin that travels with a style read from a row or column. The kind decides which
// coordinate gets the index: for row 4, first_row becomes 4 and first_column keeps its default.
// Every kind but Row takes the column branch, so pass only Row or Column.
template <class T>
StyleOrigin line_origin(T& line, StyleOrigin::Kind kind) {
    StyleOrigin origin;
    origin.kind = kind;
    if (kind == StyleOrigin::Kind::Row)
        origin.area.first_row = line.index();
    else
        origin.area.first_column = line.index();
    return origin;
}

// ---- Row ----------------------------------------------------------------------------------------

void* row_get_style(void* self) {
    return call<void*>(nullptr, [&] {
        auto row = receiver_as<RowObject>(self);
        ::engine::Worksheet& sheet = row->sheet();
        // The sheet keeps only a style id for the row; the workbook's style table turns the id
        // into the style, and new_style_handle wraps it with the row as its origin.
        const Style& style = row->book().styles().get(sheet.row_style_id(row->index()));
        return new_style_handle(row->root(), style, line_origin(*row, StyleOrigin::Kind::Row));
    });
}

void row_set_style(void* self, void* style) {
    call_void([&] {
        auto row = receiver_as<RowObject>(self);
        row->sheet().set_row_style(row->index(), style_argument(style, "style"));
    });
}

void row_apply_style(void* self, void* style, void* flag) {
    call_void([&] {
        auto row = receiver_as<RowObject>(self);
        // Both arguments are resolved before the sheet is called, so None for the style or the
        // flag throws with the row unchanged. The reference points into the style object behind
        // the handle, which must stay alive for the call.
        const Style& s = style_argument(style, "style");
        row->sheet().apply_row_style(row->index(), s, flag_argument(flag, "flag"));
    });
}

bool row_has_custom_style(void* self) {
    return call<bool>(false, [&] {
        auto row = receiver_as<RowObject>(self);
        // Id 0 counts as no style of the row's own; any other id reads as custom.
        return row->sheet().row_style_id(row->index()) != 0;
    });
}

// GetStyle and the Style property share one function, so a change to it reaches both.
const EngineClass<api::Row::type> kRowStyles = {
    ENGINE_METHOD(api::Row::call_000_GetStyle, row_get_style),
    ENGINE_METHOD(api::Row::call_000_SetStyle, row_set_style),
    ENGINE_METHOD(api::Row::call_000_ApplyStyle, row_apply_style),
    ENGINE_METHOD(api::Row::get_Style, row_get_style),
    ENGINE_METHOD(api::Row::get_HasCustomStyle, row_has_custom_style),
};

// ---- Column -------------------------------------------------------------------------------------

void* column_get_style(void* self) {
    return call<void*>(nullptr, [&] {
        auto column = receiver_as<ColumnObject>(self);
        ::engine::Worksheet& sheet = column->sheet();
        // Same path as for a row, through the column's style id and with the column index in the
        // origin.
        const Style& style = column->book().styles().get(sheet.column_style_id(column->index()));
        return new_style_handle(column->root(), style, line_origin(*column, StyleOrigin::Kind::Column));
    });
}

void column_set_style(void* self, void* style) {
    call_void([&] {
        auto column = receiver_as<ColumnObject>(self);
        column->sheet().set_column_style(column->index(), style_argument(style, "style"));
    });
}

void column_apply_style(void* self, void* style, void* flag) {
    call_void([&] {
        auto column = receiver_as<ColumnObject>(self);
        // As for rows, the style and then the flag are resolved before any cell can change.
        const Style& s = style_argument(style, "style");
        column->sheet().apply_column_style(column->index(), s, flag_argument(flag, "flag"));
    });
}

bool column_has_custom_style(void* self) {
    return call<bool>(false, [&] {
        auto column = receiver_as<ColumnObject>(self);
        return column->sheet().column_style_id(column->index()) != 0;
    });
}

const EngineClass<api::Column::type> kColumnStyles = {
    ENGINE_METHOD(api::Column::call_000_ApplyStyle, column_apply_style),
    ENGINE_METHOD(api::Column::call_000_GetStyle, column_get_style),
    ENGINE_METHOD(api::Column::call_000_SetStyle, column_set_style),
    ENGINE_METHOD(api::Column::get_HasCustomStyle, column_has_custom_style),
    ENGINE_METHOD(api::Column::get_Style, column_get_style),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
