#pragma once
// The default object model behind the generated interop classes. Every bound type of the API is a
// run-time type of the runtime (full CLR name, base, interfaces, type key); its objects are
// ModelObjects that keep what their properties are set to. A delegate that hand-written engine code
// registers (registry.h) replaces the generated default of the same class and name; engine objects
// derive from ModelObject so that the members the engine leaves alone keep working on them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "py_bridge.h"
#include "word_lock.h"

namespace interop {
namespace model {

// Position of a bound type in the generated type table; kNoType where none is meant.
using TypeIndex = uint16_t;
constexpr TypeIndex kNoType = 0xFFFF;
// Identity of a property (instance or static) among all bound types; 0 is none.
using PropertyId = uint32_t;

enum class BoundKind : uint8_t { Class,
                                 Abstract,
                                 Static,
                                 Interface,
                                 ValueType,
                                 Enum };

// Interfaces of a bound type beyond its base's, as bits of BoundTypeInfo::interfaces.
enum : uint8_t { kImplementsIDisposable = 1,
                 kImplementsIList = 2,
                 kImplementsIEnumerable = 4 };

struct EnumMemberInfo {
    int32_t value;
    const char* name;
};

// One row of the generated type table. Bases stand before the types derived from them.
struct BoundTypeInfo {
    const char* full_name;
    BoundKind kind;
    TypeIndex base;         // kNoType: the base is not bound (System.Object, System.ValueType, System.Enum)
    uint8_t interfaces;     // kImplements... bits
    bool flags;             // a flag enumeration
    uint32_t first_member;  // enumerations: their members in the member table
    uint32_t member_count;
};

// Defines every bound type with the runtime; called once by the generated type table at load.
void define_bound_types(const BoundTypeInfo* table, size_t count, const EnumMemberInfo* members);

// The run-time types by index, filled once by define_bound_types (constant-initialised to none, so
// they read as none until then); bound_type() is inline as every receiver check asks it.
extern const clr::Type* const* g_bound_types;
extern size_t g_bound_type_count;
[[noreturn]] void throw_unknown_index(TypeIndex index);
inline const clr::Type* bound_type(TypeIndex index) {
    if (index >= g_bound_type_count)
        throw_unknown_index(index);
    return g_bound_types[index];
}
const BoundTypeInfo& bound_info(TypeIndex index);
// The index of a bound run-time type, kNoType for any other.
TypeIndex bound_index(const clr::Type* type);

// A Python reference the CLR side keeps (a stream or list handed over for an untyped member),
// released through the object table when the holder goes.
class PyHold {
public:
    PyHold() = default;
    explicit PyHold(PyRef borrowed);  // takes a reference of its own
    PyHold(const PyHold& other);
    PyHold(PyHold&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    PyHold& operator=(PyHold other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~PyHold();
    PyRef get() const { return m_object; }

private:
    PyRef m_object = nullptr;
};

// The value of one property in its kind's form.
struct Value {
    enum class Tag : uint8_t { Unset,
                               Null,
                               Integer,
                               Real,
                               Text,
                               Bytes,
                               Object,
                               Python };
    Tag tag = Tag::Unset;
    int64_t integer = 0;         // Boolean, integers, Char, enumerations, Color, DateTime word, Size width
    int64_t extra = 0;           // Size height
    double real = 0;             // Single, Double
    std::u16string text;         // String
    std::vector<uint8_t> bytes;  // Byte[], Guid
    clr::ObjectRef object;       // class, interface, value type, array, untyped and Object kinds
    PyHold python;               // untyped kinds given a Python object

    bool is_set() const { return tag != Tag::Unset; }
    bool same_as(const Value& other) const;
};

// Property values by id. Safe to use from several threads; a value replaced is released after the
// lock is left, since releasing a Python object may run Python code.
class Store {
public:
    Store() = default;
    Store(const Store& other);
    Store& operator=(const Store&) = delete;

    Value read(PropertyId id) const;
    void write(PropertyId id, Value value);
    // The number kept under `id` (Integer or Real; any other tag with the fields zero), without a
    // copy of the value's other parts.
    Value::Tag read_number(PropertyId id, int64_t& integer, double& real) const;
    // write() of an Integer or Real value, in place where the value it replaces holds nothing to
    // release.
    void write_number(PropertyId id, Value::Tag tag, int64_t integer, double real);
    // The object kept under `id`; the first read makes it with `make` (a null result is kept too).
    clr::ObjectRef child(PropertyId id, const std::function<clr::ObjectRef()>& make);
    bool same_as(const Store& other) const;
    int32_t hash_code() const;

private:
    // The values by id, with the slot of the property found last: a node of the map keeps its place
    // and none is erased, so a property read or written again is found without a lookup.
    struct Values {
        std::unordered_map<PropertyId, Value> map;
        mutable PropertyId last_id = 0;
        mutable Value* last = nullptr;

        Values() = default;
        Values(const Values& other) : map(other.map) {}
        Values& operator=(const Values&) = delete;
        Value* find(PropertyId id) const;  // null when nothing is kept under `id`
        Value& slot(PropertyId id);        // made unset when nothing is
    };
    static const Values& none();
    const Values& values() const { return m_values ? *m_values : none(); }
    Values& values_for_write();

    // Taken by every property read and write: one word, one atomic instruction to lock and unlock.
    mutable standin::WordLock m_mutex;
    // Made on the first write: most objects (cell and range views) never keep a value.
    std::unique_ptr<Values> m_values;
};

// An object of a bound type. Reference types compare by identity; an object of the value type is a
// boxed value: boxing copies it, and two compare equal when their values do.
class ModelObject : public clr::Object {
public:
    explicit ModelObject(const clr::Type* type);
    ~ModelObject() override;

    Store& store() { return m_store; }
    const Store& store() const { return m_store; }

    clr::ObjectRef box() override;
    bool equals(const clr::Object& other) const override;
    int32_t hash_code() const override;

private:
    ModelObject(const ModelObject& other);
    Store m_store;
};

// A new object of a bound class or of the value type, every property at its default.
clr::ObjectRef make_object(TypeIndex type);

// The values of static properties.
Store& static_store();

[[noreturn]] void throw_invalid_cast(const clr::Type* from, const clr::Type* to);

// What the entry of a delegate (the engine bridge's trampolines, DisposalChecked) resolved its
// receiver handle to, for the call it runs: receiver_as() of the same handle during the call takes
// it instead of looking the handle up again. Scopes nest (a delegate may reach Python, which calls
// other delegates); each restores what it found.
struct ResolvedReceiver {
    enum class State : uint8_t {
        None,      // nothing resolved: receivers look their handle up
        Object,    // `object` is the handle's object, held by the entry for the call
        Deferred,  // a deferred handle whose object was not made, as `owner` and `word`
                   // (clr::peek_deferred: the bridge's cells and position of a cell handle)
    };
    State state = State::None;
    void* handle = nullptr;
    union {
        const clr::ObjectRef* object = nullptr;  // Object
        clr::Object* owner;                      // Deferred
    };
    uint64_t word = 0;  // Deferred
};
// Read and written twice per delegate, so it lives in the static TLS block (initial-exec): an access
// is one instruction instead of a call to __tls_get_addr. The loader keeps room there for the few
// words that libraries opened later ask for; this library asks for these four, on a cache line of
// their own (every delegate writes them twice).
alignas(64) inline thread_local ResolvedReceiver t_resolved_receiver __attribute__((tls_model("initial-exec")));

// The entry's scope: what it resolved `handle` to, until the scope ends.
class ReceiverScope {
public:
    // `object` is the handle's (null for a null or released handle, which then resolves nothing).
    ReceiverScope(void* handle, const clr::ObjectRef& object) : m_saved(t_resolved_receiver) {
        ResolvedReceiver& current = t_resolved_receiver;
        current.state = object ? ResolvedReceiver::State::Object : ResolvedReceiver::State::None;
        current.handle = handle;
        current.object = &object;
    }
    // A deferred handle whose object was not made.
    ReceiverScope(void* handle, clr::Object* owner, uint64_t word) : m_saved(t_resolved_receiver) {
        ResolvedReceiver& current = t_resolved_receiver;
        current.state = ResolvedReceiver::State::Deferred;
        current.handle = handle;
        current.owner = owner;
        current.word = word;
    }
    ~ReceiverScope() { t_resolved_receiver = m_saved; }
    ReceiverScope(const ReceiverScope&) = delete;
    ReceiverScope& operator=(const ReceiverScope&) = delete;

private:
    ResolvedReceiver m_saved;
};

// Whether the entry resolved `self` to a deferred handle whose object was not made: its owner and word.
inline bool resolved_deferred(void* self, clr::Object*& owner, uint64_t& word) {
    const ResolvedReceiver& resolved = t_resolved_receiver;
    if (self == nullptr || self != resolved.handle || resolved.state != ResolvedReceiver::State::Deferred)
        return false;
    owner = resolved.owner;
    word = resolved.word;
    return true;
}

// The object behind a receiver handle (or a handle argument) as T, as receiver_as() gives it:
// borrowed from the entry's reference when the entry resolved that handle, held here otherwise. It
// lives for the delegate's call and is not copied; what outlives the call takes a reference
// (shared(), or the conversion to a shared_ptr).
template <class T>
class Receiver {
public:
    Receiver(T& object, const clr::ObjectRef& borrowed) : m_object(&object), m_borrowed(&borrowed) {}
    Receiver(T& object, clr::ObjectRef&& held) : m_object(&object), m_held(std::move(held)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }
    // The reference that keeps the object alive: the entry's or the one held here.
    const clr::ObjectRef& reference() const { return m_borrowed != nullptr ? *m_borrowed : m_held; }
    std::shared_ptr<T> shared() const { return std::shared_ptr<T>(reference(), m_object); }
    template <class U, class = std::enable_if_t<std::is_convertible<T*, U*>::value>>
    operator std::shared_ptr<U>() const {
        return shared();
    }

private:
    T* m_object;
    const clr::ObjectRef* m_borrowed = nullptr;
    clr::ObjectRef m_held;
};

// The ModelObject `object` is part of, or null (a cast that remembers the dynamic types it checked).
ModelObject* as_model_object(clr::Object* object);
// The object behind an unresolved receiver handle, assignable to `declaring`: System.NullReferenceException
// for a null handle, System.InvalidOperationException for a released one, System.InvalidCastException.
clr::ObjectRef looked_up_receiver(void* self, const clr::Type* declaring);
// System.NotSupportedException for a receiver that is not the class a delegate stands behind: an
// object of the default model where the engine's is meant, or one that keeps no property values.
[[noreturn]] void throw_not_backed(const clr::Object& object, bool model_object);

template <class T, class = void>
struct checks_usable : std::false_type {};
template <class T>
struct checks_usable<T, std::void_t<decltype(std::declval<const T&>().check_usable())>> : std::true_type {};

// A receiver whose run-time type was checked, as T (System.NotSupportedException for another class),
// after check_usable() for a class that has it.
template <class T>
T& checked_receiver(clr::Object& object) {
    T* typed;
    if constexpr (std::is_same<T, clr::Object>::value)
        typed = &object;
    else if constexpr (std::is_same<T, ModelObject>::value)
        typed = as_model_object(&object);
    else
        typed = typeid(object) == typeid(T) ? static_cast<T*>(&object) : dynamic_cast<T*>(&object);
    if (typed == nullptr)
        throw_not_backed(object, std::is_same<T, ModelObject>::value);
    if constexpr (checks_usable<T>::value)
        typed->check_usable();
    return *typed;
}

// The receiver of an instance delegate, as T: a live handle of an object assignable to the declaring
// type (System.NullReferenceException, System.InvalidOperationException or
// System.InvalidCastException otherwise) that is a T (System.NotSupportedException otherwise) and,
// for a class with check_usable(), usable. A deferred handle's object is made.
template <class T>
Receiver<T> receiver_as(void* self, const clr::Type* declaring) {
    const ResolvedReceiver& resolved = t_resolved_receiver;
    if (self != nullptr && self == resolved.handle && resolved.state == ResolvedReceiver::State::Object) {
        clr::Object& object = **resolved.object;
        if (!object.type()->is_assignable_to(declaring))
            throw_invalid_cast(object.type(), declaring);
        return Receiver<T>(checked_receiver<T>(object), *resolved.object);
    }
    clr::ObjectRef held = looked_up_receiver(self, declaring);
    T& typed = checked_receiver<T>(*held);
    return Receiver<T>(typed, std::move(held));
}
template <class T>
Receiver<T> receiver_as(void* self, TypeIndex declaring) {
    return receiver_as<T>(self, bound_type(declaring));
}

// Reports the exception being handled as py_bridge's guarded() does; call it from a catch block.
void report_current_exception();

// guarded() of py_bridge.h with a single handler, so that the thousands of delegates stay small.
template <typename R, typename Body>
R guard(R on_exception, Body body) {
    try {
        return body();
    } catch (...) {
        report_current_exception();
    }
    return on_exception;
}

template <typename Body>
void guard_void(Body body) {
    try {
        body();
    } catch (...) {
        report_current_exception();
    }
}

// ---- values of Object-typed members -----------------------------------------------------------

// The CLR value of an Object-typed argument (untyped variant codes): null for None, the object of a
// CLR handle, a copy of a boxed value, or a value read from the Python object through the callback
// tables (str, bytes-like, bool, int, float, Decimal, DecimalTuple, datetime, date, time,
// timedelta, UUID, and list or tuple as System.Object[]).
clr::ObjectRef from_variant(const VariantArg* value);
// A variant as from_variant reads it at that nesting depth, without boxing the values that need
// none: None, a str, a bool, an int or float and a naive datetime, date or time come as their
// plain value, anything else as the CLR object from_variant makes of it (a list or tuple as
// System.Object[]).
struct PlainValue {
    enum class Kind { Object,
                      None,
                      Text,
                      Bool,
                      Int32,
                      Int64,
                      UInt64,
                      Double,
                      DateTime } kind = Kind::None;
    bool boolean = false;
    int64_t integer = 0;  // Int32, Int64, UInt64's bits, and the System.DateTime word of DateTime
    double number = 0;
    std::string text;  // UTF-8
    clr::ObjectRef object;
};
PlainValue read_plain(const VariantArg& value, int depth);
// The same into `out`, whose text keeps its room from one value to the next.
void read_plain(const VariantArg& value, int depth, PlainValue& out);
// Hands each item of a list or tuple variant (codes 15 and 16) to `fn` with its nesting depth, in
// order, as from_variant reads a sequence; false, with nothing read, for any other variant.
using ItemFn = void (*)(void* context, const VariantArg& item, int depth);
bool for_each_item(const VariantArg& value, int depth, ItemFn fn, void* context);
template <class Fn>
bool for_each_item(const VariantArg& value, int depth, Fn&& fn) {
    using F = std::remove_reference_t<Fn>;
    return for_each_item(
        value, depth, [](void* context, const VariantArg& item, int at) { (*static_cast<F*>(context))(item, at); },
        const_cast<void*>(static_cast<const void*>(&fn)));
}
// A new Python object for a CLR value built through the builders and the write table (None for
// null); null with the builder's Python error pending.
PyRef to_python(const clr::ObjectRef& value);

// Collects the Python error a callback left pending (catch-and-clear) and throws it as a CLR
// exception of type Orvane.Lynkfab.Interop.PythonException.
[[noreturn]] void raise_python_error();

// Boxed values and arrays of the System types the Object kind carries.
namespace system {
const clr::Type* byte_type();
const clr::Type* sbyte_type();
const clr::Type* int16_type();
const clr::Type* uint16_type();
const clr::Type* uint32_type();
const clr::Type* uint64_type();
const clr::Type* single_type();
const clr::Type* char_type();
const clr::Type* decimal_type();
const clr::Type* datetime_type();
const clr::Type* datetime_offset_type();
const clr::Type* timespan_type();
const clr::Type* guid_type();
const clr::Type* byte_array_type();    // System.Byte[]
const clr::Type* object_array_type();  // System.Object[]
}  // namespace system

clr::ObjectRef box_value(const clr::Type* value_type, const void* data, size_t size);

// System.Byte[].
class ByteArray : public clr::Object {
public:
    explicit ByteArray(std::vector<uint8_t> bytes);
    ~ByteArray() override;
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// System.Object[].
class ObjectArray : public clr::Object {
public:
    explicit ObjectArray(std::vector<clr::ObjectRef> items);
    ~ObjectArray() override;
    const std::vector<clr::ObjectRef>& items() const { return m_items; }

private:
    std::vector<clr::ObjectRef> m_items;
};

// A boxed value of a bound enumeration; its string form is the member's name (flag enumerations:
// the names of the members it combines, joined by ", "), or the number.
class EnumValue : public clr::BoxedValue {
public:
    EnumValue(TypeIndex type, int32_t value);
    ~EnumValue() override;
    int32_t value() const;
    std::u16string to_string() const override;
    clr::ObjectRef box() override;

private:
    TypeIndex m_index;
};

// The local-time offset in ticks for a DateTime word of a local kind (2 or 3), else 0.
int64_t local_offset_ticks(int64_t word);

// Python values made directly through the write callbacks, as to_python() makes them from the
// boxed value of the same type (null with the Python error pending).
PyRef python_boolean(bool value);
PyRef python_int32(int32_t value);
PyRef python_int64(int64_t value);
PyRef python_double(double value);
PyRef python_datetime(int64_t word);  // a System.DateTime word: ticks and kind

// A new Python list of `count` items, through the fast-list callbacks: its item slots, which the
// caller fills each once with a new reference by set_list_item (the list's release skips those
// still empty); null with the Python error pending.
PyRef* new_python_list(int32_t count, PyRef* list);
void set_list_item(PyRef* slots, int32_t index, PyRef item);

}  // namespace model
}  // namespace interop
