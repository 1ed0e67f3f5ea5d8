#pragma once
// Properties and method results of every kind over the default object model: a property keeps what
// it is set to and starts from its kind's default (a class-typed one from a child object it owns);
// a method returns its kind's default. Included by the kinds_*.cpp files, which instantiate
// the shared implementations for their kinds.
#include <cstring>
#include <limits>
#include <type_traits>

#include "model_delegates.h"

namespace interop {
namespace model {
namespace kinds {

inline Value null_value() {
    Value value;
    value.tag = Value::Tag::Null;
    return value;
}

inline Value object_value(clr::ObjectRef object) {
    Value value;
    value.tag = object ? Value::Tag::Object : Value::Tag::Null;
    value.object = std::move(object);
    return value;
}

template <class R>
R& checked(R* record) {
    if (record == nullptr)
        clr::throw_null_reference();
    return *record;
}

inline void* new_handle_or_null(const clr::ObjectRef& object) { return object ? clr::new_handle(object->box()) : nullptr; }

// The object of a typed VariantArg (0 CLR object, 1 CLR struct); Python objects are refused.
inline clr::ObjectRef typed_object(const VariantArg* value, const char* what) {
    const VariantArg& arg = checked(value);
    if (arg.code != kClrObject && arg.code != kClrStruct)
        clr::throw_argument(std::string("A Python object does not stand for ") + what + ".");
    return arg.payload != nullptr ? clr::target_of(arg.payload) : nullptr;
}

inline void check_assignable(const clr::ObjectRef& object, TypeIndex type) {
    if (object && type != kNoType && !object->type()->is_assignable_to(bound_type(type)))
        throw_invalid_cast(object->type(), bound_type(type));
}

inline PyRef none() { return py_none(); }

inline PyRef new_bytes(const std::vector<uint8_t>& bytes) {
    if (callbacks().bytes_builder == nullptr)
        clr::throw_invalid_operation("The Python bytes builder was not handed over.");
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw clr::Exception("System.OverflowException", "The byte array is too long.");
    return callbacks().bytes_builder(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

inline const char* type_name(TypeIndex type) { return type != kNoType ? bound_info(type).full_name : "the type"; }

}  // namespace kinds

using namespace kinds;

// How each kind reads, writes and defaults: get/set over a store, result for a method's default.
template <class K>
struct Impl;

template <class C>
struct Impl<KScalar<C>> {
    static C failed() { return C{}; }
    static C get(Store& store, const Site& site) {
        int64_t integer;
        double real;
        const Value::Tag tag = store.read_number(site.prop, integer, real);
        if (tag == Value::Tag::Real)
            return static_cast<C>(real);
        if (tag != Value::Tag::Integer)
            return C{};
        if (std::is_same<C, bool>::value)
            return static_cast<C>(integer != 0);
        return static_cast<C>(integer);
    }
    static void set(Store& store, const Site& site, C data) {
        if (std::is_floating_point<C>::value)
            store.write_number(site.prop, Value::Tag::Real, 0, static_cast<double>(data));
        else
            store.write_number(site.prop, Value::Tag::Integer, static_cast<int64_t>(data), 0);
    }
    static C result(const Site&) { return C{}; }
};

template <>
struct Impl<KString> {
    static PyRef failed() { return nullptr; }
    static PyRef get(Store& store, const Site& site) {
        Value value = store.read(site.prop);
        return value.tag == Value::Tag::Text ? new_str(value.text) : none();
    }
    static void set(Store& store, const Site& site, const StringArg* data) {
        const StringArg& text = checked(data);
        Value value = null_value();
        if (text.length >= 0) {
            value.tag = Value::Tag::Text;
            value.text = text_of(text);
        }
        store.write(site.prop, std::move(value));
    }
    static PyRef result(const Site&) { return none(); }
};

template <>
struct Impl<KBytes> {
    static PyRef failed() { return nullptr; }
    static PyRef get(Store& store, const Site& site) {
        Value value = store.read(site.prop);
        return value.tag == Value::Tag::Bytes ? new_bytes(value.bytes) : none();
    }
    static void set(Store& store, const Site& site, const BytesArg* data) {
        const BytesArg& bytes = checked(data);
        Value value = null_value();
        if (bytes.length > 0 && bytes.data == nullptr)
            clr::throw_null_reference();
        if (bytes.length >= 0) {
            value.tag = Value::Tag::Bytes;
            const auto* first = static_cast<const uint8_t*>(bytes.data);
            if (bytes.length > 0)
                value.bytes.assign(first, first + bytes.length);
        }
        store.write(site.prop, std::move(value));
    }
    static PyRef result(const Site&) { return none(); }
};

template <>
struct Impl<KObject> {
    static PyRef failed() { return nullptr; }
    static PyRef get(Store& store, const Site& site) { return to_python(store.read(site.prop).object); }
    static void set(Store& store, const Site& site, const VariantArg* data) {
        store.write(site.prop, object_value(from_variant(data)));
    }
    static PyRef result(const Site&) { return none(); }
};

template <>
struct Impl<KClass> {
    static void* failed() { return nullptr; }
    static void* get(Store& store, const Site& site) {
        clr::ObjectRef child = store.child(site.prop, [&]() -> clr::ObjectRef {
            if (site.elem == kNoType || bound_info(site.elem).kind != BoundKind::Class)
                return nullptr;  // abstract and static classes have no object of their own
            return make_object(site.elem);
        });
        return child ? clr::new_handle(child) : nullptr;
    }
    static void set(Store& store, const Site& site, void* handle) {
        clr::ObjectRef object = handle != nullptr ? clr::target_of(handle) : nullptr;
        check_assignable(object, site.elem);
        store.write(site.prop, object_value(std::move(object)));
    }
    static void* result(const Site&) { return nullptr; }
};

template <>
struct Impl<KInterface> {
    static void fill(ObjectOutArg& out, const clr::ObjectRef& object) {
        out.handle = new_handle_or_null(object);
        out.type_key = object ? object->type()->key() : 0;
    }
    static void get(Store& store, const Site& site, ObjectOutArg* out) {
        ObjectOutArg& record = checked(out);
        record = ObjectOutArg{nullptr, 0};
        fill(record, store.read(site.prop).object);
    }
    static void set(Store& store, const Site& site, const VariantArg* data) {
        clr::ObjectRef object = typed_object(data, type_name(site.elem));
        check_assignable(object, site.elem);
        store.write(site.prop, object_value(object ? object->box() : nullptr));
    }
    static void result(const Site&, ObjectOutArg* out) { checked(out) = ObjectOutArg{nullptr, 0}; }
};

// The value type is never null: unset, it reads as its default value; each read is a new boxed copy.
template <>
struct Impl<KStruct> {
    static void* failed() { return nullptr; }
    static void* get(Store& store, const Site& site) {
        Value value = store.read(site.prop);
        return clr::new_handle(value.object ? value.object->box() : make_object(site.elem));
    }
    static void set(Store& store, const Site& site, const VariantArg* data) {
        clr::ObjectRef object = typed_object(data, type_name(site.elem));
        if (!object)
            clr::throw_null_reference();
        check_assignable(object, site.elem);
        store.write(site.prop, object_value(object->box()));
    }
    static void* result(const Site& site) { return clr::new_handle(make_object(site.elem)); }
};

// A typed array property given a Python list or sequence: the CLR array read through the element
// readers of the generic callback table (generic_array_classes.cpp).
clr::ObjectRef typed_array_argument(PropertyId prop, const VariantArg& value);

template <>
struct Impl<KArray> {
    static void* failed() { return nullptr; }
    static void* get(Store& store, const Site& site) { return new_handle_or_null(store.read(site.prop).object); }
    static void set(Store& store, const Site& site, const VariantArg* data) {
        const VariantArg& arg = checked(data);
        if (arg.code != kClrObject && arg.code != kClrStruct) {
            store.write(site.prop, object_value(typed_array_argument(site.prop, arg)));
            return;
        }
        store.write(site.prop, object_value(arg.payload != nullptr ? clr::target_of(arg.payload) : nullptr));
    }
    static void* result(const Site&) { return nullptr; }
};

// Untyped interop kinds also keep a Python object (a file object, a list, an iterator) and hand it
// back as the result record's kind 2.
template <>
struct Impl<KUntyped> {
    static void get(Store& store, const Site& site, CollectionArg* out) {
        CollectionArg& record = checked(out);
        record = CollectionArg{kClrObject, 0, nullptr, 0};
        Value value = store.read(site.prop);
        if (value.tag == Value::Tag::Python) {
            record.kind = 2;
            record.payload = value.python.get();
        } else if (value.object) {
            record.kind = value.object->type()->is_value_type() ? kClrStruct : kClrObject;
            record.payload = clr::new_handle(value.object->box());
            record.type_key = value.object->type()->key();
        }
    }
    static void set(Store& store, const Site& site, const VariantArg* data) {
        const VariantArg& arg = checked(data);
        Value value = null_value();
        if (arg.code == kPyObject || arg.code == kPySequence) {
            if (arg.payload != nullptr) {
                value.tag = Value::Tag::Python;
                value.python = PyHold(static_cast<PyRef>(arg.payload));
            }
        } else if (arg.payload != nullptr) {
            value = object_value(clr::target_of(arg.payload)->box());
        }
        store.write(site.prop, std::move(value));
    }
    static void result(const Site&, CollectionArg* out) { checked(out) = CollectionArg{kClrObject, 0, nullptr, 0}; }
};

template <>
struct Impl<KHandle> {
    static void* failed() { return nullptr; }
    static void* get(Store& store, const Site& site) { return new_handle_or_null(store.read(site.prop).object); }
    static void set(Store& store, const Site& site, void* handle) {
        store.write(site.prop, object_value(handle != nullptr ? clr::target_of(handle) : nullptr));
    }
    static void* result(const Site&) { return nullptr; }
};

template <>
struct Impl<KColor> {
    static void get(Store& store, const Site& site, ShlColorObject* out) {
        checked(out) = ShlColorObject{static_cast<uint32_t>(store.read(site.prop).integer), 0};
    }
    static void set(Store& store, const Site& site, const ShlColorObject* data) {
        Value value;
        value.tag = Value::Tag::Integer;
        value.integer = checked(data).argb;
        store.write(site.prop, std::move(value));
    }
    static void result(const Site&, ShlColorObject* out) { checked(out) = ShlColorObject{0, 0}; }
};

template <>
struct Impl<KSize> {
    static void get(Store& store, const Site& site, ShlSizeObject* out) {
        Value value = store.read(site.prop);
        checked(out) = ShlSizeObject{static_cast<int32_t>(value.integer), static_cast<int32_t>(value.extra)};
    }
    static void set(Store& store, const Site& site, const ShlSizeObject* data) {
        Value value;
        value.tag = Value::Tag::Integer;
        value.integer = checked(data).width;
        value.extra = data->height;
        store.write(site.prop, std::move(value));
    }
    static void result(const Site&, ShlSizeObject* out) { checked(out) = ShlSizeObject{0, 0}; }
};

template <>
struct Impl<KGuid> {
    static void get(Store& store, const Site& site, uint8_t* out) {
        Value value = store.read(site.prop);
        std::memset(&checked(out), 0, 16);
        if (value.bytes.size() == 16)
            std::memcpy(out, value.bytes.data(), 16);
    }
    static void set(Store& store, const Site& site, const uint8_t* data) {
        Value value;
        value.tag = Value::Tag::Bytes;
        value.bytes.assign(&checked(data), data + 16);
        store.write(site.prop, std::move(value));
    }
    static void result(const Site&, uint8_t* out) { std::memset(&checked(out), 0, 16); }
};

template <>
struct Impl<KDateTime> {
    static void get(Store& store, const Site& site, DateTimeRecord* out) {
        int64_t word = store.read(site.prop).integer;
        checked(out) = DateTimeRecord{word, local_offset_ticks(word)};
    }
    static void set(Store& store, const Site& site, int64_t word) {
        Value value;
        value.tag = Value::Tag::Integer;
        value.integer = word;
        store.write(site.prop, std::move(value));
    }
    static void result(const Site&, DateTimeRecord* out) { checked(out) = DateTimeRecord{0, 0}; }
};

template <>
struct Impl<KVoid> {
    static void result(const Site&) {}
};

// ---- the shared implementations -----------------------------------------------------------------

template <class K>
typename K::ret instance_get(void* self, Site site) {
    return guard(Impl<K>::failed(), [&] {
        return Impl<K>::get(receiver_as<ModelObject>(self, site.type)->store(), site);
    });
}

template <class K>
void instance_get_rec(void* self, Site site, typename K::rec* out) {
    guard_void([&] {
        Impl<K>::get(receiver_as<ModelObject>(self, site.type)->store(), site, out);
    });
}

template <class K>
void instance_set(void* self, Site site, typename K::arg value) {
    guard_void([&] {
        Impl<K>::set(receiver_as<ModelObject>(self, site.type)->store(), site, value);
    });
}

template <class K>
typename K::ret static_get(Site site) {
    return guard(Impl<K>::failed(), [&] { return Impl<K>::get(static_store(), site); });
}

template <class K>
void static_get_rec(Site site, typename K::rec* out) {
    guard_void([&] { Impl<K>::get(static_store(), site, out); });
}

template <class K>
void static_set(Site site, typename K::arg value) {
    guard_void([&] { Impl<K>::set(static_store(), site, value); });
}

template <class K>
typename K::ret instance_call(void* self, Site site) {
    if constexpr (std::is_void<typename K::ret>::value) {
        guard_void([&] { receiver_as<clr::Object>(self, site.type); });  // the receiver's checks
    } else {
        return guard(Impl<K>::failed(), [&] {
            receiver_as<clr::Object>(self, site.type);  // the receiver's checks
            return Impl<K>::result(site);
        });
    }
}

template <class K>
void instance_call_rec(void* self, Site site, typename K::rec* out) {
    guard_void([&] {
        receiver_as<clr::Object>(self, site.type);  // the receiver's checks
        Impl<K>::result(site, out);
    });
}

template <class K>
typename K::ret static_call(Site site) {
    if constexpr (std::is_void<typename K::ret>::value) {
        return;
    } else {
        return guard(Impl<K>::failed(), [&] { return Impl<K>::result(site); });
    }
}

template <class K>
void static_call_rec(Site site, typename K::rec* out) {
    guard_void([&] { Impl<K>::result(site, out); });
}

// Explicit instantiations of the shared implementations for one kind.
#define MODEL_VALUE_KIND(K)                             \
    template K::ret instance_get<K>(void*, Site);       \
    template void instance_set<K>(void*, Site, K::arg); \
    template K::ret static_get<K>(Site);                \
    template void static_set<K>(Site, K::arg);          \
    template K::ret instance_call<K>(void*, Site);      \
    template K::ret static_call<K>(Site);
#define MODEL_RECORD_KIND(K)                                  \
    template void instance_get_rec<K>(void*, Site, K::rec*);  \
    template void instance_set<K>(void*, Site, K::arg);       \
    template void static_get_rec<K>(Site, K::rec*);           \
    template void static_set<K>(Site, K::arg);                \
    template void instance_call_rec<K>(void*, Site, K::rec*); \
    template void static_call_rec<K>(Site, K::rec*);

}  // namespace model
}  // namespace interop
