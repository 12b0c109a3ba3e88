#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/subset_fonts.h"
#include "pdf/fonts/pdf_font.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

const fs::path kUrw = "/usr/share/fonts/type1/urw-base35";
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontsFixture {
    FontsFixture() : doc(3), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj fonts(int page) { return pageCategory(doc, page, "Font"); }
    // A new simple font dictionary of the name and subtype, without program or widths.
    CosObj simpleFont(const char* base, const char* subtype) {
        CosDoc c = doc.cos();
        CosObj f = dict(c, true);
        CosDictPutKeyString(f, "Type", name(c, "Font"));
        CosDictPutKeyString(f, "Subtype", name(c, subtype));
        CosDictPutKeyString(f, "BaseFont", name(c, base));
        CosDictPutKeyString(f, "Encoding", name(c, "WinAnsiEncoding"));
        // Fonts outside the standard 14 carry widths and a descriptor, as PDF asks.
        CosObj widths = CosNewArray(c, false, 95);
        for (int i = 0; i < 95; ++i)
            CosArrayPut(widths, i, CosNewInteger(c, false, 500));
        CosDictPutKeyString(f, "FirstChar", CosNewInteger(c, false, 32));
        CosDictPutKeyString(f, "LastChar", CosNewInteger(c, false, 126));
        CosDictPutKeyString(f, "Widths", widths);
        CosObj d = dict(c, true);
        CosDictPutKeyString(d, "Type", name(c, "FontDescriptor"));
        CosDictPutKeyString(d, "FontName", name(c, base));
        CosDictPutKeyString(d, "Flags", CosNewInteger(c, false, 32));
        CosObj box = CosNewArray(c, false, 4);
        const int bbox[4] = {-200, -250, 1000, 900};
        for (int i = 0; i < 4; ++i)
            CosArrayPut(box, i, CosNewInteger(c, false, bbox[i]));
        CosDictPutKeyString(d, "FontBBox", box);
        CosDictPutKeyString(d, "ItalicAngle", CosNewInteger(c, false, 0));
        CosDictPutKeyString(d, "Ascent", CosNewInteger(c, false, 900));
        CosDictPutKeyString(d, "Descent", CosNewInteger(c, false, -250));
        CosDictPutKeyString(d, "CapHeight", CosNewInteger(c, false, 700));
        CosDictPutKeyString(d, "StemV", CosNewInteger(c, false, 80));
        CosDictPutKeyString(f, "FontDescriptor", d);
        return f;
    }
    void use(int page, const char* key, CosObj font) {
        CosDictPutKeyString(fonts(page), key, font);
    }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

struct LocatorLog {
    std::vector<std::string> asked;
    std::map<std::string, std::string> answers;
};

bool locate(int kind, const char* fontName, std::string& path, void* context) {
    auto* log = static_cast<LocatorLog*>(context);
    log->asked.push_back(std::to_string(kind) + " " + fontName);
    auto found = log->answers.find(fontName);
    if (found == log->answers.end())
        return false;
    path = found->second;
    return true;
}

bool isEmbedded(CosObj font) {
    PDFFont f(ASAtomFromString("F"), font);
    return f.embedded;
}

bool isMarked(CosObj font) {
    PDFFont f(ASAtomFromString("F"), font);
    return f.isMarkedEmbedded();
}

} // namespace

