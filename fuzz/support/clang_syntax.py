#!/usr/bin/env python3
"""Reads the product's code with clang++, as the fuzz build compiles it.

Usage: clang_syntax.py COMPILE_COMMANDS CLANGXX SOURCE_DIR

The main build compiles the product with the suite's compiler; only the fuzz build compiles it
with clang, so a construct clang refuses (a structured binding a lambda captures, in clang 14)
broke the fuzz build while the suite passed. Each of the main build's product units (tests,
benchmarks and fuzz targets left out) is read again here with clang++ -fsyntax-only, with the
same include paths and definitions and the fuzz build's own allowance (constinit as an ordinary
static). Warnings are the compilers' to differ on; an error fails.
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}
DROPPED = {'-c', '-MD', '-MMD', '-Werror'}


def product_units(commands, source_dir):
    skipped = tuple(os.path.join(source_dir, d) + os.sep for d in ('tests', 'bench', 'fuzz'))
    for entry in commands:
        if entry['file'].startswith(skipped) or '/tests/' in entry['file']:
            continue
        yield entry


def clang_command(entry, clangxx):
    words = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    out = [clangxx]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in DROPPED_WITH_VALUE:
            skip = True
        elif word in DROPPED or word == entry['file']:
            continue
        else:
            out.append(word)
    return out + ['-Dconstinit=', '-Wno-everything', '-fsyntax-only', entry['file']]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        commands = json.load(f)
    clangxx, source_dir = sys.argv[2], os.path.realpath(sys.argv[3])
    units = list(product_units(commands, source_dir))
    if not units:
        sys.exit('no product units in ' + sys.argv[1])

    def read(entry):
        r = subprocess.run(clang_command(entry, clangxx), cwd=entry['directory'],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return entry['file'], r.returncode, r.stdout.decode(errors='replace')

    jobs = max(1, min(int(os.environ.get('FP_CLANG_JOBS', '2')), os.cpu_count() or 1))
    failed = 0
    with ThreadPoolExecutor(jobs) as pool:
        for name, code, text in pool.map(read, units):
            if code != 0:
                failed += 1
                print('--- ' + name)
                print(text[:4000])
    print('%d of %d units read by %s' % (len(units) - failed, len(units), clangxx))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
