"""Random calls of the generated API with hostile values, from a Workbook outwards.

    python api_fuzz.py SEED CALLS

Every class reached from a new Workbook (through properties, method results and the elements of
collections) has each of its methods and properties called once with values of the declared kinds
(extreme numbers, odd text, None, objects of other classes), then calls go to members picked at
random until CALLS calls are made. Only Python exceptions may come out of a call; the process must
not crash, and under the sanitizer build no report may appear. Each call is printed before it is
made, so the last line of a crashed run names the call. Runs in the current folder (saves write
there).
"""

import datetime
import gc
import io
import os
import random
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "codegen"))

import apidesc  # noqa: E402
import orvane.tabrix as t  # noqa: E402

INTS = [0, 1, -1, 2, 3, 255, 16383, 16384, 65535, 1048575, 1048576, 2 ** 31 - 1, -2 ** 31, 2 ** 31,
        2 ** 63 - 1, -2 ** 63, 2 ** 64]
FLOATS = [0.0, -0.0, 0.5, -1.5, 1e-320, 1e308, -1e308, float("nan"), float("inf"), float("-inf")]
TEXTS = ["", "A1", "a", "Sheet1", "Sheet1!A1:B2", "XFD1048576", "A1:XFD1048576", "=SUM(A1:A3)", "=1/0",
         "=" + "(" * 40 + "1" + ")" * 40, "0.00%;[Red]-0", "yyyy-mm-dd", "\x00", "\ud800", "\u0fff\U0010ffff",
         "x" * 40000, "#REF!", "R1C1", "'", "\"", "&#x110000;", "<!DOCTYPE a>", "book.xlsx", "book.csv"]
DATES = [datetime.datetime(1, 1, 1), datetime.datetime(9999, 12, 31, 23, 59, 59, 999999),
         datetime.datetime(1900, 2, 28), datetime.date(1899, 12, 31), datetime.time(23, 59)]
BYTES = [b"", b"\x00" * 16, b"PK\x03\x04" + b"\x00" * 40, b"\xff" * 300, bytes(range(256))]


