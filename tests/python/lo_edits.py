"""Edits of part of a sheet done by LibreOffice over its Python bridge (run by the system's python3,
which has python3-uno):

    python3 lo_edits.py PROFILE_DIR JOBS_JSON

JOBS_JSON is a list of [source.xlsx, out.xlsx, edits], edits a list of [kind, first_row,
first_column, last_row, last_column] (zero-based) with kind one of "down", "right" (cells
inserted, shifting down or right) and "up", "left" (cells deleted), or "move" with the row and
column the cells move to after them, on the first sheet. Prints a
JSON list: per job, per edit "done" or "refused"; each workbook is saved as XLSX after its edits.

`connect`, `close` and `prop` are the start, stop and property of every script here that drives
LibreOffice (they import this module with its folder on sys.path)."""

import json
import os
import pathlib
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def connect(profile):
    """A headless soffice of its own profile folder: (process, component context, desktop)."""
    pipe = "tabrix_edits_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=" + pathlib.Path(profile).as_uri(), "--headless",
                               "--invisible", "--norestore", "--nologo",
                               "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + 120
    while True:
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except NoConnectException:
            if time.time() > deadline or office.poll() is not None:
                office.kill()
                raise
            time.sleep(0.3)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    return office, ctx, desktop


def paste_dispatcher(ctx):
    """The dispatcher of pastes, with the question a paste over cells holding data asks first (which
    a headless run answers no) turned off."""
    config = ctx.ServiceManager.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider", ctx)
    access = config.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                                (prop("nodepath", "/org.openoffice.Office.Calc/Input"),))
    access.setPropertyValue("ReplaceCellsWarning", False)
    access.commitChanges()
    return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)


def close(office, desktop, timeout=30):
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        office.kill()


def main():
    profile, jobs = sys.argv[1], json.loads(sys.argv[2])
    office, _, desktop = connect(profile)
    outcomes = []
    try:
        for source, out, edits in jobs:
            outcomes.append(run_job(desktop, source, out, edits))
    finally:
        close(office, desktop)
    print(json.dumps(outcomes))


def run_job(desktop, source, out, edits):
    outcome = []
    doc = desktop.loadComponentFromURL(pathlib.Path(source).absolute().as_uri(), "_blank", 0, (prop("Hidden", True),))
    sheet = doc.Sheets.getByIndex(0)
    modes = {"down": "DOWN", "right": "RIGHT", "up": "UP", "left": "LEFT"}
    for kind, r1, c1, r2, c2, *to in edits:
        address = sheet.getCellRangeByPosition(c1, r1, c2, r2).RangeAddress
        try:
            if kind == "move":
                sheet.moveRange(sheet.getCellByPosition(to[1], to[0]).CellAddress, address)
            elif kind in ("down", "right"):
                sheet.insertCells(address, uno.Enum("com.sun.star.sheet.CellInsertMode", modes[kind]))
            else:
                sheet.removeRange(address, uno.Enum("com.sun.star.sheet.CellDeleteMode", modes[kind]))
            outcome.append("done")
        except Exception:  # the bridge raises uno.RuntimeException and its kinds
            outcome.append("refused")
    doc.storeToURL(pathlib.Path(out).absolute().as_uri(), (prop("FilterName", "Calc Office Open XML"),))
    doc.close(True)
    return outcome


if __name__ == "__main__":
    main()
