// The cell model's shared parts: CellArea values, typed array arguments, cell copies, and the row,
// column, name, hyperlink and comment objects with their collections.
#include "engine_cells.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "engine/ascii.h"
#include "generic_array_impl.h"

namespace interop {
namespace bridge {

// ---- CellArea -----------------------------------------------------------------------------------
// CellArea values are objects of the default model (boxed values keeping their four fields); their
// fields are read and written through the default accessors, so values made by either side agree.

namespace {

using FieldGet = int32_t (*)(void*);
using FieldSet = void (*)(void*, int32_t);

// Both tables use one order of fields: 0 is the start row, 1 the start column, 2 the end row and 3
// the end column. cell_area_fields, new_cell_area and cell_area_compare_to all index by these
// numbers, so a change of order here must be made in each of them.
struct CellAreaAccess {
    FieldGet get[4] = {};
    FieldSet set[4] = {};
    CellAreaAccess()
        : get{default_delegate(api::CellArea::get_StartRow), default_delegate(api::CellArea::get_StartColumn),
              default_delegate(api::CellArea::get_EndRow), default_delegate(api::CellArea::get_EndColumn)},
          set{default_delegate(api::CellArea::set_StartRow), default_delegate(api::CellArea::set_StartColumn),
              default_delegate(api::CellArea::set_EndRow), default_delegate(api::CellArea::set_EndColumn)} {
        // All eight accessors are tested once, while the tables are filled, so that field() and
        // new_cell_area can call through them without a null test of their own.
        for (int i = 0; i < 4; ++i)
            if (get[i] == nullptr || set[i] == nullptr)
                throw std::logic_error("CellArea accessors are missing");
    }
};

// The tables are built at the first call, not while the program loads. If the constructor throws,
// the static stays unset and the next call tries again.
const CellAreaAccess& access() {
    static const CellAreaAccess instance;
    return instance;
}

// A handle released when the scope ends.
struct ScopedHandle {
    // The struct owns this handle and frees it in the destructor. A copy would free it a second
    // time, so keep it a local variable of the scope that needs the handle.
    void* handle;
    explicit ScopedHandle(clr::ObjectRef object) : handle(clr::new_handle(std::move(object))) {}
    ~ScopedHandle() {
        if (handle != nullptr)
            clr::free_handle(handle);
    }
};

// The default accessors report a failure through the exception callback; none is expected for a
// live CellArea, so the fields are read as they come.
int32_t field(void* handle, int i) { return access().get[i](handle); }

}  // namespace

// Reads a CellArea argument into four plain integers. The default accessors take a handle, so the
// object is found first, its type checked, and a temporary handle made for the reads. The numbers
// come back as stored, with no check of order or range; area_arg passes them on to make_area.
CellAreaFields cell_area_fields(const VariantArg* value, const char* parameter) {
    if (value == nullptr)
        throw_argument_null(parameter);
    // An area may arrive as an object or as a struct, and in both forms the payload leads to the
    // object. Any other code, or an empty payload, is reported in the same way as a null argument.
    if ((value->code != kClrObject && value->code != kClrStruct) || value->payload == nullptr)
        throw_argument_null(parameter);
    static const clr::Type* const type = bound_type("Orvane.Tabrix.CellArea");
    clr::ObjectRef object = clr::target_of(value->payload);
    // The type is tested before any accessor runs, since the accessors are meant for a CellArea
    // alone.
    if (!object->type()->is_assignable_to(type))
        model::throw_invalid_cast(object->type(), type);
    // From here the handle is released on every way out, also when a later line throws.
    ScopedHandle handle(object);
    CellAreaFields out;
    out.start_row = field(handle.handle, 0);
    out.start_column = field(handle.handle, 1);
    out.end_row = field(handle.handle, 2);
    out.end_column = field(handle.handle, 3);
    return out;
}

::engine::Area area_arg(const VariantArg* value, const char* parameter) {
    CellAreaFields f = cell_area_fields(value, parameter);
    return ::engine::make_area(f.start_row, f.start_column, f.end_row, f.end_column);
}

// Makes a new CellArea object and fills it through the same accessors that read it. The handle
// goes to the caller, so it is a plain pointer here and not a ScopedHandle, which would free it on
// return.
void* new_cell_area(const CellAreaFields& fields) {
    static const model::TypeIndex type = type_index("Orvane.Tabrix.CellArea");
    clr::ObjectRef object = model::make_object(type);
    void* handle = clr::new_handle(object);
    const CellAreaAccess& a = access();
    a.set[0](handle, fields.start_row);
    a.set[1](handle, fields.start_column);
    a.set[2](handle, fields.end_row);
    a.set[3](handle, fields.end_column);
    return handle;
}

// The engine names the corners first and last where CellArea says start and end; this overload
// only maps the one onto the other and leaves the making to the overload above.
void* new_cell_area(const ::engine::Area& area) {
    CellAreaFields f;
    f.start_row = area.first_row;
    f.start_column = area.first_column;
    f.end_row = area.last_row;
    f.end_column = area.last_column;
    return new_cell_area(f);
}

::engine::Area sized_area(int32_t first_row, int32_t first_column, int32_t total_rows, int32_t total_columns) {
    // The counts are tested here so that the error names the API's parameter and the value given.
    // Rows come first: with 0 rows and 0 columns the error is about totalRows. The first row and
    // column are passed on untested.
    if (total_rows < 1)
        throw_out_of_range("totalRows", "The number of rows must be at least 1, not " + std::to_string(total_rows) + ".");
    if (total_columns < 1)
        throw_out_of_range("totalColumns",
                           "The number of columns must be at least 1, not " + std::to_string(total_columns) + ".");
    return ::engine::area_from_size(first_row, first_column, total_rows, total_columns);
}

// ---- typed arrays -------------------------------------------------------------------------------

std::vector<clr::ObjectRef> array_items(const VariantArg* value, const char* element_clr_name, bool& present) {
    // The element's tag is found by comparing names along the table, so element_clr_name must be
    // spelled exactly as it is there.
    const generic::ElementTag* tag = nullptr;
    for (size_t i = 0; i < generic::kElementTagCount; ++i)
        if (std::strcmp(generic::kElementTags[i].clr_name, element_clr_name) == 0) {
            tag = &generic::kElementTags[i];
            break;
        }
    // The name comes from the bridge's own code, not from the user, so a missing tag is raised as
    // a programming error and not as a bad argument.
    if (tag == nullptr)
        throw std::logic_error(std::string("no element tag for ") + element_clr_name);
    // `present` tells a null argument from an empty array: null gives an empty list and false, an
    // array of no items gives an empty list and true. It is set first, so each early return leaves
    // it false.
    present = false;
    if (value == nullptr)
        return {};
    clr::ObjectRef array = generic::array_from_argument(*tag, value);
    if (!array)
        return {};
    // The conversion can yield an array of another kind than TypedArray, which has no objects() to
    // read; that is refused as a bad argument.
    auto typed = std::dynamic_pointer_cast<generic::TypedArray>(array);
    if (!typed)
        throw_argument("The array is not an array of " + std::string(element_clr_name) + ".");
    present = true;
    return typed->objects();
}

// ---- cells --------------------------------------------------------------------------------------

void* cell_handle(SheetBoundObject& owner, int32_t row, int32_t column) {
    return handle_of(CellObject::make(owner.root(), owner.sheet_ref(), row, column));
}

// Each call makes a new RangeObject, which shares ownership of the sheet with the owner.
void* range_handle(SheetBoundObject& owner, const ::engine::Area& area) {
    return handle_of(std::make_shared<RangeObject>(owner.root(), owner.sheet_ref(), area));
}

std::shared_ptr<WorksheetObject> worksheet_of(SheetBoundObject& owner) {
    // The result is dropped: the call stands first so that whatever sheet() throws is thrown
    // before the sheet is looked up in the root. The functions below that find a sheet's
    // collections do the same.
    owner.sheet();
    return owner.root().worksheet(owner.sheet_ref());
}

// ---- rows and columns ---------------------------------------------------------------------------

RowObject::RowObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t row)
    : SheetBoundObject(bound_type_of<RowObject>(), root, false, std::move(sheet)), m_row(row) {
    ::engine::check_row(row);
}
RowObject::~RowObject() = default;

// Two objects are equal when they name the same row of the same sheet, even if they were made by
// separate calls. The sheet is compared by its pointer, not by its name.
bool RowObject::equals(const clr::Object& other) const {
    auto row = dynamic_cast<const RowObject*>(&other);
    return row != nullptr && row->sheet_ref() == sheet_ref() && row->m_row == m_row;
}

int32_t RowObject::hash_code() const {
    // Uses the same sheet pointer and row as equals(), so equal rows hash alike. The
    // multiplication spreads neighbouring rows apart; row 0 adds nothing and leaves the hash of
    // the sheet pointer.
    size_t h = std::hash<const void*>()(sheet_ref().get()) ^ (static_cast<size_t>(m_row) * 2654435761u);
    return clr_hash_fold(h);
}

ColumnObject::ColumnObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t column)
    : SheetBoundObject(bound_type_of<ColumnObject>(), root, false, std::move(sheet)), m_column(column) {
    ::engine::check_column(column);
}
ColumnObject::~ColumnObject() = default;

