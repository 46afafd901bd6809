#!/usr/bin/env python3
"""Generates the guest function map, the named-function table, the import map
and the shim tables from the registrations in the sources (GUEST_FUNCTION,
GUEST_NAMED, GUEST_NAMED_PENDING, GUEST_ALIAS, GUEST_PENDING, GUEST_IMPORT,
GUEST_SHIM), and for every .cpp source a header declaring the functions it
registers.

Every use of a GUEST_ form must be one it can read: literal offsets and plain
string literals, in a .cpp file that includes its own declaration header.
Anything else, and any duplicate offset, C name, game name, shim symbol or
import stub, is refused with the file and line, and nothing is written.

A function registered by name alone gets the dynamic-symbol names it has in
the game library (tools/mangle.py), by which the loader places it at load; a
game name that gives no symbol, and two names with the same symbol, are
refused too.

  gen_registry.py --out DIR --root ROOT [--area PATH=DIR]... SOURCES...

The declarations of ROOT/PATH/x.cpp go to DIR/PATH/x.guest.h for the longest
--area PATH that holds it, else to OUT/PATH/x.guest.h."""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mangle  # noqa: E402

# What each registration form takes: "cname" an identifier, "offset" a literal
# image offset, "string" a plain string literal, "table" a shim table name.
FORMS = {
    "GUEST_FUNCTION": ("function", ("cname", "offset", "string")),
    "GUEST_NAMED": ("named", ("cname", "string")),
    "GUEST_NAMED_PENDING": ("named_pending", ("cname", "string")),
    "GUEST_ALIAS": ("alias", ("cname", "offset", "string", "cname")),
    "GUEST_PENDING": ("pending", ("cname", "offset", "string")),
    "GUEST_IMPORT": ("import", ("offset", "string", "cname")),
    "GUEST_SHIM": ("shim", ("table", "cname", "string")),
}
DEFINES_FUNCTION = ("function", "named", "named_pending", "alias", "pending", "shim")
SHIM_TABLES = ("libc", "gles", "sl")
MACRO_FILE = os.path.join("runtime", "guest.h")  # the definitions of the forms
HEADER_SUFFIX = ".guest.h"

ARG_WHAT = {
    "cname": "an identifier",
    "offset": "a literal offset (0x... or decimal)",
    "string": "a plain string literal",
    "table": "one of " + ", ".join(SHIM_TABLES),
}


