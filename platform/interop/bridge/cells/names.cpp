// Defined names over the engine: Name and NameCollection (the workbook's names, reached through
// WorksheetCollection.names).
#include "engine/area_lists.h"
#include "engine_cells.h"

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

// One of two tables for api::WorksheetCollection here: this one binds the Names property,
// kWorksheetsNames the two GetRangeByName forms.
const EngineClass<api::WorksheetCollection::type> kWorksheetCollectionNames = {
    ENGINE_METHOD(api::WorksheetCollection::get_Names, worksheets_get_names),
};

// ---- the names ----------------------------------------------------------------------------------

// "Sheet1!Local" names a name of that sheet; anything else a workbook name.
std::pair<std::string, int> scoped_name(::engine::Workbook& wb, std::string text) {
    // The last '!' splits the text, so a sheet name that holds one itself stays whole: 'A!B'!Rate
    // gives the sheet A!B and the name Rate. The second half of the result is the scope, a sheet
    // index or -1 for the workbook, and the callers hand it to the engine in that form.
    size_t bang = text.rfind('!');
    if (bang == std::string::npos)
        return {text, -1};
    std::string sheet_name = ::engine::unquoted_sheet_name(text.substr(0, bang));
    ::engine::Worksheet* sheet = wb.find_sheet(sheet_name);
    // An unknown sheet is an error for Add, Get and GetRangeByName alike, not a search that finds
    // nothing. The message shows the sheet name after its quotes are taken off.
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
        // With Sheet1 at index 0, "Sheet1!Rate" adds Rate with scope 0 and plain "Rate" adds it
        // with scope -1. The scope is settled here for good, as name_set_sheet_index refuses to
        // change it.
        return static_cast<int32_t>(wb.add_name(scoped.first, "=#REF!", scoped.second));
    });
}

void* names_get_at(void* self, int32_t index) {
    return call<void*>(nullptr, [&] {
        auto names = receiver_as<NameCollectionObject>(self);
        // The sign has to be tested before the cast, since -1 as a size_t would become the largest
        // index there is.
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
        // A search with a sheet scope can come back with a workbook name, so a hit with a negative
        // scope_sheet_id is turned down when the caller wrote a sheet prefix. The index test
        // stands first because a negative index must not reach wb.name. The cast on the null gives
        // both returns of the lambda one type, which its deduced return type needs.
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

Receiver<NameObject> name_of(void* self) { return receiver_as<NameObject>(self); }

PyRef name_get_text(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(name_of(self)->name().name); });
}
void name_set_text(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        std::string renamed = text(value, "value");
        // The workbook renames first and the wrapper is told afterwards, so if rename_name throws,
        // the wrapper still goes by the old text. Without the second call the wrapper would not
        // learn of the change.
        name->book().rename_name(name->index(), renamed);
        name->renamed(renamed);
    });
}
// "Sheet1!Local" for a sheet's name, the text for a workbook's.
PyRef name_get_full_text(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        if (name->scope_sheet() < 0)
            return new_text(name->name().name);
        std::string sheet = name->book().sheet(static_cast<size_t>(name->scope_sheet())).name();
        // Builds the form scoped_name takes apart, quotes included, so the result can be passed
        // back to Get or GetRangeByName.
        return new_text(::engine::formula::quote_sheet_name(sheet) + "!" + name->name().name);
    });
}
PyRef name_get_refers_to(void* self) {
    return call<PyRef>(nullptr, [&] {
        auto name = name_of(self);
        // The A1 and R1C1 properties are two notations of one definition: $B$3 here reads as R3C2
        // there.
        return new_text(name->book().refers_to(name->index(), Syntax::A1));
    });
}
void name_set_refers_to(void* self, const StringArg* value) {
    call_void([&] {
        auto name = name_of(self);
        // The syntax tells the engine how to read the text, so it has to match the notation the
        // caller writes in. The change goes through the workbook by index, as the other setters of
        // a name do.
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
    // No call wrapper here, because name_get_refers_to_of brings its own.
    return name_get_refers_to_of(self, r1c1, local);
}
void name_set_refers_to_of(void* self, const StringArg* value, bool r1c1, bool) {
    call_void([&] {
        auto name = name_of(self);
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
    // This relies on scope_sheet being exactly -1 for a workbook name, where name_get_full_text
    // accepts any negative value. A name of the sheet at index 2 gives 3.
    return call<int32_t>(0, [&] { return name_of(self)->scope_sheet() + 1; });
}
void name_set_sheet_index(void* self, int32_t) {
    call_void([&] {
        // The name is resolved although it is not used, so an error about the receiver comes ahead
        // of the refusal.
        name_of(self);
        throw_not_supported("Name.SheetIndex: the scope of a name is fixed when it is added; add the name again with a sheet prefix.");
    });
}

// The range of the name of an index when it is made of one reference; null otherwise.
void* range_of_name(WorkbookObject& root, size_t index) {
    ::engine::Workbook& wb = root.engine();
    std::vector<std::pair<int, Area>> areas;
    // Two ways to end in null: the engine cannot turn the name into areas, or it gives a number of
    // them other than one. A name over two separate blocks is therefore no range, and areas[0]
    // below is known to exist.
    if (!wb.name_areas(index, areas) || areas.size() != 1)
        return nullptr;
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
    // The current sheet counts only for a text without a prefix. An index below 0 or past the last
    // sheet is no error: the step is skipped and the workbook's names decide. The sign is tested
    // before the cast so that a negative index cannot turn into a huge one.
    if (scoped.second < 0 && current_sheet >= 0 && static_cast<size_t>(current_sheet) < wb.sheet_count())
        index = wb.find_name(scoped.first, current_sheet);
    // Runs when the first search was skipped, found nothing or came back with a workbook name.
    // With "Rate" and current sheet 1, a Rate of sheet 1 is kept; otherwise the search is repeated
    // with scope -1. With "Sheet1!Rate" this is the only search, made with that sheet's index.
    if (index < 0 || wb.name(static_cast<size_t>(index)).scope_sheet_id < 0)
        index = wb.find_name(scoped.first, scoped.second);
    // As in names_get_named, a prefixed text must not be answered with a workbook name of the same
    // text.
    if (index < 0 || (scoped.second >= 0 && wb.name(static_cast<size_t>(index)).scope_sheet_id < 0))
        return nullptr;
    return range_of_name(sheets->root(), static_cast<size_t>(index));
}
void* worksheets_range_by_name(void* self, const StringArg* value) {
    // -1 stands for no current sheet, so a text without a prefix is looked up among the workbook's
    // names alone.
    return call<void*>(nullptr, [&] { return range_by_name(self, value, -1); });
}
void* worksheets_range_by_name_in(void* self, const StringArg* value, int32_t current_sheet, bool) {
    return call<void*>(nullptr, [&] { return range_by_name(self, value, current_sheet); });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetsNames = {
    ENGINE_METHOD(api::WorksheetCollection::call_000_GetRangeByName, worksheets_range_by_name),
    ENGINE_METHOD(api::WorksheetCollection::call_001_GetRangeByName, worksheets_range_by_name_in),
};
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

}  // namespace
}  // namespace bridge
}  // namespace interop
