"""The collections of a workbook or worksheet whose objects the engine keeps no model of (pictures,
charts, shapes, tables, pivot tables, ...): every factory of each refuses with a NotSupportedException
naming the member and what is not kept, the collection stays empty, and the saved file holds none
(read back by the engine, by openpyxl and in the package)."""

import io
import json
import os
import sys
import tempfile
import unittest
import zipfile

import orvane.tabrix as t

from tests.python import clr_side
from tests.python.support import clr_error
from tests.python.file_support import has_openpyxl, run_openpyxl

sys.path.insert(0, os.path.join(clr_side.ROOT, "codegen"))
import apidesc  # noqa: E402

API = apidesc.load()

OWNERS = {"Orvane.Tabrix.Worksheet": "sheet", "Orvane.Tabrix.Workbook": "book",
          "Orvane.Tabrix.WorksheetCollection": "worksheets"}

# (owner: "sheet", "book" or "worksheets", the owner's property, the collection's full CLR name, what
# the engine does not keep): the getters api/engine.lst marks "not kept: <what>".
COLLECTIONS = [(OWNERS[owner], prop, collection, what) for owner, prop, collection, what in apidesc.not_kept(API)]


def argument(kind):
    """A value of the parameter's kind that its converter takes."""
    name = str(kind)
    if name in ("Int16", "Int32", "Int64", "Byte", "Single", "Double"):
        return 1
    if name == "Boolean":
        return False
    if name == "String":
        return "x"
    if name == "Byte[]":
        return b"\x89PNG"
    if name.startswith("enum "):
        return 0
    if name.startswith("valuetype "):
        return t.CellArea.create_cell_area("A1", "B2")
    return None  # classes, arrays, streams and objects


def factories(full_name):
    """(Python member, arguments) of every overload of the type's factories."""
    for m in API.types[full_name].methods:
        if m.static or not m.clr.startswith(("Add", "Insert", "Create")):
            continue
        for o in m.overloads:
            yield m.python_name, [argument(p.kind) for p in o.params]


def owner_of(wb, owner):
    return {"sheet": wb.worksheets.get(0), "book": wb, "worksheets": wb.worksheets}[owner]


needs_openpyxl = unittest.skipUnless(has_openpyxl(), "/usr/bin/python3 has no openpyxl (python3-openpyxl)")

READ = r'''
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({"images": len(ws._images), "charts": len(ws._charts), "tables": len(ws.tables),
                  "pivots": len(ws._pivots)}))
'''


class FactoriesRefused(unittest.TestCase):
    def test_every_collection_of_a_book_or_sheet_is_kept_or_marked(self):
        # Each collection the owners give is the engine's, marked not kept (its factories refused),
        # or the plain model's for a reason given, with no factory that could add what no file holds.
        self.assertTrue(COLLECTIONS)
        for owner in OWNERS:
            entries = dict((e.name, e) for e in API.engine[owner][0])
            for p in API.types[owner].properties:
                collection = API.types.get(str(p.kind).split()[-1])
                if collection is None or collection.shape not in apidesc.LIST_SHAPES:
                    continue
                with self.subTest(owner=owner, property=p.python_name):
                    entry = entries["get_" + p.clr]
                    self.assertIn(entry.mark, ("", "not kept", "plain"))
                    if entry.mark == "plain":
                        self.assertEqual(apidesc.factory_delegates(collection), [], entry.reason)

    def test_each_factory_refuses_naming_the_member_and_nothing_reaches_the_file(self):
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.get("A1").put_value(1)
        calls = 0
        for owner, prop, full_name, what in COLLECTIONS:
            collection = getattr(owner_of(wb, owner), prop)
            simple = full_name.rsplit(".", 1)[1]
            for member, args in factories(full_name):
                with self.subTest(collection=prop, member=member, args=len(args)):
                    message = clr_error(self, getattr(collection, member), *args)
                    self.assertIn("NotSupportedException", message)
                    self.assertIn("%s.%s: the engine keeps no %s " % (simple, member, what), message)
                    calls += 1
            if full_name != "Orvane.Tabrix.Markup.SmartTagSetting":
                self.assertEqual(len(collection), 0, prop)
                self.assertEqual(len(getattr(owner_of(wb, owner), prop)), 0, prop)  # the same empty one
        self.assertGreater(calls, 80)
        out = io.BytesIO()
        wb.save(out, t.SaveFormat.XLSX)
        with zipfile.ZipFile(io.BytesIO(out.getvalue())) as z:
            kept = [n for n in z.namelist()
                    if n.startswith(("xl/drawings", "xl/tables", "xl/pivot", "customXml", "xl/charts", "xl/media"))]
        self.assertEqual(kept, [])
        back = t.Workbook(io.BytesIO(out.getvalue()))
        for owner, prop, full_name, _ in COLLECTIONS:
            if full_name != "Orvane.Tabrix.Markup.SmartTagSetting":
                self.assertEqual(len(getattr(owner_of(back, owner), prop)), 0, prop)

    @needs_openpyxl
    def test_openpyxl_reads_no_object_after_the_refusals(self):
        wb = t.Workbook()
        ws = wb.worksheets.get(0)
        for call in (lambda: ws.pictures.add(1, 1, "missing.png"), lambda: ws.list_objects.add("A1", "B2", True),
                     lambda: ws.charts.add(0, 1, 1, 10, 10)):
            clr_error(self, call)
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path = os.path.join(tmp.name, "refused.xlsx")
        wb.save(path)
        self.assertEqual(json.loads(run_openpyxl(READ, path)), {"images": 0, "charts": 0, "tables": 0, "pivots": 0})

    def test_a_collection_no_workbook_owns_keeps_the_plain_model(self):
        sheet = clr_side.clr_side().bound_object("Orvane.Tabrix.Worksheet")
        self.assertEqual(sheet.pictures.add(1, 1, "picture.png"), 0)
        self.assertEqual(len(sheet.pictures), 1)


if __name__ == "__main__":
    unittest.main()
