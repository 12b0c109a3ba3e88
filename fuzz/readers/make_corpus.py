#!/usr/bin/python3
"""Seeds for the readers' fuzz targets, written into a folder.

Usage: make_corpus.py KIND OUT

KIND is a target's name without "_fuzz": key_file, colour_set, trap_set, ink_table,
preflight_profile, version_description, cff2_file, dynamic_marks, coating_record. Where a
target's first byte chooses the reader (key_file, colour_set, trap_set, ink_table,
preflight_profile, cff2_file), every seed begins with it. The seeds are the sets shipped in
resources/ and texts of each format as its reader takes it, then their odd cases: empty,
truncated, huge and non-finite numbers, negative counts, deep nesting, other encodings, NUL
bytes, names with paths.
"""
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
RESOURCES = HERE.parent.parent / "resources"

HUGE = "99999999999999999999"


def shipped(*parts):
    return (RESOURCES.joinpath(*parts)).read_bytes()


def odd_key_files(base):
    """Cut, bent and stretched copies of a key file (bytes)."""
    text = base.decode("latin-1")
    lines = text.splitlines()
    out = {
        "whole": base,
        "crlf": text.replace("\n", "\r\n").encode("latin-1"),
        "cr_only": text.replace("\n", "\r").encode("latin-1"),
        "cut_half": base[: len(base) // 2],
        "cut_200": base[:200],
        "no_final_newline": base.rstrip(b"\n"),
        "utf16": text.encode("utf-16"),
        "nul_bytes": base.replace(b"=", b"=\x00", 3),
        "leading_blanks": "".join("  \t" + l + "\n" for l in lines).encode("latin-1"),
        "duplicate_keys": (text + text).encode("latin-1"),
    }
    numbers = []
    for value in (HUGE, "-" + HUGE, "nan", "inf", "-1", "1e308", "-2147483648", "banana", ""):
        numbers.append("\n".join(l.split("=", 1)[0] + "=" + value if "=" in l else l
                                 for l in lines))
    for i, t in enumerate(numbers):
        out["values_%d" % i] = (t + "\n").encode("latin-1")
    return out


def key_file_seeds():
    seeds = {}
    for name, parts in (("colour", ("ColorManagement", "Standard EURO")),
                        ("trap", ("TrappingSets", "defaultSet")),
                        ("spot", ("SpotSets", "Default")),
                        ("inks", ("ColorTables", "SCVarnish"))):
        seeds[name] = b"\x00" + shipped(*parts)
    seeds["escapes"] = b"\x00A=~12>x~126>~9>~\nB=~1>~99>~>~12\nC=~~126>>\n"
    seeds["only_equals"] = b"\x00=\n==\n===x\n="
    seeds["key_with_breaks"] = b"\x00first\nsecond=1\n\n  third\r\n=2\n"
    seeds["long_line"] = b"\x00K=" + b"x" * 70000 + b"\n"
    seeds["empty"] = b"\x00"
    seeds["numbers"] = ("\x00A=2147483648\nB=-2147483649\nC=%s\nD=1e400\nE=nan\nF=0x10\n"
                        "G= 12 \nH=12abc\nI=-0\nJ=9223372036854775808\n" % HUGE).encode()
    optimise = {
        "Optimize": {
            "ColorIma": {"Resample": True, "Refilter": False, "Reso": 300.0, "Thresh": 450.0,
                         "Filter": "Jpg", "Mode": "Bicubic", "Quality": 80},
            "GrayIma": {"Resample": True, "Refilter": False, "Reso": 300.0, "Thresh": 450.0,
                        "Filter": "Zip", "Mode": "Box", "Quality": 60},
            "Bitmap": {"Resample": False, "Refilter": True, "Reso": 1200.0, "Thresh": 1800.0,
                       "Filter": "Fax", "Mode": "Nearest"},
            "Document": {"OutputIntent": True, "AlternateImages": True, "Thumbnails": True,
                         "TovanexComments": False, "ThirdPartyComments": True,
                         "PrivateData": False},
            "Content": {"Invisible": True, "Outside": True, "Clip": False, "OutBox": "TrimBox",
                        "ClipBox": "CropBox"},
            "Text": {"Type1": True, "TrueType": False, "OpenType": True},
            "Shrink": {"On": True, "Width": 0.25, "Density": 0.5},
            "Convert": {"On": False, "Size": 4.0, "Density": 0.1, "Reso": 600.0},
        }
    }
    seeds["optimise"] = b"\x01" + json.dumps(optimise, indent=1).encode()
    bent = json.loads(json.dumps(optimise))
    bent["Optimize"]["ColorIma"].update({"Reso": 1e308, "Thresh": -1e308, "Quality": 2 ** 40,
                                         "Filter": 7, "Mode": ["Box"]})
    bent["Optimize"]["Content"]["OutBox"] = "Nonsense"
    seeds["optimise_bent"] = b"\x01" + json.dumps(bent).encode()
    seeds["optimise_inner"] = b"\x01" + json.dumps(optimise["Optimize"]).encode()
    seeds["optimise_cut"] = seeds["optimise"][: len(seeds["optimise"]) // 2]
    seeds["optimise_deep"] = b"\x01" + b"[" * 5000 + b"]" * 5000
    seeds["optimise_not_dict"] = b"\x01[1, 2, \"Optimize\"]"
    seeds["optimise_escapes"] = (b'\x01{"Optimize": {"Content": {"OutBox": "\\u0000Trim\\ud800'
                                 b'Box", "\\u004fn": true}}}')
    return seeds


def colour_set_seeds():
    base = shipped("ColorManagement", "Standard EURO")
    seeds = {name: b"\x00" + data for name, data in odd_key_files(base).items()}
    text = base.decode("latin-1")
    for i, profile in enumerate(("../../../../etc/passwd", "/usr/share/color/icc/sRGB.icc",
                                 "sRGB.icc", "default_cmyk.icc", "", "dir/sRGB.icc")):
        seeds["profile_%d" % i] = b"\x00" + text.replace("FOGRA39_coated.icc",
                                                          profile).encode("latin-1")
    # Found by the fuzz run: a profile name of bytes that are no UTF-8.
    seeds["found_high_bytes"] = b"\x00CMM_VERS=1\nRGB_IMAGE_PROFILE=sRGB." + b"\xb5" * 90 + b"E_R=0"
    # Found by the fuzz run: saved as JSON, a name of such bytes grows past the limit.
    seeds["found_long_in_json"] = b"\x01" + text.replace(
        "FOGRA39_coated.icc", "FOGRA39_coat" + "\xd2" * 100 + "ed.icc").encode("latin-1")
    seeds["no_version"] = b"\x00" + text.replace("CMM_VERS=1\n", "").encode("latin-1")
    seeds["version_2"] = b"\x00" + text.replace("CMM_VERS=1", "CMM_VERS=2").encode("latin-1")
    seeds["no_output"] = b"\x00" + "\n".join(
        l for l in text.splitlines() if not l.startswith("OUT_PROFILE")).encode("latin-1")
    slot = {"ICC": "sRGB.icc", "Use": True, "RI": "Perceptual", "BPC": True}
    cmyk = {"ICC": "default_cmyk.icc", "Use": True, "RI": "RelativeColorimetric", "BPC": False}
    json_set = {
        "ColorMatch": {
            "General": {"DefaultIntent": "RelativeColorimetric", "SpotMap": False,
                        "PaperBG": False, "BlackLimit": 95.0, "BlackType": "All",
                        "BlackOvp": True, "ColorKO": False, "GrayKO": False, "FatBlack": False,
                        "KisK": True, "ForceZero": False},
            "Target": cmyk,
            "Source": {"RGB": {"Ima": slot, "Gra": slot}, "CMYK": {"Ima": cmyk, "Gra": cmyk},
                       "Gray": {"Ima": {"ICC": "default_gray.icc", "Use": True}},
                       "DevN": {"Ima": {"RI": "Saturation"}, "Gra": {"RI": "Perceptual"}}},
            "Filter": {"Ima": "Jpg", "Quality": 80},
        }
    }
    seeds["json"] = b"\x01" + json.dumps(json_set, indent=1).encode()
    seeds["json_inner"] = b"\x01" + json.dumps(json_set["ColorMatch"]).encode()
    bent = json.loads(json.dumps(json_set))
    bent["ColorMatch"]["General"].update({"BlackLimit": 1e308, "DefaultIntent": 77,
                                          "BlackType": -1})
    bent["ColorMatch"]["Target"]["ICC"] = "../../../../etc/passwd"
    seeds["json_bent"] = b"\x01" + json.dumps(bent).encode()
    seeds["json_cut"] = seeds["json"][:200]
    seeds["json_key_file"] = b"\x01" + base
    seeds["json_deep"] = b"\x01" + b'{"ColorMatch":' * 3000 + b"{}" + b"}" * 3000
    return seeds


def trap_set_seeds():
    base = shipped("TrappingSets", "defaultSet")
    seeds = {name: b"\x00" + data for name, data in odd_key_files(base).items()}
    text = base.decode("latin-1")
    seeds["many_inks"] = b"\x00" + text.replace("TC_NUM=4", "TC_NUM=100000").encode("latin-1")
    seeds["negative_inks"] = b"\x00" + text.replace("TC_NUM=4", "TC_NUM=-4").encode("latin-1")
    seeds["short_values"] = b"\x00" + text.replace("0.610 0.000 1.000 0.000 0.000 0.000 0",
                                                    "0.610").encode("latin-1")
    inks = [{"Name": n, "Type": "Normal", "ND": d, "CMYK": c, "Opacity": 0.0}
            for n, d, c in (("Cyan", 0.61, [1, 0, 0, 0]), ("Magenta", 0.76, [0, 1, 0, 0]),
                            ("Yellow", 0.16, [0, 0, 1, 0]), ("Black", 1.7, [0, 0, 0, 1]),
                            ("Varnish", 0.1, [0.1, 0, 0.5, 0]))]
    inks[4]["Type"] = "Transparent"
    json_set = {
        "Trap": {
            "Rules": {"InkSet": "Euro", "BlackColorLimit": 0.95, "BlackDensityLimit": 1.6,
                      "StepLimit": 1.0, "SlidingLimit": 0.05, "ImagePlacement": 2,
                      "ImageToObject": 7, "Keepaway": False, "UseDeviceN": True,
                      "Bitmaps": True, "SpreadWhite": False, "MaxCommonDensity": 0.5,
                      "TWS": 1.0, "OpaqueColorLimit": 0.9, "OpaqueOpacityLimit": 0.9,
                      "Inks": inks},
            "Para": {"Width": 254, "WidthX": 254, "WidthY": 254, "BlackScale": 1.5,
                     "Reso": 2400, "Miter": 4, "MiteredCorners": True, "ClippedChokes": False,
                     "CenterLine": False, "OpStroke": True, "OpStrokeWidth": 0.5,
                     "OpGraphic": False, "BitmapGra": True, "FontSize": 12,
                     "BlackFontSize": 8, "FontScale": 0.5, "LineWidth": 0.5,
                     "LineScale": 0.5, "LineSplit": 2, "CheckTrapTime": 1,
                     "MaxTrapTime": 300, "CheckObjectNumber": 1, "MaxObjectNumber": 100000,
                     "CheckContentSize": 0, "MaxContentSize": 50},
        }
    }
    seeds["json"] = b"\x01" + json.dumps(json_set, indent=1).encode()
    bent = json.loads(json.dumps(json_set))
    bent["Trap"]["Para"].update({"Width": 1e308, "Reso": -1, "Miter": 2 ** 63})
    bent["Trap"]["Rules"]["Inks"] = [{"Name": "X" * 5000, "CMYK": [1e308] * 9}] * 300
    seeds["json_bent"] = b"\x01" + json.dumps(bent).encode()
    seeds["json_cut"] = seeds["json"][:300]
    # Found by the fuzz run: a JSON set without rules read (with no inks); it is refused now.
    seeds["found_no_rules"] = b'\x01{"Trap":{}}'
    seeds["json_no_para"] = b"\x01" + json.dumps({"Trap": {"Rules": json_set["Trap"]["Rules"]}
                                                  }).encode()
    # What the key file's rules refuse, in the JSON form: no inks, members of another type,
    # names the readers do not know, a dictionary within that the reader would take instead.
    refused = json.loads(json.dumps(json_set))
    refused["Trap"]["Rules"]["Inks"] = []
    seeds["json_no_inks"] = b"\x01" + json.dumps(refused).encode()
    refused = json.loads(json.dumps(json_set))
    refused["Trap"]["Para"].update({"Cangle": 1, "CheckContentSize": 1.5, "MaxTrapTime": -1})
    refused["Trap"]["Rules"]["Inks"][0].update({"Type": "Glossy", "CMYK": [2, 0, 0]})
    refused["Trap"]["Rules"]["InkSet"] = "Pantone"
    seeds["json_refused_values"] = b"\x01" + json.dumps(refused).encode()
    within = json.loads(json.dumps(json_set))
    within["Trap"]["Rules"]["Rules"] = {"Inks": inks[:1], "BlackColorLimit": 1.5}
    seeds["json_rules_within"] = b"\x01" + json.dumps(within).encode()
    return seeds


def ink_table_seeds():
    seeds = {}
    for prefix, data in (("spot", shipped("SpotSets", "Default")),
                         ("coating", shipped("ColorTables", "SCVarnish"))):
        for name, d in odd_key_files(data).items():
            seeds["%s_%s" % (prefix, name)] = (b"\x02" if prefix == "coating" else b"\x00") + d
    table = ("SCT_VERS=1\nSCT_NUM=3\nSCT_NAME0=PANTONE 185 C\nSCT_VAL0=1 1 0 4 -1 0 0.91 0.76 "
             "0\nSCT_NAME1=Varnish\nSCT_VAL1=1 2 0 4 -1 1 0 1 0 0 0 0 0\nSCT_NAME2=Gold\n"
             "SCT_VAL2=1 4 0 4 0.4 0.2 0.3 0.9 0.1\nSPC_NUM=1\nSPC_NAME0=Cyan\n")
    for mode, prefix in ((b"\x00", "spot"), (b"\x02", "coating")):
        seeds[prefix + "_table"] = mode + table.encode()
        seeds[prefix + "_many"] = mode + table.replace("SCT_NUM=3", "SCT_NUM=2147483647").encode()
        seeds[prefix + "_negative"] = mode + table.replace("SCT_NUM=3", "SCT_NUM=-3").encode()
        seeds[prefix + "_bad_values"] = mode + table.replace("0.91 0.76", "nan 1e400").encode()
        seeds[prefix + "_untyped"] = mode + table.replace("SCT_VERS=1", "SCT_VERS=1\n"
                                                          "InkTypeSet=0").encode()
    ink = {"Name": "PANTONE 185 C", "Type": "Normal", "Purpose": "Printing", "ND": 0.4,
           "CMYK": [0, 0.91, 0.76, 0], "Lab": [47.9, 72.6, 45.1], "Alias": "",
           "Output": "Separate", "RI": "Perceptual"}
    devn = {"Name": "Duo", "Type": "Normal", "CMYK": [0, 0.5, 0.5, 0.2],
            "DevNCols": {"ColorTable": {"Colors": [ink, dict(ink, Name="Black")]}}}
    jtable = {"ColorTable": {"Version": 1, "AutoAlias": True, "UseTables": False,
                             "Colors": [ink, dict(ink, Name="Varnish", Type="Transparent"),
                                        devn],
                             "ProcessColors": {"Colors": [dict(ink, Name=n) for n in
                                                          ("Cyan", "Magenta", "Yellow",
                                                           "Black")]}}}
    seeds["json"] = b"\x01" + json.dumps(jtable, indent=1).encode()
    seeds["json_inner"] = b"\x01" + json.dumps(jtable["ColorTable"]).encode()
    bent = json.loads(json.dumps(jtable))
    bent["ColorTable"]["Colors"][0].update({"ND": 1e308, "CMYK": [1e308, -1, "x"], "Lab": [],
                                            "Name": "A" * 3000})
    seeds["json_bent"] = b"\x01" + json.dumps(bent).encode()
    nest = devn
    for _ in range(200):
        nest = {"Name": "N", "DevNCols": {"ColorTable": {"Colors": [nest]}}}
    seeds["json_deep_devn"] = b"\x01" + json.dumps({"ColorTable": {"Colors": [nest]}}).encode()
    seeds["json_cut"] = seeds["json"][:250]
    # What the key form's rules refuse, in the JSON form: unknown names, members of another
    # type, more components than an ink holds, a purpose beyond its field.
    refused = json.loads(json.dumps(jtable))
    refused["ColorTable"]["Colors"][0].update({"Output": "Everywhere", "Purpose": 1e300,
                                               "DevN": [0.5] * 40, "CMYKBG": [1, 2]})
    refused["ColorTable"]["AutoAlias"] = 1
    refused["ColorTable"]["ProcessColors"]["Colors"][0]["Type"] = "Shiny"
    seeds["json_refused_values"] = b"\x01" + json.dumps(refused).encode()
    # Found by the fuzz run: a process-colour count far beyond the keys (a coating ink file).
    seeds["found_process_count"] = b"\x02" + table.replace("SPC_NUM=1", "SPC_NUM=99991999"
                                                              ).encode()
    # Found by the fuzz run: a density beyond the range of a double (saved, it did not read).
    seeds["found_infinite_density"] = b'\x01{"Colors":[{"ND":2e308}]}'
    return seeds


def preflight_profile_seeds():
    seeds = {}
    keys = ["PrefVers=1", "PrefCmt=Offset print\twith ~12> controls", "PrefName=Offset.hpp",
            "RepFolder=1", "RepFlags=62", "RepCovRes=7200", "RepMaxDet=5"]
    for g, count in enumerate((11, 7, 11, 23, 17, 30, 21)):
        for i in range(count):
            keys.append("PC%d_%d=%d %d %d" % (g, i, (i % 5), (i % 3), min(i, 6)))
            keys.append("PD%d_%d=%s" % (g, i, " ".join(str(10000 * (i + k)) for k in
                                                       range(i % 7))))
    text = "\n".join(keys) + "\n"
    seeds["keys"] = b"\x00" + text.encode()
    seeds["keys_no_version"] = b"\x00" + text.replace("PrefVers=1\n", "").encode()
    seeds["keys_cut"] = b"\x00" + text[: len(text) // 3].encode()
    seeds["keys_many_values"] = b"\x00" + text.replace(
        "PD3_6=", "PD3_6=" + " ".join(["2147483647"] * 40) + " ").encode()
    seeds["keys_huge"] = b"\x00" + text.replace("PC0_0=0 0 0", "PC0_0=%s -1 %s" % (HUGE, HUGE)
                                                ).encode()
    seeds["keys_long_name"] = b"\x00" + text.replace("Offset.hpp", "\u00e9" * 400 + ".hpp"
                                                     ).encode()
    general = {"Name": "Offset", "Description": "Offset print",
               "Report": {"Folder": True, "SetName": True, "Separations": True,
                          "Colors": True, "Fonts": True, "Halftone": True, "InkCov": False,
                          "CovReso": 7200, "Details": 5, "Annots": 0, "Length": "mm",
                          "Resolution": "dpi", "Format": {"Width": 595.275, "Height": 841.89}}}
    checks = {"Document": {"PDFMin": {"Status": "Warn", "Fix": "None", "Major": 1, "Minor": 3},
                           "DocSize": {"Status": "Err", "Max": 100.5}},
              "PDFX": {"XVersion": {"Status": "Info", "List": "PDF/X-1"}},
              "Page": {"TrimSize": {"Status": "Warn", "Min": 10, "Max": 1000, "Precision": 0.5}},
              "Font": {"Embed": {"Status": "Err", "Fix": "Force"},
                       "NameIs": {"Status": "Warn", "List": "Courier;Arial"}},
              "Image": {"ColW": {"Status": "Warn", "Min": 150.0}},
              "Color": {"DotArea": {"Status": "Err", "Max": 320}},
              "Content": {"Hairline": {"Status": "Warn", "Min": 0.1}}}
    profile = {"Preflight": {"General": general, **checks}}
    seeds["json"] = b"\x01" + json.dumps(profile, indent=1).encode()
    seeds["json_flat"] = b"\x01" + json.dumps({"General": general, **checks}).encode()
    bent = json.loads(json.dumps(profile))
    bent["Preflight"]["Document"]["DocSize"]["Max"] = 1e308
    bent["Preflight"]["Page"]["TrimSize"].update({"Min": -1e308, "Precision": "x"})
    bent["Preflight"]["General"]["Report"].update({"CovReso": 2 ** 40, "Details": -5})
    bent["Preflight"]["General"]["Name"] = "x" * 2000
    seeds["json_bent"] = b"\x01" + json.dumps(bent).encode()
    seeds["json_cut"] = seeds["json"][:300]
    template = shipped("report", "PfProfile.xml").decode()
    constraints = (
        '<PreflightConstraint Constraint="FontNotEmbedded" Status="Error" '
        'AttemptFixupErrors="true"/>'
        '<PreflightConstraint Constraint="FontSizeLow" Status="Warning">'
        '<ConstraintValue KVX:MinimumFontSize="5.5"/></PreflightConstraint>'
        '<PreflightConstraint Constraint="FontNameContains" Status="Warning">'
        '<ConstraintValue KVX:FontNameList="Courier;Arial"/></PreflightConstraint>')
    images = ('<PreflightConstraint Constraint="ColorImageResolutionLow" Status="Warning">'
              '<ConstraintValue KVX:MinimumResolution="150" KVX:ErrorResolution="100"/>'
              '</PreflightConstraint>')
    document = ('<PreflightConstraint Constraint="FileSizeHigh" Status="Error">'
                '<ConstraintValue KVX:MaximumFileSize="1e308"/></PreflightConstraint>'
                '<PreflightConstraint Constraint="JobFormat" Status="Warning">'
                '<ConstraintValue KVX:PDFLevel="1.3" KVX:PDFXLevel="PDF/X-3"/>'
                '</PreflightConstraint>')
    filled = (template.replace('DescriptiveName="" Name=""',
                               'DescriptiveName="Offset print" Name="Offset"')
              .replace("<FontsConstraintsPool/>",
                       "<FontsConstraintsPool>%s</FontsConstraintsPool>" % constraints)
              .replace("<ImagesConstraintsPool/>",
                       "<ImagesConstraintsPool>%s</ImagesConstraintsPool>" % images)
              .replace("<DocumentConstraintsPool/>",
                       "<DocumentConstraintsPool>%s</DocumentConstraintsPool>" % document))
    seeds["hpp_template"] = b"\x02" + template.encode()
    seeds["hpp"] = b"\x02" + filled.encode()
    seeds["hpp_cut"] = b"\x02" + filled[: len(filled) // 2].encode()
    seeds["hpp_bad_values"] = b"\x02" + filled.replace('"5.5"', '"nan"').replace(
        '"150"', '"-2147483649"').replace('"1.3"', '"99999999999.x"').encode()
    seeds["hpp_no_profile"] = b"\x02<?xml version=\"1.0\"?><PreflightExchange/>"
    seeds["hpp_entities"] = (b'\x02<?xml version="1.0"?><!DOCTYPE P [<!ENTITY a "aaaaaaaaaa">'
                             b'<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
                             b'<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>'
                             b'<PreflightExchange><KRVSPreflightProfile><PreflightProfile '
                             b'Name="&c;"/></KRVSPreflightProfile></PreflightExchange>')
    seeds["hpp_external"] = (b'\x02<?xml version="1.0"?><!DOCTYPE P [<!ENTITY x SYSTEM '
                             b'"file:///etc/passwd">]><PreflightExchange><KRVSPreflightProfile>'
                             b'<PreflightProfile Name="&x;"/></KRVSPreflightProfile>'
                             b'</PreflightExchange>')
    # Found by the fuzz run: negative values moved by one unit with every save.
    seeds["found_negative_values"] = b"\x02" + filled.replace(
        'KVX:MinimumFontSize="5.5"', 'KVX:MinimumFontSize="-0.0003"').encode()
    seeds["hpp_utf16"] = b"\x02" + filled.replace('encoding="UTF-8"', 'encoding="UTF-16"'
                                                  ).encode("utf-16")
    return seeds


def version_description_seeds():
    files = "NumFiles=3\nFile1=/fuzz-scratch/a.pdf\nFile2=/fuzz-scratch/b.pdf\n" \
            "File3=/fuzz-scratch/c.pdf\n"
    seeds = {
        "whole_files": files + "NumVersion=2\nNumPages=2\nNameV1=EN\nNameV2=DE\nV1=1\nV2=2\n",
        "with_base": files + "NumVersion=2\nNumBase=1\nNumPages=2\nV1=1\nV2=2\nB1_0=1,0\n"
                             "B1_1=2,1\n",
        "page_by_page": files + "NumVersion=1\nNumPages=3\nV1_0=1,0\nV1_1=2,1\nV1_2=3,0\n",
        "repeat_page": files + "NumVersion=1\nNumPages=3\nV1_0=1,1\n",
        "bad_page_numbers": files + "NumVersion=1\nNumPages=3\nV1_0=1,-1\nV1_1=2,2147483647\n"
                                    "V1_2=3,99\n",
        "bad_file_numbers": files + "NumVersion=2\nNumPages=1\nV1=0\nV2=4\n",
        "huge_counts": files + "NumVersion=2147483647\nNumBase=1\nNumPages=2147483647\nV1=1\n",
        "negative_counts": files + "NumVersion=-1\nNumPages=-5\nV1=1\n",
        "missing_file": "NumFiles=1\nFile1=/fuzz-scratch/none.pdf\nNumVersion=1\nNumPages=1\n"
                        "V1=1\n",
        "folder_as_file": "NumFiles=1\nFile1=/fuzz-scratch/\nNumVersion=1\nNumPages=1\nV1=1\n",
        "relative_file": "NumFiles=1\nFile1=a.pdf\nNumVersion=1\nNumPages=1\nV1=1\n",
        "spaces_in_refs": files + "NumVersion=1\nNumPages=2\nV1_0= 1 , 0 \nV1_1=2,1x\n",
        "names_odd": files + "NumVersion=2\nNumPages=2\nNameV1=\xe9\xe8\nNameV2=" + "n" * 5000
                     + "\nV1=1\nV2=1\n",
        "same_file_twice": "NumFiles=2\nFile1=/fuzz-scratch/a.pdf\nFile2=/fuzz-scratch/a.pdf\n"
                           "NumVersion=2\nNumPages=2\nV1=1\nV2=2\n",
        "empty": "",
    }
    return {k: v.encode("utf-8", "surrogateescape") for k, v in seeds.items()}


def cff2_file_seeds():
    main = ("$BOF\nV2\nORDER\nMAIN\nUM\nLL,0,0\nUR,420,297\nSCALE,1,1\n"
            "L,1,1,0,10,10,200,10\nL,2,2,0,200,10,200,150\nA,1,3,0,10,10,10,150,10,80,1\n"
            "A,1,4,0,50,50,90,50,70,50,-1\nT,1,99,0,20,200,0,5,40\nCarton 4711\n"
            "C,LID,100,100,90,1,1\nL,0.5,42,0,0,0,1,1\nEND\n"
            "SUB,LID\nL,1,1,0,0,0,50,0\nL,1,1,0,50,0,50,50\nEND\n$EOF\n")
    seeds = {
        "main_and_sub": main,
        "inch": main.replace("UM", "UI"),
        "fixed_width": main,
        "no_main": "$BOF\nV2\nUM\nL,1,1,0,0,0,10,10\nEND\n$EOF\n",
        "huge_numbers": main.replace("UR,420,297", "UR,1e308,100").replace("SCALE,1,1",
                                                                          "SCALE,1e300,-1"),
        "non_finite": main.replace("L,1,1,0,10,10,200,10", "L,1,1,0,nan,inf,-inf,10"),
        "big_pointage": main.replace("L,1,1,0,10,10", "L,1e30,1,0,10,10"),
        "line_types": main.replace("L,0.5,42", "L,0.5,-7").replace("T,1,99", "T,1,100000"),
        "zero_radius_arc": main.replace("A,1,3,0,10,10,10,150,10,80,1", "A,1,3,0,10,10,10,10,"
                                                                        "10,10,1"),
        "recursive_call": ("$BOF\nMAIN\nUM\nC,S,0,0,0,1,1\nEND\nSUB,S\nC,S,1,1,0,1,1\nEND\n"
                           "SUB,T\nC,S,0,0,0,2,2\nEND\n$EOF\n"),
        "missing_sub": "$BOF\nMAIN\nUM\nC,NONE,0,0,0,1,1\nEND\n$EOF\n" + " " * 10,
        "long_sub_name": ("$BOF\nMAIN\nC,ABCDEFGHIJKLMNOP,0,0,0,1,1\nEND\nSUB,ABCDEFGHIJKLMNOP\n"
                          "L,1,1,0,0,0,9,9\nEND\n$EOF\n"),
        "short_records": main.replace("L,1,1,0,10,10,200,10", "L,1,1,0,10\nA,1\nT,1,1,0\nC,"),
        "text_at_end": "$BOF\nMAIN\nUM\nT,1,1,0,0,0,0,5,4\n",
        "no_end": "$BOF\nMAIN\nUM\nL,1,1,0,0,0,10,10\n$EOF",
        "many_subs": "$BOF\nMAIN\n" + "".join("C,S%d,%d,0,0,1,1\n" % (i, i) for i in range(200))
                     + "END\n" + "".join("SUB,S%d\nL,1,1,0,0,0,1,1\nEND\n" % i
                                         for i in range(200)) + "$EOF\n",
        "crlf": main.replace("\n", "\r\n"),
        "high_bytes": main.replace("Carton 4711", "Karton \xe4\xf6\xfc (\\)") + "\xff\xfe",
    }
    out = {}
    for name, text in seeds.items():
        first = b"\x01" if name == "fixed_width" else b"\x00"
        out[name] = first + text.encode("latin-1")
    return out


def dynamic_marks_seeds():
    seeds = {
        "marks": ('<?xml version="1.0" encoding="UTF-8"?>\n<DynamicMarks>\n'
                  '  <JobName Default="Folder A" Variable="$[JobName] $[Job] $[J]"/>\n'
                  '  <SheetName Default="Sheet 1 of 4" Variable="$[Sheet] $[SheetCount]"/>\n'
                  '  <Date Default="29.12.2026" Variable="$[Date]"/>\n'
                  '  <Ruling Default="150Lpi" Variable="$[ScreenRuling]"/>\n'
                  '  <OnlyVariable Variable="$[X]"/>\n  <Empty Default=""/>\n'
                  '</DynamicMarks>\n'),
        "other_root": '<Marks><A Default="x"/></Marks>',
        "cut": '<?xml version="1.0"?><DynamicMarks><A Default="x',
        "empty": "",
        "namespaces": ('<k:DynamicMarks xmlns:k="urn:x"><k:A Default="1 2" Variable="$[a] $[b]"/>'
                       '</k:DynamicMarks>'),
        "many_values": '<DynamicMarks><A Default="%s" Variable="%s"/></DynamicMarks>' % (
            " ".join(["v"] * 5000), " ".join(["$[x]"] * 5000)),
        "deep": "<DynamicMarks>" + "<A Default='1'>" * 2000 + "</A>" * 2000 + "</DynamicMarks>",
        "entities": ('<?xml version="1.0"?><!DOCTYPE DynamicMarks [<!ENTITY a "aaaaaaaaaa">'
                     '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
                     '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>'
                     '<DynamicMarks><A Default="&c;"/></DynamicMarks>'),
        "external": ('<?xml version="1.0"?><!DOCTYPE DynamicMarks [<!ENTITY x SYSTEM '
                     '"file:///etc/passwd">]><DynamicMarks><A Default="&x;"/></DynamicMarks>'),
        "whitespace_values": ('<DynamicMarks><A Default=" \t\n " Variable="&#9;&#10;"/>'
                              '<B Default="&#0;"/></DynamicMarks>'),
    }
    out = {k: v.encode() for k, v in seeds.items()}
    out["utf16"] = seeds["marks"].replace("UTF-8", "UTF-16").encode("utf-16")
    out["latin1"] = seeds["marks"].replace("UTF-8", "ISO-8859-1").replace(
        "Folder A", "Ordner \xc4").encode("latin-1")
    return out


def coating_record_seeds():
    cd = ("/CD << /Varnish << /CT /Transparent /CMYK [0.1 0 0.5 0] /ND 0.2 >> "
          "/Cyan << /CT /Normal /PP /Background /CMYK [1 0 0 0] /ND 0.61 >> >>")
    seeds = {
        "record": "<< %s /Varnish << /Inks [/Varnish] >> >>" % cd,
        "trap_info": "<< /TrapInfo << %s >> /Varnish << /Inks [/Varnish /Gold] >> >>" % cd,
        "empty": "<< >>",
        "not_dict": "[/Varnish 1 2 3]",
        "inks_not_array": "<< %s /Varnish << /Inks /Varnish >> >>" % cd,
        "inks_odd": "<< /Varnish << /Inks [1 (Varnish) null << >> /Varnish /Varnish] >> >>",
        "cd_odd": ("<< /CD << /Varnish << /CT 7 /CMYK [1e308 -1e308 (x)] /ND 99999999999 >> "
                   "/Other 5 >> >>"),
        "cd_short_cmyk": "<< /CD << /Varnish << /CT /Dieline /CMYK [0.1] >> >> >>",
        "cd_self": "<< /CD 5 0 R /Varnish 5 0 R >>",
        "deep": "<< /Varnish " + "<< /Inks " * 300 + "[]" + " >>" * 300 + " >>",
        "cut": "<< %s /Varnish << /Inks [/Var" % cd,
        "long_name": "<< /Varnish << /Inks [/%s] >> >>" % ("V" * 5000),
        "color_match": ("<< /ColorMatch << /UsedCMYK [true false true] >> /TO [] %s >>" % cd),
    }
    return {k: v.encode() for k, v in seeds.items()}


KINDS = {
    "key_file": key_file_seeds,
    "colour_set": colour_set_seeds,
    "trap_set": trap_set_seeds,
    "ink_table": ink_table_seeds,
    "preflight_profile": preflight_profile_seeds,
    "version_description": version_description_seeds,
    "cff2_file": cff2_file_seeds,
    "dynamic_marks": dynamic_marks_seeds,
    "coating_record": coating_record_seeds,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit("usage: make_corpus.py %s OUT" % "|".join(KINDS))
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in KINDS[sys.argv[1]]().items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
