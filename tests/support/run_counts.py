"""What a run changed, as an outside walk of its input and its output finds it (pikepdf).

Usage: run_counts.py [--pages] IN.pdf OUT.pdf [IN.pdf OUT.pdf ...]

For each pair one line "NAME key=value ...", NAME the output's file name:
- images: image XObjects of the input, each once, that the output's pages and forms name by the
  same resource name with other samples or attributes, plus inline images that paint otherwise
  (other samples once decoded, or other attributes, the space by what it is; their filters and
  rendering intent aside), as an inline image or as the image XObject drawn in its place;
- shadings: shadings of the input, each once, that the output paints with other contents (by sh,
  as a resource or through a shading pattern);
- spaces: colour spaces of the input, each once (by what they are), that a resource entry of the
  pages, their forms or patterns names and that the output names no longer or with another
  value;
- content: in the contents of the pages, their forms, tiling patterns and annotations' printed
  appearances, the paintings before which the output sets a fill or
  stroke colour other than the input has in force there (values to three decimals, spaces by
  what they are, a name a form's resources lack by its page's), once for each colour the output
  writes, or that paint other sides (text made invisible, a fill no longer filled), the
  paintings the output leaves out (paired by what they are around them) and the
  graphics-state lines (gs) the output has beyond the input's;
- traps: the trap marks (/KRVS_Trap) the output's pages hold beyond the input's;
- traps@N: the same for page N (from 1), for each page the input holds no trap marks on (a
  trapped page is passed over by a run that does not trap it again); for a page it holds some
  on, held@N the input's marks and now@N the output's;
- varnish: the objects painted in the output's coating streams (those labelled KRVS_Varnish);
- appearances: the annotations whose printed appearances (any of their states) the output holds
  with other contents.
With --pages, also images@N, shadings@N, spaces@N and content@N: the same for page N (from 1)
alone, each object once within the page, for a run that says what it converted page by page;
and recoloured@N for each page the run trapped: the colours its paintings fill or stroke with,
the images and shadings they paint, that those of the contents trapping kept do not, and those
of the kept contents that the page no longer paints (white in a device space aside: trapping
leaves out the white painted first on a page, which inks no plate).
A trap's painting and the clip trapping sets around an object it cuts (/KRVS_Clip) are none of
the page's own. Where the run trapped a page (its output holds contents trapping kept,
/KRVS_Tools /SaveContents and /SaveResource, that the input does not hold as they are), those
kept contents and resources stand for the page's own on both sides, the input's where it holds
some: trapping writes the page anew (a path filled and stroked split in two, forms drawn into
the page, clips around what a trap cuts), and keeps the page as it was before, which is what the
colour run before it left.
"""
import difflib
import os
import sys

import pikepdf
from pikepdf import Name

PATH_ENDS = {'f', 'F', 'f*', 'B', 'B*', 'b', 'b*', 'S', 's', 'n'}
PAINTINGS = {'Tj', 'TJ', "'", '"', 'Do', 'sh', 'INLINE IMAGE'}
VARNISH_PAINTINGS = (PATH_ENDS - {'n'}) | PAINTINGS


def value(o, depth=0):
    """An object by what it holds: numbers by their value, dictionaries by their entries
    (streams without Length, with their data as stored), whether stored apart or not."""
    if depth > 20:
        return '...'
    if isinstance(o, pikepdf.Stream):
        return ('stream', value(pikepdf.Dictionary({k: v for k, v in o.items() if k != '/Length'}),
                                depth + 1), o.read_raw_bytes())
    if isinstance(o, pikepdf.Dictionary):
        return ('dict', tuple(sorted((k, value(v, depth + 1)) for k, v in o.items())))
    if isinstance(o, pikepdf.Array):
        return ('array', tuple(value(v, depth + 1) for v in o))
    if isinstance(o, (pikepdf.Name, pikepdf.String)):
        return str(o) if isinstance(o, pikepdf.Name) else ('string', bytes(o))
    try:
        return round(float(o), 6)
    except (TypeError, ValueError):
        return repr(o)


def contents(holder):
    c = holder.get('/Contents') if isinstance(holder, pikepdf.Dictionary) else None
    if c is None:
        return []
    return list(c) if isinstance(c, pikepdf.Array) else [c]


