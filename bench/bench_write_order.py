"""What writing cells costs in any order, beside the same writes in row order.

    python3.X bench/bench_write_order.py [BUILD_DIR] [--counts N,N] [--rounds N]

For each count N of cells (200,000 and 1,000,000 by default), into a new workbook:
- `put_value` through each cell's own handle, over one column of N rows and over N/10 rows of 10
  columns: in row order, in shuffled row order, column by column (and in shuffled column order),
  and every cell in shuffled order;
- `Range.value` of one row (10 cells) at a time in row order and in shuffled row order, and of one
  column (N/10 cells) at a time in column order and in shuffled column order.

Each job's input is built before it is timed, in the order the job writes (but for the jobs over
a user's list): a list of
(row, column, value) triples (of (row, rows of values) or (column, rows of values) for
`Range.value`) whose objects are made one after the other in that order. So a loop in shuffled
order meets its objects side by side in memory as the loop in row order does, and the figures of
two orders differ by the order of the writes alone. (Over places shuffled after they were made, a
loop meets its number objects scattered in memory, and the interpreter alone costs two to three
times its loop in row order at these counts.) The jobs over a user's list take the triples made in
row order, as a user's list of rows holds them, in shuffled row order: for them the engine's share
is printed too, the writes less the loop alone, over the same of the job in row order (the target:
within 2), and beside it the same less a loop that also loads each number (which a write's
conversion must do, and which over scattered objects costs the interpreter more than counting their
references). Each job ends by reading the sheet's last row holding
data (`max_data_row`), the first look at the cells, which makes those written out of row order and
still waiting beside the blocks go into them (engine/cell_store.h): a write's figure holds that
too.

Prints for each job the best processor time of the rounds and its ratio to the same work in row
order (column order for whole columns; the target: within 2), and beside them the same loop over
the same input with no call in it ("loop alone": what iterating costs the interpreter) and that
loop's ratio. It runs over the package tree the build staged for the interpreter it is started
with (BUILD_DIR/stage/python3.X).
"""

import gc
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import counts_and_rounds  # noqa: E402

COLUMNS = 10


def put_each(t, writes):
    cells = t.Workbook().worksheets.get(0).duvov
    get = cells.get
    for r, c, v in writes:
        get(r, c).put_value(v)
    return cells.max_data_row


def put_rows(t, writes, width):
    cells = t.Workbook().worksheets.get(0).duvov
    for r, values in writes:
        cells.create_range(r, 0, 1, width).value = values
    return cells.max_data_row


def put_columns(t, writes, height):
    cells = t.Workbook().worksheets.get(0).duvov
    for c, values in writes:
        cells.create_range(0, c, height, 1).value = values
    return cells.max_data_row


def each_alone(writes):
    for r, c, v in writes:
        pass


def lines_alone(writes):
    for line, values in writes:
        pass


def each_reading(writes):
    for r, c, v in writes:
        r < c  # noqa: B015 (loads each number, as a write's conversion does)


# The job's loop over its input, taking each write apart, with no call.
ALONE = {put_each: each_alone, put_rows: lines_alone, put_columns: lines_alone}


def fresh(i):
    """A new object for the number i (numbers past the interpreter's small ones are not shared)."""
    return i + 0


def triples(places):
    """(row, column, value) for each place, made in the order given: the value is the row."""
    out = []
    for r, c in places:
        row = fresh(r)
        out.append((row, fresh(c), row))
    return out


def row_writes(rows, width):
    out = []
    for r in rows:
        row = fresh(r)
        out.append((row, [[row] * width]))
    return out


def column_writes(columns, height):
    return [(fresh(c), [[fresh(r)] for r in range(height)]) for c in columns]


