// Test charts made through the colour-tables page, checked with tools of their own: pdftoppm's
// render at 72 dpi for the patches' columns, rows, centring and pages; Ghostscript's tiffsep on
// the press profile for the patch colours against transicc with the same profile and intent,
// and for charts that keep the spot colours, each patch on its own plate; pdftotext for the
// title and footer of every page.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/spot/dlg_spot_testchart.h"
#include "tools/spot/pnl_spot_table.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

constexpr double kChartMm = 72 / 25.4;

// Fourteen colours, Lab ones and CMYK ones in turn, so that a chart of three columns and four
// rows takes two pages: as the table's XML, and as lines "lab L a b" or "cmyk c m y k" for the
// readers.
struct ChartColour {
    std::string name;
    bool lab;
    double v[4];
};
std::vector<ChartColour> chartColours() {
    std::vector<ChartColour> out;
    for (int i = 0; i < 14; ++i) {
        ChartColour c{"Patch " + std::to_string(i + 1), i % 2 == 0, {}};
        if (c.lab) {
            c.v[0] = 35 + 4 * i;
            c.v[1] = 40 - 6 * i;
            c.v[2] = -30 + 5 * i;
        } else {
            c.v[0] = 0.05 * i;
            c.v[1] = 0.6 - 0.04 * i;
            c.v[2] = 0.07 * i;
            c.v[3] = 0.02 * i;
        }
        out.push_back(c);
    }
    return out;
}
std::string chartXml() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"Chart\">\n";
    for (const ChartColour& c : chartColours()) {
        char values[96];
        if (c.lab)
            std::snprintf(values, sizeof values, "Lab=\"%g %g %g\"", c.v[0], c.v[1], c.v[2]);
        else
            std::snprintf(values, sizeof values, "CMYK=\"%g %g %g %g\"", c.v[0], c.v[1], c.v[2],
                          c.v[3]);
        xml += "<Color Name=\"" + c.name + "\" " + values + "/>\n";
    }
    return xml + "</ColorTable>\n";
}
std::string chartValueLines() {
    std::string out;
    for (const ChartColour& c : chartColours()) {
        char line[96];
        if (c.lab)
            std::snprintf(line, sizeof line, "lab %g %g %g\n", c.v[0], c.v[1], c.v[2]);
        else
            std::snprintf(line, sizeof line, "cmyk %g %g %g %g\n", c.v[0], c.v[1], c.v[2], c.v[3]);
        out += line;
    }
    return out;
}

// The chart table in a pool of the test's own, the page bound to a document, and a chart made
// through the page's button at the path given.
class ChartSetup {
public:
    ChartSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
        spottest::installPressProfile();
        ReleaseColorTableList(ColorTableSettings::Discarded);
        const fs::path pool(GetColorPoolFolder());
        fs::create_directories(pool);
        fptest::writeFile(pool / "Chart", chartXml());
        ReleaseColorTableList(ColorTableSettings::Discarded);
        EXPECT_TRUE(settingstest::makeNumberedPages(job, 1));
        view = std::make_unique<settingstest::HostView>(job);
        attached = model.AttachDocument(&run, view->view());
        model.SetISISLayout(false);
        model.SetOpenTestChart(false);
        model.SetLengthUnit(0);
        model.SetPageWidth(210 * kChartMm);
        model.SetPageHeight(297 * kChartMm);
        model.SetPatchWidth(50 * kChartMm);
        model.SetPatchDistance(3 * kChartMm);
        model.SetNameOption(2);
        model.SetLabelSize(6);
    }
    ~ChartSetup() {
        PnlSpotTable::SetSeams(nullptr, nullptr);
        model.DetachDocument();
        view.reset();
        ReleaseColorTableList(ColorTableSettings::Discarded);
        WriteSettings();
    }
    // The chart of the table through the page's button and the chart dialog's Save As.
    bool make(const fs::path& chart) {
        auto* dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Colour tables");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* page = new PnlSpotTable(dialog, &model);
        sizer->Add(page, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
        page->EnterPage();
        page->ClickRow(0, ControlKey::Up, ShiftKey::Up);
        PnlSpotTable::SetSeams(nullptr, [&](DlgSpotTestchart& d) {
            DialogWxFile::SetAnswerSeam([&](wxDialog&) {
                DialogWxFile::Answer a;
                a.result = wxID_OK;
                a.paths.push_back(chart.wstring());
                return a;
            });
            fptest::clickButton(d.m_btnSaveAs);
            DialogWxFile::SetAnswerSeam(nullptr);
            return d.GetReturnCode();
        });
        int messages = 0;
        KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg&) {
            ++messages;
            return 5100;
        });
        fptest::clickButton(page->m_btnChart);
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        page->LeavePage();
        dialog->Destroy();
        fptest::pumpWindows();
        return messages == 0 && fs::exists(chart);
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fs::path job = user_.path() / "job.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{GetStringTable()};
    SpotData model;
    bool attached = false;
};

