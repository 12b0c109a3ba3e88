// The separation tool's panel on documents from several producers: pages that name their plate
// with /PlateColor alone, pages of one plate each with a set of their own (ReportLab drew them,
// pikepdf marked them), a composite that Ghostscript wrote with spot inks, and three sets of
// four plates. Automatic and Regroup are judged by the members of every page's /Pages array as
// qpdf's JSON lists them; Composite by every pixel of each Ghostscript tiffsep plate against the
// page it came from rendered alone; a renamed plate by every page's colorant.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "color/s_color.h"
#include "settings/separation_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/separation/dlg_separation.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_dialogs.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// argv[1]: output; argv[2]: the kind.
// "plate": four pages each drawn in gray at its own place, naming its plate Cyan, Magenta,
//   Yellow, Black by /PlateColor only, then a CMYK composite page.
// "single": the same four pages, each with /SeparationInfo of a set of its own.
// "three": twelve such pages, three sets of Cyan..Black in /SeparationInfo.
// "gs": two composite pages that Ghostscript wrote from PostScript: Cyan, Gold and Gold at half
//   tint; Black, "Sil/ver" (a "/" in its name) and Gold at 70 %.
const char* const kDocuments = R"(
import sys, os, subprocess, tempfile, pikepdf
from reportlab.pdfgen import canvas
out, kind = sys.argv[1], sys.argv[2]
if kind == 'gs':
    ps = '''%!PS
<< /PageSize [288 216] >> setpagedevice
/gold [/Separation /Gold /DeviceCMYK {dup 0 exch dup 0.2 mul exch dup 0.8 mul exch 0.1 mul}] def
/silver [/Separation (Sil/ver) cvn /DeviceCMYK {0 exch 0 exch 0 exch 0.3 mul}] def
0.6 0 0 0 setcmykcolor 20 60 60 60 rectfill
gold setcolorspace 1 setcolor 100 60 60 60 rectfill
gold setcolorspace 0.5 setcolor 180 60 60 60 rectfill
showpage
0 0 0 1 setcmykcolor 20 60 60 60 rectfill
silver setcolorspace 1 setcolor 100 60 60 60 rectfill
gold setcolorspace 0.7 setcolor 180 60 60 60 rectfill
showpage
'''
    src = os.path.join(tempfile.mkdtemp(), 'in.ps')
    open(src, 'w').write(ps)
    subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
                    '-sOutputFile=' + out, src], check=True)
    sys.exit(0)
c = canvas.Canvas(out, pagesize=(288, 216))
places = [(20, 20), (150, 20), (20, 120), (150, 120)]
plates = 12 if kind == 'three' else 4
for i in range(plates):
    x, y = places[i % 4]
    c.setFillGray(0)
    c.rect(x, y, 100, 60, stroke=0, fill=1)
    c.setFillGray(0.5)
    c.rect(x + 10, y + 10, 30, 20, stroke=0, fill=1)
    c.showPage()
if kind == 'plate':
    c.setFillColorCMYK(0.5, 0, 0.2, 0)
    c.rect(40, 40, 100, 100, stroke=0, fill=1)
    c.showPage()
c.save()
pdf = pikepdf.open(out, allow_overwriting_input=True)
inks = [('Cyan', [1, 0, 0, 0]), ('Magenta', [0, 1, 0, 0]), ('Yellow', [0, 0, 1, 0]),
        ('Black', [0, 0, 0, 1])]
for i in range(plates):
    page = pdf.pages[i].obj
    name, cmyk = inks[i % 4]
    if kind == 'plate':
        page.PlateColor = pikepdf.Name('/' + name)
        continue
    fn = pdf.make_indirect(pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                              C1=cmyk, N=1))
    space = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/' + name),
                           pikepdf.Name.DeviceCMYK, fn])
    group = [page] if kind == 'single' else [pdf.pages[4 * (i // 4) + j].obj for j in range(4)]
    page.SeparationInfo = pikepdf.Dictionary(Pages=pikepdf.Array(group),
                                             DeviceColorant=pikepdf.Name('/' + name),
                                             ColorSpace=space)
pdf.save(out)
)";

// One line per page from qpdf's JSON: "colorant members" where the page has /SeparationInfo
// (its colorant, and the 1-based numbers of the pages its /Pages array holds, in order; 0 for a
// member that is no page of the document; then "space NAME" when its colour space names another
// colorant), "plate NAME" for a /PlateColor alone, "-" otherwise.
const char* const kSetMembers = R"(
import sys, json, subprocess
j = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True,
                              check=True).stdout)
