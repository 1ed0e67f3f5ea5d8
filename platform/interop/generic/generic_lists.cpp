// The generic interop classes SiApiCntCollection_<tag> (8 delegates) and SiApiCntList_<tag> (15
// delegates) over interop::TypedList, and the default-model objects of the typed list classes.

#include "generic_lists.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "model_delegates.h"
#include "registry.h"
#include "standin_control.h"

namespace interop {
namespace generic {

// ---- default-model lists ------------------------------------------------------------------------

ModelList::ModelList(const clr::Type* type, const clr::Type* element) : model::ModelObject(type), m_element(element) {}
ModelList::~ModelList() = default;

// A position equal to the size is allowed and appends; only a larger one throws. With 3 elements,
// 3 appends and 4 is refused before the vector is touched.
void ModelList::insert(size_t position, clr::ObjectRef item) {
    if (position > m_items.size())
        clr::throw_argument("The position lies beyond the end of the list.");
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

// Unlike in insert, an index equal to the size is refused, since no element stands there. Later
// elements move down by one, so indices held by a caller past this point go stale.
void ModelList::remove_at(size_t index) {
    if (index >= m_items.size())
        clr::throw_argument("The index lies beyond the end of the list.");
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

// order[i] is the old position of the element that ends up at i: [a, b, c] with order {2, 0, 1}
// becomes [c, a, b]. The length of order becomes the new size, so a caller passes each old index
// exactly once, as Reverse and Sort do.
void ModelList::reorder(const std::vector<size_t>& order) {
    std::vector<clr::ObjectRef> items;
    items.reserve(order.size());
    for (size_t from : order)
        items.push_back(m_items.at(from));
    // The new vector replaces the old one only when complete, so an index that at() rejects leaves
    // the list unchanged.
    m_items = std::move(items);
}

// Builds a fresh Behaviour, so a directive that is absent keeps its default. The hook fields
// cannot be set through the text and stay empty. A "fail" without a value ends in the error branch
// like an unknown name.
Behaviour parse_behaviour(const std::string& text) {
    Behaviour behaviour;
    ::standin::for_each_directive(text, [&](const std::string& name, const std::string& value,
                                            const std::string& directive) {
        if (name == "count_delta")
            behaviour.count_delta = std::stoi(value);
        else if (name == "decline_bulk")
            behaviour.decline_bulk = true;
        else if (name == "fail" && !value.empty())
            behaviour.fail = value;
        else
            clr::throw_argument("Unknown list behaviour '" + directive + "'.");
    });
    return behaviour;
}

namespace {

// The mutex guards element_of, which register_list_classes writes and make_list_object reads.
struct ListClasses {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> element_of;  // collection class -> element class
};

// The object is allocated once and not deleted, so no static destructor can take the map or its
// mutex away from a late caller.
ListClasses& list_classes() {
    static ListClasses* classes = new ListClasses();  // read by objects made until the process ends
    return *classes;
}

}  // namespace

// Depends on register_list_classes having recorded the collection class: the map lookup by full
// CLR name decides between a ModelList and null.
clr::ObjectRef make_list_object(model::TypeIndex type) {
    const clr::Type* collection = model::bound_type(type);
    ListClasses& classes = list_classes();
    std::string element;
    {
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto found = classes.element_of.find(collection->full_name());
        if (found == classes.element_of.end())
            return nullptr;
        // The name is copied out because the map entry may be assigned again once the lock is
        // released; Type::find then runs without the lock.
        element = found->second;
    }
    return std::make_shared<ModelList>(collection, clr::Type::find(element));
}

}  // namespace generic

namespace model {

namespace {

// Appends a new object of type site.elem to a list of the default model: its position, or -1 (and
// nothing added) for any other receiver.
int64_t append_made(void* self, Site site, clr::ObjectRef& made) {
    // The shared reference stays in a local so that the raw model_list pointer remains valid until
    // the function returns.
    auto list = receiver_as<clr::Object>(self, site.type);
    auto* model_list = dynamic_cast<generic::ModelList*>(list.get());
    if (model_list == nullptr)
        return -1;
    // The element is made before the list is changed, so a failure in make_object adds nothing.
    // The insert goes straight to the ModelList and not through a delegate, so it leaves no call
    // log entry and triggers no chosen behaviour.
    made = make_object(site.elem);
    model_list->insert(model_list->size(), made);
    // The size is read after the insert: a list that held 3 elements now holds 4, and the new one
    // is at 3.
    return static_cast<int64_t>(model_list->size() - 1);
}

}  // namespace

// A position of 0 or more means append_made did the work. Its -1 sends every other receiver
// through an ordinary instance call, whose site keeps the type but drops the element type.
int32_t factory_index(void* self, Site site) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef made;
        int64_t position = append_made(self, site, made);
        return position >= 0 ? static_cast<int32_t>(position)
                             : instance_call<KScalar<int32_t>>(self, Site{site.type, kNoType, 0});
    });
}

// Does the same append as factory_index but answers with a handle to the new element. The
// condition is evaluated first, so made is filled before new_handle reads it.
void* factory_object(void* self, Site site) {
    return guard<void*>(nullptr, [&] {
        clr::ObjectRef made;
        return append_made(self, site, made) >= 0 ? clr::new_handle(made)
                                                  : instance_call<KClass>(self, Site{site.type, kNoType, 0});
    });
}

}  // namespace model

