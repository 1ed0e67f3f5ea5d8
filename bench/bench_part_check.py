"""What the check of the parts the tokenizer reads costs in an open: a sheet part of about 7.8 MB
(numbers, shared strings and a formula column) and a shared strings part of about 1.3 MB.

    python3.X bench/bench_part_check.py [BUILD_DIR] [--counts ROWS,STRINGS] [--rounds N]

Each package is opened in this process in turn, ROUNDS times (default 7); printed: each file's
part sizes and its best open.
"""

import io
import os
import sys
import time
import zipfile

from bench_common import counts_and_rounds

COUNTS = "28000,32000"


def sheet_package(t, rows):
    """A package whose sheet holds `rows` rows of numbers, texts and a formula: as this module saves it."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    for r in range(rows):
        row = str(r + 1)
        for c, column in enumerate("ABCDEF"):
            cells.get(column + row).value = r * 7 + c + 0.25 if c % 2 == 0 else "text %d" % (r % 5000)
        cells.get("G" + row).formula = "=A%s+C%s" % (row, row)
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def strings_package(t, count):
    """A package of `count` distinct shared strings, one to a cell."""
    wb = t.Workbook()
    cells = wb.worksheets.get(0).duvov
    for r in range(count):
        cells.get("A%d" % (r + 1)).value = "shared text number %d" % r
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def part_sizes(content):
    with zipfile.ZipFile(io.BytesIO(content)) as z:
        return {i.filename: i.file_size for i in z.infolist() if i.filename.endswith("sheet1.xml") or "sharedStrings" in i.filename}


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, __doc__, COUNTS, 7)
    files = [("sheet", sheet_package(t, counts[0])), ("shared strings", strings_package(t, counts[1]))]
    best = {name: float("inf") for name, _ in files}
    for _ in range(rounds):
        for name, content in files:
            start = time.perf_counter()
            t.Workbook(io.BytesIO(content))
            best[name] = min(best[name], time.perf_counter() - start)
    for name, content in files:
        sizes = ", ".join("%s %.2f MB" % (part, size / 1e6) for part, size in sorted(part_sizes(content).items()))
        print("%-15s %s: best open %.1f ms" % (name, sizes, best[name] * 1000))


if __name__ == "__main__":
    main(sys.argv)
