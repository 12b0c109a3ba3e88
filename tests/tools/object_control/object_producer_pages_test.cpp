// Objects of pages other producers made, edited as a user does: a scripted click in the host's
// page view selects the object, the palette's pages take the edit through simulated wx events
// (typed entries, picked choices, pressed buttons), and the panel's Undo takes it back. Pages:
// ReportLab texts in an embedded TrueType (DejaVu), an embedded Type 1 (URW Bookman) and a
// standard font; ReportLab paths; pikepdf pages of gray images of 1, 2 and 4 bits, an RGB image
// of 16 bits, forms nested in forms, a two-ring path and a page of five different boxes. Judged
// by mutool trace (only the edited object's painting calls differ; Undo gives the original
// trace), pdftoppm renders compared with numpy (equal outside the object's old and new boxes),
// pdffonts and pdftotext (the new font embedded, the same text), pdfimages -list and qpdf
// --check.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "obj_window_support.h"
#include "object_support.h"
#include "settings/layer_data.h"
#include "settings/spot_test_pages.h"
#include "tools/object_control/dlg_dash_mode.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "tools/object_control/obj_page.h"
#include "tools/object_control/pnl_obj_color.h"
#include "tools/object_control/pnl_obj_font.h"
#include "tools/object_control/pnl_obj_geom.h"
#include "views/view_state.h"

using namespace objwin;
using objtest::enter;
using objtest::toggle;

namespace {

// The painting calls of page 1 in two files' traces (transparency groups opened, so a call is
// compared by what it paints): how many each has, which of them differ (when both have as many) and the page boxes of the differing calls, old and new, widened by a
// stroke's width; a text's box runs over its glyphs' advances, from below the baseline to above
// the size.
struct CallDiff {
    int before = -1, after = -1;
    std::vector<int> changed;
    std::vector<Box> boxes;
};

const char* const kCallBoxes = R"py(
def flat(e):
    for c in e:
        if c.tag == 'group':
            yield from flat(c)
        elif c.tag != 'set_default_colorspaces':
            yield c
def calls(f):
    t = subprocess.run(['mutool', 'trace', f], capture_output=True, text=True).stdout
    page = ET.fromstring(t).find('page')
    h = float(page.get('mediabox').split()[3])
    return h, list(flat(page))
def canon(e):
    return e.tag + repr(sorted(e.attrib.items())) + '(' + ''.join(canon(c) for c in e) + ')'
def box(c, h):
    m = [float(v) for v in c.get('transform', '1 0 0 1 0 0').split()]
    pts, grow = [], 0.0
    if c.tag.endswith('_text'):
        for s in c.iter('span'):
            size = max(abs(float(v)) for v in s.get('trm').split())
            for g in s.iter('g'):
                x, y, adv = float(g.get('x')), float(g.get('y')), float(g.get('adv', '0'))
                pts += [(x - .1 * size, y - .3 * size), (x + (adv + .1) * size, y + 1.1 * size)]
    elif c.tag in ('fill_image', 'fill_shade', 'fill_image_mask', 'clip_image_mask'):
        pts = [(0, 0), (1, 0), (0, 1), (1, 1)]
    else:
        for p in c.iter():
            for k in ('', '1', '2', '3'):
                if p.get('x' + k) is not None and p.get('y' + k) is not None:
                    pts.append((float(p.get('x' + k)), float(p.get('y' + k))))
        grow = float(c.get('linewidth', '0')) * abs(m[0] * m[3] - m[1] * m[2]) ** .5
    if not pts:
        return '0 0 0 0'
    dev = [(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]) for x, y in pts]
    xs = [p[0] for p in dev]
    ys = [h - p[1] for p in dev]
    return '%.3f %.3f %.3f %.3f' % (min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow)
)py";

CallDiff diffCalls(const fs::path& before, const fs::path& after) {
    const std::string out = settingstest::runPython(
        std::string("import sys, subprocess, xml.etree.ElementTree as ET\n") + kCallBoxes + R"py(
ha, a = calls(sys.argv[1])
hb, b = calls(sys.argv[2])
print(len(a), len(b))
if len(a) == len(b):
    for i, (x, y) in enumerate(zip(a, b)):
        if canon(x) != canon(y):
            print(i, box(x, ha), box(y, hb))
)py",
        {before.string(), after.string()});
    CallDiff d;
    std::istringstream in(out);
    in >> d.before >> d.after;
    int i;
    Box a{}, b{};
    while (in >> i >> a.x0 >> a.y0 >> a.x1 >> a.y1 >> b.x0 >> b.y0 >> b.x1 >> b.y1) {
        d.changed.push_back(i);
        d.boxes.push_back(a);
        d.boxes.push_back(b);
    }
    return d;
}

// The calls of page 1 whose box holds the point, and every call's box (mutool traces a page
// in the frame of its crop box).
std::vector<int> callsAt(const fs::path& file, double x, double y, std::vector<Box>* all = nullptr) {
    const std::string out = settingstest::runPython(
        std::string("import sys, subprocess, xml.etree.ElementTree as ET\n") + kCallBoxes + R"py(
h, a = calls(sys.argv[1])
for c in a:
    print(box(c, h))
)py",
        {file.string()});
    std::vector<int> hit;
    std::istringstream in(out);
    Box b{};
    for (int i = 0; in >> b.x0 >> b.y0 >> b.x1 >> b.y1; ++i) {
        if (all)
            all->push_back(b);
        if (b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1 && b.x1 > b.x0)
            hit.push_back(i);
    }
    return hit;
}

std::string traceBody(const fs::path& file) {
    const std::string t = traceText(file);
    const size_t at = t.find("<page");
    return at == std::string::npos ? std::string() : t.substr(at);
}

std::string run(const std::vector<std::string>& argv, int want = 0) {
    const fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, want) << argv[0] << ": " << r.out;
    return r.out;
}

