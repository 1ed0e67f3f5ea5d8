// Duvov.insert_range, delete_range and insert_cut_duvov: cells of a band of columns shift down or up (or of a band of
// rows right or left), with what the cells carry (values, formulas, styles, comments, hyperlinks,
// merged areas); formula references and defined names that point into the band follow the cells.
#include <tuple>

#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::formula::Axis;
using ::engine::formula::Node;
using ::engine::formula::NodeKind;

enum ShiftType : int32_t { kDown = 0,
                           kLeft = 1,
                           kNone = 2,
                           kRight = 3,
                           kUp = 4 };

// A shift of part of a sheet: along `axis` from `at` on, `count` cells inserted (> 0) or deleted
// (< 0), for the cells whose other coordinate lies in [band_first, band_last].
struct Shift {
    int sheet_id;
    Axis axis;
    int32_t at, count;
    int32_t band_first, band_last;
};

bool shift_node(Node& n, const Shift& s) {
    bool changed = false;
    if (n.kind == NodeKind::Ref) {
        ::engine::formula::Ref& ref = n.ref;
        if (ref.sheet_id == s.sheet_id && !ref.deleted && !ref.sheet_deleted) {
            bool rows = s.axis == Axis::Rows;
            bool whole = rows ? ref.whole_columns : ref.whole_rows;
            int32_t lo = rows ? ref.area.first_column : ref.area.first_row;
            int32_t hi = rows ? ref.area.last_column : ref.area.last_row;
            if (!whole && lo >= s.band_first && hi <= s.band_last) {
                int32_t& first = rows ? ref.area.first_row : ref.area.first_column;
                int32_t& last = rows ? ref.area.last_row : ref.area.last_column;
                int32_t old_first = first, old_last = last;
                if (!::engine::formula::shift_interval(first, last, s.at, s.count,
                                                       rows ? ::engine::kMaxRow : ::engine::kMaxColumn)) {
                    ref.deleted = true;
                    changed = true;
                } else {
                    changed = first != old_first || last != old_last;
                }
            }
        }
    }
    for (Node& child : n.children)
        changed = shift_node(child, s) || changed;
    return changed;
}

// Rewrites the formulas of the workbook's cells (of the shifted sheet only, unless `all_sheets`)
// and of its names.
void follow_references(::engine::Workbook& wb, const Shift& s, bool all_sheets) {
    const auto& names = wb.sheet_names();
    for (size_t i = 0; i < wb.sheet_count(); ++i) {
        ::engine::Worksheet& sheet = wb.sheet(i);
        if (!all_sheets && sheet.id() != s.sheet_id)
            continue;
        struct Edit {
            int32_t row, column;
            ::engine::FormulaKind kind;
            Area array;
            std::string text;
        };
        std::vector<Edit> edits;
        sheet.for_each_cell(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                            [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
                                if (!cell.has_formula() || cell.kind() == ::engine::FormulaKind::ArrayMember)
                                    return;
                                ::engine::formula::Formula scratch;
                                ::engine::formula::Formula copy = cell.formula_at({row, column}, scratch);
                                if (!shift_node(copy.root, s))
                                    return;
                                ::engine::formula::Host host{sheet.id(), ::engine::CellPos{row, column}};
                                edits.push_back(Edit{row, column, cell.kind(), cell.array_area(),
                                                     ::engine::formula::print_formula(copy, ::engine::Syntax::A1, names, host)});
                            });
        for (const Edit& e : edits) {
            if (e.kind == ::engine::FormulaKind::ArrayAnchor)
                sheet.set_array_formula(e.array, e.text);
            else
                sheet.set_formula(e.row, e.column, e.text);
        }
    }
    for (size_t i = 0; i < wb.name_count(); ++i) {
        const ::engine::DefinedName& name = wb.name(i);
        if (!name.refers_to)
            continue;
        ::engine::formula::Formula copy = *name.refers_to;
        if (shift_node(copy.root, s))
            wb.set_refers_to(i, ::engine::formula::print_formula(copy, ::engine::Syntax::A1, names,
                                                                 ::engine::formula::Host{-1, ::engine::CellPos{}}));
    }
}

