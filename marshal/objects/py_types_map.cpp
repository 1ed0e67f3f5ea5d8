#include "py_types_map.h"

#include <memory>

#include "exchange_host.h"
#include "py_markattrs.h"
#include "py_type_protocol.h"

PyWrpTypesMap* PyWrpTypesMap::get_instance() {
    static PyWrpTypesMap map;
    return &map;
}

namespace {
// The type a map holds for the key, into `out`; false when it holds none.
template <class Map>
bool find_in(const Map& map, const typename Map::key_type& key, PyTypeObject*& out) {
    auto found = map.find(key);
    if (found == map.end())
        return false;
    out = found->second;
    return true;
}
}  // namespace

void PyWrpTypesMap::add(const std::u16string& name, PyTypeObject* type) { m_names[name] = type; }

bool PyWrpTypesMap::find(const std::u16string& name, PyTypeObject*& out) const { return find_in(m_names, name, out); }

void PyWrpTypesMap::add(int64_t key, PyTypeObject* type) {
    std::lock_guard<std::mutex> lock(m_strong_mutex);
    m_strong[key] = type;
}

bool PyWrpTypesMap::find(int64_t key, PyTypeObject*& out) {
    std::lock_guard<std::mutex> lock(m_strong_mutex);
    return find_in(m_strong, key, out);
}

void PyWrpTypesMap::add_weak(int64_t key, PyTypeObject* type) {
    std::lock_guard<std::mutex> lock(m_weak_mutex);
    m_weak[key] = type;
}

bool PyWrpTypesMap::find_weak(int64_t key, PyTypeObject*& out) {
    std::lock_guard<std::mutex> lock(m_weak_mutex);
    return find_in(m_weak, key, out);
}

void PyWrpTypesMap::reserve(int count) {
    if (count <= 0)
        return;
    m_names.reserve(static_cast<size_t>(count));
    std::lock_guard<std::mutex> lock(m_strong_mutex);
    m_strong.reserve(static_cast<size_t>(count));
}

namespace {

// The registered type of the run-time type's CLR name, or null. A failing name query (the CLR side's
// error pending) counts as no name.
PyTypeObject* find_by_name(void* handle) {
    std::unique_ptr<std::u16string> name(ExchangeHost::get_instance()->get_type_name(handle));
    PyTypeObject* type = nullptr;
    if (name)
        PyWrpTypesMap::get_instance()->find(*name, type);
    return type;
}

// Lookup through the weak cache, which keeps misses as well. Null: no registered type; a failed name
// query leaves its error pending and records nothing.
PyTypeObject* find_weak_by_obj(void* handle, int64_t key) {
    PyWrpTypesMap* map = PyWrpTypesMap::get_instance();
    PyTypeObject* type = nullptr;
    if (map->find_weak(key, type))
        return type;
    type = find_by_name(handle);
    if (PyErr_Occurred())
        return nullptr;
    map->add_weak(key, type);
    return type;
}

bool obeys_implicit_rule(PyTypeObject* registered, PyTypeObject* declared) {
    return registered != nullptr && fn_contains_implicit_ifc_markattr(registered, declared);
}

PyObject* new_reference(void* object) {
    PyObject* result = static_cast<PyObject*>(object);
    Py_INCREF(result);
    return result;
}

// Releases a result handle that no wrapper will own, keeping the pending error.
void release_unowned(void* handle) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    ExchangeHost::get_instance()->free_instance(handle);
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
}

}  // namespace

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& record, PyTypeObject* declared) {
    if (record.m_handle == nullptr)
        return fn_py_return_none();
    PyTypeObject* registered = find_weak_by_obj(record.m_handle, record.m_type_key);
    if (PyErr_Occurred()) {
        release_unowned(record.m_handle);
        return nullptr;
    }
    PyTypeObject* type = obeys_implicit_rule(registered, declared) ? registered : declared;
    return fn_py_clr_type_generic_new(record.m_handle, type);
}

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& record, PyTypeObject* declared) {
    if (record.m_payload == nullptr)
        return fn_py_return_none();
    if (record.m_kind == COLL_PY_OBJECT)
        return new_reference(record.m_payload);
    void* handle = record.m_payload;
    PyTypeObject* registered = find_weak_by_obj(handle, record.m_type_key);
    if (PyErr_Occurred()) {
        release_unowned(handle);
        return nullptr;
    }
    if (obeys_implicit_rule(registered, declared))
        return fn_py_clr_type_generic_new(handle, registered);
    if (record.m_kind == COLL_CLR_STRUCT) {
        // BoxStcTarget leaves the value handle to its owner, this result: it is released once the
        // boxed copy exists (or the boxing failed), so the boxing path leaks no handle.
        void* value = handle;
        handle = ExchangeHost::get_instance()->box_stc_target(value);
        release_unowned(value);
        if (PyErr_Occurred()) {
            if (handle != nullptr)
                release_unowned(handle);
            return nullptr;
        }
        if (handle == nullptr)
            return fn_py_return_none();
    }
    return fn_py_clr_type_generic_new(handle, declared);
}

