"""Strings across the boundary: a str described in place for the CLR side (read back there through
the read callback, and by the String converter directly), and the three builders the CLR side makes
text with."""

import os
import sys
import unittest

from tests.python import clr_side


def setUpModule():
    global side, probe
    side = clr_side.clr_side()
    probe = clr_side.startup_probe()


class Text(str):
    pass


# value, length in code points, bytes per code point
DESCRIBED = [
    ("abc", 3, 1),
    ("", 0, 1),
    ("caf\u00e9", 4, 1),
    ("\u20ac 5", 3, 2),
    ("\ufeffkept", 5, 2),
    ("\U0001F600", 1, 4),
    ("a\U0001F600b\u20ac", 4, 4),
    (Text("sub"), 3, 1),
    (Text("\u0416"), 1, 2),
]

REFUSED = [(b"abc", "bytes"), (bytearray(b"x"), "bytearray"), (5, "int"), (["a"], "list")]


class StrToClr(unittest.TestCase):
    def test_described_in_place(self):
        for value, length, kind in DESCRIBED:
            with self.subTest(value=value):
                self.assertEqual(probe.string_arg(value), (length, kind, value, True))
                # The CLR side reads the same record through the read callback.
                self.assertEqual(side.read_string(value), (value, length, kind))

    def test_none(self):
        self.assertEqual(probe.string_arg(None), (-1, -7, None, False))
        self.assertEqual(side.read_string(None)[:2], (None, -1))

    def test_refused(self):
        for value, name in REFUSED:
            with self.subTest(value=value):
                for convert in (probe.string_arg, side.read_string):
                    with self.assertRaises(TypeError) as caught:
                        convert(value)
                    self.assertEqual(str(caught.exception), "can't build String from '%s'" % name)

    @unittest.skipUnless(os.path.exists("/proc/meminfo"), "needs /proc/meminfo")
    def test_longer_than_int32_is_refused(self):
        with open("/proc/meminfo") as f:
            available = dict(line.split(":", 1) for line in f)["MemAvailable"]
        if int(available.split()[0]) < 6 * 1024 * 1024:
            self.skipTest("needs 6 GiB of free memory")
        value = "a" * (2 ** 31)
        try:
            with self.assertRaises(OverflowError) as caught:
                probe.string_arg(value)
            self.assertIn("2147483648", str(caught.exception))
        finally:
            del value


def units(text):
    return text.encode("utf-16-le", "surrogatepass")


class ClrToStr(unittest.TestCase):
    PLAIN, UNRAISABLE, UTF16 = 0, 1, 2

    BUILT = [
        "",
        "plain",
        "\ufeffbom stays",
        "\u00e9\u20ac",
        "x\U0001F600y",  # a surrogate pair becomes one code point
        "\U0010FFFF",
    ]

    def test_well_formed(self):
        for builder in (self.PLAIN, self.UNRAISABLE, self.UTF16):
            for text in self.BUILT:
                with self.subTest(builder=builder, text=text):
                    self.assertEqual(side.build_string(builder, text), text)
        self.assertEqual(len(side.build_string(self.PLAIN, "x\U0001F600y")), 3)

    def test_empty_whatever_the_pointer(self):
        for builder in (self.PLAIN, self.UNRAISABLE, self.UTF16):
            self.assertEqual(side.build_string(builder, "", data=False), "")

    def test_ill_formed(self):
        lone = "a\ud800b"
        with self.assertRaises(UnicodeDecodeError):
            side.build_string(self.PLAIN, lone)
        # The UTF-16 builder copies units as they are.
        with self.assertRaises(UnicodeDecodeError):
            side.build_string(self.UTF16, lone)
        # Nothing pending after the unraisable builder: it reported the error itself.
        reports = []
        if hasattr(sys, "unraisablehook"):
            hook = sys.unraisablehook
            sys.unraisablehook = reports.append
            self.addCleanup(setattr, sys, "unraisablehook", hook)
        self.assertIsNone(side.build_string(self.UNRAISABLE, lone))
        if hasattr(sys, "unraisablehook"):
            self.assertEqual([(r.exc_type, r.object) for r in reports],
                             [(UnicodeDecodeError, "FormatCallbackException")])


if __name__ == "__main__":
    unittest.main()
