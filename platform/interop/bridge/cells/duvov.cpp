// Orvane.Tabrix.Duvov over the engine: access to cells, ranges, rows and columns, the used area,
// structure (insert, delete, copy, merge), import and clearing, sizes, visibility, grouping and the
// memory setting.
#include "engine/imports.h"
#include "engine/number_format.h"
#include "engine_cells.h"
#include "engine_enumerators.h"

#include <cmath>

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::CellValue;

// Resolves the handle to the cells object, or throws. Bodies in this file start with it, either
// directly or through sheet_of, inside `call` or `call_void`, which keep an exception from
// crossing the boundary.
Receiver<CellsObject> cells(void* self) { return receiver_as<CellsObject>(self); }

// ---- access -------------------------------------------------------------------------------------

void* get_at(void* self, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] {
        // The result is dropped on purpose: the call is here to reject a bad receiver, as the
        // handle below is made from `self` and not from the object.
        cells(self);
        // No cell object is built yet. The handle carries the position, which keeps a loop over
        // many cells cheap.
        return deferred_cell_handle(self, row, column);
    });
}

// Get(row, column) of a sheet's cells part, in front of the trampoline: the part is looked at
// without a reference of its own (the caller's handle holds it), and the cell's handle takes its
// reference from the receiver's handle.
void* get_at_direct(void* self, int32_t row, int32_t column) {
    // A borrowed pointer that takes no reference. It must not be kept past this call.
    clr::Object* object = clr::peek_target(self);
    // An exact type test and not a dynamic_cast, so that the static_cast below holds. Null and any
    // other type take the ordinary path through get_at, which reports the errors.
    if (object == nullptr || typeid(*object) != typeid(CellsObject))
        return Trampoline<&get_at>::call(self, row, column);
    return call<void*>(nullptr, [&] {
        CellsObject& cells = *static_cast<CellsObject*>(object);
        // The ordinary path gets its checks from receiver_as. This one skips that, so the check
        // has to be made by hand before the sheet is used.
        cells.check_usable();
        cells.sheet().prefetch_cell(row, column);  // the handle is made to be written or read
        return deferred_cell_handle(self, row, column);
    });
}

void* get_named(void* self, const StringArg* name) {
    return call<void*>(nullptr, [&] {
        // Run first so that a bad receiver is reported ahead of a bad name.
        cells(self);
        ::engine::CellPos pos = ::engine::parse_cell_name(text(name, "cellName"));
        return deferred_cell_handle(self, pos.row, pos.column);
    });
}

// CheckCell: the cell when it holds something, else None.
void* check_cell(void* self, int32_t row, int32_t column) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::check_cell(row, column);
        // Looks the cell up without creating it, so checking a cell does not add it to the sheet.
        if (c->sheet().find_cell(row, column) == nullptr)
            return static_cast<void*>(nullptr);
        // The cell is known to exist, so its handle is made at once and not deferred as in get_at.
        return cell_handle(*c, row, column);
    });
}

// duvov[i]: the i-th stored cell in row order.
int32_t sq_get_item(void* self, int32_t index, void** out) {
    return call<int32_t>(-1, [&] {
        auto c = cells(self);
        // A null `out` is thrown as an error, since no code could be accompanied by a result. Past
        // this point `out` is cleared before the index is looked at.
        if (out == nullptr)
            clr::throw_null_reference();
        *out = nullptr;
        // Answers 2, the code for an index outside the cells, before the stored cells are listed.
        // The negative test has to come first, as the cast would turn -1 into a huge number.
        if (index < 0 || static_cast<size_t>(index) >= c->sheet().cell_count())
            return 2;
        // Lists the stored cells anew on each call, so the index follows the sheet as it is now
        // and not as it was when an iteration began.
        std::vector<::engine::CellPos> all = c->sheet().stored_cells(kWholeSheet);
        *out = cell_handle(*c, all[static_cast<size_t>(index)].row, all[static_cast<size_t>(index)].column);
        return 0;
    });
}

// The 32-bit form of the count. get_count_large gives the same number in 64 bits.
int32_t get_count(void* self) {
    return call<int32_t>(0, [&] { return static_cast<int32_t>(cells(self)->sheet().cell_count()); });
}
int64_t get_count_large(void* self) {
    return call<int64_t>(0, [&] { return static_cast<int64_t>(cells(self)->sheet().cell_count()); });
}

// A range by the names of two corner cells, both inside the range. The names are parsed one after
// the other, so the first bad one is the one reported.
void* create_range_names(void* self, const StringArg* first, const StringArg* last) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::CellPos a = ::engine::parse_cell_name(text(first, "upperLeftCell"));
        ::engine::CellPos b = ::engine::parse_cell_name(text(last, "lowerRightCell"));
        return range_handle(*c, ::engine::make_area(a.row, a.column, b.row, b.column));
    });
}

// A range by its first cell and its size, where the overload above takes corners.
void* create_range_sized(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        return range_handle(*c, sized_area(row, column, rows, columns));
    });
}

void* create_range_address(void* self, const StringArg* address) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        return range_handle(*c, ::engine::parse_area(text(address, "address")));
    });
}

// CreateRange(first_index, number, is_vertical): whole columns (vertical) or whole rows.
void* create_range_lines(void* self, int32_t first, int32_t number, bool vertical) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        // Tested here because a number of 0 would give a last line before the first.
        if (number < 1)
            throw_out_of_range("number", "The number of rows or columns must be at least 1.");
        // The last line is first + number - 1, so 3 columns from column 5 are columns 5 to 7 over
        // the full height of the sheet. The sum is made in 64 bits, because two large int32 values
        // would overflow before make_area could refuse them.
        Area area = vertical ? ::engine::make_area(0, first, ::engine::kMaxRow, int64_t(first) + number - 1)
                             : ::engine::make_area(first, 0, int64_t(first) + number - 1, ::engine::kMaxColumn);
        return range_handle(*c, area);
    });
}

// ---- the used area ------------------------------------------------------------------------------

Area used(CellsObject& c, bool& any) {
    // `any` tells whether the sheet has a used area. When it is false the returned area is just a
    // default one and must not be read.
    Area area;
    any = c.sheet().used_area(area);
    return area;
}

// One body for the four bounds: `which` is 0 for the first row, 1 for the first column, 2 for the
// last row and 3 for the last column.
int32_t bound(void* self, int which) {
    return call<int32_t>(-1, [&] {
        auto c = cells(self);
        bool any = false;
        Area area = used(*c, any);
        // On an empty sheet the lower bounds are 0 and the upper ones -1, so a loop from the lower
        // to the upper bound, both included, runs no times.
        if (!any)
            return which >= 2 ? -1 : 0;
        switch (which) {
        case 0: return area.first_row;
        case 1: return area.first_column;
        case 2: return area.last_row;
        default: return area.last_column;
        }
    });
}
int32_t get_min_row(void* self) { return bound(self, 0); }
int32_t get_min_column(void* self) { return bound(self, 1); }
int32_t get_max_row(void* self) { return bound(self, 2); }
int32_t get_max_column(void* self) { return bound(self, 3); }

// The data bounds: those of the cells with a value or a formula, the used area (-1 when there is none).
int32_t data_bound(void* self, int which) {
    return call<int32_t>(-1, [&] {
        auto c = cells(self);
        bool any = false;
        Area area = used(*c, any);
        // Here an empty sheet gives -1 for the lower bounds too, which is the difference from
        // `bound`.
        if (!any)
            return -1;
        // The order must match the numbers of `which` that the four getters below pass.
        const int32_t bounds[] = {area.first_row, area.first_column, area.last_row, area.last_column};
        return bounds[which];
    });
}
int32_t get_min_data_row(void* self) { return data_bound(self, 0); }
int32_t get_min_data_column(void* self) { return data_bound(self, 1); }
int32_t get_max_data_row(void* self) { return data_bound(self, 2); }
int32_t get_max_data_column(void* self) { return data_bound(self, 3); }

