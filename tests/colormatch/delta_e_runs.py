"""Renders a source document and its conversions and prints CIEDE2000 statistics per page.

Usage: delta_e_runs.py JOB.json

The job names the source PDF, a folder for the renderings, one resolution, the RGB and gray
profiles of the source, the pages ({"kind", "reference": "rgb" | "gray" | "cmyk",
"gs": "pdfwrite" | "render", "gsExcluded": [boxes], "tificcExcluded": [boxes], optionally
"profile", "numbers", "numbersPage": see below}), the spot
names whose plates are compared, and the runs ({"tag", "ours": converted PDF, "press": CMYK
profile, "intent": lcms2's intent number, "bpc": bool, "controls": [[intent, bpc], ...]}).

For every run, both oracles see the same profiles, intent and compensation:
- lcms2's tificc converts Ghostscript's RGB (tiff24nc) or gray (tiffgray) rendering of the
  source; CMYK pages are passed through (the source's tiff32nc). Ours is the tiff32nc of the
  converted document, which rounds as tificc does (tiffsep's plates and composite truncate:
  a step apart on light colours). Prints
  "tificc TAG PAGE mean p99 count".
  A page with a "profile" is a calibrated space: tificc converts its numbers (page numbersPage
  of the PDF "numbers", the same page in DeviceRGB, which Ghostscript renders unchanged) through
  that profile, the one the conversion uses. Its usual reference (Ghostscript's rendering of the
  space, into the RGB profile) is judged too: "bradford TAG PAGE mean p99 count".
- Ghostscript's pdfwrite converts the source to CMYK with the press profile as its default
  CMYK profile (its pdfwrite takes no output profile of its own), the source profiles as its
  defaults, gray not mapped to black alone; both conversions go through tiffsep. Prints
  "gs TAG PAGE mean p99 count" over the process plates and "spot TAG PAGE NAME diff ink" for
  each spot plate (largest difference and largest ink of ours, 0..255). pdfwrite keeps
  DeviceGray as gray under ColorConversionStrategy=CMYK: pages marked "gs": "render" are
  converted by Ghostscript's renderer instead (tiff32nc with the press as output profile),
  beside the tiff32nc of ours.
- Controls (first page): tificc's reference of another intent or compensation setting against
  ours: "control TAG K mean p99 count".
Pixels at colour edges of the source's RGB rendering and in the excluded boxes (pixel columns
X0:X1, rows Y0:Y1, ends excluded) are left out, and for tificc the paper nothing paints (clear
in Ghostscript's pngalpha rendering): conversions leave it without ink, while tificc converts
its white like any colour (under absolute colorimetry into a tint). Independent renderings run
in parallel.
"""
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from delta_e import cmyk, de2000, lab  # noqa: E402
from delta_e_pages import edges  # noqa: E402

GS_ICC = "/usr/share/color/icc/ghostscript"


def run(argv):
    r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(argv), r.stdout[-2000:]))


def gs(resolution, *args):
    run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r%d" % resolution] + list(args))


def mask(page, boxes):
    m = page.copy()
    for box in boxes:
        x0, y0, x1, y1 = (int(v) for v in box.split(":"))
        m[y0:y1, x0:x1] = True
    return m


def stats(profile, ref, ours, excluded):
    if ref.size != ours.size:
        raise RuntimeError("sizes differ: %s %s" % (ref.size, ours.size))
    d = de2000(*lab(ref, profile), *lab(ours, profile))[~excluded]
    return "%.3f %.3f %d" % (d.mean(), np.percentile(d, 99), d.size)


def plate(prefix, name):
    return np.asarray(Image.open("%s(%s).tif" % (prefix, name)).convert("L"), dtype=int)


_judge = None


def _judge_run(r):
    return _judge(r)


