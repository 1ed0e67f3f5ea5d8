"""Per-element-tag pieces of the typed enumerables, arrays and enumerators, generated from the element
table of the API description (api/elements.lst).

    python3 codegen/gen_generic_arrays.py OUT_DIR [--api API_DIR]

Writes into OUT_DIR (unchanged files are left alone; a stamp file is written every time):

    pygn_array_pieces.cpp   module side, stable ABI: the array hosts of all tags, the typed array
                            types' slot and method tables, the array argument converters, the
                            element readers and the generic callback table
    pygn_iter_pieces.cpp    module side, stable ABI: the enumerable and enumerator hosts, the
                            iteration slots, the enumerator types' tables
    pygn_types.cpp          module side, per interpreter: the 113 type objects and the module's list
    generic_interop.cpp     stand-in: the generic interop classes SiApiEnumerable_, SiApiEnumerator_
                            and SiApiArray_ of every tag, and the element tags of the array properties
    generic_arrays.stamp

Standard library only; runs on Python 3.6 and later.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import apidesc  # noqa: E402

# The order in which the _generic module readies, marks and adds its types.
MODULE_ORDER = """
A:CBE911FC A:A66CF538 I:519B5A5F A:AC41565C I:AC41565C A:64F7D7B5 A:014B3EDB I:69D7EEB3 I:368AD0F4
I:689D8406 A:A4A29720 I:C502DFC8 I:1FAE5656 I:D6B1EFD9 A:FAC80651 I:989C2BCE I:FACDA20C I:FCE75CE4
A:3AC634AC A:1344F7D2 I:1344F7D2 I:65E0958E I:06494B91 I:DA848F13 I:FEDC199F I:1CFC247A I:6F659A49
A:2E562D66 I:2E562D66 A:1888285E A:F372CE9B A:4DF6E4EF A:5539E32F A:35864FCA I:35864FCA I:65F8090A
I:5189FE62 I:D9DEC3E6 I:23C8F252 I:7FCFA8B4 I:60400D60 A:ADFCB9C9 I:A6982769 I:97E79F80 I:BAF6A64C
I:659FB64B I:2EF75410 I:85366E53 A:90621FEC I:91AF1206 I:0548CD33 I:A9DFB770 I:76120FE8 I:076F187C
I:BF93C95B I:66822B09 A:FCB07591 I:014B3EDB I:64F7D7B5 I:1006B1DC I:44B65381 I:4A0B2EB8 I:F172108D
I:AF254F48 I:645CD677 I:7682F9D5 I:CF562E9D I:FD4763D1 I:358AAB90 I:4D654397 A:942897B5 I:06965E91
I:2EB84F58 I:C891806D I:70B57623 I:EF9FFDEB I:A16A6E7D I:21546C07 A:225A181B I:225A181B I:4DF6E4EF
I:B188DE31 I:3BFF456D I:887196B7 I:BD541765 I:EDDE9AFC I:11338BB2 I:DFBE1C46 I:1BD7491A I:7C33D5A5
I:FCEBCFD0 I:A0EAE156 I:E932A1B5 I:5EC83F3F I:C79EA650 A:F25B175D A:2A1D6ECF A:16E76545 I:CBE911FC
I:A66CF538 I:A4A29720 I:FAC80651 I:3AC634AC I:1888285E I:F372CE9B I:5539E32F I:ADFCB9C9 I:90621FEC
I:FCB07591 I:942897B5 I:F25B175D I:2A1D6ECF I:16E76545
""".split()

# Runtime category of each description category.
CATS = {
    "class": "Class", "valuetype": "Struct", "interface": "Interface", "string": "String",
    "object": "Object", "boolean": "Boolean", "int32": "Int32", "single": "Single", "double": "Double",
    "color": "Color", "point": "Point", "array": "Nested", "enum": "Int32",
}
# The inner element of the two nested-array tags.
INNER = {"F25B175D": "FCB07591", "3D924EC9": "F372CE9B"}
# Readers' conversions of the categories whose crossing is fixed.
FIXED_CONV = {
    "String": "pygn::conv_string", "Object": "pygn::conv_object", "Boolean": "pygn::conv_boolean",
    "Int32": "pygn::conv_int32", "Single": "pygn::conv_single", "Double": "pygn::conv_double",
    "Color": "pygn::conv_color", "Point": "pygn::conv_point",
}

ARRAY_PREFIX = "Orvane.Lynkfab.Generic.SiApiArray_"
ENUMERABLE_PREFIX = "Orvane.Lynkfab.Generic.SiApiEnumerable_"
ENUMERATOR_PREFIX = "Orvane.Lynkfab.Generic.SiApiEnumerator_"
MODULE = "orvane.tabrix._lynkfab._generic."


class Tag(object):
    def __init__(self, api, e):
        self.tag = e.tag
        self.clr = e.clr_name
        self.group = e.group
        self.cat = CATS[e.category]
        self.type = api.type(e.clr_name) if not e.is_system else None
        self.has_iter = e.has_iterable
        self.full_array = e.has_full_array
        self.converter = e.has_converter

    # conversions of the element type's own (C++ names of the bindings)
    def conv_names(self):
        t = self.type
        return ("wrpPy_conv_py_to_clr_%s_%s" % (t.native, t.name), "wrpPy_conv_clr_to_py_%s_%s" % (t.native, t.name))


def load(api_dir):
    api = apidesc.load(api_dir)
    tags = [Tag(api, e) for e in sorted(api.elements.values(), key=lambda e: apidesc.ordinal_key(e.clr_name))]
    slots = [tag for tag, _ in api.slots]
    return api, tags, slots


def conv_decls(tags):
    """Declarations of the element types' own conversions the pieces call."""
    out = []
    for t in tags:
        if t.type is None or t.cat not in ("Class", "Struct", "Interface"):
            continue
        cin, cout = t.conv_names()
        if t.cat == "Class":
            out.append("int %s(PyObject* v, void** h);" % cin)
            out.append("PyObject* %s(void* h);" % cout)
        elif t.cat == "Struct":
            out.append("int %s(PyObject* v, VariantArg* out);" % cin)
            out.append("PyObject* %s(void* h);" % cout)
        else:
            out.append("int %s(PyObject* v, VariantArg* out);" % cin)
            out.append("PyObject* %s(const PyObjectOutArg& r);" % cout)
    return out


