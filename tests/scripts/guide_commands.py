#!/usr/bin/env python3
"""Runs the commands of one user's-guide page as a reader would type them.

usage: guide_commands.py BUILD_DIR PAGE.md

Every ```sh block of the page runs in order, each in its own bash (-e -u -o pipefail), all in
one fresh folder with a fresh user data folder, `fphost` of BUILD_DIR first on the PATH and
FP_BUILD naming BUILD_DIR. A block whose fence says `exit=N` must end with that code. A ```text
block right after a command block is what the reader is told to expect: each of its lines must
end a line of the command's output, in that order (the output may name the file before it); a
line ending in "..." is the part of a line the reader is shown, which goes on, and must appear in
a line of the output. The page fails at its first block that does not do as
the guide says, with the block and its output. A fence indented (inside a list item, say) is
refused: it would look like a command to the reader and never run.
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r'^```(\w*)\s*(.*)$')
INDENTED_FENCE = re.compile(r'^\s+```')


def blocks(text):
    """(kind, options, body, line) of each fenced block."""
    lines = text.split('\n')
    i = 0
    while i < len(lines):
        if INDENTED_FENCE.match(lines[i]):
            raise SystemExit(f'line {i + 1}: an indented ``` block would not run; start it at '
                             'the margin')
        m = FENCE.match(lines[i])
        if not m or not m.group(1):
            i += 1
            continue
        kind, options, start = m.group(1), m.group(2), i + 1
        j = start
        while j < len(lines) and not lines[j].startswith('```'):
            j += 1
        if j == len(lines):
            raise SystemExit(f'line {i + 1}: a ``` block is not closed')
        yield kind, options, '\n'.join(lines[start:j]) + '\n', i + 1
        i = j + 1


def expected_exit(options):
    m = re.search(r'\bexit=(\d+)\b', options)
    return int(m.group(1)) if m else 0


def output_matches(output, expected):
    """Whether each expected line is found in the output, in order."""
    out = output.split('\n')
    at = 0
    for want in (w.strip() for w in expected.split('\n')):
        if not want:
            continue
        prefix = want.endswith('...')
        needle = want[:-3].rstrip() if prefix else want
        while at < len(out):
            line = out[at].strip()
            at += 1
            if (needle in line if prefix else line.endswith(needle)):
                break
        else:
            return want
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        return 2
    build, page = os.path.abspath(sys.argv[1]), sys.argv[2]
    items = list(blocks(open(page, encoding='utf-8').read()))
    with tempfile.TemporaryDirectory(prefix='fp-guide-') as work:
        env = dict(os.environ)
        env['PATH'] = os.path.join(build, 'bin') + os.pathsep + env.get('PATH', '')
        env['FP_BUILD'] = build
        env['KV_STD_USERDATA'] = os.path.join(work, '.userdata')
        env['XDG_CONFIG_HOME'] = os.path.join(work, '.config')
        env['HOME'] = work
        ran = 0
        for n, (kind, options, body, line) in enumerate(items):
            if kind != 'sh':
                continue
            ran += 1
            run = subprocess.run(['bash', '-euo', 'pipefail', '-c', body], cwd=work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 timeout=600)
            want = expected_exit(options)
            missing = None
            if n + 1 < len(items) and items[n + 1][0] == 'text':
                missing = output_matches(run.stdout, items[n + 1][2])
            if run.returncode != want or missing is not None:
                why = (f'exit {run.returncode}, the guide says {want}' if run.returncode != want
                       else f'the output lacks the line the guide shows: {missing!r}')
                print(f'{page}:{line}: {why}\n--- block\n{body}--- output\n{run.stdout}',
                      file=sys.stderr)
                return 1
        if ran == 0:
            print(f'{page}: no command to run', file=sys.stderr)
            return 1
    print(f'{page}: {ran} command blocks ran as the guide says')
    return 0


if __name__ == '__main__':
    sys.exit(main())
