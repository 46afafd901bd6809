"""The dynamic-symbol names a game function has in the game library, from its
game name as the demangler prints it ("bytearray::new_byte(int)",
"saveFile(char const*, char*, int, char const*)", "ATOI(char const*)").

A name with a parameter list is mangled as the Itanium C++ ABI (AArch64)
mangles a non-template function: namespaces and classes, class templates with
type or integer arguments, constructors (complete and base object forms),
destructors (complete and base object forms; the deleting one when the name
ends in " [deleting]", the demangler's one spelling for all three being
otherwise ambiguous), operators,
const member functions, builtin types, pointers, references and cv-qualifiers,
with the ABI's substitutions. A plain identifier is a C function: its symbol is
its name. Anything else (std:: names, function templates, function pointers,
arrays, conversion operators) is refused with the reason.

  symbols("Foo::Foo(int)") -> ["_ZN3FooC1Ei", "_ZN3FooC2Ei"]
"""

import re

IDENT_RE = re.compile(r"[A-Za-z_]\w*")

# Builtin types by their words (sorted), and their codes.
BUILTINS = {
    ("void",): "v", ("bool",): "b", ("wchar_t",): "w", ("char8_t",): "Du", ("char16_t",): "Ds",
    ("char32_t",): "Di", ("char",): "c", ("char", "signed"): "a", ("char", "unsigned"): "h",
    ("float",): "f", ("double",): "d", ("double", "long"): "e", ("__int128",): "n",
    ("__int128", "unsigned"): "o",
}
INTEGER_WORDS = {"signed", "unsigned", "short", "long", "int"}
TYPE_WORDS = INTEGER_WORDS | {w for key in BUILTINS for w in key}
CV_WORDS = {"const", "volatile"}

# Operators: (spelling, code with one operand or None, code with two or None).
OPERATORS = [
    ("new[]", "na", "na"), ("delete[]", "da", "da"), ("new", "nw", "nw"), ("delete", "dl", "dl"),
    ("()", "cl", "cl"), ("[]", None, "ix"), ("->*", None, "pm"), ("->", "pt", None),
    ("<<=", None, "lS"), (">>=", None, "rS"), ("<<", None, "ls"), (">>", None, "rs"),
    ("<=", None, "le"), (">=", None, "ge"), ("==", None, "eq"), ("!=", None, "ne"),
    ("&&", None, "aa"), ("||", None, "oo"), ("++", "pp", "pp"), ("--", "mm", "mm"),
    ("+=", None, "pL"), ("-=", None, "mI"), ("*=", None, "mL"), ("/=", None, "dV"), ("%=", None, "rM"),
    ("&=", None, "aN"), ("|=", None, "oR"), ("^=", None, "eO"),
    ("+", "ps", "pl"), ("-", "ng", "mi"), ("*", "de", "ml"), ("&", "ad", "an"),
    ("/", None, "dv"), ("%", None, "rm"), ("|", None, "or"), ("^", None, "eo"),
    ("~", "co", None), ("!", "nt", None), ("<", None, "lt"), (">", None, "gt"), ("=", None, "aS"),
    (",", None, "cm"),
]


class Refused(ValueError):
    pass


# ---- Parsing -----------------------------------------------------------------

class Component:
    """One part of a qualified name: an identifier with optional template
    arguments, an operator, or a destructor's ~name."""

    def __init__(self, ident, targs=None, operator=None, destructor=False):
        self.ident = ident
        self.targs = targs
        self.operator = operator
        self.destructor = destructor

    def key(self):
        return (self.ident, self.operator, self.destructor,
                None if self.targs is None else tuple(key_of(a) for a in self.targs))


