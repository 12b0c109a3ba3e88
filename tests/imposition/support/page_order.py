#!/usr/bin/python3
"""The standard page orders of printed work, as a bindery checks them, against the pages the
engine put into the grid cells of its sheets.

Input: blocks of
    job TYPE NX NY SIDES PAGES SHEETS FORM        (FORM: tables or cellmap)
    cell K S R C PAGE TURN A D PX1 PY1 PX2 PY2 CX1 CY1 CX2 CY2
                                                 (PAGE 1-based, 0 an empty cell; A, D the
                                                 matrix diagonal; P the placed page, C its cell)
    ...
or a job line followed by "error TEXT" when the engine stopped.

The orders:
  consecutive (1)          sheets read side by side, each side top row first, left to right;
  perfect binding (2, 6)   every sheet folds (in some order of halving folds) into one section
                           that reads on, sections stacked;
  saddle stitch (3, 7)     every sheet folds into one section, the sections nested, sheet 0
                           outermost; checked against psbook's order elsewhere as well;
  cut instances (4)        every sheet is cut into its cells, read sheet by sheet, top row first,
                           left to right, each leaf front then back;
  cut and stack (5)        the pile of sheets is cut into its cells, the stacks laid top row
                           first, left to right.
The back of a two-sided sheet turns about its vertical axis: the back cell of column c sits
behind front column NX-1-c. Every page must read upright once the sheet is folded.
"""
import itertools
import sys

from shapely.geometry import box


def leaves(job, cells, k):
    """Per front position (c, r): [(page, upright) front face, back face]."""
    nx, ny, sides = job["nx"], job["ny"], job["sides"]
    out = {}
    for r in range(ny):
        for c in range(nx):
            f = cells.get((k, 0, r, c), (0, 0))
            b = cells.get((k, 1, r, nx - 1 - c), (0, 0)) if sides == 2 else (0, 0)
            out[(c, r)] = [(f[0], f[1] == 0), (b[0], b[1] == 0)]
    return out


def fold(stacks, nx, ny, axis, keep_low):
    """One halving fold: axis "x" folds columns, "y" rows; the other half goes behind the kept
    half, its faces in reverse order; a fold across the rows turns the folded faces over."""
    new = {}
    if axis == "x":
        half = nx // 2
        for (c, r), st in stacks.items():
            kept = c < half if keep_low else c >= half
            if not kept:
                continue
            mirror = nx - 1 - c
            other = stacks[(mirror, r)]
            nc = c if keep_low else c - half
            new[(nc, r)] = st + list(reversed(other))
        return new, half, ny
    half = ny // 2
    for (c, r), st in stacks.items():
        kept = r < half if keep_low else r >= half
        if not kept:
            continue
        other = stacks[(c, ny - 1 - r)]
        nr = r if keep_low else r - half
        new[(c, nr)] = st + [(p, not up) for p, up in reversed(other)]
    return new, nx, half


def folded_sections(job, cells, k):
    """Every face sequence the sheet can fold into by halving folds."""
    nx, ny = job["nx"], job["ny"]
    folds = ["x"] * (nx.bit_length() - 1) + ["y"] * (ny.bit_length() - 1)
    if (1 << (nx.bit_length() - 1)) != nx or (1 << (ny.bit_length() - 1)) != ny:
        return []
    results = []
    for order in set(itertools.permutations(folds)):
        for keeps in itertools.product([True, False], repeat=len(order)):
            stacks, w, h = leaves(job, cells, k), nx, ny
            for axis, keep in zip(order, keeps):
                stacks, w, h = fold(stacks, w, h, axis, keep)
            results.append(stacks[(0, 0)])
    return results


def reads_on(faces, n):
    pages = [p for p, _ in faces if p != 0]
    upright = all(up for p, up in faces if p != 0)
    return upright and pages == list(range(1, n + 1))


def check_folded(job, cells, nested):
    n, sheets = job["pages"], job["sheets"]
    per_sheet = [folded_sections(job, cells, k) for k in range(sheets)]
    if any(not options for options in per_sheet):
        return "a sheet cannot be folded"
    # Each sheet folds the same way; try each way in turn.
    for way in range(len(per_sheet[0])):
        sections = [options[way] for options in per_sheet]
        if nested:
            faces = []
            for sec in reversed(sections):
                half = len(sec) // 2
                faces = sec[:half] + faces + sec[half:]
        else:
            faces = [f for sec in sections for f in sec]
        if reads_on(faces, n):
            return None
    return "no fold gives pages 1 to %d in order" % n