// The words of page 1 (pdftotext), in reading order.
std::vector<std::string> words(const fs::path& file) {
    std::istringstream in(run({"pdftotext", file.string(), "-"}));
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The page view with the palette on a page made by a Python program; tabs and edits go
// through the panel the user sees.
class ProducerView : public ObjectView {
protected:
    Drawn drawnBy() const override { return Drawn::ByPython; }
    // Lengths in points, the producers' unit, whatever unit the user chose last.
    void SetUp() override {
        ObjectView::SetUp();
        if (host)
            host->data()->SetLengthUnit(kUnitPoint);
    }

public:
    // Shows that tab of the palette's notebook and answers its page.
    template <class Page>
    Page* showTab(int tab) {
        host->panel->m_notebook->SetSelection(tab);
        host->panel->UpdateControls(ControlsUpdate::Full);
        fptest::pumpWindows();
        auto* page = dynamic_cast<Page*>(host->panel->ObjectPage(tab));
        EXPECT_NE(page, nullptr);
        if (page)
            page->ShowData();
        return page;
    }

protected:
    // A click of the page view at a page point selects exactly one object of that class.
    void pick(double x, double y, int objectClass) {
        play(at("click", x, y));
        ASSERT_EQ(host->data()->selectedCount(), 1) << x << ", " << y;
        EXPECT_EQ(host->data()->GetObjectClass(), objectClass) << x << ", " << y;
    }
    void undo() {
        ASSERT_TRUE(DlgObjectCtrl::CanUndo(host->panel));
        DlgObjectCtrl::CmdUndo(host->panel);
    }
    // After an edit: the painting calls that changed are the object's own (those of the
    // original page that hold the picked point, or listed), the render changed only in
    // their old and new boxes, and the file passes qpdf --check.
    // The render is judged in the boxes of the drawing calls among them (by default all; a
    // form's clip that follows its moved content draws nothing itself).
    void expectOnlyTheObjectChanged(const fs::path& original, const fs::path& edited,
                                    const std::vector<int>& own,
                                    std::vector<int> drawing = {}, bool visible = true) {
        const CallDiff d = diffCalls(original, edited);
        EXPECT_EQ(d.after, d.before);
        EXPECT_EQ(d.changed, own);
        if (d.changed.empty())
            return;
        if (drawing.empty())
            drawing = own;
        std::vector<Box> boxes;
        for (size_t k = 0; k < d.changed.size(); ++k)
            if (std::count(drawing.begin(), drawing.end(), d.changed[k])) {
                boxes.push_back(d.boxes[2 * k]);
                boxes.push_back(d.boxes[2 * k + 1]);
            }
        const auto [outside, inside] = compareRenders(original, edited, boxes);
        EXPECT_EQ(outside, 0);
        if (visible) {
            EXPECT_GT(inside, 10);
        }
        run({"qpdf", "--check", edited.string()});
    }
    // Undo of the edits gives the original painting, call for call.
    void expectUndoneTo(const std::string& originalBody, int edits, const std::string& name) {
        for (int i = 0; i < edits; ++i)
            undo();
        EXPECT_EQ(traceBody(saved(name)), originalBody);
    }
};

// ReportLab: three words of 16 pt in an embedded TrueType font, an embedded Type 1 font (the
// URW font turned into the PFB form ReportLab embeds) and the standard Helvetica, lines far
// apart, on a page of 400 x 300.
const char* const kFontsPage = R"py(
import sys, struct, re
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
def pfb(pfa, out):
    d = open(pfa, 'rb').read()
    i = d.index(b'eexec') + 5
    while d[i:i + 1] in (b'\r', b'\n'):
        i += 1
    rest = d[i:]
    m = re.search(rb'0{64}', rest)
    body, tail = (rest[:m.start()], rest[m.start():]) if m else (rest, b'')
    if re.fullmatch(rb'[0-9A-Fa-f\s]*', body):
        body = bytes.fromhex(re.sub(rb'\s', b'', body).decode())
    seg = lambda t, b: b'\x80' + bytes([t]) + struct.pack('<I', len(b)) + b
    open(out, 'wb').write(seg(1, d[:i]) + seg(2, body) + seg(1, tail) + b'\x80\x03')
urw = '/usr/share/fonts/type1/urw-base35/URWBookman-Light'
pfb(urw + '.t1', sys.argv[1] + '.pfb')
face = pdfmetrics.EmbeddedType1Face(urw + '.afm', sys.argv[1] + '.pfb')
pdfmetrics.registerTypeFace(face)
pdfmetrics.registerFont(pdfmetrics.Font('Bookman', face.name, 'WinAnsiEncoding'))
pdfmetrics.registerFont(TTFont('DejaVu', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
for font, y, word in [('DejaVu', 230, 'Truetype'), ('Bookman', 150, 'Typeone'),
                      ('Helvetica', 70, 'Standard')]:
    c.saveState()
    c.setFillColorRGB(0.1, 0.2, 0.6)
    c.setFont(font, 16)
    c.drawString(60, y, word)
    c.restoreState()
c.showPage()
c.save()
)py";

class ProducerTexts : public ProducerView {
protected:
    std::string script() const override { return kFontsPage; }
};

TEST_F(ProducerTexts, SizeFontColourAndPlaceEditsChangeOnlyThatTextAndUndoGivesTheOriginal) {
    struct Case {
        const char* word;
        double y;           // baseline
        const char* shown;  // the font name the text page shows
        const char* type;   // the original font's type in pdffonts
    };
    const Case cases[] = {
        {"Truetype", 230, "DejaVuSans", "TrueType"},
        {"Typeone", 150, "URWBookman-Light", "Type 1"},
        {"Standard", 70, "Helvetica", "Type 1"},
    };
    const fs::path original = saved("original.pdf");
    const std::string originalBody = traceBody(original);
    ASSERT_FALSE(originalBody.empty());
    const std::string fontsBefore = run({"pdffonts", original.string()});
    for (const Case& c : cases) {
        EXPECT_NE(fontsBefore.find(c.type), std::string::npos) << fontsBefore;
    }
    const std::vector<std::string> text = {"Truetype", "Typeone", "Standard"};
    ASSERT_EQ(words(original), text);
    const wxArrayString fonts = PnlObjFont::ListedFonts();
    const int serif = fonts.Index("DejaVuSerif");
    ASSERT_NE(serif, wxNOT_FOUND) << "DejaVuSerif not among the system fonts";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::vector<int> own = callsAt(original, 70, c.y + 5);
        ASSERT_EQ(own.size(), 1u);
        auto* page = showTab<PnlObjFont>(ObjPage::kTextPage);
        ASSERT_NE(page, nullptr);
        pick(70, c.y + 5, LayerData::kClassText);
        EXPECT_NE(page->m_fontNameText->GetLabel().utf8_string().find(c.shown), std::string::npos)
            << page->m_fontNameText->GetLabel();
        EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "16.0");

        // The size: the word grows from its origin, the others stay.
        enter(page->m_fontSizeCtrl, "24");
        const fs::path sized = saved("sized.pdf");
        expectOnlyTheObjectChanged(original, sized, own);
        EXPECT_EQ(words(sized), text);
        const auto oldBoxes = wordBoxes(original), newBoxes = wordBoxes(sized);
        ASSERT_TRUE(oldBoxes.count(c.word) && newBoxes.count(c.word));
        const std::vector<double>& o = oldBoxes.at(c.word);
        const std::vector<double>& n = newBoxes.at(c.word);
        EXPECT_NEAR(n[0], o[0], 0.5);
        EXPECT_NEAR((n[2] - n[0]) / (o[2] - o[0]), 1.5, 0.02);
        expectUndoneTo(originalBody, 1, "size_undone.pdf");

        // Another font: embedded, the same words, only this text's call differs.
        pick(70, c.y + 5, LayerData::kClassText);
        PnlObjFont::SetFontSeam([serif](const wxArrayString&) { return serif; });
        fptest::clickButton(page->m_fontButton);
        PnlObjFont::SetFontSeam(nullptr);
        EXPECT_EQ(page->m_fontNameText->GetLabel(), "DejaVuSerif");
        const fs::path changed = saved("font.pdf");
        expectOnlyTheObjectChanged(original, changed, own);
        EXPECT_EQ(words(changed), text);
        const std::string fontsAfter = run({"pdffonts", changed.string()});
        bool embedded = false;
        std::istringstream lines(fontsAfter);
        for (std::string line; std::getline(lines, line);)
            if (line.find("DejaVuSerif") != std::string::npos)
                embedded = line.find(" yes ") != std::string::npos;
        EXPECT_TRUE(embedded) << fontsAfter;
        for (const Case& other : cases) {
            if (&other == &c)
                continue;
            EXPECT_NE(fontsAfter.find(other.shown), std::string::npos) << fontsAfter;
        }
        expectUndoneTo(originalBody, 1, "font_undone.pdf");

        // The fill colour (colour page): red to 50 %, only this text takes it.
        auto* colour = showTab<PnlObjColor>(ObjPage::kColourPage);
        ASSERT_NE(colour, nullptr);
        pick(70, c.y + 5, LayerData::kClassText);
        ASSERT_NE(colour->ComponentEntry(PnlObjColor::kFill, 0), nullptr);
        EXPECT_EQ(colour->ComponentEntry(PnlObjColor::kFill, 0)->GetText(), "10");
        enter(colour->ComponentEntry(PnlObjColor::kFill, 0), "50");
        const fs::path coloured = saved("colour.pdf");
        expectOnlyTheObjectChanged(original, coloured, own);
        EXPECT_NE(traceText(coloured).find("color=\".5 .2 .6\""), std::string::npos);
        EXPECT_EQ(words(coloured), text);
        expectUndoneTo(originalBody, 1, "colour_undone.pdf");

        // The position (geometry page): 40 to the right, the same words.
        auto* geom = showTab<PnlObjGeom>(ObjPage::kGeometryPage);
        ASSERT_NE(geom, nullptr);
        pick(70, c.y + 5, LayerData::kClassText);
        const double x = std::stod(geom->m_posXCtrl->GetText().ToStdString());
        enter(geom->m_posXCtrl, std::to_string(x + 40).c_str());
        const fs::path moved = saved("moved.pdf");
        expectOnlyTheObjectChanged(original, moved, own);
        const auto movedBoxes = wordBoxes(moved);
        ASSERT_TRUE(movedBoxes.count(c.word));
        EXPECT_NEAR(movedBoxes.at(c.word)[0], o[0] + 40, 0.05);
        EXPECT_NEAR(movedBoxes.at(c.word)[1], o[1], 0.05);
        EXPECT_EQ(words(moved), text);
        expectUndoneTo(originalBody, 1, "move_undone.pdf");
    }
}

