// The object model of the stand-in runtime (clr_object_model.h).

#include "clr_object_model.h"

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "word_lock.h"

namespace clr {

// ---- exceptions ----------------------------------------------------------------------------

Exception::Exception(std::string type_name, std::string message)
    : m_has_type_name(true), m_has_message(true), m_type_name(std::move(type_name)), m_message(std::move(message)) {
    // Built once here so that what() can be noexcept and return a pointer that stays valid as long
    // as the exception does.
    m_what = m_type_name + ": " + m_message;
}

// Keeps an absent part distinct from an empty one: a null argument clears its flag and stores "",
// and only the what() text shows the placeholder. A null type with the message "x" reads "(no
// type): x".
Exception Exception::with(const char* type_name, const char* message) {
    Exception exception;
    exception.m_has_type_name = type_name != nullptr;
    exception.m_has_message = message != nullptr;
    exception.m_type_name = type_name != nullptr ? type_name : "";
    exception.m_message = message != nullptr ? message : "";
    exception.m_what = (type_name != nullptr ? exception.m_type_name : "(no type)") + ": " +
                       (message != nullptr ? exception.m_message : "(no message)");
    return exception;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return m_what.c_str(); }

void throw_invalid_operation(const std::string& message) {
    throw Exception("System.InvalidOperationException", message);
}

void throw_argument(const std::string& message) { throw Exception("System.ArgumentException", message); }

void throw_null_reference() {
    throw Exception("System.NullReferenceException", "Object reference not set to an instance of an object.");
}

// ---- types -----------------------------------------------------------------------------------

namespace {

// Two indexes over the same types: by_name owns them, by_key only points at them. The mutex guards
// both maps, and entries are added together and never removed.
struct TypeRegistry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Type>> by_name;
    std::unordered_map<int64_t, const Type*> by_key;
};

// Never destroyed: types outlive every object, also those released at process exit.
TypeRegistry& type_registry() {
    static TypeRegistry* registry = new TypeRegistry();
    return *registry;
}

// 32-bit FNV-1a: each byte is xored in before the multiplication. No bytes at all return the
// starting value unchanged.
uint32_t fnv1a32(const void* data, size_t size, uint32_t hash = 2166136261u) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// 64-bit FNV-1a over the bytes of the name, so a key depends on the name alone and is the same in
// every process. Reading them as unsigned char keeps bytes above 0x7F from being sign-extended
// into the upper bits.
int64_t Type::key_of(const std::string& full_name) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : full_name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<int64_t>(hash);
}

Type::Type(std::string full_name, TypeKind kind, const Type* base, std::vector<const Type*> interfaces)
    : m_full_name(std::move(full_name)),
      m_kind(kind),
      m_base(base),
      m_interfaces(std::move(interfaces)),
      m_key(key_of(m_full_name)) {}

// Registers a type, or returns the existing one when the definition matches, so each name has a
// single Type and types can be compared by address. Interfaces are compared as a list: the same
// ones in another order count as a conflict. Misuse raises std::logic_error, not a CLR exception.
const Type* Type::define(const std::string& full_name, TypeKind kind, const Type* base,
                         const std::vector<const Type*>& interfaces) {
    if (full_name.empty())
        throw std::logic_error("a CLR type needs a name");
    // The default base is filled in before the comparison below, so a definition that omits it
    // matches one that names it. System.Object and interfaces keep a null base.
    if (base == nullptr && full_name != "System.Object" && kind != TypeKind::Interface)
        base = kind == TypeKind::ValueType ? types::value_type() : types::object();
    if (base != nullptr && base->is_interface())
        throw std::logic_error("the base of " + full_name + " is an interface");
    for (const Type* interface_type : interfaces)
        if (interface_type == nullptr || !interface_type->is_interface())
            throw std::logic_error("an interface of " + full_name + " is not an interface");

    // Locked only from here on, because the default base above may itself call define() on first
    // use and std::mutex is not recursive.
    TypeRegistry& registry = type_registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.by_name.find(full_name);
    if (found != registry.by_name.end()) {
        const Type* existing = found->second.get();
        if (existing->m_kind != kind || existing->m_base != base || existing->m_interfaces != interfaces)
            throw std::logic_error("conflicting definitions of the CLR type " + full_name);
        return existing;
    }
    std::unique_ptr<Type> type(new Type(full_name, kind, base, interfaces));
    // Two names could hash to one key, and a lookup by key can return only one type, so the second
    // name is rejected before either map changes.
    if (registry.by_key.count(type->m_key) != 0)
        throw std::logic_error("the type key of " + full_name + " is taken");
    // Taken before the move below empties `type`. The Type itself stays where it is on the heap,
    // so the pointer remains good.
    const Type* defined = type.get();
    registry.by_key[defined->m_key] = defined;
    registry.by_name[full_name] = std::move(type);
    return defined;
}

