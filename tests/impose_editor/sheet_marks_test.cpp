// The sheet marks a ticket written by hand asks for in its FrontMarkList (the information line,
// the colour control strip, cut marks), over several media and layouts: every mark lies on the
// sheet and off every placed page's trim, and the sheet is the ticket's Media. The trims are
// read from the sheet (the content pages fill them in pure green, found by mutool trace), the
// mark texts by pdftotext -bbox, the sheet by pdfinfo -box, and the strip's ink by mutool draw
// and numpy. The information line once printed inside a page, the strip was drawn above the
// sheet and cut away, and the sheet grew or shrank away from the Media once marks were on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

using impotest::makeGreenPages;
using impotest::readInk;
using impotest::Rect;
using impotest::SheetInk;

// More than touching: a hairline on a trim line does not overlap the page.
bool overlaps(const Rect& a, const Rect& b) {
    constexpr double t = 0.5;
    return a.x1 < b.x2 - t && b.x1 + t < a.x2 && a.y1 < b.y2 - t && b.y1 + t < a.y2;
}

bool onSheet(const Rect& r, double width, double height) {
    constexpr double t = 0.5;
    return r.x1 >= -t && r.y1 >= -t && r.x2 <= width + t && r.y2 <= height + t;
}

std::string text(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2 << "]";
    return s.str();
}

// The ticket opened and submitted into out as one sheet file; its path, or empty on failure.
fs::path submitted(const fs::path& ticket, const fs::path& out) {
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    auto content = impotest::openContent(job, true);
    const impotest::Submitted s = impotest::submitJob(job, *content, out);
    EXPECT_TRUE(s.ok) << DBG::toNarrow(s.error);
    EXPECT_EQ(s.files.size(), 1u);
    return s.ok && s.files.size() == 1 ? s.files[0] : fs::path();
}

// The ticket jdf_ticket.py writes from the JSON into folder/T.jdf, submitted into folder/out:
// its one sheet file's pages as pdftotext -bbox reads them, and the file (empty on failure).
std::vector<std::vector<impotest::Word>> ticketSheets(const fs::path& folder,
                                                      const std::string& json, fs::path& sheets) {
    const fs::path t = folder / "T.jdf";
    const fptest::RunResult w = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/jdf_ticket.py").string(), t.string(),
         json});
    EXPECT_EQ(w.exitCode, 0) << w.out;
    sheets = w.exitCode == 0 ? submitted(t, folder / "out") : fs::path();
    return sheets.empty() ? std::vector<std::vector<impotest::Word>>()
                          : impotest::wordsPerPage(sheets);
}

// Writes a folding-scheme ticket over pdf with the support script (its arguments after the two
// paths: distribution, page size, media, scheme name, columns, rows, cells, front marks).
void writeFoldTicket(const fs::path& ticket, const fs::path& pdf,
                     const std::vector<std::string>& args) {
    std::vector<std::string> argv = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
        ticket.string(), pdf.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fptest::RunResult w = fptest::runProgram(argv);
    ASSERT_EQ(w.exitCode, 0) << w.out;
}

// The ticket's sheets, submitted into out, as pdfinfo -box and pdftotext -bbox read them.
struct SheetsRead {
    fs::path file;
    std::vector<std::vector<double>> boxes;
    std::vector<std::vector<impotest::Word>> words;
};

void readSubmitted(const fs::path& ticket, const fs::path& out, SheetsRead& read) {
    read.file = submitted(ticket, out);
    ASSERT_FALSE(read.file.empty());
    read.boxes = impotest::mediaBoxes(read.file);
    read.words = impotest::wordsPerPage(read.file);
    ASSERT_FALSE(read.boxes.empty());
    ASSERT_EQ(read.words.size(), read.boxes.size());
}

