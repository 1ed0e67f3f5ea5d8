"""The operations the list tests run alike on a Python list and on the CLR lists and arrays the
module wraps, with the outcome they compare."""

INTS = [3, 1, 4, 1, 5]
WORDS = ["pear", "fig", "apple", "fig"]
MIXED = [None, "text", 2.5, True, -7]


def assign(key, value):
    def run(x):
        x[key] = value
    return run


def delete(key):
    def run(x):
        del x[key]
    return run


def iadd(other):
    """x += other; a callable `other` makes the operand afresh for each run (an iterator)."""
    def run(x):
        x += other() if callable(other) else other
        return x
    return run


def imul(count):
    def run(x):
        x *= count
        return x
    return run


def self_iadd(x):
    x += x
    return x


# (name, initial items, operation, compare error texts). The operation runs on a Python list and on
# a CLR list holding the same items; its result (the container itself stands as "self"), its
# exception and the items afterwards must agree.
CASES = [
    ("index first", INTS, lambda x: x[0], True),
    ("index last", INTS, lambda x: x[-1], True),
    ("index from end", INTS, lambda x: x[-5], True),
    ("index past end", INTS, lambda x: x[5], True),
    ("index before start", INTS, lambda x: x[-6], True),
    ("index with bool", INTS, lambda x: x[True], True),
    ("index mixed kinds", MIXED, lambda x: [x[i] for i in range(len(x))], True),
    ("slice", INTS, lambda x: x[1:3], True),
    ("slice step", INTS, lambda x: x[::2], True),
    ("slice reversed", INTS, lambda x: x[::-1], True),
    ("slice negative step bounds", INTS, lambda x: x[4:1:-2], True),
    ("slice empty", INTS, lambda x: x[1:1], True),
    ("slice backwards empty", INTS, lambda x: x[5:2], True),
    ("slice tail", INTS, lambda x: x[-3:], True),
    ("slice beyond", INTS, lambda x: x[:100], True),
    ("slice huge step", INTS, lambda x: x[::2 ** 40], True),
    ("slice huge negative step", INTS, lambda x: x[::-2 ** 40], True),
    ("set item", INTS, assign(1, 9), True),
    ("set item from end", INTS, assign(-1, "z"), True),
    ("set slice", INTS, assign(slice(0, 2), [7, 8]), True),
    ("set slice step", INTS, assign(slice(None, None, 2), (7, 8, 9)), True),
    ("set slice reversed", INTS, assign(slice(None, None, -1), [10, 20, 30, 40, 50]), True),
    ("set slice from str", INTS, assign(slice(1, 4), "abc"), True),
    ("set slice from range", INTS, assign(slice(3, 5), range(2)), True),
    ("set empty slice", INTS, assign(slice(2, 2), []), True),
    ("delete item", INTS, delete(0), True),
    ("delete last", INTS, delete(-1), True),
    ("delete slice", INTS, delete(slice(1, 3)), True),
    ("delete slice step", INTS, delete(slice(None, None, 2)), True),
    ("delete slice negative step", INTS, delete(slice(None, None, -2)), True),
    ("delete backwards empty slice", INTS, delete(slice(3, 1)), True),
    ("delete all", INTS, delete(slice(None)), True),
    ("delete huge step", INTS, delete(slice(1, None, 2 ** 40)), True),
    ("insert front", INTS, lambda x: x.insert(0, 9), True),
    ("insert before last", INTS, lambda x: x.insert(-1, 9), True),
    ("insert beyond end", INTS, lambda x: x.insert(100, 9), True),
    ("insert before start", INTS, lambda x: x.insert(-100, 9), True),
    ("insert into empty", [], lambda x: x.insert(3, "a"), True),
    ("pop", INTS, lambda x: x.pop(), True),
    ("pop first", INTS, lambda x: x.pop(0), True),
    ("pop from end", INTS, lambda x: x.pop(-2), True),
    ("pop past end", INTS, lambda x: x.pop(5), True),
    ("pop before start", INTS, lambda x: x.pop(-6), True),
    ("pop empty", [], lambda x: x.pop(), True),
    ("remove first match", INTS, lambda x: x.remove(1), True),
    ("remove missing", INTS, lambda x: x.remove(9), True),
    ("index of", INTS, lambda x: x.index(1), True),
    ("index of from start", INTS, lambda x: x.index(1, 2), True),
    ("index of within", INTS, lambda x: x.index(5, 1, 5), True),
    ("index of from end", INTS, lambda x: x.index(5, -1), True),
    ("index of clamped bounds", INTS, lambda x: x.index(3, -100, 100), True),
    ("index of outside bounds", INTS, lambda x: x.index(3, 1), False),
    ("index of missing", INTS, lambda x: x.index(9), False),
    ("count", INTS, lambda x: x.count(1), True),
    ("count missing", INTS, lambda x: x.count(9), True),
    ("contains", INTS, lambda x: (1 in x, 9 in x, None in x), True),
    ("sort", INTS, lambda x: x.sort(), True),
    ("sort reverse", INTS, lambda x: x.sort(reverse=True), True),
    ("sort key None", WORDS, lambda x: x.sort(key=None), True),
    ("sort words reverse", WORDS, lambda x: x.sort(reverse=True), True),
    ("reverse", INTS, lambda x: x.reverse(), True),
    ("concat list", INTS, lambda x: x + [6, 7], True),
    ("concat empty", INTS, lambda x: x + [], True),
    ("repeat", INTS, lambda x: x * 2, True),
    ("repeat left", INTS, lambda x: 3 * x, True),
    ("repeat zero", INTS, lambda x: x * 0, True),
    ("repeat negative", INTS, lambda x: x * -1, True),
    ("repeat too large", INTS, lambda x: x * (2 ** 62), True),
    ("repeat empty too large", [], lambda x: x * (2 ** 62), True),
    ("inplace concat", INTS, iadd([6, 7]), True),
    ("inplace concat tuple", INTS, iadd((6,)), True),
    ("inplace concat str", INTS, iadd("ab"), True),
    ("inplace concat range", INTS, iadd(range(3)), True),
    ("inplace concat iterator", INTS, iadd(lambda: iter([8, 9])), True),
    ("inplace concat generator", INTS, iadd(lambda: (v * 2 for v in range(3))), True),
    ("inplace concat dict keys", INTS, iadd({"k": 1}), True),
    ("inplace concat itself", INTS, self_iadd, True),
    ("inplace repeat", INTS, imul(2), True),
    ("inplace repeat zero", INTS, imul(0), True),
    ("inplace repeat negative", INTS, imul(-3), True),
    ("extend", INTS, lambda x: x.extend([6]), True),
    ("append", INTS, lambda x: x.append("new"), True),
    ("clear", INTS, lambda x: x.clear(), True),
    ("copy", INTS, lambda x: x.copy(), True),
    ("len", INTS, len, True),
    ("iterate", MIXED, list, True),
    ("iterate reversed", INTS, lambda x: list(reversed(x)), True),
    ("comprehension", INTS, lambda x: [v * 10 for v in x], True),
    ("bad key type", INTS, lambda x: x["a"], True),
    ("bad key type assign", INTS, assign(2.0, 1), True),
]


def outcome(operation, target):
    try:
        result = operation(target)
    except Exception as error:  # the outcome is compared, whatever it is
        return ("raised", type(error), str(error))
    return ("returned", "self" if result is target else result)
