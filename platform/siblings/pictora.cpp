// orvane.pictora: drawing value types (Color, Size, PointF) with their C API, and the printing and
// imaging sub-modules.

#include <Python.h>

#include <cmath>
#include <cstdint>

#include "pictora_records.h"
#include "sibling_common.h"

namespace {

const char kPackage[] = "orvane.pictora";

// Reads an integer argument (anything with __index__) into a long long; -1 with an error set.
int read_integer(PyObject* object, const char* what, long long* out) {
    PyObject* index = PyNumber_Index(object);
    if (index == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "%s must be an integer, not '%s'", what, Py_TYPE(object)->tp_name);
        }
        return -1;
    }
    int overflow = 0;
    *out = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (overflow != 0) {
        PyErr_Format(PyExc_ValueError, "%s %R is out of range", what, object);
        return -1;
    }
    return *out == -1 && PyErr_Occurred() ? -1 : 0;
}

// ---- Color ----------------------------------------------------------------------------------------

struct ColorObject {
    // clang-format off
    PyObject_HEAD
    uint32_t argb;
    // clang-format on
};

PyTypeObject g_color_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

uint32_t argb_of(PyObject* self) { return reinterpret_cast<ColorObject*>(self)->argb; }

PyObject* make_color(PyTypeObject* type, uint32_t argb) {
    PyObject* object = type->tp_alloc(type, 0);
    if (object != nullptr)
        reinterpret_cast<ColorObject*>(object)->argb = argb;
    return object;
}

PyObject* color_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_Size(kwargs) != 0)) {
        PyErr_SetString(PyExc_TypeError,
                        "Color() takes no arguments (it is the empty colour); use Color.from_argb() to make a colour");
        return nullptr;
    }
    return make_color(type, 0);
}

int read_component(PyObject* object, const char* what, uint32_t* out) {
    long long value;
    if (read_integer(object, what, &value) < 0)
        return -1;
    if (value < 0 || value > 255) {
        PyErr_Format(PyExc_ValueError, "%s must be between 0 and 255, not %lld", what, value);
        return -1;
    }
    *out = static_cast<uint32_t>(value);
    return 0;
}

PyObject* color_from_argb(PyObject* cls, PyObject* args) {
    Py_ssize_t n = PyTuple_GET_SIZE(args);
    uint32_t a = 255, r, g, b;
    if (n == 1) {
        long long value;
        if (read_integer(PyTuple_GET_ITEM(args, 0), "argb", &value) < 0)
            return nullptr;
        if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) {
            PyErr_Format(PyExc_ValueError, "argb %lld is out of range (a 32-bit value is expected)", value);
            return nullptr;
        }
        return make_color(&g_color_type, static_cast<uint32_t>(value));
    }
    if (n == 2) {
        PyObject* base = PyTuple_GET_ITEM(args, 1);
        if (!PyObject_TypeCheck(base, &g_color_type)) {
            PyErr_Format(PyExc_TypeError, "from_argb(alpha, color) expects a Color, not '%s'", Py_TYPE(base)->tp_name);
            return nullptr;
        }
        if (read_component(PyTuple_GET_ITEM(args, 0), "alpha", &a) < 0)
            return nullptr;
        return make_color(&g_color_type, (a << 24) | (argb_of(base) & 0x00FFFFFFu));
    }
    if (n != 3 && n != 4) {
        PyErr_Format(PyExc_TypeError,
                     "from_argb() takes (argb), (alpha, color), (red, green, blue) or (alpha, red, green, blue); "
                     "%zd arguments given",
                     n);
        return nullptr;
    }
    Py_ssize_t i = 0;
    if (n == 4 && read_component(PyTuple_GET_ITEM(args, i++), "alpha", &a) < 0)
        return nullptr;
    if (read_component(PyTuple_GET_ITEM(args, i), "red", &r) < 0 ||
        read_component(PyTuple_GET_ITEM(args, i + 1), "green", &g) < 0 ||
        read_component(PyTuple_GET_ITEM(args, i + 2), "blue", &b) < 0)
        return nullptr;
    return make_color(&g_color_type, (a << 24) | (r << 16) | (g << 8) | b);
}

PyObject* color_to_argb(PyObject* self, PyObject*) { return PyLong_FromUnsignedLong(argb_of(self)); }

PyObject* color_repr(PyObject* self) {
    uint32_t argb = argb_of(self);
    return PyUnicode_FromFormat("Color.from_argb(%u, %u, %u, %u)", argb >> 24, (argb >> 16) & 0xFFu,
                                (argb >> 8) & 0xFFu, argb & 0xFFu);
}

