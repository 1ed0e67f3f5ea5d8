"""Repeated calls leave nothing behind: wrappers made and dropped (of the object model and of the
generated bindings), every value kind converted both ways, errors raised across callbacks, CLR lists
iterated and Python lists, sequences and iterables handed to the CLR side. Each row runs hundreds of
rounds after a warm-up (leak_check.growth) and must leave the live handles, the collector's objects,
the reference counts of the objects it reuses and the memory held where they were."""

import contextlib
import ctypes
import datetime as dt
import decimal
import enum
import sys
import unittest
import uuid

from tests.modules import values_support
from tests.python import clr_side, leak_check
from tests.python.untyped_support import (FROM_ITERABLE, FROM_SEQUENCE, ITER, OLIST, OSEQ, UCOL, interop_types,
                                               untyped_side)

V = ctypes.c_void_p
D = decimal.Decimal
AWARE = dt.timezone(dt.timedelta(hours=-3, minutes=-30))
NULL_TO_STRING, THROW_TO_STRING, THROW_HASH, THROW_EQUALS = 2, 1, 4, 8


def setUpModule():
    global P, S, om, side, lists, lib, free_instance, box_target, types
    side = clr_side.clr_side()
    P = values_support.probe()
    S = clr_side.startup_probe()
    S.intern()
    om = values_support.load("_tabrix_objmodel")
    om.build()  # registers the tree's classes and gives them their marks
    lib = ctypes.PyDLL(clr_side.ASSEMBLY)
    lib.tabrix_test_new_record.restype = V
    lib.tabrix_test_new_record.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                           ctypes.c_int64, ctypes.c_uint32]
    lib.tabrix_test_type_key.restype = ctypes.c_int64
    lib.tabrix_test_type_key.argtypes = [V]
    free_instance = side.delegate(clr_side.EXCHANGE, "FreeInstance", None, V)
    box_target = side.delegate(clr_side.EXCHANGE, "BoxStcTarget", V, V)
    lists = untyped_side()
    lists.log()  # stops the stand-in's log of list calls, which would grow with every round
    types = interop_types()


def record(type_name, value_type=False, text="", hash_code=0, key=0, flags=0):
    """A new handle of a stand-in test record."""
    return lib.tabrix_test_new_record(type_name.encode(), int(value_type), text.encode(), hash_code, key, flags)


def new(type_name, value_type=False, key=0):
    handle = record(type_name, value_type, key=key)
    return handle, lib.tabrix_test_type_key(handle)


def drop_type(mirrex_object):
    """Releases the handle of a reflection object of the stand-in sibling, which holds its handle without
    ever releasing it (the stand-in packages never call the runtime)."""
    free_instance(om.mirrex_handle(mirrex_object))


def failing(operation, *args):
    """An operation that is expected to raise: the error is dropped, as a caller that handles it does."""
    def run():
        try:
            operation(*args)
        except Exception:
            pass
    return run


class Discard(object):
    def write(self, text):
        return len(text)

    def flush(self):
        pass


@contextlib.contextmanager
def quiet_stderr():
    """What is written as unraisable goes to sys.stderr; rows that make it keep it out of the log."""
    kept, sys.stderr = sys.stderr, Discard()
    try:
        yield
    finally:
        sys.stderr = kept


def label(value):
    try:
        text = repr(value)
    except Exception:
        text = "at %#x" % id(value)
    return "%s %s" % (type(value).__name__, text if len(text) < 60 else text[:57] + "...")


def parts(value):
    """What a conversion reaches through `value` without making it anew: the zone of an aware value and
    its offset (a fixed zone hands out the same offset object each time)."""
    if isinstance(value, (dt.datetime, dt.time)) and value.tzinfo is not None:
        return (value.tzinfo, value.utcoffset())
    return ()


def watched(*values):
    """(name, object) of the objects a row reuses, of their parts and of their types: a conversion that
    keeps a reference to the type it checks against shows there."""
    pairs, seen = [], set()
    reached = values + tuple(part for value in values for part in parts(value))
    for obj in reached + tuple(type(obj) for obj in reached):
        if id(obj) not in seen:
            seen.add(id(obj))
            pairs.append((label(obj), obj))
    return pairs


def row(name, operation, *reused):
    return (name, operation, watched(*reused))


class Index(object):
    def __index__(self):
        return 2 ** 20


class Color(enum.IntEnum):
    RED = 0x10000


class RaisingClass(object):
    @property
    def __class__(self):
        raise ValueError("boom in a callback")


