"""The static callback tables the CLR side reads Python objects through: their shape and slot order,
and the iterator, ucol, olist and oseq callbacks made as the CLR side makes them (statuses, the error
each leaves, and the ownership of the references that cross)."""

import collections
import datetime as dt
import decimal
import sys
import unittest
import uuid

from tests.python.untyped_support import (FROM_ITERABLE, FROM_LIST, FROM_SEQUENCE, ITER, OLIST, OSEQ, UCOL,
                                               handle_of, untyped_side)

side = untyped_side()
SLOTS = [11, 13, 4, 1, 1, 11, 11, 3, 12]


def last_line(text):
    return None if text is None else text.rstrip("\n").splitlines()[-1]


def call(table, slot, obj=None, number=0, item=None):
    """(result, code, payload, last line of the error left)."""
    result, code, payload, error = side.callback(table, slot, obj, number, item)
    return result, code, payload, last_line(error)


class RaisingEq:
    def __eq__(self, other):
        raise ArithmeticError("no comparing")

    __hash__ = object.__hash__


class Sized:
    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        if 0 <= index < self.length:
            return index
        raise IndexError(index)


class Tables(unittest.TestCase):
    def test_nine_tables_handed_over_once(self):
        clr = side.side
        tables = clr.pointers(clr.handed_over(b"SetPyStaticCallbacks"), 9)
        self.assertTrue(all(tables))
        self.assertEqual(len(set(tables)), 9)
        filled = [clr.pointers(table, count) for table, count in zip(tables, SLOTS)]
        # Everything of this family is filled; olist slots 9 and 10 and the raw I/O table belong to the
        # array, array-list and stream wrappers.
        for index, slots in enumerate(filled[:8]):
            expected = slots[:9] if index == OLIST else slots
            self.assertTrue(all(expected), "table %d" % index)

    def test_values_round_trip_through_read_and_write_slots(self):
        aware = dt.datetime(2021, 3, 4, 5, 6, 7, 800000, tzinfo=dt.timezone(dt.timedelta(hours=2)))
        values = [
            (None, None), (True, True), (False, False), (7, 7), (-2 ** 40, -2 ** 40), (2 ** 64 - 1, 2 ** 64 - 1),
            (2.5, 2.5), ("text \U0001F600", "text \U0001F600"), (b"ab", bytearray(b"ab")),
            (bytearray(b"\x00\xff"), bytearray(b"\x00\xff")),
            (decimal.Decimal("-12.345"), decimal.Decimal("-12.345")),
            (decimal.Decimal("1.5").as_tuple(), decimal.Decimal("1.5")),
            (dt.datetime(2020, 1, 2, 3, 4, 5, 6), dt.datetime(2020, 1, 2, 3, 4, 5, 6)),
            (aware, aware), (dt.date(1999, 12, 31), dt.datetime(1999, 12, 31)),
            (dt.timedelta(days=-1, microseconds=5), dt.timedelta(days=-1, microseconds=5)),
            (uuid.UUID(int=0x0123456789ABCDEF0011223344556677), uuid.UUID(int=0x0123456789ABCDEF0011223344556677)),
            ([1, "a", [2]], [1, "a", [2]]), ((3, (4,)), [3, [4]]),
        ]
        sources = [v for v, _ in values]
        expected = [e for _, e in values]
        for how, source in ((FROM_LIST, sources), (FROM_SEQUENCE, tuple(sources)), (FROM_ITERABLE, iter(sources))):
            with self.subTest(how=how):
                items = side.items(side.new_list(source, how=how))
                self.assertEqual(items, expected)
                self.assertEqual([type(v) for v in items], [type(v) for v in expected])
        wrapper = side.new_list([dt.time(1, 2, 3)])
        self.assertEqual(side.items(wrapper)[0].time(), dt.time(1, 2, 3))


