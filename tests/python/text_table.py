"""The table the text tests run each text member of a workbook through: every character that is hard
for a file, set from Python, saved, every XML part parsed with xml.dom.minidom, and read back by the
engine and by openpyxl (the system interpreter's, in a subprocess) as set, or the save refused with
an error naming the item and the character."""

import io
import json
import os
import re
import tempfile
import textwrap
import typing
import zipfile
from xml.dom import minidom

import orvane.tabrix as t

from tests.python.file_support import run_openpyxl


HARD = ["\x01", "\x1f", "\t", "\r", "\n", "\r\n", '"', "'", "<", "&", "]]>", "\U0001F600", "\ufffe", "\x00",
        "_x0041_"]

# What no file holds as it stands; only these may refuse a save.
UNHELD = "\x01\x1f\x00\ufffe\ud800"


def read_script(body):
    """The script of check_text_table for openpyxl: `body` sets `got`, what openpyxl reads of the places
    the texts go, from `wb` (and `cached`, the cells' cached values) for each file."""
    return (
        "import json, sys, warnings\n"
        "import openpyxl\n"
        "warnings.simplefilter('ignore')\n"
        "out = {}\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        wb = openpyxl.load_workbook(path)\n"
        "        cached = openpyxl.load_workbook(path, data_only=True)\n"
        "    except Exception as e:\n"
        "        out[path] = {'load error': '%s: %s' % (type(e).__name__, e)}\n"
        "        continue\n"
        + textwrap.indent(textwrap.dedent(body).strip("\n"), "    ") + "\n"
        "    out[path] = got\n"
        "print(json.dumps(out))\n")


def file_escaped(text):
    """A text as a string type of the file holds it: what XML cannot hold (and CR) as _xHHHH_, and the
    underscore of a literal _xHHHH_ escaped."""
    text = re.sub(r"_(x[0-9A-Fa-f]{4}_)", r"_x005F_\1", text)
    return "".join("_x%04X_" % ord(c) if (ord(c) < 0x20 and c not in "\t\n") or c in "\ufffe\uffff" else c
                   for c in text)


def parse_every_part(test, data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for name in z.namelist():
            if name.endswith((".xml", ".rels", ".vml")):
                try:
                    minidom.parseString(z.read(name))
                except Exception as e:  # noqa: BLE001 - the part named in the failure
                    test.fail("%s is not well-formed: %s" % (name, e))


def reads(get, expected=lambda text: text):
    """The engine's check of a member: `get` of the workbook read back is `expected` of the text set."""
    return lambda test, wb, text: test.assertEqual(get(wb), expected(text))


class Member(typing.NamedTuple):
    name: str
    set: typing.Callable  # (workbook, text)
    check: typing.Optional[typing.Callable]  # (test, workbook read back, text); see reads()
    key: typing.Optional[str]  # what openpyxl reads of it in the read script's output; None: no model of it
    item: str  # words of the error that names the item
    escaped: bool = False  # a string type of the file (or an escaped-string attribute): what XML cannot hold is
    # escaped there, not refused
    seen: typing.Callable = lambda text: text  # what openpyxl reads of the text set
    listed: bool = False  # openpyxl reads a list of values that holds it


def check_text_table(test, members, script):
    """Runs each member with each hard character; `script` (see read_script) reads the files with
    openpyxl."""
    tmp = tempfile.TemporaryDirectory()
    test.addCleanup(tmp.cleanup)
    saved = []  # (member, hard character, path, text set)
    refusals = 0
    for m, member in enumerate(members):
        for h, hard in enumerate(HARD):
            text = "a" + hard + "z"
            wb = t.Workbook()
            try:
                member.set(wb, text)
            except (RuntimeError, ValueError, UnicodeError) as e:
                # Refused by the setter: what the member's rules do not allow.
                test.assertNotIn(hard, "\t\n'&_x0041_\U0001F600", "%s refuses %r: %s" % (member.name, hard, e))
                refusals += 1
                continue
            path = os.path.join(tmp.name, "m%d_h%d.xlsx" % (m, h))
            with test.subTest(member=member.name, hard=hard):
                try:
                    wb.save(path)
                except RuntimeError as e:
                    message = str(e)
                    test.assertIn("holds the character U+", message)
                    test.assertIn(member.item.lower(), message.lower())
                    test.assertIn(os.path.basename(path), message)
                    test.assertTrue(any(c in hard for c in UNHELD), message)
                    if member.escaped:
                        test.assertTrue(any(c in hard for c in "\x00\ud800"), message)
                    test.assertFalse(os.path.exists(path), "a refused save leaves no file")
                    refusals += 1
                    continue
                with open(path, "rb") as f:
                    parse_every_part(test, f.read())
                if member.check:
                    member.check(test, t.Workbook(path), text)
                saved.append((member, hard, path, text))
    # What XML cannot hold is refused in most members (NUL has an escape in the texts of elements).
    test.assertGreater(refusals, len(members) // 2)
    test.assertGreater(len(saved), len(members) * len(HARD) // 2)
    read = json.loads(run_openpyxl(script, *[path for _, _, path, _ in saved]))
    for member, hard, path, text in saved:
        with test.subTest(member=member.name, hard=hard, reader="openpyxl"):
            got = read[path]
            test.assertNotIn("load error", got)
            if member.key is None:
                continue
            value, expected = got.get(member.key), member.seen(text)
            if member.listed and member.escaped:
                test.assertTrue(expected in value or file_escaped(expected) in value, (expected, value))
            elif member.listed:
                test.assertIn(expected, value)
            elif member.escaped:
                # openpyxl decodes few of the string types' escapes: it may read the file's form.
                test.assertIn(value, (expected, file_escaped(expected)))
            else:
                test.assertEqual(value, expected)
