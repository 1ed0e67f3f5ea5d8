"""The XML Schema files of the spreadsheet markup read into what a declaration needs: for each
complex type its attributes (name, type, default, whether required) and its children in order
(name, type, whether optional), and for each simple type the kind of value it takes.

Standard library only. Only the schema constructs these files use are read: sequences, choices,
groups, attribute groups, simple content and extensions of a simple type."""

import os
import xml.etree.ElementTree as ET

XSD = "http://www.w3.org/2001/XMLSchema"
_Q = "{%s}" % XSD

# The files of the parts' vocabulary and the prefix their target namespace is written with.
FILES = ["sml.xsd", "shared-commonSimpleTypes.xsd", "shared-relationshipReference.xsd",
         "shared-documentPropertiesCustom.xsd", "shared-documentPropertiesExtended.xsd",
         "shared-documentPropertiesVariantTypes.xsd"]

# Simple types of the markup whose values have a form of their own, as the declaration's types
# name them.
_NAMED_KINDS = {
    "ST_Ref": "ref", "ST_CellRef": "ref", "ST_Sqref": "sqref", "ST_UnsignedIntHex": "hex",
    "ST_UnsignedShortHex": "hex", "ST_CellSpans": "", "ST_Xstring": "", "ST_Formula": "",
}
_BUILTIN_KINDS = {
    "boolean": "bool", "int": "int", "short": "int", "byte": "int", "long": "int", "integer": "int",
    "unsignedInt": "uint", "unsignedShort": "uint", "unsignedByte": "uint", "unsignedLong": "uint",
    "double": "double", "float": "double", "decimal": "double", "hexBinary": "hex", "base64Binary": "base64",
}


class Attribute:
    def __init__(self, name, type_name, default, required, namespace):
        self.name, self.type, self.default, self.required, self.namespace = name, type_name, default, required, namespace


class Child:
    def __init__(self, name, type_name, optional, many, namespace, least=1):
        self.name, self.type, self.optional, self.many, self.namespace = name, type_name, optional, many, namespace
        self.least = least  # the fewest a holder has where it has any


class ComplexType:
    def __init__(self, name):
        self.name = name
        self.attributes = []  # Attribute, in the schema's order
        self.children = []  # Child, in the schema's order (a choice's options one after another)
        self.text = None  # the simple type of its text, for simple content or mixed content
        self.choices = []  # lists of the names of a choice's options, which exclude each other


