// A sheet's manual page breaks: Orvane.Tabrix.HorizontalPageBreakCollection and
// VerticalPageBreakCollection (owned parts, one per sheet, typed lists over the engine sheet's
// breaks, kept in order of their row or column), their elements HorizontalPageBreak and
// VerticalPageBreak (copies of one break), and Worksheet.add_page_breaks. A break given by a cell
// starts a page at the cell's row (column) and spans the whole sheet across.
#include "engine_bridge.h"
#include "engine_cells.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::PageBreak;
using ::engine::PageBreaks;

// These names serve for looking up the bound type, for checking receivers and in the error text of
// the typed lists, so all three agree on what an element is.
const char* const kHorizontal = "Orvane.Tabrix.HorizontalPageBreak";
const char* const kVertical = "Orvane.Tabrix.VerticalPageBreak";

// A value, not a view: both fields are const copies, so a later change to the sheet's list does
// not alter an object already handed out, and the object cannot change the sheet.
class PageBreakObject : public model::ModelObject, public Standalone {
public:
    PageBreakObject(bool horizontal, const PageBreak& b)
        : ModelObject(bound_type(horizontal ? kHorizontal : kVertical)), horizontal(horizontal), brk(b) {}
    // The direction counts as well: a horizontal and a vertical break with the same three numbers
    // are not equal.
    bool equals(const clr::Object& other) const override {
        auto o = dynamic_cast<const PageBreakObject*>(&other);
        return o != nullptr && o->horizontal == horizontal && o->brk == brk;
    }
    // Built from the break and its direction, which equals compares too, so equal breaks hash
    // alike. A horizontal break at 5 spanning 0 to 255 gives 155 + 0 + 255 + 1 = 411; the vertical
    // one with the same numbers gives 410.
    int32_t hash_code() const override { return brk.index * 31 + brk.start * 7 + brk.end + (horizontal ? 1 : 0); }
    const bool horizontal;
    const PageBreak brk;
};

