// Orvane.Tabrix.WorksheetCollection and Orvane.Tabrix.Worksheet over the engine.
#include <algorithm>
#include <utility>

#include "engine/formula/text.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

// ---- the collection -----------------------------------------------------------------------------

size_t sheet_index(WorksheetCollectionObject& list, int32_t index, const char* parameter) {
    // The negative test comes before the cast to an unsigned type. With three sheets 0, 1 and 2
    // pass, while -1 and 3 raise under the caller's parameter name.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw_index_out_of_range(parameter);
    return static_cast<size_t>(index);
}

// The index of a sheet by name (ignoring case); System.ArgumentException when there is none.
size_t named_index(WorksheetCollectionObject& list, const std::string& name) {
    ::engine::Worksheet* found = list.book().find_sheet(name);
    // Unlike the lookup in collection_get_named, a missing name raises here, so the callers that
    // copy, remove or activate a sheet stop before the workbook changes.
    if (found == nullptr)
        throw_argument("There is no worksheet named \"" + name + "\".");
    return static_cast<size_t>(found->index());
}

void* collection_get_at(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // The position is checked before worksheet_at sees it, and the sheet object goes out as a
        // handle.
        return handle_of(list->root().worksheet_at(sheet_index(*list, index, "index")));
    });
}

// A missing name gives None, as a lookup does.
void* collection_get_named(void* self, const StringArg* sheet_name) {
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        ::engine::Worksheet* found = list->book().find_sheet(text(sheet_name, "sheetName"));
        // The cast gives both returns of the lambda one type; a bare nullptr would deduce a
        // different one and not compile.
        if (found == nullptr)
            return static_cast<void*>(nullptr);
        // The lookup yields an engine sheet, while callers need the bridge's object, so the
        // sheet's index leads from one to the other.
        return handle_of(list->root().worksheet_at(static_cast<size_t>(found->index())));
    });
}

// The sheet of a code name (as set, ignoring case); None when no sheet has it.
void* collection_get_by_code_name(void* self, const StringArg* code_name) {
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // The wanted name is folded once, ahead of the loop; each sheet's code name is folded as
        // it is compared.
        const std::string wanted = ::engine::formula::fold_case(text(code_name, "codeName"));
        ::engine::Workbook& wb = list->book();
        // Sheets are tried in workbook order and the first match wins. A sheet without a code name
        // is skipped, so asking for "" finds nothing.
        for (size_t i = 0; i < wb.sheet_count(); ++i)
            if (!wb.sheet(i).code_name().empty() && ::engine::formula::fold_case(wb.sheet(i).code_name()) == wanted)
                return handle_of(list->root().worksheet_at(i));
        return static_cast<void*>(nullptr);
    });
}

int32_t collection_add_of_type(void* self, int32_t type) {
    // The fallback is -1 because 0 is the index of a real sheet.
    return call<int32_t>(-1, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // The enum check runs first, so a value it refuses does not reach the not-supported
        // message below, which is for the other sheet types.
        enum_arg(type, "Orvane.Tabrix.SheetType", "type");
        if (type != 1)  // SheetType.Worksheet
            throw_not_supported("Only worksheets can be added to a workbook.");
        // The new sheet gets no name from here; its index is read from the sheet that add_sheet
        // returns, not worked out from the count.
        return list->book().add_sheet().index();
    });
}

int32_t collection_add(void* self) {
    return call<int32_t>(-1, [&] { return receiver_as<WorksheetCollectionObject>(self)->book().add_sheet().index(); });
}

void* collection_add_named(void* self, const StringArg* sheet_name) {
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        std::string name = text(sheet_name, "sheetName");
        ::engine::Worksheet& added = list->book().add_sheet(name);
        // The handle is found through the added sheet's own index, so this does not depend on
        // where add_sheet puts it.
        return handle_of(list->root().worksheet_at(static_cast<size_t>(added.index())));
    });
}

// A copy of a sheet at the end, named "Name (2)"; the window and protection state come along.
int32_t add_copy_of(WorksheetCollectionObject& list, size_t source) { return list.book().copy_sheet(source).index(); }

int32_t collection_add_copy_named(void* self, const StringArg* sheet_name) {
    return call<int32_t>(-1, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // The name is resolved to an index before anything is copied, so an unknown name adds no
        // sheet. The result is the copy's index, not the source's.
        return add_copy_of(*list, named_index(*list, text(sheet_name, "sheetName")));
    });
}