std::string pressProfile() {
    return (fptest::binaryDir() / "plug_ins/profiles/press/ECI Offset 2009/ISOcoated_v2_eci.icc")
        .string();
}

// The chart's geometry the way the layout gives it, and a Python reader of pdftoppm's render
// (72 dpi: a pixel a point) that finds each patch's edges on lines just inside its left and top
// edges (the labels, centred above the patches, stay off those lines).
struct ChartGeometry {
    double width, height, size, gap, text, left, top;
    int columns, rows, pages, rowsPerPage;

    ChartGeometry(const SpotData& model, int patches) {
        width = model.GetPageWidth();
        height = model.GetPageHeight();
        size = model.GetPatchWidth();
        gap = model.GetPatchDistance();
        text = model.GetLabelSize();
        columns = static_cast<int>((width - 3 * gap) / (size + gap));
        rows = static_cast<int>((text + height + gap - 30 * kChartMm) / (size + gap + text));
        pages = (patches + columns * rows - 1) / (columns * rows);
        // The rows are shared out evenly over the pages; the last takes what is left.
        const int allRows = (patches + columns - 1) / columns;
        rowsPerPage = (allRows + pages - 1) / pages;
        left = (width - columns * size - (columns - 1) * gap) / 2;
        top = 20 * kChartMm + text;
    }
    std::vector<std::string> args() const {
        std::vector<std::string> out;
        for (double v : {width, height, size, gap, text, left, top})
            out.push_back(std::to_string(v));
        for (int v : {columns, rowsPerPage})
            out.push_back(std::to_string(v));
        return out;
    }
};

const char* const kChartReader = R"(
import sys, os, glob, subprocess, tempfile
import numpy as np
from PIL import Image
chart, patches = sys.argv[1], int(sys.argv[2])
width, height, size, gap, text, left, top = map(float, sys.argv[3:10])
cols, per_page = int(sys.argv[10]), int(sys.argv[11])
d = tempfile.mkdtemp()
subprocess.run(['pdftoppm', '-r', '72', '-png', chart, os.path.join(d, 'r')], check=True)
pages = sorted(glob.glob(os.path.join(d, 'r-*.png')))
def runs(line):
    ink = np.concatenate(([False], line < 250, [False]))
    edges = np.flatnonzero(np.diff(ink.astype(int)))
    return [(s, e) for s, e in zip(edges[::2], edges[1::2]) if e - s > 5]
