"""Loader, derivation rules and consistency checks of the API description.

The description lives under api/ (format: api/README.md):

    api/<Namespace>.api           types of one CLR namespace
    api/<Namespace>/*.api         fragments of the same namespace, merged
    api/modules.lst               module tree and registration lists
    api/modules/*.lst             fragments of the module lists, merged
    api/elements.lst              element tags of the generic pieces
    api/pending.lst, api/pending/*.lst
                                  referenced types not yet described
    api/engine.lst                delegates the engine bridge stands behind, by type

Standard library only; runs on Python 3.6 and later.

    python3 codegen/apidesc.py check [API_DIR]        all checks, one line per problem
    python3 codegen/apidesc.py show NAME [API_DIR]    derived data of one type
    python3 codegen/apidesc.py engine [API_DIR]       the types the engine stands behind
"""

import keyword
import os
import re
import sys

# ---------------------------------------------------------------------------
# Vocabulary

TYPE_KINDS = ("class", "abstract", "static", "interface", "valuetype", "enum")

SCALARS = (
    "Boolean", "Byte", "SByte", "Int16", "UInt16", "Int32", "UInt32", "Int64",
    "UInt64", "Single", "Double", "Decimal", "Char", "String", "DateTime",
    "TimeSpan", "Guid",
)
# Untyped interop kinds (the "SiApi" wrappers of the interop assembly).
UNTYPED = (
    "Stream", "ArrayList", "ICollection", "IList", "IEnumerable", "IEnumerator",
    "IDisposable", "Array",
)
# Value types of the pictora package.
PICTORA = ("Color", "Size", "PointF", "ImageFormat", "PrinterSettings", "PrintPageEventArgs")

# Prefix word of a bound kind -> type kinds it may name.
BOUND_PREFIXES = {
    "class": ("class", "abstract", "static"),
    "interface": ("interface",),
    "enum": ("enum",),
    "valuetype": ("valuetype",),
}

SHAPES = ("typedlist", "untypedlist", "indexer", "indexer_iterable", "iterable")
WRAPPERS = ("_IterableWrapper", "_IColWrapper", "_IListWrapper", "_IDisposableWrapper")
UNTYPED_DEPS = ("colbase", "ilist", "icollection", "iterable", "idisposable")

CLASS_BUILTINS = ("btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable")
INTERFACE_BUILTINS = ("btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable")
ENUM_BUILTINS = ("btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_AsUniEnum",
                 "btp_CastAs", "btp_IsAssignable", "btp_GetType")

TYPED_LIST_METHODS = ("extend", "insert", "pop", "index", "count", "sort", "reverse", "copy",
                      "append", "remove", "clear", "contains")
UNTYPED_LIST_METHODS = ("append", "insert", "extend", "remove", "pop", "clear", "index", "count",
                        "contains", "sort", "reverse", "copy")
HOOKS = ("_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable")

ELEMENT_CATEGORIES = ("class", "interface", "valuetype", "enum", "string", "object", "boolean",
                      "int32", "single", "double", "color", "point", "array")
ELEMENT_GROUPS = "ABCDE"

ROOT_NAMESPACE = "Orvane.Tabrix"
ROOT_MODULE = "orvane.tabrix"

_TAG = re.compile(r"^[0-9A-F]{8}$")
_IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
_QUALIFIED = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*$")
_KEYWORD = re.compile(r"^[a-z_][a-z0-9_]*$")


class ApiError(Exception):
    """Malformed description; the message holds one 'file:line: text' line per problem."""

    def __init__(self, problems):
        self.problems = list(problems)
        Exception.__init__(self, "\n".join(self.problems))


class Where(object):
    __slots__ = ("path", "line")

    def __init__(self, path, line):
        self.path = path
        self.line = line

    def __str__(self):
        return "%s:%d" % (self.path, self.line)


class EngineEntry(object):
    """One delegate line of api/engine.lst: mark "" (the engine stands behind it), "default" (the
    bridge calls its generated default), "plain" (the plain object model answers it, for `reason`)
    or "not kept" (the engine's getter of a collection it keeps no model of: `reason` says what, in
    words, it does not keep)."""
    __slots__ = ("name", "where", "mark", "reason")

    def __init__(self, name, where, mark, reason=None):
        self.name = name
        self.where = where
        self.mark = mark
        self.reason = reason

    @property
    def typed(self):
        """Whether the generator writes a typed name for it (the bridge registers or calls it)."""
        return self.mark != "plain"


# ---------------------------------------------------------------------------
# Naming rules

def split_words(name):
    """Word split of a CLR name: '_' separates; breaks at lower->Upper, before an
    upper-case letter that follows an upper-case letter or digit and precedes a
    lower-case letter, and before a digit run that follows a lower-case letter
    and does not end the name."""
    words = []
    n = len(name)
    cur = ""
    for i, c in enumerate(name):
        if c == "_":
            if cur:
                words.append(cur)
            cur = ""
            continue
        prev = name[i - 1] if i > 0 else ""
        nxt = name[i + 1] if i + 1 < n else ""
        brk = False
        if cur:
            if c.isupper() and prev.islower():
                brk = True
            elif c.isupper() and nxt.islower() and (prev.isupper() or prev.isdigit()):
                brk = True
            elif c.isdigit() and prev.islower():
                j = i
                while j < n and name[j].isdigit():
                    j += 1
                if j < n:
                    brk = True
        if brk:
            words.append(cur)
            cur = ""
        cur += c
    if cur:
        words.append(cur)
    return words


def member_python_name(clr_name):
    return "_".join(w.lower() for w in split_words(clr_name))


def enum_member_python_name(clr_name):
    return "_".join(w.upper() for w in split_words(clr_name))


def interop_class_name(namespace, simple_name, interop_tag):
    prefix = ".".join("WrpNs_" + part for part in namespace.split("."))
    return "%s.WrpCs_%s_%s" % (prefix, simple_name[:8], interop_tag)


def module_name(namespace):
    """Python module of a CLR namespace: orvane.tabrix plus the lower-cased components below it."""
    if namespace == ROOT_NAMESPACE:
        return ROOT_MODULE
    if not namespace.startswith(ROOT_NAMESPACE + "."):
        raise ValueError("namespace %r is not below %s" % (namespace, ROOT_NAMESPACE))
    rest = namespace[len(ROOT_NAMESPACE) + 1:]
    return ROOT_MODULE + "." + ".".join(p.lower() for p in rest.split("."))


def ordinal_key(text):
    """Ordinal (code unit by code unit) order of a CLR string."""
    return text.encode("utf-16-be")


# ---------------------------------------------------------------------------
# Object model

class Kind(object):
    """One value kind.

    cat: 'void', 'scalar', 'bytes', 'object', 'untyped', 'pictora', 'bound', 'array', 'ref'.
    name: the scalar, untyped or pictora name; for 'bound' the prefix word
          ('class', 'interface', 'enum', 'valuetype').
    ref: full CLR name of the bound type ('bound' only).
    elem: inner kind of 'array' and 'ref'.
    """
    __slots__ = ("cat", "name", "ref", "elem")

    def __init__(self, cat, name=None, ref=None, elem=None):
        self.cat = cat
        self.name = name
        self.ref = ref
        self.elem = elem

    def __str__(self):
        if self.cat == "bound":
            return "%s %s" % (self.name, self.ref)
        if self.cat == "array":
            return str(self.elem) + "[]"
        if self.cat == "ref":
            return "ref " + str(self.elem)
        if self.cat == "bytes":
            return "Byte[]"
        if self.cat == "object":
            return "Object"
        if self.cat == "void":
            return "void"
        return self.name

    __repr__ = __str__

    def __eq__(self, other):
        return isinstance(other, Kind) and str(self) == str(other)

    def __hash__(self):
        return hash(str(self))

    def walk(self):
        """This kind and its inner kinds."""
        k = self
        while k is not None:
            yield k
            k = k.elem

    def element_clr_name(self):
        """Full CLR name of this kind as an array element, or None when it has none."""
        if self.cat == "bound":
            return self.ref
        if self.cat == "scalar":
            return "System." + self.name
        if self.cat == "object":
            return "System.Object"
        if self.cat == "pictora" and self.name in ("Color", "PointF", "Size"):
            return "System.Drawing." + self.name
        if self.cat == "array":
            inner = self.elem.element_clr_name()
            return None if inner is None else inner + "[]"
        return None