// The band of a shift on a sheet: along the axis from `from` to the sheet's end.
Area band_of(Axis axis, int32_t from, int32_t band_first, int32_t band_last) {
    return axis == Axis::Rows ? Area{from, band_first, ::engine::kMaxRow, band_last}
                              : Area{band_first, from, band_last, ::engine::kMaxColumn};
}

// Refuses, before anything changes, a shift that would cut an array formula or a merged area.
void check_band(::engine::Worksheet& sheet, const Area& band) {
    sheet.for_each_cell(band, [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
        if (cell.kind() == ::engine::FormulaKind::ArrayAnchor || cell.kind() == ::engine::FormulaKind::ArrayMember)
            throw_invalid_operation("Cell " + ::engine::cell_name(row, column) +
                                    " is part of an array formula, which cannot be shifted.");
    });
    for (const Area& merged : sheet.merged_areas())
        if (merged.intersects(band) && !band.contains(merged))
            throw_invalid_operation("The merged area " + ::engine::area_name(merged) +
                                    " lies partly in the cells to shift; unmerge it first.");
}

bool any_cell(const ::engine::Worksheet& sheet, const Area& area) {
    bool found = false;
    sheet.for_each_cell(area, [&](int32_t, int32_t, const ::engine::Cell&) { found = true; });
    return found;
}

// Inserts `count` cells before the area's first row (Down) or column (Right) in the area's band.
void insert_cells(CellsObject& cells, const Area& area, int32_t count, int32_t shift_type, bool all_sheets) {
    ::engine::Worksheet& sheet = cells.sheet();
    enum_arg(shift_type, "Orvane.Tabrix.ShiftType", "shiftType");
    if (shift_type != kDown && shift_type != kRight)
        throw_argument("Inserting a range shifts the cells Down or Right. (Parameter 'shiftType')");
    if (count < 1)
        throw_out_of_range("shiftNumber", "The number of cells to shift must be at least 1, not " + std::to_string(count) + ".");
    Axis axis = shift_type == kDown ? Axis::Rows : Axis::Columns;
    bool rows = axis == Axis::Rows;
    int32_t at = rows ? area.first_row : area.first_column;
    int32_t band_first = rows ? area.first_column : area.first_row;
    int32_t band_last = rows ? area.last_column : area.last_row;
    int32_t max = rows ? ::engine::kMaxRow : ::engine::kMaxColumn;
    if (band_first == 0 && band_last == (rows ? ::engine::kMaxColumn : ::engine::kMaxRow)) {
        if (rows)
            sheet.insert_rows(at, count);
        else
            sheet.insert_columns(at, count);
        return;
    }
    if (int64_t(at) + count > max) {
        throw_out_of_range("shiftNumber", "Shifting by " + std::to_string(count) + " pushes cells off the worksheet.");
    }
    Area band = band_of(axis, at, band_first, band_last);
    check_band(sheet, band);
    Area off = band_of(axis, max - count + 1, band_first, band_last);
    if (any_cell(sheet, off))
        throw_invalid_operation("The shift would push non-blank cells off the worksheet.");
    for (const Area& merged : sheet.merged_areas())
        if (merged.intersects(off))
            throw_invalid_operation("The shift would push the merged area " + ::engine::area_name(merged) +
                                    " off the worksheet.");
    Area from = band_of(axis, at, band_first, band_last);
    (rows ? from.last_row : from.last_column) = max - count;
    move_area(sheet, from, rows ? at + count : from.first_row, rows ? from.first_column : at + count);
    follow_references(sheet.workbook(), Shift{sheet.id(), axis, at, count, band_first, band_last}, all_sheets);
}

