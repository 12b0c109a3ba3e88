/*
 * Checks the PostScript prologue that tells pass-through code about the inks of a job, first as
 * text and then at work. The text tests build an ink table from short rows, call
 * writeSeparationPrologue and cut the name list and colour entries out of the result to compare
 * them. The last test puts PostScript streams into a document in three places, lets PDFTool wrap
 * them with the prologue, and runs one wrapped stream in Ghostscript to see what the code inside
 * it finds.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/ps_separation_prologue.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;

namespace {

// The pointers are borrowed, so the strings behind them must live at least until makeTable
// returns.
struct InkRow {
    const char* name;
    const char* alias; // null: none
    int output;
};

SColTable makeTable(const std::vector<InkRow>& rows) {
    SColTable table(static_cast<int>(rows.size()) + 1);
    const double cmyk[4] = {0, 1, 0, 0};
    for (const InkRow& row : rows) {
        auto ink = std::make_unique<SColor>(row.name, 0, 4, cmyk, 0.0);
        ink->setOutput(row.output);
        if (row.alias)
            ink->setAlias(row.alias);
        table.add(std::move(ink));
    }
    return table;
}

// The text between "/SeparationColorNames [" and " ] def".
std::string separationList(const std::string& prologue) {
    // Each entry carries a leading space, so "[ (Cyan) ] def" yields " (Cyan)". If the opening is
    // missing, at is npos, the second search fails too and the result is "?".
    const std::string open = "/SeparationColorNames [";
    const size_t at = prologue.find(open);
    const size_t end = prologue.find(" ] def", at);
    if (at == std::string::npos || end == std::string::npos)
        return "?";
    return prologue.substr(at + open.size(), end - at - open.size());
}

// The text between "/Colors <<\n" and the dictionary's end.
std::string colorEntries(const std::string& prologue) {
    const std::string open = "/Colors <<\n";
    const size_t at = prologue.find(open);
    // Entries end in ">>" and a newline themselves, so the mark also takes in the outer ">> def"
    // line. The last entry's own ending therefore stays in the result.
    const size_t end = prologue.rfind(">>\n>> def");
    if (at == std::string::npos || end == std::string::npos)
        return "?";
    return prologue.substr(at + open.size(), end - at - open.size());
}

// The locale name outlives a single call, so the destructor sets it again when the scope ends,
// whichever way the scope is left.
struct LocaleGuard {
    explicit LocaleGuard(const char* name) { setPrologueLocaleName(name); }
    ~LocaleGuard() { setPrologueLocaleName(""); }
};

} // namespace

TEST(SeparationPrologue, ListsAndColourEntriesFollowTheInkTable) {
    struct Case {
        const char* what;
        std::vector<InkRow> inks;
        const char* list;
        const char* colors;
    };
    // Separate process inks without an alias come first, then the plates in fixed slots: X 0, Z 1,
    // U 2, V 3, S1 4, S2 5. Gaps below the last used slot become (None), so X and S2 leave slots 1
    // to 4 empty. List and colour entries follow different rules: the ignored X is (None) in the
    // list yet keeps its entry for Gold, while U without an alias is listed by its own name and
    // has no entry. Magenta with an alias appears in neither.
    const Case cases[] = {
        {"process inks without alias, plates X and S2 leave four empty slots between",
         {{"Cyan", nullptr, kOutputSeparate},
          {"Black", nullptr, kOutputSeparate},
          {"Yellow", nullptr, kOutputIgnore},
          {"X", "Gold", kOutputSeparate},
          {"S2", "Silver", kOutputSeparate}},
         " (Cyan) (Black) (Gold) (None) (None) (None) (None) (Silver)",
         "(Gold) << /InkCode (X) >>\n(Silver) << /InkCode (S2) >>\n"},
        {"a second plate of the same alias is None and has no colour entry",
         {{"X", "Gold", kOutputSeparate}, {"Z", "Gold", kOutputSeparate}},
         " (Gold) (None)",
         "(Gold) << /InkCode (X) >>\n"},
        {"ignored, unaliased process-printed and plain plates",
         {{"X", "Gold", kOutputIgnore},
          {"Z", nullptr, kOutputProcess},
          {"U", nullptr, kOutputSeparate},
          {"Magenta", "Other", kOutputSeparate}},
         " (None) (None) (U)",
         "(Gold) << /InkCode (X) >>\n"},
        {"the dark ink and plate codes B and C count for the colour entries only",
         {{"C", "Cyan", kOutputSeparate},
          {"V", "Deep Blue", kOutputSeparate},
          {"KVX_DarkColor", "Deep Blue", kOutputSeparate}},
         " (None) (None) (None) (Deep Blue)",
         "(Cyan) << /InkCode (C) >>\n(Deep Blue) << /InkCode (V) /DarkColor true >>\n"},
        {"names with PDF string specials are escaped",
         {{"S1", "Spot (a)\\b", kOutputSeparate}},
         " (None) (None) (None) (None) (Spot \\(a\\)\\\\b)",
         "(Spot \\(a\\)\\\\b) << /InkCode (S1) >>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SColTable table = makeTable(c.inks);
        std::string prologue;
        const size_t n = writeSeparationPrologue(prologue, table);
        EXPECT_EQ(n, prologue.size());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The save found here is closed by the restore that addSeparationPrologue appends.
        EXPECT_EQ(prologue.rfind("save\n/currentpagedevice load type /operatortype eq {\n", 0), 0u);
        EXPECT_EQ(separationList(prologue), c.list);
        EXPECT_EQ(colorEntries(prologue), c.colors);
    }
}

TEST(SeparationPrologue, FontSpecificationFollowsTheLocaleForNonAsciiAliases) {
    // The table is built once, before a locale is set, because the locale matters only when the
    // prologue is written.
    const SColTable table =
        makeTable({{"X", "\xE9\x87\x91", kOutputSeparate}, {"Z", "Plain", kOutputSeparate}});
    struct Case {
        const char* locale;
        const char* fontSpec;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", " /FontSpec [/90ms-RKSJ-H /KozMinPr6N-Regular]"},
        {"JP", " /FontSpec [/90ms-RKSJ-H /KozMinPr6N-Regular]"},
        {"zh_CN.UTF-8", " /FontSpec [/GBKp-EUC-H /AdobeSongStd-Light]"},
        {"Chinese", " /FontSpec [/GBKp-EUC-H /AdobeSongStd-Light]"},
        {"ko_KR", " /FontSpec [/KSCms-UHC-H /AdobeMyungjoStd-Medium]"},
        {"en_US.UTF-8", ""},
        {"C", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        LocaleGuard locale(c.locale);
        std::string prologue;
        writeSeparationPrologue(prologue, table);
        const std::string colors = colorEntries(prologue);
        // The search begins behind the alias, so it does not depend on how those bytes are
        // written. With an empty fontSpec it still wants ">>" right after the code, which rules
        // out a stray /FontSpec.
        EXPECT_NE(colors.find(std::string("<< /InkCode (X)") + c.fontSpec + " >>\n"),
                  std::string::npos)
            << colors;
        // Only the alias outside printable ASCII gets one.
        EXPECT_NE(colors.find("(Plain) << /InkCode (Z) >>\n"), std::string::npos) << colors;
    }
}

namespace {

struct PrologueFixture {
    PrologueFixture() : doc(2), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    CosObj xobjects(int page) { return pageCategory(doc, page, "XObject"); }
    CosObj psXObject(const std::string& data, bool flate) {
        CosDoc c = doc.cos();
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(c, "PS"));
        if (!flate)
            return stream(c, data, attrs);
        CosDictPutKeyString(attrs, "Filter", name(c, "FlateDecode"));
        ASStm mem = ASMemStmRdOpen(data.data(), data.size());
        // The source is plain data and the true before attrs asks for it to be encoded, so Filter
        // must already be in attrs.
        CosObj s = CosNewStream(c, true, mem, 0, true, attrs, CosNewNull(),
                                static_cast<ASInt64>(data.size()));
        ASStmClose(mem);
        return s;
    }
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

std::string decoded(CosObj stream) {
    std::vector<char> data;
    // A failed read gives "?", which keeps it apart from an empty stream.
    if (!pdfReadStreamData(stream, data))
        return "?";
    return std::string(data.data(), data.size());
}

// PostScript that prints what the prologue makes pass-through code see.
const char* kProbe =
    "currentpagedevice /SeparationColorNames get { = } forall\n"
    "currentpagedevice /KVX_ColorsRedefined get ==\n"
    "userdict /KVX_HiDdEnDiPcOiNfOdIct get /Colors get (Gold) get /InkCode get ==\n";

} // namespace

TEST(SeparationPrologue, PostScriptStreamsGetThePrologueOnceAndRunInGhostscript) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    fptest::TempDir dir;
    PrologueFixture f;
    CosDoc c = f.doc.cos();
    // One PostScript XObject shared by both pages (stored compressed), one inside a form, and a
    // form whose PS stream stands for it.
    CosObj shared = f.psXObject(kProbe, true);
    CosDictPutKeyString(f.xobjects(0), "PS0", shared);
    CosDictPutKeyString(f.xobjects(1), "PS0", shared);
    CosObj innerRes = dict(c);
    CosObj innerXs = dict(c);
    CosDictPutKeyString(innerXs, "PS1", f.psXObject("(inner) ==\n", false));
    CosDictPutKeyString(innerRes, "XObject", innerXs);
    addForm(f.doc, 0, "Fm0", "/PS1 Do\n", innerRes);
    CosObj formPS = addForm(f.doc, 1, "Fm1", "0 0 1 1 re f\n", CosNewNull());
    CosDictPutKeyString(formPS, "Subtype2", name(c, "PS"));
    CosDictPutKeyString(formPS, "PS", f.psXObject("(alternate) ==\n", false));
    setContents(f.doc, 0, "/PS0 Do /Fm0 Do\n");
    setContents(f.doc, 1, "/PS0 Do /Fm1 Do\n");

    // Long aliases make a prologue far beyond 3 KB.
    const std::string longAlias(900, 'L');
    // Four aliases of at least 900 characters come to more than 3600 bytes. The suffixes keep them
    // distinct, since a repeated alias would be listed as None.
    const SColTable table = makeTable({{"Cyan", nullptr, kOutputSeparate},
                                       {"X", "Gold", kOutputSeparate},
                                       {"S1", longAlias.c_str(), kOutputSeparate},
                                       {"S2", (longAlias + "2").c_str(), kOutputSeparate},
                                       {"S3", (longAlias + "3").c_str(), kOutputSeparate},
                                       {"S4", (longAlias + "4").c_str(), kOutputSeparate}});
    std::string prologue;
    writeSeparationPrologue(prologue, table);
    ASSERT_GT(prologue.size(), 3072u);

    // Three streams change: the one shared by both pages counts once, then PS1 inside Fm0 and the
    // PS stream of Fm1.
    EXPECT_EQ(f.tool.addSeparationPrologue(0, 1, table), 3);
    EXPECT_FALSE(f.info.hasErrors());
    CosObj changed = CosDictGetKeyString(f.xobjects(0), "PS0");
    // The shared stream is replaced by a new object rather than edited, and both pages must end up
    // with the same replacement.
    EXPECT_FALSE(CosObjEqual(changed, shared));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(f.xobjects(1), "PS0"), changed));
    CosObj attrs = CosStreamDict(changed);
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(attrs, "KRVSPS")));
    EXPECT_EQ(atomText(CosDictGetKeyString(attrs, "Subtype")), "PS");
    const std::string text = decoded(changed);
    // The newline before restore keeps it apart from code without a final line end. The probe has
    // one, so a blank line results.
    EXPECT_EQ(text, prologue + kProbe + "\nrestore\n");
    EXPECT_EQ(decoded(CosDictGetKeyString(innerXs, "PS1")), prologue + "(inner) ==\n\nrestore\n");
    EXPECT_EQ(decoded(CosDictGetKeyString(formPS, "PS")), prologue + "(alternate) ==\n\nrestore\n");

    // A second run finds every stream marked.
    EXPECT_EQ(f.tool.addSeparationPrologue(0, 1, table), 0);

    f.doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");

    // Runs the bytes read back from the document. The extra line prints only if execution gets
    // past restore.
    fptest::writeFile(dir / "probe.ps", text + "(after) ==\n");
    const fptest::RunResult gs = fptest::runProgram(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", (dir / "probe.ps").string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    // Cyan leads and X gives Gold; Z, U and V have no ink and give three None; S1 to S4 follow.
    // Then come the KVX_ColorsRedefined value, Gold's ink code and the line after restore.
    const std::string expected = "Cyan\nGold\nNone\nNone\nNone\n" + longAlias + "\n" + longAlias +
                                 "2\n" + longAlias + "3\n" + longAlias + "4\ntrue\n(X)\n(after)\n";
    EXPECT_EQ(gs.out, expected);
}
