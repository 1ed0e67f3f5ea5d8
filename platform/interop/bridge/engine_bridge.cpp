// Engine-backed interop classes: registration, engine objects, receivers and conversions.
#include "engine_bridge.h"

#include "engine_disposal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "engine/number_format.h"
#include "engine/text_limits.h"
#include "hosting_api.h"
#include "test_interface.h"

namespace interop {

namespace model {
// The members of a bound enumeration (model.cpp).
const EnumMemberInfo* enum_members(TypeIndex index, size_t* count);
}  // namespace model

namespace bridge {

// A row ties a type's full name to the class name its functions are registered under.
// interop_class_name() searches the rows by strcmp, so they have to stand in plain byte order: a
// case-insensitive or locale order would make the search miss names that are there.
struct InteropClassName {
    const char* full_name;
    const char* interop_class;
};
// Generated with the type table (interop_types.cpp), sorted by full name.
extern const InteropClassName kInteropClassNames[];
extern const size_t kInteropClassNameCount;

namespace {

// What one call of register_engine_class() asked for, kept so that registration_problems() can
// later compare it with what the resolver finds. The method names are recorded for an unknown type
// too, though nothing was registered for them.
struct Registered {
    std::string full_name;
    std::string interop_class;  // empty for an unknown type
    std::vector<std::string> methods;
};

// Built on the first call and never deleted, so a registration that runs during static
// initialization finds the list ready, whatever the order of the translation units, and no
// destructor runs at exit.
std::vector<Registered>& registered() {
    static std::vector<Registered>* list = new std::vector<Registered>();  // filled at load time
    return *list;
}

// The engine's UTF-8 of a CLR text. An unpaired surrogate has no UTF-8 and no file holds it: it is
// refused rather than replaced, so that a text (a password, say) never changes on the way in.
std::string engine_utf8(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        // A high surrogate counts only with a low one right behind it: D83D DE00 passes as a pair
        // and the low unit is skipped. A low surrogate met here on its own, or a high one at the
        // end of the text, falls through to the error.
        if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        // Four hex digits and the terminating null fit: a char16_t never needs more.
        char code[8];
        std::snprintf(code, sizeof code, "%04X", unsigned(unit));
        throw_argument(std::string("The text holds the unpaired surrogate U+") + code + " at " + std::to_string(i) +
                       ", which a workbook cannot keep.");
    }
    return clr::utf8(text);
}

}  // namespace

// Binary search for the first row not below the name. That row can be the end of the table or
// merely the next greater name, hence the second comparison. The result points into the table
// itself, so register_engine_class() can store it without a copy; null means that the table has no
// such type.
const char* interop_class_name(const char* full_name) {
    const InteropClassName* end = kInteropClassNames + kInteropClassNameCount;
    const InteropClassName* found = std::lower_bound(
        kInteropClassNames, end, full_name,
        [](const InteropClassName& row, const char* name) { return std::strcmp(row.full_name, name) < 0; });
    return found != end && std::strcmp(found->full_name, full_name) == 0 ? found->interop_class : nullptr;
}

// "Font.ScriptOffset" for the setter of ScriptOffset of Orvane.Tabrix.Font, kept for the process.
static const char* setter_name(const char* full_name, const char* property) {
    // A deque leaves its elements where they are when it grows at the end, so the c_str() pointers
    // handed out earlier stay valid. A vector would move the strings, and short ones keep their
    // characters inside the string object.
    static std::deque<std::string> names;
    // A name without a dot is used whole.
    const char* simple = std::strrchr(full_name, '.');
    names.push_back(std::string(simple ? simple + 1 : full_name) + "." + property);
    return names.back().c_str();
}

// Registers the methods of one type under its interop class and notes the type in registered(). A
// name missing from the table is no error here: its methods are only recorded, and
// registration_problems() reports the type later.
void register_engine_class(const char* full_name, const std::vector<EngineMethod>& methods) {
    Registered entry;
    entry.full_name = full_name;
    const char* cls = interop_class_name(full_name);
    for (const EngineMethod& method : methods) {
        entry.methods.emplace_back(method.name);
        if (cls == nullptr)
            continue;
        // owner, member and setter are addresses of variables that are filled in here. Where owner
        // is set, member must be too, and so must setter for a name that begins with "set_". The
        // member variable receives the pointer method.name itself, so that text has to outlive the
        // variable.
        if (method.owner != nullptr) {
            *method.owner = cls;
            *method.member = method.name;
            if (std::strncmp(method.name, "set_", 4) == 0)
                *method.setter = setter_name(full_name, method.name + 4);
        }
        register_class(cls, {Method{method.name, method.function}});
    }
    if (cls != nullptr)
        entry.interop_class = cls;
    registered().push_back(std::move(entry));
}

EngineBackedCache g_engine_backed;

// Finds the answer by dynamic_cast and leaves it in the given cache entry, so that a later look at
// the same dynamic type can do without the casts.
bool engine_backed_first(const clr::Object& object, std::atomic<uintptr_t>& entry) {
    bool answer = dynamic_cast<const EngineObject*>(&object) != nullptr ||
                  dynamic_cast<const Standalone*>(&object) != nullptr;
    // One word carries both the type and the answer: the address of the type_info is even, so its
    // lowest bit is free. A type_info at 0x1000 is stored as 0x1001 for yes and as 0x1000 for no.
    // As a reader gets both in a single load, relaxed order is enough; two separate variables
    // would need more.
    entry.store(reinterpret_cast<uintptr_t>(&typeid(object)) | (answer ? 1 : 0), std::memory_order_relaxed);
    return answer;
}

// Any result of the resolver other than kOk becomes null, so the caller tests the pointer alone.
void* default_delegate(const char* interop_class, const char* member) {
    void* function = nullptr;
    return resolve_default(interop_class, member, &function) == standin::kOk ? function : nullptr;
}

// Asks the resolver again for each recorded method instead of trusting that the registration
// worked. An unknown type gives a single line and its methods are skipped, as there is no class
// name to look them up under.
std::vector<std::string> registration_problems() {
    std::vector<std::string> problems;
    for (const Registered& entry : registered()) {
        if (entry.interop_class.empty()) {
            problems.push_back(entry.full_name + ": the API binds no such type");
            continue;
        }
        for (const std::string& method : entry.methods) {
            void* function = nullptr;
            if (resolve_default(entry.interop_class.c_str(), method.c_str(), &function) != standin::kOk)
                problems.push_back(entry.full_name + ": no delegate " + method);
        }
    }
    return problems;
}

// ---- errors -------------------------------------------------------------------------------------

clr::Exception clr_error(const ::engine::EngineError& error) { return clr::Exception(error.clr_type(), error.what()); }

void throw_disposed(const std::string& object_name) {
    throw clr::Exception("System.ObjectDisposedException",
                         "Cannot access a disposed object.\nObject name: '" + object_name + "'.");
}

void throw_argument_null(const char* parameter) {
    throw clr::Exception("System.ArgumentNullException",
                         std::string("Value cannot be null. (Parameter '") + parameter + "')");
}

// Like the other throw_ helpers this does not return, and from_object() relies on that: it ends
// with this call and has no return value after it.
void throw_argument(const std::string& message) { throw clr::Exception("System.ArgumentException", message); }

void throw_out_of_range(const char* parameter, const std::string& message) {
    throw clr::Exception("System.ArgumentOutOfRangeException", message + " (Parameter '" + parameter + "')");
}

void throw_index_out_of_range(const char* parameter) {
    throw_out_of_range(parameter,
                       "Index was out of range. Must be non-negative and less than the size of the collection.");
}

void throw_invalid_operation(const std::string& message) {
    throw clr::Exception("System.InvalidOperationException", message);
}

void throw_not_supported(const std::string& message) { throw clr::Exception("System.NotSupportedException", message); }

// ---- bound types --------------------------------------------------------------------------------

const clr::Type* bound_type(const char* full_name) {
    // Fails both for a name the runtime does not know and for a known type without a binding. It
    // raises std::logic_error and not a clr::Exception, so a handler for CLR exceptions does not
    // take a mistyped name for an ordinary error.
    const clr::Type* type = clr::Type::find(full_name);
    if (type == nullptr || model::bound_index(type) == model::kNoType)
        throw std::logic_error(std::string("not a bound type: ") + full_name);
    return type;
}

// Never kNoType, since bound_type() has already thrown in that case.
model::TypeIndex type_index(const char* full_name) { return model::bound_index(bound_type(full_name)); }

// ---- engine objects -----------------------------------------------------------------------------

// The workbook object sets m_root to itself once it is constructed: during this constructor `this` is
// not a WorkbookObject yet.
EngineObject::EngineObject(const clr::Type* type) : ModelObject(type), m_root(nullptr) {}

// An owned part lives in the workbook object's own table. A strong reference back would close a
// cycle and neither would ever be destroyed, so such a part has only the raw m_root. Other objects
// hold m_keep, which keeps the workbook object alive as long as they are.
EngineObject::EngineObject(const clr::Type* type, WorkbookObject& root, bool owned_part)
    : ModelObject(type), m_root(&root) {
    if (!owned_part)
        m_keep = root.shared_root();
}

// Takes over a reference the caller already has instead of asking the root for a new one. Members
// are initialized in the order of their declaration, so m_root must stay declared ahead of m_keep:
// after the move keep.get() would be null.
EngineObject::EngineObject(const clr::Type* type, std::shared_ptr<WorkbookObject>&& keep)
    : ModelObject(type), m_root(keep.get()), m_keep(std::move(keep)) {}

EngineObject::~EngineObject() = default;

// The m_root of a workbook object is the object itself, so that class needs a check of its own:
// this body would call itself without end.
void EngineObject::check_usable() const { m_root->check_usable(); }

// Picks the kind of reference by who owns the object. The caller gets an ordinary shared_ptr in
// each case, but what it keeps alive differs.
clr::ObjectRef EngineObject::self_ref() const {
    auto self = const_cast<EngineObject*>(this);
    // The workbook object, and objects with a reference of their own to it, are owned by
    // shared_ptr directly.
    if (m_root == this || m_keep)
        return self->shared_from_this();
    // A transient part is owned by the table of parts and can be dropped when its entity goes, so
    // the workbook object has to learn when its last handle ends. handed_part() gives a reference
    // that reports this.
    if (transient())
        return m_root->handed_part(transient_key(), self);
    // Other parts live as long as the workbook object. The reference shares the root's count and
    // only points at the part, so holding the part holds the workbook object and never deletes the
    // part by itself.
    return clr::ObjectRef(m_root->shared_root(), self);
}

clr::ObjectRef EngineObject::box() { return self_ref(); }

// ---- the workbook -------------------------------------------------------------------------------

std::shared_ptr<WorkbookObject> WorkbookObject::create(std::unique_ptr<::engine::Workbook> book) {
    // No engine workbook given means a new one made by the default constructor.
    if (!book)
        book.reset(new ::engine::Workbook());
    // Made and dropped as often as workbooks: a recycled block (recycled_blocks.h), as the engine's
    // workbook has.
    return std::allocate_shared<WorkbookObject>(RecycledAllocator<WorkbookObject, ::engine::Workbook::kKeptBlocks>(), std::move(book));
}

WorkbookObject::WorkbookObject(std::unique_ptr<::engine::Workbook> book)
    : EngineObject(bridge::bound_type_of<WorkbookObject>()), m_book(std::move(book)) {
    m_root = this;
}

WorkbookObject::~WorkbookObject() {
    // Parts go before the engine workbook they refer to. The slots point only at parts: without
    // parts they are empty.
    if (m_parts.empty())
        return;
    // The slots are emptied ahead of the parts, so that none points at a destroyed part while
    // clear() runs the destructors.
    for (std::atomic<const PartNode*>& slot : m_kept_slots)
        slot.store(nullptr, std::memory_order_relaxed);
    m_parts.clear();
}

// What the references of a transient part's handles share (they alias it): it keeps the workbook
// object alive, and its end tells the workbook object. The part itself holds nothing of it, so a
// part kept for its entity keeps no workbook object alive. That of a worksheet keeps the references
// of the sheet's other parts handed while it lives (`parts`), so that reading a part of a sheet held
// (its cells, its page setup) again and again makes it once.
struct WorkbookObject::PartHold {
    PartHold(std::shared_ptr<WorkbookObject> root_, const PartKey& key_) : root(std::move(root_)), key(key_) {}
    // Runs when the last reference of the part ends. By then the weak reference in Handed has
    // expired, and release_part() uses that to tell this case from one where a newer reference was
    // handed out meanwhile.
    ~PartHold() { root->release_part(key); }
    // Declared first and therefore destroyed last: the references in `parts` end, each calling
    // release_part() in its turn, while this one still holds the workbook object.
    std::shared_ptr<WorkbookObject> root;
    PartKey key;
    std::vector<std::shared_ptr<EngineObject>> parts;
};

// Gives the one shared reference of a transient part, making it if none is alive. The part itself
// stays owned by m_parts; the reference counts only a PartHold.
std::shared_ptr<EngineObject> WorkbookObject::handed_part(const PartKey& key, EngineObject* object) {
    std::shared_ptr<EngineObject> sheet;  // released after the lock, which its end takes
    std::lock_guard<std::recursive_mutex> lock(m_parts_mutex);
    Handed& handed = m_transient[key];
    // While a reference is alive, every request gets that same one, so a part has one PartHold at
    // a time and release_part() is called once for it.
    if (std::shared_ptr<EngineObject> alive = handed.ref.lock())
        return alive;
    auto hold = std::make_shared<PartHold>(shared_root(), key);
    // A raw pointer into the record that `ref` watches. It may be followed only after ref.lock()
    // has succeeded, as is done for the sheet's record below.
    handed.hold = hold.get();
    // Shares the count of the hold but points at the part. When the count reaches zero the hold is
    // destroyed, not the part.
    std::shared_ptr<EngineObject> fresh(std::move(hold), object);
    handed.ref = fresh;
    static const clr::Type* const worksheet_type = bound_type_of<WorksheetObject>();
    // A worksheet is left out: stored in its own list, its reference would keep itself alive for
    // good.
    if (std::get<1>(key) != worksheet_type) {
        // The sheet's record is found by the key that WorkbookObject::worksheet() builds: the
        // engine sheet's address, the worksheet type and 0. It is found only for parts whose key
        // starts with that same address.
        auto of_sheet = m_transient.find(PartKey(std::get<0>(key), worksheet_type, 0));
        if (of_sheet != m_transient.end() && (sheet = of_sheet->second.ref.lock()))
            of_sheet->second.hold->parts.push_back(fresh);
    }
    return fresh;
}

// Adds an empty record for a new transient part; a record that exists is left alone. After a sweep
// that left 10 records the next one starts at 36 (2 * 10 + 16), so the cost of sweeping stays in
// proportion to the parts added.
void WorkbookObject::added_transient(const PartKey& key) {
    m_transient.emplace(key, Handed());
    // A sweep each time the transient parts doubled catches entities removed by any means.
    if (m_transient.size() >= 2 * m_swept_at + 16)
        drop_gone_parts();
}

// Called by ~PartHold. Clears the part's record and destroys the part too if nothing but parts
// still holds its entity; otherwise the part stays in m_parts, ready to be handed out again.
void WorkbookObject::release_part(const PartKey& key) {
    std::unique_ptr<EngineObject> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(m_parts_mutex);
        auto handed = m_transient.find(key);
        // Nothing to do while a newer reference of the part is alive.
        if (handed == m_transient.end() || !handed->second.ref.expired())
            return;
        handed->second = Handed();  // frees the ended reference's record, which holds this object
        auto found = m_parts.find(key);
        // entity_gone() looks the key up in m_parts, so it has to be asked before the erase. The
        // part is moved out first, which puts off its destruction until the lock is free.
        if (found != m_parts.end() && entity_gone(key)) {
            gone = std::move(found->second);
            m_parts.erase(found);
            m_transient.erase(handed);
        }
    }
    // Outside the lock: the part may hold the last reference of other parts' entities.
    if (gone) {
        // The part is destroyed before the sweep, not at the end of the function: what it held
        // must already be released when drop_gone_parts() counts the holders.
        gone.reset();
        drop_gone_parts();
    }
}