// The first stored cell in row order, or null on a sheet that stores none.
void* get_first_cell(void* self) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        std::vector<::engine::CellPos> all = c->sheet().stored_cells(kWholeSheet);
        return all.empty() ? static_cast<void*>(nullptr) : cell_handle(*c, all.front().row, all.front().column);
    });
}

// Last in row order, which need not be the rightmost cell. With cells stored at (0, 5) and (3, 1)
// it is (3, 1).
void* get_last_cell(void* self) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        std::vector<::engine::CellPos> all = c->sheet().stored_cells(kWholeSheet);
        return all.empty() ? static_cast<void*>(nullptr) : cell_handle(*c, all.back().row, all.back().column);
    });
}

void* get_max_display_range(void* self) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        bool any = false;
        Area area = used(*c, any);
        // Starts at the first cell of the sheet and not at the used area's own corner. A used area
        // of rows 2 to 5 and columns 1 to 3 gives rows 0 to 5 and columns 0 to 3.
        return any ? range_handle(*c, Area{0, 0, area.last_row, area.last_column}) : static_cast<void*>(nullptr);
    });
}

// The last row of a column holding a value, -1 when none.
int32_t get_last_data_row(void* self, int32_t column) {
    return call<int32_t>(-1, [&] {
        auto c = cells(self);
        ::engine::check_column(column);
        // Stays -1 when the column is empty or holds nothing but formatted cells.
        int32_t last = -1;
        // The last match overwrites the ones before, so the result depends on the cells being
        // visited from the top down.
        c->sheet().for_each_cell(Area{0, column, ::engine::kMaxRow, column},
                                 [&](int32_t row, int32_t, const ::engine::Cell& cell) {
                                     // A formula counts even when its value is empty. A cell
                                     // stored just for its style does not.
                                     if (cell.value.type() != ::engine::CellType::Empty || cell.has_formula())
                                         last = row;
                                 });
        return last;
    });
}

// ---- rows and columns as objects ----------------------------------------------------------------

void* get_rows(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(rows_of(*cells(self))); });
}
void* get_columns(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(columns_of(*cells(self))); });
}
// Gives an object for the row whether or not anything is in it, where check_row answers null.
void* get_row(void* self, int32_t row) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        return handle_of(std::make_shared<RowObject>(c->root(), c->sheet_ref(), row));
    });
}
// CheckRow / CheckColumn: None for a row or column with nothing in it.
void* check_row(void* self, int32_t row) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::check_row(row);
        // The cheap test first: a row with information of its own, such as a height, counts as
        // present without a look at its cells.
        bool present = c->sheet().row_info(row) != nullptr;
        // A row without such information may still hold cells, and one of them is enough.
        if (!present)
            c->sheet().for_each_cell(Area{row, 0, row, ::engine::kMaxColumn},
                                     [&](int32_t, int32_t, const ::engine::Cell&) { present = true; });
        return present ? handle_of(std::make_shared<RowObject>(c->root(), c->sheet_ref(), row)) : nullptr;
    });
}
void* check_column(void* self, int32_t column) {
    return call<void*>(nullptr, [&] {
        auto c = cells(self);
        ::engine::check_column(column);
        if (c->sheet().column_info(column) == nullptr)
            return static_cast<void*>(nullptr);
        return handle_of(std::make_shared<ColumnObject>(c->root(), c->sheet_ref(), column));
    });
}

// ---- insert and delete --------------------------------------------------------------------------

// update_reference false leaves the formulas of the other sheets as they are.
void insert_rows_update(void* self, int32_t row, int32_t count, bool update_reference) {
    // The engine does the shifting and checks the range. Here the call is only passed on.
    call_void([&] { cells(self)->sheet().insert_rows(row, count, update_reference); });
}
// Needs no guard of its own, because insert_rows_update, which it calls, has one. The other short
// forms below follow the same pattern.
void insert_rows(void* self, int32_t row, int32_t count) { insert_rows_update(self, row, count, true); }
void insert_rows_options(void* self, int32_t row, int32_t count, void* options) {
    call_void([&] {
        auto c = cells(self);
        // Null options are accepted. Others are resolved as an InsertOptions before the insert, so
        // a handle of another type is refused while the rows are still in place.
        if (options != nullptr)
            receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.InsertOptions"));
        c->sheet().insert_rows(row, count);
    });
}
void insert_row(void* self, int32_t row) { insert_rows(self, row, 1); }

// The column twin of insert_rows_update, with the same meaning of update_reference.
void insert_columns_update(void* self, int32_t column, int32_t count, bool update_reference) {
    call_void([&] { cells(self)->sheet().insert_columns(column, count, update_reference); });
}
void insert_columns(void* self, int32_t column, int32_t count) { insert_columns_update(self, column, count, true); }
void insert_column_update(void* self, int32_t column, bool update_reference) {
    insert_columns_update(self, column, 1, update_reference);
}
void insert_column(void* self, int32_t column) { insert_columns(self, column, 1); }

// True says that the engine returned without throwing. The number of rows removed is not reported.
bool delete_rows_update(void* self, int32_t row, int32_t count, bool update_reference) {
    return call<bool>(false, [&] {
        cells(self)->sheet().delete_rows(row, count, update_reference);
        return true;
    });
}
bool delete_rows(void* self, int32_t row, int32_t count) { return delete_rows_update(self, row, count, true); }
// Drops the result of delete_rows, since this public method returns nothing.
void delete_row(void* self, int32_t row) { delete_rows(self, row, 1); }

// The common body of the column deletions. The one-column forms below pass a count of 1.
void delete_columns(void* self, int32_t column, int32_t count, bool update_reference) {
    call_void([&] { cells(self)->sheet().delete_columns(column, count, update_reference); });
}
void delete_column_update(void* self, int32_t column, bool update_reference) {
    delete_columns(self, column, 1, update_reference);
}
void delete_column(void* self, int32_t column) { delete_columns(self, column, 1, true); }

// ---- copies -------------------------------------------------------------------------------------

// Copies of whole rows or columns of a source sheet (any workbook's) to rows or columns from `to`,
// as the engine copies them: cells with their formulas moved, styles, comments, links, merges,
// rules and validations, and the lines' heights or widths, hidden state and styles.
void copy_rows_of(CellsObject& target, void* source_cells, int32_t from, int32_t to, int32_t count, void* paste) {
    // Resolved as an argument and not as a receiver, so that an error names the parameter the
    // caller passed.
    auto source = argument_as<CellsObject>(source_cells, "sourceDuvov");
    // The positions are left to the engine. Only the count is checked here, under its public
    // parameter name.
    if (count < 1)
        throw_out_of_range("rowNumber", "The number of rows must be at least 1.");
    // The target's sheet does the copying and the source's is read. paste_options also takes the
    // null that the overloads without paste options pass.
    target.sheet().copy_rows(source->sheet(), from, to, count, paste_options(paste));
}

