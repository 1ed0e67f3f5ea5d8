"""Boolean, integer, floating-point, byte-array, Guid and Char values, by-ref and nullable parameters,
index helpers and range checks, run directly through the probe module."""

import array
import ctypes
import decimal
import enum
import math
import mmap
import struct
import sys
import unittest
import uuid

from tests.modules.values_support import CaseTableMixin, Raises, probe

P = probe()
D = decimal.Decimal
DT = decimal.DecimalTuple


def too_big(clr):
    return Raises(OverflowError, "value too big to convert to '%s'" % clr)


def too_small(clr):
    return Raises(OverflowError, "value too small to convert to '%s'" % clr)


def dec_too_large(clr):
    return Raises(OverflowError, "value too large for '%s'" % clr)


def dec_too_small(clr):
    return Raises(OverflowError, "value too small for '%s'" % clr)


def cant_build(clr, python_type):
    return Raises(TypeError, "can't build '%s' from '%s'" % (clr, python_type))


# CPython's own errors of the 64-bit conversions each width uses.
C_LONG = Raises(OverflowError, "Python int too large to convert to C long")
C_ULONG = Raises(OverflowError, "Python int too large to convert to C unsigned long")
C_NEGATIVE = Raises(OverflowError, "can't convert negative value to unsigned int")
LL_TOO_BIG = Raises(OverflowError, "int too big to convert")
ULL_NEGATIVE = Raises(OverflowError, "can't convert negative int to unsigned")
NAN_TO_INT = Raises(ValueError, "cannot convert float NaN to integer")

