"""_IListWrapper, the untyped sequence protocol over a CLR list: the same operations on a Python list
and on a wrapped CLR list, the errors with their wording, the calls the CLR side receives, the bulk
delegates and their element-wise fallback, and Python errors raised inside callbacks."""

import sys
import unittest

from tests.python.list_cases import CASES, INTS, assign, delete, iadd, imul, outcome
from tests.python.untyped_support import FROM_ITERABLE, FROM_SEQUENCE, untyped_side

side = untyped_side()

class ListAgainstPythonList(unittest.TestCase):
    def test_same_operations_same_outcome(self):
        for name, initial, operation, compare_text in CASES:
            with self.subTest(name):
                reference = list(initial)
                wrapper = side.new_list(initial)
                expected = outcome(operation, reference)
                actual = outcome(operation, wrapper)
                if not compare_text and expected[0] == "raised":
                    expected, actual = expected[:2], actual[:2]
                self.assertEqual(actual, expected)
                self.assertEqual(side.items(wrapper), reference)

    def test_results_are_new_python_lists(self):
        wrapper = side.new_list(INTS)
        for result in (wrapper[1:4], wrapper + [], wrapper * 1, wrapper.copy()):
            self.assertIs(type(result), list)
        snapshot = wrapper[:]
        wrapper[0] = 100
        self.assertEqual(snapshot[0], 3)

    def test_iterating_twice_and_nested_lists(self):
        inner = side.new_list([1, 2])
        outer = side.new_list([])
        outer.append(inner)
        outer.append([3, [4]])
        self.assertEqual(list(outer[0]), [1, 2])
        self.assertEqual(outer[0], inner)  # the same CLR list, wrapped again
        self.assertEqual(outer[1], [3, [4]])  # a Python list is copied, and comes back as a list
        it = iter(inner)
        self.assertEqual(next(it), 1)
        self.assertEqual(list(it), [2])


class Errors(unittest.TestCase):
    """Where a fixed-size CLR list differs from a Python list, with the wrapper's own wording."""

    def check(self, operation, error, text, initial=INTS):
        wrapper = side.new_list(initial)
        with self.assertRaises(error) as caught:
            operation(wrapper)
        if text is not None:
            self.assertEqual(str(caught.exception), text)
        self.assertEqual(side.items(wrapper), list(initial))
        return caught.exception

    def test_table(self):
        cases = [
            (assign(5, 1), IndexError, "list index out of range"),
            (assign(-6, 1), IndexError, "list index out of range"),
            (delete(5), IndexError, "list index out of range"),
            (assign(slice(0, 2), [7]), ValueError, "attempt to assign sequence of size 1 to extended slice of size 2"),
            (assign(slice(0, 2), [7, 8, 9]), ValueError,
             "attempt to assign sequence of size 3 to extended slice of size 2"),
            (assign(slice(None, None, 2), "ab"), ValueError,
             "attempt to assign sequence of size 2 to extended slice of size 3"),
            (assign(slice(0, 2), iter([7, 8])), TypeError, "must assign iterable to extended slice"),
            (assign(slice(0, 2), 5), TypeError, "must assign iterable to extended slice"),
            (lambda x: x + 1, ValueError, "argument must be iterable or sequence"),
            (lambda x: x.extend(1), ValueError, "argument must be iterable or sequence"),
            (iadd(1), ValueError, "argument must be iterable or sequence"),
            (lambda x: x.index(9), ValueError, "value is not in list"),
            (lambda x: x.index(3, 1), ValueError, "value is not in list"),
            (lambda x: x.sort(key=len), ValueError, "custom sorting key is not supported"),
            (lambda x: x.pop(1, 2), TypeError, "pop() takes at most 1 argument (2 given)"),
            (lambda x: x.pop("a"), TypeError, "argument should be integer or None, not 'str'"),
            (lambda x: x["a"], TypeError, "list indices must be integers or slices, not str"),
            (lambda x: x.append(object()), TypeError, "unknown variant type"),
            (lambda x: object() in x, TypeError, "unknown variant type"),
            (lambda x: x.remove(object()), TypeError, "unknown variant type"),
            (lambda x: x.insert(0, {1}), TypeError, "unknown variant type"),
            (lambda x: x.count(object()), TypeError, "unknown variant type"),
        ]
        for operation, error, text in cases:
            with self.subTest(text=text):
                self.check(operation, error, text)

    def test_sort_of_incomparable_values_fails_on_the_clr_side(self):
        error = self.check(lambda x: x.sort(), RuntimeError, None, initial=[1, "a"])
        self.assertEqual(str(error), "Proxy error(System.InvalidOperationException): "
                                     "Failed to compare two elements in the array.")

    def test_tuple_and_str_concatenate(self):
        wrapper = side.new_list([1])
        self.assertEqual(wrapper + (2,), [1, 2])
        self.assertEqual(wrapper + "ab", [1, "a", "b"])
        self.assertEqual(wrapper + iter([3]), [1, 3])

    def test_pop_statuses_of_the_clr_side(self):
        for behaviour, text in (("pop=empty", "pop from empty list"), ("pop=range", "pop index out of range")):
            with self.subTest(behaviour=behaviour):
                wrapper = side.new_list(INTS, behaviour=behaviour)
                for operation in (lambda x: x.pop(), lambda x: x.pop(0)):
                    with self.assertRaises(IndexError) as caught:
                        operation(wrapper)
                    self.assertEqual(str(caught.exception), text)
                self.assertEqual(side.items(wrapper), INTS)

    def test_length_property(self):
        wrapper = side.new_list(INTS)
        self.assertEqual((wrapper.length, len(wrapper)), (5, 5))
        side.behave(wrapper, "count_delta=2")
        self.assertEqual((wrapper.length, len(wrapper)), (7, 7))

    def test_pop_none_pops_the_first(self):
        wrapper = side.new_list([7, 8])
        side.clear_log()
        self.assertEqual(wrapper.pop(None), 7)
        self.assertEqual(wrapper.pop(), 8)
        self.assertEqual([e for e in side.log() if e.startswith("Pop")], ["Pop(1,0)", "Pop(0,0)"])


