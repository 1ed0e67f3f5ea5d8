// _tabrix_bench: hand-written bindings of a few members, the yardstick of bench_bindings.py. Each
// calls the same delegate of the stand-in interop assembly as the generated member, through a
// function pointer resolved once, with the plainest CPython code a person would write for it.

#include <Python.h>

#include <dlfcn.h>

#include <cstdint>

namespace {

struct ClrObject {
    // clang-format off
    PyObject_HEAD
    void* handle;
    // clang-format on
};

using ResolveFn = int (*)(const char*, const char*, void**);

int32_t (*g_get_count)(void*) = nullptr;
int32_t (*g_get_format)(void*) = nullptr;
void (*g_set_format)(void*, int32_t) = nullptr;
void (*g_unhide_rows)(void*, int32_t, int32_t, double) = nullptr;
struct StringArg {
    int32_t length;
    int32_t kind;
    const void* data;
};
int32_t (*g_replace_double)(void*, const StringArg*, double) = nullptr;
void* (*g_new_workbook)() = nullptr;
void (*g_set_style_name)(void*, const StringArg*) = nullptr;
PyObject* (*g_get_style_name)(void*) = nullptr;
bool (*g_has_external_links)(void*) = nullptr;
void* (*g_get_cell)(void*, int32_t, int32_t) = nullptr;
int32_t (*g_list_length)(void*) = nullptr;
int32_t (*g_list_item)(void*, int32_t, void**) = nullptr;
void (*g_free_instance)(void*) = nullptr;

const char kWorkbook[] = "WrpNs_Orvane.WrpNs_Tabrix.WrpCs_Workbook_8390C5AB";

// A view of the CLR object of a generated wrapper (kept alive by the view).
struct View {
    // clang-format off
    PyObject_HEAD
    void* handle;
    // clang-format on
    PyObject* owner;
};

PyObject* view_new(PyTypeObject* type, PyObject* args, PyObject*) {
    PyObject* owner;
    if (!PyArg_ParseTuple(args, "O", &owner))
        return nullptr;
    View* self = reinterpret_cast<View*>(type->tp_alloc(type, 0));
    if (self == nullptr)
        return nullptr;
    self->handle = reinterpret_cast<ClrObject*>(owner)->handle;
    Py_INCREF(owner);
    self->owner = owner;
    return reinterpret_cast<PyObject*>(self);
}

void view_dealloc(PyObject* self) {
    Py_XDECREF(reinterpret_cast<View*>(self)->owner);
    Py_TYPE(self)->tp_free(self);
}

PyObject* get_count(PyObject* self, void*) {
    int32_t value = g_get_count(reinterpret_cast<View*>(self)->handle);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(value);
}

PyObject* get_format(PyObject* self, void*) {
    int32_t value = g_get_format(reinterpret_cast<View*>(self)->handle);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(value);
}

int set_format(PyObject* self, PyObject* value, void*) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "cannot delete file_format");
        return -1;
    }
    long v = PyLong_AsLong(value);
    if (v == -1 && PyErr_Occurred())
        return -1;
    g_set_format(reinterpret_cast<View*>(self)->handle, static_cast<int32_t>(v));
    return PyErr_Occurred() ? -1 : 0;
}

PyObject* unhide_rows(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"row", "total_rows", "height", nullptr};
    int row, total;
    double height;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iid", const_cast<char**>(keywords), &row, &total, &height))
        return nullptr;
    g_unhide_rows(reinterpret_cast<View*>(self)->handle, row, total, height);
    if (PyErr_Occurred())
        return nullptr;
    Py_RETURN_NONE;
}

PyObject* replace_double(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"place_holder", "new_value", nullptr};
    PyObject* text;
    double value;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "Ud", const_cast<char**>(keywords), &text, &value))
        return nullptr;
    if (PyUnicode_READY(text) < 0)
        return nullptr;
    StringArg arg{static_cast<int32_t>(PyUnicode_GET_LENGTH(text)), static_cast<int32_t>(PyUnicode_KIND(text)),
                  PyUnicode_DATA(text)};
    int32_t result = g_replace_double(reinterpret_cast<View*>(self)->handle, &arg, value);
    if (PyErr_Occurred())
        return nullptr;
    return PyLong_FromLong(result);
}

