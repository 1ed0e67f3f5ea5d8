#pragma once
// Delegates of the generated interop classes: each is a small template function that binds the
// constants of one member (declaring type, property, element type) and calls one of the shared
// implementations below, which run the default object model of model.h. The generated tables
// (gen_interop.py) only name instantiations of these templates.
//
// Native forms by kind (K... below): `arg` is what a parameter or property setter receives, `ret`
// what a result comes back as, `rec` the record a result fills when it comes back through a
// record passed last (ret is then void).

#include <cstddef>
#include <cstdint>

#include "model.h"
#include "pictora_records.h"

namespace interop {

// Records of the CLR side, by layout.
struct BytesArg {
    int32_t held;
    int32_t length;  // -1 for None
    const void* data;
};
struct DateTimeRecord {
    int64_t word;    // ticks in bits 0-61, the kind in bits 62-63
    int64_t offset;  // UTC offset in ticks of a local time
};
struct ObjectOutArg {
    void* handle;
    int64_t type_key;
};
struct CollectionArg {
    int32_t kind;  // 0 CLR object, 1 CLR struct, 2 a Python object handed back (borrowed)
    int32_t padding;
    void* payload;
    int64_t type_key;
};
static_assert(sizeof(BytesArg) == 16 && offsetof(BytesArg, data) == 8, "BytesArg layout");
static_assert(sizeof(DateTimeRecord) == 16, "DateTimeRecord layout");
static_assert(sizeof(ObjectOutArg) == 16 && offsetof(ObjectOutArg, type_key) == 8, "ObjectOutArg layout");
static_assert(sizeof(CollectionArg) == 24 && offsetof(CollectionArg, payload) == 8 &&
                  offsetof(CollectionArg, type_key) == 16,
              "CollectionArg layout");

namespace model {

// The constants a delegate binds.
struct Site {
    TypeIndex type;   // the declaring type
    TypeIndex elem;   // the type a class, interface or value-type kind names
    PropertyId prop;  // the property, 0 for a method
};

// ---- kinds ------------------------------------------------------------------------------------

template <class C>
struct KScalar {  // Boolean, integers, Single, Double, Char (uint16), enumerations (int32), TimeSpan (int64)
    using arg = C;
    using ret = C;
    using rec = void;
};
struct KString {  // a PyStringArg in; a str (None for null) out
    using arg = const StringArg*;
    using ret = PyRef;
    using rec = void;
};
struct KBytes {  // a PyBytesArg in; a bytearray from the bytes builder (None for null) out
    using arg = const BytesArg*;
    using ret = PyRef;
    using rec = void;
};
struct KObject {  // a variant in; the object as the CLR side builds it out
    using arg = const VariantArg*;
    using ret = PyRef;
    using rec = void;
};
struct KClass {  // a bound class: the handle itself both ways
    using arg = void*;
    using ret = void*;
    using rec = void;
};
struct KInterface {  // a bound interface: a VariantArg in, a PyObjectOutArg filled out
    using arg = const VariantArg*;
    using ret = void;
    using rec = ObjectOutArg;
};
struct KStruct {  // the value type: a VariantArg in, the handle of a boxed copy out
    using arg = const VariantArg*;
    using ret = void*;
    using rec = void;
};
struct KArray {  // a typed array: a VariantArg in, the handle out
    using arg = const VariantArg*;
    using ret = void*;
    using rec = void;
};
struct KUntyped {  // Stream, ArrayList, ICollection, IEnumerator, ...: a VariantArg in, a PyCollectionArg out
    using arg = const VariantArg*;
    using ret = void;
    using rec = CollectionArg;
};
struct KHandle {  // pictora ImageFormat, PrinterSettings, PrintPageEventArgs: the handle both ways
    using arg = void*;
    using ret = void*;
    using rec = void;
};
struct KColor {
    using arg = const ShlColorObject*;
    using ret = void;
    using rec = ShlColorObject;
};
struct KSize {
    using arg = const ShlSizeObject*;
    using ret = void;
    using rec = ShlSizeObject;
};
struct KGuid {  // 16 bytes in the CLR's order, by pointer both ways
    using arg = const uint8_t*;
    using ret = void;
    using rec = uint8_t;
};
struct KDateTime {  // the tick-and-kind word in, a {word, offset} record out
    using arg = int64_t;
    using ret = void;
    using rec = DateTimeRecord;
};
struct KVoid {  // results only
    using arg = int;
    using ret = void;
    using rec = void;
};

// ---- shared implementations (model_kinds.cpp, instantiated there for every kind) ---------------

template <class K>
typename K::ret instance_get(void* self, Site site);
template <class K>
void instance_get_rec(void* self, Site site, typename K::rec* out);
template <class K>
void instance_set(void* self, Site site, typename K::arg value);
template <class K>
typename K::ret static_get(Site site);
template <class K>
void static_get_rec(Site site, typename K::rec* out);
template <class K>
void static_set(Site site, typename K::arg value);
// A method's default result, after the receiver check of an instance method.
template <class K>
typename K::ret instance_call(void* self, Site site);
template <class K>
void instance_call_rec(void* self, Site site, typename K::rec* out);
template <class K>
typename K::ret static_call(Site site);
template <class K>
void static_call_rec(Site site, typename K::rec* out);

void* construct(TypeIndex type);
// A factory method (Add..., Insert..., Create...) of a typed list class: on a list of the default
// model it appends a new object of type `made` (at its defaults) and answers its index or a new
// handle of it; on any other receiver (an engine object) it answers the method's default result.
int32_t factory_index(void* self, Site site);
void* factory_object(void* self, Site site);
int32_t indexer_get_item(TypeIndex type, void* self, int32_t index, void** out);

int32_t type_of(TypeIndex type, void** out);
int32_t class_cast_to(TypeIndex type, const VariantArg* value, void** out);
int32_t class_reinterpret(TypeIndex type, void* handle, void** out);
int32_t class_cast_as(TypeIndex type, void* handle, void** out);
int32_t class_is_assignable(TypeIndex type, void* handle);
int32_t struct_cast_to(TypeIndex type, const VariantArg* value, void** out);
int32_t struct_reinterpret(TypeIndex type, void* handle, void** out);
int32_t struct_cast_as(TypeIndex type, const VariantArg* value, void** out);
int32_t struct_is_assignable(TypeIndex type, const VariantArg* value);
int32_t interface_cast_to(TypeIndex type, const VariantArg* value, void** out);
int32_t interface_cast_as(TypeIndex type, const VariantArg* value, void** out);
int32_t interface_is_assignable(TypeIndex type, const VariantArg* value);
int32_t enum_cast_to(TypeIndex type, const VariantArg* value, int32_t* out);
int32_t enum_reinterpret(TypeIndex type, void* handle, int32_t* out);
int32_t enum_cast_as(TypeIndex type, void* handle, int32_t* out);
int32_t enum_is_assignable(TypeIndex type, void* handle);
int32_t enum_as_uni_enum(TypeIndex type, int32_t value, void** out);
int32_t enum_get_type(TypeIndex type, int32_t value, void** out);

// ---- delegate templates -------------------------------------------------------------------------

// get_/set_ and getsa_/setsa_ of property P of type T; E is the type the kind names.
template <class K, TypeIndex T, PropertyId P, TypeIndex E = kNoType>
struct Property {
    static typename K::ret get(void* self) { return instance_get<K>(self, Site{T, E, P}); }
    static void get_rec(void* self, typename K::rec* out) { instance_get_rec<K>(self, Site{T, E, P}, out); }
    static void set(void* self, typename K::arg value) { instance_set<K>(self, Site{T, E, P}, value); }
    static typename K::ret get_static() { return static_get<K>(Site{T, E, P}); }
    static void get_static_rec(typename K::rec* out) { static_get_rec<K>(Site{T, E, P}, out); }
    static void set_static(typename K::arg value) { static_set<K>(Site{T, E, P}, value); }
};

// call_NNN_ of a method of type T with parameters A... and a result of kind K (E: the value type
// a struct result names).
template <class K, TypeIndex T, TypeIndex E, class... A>
struct Call {
    static typename K::ret member(void* self, A...) { return instance_call<K>(self, Site{T, E, 0}); }
    static void member_rec(void* self, A..., typename K::rec* out) { instance_call_rec<K>(self, Site{T, E, 0}, out); }
    static typename K::ret type_member(A...) { return static_call<K>(Site{T, E, 0}); }
    static void type_member_rec(A..., typename K::rec* out) { static_call_rec<K>(Site{T, E, 0}, out); }
};

// call_NNN_ of a factory method of the typed list class T making objects of type M, with
// parameters A... and an Int32 (the new element's index) or class (the new element) result.
template <class K, TypeIndex T, TypeIndex M, class... A>
struct Factory;
template <TypeIndex T, TypeIndex M, class... A>
struct Factory<KScalar<int32_t>, T, M, A...> {
    static int32_t member(void* self, A...) { return factory_index(self, Site{T, M, 0}); }
};
template <TypeIndex T, TypeIndex M, class... A>
struct Factory<KClass, T, M, A...> {
    static void* member(void* self, A...) { return factory_object(self, Site{T, M, 0}); }
};

// ctor_NNN_ of type T.
template <TypeIndex T, class... A>
struct Ctor {
    static void* make(A...) { return construct(T); }
};

template <TypeIndex T>
struct Indexer {
    static int32_t get_item(void* self, int32_t index, void** out) { return indexer_get_item(T, self, index, out); }
};

template <TypeIndex T>
struct ClassBuiltins {
    static int32_t type_of(void** out) { return model::type_of(T, out); }
    static int32_t cast_to(const VariantArg* value, void** out) { return class_cast_to(T, value, out); }
    static int32_t reinterpret(void* handle, void** out) { return class_reinterpret(T, handle, out); }
    static int32_t cast_as(void* handle, void** out) { return class_cast_as(T, handle, out); }
    static int32_t is_assignable(void* handle) { return class_is_assignable(T, handle); }
};

template <TypeIndex T>
struct StructBuiltins {
    static int32_t type_of(void** out) { return model::type_of(T, out); }
    static int32_t cast_to(const VariantArg* value, void** out) { return struct_cast_to(T, value, out); }
    static int32_t reinterpret(void* handle, void** out) { return struct_reinterpret(T, handle, out); }
    static int32_t cast_as(const VariantArg* value, void** out) { return struct_cast_as(T, value, out); }
    static int32_t is_assignable(const VariantArg* value) { return struct_is_assignable(T, value); }
};

template <TypeIndex T>
struct InterfaceBuiltins {
    static int32_t type_of(void** out) { return model::type_of(T, out); }
    static int32_t cast_to(const VariantArg* value, void** out) { return interface_cast_to(T, value, out); }
    static int32_t cast_as(const VariantArg* value, void** out) { return interface_cast_as(T, value, out); }
    static int32_t is_assignable(const VariantArg* value) { return interface_is_assignable(T, value); }
};

template <TypeIndex T>
struct EnumBuiltins {
    static int32_t type_of(void** out) { return model::type_of(T, out); }
    static int32_t cast_to(const VariantArg* value, int32_t* out) { return enum_cast_to(T, value, out); }
    static int32_t reinterpret(void* handle, int32_t* out) { return enum_reinterpret(T, handle, out); }
    static int32_t as_uni_enum(int32_t value, void** out) { return enum_as_uni_enum(T, value, out); }
    static int32_t cast_as(void* handle, int32_t* out) { return enum_cast_as(T, handle, out); }
    static int32_t is_assignable(void* handle) { return enum_is_assignable(T, handle); }
    static int32_t get_type(int32_t value, void** out) { return enum_get_type(T, value, out); }
};

// getsa_ of an enumeration member.
template <int32_t V>
int32_t enum_member() {
    return V;
}

}  // namespace model
}  // namespace interop

// A default method of a generated class.
// clang-format off
#define MODEL_DELEGATE(name, ...) ::interop::Method{name, reinterpret_cast<void*>(&__VA_ARGS__)}
// clang-format on
