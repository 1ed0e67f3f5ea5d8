"""What writing cells costs in any order, beside the same writes in row order.

    python3.X bench/bench_write_order.py [BUILD_DIR] [--counts N,N] [--rounds N]

For each count N of cells (200,000 and 1,000,000 by default), into a new workbook:
- `put_value` through each cell's own handle, over one column of N rows and over N/10 rows of 10
  columns: in row order, in shuffled row order, column by column (and in shuffled column order),
  and every cell in shuffled order;
- `Range.value` of one row (10 cells) at a time in row order and in shuffled row order, and of one
  column (N/10 cells) at a time in column order and in shuffled column order.
Prints the best processor time of the rounds for each and its ratio to the same work in row order
(column order for whole columns; the target: within 2). A cell written where it would make a block in the middle of its column, or
join two, waits beside the blocks and goes into them with the others later, in one pass over each
column (engine/cell_store.h): no write moves the blocks after it, and a cell written once is
neither hashed nor looked for but in a small table of words of rows. Much of what remains is the
interpreter's own: a loop over places in shuffled order meets its number objects scattered in
memory, and costs more than the same loop in row order whatever it calls. It runs over
the package tree the build staged for the interpreter it is started with (BUILD_DIR/stage/python3.X).
"""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import counts_and_rounds  # noqa: E402

COLUMNS = 10


def put_each(t, places):
    get = t.Workbook().worksheets.get(0).duvov.get
    for r, c in places:
        get(r, c).put_value(r)


def put_rows(t, rows, width):
    cells = t.Workbook().worksheets.get(0).duvov
    for r in rows:
        cells.create_range(r, 0, 1, width).value = [[r] * width]


def put_columns(t, columns, height):
    cells = t.Workbook().worksheets.get(0).duvov
    for c in columns:
        cells.create_range(0, c, height, 1).value = [[r] for r in range(height)]


def jobs(n):
    rng = random.Random(n)
    height = n // COLUMNS

    def shuffled(items):
        items = list(items)
        rng.shuffle(items)
        return items

    grid = [(r, c) for r in range(height) for c in range(COLUMNS)]
    by_column = [(r, c) for c in range(COLUMNS) for r in range(height)]
    shuffled_columns = [(r, c) for c in shuffled(range(COLUMNS)) for r in range(height)]
    # (what, the job, the job in row order it is set beside)
    return [
        ("put_value, 1 column, row order", (put_each, [(r, 0) for r in range(n)]), None),
        ("put_value, 1 column, shuffled rows", (put_each, [(r, 0) for r in shuffled(range(n))]), 0),
        ("put_value, 10 columns, row order", (put_each, grid), None),
        ("put_value, 10 columns, shuffled rows", (put_each, [(r, c) for r in shuffled(range(height))
                                                            for c in range(COLUMNS)]), 2),
        ("put_value, 10 columns, by column", (put_each, by_column), 2),
        ("put_value, 10 columns, shuffled columns", (put_each, shuffled_columns), 2),
        ("put_value, 10 columns, all shuffled", (put_each, shuffled(grid)), 2),
        ("Range.value, a row at a time, row order", (put_rows, list(range(height)), COLUMNS), None),
        ("Range.value, a row at a time, shuffled", (put_rows, shuffled(range(height)), COLUMNS), 7),
        ("Range.value, a column at a time", (put_columns, list(range(COLUMNS)), height), None),
        ("Range.value, a column at a time, shuffled", (put_columns, shuffled(range(COLUMNS)), height), 9),
    ]


def timed(fn, *args):
    start = time.process_time()
    fn(*args)
    return time.process_time() - start


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "Writes in any order beside row order.", "200000,1000000", 3)
    print("writes in any order, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    for n in counts:
        work = jobs(n)
        best = [None] * len(work)
        for _ in range(rounds):
            for i, (what, (fn, *args), base) in enumerate(work):
                spent = timed(fn, t, *args)
                best[i] = spent if best[i] is None or spent < best[i] else best[i]
        print("%d cells:" % n)
        for i, (what, job, base) in enumerate(work):
            ratio = "" if base is None else "  %5.2fx %s" % (best[i] / best[base], work[base][0])
            print("  %-42s %7.3f s%s" % (what, best[i], ratio))
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
