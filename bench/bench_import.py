"""Time to import the whole module tree, in fresh processes.

    python3.X bench/bench_import.py [BUILD_DIR] [--rounds N]

Runs `python -c "import orvane.tabrix"` and `python -c pass` in turn, N times each, with the
interpreter it is started with (its real executable, not a launcher in front of it) over the package
tree the build staged for it (BUILD_DIR/stage/python3.X, default BUILD_DIR: build). Interleaving the
two keeps a change of machine load from favouring one side. Prints the best and the median of each
and the import's own part: the best import less the best bare start-up.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_once(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, check=True)
    return time.perf_counter() - start


def main(argv):
    parser = argparse.ArgumentParser(description="Import time of the module tree.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rounds", type=int, default=20)
    options = parser.parse_args(argv[1:])
    stage = os.path.join(os.path.abspath(options.build), "stage", "python%d.%d" % sys.version_info[:2])
    env = dict(os.environ, PYTHONPATH=stage)
    python = os.path.realpath(sys.executable)
    jobs = {"import": [python, "-c", "import orvane.tabrix"], "pass": [python, "-c", "pass"]}
    run_once(jobs["import"], env)  # the first run fills the page cache
    times = {name: [] for name in jobs}
    for _ in range(options.rounds):
        for name, job in jobs.items():
            times[name].append(run_once(job, env))
    print("Python %s, %d rounds of each, interleaved" % (sys.version.split()[0], options.rounds))
    for name in jobs:
        print("  %-8s best %7.1f ms   median %7.1f ms" % (
            name, min(times[name]) * 1e3, statistics.median(times[name]) * 1e3))
    print("  import of the module tree: %.1f ms (best import less best start-up)" % (
        (min(times["import"]) - min(times["pass"])) * 1e3))


if __name__ == "__main__":
    main(sys.argv)