// Tells whether an entity has left the workbook and is kept only by the transient parts made for
// it. A key without a part, or an entity still in place, answers no.
bool WorkbookObject::entity_gone(const PartKey& key) const {
    const void* entity = std::get<0>(key);
    auto found = m_parts.find(key);
    if (found == m_parts.end() || found->second->entity_in_place())
        return false;
    // Keys sort by entity, then type, then number, so the parts of one entity stand side by side.
    // A null type and the smallest number make a key that comes before all of them.
    long parts = 0;
    for (auto it = m_parts.lower_bound(PartKey(entity, nullptr, std::numeric_limits<int64_t>::min()));
         it != m_parts.end() && std::get<0>(it->first) == entity; ++it)
        parts += it->second->transient() ? 1 : 0;
    // Each transient part is taken to hold its entity once. With two parts, say a sheet and its
    // cells, two holders mean that nobody else has it, while a third is something outside the
    // parts and the entity stays. Once one part is dropped both numbers fall by one, so the other
    // can follow.
    return found->second->entity_holders() == parts;
}

void WorkbookObject::drop_gone_parts() {
    // A part let go may have held the entity of another (a conditional format, the rules in it):
    // sweep until nothing more goes. Parts are destroyed outside the lock.
    for (;;) {
        // Belongs to one round of the loop, so its parts are destroyed before the next round
        // counts holders again. Each further round follows one that removed at least one part, so
        // the loop ends.
        std::vector<std::unique_ptr<EngineObject>> gone;
        {
            std::lock_guard<std::recursive_mutex> lock(m_parts_mutex);
            for (auto it = m_transient.begin(); it != m_transient.end();) {
                auto found = m_parts.find(it->first);
                // A part with a living reference stays, even if its entity has gone: a handle
                // still points at it.
                if (it->second.ref.expired() && found != m_parts.end() && entity_gone(it->first)) {
                    gone.push_back(std::move(found->second));
                    m_parts.erase(found);
                    it = m_transient.erase(it);
                } else {
                    ++it;
                }
            }
            // The number of records left sets the threshold at which added_transient() starts the
            // next sweep.
            m_swept_at = m_transient.size();
        }
        if (gone.empty())
            return;
    }
}

