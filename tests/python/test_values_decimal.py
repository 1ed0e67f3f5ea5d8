"""Decimal values to the four words of a CLR decimal (lo, mid, hi, flags) and back, through the probe."""

import decimal
import math
import struct
import unittest

from tests.modules.values_support import CaseTableMixin, Raises, probe

P = probe()
D = decimal.Decimal
DT = decimal.DecimalTuple
MAX96 = 2 ** 96 - 1
TOO_LARGE = Raises(OverflowError, "value too large for .Net decimal")
ZERO = (0, 0, 0, 0)


def words(mantissa, scale=0, negative=False):
    return (mantissa & 0xFFFFFFFF, (mantissa >> 32) & 0xFFFFFFFF, mantissa >> 64,
            scale << 16 | (1 << 31 if negative else 0))


def double_form(value):
    bits = struct.unpack("<Q", struct.pack("<d", value))[0]
    return (bits & 0xFFFFFFFF, bits >> 32, 0, 1)


def digits(text, exponent, sign=0):
    return DT(sign, tuple(int(c) for c in text), exponent)


class DecimalArguments(CaseTableMixin, unittest.TestCase):
    def test_decimal_values(self):
        self.run_cases(lambda v: P.arg("Decimal", v), [
            (D("1.5"), words(15, 1)),
            (D("-1.5"), words(15, 1, True)),
            (D("1.50"), words(150, 2)),
            (D(MAX96), words(MAX96)),
            (D(-MAX96), words(MAX96, 0, True)),
            (D(MAX96 + 1), TOO_LARGE),
            (D("%dE-28" % MAX96), words(MAX96, 28)),
            # 29 digits above 2**96 - 1 with a scale give up one place; the dropped 6 rounds up
            (D("%dE-28" % (MAX96 + 1)), words(7922816251426433759354395034, 27)),
            (D("9.9999999999999999999999999999"), words(10 ** 28, 27)),
            (D("99999999999999999999999999999"), TOO_LARGE),
            (D("0E+100"), ZERO), (D("0.000"), ZERO), (D("-0"), ZERO), (D("-0E-50"), ZERO),
            (D("1E+28"), words(10 ** 28)),
            (D("8E+28"), TOO_LARGE),
            (D("1E+100"), TOO_LARGE),
            (DT(0, (1,), 10 ** 18), TOO_LARGE),
            (DT(0, (0, 0), 28), TOO_LARGE),  # more than 29 integer digits, zeros or not
            (DT(0, (1,) * 30, -1), words(int("1" * 29))),
            (D("Infinity"), Raises(OverflowError, "value too large for .Net 'Decimal'")),
            (D("-Infinity"), Raises(OverflowError, "value too large for .Net 'Decimal'")),
            (D("NaN"), Raises(OverflowError, "value is not a number")),
            (D("-sNaN"), Raises(OverflowError, "value is not a number")),
        ])

    def test_rounding_to_28_places_half_to_even(self):
        self.run_cases(lambda v: P.arg("Decimal", v), [
            (D("1E-29"), ZERO), (D("6E-29"), words(1, 28)), (D("5E-29"), ZERO), (D("-5E-29"), ZERO),
            (D("15E-29"), words(2, 28)), (D("25E-29"), words(2, 28)), (D("35E-29"), words(4, 28)),
            (D("-15E-29"), words(2, 28, True)), (D("9E-30"), ZERO), (D("1E-40"), ZERO),
            (DT(0, (5,), -10 ** 18), ZERO),
            (D("0.12345678901234567890123456785"), words(1234567890123456789012345678, 28)),
            (D("0.12345678901234567890123456795"), words(1234567890123456789012345680, 28)),
            (D("0.99999999999999999999999999995"), words(10 ** 28, 28)),  # the carry reaches the top
            # 31 digits, exponent -30: 29 kept, the 30th decides alone (a tie, to even) and the 31st is not read
            (digits("1" + "2" * 27 + "4" + "5" + "9", -30), words(int("1" + "2" * 27 + "4"), 28)),
            (digits("1" + "2" * 27 + "3" + "5" + "0", -30), words(int("1" + "2" * 27 + "4"), 28)),
            (digits("1" + "2" * 27 + "4" + "6" + "0", -30), words(int("1" + "2" * 27 + "5"), 28)),
        ])

    def test_at_most_29_digits(self):
        self.run_cases(lambda v: P.arg("Decimal", v), [
            (digits("7" * 29, -5), words(int("7" * 29), 5)),
            (digits("1" * 35, -10), words(int("1" * 29), 4)),
            (digits("1" * 28 + "5" + "5", -10), words(int("1" * 28 + "6"), 9)),
            (digits("1" * 28 + "6" + "5", -10), words(int("1" * 28 + "6"), 9)),
            # 29 digits above 2**96 - 1 at scale 1: one place more is given up
            (digits("8" * 29, -1), words(int("8" * 28) + 1, 0)),
        ])

    def test_ints_floats_and_refusals(self):
        self.run_cases(lambda v: P.arg("Decimal", v), [
            (0, ZERO), (-7, words(7, 0, True)),
            (-2 ** 63, words(2 ** 63, 0, True)), (2 ** 64 - 1, words(2 ** 64 - 1)),
            (2 ** 64, TOO_LARGE), (-2 ** 63 - 1, TOO_LARGE),
            (0.1, double_form(0.1)), (-0.0, double_form(-0.0)), (-1e28, double_form(-1e28)),
            (2.0 ** 96 - 2.0 ** 43, double_form(2.0 ** 96 - 2.0 ** 43)),
            (2.0 ** 96, TOO_LARGE), (-2.0 ** 96, TOO_LARGE), (math.inf, TOO_LARGE),
            (math.nan, Raises(TypeError, "can't build Decimal from NaN")),
            (True, Raises(TypeError, "can't build Decimal from 'bool'")),
            ("1.5", Raises(TypeError, "can't build Decimal from 'str'")),
            (None, Raises(TypeError, "can't build Decimal from 'NoneType'")),
        ])

    def test_malformed_decimal_tuples(self):
        digits_error = Raises(ValueError, "coefficient must be a tuple of digits")
        self.run_cases(lambda v: P.arg("DecimalTuple", v), [
            (DT(0, (1, 5), -1), words(15, 1)),
            (DT(0, [1, 5], -1), words(15, 1)),
            (DT(0, (1, 12), 0), digits_error),
            (DT(0, (1, None), 0), digits_error),
            (DT(0, "15", 0), digits_error),
            (DT(-1, (1,), 0), Raises(ValueError, "sign must be an integer with the value 0 or 1")),
            (DT(0, (1,), "x"), Raises(TypeError, "can't build 'Decimal' from exponent value 'x'")),
            (DT(0, (1,), None), Raises(TypeError, "unknown exponent type 'NoneType'")),
            (DT(0, (1,), 2 ** 64), Raises(OverflowError, "exponent out of range for .Net 'Decimal'")),
            (DT(0, (1,), -2 ** 64), Raises(OverflowError, "exponent out of range for .Net 'Decimal'")),
        ])

    def test_entry_points_agree(self):
        for value in (D("1.5"), D("-123.456"), D("1E-28"), D(MAX96)):
            with self.subTest(value=value):
                expected = P.arg("Decimal", value)
                self.assertEqual(P.arg("DecimalObject", value), expected)
                self.assertEqual(P.arg("DecimalTuple", value.as_tuple()), expected)
                self.assertEqual(P.arg("Decimal", value.as_tuple()), expected)
                self.assertEqual(P.read("decimal", value), expected)
                self.assertEqual(P.read("decimal_tuple", value.as_tuple()), expected)
        self.assertEqual(P.arg("DecimalFromInt", 12), words(12))
        self.assertEqual(P.arg("DecimalFromFloat", 0.5), double_form(0.5))


