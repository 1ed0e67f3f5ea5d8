#pragma once
// The process-wide type map: CLR full type names of the bound classes to their Python types, and two
// caches keyed by the run-time type key the CLR side puts in result records. The result conversions
// of interface, enumerator, array-list, stream and object results give a CLR object the most specific
// registered Python type of its run-time type.

#include <Python.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "py_records.h"

class PyWrpTypesMap {
public:
    // The singleton, built on first use and destroyed at process exit.
    static PyWrpTypesMap* get_instance();

    // Name map: filled by the module inits during import, read without a lock. A second add of a
    // name keeps the later type. Types are borrowed (static type objects).
    void add(const std::u16string& name, PyTypeObject* type);
    bool find(const std::u16string& name, PyTypeObject*& out) const;

    // Strong cache (hits only), under its own mutex.
    void add(int64_t key, PyTypeObject* type);
    bool find(int64_t key, PyTypeObject*& out);

    // Weak cache (hits and misses; a null type records a miss), under its own mutex.
    void add_weak(int64_t key, PyTypeObject* type);
    bool find_weak(int64_t key, PyTypeObject*& out);

    // Prepares the name map and the strong cache for `count` entries each.
    void reserve(int count);

private:
    PyWrpTypesMap() = default;
    PyWrpTypesMap(const PyWrpTypesMap&) = delete;
    PyWrpTypesMap& operator=(const PyWrpTypesMap&) = delete;

    std::unordered_map<std::u16string, PyTypeObject*> m_names;
    std::unordered_map<int64_t, PyTypeObject*> m_strong;
    std::unordered_map<int64_t, PyTypeObject*> m_weak;
    std::mutex m_strong_mutex;
    std::mutex m_weak_mutex;
};

// Result conversions: a new reference (None for a null handle or payload), or NULL with an error.
// The handle of the record passes to the wrapper made (and is released when none can be made).

// Interface-typed results: the registered type of the run-time type when it lists `declared` among
// its implicit interfaces, else `declared`.
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& record, PyTypeObject* declared);
// Untyped enumerator results: kind 2 is the Python object itself; kinds 0 and 1 as above, and a value
// (kind 1) that falls back to `declared` is boxed first.
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& record, PyTypeObject* declared);
// Array-list results: kind 2 is the Python object itself; kind 1 takes the registered type if any;
// kind 0 is wrapped in `declared`.
PyObject* fn_conv_clr_btpobj_to_py_btpobj(const PyCollectionArg& record, PyTypeObject* declared);
// Stream results: kind 2 is the Python object itself; kinds 0 and 1 take the registered type if any.
PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& record, PyTypeObject* declared);
// A VariantArg result: `value_type` when the code is not 0, else `object_type`; no lookup.
PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& record, PyTypeObject* object_type,
                                        PyTypeObject* value_type);

// The registered type of the handle's run-time type through the strong cache, or null (no error).
PyTypeObject* get_py_type_object_by_obj(void* handle, int64_t key);

// Callbacks of the CLR side (write table slot 0, tpo_api table slot 0).
// A new wrapper of the registered type, or NULL with TypeError "unknown wrapper type" (the handle
// released).
PyObject* fn_write_py_tpo(void* handle, int64_t key);
// 1: *out is a new wrapper; 0: no registered type (handle released, no error, out untouched);
// -1: the wrapper could not be made (handle released, error pending).
int fn_try_write_py_tpo(void* handle, int64_t key, PyObject** out);
