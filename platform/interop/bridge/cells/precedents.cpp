// The relations of formula cells: Cell.get_precedents as a ReferredAreaCollection, and the
// dependents of a cell (Cell and Duvov).
#include <algorithm>

#include "engine_cells.h"
#include "engine_enumerators.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {

// ---- referred areas -----------------------------------------------------------------------------

ReferredAreaObject::ReferredAreaObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
                                       const ::engine::Area& area, bool is_area,
                                       std::shared_ptr<::engine::ExternalLink> link, int link_sheet)
    : SheetBoundObject(bound_type_of<ReferredAreaObject>(), root, false, std::move(sheet)),
      m_area(area),
      m_is_area(is_area),
      m_link(std::move(link)),
      m_link_sheet(link_sheet) {}
// Defined here although defaulted, so the members are destroyed in this source file.
ReferredAreaObject::~ReferredAreaObject() = default;

// Two areas are equal when they share the same sheet object, the same bounds, the same
// single-or-area flag and the same link object and link sheet. Sheets and links are compared by
// pointer, not by name or content, so equal-looking areas of two separately loaded workbooks
// differ.
bool ReferredAreaObject::equals(const clr::Object& other) const {
    auto that = dynamic_cast<const ReferredAreaObject*>(&other);
    return that != nullptr && that->sheet_ref() == sheet_ref() && that->m_area == m_area && that->m_is_area == m_is_area &&
           that->m_link == m_link && that->m_link_sheet == m_link_sheet;
}
// Mixes the sheet pointer with the four bounds, all of which equals compares too, so equal objects
// hash alike. The area flag and the link are left out: areas that differ only in those share a
// hash and are told apart by equals. A field added here must also be compared in equals.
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
clr::ObjectRef ReferredAreaCollectionObject::at(size_t index) const { return m_items.at(index); }
// Like at, this goes through the vector's checked access, so an index outside 0..size()-1 throws
// std::out_of_range rather than touching memory.
void ReferredAreaCollectionObject::set(size_t index, clr::ObjectRef item) { m_items.at(index) = std::move(item); }
void ReferredAreaCollectionObject::insert(size_t position, clr::ObjectRef item) {
    // The position must lie in 0..size(); size() itself appends. The vector's insert does not test
    // this, so it is a precondition on the caller.
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}
void ReferredAreaCollectionObject::remove_at(size_t index) {
    // Needs an index below size(); the items after it move down by one.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

using ::engine::Area;
using ::engine::CellType;
using ::engine::CellValue;

Receiver<ReferredAreaObject> referred_of(void* self) { return receiver_as<ReferredAreaObject>(self); }

// A linked cell's value as the link keeps it (ExternalSheet::kept_value), a sheet it lacks keeping
// nothing.
CellValue linked_value(const ReferredAreaObject& r, int32_t row, int32_t column, bool alone) {
    // An empty sheet stands in when the link has no such sheet, so a missing sheet and a missing
    // cell are both answered by kept_value, with the same handling of `alone`.
    static const ::engine::ExternalSheet kNothing;
    const ::engine::ExternalSheet* linked = r.link_sheet();
    return (linked != nullptr ? *linked : kNothing).kept_value(row, column, alone);
}

// Shared body of both GetValues overloads. It returns one plain value for a single cell and nested
// arrays for an area, so the shape depends on is_area and not on the size: an area of one cell
// still comes back as one row holding one value.
PyRef referred_values(void* self, bool calculate) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        ::engine::Worksheet& sheet = r->sheet();
        ::engine::DateSystem system = sheet.workbook().date_system();
        const Area& a = r->area();
        auto value_at = [&](int32_t row, int32_t column) {
            // The link has to be tested first. For a linked area, sheet() is the sheet of the
            // formula that refers to it (see cell_get_precedents), so reading on would return that
            // sheet's cells at the same position. `calculate` has no effect on linked values.
            if (r->link() != nullptr)
                return linked_value(*r, row, column, !r->is_area());
            if (calculate)
                return sheet.typed_value(row, column);
            // Without calculation the stored value is used as it stands, typed by the cell's
            // style. A position with no stored cell gives an empty CellValue.
            const ::engine::Cell* cell = sheet.find_cell(row, column);
            return cell != nullptr ? sheet.typed(cell->value, cell->style()) : CellValue();
        };
        if (!r->is_area())
            return to_python(value_at(a.first_row, a.first_column), system);
        // Bounds the work before any row is built, since each position gets an object even where
        // no cell is stored. An area of 1000 by 1000 is exactly 1,000,000 and passes; 1000 by 1001
        // throws.
        if (a.cell_count() > 1000000)
            throw_invalid_operation("The area is too large to read as one value.");
        // Outer array by row, inner by column, both bounds inclusive: rows 2 to 3 and columns 0 to
        // 2 give two arrays of three values, with the value of row 3, column 1 at [1][1].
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

PyRef referred_value(void* self, int32_t row_offset, int32_t column_offset, bool calculate) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        const Area& a = r->area();
        // Offsets count from the area's first row and column, not from the sheet's. For an area of
        // three rows 0 to 2 are accepted, and 3 or -1 throws with the permitted range in the
        // message.
        if (row_offset < 0 || row_offset >= a.row_count())
            throw_out_of_range("rowOffset", "The row offset must lie in 0.." + std::to_string(a.row_count() - 1) +
                                                ", not " + std::to_string(row_offset) + ".");
        if (column_offset < 0 || column_offset >= a.column_count())
            throw_out_of_range("colOffset", "The column offset must lie in 0.." + std::to_string(a.column_count() - 1) +
                                                ", not " + std::to_string(column_offset) + ".");
        ::engine::Worksheet& sheet = r->sheet();
        // An area starting at row 4, column 2 with offsets 1 and 0 reads row 5, column 2. The
        // checks above keep this position inside the area.
        int32_t row = a.first_row + row_offset, column = a.first_column + column_offset;
        // Stays empty when no branch below sets it, which happens when calculation is off and no
        // cell is stored at the position.
        CellValue v;
        if (r->link() != nullptr) {
            v = linked_value(*r, row, column, !r->is_area());
        } else if (calculate) {
            v = sheet.typed_value(row, column);
        } else if (const ::engine::Cell* cell = sheet.find_cell(row, column)) {
            v = sheet.typed(cell->value, cell->style());
        }
        return to_python(v, sheet.workbook().date_system());
    });
}
// The overload without a flag calculates, as referred_get_values does.
PyRef referred_get_value(void* self, int32_t row_offset, int32_t column_offset) {
    return referred_value(self, row_offset, column_offset, true);
}
PyRef referred_get_value_calc(void* self, int32_t row_offset, int32_t column_offset, bool calculate) {
    return referred_value(self, row_offset, column_offset, calculate);
}

