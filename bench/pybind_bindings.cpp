// _tabrix_bench_pyb: the two slowest call shapes of bench_bindings.py (a str property set and a typed
// list's [0] returning an object) written with pybind11 over the same delegates, as its peer.

#include <dlfcn.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace py = pybind11;

namespace {

struct StringArg {
    int32_t length;
    int32_t kind;
    const void* data;
};

struct ClrObject {
    // clang-format off
    PyObject_HEAD
    void* handle;
    // clang-format on
};

void (*g_set_style_name)(void*, const StringArg*) = nullptr;
int32_t (*g_list_length)(void*) = nullptr;
int32_t (*g_list_item)(void*, int32_t, void**) = nullptr;
void (*g_free_instance)(void*) = nullptr;

void check_error() {
    if (PyErr_Occurred())
        throw py::error_already_set();
}

// A view of the CLR object of a generated wrapper (kept alive by the view).
struct View {
    explicit View(py::object owner)
        : owner(owner), handle(reinterpret_cast<ClrObject*>(owner.ptr())->handle) {}
    py::object owner;
    void* handle;
};

// An owner of a CLR handle, released on destruction.
struct Owned {
    explicit Owned(void* h) : handle(h) {}
    Owned(const Owned&) = delete;
    ~Owned() {
        if (handle != nullptr)
            g_free_instance(handle);
    }
    void* handle;
};

void set_name(View& self, py::object value) {
    StringArg arg{-1, 0, nullptr};
    if (!value.is_none()) {
        if (!PyUnicode_Check(value.ptr()))
            throw py::type_error(std::string("can't build String from '") + Py_TYPE(value.ptr())->tp_name + "'");
        PyObject* text = value.ptr();
        if (PyUnicode_READY(text) < 0)
            throw py::error_already_set();
        arg = {static_cast<int32_t>(PyUnicode_GET_LENGTH(text)), static_cast<int32_t>(PyUnicode_KIND(text)),
               PyUnicode_DATA(text)};
    }
    g_set_style_name(self.handle, &arg);
    check_error();
}

Owned* item(View& self, Py_ssize_t index) {
    int32_t length = g_list_length(self.handle);
    check_error();
    if (index < 0)
        index += length;
    void* element = nullptr;
    int32_t status = g_list_item(self.handle, static_cast<int32_t>(index), &element);
    check_error();
    if (status != 0)
        throw py::index_error("list index out of range");
    return new Owned(element);
}

void load(const std::string& path, const std::string& style, const std::string& collection,
          const std::string& list) {
    using ResolveFn = int (*)(const char*, const char*, void**);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto resolve = library ? reinterpret_cast<ResolveFn>(::dlsym(library, "standin_assembly_resolve")) : nullptr;
    if (resolve == nullptr)
        throw py::import_error("the interop assembly " + path + " is not loaded");
    struct Entry {
        const char* cls;
        const char* method;
        void** slot;
    };
    const Entry entries[] = {
        {style.c_str(), "set_Name", reinterpret_cast<void**>(&g_set_style_name)},
        {collection.c_str(), "SqLength", reinterpret_cast<void**>(&g_list_length)},
        {list.c_str(), "SqGetItem", reinterpret_cast<void**>(&g_list_item)},
        {"Orvane.Lynkfab.Interop.ExchangeHost", "FreeInstance", reinterpret_cast<void**>(&g_free_instance)},
    };
    for (const Entry& e : entries) {
        if (resolve(e.cls, e.method, e.slot) != 0)
            throw py::key_error(std::string(e.cls) + "." + e.method + " not found");
    }
}

}  // namespace

PYBIND11_MODULE(_tabrix_bench_pyb, m) {
    m.def("load", &load);
    py::class_<Owned>(m, "Owned");
    py::class_<View>(m, "View")
        .def(py::init<py::object>())
        .def_property("name", nullptr, &set_name)
        .def("__getitem__", &item);
}
