"""Stand-in interop classes of every bound type, generated from the API description.

    python3 codegen/gen_interop.py OUT_DIR [--api API_DIR] [--chunks N]

Writes into OUT_DIR (files whose content did not change are left alone, so the build recompiles
only what changed; a stamp file is written every time):

    interop_types.cpp        the type table: every bound type (full CLR name, kind, base, interfaces)
                             defined with the runtime when the interop assembly loads, and the members
                             of the enumerations
    interop_classes_K.cpp    K = 0 .. N-1: the default delegates of the interop classes, each an
                             instantiation of a template of platform/interop/model/model_delegates.h, in
                             tables sorted by class and method name (registry.h)
    interop_bindings.inc     the same data for the C++ tests, as BOUND_TYPE and ENUM_MEMBER rows
    engine_delegates.h       the typed names of the types of api/engine.lst (api::<Type>::type, a
                             struct that names the bridge's registration tables) and of their delegates, which
                             the engine bridge registers under or whose defaults it calls:
                             interop::bridge::api::<Type>::<delegate>, its name and bound type with
                             its C function type (engine_delegate.h)
    interop.stamp

Standard library only; runs on Python 3.6 and later.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apidesc  # noqa: E402


class Unsupported(Exception):
    """A kind with no native form in the delegate interface."""


# C++ types of the scalar kinds as they cross by value.
SCALAR_C = {
    "Boolean": "bool", "Byte": "uint8_t", "SByte": "int8_t", "Int16": "int16_t",
    "UInt16": "uint16_t", "Int32": "int32_t", "UInt32": "uint32_t", "Int64": "int64_t",
    "UInt64": "uint64_t", "Single": "float", "Double": "double", "Char": "uint16_t",
    "TimeSpan": "int64_t",
}
VARIANT = "const VariantArg*"
HANDLE_PICTORA = ("ImageFormat", "PrinterSettings", "PrintPageEventArgs")

# Types whose instance members raise System.ObjectDisposedException once the object is disposed
# (engine_disposal.h): the members the engine leaves to the default model behave as its own do.
DISPOSAL_CHECKED = ("Orvane.Tabrix.Workbook",)

# Methods of a typed list class that make its elements.
FACTORY = re.compile(r"(Add|Insert|Create)")

KIND_LETTER = {"class": "c", "abstract": "a", "static": "s", "interface": "i", "valuetype": "v", "enum": "e"}
BOUND_KIND = {"class": "Class", "abstract": "Abstract", "static": "Static", "interface": "Interface",
              "valuetype": "ValueType", "enum": "Enum"}


class Generator(object):
    def __init__(self, api):
        self.api = api
        self.order = self._type_order()
        self.index = dict((t.full_name, i) for i, t in enumerate(self.order))
        self.ref_functions = []
        self.ref_count = 0
        self.prop_id = 0
        self.ref_types = {}

    # ---- type order: sorted by name, every base before the types derived from it ---------------
    def _type_order(self):
        types = self.api.types
        order, seen = [], set()

        def visit(t):
            if t.full_name in seen:
                return
            seen.add(t.full_name)
            if t.base:
                visit(types[t.base])
            order.append(t)

        for name in sorted(types):
            visit(types[name])
        return order

    def elem(self, kind):
        return self.index[kind.ref]

    # ---- native forms ----------------------------------------------------------------------------
    def arg_type(self, kind):
        """C++ type a parameter of this kind crosses as."""
        cat = kind.cat
        if cat == "scalar":
            if kind.name in SCALAR_C:
                return SCALAR_C[kind.name]
            if kind.name == "DateTime":
                return "int64_t"
            if kind.name == "String":
                return "const StringArg*"
            if kind.name == "Guid":
                return "const uint8_t*"
        elif cat == "bytes":
            return "const BytesArg*"
        elif cat in ("object", "untyped", "array"):
            return VARIANT
        elif cat == "bound":
            if kind.name == "class":
                return "void*"
            if kind.name == "enum":
                return "int32_t"
            return VARIANT  # interface, value type
        elif cat == "pictora":
            if kind.name == "Color":
                return "const ShlColorObject*"
            if kind.name in HANDLE_PICTORA:
                return "void*"
        raise Unsupported("no native parameter form for kind %s" % kind)

    def out_type(self, kind):
        """C++ type of the output slot of a ref parameter of element kind `kind`."""
        if kind.cat == "scalar" and kind.name in SCALAR_C:
            return SCALAR_C[kind.name] + "*"
        if kind.cat == "bound" and kind.name == "enum":
            return "int32_t*"
        if kind.cat == "pictora" and kind.name == "Color":
            return "ShlColorObject*"
        raise Unsupported("no native form for a ref parameter of kind %s" % kind)

    def params(self, overload):
        """[(C++ type, ref input index or None)] of an overload's native parameters, in order."""
        out = []
        for p in overload.params:
            if p.kind.cat == "ref":
                out.append((self.arg_type(p.kind.elem), None))
                out.append((self.out_type(p.kind.elem), len(out) - 1))
            else:
                out.append((self.arg_type(p.kind), None))
        return out

    def trait(self, kind):
        """(kind trait, by record, element type index) of a property or result of this kind."""
        cat = kind.cat
        none = "kNoType"
        if cat == "void":
            return "KVoid", False, none
        if cat == "scalar":
            if kind.name in SCALAR_C:
                return "KScalar<%s>" % SCALAR_C[kind.name], False, none
            if kind.name == "String":
                return "KString", False, none
            if kind.name == "DateTime":
                return "KDateTime", True, none
            if kind.name == "Guid":
                return "KGuid", True, none
        elif cat == "bytes":
            return "KBytes", False, none
        elif cat == "object":
            return "KObject", False, none
        elif cat == "untyped":
            return "KUntyped", True, none
        elif cat == "array":
            return "KArray", False, none
        elif cat == "bound":
            if kind.name == "enum":
                return "KScalar<int32_t>", False, none
            elem = str(self.elem(kind))
            if kind.name == "class":
                return "KClass", False, elem
            if kind.name == "interface":
                return "KInterface", True, elem
            return "KStruct", False, elem
        elif cat == "pictora":
            if kind.name == "Color":
                return "KColor", True, none
            if kind.name == "Size":
                return "KSize", True, none
            if kind.name in HANDLE_PICTORA:
                return "KHandle", False, none
        raise Unsupported("no native result form for kind %s" % kind)

    # ---- delegates of one type ---------------------------------------------------------------
    def delegates(self, t):
        """{delegate name: C++ function expression} of one type's interop class."""
        T = self.index[t.full_name]
        out = {}
        if t.is_enum:
            for m in t.members:
                out["getsa_" + m.clr] = "enum_member<%d>" % m.value
            for name, fn in (("btp_TypeOf", "type_of"), ("btp_CastTo", "cast_to"),
                             ("btp_ReInterpretObj", "reinterpret"), ("btp_AsUniEnum", "as_uni_enum"),
                             ("btp_CastAs", "cast_as"), ("btp_IsAssignable", "is_assignable"),
                             ("btp_GetType", "get_type")):
                out[name] = "EnumBuiltins<%d>::%s" % (T, fn)
            return out
        for i, o in enumerate(t.ctors):
            types = "".join(", " + c for c, _ in self.params(o))
            out["ctor_%03d_%s" % (i, t.name)] = "Ctor<%d%s>::make" % (T, types)
        checked = t.full_name in DISPOSAL_CHECKED

        def instance(expr, static):
            return expr if static or not checked else "DisposalChecked<&%s>::call" % expr

        for m in t.methods:
            for i, o in enumerate(m.overloads):
                out["call_%03d_%s" % (i, m.clr)] = instance(self.call(t, T, m, o), m.static)
        for p in t.properties + t.static_properties:
            self.prop_id += 1
            trait, record, elem = self.trait(p.kind)
            base = "Property<%s, %d, %du, %s>::" % (trait, T, self.prop_id, elem)
            getter = ("get_static" if p.static else "get") + ("_rec" if record else "")
            out[("getsa_" if p.static else "get_") + p.clr] = instance(base + getter, p.static)
            if p.writable:
                self.arg_type(p.kind)  # the setter's parameter must have a native form
                out[("setsa_" if p.static else "set_") + p.clr] = instance(
                    base + ("set_static" if p.static else "set"), p.static)
        if t.has_indexer:
            out["btp_SqGetItem"] = "Indexer<%d>::get_item" % T
        if t.kind == "interface":
            fns = (("btp_TypeOf", "type_of"), ("btp_CastTo", "cast_to"), ("btp_CastAs", "cast_as"),
                   ("btp_IsAssignable", "is_assignable"))
            family = "InterfaceBuiltins"
        else:
            fns = (("btp_TypeOf", "type_of"), ("btp_CastTo", "cast_to"), ("btp_ReInterpretObj", "reinterpret"),
                   ("btp_CastAs", "cast_as"), ("btp_IsAssignable", "is_assignable"))
            family = "StructBuiltins" if t.kind == "valuetype" else "ClassBuiltins"
        for name, fn in fns:
            out[name] = "%s<%d>::%s" % (family, T, fn)
        return out

    def is_a(self, name, base):
        """Whether the bound type `name` is `base` or derives from it."""
        while name:
            if name == base:
                return True
            name = self.api.types[name].base
        return False

    def factory_made(self, t, m, o):
        """The type a factory method (Add..., Insert..., Create...) of a typed list class makes: the
        class its result names when that is an element type, the element type itself for an Int32
        result (the new element's index); None for any other method."""
        if t.shape != "typedlist" or m.static or not FACTORY.match(m.clr):
            return None
        elem, result = t.shape_elem, o.result
        if elem is None or elem.cat != "bound" or elem.name != "class":
            return None
        if result.cat == "scalar" and result.name == "Int32":
            made = elem.ref
        elif result.cat == "bound" and result.name == "class" and self.is_a(result.ref, elem.ref):
            made = result.ref
        else:
            return None
        return made if self.api.types[made].kind == "class" else None

    def call(self, t, T, m, o):
        made = self.factory_made(t, m, o)
        if made is not None and not any(ref is not None for _, ref in self.params(o)):
            trait = self.trait(o.result)[0]
            types = "".join(", " + c for c, _ in self.params(o))
            return "Factory<%s, %d, %d%s>::member" % (trait, T, self.index[made], types)
        trait, record, elem = self.trait(o.result)
        if trait != "KStruct":
            elem = "kNoType"  # only a value-type result is made of its type; the others default to null
        params = self.params(o)
        types = "".join(", " + c for c, _ in params)
        fn = ("type_member" if m.static else "member") + ("_rec" if record else "")
        target = "Call<%s, %d, %s%s>::%s" % (trait, T, elem, types, fn)
        if not any(ref is not None for _, ref in params):
            return target
        # Ref parameters: the default model hands each input value back as the output value.
        self.ref_count += 1
        name = "ref_call_%d" % self.ref_count
        args = [] if m.static else [("void*", "self")]
        args += [(c, "a%d" % i) for i, (c, _) in enumerate(params)]
        if record:
            args.append(("%s::rec*" % trait, "out"))
        body = []
        for i, (c, ref) in enumerate(params):
            if ref is None:
                continue
            src, dst = "a%d" % ref, "a%d" % i
            if params[ref][0].endswith("*"):
                body.append("    if (%s != nullptr && %s != nullptr) *%s = *%s;" % (dst, src, dst, src))
            else:
                body.append("    if (%s != nullptr) *%s = %s;" % (dst, dst, src))
        ret = "void" if record else "%s::ret" % trait
        body.append("    return %s(%s);" % (target, ", ".join(n for _, n in args)))
        self.ref_types[name] = "%s (*)(%s)" % (ret, ", ".join(c for c, _ in args))
        self.ref_functions.append("%s %s(%s) {\n%s\n}" % (
            ret, name, ", ".join("%s %s" % a for a in args), "\n".join(body)))
        return name

    # ---- outputs -----------------------------------------------------------------------------
    def generate(self, chunks):
        self.prop_id = 0
        per_type = []
        self.ref_count = 0
        for t in self.order:
            self.ref_functions = []
            try:
                ds = self.delegates(t)
            except Unsupported as e:
                raise SystemExit("%s: %s: %s" % (t.where, t.full_name, e))
            expected = set(t.delegates())
            if set(ds) != expected:
                raise SystemExit("%s: %s: delegates %s do not match the binding list"
                                 % (t.where, t.full_name, sorted(set(ds) ^ expected)))
            per_type.append((t, ds, self.ref_functions))
        files = {"interop_types.cpp": self.types_source(),
                 "interop_bindings.inc": self.bindings_source(),
                 "engine_delegates.h": self.engine_source(per_type)}
        for k, group in enumerate(self.split(per_type, chunks)):
            files["interop_classes_%d.cpp" % k] = self.classes_source(k, group)
        return files

    @staticmethod
    def split(per_type, chunks):
        """Contiguous groups of about the same number of delegates."""
        total = sum(len(ds) for _, ds, _ in per_type)
        groups = [[] for _ in range(chunks)]
        done = 0
        for item in per_type:
            k = min(chunks - 1, done * chunks // max(total, 1))
            groups[k].append(item)
            done += len(item[1])
        return groups

    def types_source(self):
        rows, members = [], []
        for t in self.order:
            bits = []
            if t.context:
                bits.append("kImplementsIDisposable")
            if t.shape in ("typedlist", "untypedlist"):
                bits.append("kImplementsIList")
            elif t.shape in ("iterable", "indexer_iterable"):
                bits.append("kImplementsIEnumerable")
            base = str(self.index[t.base]) if t.base else "kNoType"
            first = len(members)
            members.extend(t.members)
            rows.append('    {"%s", BoundKind::%s, %s, %s, %s, %du, %du},' % (
                t.full_name, BOUND_KIND[t.kind], base, " | ".join(bits) or "0",
                "true" if t.flags else "false", first, len(t.members)))
        member_rows = ['    {%d, "%s"},' % (m.value, m.clr) for m in members] or ['    {0, ""},']
        # Interop class names by full CLR name (sorted), for hand-written classes that register by
        # the bound type's name; constant-initialised, so usable by registrations at load time.
        name_rows = ['    {"%s", "%s"},' % (t.full_name, t.interop_class)
                     for t in sorted(self.order, key=lambda t: t.full_name)]
        return HEADER + """// The bound types, bases first, and the members of the enumerations.
#include "model.h"

namespace {

using namespace interop::model;

const BoundTypeInfo kTypes[] = {
%s
};

const EnumMemberInfo kMembers[] = {
%s
};

struct Definition {
    Definition() { define_bound_types(kTypes, sizeof kTypes / sizeof kTypes[0], kMembers); }
} const kDefinition;

}  // namespace

namespace interop {
namespace bridge {

struct InteropClassName {
    const char* full_name;
    const char* interop_class;
};

extern const InteropClassName kInteropClassNames[] = {
%s
};
extern const size_t kInteropClassNameCount = sizeof kInteropClassNames / sizeof kInteropClassNames[0];

}  // namespace bridge
}  // namespace interop
""" % ("\n".join(rows), "\n".join(member_rows), "\n".join(name_rows))

    def classes_source(self, k, group):
        tables, classes, refs = [], [], []
        for t, ds, ref_fns in sorted(group, key=lambda item: item[0].interop_class):
            T = self.index[t.full_name]
            refs.extend(ref_fns)
            lines = ['    MODEL_DELEGATE("%s", %s),' % (name, ds[name]) for name in sorted(ds)]
            tables.append("// %s\nconst Method kClass%d[] = {\n%s\n};" % (t.full_name, T, "\n".join(lines)))
            classes.append('    {"%s", kClass%d, %d},' % (t.interop_class, T, len(ds)))
        return HEADER + """// Default delegates of the interop classes, part %d.
#include "engine_disposal.h"
#include "model_delegates.h"
#include "registry.h"

namespace {

using namespace interop;
using namespace interop::model;

%s

%s

const DefaultClass kClasses[] = {
%s
};

const DefaultsRegistration kRegistration(kClasses, sizeof kClasses / sizeof kClasses[0]);

}  // namespace
""" % (k, "\n\n".join(refs), "\n\n".join(tables), "\n".join(classes) or '    {"", nullptr, 0},')

    def function_type(self, expr):
        """The C function type of a default delegate's expression."""
        if expr in self.ref_types:
            return self.ref_types[expr]
        checked = re.match(r"^DisposalChecked<&(.*)>::call$", expr)
        # The indices (type, property, member) do not change the type: zero keeps the header stable.
        plain = re.sub(r"\b\d+(u?)\b", r"0\1", checked.group(1) if checked else expr)
        return "decltype(&%s)" % plain

    def engine_source(self, per_type):
        by_name = dict((t.full_name, (t, ds)) for t, ds, _ in per_type)
        not_kept = dict((c, what) for _, _, c, what in apidesc.not_kept(self.api))
        spaces, seen = [], {}
        for full in sorted(self.api.engine):
            t, ds = by_name[full]
            if t.name in seen:
                raise SystemExit("engine.lst: %s and %s share the name %s" % (seen[t.name], full, t.name))
            seen[t.name] = full
            rows = ['struct type {\n    static constexpr const char* full_name = "%s";\n};' % full]
            rows += ['inline constexpr Delegate<type, %s> %s{"%s", "%s"};'
                     % (self.function_type(ds[e.name]), e.name, full, e.name)
                     for e in sorted(self.api.engine[full][0], key=lambda e: e.name) if e.typed]
            if full in not_kept:
                rows.append('inline constexpr NotKept not_kept{"%s", "%s"};' % (full, not_kept[full]))
            spaces.append("// %s\nnamespace %s {\n%s\n}  // namespace %s" % (full, t.name, "\n".join(rows), t.name))
        return HEADER + """// The types the engine bridge stands behind and their delegates (api/engine.lst), each delegate with
// its type's tag and its C function type; a collection the engine keeps no model of with what it
// does not keep (not_kept).
#pragma once

#include "engine_delegate.h"
#include "model_delegates.h"

namespace interop {
namespace bridge {
namespace api {

using namespace ::interop::model;

%s

}  // namespace api
}  // namespace bridge
}  // namespace interop
""" % "\n\n".join(spaces)

    def bindings_source(self):
        out = [HEADER +
               "// Rows for the tests: BOUND_TYPE(full name, kind letter, base or nullptr, interop class,\n"
               "// delegates joined by blanks) and ENUM_MEMBER(interop class, delegate, value).\n"
               "#ifdef BOUND_TYPE"]
        for t in self.order:
            base = '"%s"' % t.base if t.base else "nullptr"
            out.append('BOUND_TYPE("%s", \'%s\', %s, "%s", "%s")' % (
                t.full_name, KIND_LETTER[t.kind], base, t.interop_class, " ".join(t.delegates())))
        out.append("#endif\n#ifdef ENUM_MEMBER")
        for t in self.order:
            for m in t.members:
                out.append('ENUM_MEMBER("%s", "getsa_%s", %d)' % (t.interop_class, m.clr, m.value))
        out.append("#endif\n")
        return "\n".join(out)


HEADER = "// Generated by codegen/gen_interop.py from the API description; do not edit.\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except (IOError, OSError):
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out_dir")
    parser.add_argument("--api", default=None, help="API description folder (default: api/ of the repository)")
    parser.add_argument("--chunks", type=int, default=8, help="number of interop_classes_K.cpp files")
    args = parser.parse_args(argv[1:])
    if args.chunks < 1:
        parser.error("--chunks must be at least 1")
    try:
        api = apidesc.load(args.api)
    except apidesc.ApiError as e:
        sys.stderr.write(str(e) + "\n")
        return 1
    problems = apidesc.check_all(api)
    if problems:
        sys.stderr.write("\n".join(problems) + "\n")
        return 1
    files = Generator(api).generate(args.chunks)
    if not os.path.isdir(args.out_dir):
        os.makedirs(args.out_dir)
    for name in sorted(files):
        write_if_changed(os.path.join(args.out_dir, name), files[name])
    with open(os.path.join(args.out_dir, "interop.stamp"), "w") as f:
        f.write("%d files\n" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