class Refusal(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


# ---- Lexing -----------------------------------------------------------------
# Just enough of C++ to find the registrations: comments are dropped, string
# and character literals (with prefixes, raw strings and escapes) are single
# tokens, so neither "//" in a string nor a GUEST_ name in a comment or a
# string is mistaken for anything else.

IDENT_RE = re.compile(r"[A-Za-z_]\w*")
NUMBER_RE = re.compile(r"\.?\d(?:[eEpP][+-]|[\w.]|'(?=\w))*")
ENCODING_PREFIXES = ("u8", "u", "U", "L")


def tokenize(text):
    """Returns (kind, text, line) tuples: kind is id, num, str, chr or punct.
    A str token's text is the whole literal, prefix and quotes included."""
    tokens = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c in " \t\r\f\v":
            i += 1
        elif c == "\\" and text.startswith("\n", i + 1):  # line splice
            line += 1
            i += 2
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                # A spliced line continues the comment.
                if text[i] == "\\" and text.startswith("\n", i + 1):
                    line += 1
                    i += 1
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise Refusal(line, "unterminated comment")
            line += text.count("\n", i, end)
            i = end + 2
        elif IDENT_RE.match(text, i):
            word = IDENT_RE.match(text, i).group(0)
            after = i + len(word)
            if after < n and text[after] == '"' and word in tuple(p + "R" for p in ENCODING_PREFIXES) + ("R",):
                i, line = raw_string(text, i, after, line, tokens)
            elif after < n and text[after] in "\"'" and word in ENCODING_PREFIXES:
                i = quoted(text, i, after, line, tokens)
            else:
                tokens.append(("id", word, line))
                i = after
        elif NUMBER_RE.match(text, i):
            number = NUMBER_RE.match(text, i).group(0)
            tokens.append(("num", number, line))
            i += len(number)
        elif c in "\"'":
            i = quoted(text, i, i, line, tokens)
        else:
            tokens.append(("punct", c, line))
            i += 1
    return tokens


def quoted(text, start, quote_at, line, tokens):
    quote = text[quote_at]
    i = quote_at + 1
    while True:
        if i >= len(text) or text[i] == "\n":
            raise Refusal(line, "unterminated %s literal" % ("string" if quote == '"' else "character"))
        if text[i] == "\\":
            i += 2
            continue
        if text[i] == quote:
            break
        i += 1
    tokens.append(("str" if quote == '"' else "chr", text[start:i + 1], line))
    return i + 1


def raw_string(text, start, quote_at, line, tokens):
    open_paren = text.find("(", quote_at)
    if open_paren < 0:
        raise Refusal(line, "unterminated raw string literal")
    delimiter = text[quote_at + 1:open_paren]
    end = text.find(")" + delimiter + '"', open_paren)
    if end < 0:
        raise Refusal(line, "unterminated raw string literal")
    end += len(delimiter) + 2
    tokens.append(("str", text[start:end], line))
    return end, line + text.count("\n", start, end)


# ---- Reading the registrations ------------------------------------------------

def read_arguments(tokens, k, line):
    """The top-level arguments of the call whose '(' is tokens[k], each a
    list of tokens, and the index after the closing ')'."""
    args, current, depth = [], [], 0
    for j in range(k + 1, len(tokens)):
        kind, text, _ = tokens[j]
        if kind == "punct" and text in "([{":
            depth += 1
        elif kind == "punct" and text in ")]}":
            if depth == 0:
                args.append(current)
                return args, j + 1
            depth -= 1
        elif kind == "punct" and text == "," and depth == 0:
            args.append(current)
            current = []
            continue
        current.append(tokens[j])
    raise Refusal(line, "unterminated argument list")


def read_argument(form, index, want, arg, line):
    spelled = " ".join(t[1] for t in arg)
    bad = Refusal(line, "%s argument %d must be %s, not '%s'" % (form, index + 1, ARG_WHAT[want], spelled))
    if len(arg) != 1:
        raise bad
    kind, text, _ = arg[0]
    if want == "cname" and kind == "id":
        return text
    if want == "table" and kind == "id" and text in SHIM_TABLES:
        return text
    if want == "string" and kind == "str" and text.startswith('"'):
        return text[1:-1]
    if want == "offset" and kind == "num" and re.fullmatch(r"0[xX][0-9a-fA-F]+|0|[1-9][0-9]*", text):
        return int(text, 0)
    raise bad


def registrations(tokens):
    """(kind, values, line) for every registration; a GUEST_ form that cannot
    be read raises Refusal."""
    found = []
    for k, (kind, text, line) in enumerate(tokens):
        if kind != "id" or not text.startswith("GUEST_"):
            continue
        if k + 1 >= len(tokens) or tokens[k + 1][:2] != ("punct", "("):
            continue
        if text not in FORMS:
            raise Refusal(line, "%s is not a registration form (GUEST_ names are reserved for: %s)"
                          % (text, ", ".join(sorted(FORMS))))
        form_kind, specs = FORMS[text]
        args, _ = read_arguments(tokens, k + 1, line)
        if len(args) != len(specs):
            raise Refusal(line, "%s takes %d arguments (%s), not %d"
                          % (text, len(specs), ", ".join(specs), len(args)))
        values = [read_argument(text, i, want, arg, line) for i, (want, arg) in enumerate(zip(specs, args))]
        found.append((form_kind, values, line))
    return found


def includes(tokens):
    """The quoted #include names of a file."""
    names = set()
    for k in range(len(tokens) - 2):
        if tokens[k][:2] == ("punct", "#") and tokens[k + 1][:2] == ("id", "include") \
                and tokens[k + 2][0] == "str" and tokens[k + 1][2] == tokens[k][2]:
            names.add(tokens[k + 2][1][1:-1])
    return names


def header_name(rel):
    """The include name of the declarations of a source ("game/math/flip.cpp"
    -> "game/math/flip.guest.h")."""
    return os.path.splitext(rel)[0].replace(os.sep, "/") + HEADER_SUFFIX


def scan(path, rel, errors):
    """(kind, values, where) of the registrations of one file."""
    try:
        with open(path, encoding="utf-8") as f:
            tokens = tokenize(f.read())
        found = registrations(tokens)
    except Refusal as r:
        errors.append((rel, r.line, r.message))
        return []
    except UnicodeDecodeError as e:
        errors.append((rel, 1, "not UTF-8 (%s)" % e.reason))
        return []
    if found and not rel.endswith(".cpp"):
        errors.append((rel, found[0][2], "registrations belong in a .cpp file"))
        return []
    own = header_name(rel)
    defining = [f for f in found if f[0] in DEFINES_FUNCTION]
    if defining and own not in includes(tokens):
        errors.append((rel, defining[0][2], 'registers functions but does not include "%s"' % own))
    return [(kind, values, (rel, line)) for kind, values, line in found]


# ---- Output -----------------------------------------------------------------

def cstr(s):
    return '"' + s + '"'


def write_if_changed(path, lines):
    text = "\n".join(lines) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def header_path(rel, out, areas):
    best = None
    for prefix, folder in areas:
        if rel == prefix or rel.startswith(prefix + os.sep):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, folder)
    return os.path.join(best[1] if best else out, os.path.splitext(rel)[0] + HEADER_SUFFIX)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--area", action="append", default=[], metavar="PATH=DIR")
    ap.add_argument("sources", nargs="*")
    args = ap.parse_args()
    areas = []
    for a in args.area:
        prefix, sep, folder = a.partition("=")
        if not sep:
            ap.error("--area takes PATH=DIR")
        areas.append((os.path.normpath(prefix), folder))

    errors = []  # (file, line, message)
    functions = {}  # offset -> (cname, gamename, kind, where)
    named = {}  # gamename -> (cname, where, symbols, pending)
    symbols = {}  # symbol -> (gamename, where)
    cnames = {}  # cname -> where
    gamenames = {}  # gamename -> where
    imports = {}  # offset -> (symbol, host, where)
    shims = {t: {} for t in SHIM_TABLES}  # symbol -> (cname, where)
    per_file = {}  # rel -> [(cname, note)]

    def refuse(where, message):
        errors.append((where[0], where[1], message))

    def at(where):
        return "%s:%d" % where

    def claim(table, key, what, where):
        if key in table:
            refuse(where, "%s already registered at %s" % (what, at(table[key])))
            return False
        table[key] = where
        return True

    def claim_offset(off, gamename, kind, cname, where):
        if off % 4 != 0:
            refuse(where, "offset %#x of %s is not a code address" % (off, gamename))
        elif off in functions:
            refuse(where, "offset %#x of %s already registered for %s at %s"
                   % (off, gamename, functions[off][1], at(functions[off][3])))
        else:
            functions[off] = (cname, gamename, kind, where)

    sources = sorted(set(os.path.abspath(s) for s in args.sources))
    root = os.path.abspath(args.root)
    for path in sources:
        rel = os.path.relpath(path, root)
        if rel.endswith(".cpp"):
            per_file[rel] = []
        if rel == MACRO_FILE:
            continue
        for kind, values, where in scan(path, rel, errors):
            if kind in DEFINES_FUNCTION:
                cname = values[1] if kind == "shim" else values[0]
                claim(cnames, cname, "C name %s" % cname, where)
            if kind in ("function", "alias", "pending"):
                cname, off, gamename = values[0], values[1], values[2]
                claim(gamenames, gamename, "game name \"%s\"" % gamename, where)
                claim_offset(off, gamename, kind, cname, where)
                per_file[rel].append((cname, "%#x %s" % (off, cstr(gamename))))
            elif kind in ("named", "named_pending"):
                cname, gamename = values
                try:
                    names = mangle.symbols(gamename)
                except mangle.Refused as r:
                    refuse(where, "no library symbol for \"%s\": %s" % (gamename, r))
                    continue
                if not claim(gamenames, gamename, "game name \"%s\"" % gamename, where):
                    continue
                for sym in names:
                    if sym in symbols:
                        refuse(where, "\"%s\" has the symbol %s of \"%s\" at %s"
                               % (gamename, sym, symbols[sym][0], at(symbols[sym][1])))
                    else:
                        symbols[sym] = (gamename, where)
                pending_named = kind == "named_pending"
                named[gamename] = (cname, where, names, pending_named)
                per_file[rel].append((cname, "named%s %s" % (" pending" if pending_named else "", cstr(gamename))))
            elif kind == "import":
                off, symbol, host = values
                if off in imports:
                    refuse(where, "import stub %#x already registered at %s" % (off, at(imports[off][2])))
                imports[off] = (symbol, host, where)
            elif kind == "shim":
                table, cname, symbol = values
                if symbol in shims[table]:
                    refuse(where, "shim %s already in the %s table at %s"
                           % (symbol, table, at(shims[table][symbol][1])))
                else:
                    shims[table][symbol] = (cname, where)
                per_file[rel].append((cname, "%s shim %s" % (table, cstr(symbol))))

    if errors:
        for file, line, message in sorted(errors):
            print("%s:%d: error: %s" % (file, line, message), file=sys.stderr)
        return 1

    fn_offsets = sorted(functions)
    imp_offsets = sorted(imports)
    named_names = sorted(named)
    pending = [o for o in fn_offsets if functions[o][2] == "pending"]
    named_pending = [n for n in named_names if named[n][3]]
    every_cname = sorted(cnames)

    src = ["// Generated by tools/gen_registry.py from the registrations in the sources.",
           '#include "runtime/guest.h"', "", "#include <cstdint>", ""]
    src += ["void %s(GuestContext* ctx, uint64_t guest_target);" % c for c in every_cname]
    src += ["extern GuestNamedPlace %s_place;" % named[n][0] for n in named_names]
    src.append("")

    def table(ctype, name, rows, empty_row):
        out = ["extern const %s %s[];" % (ctype, name),
               "const %s %s[] = {" % (ctype, name)]
        out += ["  " + r + "," for r in rows] or ["  " + empty_row + ","]
        out.append("};")
        return out

    src += table("GuestFunctionEntry", "guest_function_map",
                 ["{%#x, %s}" % (o, functions[o][0]) for o in fn_offsets], "{0, nullptr}")
    src.append("const uint64_t guest_function_map_count = %d;" % len(fn_offsets))
    src += table("char* const", "guest_function_names",
                 [cstr(functions[o][1]) for o in fn_offsets], "nullptr")
    # Each named function's symbols, each list ended by a null.
    symbol_rows, first_symbol = [], {}
    for n in named_names:
        first_symbol[n] = len(symbol_rows)
        symbol_rows += [cstr(s) for s in named[n][2]] + ["nullptr"]
    src += table("char* const", "guest_named_symbols", symbol_rows, "nullptr")
    src += table("GuestNamedEntry", "guest_named_functions",
                 ["{%s, %s, &guest_named_symbols[%d], &%s_place, %s}"
                  % (cstr(n), named[n][0], first_symbol[n], named[n][0], "true" if named[n][3] else "false")
                  for n in named_names], "{nullptr, nullptr, nullptr, nullptr, false}")
    src.append("const uint64_t guest_named_function_count = %d;" % len(named_names))
    src += table("GuestImportEntry", "guest_import_map",
                 ["{%#x, %s, %s}" % (o, imports[o][1], cstr(imports[o][0])) for o in imp_offsets],
                 "{0, nullptr, nullptr}")
    src.append("const uint64_t guest_import_map_count = %d;" % len(imp_offsets))
    for t in SHIM_TABLES:
        names = sorted(shims[t])
        # Each shim table ends with an empty row after its counted rows.
        src += table("GuestShimEntry", "%s_shim_table" % t,
                     ["{%s, %s}" % (cstr(n), shims[t][n][0]) for n in names] + ["{nullptr, nullptr}"],
                     "{nullptr, nullptr}")
        src.append("const uint64_t %s_shim_table_count = %d;" % (t, len(names)))
    src += table("char* const", "guest_pending_names", [cstr(functions[o][1]) for o in pending], "nullptr")
    src += table("uint64_t", "guest_pending_offsets", ["%#x" % o for o in pending], "0")
    src.append("const uint64_t guest_pending_count = %d;" % len(pending))
    src.append("")

    report = ["%-8s %#010x %-40s %s" % (functions[o][2], o, functions[o][1], at(functions[o][3]))
              for o in fn_offsets]
    report += ["%-8s %-10s %-40s %s %s" % ("pending" if named[n][3] else "named", "-", n, at(named[n][1]),
                                          " ".join(named[n][2])) for n in named_names]
    report += ["import   %#010x %-40s %s" % (o, imports[o][0], at(imports[o][2])) for o in imp_offsets]
    for t in SHIM_TABLES:
        report += ["shim     %-10s %-40s %s" % (t, n, at(shims[t][n][1])) for n in sorted(shims[t])]
    report.append("functions %d (pending %d), named %d (pending %d), imports %d, shims %s"
                  % (len(fn_offsets), len(pending), len(named_names), len(named_pending), len(imp_offsets),
                     ", ".join("%s %d" % (t, len(shims[t])) for t in SHIM_TABLES)))

    for rel, decls in sorted(per_file.items()):
        lines = ["// Generated by tools/gen_registry.py: the guest functions registered in %s."
                 % rel.replace(os.sep, "/"),
                 "#pragma once", "", '#include "runtime/guest.h"', ""]
        lines += ["void %s(GuestContext* ctx, uint64_t guest_target = 0);  // %s" % d for d in decls]
        lines += ["extern GuestNamedPlace %s_place;" % c for c, note in decls if note.startswith("named")]
        write_if_changed(header_path(rel, args.out, areas), lines)
    write_if_changed(os.path.join(args.out, "guest_registry.cpp"), src)
    write_if_changed(os.path.join(args.out, "guest_registry.txt"), report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
