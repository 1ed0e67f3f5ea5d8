"""The collection classes over typed lists (WorksheetCollection, NameCollection, ShapeCollection, ...):
the same operations on a Python list and on a collection holding the same elements, the element
conversion both ways, equality-based search on the CLR side, the Int32 limits of what crosses, the
bulk delegates and their element-wise fallback, callbacks that change a source under the module,
and the validity chain of the collection classes."""

import ctypes
import json
import os
import sys
import unittest

from tests.python import clr_side, leak_check, support
from tests.python.untyped_support import handle_of

sys.path.insert(0, os.path.join(clr_side.ROOT, "codegen"))
import apidesc  # noqa: E402

API = apidesc.load()
TYPED_LISTS = sorted((t for t in API.types.values() if t.shape == "typedlist"), key=lambda t: t.full_name)
LIST_METHODS = ["extend", "insert", "pop", "index", "count", "sort", "reverse", "copy",
                "append", "remove", "clear", "contains"]


def setUpModule():
    global side, t, lib, write
    side = clr_side.clr_side()
    import orvane.tabrix
    t = orvane.tabrix
    lib = ctypes.PyDLL(clr_side.ASSEMBLY)
    V = ctypes.c_void_p
    lib.tabrix_test_new_bound_object.restype = V
    lib.tabrix_test_new_bound_object.argtypes = [ctypes.c_char_p]
    lib.tabrix_test_type_key.restype = ctypes.c_int64
    lib.tabrix_test_type_key.argtypes = [V]
    tables = side.pointers(side.handed_over(b"SetPyStaticCallbacks"), 9)
    write = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)(side.pointers(tables[1], 1)[0])


def wrap(handle):
    """The wrapper of a new handle as the registered type of its run-time CLR type."""
    if not handle:
        raise AssertionError("no handle")
    return write(handle, lib.tabrix_test_type_key(handle))


def python_type(desc):
    m = t
    for part in desc.module.split(".")[2:]:
        m = getattr(m, part)
    return getattr(m, desc.name)


def new_element(full_name):
    return wrap(lib.tabrix_test_new_bound_object(full_name.encode()))


def new_collection(full_name, items=(), behaviour=""):
    collection = wrap(side.new_typed_list(full_name.encode(), behaviour.encode()))
    for item in items:
        collection.append(item)
    return collection


def items(collection):
    """The elements as the CLR side holds them (wrappers of their run-time types)."""
    return side.typed_list_items(handle_of(collection))


def log_of(operation, collection, entries=None):
    """The generic delegates that `operation(collection)` calls, in order; with `entries` given they
    are stored there also when the operation raises."""
    entries = [] if entries is None else entries
    side.generic_log_record(1)
    try:
        operation(collection)
    finally:
        entries[:] = side.generic_log()
        side.generic_log_record(0)
    return entries


# Element kinds: the collection class, and the run-time classes of the elements put into it (a
# ShapeCollection holds check boxes and pictures, which come back as the declared Shape).
KINDS = [
    ("Orvane.Tabrix.WorksheetCollection", "Orvane.Tabrix.Worksheet", ["Orvane.Tabrix.Worksheet"]),
    ("Orvane.Tabrix.NameCollection", "Orvane.Tabrix.Name", ["Orvane.Tabrix.Name"]),
    ("Orvane.Tabrix.Drawing.ShapeCollection", "Orvane.Tabrix.Drawing.Shape",
     ["Orvane.Tabrix.Drawing.CheckBox", "Orvane.Tabrix.Drawing.Picture", "Orvane.Tabrix.Drawing.Shape"]),
]


def assign(key, value):
    def run(x, e):
        x[key] = value(e) if callable(value) else value
    return run


def delete(key):
    def run(x, e):
        del x[key]
    return run


def concat(other):
    """x + other; a Python list is given the items of `other` as a list (it adds only lists)."""
    def run(x, e):
        return x + (list(other(e)) if isinstance(x, list) else other(e))
    return run


def iadd(other):
    def run(x, e):
        x += other(e)
        return x
    return run


def imul(count):
    def run(x, e):
        x *= count
        return x
    return run