objs = j['qpdf'][1]
pages = [p['object'] for p in j['pages']]
def val(v):
    if isinstance(v, str) and v.endswith(' R'):
        return objs['obj:' + v]['value']
    return v
for ref in pages:
    d = val(ref)
    info = d.get('/SeparationInfo')
    if info is None:
        plate = d.get('/PlateColor')
        print('-' if plate is None else 'plate ' + str(val(plate))[1:])
        continue
    info = val(info)
    members = [pages.index(m) + 1 if m in pages else 0 for m in val(info['/Pages'])]
    colorant = str(val(info['/DeviceColorant']))[1:]
    line = '%s %s' % (colorant, ','.join(map(str, members)))
    space = val(info.get('/ColorSpace'))
    if isinstance(space, list) and len(space) > 1 and str(val(space[1]))[1:] != colorant:
        line += ' space ' + str(val(space[1]))[1:]
    print(line)
)";

// Ghostscript's tiffsep plates at 72 dpi. "inked PDF PAGE": the names of the page's plates
// that carry ink, sorted. "diff PDF PAGE PLATE PDF PAGE PLATE ...": per triple pair, the largest
// difference of two plates over every pixel (in 8-bit steps) and the first plate's inked pixels.
const char* const kPlates = R"(
import sys, os, subprocess, tempfile
import numpy as np
from PIL import Image
cache = {}
def plates(pdf, page):
    key = (pdf, page)
    if key not in cache:
        d = tempfile.mkdtemp()
        subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=tiffsep', '-r72',
                        '-dFirstPage=' + page, '-dLastPage=' + page,
                        '-sOutputFile=' + os.path.join(d, 'p.tif'), pdf], check=True)
        out = {}
        for f in os.listdir(d):
            if f.startswith('p(') and f.endswith(').tif'):
                out[f[2:-5]] = 255 - np.asarray(Image.open(os.path.join(d, f))).astype(int)
        cache[key] = out
    return cache[key]
if sys.argv[1] == 'inked':
    p = plates(sys.argv[2], sys.argv[3])
    print(' '.join(sorted(n for n, a in p.items() if a.sum() > 0)))
else:
    a = sys.argv[2:]
    for i in range(0, len(a), 6):
        x = plates(a[i], a[i + 1]).get(a[i + 2])
        y = plates(a[i + 3], a[i + 4]).get(a[i + 5])
        if x is None or y is None or x.shape != y.shape:
            print('missing 0')
        else:
            print('%d %d' % (np.abs(x - y).max(), (x > 0).sum()))
)";

