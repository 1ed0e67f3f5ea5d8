"""What the first changes after an open cost, beside the tenth.

    python3.X bench/bench_first_change.py [BUILD_DIR] [--counts N,N] [--rounds N]

For each count N of formulas (200,000 by default) a file is made: N/2 rows of an input in A,
`=A*2` in B and `=B+A` in C, and a total `=SUM(C:C)` of them, twice: as Excel writes it, and asking
to be calculated when opened (`fullCalcOnLoad`, the default of a new workbook's saves). Each round
opens a file and times ten changes of one input, each followed by reading the total (which
calculates what the change reaches), or by `calculate_formula()` as a user calls it after an edit:
the first, the second and the tenth are printed, with the first over the tenth (the target: the
first within 2x of the tenth on the file as Excel writes it; the file that asks to be calculated
when opened has its first `calculate_formula()` evaluate every formula). The open's time is printed
beside them. Prints the best of the rounds; it runs over the package tree the build staged for the
interpreter it is started with (BUILD_DIR/stage/python3.X).
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import counts_and_rounds  # noqa: E402

CHANGES = 10


def make_file(t, path, formulas, calculate_on_open):
    wb = t.Workbook()
    get = wb.worksheets.get(0).duvov.get
    rows = formulas // 2
    for r in range(rows):
        get(r, 0).put_value(r)
        get(r, 1).formula = "=A%d*2" % (r + 1)
        get(r, 2).formula = "=B%d+A%d" % (r + 1, r + 1)
    get(0, 4).formula = "=SUM(C1:C%d)" % rows
    wb.settings.re_calculate_on_open = calculate_on_open
    wb.save(path)
    return rows


def changes(t, path, rows, calculate):
    """(the open's seconds, the seconds of each change with its calculation)."""
    start = time.perf_counter()
    wb = t.Workbook(path)
    opened = time.perf_counter() - start
    cells = wb.worksheets.get(0).duvov
    total = cells.get(0, 4)
    times = []
    for i in range(CHANGES):
        cell = cells.get((i * 7919) % rows, 0)
        start = time.perf_counter()
        cell.put_value(i + 0.5)
        if calculate:
            wb.calculate_formula()
        total.value
        times.append(time.perf_counter() - start)
    return opened, times


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "The first changes after an open against the tenth", "200000", 3)
    print("best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    print("  %-9s %-30s %9s %10s %10s %10s %8s" % ("formulas", "series", "open s", "first s", "second s", "tenth s",
                                                   "1st/10th"))
    series = ((False, False, "Excel's file, read the total"), (False, True, "Excel's file, calculate"),
              (True, True, "asks on open, calculate"))
    with tempfile.TemporaryDirectory() as tmp:
        for n in counts:
            paths = {}
            for on_open in (False, True):
                paths[on_open] = os.path.join(tmp, "formulas%d.xlsx" % on_open)
                rows = make_file(t, paths[on_open], n, on_open)
            for on_open, calculate, name in series:
                best_open, best = None, None
                for _ in range(rounds):
                    opened, times = changes(t, paths[on_open], rows, calculate)
                    best_open = opened if best_open is None else min(best_open, opened)
                    best = times if best is None else [min(a, b) for a, b in zip(best, times)]
                print("  %-9d %-30s %9.4f %10.6f %10.6f %10.6f %8.2f" % (
                    n, name, best_open, best[0], best[1], best[-1], best[0] / best[-1]))

if __name__ == "__main__":
    main(sys.argv)