namespace generic {

namespace {

// The TypedList and ModelList sides of an object. The cross casts are found by dynamic_cast once per
// dynamic type and kept as offsets from the complete object, which a type's layout fixes: one record
// per type, never freed (the types are those of this program), reached through a small direct-mapped
// table that every thread reads without a lock. A slot is set only to a complete record.
struct ListSides {
    // Null when the object has no such side. An engine list has a list side and a null model side.
    TypedList* list;
    ModelList* model;
};

// Holds what is true of every object of one dynamic type. The two flags are needed next to the
// offsets because 0 is a valid offset, so it cannot stand for "no such side".
struct SidesRecord {
    const std::type_info* type;
    std::ptrdiff_t list;
    std::ptrdiff_t model;
    bool is_list;
    bool is_model;
};

// Static storage starts the slots as null, which sides_of treats as a miss.
std::atomic<const SidesRecord*> g_sides_slots[16];

// The slow path behind the slots. The map keeps one record per type_info address even after
// another type has displaced it from its slot, so a repeated miss finds the old record instead of
// allocating another.
const SidesRecord* sides_record(const std::type_info* type, clr::Object* object, char* complete) {
    static std::mutex* mutex = new std::mutex();
    static auto* records = new std::unordered_map<const std::type_info*, const SidesRecord*>();
    std::lock_guard<std::mutex> lock(*mutex);
    // The reference points into the map, so assigning it below stores the record. It is only used
    // while the lock is held.
    const SidesRecord*& record = (*records)[type];
    if (record == nullptr) {
        auto list = dynamic_cast<TypedList*>(object);
        auto model = dynamic_cast<ModelList*>(object);
        record = new SidesRecord{type, list != nullptr ? reinterpret_cast<char*>(list) - complete : 0,
                                 model != nullptr ? reinterpret_cast<char*>(model) - complete : 0, list != nullptr,
                                 model != nullptr};
    }
    return record;
}

// The object must not be null, because typeid and the offsets need a live complete object. The
// offsets count from the address that dynamic_cast to void* yields, not from the clr::Object part,
// which may lie elsewhere in the object.
ListSides sides_of(clr::Object* object) {
    char* complete = static_cast<char*>(dynamic_cast<void*>(object));
    const std::type_info* type = &typeid(*object);
    // The slot number comes from bits 4 to 7 of the type_info address: an address ending in 0x4A0
    // gives 0x4A & 15 = 10. Types whose addresses differ by a multiple of 256 share a slot.
    std::atomic<const SidesRecord*>& slot = g_sides_slots[(reinterpret_cast<uintptr_t>(type) >> 4) & 15];
    const SidesRecord* record = slot.load(std::memory_order_acquire);
    // The type comparison is what makes shared slots correct: a record of another type counts as a
    // miss, and the two types merely replace each other in the slot.
    if (record == nullptr || record->type != type) {
        record = sides_record(type, object, complete);
        // The release store pairs with the acquire load above, so a thread that sees the pointer
        // also sees the fields of the record.
        slot.store(record, std::memory_order_release);
    }
    return {record->is_list ? reinterpret_cast<TypedList*>(complete + record->list) : nullptr,
            record->is_model ? reinterpret_cast<ModelList*>(complete + record->model) : nullptr};
}

// The returned pointers are raw and own nothing. They stay valid only while the caller holds keep,
// which is why it is an output parameter and not a local.
ListSides list_sides(void* handle, clr::ObjectRef& keep) {
    keep = clr::target_of(handle);
    ListSides sides = keep ? sides_of(keep.get()) : ListSides{nullptr, nullptr};
    if (sides.list == nullptr)
        clr::throw_invalid_operation("The object of type '" + keep->type()->full_name() + "' is no typed list.");
    return sides;
}

}  // namespace

// The reference points into the object held by keep, so keep must outlive every use of the list.
TypedList& list_of(void* handle, clr::ObjectRef& keep) { return *list_sides(handle, keep).list; }

std::vector<std::string>& call_log() {
    static std::vector<std::string> log;
    return log;
}

// Recording starts switched off. Receiver::log tests this flag first, so no entry text is built
// until it is turned on.
bool& call_log_recording() {
    static bool recording = false;
    return recording;
}

// ---- the delegates ------------------------------------------------------------------------------

namespace {

// The receiver of one delegate call: its list, kept alive for the call, and the test behaviour of a
// default-model list (the log entry is written, a chosen failure raised and a hook run first).
class Receiver {
public:
    // Every delegate builds its Receiver inside the guarded lambda, because this constructor can
    // throw: for a receiver that is no list, for a chosen failure and for an error in the hook.
    Receiver(void* self, const char* method, std::initializer_list<int64_t> arguments = {})
        : m_sides(list_sides(self, m_keep)), m_list(*m_sides.list), m_model(m_sides.model) {
        // Logged before the failure and the hook, so a call that is made to fail still appears in
        // the log.
        log(method, arguments);
        // Chosen behaviour exists only on a ModelList; any other TypedList goes straight on to the
        // delegate body.
        if (m_model == nullptr)
            return;
        const Behaviour& behaviour = m_model->behaviour;
        // The comparison is by text with the name the delegate passes in, such as "SqLength". An
        // empty fail matches no delegate.
        if (behaviour.fail == method)
            clr::throw_invalid_operation(std::string(method) + " failed.");
        // The hook runs before the delegate body reads a size or an element, so the body works on
        // the list as the hook left it.
        if (behaviour.hook_method == method && behaviour.call != nullptr) {
            // The hook may replace the behaviour: hold the callable for the call.
            model::PyHold callable = behaviour.callable;
            auto call = reinterpret_cast<PyRef (*)(PyRef, PyRef)>(behaviour.call);
            // The null second argument calls the callable without arguments. The result is a new
            // reference that is released below; null means that a Python error is pending.
            PyRef result = call(callable.get(), nullptr);
            if (result == nullptr)
                model::raise_python_error();
            py_decref(result);
        }
    }