class DecimalResults(CaseTableMixin, unittest.TestCase):
    def test_words_to_decimal(self):
        def as_tuple(record):
            value, after = P.write("decimal", record)
            self.assertEqual(after, record)  # the writer works on a copy
            self.assertIs(type(value), D)
            return value.as_tuple()

        self.run_cases(as_tuple, [
            (words(15, 1), D("1.5").as_tuple()),
            (words(15, 1, True), D("-1.5").as_tuple()),
            (words(150, 2), DT(0, (1, 5, 0), -2)),  # trailing zeros survive
            (words(0, 0, True), DT(1, (0,), 0)),  # a negative zero stays negative
            (words(0, 5), DT(0, (0,), -5)),
            (words(1, 28), D("1E-28").as_tuple()),
            (words(MAX96), D(MAX96).as_tuple()),
            (words(MAX96, 28, True), D("-%dE-28" % MAX96).as_tuple()),
        ])

    def test_round_trip(self):
        for text in ("0", "1", "-1", "3.14159", "79228162514264337593543950335", "-0.0000000000000000000000000001",
                     "1234567890.0987654321", "1.000"):
            with self.subTest(text=text):
                value, _ = P.write("decimal", P.arg("Decimal", D(text)))
                self.assertEqual(value.as_tuple(), D(text).as_tuple())

    def test_powers_of_ten(self):
        for n in range(20):
            self.assertEqual(P.ten_pow(n), 10 ** n)
        self.assertEqual(P.ten_pow(20), 10 ** 20 % 2 ** 64)


if __name__ == "__main__":
    unittest.main()
