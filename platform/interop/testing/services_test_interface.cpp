/*
 * Lets tests look at the callbacks handed to the CLR side, call them the way that side does, and
 * make CLR objects with chosen behaviour behind handles. Work that can throw runs inside
 * interop::guarded, whose first argument is what the caller gets on an exception; the disposal
 * check catches for itself. Functions that call through interop::callbacks() need the hand-over to
 * have happened first. The error text that tabrix_test_call_and_collect stores stays in shared
 * state until tabrix_test_collected_text builds a str from it.
 */
#include "test_interface.h"

#include <cstdlib>
#include <cstring>

#include "registry.h"

namespace {

using interop::PyRef;

const clr::Type* test_disposable_type() {
    // The function-local static runs the definition once, on the first call, so the disposable
    // test objects share one type.
    static const clr::Type* type = clr::Type::define("Orvane.Lynkfab.Interop.TestDisposable", clr::TypeKind::Class,
                                                     nullptr, {clr::types::idisposable()});
    return type;
}

// The text kept between two exported calls; a run that collects nothing leaves the earlier text in
// place.
std::u16string& collected() {
    static std::u16string text;
    return text;
}

PyRef none_or(PyRef object) { return object != nullptr ? object : interop::py_none(); }

// The UTF-16 string the module's builder made: the standard library's, as on the module side.
std::u16string take_u16(void* built) {
    // Takes ownership of `built`, which must not be null: the text is copied before the delete,
    // and the caller must not use the pointer again.
    auto* text = static_cast<std::u16string*>(built);
    std::u16string copy = *text;
    delete text;
    return copy;
}

// A CLR-side call of the exchange service's own GetTypeName, as the module makes it.
void* exchange_type_name(void* handle) {
    void* function = nullptr;
    // Zero means the method was found; with another status the function ends before the pointer is
    // cast and called.
    if (interop::resolve("Orvane.Lynkfab.Interop.ExchangeHost", "GetTypeName", &function) != 0)
        return nullptr;
    return reinterpret_cast<void* (*)(void*)>(function)(handle);
}

}  // namespace

TABRIX_TEST_API const char* tabrix_test_handover_log() {
    // Static so that the returned pointer outlives the call. The next call rebuilds the string, so
    // a caller must copy the text before asking again.
    static std::string joined;
    joined.clear();
    for (const std::string& entry : interop::handover_log()) {
        if (!joined.empty())
            joined += ',';
        joined += entry;
    }
    return joined.c_str();
}

TABRIX_TEST_API void* tabrix_test_handed_over(const char* method) {
    const interop::Callbacks& handed = interop::callbacks();
    // A null name becomes the empty string, matches none of the setters below and gives null.
    const std::string name = method != nullptr ? method : "";
    if (name == "SetExceptionCallback")
        return reinterpret_cast<void*>(handed.exception);
    if (name == "SetCatchAndClearErrorCallback")
        return reinterpret_cast<void*>(handed.catch_and_clear);
    if (name == "SetU16StrBuilderCallback")
        return reinterpret_cast<void*>(handed.u16_builder);
    if (name == "SetPyStrBuilderCallback")
        return reinterpret_cast<void*>(handed.str_builder);
    if (name == "SetPyUnraisableStrBuilderCallback")
        return reinterpret_cast<void*>(handed.unraisable_str_builder);
    if (name == "SetPyBytesBuilderCallback")
        return reinterpret_cast<void*>(handed.bytes_builder);
    // For the table setters the answer is the address of the table itself, not an entry of it; the
    // cast drops const only to fit the return type.
    if (name == "SetPyObjApiCallbacks")
        return const_cast<void**>(handed.obj_api);
    if (name == "SetPyStaticCallbacks")
        return const_cast<void* const**>(handed.static_tables);
    if (name == "SetPyGenericCallbacks")
        return const_cast<void* const**>(handed.generic_tables);
    return nullptr;
}

TABRIX_TEST_API int64_t tabrix_test_live_handles() { return clr::live_handle_count(); }

TABRIX_TEST_API void tabrix_test_raise_clr_exception(const char* type_name, const char* message) {
    // Thrown inside the guard so that it is reported like a failure in any other call. Both
    // pointers go on as they came, null included.
    interop::guarded_void([&] { throw clr::Exception::with(type_name, message); });
}