// The parameter cannot be called sheet_index, as that would hide the helper the body calls.
int32_t collection_add_copy_at(void* self, int32_t sheet_index_value) {
    return call<int32_t>(-1, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        return add_copy_of(*list, sheet_index(*list, sheet_index_value, "sheetIndex"));
    });
}

void collection_remove_named(void* self, const StringArg* name) {
    call_void([&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // Removal goes through the collection object's own remove_at, while adding, copying and
        // swapping go straight to the book.
        list->remove_at(named_index(*list, text(name, "name")));
    });
}

void collection_swap(void* self, int32_t first, int32_t second) {
    call_void([&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // Both indexes are checked before the swap starts. C++ leaves the order of the two checks
        // open, so when both are out of range either parameter may be the one named.
        list->book().swap_sheets(sheet_index(*list, first, "sheetIndex1"), sheet_index(*list, second, "sheetIndex2"));
    });
}

int32_t collection_get_active_index(void* self) {
    return call<int32_t>(0, [&] {
        return static_cast<int32_t>(receiver_as<WorksheetCollectionObject>(self)->book().active_sheet_index());
    });
}

void collection_set_active_index(void* self, int32_t index) {
    call_void([&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // An index outside the collection raises here and leaves the active sheet as it was.
        list->book().set_active_sheet_index(sheet_index(*list, index, "value"));
    });
}

PyRef collection_get_active_name(void* self) {
    return call<PyRef>(nullptr, [&] {
        ::engine::Workbook& wb = receiver_as<WorksheetCollectionObject>(self)->book();
        // The name is read through the active index at each call, so it follows renames and
        // changes of the active sheet.
        return new_text(wb.sheet(wb.active_sheet_index()).name());
    });
}

void collection_set_active_name(void* self, const StringArg* value) {
    call_void([&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        // An unknown name raises in named_index, before the active index is touched.
        list->book().set_active_sheet_index(named_index(*list, text(value, "value")));
    });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetCollection = {
    ENGINE_METHOD(api::WorksheetCollection::call_000_Get, collection_get_at),
    ENGINE_METHOD(api::WorksheetCollection::call_001_Get, collection_get_named),
    ENGINE_METHOD(api::WorksheetCollection::call_000_GetSheetByCodeName, collection_get_by_code_name),
    ENGINE_METHOD(api::WorksheetCollection::call_000_Add, collection_add_of_type),
    ENGINE_METHOD(api::WorksheetCollection::call_001_Add, collection_add),
    ENGINE_METHOD(api::WorksheetCollection::call_002_Add, collection_add_named),
    ENGINE_METHOD(api::WorksheetCollection::call_000_AddCopy, collection_add_copy_named),
    ENGINE_METHOD(api::WorksheetCollection::call_001_AddCopy, collection_add_copy_at),
    ENGINE_METHOD(api::WorksheetCollection::call_000_RemoveAt, collection_remove_named),
    ENGINE_METHOD(api::WorksheetCollection::call_000_SwapSheet, collection_swap),
    ENGINE_METHOD(api::WorksheetCollection::get_ActiveSheetIndex, collection_get_active_index),
    ENGINE_METHOD(api::WorksheetCollection::set_ActiveSheetIndex, collection_set_active_index),
    ENGINE_METHOD(api::WorksheetCollection::get_ActiveSheetName, collection_get_active_name),
    ENGINE_METHOD(api::WorksheetCollection::set_ActiveSheetName, collection_set_active_name),
};

// ---- a worksheet --------------------------------------------------------------------------------

PyRef worksheet_get_name(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<WorksheetObject>(self)->sheet().name()); });
}

void worksheet_set_name(void* self, const StringArg* value) {
    // A null is handled by text under the name "value"; this layer adds no rule of its own about
    // sheet names and passes the text to set_name.
    call_void([&] { receiver_as<WorksheetObject>(self)->sheet().set_name(text(value, "value")); });
}

int32_t worksheet_get_index(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<WorksheetObject>(self)->sheet().index(); });
}

void* worksheet_get_cells(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(receiver_as<WorksheetObject>(self)->cells()); });
}

