#pragma once
// The cell model over the engine: rows, columns, names, hyperlinks and comments as objects, the
// CellArea value, and the helpers the cell delegates share (the files of bridge/cells/).
//
// Rows, columns, hyperlinks and comments are views: a row or column of a sheet by index; a hyperlink
// or comment by its position in the sheet's list (a view whose entity is gone raises
// System.InvalidOperationException). A name is a view of the workbook's name by its text and
// scope, which follows a rename made through it. The collections are owned parts (one per sheet,
// or per workbook for the names) and implement interop::TypedList over the engine's lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/precedents.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {

// Every cell a sheet can hold.
constexpr ::engine::Area kWholeSheet{0, 0, ::engine::kMaxRow, ::engine::kMaxColumn};

// A Worksheet member that hands out an owned part of its sheet: one T per sheet, made on first use.
template <class T>
void* sheet_part(void* self) {
    return call<void*>(nullptr, [&] {
        WorksheetObject& ws = *receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
        return handle_of(ws.root().part<T>(PartKey(sheet.get(), bound_type_of<T>(), 0),
                                           [&] { return new T(ws.root(), sheet); }));
    });
}

// ---- CellArea -----------------------------------------------------------------------------------

// The four fields of a CellArea as they were set (no check).
struct CellAreaFields {
    int32_t start_row = 0, start_column = 0, end_row = 0, end_column = 0;
};
CellAreaFields cell_area_fields(const VariantArg* value, const char* parameter);
// A checked engine area from a CellArea argument (reversed or outside the sheet: the engine's error).
::engine::Area area_arg(const VariantArg* value, const char* parameter);
// A new handle of a CellArea value holding the fields.
void* new_cell_area(const CellAreaFields& fields);
void* new_cell_area(const ::engine::Area& area);

// An area from a first cell and its size; a count below 1 raises System.ArgumentOutOfRangeException.
::engine::Area sized_area(int32_t first_row, int32_t first_column, int32_t total_rows, int32_t total_columns);

// ---- typed array arguments ----------------------------------------------------------------------

// The elements of a typed array argument (a CLR array or a Python list or sequence read through
// the generic callbacks) whose element type has the full CLR name given; null elements stay null.
// `present` is false for a null array.
std::vector<clr::ObjectRef> array_items(const VariantArg* value, const char* element_clr_name, bool& present);

// ---- cells --------------------------------------------------------------------------------------

// A new handle of the cell object of a position.
void* cell_handle(SheetBoundObject& owner, int32_t row, int32_t column);
// A new handle of a Range over an area of the owner's sheet.
void* range_handle(SheetBoundObject& owner, const ::engine::Area& area);
// The worksheet object of a sheet-bound object.
std::shared_ptr<WorksheetObject> worksheet_of(SheetBoundObject& owner);

// What a PasteOptions argument asks of a copy (None: a paste of all). An operation other than None
// is refused (System.NotSupportedException): copies paste without one.
::engine::PasteOptions paste_options(void* options);

// ---- rows and columns ---------------------------------------------------------------------------

// Orvane.Tabrix.Row: a row of a sheet (a view; equal for the same sheet and row).
class RowObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Row";
    RowObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t row);
    ~RowObject() override;
    int32_t index() const { return m_row; }
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    int32_t m_row;
};

// Orvane.Tabrix.Column: a column of a sheet (a view).
class ColumnObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Column";
    ColumnObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t column);
    ~ColumnObject() override;
    int32_t index() const { return m_column; }
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    int32_t m_column;
};

// Orvane.Tabrix.RowCollection: the rows of a sheet that hold cells or settings (an owned part).
class RowCollectionObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.RowCollection";
    RowCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~RowCollectionObject() override;
    // The indexes of the rows that hold cells or settings, in order.
    std::vector<int32_t> present_rows() const;
};

// Orvane.Tabrix.ColumnCollection: the columns of a sheet that have settings (an owned part), a
// typed list of Column. Columns cannot be set or inserted as objects; removing one clears its settings.
class ColumnCollectionObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ColumnCollection";
    ColumnCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~ColumnCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void reorder(const std::vector<size_t>& order) override;
};

std::shared_ptr<RowCollectionObject> rows_of(SheetBoundObject& owner);
std::shared_ptr<ColumnCollectionObject> columns_of(SheetBoundObject& owner);

// ---- names --------------------------------------------------------------------------------------

// Orvane.Tabrix.Name: a defined name of the workbook (a view by text and scope; scope_sheet is a
// sheet index or -1).
class NameObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Name";
    // `index`: where the name stands in the workbook's names now, when known.
    NameObject(WorkbookObject& root, std::string text, int scope_sheet, size_t index = SIZE_MAX);
    ~NameObject() override;
    // The engine's index of the name (System.InvalidOperationException once it was removed).
    size_t index() const;
    const ::engine::DefinedName& name() const { return book().name(index()); }
    // The index of the sheet the name belongs to, -1 for a workbook name.
    int scope_sheet() const;
    void renamed(std::string text) { m_text = std::move(text); }
    void check_usable() const override;
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    std::string m_text;
    int m_scope_id;          // the sheet's id (it stays when sheets move), -1 for the workbook
    mutable size_t m_index;  // where the name was last found: names move only when others go
};

// Orvane.Tabrix.NameCollection (an owned part of the workbook): a typed list of the defined names.
class NameCollectionObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.NameCollection";
    explicit NameCollectionObject(WorkbookObject& root);
    ~NameCollectionObject() override;
    std::shared_ptr<NameObject> name_at(size_t index) const;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void reorder(const std::vector<size_t>& order) override;
};

