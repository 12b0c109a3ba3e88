"""Whether two conversions of one document wrote the same objects: qpdf's JSON of each file after
--qdf, without what two writers of the same conversion name differently (IDs, dates, producer,
and the colour-control notes with their titles). Prints "same", or the objects that differ.

Usage: same_conversion.py FIRST.pdf SECOND.pdf
"""
import json
import os
import subprocess
import sys
import tempfile


def load(path):
    fd, qdf = tempfile.mkstemp(suffix='.pdf'); os.close(fd)
    subprocess.run(['qpdf', '--qdf', '--object-streams=disable', path, qdf], check=False)
    out = subprocess.run(['qpdf', '--json', '--json-key=qpdf', '--json-stream-data=inline', qdf],
                         capture_output=True, text=True).stdout
    os.remove(qdf)
    return json.loads(out)['qpdf'][1]


# Keys the writers fill differently; the notes hang from /Annots.
DROP = {'/ID', '/CreationDate', '/ModDate', '/Producer', '/Creator', '/Annots', '/M', '/T', '/NM'}


def clean(objs):
    drop = DROP
    def walk(v):
        if isinstance(v, dict):
            return {k: walk(x) for k, x in v.items() if k not in drop}
        if isinstance(v, list):
            return [walk(x) for x in v]
        return v
    kept = {}
    for k, v in objs.items():
        if k == 'trailer':
            kept[k] = walk(v)
            continue
        d = v.get('value', v.get('stream', {}).get('dict'))
        if isinstance(d, dict) and d.get('/Type') == '/Annot':
            continue
        if isinstance(d, dict) and ('/Subtype' in d and d.get('/Subtype') in ('/Text', '/FreeText', '/Popup')):
            continue
        kept[k] = walk(v)
    return kept


a = clean(load(sys.argv[1]))
b = clean(load(sys.argv[2]))
if a == b:
    print('same')
else:
    for k in sorted(set(a) | set(b)):
        if a.get(k) != b.get(k):
            print(k, json.dumps(a.get(k))[:300], '<>', json.dumps(b.get(k))[:300])
