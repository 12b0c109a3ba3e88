#!/usr/bin/python3
"""Writes tests/costs/test_costs.cmake, the COST of the suite's long tests, from a run's costs.

Usage: scripts/test_costs.py BUILD_DIR [--min SECONDS] [--out FILE]

ctest starts the costliest tests first when it knows their costs, which a build folder learns
only from its own runs (Testing/Temporary/CTestCostData.txt, each test's average seconds). A
fresh clone has none and starts the tests in the order they were defined: a long test defined
late then runs alone at the end while the other workers wait (with two workers, one test of
two minutes started last adds a minute to the run). The written file gives the tests of a
measured run that took at least --min seconds (default 10) their cost, so a cold run starts them
first. Run it after a whole `ctest -j N` of an up-to-date build folder; the seconds only order
the tests, so a busy machine's are good enough.
"""

import argparse
import os
import sys


def read_costs(path):
    """{test name: average seconds} from CTestCostData.txt (lines "name runs cost" up to "---")."""
    costs = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "---":
                break
            parts = line.rsplit(" ", 2)
            if len(parts) != 3:
                continue
            try:
                costs[parts[0]] = float(parts[2])
            except ValueError:
                continue
    return costs


HEADER = """\
# The COST of the suite's long tests, so that a run without cost data of its own (a fresh clone)
# starts them first and no long test is left to run alone at the end. Written by
# scripts/test_costs.py from a whole run's Testing/Temporary/CTestCostData.txt (seconds, which
# only order the tests); ctest reads this after every folder's tests (tests/costs/).
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--min", type=float, default=10.0)
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "..", "tests", "costs", "test_costs.cmake"))
    args = ap.parse_args()
    data = os.path.join(args.build, "Testing", "Temporary", "CTestCostData.txt")
    if not os.path.exists(data):
        sys.exit("test_costs.py: %s not found (run ctest in that build folder first)" % data)
    costs = read_costs(data)
    long_tests = sorted(((c, n) for n, c in costs.items() if c >= args.min), reverse=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(HEADER)
        for cost, name in long_tests:
            if "]=]" in name:
                continue
            f.write("set_tests_properties([=[%s]=] PROPERTIES COST %d)\n" % (name, round(cost)))
    print("%d of %d tests at %g s or more -> %s" % (len(long_tests), len(costs), args.min,
                                                    os.path.normpath(args.out)))


if __name__ == "__main__":
    main()
