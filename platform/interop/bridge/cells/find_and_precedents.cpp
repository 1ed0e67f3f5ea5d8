// Searching a sheet's cells (Duvov.find with FindOptions, find_formula, find_formula_contains), the
// relations of formula cells (Cell.get_precedents as a ReferredAreaCollection, the dependents of a
// cell) and the merged areas of a sheet as an ArrayList of CellArea.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "engine_cells.h"
#include "engine_enumerators.h"
#include "engine_styles.h"
#include "generic_array_impl.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {

// ---- referred areas -----------------------------------------------------------------------------

ReferredAreaObject::ReferredAreaObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
                                       const ::engine::Area& area, bool is_area)
    : SheetBoundObject(bound_type_of<ReferredAreaObject>(), root, false, std::move(sheet)), m_area(area), m_is_area(is_area) {}
ReferredAreaObject::~ReferredAreaObject() = default;

// Two wrappers are equal when they point at the same sheet object and have the same corners and
// the same is_area flag, so the cell A1 and the one-cell range A1:A1 are not equal.
bool ReferredAreaObject::equals(const clr::Object& other) const {
    auto that = dynamic_cast<const ReferredAreaObject*>(&other);
    return that != nullptr && that->sheet_ref() == sheet_ref() && that->m_area == m_area && that->m_is_area == m_is_area;
}
// The is_area flag is left out. Equal objects still hash alike, as the contract with equals needs,
// and two objects that differ just in the flag merely collide.
int32_t ReferredAreaObject::hash_code() const {
    return static_cast<int32_t>(std::hash<const void*>()(sheet_ref().get()) ^ (uint32_t(m_area.first_row) * 31u) ^
                                (uint32_t(m_area.first_column) << 20) ^ (uint32_t(m_area.last_row) * 7u) ^
                                (uint32_t(m_area.last_column) << 10));
}

ReferredAreaCollectionObject::ReferredAreaCollectionObject(WorkbookObject& root, std::vector<clr::ObjectRef> items)
    : EngineObject(bound_type_of<ReferredAreaCollectionObject>(), root, false), m_items(std::move(items)) {}
ReferredAreaCollectionObject::~ReferredAreaCollectionObject() = default;

const clr::Type* ReferredAreaCollectionObject::element_type() const { return bound_type(ReferredAreaObject::kClrName); }
size_t ReferredAreaCollectionObject::size() const { return m_items.size(); }
// at and set check the index through vector::at, which throws std::out_of_range. insert and
// remove_at below work on raw iterators, so their callers must pass a position in 0..size() and an
// index below size().
clr::ObjectRef ReferredAreaCollectionObject::at(size_t index) const { return m_items.at(index); }
void ReferredAreaCollectionObject::set(size_t index, clr::ObjectRef item) { m_items.at(index) = std::move(item); }
void ReferredAreaCollectionObject::insert(size_t position, clr::ObjectRef item) {
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}
void ReferredAreaCollectionObject::remove_at(size_t index) {
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

// Resolves the formula of one cell to the distinct areas it reads: first its direct references,
// then the areas behind the defined names it uses, each in order of first appearance. Precedents
// and both kinds of dependents build on this list. Results carry sheet ids, not sheet indexes. A
// cell that isn't stored or holds no formula gives an empty list.
std::vector<FormulaArea> formula_areas(::engine::Workbook& wb, const ::engine::Worksheet& sheet, int32_t row,
                                       int32_t column) {
    std::vector<FormulaArea> out;
    const ::engine::Cell* cell = sheet.find_cell(row, column);
    if (cell == nullptr || !cell->has_formula())
        return out;
    std::vector<const ::engine::formula::Ref*> refs;
    std::vector<const ::engine::formula::Node*> names;
    ::engine::formula::Formula scratch;
    // The formula may be held in scratch, and refs and names point into its tree, so scratch has
    // to stay alive until both loops below are done.
    const ::engine::formula::Formula& formula = cell->formula_at({row, column}, scratch);
    ::engine::formula::collect_references(formula.root, refs, names);
    // Drops repeats by a linear scan: =A1+A1 yields one entry. The flag is part of the comparison,
    // so a formula that reads the same cell once as a cell and once as a range keeps both entries.
    auto add = [&](int sheet_id, const ::engine::Area& area, bool is_area) {
        for (const FormulaArea& seen : out)
            if (seen.sheet_id == sheet_id && seen.area == area && seen.is_area == is_area)
                return;
        out.push_back(FormulaArea{sheet_id, area, is_area});
    };
    for (const ::engine::formula::Ref* ref : refs) {
        // References that were deleted or whose sheet id the workbook can't resolve are left out.
        // Callers rely on this: cell_get_precedents dereferences sheet_by_id of each result
        // without a null check.
        if (ref->deleted || ref->sheet_deleted || wb.sheet_by_id(ref->sheet_id) == nullptr)
            continue;
        // The flag records how the reference is written as well as its size: a range of one cell
        // and whole rows or columns count as areas too.
        add(ref->sheet_id, ref->area, ref->is_range || ref->whole_rows || ref->whole_columns || !ref->area.is_single_cell());
    }
    // A defined name stands for the areas it refers to (a name of the cell's sheet first).
    for (const ::engine::formula::Node* node : names) {
        long index = -1;
        // A name qualified with a sheet is looked up in that sheet's scope alone, with no fallback
        // to the workbook's names. If the sheet is gone, index stays -1 and the name is skipped
        // below.
        if (node->name_sheet_id >= 0) {
            if (::engine::Worksheet* scope = wb.sheet_by_id(node->name_sheet_id))
                index = wb.find_name(node->text, scope->index());
        } else if (node->name_sheet_id == -1) {  // not a linked workbook's name
            // An unqualified name is looked up in the formula's own sheet first and then, with
            // scope -1, in the workbook, so a sheet's name hides a workbook name of the same
            // spelling.
            index = wb.find_name(node->text, sheet.index());
            if (index < 0)
                index = wb.find_name(node->text, -1);
        }
        std::vector<std::pair<int, ::engine::Area>> areas;
        // Names that weren't found, and names for which name_areas reports no areas, add nothing
        // to the result.
        if (index < 0 || !wb.name_areas(static_cast<size_t>(index), areas))
            continue;
        for (const auto& entry : areas) {
            // Here entry.first is a sheet index, while FormulaArea holds a sheet id. The bounds
            // check has to come before wb.sheet(), whose id() then makes the conversion.
            if (entry.first < 0 || static_cast<size_t>(entry.first) >= wb.sheet_count())
                continue;
            add(wb.sheet(static_cast<size_t>(entry.first)).id(), entry.second, !entry.second.is_single_cell());
        }
    }
    return out;
}

namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;

std::shared_ptr<ReferredAreaObject> referred_of(void* self) { return receiver_as<ReferredAreaObject>(self); }

// Reads a referred area as a Python value: a plain value for a single cell, otherwise an array of
// row arrays, so that result[0][0] is the area's first cell.
PyRef referred_values(void* self, bool calculate) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        ::engine::Worksheet& sheet = r->sheet();
        ::engine::DateSystem system = sheet.workbook().date_system();
        const Area& a = r->area();
        // With calculate the value comes from sheet.value; without it the value stored in the cell
        // is taken as it is. A cell that isn't stored then reads as an empty value.
        auto value_at = [&](int32_t row, int32_t column) {
            if (calculate)
                return sheet.value(row, column);
            const ::engine::Cell* cell = sheet.find_cell(row, column);
            return cell != nullptr ? cell->value : CellValue();
        };
        // The flag decides here, not the size: a range of one cell still comes back as a nested
        // array with one row of one value.
        if (!r->is_area())
            return to_python(value_at(a.first_row, a.first_column), system);
        // Checked before anything is built, since each cell of the area becomes an object, stored
        // or not. An area of 1000 by 1000 cells still passes; one cell more is refused.
        if (a.cell_count() > 1000000)
            throw_invalid_operation("The area is too large to read as one value.");
        std::vector<clr::ObjectRef> rows;
        for (int32_t row = a.first_row; row <= a.last_row; ++row) {
            std::vector<clr::ObjectRef> line;
            for (int32_t column = a.first_column; column <= a.last_column; ++column)
                line.push_back(to_object(value_at(row, column), system));
            rows.push_back(std::make_shared<model::ObjectArray>(std::move(line)));
        }
        return model::to_python(std::make_shared<model::ObjectArray>(std::move(rows)));
    });
}
PyRef referred_get_values(void* self) { return referred_values(self, true); }
PyRef referred_get_values_calc(void* self, bool calculate) { return referred_values(self, calculate); }

