// CopyTo of the collection classes over typed lists: into a CLR array of the element type, or into
// the caller's Python list through the list callbacks (never a success that delivers nothing).

#include <string>

#include "generic_array_impl.h"
#include "typed_list.h"
#include "untyped_lists.h"

namespace interop {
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
            if (static_cast<int64_t>(array_index) + count > static_cast<int64_t>(target->items().size()))
                too_short();
            for (int32_t i = 0; i < count; ++i)
                target->items()[static_cast<size_t>(array_index + i)] = items[static_cast<size_t>(i)];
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

}  // namespace generic
}  // namespace interop