class Schema:
    def __init__(self, folder):
        self.complex, self.simple, self.groups, self.attribute_groups, self.elements = {}, {}, {}, {}, {}
        self._prefixes = {}
        roots = []
        for name in FILES:
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                continue
            root = ET.parse(path).getroot()
            ns = root.get("targetNamespace", "")
            prefixes = dict((p, u) for _, (p, u) in ET.iterparse(path, events=["start-ns"]))
            roots.append((root, ns, prefixes))
            for node in root:
                kind, key = node.tag[len(_Q):], (ns, node.get("name"))
                table = {"complexType": self.complex, "simpleType": self.simple, "group": self.groups,
                         "attributeGroup": self.attribute_groups, "element": self.elements}.get(kind)
                if table is not None and node.get("name"):
                    table[key] = (node, prefixes, ns)
        self._read = {}

    def qname(self, text, prefixes, ns):
        """A QName of the schema as (namespace, local name)."""
        if text is None:
            return None
        prefix, _, local = text.rpartition(":")
        return (prefixes.get(prefix, ns) if prefix else prefixes.get("", ns), local)

    def complex_type(self, key):
        """The complex type `key` ((namespace, name)) read, None for a simple one."""
        if key in self._read:
            return self._read[key]
        if key not in self.complex:
            return None
        node, prefixes, ns = self.complex[key]
        ct = ComplexType(key[1])
        self._read[key] = ct
        self._content(node, prefixes, ns, ct, optional=False)
        if node.get("mixed") == "true" and ct.text is None:
            ct.text = (XSD, "string")
        return ct

    def _content(self, node, prefixes, ns, ct, optional):
        for c in node:
            tag = c.tag[len(_Q):]
            if tag in ("sequence", "choice", "all"):
                inner = optional or c.get("minOccurs") == "0"
                first = len(ct.children)
                self._content(c, prefixes, ns, ct, inner or (tag == "choice" and len(c) > 1))
                if tag == "choice":
                    ct.choices.append([ch.name for ch in ct.children[first:]])
            elif tag == "element":
                many = c.get("maxOccurs") not in (None, "1")
                opt = optional or c.get("minOccurs") == "0"
                if c.get("ref"):
                    ref = self.qname(c.get("ref"), prefixes, ns)
                    enode, eprefixes, ens = self.elements.get(ref, (None, prefixes, ns))
                    type_name = self.qname(enode.get("type"), eprefixes, ens) if enode is not None else None
                    ct.children.append(Child(ref[1], type_name, opt, many, ref[0], int(c.get("minOccurs", "1") or 1)))
                else:
                    ct.children.append(Child(c.get("name"), self.qname(c.get("type"), prefixes, ns), opt, many, ns,
                                             int(c.get("minOccurs", "1") or 1)))
            elif tag == "group":
                gnode, gprefixes, gns = self.groups[self.qname(c.get("ref"), prefixes, ns)]
                self._content(gnode, gprefixes, gns, ct, optional or c.get("minOccurs") == "0")
            elif tag == "attribute":
                if c.get("ref"):
                    ref = self.qname(c.get("ref"), prefixes, ns)
                    ct.attributes.append(Attribute(ref[1], (XSD, "string"), c.get("default"), c.get("use") == "required", ref[0]))
                else:
                    ct.attributes.append(Attribute(c.get("name"), self.qname(c.get("type"), prefixes, ns) or (XSD, "string"),
                                                   c.get("default"), c.get("use") == "required", ""))
            elif tag == "attributeGroup":
                gnode, gprefixes, gns = self.attribute_groups[self.qname(c.get("ref"), prefixes, ns)]
                self._content(gnode, gprefixes, gns, ct, optional)
            elif tag in ("simpleContent", "complexContent"):
                self._content(c, prefixes, ns, ct, optional)
            elif tag == "extension":
                base = self.qname(c.get("base"), prefixes, ns)
                if base in self.complex:
                    inner = self.complex_type(base)
                    ct.attributes += inner.attributes
                    ct.children += inner.children
                    ct.text = inner.text
                else:
                    ct.text = base
                self._content(c, prefixes, ns, ct, optional)
            elif tag == "any":
                pass

    def simple_base(self, key):
        """The restriction of a simple type: (the builtin it restricts, its enumeration, its node)."""
        seen = 0
        while key and key[0] != XSD and key in self.simple and seen < 16:
            node, prefixes, ns = self.simple[key]
            r = node.find(_Q + "restriction")
            if r is None:
                return key, [], node
            enum = [e.get("value") for e in r.findall(_Q + "enumeration")]
            if enum:
                return key, enum, node
            key, seen = self.qname(r.get("base"), prefixes, ns), seen + 1
        return key, [], None

    def kind(self, key):
        """The declaration's type of a value of the simple type `key`: bool, int, uint, double, ref,
        sqref, hex, base64, an enumeration "(a|b)" or "" for a text."""
        name = key[1] if key else "string"
        if name in _NAMED_KINDS:
            return _NAMED_KINDS[name]
        base, enum, _ = self.simple_base(key)
        if enum:
            return "(%s)" % "|".join(enum)
        if base and base[0] == XSD:
            return _BUILTIN_KINDS.get(base[1], "")
        return _BUILTIN_KINDS.get(base[1] if base else "", "")

    def root(self, namespace, name):
        """The type of the top-level element `name` of `namespace`."""
        node, prefixes, ns = self.elements[(namespace, name)]
        return self.qname(node.get("type"), prefixes, ns)


SML = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
CUSTOM = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"
EXTENDED = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"
VT = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"

# The parts the engine models: each part's name and its root element.
PARTS = [("workbook", SML, "workbook"), ("worksheet", SML, "worksheet"), ("styles", SML, "styleSheet"),
         ("strings", SML, "sst"), ("comments", SML, "comments"), ("custom", CUSTOM, "Properties"),
         ("extended", EXTENDED, "Properties")]


def reachable(schema, namespace, root):
    """Each element reachable from the root element `root`, breadth first, once per complex type and
    name: (path of names from the root, complex type)."""
    start = schema.root(namespace, root)
    out, seen, queue = [], set(), [((root,), start)]
    while queue:
        path, key = queue.pop(0)
        ct = schema.complex_type(key)
        if ct is None or (path[-1], key) in seen:
            continue
        seen.add((path[-1], key))
        out.append((path, ct))
        for child in ct.children:
            if child.name != "extLst" and child.type is not None:
                queue.append((path + (child.name,), child.type))
    return out