    TypedList& list() { return m_list; }
    const clr::ObjectRef& reference() const { return m_keep; }
    // The real size, on which the bounds checks rest. count_delta is added only in ColSqLength, so
    // a wrong reported length does not move the valid range.
    int64_t size() const { return static_cast<int64_t>(m_list.size()); }
    int32_t count_delta() const { return m_model != nullptr ? m_model->behaviour.count_delta : 0; }
    bool declines_bulk() const { return m_model != nullptr && m_model->behaviour.decline_bulk; }

private:
    // Clear is logged as "Clear", and Pop with an index of -2 as "Pop(1,-2)", where the 1 is
    // has_index. Element handles are not part of an entry.
    static void log(const char* name, std::initializer_list<int64_t> arguments) {
        if (!call_log_recording())
            return;
        std::string entry = name;
        if (arguments.size() != 0) {
            entry += '(';
            bool first = true;
            for (int64_t argument : arguments) {
                if (!first)
                    entry += ',';
                entry += std::to_string(argument);
                first = false;
            }
            entry += ')';
        }
        call_log().push_back(std::move(entry));
    }

    // Members are initialised in the order of declaration. m_keep must come first, because
    // list_sides assigns to it while m_sides is initialised; m_list and m_model are then taken
    // from m_sides.
    clr::ObjectRef m_keep;
    ListSides m_sides;
    TypedList& m_list;
    ModelList* m_model;
};

[[noreturn]] void throw_out_of_range(const char* parameter) {
    throw clr::Exception("System.ArgumentOutOfRangeException",
                         std::string("Index was out of range. Must be non-negative and less than the size of the "
                                     "collection. (Parameter '") +
                             parameter + "')");
}

// Takes 64 bits so that positions computed from a start and a step reach the check without having
// wrapped around.
bool in_range(Receiver& r, int64_t index) { return index >= 0 && index < r.size(); }

// An element handed in: null for a null handle; System.InvalidCastException when it is not of the
// list's element type.
clr::ObjectRef element_in(Receiver& r, void* handle) {
    clr::ObjectRef item = handle != nullptr ? clr::target_of(handle) : nullptr;
    const clr::Type* element = r.list().element_type();
    // A null item passes for every list, and a list that gives no element type accepts any item.
    if (item && element != nullptr && !item->type()->is_assignable_to(element))
        model::throw_invalid_cast(item->type(), element);
    return item;
}

// A null element leaves as a null handle, the counterpart of what element_in accepts.
void* element_out(clr::ObjectRef item) { return item ? clr::new_handle(std::move(item)) : nullptr; }

// The element at a position checked by the caller, as a new handle: where the element lives as long
// as any reference of the list does, its handle shares the receiver's reference.
void* element_out_at(Receiver& r, int32_t index) {
    clr::Object* lasting = nullptr;
    // The ObjectRef built here points at the element but shares the ownership of the list object,
    // so the handle keeps the whole list alive. Otherwise the element comes from at() with a
    // reference of its own.
    if (r.list().lasting_at(static_cast<size_t>(index), lasting))
        return clr::new_handle(clr::ObjectRef(r.reference(), lasting));
    return element_out(r.list().at(static_cast<size_t>(index)));
}

// Null equals only null, and the early return keeps equals from being called on or with a null
// reference. Identity is tested first, which saves the equals call for the same object.
bool same_element(const clr::ObjectRef& a, const clr::ObjectRef& b) {
    if (!a || !b)
        return !a && !b;
    return a.get() == b.get() || a->equals(*b);
}

std::vector<clr::ObjectRef> items_of(TypedList& list) {
    std::vector<clr::ObjectRef> items;
    items.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        items.push_back(list.at(i));
    return items;
}

// The elements of a source record (a typed list of this side), copied: the source may be the
// receiver itself. False for a source this side does not take.
bool source_items(const VariantArg* source, std::vector<clr::ObjectRef>& items) {
    // False is not an error: the callers turn it into the answer 0. The source is read directly,
    // without a Receiver, so its own behaviour and hook play no part.
    if (source == nullptr || source->code != kClrObject || source->payload == nullptr)
        return false;
    clr::ObjectRef object = clr::target_of(source->payload);
    auto list = dynamic_cast<TypedList*>(object.get());
    if (list == nullptr)
        return false;
    items = items_of(*list);
    return true;
}

// Python's bounds of a start or stop position: negative counts from the end, then clamped.
int64_t clamp_position(int64_t position, int64_t length) {
    // With a length of 5, -2 becomes 3, -9 becomes -4 and then 0, and 8 becomes 5. The result lies
    // between 0 and length inclusive, so it suits an insert position or a bound but not an element
    // index.
    if (position < 0) {
        position += length;
        if (position < 0)
            position = 0;
    }
    return std::min(position, length);
}

// All items are checked before the first insert, so one of the wrong type leaves the list
// unchanged. The items must be a copy and not a view of the list, which grows during the second
// loop.
void append_all(Receiver& r, const std::vector<clr::ObjectRef>& items) {
    const clr::Type* element = r.list().element_type();
    for (const clr::ObjectRef& item : items)
        if (item && element != nullptr && !item->type()->is_assignable_to(element))
            model::throw_invalid_cast(item->type(), element);
    for (const clr::ObjectRef& item : items)
        r.list().insert(r.list().size(), item);
}

void repeat_in_place(Receiver& r, int32_t count) {
    if (count <= 0) {
        r.list().clear();
        return;
    }
    // Dividing avoids forming the product. For a count of 3 the limit is 715827882 elements, which
    // gives 2147483646; one element more throws.
    if (r.size() > std::numeric_limits<int32_t>::max() / count)
        throw clr::Exception("System.OutOfMemoryException", "The list would be too long.");
    // A snapshot, because the list grows while it is repeated. The loop starts at 1 since the list
    // already holds the first copy: [a, b] with count 3 gains two more.
    const std::vector<clr::ObjectRef> items = items_of(r.list());
    for (int32_t k = 1; k < count; ++k)
        for (const clr::ObjectRef& item : items)
            r.list().insert(r.list().size(), item);
}

// An element of the wrong type throws in element_in and is not counted as 0. Null is a valid
// element to look for and matches the null entries.
int32_t count_equal(Receiver& r, void* element) {
    clr::ObjectRef wanted = element_in(r, element);
    int32_t count = 0;
    for (size_t i = 0; i < r.list().size(); ++i)
        if (same_element(r.list().at(i), wanted))
            ++count;
    return count;
}

// The default comparer of elements that are not comparable: equal when the same (or both null),
// null first, any other pair cannot be ordered.
int compare_elements(const clr::ObjectRef& a, const clr::ObjectRef& b) {
    // Runs before the null tests, so two nulls are equal and the tests below see at most one null.
    // [a, null, a] can therefore be sorted, while a and an unequal b throw.
    if (same_element(a, b))
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    clr::throw_invalid_operation("Failed to compare two elements in the array.");
}

// ---- SiApiCntCollection_<tag> -----------------------------------------------------------------

int32_t ColSqLength(void* self) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "SqLength");
        return static_cast<int32_t>(r.size() + r.count_delta());
    });
}

