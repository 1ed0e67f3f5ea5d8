"""_ArrayWrapper, _ArrListWrapper and the two collection-base wrappers over CLR collections: the same
operations on a Python list and on the wrapped CLR object, where the array keeps its length, the
calls the CLR side receives, the class-like cast hooks and the validity of the kinds."""

import ctypes
import datetime
import textwrap
import unittest

import orvane.tabrix

from tests.python import support
from tests.python.clr_side import ROOT, CollectionsAndStreams
from tests.python.list_cases import CASES, INTS, assign, delete, outcome
from tests.python.untyped_support import untyped_side

side = untyped_side()
clr = CollectionsAndStreams()
interop = orvane.tabrix._lynkfab._interop

SIX = [0, 1, 2, 3, 4, 5, 6, 7]


def array(items=INTS, behaviour=""):
    return clr.new_collection(list(items), 0, clr.ARRAY, behaviour.encode())


def array_list(items=INTS, behaviour=""):
    return clr.new_collection(list(items), 0, clr.ARRAY_LIST, behaviour.encode())


def cast(kind, wrapper):
    result = kind._cast_to(wrapper)
    assert result.status == 1, result
    return result.value


def collection_base(items=INTS, behaviour=""):
    return cast(interop._ColBaseWrapper, clr.new_collection(list(items), 0, clr.COLLECTION_BASE, behaviour.encode()))


def readonly_collection_base(items=INTS):
    return cast(interop._RoColBaseWrapper, clr.new_collection(list(items), 0, clr.READONLY_COLLECTION_BASE, b""))


def bound_object(full_name):
    """A new object of a bound class, wrapped as the CLR side wraps results (the write callback of
    registered types)."""
    from tests.python import clr_side
    side_ = clr_side.clr_side()
    lib = ctypes.PyDLL(clr_side.ASSEMBLY)
    new = clr_side._declare(lib, "tabrix_test_new_bound_object", ctypes.c_void_p, ctypes.c_char_p)
    key = clr_side._declare(lib, "tabrix_test_type_key", ctypes.c_int64, ctypes.c_void_p)
    tables = side_.pointers(side_.handed_over(b"SetPyStaticCallbacks"), 9)
    write = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_int64)(side_.pointers(tables[1], 1)[0])
    handle = new(full_name.encode())
    return write(handle, key(handle))


def calls(operation, wrapper):
    """The delegates `operation(wrapper)` made (the cast built-ins left out), and its result."""
    side.clear_log()
    try:
        result = operation(wrapper)
    finally:
        log = side.log()
    return result, [entry for entry in log if not entry.startswith("btp_")]


def run_cases(test, make, cases):
    for name, initial, operation, compare_text in cases:
        with test.subTest(name):
            reference = list(initial)
            wrapper = make(initial)
            expected = outcome(operation, reference)
            actual = outcome(operation, wrapper)
            if not compare_text and expected[0] == "raised":
                expected, actual = expected[:2], actual[:2]
            test.assertEqual(actual, expected)
            test.assertEqual(side.items(wrapper), reference)


# The list cases that keep the length and use no method the array lacks.
RESIZING = ("insert", "pop", "remove", "extend", "append", "clear", "inplace", "delete")
FIXED_LENGTH_CASES = [case for case in CASES if not case[0].startswith(RESIZING)]


