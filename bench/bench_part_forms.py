"""What a part costs to open in the forms XML allows beside its plain UTF-8 form, and what namespace
declarations in scope cost per element.

    python3.X bench/bench_part_forms.py [BUILD_DIR] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). Two jobs, each printed as the best processor
time of its opens over the rounds and its ratio to the plain form, the rounds alternating between
the forms so that a change of the machine's load falls on all of them:
- converted parts: 300,000 shared strings of four letters as UTF-8, as UTF-16 with a byte order mark,
  with CR LF line ends, declared cp437 and in the Strict form (the work's target: each within 3 of
  the UTF-8 part);
- namespace declarations: a sheet of 100,000 cells under one declaration and under 10,000 (the
  target: within 2).
"""

import io
import random
import sys
import time
import zipfile

from bench_common import counts_and_rounds

MAIN = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def saved(t):
    wb = t.Workbook()
    wb.worksheets.get(0).duvov.get("A1").value = "x"
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def repacked(data, part, edit):
    """The package with `part` passed through `edit` (bytes to bytes)."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for name in src.namelist():
            body = src.read(name)
            dst.writestr(name, edit(body) if name == part else body)
    return out.getvalue()


def four_letter_texts(count, length=12):
    """`count` shared string items of random texts over four letters (deflated some 4 times)."""
    rng = random.Random(5)
    letters = bytes(b"abcd"[rng.getrandbits(2)] for _ in range(count * length))
    return b"".join(b"<si><t>" + letters[i:i + length] + b"</t></si>" for i in range(0, len(letters), length))


def converted_parts(t):
    strings = repacked(saved(t), "xl/sharedStrings.xml", lambda body: body.replace(
        b"<si>", four_letter_texts(300000) + b"<si>", 1))
    forms = [
        ("UTF-16 with a byte order mark", lambda body: b"\xff\xfe" + body.decode().replace(
            'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-le")),
        ("CR LF line ends", lambda body: body.replace(b"<si>", b"\r\n<si>")),
        ("declared cp437", lambda body: body.replace(b'encoding="UTF-8"', b'encoding="cp437"')),
        ("the Strict form", lambda body: body.replace(MAIN, b"http://purl.oclc.org/ooxml/spreadsheetml/main")),
    ]
    return [("UTF-8", strings)] + [(name, repacked(strings, "xl/sharedStrings.xml", form)) for name, form in forms]


def declarations(t):
    rows = b"".join(b'<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(2, 100002))

    def sheet(count):
        names = b"".join(b' xmlns:n%d="urn:n%d"' % (i, i) for i in range(count))
        return repacked(saved(t), "xl/worksheets/sheet1.xml", lambda body: body.replace(
            b'xmlns="' + MAIN + b'"', b'xmlns="' + MAIN + b'"' + names, 1).replace(
            b"</sheetData>", rows + b"</sheetData>", 1))
    return [("1 declaration", sheet(1)), ("10,000 declarations", sheet(10000))]


def timed_open(t, data):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    t.Workbook(io.BytesIO(data))
    return time.process_time() - start


def main(argv):
    _, rounds, t = counts_and_rounds(argv, "Parts in other forms beside their plain form.", "0", 3)
    print("opens, best processor time of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    for job, forms in (("converted parts", converted_parts(t)), ("namespace declarations", declarations(t))):
        times = {name: [] for name, _ in forms}
        for _ in range(rounds):
            for name, data in forms:
                times[name].append(timed_open(t, data))
        plain = min(times[forms[0][0]])
        print(job)
        for name, _ in forms:
            best = min(times[name])
            print("  %-30s %8.3f s %8.2f" % (name, best, best / plain))


if __name__ == "__main__":
    main(sys.argv)
