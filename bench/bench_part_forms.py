"""What a part costs to open in the forms XML allows beside its plain UTF-8 form, and what namespace
declarations in scope cost per element.

    python3.X bench/bench_part_forms.py [BUILD_DIR] [--counts N,...] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). Each open runs in a child process of its own,
which prints its processor time and its peak resident memory. Printed for each form: the best time over the rounds and its ratio to the plain form,
and the highest peak and its ratio, the rounds alternating between the forms so that a change of the
machine's load falls on all of them. Three jobs:
- converted parts: N shared strings of twelve letters out of four (--counts, default 300,000: an
  8 MB part; 3,600,000 make it 100 MB) as UTF-8, as UTF-16 with a byte order mark, with CR LF line
  ends, declared cp437, declared TSCII and in the Strict form (the work's target: each within 3 of
  the UTF-8 part);
- namespace declarations: a sheet of 100,000 cells under one declaration, under 10,000 and under
  100,000 (the target: within 2 of one, whatever the count);
- comments: the sheet of 100,000 cells under one declaration with a comment after each row (the
  target: within 2);
- combining pairs: N/10 shared strings of six kana that each combine with a mark, in UTF-8 and in
  EUC-JISX0213, whose converter holds each pair until the next character (the target: within 3 in
  time and in memory);
- attributes: 8,000 elements of 256 attributes each (the most a tag may hold) in a part of its own,
  beside the same attributes one to an element (the target: within 3).
"""

import io
import os
import subprocess
import sys
import tempfile
import zipfile

from bench_common import counts_and_rounds

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)

# Opens the package at argv[1] and prints the processor time the open took and the process's peak
# resident memory in kB (VmHWM: of this program's own address space, which a fork's accounting is not).
CHILD = """
import sys, time
sys.path.insert(0, sys.argv[2])
import orvane.tabrix as t
start = time.process_time()
t.Workbook(sys.argv[1])
seconds = time.process_time() - start
with open("/proc/self/status") as status:
    print(seconds, next(line.split()[1] for line in status if line.startswith("VmHWM:")))
"""


def saved(t):
    wb = t.Workbook()
    wb.worksheets.get(0).duvov.get("A1").value = "x"
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def converted_parts(t, support, count):
    strings = support.repacked(saved(t), "xl/sharedStrings.xml", lambda body: body.replace(
        b"<si>", support.four_letter_texts(count) + b"<si>", 1))
    part = zipfile.ZipFile(io.BytesIO(strings)).read("xl/sharedStrings.xml")
    yield "UTF-8", strings
    for name, form in support.PART_FORMS:
        yield name, support.repacked(strings, "xl/sharedStrings.xml", lambda body: form(part))


def declarations(t, support):
    for count in (1, 10000, 100000):
        yield ("%s declaration%s" % (format(count, ","), "" if count == 1 else "s"),
               support.declared_namespaces(saved(t), count, 100000))


def comments(t, support):
    plain = support.declared_namespaces(saved(t), 1, 100000)
    yield "without comments", plain
    yield "a comment after each row", support.repacked(
        plain, "xl/worksheets/sheet1.xml", lambda body: body.replace(b"</row>", b"</row><!-- a row -->"))


def combining_pairs(t, support, count):
    items = "".join("<si><t>%s</t></si>" % ("\u304b\u309a" * 6) for _ in range(count // 10))
    strings = support.repacked(saved(t), "xl/sharedStrings.xml", lambda body: body.replace(
        b"<si>", items.encode() + b"<si>", 1))
    part = zipfile.ZipFile(io.BytesIO(strings)).read("xl/sharedStrings.xml")
    yield "UTF-8", strings
    yield "EUC-JISX0213", support.repacked(strings, "xl/sharedStrings.xml", lambda body: part.decode().replace(
        'encoding="UTF-8"', 'encoding="EUC-JISX0213"', 1).encode("euc_jisx0213"))


def attributes(t):
    names = ['a%d="%d"' % (i, i) for i in range(256)]
    for name, element in (("one attribute an element", "".join("<e %s/>" % a for a in names)),
                          ("256 attributes an element", "<e %s/>" % " ".join(names))):
        out = io.BytesIO()
        with zipfile.ZipFile(io.BytesIO(saved(t))) as src, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
            for item in src.namelist():
                dst.writestr(item, src.read(item))
            dst.writestr("customXml/item1.xml", "<items>%s</items>" % (element * 8000))
        yield name, out.getvalue()


def child_open(path, stage):
    """(processor time, peak resident MB) of an open of the package at `path` in a child process."""
    seconds, peak = subprocess.run([sys.executable, "-c", CHILD, path, stage], stdout=subprocess.PIPE,
                                   check=True).stdout.split()
    return float(seconds), int(peak) / 1024.0


def run(job, forms, rounds, stage, folder):
    paths = []
    for i, (name, data) in enumerate(forms):
        path = os.path.join(folder, "form%d.xlsx" % i)
        with open(path, "wb") as f:
            f.write(data)
        paths.append((name, path))
    times = {name: [] for name, _ in paths}
    peaks = {name: [] for name, _ in paths}
    for _ in range(rounds):
        for name, path in paths:
            seconds, peak = child_open(path, stage)
            times[name].append(seconds)
            peaks[name].append(peak)
    plain = paths[0][0]
    print(job)
    print("  %-30s %10s %6s %10s %6s" % ("", "time", "ratio", "peak", "ratio"))
    for name, _ in paths:
        best, peak = min(times[name]), max(peaks[name])
        print("  %-30s %8.3f s %6.2f %7.0f MB %6.2f" % (name, best, best / min(times[plain]), peak, peak / max(peaks[plain])))


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "Parts in other forms beside their plain form.", "300000", 3)
    stage = os.path.dirname(os.path.dirname(os.path.abspath(t.__file__)))
    print("opens in child processes, best processor time and highest peak of %d rounds; Python %s"
          % (rounds, sys.version.split()[0]))
    sys.path.insert(0, ROOT)
    from tests.python import file_support

    with tempfile.TemporaryDirectory() as folder:
        for count in counts:
            run("converted parts: %s shared strings" % format(count, ","),
                list(converted_parts(t, file_support, count)), rounds, stage, folder)
        run("namespace declarations: 100,000 cells", list(declarations(t, file_support)), rounds, stage, folder)
        run("comments: 100,000 cells", list(comments(t, file_support)), rounds, stage, folder)
        for count in counts:
            run("combining pairs: %s shared strings" % format(count // 10, ","),
                list(combining_pairs(t, file_support, count)), rounds, stage, folder)
        run("attributes: 2,048,000 in a part", list(attributes(t)), rounds, stage, folder)


if __name__ == "__main__":
    main(sys.argv)