class Parser:
    def __init__(self, text):
        self.text = text
        self.i = 0

    def skip(self):
        while self.i < len(self.text) and self.text[self.i] == " ":
            self.i += 1

    def peek(self, s):
        self.skip()
        return self.text.startswith(s, self.i)

    def take(self, s):
        if self.peek(s):
            self.i += len(s)
            return True
        return False

    def expect(self, s):
        if not self.take(s):
            raise Refused("expected '%s' at '%s'" % (s, self.text[self.i:]))

    def word(self):
        self.skip()
        m = IDENT_RE.match(self.text, self.i)
        return m.group(0) if m else None

    def take_word(self):
        w = self.word()
        if w is None:
            raise Refused("expected a name at '%s'" % self.text[self.i:])
        self.i += len(w)
        return w

    def at_end(self):
        self.skip()
        return self.i == len(self.text)

    # qualified-name := component ("::" component)*
    def qualified(self, in_type):
        comps = [self.component(in_type)]
        while self.take("::"):
            comps.append(self.component(in_type))
        if comps[0].ident == "std":
            raise Refused("names in std are not supported")
        return comps

    def component(self, in_type):
        if self.take("~"):
            return Component(self.take_word(), destructor=True)
        w = self.take_word()
        if w == "operator" and not in_type:
            self.skip()
            for spelling, _, _ in OPERATORS:
                if self.text.startswith(spelling, self.i):
                    self.i += len(spelling)
                    return Component(None, operator=spelling)
            if self.word() in ("new", "delete"):
                base = self.take_word()
                return Component(None, operator=base + ("[]" if self.take("[") and self.take("]") else ""))
            raise Refused("conversion operators are not supported")
        if w in TYPE_WORDS or w in CV_WORDS:
            raise Refused("'%s' is no name" % w)
        targs = None
        if self.take("<"):
            targs = []
            if not self.take(">"):
                while True:
                    targs.append(self.template_argument())
                    if self.take(">"):
                        break
                    self.expect(",")
        return Component(w, targs)

    def template_argument(self):
        self.skip()
        m = re.compile(r"-?\d+").match(self.text, self.i)
        if m:
            self.i = m.end()
            return ("int", int(m.group(0)))
        return self.type()

    # type := (cv | type-word | qualified-name)+ declarator*
    def type(self):
        words, cv, name = [], set(), None
        while True:
            w = self.word()
            if w in CV_WORDS:
                self.i += len(w)
                cv.add(w)
            elif w in TYPE_WORDS and name is None:
                self.i += len(w)
                words.append(w)
            elif w is not None and not words and name is None:
                name = self.qualified(in_type=True)
            else:
                break
        if name is None and not words:
            raise Refused("expected a type at '%s'" % self.text[self.i:])
        t = ("class", name) if name is not None else ("builtin", builtin_code(words))
        if cv:
            t = ("cv", cv_code(cv), t)
        while True:
            if self.take("&&"):
                t = ("O", t)
            elif self.take("&"):
                t = ("R", t)
            elif self.take("*"):
                t = ("P", t)
                quals = set()
                while self.word() in CV_WORDS:
                    quals.add(self.take_word())
                if quals:
                    t = ("cv", cv_code(quals), t)
            elif self.peek("(") or self.peek("["):
                raise Refused("function pointer and array types are not supported")
            else:
                return t


def builtin_code(words):
    key = tuple(sorted(words))
    if key in BUILTINS:
        return BUILTINS[key]
    if not set(words) <= INTEGER_WORDS or "signed" in words and "unsigned" in words:
        raise Refused("'%s' is no type" % " ".join(words))
    unsigned = "unsigned" in words
    longs = words.count("long")
    if "short" in words:
        return "t" if unsigned else "s"
    if longs == 2:
        return "y" if unsigned else "x"
    if longs == 1:
        return "m" if unsigned else "l"
    return "j" if unsigned else "i"


def cv_code(quals):
    return ("V" if "volatile" in quals else "") + ("K" if "const" in quals else "")


def strip_top_cv(t):
    """A parameter's own const or volatile is not part of the signature."""
    return t[2] if t[0] == "cv" else t


def key_of(t):
    """A hashable form of a type or template argument."""
    if t[0] == "class":
        return ("name", tuple(c.key() for c in t[1]))  # as Mangler.prefix adds it
    if t[0] == "cv":
        return ("cv", t[1], key_of(t[2]))
    if t[0] in ("P", "R", "O"):
        return (t[0], key_of(t[1]))
    return t


# ---- Mangling ----------------------------------------------------------------

