#pragma once
// The stand-in runtime with the interop assembly loaded, and a small fake Python side: objects are
// plain records behind the opaque PyRef, the callbacks the module hands over are functions of this
// file. No Python is involved.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clr_object_model.h"
#include "hosting_api.h"
#include "model_delegates.h"

namespace fake {

using interop::PyRef;
using interop::StringArg;
using interop::VariantArg;

// A Python object of the fake side.
struct Object {
    enum class Kind { None,
                      Str,
                      Bytes,
                      Bool,
                      Int,
                      Float,
                      List,
                      Wrapper } kind = Kind::None;
    std::u16string text;
    std::vector<uint8_t> bytes;
    int64_t integer = 0;
    double real = 0;
    std::vector<Object*> items;
    void* handle = nullptr;  // Wrapper: the CLR handle it owns
    int64_t type_key = 0;
    bool fail_read = false;  // reading it as an int fails with a Python error
    int refs = 1;
};

inline std::vector<std::unique_ptr<Object>>& heap() {
    static std::vector<std::unique_ptr<Object>> objects;
    return objects;
}

inline Object* make(Object::Kind kind) {
    heap().emplace_back(new Object());
    heap().back()->kind = kind;
    return heap().back().get();
}
inline Object* str(const std::u16string& text) {
    Object* o = make(Object::Kind::Str);
    o->text = text;
    return o;
}
inline Object* integer(int64_t value) {
    Object* o = make(Object::Kind::Int);
    o->integer = value;
    return o;
}
inline Object* as(PyRef ref) { return reinterpret_cast<Object*>(ref); }
inline PyRef ref(Object* o) { return reinterpret_cast<PyRef>(o); }

inline Object& none() {
    static Object* object = make(Object::Kind::None);
    return *object;
}

// The last CLR exception reported through the exception callback.
struct Reported {
    std::string type, message;
    int count = 0;
};
inline Reported& reported() {
    static Reported last;
    return last;
}
inline std::string pending_python_error;  // what the catch-and-clear callback hands out next

inline std::string narrow(const Object* o) { return o == nullptr ? "<null>" : clr::utf8(o->text); }

// ---- callbacks -----------------------------------------------------------------------------

inline void on_exception(PyRef type, PyRef message) {
    reported().type = narrow(as(type));
    reported().message = narrow(as(message));
    ++reported().count;
    if (type != nullptr)
        --as(type)->refs;
    if (message != nullptr)
        --as(message)->refs;
}
inline int catch_and_clear(PyRef* keep, StringArg* text) {
    if (pending_python_error.empty())
        return -1;
    Object* o = str(clr::utf16(pending_python_error));
    pending_python_error.clear();
    *keep = ref(o);
    *text = StringArg{static_cast<int32_t>(o->text.size()), 2, o->text.data()};
    return 0;
}
inline PyRef build_str(const char16_t* data, int32_t length) { return ref(str(std::u16string(data, length))); }
inline PyRef build_bytes(const char* data, int32_t length) {
    Object* o = make(Object::Kind::Bytes);
    o->bytes.assign(data, data + length);
    return ref(o);
}
inline PyRef new_none() {
    ++none().refs;
    return ref(&none());
}
inline void incref(PyRef o) { ++as(o)->refs; }
inline void decref(PyRef o) { --as(o)->refs; }

inline int32_t read_string(PyRef o, StringArg* out) {
    *out = StringArg{static_cast<int32_t>(as(o)->text.size()), 2, as(o)->text.data()};
    return 1;
}
inline bool read_bool(PyRef o) { return as(o)->integer != 0; }
inline int32_t read_long(PyRef o, uint64_t* out) {
    if (as(o)->fail_read) {
        pending_python_error = "OverflowError: too big";
        return 0;
    }
    *out = static_cast<uint64_t>(as(o)->integer);
    return as(o)->integer == static_cast<int32_t>(as(o)->integer) ? 1 : 2;
}
inline int32_t read_double(PyRef o, double* out) {
    *out = as(o)->real;
    return 1;
}
inline PyRef write_wrapper(void* handle, int64_t key) {
    Object* o = make(Object::Kind::Wrapper);
    o->handle = handle;
    o->type_key = key;
    return ref(o);
}
inline PyRef write_bool(bool v) {
    Object* o = make(Object::Kind::Bool);
    o->integer = v;
    return ref(o);
}
inline PyRef write_long(int64_t v) { return ref(integer(v)); }
inline PyRef write_int32(int32_t v) { return write_long(v); }
inline PyRef write_double(double v) {
    Object* o = make(Object::Kind::Float);
    o->real = v;
    return ref(o);
}
inline int32_t list_length(PyRef o) { return static_cast<int32_t>(as(o)->items.size()); }
inline PyRef* create_list(int32_t count, PyRef* out) {
    Object* o = make(Object::Kind::List);
    o->items.assign(static_cast<size_t>(count), nullptr);
    *out = ref(o);
    return reinterpret_cast<PyRef*>(o->items.data());
}
inline void set_fast_item(PyRef* slots, int32_t index, PyRef item) { slots[index] = item; }

// The variant code the module gives a fake object (untyped codes).
inline VariantArg variant(Object* o) {
    switch (o->kind) {
    case Object::Kind::None: return VariantArg{0, 0, o};
    case Object::Kind::Wrapper: return VariantArg{1, 0, o->handle};
    case Object::Kind::Str: return VariantArg{3, 0, o};
    case Object::Kind::Bytes: return VariantArg{4, 0, o};
    case Object::Kind::Bool: return VariantArg{5, 0, o};
    case Object::Kind::Int: return VariantArg{6, 0, o};
    case Object::Kind::Float: return VariantArg{7, 0, o};
    case Object::Kind::List: return VariantArg{15, 0, o};
    }
    return VariantArg{-1, 0, nullptr};
}
inline int32_t list_get_item(PyRef list, int32_t index, VariantArg* out) {
    *out = variant(as(list)->items[static_cast<size_t>(index)]);
    return 0;
}

}  // namespace fake

