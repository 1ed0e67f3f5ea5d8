// External links of a workbook: Orvane.Tabrix.ExternalLinkCollection (worksheets.external_links)
// and Orvane.Tabrix.ExternalLink, over the engine workbook's links.
#include "engine_bridge.h"
#include "engine_enumerators.h"
#include "generic_array_impl.h"
#include "untyped_lists.h"

namespace interop {
namespace bridge {

namespace {

// The collection keeps no list of its own. Each operation reads the engine workbook through
// root(), so links added or removed by any route show at the next call. links_of() supplies the
// one object a workbook needs.
class LinksObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ExternalLinkCollection";
    explicit LinksObject(WorkbookObject& root) : EngineObject(bridge::bound_type_of<LinksObject>(), root, true) {}
};

// One link, tied to the engine's link object and not to a position. With links A, B and C,
// removing A moves C from index 2 to 1, and a LinkObject for C still finds it. Code that needs a
// position must ask index() at the time of use and not store it.
class LinkObject : public EngineObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ExternalLink";
    LinkObject(WorkbookObject& root, std::shared_ptr<::engine::ExternalLink> link)
        : EngineObject(bridge::bound_type_of<LinkObject>(), root, true), m_link(std::move(link)) {}
    // A link counts as usable while its workbook still lists it, so the search in index() serves
    // as the test and its exception as the failure.
    void check_usable() const override { index(); }
    // The link's place among the workbook's links.
    size_t index() const {
        // The search compares pointers, not file names, so two links to the same file stay
        // distinct. It is linear and runs afresh on each call, because any removal may have
        // shifted the positions.
        const ::engine::Workbook& book = root().engine();
        for (size_t i = 0; i < book.external_link_count(); ++i)
            if (book.external_link_ptr(i) == m_link)
                return i;
        throw_invalid_operation("The external link has been removed from its workbook.");
    }
    ::engine::ExternalLink& link() const { return *m_link; }

private:
    // Shared ownership keeps link() valid after the workbook drops the link. It also keeps the
    // address from being reused while this object lives, which matters because link_object() uses
    // that address as its key.
    std::shared_ptr<::engine::ExternalLink> m_link;
};

// The collection stands for no single engine object, so its key has a null address and the type
// alone tells it from other parts keyed that way.
std::shared_ptr<LinksObject> links_of(WorkbookObject& wb) {
    const clr::Type* type = bound_type_of<LinksObject>();
    return wb.part<LinksObject>(PartKey(nullptr, type, 0), [&] { return new LinksObject(wb); });
}

// The key is the link's address and not its index: after a removal an index would name a different
// link. Indexing and enumeration both come through here, so they use the same key for the same
// link.
std::shared_ptr<LinkObject> link_object(WorkbookObject& wb, const std::shared_ptr<::engine::ExternalLink>& link) {
    const clr::Type* type = bound_type_of<LinkObject>();
    return wb.part<LinkObject>(PartKey(link.get(), type, 0), [&] { return new LinkObject(wb, link); });
}

// Copies the shared pointers in workbook order. The copy is a snapshot: later additions and
// removals do not alter it, and the links in it stay alive as long as it does.
std::vector<std::shared_ptr<::engine::ExternalLink>> links_in(const WorkbookObject& wb) {
    std::vector<std::shared_ptr<::engine::ExternalLink>> out;
    const ::engine::Workbook& book = wb.engine();
    for (size_t i = 0; i < book.external_link_count(); ++i)
        out.push_back(book.external_link_ptr(i));
    return out;
}

void* worksheets_get_external_links(void* self) {
    return call<void*>(nullptr, [&] {
        return handle_of(links_of(receiver_as<WorksheetCollectionObject>(self)->root()));
    });
}

const EngineClass<api::WorksheetCollection::type> kWorksheetCollectionLinks = {
    ENGINE_METHOD(api::WorksheetCollection::get_ExternalLinks, worksheets_get_external_links),
};

// The sheet names of an Add: an array of String read from a CLR array, a Python list or a sequence.
std::vector<std::string> sheet_names_of(const VariantArg* value) {
    // Looked up once, on the first call, and kept for the life of the process, a null result
    // included.
    static const generic::ElementTag* const strings = generic::element_by_name("System.String");
    if (strings == nullptr)
        throw_not_supported("Arrays of strings are not available.");
    std::vector<std::string> out;
    clr::ObjectRef array = generic::array_from_argument(*strings, value);
    // No array gives an empty list, not an error, so a link can be added without sheet names.
    if (!array)
        return out;
    auto typed = std::dynamic_pointer_cast<generic::TypedArray>(array);
    if (!typed)
        throw_argument("The sheet names are not an array of strings. (Parameter 'sheetNames')");
    // One null or non-string element rejects the whole argument. Names gathered before it are
    // discarded with the local vector.
    for (const clr::ObjectRef& item : typed->objects()) {
        auto name = std::dynamic_pointer_cast<clr::String>(item);
        if (!name)
            throw_argument_null("sheetNames");
        out.push_back(clr::utf8(name->value()));
    }
    return out;
}

// The common end of both Add overloads. Their arguments are fully read before this runs, so a bad
// sheet name is reported ahead of an empty file name, and either failure leaves the workbook
// unchanged.
int32_t add_link(LinksObject& links, const std::string& file_name, std::vector<std::string> sheets) {
    if (file_name.empty())
        throw_argument("The file name of an external link cannot be empty. (Parameter 'fileName')");
    return static_cast<int32_t>(links.root().engine().add_external_link(file_name, sheets));
}

int32_t links_add(void* self, const StringArg* file_name, const VariantArg* sheet_names) {
    return call<int32_t>(-1, [&] {
        auto links = receiver_as<LinksObject>(self);
        std::string name = text(file_name, "fileName");
        return add_link(*links, name, sheet_names_of(sheet_names));
    });
}

int32_t links_add_in(void* self, int32_t directory_type, const StringArg* file_name, const VariantArg* sheet_names) {
    return call<int32_t>(-1, [&] {
        auto links = receiver_as<LinksObject>(self);
        enum_arg(directory_type, "Orvane.Tabrix.DirectoryType", "directoryType");
        std::string name = text(file_name, "fileName");
        return add_link(*links, name, sheet_names_of(sheet_names));
    });
}

// Removing links: the references to them become #REF!, or, `as_local`, references to this
// workbook's sheets of the same names where there are such.
void clear_links(WorkbookObject& wb, bool as_local = false) {
    ::engine::Workbook& book = wb.engine();
    // Removal goes from the last link to the first, so no remaining link changes position: three
    // links go as 2, 1, 0. The count is read again on each pass, and the loop ends only because
    // each removal lowers it.
    while (book.external_link_count() > 0)
        book.remove_external_link(book.external_link_count() - 1, as_local);
}

void links_clear(void* self) {
    call_void([&] { clear_links(receiver_as<LinksObject>(self)->root()); });
}

void links_clear_local(void* self, bool as_local) {
    call_void([&] { clear_links(receiver_as<LinksObject>(self)->root(), as_local); });
}

void remove_link(WorkbookObject& wb, int32_t index, bool as_local) {
    ::engine::Workbook& book = wb.engine();
    // The sign is tested before the cast to size_t. With three links, 0 to 2 pass, while -1 and 3
    // throw.
    if (index < 0 || static_cast<size_t>(index) >= book.external_link_count())
        throw_index_out_of_range("index");
    book.remove_external_link(static_cast<size_t>(index), as_local);
}

void links_remove_at(void* self, int32_t index) {
    call_void([&] { remove_link(receiver_as<LinksObject>(self)->root(), index, false); });
}

void links_remove_at_local(void* self, int32_t index, bool as_local) {
    call_void([&] { remove_link(receiver_as<LinksObject>(self)->root(), index, as_local); });
}

int32_t links_get_count(void* self) {
    return call<int32_t>(0, [&] {
        return static_cast<int32_t>(receiver_as<LinksObject>(self)->root().engine().external_link_count());
    });
}

// Status 0 with the link, 2 for an index out of range, -1 with a CLR exception reported.
int32_t links_get_item(void* self, int32_t index, void** out) {
    return call<int32_t>(-1, [&] {
        auto links = receiver_as<LinksObject>(self);
        WorkbookObject& wb = links->root();
        // An index out of range is answered by status and not by an exception, and *out is left
        // untouched. A negative index is not counted from the end here: -1 gives 2.
        if (index < 0 || static_cast<size_t>(index) >= wb.engine().external_link_count())
            return 2;
        // Tested after the range, so a null out matters only when there is a link to store.
        if (out == nullptr)
            clr::throw_null_reference();
        *out = handle_of(link_object(wb, wb.engine().external_link_ptr(static_cast<size_t>(index))));
        return 0;
    });
}

// Iterating the links: each ExternalLink in order; adding, removing or clearing links while the
// enumeration runs makes its next step fail as a CLR collection's enumerator does.
clr::ObjectRef links_enumerator(const clr::ObjectRef& receiver) {
    auto links = std::dynamic_pointer_cast<LinksObject>(receiver);
    // A receiver of another type yields null and no exception, since this function is registered
    // as a general enumerator source.
    if (!links)
        return nullptr;
    links->check_usable();
    // The snapshot and the cursor live behind a shared_ptr, so copies of the lambda below advance
    // one common position.
    struct State {
        std::vector<std::shared_ptr<::engine::ExternalLink>> links;
        size_t next = 0;
    };
    auto state = std::make_shared<State>();
    state->links = links_in(links->root());
    return new_enumerator([links, state](clr::ObjectRef& item) {
        links->check_usable();
        WorkbookObject& wb = links->root();
        // The lists are compared by pointer on every step, before the end test, so a change made
        // after the last item also throws. With A and B, removing B once A was returned fails the
        // next step. The snapshot holds its links alive, so a new link cannot pass for a removed
        // one by taking its address. Editing a link's DataSource changes no pointer and does not
        // stop the enumeration.
        if (links_in(wb) != state->links)
            throw_invalid_operation(kCollectionModified);
        if (state->next >= state->links.size())
            return false;
        item = link_object(wb, state->links[state->next++]);
        return true;
    });
}

// The constant exists for its initializer, which registers the enumerator during static
// initialization; its value carries no information.
const bool kLinksEnumerator = [] {
    untyped::add_enumerator_source(&links_enumerator);
    return true;
}();

// Overloads are told apart by number: 000 is the shorter form, and 001 adds the directory type or
// as_local. Each function's parameters must match the entry it is bound to.
const EngineClass<api::ExternalLinkCollection::type> kExternalLinkCollection = {
    ENGINE_METHOD(api::ExternalLinkCollection::call_000_Add, links_add),
    ENGINE_METHOD(api::ExternalLinkCollection::call_001_Add, links_add_in),
    ENGINE_METHOD(api::ExternalLinkCollection::call_000_Clear, links_clear),
    ENGINE_METHOD(api::ExternalLinkCollection::call_001_Clear, links_clear_local),
    ENGINE_METHOD(api::ExternalLinkCollection::call_000_RemoveAt, links_remove_at),
    ENGINE_METHOD(api::ExternalLinkCollection::call_001_RemoveAt, links_remove_at_local),
    ENGINE_METHOD(api::ExternalLinkCollection::get_Count, links_get_count),
    ENGINE_METHOD(api::ExternalLinkCollection::btp_SqGetItem, links_get_item),
};

// ---- one link -----------------------------------------------------------------------------------

int32_t link_get_type(void* self) {
    // The receiver is converted although the result is unused, so an unsuitable receiver does not
    // get the constant answer.
    return call<int32_t>(0, [&] {
        receiver_as<LinkObject>(self);
        return 1;  // ExternalLinkType.External: the engine keeps links to workbooks only
    });
}

PyRef link_get_data_source(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<LinkObject>(self)->link().data_source); });
}