void copy_row(void* self, void* source, int32_t from, int32_t to) {
    // The receiver made by cells(self) is a temporary that lives to the end of the full
    // expression, so the reference taken from it is good for the whole copy. Splitting the line
    // would need a named receiver.
    call_void([&] { copy_rows_of(*cells(self), source, from, to, 1, nullptr); });
}
void copy_rows(void* self, void* source, int32_t from, int32_t to, int32_t count) {
    call_void([&] { copy_rows_of(*cells(self), source, from, to, count, nullptr); });
}
void copy_rows_options(void* self, void* source, int32_t from, int32_t to, int32_t count, void*) {
    copy_rows(self, source, from, to, count);
}
// The overload that takes paste options and hands them on to copy_rows_of.
void copy_rows_options_2(void* self, void* source, int32_t from, int32_t to, int32_t count, void*, void* paste) {
    call_void([&] { copy_rows_of(*cells(self), source, from, to, count, paste); });
}

// The column twin of copy_rows_of, with the same order of steps.
void copy_columns_of(CellsObject& target, void* source_cells, int32_t from, int32_t to, int32_t count, void* paste) {
    auto source = argument_as<CellsObject>(source_cells, "sourceDuvov");
    if (count < 1)
        throw_out_of_range("columnNumber", "The number of columns must be at least 1.");
    target.sheet().copy_columns(source->sheet(), from, to, count, paste_options(paste));
}

void copy_column(void* self, void* source, int32_t from, int32_t to) {
    call_void([&] { copy_columns_of(*cells(self), source, from, to, 1, nullptr); });
}
void copy_columns(void* self, void* source, int32_t from, int32_t to, int32_t count) {
    call_void([&] { copy_columns_of(*cells(self), source, from, to, count, nullptr); });
}
// Bound as overload 000 of CopyColumns in the table below, while the form without options is 001.
void copy_columns_paste(void* self, void* source, int32_t from, int32_t to, int32_t count, void* paste) {
    call_void([&] { copy_columns_of(*cells(self), source, from, to, count, paste); });
}
// CopyColumns(source, source_index, source_total, destination_index, destination_total): the source
// columns repeated over the destination columns (the engine's copy_columns_repeated).
void copy_columns_repeat(void* self, void* source, int32_t from, int32_t from_total, int32_t to, int32_t to_total) {
    call_void([&] {
        auto target = cells(self);
        auto from_cells = argument_as<CellsObject>(source, "sourceDuvov");
        // Both counts must be at least 1. Columns cannot be repeated from an empty source, and an
        // empty destination has nothing to fill.
        if (from_total < 1 || to_total < 1)
            throw_out_of_range("sourceTotalColumns", "The numbers of columns must be at least 1.");
        target->sheet().copy_columns_repeated(from_cells->sheet(), from, from_total, to, to_total);
    });
}

// MoveRange(area, row, column): the area's cells move there (the engine's move_cells).
void move_range(void* self, const VariantArg* area, int32_t row, int32_t column) {
    // The area is read before the engine is called, so an unusable one moves no cells.
    call_void([&] { cells(self)->sheet().move_cells(area_arg(area, "sourceArea"), row, column); });
}

// ---- merges -------------------------------------------------------------------------------------

void merge(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns) {
    // Passes false, so an overlap with an existing merge is not replaced.
    call_void([&] { cells(self)->sheet().merge(sized_area(row, column, rows, columns), false); });
}
// Leaves the choice about overlapping merges to the caller.
void merge_conflict(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns, bool replace) {
    call_void([&] { cells(self)->sheet().merge(sized_area(row, column, rows, columns), replace); });
}
// Merge(..., check_conflict, merge_conflict): without the check an overlap replaces.
void merge_checked(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns, bool check, bool replace) {
    // The engine takes a single flag, so the two are folded into one: with check true the value of
    // replace decides, and with check false the flag is true whatever replace says.
    call_void([&] { cells(self)->sheet().merge(sized_area(row, column, rows, columns), replace || !check); });
}
// Takes the rectangle by its size, as merge does, so the numbers used to merge also serve to undo
// it.
void un_merge(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns) {
    call_void([&] { cells(self)->sheet().unmerge(sized_area(row, column, rows, columns)); });
}
void clear_merged(void* self) {
    call_void([&] { cells(self)->sheet().clear_merges(); });
}

// MergedDuvov: a new ArrayList of the sheet's merged areas as CellArea values.
void cells_get_merged(void* self, CollectionArg* out) {
    call_void([&] {
        // Tested first, since the next step writes through the pointer. The list is emptied before
        // the receiver is looked at, so a bad receiver leaves an empty list and no stale one.
        if (out == nullptr)
            throw_argument_null("out");
        *out = CollectionArg{kClrObject, 0, nullptr, 0};
        // Written out because the local name hides the function `cells`: inside its own
        // initializer the name would already mean the variable.
        auto cells = receiver_as<CellsObject>(self);
        std::vector<clr::ObjectRef> items;
        for (const Area& area : cells->sheet().merged_areas()) {
            // new_cell_area gives a handle, while the list needs the object behind it.
            void* handle = new_cell_area(area);
            // Takes a reference of its own, so the object outlives its handle.
            items.push_back(clr::target_of(handle));
            // Must come after target_of, and must not be left out, or one handle would stay behind
            // for each merged area.
            clr::free_handle(handle);
        }
        fill_array_list(out, std::move(items));
    });
}

// ---- clearing -----------------------------------------------------------------------------------

void clear_range(void* self, const VariantArg* area) {
    call_void([&] { cells(self)->sheet().clear(area_arg(area, "range")); });
}
// Clears by two corner cells, both included. The arguments are not a size, unlike those of merge.
void clear_range_4(void* self, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
    call_void([&] { cells(self)->sheet().clear(::engine::make_area(r1, c1, r2, c2)); });
}
// The contents only, where clear_range clears the cells as a whole. Both forms end in the same
// engine call.
void clear_contents(void* self, const VariantArg* area) {
    call_void([&] { cells(self)->sheet().clear_contents(area_arg(area, "range")); });
}
void clear_contents_4(void* self, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
    call_void([&] { cells(self)->sheet().clear_contents(::engine::make_area(r1, c1, r2, c2)); });
}
// The counterpart of clear_contents: the formats go and the values are left to stay.
void clear_formats(void* self, const VariantArg* area) {
    call_void([&] { cells(self)->sheet().clear_formats(area_arg(area, "range")); });
}
void clear_formats_4(void* self, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
    call_void([&] { cells(self)->sheet().clear_formats(::engine::make_area(r1, c1, r2, c2)); });
}
void clear_all(void* self) {
    call_void([&] {
        ::engine::Worksheet& sheet = cells(self)->sheet();
        // The whole grid, from the first cell to the last row and column the engine allows.
        sheet.clear(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn});
        // A step of its own, because clearing cells does not take the merged areas with it.
        sheet.clear_merges();
    });
}

// RemoveFormulas: every formula cell keeps its value only.
void remove_formulas(void* self) {
    call_void([&] { ::engine::remove_formulas(cells(self)->sheet()); });
}

// ---- import -------------------------------------------------------------------------------------

std::vector<CellValue> values_of(const std::vector<clr::ObjectRef>& items, ::engine::DateSystem system) {
    // Turns the imported objects into cell values, in the same order. The date system is needed
    // because a date is stored as a day number, and that number depends on the day the workbook
    // counts from.
    std::vector<CellValue> out;
    out.reserve(items.size());
    for (const clr::ObjectRef& item : items)
        out.push_back(from_object(item, system));
    return out;
}