// A str property set: None or a str, as the generated setter takes it.
int set_name(PyObject* self, PyObject* value, void*) {
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "cannot delete name");
        return -1;
    }
    StringArg arg{-1, 0, nullptr};
    if (value != Py_None) {
        if (!PyUnicode_Check(value)) {
            PyErr_Format(PyExc_TypeError, "can't build String from '%s'", Py_TYPE(value)->tp_name);
            return -1;
        }
        if (PyUnicode_READY(value) < 0)
            return -1;
        arg = {static_cast<int32_t>(PyUnicode_GET_LENGTH(value)), static_cast<int32_t>(PyUnicode_KIND(value)),
               PyUnicode_DATA(value)};
    }
    g_set_style_name(reinterpret_cast<View*>(self)->handle, &arg);
    return PyErr_Occurred() ? -1 : 0;
}

// A str property get: the delegate builds the str (a null without an error stands for None).
PyObject* get_name(PyObject* self, void*) {
    PyObject* value = g_get_style_name(reinterpret_cast<View*>(self)->handle);
    if (value == nullptr && !PyErr_Occurred())
        Py_RETURN_NONE;
    return value;
}

PyObject* has_external_links(PyObject* self, PyObject*) {
    bool value = g_has_external_links(reinterpret_cast<View*>(self)->handle);
    if (PyErr_Occurred())
        return nullptr;
    return PyBool_FromLong(value);
}

PyObject* wrap_owned(void* handle);

PyObject* get_cell(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"row", "column", nullptr};
    int row, column;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ii", const_cast<char**>(keywords), &row, &column))
        return nullptr;
    void* cell = g_get_cell(reinterpret_cast<View*>(self)->handle, row, column);
    if (PyErr_Occurred())
        return nullptr;
    return wrap_owned(cell);
}

Py_ssize_t list_length(PyObject* self) {
    int32_t length = g_list_length(reinterpret_cast<View*>(self)->handle);
    if (PyErr_Occurred())
        return -1;
    return length;
}

// A typed list's element by an int key: the length first (negative keys count from the end), then
// the element, wrapped as an owner of its handle.
PyObject* list_item(PyObject* self, PyObject* key) {
    void* handle = reinterpret_cast<View*>(self)->handle;
    int32_t length = g_list_length(handle);
    if (PyErr_Occurred())
        return nullptr;
    Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (index == -1 && PyErr_Occurred())
        return nullptr;
    if (index < 0)
        index += length;
    void* element = nullptr;
    int32_t status = g_list_item(handle, static_cast<int32_t>(index), &element);
    if (PyErr_Occurred())
        return nullptr;
    if (status != 0) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        return nullptr;
    }
    return wrap_owned(element);
}

PyMappingMethods g_view_mapping = {list_length, list_item, nullptr};

// The C-API floor: a METH_O function that takes its argument and returns None.
PyObject* floor_call(PyObject*, PyObject*) { Py_RETURN_NONE; }

