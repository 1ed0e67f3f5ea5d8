// Orvane.Tabrix.Worksheet members over what the engine keeps of a sheet beside its view: its code
// name, tab id, unique id and transition settings, its background picture and the selected areas.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/area_lists.h"
#include "engine_bridge.h"
#include "engine_enumerators.h"
#include "model_kinds.h"

namespace interop {
namespace bridge {
namespace {

::engine::Worksheet& sheet_of(void* self) { return receiver_as<WorksheetObject>(self)->sheet(); }

// The code name and the unique id: a str; None clears it, as "" does.
template <const std::string& (::engine::Worksheet::*Get)() const>
PyRef text_get(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text((sheet_of(self).*Get)()); });
}

template <auto Set>
void text_set(void* self, const StringArg* value) {
    call_void([&] {
        std::string given;
        optional_text(value, given);
        (sheet_of(self).*Set)(std::move(given));
    });
}

int32_t tab_id_get(void* self) {
    return call<int32_t>(0, [&] { return sheet_of(self).tab_id(); });
}

void tab_id_set(void* self, int32_t value) {
    call_void([&] { sheet_of(self).set_tab_id(value); });
}

template <bool (::engine::Worksheet::*Get)() const>
bool flag_get(void* self) {
    return call<bool>(false, [&] { return (sheet_of(self).*Get)(); });
}

template <void (::engine::Worksheet::*Set)(bool)>
void flag_set(void* self, bool value) {
    call_void([&] { (sheet_of(self).*Set)(value); });
}

// The background picture: its bytes (None when the sheet has none); None or empty bytes remove it.
PyRef background_get(void* self) {
    return call<PyRef>(nullptr, [&] {
        const std::string& picture = sheet_of(self).background();
        if (picture.empty())
            return model::kinds::none();
        return model::kinds::new_bytes(std::vector<uint8_t>(picture.begin(), picture.end()));
    });
}

void background_set(void* self, const BytesArg* value) {
    call_void([&] {
        ::engine::Worksheet& ws = sheet_of(self);
        if (value == nullptr || value->length <= 0) {
            ws.set_background("");
            return;
        }
        if (value->data == nullptr)
            clr::throw_null_reference();
        ws.set_background(std::string(static_cast<const char*>(value->data), size_t(value->length)));
    });
}

// SelectRange: the area joins the selection (or is all of it with remove_others) and its first cell
// becomes the active cell.
void select_range(void* self, int32_t start_row, int32_t start_column, int32_t total_rows, int32_t total_columns,
                  bool remove_others) {
    call_void([&] {
        ::engine::Worksheet& ws = sheet_of(self);
        if (total_rows < 1)
            throw_out_of_range("totalRows", "A selection holds at least one row, not " + std::to_string(total_rows) + ".");
        if (total_columns < 1)
            throw_out_of_range("totalColumns",
                               "A selection holds at least one column, not " + std::to_string(total_columns) + ".");
        ::engine::check_cell(start_row, start_column);
        const ::engine::Area area = ::engine::area_from_size(start_row, start_column, total_rows, total_columns);
        ::engine::SheetView view = ws.view();
        if (remove_others) {
            view.selection.clear();
        } else if (view.selection.empty()) {
            view.selection.push_back(::engine::Area::cell(view.active_cell.row, view.active_cell.column));
        }
        view.active_area = static_cast<int32_t>(::engine::add_distinct(view.selection, area));  // the active cell's
        if (view.selection.size() == 1 && view.selection[0].is_single_cell())
            view.selection.clear();
        view.active_cell = {area.first_row, area.first_column};
        ws.set_view(view);
    });
}

// GetSelectedRanges: a new ArrayList of a Range for each selected area (the active cell's alone
// when nothing more is selected).
void get_selected_ranges(void* self, CollectionArg* out) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        const ::engine::SheetView& view = ws->sheet().view();
        std::vector<::engine::Area> areas = view.selection;
        if (areas.empty())
            areas.push_back(::engine::Area::cell(view.active_cell.row, view.active_cell.column));
        std::vector<clr::ObjectRef> items;
        for (const ::engine::Area& area : areas)
            items.push_back(std::make_shared<RangeObject>(ws->root(), ws->sheet_ref(), area));
        fill_array_list(out, std::move(items));
    });
}

const EngineClass<api::Worksheet::type> kWorksheetSettings = {
    ENGINE_METHOD(api::Worksheet::get_CodeName, text_get<&::engine::Worksheet::code_name>),
    ENGINE_METHOD(api::Worksheet::set_CodeName, text_set<&::engine::Worksheet::set_code_name>),
    ENGINE_METHOD(api::Worksheet::get_TabId, tab_id_get),
    ENGINE_METHOD(api::Worksheet::set_TabId, tab_id_set),
    ENGINE_METHOD(api::Worksheet::get_UniqueId, text_get<&::engine::Worksheet::unique_id>),
    ENGINE_METHOD(api::Worksheet::set_UniqueId, text_set<&::engine::Worksheet::set_unique_id>),
    ENGINE_METHOD(api::Worksheet::get_TransitionEvaluation, flag_get<&::engine::Worksheet::transition_evaluation>),
    ENGINE_METHOD(api::Worksheet::set_TransitionEvaluation, flag_set<&::engine::Worksheet::set_transition_evaluation>),
    ENGINE_METHOD(api::Worksheet::get_TransitionEntry, flag_get<&::engine::Worksheet::transition_entry>),
    ENGINE_METHOD(api::Worksheet::set_TransitionEntry, flag_set<&::engine::Worksheet::set_transition_entry>),
    ENGINE_METHOD(api::Worksheet::get_BackgroundImage, background_get),
    ENGINE_METHOD(api::Worksheet::set_BackgroundImage, background_set),
    ENGINE_METHOD(api::Worksheet::call_000_SetBackground, background_set),
    ENGINE_METHOD(api::Worksheet::call_000_SelectRange, select_range),
    ENGINE_METHOD(api::Worksheet::call_000_GetSelectedRanges, get_selected_ranges),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
