"""What the benches that run over counts in rounds share: their options, and the module from the
package tree the build staged for the interpreter they run with."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def counts_and_rounds(argv, description, counts, rounds):
    """(the counts, the rounds, the module orvane.tabrix) from the options BUILD_DIR, --counts and --rounds."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, os.pardir, "build"))
    parser.add_argument("--counts", default=counts)
    parser.add_argument("--rounds", type=int, default=rounds)
    options = parser.parse_args(argv[1:])
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(os.path.abspath(options.build), "stage", version))
    import orvane.tabrix as t

    return [int(c) for c in options.counts.split(",")], options.rounds, t


def print_growth(label, width, timings, works):
    """Prints the best time of each work at each count (`timings`: {count: {work: seconds}}), then the
    largest count's time over the smallest's beside the ratio of the counts."""
    counts = list(timings)
    print("  %*s" % (width, label) + "".join(" %10s" % work for work in works))
    for count, row in timings.items():
        print("  %*d" % (width, count) + "".join(" %8.3f s" % row[work] for work in works))
    small, large = min(counts), max(counts)
    if small != large:
        print("%d %s over %d (the counts' ratio: %.2f):" % (large, label, small, large / small))
        for work in works:
            print("  %-5s %6.2f" % (work, timings[large][work] / timings[small][work]))