// One sheet page (1-based) against the marks its ticket asks for (a FrontMarkList): the trims
// of its pagesPerSurface pages on the sheet, every painted mark that shows on the sheet off the
// trims (cut marks may run into the bleed, never into the trim), the information line
// ("T.jdf (...) 1.1 DATE TIME") whole on the sheet and off the trims, the strip's ink on the
// sheet and none on a page. The strip may run past the sheet's edge along its row (its patches
// there are cut away and continue the row on the sheet). wholeStrip: nothing that shows on the
// sheet is cut by its edge, and only the strip's patches past its right end (its bar runs on
// past the strip's whole fields, cut away) lie off it.
void expectMarksOnSheetOffPages(const fs::path& sheets, int page,
                                const std::vector<impotest::Word>& words, const std::string& marks,
                                int pagesPerSurface, bool wholeStrip) {
    const bool line = marks.find("JobField") != std::string::npos;
    const bool strip = marks.find("ColorControlStrip") != std::string::npos;
    const SheetInk ink = readInk(sheets, page);
    EXPECT_EQ(ink.trims.size(), static_cast<size_t>(pagesPerSurface));
    for (const Rect& trim : ink.trims)
        EXPECT_TRUE(onSheet(trim, ink.width, ink.height)) << text(trim);
    const Rect sheet{0, 0, ink.width, ink.height};
    int marksOnSheet = 0;
    for (const Rect& m : ink.marks) {
        if (!overlaps(m, sheet)) {
            EXPECT_TRUE(m.y1 >= -0.5 && m.y2 <= ink.height + 0.5) << text(m);
            if (wholeStrip)
                EXPECT_GE(m.x1, ink.width - 0.5) << text(m);
            continue;
        }
        if (wholeStrip)
            EXPECT_TRUE(onSheet(m, ink.width, ink.height)) << text(m);
        marksOnSheet += onSheet(m, ink.width, ink.height);
        for (const Rect& trim : ink.trims)
            EXPECT_FALSE(overlaps(m, trim)) << text(m) << " over " << text(trim);
    }
    if (strip || marks.find("CutMark") != std::string::npos)
        EXPECT_GT(marksOnSheet, 0);
    int lineWords = 0;
    for (const impotest::Word& word : words) {
        if (word.text.size() > 1 && word.text[0] == 'P' &&
            word.text.find_first_not_of("0123456789", 1) == std::string::npos)
            continue;
        const Rect r{word.box[0], word.box[1], word.box[2], word.box[3]};
        if (word.text == "T.jdf") {
            ++lineWords;
            EXPECT_TRUE(onSheet(r, ink.width, ink.height)) << word.text << " " << text(r);
        }
        if (!wholeStrip && !overlaps(r, sheet))
            continue;
        if (wholeStrip)
            EXPECT_TRUE(onSheet(r, ink.width, ink.height)) << word.text << " " << text(r);
        for (const Rect& trim : ink.trims)
            EXPECT_FALSE(overlaps(r, trim))
                << word.text << " " << text(r) << " over " << text(trim);
    }
    EXPECT_EQ(lineWords, line ? 1 : 0);
    EXPECT_EQ(ink.inkInside, 0);
    if (strip)
        EXPECT_GT(ink.inkOutside, 0);
    else
        EXPECT_EQ(ink.inkOutside, 0);
}

class SheetMarks : public EditorEnvironment {};

TEST_F(SheetMarks, MarksLieOnTheSheetAndOffThePages) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kA5W = 419.5276, kA5H = 595.2756;
    const char* kCells = "[[3,0],[0,0],[1,0],[2,0]]"; // a sheet folded once, two pages a side
    struct Case {
        const char* name;
        const char* media;
        const char* scheme; // the folding scheme's page distribution
        const char* marks;  // FrontMarkList
        double pageW, pageH, bleed;
        int pagesPerSurface;
        // The folding scheme: its name, columns and rows, and its cells.
        const char* schemeName = "F4-1 2x1";
        const char* columns = "2";
        const char* rows = "1";
        const char* cells = nullptr;
    } cases[] = {
        {"1300x950 perfect, line and strip", "1300 950", "Perfect", "JobField ColorControlStrip",
         kA4W, kA4H, 0, 2},
        {"1300x950 saddle, line", "1300 950", "Saddle", "JobField", kA4W, kA4H, 0, 2},
        {"1300x950 perfect, strip", "1300 950", "Perfect", "ColorControlStrip", kA4W, kA4H, 0, 2},
        {"1350x1850 saddle, all, bleed", "1350 1850", "Saddle",
         "CutMark JobField ColorControlStrip", kA4W + 6, kA4H + 6, 3, 2},
        {"1000x700 A5 perfect, all, bleed", "1000 700", "Perfect",
         "JobField ColorControlStrip CutMark", kA5W + 6, kA5H + 6, 3, 2},
        // Sequential work fills the scheme's cells too, the pages one after another.
        {"1300x950 sequential, all", "1300 950", "Sequential",
         "CutMark JobField ColorControlStrip", kA4W, kA4H, 0, 2},
        {"1100x1450 four-up perfect, all, bleed", "1100 1450", "Perfect",
         "CutMark JobField ColorControlStrip", kA5W + 6, kA5H + 6, 3, 4, "F8-7 2x2", "2", "2",
         "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("case" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Book.pdf";
        makeGreenPages(pdf, 8, c.pageW, c.pageH, c.bleed);
        const fs::path t = folder / "T.jdf";
        double mw = 0, mh = 0;
        std::istringstream(c.media) >> mw >> mh;
        ASSERT_NO_FATAL_FAILURE(writeFoldTicket(
            t, pdf,
            {c.scheme, std::to_string(c.pageW - 2 * c.bleed), std::to_string(c.pageH - 2 * c.bleed),
             std::to_string(mw), std::to_string(mh), c.schemeName, c.columns, c.rows,
             c.cells ? c.cells : kCells, c.marks}));

        SheetsRead read;
        ASSERT_NO_FATAL_FAILURE(readSubmitted(t, folder / "out", read));
        const fs::path& sheets = read.file;
        const std::vector<std::vector<double>>& boxes = read.boxes;
        const std::vector<std::vector<impotest::Word>>& words = read.words;
        for (size_t p = 0; p < boxes.size(); ++p) {
            SCOPED_TRACE("sheet page " + std::to_string(p + 1));
            // The sheet is the Media.
            ASSERT_EQ(boxes[p].size(), 4u);
            EXPECT_NEAR(boxes[p][0], 0, 0.01);
            EXPECT_NEAR(boxes[p][1], 0, 0.01);
            EXPECT_NEAR(boxes[p][2], mw, 0.01);
            EXPECT_NEAR(boxes[p][3], mh, 0.01);

            expectMarksOnSheetOffPages(sheets, static_cast<int>(p + 1), words[p], c.marks,
                                       c.pagesPerSurface, false);
        }
    }
}

