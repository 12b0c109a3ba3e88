// The spot-colour model's colour-table list operations on a colour pool of XML tables written
// by the test: duplicates get the first free "_<n>" and sit after their source, renames never
// replace a file and refuse names that are no plain file names, moves outside the list change
// nothing, and a pool below "Master Data" is never touched. The CFF2 export of the rows a
// dialog marks writes the page's die lines, and the plug-in's CFF2 import of that file gives
// them back where mutool trace shows them on the page.
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "settings/settings_fixture.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/cff2_import.h"
#include "toolui/color_table_list.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

FPStringTable* spotTablesEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// A colour table of two inks named `name`, written as XML into the folder.
void spotTablesWrite(const fs::path& folder, const std::string& file, const char* name) {
    fs::create_directories(folder);
    const std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"") + name +
        "\">\n<Color Name=\"Red 1\" CMYK=\"0 1 1 0\"/>\n<Color Name=\"Blue 2\" CMYK=\"1 1 0 0\"/>\n"
        "</ColorTable>\n";
    fptest::writeFile(folder / file, xml);
}

int spotTablesIndex(const char* fileName) {
    ColorBookList* list = GetColorTableList();
    for (int i = 0; list && i < list->count(); ++i)
        if (MatchesTableFileName(fileName, list->at(i)->fileName().c_str()))
            return i;
    return -1;
}

} // namespace

TEST(SpotDataTables, DuplicatesRenamesAndMovesWorkOnThePoolFiles) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    ReleaseColorTableList(ColorTableSettings::Discarded);
    const fs::path pool = settings.user() / "ColorTables";
    spotTablesWrite(pool, "Brand", "Brand");
    spotTablesWrite(pool, "Brand_1", "Brand one");
    SetColorPoolSetting(pool.c_str());
    ASSERT_EQ(fs::path(GetColorPoolFolder()), pool / "");
    SpotData model;
    const int brand = spotTablesIndex("Brand");
    ASSERT_GE(brand, 0);
    // Brand_1 is taken: the copies are Brand_2, then Brand_3, each right after Brand.
    ASSERT_TRUE(model.DuplicateTable(brand));
    EXPECT_TRUE(fs::exists(pool / "Brand_2.xml"));
    EXPECT_EQ(spotTablesIndex("Brand_2"), brand + 1);
    ASSERT_TRUE(model.DuplicateTable(brand));
    EXPECT_EQ(spotTablesIndex("Brand_3"), brand + 1);
    EXPECT_EQ(spotTablesIndex("Brand_2"), brand + 2);
    // The copy reads back with the source's inks (xmllint judges the file).
    const auto lint = fptest::runProgram({"xmllint", "--noout", (pool / "Brand_3.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    int status = -1;
    ColorBookFile copy((pool / "Brand_3.xml").c_str(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(copy.colorCount(), 2);
    // A rename onto an existing file or out of the pool fails and changes no file.
    const int b3 = spotTablesIndex("Brand_3");
    EXPECT_FALSE(model.RenameTable(b3, "Brand_1"));
    EXPECT_FALSE(model.RenameTable(b3, "../escaped"));
    EXPECT_FALSE(model.RenameTable(b3, "sub/dir"));
    EXPECT_TRUE(fs::exists(pool / "Brand_3.xml"));
    EXPECT_FALSE(fs::exists(settings.user() / "escaped"));
    EXPECT_TRUE(model.RenameTable(b3, "Renamed"));
    EXPECT_TRUE(fs::exists(pool / "Renamed"));
    EXPECT_FALSE(fs::exists(pool / "Brand_3.xml"));
    EXPECT_EQ(spotTablesIndex("Renamed"), b3);
    // Moves outside the list change nothing.
    const int count = GetColorTableList()->count();
    EXPECT_TRUE(model.MoveTable(-1, 0));
    EXPECT_TRUE(model.MoveTable(0, count));
    EXPECT_EQ(spotTablesIndex("Renamed"), b3);
    EXPECT_TRUE(model.MoveTable(b3, 0));
    EXPECT_EQ(spotTablesIndex("Renamed"), 0);
    // Delete removes the file and the entry.
    ASSERT_TRUE(model.DeleteTable(0));
    EXPECT_FALSE(fs::exists(pool / "Renamed"));
    EXPECT_EQ(spotTablesIndex("Renamed"), -1);
    ReleaseColorTableList(ColorTableSettings::Discarded);
}

TEST(SpotDataTables, APoolBelowMasterDataIsNeverTouched) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    ReleaseColorTableList(ColorTableSettings::Discarded);
    const fs::path pool = settings.user() / "Master Data" / "Tables";
    spotTablesWrite(pool, "Brand", "Brand");
    SetColorPoolSetting(pool.c_str());
    SpotData model;
    const int brand = spotTablesIndex("Brand");
    ASSERT_GE(brand, 0);
    EXPECT_FALSE(model.DuplicateTable(brand));
    EXPECT_FALSE(model.RenameTable(brand, "Other"));
    EXPECT_FALSE(model.DeleteTable(brand));
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(pool))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"Brand"}));
    ReleaseColorTableList(ColorTableSettings::Discarded);
}

