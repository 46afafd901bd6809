#!/usr/bin/env python3
"""Runs tools/gen_registry.py on small made-up sources: what it generates, what
it finds and skips, and that it refuses, with the file and line, every
registration it cannot read and every duplicate."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mangle  # noqa: E402

GEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_registry.py")
OWN = '#include "game/a.guest.h"\n'  # what game/a.cpp must include


class Tree:
    """A made-up source tree and the generator's outputs for it."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = os.path.join(self._dir.name, "src")
        self.out = os.path.join(self._dir.name, "out")
        self.areas = os.path.join(self._dir.name, "areas")

    def close(self):
        self._dir.cleanup()

    def write(self, files):
        for rel, text in files.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    def run(self, rels):
        r = subprocess.run([sys.executable, GEN, "--out", self.out, "--root", self.root,
                            "--area", "game=" + os.path.join(self.areas, "game")]
                           + [os.path.join(self.root, rel) for rel in rels],
                           capture_output=True, text=True)
        return r.returncode, r.stderr

    def read(self, path):
        with open(path) as f:
            return f.read()

    def header(self, rel):
        # game/... sources are in the area "game"; the rest go to the output folder.
        stem = os.path.splitext(rel)[0] + ".guest.h"
        base = os.path.join(self.areas, "game") if rel.startswith("game/") else self.out
        return os.path.join(base, stem)


def generate(files):
    """Runs the generator on {relative path: text}; (rc, stderr, registry
    source, report) with the outputs empty when it failed."""
    tree = Tree()
    try:
        tree.write(files)
        rc, err = tree.run(sorted(files))
        src = report = ""
        if os.path.exists(os.path.join(tree.out, "guest_registry.cpp")):
            src = tree.read(os.path.join(tree.out, "guest_registry.cpp"))
            report = tree.read(os.path.join(tree.out, "guest_registry.txt"))
        return rc, err, src, report
    finally:
        tree.close()


