"""Identity of what test programs write, between two builds: for a change that must not move
the behaviour of engines no batch command runs (the imposition engine, the job-ticket reader and
writer).

Usage: /usr/bin/python3 tests/identity/test_outputs.py BEFORE AFTER [--program PATH]...
                                                        [--work DIR] [--keep] [-j N]

BEFORE and AFTER are build folders holding the programs (default: the imposition, job-ticket and
imposition editor tests; build them in BEFORE with cmake --build BEFORE --target ...).
Each build's tests run, each in a process and folder of its own, the builds one after the other in
the same folder, with keep_written.c preloaded: a test's temporary names are numbered in order,
and every file it removes is kept. Then every file the two runs wrote (the tickets and PDF files
the engines made, the fixtures they read, each test's output and exit code) is compared byte for
byte, the file IDs, dates, time stamps, test timings and process ids aside, TIFF files by their
pixels. Exit code 0 when all is identical. Run it with one build folder twice to see the masking
hold.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ['tests/imposition/imposition_test', 'tests/jobticket/jobticket_test',
            'tests/impose_editor/impose_editor_test']

MASKS = [
    (re.compile(rb'/ID\s*\[\s*<[0-9A-Fa-f\s]*>\s*<[0-9A-Fa-f\s]*>\s*\]'), b'/ID[<ID><ID>]'),
    (re.compile(rb'/(CreationDate|ModDate)\s*\((?:\\.|[^\\)])*\)'), rb'/\1(DATE)'),
    (re.compile(rb'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)?'), b'TIMESTAMP'),
    (re.compile(rb'D:\d{14}[^)>]*'), b'D:DATE'),
    (re.compile(rb'uuid:[0-9a-f-]{36}'), b'uuid:U'),
    # the date and time the information line of a sheet's marks shows
    (re.compile(rb'\d\d/\d\d/\d\d(\d\d)? \d\d:\d\d(:\d\d)?'), b'DATETIME'),
    # the tests' timings and the process id in a name
    (re.compile(rb'\(\d+ ms( total)?\)'), b'(MS)'),
    (re.compile(rb'time="[0-9.]+"'), b'time="T"'),
    (re.compile(rb'timestamp="[^"]*"'), b'timestamp="T"'),
    (re.compile(rb'ticket-\d{3,7}'), b'ticket-PID'),
    # what the test set-up's tools name at random: pdfjam's folders, a local server's port,
    # pikepdf's resource names
    (re.compile(rb'pdfjam-[A-Za-z0-9]{6}'), b'pdfjam-R'),
    (re.compile(rb'127\.0\.0\.1:\d+'), b'127.0.0.1:PORT'),
    (re.compile(rb'/[A-Za-z0-9_-]{22}(?=[ /<>\[\]()])'), b'/RANDOMNAME'),
]
# Process ids and times in file names.
NAME = re.compile(r'(?<=-)\d{3,7}(?=\.)|(?<=URI)\d+(?=\.tmp$)')
# Not compared: a fixture pikepdf writes with random resource names in their sorted order, and
# the scratch files of the tools the tests run that name them at random themselves (pdfjam's
# folders, Ghostscript's and Python's temporary files).
IGNORED = re.compile(r'pikepdf_layer\.pdf$|(^|/)(pdfjam-\w{6}|gs_\w{6}|tmp\w{8}|[a-z0-9_]{8})(/|$)')


def masked(data):
    for pattern, replacement in MASKS:
        data = pattern.sub(replacement, data)
    return data


def test_names(program):
    """The program's tests as --gtest_filter takes them, in its order."""
    listing = subprocess.run([program, '--gtest_list_tests'], stdout=subprocess.PIPE,
                             check=True).stdout.decode()
    names, suite = [], ''
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line.startswith(' '):
            suite = line.split('#')[0].strip()
        else:
            names.append(suite + line.split('#')[0].strip())
    return names


def run_test(program, name, folder, shim):
    """One test in a process of its own (its temporary names numbered from 0), in folder."""
    tmp, kept = os.path.join(folder, 'tmp'), os.path.join(folder, 'kept')
    os.makedirs(tmp)
    os.makedirs(kept)
    env = dict(os.environ, KEEP_ROOT=tmp, KEEP_MIRROR=kept, TMPDIR=tmp, LD_PRELOAD=shim,
               XDG_CONFIG_HOME=os.path.join(folder, 'xdg'), GTEST_COLOR='no',
               RL_invariant='1', SOURCE_DATE_EPOCH='1700000000')
    r = subprocess.run([program, '--gtest_filter=' + name], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, env=env, cwd=tmp)
    with open(os.path.join(folder, 'output.txt'), 'wb') as f:
        f.write(b'exit code %d\n' % r.returncode + r.stdout)
    return r.returncode


