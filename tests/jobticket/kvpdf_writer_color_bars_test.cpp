// Colour bars and colour pickers: the patches mutool trace reports (support/mark_trace.py
// --color: slot, colour and tint), the labels pdftotext -bbox places (centred in their slot),
// the pages surfaces share, and the plates Ghostscript's tiffsep inks.
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "jobticket/support/plates.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Writes colour bars and pickers with KvPDF_Writer and judges them by what external programs
// report about the finished PDF. The fixture's result function builds an imposition record with
// one sheet per front colour list; the writer creates the file from it and enters page numbers in
// the same record. traceFills turns the traced drawing into pages and fills, which expectPatches
// compares with a table of slots. Positions are counted in slots of width kW, so slot n starts at
// n * kW from the left edge.
constexpr double kW = 14.173228346456694;
// Height of a bar page; a patch covers kH - 8.6 of it, about 14.08.
constexpr double kH = 22.677165354330707;

struct Fill {
    std::string space;
    double box[4];
    double tint;
};
struct TracedPage {
    double w = 0, h = 0;
    std::vector<Fill> fills;
};

// Reads lines of the form "page n w h" and "fill width space x0 y0 x1 y1 colour" and skips the
// rest. A fill belongs to the latest page line before it, so the order of the output matters. A
// page without fills stays in the result with an empty list.
std::vector<TracedPage> traceFills(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/mark_trace.py").string(), "--color",
         file.string()});
    // A failed run is reported here but does not stop the test, so callers that index into the
    // result assert the page count first.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<TracedPage> pages;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string word;
        l >> word;
        if (word == "page") {
            int n;
            TracedPage p;
            l >> n >> p.w >> p.h;
            pages.push_back(p);
        } else if (word == "fill" && !pages.empty()) {
            Fill f;
            double width;
            std::string colour;
            // Fields are split at white space, so the script has to give the name of the colour
            // space as one word.
            l >> width >> f.space >> f.box[0] >> f.box[1] >> f.box[2] >> f.box[3] >> colour;
            // The text up to the first comma counts, so 0.8,0,0 gives 0.8; without a comma the
            // whole word is used. std::stod throws if the word does not start with a number.
            f.tint = std::stod(colour.substr(0, colour.find(',')));
            pages.back().fills.push_back(f);
        }
    }
    return pages;
}

// What a patch should be: its slot from the page's left edge, its ink and tint.
struct Slot {
    double slot;
    const char* ink;
    double tint;
};

// Compares in drawing order, one fill per slot. The left edge must be slot * width, so slot 3 of a
// bar lies at 42.52. A slot number may lie beyond the page, because the page width plays no part
// here.
void expectPatches(const TracedPage& page, const std::vector<Slot>& slots, double y1 = 0,
                   double height = kH - 8.6, double width = kW) {
    // Stops before an index could run past the shorter list. ASSERT leaves this helper but not the
    // calling test, which goes on with its next row.
    ASSERT_EQ(page.fills.size(), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(i);
        const Fill& f = page.fills[i];
        EXPECT_NE(f.space.find(slots[i].ink), std::string::npos) << f.space;
        EXPECT_NEAR(f.tint, slots[i].tint, 1e-3);
        EXPECT_NEAR(f.box[0], slots[i].slot * width, 0.02);
        EXPECT_NEAR(f.box[2] - f.box[0], width, 0.02);
        EXPECT_NEAR(f.box[1], y1, 0.02);
        EXPECT_NEAR(f.box[3] - f.box[1], height, 0.02);
    }
}

// A colorant given by name alone gets the component count -1; one with values gets their number,
// which is 4 for Gold.
ImpoColorant colour(const wchar_t* name, std::vector<double> values = {}) {
    ImpoColorant c;
    c.name = name;
    for (std::size_t i = 0; i < values.size(); ++i)
        c.colorValues[i] = values[i];
    c.componentCount = values.empty() ? -1 : static_cast<int32_t>(values.size());
    return c;
}