bool ColumnObject::equals(const clr::Object& other) const {
    auto column = dynamic_cast<const ColumnObject*>(&other);
    return column != nullptr && column->sheet_ref() == sheet_ref() && column->m_column == m_column;
}

int32_t ColumnObject::hash_code() const {
    // The factor differs from the one for rows, which keeps most rows and columns of equal index
    // apart. The added 7 lets column 0 change the hash too: column 0 mixes in 7, column 1 mixes in
    // 40510.
    size_t h = std::hash<const void*>()(sheet_ref().get()) ^ (static_cast<size_t>(m_column) * 40503u + 7);
    return clr_hash_fold(h);
}

RowCollectionObject::RowCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bound_type_of<RowCollectionObject>(), root, true, std::move(sheet)) {}
RowCollectionObject::~RowCollectionObject() = default;

std::vector<int32_t> RowCollectionObject::present_rows() const { return sheet().present_rows(); }

ColumnCollectionObject::ColumnCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bound_type_of<ColumnCollectionObject>(), root, true, std::move(sheet)) {}
ColumnCollectionObject::~ColumnCollectionObject() = default;

const clr::Type* ColumnCollectionObject::element_type() const { return bound_type(ColumnObject::kClrName); }
// Counts the lines that the sheet's column infos hold, not the columns of the grid, so a position
// in this collection is not a column index.
size_t ColumnCollectionObject::size() const { return size_t(sheet().column_infos().line_count()); }