def jobs(n, keep):
    """(what, the job, the job in row order it is set beside). `keep` holds what the inputs were
    made from until the jobs are done, so that no object freed leaves a hole that a later input
    fills in another order."""
    rng = random.Random(n)
    height = n // COLUMNS

    def shuffled(items):
        items = list(items)
        rng.shuffle(items)
        keep.append(items)
        return items

    def grid(rows, columns):
        places = [(r, c) for r in rows for c in columns]
        keep.append(places)
        return places

    all_shuffled = shuffled(grid(range(height), range(COLUMNS)))

    def users_list(made, line):
        """The triples made in row order, `line` of them a row, taken a row at a time in shuffled order."""
        keep.append(made)
        return [made[r * line + c] for r in shuffled(range(len(made) // line)) for c in range(line)]

    return [
        ("put_value, 1 column, row order", (put_each, triples((r, 0) for r in range(n))), None),
        ("put_value, 1 column, shuffled rows", (put_each, triples((r, 0) for r in shuffled(range(n)))), 0),
        ("put_value, 10 columns, row order", (put_each, triples(grid(range(height), range(COLUMNS)))), None),
        ("put_value, 10 columns, shuffled rows",
         (put_each, triples(grid(shuffled(range(height)), range(COLUMNS)))), 2),
        ("put_value, 10 columns, by column",
         (put_each, triples((r, c) for c in range(COLUMNS) for r in range(height))), 2),
        ("put_value, 10 columns, shuffled columns",
         (put_each, triples((r, c) for c in shuffled(range(COLUMNS)) for r in range(height))), 2),
        ("put_value, 10 columns, all shuffled", (put_each, triples(all_shuffled)), 2),
        ("put_value, 1 column, a user's list shuffled",
         (put_each, users_list(triples((r, 0) for r in range(n)), 1)), 0),
        ("put_value, 10 columns, a user's list shuffled",
         (put_each, users_list(triples(grid(range(height), range(COLUMNS))), COLUMNS)), 2),
        ("Range.value, a row at a time, row order", (put_rows, row_writes(range(height), COLUMNS), COLUMNS), None),
        ("Range.value, a row at a time, shuffled",
         (put_rows, row_writes(shuffled(range(height)), COLUMNS), COLUMNS), 9),
        ("Range.value, a column at a time", (put_columns, column_writes(range(COLUMNS), height), height), None),
        ("Range.value, a column at a time, shuffled",
         (put_columns, column_writes(shuffled(range(COLUMNS)), height), height), 11),
    ]


def timed(fn, *args):
    start = time.process_time()
    fn(*args)
    return time.process_time() - start


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "Writes in any order beside row order.", "200000,1000000", 3)
    print("writes in any order, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    print("  (each input made in the order it is written; loop alone: the same loop over it, no call)")
    for n in counts:
        keep = []
        work = jobs(n, keep)
        best = [[None, None] for _ in work]
        for _ in range(rounds):
            for i, (what, (fn, writes, *args), base) in enumerate(work):
                for k, spent in enumerate((timed(fn, t, writes, *args), timed(ALONE[fn], writes))):
                    best[i][k] = spent if best[i][k] is None or spent < best[i][k] else best[i][k]
                gc.collect()
        # The loop alone only counts references to each row's objects; over a user's list, where they
        # lie scattered, loading the numbers (as any write must) costs the interpreter more beside.
        reading = {i: min(timed(each_reading, work[i][1][1]) for _ in range(rounds))
                   for i, (what, job, base) in enumerate(work) if "user's list" in what or i in (0, 2)}
        print("%d cells:%s  %s" % (n, " " * 30, "writes    ratio   loop alone   ratio"))
        for i, (what, job, base) in enumerate(work):
            spent, alone = best[i]
            line = "  %-42s %7.3f s" % (what, spent)
            line += "         " if base is None else "  %5.2fx" % (spent / best[base][0])
            line += "  %7.4f s" % alone
            if base is not None:
                line += "  %5.2fx   beside %s" % (alone / best[base][1], work[base][0])
            if "user's list" in what:
                line += "; the engine's share %5.2fx" % ((spent - alone) / (best[base][0] - best[base][1]))
                read, read_base = reading[i], reading[base]
                line += " (%5.2fx beside the loop reading each number)" % ((spent - read) / (best[base][0] - read_base))
            print(line)
        del work, keep
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
