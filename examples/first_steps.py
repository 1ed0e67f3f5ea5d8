"""First steps: build a small workbook from Python, save it as XLSX and CSV, open the XLSX again
and print what it holds.

    scripts/example [folder]      (the files go to the folder given, else to a temporary one)
"""

import datetime
import os
import sys
import tempfile

import orvane.tabrix as tabrix

folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="tabrix-first-steps-")
os.makedirs(folder, exist_ok=True)
xlsx_path = os.path.join(folder, "orders.xlsx")
csv_path = os.path.join(folder, "orders.csv")

# A workbook has one sheet to start with.
wb = tabrix.Workbook()
sheet = wb.worksheets.get(0)
sheet.name = "Orders"
cells = sheet.duvov

# A title over three columns, then a header row.
cells.get("A1").put_value("Orders of the week")
cells.merge(0, 0, 1, 4)
for column, header in enumerate(["Item", "Quantity", "Price", "Ordered"]):
    cells.get(1, column).put_value(header)

# Typed values: text, integers, floats, dates.
orders = [
    ("Green tea", 3, 2.5, datetime.datetime(2024, 3, 1)),
    ("Coffee beans", 2, 4.25, datetime.datetime(2024, 3, 2)),
    ("Honey", 1, 6.0, datetime.datetime(2024, 3, 4)),
]
for row, order in enumerate(orders, start=2):
    for column, value in enumerate(order):
        cells.get(row, column).put_value(value)

# A formula: the engine calculates it, and the file keeps both the formula and its result.
total = cells.get("C6")
total.formula = "=SUMPRODUCT(B3:B5,C3:C5)"
cells.get("A6").put_value("Total")

# Styles: a bold title and header.
bold = wb.create_style()
bold.font.is_bold = True
for name in ("A1", "A2", "B2", "C2", "D2", "A6"):
    cells.get(name).set_style(bold)
# A date shows as a date, in the file too, through its number format.
dates = wb.create_style()
dates.custom = "yyyy-mm-dd"
for row in range(2, 5):
    cells.get(row, 3).set_style(dates)
# Each column as wide as the text its cells show (the merged title is left out).
sheet.auto_fit_columns()

wb.save(xlsx_path)                       # the format follows the extension
wb.save(csv_path, tabrix.SaveFormat.CSV)  # or is named
print("saved", xlsx_path)
print("saved", csv_path)

# Open the XLSX again: the format is told by the content.
info = tabrix.FileFormatUtil.detect_file_format(xlsx_path)
print("detected:", tabrix.FileFormatType(info.file_format_type).name)
again = tabrix.Workbook(xlsx_path)
for index in range(len(again.worksheets)):
    sheet = again.worksheets.get(index)
    print("sheet %r" % sheet.name)
    cells = sheet.duvov
    for row in range(7):
        shown = []
        for column in range(4):
            cell = cells.get(row, column)
            if cell.value is None:
                continue
            value = cell.value
            if isinstance(value, datetime.datetime):
                value = value.date()
            text = "%s=%s" % (cell.name, value if not isinstance(value, str) else repr(value))
            if cell.is_formula:
                text += " (%s)" % cell.formula
            shown.append(text)
        if shown:
            print("  " + ", ".join(shown))
print("title bold:", cells.get("A1").get_style().font.is_bold)
print("merged:", cells.get("B1").is_merged)

with open(csv_path, encoding="utf-8") as f:
    print("CSV:")
    for line in f:
        print("  " + line.rstrip("\r\n"))
