"""What the tests that compare saved parts with what a package gave share: an element's local name,
its attributes by local name, a simple child's value, and two attribute values compared as the
format reads them (booleans and numbers in either form)."""


def local_name(tag):
    return tag.rsplit("}", 1)[-1].split(":")[-1]


def same_value(a, b):
    flags = {"1": "1", "true": "1", "True": "1", "0": "0", "false": "0", "False": "0"}
    if a in flags and b in flags:
        return flags[a] == flags[b]
    try:
        return abs(float(a) - float(b)) < 1e-9
    except ValueError:
        return a == b


def attributes(el):
    return {local_name(k): v for k, v in el.attrib.items()}


def child_value(el):
    """What a child of a simple value says: its val (a flag without one is on), else its text."""
    return attributes(el).get("val", el.text if el.text is not None else "1")
