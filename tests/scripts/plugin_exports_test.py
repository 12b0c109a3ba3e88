#!/usr/bin/python3
"""The export map writer on small archives: a module lists what the others take from it where
its own archives define it, never what the others define themselves or take from outside
libraries; a module linked with the map exports those names and keeps the rest its own."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "plugin_exports.py")
BASE = "{\n    global:\n        PlugInMain;\n    local:\n        *;\n};\n"


def archive(top, name, source):
    c = os.path.join(top, name + ".c")
    o = os.path.join(top, name + ".o")
    a = os.path.join(top, "lib" + name + ".a")
    with open(c, "w") as f:
        f.write(source)
    subprocess.run(["gcc", "-c", "-fPIC", "-o", o, c], check=True)
    subprocess.run(["ar", "rcs", a, o], check=True)
    return a


def listed(path):
    """The names of the map's global part."""
    with open(path) as f:
        text = f.read()
    part = text[text.index("global:") + len("global:"):text.index("local:")]
    return {n.strip() for n in part.replace("/* What the other modules take from this one. */",
                                            "").split(";") if n.strip()}


class ExportMap(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top)
        self.base = os.path.join(self.top, "base.map")
        with open(self.base, "w") as f:
            f.write(BASE)
        # The module: its entry, a function the other module calls, one nobody else calls.
        self.own = archive(self.top, "own", "int PlugInMain(void) { return 0; }\n"
                                            "int ownCalled(void) { return 1; }\n"
                                            "int ownAlone(void) { return 2; }\n")
        # The other module: calls the module, a function of its own (defined in one file,
        # called from another) and the C library.
        self.other = archive(self.top, "other", "int ownCalled(void);\n"
                                                "int otherHelper(void);\n"
                                                "int otherCaller(void) {\n"
                                                "    return ownCalled() + otherHelper();\n}\n")
        self.helper = archive(self.top, "helper", "#include <stdlib.h>\n"
                                                  "int otherHelper(void) {\n"
                                                  "    return getenv(\"HOME\") != 0;\n}\n")

    def write(self, *extra):
        out = os.path.join(self.top, "out.map")
        subprocess.run([sys.executable, WRITER, self.base, out, self.other, self.helper] +
                       list(extra), check=True)
        return out

    def test_names_are_listed_where_the_module_defines_them(self):
        cases = [
            # (arguments after the taking archives, names listed beside the entry)
            ([], {"ownCalled", "otherHelper", "getenv"}),
            (["--own", self.own], {"ownCalled"}),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                names = listed(self.write(*extra))
                self.assertEqual(names - {"PlugInMain"}, expected)

    def test_the_module_linked_with_the_map_exports_them_without_warnings(self):
        out = self.write("--own", self.own)
        lib = os.path.join(self.top, "own.so")
        linker = ["-fuse-ld=mold"] if shutil.which("mold") else []
        r = subprocess.run(["gcc", "-shared", "-o", lib] + linker +
                           ["-Wl,--version-script=" + out, "-Wl,--whole-archive", self.own,
                            "-Wl,--no-whole-archive"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("warning", r.stderr)
        nm = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True, text=True,
                            check=True).stdout
        exported = {line.split()[-1] for line in nm.splitlines() if line.split()}
        self.assertIn("ownCalled", exported)
        self.assertIn("PlugInMain", exported)
        self.assertNotIn("ownAlone", exported)


if __name__ == "__main__":
    unittest.main()
