#!/usr/bin/env python3
"""Holds the pages' batch-command tables to the tables the commands read.

usage: batch_reference.py BUILD_DIR [--write]

Every block of README.md and docs/ between a line
    <!-- made by: fphost batch --reference ARGS -->
and a line
    <!-- end -->
is what that command prints, run with a fresh user data folder. Without --write the pages are
checked (exit 1 naming each block that differs, with the difference); with --write the blocks
are made anew. README.md's table of batch commands is checked too: every key it names is a key
of its command, and a default or "(required)" it gives is the command's. The man page the build
installs (share/man/man1/fphost.1) must be what `fphost batch --reference man` prints now.
"""
import difflib
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MADE = re.compile(r'^<!-- made by: fphost batch --reference ([^>]*?) -->$')
END = '<!-- end -->'


def fphost(build, args, home):
    env = dict(os.environ)
    env['KV_STD_USERDATA'] = os.path.join(home, 'userdata')
    env['XDG_CONFIG_HOME'] = os.path.join(home, 'config')
    env.pop('DISPLAY', None)
    env.pop('WAYLAND_DISPLAY', None)
    run = subprocess.run([os.path.join(build, 'bin', 'fphost'), 'batch'] + args, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if run.returncode != 0:
        raise SystemExit(f'fphost batch {" ".join(args)}: exit {run.returncode}\n{run.stderr}')
    return run.stdout


def pages():
    found = [os.path.join(TOP, 'README.md')]
    for folder, _, files in os.walk(os.path.join(TOP, 'docs')):
        found += [os.path.join(folder, f) for f in sorted(files) if f.endswith('.md')]
    return found


def remade(text, build, home):
    """The page with each made block made anew, and the blocks that were made."""
    lines = text.split('\n')
    out, blocks, i = [], [], 0
    while i < len(lines):
        m = MADE.match(lines[i])
        out.append(lines[i])
        i += 1
        if not m:
            continue
        j = i
        while j < len(lines) and lines[j] != END:
            j += 1
        if j == len(lines):
            raise SystemExit(f'line {i}: a made block without "{END}"')
        made = fphost(build, ['--reference'] + m.group(1).split(), home).rstrip('\n').split('\n')
        blocks.append((i, m.group(1), lines[i:j], made))
        out += made
        i = j
    return '\n'.join(out), blocks


def key_tables(build, home):
    """Each command's keys: name -> (default text or None, required)."""
    tables = {}
    for line in fphost(build, ['--list'], home).splitlines():
        command = line.split()[0]
        keys = {}
        for row in fphost(build, ['--reference', 'keys', command], home).splitlines()[2:]:
            cells = [c.strip() for c in row.strip('|').split(' | ')]
            keys[cells[0].strip('`')] = (cells[2].strip('`'), cells[2] == '(required)')
        tables[command] = keys
    return tables


def check_readme(text, tables):
    """Faults of README.md's batch table against the commands' keys."""
    faults = []
    for row in text.split('\n'):
        m = re.match(r'^\| `(KRVS_BATCH_\w+)` \|[^|]*\| (.*) \|$', row)
        if not m:
            continue
        command, cell = m.group(1), m.group(2)
        keys = tables.get(command)
        if keys is None:
            faults.append(f'README.md: {command} is no command of fphost batch --list')
            continue
        for km in re.finditer(r'`([A-Z]\w*)`(?: \(([^;)]*)[;)])?', cell):
            key, said = km.group(1), km.group(2)
            if key not in keys:
                faults.append(f'README.md: {command} has no key {key}')
            elif said == 'required' and not keys[key][1]:
                faults.append(f'README.md: {key} of {command} is not required')
            elif said and said != 'required' and said.strip('"') != keys[key][0]:
                faults.append(f'README.md: the default of {key} of {command} is {keys[key][0]}, '
                              f'not {said}')
    return faults


def main():
    args = [a for a in sys.argv[1:] if a != '--write']
    if len(args) != 1:
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        return 2
    build, write = os.path.abspath(args[0]), '--write' in sys.argv
    faults = []
    with tempfile.TemporaryDirectory(prefix='fp-reference-') as home:
        for page in pages():
            text = open(page, encoding='utf-8').read()
            new, blocks = remade(text, build, home)
            name = os.path.relpath(page, TOP)
            if write and new != text:
                open(page, 'w', encoding='utf-8').write(new)
                print(f'{name}: made anew')
            elif not write:
                for line, args_, have, want in blocks:
                    if have != want:
                        diff = '\n'.join(difflib.unified_diff(have, want, 'page', 'fphost',
                                                              lineterm=''))
                        faults.append(f'{name}:{line}: the block of "--reference {args_}" is not '
                                      f'what fphost prints (scripts/batch_reference.py BUILD '
                                      f'--write makes it anew)\n{diff}')
        faults += check_readme(open(os.path.join(TOP, 'README.md'), encoding='utf-8').read(),
                               key_tables(build, home))
        man = os.path.join(build, 'share', 'man', 'man1', 'fphost.1')
        if not os.path.exists(man):
            faults.append(f'{man}: the build installed no man page')
        elif open(man, encoding='utf-8').read() != fphost(build, ['--reference', 'man'], home):
            faults.append(f'{man}: not what fphost batch --reference man prints now')
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