// The runtime, started once per process, with the fake Python side handed over.
class Clr {
public:
    static Clr& get() {
        static Clr* instance = new Clr();
        return *instance;
    }

    int status(const std::string& cls, const std::string& method, void** out = nullptr) {
        void* fn = nullptr;
        int result = coreclr_create_delegate(m_host, m_domain, "WrpInterop.Orvane.Tabrix", cls.c_str(), method.c_str(), &fn);
        if (out != nullptr)
            *out = fn;
        return result;
    }

    template <class F>
    F fn(const std::string& cls, const std::string& method) {
        void* out = nullptr;
        int result = status(cls, method, &out);
        EXPECT_EQ(result, 0) << cls << "::" << method;
        if (result != 0 || out == nullptr)
            throw std::runtime_error("no delegate " + cls + "::" + method);
        return reinterpret_cast<F>(out);
    }

    void free(void* handle) { fn<void (*)(void*)>(kExchange, "FreeInstance")(handle); }

    static constexpr const char* kExchange = "Orvane.Lynkfab.Interop.ExchangeHost";
    static constexpr const char* kObjects = "Orvane.Lynkfab.Interop.ObjectHost";

private:
    Clr() {
        const char* keys[] = {"APP_PATHS"};
        const char* values[] = {STANDIN_DIR};
        if (coreclr_initialize("test", "interop", 1, keys, values, &m_host, &m_domain) != 0)
            throw std::runtime_error("the stand-in runtime did not start");
        fn<int32_t (*)(void (*)(PyRef, PyRef))>(kExchange, "SetExceptionCallback")(fake::on_exception);
        fn<int32_t (*)(int (*)(PyRef*, fake::StringArg*))>(kExchange, "SetCatchAndClearErrorCallback")(fake::catch_and_clear);
        fn<int32_t (*)(PyRef(*)(const char16_t*, int32_t))>(kExchange, "SetPyStrBuilderCallback")(fake::build_str);
        fn<int32_t (*)(PyRef(*)(const char16_t*, int32_t))>(kExchange, "SetPyUnraisableStrBuilderCallback")(fake::build_str);
        fn<int32_t (*)(PyRef(*)(const char*, int32_t))>(kExchange, "SetPyBytesBuilderCallback")(fake::build_bytes);
        fn<int32_t (*)(void* const*)>(kExchange, "SetPyObjApiCallbacks")(m_obj_api);
        fn<int32_t (*)(void* const* const*)>(kExchange, "SetPyStaticCallbacks")(m_tables);
    }
    using PyRef = interop::PyRef;

    template <class F>
    static void* slot(F f) {
        return reinterpret_cast<void*>(f);
    }

    void* m_host = nullptr;
    unsigned m_domain = 0;
    void* m_obj_api[3] = {slot(fake::new_none), slot(fake::incref), slot(fake::decref)};
    void* m_read[11] = {slot(fake::read_string), slot(fake::read_bool), slot(fake::read_long), slot(fake::read_double)};
    void* m_write[13] = {slot(fake::write_wrapper), slot(fake::write_bool), slot(fake::write_int32), nullptr,
                         slot(fake::write_long), nullptr, slot(fake::write_double)};
    void* m_ucol[11] = {slot(fake::list_length), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        slot(fake::create_list)};
    void* m_olist[11] = {slot(fake::list_get_item), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         slot(fake::set_fast_item)};
    void* m_empty[16] = {};
    void* const* m_tables[9] = {m_read, m_write, m_empty, m_empty, m_empty, m_ucol, m_olist, m_empty, m_empty};
};