// Works only once a shared_ptr owns the object, which create() sees to. Calling it from the
// constructor would throw.
std::shared_ptr<WorkbookObject> WorkbookObject::shared_root() {
    return std::static_pointer_cast<WorkbookObject>(shared_from_this());
}

void WorkbookObject::throw_released() { throw_disposed(kClrName); }

// Moving the engine workbook into a local empties m_book first, so whatever its destructor sets
// off already finds the workbook object without one.
void WorkbookObject::on_dispose() {
    // The parts stay (handles may still reach them) and raise from now on.
    std::unique_ptr<::engine::Workbook> book = std::move(m_book);
}

std::shared_ptr<WorksheetObject> WorkbookObject::worksheet(const std::shared_ptr<::engine::Worksheet>& sheet) {
    const clr::Type* type = bound_type_of<WorksheetObject>();
    // The key is the engine sheet's address, so one engine sheet maps to one part. handed_part()
    // builds the same key to find a sheet's record: the two must change together, or parts read
    // through a held sheet would no longer be kept with it.
    return part<WorksheetObject>(PartKey(sheet.get(), type, 0), [&] { return new WorksheetObject(*this, sheet); });
}

std::shared_ptr<WorksheetObject> WorkbookObject::worksheet_at(size_t index) { return worksheet(engine().sheet_ptr(index)); }

