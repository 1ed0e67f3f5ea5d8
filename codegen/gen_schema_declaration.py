"""Writes the declaration of every element the parts the engine models can hold, from the format's
schema files: each element reachable from a part's root once, with its attributes (in the
declaration's syntax, "name:type=default") and its children, in the schema's order.

    gen_schema_declaration.py OUT_HEADER SCHEMA_FOLDER
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsd_schema  # noqa: E402


def attribute_entry(schema, a):
    kind = schema.kind(a.type)
    entry = a.name + (":" + kind if kind else "")
    # A flag the schema gives no default is off where it is absent.
    default = "false" if a.default is None and kind == "bool" else a.default
    if default is not None:
        entry += "=" + default
    if " " in entry or '"' in entry or "\\" in entry:
        raise SystemExit("an attribute entry the declaration cannot hold: %r" % entry)
    return entry


# Parts declared beside xsd_schema.PARTS for the names their reader and writer share (part_bindings.h);
# the schema walk of the tests does not make them.
NAMED_PARTS = [("externalLink", xsd_schema.SML, "externalLink")]


def declarations(schema):
    """(part, element, attributes, children) for every element reachable from each part's root."""
    out = []
    for part, namespace, root in xsd_schema.PARTS + NAMED_PARTS:
        seen = set()
        for path, ct in xsd_schema.reachable(schema, namespace, root):
            name = path[-1]
            if name in seen:
                continue
            seen.add(name)
            attributes = " ".join(attribute_entry(schema, a) for a in ct.attributes)
            children = " ".join(dict.fromkeys(c.name for c in ct.children))
            out.append((part, name, attributes, children))
    return out


def main():
    out_path, folder = sys.argv[1], sys.argv[2]
    schema = xsd_schema.Schema(folder)
    lines = [
        "// Generated from the format's schema by codegen/gen_schema_declaration.py; do not edit.",
        "#pragma once",
        "#include <string_view>",
        "",
        "namespace engine::files::xlsx {",
        "",
        "// An element of a part as the schema declares it: its attributes (\"name:type=default\", separated",
        "// by spaces) and its children, in the schema's order.",
        "struct SchemaElement {",
        "  std::string_view part, element, attributes, children;",
        "};",
        "",
        "inline constexpr SchemaElement kSchemaElements[] = {",
    ]
    for part, name, attributes, children in declarations(schema):
        lines.append('  {"%s", "%s", "%s", "%s"},' % (part, name, attributes, children))
    lines += ["};", "", "}  // namespace engine::files::xlsx", ""]
    text = "\n".join(lines)
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    if not os.path.exists(out_path) or open(out_path).read() != text:
        with open(out_path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
