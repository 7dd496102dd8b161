#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keeps every data JSON file in one compact style a designer can read.

Short arrays and small objects sit on one line; an object too big for a line puts its plain fields together on
lines of their own and opens its lists of objects (components, children, waves) one element a line. Member order,
numbers and strings are kept exactly as written, so formatting never changes what the game reads.

    tools/format_data.py              formats every .json file under data/
    tools/format_data.py FILE|DIR...  formats those
    tools/format_data.py --check ...  changes nothing; lists the files that are not formatted and fails
"""
import json
import os
import sys

WIDTH = 120
INDENT = "  "


class Number(str):
    """A number kept as the text it was written with."""


class Obj(list):
    """An object: its (key, value) pairs in file order."""


class Arr(list):
    """An array."""


def parse(text):
    def pairs(p):
        return Obj((k, v) for k, v in p)

    def arrays(v):
        if isinstance(v, Obj):
            return Obj((k, arrays(x)) for k, x in v)
        if isinstance(v, list):
            return Arr(arrays(x) for x in v)
        return v

    return arrays(json.loads(text, object_pairs_hook=pairs, parse_float=Number, parse_int=Number,
                             parse_constant=Number))


def scalar(v):
    if isinstance(v, Number):
        return str(v)
    if v is True:
        return "true"
    if v is False:
        return "false"
    if v is None:
        return "null"
    return json.dumps(v, ensure_ascii=False)


def depth(v):
    """0 for a plain value, 1 for a list or object of plain values, and so on."""
    if isinstance(v, Obj):
        return 1 + max((depth(x) for _, x in v), default=0)
    if isinstance(v, Arr):
        return 1 + max((depth(x) for x in v), default=0)
    return 0


def inline(v):
    if isinstance(v, Obj):
        return "{" + ", ".join(scalar(k) + ": " + inline(x) for k, x in v) + "}"
    if isinstance(v, Arr):
        return "[" + ", ".join(inline(x) for x in v) + "]"
    return scalar(v)


def fits(text, indent):
    return len(indent) + len(text) <= WIDTH


def pack(items, indent):
    """Puts short items on as few lines as fit, each line but the last ending in a comma."""
    lines, line = [], ""
    for item in items:
        candidate = item if not line else line + ", " + item
        if line and not fits(candidate + ",", indent):
            lines.append(indent + line + ",")
            line = item
        else:
            line = candidate
    if line:
        lines.append(indent + line)
    return lines


def fmt(v, indent, lead=""):
    """Lines for a value whose first line starts with lead (a key, say) at this indent."""
    one = inline(v)
    if not isinstance(v, (Obj, Arr)) or (depth(v) <= 3 and fits(lead + one + ",", indent)):
        return [indent + lead + one]
    inner = indent + INDENT
    if isinstance(v, Arr):
        if not v:
            return [indent + lead + "[]"]
        if all(depth(x) == 0 for x in v) or all(len(inline(x)) <= 24 for x in v):
            body = pack([inline(x) for x in v], inner)
        else:
            body = []
            for i, x in enumerate(v):
                lines = fmt(x, inner)
                if i < len(v) - 1:
                    lines[-1] += ","
                body += lines
        return [indent + lead + "["] + body + [indent + "]"]
    body, plain = [], []

    def flush(last):
        if plain:
            lines = pack(plain, inner)
            if not last:
                lines[-1] += ","
            body.extend(lines)
            plain.clear()

    for i, (k, x) in enumerate(v):
        key = scalar(k) + ": "
        last = i == len(v) - 1
        if depth(x) <= 1 and fits(key + inline(x) + ",", inner):
            plain.append(key + inline(x))
            continue
        flush(False)
        lines = fmt(x, inner, key)
        if not last:
            lines[-1] += ","
        body += lines
    flush(True)
    return [indent + lead + "{"] + body + [indent + "}"]


def format_text(text):
    return "\n".join(fmt(parse(text), "")) + "\n"


def files_under(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, names in os.walk(p):
                dirs.sort()
                for n in sorted(names):
                    if n.endswith(".json"):
                        yield os.path.join(root, n)
        else:
            yield p


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    if not paths:
        paths = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")]
    unformatted, broken = [], []
    for f in files_under(paths):
        with open(f, encoding="utf-8") as h:
            text = h.read()
        try:
            out = format_text(text)
        except ValueError as e:
            broken.append(f"{os.path.normpath(f)}: not JSON: {e}")
            continue
        if out != text:
            if check:
                unformatted.append(os.path.normpath(f))
            else:
                with open(f, "w", encoding="utf-8") as h:
                    h.write(out)
    for b in broken:
        print(b, file=sys.stderr)
    if unformatted:
        print("not in the data style (run tools/format_data.py to format them):", file=sys.stderr)
        for u in unformatted:
            print("  " + u, file=sys.stderr)
    return 1 if unformatted or broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
