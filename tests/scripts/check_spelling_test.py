#!/usr/bin/python3
"""The spelling check on a small tree: each kind of finding, and what it leaves alone."""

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


if __name__ == "__main__":
    unittest.main()