const ImpoColorant kGold = colour(L"Gold", {0, 0.2, 0.8, 0.1});
const ImpoColorant kSilver = colour(L"Silver", {0, 0, 0, 0.3});

std::vector<ImpoColorant> cmyk() {
    return {colour(L"Cyan"), colour(L"Magenta"), colour(L"Yellow"), colour(L"Black")};
}

// The page numbers start at -7, which no page of these files has, so an object the writer did not
// touch stays recognisable. Kind 5 is the one the bar call numbers and kind 7 the one the picker
// call numbers.
PlacedObjectRec bar(int32_t subKind) {
    PlacedObjectRec o;
    o.markFlag = 1;
    o.Details.markKind = subKind;
    o.Details.pageInFile = o.Details.secondPage = -7;
    return o;
}

class ColorBars : public testing::Test {
protected:
    void SetUp() override { costest::bindHost(); }
    ImpoFileRef record(const std::string& name) {
        ImpoFileRef r;
        r.localPath = OSPath((dir_.path() / name).wstring());
        return r;
    }
    fs::path path(const ImpoFileRef& r) { return fs::path(r.localPath.getPath()); }

    // One sheet a front colour list; the inner area is length points wide.
    static ImpoOutputRec result(const std::vector<std::vector<ImpoColorant>>& fronts,
                                double length = 400, int32_t sides = 1) {
        ImpoOutputRec out;
        out.sheetCount = static_cast<int32_t>(fronts.size());
        out.sidesCode = sides;
        ImpoSignatureRec sig;
        sig.numSheets = out.sheetCount;
        for (const auto& list : fronts) {
            ImpoSheetRec s;
            s.Front.vColorants = list;
            // Both sides get the same area. Its length sets the page width of a density strip and
            // of a picker, while plain bars go by their number of colours.
            const double area[4] = {0, 0, length, 300};
            std::copy(area, area + 4, s.Front.printableArea);
            std::copy(area, area + 4, s.Back.printableArea);
            // The bar is object 0 and the picker object 1; tests rely on these positions when they
            // look at pageInFile.
            s.Front.vPlacedObjects = {bar(5), bar(7)};
            s.Back.vPlacedObjects = {bar(5), bar(7)};
            // The job's list is the union of the fronts by name, in order of first use: CMYK
            // followed by Magenta and Gold gives Cyan, Magenta, Yellow, Black, Gold.
            for (const ImpoColorant& c : list)
                if (std::none_of(out.vColorants.begin(), out.vColorants.end(),
                                 [&](const ImpoColorant& k) { return k.name == c.name; }))
                    out.vColorants.push_back(c);
            // The vector takes a copy, so the sheet has to be complete at this point; later
            // changes must go through the returned record.
            sig.vSheets.push_back(s);
        }
        out.PrintLayout.vSignatures.push_back(sig);
        return out;
    }

    // type lands in the strip's own name and name in that of its Bar. The tests get the long
    // density row from dstrip with ZUD_DensityStrip, but a plain bar from an empty type with the
    // same Bar name.
    static ColorBarParams strip(const wchar_t* type, const wchar_t* name) {
        ColorBarParams p;
        p.name = type;
        p.Bar.name = name;
        return p;
    }

    std::vector<TracedPage>
    writeBar(ImpoOutputRec& out, const ColorBarParams& p,
             KvPDF_Writer::BackSide backSide = KvPDF_Writer::BackSide::Own) {
        // The same file name is used for each bar, so a test has to finish with one bar before it
        // writes the next.
        ImpoFileRef r = record("bar.pdf");
        EXPECT_TRUE(writer_.CreateVariableColorBar(&r, out, p, backSide, JobDataRec()));
        // qpdf exits with a non-zero code for warnings as well as errors, so a file it merely
        // complains about fails too.
        EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
        last_ = path(r);
        return traceFills(last_);
    }