void link_set_data_source(void* self, const StringArg* value) {
    call_void([&] {
        auto link = receiver_as<LinkObject>(self);
        std::string source = text(value, "value");
        // Checked before anything is written, so a rejected value leaves both the source and
        // path_missing as they were.
        if (source.empty())
            throw_argument("ExternalLink.DataSource: a link names its file; \"\" names none.");
        // A file named anew is no longer the one that was not found.
        if (source != link->link().data_source)
            link->link().path_missing = false;
        // The move must come last, since the comparison above still needs the text. Setting the
        // same name again keeps path_missing; the original source is not touched in either case.
        link->link().data_source = std::move(source);
    });
}

PyRef link_get_original_data_source(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(receiver_as<LinkObject>(self)->link().original_data_source); });
}

void link_set_original_data_source(void* self, const StringArg* value) {
    call_void([&] {
        // A file keeps one source of a link: the original is the one it had when opened or added.
        auto link = receiver_as<LinkObject>(self);
        // Writing back the value just read is accepted and changes nothing. If a link opened as
        // a.xlsx now has DataSource b.xlsx, a.xlsx passes here and b.xlsx throws.
        const std::string source = text(value, "value");
        if (source != link->link().original_data_source)
            throw_argument(
                "ExternalLink.OriginalDataSource: a file keeps no source of a link but its DataSource; the "
                "original is the source the link had when it was opened or added (\"" +
                link->link().original_data_source + "\"), not \"" + source + "\".");
    });
}

