"""Memory per cell of large workbooks, against openpyxl's and XlsxWriter's modes for large files.

    python3.X bench/bench_memory.py [BUILD_DIR] [--cells N] [--mix four|realistic]

The work: N cells (default 1,000,000) written cell by cell and saved as XLSX; then the file opened
and every value read; the same cells loaded from a CSV file (written by Python's csv module); put
and their sheet copied (bytes a cell of the source); put and their rows sorted by the texts of the
third column. The first job only puts the cells: what the workbook holds per cell. The
cells come in rows of one of two mixes:
- four (the default): an integer, a float, a string and a formula multiplying the first two;
- realistic: ten columns, three of texts, five of numbers, a date and a formula (10% of the
  cells): an order text of 19 characters, half of whose cells repeat the one above (each text
  twice), a city of 300 and a category of 500 distinct short texts, a quantity (integer), a price
  and a weight (floats), a `datetime` day with a date style ("yyyy-mm-dd", as a user sets it), an
  id (integer), a rate (float) and a formula multiplying the quantity by the price.
Each job runs in a process of its own with the interpreter it is started with, over the
package tree the build staged for it (BUILD_DIR/stage/python3.X, default BUILD_DIR: build); openpyxl
and XlsxWriter are Debian's, added to the path when the interpreter lacks them. A job reports its
peak resident size less the size it had once its modules were imported, over the number of cells.
"""

import argparse
import csv
import datetime
import json
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"
DATE_FORMAT = "yyyy-mm-dd"
FIRST_DAY = datetime.datetime(2020, 1, 1)


def four_row(r):
    return r, r * 0.25, "item %d" % r, "=A%d*B%d" % (r + 1, r + 1)


