"""Every text parameter of the engine-backed types, given texts the engine refuses.

    python text_sweep.py

The types come from api/engine.lst; an object of each is reached from a new Workbook (through
argument-free properties, the first elements of collections and the few calls below that fill
them). Each method overload and writable property taking a String is called once per hostile text
in each String position, the other arguments plain values of their kinds. A call must return or
raise a Python exception; each is printed before it is made, so the last line of a run that died
names the call. Prints "reached: ..." and "unreached: ..." (full names) and "done: N calls" last.
"""

import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "codegen"))

import apidesc  # noqa: E402
import orvane.tabrix as t  # noqa: E402

HOSTILE = [("surrogate", "x\ud800"), ("long", "x" * 70000), ("nul", "a\x00b")]


def is_text(kind):
    return kind.cat == "scalar" and kind.name == "String"


def fill(wb):
    """Calls that give the collections of a new workbook an element each."""
    ws = wb.worksheets[0]
    steps = [
        lambda: ws.duvov.get("A1").put_value("v"),
        lambda: wb.worksheets.names.add("Nm"),
        lambda: ws.hyperlinks.add("B2", 1, 1, "http://example.com/"),
        lambda: ws.comments.add("C3"),
        lambda: ws.validations.add(t.CellArea.create_cell_area("A1", "A2")),
        lambda: ws.conditional_formattings.add(),
        lambda: ws.conditional_formattings[0].add_area(t.CellArea.create_cell_area("A1", "A2")),
        lambda: ws.conditional_formattings[0].add_condition(t.FormatConditionType.EXPRESSION),
        lambda: ws.cell_watches.add("A1"),
        lambda: ws.allow_edit_ranges.add("r", 0, 0, 1, 1),
        lambda: wb.custom_document_properties.add("p", "v"),
        lambda: ws.auto_filter.set_range(0, 0, 3),
        lambda: ws.auto_filter.custom(0, t.FilterOperatorType.EQUAL, "x"),
        lambda: wb.worksheets.external_links.add("book.xlsx", ["S"]),
        lambda: wb.worksheets.threaded_comment_authors.add("me", "", ""),
        lambda: ws.comments.add_threaded_comment("D4", "note", wb.worksheets.threaded_comment_authors[0]),
        lambda: ws.duvov.create_range("A1:B2"),
        lambda: ws.duvov.rows[0],
        lambda: ws.duvov.columns[0],
        lambda: ws.auto_filter.filter_columns[0].filter,
        lambda: ws.auto_filter.filter_top10(1, True, False, 5),
        lambda: wb.worksheets.create_union_range("A1:B2,C3", 0),
        lambda: wb.worksheets.names[0].get_referred_areas(False),
    ]
    made = []
    for step in steps:
        try:
            made.append(step())
        except Exception as e:  # a step the API shapes otherwise: its objects stay unreached
            print("fill: %s" % e, flush=True)
    return made


class Sweep(object):
    def __init__(self):
        self.api = apidesc.load(os.path.join(REPO, "api"))
        self.by_python_name = dict((ty.tp_name, ty) for ty in self.api.types.values())
        self.engine = set(apidesc.engine_types(self.api))
        self.reached = {}  # full name -> an object
        self.calls = 0

    def api_type(self, obj):
        return self.by_python_name.get("%s.%s" % (type(obj).__module__, type(obj).__name__))

    def python_type(self, ty):
        module = t
        for part in ty.module.split(".")[2:]:
            module = getattr(module, part)
        return getattr(module, ty.name)

    def chain(self, ty):
        while ty is not None:
            yield ty
            ty = self.api.types.get(ty.base) if ty.base else None

    def reach(self, roots):
        queue = list(roots)
        while queue:
            obj = queue.pop(0)
            ty = self.api_type(obj)
            if ty is None or ty.full_name in self.reached:
                continue
            self.reached[ty.full_name] = obj
            for base in self.chain(ty):
                for p in base.properties:
                    if p.kind.cat == "bound" and p.kind.name in ("class", "interface"):
                        try:
                            queue.append(getattr(obj, p.python_name))
                        except Exception:
                            pass
            try:
                queue.append(obj[0])
            except Exception:
                pass

    def plain(self, kind):
        """A value of `kind` a call is likely to take."""
        if kind.cat == "scalar":
            return {"Boolean": False, "String": "A1", "Single": 1.0, "Double": 1.0,
                    "Char": "a"}.get(kind.name, 0 if kind.name != "DateTime" else None)
        if kind.cat == "bound" and kind.name == "enum":
            ty = self.api.types[kind.ref]
            python_type = self.python_type(ty)
            return getattr(python_type, ty.members[0].python_name) if ty.members else 0
        if kind.cat == "bound":
            return self.reached.get(kind.ref)
        if kind.cat == "array":
            return []
        if kind.cat == "object":
            return "A1"
        return None

    def call(self, label, fn):
        self.calls += 1
        print("%d %s" % (self.calls, label), flush=True)
        try:
            fn()
        except Exception:
            pass

    def run(self):
        wb = t.Workbook()
        made = fill(wb)
        # And one object of each engine type made by a constructor without arguments.
        for full in sorted(self.engine):
            try:
                made.append(self.python_type(self.api.types[full])())
            except Exception:
                pass
        self.reach([wb] + [m for m in made if m is not None])
        for full in sorted(self.engine):
            ty = self.api.types[full]
            python_type = self.python_type(ty)
            # An abstract type's members on an object of a type derived from it.
            obj = next((o for f, o in sorted(self.reached.items())
                        if any(b.full_name == full for b in self.chain(self.api.types[f]))), None)
            groups = [("%s()" % ty.name, python_type, ty.ctors)]
            for m in ty.methods:
                target = python_type if m.static else obj
                if m.python_name != "dispose" and target is not None:
                    groups.append(("%s.%s" % (ty.name, m.python_name), getattr(target, m.python_name), m.overloads))
            for label, fn, overloads in groups:
                for o in overloads:
                    for at, p in enumerate(o.params):
                        if is_text(p.kind):
                            for what, text in HOSTILE:
                                args = [self.plain(q.kind) for q in o.params]
                                args[at] = text
                                self.call("%s(%s #%d)" % (label, what, at), lambda: fn(*args))
            for p in ty.properties + ty.static_properties:
                target = python_type if p.static else obj
                if p.writable and is_text(p.kind) and target is not None:
                    for what, text in HOSTILE:
                        self.call("%s.%s = %s" % (ty.name, p.python_name, what),
                                  lambda: setattr(target, p.python_name, text))
        swept = set(f for f in self.reached for b in self.chain(self.api.types[f]))
        print("reached: " + " ".join(sorted(self.engine & swept)))
        print("unreached: " + " ".join(sorted(self.engine - swept)))
        print("done: %d calls" % self.calls, flush=True)


if __name__ == "__main__":
    Sweep().run()
