#!/usr/bin/python3
"""Seeds for the imposition editor's fuzz targets, written into a folder.

Usage: make_corpus.py prd|settings|ticket|vpdf OUT

prd: ".prd" parameter files naming the target's ticket "T.jdf". settings: a first byte (bit 0:
the factory file, bit 1: the previous release's working file), then the file. ticket: tickets
written by the editor tests' own scripts (tests/impose_editor/support/fold_ticket.py and
template_ticket.py) and cut or bent copies of them. vpdf: PDFs with record bookmarks, written
with pikepdf (closed, looping, deep and dangling outlines among them), and page-list texts.
Each kind has its odd cases: empty,
truncated, huge numbers, deep nesting, other encodings.
"""
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SUPPORT = HERE.parent.parent / "tests" / "impose_editor" / "support"


def prd_seeds():
    base = "JOBNAME=Brochure\nJOBID=17\nJTPATH=T.jdf\n"
    return {
        "complete": "# handed over\n" + base + "SHEETNMBR=2\nPAGENMBR=4\n",
        "crlf": base.replace("\n", "\r\n"),
        "no_final_newline": base.rstrip("\n"),
        "empty": "",
        "only_equals": "=\n==\n===x\n",
        "no_value": "JOBNAME=\nJOBID\nJTPATH=T.jdf",
        "duplicate_keys": base + "JOBNAME=Second\nJTPATH=none.jdf\n",
        "lower_case_keys": base.lower(),
        "missing_ticket": "JOBNAME=B\nJOBID=1\nJTPATH=none/T.jdf\n",
        "ticket_is_folder": "JOBNAME=B\nJOBID=1\nJTPATH=.\n",
        "huge_numbers": base + "SHEETNMBR=2147483647\nPAGENMBR=99999999999999999999\n",
        "negative_numbers": "JOBNAME=B\nJOBID=-2147483648\nJTPATH=T.jdf\nSHEETNMBR=-2147483648\n"
                            "PAGENMBR=-1\n",
        "long_line": "JOBNAME=" + "x" * 100000 + "\nJOBID=1\nJTPATH=T.jdf\n",
        "latin1": b"JOBNAME=Brosch\xfcre\nJOBID=1\nJTPATH=T.jdf\n",
        "utf8": "JOBNAME=Broschüre ✓\nJOBID=1\nJTPATH=T.jdf\n",
        "cut_utf8": b"JOBNAME=\xe2\x9c\nJOBID=\xc3\nJTPATH=T.jdf\n",
        "utf16": base.encode("utf-16"),
        "nul_bytes": b"JOBNAME=A\x00B\nJOB\x00ID=1\nJTPATH=T.jdf\x00x\n",
        "cr_only": base.replace("\n", "\r"),
    }


SETTINGS_FULL = """<?xml version="1.0" encoding="UTF-8"?>
<IVSettings Version="{v}">
  <FOLDINGSCHEMA>
    <SCHEMA Name="F8-7 2x2" Description="Two folds" Columns="2" Rows="2">
      <ELEM Ordinal="4" Orientation="1"/><ELEM Ordinal="3" Orientation="1"/>
      <ELEM Ordinal="7" Orientation="0"/><ELEM Ordinal="0" Orientation="0"/>
    </SCHEMA>
  </FOLDINGSCHEMA>
  <PAGESIZES><ELEM Name="A5" Width="{pw}" Height="{ph}"/></PAGESIZES>
  <PAPERSIZES><ELEM Name="50x70" Width="{sw}" Height="{sh}"/></PAPERSIZES>
  <EXPWINSIZES><ELEM Name="QP 52" Width="{sw}" Height="{sh}"/></EXPWINSIZES>
  <COLORBARS><ELEM Name="Strip" Width="14.173" Height="22.677" Repeat="1"/></COLORBARS>
</IVSettings>
"""


def settings_text(v, pw="148", ph="210", sw="700", sh="500"):
    return SETTINGS_FULL.format(v=v, pw=pw, ph=ph, sw=sw, sh=sh)