// ReportLab: a CMYK rectangle filled and stroked (width 2), a gray square and an RGB stroked
// rectangle, each in a block of its own.
const char* const kPathsPage = R"py(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.saveState()
c.setFillColorCMYK(0.1, 0.2, 0.3, 0.4)
c.setStrokeColorCMYK(0, 1, 0, 0)
c.setLineWidth(2)
c.rect(40, 40, 100, 40, stroke=1, fill=1)
c.restoreState()
c.saveState()
c.setFillGray(0.25)
c.rect(220, 40, 60, 60, stroke=0, fill=1)
c.restoreState()
c.saveState()
c.setStrokeColorRGB(0.2, 0.6, 0.1)
c.setLineWidth(3)
c.rect(60, 170, 120, 80, stroke=1, fill=0)
c.restoreState()
c.showPage()
c.save()
)py";

class ProducerPaths : public ProducerView {
protected:
    std::string script() const override { return kPathsPage; }
};

TEST_F(ProducerPaths, EachEditOfThePagesChangesOnlyThatObjectAndUndoGivesTheOriginal) {
    const fs::path original = saved("original.pdf");
    const std::string originalBody = traceBody(original);
    ASSERT_FALSE(originalBody.empty());
    std::vector<Box> boxes;
    callsAt(original, 0, 0, &boxes);
    ASSERT_EQ(boxes.size(), 4u); // fill and stroke of the CMYK rectangle, the square, the frame
    struct Case {
        const char* name;
        double x, y; // the picked point
        int tab;
        std::function<void(ProducerPaths&)> edit;
        std::vector<int> own; // the calls that change
        std::function<void(const fs::path&)> check;
    };
    auto geom = [](ProducerPaths& t) { return t.showTab<PnlObjGeom>(ObjPage::kGeometryPage); };
    auto fillBox = [](const fs::path& f, int call) {
        std::vector<Box> all;
        callsAt(f, 0, 0, &all);
        return call < int(all.size()) ? all[call] : Box{};
    };
    const Case cases[] = {
        {"gray square to 40 %", 250, 70, ObjPage::kColourPage,
         [](ProducerPaths& t) {
             auto* page = t.showTab<PnlObjColor>(ObjPage::kColourPage);
             ASSERT_NE(page, nullptr);
             ASSERT_NE(page->ComponentEntry(PnlObjColor::kFill, 0), nullptr);
             enter(page->ComponentEntry(PnlObjColor::kFill, 0), "40");
         },
         {2},
         [](const fs::path& f) {
             EXPECT_NE(traceText(f).find("color=\".6\""), std::string::npos);
         }},
        {"frame line width 6", 60, 210, ObjPage::kGeometryPage,
         [geom](ProducerPaths& t) { enter(geom(t)->m_lineWeightCtrl, "6"); },
         {3},
         [](const fs::path& f) {
             EXPECT_NE(traceText(f).find("linewidth=\"6\""), std::string::npos);
         }},
        {"frame dashed, then 4 on 2 off", 60, 210, ObjPage::kGeometryPage,
         [geom](ProducerPaths& t) {
             PnlObjGeom* page = geom(t);
             toggle(page->m_dashedCheck, true);
             PnlObjGeom::SetDashSeam([](DlgDashMode& d) {
                 enter(d.PatternEntry(0), "4");
                 enter(d.PatternEntry(1), "2");
                 return static_cast<int>(wxID_OK);
             });
             fptest::clickButton(page->m_dashButton);
             PnlObjGeom::SetDashSeam(nullptr);
         },
         {3},
         [](const fs::path& f) {
             EXPECT_NE(traceText(f).find("dash=\"4 2\""), std::string::npos);
         }},
        {"CMYK rectangle width 150", 90, 60, ObjPage::kGeometryPage,
         [geom](ProducerPaths& t) {
             PnlObjGeom* page = geom(t);
             toggle(page->m_proportionalCheck, false);
             enter(page->m_widthCtrl, "150");
         },
         {0, 1},
         [fillBox](const fs::path& f) {
             const Box b = fillBox(f, 0);
             EXPECT_NEAR(b.x0, 40, 0.01);
             EXPECT_NEAR(b.x1, 190, 0.01);
             EXPECT_NEAR(b.y0, 40, 0.01);
             EXPECT_NEAR(b.y1, 80, 0.01);
         }},
        {"CMYK rectangle height 60", 90, 60, ObjPage::kGeometryPage,
         [geom](ProducerPaths& t) {
             PnlObjGeom* page = geom(t);
             toggle(page->m_proportionalCheck, false);
             enter(page->m_heightCtrl, "60");
         },
         {0, 1},
         [fillBox](const fs::path& f) {
             const Box b = fillBox(f, 0);
             EXPECT_NEAR(b.x0, 40, 0.01);
             EXPECT_NEAR(b.x1, 140, 0.01);
             EXPECT_NEAR(b.y0, 40, 0.01);
             EXPECT_NEAR(b.y1, 100, 0.01);
         }},
        {"CMYK rectangle to x 160, y 120", 90, 60, ObjPage::kGeometryPage,
         [geom](ProducerPaths& t) {
             PnlObjGeom* page = geom(t);
             enter(page->m_posXCtrl, "160");
             enter(page->m_posYCtrl, "120");
         },
         {0, 1},
         [fillBox](const fs::path& f) {
             const Box b = fillBox(f, 0);
             EXPECT_NEAR(b.x0, 160, 0.01);
             EXPECT_NEAR(b.y0, 120, 0.01);
             EXPECT_NEAR(b.x1 - b.x0, 100, 0.01);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showTab<ObjPage>(c.tab);
        pick(c.x, c.y, LayerData::kClassPath);
        c.edit(*this);
        const fs::path edited = saved("edited.pdf");
        expectOnlyTheObjectChanged(original, edited, c.own);
        c.check(edited);
        // The panel's Undo takes back every step of the edit.
        while (DlgObjectCtrl::CanUndo(host->panel))
            DlgObjectCtrl::CmdUndo(host->panel);
        EXPECT_EQ(traceBody(saved("undone.pdf")), originalBody);
    }
}

// pikepdf: a path of two rectangles in the same direction filled by the non-zero winding rule
// (the inner one is filled too), and a blue square beside it.
const char* const kRingsPage = R"py(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
pdf.pages[0].Contents = pdf.make_stream(
    b'q 1 0 0 rg 100 100 200 100 re 150 125 100 50 re f Q\n'
    b'q 0 0 1 rg 20 20 40 40 re f Q\n')
pdf.save(sys.argv[1])
)py";

class ProducerRings : public ProducerView {
protected:
    std::string script() const override { return kRingsPage; }
};

// The colour of the pixel at a page point in a 72 dpi render.
std::string pixelAt(const fs::path& file, int x, int y) {
    return settingstest::runPython(R"py(
import sys, subprocess, tempfile, os
from PIL import Image
with tempfile.TemporaryDirectory() as d:
    subprocess.run(['pdftoppm', '-r', '72', '-singlefile', '-png', sys.argv[1],
                    os.path.join(d, 'p')], check=True)
    im = Image.open(os.path.join(d, 'p.png')).convert('RGB')
    print('%d,%d,%d' % im.getpixel((int(sys.argv[2]), im.height - 1 - int(sys.argv[3]))))
)py",
                                   {file.string(), std::to_string(x), std::to_string(y)});
}

