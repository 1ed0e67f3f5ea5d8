// The view members of Orvane.Tabrix.Worksheet over the engine's SheetView: tab colour, zoom,
// gridlines, headers, zeros, direction, formulas shown, tab selection, first visible cell, active
// cell, the view type, the ruler and the outline symbols.
#include <algorithm>

#include "engine_bridge.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::SheetView;

template <class R, class F>
R view_get(void* self, R fallback, F read) {
    return call<R>(fallback, [&] { return read(receiver_as<WorksheetObject>(self)->sheet().view()); });
}

// Changes a copy of the view and sets it back: the engine checks it before anything changes.
template <class F>
void view_set(void* self, F edit) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        SheetView view = sheet.view();
        edit(view);
        sheet.set_view(view);
    });
}

template <bool SheetView::*Flag>
bool flag_get(void* self) {
    return view_get<bool>(self, false, [](const SheetView& v) { return v.*Flag; });
}

template <bool SheetView::*Flag>
void flag_set(void* self, bool value) {
    view_set(self, [&](SheetView& v) { v.*Flag = value; });
}

// The active sheet's tab is always selected.
bool selected_get(void* self) {
    return call<bool>(false, [&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        // A hidden sheet is not selected (a save writes no selection of it).
        return (sheet.view().selected && sheet.visibility() == ::engine::SheetVisibility::Visible) ||
               sheet.workbook().active_sheet_index() == static_cast<size_t>(sheet.index());
    });
}

// The active sheet's tab cannot be unselected, and a hidden sheet's cannot be selected: a file
// holds neither.
void selected_set(void* self, bool value) {
    view_set(self, [&](SheetView& v) {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        if (!value && sheet.workbook().active_sheet_index() == static_cast<size_t>(sheet.index()))
            throw_argument(
                "Worksheet.IsSelected: the active sheet's tab is always selected, so False is not kept; "
                "make another sheet active first.");
        if (value && sheet.visibility() != ::engine::SheetVisibility::Visible)
            throw_argument(
                "Worksheet.IsSelected: a hidden sheet's tab is never selected, so True is not kept; show "
                "the sheet first.");
        v.selected = value;
    });
}

int32_t zoom_get(void* self) {
    return view_get<int32_t>(self, 100, [](const SheetView& v) { return v.zoom; });
}

void zoom_set(void* self, int32_t value) {
    view_set(self, [&](SheetView& v) {
        if (value < ::engine::kMinZoom || value > ::engine::kMaxZoom)
            throw_out_of_range("value", "The zoom must be " + std::to_string(::engine::kMinZoom) + " to " +
                                            std::to_string(::engine::kMaxZoom) + " percent, not " +
                                            std::to_string(value) + ".");
        v.zoom = value;
    });
}

int32_t first_row_get(void* self) {
    return view_get<int32_t>(self, 0, [](const SheetView& v) { return v.top_left.row; });
}

void first_row_set(void* self, int32_t value) {
    view_set(self, [&](SheetView& v) {
        ::engine::check_row(value);
        v.top_left.row = value;
    });
}

int32_t first_column_get(void* self) {
    return view_get<int32_t>(self, 0, [](const SheetView& v) { return v.top_left.column; });
}

void first_column_set(void* self, int32_t value) {
    view_set(self, [&](SheetView& v) {
        ::engine::check_column(value);
        v.top_left.column = value;
    });
}

// ViewType: NormalView (0), PageBreakPreview (1), PageLayoutView (2), as the engine numbers them.
int32_t view_type_get(void* self) {
    return view_get<int32_t>(self, 0, [](const SheetView& v) { return static_cast<int32_t>(v.view); });
}

void view_type_set(void* self, int32_t value) {
    view_set(self, [&](SheetView& v) {
        enum_arg(value, "Orvane.Tabrix.ViewType", "value");
        v.view = static_cast<::engine::ViewType>(value);
    });
}

bool page_break_preview_get(void* self) {
    return view_get<bool>(self, false, [](const SheetView& v) { return v.view == ::engine::ViewType::PageBreakPreview; });
}

// Turning the preview off goes back to the normal view; a page layout view stays when it was not on.
void page_break_preview_set(void* self, bool value) {
    view_set(self, [&](SheetView& v) {
        if (value)
            v.view = ::engine::ViewType::PageBreakPreview;
        else if (v.view == ::engine::ViewType::PageBreakPreview)
            v.view = ::engine::ViewType::Normal;
    });
}