class Param(object):
    __slots__ = ("keyword", "kind", "where")

    def __init__(self, keyword, kind, where):
        self.keyword = keyword
        self.kind = kind
        self.where = where


class Overload(object):
    __slots__ = ("params", "result", "where")

    def __init__(self, params, result, where):
        self.params = params
        self.result = result
        self.where = where


class Method(object):
    def __init__(self, clr, static, where):
        self.clr = clr
        self.static = static
        self.overloads = []
        self.py_override = None
        self.hides = False
        self.where = where

    @property
    def python_name(self):
        return self.py_override or member_python_name(self.clr)

    @property
    def is_group(self):
        return len(self.overloads) >= 2 or self.hides


class Property(object):
    def __init__(self, clr, kind, writable, static, py_override, where):
        self.clr = clr
        self.kind = kind
        self.writable = writable
        self.static = static
        self.py_override = py_override
        self.where = where

    @property
    def python_name(self):
        return self.py_override or member_python_name(self.clr)


class EnumMember(object):
    def __init__(self, clr, value, py_override, where):
        self.clr = clr
        self.value = value
        self.py_override = py_override
        self.where = where

    @property
    def python_name(self):
        return self.py_override or enum_member_python_name(self.clr)


class ApiType(object):
    def __init__(self, kind, namespace, name, where):
        self.kind = kind
        self.namespace = namespace
        self.name = name
        self.where = where
        self.native = None
        self.interop = None
        self.interop_class_stated = None
        self.base = None
        self.shape = None
        self.shape_elem = None
        self.context = False
        self.context_late = False
        self.marks_stated = None
        self.deps_stated = None
        self.delegates_stated = None
        self.binding_stated = None
        self.flags = False
        self.ctors = []
        self.methods = []
        self.properties = []
        self.static_properties = []
        self.members = []

    # names -----------------------------------------------------------------
    @property
    def full_name(self):
        return self.namespace + "." + self.name

    @property
    def module(self):
        return module_name(self.namespace)

    @property
    def tp_name(self):
        return self.module + "." + self.name

    @property
    def interop_class(self):
        return interop_class_name(self.namespace, self.name, self.interop)

    @property
    def host_class(self):
        return "PyHost_cs_%s_%s" % (self.native, self.name)

    @property
    def is_enum(self):
        return self.kind == "enum"

    @property
    def has_indexer(self):
        return self.shape in ("indexer", "indexer_iterable")

    # binding ---------------------------------------------------------------
    def derived_delegates(self):
        """Delegate names in the order of the binding rule."""
        out = []
        if self.is_enum:
            out.extend("getsa_" + m.clr for m in self.members)
            out.extend(ENUM_BUILTINS)
            return out
        for i in range(len(self.ctors)):
            out.append("ctor_%03d_%s" % (i, self.name))
        groups = [m for m in self.methods if len(m.overloads) >= 2]
        singles = [m for m in self.methods if len(m.overloads) == 1]
        for m in groups:
            out.extend("call_%03d_%s" % (i, m.clr) for i in range(len(m.overloads)))
        for m in singles:
            out.append("call_000_" + m.clr)
        for p in self.properties:
            out.append("get_" + p.clr)
            if p.writable:
                out.append("set_" + p.clr)
        for p in self.static_properties:
            out.append("getsa_" + p.clr)
            if p.writable:
                out.append("setsa_" + p.clr)
        if self.has_indexer:
            out.append("btp_SqGetItem")
        out.extend(INTERFACE_BUILTINS if self.kind == "interface" else CLASS_BUILTINS)
        return out

    def delegates(self):
        """The host's slots in binding order: the stated order where one is recorded."""
        if self.binding_stated is not None:
            return list(self.binding_stated)
        return self.derived_delegates()

    # type object -----------------------------------------------------------
    def derived_marks(self):
        marks = []
        if self.shape == "typedlist":
            marks = ["_IterableWrapper", "_IColWrapper"]
        elif self.shape == "untypedlist":
            marks = ["_IListWrapper", "_IColWrapper", "_IterableWrapper"]
        elif self.shape in ("indexer_iterable", "iterable"):
            marks = ["_IterableWrapper"]
        if self.context:
            marks.append("_IDisposableWrapper")
        return marks

    def marks(self):
        return list(self.marks_stated) if self.marks_stated is not None else self.derived_marks()

    @property
    def host_mark(self):
        return "Ellipsis" if self.kind == "valuetype" else "None"

    @property
    def constructible(self):
        return bool(self.ctors)

    @property
    def groups(self):
        return [m for m in self.methods if m.is_group]

    @property
    def singles(self):
        return [m for m in self.methods if not m.is_group]

    def method_table(self):
        """Python names of the method table, in order."""
        seq = []
        if self.shape == "typedlist":
            seq = list(TYPED_LIST_METHODS)
        elif self.shape == "untypedlist":
            seq = list(UNTYPED_LIST_METHODS)
        ctx = ["__enter__", "__exit__"] if self.context else []
        out = seq + ctx if self.context_late else ctx + seq
        out += [m.python_name for m in self.groups]
        out += [m.python_name for m in self.singles]
        out.append("get_type")
        out += ["set_" + p.python_name for p in self.static_properties if p.writable]
        out += list(HOOKS)
        return out

    def property_table(self):
        out = ["length"] if self.shape in ("typedlist", "untypedlist") else []
        return out + [p.python_name for p in self.properties]

    def referenced(self):
        """(full CLR name, prefix word or None, Where) of every bound type this type names."""
        refs = []
        if self.base:
            refs.append((self.base, "class", self.where))
        kinds = []
        if self.shape_elem is not None:
            kinds.append((self.shape_elem, self.where))
        for o in self.ctors:
            kinds.extend((p.kind, p.where) for p in o.params)
        for m in self.methods:
            for o in m.overloads:
                kinds.extend((p.kind, p.where) for p in o.params)
                kinds.append((o.result, o.where))
        for p in self.properties + self.static_properties:
            kinds.append((p.kind, p.where))
        for k, where in kinds:
            for part in k.walk():
                if part.cat == "bound":
                    refs.append((part.ref, part.name, where))
        for d in self.deps_stated or ():
            if d.startswith("type:"):
                refs.append((d[5:], None, self.where))
        return refs


class Module(object):
    def __init__(self, name, tag, namespace, marks_listed, where):
        self.name = name
        self.tag = tag
        self.namespace = namespace
        self.marks_listed = marks_listed
        self.where = where
        self.wrappers = None
        self.enums = []      # [(name, unsorted, Where)]
        self.classes = []    # [(name, unsorted, marks or None, Where)]

    @property
    def parent(self):
        return self.name.rsplit(".", 1)[0] if self.name != ROOT_MODULE else None

    @property
    def short_name(self):
        return self.name.rsplit(".", 1)[1]

    @property
    def init_function(self):
        return "wrpPy_mlit_%s_%s" % (self.tag, self.short_name)


