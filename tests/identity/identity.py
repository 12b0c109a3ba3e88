"""Identity of the batch commands' outputs between two builds, for changes that must not move
behaviour (a refactor, a split of a file).

Usage: /usr/bin/python3 tests/identity/identity.py BEFORE AFTER [--inputs DIR]... [--work DIR]
                                                    [--keep] [--no-fixtures]

BEFORE and AFTER are build folders (each with bin/fphost and plug_ins/). Both run the same jobs
over the same input files, made once here: the files of eight independent producers
(tests/support/producer_files.py), the conversion tests' producer pages
(tests/colormatch/producers.py), the hostile and damaged pages (tests/support/hostile_pages.py),
the coating's pages (tests/coating/coating_pages.py), the sample document and the PDF fixtures the
suite keeps in BEFORE/test_fixtures/ (after a suite run there), and the PDF files of each
--inputs folder. The jobs are the four batch commands: colour conversion with the installed
"Standard EURO" and with sets that turn its black, spot, overprint and gray rules; trapping with
the installed set and its spot and retrap keys; spot colours with the installed empty set and with
a set that maps, ignores and keeps inks; coating of the page box and of object kinds. Beside
them the engines without a batch command run through their tests (TEST_PROGRAMS: the preflight
reports, the marks replacer's sheets, the variable-data marks' records; and the tests of the
colour tool, the graphics kernel, documents, layers, optimising, versions, the impose editor's
sheet output and the page comparison): each test of both builds runs alone with FP_TEST_KEEP,
so the folders it made stay, and the PDF files in them are compared like the batch outputs (each
build's own source and build paths masked); every test's result counts as a message.

Each build runs from a copy of its programs and installation (bin/, plug_ins/) in the same folder,
with a fresh user folder, so paths in outputs and messages are alike. Every output file is compared byte for byte, the file IDs and the dates of the Info
dictionary and of XMP aside; every job's messages (times aside) and exit code too. What differs is
printed (the objects that differ, as qpdf's QDF form of both files shows them); the exit code is 0
when all is identical, 1 otherwise. Run it with one build folder twice to see the masking hold.
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASSWORD = 'user'
PYTHON = '/usr/bin/python3'

# Colour sets made from the installed "Standard EURO": each turns a group of its rules.
CMM_VARIANTS = {
    'spots-to-process': {'SPOT_MAP': '1', 'SpotCMYKMode': '2'},
    'keep-black': {'BLACK_GRA': '1', 'BLACK_IMA': '1', 'BLACK2K': '1', 'FATK2K': '1',
                   'BLACKLM': '8000'},
    'knockout-overprint': {'ALLKO': '1', 'BLACKOP': '0', 'CMYKOPCMM': '1', 'CMYKPartCMM': '1',
                           'CMYKBldCMM': '1', 'OPW2KO': '0', 'GRAY2CMYK': '0', 'CMYKOP': '3'},
    'gray-rules': {'RGB2GRAY': '0', 'CMY2GRAY': '1', 'CMMG_IMA': '1', 'CMMG_GRA': '1',
                   'FORCEZERO': '500', 'RGBDELTA': '0', 'BLACK_GRA': '3'},
    'keep-process': {'IGN_EP': '1', 'IGN_RGB': '1', 'PaperBG': '1', 'SpotCMYKMode': '0',
                     'BLACK_GRA': '2', 'RI_RGB_GRAFIK': '3', 'BPC_RGB_GRAFIK': '0'},
}

# A spot set: Gold and Silver to process, PANTONE 151 C ignored, Spot2 kept on its plate.
SPOT_SET = '''SCT_VERS=1
SCT_NUM=4
SCT_NAME0=Gold
SCT_VAL0=0 0 1 4 -1 0 0.2 0.8 0.1 0 0 0 0
SCT_NAME1=Silver
SCT_VAL1=0 1 1 4 -1 0 0 0 0.3 0 0 0 0
SCT_NAME2=PANTONE 151 C
SCT_VAL2=0 0 2 4 -1 0 0.6 1 0 0 0 0 0
SCT_NAME3=Spot2
SCT_VAL3=0 0 0 4 -1 0.5 0 0 0 0 0 0 0
'''


def jobs():
    """(name, command, parameters file's text) of every job."""
    out = [('cmm-standard-euro', 'KRVS_BATCH_CMM_21', 'ColMSet = Standard EURO\n')]
    for name in CMM_VARIANTS:
        out.append(('cmm-' + name, 'KRVS_BATCH_CMM_21', 'ColMSet = %s\n' % name))
    out += [
        ('trap-default', 'KRVS_BATCH_Trap_21', ''),
        ('trap-spots-kept-retrap', 'KRVS_BATCH_Trap_21', 'SpotMap = 0\nRetrap = 1\n'),
        ('trap-spots-mapped', 'KRVS_BATCH_Trap_21', 'SpotMap = 1\nSheetFlat = 1\n'),
        ('spot-default', 'KRVS_BATCH_Spot_21', 'SpotSet = Default\n'),
        ('spot-table', 'KRVS_BATCH_Spot_21', 'SpotSet = identity-press\n'),
        ('varnish-box', 'KRVS_BATCH_Varnish_21', 'VarnishCName = Varnish\n'),
        ('varnish-kinds', 'KRVS_BATCH_Varnish_21',
         'VarnishCName = Varnish\nVarnishFPage = 0\nVarnishLFlags = 39\nVarnishSpread = 1500\n'
         'VarnishCValue = 600\n'),
    ]
    return out


# Debian's libfaketime, when installed: the clock the tests run by.
FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'
# The engines without a batch command, run through their tests (paths in a build folder).
TEST_PROGRAMS = ['tests/tools/report/tool_report_test', 'tests/marks_replacer/marks_replacer_test',
                 'tests/marks/marks_test',
                 'tests/tools/colour_management/tool_colour_management_test',
                 'tests/graphics/graphics_test', 'tests/pdf/doc/pdf_doc_test',
                 'tests/pdf/layers/pdf_layers_test', 'tests/tools/optimise/tool_optimise_test',
                 'tests/tools/versioning/tool_versioning_test',
                 'tests/impose_editor/impose_editor_test', 'tests/tools/compare/tool_compare_test']


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def is_pdf(path):
    with open(path, 'rb') as f:
        return f.read(5) == b'%PDF-'


def make_inputs(inputs, before, extra, fixtures):
    """The input folders by group name; each group runs as one batch (names are unique in it)."""
    groups = {}

    def group(name):
        d = os.path.join(inputs, name)
        os.makedirs(d, exist_ok=True)
        groups[name] = d
        return d

    archive = os.path.join(inputs, 'producers.tar')
    r = run([PYTHON, os.path.join(TOP, 'tests/support/producer_files.py'), archive])
    if r.returncode != 0:
        sys.exit('the producers failed:\n' + r.stdout.decode(errors='replace'))
    with tarfile.open(archive) as t:
        t.extractall(group('producers'))
    os.remove(archive)
    if fixtures:
        d = group('colour-pages')
        for kind in ('cairo', 'pil', 'inherited', 'split', 'splittoken', 'type3'):
            run([PYTHON, os.path.join(TOP, 'tests/colormatch/producers.py'), kind,
                 os.path.join(d, kind + '.pdf')])
        run([PYTHON, os.path.join(TOP, 'tests/support/hostile_pages.py'), group('hostile')])
        run([PYTHON, os.path.join(TOP, 'tests/support/hostile_pages.py'), group('damaged'),
             'damaged'])
        run([PYTHON, os.path.join(TOP, 'tests/coating/coating_pages.py'), 'make',
             group('coating-pages')])
        suite = group('suite-fixtures')
        sample = os.path.join(before, 'sample', 'sample.pdf')
        if os.path.isfile(sample):
            shutil.copy(sample, os.path.join(suite, 'sample.pdf'))
        cache = os.path.join(before, 'test_fixtures')
        if os.path.isdir(cache):
            for f in sorted(os.listdir(cache)):
                p = os.path.join(cache, f)
                if f.endswith('.pdf') and os.path.isfile(p) and is_pdf(p):
                    shutil.copy(p, os.path.join(suite, f))
    for i, folder in enumerate(extra):
        d = group('inputs-%d-%s' % (i, os.path.basename(os.path.normpath(folder))))
        for root, _, files in os.walk(folder):
            for f in sorted(files):
                p = os.path.join(root, f)
                if f.lower().endswith('.pdf') and is_pdf(p):
                    rel = os.path.relpath(p, folder).replace(os.sep, '__')
                    shutil.copy(p, os.path.join(d, rel))
    for name in list(groups):
        pdfs = [f for f in os.listdir(groups[name]) if f.endswith('.pdf')]
        if not pdfs:
            del groups[name]
    return groups


def make_user_folder(user, build):
    """A fresh user folder with the harness's own sets."""
    shutil.rmtree(user, ignore_errors=True)
    os.makedirs(os.path.join(user, 'ColorSets'))
    os.makedirs(os.path.join(user, 'SpotSets'))
    with open(os.path.join(build, 'plug_ins', 'ColorManagement', 'Standard EURO')) as f:
        euro = f.read().splitlines()
    for name, changes in CMM_VARIANTS.items():
        lines, seen = [], set()
        for line in euro:
            key = line.split('=', 1)[0]
            if key in changes:
                line = key + '=' + changes[key]
                seen.add(key)
            lines.append(line)
        lines += [k + '=' + v for k, v in changes.items() if k not in seen]
        with open(os.path.join(user, 'ColorSets', name), 'w') as f:
            f.write('\n'.join(lines) + '\n')
    with open(os.path.join(user, 'SpotSets', 'identity-press'), 'w') as f:
        f.write(SPOT_SET)


def run_build(build, groups, place, password):
    """Every job of one build into place/out; its messages into place/messages."""
    user = os.path.join(place, 'user')
    make_user_folder(user, build)
    env = dict(os.environ, KV_STD_USERDATA=user, XDG_CONFIG_HOME=os.path.join(place, 'xdg'))
    os.makedirs(os.path.join(place, 'messages'), exist_ok=True)
    # The build's programs and installation at one path for both builds: the installation's
    # path is written into some outputs (the profiles a record names).
    here = os.path.join(place, 'build')
    for part in ('bin', 'plug_ins'):
        shutil.copytree(os.path.join(build, part), os.path.join(here, part), symlinks=True)
    fphost = os.path.join(here, 'bin', 'fphost')
    for name, command, params in jobs():
        pfile = os.path.join(place, 'messages', name + '.params')
        with open(pfile, 'w') as f:
            f.write(params)
        for g, folder in sorted(groups.items()):
            out = os.path.join(place, 'out', name, g)
            files = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                           if f.endswith('.pdf'))
            try:
                r = run([fphost, 'batch', command, '--params', pfile, '--password-file',
                         password, '-o', out] + files, env=env, timeout=900)
                said, code = r.stdout, r.returncode
            except subprocess.TimeoutExpired as e:
                said, code = (e.stdout or b'') + b'\n(timed out)\n', 'timeout'
            with open(os.path.join(place, 'messages', '%s.%s.txt' % (name, g)), 'wb') as f:
                f.write(b'exit code %s\n' % str(code).encode() + said)


