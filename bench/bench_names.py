"""What defined names cost as their count grows: added and read from Python, and opened from a file.

    python3.X bench/bench_names.py [BUILD_DIR] [--counts 5000,20000] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). For each count N of names "Name1" ... "NameN"
(each referring to its own cell of Sheet1):
- add: `names.add(text)` and `refers_to` set on the name it gives, N times, in a new workbook;
- read: each name found by its text (`names.get(text)`) and its `refers_to` read;
- open: a file of the N names (written by this module) opened;
- copy: a sheet whose N names are its own ("Sheet1!Name1" ...) copied (`worksheets.add_copy(0)`),
  its names with it.
The rounds alternate between the counts; prints the best processor time of each, then the time of
the largest count over the smallest's beside the ratio of the counts: a cost that grows with the count alone keeps the two close (the
work's target: 20,000 names within 4 times the time of 5,000).
"""

import os
import sys
import tempfile
import time

from bench_common import counts_and_rounds, print_growth



def timed(fn, *args):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    fn(*args)
    return time.process_time() - start


def texts(count):
    return ["Name%d" % (i + 1) for i in range(count)]


def add_names(t, count):
    wb = t.Workbook()
    names = wb.worksheets.names
    add, get = names.add, names.get
    for i, text in enumerate(texts(count)):
        get(add(text)).refers_to = "=Sheet1!$A$%d" % (i + 1)
    return wb


def read_names(wb, count):
    get = wb.worksheets.names.get
    for text in texts(count):
        assert get(text).refers_to.startswith("=Sheet1!")


def scoped_names(t, count):
    wb = t.Workbook()
    add = wb.worksheets.names.add
    for text in texts(count):
        add("Sheet1!" + text)
    return wb


def copy_sheet(wb, count):
    wb.worksheets.add_copy(0)
    assert len(wb.worksheets.names) == 2 * count


def open_names(t, path, count):
    wb = t.Workbook(path)
    assert len(wb.worksheets.names) == count


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "Defined names as their count grows.", "5000,20000", 5)
    print("defined names, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    works = ("add", "read", "open", "copy")
    times = {count: {work: [] for work in works} for count in counts}
    with tempfile.TemporaryDirectory() as tmp:
        books, paths = {}, {}
        for count in counts:
            books[count] = add_names(t, count)
            paths[count] = os.path.join(tmp, "names%d.xlsx" % count)
            books[count].save(paths[count])
        # The rounds alternate between the counts, so that a change of the machine's load falls on both.
        for _ in range(rounds):
            for count in counts:
                times[count]["add"].append(timed(add_names, t, count))
                times[count]["read"].append(timed(read_names, books[count], count))
                times[count]["open"].append(timed(open_names, t, paths[count], count))
                times[count]["copy"].append(timed(copy_sheet, scoped_names(t, count), count))
    timings = {count: {work: min(times[count][work]) for work in works} for count in counts}
    print_growth("names", 8, timings, works)


if __name__ == "__main__":
    main(sys.argv)