TEST_F(ProducerRings, TheFillRuleChoiceSetsTheRuleThePageIsFilledWith) {
    const fs::path original = saved("original.pdf");
    const std::string originalBody = traceBody(original);
    EXPECT_NE(originalBody.find("winding=\"nonzero\""), std::string::npos) << originalBody;
    EXPECT_EQ(pixelAt(original, 200, 150), "255,0,0\n");
    auto* page = showTab<PnlObjGeom>(ObjPage::kGeometryPage);
    ASSERT_NE(page, nullptr);
    pick(120, 110, LayerData::kClassPath);
    ASSERT_TRUE(page->m_fillRuleChoice->IsEnabled());
    EXPECT_EQ(page->m_fillRuleChoice->GetSelection(), 0);
    fptest::pickChoice(page->m_fillRuleChoice, 1);
    EXPECT_EQ(page->m_fillRuleChoice->GetSelection(), 1);
    const fs::path evenOdd = saved("evenodd.pdf");
    const std::string t = traceText(evenOdd);
    // The ring by the even-odd rule, the square as it was.
    EXPECT_NE(t.find("<fill_path winding=\"eofill\" colorspace=\"DeviceRGB\" color=\"1 0 0\""),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("<fill_path winding=\"nonzero\" colorspace=\"DeviceRGB\" color=\"0 0 1\""),
              std::string::npos)
        << t;
    expectOnlyTheObjectChanged(original, evenOdd, {0});
    // The inner rectangle is a hole now; the ring and the square stay.
    EXPECT_EQ(pixelAt(evenOdd, 200, 150), "255,255,255\n");
    EXPECT_EQ(pixelAt(evenOdd, 110, 110), "255,0,0\n");
    EXPECT_EQ(pixelAt(evenOdd, 40, 40), "0,0,255\n");
    // A new pick of the object shows its rule; back to non-zero winding fills the hole.
    play(at("click", 30, 30));
    pick(120, 110, LayerData::kClassPath);
    EXPECT_EQ(page->m_fillRuleChoice->GetSelection(), 1);
    fptest::pickChoice(page->m_fillRuleChoice, 0);
    EXPECT_EQ(traceBody(saved("nonzero.pdf")), originalBody);
    expectUndoneTo(originalBody, 2, "undone.pdf");
}