def elem_adapters(t):
    """(lines, Elem initialiser) of a tag's element conversions."""
    T = t.tag
    lines = []
    if t.cat in ("Class", "Struct", "Interface"):
        cin, cout = t.conv_names()
        target = "void**" if t.cat == "Class" else "VariantArg*"
        lines.append("int ci_%s(PyObject* v, void* o) { return %s(v, static_cast<%s>(o)); }" % (T, cin, target))
        if t.cat == "Interface":
            lines.append("PyObject* co_%s(void* r) { return %s(*static_cast<const PyObjectOutArg*>(r)); }"
                         % (T, cout))
        else:
            lines.append("PyObject* co_%s(void* h) { return %s(h); }" % (T, cout))
        return lines, "{pygn::Cat::%s, &ci_%s, &co_%s}" % (t.cat, T, T)
    if t.cat == "Nested":
        inner = INNER[T]
        lines.append("int ci_%s(PyObject* v, void* o) { return wrpPygn_conv_py_to_clr_array_%s(v, "
                     "static_cast<VariantArg*>(o)); }" % (T, inner))
        if t.full_array:
            lines.append("PyObject* co_%s(void* h) { return fn_conv_clr_clsobj_to_py_clsobj(h, "
                         "&wrpPygn_tyds_ArrayWrapper_%s); }" % (T, inner))
            return lines, "{pygn::Cat::Nested, &ci_%s, &co_%s}" % (T, T)
        return lines, "{pygn::Cat::Nested, &ci_%s, nullptr}" % T
    return lines, "{pygn::Cat::%s, nullptr, nullptr}" % t.cat


def host(lines, name, n, clr_class, names, view):
    lines.append("struct %s : pygn::GenericHost<%s> {" % (name, n))
    lines.append("    %s() : GenericHost(\"%s\", %s) {}" % (name, clr_class, names))
    lines.append("    static const %s& get_instance() {" % name)
    lines.append("        static const %s instance;" % name)
    lines.append("        return instance;")
    lines.append("    }")
    lines.append("};")
    lines.append("pygn::HostView %s() {" % view)
    lines.append("    const %s& h = %s::get_instance();" % (name, name))
    lines.append("    return pygn::HostView{&h, h.m_slots};")
    lines.append("}")


