"""Identity of what two builds write, for changes that must not move behaviour (a refactor, a
split of a file, names given to literals).

Usage: /usr/bin/python3 tests/identity/identity.py BEFORE AFTER [--inputs DIR]... [--work DIR]
                  [--keep] [--no-fixtures] [--no-batch | --no-tests] [--program PATH]...
                  [--tests REGEX] [--test-jobs N]

BEFORE and AFTER are build folders (each with bin/fphost and plug_ins/, and the test programs).

The batch commands: both builds run the same jobs over the same input files, made once here: the
files of eight independent producers (tests/support/producer_files.py), the conversion tests'
producer pages (tests/colormatch/producers.py), the hostile and damaged pages
(tests/support/hostile_pages.py), the coating's pages (tests/coating/coating_pages.py), the
trapping benchmark's crowded pages (tests/identity/crowded_pages.py: fills, mixed objects, and
overprint on every object, on the spot fills only or on none), the sample
document and the PDF fixtures the suite keeps in BEFORE/test_fixtures/ (after a suite run there),
and the PDF files of each --inputs folder. The jobs: colour conversion with the installed
"Standard EURO" and with sets that turn its black, spot, overprint and gray rules; trapping with
the installed set and its spot and retrap keys; spot colours with the installed empty set and with
a set that maps, ignores and keeps inks; coating of the page box and of object kinds. Each build
runs from a copy of its programs and installation (bin/, plug_ins/) at the same path, with a fresh
user folder. Every output is compared byte for byte, the file IDs and the dates of the Info
dictionary and of XMP aside; every job's messages (times aside) and exit code too.

The test programs (TEST_PROGRAMS, or each --program): the engines without a batch command (the
preflight reports, the marks replacer's sheets, the variable-data marks' records, the imposition
engine, the job-ticket reader and writer) and the kernels behind the tools. Each test of both
builds runs alone in a numbered folder of its own, at the same path for both builds, with
keep_written.c preloaded (its temporary names numbered in order, each file it removes kept),
FP_TEST_KEEP set (the folders fptest::TempDir makes stay) and, where Debian's faketime is
installed, the wall clock standing at one moment. Every file a test wrote and its output are
compared, masked as the batch outputs and further (time stamps, timings, process ids, names the
set-up's tools draw at random, each build's own source and build paths), TIFF files by their
pixels, PDF files where the bytes differ also in qpdf's QDF form (dates of the fixtures,
encryption keys, random form names and cross-reference offsets masked); every test's result
counts as a message. A test that fails beside the others runs once more alone. Files that differ
between the before build's run and a second run of it are listed and left out, but for the PDF
files whose pages draw alike in both runs (objects in an order of their own each run): those are
compared as mutool draws them.

The glyph outlines (with the test programs): each build's tests/graphics/glyph_outline_dump
prints a digest of every point of every charstring glyph of the installed Type 1 and CFF fonts
(URW's, TeX's, Noto's CJK) and of fonts made here (tests/graphics/charstring_operators.py, the
Type 1 variants of tests/graphics/t1_variants.py), and of each glyph changed at one byte a fixed
number of times; every line is compared.

What differs is printed (for PDF files the objects that differ, from the QDF form of both); the
exit code is 0 when all is identical, 1 otherwise. Run it with one build folder twice to see the
masking hold.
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
# The engines without a batch command and the kernels behind the tools, run through their tests
# (paths in a build folder).
TEST_PROGRAMS = ['tests/tools/report/tool_report_test', 'tests/marks_replacer/marks_replacer_test',
                 'tests/marks/marks_test', 'tests/imposition/imposition_test',
                 'tests/jobticket/jobticket_test',
                 'tests/tools/colour_management/tool_colour_management_test',
                 'tests/graphics/graphics_test', 'tests/pdf/doc/pdf_doc_test',
                 'tests/pdf/layers/pdf_layers_test', 'tests/tools/optimise/tool_optimise_test',
                 'tests/tools/versioning/tool_versioning_test',
                 'tests/impose_editor/impose_editor_test', 'tests/tools/compare/tool_compare_test']


# Charstring fonts whose glyph outlines both builds print (tests/graphics/glyph_outline_dump):
# (path, first glyph, glyph count, changes per glyph); a missing font is left out.
URW = '/usr/share/fonts/type1/urw-base35/'
URW_OTF = '/usr/share/fonts/opentype/urw-base35/'
CM = '/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/'
LM = '/usr/share/texmf/fonts/type1/public/lm/'
NOTO = '/usr/share/fonts/opentype/noto/'
GLYPH_FONTS = [(URW + f, 0, 9999, 4) for f in (
    'NimbusSans-Regular.t1', 'NimbusRoman-Italic.t1', 'StandardSymbolsPS.t1',
    'Z003-MediumItalic.t1', 'C059-Bold.t1')] + [(CM + f, 0, 9999, 8) for f in (
    'cmr10.pfb', 'cmmi10.pfb', 'cmsy10.pfb', 'cmex10.pfb')] + [(LM + f, 0, 9999, 4) for f in (
    'lmr10.pfb', 'lmri10.pfb')] + [(URW_OTF + f, 0, 9999, 4) for f in (
    'NimbusSans-Regular.otf', 'NimbusRoman-Italic.otf', 'C059-Bold.otf', 'Z003-MediumItalic.otf')
] + [(NOTO + 'NotoSansCJK-Regular.ttc', 0, 65535, 0), (NOTO + 'NotoSerifCJK-Bold.ttc', 0, 65535, 0),
     (NOTO + 'NotoSansCJK-Regular.ttc', 20000, 2000, 4)]
GLYPH_DUMP = 'tests/graphics/glyph_outline_dump'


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
        run([PYTHON, os.path.join(TOP, 'tests/identity/crowded_pages.py'),
             group('crowded-pages')])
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


def make_glyph_fonts(folder):
    """(font, first, count, changes) of the installed fonts and of those made here."""
    os.makedirs(folder, exist_ok=True)
    fonts = [f for f in GLYPH_FONTS if os.path.isfile(f[0])]
    made = os.path.join(folder, 'charstring_operators.otf')
    if run([PYTHON, os.path.join(TOP, 'tests/graphics/charstring_operators.py'),
            made]).returncode == 0:
        fonts.append((made, 0, 9999, 400))
    variants = os.path.join(folder, 't1')
    os.makedirs(variants, exist_ok=True)
    if os.path.isfile(URW + 'NimbusSans-Regular.t1') and run(
            [PYTHON, os.path.join(TOP, 'tests/graphics/t1_variants.py'),
             URW + 'NimbusSans-Regular.t1', variants]).returncode == 0:
        fonts += [(os.path.join(variants, f), 0, 9999, 2) for f in sorted(os.listdir(variants))]
    return fonts


def type1_names(font, folder):
    """A file of the Type 1 font's glyph names, one a line, as FreeType reads them."""
    names = os.path.join(folder, os.path.basename(font) + '.names')
    if not os.path.exists(names):
        r = run([PYTHON, '-c', 'import sys, freetype\n'
                 'f = freetype.Face(sys.argv[1])\n'
                 'print("\\n".join(f.get_glyph_name(i).decode("latin-1") '
                 'for i in range(f.num_glyphs)))', font])
        with open(names, 'wb') as f:
            f.write(r.stdout if r.returncode == 0 else b'')
    return names


