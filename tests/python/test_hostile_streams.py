"""A stream without end given to Workbook(stream), and a path to a file without end (a device), read
in a child process whose address space is limited: each is refused at the limit of what a workbook
is read to (lowered by the read_cap test control, so that the test is quick), while the bytes held
stay under 1.5 times the bytes read."""

import os
import unittest

from tests.python.support import run_python

CAP_MB = 192

CHILD = """
import io, resource, sys
import orvane.tabrix as t

class Endless(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        return memoryview(buffer).nbytes  # whatever the buffer holds, without end

def address_space():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024

try:
    t.Workbook(io.BytesIO(b"a,b\\n"))  # whatever opening a stream loads, loaded before the limit
except RuntimeError:
    pass
cap = %d << 20
_, hard = resource.getrlimit(resource.RLIMIT_AS)
resource.setrlimit(resource.RLIMIT_AS, (address_space() + cap * 3 // 2, hard))
try:
    t.Workbook(%s)
except (RuntimeError, MemoryError) as e:
    print(type(e).__name__, e)
"""


@unittest.skipIf("ASAN_OPTIONS" in os.environ, "the sanitizer's shadow memory takes the address space")
class EndlessStream(unittest.TestCase):
    def test_an_endless_source_is_refused_at_the_cap_within_its_memory(self):
        for source, shown in (("Endless()", "the stream"), ("'/dev/zero'", "\"/dev/zero\"")):
            with self.subTest(source=source):
                result = run_python(CHILD % (CAP_MB, source),
                                    env={"ORVANE_STANDIN_CONTROL": "read_cap=%d" % (CAP_MB << 20)})
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("RuntimeError", result.stdout)
                self.assertIn("Cannot open %s: it holds more than %d MB, the most a file opened may hold"
                              % (shown, CAP_MB), result.stdout)

    def test_without_a_cap_the_whole_process_stays_under_the_read_limit(self):
        # The bytes read and the interpreter beside them: 2,048 MB at most, so the source goes first.
        result = run_python("""
            import resource
            import orvane.tabrix as t
            try:
                t.Workbook("/dev/zero")
            except RuntimeError as e:
                print(e.args[0])
            print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
            """, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        message, peak = result.stdout.strip().rsplit("\n", 1)
        self.assertIn('Cannot open "/dev/zero": it holds more than 1920 MB, the most a file opened may hold', message)
        self.assertLess(int(peak), 2048)


if __name__ == "__main__":
    unittest.main()
