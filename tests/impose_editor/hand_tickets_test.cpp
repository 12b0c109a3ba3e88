// Jobs from tickets written by hand from the public JDF structure (LayoutPreparationParams,
// Media and a content RunList, nothing of the editor's own) over ReportLab pages, opened and
// submitted as the frame does it: what used to end in blank or partial sheets reported as done
// is an error that names the file, the resource or the value, and leaves no sheet file; the
// standard's Sides values are read as the standard defines them. The sheets are read back with
// pdftotext -bbox and pdfinfo -box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "editor_fixture.h"
#include "impose_editor/job_res_std.h"
#include "infra/dbg_client.h"
#include "sheet_checks.h"

namespace {

namespace fs = std::filesystem;
using impotest::EditorEnvironment;

// The LayoutPreparationParams of a two-up perfect-bound job on a 1300 x 950 pt sheet.
std::string params(const std::string& sides = "TwoSidedFlipY", const std::string& more = "") {
    return "{\"PageDistributionScheme\":\"Perfect\",\"Sides\":\"" + sides +
           "\",\"NumberUp\":\"2 1\"" + more + "}";
}

class HandTickets : public EditorEnvironment {
protected:
    void SetUp() override {
        EditorEnvironment::SetUp();
        pdf_ = dir_.path() / "Book.pdf";
        impotest::makeNumberedPdf(pdf_, 8);
    }

    // The ticket written by the hand-ticket script into folder/T.jdf (see jdf_ticket.py).
    fs::path ticket(const fs::path& folder, const std::string& json) {
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/jdf_ticket.py").string(),
             t.string(), json});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return t;
    }

    std::string withContent(const std::string& p, const std::string& url,
                            const std::string& media = "1300 950") {
        return "{\"params\":" + p + ",\"media\":\"" + media + "\",\"content\":\"" + url +
               "\",\"pages\":8}";
    }

    // The ticket opened and submitted into folder/out; the run, or the open's message.
    struct Outcome {
        bool opened = false, ok = false;
        std::wstring message;
        std::vector<fs::path> files;
    };
    Outcome run(const fs::path& t) {
        Outcome out;
        const fs::path folder = t.parent_path() / "out";
        try {
            JobResStd job({OSPath(t.wstring()), 1, JobResStd::kJobTicket});
            out.opened = true;
            auto content = impotest::openContent(job, true);
            impotest::Submitted s = impotest::submitJob(job, *content, folder);
            out.ok = s.ok;
            out.message = s.error;
            out.files = s.files;
        } catch (const IVException& e) {
            EXPECT_EQ(e.kind(), IVException::USER_MESSAGE);
            WStringAssignMultiByte(out.message, e.getText());
        }
        return out;
    }

    // The numbers of the pages pdftotext finds on each sheet page.
    static std::vector<std::set<int>> numbers(const fs::path& pdf) {
        std::vector<std::set<int>> out;
        for (const auto& page : impotest::wordsPerPage(pdf)) {
            out.emplace_back();
            for (const impotest::Word& w : page)
                if (w.text.size() > 1 && w.text[0] == 'P')
                    out.back().insert(std::stoi(w.text.substr(1)));
        }
        return out;
    }

    fs::path pdf_;
};

// Each case once failed in silence: the sheets came out blank (content missing, no RunList, no
// parameters), as 64 x 64 pt squares, or from a medium of no size; now the user is told what is
// wrong, by name, and the output folder stays empty.
TEST_F(HandTickets, WhatWouldGiveBlankSheetsIsNamedAndWritesNothing) {
    const fs::path gone = dir_.path() / "Gone.pdf";
    struct Case {
        const char* what;
        std::string json;
        bool opens;
        std::vector<std::wstring> named; // parts of the message
    } cases[] = {
        {"content missing, the question cancelled",
         withContent(params(), gone.string()),
         true,
         {L"No sheet was written", gone.wstring()}},
        {"no RunList",
         "{\"params\":" + params() + ",\"media\":\"1300 950\"}",
         true,
         {L"names no content document", L"RunList", L"/no-runlist/T.jdf"}},
        {"neither parameters nor RunList",
         "{\"media\":\"1300 950\"}",
         true,
         {L"names no content document", L"/nothing/T.jdf"}},
        {"a Media of 0 0",
         withContent(params(), pdf_.string(), "0 0"),
         false,
         {L"Media r2", L"Dimension \"0 0\""}},
        {"a Media of no height",
         withContent(params(), pdf_.string(), "1300 0"),
         false,
         {L"Media r2", L"Dimension \"1300 0\""}},
        // Values that are no numbers: the element, the attribute and the value are named (it
        // was "Error while parsing the JobTicket").
        {"a Media of NaN inf",
         withContent(params(), pdf_.string(), "NaN inf"),
         false,
         {L"The job ticket's Media r2 has a Dimension of \"NaN inf\" that cannot be read"}},
        {"a Gutter of 2 x",
         withContent(params("TwoSidedFlipY", ",\"Gutter\":\"2 x\""), pdf_.string()),
         false,
         {L"LayoutPreparationParams r1 has a Gutter of \"2 x\" that cannot be read",
          L"not a number: \"x\""}},
        {"a StackDepth of four",
         withContent(params("OneSided", ",\"StackDepth\":\"four\""), pdf_.string()),
         false,
         {L"LayoutPreparationParams r1 has a StackDepth of \"four\""}},
        // A RunList that asks for more pages than its file has once gave a booklet of the
        // file's pages, the rest left out without a word.
        {"a RunList of 20 pages over a file of 8",
         "{\"params\":" + params() + ",\"media\":\"1300 950\",\"content\":\"" + pdf_.string() +
             "\",\"pages\":20}",
         true,
         {L"No sheet was written: the job ticket asks for 20 pages of " + pdf_.wstring() +
          L", up to page 20; the file has 8."}},
    };
    const char* folders[] = {"missing",   "no-runlist", "nothing", "media-0",  "media-height",
                             "media-nan", "gutter",     "stack",   "past-file"};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        const fs::path t = ticket(dir_.path() / folders[i++], c.json);
        const Outcome o = run(t);
        EXPECT_EQ(o.opened, c.opens);
        EXPECT_FALSE(o.ok);
        for (const std::wstring& part : c.named)
            EXPECT_NE(o.message.find(part), std::wstring::npos) << DBG::toNarrow(o.message);
        EXPECT_TRUE(o.files.empty());
        const fs::path out = t.parent_path() / "out";
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
    }
    // The missing file was asked for once, by its URL.
    EXPECT_EQ(asked_.size(), 1u);
}

