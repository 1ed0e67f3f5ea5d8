#pragma once
// The generic interop classes of the element tags: Orvane.Lynkfab.Generic.SiApiEnumerable_<tag>,
// SiApiEnumerator_<tag> and SiApiArray_<tag>, one shared implementation over CLR arrays of the
// element types (TypedArray) and the typed lists of the collection classes (typed_list.h). The
// per-tag registrations are generated (codegen/gen_generic_arrays.py); a tag is its index in the
// generated element table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clr_object_model.h"
#include "model.h"
#include "model_delegates.h"
#include "pictora_records.h"
#include "py_bridge.h"
#include "registry.h"

namespace interop {
namespace generic {

enum class Cat : uint8_t { Class,
                           Struct,
                           Interface,
                           String,
                           Object,
                           Boolean,
                           Int32,
                           Single,
                           Double,
                           Color,
                           Point,
                           Nested };

struct ElementTag {
    const char* tag;
    const char* clr_name;  // the element type's full CLR name
    Cat cat;
    const char* bound;  // the bound element type (class, value type, interface, enumeration) or null
    int slot;           // its list reader in the generic callback table (the sequence reader 89 later), or -1
    int full;           // it has the full array class
    const char* inner;  // nested arrays: the inner element's tag
};
extern const ElementTag kElementTags[];
extern const size_t kElementTagCount;

// Properties of the bound types by the default model's property id, with the element tag of the
// typed array ones (null for the others).
struct ArrayProperty {
    uint32_t prop;
    const char* tag;
    const char* type;
    const char* name;
};
extern const ArrayProperty kArrayProperties[];
extern const size_t kArrayPropertyCount;

const ElementTag& element(size_t index);
const ElementTag* element_by_tag(const char* tag);
// The element of a CLR element type by its full name ("System.Int32", "Orvane.Tabrix.Cell"); null
// when the API has no array of it.
const ElementTag* element_by_name(const char* clr_name);
// As element_by_name, for an element the API has (std::logic_error otherwise).
const ElementTag& element_named(const char* clr_name);
size_t index_of(const ElementTag& e);

// A CLR array T[] of one element tag. The elements of the value categories of a fixed size
// (Boolean, Int32, Single, Double, Color, Point) are held as their bytes, an Int32[] four bytes an
// element, and boxed when one is asked for as an object; the others as CLR objects (System.String
// for strings; null for a null element).
class TypedArray : public clr::Object {
public:
    // Elements of a value category are taken as the values they box (a null element as zero).
    TypedArray(const ElementTag& element, std::vector<clr::ObjectRef> items);
    // An array of a value category from its elements' bytes (`width` of the category each).
    TypedArray(const ElementTag& element, std::vector<uint8_t> bytes);
    ~TypedArray() override;
    const ElementTag& element() const { return m_element; }

    size_t size() const { return m_width != 0 ? m_bytes.size() / m_width : m_items.size(); }
    // The element at `index` (< size()) as a CLR object: a new box for a value category.
    clr::ObjectRef at(size_t index) const;
    void set(size_t index, const clr::ObjectRef& item);
    // Every element as at() gives it.
    std::vector<clr::ObjectRef> objects() const;

