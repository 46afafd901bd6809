#!/usr/bin/env python3
"""Runs tools/gen_registry.py on small made-up sources: what it generates,
and that it refuses duplicate or misaligned registrations."""

import os
import subprocess
import sys
import tempfile
import unittest

GEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_registry.py")


def generate(source):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "game"))
        path = os.path.join(root, "game", "a.cpp")
        with open(path, "w") as f:
            f.write(source)
        out = os.path.join(root, "out")
        r = subprocess.run([sys.executable, GEN, "--out", out, "--root", root, path],
                           capture_output=True, text=True)
        files = {}
        if r.returncode == 0:
            for name in ("guest_registry.cpp", "guest_functions.h"):
                with open(os.path.join(out, name)) as f:
                    files[name] = f.read()
        return r.returncode, r.stderr, files


class GenRegistryTest(unittest.TestCase):
    def test_tables_are_sorted_and_counted(self):
        rc, err, files = generate(
            'GUEST_FUNCTION(f_b, 0x2000, "B::b") {}\n'
            '// GUEST_FUNCTION(f_old, 0x2000, "B::old") {}\n'
            '/* GUEST_PENDING(f_older, 0x2000, "B::older"); */\n'
            'GUEST_PENDING(f_a, 0x1000, "A::a");\n'
            'GUEST_ALIAS(f_c, 0x3000, "C::c", f_b);\n'
            'GUEST_SHIM(libc, s_strlen, "strlen") {}\n'
            'GUEST_SHIM(gles, s_clear, "glClear") {}\n'
            'GUEST_IMPORT(0x5010, "strlen", s_strlen);\n'
            'GUEST_IMPORT(0x5000, "_ZN1B1bEv", f_b);\n')
        self.assertEqual(rc, 0, err)
        src = files["guest_registry.cpp"]
        self.assertIn("{0x1000, f_a},\n  {0x2000, f_b},\n  {0x3000, f_c},", src)
        self.assertIn("guest_function_map_count = 3;", src)
        self.assertIn('{0x5000, f_b, "_ZN1B1bEv"},\n  {0x5010, s_strlen, "strlen"},', src)
        self.assertIn("guest_import_map_count = 2;", src)
        self.assertIn('{"strlen", s_strlen},', src)
        self.assertIn("libc_shim_table_count = 1;", src)
        self.assertIn("gles_shim_table_count = 1;", src)
        self.assertIn("sl_shim_table_count = 0;", src)
        self.assertIn('guest_pending_names[] = {\n  "A::a",', src)
        self.assertIn("guest_pending_count = 1;", src)
        self.assertNotIn("f_old", src)
        self.assertIn("void f_a(GuestContext* ctx, uint64_t guest_target = 0);", files["guest_functions.h"])

    def test_refuses_bad_registrations(self):
        cases = [
            ('GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\nGUEST_PENDING(f_b, 0x1000, "B::b");\n',
             "offset 0x1000 of B::b already registered for A::a"),
            ('GUEST_FUNCTION(f_a, 0x1000, "A::a") {}\nGUEST_FUNCTION(f_a, 0x1004, "A::a2") {}\n',
             "f_a already defined"),
            ('GUEST_FUNCTION(f_a, 0x1002, "A::a") {}\n', "offset 0x1002 of A::a is not a code address"),
            ('GUEST_SHIM(libc, s_a, "strlen") {}\nGUEST_SHIM(libc, s_b, "strlen") {}\n',
             "shim strlen already in the libc table"),
            ('GUEST_SHIM(libc, s_a, "x") {}\nGUEST_IMPORT(0x5000, "x", s_a);\nGUEST_IMPORT(0x5000, "y", s_a);\n',
             "import stub 0x5000 already registered"),
        ]
        for source, message in cases:
            rc, err, _ = generate(source)
            self.assertEqual(rc, 1, source)
            self.assertIn(message, err, source)


if __name__ == "__main__":
    unittest.main()
