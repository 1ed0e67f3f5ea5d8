// Duvov.subtotal over the engine's subtotals (engine/subtotals.h): the area, the group and total
// columns (counted from the area's first column) and the summary function as ConsolidationFunction
// gives it.
#include <vector>

#include "engine/subtotals.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {

namespace {

// Gathers the whole request before the one engine call at the end, so an argument refused on the
// way leaves the sheet as it was. The shorter overload comes through here too.
void subtotal_with(void* self, const VariantArg* area, int32_t group_by, int32_t function, const VariantArg* total_list,
                   bool replace, bool page_breaks, bool summary_below) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        ::engine::SubtotalRequest request;
        request.area = area_arg(area, "ca");
        // Passed on as an offset, not a sheet column: for an area starting at column C, 0 groups
        // by C and a total of 2 sums up E.
        request.group_by = group_by;
        // The cast carries the number over unchanged, so SummaryFunction must number its members
        // as ConsolidationFunction does.
        request.function = static_cast<::engine::SummaryFunction>(
            enum_arg(function, "Orvane.Tabrix.ConsolidationFunction", "function"));
        bool present = false;
        for (const clr::ObjectRef& item : array_items(total_list, "System.Int32", present)) {
            // A null element is refused before from_object could turn it into a column offset.
            if (!item)
                throw_argument_null("totalList");
            request.totals.push_back(
                static_cast<int32_t>(from_object(item, cells->sheet().workbook().date_system()).as_int()));
        }
        // Tells a missing list from an empty one, which goes on to the engine with no totals.
        if (!present)
            throw_argument_null("totalList");
        request.replace = replace;
        request.page_breaks = page_breaks;
        request.summary_below = summary_below;
        ::engine::make_subtotals(cells->sheet(), request);
    });
}

void subtotal(void* self, const VariantArg* area, int32_t group_by, int32_t function, const VariantArg* total_list) {
    // Defaults of the short overload: replace on, page breaks off, summary below on.
    subtotal_with(self, area, group_by, function, total_list, true, false, true);
}

const EngineClass<api::Duvov::type> kSubtotals = {
    ENGINE_METHOD(api::Duvov::call_000_Subtotal, subtotal),
    ENGINE_METHOD(api::Duvov::call_001_Subtotal, subtotal_with),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
