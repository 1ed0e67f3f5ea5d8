"""Opening small packages as Excel writes them, here and with openpyxl, file by file.

    python3.X bench/bench_open_packages.py [BUILD_DIR] [--rounds N] [--copies N]

The set: packages made by hand as Excel writes them (CR LF after each declaration, shared strings,
a styles part, several sheets), of a few cells to a few thousand, one as Excel saves a new workbook
(`excel_book`: a theme part of about 7 KB, its styles, both document property parts, two small sheets), with formulas, rich text, column
ranges, merges, links and long texts, each COPIES times under its own name. Each file is opened
(and, for the second figure, opened and saved) by this module and by openpyxl in turn, each round;
a file's figure is its best round. Prints the total of each, the ratio (openpyxl's time over this
module's: above 1 this module is faster), the files with the lowest ratio and `excel_book`, and first the
fixed cost of one open: the smallest package (one empty sheet) opened 200 times, per open. Runs over the package
tree the build staged for the interpreter it is started with (BUILD_DIR/stage/python3.X); openpyxl
is Debian's (python3-openpyxl).
"""

import argparse
import io
import os
import sys
import tempfile
import time
import zipfile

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

    made.append(("excel_book", excel_book([12, 3])))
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


# A package as Excel writes a new workbook: its theme, styles, both document property parts and the
# sheets' settings beside their cells.
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
SCRIPT_FONTS = (("Jpan", "\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af"), ("Hang", "\ub9d1\uc740 \uace0\ub515"),
                ("Hans", "\u5b8b\u4f53"), ("Hant", "\u65b0\u7d30\u660e\u9ad4"), ("Arab", "Times New Roman"),
                ("Hebr", "Times New Roman"), ("Thai", "Tahoma"), ("Ethi", "Nyala"), ("Beng", "Vrinda"),
                ("Gujr", "Shruti"), ("Khmr", "MoolBoran"), ("Knda", "Tunga"), ("Guru", "Raavi"),
                ("Cans", "Euphemia"), ("Cher", "Plantagenet Cherokee"), ("Yiii", "Microsoft Yi Baiti"),
                ("Tibt", "Microsoft Himalaya"), ("Thaa", "MV Boli"), ("Deva", "Mangal"), ("Telu", "Gautami"),
                ("Taml", "Latha"), ("Syrc", "Estrangelo Edessa"), ("Orya", "Kalinga"), ("Mlym", "Kartika"),
                ("Laoo", "DokChampa"), ("Sinh", "Iskoola Pota"), ("Mong", "Mongolian Baiti"), ("Viet", "Times New Roman"),
                ("Uigh", "Microsoft Uighur"), ("Geor", "Sylfaen"))
SCHEME = (("dk1", '<a:sysClr val="windowText" lastClr="000000"/>'), ("lt1", '<a:sysClr val="window" lastClr="FFFFFF"/>'),
          ("dk2", "1F497D"), ("lt2", "EEECE1"), ("accent1", "4F81BD"), ("accent2", "C0504D"), ("accent3", "9BBB59"),
          ("accent4", "8064A2"), ("accent5", "4BACC6"), ("accent6", "F79646"), ("hlink", "0000FF"), ("folHlink", "800080"))


def theme_part():
    """A theme part of about 7 KB, shaped as Excel's default one."""
    colors = "".join("<a:%s>%s</a:%s>" % (name, value if value.startswith("<") else '<a:srgbClr val="%s"/>' % value, name)
                     for name, value in SCHEME)

    def font(kind, latin):
        scripts = "".join('<a:font script="%s" typeface="%s"/>' % item for item in SCRIPT_FONTS)
        return '<a:%s><a:latin typeface="%s"/><a:ea typeface=""/><a:cs typeface=""/>%s</a:%s>' % (kind, latin, scripts, kind)

    def gradient(stops):
        return ('<a:gradFill rotWithShape="1"><a:gsLst>%s</a:gsLst><a:lin ang="16200000" scaled="1"/></a:gradFill>' % "".join(
            '<a:gs pos="%d"><a:schemeClr val="phClr"><a:tint val="%d"/><a:satMod val="%d"/></a:schemeClr></a:gs>' % stop
            for stop in stops))

    fills = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>' + gradient(
        ((0, 50000, 300000), (35000, 37000, 300000), (100000, 15000, 350000))) + gradient(
        ((0, 100000, 130000), (80000, 100000, 130000), (100000, 94000, 135000)))
    lines = "".join('<a:ln w="%d" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr">'
                    '<a:shade val="95000"/><a:satMod val="105000"/></a:schemeClr></a:solidFill><a:prstDash val="solid"/></a:ln>'
                    % w for w in (9525, 25400, 38100))
    effects = "".join('<a:effectStyle><a:effectLst><a:outerShdw blurRad="40000" dist="%d" dir="5400000" rotWithShape="0">'
                      '<a:srgbClr val="000000"><a:alpha val="%d"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>'
                      % item for item in ((20000, 38000), (23000, 35000), (23000, 35000)))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<a:theme xmlns:a="%s" name="Office Theme">'
            '<a:themeElements><a:clrScheme name="Office">%s</a:clrScheme><a:fontScheme name="Office">%s%s</a:fontScheme>'
            '<a:fmtScheme name="Office"><a:fillStyleLst>%s</a:fillStyleLst><a:lnStyleLst>%s</a:lnStyleLst>'
            '<a:effectStyleLst>%s</a:effectStyleLst><a:bgFillStyleLst>%s</a:bgFillStyleLst></a:fmtScheme></a:themeElements>'
            '<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>' % (
                A, colors, font("majorFont", "Cambria"), font("minorFont", "Calibri"), fills, lines, effects, fills)).encode()