std::shared_ptr<WorksheetCollectionObject> WorkbookObject::worksheets() {
    const clr::Type* type = bound_type_of<WorksheetCollectionObject>();
    return part<WorksheetCollectionObject>(PartKey(nullptr, type, 0),
                                           [&] { return new WorksheetCollectionObject(*this); });
}

// ---- sheet-bound objects ------------------------------------------------------------------------

SheetBoundObject::SheetBoundObject(const clr::Type* type, WorkbookObject& root, bool owned_part,
                                   std::shared_ptr<::engine::Worksheet> sheet)
    : EngineObject(type, root, owned_part), m_sheet(std::move(sheet)), m_owned(owned_part) {}

SheetBoundObject::SheetBoundObject(const clr::Type* type, std::shared_ptr<WorkbookObject>&& keep,
                                   const std::shared_ptr<::engine::Worksheet>& sheet)
    : EngineObject(type, std::move(keep)), m_sheet(sheet) {}

// check_usable() found the workbook disposed or the sheet removed.
void SheetBoundObject::throw_unusable() const {
    // Disposal is tested first, so a handle to a removed sheet of a disposed workbook reports the
    // disposal.
    if (root().is_released())
        throw_disposed(WorkbookObject::kClrName);
    throw_invalid_operation("The worksheet \"" + (m_sheet ? m_sheet->name() : std::string()) +
                            "\" has been removed from its workbook.");
}

::engine::Worksheet& SheetBoundObject::sheet() const {
    // Access through here is checked on each call, which is why methods call sheet() anew instead
    // of keeping the reference: the sheet can be removed between two calls.
    check_usable();
    return *m_sheet;
}

WorksheetObject::WorksheetObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bridge::bound_type_of<WorksheetObject>(), root, true, std::move(sheet)) {}
WorksheetObject::~WorksheetObject() = default;

std::shared_ptr<CellsObject> WorksheetObject::cells() {
    const clr::Type* type = bound_type_of<CellsObject>();
    const std::shared_ptr<::engine::Worksheet>& engine_sheet = sheet_ref();
    return root().part<CellsObject>(PartKey(engine_sheet.get(), type, 0),
                                    [&] { return new CellsObject(root(), engine_sheet); });
}

CellsObject::CellsObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
    : SheetBoundObject(bridge::bound_type_of<CellsObject>(), root, true, std::move(sheet)) {}
CellsObject::~CellsObject() = default;

std::shared_ptr<CellObject> CellsObject::cell(int32_t row, int32_t column) {
    // Called for its check alone: a disposed workbook or a removed sheet raises here, before a
    // cell object is made.
    sheet();
    return CellObject::make(root(), sheet_ref(), row, column);
}

namespace {
// The object of a deferred cell handle: what CellsObject::cell() makes, sharing the handle's
// reference of its cells part (which shares the workbook object's ownership).
clr::ObjectRef make_deferred_cell(const clr::ObjectRef& owner, uint64_t word) {
    const DeferredCell cell = deferred_cell_of(owner.get(), word);
    // A pointer to the workbook object that shares the count of `owner`. The new cell takes it as
    // its m_keep, so the cell holds the reference of the cells part and, through it, the workbook
    // object.
    return CellObject::make(std::shared_ptr<WorkbookObject>(owner, &cell.cells->root()), cell.cells->sheet_ref(), cell.row,
                            cell.column);
}
}  // namespace

// Makes a handle that carries only the position, while the cell object waits until
// make_deferred_cell() is run. The position is checked now, so a bad row or column raises at the
// call that named it and not at some later use of the handle.
void* deferred_cell_handle(void* cells, int32_t row, int32_t column) {
    ::engine::check_cell(row, column);
    // The row goes into the upper half and the column into the lower: row 2, column 3 gives
    // 0x0000000200000003. The casts to uint32_t come first because widening a negative column
    // directly would fill the row's half with ones.
    const uint64_t word = (uint64_t(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
    return clr::new_deferred_handle(&make_deferred_cell, cells, word);
}

// The address of make_deferred_cell marks the handles made above, so it must be the same function
// in both places. A null handle answers false and leaves owner and word as they were.
bool peek_cell(void* handle, clr::Object*& owner, uint64_t& word) {
    return handle != nullptr && clr::peek_deferred(handle, &make_deferred_cell, owner, word);
}

CellObject::CellObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, int32_t row, int32_t column)
    : SheetBoundObject(bridge::bound_type_of<CellObject>(), root, false, std::move(sheet)), m_row(row), m_column(column) {
    ::engine::check_cell(row, column);
}
// Takes the caller's reference to the workbook object and saves going through shared_root(); the
// other constructor, given a plain root, has to ask for one. Both check the position.
CellObject::CellObject(std::shared_ptr<WorkbookObject>&& keep, const std::shared_ptr<::engine::Worksheet>& sheet, int32_t row,
                       int32_t column)
    : SheetBoundObject(bridge::bound_type_of<CellObject>(), std::move(keep), sheet), m_row(row), m_column(column) {
    ::engine::check_cell(row, column);
}
CellObject::~CellObject() = default;

// Two objects are equal when they name the same place on the same engine sheet, whatever the cell
// holds, so equality does not change when the cell is edited.
bool CellObject::equals(const clr::Object& other) const {
    auto cell = dynamic_cast<const CellObject*>(&other);
    return cell != nullptr && cell->sheet_ref() == sheet_ref() && cell->m_row == m_row && cell->m_column == m_column;
}

// Built from just the three things equals() compares, so equal cells have equal hashes. Row 2,
// column 3 adds 2 * 16411 + 3 = 32825 to the mix.
int32_t CellObject::hash_code() const {
    size_t h = std::hash<const void*>()(sheet_ref().get()) ^ (static_cast<size_t>(m_row) * 16411u + m_column);
    return clr_hash_fold(h);
}

// The area is stored as given; unlike the cell constructors this one does not look at its bounds,
// so they are up to the caller.
RangeObject::RangeObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet, const ::engine::Area& area)
    : SheetBoundObject(bridge::bound_type_of<RangeObject>(), root, false, std::move(sheet)), m_area(area) {}