class Element(object):
    def __init__(self, tag, clr_name, category, group, where):
        self.tag = tag
        self.clr_name = clr_name
        self.category = category
        self.group = group
        self.where = where

    @property
    def is_system(self):
        return self.clr_name.startswith("System.")

    # kinds of generic piece per group
    @property
    def has_list(self):          # typed list and collection hosts
        return self.group in "AB"

    @property
    def has_iterable(self):      # typed enumerable, enumerator and _IterWrapper_<T>
        return self.group in "ABCE"

    @property
    def has_full_array(self):    # _ArrayWrapper_<T>
        return self.group in "BCE"

    @property
    def has_converter(self):     # array argument converter and the two readers
        return self.group in "ABCD"


# ---------------------------------------------------------------------------
# Parsing

def _strip_comment(line):
    i = line.find("#")
    return (line[:i] if i >= 0 else line).strip()


def _resolve(name, namespace):
    return name if "." in name else namespace + "." + name


class _Parser(object):
    def __init__(self):
        self.problems = []

    def error(self, where, msg):
        self.problems.append("%s: %s" % (where, msg))

    # kinds -----------------------------------------------------------------
    def kind(self, text, namespace, where, result=False, param=False):
        t = " ".join(text.split())
        if not t:
            self.error(where, "missing kind")
            return None
        if t.startswith("ref "):
            if not param:
                self.error(where, "'ref' is allowed on parameters only: %r" % text)
                return None
            inner = self.kind(t[4:], namespace, where)
            return None if inner is None else Kind("ref", elem=inner)
        if t == "void":
            if not result:
                self.error(where, "'void' is allowed as a result only")
                return None
            return Kind("void")
        dims = 0
        while t.endswith("[]"):
            t = t[:-2].rstrip()
            dims += 1
        parts = t.split(" ")
        k = None
        if len(parts) == 2 and parts[0] in BOUND_PREFIXES:
            if not _QUALIFIED.match(parts[1]):
                self.error(where, "bad type name %r" % parts[1])
                return None
            k = Kind("bound", name=parts[0], ref=_resolve(parts[1], namespace))
        elif len(parts) == 1:
            word = parts[0]
            if word == "Byte" and dims:
                k = Kind("bytes")
                dims -= 1
            elif word in SCALARS:
                k = Kind("scalar", name=word)
            elif word == "Object":
                k = Kind("object")
            elif word in UNTYPED:
                k = Kind("untyped", name=word)
            elif word in PICTORA:
                k = Kind("pictora", name=word)
        if k is None:
            self.error(where, "unknown kind %r (vocabulary: api/README.md)" % text.strip())
            return None
        for _ in range(dims):
            k = Kind("array", elem=k)
        return k

    def params(self, text, namespace, where):
        text = text.strip()
        if not text:
            return []
        out = []
        for piece in text.split(","):
            if ":" not in piece:
                self.error(where, "parameter %r: expected 'keyword: Kind'" % piece.strip())
                continue
            kw, kind_text = piece.split(":", 1)
            kw = kw.strip()
            if not _KEYWORD.match(kw):
                self.error(where, "bad keyword %r" % kw)
                continue
            k = self.kind(kind_text, namespace, where, param=True)
            if k is not None:
                out.append(Param(kw, k, where))
        return out

    @staticmethod
    def trailing_options(words, allowed):
        """Strip trailing option words from a token list; returns (rest, options dict)."""
        opts = {}
        changed = True
        while changed and words:
            changed = False
            if len(words) >= 2 and words[-2] == "py" and "py" in allowed and "py" not in opts:
                opts["py"] = words[-1]
                words = words[:-2]
                changed = True
            elif words[-1] in allowed and words[-1] != "py" and words[-1] not in opts:
                opts[words[-1]] = True
                words = words[:-1]
                changed = True
        return words, opts

    # .api files ------------------------------------------------------------
    def api_file(self, path, namespace, types):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        seen_ns = False
        cur = None
        for no, raw in enumerate(lines, 1):
            where = Where(path, no)
            line = _strip_comment(raw)
            if not line:
                continue
            word = line.split()[0]
            if cur is None:
                if word == "namespace":
                    parts = line.split()
                    if len(parts) != 2 or parts[1] != namespace:
                        self.error(where, "namespace line must read 'namespace %s'" % namespace)
                    seen_ns = True
                    continue
                if not seen_ns:
                    self.error(where, "file must start with 'namespace %s'" % namespace)
                    seen_ns = True
                if word in TYPE_KINDS:
                    parts = line.split()
                    opts = parts[2:]
                    if len(parts) < 2 or not _IDENT.match(parts[1]):
                        self.error(where, "expected '<kind> <SimpleName>'")
                        continue
                    cur = ApiType(word, namespace, parts[1], where)
                    for o in opts:
                        if o == "flags" and word == "enum":
                            cur.flags = True
                        else:
                            self.error(where, "unknown type option %r" % o)
                    continue
                self.error(where, "expected a type header (%s) or 'namespace', got %r"
                           % (", ".join(TYPE_KINDS), word))
                continue
            if word == "end" and line == "end":
                self.finish_type(cur, types)
                cur = None
                continue
            if word in TYPE_KINDS and len(line.split()) == 2 and line.split()[1][:1].isupper():
                self.error(where, "type %s not closed with 'end' before this header" % cur.name)
                self.finish_type(cur, types)
                cur = None
                continue
            self.type_line(cur, line, where)
        if cur is not None:
            self.error(cur.where, "type %s not closed with 'end'" % cur.name)
            self.finish_type(cur, types)

    def tag(self, t, where, field, value):
        if not _TAG.match(value):
            self.error(where, "%s: expected eight upper-case hex digits, got %r" % (field, value))
            return None
        return value

    def type_line(self, t, line, where):
        parts = line.split()
        word = parts[0]
        rest = line[len(word):].strip()
        ns = t.namespace

        def once(attr, value):
            if getattr(t, attr) not in (None, False):
                self.error(where, "%s given twice" % word)
            setattr(t, attr, value)

        if word in ("native", "interop"):
            if len(parts) != 2:
                self.error(where, "expected '%s <TAG>'" % word)
                return
            v = self.tag(t, where, word, parts[1])
            if v:
                once(word, v)
        elif word == "interop_class":
            once("interop_class_stated", rest.strip('"'))
        elif word == "base":
            if t.kind == "enum" or len(parts) != 2 or not _QUALIFIED.match(parts[1]):
                self.error(where, "expected 'base <TypeName>' (not on enumerations)")
                return
            once("base", _resolve(parts[1], ns))
        elif word == "shape":
            if len(parts) < 2 or parts[1] not in SHAPES:
                self.error(where, "expected 'shape <%s> [Kind]'" % "|".join(SHAPES))
                return
            shape = parts[1]
            elem = None
            elem_text = " ".join(parts[2:])
            if shape in ("typedlist", "indexer", "indexer_iterable"):
                elem = self.kind(elem_text, ns, where)
                if elem is None:
                    return
                if shape == "typedlist" and not (elem.cat == "bound" and elem.name == "class"):
                    self.error(where, "a typed list holds a class element: 'shape typedlist class <Name>'")
                if shape != "typedlist" and not (elem.cat == "object" or
                                                 (elem.cat == "bound" and elem.name == "class")):
                    self.error(where, "an indexer returns 'class <Name>' or 'Object'")
            elif elem_text:
                self.error(where, "shape %s takes no element kind" % shape)
            once("shape", shape)
            t.shape_elem = elem
        elif word == "context":
            if rest not in ("", "late"):
                self.error(where, "expected 'context' or 'context late'")
            once("context", True)
            t.context_late = rest == "late"
        elif word == "marks":
            names = parts[1:]
            if names == ["none"]:
                names = []
            for n in names:
                if n not in WRAPPERS:
                    self.error(where, "unknown mark %r (one of %s)" % (n, ", ".join(WRAPPERS)))
            if t.marks_stated is not None:
                self.error(where, "marks given twice")
            t.marks_stated = names
        elif word == "deps":
            names = parts[1:]
            if names == ["none"]:
                names = []
            out = []
            for n in names:
                if n == "base" or n in UNTYPED_DEPS:
                    out.append(n)
                elif re.match(r"^(ilist|icol|iterable):[0-9A-F]{8}$", n):
                    out.append(n)
                elif n.startswith("type:") and _QUALIFIED.match(n[5:]):
                    out.append("type:" + _resolve(n[5:], ns))
                else:
                    self.error(where, "unknown dependency %r" % n)
            if t.deps_stated is not None:
                self.error(where, "deps given twice")
            t.deps_stated = out
        elif word == "delegates":
            if len(parts) != 2 or not (parts[1].isdigit() or parts[1] == "unstated"):
                self.error(where, "expected 'delegates <count>' or 'delegates unstated'")
                return
            once("delegates_stated", int(parts[1]) if parts[1].isdigit() else "unstated")
        elif word == "binding":
            if t.binding_stated is None:
                t.binding_stated = []
            for n in parts[1:]:
                if not _IDENT.match(n):
                    self.error(where, "bad delegate name %r" % n)
                t.binding_stated.append(n)
        elif word == "ctor":
            if t.kind in ("enum", "static", "interface", "abstract"):
                self.error(where, "a %s type has no constructors" % t.kind)
                return
            m = re.match(r"^ctor\s*\((.*)\)$", line)
            if not m:
                self.error(where, "expected 'ctor (keyword: Kind, ...)'")
                return
            t.ctors.append(Overload(self.params(m.group(1), ns, where), None, where))
        elif word in ("method", "property", "static"):
            self.member_line(t, line, where)
        elif word == "member":
            self.enum_member_line(t, parts, where)
        else:
            self.error(where, "unknown line %r in type %s" % (word, t.name))

    def member_line(self, t, line, where):
        if t.kind == "enum":
            self.error(where, "an enumeration holds 'member' lines only")
            return
        static = False
        body = line
        if body.startswith("static "):
            static = True
            body = body[len("static "):].lstrip()
        if t.kind == "static" and not static:
            self.error(where, "every member of a static class is static")
        if t.kind == "interface" and static:
            self.error(where, "an interface has no static members")
        ns = t.namespace
        m = re.match(r"^method\s+(\w+)\s*\((.*)\)\s*->\s*(.+)$", body)
        if m:
            clr, ptext, rtext = m.groups()
            words, opts = self.trailing_options(rtext.split(), ("py", "hides"))
            result = self.kind(" ".join(words), ns, where, result=True)
            params = self.params(ptext, ns, where)
            if result is None:
                return
            meth = t.methods[-1] if t.methods and t.methods[-1].clr == clr else None
            if meth is None:
                if any(x.clr == clr for x in t.methods):
                    self.error(where, "overloads of %s must stand on consecutive lines" % clr)
                    return
                meth = Method(clr, static, where)
                t.methods.append(meth)
            elif meth.static != static:
                self.error(where, "overloads of %s differ in the static flag" % clr)
            if "py" in opts:
                if meth.py_override not in (None, opts["py"]):
                    self.error(where, "overloads of %s give different Python names" % clr)
                meth.py_override = opts["py"]
            if opts.get("hides"):
                meth.hides = True
            meth.overloads.append(Overload(params, result, where))
            return
        m = re.match(r"^property\s+(\w+)\s*:\s*(.+)$", body)
        if m:
            clr, ktext = m.groups()
            words, opts = self.trailing_options(ktext.split(), ("py", "rw"))
            k = self.kind(" ".join(words), ns, where)
            if k is None:
                return
            prop = Property(clr, k, bool(opts.get("rw")), static, opts.get("py"), where)
            lst = t.static_properties if static else t.properties
            if any(p.clr == clr for p in lst):
                self.error(where, "property %s given twice" % clr)
                return
            lst.append(prop)
            return
        self.error(where, "expected '[static] method Name (params) -> Kind' or "
                          "'[static] property Name: Kind [rw]'")

    def enum_member_line(self, t, parts, where):
        if t.kind != "enum":
            self.error(where, "'member' lines belong to enumerations")
            return
        words, opts = self.trailing_options(parts[1:], ("py",))
        if len(words) != 2 or not _IDENT.match(words[0]):
            self.error(where, "expected 'member <ClrName> <value> [py NAME]'")
            return
        try:
            value = int(words[1], 0)
        except ValueError:
            self.error(where, "bad value %r" % words[1])
            return
        if any(x.clr == words[0] for x in t.members):
            self.error(where, "member %s given twice" % words[0])
            return
        t.members.append(EnumMember(words[0], value, opts.get("py"), where))

    def finish_type(self, t, types):
        w = t.where
        for field in ("native", "interop"):
            if getattr(t, field) is None:
                self.error(w, "%s: '%s <TAG>' missing" % (t.name, field))
        if t.delegates_stated is None:
            self.error(w, "%s: 'delegates <count>' missing (or 'delegates unstated')" % t.name)
        if t.is_enum and not t.members:
            self.error(w, "%s: enumeration without members" % t.name)
        if t.context and t.kind not in ("class", "abstract"):
            self.error(w, "%s: only classes are context managers" % t.name)
        if t.shape and t.kind not in ("class", "abstract", "interface"):
            self.error(w, "%s: a %s type has no sequence shape" % (t.name, t.kind))
        if t.interop and t.interop_class_stated is not None and t.interop_class_stated != t.interop_class:
            self.error(w, "%s: interop_class %r does not follow the rule (%r)"
                       % (t.name, t.interop_class_stated, t.interop_class))
        full = t.full_name
        if full in types:
            self.error(w, "%s described twice (first at %s)" % (full, types[full].where))
            return
        types[full] = t

    # modules.lst -----------------------------------------------------------
    def modules_file(self, path, modules):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        cur = None
        for no, raw in enumerate(lines, 1):
            where = Where(path, no)
            line = _strip_comment(raw)
            if not line:
                continue
            parts = line.split()
            word = parts[0]
            if word == "module":
                if len(parts) not in (4, 5) or (len(parts) == 5 and parts[4] != "marks"):
                    self.error(where, "expected 'module <python.name> <TAG> <Clr.Namespace> [marks]'")
                    cur = None
                    continue
                name, tag, ns = parts[1:4]
                marks_listed = len(parts) == 5
                self.tag(None, where, "module tag", tag)
                if name in modules:
                    old = modules[name]
                    if (old.tag, old.namespace) != (tag, ns):
                        self.error(where, "module %s repeated with other tag or namespace" % name)
                    old.marks_listed = old.marks_listed or marks_listed
                    cur = old
                else:
                    cur = Module(name, tag, ns, marks_listed, where)
                    modules[name] = cur
                continue
            if cur is None:
                self.error(where, "line outside a 'module' block")
                continue
            if word == "wrappers":
                for n in parts[1:]:
                    if n not in WRAPPERS:
                        self.error(where, "unknown wrapper %r" % n)
                if cur.wrappers is not None:
                    self.error(where, "wrappers given twice for %s" % cur.name)
                cur.wrappers = parts[1:]
            elif word in ("enum", "class"):
                if len(parts) < 2 or not _IDENT.match(parts[1]):
                    self.error(where, "expected '%s <Name> [unsorted]'" % word)
                    continue
                opts = parts[2:]
                unsorted = False
                marks = None
                if opts and opts[0] == "unsorted":
                    unsorted = True
                    opts = opts[1:]
                if opts:
                    if word == "class" and opts[0] == "marks":
                        marks = opts[1:]
                        for n in marks:
                            if n not in WRAPPERS:
                                self.error(where, "unknown mark %r" % n)
                    else:
                        self.error(where, "unknown options %r" % " ".join(opts))
                if word == "enum":
                    cur.enums.append((parts[1], unsorted, where))
                else:
                    cur.classes.append((parts[1], unsorted, marks, where))
            else:
                self.error(where, "unknown line %r" % word)

    # elements.lst ----------------------------------------------------------
    def elements_file(self, path, elements, slots):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for no, raw in enumerate(lines, 1):
            where = Where(path, no)
            line = _strip_comment(raw)
            if not line:
                continue
            parts = line.split()
            if parts[0] == "elem":
                if len(parts) != 5:
                    self.error(where, "expected 'elem <TAG> <CLR name> <category> <group>'")
                    continue
                tag, name, cat, group = parts[1:]
                if not self.tag(None, where, "element tag", tag):
                    continue
                if cat not in ELEMENT_CATEGORIES:
                    self.error(where, "unknown category %r" % cat)
                    continue
                if len(group) != 1 or group not in ELEMENT_GROUPS:
                    self.error(where, "group must be one of A B C D E")
                    continue
                if tag in elements:
                    self.error(where, "element tag %s given twice" % tag)
                    continue
                elements[tag] = Element(tag, name, cat, group, where)
            elif parts[0] == "slot":
                if len(parts) != 2 or not _TAG.match(parts[1]):
                    self.error(where, "expected 'slot <TAG>'")
                    continue
                slots.append((parts[1], where))
            else:
                self.error(where, "unknown line %r" % parts[0])

    def pending_file(self, path, pending):
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for no, raw in enumerate(lines, 1):
            line = _strip_comment(raw)
            if not line:
                continue
            if not _QUALIFIED.match(line) or "." not in line:
                self.error(Where(path, no), "expected one full CLR type name per line")
                continue
            pending.setdefault(line, Where(path, no))

    def engine_file(self, path, engine):
        """A type line (a full CLR name at the start of the line), then its delegates indented, each
        marked 'default' where the bridge only calls the generated default, or 'plain model: <reason>'
        where the plain object model answers it."""
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        current = None
        for no, raw in enumerate(lines, 1):
            line = _strip_comment(raw)
            if not line:
                continue
            where = Where(path, no)
            if not raw[:1].isspace():
                if not _QUALIFIED.match(line) or "." not in line or line in engine:
                    self.error(where, "expected a full CLR type name, listed once")
                    current = None
                    continue
                current = engine[line] = ([], where)
                continue
            words = line.split(None, 1)
            mark = words[1].strip() if len(words) > 1 else ""
            marked = re.match(r"^(plain model|not kept):\s*(\S.*)$", mark)
            if current is None or not _IDENT.match(words[0]) or (mark not in ("", "default") and not marked):
                self.error(where, "expected one delegate name, indented under its type, and 'default' for one "
                                  "the bridge calls but does not stand behind, 'plain model: <reason>', or "
                                  "'not kept: <what>' for the getter of a collection the engine keeps no model of")
            elif marked:
                current[0].append(EngineEntry(words[0], where, "plain" if marked.group(1) == "plain model"
                                              else "not kept", marked.group(2)))
            else:
                current[0].append(EngineEntry(words[0], where, mark))