// Page labels as pikepdf reads them, one per line ("-" without one).
const char* const kLabels = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for p in pdf.pages:
    print(p.label if p.label else '-')
)";

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string oneLine(std::string text) {
    text = trimmed(std::move(text));
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

// The program's texts over a user-data folder of the test's own, the document of the kind in a
// view that is current, and the palette page in a dialog as the palette holds it.
class DocSetup {
public:
    explicit DocSetup(const char* kind) : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        EXPECT_EQ(settingstest::runPython(kDocuments, {file.string(), kind}), "");
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Separations", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgSeparation(&run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~DocSetup() {
        DlgSeparation::SetDialogSeams(nullptr, nullptr);
        panel->ShowTool(false);
        dialog->Destroy();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // The document as it stands, saved under the name; qpdf finds nothing wrong in it.
    fs::path saved(const std::string& name) {
        const fs::path out = dir.path() / name;
        view->saveCopy(out);
        const auto check = fptest::runProgram({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << name << ": " << check.out;
        return out;
    }
    std::string members(const std::string& name) {
        return oneLine(settingstest::runPython(kSetMembers, {saved(name).string()}));
    }
    void click(int row, bool ctrl) {
        wxGrid* grid = panel->m_gridSeparations;
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 1, -1, -1, true,
                          wxKeyboardState(ctrl));
        grid->GetEventHandler()->ProcessEvent(event);
        const wxArrayInt rows = panel->selectedRows();
        grid->ClearSelection();
        for (int r : rows)
            grid->SelectRow(r, true);
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "in.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    wxDialog* dialog = nullptr;
    DlgSeparation* panel = nullptr;
};

// Per triple "pdf page plate" against another: the largest pixel difference and the inked
// pixels of the first, one result per comparison.
std::vector<std::pair<int, int>> plateDiffs(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"diff"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::istringstream in(settingstest::runPython(kPlates, argv));
    std::vector<std::pair<int, int>> out;
    std::string word;
    for (int most = 0, inked = 0; in >> word >> inked;) {
        most = word == "missing" ? 1000 : std::stoi(word);
        out.emplace_back(most, inked);
    }
    return out;
}

} // namespace

// Automatic joins single-plate pages that follow each other into one set; Regroup makes the
// selected rows one set. Each page's /Pages array then holds exactly the set's pages in order,
// whether the pages named their plate by /PlateColor alone or by a set of their own.
TEST(SeparationDocuments, AutomaticAndRegroupGiveEachPageTheMembersOfItsSet) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* kind;
        const char* before;
        std::vector<int> regroup; // rows selected for Regroup; empty: Automatic
        const char* after;
    };
    const Case cases[] = {
        {"plate",
         "plate Cyan|plate Magenta|plate Yellow|plate Black|-",
         {},
         "Cyan 1,2,3,4|Magenta 1,2,3,4|Yellow 1,2,3,4|Black 1,2,3,4|-"},
        // Grouping first gives every page that names its plate by /PlateColor a set of its own.
        {"plate",
         "plate Cyan|plate Magenta|plate Yellow|plate Black|-",
         {1, 2},
         "Cyan 1|Magenta 2,3|Yellow 2,3|Black 4|-"},
        {"single",
         "Cyan 1|Magenta 2|Yellow 3|Black 4",
         {},
         "Cyan 1,2,3,4|Magenta 1,2,3,4|Yellow 1,2,3,4|Black 1,2,3,4"},
        {"single",
         "Cyan 1|Magenta 2|Yellow 3|Black 4",
         {0, 2, 3},
         "Cyan 1,3,4|Magenta 2|Yellow 1,3,4|Black 1,3,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.regroup.empty() ? " automatic" : " regroup"));
        DocSetup s(c.kind);
        DlgSeparation* p = s.panel;
        EXPECT_EQ(s.members("before.pdf"), c.before);
        // Every page of one plate is a set of its own, so Automatic is offered.
        EXPECT_TRUE(p->m_btnAutomatic->IsEnabled());
        if (c.regroup.empty()) {
            fptest::clickButton(p->m_btnAutomatic);
        } else {
            bool first = true;
            for (int row : c.regroup) {
                s.click(row, !first);
                first = false;
            }
            ASSERT_TRUE(p->m_btnRegroup->IsEnabled());
            fptest::clickButton(p->m_btnRegroup);
        }
        EXPECT_EQ(s.members("after.pdf"), c.after);
    }
}

// Composite makes one page of each set whose tiffsep plates carry the set's plate names, each
// plate equal, pixel for pixel within one 8-bit step, to its separation page rendered alone
// (drawn in gray, so on that page's Black plate).
TEST(SeparationDocuments, EachCompositePlateIsItsSeparationPageRenderedAlone) {
    WINDOWTEST_NEED_HOST();
    DocSetup s("three");
    const fs::path before = s.saved("before.pdf");
    fptest::clickButton(s.panel->m_btnComposite);
    ASSERT_EQ(s.panel->m_gridSeparations->GetNumberRows(), 3);
    const fs::path composite = s.saved("composite.pdf");
    const char* const plates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    std::vector<std::string> args;
    for (int set = 0; set < 3; ++set) {
        const std::string page = std::to_string(set + 1);
        EXPECT_EQ(trimmed(settingstest::runPython(kPlates, {"inked", composite.string(), page})),
                  "Black Cyan Magenta Yellow")
            << "set " << page;
        for (int i = 0; i < 4; ++i)
            args.insert(args.end(), {composite.string(), page, plates[i], before.string(),
                                     std::to_string(4 * set + i + 1), "Black"});
    }
    const auto diffs = plateDiffs(args);
    ASSERT_EQ(diffs.size(), 12u);
    for (size_t i = 0; i < diffs.size(); ++i) {
        SCOPED_TRACE("set " + std::to_string(i / 4 + 1) + " " + plates[i % 4]);
        EXPECT_LE(diffs[i].first, 1);
        // The plate is not empty: the page's two rectangles, 100 x 60 points at 72 dpi.
        EXPECT_GE(diffs[i].second, 100 * 60);
    }
}

// Ghostscript's composite with spot inks: Separate gives one page per ink, labelled
// "set - name", printing on its own plate only; Composite then gives the two pages back, every
// plate within one 8-bit step of the page Ghostscript wrote.
TEST(SeparationDocuments, AGhostscriptCompositeSeparatesAndComesBackPlateForPlate) {
    WINDOWTEST_NEED_HOST();
    DocSetup s("gs");
    const fs::path original = s.saved("original.pdf");
    // tiffsep names the plate of "Sil/ver" "Sil%2Fver".
    const std::string inks[2] = {"Cyan Gold", "Black Gold Sil%2Fver"};
    for (int page = 0; page < 2; ++page)
        ASSERT_EQ(trimmed(settingstest::runPython(
                      kPlates, {"inked", original.string(), std::to_string(page + 1)})),
                  inks[page]);
    EXPECT_FALSE(s.panel->m_btnComposite->IsEnabled());
    ASSERT_TRUE(s.panel->m_btnReseparate->IsEnabled());
    fptest::clickButton(s.panel->m_btnReseparate);
    const fs::path separated = s.saved("separated.pdf");
    const std::string members = s.members("separated.pdf");
    const std::string labels = oneLine(settingstest::runPython(kLabels, {separated.string()}));
    EXPECT_EQ(labels, "1 - Cyan|1 - Gold|2 - Black|2 - Gold|2 - Sil/ver") << members;
    EXPECT_EQ(members, "Cyan 1,2|Gold 1,2|Black 3,4,5|Gold 3,4,5|Sil/ver 3,4,5");
    std::istringstream names(labels);
    int page = 0;
    for (std::string label; std::getline(names, label, '|');) {
        ++page;
        std::string ink = label.substr(label.rfind(' ') + 1);
        if (ink == "Sil/ver")
            ink = "Sil%2Fver";
        EXPECT_EQ(trimmed(settingstest::runPython(
                      kPlates, {"inked", separated.string(), std::to_string(page)})),
                  ink)
            << label;
    }
    ASSERT_TRUE(s.panel->m_btnComposite->IsEnabled());
    fptest::clickButton(s.panel->m_btnComposite);
    const fs::path again = s.saved("again.pdf");
    std::vector<std::string> args;
    const std::vector<std::vector<std::string>> plates = {
        {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
        {"Cyan", "Magenta", "Yellow", "Black", "Gold", "Sil%2Fver"}};
    for (int p = 0; p < 2; ++p)
        for (const std::string& plate : plates[static_cast<size_t>(p)])
            args.insert(args.end(), {again.string(), std::to_string(p + 1), plate,
                                     original.string(), std::to_string(p + 1), plate});
    const auto diffs = plateDiffs(args);
    ASSERT_EQ(diffs.size(), 11u);
    size_t i = 0;
    for (int p = 0; p < 2; ++p)
        for (const std::string& plate : plates[static_cast<size_t>(p)]) {
            SCOPED_TRACE("page " + std::to_string(p + 1) + " " + plate);
            EXPECT_LE(diffs[i++].first, 1);
        }
}

// A plate that three sets share, renamed through the colour dialog of one row: every page of
// that plate carries the new name afterwards, the other plates keep theirs.
TEST(SeparationDocuments, RenamingAPlateRenamesItOnEveryPageThatHasIt) {
    WINDOWTEST_NEED_HOST();
    DocSetup s("three");
    DlgSeparation::SetDialogSeams(nullptr, [](DialogChangeColor& d) {
        d.workColour().setName("Rubine");
        const double cmyk[4] = {0, 1, 0.3, 0};
        d.workColour().setCMYK(cmyk);
        return static_cast<int>(kResultOK);
    });
    s.click(5, false); // Magenta of the second set
    s.panel->EditSeparation();
    EXPECT_EQ(s.members("renamed.pdf"),
              "Cyan 1,2,3,4|Rubine 1,2,3,4|Yellow 1,2,3,4|Black 1,2,3,4|"
              "Cyan 5,6,7,8|Rubine 5,6,7,8|Yellow 5,6,7,8|Black 5,6,7,8|"
              "Cyan 9,10,11,12|Rubine 9,10,11,12|Yellow 9,10,11,12|Black 9,10,11,12");
}