# (name, initial elements by position in the element pool, operation of (container, pool)). The pool
# holds six elements; the last two are never in a container at the start. Each operation runs on a
# Python list and on a collection holding the same elements; results, exceptions and the elements
# afterwards must agree (the exception text too, unless the name ends in "~").
FIVE = [0, 1, 2, 3, 1]
CASES = [
    ("index first", FIVE, lambda x, e: x[0]),
    ("index last", FIVE, lambda x, e: x[-1]),
    ("index from end", FIVE, lambda x, e: x[-5]),
    ("index past end", FIVE, lambda x, e: x[5]),
    ("index before start", FIVE, lambda x, e: x[-6]),
    ("index with bool", FIVE, lambda x, e: x[True]),
    ("index empty", [], lambda x, e: x[0]),
    ("slice", FIVE, lambda x, e: x[1:3]),
    ("slice step", FIVE, lambda x, e: x[::2]),
    ("slice reversed", FIVE, lambda x, e: x[::-1]),
    ("slice negative step bounds", FIVE, lambda x, e: x[4:1:-2]),
    ("slice backwards empty", FIVE, lambda x, e: x[5:2]),
    ("slice beyond", FIVE, lambda x, e: x[-100:100]),
    ("slice huge step", FIVE, lambda x, e: x[1::2 ** 40]),
    ("slice of empty", [], lambda x, e: x[:]),
    ("set item", FIVE, assign(1, lambda e: e[4])),
    ("set item from end", FIVE, assign(-1, lambda e: e[5])),
    ("set item None", FIVE, assign(2, None)),
    ("set item past end~", FIVE, assign(5, lambda e: e[4])),
    ("set slice", FIVE, assign(slice(0, 2), lambda e: [e[4], e[5]])),
    ("set slice step tuple", FIVE, assign(slice(None, None, 2), lambda e: (e[5], e[4], None))),
    ("set slice reversed", FIVE, assign(slice(None, None, -1), lambda e: e[:5])),
    ("set slice from range-like sequence", FIVE, assign(slice(1, 3), lambda e: SizedSequence([e[4], e[5]]))),
    ("set empty slice", FIVE, assign(slice(2, 2), [])),
    ("delete item", FIVE, delete(0)),
    ("delete last", FIVE, delete(-1)),
    ("delete past end~", FIVE, delete(5)),
    ("delete slice", FIVE, delete(slice(1, 3))),
    ("delete slice step", FIVE, delete(slice(None, None, 2))),
    ("delete slice negative step", FIVE, delete(slice(None, None, -2))),
    ("delete backwards empty slice", FIVE, delete(slice(3, 1))),
    ("delete all", FIVE, delete(slice(None))),
    ("delete huge step", FIVE, delete(slice(1, None, 2 ** 40))),
    ("insert front", FIVE, lambda x, e: x.insert(0, e[4])),
    ("insert before last", FIVE, lambda x, e: x.insert(-1, e[4])),
    ("insert beyond end", FIVE, lambda x, e: x.insert(100, e[4])),
    ("insert before start", FIVE, lambda x, e: x.insert(-100, None)),
    ("insert into empty", [], lambda x, e: x.insert(3, e[0])),
    ("pop", FIVE, lambda x, e: x.pop()),
    ("pop first", FIVE, lambda x, e: x.pop(0)),
    ("pop from end", FIVE, lambda x, e: x.pop(-2)),
    ("pop past end", FIVE, lambda x, e: x.pop(5)),
    ("pop before start", FIVE, lambda x, e: x.pop(-6)),
    ("pop empty", [], lambda x, e: x.pop()),
    ("remove first match", FIVE, lambda x, e: x.remove(e[1])),
    ("remove missing", FIVE, lambda x, e: x.remove(e[4])),
    ("remove None missing", FIVE, lambda x, e: x.remove(None)),
    ("index of", FIVE, lambda x, e: x.index(e[1])),
    ("index of from start", FIVE, lambda x, e: x.index(e[1], 2)),
    ("index of within", FIVE, lambda x, e: x.index(e[3], 1, 4)),
    ("index of from end", FIVE, lambda x, e: x.index(e[1], -1)),
    ("index of clamped bounds", FIVE, lambda x, e: x.index(e[0], -100, 100)),
    ("index of outside bounds~", FIVE, lambda x, e: x.index(e[0], 1)),
    ("index of missing~", FIVE, lambda x, e: x.index(e[4])),
    ("count", FIVE, lambda x, e: x.count(e[1])),
    ("count missing", FIVE, lambda x, e: x.count(e[4])),
    ("count None", FIVE, lambda x, e: x.count(None)),
    ("membership", FIVE, lambda x, e: (e[2] in x, e[4] in x, None in x, e[5] not in x)),
    ("reverse", FIVE, lambda x, e: x.reverse()),
    ("sort one element", [2], lambda x, e: x.sort()),
    ("sort key None reverse", [2], lambda x, e: x.sort(key=None, reverse=True)),
    ("concat list", FIVE, lambda x, e: x + [e[4], None]),
    ("concat tuple", FIVE, concat(lambda e: (e[5],))),
    ("concat empty", FIVE, lambda x, e: x + []),
    ("concat iterator", FIVE, concat(lambda e: iter([e[4]]))),
    ("concat sized sequence", FIVE, concat(lambda e: SizedSequence([e[5], None]))),
    ("concat itself", [0, 1], lambda x, e: x + x),
    ("concat foreign items", [0], lambda x, e: x + [1, "s", None]),
    ("repeat", [0, 1], lambda x, e: x * 3),
    ("repeat left", [0, 1], lambda x, e: 2 * x),
    ("repeat zero", FIVE, lambda x, e: x * 0),
    ("repeat negative", FIVE, lambda x, e: x * -1),
    ("repeat too large", FIVE, lambda x, e: x * (2 ** 62)),
    ("repeat empty too large", [], lambda x, e: x * (2 ** 62)),
    ("inplace concat list", FIVE, iadd(lambda e: [e[4], e[5]])),
    ("inplace concat tuple", FIVE, iadd(lambda e: (e[4],))),
    ("inplace concat generator", FIVE, iadd(lambda e: (v for v in e[4:]))),
    ("inplace concat sized sequence", FIVE, iadd(lambda e: SizedSequence([e[5]]))),
    ("inplace repeat", [0, 1], imul(2)),
    ("inplace repeat zero", FIVE, imul(0)),
    ("inplace repeat negative", FIVE, imul(-3)),
    ("extend", FIVE, lambda x, e: x.extend([e[4], None])),
    ("extend empty", FIVE, lambda x, e: x.extend(())),
    ("append", FIVE, lambda x, e: x.append(e[5])),
    ("append None", FIVE, lambda x, e: x.append(None)),
    ("clear", FIVE, lambda x, e: x.clear()),
    ("copy", FIVE, lambda x, e: x.copy()),
    ("len", FIVE, lambda x, e: len(x)),
    ("truth", [], lambda x, e: bool(x)),
    ("iterate", FIVE, lambda x, e: list(x)),
    ("iterate reversed", FIVE, lambda x, e: list(reversed(x))),
    ("bad key type", FIVE, lambda x, e: x["a"]),
    ("bad key type float", FIVE, lambda x, e: x[1.0]),
    ("bad key type assign", FIVE, assign("a", None)),
]