EXCEL_STYLES = (
    '<fonts count="1" x14ac:knownFonts="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/>'
    '<scheme val="minor"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill>'
    '<fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/>'
    '<diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="0"/>'
    '<tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/>')
EXCEL_SHEET = ('<sheetPr><pageSetUpPr fitToPage="0"/></sheetPr><dimension ref="A1:C%d"/><sheetViews><sheetView %sworkbookViewId="0">'
               '<selection activeCell="A1" sqref="A1"/></sheetView></sheetViews>'
               '<sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/>%s'
               '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>')
CORE = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<cp:coreProperties '
        'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
        'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
        'xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        '<dc:creator>Author</dc:creator><cp:lastModifiedBy>Author</cp:lastModifiedBy>'
        '<dcterms:created xsi:type="dcterms:W3CDTF">2024-05-01T10:20:30Z</dcterms:created>'
        '<dcterms:modified xsi:type="dcterms:W3CDTF">2024-05-02T08:00:00Z</dcterms:modified></cp:coreProperties>').encode()
APP = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<Properties '
       'xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" '
       'xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Microsoft Excel</Application>'
       '<DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size="2" baseType="variant">'
       '<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant></vt:vector>'
       '</HeadingPairs><TitlesOfParts><vt:vector size="2" baseType="lpstr"><vt:lpstr>Sheet1</vt:lpstr><vt:lpstr>Sheet2</vt:lpstr>'
       '</vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>'
       '<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0300</AppVersion></Properties>').encode()
X14AC = 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" ' \
        'xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"'


def excel_book(sheet_rows):
    """The bytes of a workbook as Excel saves a new one, of a sheet per entry of `sheet_rows` (its
    rows of a number, a shared string and a date)."""
    from tests.python.file_support import excel_package

    strings = []
    sheets = []
    for i, rows in enumerate(sheet_rows):
        data = []
        for r in range(1, rows + 1):
            strings.append("<t>item %d</t>" % len(strings))
            data.append('<row r="%d" spans="1:3" x14ac:dyDescent="0.25"><c r="A%d"><v>%d</v></c><c r="B%d" t="s"><v>%d</v></c>'
                        '<c r="C%d" s="1"><v>%d</v></c></row>' % (r, r, r, r, len(strings) - 1, r, 45000 + r))
        sheets.append(("Sheet%d" % (i + 1), EXCEL_SHEET % (max(rows, 1), 'tabSelected="1" ' if i == 0 else "",
                                                         "<sheetData>%s</sheetData>" % "".join(data))))
    package = excel_package(
        sheets, strings, styles=EXCEL_STYLES,
        workbook_extra='<fileVersion appName="xl" lastEdited="7" lowestEdited="7" rupBuild="27328"/>'
        '<workbookPr defaultThemeVersion="166925"/><bookViews><workbookView xWindow="-120" yWindow="-120" '
        'windowWidth="29040" windowHeight="15840"/></bookViews>', calc_pr='<calcPr calcId="191029"/>',
        parts={"theme/theme1.xml": ("application/vnd.openxmlformats-officedocument.theme+xml", "theme", theme_part())},
        package_parts={"docProps/core.xml": ("application/vnd.openxmlformats-package.core-properties+xml",
                                             "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                                             CORE),
                       "docProps/app.xml": ("application/vnd.openxmlformats-officedocument.extended-properties+xml",
                                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                            "extended-properties", APP)})
    # The namespace of Excel's extension attributes, declared on the roots as Excel declares it.
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(package)) as src, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for name in src.namelist():
            data = src.read(name)
            for root in (b"<worksheet ", b"<styleSheet "):
                data = data.replace(root, root + X14AC.encode() + b" ", 1)
            dst.writestr(name, data)
    return out.getvalue()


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
        # The fixed cost of one open: the smallest package (one empty sheet) opened again and again.
        smallest = next(path for name, path in files if name == "empty")
        repeat = 200
        fixed = best_interleaved({"tabrix": lambda: [t.Workbook(smallest) for _ in range(repeat)],
                                  "openpyxl": lambda: [openpyxl.load_workbook(smallest) for _ in range(repeat)]},
                                 options.rounds)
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
    print("fixed cost of one open (the empty package, best of %d rounds of %d): tabrix %.3f ms, openpyxl %.3f ms, "
          "ratio %.2f" % (options.rounds, repeat, fixed["tabrix"] * 1000 / repeat, fixed["openpyxl"] * 1000 / repeat,
                          fixed["openpyxl"] / fixed["tabrix"]))
    for label, per_file in figures.items():
        ours_total = sum(v[0] for v in per_file.values())
        theirs_total = sum(v[1] for v in per_file.values())
        print("%s: tabrix %.4f s, openpyxl %.4f s, ratio (openpyxl / tabrix) %.2f" % (
            label, ours_total, theirs_total, theirs_total / ours_total))
        ranked = sorted(per_file.items(), key=lambda item: item[1][1] / item[1][0])
        shown = ranked[:3] + [item for item in ranked[3:] if item[0] == "excel_book"]
        for name, (ours_time, theirs_time) in shown:
            print("  %-14s tabrix %8.2f ms  openpyxl %8.2f ms  ratio %6.2f" % (
                name, ours_time * 1000 / options.copies, theirs_time * 1000 / options.copies, theirs_time / ours_time))
        worst = ranked[0]
        print("  worst: %s (%.2f)" % (worst[0], worst[1][1] / worst[1][0]))


if __name__ == "__main__":
    main(sys.argv)