clr::ObjectRef ColumnCollectionObject::at(size_t index) const {
    // Turns a position into a column index: if the second line held is column 5, at(1) gives the
    // object of column 5. An index above kMaxColumn becomes -1 before it is cast to a signed
    // number, and so shares the error with a position for which line_at returns a negative value.
    const int32_t column = index > size_t(::engine::kMaxColumn) ? -1 : sheet().column_infos().line_at(int64_t(index));
    if (column < 0)
        throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    // at() is const, while root() is asked of a non-const object to make the item; the collection
    // itself is not changed.
    auto self = const_cast<ColumnCollectionObject*>(this);
    return std::make_shared<ColumnObject>(self->root(), sheet_ref(), column);
}

// This and the next three are the writing operations of a list. Columns are fixed by their
// indexes, so each one throws and, where there is another way, names the call to use.
void ColumnCollectionObject::set(size_t, clr::ObjectRef) {
    throw_not_supported("Columns cannot be set in the collection; use get_column_by_index.");
}
void ColumnCollectionObject::insert(size_t, clr::ObjectRef) {
    throw_not_supported("Columns cannot be inserted as objects; use Duvov.insert_columns.");
}

void ColumnCollectionObject::remove_at(size_t) {
    throw_not_supported("Columns are removed with Duvov.delete_columns.");
}

