"""The staging target of this interpreter builds every file of its package tree, so that building that
one target (what scripts/example does on a fresh clone) gives an importable tree, never a half one."""

import os
import shutil
import subprocess
import sys
import unittest

from tests.python.support import STAGE

BUILD = os.path.dirname(os.path.dirname(STAGE))
NINJA = shutil.which("ninja")


@unittest.skipUnless(NINJA and os.path.exists(os.path.join(BUILD, "build.ninja")),
                     "needs the Ninja build tree the stage belongs to")
class StagingTarget(unittest.TestCase):
    def ninja(self, *args):
        return subprocess.run([NINJA, "-C", BUILD, "-t"] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, universal_newlines=True, check=True).stdout.splitlines()

    def test_stage_target_depends_on_every_staged_file(self):
        target = "stage_py%d%d" % sys.version_info[:2]
        inputs = set(self.ninja("inputs", target))
        # Files of the build: what some build step writes, named as the build names them.
        built = {line.split(":")[0] for line in self.ninja("targets", "all")}
        missing = []
        for folder, _, names in os.walk(STAGE):
            for name in names:
                path = os.path.relpath(os.path.join(folder, name), BUILD)
                if path in built:
                    ok = path in inputs
                else:
                    # Copied by the staging step itself: what it copies must be one of its inputs.
                    ok = any(os.path.basename(i) == name for i in inputs)
                if not ok and "__pycache__" not in path:
                    missing.append(path)
        self.assertEqual(sorted(missing), [], "staged files that %s does not build" % target)


if __name__ == "__main__":
    unittest.main()