// pikepdf: a page whose five boxes all differ (the crop box larger than the view's aperture
// needs), and a green rectangle of 80 x 50 at (100, 100).
const char* const kBoxesPage = R"py(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(460, 360))
p = pdf.pages[0]
p.CropBox = pikepdf.Array([10, 10, 450, 350])
p.BleedBox = pikepdf.Array([20, 30, 440, 330])
p.TrimBox = pikepdf.Array([30, 40, 430, 320])
p.ArtBox = pikepdf.Array([50, 60, 410, 300])
p.Contents = pdf.make_stream(b'q 0 1 0 rg 100 100 80 50 re f Q\n')
pdf.save(sys.argv[1])
)py";

class ProducerBoxes : public ProducerView {
protected:
    std::string script() const override { return kBoxesPage; }
};

TEST_F(ProducerBoxes, ThePageBoxChoiceIsTheOriginOfTheShownAndTypedPosition) {
    auto* page = showTab<PnlObjGeom>(ObjPage::kGeometryPage);
    ASSERT_NE(page, nullptr);
    pick(140, 125, LayerData::kClassPath);
    // The lower left of the object against the lower left of the chosen box.
    ASSERT_TRUE(page->m_objectRefPicker->IsOn(6));
    ASSERT_TRUE(page->m_pageRefPicker->IsOn(6));
    struct Case {
        int box;    // media, crop, bleed, trim, art
        double x0, y0;
    };
    const Case cases[] = {{0, 0, 0}, {1, 10, 10}, {2, 20, 30}, {3, 30, 40}, {4, 50, 60}};
    ASSERT_EQ(page->m_pageBoxChoice->GetCount(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        fptest::pickChoice(page->m_pageBoxChoice, c.box);
        EXPECT_EQ(host->data()->pageBoxKind(), c.box);
        EXPECT_NEAR(std::stod(page->m_posXCtrl->GetText().ToStdString()), 100 - c.x0, 0.006);
        EXPECT_NEAR(std::stod(page->m_posYCtrl->GetText().ToStdString()), 100 - c.y0, 0.006);
        // Size does not depend on the box.
        EXPECT_NEAR(std::stod(page->m_widthCtrl->GetText().ToStdString()), 80, 0.006);
    }
    // Typed against the trim box: 20 and 15 from its lower left.
    fptest::pickChoice(page->m_pageBoxChoice, 3);
    enter(page->m_posXCtrl, "20");
    enter(page->m_posYCtrl, "15");
    std::vector<Box> boxes;
    callsAt(saved("moved.pdf"), 0, 0, &boxes);
    // mutool traces the page in the frame of its crop box (origin 10, 10).
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x0, 50 - 10, 0.01);
    EXPECT_NEAR(boxes[0].y0, 55 - 10, 0.01);
    EXPECT_NEAR(boxes[0].x1, 130 - 10, 0.01);
    // The top right of the object against the top right of the art box.
    PnlObjGeom::OnObjectRefPicked(page, 2);
    PnlObjGeom::OnPageRefPicked(page, 2);
    fptest::pickChoice(page->m_pageBoxChoice, 4);
    EXPECT_NEAR(std::stod(page->m_posXCtrl->GetText().ToStdString()), 130 - 410, 0.006);
    EXPECT_NEAR(std::stod(page->m_posYCtrl->GetText().ToStdString()), 105 - 300, 0.006);
    enter(page->m_posXCtrl, "-10");
    callsAt(saved("art.pdf"), 0, 0, &(boxes = {}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].x1, 400 - 10, 0.01);
    EXPECT_NEAR(boxes[0].x0, 320 - 10, 0.01);
}

// pikepdf: gray images of 1, 2 and 4 bits and an RGB image of 16 bits per component, each 60
// x 40 points in a row, and below them a form that holds a red square and a form of its own
// with a blue rectangle.
const char* const kImagesPage = R"py(
import sys, pikepdf, struct
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
page = pdf.pages[0]
w, h = 16, 8
def gray(bits):
    rowbytes = (w * bits + 7) // 8
    data = bytearray()
    top = (1 << bits) - 1
    for y in range(h):
        v, n, row = 0, 0, bytearray()
        for x in range(w):
            v = (v << bits) | ((x + y) * top // (w + h - 2))
            n += bits
            if n == 8:
                row.append(v); v, n = 0, 0
        if n:
            row.append(v << (8 - n))
        data += row
    return pikepdf.Stream(pdf, bytes(data), Type=pikepdf.Name.XObject,
                          Subtype=pikepdf.Name.Image, Width=w, Height=h,
                          ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=bits)
rgb = b''.join(struct.pack('>HHH', x * 4000, y * 8000, 65535 - x * 3000)
               for y in range(h) for x in range(w))
im16 = pikepdf.Stream(pdf, rgb, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                      Width=w, Height=h, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=16)
inner = pikepdf.Stream(pdf, b'0 0 1 rg 10 10 40 20 re f\n', Type=pikepdf.Name.XObject,
                       Subtype=pikepdf.Name.Form, BBox=[0, 0, 60, 40])
outer = pikepdf.Stream(pdf, b'1 0 0 rg 0 0 30 30 re f q 1 0 0 1 40 0 cm /In Do Q\n',
                       Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                       BBox=[0, 0, 100, 40],
                       Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(In=inner)))
page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
    I1=gray(1), I2=gray(2), I4=gray(4), I16=im16, Fo=outer))
page.Contents = pdf.make_stream(
    b'q 60 0 0 40 20 200 cm /I1 Do Q\n'
    b'q 60 0 0 40 110 200 cm /I2 Do Q\n'
    b'q 60 0 0 40 200 200 cm /I4 Do Q\n'
    b'q 60 0 0 40 290 200 cm /I16 Do Q\n'
    b'q 1 0 0 1 40 60 cm /Fo Do Q\n')
pdf.save(sys.argv[1])
)py";

class ProducerImages : public ProducerView {
protected:
    std::string script() const override { return kImagesPage; }
};