// A relative URL names the file beside the ticket, as JDF resolves it against the ticket's own
// URL (once it was taken from the working folder and the question asked for "rel.pdf"), also
// in a subfolder and with escapes; what is not beside the ticket is asked for and, cancelled,
// named by its URL and the path looked at (it was named by the URL alone).
TEST_F(HandTickets, RelativeURLsNameFilesBesideTheTicket) {
    struct Case {
        const char* folder;
        const char* url;
        const char* file; // where the content lies, under the ticket's folder; "" nowhere
    } cases[] = {
        {"plain", "rel.pdf", "rel.pdf"},
        {"subfolder", "content/Book%20A4.pdf", "content/Book A4.pdf"},
        {"dot", "./rel.pdf", "rel.pdf"},
        {"not there", "rel.pdf", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        asked_.clear();
        const fs::path folder = dir_.path() / c.folder;
        const fs::path t = ticket(folder, withContent(params(), c.url));
        if (*c.file) {
            fs::create_directories((folder / c.file).parent_path());
            fs::copy_file(pdf_, folder / c.file);
        }
        const Outcome o = run(t);
        if (!*c.file) {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(asked_, std::vector<std::wstring>{L"rel.pdf"});
            // Named by its URL and by the path it was looked for at.
            EXPECT_NE(
                o.message.find(L"rel.pdf (looked for at " + (folder / "rel.pdf").wstring() + L")"),
                std::wstring::npos)
                << DBG::toNarrow(o.message);
            EXPECT_TRUE(o.files.empty());
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        EXPECT_TRUE(asked_.empty());
        ASSERT_EQ(o.files.size(), 1u);
        std::set<int> all;
        for (const auto& sheet : numbers(o.files[0]))
            all.insert(sheet.begin(), sheet.end());
        EXPECT_EQ(all, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

// "OneSided" is the standard's one-sided work: the same sheets as the older "OneSidedFront",
// fronts only, each page once on the front of its sheet (it was printed two-sided). Sides the
// engine cannot print (back-side printing) refuse the job with the value instead of giving
// two-sided sheets.
TEST_F(HandTickets, StandardSidesValues) {
    const fs::path front =
        ticket(dir_.path() / "front", withContent(params("OneSidedFront"), pdf_.string()));
    const Outcome older = run(front);
    ASSERT_TRUE(older.ok) << DBG::toNarrow(older.message);
    const fs::path standard =
        ticket(dir_.path() / "standard", withContent(params("OneSided"), pdf_.string()));
    const Outcome one = run(standard);
    ASSERT_TRUE(one.ok) << DBG::toNarrow(one.message);
    ASSERT_EQ(one.files.size(), 1u);
    ASSERT_EQ(older.files.size(), 1u);
    EXPECT_EQ(impotest::mediaBoxes(one.files[0]), impotest::mediaBoxes(older.files[0]));
    // The same words at the same places, sheet by sheet.
    auto placed = [](const fs::path& f) {
        std::vector<std::vector<std::pair<std::string, int>>> out;
        for (const auto& page : impotest::wordsPerPage(f)) {
            out.emplace_back();
            for (const impotest::Word& w : page)
                out.back().emplace_back(w.text, static_cast<int>(w.x));
        }
        return out;
    };
    const auto a = placed(one.files[0]), b = placed(older.files[0]);
    EXPECT_EQ(a, b);
    // Fronts only: every page's copies stand where the first sheet's do (a two-sided job's
    // backs are mirrored across the sheet).
    const std::vector<std::vector<impotest::Word>> words = impotest::wordsPerPage(one.files[0]);
    ASSERT_FALSE(words.empty());
    for (const auto& page : words)
        for (size_t k = 0; k < page.size() && k < words[0].size(); ++k)
            EXPECT_NEAR(page[k].x, words[0][k].x, 0.5);

    for (const char* sides : {"OneSidedBackFlipX", "OneSidedBackFlipY"}) {
        SCOPED_TRACE(sides);
        const fs::path t = ticket(dir_.path() / sides, withContent(params(sides), pdf_.string()));
        const Outcome o = run(t);
        EXPECT_FALSE(o.opened);
        EXPECT_EQ(DBG::toNarrow(o.message),
                  std::string("Unsupported 'Sides' attribute found: ") + sides);
        EXPECT_FALSE(fs::exists(t.parent_path() / "out"));
    }
}

} // namespace

namespace {

// A fixed layout whose content Ord names no page of the job (past its pages or below 0), or
// whose mark Ord names no page of its mark file, whether the marks RunList gives the file's
// Pages (as an MIS writes it, 0~3 for four pages: the mark was left out and the sheets reported
// done), names more Pages than the file has, or gives none. Such places came out blank on
// sheets reported as done; now the Ord and the page count (and the mark file) are named, and
// nothing is written. The same layout with its Ords in range gives its sheet.
TEST_F(HandTickets, OrdsOutOfRangeAreNamed) {
    const fs::path marks = dir_.path() / "marks.pdf";
    impotest::makeNumberedPdf(marks, 4, 1250, 900);
    struct Case {
        const char* what;
        int contentOrd, markOrd;
        std::vector<std::wstring> named; // empty: the sheets are written
        const char* markPages = nullptr; // the marks RunList's page count; null: Ord + 1
    } cases[] = {
        {"in range", 7, 0, {}},
        {"in range, the file's Pages", 7, 3, {}, "4"},
        {"content Ord 999", 999, 0, {L"Ord 999", L"8 pages"}},
        {"content Ord -5", -5, 0, {L"Ord -5", L"8 pages"}},
        {"mark Ord past the mark file", 7, 9, {L"mark page Ord 9", marks.wstring(), L"4 pages"}},
        {"mark Ord past the file's Pages",
         7,
         9,
         {L"mark page Ord 9", marks.wstring(), L"4 pages"},
         "4"},
        {"mark Ord past Pages shorter than the file",
         7,
         3,
         {L"mark page Ord 3", marks.wstring(), L"2 pages"},
         "2"},
        {"mark Ord past the file, no Pages",
         7,
         9,
         {L"mark page Ord 9", marks.wstring(), L"4 pages"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("ord" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const std::string placements =
            "[{\"Front\":[{\"ord\":0,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
            "{\"ord\":" +
            std::to_string(c.contentOrd) +
            ",\"ctm\":[1,0,0,1,630,29],\"clip\":[630,29,1225,871]},"
            "{\"ord\":" +
            std::to_string(c.markOrd) +
            ",\"mark\":true,\"ctm\":[1,0,0,1,0,0],\"clip\":[0,0,1250,900]}]}]";
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult w = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             t.string(), pdf_.string(), "8", marks.string(), "1250", "900", placements,
             c.markPages ? c.markPages : std::to_string(c.markOrd + 1)});
        ASSERT_EQ(w.exitCode, 0) << w.out;
        const Outcome o = run(t);
        ASSERT_TRUE(o.opened) << DBG::toNarrow(o.message);
        if (c.named.empty()) {
            ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
            ASSERT_EQ(o.files.size(), 1u);
            EXPECT_EQ(numbers(o.files[0]), (std::vector<std::set<int>>{{1, 8, c.markOrd + 1}}));
            // The mark page the Ord names is on the sheet: the marks file's numbers are P1 to
            // P4 too, on pages of the sheet's size.
            EXPECT_NE(impotest::pageText(o.files[0], 1).find("P" + std::to_string(c.markOrd + 1)),
                      std::string::npos);
            continue;
        }
        EXPECT_FALSE(o.ok);
        for (const std::wstring& part : c.named)
            EXPECT_NE(o.message.find(part), std::wstring::npos) << DBG::toNarrow(o.message);
        EXPECT_TRUE(o.files.empty());
        EXPECT_TRUE(fs::is_empty(folder / "out"));
    }
}

// A fixed layout (the ticket's own Layout, as an MIS writes its ContentObjects) whose second
// page is placed over the first: each would print over the other's trim. Nothing is written,
// and the message names both pages, the sheet and how much of their trims meet. The same
// layout with the pages side by side gives its sheet, both numbers on it (pdftotext). Such
// sheets were once written and reported as done.
TEST_F(HandTickets, FixedLayoutPagesOverEachOtherAreRefused) {
    const fs::path marks = dir_.path() / "marks.pdf";
    impotest::makeNumberedPdf(marks, 1, 1250, 900);
    struct Case {
        const char* what;
        double secondX;      // the second page's place; the first stands at 20
        const char* refusal; // null: the sheet is written
    } cases[] = {
        {"side by side", 630, nullptr},
        {"the second over the first", 300,
         "No sheet was written: pages 1 and 8 lie over each other on sheet 1, 111.1 x 297.0 mm "
         "of their trims."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("over" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const std::string x = std::to_string(c.secondX);
        const std::string placements =
            "[{\"Front\":[{\"ord\":0,\"ctm\":[1,0,0,1,20,29],\"clip\":[20,29,615,871]},"
            "{\"ord\":7,\"ctm\":[1,0,0,1," +
            x + ",29],\"clip\":[" + x + ",29," + std::to_string(c.secondX + 595.2756) + ",871]}]}]";
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult w = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
             t.string(), pdf_.string(), "8", marks.string(), "1250", "900", placements, ""});
        ASSERT_EQ(w.exitCode, 0) << w.out;
        const Outcome o = run(t);
        ASSERT_TRUE(o.opened) << DBG::toNarrow(o.message);
        if (!c.refusal) {
            ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
            ASSERT_EQ(o.files.size(), 1u);
            EXPECT_EQ(numbers(o.files[0]), (std::vector<std::set<int>>{{1, 8}}));
            continue;
        }
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(DBG::toNarrow(o.message), c.refusal);
        EXPECT_TRUE(o.files.empty());
        EXPECT_TRUE(!fs::exists(folder / "out") || fs::is_empty(folder / "out"));
    }
}

} // namespace

namespace {

// The page numbers in the four quarters of each sheet page: top row first, left to right
// (pdftotext's y runs down the sheet).
std::vector<std::vector<int>> twoByTwoCells(const fs::path& pdf, double w, double h) {
    std::vector<std::vector<int>> out;
    for (const std::vector<impotest::Word>& page : impotest::wordsPerPage(pdf)) {
        std::vector<std::tuple<int, int, int>> cells;
        for (const impotest::Word& word : page)
            if (word.text.size() > 1 && word.text[0] == 'P')
                cells.emplace_back(word.y < h / 2 ? 0 : 1, word.x < w / 2 ? 0 : 1,
                                   std::stoi(word.text.substr(1)));
        std::sort(cells.begin(), cells.end());
        out.emplace_back();
        for (const auto& cell : cells)
            out.back().push_back(std::get<2>(cell));
    }
    return out;
}

// A 2 x 2 folding scheme, one-sided and two-sided, over eight pages of 350 x 480 pt on a sheet
// of 1417 x 992 pt. The scheme of eight cells puts its front and its back on the two sides of a
// sheet; one-sided, each of its sides is printed on a sheet of its own (the standard's
// one-sided work has no back). A scheme with cells for one side only is filled side after side
// by perfect binding; two-sided saddle stitching over it once printed the front's pages again on
// the back and left four of the eight pages off the sheets, reported as done: it is refused
// with the value. Each sheet page is read with pdftotext -bbox (its page numbers and their
// cells) and pdfinfo -box.
TEST_F(HandTickets, TwoByTwoFoldingSchemes) {
    const char* const kBoth = "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]";
    const char* const kFront = "[[0,0],[1,0],[2,0],[3,0]]";
    struct Case {
        const char* name;
        const char* scheme;
        const char* sides;
        const char* cells;
        const char* file;                    // the sheets' file; null: refused
        std::vector<std::vector<int>> pages; // each sheet page's numbers, top row first
        const char* message = "";
    } cases[] = {
        {"perfect two-sided",
         "Perfect",
         "TwoSidedFlipY",
         kBoth,
         "T-FB.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"perfect one-sided",
         "Perfect",
         "OneSided",
         kBoth,
         "T-F.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"saddle two-sided",
         "Saddle",
         "TwoSidedFlipY",
         kBoth,
         "T-FB.pdf",
         {{5, 4, 8, 1}, {3, 6, 2, 7}}},
        {"saddle one-sided", "Saddle", "OneSided", kBoth, "T-F.pdf", {{5, 4, 8, 1}, {7, 2, 6, 3}}},
        {"front-only perfect two-sided",
         "Perfect",
         "TwoSidedFlipY",
         kFront,
         "T-FB.pdf",
         {{3, 4, 1, 2}, {7, 8, 5, 6}}},
        {"front-only perfect one-sided",
         "Perfect",
         "OneSided",
         kFront,
         "T-F.pdf",
         {{3, 4, 1, 2}, {7, 8, 5, 6}}},
        {"front-only saddle one-sided",
         "Saddle",
         "OneSided",
         kFront,
         "T-F.pdf",
         {{7, 8, 1, 2}, {5, 6, 3, 4}}},
        {"front-only saddle two-sided",
         "Saddle",
         "TwoSidedFlipY",
         kFront,
         nullptr,
         {},
         "Unsupported 'Sides' attribute found: TwoSidedFlipY (the folding scheme 'F8-7 2x2' of "
         "2 x 2 has 4 pages, one side only; two-sided saddle stitching needs its back too)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / c.name;
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
             t.string(), pdf_.string(), c.scheme, "350", "480", "1417.3228", "992.126", "F8-7 2x2",
             "2", "2", c.cells, "", c.sides});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const Outcome o = run(t);
        if (!c.file) {
            EXPECT_FALSE(o.opened);
            EXPECT_EQ(DBG::toNarrow(o.message), c.message);
            EXPECT_FALSE(fs::exists(folder / "out"));
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(o.files[0].filename().string(), c.file);
        const std::vector<std::vector<double>> boxes = impotest::mediaBoxes(o.files[0]);
        ASSERT_EQ(boxes.size(), c.pages.size());
        for (const std::vector<double>& b : boxes) {
            EXPECT_NEAR(b[2] - b[0], 1417.32, 0.01);
            EXPECT_NEAR(b[3] - b[1], 992.13, 0.01);
        }
        EXPECT_EQ(twoByTwoCells(o.files[0], 1417.32, 992.13), c.pages);
    }
}

// Sixteen pages on one-sided schemes of a side only and on stacks, each sheet page's cells
// against the order a hand count gives: a 2 x 2 scheme's cells take four pages a sheet in
// sequence (it was one centred page a sheet, the scheme dropped); cut and stack (StackDepth,
// "zXY") cuts the sheets into stacks of that many, each stack reading on into the next cell's,
// the scheme's Ords naming the cells in stack order and a leaf's back (Ord 2k + 1) behind its
// front (Ord 2k) (it was the sequential order).
TEST_F(HandTickets, OneSidedSchemesAndStacksAgainstCountedOrders) {
    const char* const kFront = "[[0,0],[1,0],[2,0],[3,0]]";
    const char* const kBoth = "[[7,0],[0,0],[4,0],[3,0],[1,0],[6,0],[2,0],[5,0]]";
    struct Case {
        const char* name;
        const char* cells;
        const char* sides;
        const char* params;
        const char* file;
        std::vector<std::vector<int>> pages; // each sheet page's numbers, top row first
    } cases[] = {
        {"one-sided, in sequence",
         kFront,
         "OneSided",
         "{}",
         "T-F.pdf",
         {{3, 4, 1, 2}, {7, 8, 5, 6}, {11, 12, 9, 10}, {15, 16, 13, 14}}},
        {"stacks of four sheets",
         kFront,
         "OneSided",
         R"({"PageDistributionScheme":"Sequential","PresentationDirection":"zXY","StackDepth":"4"})",
         "T-F.pdf",
         // Cell Ord o of sheet s takes page 4 o + s.
         {{9, 13, 1, 5}, {10, 14, 2, 6}, {11, 15, 3, 7}, {12, 16, 4, 8}}},
        {"stacks of two sheets",
         kFront,
         "OneSided",
         R"({"PageDistributionScheme":"Sequential","PresentationDirection":"zXY","StackDepth":"2"})",
         "T-F.pdf",
         // Sheets 1 and 2 hold pages 1 to 8, cell Ord o page 2 o + s; sheets 3 and 4 the rest.
         {{5, 7, 1, 3}, {6, 8, 2, 4}, {13, 15, 9, 11}, {14, 16, 10, 12}}},
        {"two-sided stacks of two sheets",
         kBoth,
         "TwoSidedFlipY",
         R"({"PageDistributionScheme":"Sequential","PresentationDirection":"zXY","StackDepth":"2"})",
         "T-FB.pdf",
         // Leaf k of sheet s (Ords 2k, 2k + 1) is the job's leaf 2 k + s: pages 4 k + 2 s + 1
         // and + 2.
         {{9, 6, 14, 1}, {5, 10, 2, 13}, {11, 8, 16, 3}, {7, 12, 4, 15}}},
    };
    const fs::path pdf = dir_.path() / "Sixteen.pdf";
    impotest::makeNumberedPdf(pdf, 16, 350, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("scheme" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        const fptest::RunResult made = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/impose_editor/support/fold_ticket.py").string(),
             t.string(), pdf.string(), "Sequential", "350", "480", "1417.3228", "992.126", "F2x2",
             "2", "2", c.cells, "", c.sides, c.params});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        const Outcome o = run(t);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_EQ(o.files[0].filename().string(), c.file);
        EXPECT_EQ(twoByTwoCells(o.files[0], 1417.32, 992.13), c.pages);
    }
}

} // namespace

namespace {

// pdfjam's sheets of the pages of pdf in order (0 a blank page), across x down on a sheet of
// w x h points: each page in the middle of its cell, unscaled (scaled to fit the cell with
// fit), the cells gap points apart.
fs::path pdfjamSheets(const fs::path& out, const fs::path& pdf, const std::vector<int>& order,
                      int across, int down, double w, double h, bool fit = false,
                      const double gap[2] = nullptr) {
    std::string pages;
    for (const int p : order)
        pages += (pages.empty() ? "" : ",") + (p > 0 ? std::to_string(p) : std::string("{}"));
    std::vector<std::string> cmd = {
        "pdfjam",        "--quiet",
        "--outfile",     out.string(),
        "--nup",         std::to_string(across) + "x" + std::to_string(down),
        "--papersize",   "{" + std::to_string(w) + "bp," + std::to_string(h) + "bp}",
        "--noautoscale", fit ? "false" : "true"};
    if (gap)
        cmd.insert(cmd.end(),
                   {"--delta", std::to_string(gap[0]) + "bp " + std::to_string(gap[1]) + "bp"});
    cmd.insert(cmd.end(), {pdf.string(), pages});
    const fptest::RunResult r = fptest::runProgram(cmd);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// Every surface's page numbers with the middle of each, read by pdftotext -bbox, sorted.
std::vector<std::vector<impotest::Word>> placedPages(const fs::path& pdf) {
    std::vector<std::vector<impotest::Word>> out;
    for (std::vector<impotest::Word> page : impotest::wordsPerPage(pdf)) {
        std::erase_if(page, [](const impotest::Word& w) {
            return w.text.size() < 2 || w.text[0] != 'P' ||
                   w.text.find_first_not_of("0123456789", 1) != std::string::npos;
        });
        std::sort(page.begin(), page.end(), [](const impotest::Word& a, const impotest::Word& b) {
            return std::stoi(a.text.substr(1)) < std::stoi(b.text.substr(1));
        });
        out.push_back(page);
    }
    return out;
}

// The writing directions of every surface's text lines as mutool reads them ("1 0" upright,
// "-1 0" on its head), sorted.
std::vector<std::vector<std::string>> lineDirections(const fs::path& pdf) {
    const fptest::RunResult r =
        fptest::runProgram({"mutool", "draw", "-F", "stext", "-o", "-", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<std::string>> out;
    const std::regex page("<page "), line("<line [^>]*dir=\"([^\"]*)\"");
    std::istringstream in(r.out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, page))
            out.emplace_back();
        else if (std::regex_search(text, m, line) && !out.empty())
            out.back().push_back(m[1]);
    }
    for (auto& dirs : out)
        std::sort(dirs.begin(), dirs.end());
    return out;
}

// The same pages on the same surfaces, each page's middle within 1 pt of the peer's and
// standing the same way, and sheets of the same size.
void expectSamePlaces(const fs::path& ours, const fs::path& theirs) {
    EXPECT_EQ(lineDirections(ours), lineDirections(theirs));
    const auto a = placedPages(ours), b = placedPages(theirs);
    ASSERT_EQ(a.size(), b.size()) << "surfaces";
    for (std::size_t s = 0; s < a.size(); ++s) {
        SCOPED_TRACE("surface " + std::to_string(s + 1));
        std::string ta, tb;
        for (const auto& w : a[s])
            ta += w.text + " ";
        for (const auto& w : b[s])
            tb += w.text + " ";
        ASSERT_EQ(ta, tb);
        for (std::size_t k = 0; k < a[s].size(); ++k) {
            EXPECT_NEAR(a[s][k].x, b[s][k].x, 1.0) << a[s][k].text;
            EXPECT_NEAR(a[s][k].y, b[s][k].y, 1.0) << a[s][k].text;
            // Scaled alike: the number is as high.
            EXPECT_NEAR(a[s][k].box[3] - a[s][k].box[1], b[s][k].box[3] - b[s][k].box[1], 0.5)
                << a[s][k].text;
        }
    }
    const auto ma = impotest::mediaBoxes(ours), mb = impotest::mediaBoxes(theirs);
    ASSERT_EQ(ma.size(), mb.size());
    for (std::size_t s = 0; s < ma.size(); ++s) {
        EXPECT_NEAR(ma[s][2] - ma[s][0], mb[s][2] - mb[s][0], 0.01);
        EXPECT_NEAR(ma[s][3] - ma[s][1], mb[s][3] - mb[s][1], 0.01);
    }
}

// The pages 1 to n.
std::vector<int> inSequence(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = i + 1;
    return v;
}

} // namespace

// Tickets of the public JDF structure alone, as an MIS writes them (LayoutPreparationParams
// with NumberUp, Sides, BindingEdge, FinishingOrder, StackDepth, StepRepeat, Gutter and the
// page cell's fit, or StrippingParams with their BinderySignature and the Assembly's Order),
// imposed on their Media as pdfjam places the same job: its pages, in the order the binding
// gives them (psbook's for saddle stitching and perfect binding, the stacks' for cut and
// stack, counted by hand), in the cells of the same surfaces, each page's middle within 1 pt.
// Such tickets once gave one page a sheet, the sheet the page with its marks, reported as
// done.
TEST_F(HandTickets, PlainLayoutsPlaceTheirPagesAsPdfjamDoes) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kA5W = 419.5276, kA5H = 595.2756;
    constexpr double kA6W = 297.6378, kA6H = 419.5276;
    enum Order { kSequence, kBook, kBookRight, kFourPageBook, kBookTwoFoliosDown, kGiven };
    struct Case {
        const char* name;
        std::string json; // the ticket's parts besides its content (see jdf_ticket.py)
        int pages;
        double pageW, pageH, sheetW, sheetH;
        int across, down; // pdfjam's cells
        Order order;
        std::vector<int> given = {}; // kGiven: pdfjam's page list, 0 a blank page
        bool fit = false;
        std::vector<double> gap = {};
    } cases[] = {
        {"n-up 2 x 2, one-sided, a last sheet half full",
         R"("params":{"Sides":"OneSided","NumberUp":"2 2"})", 10, kA4W, kA4H, 2 * kA4W, 2 * kA4H, 2,
         2, kSequence},
        {"n-up 2 x 2, two-sided: each surface reads on",
         R"("params":{"PageDistributionScheme":"Sequential","Sides":"TwoSidedFlipY","NumberUp":"2 2"})",
         16, kA4W, kA4H, 2 * kA4W, 2 * kA4H, 2, 2, kSequence},
        {"n-up 3 x 2, work and tumble", R"("params":{"Sides":"TwoSidedFlipX","NumberUp":"3 2"})",
         12, kA5W, kA5H, 3 * kA5W, 2 * kA5H, 3, 2, kSequence},
        {"n-up 3 x 2 with a Gutter",
         R"("params":{"Sides":"OneSided","NumberUp":"3 2","Gutter":"10 20"})",
         6,
         kA5W,
         kA5H,
         3 * kA5W + 20,
         2 * kA5H + 20,
         3,
         2,
         kSequence,
         {},
         false,
         {10, 20}},
        {"n-up 2 x 2, pages fitted into cells half their size",
         R"("params":{"Sides":"OneSided","NumberUp":"2 2"},"cell":"300 420","fit":"FitToPage")",
         4,
         600,
         840,
         600,
         840,
         2,
         2,
         kSequence,
         {},
         true},
        // Without a TrimSize FitToPage fills the sheet's share of the grid, as pdfjam fills its
        // cells, down or up; ReduceToFit only down; the LayoutPreparationParams' own FitPolicy
        // serves where the PageCell has none. They once placed the pages unscaled, off the
        // sheet or in a small grid in its middle.
        {"n-up 3 x 3 of A6 on A4, FitToPage: scaled down into the sheet's ninths",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"fit":"FitToPage")",
         9,
         kA6W,
         kA6H,
         kA4W,
         kA4H,
         3,
         3,
         kSequence,
         {},
         true},
        {"n-up 2 x 2 of A6 on A3, FitToPage: scaled up into its quarters",
         R"("params":{"Sides":"OneSided","NumberUp":"2 2"},"fit":"FitToPage")",
         4,
         kA6W,
         kA6H,
         kA4H,
         2 * kA4W,
         2,
         2,
         kSequence,
         {},
         true},
        {"n-up 3 x 3 of A6 on A4, ReduceToFit",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"fit":"ReduceToFit")",
         9,
         kA6W,
         kA6H,
         kA4W,
         kA4H,
         3,
         3,
         kSequence,
         {},
         true},
        {"n-up 3 x 3 of A6 on A4, the LayoutPreparationParams' FitPolicy FitToPage",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},
            "children":[{"tag":"FitPolicy","attrs":{"SizePolicy":"FitToPage"}}])",
         9,
         kA6W,
         kA6H,
         kA4W,
         kA4H,
         3,
         3,
         kSequence,
         {},
         true},
        {"saddle 2 x 1 of A4 on A4 across, FitToPage: the booklet in A5",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"},"fit":"FitToPage")",
         8,
         kA4W,
         kA4H,
         kA4H,
         kA4W,
         2,
         1,
         kBook,
         {},
         true},
        {"saddle 2 x 1, bound at the left",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"})",
         16, kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kBook},
        {"saddle 2 x 1, 18 pages: psbook's blanks",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"})",
         18, kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kBook},
        {"saddle 2 x 1, bound at the right",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1","BindingEdge":"Right"})",
         8, kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kBookRight},
        {"saddle by FinishingOrder FoldCollect alone",
         R"("params":{"FinishingOrder":"FoldCollect","Sides":"TwoSidedFlipY","NumberUp":"2 1"})", 8,
         kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kBook},
        {"saddle 1 x 2, bound at the top, work and tumble",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipX","NumberUp":"1 2","BindingEdge":"Top"})",
         8, kA4H, kA4W, kA4H, 2 * kA4W, 1, 2, kBook},
        {"saddle 2 x 2: two folded sheets one above the other",
         R"("params":{"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 2"})",
         16, kA5W, kA5H, 2 * kA5W, 2 * kA5H, 2, 2, kBookTwoFoliosDown},
        {"perfect 2 x 1, FinishingOrder FoldGather",
         R"("params":{"PageDistributionScheme":"Perfect","FinishingOrder":"FoldGather","Sides":"TwoSidedFlipY","NumberUp":"2 1"})",
         12, kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kFourPageBook},
        {"same-up 2 x 2 (StepRepeat)",
         R"("params":{"Sides":"OneSided","NumberUp":"2 2","StepRepeat":"2 2 1"})",
         2,
         kA5W,
         kA5H,
         2 * kA5W,
         2 * kA5H,
         2,
         2,
         kGiven,
         {1, 1, 1, 1, 2, 2, 2, 2}},
        // Cut and stack: the sheets cut, each place's stack of StackDepth sheets reads on into
        // the next place's.
        {"cut and stack 2 x 1, StackDepth 4",
         R"("params":{"Sides":"OneSided","NumberUp":"2 1","PresentationDirection":"zXY","StackDepth":"4"})",
         16,
         kA4W,
         kA4H,
         2 * kA4W,
         kA4H,
         2,
         1,
         kGiven,
         {1, 5, 2, 6, 3, 7, 4, 8, 9, 13, 10, 14, 11, 15, 12, 16}},
        {"cut and stack 2 x 2, every sheet one stack",
         R"("params":{"Sides":"OneSided","NumberUp":"2 2","PresentationDirection":"zXY","StackDepth":"0"})",
         10,
         kA5W,
         kA5H,
         2 * kA5W,
         2 * kA5H,
         2,
         2,
         kGiven,
         {1, 4, 7, 10, 2, 5, 8, 0, 3, 6, 9, 0}},
        {"cut and stack 2 x 1 two-sided, StackDepth 2: each leaf's back behind it",
         R"("params":{"Sides":"TwoSidedFlipY","NumberUp":"2 1","StackDepth":"2"})",
         16,
         kA4W,
         kA4H,
         2 * kA4W,
         kA4H,
         2,
         1,
         kGiven,
         {1, 5, 6, 2, 3, 7, 8, 4, 9, 13, 14, 10, 11, 15, 16, 12}},
        {"stripping: a Simplex grid 2 x 2 on the Media it references",
         R"("medialink":false,"resources":[{"tag":"StrippingParams","attrs":{"WorkStyle":"Simplex"},
            "children":[{"tag":"BinderySignature","attrs":{"NumberUp":"2 2","BinderySignatureType":"Grid"}},
                        {"tag":"MediaRef","attrs":{"rRef":"r2"}}]}])",
         8, kA5W, kA5H, 2 * kA5W, 2 * kA5H, 2, 2, kSequence},
        {"stripping: work and back, folded once, collected",
         R"("resources":[{"tag":"StrippingParams","attrs":{"WorkStyle":"WorkAndBack"},
            "children":[{"tag":"BinderySignature","attrs":{"NumberUp":"2 1","FoldCatalog":"F4-1"}}]},
           {"tag":"Assembly","attrs":{"Order":"Collecting"}}])",
         8, kA4W, kA4H, 2 * kA4W, kA4H, 2, 1, kBook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / ("plain" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Job.pdf";
        impotest::makeNumberedPdf(pdf, c.pages, c.pageW, c.pageH);
        const std::string json = "{" + c.json + ",\"media\":\"" + std::to_string(c.sheetW) + " " +
                                 std::to_string(c.sheetH) + "\",\"content\":\"" + pdf.string() +
                                 "\",\"pages\":" + std::to_string(c.pages) + "}";
        const Outcome o = run(ticket(folder, json));
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);

        std::vector<int> order;
        const int rounded = (c.pages + 3) / 4 * 4;
        switch (c.order) {
        case kSequence:
            order = inSequence(c.pages);
            break;
        case kBook:
            order = impotest::psbookOrder(folder, c.pages, rounded);
            break;
        case kBookRight: // read from the right: each pair of psbook's the other way round
            order = impotest::psbookOrder(folder, c.pages, rounded);
            for (std::size_t k = 0; k + 1 < order.size(); k += 2)
                std::swap(order[k], order[k + 1]);
            break;
        case kFourPageBook:
            order = impotest::psbookOrder(folder, c.pages, 4);
            break;
        case kBookTwoFoliosDown: {
            // Folded sheet f of psbook's signature (its surfaces are pages 4f to 4f + 3) lies
            // in row f % 2 of press sheet f / 2, its back behind it.
            const std::vector<int> book = impotest::psbookOrder(folder, c.pages, rounded);
            for (std::size_t f = 0; f + 1 < book.size() / 4; f += 2)
                for (const std::size_t side : {0u, 2u})
                    for (const std::size_t row : {0u, 1u})
                        for (const std::size_t k : {0u, 1u})
                            order.push_back(book[4 * (f + row) + side + k]);
            break;
        }
        case kGiven:
            order = c.given;
            break;
        }
        const fs::path theirs =
            pdfjamSheets(folder / "pdfjam.pdf", pdf, order, c.across, c.down, c.sheetW, c.sheetH,
                         c.fit, c.gap.empty() ? nullptr : c.gap.data());
        expectSamePlaces(o.files[0], theirs);
    }
}