// Referred to by a cell's formula or a defined name.
bool link_get_is_referred(void* self) {
    return call<bool>(false, [&] {
        auto link = receiver_as<LinkObject>(self);
        // The engine asks for a position, so index() is resolved at the call; for a removed link
        // it throws and the fallback false is returned.
        return link->root().engine().external_link_referred(link->index());
    });
}

// Hidden when only hidden names refer to it.
bool link_get_is_visible(void* self) {
    return call<bool>(false, [&] {
        auto link = receiver_as<LinkObject>(self);
        const ::engine::Workbook& book = link->root().engine();
        const size_t index = link->index();
        // The second argument limits the question to references that are not from hidden names. A
        // link nobody refers to is visible by the first operand; one referred to by a cell is
        // visible by the second; one with hidden names alone fails both.
        return !book.external_link_referred(index) || book.external_link_referred(index, true);
    });
}

void link_add_external_name(void* self, const StringArg* name, const StringArg* refer_to) {
    call_void([&] {
        auto link = receiver_as<LinkObject>(self);
        // Both texts are read and the name checked before the engine is called, so a failure adds
        // nothing. An empty name is caught first to give it its own message. The target gets no
        // check for emptiness here and goes on as given.
        std::string text_value = text(name, "text");
        if (text_value.empty())
            throw_argument("An external name cannot be empty. (Parameter 'text')");
        // A name of the linked workbook is one of its defined names (a file's are kept as read).
        ::engine::Workbook::check_defined_name(text_value);
        std::string target = text(refer_to, "referTo");
        link->root().engine().add_external_name(link->index(), text_value, target);
    });
}

