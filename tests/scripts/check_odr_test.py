#!/usr/bin/python3
"""The one-definition check on small trees: a pair of definitions is found, file-local and
nested types and types of other namespaces are not."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_odr.py")


def run_tree(files):
    with tempfile.TemporaryDirectory() as top:
        for path, text in files.items():
            os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(top, path), "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECKER, top, "src"], capture_output=True, text=True)
        return r.returncode, [l for l in r.stdout.splitlines() if l.startswith("odr:")]


class OdrCheck(unittest.TestCase):
    def test_two_layouts_of_one_record_are_found(self):
        code, findings = run_tree({
            "src/a/params.h": "#pragma once\nstruct LabParams {\n    double white[3];\n};\n",
            "src/b/other.h": "// struct LabParams { in a comment\n"
                             "struct LabParams { double whitePoint[3]; double range[4]; };\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(findings, ["odr: LabParams defined in src/a/params.h, src/b/other.h"])

    def test_file_local_nested_and_namespaced_types_are_not_pairs(self):
        code, findings = run_tree({
            "src/a/x.cpp": "namespace {\nstruct Row { int a; };\n}\n"
                           "class Owner { struct Row { int b; }; };\n"
                           "namespace one { struct Item {}; }\n"
                           "void f() { struct Local {}; }\n"
                           'const char* s = "struct Item {";\n',
            "src/b/y.cpp": "namespace {\nstruct Row { double a; };\n}\n"
                           "struct Owner::Row;\nnamespace two { struct Item {}; }\n"
                           "void g() { struct Local { int z; }; }\n"
                           "template <> struct Hash<int> {};\nenum class Row2 { A };\n",
            "src/b/y.h": "class Owner;\nstruct Item;\n",
        })
        self.assertEqual(findings, [])
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
