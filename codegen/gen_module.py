"""Generator of the module side of every bound type.

Reads the API description (api/, through apidesc.py) and writes into a build folder the hosts,
member wrappers, type objects, enumerations, static members, cast hooks, conversions and module
inits of every bound type: data tables and one-line functions over the shared templates of
api_runtime/. Standard library only; runs on Python 3.6 and later.

    python3 codegen/gen_module.py --out DIR [--api API_DIR]    write the sources (unchanged files kept)
    python3 codegen/gen_module.py --list [--api API_DIR]       print the source names, one per line

Layout of DIR: wrp_api.h (declarations every source includes), wrp_generic_pieces.h (the per-tag
generic pieces, declared for the link to resolve), and per module <short>/PyHT_<short>_<n>.cpp (its types, split so
that sources compile in parallel) and <short>/PyM_<short>_<TAG>.cpp (its init).
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apidesc  # noqa: E402
from gen_generic_lists import COL_FUNCTIONS, LIST_FUNCTIONS  # noqa: E402

# Weight of one source: types are packed into sources of about this many members.
CHUNK_WEIGHT = 450

INT_SCALARS = ("Int16", "Int32", "Int64")

PARAM_SCALARS = {
    "Boolean": "wrp::Bool", "Int16": "wrp::I16", "Int32": "wrp::I32", "Int64": "wrp::I64",
    "Single": "wrp::F32", "Double": "wrp::F64", "Char": "wrp::Char", "String": "wrp::Str",
    "DateTime": "wrp::DateTime", "Guid": "wrp::Guid",
}
RESULT_SCALARS = {
    "Boolean": "wrp::RBool", "Byte": "wrp::RU8", "Int16": "wrp::RI16", "Int32": "wrp::RI32",
    "Int64": "wrp::RI64", "Single": "wrp::RF32", "Double": "wrp::RF64", "Char": "wrp::RChar",
    "String": "wrp::RObj", "DateTime": "wrp::RDateTime", "Guid": "wrp::RGuid",
}
PARAM_OTHER = {
    "Color": "wrp::Color", "PrinterSettings": "wrp::PrinterSettings",
    "PrintPageEventArgs": "wrp::PrintPageEventArgs", "ImageFormat": "wrp::ImageFormat",
}
# Untyped parameters: VariantArg records by the untyped converters.
PARAM_UNTYPED = {
    "Stream": "wrp::conv_stream", "ArrayList": "wrp::conv_arrlist", "ICollection": "wrp::conv_icollection",
    "IEnumerator": "wrp::conv_iter",
}
RESULT_OTHER = {
    "IEnumerator": ("wrp::RColl", "wrp::py_iter_result"), "ArrayList": ("wrp::RColl", "wrp::py_arrlist_result"),
    "Stream": ("wrp::RColl", "wrp::py_stream_result"), "Color": ("wrp::RColor", None),
    "Size": ("wrp::RSize", None), "ImageFormat": ("wrp::RHandle", "wrp::py_image_format"),
}

WRAPPER_TYPES = {
    "_IterableWrapper": "wrpPye_tyds_IterableWrapper", "_IColWrapper": "wrpPye_tyds_IColWrapper",
    "_IListWrapper": "wrpPye_tyds_IListWrapper", "_IDisposableWrapper": "wrpPye_tyds_IDisposableWrapper",
}

UNTYPED_DEPS = {
    "colbase": "wrpPye_is_not_valid_colbase", "ilist": "wrpPye_is_not_valid_ilist",
    "icollection": "wrpPye_is_not_valid_icollection", "iterable": "wrpPye_is_not_valid_iterable",
    "idisposable": "wrpPye_is_not_valid_idisposable",
}

# Typed-list methods: (Python name, family, function suffix, flags).
TYPED_LIST_METHODS = (
    ("extend", "ilist", "extend", "METH_O"), ("insert", "ilist", "insert", "METH_VARARGS"),
    ("pop", "ilist", "pop", "METH_VARARGS"), ("index", "ilist", "index", "METH_VARARGS"),
    ("count", "ilist", "count", "METH_O"), ("sort", "ilist", "sort", "METH_VARARGS | METH_KEYWORDS"),
    ("reverse", "ilist", "reverse", "METH_NOARGS"), ("copy", "ilist", "copy", "METH_NOARGS"),
    ("append", "icol", "append", "METH_O"), ("remove", "icol", "remove", "METH_O"),
    ("clear", "icol", "clear", "METH_NOARGS"), ("contains", "icol", "contains", "METH_O"),
)
# Untyped-list methods: the list kinds' own rows (py_sequence_exports.h), one entry of the table.
UNTYPED_LIST_METHODS = "PYSEQ_LIST_METHODS(WRP_METHOD_ROW, ilist)"

HOOKS = ("type_of", "cast_to", "cast_from", "reinterpret_obj", "cast_as", "is_assignable")
ENUM_HOOKS = (  # record order of an enumeration: (hook, flags)
    ("type_of", "METH_NOARGS | METH_STATIC"), ("cast_to", "METH_O | METH_STATIC"), ("cast_from", "METH_O"),
    ("reinterpret_obj", "METH_O | METH_STATIC"), ("as_uni_enum", "METH_NOARGS"),
    ("cast_as", "METH_O | METH_STATIC"), ("is_assignable", "METH_O | METH_STATIC"), ("get_type", "METH_NOARGS"),
)


class GenError(Exception):
    pass


def c_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def u16_string(text):
    return "u" + c_string(text)


def fn(name):
    return "WRP_FN(%s)" % name


def any_arg(entry):
    return ", WRP_ANY(%s)" % entry if entry else ""


# ---------------------------------------------------------------------------
# Names

def tyds(t):
    return "wrpPy_tyds_%s_%s" % (t.native, t.name)


def conv_in(t):
    return "wrpPy_conv_py_to_clr_%s_%s" % (t.native, t.name)


def conv_out(t):
    return "wrpPy_conv_clr_to_py_%s_%s" % (t.native, t.name)


def state_fn(t):
    return "wrpPy_tybm_get_aggregate_host_state_%s" % t.native


def valid_fn(t):
    return "wrpPy_is_not_valid_%s_%s" % (t.native, t.name)


def host_view(t):
    return "HV_%s" % t.native


def enum_type_ptr(t):
    return "wrpPy_tyds_%s_%s_%s" % (t.native, t.name, t.native)


def enum_builder(t):
    return "wrpPy_eypi_%s_%s" % (t.native, t.name)


def class_builder(t):
    return "wrpPy_eypi_%s_%s" % (t.native, t.name)


def is_class_kind(t):
    return t.kind in ("class", "abstract", "static")


# ---------------------------------------------------------------------------
# Kinds

class Kinds(object):
    """Maps value kinds of the description to the runtime's kind types; records the element tags
    of the typed arrays and lists used, for the generic-pieces header."""

    def __init__(self, api):
        self.api = api
        self.array_tags = set()

    def bound(self, kind):
        t = self.api.type(kind.ref)
        if t is None:
            raise GenError("type %s is not described" % kind.ref)
        return t

    def array_tag(self, kind):
        tag = self.api.element_tag(kind.elem)
        if tag is None:
            raise GenError("no element tag for %s" % kind)
        self.array_tags.add(tag)
        return tag

    def param(self, kind):
        """(kind type, converter of the call site's table or None) of a parameter."""
        c = kind.cat
        if c == "scalar":
            if kind.name not in PARAM_SCALARS:
                raise GenError("parameter kind %s is not supported" % kind)
            return PARAM_SCALARS[kind.name], None
        if c == "bytes":
            return "wrp::Bytes", None
        if c == "object":
            return "wrp::Obj", None
        if c == "bound":
            if kind.name == "enum":
                return "wrp::I32", None
            t = self.bound(kind)
            if is_class_kind(t):
                return "wrp::Handle", conv_in(t)
            return "wrp::Variant", conv_in(t)
        if c == "array":
            return "wrp::Variant", "wrpPy_parr_%s" % self.array_tag(kind)
        if c == "untyped" and kind.name in PARAM_UNTYPED:
            return "wrp::Variant", PARAM_UNTYPED[kind.name]
        if c == "pictora" and kind.name in PARAM_OTHER:
            return PARAM_OTHER[kind.name], None
        if c == "ref":
            inner, _ = self.param(kind.elem)
            if inner not in ("wrp::I32", "wrp::Color"):
                raise GenError("ref parameter of %s is not supported" % kind.elem)
            return "wrp::Ref<%s>" % inner, None
        raise GenError("parameter kind %s is not supported" % kind)

    def result(self, kind):
        """(kind type, conversion of the call site's table or None) of a result."""
        c = kind.cat
        if c == "void":
            return "wrp::RVoid", None
        if c == "scalar":
            if kind.name not in RESULT_SCALARS:
                raise GenError("result kind %s is not supported" % kind)
            return RESULT_SCALARS[kind.name], None
        if c == "bytes":
            return "wrp::RObj", None
        if c == "object":
            return "wrp::RVar", None
        if c == "bound":
            if kind.name == "enum":
                return "wrp::RI32", None
            t = self.bound(kind)
            if t.kind == "interface":
                return "wrp::RIfc", conv_out(t)
            return "wrp::RHandle", conv_out(t)
        if c == "array":
            return "wrp::RHandle", "wrpPy_rarr_%s" % self.array_tag(kind)
        if c in ("untyped", "pictora") and kind.name in RESULT_OTHER:
            return RESULT_OTHER[kind.name]
        raise GenError("result kind %s is not supported" % kind)


def is_int_kind(kind):
    if kind.cat == "ref":
        return is_int_kind(kind.elem)
    if kind.cat == "scalar":
        return kind.name in INT_SCALARS
    return kind.cat == "bound" and kind.name == "enum"


# ---------------------------------------------------------------------------
# One source file

class Unit(object):
    def __init__(self, gen):
        self.gen = gen
        self.lines = []
        self.kwlists = {}
        self.exts = {}

    def ext(self, entries):
        """Name of the converter table of a call site, "nullptr" when it needs none."""
        if not any(entries):
            return "nullptr"
        key = tuple(entries)
        name = self.exts.get(key)
        if name is None:
            name = "ext_%d" % len(self.exts)
            self.exts[key] = name
        return name

    def kw(self, params):
        key = tuple(p.keyword for p in params)
        name = self.kwlists.get(key)
        if name is None:
            name = "kw_%d" % len(self.kwlists)
            self.kwlists[key] = name
        return name

    def text(self, header_lines):
        out = list(header_lines)
        if self.kwlists or self.exts:
            out.append("namespace {")
            for key, name in sorted(self.kwlists.items(), key=lambda kv: int(kv[1][3:])):
                items = ", ".join([c_string(k) for k in key] + ["nullptr"])
                out.append("const char* const %s[] = {%s};" % (name, items))
            for key, name in sorted(self.exts.items(), key=lambda kv: int(kv[1][4:])):
                items = ", ".join("WRP_ANY(%s)" % e if e else "nullptr" for e in key)
                out.append("const wrp::AnyFn %s[] = {%s};" % (name, items))
            out.append("}  // namespace")
            out.append("")
        out.extend(self.lines)
        return "\n".join(out) + "\n"


class Generator(object):
    def __init__(self, api):
        self.api = api
        self.kinds = Kinds(api)
        self.list_tags = set()
        self.files = {}  # relative path -> text
        self.type_units = {}  # full name -> unit file name

    # -- helpers ------------------------------------------------------------
    def slots(self, t):
        return dict((name, i) for i, name in enumerate(t.delegates()))

    def base_type(self, t):
        return self.api.type(t.base) if t.base else None

    def short(self, module):
        return module.short_name

    # -- hosts and validity --------------------------------------------------
    def emit_host(self, u, t):
        names = t.delegates()
        host = t.host_class
        w = u.lines.append
        w("namespace {")
        w("const char* const kNames_%s[] = {" % t.native)
        for n in names:
            w("    %s," % c_string(n))
        w("};")
        w("struct %s : wrp::TypeHost<%d> {" % (host, len(names)))
        w("    %s() : TypeHost(%s, kNames_%s) {}" % (host, c_string(t.interop_class), t.native))
        w("    static const %s& get_instance() {" % host)
        w("        static const %s instance;" % host)
        w("        return instance;")
        w("    }")
        w("};")
        w("inline void* S_%s(int i) { return %s::get_instance().m_slots[i]; }" % (t.native, host))
        w("}  // namespace")
        w("wrp::HostView %s() {" % host_view(t))
        w("    const %s& h = %s::get_instance();" % (host, host))
        w("    return wrp::HostView{&h, h.m_slots};")
        w("}")

    def deps_of(self, t):
        out = []
        for d in self.api.deps(t):
            if d == "base":
                out.append("&" + valid_fn(self.base_type(t)))
            elif d.startswith("type:"):
                out.append("&" + valid_fn(self.api.type(d[5:])))
            elif ":" in d:
                kind, tag = d.split(":")
                self.list_tags.add(tag)
                out.append("&wrpPygn_is_not_valid_%s_%s" % (kind, tag))
            else:
                out.append("&" + UNTYPED_DEPS[d])
        return out

    def emit_state(self, u, t):
        w = u.lines.append
        deps = [] if t.kind == "interface" else self.deps_of(t)
        w("const PyHostState& %s() {" % state_fn(t))
        if deps:
            w("    static const wrp::ValidityQuery deps[] = {%s};" % ", ".join(deps))
            w("    static const PyHostState state = wrp::compute_state(%s::get_instance(), deps, %d);"
              % (t.host_class, len(deps)))
        else:
            w("    static const PyHostState state = wrp::compute_state(%s::get_instance(), nullptr, 0);"
              % t.host_class)
        w("    return state;")
        w("}")
        w("bool %s(std::string& message) { return wrp::query_state(%s(), message); }" % (valid_fn(t), state_fn(t)))

    def emit_typeinfo(self, u, t):
        s = self.slots(t)
        kind = {"interface": "Interface", "valuetype": "Struct"}.get(t.kind, "Class")
        reinterp = s.get("btp_ReInterpretObj", -1)
        u.lines.append(
            "extern const wrp::TypeInfo kTI_%s = {&%s, %s, %s, %s, wrp::TypeKind::%s, %d, %d, %d, %d, %d};"
            % (t.native, tyds(t), c_string(t.name), state_fn(t), host_view(t), kind, s["btp_TypeOf"],
               s["btp_CastTo"], reinterp, s["btp_CastAs"], s["btp_IsAssignable"]))

    def emit_conversions(self, u, t):
        w = u.lines.append
        ti = "kTI_%s" % t.native
        if t.kind == "interface":
            w("int %s(PyObject* v, VariantArg* out) { return wrp::conv_interface_in(%s, v, out); }" % (conv_in(t), ti))
            w("PyObject* %s(const PyObjectOutArg& r) { return wrp::conv_interface_out(%s, r); }" % (conv_out(t), ti))
        else:
            # The type's tp_new (emit_class) is the checked new over its state: results skip the round through it.
            if t.kind == "valuetype":
                w("int %s(PyObject* v, VariantArg* out) { return wrp::conv_struct_in(%s, v, out); }" % (conv_in(t), ti))
            else:
                w("int %s(PyObject* v, void** h) { return wrp::conv_class_in(%s, v, h); }" % (conv_in(t), ti))
            w("PyObject* %s(void* h) { return fn_conv_clr_clsobj_to_py_checked(h, &%s, %s); }"
              % (conv_out(t), tyds(t), state_fn(t)))

    # -- members ---------------------------------------------------------------
    def sig(self, u, instance, overload):
        """(signature type, converter table) of an overload."""
        r, rext = self.kinds.result(overload.result)
        params = [self.kinds.param(p.kind) for p in overload.params]
        parts = ["true" if instance else "false", r] + [k for k, _ in params]
        return "wrp::Sig<%s>" % ", ".join(parts), u.ext([e for _, e in params] + [rext])

    def hidden_base(self, t, m):
        """(base type, base method) whose overloads the group of `m` tries after its own."""
        for b in self.api.base_chain(t):
            for bm in b.methods:
                if bm.clr == m.clr:
                    return b, bm
        raise GenError("%s.%s hides no base method" % (t.full_name, m.clr))

    def emit_methods(self, u, t):
        """Method wrappers; returns the method-table entries of groups and single methods."""
        w = u.lines.append
        s = self.slots(t)
        tag = t.native
        entries = []
        for m in t.groups + t.singles:
            py = m.python_name
            if m.is_group:
                tries = []
                for k, o in enumerate(m.overloads):
                    tries.append((self.sig(u, not m.static, o), host_view(t), s["call_%03d_%s" % (k, m.clr)], o))
                if m.hides:
                    b, bm = self.hidden_base(t, m)
                    bs = self.slots(b)
                    for k, o in enumerate(bm.overloads):
                        tries.append((self.sig(u, True, o), host_view(b), bs["call_%03d_%s" % (k, bm.clr)], o))
                has_int = any(is_int_kind(p.kind) for _, _, _, o in tries for p in o.params)
                arr = "kG_%s_%s" % (tag, py)
                w("namespace {")
                w("const wrp::Try %s[] = {" % arr)
                for (sig, ext), hv, slot, o in tries:
                    w("    {&%s::try_call, %s, %d, %s, %s, %s::kPre, %d}," % (sig, hv, slot, u.kw(o.params), ext, sig,
                                                                        len(o.params)))
                w("};")
                if len(tries) > 255:
                    raise GenError("%s.%s: more overloads than a group counts" % (t.full_name, m.clr))
                group = "kGR_%s_%s" % (tag, py)
                w("wrp::Group %s = {%s, %d, %s, {}};" % (group, arr, len(tries), "true" if has_int else "false"))
                w("}  // namespace")
                name = "wrpPy_mgfn_000_%s_%s" % (py, tag)
                flags = "METH_VARARGS | METH_KEYWORDS"
                if m.static:
                    w("static PyObject* %s(PyObject*, PyObject* a, PyObject* k) { return wrp::scall_group(%s(), a, k, "
                      "%s); }" % (name, state_fn(t), group))
                    flags += " | METH_STATIC"
                else:
                    w("static PyObject* %s(PyObject* s, WRP_ARG_PARAMS) { return wrp::call_group(s, a, n, k, %s); }"
                      % (name, group))
                    flags = "WRP_METH_ARGS"
                entries.append((py, name, flags))
                continue
            o = m.overloads[0]
            slot = s["call_000_" + m.clr]
            sig, ext = self.sig(u, not m.static, o)
            name = "wrpPy_mtfn_000_%s_%s" % (py, tag)
            if not o.params:
                if m.static:
                    w("static PyObject* %s(PyObject*, PyObject*) { return %s::scall0(%s(), S_%s(%d), %s); }"
                      % (name, sig, state_fn(t), tag, slot, ext))
                    flags = "METH_NOARGS | METH_STATIC"
                else:
                    w("static PyObject* %s(PyObject* s, PyObject*) { return %s::call0(s, S_%s(%d), %s); }"
                      % (name, sig, tag, slot, ext))
                    flags = "METH_NOARGS"
            else:
                kw = u.kw(o.params)
                if m.static:
                    w("static PyObject* %s(PyObject*, PyObject* a, PyObject* k) { return %s::scall(%s(), a, k, "
                      "S_%s(%d), %s, %s); }" % (name, sig, state_fn(t), tag, slot, kw, ext))
                    flags = "METH_VARARGS | METH_KEYWORDS | METH_STATIC"
                else:
                    w("static PyObject* %s(PyObject* s, WRP_ARG_PARAMS) { return %s::call(s, WRP_ARGS, "
                      "S_%s(%d), %s, %s); }" % (name, sig, tag, slot, kw, ext))
                    flags = "WRP_METH_ARGS"
            entries.append((py, name, flags))
        return entries

    def emit_properties(self, u, t):
        """The Prop records; returns the getset entries (name, getter, setter or None, closure)."""
        w = u.lines.append
        s = self.slots(t)
        tag = t.native
        entries = []
        records = []
        for i, p in enumerate(t.properties):
            py = p.python_name
            r, rext = self.kinds.result(p.kind)
            setter, set_slot, ext = None, 0, None
            if p.writable:
                k, ext = self.kinds.param(p.kind)
                setter, set_slot = "wrp::pset<%s>" % k, s["set_" + p.clr]
            records.append("{%s, %d, %d, %s, %s, %s}" % (host_view(t), s["get_" + p.clr], set_slot,
                                                         "WRP_ANY(%s)" % rext if rext else "nullptr",
                                                         "WRP_ANY(%s)" % ext if ext else "nullptr", c_string(py)))
            entries.append((py, "wrp::pget<%s>" % r, setter, "WRP_CLOSURE(kP_%s[%d])" % (tag, i)))
        if records:
            w("namespace {")
            w("const wrp::Prop kP_%s[] = {" % tag)
            for rec in records:
                w("    %s," % rec)
            w("};")
            w("}  // namespace")
        return entries

    def emit_static_properties(self, u, t):
        """Static-property records and setters; returns the `set_` method entries."""
        w = u.lines.append
        s = self.slots(t)
        tag = t.native
        setters = []
        records = []
        for p in t.static_properties:
            py = p.python_name
            r, rext = self.kinds.result(p.kind)
            records.append((py, r, "{%s, %s, %d, %s}" % (state_fn(t), host_view(t), s["getsa_" + p.clr],
                                                          "WRP_ANY(%s)" % rext if rext else "nullptr")))
            if p.writable:
                st = "wrpPy_spvg_000_set_%s_%s" % (py, tag)
                k, ext = self.kinds.param(p.kind)
                w("static PyObject* %s(PyObject*, PyObject* v) { return wrp::sset<%s>(%s(), v, S_%s(%d)%s); }"
                  % (st, k, state_fn(t), tag, s["setsa_" + p.clr], any_arg(ext)))
                setters.append(("set_" + py, st, "METH_O | METH_STATIC"))
        if records:
            w("namespace {")
            w("const wrp::StaticProp kSP_%s[] = {" % tag)
            for _, _, rec in records:
                w("    %s," % rec)
            w("};")
            w("PyGetSetDef wrpPy_sgsf_%s[] = {" % tag)
            for i, (py, r, _) in enumerate(records):
                w("    {WRP_NAME(%s), wrp::spget<%s>, nullptr, nullptr, WRP_CLOSURE(kSP_%s[%d])}," % (c_string(py), r, tag, i))
            w("};")
            w("}  // namespace")
            w("int %s() { return wrp::install_static_fields(&%s, wrpPy_sgsf_%s, %d); }"
              % (class_builder(t), tyds(t), tag, len(records)))
        return setters

    def emit_hooks(self, u, t):
        w = u.lines.append
        tag = t.native
        ti = "kTI_%s" % tag
        names = {}
        for h in HOOKS:
            name = "wrpPy_blts_%s_%s_000_%s_%s" % (tag, t.name, h, tag)
            names[h] = name
            if h == "cast_from":
                names[h] = "wrp::cast_from_method"
            elif h == "type_of":
                w("static PyObject* %s(PyObject*, PyObject*) { return wrp::hook_type_of(%s); }" % (name, ti))
            else:
                w("static PyObject* %s(PyObject*, PyObject* a) { return wrp::hook_%s(%s, a); }" % (name, h, ti))
        flags = {"type_of": "METH_NOARGS | METH_STATIC", "cast_from": "METH_O"}
        return [("_" + h, names[h], flags.get(h, "METH_O | METH_STATIC")) for h in HOOKS]

    # -- type objects ---------------------------------------------------------------
    def emit_class(self, u, t):
        w = u.lines.append
        tag = t.native
        s = self.slots(t)
        self.emit_host(u, t)
        self.emit_state(u, t)
        self.emit_typeinfo(u, t)
        self.emit_conversions(u, t)
        w("static PyObject* wrpPy_tybm_tp_new_%s(PyTypeObject* t, PyObject*, PyObject*) { return wrp::type_new(t, %s()); }"
          % (tag, state_fn(t)))
        init = "nullptr"
        if t.ctors:
            has_int = any(is_int_kind(p.kind) for o in t.ctors for p in o.params)
            w("namespace {")
            w("const wrp::CtorTry kCtors_%s[] = {" % tag)
            for k, o in enumerate(t.ctors):
                params = [self.kinds.param(p.kind) for p in o.params]
                kinds = ", ".join(x for x, _ in params)
                ext = u.ext([e for _, e in params])
                w("    {&wrp::CtorSig<%s>::try_call, %d, %s, %s, wrp::CtorSig<%s>::kPre, %d}," % (
                    kinds, s["ctor_%03d_%s" % (k, t.name)], u.kw(o.params), ext, kinds, len(o.params)))
            w("};")
            w("}  // namespace")
            init = "wrpPy_tybm_tp_init_%s" % tag
            w("static int %s(PyObject* s, PyObject* a, PyObject* k) { return wrp::init_object(s, a, k, %s, kCtors_%s, %d, "
              "%s, %s); }" % (init, host_view(t), tag, len(t.ctors), "true" if has_int else "false",
                              "true" if t.kind == "valuetype" else "false"))
        methods = self.emit_methods(u, t)
        props = self.emit_properties(u, t)
        setters = self.emit_static_properties(u, t)
        hooks = self.emit_hooks(u, t)

        # sequence shape
        slots = it = "nullptr"
        seq_methods = []
        length = None
        shape = None
        if t.shape == "typedlist":
            elem_tag = self.api.element_tag(t.shape_elem)
            self.list_tags.add(elem_tag)
            c = "wrpPygn_bltp_icol_%s_" % elem_tag
            shape = "WRP_LIST_SHAPE(WRP_SET_TYPED_LIST, %s, &%ssq_length)" % (elem_tag, c)
            it = "wrpPygn_bltp_iterable_%s_iter" % elem_tag
            seq_methods = [(py, "wrpPygn_bltp_%s_%s_%s" % (fam, elem_tag, suffix), flags)
                           for py, fam, suffix, flags in TYPED_LIST_METHODS]
            length = c + "length"
        elif t.shape == "untypedlist":
            shape = "WRP_LIST_SHAPE(WRP_SET_EXPORTED, ilist, reinterpret_cast<lenfunc>(&wrpPye_bltp_icol_sq_length))"
            it = "wrpPye_bltp_iterable_iter"
            seq_methods = [(None, UNTYPED_LIST_METHODS, None)]
            length = "reinterpret_cast<getter>(&wrpPye_bltp_icol_length)"
        elif t.shape in ("indexer", "indexer_iterable"):
            slot = s["btp_SqGetItem"]
            if t.shape_elem.cat == "object":
                w("static PyObject* wrpPy_bltp_sq_item_%s(PyObject* s, Py_ssize_t i) { return wrp::sq_item_object(s, i, "
                  "S_%s(%d)); }" % (tag, tag, slot))
            else:
                et = self.kinds.bound(t.shape_elem)
                w("static PyObject* wrpPy_bltp_sq_item_%s(PyObject* s, Py_ssize_t i) { return wrp::sq_item(s, i, "
                  "S_%s(%d), %s); }" % (tag, tag, slot, conv_out(et)))
            shape = "[] { wrp::ShapeSlots s{}; s.sq_item = &wrpPy_bltp_sq_item_%s; return s; }()" % tag
            if t.shape == "indexer_iterable":
                it = "wrpPye_bltp_iterable_iter"
        elif t.shape == "iterable":
            it = "wrpPye_bltp_iterable_iter"
        if shape:
            w("static const wrp::ShapeSlots wrpPy_tysd_%s_%s = %s;" % (t.name, tag, shape))
            slots = "&wrpPy_tysd_%s_%s" % (t.name, tag)

        ctx = [("__enter__", "wrpPye_bltp_idisposable_enter", "METH_NOARGS"),
               ("__exit__", "wrpPye_bltp_idisposable_exit", "METH_VARARGS")] \
            if t.context else []
        table = (seq_methods + ctx) if t.context_late else (ctx + seq_methods)
        get_type = "wrapClrStruct_get_type" if t.kind == "valuetype" else "wrapClrObject_get_type"
        table += methods + [("get_type", get_type, "METH_NOARGS")] + setters + hooks
        w("static PyMethodDef wrpPy_tymd_%s_%s[] = {" % (t.name, tag))
        for py, f, flags in table:
            w("    %s" % f if py is None else "    {%s, %s, %s, nullptr}," % (c_string(py), fn(f), flags))
        w("    {nullptr, nullptr, 0, nullptr}};")
        getset = "nullptr"
        gs = ([("length", length, None, "nullptr")] if length else []) + props
        if gs:
            w("static PyGetSetDef wrpPy_typd_%s_%s[] = {" % (t.name, tag))
            for py, g, st, closure in gs:
                w("    {WRP_NAME(%s), %s, %s, nullptr, %s}," % (c_string(py), g, st or "nullptr", closure))
            w("    {nullptr, nullptr, nullptr, nullptr, nullptr}};")
            getset = "wrpPy_typd_%s_%s" % (t.name, tag)
        base = self.base_type(t)
        flags = []
        if t.kind == "valuetype":
            flags.append("wrp::kTypeStruct")
        w("extern const wrp::TypeSpec kTS_%s = {&%s, %s, %s, wrpPy_tybm_tp_new_%s, %s, wrpPy_tymd_%s_%s, %s, %s, %s, "
          "%s};" % (tag, tyds(t), c_string(t.tp_name), "&" + tyds(base) if base else "nullptr", tag, init,
                    t.name, tag, getset, slots, it, " | ".join(flags) or "0"))
        w("")

    def emit_enum(self, u, t):
        w = u.lines.append
        tag = t.native
        self.emit_host(u, t)
        w("PyTypeObject* %s = nullptr;" % enum_type_ptr(t))
        w("extern const wrp::EnumInfo kEI_%s;" % tag)
        w("namespace {")
        w("const char* const kMembers_%s[] = {%s};" % (tag, ", ".join(c_string(m.python_name) for m in t.members)))
        for h, _ in ENUM_HOOKS:
            name = "wrpPy_blts_%s_%s_000_%s_%s" % (tag, t.name, h, tag)
            if h == "cast_from":
                continue
            if h == "type_of":
                w("PyObject* %s(PyObject*, PyObject*) { return wrp::enum_type_of(kEI_%s); }" % (name, tag))
            elif h in ("as_uni_enum", "get_type"):
                w("PyObject* %s(PyObject* s, PyObject*) { return wrp::enum_%s(kEI_%s, s); }" % (name, h, tag))
            else:
                w("PyObject* %s(PyObject*, PyObject* a) { return wrp::enum_%s(kEI_%s, a); }" % (name, h, tag))
        w("PyMethodDef wrpPy_amml_%s[] = {" % tag)
        for h, flags in ENUM_HOOKS:
            name = "wrp::cast_from_method" if h == "cast_from" else "wrpPy_blts_%s_%s_000_%s_%s" % (tag, t.name, h, tag)
            py = h if h == "get_type" else "_" + h
            w("    {%s, %s, %s, nullptr}," % (c_string(py), fn(name), flags))
        w("    {nullptr, nullptr, 0, nullptr}};")
        w("}  // namespace")
        w("extern const wrp::EnumInfo kEI_%s = {%s, %s, %s, kMembers_%s, %d, &%s, wrpPy_amml_%s};"
          % (tag, c_string(t.name), c_string(t.tp_name), host_view(t), tag, len(t.members), enum_type_ptr(t), tag))
        w("PyObject* %s() { return wrp::build_enum(kEI_%s); }" % (enum_builder(t), tag))
        w("")

    # -- modules --------------------------------------------------------------------
    def module_types(self, m):
        names = [n for n, _, _ in m.enums] + [n for n, _, _, _ in m.classes]
        return [self.api.type(m.namespace + "." + n) for n in names]

    def weight(self, t):
        if t.is_enum:
            return 6 + len(t.members) // 4
        n = sum(len(x.overloads) for x in t.methods) + len(t.properties) + len(t.static_properties)
        return 12 + n

    def chunks(self, m):
        out, cur, w = [], [], 0
        for t in self.module_types(m):
            if t is None:
                continue
            cw = self.weight(t)
            if cur and w + cw > CHUNK_WEIGHT:
                out.append(cur)
                cur, w = [], 0
            cur.append(t)
            w += cw
        if cur:
            out.append(cur)
        return out

    def module_dir(self, m):
        return m.short_name if m.name != apidesc.ROOT_MODULE else "tabrix"

    def file_names(self):
        out = []
        for m in self.api.modules.values():
            d = self.module_dir(m)
            for i in range(len(self.chunks(m))):
                out.append("%s/PyHT_%s_%d.cpp" % (d, d, i + 1))
            out.append("%s/PyM_%s_%s.cpp" % (d, d, m.tag))
        return out

    def emit_module_init(self, m):
        u = Unit(self)
        w = u.lines.append
        tag = m.tag
        root = m.name == apidesc.ROOT_MODULE
        w("namespace {")
        w("PyModuleDef kDef_%s = {PyModuleDef_HEAD_INIT, %s, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};"
          % (tag, c_string(m.name)))
        children = [c for c in self.api.modules.values() if c.parent == m.name]
        if children:
            w("const PyShChildModule kChildren_%s[] = {%s};" % (
                tag, ", ".join("{%s, %s}" % (c_string(c.short_name), c.init_function) for c in children)))
        wrappers = m.wrappers or []
        if wrappers:
            w("PyTypeObject* const kWrappers_%s[] = {%s};" % (tag, ", ".join("&" + WRAPPER_TYPES[x] for x in wrappers)))
        enums = [self.api.type(m.namespace + "." + n) for n, _, _ in m.enums]
        if enums:
            w("const PyShEnumEntry kEnums_%s[] = {" % tag)
            for t in enums:
                w("    {%s, %s}," % (c_string(t.name), enum_builder(t)))
            w("};")
        classes = [self.api.type(m.namespace + "." + n) for n, _, _, _ in m.classes]
        if classes:
            w("const PyShClassEntry kClasses_%s[] = {" % tag)
            for t in classes:
                marks = t.marks()
                ifcs = ", ".join("&" + WRAPPER_TYPES[x] for x in marks) or "nullptr"
                installer = class_builder(t) if t.static_properties else "nullptr"
                w("    {%s, &%s, %s, %s, %d, {%s}, %s}," % (
                    c_string(t.name), tyds(t), u16_string(t.full_name), "true" if t.kind == "valuetype" else "false",
                    len(marks), ifcs, installer))
            w("};")

        def arr(name, items):
            return ("%s_%s, %d" % (name, tag, len(items))) if items else "nullptr, 0"

        w("const PyShModuleSpec kSpec_%s = {&kDef_%s, %s, %s, %s, %s, %s};" % (
            tag, tag, "true" if root else "false", arr("kChildren", children), arr("kWrappers", wrappers),
            arr("kEnums", enums), arr("kClasses", classes)))
        if root:
            all_types = [t for t in sorted(self.api.types.values(), key=lambda x: x.full_name) if not t.is_enum]
            w("const wrp::TypeSpec* const kAllTypes[] = {")
            for t in all_types:
                w("    &kTS_%s," % t.native)
            w("};")
        w("}  // namespace")
        w("PyObject* %s() {" % m.init_function)
        if root:
            w("    wrp::fill_types(kAllTypes, %d);" % len(all_types))
        w("    return wrp::init_module(kSpec_%s);" % tag)
        w("}")
        return u

    # -- headers -----------------------------------------------------------------------------
    def api_header(self):
        out = ["// Generated by codegen/gen_module.py from the API description; do not edit.",
               "#pragma once", "", '#include "wrp_bindings.h"', '#include "wrp_generic_pieces.h"', ""]
        w = out.append
        types = sorted(self.api.types.values(), key=lambda x: x.full_name)
        for t in types:
            if t.is_enum:
                w("extern PyTypeObject* %s;" % enum_type_ptr(t))
                w("PyObject* %s();" % enum_builder(t))
                w("wrp::HostView %s();" % host_view(t))
                continue
            w("extern PyTypeObject %s;" % tyds(t))
            w("extern const wrp::TypeInfo kTI_%s;" % t.native)
            w("extern const wrp::TypeSpec kTS_%s;" % t.native)
            w("const PyHostState& %s();" % state_fn(t))
            w("bool %s(std::string& message);" % valid_fn(t))
            w("wrp::HostView %s();" % host_view(t))
            if t.kind == "interface":
                w("int %s(PyObject* v, VariantArg* out);" % conv_in(t))
                w("PyObject* %s(const PyObjectOutArg& r);" % conv_out(t))
            elif t.kind == "valuetype":
                w("int %s(PyObject* v, VariantArg* out);" % conv_in(t))
                w("PyObject* %s(void* h);" % conv_out(t))
            else:
                w("int %s(PyObject* v, void** h);" % conv_in(t))
                w("PyObject* %s(void* h);" % conv_out(t))
            if t.static_properties:
                w("int %s();" % class_builder(t))
        for m in self.api.modules.values():
            w("PyObject* %s();" % m.init_function)
        return "\n".join(out) + "\n"

    def pieces_header(self):
        out = ["// Generated by codegen/gen_module.py; do not edit.",
               "// The per-element-tag generic pieces the bindings install, by these C names (see",
               "// api_runtime/wrp_pieces.h): code that defines one includes this header, and the link resolves",
               "// every one.",
               "#pragma once", "", '#include "wrp_pieces.h"', "", 'extern "C" {']
        w = out.append
        for tag in sorted(self.list_tags):
            w("bool wrpPygn_is_not_valid_ilist_%s(std::string& message);" % tag)
            w("bool wrpPygn_is_not_valid_icol_%s(std::string& message);" % tag)
            w("bool wrpPygn_is_not_valid_iterable_%s(std::string& message);" % tag)
            c = "wrpPygn_bltp_icol_%s_" % tag
            l = "wrpPygn_bltp_ilist_%s_" % tag
            # The exported functions, as gen_generic_lists.py defines them.
            for prefix, functions in ((c, COL_FUNCTIONS), (l, LIST_FUNCTIONS)):
                for name, signature, _ in functions:
                    w(signature.format(n=prefix + name) + ";")
            w("PyObject* wrpPygn_bltp_iterable_%s_iter(PyObject* self);" % tag)
        for tag in sorted(self.kinds.array_tags):
            w("int wrpPygn_conv_py_to_clr_array_%s(PyObject* value, VariantArg* out);" % tag)
            w("extern PyTypeObject wrpPygn_tyds_ArrayWrapper_%s;" % tag)
        w("}")
        w("")
        for tag in sorted(self.kinds.array_tags):
            w("inline int wrpPy_parr_%s(PyObject* v, VariantArg* out) {" % tag)
            w("    return wrpPygn_conv_py_to_clr_array_%s(v, out);" % tag)
            w("}")
            w("inline PyObject* wrpPy_rarr_%s(void* h) {" % tag)
            w("    return fn_conv_clr_clsobj_to_py_clsobj(h, &wrpPygn_tyds_ArrayWrapper_%s);" % tag)
            w("}")
        return "\n".join(out) + "\n"

    def types_source(self):
        out = ["// Generated by codegen/gen_module.py from the API description; do not edit.",
               "// The static type objects, whose layout is the interpreter's: compiled for each one.",
               "#include <Python.h>", ""]
        for t in sorted(self.api.types.values(), key=lambda x: x.full_name):
            if not t.is_enum:
                out.append("PyTypeObject %s;" % tyds(t))
        return "\n".join(out) + "\n"

    # -- everything -------------------------------------------------------------------------
    def run(self):
        header = ["// Generated by codegen/gen_module.py from the API description; do not edit.",
                  '#include "wrp_api.h"', ""]
        for m in self.api.modules.values():
            d = self.module_dir(m)
            for i, chunk in enumerate(self.chunks(m)):
                u = Unit(self)
                for t in chunk:
                    if t.is_enum:
                        self.emit_enum(u, t)
                    else:
                        self.emit_class(u, t)
                self.files["%s/PyHT_%s_%d.cpp" % (d, d, i + 1)] = u.text(header)
            self.files["%s/PyM_%s_%s.cpp" % (d, d, m.tag)] = self.emit_module_init(m).text(header)
        self.files["wrp_types.cpp"] = self.types_source()
        self.files["wrp_api.h"] = self.api_header()
        self.files["wrp_generic_pieces.h"] = self.pieces_header()
        return self.files


def write_if_changed(path, text):
    if os.path.isfile(path):
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return False
    d = os.path.dirname(path)
    if d and not os.path.isdir(d):
        os.makedirs(d)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--api", default=None, help="API description folder (default: api/ beside codegen/)")
    ap.add_argument("--out", default=None, help="folder to write the sources into")
    ap.add_argument("--list", action="store_true", help="print the names of the sources")
    args = ap.parse_args(argv[1:])
    try:
        api = apidesc.load(args.api)
    except apidesc.ApiError as e:
        print(e, file=sys.stderr)
        return 1
    gen = Generator(api)
    if args.list:
        for name in gen.file_names():
            print(name)
        return 0
    if not args.out:
        ap.error("--out or --list is required")
    try:
        files = gen.run()
    except GenError as e:
        print("gen_module: %s" % e, file=sys.stderr)
        return 1
    expected = set(gen.file_names()) | {"wrp_api.h", "wrp_generic_pieces.h", "wrp_types.cpp"}
    if set(files) != expected:
        print("gen_module: sources differ from --list", file=sys.stderr)
        return 1
    changed = 0
    for name, text in sorted(files.items()):
        if write_if_changed(os.path.join(args.out, name), text):
            changed += 1
    print("gen_module: %d sources, %d written" % (len(files), changed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