def run_glyph_dumps(build, place, fonts, folder):
    """Each font's glyph lines into place/messages/glyphs/."""
    out = os.path.join(place, 'messages', 'glyphs')
    os.makedirs(out, exist_ok=True)
    dump = os.path.join(build, GLYPH_DUMP)
    for font, first, count, changes in fonts:
        if font.endswith(('.t1', '.pfb', '.pfa')):
            argv = [dump, 'type1', font, type1_names(font, folder), str(changes)]
        else:
            argv = [dump, 'cff', font, str(first), str(count), str(changes)]
        r = run(argv, timeout=900)
        label = '%s.%d.txt' % (os.path.relpath(font, folder).replace(os.sep, '_')
                               if font.startswith(folder) else os.path.basename(font), first)
        with open(os.path.join(out, label), 'wb') as f:
            f.write(b'exit code %d\n' % r.returncode + r.stdout)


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
    """The program's tests, as --gtest_filter takes them, in its order."""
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


def make_shim(work):
    """keep_written.c built for this run."""
    shim = os.path.join(work, 'keep_written.so')
    r = run(['cc', '-shared', '-fPIC', '-O2', '-o', shim,
             os.path.join(os.path.dirname(os.path.abspath(__file__)), 'keep_written.c'), '-ldl'])
    if r.returncode != 0:
        sys.exit('keep_written.c did not build:\n' + r.stdout.decode(errors='replace'))
    return shim