// What a plain ticket asks for that the engine cannot impose refuses the job with the
// attribute and its value (and why), before anything is written; such tickets once gave
// sheets of one page each, reported as done.
TEST_F(HandTickets, PlainLayoutValuesTheEngineCannotImposeAreNamed) {
    struct Case {
        const char* params; // the LayoutPreparationParams, or "" with resources
        const char* message;
        const char* resources = "";
    } cases[] = {
        {R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"3 1"})",
         "Unsupported 'NumberUp' attribute found: 3 1 (BindingEdge Left folds pairs of pages "
         "across: an even number across)"},
        {R"({"PageDistributionScheme":"Saddle","NumberUp":"2 1","BindingEdge":"Top"})",
         "Unsupported 'NumberUp' attribute found: 2 1 (BindingEdge Top folds pairs of pages "
         "down: an even number down)"},
        {R"({"PageDistributionScheme":"Perfect","NumberUp":"2 1","BindingEdge":"None"})",
         "Unsupported 'BindingEdge' attribute found: None (folded work is bound at one edge)"},
        {R"({"PageDistributionScheme":"Saddle","NumberUp":"2 1","FinishingOrder":"FoldGather"})",
         "Unsupported 'FinishingOrder' attribute found: FoldGather (saddle stitching collects "
         "its folded sheets: FoldCollect or GatherFold)"},
        {R"({"PageDistributionScheme":"Saddle","NumberUp":"2 2","FoldCatalog":"F8-7"})",
         "Unsupported 'FoldCatalog' attribute found: F8-7 (without a folding scheme a sheet is "
         "folded once, F4-1)"},
        {R"({"PageDistributionScheme":"Saddle","NumberUp":"2 1","StackDepth":"4"})",
         "Unsupported 'StackDepth' attribute found: 4 (cut and stack is sequential work)"},
        {R"({"PageDistributionScheme":"Manual","NumberUp":"2 1"})",
         "Unsupported 'PageDistributionScheme' attribute found: Manual (pages are imposed in "
         "sequence, saddle-stitched or perfect-bound)"},
        {R"({"NumberUp":"0 2"})",
         "Unsupported 'NumberUp' attribute found: 0 2 (the pages across and down are whole "
         "numbers of at least 1)"},
        {R"({"NumberUp":"2.5 1"})",
         "Unsupported 'NumberUp' attribute found: 2.5 1 (the pages across and down are whole "
         "numbers of at least 1)"},
        {R"({"NumberUp":"101 1"})",
         "The job ticket's NumberUp of 101 x 1 puts more pages on a sheet than a press sheet "
         "holds (at most 100 along an edge)."},
        {R"({"NumberUp":"2 1","StackDepth":"-1"})",
         "Unsupported 'StackDepth' attribute found: -1 (the sheets of a stack, 0 for all)"},
        {R"({"NumberUp":"2 2","PresentationDirection":"yXz"})",
         "Unsupported 'PresentationDirection' attribute found: yXz (the pages are read in rows, "
         "x before y)"},
        {R"({"NumberUp":"2 2","StepRepeat":"3 1 1"})",
         "Unsupported 'StepRepeat' attribute found: 3 1 1 (a page is repeated over whole rows "
         "or columns of NumberUp 2 2)"},
        {R"({"NumberUp":"2 1","FoldCatalog":"F4-1"})",
         "Unsupported 'FoldCatalog' attribute found: F4-1 (sequential work is not folded: F2-1)"},
        {R"({"Sides":"OneSidedBackFlipY","NumberUp":"2 1"})",
         "Unsupported 'Sides' attribute found: OneSidedBackFlipY"},
        {"", "Unsupported 'WorkStyle' attribute found: WorkAndTwist",
         R"([{"tag":"StrippingParams","attrs":{"WorkStyle":"WorkAndTwist"},
             "children":[{"tag":"BinderySignature","attrs":{"NumberUp":"2 1"}}]}])"},
        {"",
         "Unsupported 'Position' attribute found: 2 elements (one signature is placed on "
         "the whole sheet)",
         R"([{"tag":"StrippingParams","attrs":{"WorkStyle":"Simplex"},
             "children":[{"tag":"BinderySignature","attrs":{"NumberUp":"1 1"}},
                         {"tag":"Position","attrs":{"RelativeBox":"0 0 0.5 1"}},
                         {"tag":"Position","attrs":{"RelativeBox":"0.5 0 1 1"}}]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path folder = dir_.path() / ("refused" + std::to_string(&c - cases));
        std::string json = "{";
        if (*c.params)
            json += "\"params\":" + std::string(c.params) + ",";
        if (*c.resources)
            json += "\"resources\":" + std::string(c.resources) + ",";
        json += "\"media\":\"1300 950\",\"content\":\"" + pdf_.string() + "\",\"pages\":8}";
        const fs::path t = ticket(folder, json);
        const Outcome o = run(t);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(DBG::toNarrow(o.message), c.message);
        EXPECT_FALSE(fs::exists(folder / "out") && !fs::is_empty(folder / "out"));
    }
}

