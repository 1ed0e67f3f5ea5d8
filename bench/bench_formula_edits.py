"""What an edit after a calculation costs, beside hyperformula 3.5.0 on the same books.

    python3.X bench/bench_formula_edits.py [BUILD_DIR] [--rows N] [--rounds N] [--edits N]

Two books of N rows (50,000 by default): "numbers", an input in A and four formulas a row
(`=An*2`, `=Bn+An`, `=Cn-An`, `=Dn/2`) with `=SUM(E1:EN)` beside them (4N + 1 formulas), and
"texts", a text in A and four text formulas a row (`=An&"-"`, `=UPPER(Bn)`, `=LEFT(Cn,4)&An`,
`=CONCATENATE(Dn,"!")`). Each book is built in memory and calculated in full; then are timed, each
followed by a calculation (`calculate_formula()`; hyperformula calculates as it is told of the
edit): the first input changed after that full calculation, a later input changed (the median of
the next edits), the first formula set in an empty cell (`=En&"?"` or `=En+1` in G) and a later one, a formula changed
(B given another) and a formula cleared (C), a row inserted and deleted (at rows far apart) and a
column inserted and deleted (B, before every formula), each the median of `--edits` edits on rows far
apart. Last, the book saved as the module saves a new one (asking to be calculated when opened) and
opened again: the first read of a value after the open, which calculates every formula, beside the
full calculation (hyperformula opens no file: its column is empty there).
Each engine runs in a process of its own, round after round in turn; every figure is the median of
the rounds, with hyperformula's time over this module's (above 1: the module is faster).

hyperformula comes from npm into BUILD_DIR/bench-node (installed there on the first run by `npm ci
--ignore-scripts` of bench/peers/package-lock.json, which pins each package by its hash); it is never a dependency of the
module. Without node and npm only the module's times print. It runs over the package tree the build
staged for the interpreter it is started with (BUILD_DIR/stage/python3.X).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HYPERFORMULA = "hyperformula@3.5.0"

# Per book: the input of row n (0-based), the formulas of row n (1-based r) in B to E, the formula
# set in G, the formula B is changed to, and the formula beside the rows.
BOOKS = {
    "numbers": {
        "input": "number",
        "row": ["=A{r}*2", "=B{r}+A{r}", "=C{r}-A{r}", "=D{r}/2"],
        "set": "=E{r}+1",
        "change": "=A{r}*3",
        "total": "=SUM(E1:E{rows})",
    },
    "texts": {
        "input": "text",
        "row": ['=A{r}&"-"', "=UPPER(B{r})", "=LEFT(C{r},4)&A{r}", '=CONCATENATE(D{r},"!")'],
        "set": '=E{r}&"?"',
        "change": '=A{r}&"+"',
        "total": None,
    },
}
JOBS = [
    ("full calculation", "full"),
    ("first input change", "first"),
    ("later input change", "later"),
    ("first formula set", "first_set"),
    ("formula set", "set"),
    ("formula changed", "change"),
    ("formula cleared", "clear"),
    ("row inserted", "insert_row"),
    ("row deleted", "delete_row"),
    ("column inserted", "insert_column"),
    ("column deleted", "delete_column"),
    ("first read after open", "open_read"),
]
# The jobs whose time is also printed over the module's full calculation.
OVER_FULL = ("first", "open_read")


def input_value(book, n, k=0):
    return "key %d %d" % (n * 7919 % 100003, k) if BOOKS[book]["input"] == "text" else n + k * 0.5


def edit_rows(rows, edits):
    """Rows far apart, none the first (which holds the total)."""
    return [1 + (i * 7919) % (rows - 1) for i in range(edits)]


def run_module(build, book, rows, edits):
    """The module's times (seconds) of each job, in this process."""
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(os.path.abspath(build), "stage", version))
    import orvane.tabrix as t

    spec = BOOKS[book]
    wb = t.Workbook()
    get = wb.worksheets.get(0).duvov.get
    for n in range(rows):
        get(n, 0).put_value(input_value(book, n))
        for c, f in enumerate(spec["row"]):
            get(n, 1 + c).formula = f.format(r=n + 1)
    if spec["total"]:
        get(0, 5).formula = spec["total"].format(rows=rows)
    times = {}

    def timed(edit):
        start = time.perf_counter()
        edit()
        wb.calculate_formula()
        return time.perf_counter() - start

    start = time.perf_counter()
    wb.calculate_formula()
    times["full"] = time.perf_counter() - start
    at = edit_rows(rows, edits + 1)
    times["first"] = timed(lambda: get(at[0], 0).put_value(input_value(book, at[0], 1)))
    times["later"] = statistics.median(timed(lambda: get(n, 0).put_value(input_value(book, n, 2))) for n in at[1:])
    times["first_set"] = timed(lambda: setattr(get(at[0], 6), "formula", spec["set"].format(r=at[0] + 1)))
    times["set"] = statistics.median(timed(lambda: setattr(get(n, 6), "formula", spec["set"].format(r=n + 1)))
                                     for n in at[1:])
    times["change"] = statistics.median(timed(lambda: setattr(get(n, 1), "formula", spec["change"].format(r=n + 1)))
                                        for n in at[1:])
    times["clear"] = statistics.median(timed(lambda: get(n, 2).put_value(None)) for n in at[1:])
    cells = wb.worksheets.get(0).duvov
    for what, insert, delete in (("row", lambda n: cells.insert_rows(n, 1), lambda n: cells.delete_rows(n, 1)),
                                 ("column", lambda n: cells.insert_columns(1, 1),
                                  lambda n: cells.delete_columns(1, 1, True))):
        inserted, deleted = [], []
        for n in at[1:]:
            inserted.append(timed(lambda: insert(n)))
            deleted.append(timed(lambda: delete(n)))
        times["insert_" + what] = statistics.median(inserted)
        times["delete_" + what] = statistics.median(deleted)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "book.xlsx")
        wb.save(path)
        opened = t.Workbook(path)
        start = time.perf_counter()
        opened.worksheets.get(0).duvov.get(rows - 1, 4).value
        times["open_read"] = time.perf_counter() - start
    return times