def side_reading(job, cells, k, s):
    nx, ny = job["nx"], job["ny"]
    return [cells.get((k, s, r, c), (0, 0))[0] for r in reversed(range(ny)) for c in range(nx)]


def check_consecutive(job, cells):
    got = []
    for k in range(job["sheets"]):
        for s in range(job["sides"]):
            got += side_reading(job, cells, k, s)
    got = [p for p in got if p != 0]
    return None if got == list(range(1, job["pages"] + 1)) else "reads %s" % got


def leaf(job, cells, k, r, c):
    f = cells.get((k, 0, r, c), (0, 0))[0]
    b = cells.get((k, 1, r, job["nx"] - 1 - c), (0, 0))[0] if job["sides"] == 2 else 0
    return [f, b]


def check_cut_instances(job, cells):
    got = []
    for k in range(job["sheets"]):
        for r in reversed(range(job["ny"])):
            for c in range(job["nx"]):
                got += leaf(job, cells, k, r, c)
    got = [p for p in got if p != 0]
    return None if got == list(range(1, job["pages"] + 1)) else "reads %s" % got


def check_cut_stack(job, cells):
    """Every cell is a stack: the stacks, top row first, left to right, each sheet by sheet."""
    got = []
    for r in reversed(range(job["ny"])):
        for c in range(job["nx"]):
            for k in range(job["sheets"]):
                got += leaf(job, cells, k, r, c)
    got = [p for p in got if p != 0]
    return None if got == list(range(1, job["pages"] + 1)) else "reads %s" % got


def expect(job):
    t, nx, ny = job["type"], job["nx"], job["ny"]
    if t in (2, 6):
        if (nx, ny) == (4, 2):
            return "error"  # no order table serves four columns
        return "perfect"
    if t in (3, 7):
        if (nx, ny) == (2, 1):
            return "saddle"
        return None
    return {1: "consecutive", 4: "cut", 5: "stack"}.get(t)


def check(job, cells, error):
    want = expect(job)
    if want is None:
        return None
    if want == "error":
        return None if error and "invalid vector<T> subscript" in error else "no range error"
    if error:
        return "stopped: " + error
    if want == "consecutive":
        return check_consecutive(job, cells)
    if want == "perfect":
        return check_folded(job, cells, nested=False)
    if want == "saddle":
        return check_folded(job, cells, nested=True)
    if want == "cut":
        return check_cut_instances(job, cells)
    return check_cut_stack(job, cells)


def check_geometry(placed):
    """Placed pages lie in their cells, never overlap on a surface, and a turned page is
    placed turned by 180 degrees."""
    by_surface = {}
    for surface, page, turn, v in placed:
        a, d = v[0], v[1]
        pbox = box(*v[2:6])
        cell = box(*v[6:10])
        if not cell.buffer(1e-6).contains(pbox):
            return "page %d lies outside its cell" % page
        if (turn != 0) != (a < 0 and d < 0):
            return "page %d: turn %d with matrix diagonal %g %g" % (page, turn, a, d)
        by_surface.setdefault(surface, []).append((page, pbox))
    for surface, boxes in by_surface.items():
        for (p1, b1), (p2, b2) in itertools.combinations(boxes, 2):
            if b1.intersection(b2).area > 1e-6:
                return "pages %d and %d overlap on sheet %d side %d" % ((p1, p2) + surface)
    return None


def main(path):
    jobs = []
    geometry = {}
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "job":
            t, nx, ny, sides, pages, sheets = map(int, parts[1:7])
            jobs.append(({"type": t, "nx": nx, "ny": ny, "sides": sides, "pages": pages,
                          "sheets": sheets, "form": parts[7]}, {}, None))
        elif parts[0] == "cell":
            k, s, r, c, page, turn = map(int, parts[1:7])
            jobs[-1][1][(k, s, r, c)] = (page, turn)
            if page:
                geometry.setdefault(len(jobs) - 1, []).append(
                    ((k, s), page, turn, list(map(float, parts[7:17]))))
        elif parts[0] == "error":
            job, cells, _ = jobs[-1]
            jobs[-1] = (job, cells, line[len("error "):].strip())
    failures = 0
    checked = 0
    for index, (job, cells, error) in enumerate(jobs):
        problem = check(job, cells, error) or check_geometry(geometry.get(index, []))
        if expect(job) is not None:
            checked += 1
        if problem:
            failures += 1
            print("type %(type)d grid %(nx)dx%(ny)d sides %(sides)d pages %(pages)d "
                  "(%(form)s): " % job + problem)
    print("%d jobs checked, %d failed" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