void* worksheet_get_workbook(void* self) {
    return call<void*>(nullptr, [&] {
        auto sheet = receiver_as<WorksheetObject>(self);
        // The handle is made from the shared root, not from the plain reference that root() gives.
        return handle_of(sheet->root().shared_root());
    });
}

// ---- panes --------------------------------------------------------------------------------------

void freeze(WorksheetObject& ws, int32_t row, int32_t column, int32_t rows, int32_t columns) {
    // The result is dropped on purpose: whatever sheet() raises for this object comes ahead of the
    // argument errors below.
    ws.sheet();
    ::engine::check_cell(row, column);
    // kMaxRow is the last row index, so as a count it still leaves one row unfrozen. Zero is
    // allowed and freezes no rows.
    if (rows < 0 || rows > ::engine::kMaxRow)
        throw_out_of_range("freezedRows",
                           "The number of frozen rows must be 0 to " + std::to_string(::engine::kMaxRow) + ".");
    // The same limits for columns: from none up to all but one.
    if (columns < 0 || columns > ::engine::kMaxColumn)
        throw_out_of_range("freezedColumns",
                           "The number of frozen columns must be 0 to " + std::to_string(::engine::kMaxColumn) + ".");
    // Reached only when the cell and both counts have passed, so a refused call leaves the panes
    // as they were.
    ws.sheet().freeze_panes(row, column, rows, columns);
}

void worksheet_freeze_panes(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns) {
    call_void([&] { freeze(*receiver_as<WorksheetObject>(self), row, column, rows, columns); });
}

void worksheet_freeze_panes_at(void* self, const StringArg* cell_name, int32_t rows, int32_t columns) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        ::engine::CellPos cell = ::engine::parse_cell_name(text(cell_name, "cellName"));
        // From here both overloads share the same checks: "C4" arrives as row 3, column 2.
        freeze(*ws, cell.row, cell.column, rows, columns);
    });
}

void worksheet_unfreeze_panes(void* self) {
    call_void([&] {
        receiver_as<WorksheetObject>(self)->sheet().unfreeze_panes();
    });
}

// Whether the panes are frozen, and where (all 0 when they are not).
bool worksheet_get_freezed_panes(void* self, int32_t, int32_t* row, int32_t, int32_t* column, int32_t,
                                 int32_t* rows, int32_t, int32_t* columns) {
    return call<bool>(false, [&] {
        auto ws = receiver_as<WorksheetObject>(self);
        // All four pointers are tested before the first write, so a null one leaves none of the
        // outputs partly filled. The unnamed integers between them are not read.
        if (row == nullptr || column == nullptr || rows == nullptr || columns == nullptr)
            clr::throw_null_reference();
        const ::engine::SheetView& view = ws->sheet().view();
        *row = view.pane_cell.row;
        *column = view.pane_cell.column;
        *rows = view.frozen_rows;
        *columns = view.frozen_columns;
        return view.frozen;
    });
}

// PaneStateType: Frozen (0), Split (2) or Normal (3).
int32_t worksheet_get_pane_state(void* self) {
    return call<int32_t>(0, [&] {
        const ::engine::SheetView& view = receiver_as<WorksheetObject>(self)->sheet().view();
        // Frozen must be tested first: a frozen window has panes too, and would otherwise be
        // reported as split.
        return view.frozen ? 0 : view.has_panes() ? 2
                                                  : 3;
    });
}

