"""What inserting and deleting a row costs: one row inserted (and deleted again) near the top and
near the bottom of a sheet of 1,000,000 cells, and one column near the left and near the right.

    python3.X bench/bench_shifts.py [BUILD_DIR] [--rows N] [--columns N] [--rounds N]

The sheet holds numbers in N rows of N columns (100,000 rows of 10 columns by default), a formula
in every 1,000th row, a merged area, a hyperlink, a comment, a conditional format and a validation
near its top and its bottom. Each figure is the best of the rounds of one insert followed by one
delete at the place; the ratios compare a place near the end with one near the start (what moves
is the cells after the place: a row near the bottom moves a few of them). It runs over the package
tree the build staged for the interpreter it is started with (BUILD_DIR/stage/python3.X).
"""

import argparse
import os
import sys
import time


def build_sheet(t, rows, columns):
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    chunk = 10000
    for first in range(0, rows, chunk):
        last = min(rows, first + chunk)
        cells.create_range(first, 0, last - first, columns).value = [
            [r * columns + c for c in range(columns)] for r in range(first, last)]
    for r in range(0, rows, 1000):
        cells.get(r, columns).formula = "=A%d*2" % (r + 1)
    for r in (2, rows - 3):
        cells.merge(r, columns + 1, 2, 2)
        ws.hyperlinks.add("%s%d" % ("Z", r + 1), 1, 1, "https://example.com/")
        ws.comments.add(r, columns + 3)
    return wb, ws, cells


def best_of(rounds, fn):
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        spent = time.perf_counter() - start
        best = spent if best is None or spent < best else best
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--columns", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    stage = os.path.abspath(os.path.join(args.build, "stage", "python%d.%d" % sys.version_info[:2]))
    sys.path.insert(0, stage)
    os.environ.setdefault("TABRIX_STAGE", stage)
    import orvane.tabrix as t

    start = time.perf_counter()
    wb, ws, cells = build_sheet(t, args.rows, args.columns)
    print("%d rows of %d columns (%d cells) made in %.2f s" % (
        args.rows, args.columns, args.rows * args.columns, time.perf_counter() - start))

    def rows_at(at):
        return lambda: (cells.insert_rows(at, 1), cells.delete_rows(at, 1))

    def columns_at(at):
        return lambda: (cells.insert_columns(at, 1), cells.delete_columns(at, 1, True))

    places = [
        ("a row near the top (row 2)", rows_at(1)),
        ("a row near the bottom (%d rows above)" % (args.rows - 10), rows_at(args.rows - 10)),
        ("a column near the left (column B)", columns_at(1)),
        ("a column near the right (after the last)", columns_at(args.columns + 5)),
    ]
    figures = []
    for what, fn in places:
        spent = best_of(args.rounds, fn)
        figures.append(spent)
        print("  insert and delete %-42s %10.1f us" % (what, spent * 1e6))
    print("  bottom over top: %.3f   right over left: %.3f" % (figures[1] / figures[0], figures[3] / figures[2]))
    assert cells.get(args.rows - 1, 0).value == (args.rows - 1) * args.columns


if __name__ == "__main__":
    main()
