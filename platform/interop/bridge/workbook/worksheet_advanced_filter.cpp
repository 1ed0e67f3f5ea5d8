// Worksheet.advanced_filter over the engine: the rows of a list that a criteria range lets through,
// shown in place (the others hidden) or copied with the list's header to another place.
//
// The criteria range's first row holds labels of the list's columns (any case); each row below is
// one set of criteria, all of whose cells must hold for a list row, and a row passes when one set
// holds. A cell's criterion is read as COUNTIF reads one ("=x", ">5", "<>", wildcards); a text
// without a comparison matches the texts that begin with it. An empty criteria cell holds always.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/formula/text.h"
#include "engine/number_format.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellValue;

struct SheetArea {
    ::engine::Worksheet* sheet;
    Area area;
};

// An area of a sheet: "A1:D20", "$A$1:$D$20" or "Sheet2!A1:D20" ('Name' quoted as files quote it).
SheetArea sheet_area(::engine::Worksheet& here, const std::string& text, const char* parameter) {
    SheetArea out{&here, {}};
    std::string place = text;
    const size_t bang = text.rfind('!');
    if (bang != std::string::npos) {
        std::string name = text.substr(0, bang);
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
            name = name.substr(1, name.size() - 2);
            for (size_t at = name.find("''"); at != std::string::npos; at = name.find("''", at + 1))
                name.erase(at, 1);
        }
        out.sheet = here.workbook().find_sheet(name);
        if (out.sheet == nullptr)
            throw_argument("There is no worksheet named \"" + name + "\". (Parameter '" + parameter + "')");
        place = text.substr(bang + 1);
    }
    place.erase(std::remove(place.begin(), place.end(), '$'), place.end());
    out.area = ::engine::parse_area(place);
    return out;
}