TEST(SpotDataTables, TheCFF2ExportWritesTheMarkedDieLines) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "die.pdf";
    // A stroked rectangle in a die-line ink beside a cyan fill.
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {"Dl": ["CFF2-Creasing", [0, 1, 0, 0]]},
        "pages": [{"res": ["Dl"], "paint": [["cmyk", [1, 0, 0, 0], [50, 50, 100, 100]],
                  ["Dl", [1], [100, 200, 200, 100], "stroke"]]}]})"));
    HostView view(file);
    ToolRunContext run(spotTablesEnglish());
    fptest::MessageLines list;
    run.reportList = &list;
    SpotData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
    // Nothing marked: nothing written, the warning, and the folder remembered.
    const fs::path out = dir.path() / "out" / "die.cf2";
    fs::create_directories(out.parent_path());
    EXPECT_FALSE(model.ExportCFF2Page(out.c_str()));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(list.count("1 IDS_SPOT_CFF2_NOEXPORT"), 1) << list.all();
    EXPECT_EQ(fs::path(settingstest::Settings::value("CFF2_FOLDER")).parent_path(),
              out.parent_path());
    // The dialog marks the die-line row.
    SpotHandler* engine = model.engine();
    const int row = engine->findColor("CFF2-Creasing");
    ASSERT_GE(row, 0);
    engine->row(row)->added = true;
    ASSERT_TRUE(model.MarkCFF2Dielines());
    EXPECT_EQ(engine->rowColor(row)->getType(), kColorDieline);
    EXPECT_EQ(engine->rowColor(row)->getPurpose(), 101);
    ASSERT_TRUE(model.ExportCFF2Page(out.c_str())) << list.all();
    ASSERT_TRUE(fs::exists(out));
    const std::string text = fptest::readFile(out);
    // Four line records for the rectangle's sides.
    size_t lines = 0;
    for (size_t p = text.find("\nL,"); p != std::string::npos; p = text.find("\nL,", p + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << text;
    // The lines are those mutool trace strokes on the page, in millimetres within 0.01.
    const std::string compared = settingstest::runPython(R"PY(
import sys, re, subprocess
trace = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True, text=True).stdout
mm = lambda v: v * 25.4 / 72
traced, point, start = [], None, None
inside = False
for line in trace.splitlines():
    if '<stroke_path' in line:
        inside, point, start = True, None, None
    elif '</stroke_path' in line:
        inside = False
    elif inside:
        m = re.search(r'<(moveto|lineto|closepath)(?: x="([-\d.]+)" y="([-\d.]+)")?', line)
        if not m:
            continue
        if m.group(1) == 'closepath':
            if point and start and point != start:
                traced.append((point, start))
            point = start
            continue
        # Points are in the page's user space (the transform attribute maps them on).
        p = (mm(float(m.group(2))), mm(float(m.group(3))))
        if m.group(1) == 'moveto':
            start = p
        elif point:
            traced.append((point, p))
        point = p
written = []
for line in open(sys.argv[2]):
    f = line.strip().split(',')
    if f[0] == 'L':
        x1, y1, x2, y2 = map(float, f[4:8])
        written.append(((x1, y1), (x2, y2)))
def same(a, b):
    close = lambda p, q: abs(p[0] - q[0]) <= 0.01 and abs(p[1] - q[1]) <= 0.01
    return (close(a[0], b[0]) and close(a[1], b[1])) or (close(a[0], b[1]) and close(a[1], b[0]))
unmatched = [w for w in written if not any(same(w, t) for t in traced)]
print(len(traced), len(written), len(unmatched))
)PY",
                                                        {file.string(), out.string()});
    EXPECT_EQ(compared, "4 4 0\n") << compared << text;
    // The CFF2 table learnt the ink.
    EXPECT_NE(model.cff2Table()->find("CFF2-Creasing"), nullptr);
    model.DetachDocument();
}

