// Defined names, hyperlinks and comments over the engine: Name and NameCollection (the workbook's
// names, reached through WorksheetCollection.names), Hyperlink and HyperlinkCollection, Comment and
// CommentCollection (a sheet's, reached through Worksheet.hyperlinks and Worksheet.comments).
#include <cmath>

#include "engine/number_format.h"
#include "engine_cells.h"
#include "engine_styles.h"

namespace interop {
namespace bridge {
namespace {

using ::engine::Area;
using ::engine::Syntax;

// ---- where the collections are reached ----------------------------------------------------------

void* worksheets_get_names(void* self) {
    return call<void*>(nullptr, [&] {
        auto list = receiver_as<WorksheetCollectionObject>(self);
        return handle_of(names_of(list->root()));
    });
}

// This table and kWorksheetsNames both serve api::WorksheetCollection: the property is bound here,
// the two GetRangeByName forms there.
const EngineClass<api::WorksheetCollection::type> kWorksheetCollectionNames = {
    ENGINE_METHOD(api::WorksheetCollection::get_Names, worksheets_get_names),
};

void* worksheet_get_hyperlinks(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(hyperlinks_of(*receiver_as<WorksheetObject>(self))); });
}
void* worksheet_get_comments(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(comments_of(*receiver_as<WorksheetObject>(self))); });
}

const EngineClass<api::Worksheet::type> kWorksheetNotes = {
    ENGINE_METHOD(api::Worksheet::get_Hyperlinks, worksheet_get_hyperlinks),
    ENGINE_METHOD(api::Worksheet::get_Comments, worksheet_get_comments),
};

// ---- the names ----------------------------------------------------------------------------------

// "Sheet1!Local" names a name of that sheet; anything else a workbook name.
std::pair<std::string, int> scoped_name(::engine::Workbook& wb, std::string text) {
    // Searching from the end keeps a '!' inside a quoted sheet name with the sheet: 'A!B'!Rate
    // splits into 'A!B' and Rate. Without any '!' the scope is -1, which the rest of the code
    // reads as the workbook.
    size_t bang = text.rfind('!');
    if (bang == std::string::npos)
        return {text, -1};
    std::string sheet_name = text.substr(0, bang);
    // 'My Sheet' becomes My Sheet before the search. The size test comes first for two reasons:
    // front and back may not be called on an empty string, which is what "!Rate" leaves here, and
    // a lone quote would otherwise count as both the opening and the closing one.
    if (sheet_name.size() >= 2 && sheet_name.front() == '\'' && sheet_name.back() == '\'')
        sheet_name = sheet_name.substr(1, sheet_name.size() - 2);
    ::engine::Worksheet* sheet = wb.find_sheet(sheet_name);
    // Add, Get and GetRangeByName all come through here, so for each of them a prefix with an
    // unknown sheet is an error, while an unknown name after a known sheet is not decided here.
    if (sheet == nullptr)
        throw_argument("There is no worksheet named \"" + sheet_name + "\".");
    return {text.substr(bang + 1), sheet->index()};
}

// Add(text): a new name that refers to nothing yet ("=#REF!") until refers_to is set.
int32_t names_add(void* self, const StringArg* value) {
    return call<int32_t>(-1, [&] {
        auto names = receiver_as<NameCollectionObject>(self);
        ::engine::Workbook& wb = names->book();
        auto scoped = scoped_name(wb, text(value, "text"));
        // The scope found by scoped_name is passed on with the bare name: "Sheet1!Rate" arrives as
        // Rate and the index of Sheet1. The result is the value add_name returns, narrowed to 32
        // bits.
        return static_cast<int32_t>(wb.add_name(scoped.first, "=#REF!", scoped.second));
    });
}

void* names_get_at(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto names = receiver_as<NameCollectionObject>(self);
        // Tested while the index is still signed; after the cast to size_t a negative one would
        // look like a very large position.
        if (index < 0)
            throw_out_of_range("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
        return handle_of(names->name_at(static_cast<size_t>(index)));
    });
}

// Get(text): the name, None when there is none.
void* names_get_named(void* self, const StringArg* value) {
    return call<void*>(nullptr, [&] {
        auto names = receiver_as<NameCollectionObject>(self);
        ::engine::Workbook& wb = names->book();
        auto scoped = scoped_name(wb, text(value, "text"));
        long index = wb.find_name(scoped.first, scoped.second);
        // The engine may answer a search in a sheet with a name of the workbook. The caller asked
        // for the sheet's own, so such a hit counts as none; for a text without a prefix it is
        // accepted. The negative index is ruled out first, before wb.name is asked. The null is
        // cast because all returns of a lambda without a stated type must agree.
        if (index < 0 || (scoped.second >= 0 && wb.name(static_cast<size_t>(index)).scope_sheet_id < 0))
            return static_cast<void*>(nullptr);
        return handle_of(names->name_at(static_cast<size_t>(index)));
    });
}