class Int32Range(unittest.TestCase):
    """Indices and counts beyond the Int32 range never reach the CLR side cut to their low bits."""

    def test_subscripts_beyond_int32(self):
        for key in (2 ** 32, 2 ** 32 + 1, -2 ** 32, 2 ** 31, -2 ** 31 - 6):
            with self.subTest(key=key):
                wrapper = side.new_list(INTS)
                for operation in (lambda x: x[key], assign(key, 99), delete(key)):
                    with self.assertRaises(IndexError) as caught:
                        operation(wrapper)
                    self.assertEqual(str(caught.exception), "list index out of range")
                self.assertEqual(side.items(wrapper), INTS)

    def test_subscript_beyond_the_index_size(self):
        wrapper = side.new_list(INTS)
        with self.assertRaises(IndexError) as caught:
            wrapper[2 ** 70]
        self.assertEqual(str(caught.exception), "cannot fit 'int' into an index-sized integer")

    def test_arguments_beyond_int32(self):
        cases = [
            (lambda x: x.insert(2 ** 32, 0), "index too big to convert to 'Int32'"),
            (lambda x: x.insert(-2 ** 31 - 1, 0), "index too small to convert to 'Int32'"),
            (lambda x: x.pop(2 ** 32), "index too big to convert to 'Int32'"),
            (lambda x: x.pop(-2 ** 32), "index too small to convert to 'Int32'"),
            (lambda x: x.index(1, 2 ** 31), "index too big to convert to 'Int32'"),
            (lambda x: x.index(1, 0, -2 ** 31 - 1), "index too small to convert to 'Int32'"),
            (imul(2 ** 32 + 2), "count too big to convert to 'Int32'"),
            (imul(-2 ** 31 - 1), "count too small to convert to 'Int32'"),
        ]
        for operation, text in cases:
            with self.subTest(text=text):
                wrapper = side.new_list(INTS)
                side.clear_log()
                with self.assertRaises(OverflowError) as caught:
                    operation(wrapper)
                self.assertEqual(str(caught.exception), text)
                self.assertEqual(side.items(wrapper), INTS)
                self.assertFalse([e for e in side.log() if e.split("(")[0] in ("Insert", "Pop", "IndexBy",
                                                                                 "SqInplaceRepeat")])

    def test_inplace_repeat_beyond_int32_count_is_memory_error(self):
        wrapper = side.new_list(INTS)
        side.clear_log()
        with self.assertRaises(MemoryError):
            wrapper *= 2 ** 30
        self.assertNotIn("SqInplaceRepeat(1073741824)", side.log())
        self.assertEqual(side.items(wrapper), INTS)


