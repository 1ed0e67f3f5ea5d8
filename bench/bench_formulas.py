"""Formula calculation against Gnumeric's recalculation of the same files.

    python3.X bench/bench_formulas.py [BUILD_DIR] [--only NAME] [--rounds N] [--gnumeric-rounds N]
                                      [--grid-rows N] [--lookup-rows N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). Each workload is built through the module
and saved as XLSX; the file is opened again and `calculate_formula()` timed twice (the first
finds the order of calculation, the second, with nothing changed, reuses it); the first is the best
of as many fresh opens of the file as there are rounds. The chain workloads
calculate once untimed, then time changing one input and calculating ("first"; the change at the
chain's end reaches one formula, at its start all of them) against Gnumeric's full recalculation. Gnumeric's time is that of
`ssconvert --recalc` less that of the same conversion without it, so its load and save are left
out, each conversion the best of its own rounds (more than the module's: a process run is noisier).
Prints the best of several rounds and the ratio (Gnumeric's time over the module's first;
above 1: the module is faster); a time of Gnumeric's below the noise of two process runs is shown
as such. A grid of more rows (`--grid-rows`) lifts Gnumeric's time further above that noise, and
so do more sorted rows under the approximate lookups (`--lookup-rows`).
Without ssconvert (Debian's gnumeric) only the module's times print.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 3
GNUMERIC_ROUNDS = 5
NOISE = 0.02  # seconds: differences of process times below this are not told apart


def best(fn, rounds=None):
    times = []
    for _ in range(rounds or ROUNDS):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def lookup_table(put, rows):
    """Keys 0, 3, 6, ... in A (sorted), texts in B, numbers in C."""
    for r in range(rows):
        put(r, 0, r * 3)
        put(r, 1, "item %d" % r)
        put(r, 2, r * 0.5)


def exact_lookups(put, formula, n=10000, lookups=1000):
    lookup_table(put, n)
    for i in range(lookups):
        formula(i, 4, "=VLOOKUP(%d,$A$1:$C$%d,3,FALSE)" % ((i * 37 % n) * 3, n))


SORTED_ROWS = 10000


def sorted_lookups(put, formula, lookups=1000):
    n = SORTED_ROWS
    lookup_table(put, n)
    for i in range(lookups):
        key = (i * 37 % n) * 3 + 1
        formula(i, 4, "=VLOOKUP(%d,$A$1:$C$%d,2)" % (key, n))
        formula(i, 5, "=MATCH(%d,$A$1:$A$%d,1)" % (key, n))


def index_match(put, formula, n=10000, lookups=1000):
    lookup_table(put, n)
    for i in range(lookups):
        formula(i, 4, "=INDEX($C$1:$C$%d,MATCH(\"item %d\",$B$1:$B$%d,0))" % (n, i * 7 % n, n))
        formula(i, 5, "=HLOOKUP(%d,$H$1:$Q$2,2,FALSE)" % (i % 10))
    for c in range(10):
        put(0, 7 + c, c)
        put(1, 7 + c, c * 10)


def criteria(put, formula, n=10000, lookups=1000):
    for r in range(n):
        put(r, 0, "group %d" % (r % 50))
        put(r, 1, r)
    for i in range(lookups):
        formula(i, 3, "=COUNTIF($A$1:$A$%d,\"group %d\")" % (n, i % 50))
        formula(i, 4, "=SUMIF($A$1:$A$%d,\"group %d\",$B$1:$B$%d)" % (n, i % 50, n))


def mixed(put, formula, n=100000):
    """A chain, a column of products, a SUM over the column and the exact lookups."""
    put(0, 0, 1)
    for r in range(n):
        put(r, 1, r)
        if r:
            formula(r, 0, "=A%d+1" % r)
        formula(r, 2, "=B%d*2" % (r + 1))
    formula(0, 3, "=SUM(C1:C%d)" % n)
    for i in range(1000):
        formula(i, 5, "=VLOOKUP(%d,$B$1:$C$10000,2,FALSE)" % (i * 7))


def text_index_match(put, formula, n=50000, lookups=10000):
    """Unsorted text keys: the key of row r is a permutation of r."""
    for r in range(n):
        put(r, 0, "key %d" % (r * 7919 % n))
        put(r, 1, r)
    for i in range(lookups):
        formula(i, 3, "=INDEX($B$1:$B$%d,MATCH(\"key %d\",$A$1:$A$%d,0))" % (n, i * 5 % n, n))


GRID_ROWS = 1000


def grid(put, formula, columns=100):
    rows = GRID_ROWS
    """Each cell adds its left and upper neighbours; the first row and column hold 1."""
    for c in range(columns):
        put(0, c, 1)
    for r in range(1, rows):
        put(r, 0, 1)
        for c in range(1, columns):
            formula(r, c, "=%s+%s" % (cell(r, c - 1), cell(r - 1, c)))


def if_and_texts(put, formula, n=50000):
    words = ["alpha", "beta", "gamma", "delta", "Alpha"]
    for r in range(n):
        put(r, 0, words[r % 5])
        put(r, 1, words[r * 3 % 5])
        formula(r, 2, "=IF(AND(A%d=\"alpha\",B%d<>\"beta\"),1,0)" % (r + 1, r + 1))


def two_criteria(put, formula, n=10000, lookups=1000):
    for r in range(n):
        put(r, 0, "group %d" % (r % 50))
        put(r, 1, "kind %d" % (r % 7))
        put(r, 2, r)
    for i in range(lookups):
        formula(i, 4, "=COUNTIFS($A$1:$A$%d,\"group %d\",$B$1:$B$%d,\"kind %d\")" % (n, i % 50, n, i % 7))
        formula(i, 5, "=SUMIFS($C$1:$C$%d,$A$1:$A$%d,\"group %d\",$B$1:$B$%d,\"kind %d\")" % (
            n, n, i % 50, n, i % 7))


CHAIN = 100000


def chain(put, formula, n=CHAIN):
    """A(r) = A(r-1) + B(r): each B is an input of the chain from its row on."""
    put(0, 0, 1)
    for r in range(n):
        put(r, 1, 1)
        if r:
            formula(r, 0, "=A%d+B%d" % (r, r + 1))


def cell(r, c):
    name = ""
    c += 1
    while c:
        c, rest = divmod(c - 1, 26)
        name = chr(65 + rest) + name
    return "%s%d" % (name, r + 1)


def change(row):
    """Puts a new value in B of the row (counting from the end when negative)."""
    def edit(sheet):
        counter = [0]

        def once():
            counter[0] += 1
            sheet.duvov.get(row % CHAIN, 1).put_value(counter[0])
        return once
    return edit


# (name, workload, edit): with an edit, what is timed is the edit and a calculation.
WORKLOADS = [
    ("exact VLOOKUP, 10k rows x 1k", exact_lookups, None),
    ("sorted VLOOKUP+MATCH, %d x 1k", sorted_lookups, None),
    ("INDEX/MATCH+HLOOKUP, 10k x 1k", index_match, None),
    ("COUNTIF+SUMIF, 10k x 1k", criteria, None),
    ("mixed, 201k formulas", mixed, None),
    ("INDEX/MATCH text, 50k x 10k", text_index_match, None),
    ("grid left+up, %d x 100", grid, None),
    ("IF(AND()) over texts, 50k", if_and_texts, None),
    ("COUNTIFS+SUMIFS 2 criteria, 1k", two_criteria, None),
    ("chain 100k, end input changed", chain, change(-1)),
    ("chain 100k, first input changed", chain, change(1)),
]


def build(t, path, workload):
    wb = t.Workbook()
    get = wb.worksheets.get(0).duvov.get

    def put(r, c, v):
        get(r, c).put_value(v)

    def formula(r, c, f):
        get(r, c).formula = f

    workload(put, formula)
    wb.save(path)


def gnumeric_seconds(path, tmp, rounds):
    out = os.path.join(tmp, "out.csv")

    def convert(*extra):
        return lambda: subprocess.run(["ssconvert"] + list(extra) + ["-T", "Gnumeric_stf:stf_csv", path, out],
                                      check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    return best(convert("--recalc"), rounds) - best(convert(), rounds)


def main(argv):
    global ROUNDS, GRID_ROWS, SORTED_ROWS
    parser = argparse.ArgumentParser(description="Formula calculation against Gnumeric's.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--only", help="run the workloads whose name holds this text")
    parser.add_argument("--rounds", type=int, default=ROUNDS, help="rounds of the module's times")
    parser.add_argument("--gnumeric-rounds", type=int, default=GNUMERIC_ROUNDS, help="rounds of each conversion")
    parser.add_argument("--grid-rows", type=int, default=GRID_ROWS, help="rows of the grid workload")
    parser.add_argument("--lookup-rows", type=int, default=SORTED_ROWS,
                        help="sorted rows of the approximate lookups")
    options = parser.parse_args(argv[1:])
    if min(options.rounds, options.gnumeric_rounds, options.grid_rows, options.lookup_rows) < 1:
        parser.error("rounds and rows must be at least 1")
    ROUNDS, GRID_ROWS, SORTED_ROWS = options.rounds, options.grid_rows, options.lookup_rows
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(os.path.abspath(options.build), "stage", version))
    import orvane.tabrix as t

    gnumeric = shutil.which("ssconvert")
    print("best of %d rounds (Gnumeric %d); Python %s; Gnumeric %s" % (
        ROUNDS, options.gnumeric_rounds, sys.version.split()[0], "found" if gnumeric else "not installed"))
    print("  %-32s %10s %10s %10s %8s" % ("workload", "first s", "again s", "gnumeric s", "ratio"))
    with tempfile.TemporaryDirectory() as tmp:
        for name, workload, edit in WORKLOADS:
            if "%d" in name:
                name = name % (GRID_ROWS if workload is grid else SORTED_ROWS)
            if options.only and options.only not in name:
                continue
            path = os.path.join(tmp, "work.xlsx")
            build(t, path, workload)
            first = None
            for _ in range(1 if edit else ROUNDS):
                wb = t.Workbook(path)
                start = time.perf_counter()
                wb.calculate_formula()
                seconds = time.perf_counter() - start
                first = seconds if first is None else min(first, seconds)
            if edit:
                once = edit(wb.worksheets.get(0))

                def changed():
                    once()
                    wb.calculate_formula()
                first = best(changed)
            again = best(wb.calculate_formula)
            line = "  %-32s %10.5f %10.5f" % (name, first, again)
            if gnumeric:
                theirs = gnumeric_seconds(path, tmp, options.gnumeric_rounds)
                if theirs < NOISE:  # below what two runs of a process tell apart
                    line += " %10s %8s" % ("< %.2f" % NOISE, "-")
                else:
                    line += " %10.4f %8.2f" % (theirs, theirs / first)
            print(line)


if __name__ == "__main__":
    main(sys.argv)