HEADER = [
    "// Generated by codegen/gen_generic_arrays.py from the API description; do not edit.",
    '#include "wrp_python.h"',
    "",
    "#include <string>",
    "",
    '#include "pygn_array_core.h"',
    "",
    "PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* declared_type);",
    "// The pieces the bindings link by name: the definitions below must match these declarations.",
    '#include "wrp_generic_pieces.h"',
    "",
]


def array_pieces(tags, slots):
    by_tag = dict((t.tag, t) for t in tags)
    out = list(HEADER)
    out += conv_decls(tags)
    out.append('extern "C" {')
    for t in tags:
        if t.full_array:
            out.append("extern PyTypeObject wrpPygn_tyds_ArrayWrapper_%s;" % t.tag)
        if t.has_iter:
            out.append("bool wrpPygn_is_not_valid_iterable_%s(std::string& message);" % t.tag)
            out.append("PyObject* wrpPygn_bltp_iterable_%s_iter(PyObject* self);" % t.tag)
        if t.converter:
            out.append("int wrpPygn_conv_py_to_clr_array_%s(PyObject* value, VariantArg* out);" % t.tag)
    out.append("}")
    out.append("")
    for t in tags:
        T = t.tag
        L = []
        L.append("// ---- %s %s" % (T, t.clr))
        L.append("namespace {")
        if t.full_array:
            host(L, "PyHost_gn_Array_%s" % T, "pygn::kArraySlotCount", ARRAY_PREFIX + T, "pygn::kArrayNames", "HVA_%s" % T)
            L.append("const PyHostState& wrpPygn_tybm_get_aggregate_host_state_%s() {" % T)
            L.append("    static const PyHostState host_state = pygn::full_array_state(&HVA_%s, "
                     "&wrpPygn_is_not_valid_iterable_%s);" % (T, T))
            L.append("    return host_state;")
            L.append("}")
            L.append("bool wrpPygn_tybm_invalidate_%s() { return pygn::invalidate("
                     "wrpPygn_tybm_get_aggregate_host_state_%s()); }" % (T, T))
            adapters, elem = elem_adapters(t)
            L += adapters
            L.append("const pygn::ArrayInfo kAI_%s = {%s, &wrpPygn_tyds_ArrayWrapper_%s, &HVA_%s, "
                     "&wrpPygn_tybm_invalidate_%s};" % (T, elem, T, T, T))
            f = "wrpPygn_bltp_array_%s_%%s_%s" % (T, T)
            a = "kAI_%s" % T
            L.append("Py_ssize_t %s(PyObject* s) { return pygn::array_sq_length(%s, s); }" % (f % "sq_length", a))
            L.append("PyObject* %s(PyObject* s, void*) { return pygn::array_length(%s, s); }" % (f % "length", a))
            L.append("int %s(PyObject* s, PyObject* v) { return pygn::array_sq_contains(%s, s, v); }"
                     % (f % "sq_contains", a))
            for op in ("contains", "count"):
                L.append("PyObject* %s(PyObject* s, PyObject* v) { return pygn::array_%s(%s, s, v); }"
                         % (f % op, op, a))
            L.append("PyObject* %s(PyObject* s, PyObject* args) { return pygn::array_index(%s, s, args); }"
                     % (f % "index", a))
            L.append("PyObject* %s(PyObject* s, PyObject* k) { return pygn::array_mp_subscript(%s, s, k); }"
                     % (f % "mp_subscript", a))
            L.append("PyObject* %s(PyObject* s, Py_ssize_t i) { return pygn::array_sq_item(%s, s, i); }"
                     % (f % "sq_item", a))
            L.append("PyObject* %s(PyObject* s, PyObject*) { return pygn::array_reverse(%s, s); }" % (f % "reverse", a))
            L.append("PyObject* %s(PyObject* s, PyObject* args, PyObject* kw) { return pygn::array_sort(%s, s, args, "
                     "kw); }" % (f % "sort", a))
            L.append("int %s(PyObject* s, Py_ssize_t i, PyObject* v) { return pygn::array_sq_ssitem(%s, s, i, v); }"
                     % (f % "sq_ssitem", a))
            L.append("int %s(PyObject* s, PyObject* k, PyObject* v) { return pygn::array_mp_ssubscript(%s, s, k, v); }"
                     % (f % "mp_ssubscript", a))
            L.append("PyObject* %s(PyObject* s, PyObject* o) { return pygn::array_sq_concat(%s, s, o); }"
                     % (f % "sq_concat", a))
            L.append("PyObject* %s(PyObject* s, Py_ssize_t n) { return pygn::array_sq_repeat(%s, s, n); }"
                     % (f % "sq_repeat", a))
            L.append("PyObject* %s(PyObject* s, PyObject*) { return pygn::array_copy(%s, s); }" % (f % "copy", a))
            L.append("PyObject* %s(PyObject*, PyObject*) { return pygn::array_type_of(%s); }" % (f % "type_of", a))
            for op in ("cast_to", "reinterpret_obj", "cast_as", "is_assignable"):
                L.append("PyObject* %s(PyObject*, PyObject* v) { return pygn::array_%s(%s, v); }" % (f % op, op, a))
            L.append("PyObject* %s(PyObject* s, PyObject* v) { return pygn::cast_from(s, v); }" % (f % "cast_from"))
            L.append("PyObject* wrpPygn_tybm_tp_new_%s(PyTypeObject* type, PyObject*, PyObject*) {" % T)
            L.append("    return pygn::tp_new(type, wrpPygn_tybm_get_aggregate_host_state_%s());" % T)
            L.append("}")
            L.append("PyMethodDef wrpPygn_tymd_ArrayWrapper_%s[] = {" % T)
            for py, op, flags in (("_type_of", "type_of", "METH_NOARGS | METH_STATIC"),
                                  ("_cast_to", "cast_to", "METH_O | METH_STATIC"),
                                  ("_cast_from", "cast_from", "METH_O"),
                                  ("_reinterpret_obj", "reinterpret_obj", "METH_O | METH_STATIC"),
                                  ("_cast_as", "cast_as", "METH_O | METH_STATIC"),
                                  ("_is_assignable", "is_assignable", "METH_O | METH_STATIC"),
                                  ("get_type", None, "METH_NOARGS"),
                                  ("index", "index", "METH_VARARGS"),
                                  ("count", "count", "METH_O"),
                                  ("sort", "sort", "METH_VARARGS | METH_KEYWORDS"),
                                  ("reverse", "reverse", "METH_NOARGS"),
                                  ("copy", "copy", "METH_NOARGS"),
                                  ("contains", "contains", "METH_O")):
                fn = "pygn::get_type" if op is None else f % op
                L.append("    {\"%s\", PYGN_FN(%s), %s, nullptr}," % (py, fn, flags))
            L.append("    {nullptr, nullptr, 0, nullptr}};")
            L.append("PyGetSetDef wrpPygn_typd_ArrayWrapper_%s[] = {" % T)
            L.append("    {PYGN_NAME(\"length\"), &%s, nullptr, nullptr, nullptr}," % (f % "length"))
            L.append("    {nullptr, nullptr, nullptr, nullptr, nullptr}};")
        else:
            host(L, "PyHost_gn_Array_%s" % T, 1, ARRAY_PREFIX + T, "pygn::kArrayCheckNames", "HVA_%s" % T)
            L.append("const PyHostState& wrpPygn_tybm_get_aggregate_host_state_%s() {" % T)
            L.append("    static const PyHostState host_state = pygn::own_state(&HVA_%s);" % T)
            L.append("    return host_state;")
            L.append("}")
        L.append("}  // namespace")
        if t.full_array:
            L.append("extern const pygn::ArraySlots kAS_%s = {" % T)
            f = "wrpPygn_bltp_array_%s_%%s_%s" % (T, T)
            L.append("    &%s, &%s, &%s, &%s, &%s, &%s, &%s, &%s," % tuple(
                f % op for op in ("sq_length", "sq_concat", "sq_repeat", "sq_item", "sq_ssitem", "sq_contains",
                                  "mp_subscript", "mp_ssubscript")))
            L.append("    &wrpPygn_bltp_iterable_%s_iter, &wrpPygn_tybm_tp_new_%s, wrpPygn_tymd_ArrayWrapper_%s, "
                     "wrpPygn_typd_ArrayWrapper_%s};" % (T, T, T, T))
        L.append('extern "C" bool wrpPygn_is_not_valid_array_%s(std::string& message) {' % T)
        L.append("    return pygn::query_state(wrpPygn_tybm_get_aggregate_host_state_%s(), message);" % T)
        L.append("}")
        if t.converter:
            own = "&wrpPygn_tyds_ArrayWrapper_%s" % T if t.full_array else "nullptr"
            L.append('extern "C" int wrpPygn_conv_py_to_clr_array_%s(PyObject* value, VariantArg* out) {' % T)
            L.append("    return pygn::array_converter(%s, &HVA_%s, %d, &wrpPygn_tybm_get_aggregate_host_state_%s, "
                     "value, out);" % (own, T, 15 if t.full_array else 0, T))
            L.append("}")
        out += L
        out.append("")

    # readers and the generic callback table
    out.append("// ---- element readers of the generic callback table")
    out.append("namespace {")
    for T in slots:
        t = by_tag[T]
        if t.cat in FIXED_CONV:
            continue
        adapters, _ = elem_adapters(t)
        out.append(adapters[0].replace("int ci_", "int rci_"))
    out.append("}  // namespace")
    out.append('extern "C" {')
    for T in slots:
        t = by_tag[T]
        conv = FIXED_CONV.get(t.cat, "&rci_%s" % T)
        out.append("int32_t fn_clbk_pylist_%s_get_item(PyObject* list, int32_t index, void* out) {" % T)
        out.append("    return pygn::pylist_get_item(%s, list, index, out);" % conv)
        out.append("}")
        out.append("int32_t fn_clbk_pyseq_%s_get_item(PyObject* sequence, int32_t index, PyObject** keep, void* out) {"
                   % T)
        out.append("    return pygn::pyseq_get_item(%s, sequence, index, keep, out);" % conv)
        out.append("}")
    out.append("}")
    out.append("namespace {")
    for kind in ("pylist", "pyseq"):
        for T in slots:
            out.append("void* const m_pygn_%s_%s_callbacks[1] = {reinterpret_cast<void*>(&fn_clbk_%s_%s_get_item)};"
                       % (kind, T, kind, T))
    out.append("}  // namespace")
    out.append("extern void* const* const m_all_py_generic_callbacks[%d];" % (2 * len(slots)))
    out.append("void* const* const m_all_py_generic_callbacks[%d] = {" % (2 * len(slots)))
    for kind in ("pylist", "pyseq"):
        for T in slots:
            out.append("    m_pygn_%s_%s_callbacks," % (kind, T))
    out.append("};")
    return "\n".join(out) + "\n"