# ---------------------------------------------------------------------------
# The whole description

class Api(object):
    def __init__(self, root):
        self.root = root
        self.types = {}          # full CLR name -> ApiType
        self.modules = {}        # python module name -> Module, in tree order
        self.elements = {}       # element tag -> Element
        self.slots = []          # [(tag, Where)]: generic callback slots 0..n-1
        self.pending_listed = {}  # full CLR name -> Where
        # full CLR name -> ([EngineEntry], Where): the delegates of the types the engine stands
        # behind: backed, the defaults the bridge calls, and the plain model's
        self.engine = {}

    # lookups ---------------------------------------------------------------
    def type(self, name):
        return self.types.get(name)

    def namespaces(self):
        return sorted(set(t.namespace for t in self.types.values()))

    def types_of(self, namespace):
        return [t for t in self.types.values() if t.namespace == namespace]

    def module_of(self, namespace):
        for m in self.modules.values():
            if m.namespace == namespace:
                return m
        return None

    def registered_names(self):
        """Full CLR names that the module lists register."""
        out = {}
        for m in self.modules.values():
            for name, _, where in m.enums:
                out[m.namespace + "." + name] = ("enum", where)
            for name, _, _, where in m.classes:
                out[m.namespace + "." + name] = ("class", where)
        return out

    def pending(self):
        """Names known to exist but not described yet."""
        names = set(self.pending_listed)
        names.update(n for n in self.registered_names() if n not in self.types)
        return names

    def element_by_name(self, clr_name):
        for e in self.elements.values():
            if e.clr_name == clr_name:
                return e
        return None

    def element_tag(self, kind):
        """Element tag of an array element kind, or None when unknown."""
        if kind.cat == "bound":
            t = self.types.get(kind.ref)
            if t is not None:
                return t.interop
        name = kind.element_clr_name()
        e = self.element_by_name(name) if name else None
        return e.tag if e else None

    def deps(self, t):
        """Validity dependencies of a type, in order."""
        if t.deps_stated is not None:
            return list(t.deps_stated)
        out = []
        if t.base:
            out.append("base")
        if t.shape == "typedlist":
            tag = self.element_tag(t.shape_elem) or "?"
            out += ["ilist:" + tag, "icol:" + tag, "iterable:" + tag]
        elif t.shape == "untypedlist":
            out += ["colbase", "ilist", "icollection", "iterable"]
        elif t.shape in ("indexer_iterable", "iterable"):
            out.append("iterable")
        if t.context:
            out.append("idisposable")
        return out

    def base_chain(self, t):
        seen = []
        cur = t
        while cur is not None and cur.base:
            cur = self.types.get(cur.base)
            if cur is None or cur in seen:
                break
            seen.append(cur)
        return seen