class GenRegistryTest(unittest.TestCase):
    def test_tables_are_sorted_and_counted(self):
        rc, err, src, report = generate({"game/a.cpp": OWN +
            'GUEST_FUNCTION(f_b, 0x2000, "B::b") {}\n'
            '// GUEST_FUNCTION(f_old, 0x2000, "B::old") {}\n'
            '/* GUEST_PENDING(f_older, 0x2000, "B::older"); */\n'
            'GUEST_PENDING(f_a, 0x1000, "A::a");\n'
            'GUEST_ALIAS(f_c, 0x3000, "C::c", f_b);\n'
            'GUEST_NAMED(n_z, "Z::z(int)") {}\n'
            'GUEST_NAMED(n_y, "Y::y() const") {}\n'
            'GUEST_SHIM(libc, s_strlen, "strlen") {}\n'
            'GUEST_SHIM(gles, s_clear, "glClear") {}\n'
            'GUEST_IMPORT(0x5010, "strlen", s_strlen);\n'
            'GUEST_IMPORT(0x5000, "_ZN1B1bEv", f_b);\n'})
        self.assertEqual(rc, 0, err)
        self.assertIn("{0x1000, f_a},\n  {0x2000, f_b},\n  {0x3000, f_c},\n};", src)
        self.assertIn("guest_function_map_count = 3;", src)
        self.assertIn('guest_named_symbols[] = {\n  "_ZNK1Y1yEv",\n  nullptr,\n  "_ZN1Z1zEi",\n  nullptr,\n};', src)
        self.assertIn('guest_named_functions[] = {\n'
                      '  {"Y::y() const", n_y, &guest_named_symbols[0], &n_y_place, false},\n'
                      '  {"Z::z(int)", n_z, &guest_named_symbols[2], &n_z_place, false},\n};', src)
        self.assertIn("extern GuestNamedPlace n_y_place;", src)
        self.assertIn("guest_named_function_count = 2;", src)
        self.assertIn('{0x5000, f_b, "_ZN1B1bEv"},\n  {0x5010, s_strlen, "strlen"},', src)
        self.assertIn("guest_import_map_count = 2;", src)
        self.assertIn('{"strlen", s_strlen},', src)
        self.assertIn("libc_shim_table_count = 1;", src)
        self.assertIn("gles_shim_table_count = 1;", src)
        self.assertIn("sl_shim_table_count = 0;", src)
        self.assertIn('guest_pending_names[] = {\n  "A::a",\n};', src)
        self.assertIn("guest_pending_count = 1;", src)
        self.assertNotIn("f_old", src)
        self.assertNotIn("f_older", src)
        self.assertIn("void n_z(GuestContext* ctx, uint64_t guest_target);", src)
        self.assertRegex(report, r"named +- +Y::y\(\) const +game/a.cpp:8 _ZNK1Y1yEv\n")
        self.assertIn("functions 3 (pending 1), named 2 (pending 0), imports 2, shims libc 1, gles 1, sl 0", report)

    def test_named_pending_entries_are_named_and_pending(self):
        rc, err, src, report = generate({"game/a.cpp": OWN +
            'GUEST_NAMED_PENDING(n_later, "Later::Run(int)");\n'
            'GUEST_NAMED(n_now, "Now::Run(int)") {}\n'})
        self.assertEqual(rc, 0, err)
        self.assertIn('{"Later::Run(int)", n_later, &guest_named_symbols[0], &n_later_place, true},', src)
        self.assertIn('{"Now::Run(int)", n_now, &guest_named_symbols[2], &n_now_place, false},', src)
        self.assertIn("guest_pending_count = 0;", src)  # the offset-pending list is apart
        self.assertRegex(report, r"pending +- +Later::Run\(int\) +game/a.cpp:2 _ZN5Later3RunEi\n")
        self.assertIn("functions 0 (pending 0), named 2 (pending 1),", report)

    def test_finds_registrations_beside_literals_and_comments(self):
        # Strings and characters that hold comment or quote characters, and
        # GUEST_ names inside strings and comments, neither hide a
        # registration nor make one.
        rc, err, src, _ = generate({"game/a.cpp": OWN +
            'const char* kUrl = "http://example/"; GUEST_FUNCTION(f_url, 0x1000, "Url") {}\n'
            "char q = '\"'; GUEST_FUNCTION(f_quote, 0x1004, \"Quote\") {}\n"
            'const char* kEsc = "\\"//"; GUEST_FUNCTION(f_esc, 0x1008, "Esc") {}\n'
            'const char* kRaw = R"x(")// /* GUEST_FUNCTION(no_raw, 0x2000, "Raw"))x"; '
            'GUEST_FUNCTION(f_raw, 0x100c, "AfterRaw") {}\n'
            '/* "unbalanced quote */ GUEST_FUNCTION(f_comment, 0x1010, "AfterComment") {}\n'
            'const char* kText = "GUEST_FUNCTION(no_str, 0x2004, \\"Str\\")";\n'
            'int kSep = 1\'000; GUEST_FUNCTION(f_sep, 0x1014, "AfterSeparator") {}\n'
            '// a spliced comment \\\n'
            'GUEST_FUNCTION(no_splice, 0x2008, "Spliced") {}\n'
            'GUEST_FUNCTION(f_multi,\n    0x1018,\n    "Multi::line") {}\n'})
        self.assertEqual(rc, 0, err)
        for cname in ("f_url", "f_quote", "f_esc", "f_raw", "f_comment", "f_sep", "f_multi"):
            self.assertIn(", %s}" % cname, src, cname)
        for cname in ("no_raw", "no_str", "no_splice"):
            self.assertNotIn(cname, src)
        self.assertIn("guest_function_map_count = 7;", src)

    def test_refuses_with_file_and_line(self):
        two = 'GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\n'
        cases = [
            # What cannot be read.
            (OWN + 'constexpr uint64_t kOffset = 0x1000;\nGUEST_FUNCTION(f_a, kOffset, "A::a") {}\n',
             "game/a.cpp:3: error: GUEST_FUNCTION argument 2 must be a literal offset (0x... or decimal), "
             "not 'kOffset'"),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1000 + 4, "A::a") {}\n',
             "game/a.cpp:2: error: GUEST_FUNCTION argument 2 must be a literal offset (0x... or decimal), "
             "not '0x1000 + 4'"),
            (OWN + 'GUEST_PENDING(f_a, 0x1000u, "A::a");\n', "game/a.cpp:2: error: GUEST_PENDING argument 2"),
            (OWN + 'const char* kUrl = "http://example/"; GUEST_FUNCTION(f_a, kOffset, "A::a") {}\n',
             "game/a.cpp:2: error: GUEST_FUNCTION argument 2 must be a literal offset"),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1000, kName) {}\n',
             "game/a.cpp:2: error: GUEST_FUNCTION argument 3 must be a plain string literal, not 'kName'"),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1000, "A::" "a") {}\n',
             "game/a.cpp:2: error: GUEST_FUNCTION argument 3 must be a plain string literal"),
            (OWN + 'GUEST_NAMED(f_a, u8"A::a") {}\n',
             "game/a.cpp:2: error: GUEST_NAMED argument 2 must be a plain string literal"),
            (OWN + 'GUEST_NAMED_PENDING(f_a, "A::a()", 0x1000);\n',
             "game/a.cpp:2: error: GUEST_NAMED_PENDING takes 2 arguments (cname, string), not 3"),
            # A name by which the library cannot be searched.
            (OWN + 'GUEST_NAMED(f_a, "A::a") {}\n',
             'game/a.cpp:2: error: no library symbol for "A::a": a name without a parameter list must be a '
             "C function's name"),
            (OWN + 'GUEST_NAMED_PENDING(f_a, "std::sort(int*, int*)");\n',
             'game/a.cpp:2: error: no library symbol for "std::sort(int*, int*)": names in std are not supported'),
            (OWN + 'GUEST_NAMED(f_a, "A::a(void (*)(int))") {}\n',
             "error: no library symbol for \"A::a(void (*)(int))\": function pointer and array types"),
            (OWN + 'GUEST_NAMED(f_a, "a(int) const") {}\n',
             'error: no library symbol for "a(int) const": only a member function can be const'),
            (OWN + 'GUEST_NAMED(f_a, "A::~B()") {}\n', "error: no library symbol for \"A::~B()\": ~B is no destructor"),
            (OWN + 'GUEST_NAMED(f_a, "A::a(int") {}\n', "error: no library symbol for \"A::a(int\": expected ','"),
            (OWN + 'GUEST_NAMED(f_a, "A::a(unsigned float)") {}\n', "'unsigned float' is no type"),
            (OWN + 'GUEST_SHIM(posix, s_a, "open") {}\n',
             "game/a.cpp:2: error: GUEST_SHIM argument 1 must be one of libc, gles, sl, not 'posix'"),
            (OWN + 'GUEST_ALIAS(f_a, 0x1000, "A::a");\n',
             "game/a.cpp:2: error: GUEST_ALIAS takes 4 arguments (cname, offset, string, cname), not 3"),
            (OWN + '#define MATH_FN(n, off) GUEST_FUNCTION(n, off, #n)\n',
             "game/a.cpp:2: error: GUEST_FUNCTION argument 2 must be a literal offset"),
            (OWN + 'GUEST_FUNCTON(f_a, 0x1000, "A::a") {}\n',
             "game/a.cpp:2: error: GUEST_FUNCTON is not a registration form"),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1000, "A::a) {}\n',
             "game/a.cpp:2: error: unterminated string literal"),
            # Where registrations may be.
            ('GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\n',
             'game/a.cpp:1: error: registers functions but does not include "game/a.guest.h"'),
            ('#include "game/b.guest.h"\n\nGUEST_SHIM(libc, s_a, "strlen") {}\n',
             'game/a.cpp:3: error: registers functions but does not include "game/a.guest.h"'),
            # Duplicates: the second one is refused, naming the first.
            (OWN + two + 'GUEST_FUNCTION(f_b, 0x1004, "A::a") {}\n',
             'game/a.cpp:3: error: game name "A::a" already registered at game/a.cpp:2'),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1000, "A::a()") {}\nGUEST_NAMED(f_b, "A::a()") {}\n',
             'game/a.cpp:3: error: game name "A::a()" already registered at game/a.cpp:2'),
            (OWN + 'GUEST_NAMED(f_a, "A::a()") {}\nGUEST_NAMED_PENDING(f_b, "A::a()");\n',
             'game/a.cpp:3: error: game name "A::a()" already registered at game/a.cpp:2'),
            # Two spellings of one signature have one symbol.
            (OWN + 'GUEST_NAMED(f_a, "f(char const*)") {}\nGUEST_NAMED(f_b, "f(const char*)") {}\n',
             'game/a.cpp:3: error: "f(const char*)" has the symbol _Z1fPKc of "f(char const*)" at game/a.cpp:2'),
            (OWN + two + 'GUEST_PENDING(f_b, 0x1000, "B::b");\n',
             "game/a.cpp:3: error: offset 0x1000 of B::b already registered for A::a at game/a.cpp:2"),
            (OWN + two + 'GUEST_NAMED(f_a, "A::a2()") {}\n',
             "game/a.cpp:3: error: C name f_a already registered at game/a.cpp:2"),
            (OWN + two + 'GUEST_SHIM(libc, f_a, "strlen") {}\n',
             "game/a.cpp:3: error: C name f_a already registered at game/a.cpp:2"),
            (OWN + 'GUEST_FUNCTION(f_a, 0x1002, "A::a") {}\n',
             "game/a.cpp:2: error: offset 0x1002 of A::a is not a code address"),
            (OWN + 'GUEST_SHIM(libc, s_a, "strlen") {}\nGUEST_SHIM(libc, s_b, "strlen") {}\n',
             "game/a.cpp:3: error: shim strlen already in the libc table at game/a.cpp:2"),
            (OWN + 'GUEST_SHIM(libc, s_a, "x") {}\nGUEST_IMPORT(0x5000, "x", s_a);\nGUEST_IMPORT(0x5000, "y", s_a);\n',
             "game/a.cpp:4: error: import stub 0x5000 already registered at game/a.cpp:3"),
        ]
        for source, message in cases:
            with self.subTest(source=source):
                rc, err, src, _ = generate({"game/a.cpp": source})
                self.assertEqual(rc, 1, err)
                self.assertIn(message, err)
                self.assertEqual(src, "", "nothing is written on a refusal")

    def test_refuses_across_files_and_outside_cpp(self):
        rc, err, _, _ = generate({
            "game/a.cpp": OWN + '\nGUEST_FUNCTION(f_a, 0x1000, "A::a") {}\n',
            "game/b.cpp": '#include "game/b.guest.h"\nGUEST_FUNCTION(f_b, 0x1004, "A::a") {}\n',
            "game/c.h": 'GUEST_FUNCTION(f_c, 0x1008, "C::c") {}\n',
        })
        self.assertEqual(rc, 1)
        self.assertIn('game/b.cpp:2: error: game name "A::a" already registered at game/a.cpp:3', err)
        self.assertIn("game/c.h:1: error: registrations belong in a .cpp file", err)

    def test_declarations_per_source_file(self):
        tree = Tree()
        self.addCleanup(tree.close)
        files = {
            "game/a.cpp": OWN + 'GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\nGUEST_NAMED(n_a, "A::n(int)") {}\n'
                          'GUEST_NAMED_PENDING(n_b, "A::m(int)");\n',
            "game/b.cpp": '#include "game/a.guest.h"\nvoid helper() {}\n',
            "runtime/s.cpp": '#include "runtime/s.guest.h"\nGUEST_SHIM(libc, s_x, "x") {}\n',
        }
        tree.write(files)
        self.assertEqual(tree.run(sorted(files)), (0, ""))
        a = tree.read(tree.header("game/a.cpp"))
        self.assertIn('void f_a(GuestContext* ctx, uint64_t guest_target = 0);  // 0x1000 "A::a"\n', a)
        self.assertIn('void n_a(GuestContext* ctx, uint64_t guest_target = 0);  // named "A::n(int)"\n', a)
        self.assertIn('void n_b(GuestContext* ctx, uint64_t guest_target = 0);  // named pending "A::m(int)"\n', a)
        self.assertIn("extern GuestNamedPlace n_a_place;\nextern GuestNamedPlace n_b_place;\n", a)
        self.assertNotIn("s_x", a)
        self.assertNotIn("void", tree.read(tree.header("game/b.cpp")))  # a source without registrations
        self.assertIn("void s_x(GuestContext* ctx, uint64_t guest_target = 0);  // libc shim \"x\"",
                      tree.read(tree.header("runtime/s.cpp")))  # outside every area: the output folder

        # A rerun leaves unchanged outputs alone (the build's restat relies on
        # it); a new function rewrites its own file's header and the registry.
        outputs = [tree.header(r) for r in files] + [os.path.join(tree.out, "guest_registry.cpp")]
        for p in outputs:
            os.utime(p, ns=(1, 1))
        files["game/a.cpp"] += 'GUEST_FUNCTION(f_new, 0x1004, "A::new") {}\n'
        tree.write(files)
        self.assertEqual(tree.run(sorted(files)), (0, ""))
        changed = {p for p in outputs if os.stat(p).st_mtime_ns != 1}
        self.assertEqual(changed, {tree.header("game/a.cpp"), os.path.join(tree.out, "guest_registry.cpp")})
        self.assertIn("void f_new(", tree.read(tree.header("game/a.cpp")))