def test_names(program):
    """The program's tests, as --gtest_filter takes them."""
    r = run([program, '--gtest_list_tests'])
    names, suite = [], ''
    for line in r.stdout.decode(errors='replace').splitlines():
        if not line.strip() or line.startswith('Running main'):
            continue
        if not line.startswith(' '):
            suite = line.split('#')[0].strip()
        else:
            names.append(suite + line.split('#')[0].strip())
    return names


def run_tests(build, place, jobs, only=None, keys=None):
    """Each test of TEST_PROGRAMS alone, its folders kept in place/tests; its result in
    place/messages."""
    env = dict(os.environ, LC_ALL='C', XDG_CONFIG_HOME=os.path.join(place, 'test_config'))
    os.makedirs(os.path.join(place, 'messages'), exist_ok=True)
    # The tests' clock stands at one moment (the monotonic clock their waits use runs on), so
    # the dates they and their fixtures write agree between the builds.
    if os.path.exists(FAKETIME):
        env.update(LD_PRELOAD=FAKETIME, FAKETIME='2027-01-01 12:00:00',
                   FAKETIME_DONT_FAKE_MONOTONIC='1')
    work = []
    for p, rel in enumerate(TEST_PROGRAMS):
        program = os.path.abspath(os.path.join(build, rel))
        if not os.access(program, os.X_OK):
            continue
        for n, name in enumerate(test_names(program)):
            key = '%d-%d' % (p, n)
            if (only is None or re.search(only, name)) and (keys is None or key in keys):
                work.append((rel, program, name, key))
    # Short folder names: some tests write their files' paths into pages of fixed width.
    with open(os.path.join(place, 'tests.index'), 'w') as f:
        f.write(''.join('%s %s %s\n' % (key, os.path.basename(rel), name)
                        for rel, _, name, key in work))

    def one(item):
        rel, program, name, key = item
        keep = os.path.join(place, 'tests', key)
        shutil.rmtree(keep, ignore_errors=True)
        os.makedirs(keep)
        try:
            r = run([program, '--gtest_filter=' + name], cwd=os.path.dirname(program),
                    env=dict(env, FP_TEST_KEEP=keep), timeout=900)
            said = r.stdout.decode(errors='replace')
            result = 'passed' if r.returncode == 0 else 'FAILED (exit %d)' % r.returncode
            if '[  SKIPPED ]' in said and r.returncode == 0:
                result = 'skipped'
        except subprocess.TimeoutExpired as e:
            said, result = (e.stdout or b'').decode(errors='replace'), 'timed out'
        if result not in ('passed', 'skipped'):
            failures = os.path.join(place, 'failures')
            os.makedirs(failures, exist_ok=True)
            with open(os.path.join(failures, key + '.txt'), 'a') as f:
                f.write(said)
        return '%s %s: %s' % (os.path.basename(rel), name, result)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(one, work))
    # A test that failed beside others runs once more alone (its first output stays in
    # failures/): the comparison is of what the builds do, not of the machine's load.
    for i, item in enumerate(work):
        if not results[i].endswith((': passed', ': skipped')):
            results[i] = one(item)
    with open(os.path.join(place, 'messages', 'tests.txt'), 'w') as f:
        f.write(''.join(line + '\n' for line in results))