Py_hash_t color_hash(PyObject* self) {
    Py_hash_t hash = static_cast<Py_hash_t>(argb_of(self));
    return hash == -1 ? -2 : hash;
}

PyObject* color_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, &g_color_type) || !PyObject_TypeCheck(b, &g_color_type))
        Py_RETURN_NOTIMPLEMENTED;
    bool same = argb_of(a) == argb_of(b);
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

PyObject* color_get_a(PyObject* self, void*) { return PyLong_FromUnsignedLong(argb_of(self) >> 24); }
PyObject* color_get_r(PyObject* self, void*) { return PyLong_FromUnsignedLong((argb_of(self) >> 16) & 0xFFu); }
PyObject* color_get_g(PyObject* self, void*) { return PyLong_FromUnsignedLong((argb_of(self) >> 8) & 0xFFu); }
PyObject* color_get_b(PyObject* self, void*) { return PyLong_FromUnsignedLong(argb_of(self) & 0xFFu); }

PyGetSetDef g_color_getset[] = {
    {const_cast<char*>("a"), color_get_a, nullptr, const_cast<char*>("Alpha component, 0 to 255."), nullptr},
    {const_cast<char*>("r"), color_get_r, nullptr, const_cast<char*>("Red component, 0 to 255."), nullptr},
    {const_cast<char*>("g"), color_get_g, nullptr, const_cast<char*>("Green component, 0 to 255."), nullptr},
    {const_cast<char*>("b"), color_get_b, nullptr, const_cast<char*>("Blue component, 0 to 255."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef g_color_methods[] = {
    {"from_argb", reinterpret_cast<PyCFunction>(color_from_argb), METH_VARARGS | METH_CLASS,
     "from_argb(argb) / from_argb(alpha, color) / from_argb(red, green, blue) / from_argb(alpha, red, green, blue)\n\n"
     "A colour from a 32-bit 0xAARRGGBB value (negative values are taken as their 32-bit pattern), from a\n"
     "colour with another alpha, or from its components (alpha 255 when omitted)."},
    {"to_argb", color_to_argb, METH_NOARGS, "The colour as a 32-bit 0xAARRGGBB value (0 to 0xFFFFFFFF)."},
    {nullptr, nullptr, 0, nullptr},
};

int color_to_clr(PyObject* object, ShlColorObject* out) {
    if (!PyObject_TypeCheck(object, &g_color_type)) {
        PyErr_Format(PyExc_TypeError, "can't build Color from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    out->argb = argb_of(object);
    out->reserved = 0;
    return 1;
}

PyObject* color_to_py(const ShlColorObject* record) { return make_color(&g_color_type, record->argb); }

// ---- Size -----------------------------------------------------------------------------------------

struct SizeObject {
    // clang-format off
    PyObject_HEAD
    int32_t width;
    // clang-format on
    int32_t height;
};

PyTypeObject g_size_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

SizeObject* as_size(PyObject* self) { return reinterpret_cast<SizeObject*>(self); }

PyObject* make_size(PyTypeObject* type, int32_t width, int32_t height) {
    PyObject* object = type->tp_alloc(type, 0);
    if (object != nullptr) {
        as_size(object)->width = width;
        as_size(object)->height = height;
    }
    return object;
}

int read_int32(PyObject* object, const char* what, int32_t* out) {
    if (object == nullptr) {
        *out = 0;
        return 0;
    }
    long long value;
    if (read_integer(object, what, &value) < 0)
        return -1;
    if (value < INT32_MIN || value > INT32_MAX) {
        PyErr_Format(PyExc_ValueError, "%s %lld is out of range (a 32-bit integer is expected)", what, value);
        return -1;
    }
    *out = static_cast<int32_t>(value);
    return 0;
}

PyObject* size_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"width", "height", nullptr};
    PyObject *width = nullptr, *height = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|OO:Size", const_cast<char**>(keywords), &width, &height))
        return nullptr;
    int32_t w, h;
    if (read_int32(width, "width", &w) < 0 || read_int32(height, "height", &h) < 0)
        return nullptr;
    return make_size(type, w, h);
}

PyObject* size_repr(PyObject* self) {
    return PyUnicode_FromFormat("Size(width=%d, height=%d)", as_size(self)->width, as_size(self)->height);
}

Py_hash_t size_hash(PyObject* self) {
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(as_size(self)->width)) << 32) |
                    static_cast<uint32_t>(as_size(self)->height);
    Py_hash_t hash = static_cast<Py_hash_t>(bits ^ (bits >> 29));
    return hash == -1 ? -2 : hash;
}

PyObject* size_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, &g_size_type) || !PyObject_TypeCheck(b, &g_size_type))
        Py_RETURN_NOTIMPLEMENTED;
    bool same = as_size(a)->width == as_size(b)->width && as_size(a)->height == as_size(b)->height;
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