// Split(): the window split in panes at the active cell, the rows above it and the columns left
// of it (from the first ones shown) in the top and left panes.
void worksheet_split(void* self) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<WorksheetObject>(self)->sheet();
        ::engine::SheetView view = ws.view();
        // Frozen panes are refused before any measuring, so a window is not given a split on top
        // of a freeze.
        if (view.frozen)
            throw_invalid_operation("The panes of the worksheet are frozen; unfreeze them before splitting the window.");
        const ::engine::CellPos at = view.active_cell;
        double x = 0, y = 0;
        // Sums the columns from the first one shown up to, but not including, the active one: with
        // column 2 shown first and column 5 active, columns 2, 3 and 4 count. A 64 pixel column
        // adds 960 twips. When the active cell is not right of the first column shown, x stays 0.
        for (int32_t c = view.top_left.column; c < at.column; ++c)
            x += ::engine::column_width_to_pixels(ws.view_column_width(c)) * 15.0;  // 15 twips a pixel
        // Row heights are in points, at 20 twips a point, so a height of 15 adds 300.
        for (int32_t r = view.top_left.row; r < at.row; ++r)
            y += ws.view_row_height(r) * 20.0;
        // One positive distance is enough: with x at 0 and y at 300 the window splits into top and
        // bottom panes only. Both at zero leaves nothing to split.
        if (x <= 0 && y <= 0)
            throw_invalid_operation("The active cell " + ::engine::cell_name(at.row, at.column) +
                                    " is the first cell shown: the window has no place to split at.");
        // A distant active cell can add up to more than a split may hold, so both distances are
        // capped at kMaxSplit.
        view.split_x = std::min(x, ::engine::kMaxSplit);
        view.split_y = std::min(y, ::engine::kMaxSplit);
        // The active cell becomes the first cell of the bottom-right pane, the same field that the
        // panes object reads and sets.
        view.pane_cell = at;
        // All the edits were made on a copy, so the errors raised above leave the sheet's view
        // unchanged.
        ws.set_view(view);
    });
}

void worksheet_remove_split(void* self) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<WorksheetObject>(self)->sheet();
        ::engine::SheetView view = ws.view();
        // Zero in both directions means no split. The frozen state and the pane cell are not
        // touched here, so this does not unfreeze a window.
        view.split_x = view.split_y = 0;
        ws.set_view(view);
    });
}

// The panes of a frozen or split window (Orvane.Tabrix.PaneCollection, an owned part); None when the
// window has no panes. Its rows and columns are the bottom-right pane's first ones.
class PanesObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.PaneCollection";
    // The shared pointer is taken by value and moved to the base, so this object holds a share in
    // the sheet.
    PanesObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<PanesObject>(), root, true, std::move(sheet)) {}
    ::engine::Worksheet& worksheet() { return sheet(); }
};

void* worksheet_get_panes(void* self) {
    const clr::Type* type = bound_type_of<PanesObject>();
    return call<void*>(nullptr, [&] {
        auto ws = receiver_as<WorksheetObject>(self);
        // The test is made at each call, so None comes back again once the panes are gone.
        if (!ws->sheet().view().has_panes())
            return static_cast<void*>(nullptr);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws->sheet_ref();
        // The key joins the sheet's address, the type and 0, so each sheet of a workbook has its
        // own panes object. The lambda is what builds it for the root.
        return handle_of(ws->root().part<PanesObject>(PartKey(sheet.get(), type, 0),
                                                      [&] { return new PanesObject(ws->root(), sheet); }));
    });
}

int32_t panes_get_row(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<PanesObject>(self)->worksheet().view().pane_cell.row; });
}

void panes_set_row(void* self, int32_t row) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<PanesObject>(self)->worksheet();
        ::engine::check_row(row);
        ::engine::SheetView view = ws.view();
        // Only the row changes; the column of the same cell keeps its value, and the check above
        // has already bounded the row.
        view.pane_cell.row = row;
        ws.set_view(view);
    });
}

int32_t panes_get_column(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<PanesObject>(self)->worksheet().view().pane_cell.column; });
}

void panes_set_column(void* self, int32_t column) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<PanesObject>(self)->worksheet();
        ::engine::check_column(column);
        ::engine::SheetView view = ws.view();
        // The counterpart of panes_set_row: the column alone is replaced in a copy of the view,
        // which set_view then takes.
        view.pane_cell.column = column;
        ws.set_view(view);
    });
}

// The active pane as a RectangleAlignmentType value: BottomLeft (1), BottomRight (2), TopLeft (7) or
// TopRight (8); where the window has no such pane, the one beside the split that it has.
constexpr std::pair<int32_t, ::engine::Pane> kPaneAlignments[] = {
    {2, ::engine::Pane::BottomRight},
    {8, ::engine::Pane::TopRight},
    {1, ::engine::Pane::BottomLeft},
    {7, ::engine::Pane::TopLeft},
};