def iter_pieces(tags):
    out = list(HEADER)
    out += conv_decls(tags)
    out.append('extern "C" {')
    for t in tags:
        if t.has_iter:
            out.append("extern PyTypeObject wrpPygn_tyds_IterWrapper_%s;" % t.tag)
        if t.full_array:
            out.append("extern PyTypeObject wrpPygn_tyds_ArrayWrapper_%s;" % t.tag)
        if t.converter:
            out.append("int wrpPygn_conv_py_to_clr_array_%s(PyObject* value, VariantArg* out);" % t.tag)
    out.append("}")
    out.append("")
    for t in tags:
        if not t.has_iter:
            continue
        T = t.tag
        L = ["// ---- %s %s" % (T, t.clr), "namespace {"]
        host(L, "PyHost_gn_Iterable_%s" % T, 1, ENUMERABLE_PREFIX + T, "pygn::kIterableNames", "HVE_%s" % T)
        host(L, "PyHost_gn_Iter_%s" % T, "pygn::kIterSlotCount", ENUMERATOR_PREFIX + T, "pygn::kIterNames", "HVI_%s" % T)
        L.append("const PyHostState& wrpPygn_tybm_get_aggregate_host_state_%s() {" % T)
        L.append("    static const PyHostState host_state = pygn::iter_state(&HVI_%s);" % T)
        L.append("    return host_state;")
        L.append("}")
        adapters, elem = elem_adapters(t)
        L += adapters
        L.append("const pygn::IterInfo kII_%s = {%s, &wrpPygn_tyds_IterWrapper_%s, &HVI_%s, "
                 "&wrpPygn_tybm_get_aggregate_host_state_%s};" % (T, elem, T, T, T))
        f = "wrpPygn_bltp_iter_%s_%%s_%s" % (T, T)
        a = "kII_%s" % T
        L.append("PyObject* %s(PyObject* s) { return pygn::iter_iternext(%s, s); }" % (f % "iternext", a))
        L.append("PyObject* %s(PyObject*, PyObject*) { return pygn::iter_type_of(%s); }" % (f % "type_of", a))
        for op in ("cast_to", "reinterpret_obj", "cast_as", "is_assignable"):
            L.append("PyObject* %s(PyObject*, PyObject* v) { return pygn::iter_%s(%s, v); }" % (f % op, op, a))
        L.append("PyObject* %s(PyObject* s, PyObject* v) { return pygn::cast_from(s, v); }" % (f % "cast_from"))
        L.append("PyObject* wrpPygn_tybm_tp_new_%s(PyTypeObject* type, PyObject*, PyObject*) {" % T)
        L.append("    return pygn::tp_new(type, wrpPygn_tybm_get_aggregate_host_state_%s());" % T)
        L.append("}")
        L.append("PyMethodDef wrpPygn_tymd_IterWrapper_%s[] = {" % T)
        for py, fn, flags in (("_type_of", f % "type_of", "METH_NOARGS | METH_STATIC"),
                              ("_cast_to", f % "cast_to", "METH_O | METH_STATIC"),
                              ("_cast_from", f % "cast_from", "METH_O"),
                              ("_reinterpret_obj", f % "reinterpret_obj", "METH_O | METH_STATIC"),
                              ("_cast_as", f % "cast_as", "METH_O | METH_STATIC"),
                              ("_is_assignable", f % "is_assignable", "METH_O | METH_STATIC"),
                              ("get_type", "pygn::get_type", "METH_NOARGS"),
                              ("__enter__", "pygn::iter_enter", "METH_NOARGS"),
                              ("__exit__", "pygn::iter_exit", "METH_VARARGS")):
            L.append("    {\"%s\", PYGN_FN(%s), %s, nullptr}," % (py, fn, flags))
        L.append("    {nullptr, nullptr, 0, nullptr}};")
        L.append("}  // namespace")
        L.append("extern const pygn::IterSlots kIS_%s = {&pygn::iter_iter, &%s, &wrpPygn_tybm_tp_new_%s, "
                 "wrpPygn_tymd_IterWrapper_%s};" % (T, f % "iternext", T, T))
        L.append('extern "C" bool wrpPygn_is_not_valid_iter_%s(std::string& message) {' % T)
        L.append("    return pygn::query_host(&HVI_%s, message);" % T)
        L.append("}")
        L.append('extern "C" bool wrpPygn_is_not_valid_iterable_%s(std::string& message) {' % T)
        L.append("    return pygn::query_host(&HVE_%s, message);" % T)
        L.append("}")
        L.append('extern "C" PyObject* wrpPygn_bltp_iterable_%s_iter(PyObject* self) {' % T)
        L.append("    return pygn::iterable_iter(&HVE_%s, &wrpPygn_tyds_IterWrapper_%s, self);" % (T, T))
        L.append("}")
        out += L
        out.append("")
    return "\n".join(out) + "\n"


