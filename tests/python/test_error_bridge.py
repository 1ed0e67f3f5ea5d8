"""Errors across the boundary, driven from the CLR side: CLR exceptions reported through the exception
callback, and Python errors taken as text by the catch-and-clear callback."""

import os
import sys
import unittest

from tests.python import clr_side, support


def setUpModule():
    global side
    side = clr_side.clr_side()


def raise_bad():
    raise ValueError("bad")


class ClrExceptions(unittest.TestCase):
    CASES = [
        (None, None, "Proxy error(<unknown>): <unknown>"),
        (b"System.InvalidOperationException", b"Handle is not initialized.",
         "Proxy error(System.InvalidOperationException): Handle is not initialized."),
        (b"System.ArgumentException", None, "Proxy error(System.ArgumentException): <unknown>"),
        (None, "Wert \u00fcberschritten \u20ac \U0001F600".encode(),
         "Proxy error(<unknown>): Wert \u00fcberschritten \u20ac \U0001F600"),
        (b"", b"", "Proxy error(): "),
    ]

    def test_reported_as_runtime_error(self):
        for type_name, message, text in self.CASES:
            with self.subTest(type_name=type_name, message=message):
                with self.assertRaises(RuntimeError) as caught:
                    side.raise_clr_exception(type_name, message)
                self.assertEqual(str(caught.exception), text)
                self.assertIs(type(caught.exception), RuntimeError)


class CatchAndClear(unittest.TestCase):
    def collect(self, function, *args):
        status = side.call_and_collect(side.call_object, function, args)
        # PyDLL raises any error left pending, so reaching here means none is.
        return status, side.collected_text() if status == 1 else None

    def test_error_with_traceback_is_formatted_by_format_exception(self):
        status, text = self.collect(raise_bad)
        self.assertEqual(status, 1)
        lines = text.splitlines(True)
        self.assertEqual(lines[0], "Traceback (most recent call last):\n")
        self.assertIn(", in raise_bad\n", lines[1])
        self.assertEqual(lines[-1], "ValueError: bad\n")
        self.assertIsNone(sys.exc_info()[0])

    def test_error_without_traceback_is_formatted_by_format_exception_only(self):
        # Raised by a C function called from C: no Python frame, no traceback.
        status, text = self.collect(int, "x")
        self.assertEqual((status, text), (1, "ValueError: invalid literal for int() with base 10: 'x'\n"))

    def test_chained_errors_are_formatted_whole(self):
        def chained():
            try:
                raise KeyError("inner")
            except KeyError as error:
                raise LookupError("outer \u20ac") from error
        status, text = self.collect(chained)
        self.assertEqual(status, 1)
        self.assertIn("KeyError: 'inner'\n", text)
        self.assertIn("direct cause", text)
        self.assertTrue(text.endswith("LookupError: outer \u20ac\n"))

    def test_success_and_no_pending_error(self):
        self.assertEqual(side.call_and_collect(side.call_object, len, ([1, 2],)), 0)
        # Called with no error pending: -1, out parameters untouched.
        self.assertEqual(side.call_and_collect(None, None, None), -1)


class FormattingFallback(unittest.TestCase):
    """Without the traceback module: "<qualified name>: <message>", and the import failure written as
    unraisable with the object FormatCallbackException. Run in an interpreter of its own."""

    CODE = """
import sys
from tests.python import clr_side
side = clr_side.clr_side()
sys.modules["traceback"] = None

class Outer:
    class Failure(Exception):
        pass

class BadStr(Exception):
    def __str__(self):
        raise TypeError("no text")

def fail(error):
    raise error

for error in (ValueError("bad"), ValueError(""), Outer.Failure("nested"), BadStr()):
    status = side.call_and_collect(side.call_object, fail, (error,))
    print(status, repr(side.collected_text()) if status == 1 else None)
    sys.stderr.write("--\\n")
"""

    def test_fallback_text(self):
        result = support.run_python(self.CODE, env={"PYTHONPATH": support.STAGE + os.pathsep + clr_side.ROOT})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "1 'ValueError: bad'",
            "1 'ValueError: '",
            "1 'Outer.Failure: nested'",
            "-1 None",
        ])
        reports = result.stderr.split("--\n")[:4]
        for report in reports[:3]:
            self.assertIn("Exception ignored in: 'FormatCallbackException'", report)
            self.assertIn("import of traceback halted", report)
        # A failing str(): that error is reported, the import failure set aside is dropped.
        self.assertEqual(reports[3].count("Exception ignored in: 'FormatCallbackException'"), 1)
        self.assertIn("TypeError: no text", reports[3])
        self.assertNotIn("import of traceback halted", reports[3])


if __name__ == "__main__":
    unittest.main()
