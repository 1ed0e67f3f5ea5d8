#pragma once
// How one element of each category crosses: the record it is converted into (In) and how a delegate
// receives it (InArg), the record a delegate writes an element into (Out) and how it becomes a
// Python object, and the form of SqGetItemNoCheck (a returned value, or a record for colour, point
// and interface elements). Runtime side only (full C API).

#include <Python.h>

#include <cstdint>
#include <type_traits>

#include "py_bool_convert.h"
#include "py_float_convert.h"
#include "py_long_convert.h"
#include "py_siblings.h"
#include "py_string_convert.h"
#include "py_variant_convert.h"
#include "pygn_array_core.h"

namespace pygn {

void release_handle(void* handle);

// The element types' own conversions (Class: a handle; Struct, Interface, Nested: a VariantArg).
struct CatHandleOut {
    using Out = void*;
    static Out out_init() { return nullptr; }
    static void release_out(Out& out) { release_handle(out); }
    static PyObject* to_py(const Elem& e, Out& out) { return e.conv_out(out); }
    static void read_nocheck(void* fn, void* array, int32_t index, Out* out) {
        *out = reinterpret_cast<void* (*)(void*, int32_t)>(fn)(array, index);
    }
};

// The element type's own converter into its record, which a delegate receives as it is (a handle) or
// by address (a VariantArg).
template <class Record, bool kByAddress>
struct CatConvIn {
    using In = Record;
    using InArg = std::conditional_t<kByAddress, const Record*, Record>;
    static In in_init() { return Record{}; }
    static bool convert(const Elem& e, PyObject* v, In& in) { return e.conv_in(v, &in) == 1; }
    static InArg arg(In& in) {
        if constexpr (kByAddress)
            return &in;
        else
            return in;
    }
};

struct CatClass : CatHandleOut, CatConvIn<void*, false> {};

struct CatStruct : CatHandleOut, CatConvIn<VariantArg, true> {};  // also the nested arrays

struct CatInterface : CatConvIn<VariantArg, true> {
    using Out = PyObjectOutArg;
    static Out out_init() { return PyObjectOutArg{nullptr, 0}; }
    static void release_out(Out& out) { release_handle(out.m_handle); }
    static PyObject* to_py(const Elem& e, Out& out) { return e.conv_out(&out); }
    static void read_nocheck(void* fn, void* array, int32_t index, Out* out) {
        reinterpret_cast<int32_t (*)(void*, int32_t, Out*)>(fn)(array, index, out);
    }
};

// Python objects the CLR side built: the reference passes to the caller.
struct CatPyOut {
    using Out = PyObject*;
    static Out out_init() { return nullptr; }
    static void release_out(Out& out) { Py_CLEAR(out); }
    static PyObject* to_py(const Elem&, Out& out) {
        if (out == nullptr && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "the CLR side delivered no element");
        return out;
    }
    static void read_nocheck(void* fn, void* array, int32_t index, Out* out) {
        *out = reinterpret_cast<PyObject* (*)(void*, int32_t)>(fn)(array, index);
    }
};

struct CatString : CatPyOut {
    using In = PyStringArg;
    using InArg = const PyStringArg*;
    static In in_init() { return PyStringArg{-1, 0, nullptr}; }
    static bool convert(const Elem&, PyObject* v, In& in) { return fn_conv_py_string_to_clr_string(v, &in) == 1; }
    static InArg arg(In& in) { return &in; }
};

struct CatObject : CatPyOut {
    using In = VariantArg;
    using InArg = const VariantArg*;
    static In in_init() { return VariantArg{}; }
    static bool convert(const Elem&, PyObject* v, In& in) { return fn_conv_py_variant_to_clr_variant(v, &in) == 1; }
    static InArg arg(In& in) { return &in; }
};

template <typename T, int (*Conv)(PyObject*, void*), PyObject* (*ToPy)(T)>
struct CatScalar {
    using In = T;
    using InArg = T;
    using Out = T;
    static In in_init() { return T{}; }
    static bool convert(const Elem&, PyObject* v, In& in) { return Conv(v, &in) == 1; }
    static InArg arg(In& in) { return in; }
    static Out out_init() { return T{}; }
    static void release_out(Out&) {}
    static PyObject* to_py(const Elem&, Out& out) { return ToPy(out); }
    static void read_nocheck(void* fn, void* array, int32_t index, Out* out) {
        *out = reinterpret_cast<T (*)(void*, int32_t)>(fn)(array, index);
    }
};

inline PyObject* bool_to_py(bool v) { return PyBool_FromLong(v ? 1 : 0); }
inline PyObject* int32_to_py(int32_t v) { return PyLong_FromLong(v); }
inline PyObject* single_to_py(float v) { return PyFloat_FromDouble(static_cast<double>(v)); }
inline PyObject* double_to_py(double v) { return PyFloat_FromDouble(v); }

using CatBoolean = CatScalar<bool, &fn_conv_py_bool_to_clr_bool, &bool_to_py>;
using CatInt32 = CatScalar<int32_t, &fn_conv_py_long_to_clr_int32, &int32_to_py>;
using CatSingle = CatScalar<float, &fn_conv_py_float_to_clr_float<float>, &single_to_py>;
using CatDouble = CatScalar<double, &fn_conv_py_float_to_clr_float<double>, &double_to_py>;

// Colour and point records of the drawing package, through its converters.
template <typename R, int (*Conv)(PyObject*, void*), PyObject* (*ToPy)(const R*)>
struct CatRecord {
    using In = R;
    using InArg = const R*;
    using Out = R;
    static In in_init() { return R{}; }
    static bool convert(const Elem&, PyObject* v, In& in) { return Conv(v, &in) == 1; }
    static InArg arg(In& in) { return &in; }
    static Out out_init() { return R{}; }
    static void release_out(Out&) {}
    static PyObject* to_py(const Elem&, Out& out) { return ToPy(&out); }
    static void read_nocheck(void* fn, void* array, int32_t index, Out* out) {
        reinterpret_cast<int32_t (*)(void*, int32_t, Out*)>(fn)(array, index, out);
    }
};

PyObject* color_to_py(const ShlColorObject* record);
PyObject* point_to_py(const ShlPointFObject* record);

using CatColor = CatRecord<ShlColorObject, &conv_color, &color_to_py>;
using CatPoint = CatRecord<ShlPointFObject, &conv_point, &point_to_py>;

}  // namespace pygn