class ArrayAgainstPythonList(unittest.TestCase):
    def test_same_operations_same_outcome(self):
        run_cases(self, array, FIXED_LENGTH_CASES)

    def test_where_the_array_keeps_its_length(self):
        cases = [
            ("delete item", delete(0), ValueError, "elements removing not supported"),
            ("delete from end", delete(-1), ValueError, "elements removing not supported"),
            ("delete slice", delete(slice(None)), ValueError, "elements removing not supported"),
            ("delete bad key", delete("a"), TypeError, "list indices must be integers or slices, not str"),
            ("delete past end", delete(9), ValueError, "elements removing not supported"),
            ("grow by slice", assign(slice(1, 1), [9]), ValueError,
             "attempt to assign sequence of size 1 to extended slice of size 0"),
            ("shrink by slice", assign(slice(0, 2), [9]), ValueError,
             "attempt to assign sequence of size 1 to extended slice of size 2"),
            ("slice from a generator", assign(slice(0, 1), (v for v in [1])), TypeError,
             "must assign iterable to extended slice"),
            ("sort key", lambda x: x.sort(key=len), ValueError, "custom sorting key is not supported"),
            ("concat int", lambda x: x + 5, ValueError, "argument must be iterable or sequence"),
            ("index beyond 32 bits", lambda x: x[2 ** 32], IndexError, "list index out of range"),
            ("assign beyond 32 bits", assign(2 ** 32, 0), IndexError, "list index out of range"),
            ("negative beyond 32 bits", lambda x: x[-2 ** 32], IndexError, "list index out of range"),
            ("index start beyond 32 bits", lambda x: x.index(1, 2 ** 40), OverflowError, None),
            ("value of no kind", lambda x: x.count(object()), TypeError, "unknown variant type"),
        ]
        for name, operation, error, text in cases:
            with self.subTest(name):
                wrapper = array()
                with self.assertRaises(error) as caught:
                    operation(wrapper)
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
                self.assertEqual(side.items(wrapper), INTS)
        for method in ("append", "insert", "extend", "remove", "pop", "clear"):
            self.assertFalse(hasattr(interop._ArrayWrapper, method), method)

    def test_inplace_operators_rebind_to_python_lists(self):
        wrapper = array()
        name = wrapper
        name += [6]
        self.assertIs(type(name), list)
        self.assertEqual(name, INTS + [6])
        name = wrapper
        name *= 2
        self.assertEqual(name, INTS * 2)
        self.assertEqual(side.items(wrapper), INTS)

    def test_slice_results_are_new_lists_and_assignment_stays_in_place(self):
        wrapper = array()
        self.assertEqual([wrapper[1:4], wrapper.copy(), wrapper + (1, 2)], [INTS[1:4], INTS, INTS + [1, 2]])
        self.assertIsNot(wrapper.copy(), wrapper.copy())
        wrapper[::-1] = wrapper  # reads the whole source before the first store
        self.assertEqual(side.items(wrapper), INTS[::-1])
        self.assertEqual(wrapper.length, 5)

    def test_delegate_calls(self):
        other = array([7, 8])
        cases = [
            ("slice with step", lambda a: a[::2], [3, 4, 5],
             ["SqLength", "SqGetItemNoCheck(0)", "SqGetItemNoCheck(2)", "SqGetItemNoCheck(4)"]),
            ("item from end", lambda a: a[-1], 5, ["SqLength", "SqGetItem(4)"]),
            ("tuple into a slice", lambda a: a.__setitem__(slice(0, 2), (7, 8)), None,
             ["SqLength", "SqSetItemNoChek(0)", "SqSetItemNoChek(1)"]),
            ("CLR array into a slice", lambda a: a.__setitem__(slice(3, 5), other), None,
             ["SqLength", "SqLength", "MpSetItems(3,2,1)"]),
            ("repeat zero reads each once", lambda a: a * 0, [],
             ["SqLength"] + ["SqGetItemNoCheck(%d)" % i for i in range(5)]),
            ("index with start", lambda a: a.index(1, 2), 3, ["IndexBy(1,2,0,0)"]),
            ("index with both", lambda a: a.index(1, -4, 5), 1, ["IndexBy(1,-4,1,5)"]),
            ("sort reverse", lambda a: a.sort(key=None, reverse=True), None, ["Sort(1)"]),
            ("sort key refused first", lambda a: self.assertRaises(ValueError, a.sort, key=len), None, []),
            ("count", lambda a: a.count(1), 2, ["CountOf"]),
            ("contains", lambda a: (a.contains(4), 9 in a), (True, False), ["SqContains", "SqContains"]),
            ("reverse", lambda a: a.reverse(), None, ["Reverse"]),
            ("length", lambda a: (len(a), a.length), (5, 5), ["SqLength", "SqLength"]),
        ]
        for name, operation, expected, expected_log in cases:
            with self.subTest(name):
                self.assertEqual(calls(operation, array()), (expected, expected_log))

    def test_declined_bulk_assignment_falls_back(self):
        wrapper = array(behaviour="decline_bulk")
        result, log = calls(lambda a: a.__setitem__(slice(0, 2), array([7, 8])), wrapper)
        self.assertIn("MpSetItems(0,2,1)", log)
        self.assertEqual(log[-2:], ["SqSetItemNoChek(0)", "SqSetItemNoChek(1)"])
        self.assertEqual(side.items(wrapper), [7, 8, 4, 1, 5])


