"""The untyped interop wrappers _IDisposableWrapper, _IterWrapper, _IterableWrapper and _IColWrapper,
the cast hooks and marks every interop kind shares, and the validity of their hosts."""

import textwrap
import unittest

from tests.python import support
from tests.python.untyped_support import handle_of, interop_types, untyped_side

side = untyped_side()
TYPES = interop_types()
IDisposable = TYPES["_IDisposableWrapper"]
Iter = TYPES["_IterWrapper"]
Iterable = TYPES["_IterableWrapper"]
ICol = TYPES["_IColWrapper"]
IList = TYPES["_IListWrapper"]
PREFIX = "orvane.tabrix._lynkfab._interop."


def cast(kind, obj):
    result = kind._cast_to(obj)
    assert result.status == 1, result
    return result.value


def type_name_of(mirrex_type):
    return side.side.type_object_name(handle_of(mirrex_type))


class TypesAndMarks(unittest.TestCase):
    def test_names_marks_and_shape(self):
        interfaces = {
            IDisposable: None, Iter: None, Iterable: None,
            ICol: {Iterable}, IList: {Iterable, ICol},
        }
        for kind, expected in interfaces.items():
            with self.subTest(kind=kind.__name__):
                self.assertEqual(kind.__module__ + "." + kind.__qualname__, PREFIX + kind.__name__)
                own = kind.__dict__
                self.assertIsNone(own["_orvane_clr_host"])
                self.assertIsNone(own["_orvane_clr_castable_obj"])
                self.assertEqual(own.get("_additional_interfaces"), expected)
                self.assertEqual(own.get("_implicit_interfaces"), expected)
                self.assertIsNone(kind.__doc__)
                self.assertIs(kind.__repr__, object.__repr__)
                with self.assertRaises(TypeError):
                    type("Derived", (kind,), {})

    def test_no_constructor(self):
        for kind in TYPES.values():
            with self.subTest(kind=kind.__name__):
                with self.assertRaises(TypeError) as caught:
                    kind()
                self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_type_of_and_get_type(self):
        expected = {
            IDisposable: "System.IDisposable", Iter: "System.Collections.IEnumerator",
            Iterable: "System.Collections.IEnumerable", ICol: "System.Collections.ICollection",
            IList: "System.Collections.IList",
        }
        wrapper = side.new_list([1])
        for kind, name in expected.items():
            with self.subTest(kind=kind.__name__):
                self.assertEqual(type_name_of(kind._type_of()), name)
                self.assertEqual(type_name_of(wrapper._type_of()), "System.Collections.IList")
        self.assertEqual(type_name_of(wrapper.get_type()), "Orvane.Lynkfab.Interop.TestList")
        self.assertEqual(type_name_of(iter(wrapper).get_type()), "Orvane.Lynkfab.Interop.TestListEnumerator")


class CastHooks(unittest.TestCase):
    def test_casts_of_a_list(self):
        wrapper = side.new_list([1, 2])
        for kind in (Iterable, ICol, IList):
            for hook in (kind._cast_to, kind._cast_as):
                with self.subTest(kind=kind.__name__, hook=hook.__name__):
                    result = hook(wrapper)
                    self.assertEqual(result.status, 1)
                    self.assertIs(type(result.value), kind)
                    self.assertEqual(result.value, wrapper)  # the same CLR object
                    self.assertEqual(hash(result.value), hash(wrapper))
                    self.assertTrue(kind._is_assignable(wrapper))

    def test_a_cast_that_does_not_hold(self):
        wrapper = side.new_list([1])
        self.assertFalse(IDisposable._is_assignable(wrapper))
        result = IDisposable._cast_as(wrapper)
        self.assertEqual((result.status, result.value), (0, None))
        with self.assertRaises(RuntimeError) as caught:
            IDisposable._cast_to(wrapper)
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidCastException): Unable to cast object of type "
                         "'Orvane.Lynkfab.Interop.TestList' to type 'System.IDisposable'.")

    def test_none_and_python_objects(self):
        side.clear_log()
        for hook in (ICol._cast_to, ICol._cast_as):
            result = hook(None)  # reaches the CLR side with a null handle
            self.assertEqual((result.status, result.value), (1, None))
        self.assertEqual(side.log(), ["btp_CastTo:System.Collections.ICollection",
                                      "btp_CastAs:System.Collections.ICollection"])
        side.clear_log()
        for value in (42, "text", [1], object()):
            with self.subTest(value=value):
                result = ICol._cast_to(value)
                self.assertEqual((result.status, result.value), (0, None))
                self.assertEqual(ICol._cast_as(value).status, 0)
                self.assertIs(ICol._is_assignable(value), False)
        self.assertIs(ICol._is_assignable(None), False)
        self.assertEqual(side.log(), [])

    def test_cast_from_and_reinterpret(self):
        wrapper = side.new_list([1])
        result = wrapper._cast_from(wrapper)
        self.assertEqual((result.status, result.value), (0, None))
        for kind in TYPES.values():
            with self.subTest(kind=kind.__name__):
                with self.assertRaises(TypeError) as caught:
                    kind._reinterpret_obj(1)
                self.assertEqual(str(caught.exception), "cannot convert from  'int' to '%s%s'" % (PREFIX, kind.__name__))

    def test_hooks_are_static(self):
        wrapper = side.new_list([1])
        self.assertEqual(wrapper._cast_to(wrapper).status, 1)
        self.assertEqual(type_name_of(wrapper._type_of()), "System.Collections.IList")
        self.assertTrue(wrapper._is_assignable(wrapper))


