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

Then this module alone: the values of those rows put with one `Range.value = rows` beside a
`put_value` loop over the same cells, and the save of as many doubles that need 17 significant
digits (n / 7) beside the save of short ones (n / 4).

Last, CSV beside Python's `csv` module: CSV_ROWS rows of five fields (an integer, a float, two
texts, one of them quoted for its comma, and a date; 200,000 rows by default) opened as a workbook
(the fields converted to numbers, texts and dates) beside `csv.reader` reading every row, and the
workbook saved as CSV beside `csv.writer` writing the same rows from Python's lists, the four in
turn each round; the ratios are csv's time over this module's.
"""

import argparse
import csv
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


def best_interleaved(jobs):
    """The best time of each job (name: (fn, args)), their rounds taken in turn: a loaded machine
    slows each of them alike."""
    times = {name: [] for name in jobs}
    for _ in range(ROUNDS):
        for name, (fn, args) in jobs.items():
            start = time.perf_counter()
            fn(*args)
            times[name].append(time.perf_counter() - start)
    return {name: min(t) for name, t in times.items()}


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


def value_rows(rows):
    """Five values a row (the formula column is a float here): the same cells for both ways of putting them."""
    return [[r, r * 0.25, "item %d" % r, "group %d" % (r % 17), r * 0.5] for r in range(rows)]


def put_loop_tabrix(t, values):
    cells = t.Workbook().worksheets.get(0).duvov
    get = cells.get
    for r, line in enumerate(values):
        for c, v in enumerate(line):
            get(r, c).put_value(v)


def range_value_tabrix(t, values):
    cells = t.Workbook().worksheets.get(0).duvov
    cells.create_range(0, 0, len(values), COLUMNS).value = values


def doubles_tabrix(t, rows, divisor):
    """A workbook of rows of five doubles n / divisor (n counting the cells from 1)."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    cells.create_range(0, 0, rows, COLUMNS).value = [
        [(r * COLUMNS + c + 1) / divisor for c in range(COLUMNS)] for r in range(rows)]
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


def csv_rows(rows):
    return [[r, r * 0.25, "item %d" % r, "group, %d" % (r % 17), "2024-%02d-%02d" % (r % 12 + 1, r % 28 + 1)]
            for r in range(rows)]


def load_csv_tabrix(t, path, rows):
    wb = t.Workbook(path, t.TxtLoadOptions())
    assert wb.worksheets.get(0).duvov.get(rows - 1, 0).value == rows - 1
    return wb


def read_csv_python(path, rows):
    count = 0
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            count += 1
    assert count == rows


def write_csv_python(path, read):
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows(read)


def main(argv):
    parser = argparse.ArgumentParser(description="XLSX from Python against openpyxl and XlsxWriter.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rows", type=int, default=20000)
    parser.add_argument("--csv-rows", type=int, default=200000)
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
        values = value_rows(rows)
        short, exact = doubles_tabrix(t, rows, 4.0), doubles_tabrix(t, rows, 7.0)
        own = {
            "put_value loop": best(put_loop_tabrix, t, values),
            "Range.value": best(range_value_tabrix, t, values),
            "save short doubles": best(short.save, os.path.join(tmp, "short.xlsx")),
            "save 17-digit": best(exact.save, os.path.join(tmp, "exact.xlsx")),
        }
        source = os.path.join(tmp, "source.csv")
        typed = csv_rows(options.csv_rows)
        write_csv_python(source, typed)
        loaded = load_csv_tabrix(t, source, options.csv_rows)
        with_csv = best_interleaved({
            "load tabrix": (load_csv_tabrix, (t, source, options.csv_rows)),
            "csv.reader": (read_csv_python, (source, options.csv_rows)),
            "save tabrix": (loaded.save, (os.path.join(tmp, "saved.csv"), t.SaveFormat.CSV)),
            "csv.writer": (write_csv_python, (os.path.join(tmp, "written.csv"), typed)),
        })
    for name, seconds in timings.items():
        print("  %-18s %8.3f s" % (name, seconds))
    print("ratios (other / tabrix; above 1: tabrix is faster):")
    print("  write, openpyxl:   %6.2f" % (timings["write openpyxl"] / timings["write tabrix"]))
    print("  write, XlsxWriter: %6.2f" % (timings["write xlsxwriter"] / timings["write tabrix"]))
    print("  read, openpyxl:    %6.2f" % (timings["read openpyxl"] / timings["read tabrix"]))
    print("the same %d cells, this module alone:" % (rows * COLUMNS))
    for name, seconds in own.items():
        print("  %-18s %8.3f s" % (name, seconds))
    print("  put_value loop / Range.value:    %6.2f" % (own["put_value loop"] / own["Range.value"]))
    print("  save 17-digit / short doubles:   %6.2f" % (own["save 17-digit"] / own["save short doubles"]))
    print("CSV of %d rows of 5 fields, beside Python's csv module:" % options.csv_rows)
    for name, seconds in with_csv.items():
        print("  %-18s %8.3f s" % (name, seconds))
    print("  load, csv.reader / tabrix:       %6.2f" % (with_csv["csv.reader"] / with_csv["load tabrix"]))
    print("  save, csv.writer / tabrix:       %6.2f" % (with_csv["csv.writer"] / with_csv["save tabrix"]))


if __name__ == "__main__":
    main(sys.argv)