const EngineClass<api::NameCollection::type> kNameCollection = {
    ENGINE_METHOD(api::NameCollection::call_000_Add, names_add),
    ENGINE_METHOD(api::NameCollection::call_000_Get, names_get_at),
    ENGINE_METHOD(api::NameCollection::call_001_Get, names_get_named),
};

// The returned shared_ptr keeps the wrapper alive while the caller works with it, whether it sits
// in a local or is a temporary that lasts to the end of the expression.
std::shared_ptr<NameObject> name_of(void* self) { return receiver_as<NameObject>(self); }

PyRef name_get_text(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(name_of(self)->name().name); });
}
void name_set_text(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        std::string renamed = text(value, "value");
        // Order matters: the wrapper is told the new text only once the workbook has taken it. If
        // rename_name throws, the workbook's error goes out and renamed is not reached.
        name->book().rename_name(name->index(), renamed);
        name->renamed(renamed);
    });
}
// "Sheet1!Local" for a sheet's name, the text for a workbook's.
PyRef name_get_full_text(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        // A negative scope means a workbook name, which has no sheet to look up, so this return
        // also keeps the cast below from seeing a negative index.
        if (name->scope_sheet() < 0)
            return new_text(name->name().name);
        std::string sheet = name->book().sheet(static_cast<size_t>(name->scope_sheet())).name();
        // The inverse of scoped_name: a name Rate on a sheet My Sheet reads 'My Sheet'!Rate, which
        // Get splits again into the same two parts.
        return new_text(::engine::formula::quote_sheet_name(sheet) + "!" + name->name().name);
    });
}
PyRef name_get_refers_to(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        // Asks the workbook for the text instead of reading a stored string, because the same
        // definition is also given out as R1C1: $C$5 in one is R5C3 in the other.
        return new_text(name->book().refers_to(name->index(), Syntax::A1));
    });
}
void name_set_refers_to(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        // Replaces the "=#REF!" that names_add puts in a new name. The text is read as A1; a
        // caller with R1C1 text needs the other property or SetRefersTo with its flag set.
        name->book().set_refers_to(name->index(), text(value, "value"), Syntax::A1);
    });
}
PyRef name_get_r1c1_refers_to(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        return new_text(name->book().refers_to(name->index(), Syntax::R1C1));
    });
}
void name_set_r1c1_refers_to(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        name->book().set_refers_to(name->index(), text(value, "value"), Syntax::R1C1);
    });
}
PyRef name_get_refers_to_of(void* self, bool r1c1, bool) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        return new_text(name->book().refers_to(name->index(), r1c1 ? Syntax::R1C1 : Syntax::A1));
    });
}
PyRef name_get_refers_to_at(void* self, bool r1c1, bool local, int32_t, int32_t) {
    return name_get_refers_to_of(self, r1c1, local);
}
void name_set_refers_to_of(void* self, const StringArg* value, bool r1c1, bool) {
    call_void([&] {
        auto name = name_of(self);
        // One function covers both notations, so it does the work of the two property setters; the
        // error for a bad argument speaks of refersTo and not of value.
        name->book().set_refers_to(name->index(), text(value, "refersTo"), r1c1 ? Syntax::R1C1 : Syntax::A1);
    });
}
PyRef name_get_comment(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(name_of(self)->name().comment); });
}
void name_set_comment(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        std::string comment;
        // Goes through optional_text, unlike the name's text and its reference, so a comment is
        // something a name can do without.
        optional_text(value, comment);
        name->book().set_name_comment(name->index(), comment);
    });
}
bool name_get_visible(void* self) {
    return call<bool>(true, [&] { return name_of(self)->name().visible; });
}
void name_set_visible(void* self, bool visible) {
    call_void([&] {
        auto name = name_of(self);
        name->book().set_name_visible(name->index(), visible);
    });
}
// SheetIndex: 0 for a workbook name, the sheet's index + 1 for a sheet's.
int32_t name_get_sheet_index(void* self) {
    // A plain shift by one, which gives 0 only if a workbook name has a scope of exactly -1. The
    // sheet at index 0 gives 1, so a caller has to subtract 1 to get back to a sheet index.
    return call<int32_t>(0, [&] { return name_of(self)->scope_sheet() + 1; });
}
void name_set_sheet_index(void* self, int32_t) {
    call_void([&] {
        // Called for its check alone: a problem with the receiver is reported before the refusal.
        name_of(self);
        throw_not_supported("The scope of a name is fixed when it is added; add the name again with a sheet prefix.");
    });
}

// The range of the name of an index when it is made of one reference; null otherwise.
void* range_of_name(WorkbookObject& root, size_t index) {
    ::engine::Workbook& wb = root.engine();
    std::vector<std::pair<int, Area>> areas;
    // Both conditions are needed: name_areas reports whether the name could be read as areas at
    // all, and the count rules out a name made of several. After this line areas[0] exists.
    if (!wb.name_areas(index, areas) || areas.size() != 1)
        return nullptr;
    // Each entry pairs a sheet index with an area, and the sheet comes from the name's own
    // reference. A name scoped to one sheet can so give a range on another. The wrapper is made
    // anew on each call.
    return handle_of(std::make_shared<RangeObject>(root, wb.sheet_ptr(static_cast<size_t>(areas[0].first)), areas[0].second));
}