def test_work(build, programs, only=None, keys=None):
    """(program's path in the build, program, test name, key) of every test to run."""
    work = []
    for p, rel in enumerate(programs):
        program = os.path.abspath(os.path.join(build, rel))
        if not os.access(program, os.X_OK):
            continue
        for n, name in enumerate(test_names(program)):
            key = '%d-%d' % (p, n)
            if (only is None or re.search(only, name)) and (keys is None or key in keys):
                work.append((rel, program, name, key))
    return work


def run_tests(build, place, programs, jobs, shim, only=None, keys=None):
    """Each test of the programs alone, in place/tests/KEY (tests.index names the keys): its files
    there, its output in output.txt; every test's result in place/messages/tests.txt."""
    os.makedirs(os.path.join(place, 'messages'), exist_ok=True)
    work = test_work(build, programs, only, keys)
    # Short folder names: some tests write their files' paths into pages of fixed width.
    with open(os.path.join(place, 'tests.index'), 'w') as f:
        f.write(''.join('%s %s %s\n' % (key, os.path.basename(rel), name)
                        for rel, _, name, key in work))
    preload = [shim]
    # The tests' clock stands at one moment (the monotonic clock their waits use runs on), so
    # the dates they and their fixtures write agree between the builds.
    clock = {}
    if os.path.exists(FAKETIME):
        preload.append(FAKETIME)
        clock = dict(FAKETIME='2027-01-01 12:00:00', FAKETIME_DONT_FAKE_MONOTONIC='1')

    def one(item):
        rel, program, name, key = item
        folder = os.path.join(place, 'tests', key)
        shutil.rmtree(folder, ignore_errors=True)
        # w: the test's working and temporary folder, where its TempDirs stay too (the
        # imposition's sheets of an alternative layout are lost for a job outside TMPDIR); the
        # files it removes there are kept in k.
        tmp, kept = os.path.join(folder, 'w'), os.path.join(folder, 'k')
        os.makedirs(tmp)
        os.makedirs(kept)
        env = dict(os.environ, LC_ALL='C', GTEST_COLOR='no', FP_TEST_KEEP=tmp, TMPDIR=tmp,
                   KEEP_ROOT=tmp, KEEP_MIRROR=kept, LD_PRELOAD=' '.join(preload),
                   XDG_CONFIG_HOME=os.path.join(folder, 'x'), RL_invariant='1',
                   SOURCE_DATE_EPOCH='1700000000', **clock)
        try:
            r = run([program, '--gtest_filter=' + name], cwd=tmp, env=env, timeout=900)
            said, code = r.stdout, r.returncode
            result = 'passed' if code == 0 else 'FAILED (exit %d)' % code
            if b'[  SKIPPED ]' in said and code == 0:
                result = 'skipped'
        except subprocess.TimeoutExpired as e:
            said, code, result = e.stdout or b'', 'timeout', 'timed out'
        with open(os.path.join(folder, 'output.txt'), 'wb') as f:
            f.write(b'exit code %s\n' % str(code).encode() + said)
        if result not in ('passed', 'skipped'):
            failures = os.path.join(place, 'failures')
            os.makedirs(failures, exist_ok=True)
            with open(os.path.join(failures, key + '.txt'), 'ab') as f:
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
    return sum(1 for line in results if not line.endswith((': passed', ': skipped')))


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
# What the tests write besides: the times the job tickets and marks carry, the tests' timings,
# a process id in a ticket's name, and what the set-up's tools name at random (pdfjam's folders, a
# local server's port, pikepdf's resource names).
TEST_MASKS = [
    (re.compile(rb'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)?'), b'TIMESTAMP'),
    (re.compile(rb'D:\d{14}[^)>]*'), b'D:DATE'),
    (re.compile(rb'uuid:[0-9a-f-]{36}'), b'uuid:U'),
    (re.compile(rb'\d\d/\d\d/\d\d(\d\d)? \d\d:\d\d(:\d\d)?'), b'DATETIME'),
    (re.compile(rb'\(\d+ ms( total)?\)'), b'(MS)'),
    (re.compile(rb'time="[0-9.]+"'), b'time="T"'),
    (re.compile(rb'timestamp="[^"]*"'), b'timestamp="T"'),
    (re.compile(rb'ticket-\d{3,7}'), b'ticket-PID'),
    (re.compile(rb'pdfjam-[A-Za-z0-9]{6}'), b'pdfjam-R'),
    (re.compile(rb'127\.0\.0\.1:\d+'), b'127.0.0.1:PORT'),
    (re.compile(rb'/[A-Za-z0-9_-]{22}(?=[ /<>\[\]()])'), b'/RANDOMNAME'),
    # The size of a preflighted file a report lists, which the length of its random /PrfID moves.
    (re.compile(rb'\(\d+(\.\d+)? [KMG]?Byte / \d+ Byte\)'), b'(SIZE)'),
    # The toolkit's warnings in a window test's output, which come and go with the display's
    # timing.
    (re.compile(rb'\n\([^()\n]+:\d+\): [A-Za-z]+-(CRITICAL|WARNING) \*\*: [^\n]*\n'), b''),
]
# Times in the messages ("(0:01 min)", "time: 0:00").
TIMES = re.compile(rb'\d+:\d\d(:\d\d)?( min)?')


