// The generic interop classes of every element tag (generic_array_impl.h): CLR arrays of the element
// types, their enumerators, the enumerators of the typed collections, and the arrays read from a
// Python list or sequence through the generic callback table.

#include <algorithm>
#include <cstring>
#include <string>

#include "generic_array_impl.h"
#include "model_delegates.h"
#include "typed_list.h"

namespace interop {
namespace generic {

const ElementTag& element(size_t index) { return kElementTags[index]; }

const ElementTag* element_by_tag(const char* tag) {
    for (size_t i = 0; i < kElementTagCount; ++i)
        if (std::strcmp(kElementTags[i].tag, tag) == 0)
            return &kElementTags[i];
    return nullptr;
}

const ElementTag* element_by_name(const char* clr_name) {
    for (size_t i = 0; i < kElementTagCount; ++i)
        if (std::strcmp(kElementTags[i].clr_name, clr_name) == 0)
            return &kElementTags[i];
    return nullptr;
}

const ElementTag& element_named(const char* clr_name) {
    const ElementTag* e = element_by_name(clr_name);
    if (e == nullptr)
        throw std::logic_error(std::string("the API has no array of ") + clr_name);
    return *e;
}

size_t index_of(const ElementTag& e) { return static_cast<size_t>(&e - kElementTags); }

namespace {

const clr::Type* find_or_define(const std::string& name, clr::TypeKind kind, const clr::Type* base = nullptr,
                                const std::vector<const clr::Type*>& interfaces = {}) {
    if (const clr::Type* type = clr::Type::find(name))
        return type;
    return clr::Type::define(name, kind, base, interfaces);
}

const clr::Type* value_type_of(const char* name) { return find_or_define(name, clr::TypeKind::ValueType); }

const clr::Type* element_type(const ElementTag& e) {
    switch (e.cat) {
    case Cat::Boolean: return clr::types::boolean();
    case Cat::Int32: return clr::types::int32();
    case Cat::Double: return clr::types::double_type();
    case Cat::Single: return model::system::single_type();
    case Cat::String: return clr::types::string();
    case Cat::Object: return clr::types::object();
    case Cat::Color: return value_type_of("System.Drawing.Color");
    case Cat::Point: return value_type_of("System.Drawing.PointF");
    case Cat::Nested: return array_type(*element_by_tag(e.inner));
    default: break;
    }
    if (e.bound != nullptr)
        if (const clr::Type* type = clr::Type::find(e.bound))
            return type;
    return clr::types::object();
}

template <typename T>
clr::ObjectRef box(const clr::Type* type, const T& value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return std::make_shared<clr::BoxedValue>(type, std::move(bytes));
}

template <typename T>
T unbox(const clr::ObjectRef& item) {
    T value{};
    auto* boxed = dynamic_cast<const clr::BoxedValue*>(item.get());
    if (boxed != nullptr && boxed->bytes().size() >= sizeof(T))
        std::memcpy(&value, boxed->bytes().data(), sizeof(T));
    return value;
}

// Clears the IndexError a reader leaves at the end of a Python list or sequence.
void clear_python_error() {
    const Callbacks& handed = callbacks();
    if (handed.catch_and_clear == nullptr)
        return;
    PyRef keep = nullptr;
    StringArg text{-1, 0, nullptr};
    if (handed.catch_and_clear(&keep, &text) == 0 && keep != nullptr)
        py_decref(keep);
}

// The record a reader of the category writes.
union ReaderRecord {
    void* handle;
    VariantArg variant;
    StringArg text;
    bool boolean;
    int32_t int32;
    float single;
    double real;
    ShlColorObject color;
    ShlPointFObject point;
};

using ListReader = int32_t (*)(PyRef list, int32_t index, void* out);
using SeqReader = int32_t (*)(PyRef sequence, int32_t index, PyRef* keep, void* out);

}  // namespace

TypedArray::TypedArray(const ElementTag& element, std::vector<clr::ObjectRef> items)
    : clr::Object(array_type(element)), m_element(element), m_width(width(element)) {
    if (m_width == 0) {
        m_items = std::move(items);
        return;
    }
    m_bytes.assign(items.size() * m_width, 0);
    for (size_t i = 0; i < items.size(); ++i)
        set(i, items[i]);
}

TypedArray::TypedArray(const ElementTag& element, std::vector<uint8_t> bytes)
    : clr::Object(array_type(element)), m_element(element), m_width(width(element)), m_bytes(std::move(bytes)) {
    if (m_width == 0 || m_bytes.size() % m_width != 0)
        throw std::logic_error(std::string("no array of ") + element.clr_name + " elements from these bytes");
}

TypedArray::~TypedArray() = default;

size_t TypedArray::width(const ElementTag& element) {
    switch (element.cat) {
    case Cat::Boolean: return sizeof(bool);
    case Cat::Int32: return sizeof(int32_t);
    case Cat::Single: return sizeof(float);
    case Cat::Double: return sizeof(double);
    case Cat::Color: return sizeof(ShlColorObject);
    case Cat::Point: return sizeof(ShlPointFObject);
    default: return 0;
    }
}

clr::ObjectRef TypedArray::at(size_t index) const {
    if (m_width == 0)
        return m_items[index];
    std::vector<uint8_t> bytes(m_bytes.begin() + static_cast<std::ptrdiff_t>(index * m_width),
                               m_bytes.begin() + static_cast<std::ptrdiff_t>((index + 1) * m_width));
    return std::make_shared<clr::BoxedValue>(element_type(m_element), std::move(bytes));
}

void TypedArray::set(size_t index, const clr::ObjectRef& item) {
    if (m_width == 0) {
        m_items[index] = item;
        return;
    }
    // As a boxed element reads out: its first bytes, zero for a null or shorter one.
    uint8_t* to = m_bytes.data() + index * m_width;
    auto* boxed = dynamic_cast<const clr::BoxedValue*>(item.get());
    if (boxed != nullptr && boxed->bytes().size() >= m_width)
        std::memcpy(to, boxed->bytes().data(), m_width);
    else
        std::memset(to, 0, m_width);
}

std::vector<clr::ObjectRef> TypedArray::objects() const {
    if (m_width == 0)
        return m_items;
    std::vector<clr::ObjectRef> out;
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        out.push_back(at(i));
    return out;
}

std::shared_ptr<TypedArray> int32_array(const std::vector<int32_t>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(int32_t));
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return std::make_shared<TypedArray>(element_named("System.Int32"), std::move(bytes));
}

namespace {

// Element `index` of the array into the record of its category.
void read_element(TypedArray& array, size_t index, void* out) {
    if (const size_t w = array.element_width())
        std::memcpy(out, array.bytes().data() + index * w, w);
    else
        element_out(array.element(), array.items()[index], out);
}

// Whether element `index` of the array equals `item` (an element of the array's tag).
class ElementMatch {
public:
    ElementMatch(TypedArray& array, clr::ObjectRef item) : m_array(array), m_item(std::move(item)) {
        auto* boxed = dynamic_cast<const clr::BoxedValue*>(m_item.get());
        if (array.element_width() != 0 && boxed != nullptr && boxed->bytes().size() == array.element_width())
            m_bytes = boxed->bytes().data();
    }
    bool operator()(size_t index) const {
        if (const size_t w = m_array.element_width())
            return m_bytes != nullptr && std::memcmp(m_array.bytes().data() + index * w, m_bytes, w) == 0;
        return element_equals(m_array.items()[index], m_item);
    }

private:
    TypedArray& m_array;
    clr::ObjectRef m_item;
    const uint8_t* m_bytes = nullptr;
};

}  // namespace

const clr::Type* array_type(const ElementTag& e) {
    return find_or_define(std::string(e.clr_name) + "[]", clr::TypeKind::Class, clr::types::array());
}

std::shared_ptr<TypedArray> array_of(void* handle, const ElementTag& e) {
    clr::ObjectRef object = clr::target_of(handle);
    auto array = std::dynamic_pointer_cast<TypedArray>(object);
    if (!array || &array->element() != &e)
        throw clr::Exception("System.InvalidCastException", "Unable to cast object of type '" +
                                                                object->type()->full_name() + "' to type '" +
                                                                array_type(e)->full_name() + "'.");
    return array;
}

bool element_equals(const clr::ObjectRef& a, const clr::ObjectRef& b) {
    if (!a || !b)
        return !a && !b;
    return a.get() == b.get() || a->equals(*b);
}

clr::ObjectRef element_in(const ElementTag& e, const void* value) {
    switch (e.cat) {
    case Cat::Class: {
        void* handle = *static_cast<void* const*>(value);
        return handle != nullptr ? clr::target_of(handle) : nullptr;
    }
    case Cat::Struct:
    case Cat::Interface: {
        clr::ObjectRef object = target_of(static_cast<const VariantArg*>(value));
        return object && object->type()->is_value_type() ? object->box() : object;
    }
    case Cat::Nested: return array_from_argument(*element_by_tag(e.inner), static_cast<const VariantArg*>(value));
    case Cat::String: {
        auto* text = static_cast<const StringArg*>(value);
        if (text == nullptr || text->length < 0)
            return nullptr;
        return std::make_shared<clr::String>(text_of(*text));
    }
    case Cat::Object: return model::from_variant(static_cast<const VariantArg*>(value));
    case Cat::Boolean: return box(element_type(e), *static_cast<const bool*>(value));
    case Cat::Int32: return box(element_type(e), *static_cast<const int32_t*>(value));
    case Cat::Single: return box(element_type(e), *static_cast<const float*>(value));
    case Cat::Double: return box(element_type(e), *static_cast<const double*>(value));
    case Cat::Color: return box(element_type(e), *static_cast<const ShlColorObject*>(value));
    case Cat::Point: return box(element_type(e), *static_cast<const ShlPointFObject*>(value));
    }
    return nullptr;
}

void element_out(const ElementTag& e, const clr::ObjectRef& item, void* out) {
    switch (e.cat) {
    case Cat::Class:
    case Cat::Nested: *static_cast<void**>(out) = clr::new_handle(item); break;
    case Cat::Struct: *static_cast<void**>(out) = clr::new_handle(item ? item->box() : nullptr); break;
    case Cat::Interface: {
        auto* record = static_cast<ObjectOutArg*>(out);
        *record = ObjectOutArg{nullptr, 0};
        if (item) {
            record->handle = clr::new_handle(item);
            record->type_key = item->type()->key();
        }
        break;
    }
    case Cat::String: {
        PyRef text = nullptr;
        if (!item) {
            text = py_none();
        } else {
            text = new_str(item->to_string());
            if (text == nullptr)
                model::raise_python_error();
        }
        *static_cast<PyRef*>(out) = text;
        break;
    }
    case Cat::Object: {
        PyRef value = model::to_python(item);
        if (value == nullptr)
            model::raise_python_error();
        *static_cast<PyRef*>(out) = value;
        break;
    }
    case Cat::Boolean: *static_cast<bool*>(out) = unbox<bool>(item); break;
    case Cat::Int32: *static_cast<int32_t*>(out) = unbox<int32_t>(item); break;
    case Cat::Single: *static_cast<float*>(out) = unbox<float>(item); break;
    case Cat::Double: *static_cast<double*>(out) = unbox<double>(item); break;
    case Cat::Color: *static_cast<ShlColorObject*>(out) = unbox<ShlColorObject>(item); break;
    case Cat::Point: *static_cast<ShlPointFObject*>(out) = unbox<ShlPointFObject>(item); break;
    }
}

clr::ObjectRef array_from_argument(const ElementTag& e, const VariantArg* value, const ElementTag* reader) {
    if (value == nullptr)
        clr::throw_null_reference();
    if (value->code == kClrObject || value->code == kClrStruct) {
        if (value->payload == nullptr)
            return nullptr;
        return array_of(value->payload, e);
    }
    const ElementTag& r = reader != nullptr ? *reader : e;
    if (r.slot < 0 || callbacks().generic_tables == nullptr)
        throw clr::Exception("System.NotSupportedException",
                             std::string("No reader of the generic callback table reads ") + e.clr_name + " elements.");
    const bool is_list = value->code == kPyObject;
    PyRef source = static_cast<PyRef>(value->payload);
    void* const* table = callbacks().generic_tables[is_list ? r.slot : kGenericTables / 2 + r.slot];
    std::vector<clr::ObjectRef> items;
    for (int32_t index = 0;; ++index) {
        ReaderRecord record;
        std::memset(&record, 0, sizeof(record));
        if (r.cat == Cat::String)
            record.text = StringArg{-1, 0, nullptr};
        PyRef keep = nullptr;
        const int32_t status = is_list ? reinterpret_cast<ListReader>(table[0])(source, index, &record)
                                       : reinterpret_cast<SeqReader>(table[0])(source, index, &keep, &record);
        if (status == -2) {
            clear_python_error();
            break;
        }
        if (status != 0)
            model::raise_python_error();
        try {
            const void* address = &record;
            if (r.cat == Cat::Struct || r.cat == Cat::Interface || r.cat == Cat::Object || r.cat == Cat::Nested)
                address = &record.variant;
            items.push_back(element_in(e, address));
        } catch (...) {
            if (keep != nullptr)
                py_decref(keep);
            throw;
        }
        if (keep != nullptr)
            py_decref(keep);
    }
    return std::make_shared<TypedArray>(e, std::move(items));
}

// ---- enumerators -------------------------------------------------------------------------------

namespace {

// An IEnumerator<T> over an array or a typed list, read live by position.
class ElementEnumerator : public clr::Object {
public:
    ElementEnumerator(const ElementTag& e, clr::ObjectRef source)
        : clr::Object(enumerator_type(e)), m_element(e), m_source(std::move(source)) {}
    const ElementTag& element() const { return m_element; }