RangeObject::~RangeObject() = default;

bool RangeObject::equals(const clr::Object& other) const {
    auto range = dynamic_cast<const RangeObject*>(&other);
    return range != nullptr && range->sheet_ref() == sheet_ref() && range->m_area.first_row == m_area.first_row &&
           range->m_area.first_column == m_area.first_column && range->m_area.last_row == m_area.last_row &&
           range->m_area.last_column == m_area.last_column;
}

int32_t RangeObject::hash_code() const {
    size_t h = std::hash<const void*>()(sheet_ref().get());
    // Multiplying before each addition makes the order count: from 0, the numbers 1, 2 give 33 and
    // 2, 1 give 63. The four values are those that equals() compares.
    for (int32_t v : {m_area.first_row, m_area.first_column, m_area.last_row, m_area.last_column})
        h = h * 31u + static_cast<uint32_t>(v);
    return clr_hash_fold(h);
}

StyleObject::StyleObject(WorkbookObject& root, const ::engine::Style& style, StyleOrigin origin)
    : EngineObject(bridge::bound_type_of<StyleObject>(), root, false), m_style(style), m_origin(std::move(origin)) {}
// Shares an engine style with its other holders, where the constructor above takes a style
// together with its origin.
StyleObject::StyleObject(WorkbookObject& root, std::shared_ptr<::engine::Style> held)
    : EngineObject(bridge::bound_type_of<StyleObject>(), root, false), m_held(std::move(held)) {}
StyleObject::~StyleObject() = default;

void StyleObject::check_usable() const {
    root().check_usable();
    // Only a style that came from a sheet depends on that sheet. Without an origin sheet a usable
    // workbook is enough.
    if (m_origin.sheet && !m_origin.sheet->is_attached())
        throw_invalid_operation("The worksheet \"" + m_origin.sheet->name() + "\" has been removed from its workbook.");
}

// Compares the formatting itself: styles from different cells, sheets or workbooks are equal when
// their engine styles are.
bool StyleObject::equals(const clr::Object& other) const {
    auto style = dynamic_cast<const StyleObject*>(&other);
    return style != nullptr && style->style() == this->style();
}

int32_t StyleObject::hash_code() const {
    // style_hash() has to agree with the comparison used in equals(): a property that one counts
    // as a difference and the other ignores must never split equal styles.
    size_t h = ::engine::style_hash(style());
    return clr_hash_fold(h);
}

// ---- the worksheet collection as a typed list ---------------------------------------------------

WorksheetCollectionObject::WorksheetCollectionObject(WorkbookObject& root)
    : EngineObject(bridge::bound_type_of<WorksheetCollectionObject>(), root, true) {}
WorksheetCollectionObject::~WorksheetCollectionObject() = default;

const clr::Type* WorksheetCollectionObject::element_type() const { return bound_type_of<WorksheetObject>(); }

size_t WorksheetCollectionObject::size() const { return book().sheet_count(); }

clr::ObjectRef WorksheetCollectionObject::at(size_t index) const { return root().worksheet_at(index); }

void WorksheetCollectionObject::set(size_t, clr::ObjectRef) {
    throw_not_supported("Worksheets cannot be set in the collection; use add or add_copy.");
}

void WorksheetCollectionObject::insert(size_t, clr::ObjectRef) {
    throw_not_supported("Worksheets cannot be inserted as objects; use add or add_copy.");
}

// The index and the removal are judged by the engine, whose error is passed on as the CLR
// exception it names; the sweep is then skipped. Handles of the removed sheet stay valid as
// objects, but raise once they are used.
void WorksheetCollectionObject::remove_at(size_t index) {
    try {
        book().remove_sheet(index);
    } catch (const ::engine::EngineError& error) {
        throw clr_error(error);
    }
    root().drop_gone_parts();  // the sheet's parts no handle holds, and with them the sheet
}

void WorksheetCollectionObject::clear() {
    throw_invalid_operation("A workbook keeps at least one worksheet.");
}

// order[to] is the present index of the sheet that shall stand at `to`. With sheets A, B, C the
// order {2, 0, 1} gives C, A, B. The whole order is checked before the first move, so a bad one
// changes nothing.
void WorksheetCollectionObject::reorder(const std::vector<size_t>& order) {
    ::engine::Workbook& wb = book();
    if (order.size() != wb.sheet_count())
        throw_argument("The order does not name every worksheet.");
    // Holds the sheets themselves because their indexes shift with every move, which would make
    // the numbers in `order` stale after the first.
    std::vector<std::shared_ptr<::engine::Worksheet>> wanted;
    wanted.reserve(order.size());
    std::vector<bool> seen(order.size(), false);
    for (size_t from : order) {
        // The right length, each index in range and none seen twice: together these make a
        // permutation, so no separate search for missing sheets is needed.
        if (from >= order.size() || seen[from])
            throw_argument("The order is not a permutation of the worksheets.");
        seen[from] = true;
        wanted.push_back(wb.sheet_ptr(from));
    }
    // Moves each sheet into its place; the active sheet stays the same sheet.
    try {
        for (size_t to = 0; to < wanted.size(); ++to) {
            // The index is read again for each sheet, as earlier moves may have shifted it. In the
            // example above C moves from 2 to 0, after which A and B are already in place and need
            // no move. Places before `to` are filled, so `from` is never below it.
            size_t from = static_cast<size_t>(wanted[to]->index());
            if (from != to)
                wb.move_sheet(from, to);
        }
    } catch (const ::engine::EngineError& error) {
        throw clr_error(error);
    }
}

// ---- text ---------------------------------------------------------------------------------------

std::string text(const StringArg* value, const char* parameter) {
    std::string out;
    // False stands for a null string only. An empty text is a value and passes.
    if (!optional_text(value, out))
        throw_argument_null(parameter);
    return out;
}

