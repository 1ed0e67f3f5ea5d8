"""What a sheet's bookkeeping costs as its content grows: the used area read after each change, and
comments added one by one.

    python3.X bench/bench_sheet_growth.py [BUILD_DIR] [--counts 20000,80000] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). For each count N, in a new workbook:
- used: N values put down column A, `max_row` and `max_data_column` read after each one, then the
  last N / 4 cleared from the bottom up, `max_row` read after each (a cell on the edge of the used
  area gone);
- comments: a comment added to each of N cells (each addition asks whether the cell has one).
The rounds alternate between the counts; prints the best processor time of each, then the time of
the largest count over the smallest's beside the ratio of the counts: a cost per change that does
not grow with the sheet keeps the two close.
"""

import sys
import time

from bench_common import counts_and_rounds


def timed(fn, *args):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    fn(*args)
    return time.process_time() - start


def used(t, count):
    cells = t.Workbook().worksheets.get(0).duvov
    get = cells.get
    for r in range(count):
        get(r, 0).put_value(r)
        assert cells.max_row == r and cells.max_data_column == 0
    for r in range(count - 1, count - count // 4 - 1, -1):
        get(r, 0).put_value(None)
        assert cells.max_row == r - 1


def comments(t, count):
    add = t.Workbook().worksheets.get(0).comments.add
    for r in range(count):
        add(r, r % 7)


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "A sheet's bookkeeping as its content grows.", "20000,80000", 3)
    print("sheet bookkeeping, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    works = (("used", used), ("comments", comments))
    times = {count: {work: [] for work, _ in works} for count in counts}
    # The rounds alternate between the counts, so that a change of the machine's load falls on both.
    for _ in range(rounds):
        for count in counts:
            for work, fn in works:
                times[count][work].append(timed(fn, t, count))
    timings = {count: {work: min(times[count][work]) for work, _ in works} for count in counts}
    print("  %8s %10s %10s" % ("count", "used", "comments"))
    for count, row in timings.items():
        print("  %8d %8.3f s %8.3f s" % (count, row["used"], row["comments"]))
    small, large = min(counts), max(counts)
    if small != large:
        print("%d over %d (the counts' ratio: %.2f):" % (large, small, large / small))
        for work, _ in works:
            print("  %-8s %6.2f" % (work, timings[large][work] / timings[small][work]))


if __name__ == "__main__":
    main(sys.argv)