bad, centres, patch = [], [], 0
for p, f in enumerate(pages):
    a = np.asarray(Image.open(f).convert('L')).astype(int)
    # Inside the dashed frame along the page's edges.
    inner = a[10:-10, 10:-10]
    on_page = min(cols * per_page, patches - patch)
    for r in range((on_page + cols - 1) // cols):
        y0 = top + r * (size + gap + text)
        n = min(cols, on_page - r * cols)
        found = runs(inner[int(round(y0 + 2)) - 10])
        want = [(left + c * (size + gap), left + c * (size + gap) + size) for c in range(n)]
        if len(found) != n or any(abs(s + 10 - ws) > 1 or abs(e + 10 - we) > 1
                                  for (s, e), (ws, we) in zip(found, want)):
            bad.append('page %d row %d: %s' % (p + 1, r, [(s + 10, e + 10) for s, e in found]))
        for c in range(n):
            x = left + c * (size + gap)
            col = [(s + 10, e + 10) for s, e in runs(inner[:, int(round(x + 2)) - 10])]
            if not any(abs(s - y0) <= 1 and abs(e - y0 - size) <= 1 for s, e in col):
                bad.append('page %d row %d column %d: %s' % (p + 1, r, c, col))
            centres.append((p, int(round(x + size / 2)), int(round(y0 + size / 2))))
            patch += 1
    # Nothing below the page's last row but the frame and the footer.
    last = top + ((on_page + cols - 1) // cols) * (size + gap + text)
    if (inner[int(last) - 10 + 2:int(height - 30 * 72 / 25.4) - 10] < 250).any():
        bad.append('page %d: ink below the last row' % (p + 1))
print('pages', len(pages))
print('patches', patch)
print('bad', bad)
)";

// The reader, then the test's own lines, which find the press profile and the table's values
// as the arguments 12 and 13.
std::string chartRender(const fs::path& chart, int patches, const ChartGeometry& g,
                        const std::string& tail) {
    std::vector<std::string> args = {chart.string(), std::to_string(patches)};
    for (const std::string& a : g.args())
        args.push_back(a);
    args.push_back(pressProfile());
    args.push_back(chartValueLines());
    return settingstest::runPython(std::string(kChartReader) + tail, args);
}

} // namespace

// Three columns of 50 mm patches with 3 mm between them fit on A4, four rows with the 6 pt
// labels: fourteen patches take two pages, shared out as three rows and two. Every patch lies
// where the layout puts it, the rows centred as a block of the page's columns; Lab patches print
// on the press plates (tiffsep) as transicc converts their Lab values with the press profile and
// the same intent and black point compensation, CMYK patches with their own values, each within
// one 8-bit step; each page has the title, and the footer with its page number, the paper and
// the page's patch count.
TEST(SpotChart, PatchesLieWhereTheLayoutPutsThemInTheColoursOfTheTable) {
    WINDOWTEST_NEED_HOST();
    ChartSetup s;
    ASSERT_TRUE(s.attached);
    const fs::path chart = s.user_.path() / "chart.pdf";
    ASSERT_TRUE(s.make(chart));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", chart.string()}).exitCode, 0);
    const ChartGeometry g(s.model, 14);
    ASSERT_NEAR(g.size, 50 * kChartMm, 0.01);
    ASSERT_EQ(g.columns, 3);
    ASSERT_EQ(g.rows, 4);
    ASSERT_EQ(g.pages, 2);
    ASSERT_EQ(g.rowsPerPage, 3);
    const std::string out = chartRender(chart, 14, g, R"(
profile = sys.argv[12]
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r72',
                '-dRenderIntent=1', '-dBlackPtComp=1', '-sOutputICCProfile=' + profile,
                '-sDefaultCMYKProfile=' + profile,
                '-sOutputFile=' + os.path.join(d, 'p%d.tif'), chart], check=True)
plates = [[255 - np.asarray(Image.open(os.path.join(d, 'p%d(%s).tif' % (p + 1, ink)))).astype(int)
           for ink in ('Cyan', 'Magenta', 'Yellow', 'Black')] for p in range(len(pages))]
labs = [l.split() for l in sys.argv[13].splitlines()]
lab_in = '\n'.join(' '.join(l[1:]) for l in labs if l[0] == 'lab') + '\n'
conv = subprocess.run(['transicc', '-n', '-t1', '-b', '-i', '*Lab', '-o', profile], input=lab_in,
                      capture_output=True, text=True, check=True).stdout.split('\n')
conv = [[float(v) for v in l.split()] for l in conv if l.strip()]
far = []
k = 0
for i, (p, x, y) in enumerate(centres):
    got = [plates[p][c][y, x] for c in range(4)]
    if labs[i][0] == 'lab':
        want = [round(v * 2.55) for v in conv[k]]
        k += 1
    else:
        want = [round(float(v) * 255) for v in labs[i][1:]]
    if any(abs(a - b) > 1 for a, b in zip(got, want)):
        far.append('patch %d: %s want %s' % (i + 1, got, want))
