// Test interface of the generic interop classes: CLR arrays of any element tag, put where a bound
// object's property keeps its value, and the readers of the generic callback table called as the
// CLR side calls them.

#include <cstdio>
#include <cstring>
#include <string>

#include "generic_array_impl.h"
#include "test_interface.h"

using interop::PyRef;
using interop::VariantArg;
namespace generic = interop::generic;
namespace model = interop::model;

namespace {

const generic::ElementTag& tag_of(const char* tag) {
    const generic::ElementTag* e = generic::element_by_tag(tag);
    if (e == nullptr)
        throw clr::Exception("System.ArgumentException", std::string("no element tag ") + tag);
    return *e;
}

PyRef text(const std::string& value) { return interop::new_str(clr::utf16(value)); }

}  // namespace

// A new handle of a CLR array of the element tag `tag` read from `source` (code 2: a list, 3: another
// sequence) through the tag's reader of the generic callback table. Code 4, and the class tags
// without readers: a new default object for every item that is not None (null for None). Tags
// without readers: PointF a point (x, -x) for every number x; Single[] an inner array for every list
// of numbers. Null with the error reported.
TABRIX_TEST_API void* tabrix_test_generic_array(const char* tag, PyRef source, int32_t code) {
    return interop::guarded(static_cast<void*>(nullptr), [&]() -> void* {
        const generic::ElementTag& e = tag_of(tag);
        const bool make_objects = code == 4 || (e.slot < 0 && e.cat == generic::Cat::Class);
        VariantArg value{code == 4 ? interop::kPyObject : code, 0, source};
        if (e.slot >= 0 && !make_objects)
            return clr::new_handle(generic::array_from_argument(e, &value));
        if (e.cat == generic::Cat::Nested)
            return clr::new_handle(generic::array_from_argument(e, &value, &generic::element_named("System.Object[]")));
        auto read = std::dynamic_pointer_cast<generic::TypedArray>(
            generic::array_from_argument(generic::element_named(e.cat == generic::Cat::Point ? "System.Single" : "System.Object"), &value));
        std::vector<clr::ObjectRef> items;
        for (auto& item : read->objects()) {
            if (e.cat == generic::Cat::Point) {
                float x = 0;
                std::memcpy(&x, std::dynamic_pointer_cast<clr::BoxedValue>(item)->bytes().data(), sizeof x);
                ShlPointFObject point{x, -x, 0};
                items.push_back(generic::element_in(e, &point));
            } else {
                items.push_back(item ? model::make_object(model::bound_index(clr::Type::find(e.bound))) : nullptr);
            }
        }
        return clr::new_handle(std::make_shared<generic::TypedArray>(e, std::move(items)));
    });
}

// Puts the object behind `value` (a handle, or null) where property `property` of the bound type
// `type_name` keeps its value in the object behind `object`. 0, or -1 with the error reported.
TABRIX_TEST_API int32_t tabrix_test_generic_store(void* object, const char* type_name, const char* property,
                                                  void* value) {
    return interop::guarded(-1, [&] {
        for (size_t i = 0; i < generic::kArrayPropertyCount; ++i) {
            const generic::ArrayProperty& p = generic::kArrayProperties[i];
            if (std::strcmp(p.type, type_name) != 0 || std::strcmp(p.name, property) != 0)
                continue;
            auto target = std::dynamic_pointer_cast<model::ModelObject>(clr::target_of(object));
            if (!target)
                throw clr::Exception("System.ArgumentException", "the object keeps no property values");
            model::Value stored;
            stored.tag = value != nullptr ? model::Value::Tag::Object : model::Value::Tag::Null;
            stored.object = value != nullptr ? clr::target_of(value) : nullptr;
            if (value != nullptr)
                clr::free_handle(value);
            target->store().write(p.prop, std::move(stored));
            return 0;
        }
        throw clr::Exception("System.ArgumentException", std::string("no property ") + type_name + "." + property);
    });
}