PyObject* fn_conv_clr_btpobj_to_py_btpobj(const PyCollectionArg& record, PyTypeObject* declared) {
    if (record.m_payload == nullptr)
        return fn_py_return_none();
    if (record.m_kind == COLL_PY_OBJECT)
        return new_reference(record.m_payload);
    PyTypeObject* type = declared;
    if (record.m_kind == COLL_CLR_STRUCT) {
        PyTypeObject* registered = find_weak_by_obj(record.m_payload, record.m_type_key);
        if (PyErr_Occurred()) {
            release_unowned(record.m_payload);
            return nullptr;
        }
        if (registered != nullptr)
            type = registered;
    }
    return fn_py_clr_type_generic_new(record.m_payload, type);
}

PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& record, PyTypeObject* declared) {
    if (record.m_payload == nullptr)
        return fn_py_return_none();
    if (record.m_kind == COLL_PY_OBJECT)
        return new_reference(record.m_payload);
    PyTypeObject* registered = find_weak_by_obj(record.m_payload, record.m_type_key);
    if (PyErr_Occurred()) {
        release_unowned(record.m_payload);
        return nullptr;
    }
    return fn_py_clr_type_generic_new(record.m_payload, registered != nullptr ? registered : declared);
}

PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& record, PyTypeObject* object_type,
                                        PyTypeObject* value_type) {
    if (record.m_payload == nullptr)
        return fn_py_return_none();
    return fn_py_clr_type_generic_new(record.m_payload, record.m_code != 0 ? value_type : object_type);
}

PyTypeObject* get_py_type_object_by_obj(void* handle, int64_t key) {
    PyWrpTypesMap* map = PyWrpTypesMap::get_instance();
    PyTypeObject* type = nullptr;
    if (map->find(key, type))
        return type;
    type = find_by_name(handle);
    if (type != nullptr)
        map->add(key, type);
    return type;
}

PyObject* fn_write_py_tpo(void* handle, int64_t key) {
    PyTypeObject* type = get_py_type_object_by_obj(handle, key);
    if (type != nullptr)
        return fn_py_clr_type_generic_new(handle, type);
    if (PyErr_Occurred()) {
        release_unowned(handle);
        return nullptr;
    }
    ExchangeHost::get_instance()->free_instance(handle);
    if (!PyErr_Occurred())
        PyErr_SetString(PyExc_TypeError, "unknown wrapper type");
    return nullptr;
}

int fn_try_write_py_tpo(void* handle, int64_t key, PyObject** out) {
    PyTypeObject* type = get_py_type_object_by_obj(handle, key);
    if (type == nullptr) {
        if (PyErr_Occurred()) {
            release_unowned(handle);
            return -1;
        }
        ExchangeHost::get_instance()->free_instance(handle);
        return PyErr_Occurred() ? -1 : 0;
    }
    PyObject* wrapper = fn_py_clr_type_generic_new(handle, type);
    if (wrapper == nullptr)
        return -1;
    *out = wrapper;
    return 1;
}