# Masks: the file IDs, the Info dictionary's dates, XMP's dates and document IDs, preflight IDs.
MASKS = [
    (re.compile(rb'/ID\s*\[\s*<[0-9A-Fa-f\s]*>\s*<[0-9A-Fa-f\s]*>\s*\]'), b'/ID[<ID><ID>]'),
    (re.compile(rb'/(CreationDate|ModDate)\s*\((?:\\.|[^\\)])*\)'), rb'/\1(DATE)'),
    (re.compile(rb'<(xmp:CreateDate|xmp:ModifyDate|xmp:MetadataDate|xmpMM:DocumentID|'
                rb'xmpMM:InstanceID)>[^<]*</'), rb'<\1>MASKED</'),
    (re.compile(rb'(xmp:CreateDate|xmp:ModifyDate|xmp:MetadataDate|xmpMM:DocumentID|'
                rb'xmpMM:InstanceID)=(["\'])[^"\']*\2'), rb'\1="MASKED"'),
    # A preflight run's identifier, random by design as a file ID is.
    (re.compile(rb'/PrfID\s+\d+'), b'/PrfID 0'),
]
# Times in the messages ("(0:01 min)", "time: 0:00").
TIMES = re.compile(rb'\d+:\d\d(:\d\d)?( min)?')