// The bits per component pdfimages -list gives each image of page 1, in order.
std::vector<int> imageBits(const fs::path& file) {
    std::istringstream lines(run({"pdfimages", "-list", file.string()}));
    std::vector<int> bits;
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, width, height, color, comp, bpc;
        if (f >> page >> num >> type >> width >> height >> color >> comp >> bpc)
            bits.push_back(std::stoi(bpc));
    }
    return bits;
}

TEST_F(ProducerImages, ImagesOfEveryDepthAndNestedFormsMoveAndResizeAlone) {
    const fs::path original = saved("original.pdf");
    const std::string originalBody = traceBody(original);
    ASSERT_FALSE(originalBody.empty());
    const std::vector<int> depths = {1, 2, 4, 16};
    ASSERT_EQ(imageBits(original), depths);
    std::vector<Box> calls;
    callsAt(original, 0, 0, &calls);
    // Four images; then the outer form's clip, its square, the inner form's clip, its
    // rectangle and the two clips' ends.
    ASSERT_EQ(calls.size(), 10u);
    // A click on a form's content takes that path inside the form (at any depth); an edit
    // rewrites the forms it lies in, whose bounds (the traced clips) follow their content.
    struct Case {
        const char* name;
        double x, y; // a point on the object
        int objectClass;
        std::vector<int> own;     // the calls that change
        std::vector<int> drawing; // the object's own drawing among them
        double left;              // the object's left edge
    };
    const Case cases[] = {
        {"1 bit", 50, 220, LayerData::kClassImage, {0}, {0}, 20},
        {"2 bits", 140, 220, LayerData::kClassImage, {1}, {1}, 110},
        {"4 bits", 230, 220, LayerData::kClassImage, {2}, {2}, 200},
        {"16 bits", 320, 220, LayerData::kClassImage, {3}, {3}, 290},
        {"square in a form", 55, 75, LayerData::kClassPath, {4, 5}, {5}, 40},
        {"rectangle in a form in a form", 110, 80, LayerData::kClassPath, {4, 6, 7}, {7}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = showTab<PnlObjGeom>(ObjPage::kGeometryPage);
        ASSERT_NE(page, nullptr);
        pick(c.x, c.y, c.objectClass);
        EXPECT_NEAR(std::stod(page->m_posXCtrl->GetText().ToStdString()), c.left, 0.006);
        // 30 to the right: the object moves by 30, nothing else is drawn otherwise.
        enter(page->m_posXCtrl, std::to_string(int(c.left + 30)).c_str());
        const fs::path moved = saved("moved.pdf");
        expectOnlyTheObjectChanged(original, moved, c.own, c.drawing);
        std::vector<Box> now;
        callsAt(moved, 0, 0, &now);
        ASSERT_EQ(now.size(), calls.size());
        for (int i : c.drawing) {
            EXPECT_NEAR(now[i].x0, calls[i].x0 + 30, 0.01) << i;
            EXPECT_NEAR(now[i].y0, calls[i].y0, 0.01) << i;
        }
        // Half the width: the object shrinks to its left edge; the images keep their depth.
        toggle(page->m_proportionalCheck, false);
        const double width = std::stod(page->m_widthCtrl->GetText().ToStdString());
        enter(page->m_widthCtrl, std::to_string(width / 2).c_str());
        const fs::path resized = saved("resized.pdf");
        expectOnlyTheObjectChanged(original, resized, c.own, c.drawing);
        callsAt(resized, 0, 0, &(now = {}));
        for (int i : c.drawing) {
            EXPECT_NEAR(now[i].x0, calls[i].x0 + 30, 0.05) << i;
            EXPECT_NEAR(now[i].x1 - now[i].x0, (calls[i].x1 - calls[i].x0) / 2, 0.05) << i;
        }
        EXPECT_EQ(imageBits(resized), depths);
        run({"qpdf", "--check", resized.string()});
        expectUndoneTo(originalBody, 2, "undone.pdf");
    }

    // The colour of the rectangle two forms deep (colour page): blue to 50 %, only its call.
    auto* colour = showTab<PnlObjColor>(ObjPage::kColourPage);
    ASSERT_NE(colour, nullptr);
    pick(110, 80, LayerData::kClassPath);
    ASSERT_NE(colour->ComponentEntry(PnlObjColor::kFill, 2), nullptr);
    EXPECT_EQ(colour->ComponentEntry(PnlObjColor::kFill, 2)->GetText(), "100");
    enter(colour->ComponentEntry(PnlObjColor::kFill, 2), "50");
    const fs::path coloured = saved("colour.pdf");
    expectOnlyTheObjectChanged(original, coloured, {7});
    EXPECT_NE(traceText(coloured).find("color=\"0 0 .5\""), std::string::npos);
    expectUndoneTo(originalBody, 1, "colour_undone.pdf");
}

// The colour page shows each image's pixels, resolution and depth as pdfimages -list finds
// them, the 16-bit one too.
TEST_F(ProducerImages, TheColourPageShowsEachImageAsPdfimagesListsIt) {
    const fs::path original = saved("original.pdf");
    std::istringstream lines(run({"pdfimages", "-list", original.string()}));
    struct Listed {
        std::string width, height, color, bpc, xppi, yppi;
    };
    std::vector<Listed> listed;
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string page, num, type, comp, enc, interp, object, id;
        Listed l;
        if (f >> page >> num >> type >> l.width >> l.height >> l.color >> comp >> l.bpc >> enc >>
            interp >> object >> id >> l.xppi >> l.yppi)
            listed.push_back(l);
    }
    ASSERT_EQ(listed.size(), 4u);
    auto* page = showTab<PnlObjColor>(ObjPage::kColourPage);
    ASSERT_NE(page, nullptr);
    const double xs[4] = {50, 140, 230, 320};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        pick(xs[i], 220, LayerData::kClassImage);
        const Listed& l = listed[i];
        EXPECT_EQ(page->m_imageSizeText->GetLabel(), l.width + " x " + l.height + " Pixel");
        EXPECT_EQ(page->m_imageResolutionText->GetLabel(),
                  l.xppi + " x " + l.yppi + " dpi (" + l.bpc + " Bit)");
        const std::string space = page->m_imageSpaceText->GetLabel().utf8_string();
        EXPECT_NE(space.find(l.color == "gray" ? "Grey" : "RGB"), std::string::npos) << space;
    }
}