// Deletes the cells of an area, the cells after it in its band moving Up or Left into its place.
void delete_cells(CellsObject& cells, const Area& area, int32_t shift_type) {
    ::engine::Worksheet& sheet = cells.sheet();
    enum_arg(shift_type, "Orvane.Tabrix.ShiftType", "shiftType");
    if (shift_type != kUp && shift_type != kLeft)
        throw_argument("Deleting a range shifts the cells Up or Left. (Parameter 'shiftType')");
    Axis axis = shift_type == kUp ? Axis::Rows : Axis::Columns;
    bool rows = axis == Axis::Rows;
    int32_t at = rows ? area.first_row : area.first_column;
    int32_t last = rows ? area.last_row : area.last_column;
    int32_t count = last - at + 1;
    int32_t band_first = rows ? area.first_column : area.first_row;
    int32_t band_last = rows ? area.last_column : area.last_row;
    int32_t max = rows ? ::engine::kMaxRow : ::engine::kMaxColumn;
    if (band_first == 0 && band_last == (rows ? ::engine::kMaxColumn : ::engine::kMaxRow)) {
        if (rows)
            sheet.delete_rows(at, count);
        else
            sheet.delete_columns(at, count);
        return;
    }
    check_band(sheet, band_of(axis, at, band_first, band_last));
    // What lies in the deleted cells goes: merged areas, hyperlinks, comments, then the cells.
    for (const Area& merged : std::vector<Area>(sheet.merged_areas()))
        if (area.contains(merged))
            sheet.unmerge(merged);
    for (size_t i = sheet.hyperlinks().size(); i-- > 0;)
        if (area.contains(sheet.hyperlinks()[i].area))
            sheet.remove_hyperlink(i);
    for (size_t i = sheet.comments().size(); i-- > 0;)
        if (area.contains(sheet.comments()[i].cell.row, sheet.comments()[i].cell.column))
            sheet.remove_comment(i);
    sheet.clear(area);
    if (last < max) {
        Area from = band_of(axis, last + 1, band_first, band_last);
        move_area(sheet, from, rows ? at : from.first_row, rows ? from.first_column : at);
    }
    follow_references(sheet.workbook(), Shift{sheet.id(), axis, at, -count, band_first, band_last}, true);
}

// InsertRange(area, shift_number, shift_type, update_reference): update_reference false leaves the
// formulas of the other sheets as they are.
void insert_range_full(void* self, const VariantArg* area, int32_t shift_number, int32_t shift_type, bool update_reference) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        insert_cells(*cells, area_arg(area, "area"), shift_number, shift_type, update_reference);
    });
}

// InsertRange(area, shift_type): as many cells as the area has rows (Down) or columns (Right).
void insert_range(void* self, const VariantArg* area, int32_t shift_type) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        Area a = area_arg(area, "area");
        insert_cells(*cells, a, shift_type == kRight ? a.column_count() : a.row_count(), shift_type, true);
    });
}

void insert_range_count(void* self, const VariantArg* area, int32_t shift_number, int32_t shift_type) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        insert_cells(*cells, area_arg(area, "area"), shift_number, shift_type, true);
    });
}

void delete_range(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column,
                  int32_t shift_type) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        delete_cells(*cells, ::engine::make_area(start_row, start_column, end_row, end_column), shift_type);
    });
}

// References that lie wholly in `from` move with its cells by the offset (the cells' own formulas
// and those of every sheet and name).
bool move_node(Node& n, int sheet_id, const Area& from, int32_t dr, int32_t dc) {
    bool changed = false;
    if (n.kind == NodeKind::Ref) {
        ::engine::formula::Ref& ref = n.ref;
        if (ref.sheet_id == sheet_id && !ref.deleted && !ref.sheet_deleted && !ref.whole_rows && !ref.whole_columns &&
            from.contains(ref.area)) {
            ref.area = Area{ref.area.first_row + dr, ref.area.first_column + dc, ref.area.last_row + dr,
                            ref.area.last_column + dc};
            changed = true;
        }
    }
    for (Node& child : n.children)
        changed = move_node(child, sheet_id, from, dr, dc) || changed;
    return changed;
}