// The shared body of the three typed ImportArray overloads, which differ in the element type and
// in the parameter name an error shows. It reads the items, converts them, checks the texts and
// writes last, so a refused item leaves the sheet unchanged.
void import_typed(void* self, const VariantArg* array, const char* element, const char* parameter, int32_t row,
                  int32_t column, bool vertical) {
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        // Set by array_items. It tells a missing array, which is an error, from an empty one,
        // which is not.
        bool present = false;
        // A Python list is read value by value as it is (a list of numbers given for the String[]
        // overload, which the module tries first, keeps its numbers); a CLR array as its type says.
        bool python = array != nullptr && (array->code == kPyObject || array->code == kPySequence) &&
                      array->payload != nullptr;
        // For a Python list the element type of the overload is set aside and the items are read
        // as plain objects. The list [1, 2] given to the String[] overload is thus imported as two
        // numbers and not as two texts.
        std::vector<clr::ObjectRef> items = array_items(array, python ? "System.Object" : element, present);
        if (!present)
            throw_argument_null(parameter);
        // The date system is that of the workbook the values go into.
        std::vector<CellValue> values = values_of(items, sheet.workbook().date_system());
        // Run over the whole list before import_values writes any of it.
        check_imported_texts(sheet, row, column, vertical, values);
        ::engine::import_values(sheet, row, column, vertical, std::move(values));
    });
}

// The entry for text arrays, which the module tries first for a Python list, so lists of numbers
// pass through here as well.
void import_strings(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical) {
    import_typed(self, array, "System.String", "stringArray", row, column, vertical);
}
void import_ints(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical) {
    import_typed(self, array, "System.Int32", "intArray", row, column, vertical);
}
void import_doubles(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical) {
    import_typed(self, array, "System.Double", "doubleArray", row, column, vertical);
}

// ImportObjectArray: a flat list goes along a row (down a column when vertical); a list of lists
// fills a block, each inner list one row (one column when vertical). `skip` leaves that many cells
// between the values.
void import_objects_skip(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical, int32_t skip) {
    // Gathers the writes in a list and hands them to the engine in one go at the end. An error
    // part way, such as a list nested too deep, therefore leaves the sheet as it was.
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        // A negative number would make the step 0 or less, and the values would fall on one
        // another or run backwards.
        if (skip < 0)
            throw_out_of_range("skip", "The number of cells to skip must not be negative.");
        bool present = false;
        // Items are taken as plain objects, so that inner lists can be told from single values
        // below.
        std::vector<clr::ObjectRef> items = array_items(array, "System.Object", present);
        if (!present)
            throw_argument_null("objArray");
        ::engine::DateSystem system = sheet.workbook().date_system();
        std::vector<::engine::CellWrite> puts;
        // Adds one value at a position. The coordinates are 64-bit, so large starts and steps do
        // not wrap round into valid cells.
        auto put = [&](int64_t r, int64_t col, const clr::ObjectRef& item) {
            ::engine::CellWrite w;
            w.row = r;
            w.column = col;
            w.value = from_object(item, system);
            // Checked with its own position, so that an error can name the cell the text was meant
            // for.
            check_imported_text(sheet, r, col, w.value);
            puts.push_back(std::move(w));
        };
        // The distance between neighbours. A skip of 0 gives a step of 1, which is adjacent cells,
        // and a skip of 2 gives a step of 3.
        int64_t step = int64_t(skip) + 1;
        for (size_t i = 0; i < items.size(); ++i) {
            // Null for a single value, and for a null item too, which is then written as a value.
            auto inner = std::dynamic_pointer_cast<model::ObjectArray>(items[i]);
            if (!inner) {
                // A single value moves along one axis and keeps the start on the other. With row
                // 2, column 3, skip 1 and not vertical, item 2 goes to row 2, column 3 + 2 * 2 =
                // 7.
                put(vertical ? row + int64_t(i) * step : row, vertical ? column : column + int64_t(i) * step, items[i]);
                continue;
            }
            // An inner list is a line of the block, placed by the index of the outer item.
            const std::vector<clr::ObjectRef>& line = inner->items();
            for (size_t j = 0; j < line.size(); ++j) {
                // One level of nesting is what a block can show, so a list inside a line is
                // refused.
                if (std::dynamic_pointer_cast<model::ObjectArray>(line[j]))
                    throw_argument("A list nested deeper than rows of values cannot be imported.");
                put(vertical ? row + int64_t(j) : row + int64_t(i) * step,
                    vertical ? column + int64_t(i) * step : column + int64_t(j), line[j]);
            }
        }
        ::engine::check_cell(row, column);
        ::engine::write_cells(sheet, puts);
    });
}

// The short overload: a skip of 0 puts the values side by side.
void import_objects(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical) {
    import_objects_skip(self, array, row, column, vertical, 0);
}

// ImportFormulaArray: texts starting with '=' become formulas, the others values as typed.
void import_formulas(void* self, const VariantArg* array, int32_t row, int32_t column, bool vertical) {
    call_void([&] {
        auto c = cells(self);
        ::engine::Worksheet& sheet = c->sheet();
        bool present = false;
        // Read as strings, since a formula can only be told by its leading '='. import_values is
        // asked to look for it through its last argument.
        std::vector<clr::ObjectRef> items = array_items(array, "System.String", present);
        if (!present)
            throw_argument_null("stringArray");
        ::engine::import_values(sheet, row, column, vertical, values_of(items, sheet.workbook().date_system()), true);
    });
}

// ---- sizes --------------------------------------------------------------------------------------

::engine::Worksheet& sheet_of(void* self) { return cells(self)->sheet(); }

// The height is in points and goes to the engine as it comes.
void set_row_height(void* self, int32_t row, double height) {
    call_void([&] { sheet_of(self).set_row_height(row, height); });
}
void set_row_height_pixel(void* self, int32_t row, int32_t pixels) {
    call_void([&] {
        // Refused here, under the name of the pixel parameter, before the conversion to points
        // would hide what the caller gave.
        if (pixels < 0)
            throw_out_of_range("pixels", "A height in pixels must not be negative.");
        sheet_of(self).set_row_height(row, ::engine::row_pixels_to_points(pixels));
    });
}
void set_row_height_inch(void* self, int32_t row, double inches) {
    // There are 72 points to the inch, so 0.5 inch is 36 points.
    call_void([&] { sheet_of(self).set_row_height(row, inches * 72.0); });
}
// Checks the index before the sheet is asked, as the other getters of one row or column do, so a
// row outside the grid throws and does not answer with a default.
double get_row_height(void* self, int32_t row) {
    return call<double>(0, [&] {
        ::engine::check_row(row);
        return sheet_of(self).row_height(row);
    });
}
// Reads the view height, which the engine keeps apart from the height that get_row_height returns.
double get_view_row_height(void* self, int32_t row) {
    return call<double>(0, [&] {
        ::engine::check_row(row);
        return sheet_of(self).view_row_height(row);
    });
}
int32_t get_row_height_pixel(void* self, int32_t row) {
    return call<int32_t>(0, [&] {
        ::engine::check_row(row);
        // Converts the view height, so the number can differ from get_row_height turned into
        // pixels.
        return ::engine::row_points_to_pixels(sheet_of(self).view_row_height(row));
    });
}
double get_row_height_inch(void* self, int32_t row) {
    return call<double>(0, [&] {
        ::engine::check_row(row);
        // Points to inches without rounding to pixels: 18 points are 0.25 inch.
        return sheet_of(self).row_height(row) / 72.0;
    });
}
double get_view_row_height_inch(void* self, int32_t row) {
    return call<double>(0, [&] {
        ::engine::check_row(row);
        return sheet_of(self).view_row_height(row) / 72.0;
    });
}

void set_column_width(void* self, int32_t column, double width) {
    call_void([&] { sheet_of(self).set_column_width(column, width); });
}
// Shared by the setters that take a width in pixels. It tests the lower end alone, and
// set_standard_width_pixels adds an upper one.
void check_width_pixels(int32_t pixels) {
    if (pixels < 0)
        throw_out_of_range("pixels", "A width in pixels must not be negative, not " + std::to_string(pixels) + ".");
}