// pikepdf: a page that carries a thumbnail, a link annotation, page actions and the tools'
// own private dictionary beside its boxes, and three rectangles.
const char* const kKeyedPage = R"py(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
p = pdf.pages[0]
p.CropBox = pikepdf.Array([0, 0, 400, 300])
p.TrimBox = pikepdf.Array([10, 10, 390, 290])
p.Thumb = pikepdf.Stream(pdf, bytes(4 * 3 * 3), Width=4, Height=3, BitsPerComponent=8,
                         ColorSpace=pikepdf.Name.DeviceRGB)
p.Annots = pdf.make_indirect(pikepdf.Array([pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=[20, 20, 60, 40], Border=[0, 0, 0],
    A=pikepdf.Dictionary(S=pikepdf.Name.URI, URI=pikepdf.String('https://example.org/'))))]))
p.AA = pikepdf.Dictionary(O=pikepdf.Dictionary(S=pikepdf.Name.JavaScript,
                                               JS=pikepdf.String('app.beep(0);')))
p.KRVS_Tools = pikepdf.Dictionary(Marked=True)
p.Contents = pdf.make_stream(b'q 1 0 0 rg 40 40 60 40 re f Q\n'
                             b'q 0 1 0 rg 150 160 40 80 re f Q\n'
                             b'q 0 0 1 rg 230 30 80 30 re f Q\n')
pdf.save(sys.argv[1])
)py";

class ProducerKeyed : public ProducerView {
protected:
    std::string script() const override { return kKeyedPage; }
};

// The page of the document made from a selection, by qpdf --json: its boxes, the page keys it
// kept of those the source page had, and what it paints.
TEST_F(ProducerKeyed, ADocumentMadeFromTheSelectionLeavesThePagesOwnKeysBehind) {
    const std::string keys = R"py(
import sys, json, subprocess
d = json.loads(subprocess.run(['qpdf', '--json', sys.argv[1]], capture_output=True,
                              text=True).stdout)
objects = d['qpdf'][1]
page = objects['obj:' + d['pages'][0]['object']]['value']
box = lambda k: [round(float(v), 2) for v in page[k]] if k in page else None
print(len(d['pages']), box('/MediaBox'), box('/CropBox'),
      sorted(k for k in ('/Thumb', '/Annots', '/AA', '/KRVS_Tools') if k in page))
)py";
    const fs::path original = saved("original.pdf");
    EXPECT_EQ(settingstest::runPython(keys, {original.string()}),
              "1 [0.0, 0.0, 400.0, 300.0] [0.0, 0.0, 400.0, 300.0] ['/AA', '/Annots', "
              "'/KRVS_Tools', '/Thumb']\n");
    struct Case {
        const char* name;
        ASUns32 modifiers;
        const char* page;
    };
    // Shift crops the new page to the selection; without, it keeps the page's size.
    const Case cases[] = {
        {"Shift", AV_SHIFT, "1 [150.0, 160.0, 190.0, 240.0] None []\n"},
        {"plain", 0, "1 [0.0, 0.0, 400.0, 300.0] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgObjectCtrl* p = host->panel;
        ToolDocument::Follow(doc);
        p->ShowTool(true);
        pick(170, 200, LayerData::kClassPath);
        AVDoc before = AVAppGetActiveDoc();
        fphost::Views::instance().modifiers = c.modifiers;
        wxCommandEvent press(wxEVT_BUTTON, DlgObjectCtrl::kCreateFileId);
        p->GetEventHandler()->ProcessEvent(press);
        fphost::Views::instance().modifiers = 0;
        AVDoc made = AVAppGetActiveDoc();
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, before);
        const fs::path file = setup->dir.path() / "extracted.pdf";
        {
            ASFileSys fsys = ASGetDefaultFileSys();
            ASPathName path =
                ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
            PDDocSaveParams params{};
            params.size = sizeof params;
            params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
            params.newPath = path;
            params.fileSys = fsys;
            PDDocSaveWithParams(AVDocGetPDDoc(made), &params);
            ASFileSysReleasePath(fsys, path);
        }
        p->ShowTool(false);
        AVDocClose(made, true);
        ToolDocument::Follow(doc);
        const std::string page = settingstest::runPython(keys, {file.string()});
        EXPECT_EQ(page.substr(0, std::string(c.page).size()), c.page);
        EXPECT_NE(page.find("[]\n"), std::string::npos) << page; // none of the four keys
        run({"qpdf", "--check", file.string()});
        // The green rectangle alone was written.
        const std::vector<Painted> written = tracePainted(file);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].color, "0,1,0");
        // The source page keeps all it had.
        EXPECT_EQ(settingstest::runPython(keys, {saved("source.pdf").string()}),
                  settingstest::runPython(keys, {original.string()}));
    }
}

// pikepdf: a red path filled and stroked in blue (width 4), an RGB image, a stencil mask
// painted green, and an axial shading from red to blue in a clip.
const char* const kPaintedPage = R"py(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
p = pdf.pages[0]
image = pikepdf.Stream(pdf, bytes([40, 120, 200] * 64), Type=pikepdf.Name.XObject,
                       Subtype=pikepdf.Name.Image, Width=8, Height=8, BitsPerComponent=8,
                       ColorSpace=pikepdf.Name.DeviceRGB)
mask = pikepdf.Stream(pdf, bytes([0x0f, 0xf0] * 4), Type=pikepdf.Name.XObject,
                      Subtype=pikepdf.Name.Image, Width=16, Height=4, ImageMask=True)
shade = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB,
                           Coords=[250, 0, 350, 0], Extend=[True, True],
                           Function=pikepdf.Dictionary(FunctionType=2, Domain=[0, 1],
                                                       C0=[1, 0, 0], C1=[0, 0, 1], N=1))
p.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=image, Ma=mask),
                                 Shading=pikepdf.Dictionary(Sh=shade))
p.Contents = pdf.make_stream(
    b'q 1 0 0 rg 0 0 1 RG 4 w 40 40 80 40 re B Q\n'
    b'q 60 0 0 40 200 200 cm /Im Do Q\n'
    b'q 0 1 0 rg 64 0 0 32 40 200 cm /Ma Do Q\n'
    b'q 250 40 100 60 re W n /Sh sh Q\n')
pdf.save(sys.argv[1])
)py";

class ProducerPainted : public ProducerView {
protected:
    std::string script() const override { return kPaintedPage; }
};

// The item of a choice whose text holds the word; -1 when none does.
int itemWith(wxChoice* choice, const char* word) {
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).utf8_string().find(word) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