class ArrayListAgainstPythonList(unittest.TestCase):
    def test_same_operations_same_outcome(self):
        run_cases(self, array_list, CASES)

    def test_slice_deletion_passes_the_lowest_index_of_a_run(self):
        cases = [
            (slice(2, 5), "MpRemoveItems(2,3,-1)"),
            (slice(5, 2, -1), "MpRemoveItems(3,3,-1)"),
            (slice(0, 6, 2), "MpRemoveItems(4,3,-2)"),
            (slice(5, 0, -2), "MpRemoveItems(5,3,-2)"),
            (slice(None), "MpRemoveItems(0,8,-1)"),
            (slice(3, 3), "MpRemoveItems(3,0,-1)"),
        ]
        for key, entry in cases:
            with self.subTest(key):
                reference = list(SIX)
                del reference[key]
                wrapper = array_list(SIX)
                result, log = calls(lambda a: a.__delitem__(key), wrapper)
                self.assertEqual(log, ["SqLength", entry])
                self.assertEqual(side.items(wrapper), reference)
        result, log = calls(lambda a: a.__delitem__(slice(None)), array_list([]))
        self.assertEqual(log, ["SqLength", "MpRemoveItems(0,0,-1)"])

    def test_extend_reserves_room_once(self):
        other = array_list([8, 9])
        cases = [
            ("list", lambda a: a.extend([1, 2, 3]), ["EnsureCapacity(3)", "Add", "Add", "Add"]),
            ("tuple", lambda a: a.extend((1,)), ["EnsureCapacity(1)", "Add"]),
            ("sized sequence", lambda a: a.extend(range(2)), ["EnsureCapacity(2)", "Add", "Add"]),
            ("iterator", lambda a: a.extend(iter([1, 2])), ["Add", "Add"]),
            ("CLR array list", lambda a: a.extend(other), ["SqInplaceConcat"]),
            ("in place", lambda a: a.__iadd__([1]), ["EnsureCapacity(1)", "Add"]),
            ("empty", lambda a: a.extend([]), ["EnsureCapacity(0)"]),
        ]
        for name, operation, expected_log in cases:
            with self.subTest(name):
                result, log = calls(operation, array_list())
                self.assertEqual(log, expected_log)
        with self.assertRaises(ValueError) as caught:
            array_list().extend(5)
        self.assertEqual(str(caught.exception), "argument must be iterable or sequence")

    def test_declined_concat_falls_back(self):
        wrapper = array_list([1], behaviour="decline_bulk")
        result, log = calls(lambda a: a.extend(array_list([2, 3])), wrapper)
        self.assertEqual(log, ["SqInplaceConcat", "SqLength", "EnsureCapacity(2)", "SqGetItem(0)", "Add",
                               "SqGetItem(1)", "Add"])
        self.assertEqual(side.items(wrapper), [1, 2, 3])

    def test_pop_insert_and_repeat_calls(self):
        cases = [
            ("pop", lambda a: a.pop(), 5, ["Pop(0,0)"]),
            ("pop from end", lambda a: a.pop(-1), 5, ["Pop(1,-1)"]),
            ("pop None", lambda a: a.pop(None), 3, ["Pop(1,0)"]),
            ("insert negative", lambda a: a.insert(-1, 9), None, ["Insert(-1)"]),
            ("inplace repeat", lambda a: a.__imul__(3) is a, True, ["SqLength", "SqInplaceRepeat(3)"]),
            ("delete item", lambda a: a.__delitem__(-1), None, ["SqLength", "RemoveAt(4)"]),
        ]
        for name, operation, expected, expected_log in cases:
            with self.subTest(name):
                self.assertEqual(calls(operation, array_list()), (expected, expected_log))
        with self.assertRaises(TypeError):
            array_list().pop(1, 2)
        for answer, text in (("empty", "pop from empty list"), ("range", "pop index out of range")):
            with self.assertRaises(IndexError) as caught:
                array_list(behaviour="pop=" + answer).pop()
            self.assertEqual(str(caught.exception), text)

    def test_numbers_beyond_32_bits_never_reach_the_clr_side(self):
        def delete(key):
            def run(x):
                del x[key]
            return run

        cases = [
            ("insert", lambda a: a.insert(2 ** 40, 1), OverflowError),
            ("pop", lambda a: a.pop(2 ** 32), OverflowError),
            ("index stop", lambda a: a.index(1, 0, -2 ** 40), OverflowError),
            ("inplace repeat", lambda a: a.__imul__(2 ** 32 + 1), OverflowError),
            ("delete item", delete(2 ** 32), IndexError),
            ("read item", lambda a: a[2 ** 32 + 1], IndexError),
            ("repeat", lambda a: a * (2 ** 62), MemoryError),
        ]
        for name, operation, error in cases:
            with self.subTest(name):
                wrapper = array_list()
                result, log = calls(lambda a: self.assertRaises(error, operation, a), wrapper)
                self.assertEqual([entry for entry in log if entry != "SqLength"], [])
                self.assertEqual(side.items(wrapper), INTS)

    def test_results_and_wrapping(self):
        wrapper = array_list()
        self.assertIs(type(wrapper), interop._ArrListWrapper)
        self.assertIs(type(wrapper + [1]), list)
        self.assertIs(type(wrapper * 2), list)
        inner = array([1, 2])
        wrapper.append(inner)
        self.assertIs(type(wrapper[-1]), interop._ArrayWrapper)  # through the array write callback
        self.assertEqual(wrapper[-1], inner)
        with self.assertRaises(TypeError) as caught:
            interop._ArrListWrapper()
        self.assertEqual(str(caught.exception), "type has no available constructor")


