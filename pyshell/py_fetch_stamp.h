#pragma once
// Stamps of fetched standard attributes: what lets a conversion keep an answer that depends on them.
// For the value conversions, which use the full API (not the bindings, built on the limited one).

#include <Python.h>

#include <cstddef>
#include <cstdint>

#include "py_siblings.h"

// Attributes read straight from the dicts of the modules kept for them, with what they were read
// from: sys.modules and each module's dict, by their version tags. While the stamp is current, none
// of those changed, so PyShImport_ImportTypeFrom and PyShImport_ImportCapsuleFrom of the same
// attributes would give the same objects again. Taking one is cheap, checking it cheaper.
struct PyShFetchStamp {
    static constexpr size_t kMaxModules = 4;
    PyObject* modules = nullptr;  // null: no stamp
    uint64_t modules_tag = 0;
    size_t count = 0;
    struct Source {
        PyShModuleRef* ref;
        PyObject* module;
        PyObject* dict;
        uint64_t dict_tag;
    } sources[kMaxModules] = {};
};

// One attribute a stamp reads.
struct PyShStampedRead {
    PyShModuleRef* module;
    PyObject* attribute;
};

// Reads each attribute into `values` (borrowed, held by the module's dict) and takes `stamp` of
// them. False, with the stamp cleared and no error set, when one is not read the way a fetch reads
// it from a plain module's dict (the module the entry of sys.modules kept for its ref), or on an
// interpreter whose dicts carry no version tag.
bool PyShImport_TakeStamp(PyShFetchStamp& stamp, const PyShStampedRead* reads, size_t count, PyObject** values);
// True while nothing `stamp` was taken from changed: the same sys.modules with the same tag, and
// for each module, still the one kept for its ref, a plain module, whose dict keeps its tag (a
// module's dict is its own for its life: `__dict__` is read-only). Inline: conversions ask it per item.
inline bool PyShImport_StampIsCurrent(const PyShFetchStamp& stamp) {
#if PY_VERSION_HEX < 0x030C0000
    auto tag = [](PyObject* dict) { return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag; };
    if (stamp.modules == nullptr || PyImport_GetModuleDict() != stamp.modules || tag(stamp.modules) != stamp.modules_tag)
        return false;
    for (size_t i = 0; i < stamp.count; ++i) {
        const PyShFetchStamp::Source& source = stamp.sources[i];
        if (source.ref->module != source.module || !PyModule_CheckExact(source.module) ||
            tag(source.dict) != source.dict_tag)
            return false;
    }
    return true;
#else
    (void)stamp;
    return false;
#endif
}
