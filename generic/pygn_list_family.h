#pragma once
// The typed collection and typed list families, written once for every element tag. A tag's
// instance is generated (codegen/gen_generic_lists.py): its two host singletons, declared with the
// macros below, and its exported slot and method functions, one line each, which hand the tag's
// Family to the shared operations of pygn_list_family.cpp.
//
// This header is read by the generated sources (compiled once, against the limited API of the
// oldest interpreter) and by the shared operations (compiled per interpreter): it needs no more of
// the interpreter than its object pointer and sizes.

#include <Python.h>

#include <cstdint>
#include <string>

#include "host_binding.h"
#include "py_records.h"

namespace gnlist {

// ---- hosts --------------------------------------------------------------------------------------

// Host of the interop class SiApiCntList_<tag>: the binding fields, then the 15 delegates in binding
// order. Each forwarder makes one call through its slot with its arguments unchanged.
class ListHostBase : public HostBinding {
public:
    enum Slot : size_t {
        kSqGetItem,
        kSqGetItemNoCheck,
        kSqSetItem,
        kSqSetItemNoChek,
        kInsert,
        kRemoveAt,
        kPop,
        kSqInplaceConcat,
        kSqInplaceRepeat,
        kMpSetItems,
        kMpRemoveItems,
        kReverse,
        kSort,
        kIndexBy,
        kCountOf,
        kSlotCount
    };
    static const char* const kMethods[kSlotCount];

    int32_t sq_item(void* list, int32_t index, void** element) const {
        return call<int32_t (*)(void*, int32_t, void**)>(kSqGetItem)(list, index, element);
    }
    void* sq_item_nocheck(void* list, int32_t index) const {
        return call<void* (*)(void*, int32_t)>(kSqGetItemNoCheck)(list, index);
    }
    int32_t sq_ssitem(void* list, int32_t index, void* element) const {
        return call<int32_t (*)(void*, int32_t, void*)>(kSqSetItem)(list, index, element);
    }
    void sq_ssitem_nocheck(void* list, int32_t index, void* element) const {
        call<void (*)(void*, int32_t, void*)>(kSqSetItemNoChek)(list, index, element);
    }
    void insert(void* list, int32_t position, void* element) const {
        call<void (*)(void*, int32_t, void*)>(kInsert)(list, position, element);
    }
    int32_t remove_at(void* list, int32_t index) const {
        return call<int32_t (*)(void*, int32_t)>(kRemoveAt)(list, index);
    }
    int32_t pop(void* list, int32_t has_index, int32_t position, void** element) const {
        return call<int32_t (*)(void*, int32_t, int32_t, void**)>(kPop)(list, has_index, position, element);
    }
    int32_t sq_inplace_concat(void* list, const VariantArg* source) const {
        return call<int32_t (*)(void*, const VariantArg*)>(kSqInplaceConcat)(list, source);
    }
    void sq_inplace_repeat(void* list, int32_t count) const {
        call<void (*)(void*, int32_t)>(kSqInplaceRepeat)(list, count);
    }
    // Assigns a slice from a CLR source ("MpSetItems"); the forwarder's name is the interop contract's.
    int32_t mp_subscript(void* list, const VariantArg* source, int32_t start, int32_t length, int32_t step) const {
        return call<int32_t (*)(void*, const VariantArg*, int32_t, int32_t, int32_t)>(kMpSetItems)(list, source, start,
                                                                                                   length, step);
    }
    void mp_remove(void* list, int32_t start, int32_t length, int32_t step) const {
        call<void (*)(void*, int32_t, int32_t, int32_t)>(kMpRemoveItems)(list, start, length, step);
    }
    void reverse(void* list) const { call<void (*)(void*)>(kReverse)(list); }
    void sort(void* list, int32_t reverse) const { call<void (*)(void*, int32_t)>(kSort)(list, reverse); }
    int32_t index_by(void* list, int32_t has_start, int32_t start, int32_t has_stop, int32_t stop,
                     void* element) const {
        return call<int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, void*)>(kIndexBy)(list, has_start, start,
                                                                                             has_stop, stop, element);
    }
    int32_t count_of(void* list, void* element) const {
        return call<int32_t (*)(void*, void*)>(kCountOf)(list, element);
    }

    ListHostBase(const ListHostBase&) = delete;
    ListHostBase& operator=(const ListHostBase&) = delete;

protected:
    explicit ListHostBase(const char* clr_class) { bind_all(clr_class, kMethods, m_slots, kSlotCount); }

private:
    template <class Fn>
    Fn call(Slot slot) const {
        return reinterpret_cast<Fn>(m_slots[slot]);
    }
    void* m_slots[kSlotCount];
};

// Host of the interop class SiApiCntCollection_<tag>: the binding fields, then the 8 delegates.
class ColHostBase : public HostBinding {
public:
    enum Slot : size_t {
        kSqLength,
        kAdd,
        kRemove,
        kClear,
        kSqInplaceConcat,
        kSqInplaceRepeat,
        kSqContains,
        kCountOf,
        kSlotCount
    };
    static const char* const kMethods[kSlotCount];