TABRIX_TEST_API int32_t tabrix_test_call_and_collect(void* function, void* first, void* second) {
    // The fallback -3 lies outside the results 1 to -2, so a test can tell an exception in here
    // from an answer of the callback.
    return interop::guarded<int32_t>(-3, [&]() -> int32_t {
        // A null function skips the call and goes straight to collecting whatever Python error is
        // already pending.
        if (function != nullptr) {
            PyRef result = reinterpret_cast<PyRef (*)(void*, void*)>(function)(first, second);
            if (result != nullptr) {
                interop::py_decref(result);
                return 0;
            }
        }
        // Markers, not real pointers: both out parameters start with values that can be recognised
        // afterwards. If the callback refuses, finding them unchanged shows that it wrote nothing.
        auto* untouched_keep = reinterpret_cast<PyRef>(uintptr_t{0x5A5A5A50});
        const interop::StringArg untouched_text{-7, -7, reinterpret_cast<const void*>(uintptr_t{0x5A5A5A50})};
        PyRef keep = untouched_keep;
        interop::StringArg text = untouched_text;
        int status = interop::callbacks().catch_and_clear(&keep, &text);
        if (status != 0) {
            bool untouched = keep == untouched_keep && std::memcmp(&text, &untouched_text, sizeof text) == 0;
            return untouched ? -1 : -2;
        }
        // The text is copied before `keep` is released, because that reference may be all that
        // keeps the characters alive.
        collected() = interop::text_of(text);
        interop::py_decref(keep);
        return 1;
    });
}

TABRIX_TEST_API PyRef tabrix_test_collected_text() {
    return interop::guarded<PyRef>(nullptr, [] { return interop::new_str(collected()); });
}

TABRIX_TEST_API PyRef tabrix_test_build_string(int32_t builder, const char16_t* data, int32_t length) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        const interop::Callbacks& handed = interop::callbacks();
        // A null from builder 0 is passed on so that its pending error surfaces, while builders 1
        // and 2 turn null into None.
        switch (builder) {
        case 0: return handed.str_builder(data, length);  // null with the decoder's error pending
        case 1: return none_or(handed.unraisable_str_builder(data, length));
        case 2: {
            void* built = handed.u16_builder(data, length);
            if (built == nullptr)
                return interop::py_none();
            return interop::new_str(take_u16(built));
        }
        default: clr::throw_argument("Unknown builder.");
        }
    });
}

TABRIX_TEST_API PyRef tabrix_test_read_string(PyRef object, int32_t* length, int32_t* kind) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        const interop::Callbacks& handed = interop::callbacks();
        // The read callback is looked up through this table, so a missing hand-over must raise
        // before the pointer is followed.
        if (handed.static_tables == nullptr)
            clr::throw_invalid_operation("The static callback tables were not handed over.");
        auto read = reinterpret_cast<int (*)(PyRef, interop::StringArg*)>(
            handed.static_tables[interop::kReadTable][interop::kReadStringSlot]);
        interop::StringArg text{-1, 0, nullptr};
        // Zero is failure here, the reverse of the catch-and-clear callback, where zero is
        // success. On this path `length` and `kind` are not written.
        if (read(object, &text) == 0)
            return nullptr;  // the callback's error is pending
        *length = text.length;
        *kind = text.length < 0 ? 0 : text.kind;
        // A negative length means there is no string: the data pointer is left unread and the kind
        // has already been reported as 0.
        if (text.length < 0)
            return interop::py_none();
        return interop::new_str(interop::text_of(text));
    });
}

TABRIX_TEST_API void* tabrix_test_new_object(const char* type_name, const char* value) {
    return interop::guarded<void*>(nullptr, [&]() -> void* {
        const std::string name = type_name != nullptr ? type_name : "";
        // A null value is treated as empty text, which gives an empty string, a zero number or
        // false, depending on the type.
        const std::string text = value != nullptr ? value : "";
        clr::ObjectRef object;
        if (name == "System.Object")
            object = std::make_shared<clr::Object>(clr::types::object());
        else if (name == "System.String")
            object = std::make_shared<clr::String>(clr::utf16(text));
        else if (name == "System.Int32")
            object = clr::box_int32(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
        else if (name == "System.Int64")
            object = clr::box_int64(std::strtoll(text.c_str(), nullptr, 10));
        else if (name == "System.Double")
            object = clr::box_double(std::strtod(text.c_str(), nullptr));
        else if (name == "System.Boolean")
            object = clr::box_boolean(text == "True" || text == "true" || text == "1");
        else if (name == "Orvane.Lynkfab.Interop.TestDisposable")
            object = std::make_shared<clr::Object>(test_disposable_type());
        else
            clr::throw_argument("No test object of type '" + name + "'.");
        return clr::new_handle(object);
    });
}

TABRIX_TEST_API int32_t tabrix_test_is_disposed(void* handle) {
    // Caught here instead of by the guard, so an unknown handle is answered with -1 and no
    // exception is reported.
    try {
        return clr::target_of(handle)->is_disposed() ? 1 : 0;
    } catch (const clr::Exception&) {
        return -1;
    }
}

TABRIX_TEST_API PyRef tabrix_test_type_object_name(void* handle) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        // The cast gives null for an object that is not a type object. The name returned is that
        // of the type it describes, not of its own type.
        auto type_object = std::dynamic_pointer_cast<clr::TypeObject>(clr::target_of(handle));
        if (!type_object)
            clr::throw_argument("The value is not a System.Type.");
        return interop::new_str(clr::utf16(type_object->target()->full_name()));
    });
}