void ColAdd(void* self, void* element) {
    guarded_void([&] {
        Receiver r(self, "Add");
        r.list().insert(r.list().size(), element_in(r, element));
    });
}

// Removes the first match only and answers 1, or 0 when there is none. It returns right after
// remove_at, so the shifted indices are not used again.
int32_t ColRemove(void* self, void* element) {
    return guarded<int32_t>(0, [&] {
        Receiver r(self, "Remove");
        clr::ObjectRef wanted = element_in(r, element);
        for (size_t i = 0; i < r.list().size(); ++i) {
            if (same_element(r.list().at(i), wanted)) {
                r.list().remove_at(i);
                return 1;
            }
        }
        return 0;
    });
}

void ColClear(void* self) {
    guarded_void([&] {
        Receiver r(self, "Clear");
        r.list().clear();
    });
}

// Answers 1 when the elements were appended and 0 when the source was not taken, with the list
// untouched. A source list with an element of the wrong type is taken but throws in append_all.
// Both interop classes register this function.
int32_t SqInplaceConcat(void* self, const VariantArg* source) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "SqInplaceConcat");
        std::vector<clr::ObjectRef> items;
        // The decline is tested first, so a declining list does not read the source at all.
        if (r.declines_bulk() || !source_items(source, items))
            return 0;
        append_all(r, items);
        return 1;
    });
}