class SizedSequence:
    """A sequence with a length that is neither a list nor a tuple."""

    def __init__(self, values):
        self.values = list(values)

    def __len__(self):
        return len(self.values)

    def __getitem__(self, index):
        return self.values[index]


def outcome(operation, target, pool):
    try:
        result = operation(target, pool)
    except Exception as error:  # the outcome is compared, whatever it is
        return ("raised", type(error), str(error))
    return ("returned", "self" if result is target else result)


class TypedListAgainstPythonList(unittest.TestCase):
    def test_same_operations_same_outcome(self):
        for collection_name, element_name, runtime_names in KINDS:
            pool = [new_element(runtime_names[k % len(runtime_names)]) for k in range(6)]
            declared = python_type(API.type(element_name))
            for name, initial, operation in CASES:
                with self.subTest(collection_name, case=name):
                    reference = [pool[k] for k in initial]
                    collection = new_collection(collection_name, reference)
                    expected = outcome(operation, reference, pool)
                    actual = outcome(operation, collection, pool)
                    if name.endswith("~") and expected[0] == "raised":
                        expected, actual = expected[:2], actual[:2]
                    self.assertEqual(actual, expected)
                    self.assertEqual(items(collection), reference)
                    # Elements come back as the declared element class, whatever their run-time class.
                    results = actual[1] if actual[0] == "returned" and isinstance(actual[1], list) else []
                    for value in results:
                        read = type(value).__module__.startswith("orvane.") and not any(value is p for p in pool)
                        if read:
                            self.assertIs(type(value), declared)

    def test_reads_make_new_wrappers_and_new_lists(self):
        pool = [new_element("Orvane.Tabrix.Worksheet") for _ in range(2)]
        collection = new_collection("Orvane.Tabrix.WorksheetCollection", pool)
        self.assertIsNot(collection[0], collection[0])
        self.assertEqual(collection[0], collection[0])
        repeated = collection * 3
        self.assertIs(repeated[0], repeated[2])
        self.assertIs(repeated[1], repeated[5])
        for result in (collection[:], collection + [], collection * 1, collection.copy()):
            self.assertIs(type(result), list)
        snapshot = collection.copy()
        snapshot.append(None)
        self.assertEqual(len(collection), 2)
        self.assertEqual(collection.length, 2)


class ElementConversion(unittest.TestCase):
    def test_wrong_element_type_is_refused_with_the_converter_message(self):
        sheet = new_element("Orvane.Tabrix.Worksheet")
        cell_area = t.CellArea()
        cases = [
            ("Orvane.Tabrix.WorksheetCollection", 5, "can't build Worksheet value from 'int'"),
            ("Orvane.Tabrix.WorksheetCollection", "Sheet1", "can't build Worksheet value from 'str'"),
            ("Orvane.Tabrix.WorksheetCollection", cell_area, "can't build Worksheet value from 'orvane.tabrix.CellArea'"),
            ("Orvane.Tabrix.Drawing.ShapeCollection", sheet, "can't build Shape value from 'orvane.tabrix.Worksheet'"),
            ("Orvane.Tabrix.NameCollection", 1.5, "can't build Name value from 'float'"),
        ]
        operations = [
            ("append", lambda c, v: c.append(v)),
            ("insert", lambda c, v: c.insert(0, v)),
            ("remove", lambda c, v: c.remove(v)),
            ("index", lambda c, v: c.index(v)),
            ("count", lambda c, v: c.count(v)),
            ("in", lambda c, v: v in c),
            ("not in", lambda c, v: v not in c),
            ("contains", lambda c, v: c.contains(v)),
            ("set item", lambda c, v: c.__setitem__(0, v)),
            ("set item past end", lambda c, v: c.__setitem__(10, v)),
            ("set item beyond Int32", lambda c, v: c.__setitem__(2 ** 40, v)),
            ("set slice", lambda c, v: c.__setitem__(slice(0, 1), [v])),
            ("extend", lambda c, v: c.extend([v])),
            ("inplace concat", lambda c, v: c.__iadd__((v,))),
        ]
        for collection_name, value, message in cases:
            collection = new_collection(collection_name)
            collection.append(None)
            for name, operation in operations:
                with self.subTest(collection_name, value=type(value).__name__, operation=name):
                    entries = []
                    with self.assertRaises(TypeError) as caught:
                        log_of(lambda c: operation(c, value), collection, entries)
                    self.assertEqual(str(caught.exception), message)
                    self.assertEqual(items(collection), [None])
                    self.assertFalse([e for e in entries if e != "SqLength"], entries)

    def test_subclass_elements_are_taken_without_a_clr_check_and_read_back_as_declared(self):
        shapes = new_collection("Orvane.Tabrix.Drawing.ShapeCollection")
        box = new_element("Orvane.Tabrix.Drawing.CheckBox")
        shapes.append(box)
        self.assertEqual(shapes.index(box), 0)
        self.assertIs(type(shapes[0]), t.drawing.Shape)
        self.assertIs(type(shapes.pop()), t.drawing.Shape)
        self.assertIs(type(items(new_collection("Orvane.Tabrix.Drawing.ShapeCollection", [box]))[0]),
                      t.drawing.CheckBox)


