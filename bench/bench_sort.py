"""What sorting costs: N rows of 3 columns (a number, a text key, the row's number; COLUMNS of
them with more copies of the row's number) sorted by the number and then by the text, beside Python's `sorted()` of the same keys (the key column's values
in a list) at each count, and LibreOffice headless (its Python bridge, python3-uno, run by
/usr/bin/python3) on the same data, and how each time grows from the first count to the last
(`--counts 125000,250000,500000,1000000 --columns 8` goes from 1 to 8 million cells).

    python3.X bench/bench_sort.py [BUILD_DIR] [--counts N,N,...] [--rounds N] [--columns N] [--no-peer]

Each figure is the best of the rounds, each round sorting a sheet filled anew (and `sorted()` a new
list of the keys); LibreOffice sorts
only the largest count (it takes minutes to fill). The exponent between two counts is
log(t2 / t1) / log(n2 / n1): n log n gives a little over 1. A sort reads each line's keys once,
makes them ready for comparing (texts of printable ASCII, tabs and line breaks by the collation's
ranks of their characters, other texts by a collation key made once for each distinct text),
sorts the lines by their first key packed in two integers, and moves each column's cells round in
their blocks as bytes (into new blocks in their new order in one pass where the column has gaps).
It runs over the package tree the build staged for the interpreter it is started with
(BUILD_DIR/stage/python3.X).
"""

import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import counts_and_rounds  # noqa: E402

KEYS = [("a number", 0), ("a text", 1)]


def rows_of(n, columns=3):
    """The bench's data: the same for every program, from one seed."""
    rng = random.Random(20261228)
    return [[rng.random(), "k%08d" % rng.randrange(10 ** 8)] + [float(r)] * (columns - 2) for r in range(n)]


def filled(t, rows):
    wb = t.Workbook()
    cells = wb.worksheets[0].duvov
    chunk = 50000
    for first in range(0, len(rows), chunk):
        part = rows[first:first + chunk]
        cells.create_range(first, 0, len(part), len(part[0])).value = part
    return wb, cells


def python_sorted(rows, key, rounds):
    """The best time of Python's sorted() over the key column's values."""
    best = None
    for _ in range(rounds):
        keys = [r[key] for r in rows]
        start = time.perf_counter()
        sorted(keys)
        spent = time.perf_counter() - start
        best = spent if best is None or spent < best else best
    return best


def exponent(t1, t2, n1, n2):
    return math.log(t2 / t1) / math.log(float(n2) / n1)


def ours(t, rows, key, rounds):
    best = None
    for _ in range(rounds):
        wb, cells = filled(t, rows)
        sorter = wb.data_sorter
        sorter.key1 = key
        start = time.perf_counter()
        sorter.sort(cells, 0, 0, len(rows) - 1, len(rows[0]) - 1)
        spent = time.perf_counter() - start
        best = spent if best is None or spent < best else best
        assert cells.get(0, key).value == min(r[key] for r in rows)
    return best


# Run by /usr/bin/python3 (python3-uno): fills a new sheet from the CSV, sorts A:C by a column,
# prints the seconds the sort took.
PEER = r'''
import csv, sys, time, uno
sys.path.insert(0, sys.argv[5])
from lo_edits import close, connect, prop
csv_path, profile, key, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rows = [(float(a), b, float(c)) for a, b, c in csv.reader(open(csv_path))]
office, _, desktop = connect(profile)
try:
    best = None
    for _ in range(rounds):
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        chunk = 50000
        for first in range(0, len(rows), chunk):
            part = tuple(rows[first:first + chunk])
            sheet.getCellRangeByPosition(0, first, 2, first + len(part) - 1).setDataArray(part)
        area = sheet.getCellRangeByPosition(0, 0, 2, len(rows) - 1)
        field = uno.createUnoStruct("com.sun.star.table.TableSortField")
        field.Field, field.IsAscending, field.IsCaseSensitive = key, True, False
        descriptor = area.createSortDescriptor()
        for p in descriptor:
            if p.Name == "SortFields":
                p.Value = uno.Any("[]com.sun.star.table.TableSortField", (field,))
            elif p.Name == "ContainsHeader":
                p.Value = False
        start = time.perf_counter()
        uno.invoke(area, "sort", (descriptor,))
        spent = time.perf_counter() - start
        best = spent if best is None or spent < best else best
        doc.close(True)
    print(best)
finally:
    close(office, desktop)
'''


def peer(rows, key, rounds):
    """LibreOffice's best time, or None without soffice or python3-uno."""
    if not shutil.which("soffice") or subprocess.run(["/usr/bin/python3", "-c", "import uno"],
                                                     stderr=subprocess.DEVNULL).returncode != 0:
        return None
    with tempfile.TemporaryDirectory(prefix="bench_sort_") as tmp:
        path = os.path.join(tmp, "rows.csv")
        with open(path, "w") as f:
            for a, b, c in rows:
                f.write("%r,%s,%r\n" % (a, b, c))
        script = os.path.join(tmp, "peer.py")
        with open(script, "w") as f:
            f.write(PEER)
        out = subprocess.run(["/usr/bin/python3", script, path, os.path.join(tmp, "profile"), str(key), str(rounds),
                              os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python")],
                             stdout=subprocess.PIPE, universal_newlines=True, timeout=3600)
        return float(out.stdout.strip().splitlines()[-1]) if out.returncode == 0 and out.stdout.strip() else None


def main(argv):
    no_peer = "--no-peer" in argv
    argv = [a for a in argv if a != "--no-peer"]
    columns = 3
    if "--columns" in argv:
        at = argv.index("--columns")
        columns = max(3, int(argv[at + 1]))
        del argv[at:at + 2]
    counts, rounds, t = counts_and_rounds(argv, "What sorting costs, beside LibreOffice.",
                                          "100000,250000,500000,1000000", 2)
    for what, key in KEYS:
        print("Sorting %s key, %d columns:" % (what, columns))
        times, python = [], []
        for n in counts:
            rows = rows_of(n, columns)
            times.append(ours(t, rows, key, rounds))
            python.append(python_sorted(rows, key, rounds))
            line = "  %9d rows: %7.3f s; sorted() of the keys %7.3f s, this sort %.2fx its time" % (
                n, times[-1], python[-1], times[-1] / python[-1])
            if len(times) > 1:
                line += "  (exponent %.2f from %d)" % (exponent(times[-2], times[-1], counts[len(times) - 2], n),
                                                       counts[len(times) - 2])
            print(line)
            sys.stdout.flush()
        if len(counts) > 1:
            print("  from %d to %d rows: exponent %.2f (sorted(): %.2f)" % (
                counts[0], counts[-1], exponent(times[0], times[-1], counts[0], counts[-1]),
                exponent(python[0], python[-1], counts[0], counts[-1])))
        if not no_peer:
            theirs = peer(rows_of(counts[-1]), key, 1) if columns == 3 else None  # its script fills 3
            if theirs is None:
                print("  LibreOffice: not run (no soffice or python3-uno, or not 3 columns)")
            else:
                print("  LibreOffice, %d rows: %7.3f s; this sort takes %.2fx its time" % (
                    counts[-1], theirs, times[-1] / theirs))
        sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv)