void SqInplaceRepeat(void* self, int32_t count) {
    guarded_void([&] {
        Receiver r(self, "SqInplaceRepeat", {count});
        repeat_in_place(r, count);
    });
}

// Counts through the whole list and does not stop at the first match, so equals may run on every
// element.
int32_t ColSqContains(void* self, void* element) {
    return guarded<int32_t>(0, [&] {
        Receiver r(self, "SqContains");
        return count_equal(r, element) != 0 ? 1 : 0;
    });
}

int32_t CountOf(void* self, void* element) {
    return guarded<int32_t>(0, [&] {
        Receiver r(self, "CountOf");
        return count_equal(r, element);
    });
}

// ---- SiApiCntList_<tag> -------------------------------------------------------------------------

int32_t SqGetItem(void* self, int32_t index, void** element) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        // Negative indices are not counted from the end here: -1 answers 2, the out-of-range
        // status, and *element is left unwritten.
        Receiver r(self, "SqGetItem", {index});
        if (!in_range(r, index))
            return 2;
        *element = element_out_at(r, index);
        return 0;
    });
}

// The index is checked here too. With a handle as its only result there is no status to return, so
// a bad index throws where SqGetItem answers 2.
void* SqGetItemNoCheck(void* self, int32_t index) {
    return guarded<void*>(nullptr, [&] {
        Receiver r(self, "SqGetItemNoCheck", {index});
        if (!in_range(r, index))
            throw_out_of_range("index");
        return element_out_at(r, index);
    });
}

int32_t SqSetItem(void* self, int32_t index, void* element) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "SqSetItem", {index});
        // The element is checked before the index, so a wrong type throws even when the index
        // would have answered 2.
        clr::ObjectRef item = element_in(r, element);
        if (!in_range(r, index))
            return 2;
        r.list().set(static_cast<size_t>(index), item);
        return 0;
    });
}