INT_KINDS = ("SByte", "Byte", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64")


class Color(enum.IntEnum):
    RED = 0xFF0000


class Small(enum.IntEnum):
    SEVEN = 7


class FloatSub(float):
    pass


class StrSub(str):
    pass


class ListSub(list):
    pass


class BooleanArgument(CaseTableMixin, unittest.TestCase):
    def test_only_bool_passes(self):
        self.run_cases(lambda v: P.arg("Boolean", v), [
            (True, 1),
            (False, 0),
            (1, Raises(TypeError, "can't build bool from 'int'")),
            (0, Raises(TypeError, "can't build bool from 'int'")),
            (None, Raises(TypeError, "can't build bool from 'NoneType'")),
            (1.0, Raises(TypeError, "can't build bool from 'float'")),
            ("True", Raises(TypeError, "can't build bool from 'str'")),
        ])


class IntegerArguments(CaseTableMixin, unittest.TestCase):
    def test_ints_at_both_bounds(self):
        self.run_cases(P.arg, [
            ("SByte", 127, 127), ("SByte", -128, -128),
            ("SByte", 128, too_big("SByte")), ("SByte", -129, too_small("SByte")), ("SByte", 2 ** 64, C_LONG),
            ("Byte", 255, 255), ("Byte", 0, 0),
            ("Byte", 256, too_big("Byte")), ("Byte", -1, C_NEGATIVE),
            ("Int16", 32767, 32767), ("Int16", -32768, -32768),
            ("Int16", 32768, too_big("Int16")), ("Int16", -32769, too_small("Int16")),
            ("UInt16", 65535, 65535), ("UInt16", 65536, too_big("UInt16")), ("UInt16", -1, C_NEGATIVE),
            # Int32 and UInt32 refuse what lies outside their own range.
            ("Int32", 2 ** 31 - 1, 2 ** 31 - 1), ("Int32", -2 ** 31, -2 ** 31),
            ("Int32", 2 ** 31, too_big("Int32")), ("Int32", 0xFFFFFFFF, too_big("Int32")),
            ("Int32", 2 ** 32, too_big("Int32")), ("Int32", 2 ** 32 + 5, too_big("Int32")),
            ("Int32", -2 ** 31 - 1, too_small("Int32")), ("Int32", 2 ** 63, C_LONG),
            ("UInt32", 0xFFFFFFFF, 0xFFFFFFFF), ("UInt32", 0, 0),
            ("UInt32", 2 ** 32, too_big("UInt32")), ("UInt32", -1, C_NEGATIVE), ("UInt32", 2 ** 64, C_ULONG),
            ("Int64", 2 ** 63 - 1, 2 ** 63 - 1), ("Int64", -2 ** 63, -2 ** 63),
            ("Int64", 2 ** 63, LL_TOO_BIG), ("Int64", -2 ** 63 - 1, LL_TOO_BIG),
            ("UInt64", 2 ** 64 - 1, 2 ** 64 - 1), ("UInt64", 0, 0),
            ("UInt64", 2 ** 64, LL_TOO_BIG), ("UInt64", -1, ULL_NEGATIVE),
        ])

    def test_int_subclasses_pass_and_bool_does_not(self):
        for kind in INT_KINDS:
            with self.subTest(kind=kind):
                self.assertEqual(P.arg(kind, Small.SEVEN), 7)
                for refused, name in ((True, "bool"), (False, "bool"), ("1", "str"), (None, "NoneType"),
                                      (1j, "complex"), ([1], "list")):
                    with self.assertRaises(TypeError) as caught:
                        P.arg(kind, refused)
                    self.assertEqual(str(caught.exception), "can't build '%s' from '%s'" % (kind, name))
        self.assertEqual(P.arg("Int32", Color.RED), 0xFF0000)

    def test_floats_truncate_toward_zero_through_the_intermediate_width(self):
        self.run_cases(P.arg, [
            ("Int32", 3.9, 3), ("Int32", -3.9, -3), ("Int32", FloatSub(2.5), 2),
            ("SByte", 300.5, 44),  # the low byte of 300
            ("Byte", -1.5, 255),  # -1 through Int32, low byte
            ("Int32", 2147483647.9, 2147483647), ("Int32", -2147483648.9, -2147483648),
            ("Int32", 2147483648.0, too_big("Int32")), ("Int32", -2147483649.0, too_small("Int32")),
            ("Int16", 1e10, too_big("Int16")),
            ("UInt32", 4294967295.9, 0xFFFFFFFF), ("UInt32", -0.5, 0),
            ("UInt32", -1.0, too_small("UInt32")), ("UInt32", 2.0 ** 32, too_big("UInt32")),
            ("Int64", -2.0 ** 63, -2 ** 63), ("Int64", 2.0 ** 63, too_big("Int64")),
            ("Int64", -2.0 ** 64, too_small("Int64")),
            ("UInt64", 2.0 ** 63, 2 ** 63), ("UInt64", 2.0 ** 64 - 2048, 2 ** 64 - 2048),
            ("UInt64", 2.0 ** 64, too_big("UInt64")), ("UInt64", -0.5, 0), ("UInt64", -1.0, too_small("UInt64")),
        ])

    def test_nan_and_infinities_are_refused_for_every_width(self):
        for kind in INT_KINDS:
            self.run_cases(lambda v: P.arg(kind, v), [
                (math.nan, NAN_TO_INT),
                (math.inf, too_big(kind)),
                (-math.inf, too_small(kind)),
            ])

    def test_decimals_truncate_toward_zero_with_an_exact_range_check(self):
        self.run_cases(P.arg, [
            ("Int32", D("12.99"), 12), ("Int32", D("-12.99"), -12), ("Int32", D("1E+3"), 1000),
            ("Int32", D("0.5"), 0), ("Int32", D("-0.5"), 0), ("Int32", D("0E+5"), 0),
            ("Int32", D("2147483647"), 2 ** 31 - 1), ("Int32", D("-2147483648"), -2 ** 31),
            ("Int32", D("2147483648"), dec_too_large("Int32")), ("Int32", D("-2147483649"), dec_too_small("Int32")),
            ("Int32", D("2147483647.999"), 2 ** 31 - 1),
            ("Int32", D("1E+10"), dec_too_large("Int32")), ("Int32", D("-3E+9"), dec_too_small("Int32")),
            ("SByte", D("12E+1"), 120), ("SByte", D("13E+1"), dec_too_large("SByte")),
            ("SByte", D("-128"), -128), ("SByte", D("-129"), dec_too_small("SByte")),
            ("UInt16", D("65535.9"), 65535), ("UInt16", D("65536"), dec_too_large("UInt16")),
            ("UInt16", D("-0"), dec_too_small("UInt16")), ("UInt16", D("-0.5"), dec_too_small("UInt16")),
            ("Int64", D("-9223372036854775808"), -2 ** 63), ("Int64", D("-9223372036854775809"), dec_too_small("Int64")),
            ("UInt64", D("18446744073709551615"), 2 ** 64 - 1),
            ("UInt64", D("18446744073709551616"), dec_too_large("UInt64")),
            ("Int64", DT(0, (0,), 999999999), 0), ("Int64", DT(0, (), 5), 0),
            ("Int64", DT(0, (5,), -10 ** 18), 0), ("Int64", DT(0, (5,), 10 ** 18), dec_too_large("Int64")),
            ("Int32", DT(1, (4, 2), 0), -42), ("Int32", DT(0, (1, 2, 3), -1), 12),
            ("Int32", DT(0, [1, 2], 0), 12),
            ("Int32", D("Infinity"), Raises(OverflowError, "value too large for .Net 'Int32'")),
            ("Int32", D("-Infinity"), Raises(OverflowError, "value too large for .Net 'Int32'")),
            ("Int32", D("NaN"), Raises(OverflowError, "value is not a number")),
            ("Int32", D("sNaN"), Raises(OverflowError, "value is not a number")),
        ])

    def test_malformed_decimal_tuples_are_refused(self):
        digits_error = Raises(ValueError, "coefficient must be a tuple of digits")
        self.run_cases(lambda v: P.arg("Int32", v), [
            (DT(0, (1, 10), 0), digits_error),
            (DT(0, (1, -1), 0), digits_error),
            (DT(0, (1, "2"), 0), digits_error),
            (DT(0, 12, 0), digits_error),
            (DT(2, (1,), 0), Raises(ValueError, "sign must be an integer with the value 0 or 1")),
            (DT(0, (1,), "x"), Raises(TypeError, "can't build 'Int32' from exponent value 'x'")),
            (DT(0, (1,), 1.5), Raises(TypeError, "unknown exponent type 'float'")),
            (DT(0, (1,), 2 ** 70), Raises(OverflowError, "exponent out of range for .Net 'Int32'")),
            (DT(0, (1,), -2 ** 70), Raises(OverflowError, "exponent out of range for .Net 'Int32'")),
        ])


class FloatingArguments(CaseTableMixin, unittest.TestCase):
    def test_floats_and_ints(self):
        single = lambda x: struct.unpack("f", struct.pack("f", x))[0]
        self.run_cases(P.arg, [
            ("Double", 1.5, 1.5), ("Double", FloatSub(-2.25), -2.25), ("Double", 3, 3.0),
            ("Double", Color.RED, float(0xFF0000)),
            ("Double", -2 ** 63, -2.0 ** 63), ("Double", 2 ** 63, 2.0 ** 63), ("Double", 2 ** 64 - 1, 2.0 ** 64),
            ("Double", 2 ** 53 + 1, 2.0 ** 53),  # rounded to nearest even
            ("Double", 2 ** 64, 2.0 ** 64), ("Double", 10 ** 30, 1e30), ("Double", -10 ** 30, -1e30),
            ("Double", 10 ** 400, Raises(OverflowError, "int too large to convert to float")),
            ("Single", 10 ** 30, single(1e30)),
            ("Double", math.inf, math.inf),
            ("Single", 0.1, single(0.1)), ("Single", 1e39, math.inf), ("Single", -1e39, -math.inf),
            ("Single", 2 ** 24 + 1, 16777216.0), ("Single", 2 ** 64 - 1, 2.0 ** 64),
            ("Double", True, cant_build("Double", "bool")), ("Single", False, cant_build("Single", "bool")),
            ("Double", D("1.5"), cant_build("Double", "decimal.Decimal")), ("Single", "1", cant_build("Single", "str")),
            ("Double", None, cant_build("Double", "NoneType")),
        ])

    def test_nan_passes_as_nan(self):
        self.assertTrue(math.isnan(P.arg("Double", math.nan)))
        self.assertTrue(math.isnan(P.arg("Single", math.nan)))


class ByteArrayArgument(CaseTableMixin, unittest.TestCase):
    def test_buffers_pass_without_copy(self):
        data = bytearray(b"xy")
        held, length, address, content = P.bytes_arg(data)
        self.assertEqual((held, length, content), (1, 2, b"xy"))
        self.assertEqual(address, ctypes.addressof(ctypes.c_char.from_buffer(data)))
        data.append(1)  # the builder released its view: the bytearray can be resized again

    def test_accepted_and_refused(self):
        def held_length_content(value):
            held, length, _, content = P.bytes_arg(value)
            return held, length, content

        self.run_cases(held_length_content, [
            (None, (0, -1, None)),
            (b"", (1, 0, b"")),
            (bytearray(b"ab"), (1, 2, b"ab")),
            (memoryview(b"abc"), (1, 3, b"abc")),
            (array.array("h", [1, 2]), (1, 4, struct.pack("hh", 1, 2))),
            (memoryview(b"abcdef")[::2], Raises(BufferError, "can't get internal buffer")),
            ("abc", Raises(TypeError, "can't build byte[] from 'str'")),
            (5, Raises(TypeError, "can't build byte[] from 'int'")),
        ])

    def test_buffer_longer_than_int32_is_refused(self):
        try:
            big = mmap.mmap(-1, 2 ** 31)
        except (OSError, OverflowError, MemoryError) as error:
            self.skipTest("no 2 GiB mapping here: %s" % error)
        self.addCleanup(big.close)
        with self.assertRaises(BufferError) as caught:
            P.bytes_arg(big)
        self.assertEqual(str(caught.exception), "buffer is too long")
        with self.assertRaises(BufferError):
            P.read("buffer_view", big)
        big.close()  # refused while a view is still exported


class BufferSlots(unittest.TestCase):
    def test_size_and_create(self):
        self.assertEqual(P.buffer_slots(), (80, True))

    def test_read_view_is_held_until_released(self):
        data = bytearray(b"abc")
        status, held, length, address = P.read("buffer_view", data)
        self.assertEqual((status, held, length), (1, 1, 3))
        self.assertEqual(address, ctypes.addressof(ctypes.c_char.from_buffer(data)))
        view = P.hold_buffer(data)
        with self.assertRaises(BufferError):
            data.append(1)
        P.release_buffer(view)
        data.append(1)

    def test_read_view_refusal(self):
        with self.assertRaises(BufferError) as caught:
            P.read("buffer_view", memoryview(b"abcd")[::2])
        self.assertEqual(str(caught.exception), "can't get internal buffer")

    def test_bytes_builder_gives_a_bytearray_copy(self):
        for data in (b"", b"ab\x00c", bytes(range(256))):
            with self.subTest(data=data):
                result = P.write("bytes", data)
                self.assertIs(type(result), bytearray)
                self.assertEqual(result, data)


class UuidSub(uuid.UUID):
    pass


class ShortBytesLe(uuid.UUID):
    @property
    def bytes_le(self):
        return b"\x01" * 15


class TextBytesLe(uuid.UUID):
    @property
    def bytes_le(self):
        return "0123456789abcdef"


class GuidValues(CaseTableMixin, unittest.TestCase):
    VALUE = uuid.UUID("12345678-1234-5678-9abc-def012345678")

    def test_argument(self):
        self.run_cases(lambda v: P.arg("Guid", v), [
            (self.VALUE, self.VALUE.bytes_le),
            (UuidSub(int=5), UuidSub(int=5).bytes_le),
            (str(self.VALUE), Raises(TypeError, "can't build Guid from 'str'")),
            (self.VALUE.bytes_le, Raises(TypeError, "can't build Guid from 'bytes'")),
            (None, Raises(TypeError, "can't build Guid from 'NoneType'")),
            (ShortBytesLe(int=1),
             Raises(TypeError, "can't build Guid from 'ShortBytesLe': bytes_le must give 16 bytes, not 'bytes'")),
            (TextBytesLe(int=1),
             Raises(TypeError, "can't build Guid from 'TextBytesLe': bytes_le must give 16 bytes, not 'str'")),
        ])

    def test_read_and_write_slots(self):
        self.assertEqual(P.read("guid", self.VALUE), (self.VALUE.bytes_le, None))
        zeros, error = P.read("guid", ShortBytesLe(int=1))
        self.assertEqual(zeros, bytes(16))
        self.assertIsInstance(error, TypeError)
        result = P.write("guid", self.VALUE.bytes_le)
        self.assertIs(type(result), uuid.UUID)
        self.assertEqual(result, self.VALUE)


class CharValues(CaseTableMixin, unittest.TestCase):
    def test_argument_of_one_utf16_unit(self):
        one_unit = Raises(TypeError, "string must contain one UTF-16 code unit")
        self.run_cases(lambda v: P.arg("Char", v), [
            ("A", 0x41), ("\u00e9", 0xE9), ("\u20ac", 0x20AC), ("\uffff", 0xFFFF), (StrSub("z"), 0x7A),
            ("", one_unit), ("AB", one_unit), ("\U0001F600", one_unit),
            ("\ud800", Raises(UnicodeEncodeError)),
            (65, Raises(TypeError, "can't build Char from 'int'")),
            (b"A", Raises(TypeError, "can't build Char from 'bytes'")),
        ])

    def test_result(self):
        self.assertEqual(P.write("char", 0x41), "A")
        self.assertEqual(P.write("char", 0xFEFF), "\ufeff")
        self.assertEqual(P.write("char", 0x20AC), "\u20ac")
        with self.assertRaises(Exception):
            P.write("char", 0xD800)  # a lone surrogate cannot be decoded


class IntegerAndDoubleSlots(CaseTableMixin, unittest.TestCase):
    def test_read_vers_long_gives_the_width_class(self):
        no_integer = Raises(TypeError, "can't build integer value from 'int'")
        self.run_cases(lambda v: P.read("vers_long", v), [
            (0, (1, 0)), (2 ** 31 - 1, (1, 2 ** 31 - 1)), (-2 ** 31, (1, 2 ** 64 - 2 ** 31)),
            (2 ** 31, (2, 2 ** 31)), (-2 ** 31 - 1, (2, 2 ** 64 - 2 ** 31 - 1)), (-2 ** 63, (2, 2 ** 63)),
            (2 ** 63, (3, 2 ** 63)), (2 ** 64 - 1, (3, 2 ** 64 - 1)), (Color.RED, (1, 0xFF0000)),
            (2 ** 64, no_integer), (-2 ** 63 - 1, no_integer),
        ])

    def test_read_bool_and_double(self):
        self.assertEqual((P.read("bool", True), P.read("bool", False)), (1, 0))
        self.assertEqual(P.read("double", 1.5), (1, 1.5))
        self.assertEqual(P.read("double", FloatSub(-0.25)), (1, -0.25))
        with self.assertRaises(TypeError):
            P.read("double", "x")

    def test_write_slots(self):
        self.run_cases(P.write, [
            ("bool", 0, False), ("bool", 1, True), ("bool", 255, True),
            ("long", -2 ** 31, -2 ** 31), ("long", 2 ** 31 - 1, 2 ** 31 - 1),
            ("ulong", 2 ** 32 - 1, 2 ** 32 - 1),
            ("longlong", -2 ** 63, -2 ** 63), ("ulonglong", 2 ** 64 - 1, 2 ** 64 - 1),
            ("double", -0.5, -0.5),
        ])
        self.assertIs(P.write("bool", 2), True)


class ByRefAndNullable(CaseTableMixin, unittest.TestCase):
    def test_by_ref_argument(self):
        for argument, expected_value in (([], 9), ([5], 5), ([None], 9), ([7, "ignored"], 7)):
            with self.subTest(argument=argument):
                seen_list, value = P.byref("Int32", argument, 9)
                self.assertIs(seen_list, argument)
                self.assertEqual(value, expected_value)
        not_a_list = "argument should be empty list or list contains default value, not '%s'"
        self.run_cases(lambda v: P.byref("Int32", v, 0), [
            ((5,), Raises(TypeError, not_a_list % "tuple")),
            (ListSub([5]), Raises(TypeError, not_a_list % "ListSub")),
            (None, Raises(TypeError, not_a_list % "NoneType")),
            (["x"], cant_build("Int32", "str")),
        ])

    def test_push_replaces_item_zero_or_appends(self):
        value = object()
        empty = []
        self.assertEqual(P.push_outvalue(empty, value), 0)
        self.assertEqual(empty, [value])
        old = object()
        holding = [old, 2]
        old_count = sys.getrefcount(old)
        count = sys.getrefcount(value)
        self.assertEqual(P.push_outvalue(holding, value), 0)
        self.assertEqual(holding, [value, 2])
        self.assertEqual(sys.getrefcount(value), count + 1)  # the list holds the pushed reference
        self.assertEqual(sys.getrefcount(old), old_count - 1)  # the replaced item was released

    def test_nullable(self):
        self.run_cases(lambda v: P.nullable("Int32", v), [
            (None, (0, None)),
            (5, (1, 5)),
            (0, (1, 0)),
            ("x", cant_build("Int32", "str")),
        ])
        self.assertEqual(P.nullable("Boolean", False), (1, 0))


class IndexHelpers(CaseTableMixin, unittest.TestCase):
    def test_index_conversions(self):
        class Index(object):
            def __index__(self):
                return 12

        self.run_cases(P.obj_to_ssize_t, [
            (5, 5), (-3, -3), (True, 1), (Index(), 12),
            (2 ** 63, Raises(OverflowError)),
            (1.5, Raises(TypeError, "argument should be integer or None, not 'float'")),
            (None, Raises(TypeError, "argument should be integer or None, not 'NoneType'")),
        ])
        self.run_cases(P.optional_to_ssize_t, [
            ((None,), 3, 3), ((7,), 3, 7),
            (("x",), 3, Raises(TypeError, "argument should be integer or None, not 'str'")),
        ])

    def test_argument_count(self):
        self.run_cases(P.check_args_count, [
            (1, "pop", 0, 1, False), (0, "pop", 0, 1, False),
            (2, "pop", 0, 1, Raises(TypeError, "pop() takes at most 1 argument (2 given)")),
            (0, "insert", 2, 2, Raises(TypeError, "insert() takes exactly 2 arguments (0 given)")),
            (3, "insert", 2, 2, Raises(TypeError, "insert() takes exactly 2 arguments (3 given)")),
            (0, "index", 1, 3, Raises(TypeError, "index() takes at least 1 argument (0 given)")),
            (4, "index", 1, 3, Raises(TypeError, "index() takes at most 3 arguments (4 given)")),
            (1, None, 2, 3, Raises(TypeError, "function takes at least 2 arguments (1 given)")),
        ])

    def test_range_checks(self):
        self.run_cases(P.out_of_range, [
            ("index Int32 in Int64", 2 ** 31 - 1, False), ("index Int32 in Int64", -2 ** 31, False),
            ("index Int32 in Int64", 2 ** 31, Raises(IndexError, "index too big to convert to 'Int32'")),
            ("index Int32 in Int64", -2 ** 31 - 1, Raises(IndexError, "index too small to convert to 'Int32'")),
            ("count Int32 in Int64", 2 ** 31, Raises(IndexError, "count too big to convert to 'Int32'")),
            ("index Byte in UInt64", 255, False),
            ("index Byte in UInt64", 256, Raises(IndexError, "index too big to convert to 'Byte'")),
            ("index negative UInt32 in Int64", 0, False),
            ("index negative UInt32 in Int64", -1, Raises(IndexError, "index too small to convert to 'UInt32'")),
            # the instances whose C type is the CLR type never report anything
            ("index Int32 in Int32", 2 ** 31 - 1, False), ("count Int32 in Int32", -2 ** 31, False),
            ("index Int16 in Int16", -2 ** 15, False), ("index SByte in SByte", 127, False),
            ("index negative UInt64 in UInt64", 2 ** 64 - 1, False), ("index UInt32 in UInt32", 2 ** 32 - 1, False),
            ("index negative UInt32 in UInt32", 0, False), ("index UInt16 in UInt16", 65535, False),
            ("index Byte in Byte", 255, False),
        ])


if __name__ == "__main__":
    unittest.main()