class IteratorStep(unittest.TestCase):
    def test_table(self):
        def gen():
            yield 1
            raise OSError("stepping failed")

        failing = gen()
        next(failing)
        cases = [
            (iter([]), (1, None, None, None), False),
            (iter(["x"]), (0, 3, "x", None), True),
            (iter([object()]), (2, None, None, "TypeError: unknown variant type"), False),
            (failing, (2, None, None, "OSError: stepping failed"), False),
            ([1, 2], (2, None, None, "TypeError: 'list' object is not an iterator"), False),
        ]
        for iterator, expected, kept in cases:
            with self.subTest(expected=expected):
                (result, code, payload, error), stored = side.callback(ITER, 0, iterator)
                self.assertEqual((result, code, payload, last_line(error)), expected)
                self.assertIs(stored, kept)

    def test_item_reference_passes_to_the_clr_side(self):
        item = "an item of its own"
        iterator = iter([item])
        count = sys.getrefcount(item)
        side.callback(ITER, 0, iterator)  # the invoker releases `keep` as the CLR side does
        del iterator
        self.assertEqual(sys.getrefcount(item), count - 1)


class UcolCallbacks(unittest.TestCase):
    def test_lengths(self):
        cases = [
            (0, [1, 2, 3], (3, None)), (1, [1, 2], (2, None)), (0, (1,), (-1, "SystemError")),
            (4, (1, 2), (2, None)), (5, "abc", (3, None)), (4, 5, (-1, "TypeError")),
            (7, {"a": 1}, (1, None)), (7, 5, (-1, "TypeError")),
            (4, Sized(2 ** 31), (-1, "OverflowError: count too big to convert to 'Int32'")),
            (7, Sized(2 ** 31), (-1, "OverflowError: count too big to convert to 'Int32'")),
            (5, Sized(2 ** 31), (2 ** 31, None)),
            (4, Sized(2 ** 31 - 1), (2 ** 31 - 1, None)),
        ]
        for slot, obj, (length, error) in cases:
            with self.subTest(slot=slot, obj=obj):
                result, _, _, text = call(UCOL, slot, obj)
                self.assertEqual(result, length)
                if error is None:
                    self.assertIsNone(text)
                else:
                    self.assertTrue(text.startswith(error), text)

    def test_remove_at_and_clear(self):
        values = [1, 2, 3]
        self.assertEqual(call(UCOL, 2, values, 1), (0, None, None, None))
        self.assertEqual(values, [1, 3])
        self.assertEqual(call(UCOL, 2, values, 5), (-2, None, None, "IndexError: pop index out of range"))
        self.assertEqual(call(UCOL, 2, (1,), 0)[0], -1)
        self.assertEqual(call(UCOL, 3, values), (0, None, None, None))
        self.assertEqual(values, [])
        self.assertEqual(call(UCOL, 3, (1,))[0], -1)

    def test_enumerator(self):
        iterator, _, _, error = call(UCOL, 6, [4, 5])
        self.assertEqual((list(iterator), error), ([4, 5], None))
        self.assertEqual(call(UCOL, 6, 5), (None, None, None, "TypeError: 'int' object is not iterable"))

    def test_fast_lists(self):
        self.assertEqual(call(UCOL, 8, number=0), ([], True, None, None))
        self.assertEqual(call(UCOL, 8, number=3), ([None] * 3, True, None, None))
        self.assertEqual(call(UCOL, 9, number=2), ([None] * 2, True, None, None))
        result, address, _, error = call(UCOL, 8, number=-1)
        self.assertEqual((result, address), (None, False))
        self.assertTrue(error.startswith("SystemError"), error)
        self.assertEqual(call(UCOL, 9, number=2 ** 62)[:3], (None, False, None))

    def test_unicode_bytes(self):
        cases = [
            ("", (1, 0, "", None)),
            ("abc", (1, 3, "abc", None)),
            ("\U0001F600", (1, 2, "\U0001F600", None)),
            (5, (0, None, None, "TypeError: can't build Char from 'int'")),
            (b"ab", (0, None, None, "TypeError: can't build Char from 'bytes'")),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(call(UCOL, 10, text), expected)
        status, _, _, error = call(UCOL, 10, "\ud800")
        self.assertEqual(status, 0)
        self.assertTrue(error.startswith("UnicodeEncodeError"), error)


class OlistCallbacks(unittest.TestCase):
    def test_get_item(self):
        values = [1, "a", None, object()]
        cases = [
            (0, (0, 6, 1, None)), (1, (0, 3, "a", None)), (2, (0, 0, None, None)),
            (-1, (-2, None, None, "IndexError: list index out of range")),
            (4, (-2, None, None, "IndexError: list index out of range")),
            (3, (-1, None, None, "TypeError: unknown variant type")),
        ]
        for index, expected in cases:
            with self.subTest(index=index):
                self.assertEqual(call(OLIST, 0, values, index), expected)

    def test_item_of_a_clr_wrapper_is_its_handle(self):
        wrapper = side.new_list([1])
        self.assertEqual(call(OLIST, 0, [wrapper], 0), (0, 1, handle_of(wrapper), None))

    def test_changes(self):
        values = []
        self.assertEqual(call(OLIST, 2, values, item="a")[0], 1)
        self.assertEqual(call(OLIST, 2, values, item="b")[0], 2)
        self.assertEqual(call(OLIST, 1, values, 0, "z")[0], 0)
        self.assertEqual(call(OLIST, 1, values, 2, "q"), (-2, None, None, "IndexError: list assignment index out of range"))
        for index, item in ((-1, "m"), (100, "end"), (-100, "start")):
            self.assertEqual(call(OLIST, 3, values, index, item)[0], 0)
        self.assertEqual(values, ["start", "z", "m", "b", "end"])
        self.assertEqual(call(OLIST, 4, values, item="m")[0], 0)
        self.assertEqual(call(OLIST, 4, values, item="gone"),
                         (-1, None, None, "ValueError: list.remove(x): x not in list"))
        self.assertEqual(values, ["start", "z", "b", "end"])

    def test_membership(self):
        values = [1, "b", 1]
        self.assertEqual(call(OLIST, 5, values, item="b"), (1, None, None, None))
        self.assertEqual(call(OLIST, 5, values, item="c"), (0, None, None, None))
        self.assertEqual(call(OLIST, 6, values, item="b"), (1, None, None, None))
        self.assertEqual(call(OLIST, 6, values, item=1), (0, None, None, None))
        self.assertEqual(call(OLIST, 6, values, item="c"), (-1, None, None, None))
        self.assertEqual(call(OLIST, 5, values, item=RaisingEq()), (-1, None, None, "ArithmeticError: no comparing"))
        self.assertEqual(call(OLIST, 6, values, item=RaisingEq()), (-2, None, None, "ArithmeticError: no comparing"))

    def test_write_clr_list_of_a_null_handle(self):
        self.assertEqual(call(OLIST, 8, number=0), (None, None, None, None))

    def test_item_arguments_consumed_once_on_every_path(self):
        # (slot, list, index): set (done, out of range), add, insert, remove (done, missing), contains and
        # index-of (found, comparison failing).
        cases = [
            (1, [0], 0), (1, [0], 1), (2, [], 0), (3, [0], 0), (4, ["x"], 0), (4, [], 0),
            (5, ["x"], 0), (5, [RaisingEq()], 0), (6, ["x"], 0), (6, [RaisingEq()], 0),
        ]
        for slot, values, index in cases:
            with self.subTest(slot=slot, values=values, index=index):
                item = "X".lower()  # a str object of its own
                count = sys.getrefcount(item)
                result = call(OLIST, slot, values, index, item)
                held = sum(1 for v in values if v is item)
                self.assertEqual(sys.getrefcount(item), count + held, result)


class OseqCallbacks(unittest.TestCase):
    def test_get_item(self):
        values = ("a", 2, object())
        cases = [
            (0, (0, 3, "a", None)), (-1, (-1, None, None, "TypeError: unknown variant type")),
            (-2, (0, 6, 2, None)), (3, (-2, None, None, "IndexError: tuple index out of range")),
        ]
        for index, expected in cases:
            with self.subTest(index=index):
                self.assertEqual(call(OSEQ, 0, values, index), expected)
        self.assertEqual(call(OSEQ, 0, "xyz", -1), (0, 3, "z", None))

    def test_item_reference_passes_with_the_record(self):
        item = "an item of a tuple"
        values = (item,)
        count = sys.getrefcount(item)
        side.callback(OSEQ, 0, values, 0)  # the invoker hands the record's reference on to its result
        self.assertEqual(sys.getrefcount(item), count)

    def test_wrapper_items_leave_no_reference(self):
        wrapper = side.new_list([1])
        values = (wrapper, wrapper)
        count = sys.getrefcount(wrapper)
        for index in (0, 1, 0):
            self.assertEqual(call(OSEQ, 0, values, index), (0, 1, handle_of(wrapper), None))
        copied = side.new_list(values, how=FROM_SEQUENCE)
        self.assertEqual(sys.getrefcount(wrapper), count)
        self.assertEqual(list(copied), [wrapper, wrapper])

    def test_fresh_wrapper_items_stay_valid_while_read(self):
        inner = side.new_list(["inner"])
        outer = side.new_list([])
        outer.append(inner)
        outer.append(inner)

        class Fresh:  # each item a new wrapper that only the callback holds
            def __len__(self):
                return 2

            def __getitem__(self, index):
                return outer[index]

        live = side.live_handles()
        copied = side.new_list(Fresh(), how=FROM_SEQUENCE)
        self.assertEqual(list(copied), [inner, inner])
        del copied
        call(OSEQ, 0, (1,), 0)  # the next read releases the last fresh item
        self.assertEqual(side.live_handles(), live)

    def test_contains_and_index_of(self):
        cases = [
            (1, (1, 2), 2, (1, None)), (1, (1, 2), 3, (0, None)), (1, (), 3, (0, None)),
            (1, (RaisingEq(),), 1, (-1, "ArithmeticError: no comparing")),
            (1, Sized(3), 2, (1, None)),
            (2, (1, 2, 3), 3, (2, None)), (2, (1, 2, 3), 4, (-1, None)), (2, (), 4, (-1, None)),
            (2, (RaisingEq(),), 1, (-2, "ArithmeticError: no comparing")),
            (2, Sized(3), 2, (2, None)),
            (1, 5, 1, (-1, "TypeError: object of type 'int' has no len()")),
            (2, 5, 1, (-2, "TypeError: object of type 'int' has no len()")),
        ]
        for slot, sequence, item, (result, error) in cases:
            with self.subTest(slot=slot, sequence=sequence, item=item):
                got = call(OSEQ, slot, sequence, item=item)
                self.assertEqual((got[0], got[3]), (result, error))

    def test_sequence_that_gives_no_item(self):
        class Hollow:
            def __len__(self):
                return 1

            def __getitem__(self, index):
                raise IndexError("gone")

        self.assertEqual(call(OSEQ, 1, Hollow(), item=1), (-1, None, None, "IndexError: gone"))
        self.assertEqual(call(OSEQ, 2, Hollow(), item=1), (-2, None, None, "IndexError: gone"))

    def test_item_arguments_consumed_once(self):
        for slot in (1, 2):
            for sequence in ((1,), ("an argument",), (RaisingEq(),), ()):
                with self.subTest(slot=slot, sequence=sequence):
                    item = "an argument".upper().lower()
                    count = sys.getrefcount(item)
                    call(OSEQ, slot, sequence, item=item)
                    self.assertEqual(sys.getrefcount(item), count)


class Namedtuple(unittest.TestCase):
    def test_a_namedtuple_is_read_as_a_sequence_but_is_no_value(self):
        point = collections.namedtuple("Point", "x y")(1, 2)
        self.assertEqual(side.items(side.new_list(point, how=FROM_SEQUENCE)), [1, 2])
        with self.assertRaises(TypeError):
            side.new_list([1]).append(point)


if __name__ == "__main__":
    unittest.main()
