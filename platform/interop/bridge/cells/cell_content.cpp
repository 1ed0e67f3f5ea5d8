// What a cell's content answers beyond its value: the size its value shows in, the cell as JSON,
// the areas and cells its formula reads in calculation; and the members of features the engine has
// no model of (data tables, dynamic arrays, the results of conditional formats), refused.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

#include "engine/autofit.h"
#include "engine/html_text.h"
#include "engine/json_text.h"
#include "engine/number_format.h"
#include "engine_cells.h"
#include "engine_enumerators.h"

namespace interop {
namespace bridge {

namespace {

using ::engine::Area;
using ::engine::Worksheet;

// ---- the size of the value --------------------------------------------------------------------

// The width in pixels of the widest line the cell shows, in its font.
int32_t width_of_value(void* self) {
    return call<int32_t>(0, [&] {
        auto cell = receiver_as<CellObject>(self);
        return ::engine::value_width_pixels(cell->sheet(), cell->row(), cell->column());
    });
}

// The height in pixels of the lines the cell shows.
int32_t height_of_value(void* self) {
    return call<int32_t>(0, [&] {
        auto cell = receiver_as<CellObject>(self);
        return ::engine::value_height_pixels(cell->sheet(), cell->row(), cell->column());
    });
}

// ---- JSON -----------------------------------------------------------------------------------------

// {"name": "B2", "value": ..., "formula": "=..."}: numbers as numbers (a date as the text it
// shows), texts and errors as strings, logical values as true and false, an empty cell's null.
PyRef cell_to_json(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        Worksheet& sheet = cell->sheet();
        const int32_t r = cell->row(), c = cell->column();
        const ::engine::CellValue v = sheet.typed_value(r, c);
        std::string out = "{\"name\":";
        ::engine::append_json_text(out, ::engine::cell_name(r, c));
        out += ",\"value\":";
        switch (v.type()) {
        case ::engine::CellType::Empty: out += "null"; break;
        case ::engine::CellType::Bool: out += v.as_bool() ? "true" : "false"; break;
        case ::engine::CellType::Int:
        case ::engine::CellType::Double: out += ::engine::number_to_exact_text(v.as_double()); break;
        default: ::engine::append_json_text(out, sheet.string_value(r, c)); break;
        }
        const std::string formula = sheet.formula(r, c, ::engine::Syntax::A1);
        if (!formula.empty()) {
            out += ",\"formula\":";
            ::engine::append_json_text(out, formula);
        }
        out += '}';
        return new_text(out);
    });
}

// ---- the value as HTML ---------------------------------------------------------------------------

// The text the cell shows as HTML (the engine's html_text.h).
std::string cell_html(void* self, bool html5) {
    auto cell = receiver_as<CellObject>(self);
    return ::engine::cell_html(cell->sheet(), cell->row(), cell->column(), html5);
}

PyRef cell_get_html_string(void* self, bool html5) {
    return call<PyRef>(nullptr, [&] { return new_text(cell_html(self, html5)); });
}
PyRef cell_html_string(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(cell_html(self, false)); });
}

// ---- what a formula reads ---------------------------------------------------------------------

// The areas the cell's formula reads when calculated (a name's areas for the name), as ReferredArea.
void precedents_in_calculation(void* self, CollectionArg* out) {
    call_void([&] {
        auto cell = receiver_as<CellObject>(self);
        ::engine::Workbook& wb = cell->sheet().workbook();
        std::vector<clr::ObjectRef> items;
        for (const FormulaArea& f : formula_areas(wb, cell->sheet(), cell->row(), cell->column())) {
            Worksheet* target = wb.sheet_by_id(f.sheet_id);
            if (target != nullptr)
                items.push_back(std::make_shared<ReferredAreaObject>(cell->root(), wb.sheet_ptr(target->index()), f.area, f.is_area));
        }
        fill_enumerator(out, list_enumerator(std::move(items)));
    });
}