int32_t panes_get_active(void* self) {
    // TopLeft (7) serves both as the fallback of a failed call and as the answer for a pane not in
    // the table.
    return call<int32_t>(7, [&] {
        // This asks pane() and not the active_pane field that the setter writes, so a pane the
        // window lacks can be set and then read back as another.
        const ::engine::Pane pane = receiver_as<PanesObject>(self)->worksheet().view().pane();
        for (const auto& [value, p] : kPaneAlignments)
            if (p == pane)
                return value;
        return 7;
    });
}

void panes_set_active(void* self, int32_t value) {
    call_void([&] {
        ::engine::Worksheet& ws = receiver_as<PanesObject>(self)->worksheet();
        ::engine::SheetView view = ws.view();
        // Only the four codes in the table are accepted. A match stores the pane and returns from
        // inside the loop, so the error below is reached just for other codes, such as 3, with the
        // sheet's view unchanged.
        for (const auto& [code, pane] : kPaneAlignments)
            if (code == value) {
                view.active_pane = pane;
                ws.set_view(view);
                return;
            }
        throw_argument(
            "The active pane must be RectangleAlignmentType.BottomLeft (1), BottomRight (2), TopLeft (7) "
            "or TopRight (8), not " +
            std::to_string(value) + ". (Parameter 'value')");
    });
}

const EngineClass<api::PaneCollection::type> kPanes = {
    ENGINE_METHOD(api::PaneCollection::get_AcitvePaneType, panes_get_active),
    ENGINE_METHOD(api::PaneCollection::set_AcitvePaneType, panes_set_active),
    ENGINE_METHOD(api::PaneCollection::get_FirstVisibleRowOfBottomPane, panes_get_row),
    ENGINE_METHOD(api::PaneCollection::set_FirstVisibleRowOfBottomPane, panes_set_row),
    ENGINE_METHOD(api::PaneCollection::get_FirstVisibleColumnOfRightPane, panes_get_column),
    ENGINE_METHOD(api::PaneCollection::set_FirstVisibleColumnOfRightPane, panes_set_column),
};

// SheetType: every sheet of the engine is a worksheet (1).
int32_t worksheet_get_type(void* self) {
    return call<int32_t>(1, [&] {
        // The answer is constant, but the sheet is still fetched so that an object whose sheet()
        // raises does not report a type.
        receiver_as<WorksheetObject>(self)->sheet();
        return 1;
    });
}

void worksheet_set_type(void* self, int32_t value) {
    call_void([&] {
        receiver_as<WorksheetObject>(self)->sheet();
        enum_arg(value, "Orvane.Tabrix.SheetType", "value");
        // Setting Worksheet (1) is accepted and changes nothing; the other sheet types raise.
        if (value != 1)
            throw_not_supported("A worksheet cannot become a sheet of another type.");
    });
}

// ---- visibility, order, copies ------------------------------------------------------------------

int32_t worksheet_get_visibility_type(void* self) {
    return call<int32_t>(0, [&] {
        // The engine's number goes out as it is, so SheetVisibility has to keep the same numbering
        // as VisibilityType.
        return static_cast<int32_t>(receiver_as<WorksheetObject>(self)->sheet().visibility());
    });
}

void worksheet_set_visibility_type(void* self, int32_t value) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        // The check has to stand before the cast, because static_cast would accept an integer that
        // names no visibility.
        enum_arg(value, "Orvane.Tabrix.VisibilityType", "value");
        ws->sheet().set_visibility(static_cast<::engine::SheetVisibility>(value));
    });
}

bool worksheet_get_is_visible(void* self) {
    return call<bool>(false, [&] {
        // Just the Visible state counts as true; a sheet hidden in whatever way reads as false.
        return receiver_as<WorksheetObject>(self)->sheet().visibility() == ::engine::SheetVisibility::Visible;
    });
}

void worksheet_set_is_visible(void* self, bool visible) {
    call_void([&] {
        // False always means plain Hidden; setting another state takes the visibility type setter.
        receiver_as<WorksheetObject>(self)->sheet().set_visibility(visible ? ::engine::SheetVisibility::Visible
                                                                           : ::engine::SheetVisibility::Hidden);
    });
}

// SetVisible(is_visible, ignore_error): hiding the last visible sheet raises unless errors are ignored.
void worksheet_set_visible(void* self, bool visible, bool ignore_error) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        // The receiver is resolved outside the try, so ignore_error does not hide a wrong one.
        // Only engine errors are caught, and the bare throw passes the original on.
        try {
            ws->sheet().set_visibility(visible ? ::engine::SheetVisibility::Visible : ::engine::SheetVisibility::Hidden);
        } catch (const ::engine::EngineError&) {
            if (!ignore_error)
                throw;
        }
    });
}