const EngineClass<api::ExternalLink::type> kExternalLink = {
    ENGINE_METHOD(api::ExternalLink::get_Type, link_get_type),
    ENGINE_METHOD(api::ExternalLink::get_DataSource, link_get_data_source),
    ENGINE_METHOD(api::ExternalLink::set_DataSource, link_set_data_source),
    ENGINE_METHOD(api::ExternalLink::get_OriginalDataSource, link_get_original_data_source),
    ENGINE_METHOD(api::ExternalLink::set_OriginalDataSource, link_set_original_data_source),
    ENGINE_METHOD(api::ExternalLink::get_IsReferred, link_get_is_referred),
    ENGINE_METHOD(api::ExternalLink::get_IsVisible, link_get_is_visible),
    ENGINE_METHOD(api::ExternalLink::call_000_AddExternalName, link_add_external_name),
};

// ---- the workbook's view ------------------------------------------------------------------------

bool workbook_has_external_links(void* self) {
    return call<bool>(false, [&] {
        return receiver_as<WorkbookObject>(self)->engine().external_link_count() > 0;
    });
}

// Uses the default as_local of false, so references become #REF! even where this workbook has
// sheets of the same names. LinkObjects still held by callers then fail in index().
void workbook_remove_external_links(void* self) {
    call_void([&] { clear_links(*receiver_as<WorkbookObject>(self)); });
}

const EngineClass<api::Workbook::type> kWorkbookLinks = {
    ENGINE_METHOD(api::Workbook::call_000_HasExernalLinks, workbook_has_external_links),
    ENGINE_METHOD(api::Workbook::call_000_RemoveExternalLinks, workbook_remove_external_links),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
