"""Each attribute the XLSX reader and writer share is spelled once, in its binding row: the check the
build runs (scripts/attribute_rows.py), over the sources and the list of those still read and written
by hand (platform/engine/xlsx/hand_spelled.txt)."""

import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
XLSX = os.path.join(TOP, "platform", "engine", "xlsx")
ALLOWED = os.path.join(XLSX, "hand_spelled.txt")

_spec = importlib.util.spec_from_file_location("attribute_rows", os.path.join(TOP, "scripts", "attribute_rows.py"))
rows = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(rows)


class AttributeRows(unittest.TestCase):
    def test_every_shared_attribute_is_spelled_in_its_row(self):
        self.assertEqual(rows.faults(XLSX, ALLOWED), [])

    def test_a_name_spelled_by_hand_is_named_with_its_files(self):
        # The list without one of its names: the check names it and the files spelling it.
        listed = sorted(rows.allowed(ALLOWED))
        if not listed:
            self.skipTest("nothing is spelled by hand")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("\n".join(listed[1:]) + "\nnoSuchAttribute\n")
        try:
            found = rows.faults(XLSX, f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(len(found), 2, found)
        self.assertRegex(found[0], r"^%s is spelled by hand in \w+_read\.(cpp|h)" % listed[0])
        self.assertIn("_write.", found[0])
        self.assertRegex(found[1], r"^noSuchAttribute is no longer spelled by hand")


if __name__ == "__main__":
    unittest.main()
