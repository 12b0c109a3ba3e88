// Element boxes of pages made with pikepdf (paths, a hairline, text, images, a shading under a
// clip, a form's own paths), against the boxes mutool trace's drawing gives the same elements.
#include "impose_editor/elem_bbox_parse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "fpsdk/calls.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

// Page 1 paints, in order: two filled rectangles, a line of text, a zero-width vertical line,
// a 4-point diagonal, a form with two rectangles, an image XObject, a shading clipped to a
// rectangle and an inline image. Page 2 is a clip without painting and one rectangle.
const char* const kMakePages = R"(
import sys, pikepdf
from pikepdf import Pdf, Dictionary, Name, Array, Stream
pdf = Pdf.new()
form = Stream(pdf, b"0 1 0 rg 10 10 30 20 re f 0 0 1 rg 50 5 10 10 re f")
form.Type = Name.XObject; form.Subtype = Name.Form; form.BBox = Array([0, 0, 100, 100])
img = Stream(pdf, bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]))
img.Type = Name.XObject; img.Subtype = Name.Image; img.Width = 2; img.Height = 2
img.ColorSpace = Name.DeviceRGB; img.BitsPerComponent = 8
sh = Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=Array([0, 0, 100, 0]),
                Function=Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([1, 0, 0]),
                                    C1=Array([0, 0, 1]), N=1))
font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
first = b"""1 0 0 rg 72 600 100 50 re f
0 0 1 rg 300 650 40 80 re f
BT /F1 24 Tf 72 500 Td (Hello 12) Tj ET
0 w 0 G 400 100 m 400 300 l S
4 w 100 100 m 200 150 l S
q 1 0 0 1 200 300 cm /Fm1 Do Q
q 50 0 0 40 420 420 cm /Im1 Do Q
q 300 200 120 60 re W n /Sh1 sh Q
q 30 0 0 30 100 400 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x00\xff EI Q
"""
second = b"q 10 10 50 50 re W n Q 0 g 20 30 40 50 re f"
for content in (first, second):
    page = pdf.add_blank_page(page_size=(612, 792))
    page.Contents = Stream(pdf, content)
    page.Resources = Dictionary(Font=Dictionary(F1=font),
                                XObject=Dictionary(Fm1=form, Im1=img),
                                Shading=Dictionary(Sh1=sh))
pdf.save(sys.argv[1])
)";

// mutool trace's elements of page 1 as "kind x0 y0 x1 y1" lines in PDF user space: paths by
// their transformed points (strokes grown by half the line width), images by their unit square,
// shadings by the clips in force, text by its glyph origins grown by the font's box (the text
// box of a show covers every glyph's font box).
const char* const kTraceBoxes = R"(
import sys, subprocess
import xml.etree.ElementTree as ET
xml = subprocess.run(["mutool", "trace", sys.argv[1], "1"], check=True,
                     capture_output=True).stdout
page = ET.fromstring(xml).find("page")
height = float(page.get("mediabox").split()[3])
def mat(e): return [float(v) for v in e.get("transform").split()]
def apply(m, x, y): return (m[0] * x + m[2] * y + m[4], height - (m[1] * x + m[3] * y + m[5]))
def points(e):
    m = mat(e); out = []
    for s in e:
        v = [float(s.get(k)) for k in ("x", "y", "x1", "y1", "x2", "y2", "x3", "y3") if s.get(k)]
        out += [apply(m, v[i], v[i + 1]) for i in range(0, len(v), 2)]
    return out
def box(pts, grow=0.0):
    xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
    return [min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow]
clips = []
def walk(node):
    for e in node:
        t = e.tag
        if t == "clip_path":
            b = box(points(e))
            if clips:
                c = clips[-1]; b = [max(b[0], c[0]), max(b[1], c[1]), min(b[2], c[2]), min(b[3], c[3])]
            clips.append(b)
        elif t == "pop_clip":
            clips.pop()
        elif t == "fill_path":
            print("path", *box(points(e)))
        elif t == "stroke_path":
            print("path", *box(points(e), float(e.get("linewidth")) / 2))
        elif t == "fill_image":
            m = mat(e)
            print("image", *box([apply(m, x, y) for x, y in ((0, 0), (1, 0), (0, 1), (1, 1))]))
        elif t == "fill_shade":
            print("shade", *clips[-1])
        elif t == "fill_text":
            # Helvetica's FontBBox (its AFM): -166 -225 1000 931 per 1000 units.
            for span in e:
                size = float(span.get("trm").split()[0]) / 1000; g = list(span)
                xs = [float(c.get("x")) for c in g]; y = float(g[0].get("y"))
                print("text", min(xs) - 166 * size, y - 225 * size, max(xs) + 1000 * size,
                      y + 931 * size)
        walk(e)
