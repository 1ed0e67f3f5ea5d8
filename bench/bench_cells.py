"""Cells read and written one by one from Python, against openpyxl on the same work.

    python3.X bench/bench_cells.py [BUILD_DIR] [--rows N] [--columns N] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). openpyxl is Debian's (python3-openpyxl, pure
Python): its folder is added to the path when the interpreter lacks it.

The work, over ROWS x COLUMNS cells (1,000,000 by default) holding integers, floats and texts by
column:
- read: every value read through its own cell, `cells.get(r, c).value` beside openpyxl's
  `ws.cell(r, c).value`, over a sheet filled beforehand;
- write: every value put through its own cell, `cells.get(r, c).put_value(v)` in a new workbook
  beside openpyxl's `ws.cell(r, c).value = v` in a new one.
Then the bulk paths over the same cells: `create_range(...).value` read in blocks of 5,000 rows and
as one range of the whole sheet, beside the cell loop above and openpyxl's
`iter_rows(values_only=True)`; and `Range.value = rows` in blocks of 5,000 rows beside the
`put_value` loop.
Last, over a sheet opened from a file whose columns hold a quarter each integers, floats, texts
and dates (datetime.datetime): `Range.value` read and written in blocks beside the cell loops over
the same cells (the targets: reads 2x, writes 3x faster), and the nanoseconds a cell of each kind
costs read and written in bulk, from sheets of that kind alone (the target: dates within 1.5x of
integers).
The rounds alternate between the jobs; prints the best processor time of each and the ratios
(the peer's time over this module's; above 1: this module is faster).
"""

import argparse
import datetime
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"


def value_rows(rows, columns):
    kinds = (lambda r, c: r * columns + c, lambda r, c: r + c * 0.5, lambda r, c: "text %d" % (r % 1000))
    return [[kinds[c % 3](r, c) for c in range(columns)] for r in range(rows)]


def read_each(cell, rows, columns, first):
    """Reads every value through cell(r, c), r and c counted from `first`."""
    for r in range(first, first + rows):
        for c in range(first, first + columns):
            cell(r, c).value


def write_cells(cells, values):
    get = cells.get
    for r, line in enumerate(values):
        for c, v in enumerate(line):
            get(r, c).put_value(v)


def write_tabrix(t, values):
    write_cells(t.Workbook().worksheets.get(0).duvov, values)


BLOCK = 5000


def read_blocks(cells, rows, columns):
    for first in range(0, rows, BLOCK):
        cells.create_range(first, 0, min(BLOCK, rows - first), columns).value


def read_whole(cells, rows, columns):
    cells.create_range(0, 0, rows, columns).value


def write_range(cells, values):
    columns = len(values[0])
    for first in range(0, len(values), BLOCK):
        block = values[first:first + BLOCK]
        cells.create_range(first, 0, len(block), columns).value = block


def write_blocks(t, values):
    write_range(t.Workbook().worksheets.get(0).duvov, values)


KINDS = {
    "int": lambda r, c: r * 10 + c,
    "float": lambda r, c: r + c * 0.5,
    "text": lambda r, c: "text %d" % (r % 1000),
    "date": lambda r, c: datetime.datetime(2000, 1, 1) + datetime.timedelta(days=r % 9000, seconds=c * 3600),
}


def kind_rows(rows, columns, kinds):
    makers = [KINDS[k] for k in kinds]
    return [[makers[c % len(makers)](r, c) for c in range(columns)] for r in range(rows)]


def opened(t, path):
    return t.Workbook(path).worksheets.get(0).duvov


