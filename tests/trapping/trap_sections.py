"""The "/KRVS_Trap" sections of page 1 of two files, compared section by section (pikepdf).

A section's painting is read as what it draws: its mark's entries, its paths (their rings in
user space through its cm matrices, curves flattened), its text (strings with their render mode,
font size, line width and position) and its images (the placed matrix and the stored samples'
digest). Two sections agree when their marks and their kinds of painting are the same, each
path's outline lies within the tolerance (points; the Hausdorff distance of their vertices,
shapely) of the other's, and every other number within the tolerance of the other's. Prints
"sections N M", then "differs I what" for each section that does not agree, and "kinds I k..."
for every section of the first file (path, clip, text-fill, text-stroke, text-clip, image).
Usage: trap_sections.py first.pdf second.pdf tolerance
"""
import hashlib
import sys

import pikepdf
from shapely.geometry import LineString, MultiLineString


def mul(a, b):
    return [a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]]


def bezier(p0, p1, p2, p3, t):
    u = 1 - t
    return tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d
                 for a, b, c, d in zip(p0, p1, p2, p3))


def outline(rings):
    lines = [LineString(r) for r in rings if len(r) >= 2]
    return MultiLineString(lines) if lines else None


def apply(m, x, y):
    return (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


def text_of(value):
    if isinstance(value, pikepdf.Object):
        return value.unparse().decode()
    return str(value)


def sections(pdf):
    doc = pikepdf.open(pdf)
    page = doc.pages[0]
    xobjects = page.Resources.get("/XObject", {})
    out, current, depth = [], None, 0
    ctm, stack = [1, 0, 0, 1, 0, 0], []
    text = {"Tr": 0, "Tf": 0.0, "w": 1.0, "Tm": [1, 0, 0, 1, 0, 0], "line": [1, 0, 0, 1, 0, 0]}
    rings, clip = [], False
    for operands, op in pikepdf.parse_content_stream(page):
        o = str(op)
        nums = []
        for v in operands:
            try:
                nums.append(float(v))
            except (TypeError, ValueError):
                nums.append(None)
        if o == "q":
            stack.append((list(ctm), dict(text)))
        elif o == "Q" and stack:
            ctm, text = stack.pop()
        elif o == "cm":
            ctm = mul(nums, ctm)
        elif o == "w":
            text["w"] = nums[0]
        elif o == "BDC" and str(operands[0]).startswith("/KRVS_Trap"):
            mark = {str(k): text_of(v) for k, v in dict(operands[1]).items()}
            current, depth = {"mark": mark, "items": []}, 0
        elif o in ("BDC", "BMC") and current is not None:
            depth += 1
        elif o == "EMC" and current is not None:
            if depth == 0:
                out.append(current)
                current = None
            else:
                depth -= 1
        # The state is followed everywhere, the paintings only inside the sections.
        if o == "BT":
            text["Tm"] = text["line"] = [1, 0, 0, 1, 0, 0]
        elif o == "Tr":
            text["Tr"] = int(nums[0])
        elif o == "Tf":
            text["Tf"] = nums[1]
        elif o == "Tm":
            text["Tm"] = text["line"] = nums
        elif o == "Td":
            text["line"] = mul([1, 0, 0, 1, nums[0], nums[1]], text["line"])
            text["Tm"] = text["line"]
        if current is None:
            continue
        if o == "re":
            x, y, w, h = nums
            corners = [apply(ctm, *p) for p in ((x, y), (x + w, y), (x + w, y + h), (x, y + h))]
            rings.append(corners + corners[:1])
        elif o == "m":
            rings.append([apply(ctm, nums[0], nums[1])])
        elif o == "l" and rings:
            rings[-1].append(apply(ctm, nums[0], nums[1]))
        elif o in ("c", "v", "y") and rings:
            p0 = rings[-1][-1]
            q = [apply(ctm, nums[i], nums[i + 1]) for i in range(0, len(nums), 2)]
            p1, p2, p3 = (p0, q[0], q[1]) if o == "v" else (q[0], q[1], q[1]) if o == "y" \
                else (q[0], q[1], q[2])
            rings[-1] += [bezier(p0, p1, p2, p3, k / 16.0) for k in range(1, 17)]
        elif o == "h" and rings:
            rings[-1].append(rings[-1][0])
        elif o in ("W", "W*"):
            clip = True
        elif o in ("f", "F", "f*", "S", "s", "B", "B*", "b", "b*", "n"):
            if rings:
                kind = "clip" if clip else "path"
                current["items"].append((kind, [], rings))
            rings, clip = [], False
        elif o in ("Tj", "TJ"):
            r = text["Tr"]
            kind = "text-clip" if r >= 4 else "text-stroke" if r in (1, 2) else "text-fill"
            at = apply(mul(text["Tm"], ctm), 0, 0)
            scale = abs(ctm[0] * ctm[3] - ctm[1] * ctm[2]) ** 0.5
            current["items"].append((kind, [text["Tf"], text["w"] * scale], [at]))
        elif o == "Do":
            image = xobjects.get(str(operands[0]))
            # The samples as stored (a choked mask may be in a filter pikepdf does not decode).
            digest = hashlib.md5(image.read_raw_bytes()).hexdigest() if image is not None else ""
            corners = [apply(ctm, 0, 0), apply(ctm, 1, 0), apply(ctm, 0, 1)]
            current["items"].append(("image", [digest], corners))
    return out


def agree(a, b, tol):
    if a["mark"] != b["mark"] or len(a["items"]) != len(b["items"]):
        return "mark or paintings"
    for (ka, va, pa), (kb, vb, pb) in zip(a["items"], b["items"]):
        if ka != kb or len(va) != len(vb):
            return "kind " + ka + " against " + kb
        if ka in ("path", "clip"):
            la, lb = outline(pa), outline(pb)
            d = la.hausdorff_distance(lb) if la and lb else float("inf")
            if d > tol:
                return ka + " outline %g away" % d
            continue
        if len(pa) != len(pb):
            return "kind " + ka + " against " + kb
        for x, y in zip(va, vb):
            if isinstance(x, str) or isinstance(y, str):
                if x != y:
                    return ka + " image samples"
            elif abs(x - y) > tol:
                return ka + " size or width %g against %g" % (x, y)
        for (x0, y0), (x1, y1) in zip(pa, pb):
            if abs(x0 - x1) > tol or abs(y0 - y1) > tol:
                return ka + " point %g %g against %g %g" % (x0, y0, x1, y1)
    return None


def main():
    first, second = sections(sys.argv[1]), sections(sys.argv[2])
    tol = float(sys.argv[3])
    print("sections", len(first), len(second))
    for i, (a, b) in enumerate(zip(first, second)):
        why = agree(a, b, tol)
        if why:
            print("differs", i, why)
    for i, s in enumerate(first):
        print("kinds", i, " ".join(k for k, _, _ in s["items"]))


main()
