"""What a save's shared string table costs for texts made to collide, beside random texts.

    python3.X bench/bench_string_flood.py [BUILD_DIR] [--counts 40000,200000] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). For each count N, a sheet of N distinct texts
in one column is saved as XLSX, twice over:
- crafted: the texts share one value of a fixed hash, the polynomial one over base 31 (h = 31*h + c,
  at any width): each text is 18 pairs of "Aa" or "BB", which that hash cannot tell apart, so any
  table keyed by a fixed hash of this kind puts them all in one place;
- random: as many texts of 18 pairs of "Ab" or "Ba", which it tells apart (the same length and
  letters, so that the rest of the save, compression above all, costs the same).
Both are drawn at random from their 2**18 texts.
The rounds alternate between the two; prints the best processor time of each save and crafted over
random. A table whose hash is keyed at random keeps the ratio near 1 (the work's target:
within 2).
"""

import io
import random
import sys
import time

from bench_common import counts_and_rounds

# Pairs of letters whose polynomial hash is the same (31*'A' + 'a' == 31*'B' + 'B'), and pairs whose
# hash differs (31*'A' + 'b' != 31*'B' + 'a'): texts of the one kind collide, of the other they spread,
# and both are alike to the rest of the save (the same length and letters, compressed alike).
CRAFTED, RANDOM = ("Aa", "BB"), ("Ab", "Ba")
PAIR_COUNT = 18  # 2**18 texts of each kind, enough for the largest count


def polynomial_hash(text, bits=64):
    h = 0
    for c in text.encode("utf-8"):
        h = (h * 31 + c) & ((1 << bits) - 1)
    return h


def texts(pairs, count):
    """`count` distinct texts of PAIR_COUNT pairs of `pairs`, drawn at random in a random order."""
    if count > 2 ** PAIR_COUNT:
        raise SystemExit("at most %d texts" % 2 ** PAIR_COUNT)
    draws = random.Random(41).sample(range(2 ** PAIR_COUNT), count)
    return ["".join(pairs[n >> bit & 1] for bit in range(PAIR_COUNT)) for n in draws]


def book(t, texts):
    wb = t.Workbook()
    wb.worksheets.get(0).duvov.import_array(texts, 0, 0, True)
    return wb


def timed_save(t, wb):
    # The process's processor time: what the work costs, whatever else the machine runs.
    stream = io.BytesIO()
    start = time.process_time()
    wb.save(stream, t.SaveFormat.XLSX)
    return time.process_time() - start


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "The save's string table under texts made to collide.", "40000,200000", 3)
    print("the save's shared string table, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    print("  %8s %10s %10s %8s" % ("texts", "crafted", "random", "ratio"))
    for count in counts:
        books = {}
        for kind, pairs in (("crafted", CRAFTED), ("random", RANDOM)):
            made = texts(pairs, count)
            hashes = len({polynomial_hash(text) for text in made})
            assert (hashes == 1) == (kind == "crafted"), "%s texts: %d hashes" % (kind, hashes)
            books[kind] = book(t, made)
        times = {kind: [] for kind in books}
        # The rounds alternate between the two, so that a change of the machine's load falls on both.
        for _ in range(rounds):
            for kind, wb in books.items():
                times[kind].append(timed_save(t, wb))
        best = {kind: min(spent) for kind, spent in times.items()}
        print("  %8d %8.3f s %8.3f s %8.2f" % (count, best["crafted"], best["random"], best["crafted"] / best["random"]))


if __name__ == "__main__":
    main(sys.argv)