// Gives a view of the argument's own bytes, without a copy, when they are all ASCII; the view is
// good only as long as the argument's data. An empty text succeeds, and on failure `out` is left
// alone.
bool ascii_text(const StringArg& value, std::string_view& out) {
    if (value.kind != 1 || value.length < 0)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(value.data);
    const size_t length = static_cast<size_t>(value.length);
    size_t i = 0;
    // The mask has the top bit of each byte, which ASCII leaves clear. memcpy reads the word
    // without asking for alignment. For 11 bytes this loop takes the first 8 and the next one the
    // other 3.
    for (uint64_t word; i + sizeof word <= length; i += sizeof word) {  // eight at a time
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
    }
    // After a break above, this loop stops at the offending byte, so `i` falls short of the length
    // and the text is refused.
    while (i < length && bytes[i] < 0x80)
        ++i;
    if (i != length)
        return false;
    out = std::string_view(reinterpret_cast<const char*>(bytes), length);
    return true;
}

// A null pointer and a negative length both mean a null string; false is returned and `out` keeps
// its old content.
bool optional_text(const StringArg* value, std::string& out) {
    if (value == nullptr || value->length < 0)
        return false;
    std::string_view ascii;
    // ASCII bytes already are UTF-8 and cannot hold a surrogate, so this path needs neither the
    // conversion nor the check of engine_utf8(). Other texts take the path below, which may raise.
    if (ascii_text(*value, ascii)) {
        out.clear();  // and append: assign() goes the general way of replace(), for overlapping text
        out.append(ascii.data(), ascii.size());
        return true;
    }
    out = engine_utf8(text_of(*value));
    return true;
}

PyRef new_text(std::string_view utf8) {
    // A short ASCII text (most texts of cells and names) is widened on the stack, without a string of
    // its own: eight bytes at a time, each word checked for ASCII at once.
    char16_t units[64];
    // Counted in bytes, which for ASCII is also the number of UTF-16 units. If a byte turns out
    // not to be ASCII, the units widened so far are dropped and the whole text is converted from
    // the start.
    const size_t size = utf8.size();
    if (size <= std::size(units)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
        size_t i = 0;
        for (uint64_t word; i + sizeof word <= size; i += sizeof word) {
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080u) != 0)
                return new_str(clr::utf16(utf8));
            for (size_t k = 0; k < sizeof word; ++k)
                units[i + k] = static_cast<char16_t>(bytes[i + k]);
        }
        // The last bytes, up to seven, are joined by OR and tested once after the loop: one byte
        // from 0x80 up is enough to lift `seen` to at least that, and the text then goes to the
        // general conversion below.
        unsigned char seen = 0;
        for (; i < size; ++i) {
            seen |= bytes[i];
            units[i] = static_cast<char16_t>(bytes[i]);
        }
        if (seen < 0x80)
            return new_str(units, size);
    }
    return new_str(clr::utf16(utf8));
}

// Null becomes None, while an empty string remains an empty text.
PyRef new_text_or_none(const std::string* utf8) { return utf8 != nullptr ? new_text(*utf8) : py_none(); }

// ---- values -------------------------------------------------------------------------------------

namespace {

template <class T>
clr::ObjectRef box_as(const clr::Type* type, const T& value) {
    // Hands over the raw bytes of the value, so T must have the exact size and layout of the CLR
    // type named.
    return model::box_value(type, &value, sizeof value);
}

// A System.Decimal (lo, mid, hi, flags words) as a double.
double decimal_value(const clr::BoxedValue& boxed) {
    uint32_t words[4] = {0, 0, 0, 0};
    if (boxed.bytes().size() == sizeof words)
        std::memcpy(words, boxed.bytes().data(), sizeof words);
    // The mantissa is 96 bits in three words, so `hi` counts in steps of 2^64 and `mid` in steps
    // of 2^32. The number 12.5 comes as lo = 125 with scale 1, that is 125 / 10. A record of
    // another size leaves the words zero and gives 0.
    long double mantissa = static_cast<long double>(words[2]) * 18446744073709551616.0L +
                           static_cast<long double>(words[1]) * 4294967296.0L + words[0];
    // Bits 16 to 23 of the flags word hold the power of ten to divide by; its top bit is the sign.
    int scale = static_cast<int>((words[3] >> 16) & 0xFF);
    long double value = mantissa / std::pow(10.0L, scale);
    return static_cast<double>((words[3] & 0x80000000u) ? -value : value);
}

// A System.Decimal as a cell holds it: a whole one from 2^53 on that Int64 holds as that Int,
// every other as the nearest double.
::engine::CellValue decimal_cell_value(const clr::BoxedValue& boxed) {
    uint32_t words[4] = {0, 0, 0, 0};
    if (boxed.bytes().size() == sizeof words)
        std::memcpy(words, boxed.bytes().data(), sizeof words);
    unsigned __int128 mantissa = (static_cast<unsigned __int128>(words[2]) << 64) |
                                 (static_cast<unsigned __int128>(words[1]) << 32) | words[0];
    int scale = static_cast<int>((words[3] >> 16) & 0xFF);
    // Trailing zeros say nothing about the value: 10.00 arrives as 1000 with scale 2 and becomes
    // 10 with scale 0, which shows it to be whole. 12.5 stops at scale 1 and is not.
    for (; scale > 0 && mantissa % 10 == 0; --scale)
        mantissa /= 10;
    const bool whole = scale == 0;
    const bool negative = (words[3] & 0x80000000u) != 0;
    // Int64 reaches one further below zero than above it: -2^63 fits, +2^63 does not. That is why
    // the test below takes the limit itself only for a negative number, and why the sign is
    // applied in 128 bits before narrowing.
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 63;
    // Below 2^53 a double holds every whole number exactly. From there on it has gaps:
    // 9007199254740993 (2^53 + 1) would change as a double, so it is kept as an integer.
    if (whole && mantissa >= (static_cast<unsigned __int128>(1) << 53) && (negative ? mantissa <= limit : mantissa < limit))
        return ::engine::CellValue::integer(negative ? static_cast<int64_t>(-static_cast<__int128>(mantissa))
                                                     : static_cast<int64_t>(mantissa));
    return ::engine::CellValue::number(decimal_value(boxed));
}

}  // namespace