print('far', far)
)");
    EXPECT_NE(out.find("pages 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("patches 14\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bad []\n"), std::string::npos) << out;
    EXPECT_NE(out.find("far []\n"), std::string::npos) << out;
    // The title and footer of each page: page, pages, the paper in mm, the page's patches.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::string text =
            fptest::runProgram({"pdftotext", "-layout", "-f", std::to_string(page), "-l",
                                std::to_string(page), chart.string(), "-"})
                .out;
        EXPECT_NE(text.find("Tovanex Testchart - Chart"), std::string::npos) << text;
        const std::string footer =
            std::to_string(page) + "/2 210.0 x 297.0 mm #" + (page == 1 ? "9" : "5");
        EXPECT_NE(text.find(footer), std::string::npos) << footer << "\n" << text;
    }
}

// A chart whose file name asks for the spot colours to be kept paints each patch with its own
// colour: tiffsep gives a plate named by each colour of the page, full ink in its own patch and
// none in any other, and the press plates stay empty in every patch. The layout is the same.
TEST(SpotChart, KeptSpotColoursLieOnTheirOwnPlates) {
    WINDOWTEST_NEED_HOST();
    ChartSetup s;
    ASSERT_TRUE(s.attached);
    const fs::path chart = s.user_.path() / "KeepSpot_Chart.pdf";
    ASSERT_TRUE(s.make(chart));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", chart.string()}).exitCode, 0);
    const ChartGeometry g(s.model, 14);
    const std::string out = chartRender(chart, 14, g, R"(
names = ['Patch %d' % (i + 1) for i in range(patches)]
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r72',
                '-sOutputFile=' + os.path.join(d, 'p%d.tif'), chart], check=True)
wrong = []
for i, (p, x, y) in enumerate(centres):
    for f in sorted(glob.glob(os.path.join(d, 'p%d(*).tif' % (p + 1)))):
        ink = f[f.index('(') + 1:f.rindex(')')]
        v = 255 - int(np.asarray(Image.open(f))[y, x])
        want = 255 if ink == names[i] else 0
        if abs(v - want) > 1:
            wrong.append('patch %d on %s: %d' % (i + 1, ink, v))
# Every colour of a page has its plate there.
for p in range(len(pages)):
    on = [names[i] for i, c in enumerate(centres) if c[0] == p]
    have = [f[f.index('(') + 1:f.rindex(')')] for f in glob.glob(os.path.join(d, 'p%d(*).tif' % (p + 1)))]
    missing = [n for n in on if n not in have]
    if missing:
        wrong.append('page %d lacks %s' % (p + 1, missing))
print('wrong', wrong)
)");
    EXPECT_NE(out.find("pages 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bad []\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wrong []\n"), std::string::npos) << out;
}