def main():
    with open(sys.argv[1]) as f:
        job = json.load(f)
    d, res = job["dir"], job["resolution"]
    pages = job["pages"]
    runs = job["runs"]
    at = lambda *parts: os.path.join(d, "".join(parts))  # noqa: E731
    # Ghostscript's profile folder per press: its own profiles with ours as the defaults.
    presses = sorted({r["press"] for r in runs})
    iccdir = {}
    for i, press in enumerate(presses):
        folder = at("icc%d" % i)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(GS_ICC):
            shutil.copyfile(os.path.join(GS_ICC, name), os.path.join(folder, name))
        shutil.copyfile(press, os.path.join(folder, "default_cmyk.icc"))
        shutil.copyfile(job["rgb"], os.path.join(folder, "default_rgb.icc"))
        shutil.copyfile(job["gray"], os.path.join(folder, "default_gray.icc"))
        iccdir[press] = folder + "/"

    # The cores this process may run on (taskset and CI limit them), not the machine's.
    workers = min(4, len(os.sched_getaffinity(0)) or 1)
    with ThreadPoolExecutor(workers) as pool:
        sources = [pool.submit(gs, res, "-sDEVICE=" + device, "-o", at(stem, "%d.tif"),
                               job["source"])
                   for device, stem in (("tiff24nc", "src-"), ("tiffgray", "srcg-"),
                                        ("tiff32nc", "srck-"))]
        sources.append(pool.submit(gs, res, "-sDEVICE=pngalpha", "-o", at("srca-%d.png"),
                                   job["source"]))
        for n, p in enumerate(pages, 1):
            if "profile" in p:
                sources.append(pool.submit(
                    gs, res, "-dFirstPage=%d" % p["numbersPage"],
                    "-dLastPage=%d" % p["numbersPage"], "-sDEVICE=tiff24nc",
                    "-o", at("num-", str(n), ".tif"), p["numbers"]))
        rendered = [str(n) for n, p in enumerate(pages, 1) if p.get("gs") == "render"]

        def gs_side(r):
            out = at("gs-", r["tag"], ".pdf")
            gs(res, "-sICCProfilesDir=" + iccdir[r["press"]], "-sDEVICE=pdfwrite",
               "-sColorConversionStrategy=CMYK", "-dDeviceGrayToK=false",
               "-dRenderIntent=%d" % r["intent"], "-dBlackPtComp=%d" % (1 if r["bpc"] else 0),
               "-o", out, job["source"])
            gs(res, "-sDEVICE=tiffsep", "-o", at("gsep-", r["tag"], "-%d.tif"), out)

        def gs_render(r):
            gs(res, "--permit-file-read=" + os.path.dirname(os.path.abspath(r["press"])) + "/",
               "--permit-file-read=" + os.path.dirname(os.path.abspath(job["gray"])) + "/",
               "-sOutputICCProfile=" + r["press"], "-sDefaultGrayProfile=" + job["gray"],
               "-sDefaultRGBProfile=" + job["rgb"], "-dDeviceGrayToK=false",
               "-dRenderIntent=%d" % r["intent"], "-dBlackPtComp=%d" % (1 if r["bpc"] else 0),
               "-sPageList=" + ",".join(rendered), "-sDEVICE=tiff32nc",
               "-o", at("grnd-", r["tag"], "-%d.tif"), job["source"])

        tasks = []
        for r in runs:
            tasks.append(pool.submit(gs_side, r))
            if rendered:
                tasks.append(pool.submit(gs_render, r))
            tasks.append(pool.submit(gs, res, "-sDEVICE=tiffsep", "-o",
                                     at("osep-", r["tag"], "-%d.tif"), r["ours"]))
            tasks.append(pool.submit(gs, res, "-sDEVICE=tiff32nc", "-o",
                                     at("ours-", r["tag"], "-%d.tif"), r["ours"]))
        for t in sources:
            t.result()

        def tificc(profile, press, intent, bpc, src, ref):
            # -n: Ghostscript's TIFFs embed its own RGB or gray profile, which tificc would
            # otherwise take instead of the one given.
            run(["tificc", "-n", "-i", profile, "-o", press, "-t", str(intent)]
                + (["-b"] if bpc else []) + [src, ref])

        for r in runs:
            for n, p in enumerate(pages, 1):
                if p["reference"] == "cmyk":
                    continue
                gray = p["reference"] == "gray"
                usual = (job["gray"] if gray else job["rgb"],
                         at("srcg-" if gray else "src-", str(n), ".tif"))
                own = (p["profile"], at("num-", str(n), ".tif")) if "profile" in p else usual
                tasks.append(pool.submit(tificc, own[0], r["press"], r["intent"], r["bpc"], own[1],
                                         at("ref-", r["tag"], "-", str(n), ".tif")))
                if "profile" in p:
                    tasks.append(pool.submit(tificc, usual[0], r["press"], r["intent"], r["bpc"],
                                             usual[1], at("brad-", r["tag"], "-", str(n), ".tif")))
            for k, (intent, bpc) in enumerate(r.get("controls", [])):
                tasks.append(pool.submit(tificc, job["rgb"], r["press"], intent, bpc,
                                         at("src-1.tif"), at("ctl-", r["tag"], "-%d.tif" % k)))
        for t in tasks:
            t.result()

    masks = [edges(at("src-", str(n), ".tif")) for n in range(1, len(pages) + 1)]
    paper = [np.asarray(Image.open(at("srca-", str(n), ".png")).convert("RGBA"))[..., 3] < 255
             for n in range(1, len(pages) + 1)]

    def judge(r):
        press, tag = r["press"], r["tag"]
        out = []
        for n, p in enumerate(pages, 1):
            gsep, osep = at("gsep-", tag, "-", str(n)), at("osep-", tag, "-", str(n))
            ours = cmyk(at("ours-", tag, "-", str(n), ".tif"))
            ref = cmyk(at("srck-", str(n), ".tif") if p["reference"] == "cmyk"
                       else at("ref-", tag, "-", str(n), ".tif"))
            excluded = mask(masks[n - 1], p.get("tificcExcluded", []))
            if p["reference"] != "cmyk":
                excluded |= paper[n - 1]
            out.append("tificc %s %d %s" % (tag, n, stats(press, ref, ours, excluded)))
            if "profile" in p:
                out.append("bradford %s %d %s" % (tag, n, stats(
                    press, cmyk(at("brad-", tag, "-", str(n), ".tif")), ours, excluded)))
            excluded = mask(masks[n - 1], p.get("gsExcluded", []))
            if p.get("gs") == "render":
                # The page list renders only the listed pages, numbered from 1.
                k = rendered.index(str(n)) + 1
                theirs = cmyk(at("grnd-", tag, "-%d.tif" % k))
                out.append("gs %s %d %s" % (tag, n, stats(press, theirs, ours, excluded)))
            else:
                out.append("gs %s %d %s" % (tag, n, stats(press, cmyk(gsep), cmyk(osep),
                                                          excluded)))
            for name in job.get("spots", []):
                if not os.path.exists("%s(%s).tif" % (gsep, name)):
                    continue
                a, b = plate(gsep, name), plate(osep, name)
                out.append("spot %s %d %s %d %d" % (tag, n, name, np.abs(a - b).max(),
                                                    (255 - b).max()))
        for k in range(len(r.get("controls", []))):
            out.append("control %s %d %s" % (
                tag, k, stats(press, cmyk(at("ctl-", tag, "-%d.tif" % k)),
                              cmyk(at("ours-", tag, "-1.tif")), masks[0])))
        return out

    # The runs are judged in worker processes, which inherit the masks.
    global _judge
    _judge = judge
    with multiprocessing.get_context("fork").Pool(workers) as processes:
        for lines in processes.map(_judge_run, runs):
            print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