class Fuzzer(object):
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.api = apidesc.load(os.path.join(REPO, "api"))
        self.by_python_name = dict((ty.tp_name, ty) for ty in self.api.types.values())
        self.objects = []          # reached objects of bound classes (a bounded pool)
        self.swept = set()         # full names of the classes whose members were all called
        self.calls = 0

    # ---- values ---------------------------------------------------------------------------------
    def enum_value(self, full_name):
        ty = self.api.types.get(full_name)
        python_type = self.python_type(ty) if ty else None
        if python_type is not None and ty.members and self.rng.random() < 0.8:
            return getattr(python_type, self.rng.choice(ty.members).python_name, 0)
        return self.rng.choice(INTS)

    def python_type(self, ty):
        module = sys.modules.get(ty.module)
        return getattr(module, ty.name, None) if module else None

    def object_of(self, full_name):
        fits = [o for o in self.objects if self.is_a(self.api_type(o), full_name)]
        if fits and self.rng.random() < 0.8:
            return self.rng.choice(fits)
        ty = self.api.types.get(full_name)
        python_type = self.python_type(ty) if ty else None
        if python_type is not None and ty.ctors and self.rng.random() < 0.5:
            try:
                return python_type()
            except Exception:
                pass
        return None

    def value(self, kind):
        """A hostile value of `kind`, or now and then one of another kind."""
        rng = self.rng
        if rng.random() < 0.1:
            return self.any_value()
        cat, name = kind.cat, kind.name
        if cat == "scalar":
            if name == "Boolean":
                return rng.choice([True, False])
            if name in ("Single", "Double"):
                return rng.choice(FLOATS + INTS[:6])
            if name == "String":
                return rng.choice(TEXTS + [None])
            if name == "DateTime":
                return rng.choice(DATES)
            if name == "TimeSpan":
                return rng.choice([datetime.timedelta(0), datetime.timedelta(days=-1), datetime.timedelta.max])
            if name == "Char":
                return rng.choice(["a", "\x00", "\ud800", "ab"])
            return rng.choice(INTS)
        if cat == "bytes":
            return rng.choice(BYTES + [None])
        if cat == "bound":
            if name == "enum":
                return self.enum_value(kind.ref)
            return self.object_of(kind.ref)
        if cat == "array":
            return [self.value(kind.elem) for _ in range(rng.choice([0, 1, 3]))]
        if cat == "untyped" and name == "Stream":
            return io.BytesIO(rng.choice(BYTES))
        return self.any_value()

    def any_value(self):
        rng = self.rng
        pools = [INTS, FLOATS, TEXTS, DATES, BYTES, [None, True, [], {}, object(), (1, 2)]]
        if self.objects:
            pools.append(self.objects)
        return rng.choice(rng.choice(pools))

    # ---- the API ----------------------------------------------------------------------------------
    def api_type(self, obj):
        return self.by_python_name.get("%s.%s" % (type(obj).__module__, type(obj).__name__))

    def is_a(self, ty, full_name):
        while ty is not None:
            if ty.full_name == full_name:
                return True
            ty = self.api.types.get(ty.base) if ty.base else None
        return False

    def members(self, ty):
        """(python name, kind of member, its overloads or property) of a type and of its bases."""
        out = []
        while ty is not None:
            for m in ty.methods:
                out.append((m.python_name, "method", m))
            for p in ty.properties:
                out.append((p.python_name, "get", p))
                if p.writable:
                    out.append((p.python_name, "set", p))
            ty = self.api.types.get(ty.base) if ty.base else None
        # Disposing ends what can be done with an object: last in a sweep.
        out.sort(key=lambda m: m[0] == "dispose")
        return out

    def keep(self, result):
        if self.api_type(result) is None:
            return
        if len(self.objects) < 400:
            self.objects.append(result)
        else:
            self.objects[self.rng.randrange(len(self.objects))] = result
        try:
            if len(result) > 0:
                self.keep(result[self.rng.randrange(min(len(result), 8))])
        except Exception:
            pass

    def call(self, obj, name, how, member):
        self.calls += 1
        target = "%s.%s" % (type(obj).__name__, name)
        try:
            if how == "method":
                overload = self.rng.choice(member.overloads)
                args = [self.value(p.kind) for p in overload.params]
                print("%d %s%r" % (self.calls, target, tuple(args))[:400], flush=True)
                result = getattr(obj, name)(*args)
            elif how == "get":
                print("%d %s" % (self.calls, target), flush=True)
                result = getattr(obj, name)
            else:
                value = self.value(member.kind)
                print("%d %s = %r" % (self.calls, target, value)[:400], flush=True)
                setattr(obj, name, value)
                return
        except Exception:
            return
        self.keep(result)

    def sweep(self, obj, calls):
        """Each member of the object's class once, within the budget of `calls` calls."""
        ty = self.api_type(obj)
        if ty is None or ty.full_name in self.swept:
            return
        self.swept.add(ty.full_name)
        for name, how, member in self.members(ty):
            if self.calls >= calls:
                return
            self.call(obj, name, how, member)

    def run(self, calls):
        wb = t.Workbook()
        self.keep(wb)
        while self.calls < calls:
            unswept = [o for o in self.objects if self.api_type(o).full_name not in self.swept]
            if unswept:
                self.sweep(unswept[0], calls)
                continue
            obj = self.rng.choice(self.objects)
            members = self.members(self.api_type(obj))
            if members:
                self.call(obj, *self.rng.choice(members))
        print("done: %d calls, %d classes reached" % (self.calls, len(self.swept)), flush=True)
        # Every wrapper released before the interpreter ends.
        del self.objects[:]
        del wb
        gc.collect()


if __name__ == "__main__":
    Fuzzer(int(sys.argv[1])).run(int(sys.argv[2]))