def kept_contents(page):
    """The contents and resources trapping kept of a page it trapped (KRVS_Tools: SaveContents,
    SaveResource), as its removal of the traps puts them back; None where the page holds none."""
    tools = page.obj.get('/KRVS_Tools')
    saved = tools.get('/SaveContents') if isinstance(tools, pikepdf.Dictionary) else None
    if saved is None:
        return None
    res = tools.get('/SaveResource')
    return (list(saved) if isinstance(saved, pikepdf.Array) else [saved]), res


def trapped_anew(before, after):
    """The pages (from 0) the output holds contents trapping kept of that the input does not
    hold as they are: the pages the run trapped."""
    out = set()
    for i, (x, y) in enumerate(zip(before.pages, after.pages)):
        now = kept_contents(y)
        if now is None:
            continue
        was = kept_contents(x)
        if was is None or [s.read_raw_bytes() for s in was[0]] != \
                [s.read_raw_bytes() for s in now[0]]:
            out.add(i)
    return out


class Walk:
    def __init__(self, path, only=None, kept=frozenset()):
        # A file's name, or the file opened (the walks of its pages read it once). On the
        # pages of `kept`, the contents and resources trapping kept stand for the page's own
        # where it holds them: what the page was before it was trapped.
        self.pdf = path if isinstance(path, pikepdf.Pdf) else pikepdf.open(path)
        self.images, self.shadings, self.spaces = {}, {}, {}
        self.streams = {}
        self.forms = {}
        self.appearances = {}
        self.traps = 0
        self.page_traps = []
        self.varnish = 0
        for i, page in enumerate(self.pdf.pages):
            if only is not None and i != only:
                continue
            key = 'p%d' % i
            own = kept_contents(page) if i in kept else None
            streams, res = own if own is not None else (contents(page.obj),
                                                         page.obj.get('/Resources'))
            self.resources(res, key, 0)
            self.streams[key] = (streams, res, None)
            before = self.traps
            for s in contents(page.obj):
                self.marks(s)
            self.page_traps.append(self.traps - before)
            # The printed appearances of annotations are forms of the page too.
            for j, annot in enumerate(page.obj.get('/Annots') or []):
                if not isinstance(annot, pikepdf.Dictionary):
                    continue
                normal = (annot.get('/AP') or {}).get('/N')
                if normal is not None:
                    self.appearances['%s/A%d' % (key, j)] = normal
                states = [normal] if isinstance(normal, pikepdf.Stream) else \
                    list(normal.values()) if isinstance(normal, pikepdf.Dictionary) else []
                for k, ap in enumerate(states):
                    if isinstance(ap, pikepdf.Stream):
                        self.streams['%s/A%d.%d' % (key, j, k)] = ([ap], ap.get('/Resources'),
                                                                   None)

    def resources(self, res, key, depth):
        if not isinstance(res, pikepdf.Dictionary) or depth > 8:
            return
        for name, x in (res.get('/XObject') or {}).items():
            if not isinstance(x, pikepdf.Stream):
                continue
            if x.get('/Subtype') == Name.Image:
                self.images[key + '/X' + name] = x
            elif x.get('/Subtype') == Name.Form:
                # A form several pages draw is one content, under the first page's name.
                if x.objgen not in self.forms:
                    self.forms[x.objgen] = key + '/X' + name
                    self.streams[key + '/X' + name] = ([x], x.get('/Resources') or res, res)
                self.resources(x.get('/Resources'), key + '/X' + name, depth + 1)
        for name, s in (res.get('/Shading') or {}).items():
            self.shadings[key + '/S' + name] = s
        for name, p in (res.get('/Pattern') or {}).items():
            if p.get('/PatternType') == 2 and p.get('/Shading') is not None:
                self.shadings[key + '/P' + name] = p.get('/Shading')
            elif p.get('/PatternType') == 1 and isinstance(p, pikepdf.Stream):
                self.streams[key + '/P' + name] = ([p], p.get('/Resources') or res, res)
                self.resources(p.get('/Resources'), key + '/P' + name, depth + 1)
        for name, c in (res.get('/ColorSpace') or {}).items():
            self.spaces[key + '/C' + name] = c

    def marks(self, stream):
        label = stream.get('/KRVS_Varnish') if isinstance(stream, pikepdf.Stream) else None
        for ins in pikepdf.parse_content_stream(stream):
            op = str(ins.operator)
            if op == 'BDC' and ins.operands and str(ins.operands[0]) == '/KRVS_Trap':
                self.traps += 1
            elif label is not None and op in VARNISH_PAINTINGS:
                self.varnish += 1


