// The default object model: bound types, objects and their property stores, receivers, casts.
#include "model.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "generic_lists.h"
#include "model_delegates.h"

namespace interop {
namespace model {

// ---- bound types ------------------------------------------------------------------------------

namespace {

struct BoundTypes {
    const BoundTypeInfo* table = nullptr;
    size_t count = 0;
    const EnumMemberInfo* members = nullptr;
    std::vector<const clr::Type*> types;
    std::unordered_map<const clr::Type*, TypeIndex> index;
};

BoundTypes& bound_types() {
    static BoundTypes* instance = new BoundTypes();  // used by objects released at process exit
    return *instance;
}

}  // namespace

void define_bound_types(const BoundTypeInfo* table, size_t count, const EnumMemberInfo* members) {
    BoundTypes& all = bound_types();
    if (all.table != nullptr)
        throw std::logic_error("the bound types are defined twice");
    if (count >= kNoType)
        throw std::logic_error("too many bound types");
    all.types.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const BoundTypeInfo& info = table[i];
        std::vector<const clr::Type*> interfaces;
        if (info.interfaces & kImplementsIList)
            interfaces.push_back(clr::types::ilist());
        if (info.interfaces & kImplementsIEnumerable)
            interfaces.push_back(clr::types::ienumerable());
        if (info.interfaces & kImplementsIDisposable)
            interfaces.push_back(clr::types::idisposable());
        const clr::Type* base = nullptr;
        if (info.base != kNoType) {
            if (info.base >= i)
                throw std::logic_error(std::string("the base of ") + info.full_name + " stands after it");
            base = all.types[info.base];
        } else if (info.kind == BoundKind::Enum) {
            base = clr::types::enum_type();
        }
        clr::TypeKind kind = info.kind == BoundKind::Interface ? clr::TypeKind::Interface
                             : info.kind == BoundKind::ValueType || info.kind == BoundKind::Enum
                                 ? clr::TypeKind::ValueType
                                 : clr::TypeKind::Class;
        const clr::Type* type = clr::Type::define(info.full_name, kind, base, interfaces);
        all.types.push_back(type);
        all.index.emplace(type, static_cast<TypeIndex>(i));
    }
    all.table = table;
    all.count = count;
    all.members = members;
    g_bound_types = all.types.data();
    g_bound_type_count = count;
}

const clr::Type* const* g_bound_types = nullptr;
size_t g_bound_type_count = 0;

void throw_unknown_index(TypeIndex index) {
    throw std::logic_error("unknown bound type index " + std::to_string(index));
}

const BoundTypeInfo& bound_info(TypeIndex index) {
    const BoundTypes& all = bound_types();
    if (index >= all.count)
        throw_unknown_index(index);
    return all.table[index];
}

TypeIndex bound_index(const clr::Type* type) {
    const BoundTypes& all = bound_types();
    auto found = all.index.find(type);
    return found == all.index.end() ? kNoType : found->second;
}

const EnumMemberInfo* enum_members(TypeIndex index, size_t* count) {
    const BoundTypeInfo& info = bound_info(index);
    *count = info.member_count;
    return bound_types().members + info.first_member;
}

// ---- Python references kept ---------------------------------------------------------------------

PyHold::PyHold(PyRef borrowed) : m_object(borrowed) {
    if (m_object != nullptr)
        py_incref(m_object);
}

PyHold::PyHold(const PyHold& other) : m_object(other.m_object) {
    if (m_object != nullptr)
        py_incref(m_object);
}

PyHold::~PyHold() {
    if (m_object == nullptr)
        return;
    try {
        py_decref(m_object);
    } catch (...) {
        report_current_exception();  // the object table is gone: nothing to release it with
    }
}

// ---- values and stores --------------------------------------------------------------------------

bool Value::same_as(const Value& other) const {
    if (tag != other.tag || integer != other.integer || extra != other.extra || text != other.text ||
        bytes != other.bytes || python.get() != other.python.get())
        return false;
    if (real != other.real && !(real != real && other.real != other.real))  // NaN equals NaN here
        return false;
    if (object == other.object)
        return true;
    return object && other.object && object->equals(*other.object);
}

const Store::Values& Store::none() {
    static const Values* empty = new Values();
    return *empty;
}

Value* Store::Values::find(PropertyId id) const {
    if (last != nullptr && last_id == id)
        return last;
    auto found = map.find(id);
    if (found == map.end())
        return nullptr;
    last_id = id;
    last = const_cast<Value*>(&found->second);
    return last;
}

Value& Store::Values::slot(PropertyId id) {
    if (last != nullptr && last_id == id)
        return *last;
    Value& value = map[id];
    last_id = id;
    last = &value;
    return value;
}

Store::Values& Store::values_for_write() {
    if (!m_values)
        m_values.reset(new Values());
    return *m_values;
}

Store::Store(const Store& other) {
    std::lock_guard<standin::WordLock> lock(other.m_mutex);
    if (other.m_values)
        m_values.reset(new Values(*other.m_values));
}

Value Store::read(PropertyId id) const {
    std::lock_guard<standin::WordLock> lock(m_mutex);
    const Value* found = values().find(id);
    return found == nullptr ? Value() : *found;
}

void Store::write(PropertyId id, Value value) {
    {
        std::lock_guard<standin::WordLock> lock(m_mutex);
        std::swap(values_for_write().slot(id), value);
    }
    // `value` now holds the old one and is released here, outside the lock.
}

Value::Tag Store::read_number(PropertyId id, int64_t& integer, double& real) const {
    std::lock_guard<standin::WordLock> lock(m_mutex);
    const Value* found = values().find(id);
    if (found == nullptr || (found->tag != Value::Tag::Integer && found->tag != Value::Tag::Real)) {
        integer = 0;
        real = 0;
        return found == nullptr ? Value::Tag::Unset : found->tag;
    }
    integer = found->integer;
    real = found->real;
    return found->tag;
}

void Store::write_number(PropertyId id, Value::Tag tag, int64_t integer, double real) {
    {
        std::lock_guard<standin::WordLock> lock(m_mutex);
        Value& slot = values_for_write().slot(id);
        if (slot.text.empty() && slot.bytes.empty() && !slot.object && slot.python.get() == nullptr) {
            slot.tag = tag;
            slot.integer = integer;
            slot.extra = 0;
            slot.real = real;
            return;
        }
    }
    Value value;
    value.tag = tag;
    value.integer = integer;
    value.real = real;
    write(id, std::move(value));
}

clr::ObjectRef Store::child(PropertyId id, const std::function<clr::ObjectRef()>& make) {
    std::lock_guard<standin::WordLock> lock(m_mutex);
    Value& value = values_for_write().slot(id);
    if (!value.is_set()) {
        value.object = make();
        value.tag = value.object ? Value::Tag::Object : Value::Tag::Null;
    }
    return value.object;
}

bool Store::same_as(const Store& other) const {
    if (this == &other)
        return true;
    // Both locks in the order of their addresses, so that two comparisons the other way round
    // cannot wait for each other.
    const bool mine_first = std::less<const Store*>()(this, &other);
    std::lock_guard<standin::WordLock> first(mine_first ? m_mutex : other.m_mutex);
    std::lock_guard<standin::WordLock> second(mine_first ? other.m_mutex : m_mutex);
    const auto& mine = values().map;
    const auto& theirs = other.values().map;
    auto is_set = [](const std::pair<const PropertyId, Value>& entry) { return entry.second.is_set(); };
    for (const auto& entry : mine) {
        if (!is_set(entry))
            continue;
        auto found = theirs.find(entry.first);
        if (found == theirs.end() || !entry.second.same_as(found->second))
            return false;
    }
    for (const auto& entry : theirs)
        if (is_set(entry) && mine.find(entry.first) == mine.end())
            return false;
    return true;
}

int32_t Store::hash_code() const {
    std::lock_guard<standin::WordLock> lock(m_mutex);
    uint32_t hash = 0;
    for (const auto& entry : values().map) {
        const Value& value = entry.second;
        if (!value.is_set())
            continue;
        // Order-independent: the map has no order.
        uint64_t bits = static_cast<uint64_t>(value.integer) * 31u + static_cast<uint64_t>(value.text.size()) +
                        static_cast<uint64_t>(entry.first) * 1000003u;
        hash += static_cast<uint32_t>(bits ^ (bits >> 32));
    }
    return static_cast<int32_t>(hash);
}

Store& static_store() {
    static Store* store = new Store();  // static values live until the process ends
    return *store;
}

// ---- objects ------------------------------------------------------------------------------------

ModelObject::ModelObject(const clr::Type* type) : clr::Object(type) {}

ModelObject::ModelObject(const ModelObject& other) : clr::Object(other.type()), m_store(other.m_store) {}

ModelObject::~ModelObject() = default;

clr::ObjectRef ModelObject::box() {
    if (!type()->is_value_type())
        return shared_from_this();
    return std::shared_ptr<ModelObject>(new ModelObject(*this));
}

bool ModelObject::equals(const clr::Object& other) const {
    if (!type()->is_value_type())
        return clr::Object::equals(other);
    auto model = dynamic_cast<const ModelObject*>(&other);
    return model != nullptr && model->type() == type() && m_store.same_as(model->m_store);
}

int32_t ModelObject::hash_code() const {
    if (!type()->is_value_type())
        return clr::Object::hash_code();
    return m_store.hash_code() ^ static_cast<int32_t>(type()->key());
}

clr::ObjectRef make_object(TypeIndex index) {
    const BoundTypeInfo& info = bound_info(index);
    if (info.kind != BoundKind::Class && info.kind != BoundKind::ValueType)
        throw clr::Exception("System.MissingMethodException",
                             std::string("Cannot create an instance of ") + info.full_name + ".");
    if (clr::ObjectRef list = generic::make_list_object(index))  // a typed list class: a vector of elements
        return list;
    return std::make_shared<ModelObject>(bound_type(index));
}

void report_current_exception() {
    guarded_void([] { throw; });
}

void throw_invalid_cast(const clr::Type* from, const clr::Type* to) {
    throw clr::Exception("System.InvalidCastException", "Unable to cast object of type '" + from->full_name() +
                                                            "' to type '" + to->full_name() + "'.");
}

clr::ObjectRef looked_up_receiver(void* self, const clr::Type* declaring) {
    clr::ObjectRef object = clr::target_of(self);
    if (!object->type()->is_assignable_to(declaring))
        throw_invalid_cast(object->type(), declaring);
    return object;
}

void throw_not_backed(const clr::Object& object, bool model_object) {
    throw clr::Exception("System.NotSupportedException",
                         "The object of type '" + object.type()->full_name() +
                             (model_object ? "' keeps no property values." : "' is not backed by the engine."));
}

// dynamic_cast walks the class tree and compares type names across libraries on every call, so the
// dynamic types it found to be ModelObjects at the address static_cast gives are remembered (a few,
// by their type_info) and answered without it. An entry only ever holds a type checked so,
// whichever thread wrote it last.
ModelObject* as_model_object(clr::Object* object) {
    constexpr size_t kSeen = 16;
    static std::atomic<const std::type_info*> seen[kSeen];
    const std::type_info* type = &typeid(*object);
    std::atomic<const std::type_info*>& entry = seen[(reinterpret_cast<uintptr_t>(type) >> 4) % kSeen];
    if (entry.load(std::memory_order_relaxed) == type)
        return static_cast<ModelObject*>(object);
    auto* model = dynamic_cast<ModelObject*>(object);
    if (model != nullptr && model == static_cast<ModelObject*>(object))
        entry.store(type, std::memory_order_relaxed);
    return model;
}

void* construct(TypeIndex type) {
    return guard<void*>(nullptr, [&] { return clr::new_handle(make_object(type)); });
}

// The default indexer stands for an empty collection: every index is out of range.
int32_t indexer_get_item(TypeIndex type, void* self, int32_t index, void** out) {
    return guard<int32_t>(-1, [&] {
        receiver_as<clr::Object>(self, type);  // the receiver's checks
        return 2;
    });
}

// ---- casts --------------------------------------------------------------------------------------
// Statuses: casts 1 done (result written), 0 cannot cast, -1 CLR exception reported; type_of and
// reinterpret 1 done, 0 exception reported; is_assignable nonzero when assignable.

namespace {

// The object a typed VariantArg holds (code 0 CLR object, 1 CLR struct); null for None, false for a
// Python object.
bool typed_target(const VariantArg* value, clr::ObjectRef& object) {
    if (value == nullptr)
        clr::throw_null_reference();
    if (value->code != kClrObject && value->code != kClrStruct)
        return false;
    object = value->payload != nullptr ? clr::target_of(value->payload) : nullptr;
    return true;
}

bool assignable(const clr::ObjectRef& object, TypeIndex type) {
    return object && object->type()->is_assignable_to(bound_type(type));
}

// A new handle of the object as a value of the type: the object itself, or a copy of a boxed value.
void* handle_as(const clr::ObjectRef& object) { return object ? clr::new_handle(object->box()) : nullptr; }

int32_t enum_value_of(const clr::ObjectRef& object) {
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(object);
    int32_t value = 0;
    if (boxed && boxed->bytes().size() == sizeof value)
        std::memcpy(&value, boxed->bytes().data(), sizeof value);
    return value;
}

// An enumeration takes its own boxed values; an explicit cast also unboxes a boxed Int32.
bool enum_accepts(const clr::ObjectRef& object, TypeIndex type, bool explicit_cast) {
    if (!object)
        return false;
    return object->type() == bound_type(type) || (explicit_cast && object->type() == clr::types::int32());
}

}  // namespace

int32_t type_of(TypeIndex type, void** out) {
    return guard<int32_t>(0, [&] {
        *out = clr::new_handle(clr::type_object(bound_type(type)));
        return 1;
    });
}

int32_t class_cast_to(TypeIndex type, const VariantArg* value, void** out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object;
        if (!typed_target(value, object))
            return 0;
        if (object && !assignable(object, type))
            return 0;
        *out = handle_as(object);
        return 1;
    });
}

