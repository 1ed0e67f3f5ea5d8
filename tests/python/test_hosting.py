"""Loading the .NET runtime through the wrapper library, in fresh interpreters."""

import os
import shutil
import tempfile
import unittest

from tests.python import support


class HostingTestCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tabrix-hosting-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.log = os.path.join(self.tmp, "hosting.log")

    def control(self, *directives):
        return {"ORVANE_STANDIN_CONTROL": ";".join(("log=" + self.log,) + directives)}

    def log_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def run_ok(self, code, env=None, **kwargs):
        result = support.run_python(code, env=env, **kwargs)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def make_runtime_root(self, versions_with_wrapper, versions_without=()):
        """A runtime root with netcore folders, copies of the staged runtime where asked."""
        root = os.path.join(self.tmp, "runtimes")
        for version in versions_with_wrapper:
            shutil.copytree(support.runtime_dir(), os.path.join(root, "netcore" + version))
        for version in versions_without:
            os.makedirs(os.path.join(root, "netcore" + version))
        return root

    @staticmethod
    def traced(stdout, prefix):
        """Value of the trace line `prefix: '<value>'` (lines end in CR LF)."""
        for line in stdout.split("\r\n"):
            if line.startswith(prefix + ": '"):
                return line[len(prefix) + 3:-1]
        raise AssertionError("no trace line %r in %r" % (prefix, stdout))


class LoadThroughWrapper(HostingTestCase):
    def test_first_loader_creates_domain_and_shuts_down_at_exit(self):
        self.run_ok("import orvane.tabrix", env=self.control())
        lines = self.log_lines()
        runtime = support.runtime_dir()
        assemblies = os.path.join(support.ASSEMBLY_ROOT, "tabrix")
        folders = assemblies + ":" + runtime
        self.assertEqual(lines[0], "wrap_load " + os.path.join(runtime, "libcoreclr.so"))
        self.assertTrue(lines[1].startswith("initialize exe="), lines)
        self.assertTrue(lines[1].endswith(" domain=OrvaneCLRHostDomain properties=5"), lines)
        self.assertEqual(lines[2:7], [
            "property TRUSTED_PLATFORM_ASSEMBLIES=",
            "property APP_PATHS=" + folders,
            "property APP_NI_PATHS=" + folders,
            "property NATIVE_DLL_SEARCH_DIRECTORIES=" + folders,
            "property AppDomainCompatSwitch=UseLatestBehaviorWhenTFMNotSpecified",
        ])
        self.assertEqual(lines[-2:], ["wrap_shutdown", "shutdown"])

    def test_attach_to_wrapper_a_sibling_loaded(self):
        code = """
            import ctypes, os, sys
            runtime = os.environ["RUNTIME"]
            wrap = ctypes.CDLL(os.path.join(runtime, "liborvane.embed.coreclrwrap.so"), mode=ctypes.RTLD_GLOBAL)
            assert wrap.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode())
            keys = (ctypes.c_char_p * 1)(b"APP_PATHS")
            values = (ctypes.c_char_p * 1)(os.environ["ASSEMBLIES"].encode())
            assert wrap.coreclr_wrap_initialize(sys.executable.encode(), b"SiblingDomain", 1, keys, values) == 0
            import orvane.tabrix
            print("imported")
        """
        env = self.control()
        env.update(RUNTIME=support.runtime_dir(), ASSEMBLIES=os.path.join(support.ASSEMBLY_ROOT, "tabrix"),
                   COREHOST_TRACE="1")
        result = self.run_ok(code, env=env)
        self.assertIn("Using existed module...", result.stdout)
        self.assertNotIn("Loading2:", result.stdout)
        self.assertNotIn("Creating default AppDomain", result.stdout)
        self.assertNotIn("Shutdowning", result.stdout)
        lines = self.log_lines()
        self.assertEqual(sum(line.startswith("wrap_load") for line in lines), 1)
        self.assertEqual([line for line in lines if line.startswith("initialize")][0].split(" domain=")[1],
                         "SiblingDomain properties=1")
        self.assertNotIn("wrap_shutdown", lines)

    def test_trace_off_prints_nothing(self):
        for value in (None, "0", "abc", "-1"):
            env = {} if value is None else {"COREHOST_TRACE": value}
            result = self.run_ok("import orvane.tabrix", env=env)
            self.assertEqual(result.stdout, "", value)

    def test_trace_on_lines_end_in_crlf(self):
        result = self.run_ok("import orvane.tabrix", env={"COREHOST_TRACE": "2"})
        self.assertTrue(result.stdout.startswith("CLR host tracing enabled\r\nInitializing .NET Core host...\r\n"))
        self.assertIn("Default AppDomain ready.\r\n", result.stdout)
        self.assertTrue(result.stdout.endswith(".NET Core host is down: 0\r\n"), result.stdout[-200:])