class SearchOnTheClrSide(unittest.TestCase):
    """index, count, in and remove compare on the CLR side (CLR Equals), not by Python identity."""

    def test_equality_based_search(self):
        a, b = new_element("Orvane.Tabrix.Name"), new_element("Orvane.Tabrix.Name")
        names = new_collection("Orvane.Tabrix.NameCollection", [a, b, a, None])
        other_a, other_b, third = names[0], names[1], names[2]  # other wrappers of the same CLR objects
        self.assertIsNot(other_a, a)
        stranger = new_element("Orvane.Tabrix.Name")
        cases = [
            (lambda c: c.index(other_a), 0, ["IndexBy(0,0,0,0)"]),
            (lambda c: c.index(other_a, 1), 2, ["IndexBy(1,1,0,0)"]),
            (lambda c: c.index(None, 1, 4), 3, ["IndexBy(1,1,1,4)"]),
            (lambda c: c.index(other_a, -2), 2, ["IndexBy(1,-2,0,0)"]),
            (lambda c: c.count(other_a), 2, ["CountOf"]),
            (lambda c: c.count(None), 1, ["CountOf"]),
            (lambda c: other_a in c, True, ["SqContains"]),
            (lambda c: c.contains(other_b), True, ["SqContains"]),
            (lambda c: stranger in c, False, ["SqContains"]),
        ]
        for operation, expected, calls in cases:
            with self.subTest(calls=calls, expected=expected):
                result = []
                entries = log_of(lambda c: result.append(operation(c)), names)
                self.assertEqual(result, [expected])
                self.assertEqual(entries, calls)
        entries = log_of(lambda c: c.remove(third), names)
        self.assertEqual(entries, ["Remove"])
        self.assertEqual(items(names), [b, a, None])

    def test_sort_orders_null_first_and_cannot_order_distinct_elements(self):
        a, b = new_element("Orvane.Tabrix.Name"), new_element("Orvane.Tabrix.Name")
        names = new_collection("Orvane.Tabrix.NameCollection", [a, None, a])
        names.sort()
        self.assertEqual(items(names), [None, a, a])
        names.sort(reverse=True)
        self.assertEqual(items(names), [a, a, None])
        names.append(b)
        with self.assertRaises(RuntimeError) as caught:
            names.sort()
        self.assertEqual(str(caught.exception), "Proxy error(System.InvalidOperationException): "
                                                "Failed to compare two elements in the array.")
        self.assertEqual(items(names), [a, a, None, b])
        for call in (lambda c: c.sort(key=len), lambda c: c.sort(len), lambda c: c.sort(key=False)):
            with self.assertRaises(ValueError) as caught:
                call(names)
            self.assertEqual(str(caught.exception), "custom sorting key is not supported")


