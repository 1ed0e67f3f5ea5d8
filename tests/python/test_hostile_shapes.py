"""Small files that stand for large shapes (elements nested a million deep, a number spelled another
way, an index past 32 bits, a file past the read limit, thousands of empty sheets): each case runs in
a child process, since the fault it guards against kills the process, and gives its error or what it
reads there within bounds of time and memory."""

import io
import os
import tempfile
import unittest

from tests.python import support
from tests.python.book_support import in_part, saved

SECONDS = 60      # per child, generous for the sanitizer build
MEGABYTES = 300   # growth of the child's peak resident memory

# Opens the file named on the first line of standard input and prints what `read` gives (or the
# error's text), then the growth of the peak resident memory in MB.
OPEN_IN_CHILD = """
import io, resource, sys
import orvane.tabrix as t
path = %r
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
try:
    wb = t.Workbook(io.BytesIO(open(path, "rb").read()))
    cells = wb.worksheets.get(0).duvov
    print(repr(%s))
except RuntimeError as e:
    print(repr(e.args[0]))
print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
"""


def nested(open_tag, close_tag, depth, inside=b""):
    return open_tag * depth + inside + close_tag * depth


def cells_before(xml):
    return in_part("xl/worksheets/sheet1.xml", b"<sheetData>", xml + b"<sheetData>")


DEEP = "Proxy error(Orvane.Tabrix.TabrixException): Cannot open the stream: the part \"%s\" nests elements more than 256 levels deep, which no XLSX part does"

# name, the file's bytes, what is read from its first sheet's cells (`cells`), what that gives
CASES = [
    # nesting
    ("a million unknown elements in the relationships",
     in_part("_rels/.rels", b"<Relationship ", nested(b"<x>", b"</x>", 1000000) + b"<Relationship "),
     "None", DEEP % "_rels/.rels"),
    ("rich text runs nested 400,000 deep",
     in_part("xl/sharedStrings.xml", b"<t>x</t>", nested(b"<r>", b"</r>", 400000, b"<t>deep</t>")),
     "None", DEEP % "xl/sharedStrings.xml"),
    ("rich text runs nested 250 deep", in_part("xl/sharedStrings.xml", b"<t>x</t>", nested(b"<r>", b"</r>", 250, b"<t>deep</t>")),
     "cells.get('A1').value", "deep"),
    # spellings the reader takes
    ("a column span to +2147483647",
     cells_before(b'<cols><col min="1" max="+2147483647" width="20" customWidth="1"/></cols>'),
     "cells.get_column_width(16383) == cells.get_column_width(0) > 19", True),
    ("a column span to 2147483647.5",
     cells_before(b'<cols><col min="1" max="2147483647.5" width="20" customWidth="1"/></cols>'),
     "cells.get_column_width(16383) == cells.get_column_width(0) > 19", True),
    # indices past 32 bits
    ("a shared string index of 2^32",
     in_part("xl/worksheets/sheet1.xml", b'<c r="A1" t="s"><v>0</v></c>', b'<c r="A1" t="s"><v>4294967296</v></c>'),
     "cells.get('A1').value", None),
]


class HostileShapes(unittest.TestCase):
    def in_child(self, name, data, read):
        with tempfile.NamedTemporaryFile(suffix=".xlsx", delete=False) as f:
            f.write(data)
        try:
            result = support.run_python(OPEN_IN_CHILD % (f.name, read), timeout=SECONDS)
        finally:
            os.unlink(f.name)
        self.assertEqual(result.returncode, 0, "%s: the child ended with %d\n%s" % (name, result.returncode, result.stderr))
        lines = result.stdout.splitlines()
        self.assertLess(int(lines[-1]), MEGABYTES, "%s took %s MB more" % (name, lines[-1]))
        return eval(lines[-2])

    def test_each_shape_within_bounds(self):
        for name, build, read, expected in CASES:
            with self.subTest(name):
                self.assertEqual(self.in_child(name, build(), read), expected)

    def test_a_file_past_the_read_limit_is_refused_unread(self):
        with tempfile.NamedTemporaryFile(suffix=".xlsx", delete=False) as f:
            f.truncate((2 << 30) + 1)  # sparse: nothing is written
        try:
            result = support.run_python("""
                import orvane.tabrix as t
                try:
                    t.Workbook(%r)
                except RuntimeError as e:
                    print(e.args[0])
                """ % f.name, timeout=SECONDS)
        finally:
            os.unlink(f.name)
        self.assertIn('Cannot open "%s": it holds more than 2048 MB, the most a file opened may hold' % f.name,
                      result.stdout)

    def test_small_sheets_cost_what_they_hold(self):
        # Each used to cost the writer a row of slots for every column and a temporary file.
        result = support.run_python("""
            import io, resource
            import orvane.tabrix as t
            wb = t.Workbook()
            for i in range(3000):
                wb.worksheets.add()
                if i % 2:
                    wb.worksheets.get(i).duvov.get(0, 0).put_value(i)
            before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
            out = io.BytesIO()
            wb.save(out, t.SaveFormat.XLSX)
            print((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)
            print(len(t.Workbook(io.BytesIO(out.getvalue())).worksheets))
            """, timeout=SECONDS * 2)
        self.assertEqual(result.returncode, 0, result.stderr)
        grew, sheets = result.stdout.split()
        self.assertEqual(int(sheets), 3001)
        self.assertLess(int(grew), 100, "saving 3,000 sheets of a cell or none took %s MB" % grew)


if __name__ == "__main__":
    unittest.main()
