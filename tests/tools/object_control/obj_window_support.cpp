// Test support of the object-control tool's windows.
#include "obj_window_support.h"

#include <gtk/gtk.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace objwin {

// A fragment that ObjSetup puts after the creation of `c`, so its lines must start at the left
// margin. On the 300-point page the red rectangle, 40 from the top and 40 high, has the page box
// 40, 220, 100, 260. Each rectangle has a colour of its own, so boxOfColour can tell them apart.
const char* const kFourRects = R"(
for (x, y, w, h, col) in [(40, 40, 60, 40, (1, 0, 0)), (150, 60, 40, 80, (0, 1, 0)),
                          (230, 30, 80, 30, (0, 0, 1)), (60, 180, 50, 70, (1, 1, 0))]:
    c.set_source_rgb(*col)
    c.rectangle(x, y, w, h)
    c.fill()
)";

// paint() covers the whole surface, but the image source is transparent beyond its own 60 x 40
// points. The colour has to be set again before the rectangle, or it would be filled from the
// image. The red box in page points is 200, 190, 280, 240.
const char* const kImageAndPath = R"(
img = cairo.ImageSurface(cairo.FORMAT_RGB24, 60, 40)
ic = cairo.Context(img)
ic.set_source_rgb(0.2, 0.5, 0.8)
ic.paint()
c.set_source_surface(img, 40, 40)
c.paint()
c.set_source_rgb(1, 0, 0)
c.rectangle(200, 60, 80, 50)
c.fill()
)";

// Loaded on the first call and shared by all later ones. The table is never deleted, so callers
// must not delete it either.
FPStringTable* englishTable() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// The key is the word as it stands in the HTML, with entities left undecoded. A word that occurs
// more than once keeps the box of its last occurrence. Without a readable page line the map is
// empty.
std::map<std::string, std::vector<double>> wordBoxes(const fs::path& pdf) {
    // pdftotext's own page, read here: the cases ask for the words after every click, and a
    // Python reading it cost twice what pdftotext does.
    const fs::path html = pdf.string() + ".bbox.html";
    // Output of an earlier call for the same PDF goes first; otherwise a failed pdftotext run
    // would have the old boxes read as new. The error code keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove(html, ec);
    fptest::runProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), html.string()});
    std::ifstream in(html);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::vector<double>> boxes;
    // Static because compiling a regex is slow and the cases call this often.
    static const std::regex page(R"re(<page width="[0-9.]+" height="([0-9.]+)")re");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    // Read as C reads numbers, whatever locale a case set.
    auto number = [](const std::ssub_match& v) {
        // Dereferencing the start is valid because each number group matches at least one
        // character. Text that does not parse leaves 0.
        double d = 0;
        std::from_chars(&*v.first, &*v.first + v.length(), d);
        return d;
    };
    std::smatch m;
    if (!std::regex_search(text, m, page))
        return boxes;
    // The height turns y round: on a page 300 high, yMin 40 and yMax 52 become 248 and 260, so
    // yMax gives the lower edge.
    const double h = number(m[1]);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& w = *it;
        if (w[5].length() == 0)
            continue; // an empty word read nothing back
        // PDF's y upwards: the box from the page's foot.
        boxes[w[5]] = {number(w[1]), h - number(w[4]), number(w[3]), h - number(w[2])};
    }
    return boxes;
}

std::pair<long, long> compareRenders(const std::filesystem::path& before,
                                     const std::filesystem::path& after,
                                     const std::vector<Box>& boxes, int margin) {
    // Boxes travel as one argument, "x0,y0,x1,y1;" each. The last semicolon leaves an empty part,
    // which the script skips. With no boxes, every differing pixel counts as outside.
    std::ostringstream list;
    for (const Box& b : boxes)
        list << b.x0 << ',' << b.y0 << ',' << b.x1 << ',' << b.y1 << ';';
    // With height 300 and margin 3, the box 40, 220, 100, 260 covers columns 37 to 103 and rows 37
    // to 83, ends excluded. The limits are clamped at 0 because a negative slice start would count
    // from the far edge. Both pages must have the same size for the subtraction.
    const std::string out = settingstest::runPython(
        R"(
import sys, subprocess, tempfile, os
import numpy as np
from PIL import Image
def render(pdf, d, stem):
    subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-singlefile', '-png', pdf,
                    os.path.join(d, stem)], check=True)
    return np.asarray(Image.open(os.path.join(d, stem + '.png')).convert('RGB'), dtype=np.int16)
with tempfile.TemporaryDirectory() as d:
    a = render(sys.argv[1], d, 'a')
    b = render(sys.argv[2], d, 'b')
