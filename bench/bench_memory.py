"""Memory per cell of large workbooks, against openpyxl's and XlsxWriter's modes for large files.

    python3.X bench/bench_memory.py [BUILD_DIR] [--cells N]

The work: N cells (default 1,000,000) in rows of four, an integer, a float, a string and a formula
multiplying the first two, written cell by cell and saved as XLSX; then the file opened and every
value read. The first job only puts the cells: what the workbook holds per cell. Each job runs in a process of its own with the interpreter it is started with, over the
package tree the build staged for it (BUILD_DIR/stage/python3.X, default BUILD_DIR: build); openpyxl
and XlsxWriter are Debian's, added to the path when the interpreter lacks them. A job reports its
peak resident size less the size it had once its modules were imported, over the number of cells.
"""

import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"
COLUMNS = 4


def row_values(r):
    return r, r * 0.25, "item %d" % r, "=A%d*B%d" % (r + 1, r + 1)


def put_tabrix(t, rows, memory_preference):
    """The cells of the work put into a new workbook, which is returned."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    if memory_preference:
        cells.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
    get = cells.get
    for r in range(rows):
        a, b, c, f = row_values(r)
        get(r, 0).put_value(a)
        get(r, 1).put_value(b)
        get(r, 2).put_value(c)
        get(r, 3).formula = f
    return wb


def write_tabrix(t, path, rows, memory_preference):
    put_tabrix(t, rows, memory_preference).save(path)


def hold_tabrix(t, path, rows):
    """The cells put and held, without a save: what the workbook keeps per cell."""
    put_tabrix(t, rows, False)


def read_tabrix(t, path, rows, memory_preference):
    options = t.LoadOptions()
    if memory_preference:
        options.memory_setting = t.MemorySetting.MEMORY_PREFERENCE
    get = t.Workbook(path, options).worksheets.get(0).duvov.get
    count = sum(get(r, c).value is not None for r in range(rows) for c in range(COLUMNS))
    assert count == rows * COLUMNS, count


def write_openpyxl(openpyxl, path, rows):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet()
    for r in range(rows):
        ws.append(row_values(r))
    wb.save(path)


def read_openpyxl(openpyxl, path, rows):
    ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    count = sum(v is not None for row in ws.iter_rows(values_only=True) for v in row)
    assert count == rows * COLUMNS, count


def write_xlsxwriter(xlsxwriter, path, rows):
    wb = xlsxwriter.Workbook(path, {"constant_memory": True})
    ws = wb.add_worksheet()
    for r in range(rows):
        a, b, c, f = row_values(r)
        ws.write_number(r, 0, a)
        ws.write_number(r, 1, b)
        ws.write_string(r, 2, c)
        ws.write_formula(r, 3, f)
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
]


def peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def child(build, index, path, rows):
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
    args = (module, path, rows) + (() if extra is None else (extra,))
    fn(*args)
    print(json.dumps((peak_kib() - before) * 1024))


def main(argv):
    parser = argparse.ArgumentParser(description="Memory per cell of large workbooks.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--cells", type=int, default=1000000)
    parser.add_argument("--job", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--path", help=argparse.SUPPRESS)
    options = parser.parse_args(argv[1:])
    build = os.path.abspath(options.build)
    rows = options.cells // COLUMNS
    if options.job is not None:
        child(build, options.job, options.path, rows)
        return
    print("%d cells (%d rows of %d); Python %s; peak resident size over the size after imports" % (
        rows * COLUMNS, rows, COLUMNS, sys.version.split()[0]))
    with tempfile.TemporaryDirectory() as tmp:
        files = {"tabrix": os.path.join(tmp, "tabrix.xlsx"), "openpyxl": os.path.join(tmp, "openpyxl.xlsx"),
                 "xlsxwriter": os.path.join(tmp, "xlsxwriter.xlsx")}
        for index, (name, library, fn, preference) in enumerate(JOBS):
            # The readers read the file this module wrote in its default mode (it holds the
            # formulas' results); the streamed one goes to a file of its own.
            if fn in (read_tabrix, read_openpyxl):
                path = files["tabrix"]
            else:
                path = os.path.join(tmp, "streamed.xlsx") if fn is write_tabrix and preference else files[library]
            out = subprocess.run([sys.executable, os.path.abspath(__file__), build, "--cells", str(options.cells),
                                  "--job", str(index), "--path", path],
                                 check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout
            extra = json.loads(out.strip().splitlines()[-1])
            print("  %-34s %7.1f MiB %7.1f bytes per cell" % (name, extra / 2 ** 20, extra / (rows * COLUMNS)))


if __name__ == "__main__":
    main(sys.argv)
