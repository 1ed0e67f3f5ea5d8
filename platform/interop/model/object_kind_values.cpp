// Values of Object-typed members: the CLR value of a variant argument, read through the callback
// tables the module handed over, and the Python object of a CLR value, built through the builders
// and the write table.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "model_delegates.h"

namespace interop {
namespace model {

// ---- System types -------------------------------------------------------------------------------

namespace system {
namespace {
// Another assembly may have defined the type first.
const clr::Type* find_or_define(const char* name, clr::TypeKind kind, const clr::Type* base = nullptr) {
    if (const clr::Type* type = clr::Type::find(name))
        return type;
    return clr::Type::define(name, kind, base);
}
const clr::Type* value_type(const char* name) { return find_or_define(name, clr::TypeKind::ValueType); }
}  // namespace

#define MODEL_SYSTEM_VALUE_TYPE(fn, name)                \
    const clr::Type* fn() {                              \
        static const clr::Type* type = value_type(name); \
        return type;                                     \
    }
MODEL_SYSTEM_VALUE_TYPE(byte_type, "System.Byte")
MODEL_SYSTEM_VALUE_TYPE(sbyte_type, "System.SByte")
MODEL_SYSTEM_VALUE_TYPE(int16_type, "System.Int16")
MODEL_SYSTEM_VALUE_TYPE(uint16_type, "System.UInt16")
MODEL_SYSTEM_VALUE_TYPE(uint32_type, "System.UInt32")
MODEL_SYSTEM_VALUE_TYPE(uint64_type, "System.UInt64")
MODEL_SYSTEM_VALUE_TYPE(single_type, "System.Single")
MODEL_SYSTEM_VALUE_TYPE(char_type, "System.Char")
MODEL_SYSTEM_VALUE_TYPE(decimal_type, "System.Decimal")
MODEL_SYSTEM_VALUE_TYPE(datetime_type, "System.DateTime")
MODEL_SYSTEM_VALUE_TYPE(datetime_offset_type, "System.DateTimeOffset")
MODEL_SYSTEM_VALUE_TYPE(timespan_type, "System.TimeSpan")
MODEL_SYSTEM_VALUE_TYPE(guid_type, "System.Guid")
#undef MODEL_SYSTEM_VALUE_TYPE

const clr::Type* byte_array_type() {
    static const clr::Type* type = find_or_define("System.Byte[]", clr::TypeKind::Class, clr::types::array());
    return type;
}
const clr::Type* object_array_type() {
    static const clr::Type* type = find_or_define("System.Object[]", clr::TypeKind::Class, clr::types::array());
    return type;
}
}  // namespace system

clr::ObjectRef box_value(const clr::Type* value_type, const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    return std::make_shared<clr::BoxedValue>(value_type, std::vector<uint8_t>(first, first + size));
}

ByteArray::ByteArray(std::vector<uint8_t> bytes) : clr::Object(system::byte_array_type()), m_bytes(std::move(bytes)) {}
ByteArray::~ByteArray() = default;

ObjectArray::ObjectArray(std::vector<clr::ObjectRef> items)
    : clr::Object(system::object_array_type()), m_items(std::move(items)) {}
ObjectArray::~ObjectArray() = default;

// ---- callback tables ----------------------------------------------------------------------------

namespace {

enum Table : size_t { kRead = 0,
                      kWrite = 1,
                      kBuffer = 2,
                      kTpoApi = 3,
                      kIter = 4,
                      kUcol = 5,
                      kOlist = 6,
                      kOseq = 7 };

[[noreturn, gnu::noinline, gnu::cold]] void throw_no_tables() {
    clr::throw_invalid_operation("The Python callback tables were not handed over.");
}

// Fetched per value read: the check stays inline, the throw out of the way.
template <class Fn>
inline Fn slot(size_t table, size_t index) {
    void* const* const* tables = callbacks().static_tables;
    if (__builtin_expect(tables == nullptr || tables[table] == nullptr || tables[table][index] == nullptr, 0))
        throw_no_tables();
    return reinterpret_cast<Fn>(tables[table][index]);
}

template <class T>
T read_bytes(const clr::BoxedValue& boxed) {
    T value{};
    if (boxed.bytes().size() == sizeof(T))
        std::memcpy(&value, boxed.bytes().data(), sizeof(T));
    return value;
}

template <class T>
clr::ObjectRef box_of(const clr::Type* type, const T& value) {
    return box_value(type, &value, sizeof value);
}

constexpr int kMaxNesting = 64;

clr::ObjectRef read_variant(const VariantArg& value, int depth);

// Hands each item of a Python list (code 15) or tuple (code 16) to `fn`, in order.
template <class Fn>
void read_items(PyRef sequence, bool is_list, int depth, Fn fn) {
    if (depth >= kMaxNesting)
        clr::throw_invalid_operation("The value is nested too deeply.");
    auto length_of = slot<int32_t (*)(PyRef)>(kUcol, is_list ? 0 : 4);
    auto get_item = slot<int32_t (*)(PyRef, int32_t, VariantArg*)>(is_list ? kOlist : kOseq, 0);
    int32_t length = length_of(sequence);
    if (length < 0)
        raise_python_error();
    for (int32_t i = 0; i < length; ++i) {
        VariantArg item{0, 0, nullptr};
        if (get_item(sequence, i, &item) != 0)
            raise_python_error();
        // A list lends its items; the sequence callback hands over a reference to an item carried
        // as a Python object (codes 3 and up), released once the item is read.
        struct Release {
            PyRef held;
            ~Release() {
                if (held != nullptr)
                    py_decref(held);
            }
        } release{!is_list && item.code >= 3 ? static_cast<PyRef>(item.payload) : nullptr};
        fn(item, depth + 1);
    }
}

// The items of a Python list (code 15) or tuple (code 16) as System.Object[].
clr::ObjectRef read_sequence(PyRef sequence, bool is_list, int depth) {
    std::vector<clr::ObjectRef> items;
    read_items(sequence, is_list, depth, [&](const VariantArg& item, int at) { items.push_back(read_variant(item, at)); });
    return std::make_shared<ObjectArray>(std::move(items));
}

clr::ObjectRef read_bytes_like(PyRef object) {
    auto view_size = slot<int32_t (*)()>(kBuffer, 0);
    auto create_view = slot<void (*)(void*)>(kBuffer, 1);
    auto read_view = slot<int32_t (*)(PyRef, void*, BytesArg*)>(kBuffer, 2);
    auto release_view = slot<void (*)(void*)>(kBuffer, 3);
    std::vector<uint8_t> view(static_cast<size_t>(view_size()));
    create_view(view.data());
    BytesArg bytes{0, -1, nullptr};
    if (read_view(object, view.data(), &bytes) == 0) {
        if (bytes.held != 0)
            release_view(view.data());
        raise_python_error();
    }
    std::vector<uint8_t> copy;
    if (bytes.length > 0)
        copy.assign(static_cast<const uint8_t*>(bytes.data), static_cast<const uint8_t*>(bytes.data) + bytes.length);
    if (bytes.held != 0)
        release_view(view.data());
    return std::make_shared<ByteArray>(std::move(copy));
}

// A DateTime, or a DateTimeOffset for an aware value (answer 2 of the read callbacks).
clr::ObjectRef read_datetime_answer(int32_t answer, const int64_t record[2]) {
    if (answer == 0)
        raise_python_error();
    if (answer == 2)
        return box_value(system::datetime_offset_type(), record, 2 * sizeof(int64_t));
    return box_of(system::datetime_type(), record[0]);
}

clr::ObjectRef read_variant(const VariantArg& value, int depth) {
    auto object = static_cast<PyRef>(value.payload);
    switch (value.code) {
    case 0:  // None
        return nullptr;
    case 1:  // a CLR object: the object itself
        return clr::target_of(value.payload);
    case 2:  // a CLR value: a copy
        return clr::target_of(value.payload)->box();
    case 3: {
        StringArg text{-1, 0, nullptr};
        if (slot<int32_t (*)(PyRef, StringArg*)>(kRead, 0)(object, &text) == 0)
            raise_python_error();
        return std::make_shared<clr::String>(text_of(text));
    }
    case 4:
        return read_bytes_like(object);
    case 5:
        return clr::box_boolean(slot<bool (*)(PyRef)>(kRead, 1)(object));
    case 6: {
        uint64_t bits = 0;
        switch (slot<int32_t (*)(PyRef, uint64_t*)>(kRead, 2)(object, &bits)) {
        case 1: return clr::box_int32(static_cast<int32_t>(bits));
        case 2: return clr::box_int64(static_cast<int64_t>(bits));
        case 3: return box_of(system::uint64_type(), bits);
        default: raise_python_error();
        }
    }
    case 7: {
        double number = 0;
        if (slot<int32_t (*)(PyRef, double*)>(kRead, 3)(object, &number) == 0)
            raise_python_error();
        return clr::box_double(number);
    }
    case 8:
    case 9: {
        uint32_t words[4] = {0, 0, 0, 0};
        if (slot<int32_t (*)(PyRef, uint32_t*)>(kRead, value.code == 8 ? 4 : 5)(object, words) == 0)
            raise_python_error();
        return box_value(system::decimal_type(), words, sizeof words);
    }
    case 10:
    case 12: {
        int64_t record[2] = {0, 0};
        int32_t answer = slot<int32_t (*)(PyRef, int64_t*)>(kRead, value.code == 10 ? 6 : 8)(object, record);
        return read_datetime_answer(answer, record);
    }
    case 11: {
        int64_t ticks = 0;
        if (slot<int32_t (*)(PyRef, int64_t*)>(kRead, 7)(object, &ticks) == 0)
            raise_python_error();
        return box_of(system::datetime_type(), ticks);
    }
    case 13: {
        int64_t ticks = 0;
        if (slot<int32_t (*)(PyRef, int64_t*)>(kRead, 9)(object, &ticks) == 0)
            raise_python_error();
        return box_of(system::timespan_type(), ticks);
    }
    case 14: {
        uint8_t guid[16] = {};
        slot<void (*)(PyRef, uint8_t*)>(kRead, 10)(object, guid);
        return box_value(system::guid_type(), guid, sizeof guid);
    }
    case 15:
    case 16:
        return read_sequence(object, value.code == 15, depth);
    default:
        clr::throw_argument("Unknown variant code " + std::to_string(value.code) + ".");
    }
}

}  // namespace

// ---- Python errors ------------------------------------------------------------------------------

void raise_python_error() {
    const Callbacks& handed = callbacks();
    std::u16string text = u"A Python callback failed.";
    if (handed.catch_and_clear != nullptr) {
        PyRef keep = nullptr;
        StringArg collected{-1, 0, nullptr};
        if (handed.catch_and_clear(&keep, &collected) == 0) {
            text = text_of(collected);
            if (keep != nullptr)
                py_decref(keep);
        }
    }
    throw clr::Exception("Orvane.Lynkfab.Interop.PythonException", clr::utf8(text));
}

// ---- variants in --------------------------------------------------------------------------------

clr::ObjectRef from_variant(const VariantArg* value) {
    if (value == nullptr)
        clr::throw_null_reference();
    return read_variant(*value, 0);
}

PlainValue read_plain(const VariantArg& value, int depth) {
    PlainValue out;
    read_plain(value, depth, out);
    return out;
}

void read_plain(const VariantArg& value, int depth, PlainValue& out) {
    // The reads of read_variant for these codes, without the box.
    out.object.reset();
    auto object = static_cast<PyRef>(value.payload);
    switch (value.code) {
    case 0:
        out.kind = PlainValue::Kind::None;
        return;
    case 3: {
        StringArg text{-1, 0, nullptr};
        if (slot<int32_t (*)(PyRef, StringArg*)>(kRead, 0)(object, &text) == 0)
            raise_python_error();
        out.kind = PlainValue::Kind::Text;
        // Text of one byte a character below 0x80 is its own UTF-8.
        const auto* bytes = static_cast<const char*>(text.data);
        if (text.kind == 1 && text.length > 0 &&
            std::all_of(bytes, bytes + text.length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            out.text.assign(bytes, static_cast<size_t>(text.length));
        else
            out.text = clr::utf8(text_of(text));
        return;
    }
    case 5:
        out.kind = PlainValue::Kind::Bool;
        out.boolean = slot<bool (*)(PyRef)>(kRead, 1)(object);
        return;
    case 6: {
        uint64_t bits = 0;
        switch (slot<int32_t (*)(PyRef, uint64_t*)>(kRead, 2)(object, &bits)) {
        case 1:
            out.kind = PlainValue::Kind::Int32;
            out.integer = static_cast<int32_t>(bits);
            return;
        case 2:
            out.kind = PlainValue::Kind::Int64;
            out.integer = static_cast<int64_t>(bits);
            return;
        case 3:
            out.kind = PlainValue::Kind::UInt64;
            out.integer = static_cast<int64_t>(bits);
            return;
        default: raise_python_error();
        }
    }
    case 7:
        if (slot<int32_t (*)(PyRef, double*)>(kRead, 3)(object, &out.number) == 0)
            raise_python_error();
        out.kind = PlainValue::Kind::Double;
        return;
    case 10:
    case 12: {  // an aware one is a System.DateTimeOffset
        int64_t record[2] = {0, 0};
        const int32_t answer = slot<int32_t (*)(PyRef, int64_t*)>(kRead, value.code == 10 ? 6 : 8)(object, record);
        if (answer == 1) {
            out.kind = PlainValue::Kind::DateTime;
            out.integer = record[0];
            return;
        }
        out.kind = PlainValue::Kind::Object;
        out.object = read_datetime_answer(answer, record);
        return;
    }
    case 11:
        if (slot<int32_t (*)(PyRef, int64_t*)>(kRead, 7)(object, &out.integer) == 0)
            raise_python_error();
        out.kind = PlainValue::Kind::DateTime;
        return;
    default:
        out.kind = PlainValue::Kind::Object;
        out.object = read_variant(value, depth);
        return;
    }
}

bool for_each_item(const VariantArg& value, int depth, ItemFn fn, void* context) {
    if (value.code != 15 && value.code != 16)
        return false;
    read_items(static_cast<PyRef>(value.payload), value.code == 15, depth,
               [&](const VariantArg& item, int at) { fn(context, item, at); });
    return true;
}

// ---- Python objects out -------------------------------------------------------------------------

namespace {

PyRef build_list(const std::vector<clr::ObjectRef>& items) {
    if (items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw clr::Exception("System.OverflowException", "The array is too long.");
    auto set_item = slot<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7);
    auto count = static_cast<int32_t>(items.size());
    PyRef list = nullptr;
    PyRef* slots = new_python_list(count, &list);
    if (slots == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        PyRef item = nullptr;
        try {
            item = to_python(items[static_cast<size_t>(i)]);
        } catch (...) {
            py_decref(list);  // unfilled slots are empty, which the list's release skips
            throw;
        }
        if (item == nullptr) {
            py_decref(list);
            return nullptr;
        }
        set_item(slots, i, item);
    }
    return list;
}

PyRef write_datetime(const clr::BoxedValue& boxed) { return python_datetime(read_bytes<int64_t>(boxed)); }

}  // namespace

PyRef* new_python_list(int32_t count, PyRef* list) { return slot<PyRef* (*)(int32_t, PyRef*)>(kUcol, 8)(count, list); }
void set_list_item(PyRef* slots, int32_t index, PyRef item) { slot<void (*)(PyRef*, int32_t, PyRef)>(kOlist, 7)(slots, index, item); }

PyRef python_boolean(bool value) { return slot<PyRef (*)(bool)>(kWrite, 1)(value); }
PyRef python_int32(int32_t value) { return slot<PyRef (*)(int32_t)>(kWrite, 2)(value); }
PyRef python_int64(int64_t value) { return slot<PyRef (*)(int64_t)>(kWrite, 4)(value); }
PyRef python_double(double value) { return slot<PyRef (*)(double)>(kWrite, 6)(value); }

PyRef python_datetime(int64_t word) {
    int64_t record[2] = {word, local_offset_ticks(word)};
    return slot<PyRef (*)(const int64_t*)>(kWrite, 8)(record);
}

PyRef to_python(const clr::ObjectRef& value) {
    if (!value)
        return py_none();
    const clr::Type* type = value->type();
    if (auto text = std::dynamic_pointer_cast<clr::String>(value))
        return new_str(text->value());
    if (auto bytes = std::dynamic_pointer_cast<ByteArray>(value)) {
        if (callbacks().bytes_builder == nullptr)
            clr::throw_invalid_operation("The Python bytes builder was not handed over.");
        if (bytes->bytes().size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw clr::Exception("System.OverflowException", "The byte array is too long.");
        return callbacks().bytes_builder(reinterpret_cast<const char*>(bytes->bytes().data()),
                                         static_cast<int32_t>(bytes->bytes().size()));
    }
    if (auto array = std::dynamic_pointer_cast<ObjectArray>(value))
        return build_list(array->items());
    if (auto member = std::dynamic_pointer_cast<EnumValue>(value))  // an enumeration value as its number
        return slot<PyRef (*)(int32_t)>(kWrite, 2)(member->value());
    auto boxed = std::dynamic_pointer_cast<clr::BoxedValue>(value);
    if (boxed && bound_index(type) == kNoType) {
        if (type == clr::types::boolean())
            return slot<PyRef (*)(bool)>(kWrite, 1)(read_bytes<uint8_t>(*boxed) != 0);
        if (type == clr::types::int32())
            return slot<PyRef (*)(int32_t)>(kWrite, 2)(read_bytes<int32_t>(*boxed));
        if (type == system::int16_type())
            return slot<PyRef (*)(int32_t)>(kWrite, 2)(read_bytes<int16_t>(*boxed));
        if (type == system::sbyte_type())
            return slot<PyRef (*)(int32_t)>(kWrite, 2)(read_bytes<int8_t>(*boxed));
        if (type == system::byte_type())
            return slot<PyRef (*)(uint32_t)>(kWrite, 3)(read_bytes<uint8_t>(*boxed));
        if (type == system::uint16_type())
            return slot<PyRef (*)(uint32_t)>(kWrite, 3)(read_bytes<uint16_t>(*boxed));
        if (type == system::uint32_type())
            return slot<PyRef (*)(uint32_t)>(kWrite, 3)(read_bytes<uint32_t>(*boxed));
        if (type == clr::types::int64())
            return slot<PyRef (*)(int64_t)>(kWrite, 4)(read_bytes<int64_t>(*boxed));
        if (type == system::uint64_type())
            return slot<PyRef (*)(uint64_t)>(kWrite, 5)(read_bytes<uint64_t>(*boxed));
        if (type == clr::types::double_type())
            return slot<PyRef (*)(double)>(kWrite, 6)(read_bytes<double>(*boxed));
        if (type == system::single_type())
            return slot<PyRef (*)(double)>(kWrite, 6)(read_bytes<float>(*boxed));
        if (type == system::decimal_type())
            return slot<PyRef (*)(const uint32_t*)>(kWrite, 7)(reinterpret_cast<const uint32_t*>(boxed->bytes().data()));
        if (type == system::datetime_type())
            return write_datetime(*boxed);
        if (type == system::datetime_offset_type())
            return slot<PyRef (*)(const int64_t*)>(kWrite, 9)(reinterpret_cast<const int64_t*>(boxed->bytes().data()));
        if (type == system::timespan_type())
            return slot<PyRef (*)(int64_t)>(kWrite, 10)(read_bytes<int64_t>(*boxed));
        if (type == system::guid_type())
            return slot<PyRef (*)(const uint8_t*)>(kWrite, 11)(boxed->bytes().data());
        if (type == system::char_type())
            return slot<PyRef (*)(uint16_t)>(kWrite, 12)(read_bytes<uint16_t>(*boxed));
    }
    // Any other object: a wrapper of the Python type registered for its run-time type (the write
    // callback releases the handle when it cannot make one).
    return slot<PyRef (*)(void*, int64_t)>(kWrite, 0)(clr::new_handle(value->box()), type->key());
}

// ---- dates --------------------------------------------------------------------------------------

int64_t local_offset_ticks(int64_t word) {
    uint64_t kind = static_cast<uint64_t>(word) >> 62;
    if (kind < 2)
        return 0;
    const int64_t ticks = word & 0x3FFFFFFFFFFFFFFF;
    const int64_t unix_epoch = 621355968000000000;  // 1970-01-01 in ticks
    std::time_t seconds = static_cast<std::time_t>((ticks - unix_epoch) / 10000000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    return static_cast<int64_t>(local.tm_gmtoff) * 10000000;
}

}  // namespace model
}  // namespace interop