// Reads one cell by its zero-based offset from the area's first cell. For an area with rows 1 to 3
// and columns 1 to 2, the offsets (2, 1) read row 3, column 2, while a row offset of 3 is refused.
// A single cell accepts just (0, 0).
PyRef referred_value(void* self, int32_t row_offset, int32_t column_offset, bool calculate) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        const Area& a = r->area();
        if (row_offset < 0 || row_offset >= a.row_count())
            throw_out_of_range("rowOffset", "The row offset must lie in 0.." + std::to_string(a.row_count() - 1) +
                                                ", not " + std::to_string(row_offset) + ".");
        if (column_offset < 0 || column_offset >= a.column_count())
            throw_out_of_range("colOffset", "The column offset must lie in 0.." + std::to_string(a.column_count() - 1) +
                                                ", not " + std::to_string(column_offset) + ".");
        ::engine::Worksheet& sheet = r->sheet();
        int32_t row = a.first_row + row_offset, column = a.first_column + column_offset;
        // Stays empty when calculate is off and the cell isn't stored, so such a cell is returned
        // as an empty value and not as an error.
        CellValue v;
        if (calculate) {
            v = sheet.value(row, column);
        } else if (const ::engine::Cell* cell = sheet.find_cell(row, column)) {
            v = cell->value;
        }
        return to_python(v, sheet.workbook().date_system());
    });
}
PyRef referred_get_value(void* self, int32_t row_offset, int32_t column_offset) {
    return referred_value(self, row_offset, column_offset, true);
}
PyRef referred_get_value_calc(void* self, int32_t row_offset, int32_t column_offset, bool calculate) {
    return referred_value(self, row_offset, column_offset, calculate);
}

// The answer is constant because formula_areas keeps just references to sheets of this workbook.
// The receiver is still resolved, so that a wrong handle raises an error instead of returning
// false.
bool referred_is_external(void* self) {
    return call<bool>(false, [&] {
        referred_of(self);
        return false;
    });
}
// Matches referred_is_external: there is no external file to name, but the receiver is checked all
// the same.
PyRef referred_external_file(void* self) {
    return call<PyRef>(nullptr, [&] {
        referred_of(self);
        return new_text_or_none(nullptr);
    });
}
// The name is read from the sheet at each call and isn't kept with the area, so it follows a later
// renaming of the sheet.
PyRef referred_sheet_name(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(referred_of(self)->sheet().name()); });
}
bool referred_is_area(void* self) {
    return call<bool>(false, [&] { return referred_of(self)->is_area(); });
}
int32_t referred_start_row(void* self) {
    return call<int32_t>(0, [&] { return referred_of(self)->area().first_row; });
}
int32_t referred_end_row(void* self) {
    return call<int32_t>(0, [&] { return referred_of(self)->area().last_row; });
}
int32_t referred_start_column(void* self) {
    return call<int32_t>(0, [&] { return referred_of(self)->area().first_column; });
}
int32_t referred_end_column(void* self) {
    return call<int32_t>(0, [&] { return referred_of(self)->area().last_column; });
}

