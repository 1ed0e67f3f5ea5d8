"""Each attribute the XLSX reader and writer share is spelled once, in its binding row: of the
attributes the load's surveys keep (platform/engine/xlsx/attribute_survey.h, the bound elements'
rows of *_bindings.h), one spelled as a literal in a reader file (*_read.cpp) and in a writer file
(*_write.cpp) both is read and written by hand. Those still are listed below; any other fails, and
one that has gone into its row is to be taken off the list."""

import glob
import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
XLSX = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir, "platform", "engine", "xlsx"))

# Still read and written by hand: the rules' (cfRule, dataValidation), the panes' and selections',
# the filters', the links', the cells' and rows', and the names several elements share (r, s, t,
# ref, id, type, val; a font's properties are each a val).
HAND_SPELLED = set("""
aboveAverage activeCell activeCellId activePane and authorId autoFilter blank bottom ca colId
collapsed comment customFormat customHeight dateTimeGrouping display dxfId equalAverage error
errorStyle errorTitle hidden hiddenButton ht id localSheetId location man max min name operator
outlineLevel pane percent priority prompt promptTitle r rank ref s sheet sheetId sqref state stdDev
stopIfTrue style t text timePeriod tooltip top topLeftCell type val width xSplit ySplit
""".split())


def _source(path):
    with open(path, encoding="utf-8") as f:
        return re.sub(r"//[^\n]*", "", f.read())


def _table(text, name):
    """The body of the array `name` of `text`."""
    m = re.search(r"\b%s\[\] = \{(.*?)\n\};" % name, text, re.S)
    if not m:
        raise AssertionError("no table %s" % name)
    return m.group(1)


def kept_names():
    """The attributes the surveys keep, by name."""
    survey = _source(os.path.join(XLSX, "attribute_survey.h"))
    bindings = "".join(_source(p) for p in sorted(glob.glob(os.path.join(XLSX, "*_bindings.h"))))
    names = set()
    for table in ("kSheetSurvey", "kWorkbookSurvey", "kCommentsSurvey", "kStylesSurvey"):
        body = _table(survey, table)
        for m in re.finditer(r'\{\s*"[^"]+",\s*((?:"[^"]*"\s*)+|kKept<(\w+)>)', body):
            if m.group(2):
                rows = _table(bindings, m.group(2))
                for literal, words, index in re.findall(r'\((?:bound::)?\w+,\s*(?:"(\w+)"|(k\w+)\[(\d+)\])', rows):
                    if literal:
                        names.add(literal)
                    else:
                        names.add(re.findall(r'"(\w+)"', _table(bindings, words))[int(index)])
            else:
                for entry in "".join(re.findall(r'"([^"]*)"', m.group(1))).split():
                    names.add(re.split("[:=]", entry)[0])
    return names


def spelled(pattern):
    """The identifiers spelled as string literals in the files of xlsx/ matching `pattern`, each
    with the files."""
    out = {}
    for path in sorted(glob.glob(os.path.join(XLSX, "*"))):
        if re.search(pattern, os.path.basename(path)):
            for literal in set(re.findall(r'"([A-Za-z_]\w*)"', _source(path))):
                out.setdefault(literal, []).append(os.path.basename(path))
    return out


class AttributeRows(unittest.TestCase):
    def test_every_shared_attribute_is_spelled_in_its_row(self):
        names = kept_names()
        self.assertGreater(len(names), 200)  # the surveys were read
        readers, writers = spelled(r"_read\.(cpp|h)$"), spelled(r"_write\.(cpp|h)$")
        both = {n for n in names if n in readers and n in writers}
        for n in sorted(both - HAND_SPELLED):
            self.fail("%s is spelled by hand in %s and %s: read and write it through its binding row"
                      % (n, ", ".join(readers[n]), ", ".join(writers[n])))
        self.assertEqual(sorted(HAND_SPELLED - both), [], "no longer spelled by hand: take them off the list")


if __name__ == "__main__":
    unittest.main()