PyObject* size_get_width(PyObject* self, void*) { return PyLong_FromLong(as_size(self)->width); }
PyObject* size_get_height(PyObject* self, void*) { return PyLong_FromLong(as_size(self)->height); }

PyGetSetDef g_size_getset[] = {
    {const_cast<char*>("width"), size_get_width, nullptr, const_cast<char*>("Width, a 32-bit integer."), nullptr},
    {const_cast<char*>("height"), size_get_height, nullptr, const_cast<char*>("Height, a 32-bit integer."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int size_to_clr(PyObject* object, ShlSizeObject* out) {
    if (!PyObject_TypeCheck(object, &g_size_type)) {
        PyErr_Format(PyExc_TypeError, "can't build Size from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    out->width = as_size(object)->width;
    out->height = as_size(object)->height;
    return 1;
}

PyObject* size_to_py(const ShlSizeObject* record) { return make_size(&g_size_type, record->width, record->height); }

// ---- PointF ---------------------------------------------------------------------------------------

struct PointFObject {
    // clang-format off
    PyObject_HEAD
    float x;
    // clang-format on
    float y;
};

PyTypeObject g_pointf_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

PointFObject* as_point(PyObject* self) { return reinterpret_cast<PointFObject*>(self); }

PyObject* make_point(PyTypeObject* type, float x, float y) {
    PyObject* object = type->tp_alloc(type, 0);
    if (object != nullptr) {
        as_point(object)->x = x;
        as_point(object)->y = y;
    }
    return object;
}

int read_single(PyObject* object, const char* what, float* out) {
    if (object == nullptr) {
        *out = 0.0f;
        return 0;
    }
    if (!PyFloat_Check(object) && !PyLong_Check(object)) {
        PyErr_Format(PyExc_TypeError, "%s must be a number, not '%s'", what, Py_TYPE(object)->tp_name);
        return -1;
    }
    double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred())
        return -1;
    *out = static_cast<float>(value);
    if (std::isinf(*out) && !std::isinf(value)) {
        PyErr_Format(PyExc_OverflowError, "%s %R is too large for a single-precision float", what, object);
        return -1;
    }
    return 0;
}

PyObject* pointf_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"x", "y", nullptr};
    PyObject *x = nullptr, *y = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|OO:PointF", const_cast<char**>(keywords), &x, &y))
        return nullptr;
    float fx, fy;
    if (read_single(x, "x", &fx) < 0 || read_single(y, "y", &fy) < 0)
        return nullptr;
    return make_point(type, fx, fy);
}

PyObject* pointf_repr(PyObject* self) {
    PyObject* x = PyFloat_FromDouble(as_point(self)->x);
    PyObject* y = PyFloat_FromDouble(as_point(self)->y);
    PyObject* text = x != nullptr && y != nullptr ? PyUnicode_FromFormat("PointF(x=%R, y=%R)", x, y) : nullptr;
    Py_XDECREF(x);
    Py_XDECREF(y);
    return text;
}

Py_hash_t pointf_hash(PyObject* self) {
    PyObject* pair = Py_BuildValue("(dd)", static_cast<double>(as_point(self)->x), static_cast<double>(as_point(self)->y));
    if (pair == nullptr)
        return -1;
    Py_hash_t hash = PyObject_Hash(pair);
    Py_DECREF(pair);
    return hash;
}

PyObject* pointf_richcompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(a, &g_pointf_type) ||
        !PyObject_TypeCheck(b, &g_pointf_type))
        Py_RETURN_NOTIMPLEMENTED;
    bool same = as_point(a)->x == as_point(b)->x && as_point(a)->y == as_point(b)->y;
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

PyObject* pointf_get_x(PyObject* self, void*) { return PyFloat_FromDouble(as_point(self)->x); }
PyObject* pointf_get_y(PyObject* self, void*) { return PyFloat_FromDouble(as_point(self)->y); }

PyGetSetDef g_pointf_getset[] = {
    {const_cast<char*>("x"), pointf_get_x, nullptr, const_cast<char*>("X coordinate (single precision)."), nullptr},
    {const_cast<char*>("y"), pointf_get_y, nullptr, const_cast<char*>("Y coordinate (single precision)."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int pointf_to_clr(PyObject* object, ShlPointFObject* out) {
    if (!PyObject_TypeCheck(object, &g_pointf_type)) {
        PyErr_Format(PyExc_TypeError, "can't build PointF from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    out->x = as_point(object)->x;
    out->y = as_point(object)->y;
    out->reserved = 0;
    return 1;
}

PyObject* pointf_to_py(const ShlPointFObject* record) { return make_point(&g_pointf_type, record->x, record->y); }

// ---- module ---------------------------------------------------------------------------------------

void* g_color_capi[] = {reinterpret_cast<void*>(color_to_clr), reinterpret_cast<void*>(color_to_py)};
void* g_size_capi[] = {reinterpret_cast<void*>(size_to_clr), reinterpret_cast<void*>(size_to_py)};
void* g_pointf_capi[] = {reinterpret_cast<void*>(pointf_to_clr), reinterpret_cast<void*>(pointf_to_py)};

void init_value_type(PyTypeObject* type, const char* name, const char* doc, size_t size) {
    type->tp_name = name;
    type->tp_doc = doc;
    type->tp_basicsize = static_cast<Py_ssize_t>(size);
    type->tp_flags = Py_TPFLAGS_DEFAULT;
}

void init_types() {
    if (g_color_type.tp_flags & Py_TPFLAGS_READY)
        return;
    init_value_type(&g_color_type, "orvane.pictora.Color",
                    "An ARGB colour with components a, r, g and b; colours compare by value.\n\n"
                    "Color() is the empty colour (all components 0); use Color.from_argb() to make one.",
                    sizeof(ColorObject));
    g_color_type.tp_new = color_new;
    g_color_type.tp_repr = color_repr;
    g_color_type.tp_hash = color_hash;
    g_color_type.tp_richcompare = color_richcompare;
    g_color_type.tp_getset = g_color_getset;
    g_color_type.tp_methods = g_color_methods;

    init_value_type(&g_size_type, "orvane.pictora.Size", "Size(width=0, height=0): an integer size.",
                    sizeof(SizeObject));
    g_size_type.tp_new = size_new;
    g_size_type.tp_repr = size_repr;
    g_size_type.tp_hash = size_hash;
    g_size_type.tp_richcompare = size_richcompare;
    g_size_type.tp_getset = g_size_getset;

    init_value_type(&g_pointf_type, "orvane.pictora.PointF",
                    "PointF(x=0.0, y=0.0): a point with single-precision coordinates.", sizeof(PointFObject));
    g_pointf_type.tp_new = pointf_new;
    g_pointf_type.tp_repr = pointf_repr;
    g_pointf_type.tp_hash = pointf_hash;
    g_pointf_type.tp_richcompare = pointf_richcompare;
    g_pointf_type.tp_getset = g_pointf_getset;
}

int add_submodule(PyObject* module, const char* name, const char* attribute) {
    PyObject* child = PyImport_ImportModule(name);
    if (child == nullptr)
        return -1;
    // The import system sets the attribute too; set it here so the package never lacks it.
    int status = PyObject_SetAttrString(module, attribute, child);
    Py_DECREF(child);
    return status;
}

int pictora_exec(PyObject* module) {
    if (sibling::import_refused(kPackage))
        return -1;
    init_types();
    if (sibling::add_version_attributes(module, kPackage, "23.2.0.0", "22.6.0.0") < 0 ||
        sibling::add_type(module, &g_color_type) < 0 || sibling::add_type(module, &g_size_type) < 0 ||
        sibling::add_type(module, &g_pointf_type) < 0 ||
        sibling::add_capsule(module, "orvane.pictora._C_APITV1_Color", g_color_capi) < 0 ||
        sibling::add_capsule(module, "orvane.pictora._C_APITV1_Size", g_size_capi) < 0 ||
        sibling::add_capsule(module, "orvane.pictora._C_APITV1_PointF", g_pointf_capi) < 0)
        return -1;
    // The package is in sys.modules with its __path__ by now, so its sub-modules import.
    if (add_submodule(module, "orvane.pictora.printing", "printing") < 0 ||
        add_submodule(module, "orvane.pictora.imaging", "imaging") < 0)
        return -1;
    return 0;
}

PyModuleDef_Slot g_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(pictora_exec)},
    {0, nullptr},
};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, kPackage, "Drawing value types of the orvane packages.", 0,
                            nullptr, g_slots, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_pictora() { return PyModuleDef_Init(&g_module_def); }