std::shared_ptr<NameCollectionObject> names_of(WorkbookObject& root);

// ---- hyperlinks and comments --------------------------------------------------------------------

// A position in one of a sheet's lists (hyperlinks, comments).
class SheetItemObject : public SheetBoundObject {
public:
    size_t position() const { return m_position; }
    void check_usable() const override;
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

protected:
    SheetItemObject(const char* clr_name, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet,
                    size_t position);
    virtual size_t list_size(const ::engine::Worksheet& sheet) const = 0;
    virtual const char* what() const = 0;

private:
    size_t m_position;
};

// Orvane.Tabrix.Hyperlink.
class HyperlinkObject : public SheetItemObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Hyperlink";
    HyperlinkObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position);
    ~HyperlinkObject() override;
    ::engine::Hyperlink& link() const { return sheet().hyperlink(position()); }

protected:
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.hyperlinks().size(); }
    const char* what() const override { return "hyperlink"; }
};

// Orvane.Tabrix.Comment.
class CommentObject : public SheetItemObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Comment";
    CommentObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position);
    ~CommentObject() override;
    ::engine::Comment& comment() const { return sheet().comment(position()); }

protected:
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.comments().size(); }
    const char* what() const override { return "comment"; }
};

// Orvane.Tabrix.HyperlinkCollection (an owned part of a sheet).
class HyperlinkCollectionObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.HyperlinkCollection";
    HyperlinkCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~HyperlinkCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void clear() override;
    void reorder(const std::vector<size_t>& order) override;
};

// Orvane.Tabrix.CommentCollection (an owned part of a sheet).
class CommentCollectionObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.CommentCollection";
    CommentCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~CommentCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void reorder(const std::vector<size_t>& order) override;
};

std::shared_ptr<HyperlinkCollectionObject> hyperlinks_of(SheetBoundObject& owner);
std::shared_ptr<CommentCollectionObject> comments_of(SheetBoundObject& owner);

// ---- referred areas (precedents.cpp) ------------------------------------------------------------

using ::engine::formula_areas;
using ::engine::FormulaArea;

// Orvane.Tabrix.ReferredArea: an area of a sheet that a formula refers to (a view), or of a sheet
// of a linked workbook (`link` and the index of its sheet), whose values are those the link keeps;
// such an area is bound to the sheet of the formula.
class ReferredAreaObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ReferredArea";
    ReferredAreaObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, const ::engine::Area& area,
                       bool is_area, std::shared_ptr<::engine::ExternalLink> link = nullptr, int link_sheet = -1);
    ~ReferredAreaObject() override;
    const ::engine::Area& area() const { return m_area; }
    bool is_area() const { return m_is_area; }
    const ::engine::ExternalLink* link() const { return m_link.get(); }
    // The linked sheet (null when the link no longer has it).
    const ::engine::ExternalSheet* link_sheet() const {
        return m_link && m_link_sheet >= 0 && static_cast<size_t>(m_link_sheet) < m_link->sheets.size()
                   ? &m_link->sheets[static_cast<size_t>(m_link_sheet)]
                   : nullptr;
    }
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    ::engine::Area m_area;
    bool m_is_area;
    std::shared_ptr<::engine::ExternalLink> m_link;
    int m_link_sheet;
};

// Orvane.Tabrix.ReferredAreaCollection: a list of referred areas made for one call (a plain typed list).
class ReferredAreaCollectionObject : public EngineObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ReferredAreaCollection";
    ReferredAreaCollectionObject(WorkbookObject& root, std::vector<clr::ObjectRef> items);
    ~ReferredAreaCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    int order(const clr::Object& a, const clr::Object& b) const override;

private:
    std::vector<clr::ObjectRef> m_items;
};

// Orvane.Tabrix.UnionRange: several areas of one sheet handled as one (a view), made by
// WorksheetCollection.create_union_range, union and intersect (union_range.cpp).
class UnionRangeObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.UnionRange";
    UnionRangeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, std::vector<::engine::Area> areas);
    ~UnionRangeObject() override;
    const std::vector<::engine::Area>& areas() const { return m_areas; }

private:
    std::vector<::engine::Area> m_areas;
};

// Orvane.Tabrix.RangeCollection: the ranges added to a sheet's cells (an owned part, one per
// sheet; range_collection.cpp), a typed list of Range of that sheet.
class RangeCollectionObject : public SheetBoundObject, public TypedList {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.RangeCollection";
    RangeCollectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet);
    ~RangeCollectionObject() override;

    const clr::Type* element_type() const override;
    size_t size() const override;
    clr::ObjectRef at(size_t index) const override;
    void set(size_t index, clr::ObjectRef item) override;
    void insert(size_t position, clr::ObjectRef item) override;
    void remove_at(size_t index) override;
    void clear() override;
    int order(const clr::Object& a, const clr::Object& b) const override;

    // The capacity as a CLR List keeps it: 0 at first; an element added to a full list makes it 4,
    // then twice what it was; removing keeps it; it can be set to any value not below the count.
    size_t capacity() const { return m_capacity; }
    void set_capacity(size_t capacity) { m_capacity = capacity; }

private:
    // The area of a Range element of this sheet (System.ArgumentException for another sheet's).
    ::engine::Area area_of(const clr::ObjectRef& item) const;
    std::vector<::engine::Area> m_areas;
    size_t m_capacity = 0;
};

std::shared_ptr<RangeCollectionObject> ranges_of(SheetBoundObject& owner);

}  // namespace bridge
}  // namespace interop
