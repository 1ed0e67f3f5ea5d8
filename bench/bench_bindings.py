"""Generated members against hand-written ones that call the same delegates (bench/hand_bindings.cpp).

    python3.X bench/bench_bindings.py [BUILD_DIR]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build) and the hand-written module built beside it
(BUILD_DIR/bench/python3.X). Prints, for each case, the time of one call of each and their ratio
(generated / hand-written), the generated time over the C-API floor (a hand-written METH_O function
that returns None, called in the same loop) and, for the str property set and the typed list's [0],
beside pybind11 (bench/pybind_bindings.cpp, built where pybind11-dev is installed); the best of
several rounds counts, the rounds of the two alternating.
"""

import ctypes
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 7
CALLS = 200000


def best_of_interleaved(generated, handwritten, calls):
    """The best time of one call of each, over rounds that alternate between the two, so that a change
    in the machine's load or clock during the run touches both sides alike."""
    times = ([], [])
    for _ in range(ROUNDS):
        for fn, kept in zip((generated, handwritten), times):
            start = time.perf_counter()
            fn(calls)
            kept.append(time.perf_counter() - start)
    return min(times[0]) / calls, min(times[1]) / calls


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
    hand.load(assembly, api.type("Orvane.Tabrix.Duvov").interop_class, api.type("Orvane.Tabrix.Style").interop_class,
              "Orvane.Lynkfab.Generic.SiApiCntCollection_" + tag, "Orvane.Lynkfab.Generic.SiApiCntList_" + tag)

    # A Duvov object of the CLR side, wrapped as its registered type by the object write callback.
    V = ctypes.c_void_p
    handle = real.tabrix_test_new_bound_object(b"Orvane.Tabrix.Duvov")
    tables = (V * 9).from_address(real.tabrix_test_handed_over(b"SetPyStaticCallbacks"))
    write = ctypes.PYFUNCTYPE(ctypes.py_object, V, ctypes.c_int64)((V * 1).from_address(tables[1])[0])
    cells = write(handle, real.tabrix_test_type_key(V(handle)))
    wb = t.Workbook()
    style, sheets = wb.create_style(), wb.worksheets
    hand_wb, hand_cells, hand_style, hand_sheets = hand.View(wb), hand.View(cells), hand.View(style), hand.View(sheets)

    def get_generated(n):
        o = wb
        for _ in range(n):
            o.count_of_styles_in_pool

    def get_hand(n):
        o = hand_wb
        for _ in range(n):
            o.count_of_styles_in_pool

    def set_generated(n):
        o = wb
        for _ in range(n):
            o.file_format = 3

    def set_hand(n):
        o = hand_wb
        for _ in range(n):
            o.file_format = 3

    def method_generated(n):
        f = cells.unhide_rows
        for _ in range(n):
            f(1, 2, 3.0)

    def method_hand(n):
        f = hand_cells.unhide_rows
        for _ in range(n):
            f(1, 2, 3.0)

    def group_generated(n):
        f = wb.replace
        for _ in range(n):
            f("x", 1.5)

    def group_hand(n):
        f = hand_wb.replace
        for _ in range(n):
            f("x", 1.5)

    def create_generated(n):
        new = t.Workbook
        for _ in range(n):
            new()

    def create_hand(n):
        new = hand.new_workbook
        for _ in range(n):
            new()

    def str_set(o):
        def run(n):
            for _ in range(n):
                o.name = "x"
        return run

    def item(o):
        def run(n):
            for _ in range(n):
                o[0]
        return run

    def floor(n):
        f = hand.floor
        for _ in range(n):
            f(0)

    try:  # the pybind11 peer of the slowest shapes, built where pybind11's headers are installed
        import _tabrix_bench_pyb as pyb
        pyb.load(assembly, api.type("Orvane.Tabrix.Style").interop_class,
                 "Orvane.Lynkfab.Generic.SiApiCntCollection_" + tag, "Orvane.Lynkfab.Generic.SiApiCntList_" + tag)
        peers = {"property set (str)": str_set(pyb.View(style)), "typed list [0], an object": item(pyb.View(sheets))}
    except ImportError:
        peers = {}

    cases = [
        ("property get (int)", get_generated, get_hand, CALLS),
        ("property set (int)", set_generated, set_hand, CALLS),
        ("method, three scalar arguments", method_generated, method_hand, CALLS),
        ("overload group, third signature", group_generated, group_hand, CALLS),
        ("wrapper creation and release", create_generated, create_hand, CALLS // 4),
        ("property set (str)", str_set(style), str_set(hand_style), CALLS),
        ("typed list [0], an object", item(sheets), item(hand_sheets), CALLS // 4),
    ]
    print("%s, %d rounds of %d calls" % (version, ROUNDS, CALLS))
    print("%-34s %12s %12s %8s %8s" % ("case", "generated", "hand", "ratio", "/floor"))
    for name, generated, handwritten, calls in cases:
        g, h = best_of_interleaved(generated, handwritten, calls)
        f = best_of_interleaved(floor, floor, calls)[0]
        line = "%-34s %10.1f ns %10.1f ns %7.2fx %7.2fx" % (name, g * 1e9, h * 1e9, g / h, g / f)
        if name in peers:
            g, p = best_of_interleaved(generated, peers[name], calls)
            line += "   pybind11 %.1f ns, generated / pybind11 %.2fx" % (p * 1e9, g / p)
        print(line)
    if not peers:
        print("(pybind11 peer not built: pybind11-dev is not installed)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