void ColumnCollectionObject::reorder(const std::vector<size_t>&) {
    throw_not_supported("Columns keep the order of their indexes.");
}

// The key joins the sheet's pointer with the collection's type, so that the row and the column
// collection of one sheet get separate entries in the root.
std::shared_ptr<RowCollectionObject> rows_of(SheetBoundObject& owner) {
    const clr::Type* type = bound_type_of<RowCollectionObject>();
    owner.sheet();
    const auto& sheet = owner.sheet_ref();
    // The factory captures `owner` and `sheet` by reference, so it may run only within this call
    // to part(), not be kept for later.
    return owner.root().part<RowCollectionObject>(PartKey(sheet.get(), type, 0),
                                                  [&] { return new RowCollectionObject(owner.root(), sheet); });
}

std::shared_ptr<ColumnCollectionObject> columns_of(SheetBoundObject& owner) {
    const clr::Type* type = bound_type_of<ColumnCollectionObject>();
    owner.sheet();
    const auto& sheet = owner.sheet_ref();
    return owner.root().part<ColumnCollectionObject>(PartKey(sheet.get(), type, 0),
                                                     [&] { return new ColumnCollectionObject(owner.root(), sheet); });
}

// ---- names --------------------------------------------------------------------------------------

NameObject::NameObject(WorkbookObject& root, std::string text, int scope_sheet, size_t index)
    : EngineObject(bound_type_of<NameObject>(), root, false),
      m_text(std::move(text)),
      m_scope_id(scope_sheet < 0 ? -1 : root.engine().sheet(static_cast<size_t>(scope_sheet)).id()),
      m_index(index) {}

// The constructor turned the sheet's index into its id; this turns the id back into the index the
// sheet has now, so the name stays with its sheet when sheets move. A scope of the whole workbook
// is -1 in both forms.
int NameObject::scope_sheet() const {
    if (m_scope_id < 0)
        return -1;
    ::engine::Worksheet* sheet = book().sheet_by_id(m_scope_id);
    if (sheet == nullptr)
        throw_invalid_operation("The name \"" + m_text + "\" has been removed with its worksheet.");
    return sheet->index();
}
NameObject::~NameObject() = default;

// m_index is only a hint at where the name stood last, since the list can change under this
// object. If the hint was 3 and an earlier name is removed, slot 3 no longer matches, the search
// finds the name at 2, and 2 becomes the new hint.
size_t NameObject::index() const {
    ::engine::Workbook& wb = book();
    // The list may have become shorter than the hint, so the bound is tested before the slot is
    // read.
    if (m_index < wb.name_count()) {
        const ::engine::DefinedName& known = wb.name(m_index);
        // Both scope and text must match, as the same text may be defined once for the workbook
        // and again for a sheet. Case is ignored for ASCII letters: "Total" matches "TOTAL".
        if (known.scope_sheet_id == m_scope_id && ::engine::ascii_equal_ignoring_case(m_text, known.name))
            return m_index;
    }
    // find_name takes the sheet's index, not its id. For a name whose sheet is gone, scope_sheet()
    // throws first, so the error speaks of the worksheet.
    long found = wb.find_name(m_text, scope_sheet());
    if (found < 0)
        throw_invalid_operation("The name \"" + m_text + "\" has been removed.");
    // The hint is replaced only after a successful search.
    m_index = static_cast<size_t>(found);
    return m_index;
}

void NameObject::check_usable() const {
    EngineObject::check_usable();
    // Called for its exception when the name can no longer be found; as a side effect it also
    // refreshes the hint.
    index();
}