bool referred_is_external(void* self) {
    return call<bool>(false, [&] { return referred_of(self)->link() != nullptr; });
}
PyRef referred_external_file(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        return r->link() != nullptr ? new_text(r->link()->data_source) : new_text_or_none(nullptr);
    });
}
PyRef referred_sheet_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto r = referred_of(self);
        if (r->link() != nullptr) {
            // The name must come from the link, because sheet() of a linked area is the formula's
            // own sheet. When the link has no matching sheet there is no name to give.
            const ::engine::ExternalSheet* linked = r->link_sheet();
            return linked != nullptr ? new_text(linked->name) : new_text_or_none(nullptr);
        }
        return new_text(r->sheet().name());
    });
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

// Overloads are told apart by their number: 000 takes no calculate flag and goes to the function
// that passes true, 001 takes the flag from the caller.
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
    // The return type is spelled out because the lambda returns both nullptr and a handle, from
    // which no single type could be deduced.
    return call<void*>(nullptr, [&]() -> void* {
        auto cell = receiver_as<CellObject>(self);
        ::engine::Worksheet& sheet = cell->sheet();
        ::engine::Workbook& wb = sheet.workbook();
        const ::engine::Cell* stored = sheet.find_cell(cell->row(), cell->column());
        // Null here means "no formula". A formula for which formula_areas yields nothing gets past
        // this test and returns an empty collection instead.
        if (stored == nullptr || !stored->has_formula())
            return nullptr;
        std::vector<clr::ObjectRef> items;
        for (const FormulaArea& f : formula_areas(wb, sheet, cell->row(), cell->column())) {
            // Ids below -1 denote sheets of external links and are resolved through
            // external_of_id, which also sets the sheet's number within the link. They must not
            // reach sheet_by_id below.
            if (f.sheet_id < -1) {
                int link_sheet = -1;
                const ::engine::ExternalLink* link = wb.external_of_id(f.sheet_id, &link_sheet);
                // external_of_id gives a plain pointer, while the ReferredAreaObject keeps a
                // shared one. The loop finds the link's index by address to get the owning
                // pointer, so the link outlives its use by the object. The sheet passed along is
                // the formula's own.
                for (size_t i = 0; i < wb.external_link_count(); ++i)
                    if (&wb.external_link(i) == link)
                        items.push_back(std::make_shared<ReferredAreaObject>(cell->root(), wb.sheet_ptr(sheet.index()),
                                                                             f.area, f.is_area, wb.external_link_ptr(i),
                                                                             link_sheet));
                continue;
            }
            ::engine::Worksheet* target = wb.sheet_by_id(f.sheet_id);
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
        // Compared by address, so without `all_sheets` just the owner's own sheet is searched.
        if (!all_sheets && &other != &sheet)
            continue;
        // Positions are gathered first and the formulas examined afterwards, so formula_areas is
        // not called while for_each_cell is still walking the sheet. The order of the walk is kept
        // in the result.
        std::vector<std::pair<int32_t, int32_t>> found;
        other.for_each_cell(kWholeSheet, [&](int32_t r, int32_t c, const ::engine::Cell& stored) {
            if (stored.has_formula())
                found.emplace_back(r, c);
        });
        for (const auto& position : found)
            for (const FormulaArea& f : formula_areas(wb, other, position.first, position.second))
                if (f.sheet_id == sheet.id() && f.area.contains(row, column)) {
                    cells.push_back(CellObject::make(owner.root(), wb.sheet_ptr(i), position.first, position.second));
                    // One match is enough. Without the break, a formula such as =A1+SUM(A1:A3)
                    // would be listed twice as a dependent of A1.
                    break;
                }
    }
    return typed_array_handle("Orvane.Tabrix.Cell", std::move(cells));
}

void* cell_get_dependents(void* self, bool all_sheets) {
    return call<void*>(nullptr, [&] {
        auto cell = receiver_as<CellObject>(self);
        return dependents_array(*cell, all_sheets, cell->row(), cell->column());
    });
}

// Here the caller supplies the position, which dependents_array checks before searching; the Cell
// version passes the position of the cell itself.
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
    struct FormulaCell {
        // The index fetches the sheet from the workbook, while the id is what FormulaArea carries
        // and is matched against; the two are not interchangeable.
        size_t sheet_index;
        int sheet_id;
        int32_t row, column;
        std::vector<FormulaArea> reads;
        // Set once the cell has been listed, or from the start for the changed cell.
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
        // Read once per formula and kept, because the search below goes over all formulas again
        // for each level.
        f.reads = formula_areas(wb, wb.sheet(f.sheet_index), f.row, f.column);
        // Marking the changed cell beforehand keeps it out of the result even when it reads itself
        // or is reached again through a cycle.
        f.taken = f.sheet_id == sheet.id() && f.row == row && f.column == column;
    }
    struct Target {
        int sheet_id;
        int32_t row, column;
    };
    // The search starts from the changed cell as a level of one. It need not hold a formula, nor
    // be stored at all.
    std::vector<Target> level{Target{sheet.id(), row, column}};
    std::vector<clr::ObjectRef> cells;
    // A breadth-first search. With B1 =A1, C1 =B1 and D1 =A1+C1, a change of A1 yields B1 and D1
    // in the first pass and C1 in the second; D1 also reads C1 but is already taken. Each further
    // pass needs a newly taken formula, so the loop ends even when formulas refer to each other in
    // a circle.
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
                    f.taken = true;
                    cells.push_back(CellObject::make(owner.root(), wb.sheet_ptr(f.sheet_index), f.row, f.column));
                    // Goes to `next`, not `level`, so cells found in this pass are not searched
                    // from until the next one. That keeps the levels apart and leaves `level`
                    // unchanged while it is being iterated.
                    next.push_back(Target{f.sheet_id, f.row, f.column});
                    break;
                }
            }
        }
        // Without `recursive` the first pass is the whole answer: the direct readers only.
        if (!recursive)
            break;
        level = std::move(next);
    }
    return cells;
}

void cell_get_dependents_in_calculation(void* self, bool recursive, CollectionArg* out) {
    call_void([&] {
        auto cell = receiver_as<CellObject>(self);
        // The search is complete before the enumerator is made, so the caller walks a finished
        // list.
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

// These functions expect a CellsObject as receiver and take the row and column as arguments,
// unlike those of the table above, which read them from the cell.
const EngineClass<api::Duvov::type> kCellsRelations = {
    ENGINE_METHOD(api::Duvov::call_000_GetDependents, cells_get_dependents),
    ENGINE_METHOD(api::Duvov::call_000_GetDependentsInCalculation, cells_get_dependents_in_calculation),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