// The CLR object for a cell's value. to_python() follows it case by case, so a change here has to
// be made there too.
clr::ObjectRef to_object(const ::engine::CellValue& value, ::engine::DateSystem system) {
    using ::engine::CellType;
    switch (value.type()) {
    case CellType::Empty:
        return nullptr;
    case CellType::Bool:
        return clr::box_boolean(value.as_bool());
    case CellType::Int: {
        int64_t number = value.as_int();
        // The smallest fitting type is chosen: 2147483647 comes out as an Int32 and 2147483648 as
        // an Int64.
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return clr::box_int32(static_cast<int32_t>(number));
        return clr::box_int64(number);
    }
    case CellType::Double:
        return clr::box_double(value.as_double());
    case CellType::String:
        return std::make_shared<clr::String>(clr::utf16(value.as_string()));
    case CellType::DateTime:
        return box_as(model::system::datetime_type(), word_of(::engine::ticks_from_serial(value.as_double(), system)));
    case CellType::Error:
        // An error is given as its text, so putting the result back through from_object() stores a
        // string and not an error.
        return std::make_shared<clr::String>(clr::utf16(::engine::error_text(value.as_error())));
    }
    return nullptr;
}

::engine::CellValue from_object(const clr::ObjectRef& value, ::engine::DateSystem system) {
    using ::engine::CellValue;
    namespace sys = model::system;
    // A null reference clears to an empty cell value; it must be dealt with first, since
    // value->type() is read further down.
    if (!value)
        return CellValue();
    if (auto text = std::dynamic_pointer_cast<clr::String>(value))
        return CellValue::string(engine_utf8(text->value()));
    // An enumeration member is stored as its number, not its name.
    if (auto member = std::dynamic_pointer_cast<model::EnumValue>(value))
        return CellValue::integer(member->value());
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(value);
    const clr::Type* type = value->type();
    if (boxed) {
        if (type == clr::types::boolean())
            return CellValue::boolean(read_boxed<uint8_t>(*boxed) != 0);
        if (type == clr::types::int32())
            return CellValue::integer(read_boxed<int32_t>(*boxed));
        if (type == clr::types::int64())
            return CellValue::integer(read_boxed<int64_t>(*boxed));
        if (type == sys::int16_type())
            return CellValue::integer(read_boxed<int16_t>(*boxed));
        if (type == sys::sbyte_type())
            return CellValue::integer(read_boxed<int8_t>(*boxed));
        if (type == sys::byte_type())
            return CellValue::integer(read_boxed<uint8_t>(*boxed));
        if (type == sys::uint16_type())
            return CellValue::integer(read_boxed<uint16_t>(*boxed));
        if (type == sys::uint32_type())
            return CellValue::integer(read_boxed<uint32_t>(*boxed));
        // The one integer type here whose range goes beyond Int64, so it needs a check of its own.
        if (type == sys::uint64_type())
            return cell_whole_number(read_boxed<uint64_t>(*boxed));
        if (type == clr::types::double_type())
            return cell_number(read_boxed<double>(*boxed));
        // Widened to a double as it is: a Single of 0.1 is stored as about 0.10000000149, the
        // value it really has.
        if (type == sys::single_type())
            return cell_number(read_boxed<float>(*boxed));
        if (type == sys::decimal_type())
            return decimal_cell_value(*boxed);
        if (type == sys::datetime_type())
            return CellValue::date_time(cell_serial_of(read_boxed<int64_t>(*boxed), system));
        if (type == sys::datetime_offset_type()) {
            // {clock ticks, offset}: the clock time the value shows
            int64_t record[2] = {0, 0};
            if (boxed->bytes().size() == sizeof record)
                std::memcpy(record, boxed->bytes().data(), sizeof record);
            return CellValue::date_time(serial_of(record[0], system));
        }
        // Made into a text of one unit. A char that is half of a surrogate pair is refused by
        // engine_utf8(), as it cannot stand alone.
        if (type == sys::char_type())
            return CellValue::string(engine_utf8(std::u16string(1, static_cast<char16_t>(read_boxed<uint16_t>(*boxed)))));
    }
    // Reached by objects that are no boxed value and by boxed types not listed, a TimeSpan among
    // them. Code that accepts durations has to ask duration_days() first.
    throw_argument("A value of type " + type->full_name() + " cannot be put in a cell.");
}

PyRef to_python(const ::engine::CellValue& value, ::engine::DateSystem system) {
    // What model::to_python makes of to_object(value), without boxing on the way.
    using ::engine::CellType;
    switch (value.type()) {
    case CellType::Empty:
        return py_none();
    case CellType::Bool:
        return model::python_boolean(value.as_bool());
    case CellType::Int: {
        int64_t number = value.as_int();
        if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
            return model::python_int32(static_cast<int32_t>(number));
        return model::python_int64(number);
    }
    case CellType::Double:
        return model::python_double(value.as_double());
    case CellType::String:
        return new_text(value.as_string());
    case CellType::DateTime:
        return model::python_datetime(word_of(::engine::ticks_from_serial(value.as_double(), system)));
    case CellType::Error:
        return new_str(clr::utf16(::engine::error_text(value.as_error())));
    }
    // Reached only by a type outside the cases above, for which to_object() gives null.
    return model::to_python(to_object(value, system));
}

::engine::CellValue cell_whole_number(uint64_t number) {
    // The limit is cast to unsigned so that both sides compare as such: 9223372036854775807 passes
    // and 9223372036854775808 is refused, where a plain cast would have made it negative.
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw_argument("A cell holds whole numbers from -9223372036854775808 to 9223372036854775807, not " +
                       std::to_string(number) + ".");
    return ::engine::CellValue::integer(static_cast<int64_t>(number));
}

::engine::CellValue cell_number(double number) {
    // Refuses NaN as well as both infinities.
    if (!std::isfinite(number))
        throw_argument("A cell holds a finite number, not " + ::engine::number_as_given(number) + ".");
    return ::engine::CellValue::number(number);
}

void check_cell_text(const ::engine::Worksheet& sheet, int32_t row, int32_t column, std::string_view text) {
    // A UTF-8 text never has more units than bytes ("é" is two bytes and one unit), so the exact
    // count, and the message text built for it, are needed only for texts longer than the limit in
    // bytes.
    if (text.size() <= ::engine::kMaxCellTextUnits)
        return;  // fewer bytes are fewer units too
    ::engine::check_units("the text for cell " + ::engine::cell_name(row, column) + " of sheet '" + sheet.name() + "'",
                          text, ::engine::kMaxCellTextUnits);
}