// Compares workbook, scope and text, and leaves out m_index, which may be stale in one of the two.
// No lookup is made, so names already removed can still be compared.
bool NameObject::equals(const clr::Object& other) const {
    auto name = dynamic_cast<const NameObject*>(&other);
    if (name == nullptr || &name->root() != &root() || name->m_scope_id != m_scope_id)
        return false;
    return ::engine::ascii_equal_ignoring_case(name->m_text, m_text);
}

int32_t NameObject::hash_code() const {
    // Adding 1 turns the workbook scope, -1, into 0 before the cast to an unsigned type.
    size_t h = std::hash<const void*>()(&root()) + static_cast<size_t>(m_scope_id + 1);
    // Letters are lowered first because equals() ignores case: "Total" and "TOTAL" must give one
    // hash. The cast through unsigned char keeps each byte between 0 and 255.
    for (char c : m_text)
        h = h * 31u + static_cast<size_t>(static_cast<unsigned char>(::engine::ascii_lower(c)));
    return clr_hash_fold(h);
}

NameCollectionObject::NameCollectionObject(WorkbookObject& root) : EngineObject(bound_type_of<NameCollectionObject>(), root, true) {}
NameCollectionObject::~NameCollectionObject() = default;

// The workbook stores the scope as a sheet id while NameObject's constructor takes a sheet index,
// so the id is translated here and turned back there.
std::shared_ptr<NameObject> NameCollectionObject::name_at(size_t index) const {
    ::engine::Workbook& wb = book();
    if (index >= wb.name_count())
        throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    const ::engine::DefinedName& name = wb.name(index);
    int scope = -1;
    if (name.scope_sheet_id >= 0)
        if (::engine::Worksheet* sheet = wb.sheet_by_id(name.scope_sheet_id))
            scope = sheet->index();
    // The position is handed over as the first hint, so index() can confirm it without a search
    // while the list is unchanged.
    return std::make_shared<NameObject>(const_cast<NameCollectionObject*>(this)->root(), name.name, scope, index);
}

const clr::Type* NameCollectionObject::element_type() const { return bound_type(NameObject::kClrName); }
size_t NameCollectionObject::size() const { return book().name_count(); }
clr::ObjectRef NameCollectionObject::at(size_t index) const { return name_at(index); }

void NameCollectionObject::set(size_t, clr::ObjectRef) {
    throw_not_supported("Names cannot be set in the collection; use add.");
}
void NameCollectionObject::insert(size_t, clr::ObjectRef) {
    throw_not_supported("Names cannot be inserted as objects; use add.");
}
// Names after the removed one move down a place. NameObjects already handed out cope with that,
// because index() checks its hint and searches again.
void NameCollectionObject::remove_at(size_t index) {
    if (index >= size())
        throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    book().remove_name(index);
}
void NameCollectionObject::reorder(const std::vector<size_t>&) {
    throw_not_supported("Names keep the order the workbook gives them.");
}

std::shared_ptr<NameCollectionObject> names_of(WorkbookObject& root) {
    const clr::Type* type = bound_type_of<NameCollectionObject>();
    // Names belong to the workbook and not to a sheet, hence the null sheet in the key.
    return root.part<NameCollectionObject>(PartKey(nullptr, type, 0), [&] { return new NameCollectionObject(root); });
}

// ---- hyperlinks and comments --------------------------------------------------------------------

SheetItemObject::SheetItemObject(const char* clr_name, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
                                 size_t position)
    : SheetBoundObject(bound_type(clr_name), root, false, std::move(sheet)), m_position(position) {}

// The base check comes first, before the sheet's list is read. An item is known by its position
// alone: with three items position 2 is usable, and once the list has two it is refused.
void SheetItemObject::check_usable() const {
    SheetBoundObject::check_usable();
    if (m_position >= list_size(*sheet_ref()))
        throw_invalid_operation(std::string("The ") + what() + " has been removed.");
}