def from_files(t, tmp, rows, columns, rounds):
    """The bulk paths over sheets opened from files: the mixed sheet beside its cell loops, and each
    kind alone, in nanoseconds a cell."""
    sheets = {"mixed": kind_rows(rows, columns, ("int", "float", "text", "date"))}
    for kind in KINDS:
        sheets[kind] = kind_rows(rows, columns, (kind,))
    opened_sheets = {}
    for name, values in sheets.items():
        path = os.path.join(tmp, name + ".xlsx")
        wb = t.Workbook()
        wb.worksheets.get(0).duvov.create_range(0, 0, rows, columns).value = values
        wb.save(path)
        read, written = opened(t, path), opened(t, path)
        assert read.create_range(0, 0, rows, columns).value == values, name
        opened_sheets[name] = (read, written)
    read, written = opened_sheets["mixed"]
    jobs = {
        "mixed: read cells": (read_each, read.get, rows, columns, 0),
        "mixed: read Range.value": (read_blocks, read, rows, columns),
        "mixed: write cells": (write_cells, written, sheets["mixed"]),
        "mixed: write Range.value": (write_range, written, sheets["mixed"]),
    }
    for kind in KINDS:
        read, written = opened_sheets[kind]
        jobs[kind + ": read Range.value"] = (read_blocks, read, rows, columns)
        jobs[kind + ": write Range.value"] = (write_range, written, sheets[kind])
    times = {name: [] for name in jobs}
    for _ in range(rounds):
        for name, (fn, *args) in jobs.items():
            times[name].append(timed(fn, *args))
    best = {name: min(seconds) for name, seconds in times.items()}
    print("sheets opened from files, the same cells (a quarter each int, float, text, date in the mixed one):")
    for name in jobs:
        print("  %-26s %8.3f s" % (name, best[name]))
    print("  %-38s %6.2f" % ("mixed, read: cell loop / Range.value", best["mixed: read cells"] / best["mixed: read Range.value"]))
    print("  %-38s %6.2f" % ("mixed, write: cell loop / Range.value",
                             best["mixed: write cells"] / best["mixed: write Range.value"]))
    cells = rows * columns
    print("ns a cell by Range.value, each kind alone (and over int's):")
    for kind in KINDS:
        r, w = best[kind + ": read Range.value"], best[kind + ": write Range.value"]
        print("  %-6s read %6.1f (%4.2f)   write %6.1f (%4.2f)" % (
            kind, r / cells * 1e9, r / best["int: read Range.value"], w / cells * 1e9, w / best["int: write Range.value"]))


def iter_rows_openpyxl(ws):
    for row in ws.iter_rows(values_only=True):
        pass


def write_openpyxl(openpyxl, values):
    cell = openpyxl.Workbook().active.cell
    for r, line in enumerate(values, 1):
        for c, v in enumerate(line, 1):
            cell(r, c).value = v


def timed(fn, *args):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    fn(*args)
    return time.process_time() - start


def main(argv):
    parser = argparse.ArgumentParser(description="Cells one by one against openpyxl.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rows", type=int, default=100000)
    parser.add_argument("--columns", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args(argv[1:])
    rows, columns = options.rows, options.columns
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(os.path.abspath(options.build), "stage", version))
    import orvane.tabrix as t
    try:
        import openpyxl
    except ImportError:
        sys.path.append(DEBIAN_PACKAGES)
        import openpyxl

    values = value_rows(rows, columns)
    cells = t.Workbook().worksheets.get(0).duvov
    cells.create_range(0, 0, rows, columns).value = values
    ws = openpyxl.Workbook().active
    for line in values:
        ws.append(line)

    last = (rows - 1, columns - 1)
    assert cells.get(*last).value == ws.cell(rows, columns).value == values[-1][-1]
    assert cells.create_range(0, 0, rows, columns).value == values
    jobs = {
        "read tabrix": (read_each, cells.get, rows, columns, 0),
        "read openpyxl": (read_each, ws.cell, rows, columns, 1),
        "write tabrix": (write_tabrix, t, values),
        "write openpyxl": (write_openpyxl, openpyxl, values),
        "Range.value, blocks": (read_blocks, cells, rows, columns),
        "Range.value, whole": (read_whole, cells, rows, columns),
        "iter_rows openpyxl": (iter_rows_openpyxl, ws),
        "Range.value = rows": (write_blocks, t, values),
    }
    times = {name: [] for name in jobs}
    for _ in range(options.rounds):
        for name, (fn, *args) in jobs.items():
            times[name].append(timed(fn, *args))

    print("%d cells (%d rows of %d), best of %d rounds; Python %s" % (
        rows * columns, rows, columns, options.rounds, sys.version.split()[0]))
    for name, seconds in times.items():
        print("  %-20s %8.3f s" % (name, min(seconds)))
    print("ratios (openpyxl / tabrix; above 1: tabrix is faster):")
    for work, call in (("read", "get(r, c).value"), ("write", "get(r, c).put_value(v)")):
        ratio = min(times[work + " openpyxl"]) / min(times[work + " tabrix"])
        print("  %-5s %-24s %6.2f" % (work, call, ratio))
    print("the bulk paths (the peer's time over theirs; above 1: the bulk path is faster):")
    best = {name: min(seconds) for name, seconds in times.items()}
    for what, peer, job in (("read, blocks of %d rows / cell loop" % BLOCK, "read tabrix", "Range.value, blocks"),
                            ("read, whole sheet / cell loop", "read tabrix", "Range.value, whole"),
                            ("read, blocks / openpyxl iter_rows", "iter_rows openpyxl", "Range.value, blocks"),
                            ("write, blocks / put_value loop", "write tabrix", "Range.value = rows")):
        print("  %-38s %6.2f" % (what, best[peer] / best[job]))
    with tempfile.TemporaryDirectory() as tmp:
        from_files(t, tmp, rows, columns, options.rounds)


if __name__ == "__main__":
    main(sys.argv)