void SqSetItemNoChek(void* self, int32_t index, void* element) {
    guarded_void([&] {
        Receiver r(self, "SqSetItemNoChek", {index});
        clr::ObjectRef item = element_in(r, element);
        if (!in_range(r, index))
            throw_out_of_range("index");
        r.list().set(static_cast<size_t>(index), item);
    });
}

// Clamping makes every position valid: in a list of 3, 10 appends and -1 inserts at 2, before the
// last element.
void Insert(void* self, int32_t position, void* element) {
    guarded_void([&] {
        Receiver r(self, "Insert", {position});
        clr::ObjectRef item = element_in(r, element);
        r.list().insert(static_cast<size_t>(clamp_position(position, r.size())), item);
    });
}

int32_t RemoveAt(void* self, int32_t index) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "RemoveAt", {index});
        if (!in_range(r, index))
            return 2;
        r.list().remove_at(static_cast<size_t>(index));
        return 0;
    });
}

// Answers 0 with the element, 1 for an empty list and 2 for an index out of range. The empty test
// comes first, so an empty list answers 1 whatever index was given.
int32_t Pop(void* self, int32_t has_index, int32_t position, void** element) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        Receiver r(self, "Pop", {has_index, position});
        const int64_t length = r.size();
        if (length == 0)
            return 1;
        // Without has_index the position is ignored. In a list of 4, -1 becomes 3, while -5
        // becomes -1 and answers 2, because Pop does not clamp.
        int64_t index = has_index != 0 ? position : length - 1;
        if (index < 0)
            index += length;
        if (!in_range(r, index))
            return 2;
        // The reference is taken before remove_at, which may drop the last one the list holds.
        clr::ObjectRef item = r.list().at(static_cast<size_t>(index));
        r.list().remove_at(static_cast<size_t>(index));
        *element = element_out(std::move(item));
        return 0;
    });
}

// Position start + k * step receives source element k. Length, positions and element types are all
// checked before the first set, so a refused call changes nothing.
int32_t MpSetItems(void* self, const VariantArg* source, int32_t start, int32_t length, int32_t step) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "MpSetItems", {start, length, step});
        // The copy matters when a list is assigned to itself: [a, b, c] with start 2, length 3 and
        // step -1 becomes [c, b, a], which reading from the changing list would not give.
        std::vector<clr::ObjectRef> items;
        if (r.declines_bulk() || !source_items(source, items))
            return 0;
        if (static_cast<int64_t>(items.size()) != length)
            clr::throw_argument("The source holds " + std::to_string(items.size()) + " elements, not " +
                                std::to_string(length) + ".");
        // k has 64 bits, so the product and the sum do too. Start 1, length 3 and step 2 address
        // 1, 3 and 5 and need at least 6 elements.
        for (int64_t k = 0; k < length; ++k)
            if (!in_range(r, start + k * step))
                throw_out_of_range("start");
        const clr::Type* element = r.list().element_type();
        for (const clr::ObjectRef& item : items)
            if (item && element != nullptr && !item->type()->is_assignable_to(element))
                model::throw_invalid_cast(item->type(), element);
        for (int64_t k = 0; k < length; ++k)
            r.list().set(static_cast<size_t>(start + k * step), items[static_cast<size_t>(k)]);
        return 1;
    });
}

// Start 6, length 3 and step -2 remove 6, 4 and 2. A length of 0 or less removes nothing, whatever
// the step.
void MpRemoveItems(void* self, int32_t start, int32_t length, int32_t step) {
    guarded_void([&] {
        Receiver r(self, "MpRemoveItems", {start, length, step});
        if (length > 0 && step >= 0)
            clr::throw_argument("The step must be negative.");
        // Every index is checked while the list still has its full size, so a bad one throws
        // before anything is removed.
        for (int64_t k = 0; k < length; ++k)
            if (!in_range(r, start + k * static_cast<int64_t>(step)))
                throw_out_of_range("start");
        // From the highest index down: the indices still to remove stay where they were.
        for (int64_t k = 0; k < length; ++k)
            r.list().remove_at(static_cast<size_t>(start + k * static_cast<int64_t>(step)));
    });
}

void Reverse(void* self) {
    guarded_void([&] {
        Receiver r(self, "Reverse");
        std::vector<size_t> order(r.list().size());
        // For 3 elements the order is {2, 1, 0}. The subtraction cannot wrap for an empty list, as
        // the loop body then does not run.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = order.size() - 1 - i;
        r.list().reorder(order);
    });
}