    fptest::TempDir dir_;
    KvPDF_Writer writer_;
    fs::path last_;
};

} // namespace

// A plain page is as wide as the four process slots plus one per spot: 4, 6 and 5 slots in these
// rows. Missing process colours keep their slots, so Magenta stays in slot 1 and Gold in slot 4.
// The 0.8 tints of the plain bars lie beyond the right edge of the page. The density strip takes
// its width from the inner area instead, 16 slots here, yet draws 20 patches.
TEST_F(ColorBars, PatchRowsOfPlainBarsAndDensityStrips) {
    struct Case {
        const char* what;
        std::vector<ImpoColorant> colours;
        ColorBarParams strip;
        double length;
        double pageWidth;
        std::vector<Slot> slots;
    } cases[] = {
        {"plain", cmyk(), strip(L"", L"ZUD_DensityStrip"), 400, 4 * kW,
         {{0, "Cyan", 1}, {1, "Magenta", 1}, {2, "Yellow", 1}, {3, "Black", 1},
          {4, "Cyan", 0.8}, {5, "Magenta", 0.8}, {6, "Yellow", 0.8}}},
        {"density", cmyk(), strip(L"dstrip", L"ZUD_DensityStrip"), 16 * kW, 16 * kW,
         {{0, "Cyan", 1},     {1, "Magenta", 1},  {2, "Yellow", 1},   {3, "Black", 1},
          {4, "Cyan", 0.8},   {5, "Magenta", 0.8}, {6, "Yellow", 0.8}, {7, "Cyan", 1},
          {8, "Magenta", 1},  {9, "Yellow", 1},   {10, "Black", 1},   {11, "Black", 0.8},
          {12, "Cyan", 0.8},  {13, "Cyan", 1},    {14, "Magenta", 1}, {15, "Yellow", 1},
          {16, "Black", 1},   {17, "Magenta", 0.8}, {18, "Yellow", 0.8}, {19, "Black", 0.8}}},
        {"two spots",
         {colour(L"Cyan"), colour(L"Magenta"), colour(L"Yellow"), colour(L"Black"), kGold,
          kSilver},
         strip(L"", L"Other"), 400, 6 * kW,
         {{0, "Cyan", 1}, {1, "Magenta", 1}, {2, "Yellow", 1}, {3, "Black", 1},
          {4, "Gold", 1}, {5, "Silver", 1}, {6, "Cyan", 0.8}}},
        {"magenta and a spot", {colour(L"Magenta"), kGold}, strip(L"", L""), 400, 5 * kW,
         {{1, "Magenta", 1}, {4, "Gold", 1}, {5, "Magenta", 0.8}, {6, "Magenta", 0.8}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpoOutputRec out = result({c.colours}, c.length);
        const std::vector<TracedPage> pages = writeBar(out, c.strip);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].w, c.pageWidth, 0.02);
        EXPECT_NEAR(pages[0].h, kH, 0.02);
        expectPatches(pages[0], c.slots);
    }
}

TEST_F(ColorBars, ABlackOnlySurfaceGetsARampOfTints) {
    ImpoOutputRec out = result({{colour(L"Black")}}, 25 * kW);
    const std::vector<TracedPage> pages = writeBar(out, strip(L"dstrip", L"ZUD_DensityStrip"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].w, 25 * kW, 0.02);
    // Percentages in slot order. Solid patches stand between the tints, and the ramp starts again
    // with 10 at slots 12 and 24.
    const double ramp[] = {10, 20, 30, 100, 40, 50, 60, 70, 80, 90, 100, 100, 10,
                           20, 30, 40, 100, 50, 60, 70, 80, 90, 100, 100, 10};
    std::vector<Slot> slots;
    for (int i = 0; i < 25; ++i)
        slots.push_back({static_cast<double>(i), "Black", ramp[i] / 100});
    expectPatches(pages[0], slots);
}

