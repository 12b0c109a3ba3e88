// The outline: bookmarks, their actions and destinations, walked over outlines that Ghostscript
// made from pdfmarks and judged against qpdf's JSON view of them; damaged outlines end.
#include "pdf/cos_doc.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

using PDBookmarks = PdfFixture;

std::string titleOf(PDBookmark bm) {
    ASInt32 n = PDBookmarkGetTitle(bm, nullptr, 0);
    std::string t(static_cast<size_t>(n) + 1, '\0');
    PDBookmarkGetTitle(bm, t.data(), n + 1);
    t.resize(static_cast<size_t>(n));
    return t;
}

// The page (1-based, as qpdf gives it) a bookmark goes to, 0 for none.
int pageOf(PDDoc doc, PDBookmark bm) {
    PDAction a = PDBookmarkGetAction(bm);
    if (PDActionGetSubtype(a) != ASAtomFromString("GoTo"))
        return 0;
    PDViewDest dest = PDViewDestResolve(PDActionGetDest(a), doc);
    if (CosObjGetType(dest.obj) == CosNull)
        return 0;
    ASInt32 page = -1;
    PDViewDestGetAttr(dest, &page, nullptr, nullptr, nullptr);
    return page + 1;
}

// One line per bookmark, depth first: depth, title, destination page.
void walk(PDDoc doc, PDBookmark parent, int depth, std::vector<std::string>& out) {
    for (PDBookmark bm = PDBookmarkGetFirstChild(parent); PDBookmarkIsValid(bm);
         bm = PDBookmarkGetNext(bm)) {
        out.push_back(std::to_string(depth) + "|" + titleOf(bm) + "|" +
                      std::to_string(pageOf(doc, bm)));
        walk(doc, bm, depth + 1, out);
    }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

TEST_F(PDBookmarks, TheWalkMatchesQpdfsOutlineOfAGhostscriptFile) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs ghostscript and qpdf";
    fptest::TempDir dir;
    std::string ps = R"(%!PS
[/Title (Chapter One) /Count 2 /Page 1 /View [/XYZ 0 700 0] /OUT pdfmark
[/Title (Section 1.1) /Page 2 /View [/Fit] /OUT pdfmark
[/Title (Section 1.2) /Count -1 /Dest /sec12 /OUT pdfmark
[/Title (Deep) /Page 4 /OUT pdfmark
[/Title <FEFF00DC0062006500720073006900630068007400200032> /Page 3 /OUT pdfmark
[/Title (Named Two) /Dest /late /OUT pdfmark
[/Dest /sec12 /Page 3 /View [/XYZ 10 500 2] /DEST pdfmark
[/Dest /late /Page 4 /View [/FitH 300] /DEST pdfmark
1 1 4 { /n exch def << /PageSize [200 200] >> setpagedevice showpage } for
)";
    fptest::writeFile(dir / "o.ps", ps);
    std::string pdf = (dir / "o.pdf").string();
    auto gs = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                  "-sDEVICE=pdfwrite", "-o", pdf, (dir / "o.ps").string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    // qpdf's view: the same lines from its JSON outline.
    std::string script = R"(
import json, subprocess, sys
j = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines", "--json-key=pages",
                               sys.argv[1]], capture_output=True, check=True).stdout)
pages = {p["object"]: i + 1 for i, p in enumerate(j["pages"])}
def page(it):
    # qpdf resolves a named destination to its dictionary but gives its page no number.
    d = it.get("dest")
    if isinstance(d, dict):
        d = d.get("/D")
    if isinstance(d, list) and d and d[0] in pages:
        return pages[d[0]]
    return it.get("destpageposfrom1") or 0
def walk(items, depth):
    for it in items:
        print("%d|%s|%d" % (depth, it["title"], page(it)))
        walk(it["kids"], depth + 1)
walk(j["outlines"], 0)
)";
    fptest::writeFile(dir / "o.py", script);
    auto q = fptest::runProgram({fptest::python3(), (dir / "o.py").string(), pdf});
    ASSERT_EQ(q.exitCode, 0) << q.out;
    std::vector<std::string> expected = lines(q.out);
    ASSERT_EQ(expected.size(), 6u) << q.out;
    EXPECT_EQ(expected[2], "1|Section 1.2|3"); // named destinations resolved by the oracle too

    PDDoc doc = open(pdf);
    std::vector<std::string> got;
    PDBookmark root = PDDocGetBookmarkRoot(doc);
    ASSERT_TRUE(PDBookmarkIsValid(root));
    walk(doc, root, 0, got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got[4], "0|\xC3\x9C"
                      "bersicht 2|3"); // a UTF-16 title reads as UTF-8

    // Destinations: the fit and position given to Ghostscript.
    PDBookmark one = PDBookmarkGetFirstChild(root);
    PDBookmark sec12 = PDBookmarkGetNext(PDBookmarkGetFirstChild(one));
    EXPECT_EQ(PDBookmarkGetCount(sec12), -1); // closed, one below it
    PDViewDest d = PDViewDestResolve(PDActionGetDest(PDBookmarkGetAction(sec12)), doc);
    ASInt32 page = -1;
    ASAtom fit = ASAtomNull;
    ASFixedRect r{};
    ASFixed zoom = 0;
    PDViewDestGetAttr(d, &page, &fit, &r, &zoom);
    EXPECT_EQ(page, 2);
    EXPECT_STREQ(ASAtomGetString(fit), "XYZ");
    EXPECT_EQ(r.left, 10 * fixedOne);
    EXPECT_EQ(r.top, 500 * fixedOne);
    EXPECT_EQ(zoom, 2 * fixedOne);
    PDDocClose(doc);
}

// Outline links that lead back to items already reached end the walk: a sibling chain that
// returns to its start, a child that names its parent, a Next that names the outline root.
TEST_F(PDBookmarks, CyclesInTheOutlineEndTheWalk) {
    fptest::TempDir dir;
    std::string pdf = (dir / "cycle.pdf").string();
    fptest::writeFile(
        pdf, pdfOfObjects({
                 "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                 kSquare,
                 "<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 3 >>",
                 "<< /Title (A) /Parent 5 0 R /Next 7 0 R /First 9 0 R /Dest [3 0 R /Fit] >>",
                 "<< /Title (B) /Parent 5 0 R /Next 8 0 R /Dest (nowhere) >>",
                 "<< /Title (C) /Parent 5 0 R /Next 6 0 R /First 5 0 R >>",
                 "<< /Title (A1) /Parent 6 0 R /First 6 0 R /Next 9 0 R >>",
             }));
    PDDoc doc = open(pdf);
    std::vector<std::string> got;
    walk(doc, PDDocGetBookmarkRoot(doc), 0, got);
    EXPECT_EQ(got, (std::vector<std::string>{"0|A|1", "1|A1|0", "0|B|0", "0|C|0"}));
    PDDocClose(doc);

    // No outline: no root, and walking from it finds nothing.
    std::string plain = (dir / "plain.pdf").string();
    fptest::writeFile(plain, pdfOfObjects({
                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>",
                             }));
    doc = open(plain);
    PDBookmark root = PDDocGetBookmarkRoot(doc);
    EXPECT_FALSE(PDBookmarkIsValid(root));
    EXPECT_FALSE(PDBookmarkIsValid(PDBookmarkGetFirstChild(root)));
    PDDocClose(doc);
}

} // namespace