def load(root=None):
    """Load the description under `root` (default: the api/ folder beside codegen/).
    Raises ApiError listing every malformed line."""
    if root is None:
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "api")
    root = os.path.normpath(root)
    p = _Parser()
    api = Api(root)
    names = sorted(os.listdir(root)) if os.path.isdir(root) else []
    for n in names:
        path = os.path.join(root, n)
        if n.endswith(".api") and os.path.isfile(path):
            p.api_file(path, n[:-4], api.types)
        elif os.path.isdir(path) and _QUALIFIED.match(n) and n.startswith(ROOT_NAMESPACE):
            for f in sorted(os.listdir(path)):
                if f.endswith(".api"):
                    p.api_file(os.path.join(path, f), n, api.types)
    for ns in set(t.namespace for t in api.types.values()):
        try:
            module_name(ns)
        except ValueError as e:
            p.error(Where(os.path.join(root, ns + ".api"), 1), str(e))

    def lists(single, folder, ext):
        out = []
        if os.path.isfile(os.path.join(root, single)):
            out.append(os.path.join(root, single))
        d = os.path.join(root, folder)
        if os.path.isdir(d):
            out += [os.path.join(d, f) for f in sorted(os.listdir(d)) if f.endswith(ext)]
        return out

    for path in lists("modules.lst", "modules", ".lst"):
        p.modules_file(path, api.modules)
    for path in lists("elements.lst", "elements", ".lst"):
        p.elements_file(path, api.elements, api.slots)
    for path in lists("pending.lst", "pending", ".lst"):
        p.pending_file(path, api.pending_listed)
    if os.path.isfile(os.path.join(root, "engine.lst")):
        p.engine_file(os.path.join(root, "engine.lst"), api.engine)
    if p.problems:
        raise ApiError(p.problems)
    return api