def node_dir(build):
    return os.path.join(os.path.abspath(build), "bench-node")


def install_hyperformula(build):
    """True when hyperformula is under the build folder (installed there when missing).

    It is installed by `npm ci` from bench/peers/package-lock.json, so each package is the version
    pinned there and npm refuses one whose bytes do not match the lock's integrity hash; no
    package's install scripts are run."""
    where = node_dir(build)
    if os.path.isdir(os.path.join(where, "node_modules", "hyperformula")):
        return True
    if not shutil.which("node") or not shutil.which("npm"):
        return False
    os.makedirs(where, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(HERE, "peers", name), os.path.join(where, name))
    subprocess.run(["npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund", "--prefix", where],
                   check=True, stdout=subprocess.DEVNULL)
    return True


def child(argv, env=None):
    out = subprocess.run(argv, check=True, stdout=subprocess.PIPE, universal_newlines=True, env=env).stdout
    return json.loads(out.strip().splitlines()[-1])


def main(argv):
    parser = argparse.ArgumentParser(description="Edits after a calculation, beside hyperformula.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rows", type=int, default=50000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--edits", type=int, default=20)
    parser.add_argument("--engine", help=argparse.SUPPRESS)  # a child process: "module"
    parser.add_argument("--book", help=argparse.SUPPRESS)
    options = parser.parse_args(argv[1:])
    if min(options.rows, options.rounds, options.edits) < 2:
        parser.error("rows, rounds and edits must be at least 2")
    if options.engine:
        print(json.dumps(run_module(options.build, options.book, options.rows, options.edits)))
        return
    hyperformula = install_hyperformula(options.build)
    env = dict(os.environ, NODE_PATH=os.path.join(node_dir(options.build), "node_modules"))
    print("medians of %d rounds, %d rows, %d edits; Python %s; hyperformula %s" % (
        options.rounds, options.rows, options.edits, sys.version.split()[0],
        HYPERFORMULA.split("@")[1] if hyperformula else "not installed"))
    print("  %-8s %-22s %12s %14s %8s %10s" % ("book", "job", "module ms", "hyperformula", "ratio", "over full"))
    for book in BOOKS:
        ours, theirs = [], []
        for _ in range(options.rounds):
            ours.append(child([sys.executable, os.path.abspath(__file__), options.build, "--engine", "module",
                               "--book", book, "--rows", str(options.rows), "--edits", str(options.edits)]))
            if hyperformula:
                theirs.append(child(["node", os.path.join(HERE, "bench_formula_edits.js"), json.dumps(BOOKS[book]),
                                     str(options.rows), str(options.edits)], env))
        full = statistics.median(r["full"] for r in ours) * 1000
        for name, job in JOBS:
            mine = statistics.median(r[job] for r in ours) * 1000
            line = "  %-8s %-22s %12.4f" % (book, name, mine)
            if theirs and theirs[0].get(job) is not None:
                other = statistics.median(r[job] for r in theirs) * 1000
                line += " %14.4f %8.2f" % (other, other / mine)
            else:  # hyperformula calculates as it builds, and opens no file
                line += " %14s %8s" % ("-", "-")
            if job in OVER_FULL:
                line += " %10.2f" % (mine / full)
            print(line)


if __name__ == "__main__":
    main(sys.argv)