TEST(PDFToolFonts, EmbedsThroughLenderHostFoldersLocatorAndSubstitute) {
    if (!fs::exists(kUrw / "NimbusSans-Regular.t1") || !fs::exists(kDejaVu) ||
        !fptest::haveProgram("pdffonts"))
        GTEST_SKIP() << "fonts-urw-base35, fonts-dejavu-core or poppler-utils missing";
    fptest::TempDir dir;
    // A font folder in the host's layout: programs filed under their font names.
    const fs::path folder = dir / "Font";
    fs::create_directories(folder);
    fs::copy_file(kUrw / "C059-Roman.t1", folder / "FolderFont");
    fs::copy_file(kUrw / "P052-Roman.t1", folder / "Lender");
    const std::string folderText = folder.string();
    const char* folders[] = {folderText.c_str()};

    FontsFixture f;
    CosDoc c = f.doc.cos();
    // Page 0, before the range: an embedded font that lends its program.
    CosObj lender = f.simpleFont("Lender", "Type1");
    f.use(0, "F1", lender);
    {
        PDFFont l(ASAtomFromString("F1"), lender);
        ASSERT_TRUE(l.embedFromFolders(folders, 1));
    }
    // Pages 1 and 2: the same name unembedded, a host font shared by both pages, a folder
    // font, a locator font, one the locator names unreadably, a Type0 font nobody can embed,
    // and one only the substitute can stand for.
    CosObj borrower = f.simpleFont("Lender", "Type1");
    CosObj shared = f.simpleFont("NimbusRoman-Regular", "Type1");
    CosObj inFolder = f.simpleFont("FolderFont", "Type1");
    CosObj located = f.simpleFont("LocatedSans", "TrueType");
    CosObj unreadable = f.simpleFont("Unreadable", "Type1");
    CosObj type0 = f.simpleFont("NoSuchCJK", "Type0");
    CosDictPutKeyString(type0, "Encoding", name(c, "Identity-H"));
    CosObj descendant = CosDictGetKeyString(type0, "FontDescriptor");
    CosDictRemoveKeyString(type0, "FontDescriptor");
    CosObj cid = dict(c, true);
    CosDictPutKeyString(cid, "Type", name(c, "Font"));
    CosDictPutKeyString(cid, "Subtype", name(c, "CIDFontType0"));
    CosDictPutKeyString(cid, "BaseFont", name(c, "NoSuchCJK"));
    CosDictPutKeyString(cid, "FontDescriptor", descendant);
    CosObj kids = CosNewArray(c, false, 1);
    CosArrayPut(kids, 0, cid);
    CosDictPutKeyString(type0, "DescendantFonts", kids);
    CosObj substituted = f.simpleFont("NowhereFont", "Type1");
    f.use(1, "F1", borrower);
    f.use(1, "F2", shared);
    f.use(1, "F3", inFolder);
    f.use(2, "F2", shared);
    f.use(2, "F4", located);
    f.use(2, "F5", unreadable);
    f.use(2, "F6", type0);
    f.use(2, "F7", substituted);
    setContents(f.doc, 0, "BT /F1 12 Tf 72 700 Td (Lender) Tj ET\n");
    setContents(f.doc, 1,
                "BT /F1 12 Tf 72 700 Td (Borrower) Tj /F2 12 Tf 0 -20 Td (Host) Tj "
                "/F3 12 Tf 0 -20 Td (Folder) Tj ET\n");
    setContents(f.doc, 2,
                "BT /F2 12 Tf 72 700 Td (Host) Tj /F4 12 Tf 0 -20 Td (Located) Tj "
                "/F7 12 Tf 0 -20 Td (Substitute) Tj ET\n");

    LocatorLog log;
    log.answers["LocatedSans"] = kDejaVu.string();
    log.answers["Unreadable"] = (dir / "missing.pfb").string();
    // Lender, host (the shared font once), folder and locator.
    EXPECT_EQ(f.tool.embedFonts(1, 2, folders, 1, locate, &log, nullptr), 4) << messages(f.info);
    EXPECT_TRUE(isEmbedded(borrower));
    EXPECT_TRUE(isEmbedded(shared));
    EXPECT_TRUE(isEmbedded(inFolder));
    EXPECT_TRUE(isEmbedded(located));
    EXPECT_FALSE(isEmbedded(unreadable));
    EXPECT_FALSE(isEmbedded(type0));
    EXPECT_FALSE(isEmbedded(substituted));
    for (CosObj font : {borrower, shared, inFolder, located})
        EXPECT_TRUE(isMarked(font));
    // The lender's program is taken over, not copied.
    EXPECT_TRUE(CosObjEqual(
        CosDictGetKeyString(CosDictGetKeyString(borrower, "FontDescriptor"), "FontFile"),
        CosDictGetKeyString(CosDictGetKeyString(lender, "FontDescriptor"), "FontFile")));
    // The locator is asked only for simple named fonts nothing else could embed.
    EXPECT_EQ(log.asked,
              (std::vector<std::string>{"3 LocatedSans", "0 Unreadable", "0 NowhereFont"}));
    // One message per font embedded by host, folder or locator; none for taking over.
    auto fontMessages = [&] {
        int n = 0;
        for (int code : codes(f.info))
            n += code == 309;
        return n;
    };
    EXPECT_EQ(fontMessages(), 3) << messages(f.info);

    // The substitute's program under the substitute's name, without a message.
    EXPECT_EQ(f.tool.embedFonts(1, 2, folders, 1, "NimbusSans-Bold"), 2) << messages(f.info);
    EXPECT_TRUE(isEmbedded(unreadable));
    EXPECT_TRUE(isEmbedded(substituted));
    EXPECT_FALSE(isEmbedded(type0));
    EXPECT_TRUE(isMarked(substituted));
    EXPECT_EQ(atomText(CosDictGetKeyString(substituted, "BaseFont")), "NimbusSans-Bold");
    EXPECT_EQ(fontMessages(), 3) << messages(f.info);
    EXPECT_FALSE(f.info.hasErrors()) << messages(f.info);

    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    const auto emb = fptest::pdffontsEmbedded(dir / "out.pdf");
    for (const char* font :
         {"Lender", "NimbusRoman-Regular", "FolderFont", "LocatedSans", "NimbusSans-Bold"}) {
        SCOPED_TRACE(font);
        auto it = emb.find(font);
        ASSERT_NE(it, emb.end());
        EXPECT_EQ(it->second, "yes");
    }

    // Everything that can be is embedded now: a further run finds nothing to do.
    EXPECT_EQ(f.tool.embedFonts(1, 2, folders, 1, locate, &log, "NimbusSans-Bold"), 0);
}