PyGetSetDef g_view_getset[] = {
    {const_cast<char*>("name"), get_name, set_name, nullptr, nullptr},
    {const_cast<char*>("count_of_styles_in_pool"), get_count, nullptr, nullptr, nullptr},
    {const_cast<char*>("file_format"), get_format, set_format, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef g_view_methods[] = {
    {"unhide_rows", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&unhide_rows)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"replace", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&replace_double)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {"get_cell", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&get_cell)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {"has_exernal_links", has_external_links, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject g_view_type = {PyVarObject_HEAD_INIT(nullptr, 0) "_tabrix_bench.View"};

// An owner of a new CLR handle, released on deallocation.
void owned_dealloc(PyObject* self) {
    void* handle = reinterpret_cast<ClrObject*>(self)->handle;
    if (handle != nullptr)
        g_free_instance(handle);
    Py_TYPE(self)->tp_free(self);
}

PyTypeObject g_owned_type = {PyVarObject_HEAD_INIT(nullptr, 0) "_tabrix_bench.Owned"};

PyObject* wrap_owned(void* handle) {
    ClrObject* self = PyObject_New(ClrObject, &g_owned_type);
    if (self == nullptr) {
        g_free_instance(handle);
        return nullptr;
    }
    self->handle = handle;
    return reinterpret_cast<PyObject*>(self);
}

PyObject* new_workbook(PyObject*, PyObject*) {
    ClrObject* self = PyObject_New(ClrObject, &g_owned_type);
    if (self == nullptr)
        return nullptr;
    self->handle = g_new_workbook();
    if (PyErr_Occurred()) {
        Py_DECREF(self);
        return nullptr;
    }
    return reinterpret_cast<PyObject*>(self);
}

PyObject* load(PyObject*, PyObject* args) {
    const char* path;
    const char* duvov;
    const char* style;
    const char* collection;
    const char* list;
    if (!PyArg_ParseTuple(args, "sssss", &path, &duvov, &style, &collection, &list))
        return nullptr;
    void* library = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    ResolveFn resolve = library ? reinterpret_cast<ResolveFn>(::dlsym(library, "standin_assembly_resolve")) : nullptr;
    if (resolve == nullptr) {
        PyErr_Format(PyExc_ImportError, "the interop assembly %s is not loaded", path);
        return nullptr;
    }
    struct Entry {
        const char* cls;
        const char* method;
        void** slot;
    };
    const Entry entries[] = {
        {kWorkbook, "get_CountOfStylesInPool", reinterpret_cast<void**>(&g_get_count)},
        {kWorkbook, "get_FileFormat", reinterpret_cast<void**>(&g_get_format)},
        {kWorkbook, "set_FileFormat", reinterpret_cast<void**>(&g_set_format)},
        {kWorkbook, "call_002_Replace", reinterpret_cast<void**>(&g_replace_double)},
        {kWorkbook, "ctor_000_Workbook", reinterpret_cast<void**>(&g_new_workbook)},
        {kWorkbook, "call_000_HasExernalLinks", reinterpret_cast<void**>(&g_has_external_links)},
        {duvov, "call_000_UnhideRows", reinterpret_cast<void**>(&g_unhide_rows)},
        {duvov, "call_000_GetCell", reinterpret_cast<void**>(&g_get_cell)},
        {style, "set_Name", reinterpret_cast<void**>(&g_set_style_name)},
        {style, "get_Name", reinterpret_cast<void**>(&g_get_style_name)},
        {collection, "SqLength", reinterpret_cast<void**>(&g_list_length)},
        {list, "SqGetItem", reinterpret_cast<void**>(&g_list_item)},
        {"Orvane.Lynkfab.Interop.ExchangeHost", "FreeInstance", reinterpret_cast<void**>(&g_free_instance)},
    };
    for (const Entry& e : entries) {
        if (resolve(e.cls, e.method, e.slot) != 0) {
            PyErr_Format(PyExc_LookupError, "%s.%s not found", e.cls, e.method);
            return nullptr;
        }
    }
    Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"load", load, METH_VARARGS, nullptr},
    {"new_workbook", new_workbook, METH_NOARGS, nullptr},
    {"floor", floor_call, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "_tabrix_bench", nullptr, -1, g_methods,
                        nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__tabrix_bench() {
    g_view_type.tp_basicsize = sizeof(View);
    g_view_type.tp_flags = Py_TPFLAGS_DEFAULT;
    g_view_type.tp_new = view_new;
    g_view_type.tp_dealloc = view_dealloc;
    g_view_type.tp_getset = g_view_getset;
    g_view_type.tp_methods = g_view_methods;
    g_view_type.tp_as_mapping = &g_view_mapping;
    g_owned_type.tp_basicsize = sizeof(ClrObject);
    g_owned_type.tp_flags = Py_TPFLAGS_DEFAULT;
    g_owned_type.tp_dealloc = owned_dealloc;
    if (PyType_Ready(&g_view_type) < 0 || PyType_Ready(&g_owned_type) < 0)
        return nullptr;
    PyObject* module = PyModule_Create(&g_module);
    if (module == nullptr)
        return nullptr;
    Py_INCREF(&g_view_type);
    if (PyModule_AddObject(module, "View", reinterpret_cast<PyObject*>(&g_view_type)) < 0) {
        Py_DECREF(&g_view_type);
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