def types_source(tags):
    by_tag = dict((t.tag, t) for t in tags)
    out = ["// Generated by codegen/gen_generic_arrays.py from the API description; do not edit.",
           "// The static type objects, whose layout is the interpreter's: compiled for each one.",
           '#include "pygn_array_types.h"', ""]
    for t in tags:
        if t.full_array:
            out.append("extern const pygn::ArraySlots kAS_%s;" % t.tag)
        if t.has_iter:
            out.append("extern const pygn::IterSlots kIS_%s;" % t.tag)
    out.append('extern "C" {')
    for t in tags:
        if t.full_array:
            out.append('PyTypeObject wrpPygn_tyds_ArrayWrapper_%s = pygn::array_type_object("%s_ArrayWrapper_%s", '
                       'kAS_%s);' % (t.tag, MODULE, t.tag, t.tag))
        if t.has_iter:
            out.append('PyTypeObject wrpPygn_tyds_IterWrapper_%s = pygn::iter_type_object("%s_IterWrapper_%s", '
                       'kIS_%s);' % (t.tag, MODULE, t.tag, t.tag))
    out.append("}")
    out.append("extern const pygn::GenericTypeEntry kPygnGenericTypes[] = {")
    for entry in MODULE_ORDER:
        kind, tag = entry.split(":")
        assert tag in by_tag, tag
        if kind == "A":
            assert by_tag[tag].full_array, tag
            out.append('    {&wrpPygn_tyds_ArrayWrapper_%s, "_ArrayWrapper_%s", pygn::GenericKind::Array},'
                       % (tag, tag))
        else:
            assert by_tag[tag].has_iter, tag
            out.append('    {&wrpPygn_tyds_IterWrapper_%s, "_IterWrapper_%s", pygn::GenericKind::Iter},' % (tag, tag))
    out.append("};")
    out.append("extern const size_t kPygnGenericTypeCount = %d;" % len(MODULE_ORDER))
    return "\n".join(out) + "\n"


