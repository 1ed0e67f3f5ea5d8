"""Writing and reading XLSX from Python against openpyxl and XlsxWriter, on the same work.

    python3.X bench/bench_files.py [BUILD_DIR] [--rows N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). openpyxl and XlsxWriter are Debian's
(python3-openpyxl, python3-xlsxwriter, pure Python): their folder is added to the path when the
interpreter lacks them, so all three run in this one process.

The work: ROWS rows of five cells (an integer, a float, two strings and a formula multiplying the
first two: 100,000 cells for 20,000 rows), written cell by cell and saved as XLSX (timed also without
the save: the cells alone); then the file opened and every value read. Prints the best time of several rounds of each and the ratios (the
other library's time over this module's).
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"
ROUNDS = 3
COLUMNS = 5


def best(fn, *args):
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        fn(*args)
        times.append(time.perf_counter() - start)
    return min(times)


def row_values(r):
    """The four values of row r (0-based) and its formula (1-based cell names)."""
    return r, r * 0.25, "item %d" % r, "group %d" % (r % 17), "=A%d*B%d" % (r + 1, r + 1)


def fill_tabrix(t, rows):
    """A workbook holding the work's cells, written from Python (the part this module controls)."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    get = cells.get
    for r in range(rows):
        a, b, c, d, f = row_values(r)
        get(r, 0).put_value(a)
        get(r, 1).put_value(b)
        get(r, 2).put_value(c)
        get(r, 3).put_value(d)
        get(r, 4).formula = f
    return wb


def write_tabrix(t, path, rows):
    fill_tabrix(t, rows).save(path)


def write_openpyxl(openpyxl, path, rows):
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(rows):
        a, b, c, d, f = row_values(r)
        ws.cell(row=r + 1, column=1, value=a)
        ws.cell(row=r + 1, column=2, value=b)
        ws.cell(row=r + 1, column=3, value=c)
        ws.cell(row=r + 1, column=4, value=d)
        ws.cell(row=r + 1, column=5, value=f)
    wb.save(path)


def write_xlsxwriter(xlsxwriter, path, rows):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet()
    for r in range(rows):
        a, b, c, d, f = row_values(r)
        ws.write_number(r, 0, a)
        ws.write_number(r, 1, b)
        ws.write_string(r, 2, c)
        ws.write_string(r, 3, d)
        ws.write_formula(r, 4, f)
    wb.close()


def read_tabrix(t, path, rows):
    cells = t.Workbook(path).worksheets.get(0).duvov
    get = cells.get
    count = 0
    for r in range(rows):
        for c in range(COLUMNS):
            if get(r, c).value is not None:
                count += 1
    assert count == rows * COLUMNS, count


def read_openpyxl(openpyxl, path, rows):
    ws = openpyxl.load_workbook(path).active
    count = 0
    for row in ws.iter_rows(values_only=True):
        for value in row:
            if value is not None:
                count += 1
    assert count == rows * COLUMNS, count


def main(argv):
    parser = argparse.ArgumentParser(description="XLSX from Python against openpyxl and XlsxWriter.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rows", type=int, default=20000)
    options = parser.parse_args(argv[1:])
    build, rows = os.path.abspath(options.build), options.rows
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(build, "stage", version))
    import orvane.tabrix as t
    try:
        import openpyxl
        import xlsxwriter
    except ImportError:
        sys.path.append(DEBIAN_PACKAGES)
        import openpyxl
        import xlsxwriter

    print("%d cells (%d rows of %d), best of %d rounds; Python %s" % (
        rows * COLUMNS, rows, COLUMNS, ROUNDS, sys.version.split()[0]))
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "tabrix.xlsx")
        timings = {
            "write tabrix": best(write_tabrix, t, ours, rows),
            "  of it, the cells": best(fill_tabrix, t, rows),
            "write openpyxl": best(write_openpyxl, openpyxl, os.path.join(tmp, "openpyxl.xlsx"), rows),
            "write xlsxwriter": best(write_xlsxwriter, xlsxwriter, os.path.join(tmp, "xlsxwriter.xlsx"), rows),
            # Both read the file this module wrote (it holds the formulas' results).
            "read tabrix": best(read_tabrix, t, ours, rows),
            "read openpyxl": best(read_openpyxl, openpyxl, ours, rows),
        }
    for name, seconds in timings.items():
        print("  %-18s %8.3f s" % (name, seconds))
    print("ratios (other / tabrix; above 1: tabrix is faster):")
    print("  write, openpyxl:   %6.2f" % (timings["write openpyxl"] / timings["write tabrix"]))
    print("  write, XlsxWriter: %6.2f" % (timings["write xlsxwriter"] / timings["write tabrix"]))
    print("  read, openpyxl:    %6.2f" % (timings["read openpyxl"] / timings["read tabrix"]))


if __name__ == "__main__":
    main(sys.argv)
