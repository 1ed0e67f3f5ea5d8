"""A workbook of many sheets opened and saved, against openpyxl, on the same file.

    python3.X bench/bench_many_sheets.py [BUILD_DIR] [--sheets N] [--rows N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build); openpyxl is Debian's (python3-openpyxl),
added to the path when the interpreter lacks it.

The file: SHEETS sheets of ROWS rows of eight cells (24 sheets of 5,000 rows: 960,000 cells), written
by this module: numbers, dates, texts repeating across the sheets (one shared string table) and a
formula, in a handful of styles (bold, fills, borders, number formats). Timed: opening it and saving
it again (each alone and together), best of several rounds, with the ratios of openpyxl's
load_workbook and save to this module's.
"""

import argparse
import datetime
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"
ROUNDS = 3
COLUMNS = 8


def best(fn, *args):
    times, result = [], None
    for _ in range(ROUNDS):
        start = time.perf_counter()
        result = fn(*args)
        times.append(time.perf_counter() - start)
    return min(times), result


def make_file(t, pictora, path, sheets, rows):
    wb = t.Workbook()
    books = wb.worksheets
    styles = []
    for i in range(4):
        s = wb.create_style()
        s.font.is_bold = i % 2 == 0
        s.number = [0, 4, 10, 14][i]
        if i >= 2:
            s.set_border(t.BorderType.BOTTOM_BORDER, t.CellBorderType.THIN, pictora.Color.from_argb(0xFF336699))
            s.pattern = t.BackgroundType.SOLID
            s.foreground_color = pictora.Color.from_argb(0xFFFFEECC)
        styles.append(s)
    start = datetime.datetime(2020, 1, 1)
    for n in range(sheets):
        ws = books.get(0) if n == 0 else books.get(books.add())
        ws.name = "Sheet %d" % (n + 1)
        cells = ws.duvov
        cells.create_range(0, 0, rows, COLUMNS - 1).value = [
            [r, r * 0.125, "item %d" % (r % 997), "group %d" % (r % 31), start + datetime.timedelta(days=r % 3000),
             (r * 7919) % 10007 / 13.0, r % 2 == 0] for r in range(rows)]
        for r in range(rows):
            cells.get(r, COLUMNS - 1).formula = "=A%d*B%d" % (r + 1, r + 1)
        for c, s in enumerate(styles):
            cells.create_range(0, c, rows, 1).set_style(s)
    wb.save(path)


def open_tabrix(t, path):
    return t.Workbook(path)


def save_tabrix(wb, path):
    wb.save(path)


def open_openpyxl(openpyxl, path):
    return openpyxl.load_workbook(path)


def save_openpyxl(wb, path):
    wb.save(path)


def main(argv):
    parser = argparse.ArgumentParser(description="A workbook of many sheets opened and saved, against openpyxl.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--sheets", type=int, default=24)
    parser.add_argument("--rows", type=int, default=5000)
    options = parser.parse_args(argv[1:])
    build = os.path.abspath(options.build)
    sys.path.insert(0, os.path.join(build, "stage", "python%d.%d" % sys.version_info[:2]))
    import orvane.tabrix as t
    import orvane.pictora as pictora
    try:
        import openpyxl
    except ImportError:
        sys.path.append(DEBIAN_PACKAGES)
        import openpyxl

    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "many.xlsx")
        make_file(t, pictora, source, options.sheets, options.rows)
        print("%d sheets of %d rows of %d cells (%d cells, %.1f MB), best of %d rounds; Python %s" % (
            options.sheets, options.rows, COLUMNS, options.sheets * options.rows * COLUMNS,
            os.path.getsize(source) / 1e6, ROUNDS, sys.version.split()[0]))
        open_ours, book = best(open_tabrix, t, source)
        save_ours, _ = best(save_tabrix, book, os.path.join(tmp, "tabrix.xlsx"))
        open_theirs, theirs = best(open_openpyxl, openpyxl, source)
        save_theirs, _ = best(save_openpyxl, theirs, os.path.join(tmp, "openpyxl.xlsx"))
    rows = [("open", open_ours, open_theirs), ("save", save_ours, save_theirs),
            ("open and save", open_ours + save_ours, open_theirs + save_theirs)]
    print("  %-14s %10s %10s %8s" % ("", "tabrix", "openpyxl", "ratio"))
    for name, ours, other in rows:
        print("  %-14s %8.3f s %8.3f s %8.2f" % (name, ours, other, other / ours))
    print("(ratio: openpyxl's time over this module's; above 1: this module is faster)")


if __name__ == "__main__":
    main(sys.argv)