// GetRange: the range of a name made of one reference; None otherwise.
void* name_get_range(void* self) {
    return call<void*>(nullptr, [&] {
        auto name = name_of(self);
        return range_of_name(name->root(), name->index());
    });
}

// WorksheetCollection.GetRangeByName(text[, current_sheet_index, include_table]): the range of the
// name ("Sheet1!Local" for a sheet's), made of one reference; None otherwise. A text without a sheet
// takes the name of the current sheet first, then the workbook's (the engine keeps no tables).
void* range_by_name(void* self, const StringArg* value, int32_t current_sheet) {
    auto sheets = receiver_as<WorksheetCollectionObject>(self);
    ::engine::Workbook& wb = sheets->book();
    auto scoped = scoped_name(wb, text(value, "rangeName"));
    long index = -1;
    // Tried only for a text without a prefix and a sheet index that exists. Any other index, such
    // as the -1 from worksheets_range_by_name, is passed over without an error. The sign test has
    // to stand before the comparison with the unsigned sheet count.
    if (scoped.second < 0 && current_sheet >= 0 && static_cast<size_t>(current_sheet) < wb.sheet_count())
        index = wb.find_name(scoped.first, current_sheet);
    // Keeps the first hit only if it is the sheet's own name. Suppose Rate exists in the workbook
    // and on sheet 1: current sheet 1 gives the sheet's, current sheet 0 ends in this second
    // search with scope -1. For a prefixed text the first search did not run, so index is still -1
    // and the search here uses the prefix's sheet.
    if (index < 0 || wb.name(static_cast<size_t>(index)).scope_sheet_id < 0)
        index = wb.find_name(scoped.first, scoped.second);
    // The last filter: after a prefix only a name of that sheet will do, even if the engine offers
    // the workbook's name of the same text.
    if (index < 0 || (scoped.second >= 0 && wb.name(static_cast<size_t>(index)).scope_sheet_id < 0))
        return nullptr;
    return range_of_name(sheets->root(), static_cast<size_t>(index));
}
void* worksheets_range_by_name(void* self, const StringArg* value) {
    return call<void*>(nullptr, [&] { return range_by_name(self, value, -1); });
}
void* worksheets_range_by_name_in(void* self, const StringArg* value, int32_t current_sheet, bool) {
    return call<void*>(nullptr, [&] { return range_by_name(self, value, current_sheet); });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetsNames = {
    ENGINE_METHOD(api::WorksheetCollection::call_000_GetRangeByName, worksheets_range_by_name),
    ENGINE_METHOD(api::WorksheetCollection::call_001_GetRangeByName, worksheets_range_by_name_in),
};
// The flag has no effect on the result, so both GetRange forms give the same range; the wrapper
// with call sits in name_get_range.
void* name_get_range_recalculate(void* self, bool) { return name_get_range(self); }

const EngineClass<api::Name::type> kName = {
    ENGINE_METHOD(api::Name::get_Text, name_get_text),
    ENGINE_METHOD(api::Name::set_Text, name_set_text),
    ENGINE_METHOD(api::Name::get_FullText, name_get_full_text),
    ENGINE_METHOD(api::Name::get_RefersTo, name_get_refers_to),
    ENGINE_METHOD(api::Name::set_RefersTo, name_set_refers_to),
    ENGINE_METHOD(api::Name::get_R1C1RefersTo, name_get_r1c1_refers_to),
    ENGINE_METHOD(api::Name::set_R1C1RefersTo, name_set_r1c1_refers_to),
    ENGINE_METHOD(api::Name::call_000_GetRefersTo, name_get_refers_to_of),
    ENGINE_METHOD(api::Name::call_001_GetRefersTo, name_get_refers_to_at),
    ENGINE_METHOD(api::Name::call_000_SetRefersTo, name_set_refers_to_of),
    ENGINE_METHOD(api::Name::get_Comment, name_get_comment),
    ENGINE_METHOD(api::Name::set_Comment, name_set_comment),
    ENGINE_METHOD(api::Name::get_IsVisible, name_get_visible),
    ENGINE_METHOD(api::Name::set_IsVisible, name_set_visible),
    ENGINE_METHOD(api::Name::get_SheetIndex, name_get_sheet_index),
    ENGINE_METHOD(api::Name::set_SheetIndex, name_set_sheet_index),
    ENGINE_METHOD(api::Name::call_000_GetRange, name_get_range),
    ENGINE_METHOD(api::Name::call_001_GetRange, name_get_range_recalculate),
};

// ---- hyperlinks ---------------------------------------------------------------------------------

int32_t add_link(void* self, const Area& area, const StringArg* address, const StringArg* shown, const StringArg* tip) {
    // All three Add forms end here, already inside their own call wrapper. The text and the tip
    // are optional, and links_add and links_add_named pass nullptr for both, so they go through
    // optional_text into strings that start empty. The address goes through text under its own
    // name, before add_hyperlink runs, so a failure there leaves the sheet unchanged.
    auto links = receiver_as<HyperlinkCollectionObject>(self);
    std::string text_to_display, screen_tip;
    optional_text(shown, text_to_display);
    optional_text(tip, screen_tip);
    return static_cast<int32_t>(links->sheet().add_hyperlink(area, text(address, "address"), text_to_display, screen_tip));
}

int32_t links_add(void* self, int32_t row, int32_t column, int32_t rows, int32_t columns, const StringArg* address) {
    return call<int32_t>(-1, [&] { return add_link(self, sized_area(row, column, rows, columns), address, nullptr, nullptr); });
}
int32_t links_add_named(void* self, const StringArg* cell_name, int32_t rows, int32_t columns, const StringArg* address) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        // From here on the same as links_add: a named cell is only another way to give the row and
        // column, and the size still comes as counts.
        return add_link(self, sized_area(pos.row, pos.column, rows, columns), address, nullptr, nullptr);
    });
}
int32_t links_add_corners(void* self, const StringArg* first, const StringArg* last, const StringArg* address,
                          const StringArg* shown, const StringArg* tip) {
    return call<int32_t>(-1, [&] {
        ::engine::CellPos a = ::engine::parse_cell_name(text(first, "startCellName"));
        ::engine::CellPos b = ::engine::parse_cell_name(text(last, "endCellName"));
        // Corners and not counts: "B2" and "D3" name the two ends, where links_add would need 2
        // rows and 3 columns for the same cells.
        return add_link(self, ::engine::make_area(a.row, a.column, b.row, b.column), address, shown, tip);
    });
}