def masked(data, paths=()):
    for pattern, replacement in MASKS:
        data = pattern.sub(replacement, data)
    for path, name in paths:
        data = data.replace(path, name)
    return data


def qdf_lines(path):
    r = run(['qpdf', '--password=' + PASSWORD, '--qdf', '--object-streams=disable',
             '--decode-level=generalized', path, '-'])
    return masked(r.stdout).decode('latin-1').splitlines()


def what_differs(a, b, limit=40):
    diff = list(difflib.unified_diff(qdf_lines(a), qdf_lines(b), 'before', 'after', n=1,
                                     lineterm=''))
    if not diff:
        return ['    (the same objects in QDF form: the files differ in layout or offsets)']
    shown = ['    ' + line[:160] for line in diff[:limit]]
    if len(diff) > limit:
        shown.append('    ... %d more lines' % (len(diff) - limit))
    return shown


def files_under(folder):
    out = []
    for root, _, files in os.walk(folder):
        for f in files:
            out.append(os.path.relpath(os.path.join(root, f), folder))
    return sorted(out)


def build_paths(build):
    """A build's own folders, as test outputs may name them: (path, mask) longest first."""
    source = ''
    with open(os.path.join(build, 'CMakeCache.txt'), errors='replace') as f:
        for line in f:
            if line.startswith('CMAKE_HOME_DIRECTORY:INTERNAL='):
                source = line.split('=', 1)[1].strip()
    out = [(os.path.realpath(build).encode(), b'BUILD')]
    if source:
        out.append((os.path.realpath(source).encode(), b'SOURCE'))
    return sorted(out, key=lambda p: -len(p[0]))


