"""Objects a run made and dropped: those of a result numbered from its source's /Size on that
nothing reaches from the result's trailer.

Usage: unreached_objects.py [--password P] [--kinds] SOURCE RESULT

SOURCE and RESULT are two PDF files, or two folders whose files of one name are paired (files
of RESULT without a source are left out). A save that appends to its file (the window's File >
Save), or one that writes the document whole keeping its numbers, leaves every object the run
made in the result, reached or not. pikepdf (qpdf) reads both; the result is walked from its
trailer with every reference followed. A cross-reference stream is the file's own index,
reached by no reference, and is never counted; nor is an object qpdf makes itself as it reads
(a box a page inherits from its tree, given a number of its own): only the numbers the
result's cross-reference lists count, as `qpdf --show-xref` reads them.

Prints one line per unreached object ("FILE NUMBER KIND TEXT", FILE only for folders); with
--kinds the count per kind (a shading, a function by type, a form, a colour-space array by
family, a dictionary by its keys) instead. Exits 0 either way, 2 when a file does not open.
"""
import collections
import os
import subprocess
import sys
import warnings

import pikepdf

# One password serves a folder of encrypted and plain files.
warnings.filterwarnings('ignore', message='A password was provided')


def kind_of(o):
    if isinstance(o, pikepdf.Array):
        head = o[0] if len(o) and isinstance(o[0], pikepdf.Name) else ''
        return ('array ' + str(head)).strip()
    if not isinstance(o, (pikepdf.Dictionary, pikepdf.Stream)):
        return type(o).__name__
    d = o.stream_dict if isinstance(o, pikepdf.Stream) else o
    for key, name in (('/ShadingType', 'shading'), ('/FunctionType', 'function'),
                      ('/PatternType', 'pattern')):
        if key in d:
            return '%s %s' % (name, d[key])
    subtype, type_ = d.get('/Subtype'), d.get('/Type')
    if subtype in ('/Form', '/Image'):
        return str(subtype)[1:].lower()
    if type_ is not None:
        return str(type_)
    what = 'stream' if isinstance(o, pikepdf.Stream) else 'dictionary'
    return '%s (%s)' % (what, ' '.join(sorted(str(k) for k in d.keys()))[:60])


def written_numbers(path, password):
    """The object numbers the file's cross-reference lists as in use."""
    out = subprocess.run(['qpdf', '--password=' + password, '--show-xref', path],
                         capture_output=True, text=True, check=False).stdout
    numbers = set()
    for line in out.splitlines():
        head, _, what = line.partition(': ')
        if '/' in head and what.split(' ')[0].rstrip(';') in ('uncompressed', 'compressed'):
            numbers.add(int(head.split('/')[0]))
    return numbers


def unreached(source, result, password):
    with pikepdf.open(source, password=password) as a:
        first = int(a.trailer.Size)
    found = []
    written = written_numbers(result, password)
    with pikepdf.open(result, password=password) as b:
        seen, todo = set(), [b.trailer]
        while todo:
            o = todo.pop()
            if not isinstance(o, pikepdf.Object):
                continue
            if o.is_indirect:
                if o.objgen in seen:
                    continue
                seen.add(o.objgen)
            if isinstance(o, (pikepdf.Dictionary, pikepdf.Stream)):
                todo.extend(o.get(k) for k in o.keys())
            elif isinstance(o, pikepdf.Array):
                todo.extend(o)
        for o in b.objects:
            if (not isinstance(o, pikepdf.Object) or o.objgen[0] < first or o.objgen in seen or
                    o.objgen[0] not in written):
                continue
            if isinstance(o, pikepdf.Stream) and o.get('/Type') == '/XRef':
                continue
            found.append((o.objgen[0], kind_of(o), repr(o)[:70].replace('\n', ' ')))
    return found


def main(argv):
    password, kinds, paths = '', False, []
    args = iter(argv)
    for a in args:
        if a == '--password':
            password = next(args, '')
        elif a == '--kinds':
            kinds = True
        else:
            paths.append(a)
    if len(paths) != 2:
        sys.exit('usage: unreached_objects.py [--password P] [--kinds] SOURCE RESULT')
    source, result = paths
    if os.path.isdir(result):
        pairs = [(os.path.join(source, f), os.path.join(result, f), f + ' ')
                 for f in sorted(os.listdir(result))
                 if f.endswith('.pdf') and os.path.isfile(os.path.join(source, f))]
    else:
        pairs = [(source, result, '')]
    counts = collections.Counter()
    for s, r, label in pairs:
        try:
            found = unreached(s, r, password)
        except (pikepdf.PdfError, pikepdf.PasswordError) as e:
            print('%scannot be read: %s' % (label, e))
            return 2
        for number, kind, text in found:
            counts[kind] += 1
            if not kinds:
                print('%s%d %s %s' % (label, number, kind, text))
    if kinds:
        print('%d in all' % sum(counts.values()))
        for kind, n in sorted(counts.items(), key=lambda x: (-x[1], x[0])):
            print('%5d %s' % (n, kind))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