const EngineClass<api::HyperlinkCollection::type> kHyperlinkCollection = {
    ENGINE_METHOD(api::HyperlinkCollection::call_000_Add, links_add),
    ENGINE_METHOD(api::HyperlinkCollection::call_001_Add, links_add_named),
    ENGINE_METHOD(api::HyperlinkCollection::call_002_Add, links_add_corners),
};

PyRef link_get_address(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<HyperlinkObject>(self)->link().address); });
}
void link_set_address(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string address = text(value, "value");
        // Stored just as given. Since link_get_text can fall back to the address, a new address
        // may also change the text a link shows.
        link->link().address = address;
    });
}
// A link without a text of its own shows its cell's (files keep the text in the cell only), or its
// address in a cell without a value.
PyRef link_get_text(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto link = receiver_as<HyperlinkObject>(self);
        const ::engine::Hyperlink& l = link->link();
        // First of three sources: the link's own text, then the cell's value, then the address. A
        // text set through link_set_text therefore hides whatever the cell holds.
        if (!l.text_to_display.empty())
            return new_text(l.text_to_display);
        // A cell without a value shows the address, as a file writes it there.
        const ::engine::Cell* cell = link->sheet().find_cell(l.area.first_row, l.area.first_column);
        // The pointer is tested first, as a cell may not exist at all. A cell with a formula
        // counts as having a value even while its result is empty, so the address does not show in
        // its place. With a link over B2:C3, a B2 holding Total gives Total and a B2 without value
        // or formula gives the address.
        if (!cell || (cell->value.is_empty() && !cell->has_formula()))
            return new_text(l.address);
        return new_text(link->sheet().string_value(l.area.first_row, l.area.first_column));
    });
}
void link_set_text(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string shown;
        optional_text(value, shown);
        // Changes the link alone and leaves the cell as it was. Storing an empty text takes the
        // override away, and link_get_text goes back to the cell or the address.
        link->link().text_to_display = shown;
    });
}
PyRef link_get_tip(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<HyperlinkObject>(self)->link().screen_tip); });
}
void link_set_tip(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        std::string tip;
        optional_text(value, tip);
        link->link().screen_tip = tip;
    });
}
void* link_get_area(void* self) {
    return call<void*>(nullptr, [&] { return new_cell_area(receiver_as<HyperlinkObject>(self)->link().area); });
}
// TargetModeType: External 0, FilePath 1, Email 2, CellReference 3 (the engine's order).
int32_t link_get_type(void* self) {
    // link_type is asked at each call and its number passed on unchanged, so the engine's enum and
    // the order given above have to stay in step.
    return call<int32_t>(0, [&] { return static_cast<int32_t>(receiver_as<HyperlinkObject>(self)->link().link_type()); });
}
void link_delete(void* self) {
    call_void([&] {
        auto link = receiver_as<HyperlinkObject>(self);
        // The sheet removes by position in its list, so this wrapper's position has to be the
        // link's current one when Delete is called.
        link->sheet().remove_hyperlink(link->position());
    });
}