// The types are compared because hyperlinks and comments share this base class, and a hyperlink
// and a comment can have the same position on the same sheet.
bool SheetItemObject::equals(const clr::Object& other) const {
    auto item = dynamic_cast<const SheetItemObject*>(&other);
    return item != nullptr && item->type() == type() && item->sheet_ref() == sheet_ref() &&
           item->m_position == m_position;
}

int32_t SheetItemObject::hash_code() const {
    // The type is left out, so the first hyperlink and the first comment of a sheet hash alike;
    // that is allowed, as equals() tells them apart. Position 0 mixes in 13, position 1 mixes in
    // 990.
    size_t h = std::hash<const void*>()(sheet_ref().get()) ^ (m_position * 977u + 13u);
    return clr_hash_fold(h);
}

HyperlinkObject::HyperlinkObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position)
    : SheetItemObject(kClrName, root, std::move(sheet), position) {}
HyperlinkObject::~HyperlinkObject() = default;

CommentObject::CommentObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position)
    : SheetItemObject(kClrName, root, std::move(sheet), position) {}
CommentObject::~CommentObject() = default;

namespace {
// Shared by both collections below for reading and removing. An empty list refuses every index,
// since even 0 is not below a size of 0.
void check_index(size_t index, size_t size) {
    if (index >= size)
        throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}
}  // namespace

HyperlinkCollectionObject::HyperlinkCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bound_type_of<HyperlinkCollectionObject>(), root, true, std::move(sheet)) {}
HyperlinkCollectionObject::~HyperlinkCollectionObject() = default;

const clr::Type* HyperlinkCollectionObject::element_type() const { return bound_type(HyperlinkObject::kClrName); }
size_t HyperlinkCollectionObject::size() const { return sheet().hyperlinks().size(); }
// Makes a new object at each call; two objects for the same position are still equal through
// SheetItemObject::equals.
clr::ObjectRef HyperlinkCollectionObject::at(size_t index) const {
    check_index(index, size());
    return std::make_shared<HyperlinkObject>(const_cast<HyperlinkCollectionObject*>(this)->root(), sheet_ref(), index);
}
void HyperlinkCollectionObject::set(size_t, clr::ObjectRef) {
    throw_not_supported("Hyperlinks cannot be set in the collection; use add.");
}
void HyperlinkCollectionObject::insert(size_t, clr::ObjectRef) {
    throw_not_supported("Hyperlinks cannot be inserted as objects; use add.");
}
// The index is tested before the engine is called, so a bad one gives the list's own out-of-range
// error and leaves the hyperlinks as they were.
void HyperlinkCollectionObject::remove_at(size_t index) {
    check_index(index, size());
    sheet().remove_hyperlink(index);
}
void HyperlinkCollectionObject::clear() { sheet().clear_hyperlinks(); }
void HyperlinkCollectionObject::reorder(const std::vector<size_t>&) {
    throw_not_supported("Hyperlinks keep the order they were added in.");
}

CommentCollectionObject::CommentCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bound_type_of<CommentCollectionObject>(), root, true, std::move(sheet)) {}
CommentCollectionObject::~CommentCollectionObject() = default;

const clr::Type* CommentCollectionObject::element_type() const { return bound_type(CommentObject::kClrName); }
size_t CommentCollectionObject::size() const { return sheet().comments().size(); }
clr::ObjectRef CommentCollectionObject::at(size_t index) const {
    check_index(index, size());
    return std::make_shared<CommentObject>(const_cast<CommentCollectionObject*>(this)->root(), sheet_ref(), index);
}
void CommentCollectionObject::set(size_t, clr::ObjectRef) {
    throw_not_supported("Comments cannot be set in the collection; use add.");
}
void CommentCollectionObject::insert(size_t, clr::ObjectRef) {
    throw_not_supported("Comments cannot be inserted as objects; use add.");
}
void CommentCollectionObject::remove_at(size_t index) {
    check_index(index, size());
    sheet().remove_comment(index);
}
void CommentCollectionObject::reorder(const std::vector<size_t>&) {
    throw_not_supported("Comments keep the order they were added in.");
}