class ArgumentsOfTheClrCalls(unittest.TestCase):
    def collection(self, count=10, behaviour=""):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(count)]
        return new_collection("Orvane.Tabrix.NameCollection", pool, behaviour), pool

    def test_slice_deletion_walks_from_the_highest_index(self):
        cases = [
            (slice(2, 8, 2), "MpRemoveItems(6,3,-2)"),
            (slice(1, 3), "MpRemoveItems(2,2,-1)"),
            (slice(None), "MpRemoveItems(9,10,-1)"),
            (slice(None, None, -3), "MpRemoveItems(9,4,-3)"),
            (slice(8, 2, -2), "MpRemoveItems(8,3,-2)"),
            (slice(5, 5), "MpRemoveItems(4,0,-1)"),
            (slice(0, 0), "MpRemoveItems(0,0,-1)"),
            (slice(-100, None, -1), "MpRemoveItems(0,0,-1)"),
            (slice(3, None, 2 ** 40), "MpRemoveItems(3,1,-1)"),
        ]
        for key, call in cases:
            with self.subTest(key=key):
                collection, pool = self.collection()
                expected = list(pool)
                del expected[key]
                self.assertEqual(log_of(lambda c: c.__delitem__(key), collection), ["SqLength", call])
                self.assertEqual(items(collection), expected)

    def test_pop_flags(self):
        for call, entry, taken in ((lambda c: c.pop(), "Pop(0,0)", 9), (lambda c: c.pop(None), "Pop(1,0)", 0),
                                   (lambda c: c.pop(-3), "Pop(1,-3)", 7)):
            with self.subTest(entry=entry):
                collection, pool = self.collection()
                popped = []
                self.assertEqual(log_of(lambda c: popped.append(call(c)), collection), [entry])
                self.assertEqual(popped, [pool[taken]])

    def test_argument_errors_reach_no_clr_call(self):
        class Untrue:
            def __bool__(self):
                raise KeyError("truth")
        collection, pool = self.collection(2)
        cases = [
            (lambda c: c.pop(1, 2), TypeError, "pop() takes at most 1 argument (2 given)"),
            (lambda c: c.pop("1"), TypeError, "argument should be integer or None, not 'str'"),
            (lambda c: c.pop(1.0), TypeError, "argument should be integer or None, not 'float'"),
            (lambda c: c.sort(key=len, reverse=Untrue()), KeyError, "'truth'"),
            (lambda c: c.sort(key=len), ValueError, "custom sorting key is not supported"),
            (lambda c: c.insert(0), TypeError, None),
            (lambda c: c.insert("0", None), TypeError, None),
            (lambda c: c.index(None, None), TypeError, None),
            (lambda c: c.index(None, start=1), TypeError, None),
            (lambda c: c.reverse(1), TypeError, None),
            (lambda c: c.append(), TypeError, None),
        ]
        for operation, error, text in cases:
            with self.subTest(error=error.__name__, text=text):
                entries = []
                with self.assertRaises(error) as caught:
                    log_of(operation, collection, entries)
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
                self.assertEqual(entries, [])
        for operation, entry in ((lambda c: c.sort(), "Sort(0)"), (lambda c: c.sort(reverse=True), "Sort(1)"),
                                 (lambda c: c.sort(None, [0]), "Sort(1)"), (lambda c: c.sort(reverse=""), "Sort(0)")):
            with self.subTest(entry=entry):
                single = new_collection("Orvane.Tabrix.NameCollection", pool[:1])
                self.assertEqual(log_of(operation, single), [entry])

    def test_indices_counts_and_steps_beyond_int32_never_reach_the_clr_side(self):
        cases = [
            (lambda c, e: c[2 ** 32], IndexError, "list index out of range"),
            (lambda c, e: c[-2 ** 32 - 1], IndexError, "list index out of range"),
            (lambda c, e: c.__setitem__(2 ** 32, e), IndexError, "list index out of range"),
            (lambda c, e: c.__delitem__(2 ** 32), IndexError, "list index out of range"),
            (lambda c, e: c[10 ** 20], IndexError, "cannot fit 'int' into an index-sized integer"),
            (lambda c, e: c.insert(2 ** 32, e), OverflowError, "index too big to convert to 'Int32'"),
            (lambda c, e: c.insert(-2 ** 31 - 1, e), OverflowError, "index too small to convert to 'Int32'"),
            (lambda c, e: c.pop(2 ** 32 + 3), OverflowError, "index too big to convert to 'Int32'"),
            (lambda c, e: c.index(e, 2 ** 32), OverflowError, "index too big to convert to 'Int32'"),
            (lambda c, e: c.index(e, 0, 2 ** 31), OverflowError, "index too big to convert to 'Int32'"),
            (lambda c, e: c.__imul__(2 ** 32), OverflowError, "count too big to convert to 'Int32'"),
            (lambda c, e: c.__imul__(2 ** 31), OverflowError, "count too big to convert to 'Int32'"),
            (lambda c, e: c.__imul__(2 ** 30), MemoryError, ""),
            (lambda c, e: c * (2 ** 62), MemoryError, ""),
        ]
        for operation, error, text in cases:
            collection, pool = self.collection(3)
            extra = new_element("Orvane.Tabrix.Name")
            with self.subTest(error=error.__name__, text=text):
                entries = []
                with self.assertRaises(error) as caught:
                    log_of(lambda c: operation(c, extra), collection, entries)
                self.assertEqual(str(caught.exception), text)
                self.assertEqual(items(collection), pool)
                self.assertFalse([e for e in entries if e != "SqLength"], entries)
        collection, pool = self.collection(3)
        collection *= 1
        self.assertEqual(items(collection), pool)