def run_build(build, programs, place, shim, jobs):
    """Every test of every program of one build, its files kept in place/<program>/<test>."""
    for program in programs:
        path = os.path.join(build, program)
        names = test_names(path)
        folders = [os.path.join(place, os.path.basename(program), n.replace('/', '_'))
                   for n in names]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            codes = list(pool.map(lambda a: run_test(path, a[0], a[1], shim),
                                  zip(names, folders)))
        print('%s: %s, %d tests, %d failed' % (build, program, len(names),
                                              sum(1 for c in codes if c != 0)), flush=True)


def files_under(root):
    out = {}
    for top, _, files in os.walk(root):
        for f in files:
            rel = NAME.sub('-PID', os.path.relpath(os.path.join(top, f), root))
            if not IGNORED.search(rel):
                out[rel] = os.path.join(top, f)
    return out


def pixels(path):
    import numpy as np
    from PIL import Image

    image, frames = Image.open(path), []
    try:
        while True:
            frames.append(np.asarray(image).tobytes())
            image.seek(image.tell() + 1)
    except EOFError:
        pass
    return frames


def pdf_objects(path):
    """The file's objects decrypted and decoded (qpdf's QDF form), masked: a PDF file whose
    compressed or encrypted streams hold a time, or that is encrypted with a salt of its own."""
    r = subprocess.run(['qpdf', '--decrypt', '--qdf', '--object-streams=disable',
                        '--decode-level=generalized', path, '-'], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    text = masked(r.stdout)
    # the encryption's salted keys, gone after --decrypt but for what the Info of a copy keeps
    text = re.sub(rb'/(O|U|OE|UE|Perms) *<[0-9a-fA-F]*>', rb'/\1<KEY>', text)
    # a form's name drawn at random when the imposition editor places it, and the offsets that
    # its length moves
    text = re.sub(rb'/\d{12,20}(?=[\s/>\]])', b'/NUMBER', text)
    text = re.sub(rb'startxref\s+\d+', b'startxref OFFSET', text)
    return re.sub(rb'(?m)^\d{10} \d{5} [nf] ?$', b'OFFSET', text)


def drawn(path):
    """The pages as mutool draws them: for a PDF file whose objects come in an order of their
    own each run (the imposition editor's forms, named at random)."""
    return subprocess.run(['mutool', 'draw', '-q', '-r', '144', '-F', 'pam', '-o', '-', path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def compare(before, after):
    a, b = files_under(before), files_under(after)
    differs = ['%s: only %s' % (n, 'before' if n in a else 'after') for n in sorted(set(a) ^ set(b))]
    same = 0
    for n in sorted(set(a) & set(b)):
        with open(a[n], 'rb') as f:
            x = f.read()
        with open(b[n], 'rb') as f:
            y = f.read()
        if x == y or masked(x) == masked(y):
            same += 1
        elif n.lower().endswith(('.tif', '.tiff')) and pixels(a[n]) == pixels(b[n]):
            same += 1
        elif x.startswith(b'%PDF-') and y.startswith(b'%PDF-') and \
                (pdf_objects(a[n]) == pdf_objects(b[n]) or drawn(a[n]) == drawn(b[n])):
            same += 1
        else:
            differs.append('%s: differs' % n)
    return same, len(set(a) | set(b)), differs


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('before')
    ap.add_argument('after')
    ap.add_argument('--program', action='append', help='a test program, relative to the builds')
    ap.add_argument('--work', help='the working folder (default: a new one in /tmp)')
    ap.add_argument('--keep', action='store_true', help='keep the working folder')
    ap.add_argument('-j', '--jobs', type=int, default=4, help='tests run side by side')
    a = ap.parse_args()
    programs = a.program or PROGRAMS
    for build in (a.before, a.after):
        for program in programs:
            if not os.access(os.path.join(build, program), os.X_OK):
                sys.exit('%s: no %s (cmake --build %s --target %s)' %
                         (build, program, build, os.path.basename(program)))
    work = a.work or tempfile.mkdtemp(prefix='fp-test-outputs-')
    os.makedirs(work, exist_ok=True)
    shim = os.path.join(work, 'keep_written.so')
    subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', shim,
                    os.path.join(HERE, 'keep_written.c'), '-ldl'], check=True)
    place = os.path.join(work, 'run')
    for side, build in (('before', a.before), ('after', a.after)):
        shutil.rmtree(place, ignore_errors=True)
        run_build(os.path.abspath(build), programs, place, shim, a.jobs)
        shutil.rmtree(os.path.join(work, side), ignore_errors=True)
        os.rename(place, os.path.join(work, side))
    same, total, differs = compare(os.path.join(work, 'before'), os.path.join(work, 'after'))
    print('%d programs: %d of %d files identical' % (len(programs), same, total))
    for line in differs:
        print(line)
    print('identical' if not differs else 'DIFFERENT')
    if a.keep or differs:
        print('working folder kept: ' + work)
    elif a.work is None:
        shutil.rmtree(work)
    return 0 if not differs else 1


if __name__ == '__main__':
    sys.exit(main())