const EngineClass<api::Hyperlink::type> kHyperlink = {
    ENGINE_METHOD(api::Hyperlink::get_Address, link_get_address),
    ENGINE_METHOD(api::Hyperlink::set_Address, link_set_address),
    ENGINE_METHOD(api::Hyperlink::get_TextToDisplay, link_get_text),
    ENGINE_METHOD(api::Hyperlink::set_TextToDisplay, link_set_text),
    ENGINE_METHOD(api::Hyperlink::get_ScreenTip, link_get_tip),
    ENGINE_METHOD(api::Hyperlink::set_ScreenTip, link_set_tip),
    ENGINE_METHOD(api::Hyperlink::get_Area, link_get_area),
    ENGINE_METHOD(api::Hyperlink::get_LinkType, link_get_type),
    ENGINE_METHOD(api::Hyperlink::call_000_Delete, link_delete),
};

// ---- comments -----------------------------------------------------------------------------------

int32_t comments_add(void* self, int32_t row, int32_t column) {
    return call<int32_t>(-1, [&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        // Returns what add_comment gives, as a 32-bit number. Row and column are passed on
        // unchanged, in the same terms as the ones parse_cell_name produces in comments_add_named.
        return static_cast<int32_t>(comments->sheet().add_comment(row, column));
    });
}
int32_t comments_add_named(void* self, const StringArg* cell_name) {
    return call<int32_t>(-1, [&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        return static_cast<int32_t>(comments->sheet().add_comment(pos.row, pos.column));
    });
}
// RemoveAt(cell): the comment of the cell goes; System.ArgumentException when it has none.
void remove_comment_at(CommentCollectionObject& comments, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    // The list of comments is searched by cell, because callers name a cell while the engine
    // removes by position. The result is signed so that a negative value can say that there is
    // none, and it is tested before the cast to size_t below.
    long index = comments.sheet().comment_index(row, column);
    if (index < 0)
        throw_argument("Cell " + ::engine::cell_name(row, column) + " has no comment.");
    comments.sheet().remove_comment(static_cast<size_t>(index));
}
void comments_remove_named(void* self, const StringArg* cell_name) {
    call_void([&] {
        auto comments = receiver_as<CommentCollectionObject>(self);
        ::engine::CellPos pos = ::engine::parse_cell_name(text(cell_name, "cellName"));
        // Both RemoveAt forms meet in remove_comment_at, which throws and has no call wrapper
        // itself, so it must stay inside one such as this.
        remove_comment_at(*comments, pos.row, pos.column);
    });
}
void comments_remove_at(void* self, int32_t row, int32_t column) {
    call_void([&] { remove_comment_at(*receiver_as<CommentCollectionObject>(self), row, column); });
}

const EngineClass<api::CommentCollection::type> kCommentCollection = {
    ENGINE_METHOD(api::CommentCollection::call_000_Add, comments_add),
    ENGINE_METHOD(api::CommentCollection::call_001_Add, comments_add_named),
    ENGINE_METHOD(api::CommentCollection::call_000_RemoveAt, comments_remove_named),
    ENGINE_METHOD(api::CommentCollection::call_001_RemoveAt, comments_remove_at),
};

PyRef comment_get_note(void* self) {
    // The note as plain text, while comment_get_html_note renders the same string in the comment's
    // font.
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<CommentObject>(self)->comment().note); });
}
void comment_set_note(void* self, const StringArg* value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        std::string note;
        optional_text(value, note);
        // An empty note is stored like any other and the comment stays on its cell; only RemoveAt
        // takes the comment away. The font is not touched, so it also applies to the new text.
        comment->comment().note = note;
    });
}
PyRef comment_get_author(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<CommentObject>(self)->comment().author); });
}
void comment_set_author(void* self, const StringArg* value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        std::string author;
        optional_text(value, author);
        comment->comment().author = author;
    });
}
int32_t comment_get_row(void* self) {
    // The cell is read from the comment itself, not kept in the wrapper. The table for the comment
    // has no setter for row or column: in this binding the cell is chosen when the comment is
    // added.
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().cell.row; });
}
int32_t comment_get_column(void* self) {
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().cell.column; });
}
bool comment_get_visible(void* self) {
    return call<bool>(false, [&] { return receiver_as<CommentObject>(self)->comment().visible; });
}
void comment_set_visible(void* self, bool visible) {
    call_void([&] { receiver_as<CommentObject>(self)->comment().visible = visible; });
}

// The box's size: `width` and `height` in pixels (96 to the inch), the others in centimetres and
// inches, all over the points the engine keeps.
using ::engine::Comment;
using ::engine::kCommentHorizontal;
using ::engine::kCommentOrientation;
using ::engine::kCommentVertical;

// The values serve as indexes into kPointsPer and kUnitNames, so the three lists must keep the
// same order and length.
enum BoxUnit { kPixel,
               kCentimetre,
               kInch,
               kPoint };