class BulkAndFallback(unittest.TestCase):
    def test_clr_sources_are_offered_whole_then_taken_element_by_element(self):
        pool = [new_element("Orvane.Tabrix.Worksheet") for _ in range(4)]
        for behaviour, extend_calls, assign_calls in (
                ("", ["SqInplaceConcat"], ["SqLength", "SqLength", "MpSetItems(0,2,1)"]),
                # Declined: the source is read as a sequence (its SqLength and SqGetItem).
                ("decline_bulk", ["SqInplaceConcat", "SqLength", "SqGetItem(0)", "Add", "SqGetItem(1)", "Add"],
                 ["SqLength", "SqLength", "MpSetItems(0,2,1)", "SqGetItem(0)", "SqGetItem(1)", "SqSetItemNoChek(0)",
                  "SqSetItemNoChek(1)"])):
            with self.subTest(behaviour=behaviour or "taken"):
                target = new_collection("Orvane.Tabrix.WorksheetCollection", pool[:2], behaviour)
                source = new_collection("Orvane.Tabrix.WorksheetCollection", pool[2:])
                self.assertEqual(log_of(lambda c: c.extend(source), target), extend_calls)
                self.assertEqual(items(target), pool)
                self.assertEqual(log_of(lambda c: c.__setitem__(slice(0, 2), source), target), assign_calls)
                self.assertEqual(items(target), pool[2:] + pool[2:])

    def test_a_list_assigned_or_added_to_itself_sees_its_old_elements(self):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(3)]
        for behaviour in ("", "decline_bulk"):
            with self.subTest(behaviour=behaviour or "taken"):
                names = new_collection("Orvane.Tabrix.NameCollection", pool, behaviour)
                names[::-1] = names
                self.assertEqual(items(names), pool[::-1])
                names.extend(names)
                self.assertEqual(items(names), pool[::-1] * 2)
                names += names
                self.assertEqual(items(names), pool[::-1] * 4)
                self.assertEqual(names + names, pool[::-1] * 8)

    def test_a_clr_source_of_another_size_is_refused_before_any_store(self):
        pool = [new_element("Orvane.Tabrix.Worksheet") for _ in range(3)]
        target = new_collection("Orvane.Tabrix.WorksheetCollection", pool[:2])
        source = new_collection("Orvane.Tabrix.WorksheetCollection", pool)
        entries = []
        with self.assertRaises(ValueError) as caught:
            log_of(lambda c: c.__setitem__(slice(0, 2), source), target, entries)
        self.assertEqual(str(caught.exception), "attempt to assign sequence of size 3 to extended slice of size 2")
        self.assertEqual(entries, ["SqLength", "SqLength"])
        self.assertEqual(items(target), pool[:2])

    def test_slice_assignment_never_resizes(self):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(3)]
        names = new_collection("Orvane.Tabrix.NameCollection", pool[:2])
        cases = [
            (slice(0, 0), [pool[2]], "attempt to assign sequence of size 1 to extended slice of size 0"),
            (slice(0, 2), [pool[2]], "attempt to assign sequence of size 1 to extended slice of size 2"),
            (slice(None), SizedSequence(pool), "attempt to assign sequence of size 3 to extended slice of size 2"),
        ]
        for key, value, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as caught:
                    names[key] = value
                self.assertEqual(str(caught.exception), text)
        for value in (iter(pool[:2]), {"a": 1}, 5, None):
            with self.subTest(value=type(value).__name__):
                with self.assertRaises(TypeError) as caught:
                    names[0:2] = value
                self.assertEqual(str(caught.exception), "must assign iterable to extended slice")
        for call in (lambda c: c + 5, lambda c: c.extend(None), lambda c: c.__iadd__(1.5)):
            with self.assertRaises(ValueError) as caught:
                call(names)
            self.assertEqual(str(caught.exception), "argument must be iterable or sequence")
        self.assertEqual(items(names), pool[:2])

    def test_clr_failures_surface_as_proxy_errors(self):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(3)]
        cases = [
            ("SqLength", lambda c: len(c)),
            ("SqLength", lambda c: c.length),
            ("SqGetItem", lambda c: c[0]),
            ("SqGetItemNoCheck", lambda c: c[:]),
            ("SqGetItemNoCheck", lambda c: c * 2),
            ("SqGetItemNoCheck", lambda c: c + [1]),
            ("SqSetItem", lambda c: c.__setitem__(0, None)),
            ("SqSetItemNoChek", lambda c: c.__setitem__(slice(0, 1), [None])),
            ("RemoveAt", lambda c: c.__delitem__(0)),
            ("MpRemoveItems", lambda c: c.__delitem__(slice(0, 1))),
            ("Insert", lambda c: c.insert(0, None)),
            ("Pop", lambda c: c.pop()),
            ("Add", lambda c: c.append(None)),
            ("Remove", lambda c: c.remove(None)),
            ("Clear", lambda c: c.clear()),
            ("SqContains", lambda c: None in c),
            ("IndexBy", lambda c: c.index(None)),
            ("CountOf", lambda c: c.count(None)),
            ("Reverse", lambda c: c.reverse()),
            ("Sort", lambda c: c.sort()),
            ("SqInplaceRepeat", lambda c: c.__imul__(2)),
            ("SqInplaceConcat", lambda c: c.extend(new_collection("Orvane.Tabrix.NameCollection"))),
        ]
        for method, operation in cases:
            with self.subTest(method=method):
                names = new_collection("Orvane.Tabrix.NameCollection", pool)
                side.typed_list_behave(handle_of(names), ("fail=" + method).encode())
                with self.assertRaises(RuntimeError) as caught:
                    operation(names)
                self.assertEqual(str(caught.exception),
                                 "Proxy error(System.InvalidOperationException): %s failed." % method)
                side.typed_list_behave(handle_of(names), b"")
                self.assertEqual(items(names), pool)