# ---------------------------------------------------------------------------
# Checks: each returns a list of 'where: problem' strings (empty when sound).

def check_delegates(api):
    out = []
    for t in api.types.values():
        derived = t.derived_delegates()
        if t.binding_stated is not None:
            if sorted(t.binding_stated) != sorted(derived):
                missing = sorted(set(derived) - set(t.binding_stated))
                extra = sorted(set(t.binding_stated) - set(derived))
                dup = sorted(set(n for n in t.binding_stated if t.binding_stated.count(n) > 1))
                out.append("%s: %s: stated binding is not a reordering of the members' delegates"
                           " (missing %s, not from members %s, repeated %s)"
                           % (t.where, t.name, missing, extra, dup))
            if t.binding_stated == derived:
                out.append("%s: %s: stated binding equals the rule's order; drop it"
                           % (t.where, t.name))
        if t.delegates_stated != "unstated" and t.delegates_stated != len(t.delegates()):
            out.append("%s: %s: %s delegates stated, the members give %d"
                       % (t.where, t.name, t.delegates_stated, len(t.delegates())))
    return out


def check_names(api):
    out = []
    for t in api.types.values():
        if t.is_enum:
            seen = {}
            values = {}
            for m in t.members:
                rule = enum_member_python_name(m.clr)
                if m.py_override is not None and m.py_override == rule:
                    out.append("%s: %s.%s: 'py %s' repeats the rule; drop it"
                               % (m.where, t.name, m.clr, m.py_override))
                py = m.python_name
                if not _IDENT.match(py) or keyword.iskeyword(py):
                    out.append("%s: %s.%s: %r is no usable name" % (m.where, t.name, m.clr, py))
                if py in seen:
                    out.append("%s: %s: members %s and %s both give %s"
                               % (m.where, t.name, seen[py], m.clr, py))
                seen[py] = m.clr
                if m.value in values:
                    out.append("%s: %s.%s: value %d already used by %s"
                               % (m.where, t.name, m.clr, m.value, values[m.value]))
                values[m.value] = m.clr
                if not -2 ** 31 <= m.value < 2 ** 31:
                    out.append("%s: %s.%s: value outside int32" % (m.where, t.name, m.clr))
            if t.flags:
                bits = [m.value for m in t.members if m.value > 0 and m.value & (m.value - 1) == 0]
                allbits = 0
                for b in bits:
                    allbits |= b
                for m in t.members:
                    if m.value < 0 or (m.value & ~allbits):
                        out.append("%s: %s.%s: flag value %d is not 0, a power of two or a"
                                   " union of the members' bits" % (m.where, t.name, m.clr, m.value))
            continue
        names = {}
        members = [(m, "method") for m in t.methods] + \
                  [(p, "property") for p in t.properties + t.static_properties]
        for m, what in members:
            rule = member_python_name(m.clr)
            if m.py_override is not None and m.py_override == rule:
                out.append("%s: %s.%s: 'py %s' repeats the rule; drop it"
                           % (m.where, t.name, m.clr, m.py_override))
            py = m.python_name
            if not _KEYWORD.match(py) or keyword.iskeyword(py):
                out.append("%s: %s.%s: Python name %r is not usable (record 'py <name>')"
                           % (m.where, t.name, m.clr, py))
            if py in names:
                out.append("%s: %s: %s %s and %s give the same Python name %s"
                           % (m.where, t.name, names[py][1], names[py][0], m.clr, py))
            names[py] = (m.clr, what)
        for p in t.static_properties:
            if p.writable and ("set_" + p.python_name) in names:
                out.append("%s: %s: setter set_%s collides with a member"
                           % (p.where, t.name, p.python_name))
        overloads = list(t.ctors) + [o for m in t.methods for o in m.overloads]
        for o in overloads:
            kws = [q.keyword for q in o.params]
            for q in o.params:
                if keyword.iskeyword(q.keyword):
                    out.append("%s: keyword %r is a Python keyword" % (q.where, q.keyword))
            if len(set(kws)) != len(kws):
                out.append("%s: repeated keyword in %s" % (o.where, kws))
            if len(o.params) > 16:
                out.append("%s: more than sixteen parameters" % o.where)
    return out


def check_tags(api):
    out = []
    native = {}
    interop = {}
    classes = {}
    for t in sorted(api.types.values(), key=lambda x: x.full_name):
        if t.native in native:
            out.append("%s: native tag %s of %s already names %s"
                       % (t.where, t.native, t.full_name, native[t.native].full_name))
        native[t.native] = t
        if t.interop in interop:
            out.append("%s: interop tag %s of %s already names %s"
                       % (t.where, t.interop, t.full_name, interop[t.interop].full_name))
        interop[t.interop] = t
        if t.native == t.interop:
            out.append("%s: %s: native and interop tag are equal" % (t.where, t.name))
        if t.interop_class in classes:
            out.append("%s: interop class %s bound twice" % (t.where, t.interop_class))
        classes[t.interop_class] = t
        # the type's tag as an element must agree with the element table
        e = api.element_by_name(t.full_name)
        if e is not None and e.tag != t.interop:
            out.append("%s: %s: interop tag %s, element table says %s (%s)"
                       % (t.where, t.name, t.interop, e.tag, e.where))
        if t.interop in api.elements and api.elements[t.interop].clr_name != t.full_name:
            out.append("%s: %s: interop tag %s is the element tag of %s"
                       % (t.where, t.name, t.interop, api.elements[t.interop].clr_name))
    for m in api.modules.values():
        if m.tag in native or m.tag in interop:
            out.append("%s: module tag %s is also a type tag" % (m.where, m.tag))
    return out


def _kind_uses(t):
    """(kind, where, 'in'|'out') of every parameter and result of a type."""
    uses = []
    for o in t.ctors:
        uses += [(p.kind, p.where, "in") for p in o.params]
    for m in t.methods:
        for o in m.overloads:
            uses += [(p.kind, p.where, "in") for p in o.params]
            uses.append((o.result, o.where, "out"))
    for p in t.properties + t.static_properties:
        uses.append((p.kind, p.where, "out"))
        if p.writable:
            uses.append((p.kind, p.where, "in"))
    return uses


def check_references(api):
    out = []
    pending = api.pending()
    for t in api.types.values():
        for name, prefix, where in t.referenced():
            target = api.types.get(name)
            if target is None:
                if name not in pending:
                    out.append("%s: %s names %s, which is neither described nor pending"
                               % (where, t.name, name))
                continue
            if prefix is not None and target.kind not in BOUND_PREFIXES[prefix]:
                out.append("%s: %s names %s as '%s' but it is described as %s"
                           % (where, t.name, name, prefix, target.kind))
        if t.base:
            b = api.types.get(t.base)
            if b is not None and b.kind not in ("class", "abstract"):
                out.append("%s: %s: base %s is a %s" % (t.where, t.name, t.base, b.kind))
        for m in t.methods:
            if m.hides and not any(any(x.clr == m.clr for x in b.methods)
                                   for b in api.base_chain(t)):
                if not (t.base and t.base not in api.types):
                    out.append("%s: %s.%s hides no base method" % (m.where, t.name, m.clr))
        # arrays: an element tag with the generic piece the direction needs
        if api.elements:
            for k, where, direction in _kind_uses(t):
                for part in k.walk():
                    if part.cat != "array":
                        continue
                    if part.elem.cat == "bound" and part.elem.ref in pending:
                        continue
                    tag = api.element_tag(part.elem)
                    e = api.elements.get(tag) if tag else None
                    if e is None:
                        out.append("%s: %s: no element tag for %s" % (where, t.name, part))
                    elif direction == "in" and not e.has_converter and part is k:
                        out.append("%s: %s: %s is taken, but element %s has no array"
                                   " argument converter" % (where, t.name, part, tag))
                    elif direction == "out" and not e.has_full_array and part is k:
                        out.append("%s: %s: %s is returned, but element %s has no array"
                                   " wrapper type" % (where, t.name, part, tag))
        if t.shape == "typedlist" and api.elements:
            tag = api.element_tag(t.shape_elem)
            e = api.elements.get(tag) if tag else None
            if t.shape_elem.ref in pending and e is None:
                continue
            if e is None or not e.has_list:
                out.append("%s: %s: element %s of the typed list has no typed list pieces"
                           % (t.where, t.name, t.shape_elem))
    for name, where in api.pending_listed.items():
        if name in api.types:
            out.append("%s: %s is described; remove it from the pending list" % (where, name))
    return out