# Game names as the demangler prints them and the symbols the game's compiler
# gives them (checked against g++ and clang for AArch64): each feature of the
# mangling, and the substitutions, where a wrong count shows.
SYMBOL_CASES = [
    ("Java_com_orvane_MainActivity_init", ["Java_com_orvane_MainActivity_init"]),  # a C function
    ("MATH_ABS(int)", ["_Z8MATH_ABSi"]),
    ("MATH_ABSD(double)", ["_Z9MATH_ABSDd"]),
    ("initMemoryList()", ["_Z14initMemoryListv"]),
    ("LerpColor(unsigned int, unsigned int, float)", ["_Z9LerpColorjjf"]),
    ("DrawTextureQuad(int, unsigned int, float, float, float, float, float, float, float, float)",
     ["_Z15DrawTextureQuadijffffffff"]),
    ("CreateSaveFilePath(char*, char const*)", ["_Z18CreateSaveFilePathPcPKc"]),
    ("saveFile(char const*, char*, int, char const*)", ["_Z8saveFilePKcPciS0_"]),
    ("saveFile(char const*, char*, int, int, char const*)", ["_Z8saveFilePKcPciiS0_"]),
    ("two(char const*, char const*, char*, char*, Foo const*, Foo const*)", ["_Z3twoPKcS0_PcS1_PK3FooS4_"]),
    ("refs(char*&, char* const&, char const*&)", ["_Z4refsRPcRKS_RPKc"]),
    ("rr(Foo&&, int&, int const&, int*, int const* const*, int volatile*)", ["_Z2rrO3FooRiRKiPiPKPS2_PVi"]),
    ("twelve(Foo*, Foo**, Foo***, Foo****, Foo*****, Foo******, Foo*******, Foo********, Foo*********, "
     "Foo**********, Foo***********, Foo************, Foo*************)",
     ["_Z6twelveP3FooPS0_PS1_PS2_PS3_PS4_PS5_PS6_PS7_PS8_PS9_PSA_PSB_"]),
    ("bytearray::new_byte(int)", ["_ZN9bytearray8new_byteEi"]),
    ("bytearray::free()", ["_ZN9bytearray4freeEv"]),
    ("Foo::bar(Foo const&, Foo const&)", ["_ZN3Foo3barERKS_S1_"]),
    ("Foo::baz(Foo*, Foo*) const", ["_ZNK3Foo3bazEPS_S0_"]),
    ("Foo::Foo(int)", ["_ZN3FooC1Ei", "_ZN3FooC2Ei"]),
    ("Foo::~Foo()", ["_ZN3FooD1Ev", "_ZN3FooD2Ev"]),
    ("Foo::~Foo() [deleting]", ["_ZN3FooD0Ev"]),
    ("ns::Foo::~Foo() [deleting]", ["_ZN2ns3FooD0Ev"]),
    ("Foo::operator=(Foo const&)", ["_ZN3FooaSERKS_"]),
    ("Foo::operator-() const", ["_ZNK3FoongEv"]),
    ("vector3::operator[](int)", ["_ZN7vector3ixEi"]),
    ("vector3::operator()(int) const", ["_ZNK7vector3clEi"]),
    ("vector3::operator==(vector3 const&) const", ["_ZNK7vector3eqERKS_"]),
    ("operator+(vector3 const&, vector3 const&)", ["_ZplRK7vector3S1_"]),
    ("operator-(vector3 const&)", ["_ZngRK7vector3"]),
    ("operator new(unsigned long)", ["_Znwm"]),
    ("operator new[](unsigned long)", ["_Znam"]),
    ("operator delete(void*)", ["_ZdlPv"]),
    ("operator delete[](void*)", ["_ZdaPv"]),
    ("KG::Draw(KelGraphics3D&)", ["_ZN2KG4DrawER13KelGraphics3D"]),
    ("KG::s(unsigned char const*, unsigned short, wchar_t, long double, char16_t)", ["_ZN2KG1sEPKhtweDs"]),
    ("ns::A::B::f(ns::A*, ns::A::B*, char const* const*, unsigned char, signed char, long long, unsigned long, "
     "short, double, bool, ...)", ["_ZN2ns1A1B1fEPS0_PS1_PKPKchaxmsdbz"]),
    ("a::b::C::C(a::b::C const&)", ["_ZN1a1b1CC1ERKS1_", "_ZN1a1b1CC2ERKS1_"]),
    ("a::b::h(a::b::C*, a::b::C**)", ["_ZN1a1b1hEPNS0_1CEPS2_"]),
    ("KelObjectAllocater<KelAnmCtrl>::Create(int)", ["_ZN18KelObjectAllocaterI10KelAnmCtrlE6CreateEi"]),
    ("KelObjectAllocater<KelAnmCtrl>::Link(KelAnmCtrl*, KelObjectAllocater<KelAnmCtrl>*)",
     ["_ZN18KelObjectAllocaterI10KelAnmCtrlE4LinkEPS0_PS1_"]),
    ("Arr<int, 3>::f(Arr<int, 3>*, Arr<char, 2>*, int*)", ["_ZN3ArrIiLi3EE1fEPS0_PS_IcLi2EEPi"]),
    ("Arr<int, 3>::g(Arr<int, -1>&)", ["_ZN3ArrIiLi3EE1gERS_IiLin1EE"]),
]