def settings_seeds():
    working, factory, previous = b"\x00", b"\x01", b"\x02"
    seeds = {}
    for v in (0, 100, 101, 102, 103, 104, -1, 2147483648):
        seeds["working_v%s" % v] = working + settings_text(v).encode()
    seeds["previous_v102"] = previous + settings_text(102).encode()
    seeds["factory_v103"] = factory + settings_text(103, "148000", "210000", "700000",
                                                    "500000").encode()
    seeds["factory_no_version"] = factory + b"<IVSettings><PAGESIZES/></IVSettings>"
    huge = "99999999999999999999"
    seeds["huge_sizes_v101"] = working + settings_text(101, "9223372036854775807",
                                                       "-9223372036854775808", huge,
                                                       "0x7fffffffffffffff").encode()
    seeds["huge_sizes_v103"] = working + settings_text(103, huge, huge, "1e308",
                                                       "-0").encode()
    seeds["hex_octal_v101"] = working + settings_text(101, "0x94", "0322", "0x2BC",
                                                      "0764").encode()
    seeds["huge_schema"] = working + (
        '<IVSettings Version="103"><FOLDINGSCHEMA><SCHEMA Name="S" Columns="99999999999" '
        'Rows="-99999999999"><ELEM Ordinal="4294967296" Orientation="0x80000000"/>'
        '</SCHEMA></FOLDINGSCHEMA></IVSettings>').encode()
    seeds["empty_working"] = working
    seeds["empty_factory"] = factory
    seeds["nothing"] = b""
    full = settings_text(101).encode()
    seeds["truncated_working"] = working + full[: len(full) // 2]
    seeds["truncated_factory"] = factory + full[: len(full) // 3]
    seeds["no_root"] = working + b'<?xml version="1.0"?>'
    seeds["other_root"] = working + b'<Settings Version="103"><PAGESIZES><ELEM Width="1"/>' \
                                    b'</PAGESIZES></Settings>'
    seeds["deep_nesting"] = working + b'<IVSettings Version="101">' + b"<PAGESIZES>" * 3000 + \
        b'<ELEM Name="deep" Width="1" Height="2"/>' + b"</PAGESIZES>" * 3000 + b"</IVSettings>"
    seeds["many_sections"] = working + b'<IVSettings Version="102">' + (
        b'<PAGESIZES><ELEM Name="p" Width="1" Height="2"/></PAGESIZES>' * 50) + b"</IVSettings>"
    seeds["latin1_as_utf8"] = working + settings_text(103).replace(
        "A5", "Gr\xf6\xdfe").encode("latin-1")
    seeds["latin1_declared"] = working + settings_text(103).replace(
        "UTF-8", "ISO-8859-1").replace("A5", "Gr\xf6\xdfe").encode("latin-1")
    seeds["utf16"] = working + settings_text(103).replace("UTF-8", "UTF-16").encode("utf-16")
    seeds["utf16_declared_utf8_bytes"] = working + settings_text(103).replace(
        "UTF-8", "UTF-16").encode()
    seeds["unknown_encoding"] = working + settings_text(103).replace(
        "UTF-8", "X-NONE").encode()
    seeds["external_entity"] = working + (
        '<?xml version="1.0"?><!DOCTYPE IVSettings [<!ENTITY e SYSTEM "/etc/hostname">]>'
        '<IVSettings Version="103"><PAGESIZES><ELEM Name="&e;" Width="1" Height="1"/>'
        '</PAGESIZES></IVSettings>').encode()
    seeds["internal_entities"] = working + (
        '<?xml version="1.0"?><!DOCTYPE IVSettings [<!ENTITY a "aaaaaaaaaa">'
        '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;">]>'
        '<IVSettings Version="103"><PAGESIZES><ELEM Name="&c;" Width="1" Height="1"/>'
        '</PAGESIZES></IVSettings>').encode()
    seeds["control_characters"] = working + b'<IVSettings Version="103"><PAGESIZES>' \
        b'<ELEM Name="\x01\x02&#1;" Width="1" Height="1"/></PAGESIZES></IVSettings>'
    return seeds


def written_tickets(folder):
    """Tickets from the editor tests' scripts; their files are named in the folder the target
    puts in place of "/fuzz-scratch/"."""
    py = sys.executable
    runs = {
        "saddle_2up": ["fold_ticket.py", "Saddle", "595.2756", "841.8898", "1417.3228", "992.126",
                       "F4-1 2x1", "2", "1", "[[3,0],[0,0],[1,0],[2,0]]"],
        "perfect_4up": ["fold_ticket.py", "Perfect", "419.5276", "595.2756", "1729.1339",
                        "1275.5906", "F8-7 2x2", "2", "2",
                        "[[4,1],[3,1],[7,0],[0,0],[6,1],[1,1],[5,0],[2,0]]"],
        "template": ["template_ticket.py", "4", "/x/marks.pdf", "1250", "900",
                     '[{"Front":[{"ord":0,"ctm":[1,0,0,1,10,10],"clip":[0,0,600,850]},'
                     '{"ord":2,"mark":true,"ctm":[1,0,0,1,0,0],"clip":[0,0,1250,900]}],'
                     '"Back":[{"ord":1,"ctm":[1,0,0,1,10,10],"clip":[0,0,600,850]}]}]'],
    }
    out = {}
    for name, (script, *args) in runs.items():
        target = folder / (name + ".jdf")
        subprocess.run([py, str(SUPPORT / script), str(target), "/x/content.pdf"] + args,
                       check=True)
        text = target.read_bytes()
        out[name] = text.replace(b"file:///x/", b"file:///fuzz-scratch/")
    return out


def ticket_seeds():
    with tempfile.TemporaryDirectory() as d:
        base = written_tickets(pathlib.Path(d))
    seeds = dict(base)
    saddle = base["saddle_2up"]
    seeds["empty"] = b""
    seeds["truncated_half"] = saddle[: len(saddle) // 2]
    seeds["truncated_header"] = saddle[:60]
    seeds["huge_numbers"] = saddle.replace(b'Dimension="1417.3228 992.126"',
                                           b'Dimension="1e308 -1e308"').replace(
        b'StepRepeat="2 2 1"', b'StepRepeat="2147483647 2147483647 99999999999"').replace(
        b'Pages="-1"', b'Pages="0 ~ 2147483647"').replace(b'Ord="3"', b'Ord="2147483647"')
    seeds["nan_numbers"] = saddle.replace(b'TrimSize="595.2756 841.8898"',
                                          b'TrimSize="nan inf"').replace(
        b'CTM="1 0 0 1 0 0"', b'CTM="0 0 0 0 nan 1e999"')
    seeds["bad_numbers"] = saddle.replace(b'KVX:NumberUp="2 1"', b'KVX:NumberUp="x -3"').replace(
        b'NumberUp="1 1"', b'NumberUp="0 0"').replace(b'Pages="-1"', b'Pages="5 ~ 2 x"')
    seeds["page_range_to_the_end"] = saddle.replace(b'Pages="-1"', b'Pages="2 ~ -1"')
    seeds["page_range_to_int_max"] = saddle.replace(b'Pages="-1"', b'Pages="0 ~ 2147483647"')
    seeds["page_range_huge"] = saddle.replace(b'Pages="-1"', b'Pages="3 ~ 1999999999"')
    seeds["page_range_reversed"] = saddle.replace(b'Pages="-1"', b'Pages="7 ~ 0 4 ~ 4"')
    seeds["negative_up"] = saddle.replace(b'KVX:NumberUp="2 1"', b'KVX:NumberUp="-2 -1"')
    inner_open = b"<ResourcePool>"
    seeds["deep_nesting"] = saddle.replace(
        inner_open, inner_open + b"<RunList>" * 3000 + b"</RunList>" * 3000, 1)
    seeds["latin1_as_utf8"] = saddle.replace(b"Default", b"Gr\xf6\xdfe")
    seeds["utf16"] = saddle.decode().replace("UTF-8", "UTF-16").encode("utf-16")
    seeds["unknown_encoding"] = saddle.replace(b"UTF-8", b"X-NONE")
    seeds["external_entity"] = saddle.replace(
        b"<JDF ", b'<!DOCTYPE JDF [<!ENTITY e SYSTEM "/etc/hostname">]><JDF ', 1).replace(
        b'DescriptiveName="Default"', b'DescriptiveName="&e;"')
    seeds["no_namespace"] = saddle.replace(b'xmlns="http://www.CIP4.org/JDFSchema_1_1"', b"")
    seeds["dangling_links"] = saddle.replace(b'rRef="r5"', b'rRef="none"').replace(
        b'rRef="r3"', b'rRef="r1"')
    seeds["not_a_ticket"] = b'<?xml version="1.0"?><IVSettings Version="103"/>'
    return seeds


def outline_pdf(shape):
    """A six-page PDF whose outline is built by shape(pdf, pages) -> the root's items."""
    import pikepdf
    from pikepdf import Array, Dictionary, Name, String

    pdf = pikepdf.new()
    for _ in range(6):
        pdf.add_blank_page(page_size=(200, 200))
    pages = [p.obj for p in pdf.pages]
    items, count = shape(pdf, pages)
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    if items:
        for i, item in enumerate(items):
            item.Parent = root
            if i:
                item.Prev = items[i - 1]
            if i + 1 < len(items):
                item.Next = items[i + 1]
        root.First, root.Last = items[0], items[-1]
    root.Count = count if count is not None else len(items)
    pdf.Root.Outlines = root
    return pdf


def item(pdf, title, page=None, action=None, **extra):
    from pikepdf import Array, Dictionary, Name, String

    d = pdf.make_indirect(Dictionary(Title=String(title), **extra))
    if page is not None:
        d.Dest = Array([page, Name.Fit])
    if action is not None:
        d.A = action
    return d


def vpdf_seeds():
    import io

    from pikepdf import Array, Dictionary, Name, String

    def records(pdf, pages, prefix="vPDF Record "):
        return [item(pdf, prefix + str(n), pages[2 * n]) for n in range(3)], None

    def goto(pdf, pages):
        return [item(pdf, "ZAD VPDF Record %d" % n,
                     action=Dictionary(S=Name.GoTo, D=Array([pages[n], Name.XYZ, 0, 0, 0])))
                for n in (0, 3, 5)], None

    def mixed(pdf, pages):
        return [item(pdf, "Cover", pages[0]), item(pdf, "vPDF Record 1", pages[1]),
                item(pdf, "vPDF record 2", pages[2]), item(pdf, "vPDF Record ", pages[3]),
                item(pdf, "ZAD VPDF Record 3", action=Dictionary(S=Name.URI, URI="x"))], None

    def closed(pdf, pages):
        return records(pdf, pages)[0], -3

    def huge_count(pdf, pages):
        return records(pdf, pages)[0], -2147483648

    def zero_count(pdf, pages):
        return records(pdf, pages)[0], 0

    def looping(pdf, pages):
        items = records(pdf, pages)[0]
        return items, 2147483647

    def dangling(pdf, pages):
        other = pdf.make_indirect(Dictionary(Type=Name.Page))
        return [item(pdf, "vPDF Record 1", other), item(pdf, "vPDF Record 2", None,
                                                         Dest=Array([99, Name.Fit])),
                item(pdf, "vPDF Record 3", None, Dest=String("nowhere")),
                item(pdf, "vPDF Record 4", None, Dest=Name.nowhere),
                item(pdf, "vPDF Record 5", action=Dictionary(S=Name.GoTo))], None

    def deep(pdf, pages):
        top = item(pdf, "vPDF Record 1", pages[0])
        parent = top
        for n in range(2000):
            child = item(pdf, "vPDF Record deep", pages[n % 6], Parent=parent, Count=1)
            parent.First = parent.Last = child
            parent = child
        return [top], None

    def long_title(pdf, pages):
        return [item(pdf, "vPDF Record " + "9" * 100000, pages[1]),
                item(pdf, "\u00fe\u00ffvPDF Record 2", pages[2])], None

    shapes = {"records": records, "goto_records": goto, "mixed_titles": mixed,
              "closed_root": closed, "huge_negative_count": huge_count, "zero_count": zero_count,
              "dangling_destinations": dangling, "deep_children": deep,
              "long_titles": long_title, "huge_count": looping}
    seeds = {}
    for name, shape in shapes.items():
        out = io.BytesIO()
        outline_pdf(shape).save(out, static_id=True)
        seeds["pdf_" + name] = out.getvalue()
    # Siblings that run in a circle, and one whose next item is itself.
    for name, edit in (("pdf_looping_siblings", lambda items: items[2].__setattr__("Next", items[0])),
                       ("pdf_next_is_itself", lambda items: items[1].__setattr__("Next", items[1]))):
        pdf = outline_pdf(records)
        first = pdf.Root.Outlines.First
        items = [first, first.Next, first.Next.Next]
        edit(items)
        out = io.BytesIO()
        pdf.save(out, static_id=True)
        seeds[name] = out.getvalue()
    seeds["pdf_truncated"] = seeds["pdf_records"][: len(seeds["pdf_records"]) // 2]
    seeds["pdf_header_only"] = b"%PDF-1.7\n"
    texts = {
        "list_simple": "1-3,5,8-9", "list_empty": "", "list_commas": ",,,", "list_spaces": " 1 - 3 , 5 ",
        "list_reversed": "9-1", "list_zero": "0,0-0", "list_huge": "99999999999-99999999999,2147483647",
        "list_negative": "-5,-1--3", "list_dashes": "1--2,-,3-", "list_letters": "a-b,1x",
        "list_long": ",".join(str(n) for n in range(1, 20000)),
        "list_wide_digits": "\u0661-\u0663,\uff15", "list_latin1": b"1-3,\xb2",
        "list_nul": b"1\x002-3",
    }
    for name, text in texts.items():
        seeds[name] = text
    return seeds


def main():
    kind, out = sys.argv[1], pathlib.Path(sys.argv[2])
    seeds = {"prd": prd_seeds, "settings": settings_seeds, "ticket": ticket_seeds,
             "vpdf": vpdf_seeds}[kind]()
    out.mkdir(parents=True, exist_ok=True)
    for name, data in sorted(seeds.items()):
        (out / name).write_bytes(data.encode() if isinstance(data, str) else data)


main()