def property_ids(api):
    """[(property id of the stand-in's default model, element tag or None, type, property)] of every
    property, numbered as codegen/gen_interop.py numbers them."""
    import gen_interop
    g = gen_interop.Generator(api)
    out = []
    pid = 0
    for t in g.order:
        if t.is_enum:
            continue
        for p in t.properties + t.static_properties:
            pid += 1
            tag = api.element_tag(p.kind.elem) if p.kind.cat == "array" else None
            out.append((pid, tag, t.full_name, p.clr))
    return out


def interop_source(api, tags, slots):
    slot_index = dict((T, k) for k, T in enumerate(slots))
    out = ["// Generated by codegen/gen_generic_arrays.py from the API description; do not edit.",
           '#include "generic_array_impl.h"', "", "namespace interop {", "namespace generic {", "",
           "const ElementTag kElementTags[] = {"]
    for t in tags:
        elem_name = "nullptr" if t.type is None else '"%s"' % t.clr
        out.append('    {"%s", "%s", Cat::%s, %s, %d, %d, %s},' % (
            t.tag, t.clr, t.cat, elem_name, slot_index.get(t.tag, -1),
            1 if t.full_array else 0, '"%s"' % INNER[t.tag] if t.tag in INNER else "nullptr"))
    out.append("};")
    out.append("const size_t kElementTagCount = %d;" % len(tags))
    out.append("")
    out.append("const ArrayProperty kArrayProperties[] = {")
    props = property_ids(api)
    for pid, tag, tname, pname in props:
        out.append('    {%du, %s, "%s", "%s"},' % (pid, '"%s"' % tag if tag else "nullptr", tname, pname))
    out.append("};")
    out.append("const size_t kArrayPropertyCount = %d;" % len(props))
    out.append("")
    out.append("namespace {")
    M = "Method{"
    for i, t in enumerate(tags):
        T = t.tag
        if t.has_iter:
            out.append('const ClassRegistration kEnumerable_%s("%s%s", {%s"GetEnumerator", reinterpret_cast<void*>(&Enumerable<%d>::get_enumerator)}});'
                       % (T, ENUMERABLE_PREFIX, T, M, i))
            e = "Enumerator<Cat::%s, %d>::" % (t.cat, i)
            out.append('const ClassRegistration kEnumerator_%s("%s%s", {' % (T, ENUMERATOR_PREFIX, T))
            out.append("    " + ", ".join('%s"%s", reinterpret_cast<void*>(&%s%s)}' % (M, n, e, f) for n, f in (
                ("MoveNext", "move_next"), ("btp_TypeOf", "type_of"), ("btp_CastTo", "cast_to"),
                ("btp_CastAs", "cast_as"), ("btp_IsAssignable", "is_assignable"))) + "});")
        if t.full_array:
            a = "Array<Cat::%s, %d>::" % (t.cat, i)
            out.append('const ClassRegistration kArray_%s("%s%s", {' % (T, ARRAY_PREFIX, T))
            for n, f in (("SqLength", "sq_length"), ("SqContains", "sq_contains"), ("SqGetItem", "sq_get_item"),
                         ("SqGetItemNoCheck", "sq_get_item_nocheck"), ("SqSetItem", "sq_set_item"),
                         ("SqSetItemNoChek", "sq_set_item_nocheck"), ("MpSetItems", "mp_set_items"),
                         ("Reverse", "reverse"), ("Sort", "sort"), ("IndexBy", "index_by"), ("CountOf", "count_of"),
                         ("btp_TypeOf", "type_of"), ("btp_CastTo", "cast_to"),
                         ("btp_ReInterpretObj", "reinterpret"), ("btp_CastAs", "cast_as"),
                         ("btp_IsAssignable", "is_assignable")):
                amp = "&"
                if f == "sq_get_item_nocheck":
                    amp, f = "", f + "()"
                out.append('    %s"%s", reinterpret_cast<void*>(%s%s%s)},' % (M, n, amp, a, f))
            out.append("});")
        else:
            out.append('const ClassRegistration kArray_%s("%s%s", {%s"btp_IsAssignable", reinterpret_cast<void*>(&ArrayCheck<%d>::is_assignable)}});'
                       % (T, ARRAY_PREFIX, T, M, i))
    # The shared members of the typed-list collection classes (apidesc.shared_list_delegates): CopyTo,
    # IndexOf, LastIndexOf and BinarySearch over the receiver's typed list (collection_members.cpp).
    index = dict((t.tag, i) for i, t in enumerate(tags))
    searches = {
        ("IndexOf", 2): "ListSearch::index_of_from", ("IndexOf", 3): "ListSearch::index_of_count",
        ("LastIndexOf", 1): "ListSearch::last_index_of_all", ("LastIndexOf", 2): "ListSearch::last_index_of_from",
        ("LastIndexOf", 3): "ListSearch::last_index_of_count", ("BinarySearch", 1): "ListSearch::search",
    }
    for t in sorted(api.types.values(), key=lambda x: x.full_name):
        shared = apidesc.shared_list_delegates(t)
        if not shared:
            continue
        rows = []
        for name, (clr, form) in sorted(shared.items()):
            if clr == "CopyTo":
                m = [m for m in t.methods if m.clr == "CopyTo"][0]
                i = index[api.element_tag(m.overloads[0].params[0].kind.elem)]
                fn = "CopyTo<%d>::%s" % (i, "all" if len(form) == 1 else "range")
            else:
                fn = searches[(clr, len(form))]
            rows.append('%s"%s", reinterpret_cast<void*>(&%s)}' % (M, name, fn))
        out.append('const ClassRegistration kListMembers_%s("%s", {%s});' % (t.native, t.interop_class, ", ".join(rows)))
    out.append("}  // namespace")
    out.append("")
    out.append("}  // namespace generic")
    out.append("}  // namespace interop")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    if os.path.isfile(path):
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--api", default=None, help="API description folder (default: api/ of the repository)")
    args = parser.parse_args(argv[1:])
    try:
        api, tags, slots = load(args.api)
    except apidesc.ApiError as e:
        sys.stderr.write(str(e) + "\n")
        return 1
    files = {
        "pygn_array_pieces.cpp": array_pieces(tags, slots),
        "pygn_iter_pieces.cpp": iter_pieces(tags),
        "pygn_types.cpp": types_source(tags),
        "generic_interop.cpp": interop_source(api, tags, slots),
    }
    if not os.path.isdir(args.out_dir):
        os.makedirs(args.out_dir)
    for name in sorted(files):
        write_if_changed(os.path.join(args.out_dir, name), files[name])
    with open(os.path.join(args.out_dir, "generic_arrays.stamp"), "w") as f:
        f.write("%d files\n" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
