"""Opening small packages as Excel writes them, here and with openpyxl, file by file.

    python3.X bench/bench_open_packages.py [BUILD_DIR] [--rounds N] [--copies N]

The set: packages made by hand as Excel writes them (CR LF after each declaration, shared strings,
a styles part, several sheets), of a few cells to a few thousand, with formulas, rich text, column
ranges, merges, links and long texts, each COPIES times under its own name. Each file is opened
(and, for the second figure, opened and saved) by this module and by openpyxl in turn, each round;
a file's figure is its best round. Prints the total of each, the ratio (openpyxl's time over this
module's: above 1 this module is faster) and the files with the lowest ratio. Runs over the package
tree the build staged for the interpreter it is started with (BUILD_DIR/stage/python3.X); openpyxl
is Debian's (python3-openpyxl).
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, os.pardir)
DEBIAN_PACKAGES = "/usr/lib/python3/dist-packages"

STYLES = (
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>'
    '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>'
    '<font><b/><sz val="11"/><color rgb="FFFF0000"/><name val="Calibri"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="14" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>')


def column_name(c):
    name = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        name = chr(65 + rem) + name
    return name


def grid(rows, columns, strings, formulas=False, rich=False):
    """A sheet's <sheetData> of rows x columns: numbers, shared strings (indexes into `strings`,
    which grows) and, when asked, a formula column."""
    out = ["<sheetData>"]
    for r in range(1, rows + 1):
        cells = []
        for c in range(columns):
            ref = "%s%d" % (column_name(c), r)
            if c % 3 == 1:
                strings.append("<t>text %d</t>" % (r * columns + c) if not rich or r % 5 else
                               '<r><t>rich </t></r><r><rPr><b/></rPr><t xml:space="preserve">%d</t></r>' % r)
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, len(strings) - 1))
            elif c % 3 == 2 and formulas:
                cells.append('<c r="%s" s="1"><f>A%d*2</f><v>%d</v></c>' % (ref, r, r * 2))
            else:
                cells.append('<c r="%s" s="%d"><v>%s</v></c>' % (ref, 2 if c == 0 and r % 7 == 0 else 0, r * 0.5 + c))
        out.append('<row r="%d" spans="1:%d">%s</row>' % (r, columns, "".join(cells)))
    out.append("</sheetData>")
    return "".join(out)


def package_set():
    """(name, bytes) of the set's packages."""
    sys.path.insert(0, ROOT)
    from tests.python.file_support import excel_package

    made = []

    def add(name, sheets, strings):
        made.append((name, excel_package(sheets, strings, styles=STYLES)))

    add("empty", [("Sheet1", "<sheetData/>")], [])
    strings = []
    add("few_cells", [("Sheet1", grid(3, 3, strings))], strings)
    strings = []
    add("hundred_rows", [("Sheet1", grid(100, 6, strings, formulas=True))], strings)
    strings = []
    add("thousand_rows", [("Data", grid(1000, 8, strings, formulas=True))], strings)
    strings = []
    add("rich_text", [("Sheet1", grid(400, 4, strings, rich=True))], strings)
    strings = []
    add("many_sheets", [("S%d" % i, grid(20, 5, strings)) for i in range(12)], strings)
    strings = []
    add("column_ranges", [("Sheet1", '<sheetFormatPr defaultRowHeight="15"/><cols>'
                           '<col min="1" max="3" width="12.7" customWidth="1"/>'
                           '<col min="10" max="16384" width="9" style="2" customWidth="1"/></cols>'
                           + grid(30, 4, strings))], strings)
    strings = []
    add("merges_links", [("Sheet1", grid(200, 4, strings) + '<mergeCells count="20">%s</mergeCells>' % "".join(
        '<mergeCell ref="E%d:F%d"/>' % (r, r) for r in range(1, 21)) + '<hyperlinks>%s</hyperlinks>' % "".join(
        '<hyperlink ref="A%d" location="Sheet1!B%d" display="go"/>' % (r, r) for r in range(1, 21)))], strings)
    strings = ["<t>%s</t>" % ("long text %d " % i * 400) for i in range(50)]
    add("long_strings", [("Sheet1", "<sheetData>%s</sheetData>" % "".join(
        '<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (i + 1, i + 1, i) for i in range(50)))], strings)
    return made


def best_interleaved(jobs, rounds):
    times = {name: [] for name in jobs}
    for _ in range(rounds):
        for name, fn in jobs.items():
            start = time.perf_counter()
            fn()
            times[name].append(time.perf_counter() - start)
    return {name: min(t) for name, t in times.items()}


def main(argv):
    parser = argparse.ArgumentParser(description="Opening small Excel-like packages against openpyxl.")
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--copies", type=int, default=3)
    options = parser.parse_args(argv[1:])
    version = "python%d.%d" % sys.version_info[:2]
    sys.path.insert(0, os.path.join(os.path.abspath(options.build), "stage", version))
    import orvane.tabrix as t
    try:
        import openpyxl
    except ImportError:
        sys.path.append(DEBIAN_PACKAGES)
        import openpyxl

    with tempfile.TemporaryDirectory() as tmp:
        files = []
        for name, data in package_set():
            for copy in range(options.copies):
                path = os.path.join(tmp, "%s_%d.xlsx" % (name, copy))
                with open(path, "wb") as f:
                    f.write(data)
                files.append((name, path))
        saved = os.path.join(tmp, "saved.xlsx")
        figures = {}
        for label, ours, theirs in (
                ("open", lambda p: t.Workbook(p), lambda p: openpyxl.load_workbook(p)),
                ("open + save", lambda p: t.Workbook(p).save(saved), lambda p: openpyxl.load_workbook(p).save(saved))):
            per_file = {}
            for name, path in files:
                got = best_interleaved({"tabrix": lambda: ours(path), "openpyxl": lambda: theirs(path)},
                                       options.rounds)
                kept = per_file.setdefault(name, [0.0, 0.0])
                kept[0] += got["tabrix"]
                kept[1] += got["openpyxl"]
            figures[label] = per_file
    print("%d packages (%d kinds, %d copies), best of %d rounds; Python %s" % (
        len(files), len(files) // options.copies, options.copies, options.rounds, sys.version.split()[0]))
    for label, per_file in figures.items():
        ours_total = sum(v[0] for v in per_file.values())
        theirs_total = sum(v[1] for v in per_file.values())
        print("%s: tabrix %.4f s, openpyxl %.4f s, ratio (openpyxl / tabrix) %.2f" % (
            label, ours_total, theirs_total, theirs_total / ours_total))
        ranked = sorted(per_file.items(), key=lambda item: item[1][1] / item[1][0])
        for name, (ours_time, theirs_time) in ranked[:3]:
            print("  %-14s tabrix %8.2f ms  openpyxl %8.2f ms  ratio %6.2f" % (
                name, ours_time * 1000 / options.copies, theirs_time * 1000 / options.copies, theirs_time / ours_time))
        worst = ranked[0]
        print("  worst: %s (%.2f)" % (worst[0], worst[1][1] / worst[1][0]))


if __name__ == "__main__":
    main(sys.argv)