// Points in one of each unit, in the order of BoxUnit. A pixel is 72 / 96 = 0.75 points, a
// centimetre 72 / 2.54, about 28.35. Dividing points by an entry gives the unit, multiplying goes
// back.
constexpr double kPointsPer[] = {0.75, 72 / 2.54, 72, 1};
// Used in the range error of set_box_length, so that the limit is told in the unit the caller
// works in.
constexpr const char* kUnitNames[] = {"pixels", "centimetres", "inches", "points"};

// Turns the member pointer into a word for the error text at compile time. Anything but width_pt
// is called height, so a third side would need a case of its own.
template <double Comment::*Side>
constexpr const char* side_name() { return Side == &Comment::width_pt ? "width" : "height"; }

// The comment's shape (Comment.comment_shape): the box of the same comment, a view like it, whose
// size is the comment's.
class CommentShapeObject : public SheetItemObject {
public:
    // Handed to the base constructor as the class name of the wrapper.
    static constexpr const char* kClrName = "Orvane.Tabrix.Drawing.CommentShape";
    CommentShapeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, size_t position)
        : SheetItemObject(kClrName, root, std::move(sheet), position) {}
    ::engine::Comment& comment() const { return sheet().comment(position()); }

protected:
    // Together with what, this tells the base class which list of the sheet the position belongs
    // to. It must be the list that comment() reads from, or the position would be measured against
    // the wrong length.
    size_t list_size(const ::engine::Worksheet& sheet) const override { return sheet.comments().size(); }
    // The word for the item is comment and not shape, since the thing that can go missing is the
    // comment behind the box.
    const char* what() const override { return "comment"; }
};

// O: the object the box is reached through, a comment or its shape.
template <double Comment::*Side, BoxUnit Unit, class O = CommentObject>
double box_length(void* self) {
    // The engine keeps points only, so each unit is worked out when read: 144 points are 2 inches,
    // 5.08 centimetres or 192 pixels. The division is in double and nothing is rounded here.
    return call<double>(0, [&] { return receiver_as<O>(self)->comment().*Side / kPointsPer[Unit]; });
}
// Shared by the setters in pixels, points, centimetres and inches. Side picks the width or the
// height, Unit the entry of the conversion tables, and O the wrapper class the receiver must be;
// both classes used here offer comment().
template <double Comment::*Side, BoxUnit Unit, class O = CommentObject>
void set_box_length(void* self, double value) {
    call_void([&] {
        auto comment = receiver_as<O>(self);
        // The limit is turned into the caller's unit instead of the value into points, so the same
        // number serves the test and the message. A limit of 720 points would read as 10 inches or
        // 960 pixels.
        const double most = ::engine::kCommentMaxPt / kPointsPer[Unit];
        // Written as a negated range so that NaN is refused too: it fails both comparisons, while
        // a test for value < 0 or value > most would let it pass. Both ends are allowed, so a size
        // of 0 is valid.
        if (!(value >= 0 && value <= most))
            throw_out_of_range("value", std::string("A comment's ") + side_name<Side>() + " is between 0 and " +
                                            ::engine::number_to_text(most) + " " + kUnitNames[Unit] + ", not " +
                                            ::engine::number_to_text(value) + ".");
        // 2 inches are stored as 2 * 72 = 144 points, 100 pixels as 75. Only this side changes;
        // the other side and the auto_size flag stay as they are.
        comment->comment().*Side = value * kPointsPer[Unit];
    });
}
// Pixels are whole numbers for callers, so this getter rounds to the nearest where box_length
// would give a fraction: 10 points are 13.33 pixels and read as 13. Writing that 13 back stores
// 9.75 points, so reading and setting a size in pixels can shift it slightly.
template <double Comment::*Side, class O = CommentObject>
int32_t box_pixels(void* self) {
    return call<int32_t>(0, [&] { return int32_t(std::lround(receiver_as<O>(self)->comment().*Side / kPointsPer[kPixel])); });
}
// Goes through set_box_length for the range check and the conversion. Every whole number of pixels
// is a multiple of 0.75 points, so a size set here is read back unchanged by box_pixels.
template <double Comment::*Side, class O = CommentObject>
void set_box_pixels(void* self, int32_t value) { set_box_length<Side, kPixel, O>(self, value); }

void* comment_shape_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto comment = receiver_as<CommentObject>(self);
        // The shape is built on the same root, sheet and position as the comment, and holds no
        // size of its own. A width set through the shape is therefore the width the comment
        // reports, and the other way round. Each call makes a new wrapper.
        return handle_of(std::make_shared<CommentShapeObject>(comment->root(), comment->sheet_ref(), comment->position()));
    });
}
void* shape_comment_get(void* self) {
    return call<void*>(nullptr, [&] {
        auto shape = receiver_as<CommentShapeObject>(self);
        // The way back from shape to comment, by the same three values, so a comment, its shape
        // and that shape's comment all reach one entry in the sheet's list.
        return handle_of(std::make_shared<CommentObject>(shape->root(), shape->sheet_ref(), shape->position()));
    });
}