def check_elements(api):
    out = []
    if not api.elements:
        return out
    conv = [e for e in api.elements.values() if e.has_converter]
    expected = sorted(conv, key=lambda e: (e.is_system, ordinal_key(e.clr_name)))
    got = [tag for tag, _ in api.slots]
    if got != [e.tag for e in expected]:
        for i, e in enumerate(expected):
            if i >= len(got) or got[i] != e.tag:
                where = api.slots[i][1] if i < len(api.slots) else "elements.lst"
                out.append("%s: callback slot %d holds %s, the order rule gives %s (%s)"
                           % (where, i, got[i] if i < len(got) else "nothing", e.tag, e.clr_name))
                break
        if len(got) != len(expected):
            out.append("elements.lst: %d callback slots, %d element types have a converter"
                       % (len(got), len(expected)))
    for e in api.elements.values():
        if e.category == "array":
            inner = api.element_by_name(e.clr_name[:-2]) if e.clr_name.endswith("[]") else None
            if inner is None:
                out.append("%s: nested array %s: no element tag for its items" % (e.where, e.clr_name))
        t = api.types.get(e.clr_name)
        if t is not None:
            want = {"class": ("class", "abstract", "static"), "interface": ("interface",),
                    "valuetype": ("valuetype",), "enum": ("enum",)}.get(e.category, ())
            if t.kind not in want:
                out.append("%s: element %s is a %s, category says %s"
                           % (e.where, e.clr_name, t.kind, e.category))
    # typed lists of the description against the element table
    described_lists = {}
    for t in api.types.values():
        if t.shape == "typedlist":
            tag = api.element_tag(t.shape_elem)
            if tag:
                described_lists.setdefault(tag, []).append(t.full_name)
    for tag, names in described_lists.items():
        e = api.elements.get(tag)
        if e is not None and not e.has_list:
            out.append("%s: %s are typed lists of %s, whose group %s has no list pieces"
                       % (e.where, names, tag, e.group))
    return out


def check_modules(api):
    out = []
    mods = list(api.modules.values())
    if not mods:
        return ["modules.lst: no modules"]
    if mods[0].name != ROOT_MODULE:
        out.append("%s: the root module %s must come first" % (mods[0].where, ROOT_MODULE))
    seen = set()
    for m in mods:
        try:
            if module_name(m.namespace) != m.name:
                out.append("%s: module %s of namespace %s should be named %s"
                           % (m.where, m.name, m.namespace, module_name(m.namespace)))
        except ValueError as e:
            out.append("%s: %s" % (m.where, e))
        if m.parent is not None and m.parent not in seen:
            out.append("%s: parent %s of %s is not listed before it" % (m.where, m.parent, m.name))
        seen.add(m.name)
        for what, entries in (("enum", [(n, u, w) for n, u, w in m.enums]),
                              ("class", [(n, u, w) for n, u, _, w in m.classes])):
            names = [n for n, _, _ in entries]
            dup = sorted(set(n for n in names if names.count(n) > 1))
            if dup:
                out.append("%s: %s lists %s twice" % (m.where, m.name, dup))
            sorted_part = [(n, w) for n, u, w in entries if not u]
            for (a, _), (b, wb) in zip(sorted_part, sorted_part[1:]):
                if ordinal_key(a) > ordinal_key(b):
                    out.append("%s: %s %s after %s breaks the ordinal order (mark it 'unsorted'"
                               " if the list really has it there)" % (wb, what, b, a))
    tags = {}
    for m in mods:
        if m.tag in tags:
            out.append("%s: module tag %s also names %s" % (m.where, m.tag, tags[m.tag]))
        tags[m.tag] = m.name
    # described types against the registration lists
    for ns in api.namespaces():
        m = api.module_of(ns)
        if m is None:
            out.append("%s: namespace %s has no module in modules.lst"
                       % (api.types_of(ns)[0].where, ns))
            continue
        enums = set(n for n, _, _ in m.enums)
        classes = set(n for n, _, _, _ in m.classes)
        marks = dict((n, mk) for n, _, mk, _ in m.classes)
        for t in api.types_of(ns):
            if t.is_enum and t.name not in enums:
                out.append("%s: enumeration %s is not in the enum list of %s" % (t.where, t.name, m.name))
            if not t.is_enum and t.name not in classes:
                out.append("%s: %s is not in the class list of %s" % (t.where, t.name, m.name))
            if not t.is_enum and t.name in classes and m.marks_listed:
                listed = marks.get(t.name) or []
                if sorted(listed) != sorted(t.marks()):
                    out.append("%s: %s: marks %s, the module list gives %s"
                               % (t.where, t.name, t.marks(), listed))
        # interop wrapper types readied first: in the order the classes' marks first name them
        if m.wrappers is not None:
            described = [api.types.get(ns + "." + n) for n, _, _, _ in m.classes]
            if all(described):
                order = []
                for t in described:
                    for w in t.marks():
                        if w not in order:
                            order.append(w)
                if order != m.wrappers:
                    out.append("%s: %s readies %s, its classes' marks give %s"
                               % (m.where, m.name, m.wrappers, order))
            elif m.marks_listed:
                order = []
                for _, _, mk, _ in m.classes:
                    for w in mk or ():
                        if w not in order:
                            order.append(w)
                if order != m.wrappers:
                    out.append("%s: %s readies %s, the listed marks give %s"
                               % (m.where, m.name, m.wrappers, order))
    return out


# The members every typed list answers over the receiver's list (platform/interop/generic/
# collection_members.cpp), by CLR name: the parameter forms each overload must have.
SHARED_LIST_FORMS = {
    "CopyTo": (("array",), ("scalar", "array", "scalar", "scalar")),
    "IndexOf": (("class", "scalar"), ("class", "scalar", "scalar")),
    "LastIndexOf": (("class",), ("class", "scalar"), ("class", "scalar", "scalar")),
    "BinarySearch": (("class",),),
}


def _form(overload):
    return tuple(p.kind.name if p.kind.cat == "bound" else p.kind.cat for p in overload.params)


def shared_list_delegates(t):
    """{delegate: (CLR method, form)} of a typed list's members that the shared typed-list members
    answer: the overloads of SHARED_LIST_FORMS whose parameters have one of the listed forms
    (an overload of another form, DocumentPropertyCollection.IndexOf(name), is the type's own)."""
    out = {}
    if t.is_enum or t.shape != "typedlist":
        return out
    for m in t.methods:
        forms = SHARED_LIST_FORMS.get(m.clr)
        if forms is None or m.static:
            continue
        for i, o in enumerate(m.overloads):
            if _form(o) in forms:
                out["call_%03d_%s" % (i, m.clr)] = (m.clr, _form(o))
    return out


