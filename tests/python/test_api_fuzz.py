"""The API fuzzer (api_fuzz.py) for a bounded number of calls with fixed seeds, in a subprocess
(of the sanitizer build too): only Python exceptions may come out of the calls.

Leaks are not looked for here: objects the fuzzer sets as properties of one another can form
cycles, which the reference counts of the stand-in model never free; the leak tests cover what real
use leaves behind."""

import os
import tempfile
import unittest

from tests.python import support

FUZZER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "api_fuzz.py")
RUNS = [(1, 4000), (7, 9000)]  # seed, calls
# The sanitizer build's options with leak detection off (see above); nothing outside that build.
NO_LEAK_CHECK = {"ASAN_OPTIONS": os.environ["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")} \
    if "ASAN_OPTIONS" in os.environ else {}


class ApiFuzz(unittest.TestCase):
    def test_random_calls_raise_only_python_exceptions(self):
        for seed, calls in RUNS:
            with self.subTest(seed=seed), tempfile.TemporaryDirectory() as folder:
                result = support.run_python("""
                    import os, runpy, sys
                    os.chdir(%r)
                    sys.argv = [%r, "%d", "%d"]
                    runpy.run_path(%r, run_name="__main__")
                """ % (folder, FUZZER, seed, calls, FUZZER), env=NO_LEAK_CHECK, timeout=600)
                last = result.stdout.strip().splitlines()[-1:] or [""]
                self.assertEqual(result.returncode, 0, "seed %d ended at call %s:\n%s"
                                 % (seed, last[0][:300], result.stderr[-3000:]))
                self.assertTrue(last[0].startswith("done: %d calls" % calls), last[0][:300])


if __name__ == "__main__":
    unittest.main()