    int32_t sq_length(void* collection) const { return call<int32_t (*)(void*)>(kSqLength)(collection); }
    void add(void* collection, void* element) const { call<void (*)(void*, void*)>(kAdd)(collection, element); }
    int32_t remove(void* collection, void* element) const {
        return call<int32_t (*)(void*, void*)>(kRemove)(collection, element);
    }
    void clear(void* collection) const { call<void (*)(void*)>(kClear)(collection); }
    int32_t sq_inplace_concat(void* collection, void* record) const {
        return call<int32_t (*)(void*, void*)>(kSqInplaceConcat)(collection, record);
    }
    void sq_inplace_repeat(void* collection, int count) const {
        call<void (*)(void*, int)>(kSqInplaceRepeat)(collection, count);
    }
    int32_t sq_contains(void* collection, void* element) const {
        return call<int32_t (*)(void*, void*)>(kSqContains)(collection, element);
    }
    int32_t count_of(void* collection, void* element) const {
        return call<int32_t (*)(void*, void*)>(kCountOf)(collection, element);
    }

    ColHostBase(const ColHostBase&) = delete;
    ColHostBase& operator=(const ColHostBase&) = delete;

protected:
    explicit ColHostBase(const char* clr_class) { bind_all(clr_class, kMethods, m_slots, kSlotCount); }

private:
    template <class Fn>
    Fn call(Slot slot) const {
        return reinterpret_cast<Fn>(m_slots[slot]);
    }
    void* m_slots[kSlotCount];
};

// Validity query of a host: true with its binding message assigned when it is not valid.
template <class Host>
bool query_host(std::string& message) {
    const Host& host = Host::get_instance();
    if (!host.is_not_valid())
        return false;
    message = Host::get_instance().error_msg();
    return true;
}

template <class Host>
const ListHostBase& list_host() {
    return Host::get_instance();
}
template <class Host>
const ColHostBase& col_host() {
    return Host::get_instance();
}

// ---- one element tag --------------------------------------------------------------------------------

// What differs between the instances: the two hosts and the element class's two converters.
struct Family {
    const ListHostBase& (*list)();
    const ColHostBase& (*col)();
    int (*to_clr)(PyObject* value, void** handle);  // 1 with the handle (null for None), or 0 with the error
    PyObject* (*to_py)(void* handle);               // takes the handle over; None for null
};

// ---- the shared operations (pygn_list_family.cpp) -----------------------------------------------------

// Typed collection.
Py_ssize_t col_sq_length(const Family& f, PyObject* self);
PyObject* col_length(const Family& f, PyObject* self);
PyObject* col_append(const Family& f, PyObject* self, PyObject* value);
PyObject* col_remove(const Family& f, PyObject* self, PyObject* value);
PyObject* col_clear(const Family& f, PyObject* self);
int col_sq_contains(const Family& f, PyObject* self, PyObject* value);
PyObject* col_contains(const Family& f, PyObject* self, PyObject* value);

// Typed list.
PyObject* list_sq_item(const Family& f, PyObject* self, Py_ssize_t index);
int list_sq_ssitem(const Family& f, PyObject* self, Py_ssize_t index, PyObject* value);
PyObject* list_mp_subscript(const Family& f, PyObject* self, PyObject* key);
int list_mp_ssubscript(const Family& f, PyObject* self, PyObject* key, PyObject* value);
PyObject* list_sq_concat(const Family& f, PyObject* self, PyObject* other);
PyObject* list_sq_repeat(const Family& f, PyObject* self, Py_ssize_t count);
PyObject* list_sq_inplace_repeat(const Family& f, PyObject* self, Py_ssize_t count);
PyObject* list_extend(const Family& f, PyObject* self, PyObject* source);
PyObject* list_sq_inplace_concat(const Family& f, PyObject* self, PyObject* other);
PyObject* list_insert(const Family& f, PyObject* self, PyObject* args);
PyObject* list_pop(const Family& f, PyObject* self, PyObject* args);
PyObject* list_index(const Family& f, PyObject* self, PyObject* args);
PyObject* list_count(const Family& f, PyObject* self, PyObject* value);
PyObject* list_sort(const Family& f, PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* list_reverse(const Family& f, PyObject* self);

}  // namespace gnlist

// Declares the two host singletons of one element tag, PyHost_gn_IList_<tag> and
// PyHost_gn_ICol_<tag>, bound to their interop classes on first use.
#define GNLIST_HOST(Host, Base, clr_class)  \
    class Host final : public Base {        \
    public:                                 \
        static const Host& get_instance() { \
            static const Host host;         \
            return host;                    \
        }                                   \
                                            \
    private:                                \
        Host() : Base(clr_class) {}         \
    }