    // The bytes of an element of the value categories, 0 for the others.
    static size_t width(const ElementTag& element);
    // Held as bytes: width(element()) bytes an element, in order.
    size_t element_width() const { return m_width; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    std::vector<clr::ObjectRef>& items() { return m_items; }  // held as objects

private:
    const ElementTag& m_element;
    size_t m_width;
    std::vector<clr::ObjectRef> m_items;
    std::vector<uint8_t> m_bytes;
};

// A new Int32[] of the values.
std::shared_ptr<TypedArray> int32_array(const std::vector<int32_t>& values);

// The run-time type "<element>[]" of a tag.
const clr::Type* array_type(const ElementTag& e);
std::shared_ptr<TypedArray> array_of(void* handle, const ElementTag& e);

// An array of the tag read from a Python list (code 2) or other sequence (code 3) through the list
// or sequence reader of the generic callback table (the reader of `reader`'s tag when given, whose
// record the tag's elements are made from), or the CLR array of codes 0 and 1.
clr::ObjectRef array_from_argument(const ElementTag& e, const VariantArg* value, const ElementTag* reader = nullptr);

// Elements in the crossing form of their category.
clr::ObjectRef element_in(const ElementTag& e, const void* value);             // value: the record's address
void element_out(const ElementTag& e, const clr::ObjectRef& item, void* out);  // out: the record's address
bool element_equals(const clr::ObjectRef& a, const clr::ObjectRef& b);

template <Cat C>
struct Form;
// clang-format off
template <> struct Form<Cat::Class> { using In = void*; using Out = void*; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Struct> { using In = const VariantArg*; using Out = void*; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Nested> { using In = const VariantArg*; using Out = void*; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Interface> { using In = const VariantArg*; using Out = ObjectOutArg; static constexpr bool kRecord = true; };
template <> struct Form<Cat::String> { using In = const StringArg*; using Out = PyRef; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Object> { using In = const VariantArg*; using Out = PyRef; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Boolean> { using In = bool; using Out = bool; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Int32> { using In = int32_t; using Out = int32_t; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Single> { using In = float; using Out = float; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Double> { using In = double; using Out = double; static constexpr bool kRecord = false; };
template <> struct Form<Cat::Color> { using In = const ShlColorObject*; using Out = ShlColorObject; static constexpr bool kRecord = true; };
template <> struct Form<Cat::Point> { using In = const ShlPointFObject*; using Out = ShlPointFObject; static constexpr bool kRecord = true; };
// clang-format on

// The address of a by-value or by-pointer element argument, as element_in reads it.
template <typename T>
const void* in_address(const T& value) { return &value; }
template <typename T>
const void* in_address(T* const& value) { return value; }
inline const void* in_address(void* const& value) { return &value; }

// ---- the shared bodies (generic_array_classes.cpp) -------------------------------------------------

int32_t get_enumerator(size_t tag, void* receiver, ObjectOutArg* out);
int32_t move_next(size_t tag, void* enumerator, void* out);
int32_t enum_type_of(size_t tag, void** out);
int32_t enum_cast(size_t tag, const VariantArg* value, void** out);
int32_t enum_is_assignable(size_t tag, const VariantArg* value);

int32_t sq_length(size_t tag, void* array);
int32_t sq_contains(size_t tag, void* array, const void* value);
int32_t sq_get_item(size_t tag, void* array, int32_t index, void* out);
void sq_get_item_nocheck(size_t tag, void* array, int32_t index, void* out);
int32_t sq_set_item(size_t tag, void* array, int32_t index, const void* value, bool checked);
int32_t mp_set_items(size_t tag, void* array, const VariantArg* source, int32_t start, int32_t count, int32_t step);
int32_t reverse(size_t tag, void* array);
int32_t sort(size_t tag, void* array, int32_t descending);
int32_t index_by(size_t tag, void* array, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop,
                 const void* value);
int32_t count_of(size_t tag, void* array, const void* value);
int32_t array_type_of(size_t tag, void** out);
int32_t array_cast(size_t tag, const VariantArg* value, void** out);
int32_t array_reinterpret(size_t tag, void* object, void** out);
int32_t array_cast_as(size_t tag, void* object, void** out);
int32_t array_is_assignable(size_t tag, void* object);

// Test control: the status every array cast (btp_CastTo, btp_CastAs, btp_ReInterpretObj) answers
// without writing its out-parameter; kNoForcedStatus (the default) leaves the casts alone.
constexpr int32_t kNoForcedStatus = INT32_MIN;
int32_t& forced_cast_status();

template <size_t I>
struct Enumerable {
    static int32_t get_enumerator(void* receiver, ObjectOutArg* out) { return generic::get_enumerator(I, receiver, out); }
};

template <Cat C, size_t I>
struct Enumerator {
    using Out = typename Form<C>::Out;
    static int32_t move_next(void* self, Out* out) { return generic::move_next(I, self, out); }
    static int32_t type_of(void** out) { return enum_type_of(I, out); }
    static int32_t cast_to(const VariantArg* value, void** out) { return enum_cast(I, value, out); }
    static int32_t cast_as(const VariantArg* value, void** out) { return enum_cast(I, value, out); }
    static int32_t is_assignable(const VariantArg* value) { return enum_is_assignable(I, value); }
};

template <Cat C, size_t I>
struct Array {
    using In = typename Form<C>::In;
    using Out = typename Form<C>::Out;
    static int32_t sq_length(void* self) { return generic::sq_length(I, self); }
    static int32_t sq_contains(void* self, In value) { return generic::sq_contains(I, self, in_address(value)); }
    static int32_t sq_get_item(void* self, int32_t index, Out* out) { return generic::sq_get_item(I, self, index, out); }
    static auto sq_get_item_nocheck_value(void* self, int32_t index) {
        Out out{};
        generic::sq_get_item_nocheck(I, self, index, &out);
        return out;
    }
    static int32_t sq_get_item_nocheck_record(void* self, int32_t index, Out* out) {
        generic::sq_get_item_nocheck(I, self, index, out);
        return 0;
    }
    // The delegate of the category's form: a returned value, or a record for colour, point, interface.
    static void* sq_get_item_nocheck() {
        if constexpr (Form<C>::kRecord)
            return reinterpret_cast<void*>(&sq_get_item_nocheck_record);
        else
            return reinterpret_cast<void*>(&sq_get_item_nocheck_value);
    }
    static int32_t sq_set_item(void* self, int32_t index, In value) {
        return generic::sq_set_item(I, self, index, in_address(value), true);
    }
    static int32_t sq_set_item_nocheck(void* self, int32_t index, In value) {
        return generic::sq_set_item(I, self, index, in_address(value), false);
    }
    static int32_t mp_set_items(void* self, const VariantArg* source, int32_t start, int32_t count, int32_t step) {
        return generic::mp_set_items(I, self, source, start, count, step);
    }
    static int32_t reverse(void* self) { return generic::reverse(I, self); }
    static int32_t sort(void* self, int32_t descending) { return generic::sort(I, self, descending); }
    static int32_t index_by(void* self, int32_t hs, int32_t s, int32_t he, int32_t e, In value) {
        return generic::index_by(I, self, hs, s, he, e, in_address(value));
    }
    static int32_t count_of(void* self, In value) { return generic::count_of(I, self, in_address(value)); }
    static int32_t type_of(void** out) { return array_type_of(I, out); }
    static int32_t cast_to(const VariantArg* value, void** out) { return array_cast(I, value, out); }
    static int32_t reinterpret(void* object, void** out) { return array_reinterpret(I, object, out); }
    static int32_t cast_as(void* object, void** out) { return array_cast_as(I, object, out); }
    static int32_t is_assignable(void* object) { return array_is_assignable(I, object); }
};

template <size_t I>
struct ArrayCheck {
    static int32_t is_assignable(void* object) { return array_is_assignable(I, object); }
};

}  // namespace generic
}  // namespace interop

namespace interop {
namespace generic {

// CopyTo of the collection classes over a typed list of element tag I (collection_copy_to.cpp): the
// elements go into a CLR array, or into a Python list (code 2) through the list callbacks, so that
// the caller's list is filled: positions inside it are replaced, the position at its end appends. A
// receiver that keeps no typed list (an object of the default model) has nothing to copy.
int32_t copy_to(size_t tag, void* self, int32_t index, const VariantArg* array, int32_t array_index, int32_t count,
                bool whole);

template <size_t I>
struct CopyTo {
    static void all(void* self, const VariantArg* array) { copy_to(I, self, 0, array, 0, 0, true); }
    static void range(void* self, int32_t index, const VariantArg* array, int32_t array_index, int32_t count) {
        copy_to(I, self, index, array, array_index, count, false);
    }
};

// IndexOf (from `index` to the end, or over `count` elements), LastIndexOf (whole: 2 the whole list,
// 1 from `index` to the start, 0 over `count` elements back from `index`) and BinarySearch of the
// collection classes over their typed list (collection_members.cpp), as a CLR List answers them.
int32_t index_of(void* self, void* item, int32_t index, int32_t count, bool to_end);
int32_t last_index_of(void* self, void* item, int32_t index, int32_t count, int whole);
int32_t binary_search(void* self, void* item);

struct ListSearch {
    static int32_t index_of_from(void* self, void* item, int32_t index) { return index_of(self, item, index, 0, true); }
    static int32_t index_of_count(void* self, void* item, int32_t index, int32_t count) {
        return index_of(self, item, index, count, false);
    }
    static int32_t last_index_of_all(void* self, void* item) { return last_index_of(self, item, 0, 0, 2); }
    static int32_t last_index_of_from(void* self, void* item, int32_t index) {
        return last_index_of(self, item, index, 0, 1);
    }
    static int32_t last_index_of_count(void* self, void* item, int32_t index, int32_t count) {
        return last_index_of(self, item, index, count, 0);
    }
    static int32_t search(void* self, void* item) { return binary_search(self, item); }
};

}  // namespace generic
}  // namespace interop
