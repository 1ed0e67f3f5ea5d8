"""What custom document properties cost as their count grows: opened from a file, read and added.

    python3.X bench/bench_custom_properties.py [BUILD_DIR] [--counts 10000,1000000] [--rounds N]

Runs with the interpreter it is started with, over the package tree the build staged for it
(BUILD_DIR/stage/python3.X, default BUILD_DIR: build). For each count N, a package made by hand as
Excel writes one, whose docProps/custom.xml holds N properties "p0" ... of the value types in turn
(vt:lpwstr, vt:i4, vt:i8, vt:r8, vt:bool, vt:filetime):
- open: the package opened (`Workbook(path)`);
- read: every property's name and value read from Python in a walk over the collection;
- add: N properties of new names added to a new workbook (`custom_document_properties.add`).
The rounds alternate between the counts; prints the best processor time of each, then the time of
the largest count over the smallest's beside the ratio of the counts: a cost of O(N log N) keeps the
two close.
"""

import os
import sys
import tempfile
import time
import zipfile

from bench_common import counts_and_rounds, print_growth

FMTID = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}"
VALUES = ["<vt:lpwstr>text %d</vt:lpwstr>", "<vt:i4>%d</vt:i4>", "<vt:i8>%d000000000000</vt:i8>", "<vt:r8>%d.25</vt:r8>",
          "<vt:bool>%d</vt:bool>", "<vt:filetime>2024-05-06T07:08:%02dZ</vt:filetime>"]
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def value(i):
    form = VALUES[i % len(VALUES)]
    return form % (i % 2 if "bool" in form else i % 60 if "filetime" in form else i)


def write_package(path, count):
    properties = "".join('<property fmtid="%s" pid="%d" name="p%d">%s</property>' % (FMTID, i + 2, i, value(i))
                         for i in range(count))
    parts = {
        "[Content_Types].xml":
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/docProps/custom.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.custom-properties+xml"/></Types>',
        "_rels/.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
            '<Relationship Id="rId2" Type="%s/custom-properties" Target="docProps/custom.xml"/>'
            '</Relationships>' % (RELS, RELS),
        "xl/workbook.xml":
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="%s">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % RELS,
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % RELS,
        "xl/worksheets/sheet1.xml":
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>',
        "docProps/custom.xml":
            '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" '
            'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">%s</Properties>'
            % properties,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, DECLARATION + text)


def timed(fn, *args):
    # The process's processor time: what the work costs, whatever else the machine runs.
    start = time.process_time()
    result = fn(*args)
    return time.process_time() - start, result


def open_book(t, path, count):
    wb = t.Workbook(path)
    assert len(wb.custom_document_properties) == count
    return wb


def read_values(wb, count):
    read = 0
    for p in wb.custom_document_properties:
        p.name, p.value
        read += 1
    assert read == count


def add_properties(t, count):
    properties = t.Workbook().custom_document_properties
    for i in range(count):
        properties.add("p%d" % i, i)
    assert len(properties) == count


def main(argv):
    counts, rounds, t = counts_and_rounds(argv, "Custom document properties as their count grows.", "10000,1000000", 3)
    print("custom document properties, best of %d rounds; Python %s" % (rounds, sys.version.split()[0]))
    works = ("open", "read", "add")
    times = {count: {work: [] for work in works} for count in counts}
    with tempfile.TemporaryDirectory() as tmp:
        paths = {}
        for count in counts:
            paths[count] = os.path.join(tmp, "properties%d.xlsx" % count)
            write_package(paths[count], count)
        # The rounds alternate between the counts, so that a change of the machine's load falls on both.
        for _ in range(rounds):
            for count in counts:
                seconds, wb = timed(open_book, t, paths[count], count)
                times[count]["open"].append(seconds)
                times[count]["read"].append(timed(read_values, wb, count)[0])
                del wb
                times[count]["add"].append(timed(add_properties, t, count)[0])
    timings = {count: {work: min(times[count][work]) for work in works} for count in counts}
    print_growth("properties", 10, timings, works)


if __name__ == "__main__":
    main(sys.argv)
