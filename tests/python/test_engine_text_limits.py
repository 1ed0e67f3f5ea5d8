"""Every limit of a text's length counts UTF-16 units, as the file formats do, at the setter and at
the save: a character beyond U+FFFF is two. A text of the limit is taken, saved and read back by
the engine and by openpyxl; one unit more is refused by the setter, its message in units."""

import json
import os
import tempfile
import unittest

import orvane.tabrix as t

from tests.python.file_support import has_openpyxl, run_openpyxl

ASTRAL = "\U0001F600"  # two units


def text(units):
    return ASTRAL * (units // 2) + "x" * (units % 2)


def name(wb):
    names = wb.worksheets.names
    return names[names.add("Rate")]


def set_comment(wb, value):
    n = name(wb)
    n.refers_to = "=1"
    n.comment = value


def set_name_formula(wb, value):
    name(wb).refers_to = '="%s"' % value


# (member, setter of a text, the longest text it takes in units, what the engine reads back, the
# key openpyxl reads it under, the form the engine and openpyxl read of the text set)
MEMBERS = [
    ("header", lambda wb, v: wb.worksheets.get(0).page_setup.set_header(1, v), 253,  # and "&C": 255
     lambda wb: wb.worksheets.get(0).page_setup.get_header(1), "header", lambda v: v),
    ("sheet name", lambda wb, v: setattr(wb.worksheets.get(0), "name", v), 31,
     lambda wb: wb.worksheets.get(0).name, "sheet", lambda v: v),
    ("name comment", set_comment, 255, lambda wb: wb.worksheets.names[0].comment, "comment", lambda v: v),
    ("name formula", set_name_formula, 8190, lambda wb: wb.worksheets.names[0].refers_to[1:], "name",  # and '""'
     lambda v: '"%s"' % v),
    ("cell formula", lambda wb, v: setattr(wb.worksheets.get(0).duvov.get("A1"), "formula", '="%s"' % v), 8190,
     lambda wb: wb.worksheets.get(0).duvov.get("A1").formula, "formula", lambda v: '="%s"' % v),
]

READ = r'''
import json, sys, openpyxl
out = []
for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    names = list(wb.defined_names.values()) if hasattr(wb.defined_names, "values") else list(wb.defined_names.definedName)
    out.append({"header": ws.oddHeader.center.text, "sheet": ws.title, "formula": ws["A1"].value,
                "comment": names[0].comment if names else None, "name": names[0].attr_text if names else None})
print(json.dumps(out))
'''


class Utf16Limits(unittest.TestCase):
    def test_each_limit_takes_its_units_and_refuses_one_more_at_the_setter(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        paths = []
        for number, (member, set_, limit, read, _, _) in enumerate(MEMBERS):
            with self.subTest(member):
                wb = t.Workbook()
                with self.assertRaises(RuntimeError) as caught:
                    set_(wb, text(limit + 1))
                self.assertIn("units", str(caught.exception))
                self.assertNotIn("characters", str(caught.exception))
                wb = t.Workbook()
                set_(wb, text(limit))
                paths.append(os.path.join(tmp.name, "limit%d.xlsx" % number))
                wb.save(paths[-1])
                self.assertEqual(read(t.Workbook(paths[-1])), MEMBERS[number][5](text(limit)))
        if not has_openpyxl():
            return
        seen = json.loads(run_openpyxl(READ, *paths))
        for (member, _, limit, _, key, shown), got in zip(MEMBERS, seen):
            with self.subTest(member, reader="openpyxl"):
                self.assertEqual(got[key], shown(text(limit)))


if __name__ == "__main__":
    unittest.main()