TEST_F(ColorBars, LabelsAreCentredInTheirSlots) {
    ImpoOutputRec out = result({{colour(L"Cyan"), colour(L"Black"), kGold}});
    // Called for the file it leaves in last_, which the text script reads next; the traced fills
    // are not needed.
    writeBar(out, strip(L"", L""));
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/text_boxes.py").string(),
         last_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Slots: C, -, -, K, Gold (X), then C80 and K80 in slots 5 and 6 (beyond the page).
    struct Label {
        const char* text;
        int slot;
        double baseline;
    } labels[] = {{"C", 0, 15.4}, {"100", 0, 18.4}, {"K", 3, 15.4}, {"100", 3, 18.4},
                  {"X", 4, 15.4}, {"100", 4, 18.4}};
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::vector<std::string>> words;
    while (std::getline(in, line))
        if (line.rfind("word ", 0) == 0) {
            std::istringstream l(line.substr(5));
            std::vector<std::string> w(5);
            l >> w[0] >> w[1] >> w[2] >> w[3] >> w[4];
            words.push_back(w);
        }
    for (const Label& label : labels) {
        SCOPED_TRACE(label.text + std::to_string(label.slot));
        bool found = false;
        for (const auto& w : words) {
            const double x1 = std::stod(w[0]), x2 = std::stod(w[2]);
            const double centre = (x1 + x2) / 2;
            // The same 100 stands under several letters, so the text alone does not identify a
            // label. Its centre must lie within 0.1 of the slot's middle, which is 3.5 * kW =
            // 49.61 for slot 3, and its box must overlap the band from the baseline to 2.83 beyond
            // it.
            if (w[4] == label.text && std::fabs(centre - (label.slot + 0.5) * kW) < 0.1 &&
                std::stod(w[1]) < label.baseline + 2.83 && std::stod(w[3]) > label.baseline)
                found = true;
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ColorBars, SurfacesOfEqualColoursShareAPage) {
    ImpoOutputRec out = result({cmyk(), {colour(L"Magenta"), kGold}, cmyk(), {}});
    const std::vector<TracedPage> pages = writeBar(out, strip(L"", L""));
    // CMYK, Magenta + Gold, then the empty fourth front drawn as the four process colours.
    ASSERT_EQ(pages.size(), 2u);
    const auto& sheets = out.PrintLayout.vSignatures[0].vSheets;
    // Sheets 0 and 2 have equal lists and share page 0. Sheet 3 joins them, since drawing an empty
    // front as the process colours gives the same page.
    const int32_t expected[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[0].Details.pageInFile, expected[i]) << i;
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[0].Details.secondPage, expected[i]) << i;
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[1].Details.pageInFile, -7)
            << "a picker keeps its page";
    }
    // The process colours stand in for the drawing alone; the record's empty list must not be
    // filled with them.
    EXPECT_TRUE(sheets[3].Front.vColorants.empty());
}

TEST_F(ColorBars, BackOnFrontGivesAnEmptyFrontItsEmptyPageAndTheSecondBarTheBack) {
    ImpoOutputRec out = result({{}});
    // A reference into the record, so the changes below reach the writer and its page numbers can
    // be read back through it.
    ImpoSheetRec& sheet = out.PrintLayout.vSignatures[0].vSheets[0];
    // Two bars and no picker: with OnFront the first bar shows the front's colours and the second
    // those of the back.
    sheet.Front.vPlacedObjects = {bar(5), bar(5)};
    sheet.Back.vColorants = {colour(L"Black"), kGold};
    const std::vector<TracedPage> pages =
        writeBar(out, strip(L"", L""), KvPDF_Writer::BackSide::OnFront);
    ASSERT_EQ(pages.size(), 2u);
    // With BackSide::Own an empty front is drawn in the process colours; here it gets a page
    // without a single patch.
    EXPECT_TRUE(pages[0].fills.empty());
    EXPECT_EQ(sheet.Front.vPlacedObjects[0].Details.pageInFile, 0);
    EXPECT_EQ(sheet.Front.vPlacedObjects[1].Details.pageInFile, 1);
    EXPECT_EQ(sheet.Back.vPlacedObjects[0].Details.pageInFile, 1);
    EXPECT_TRUE(sheet.Front.vColorants.empty());
}