walk(page)
)";

struct TraceBox {
    std::string kind;
    double x0, y0, x1, y1;
};

class ElementBoxes : public EditorEnvironment {
protected:
    void SetUp() override {
        EditorEnvironment::SetUp();
        file_ = dir_.path() / "elements.pdf";
        const fptest::RunResult made =
            fptest::runProgram({fptest::python3(), "-c", kMakePages, file_.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }
    std::vector<TraceBox> traced() {
        const fptest::RunResult r =
            fptest::runProgram({fptest::python3(), "-c", kTraceBoxes, file_.string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::vector<TraceBox> boxes;
        std::istringstream in(r.out);
        TraceBox b;
        while (in >> b.kind >> b.x0 >> b.y0 >> b.x1 >> b.y1)
            boxes.push_back(b);
        return boxes;
    }
    PDDoc open() {
        ASFileSys fs = ASGetDefaultFileSys();
        ASPathName path =
            ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file_.c_str(), nullptr);
        PDDoc doc = PDDocOpen(path, fs, nullptr, true);
        ASFileSysReleasePath(fs, path);
        return doc;
    }
    fs::path file_;
};

TEST_F(ElementBoxes, EachPaintedElementHasTheBoxMutoolTraceDraws) {
    const std::vector<TraceBox> expected = traced();
    ASSERT_EQ(expected.size(), 10u);
    PDDoc doc = open();
    const std::vector<ElemBBoxParse::Rect> got = ElemBBoxParse::PageElements(doc, 0);
    ASSERT_EQ(got.size(), expected.size());
    // 16.16 fixed point.
    constexpr double kFixed = 0.01;
    for (size_t i = 0; i < got.size(); ++i) {
        const TraceBox& e = expected[i];
        const ElemBBoxParse::Rect& r = got[i];
        SCOPED_TRACE(std::to_string(i) + " " + e.kind);
        if (e.kind == "path" && e.x0 != e.x1 && e.y0 != e.y1 && i == 4) {
            // A stroked diagonal: the box holds the line's ends and at most half the width
            // beyond them on each side.
            EXPECT_LE(r.x, 100 + kFixed);
            EXPECT_GE(r.x, e.x0 - kFixed);
            EXPECT_GE(r.x + r.width, 200 - kFixed);
            EXPECT_LE(r.x + r.width, e.x1 + kFixed);
            EXPECT_LE(r.y, 100 + kFixed);
            EXPECT_GE(r.y, e.y0 - kFixed);
            continue;
        }
        EXPECT_NEAR(r.x, e.x0, kFixed);
        EXPECT_NEAR(r.y, e.y0, kFixed);
        EXPECT_NEAR(r.x + r.width, e.x1, kFixed);
        EXPECT_NEAR(r.y + r.height, e.y1, kFixed);
    }
    // The zero-width hairline has a box of width 0.
    EXPECT_NEAR(got[3].width, 0.0, kFixed);
    EXPECT_NEAR(got[3].height, 200.0, kFixed);
    PDDocClose(doc);
}

TEST_F(ElementBoxes, ANewPageStartsANewListAndClipsAddNothing) {
    PDDoc doc = open();
    ElemBBoxParse walker;
    PDPage first = PDDocAcquirePage(doc, 0);
    ASSERT_TRUE(walker.setPage(first));
    ASSERT_TRUE(walker.parseContents(
        CosDictGet(PDPageGetCosObj(first), ASAtomFromString("Contents"))));
    walker.reset();
    PDPageRelease(first);
    EXPECT_EQ(walker.GetElements().size(), 10u);

    PDPage second = PDDocAcquirePage(doc, 1);
    ASSERT_TRUE(walker.setPage(second));
    EXPECT_TRUE(walker.GetElements().empty());
    ASSERT_TRUE(walker.parseContents(
        CosDictGet(PDPageGetCosObj(second), ASAtomFromString("Contents"))));
    walker.reset();
    PDPageRelease(second);
    // The clip paints nothing: only the rectangle is listed.
    ASSERT_EQ(walker.GetElements().size(), 1u);
    const ElemBBoxParse::Rect r = walker.GetElements()[0];
    EXPECT_DOUBLE_EQ(r.x, 20);
    EXPECT_DOUBLE_EQ(r.y, 30);
    EXPECT_DOUBLE_EQ(r.width, 40);
    EXPECT_DOUBLE_EQ(r.height, 50);
    // A page the document does not have is a host error, not a crash.
    bool raised = false;
    DURING
    ElemBBoxParse::PageElements(doc, 5);
    HANDLER
    raised = true;
    END_HANDLER
    EXPECT_TRUE(raised);
    PDDocClose(doc);
}

} // namespace