// The active cell as its A1 name ("A1" by default); setting takes a cell name (any case).
PyRef active_cell_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const SheetView& v = receiver_as<WorksheetObject>(self)->sheet().view();
        return new_text(::engine::cell_name(v.active_cell.row, v.active_cell.column));
    });
}

// A cell outside the selection is selected alone.
void active_cell_set(void* self, const StringArg* value) {
    view_set(self, [&](SheetView& v) {
        v.active_cell = ::engine::parse_cell_name(text(value, "value"));
        if (std::none_of(v.selection.begin(), v.selection.end(),
                         [&](const ::engine::Area& a) { return a.contains(v.active_cell.row, v.active_cell.column); }))
            v.selection.clear();
    });
}

// The tab colour; the empty colour (ARGB 0) is no colour of its own.
void tab_color_get(void* self, ShlColorObject* out) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        const SheetView& v = ws->sheet().view();
        if (out == nullptr)
            clr::throw_null_reference();
        *out = color_record(v.tab_color, ws->book());
    });
}

void tab_color_set(void* self, const ShlColorObject* value) {
    view_set(self, [&](SheetView& v) { v.tab_color = color_of(value, "value"); });
}

const EngineClass<api::Worksheet::type> kWorksheetView = {
    ENGINE_METHOD(api::Worksheet::get_ShowFormulas, flag_get<&SheetView::formulas>),
    ENGINE_METHOD(api::Worksheet::set_ShowFormulas, flag_set<&SheetView::formulas>),
    ENGINE_METHOD(api::Worksheet::get_IsGridlinesVisible, flag_get<&SheetView::gridlines>),
    ENGINE_METHOD(api::Worksheet::set_IsGridlinesVisible, flag_set<&SheetView::gridlines>),
    ENGINE_METHOD(api::Worksheet::get_IsRowColumnHeadersVisible, flag_get<&SheetView::headers>),
    ENGINE_METHOD(api::Worksheet::set_IsRowColumnHeadersVisible, flag_set<&SheetView::headers>),
    ENGINE_METHOD(api::Worksheet::get_DisplayZeros, flag_get<&SheetView::zeros>),
    ENGINE_METHOD(api::Worksheet::set_DisplayZeros, flag_set<&SheetView::zeros>),
    ENGINE_METHOD(api::Worksheet::get_DisplayRightToLeft, flag_get<&SheetView::right_to_left>),
    ENGINE_METHOD(api::Worksheet::set_DisplayRightToLeft, flag_set<&SheetView::right_to_left>),
    ENGINE_METHOD(api::Worksheet::get_IsRulerVisible, flag_get<&SheetView::ruler>),
    ENGINE_METHOD(api::Worksheet::set_IsRulerVisible, flag_set<&SheetView::ruler>),
    ENGINE_METHOD(api::Worksheet::get_IsOutlineShown, flag_get<&SheetView::outline_symbols>),
    ENGINE_METHOD(api::Worksheet::set_IsOutlineShown, flag_set<&SheetView::outline_symbols>),
    ENGINE_METHOD(api::Worksheet::get_IsSelected, selected_get),
    ENGINE_METHOD(api::Worksheet::set_IsSelected, selected_set),
    ENGINE_METHOD(api::Worksheet::get_FirstVisibleRow, first_row_get),
    ENGINE_METHOD(api::Worksheet::set_FirstVisibleRow, first_row_set),
    ENGINE_METHOD(api::Worksheet::get_FirstVisibleColumn, first_column_get),
    ENGINE_METHOD(api::Worksheet::set_FirstVisibleColumn, first_column_set),
    ENGINE_METHOD(api::Worksheet::get_Zoom, zoom_get),
    ENGINE_METHOD(api::Worksheet::set_Zoom, zoom_set),
    ENGINE_METHOD(api::Worksheet::get_ViewType, view_type_get),
    ENGINE_METHOD(api::Worksheet::set_ViewType, view_type_set),
    ENGINE_METHOD(api::Worksheet::get_IsPageBreakPreview, page_break_preview_get),
    ENGINE_METHOD(api::Worksheet::set_IsPageBreakPreview, page_break_preview_set),
    ENGINE_METHOD(api::Worksheet::get_TabColor, tab_color_get),
    ENGINE_METHOD(api::Worksheet::set_TabColor, tab_color_set),
    ENGINE_METHOD(api::Worksheet::get_ActiveCell, active_cell_get),
    ENGINE_METHOD(api::Worksheet::set_ActiveCell, active_cell_set),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