def masked(data, paths=(), test=False):
    for pattern, replacement in MASKS + (TEST_MASKS if test else []):
        data = pattern.sub(replacement, data)
    for path, name in paths:
        data = data.replace(path, name)
    return data


# A test's pages may show the dates of its fixtures, which each build folder makes once; an
# encrypted copy's Info keeps the salted keys; the impose editor names its forms at random; and a
# masked value of another length moves the offsets of the cross-reference table.
DATE_TIMES = re.compile(rb'\(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d [AP]M\)')
KEYS = re.compile(rb'/(O|U|OE|UE|Perms) *<[0-9a-fA-F]*>')
FORM_NAMES = re.compile(rb'/\d{12,20}(?=[\s/>\]])')
OFFSETS = re.compile(rb'^\d{10} \d{5} [nf] ?$|(?<=startxref\n)\d+', re.M)


def qdf(path):
    """The file's objects decrypted and decoded (qpdf's QDF form), or None."""
    r = subprocess.run(['qpdf', '--password=' + PASSWORD, '--decrypt', '--qdf',
                        '--object-streams=disable', '--decode-level=generalized', path, '-'],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.stdout if r.returncode in (0, 3) else None


def qdf_lines(path):
    return masked(qdf(path) or b'').decode('latin-1').splitlines()


def what_differs(a, b, limit=40):
    if not (is_pdf(a) and is_pdf(b)):
        return []
    diff = list(difflib.unified_diff(qdf_lines(a), qdf_lines(b), 'before', 'after', n=1,
                                     lineterm=''))
    if not diff:
        return ['    (the same objects in QDF form: the files differ in layout or offsets)']
    shown = ['    ' + line[:160] for line in diff[:limit]]
    if len(diff) > limit:
        shown.append('    ... %d more lines' % (len(diff) - limit))
    return shown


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


def drawn(path):
    """The pages as mutool draws them: for a PDF file whose objects come in an order of their
    own each run (the impose editor's forms, named at random)."""
    return subprocess.run(['mutool', 'draw', '-q', '-r', '144', '-F', 'pam', '-o', '-', path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def same_file(a, b, paths_a, paths_b, test=False):
    """Whether the files are alike, masked; a test's files also by pixels (TIFF) or objects
    (PDF)."""
    with open(a, 'rb') as f:
        da = f.read()
    with open(b, 'rb') as f:
        db = f.read()
    if da == db or masked(da, paths_a, test) == masked(db, paths_b, test):
        return True
    if not test:
        return False
    if a.lower().endswith(('.tif', '.tiff')):
        try:
            return pixels(a) == pixels(b)
        except Exception:
            return False
    if not (da.startswith(b'%PDF-') and db.startswith(b'%PDF-')):
        return False

    def text(path, paths):
        data = qdf(path)
        if data is None:
            return None
        data = masked(data, paths, True)
        for pattern, replacement in ((DATE_TIMES, b'(DATE)'), (KEYS, rb'/\1<KEY>'),
                                     (FORM_NAMES, b'/NUMBER'), (OFFSETS, b'')):
            data = pattern.sub(replacement, data)
        return data
    ta = text(a, paths_a)
    return ta is not None and ta == text(b, paths_b)


def same_drawing(a, b):
    return is_pdf(a) and is_pdf(b) and drawn(a) == drawn(b)


# Process ids and times in the names of a test's files.
PID_NAME = re.compile(r'(?<=-)\d{3,7}(?=\.)|(?<=URI)\d+(?=\.tmp$)')
# Not compared: a fixture pikepdf writes with random resource names in their sorted order, and
# the scratch files of the tools the tests run that name them at random themselves (pdfjam's
# folders, Ghostscript's and Python's temporary files); named pipes and other special files.
IGNORED = re.compile(r'pikepdf_layer\.pdf$|(^|/)(pdfjam-\w{6}|gs_\w{6}|tmp\w{8}|[a-z0-9_]{8})(/|$)')


def output_files(side):
    """{name: path} of a run's outputs: the batch outputs by their names below out/, a test's
    files as ../tests/KEY/..., process ids in their names as PID."""
    out = {}
    for root, _, files in os.walk(os.path.join(side, 'out')):
        for f in files:
            p = os.path.join(root, f)
            out[os.path.relpath(p, os.path.join(side, 'out'))] = p
    tests = os.path.join(side, 'tests')
    for root, _, files in os.walk(tests):
        for f in files:
            p = os.path.join(root, f)
            rel = PID_NAME.sub('PID', os.path.relpath(p, tests))
            if os.path.isfile(p) and not os.path.islink(p) and not IGNORED.search(rel):
                out['../tests/' + rel] = p
    return out


def test_index(side):
    index = {}
    if os.path.isfile(os.path.join(side, 'tests.index')):
        with open(os.path.join(side, 'tests.index')) as f:
            for line in f:
                key, program, name = line.split(' ', 2)
                index[key] = program + ' ' + name.strip()
    return index


def compare(before, after, paths_a=(), paths_b=(), unstable=(), by_drawing=()):
    """(outputs alike, outputs, what differs); unstable files are left out, those by_drawing
    compared as mutool draws them."""
    differs = []
    files_a, files_b = output_files(before), output_files(after)
    index = test_index(before)

    def shown(n):
        if not n.startswith('../tests/'):
            return n
        key = n[len('../tests/'):].partition('/')[0]
        return '%s (%s)' % (n, index.get(key, '?'))

    def same(a, b):
        if a in by_drawing:
            return same_drawing(files_a[a], files_b[b])
        return same_file(files_a[a], files_b[b], paths_a, paths_b, a.startswith('../tests/'))
    # A test may name its files by other numbers of its process: such files pair by their names
    # with the numbers taken out, where that pairs them one to one.
    only_a = sorted(set(files_a) - set(files_b))
    only_b = sorted(set(files_b) - set(files_a))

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
    common = sorted((set(files_a) & set(files_b)) - set(unstable))
    differ = set()
    for n in common:
        if not same(n, n):
            differ.add(n)
            differs.append('%s: differs' % shown(n))
            differs += what_differs(files_a[n], files_b[n])
    for a, b in sorted(paired):
        if not same(a, b):
            differ.add(a)
            differs.append('%s and %s: differ' % (shown(a), b))
    common += [a for a, _ in paired]
    msg_a, msg_b = os.path.join(before, 'messages'), os.path.join(after, 'messages')
    for root, _, files in os.walk(msg_a):
        for f in sorted(files):
            n = os.path.relpath(os.path.join(root, f), msg_a)
            with open(os.path.join(msg_a, n), 'rb') as f:
                a = TIMES.sub(b'TIME', f.read()).decode(errors='replace').splitlines()
            try:
                with open(os.path.join(msg_b, n), 'rb') as f:
                    b = TIMES.sub(b'TIME', f.read()).decode(errors='replace').splitlines()
            except FileNotFoundError:
                b = ['(none)']
            if a != b:
                differs.append('messages of %s differ:' % n)
                differs += ['    ' + line for line in
                            difflib.unified_diff(a, b, 'before', 'after', n=0, lineterm='')][:40]
    return len(common) - len(differ), len(set(files_a) | set(files_b)), differs


def unstable_files(work, build, programs, paths, jobs, shim):
    """The tests' files that differ between the before folder and a second run of the same
    build (random inputs, times): (those left out, as they tell nothing of the change; the PDF
    files among them whose pages draw alike in both runs, compared by their drawings)."""
    before, after = os.path.join(work, 'before'), os.path.join(work, 'after')
    files_a, files_b = output_files(before), output_files(after)
    suspects = [n for n in sorted(set(files_a) & set(files_b)) if n.startswith('../tests/') and
                not same_file(files_a[n], files_b[n], (), (), True)]
    if not suspects:
        return [], []
    # At the path both runs had: the tests write their folders' paths into their files.
    place, again = os.path.join(work, 'run'), os.path.join(work, 'before-again')
    for d in (place, again):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(place)
    keys = {n[len('../tests/'):].partition('/')[0] for n in suspects}
    run_tests(build, place, programs, jobs, shim, keys=keys)
    os.rename(place, again)
    files_c = output_files(again)
    unstable = [n for n in suspects
                if n not in files_c or not same_file(files_a[n], files_c[n], paths, paths, True)]
    # The impose editor names its forms at random, so its sheets' objects come in another order
    # each run: their pages still tell.
    drawing = [n for n in unstable if n in files_c and same_drawing(files_a[n], files_c[n])]
    return [n for n in unstable if n not in drawing], drawing


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('before')
    ap.add_argument('after')
    ap.add_argument('--inputs', action='append', default=[], help='a folder of more PDF files')
    ap.add_argument('--work', help='the working folder (default: a new one in /tmp)')
    ap.add_argument('--keep', action='store_true', help='keep the working folder')
    ap.add_argument('--no-fixtures', action='store_true',
                    help="the producers' files and --inputs only")
    what = ap.add_mutually_exclusive_group()
    what.add_argument('--no-tests', action='store_true', help='the batch commands only')
    what.add_argument('--no-batch', action='store_true',
                      help='the test programs and the glyph outlines only')
    ap.add_argument('--program', action='append', metavar='PATH',
                    help='a test program, relative to the builds (instead of TEST_PROGRAMS)')
    ap.add_argument('--test-jobs', '-j', type=int, default=4, help='tests run at once (default 4)')
    ap.add_argument('--tests', metavar='REGEX', help='only the tests whose names match')
    a = ap.parse_args()
    programs = a.program or TEST_PROGRAMS
    for b in (a.before, a.after):
        if not a.no_batch and not os.access(os.path.join(b, 'bin', 'fphost'), os.X_OK):
            sys.exit('%s: no bin/fphost (a build folder is needed)' % b)
        if not a.no_tests:
            missing = [p for p in programs + [GLYPH_DUMP]
                       if not os.access(os.path.join(b, p), os.X_OK)]
            if missing:
                sys.exit('%s: no %s (cmake --build %s --target %s)' %
                         (b, ', '.join(missing), b,
                          ' '.join(os.path.basename(p) for p in missing)))
    work = a.work or tempfile.mkdtemp(prefix='fp-identity-')
    os.makedirs(work, exist_ok=True)
    groups = {}
    if not a.no_batch:
        groups = make_inputs(os.path.join(work, 'inputs'), a.before, a.inputs,
                             not a.no_fixtures)
        password = os.path.join(work, 'password.txt')
        with open(password, 'w') as f:
            f.write(PASSWORD + '\n')
    shim = None if a.no_tests else make_shim(work)
    fonts_folder = os.path.join(work, 'fonts')
    fonts = [] if a.no_tests else make_glyph_fonts(fonts_folder)
    place = os.path.join(work, 'run')
    failed = {}
    for side, build in (('before', a.before), ('after', a.after)):
        shutil.rmtree(place, ignore_errors=True)
        os.makedirs(place)
        if not a.no_batch:
            run_build(build, groups, place, password)
            shutil.rmtree(os.path.join(place, 'build'))
        if not a.no_tests:
            failed[side] = run_tests(build, place, programs, a.test_jobs, shim, a.tests)
            run_glyph_dumps(build, place, fonts, fonts_folder)
        shutil.rmtree(os.path.join(work, side), ignore_errors=True)
        os.rename(place, os.path.join(work, side))
    unstable, by_drawing = ([], []) if a.no_tests else unstable_files(
        work, a.before, programs, build_paths(a.before), a.test_jobs, shim)
    same, total, differs = compare(os.path.join(work, 'before'), os.path.join(work, 'after'),
                                   build_paths(a.before), build_paths(a.after), unstable,
                                   by_drawing)
    if not a.no_batch:
        count = sum(len([f for f in os.listdir(d) if f.endswith('.pdf')])
                    for d in groups.values())
        print('%d input files in %d groups (%s), %d jobs' %
              (count, len(groups), ', '.join(sorted(groups)), len(jobs())))
    if not a.no_tests:
        tests = len(test_work(a.before, programs, a.tests))
        print('%d test programs, %d tests (failed: %d before, %d after)' %
              (len(programs), tests, failed['before'], failed['after']))
        print('glyph outlines of %d fonts' % len(fonts))
    print('%d of %d outputs identical' % (same, total))
    if by_drawing:
        print('%d test files compared by their drawn pages: their objects differ between two '
              'runs of the before build, their pages do not' % len(by_drawing))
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