class CallsReceived(unittest.TestCase):
    """What the CLR side is asked, by the call log of the interop classes."""

    def calls(self, initial, operation, prefix=None):
        wrapper = side.new_list(initial)
        side.clear_log()
        operation(wrapper)
        log = side.log()
        return [e for e in log if prefix is None or e.startswith(prefix)]

    def test_table(self):
        cases = [
            (INTS, delete(slice(None, None, 2)), "MpRemoveItems", ["MpRemoveItems(4,3,-2)"]),
            (INTS, delete(slice(3, 1)), "MpRemoveItems", ["MpRemoveItems(2,0,-1)"]),
            (INTS, delete(slice(1, None, 2 ** 40)), "MpRemoveItems", ["MpRemoveItems(1,1,-1)"]),
            (INTS, lambda x: x.index(1, 2), "IndexBy", ["IndexBy(1,2,0,0)"]),
            (INTS, lambda x: x.index(1), "IndexBy", ["IndexBy(0,0,0,0)"]),
            (INTS, lambda x: x.index(1, 1, -1), "IndexBy", ["IndexBy(1,1,1,-1)"]),
            (INTS, lambda x: x.insert(-2, 0), "Insert", ["Insert(-2)"]),
            (INTS, lambda x: x.pop(0), "Pop", ["Pop(1,0)"]),
            (INTS, lambda x: x.sort(key=None, reverse=True), "Sort", ["Sort(1)"]),
            (INTS, lambda x: x.sort(), "Sort", ["Sort(0)"]),
            (INTS, imul(2), "SqInplaceRepeat", ["SqInplaceRepeat(2)"]),
            (INTS, imul(-1), "SqInplaceRepeat", ["SqInplaceRepeat(-1)"]),
            (INTS, lambda x: x[1:1], "SqGetItem", []),
            (INTS, lambda x: x[5:2], "SqGetItem", []),
            (INTS, lambda x: x[-1], "SqGetItem", ["SqGetItem(4)"]),
            (INTS, lambda x: x * 0, "SqGetItem", ["SqGetItemNoCheck(%d)" % i for i in range(5)]),
            (INTS, lambda x: x * -1, "SqGetItem", ["SqGetItemNoCheck(%d)" % i for i in range(5)]),
            (INTS, lambda x: x[::-2], "SqGetItem", ["SqGetItemNoCheck(4)", "SqGetItemNoCheck(2)",
                                                     "SqGetItemNoCheck(0)"]),
            (INTS, assign(slice(None, None, 2), [0, 0, 0]), "SqSetItem",
             ["SqSetItemNoCheck(0)", "SqSetItemNoCheck(2)", "SqSetItemNoCheck(4)"]),
        ]
        for initial, operation, prefix, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(self.calls(initial, operation, prefix), expected)

    def test_inplace_forms_return_the_same_wrapper(self):
        wrapper = side.new_list([1])
        alias = wrapper
        wrapper += [2, 3]
        self.assertIs(wrapper, alias)
        wrapper *= 2
        self.assertIs(wrapper, alias)
        self.assertEqual(side.items(wrapper), [1, 2, 3, 1, 2, 3])

    def test_element_wise_failure_keeps_what_was_written(self):
        wrapper = side.new_list([0, 0, 0])
        with self.assertRaises(TypeError):
            wrapper[0:3] = [1, object(), 3]
        self.assertEqual(side.items(wrapper), [1, 0, 0])
        with self.assertRaises(TypeError):
            wrapper.extend([4, object(), 5])
        self.assertEqual(side.items(wrapper), [1, 0, 0, 4])