void worksheet_move_to(void* self, int32_t index) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        ::engine::Workbook& wb = ws->sheet().workbook();
        // The target is a position among the existing sheets: with three sheets 0 to 2 are valid,
        // and 3 is refused even though it would be the end.
        if (index < 0 || static_cast<size_t>(index) >= wb.sheet_count())
            throw_index_out_of_range("index");
        // The sheet's present position is read at the moment of the move, as earlier moves or
        // removals may have shifted it.
        wb.move_sheet(static_cast<size_t>(ws->sheet().index()), static_cast<size_t>(index));
    });
}

// Copy(source): this sheet takes the content and the window state of the source (of any workbook).
void copy_sheet_from(WorksheetObject& ws, void* source) {
    auto from = argument_as<WorksheetObject>(source, "sourceSheet");
    // Copying a sheet onto itself ends here, so copy_from does not read from the object it is
    // overwriting.
    if (from.get() == &ws)
        return;
    ws.sheet().copy_from(from->sheet());
}

void worksheet_copy(void* self, void* source) {
    call_void([&] { copy_sheet_from(*receiver_as<WorksheetObject>(self), source); });
}

void worksheet_copy_with_options(void* self, void* source, void* options) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        // Null options are allowed. Others are checked only for being a CopyOptions; nothing is
        // read from them, so the copy is the same as without.
        if (options != nullptr)
            receiver_as<clr::Object>(options, type_index("Orvane.Tabrix.CopyOptions"));
        copy_sheet_from(*ws, source);
    });
}

// The auto-fit, filter, settings and view tables bind to this same Worksheet type, so a member
// missing here may be bound in one of those.
const EngineClass<api::Worksheet::type> kWorksheet = {
    ENGINE_METHOD(api::Worksheet::get_Name, worksheet_get_name),
    ENGINE_METHOD(api::Worksheet::set_Name, worksheet_set_name),
    ENGINE_METHOD(api::Worksheet::get_Index, worksheet_get_index),
    ENGINE_METHOD(api::Worksheet::get_Duvov, worksheet_get_cells),
    ENGINE_METHOD(api::Worksheet::get_Workbook, worksheet_get_workbook),
    ENGINE_METHOD(api::Worksheet::call_000_FreezePanes, worksheet_freeze_panes),
    ENGINE_METHOD(api::Worksheet::call_001_FreezePanes, worksheet_freeze_panes_at),
    ENGINE_METHOD(api::Worksheet::call_000_UnFreezePanes, worksheet_unfreeze_panes),
    ENGINE_METHOD(api::Worksheet::call_000_GetFreezedPanes, worksheet_get_freezed_panes),
    ENGINE_METHOD(api::Worksheet::get_PaneState, worksheet_get_pane_state),
    ENGINE_METHOD(api::Worksheet::call_000_GetPanes, worksheet_get_panes),
    ENGINE_METHOD(api::Worksheet::call_000_Split, worksheet_split),
    ENGINE_METHOD(api::Worksheet::call_000_RemoveSplit, worksheet_remove_split),
    ENGINE_METHOD(api::Worksheet::get_Type, worksheet_get_type),
    ENGINE_METHOD(api::Worksheet::set_Type, worksheet_set_type),
    ENGINE_METHOD(api::Worksheet::get_VisibilityType, worksheet_get_visibility_type),
    ENGINE_METHOD(api::Worksheet::set_VisibilityType, worksheet_set_visibility_type),
    ENGINE_METHOD(api::Worksheet::get_IsVisible, worksheet_get_is_visible),
    ENGINE_METHOD(api::Worksheet::set_IsVisible, worksheet_set_is_visible),
    ENGINE_METHOD(api::Worksheet::call_000_SetVisible, worksheet_set_visible),
    ENGINE_METHOD(api::Worksheet::call_000_MoveTo, worksheet_move_to),
    ENGINE_METHOD(api::Worksheet::call_000_Copy, worksheet_copy),
    ENGINE_METHOD(api::Worksheet::call_001_Copy, worksheet_copy_with_options),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