// A ticket without a folding scheme is a page proof: its sheet is the page with the marks
// beside it. Every mark, the strip's last patches and the whole information line included,
// lies on that sheet and off the page. The line once printed over the foot of the page and the
// strip ran past the sheet's edge.
TEST_F(SheetMarks, APageProofsMarksLieOnItsSheetBesideThePage) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kA5W = 419.5276, kA5H = 595.2756;
    struct Case {
        const char* name;
        const char* sides;
        const char* marks; // FrontMarkList
        double pageW, pageH, bleed;
    } cases[] = {
        {"A4, line and strip", "OneSided", "JobField ColorControlStrip", kA4W, kA4H, 0},
        {"A4, line", "OneSided", "JobField", kA4W, kA4H, 0},
        {"A4, strip", "OneSided", "ColorControlStrip", kA4W, kA4H, 0},
        {"A5 with bleed, all, two-sided", "TwoSidedFlipY", "CutMark JobField ColorControlStrip",
         kA5W + 6, kA5H + 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("proof" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Book.pdf";
        makeGreenPages(pdf, 4, c.pageW, c.pageH, c.bleed);
        const std::string json = std::string("{\"params\":{\"PageDistributionScheme\":") +
                                 "\"Sequential\",\"Sides\":\"" + c.sides +
                                 "\",\"NumberUp\":\"1 1\",\"FrontMarkList\":\"" + c.marks +
                                 "\"},\"media\":\"1300 950\",\"content\":\"" + pdf.string() +
                                 "\",\"pages\":4}";
        fs::path sheets;
        const std::vector<std::vector<impotest::Word>> words = ticketSheets(folder, json, sheets);
        ASSERT_FALSE(words.empty());
        for (size_t p = 0; p < words.size(); ++p) {
            SCOPED_TRACE("sheet page " + std::to_string(p + 1));
            expectMarksOnSheetOffPages(sheets, static_cast<int>(p + 1), words[p], c.marks, 1, true);
        }
    }
}

} // namespace