std::shared_ptr<HyperlinkCollectionObject> hyperlinks_of(SheetBoundObject& owner) {
    const clr::Type* type = bound_type_of<HyperlinkCollectionObject>();
    owner.sheet();
    const auto& sheet = owner.sheet_ref();
    return owner.root().part<HyperlinkCollectionObject>(
        PartKey(sheet.get(), type, 0), [&] { return new HyperlinkCollectionObject(owner.root(), sheet); });
}

// Differs from hyperlinks_of in the type within the key, which keeps the two collections of one
// sheet apart.
std::shared_ptr<CommentCollectionObject> comments_of(SheetBoundObject& owner) {
    const clr::Type* type = bound_type_of<CommentCollectionObject>();
    owner.sheet();
    const auto& sheet = owner.sheet_ref();
    return owner.root().part<CommentCollectionObject>(
        PartKey(sheet.get(), type, 0), [&] { return new CommentCollectionObject(owner.root(), sheet); });
}

}  // namespace bridge
}  // namespace interop

// ---- CellArea.create_cell_area ------------------------------------------------------------------

namespace interop {
namespace bridge {
namespace {

// The corners pass through make_area, as those of an area argument do in area_arg, before they are
// copied into a new CellArea.
void* create_cell_area(int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column) {
    return call<void*>(nullptr, [&] {
        return new_cell_area(::engine::make_area(start_row, start_column, end_row, end_column));
    });
}

// The start name is parsed first, so when both names are bad the error is about the start. The two
// positions then take the same way as the four numbers above.
void* create_cell_area_named(const StringArg* start_cell, const StringArg* end_cell) {
    return call<void*>(nullptr, [&] {
        ::engine::CellPos a = ::engine::parse_cell_name(text(start_cell, "startCellName"));
        ::engine::CellPos b = ::engine::parse_cell_name(text(end_cell, "endCellName"));
        return new_cell_area(::engine::make_area(a.row, a.column, b.row, b.column));
    });
}

// CompareTo(obj): areas in the order of their first cells, row first, then of their last cells;
// every area follows null, and an object of another type is refused.
int32_t cell_area_compare_to(void* self, const VariantArg* other) {
    return call<int32_t>(0, [&] {
        static const model::TypeIndex type = type_index("Orvane.Tabrix.CellArea");
        auto receiver = receiver_as<clr::Object>(self, type);
        clr::ObjectRef object = other == nullptr ? nullptr : model::from_variant(other);
        // Covers both a missing argument and a variant that holds null; the receiver then counts
        // as the greater.
        if (!object)
            return 1;
        if (!object->type()->is_assignable_to(receiver->type()))
            throw_argument("Object must be of type CellArea.");
        // `self` is already a handle that field() can read, but the other area comes as an object
        // and needs a temporary one.
        ScopedHandle handle(object);
        // The order of the fields in the tables is the order of comparison, and the first
        // difference decides. Areas (1, 1, 4, 3) and (1, 2, 2, 2) have equal start rows, then 1 is
        // less than 2, so the result is -1 whatever the ends are.
        for (int i = 0; i < 4; ++i) {
            const int32_t a = field(self, i), b = field(handle.handle, i);
            // The values are compared and not subtracted, as the difference of two far-apart
            // integers could overflow.
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    });
}

// The two overloads of CreateCellArea lead to separate functions, one for numbers and one for cell
// names. Both are entered as static and take no `self`.
const EngineClass<api::CellArea::type> kCellArea = {
    ENGINE_ANY(api::CellArea::call_000_CompareTo, cell_area_compare_to),
    ENGINE_STATIC(api::CellArea::call_000_CreateCellArea, create_cell_area),
    ENGINE_STATIC(api::CellArea::call_001_CreateCellArea, create_cell_area_named),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
