#!/usr/bin/env python3
"""Runs tools/gen_registry.py on small made-up sources: what it generates, what
it finds and skips, and that it refuses, with the file and line, every
registration it cannot read and every duplicate."""

import os
import subprocess
import sys
import tempfile
import unittest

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
            'GUEST_NAMED(n_z, "Z::z") {}\n'
            'GUEST_NAMED(n_y, "Y::y") {}\n'
            'GUEST_SHIM(libc, s_strlen, "strlen") {}\n'
            'GUEST_SHIM(gles, s_clear, "glClear") {}\n'
            'GUEST_IMPORT(0x5010, "strlen", s_strlen);\n'
            'GUEST_IMPORT(0x5000, "_ZN1B1bEv", f_b);\n'})
        self.assertEqual(rc, 0, err)
        self.assertIn("{0x1000, f_a},\n  {0x2000, f_b},\n  {0x3000, f_c},\n};", src)
        self.assertIn("guest_function_map_count = 3;", src)
        self.assertIn('guest_named_functions[] = {\n  {"Y::y", n_y},\n  {"Z::z", n_z},\n};', src)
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
        self.assertRegex(report, r"named +- +Y::y +game/a.cpp:8\n")
        self.assertIn("functions 3 (pending 1), named 2, imports 2, shims libc 1, gles 1, sl 0", report)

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
            (OWN + two + 'GUEST_NAMED(f_b, "A::a") {}\n',
             'game/a.cpp:3: error: game name "A::a" already registered at game/a.cpp:2'),
            (OWN + 'GUEST_NAMED(f_a, "A::a") {}\nGUEST_NAMED(f_b, "A::a") {}\n',
             'game/a.cpp:3: error: game name "A::a" already registered at game/a.cpp:2'),
            (OWN + two + 'GUEST_PENDING(f_b, 0x1000, "B::b");\n',
             "game/a.cpp:3: error: offset 0x1000 of B::b already registered for A::a at game/a.cpp:2"),
            (OWN + two + 'GUEST_NAMED(f_a, "A::a2") {}\n',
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
            "game/a.cpp": OWN + 'GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\nGUEST_NAMED(n_a, "A::n") {}\n',
            "game/b.cpp": '#include "game/a.guest.h"\nvoid helper() {}\n',
            "runtime/s.cpp": '#include "runtime/s.guest.h"\nGUEST_SHIM(libc, s_x, "x") {}\n',
        }
        tree.write(files)
        self.assertEqual(tree.run(sorted(files)), (0, ""))
        a = tree.read(tree.header("game/a.cpp"))
        self.assertIn('void f_a(GuestContext* ctx, uint64_t guest_target = 0);  // 0x1000 "A::a"\n', a)
        self.assertIn('void n_a(GuestContext* ctx, uint64_t guest_target = 0);  // named "A::n"\n', a)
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


if __name__ == "__main__":
    unittest.main()