// The overloads without a flag, call_000, behave like those with calculate set to true.
const EngineClass<api::ReferredArea::type> kReferredArea = {
    ENGINE_METHOD(api::ReferredArea::call_000_GetValues, referred_get_values),
    ENGINE_METHOD(api::ReferredArea::call_001_GetValues, referred_get_values_calc),
    ENGINE_METHOD(api::ReferredArea::call_000_GetValue, referred_get_value),
    ENGINE_METHOD(api::ReferredArea::call_001_GetValue, referred_get_value_calc),
    ENGINE_METHOD(api::ReferredArea::get_IsExternalLink, referred_is_external),
    ENGINE_METHOD(api::ReferredArea::get_ExternalFileName, referred_external_file),
    ENGINE_METHOD(api::ReferredArea::get_SheetName, referred_sheet_name),
    ENGINE_METHOD(api::ReferredArea::get_IsArea, referred_is_area),
    ENGINE_METHOD(api::ReferredArea::get_StartRow, referred_start_row),
    ENGINE_METHOD(api::ReferredArea::get_EndRow, referred_end_row),
    ENGINE_METHOD(api::ReferredArea::get_StartColumn, referred_start_column),
    ENGINE_METHOD(api::ReferredArea::get_EndColumn, referred_end_column),
};

// ---- precedents and dependents ------------------------------------------------------------------

// The areas the cell's formula reads, None when it holds no formula.
void* cell_get_precedents(void* self) {
    return call<void*>(nullptr, [&]() -> void* {
        auto cell = receiver_as<CellObject>(self);
        ::engine::Worksheet& sheet = cell->sheet();
        ::engine::Workbook& wb = sheet.workbook();
        // None is returned for a missing formula only. A formula without references, such as =1+2,
        // gives an empty collection instead.
        const ::engine::Cell* stored = sheet.find_cell(cell->row(), cell->column());
        if (stored == nullptr || !stored->has_formula())
            return nullptr;
        std::vector<clr::ObjectRef> items;
        for (const FormulaArea& f : formula_areas(wb, sheet, cell->row(), cell->column())) {
            ::engine::Worksheet* target = wb.sheet_by_id(f.sheet_id);
            // The id is turned into an index and then into a shared pointer, as the wrapper keeps
            // a reference to its sheet. The target can't be null, because formula_areas drops
            // unknown sheet ids.
            items.push_back(std::make_shared<ReferredAreaObject>(cell->root(), wb.sheet_ptr(target->index()), f.area,
                                                                 f.is_area));
        }
        return handle_of(std::make_shared<ReferredAreaCollectionObject>(cell->root(), std::move(items)));
    });
}

// The cells whose formulas read a cell of a sheet (directly, or through a defined name): those of
// the same sheet, or of every sheet when `all_sheets`; row by row, sheet by sheet.
void* dependents_array(SheetBoundObject& owner, bool all_sheets, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    ::engine::Worksheet& sheet = owner.sheet();
    ::engine::Workbook& wb = sheet.workbook();
    std::vector<clr::ObjectRef> cells;
    for (size_t i = 0; i < wb.sheet_count(); ++i) {
        ::engine::Worksheet& other = wb.sheet(i);
        // Sheets are compared by address; without all_sheets just the owner's own sheet is
        // scanned.
        if (!all_sheets && &other != &sheet)
            continue;
        // Positions are gathered first and their formulas resolved afterwards, so the cell lookups
        // in formula_areas don't run inside the walk over the cells.
        std::vector<std::pair<int32_t, int32_t>> found;
        other.for_each_cell(kWholeSheet, [&](int32_t r, int32_t c, const ::engine::Cell& stored) {
            if (stored.has_formula())
                found.emplace_back(r, c);
        });
        // Each formula of the scanned sheets is resolved anew on every call, so the cost grows
        // with the number of formula cells and not with the number of dependents found.
        for (const auto& position : found)
            for (const FormulaArea& f : formula_areas(wb, other, position.first, position.second))
                if (f.sheet_id == sheet.id() && f.area.contains(row, column)) {
                    // The break ends just the loop over areas, so a cell is listed once however
                    // often it reads the target: =A1+SUM(A1:A3) counts once for A1. Unlike in
                    // calculation_dependents, a cell whose formula reads itself is listed here.
                    cells.push_back(CellObject::make(owner.root(), wb.sheet_ptr(i), position.first, position.second));
                    break;
                }
    }
    static const generic::ElementTag* const tag = generic::element_by_tag("5539E32F");
    return handle_of(std::make_shared<generic::TypedArray>(*tag, std::move(cells)));
}

void* cell_get_dependents(void* self, bool all_sheets) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        return dependents_array(*cell, all_sheets, cell->row(), cell->column());
    });
}

// The position comes from the caller here and not from an existing cell; dependents_array checks
// it before it looks at a sheet.
void* cells_get_dependents(void* self, bool all_sheets, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] { return dependents_array(*receiver_as<CellsObject>(self), all_sheets, row, column); });
}