TABRIX_TEST_API PyRef tabrix_test_type_name(void* handle) {
    return interop::guarded<PyRef>(nullptr, [&]() -> PyRef {
        // Unlike tabrix_test_type_object_name, this asks the service for the name and so takes
        // over a heap string, which take_u16 frees.
        void* built = exchange_type_name(handle);
        if (built == nullptr)
            return nullptr;  // the exchange service reported its exception
        return interop::new_str(take_u16(built));
    });
}

namespace {

// A test object with chosen answers for the object service.
class TestRecord : public clr::Object {
public:
    TestRecord(const clr::Type* type, std::u16string text, int32_t hash, int64_t key, uint32_t flags)
        : clr::Object(type), m_text(std::move(text)), m_hash(hash), m_key(key), m_flags(flags) {}

    std::u16string to_string() const override {
        if ((m_flags & kTestRecordThrowToString) != 0)
            throw clr::Exception("System.FormatException", "ToString failed.");
        return m_text;
    }
    // The null flag is tested before to_string() runs: with flags 3 (1 + 2) this returns false and
    // leaves `out` alone, while a direct to_string() still throws. With flag 1 alone the exception
    // passes through here.
    bool string_form(std::u16string& out) const override {
        if ((m_flags & kTestRecordNullToString) != 0)
            return false;
        out = to_string();
        return true;
    }
    // The hash is independent of the key, so a test can make equal records with different hashes,
    // or unequal ones that collide.
    int32_t hash_code() const override {
        if ((m_flags & kTestRecordThrowHash) != 0)
            clr::throw_invalid_operation("GetHashCode failed.");
        return m_hash;
    }
    // Only this record's flag counts, so a.equals(b) can throw while b.equals(a) answers. Types
    // are not compared: records of two types with the same key are equal, and an object that is no
    // record is unequal.
    bool equals(const clr::Object& other) const override {
        if ((m_flags & kTestRecordThrowEquals) != 0)
            clr::throw_invalid_operation("Equals failed.");
        auto record = dynamic_cast<const TestRecord*>(&other);
        return record != nullptr && record->m_key == m_key;
    }
    clr::ObjectRef box() override {
        // A class record boxes to itself, which needs a shared_ptr owner, as
        // tabrix_test_new_record provides. A value-type copy is a separate object but takes the
        // key and flags along, so it behaves the same.
        if (!type()->is_value_type())
            return shared_from_this();
        return std::make_shared<TestRecord>(type(), m_text, m_hash, m_key, m_flags);
    }

private:
    std::u16string m_text;
    int32_t m_hash;
    int64_t m_key;
    // A bit set of TabrixTestRecordFlags: 12 (4 + 8) makes both hash_code() and equals() throw.
    uint32_t m_flags;
};

}  // namespace

TABRIX_TEST_API void* tabrix_test_new_record(const char* type_name, int32_t is_value_type, const char* text,
                                             int32_t hash, int64_t key, uint32_t flags) {
    return interop::guarded<void*>(nullptr, [&]() -> void* {
        // The name has no default, so null is refused before a type is defined; a null text simply
        // becomes empty.
        if (type_name == nullptr)
            clr::throw_argument("A test record needs a type name.");
        const clr::Type* type =
            clr::Type::define(type_name, is_value_type != 0 ? clr::TypeKind::ValueType : clr::TypeKind::Class);
        return clr::new_handle(
            std::make_shared<TestRecord>(type, clr::utf16(text != nullptr ? text : ""), hash, key, flags));
    });
}

TABRIX_TEST_API int64_t tabrix_test_type_key(void* handle) {
    // target_of raises for a null or released handle, so the type is read from a live object only.
    return interop::guarded<int64_t>(0, [&] { return clr::target_of(handle)->type()->key(); });
}

TABRIX_TEST_API int64_t tabrix_test_type_name_calls() { return interop::type_name_calls(); }