class SymbolsTest(unittest.TestCase):
    def test_symbols_of_game_names(self):
        for name, want in SYMBOL_CASES:
            with self.subTest(name=name):
                self.assertEqual(mangle.symbols(name), want)

    def test_only_a_destructor_has_a_deleting_form(self):
        for name in ["Foo::bar() [deleting]", "Foo::Foo() [deleting]", "f() [deleting]"]:
            with self.subTest(name=name):
                self.assertRaises(mangle.Refused, mangle.symbols, name)

    def test_other_spellings_of_one_signature(self):
        for a, b in [("f(const char*)", "f(char const*)"), ("f(unsigned)", "f(unsigned int)"),
                     ("f(long int, short int)", "f(long, short)"), ("f(void)", "f()"),
                     ("f(int const)", "f(int)"), ("A::f( int ,char* )", "A::f(int, char*)")]:
            with self.subTest(a=a):
                self.assertEqual(mangle.symbols(a), mangle.symbols(b))

    @unittest.skipUnless(shutil.which("c++filt"), "c++filt is not installed")
    def test_the_demangler_gives_the_game_name_back(self):
        symbols = [s for _, want in SYMBOL_CASES for s in want]
        out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True).stdout.split("\n")
        # The demangler spells a deleting destructor as the other two.
        names = [name.removesuffix(mangle.DELETING) for name, want in SYMBOL_CASES for _ in want]
        self.assertEqual(out[:len(names)], names)


if __name__ == "__main__":
    unittest.main()