h, w = a.shape[:2]
m = int(sys.argv[4])
inside = np.zeros((h, w), dtype=bool)
for part in sys.argv[3].split(';'):
    if not part:
        continue
    x0, y0, x1, y1 = (float(v) for v in part.split(','))
    c0, c1 = max(int(np.floor(x0)) - m, 0), min(int(np.ceil(x1)) + m, w)
    r0, r1 = max(int(np.floor(h - y1)) - m, 0), min(int(np.ceil(h - y0)) + m, h)
    inside[r0:r1, c0:c1] = True
diff = np.abs(a - b).max(axis=2) > 0
print(int((diff & ~inside).sum()), int((diff & inside).sum()))
)",
        {before.string(), after.string(), list.str(), std::to_string(margin)});
    std::istringstream in(out);
    // If the script printed nothing, both counts stay -1, which no real comparison gives.
    long outside = -1, within = -1;
    in >> outside >> within;
    return {outside, within};
}

// EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value; after a
// failure the output is still returned.
std::string traceText(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram({"mutool", "trace", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// Clips are listed along with fills and strokes. The box of a curved path spans its control points
// too, so it can be larger than the drawn shape, and a stroke's box leaves out the line width.
// Images, shades and masks use the unit square: transform 60 0 0 40 40 40 on a page 300 high gives
// 40, 220, 100, 260.
std::vector<Painted> tracePainted(const fs::path& file) {
    // The trace's points are in the path's own space: its transform maps them to the device
    // space of the page (y downwards from the top), which is turned to page points here.
    const std::string out = settingstest::runPython(
        "import sys, subprocess, xml.etree.ElementTree as ET\n"
        "t = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True,\n"
        "                   text=True).stdout\n"
        "root = ET.fromstring(t)\n"
        "page = root.find('page')\n"
        "h = float(page.get('mediabox').split()[3])\n"
        "def walk(e):\n"
        "    for c in e:\n"
        "        if c.tag in ('fill_path', 'stroke_path', 'clip_path', 'clip_stroke_path',\n"
        "                     'fill_image', 'fill_shade', 'fill_image_mask', 'clip_image_mask'):\n"
        "            m = [float(v) for v in c.get('transform', '1 0 0 1 0 0').split()]\n"
        "            pts = []\n"
        "            curves = 0\n"
        "            for p in c.iter():\n"
        "                if p.get('x') is not None and p.get('y') is not None:\n"
        "                    pts.append((float(p.get('x')), float(p.get('y'))))\n"
        "                for k in ('x1', 'x2', 'x3'):\n"
        "                    if p.get(k) is not None:\n"
        "                        n = k[1]\n"
        "                        pts.append((float(p.get(k)), float(p.get('y' + n))))\n"
        "                if p.tag == 'curveto':\n"
        "                    curves += 1\n"
        "            if c.tag in ('fill_image', 'fill_shade', 'fill_image_mask', "
        "'clip_image_mask'):\n"
        "                pts = [(0, 0), (1, 0), (0, 1), (1, 1)]\n"
        "            dev = [(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]) for x, y in "
        "pts]\n"
        "            if dev:\n"
        "                xs = [p[0] for p in dev]\n"
        "                ys = [h - p[1] for p in dev]\n"
        "                print(c.tag, (c.get('color') or '-').replace(' ', ','),\n"
        "                      '%.3f %.3f %.3f %.3f' % (min(xs), min(ys), max(xs), max(ys)), "
        "curves)\n"
        "        walk(c)\n"
        "walk(page)\n",
        {file.string()});
    std::vector<Painted> painted;
    std::istringstream lines(out);
    // One record is reused, as each read fills all its fields. Reading splits at blanks, so the
    // script joins colour components with commas ("1 0 0" becomes "1,0,0") and prints "-" for no
    // colour, which keeps the columns in place.
    Painted p{};
    while (lines >> p.kind >> p.color >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3] >> p.curves)
        painted.push_back(p);
    return painted;
}

// The colour is compared as text in tracePainted's form, such as "1,0,0". Kinds must begin with
// "fill", so a stroke or clip of that colour is passed over. When nothing matches, `box` is left
// untouched.
bool boxOfColour(const std::vector<Painted>& painted, const std::string& color, double box[4]) {
    for (const Painted& p : painted)
        if (p.color == color && p.kind.rfind("fill", 0) == 0) {
            std::copy(p.box, p.box + 4, box);
            return true;
        }
    return false;
}

// The plug-in folder is asked of the environment current before own_ is constructed.
ObjSetup::ObjSetup(const std::string& script, bool noDocument, Drawn drawn)
    : own_(ToolEnvironment::Get()->PluginFolder()), run(englishTable()) {
    LoadStringTable("ENU");
    fs::create_directories(user_.path() / "Config");
    ReadSettings("Folioprep21.prefs");
    // Either way "made" is printed last, after the script's own work, so a script that stops early
    // fails the comparison below, as does one that prints something itself.
    const std::string program = drawn == Drawn::ByPython
                                    ? script + "\nprint('made')\n"
                                    : "import sys, cairo\n"
                                      "surface = cairo.PDFSurface(sys.argv[1], 400, 300)\n"
                                      "c = cairo.Context(surface)\n" +
                                          script +
                                          "\nsurface.finish()\n"
                                          "print('made')\n";
    const std::string made = settingstest::runPython(program, {file.string()});
    EXPECT_EQ(made, "made\n");
    // With noDocument the file is still written, but `view` stays null.
    if (!noDocument) {
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
    }
    // Borrowed: `list` is declared before `run`, so it is destroyed after it.
    run.reportList = &list;
}

// The tool lets go of the document before its view closes. The settings are written in the body,
// while the members holding the test's folder and environment still exist.
ObjSetup::~ObjSetup() {
    ToolDocument::Follow(nullptr);
    view.reset();
    WriteSettings();
}

ObjPageHost::ObjPageHost(ToolRunContext* run) {
    dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Object Editor", wxDefaultPosition,
                          wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(sizer);
    panel = new DlgObjectCtrl(run, dialog, sizer);
    // The tool is shown before Fit, so that the dialog is sized to the page's contents.
    panel->ShowTool(true);
    dialog->Fit();
}

// The tool is switched off while its dialog still exists. Destroy defers the deletion, and pumping
// the events completes it while the run context given to the panel is still alive.
ObjPageHost::~ObjPageHost() {
    if (panel)
        panel->ShowTool(false);
    if (dialog)
        dialog->Destroy();
    fptest::pumpWindows();
}

LayerData* ObjPageHost::data() const {
    return panel->GetLayerData();
}

// A derived fixture overrides this for another page, together with drawnBy when its script is a
// whole Python program.
std::string ObjectView::script() const {
    return kFourRects;
}

void ObjectView::SetUp() {
    WINDOWTEST_NEED_HOST();
    setup = std::make_unique<ObjSetup>(script(), false, drawnBy());
    doc = setup->view->view();
    pv = AVDocGetPageView(doc);
    ASSERT_NE(pv, nullptr);
    AVPageViewZoomTo(pv, AVZoomNoVary, DoubleToFixed(1.0));
    GtkWidget* area = fphost::PageView::from(pv).area();
    ASSERT_NE(area, nullptr);
    gtk_window_resize(GTK_WINDOW(doc->window), 560, 480);
    // Mouse scripts use device points, so the layout must be final first: the area mapped, no
    // events waiting, and an aperture more than 20 pixels larger each way than the 400 x 300 page
    // at zoom 1.
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(pv, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.right - a.left > 420 && a.bottom - a.top > 320;
    }));
    // Made last, once the document is current and its view has settled; the check after it shows
    // that the panel found the page.
    host = std::make_unique<ObjPageHost>(&setup->run);
    ASSERT_NE(host->data()->page(), nullptr);
}