void follow_move(::engine::Workbook& wb, int sheet_id, const Area& from, int32_t dr, int32_t dc) {
    const auto& names = wb.sheet_names();
    for (size_t i = 0; i < wb.sheet_count(); ++i) {
        ::engine::Worksheet& sheet = wb.sheet(i);
        std::vector<std::tuple<int32_t, int32_t, std::string>> edits;
        sheet.for_each_cell(Area{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn},
                            [&](int32_t row, int32_t column, const ::engine::Cell& cell) {
                                if (!cell.has_formula() || cell.kind() == ::engine::FormulaKind::ArrayMember ||
                                    cell.kind() == ::engine::FormulaKind::ArrayAnchor)
                                    return;
                                ::engine::formula::Formula scratch;
                                ::engine::formula::Formula copy = cell.formula_at({row, column}, scratch);
                                if (move_node(copy.root, sheet_id, from, dr, dc))
                                    edits.emplace_back(row, column,
                                                       ::engine::formula::print_formula(
                                                           copy, ::engine::Syntax::A1, names,
                                                           ::engine::formula::Host{sheet.id(), ::engine::CellPos{row, column}}));
                            });
        for (const auto& e : edits)
            sheet.set_formula(std::get<0>(e), std::get<1>(e), std::get<2>(e));
    }
    for (size_t i = 0; i < wb.name_count(); ++i) {
        const ::engine::DefinedName& name = wb.name(i);
        if (!name.refers_to)
            continue;
        ::engine::formula::Formula copy = *name.refers_to;
        if (move_node(copy.root, sheet_id, from, dr, dc))
            wb.set_refers_to(i, ::engine::formula::print_formula(copy, ::engine::Syntax::A1, names,
                                                                 ::engine::formula::Host{-1, ::engine::CellPos{}}));
    }
}

// InsertCutDuvov(cut_range, row, column, shift_type): room for the cut cells is made at (row,
// column) by shifting the cells there Down or Right, then the cut cells move into it with what they
// carry, the references to them following; their old place is left empty.
void insert_cut(void* self, void* cut_range, int32_t row, int32_t column, int32_t shift_type) {
    call_void([&] {
        auto cells = receiver_as<CellsObject>(self);
        auto cut = argument_as<RangeObject>(cut_range, "cutRange");
        ::engine::Worksheet& sheet = cells->sheet();
        if (cut->sheet_ref() != cells->sheet_ref())
            throw_argument("The cut range lies on another worksheet. (Parameter 'cutRange')");
        enum_arg(shift_type, "Orvane.Tabrix.ShiftType", "shiftType");
        if (shift_type != kDown && shift_type != kRight)
            throw_argument("Inserting cut cells shifts the cells Down or Right. (Parameter 'shiftType')");
        Area source = cut->area();
        Area target = ::engine::make_area(row, column, int64_t(row) + source.row_count() - 1,
                                          int64_t(column) + source.column_count() - 1);
        if (target.intersects(source))
            throw_invalid_operation("The cut cells cannot be inserted over themselves.");
        // The cut cells after the shift: they move with it when they lie wholly in its band.
        bool down = shift_type == kDown;
        int32_t band_first = down ? target.first_column : target.first_row;
        int32_t band_last = down ? target.last_column : target.last_row;
        int32_t lo = down ? source.first_column : source.first_row;
        int32_t hi = down ? source.last_column : source.last_row;
        int32_t along = down ? source.first_row : source.first_column;
        int32_t at = down ? target.first_row : target.first_column;
        bool in_band = lo >= band_first && hi <= band_last;
        bool meets_band = hi >= band_first && lo <= band_last;
        int32_t along_last = down ? source.last_row : source.last_column;
        if (meets_band && !in_band && along_last >= at)
            throw_invalid_operation("The shift would split the cut cells " + ::engine::area_name(source) + ".");
        check_band(sheet, source);
        Area moved = source;
        if (in_band && along >= at) {
            int32_t by = down ? source.row_count() : source.column_count();
            int32_t max = down ? ::engine::kMaxRow : ::engine::kMaxColumn;
            if (int64_t(along_last) + by > max)
                throw_invalid_operation("The shift would push the cut cells off the worksheet.");
            if (down) {
                moved.first_row += by;
                moved.last_row += by;
            } else {
                moved.first_column += by;
                moved.last_column += by;
            }
        }
        insert_cells(*cells, target, down ? source.row_count() : source.column_count(), shift_type, true);
        move_area(sheet, moved, target.first_row, target.first_column);
        follow_move(sheet.workbook(), sheet.id(), moved, target.first_row - moved.first_row,
                    target.first_column - moved.first_column);
    });
}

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