TEST(PDFToolFonts, NothingToEmbedOutsideTheDocumentOrRange) {
    FontsFixture f;
    EXPECT_EQ(f.tool.embedFonts(2, 1, nullptr, 0, nullptr), 0);
    EXPECT_EQ(f.tool.embedFonts(0, 2, nullptr, 0, nullptr), 0);
    EXPECT_FALSE(f.info.hasErrors());
}

// Two pages drawn with different subsets under one name (qpdf joined two files of a producer
// whose tags count from the same start): each subset takes a tag of its own from its page, a
// Type 0 font's on its CIDFont's BaseFont and FontName too; the text reads and each page draws
// as before.
TEST(PDFToolFonts, RenamedSubsetsTakeTagsOfTheirOwnTypeZeroFontsWithTheirCIDFonts) {
    using Make = std::function<void(const fs::path&, const std::string&)>;
    const struct Producer {
        const char* name;
        Make make;
        std::string first, second;
    } producers[] = {
        {"ReportLab TrueType",
         [](const fs::path& f, const std::string& t) { makeTextPdf(f, Maker::ReportLab, t); },
         "Alpha quick fox", "Bravo zebra jumps"},
        {"cairo CIDFontType2",
         [](const fs::path& f, const std::string& t) {
             makeCIDPdf(f, CIDMaker::CairoTrueType, t);
         },
         "Αλφαγάμμα", "Ωμέγαβήτα"},
        {"cairo CIDFontType0",
         [](const fs::path& f, const std::string& t) { makeCIDPdf(f, CIDMaker::CairoCFF, t); },
         "日本語テキスト", "漢字かな"},
        {"pdfwrite CIDFontType2",
         [](const fs::path& f, const std::string& t) {
             makeCIDPdf(f, CIDMaker::GhostscriptTrueType, t);
         },
         "Αλφαγάμμα", "Ωμέγαβήτα"},
    };
    for (const Producer& p : producers) {
        SCOPED_TRACE(p.name);
        fptest::TempDir dir;
        const fs::path a = dir / "a.pdf", made = dir / "b-made.pdf", b = dir / "b.pdf";
        const fs::path joined = dir / "joined.pdf", out = dir / "out.pdf";
        p.make(a, p.first);
        p.make(made, p.second);
        const FontRows aRows = fontRows(a);
        ASSERT_EQ(aRows.size(), 1u);
        giveSubsetTag(made, b, aRows.begin()->first);
        const fptest::RunResult join = fptest::runProgram(
            {"qpdf", "--empty", "--pages", a.string(), b.string(), "--", joined.string()});
        ASSERT_EQ(join.exitCode, 0) << join.out;
        // The clash itself: one name, two fonts.
        const FontRows before = fontRows(joined);
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(fontObjectsOf(before).size(), 2u);
        // Tags from the page index and the font's place on it (a name already so stays).
        const std::string untagged = aRows.begin()->first.substr(7);
        const std::set<std::string> renamed = {"AAAAAA+" + untagged, "AAABAA+" + untagged};
        ToolOnFile tool(joined);
        EXPECT_EQ(tool.tool->renameSubsetFonts(), renamed.count(aRows.begin()->first) ? 1 : 2)
            << messages(tool.info);
        EXPECT_EQ(tool.info.count(), 0) << messages(tool.info);
        saveCopy(*tool.tool, out);
        const FontRows rows = fontRows(out);
        EXPECT_EQ(namesOfSeveralObjects(rows), "");
        EXPECT_EQ(fontObjectsOf(rows).size(), 2u);
        EXPECT_EQ(fontNamesOf(rows), renamed);
        EXPECT_EQ(fontNameFaults(out), "");
        const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
        EXPECT_NE(text.out.find(p.first), std::string::npos) << text.out;
        EXPECT_NE(text.out.find(p.second), std::string::npos) << text.out;
        EXPECT_LE(landingDiff(out, {1, &a, 0, 0}), 4);
        EXPECT_LE(landingDiff(out, {2, &b, 0, 0}), 4);
        EXPECT_EQ(checkAll(out), "");
    }
}