// Each control of the colour page that edits an object, by a table of the object picked, the
// input and what the trace shows of the object afterwards; Undo gives the original trace.
TEST_F(ProducerPainted, EachControlOfTheColourPageReachesTheObjectsPainting) {
    const fs::path original = saved("original.pdf");
    const std::string originalBody = traceBody(original);
    ASSERT_FALSE(originalBody.empty());
    const std::string originalJson = spottest::qpdfJson(original);
    using Input = std::function<void(PnlObjColor*)>;
    auto pickItem = [](wxChoice* PnlObjColor::*choice, const char* word) -> Input {
        return [choice, word](PnlObjColor* page) {
            const int n = itemWith(page->*choice, word);
            ASSERT_GE(n, 0) << word;
            fptest::pickChoice(page->*choice, n);
        };
    };
    auto type = [](KVUIPercentCtrl* PnlObjColor::*entry, const char* text) -> Input {
        return [entry, text](PnlObjColor* page) { enter(page->*entry, text); };
    };
    struct Case {
        const char* name;
        double x, y;
        int objectClass;
        Input input;
        // Present in the edited trace and absent from the original.
        std::vector<const char*> shown;
        // The calls that change; empty: not compared (an opacity puts the object in a group).
        std::vector<int> own;
        // The render changes (pdftoppm shows no overprint).
        bool visible = true;
        // The opacity traced for the first call of that kind (16.16 fixed in the file).
        const char* call = nullptr;
        double alpha = 1;
    };
    const Case cases[] = {
        {"fill off", 42, 60, LayerData::kClassPath,
         [](PnlObjColor* page) {
             ASSERT_TRUE(page->m_fillCheck->GetValue());
             toggle(page->m_fillCheck, false);
         },
         {},
         {}},
        {"stroke overprint", 42, 60, LayerData::kClassPath,
         [](PnlObjColor* page) { fptest::pickChoice(page->m_strokeOverprintChoice, 1); },
         {"color=\"0 0 1\" ri=\"1\" bp=\"1\" op=\"1\""},
         {1},
         false},
        {"overprint mode 1", 42, 60, LayerData::kClassPath,
         [](PnlObjColor* page) {
             fptest::pickChoice(page->m_fillOverprintChoice, 1);
             fptest::pickChoice(page->m_overprintModeChoice, 1);
         },
         {"color=\"1 0 0\" ri=\"1\" bp=\"1\" op=\"1\" opm=\"1\""},
         {0, 1},
         false},
        {"stroke opacity 50 %", 42, 60, LayerData::kClassPath,
         type(&PnlObjColor::m_strokeOpacityValue, "50"), {}, {}, true, "stroke_path", 0.5},
        {"stroke colour to CMYK", 42, 60, LayerData::kClassPath,
         pickItem(&PnlObjColor::m_strokeColourChoice, "CMYK"),
         {"<stroke_path linewidth=\"4\" miterlimit=\"10\" linecap=\"0,0,0\" linejoin=\"0\" "
          "colorspace=\"DeviceCMYK\""},
         {1}},
        {"image overprint", 230, 220, LayerData::kClassImage,
         [](PnlObjColor* page) { fptest::pickChoice(page->m_imageOverprintChoice, 1); },
         {"colorspace=\"DeviceRGB\" ri=\"1\" bp=\"1\" op=\"1\""},
         {2},
         false},
        {"image opacity 40 %", 230, 220, LayerData::kClassImage,
         type(&PnlObjColor::m_imageOpacityValue, "40"), {}, {}, true, "fill_image", 0.4},
        {"mask colour to CMYK", 70, 220, LayerData::kClassImageMask,
         pickItem(&PnlObjColor::m_maskColourChoice, "CMYK"),
         {"<fill_image_mask transform=\"64 0 -0 32 40 68\" colorspace=\"DeviceCMYK\""},
         {3}},
        {"mask overprint", 70, 220, LayerData::kClassImageMask,
         [](PnlObjColor* page) { fptest::pickChoice(page->m_maskOverprintChoice, 1); },
         {"color=\"0 1 0\" ri=\"1\" bp=\"1\" op=\"1\""},
         {3},
         false},
        {"mask opacity 30 %", 70, 220, LayerData::kClassImageMask,
         type(&PnlObjColor::m_maskOpacityValue, "30"), {}, {}, true, "fill_image_mask", 0.3},
        {"shading overprint", 300, 70, LayerData::kClassShading,
         [](PnlObjColor* page) { fptest::pickChoice(page->m_shadeOverprintChoice, 1); },
         {"pattern_matrix=\"1 0 0 1 0 0\" colorspace=\"DeviceRGB\" ri=\"1\" bp=\"1\" op=\"1\""},
         {5},
         false},
        {"shading opacity 60 %", 300, 70, LayerData::kClassShading,
         type(&PnlObjColor::m_shadeOpacityValue, "60"), {}, {}, true, "fill_shade", 0.6},
        {"blend mode multiply", 80, 60, LayerData::kClassPath,
         pickItem(&PnlObjColor::m_blendModeChoice, "Multiply"), {"blendmode=\"Multiply\""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = showTab<PnlObjColor>(ObjPage::kColourPage);
        ASSERT_NE(page, nullptr);
        pick(c.x, c.y, c.objectClass);
        c.input(page);
        const fs::path edited = saved("edited.pdf");
        const std::string t = traceText(edited);
        for (const char* text : c.shown) {
            EXPECT_NE(t.find(text), std::string::npos) << text << "\n" << t;
            EXPECT_EQ(originalBody.find(text), std::string::npos) << text;
        }
        if (c.call) {
            const std::regex re(std::string("<") + c.call + " [^>]*alpha=\"([0-9.]+)\"");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(t, m, re)) << t;
            EXPECT_NEAR(std::stod(m[1]), c.alpha, 1.0 / 65536);
        }
        if (std::string(c.name) == "fill off") {
            EXPECT_EQ(t.find("<fill_path"), std::string::npos) << t;
            EXPECT_NE(t.find("<stroke_path"), std::string::npos) << t;
        }
        if (!c.own.empty())
            expectOnlyTheObjectChanged(original, edited, c.own, {}, c.visible);
        run({"qpdf", "--check", edited.string()});
        while (DlgObjectCtrl::CanUndo(host->panel))
            DlgObjectCtrl::CmdUndo(host->panel);
        const fs::path undone = saved("undone.pdf");
        EXPECT_EQ(traceBody(undone), originalBody);
        // The page's objects as qpdf reads them: the graphics states, colour spaces and
        // resources an edit added go with its undo.
        EXPECT_EQ(spottest::qpdfJson(undone), originalJson);
    }
}

} // namespace
