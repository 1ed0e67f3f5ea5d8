"""Typed collections and typed lists of every element tag, generated from the API description.

    python3 codegen/gen_generic_lists.py OUT_DIR [--api API_DIR]

Writes into OUT_DIR (files whose content did not change are left alone; a stamp is written every
time):

    gnlist_module_K.cpp   K = 0 .. CHUNKS-1: the module side of a share of the tags, each tag its two
                          host singletons (PyHost_gn_IList_<tag>, PyHost_gn_ICol_<tag>), its Family
                          and its exported slot and method functions, one line each over
                          generic/pygn_list_family.h; compiled once, against the limited API
    gnlist_interop.cpp    the stand-in side: the table of typed list classes from which the interop
                          classes SiApiCntCollection_<tag> and SiApiCntList_<tag> of every tag are
                          registered (platform/interop/generic/generic_lists.h)
    gnlist.stamp

Standard library only; runs on Python 3.6 and later.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apidesc  # noqa: E402

CHUNKS = 4
COLLECTION_CLASS = "Orvane.Lynkfab.Generic.SiApiCntCollection_"
LIST_CLASS = "Orvane.Lynkfab.Generic.SiApiCntList_"

# (exported name after the family prefix, C signature, call of the shared operation) of one tag.
COL_FUNCTIONS = (
    ("sq_length", "Py_ssize_t {n}(PyObject* s)", "gnlist::col_sq_length({f}, s)"),
    ("length", "PyObject* {n}(PyObject* s, void*)", "gnlist::col_length({f}, s)"),
    ("append", "PyObject* {n}(PyObject* s, PyObject* v)", "gnlist::col_append({f}, s, v)"),
    ("remove", "PyObject* {n}(PyObject* s, PyObject* v)", "gnlist::col_remove({f}, s, v)"),
    ("contains", "PyObject* {n}(PyObject* s, PyObject* v)", "gnlist::col_contains({f}, s, v)"),
    ("clear", "PyObject* {n}(PyObject* s, PyObject*)", "gnlist::col_clear({f}, s)"),
)
LIST_FUNCTIONS = (
    ("sq_concat", "PyObject* {n}(PyObject* s, PyObject* o)", "gnlist::list_sq_concat({f}, s, o)"),
    ("sq_repeat", "PyObject* {n}(PyObject* s, Py_ssize_t c)", "gnlist::list_sq_repeat({f}, s, c)"),
    ("sq_item", "PyObject* {n}(PyObject* s, Py_ssize_t i)", "gnlist::list_sq_item({f}, s, i)"),
    ("sq_ssitem", "int {n}(PyObject* s, Py_ssize_t i, PyObject* v)", "gnlist::list_sq_ssitem({f}, s, i, v)"),
    ("sq_contains", "int {n}(PyObject* s, PyObject* v)", "gnlist::col_sq_contains({f}, s, v)"),
    ("sq_inplace_concat", "PyObject* {n}(PyObject* s, PyObject* o)", "gnlist::list_sq_inplace_concat({f}, s, o)"),
    ("sq_inplace_repeat", "PyObject* {n}(PyObject* s, Py_ssize_t c)", "gnlist::list_sq_inplace_repeat({f}, s, c)"),
    ("mp_subscript", "PyObject* {n}(PyObject* s, PyObject* k)", "gnlist::list_mp_subscript({f}, s, k)"),
    ("mp_ssubscript", "int {n}(PyObject* s, PyObject* k, PyObject* v)", "gnlist::list_mp_ssubscript({f}, s, k, v)"),
    ("extend", "PyObject* {n}(PyObject* s, PyObject* o)", "gnlist::list_extend({f}, s, o)"),
    ("insert", "PyObject* {n}(PyObject* s, PyObject* a)", "gnlist::list_insert({f}, s, a)"),
    ("pop", "PyObject* {n}(PyObject* s, PyObject* a)", "gnlist::list_pop({f}, s, a)"),
    ("index", "PyObject* {n}(PyObject* s, PyObject* a)", "gnlist::list_index({f}, s, a)"),
    ("count", "PyObject* {n}(PyObject* s, PyObject* v)", "gnlist::list_count({f}, s, v)"),
    ("reverse", "PyObject* {n}(PyObject* s, PyObject*)", "gnlist::list_reverse({f}, s)"),
    ("copy", "PyObject* {n}(PyObject* s, PyObject*)", "gnlist::list_sq_repeat({f}, s, 1)"),
    ("sort", "PyObject* {n}(PyObject* s, PyObject* a, PyObject* k)", "gnlist::list_sort({f}, s, a, k)"),
)


class GenError(Exception):
    pass


class Tag(object):
    """One element tag of the typed lists: its element class and the API classes over it."""

    def __init__(self, tag, element, owners):
        self.tag = tag
        self.element = element
        self.owners = owners

    @property
    def to_clr(self):
        return "wrpPy_conv_py_to_clr_%s_%s" % (self.element.native, self.element.name)

    @property
    def to_py(self):
        return "wrpPy_conv_clr_to_py_%s_%s" % (self.element.native, self.element.name)


def list_tags(api):
    owners = {}
    for t in api.types.values():
        if t.shape == "typedlist":
            tag = api.element_tag(t.shape_elem)
            if tag is None:
                raise GenError("%s: no element tag for %s" % (t.full_name, t.shape_elem))
            owners.setdefault(tag, []).append(t)
    tags = []
    for tag, e in sorted(api.elements.items()):
        if not e.has_list:
            continue
        element = api.type(e.clr_name)
        if element is None or element.kind not in ("class", "abstract"):
            raise GenError("element tag %s: %s is no described class" % (tag, e.clr_name))
        if tag not in owners:
            raise GenError("element tag %s: no typed list class holds %s" % (tag, e.clr_name))
        tags.append(Tag(tag, element, sorted(owners.pop(tag), key=lambda t: t.full_name)))
    if owners:
        raise GenError("typed lists over tags without a list group: %s" % ", ".join(sorted(owners)))
    return tags


def c_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def module_source(chunk):
    out = ["// Generated by codegen/gen_generic_lists.py from the API description; do not edit.",
           '#include "wrp_python.h"', "", '#include "py_type_protocol.h"', '#include "wrp_generic_pieces.h"',
           '#include "pygn_list_family.h"', ""]
    w = out.append
    for t in chunk:
        tag = t.tag
        il, ic = "PyHost_gn_IList_" + tag, "PyHost_gn_ICol_" + tag
        w("// %s: %s, in %s" % (tag, t.element.full_name, ", ".join(o.full_name for o in t.owners)))
        w("int %s(PyObject* v, void** h);" % t.to_clr)
        w("PyObject* %s(void* h);" % t.to_py)
        w("GNLIST_HOST(%s, gnlist::ListHostBase, %s);" % (il, c_string(LIST_CLASS + tag)))
        w("GNLIST_HOST(%s, gnlist::ColHostBase, %s);" % (ic, c_string(COLLECTION_CLASS + tag)))
        w("namespace {")
        w("const gnlist::Family kF_%s = {&gnlist::list_host<%s>, &gnlist::col_host<%s>, &%s, &%s};"
          % (tag, il, ic, t.to_clr, t.to_py))
        w("}  // namespace")
        w('extern "C" {')
        w("bool wrpPygn_is_not_valid_ilist_%s(std::string& m) { return gnlist::query_host<%s>(m); }" % (tag, il))
        w("bool wrpPygn_is_not_valid_icol_%s(std::string& m) { return gnlist::query_host<%s>(m); }" % (tag, ic))
        for family, functions in (("icol", COL_FUNCTIONS), ("ilist", LIST_FUNCTIONS)):
            for op, signature, call in functions:
                name = "wrpPygn_bltp_%s_%s_%s" % (family, tag, op)
                w("%s { return %s; }" % (signature.format(n=name), call.format(f="kF_" + tag)))
        w("}")
        w("")
    return "\n".join(out)


def interop_source(tags):
    out = ["// Generated by codegen/gen_generic_lists.py from the API description; do not edit.",
           '#include "generic_lists.h"', "", "namespace {", "",
           "const interop::generic::ListClassRow kRows[] = {"]
    w = out.append
    count = 0
    for t in tags:
        for owner in t.owners:
            w("    {%s, %s, %s, %s, %s}," % (c_string(t.tag), c_string(COLLECTION_CLASS + t.tag),
                                            c_string(LIST_CLASS + t.tag), c_string(t.element.full_name),
                                            c_string(owner.full_name)))
            count += 1
    w("};")
    w("")
    w("struct Registration {")
    w("    Registration() { interop::generic::register_list_classes(kRows, %d); }" % count)
    w("} const registration;")
    w("")
    w("}  // namespace")
    return "\n".join(out) + "\n"


def generate(api):
    tags = list_tags(api)
    files = {}
    size = (len(tags) + CHUNKS - 1) // CHUNKS
    for k in range(CHUNKS):
        files["gnlist_module_%d.cpp" % k] = module_source(tags[k * size:(k + 1) * size])
    files["gnlist_interop.cpp"] = interop_source(tags)
    return files


def write_if_changed(path, text):
    if os.path.isfile(path):
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out", help="folder to write the sources into")
    ap.add_argument("--api", default=None, help="API description folder (default: api/ beside codegen/)")
    args = ap.parse_args(argv[1:])
    try:
        files = generate(apidesc.load(args.api))
    except (apidesc.ApiError, GenError) as e:
        print("gen_generic_lists: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for name, text in sorted(files.items()):
        write_if_changed(os.path.join(args.out, name), text)
    with open(os.path.join(args.out, "gnlist.stamp"), "w") as f:
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
