"""What a sheet costs: adding N sheets to a workbook and saving it as XLSX, empty and with one cell
each, and the same work with openpyxl when it is there; then rounds of a sheet added, filled with
50,000 numbers and removed on one workbook, and the resident size after the tenth round and after
the last (what a removed sheet leaves behind).

    python3.X bench/bench_sheets.py [BUILD_DIR] [--sheets N] [--rounds N]

Each job runs in a process of its own with the interpreter it is started with, over the package tree
the build staged for it (BUILD_DIR/stage/python3.X, default BUILD_DIR: build); openpyxl is Debian's,
added to the path when the interpreter lacks it. A job reports the time of the adds, the time of the
save and the growth of the peak resident size over the save, per sheet.
"""

import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"


def peak_kb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def job_tabrix(sheets, one_cell, path):
    import orvane.tabrix as t
    wb = t.Workbook()
    start = time.perf_counter()
    for _ in range(sheets - 1):
        wb.worksheets.add()
    added = time.perf_counter() - start
    if one_cell:
        for i in range(sheets):
            wb.worksheets.get(i).duvov.get(0, 0).put_value(i)
    before = peak_kb()
    start = time.perf_counter()
    wb.save(path, t.SaveFormat.XLSX)
    return added, time.perf_counter() - start, peak_kb() - before


def job_openpyxl(sheets, one_cell, path):
    import openpyxl
    wb = openpyxl.Workbook()
    start = time.perf_counter()
    for _ in range(sheets - 1):
        wb.create_sheet()
    added = time.perf_counter() - start
    if one_cell:
        for ws in wb.worksheets:
            ws.cell(1, 1, 1)
    before = peak_kb()
    start = time.perf_counter()
    wb.save(path)
    return added, time.perf_counter() - start, peak_kb() - before


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2.0 ** 20


ROWS = [[float(r * 5 + c) for c in range(5)] for r in range(10000)]  # 50,000 cells


def round_tabrix(wb):
    sheets = wb.worksheets
    ws = sheets.get(sheets.add())
    ws.duvov.create_range(0, 0, len(ROWS), 5).value = ROWS
    sheets.remove_at(ws.name)


def round_openpyxl(wb):
    ws = wb.create_sheet()
    for row in ROWS:
        ws.append(row)
    wb.remove(ws)


def run_rounds(which, rounds):
    if which == "tabrix":
        import orvane.tabrix as t
        wb, one = t.Workbook(), round_tabrix
    else:
        import openpyxl
        wb, one = openpyxl.Workbook(), round_openpyxl
    start = time.perf_counter()
    for k in range(rounds):
        one(wb)
        if k == 9:
            tenth = resident_mb()
    print(json.dumps({"tenth_mb": tenth, "last_mb": resident_mb(), "round_ms": (time.perf_counter() - start) / rounds * 1e3}))


def run_job(args):
    if args.job.startswith("rounds:"):
        _, which, rounds = args.job.split(":")
        run_rounds(which, int(rounds))
        return
    which, sheets, one_cell = args.job.split(":")
    sheets = int(sheets)
    with tempfile.TemporaryDirectory() as folder:
        job = job_tabrix if which == "tabrix" else job_openpyxl
        added, saved, grew = job(sheets, one_cell == "1", os.path.join(folder, "book.xlsx"))
    print(json.dumps({"add_us": added / sheets * 1e6, "save_us": saved / sheets * 1e6, "save_kb": grew / sheets}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--sheets", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=1000)
    parser.add_argument("--job")
    args = parser.parse_args()
    if args.job:
        run_job(args)
        return
    stage = os.path.abspath(os.path.join(args.build, "stage", "python%d.%d" % sys.version_info[:2]))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([stage, DEBIAN_PACKAGES]))
    print("%d sheets, per sheet:" % args.sheets)
    print("%-24s %10s %10s %12s" % ("job", "add (us)", "save (us)", "save (KB)"))
    for which in ("tabrix", "openpyxl"):
        for one_cell in ("0", "1"):
            job = "%s:%d:%s" % (which, args.sheets, one_cell)
            out = subprocess.run([sys.executable, os.path.abspath(__file__), args.build, "--job", job], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
            name = "%s, %s" % (which, "one cell" if one_cell == "1" else "empty")
            if out.returncode != 0:
                print("%-24s failed: %s" % (name, out.stderr.strip().splitlines()[-1:]))
                continue
            r = json.loads(out.stdout)
            print("%-24s %10.1f %10.1f %12.1f" % (name, r["add_us"], r["save_us"], r["save_kb"]))
    print("\n%d rounds of a sheet added, filled with 50,000 numbers and removed:" % args.rounds)
    print("%-24s %14s %14s %12s" % ("job", "round 10 (MB)", "last (MB)", "round (ms)"))
    for which in ("tabrix", "openpyxl"):
        out = subprocess.run([sys.executable, os.path.abspath(__file__), args.build, "--job",
                              "rounds:%s:%d" % (which, max(args.rounds, 10))], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        if out.returncode != 0:
            print("%-24s failed: %s" % (which, out.stderr.strip().splitlines()[-1:]))
            continue
        r = json.loads(out.stdout)
        print("%-24s %14.1f %14.1f %12.2f" % (which, r["tenth_mb"], r["last_mb"], r["round_ms"]))


if __name__ == "__main__":
    main()
