"""Time to import the whole module tree, in fresh processes.

    python3.X bench/bench_import.py [BUILD_DIR] [--rounds N]

Runs `python -c "import orvane.tabrix"` and `python -c pass` in turn, N times each (default 60), with
the interpreter it is started with (its real executable, not a launcher in front of it) over the
package tree the build staged for it (BUILD_DIR/stage/python3.X, default BUILD_DIR: build). Each
round runs the pair in alternating order, so a change of machine load falls on both sides alike.

How to read it:
- "best" is the fastest import less the fastest bare start-up. It is the figure of a quiet moment
  and the one to hold against a target; on a quiet machine two runs agree within a few ms.
- "paired" is the spread of the per-round difference (import less the bare start-up of the same
  round): its median and quartiles show what the import costs under the load of this run. A wide
  spread (q3 far above the median) means the machine was busy; repeat the run before comparing.
- The import's own time in-process (the `import` statement alone, without start-up and exit) is
  printed beside it, best and median.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
IN_PROCESS = ("import time; t = time.perf_counter(); import orvane.tabrix; "
              "print(time.perf_counter() - t)")


def run_once(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, check=True)
    return time.perf_counter() - start


def quartiles(values):
    """The lower quartile, the median and the upper quartile (linear between ranks)."""
    ordered = sorted(values)

    def rank(fraction):
        position = fraction * (len(ordered) - 1)
        low = int(position)
        high = min(low + 1, len(ordered) - 1)
        return ordered[low] + (ordered[high] - ordered[low]) * (position - low)

    return rank(0.25), rank(0.5), rank(0.75)


def main(argv):
    parser = argparse.ArgumentParser(description="Import time of the module tree.")
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--rounds", type=int, default=60)
    options = parser.parse_args(argv[1:])
    if options.rounds < 1:
        parser.error("--rounds must be at least 1, not %d" % options.rounds)
    stage = os.path.join(os.path.abspath(options.build), "stage", "python%d.%d" % sys.version_info[:2])
    env = dict(os.environ, PYTHONPATH=stage)
    python = os.path.realpath(sys.executable)
    jobs = (("import", [python, "-c", "import orvane.tabrix"]), ("pass", [python, "-c", "pass"]))
    run_once(jobs[0][1], env)  # the first run fills the page cache
    times = {name: [] for name, _ in jobs}
    for round_ in range(options.rounds):
        for name, job in jobs if round_ % 2 == 0 else reversed(jobs):
            times[name].append(run_once(job, env))
    in_process = [float(subprocess.run([python, "-c", IN_PROCESS], env=env, check=True,
                                       stdout=subprocess.PIPE).stdout)
                  for _ in range(max(5, options.rounds // 4))]

    ms = 1e3
    print("Python %s, %d rounds of each, interleaved" % (sys.version.split()[0], options.rounds))
    for name, _ in jobs:
        q1, median, q3 = quartiles(times[name])
        print("  %-8s best %7.1f ms   q1 %7.1f   median %7.1f   q3 %7.1f" % (
            name, min(times[name]) * ms, q1 * ms, median * ms, q3 * ms))
    q1, median, q3 = quartiles([i - p for i, p in zip(times["import"], times["pass"])])
    print("  import of the module tree:")
    print("    best    %6.1f ms (best import less best start-up)" % (
        (min(times["import"]) - min(times["pass"])) * ms))
    print("    paired  %6.1f ms median, quartiles %.1f .. %.1f ms" % (median * ms, q1 * ms, q3 * ms))
    print("    in-process %.1f ms best, %.1f ms median" % (min(in_process) * ms, quartiles(in_process)[1] * ms))


if __name__ == "__main__":
    main(sys.argv)