class CallbacksChangingSources(unittest.TestCase):
    """Python code that runs while the CLR side works (here a hook of a delegate) may change the
    Python source being read: the module holds its own references and never reads a freed item."""

    def hooked(self, method, action, pool):
        names = new_collection("Orvane.Tabrix.NameCollection", pool)
        holder = [action]
        side.typed_list_hook(handle_of(names), method.encode(), side.call_object, lambda: holder[0]())
        return names

    def test_sources_cleared_under_the_module(self):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(4)]
        for method, operation, expected in (
                ("Add", lambda c, s: c.extend(s), lambda s: pool[:1] + s),
                ("Add", lambda c, s: c.__iadd__(s), lambda s: pool[:1] + s),
                ("SqGetItemNoCheck", lambda c, s: c + s, lambda s: pool[:1] + s),
                ("SqSetItemNoChek", lambda c, s: c.__setitem__(slice(0, 3), s), lambda s: s)):
            with self.subTest(method=method):
                source = [new_element("Orvane.Tabrix.Name") for _ in range(3)]
                original = list(source)
                start = pool[:1] if method != "SqSetItemNoChek" else pool[:3]
                names = self.hooked(method, source.clear, start)
                result = operation(names, source)
                self.assertEqual(source, [])
                if method == "SqGetItemNoCheck":
                    self.assertEqual(result, expected(original))
                else:
                    self.assertEqual(items(names), expected(original))
                side.typed_list_hook(handle_of(names), None, None, None)

    def test_a_hook_that_raises_fails_the_call_with_its_error(self):
        pool = [new_element("Orvane.Tabrix.Name") for _ in range(2)]

        def fail():
            raise KeyError("from the hook")
        names = self.hooked("SqLength", fail, pool)
        with self.assertRaises(RuntimeError) as caught:
            len(names)
        self.assertIn("KeyError", str(caught.exception))
        self.assertIn("from the hook", str(caught.exception))
        side.typed_list_hook(handle_of(names), None, None, None)
        self.assertEqual(len(names), 2)


class EveryCollectionClass(unittest.TestCase):
    """Each of the typed list classes carries the protocol of its element tag: the pieces are linked
    by C name, so a mismatch would read as an absent method or slot."""

    def test_the_protocol_is_installed_and_reaches_the_clr_side(self):
        self.assertEqual(len(TYPED_LISTS), 77)
        for desc in TYPED_LISTS:
            with self.subTest(desc.full_name):
                cls = python_type(desc)
                names = list(vars(cls))
                methods = [n for n in names if n in LIST_METHODS]
                self.assertEqual(methods, LIST_METHODS)
                self.assertEqual(type(vars(cls)["length"]).__name__, "getset_descriptor")
                for slot in ("__len__", "__getitem__", "__setitem__", "__delitem__", "__contains__", "__add__",
                             "__mul__", "__iadd__", "__imul__"):
                    self.assertIn(slot, names)
                element_desc = API.type(desc.shape_elem.ref)
                element = new_element(element_desc.full_name)
                collection = new_collection(desc.full_name)
                collection.append(element)
                collection.insert(0, None)
                self.assertEqual((len(collection), collection.length), (2, 2))
                self.assertIs(type(collection[1]), python_type(element_desc))
                self.assertEqual(collection.index(element), 1)
                self.assertEqual(items(collection), [None, element])
                with self.assertRaises(TypeError) as caught:
                    collection.append(3)
                self.assertEqual(str(caught.exception), "can't build %s value from 'int'" % element_desc.name)

    def test_a_collection_property_reads_as_a_typed_list(self):
        path = t.drawing.ShapePath()
        segments = path.path_segement_list
        self.assertIs(type(segments), t.drawing.ShapeSegmentPathCollection)
        segment = new_element("Orvane.Tabrix.Drawing.ShapeSegmentPath")
        segments.append(segment)
        segments += [None]
        again = path.path_segement_list  # the property keeps its collection
        self.assertEqual((len(again), again.length), (2, 2))
        self.assertEqual(again[:], [segment, None])
        self.assertIs(type(again[0]), t.drawing.ShapeSegmentPath)