// The cells a calculation changes after a cell changed: those whose formulas read it (directly or
// through a name) on any sheet, sheet by sheet and row by row; when `recursive`, then the cells
// that read those, level by level. Each cell once; the cell itself is not among them.
std::vector<clr::ObjectRef> calculation_dependents(SheetBoundObject& owner, int32_t row, int32_t column, bool recursive) {
    ::engine::check_cell(row, column);
    ::engine::Worksheet& sheet = owner.sheet();
    ::engine::Workbook& wb = sheet.workbook();
    // One formula cell of the workbook. Its areas are resolved once and kept in reads, so the
    // levels of the search below don't have to go through the formulas again. The index serves to
    // fetch the sheet pointer, the id to compare with areas.
    struct FormulaCell {
        size_t sheet_index;
        int sheet_id;
        int32_t row, column;
        std::vector<FormulaArea> reads;
        // Set when the cell was put in the result, and from the start for the cell that changed. A
        // taken cell is passed over from then on.
        bool taken;
    };
    std::vector<FormulaCell> formulas;
    for (size_t i = 0; i < wb.sheet_count(); ++i) {
        ::engine::Worksheet& other = wb.sheet(i);
        other.for_each_cell(kWholeSheet, [&](int32_t r, int32_t c, const ::engine::Cell& stored) {
            if (stored.has_formula())
                formulas.push_back(FormulaCell{i, other.id(), r, c, {}, false});
        });
    }
    for (FormulaCell& f : formulas) {
        f.reads = formula_areas(wb, wb.sheet(f.sheet_index), f.row, f.column);
        // Marking the changed cell as taken beforehand keeps it out of the result even when a
        // circular chain of formulas leads back to it.
        f.taken = f.sheet_id == sheet.id() && f.row == row && f.column == column;
    }
    struct Target {
        int sheet_id;
        int32_t row, column;
    };
    // The first level is the changed cell itself. It needn't hold a formula, or even be stored.
    std::vector<Target> level{Target{sheet.id(), row, column}};
    std::vector<clr::ObjectRef> cells;
    // Works level by level. With B1 =A1, C1 =B1 and D1 =A1+C1, a change of A1 finds B1 and D1 in
    // the first round and C1 in the second; the third finds nothing new and the loop ends. The
    // result is B1, D1, C1, so it isn't an order in which the cells could be calculated: D1 reads
    // C1 but comes before it.
    while (!level.empty()) {
        std::vector<Target> next;
        for (FormulaCell& f : formulas) {
            if (f.taken)
                continue;
            for (const Target& t : level) {
                bool reads = std::any_of(f.reads.begin(), f.reads.end(), [&](const FormulaArea& a) {
                    return a.sheet_id == t.sheet_id && a.area.contains(t.row, t.column);
                });
                if (reads) {
                    // Each cell can be taken once, which bounds the rounds even for circular
                    // formulas and keeps a cell reached by two paths from being listed twice.
                    f.taken = true;
                    cells.push_back(CellObject::make(owner.root(), wb.sheet_ptr(f.sheet_index), f.row, f.column));
                    // New cells go to next and not to level, so their own readers are found in the
                    // next round and the levels stay apart. Adding to level here would also
                    // disturb the loop that runs over it.
                    next.push_back(Target{f.sheet_id, f.row, f.column});
                    break;
                }
            }
        }
        if (!recursive)
            break;
        level = std::move(next);
    }
    return cells;
}

void cell_get_dependents_in_calculation(void* self, bool recursive, CollectionArg* out) {
    call_void([&] {
        auto cell = receiver_as<CellObject>(self);
        // The whole list is worked out before the enumerator is made, so later changes to formulas
        // don't alter an enumeration already under way.
        fill_enumerator(out, list_enumerator(calculation_dependents(*cell, cell->row(), cell->column(), recursive)));
    });
}

void cells_get_dependents_in_calculation(void* self, int32_t row, int32_t column, bool recursive, CollectionArg* out) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        fill_enumerator(out, list_enumerator(calculation_dependents(*cells, row, column, recursive)));
    });
}

const EngineClass<api::Cell::type> kCellRelations = {
    ENGINE_METHOD(api::Cell::call_000_GetPrecedents, cell_get_precedents),
    ENGINE_METHOD(api::Cell::call_000_GetDependents, cell_get_dependents),
    ENGINE_METHOD(api::Cell::call_000_GetDependentsInCalculation, cell_get_dependents_in_calculation),
};

// ---- FindOptions --------------------------------------------------------------------------------

enum LookAt : int32_t { kContains = 0,
                        kStartWith = 1,
                        kEndWith = 2,
                        kEntireContent = 3 };
// For a text key, kFormulas compares a formula cell by its formula text and other cells by value.
// kValues and kOriginalValues take the same path in Finder::matches. The values of this enum and
// of LookAt arrive as plain integers, and search_of checks them against the first and last member,
// so both enums must stay without gaps and a new last member needs a new bound there.
enum LookIn : int32_t { kFormulas = 0,
                        kValues = 1,
                        kValuesExcludeFormulaCell = 2,
                        kComments = 3,
                        kOnlyFormulas = 4,
                        kOriginalValues = 5 };

// The settings of a search; without options: the whole sheet row by row, forward, for cells whose
// value is the whole key.
struct Search {
    Area area = kWholeSheet;
    int32_t look_at = kEntireContent;
    int32_t look_in = kValues;
    bool case_sensitive = false;
    bool search_next = true;
    bool search_backward = false;
    // True orders cells by row and then column, false by column and then row. It affects the
    // sorting of the candidates and the test against the previous cell, which must agree.
    bool by_rows = true;
    bool regex = false;
    // Keeps kinds apart: a text key then matches text cells only, a number no longer matches text
    // that spells it, and dates don't match plain numbers.
    bool type_sensitive = false;
    bool convert_numeric = false;  // a text key that reads as a number is searched as that number
    bool has_style = false;        // only cells formatted as `style` match
    ::engine::Style style;
    // Either setting alone turns the search round, and they don't cancel out: search_backward
    // together with search_next false still searches backward.
    bool backward() const { return search_backward || !search_next; }
};

