"""Texts every member refuses (a lone surrogate, a text past every limit, a NUL) given to each text
parameter of the engine-backed types (text_sweep.py, from the API description), in a subprocess:
each call returns or raises, and the process lives to the end."""

import os
import tempfile
import unittest

from tests.python import support

SWEEP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_sweep.py")
# Reached by the sweep whatever else it reaches: the types of the members that once ended the process.
MUST_REACH = ["Orvane.Tabrix.AutoFilter", "Orvane.Tabrix.Cell", "Orvane.Tabrix.Range", "Orvane.Tabrix.Workbook",
              "Orvane.Tabrix.Worksheet", "Orvane.Tabrix.Duvov", "Orvane.Tabrix.Validation"]


class RefusedTexts(unittest.TestCase):
    def test_every_text_parameter_returns_or_raises(self):
        with tempfile.TemporaryDirectory() as folder:
            result = support.run_python("""
                import os, runpy, sys
                os.chdir(%r)
                sys.argv = [%r]
                runpy.run_path(%r, run_name="__main__")
            """ % (folder, SWEEP, SWEEP), timeout=600)
        lines = result.stdout.strip().splitlines()
        last = lines[-1] if lines else ""
        self.assertEqual(result.returncode, 0, "ended at call %s:\n%s" % (last[:300], result.stderr[-3000:]))
        self.assertTrue(last.startswith("done: "), last[:300])
        reached = next(line for line in lines if line.startswith("reached: ")).split()[1:]
        for full in MUST_REACH:
            self.assertIn(full, reached)


if __name__ == "__main__":
    unittest.main()
