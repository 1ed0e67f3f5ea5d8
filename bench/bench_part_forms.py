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
import os
import sys
import time
import zipfile

from bench_common import counts_and_rounds

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)


def saved(t):
    wb = t.Workbook()
    wb.worksheets.get(0).duvov.get("A1").value = "x"
    out = io.BytesIO()
    wb.save(out, t.SaveFormat.XLSX)
    return out.getvalue()


def converted_parts(t, support):
    strings = support.repacked(saved(t), "xl/sharedStrings.xml", lambda body: body.replace(
        b"<si>", support.four_letter_texts(300000) + b"<si>", 1))
    part = zipfile.ZipFile(io.BytesIO(strings)).read("xl/sharedStrings.xml")
    return [("UTF-8", strings)] + [(name, support.repacked(strings, "xl/sharedStrings.xml", lambda body, form=form: form(part)))
                                   for name, form in support.PART_FORMS]


def declarations(t, support):
    return [("%s declaration%s" % (format(count, ","), "" if count == 1 else "s"),
             support.declared_namespaces(saved(t), count, 100000)) for count in (1, 10000)]


def timed_open(t, data):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    t.Workbook(io.BytesIO(data))
    return time.process_time() - start


def main(argv):
    _, rounds, t = counts_and_rounds(argv, "Parts in other forms beside their plain form.", "0", 3)
    print("opens, best processor time of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    sys.path.insert(0, ROOT)
    from tests.python import file_support

    for job, forms in (("converted parts", converted_parts(t, file_support)),
                       ("namespace declarations", declarations(t, file_support))):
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
