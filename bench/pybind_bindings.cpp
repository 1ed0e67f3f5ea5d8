// _tabrix_bench_pyb: the call shapes of bench_bindings.py written with pybind11 over the same
// delegates as the generated and the hand-written members, as their peer.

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

int32_t (*g_get_count)(void*) = nullptr;
void (*g_set_format)(void*, int32_t) = nullptr;
void (*g_unhide_rows)(void*, int32_t, int32_t, double) = nullptr;
int32_t (*g_replace_text)(void*, const StringArg*, const StringArg*) = nullptr;
int32_t (*g_replace_int)(void*, const StringArg*, int32_t) = nullptr;
int32_t (*g_replace_double)(void*, const StringArg*, double) = nullptr;
void* (*g_new_workbook)() = nullptr;
bool (*g_has_external_links)(void*) = nullptr;
void* (*g_get_cell)(void*, int32_t, int32_t) = nullptr;
void (*g_set_style_name)(void*, const StringArg*) = nullptr;
PyObject* (*g_get_style_name)(void*) = nullptr;
int32_t (*g_list_length)(void*) = nullptr;
int32_t (*g_list_item)(void*, int32_t, void**) = nullptr;
void (*g_free_instance)(void*) = nullptr;

void check_error() {
    if (PyErr_Occurred())
        throw py::error_already_set();
}

// The delegate's view of a str (or of None: length -1).
StringArg string_arg(PyObject* text) {
    if (text == Py_None)
        return {-1, 0, nullptr};
    if (PyUnicode_READY(text) < 0)
        throw py::error_already_set();
    return {static_cast<int32_t>(PyUnicode_GET_LENGTH(text)), static_cast<int32_t>(PyUnicode_KIND(text)),
            PyUnicode_DATA(text)};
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

Owned* owned(void* handle) {
    if (PyErr_Occurred()) {
        if (handle != nullptr)
            g_free_instance(handle);
        throw py::error_already_set();
    }
    return new Owned(handle);
}

int32_t get_count(View& self) {
    int32_t value = g_get_count(self.handle);
    check_error();
    return value;
}

void set_format(View& self, int32_t value) {
    g_set_format(self.handle, value);
    check_error();
}

py::object get_name(View& self) {
    PyObject* value = g_get_style_name(self.handle);
    check_error();
    return value != nullptr ? py::reinterpret_steal<py::object>(value) : py::none();
}

void set_name(View& self, py::object value) {
    if (!value.is_none() && !PyUnicode_Check(value.ptr()))
        throw py::type_error(std::string("can't build String from '") + Py_TYPE(value.ptr())->tp_name + "'");
    StringArg arg = string_arg(value.ptr());
    g_set_style_name(self.handle, &arg);
    check_error();
}

bool has_external_links(View& self) {
    bool value = g_has_external_links(self.handle);
    check_error();
    return value;
}

void unhide_rows(View& self, int32_t row, int32_t total_rows, double height) {
    g_unhide_rows(self.handle, row, total_rows, height);
    check_error();
}

// The first three signatures of Replace, in their order: pybind11 tries them in turn.
template <class T, int32_t (*&F)(void*, const StringArg*, T)>
int32_t replace(View& self, py::str place_holder, T value) {
    StringArg holder = string_arg(place_holder.ptr());
    int32_t result = F(self.handle, &holder, value);
    check_error();
    return result;
}

int32_t replace_text(View& self, py::str place_holder, py::str value) {
    StringArg holder = string_arg(place_holder.ptr());
    StringArg text = string_arg(value.ptr());
    int32_t result = g_replace_text(self.handle, &holder, &text);
    check_error();
    return result;
}

Owned* get_cell(View& self, int32_t row, int32_t column) { return owned(g_get_cell(self.handle, row, column)); }

int32_t length(View& self) {
    int32_t value = g_list_length(self.handle);
    check_error();
    return value;
}

Owned* item(View& self, Py_ssize_t index) {
    int32_t size = length(self);
    if (index < 0)
        index += size;
    void* element = nullptr;
    int32_t status = g_list_item(self.handle, static_cast<int32_t>(index), &element);
    check_error();
    if (status != 0)
        throw py::index_error("list index out of range");
    return new Owned(element);
}

Owned* new_workbook() { return owned(g_new_workbook()); }

void load(const std::string& path, const std::string& duvov, const std::string& style, const std::string& collection,
          const std::string& list) {
    using ResolveFn = int (*)(const char*, const char*, void**);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto resolve = library ? reinterpret_cast<ResolveFn>(::dlsym(library, "standin_assembly_resolve")) : nullptr;
    if (resolve == nullptr)
        throw py::import_error("the interop assembly " + path + " is not loaded");
    const char* workbook = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_8390C5AB";
    struct Entry {
        const char* cls;
        const char* method;
        void** slot;
    };
    const Entry entries[] = {
        {workbook, "get_CountOfStylesInPool", reinterpret_cast<void**>(&g_get_count)},
        {workbook, "set_FileFormat", reinterpret_cast<void**>(&g_set_format)},
        {workbook, "call_000_Replace", reinterpret_cast<void**>(&g_replace_text)},
        {workbook, "call_001_Replace", reinterpret_cast<void**>(&g_replace_int)},
        {workbook, "call_002_Replace", reinterpret_cast<void**>(&g_replace_double)},
        {workbook, "ctor_000_Workbook", reinterpret_cast<void**>(&g_new_workbook)},
        {workbook, "call_000_HasExernalLinks", reinterpret_cast<void**>(&g_has_external_links)},
        {duvov.c_str(), "call_000_UnhideRows", reinterpret_cast<void**>(&g_unhide_rows)},
        {duvov.c_str(), "call_000_GetCell", reinterpret_cast<void**>(&g_get_cell)},
        {style.c_str(), "set_Name", reinterpret_cast<void**>(&g_set_style_name)},
        {style.c_str(), "get_Name", reinterpret_cast<void**>(&g_get_style_name)},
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
    m.def("new_workbook", &new_workbook);
    py::class_<Owned>(m, "Owned");
    py::class_<View>(m, "View")
        .def(py::init<py::object>())
        .def_property_readonly("count_of_styles_in_pool", &get_count)
        .def_property("file_format", nullptr, &set_format)
        .def_property("name", &get_name, &set_name)
        .def("has_exernal_links", &has_external_links)
        .def("unhide_rows", &unhide_rows, py::arg("row"), py::arg("total_rows"), py::arg("height"))
        .def("replace", &replace_text, py::arg("place_holder"), py::arg("new_value"))
        .def("replace", &replace<int32_t, g_replace_int>, py::arg("place_holder"), py::arg("new_value"))
        .def("replace", &replace<double, g_replace_double>, py::arg("place_holder"), py::arg("new_value"))
        .def("get_cell", &get_cell, py::arg("row"), py::arg("column"))
        .def("__len__", &length)
        .def("__getitem__", &item);
}