namespace {

// The stroked straight segments of the first page in one ink, in millimetres of the page's
// own space (mutool trace's transform applied, its flip undone), "x1 y1 x2 y2" lines.
const char* const kSpotTracedLines = R"PY(
import sys, re, subprocess
trace = subprocess.run(['mutool', 'trace', sys.argv[1], '1'], capture_output=True,
                       text=True).stdout
mm = lambda v: v * 25.4 / 72
inks = [sys.argv[2]]
segments, point, start, inside, height, m = [], None, None, False, 0, None
def place(x, y):
    a, b, c, d, e, f = m
    return (mm(a * x + c * y + e), mm(height - (b * x + d * y + f)))
for line in trace.splitlines():
    page = re.search(r'<page number="\d+" mediabox="[-\d.]+ [-\d.]+ [-\d.]+ ([-\d.]+)"', line)
    if page:
        height = float(page.group(1))
    elif '<stroke_path' in line:
        space = re.search(r'colorspace="([^"]*)"', line).group(1)
        inside = inks is None or any(space.endswith(',' + i + ')') for i in inks)
        m = [float(v) for v in re.search(r'transform="([^"]*)"', line).group(1).split()]
        point, start = None, None
    elif '</stroke_path' in line:
        inside = False
    elif inside:
        g = re.search(r'<(moveto|lineto|closepath)(?: x="([-\d.]+)" y="([-\d.]+)")?', line)
        if not g:
            continue
        if g.group(1) == 'closepath':
            if point and start and point != start:
                segments.append((point, start))
            point = start
            continue
        p = place(float(g.group(2)), float(g.group(3)))
        if g.group(1) == 'moveto':
            start = p
        elif point:
            segments.append((point, p))
        point = p
for (x1, y1), (x2, y2) in segments:
    print('%.4f %.4f %.4f %.4f' % (x1, y1, x2, y2))
)PY";

std::vector<std::array<double, 4>> spotSegments(const std::string& text) {
    std::vector<std::array<double, 4>> out;
    std::istringstream in(text);
    std::array<double, 4> s{};
    while (in >> s[0] >> s[1] >> s[2] >> s[3])
        out.push_back(s);
    return out;
}

// Segments that no segment of the other list matches end to end (either way) within tol.
size_t spotUnmatched(const std::vector<std::array<double, 4>>& a,
                     const std::vector<std::array<double, 4>>& b, double dx, double dy,
                     double tol) {
    auto close = [&](double x, double y, double u, double v) {
        return std::fabs(x + dx - u) <= tol && std::fabs(y + dy - v) <= tol;
    };
    size_t missing = 0;
    for (const auto& s : a) {
        bool found = false;
        for (const auto& t : b)
            found = found || (close(s[0], s[1], t[0], t[1]) && close(s[2], s[3], t[2], t[3])) ||
                    (close(s[0], s[1], t[2], t[3]) && close(s[2], s[3], t[0], t[1]));
        missing += found ? 0 : 1;
    }
    return missing;
}

} // namespace