namespace {

// How far r reaches beyond a sheet of width x height at its farthest edge (0 within).
double beyondSheet(const impotest::Rect& r, double width, double height) {
    return std::max({-r.x1, -r.y1, r.x2 - width, r.y2 - height, 0.0});
}

// The millimetres a message gives after "lies " or "loses ".
double millimetresAfter(const std::string& text, const std::string& word) {
    const size_t at = text.find(word);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + word.size()));
}

} // namespace

// Pages a sheet cannot hold as the ticket places them: a grid larger than its Media, pages
// larger than their cells, in every SizePolicy. What would print a page wrong (a page wholly
// off its sheet, a page too large for its cell or its sheet under Abort, two pages over each
// other) refuses the job by name before a sheet is written; what an operator may mean (pages
// the sheet's edge cuts, pages cut at their cells' edges as ClipToMaxPage has it) is written
// and said, naming the page, its sheet and the amount, which the test reads off the sheets
// themselves: the green trims as far as their clips let them show (mutool trace) against the
// sheet's size (pdfinfo -box). Each of these was once written and reported as done: a blank
// sheet, pages cut at the sheet's edge, pages printed over each other.
TEST_F(HandTickets, PagesTheSheetCannotHoldAreRefusedOrSaidByName) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898, kA6W = 297.6378, kA6H = 419.5276;
    const std::string a4 = std::to_string(kA4W) + " " + std::to_string(kA4H);
    const std::string a4Across = std::to_string(kA4H) + " " + std::to_string(kA4W);
    struct Case {
        const char* name;
        std::string json; // the ticket's parts besides its Media and content (jdf_ticket.py)
        std::string media;
        int pages;
        double pageW, pageH;
        const char* refusal;         // what the message says; null: the sheets are written
        const char* warning;         // what the alert says; null: none
        double cellW = 0, cellH = 0; // a trim shows at most this much of itself (0: uncut)
    } cases[] = {
        {"50 x 50 A6 pages on A4: every page off the sheet",
         R"("params":{"Sides":"OneSided","NumberUp":"50 50"})", a4, 8, kA6W, kA6H,
         "No sheet was written: page 1 lies wholly off sheet 1 of 210.0 x 297.0 mm; the pages "
         "placed on that side of it take 840.0 x 148.0 mm.",
         nullptr},
        {"3 x 3 A6 pages on A4, Abort: the sheet's ninths are too small",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"fit":"Abort")", a4, 9, kA6W, kA6H,
         "No sheet was written: page 1, 105.0 x 148.0 mm, does not fit its cell of 70.0 x "
         "99.0 mm on sheet 1, and the ticket's SizePolicy Abort stops the job where a page does "
         "not fit.",
         nullptr},
        {"3 x 3 A6 pages in cells of 198 x 280, Abort",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"cell":"198 280","fit":"Abort")", a4, 9,
         kA6W, kA6H,
         "No sheet was written: page 1, 105.0 x 148.0 mm, does not fit its cell of 69.8 x "
         "98.8 mm on sheet 1",
         nullptr},
        {"2 x 1 A4 pages in A4 cells on A4 across, Abort: the pages fit, the sheet does not",
         R"("params":{"Sides":"OneSided","NumberUp":"2 1"},"cell":")" + a4 + R"(","fit":"Abort")",
         a4Across, 4, kA4W, kA4H,
         "No sheet was written: 4 placed pages run off the sheets, and the ticket's SizePolicy "
         "Abort stops the job where a page does not fit; the farthest: the trim of page 1 lies "
         "61.5 mm beyond the edge of sheet 1.",
         nullptr},
        {"3 x 3 A6 pages on A4: cut at the sheet's edge",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"})", a4, 9, kA6W, kA6H, nullptr,
         "The sheets are written, but 8 placed pages run off them and are cut at the sheet's "
         "edge; the farthest: the trim of page "},
        {"2 x 1 A4 pages on A4 across: cut at the sheet's edge",
         R"("params":{"Sides":"OneSided","NumberUp":"2 1"})", a4Across, 4, kA4W, kA4H, nullptr,
         "The sheets are written, but 4 placed pages run off them and are cut at the sheet's "
         "edge; the farthest: the trim of page "},
        {"3 x 3 A6 pages on A4, ClipToMaxPage: each cut to the sheet's ninth",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"fit":"ClipToMaxPage")", a4, 9, kA6W,
         kA6H, nullptr,
         "The sheets are written, but 9 placed pages are larger than their cells and cut at the "
         "cells' edges; the most: page ",
         kA4W / 3, kA4H / 3},
        {"3 x 3 A6 pages in cells of 198 x 280 without a policy: cut as ClipToMaxPage cuts",
         R"("params":{"Sides":"OneSided","NumberUp":"3 3"},"cell":"198 280")", a4, 9, kA6W, kA6H,
         nullptr,
         "The sheets are written, but 9 placed pages are larger than their cells and cut at the "
         "cells' edges; the most: page ",
         198, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        const fs::path folder = dir_.path() / ("hold" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Job.pdf";
        impotest::makeGreenPages(pdf, c.pages, c.pageW, c.pageH, 0);
        const fs::path t =
            ticket(folder, "{" + c.json + ",\"media\":\"" + c.media + "\",\"content\":\"" +
                               pdf.string() + "\",\"pages\":" + std::to_string(c.pages) + "}");
        const Outcome o = run(t);
        if (c.refusal) {
            impotest::expectRefused(o.ok, o.message, c.refusal, o.files, folder / "out");
            continue;
        }
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        ASSERT_EQ(alerts_.size(), 1u);
        const std::string said = DBG::toNarrow(alerts_[0]);
        EXPECT_EQ(said.rfind(c.warning, 0), 0u) << said;
        // What the sheets show: the farthest a trim runs off its sheet, and the most a trim
        // lost to its cell.
        double off = 0, lost = 0;
        const std::vector<std::vector<double>> boxes = impotest::mediaBoxes(o.files[0]);
        for (size_t p = 0; p < boxes.size(); ++p) {
            const impotest::SheetInk ink = impotest::readInk(o.files[0], static_cast<int>(p + 1));
            EXPECT_NEAR(ink.width, boxes[p][2] - boxes[p][0], 0.01);
            for (const impotest::Rect& trim : ink.trims) {
                off = std::max(off, beyondSheet(trim, ink.width, ink.height));
                if (c.cellW > 0) {
                    EXPECT_LE(trim.x2 - trim.x1, c.cellW + 0.5);
                    EXPECT_LE(trim.y2 - trim.y1, c.cellH + 0.5);
                    lost = std::max({lost, (c.pageW - (trim.x2 - trim.x1)) / 2,
                                     (c.pageH - (trim.y2 - trim.y1)) / 2});
                }
            }
        }
        if (c.cellW > 0)
            EXPECT_NEAR(millimetresAfter(said, "loses "), lost * 25.4 / 72, 0.1) << said;
        else
            EXPECT_NEAR(millimetresAfter(said, " lies "), off * 25.4 / 72, 0.1) << said;
    }
}