def unlisted_ok(t, name):
    """Delegates of a listed type that api/engine.lst does not list: the type built-ins and the
    shared typed-list members."""
    return name.startswith("btp_") or name in shared_list_delegates(t)


LIST_SHAPES = ("typedlist", "untypedlist")


def factory_delegates(t):
    """The delegates of a type's factories (Add..., Insert..., Create...: instance methods)."""
    return ["call_%03d_%s" % (i, m.clr) for m in t.methods
            if not m.static and m.clr.startswith(("Add", "Insert", "Create")) for i in range(len(m.overloads))]


def _collection_of_getter(api, t, name):
    """The collection type (a list shape) an instance property getter of `t` returns, or None."""
    if not name.startswith("get_"):
        return None
    for p in t.properties:
        if p.clr == name[4:]:
            c = api.types.get(str(p.kind).split()[-1])
            return c if c is not None and c.shape in LIST_SHAPES else None
    return None


def not_kept(api):
    """[(owner's full name, property's Python name, collection's full name, what is not kept)] of
    the getters api/engine.lst marks 'not kept: <what>', sorted."""
    out = []
    for full, (names, _) in api.engine.items():
        t = api.types.get(full)
        for e in names:
            c = _collection_of_getter(api, t, e.name) if t is not None and e.mark == "not kept" else None
            if c is not None:
                prop = [p for p in t.properties if p.clr == e.name[4:]][0]
                out.append((full, prop.python_name, c.full_name, e.reason))
    return sorted(out)


def check_not_kept(api):
    """A 'not kept' mark is on the getter of a collection (a list shape), whose type api/engine.lst
    lists with each factory the engine's (it refuses them), and every getter of one collection says
    the same of what is not kept."""
    out, what = [], {}
    for full, (names, _) in sorted(api.engine.items()):
        t = api.types.get(full)
        for e in names:
            if t is None or e.mark != "not kept":
                continue
            c = _collection_of_getter(api, t, e.name)
            if c is None:
                out.append("%s: 'not kept' marks %s of %s, which is no getter of a collection"
                           % (e.where, e.name, full))
                continue
            if what.setdefault(c.full_name, e.reason) != e.reason:
                out.append("%s: %s is not kept as '%s' here and as '%s' elsewhere"
                           % (e.where, c.full_name, e.reason, what[c.full_name]))
            listed = dict((f.name, f) for f in api.engine.get(c.full_name, ([], None))[0])
            if c.full_name not in api.engine:
                out.append("%s: %s is not kept, but api/engine.lst does not list it (and its refused factories)"
                           % (e.where, c.full_name))
                continue
            for d in factory_delegates(c):
                if d in listed and listed[d].mark:
                    out.append("%s: %s of %s, which is not kept, must be the engine's (it refuses it)"
                               % (listed[d].where, d, c.full_name))
    return out


def check_engine(api):
    """Every delegate of a type api/engine.lst lists is listed once (backed, the default the bridge
    calls, or the plain model's with its reason), but the built-ins and shared typed-list members."""
    out = []
    for full, (names, where) in sorted(api.engine.items()):
        t = api.types.get(full)
        if t is None:
            out.append("%s: %s: no such type" % (where, full))
            continue
        known, seen = set(t.delegates()), set()
        for e in names:
            if e.name not in known:
                out.append("%s: %s has no delegate %s" % (e.where, full, e.name))
            elif e.name in seen:
                out.append("%s: %s listed twice" % (e.where, e.name))
            elif e.name in shared_list_delegates(t):
                out.append("%s: %s of %s is answered by the shared members, not listed"
                           % (e.where, e.name, full))
            seen.add(e.name)
        for name in t.delegates():
            if name not in seen and not unlisted_ok(t, name):
                out.append("%s: %s: delegate %s is not listed: back it, or mark it 'plain model: <reason>'"
                           % (where, full, name))
    return out


ALL_CHECKS = (check_delegates, check_names, check_tags, check_references, check_elements, check_modules,
              check_engine, check_not_kept)


def check_all(api):
    out = []
    for c in ALL_CHECKS:
        out += c(api)
    return out


# ---------------------------------------------------------------------------
# Command line

def _show(api, name):
    matches = [t for t in api.types.values() if t.full_name == name or t.name == name]
    if not matches:
        print("no type %s" % name)
        return 1
    for t in matches:
        print("%s %s  (%s)" % (t.kind, t.full_name, t.where))
        print("  python type      %s" % t.tp_name)
        print("  host             %s" % t.host_class)
        print("  interop class    %s" % t.interop_class)
        if not t.is_enum:
            print("  marks            %s" % (t.marks() or "none"))
            print("  host mark        %s" % t.host_mark)
            print("  deps             %s" % (api.deps(t) or "none"))
            print("  method table     %s" % ", ".join(t.method_table()))
            print("  property table   %s" % ", ".join(t.property_table()))
            if t.static_properties:
                print("  static props     %s" % ", ".join(p.python_name for p in t.static_properties))
            for m in t.methods:
                print("  method %-28s %s%s" % (m.python_name, m.clr, " (static)" if m.static else ""))
                for o in m.overloads:
                    print("      (%s) -> %s" % (", ".join("%s: %s" % (p.keyword, p.kind)
                                                         for p in o.params), o.result))
            for p in t.properties + t.static_properties:
                print("  property %-26s %s: %s%s%s" % (p.python_name, p.clr, p.kind,
                                                       " rw" if p.writable else "",
                                                       " (static)" if p.static else ""))
        else:
            for m in t.members:
                print("  %-40s %-36s %d" % (m.python_name, m.clr, m.value))
        d = t.delegates()
        engine = dict((e.name, e) for e in api.engine.get(t.full_name, ([], None))[0])
        print("  delegates (%d, stated %s, %d the engine's):"
              % (len(d), t.delegates_stated, sum(1 for e in engine.values() if e.mark in ("", "not kept"))))
        shared = shared_list_delegates(t)
        for i, n in enumerate(d):
            e = engine.get(n)
            if e is None:
                mark = "  shared list member" if n in shared else ""
            elif e.mark == "plain":
                mark = "  plain model: " + e.reason
            elif e.mark == "not kept":
                mark = "  engine, not kept: " + e.reason
            else:
                mark = "  engine calls the default" if e.mark else "  engine"
            print("    %3d %s%s" % (i, n, mark))
    return 0


def engine_types(api):
    """{full CLR name: count} of the types whose delegates the engine stands behind (the shared
    typed-list members of a listed type answer over the engine's list)."""
    out = {}
    for full, (names, _) in api.engine.items():
        count = sum(1 for e in names if e.mark in ("", "not kept")) + len(shared_list_delegates(api.types[full]))
        if count:
            out[full] = count
    return out


def _engine(api):
    for full, count in sorted(engine_types(api).items()):
        print("%s %d" % (full, count))
    return 0


def main(argv):
    if len(argv) < 2 or argv[1] not in ("check", "show", "engine"):
        print(__doc__)
        return 2
    try:
        if argv[1] == "check":
            api = load(argv[2] if len(argv) > 2 else None)
            problems = check_all(api)
            for p in problems:
                print(p)
            print("%d types, %d pending, %d problems"
                  % (len(api.types), len(api.pending()), len(problems)))
            return 1 if problems else 0
        if argv[1] == "engine":
            return _engine(load(argv[2] if len(argv) > 2 else None))
        if len(argv) < 3:
            print("show needs a type name")
            return 2
        api = load(argv[3] if len(argv) > 3 else None)
        return _show(api, argv[2])
    except ApiError as e:
        print(e)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