TEST(SpotDataTables, AnExportedCFF2FileOpensAgainWithTheSameDieLines) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    fptest::TempDir dir;
    const fs::path file = dir.path() / "die.pdf";
    // Two die-line inks: a creasing rectangle and diagonal, a cutting rectangle under a
    // transform; a cyan stroke and fill that are no die lines.
    ASSERT_TRUE(spottest::writePages(file, R"({"spaces": {"Dl": ["CFF2-Creasing", [0, 1, 0, 0]],
        "Ct": ["CFF2-Cutting", [0, 0, 0, 1]]},
        "pages": [{"res": ["Dl", "Ct"], "paint": [["cmyk", [1, 0, 0, 0], [50, 50, 100, 100]],
                  ["cmyk", [1, 0, 0, 0], [400, 600, 80, 60], "stroke"],
                  ["Dl", [1], [100, 200, 200, 100], "stroke"]],
        "raw": "/Dl CS 1 SCN 2 w 120.5 210.25 m 287.75 293.5 l S q 0.5 0 0 0.5 200 400 cm /Ct CS 1 SCN 1 w 10 10 300 150 re S 0 0 m 300 150 l S Q"}]})"));
    HostView view(file);
    ToolRunContext run(spotTablesEnglish());
    fptest::MessageLines list;
    run.reportList = &list;
    SpotData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view())) << list.all();
    SpotHandler* engine = model.engine();
    for (const char* ink : {"CFF2-Creasing", "CFF2-Cutting"}) {
        const int row = engine->findColor(ink);
        ASSERT_GE(row, 0) << ink;
        engine->row(row)->added = true;
    }
    ASSERT_TRUE(model.MarkCFF2Dielines());
    // Creasing as the dialog's second type (line type 2); cutting stays type 1.
    engine->rowColor(engine->findColor("CFF2-Creasing"))->setPurpose(102);
    const fs::path out = dir.path() / "die.cf2";
    ASSERT_TRUE(model.ExportCFF2Page(out.c_str())) << list.all();
    model.DetachDocument();
    const std::string text = fptest::readFile(out);
    // The plug-in's import (the host's conversion of ".cf2" files, its default line types 1
    // cutting and 2 creasing) makes a document again; its first page is the sheet.
    PDDoc imported = nullptr;
    ASSERT_TRUE(ConvertCFF2File(out.c_str(), &imported)) << text;
    const fs::path back = dir.path() / "back.pdf";
    ASPathName path = pdfPathFromCString(ASGetDefaultFileSys(), back.c_str());
    PDDocSave(imported, PDSaveFull, path, ASGetDefaultFileSys(), nullptr, nullptr);
    ASFileSysReleasePath(ASGetDefaultFileSys(), path);
    PDDocClose(imported);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", back.string()}).exitCode, 0);
    // The sheet starts where the file's lower left corner lies.
    double ll[2] = {0, 0};
    const size_t at = text.find("\nLL,");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at + 4, "%lf,%lf", &ll[0], &ll[1]), 2);
    struct Case {
        const char* ink;
        size_t segments;
    } cases[] = {{"CFF2-Creasing", 5}, {"CFF2-Cutting", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ink);
        const auto original =
            spotSegments(settingstest::runPython(kSpotTracedLines, {file.string(), c.ink}));
        const auto reopened =
            spotSegments(settingstest::runPython(kSpotTracedLines, {back.string(), c.ink}));
        EXPECT_EQ(original.size(), c.segments);
        EXPECT_EQ(reopened.size(), original.size()) << text;
        EXPECT_EQ(spotUnmatched(reopened, original, ll[0], ll[1], 0.01), 0u) << text;
        EXPECT_EQ(spotUnmatched(original, reopened, -ll[0], -ll[1], 0.01), 0u) << text;
    }
}
