"""Helpers of the value-conversion tests: loading the test-only probe module (built per interpreter,
never staged in the package) and running tables of cases."""

import importlib
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))


def _folder():
    folder = os.environ.get("TABRIX_TESTMODS")
    if folder:
        return folder
    # Run by hand from the source tree: the default build folder.
    return os.path.join(os.path.dirname(os.path.dirname(_HERE)), "build", "testmods",
                        "python%d.%d" % sys.version_info[:2])


def load(name):
    folder = _folder()
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module(name)


def probe():
    """The module that runs the value conversions directly."""
    return load("_tabrix_probe")


class Raises(object):
    """An expected failure in a table of cases: the exception type and, when given, its exact text."""

    def __init__(self, error, text=None):
        self.error = error
        self.text = text

    def __repr__(self):
        return "Raises(%s, %r)" % (self.error.__name__, self.text)


class CaseTableMixin(object):
    """Runs a table of (arguments..., expected) rows through a function, one subTest per row."""

    def run_cases(self, function, cases, compare=None):
        for case in cases:
            args, expected = case[:-1], case[-1]
            with self.subTest(args=args):
                if isinstance(expected, Raises):
                    with self.assertRaises(expected.error) as caught:
                        function(*args)
                    if expected.text is not None:
                        self.assertEqual(str(caught.exception), expected.text)
                elif compare is not None:
                    compare(function(*args), expected)
                else:
                    self.assertEqual(function(*args), expected)
