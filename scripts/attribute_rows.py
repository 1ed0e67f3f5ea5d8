#!/usr/bin/env python3
"""Each attribute the XLSX reader and writer share is spelled once, in its binding row.

Of the attributes the load's surveys keep (platform/engine/xlsx/attribute_survey.h, and the bound
elements' rows of *_bindings.h), one spelled as a literal in a reader file (*_read.cpp, *_read.h)
and in a writer file (*_write.cpp, *_write.h) both is read and written by hand. Those still allowed
are listed in platform/engine/xlsx/hand_spelled.txt, one a line; any other is a fault, and so is a
listed one no longer spelled by hand (take it off the list).

The build runs this over the sources (a stamp the engine library depends on), and so does the test
tests/python/test_engine_attribute_rows.py.

Usage: attribute_rows.py XLSX_FOLDER ALLOWED_LIST [STAMP]
  prints each fault and fails; with none, writes STAMP when given.
"""

import glob
import os
import re
import sys


def _source(path):
    with open(path, encoding="utf-8") as f:
        return re.sub(r"//[^\n]*", "", f.read())


def _table(text, name):
    """The body of the array `name` of `text`."""
    m = re.search(r"\b%s\[\] = \{(.*?)\};" % name, text, re.S)
    if not m:
        raise ValueError("no table %s" % name)
    return m.group(1)


def _named(text, constant):
    """The name the constant `constant` of `text` gives an attribute (`declared_name`)."""
    found = re.findall(r"\b%s = (?:bound::)?declared_name\((?:bound::)?\w+,\s*\"(\w+)\"\)" % constant, text)
    if len(found) != 1:
        raise ValueError("the constant %s names %d attributes" % (constant, len(found)))
    return found[0]


def kept_names(xlsx):
    """The attributes the surveys keep, by name."""
    survey = _source(os.path.join(xlsx, "attribute_survey.h"))
    bindings = "".join(_source(p) for p in sorted(glob.glob(os.path.join(xlsx, "*_bindings.h"))))
    names = set()
    for table in ("kSheetSurvey", "kWorkbookSurvey", "kCommentsSurvey", "kStylesSurvey"):
        body = _table(survey, table)
        for m in re.finditer(r'\{\s*"[^"]+",\s*((?:"[^"]*"\s*)+|kKept<(\w+)>)', body):
            if m.group(2):
                rows = _table(bindings, m.group(2))
                bound = re.findall(r'\((?:bound::)?\w+,\s*(?:"(\w+)"|(k\w+)\[(\d+)\])', rows)
                for literal, words, index in bound:
                    if literal:
                        names.add(literal)
                    else:
                        names.add(re.findall(r'"(\w+)"', _table(bindings, words))[int(index)])
                if not bound:  # a table of names, each a constant of its own
                    names.update(_named(bindings, n) for n in re.findall(r"\b(k\w+)\b", rows))
            else:
                for entry in "".join(re.findall(r'"([^"]*)"', m.group(1))).split():
                    names.add(re.split("[:=]", entry)[0])
    return names


def spelled(xlsx, pattern):
    """The identifiers spelled as string literals in the files of `xlsx` matching `pattern`, each
    with the files."""
    out = {}
    for path in sorted(glob.glob(os.path.join(xlsx, "*"))):
        if re.search(pattern, os.path.basename(path)):
            for literal in set(re.findall(r'"([A-Za-z_]\w*)"', _source(path))):
                out.setdefault(literal, []).append(os.path.basename(path))
    return out


def allowed(path):
    """The names of the list: one a line, '#' starting a comment."""
    with open(path, encoding="utf-8") as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def faults(xlsx, allowed_path):
    """What the sources and the list say otherwise than each other, one message each."""
    names = kept_names(xlsx)
    if len(names) < 200:
        return ["the surveys of %s were not read: %d kept attributes found" % (xlsx, len(names))]
    readers, writers = spelled(xlsx, r"_read\.(cpp|h)$"), spelled(xlsx, r"_write\.(cpp|h)$")
    both = {n for n in names if n in readers and n in writers}
    listed = allowed(allowed_path)
    out = ["%s is spelled by hand in %s and %s: read and write it through its binding row"
           % (n, ", ".join(readers[n]), ", ".join(writers[n])) for n in sorted(both - listed)]
    out += ["%s is no longer spelled by hand: take it off %s" % (n, allowed_path) for n in sorted(listed - both)]
    return out


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    found = faults(argv[1], argv[2])
    for message in found:
        sys.stderr.write("attribute rows: %s\n" % message)
    if found:
        return 1
    if len(argv) == 4:
        with open(argv[3], "w", encoding="utf-8") as f:
            f.write("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