void check_cell_text(const ::engine::Worksheet& sheet, int32_t row, int32_t column, const ::engine::CellValue& value) {
    if (value.type() == ::engine::CellType::String)
        check_cell_text(sheet, row, column, value.as_string());
}

void check_imported_text(const ::engine::Worksheet& sheet, int64_t row, int64_t column, const ::engine::CellValue& value) {
    // A position outside the sheet names no cell and passes unchecked. The test comes before the
    // casts, which could otherwise turn a large 64-bit position into some valid cell.
    if (row >= 0 && row <= ::engine::kMaxRow && column >= 0 && column <= ::engine::kMaxColumn)
        check_cell_text(sheet, static_cast<int32_t>(row), static_cast<int32_t>(column), value);
}

// Checks a run of values from a starting cell, downwards if vertical and to the right if not:
// three values from row 5, column 2 go to rows 5, 6, 7 or to columns 2, 3, 4. Positions are
// 64-bit, so a run past the sheet's edge does not overflow.
void check_imported_texts(const ::engine::Worksheet& sheet, int64_t row, int64_t column, bool vertical,
                          const std::vector<::engine::CellValue>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        check_imported_text(sheet, vertical ? row + static_cast<int64_t>(i) : row,
                            vertical ? column : column + static_cast<int64_t>(i), values[i]);
}

std::optional<double> duration_days(const clr::ObjectRef& value) {
    constexpr double kTicksPerDay = 864e9;  // of 100 ns
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(value);
    // The test of `boxed` comes first and covers null, so value->type() is never reached without
    // an object. A TimeSpan of 36 hours is 1.296e12 ticks and gives 1.5.
    if (!boxed || value->type() != model::system::timespan_type())
        return std::nullopt;
    return static_cast<double>(read_boxed<int64_t>(*boxed)) / kTicksPerDay;
}

::engine::CellValue from_variant(const VariantArg* value, ::engine::DateSystem system) {
    return from_object(model::from_variant(value), system);
}

// ---- enumerations -------------------------------------------------------------------------------

bool is_enum_value(int32_t value, const char* enum_full_name) {
    model::TypeIndex index = type_index(enum_full_name);
    const model::BoundTypeInfo& info = model::bound_info(index);
    size_t count = 0;
    const model::EnumMemberInfo* members = model::enum_members(index, &count);
    // For a flags enumeration any combination of the members' bits is valid: with members 1, 2 and
    // 4 the value 5 passes and 8 does not. Zero passes even if no member has that value. Other
    // enumerations need an exact match with a member.
    if (info.flags) {
        uint32_t all = 0;
        for (size_t i = 0; i < count; ++i)
            all |= static_cast<uint32_t>(members[i].value);
        return (static_cast<uint32_t>(value) & ~all) == 0;
    }
    for (size_t i = 0; i < count; ++i)
        if (members[i].value == value)
            return true;
    return false;
}

// Returns the value unchanged, so that the check can stand inside the expression that uses the
// argument.
int32_t enum_arg(int32_t value, const char* enum_full_name, const char* parameter) {
    if (!is_enum_value(value, enum_full_name))
        throw_argument(std::to_string(value) + " is not a value of " + enum_full_name + ". (Parameter '" + parameter +
                       "')");
    return value;
}

// ---- dates --------------------------------------------------------------------------------------

namespace {
// The common body of serial_of() and cell_serial_of(). The engine's conversion is a template
// argument, so both report a refused date in the same way.
template <double (*Convert)(int64_t, ::engine::DateSystem)>
double converted_serial(int64_t word, ::engine::DateSystem system) {
    try {
        return Convert(ticks_of(word), system);
    } catch (const ::engine::EngineError& error) {
        // The day refused, as the message's value.
        constexpr int64_t kTicksPerDay = 864000000000;
        // Ticks count from 0001-01-01, so whole days plus that date's own day number give the
        // number civil_from_days() expects. The division drops the time of day: one and a half
        // days of ticks is day 1, shown as 0001-01-02.
        int year = 0, month = 0, day = 0;
        ::engine::civil_from_days(ticks_of(word) / kTicksPerDay + ::engine::days_from_civil(1, 1, 1), year, month, day);
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        throw clr::Exception("System.ArgumentOutOfRangeException", std::string(error.what()) + ", not " + text);
    }
}
}  // namespace

double serial_of(int64_t word, ::engine::DateSystem system) {
    return converted_serial<::engine::serial_from_ticks>(word, system);
}

// Differs from serial_of() only in the engine function behind it. from_object() uses this one for
// a DateTime and serial_of() for a DateTimeOffset.
double cell_serial_of(int64_t word, ::engine::DateSystem system) {
    return converted_serial<::engine::cell_serial_from_ticks>(word, system);
}

// The record is written only after the conversion succeeded, so an error leaves the caller's
// record as it was.
void fill_datetime(DateTimeRecord* out, double serial, ::engine::DateSystem system) {
    if (out == nullptr)
        clr::throw_null_reference();
    int64_t ticks = 0;
    try {
        ticks = ::engine::ticks_from_serial(serial, system);
    } catch (const ::engine::EngineError& error) {
        throw clr::Exception("System.ArgumentOutOfRangeException", error.what());
    }
    *out = DateTimeRecord{word_of(ticks), 0};
}

}  // namespace bridge
}  // namespace interop

namespace interop {
namespace model {

// Finds the object behind a receiver handle and raises if it is disposed. Null comes back for a
// null or released handle, so a caller has to allow for it.
clr::ObjectRef not_disposed_receiver(void* self) {
    if (self == nullptr)
        return nullptr;
    clr::ObjectRef object;
    try {
        object = clr::target_of(self);
    } catch (const clr::Exception&) {
        return nullptr;  // a released handle: the delegate reports it
    }
    // Stands outside the try block: the exception thrown here is a clr::Exception too, and the
    // handler above would turn it into a null result.
    if (object->is_disposed())
        bridge::throw_disposed(object->type()->full_name());
    return object;
}

}  // namespace model
}  // namespace interop

// For the tests: registration_problems() joined by new lines ("" when there are none).

TABRIX_TEST_API const char* tabrix_test_engine_problems() {
    // Static because the caller gets a bare pointer into it. The text is valid until the next
    // call, which overwrites it, so calls must not overlap.
    static std::string joined;
    joined.clear();
    for (const std::string& problem : interop::bridge::registration_problems())
        joined += problem + "\n";
    return joined.c_str();
}
