"""What inserting and deleting rows and columns costs: one row inserted, then deleted again, near
the top and near the bottom of a sheet of 1,000,000 cells, and one column near the left and past
the last; first over a sheet of numbers only, then over the same sheet with a formula in every
row (`=An*2` beside the numbers), then over numbers only beside another sheet with a formula in
every row that names a third sheet (`=Third!An*2`), and one whose formulas name the sheet shifted
(`=Sheet1!An*2`).

    python3.X bench/bench_shifts.py [BUILD_DIR] [--rows N] [--columns N] [--rounds N]

The sheets hold numbers in N rows of N columns (100,000 rows of 10 columns by default), a merged
area, a hyperlink and a comment near the top and near the bottom. Each figure is the best of the
rounds. A row near the top moves nearly every cell, one near the bottom a few of them; but cells
move in blocks of up to 1,024 rows, so what a shift costs is the blocks after the place (some 100
in each column for a row near the top, relabelled) and the one block of each column it cuts: over
numbers, both ends cost about what a call from Python costs. An insert or delete looks only at the
formulas it can move: on its sheet those after the place and those before it that read from the
place on, on other sheets those that name its sheet and read from the place on (each block of
cells knows how far its formulas reach on their sheet and elsewhere, and which sheets they name);
those that move with what they read keep their parsed tree, and the cells of a run that the shift
changes alike take one new tree. So with a formula in every row, a row near the top looks at them
all, one near the bottom and a column past the last at a few; another sheet's formulas that name a
third sheet cost nothing, and those that name the sheet shifted cost what this sheet's own do. It
runs over the package tree the build staged for the interpreter it is started with
(BUILD_DIR/stage/python3.X).
"""

import argparse
import os
import sys
import time


# The cases: what holds formulas, and the formula of row n (1-based) there.
CASES = [
    ("", None),
    (" and a formula in every row", "=A%d*2"),
    (", another sheet with a formula in every row naming a third", "=Third!A%d*2"),
    (", another sheet with a formula in every row naming this one", "=Sheet1!A%d*2"),
]


def build_sheet(t, rows, columns, formula):
    wb = t.Workbook()
    ws = wb.worksheets.get(0)
    cells = ws.duvov
    chunk = 10000
    for first in range(0, rows, chunk):
        last = min(rows, first + chunk)
        cells.create_range(first, 0, last - first, columns).value = [
            [r * columns + c for c in range(columns)] for r in range(first, last)]
    if formula:
        other = wb.worksheets.add("Other").duvov
        wb.worksheets.add("Third")
        target, column = (other, 0) if "!" in formula else (cells, columns)
        for r in range(rows):
            target.get(r, column).formula = formula % (r + 1)
    for r in (2, rows - 3):
        cells.merge(r, columns + 1, 2, 2)
        ws.hyperlinks.add("%s%d" % ("Z", r + 1), 1, 1, "https://example.com/")
        ws.comments.add(r, columns + 3)
    return cells


def best_of(rounds, insert, delete):
    best = [None, None]
    for _ in range(rounds):
        for i, fn in enumerate((insert, delete)):
            start = time.perf_counter()
            fn()
            spent = time.perf_counter() - start
            best[i] = spent if best[i] is None or spent < best[i] else best[i]
    return best


def run(t, args, case):
    what, formula = case
    start = time.perf_counter()
    cells = build_sheet(t, args.rows, args.columns, formula)
    print("%d rows of %d columns (%d cells)%s, made in %.2f s" % (
        args.rows, args.columns, args.rows * args.columns, what, time.perf_counter() - start))
    places = [
        ("a row near the top (row 2)", lambda: cells.insert_rows(1, 1), lambda: cells.delete_rows(1, 1)),
        ("a row near the bottom (%d rows above)" % (args.rows - 10),
         lambda: cells.insert_rows(args.rows - 10, 1), lambda: cells.delete_rows(args.rows - 10, 1)),
        ("a column near the left (column B)",
         lambda: cells.insert_columns(1, 1), lambda: cells.delete_columns(1, 1, True)),
        ("a column past the last", lambda: cells.insert_columns(args.columns + 5, 1),
         lambda: cells.delete_columns(args.columns + 5, 1, True)),
    ]
    figures = []
    print("  %-42s %12s %12s" % ("one inserted and deleted at", "insert", "delete"))
    for what, insert, delete in places:
        figures.append(best_of(args.rounds, insert, delete))
        print("  %-42s %9.1f us %9.1f us" % (what, figures[-1][0] * 1e6, figures[-1][1] * 1e6))
    print("  bottom over top: insert %.3f, delete %.3f" % (figures[1][0] / figures[0][0], figures[1][1] / figures[0][1]))
    assert cells.get(args.rows - 1, 0).value == (args.rows - 1) * args.columns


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

    for case in CASES:
        run(t, args, case)


if __name__ == "__main__":
    main()
