"""Growth of what a repeated operation leaves behind, for leak tests that read as tables of operations.

An operation runs a warm-up, then two windows of `rounds` calls each, with these measures taken around
each window:

- `handles`: live handles of the stand-in runtime;
- `objects`: objects the cyclic collector tracks (`gc.get_objects()` after a collection; from 3.7);
- `refcount of ...`: `sys.getrefcount` of each object the operation reuses, and of None, True and False;
- `python_blocks`: blocks held by the Python allocator (`sys.getallocatedblocks()`), which also counts
  the objects the collector does not track (str, int, float, bytes);
- `native_bytes`: bytes held on the C heap where the process can tell (the sanitizer runtime's count,
  else glibc's): what the C++ side keeps, and Python objects too where the interpreter allocates them
  with malloc (PYTHONMALLOC=malloc, as in the sanitizer build, where there are no Python blocks).

A leak grows a measure in every window, by at least one handle, object, reference or block (16 bytes)
a round; a cache or a free list stops growing it once filled. So a measure counts as grown when it
grew in both windows beyond its allowance (none for handles and reference counts, where a drop is an
extra release too; a little for the rest), and still does in the windows measured again after them.
"""

import array
import ctypes
import gc
import sys

from tests.python import clr_side

ROUNDS = 300
WARMUP = 200
ATTEMPTS = 5
# Allowances per round of a window: a leak adds at least one object, block or reference a round, or
# 16 bytes of the C heap. Where Python objects are on the C heap too (no blocks), that count has a
# wider allowance: the interpreter's own caches fill it more slowly there, and the block count of the
# other builds sees the small objects.
OBJECTS_PER_ROUND = 0.05
BLOCKS_PER_ROUND = 0.5
# Every operation may touch these; their counts also move with what caches and free lists keep, so
# they get the collector's allowance.
ALWAYS_WATCHED = (("None", None), ("True", True), ("False", False))


def _native_counter():
    """A function giving the bytes in use on the C heap, or None when the process cannot tell."""
    process = ctypes.CDLL(None)
    counter = getattr(process, "__sanitizer_get_current_allocated_bytes", None)
    if counter is not None:
        counter.restype = ctypes.c_size_t
        counter.argtypes = []
        return counter
    mallinfo2 = getattr(process, "mallinfo2", None)
    if mallinfo2 is None:
        return None

    class MallInfo2(ctypes.Structure):
        _fields_ = [(name, ctypes.c_size_t) for name in
                    ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                     "fordblks", "keepcost")]

    mallinfo2.restype = MallInfo2
    mallinfo2.argtypes = []

    def in_use():
        info = mallinfo2()
        return info.uordblks + info.hblkhd
    return in_use


_native = _native_counter()
_python_blocks = sys.getallocatedblocks() > 0
BYTES_PER_ROUND = 8 if _python_blocks else 32


# With gc.freeze the objects that exist already are out of the collector's way: a full collection
# (which also empties the free lists) and the count of tracked objects stay cheap. Without it (3.6)
# the young generations are collected (automatic collections are off while an operation runs, so its
# garbage stays young) and tracked objects are not counted, which would walk the whole heap each
# time: the block count sees them there.
_FREEZE = hasattr(gc, "freeze")


class Frozen(object):
    """Freezes the objects that exist already while leak checks run, where the interpreter can."""

    def __enter__(self):
        gc.collect()
        if _FREEZE:
            gc.freeze()
        return self

    def __exit__(self, *exc_info):
        if _FREEZE:
            gc.unfreeze()
        return False


def _names(watched):
    names = ["handles"] + (["objects"] if _FREEZE else []) + ["refcount of " + name for name, _ in watched]
    return names + (["python_blocks"] if _python_blocks else []) + (["native_bytes"] if _native is not None else [])


def _snapshot(watched, into):
    """Takes the measures into the preallocated array `into`, so that taking them allocates nothing that
    outlives them."""
    gc.collect() if _FREEZE else gc.collect(1)
    i = 0
    into[i] = clr_side.clr_side().live_handles()
    if _FREEZE:
        i += 1
        into[i] = len(gc.get_objects())
    for _, obj in watched:
        i += 1
        into[i] = sys.getrefcount(obj)
    if _python_blocks:
        i += 1
        into[i] = sys.getallocatedblocks()
    if _native is not None:
        i += 1
        into[i] = _native()


def _combined(first, second):
    """Per measure, the smaller growth of two measurements that grew the same way, else 0."""
    result = {}
    for name in first:
        a, b = first[name], second[name]
        result[name] = min(a, b) if a > 0 and b > 0 else max(a, b) if a < 0 and b < 0 else 0
    return result


def _measure(operation, rounds, watched):
    names = _names(watched)
    start, middle, end = (array.array("q", [0] * len(names)) for _ in range(3))
    _snapshot(watched, start)
    for _ in range(rounds):
        operation()
    _snapshot(watched, middle)
    for _ in range(rounds):
        operation()
    _snapshot(watched, end)
    return _combined(dict(zip(names, (b - a for a, b in zip(start, middle)))),
                     dict(zip(names, (b - a for a, b in zip(middle, end)))))


def growth(operation, watched=(), rounds=ROUNDS, warmup=WARMUP, attempts=ATTEMPTS):
    """{measure: growth} of `operation` over two windows of `rounds` calls after `warmup` calls: the
    smaller growth of the two when both grew the same way, else 0. While a measure is beyond its
    allowance the two windows are measured again, up to `attempts` times, and the smallest growth
    stands: a leak grows in every window, what fills once stops. `watched` holds (name, object) pairs
    whose reference counts are followed."""
    watched = tuple(watched) + ALWAYS_WATCHED
    enabled = gc.isenabled()
    gc.disable()
    try:
        for _ in range(warmup):
            operation()
        result = _measure(operation, rounds, watched)
        for _ in range(attempts - 1):
            if not excess(result, rounds):
                break
            result = _combined(result, _measure(operation, rounds, watched))
    finally:
        if enabled:
            gc.enable()
    return result


def excess(measured, rounds=ROUNDS):
    """The measures of a growth() result beyond their allowance, as {measure: growth}."""
    limits = {"objects": OBJECTS_PER_ROUND * rounds, "python_blocks": BLOCKS_PER_ROUND * rounds,
              "native_bytes": BYTES_PER_ROUND * rounds}
    for name, _ in ALWAYS_WATCHED:
        limits["refcount of " + name] = OBJECTS_PER_ROUND * rounds
    grown = {}
    for name, value in measured.items():
        limit = limits.get(name, 0)
        if value > limit or (name.startswith("refcount") and value < -limit):
            grown[name] = value
    return grown


class LeakCheckMixin(object):
    """check_table(rows) for a TestCase: each row (name, operation[, watched]) runs as a subTest that
    fails with every measure grown beyond its allowance."""

    @classmethod
    def setUpClass(cls):
        super(LeakCheckMixin, cls).setUpClass()
        cls._frozen = Frozen().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls._frozen.__exit__(None, None, None)
        super(LeakCheckMixin, cls).tearDownClass()

    def check_table(self, rows):
        for row in rows:
            name, operation = row[0], row[1]
            watched = row[2] if len(row) > 2 else ()
            with self.subTest(operation=name):
                grown = excess(growth(operation, watched))
                if grown:
                    self.fail("%s: grew in every window of %d rounds: %s" % (
                        name, ROUNDS, ", ".join("%s %+d" % item for item in sorted(grown.items()))))