const Type* Type::find(const std::string& full_name) {
    TypeRegistry& registry = type_registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.by_name.find(full_name);
    return found == registry.by_name.end() ? nullptr : found->second.get();
}

const Type* Type::find(int64_t key) {
    TypeRegistry& registry = type_registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.by_key.find(key);
    return found == registry.by_key.end() ? nullptr : found->second;
}

// Climbs the base chain and, at every level, asks each declared interface in turn, which brings in
// inherited interfaces. System.Enum reaches System.Object on the third step, by way of
// System.ValueType. A null target gives false.
bool Type::is_assignable_elsewhere(const Type* target) const {
    if (target == nullptr)
        return false;
    for (const Type* type = this; type != nullptr; type = type->m_base) {
        if (type == target)
            return true;
        for (const Type* interface_type : type->m_interfaces)
            if (interface_type->is_assignable_to(target))
                return true;
    }
    return false;
}

namespace types {
// Each accessor in this namespace defines its type on first call through a function-local static,
// so first use may come from any translation unit in any order. Bases and interfaces are obtained
// through their own accessors and therefore exist first. This one passes no base, which define()
// permits for this name.
const Type* object() {
    static const Type* type = Type::define("System.Object", TypeKind::Class);
    return type;
}
const Type* value_type() {
    static const Type* type = Type::define("System.ValueType", TypeKind::Class, object());
    return type;
}
const Type* idisposable() {
    static const Type* type = Type::define("System.IDisposable", TypeKind::Interface);
    return type;
}
const Type* string() {
    static const Type* type = Type::define("System.String", TypeKind::Class, object());
    return type;
}
const Type* type() {
    static const Type* type = Type::define("System.Type", TypeKind::Class, object());
    return type;
}
const Type* runtime_type() {
    // The qualification is needed: inside its own initializer, plain `type` is the local variable,
    // not the function.
    static const Type* type = Type::define("System.RuntimeType", TypeKind::Class, types::type());
    return type;
}
const Type* boolean() {
    // With no base given, define() supplies System.ValueType because of the kind.
    static const Type* type = Type::define("System.Boolean", TypeKind::ValueType);
    return type;
}
const Type* int32() {
    static const Type* type = Type::define("System.Int32", TypeKind::ValueType);
    return type;
}
const Type* int64() {
    static const Type* type = Type::define("System.Int64", TypeKind::ValueType);
    return type;
}
const Type* double_type() {
    static const Type* type = Type::define("System.Double", TypeKind::ValueType);
    return type;
}
const Type* ienumerable() {
    static const Type* type = Type::define("System.Collections.IEnumerable", TypeKind::Interface);
    return type;
}
const Type* icollection() {
    static const Type* type = Type::define("System.Collections.ICollection", TypeKind::Interface, nullptr, {ienumerable()});
    return type;
}
const Type* ilist() {
    static const Type* type =
        Type::define("System.Collections.IList", TypeKind::Interface, nullptr, {icollection(), ienumerable()});
    return type;
}
const Type* array() {
    static const Type* type = Type::define("System.Array", TypeKind::Class, object(), {ilist(), icollection(), ienumerable()});
    return type;
}
const Type* enum_type() {
    // Its kind is Class although its base is System.ValueType. An enum type must name this one as
    // its base, since the default for value types is System.ValueType.
    static const Type* type = Type::define("System.Enum", TypeKind::Class, value_type());
    return type;
}
}  // namespace types

// ---- objects ---------------------------------------------------------------------------------

Object::Object(const Type* type) : m_type(type != nullptr ? type : types::object()) {}