// The panel works with the setup's run context, so the host goes first. The modifiers live in an
// object shared by all tests, and a key left held would carry over into the next one. Both resets
// also work when SetUp stopped early.
void ObjectView::TearDown() {
    host.reset();
    setup.reset();
    fphost::Views::instance().modifiers = 0;
}

// Valid for the view's present zoom and scroll position; convert again after either changes.
std::pair<int, int> ObjectView::device(double x, double y) const {
    ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
    AVDevCoord dx, dy;
    AVPageViewPointToDevice(pv, &p, &dx, &dy);
    return {dx, dy};
}

// The whole script is parsed before any event is sent, so a faulty line plays nothing. Pumping
// afterwards lets the windows react before the test looks at them.
void ObjectView::play(const std::string& text) {
    std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
    std::string error;
    ASSERT_TRUE(fphost::parseScript(text, parsed, error)) << error;
    std::vector<fphost::ScriptEvent> events;
    for (auto& [kind, e] : parsed)
        events.push_back(e);
    fphost::playEvents(pv, events);
    fptest::pumpWindows();
}

// Makes one line for play(), ending in a newline so that several can be joined: verb v at device
// point 70, 60 gives "v 70 60". `mods` may be empty but not null.
std::string ObjectView::at(const char* verb, double x, double y, const char* mods) const {
    const auto [dx, dy] = device(x, y);
    return std::string(verb) + " " + std::to_string(dx) + " " + std::to_string(dy) +
           (*mods ? " " : "") + mods + "\n";
}

// The copy lies in the setup's temporary folder, so it has to be read before TearDown. Different
// names keep earlier copies for comparison.
fs::path ObjectView::saved(const std::string& name) {
    const fs::path file = setup->dir.path() / name;
    setup->view->saveCopy(file);
    return file;
}

std::vector<Painted> ObjectView::painted(const std::string& name) {
    return tracePainted(saved(name));
}

} // namespace objwin