// A ticket that gives its sheets no Media is imposed on the editor's own press sheet, and the
// user hears so with that sheet's size as the written sheets have it (pdfinfo -box): n-up work
// and a booklet. A page proof's sheet is its page, and a ticket with its Media, say nothing of
// it. Such sheets were once written on the editor's sheet in silence.
TEST_F(HandTickets, SheetsOfNoTicketMediaSaySo) {
    struct Case {
        const char* what;
        std::string params;
        const char* media; // null: none
        bool said;
    } cases[] = {
        {"n-up 2 x 1 without a Media", R"({"Sides":"OneSided","NumberUp":"2 1"})", nullptr, true},
        {"a saddle-stitched booklet without a Media",
         R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"})", nullptr,
         true},
        {"a page proof without a Media", R"({"Sides":"OneSided","NumberUp":"1 1"})", nullptr,
         false},
        {"n-up 2 x 1 on its Media", R"({"Sides":"OneSided","NumberUp":"2 1"})", "1300 950", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        const fs::path folder = dir_.path() / ("nomedia" + std::to_string(&c - cases));
        const fs::path t = ticket(
            folder, "{\"params\":" + c.params +
                        (c.media ? ",\"media\":\"" + std::string(c.media) + "\"" : std::string()) +
                        ",\"content\":\"" + pdf_.string() + "\",\"pages\":8}");
        const Outcome o = run(t);
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        const std::vector<std::vector<double>> boxes = impotest::mediaBoxes(o.files[0]);
        ASSERT_FALSE(boxes.empty());
        std::vector<std::string> said;
        for (const std::wstring& a : alerts_)
            if (a.find(L"no Media") != std::wstring::npos)
                said.push_back(DBG::toNarrow(a));
        if (!c.said) {
            EXPECT_TRUE(said.empty()) << said.front();
            continue;
        }
        ASSERT_EQ(said.size(), 1u);
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "The sheets are written on the editor's own press sheet of %.1f x %.1f mm: "
                      "the job ticket gives no Media with a size for them.",
                      (boxes[0][2] - boxes[0][0]) * 25.4 / 72,
                      (boxes[0][3] - boxes[0][1]) * 25.4 / 72);
        EXPECT_EQ(said[0], expected);
    }
}