// Looks at the separated plates, since a patch in the right place could still ink the wrong one.
// The count comes first in both checks, so a plate that is missing fails as blank too: blank means
// present but without ink.
TEST_F(ColorBars, EachPatchInksItsOwnPlate) {
    struct Case {
        std::vector<ImpoColorant> colours;
        std::vector<std::string> inked, blank;
    } cases[] = {
        {{colour(L"Magenta"), kGold}, {"Magenta", "Gold"}, {"Cyan", "Yellow", "Black"}},
        {{colour(L"Cyan"), colour(L"Black")}, {"Cyan", "Black"}, {"Magenta", "Yellow"}},
    };
    int n = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(n);
        ImpoOutputRec out = result({c.colours});
        writeBar(out, strip(L"", L""));
        // n++ gives each case its own directory, so plates left by the first case cannot be taken
        // for those of the second.
        const std::map<std::string, bool> plates =
            jttest::inkedPlates(last_, dir_.path() / ("seps" + std::to_string(n++)));
        for (const std::string& p : c.inked)
            EXPECT_TRUE(plates.count(p) && plates.at(p)) << p;
        for (const std::string& p : c.blank)
            EXPECT_TRUE(plates.count(p) && !plates.at(p)) << p;
    }
}

// A position of - takes no row, while a label that no colour answers to keeps its row empty: K, V,
// m gives three rows with nothing in row 1. Lower-case letters work too, with x giving the spot
// Gold. Magenta is drawn in the second case although the surface does not list it.
TEST_F(ColorBars, ColourPickersByPositionAndLabel) {
    struct Case {
        const char* what;
        std::wstring positions[4];
        std::vector<ImpoColorant> surface;
        double height;
        std::vector<Slot> slots;
    } cases[] = {
        {"process and a spot", {L"C", L"-", L"x", L"-"}, {colour(L"Cyan"), kGold}, 2,
         {{0, "Cyan", 1}, {1, "Gold", 1}}},
        {"a label no spot has", {L"K", L"V", L"m", L"-"}, {colour(L"Black"), kGold}, 3,
         {{0, "Black", 1}, {2, "Magenta", 1}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpoOutputRec out = result({c.surface}, 300);
        // Silver belongs to the job but not to this surface, and no patch is expected for it.
        out.vColorants.push_back(kSilver);
        ColorPickerStripParams picker;
        for (int i = 0; i < 4; ++i)
            picker.fieldTexts[i] = c.positions[i];
        ImpoFileRef r = record("picker.pdf");
        ASSERT_TRUE(
            writer_.CreateVariableColorPickerMark(&r, out, picker, KvPDF_Writer::BackSide::Own));
        const std::vector<TracedPage> pages = traceFills(path(r));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].w, 300, 0.02);
        EXPECT_NEAR(pages[0].h, c.height * kW, 0.02);
        const TracedPage& page = pages[0];
        ASSERT_EQ(page.fills.size(), c.slots.size());
        for (std::size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_NE(page.fills[i].space.find(c.slots[i].ink), std::string::npos);
            // Slots are rows here: they follow one another along y in steps of kW, while each
            // patch spans the full 300 of the page.
            EXPECT_NEAR(page.fills[i].box[1], c.slots[i].slot * kW, 0.02);
            EXPECT_NEAR(page.fills[i].box[2] - page.fills[i].box[0], 300, 0.02);
        }
        EXPECT_EQ(
            out.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects[1].Details.pageInFile,
            0);
    }
}