int32_t class_reinterpret(TypeIndex type, void* handle, void** out) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
        if (object && !assignable(object, type))
            throw_invalid_cast(object->type(), bound_type(type));
        *out = handle_as(object);
        return 1;
    });
}

int32_t class_cast_as(TypeIndex type, void* handle, void** out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
        if (object && !assignable(object, type))
            return 0;
        *out = handle_as(object);
        return 1;
    });
}

int32_t class_is_assignable(TypeIndex type, void* handle) {
    return guard<int32_t>(0, [&] { return handle != nullptr && assignable(clr::target_of(handle), type) ? 1 : 0; });
}

// The value type: a null value is never one.
int32_t struct_cast_to(TypeIndex type, const VariantArg* value, void** out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object;
        if (!typed_target(value, object) || !assignable(object, type))
            return 0;
        *out = handle_as(object);
        return 1;
    });
}

int32_t struct_reinterpret(TypeIndex type, void* handle, void** out) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef object = clr::target_of(handle);
        if (!assignable(object, type))
            throw_invalid_cast(object->type(), bound_type(type));
        *out = handle_as(object);
        return 1;
    });
}

int32_t struct_cast_as(TypeIndex type, const VariantArg* value, void** out) { return struct_cast_to(type, value, out); }

int32_t struct_is_assignable(TypeIndex type, const VariantArg* value) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef object;
        return typed_target(value, object) && assignable(object, type) ? 1 : 0;
    });
}