class RaisingEq(object):
    def __eq__(self, other):
        raise ArithmeticError("no comparing")

    __hash__ = object.__hash__


class FailingSequence(object):
    def __len__(self):
        return 3

    def __getitem__(self, index):
        if index == 2:
            raise LookupError("sequence failed at %d" % index)
        return "item %d" % index


def failing_generator():
    yield "first"
    raise KeyError("generator failed")


def raise_bad():
    raise ValueError("bad \u20ac")


def raise_chained():
    try:
        raise KeyError("inner")
    except KeyError as error:
        raise LookupError("outer") from error


# ---- wrappers ----------------------------------------------------------------------------------

class Wrappers(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_made_and_dropped(self):
        def boxed_copy():
            handle = record("Orvane.Tabrix.Tests.LeakValue", True)
            om.wrap(box_target(handle), om.Spot)
            free_instance(handle)

        self.check_table([
            row("class wrapper", lambda: om.wrap(record("Orvane.Tabrix.Tests.Leak"), om.Circle), om.Circle),
            row("value-type wrapper", lambda: om.wrap(record("Orvane.Tabrix.Tests.LeakValue", True), om.Spot), om.Spot),
            row("wrapper whose creation fails", failing(lambda: om.wrap(record("Orvane.Tabrix.Tests.Leak"), om.Refuser))),
            row("declared class result", lambda: om.wrap_declared(record("Orvane.Tabrix.Tests.Leak"), om.Circle)),
            row("boxed copy of a value", boxed_copy),
            row("bare instance without a handle", lambda: om.Circle.__new__(om.Circle)),
        ])

    def test_slots_of_a_reused_wrapper(self):
        shown = om.wrap(record("Orvane.Tabrix.Tests.Leak", text="a r\u00e9cord \U0001F600", hash_code=77, key=1),
                        om.Circle)
        twin = om.wrap(record("Orvane.Tabrix.Tests.Leak", key=1), om.Circle)
        spot = om.wrap(record("Orvane.Tabrix.Tests.LeakValue", True, text="spot", key=2), om.Spot)
        silent = om.wrap(record("Orvane.Tabrix.Tests.Leak", flags=NULL_TO_STRING), om.Circle)
        touchy = om.wrap(record("Orvane.Tabrix.Tests.Leak", flags=THROW_TO_STRING | THROW_HASH | THROW_EQUALS),
                         om.Circle)
        null = om.Circle.__new__(om.Circle)
        self.check_table([
            row("string form", lambda: (repr(shown), str(spot)), shown, spot),
            row("string form of a null text", lambda: repr(silent), silent),
            row("string form raising", failing(repr, touchy), touchy),
            row("hash", lambda: (hash(shown), hash(spot)), shown, spot),
            row("hash raising", failing(hash, touchy), touchy),
            row("equality through the CLR side", lambda: (shown == twin, shown != spot, spot == spot), shown, twin, spot),
            row("equality raising", failing(lambda: touchy == shown), touchy, shown),
            row("equality with other objects", lambda: (shown == 1, shown != "x", shown == None), shown),  # noqa: E711
            row("run-time type", lambda: drop_type(shown.get_type()), shown),
            row("run-time type of a null handle", failing(lambda: null.get_type()), null),
            row("handle converters", lambda: (om.gen_handle(shown), om.gen_handle(spot), om.ref_handle(shown),
                                              om.ref_handle(spot), om.gen_handle(None)), shown, spot),
            row("module object checks", lambda: (om.is_this_module(shown), om.is_this_module_object(spot)), shown, spot),
            row("host predicate", lambda: om.Alpha._is_assignable(shown), shown),
            row("host predicate raising", failing(om.Alpha._is_assignable, null), null),
            row("host forwarder", lambda: om.Gamma._first(3, 4)),
            row("string form keeping a pending error", lambda: om.repr_with_pending(shown), shown),
        ])

    def test_unraisable_paths(self):
        touchy = om.wrap(record("Orvane.Tabrix.Tests.Leak", flags=THROW_TO_STRING), om.Circle)

        def failed_release():
            handle = record("Orvane.Tabrix.Tests.Leak")
            free_instance(handle)
            om.dealloc_with_pending(handle, om.Circle)

        with quiet_stderr():
            self.check_table([
                row("string form failing with a pending error", lambda: om.repr_with_pending(touchy), touchy),
                row("failed release", failed_release),
            ])

    def test_type_map_results(self):
        om.register("Orvane.Tabrix.Tests.LeakShape", om.Shape)
        om.register("Orvane.Tabrix.Tests.LeakSpot", om.Spot)
        om.register("Orvane.Tabrix.Tests.LeakCircle", om.Circle)
        om.register("Orvane.Tabrix.Tests.LeakCircleValue", om.Circle)
        om.register("Orvane.Tabrix.Tests.LeakRefuser", om.Refuser)
        handed = ["handed", "back"]
        self.check_table([
            row("interface result, registered", lambda: om.conv_ifc(*new("Orvane.Tabrix.Tests.LeakShape") + (om.IShapeLike,))),
            row("interface result, unknown type", lambda: om.conv_ifc(*new("Orvane.Tabrix.Tests.LeakUnknown") +
                                                                      (om.IShapeLike,))),
            row("interface result, value type", lambda: om.conv_ifc(*new("Orvane.Tabrix.Tests.LeakSpot", True) +
                                                                    (om.IListLike,))),
            row("enumerator result", lambda: om.conv_wps(0, *new("Orvane.Tabrix.Tests.LeakShape") + (om.IShapeLike,))),
            row("value enumerator boxed", lambda: om.conv_wps(1, *new("Orvane.Tabrix.Tests.LeakCircleValue", True) +
                                                              (om.IShapeLike,))),
            row("list result", lambda: om.conv_btp(1, *new("Orvane.Tabrix.Tests.LeakSpot", True) + (om.IListLike,))),
            row("stream result", lambda: om.conv_abs(0, *new("Orvane.Tabrix.Tests.LeakCircle") + (om.IShapeLike,))),
            row("Python object handed back", lambda: (om.conv_wps(2, handed, 0, om.IListLike),
                                                      om.conv_btp(2, handed, 0, om.IListLike),
                                                      om.conv_abs(2, handed, 0, om.IListLike)), handed),
            row("variant results", lambda: (om.conv_vlarr(0, record("Orvane.Tabrix.Tests.Variant0"), om.Circle, om.Spot),
                                            om.conv_vlarr(1, record("Orvane.Tabrix.Tests.Variant1", True), om.Circle,
                                                          om.Spot))),
            row("write callback", lambda: om.write_tpo(*new("Orvane.Tabrix.Tests.LeakCircle"))),
            row("write callback, unknown type", failing(lambda: om.write_tpo(*new("Orvane.Tabrix.Tests.LeakUnknown")))),
            row("trying write callback", lambda: om.try_write_tpo(*new("Orvane.Tabrix.Tests.LeakCircle"))),
            row("trying write callback, unknown type", lambda: om.try_write_tpo(*new("Orvane.Tabrix.Tests.LeakUnknown"))),
            row("trying write callback, wrapper refused", failing(lambda: om.try_write_tpo(
                *new("Orvane.Tabrix.Tests.LeakRefuser")))),
            row("lookup", lambda: om.lookup("Orvane.Tabrix.Tests.LeakShape")),
        ])

    def test_descriptors_and_method_objects(self):
        class Shade(enum.IntEnum):
            DARK = 1

        Shade.get_type = om.instance_descr(Shade, "noargs")
        Shade.take = om.instance_descr(Shade, "o")
        Shade.call = om.instance_descr(Shade, "va")
        Shade._check = om.static_descr(Shade, "o")
        field = om.field_descr(om.Carrier)
        om.install(om.Carrier, "leak_answer", field)
        om.install(om.Carrier, "leak_mix", om.mixed_descr(om.Carrier))
        carrier = om.Carrier()
        argument = ("an", "argument")
        self.check_table([
            row("instance method through a member", lambda: (Shade.DARK.get_type(), Shade.DARK.take(argument),
                                                             Shade.DARK.call(argument, k=argument)), argument),
            row("instance method through the class", lambda: Shade.take(Shade.DARK, argument), argument),
            row("method call errors", failing(lambda: Shade.DARK.take()), Shade.DARK),
            row("bound method objects compared", lambda: (Shade.DARK.take == Shade.DARK.take, hash(Shade.DARK.call),
                                                          repr(Shade.DARK.take)), Shade.DARK),
            row("static method", lambda: Shade._check(argument), argument),
            row("static field", lambda: (om.Carrier.leak_answer, carrier.leak_answer), carrier),
            row("mixed method", lambda: (om.Carrier.leak_mix(), carrier.leak_mix()), carrier),
            row("new descriptors", lambda: (om.field_descr(om.Carrier), om.instance_descr(Shade, "o"),
                                            om.static_descr(Shade, "va"), om.mixed_descr(om.Carrier))),
        ])

    def test_marks_and_handles_of_the_start_up_helpers(self):
        S.set_host(S.Ref, False)
        S.set_host(S.Struct, True)
        ref, value, plain = S.Ref(0x1230), S.Struct(0x4560), S.Plain(1)
        self.check_table([
            row("mark tests", lambda: (S.is_refobj(ref), S.is_instance(value), S.is_refobj(plain),
                                       S.has_external_ancestor(ref, S.Plain)), ref, value, plain),
            row("handle converters", lambda: (S.refobj_handle(ref), S.gen_handle(value, False), S.gen_handle(None, True),
                                              S.gen_handle(5, False)), ref, value),
            row("error chaining", failing(S.chain_or_format, TypeError, "chained text", ValueError("pending"))),
            row("error formatting", failing(S.chain_or_format, TypeError, "plain text")),
        ])

    def test_untyped_wrappers(self):
        IDisposable, Iterable, ICol = (types[name] for name in ("_IDisposableWrapper", "_IterableWrapper",
                                                                 "_IColWrapper"))
        wrapper = lists.new_list(["kept", 1.5])

        def disposed():
            with IDisposable._cast_to(iter(wrapper)).value:
                pass

        self.check_table([
            row("list wrapper", lambda: lists.new_list([]), wrapper),
            row("casts", lambda: (ICol._cast_to(wrapper).value, Iterable._cast_to(wrapper).value,
                                  wrapper._cast_from(wrapper), drop_type(wrapper._type_of()),
                                  wrapper._is_assignable(wrapper)), wrapper),
            row("failing cast", failing(ICol._reinterpret_obj, 1)),
            row("disposed in a with block", disposed, wrapper),
        ])


# ---- generated bindings ------------------------------------------------------------------------

class Bindings(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_bound_types(self):
        t = sys.modules["orvane.tabrix"]
        helper, options = t.TabrixHelper, t.AccessCacheOptions
        book, other, html = t.Workbook(), t.Workbook(), t.HtmlSaveOptions()
        style, area, member = book.default_style, t.CellArea.create_cell_area(0, 0, 4, 4), options.ALL
        text, day = "a file name of mine", dt.date(2020, 1, 2)

        def properties():
            book.file_name = text
            book.file_name
            book.file_name = None
            book.file_format = t.FileFormatType.CSV
            book.file_format

        def class_property():
            book.settings
            book.default_style = None
            book.default_style = style

        def value_property():
            html.export_area = area
            html.export_area

        def static_members():
            helper.set_startup_path(text)
            helper.startup_path
            helper.set_dpi(120.0)
            helper.dpi

        self.check_table([
            row("class made and dropped", t.Workbook, t.Workbook),
            row("value type made and dropped", lambda: (t.CellArea(), t.CellArea.create_cell_area(1, 2, 3, 4)),
                t.CellArea),
            row("properties of scalar kinds", properties, book, text),
            row("class-typed properties", class_property, book, style),
            row("value-type property", value_property, html, area),
            row("property refusing a value", failing(setattr, book, "default_style", 5), book),
            row("method with a class argument", lambda: (book.copy(other), failing(book.copy, None)()), book, other),
            row("method with an interface argument", lambda: book.calculate_formula(False, None), book),
            row("argument refused", failing(book.combine, text), book, text),
            row("no overload fits", failing(t.Workbook, 1, 2, 3)),
            row("static members", static_members, text),
            row("lists and tuples as arrays", lambda: (helper.merge_files([text, text], "c", "d"),
                                                       helper.merge_files((text,), "c", "d")), text),
            row("date argument", lambda: helper.get_double_from_date_time(day, False), day),
            row("static method refusing", failing(helper.create_safe_sheet_name, "n", "ab")),
            row("enumeration argument and hooks", lambda: (book.start_access_cache(member),
                                                           drop_type(member.get_type()),
                                                           drop_type(member._as_uni_enum()),
                                                           options._is_assignable(member)), member),
            row("cast hooks", lambda: (t.Workbook._cast_to(book).value, t.Workbook._cast_as(other).value,
                                       t.Workbook._is_assignable(book), drop_type(book._type_of())), book, other),
        ])

    def test_removed_worksheets(self):
        # A removed sheet goes with its parts, whether a handle was kept to one until after it went.
        book = sys.modules["orvane.tabrix"].Workbook()
        sheets = book.worksheets
        block = [[float(c) for c in range(5)] for _ in range(40)]

        def added_filled_removed():
            ws = sheets.get(sheets.add())
            ws.duvov.create_range(0, 0, 40, 5).value = block
            ws.page_setup
            sheets.remove_at(ws.name)

        def removed_while_held():
            ws = sheets.get(sheets.add())
            cells = ws.duvov
            cells.get(0, 0).put_value(1)
            sheets.remove_at(ws.name)
            failing(lambda: cells.get(0, 0).value)()

        self.check_table([
            row("sheet added, filled and removed", added_filled_removed, sheets, block),
            row("sheet removed while its cells are held", removed_while_held, sheets),
        ])


# ---- values ------------------------------------------------------------------------------------

ARGUMENTS = [
    ("Boolean", True), ("SByte", -100), ("Byte", 200), ("Int16", -30000), ("UInt16", 60000), ("Int32", -2 ** 31),
    ("UInt32", 2 ** 32 - 1), ("Int64", -2 ** 40), ("UInt64", 2 ** 64 - 1), ("Int32", Color.RED),
    ("Int32", 3.75), ("Int32", D("-12.99")), ("Int32", D("12.5").as_tuple()), ("Single", 2.5), ("Double", -0.125),
    ("Double", 2 ** 70), ("Char", "\u20ac"), ("Guid", uuid.UUID(int=0x0123456789ABCDEF0011223344556677)),
    ("Decimal", D("-12.345")), ("Decimal", -10 ** 15), ("Decimal", 2.75), ("Decimal", D("1.5").as_tuple()),
    ("DecimalTuple", D("-0.001").as_tuple()), ("DecimalObject", D("79228162514264337593543950335")),
    ("DecimalFromInt", -10 ** 15), ("DecimalFromFloat", 1e-5),
    ("DateTime", dt.datetime(2024, 2, 29, 12, 30, 15, 123456)), ("DateTime", dt.datetime(2020, 1, 1, tzinfo=AWARE)),
    ("DateTime", dt.date(1999, 12, 31)), ("DateTimeOffset", dt.datetime(2021, 3, 4, 5, 6, 7, 8, tzinfo=AWARE)),
    ("TimeSpan", dt.timedelta(days=-1, microseconds=5)),
]
FAILING_ARGUMENTS = [
    ("Boolean", 1), ("Int32", 2 ** 32), ("Int32", 2 ** 63), ("Byte", -1), ("Int32", "7"), ("Int32", D("NaN")),
    ("Int32", D("1E+10")), ("Int32", float("inf")), ("Single", 1e300), ("Double", "x"), ("Char", "ab"), ("Char", 5),
    ("Guid", "0123"), ("Decimal", "1"), ("Decimal", D("Infinity")), ("Decimal", 10 ** 20), ("Int64", Index()),
    ("DecimalTuple", (0, (1, 2), "x")), ("DateTime", "2024"), ("DateTime", dt.datetime.max.replace(tzinfo=AWARE)),
    ("TimeSpan", 5), ("TimeSpan", dt.timedelta.max),
]
READS = [
    ("bool", [1]), ("vers_long", 2 ** 63 + 5), ("vers_long", -2 ** 40), ("double", 2.5), ("decimal", D("-1.25")),
    ("decimal_tuple", D("3.5").as_tuple()), ("vers_datetime", dt.datetime(2020, 1, 2, 3, 4, 5, 6)),
    ("vers_datetime", dt.datetime(2020, 1, 2, tzinfo=AWARE)), ("vers_date", dt.date(2000, 2, 29)),
    ("vers_time", dt.time(1, 2, 3, 4)), ("vers_time", dt.time(1, 2, tzinfo=AWARE)),
    ("datetimedelta", dt.timedelta(hours=-5)), ("guid", uuid.UUID(int=7)), ("buffer_view", b"bytes"),
    ("buffer_view", bytearray(b"array")), ("buffer_view", memoryview(b"view")),
]
FAILING_READS = [
    ("vers_long", "x"), ("vers_long", 2 ** 64), ("double", "x"), ("decimal", D("NaN")), ("decimal_tuple", (1, 2)),
    ("vers_datetime", "x"), ("vers_date", 5), ("datetimedelta", "x"), ("guid", "not a uuid"), ("buffer_view", 5),
]
VARIANTS = [
    None, "text \U0001F600", b"bytes", bytearray(b"array"), memoryview(b"view"), True, 2 ** 100, Color.RED, 2.5,
    D("1.5"), D("1.5").as_tuple(), dt.datetime(2024, 1, 1), dt.date(2024, 1, 1), dt.time(12), dt.timedelta(1),
    uuid.UUID(int=1), ["a", [2]], ("a", (2,)),
]


def write_rows():
    word = P.datetime_to_ticks(1, 2024, 2, 29, 12, 30, 15, 123456)
    local = P.datetime_to_ticks(2, 2020, 6, 1, 8, 0, 0, 0)
    return [
        ("bool", 1), ("long", -5), ("ulong", 2 ** 32 - 1), ("longlong", -2 ** 40), ("ulonglong", 2 ** 64 - 1),
        ("double", 0.1), ("decimal", (12345, 0, 0, 0x80030000)), ("date_time", (word, 0)),
        ("date_time", (local, 36000000000)), ("date_time_offset", (word, -5 * 36000000000)),
        ("datetimedelta", -864000000000), ("guid", bytes(range(16))), ("char", 0x20AC), ("bytes", b"\x00\xff" * 8),
    ]


class Values(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_argument_conversions(self):
        self.check_table([row("%s from %r" % (kind, value), lambda k=kind, v=value: P.arg(k, v), value)
                          for kind, value in ARGUMENTS])

    def test_failing_argument_conversions(self):
        self.check_table([row("%s from %r" % (kind, value), failing(P.arg, kind, value), value)
                          for kind, value in FAILING_ARGUMENTS])

    def test_by_reference_and_nullable(self):
        argument, boxed, text = [D("2.5")], D("7.25"), "x"
        self.check_table([
            row("by reference from a list", lambda: P.byref("Decimal", argument, D(0)), argument, argument[0]),
            row("by reference from a value", failing(P.byref, "Decimal", boxed, D(0)), boxed),
            row("by reference failing", failing(P.byref, "Int32", [text], 0), text),
            row("nullable with a value", lambda: P.nullable("Decimal", boxed), boxed),
            row("nullable without", lambda: P.nullable("DateTime", None)),
            row("nullable failing", failing(P.nullable, "Int32", text), text),
            row("output value pushed", lambda: P.push_outvalue([], boxed), boxed),
        ])

    def test_bytes_and_buffers(self):
        data, array_data, view = b"some bytes", bytearray(b"an array"), memoryview(b"a view")
        self.check_table([
            row("bytes argument", lambda: (P.bytes_arg(data), P.bytes_arg(array_data), P.bytes_arg(view),
                                           P.bytes_arg(None)), data, array_data, view),
            row("bytes argument failing", failing(P.bytes_arg, "text")),
            row("buffer held and released", lambda: P.release_buffer(P.hold_buffer(array_data)), array_data),
            row("buffer slots", P.buffer_slots),
        ])

    def test_variants(self):
        self.check_table([row("variant %r" % (value,), lambda v=value: P.variant(v), value) for value in VARIANTS] + [
            row("unknown variant", failing(P.variant, object())),
            row("variant whose class raises", failing(P.variant, RaisingClass())),
            row("unknown to CLR", lambda: P.unknown_to_clr(P.RefWrapper(0x42))),
        ])

    def test_read_slots(self):
        self.check_table([row("read %s of %r" % (slot, value), lambda s=slot, v=value: P.read(s, v), value)
                          for slot, value in READS] +
                         [row("read %s of %r failing" % (slot, value), failing(P.read, slot, value), value)
                          for slot, value in FAILING_READS])

    def test_write_slots(self):
        self.check_table([row("write %s of %r" % (slot, value), lambda s=slot, v=value: P.write(s, v), value)
                          for slot, value in write_rows()] + [
            row("write date_time beyond the calendar", failing(P.write, "date_time", (3155378975999999999 + 864000000000, 0))),
        ])

    def test_integer_helpers(self):
        index = Index()
        self.check_table([
            row("size from an index object", lambda: P.obj_to_ssize_t(index), index),
            row("size failing", failing(P.obj_to_ssize_t, 1.5)),
            row("optional size", lambda: (P.optional_to_ssize_t((None,), 3), P.optional_to_ssize_t((index,), 3)), index),
            row("argument count failing", failing(P.check_args_count, 3, "insert", 2, 2)),
            row("range check failing", failing(P.out_of_range, "index Int32 in Int64", 2 ** 31)),
            row("ticks both ways", lambda: P.datetime_from_ticks(P.datetime_to_ticks(2, 2020, 6, 1, 8, 0, 0, 0))),
            row("time span from ticks", lambda: P.timespan_from_ticks(-12345678901)),
        ])

    def test_strings(self):
        text, wide = "t\u00e9xt of mine", "wide \U0001F600 text"
        with quiet_stderr():
            self.check_table([
                row("String argument", lambda: (S.string_arg(text), S.string_arg(wide), S.string_arg(None)), text, wide),
                row("String argument failing", failing(S.string_arg, 5)),
                row("str read by the CLR side", lambda: (side.read_string(text), side.read_string(wide)), text, wide),
                row("str built by the CLR side", lambda: [side.build_string(b, wide) for b in (0, 1, 2)]),
                row("str built from a lone surrogate", lambda: [failing(side.build_string, b, "a\ud800")()
                                                                for b in (0, 1, 2)]),
            ])


# ---- errors across callbacks -------------------------------------------------------------------

class ErrorsAcrossCallbacks(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_clr_side_collects_python_errors(self):
        result = ["a result object"]

        def collect(function, *args):
            def run():
                status = side.call_and_collect(side.call_object, function, args)
                return side.collected_text() if status == 1 else status
            return run

        self.check_table([
            row("error with a traceback", collect(raise_bad)),
            row("chained error", collect(raise_chained)),
            row("error of a C function", collect(int, "x")),
            row("result released", collect(lambda: result), result),
            row("nothing pending", lambda: side.call_and_collect(None, None, None)),
        ])

    def test_clr_exceptions_reported_to_python(self):
        self.check_table([
            row("exception with type and message", failing(side.raise_clr_exception, b"System.ArgumentException",
                                                           "Wert \u00fcberschritten".encode())),
            row("exception without either", failing(side.raise_clr_exception, None, None)),
            row("exception of a delegate", failing(free_instance, 12345)),
        ])

    def test_python_errors_inside_list_callbacks(self):
        wrapper = lists.new_list([1])
        self.check_table([
            row("item whose class raises", failing(wrapper.append, [2, RaisingClass()]), wrapper),
            row("inserted tuple whose item raises", failing(wrapper.insert, 0, [RaisingClass()]), wrapper),
            row("failing generator as the source", failing(lambda: lists.new_list(failing_generator(),
                                                                                   how=FROM_ITERABLE))),
            row("failing sequence as the source", failing(lists.new_list, FailingSequence(), FROM_SEQUENCE)),
            row("unknown item", failing(wrapper.append, object()), wrapper),
            row("comparison raising in contains", failing(lambda: RaisingEq() in wrapper), wrapper),
        ])

    def test_errors_left_by_static_callbacks(self):
        raising = [RaisingEq()]
        self.check_table([
            row("olist contains raising", lambda: lists.callback(OLIST, 5, raising, item=1), raising),
            row("olist index raising", lambda: lists.callback(OLIST, 6, raising, item=1), raising),
            row("oseq contains raising", lambda: lists.callback(OSEQ, 1, tuple(raising), item=1), raising[0]),
            row("oseq item of a failing sequence", lambda: lists.callback(OSEQ, 0, FailingSequence(), 2)),
            row("iterator step raising", lambda: lists.callback(ITER, 0, failing_generator())),
            row("enumerator of no iterable", lambda: lists.callback(UCOL, 6, 5)),
            row("unicode bytes of no str", lambda: lists.callback(UCOL, 10, b"ab")),
            row("olist item out of range", lambda: lists.callback(OLIST, 0, raising, 5), raising),
            row("olist set item out of range", lambda: lists.callback(OLIST, 1, raising, 5, "new"), raising),
        ])


# ---- collections and lists handed to the CLR side -----------------------------------------------

class Collections(leak_check.LeakCheckMixin, unittest.TestCase):
    def test_iterating_clr_lists(self):
        ICol, Iterable = types["_IColWrapper"], types["_IterableWrapper"]
        text = "an item of mine"
        wrapper = lists.new_list([text, 2.5, D("1.5"), None, b"raw", dt.datetime(2020, 1, 1)])
        collection = ICol._cast_to(wrapper).value
        enumerable = Iterable._cast_to(wrapper).value
        self.check_table([
            row("for loop", lambda: [item for item in wrapper], wrapper, text),
            row("enumerator wrapper", lambda: list(iter(wrapper)), wrapper, text),
            row("enumerable", lambda: list(enumerable), enumerable, text),
            row("collection operations", lambda: (len(collection), text in collection, collection.count(text),
                                                  collection.copy(), collection * 2, collection + [text]),
                collection, text),
            row("items and slices", lambda: (wrapper[0], wrapper[-1], wrapper[1:4], wrapper[::-2]), wrapper, text),
            row("index and contains", lambda: (wrapper.index(text), text in wrapper, "absent" in wrapper), wrapper, text),
            row("concatenated and repeated", lambda: (wrapper + [text], wrapper * 2), wrapper, text),
            row("read on the CLR side", lambda: lists.items(wrapper), wrapper, text),
        ])

    def test_changing_clr_lists(self):
        text, other = "an item of mine", lists.new_list(["other"])
        wrapper = lists.new_list([1, 2, 3])

        def append_pop():
            wrapper.append(text)
            wrapper.pop()

        def insert_remove():
            wrapper.insert(0, text)
            wrapper.remove(text)

        def assign_slice():
            wrapper[0:2] = [text, text]
            wrapper[0:2] = (1, 2)

        def delete_slice():
            del wrapper[0:2]
            wrapper.insert(0, 2)
            wrapper.insert(0, 1)

        def extend_trim():
            wrapper.extend(other)
            wrapper.extend([text])
            del wrapper[-2:]

        def set_item():
            wrapper[1] = text
            wrapper[1] = 2

        def change_while_enumerating():
            changing = lists.new_list([1, 2])
            for value in changing:
                changing.append(value)

        self.check_table([
            row("append and pop", append_pop, wrapper, text),
            row("insert and remove", insert_remove, wrapper, text),
            row("slice assigned", assign_slice, wrapper, text),
            row("slice deleted", delete_slice, wrapper),
            row("extended and trimmed", extend_trim, wrapper, other, text),
            row("item assigned", set_item, wrapper, text),
            row("changed during enumeration", failing(change_while_enumerating)),
        ])
        self.assertEqual(lists.items(wrapper), [1, 2, 3])

    def test_python_values_handed_to_the_clr_side(self):
        text = "an item of mine"
        clr_list = lists.new_list(["inner"])
        items = [text, 2.5, 2 ** 40, D("-1.25"), b"raw", bytearray(b"array"), dt.datetime(2020, 1, 2, tzinfo=AWARE),
                 dt.date(2021, 5, 6), dt.timedelta(seconds=-7), uuid.UUID(int=9), [text, [text]], clr_list, None]
        self.check_table([
            row("a list", lambda: lists.new_list(items), *items),
            row("a sequence", lambda: lists.new_list(tuple(items), how=FROM_SEQUENCE), *items),
            row("an iterable", lambda: lists.new_list(iter(items), how=FROM_ITERABLE), *items),
            row("a list item appended", lambda: lists.new_list([]).append([text, 1]), text),
        ])

    def test_tuples_handed_to_the_clr_side(self):
        # The sequence callback hands over a reference to each tuple item the CLR side reads.
        text = "an item of mine"
        self.check_table([
            row("a tuple item", lambda: lists.new_list([(text,)]), text),
            row("a tuple appended", lambda: lists.new_list([]).append((text, 1)), text),
        ])

    def test_static_callbacks_reading_python_containers(self):
        text, marker = "an item of mine", "a marker of mine"
        values, sequence = [text, 2.5, None], (text, 2.5, None)
        self.check_table([
            row("olist items", lambda: [lists.callback(OLIST, 0, values, i) for i in range(3)], values, text),
            row("oseq items", lambda: [lists.callback(OSEQ, 0, sequence, i) for i in range(-1, 3)], sequence, text),
            row("contains and index", lambda: (lists.callback(OLIST, 5, values, item=text),
                                               lists.callback(OLIST, 6, values, item=text),
                                               lists.callback(OSEQ, 1, sequence, item=text),
                                               lists.callback(OSEQ, 2, sequence, item=text)), values, sequence, text),
            row("added and removed", lambda: (lists.callback(OLIST, 2, values, item=marker),
                                              lists.callback(OLIST, 4, values, item=marker)), values, marker),
            row("inserted and popped", lambda: (lists.callback(OLIST, 3, values, 0, marker),
                                                lists.callback(UCOL, 2, values, 0)), values, marker),
            row("item replaced", lambda: lists.callback(OLIST, 1, values, 0, text), values, text),
            row("lengths", lambda: [lists.callback(UCOL, slot, sequence) for slot in (4, 5, 7)], sequence),
            row("enumerator stepped", lambda: lists.callback(ITER, 0, iter(values)), values, text),
            row("enumerator of a list", lambda: lists.callback(UCOL, 6, values), values),
            row("fast lists", lambda: (lists.callback(UCOL, 8, number=3), lists.callback(UCOL, 9, number=2))),
            row("unicode bytes", lambda: lists.callback(UCOL, 10, text), text),
        ])
        self.assertEqual(values, [text, 2.5, None])


if __name__ == "__main__":
    unittest.main()