class NothingLeft(leak_check.LeakCheckMixin, unittest.TestCase):
    """Repeated operations leave no handle, reference or memory behind, on their failure paths too."""

    def test_operations(self):
        pool = [new_element("Orvane.Tabrix.Drawing.CheckBox") for _ in range(3)]
        shapes = new_collection("Orvane.Tabrix.Drawing.ShapeCollection", pool)
        declined = new_collection("Orvane.Tabrix.Drawing.ShapeCollection", pool, "decline_bulk")
        other = new_collection("Orvane.Tabrix.Drawing.ShapeCollection", pool[:2])
        failing = new_collection("Orvane.Tabrix.Drawing.ShapeCollection", pool)
        side.typed_list_behave(handle_of(failing), b"fail=SqGetItemNoCheck")
        sheet = new_element("Orvane.Tabrix.Worksheet")
        first = pool[0]

        def swallow(call, error):
            try:
                call()
            except error:
                pass

        def change(c):
            c.append(first)
            c.insert(0, None)
            c[1:3] = (first, None)
            c.extend(other)
            c += [first]
            del c[-4:]
            c.remove(None)
            c.pop()
            c.append(first)

        def bulk(c):
            c[0:2] = other
            c.extend(other)
            del c[3:]

        watched = (("first", first), ("sheet", sheet), ("shapes", shapes))
        self.check_table([
            ("reads", lambda: (shapes[0], shapes[-1], shapes[::-1], shapes * 2, shapes + [first], shapes.copy(),
                               list(shapes)), watched),
            ("searches", lambda: (first in shapes, shapes.index(first), shapes.count(first), shapes.contains(None)),
             watched),
            ("changes", lambda: change(shapes), watched),
            ("bulk and declined bulk", lambda: (bulk(shapes), bulk(declined)), watched),
            ("refused elements", lambda: (swallow(lambda: shapes.append(sheet), TypeError),
                                          swallow(lambda: shapes.index(5), TypeError),
                                          swallow(lambda: shapes.__setitem__(slice(0, 2), [first, sheet]), TypeError)),
             watched),
            ("index errors", lambda: (swallow(lambda: shapes[2 ** 32], IndexError),
                                      swallow(lambda: shapes.pop(7), IndexError),
                                      swallow(lambda: shapes.insert(2 ** 40, first), OverflowError)), watched),
            ("clr failures", lambda: (swallow(lambda: failing[:], RuntimeError),
                                      swallow(lambda: failing + [first], RuntimeError)), watched),
        ])


VALIDITY_PROBE = """
import ctypes, json
import orvane.tabrix as t
from tests.python import clr_side
side = clr_side.clr_side()
lib = ctypes.PyDLL(clr_side.ASSEMBLY)
V = ctypes.c_void_p
lib.tabrix_test_type_key.restype = ctypes.c_int64
lib.tabrix_test_type_key.argtypes = [V]
tables = side.pointers(side.handed_over(b"SetPyStaticCallbacks"), 9)
write = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)(side.pointers(tables[1], 1)[0])
def attempt(call):
    try:
        call()
    except TypeError as e:
        cause = e.__cause__
        return [str(e), str(cause) if cause is not None else None]
    return None
def wrapped(name):
    handle = side.new_typed_list(name.encode(), b"")
    return lambda: write(handle, lib.tabrix_test_type_key(handle))
out = {}
for name in ("Orvane.Tabrix.Drawing.ShapeSegmentPathCollection", "Orvane.Tabrix.NameCollection",
             "Orvane.Tabrix.Properties.BuiltInDocumentPropertyCollection",
             "Orvane.Tabrix.Properties.DocumentPropertyCollection"):
    out[name] = [attempt(wrapped(name)), attempt(wrapped(name))]
out["property"] = attempt(lambda: t.drawing.ShapePath().path_segement_list)
out["hook"] = attempt(lambda: t.drawing.ShapeSegmentPathCollection._cast_as(None))
print(json.dumps(out))
"""
BINDING = ("While initializing the host for the '%s (Assembly=WrpInterop.Orvane.Tabrix)' type, an error occurred "
           "- Method '%s' not found (error=%d)")
CHAINED = "one or more refereced type is not initialized"


class ValidityChain(unittest.TestCase):
    def run_probe(self, refused):
        env = {"ORVANE_STANDIN_CONTROL": ";".join("refuse=%s@0x80131513" % r for r in refused),
               "PYTHONPATH": support.STAGE + os.pathsep + clr_side.ROOT}
        result = support.run_python(VALIDITY_PROBE, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout.splitlines()[-1])

    def test_a_missing_delegate_of_a_typed_host_makes_its_collection_classes_fail(self):
        collection = "Orvane.Lynkfab.Generic.SiApiCntCollection_7C33D5A5"
        listing = "Orvane.Lynkfab.Generic.SiApiCntList_FCE75CE4"
        out = self.run_probe([collection + ":Remove", listing + ":SqSetItemNoChek"])
        segments = [CHAINED, BINDING % (collection, "Remove", -2146233069)]
        properties = [CHAINED, BINDING % (listing, "SqSetItemNoChek", -2146233069)]
        self.assertEqual(out["Orvane.Tabrix.Drawing.ShapeSegmentPathCollection"], [segments, segments])
        self.assertEqual(out["property"], segments)
        self.assertEqual(out["hook"], segments)
        self.assertEqual(out["Orvane.Tabrix.Properties.DocumentPropertyCollection"], [properties, properties])
        self.assertEqual(out["Orvane.Tabrix.Properties.BuiltInDocumentPropertyCollection"][0][0], CHAINED)
        self.assertIsNone(out["Orvane.Tabrix.NameCollection"][0])


if __name__ == "__main__":
    unittest.main()