// Reads item `index` of `source` through slot `slot` of the generic callback table (0 .. 88 list
// readers, 89 .. 177 sequence readers) and describes what the reader wrote, by the category of the
// slot's element type: "null" or the CLR type of a handle, "code=N <type>" of a VariantArg, "str:..."
// or "str:None", "bool:1", "int32:N", "double:X", "single:X", "color:AARRGGBB". A failing reader gives
// "error(-1): <text collected>" or "range(-2): <text>".
TABRIX_TEST_API PyRef tabrix_test_generic_read(int32_t slot, PyRef source, int32_t index) {
    return interop::guarded(static_cast<PyRef>(nullptr), [&]() -> PyRef {
        const interop::Callbacks& handed = interop::callbacks();
        if (handed.generic_tables == nullptr || slot < 0 || slot >= static_cast<int32_t>(interop::kGenericTables))
            throw clr::Exception("System.ArgumentOutOfRangeException", "no such slot");
        const int32_t k = slot % static_cast<int32_t>(interop::kGenericTables / 2);
        const generic::ElementTag* e = nullptr;
        for (size_t i = 0; i < generic::kElementTagCount; ++i)
            if (generic::element(i).slot == k)
                e = &generic::element(i);
        union {
            void* handle;
            VariantArg variant;
            interop::StringArg text;
            bool boolean;
            int32_t int32;
            float single;
            double real;
            ShlColorObject color;
        } record;
        std::memset(&record, 0, sizeof record);
        record.text = interop::StringArg{-1, 0, nullptr};
        PyRef keep = nullptr;
        void* fn = handed.generic_tables[slot][0];
        const int32_t status =
            slot == k ? reinterpret_cast<int32_t (*)(PyRef, int32_t, void*)>(fn)(source, index, &record)
                      : reinterpret_cast<int32_t (*)(PyRef, int32_t, PyRef*, void*)>(fn)(source, index, &keep, &record);
        if (status != 0) {
            std::string collected;
            PyRef held = nullptr;
            interop::StringArg message{-1, 0, nullptr};
            if (handed.catch_and_clear(&held, &message) == 0) {
                collected = clr::utf8(interop::text_of(message));
                if (held != nullptr)
                    interop::py_decref(held);
            }
            return text((status == -2 ? "range(-2): " : "error(" + std::to_string(status) + "): ") + collected);
        }
        char buffer[64];
        std::string out;
        switch (e->cat) {
        case generic::Cat::Class:
            out = record.handle == nullptr ? "null" : clr::target_of(record.handle)->type()->full_name();
            break;
        case generic::Cat::Struct:
        case generic::Cat::Interface:
        case generic::Cat::Object:
        case generic::Cat::Nested: {
            out = "code=" + std::to_string(record.variant.code);
            if ((record.variant.code == 0 || record.variant.code == 1) && record.variant.payload != nullptr)
                out += " " + clr::target_of(record.variant.payload)->type()->full_name();
            break;
        }
        case generic::Cat::String:
            out = record.text.length < 0 ? "str:None" : "str:" + clr::utf8(interop::text_of(record.text));
            break;
        case generic::Cat::Boolean: out = std::string("bool:") + (record.boolean ? "1" : "0"); break;
        case generic::Cat::Int32: out = "int32:" + std::to_string(record.int32); break;
        case generic::Cat::Double:
            std::snprintf(buffer, sizeof buffer, "double:%.17g", record.real);
            out = buffer;
            break;
        case generic::Cat::Single:
            std::snprintf(buffer, sizeof buffer, "single:%.9g", static_cast<double>(record.single));
            out = buffer;
            break;
        case generic::Cat::Color:
            std::snprintf(buffer, sizeof buffer, "color:%08X", record.color.argb);
            out = buffer;
            break;
        default: out = "?"; break;
        }
        if (keep != nullptr)
            interop::py_decref(keep);
        return text(out);
    });
}

// The status the array casts answer without writing their out-parameter (INT32_MIN: as they are).
TABRIX_TEST_API void tabrix_test_generic_force_cast_status(int32_t status) { generic::forced_cast_status() = status; }
