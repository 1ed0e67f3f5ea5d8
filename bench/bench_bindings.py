"""Generated members against hand-written ones and pybind11 peers that call the same delegates.

    python3.X bench/bench_bindings.py [BUILD_DIR]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build) and the two yardsticks built beside it
(BUILD_DIR/bench/python3.X): hand-written C-API members (bench/hand_bindings.cpp) and pybind11 ones
(bench/pybind_bindings.cpp, built where pybind11-dev is installed; without it that column stays
empty). Prints, for each call shape, the time of one call of each, the generated time over the
hand-written and over pybind11's, and over the C-API floor (a hand-written METH_O function that
returns None); then the geometric means of the last two over the shapes. The best of several rounds
counts; every round runs each side once, in turn, so that a change in the machine's load or clock
touches all of them alike.
"""

import ctypes
import math
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 7
CALLS = 200000


def loop(statement):
    """A function running `statement` over its object `o` n times, compiled once per statement so that
    every side of a shape runs the same loop."""
    scope = {}
    exec("def run(o, n):\n    for _ in range(n):\n        %s\n" % statement, scope)
    return scope["run"]


def best_of_interleaved(runs, calls):
    """The best time of one call of each (run, object) pair, over rounds that take each pair in turn."""
    times = [[] for _ in runs]
    for _ in range(ROUNDS):
        for (run, o), kept in zip(runs, times):
            start = time.perf_counter()
            run(o, calls)
            kept.append(time.perf_counter() - start)
    return [min(t) / calls for t in times]


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def main(argv):
    build = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(HERE, os.pardir, "build"))
    version = "python%d.%d" % sys.version_info[:2]
    sys.path[:0] = [os.path.join(build, "stage", version), os.path.join(build, "bench", version)]
    import orvane.tabrix as t
    import _tabrix_bench as hand
    assembly = os.path.join(build, "stage", version, "orvane", "assemblies", "tabrix", "WrpInterop.Orvane.Tabrix.so")
    real = ctypes.PyDLL(assembly)
    real.tabrix_test_new_bound_object.restype = ctypes.c_void_p
    real.tabrix_test_type_key.restype = ctypes.c_int64
    real.tabrix_test_handed_over.restype = ctypes.c_void_p
    sys.path.insert(0, os.path.join(HERE, os.pardir, "codegen"))
    import apidesc
    api = apidesc.load()
    tag = api.type("Orvane.Tabrix.Worksheet").interop_class.rsplit("_", 1)[1]
    classes = (api.type("Orvane.Tabrix.Duvov").interop_class, api.type("Orvane.Tabrix.Style").interop_class,
               "Orvane.Lynkfab.Generic.SiApiCntCollection_" + tag, "Orvane.Lynkfab.Generic.SiApiCntList_" + tag)
    hand.load(assembly, *classes)
    try:  # the pybind11 peers, built where pybind11's headers are installed
        import _tabrix_bench_pyb as pyb
        pyb.load(assembly, *classes)
    except ImportError:
        pyb = None

    # A Duvov object of the default model, wrapped as its registered type by the object write callback.
    V = ctypes.c_void_p
    handle = real.tabrix_test_new_bound_object(b"Orvane.Tabrix.Duvov")
    tables = (V * 9).from_address(real.tabrix_test_handed_over(b"SetPyStaticCallbacks"))
    write = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)((V * 1).from_address(tables[1])[0])
    model_cells = write(handle, real.tabrix_test_type_key(V(handle)))
    wb = t.Workbook()
    style, sheets = wb.create_style(), wb.worksheets
    style.name = "a style"
    cells = sheets[0].duvov

    # Each shape: its name, the statement run over `o`, the objects (generated, hand-written, pybind11
    # views of the same CLR object) it runs over, and the calls per round.
    def views(module, obj, member=None):
        if module is None:
            return None
        view = module.View(obj)
        return getattr(view, member) if member else view

    def sides(obj, member=None):
        return [getattr(obj, member) if member else obj, views(hand, obj, member), views(pyb, obj, member)]

    shapes = [
        ("property get (int)", "o.count_of_styles_in_pool", sides(wb), CALLS),
        ("property set (int)", "o.file_format = 3", sides(wb), CALLS),
        ("property get (str)", "o.name", sides(style), CALLS),
        ("property set (str)", "o.name = 'x'", sides(style), CALLS),
        ("method, no arguments", "o()", sides(wb, "has_exernal_links"), CALLS),
        ("method, three scalar arguments", "o(1, 2, 3.0)", sides(model_cells, "unhide_rows"), CALLS),
        ("overload group, third signature", "o('x', 1.5)", sides(wb, "replace"), CALLS),
        ("method returning an object", "o(1, 2)", sides(cells, "get_cell"), CALLS // 4),
        ("wrapper creation and release", "o()", [t.Workbook, hand.new_workbook, pyb and pyb.new_workbook],
         CALLS // 4),
        ("typed list len()", "len(o)", sides(sheets), CALLS),
        ("typed list [0], an object", "o[0]", sides(sheets), CALLS // 4),
    ]
    floor = (loop("o(0)"), hand.floor)
    print("%s, %d rounds of %d calls" % (version, ROUNDS, CALLS))
    print("%-33s %10s %10s %10s %8s %9s %7s" % ("case", "generated", "hand", "pybind11", "/hand", "/pybind11",
                                                  "/floor"))
    over_floor, over_pyb = [], []
    for name, statement, objects, calls in shapes:
        run = loop(statement)
        runs = [(run, o) for o in objects if o is not None] + [floor]
        times = best_of_interleaved(runs, calls)
        g, h, f = times[0], times[1], times[-1]
        p = times[2] if pyb is not None else None
        over_floor.append(g / f)
        line = "%-33s %7.1f ns %7.1f ns " % (name, g * 1e9, h * 1e9)
        line += ("%7.1f ns " % (p * 1e9)) if p else "%10s " % "-"
        line += "%7.2fx " % (g / h)
        if p:
            over_pyb.append(g / p)
            line += "%8.2fx " % (g / p)
        else:
            line += "%9s " % "-"
        print(line + "%6.2fx" % (g / f))
    print("geometric mean over %d shapes: generated / floor %.2fx" % (len(shapes), geometric_mean(over_floor)) +
          (", generated / pybind11 %.2fx" % geometric_mean(over_pyb) if over_pyb else ""))
    if pyb is None:
        print("(pybind11 peers not built: pybind11-dev is not installed)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