void set_column_width_pixel(void* self, int32_t column, int32_t pixels) {
    call_void([&] {
        check_width_pixels(pixels);
        // The sheet stores widths in characters, so pixels are converted before they are set.
        sheet_of(self).set_column_width(column, ::engine::column_pixels_to_width(pixels));
    });
}
// A width in inches as pixels, 96 to the inch: refused when negative, NaN or past a column's widest.
int width_inch_pixels(double inches) {
    // About 20.83 inches. It also keeps the product below at 2000 or less, so that the cast to int
    // cannot overflow.
    constexpr double kMostInches = 2000.0 / 96;  // well past 255 characters
    // Written as the negation of a valid range, because comparisons with NaN are false: NaN fails
    // the inner test and is refused. The form inches < 0 || inches > kMostInches would let it
    // through.
    if (!(inches >= 0 && inches <= kMostInches))
        throw_out_of_range("inches", "A width in inches must be a finite number, 0 or more, not " + ::engine::number_as_given(inches) + ".");
    // Rounded to the nearest pixel and not cut off: 0.51 inch is 48.96 pixels and becomes 49.
    return static_cast<int>(std::lround(inches * 96));
}

void set_column_width_inch(void* self, int32_t column, double inches) {
    // Inches become whole pixels first and then characters, so a width read back in inches may
    // differ a little from the one given.
    call_void([&] { sheet_of(self).set_column_width(column, ::engine::column_pixels_to_width(width_inch_pixels(inches))); });
}
double get_column_width(void* self, int32_t column) {
    return call<double>(0, [&] {
        ::engine::check_column(column);
        return sheet_of(self).column_width(column);
    });
}
int32_t get_column_width_pixel(void* self, int32_t column) {
    return call<int32_t>(0, [&] {
        ::engine::check_column(column);
        // Converts the stored character width, the reverse of set_column_width_pixel.
        return ::engine::column_width_to_pixels(sheet_of(self).column_width(column));
    });
}
double get_column_width_inch(void* self, int32_t column) {
    return call<double>(0, [&] {
        ::engine::check_column(column);
        // Goes through whole pixels, so the result is a multiple of 1/96 inch: 72 pixels give
        // 0.75. The row getters divide points by 72 and have no such step.
        return ::engine::column_width_to_pixels(sheet_of(self).column_width(column)) / 96.0;
    });
}
int32_t get_view_column_width_pixel(void* self, int32_t column) {
    return call<int32_t>(0, [&] {
        ::engine::check_column(column);
        // Starts from the view width. Its setter in the table is the ordinary
        // set_column_width_pixel.
        return ::engine::column_width_to_pixels(sheet_of(self).view_column_width(column));
    });
}

double get_standard_height(void* self) {
    return call<double>(0, [&] { return sheet_of(self).standard_row_height(); });
}
// Sets the default height, in points, for the whole sheet, where set_row_height is about one row.
void set_standard_height(void* self, double points) {
    call_void([&] { sheet_of(self).set_standard_row_height(points); });
}
int32_t get_standard_height_pixels(void* self) {
    return call<int32_t>(0, [&] { return ::engine::row_points_to_pixels(sheet_of(self).standard_row_height()); });
}
void set_standard_height_pixels(void* self, int32_t pixels) {
    call_void([&] {
        // The upper limit is the engine's largest height put through the same conversion as the
        // getter, so a height read in pixels from the tallest standard row can be set again.
        if (pixels < 0 || pixels > ::engine::row_points_to_pixels(::engine::kMaxRowHeight))
            throw_out_of_range("pixels", "A row height in pixels must be 0 to " +
                                             std::to_string(::engine::row_points_to_pixels(::engine::kMaxRowHeight)) +
                                             ", not " + std::to_string(pixels) + ".");
        sheet_of(self).set_standard_row_height(::engine::row_pixels_to_points(pixels));
    });
}
double get_standard_height_inch(void* self) {
    return call<double>(0, [&] { return sheet_of(self).standard_row_height() / 72.0; });
}
void set_standard_height_inch(void* self, double inches) {
    call_void([&] {
        // Compares in points, the unit of the limit. As with the widths, the negated range refuses
        // NaN as well.
        if (!(inches >= 0 && inches * 72.0 <= ::engine::kMaxRowHeight))
            throw_out_of_range("inches", "A row height in inches must be 0 to " + ::engine::number_as_given(::engine::kMaxRowHeight / 72) +
                                             ", not " + ::engine::number_as_given(inches) + ".");
        sheet_of(self).set_standard_row_height(inches * 72.0);
    });
}
// Whether the standard height is matched is a flag of its own, read and set apart from the height.
bool get_default_row_height_matched(void* self) {
    return call<bool>(true, [&] { return sheet_of(self).standard_height_matched(); });
}
void set_default_row_height_matched(void* self, bool matched) {
    call_void([&] { sheet_of(self).set_standard_height_matched(matched); });
}
bool get_default_row_hidden(void* self) {
    return call<bool>(false, [&] { return sheet_of(self).rows_hidden_by_default(); });
}
void set_default_row_hidden(void* self, bool hidden) {
    call_void([&] { sheet_of(self).set_rows_hidden_by_default(hidden); });
}
int32_t get_memory_setting(void* self) {
    return call<int32_t>(0, [&] { return sheet_of(self).memory_setting(); });
}
// The number is handed to the engine unchecked here, so what counts as a valid setting is decided
// there.
void set_memory_setting(void* self, int32_t setting) {
    call_void([&] { sheet_of(self).set_memory_setting(setting); });
}
double get_standard_width(void* self) {
    return call<double>(0, [&] { return sheet_of(self).standard_column_width(); });
}
void set_standard_width(void* self, double width) {
    call_void([&] { sheet_of(self).set_standard_column_width(width); });
}
int32_t get_standard_width_pixels(void* self) {
    return call<int32_t>(0, [&] { return ::engine::column_width_to_pixels(sheet_of(self).standard_column_width()); });
}
void set_standard_width_pixels(void* self, int32_t pixels) {
    call_void([&] {
        // The negative case is tested first with the message the other width setters use. The
        // message below is for widths that are too large.
        check_width_pixels(pixels);
        // The widest column in pixels, by the same conversion the getter uses.
        const int most = ::engine::column_width_to_pixels(::engine::kMaxColumnWidth);
        if (pixels > most)
            throw_out_of_range("pixels", "A column width in pixels must be 0 to " + std::to_string(most) + ", not " +
                                             std::to_string(pixels) + ".");
        sheet_of(self).set_standard_column_width(::engine::column_pixels_to_width(pixels));
    });
}
double get_standard_width_inch(void* self) {
    return call<double>(0, [&] {
        // Taken through whole pixels, as in get_column_width_inch.
        return ::engine::column_width_to_pixels(sheet_of(self).standard_column_width()) / 96.0;
    });
}
void set_standard_width_inch(void* self, double inches) {
    // Shares width_inch_pixels with set_column_width_inch, and with it the refusal of negative,
    // NaN and overly wide values.
    call_void([&] { sheet_of(self).set_standard_column_width(::engine::column_pixels_to_width(width_inch_pixels(inches))); });
}

// ---- visibility ---------------------------------------------------------------------------------