// A criterion of a cell as COUNTIF takes it, a formula's text literal; empty when it holds always.
std::string criterion_literal(const CellValue& v) {
    std::string text;
    switch (v.type()) {
    case ::engine::CellType::Empty:
        return "";
    case ::engine::CellType::String:
        text = v.as_string();
        if (text.empty())
            return "";
        if (text[0] != '=' && text[0] != '<' && text[0] != '>')
            text += '*';
        break;
    case ::engine::CellType::Bool:
        text = v.as_bool() ? "TRUE" : "FALSE";
        break;
    case ::engine::CellType::Error:
        text = ::engine::error_text(v.as_error());
        break;
    default:
        text = ::engine::number_to_text(v.as_double());
    }
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void advanced_filter(void* self, bool in_place, const StringArg* list_range, const StringArg* criteria_range,
                     const StringArg* copy_to, bool unique_only) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<WorksheetObject>(self)->sheet();
        ::engine::Workbook& wb = ws.workbook();
        const SheetArea list = sheet_area(ws, text(list_range, "listRange"), "listRange");
        const SheetArea criteria = sheet_area(ws, text(criteria_range, "criteriaRange"), "criteriaRange");
        if (list.sheet != &ws)
            throw_argument("The list range lies on another worksheet. (Parameter 'listRange')");
        if (list.area.row_count() < 2)
            throw_argument("The list range holds no row below its header. (Parameter 'listRange')");
        if (criteria.area.row_count() < 2)
            throw_argument("The criteria range holds no criteria below its labels. (Parameter 'criteriaRange')");
        SheetArea target{};
        if (!in_place)
            target = sheet_area(ws, text(copy_to, "copyTo"), "copyTo");
        const Area& a = list.area;
        const Area& k = criteria.area;
        // The list's column of each criteria label.
        std::vector<int32_t> column_of;
        for (int32_t c = k.first_column; c <= k.last_column; ++c) {
            const std::string label = criteria.sheet->string_value(k.first_row, c);
            int32_t found = -1;
            for (int32_t lc = a.first_column; lc <= a.last_column && found < 0; ++lc)
                if (::engine::formula::fold_case(ws.string_value(a.first_row, lc)) == ::engine::formula::fold_case(label))
                    found = lc;
            if (found < 0 && !label.empty())
                throw_argument("The criteria label \"" + label +
                               "\" names no column of the list. (Parameter 'criteriaRange')");
            column_of.push_back(found);
        }
        // One formula for a row of the list: OR over the criteria rows of AND over their cells.
        std::vector<std::vector<std::pair<int32_t, std::string>>> sets;
        for (int32_t r = k.first_row + 1; r <= k.last_row; ++r) {
            std::vector<std::pair<int32_t, std::string>> set;
            for (int32_t c = k.first_column; c <= k.last_column; ++c) {
                std::string literal = criterion_literal(criteria.sheet->value(r, c));
                if (!literal.empty() && column_of[size_t(c - k.first_column)] >= 0)
                    set.emplace_back(column_of[size_t(c - k.first_column)], std::move(literal));
            }
            sets.push_back(std::move(set));
        }
        const bool all_pass = std::any_of(sets.begin(), sets.end(), [](const auto& s) { return s.empty(); });
        std::vector<int32_t> kept;
        std::vector<std::vector<CellValue>> seen;
        for (int32_t r = a.first_row + 1; r <= a.last_row; ++r) {
            bool pass = all_pass;
            if (!pass) {
                std::string formula = "=OR(";
                for (size_t i = 0; i < sets.size(); ++i) {
                    formula += i ? ",AND(" : "AND(";
                    for (size_t j = 0; j < sets[i].size(); ++j)
                        formula += (j ? ",COUNTIF(" : "COUNTIF(") + ::engine::cell_name(r, sets[i][j].first) + "," +
                                   sets[i][j].second + ")>0";
                    formula += ")";
                }
                pass = wb.calculate_formula(formula + ")", size_t(ws.index()), {r, a.first_column}).as_bool();
            }
            if (pass && unique_only) {
                std::vector<CellValue> record;
                for (int32_t c = a.first_column; c <= a.last_column; ++c)
                    record.push_back(ws.value(r, c));
                if (std::find(seen.begin(), seen.end(), record) != seen.end())
                    pass = false;
                else
                    seen.push_back(std::move(record));
            }
            if (pass)
                kept.push_back(r);
        }
        if (in_place) {
            size_t next = 0;
            for (int32_t r = a.first_row + 1; r <= a.last_row; ++r) {
                const bool shown = next < kept.size() && kept[next] == r;
                next += shown ? 1 : 0;
                ws.set_rows_hidden(r, 1, !shown);
            }
            return;
        }
        // The header, then the rows kept, their values (formulas as their results) and styles, from the
        // first cell of copyTo on.
        ::engine::Worksheet& to = *target.sheet;
        const int32_t top = target.area.first_row, left = target.area.first_column;
        std::vector<int32_t> rows{a.first_row};
        rows.insert(rows.end(), kept.begin(), kept.end());
        ::engine::check_cell(int64_t(top) + int64_t(rows.size()) - 1, int64_t(left) + a.column_count() - 1);
        std::vector<std::vector<std::pair<CellValue, uint32_t>>> copied;
        for (int32_t r : rows) {
            std::vector<std::pair<CellValue, uint32_t>> line;
            for (int32_t c = a.first_column; c <= a.last_column; ++c)
                line.emplace_back(ws.value(r, c), ws.style_id(r, c));
            copied.push_back(std::move(line));
        }
        for (size_t i = 0; i < copied.size(); ++i)
            for (size_t j = 0; j < copied[i].size(); ++j) {
                const int32_t r = top + int32_t(i), c = left + int32_t(j);
                to.set_value(r, c, std::move(copied[i][j].first));
                to.set_style_id(r, c, copied[i][j].second);
            }
    });
}

const EngineClass<api::Worksheet::type> kWorksheetAdvancedFilter = {
    ENGINE_METHOD(api::Worksheet::call_000_AdvancedFilter, advanced_filter),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