# A test's pages may show the dates of its fixtures, which each build folder makes once; and a
# masked value of another length moves the offsets of the cross-reference table.
DATE_TIMES = re.compile(rb'\(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d [AP]M\)')
OFFSETS = re.compile(rb'^\d{10} \d{5} [nf] ?$|(?<=startxref\n)\d+', re.M)


def same_file(a, b, paths_a, paths_b, decoded=False):
    """Whether the files are alike, masked; decoded: or in QDF form with dates masked."""
    with open(a, 'rb') as f:
        da = f.read()
    with open(b, 'rb') as f:
        db = f.read()
    if da == db or masked(da, paths_a) == masked(db, paths_b):
        return True
    if not decoded:
        return False

    def text(path, paths):
        r = run(['qpdf', '--password=' + PASSWORD, '--qdf', '--object-streams=disable',
                 '--decode-level=generalized', path, '-'])
        if r.returncode not in (0, 3):
            return None
        return OFFSETS.sub(b'', DATE_TIMES.sub(b'(DATE)', masked(r.stdout, paths)))
    ta = text(a, paths_a)
    return ta is not None and ta == text(b, paths_b)


def compared_files(before, after):
    """Relative names of the outputs of both folders, the tests' PDF files as ../tests/..."""
    out = []
    for side in (before, after):
        names = files_under(os.path.join(side, 'out'))
        # Regular files only: a test may leave a named pipe behind.
        names += ['../tests/' + n for n in files_under(os.path.join(side, 'tests'))
                  if n.endswith('.pdf') and os.path.isfile(os.path.join(side, 'tests', n))]
        out.append(names)
    return out


def differing_files(before, after, names, paths_a=(), paths_b=()):
    out_a, out_b = os.path.join(before, 'out'), os.path.join(after, 'out')
    return [n for n in names
            if not same_file(os.path.join(out_a, n), os.path.join(out_b, n), paths_a, paths_b,
                             n.startswith('../tests/'))]


def compare(before, after, paths_a=(), paths_b=(), unstable=()):
    differs = []
    out_a, out_b = os.path.join(before, 'out'), os.path.join(after, 'out')
    names_a, names_b = compared_files(before, after)
    index = {}
    if os.path.isfile(os.path.join(before, 'tests.index')):
        with open(os.path.join(before, 'tests.index')) as f:
            for line in f:
                key, program, name = line.split(' ', 2)
                index[key] = program + ' ' + name.strip()

    def shown(n):
        if not n.startswith('../tests/'):
            return n
        key = n[len('../tests/'):].partition('/')[0]
        return '%s (%s)' % (n, index.get(key, '?'))
    # A test may name its files by its process number: such files pair by their names with the
    # numbers taken out, where that pairs them one to one.
    only_a = sorted(n for n in set(names_a) - set(names_b))
    only_b = sorted(n for n in set(names_b) - set(names_a))

    def numberless(n):
        if not n.startswith('../tests/'):
            return n
        folder, name = os.path.split(n)
        return os.path.join(folder, re.sub(r'\d+', '#', name))
    pairs = {}
    for side in (only_a, only_b):
        for n in side:
            pairs.setdefault(numberless(n), ([], []))[side is only_b].append(n)
    paired = [(a[0], b[0]) for a, b in pairs.values() if len(a) == 1 and len(b) == 1]
    done = {n for pair in paired for n in pair}
    for n in only_a + only_b:
        if n not in done:
            differs.append('%s: only %s' % (shown(n), 'before' if n in only_a else 'after'))
    common = sorted((set(names_a) & set(names_b)) - set(unstable))
    differ = set(differing_files(before, after, common, paths_a, paths_b))
    for n in common:
        if n in differ:
            differs.append('%s: differs' % shown(n))
            differs += what_differs(os.path.join(out_a, n), os.path.join(out_b, n))
    for a, b in sorted(paired):
        if not same_file(os.path.join(out_a, a), os.path.join(out_b, b), paths_a, paths_b, True):
            differ.add(a)
            differs.append('%s and %s: differ' % (shown(a), b))
    common += [a for a, _ in paired]
    msg_a, msg_b = os.path.join(before, 'messages'), os.path.join(after, 'messages')
    for n in files_under(msg_a):
        with open(os.path.join(msg_a, n), 'rb') as f:
            a = TIMES.sub(b'TIME', f.read()).decode(errors='replace').splitlines()
        with open(os.path.join(msg_b, n), 'rb') as f:
            b = TIMES.sub(b'TIME', f.read()).decode(errors='replace').splitlines()
        if a != b:
            differs.append('messages of %s differ:' % n)
            differs += ['    ' + line for line in
                        difflib.unified_diff(a, b, 'before', 'after', n=0, lineterm='')][:40]
    return len(common) - len(differ), len(names_a), differs