class Clearing(datetime.tzinfo):
    """A time zone whose offset query (made while a datetime is converted) empties a list."""

    def __init__(self, victim):
        self.victim = victim

    def utcoffset(self, moment):
        del self.victim[:]

    def dst(self, moment):
        return None


def cleared_by_conversion():
    """[when, 2, 3]: converting `when` empties the list."""
    items = [None, 2, 3]
    items[0] = datetime.datetime(2020, 1, 2, tzinfo=Clearing(items))
    return items


class SourcesChangedByConversion(unittest.TestCase):
    """A caller's list that Python code changes while its items are converted is read as it was."""

    def test_slice_assignment_and_extend(self):
        from tests.python.typed_support import array as typed_array
        when = datetime.datetime(2020, 1, 2)
        for name, make in [("list", side.new_list), ("array", array), ("array list", array_list),
                           ("typed object array", lambda items: typed_array("F372CE9B", items))]:
            with self.subTest(name):
                target = make([0, 0, 0, 0])
                target[1:4] = cleared_by_conversion()
                self.assertEqual(list(target), [0, when, 2, 3])
                if hasattr(target, "extend"):
                    target.extend(cleared_by_conversion())
                    self.assertEqual(list(target), [0, when, 2, 3, when, 2, 3])


class CollectionBases(unittest.TestCase):
    def test_collection_base_behaves_as_a_list(self):
        run_cases(self, collection_base, CASES)

    def test_readonly_collection_base_behaves_as_a_collection(self):
        wrapper = readonly_collection_base()
        self.assertIs(type(wrapper), interop._RoColBaseWrapper)
        self.assertEqual((len(wrapper), wrapper.length, list(wrapper)), (5, 5, INTS))
        self.assertEqual((4 in wrapper, 9 in wrapper, wrapper.contains(1), wrapper.count(1)), (True, False, True, 2))
        self.assertEqual((wrapper + [6], wrapper * 2, wrapper.copy()), (INTS + [6], INTS * 2, INTS))
        with self.assertRaises(TypeError) as caught:
            wrapper[0]
        # Python's own wording for an object without item access (older interpreters word it so too)
        self.assertRegex(str(caught.exception), "is not subscriptable|does not support indexing")
        for method in ("append", "index", "sort", "pop"):
            self.assertFalse(hasattr(wrapper, method), method)

    def test_casts_between_the_kinds(self):
        base = collection_base()
        plain = side.new_list(INTS)
        cases = [
            (interop._ColBaseWrapper, base, True),
            (interop._ColBaseWrapper, plain, False),
            (interop._RoColBaseWrapper, base, False),
            (interop._ArrayWrapper, array(), True),
            (interop._ArrayWrapper, array_list(), False),
            (interop._ArrListWrapper, array_list(), True),
            (interop._ArrListWrapper, base, False),
        ]
        for kind, wrapper, holds in cases:
            with self.subTest(kind=kind.__name__, of=type(wrapper).__name__):
                self.assertIs(kind._is_assignable(wrapper), holds)
                self.assertEqual(kind._cast_as(wrapper).status != 0, holds)
                if holds:
                    self.assertEqual(cast(kind, wrapper), wrapper)  # the same CLR object
                else:
                    with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.InvalidCastException\)"):
                        kind._cast_to(wrapper)

    def test_reinterpret_a_clr_object(self):
        from tests.python.untyped_support import handle_of, wrap

        def mirrex_object(wrapper):
            """A mirrex Object carrying the wrapper's CLR object (borrowed: mirrex objects release
            nothing): a Type from get_type(), pointed at the object instead."""
            carrier = wrapper.get_type()
            ctypes.c_void_p.from_address(id(carrier) + object.__basicsize__).value = handle_of(wrapper)
            return carrier

        base, arr, arrlist, stream = collection_base(), array(), array_list(), wrap(clr.memory_stream(b"x"))
        cases = [(interop._ColBaseWrapper, base), (interop._ArrayWrapper, arr),
                 (interop._ArrListWrapper, arrlist), (interop._StreamWrapper, stream)]
        for kind, wrapper in cases:
            with self.subTest(kind.__name__):
                carrier = mirrex_object(wrapper)
                viewed = kind._reinterpret_obj(carrier)
                self.assertIs(type(viewed), kind)
                self.assertEqual(viewed, wrapper)
                with self.assertRaisesRegex(RuntimeError, r"^Proxy error\(System.InvalidCastException\)"):
                    (interop._ArrListWrapper if kind is interop._ArrayWrapper else interop._ArrayWrapper
                     )._reinterpret_obj(carrier)

    def test_class_like_hooks_on_python_values(self):
        for kind in (interop._ColBaseWrapper, interop._RoColBaseWrapper, interop._ArrayWrapper,
                     interop._ArrListWrapper, interop._StreamWrapper):
            with self.subTest(kind.__name__):
                result, log = calls(lambda k: (k._is_assignable(5), k._is_assignable(None)), kind)
                self.assertEqual((result, log), ((False, False), []))
                with self.assertRaises(TypeError) as caught:
                    kind._reinterpret_obj(5)
                self.assertEqual(str(caught.exception),
                                 "_reinterpret_obj() expects a .Net Object argument, got a int object")
                result = kind.__new__(kind)._cast_from(array())
                self.assertEqual((result.status, result.value), (0, None))
                with self.assertRaises(TypeError) as caught:
                    kind()
                self.assertEqual(str(caught.exception), "type has no available constructor")


