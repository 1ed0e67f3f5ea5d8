"""What a span of columns costs an open: a small file with `<col min="10" max="16384" .../>` beside
the same file without it.

    python3.X bench/bench_column_span.py [BUILD_DIR] [--counts N,N] [--rounds N]

For each count N of cells (100 by default: a file of a few KB), a workbook of N numbers is saved,
and a copy of it has its sheet part given one `<col>` over columns 10 to 16,384 (a width and a
style). Prints the best time of the rounds to open each and their ratio (the target: about 1, a
span costs one entry of the sheet's column settings whatever its length), then the same for an
open and a save. It runs over the package tree the build staged for the interpreter it is started
with (BUILD_DIR/stage/python3.X).
"""

import io
import os
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import counts_and_rounds  # noqa: E402

SPAN = '<cols><col min="10" max="16384" width="20.7109375" style="1" customWidth="1"/></cols>'


def with_span(plain, path):
    """The package `plain` with the span of columns in its sheet part, written to `path`."""
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b"<sheetData>", SPAN.encode() + b"<sheetData>", 1)
            out.writestr(item, data)


def best(fn, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "An open of a span of columns against one without", "100", 20)
    print("best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    print("  %-7s %-14s %9s %12s %12s %8s" % ("cells", "job", "file KB", "plain s", "span s", "ratio"))
    with tempfile.TemporaryDirectory() as tmp:
        for n in counts:
            plain = os.path.join(tmp, "plain.xlsx")
            spanned = os.path.join(tmp, "span.xlsx")
            wb = t.Workbook()
            cells = wb.worksheets.get(0).duvov
            for i in range(n):
                cells.get(i // 10, i % 10).put_value(i)
            style = cells.get(0, 0).get_style()
            style.font.is_bold = True
            cells.get(0, 0).set_style(style)
            wb.save(plain)
            with_span(plain, spanned)
            size = os.path.getsize(spanned) / 1024.0

            def open_save(path):
                t.Workbook(path).save(io.BytesIO(), t.SaveFormat.XLSX)

            for job, fn in (("open", lambda p: t.Workbook(p)), ("open and save", open_save)):
                a = best(lambda: fn(plain), rounds)
                b = best(lambda: fn(spanned), rounds)
                print("  %-7d %-14s %9.1f %12.6f %12.6f %8.2f" % (n, job, size, a, b, b / a))


if __name__ == "__main__":
    main(sys.argv)