void hide_rows(void* self, int32_t row, int32_t count) {
    // Hides `count` rows from `row` on. The heights are not touched, so unhiding with a height of
    // 0 can bring the rows back as they were.
    call_void([&] { sheet_of(self).set_rows_hidden(row, count, true); });
}
void hide_row(void* self, int32_t row) { hide_rows(self, row, 1); }
// Unhide with a height: the rows show again at that height (a height of 0 keeps theirs).
void unhide_rows(void* self, int32_t row, int32_t count, double height) {
    call_void([&] {
        ::engine::Worksheet& sheet = sheet_of(self);
        // Tested before a row is shown, so a bad height does not leave the rows unhidden with
        // their old height. NaN fails the range and is refused too.
        if (!(height >= 0 && height <= ::engine::kMaxRowHeight))
            throw_out_of_range("height", "A row height must be 0 to 409 points, not " + ::engine::number_as_given(height) + ".");
        // Shown first and sized after, so the new height is applied to rows that are visible.
        sheet.set_rows_hidden(row, count, false);
        // With row 4, count 3 and height 20, rows 4, 5 and 6 are shown and set to 20 points. With
        // height 0 they are just shown.
        if (height > 0)
            for (int32_t i = 0; i < count; ++i)
                sheet.set_row_height(row + i, height);
    });
}
void unhide_row(void* self, int32_t row, double height) { unhide_rows(self, row, 1, height); }
void hide_columns(void* self, int32_t column, int32_t count) {
    call_void([&] { sheet_of(self).set_columns_hidden(column, count, true); });
}
void hide_column(void* self, int32_t column) { hide_columns(self, column, 1); }
// The column twin of unhide_rows, with the width in characters: a width of 0 shows the columns at
// the width they have.
void unhide_columns(void* self, int32_t column, int32_t count, double width) {
    call_void([&] {
        ::engine::Worksheet& sheet = sheet_of(self);
        // Checked ahead of the change, for the same reason as the height of rows.
        if (!(width >= 0 && width <= ::engine::kMaxColumnWidth))
            throw_out_of_range("width", "A column width must be 0 to 255 characters, not " + ::engine::number_as_given(width) + ".");
        sheet.set_columns_hidden(column, count, false);
        // One call per column, as the engine's set_column_width takes a single index.
        if (width > 0)
            for (int32_t i = 0; i < count; ++i)
                sheet.set_column_width(column + i, width);
    });
}
void unhide_column(void* self, int32_t column, double width) { unhide_columns(self, column, 1, width); }
// An index outside the grid throws here, so false is an answer about a real row.
bool is_row_hidden(void* self, int32_t row) {
    return call<bool>(false, [&] {
        ::engine::check_row(row);
        return sheet_of(self).is_row_hidden(row);
    });
}
bool is_column_hidden(void* self, int32_t column) {
    return call<bool>(false, [&] {
        ::engine::check_column(column);
        return sheet_of(self).is_column_hidden(column);
    });
}

// ---- grouping -----------------------------------------------------------------------------------

void group_rows_hidden(void* self, int32_t first, int32_t last, bool hidden) {
    // `first` and `last` are both line indexes, unlike the hide methods, which take a start and a
    // count. `hidden` says whether the grouped rows are also hidden.
    call_void([&] { sheet_of(self).group_rows(first, last, hidden); });
}
// Groups the rows and leaves them shown.
void group_rows(void* self, int32_t first, int32_t last) { group_rows_hidden(self, first, last, false); }
void group_columns_hidden(void* self, int32_t first, int32_t last, bool hidden) {
    call_void([&] { sheet_of(self).group_columns(first, last, hidden); });
}
void group_columns(void* self, int32_t first, int32_t last) { group_columns_hidden(self, first, last, false); }
// `all` is passed on to the engine, and the short overload below gives false for it.
void ungroup_rows_all(void* self, int32_t first, int32_t last, bool all) {
    call_void([&] { sheet_of(self).ungroup_rows(first, last, all); });
}
void ungroup_rows(void* self, int32_t first, int32_t last) { ungroup_rows_all(self, first, last, false); }
void ungroup_columns(void* self, int32_t first, int32_t last) {
    // The public method for columns has no such choice, so false is fixed here.
    call_void([&] { sheet_of(self).ungroup_columns(first, last, false); });
}
int32_t row_outline_level(void* self, int32_t row) {
    return call<int32_t>(0, [&] {
        ::engine::check_row(row);
        // The outline level of one row. The largest level on the sheet comes from
        // max_row_outline_level.
        return sheet_of(self).row_outline_level(row);
    });
}
int32_t column_outline_level(void* self, int32_t column) {
    return call<int32_t>(0, [&] {
        ::engine::check_column(column);
        return sheet_of(self).column_outline_level(column);
    });
}
int32_t max_row_outline_level(void* self) {
    return call<int32_t>(0, [&] { return sheet_of(self).max_row_outline_level(); });
}
int32_t max_column_outline_level(void* self) {
    return call<int32_t>(0, [&] { return sheet_of(self).max_column_outline_level(); });
}
// Show/HideGroupDetail(is_vertical, index): is_vertical names the rows' outline, else the columns'.
void show_group_detail(void* self, bool vertical, int32_t index) {
    // Showing and hiding are the same engine call with a different last argument.
    call_void([&] { sheet_of(self).set_group_detail(vertical, index, true); });
}
void hide_group_detail(void* self, bool vertical, int32_t index) {
    call_void([&] { sheet_of(self).set_group_detail(vertical, index, false); });
}

