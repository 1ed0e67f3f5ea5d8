#pragma once
// Records that cross to the CLR side. Their sizes, field order and widths are the contract with the
// interop assembly (little-endian x86-64, 8-byte pointers). They live on the caller's stack for one
// call; the CLR side copies what it keeps.

#include <Python.h>

#include <cstddef>
#include <cstdint>

// Argument of a struct, interface, stream, collection, typed-array or untyped parameter.
struct VariantArg {
    int32_t m_code;
    int32_t m_padding;
    void* m_payload;  // a CLR handle or a PyObject*, borrowed for the call
};

// Typed codes of VariantArg.
enum VariantArgCode : int32_t {
    VARG_CLR_OBJECT = 0,
    VARG_CLR_STRUCT = 1,
    VARG_PY_OBJECT = 2,
    VARG_PY_SEQUENCE = 3,
};

// A str handed over without copying; m_length -1 stands for None.
struct PyStringArg {
    int32_t m_length;
    int32_t m_kind;  // bytes per code point: 1, 2 or 4
    const void* m_data;
};

// A byte buffer handed over without copying; m_length -1 stands for None.
struct PyBytesArg {
    int32_t m_held;
    int32_t m_length;
    const void* m_data;
};

// Owner of a PyBytesArg and the buffer view behind it.
struct PyBytesArgBuilder {
    Py_buffer m_view;
    PyBytesArg m_info;

    PyBytesArgBuilder() : m_info{0, -1, nullptr} {}
    ~PyBytesArgBuilder() {
        if (m_info.m_held != 0)
            PyBuffer_Release(&m_view);
    }
    PyBytesArgBuilder(const PyBytesArgBuilder&) = delete;
    PyBytesArgBuilder& operator=(const PyBytesArgBuilder&) = delete;

    PyBytesArg* get_info() { return &m_info; }
    Py_buffer* get_view() { return &m_view; }
};

// Result kinds of PyCollectionArg.
enum CollectionArgKind : int32_t {
    COLL_CLR_OBJECT = 0,
    COLL_CLR_STRUCT = 1,
    COLL_PY_OBJECT = 2,
};

// Result of an array-list, enumerator or stream typed member.
struct PyCollectionArg {
    int32_t m_kind;
    int32_t m_padding;
    void* m_payload;  // new CLR handle (kinds 0, 1) or PyObject* borrowed from the CLR side (kind 2)
    int64_t m_type_key;
};

// Result of an interface-typed member.
struct PyObjectOutArg {
    void* m_handle;
    int64_t m_type_key;
};

using PyArgConverter = int (*)(PyObject*, void*);

// A ref or out parameter passed from Python as a list.
struct PyParamByRef {
    PyObject* m_list;
    PyArgConverter m_converter;
    void* m_target;
};

// A nullable parameter.
struct PyNullableArg {
    int32_t m_has_value;
    int32_t m_padding;
    PyArgConverter m_converter;
    void* m_target;
};

// Holder of one temporary Python object that must outlive a CLR call.
struct PyInterimArgBuilder {
    uint64_t m_reserved = 0;
    PyObject* m_object = nullptr;

    PyInterimArgBuilder() = default;
    ~PyInterimArgBuilder() { Py_XDECREF(m_object); }
    PyInterimArgBuilder(const PyInterimArgBuilder&) = delete;
    PyInterimArgBuilder& operator=(const PyInterimArgBuilder&) = delete;
};

// Fixed-size stack of converted out-values; slots not yet handed over are released on destruction.
template <size_t N>
struct PyTrPyObjStack {
    PyObject* m_items[N];
    uint64_t m_transferred;

    PyTrPyObjStack() : m_transferred(0) {
        for (size_t i = 0; i < N; ++i)
            m_items[i] = nullptr;
    }
    ~PyTrPyObjStack() {
        for (uint64_t i = m_transferred; i < N; ++i)
            Py_XDECREF(m_items[i]);
    }
    PyTrPyObjStack(const PyTrPyObjStack&) = delete;
    PyTrPyObjStack& operator=(const PyTrPyObjStack&) = delete;

    PyObject*& operator[](size_t i) { return m_items[i]; }
    PyObject** get_buffer() { return m_items; }
    PyTrPyObjStack& operator++() {
        ++m_transferred;
        return *this;
    }
};

static_assert(sizeof(VariantArg) == 16 && offsetof(VariantArg, m_payload) == 8, "VariantArg layout");
static_assert(sizeof(PyStringArg) == 16 && offsetof(PyStringArg, m_kind) == 4 && offsetof(PyStringArg, m_data) == 8,
              "PyStringArg layout");
static_assert(sizeof(PyBytesArg) == 16 && offsetof(PyBytesArg, m_length) == 4 && offsetof(PyBytesArg, m_data) == 8,
              "PyBytesArg layout");
static_assert(sizeof(Py_buffer) == 80 && sizeof(PyBytesArgBuilder) == 96 && offsetof(PyBytesArgBuilder, m_info) == 80,
              "PyBytesArgBuilder layout");
static_assert(sizeof(PyCollectionArg) == 24 && offsetof(PyCollectionArg, m_payload) == 8 &&
                  offsetof(PyCollectionArg, m_type_key) == 16,
              "PyCollectionArg layout");
static_assert(sizeof(PyObjectOutArg) == 16 && offsetof(PyObjectOutArg, m_type_key) == 8, "PyObjectOutArg layout");
static_assert(sizeof(PyParamByRef) == 24 && offsetof(PyParamByRef, m_converter) == 8 &&
                  offsetof(PyParamByRef, m_target) == 16,
              "PyParamByRef layout");
static_assert(sizeof(PyNullableArg) == 24 && offsetof(PyNullableArg, m_converter) == 8 &&
                  offsetof(PyNullableArg, m_target) == 16,
              "PyNullableArg layout");
static_assert(sizeof(PyInterimArgBuilder) == 16, "PyInterimArgBuilder layout");
static_assert(sizeof(PyTrPyObjStack<2>) == 24 && sizeof(PyTrPyObjStack<5>) == 48, "PyTrPyObjStack layout");