// Orvane.Tabrix.FindOptions made by its constructor: a new one searches for a value contained in a
// cell's text (case-insensitive), looking at formulas where cells have them and at values elsewhere.
class FindOptionsObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.FindOptions";
    FindOptionsObject() : ModelObject(bound_type_of<FindOptionsObject>()) {
        search.look_at = kContains;
        search.look_in = kFormulas;
    }
    // Tells a range that was set from the default fields in range. While it is false, the search
    // covers the whole sheet.
    bool range_set = false;
    CellAreaFields range;
    // SetRange doesn't touch search.area; search_of puts the range into its copy when a search
    // starts.
    Search search;
};

// Checks in two steps: model::receiver checks the handle against the declared type, then the cast
// makes sure that the object is this implementation. An object of the right type that was made in
// another way is reported as not supported.
std::shared_ptr<FindOptionsObject> find_options_of(void* self) {
    static const model::TypeIndex type = type_index(FindOptionsObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    auto options = std::dynamic_pointer_cast<FindOptionsObject>(object);
    if (!options)
        throw_not_supported("The object of type '" + object->type()->full_name() + "' is not backed by the engine.");
    return options;
}

void* find_options_new() {
    return call<void*>(nullptr, [] { return handle_of(std::make_shared<FindOptionsObject>()); });
}

void* find_options_get_range(void* self) {
    return call<void*>(nullptr, [&] { return new_cell_area(find_options_of(self)->range); });
}
void find_options_set_range(void* self, const VariantArg* area) {
    call_void([&] {
        auto options = find_options_of(self);
        CellAreaFields fields = cell_area_fields(area, "ca");
        ::engine::make_area(fields.start_row, fields.start_column, fields.end_row, fields.end_column);
        // Stored after make_area has taken the corners; its result isn't used. If it throws, the
        // range and flag set earlier stay as they were.
        options->range = fields;
        options->range_set = true;
    });
}
bool find_options_is_range_set(void* self) {
    return call<bool>(false, [&] { return find_options_of(self)->range_set; });
}

// A setting kept as a field of the search (look_at_type and look_in_type are checked when searching).
template <typename T, T Search::*Field>
T find_option_get(void* self) {
    // The field is a template argument, so each setting gets a plain function of its own that fits
    // the method table. If the call fails, T() is returned: false or 0.
    return call<T>(T(), [&] { return find_options_of(self)->search.*Field; });
}
template <typename T, T Search::*Field>
void find_option_set(void* self, T value) {
    call_void([&] { find_options_of(self)->search.*Field = value; });
}
// Expands to two table entries, the getter and the setter, with no comma at the end. The
// parentheses round the template names are needed because their commas would otherwise split the
// macro's arguments. The name is pasted into the api identifiers, so it has to be spelled as it is
// there, as in SeachOrderByRows.
#define FIND_OPTION(name, type, field)                                                    \
    ENGINE_METHOD(api::FindOptions::get_##name, (find_option_get<type, &Search::field>)), \
        ENGINE_METHOD(api::FindOptions::set_##name, (find_option_set<type, &Search::field>))

void* find_options_get_style(void* self) {
    return call<void*>(nullptr, [&] {
        auto options = find_options_of(self);
        // None means that no style filter is set. The options belong to no workbook, so the style
        // handle is made with the detached root.
        return options->search.has_style ? new_style_handle(detached_root(), options->search.style) : nullptr;
    });
}
void find_options_set_style(void* self, void* style) {
    call_void([&] {
        auto options = find_options_of(self);
        options->search.has_style = style != nullptr;
        // Setting None switches the filter off and also resets the kept style to a default one.
        options->search.style = style != nullptr ? style_argument(style, "value") : ::engine::Style();
    });
}

const EngineClass<api::FindOptions::type> kFindOptions = {
    ENGINE_STATIC(api::FindOptions::ctor_000_FindOptions, find_options_new),
    ENGINE_METHOD(api::FindOptions::call_000_GetRange, find_options_get_range),
    ENGINE_METHOD(api::FindOptions::call_000_SetRange, find_options_set_range),
    ENGINE_METHOD(api::FindOptions::get_IsRangeSet, find_options_is_range_set),
    // Both spellings of case sensitivity are one setting.
    FIND_OPTION(CaseSensitive, bool, case_sensitive),
    FIND_OPTION(IsCaseSensitive, bool, case_sensitive),
    FIND_OPTION(LookAtType, int32_t, look_at),
    FIND_OPTION(LookInType, int32_t, look_in),
    FIND_OPTION(SearchNext, bool, search_next),
    FIND_OPTION(SearchBackward, bool, search_backward),
    FIND_OPTION(SeachOrderByRows, bool, by_rows),
    FIND_OPTION(RegexKey, bool, regex),
    FIND_OPTION(ValueTypeSensitive, bool, type_sensitive),
    FIND_OPTION(ConvertNumericData, bool, convert_numeric),
    ENGINE_METHOD(api::FindOptions::get_Style, find_options_get_style),
    ENGINE_METHOD(api::FindOptions::set_Style, find_options_set_style),
};
#undef FIND_OPTION

// ---- searching ----------------------------------------------------------------------------------

Search search_of(void* options) {
    auto own = find_options_of(options);
    // A search works on its own copy, so the options object itself isn't changed by adding the
    // range below.
    Search s = own->search;
    // The setters accept any integer, so an undefined value shows up here, when the search starts,
    // as an argument error.
    if (s.look_at < kContains || s.look_at > kEntireContent)
        throw_argument("The LookAtType value " + std::to_string(s.look_at) + " is not defined. (Parameter 'findOptions')");
    if (s.look_in < kFormulas || s.look_in > kOriginalValues)
        throw_argument("The LookInType value " + std::to_string(s.look_in) + " is not defined. (Parameter 'findOptions')");
    if (own->range_set)
        s.area = ::engine::make_area(own->range.start_row, own->range.start_column, own->range.end_row, own->range.end_column);
    return s;
}

// Folds byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF. In the C locale just A to Z change, and bytes above 127 stay as
// they are.
std::string folded(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// How a key is matched against the text of a cell.
class TextMatcher {
public:
    // The plain key is folded once here, and matches folds each cell's text the same way. The
    // regular expression is built from the key as given, because folding would change its meaning:
    // \D (no digit) would become \d (a digit). Case is ignored through the icase flag instead.
    TextMatcher(const std::string& key, const Search& s) : m_key(s.case_sensitive ? key : folded(key)), m_search(s) {
        if (s.regex) {
            auto flags = std::regex::ECMAScript;
            if (!s.case_sensitive)
                flags |= std::regex::icase;
            // The expression is compiled before any cell is looked at, so a malformed key is
            // reported as an argument error even if the sheet is empty.
            try {
                m_regex = std::regex(key, flags);
            } catch (const std::regex_error&) {
                throw_argument("The search key \"" + key + "\" is not a valid regular expression.");
            }
        }
    }
    bool matches(const std::string& text) const {
        if (m_search.regex) {
            std::smatch m;
            switch (m_search.look_at) {
            // regex_match demands that the expression cover the whole text, while regex_search is
            // content with a part of it.
            case kEntireContent: return std::regex_match(text, m_regex);
            case kStartWith:
                // match_continuous makes the match begin at the first character, without adding an
                // anchor to the key.
                return std::regex_search(text, m, m_regex, std::regex_constants::match_continuous);
            case kEndWith:
                // Goes through the successive matches and accepts one that ends where the text
                // ends. For a+ in "baab aa" the matches cover 1..3 and 5..7; the text has 7
                // characters, so the second one counts. position() is measured from the start of
                // the text for later matches as well.
                for (auto it = std::sregex_iterator(text.begin(), text.end(), m_regex); it != std::sregex_iterator(); ++it)
                    if (it->position() + it->length() == static_cast<std::ptrdiff_t>(text.size()))
                        return true;
                return false;
            default: return std::regex_search(text, m_regex);
            }
        }
        const std::string subject = m_search.case_sensitive ? text : folded(text);
        switch (m_search.look_at) {
        case kEntireContent: return subject == m_key;
        // No length check is needed: compare takes at most the characters that are there, so a
        // text shorter than the key comes out unequal.
        case kStartWith: return subject.compare(0, m_key.size(), m_key) == 0;
        case kEndWith:
            // The length has to be tested first, since the subtraction is unsigned and would wrap
            // round for a text shorter than the key. For "abc" and the key "bc" it compares 2
            // characters from position 1.
            return subject.size() >= m_key.size() && subject.compare(subject.size() - m_key.size(), m_key.size(), m_key) == 0;
        default: return subject.find(m_key) != std::string::npos;
        }
    }

private:
    std::string m_key;
    Search m_search;
    std::regex m_regex;
};

// A key that is no text matches values of its own kind that equal it (numbers by value, whatever
// their kind); unless the search is value-type sensitive, a text cell spelling the number matches too.
bool value_matches(const CellValue& key, const CellValue& value, bool type_sensitive) {
    if (key.is_numeric() && value.is_numeric()) {
        // Dates are numeric too, so without type sensitivity a date matches the number it is
        // stored as. With it, both sides must be dates or neither.
        if (type_sensitive && (key.type() == CellType::DateTime) != (value.type() == CellType::DateTime))
            return false;
        // The comparison is exact, with no tolerance: a cell holding the result of 0.1+0.2 doesn't
        // match the key 0.3.
        return key.as_double() == value.as_double();
    }
    if (key.type() == CellType::Bool && value.type() == CellType::Bool)
        return key.as_bool() == value.as_bool();
    if (key.type() == CellType::Error && value.type() == CellType::Error)
        return key.as_error() == value.as_error();
    if (!type_sensitive && key.is_numeric() && value.type() == CellType::String) {
        char* end = nullptr;
        const std::string& text = value.as_string();
        double parsed = std::strtod(text.c_str(), &end);
        // The number has to take up the whole text: "12" and "12.0" match the key 12, "12 kg"
        // doesn't. The test for an empty text is needed because strtod would return 0 with end at
        // the terminator, which would pass as the number 0. isfinite keeps out "inf" and "nan".
        return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(parsed) && parsed == key.as_double();
    }
    return false;
}

// Decides for one search whether a cell matches. m_text is set exactly when the key is text; for
// other keys it is null and values are compared by value_matches. The sheet is held by reference,
// so a Finder must not outlive it.
class Finder {
public:
    Finder(::engine::Worksheet& sheet, const CellValue& key, const Search& s)
        : m_sheet(sheet), m_key(key), m_search(s) {
        if (key.type() == CellType::String)
            m_text.reset(new TextMatcher(key.as_string(), s));
        else if (s.look_in == kComments)
            throw_argument("Comments are searched for text only. (Parameter 'what')");
    }

    bool matches(int32_t row, int32_t column, const ::engine::Cell* stored) {
        // The style filter comes first and applies together with the key. It needs a stored cell,
        // so a cell that exists merely through its comment fails it.
        if (m_search.has_style && (stored == nullptr || !m_sheet.style(row, column).same_format(m_search.style)))
            return false;
        // An empty key gets this far only with a style set, as find_with refuses it otherwise.
        // Each cell that passed the style test then matches, whatever look_in says and even if the
        // cell has no value.
        if (m_key.is_empty())
            return true;  // a search by style alone
        const bool has_formula = stored != nullptr && stored->has_formula();
        switch (m_search.look_in) {
        case kComments: {
            // A negative index means that the cell has no comment. m_text can be used without a
            // check, because the constructor refuses keys other than text for comment searches.
            long index = m_sheet.comment_index(row, column);
            return index >= 0 && m_text->matches(m_sheet.comment(static_cast<size_t>(index)).note);
        }
        case kOnlyFormulas:
            // A key that isn't text has no formula text to be compared with, so match_formula
            // returns false and such a search finds nothing.
            return has_formula && match_formula(row, column);
        case kValuesExcludeFormulaCell:
            return stored != nullptr && !has_formula && match_value(row, column);
        case kFormulas:
            // The kind of key decides what is compared. For a cell with =1+2, the text "1+2" is
            // looked for in the formula and can match, the text "3" can't, but the number 3
            // matches the result.
            if (has_formula)
                return m_text ? match_formula(row, column) : match_value(row, column);
            return stored != nullptr && match_value(row, column);
        default:
            return stored != nullptr && match_value(row, column);
        }
    }

private:
    bool match_formula(int32_t row, int32_t column) { return m_text && m_text->matches(m_sheet.formula(row, column)); }
    bool match_value(int32_t row, int32_t column) {
        CellValue value = m_sheet.value(row, column);
        // A stored cell can be empty, for instance when it carries just a format. Such a cell
        // doesn't match any key here.
        if (value.is_empty())
            return false;
        if (m_text) {
            if (m_search.type_sensitive && value.type() != CellType::String)
                return false;
            // Values that aren't text are compared by the text the sheet gives for them. A number
            // cell whose text is "12" thus matches the text key "1" under kContains, unless the
            // search is type sensitive.
            return m_text->matches(value.type() == CellType::String ? value.as_string() : m_sheet.string_value(row, column));
        }
        return value_matches(m_key, value, m_search.type_sensitive);
    }

    ::engine::Worksheet& m_sheet;
    CellValue m_key;
    Search m_search;
    std::unique_ptr<TextMatcher> m_text;
};

// The candidate cells of an area in search order: the stored cells, and for comments the cells
// holding one.
std::vector<::engine::CellPos> candidates(::engine::Worksheet& sheet, const Search& s) {
    // Collects positions and not pointers: a cell with a comment needn't be stored, so first_match
    // looks each one up and the match function has to cope with null.
    std::vector<::engine::CellPos> cells;
    if (s.look_in == kComments) {
        for (const ::engine::Comment& c : sheet.comments())
            if (s.area.contains(c.cell.row, c.cell.column))
                cells.push_back(c.cell);
    } else {
        sheet.for_each_cell(s.area, [&](int32_t row, int32_t column, const ::engine::Cell&) {
            cells.push_back(::engine::CellPos{row, column});
        });
    }
    // The default order of CellPos is row by row; the other branch swaps the roles of row and
    // column. Of A2 and B1, B1 comes first by rows and A2 first by columns.
    if (s.by_rows)
        std::sort(cells.begin(), cells.end());
    else
        std::sort(cells.begin(), cells.end(), [](const ::engine::CellPos& a, const ::engine::CellPos& b) {
            return a.column != b.column ? a.column < b.column : a.row < b.row;
        });
    // Reverses the complete order, so a backward search without a previous cell starts at the last
    // candidate of the area.
    if (s.backward())
        std::reverse(cells.begin(), cells.end());
    return cells;
}

// True when a cell comes strictly later than previous in the direction of the search. Going by
// rows from B2, C2 and A3 come later when searching forward, A2 and B1 when searching backward.
// The previous cell needn't be a candidate or lie in the searched area.
bool after(const ::engine::CellPos& cell, const ::engine::CellPos& previous, const Search& s) {
    bool before_it = s.by_rows ? cell < previous
                               : (cell.column != previous.column ? cell.column < previous.column : cell.row < previous.row);
    // Needed for the forward search, where "not before" would include the previous cell itself: a
    // caller that passes on the last result would get the same cell again and again.
    if (cell == previous)
        return false;
    return s.backward() ? before_it : !before_it;
}

// The previous cell of a search: None starts at the beginning; a cell of another sheet is refused.
bool previous_of(CellsObject& cells, void* previous_cell, ::engine::CellPos& out) {
    auto previous = argument_as<CellObject>(previous_cell, "previousCell", true);
    if (!previous)
        return false;
    // Positions of different sheets can't be put in one order, so the sheets are compared by their
    // shared pointers before the position is used.
    if (previous->sheet_ref() != cells.sheet_ref())
        throw_argument("The previous cell lies on another worksheet. (Parameter 'previousCell')");
    out = ::engine::CellPos{previous->row(), previous->column()};
    return true;
}

// Returns a handle to the first candidate that follows the previous cell and that match accepts,
// or None. There is no wrap round at the end, so passing each result in as the next previous cell
// visits every match once and ends with None.
template <typename Match>
void* first_match(CellsObject& cells, const Search& s, void* previous_cell, Match match) {
    ::engine::CellPos previous;
    bool has_previous = previous_of(cells, previous_cell, previous);
    ::engine::Worksheet& sheet = cells.sheet();
    // The candidates are collected and sorted anew for each call, so a loop of searches sees
    // changes made in between, but each step costs a pass over the whole area.
    for (const ::engine::CellPos& cell : candidates(sheet, s)) {
        if (has_previous && !after(cell, previous, s))
            continue;
        if (match(cell.row, cell.column, sheet.find_cell(cell.row, cell.column)))
            return cell_handle(cells, cell.row, cell.column);
    }
    return nullptr;
}

void* find_with(void* self, const VariantArg* what, void* previous_cell, const Search& s) {
    auto cells = receiver_as<CellsObject>(self);
    ::engine::Worksheet& sheet = cells->sheet();
    CellValue key = from_variant(what, sheet.workbook().date_system());
    // A search without a key makes sense with a style alone; without either, every cell would
    // match.
    if (key.is_empty() && !s.has_style)
        throw_argument_null("what");
    // Has to run before the Finder is made, which chooses between text and value comparison by the
    // kind of key. Once "12" has become the number 12, look_at and case no longer matter. "12 kg"
    // stays text, and so does " 12": strtod would skip the leading space, hence the isspace test.
    if (s.convert_numeric && key.type() == CellType::String) {
        const std::string& text = key.as_string();
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (!text.empty() && !std::isspace(static_cast<unsigned char>(text[0])) && *end == '\0' && std::isfinite(number))
            key = CellValue::number(number);
    }
    Finder finder(sheet, key, s);
    return first_match(*cells, s, previous_cell,
                       [&](int32_t row, int32_t column, const ::engine::Cell* stored) { return finder.matches(row, column, stored); });
}

// Find(what, previous_cell): the next cell whose value is the whole key (text compared ignoring
// case; formula cells by their results), after previous_cell (None: from the first cell), row by row.
void* cells_find(void* self, const VariantArg* what, void* previous_cell) {
    return call<void*>(nullptr, [&] { return find_with(self, what, previous_cell, Search()); });
}

// Find(what, previous_cell, options): as the options say (None: as above).
void* cells_find_with(void* self, const VariantArg* what, void* previous_cell, void* options) {
    return call<void*>(nullptr, [&] {
        // None and a newly made FindOptions differ: None asks for the whole value, while new
        // options ask for a part of it and look at formula text. The key "ab" finds a cell with
        // "cab" only with the new options.
        Search s = options != nullptr ? search_of(options) : Search();
        return find_with(self, what, previous_cell, s);
    });
}

// The formula text of a search key: with its '=', compared ignoring case.
std::string formula_key(const StringArg* formula) {
    std::string key = text(formula, "formula");
    if (key.empty())
        throw_argument("The formula to find is empty. (Parameter 'formula')");
    // Lets callers leave out the equals sign: "SUM(A1)" and "=sum(a1)" both become "=sum(a1)".
    if (key[0] != '=')
        key = "=" + key;
    return folded(key);
}

void* cells_find_formula(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] {
        auto cells = receiver_as<CellsObject>(self);
        std::string key = formula_key(formula);
        ::engine::Worksheet& sheet = cells->sheet();
        // The default Search supplies just the area and the order here; the test itself is in the
        // function passed in. It compares the complete formula text, so a difference in spacing is
        // enough to miss.
        return first_match(*cells, Search(), previous_cell, [&](int32_t row, int32_t column, const ::engine::Cell* stored) {
            return stored != nullptr && stored->has_formula() && folded(sheet.formula(row, column)) == key;
        });
    });
}

void* cells_find_formula_contains(void* self, const StringArg* formula, void* previous_cell) {
    return call<void*>(nullptr, [&] {
        auto cells = receiver_as<CellsObject>(self);
        // No equals sign is added, unlike in formula_key, because the text may stand anywhere in
        // the formula.
        std::string key = folded(text(formula, "formula"));
        // An empty text is contained in every formula and would match each formula cell, so it is
        // refused.
        if (key.empty())
            throw_argument("The text to find is empty. (Parameter 'formula')");
        ::engine::Worksheet& sheet = cells->sheet();
        return first_match(*cells, Search(), previous_cell, [&](int32_t row, int32_t column, const ::engine::Cell* stored) {
            return stored != nullptr && stored->has_formula() && folded(sheet.formula(row, column)).find(key) != std::string::npos;
        });
    });
}

// ---- merged areas -------------------------------------------------------------------------------

// MergedDuvov: a new ArrayList of the sheet's merged areas as CellArea values.
void cells_get_merged(void* self, CollectionArg* out) {
    call_void([&] {
        if (out == nullptr)
            throw_argument_null("out");
        *out = CollectionArg{kClrObject, 0, nullptr, 0};
        // By now out holds an empty object, so a failure from here on leaves the caller with a
        // defined value.
        auto cells = receiver_as<CellsObject>(self);
        std::vector<clr::ObjectRef> items;
        for (const Area& area : cells->sheet().merged_areas()) {
            void* handle = new_cell_area(area);
            // The object is taken from the handle before the handle is freed. The list's reference
            // then keeps it alive, and no handle is left over for each merged area.
            items.push_back(clr::target_of(handle));
            clr::free_handle(handle);
        }
        fill_array_list(out, std::move(items));
    });
}

// Find, FindFormula and FindFormulaContains all end in first_match, so they share its rules for
// the previous cell. The two dependents methods use the same helpers as those of Cell, with the
// position passed in.
const EngineClass<api::Duvov::type> kCellsFind = {
    ENGINE_METHOD(api::Duvov::call_000_Find, cells_find),
    ENGINE_METHOD(api::Duvov::call_001_Find, cells_find_with),
    ENGINE_METHOD(api::Duvov::call_000_FindFormula, cells_find_formula),
    ENGINE_METHOD(api::Duvov::call_000_FindFormulaContains, cells_find_formula_contains),
    ENGINE_METHOD(api::Duvov::call_000_GetDependents, cells_get_dependents),
    ENGINE_METHOD(api::Duvov::call_000_GetDependentsInCalculation, cells_get_dependents_in_calculation),
    ENGINE_METHOD(api::Duvov::get_MergedDuvov, cells_get_merged),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