int32_t interface_cast_to(TypeIndex type, const VariantArg* value, void** out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object;
        if (!typed_target(value, object) || (object && !assignable(object, type)))
            return 0;
        *out = handle_as(object);
        return 1;
    });
}

int32_t interface_cast_as(TypeIndex type, const VariantArg* value, void** out) {
    return interface_cast_to(type, value, out);
}

int32_t interface_is_assignable(TypeIndex type, const VariantArg* value) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef object;
        return typed_target(value, object) && assignable(object, type) ? 1 : 0;
    });
}

int32_t enum_cast_to(TypeIndex type, const VariantArg* value, int32_t* out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object;
        if (!typed_target(value, object) || !enum_accepts(object, type, true))
            return 0;
        *out = enum_value_of(object);
        return 1;
    });
}

int32_t enum_reinterpret(TypeIndex type, void* handle, int32_t* out) {
    return guard<int32_t>(0, [&] {
        clr::ObjectRef object = clr::target_of(handle);
        if (!enum_accepts(object, type, true))
            throw_invalid_cast(object->type(), bound_type(type));
        *out = enum_value_of(object);
        return 1;
    });
}

int32_t enum_cast_as(TypeIndex type, void* handle, int32_t* out) {
    return guard<int32_t>(-1, [&] {
        clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
        if (!enum_accepts(object, type, false))
            return 0;
        *out = enum_value_of(object);
        return 1;
    });
}

