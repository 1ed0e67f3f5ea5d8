// The members every typed-list collection class answers over the receiver's typed list (engine
// collections and the default model's lists alike), registered for each class by the generated
// generic_interop.cpp: CopyTo, into a CLR array of the element type or into the caller's Python
// list through the list callbacks (never a success that delivers nothing); IndexOf, LastIndexOf
// and BinarySearch, which find an element as the list's own `in` does (the same object, or one
// that equals it: two wrappers of one engine item are equal).

#include <string>

#include "generic_array_impl.h"
#include "typed_list.h"
#include "untyped_lists.h"

namespace interop {

int TypedList::order(const clr::Object&, const clr::Object&) const {
    throw clr::Exception("System.InvalidOperationException", "Failed to compare two elements in the array.");
}

namespace generic {

namespace {

[[noreturn]] void too_short() {
    throw clr::Exception("System.ArgumentException",
                         "Destination array was not long enough. Check the destination index, length, and the "
                         "array's lower bounds.");
}

// A new Python wrapper of the registered type of `item` (None for null).
PyRef to_python(const clr::ObjectRef& item) {
    if (!item)
        return py_none();
    PyRef object = untyped::static_callback<PyRef (*)(void*, int64_t)>(untyped::kWrite, 0)(clr::new_handle(item),
                                                                                           item->type()->key());
    if (object == nullptr)
        model::raise_python_error();
    return object;
}

}  // namespace

int32_t copy_to(size_t tag, void* self, int32_t index, const VariantArg* array, int32_t array_index, int32_t count,
                bool whole) {
    guarded_void([&] {
        clr::ObjectRef receiver = clr::target_of(self);
        auto* list = dynamic_cast<TypedList*>(receiver.get());
        if (list == nullptr)
            return;  // an object of the default model that keeps no elements: there is nothing to copy
        if (array == nullptr || ((array->code == kClrObject || array->code == kClrStruct) && array->payload == nullptr))
            throw clr::Exception("System.ArgumentNullException", "Value cannot be null. (Parameter 'array')");
        const int64_t size = static_cast<int64_t>(list->size());
        if (whole)
            count = static_cast<int32_t>(size);
        if (index < 0 || array_index < 0 || count < 0)
            throw clr::Exception("System.ArgumentOutOfRangeException", "Non-negative number required.");
        if (static_cast<int64_t>(index) + count > size)
            throw clr::Exception("System.ArgumentException",
                                 "Offset and length were out of bounds for the array or count is greater than the "
                                 "number of elements from index to the end of the source collection.");
        std::vector<clr::ObjectRef> items;
        for (int32_t i = 0; i < count; ++i)
            items.push_back(list->at(static_cast<size_t>(index + i)));
        if (array->code == kClrObject || array->code == kClrStruct) {
            auto target = array_of(array->payload, element(tag));
            if (static_cast<int64_t>(array_index) + count > static_cast<int64_t>(target->size()))
                too_short();
            for (int32_t i = 0; i < count; ++i)
                target->set(static_cast<size_t>(array_index + i), items[static_cast<size_t>(i)]);
            return;
        }
        if (array->code != kPyObject)
            throw clr::Exception("System.NotSupportedException",
                                 "Elements are copied into a CLR array or a Python list, not into another sequence.");
        PyRef target = static_cast<PyRef>(array->payload);
        const int32_t length = untyped::static_callback<int32_t (*)(PyRef)>(untyped::kUcol, 0)(target);
        if (length < 0)
            model::raise_python_error();
        if (array_index > length)
            too_short();
        for (int32_t i = 0; i < count; ++i) {
            const int64_t at = static_cast<int64_t>(array_index) + i;
            PyRef item = to_python(items[static_cast<size_t>(i)]);
            // The callbacks take over the item's reference.
            const int32_t status =
                at < length ? untyped::static_callback<int32_t (*)(PyRef, int32_t, PyRef)>(untyped::kOlist, 1)(
                                  target, static_cast<int32_t>(at), item)
                            : untyped::static_callback<int32_t (*)(PyRef, PyRef)>(untyped::kOlist, 2)(target, item);
            if (status < 0)
                model::raise_python_error();
        }
    });
    return 0;
}

namespace {

[[noreturn]] void out_of_range(const char* parameter, const char* message) {
    throw clr::Exception("System.ArgumentOutOfRangeException",
                         std::string(message) + " (Parameter '" + parameter + "')");
}

const char* const kIndexAtMostSize =
    "Index was out of range. Must be non-negative and less than or equal to the size of the collection.";
const char* const kIndexBelowSize =
    "Index was out of range. Must be non-negative and less than the size of the collection.";
const char* const kBadCount = "Count must be positive and count must refer to a location within the collection.";

// The receiver's list; null for an object of the default model that keeps none (nothing to find).
TypedList* list_of(void* self) { return dynamic_cast<TypedList*>(clr::target_of(self).get()); }

clr::ObjectRef item_of(void* handle) { return handle != nullptr ? clr::target_of(handle) : nullptr; }

// The order BinarySearch assumes, as the CLR's default comparer has it: the same element first,
// then null before every element, then the list's order of its elements.
int compare(const TypedList& list, const clr::ObjectRef& a, const clr::ObjectRef& b) {
    if (element_equals(a, b))
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    return list.order(*a, *b);
}

}  // namespace

int32_t index_of(void* self, void* item, int32_t index, int32_t count, bool to_end) {
    return guarded<int32_t>(-1, [&] {
        TypedList* list = list_of(self);
        if (list == nullptr)
            return -1;
        const int64_t size = static_cast<int64_t>(list->size());
        if (index < 0 || index > size)
            out_of_range("index", kIndexAtMostSize);
        const int64_t n = to_end ? size - index : count;
        if (n < 0 || index > size - n)
            out_of_range("count", kBadCount);
        const clr::ObjectRef wanted = item_of(item);
        for (int64_t i = index; i < index + n; ++i)
            if (element_equals(list->at(static_cast<size_t>(i)), wanted))
                return static_cast<int32_t>(i);
        return -1;
    });
}

int32_t last_index_of(void* self, void* item, int32_t index, int32_t count, int whole) {
    return guarded<int32_t>(-1, [&] {
        TypedList* list = list_of(self);
        if (list == nullptr)
            return -1;
        const int64_t size = static_cast<int64_t>(list->size());
        if (size == 0)
            return -1;
        int64_t from = index, n = count;
        if (whole == 2) {  // the whole list, from its end
            from = size - 1;
            n = size;
        } else if (whole == 1) {  // from `index` to the start
            n = static_cast<int64_t>(index) + 1;
        }
        if (from < 0 || from >= size)
            out_of_range("index", kIndexBelowSize);
        if (n < 0 || n > from + 1)
            out_of_range("count", kBadCount);
        const clr::ObjectRef wanted = item_of(item);
        for (int64_t i = from; i > from - n; --i)
            if (element_equals(list->at(static_cast<size_t>(i)), wanted))
                return static_cast<int32_t>(i);
        return -1;
    });
}

int32_t binary_search(void* self, void* item) {
    return guarded<int32_t>(-1, [&] {
        TypedList* list = list_of(self);
        if (list == nullptr)
            return -1;
        const clr::ObjectRef wanted = item_of(item);
        int64_t low = 0, high = static_cast<int64_t>(list->size()) - 1;
        while (low <= high) {
            const int64_t middle = low + (high - low) / 2;
            const int order = compare(*list, list->at(static_cast<size_t>(middle)), wanted);
            if (order == 0)
                return static_cast<int32_t>(middle);
            if (order < 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
        return static_cast<int32_t>(~low);
    });
}

}  // namespace generic
}  // namespace interop