Object::~Object() = default;

std::u16string Object::to_string() const { return utf16(m_type->full_name()); }

bool Object::string_form(std::u16string& out) const {
    out = to_string();
    return true;
}

// Identity hash: drops the low four address bits, which alignment tends to make equal, and folds
// in the high ones. Address 0x7F0000001230 gives 0x123 ^ 0x7F0 = 0x6D3.
int32_t Object::hash_code() const {
    auto address = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>(static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(address >> 36));
}

bool Object::equals(const Object& other) const { return this == &other; }

// The cast check comes first, so an object whose type lacks System.IDisposable raises on every
// call. Otherwise on_dispose() runs for the first call and later calls do nothing.
void Object::dispose() {
    if (!m_type->is_assignable_to(types::idisposable()))
        throw Exception("System.InvalidCastException", "Unable to cast object of type '" + m_type->full_name() +
                                                           "' to type 'System.IDisposable'.");
    if (m_disposed)
        return;
    // Set before the hook, so a dispose() made from inside it returns at once, and a hook that
    // throws is not run again.
    m_disposed = true;
    on_dispose();
}

// A reference object is its own box, so the same object comes back. It must already be owned by a
// shared_ptr for shared_from_this() to work.
ObjectRef Object::box() { return shared_from_this(); }

BoxedValue::BoxedValue(const Type* value_type, std::vector<uint8_t> bytes) : Object(value_type), m_bytes(std::move(bytes)) {
    // Tests the argument rather than type(), because the base constructor has already replaced a
    // null type with System.Object.
    if (value_type == nullptr || !value_type->is_value_type())
        throw std::logic_error("a boxed value needs a value type");
}

BoxedValue::~BoxedValue() = default;