class Disposable(unittest.TestCase):
    def test_with_disposes_and_keeps_the_object(self):
        enumerator = iter(side.new_list([1]))
        disposable = cast(IDisposable, enumerator)
        self.assertIs(type(disposable), IDisposable)
        with disposable as entered:
            self.assertIs(entered, disposable)
            self.assertEqual(side.is_disposed(handle_of(disposable)), 0)
        self.assertEqual(side.is_disposed(handle_of(disposable)), 1)
        self.assertEqual(side.is_disposed(handle_of(enumerator)), 1)  # the same CLR object
        self.assertIsNone(disposable.__exit__(None, None, None))
        self.assertEqual(disposable, enumerator)

    def test_exception_in_the_block_propagates(self):
        disposable = cast(IDisposable, iter(side.new_list([])))
        with self.assertRaises(KeyError):
            with disposable:
                raise KeyError("inside")
        self.assertEqual(side.is_disposed(handle_of(disposable)), 1)


class Enumerators(unittest.TestCase):
    def test_iterator_protocol(self):
        it = iter(side.new_list([1, "two", None]))
        self.assertIs(type(it), Iter)
        self.assertIs(iter(it), it)
        self.assertEqual(next(it), 1)
        self.assertEqual(list(it), ["two", None])  # continues where the enumerator stands
        with self.assertRaises(StopIteration):
            next(it)

    def test_failing_move_next(self):
        wrapper = side.new_list([1, 2, 3, 4], behaviour="move_next_fail=3")
        it = iter(wrapper)
        self.assertEqual([next(it), next(it)], [1, 2])
        with self.assertRaises(RuntimeError) as caught:
            next(it)
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidOperationException): MoveNext failed on call 3.")

    def test_list_changed_during_enumeration(self):
        wrapper = side.new_list([1, 2])
        with self.assertRaises(RuntimeError) as caught:
            for value in wrapper:
                wrapper.append(value)
        self.assertIn("Collection was modified", str(caught.exception))

    def test_enumerable(self):
        wrapper = side.new_list([5, 6])
        enumerable = cast(Iterable, wrapper)
        self.assertEqual(list(enumerable), [5, 6])
        self.assertEqual([v for v in enumerable], [5, 6])

    def test_null_enumerator(self):
        enumerable = cast(Iterable, side.new_list([5], behaviour="null_enumerator"))
        self.assertIsNone(Iterable.__iter__(enumerable))
        with self.assertRaises(TypeError) as caught:
            iter(enumerable)
        self.assertIn("non-iterator of type 'NoneType'", str(caught.exception))