def realistic_row(r):
    return ("order %07d, shop" % (r // 2), "city %d" % (r * 7 % 300), "category %d" % (r * 13 % 500),
            r % 50 + 1, (r % 997) * 0.25 + 0.99, r * 0.001 + 0.5, FIRST_DAY + datetime.timedelta(days=r % 1500),
            r + 100000, (r % 89) / 64.0, "=D%d*E%d" % (r + 1, r + 1))


# Each mix: the kind of each column ("number", "text", "date" or "formula") and the values of row r.
MIXES = {
    "four": (("number", "number", "text", "formula"), four_row),
    "realistic": (("text", "text", "text", "number", "number", "number", "date", "number", "number", "formula"),
                  realistic_row),
}


def put_tabrix(t, mix, rows, memory_preference):
    """The cells of the work put into a new workbook, which is returned."""
    kinds, row_values = MIXES[mix]
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    if memory_preference:
        cells.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
    if "date" in kinds:
        dates = wb.create_style()
        dates.custom = DATE_FORMAT
    get = cells.get
    columns = list(enumerate(kinds))
    for r in range(rows):
        for (c, kind), v in zip(columns, row_values(r)):
            cell = get(r, c)
            if kind == "formula":
                cell.formula = v
            else:
                cell.put_value(v)
                if kind == "date":
                    cell.set_style(dates)
    return wb


def write_tabrix(t, mix, path, rows, memory_preference):
    put_tabrix(t, mix, rows, memory_preference).save(path)


def hold_tabrix(t, mix, path, rows):
    """The cells put and held, without a save: what the workbook keeps per cell."""
    put_tabrix(t, mix, rows, False)


def read_tabrix(t, mix, path, rows, memory_preference):
    columns = len(MIXES[mix][0])
    options = t.LoadOptions()
    if memory_preference:
        options.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
    get = t.Workbook(path, options).worksheets.get(0).duvov.get
    count = sum(get(r, c).value is not None for r in range(rows) for c in range(columns))
    assert count == rows * columns, count


def csv_tabrix(t, mix, path, rows):
    """The cells of a CSV file of the mix (written by Python's csv module) loaded."""
    t.Workbook(path, t.LoadOptions(t.LoadFormat.CSV))


def copy_tabrix(t, mix, path, rows):
    """The cells put, and their sheet copied."""
    put_tabrix(t, mix, rows, False).worksheets.add_copy(0)


def sort_tabrix(t, mix, path, rows):
    """The cells put, and their rows sorted by the third column (texts, in another order than the rows')."""
    wb = put_tabrix(t, mix, rows, False)
    sorter = wb.data_sorter
    sorter.key1 = 2
    sorter.sort(wb.worksheets.get(0).duvov, 0, 0, rows - 1, len(MIXES[mix][0]) - 1)


def write_csv(mix, path, rows):
    row_values = MIXES[mix][1]
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        for r in range(rows):
            writer.writerow(row_values(r))


def write_openpyxl(openpyxl, mix, path, rows):
    row_values = MIXES[mix][1]
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet()
    for r in range(rows):
        ws.append(row_values(r))
    wb.save(path)


def read_openpyxl(openpyxl, mix, path, rows):
    columns = len(MIXES[mix][0])
    ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    count = sum(v is not None for row in ws.iter_rows(values_only=True) for v in row)
    assert count == rows * columns, count


def write_xlsxwriter(xlsxwriter, mix, path, rows):
    kinds, row_values = MIXES[mix]
    wb = xlsxwriter.Workbook(path, {"constant_memory": True})
    ws = wb.add_worksheet()
    dates = wb.add_format({"num_format": DATE_FORMAT})
    columns = list(enumerate(kinds))
    for r in range(rows):
        for (c, kind), v in zip(columns, row_values(r)):
            if kind == "number":
                ws.write_number(r, c, v)
            elif kind == "text":
                ws.write_string(r, c, v)
            elif kind == "date":
                ws.write_datetime(r, c, v, dates)
            else:
                ws.write_formula(r, c, v)
    wb.close()


JOBS = [  # name, library, function, its last argument (None: none)
    ("tabrix cells held, no save", "tabrix", hold_tabrix, None),
    ("tabrix write", "tabrix", write_tabrix, False),
    ("tabrix write, memory preference", "tabrix", write_tabrix, True),
    ("openpyxl write_only", "openpyxl", write_openpyxl, None),
    ("XlsxWriter constant_memory", "xlsxwriter", write_xlsxwriter, None),
    ("tabrix read", "tabrix", read_tabrix, False),
    ("tabrix read, memory preference", "tabrix", read_tabrix, True),
    ("openpyxl read_only", "openpyxl", read_openpyxl, None),
    ("tabrix CSV load", "tabrix", csv_tabrix, None),
    ("tabrix sheet copy (a cell: the source's)", "tabrix", copy_tabrix, None),
    ("tabrix sort", "tabrix", sort_tabrix, None),
]


def peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def child(build, mix, index, path, rows):
    """Runs one job in this process; prints its extra peak in bytes as JSON."""
    name, library, fn, extra = JOBS[index]
    sys.path.insert(0, os.path.join(build, "stage", "python%d.%d" % sys.version_info[:2]))
    if library == "tabrix":
        import orvane.tabrix as module
    else:
        try:
            module = __import__(library)
        except ImportError:
            sys.path.append(DEBIAN_PACKAGES)
            module = __import__(library)
    before = peak_kib()
    args = (module, mix, path, rows) + (() if extra is None else (extra,))
    fn(*args)
    print(json.dumps((peak_kib() - before) * 1024))


def main(argv):
    parser = argparse.ArgumentParser(description="Memory per cell of large workbooks.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--cells", type=int, default=1000000)
    parser.add_argument("--mix", choices=sorted(MIXES), default="four")
    parser.add_argument("--job", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--path", help=argparse.SUPPRESS)
    options = parser.parse_args(argv[1:])
    build = os.path.abspath(options.build)
    columns = len(MIXES[options.mix][0])
    rows = options.cells // columns
    if options.job is not None:
        child(build, options.mix, options.job, options.path, rows)
        return
    print("%d cells (%d rows of %d%s); Python %s; peak resident size over the size after imports" % (
        rows * columns, rows, columns, "" if options.mix == "four" else ", the %s mix" % options.mix,
        sys.version.split()[0]))
    with tempfile.TemporaryDirectory() as tmp:
        files = {"tabrix": os.path.join(tmp, "tabrix.xlsx"), "openpyxl": os.path.join(tmp, "openpyxl.xlsx"),
                 "xlsxwriter": os.path.join(tmp, "xlsxwriter.xlsx"), "csv": os.path.join(tmp, "cells.csv")}
        write_csv(options.mix, files["csv"], rows)
        for index, (name, library, fn, preference) in enumerate(JOBS):
            # The readers read the file this module wrote in its default mode (it holds the
            # formulas' results); the streamed one goes to a file of its own.
            if fn in (read_tabrix, read_openpyxl):
                path = files["tabrix"]
            elif fn is csv_tabrix:
                path = files["csv"]
            else:
                path = os.path.join(tmp, "streamed.xlsx") if fn is write_tabrix and preference else files[library]
            out = subprocess.run([sys.executable, os.path.abspath(__file__), build, "--cells", str(options.cells),
                                  "--mix", options.mix, "--job", str(index), "--path", path],
                                 check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout
            extra = json.loads(out.strip().splitlines()[-1])
            print("  %-42s %7.1f MiB %7.1f bytes per cell" % (name, extra / 2 ** 20, extra / (rows * columns)))


if __name__ == "__main__":
    main(sys.argv)