def inline_value(image):
    """An inline image by what it paints: its attributes but its filters and intent, and its
    samples decoded (as stored where they do not decode)."""
    entries = tuple(sorted((k, value(v)) for k, v in image.obj.items()
                           if k not in ('/Filter', '/DecodeParms', '/Intent')))
    try:
        return entries, bytes(image.read_bytes())
    except Exception:
        return entries, bytes(image.unparse())


def image_value(entries, samples, spaces):
    """An image by what it paints, inline or an XObject alike: its attributes but its filters,
    intent and stream keys, a colour space named by the resources as the space itself, and its
    samples decoded."""
    kept = {}
    for k, v in entries:
        if k in ('/Filter', '/DecodeParms', '/Intent', '/Length', '/Type', '/Subtype'):
            continue
        if k == '/ColorSpace' and isinstance(v, pikepdf.Name) and spaces is not None and \
                v in spaces:
            v = spaces[v]
        kept[k] = value(v)
    return tuple(sorted(kept.items())), samples


def painted_image(image, spaces):
    """What an inline image or an image XObject drawn paints (image_value)."""
    if isinstance(image, pikepdf.Stream):
        try:
            samples = bytes(image.read_bytes())
        except Exception:
            samples = image.read_raw_bytes()
        return image_value(image.items(), samples, None)
    try:
        samples = bytes(image.read_bytes())
    except Exception:
        samples = bytes(image.unparse())
    return image_value(image.obj.items(), samples, spaces)


class Named:
    """A category of a content's resources, and of those it is drawn from for a name its own
    lack (a form whose resources hold no colour spaces paints in its page's, as readers take
    them)."""
    def __init__(self, category, resources, outer):
        self.dicts = [r.get(category) for r in (resources, outer)
                      if isinstance(r, pikepdf.Dictionary)]
        self.dicts = [d for d in self.dicts if isinstance(d, pikepdf.Dictionary)]

    def get(self, name):
        for d in self.dicts:
            if name in d:
                return d[name]
        return None

    def __contains__(self, name):
        return self.get(name) is not None

    def __getitem__(self, name):
        return self.get(name)


PATH_SIDES = {'f': {'fill'}, 'F': {'fill'}, 'f*': {'fill'}, 'S': {'stroke'}, 's': {'stroke'},
              'B': {'fill', 'stroke'}, 'B*': {'fill', 'stroke'}, 'b': {'fill', 'stroke'},
              'b*': {'fill', 'stroke'}, 'n': set()}
TEXT_SIDES = {0: {'fill'}, 1: {'stroke'}, 2: {'fill', 'stroke'}, 4: {'fill'}, 5: {'stroke'},
              6: {'fill', 'stroke'}}


class Painting:
    """One painting: the colours in force, the sides the content set just before it, the
    image it paints (or None), what it is (to pair it) and the sides it paints."""
    def __init__(self, state, wrote, image, sig, sides):
        self.state, self.wrote, self.image, self.sig, self.sides = state, wrote, image, sig, sides


def pairs(was, now):
    """The input's paintings beside the output's, and those the output no longer paints. One for
    one where they are as many; else by what they are, around those the output left out (a
    painting in an ink left out goes)."""
    if len(was) == len(now):
        return list(zip(was, now)), []
    paired, dropped = [], []
    matcher = difflib.SequenceMatcher(None, [p.sig for p in was], [p.sig for p in now],
                                      autojunk=False)
    for tag, i1, i2, j1, j2 in matcher.get_opcodes():
        n = min(i2 - i1, j2 - j1) if tag in ('equal', 'replace') else 0
        paired += list(zip(was[i1:i1 + n], now[j1:j1 + n]))
        dropped += was[i1 + n:i2]
    return paired, dropped