// A ticket the reader does not take is named for what it holds and where, in the ticket's own
// lines: a document type declaration, however plain (it was "the file is not XML"), and a byte
// that is no UTF-8 in a ticket read as UTF-8, at its line and column (it was reported at line
// 1, column 39, where the parser's buffer had got to). xmllint finds both tickets' faults where
// the message says: the first well-formed, the second's byte on that line. The same byte in a
// ticket that declares its encoding ISO-8859-1 is read and imposed.
TEST_F(HandTickets, TicketFaultsAreNamedWhereTheyStand) {
    const fs::path plain = ticket(dir_.path() / "plain", withContent(params(), pdf_.string()));
    const std::string text = fptest::readFile(plain);
    const std::string declaration = "<?xml version='1.0' encoding='UTF-8'?>";
    ASSERT_EQ(text.rfind(declaration, 0), 0u);
    const std::string body = text.substr(declaration.size());
    // The fourth line's LayoutPreparationParams with a name of an ISO-8859-1 letter.
    const size_t at = text.find("<LayoutPreparationParams ");
    ASSERT_NE(at, std::string::npos);
    const std::string named = "DescriptiveName=\"Caf\xE9\" ";
    const size_t column = at + std::strlen("<LayoutPreparationParams ") +
                          std::strlen("DescriptiveName=\"Caf") - text.rfind('\n', at);
    auto withName = [&](const std::string& head) {
        std::string t = text;
        t.insert(at + std::strlen("<LayoutPreparationParams "), named);
        return head + t.substr(declaration.size());
    };
    struct Case {
        const char* what;
        std::string ticket;
        std::string message; // empty: the sheets are written
    } cases[] = {
        {"a plain DOCTYPE", declaration + "\n<!DOCTYPE JDF>" + body,
         "a document type declaration (<!DOCTYPE ...>) is not read (T.jdf, line 2, column 1)"},
        {"a DOCTYPE with an entity",
         declaration + "\n<!-- an MIS comment -->\n<!DOCTYPE JDF [<!ENTITY a \"b\">]>" + body,
         "a document type declaration (<!DOCTYPE ...>) is not read (T.jdf, line 3, column 1)"},
        {"a byte of no UTF-8 character", withName(declaration),
         "the byte 0xE9 is no part of a UTF-8 character, and the text is read as UTF-8 (T.jdf, "
         "line 4, column " +
             std::to_string(column) + ")"},
        {"the same byte in ISO-8859-1", withName("<?xml version='1.0' encoding='ISO-8859-1'?>"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("fault" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path t = folder / "T.jdf";
        fptest::writeFile(t, c.ticket);
        const fptest::RunResult lint = fptest::runProgram({"xmllint", "--noout", t.string()});
        const Outcome o = run(t);
        if (c.message.empty()) {
            EXPECT_EQ(lint.exitCode, 0) << lint.out;
            ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
            EXPECT_EQ(o.files.size(), 1u);
            continue;
        }
        EXPECT_FALSE(o.opened);
        const std::string said = DBG::toNarrow(o.message);
        const size_t file = said.find(t.string());
        ASSERT_NE(file, std::string::npos) << said;
        std::string expected = c.message;
        expected.replace(expected.find("T.jdf"), 5, t.string());
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        if (c.message.find("DOCTYPE") != std::string::npos) {
            EXPECT_EQ(lint.exitCode, 0) << lint.out;
        } else {
            EXPECT_NE(lint.exitCode, 0);
            EXPECT_NE(lint.out.find(t.string() + ":4:"), std::string::npos) << lint.out;
        }
    }
}

namespace {

// Each surface's page numbers ("P1") with the writing direction of their line as mutool reads
// it ("1 0" upright, "-1 0" on its head).
std::vector<std::map<std::string, std::string>> numberDirections(const fs::path& pdf) {
    const fptest::RunResult r =
        fptest::runProgram({"mutool", "draw", "-F", "stext", "-o", "-", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::map<std::string, std::string>> out;
    const std::regex page("<page "), line("<line [^>]*dir=\"([^\"]*)\""), glyph("c=\"([^\"]*)\"");
    std::string dir, word;
    auto endLine = [&] {
        if (!out.empty() && word.size() > 1 && word[0] == 'P')
            out.back()[word] = dir;
        word.clear();
    };
    std::istringstream in(r.out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, page)) {
            endLine();
            out.emplace_back();
        } else if (std::regex_search(text, m, line)) {
            endLine();
            dir = m[1];
        } else if (text.find("<char ") != std::string::npos && std::regex_search(text, m, glyph)) {
            word += m[1];
        }
    }
    endLine();
    return out;
}

} // namespace

// How the backs stand, as the guide says: n-up work writes every back upright, under
// TwoSidedFlipX as under TwoSidedFlipY, as pdfjam writes every surface; a folded sheet's backs
// stand as its fold reads them, upright where the sheet turns about the fold (TwoSidedFlipY bound
// at the side, TwoSidedFlipX at the head), on their heads where it turns across it (TwoSidedFlipX
// bound at the side, TwoSidedFlipY at the head). The fronts always stand upright. Every page's
// number is read with the direction of its line (mutool draw -F stext). The guide once had every
// TwoSidedFlipX back on its head.
TEST_F(HandTickets, BacksStandAsTheirSidesTurnThem) {
    constexpr double kA4W = 595.2756, kA4H = 841.8898;
    struct Case {
        const char* what;
        const char* params;
        double pageW, pageH;
        const char* media;
        bool backsTurned;
    } cases[] = {
        {"n-up 2 x 1, TwoSidedFlipX", R"({"Sides":"TwoSidedFlipX","NumberUp":"2 1"})", kA4W, kA4H,
         "1190.55 841.89", false},
        {"saddle bound at the left, TwoSidedFlipX",
         R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipX","NumberUp":"2 1"})", kA4W,
         kA4H, "1190.55 841.89", true},
        {"saddle bound at the top, TwoSidedFlipX",
         R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipX","NumberUp":"1 2","BindingEdge":"Top"})",
         kA4H, kA4W, "841.89 1190.55", false},
        {"n-up 2 x 1, TwoSidedFlipY", R"({"Sides":"TwoSidedFlipY","NumberUp":"2 1"})", kA4W, kA4H,
         "1190.55 841.89", false},
        {"saddle bound at the left, TwoSidedFlipY",
         R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"})", kA4W,
         kA4H, "1190.55 841.89", false},
        {"saddle bound at the top, TwoSidedFlipY",
         R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"1 2","BindingEdge":"Top"})",
         kA4H, kA4W, "841.89 1190.55", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_.path() / ("backs" + std::to_string(&c - cases));
        fs::create_directories(folder);
        const fs::path pdf = folder / "Job.pdf";
        impotest::makeNumberedPdf(pdf, 8, c.pageW, c.pageH);
        const Outcome o =
            run(ticket(folder, "{\"params\":" + std::string(c.params) + ",\"media\":\"" + c.media +
                                   "\",\"content\":\"" + pdf.string() + "\",\"pages\":8}"));
        ASSERT_TRUE(o.ok) << DBG::toNarrow(o.message);
        ASSERT_EQ(o.files.size(), 1u);
        const auto surfaces = numberDirections(o.files[0]);
        ASSERT_EQ(surfaces.size(), 4u);
        int numbers = 0;
        for (size_t s = 0; s < surfaces.size(); ++s) {
            SCOPED_TRACE("surface " + std::to_string(s + 1));
            const bool back = s % 2 == 1;
            for (const auto& [number, dir] : surfaces[s]) {
                EXPECT_EQ(dir, back && c.backsTurned ? "-1 0" : "1 0") << number;
                ++numbers;
            }
        }
        EXPECT_EQ(numbers, 8);
    }
}