// The cells the formula reads that hold something, each once, as the formula names them; when
// `recursive`, a formula cell among them stands for the cells it reads in turn, so that only cells
// without formulas remain.
void leafs(void* self, bool recursive, CollectionArg* out) {
    call_void([&] {
        auto cell = receiver_as<CellObject>(self);
        ::engine::Workbook& wb = cell->sheet().workbook();
        struct Place {
            int sheet_id;
            int32_t row, column;
            bool operator<(const Place& o) const { return std::tie(sheet_id, row, column) < std::tie(o.sheet_id, o.row, o.column); }
        };
        // The cells a formula cell reads, in the order the formula names them.
        const auto reads_of = [&](const Place& at) {
            std::vector<Place> read;
            for (const FormulaArea& f : formula_areas(wb, *wb.sheet_by_id(at.sheet_id), at.row, at.column)) {
                Worksheet* target = wb.sheet_by_id(f.sheet_id);
                if (target != nullptr)
                    target->for_each_cell(f.area, [&](int32_t r, int32_t c, const ::engine::Cell&) { read.push_back({f.sheet_id, r, c}); });
            }
            return read;
        };
        const Place start{cell->sheet().id(), cell->row(), cell->column()};
        std::set<Place> seen{start};
        // Depth first without recursion: a chain of formulas may be long.
        std::vector<std::pair<std::vector<Place>, size_t>> stack;
        stack.emplace_back(reads_of(start), 0);
        std::vector<clr::ObjectRef> cells;
        while (!stack.empty()) {
            auto& top = stack.back();
            if (top.second == top.first.size()) {
                stack.pop_back();
                continue;
            }
            const Place p = top.first[top.second++];
            if (!seen.insert(p).second)
                continue;
            Worksheet* target = wb.sheet_by_id(p.sheet_id);
            const ::engine::Cell* stored = target->find_cell(p.row, p.column);
            if (recursive && stored != nullptr && stored->has_formula())
                stack.emplace_back(reads_of(p), 0);
            else
                cells.push_back(CellObject::make(cell->root(), wb.sheet_ptr(target->index()), p.row, p.column));
        }
        fill_enumerator(out, list_enumerator(std::move(cells)));
    });
}

void all_leafs(void* self, CollectionArg* out) { leafs(self, true, out); }

// ---- features the engine has no model of ----------------------------------------------------------

constexpr char kSetHtml[] =
    "Cell.html_string cannot be set: the engine reads no HTML into rich text (put_value sets the text, characters and set_characters its runs).";
constexpr char kTableFormula[] = "Cell.set_table_formula is not supported: the engine keeps no data tables.";
constexpr char kDynamicArray[] =
    "Cell.set_dynamic_array_formula is not supported: the engine keeps no dynamic array formulas (set_array_formula sets one over a given area).";
constexpr char kFormattingResult[] =
    "Cell.get_conditional_formatting_result is not supported: the engine keeps no icon sets, data bars or colour scales, "
    "which the result holds; get_display_style gives the style the cell's conditional formats that hold lay over its own.";

const EngineClass<api::Cell::type> kCellContent = {
    ENGINE_METHOD(api::Cell::call_000_GetWidthOfValue, width_of_value),
    ENGINE_METHOD(api::Cell::call_000_GetHeightOfValue, height_of_value),
    ENGINE_METHOD(api::Cell::call_000_ToJson, cell_to_json),
    ENGINE_METHOD(api::Cell::call_000_GetPrecedentsInCalculation, precedents_in_calculation),
    ENGINE_METHOD(api::Cell::call_000_GetLeafs, all_leafs),
    ENGINE_METHOD(api::Cell::call_001_GetLeafs, leafs),
    ENGINE_METHOD(api::Cell::call_000_GetHtmlString, cell_get_html_string),
    ENGINE_METHOD(api::Cell::get_HtmlString, cell_html_string),
    ENGINE_REFUSED(api::Cell::set_HtmlString, kSetHtml),
    ENGINE_REFUSED(api::Cell::call_000_SetTableFormula, kTableFormula),
    ENGINE_REFUSED(api::Cell::call_001_SetTableFormula, kTableFormula),
    ENGINE_REFUSED(api::Cell::call_002_SetTableFormula, kTableFormula),
    ENGINE_REFUSED(api::Cell::call_003_SetTableFormula, kTableFormula),
    ENGINE_REFUSED(api::Cell::call_000_SetDynamicArrayFormula, kDynamicArray),
    ENGINE_REFUSED(api::Cell::call_001_SetDynamicArrayFormula, kDynamicArray),
    ENGINE_REFUSED(api::Cell::call_002_SetDynamicArrayFormula, kDynamicArray),
    ENGINE_REFUSED(api::Cell::call_000_GetConditionalFormattingResult, kFormattingResult),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