def unstable_files(work, build, paths, jobs):
    """The tests' files that differ between the before folder and a second run of the same
    build (random inputs, times): they tell nothing of the change."""
    before = os.path.join(work, 'before')
    names_a, names_b = compared_files(before, os.path.join(work, 'after'))
    tests = sorted(n for n in set(names_a) & set(names_b) if n.startswith('../tests/'))
    suspects = differing_files(before, os.path.join(work, 'after'), tests)
    if not suspects:
        return []
    # At the path both runs had: the tests write their folders' paths into their files.
    place, again = os.path.join(work, 'run'), os.path.join(work, 'before-again')
    for d in (place, again):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(place)
    keys = {n[len('../tests/'):].partition('/')[0] for n in suspects}
    run_tests(build, place, jobs, keys=keys)
    os.rename(place, again)
    out = []
    for n in suspects:
        other = os.path.join(again, 'out', n)
        if not os.path.exists(other) or not same_file(os.path.join(before, 'out', n), other,
                                                      paths, paths, True):
            out.append(n)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('before')
    ap.add_argument('after')
    ap.add_argument('--inputs', action='append', default=[], help='a folder of more PDF files')
    ap.add_argument('--work', help='the working folder (default: a new one in /tmp)')
    ap.add_argument('--keep', action='store_true', help='keep the working folder')
    ap.add_argument('--no-fixtures', action='store_true',
                    help="the producers' files and --inputs only")
    ap.add_argument('--no-tests', action='store_true', help='the batch commands only')
    ap.add_argument('--test-jobs', type=int, default=4, help='tests run at once (default 4)')
    ap.add_argument('--tests', metavar='REGEX', help='only the tests whose names match')
    a = ap.parse_args()
    for b in (a.before, a.after):
        if not os.access(os.path.join(b, 'bin', 'fphost'), os.X_OK):
            sys.exit('%s: no bin/fphost (a build folder is needed)' % b)
    work = a.work or tempfile.mkdtemp(prefix='fp-identity-')
    os.makedirs(work, exist_ok=True)
    inputs = os.path.join(work, 'inputs')
    groups = make_inputs(inputs, a.before, a.inputs, not a.no_fixtures)
    password = os.path.join(work, 'password.txt')
    with open(password, 'w') as f:
        f.write(PASSWORD + '\n')
    place = os.path.join(work, 'run')
    for side, build in (('before', a.before), ('after', a.after)):
        shutil.rmtree(place, ignore_errors=True)
        run_build(build, groups, place, password)
        if not a.no_tests:
            run_tests(build, place, a.test_jobs, a.tests)
        shutil.rmtree(os.path.join(work, side), ignore_errors=True)
        shutil.rmtree(os.path.join(place, 'build'))
        os.rename(place, os.path.join(work, side))
    unstable = [] if a.no_tests else unstable_files(work, a.before, build_paths(a.before),
                                                     a.test_jobs)
    same, total, differs = compare(os.path.join(work, 'before'), os.path.join(work, 'after'),
                                   build_paths(a.before), build_paths(a.after), unstable)
    count = sum(len([f for f in os.listdir(d) if f.endswith('.pdf')]) for d in groups.values())
    print('%d input files in %d groups (%s), %d jobs: %d of %d outputs identical' %
          (count, len(groups), ', '.join(sorted(groups)), len(jobs()), same, total))
    if unstable:
        print('%d test files left out: they differ between two runs of the before build' %
              len(unstable))
        for n in unstable:
            print('    ' + n)
    for line in differs:
        print(line)
    print('identical' if not differs else 'DIFFERENT')
    # Kept when something differs, so that it can be read.
    if a.keep or differs:
        print('working folder kept: ' + work)
    elif a.work is None:
        shutil.rmtree(work)
    return 0 if not differs else 1

if __name__ == '__main__':
    sys.exit(main())