class Mangler:
    def __init__(self):
        self.subs = []

    def ref(self, key):
        if key not in self.subs:
            return None
        n = self.subs.index(key)
        if n == 0:
            return "S_"
        digits, n = "", n - 1
        while True:
            digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36] + digits
            n //= 36
            if n == 0:
                return "S" + digits + "_"

    def prefix(self, comps):
        """The components as a (nested-name) prefix, each added as a candidate."""
        text = ""
        for k, comp in enumerate(comps):
            key = ("name", tuple(c.key() for c in comps[:k + 1]))
            found = self.ref(key)
            if found:
                text = found
                continue
            if comp.operator or comp.destructor:
                raise Refused("an operator or destructor cannot qualify a name")
            if comp.targs is not None:
                tkey = ("template", tuple(c.key() for c in comps[:k]) + (comp.ident,))
                found = self.ref(tkey)
                if found:
                    text = found
                else:
                    text += source_name(comp.ident)
                    self.subs.append(tkey)
                text += "I" + "".join(self.template_argument(a) for a in comp.targs) + "E"
            else:
                text += source_name(comp.ident)
            self.subs.append(key)
        return text

    def template_argument(self, a):
        if a[0] == "int":
            return "Li%sE" % (("n%d" % -a[1]) if a[1] < 0 else a[1])
        return self.type(a)

    def type(self, t):
        if t[0] == "builtin":
            return t[1]
        key = key_of(t)
        found = self.ref(key)
        if found:
            return found
        if t[0] == "class":
            comps = t[1]
            text = self.prefix(comps) if len(comps) == 1 else "N" + self.prefix(comps) + "E"
            # prefix() added the full name already.
            return text
        if t[0] == "cv":
            text = t[1] + self.type(t[2])
        else:
            text = t[0] + self.type(t[1])
        self.subs.append(key)
        return text


def source_name(ident):
    return "%d%s" % (len(ident), ident)


def operator_code(spelling, operands):
    for s, one, two in OPERATORS:
        if s == spelling:
            code = one if operands == 1 else two
            if code is None:
                raise Refused("operator%s does not take %d operand(s)" % (spelling, operands))
            return code
    raise Refused("unknown operator%s" % spelling)


DELETING = " [deleting]"


def symbols(gamename):
    """The symbol names of a game function, most likely first."""
    if gamename.endswith(DELETING):
        inner = symbols(gamename[:-len(DELETING)])
        if len(inner) != 2 or not inner[0].endswith("D1Ev"):
            raise Refused("only a destructor has a deleting form")
        return [inner[0][:-4] + "D0Ev"]
    if "(" not in gamename:
        if IDENT_RE.fullmatch(gamename):
            return [gamename]
        raise Refused("a name without a parameter list must be a C function's name")
    p = Parser(gamename)
    comps = p.qualified(in_type=False)
    p.expect("(")
    params, variadic = [], False
    if not p.take(")"):
        while True:
            if p.take("..."):
                variadic = True
                p.expect(")")
                break
            params.append(strip_top_cv(p.type()))
            if p.take(")"):
                break
            p.expect(",")
    const = False
    if p.word() == "const":
        p.take_word()
        const = True
    if not p.at_end():
        raise Refused("unexpected '%s'" % p.text[p.i:])
    if params == [("builtin", "v")]:
        params = []
    if any(t == ("builtin", "v") for t in params):
        raise Refused("void is no parameter type")
    if comps[-1].targs is not None:
        raise Refused("function templates are not supported")

    last = comps[-1]
    member = len(comps) > 1
    variants = [""]
    if last.operator:
        operands = len(params) + (1 if member else 0)
        if last.operator in ("new", "new[]", "delete", "delete[]", "()"):
            operands = 1
        final = operator_code(last.operator, operands)
    elif last.destructor:
        if not member or last.ident != comps[-2].ident:
            raise Refused("~%s is no destructor of its class" % last.ident)
        final, variants = "D", ["1", "2"]
    elif member and last.ident == comps[-2].ident:
        final, variants = "C", ["1", "2"]
    else:
        final = source_name(last.ident)
    if const and not member:
        raise Refused("only a member function can be const")

    out = []
    for v in variants:
        m = Mangler()
        if member or const:
            name = "N" + ("K" if const else "") + m.prefix(comps[:-1]) + final + v + "E"
        else:
            name = final
        args = "".join(m.type(t) for t in params) + ("z" if variadic else "")
        out.append("_Z" + name + (args or "v"))
    return out