class BulkDelegates(unittest.TestCase):
    """SqInplaceConcat and MpSetItems do the work in one call when the CLR side can; any other answer
    sends the wrapper to element-by-element work with the same result."""

    def run_both(self, initial, source_items, operation):
        outcomes = []
        for behaviour in ("", "decline_bulk"):
            target = side.new_list(initial, behaviour=behaviour)
            source = side.new_list(source_items)
            side.clear_log()
            operation(target, source)
            outcomes.append((side.items(target), side.log()))
        return outcomes

    def test_slice_assignment_from_a_clr_list(self):
        (done, bulk_log), (fallback, fallback_log) = self.run_both(
            INTS, ["a", "b"], lambda x, y: x.__setitem__(slice(0, 2), y))
        self.assertEqual(done, ["a", "b", 4, 1, 5])
        self.assertEqual(fallback, done)
        self.assertIn("MpSetItems(0,2,1)", bulk_log)
        self.assertFalse([e for e in bulk_log if e.startswith("SqSetItemNoCheck")])
        self.assertIn("MpSetItems(0,2,1)", fallback_log)
        self.assertEqual([e for e in fallback_log if e.startswith("SqSetItemNoCheck")],
                         ["SqSetItemNoCheck(0)", "SqSetItemNoCheck(1)"])

    def test_extend_from_a_clr_list(self):
        for operation in (lambda x, y: x.extend(y), lambda x, y: x.__iadd__(y)):
            (done, bulk_log), (fallback, fallback_log) = self.run_both([1], [2, 3], operation)
            self.assertEqual(done, [1, 2, 3])
            self.assertEqual(fallback, done)
            self.assertNotIn("Add", bulk_log)
            self.assertEqual(fallback_log.count("Add"), 2)
            self.assertIn("SqInplaceConcat", fallback_log)

    def test_a_list_as_its_own_source(self):
        for behaviour in ("", "decline_bulk"):
            with self.subTest(behaviour=behaviour):
                wrapper = side.new_list(INTS, behaviour=behaviour)
                wrapper[::-1] = wrapper
                self.assertEqual(side.items(wrapper), INTS[::-1])
                wrapper += wrapper
                self.assertEqual(side.items(wrapper), INTS[::-1] * 2)

    def test_a_clr_object_that_is_no_list_is_taken_element_wise(self):
        source = side.new_list(["p", "q"])
        target = side.new_list([1])
        side.clear_log()
        target.extend(iter(source))  # a CLR enumerator: the list side declines, the wrapper iterates
        self.assertEqual(side.items(target), [1, "p", "q"])
        self.assertIn("SqInplaceConcat", side.log())

    def test_slice_of_one_with_huge_step(self):
        target = side.new_list(INTS)
        side.clear_log()
        target[1::2 ** 40] = side.new_list(["x"])
        self.assertIn("MpSetItems(1,1,1)", side.log())
        self.assertEqual(side.items(target), [3, "x", 4, 1, 5])


class RaisingClass:
    @property
    def __class__(self):
        raise ValueError("boom in a callback")


def failing_generator():
    yield 1
    raise KeyError("generator failed")


class FailingSequence:
    def __len__(self):
        return 2

    def __getitem__(self, index):
        if index == 1:
            raise LookupError("sequence failed at %d" % index)
        return index


class PythonErrorsInCallbacks(unittest.TestCase):
    """A Python exception raised while the CLR side reads a Python object through the callbacks comes
    back as the CLR side's exception, with the traceback text of the Python error."""

    def assert_proxy_error(self, caught, *fragments):
        text = str(caught.exception)
        self.assertIs(type(caught.exception), RuntimeError)
        self.assertTrue(text.startswith("Proxy error(Orvane.Lynkfab.Interop.PythonException): "
                                        "Traceback (most recent call last):"), text)
        for fragment in fragments:
            self.assertIn(fragment, text)

    def test_value_read_through_the_list_callbacks(self):
        wrapper = side.new_list([1])
        live = side.live_handles()
        with self.assertRaises(RuntimeError) as caught:
            wrapper.append([2, RaisingClass()])
        self.assert_proxy_error(caught, "in __class__", "ValueError: boom in a callback")
        self.assertEqual(side.items(wrapper), [1])
        self.assertEqual(side.live_handles(), live)
        self.assertIsNone(sys.exc_info()[0])

    def test_iterable_and_sequence_sources(self):
        with self.assertRaises(RuntimeError) as caught:
            side.new_list(failing_generator(), how=FROM_ITERABLE)
        self.assert_proxy_error(caught, "in failing_generator", "KeyError: 'generator failed'")
        with self.assertRaises(RuntimeError) as caught:
            side.new_list(FailingSequence(), how=FROM_SEQUENCE)
        self.assert_proxy_error(caught, "in __getitem__", "LookupError: sequence failed at 1")

    def test_the_wrapper_keeps_working(self):
        wrapper = side.new_list([1])
        with self.assertRaises(RuntimeError):
            wrapper.insert(0, (RaisingClass(),))
        wrapper.append(2)
        self.assertEqual(list(wrapper), [1, 2])


class Lifetime(unittest.TestCase):
    def test_no_handle_or_reference_left_behind(self):
        live = side.live_handles()
        value = "a text value"
        count = sys.getrefcount(value)
        for _ in range(3):
            wrapper = side.new_list([value, 1])
            wrapper.append(value)
            wrapper + [value]
            wrapper * 2
            list(wrapper)
            wrapper[0:1] = [value]
            value in wrapper
            wrapper.index(value)
            wrapper.extend(side.new_list([value]))
            del wrapper
        self.assertEqual(side.live_handles(), live)
        self.assertEqual(sys.getrefcount(value), count)


if __name__ == "__main__":
    unittest.main()