class ArgumentConverters(unittest.TestCase):
    """The converters of ArrayList and stream parameters, through bound members that take them."""

    def test_stream_parameters(self):
        import io
        from orvane.streamora import BufferStream
        detect = orvane.tabrix.FileFormatUtil.detect_file_format

        class Buffered(io.BufferedIOBase):
            pass

        with io.FileIO(__file__, "r") as raw:
            for value in (io.BytesIO(b"x"), BufferStream(b"x"), Buffered(), raw, None):
                with self.subTest(type(value).__name__):
                    try:
                        detect(value)
                    except RuntimeError:
                        pass  # the CLR side was given it and refused its content: the converter accepted it
        rejected = (({}, "dict"), (io.StringIO(), "_io.StringIO"),
                    (array(), "orvane.tabrix._lynkfab._interop._ArrayWrapper"))
        for value, name in rejected:
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    detect(value)
                self.assertIn("can't build Stream from '%s'" % name, str(caught.exception))


    def test_array_list_parameters(self):
        duvov = bound_object("Orvane.Tabrix.Duvov")
        for value in ([1, 2], (3, 4), "ab", array_list([5]), None):
            with self.subTest(type(value).__name__):
                try:
                    duvov.import_array_list(value, 0, 0, True)
                except RuntimeError:
                    pass  # the CLR side was given it and refused its content: the converter accepted it
        # A CLR object is accepted when the CLR side says it is an array list.
        side.clear_log()
        with self.assertRaises(TypeError) as caught:
            duvov.import_array_list(array([1]), 0, 0, True)
        self.assertIn("btp_IsAssignable:System.Collections.ArrayList", side.log())
        self.assertEqual(str(caught.exception),
                         "can't build ArrayList value from 'orvane.tabrix._lynkfab._interop._ArrayWrapper'")
        with self.assertRaises(TypeError) as caught:
            duvov.import_array_list({}, 0, 0, True)
        self.assertEqual(str(caught.exception), "can't build ArrayList value from 'dict'")