int32_t enum_is_assignable(TypeIndex type, void* handle) {
    return guard<int32_t>(0, [&] {
        return handle != nullptr && enum_accepts(clr::target_of(handle), type, false) ? 1 : 0;
    });
}

int32_t enum_as_uni_enum(TypeIndex type, int32_t value, void** out) {
    return guard<int32_t>(0, [&] {
        *out = clr::new_handle(std::make_shared<EnumValue>(type, value));
        return 1;
    });
}

int32_t enum_get_type(TypeIndex type, int32_t value, void** out) { return type_of(type, out); }

// ---- enumeration values -------------------------------------------------------------------------

namespace {

std::vector<uint8_t> int32_bytes(int32_t value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

}  // namespace

EnumValue::EnumValue(TypeIndex type, int32_t value)
    : clr::BoxedValue(bound_type(type), int32_bytes(value)), m_index(type) {}

EnumValue::~EnumValue() = default;

int32_t EnumValue::value() const {
    int32_t value = 0;
    std::memcpy(&value, bytes().data(), sizeof value);
    return value;
}

std::u16string EnumValue::to_string() const {
    size_t count = 0;
    const EnumMemberInfo* members = enum_members(m_index, &count);
    const int32_t number = value();
    for (size_t i = 0; i < count; ++i)
        if (members[i].value == number)
            return clr::utf16(members[i].name);
    if (bound_info(m_index).flags && number != 0) {
        // The members it combines, largest first as the CLR lists them.
        std::string names;
        uint32_t rest = static_cast<uint32_t>(number);
        for (size_t i = count; i-- > 0 && rest != 0;) {
            auto bits = static_cast<uint32_t>(members[i].value);
            if (bits != 0 && (rest & bits) == bits) {
                names = names.empty() ? std::string(members[i].name) : std::string(members[i].name) + ", " + names;
                rest &= ~bits;
            }
        }
        if (rest == 0)
            return clr::utf16(names);
    }
    return clr::utf16(std::to_string(number));
}

clr::ObjectRef EnumValue::box() { return std::make_shared<EnumValue>(m_index, value()); }

}  // namespace model
}  // namespace interop