namespace {

// Copies the bytes out, so their alignment does not matter. A payload of the wrong size reads as
// zero: three bytes asked for as int32_t give 0.
template <typename T>
T value_of(const std::vector<uint8_t>& bytes) {
    T value{};
    if (bytes.size() == sizeof(T))
        std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

template <typename T>
std::vector<uint8_t> bytes_of(const T& value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// std::to_chars ignores the locale and writes the shortest digits that read back to the same
// double, so 64 characters are ample for the types used here. The exponent letter is raised to
// upper case: 1e22 becomes "1E+22".
template <typename T>
std::u16string number_text(T value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    std::string ascii(text, result.ptr);
    for (char& c : ascii)
        if (c == 'e')
            c = 'E';
    return utf16(ascii);
}

}  // namespace

// Types are compared by address, which works because define() keeps one Type per name. Any other
// value type prints its type name.
std::u16string BoxedValue::to_string() const {
    const Type* value_type = type();
    if (value_type == types::boolean())
        return value_of<uint8_t>(m_bytes) != 0 ? u"True" : u"False";
    if (value_type == types::int32())
        return number_text(value_of<int32_t>(m_bytes));
    if (value_type == types::int64())
        return number_text(value_of<int64_t>(m_bytes));
    if (value_type == types::double_type())
        return number_text(value_of<double>(m_bytes));
    return Object::to_string();
}

// Agrees with equals(): the same type and bytes give the same hash. An Int32 is its own hash, and
// 64-bit values xor their halves, so Int64 5 gives 5 and Int64 -1 gives 0.
int32_t BoxedValue::hash_code() const {
    const Type* value_type = type();
    if (value_type == types::boolean())
        return value_of<uint8_t>(m_bytes) != 0 ? 1 : 0;
    if (value_type == types::int32())
        return value_of<int32_t>(m_bytes);
    if (value_type == types::int64() || value_type == types::double_type()) {
        uint64_t bits = value_of<uint64_t>(m_bytes);
        return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
    }
    return static_cast<int32_t>(fnv1a32(m_bytes.data(), m_bytes.size()));
}

// Needs the same type and the same bytes, so Int32 5 does not equal Int64 5. Doubles are compared
// by bits too: 0.0 and -0.0 differ, while a NaN equals another with the same bits.
bool BoxedValue::equals(const Object& other) const {
    auto boxed = dynamic_cast<const BoxedValue*>(&other);
    return boxed != nullptr && boxed->type() == type() && boxed->m_bytes == m_bytes;
}

// Unlike a reference object, a value is copied into a new object at each call; the copy equals the
// source but has its own identity.
ObjectRef BoxedValue::box() { return std::make_shared<BoxedValue>(type(), m_bytes); }

ObjectRef box_boolean(bool value) {
    return std::make_shared<BoxedValue>(types::boolean(), std::vector<uint8_t>{static_cast<uint8_t>(value ? 1 : 0)});
}
ObjectRef box_int32(int32_t value) { return std::make_shared<BoxedValue>(types::int32(), bytes_of(value)); }
ObjectRef box_int64(int64_t value) { return std::make_shared<BoxedValue>(types::int64(), bytes_of(value)); }
ObjectRef box_double(double value) { return std::make_shared<BoxedValue>(types::double_type(), bytes_of(value)); }

String::String(std::u16string value) : Object(types::string()), m_value(std::move(value)) {}

String::~String() = default;

// Hashes the same code units that equals() compares, with no case folding or normalization.
int32_t String::hash_code() const {
    return static_cast<int32_t>(fnv1a32(m_value.data(), m_value.size() * sizeof(char16_t)));
}

bool String::equals(const Object& other) const {
    auto text = dynamic_cast<const String*>(&other);
    return text != nullptr && text->m_value == m_value;
}

// The object's own type is System.RuntimeType, while `target` is the type it describes. The target
// is only pointed at, which suffices because registered types are never destroyed.
TypeObject::TypeObject(const Type* target) : Object(types::runtime_type()), m_target(target) {}

TypeObject::~TypeObject() = default;

std::u16string TypeObject::to_string() const { return utf16(m_target->full_name()); }

int32_t TypeObject::hash_code() const {
    auto key = static_cast<uint64_t>(m_target->key());
    return static_cast<int32_t>(static_cast<uint32_t>(key) ^ static_cast<uint32_t>(key >> 32));
}

// Gives one object per type: the first request makes it and the map keeps it, so later requests
// return the same reference.
ObjectRef type_object(const Type* type) {
    if (type == nullptr)
        throw_null_reference();
    // Neither the mutex nor the map is ever destroyed, so type objects can still be asked for
    // while the process is exiting.
    static std::mutex* mutex = new std::mutex();
    static auto* objects = new std::unordered_map<const Type*, ObjectRef>();
    std::lock_guard<std::mutex> lock(*mutex);
    ObjectRef& object = (*objects)[type];
    if (!object)
        object = std::make_shared<TypeObject>(type);
    return object;
}

// ---- handles ---------------------------------------------------------------------------------

namespace {

// A handle names a slot of the table and the generation of that slot: a slot is used again once
// freed, under a new generation, so a released handle stays unknown (until its slot has been
// reused 2**32 times). The low four bits are always clear. A slot is live while it holds an object
// or, for a deferred handle, the maker of one.
struct HandleTable {
    struct Slot {
        ObjectRef object;
        DeferredMake make = nullptr;  // a deferred handle's maker, until its object is made
        ObjectRef owner;              // the object a deferred handle is made from
        // An argument for the maker, handed to it with the owner and cleared once the object is
        // made.
        uint64_t word = 0;
        uint32_t generation = 0;
        uint32_t next_free = 0;  // 1 + index of the next free slot, 0: none
        bool live() const { return object || make != nullptr; }
    };
    // The index occupies bits 4 to 31 of a handle, which leaves it 28 bits.
    static constexpr uint64_t kMaxSlots = uint64_t(1) << 28;

    standin::WordLock mutex;
    std::vector<Slot> slots;
    uint32_t first_free = 0;  // 1 + index, 0: none
    int64_t live = 0;

    // Generation in the upper half, index above four clear bits: index 2 in generation 3 gives
    // 0x300000020. This needs 64-bit pointers.
    static uintptr_t handle_of(uint32_t index, uint32_t generation) {
        return static_cast<uintptr_t>((uint64_t(generation) << 32) | (uint64_t(index) << 4));
    }
    // The slot a handle names while it is live, else null.
    Slot* find(Handle handle) {
        // Reverses handle_of(): 0x300000020 gives index 2 and generation 3. A null handle finds
        // nothing, since no live slot has generation 0. The lock must be held, and the returned
        // pointer is good only until take() grows the vector.
        auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
        uint64_t index = (value & 0xFFFFFFFFu) >> 4;
        auto generation = static_cast<uint32_t>(value >> 32);
        if ((value & 15) != 0 || index >= slots.size())
            return nullptr;
        Slot& slot = slots[static_cast<size_t>(index)];
        return slot.live() && slot.generation == generation ? &slot : nullptr;
    }
    // A free slot, taken (the lock held).
    Slot& take(uint32_t& index) {
        // The slot freed last is reused first. Links store index + 1, so 0 can mark the end of the
        // list.
        if (first_free != 0) {
            index = first_free - 1;
            first_free = slots[index].next_free;
        } else {
            if (slots.size() >= kMaxSlots)
                throw std::bad_alloc();
            index = static_cast<uint32_t>(slots.size());
            slots.emplace_back();
        }
        Slot& slot = slots[index];
        if (++slot.generation == 0)  // generation 0 with slot 0 would be the null handle
            slot.generation = 1;
        slot.next_free = 0;
        ++live;
        return slot;
    }
};

// Never destroyed: the objects still held at process exit stay alive until the end. Made when the
// runtime is loaded, before anything can ask for a handle, so that a call finds it without a check.
HandleTable* const g_handle_table = new HandleTable();
inline HandleTable& handle_table() { return *g_handle_table; }

}  // namespace

// Each call takes a slot of its own, so two handles to one object differ and each must be freed.
// The slot keeps the object alive until then. A null object gives the null handle and uses no
// slot.
Handle new_handle(ObjectRef object) {
    if (!object)
        return nullptr;
    HandleTable& table = handle_table();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    uint32_t index;
    HandleTable::Slot& slot = table.take(index);
    slot.object = std::move(object);
    return reinterpret_cast<Handle>(HandleTable::handle_of(index, slot.generation));
}

// Returns null instead of raising for an unknown handle, and also for a deferred one whose object
// is not made yet; it never makes it. The pointer carries no reference, so the caller must make
// sure the object stays held, for instance by not freeing the handle.
Object* peek_target(Handle handle) noexcept {
    if (handle == nullptr)
        return nullptr;
    HandleTable& table = handle_table();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    HandleTable::Slot* slot = table.find(handle);
    return slot != nullptr ? slot->object.get() : nullptr;
}

// Reserves a handle whose object is made only when target_of() first needs it.
Handle new_deferred_handle(DeferredMake make, Handle owner, uint64_t word) {
    if (make == nullptr || owner == nullptr)
        throw_null_reference();
    HandleTable& table = handle_table();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    HandleTable::Slot* from = table.find(owner);
    // The owner's object must already exist: an owner handle that is itself deferred and not yet
    // made is refused.
    if (from == nullptr || !from->object)
        throw_invalid_operation("Handle is not initialized.");
    ObjectRef object = from->object;  // before take(), which may move the slots
    uint32_t index;
    HandleTable::Slot& slot = table.take(index);
    slot.make = make;
    // A reference to the object, not to its handle, so the owner's handle may be freed before the
    // maker runs.
    slot.owner = std::move(object);
    slot.word = word;
    return reinterpret_cast<Handle>(HandleTable::handle_of(index, slot.generation));
}

// Reads the maker's arguments without running it. It answers false, leaving the outputs untouched,
// when the handle is unknown, has another maker, or has had its object made. The owner pointer
// carries no reference.
bool peek_deferred(Handle handle, DeferredMake make, Object*& owner, uint64_t& word) {
    HandleTable& table = handle_table();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    HandleTable::Slot* slot = table.find(handle);
    if (slot == nullptr || slot->make != make || slot->object)
        return false;
    owner = slot->owner.get();
    word = slot->word;
    return true;
}

// Returns a counted reference, making the object first if the handle is deferred. A null handle
// raises NullReferenceException and an unknown one InvalidOperationException.
ObjectRef target_of(Handle handle) {
    if (handle == nullptr)
        throw_null_reference();
    HandleTable& table = handle_table();
    DeferredMake make;
    ObjectRef owner;
    uint64_t word;
    {
        std::lock_guard<standin::WordLock> lock(table.mutex);
        HandleTable::Slot* slot = table.find(handle);
        if (slot == nullptr)
            throw_invalid_operation("Handle is not initialized.");
        if (slot->object)
            return slot->object;
        // Copied out so that the maker can run unlocked; the counted copy keeps the owner alive
        // even if the handle is freed meanwhile.
        make = slot->make;
        owner = slot->owner;
        word = slot->word;
    }
    // Made outside the lock, since making it may need handles; the first one made is kept.
    ObjectRef made = make(owner, word);
    if (!made)
        throw_null_reference();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    // Looked up again because the handle may have been freed, or the slots moved, while the lock
    // was not held. If the slot was reused, its new generation makes the lookup fail.
    HandleTable::Slot* slot = table.find(handle);
    if (slot == nullptr)
        throw_invalid_operation("Handle is not initialized.");
    // When another thread got here first, its object is returned and this one is dropped. `made`
    // was declared before the lock, so it is destroyed after the lock is released.
    if (!slot->object) {
        slot->object = std::move(made);
        slot->make = nullptr;
        slot->word = 0;
        // The object holds what it needs; the slot's owner goes with the handle.
    }
    return slot->object;
}

// Raises for a null handle or one already freed. Other handles to the same object keep working.
void free_handle(Handle handle) {
    ObjectRef released, owner;  // destroyed after the lock is left
    {
        HandleTable& table = handle_table();
        std::lock_guard<standin::WordLock> lock(table.mutex);
        HandleTable::Slot* slot = table.find(handle);
        if (slot == nullptr)
            throw_invalid_operation("Handle is not initialized.");
        // References are moved out rather than released here, because an object's destructor may
        // call back into the handle functions.
        released = std::move(slot->object);
        owner = std::move(slot->owner);
        slot->object.reset();
        slot->owner.reset();
        slot->make = nullptr;
        // Puts the slot at the head of the free list: with the list empty, freeing slot 2 stores 0
        // in next_free and 3 in first_free. The generation changes only when take() reuses the
        // slot; until then the slot is not live, so the old handle finds nothing.
        slot->next_free = table.first_free;
        table.first_free = static_cast<uint32_t>(slot - table.slots.data()) + 1;
        --table.live;
    }
}

// Counts deferred handles as well, whether or not their object has been made.
int64_t live_handle_count() {
    HandleTable& table = handle_table();
    std::lock_guard<standin::WordLock> lock(table.mutex);
    return table.live;
}

// ---- text ------------------------------------------------------------------------------------

std::u16string utf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no byte yields more than one code unit, and four bytes yield at most
    // two.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // Stands unless a whole valid sequence is read. A bad sequence advances by one byte only,
        // so decoding resumes at the very next byte.
        uint32_t code = 0xFFFD;
        // Continuation bytes announced by the lead byte; 4 marks a byte that cannot lead. For
        // 0xE2, 0xE2 >> 4 is 14, so two more follow.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1
                                  : (c >> 4) == 14  ? 2
                                  : (c >> 3) == 30  ? 3
                                                    : 4;
        if (extra == 0) {
            code = c;
            i += 1;
        } else if (extra == 4 || i + extra >= text.size()) {  // not a lead byte, or cut short
            i += 1;
        } else {
            // The mask keeps the lead byte's payload bits. For E2 82 AC that is 2, then 0x82 after
            // the second byte and 0x20AC after the third.
            uint32_t value = c & (0x3F >> extra);
            bool ok = true;
            for (size_t k = 1; k <= extra; ++k) {
                auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                value = (value << 6) | (next & 0x3F);
            }
            // The smallest value that needs each length, used to reject overlong forms. C0 80
            // decodes to 0, below 0x80, so both bytes become U+FFFD. Surrogates and values above
            // 0x10FFFF are rejected as well.
            static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
            if (ok && value >= minimum[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                code = value;
                i += extra + 1;
            } else {
                i += 1;
            }
        }
        if (code >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
            // DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    // Only a starting size: a single code unit may need up to three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // Joins a high surrogate with the low one after it and skips the second unit; the length
        // test comes before the look ahead.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD. Text
            // without such units survives a round trip through utf16().
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace clr