// The chart reader's layout through the page, on one page of one row of 10 mm patches: beside
// the chart a CGATS file that a small reader parses to one row per patch, in the chart's order,
// with the patch's press values and Lab: a Lab colour's own Lab and the press values transicc
// gives for it with the press profile; a CMYK colour's own values and the Lab transicc gives for
// them. On tiffsep's press plates each patch carries the file's values; the positioning bar and
// the two diamonds lie where the chart definition puts them.
TEST(SpotChart, TheChartReadersFilesHoldOneRowPerPatch) {
    WINDOWTEST_NEED_HOST();
    ChartSetup s;
    ASSERT_TRUE(s.attached);
    s.model.SetISISLayout(true);
    s.model.SetPatchWidth(10 * kChartMm);
    const fs::path chart = s.user_.path() / "reader.pdf";
    ASSERT_TRUE(s.make(chart));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", chart.string()}).exitCode, 0);
    ASSERT_TRUE(fs::exists(s.user_.path() / "reader.txt"));
    ASSERT_TRUE(fs::exists(s.user_.path() / "reader.ini"));
    const std::string out =
        settingstest::runPython(R"(
import sys, os, shlex, subprocess, tempfile
import numpy as np
from PIL import Image
chart, cgats, profile, values = sys.argv[1:5]
lines = open(cgats, encoding='latin-1').read().splitlines()
fields = lines[lines.index('BEGIN_DATA_FORMAT') + 1].split()
rows = [dict(zip(fields, shlex.split(l)))
        for l in lines[lines.index('BEGIN_DATA') + 1:lines.index('END_DATA')]]
sets = int([l.split()[1] for l in lines if l.startswith('NUMBER_OF_SETS')][0])
table = [l.split() for l in values.splitlines()]
print('rows', len(rows), 'sets', sets, 'table', len(table))
def transicc(args, text):
    out = subprocess.run(['transicc', '-n'] + args, input=text, capture_output=True, text=True,
                         check=True).stdout
    return [[float(v) for v in l.split()] for l in out.splitlines() if l.strip()]
labs = [t for t in table if t[0] == 'lab']
cmyks = [t for t in table if t[0] == 'cmyk']
to_cmyk = transicc(['-t1', '-i', '*Lab', '-o', profile], ''.join(' '.join(t[1:]) + '\n' for t in labs))
to_lab = transicc(['-t1', '-i', profile, '-o', '*Lab'],
                  ''.join(' '.join(str(float(v) * 100) for v in t[1:]) + '\n' for t in cmyks))
far = []
nl = nc = 0
for i, (r, t) in enumerate(zip(rows, table)):
    pc = [float(r['PC4_%d' % k]) for k in range(1, 5)]
    lab = [float(r[k]) for k in ('LAB_L', 'LAB_A', 'LAB_B')]
    if r['COLOR_NAME'].replace('_', ' ') != 'Patch %d' % (i + 1):
        far.append('row %d named %s' % (i + 1, r['COLOR_NAME']))
    if t[0] == 'lab':
        want_pc, want_lab = to_cmyk[nl], [float(v) for v in t[1:]]
        nl += 1
    else:
        want_pc, want_lab = [float(v) * 100 for v in t[1:]], to_lab[nc]
        nc += 1
    if max(abs(a - b) for a, b in zip(pc, want_pc)) > 0.4:
        far.append('row %d press %s want %s' % (i + 1, pc, want_pc))
    if np.linalg.norm(np.subtract(lab, want_lab)) > 0.5:
        far.append('row %d Lab %s want %s' % (i + 1, lab, want_lab))
print('far', far)
# The plates: patch k of the single row at 11.5 mm + (k + 1/2) patches, 48.5 mm + half a patch
# from the top; the bar from 32.5 to 38.5 mm; diamonds at 6 mm and beyond the last column.
mm = 72 / 25.4
d = tempfile.mkdtemp()
subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r72',
                '-dRenderIntent=1', '-dBlackPtComp=0', '-sOutputICCProfile=' + profile,
                '-sDefaultCMYKProfile=' + profile,
                '-sOutputFile=' + os.path.join(d, 'p.tif'), chart], check=True)
plates = [255 - np.asarray(Image.open(os.path.join(d, 'p(%s).tif' % ink))).astype(int)
          for ink in ('Cyan', 'Magenta', 'Yellow', 'Black')]
size = 10 * mm
y = int(round(48.5 * mm + size / 2))
off = []
for k, r in enumerate(rows):
    x = int(round(11.5 * mm + (k + 0.5) * size))
    got = [plates[c][y, x] for c in range(4)]
    want = [round(float(r['PC4_%d' % c]) * 2.55) for c in range(1, 5)]
    if any(abs(a - b) > 1 for a, b in zip(got, want)):
        off.append('patch %d: %s want %s' % (k + 1, got, want))
cols = int([l.split('=')[1] for l in open(chart[:-4] + '.ini').read().splitlines()
            if l.startswith('ISIS_PATCH_COLUMNS')][0])
black = plates[3]
marks = [black[int(35.5 * mm), int(11.5 * mm + cols * size / 2)],
         black[y, int(6 * mm)], black[y, int(round(cols * size + 17 * mm))],
         black[int(30 * mm), int(11.5 * mm + cols * size / 2)]]
print('off', off)
print('marks', ' '.join(str(m) for m in marks))
)",
                                {chart.string(), (s.user_.path() / "reader.txt").string(),
                                 pressProfile(), chartValueLines()});
    EXPECT_NE(out.find("rows 14 sets 14 table 14\n"), std::string::npos) << out;
    EXPECT_NE(out.find("far []\n"), std::string::npos) << out;
    EXPECT_NE(out.find("off []\n"), std::string::npos) << out;
    // Bar, left and right diamond full black; above the bar nothing.
    EXPECT_NE(out.find("marks 255 255 255 0\n"), std::string::npos) << out;
}