class FolderChoice(HostingTestCase):
    def run_traced(self, env, unset=()):
        code = support.LOAD_DIRECTLY + support.REPORT_IMPORT_ERROR + """
try:
    load_directly(%r)
    print("LOADED")
except ImportError as error:
    report(error)
""" % support.extension_path()
        env = dict(env, COREHOST_TRACE="1")
        return self.run_ok(code, env=env, unset=unset)

    def test_highest_runtime_folder_holding_the_wrapper(self):
        root = self.make_runtime_root(["3.1", "6.0"])
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root,
                                  "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": support.ASSEMBLY_ROOT})
        self.assertIn("LOADED", result.stdout)
        self.assertEqual(self.traced(result.stdout, "NETCORE_DIR"), os.path.join(root, "netcore6.0"))

    def test_lower_folder_when_only_it_holds_the_wrapper(self):
        root = self.make_runtime_root(["3.1"], ["6.0"])
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root,
                                  "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": support.ASSEMBLY_ROOT})
        self.assertEqual(self.traced(result.stdout, "NETCORE_DIR"), os.path.join(root, "netcore3.1"))

    def test_executable_folder_when_no_runtime_folder_holds_the_wrapper(self):
        root = self.make_runtime_root([], ["3.1", "6.0"])
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root})
        exe_dir = self.traced(result.stdout, "NETCORE_DIR")
        self.assertEqual(exe_dir, os.path.dirname(os.path.realpath(self.executable())))
        # No wrapper there: the runtime start-up step fails and the interpreter goes on.
        self.assertIn("IMPORT: One or more errors occurred while loading the module 'orvane.tabrix' (-1007)",
                      result.stdout)
        self.assertIn("CAUSE: TypeError DynamicLibrary::load", result.stdout)

    def test_empty_variables_count_as_unset(self):
        root = self.make_runtime_root(["6.0"])
        netcore = os.path.join(root, "netcore6.0")
        # An empty netcore variable falls back to the executable folder.
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": ""})
        exe_dir = os.path.dirname(os.path.realpath(self.executable()))
        self.assertEqual(self.traced(result.stdout, "NETCORE_DIR"), exe_dir)
        self.assertEqual(self.traced(result.stdout, "PRODUCT_ASSEMBLY_DIR"), exe_dir)
        # An empty assembly variable: the executable folder, then the netcore folder.
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root,
                                  "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": ""})
        self.assertEqual(self.traced(result.stdout, "PRODUCT_ASSEMBLY_DIR"), exe_dir + ":" + netcore)

    def test_assembly_root_without_subfolders_and_no_duplicate_netcore_folder(self):
        root = self.make_runtime_root(["6.0"])
        netcore = os.path.join(root, "netcore6.0")
        empty = os.path.join(self.tmp, "no-subfolders")
        os.makedirs(empty)
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root,
                                  "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": empty})
        self.assertEqual(self.traced(result.stdout, "PRODUCT_ASSEMBLY_DIR"), netcore)
        # The runtime root itself as the assembly root lists the netcore folder once.
        result = self.run_traced({"NETCORE_WRAPPER_NETCORE_DIR_orvane": root,
                                  "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane": root})
        self.assertEqual(self.traced(result.stdout, "PRODUCT_ASSEMBLY_DIR"), netcore)

    @staticmethod
    def executable():
        import sys
        return sys.executable


class StartupFailures(HostingTestCase):
    CODE = support.REPORT_IMPORT_ERROR + """
for attempt in (1, 2):
    try:
        import orvane.tabrix
        print("LOADED")
    except ImportError as error:
        report(error)
print("ALIVE")
"""

    def check(self, directive, causes):
        result = self.run_ok(self.CODE, env=self.control(directive))
        out = result.stdout.splitlines()
        self.assertEqual(out[0], "IMPORT: One or more errors occurred while loading the module 'orvane.tabrix' (-1007)")
        self.assertEqual(out[1], causes[0])
        self.assertEqual(out[-1], "ALIVE")
        return out

    def test_wrapper_cannot_load_runtime(self):
        out = self.check("fail_load", ["CAUSE: TypeError init coreclr wap"])
        # A second attempt finds a half-loaded host and does not use it.
        self.assertEqual(out[2:4], ["IMPORT: One or more errors occurred while loading the module "
                                    "'orvane.tabrix' (-1007)", "CAUSE: TypeError CLR Host is not ready"])

    def test_domain_creation_status_in_hex(self):
        for status, text in (("-5", "0xfffffffb"), ("0x80004005", "0x80004005"), ("17", "0x11")):
            self.check("fail_init=" + status,
                       ["CAUSE: TypeError coreclr_initialize failed - status:" + text])

    def test_failed_start_is_not_shut_down(self):
        self.run_ok(self.CODE, env=self.control("fail_init=-5"))
        self.assertNotIn("wrap_shutdown", self.log_lines())


class PackageFolders(unittest.TestCase):
    CODE = """
import os, orvane
print(os.environ["NETCORE_WRAPPER_NETCORE_DIR_orvane"])
print(os.environ["NETCORE_WRAPPER_ASSEMBLY_DIR_orvane"])
"""

    def test_bundled_folders_when_unset_or_empty(self):
        for env in ({}, {name: "" for name in support.FOLDER_VARIABLES}):
            result = support.run_python(self.CODE, env=env)
            self.assertEqual(result.stdout.splitlines(), [support.RUNTIME_ROOT, support.ASSEMBLY_ROOT])

    def test_user_values_are_kept(self):
        env = {support.FOLDER_VARIABLES[0]: "/mine/rt", support.FOLDER_VARIABLES[1]: "/mine/asm"}
        result = support.run_python(self.CODE, env=env)
        self.assertEqual(result.stdout.splitlines(), ["/mine/rt", "/mine/asm"])


if __name__ == "__main__":
    unittest.main()