// Sorts positions and not the list itself. When two elements cannot be ordered, the exception
// leaves before reorder and the list keeps its old order.
void Sort(void* self, int32_t reverse) {
    guarded_void([&] {
        Receiver r(self, "Sort", {reverse});
        const std::vector<clr::ObjectRef> items = items_of(r.list());
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable in both directions: equal elements keep their order, as in Python.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // For the reverse direction the arguments are swapped and the result is not flipped,
            // which would also flip equal elements. With equal a1 and a2, [a1, null, a2] becomes
            // [a1, a2, null].
            return reverse != 0 ? compare_elements(items[b], items[a]) < 0 : compare_elements(items[a], items[b]) < 0;
        });
        r.list().reorder(order);
    });
}

int32_t IndexBy(void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop, void* element) {
    return guarded<int32_t>(-1, [&] {
        Receiver r(self, "IndexBy", {has_start, start, has_stop, stop});
        clr::ObjectRef wanted = element_in(r, element);
        const int64_t length = r.size();
        // With 5 elements, a start of -2 and a stop of 10 give 3 and 5, so 3 and 4 are searched. A
        // start at or past the stop searches nothing and answers -1.
        const int64_t first = has_start != 0 ? clamp_position(start, length) : 0;
        const int64_t last = has_stop != 0 ? clamp_position(stop, length) : length;
        for (int64_t i = first; i < last; ++i)
            if (same_element(r.list().at(static_cast<size_t>(i)), wanted))
                return static_cast<int32_t>(i);
        return -1;
    });
}

}  // namespace

// Several collection classes may share a tag. Each row records its owner's element type, but the
// two interop classes are registered only for the first row of a tag within this call.
void register_list_classes(const ListClassRow* rows, size_t count) {
    ListClasses& classes = list_classes();
    std::vector<std::string> registered;
    for (size_t i = 0; i < count; ++i) {
        const ListClassRow& row = rows[i];
        {
            std::lock_guard<std::mutex> lock(classes.mutex);
            // An owner that occurs again overwrites its entry, so the last row wins. The lock
            // covers only this assignment and is not held during register_class.
            classes.element_of[row.owner] = row.element_type;
        }
        // Compares the text of the tags, since registered holds strings, so equal tags at
        // different addresses still count as one.
        if (std::find(registered.begin(), registered.end(), row.tag) != registered.end())
            continue;
        registered.push_back(row.tag);
        register_class(row.collection_class,
                       {INTEROP_METHOD("SqLength", ColSqLength), INTEROP_METHOD("Add", ColAdd),
                        INTEROP_METHOD("Remove", ColRemove), INTEROP_METHOD("Clear", ColClear),
                        INTEROP_METHOD("SqInplaceConcat", SqInplaceConcat),
                        INTEROP_METHOD("SqInplaceRepeat", SqInplaceRepeat),
                        INTEROP_METHOD("SqContains", ColSqContains), INTEROP_METHOD("CountOf", CountOf)});
        // SqInplaceConcat, SqInplaceRepeat and CountOf are the same functions as in the collection
        // class, so a change to one of them affects both classes.
        register_class(row.list_class,
                       {INTEROP_METHOD("SqGetItem", SqGetItem), INTEROP_METHOD("SqGetItemNoCheck", SqGetItemNoCheck),
                        INTEROP_METHOD("SqSetItem", SqSetItem), INTEROP_METHOD("SqSetItemNoChek", SqSetItemNoChek),
                        INTEROP_METHOD("Insert", Insert), INTEROP_METHOD("RemoveAt", RemoveAt),
                        INTEROP_METHOD("Pop", Pop), INTEROP_METHOD("SqInplaceConcat", SqInplaceConcat),
                        INTEROP_METHOD("SqInplaceRepeat", SqInplaceRepeat), INTEROP_METHOD("MpSetItems", MpSetItems),
                        INTEROP_METHOD("MpRemoveItems", MpRemoveItems), INTEROP_METHOD("Reverse", Reverse),
                        INTEROP_METHOD("Sort", Sort), INTEROP_METHOD("IndexBy", IndexBy),
                        INTEROP_METHOD("CountOf", CountOf)});
    }
}

}  // namespace generic
}  // namespace interop
