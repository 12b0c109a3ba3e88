"""The transparency groups of page 1 and of the forms it draws beside the colours they set.

Prints a line "page", the colour space of the page's group ("none" without one) and the colour
operators of its content, then one such line per form XObject the page's content draws (named
in its resources) with the form's resource name in place of "page". Operators are listed once
each, in sorted order.
Usage: form_groups.py file.pdf
"""
import sys

import pikepdf

COLOUR_OPERATORS = {"g", "G", "rg", "RG", "k", "K", "cs", "CS", "sc", "SC", "scn", "SCN"}


def describe(label, holder, content):
    group = holder.get("/Group")
    space = str(group.get("/CS")) if group is not None and "/CS" in group else "none"
    used = sorted({str(op) for _, op in content if str(op) in COLOUR_OPERATORS})
    print(label, space, " ".join(used))


def main():
    pdf = pikepdf.open(sys.argv[1])
    page = pdf.pages[0]
    content = pikepdf.parse_content_stream(page)
    describe("page", page.obj, content)
    forms = page.obj.Resources.get("/XObject", pikepdf.Dictionary())
    drawn = []
    for operands, operator in content:
        if str(operator) == "Do" and operands and str(operands[0]) not in drawn:
            drawn.append(str(operands[0]))
    for key in drawn:
        form = forms.get(key)
        if form is None or form.get("/Subtype") != "/Form":
            continue
        describe(key[1:], form, pikepdf.parse_content_stream(form))


if __name__ == "__main__":
    main()