    // The next element into the record of its category, or false at the end.
    bool next(void* out) {
        if (is_disposed())
            throw clr::Exception("System.ObjectDisposedException", "Cannot access a disposed object.");
        size_t size = 0;
        auto* array = dynamic_cast<TypedArray*>(m_source.get());
        auto* list = array == nullptr ? dynamic_cast<TypedList*>(m_source.get()) : nullptr;
        if (array != nullptr)
            size = array->size();
        else if (list != nullptr)
            size = list->size();
        if (m_position >= size) {
            m_position = size;
            return false;
        }
        const size_t at = m_position++;
        if (array != nullptr)
            read_element(*array, at, out);
        else
            element_out(m_element, list->at(at), out);
        return true;
    }

    static const clr::Type* enumerator_type(const ElementTag& e) {
        return find_or_define(std::string("System.Collections.Generic.IEnumerator`1[") + e.clr_name + "]",
                              clr::TypeKind::Class, nullptr, {clr::types::idisposable()});
    }

private:
    const ElementTag& m_element;
    clr::ObjectRef m_source;
    size_t m_position = 0;
};

}  // namespace

int32_t get_enumerator(size_t tag, void* receiver, ObjectOutArg* out) {
    return guarded(-1, [&] {
        const ElementTag& e = element(tag);
        clr::ObjectRef source = clr::target_of(receiver);
        if (dynamic_cast<TypedArray*>(source.get()) == nullptr && dynamic_cast<TypedList*>(source.get()) == nullptr)
            throw clr::Exception("System.NotSupportedException", "The object of type '" + source->type()->full_name() +
                                                                     "' enumerates no " + e.clr_name + " elements.");
        auto enumerator = std::make_shared<ElementEnumerator>(e, source);
        *out = ObjectOutArg{clr::new_handle(enumerator), enumerator->type()->key()};
        return 0;
    });
}

int32_t move_next(size_t tag, void* self, void* out) {
    return guarded(-1, [&] {
        auto enumerator = std::dynamic_pointer_cast<ElementEnumerator>(clr::target_of(self));
        if (!enumerator || &enumerator->element() != &element(tag))
            throw clr::Exception("System.InvalidCastException", "The object is no enumerator of this element type.");
        return enumerator->next(out) ? 0 : 1;
    });
}

int32_t enum_type_of(size_t tag, void** out) {
    return guarded(0, [&] {
        *out = clr::new_handle(clr::type_object(ElementEnumerator::enumerator_type(element(tag))));
        return 1;
    });
}

int32_t enum_cast(size_t tag, const VariantArg* value, void** out) {
    return guarded(-1, [&] {
        clr::ObjectRef object = target_of(value);
        if (!object) {
            *out = nullptr;
            return 1;
        }
        auto enumerator = std::dynamic_pointer_cast<ElementEnumerator>(object);
        if (!enumerator || &enumerator->element() != &element(tag))
            return 0;
        *out = clr::new_handle(object);
        return 1;
    });
}

int32_t enum_is_assignable(size_t tag, const VariantArg* value) {
    return guarded(0, [&] {
        auto enumerator = std::dynamic_pointer_cast<ElementEnumerator>(target_of(value));
        return enumerator && &enumerator->element() == &element(tag) ? 1 : 0;
    });
}

// ---- arrays --------------------------------------------------------------------------------------

int32_t sq_length(size_t tag, void* self) {
    return guarded(-1, [&] { return static_cast<int32_t>(array_of(self, element(tag))->size()); });
}

int32_t sq_contains(size_t tag, void* self, const void* value) {
    return guarded(0, [&] {
        auto array = array_of(self, element(tag));
        const ElementMatch matches(*array, element_in(element(tag), value));
        for (size_t i = 0; i < array->size(); ++i)
            if (matches(i))
                return 1;
        return 0;
    });
}

int32_t sq_get_item(size_t tag, void* self, int32_t index, void* out) {
    return guarded(1, [&] {
        auto array = array_of(self, element(tag));
        if (index < 0 || static_cast<size_t>(index) >= array->size())
            return 2;
        read_element(*array, static_cast<size_t>(index), out);
        return 0;
    });
}

void sq_get_item_nocheck(size_t tag, void* self, int32_t index, void* out) {
    guarded_void([&] {
        auto array = array_of(self, element(tag));
        if (index < 0 || static_cast<size_t>(index) >= array->size())
            throw clr::Exception("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
        read_element(*array, static_cast<size_t>(index), out);
    });
}

int32_t sq_set_item(size_t tag, void* self, int32_t index, const void* value, bool checked) {
    return guarded(1, [&] {
        auto array = array_of(self, element(tag));
        if (index < 0 || static_cast<size_t>(index) >= array->size()) {
            if (checked)
                return 2;
            throw clr::Exception("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
        }
        clr::ObjectRef item = element_in(element(tag), value);
        const ElementTag& e = element(tag);
        if (item && (e.cat == Cat::Class || e.cat == Cat::Struct || e.cat == Cat::Interface) &&
            !item->type()->is_assignable_to(element_type(e)))
            throw clr::Exception("System.ArrayTypeMismatchException",
                                 "Attempted to access an element as a type incompatible with the array.");
        array->set(static_cast<size_t>(index), item);
        return 0;
    });
}

int32_t mp_set_items(size_t tag, void* self, const VariantArg* source, int32_t start, int32_t count, int32_t step) {
    return guarded(0, [&] {
        auto array = array_of(self, element(tag));
        auto other = std::dynamic_pointer_cast<TypedArray>(target_of(source));
        if (!other || &other->element() != &element(tag) || other->size() != static_cast<size_t>(count))
            return 0;  // not an array of the same elements: element by element on the module's side
        const size_t w = array->element_width();
        const std::vector<clr::ObjectRef> items = w != 0 ? std::vector<clr::ObjectRef>() : other->items();
        const std::vector<uint8_t> bytes = w != 0 ? other->bytes() : std::vector<uint8_t>();
        for (int32_t i = 0; i < count; ++i) {
            const int64_t at = static_cast<int64_t>(start) + static_cast<int64_t>(i) * step;
            if (at < 0 || static_cast<size_t>(at) >= array->size())
                throw clr::Exception("System.IndexOutOfRangeException", "Index was outside the bounds of the array.");
            if (w != 0)
                std::memcpy(array->bytes().data() + static_cast<size_t>(at) * w, bytes.data() + static_cast<size_t>(i) * w, w);
            else
                array->items()[static_cast<size_t>(at)] = items[static_cast<size_t>(i)];
        }
        return 1;
    });
}

int32_t reverse(size_t tag, void* self) {
    return guarded(0, [&] {
        auto array = array_of(self, element(tag));
        const size_t w = array->element_width();
        if (w == 0) {
            std::reverse(array->items().begin(), array->items().end());
            return 0;
        }
        uint8_t* data = array->bytes().data();
        for (size_t i = 0, j = array->size(); i + 1 < j; ++i, --j)
            std::swap_ranges(data + i * w, data + (i + 1) * w, data + (j - 1) * w);
        return 0;
    });
}

namespace {

// Sorts the elements of an array held as bytes of T, stably.
template <typename T>
void sort_values(TypedArray& array, bool descending) {
    std::vector<T> values(array.size());
    if (values.empty())
        return;
    std::memcpy(values.data(), array.bytes().data(), array.bytes().size());
    std::stable_sort(values.begin(), values.end(), [descending](const T& a, const T& b) {
        return descending ? b < a : a < b;
    });
    std::memcpy(array.bytes().data(), values.data(), array.bytes().size());
}

}  // namespace

int32_t sort(size_t tag, void* self, int32_t descending) {
    return guarded(0, [&] {
        const ElementTag& e = element(tag);
        auto array = array_of(self, e);
        if (array->element_width() != 0) {
            switch (e.cat) {
            case Cat::Boolean: sort_values<uint8_t>(*array, descending != 0); break;
            case Cat::Int32: sort_values<int32_t>(*array, descending != 0); break;
            case Cat::Single: sort_values<float>(*array, descending != 0); break;
            case Cat::Double: sort_values<double>(*array, descending != 0); break;
            default:
                if (array->size() > 1)
                    throw clr::Exception("System.InvalidOperationException", "Failed to compare two elements in the array.");
            }
            return 0;
        }
        // Held as objects: of the categories that compare, only strings (the values are bytes above).
        auto key_less = [&](const clr::ObjectRef& a, const clr::ObjectRef& b) {
            if (!a || !b)
                return !a && b;  // null sorts first
            if (e.cat != Cat::String)
                throw clr::Exception("System.InvalidOperationException", "Failed to compare two elements in the array.");
            return a->to_string() < b->to_string();
        };
        std::stable_sort(array->items().begin(), array->items().end(),
                         [&](const clr::ObjectRef& a, const clr::ObjectRef& b) {
                             return descending != 0 ? key_less(b, a) : key_less(a, b);
                         });
        return 0;
    });
}

int32_t index_by(size_t tag, void* self, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop,
                 const void* value) {
    return guarded(-1, [&] {
        auto array = array_of(self, element(tag));
        const int64_t n = static_cast<int64_t>(array->size());
        // Python's reading of the bounds: counted from the end when negative, clamped to the array.
        auto bound = [n](int64_t v) { return v < 0 ? std::max<int64_t>(0, v + n) : std::min(v, n); };
        const int64_t from = has_start ? bound(start) : 0;
        const int64_t to = has_stop ? bound(stop) : n;
        const ElementMatch matches(*array, element_in(element(tag), value));
        for (int64_t i = from; i < to; ++i)
            if (matches(static_cast<size_t>(i)))
                return static_cast<int32_t>(i);
        return -1;
    });
}

int32_t count_of(size_t tag, void* self, const void* value) {
    return guarded(0, [&] {
        auto array = array_of(self, element(tag));
        const ElementMatch matches(*array, element_in(element(tag), value));
        int32_t n = 0;
        for (size_t i = 0; i < array->size(); ++i)
            if (matches(i))
                ++n;
        return n;
    });
}

int32_t array_type_of(size_t tag, void** out) {
    return guarded(0, [&] {
        *out = clr::new_handle(clr::type_object(array_type(element(tag))));
        return 1;
    });
}

namespace {

bool is_array_of(const clr::ObjectRef& object, size_t tag) {
    auto array = std::dynamic_pointer_cast<TypedArray>(object);
    return array && &array->element() == &element(tag);
}

}  // namespace

int32_t& forced_cast_status() {
    static int32_t status = kNoForcedStatus;
    return status;
}

int32_t array_cast(size_t tag, const VariantArg* value, void** out) {
    if (forced_cast_status() != kNoForcedStatus)
        return forced_cast_status();
    return guarded(-1, [&] {
        clr::ObjectRef object = target_of(value);
        if (!object) {
            *out = nullptr;
            return 1;
        }
        if (!is_array_of(object, tag))
            return 0;
        *out = clr::new_handle(object);
        return 1;
    });
}

int32_t array_cast_as(size_t tag, void* object, void** out) {
    if (forced_cast_status() != kNoForcedStatus)
        return forced_cast_status();
    return guarded(-1, [&] {
        clr::ObjectRef target = clr::target_of(object);
        if (!is_array_of(target, tag))
            return 0;
        *out = clr::new_handle(target);
        return 1;
    });
}

int32_t array_reinterpret(size_t tag, void* object, void** out) {
    if (forced_cast_status() != kNoForcedStatus)
        return forced_cast_status();
    return guarded(0, [&] {
        clr::ObjectRef target = clr::target_of(object);
        if (!is_array_of(target, tag))
            throw clr::Exception("System.InvalidCastException", "Unable to cast object of type '" +
                                                                    target->type()->full_name() + "' to type '" +
                                                                    array_type(element(tag))->full_name() + "'.");
        *out = clr::new_handle(target);
        return 1;
    });
}

int32_t array_is_assignable(size_t tag, void* object) {
    return guarded(0, [&] { return is_array_of(clr::target_of(object), tag) ? 1 : 0; });
}

}  // namespace generic

// ---- the default model: typed array properties given a Python list or sequence ----------------------

namespace model {

clr::ObjectRef typed_array_argument(PropertyId prop, const VariantArg& value) {
    for (size_t i = 0; i < generic::kArrayPropertyCount; ++i) {
        const generic::ArrayProperty& p = generic::kArrayProperties[i];
        if (p.prop == prop && p.tag != nullptr)
            return generic::array_from_argument(*generic::element_by_tag(p.tag), &value);
    }
    throw clr::Exception("System.NotSupportedException", "The property keeps no typed array.");
}

}  // namespace model
}  // namespace interop