using Shape = CommentShapeObject;
// clang-format off
const EngineClass<api::CommentShape::type> kCommentShape = {
    ENGINE_METHOD(api::CommentShape::get_Comment, shape_comment_get),
};
// The size of a shape the engine stands behind: a comment's box.
const EngineClass<api::Shape::type> kShapeSize = {
    ENGINE_METHOD(api::Shape::get_Width, (box_pixels<&Comment::width_pt, Shape>)),
    ENGINE_METHOD(api::Shape::set_Width, (set_box_pixels<&Comment::width_pt, Shape>)),
    ENGINE_METHOD(api::Shape::get_Height, (box_pixels<&Comment::height_pt, Shape>)),
    ENGINE_METHOD(api::Shape::set_Height, (set_box_pixels<&Comment::height_pt, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthPt, (box_length<&Comment::width_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthPt, (set_box_length<&Comment::width_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightPt, (box_length<&Comment::height_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightPt, (set_box_length<&Comment::height_pt, kPoint, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthCM, (box_length<&Comment::width_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthCM, (set_box_length<&Comment::width_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightCM, (box_length<&Comment::height_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightCM, (set_box_length<&Comment::height_pt, kCentimetre, Shape>)),
    ENGINE_METHOD(api::Shape::get_WidthInch, (box_length<&Comment::width_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::set_WidthInch, (set_box_length<&Comment::width_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::get_HeightInch, (box_length<&Comment::height_pt, kInch, Shape>)),
    ENGINE_METHOD(api::Shape::set_HeightInch, (set_box_length<&Comment::height_pt, kInch, Shape>)),
};
// clang-format on

bool comment_get_auto_size(void* self) {
    // A flag kept beside the size: reading it computes nothing, and width and height go on giving
    // the stored points whether it is on or off.
    return call<bool>(false, [&] { return receiver_as<CommentObject>(self)->comment().auto_size; });
}
void comment_set_auto_size(void* self, bool value) {
    // Stores the flag only. The box is not measured or resized here, so the size reads the same
    // right after.
    call_void([&] { receiver_as<CommentObject>(self)->comment().auto_size = value; });
}

// The text's alignments and orientation: the values the box's drawing has names for.
template <int8_t Comment::*Field>
int32_t box_setting(void* self) {
    // The field is an int8_t and widens to the 32 bits callers expect without loss, so what
    // set_box_setting stored comes back as the same number.
    return call<int32_t>(0, [&] { return receiver_as<CommentObject>(self)->comment().*Field; });
}
// Field says where the value goes and Table which values it may take. The two are paired by hand
// where the methods are bound, so a new setting needs its own field and the table that belongs to
// it.
template <int8_t Comment::*Field, const auto& Table>
void set_box_setting(void* self, int32_t value) {
    call_void([&] {
        auto comment = receiver_as<CommentObject>(self);
        // The value is looked up while it still has 32 bits. After the narrowing below a wrong
        // number could pass for a right one: 300 as an int8_t would be 44.
        if (::engine::comment_box_entry(Table, value) == nullptr) {
            std::string names;
            // The allowed values are listed from the table itself, so the message stays true when
            // the table changes. Entries 0, 1 and 2 would read "0, 1, 2".
            for (const ::engine::CommentBoxName& e : Table)
                names += (names.empty() ? "" : ", ") + std::to_string(e.value);
            throw_argument("A comment's text takes " + names + " here, not " + std::to_string(value) + ".");
        }
        // Reached only for a value found in Table, so the narrowing matters only if an entry of
        // the table itself did not fit in an int8_t.
        comment->comment().*Field = int8_t(value);
    });
}

// One of three tables for api::Comment, with kCommentText and kComment; no method stands in more
// than one. The extra parentheses are needed where a template has several arguments, since the
// preprocessor would split the macro's arguments at the comma. Leaving out the last template
// argument makes CommentObject the receiver, where kShapeSize names Shape.
const EngineClass<api::Comment::type> kCommentBox = {
    ENGINE_METHOD(api::Comment::get_CommentShape, comment_shape_get),
    ENGINE_METHOD(api::Comment::get_Width, (box_pixels<&Comment::width_pt>)),
    ENGINE_METHOD(api::Comment::set_Width, (set_box_pixels<&Comment::width_pt>)),
    ENGINE_METHOD(api::Comment::get_Height, (box_pixels<&Comment::height_pt>)),
    ENGINE_METHOD(api::Comment::set_Height, (set_box_pixels<&Comment::height_pt>)),
    ENGINE_METHOD(api::Comment::get_WidthCM, (box_length<&Comment::width_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::set_WidthCM, (set_box_length<&Comment::width_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::get_HeightCM, (box_length<&Comment::height_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::set_HeightCM, (set_box_length<&Comment::height_pt, kCentimetre>)),
    ENGINE_METHOD(api::Comment::get_WidthInch, (box_length<&Comment::width_pt, kInch>)),
    ENGINE_METHOD(api::Comment::set_WidthInch, (set_box_length<&Comment::width_pt, kInch>)),
    ENGINE_METHOD(api::Comment::get_HeightInch, (box_length<&Comment::height_pt, kInch>)),
    ENGINE_METHOD(api::Comment::set_HeightInch, (set_box_length<&Comment::height_pt, kInch>)),
    ENGINE_METHOD(api::Comment::get_AutoSize, comment_get_auto_size),
    ENGINE_METHOD(api::Comment::set_AutoSize, comment_set_auto_size),
    ENGINE_METHOD(api::Comment::get_TextHorizontalAlignment, box_setting<&Comment::text_horizontal>),
    ENGINE_METHOD(api::Comment::set_TextHorizontalAlignment, (set_box_setting<&Comment::text_horizontal, kCommentHorizontal>)),
    ENGINE_METHOD(api::Comment::get_TextVerticalAlignment, box_setting<&Comment::text_vertical>),
    ENGINE_METHOD(api::Comment::set_TextVerticalAlignment, (set_box_setting<&Comment::text_vertical, kCommentVertical>)),
    ENGINE_METHOD(api::Comment::get_TextOrientationType, box_setting<&Comment::text_orientation>),
    ENGINE_METHOD(api::Comment::set_TextOrientationType, (set_box_setting<&Comment::text_orientation, kCommentOrientation>)),
};

// The note as HTML, in its font.
PyRef comment_get_html_note(void* self) {
    return call<PyRef>(nullptr, [&] {
        const ::engine::Comment& c = receiver_as<CommentObject>(self)->comment();
        // An empty note is returned as it is, so no markup is made around nothing. Otherwise the
        // whole note is one run in the comment's font, as the engine keeps no formatting for parts
        // of it.
        return new_text(c.note.empty() ? c.note : runs_html({::engine::TextRun{c.note, c.font}}, false));
    });
}

// The note's font (a view of the comment's).
void* comment_get_font(void* self) {
    return call<void*>(nullptr, [&] {
        // Kept as a named shared_ptr because it is used twice below, captured by the accessor and
        // given to the font wrapper as its owner.
        std::shared_ptr<CommentObject> comment = receiver_as<CommentObject>(self);
        // Finds the font again at each use instead of keeping a reference to it, so it does not
        // depend on the comment staying at one place in memory. The captured pointer keeps the
        // comment's wrapper alive as long as the accessor exists. Changes made through it land in
        // the comment's own font, which comment_get_html_note reads.
        auto held = [comment]() -> ::engine::Font& { return comment->comment().font; };
        return handle_of(std::make_shared<FontObject>(comment, held));
    });
}

// The one refusal of the four that names another way: reading the HTML works, but writing has to
// go through the plain note.
constexpr char kSetHtmlNote[] = "Comment.html_note cannot be set: the engine keeps a comment's note as plain text (set note).";
// This text and the two after it refuse access to the formatting of single characters. Each begins
// with the method it is bound to in kCommentText, so a text and its binding have to be changed
// together.
constexpr char kCommentCharacters[] = "Comment.characters is not supported: the engine keeps a comment's note as plain text.";
constexpr char kCommentGetCharacters[] = "Comment.get_characters is not supported: the engine keeps a comment's note as plain text.";
constexpr char kCommentFormatCharacters[] = "Comment.format_characters is not supported: the engine keeps a comment's note as plain text.";

// The refused methods are bound on purpose with a message of their own, next to the two that work.
// The font of the whole note can be changed through get_Font; only formatting parts of it is
// turned down.
const EngineClass<api::Comment::type> kCommentText = {
    ENGINE_METHOD(api::Comment::get_HtmlNote, comment_get_html_note),
    ENGINE_REFUSED(api::Comment::set_HtmlNote, kSetHtmlNote),
    ENGINE_METHOD(api::Comment::get_Font, comment_get_font),
    ENGINE_REFUSED(api::Comment::call_000_Characters, kCommentCharacters),
    ENGINE_REFUSED(api::Comment::call_000_GetCharacters, kCommentGetCharacters),
    ENGINE_REFUSED(api::Comment::call_000_FormatCharacters, kCommentFormatCharacters),
};

// The plain fields of the comment. Row and Column have getters only, while the note, the author
// and the visibility can be set as well.
const EngineClass<api::Comment::type> kComment = {
    ENGINE_METHOD(api::Comment::get_Note, comment_get_note),
    ENGINE_METHOD(api::Comment::set_Note, comment_set_note),
    ENGINE_METHOD(api::Comment::get_Author, comment_get_author),
    ENGINE_METHOD(api::Comment::set_Author, comment_set_author),
    ENGINE_METHOD(api::Comment::get_Row, comment_get_row),
    ENGINE_METHOD(api::Comment::get_Column, comment_get_column),
    ENGINE_METHOD(api::Comment::get_IsVisible, comment_get_visible),
    ENGINE_METHOD(api::Comment::set_IsVisible, comment_set_visible),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
