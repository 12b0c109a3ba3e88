#!/usr/bin/python3
"""The layer check on a small tree: each kind of finding, and a clean tree without any."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_layers.py")


class LayerCheck(unittest.TestCase):
    def run_tree(self, files, targets):
        with tempfile.TemporaryDirectory() as top:
            for path, text in files.items():
                os.makedirs(os.path.join(top, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(top, path), "w") as f:
                    f.write(text)
            lines = [f"top\t{top}"]
            lines += [f"layer\t{d}" for d in ("src/low", "src/mid", "src/tools", "host")]
            lines += [f"target\t{n}\t{t}\t{d}\t{';'.join(deps)}" for n, t, d, deps in targets]
            with open(os.path.join(top, "layer_map.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")
            r = subprocess.run([sys.executable, CHECKER, os.path.join(top, "layer_map.txt")],
                               capture_output=True, text=True)
            return r.returncode, [l for l in r.stdout.splitlines() if ":" in l]

    LIBS = [("fp_low", "STATIC_LIBRARY", "src/low", []),
            ("fp_mid", "STATIC_LIBRARY", "src/mid", ["$<LINK_ONLY:fp_low>"]),
            ("fp_tool_a", "STATIC_LIBRARY", "src/tools/a", ["fp_mid::@(0x55d0)"]),
            ("fp_tool_b", "STATIC_LIBRARY", "src/tools/b", ["fp_mid"]),
            ("fp_host", "STATIC_LIBRARY", "host", ["fp_tool_a", "fp_tool_b"])]

    def test_a_tree_that_follows_its_layers_has_no_finding(self):
        code, findings = self.run_tree({
            "src/low/low.h": "#pragma once\n",
            "src/low/low.cpp": '#include "low/low.h"\n#include <vector>\n#include "gen/made.h"\n',
            "src/mid/mid.cpp": '#include "low/low.h"\n#include "mid.h"\n',
            "src/mid/mid.h": "#pragma once\n",
            "src/tools/a/a.cpp": '#include "mid/mid.h"\n#include "low/low.h"\n',
            "host/core/h.cpp": '#include "tools/a/a.h"\n#include "core/h.h"\n',
            "host/core/h.h": "", "src/tools/a/a.h": "",
        }, self.LIBS)
        self.assertEqual(findings, [])
        self.assertEqual(code, 0)

    def test_an_include_of_a_later_folder_is_an_order_finding(self):
        code, findings = self.run_tree({
            "src/low/low.cpp": '\n#include "mid/mid.h"\n',
            "src/mid/mid.h": "",
            "src/tools/a/a.cpp": '#include "tools/b/b.h"\n',
            "src/tools/b/b.h": "",
        }, self.LIBS)
        self.assertEqual(code, 1)
        self.assertEqual(len(findings), 2, findings)
        self.assertTrue(findings[0].startswith("order: src/low/low.cpp:2: includes mid/mid.h"),
                        findings)
        self.assertIn("src/tools/a/a.cpp:1: includes tools/b/b.h", findings[1])

    def test_an_include_without_its_link_is_a_link_finding(self):
        libs = [t if t[0] != "fp_mid" else ("fp_mid", "STATIC_LIBRARY", "src/mid", [])
                for t in self.LIBS]
        code, findings = self.run_tree({
            "src/low/low.h": "",
            "src/mid/mid.cpp": '#include "low/low.h"\n',
            # Through the tool's link to fp_mid alone, src/low is not reached any more.
            "src/tools/b/b.cpp": '#include "low/low.h"\n',
        }, libs)
        self.assertEqual(code, 1)
        self.assertEqual([f.split(":")[0] for f in findings], ["link", "link"], findings)
        self.assertIn("src/mid links none of fp_low", findings[0])


if __name__ == "__main__":
    unittest.main()
