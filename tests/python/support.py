"""Helpers shared by the Python tests: the staged package tree and subprocess runs."""

import os
import pathlib
import re
import subprocess
import sys
import textwrap

STAGE = os.environ.get("TABRIX_STAGE") or os.path.dirname(os.path.dirname(__import__("orvane").__file__))
PACKAGE = os.path.join(STAGE, "orvane")
RUNTIME_ROOT = os.path.join(PACKAGE, "runtime")
ASSEMBLY_ROOT = os.path.join(PACKAGE, "assemblies")
WRAPPER_NAME = "liborvane.embed.coreclrwrap.so"
FOLDER_VARIABLES = ("NETCORE_WRAPPER_NETCORE_DIR_orvane", "NETCORE_WRAPPER_ASSEMBLY_DIR_orvane")


def runtime_dir():
    """The staged netcore folder (the one holding the wrapper)."""
    for name in sorted(os.listdir(RUNTIME_ROOT)):
        if os.path.exists(os.path.join(RUNTIME_ROOT, name, WRAPPER_NAME)):
            return os.path.join(RUNTIME_ROOT, name)
    raise RuntimeError("no staged runtime folder under " + RUNTIME_ROOT)


def extension_path():
    for name in os.listdir(PACKAGE):
        if name.startswith("tabrix.") and name.endswith(".so"):
            return os.path.join(PACKAGE, name)
    raise RuntimeError("no staged module under " + PACKAGE)


# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer write when they report.
SANITIZER_REPORT = re.compile(r"^(==\d+==ERROR: \w+Sanitizer|SUMMARY: \w+Sanitizer)|: runtime error: ", re.M)


def run_python(code, env=None, unset=(), timeout=120):
    """Runs `code` in a fresh interpreter of this version; returns the completed process. A sanitizer
    report in it (the sanitizer build) fails the calling test whatever that test expects of the exit
    status or the output."""
    full_env = dict(os.environ)
    for name in ("COREHOST_TRACE", "ORVANE_STANDIN_CONTROL") + FOLDER_VARIABLES + tuple(unset):
        full_env.pop(name, None)
    full_env["PYTHONPATH"] = STAGE
    full_env.update(env or {})
    result = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        env=full_env,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        timeout=timeout,
    )
    # Decoded as is: the host's trace lines end in CR LF.
    result.stdout = result.stdout.decode("utf-8", "replace")
    result.stderr = result.stderr.decode("utf-8", "replace")
    if SANITIZER_REPORT.search(result.stderr):
        raise AssertionError("sanitizer report in a subprocess (exit status %d):\n%s" % (result.returncode,
                                                                                        result.stderr))
    return result


# Imports the extension file directly, without the package's __init__ (which fills the folder variables).
# The package stands in sys.modules as a bare module over its folder, so that the sibling packages the
# module imports first are found without running that __init__ either.
LOAD_DIRECTLY = """
import importlib.machinery, importlib.util, os, sys, types
def load_directly(path):
    if "orvane" not in sys.modules:
        package = types.ModuleType("orvane")
        package.__path__ = [os.path.dirname(path)]
        sys.modules["orvane"] = package
    loader = importlib.machinery.ExtensionFileLoader("orvane.tabrix", path)
    spec = importlib.util.spec_from_file_location("orvane.tabrix", path, loader=loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module
"""


def clr_error(test, call, *args, **kwargs):
    """The text of the RuntimeError a CLR exception of `call` raises."""
    with test.assertRaises(RuntimeError) as caught:
        call(*args, **kwargs)
    return caught.exception.args[0]


# Prints the chain of an import failure: the ImportError text, then each cause's type and text.
REPORT_IMPORT_ERROR = """
def report(error):
    print("IMPORT:", error)
    cause = error.__cause__
    while cause is not None:
        print("CAUSE:", type(cause).__name__, cause)
        cause = cause.__cause__
"""


def soffice_command(profile, *args):
    """A headless LibreOffice run with its own user profile in the folder `profile`: runs that share a
    profile (the interpreters' test runs in parallel) make each other fail at random."""
    return ["soffice", "-env:UserInstallation=" + pathlib.Path(profile).as_uri(), "--headless"] + list(args)