// One class serves both directions. It stores only which one it is; the breaks themselves are read
// from the engine sheet at each call, so the list has no copy that could go stale.
class PageBreaksObject : public SheetBoundObject, public TypedList {
public:
    PageBreaksObject(bool horizontal, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(type_of(horizontal), root, true, std::move(sheet)), m_horizontal(horizontal) {}
    // Static because the constructor needs the type for its base before m_horizontal is set, and
    // because breaks_get and breaks_of need it without having an object.
    static const clr::Type* type_of(bool horizontal) {
        return bound_type(horizontal ? "Orvane.Tabrix.HorizontalPageBreakCollection"
                                     : "Orvane.Tabrix.VerticalPageBreakCollection");
    }
    bool horizontal() const { return m_horizontal; }
    // Const applies to this wrapper and not to the engine sheet: the reference is writable, and
    // remove_at and clear change the sheet through it.
    std::vector<PageBreak>& breaks() const { return sheet().page_breaks().of(m_horizontal); }
    // The number the engine returns is what the bound Add methods pass on to the caller.
    size_t add(const PageBreak& b) const { return sheet().page_breaks().add(m_horizontal, b); }

    const clr::Type* element_type() const override { return bound_type(m_horizontal ? kHorizontal : kVertical); }
    size_t size() const override { return breaks().size(); }
    // Makes a new object at each call, so reading one index twice gives two distinct objects that
    // are equal. An index past the end makes the vector's at throw.
    clr::ObjectRef at(size_t index) const override {
        return std::make_shared<PageBreakObject>(m_horizontal, breaks().at(index));
    }
    // An element set or inserted is a break of the same kind; the list keeps its order by line.
    void set(size_t index, clr::ObjectRef item) override {
        // Checked before anything else, so an item of the wrong kind is refused with the list
        // untouched.
        const PageBreak b = break_of(item);
        // The old break is taken out and the new one added on a copy, so if add throws, the sheet
        // still has its old list. The new break goes where its line belongs, not at the given
        // index: with breaks at rows 5, 10 and 20, setting index 0 to row 15 gives 10, 15, 20.
        PageBreaks copy = sheet().page_breaks();
        std::vector<PageBreak>& list = copy.of(m_horizontal);
        list.erase(list.begin() + std::ptrdiff_t(index));
        copy.add(m_horizontal, b);
        sheet().page_breaks() = std::move(copy);
    }
    // The position is ignored, since the order by line decides: inserting row 30 at position 0 of
    // a list with rows 10 and 20 puts it last.
    void insert(size_t, clr::ObjectRef item) override { add(break_of(item)); }
    void remove_at(size_t index) override { breaks().erase(breaks().begin() + std::ptrdiff_t(index)); }
    void clear() override { breaks().clear(); }

private:
    // A null item fails the cast and is refused like an object of another type. A break of the
    // other direction has the right C++ class, so its flag must be compared as well.
    PageBreak break_of(const clr::ObjectRef& item) const {
        auto b = std::dynamic_pointer_cast<PageBreakObject>(item);
        if (!b || b->horizontal != m_horizontal)
            throw_argument(std::string("The list holds only objects of type '") +
                           (m_horizontal ? kHorizontal : kVertical) + "'.");
        return b->brk;
    }
    const bool m_horizontal;
};

// The two lists of one sheet share the sheet's address in their keys; the collection type is what
// keeps them apart.
template <bool Horizontal>
void* breaks_get(void* self) {
    return call<void*>(nullptr, [&] {
        WorksheetObject& ws = *receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
        return handle_of(ws.root().part<PageBreaksObject>(PartKey(sheet.get(), PageBreaksObject::type_of(Horizontal), 0),
                                                          [&] { return new PageBreaksObject(Horizontal, ws.root(), sheet); }));
    });
}

// Checks twice: receiver_as tests the CLR type, and the cast then tests that the object behind it
// is this engine-backed class. An object that passes the first test and not the second raises the
// not-supported error.
template <bool Horizontal>
std::shared_ptr<PageBreaksObject> breaks_of(void* self) {
    auto list = std::dynamic_pointer_cast<PageBreaksObject>(
        receiver_as<EngineObject>(self, PageBreaksObject::type_of(Horizontal)).shared());
    if (!list)
        throw_not_supported("The page breaks are not backed by the engine.");
    return list;
}

// The break that starts a page at a cell: at its row (horizontal) or its column.
template <bool Horizontal>
int32_t add_at_cell(void* self, int32_t row, int32_t column) {
    return call<int32_t>(-1, [&] {
        ::engine::check_cell(row, column);
        return int32_t(breaks_of<Horizontal>(self)->add(PageBreaks::whole(Horizontal, Horizontal ? row : column)));
    });
}

// The same as add_at_cell for a caller who gives the one coordinate that counts.
template <bool Horizontal>
int32_t add_at_line(void* self, int32_t line) {
    return call<int32_t>(-1, [&] { return int32_t(breaks_of<Horizontal>(self)->add(PageBreaks::whole(Horizontal, line))); });
}

template <bool Horizontal>
int32_t add_at_name(void* self, const StringArg* cell_name) {
    return call<int32_t>(-1, [&] {
        // The name is a required argument, reported as cellName. As in add_at_cell, the coordinate
        // across the direction is dropped.
        const ::engine::CellPos cell = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return int32_t(breaks_of<Horizontal>(self)->add(PageBreaks::whole(Horizontal, Horizontal ? cell.row : cell.column)));
    });
}

// Add(row, start_column, end_column): a break at the row spanning those columns.
int32_t add_horizontal_span(void* self, int32_t row, int32_t start_column, int32_t end_column) {
    // The arguments are already in the order of PageBreak: the line, then the start and the end of
    // the span.
    return call<int32_t>(-1, [&] { return int32_t(breaks_of<true>(self)->add(PageBreak{row, start_column, end_column})); });
}

// Add(start_row, end_row, column): a break at the column spanning those rows.
int32_t add_vertical_span(void* self, int32_t start_row, int32_t end_row, int32_t column) {
    // The column comes last in the call but first in PageBreak: Add(2, 8, 3) becomes index 3,
    // start 2, end 8.
    return call<int32_t>(-1, [&] { return int32_t(breaks_of<false>(self)->add(PageBreak{column, start_row, end_row})); });
}

// Finds the element behind a getter's self, and is apart from the list's member of the same name.
// The type indexes are looked up once, and the one for the wanted direction must match, so a row
// getter does not accept a vertical break.
std::shared_ptr<PageBreakObject> break_of(void* self, bool horizontal) {
    static const model::TypeIndex h = type_index(kHorizontal), v = type_index(kVertical);
    auto b = std::dynamic_pointer_cast<PageBreakObject>(receiver_as<clr::Object>(self, horizontal ? h : v).shared());
    if (!b)
        throw_not_supported("The page break is not one a sheet's list gave.");
    return b;
}

// Direction and field are fixed at compile time. The same index field is a row for a horizontal
// break and a column for a vertical one, while start and end lie on the other axis.
template <bool Horizontal, int32_t PageBreak::*Field>
int32_t break_field(void* self) {
    return call<int32_t>(0, [&] { return break_of(self, Horizontal)->brk.*Field; });
}

// AddPageBreaks(cell): a page starts at the cell's row and at its column (a break at row or column
// 0 starts none); both are checked before either is added.
void add_page_breaks(void* self, const StringArg* cell_name) {
    call_void([&] {
        ::engine::Worksheet& sheet = receiver_as<WorksheetObject>(self)->sheet();
        // Parsed before the breaks are copied, so a bad name changes nothing.
        const ::engine::CellPos cell = ::engine::parse_cell_name(text(cell_name, "cellName"));
        PageBreaks breaks = sheet.page_breaks();
        // Rows and columns count from 0, so B1 (row 0, column 1) adds only a vertical break, and
        // A1 adds none.
        if (cell.row > 0)
            breaks.add(true, PageBreaks::whole(true, cell.row));
        if (cell.column > 0)
            breaks.add(false, PageBreaks::whole(false, cell.column));
        // Both breaks reach the sheet in one assignment; if either add throws, the sheet keeps the
        // breaks it had.
        sheet.page_breaks() = std::move(breaks);
    });
}

// clang-format off
const EngineClass<api::Worksheet::type> kWorksheetBreaks = {
    ENGINE_METHOD(api::Worksheet::get_HorizontalPageBreaks, breaks_get<true>),
    ENGINE_METHOD(api::Worksheet::get_VerticalPageBreaks, breaks_get<false>),
    ENGINE_METHOD(api::Worksheet::call_000_AddPageBreaks, add_page_breaks),
};

// The number in a call name selects the overload: 000 takes a span, 001 a line, 002 a cell as two
// integers, 003 a cell name.
const EngineClass<api::HorizontalPageBreakCollection::type> kHorizontalBreaks = {
    ENGINE_METHOD(api::HorizontalPageBreakCollection::call_000_Add, add_horizontal_span),
    ENGINE_METHOD(api::HorizontalPageBreakCollection::call_001_Add, add_at_line<true>),
    ENGINE_METHOD(api::HorizontalPageBreakCollection::call_002_Add, add_at_cell<true>),
    ENGINE_METHOD(api::HorizontalPageBreakCollection::call_003_Add, add_at_name<true>),
};

// Parallel to the horizontal table. The two span functions have the same C++ signature, so a swap
// would compile and mix up lines with spans.
const EngineClass<api::VerticalPageBreakCollection::type> kVerticalBreaks = {
    ENGINE_METHOD(api::VerticalPageBreakCollection::call_000_Add, add_vertical_span),
    ENGINE_METHOD(api::VerticalPageBreakCollection::call_001_Add, add_at_line<false>),
    ENGINE_METHOD(api::VerticalPageBreakCollection::call_002_Add, add_at_cell<false>),
    ENGINE_METHOD(api::VerticalPageBreakCollection::call_003_Add, add_at_name<false>),
};

// The extra parentheses keep the comma between the template arguments from splitting the macro's
// arguments.
const EngineClass<api::HorizontalPageBreak::type> kHorizontalBreak = {
    ENGINE_METHOD(api::HorizontalPageBreak::get_Row, (break_field<true, &PageBreak::index>)),
    ENGINE_METHOD(api::HorizontalPageBreak::get_StartColumn, (break_field<true, &PageBreak::start>)),
    ENGINE_METHOD(api::HorizontalPageBreak::get_EndColumn, (break_field<true, &PageBreak::end>)),
};

// Here index is the column, and start and end are rows, the reverse of the horizontal table.
const EngineClass<api::VerticalPageBreak::type> kVerticalBreak = {
    ENGINE_METHOD(api::VerticalPageBreak::get_Column, (break_field<false, &PageBreak::index>)),
    ENGINE_METHOD(api::VerticalPageBreak::get_StartRow, (break_field<false, &PageBreak::start>)),
    ENGINE_METHOD(api::VerticalPageBreak::get_EndRow, (break_field<false, &PageBreak::end>)),
};
// clang-format on

}  // namespace
}  // namespace bridge
}  // namespace interop
