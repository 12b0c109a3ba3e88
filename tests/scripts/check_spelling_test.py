#!/usr/bin/python3
"""The spelling check on a small tree: each kind of finding, and what it leaves alone; and the
comments' check of the code's own voice."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_spelling.py")


class SpellingCheck(unittest.TestCase):
    def run_tree(self, files):
        with tempfile.TemporaryDirectory() as top:
            for path, text in files.items():
                os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(top, path), "w", encoding="utf-8") as f:
                    f.write(text)
            r = subprocess.run([sys.executable, CHECKER, top], capture_output=True, text=True)
            return r.returncode, [l.split(" in ")[0] for l in r.stdout.splitlines() if " in " in l]

    TABLE = "resources/Locale/Tool_ENU.properties"

    def test_american_forms_in_tables_and_pages_are_named(self):
        code, found = self.run_tree({
            self.TABLE: "# Tool texts\nIDS_A=Grey images\nIDS_B=Gray set to overprint\n"
                        "IDS_C=Spot colors\nIDS_D=Centered on the page\nIDS_E=grayscale\n",
            "docs/page.md": "# Page\n\nThe colour page turns gray images into CMYK.\n",
            "README.md": "Tools that center marks.\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(found, [self.TABLE + ":3: Gray", self.TABLE + ":4: colors",
                                 self.TABLE + ":5: Centered", self.TABLE + ":6: grayscale",
                                 "docs/page.md:3: gray", "README.md:1: center"])

    def test_names_code_terms_keys_and_other_languages_are_left_alone(self):
        code, found = self.run_tree({
            self.TABLE: "IDS_CMM_UsesGray=DeviceGray or /CalGray\nIDS_X=Absolute colorimetric\n"
                        "IDS_COLOR_GRAY=Gray_DotGain15.icc in ColorTables, $[Color]\n",
            "resources/Locale/Tool_DEU.properties": "IDS_A=Gray color center\n",
            "docs/page.md": "Run `pdfimages -list` (its `color` column):\n\n```\ncolor gray\n```\n"
                            "The colorant names, src/color/ and docs/color.md.\n",
        })
        self.assertEqual((code, found), (0, []))

    def test_a_text_shown_as_it_stands_is_allowed_where_it_is_listed(self):
        code, found = self.run_tree({
            "docs/spot-colours.md": 'Its JSON form ("ColorTable" with its "Colors").\n',
            "docs/other.md": 'A member "Colors".\n',
        })
        self.assertEqual((code, found), (1, ["docs/other.md:1: Colors"]))

    def test_comments_naming_an_outside_requirements_document_are_named(self):
        code, found = self.run_tree({
            "src/tool/a.cpp": "// Shapes as the Parts paint them.\nint a; // per Part 12.124\n"
                              "/* The table of\n   32.125's modifiers. */\n"
                              "int b; // see (2.103, 2.111)\n",
            "src/tool/b.h": "// The spec says so.\n",
            "tests/x/run_test.py": '"""Checks what the specification\nasks."""\nx = 1  # the Part\'s wording\n',
            "src/tool/CMakeLists.txt": "# Specs of the tool\nadd_library(a a.cpp)\n",
            "scripts/do.sh": "echo hi # as Part 3.004 says\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(found, ["src/tool/CMakeLists.txt:1: Specs", "src/tool/a.cpp:1: the Parts",
                                 "src/tool/a.cpp:2: Part 12.124", "src/tool/a.cpp:4: 32.125's",
                                 "src/tool/a.cpp:5: (2.103, 2.111)", "src/tool/b.h:1: spec",
                                 "tests/x/run_test.py:1: specification",
                                 "tests/x/run_test.py:3: the Part's", "scripts/do.sh:1: Part 3.004"])

    def test_numbers_jdf_parts_file_specifications_and_code_are_left_alone(self):
        code, found = self.run_tree({
            "src/jt/a.cpp": "// A link Part that names a sheet; the Part of the link; the Part "
                            "elements.\n// Part 0: above the line; tolerances of 1.001 and "
                            "(1.134) pt.\n// The file specification of the embedded file.\n"
                            "const char* k = \"// the spec 12.124's\"; int spec = 0;\n"
                            "auto r = R\"(/* the Parts say */)\";\n",
            "src/jt/b.py": "s = 'the spec # Part 1.234'\n",
        })
        self.assertEqual((code, found), (0, []))


if __name__ == "__main__":
    unittest.main()