class Validity(unittest.TestCase):
    """A missing delegate makes a kind unusable with the binding message; a kind whose borrowed host
    failed raises the chained "one or more refereced type is not initialized"."""

    SCRIPT = textwrap.dedent("""
        import orvane.tabrix
        from tests.python.clr_side import CollectionsAndStreams
        clr = CollectionsAndStreams()
        interop = orvane.tabrix._lynkfab._interop
        def report(label, make):
            try:
                make()
            except TypeError as error:
                cause = error.__cause__
                print(label + ":", error, "|", None if cause is None else cause)
            else:
                print(label + ":", "usable")
        def new(kind):
            return lambda: kind.__new__(kind)  # tp_new, as for every result of the kind
        report("ARRAY", lambda: clr.new_collection([1], 0, clr.ARRAY, b""))
        report("ARRLIST", lambda: clr.new_collection([1], 0, clr.ARRAY_LIST, b""))
        report("COLBASE", new(interop._ColBaseWrapper))
        report("ROCOLBASE", new(interop._RoColBaseWrapper))
        report("STREAM", new(interop._StreamWrapper))
    """)

    def run_refusing(self, refused):
        result = support.run_python(self.SCRIPT, env={
            "ORVANE_STANDIN_CONTROL": ";".join("refuse=%s@0x80131513" % r for r in refused),
            "PYTHONPATH": support.STAGE + ":" + ROOT})
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split(": ", 1) for line in result.stdout.splitlines())

    @staticmethod
    def message(cls, method):
        return ("While initializing the host for the 'Orvane.Lynkfab.Interop.%s (Assembly=WrpInterop.Orvane.Tabrix)' "
                "type, an error occurred - Method '%s' not found (error=-2146233069)" % (cls, method))

    def test_table(self):
        chained = "one or more refereced type is not initialized | "
        cases = [
            (["Orvane.Lynkfab.Interop.SiApiArray:btp_IsAssignable"],
             {"ARRAY": self.message("SiApiArray", "btp_IsAssignable") + " | None", "ARRLIST": "usable"}),
            (["Orvane.Lynkfab.Interop.SiApiArrayList:EnsureCapacity"],
             {"ARRLIST": self.message("SiApiArrayList", "EnsureCapacity") + " | None", "ARRAY": "usable"}),
            (["Orvane.Lynkfab.Interop.SiApiEnumerable:GetEnumerator"],
             {"ARRAY": chained + self.message("SiApiEnumerable", "GetEnumerator"),
              "ARRLIST": chained + self.message("SiApiEnumerable", "GetEnumerator"),
              "STREAM": "usable"}),
            (["Orvane.Lynkfab.Interop.SiApiCntList:SqGetItem"],
             {"COLBASE": chained + self.message("SiApiCntList", "SqGetItem"), "ROCOLBASE": "usable"}),
            (["Orvane.Lynkfab.Interop.SiApiCntCollection:CountOf"],
             {"COLBASE": chained + self.message("SiApiCntCollection", "CountOf"),
              "ROCOLBASE": chained + self.message("SiApiCntCollection", "CountOf")}),
            (["Orvane.Lynkfab.Interop.SiApiCollectionBase:btp_ReInterpretObj"],
             {"COLBASE": self.message("SiApiCollectionBase", "btp_ReInterpretObj") + " | None",
              "ROCOLBASE": "usable"}),
            (["Orvane.Lynkfab.Interop.SiApiStream:Length"],
             {"STREAM": self.message("SiApiStream", "Length") + " | None", "ARRAY": "usable"}),
        ]
        for refused, expected in cases:
            with self.subTest(refused):
                lines = self.run_refusing(refused)
                for label, text in expected.items():
                    self.assertEqual(lines[label], text, label)


if __name__ == "__main__":
    unittest.main()