def paintings(streams, resources, outer=None):
    """Per painting: the fill and stroke colour in force (space by what it is, values to three
    decimals), the sides the content set just before it and, for an image, what it paints; the
    gs lines on the way; the inline images' bytes."""
    spaces = Named('/ColorSpace', resources, outer)
    xobjects = Named('/XObject', resources, outer)

    def space_of(name):
        if name in ('/DeviceGray', '/DeviceRGB', '/DeviceCMYK', '/Pattern'):
            return name
        s = spaces.get(name)
        return value(s) if s is not None else name

    def numbers(operands):
        out = []
        for o in operands:
            if isinstance(o, pikepdf.Name):
                out.append(str(o))
            else:
                try:
                    out.append(round(float(o), 3))
                except (TypeError, ValueError):
                    out.append(repr(o))
        return tuple(out)

    state = {'fill': ('/DeviceGray', (0.0,)), 'stroke': ('/DeviceGray', (0.0,)), 'Tr': 0}
    stack, out, inline, gs, wrote, in_path = [], [], [], 0, set(), False
    device = {'g': ('fill', '/DeviceGray'), 'G': ('stroke', '/DeviceGray'),
              'rg': ('fill', '/DeviceRGB'), 'RG': ('stroke', '/DeviceRGB'),
              'k': ('fill', '/DeviceCMYK'), 'K': ('stroke', '/DeviceCMYK')}
    # A trap's painting (/KRVS_Trap ... EMC) is none of the page's own: passed over, its colour
    # with it (trapping writes the next object's colour again), and so is the overprint state
    # (gs of op and OP alone) that trapping sets back after it; so is the clip path trapping
    # sets around an object it cuts (/KRVS_Clip ... EMC).
    states = resources.get('/ExtGState') if isinstance(resources, pikepdf.Dictionary) else None

    def overprint_only(name):
        g = states.get(name) if states is not None else None
        return isinstance(g, pikepdf.Dictionary) and \
            set(g.keys()) <= {'/Type', '/op', '/OP', '/OPM'}

    marks, trap, after_trap = 0, None, False
    for stream in streams:
        for ins in pikepdf.parse_content_stream(stream):
            op = str(ins.operator)
            if op in ('BDC', 'BMC'):
                marks += 1
                if trap is None and ins.operands and \
                        str(ins.operands[0]) in ('/KRVS_Trap', '/KRVS_Clip'):
                    trap = (marks, dict(state))
            elif op == 'EMC':
                if trap is not None and trap[0] == marks:
                    state, trap, after_trap = trap[1], None, True
                marks = max(0, marks - 1)
            if trap is not None:
                continue
            if op == 'gs' and after_trap and ins.operands and overprint_only(ins.operands[0]):
                continue
            if op == 'q':
                stack.append(dict(state))
            elif op == 'Q' and stack:
                state = stack.pop()
            elif op in device:
                side, name = device[op]
                state[side] = (name, numbers(ins.operands))
                wrote.add(side)
            elif op in ('cs', 'CS'):
                side = 'fill' if op == 'cs' else 'stroke'
                state[side] = (space_of(str(ins.operands[0])), ())
                wrote.add(side)
            elif op in ('sc', 'scn', 'SC', 'SCN'):
                side = 'fill' if op in ('sc', 'scn') else 'stroke'
                state[side] = (state[side][0], numbers(ins.operands))
                wrote.add(side)
            elif op == 'gs':
                gs += 1
            elif op == 'Tr' and ins.operands:
                state['Tr'] = int(ins.operands[0])
            elif op in ('m', 're'):
                # A path is one painting, from its start (where a rewrite writes its colours);
                # what it paints its end says.
                after_trap = False
                if not in_path:
                    out.append(Painting(dict(state), wrote, None,
                                        ('path', op, numbers(ins.operands)), set()))
                    wrote = set()
                in_path = True
            elif op in PATH_ENDS and in_path:
                out[-1].sides = PATH_SIDES[op]
                in_path = False
            elif op == 'INLINE IMAGE' or op in PAINTINGS:
                after_trap = False
                image = None
                if op == 'INLINE IMAGE':
                    inline.append(inline_value(ins.iimage))
                    image = ('inline', painted_image(ins.iimage, spaces), inline[-1])
                elif op == 'Do' and ins.operands:
                    x = xobjects.get(ins.operands[0])
                    if isinstance(x, pikepdf.Stream) and x.get('/Subtype') == Name.Image:
                        image = ('xobject', painted_image(x, None))
                if image:
                    sig, sides = ('image',), {'image'}
                elif op in ('Do', 'sh'):
                    sig, sides = (op, str(ins.operands[0]) if ins.operands else ''), {op}
                else:
                    sig = ('text', repr([repr(o) for o in ins.operands]))
                    sides = TEXT_SIDES.get(state['Tr'], set())
                out.append(Painting(dict(state), wrote, image, sig, sides))
                wrote = set()
    return out, inline, gs