// Ties the public methods to the functions above. Overload numbers do not follow one order:
// InsertColumns 000 is the short form, while InsertColumn 000 is the one with update_reference, so
// compare the parameters before changing an entry. ENGINE_ENTRY also names a direct function for
// the hot path of Get and GetCell. Some functions serve two methods, as get_row_height does.
const EngineClass<api::Duvov::type> kDuvov = {
    ENGINE_ENTRY(api::Duvov::call_000_Get, get_at, get_at_direct),
    ENGINE_METHOD(api::Duvov::call_001_Get, get_named),
    ENGINE_ENTRY(api::Duvov::call_000_GetCell, get_at, get_at_direct),
    ENGINE_METHOD(api::Duvov::call_000_CheckCell, check_cell),
    ENGINE_METHOD(api::Duvov::btp_SqGetItem, sq_get_item),
    ENGINE_METHOD(api::Duvov::get_Count, get_count),
    ENGINE_METHOD(api::Duvov::get_CountLarge, get_count_large),
    ENGINE_METHOD(api::Duvov::call_000_CreateRange, create_range_names),
    ENGINE_METHOD(api::Duvov::call_001_CreateRange, create_range_sized),
    ENGINE_METHOD(api::Duvov::call_002_CreateRange, create_range_address),
    ENGINE_METHOD(api::Duvov::call_003_CreateRange, create_range_lines),
    ENGINE_METHOD(api::Duvov::get_MinRow, get_min_row),
    ENGINE_METHOD(api::Duvov::get_MinColumn, get_min_column),
    ENGINE_METHOD(api::Duvov::get_MaxRow, get_max_row),
    ENGINE_METHOD(api::Duvov::get_MaxColumn, get_max_column),
    ENGINE_METHOD(api::Duvov::get_MinDataRow, get_min_data_row),
    ENGINE_METHOD(api::Duvov::get_MinDataColumn, get_min_data_column),
    ENGINE_METHOD(api::Duvov::get_MaxDataRow, get_max_data_row),
    ENGINE_METHOD(api::Duvov::get_MaxDataColumn, get_max_data_column),
    ENGINE_METHOD(api::Duvov::get_FirstCell, get_first_cell),
    ENGINE_METHOD(api::Duvov::get_LastCell, get_last_cell),
    ENGINE_METHOD(api::Duvov::get_MaxDisplayRange, get_max_display_range),
    ENGINE_METHOD(api::Duvov::call_000_GetLastDataRow, get_last_data_row),
    ENGINE_METHOD(api::Duvov::get_Rows, get_rows),
    ENGINE_METHOD(api::Duvov::get_Columns, get_columns),
    ENGINE_METHOD(api::Duvov::call_000_GetRow, get_row),
    ENGINE_METHOD(api::Duvov::call_000_CheckRow, check_row),
    ENGINE_METHOD(api::Duvov::call_000_CheckColumn, check_column),
    ENGINE_METHOD(api::Duvov::call_000_InsertRows, insert_rows_update),
    ENGINE_METHOD(api::Duvov::call_001_InsertRows, insert_rows_options),
    ENGINE_METHOD(api::Duvov::call_002_InsertRows, insert_rows),
    ENGINE_METHOD(api::Duvov::call_000_InsertRow, insert_row),
    ENGINE_METHOD(api::Duvov::call_000_InsertColumns, insert_columns),
    ENGINE_METHOD(api::Duvov::call_001_InsertColumns, insert_columns_update),
    ENGINE_METHOD(api::Duvov::call_000_InsertColumn, insert_column_update),
    ENGINE_METHOD(api::Duvov::call_001_InsertColumn, insert_column),
    ENGINE_METHOD(api::Duvov::call_000_DeleteRows, delete_rows),
    ENGINE_METHOD(api::Duvov::call_001_DeleteRows, delete_rows_update),
    ENGINE_METHOD(api::Duvov::call_000_DeleteRow, delete_row),
    ENGINE_METHOD(api::Duvov::call_000_DeleteColumns, delete_columns),
    ENGINE_METHOD(api::Duvov::call_000_DeleteColumn, delete_column_update),
    ENGINE_METHOD(api::Duvov::call_001_DeleteColumn, delete_column),
    ENGINE_METHOD(api::Duvov::call_000_CopyRow, copy_row),
    ENGINE_METHOD(api::Duvov::call_000_CopyRows, copy_rows),
    ENGINE_METHOD(api::Duvov::call_001_CopyRows, copy_rows_options),
    ENGINE_METHOD(api::Duvov::call_002_CopyRows, copy_rows_options_2),
    ENGINE_METHOD(api::Duvov::call_000_CopyColumn, copy_column),
    ENGINE_METHOD(api::Duvov::call_000_CopyColumns, copy_columns_paste),
    ENGINE_METHOD(api::Duvov::call_001_CopyColumns, copy_columns),
    ENGINE_METHOD(api::Duvov::call_002_CopyColumns, copy_columns_repeat),
    ENGINE_METHOD(api::Duvov::call_000_MoveRange, move_range),
    ENGINE_METHOD(api::Duvov::call_000_Merge, merge),
    ENGINE_METHOD(api::Duvov::call_001_Merge, merge_conflict),
    ENGINE_METHOD(api::Duvov::call_002_Merge, merge_checked),
    ENGINE_METHOD(api::Duvov::call_000_UnMerge, un_merge),
    ENGINE_METHOD(api::Duvov::call_000_ClearMergedDuvov, clear_merged),
    ENGINE_METHOD(api::Duvov::get_MergedDuvov, cells_get_merged),
    ENGINE_METHOD(api::Duvov::call_000_ClearRange, clear_range),
    ENGINE_METHOD(api::Duvov::call_001_ClearRange, clear_range_4),
    ENGINE_METHOD(api::Duvov::call_000_ClearContents, clear_contents),
    ENGINE_METHOD(api::Duvov::call_001_ClearContents, clear_contents_4),
    ENGINE_METHOD(api::Duvov::call_000_ClearFormats, clear_formats),
    ENGINE_METHOD(api::Duvov::call_001_ClearFormats, clear_formats_4),
    ENGINE_METHOD(api::Duvov::call_000_Clear, clear_all),
    ENGINE_METHOD(api::Duvov::call_000_RemoveFormulas, remove_formulas),
    ENGINE_METHOD(api::Duvov::call_000_ImportArray, import_strings),
    ENGINE_METHOD(api::Duvov::call_001_ImportArray, import_ints),
    ENGINE_METHOD(api::Duvov::call_002_ImportArray, import_doubles),
    ENGINE_METHOD(api::Duvov::call_000_ImportObjectArray, import_objects),
    ENGINE_METHOD(api::Duvov::call_001_ImportObjectArray, import_objects_skip),
    ENGINE_METHOD(api::Duvov::call_000_ImportFormulaArray, import_formulas),
    ENGINE_METHOD(api::Duvov::call_000_SetRowHeight, set_row_height),
    ENGINE_METHOD(api::Duvov::call_000_SetRowHeightPixel, set_row_height_pixel),
    ENGINE_METHOD(api::Duvov::call_000_SetRowHeightInch, set_row_height_inch),
    ENGINE_METHOD(api::Duvov::call_000_GetRowHeight, get_row_height),
    ENGINE_METHOD(api::Duvov::call_000_GetRowOriginalHeightPoint, get_row_height),
    ENGINE_METHOD(api::Duvov::call_000_GetViewRowHeight, get_view_row_height),
    ENGINE_METHOD(api::Duvov::call_000_GetRowHeightPixel, get_row_height_pixel),
    ENGINE_METHOD(api::Duvov::call_000_GetRowHeightInch, get_row_height_inch),
    ENGINE_METHOD(api::Duvov::call_000_GetViewRowHeightInch, get_view_row_height_inch),
    ENGINE_METHOD(api::Duvov::call_000_SetColumnWidth, set_column_width),
    ENGINE_METHOD(api::Duvov::call_000_SetColumnWidthPixel, set_column_width_pixel),
    ENGINE_METHOD(api::Duvov::call_000_SetViewColumnWidthPixel, set_column_width_pixel),
    ENGINE_METHOD(api::Duvov::call_000_SetColumnWidthInch, set_column_width_inch),
    ENGINE_METHOD(api::Duvov::call_000_GetColumnWidth, get_column_width),
    ENGINE_METHOD(api::Duvov::call_000_GetColumnWidthPixel, get_column_width_pixel),
    ENGINE_METHOD(api::Duvov::call_000_GetColumnWidthInch, get_column_width_inch),
    ENGINE_METHOD(api::Duvov::call_000_GetViewColumnWidthPixel, get_view_column_width_pixel),
    ENGINE_METHOD(api::Duvov::get_StandardHeight, get_standard_height),
    ENGINE_METHOD(api::Duvov::set_StandardHeight, set_standard_height),
    ENGINE_METHOD(api::Duvov::get_StandardHeightPixels, get_standard_height_pixels),
    ENGINE_METHOD(api::Duvov::set_StandardHeightPixels, set_standard_height_pixels),
    ENGINE_METHOD(api::Duvov::get_StandardHeightInch, get_standard_height_inch),
    ENGINE_METHOD(api::Duvov::set_StandardHeightInch, set_standard_height_inch),
    ENGINE_METHOD(api::Duvov::get_IsDefaultRowHeightMatched, get_default_row_height_matched),
    ENGINE_METHOD(api::Duvov::set_IsDefaultRowHeightMatched, set_default_row_height_matched),
    ENGINE_METHOD(api::Duvov::get_IsDefaultRowHidden, get_default_row_hidden),
    ENGINE_METHOD(api::Duvov::set_IsDefaultRowHidden, set_default_row_hidden),
    ENGINE_METHOD(api::Duvov::get_MemorySetting, get_memory_setting),
    ENGINE_METHOD(api::Duvov::set_MemorySetting, set_memory_setting),
    ENGINE_METHOD(api::Duvov::get_StandardWidth, get_standard_width),
    ENGINE_METHOD(api::Duvov::set_StandardWidth, set_standard_width),
    ENGINE_METHOD(api::Duvov::get_StandardWidthPixels, get_standard_width_pixels),
    ENGINE_METHOD(api::Duvov::set_StandardWidthPixels, set_standard_width_pixels),
    ENGINE_METHOD(api::Duvov::get_StandardWidthInch, get_standard_width_inch),
    ENGINE_METHOD(api::Duvov::set_StandardWidthInch, set_standard_width_inch),
    ENGINE_METHOD(api::Duvov::call_000_HideRow, hide_row),
    ENGINE_METHOD(api::Duvov::call_000_HideRows, hide_rows),
    ENGINE_METHOD(api::Duvov::call_000_UnhideRow, unhide_row),
    ENGINE_METHOD(api::Duvov::call_000_UnhideRows, unhide_rows),
    ENGINE_METHOD(api::Duvov::call_000_HideColumn, hide_column),
    ENGINE_METHOD(api::Duvov::call_000_HideColumns, hide_columns),
    ENGINE_METHOD(api::Duvov::call_000_UnhideColumn, unhide_column),
    ENGINE_METHOD(api::Duvov::call_000_UnhideColumns, unhide_columns),
    ENGINE_METHOD(api::Duvov::call_000_IsRowHidden, is_row_hidden),
    ENGINE_METHOD(api::Duvov::call_000_IsColumnHidden, is_column_hidden),
    ENGINE_METHOD(api::Duvov::call_000_GroupRows, group_rows_hidden),
    ENGINE_METHOD(api::Duvov::call_001_GroupRows, group_rows),
    ENGINE_METHOD(api::Duvov::call_000_GroupColumns, group_columns),
    ENGINE_METHOD(api::Duvov::call_001_GroupColumns, group_columns_hidden),
    ENGINE_METHOD(api::Duvov::call_000_UngroupRows, ungroup_rows_all),
    ENGINE_METHOD(api::Duvov::call_001_UngroupRows, ungroup_rows),
    ENGINE_METHOD(api::Duvov::call_000_UngroupColumns, ungroup_columns),
    ENGINE_METHOD(api::Duvov::call_000_GetGroupedRowOutlineLevel, row_outline_level),
    ENGINE_METHOD(api::Duvov::call_000_GetGroupedColumnOutlineLevel, column_outline_level),
    ENGINE_METHOD(api::Duvov::call_000_GetMaxGroupedRowOutlineLevel, max_row_outline_level),
    ENGINE_METHOD(api::Duvov::call_000_GetMaxGroupedColumnOutlineLevel, max_column_outline_level),
    ENGINE_METHOD(api::Duvov::call_000_ShowGroupDetail, show_group_detail),
    ENGINE_METHOD(api::Duvov::call_000_HideGroupDetail, hide_group_detail),
};

