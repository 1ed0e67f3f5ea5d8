// Worksheet.advanced_filter over the engine's (engine/advanced_filter.h): the list, criteria and
// copy-to ranges read from their texts.
#include <algorithm>
#include <string>

#include "engine/advanced_filter.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;

// The sheet is a borrowed pointer, never null once sheet_area returns: it is the receiver's own or
// one found by name.
struct SheetArea {
    ::engine::Worksheet* sheet;
    Area area;
};

// An area of a sheet: "A1:D20", "$A$1:$D$20" or "Sheet2!A1:D20" ('Name' quoted as files quote it).
SheetArea sheet_area(::engine::Worksheet& here, const std::string& text, const char* parameter) {
    SheetArea out{&here, {}};
    std::string place = text;
    // The split is at the last '!', so a quoted name may hold one: "'a!b'!A1" gives the name a!b
    // and the place A1.
    const size_t bang = text.rfind('!');
    if (bang != std::string::npos) {
        std::string name = text.substr(0, bang);
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            name = name.substr(1, name.size() - 2);
            // Each doubled quote loses one, and the search resumes past the one kept, so 'It''s'
            // becomes It's and four quotes in a row become two.
            for (size_t at = name.find("''"); at != std::string::npos; at = name.find("''", at + 1))
                name.erase(at, 1);
        }
        out.sheet = here.workbook().find_sheet(name);
        if (out.sheet == nullptr)
            throw_argument("There is no worksheet named \"" + name + "\". (Parameter '" + parameter + "')");
        place = text.substr(bang + 1);
    }
    // The '$' signs go only after the split, so a sheet name keeps its own.
    place.erase(std::remove(place.begin(), place.end(), '$'), place.end());
    out.area = ::engine::parse_area(place);
    return out;
}

void advanced_filter(void* self, bool in_place, const StringArg* list_range, const StringArg* criteria_range,
                     const StringArg* copy_to, bool unique_only) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<WorksheetObject>(self)->sheet();
        const SheetArea list = sheet_area(ws, text(list_range, "listRange"), "listRange");
        const SheetArea criteria = sheet_area(ws, text(criteria_range, "criteriaRange"), "criteriaRange");
        // The filter is handed an area for the list but no sheet, unlike the criteria and the
        // target, so another sheet is refused here.
        if (list.sheet != &ws)
            throw_argument("The list range lies on another worksheet. (Parameter 'listRange')");
        ::engine::AdvancedFilter filter;
        filter.list = list.area;
        filter.criteria_sheet = criteria.sheet;
        filter.criteria = criteria.area;
        filter.unique_only = unique_only;
        // The copy-to text is read only when copying; filtering in place ignores even a null one.
        if (!in_place) {
            const SheetArea target = sheet_area(ws, text(copy_to, "copyTo"), "copyTo");
            filter.copy_sheet = target.sheet;
            // Only the target's first cell counts: "F5:H9" and "F5" mean the same.
            filter.copy_to = {target.area.first_row, target.area.first_column};
        }
        ::engine::advanced_filter(ws, filter);
    });
}

const EngineClass<api::Worksheet::type> kWorksheetAdvancedFilter = {
    ENGINE_METHOD(api::Worksheet::call_000_AdvancedFilter, advanced_filter),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