def count(a, b):
    r = {}
    # Each input object once, by its object number, where any place that named it changed.
    def objects(kind):
        changed = set()
        for key, x in getattr(a, kind).items():
            y = getattr(b, kind).get(key)
            if y is not None and value(y) != value(x):
                changed.add(x.objgen if x.is_indirect else key)
        return len(changed)
    r['images'] = objects('images')
    r['shadings'] = objects('shadings')
    # A space converted leaves the resources of the content that named it, or changes there;
    # one object that several resources name is one space.
    spaces = set()
    for key, x in a.spaces.items():
        if key not in b.spaces or value(b.spaces[key]) != value(x):
            spaces.add(value(x))
    r['spaces'] = len(spaces)
    content = 0
    for key, (streams, res, outer) in b.streams.items():
        if key not in a.streams:
            continue
        was, was_inline, was_gs = paintings(*a.streams[key])
        now, now_inline, now_gs = paintings(streams, res, outer)
        paired, dropped = pairs(was, now)
        # Each inline image of the input beside what the output paints in its place: an inline
        # image or an image XObject, converted where it paints otherwise (its space by what it
        # is).
        r['images'] += sum(1 for x, y in paired
                           if x.image and y.image and x.image[0] == 'inline' and
                           x.image[1] != y.image[1])
        # Contents the run left as they were (by their bytes: a written file numbers its
        # objects anew).
        if [s.read_raw_bytes() for s in streams] == [s.read_raw_bytes() for s in a.streams[key][0]]:
            continue
        content += max(0, now_gs - was_gs)
        # A painting converts where the output sets a colour other than the input's before it,
        # or where it paints other sides (text made invisible, a fill no longer filled); one the
        # output leaves out converts too.
        for x, y in paired:
            if any(x.state[side] != y.state[side] for side in y.wrote) or x.sides != y.sides:
                content += 1
        content += len(dropped)
    r['content'] = content
    r['traps'] = b.traps - a.traps
    for i, (was, now) in enumerate(zip(a.page_traps, b.page_traps)):
        if was == 0:
            r['traps@%d' % (i + 1)] = now
        else:
            r['held@%d' % (i + 1)] = was
            r['now@%d' % (i + 1)] = now
    r['varnish'] = b.varnish
    r['appearances'] = sum(1 for key, x in a.appearances.items()
                           if key in b.appearances and value(b.appearances[key]) != value(x))
    return r


# White in each device space, as a page's own paintings hold it.
WHITE = {('/DeviceGray', (1.0,)), ('/DeviceRGB', (1.0, 1.0, 1.0)),
         ('/DeviceCMYK', (0.0, 0.0, 0.0, 0.0))}


def colours(walk):
    """What the paintings of a walk's contents paint with, trapping's own paintings aside: the
    colours they fill or stroke with (space by what it is, values to three decimals), the
    images (by what they paint) and the shadings (by what they are)."""
    out = set()
    for streams, res, outer in walk.streams.values():
        shadings = Named('/Shading', res, outer)
        for p in paintings(streams, res, outer)[0]:
            for side in p.sides & {'fill', 'stroke'}:
                out.add(p.state[side])
            if p.image:
                out.add(('image', p.image[1]))
            elif p.sig[0] == 'sh':
                s = shadings.get(p.sig[1])
                out.add(('sh', value(s) if s is not None else p.sig[1]))
    return out


args = sys.argv[1:]
pages = bool(args) and args[0] == '--pages'
if pages:
    args = args[1:]
for i in range(0, len(args) - 1, 2):
    before, after = pikepdf.open(args[i]), pikepdf.open(args[i + 1])
    anew = trapped_anew(before, after)
    counts = count(Walk(before, kept=anew), Walk(after, kept=anew))
    if pages:
        for n in range(len(before.pages)):
            alone = count(Walk(before, n, anew), Walk(after, n, anew))
            for key in ('images', 'shadings', 'spaces', 'content'):
                counts['%s@%d' % (key, n + 1)] = alone[key]
            if n in anew:
                printed, kept = colours(Walk(after, n)), colours(Walk(after, n, anew))
                counts['recoloured@%d' % (n + 1)] = len(printed - kept) + \
                    len(kept - printed - WHITE)
    print(os.path.basename(args[i + 1]), ' '.join('%s=%d' % kv for kv in sorted(counts.items())))