// ---- shifts of part of a sheet ------------------------------------------------------------------

using ::engine::formula::Axis;

// The numbers are those callers pass for Orvane.Tabrix.ShiftType, and shift_axis compares the raw
// argument with them, so they must stay equal to the public enumeration.
enum ShiftType : int32_t { kDown = 0,
                           kLeft = 1,
                           // A member of the enumeration, but no direction: shift_axis refuses it
                           // for inserts and deletes alike.
                           kNone = 2,
                           kRight = 3,
                           kUp = 4 };

// The axis along which cells shift: Down or Right for an insert, Up or Left for a delete.
Axis shift_axis(int32_t shift_type, bool insert) {
    // Called for its check alone: a number outside the enumeration throws here, ahead of the test
    // of the direction.
    enum_arg(shift_type, "Orvane.Tabrix.ShiftType", "shiftType");
    // Down and Right are for inserts, Up and Left for deletes. Left with an insert is refused,
    // although it is a valid ShiftType.
    if (insert ? shift_type != kDown && shift_type != kRight : shift_type != kUp && shift_type != kLeft)
        throw_argument(insert ? "Inserting a range shifts the cells Down or Right. (Parameter 'shiftType')"
                              : "Deleting a range shifts the cells Up or Left. (Parameter 'shiftType')");
    // The direction has been settled by now, so the axis is all the engine needs: Down and Up move
    // along rows, Right and Left along columns.
    return shift_type == kDown || shift_type == kUp ? Axis::Rows : Axis::Columns;
}

// InsertRange(area, shift_number, shift_type, update_reference): update_reference false leaves the
// formulas of the other sheets as they are.
void insert_range_full(void* self, const VariantArg* area, int32_t shift_number, int32_t shift_type, bool update_reference) {
    call_void([&] {
        Area a = area_arg(area, "area");
        // shift_number is the caller's own count here and need not match the size of the area.
        cells(self)->sheet().insert_cells(a, shift_axis(shift_type, true), shift_number, update_reference);
    });
}

// InsertRange(area, shift_type): as many cells as the area has rows (Down) or columns (Right).
void insert_range(void* self, const VariantArg* area, int32_t shift_type) {
    call_void([&] {
        Area a = area_arg(area, "area");
        Axis axis = shift_axis(shift_type, true);
        // An area of 3 rows and 2 columns moves the cells below it by 3 when shifted Down, or
        // those to its right by 2 when shifted Right.
        cells(self)->sheet().insert_cells(a, axis, axis == Axis::Rows ? a.row_count() : a.column_count());
    });
}

void insert_range_count(void* self, const VariantArg* area, int32_t shift_number, int32_t shift_type) {
    call_void([&] {
        Area a = area_arg(area, "area");
        // As insert_range_full, but without update_reference, so the engine's default for it
        // applies.
        cells(self)->sheet().insert_cells(a, shift_axis(shift_type, true), shift_number);
    });
}

void delete_range(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column,
                  int32_t shift_type) {
    call_void([&] {
        // The two corners are both part of the area, which is why these are end positions and not
        // counts.
        Area a = ::engine::make_area(start_row, start_column, end_row, end_column);
        // No count is passed, unlike for the inserts: the area itself says how much is taken out.
        cells(self)->sheet().delete_cells(a, shift_axis(shift_type, false));
    });
}

// InsertCutDuvov(cut_range, row, column, shift_type): the engine's insert_cut_cells.
void insert_cut(void* self, void* cut_range, int32_t row, int32_t column, int32_t shift_type) {
    call_void([&] {
        auto c = cells(self);
        // Resolved as an argument, so an error about the range names cutRange.
        auto cut = argument_as<RangeObject>(cut_range, "cutRange");
        // Compares the shared pointers, that is the identity of the sheets. A range on another
        // sheet is refused even if that sheet has the same contents, because the engine call below
        // gets only the area and would cut it from this sheet.
        if (cut->sheet_ref() != c->sheet_ref())
            throw_argument("The cut range lies on another worksheet. (Parameter 'cutRange')");
        // Cut cells are inserted, so the direction follows the insert rule: Down or Right.
        c->sheet().insert_cut_cells(cut->area(), row, column, shift_axis(shift_type, true));
    });
}

// A second table for the same public type as kDuvov, holding the methods that shift part of a
// sheet. A method belongs in one of the two.
const EngineClass<api::Duvov::type> kCellsShift = {
    ENGINE_METHOD(api::Duvov::call_000_InsertRange, insert_range_full),
    ENGINE_METHOD(api::Duvov::call_001_InsertRange, insert_range),
    ENGINE_METHOD(api::Duvov::call_002_InsertRange, insert_range_count),
    ENGINE_METHOD(api::Duvov::call_000_DeleteRange, delete_range),
    ENGINE_METHOD(api::Duvov::call_000_InsertCutDuvov, insert_cut),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