// A grid of pages larger than its sheet is written as the operator asked, but the user hears
// which page runs off which sheet and by how much. Where the pages lie is read from the sheet
// (the green trims mutool trace finds, against the sheet's size) and the page's number from
// pdftotext -bbox inside its trim; a bleed that runs off while the trim stays on is no fault.
// Such sheets were once reported as done without a word.
TEST_F(SheetMarks, APageRunningOffTheSheetIsNamedWithItsOverrun) {
    constexpr double kA5W = 419.5276, kA5H = 595.2756, kBleed = 3;
    const char* kCells = "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]";
    struct Case {
        const char* name;
        double mediaW, mediaH;
        bool trimOff;  // a trim lies beyond the sheet's edge
        bool bleedOff; // only bleed lies beyond it (the trims within the bleed of the edge)
    } cases[] = {
        {"fits", 1100, 1450, false, false},
        {"trims run off", 1300, 950, true, false},
        {"only the bleed runs off", 842, 1194, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        const fs::path folder = dir_.path() / ("fit" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Book.pdf";
        makeGreenPages(pdf, 8, kA5W + 2 * kBleed, kA5H + 2 * kBleed, kBleed);
        const fs::path t = folder / "T.jdf";
        ASSERT_NO_FATAL_FAILURE(writeFoldTicket(
            t, pdf,
            {"Perfect", std::to_string(kA5W), std::to_string(kA5H), std::to_string(c.mediaW),
             std::to_string(c.mediaH), "F8-7 2x2", "2", "2", kCells, ""}));

        // The job still runs: the sheets are written.
        SheetsRead read;
        ASSERT_NO_FATAL_FAILURE(readSubmitted(t, folder / "out", read));
        const fs::path& sheets = read.file;
        const std::vector<std::vector<double>>& boxes = read.boxes;
        const std::vector<std::vector<impotest::Word>>& words = read.words;

        // The farthest any trim lies off its sheet, the page numbers of the trims that lie off,
        // and the nearest a trim comes to the sheet's edge.
        double worst = 0, nearest = 1e9;
        std::vector<std::string> offPages;
        for (size_t p = 0; p < boxes.size(); ++p) {
            ASSERT_EQ(boxes[p].size(), 4u);
            const double sw = boxes[p][2] - boxes[p][0], sh = boxes[p][3] - boxes[p][1];
            const SheetInk ink = readInk(sheets, static_cast<int>(p + 1));
            EXPECT_NEAR(ink.width, sw, 0.01);
            EXPECT_NEAR(ink.height, sh, 0.01);
            ASSERT_EQ(ink.trims.size(), 4u);
            for (const Rect& trim : ink.trims) {
                const double off = std::max({-trim.x1, -trim.y1, trim.x2 - sw, trim.y2 - sh});
                nearest = std::min(nearest, -off);
                if (off <= 0.5)
                    continue;
                worst = std::max(worst, off);
                for (const impotest::Word& word : words[p])
                    if (word.x > trim.x1 && word.x < trim.x2 && word.y > trim.y1 &&
                        word.y < trim.y2 && word.text.size() > 1 && word.text[0] == 'P')
                        offPages.push_back(word.text.substr(1));
            }
        }
        EXPECT_EQ(worst > 0, c.trimOff) << worst;
        if (c.bleedOff) {
            EXPECT_GE(nearest, -0.5);
            EXPECT_LT(nearest, kBleed - 0.5);
        }

        std::vector<std::wstring> warnings;
        for (const std::wstring& a : alerts_)
            if (a.find(L"beyond the edge of sheet") != std::wstring::npos)
                warnings.push_back(a);
        if (!c.trimOff) {
            EXPECT_TRUE(warnings.empty()) << DBG::toNarrow(warnings.empty() ? L"" : warnings[0]);
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        const std::string text = DBG::toNarrow(warnings[0]);
        // "... the trim of page N lies X mm beyond the edge of sheet S."
        size_t at = text.find("the trim of page ");
        ASSERT_NE(at, std::string::npos) << text;
        std::istringstream in(text.substr(at + 17));
        std::string page, lies, mm, beyond, the, edge, of, sheetWord;
        double overrun = 0;
        int sheet = 0;
        in >> page >> lies >> overrun >> mm >> beyond >> the >> edge >> of >> sheetWord >> sheet;
        EXPECT_EQ(mm, "mm") << text;
        EXPECT_NEAR(overrun, worst * 25.4 / 72.0, 0.1) << text;
        EXPECT_EQ(sheet, 1) << text;
        EXPECT_NE(std::find(offPages.begin(), offPages.end(), page), offPages.end()) << text;
    }
}

namespace {

// The box of a mark's words on one sheet page (y down, as pdftotext gives it): the control
// strip's patch numbers and colour letters, or the information line's other words.
Rect markWords(const std::vector<impotest::Word>& words, bool strip) {
    Rect r{1e9, 1e9, -1e9, -1e9};
    for (const impotest::Word& w : words) {
        const bool pageNumber = w.text.size() > 1 && w.text[0] == 'P' &&
                                w.text.find_first_not_of("0123456789", 1) == std::string::npos;
        if (pageNumber)
            continue;
        const bool patch = w.text.find_first_not_of("0123456789") == std::string::npos ||
                           (w.text.size() == 1 && std::string("CMYK").find(w.text) != std::string::npos);
        if (patch != strip)
            continue;
        r = {std::min(r.x1, w.box[0]), std::min(r.y1, w.box[1]), std::max(r.x2, w.box[2]),
             std::max(r.y2, w.box[3])};
    }
    return r;
}

// The writing directions of the sheet page's text lines, as mutool reads them.
std::vector<std::string> directions(const fs::path& pdf, int page) {
    const fptest::RunResult r = fptest::runProgram(
        {"mutool", "draw", "-F", "stext", "-o", "-", pdf.string(), std::to_string(page)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> out;
    for (std::size_t at = r.out.find("dir=\""); at != std::string::npos;
         at = r.out.find("dir=\"", at + 5))
        out.push_back(r.out.substr(at + 5, r.out.find('"', at + 5) - at - 5));
    return out;
}

} // namespace

// The information line (JobField) and the control strip where the ticket's KVX:Mode puts them:
// along the bottom, the top, the left or the right edge of the sheet (the sides turned a
// quarter, the line reading up the left edge and down the right one), within 60 pt of that
// edge, off every page's trim (mutool trace of the green pages) and off each other; without
// MarkParams the strip stands at the top and the line at the foot, 36 pt in. The strip asked
// for at the foot and the line at the top once came the other way round, and Left gave the
// places Right did.
TEST_F(SheetMarks, MarksStandAtTheEdgesTheirModesName) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kW = 1300, kH = 950;
    enum Edge { kBottom, kTop, kLeft, kRight };
    struct Case {
        const char* line;  // the JobField's KVX:Mode; "" no MarkParams for it
        const char* strip; // the ColorControlStrip's
        Edge lineAt, stripAt;
    } cases[] = {
        {"", "", kBottom, kTop},
        {"Top", "Bottom", kTop, kBottom},
        {"Bottom", "Bottom", kBottom, kBottom},
        {"Top", "Top", kTop, kTop},
        {"Left", "Right", kLeft, kRight},
        {"Right", "Left", kRight, kLeft},
        {"Left", "Left", kLeft, kLeft},
        {"Right", "Right", kRight, kRight},
    };
    const fs::path pdf = dir_.path() / "Book.pdf";
    makeGreenPages(pdf, 4, kA4W, kA4H, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("line ") + c.line + ", strip " + c.strip);
        const fs::path folder = dir_.path() / ("mode" + std::to_string(&c - cases));
        fs::create_directories(folder);
        std::string children;
        for (const auto& [type, mode] : {std::pair{"JobField", c.line},
                                         std::pair{"ColorControlStrip", c.strip}})
            if (*mode)
                children += std::string(children.empty() ? "" : ",") +
                            "{\"tag\":\"KVX:MarkParams\",\"attrs\":{\"KVX:Type\":\"" + type +
                            "\",\"KVX:Mode\":\"" + mode + "\"}}";
        const std::string json =
            "{\"params\":{\"PageDistributionScheme\":\"Saddle\",\"Sides\":\"TwoSidedFlipY\","
            "\"NumberUp\":\"2 1\",\"FrontMarkList\":\"JobField ColorControlStrip\"},"
            "\"children\":[" + children + "],\"media\":\"1300 950\",\"content\":\"" +
            pdf.string() + "\",\"pages\":4}";
        fs::path sheets;
        const std::vector<std::vector<impotest::Word>> words = ticketSheets(folder, json, sheets);
        ASSERT_FALSE(words.empty());
        for (size_t p = 0; p < words.size(); ++p) {
            SCOPED_TRACE("sheet page " + std::to_string(p + 1));
            const Rect line = markWords(words[p], false), strip = markWords(words[p], true);
            ASSERT_LT(line.x1, line.x2);
            ASSERT_LT(strip.x1, strip.x2);
            // Within 60 pt of its edge (y runs down the sheet), lying along it.
            auto atEdge = [&](const Rect& r, Edge e) {
                const double wide = r.x2 - r.x1, high = r.y2 - r.y1;
                switch (e) {
                case kBottom:
                    return r.y2 > kH - 60 && wide > high;
                case kTop:
                    return r.y1 < 60 && wide > high;
                case kLeft:
                    return r.x1 < 60 && high > wide;
                case kRight:
                    return r.x2 > kW - 60 && high > wide;
                }
                return false;
            };
            EXPECT_TRUE(atEdge(line, c.lineAt)) << text(line);
            EXPECT_TRUE(atEdge(strip, c.stripAt)) << text(strip);
            EXPECT_FALSE(overlaps(line, strip)) << text(line) << " " << text(strip);
            const SheetInk ink = readInk(sheets, static_cast<int>(p + 1));
            ASSERT_EQ(ink.trims.size(), 2u);
            for (const Rect& trim : ink.trims) {
                EXPECT_FALSE(overlaps(line, trim)) << text(line) << " over " << text(trim);
                EXPECT_FALSE(overlaps(strip, trim)) << text(strip) << " over " << text(trim);
            }
            if (!*c.line) // the line 36 pt in from the left
                EXPECT_NEAR(line.x1, 36, 1);
            // The line reads up the left edge, down the right one.
            const std::vector<std::string> dirs = directions(sheets, static_cast<int>(p + 1));
            const char* turned = c.lineAt == kLeft ? "0 -1" : c.lineAt == kRight ? "0 1" : "";
            if (*turned)
                EXPECT_NE(std::find(dirs.begin(), dirs.end(), turned), dirs.end());
        }
    }
}

// The information line's DeviceMark KVX:Distance is its distance from the sheet's edge it runs
// along: the foot for a horizontal line, the left edge for one turned to read up it, and beside
// a JobField's mark parameters the edge each KVX:Mode names. The words of the line (pdftotext
// -bbox) stand that far from the edge, farther by what the distance grows, the nearest glyph
// within a few points of it, and print there (mutool draw). A distance of 5 once put the line
// 5 pt below the sheet, or left of it when turned; and a turned line was cut away by a clip
// left of where it stood, wherever it was put.
TEST_F(SheetMarks, TheInformationLinesDistanceIsFromItsEdge) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kW = 1300, kH = 950;
    enum Edge { kBottom, kTop, kLeft, kRight };
    struct Case {
        const char* mode;        // the JobField's KVX:Mode; "" the older form alone
        const char* orientation; // the DeviceMark's MarkOrientation
        Edge edge;
    } cases[] = {
        {"", "Horizontal", kBottom},       {"", "Vertical", kLeft},
        {"Bottom", "Horizontal", kBottom}, {"Top", "Horizontal", kTop},
        {"Left", "Horizontal", kLeft},     {"Right", "Horizontal", kRight},
    };
    const fs::path pdf = dir_.path() / "Book.pdf";
    makeGreenPages(pdf, 4, kA4W, kA4H, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + ", " + c.orientation);
        double from[2] = {0, 0};
        const double distances[2] = {5, 30};
        for (int k = 0; k < 2; ++k) {
            const fs::path folder =
                dir_.path() / ("distance" + std::to_string(&c - cases) + "-" + std::to_string(k));
            fs::create_directories(folder);
            std::string children =
                "{\"tag\":\"JobField\",\"children\":[{\"tag\":\"DeviceMark\",\"attrs\":{"
                "\"MarkOrientation\":\"" +
                std::string(c.orientation) + "\",\"KVX:Distance\":\"" +
                std::to_string(distances[k]) + "\"}}]}";
            if (*c.mode)
                children += ",{\"tag\":\"KVX:MarkParams\",\"attrs\":{\"KVX:Type\":\"JobField\","
                            "\"KVX:Mode\":\"" +
                            std::string(c.mode) + "\"}}";
            const std::string json =
                "{\"params\":{\"PageDistributionScheme\":\"Saddle\",\"Sides\":\"TwoSidedFlipY\","
                "\"NumberUp\":\"2 1\",\"FrontMarkList\":\"JobField\"},\"children\":[" +
                children + "],\"media\":\"1300 950\",\"content\":\"" + pdf.string() +
                "\",\"pages\":4}";
            fs::path sheets;
            const std::vector<std::vector<impotest::Word>> words =
                ticketSheets(folder, json, sheets);
            ASSERT_FALSE(words.empty());
            const Rect line = markWords(words[0], false);
            ASSERT_LT(line.x1, line.x2);
            from[k] = c.edge == kBottom ? kH - line.y2
                      : c.edge == kTop  ? line.y1
                      : c.edge == kLeft ? line.x1
                                        : kW - line.x2;
            EXPECT_GE(from[k], distances[k] - 0.5) << text(line);
            EXPECT_LE(from[k], distances[k] + 6) << text(line);
            // Printed, not cut away by its clip.
            EXPECT_GT(impotest::darkPixelsIn(sheets, 1, line), 20) << text(line);
        }
        EXPECT_NEAR(from[1] - from[0], distances[1] - distances[0], 0.5);
    }
}