class Collection(unittest.TestCase):
    def collection(self, items, behaviour=""):
        return cast(ICol, side.new_list(items, behaviour=behaviour))

    def test_operations(self):
        c = self.collection([1, "a", 1])
        self.assertEqual((len(c), c.length), (3, 3))
        self.assertEqual(list(c), [1, "a", 1])
        self.assertEqual((1 in c, 2 in c, c.contains("a"), c.contains(None)), (True, False, True, False))
        self.assertEqual((c.count(1), c.count("b")), (2, 0))
        self.assertEqual(c.copy(), [1, "a", 1])
        self.assertEqual(c * 2, [1, "a", 1, 1, "a", 1])
        self.assertEqual(2 * c, c * 2)
        self.assertEqual((c * 0, c * -3), ([], []))
        self.assertEqual(c + (2, 3), [1, "a", 1, 2, 3])
        self.assertEqual(c + [2], [1, "a", 1, 2])
        self.assertEqual(c + "xy", [1, "a", 1, "x", "y"])
        self.assertEqual(c + iter([9]), [1, "a", 1, 9])
        self.assertEqual(c + side.new_list([8]), [1, "a", 1, 8])
        with self.assertRaises(TypeError):
            c[0]

    def test_repeat_shares_the_element_objects(self):
        inner = side.new_list([])
        outer = side.new_list([])
        outer.append(inner)
        doubled = cast(ICol, outer) * 2
        self.assertIs(doubled[0], doubled[1])

    def test_errors(self):
        c = self.collection([1])
        cases = [
            (lambda: c + 5, ValueError, "argument must be iterable or sequence"),
            (lambda: object() in c, TypeError, "unknown variant type"),
            (lambda: c.count(object()), TypeError, "unknown variant type"),
        ]
        for operation, error, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(error) as caught:
                    operation()
                self.assertEqual(str(caught.exception), text)

    def test_count_that_disagrees_with_the_enumeration(self):
        for delta in (1, -1):
            c = self.collection([1, 2, 3], behaviour="count_delta=%d" % delta)
            self.assertEqual(len(c), 3 + delta)
            for operation in (lambda: c * 1, c.copy, lambda: c + [], lambda: c + (1,)):
                with self.subTest(delta=delta):
                    with self.assertRaises(ValueError) as caught:
                        operation()
                    self.assertEqual(str(caught.exception), "argument must be iterable or sequence")

    def test_enumeration_error_fails_even_an_empty_result(self):
        c = self.collection([1, 2], behaviour="move_next_fail=1")
        with self.assertRaises(RuntimeError):
            c * 0
        with self.assertRaises(RuntimeError):
            c + [1]

    def test_null_enumerator(self):
        c = self.collection([1], behaviour="null_enumerator")
        with self.assertRaises(TypeError):
            c.copy()

    def test_empty(self):
        c = self.collection([])
        self.assertEqual((len(c), list(c), c + [1], c * 3), (0, [], [1], []))


class Validity(unittest.TestCase):
    """A host whose interop class lacks a method makes its kind and the kinds that rely on it unusable,
    with the binding message; the others stay usable."""

    SCRIPT = textwrap.dedent("""
        import orvane.tabrix
        from tests.python.untyped_support import untyped_side
        side = untyped_side()
        live = side.live_handles()
        try:
            side.new_list([1])
        except TypeError as error:
            cause = error.__cause__
            print("LIST:", error)
            print("CAUSE:", None if cause is None else cause)
        else:
            print("LIST: usable")
        print("LIVE:", side.live_handles() - live)
    """)

    def run_refusing(self, refused):
        status = "0x80131513"
        result = support.run_python(self.SCRIPT, env={
            "ORVANE_STANDIN_CONTROL": ";".join("refuse=%s@%s" % (r, status) for r in refused),
            "PYTHONPATH": support.STAGE + ":" + _clr_root()})
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split(": ", 1) for line in result.stdout.splitlines())

    @staticmethod
    def message(cls, method):
        return ("While initializing the host for the 'Orvane.Lynkfab.Interop.%s (Assembly=WrpInterop.Orvane.Tabrix)' "
                "type, an error occurred - Method '%s' not found (error=-2146233069)" % (cls, method))

    def test_own_host(self):
        lines = self.run_refusing(["Orvane.Lynkfab.Interop.SiApiCntList:btp_CastAs"])
        self.assertEqual(lines["LIST"], self.message("SiApiCntList", "btp_CastAs"))
        self.assertEqual(lines["CAUSE"], "None")
        self.assertEqual(lines["LIVE"], "0")

    def test_dependency_host(self):
        lines = self.run_refusing(["Orvane.Lynkfab.Interop.SiApiCntCollection:CountOf"])
        self.assertEqual(lines["LIST"], "one or more refereced type is not initialized")
        self.assertEqual(lines["CAUSE"], self.message("SiApiCntCollection", "CountOf"))
        self.assertEqual(lines["LIVE"], "0")

    def test_own_host_reported_before_a_dependency(self):
        lines = self.run_refusing(["Orvane.Lynkfab.Interop.SiApiCntList:SqGetItem",
                                   "Orvane.Lynkfab.Interop.SiApiEnumerable"])
        self.assertEqual(lines["LIST"], self.message("SiApiCntList", "SqGetItem"))
        self.assertEqual(lines["CAUSE"], "None")

    def test_unrelated_host(self):
        lines = self.run_refusing(["Orvane.Lynkfab.Interop.SiApiDisposable:btp_TypeOf"])
        self.assertEqual(lines["LIST"], "usable")


def _clr_root():
    from tests.python import clr_side
    return clr_side.ROOT


if __name__ == "__main__":
    unittest.main()
