// CJK composite fonts that pages only name, embedded through the page's PostScript job and the
// job converter: pdffonts sees them embedded, pdftotext reads the text as before, mutool and
// Ghostscript ink every glyph, and no temporary file stays. The job form and its refusals, and
// the page's side with converters that fail or misbehave.
#include "marks_replacer/ps_to_pdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "support/test_support.h"
#include "trapping/page.h"
#include "trapping/page_parse.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

// Reads two hex digits per byte, so "93fa" gives the bytes 0x93 and 0xfa. Tables of codes stay
// readable this way, whatever the encoding.
std::string bytesOfHex(const std::string& hex) {
    std::string out;
    // Testing i + 1 leaves out an odd last digit and also holds for an empty string, where size()
    // - 1 would wrap around.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hexOfBytes(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned here: as a signed char, 0x93 is negative and c >> 4 would index
    // before the digit table. As written it gives d[9] and d[3], "93".
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// The length is passed beside the data, so the string does not depend on a closing zero byte.
CosObj text(CosDoc doc, const std::string& s) {
    return CosNewString(doc, false, s.data(), ASTArraySize(s.size()));
}

// A page showing the codes in a Type0 font over the CMap whose CIDFont is only named.
// suffixed: the Type0 font's name ends in the CMap's, as most producers write it.
void namedCJKFontPage(TestDoc& doc, const std::string& baseName, const std::string& cmap,
                      const std::string& ordering, const std::string& codes, bool vertical,
                      bool suffixed = true) {
    CosDoc cos = doc.cos();
    // The descriptor gets metrics but no FontFile, FontFile2 or FontFile3 entry. That absence is
    // what makes the font merely named; adding one would defeat the tests built on this page.
    CosObj descriptor = dict(cos, true);
    pdfDictPut(descriptor, "Type", name(cos, "FontDescriptor"));
    pdfDictPut(descriptor, "FontName", name(cos, baseName.c_str()));
    pdfDictPut(descriptor, "Flags", integer(cos, 4));
    pdfDictPut(descriptor, "FontBBox", numbers(cos, {0, -120, 1000, 880}));
    pdfDictPut(descriptor, "ItalicAngle", integer(cos, 0));
    pdfDictPut(descriptor, "Ascent", integer(cos, 880));
    pdfDictPut(descriptor, "Descent", integer(cos, -120));
    pdfDictPut(descriptor, "CapHeight", integer(cos, 700));
    pdfDictPut(descriptor, "StemV", integer(cos, 80));
    // Registry and Ordering name the character collection of the CIDs. The ordering has to fit the
    // CMap passed in, as Japan1 does for 90ms-RKSJ-H.
    CosObj system = dict(cos);
    pdfDictPut(system, "Registry", text(cos, "Adobe"));
    pdfDictPut(system, "Ordering", text(cos, ordering));
    pdfDictPut(system, "Supplement", integer(cos, 2));
    CosObj cid = dict(cos, true);
    pdfDictPut(cid, "Type", name(cos, "Font"));
    pdfDictPut(cid, "Subtype", name(cos, "CIDFontType0"));
    pdfDictPut(cid, "BaseFont", name(cos, baseName.c_str()));
    pdfDictPut(cid, "CIDSystemInfo", system);
    pdfDictPut(cid, "FontDescriptor", descriptor);
    // There is no W array, so this default width applies to every CID: one em, or 24 units at the
    // 24 point size used below.
    pdfDictPut(cid, "DW", integer(cos, 1000));
    CosObj font = dict(cos, true);
    pdfDictPut(font, "Type", name(cos, "Font"));
    pdfDictPut(font, "Subtype", name(cos, "Type0"));
    // With suffixed, Ryumin-Light over 90ms-RKSJ-H becomes Ryumin-Light-90ms-RKSJ-H; without it
    // the Type0 font and its CIDFont share one name.
    pdfDictPut(font, "BaseFont",
               name(cos, (suffixed ? baseName + "-" + cmap : baseName).c_str()));
    pdfDictPut(font, "Encoding", name(cos, cmap.c_str()));
    CosObj kids = CosNewArray(cos, false, 1);
    CosArrayPut(kids, 0, cid);
    pdfDictPut(font, "DescendantFonts", kids);
    CosObj fonts = dict(cos);
    pdfDictPut(fonts, "F1", font);
    CosObj resources = dict(cos);
    pdfDictPut(resources, "Font", fonts);
    pdfDictPut(doc.page(0), "Resources", resources);
    // Vertical text runs down the page, so it starts near the top and away from the left edge;
    // horizontal text starts at the left.
    const std::string at = vertical ? "300 750" : "50 700";
    // The codes go out as a hex string, so bytes that happen to be parentheses or backslashes need
    // no escaping in the content stream.
    pdfDictPut(doc.page(0), "Contents",
               stream(cos, "BT /F1 24 Tf " + at + " Td <" + hexOfBytes(codes) + "> Tj ET\n",
                      CosNewNull()));
}

// A saved page opened and read as the tools read pages, with its first composite font that is
// not embedded (null when it has none).
struct OpenedPage {
    // The order of the members matters: page is built from doc and is given the address of info,
    // and as members are destroyed in reverse, both outlive it.
    TestDoc doc;
    AnyInfo info;
    ObjRef<Page> page;
    // Borrowed from the page's font set and not owned here.
    PDFFont* font = nullptr;

    OpenedPage(const fs::path& file, const fs::path& temp, const char* contents = nullptr)
        : doc(file) {
        // The contents have to be replaced before the Page is made, because its constructor is
        // asked to parse them.
        if (contents)
            pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), contents, CosNewNull()));
        const std::string folder = temp.string();
        page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, &info, folder.c_str(), nullptr,
                                            Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                                            Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        // Without a parser or a matching font, font stays null. The tests assert it before use, so
        // such a page fails there and not in a null access.
        PDFFontSet* fonts = page->parser() ? page->parser()->fonts() : nullptr;
        for (int i = 0; fonts && i < fonts->count() && !font; ++i)
            if (fonts->font(i)->isType0() && !fonts->font(i)->embedded)
                font = fonts->font(i);
    }
};

// Returns the text without spaces, line feeds and form feeds. Embedding may change the widths from
// which pdftotext infers gaps and lines, so the comparison is of characters and their order alone.
std::string pdftotext(const fs::path& pdf) {
    const auto r = fptest::runProgram({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::string t;
    for (char c : r.out)
        if (c != '\n' && c != '\f' && c != ' ')
            t.push_back(c);
    return t;
}

// Returns the first row of numbers the script prints, or an empty vector when it prints none.
// Callers must check the size before indexing: they expect three values, the second for mutool and
// the third for Ghostscript.
std::vector<double> glyphInk(const fs::path& pdf, const fs::path& work) {
    const auto script = fptest::sourceDir() / "tests/marks_replacer/glyph_ink.py";
    const auto r = fptest::runProgram({fptest::python3(), script.string(), pdf.string(), work.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    return rows.empty() ? std::vector<double>{} : rows[0];
}

// Counts the entries directly in the folder, subfolders included, without descending into them.
size_t filesIn(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

// Converters that record the jobs they are handed.
struct Recorder {
    // The full bytes of the jobs in the order of the calls. They are copied because the job file
    // is gone once the page has finished.
    std::vector<std::string> jobs;
    // When false, the converter reports failure whatever canned holds, since this flag is tested
    // first.
    bool succeed = true;
    // A PDF to hand back instead of converting (empty: convert).
    fs::path canned;
};

// Has the same signature as convertCJKFontJob, so the page can be given either. value is the
// Recorder passed to embedCJKFont beside the function.
bool recordingConverter(const char* ps, const char* pdf, void* value) {
    auto* r = static_cast<Recorder*>(value);
    std::ifstream in(ps, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Recorded before the outcome is decided, so failed attempts count in jobs too.
    r->jobs.push_back(s.str());
    if (!r->succeed)
        return false;
    if (!r->canned.empty()) {
        // Without overwrite_existing, copy_file would throw if the output path already existed.
        fs::copy_file(r->canned, pdf, fs::copy_options::overwrite_existing);
        return true;
    }
    return convertCJKFontJob(ps, pdf, nullptr);
}

} // namespace

TEST(CJKFonts, NamedFontsComeOutEmbedded) {
    struct Case {
        const char* cmap;
        const char* ordering;
        const char* base;
        // Codes in the encoding of the row's own CMap: 65e5672c8a9e is the three two-byte codes
        // 65e5, 672c and 8a9e.
        const char* hexCodes;
        bool vertical;
    } cases[] = {
        {"90ms-RKSJ-H", "Japan1", "Ryumin-Light", "93fa967b8cea8365834c83588367", false},
        {"90ms-RKSJ-V", "Japan1", "Ryumin-Light", "93fa967b8cea8365834c83588367", true},
        {"UniJIS-UCS2-H", "Japan1", "KozMinPr6N-Regular", "65e5672c8a9e", false},
        {"GBK-EUC-H", "GB1", "STSong-Light", "d6d0cec4d7d6cce5", false},
        {"KSCms-UHC-H", "Korea1", "HYSMyeongJo-Medium", "c7d1b1b9beee", false},
        {"ETen-B5-H", "CNS1", "MingLiU", "a4a4a4e5a672c5e9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmap);
        bindHost();
        // Two folders, so that leftovers can be counted: the test writes its own files to work,
        // and temp is handed to the page alone.
        fptest::TempDir work, temp;
        const fs::path before = work / "named.pdf", after = work / "embedded.pdf";
        {
            TestDoc doc(1);
            namedCJKFontPage(doc, c.base, c.cmap, c.ordering, bytesOfHex(c.hexCodes), c.vertical);
            doc.save(before);
        }
        const std::string textBefore = pdftotext(before);
        // Two empty texts would compare equal further down, so a page that yields no text must
        // stop the case here.
        ASSERT_FALSE(textBefore.empty());
        {
            OpenedPage p(before, temp.path());
            PDFFont* font = p.font;
            Page* page = p.page.get();
            TestDoc& doc = p.doc;
            ASSERT_TRUE(font);
            ASSERT_TRUE(page->embedCJKFont(*font, convertCJKFontJob, nullptr, nullptr));
            EXPECT_TRUE(font->embedded);
            // Saved inside the block, while the changed document is still open. The external tools
            // read the file after the block has closed it.
            doc.save(after);
        }
        EXPECT_EQ(filesIn(temp.path()), 0u);
        EXPECT_EQ(qpdfCheck(after), "");
        const auto fonts = fptest::runProgram({"pdffonts", after.string()});
        // The page named a CIDFontType0, so this type shows that the font was really replaced and
        // not just flagged. The next check reads the emb and sub columns of pdffonts side by side.
        EXPECT_NE(fonts.out.find("CID TrueType"), std::string::npos) << fonts.out;
        EXPECT_NE(fonts.out.find(" yes yes "), std::string::npos) << fonts.out;
        EXPECT_EQ(pdftotext(after), textBefore);
        const std::vector<double> ink = glyphInk(after, work.path());
        ASSERT_EQ(ink.size(), 3u);
        // The shortest row has three codes, so more than two must be counted. The two renderers
        // are then held to that same count.
        EXPECT_GT(ink[0], 2);
        EXPECT_EQ(ink[1], ink[0]) << "mutool";
        EXPECT_EQ(ink[2], ink[0]) << "gs";
    }
}

TEST(CJKFonts, AReportLabPageComesOutEmbedded) {
    bindHost();
    fptest::TempDir work, temp;
    const fs::path before = work / "rl.pdf", after = work / "rl_embedded.pdf";
    const std::string script =
        "import sys\n"
        "from reportlab.pdfgen import canvas\n"
        "from reportlab.pdfbase import pdfmetrics\n"
        "from reportlab.pdfbase.cidfonts import UnicodeCIDFont\n"
        "pdfmetrics.registerFont(UnicodeCIDFont('HeiseiMin-W3'))\n"
        "c = canvas.Canvas(sys.argv[1], pagesize=(400, 200))\n"
        "c.setFont('HeiseiMin-W3', 20)\n"
        "c.drawString(20, 120, '\\u65e5\\u672c\\u8a9e\\u306e\\u6587\\u7ae0')\n"
        "c.drawString(20, 60, '\\u30c6\\u30ad\\u30b9\\u30c8')\n"
        "c.showPage()\n"
        "c.save()\n";
    const auto made = fptest::runProgram({fptest::python3(), "-c", script, before.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const std::string textBefore = pdftotext(before);
    {
        OpenedPage p(before, temp.path());
        PDFFont* font = p.font;
        Page* page = p.page.get();
        TestDoc& doc = p.doc;
        ASSERT_TRUE(font);
        ASSERT_TRUE(page->embedCJKFont(*font, convertCJKFontJob, nullptr, nullptr));
        doc.save(after);
    }
    EXPECT_EQ(filesIn(temp.path()), 0u);
    EXPECT_EQ(qpdfCheck(after), "");
    EXPECT_EQ(pdftotext(after), textBefore);
    const std::vector<double> ink = glyphInk(after, work.path());
    ASSERT_EQ(ink.size(), 3u);
    // The page draws six characters on its first line and four on its second, ten glyphs in all.
    EXPECT_EQ(ink[0], 10);
    EXPECT_EQ(ink[1], 10);
    EXPECT_EQ(ink[2], 10);
}

TEST(CJKFonts, WhatThePageHandsTheConverter) {
    bindHost();
    fptest::TempDir work, temp;
    // A hostile font name: it reaches the job as a string, never as code.
    const std::string hostile = "Evil) show (x) cvn /y {quit} def (";
    const fs::path file = work / "hostile.pdf";
    {
        TestDoc doc(1);
        namedCJKFontPage(doc, hostile, "90ms-RKSJ-V", "Japan1",
                         bytesOfHex("93fa967b"), true);
        doc.save(file);
    }
    OpenedPage p(file, temp.path());
    PDFFont* font = p.font;
    Page* page = p.page.get();
    ASSERT_TRUE(font);
    Recorder r;
    // With its defaults the recorder still runs the real converter, so true also means that this
    // name survived a whole conversion.
    EXPECT_TRUE(page->embedCJKFont(*font, recordingConverter, &r, nullptr));
    ASSERT_EQ(r.jobs.size(), 1u);
    CJKFontJob job;
    // The job is read back with the converter's own parser, so the checks compare names after
    // unescaping and show that the two sides agree on the form.
    ASSERT_TRUE(parseCJKFontJob(r.jobs[0], job)) << r.jobs[0];
    EXPECT_EQ(job.fontName, hostile + "-90ms-RKSJ-V");
    EXPECT_EQ(job.cidFontName, hostile);
    EXPECT_EQ(job.cmapName, "90ms-RKSJ-V");
    // A vertical font: the tall page and the start point near its top.
    EXPECT_TRUE(job.vertical);
    // The horizontal form is a [5000 100] page starting at 50 50. Here the sides are swapped and
    // the start lies 50 below the top: 5000 - 50 = 4950.
    EXPECT_NE(r.jobs[0].find("<</PageSize [100 5000]>> setpagedevice"), std::string::npos);
    EXPECT_NE(r.jobs[0].find("50 4950 moveto"), std::string::npos);
    ASSERT_EQ(job.strings.size(), 1u);
    EXPECT_EQ(job.strings[0], bytesOfHex("93fa967b"));
    EXPECT_EQ(filesIn(temp.path()), 0u);

    // Embedded now: nothing more is asked.
    EXPECT_FALSE(page->embedCJKFont(*font, recordingConverter, &r, nullptr));
    EXPECT_EQ(r.jobs.size(), 1u);
}

TEST(CJKFonts, FailuresLeaveTheFont) {
    bindHost();
    fptest::TempDir work, temp;
    const fs::path file = work / "named.pdf";
    {
        TestDoc doc(1);
        // The last false leaves the CMap out of the Type0 font's name, yet the retry checked below
        // asks for a name that ends in it.
        namedCJKFontPage(doc, "KozMinPr6N-Regular", "90ms-RKSJ-H", "Japan1",
                         bytesOfHex("93fa967b"), false, false);
        doc.save(file);
    }
    {
        // A converter that cannot embed: the other name of the family is tried once.
        OpenedPage p(file, temp.path());
        PDFFont* font = p.font;
        Page* page = p.page.get();
        ASSERT_TRUE(font);
        CosObj before = font->object();
        // Copied into a string, so that the later comparison does not depend on a pointer into the
        // font's own name.
        const std::string baseBefore = font->baseName.get();
        Recorder r;
        r.succeed = false;
        EXPECT_FALSE(page->embedCJKFont(*font, recordingConverter, &r, nullptr));
        ASSERT_EQ(r.jobs.size(), 2u);
        CJKFontJob job;
        // jobs[1] is the second attempt, where KozMinPr6N has given way to KozMinProVI. The checks
        // after it show that the font did not keep the substitute name.
        ASSERT_TRUE(parseCJKFontJob(r.jobs[1], job));
        EXPECT_EQ(job.fontName, "KozMinProVI-Regular-90ms-RKSJ-H");
        EXPECT_FALSE(font->embedded);
        EXPECT_EQ(std::string(font->baseName.get()), baseBefore);
        EXPECT_TRUE(CosObjEqual(font->object(), before));
        EXPECT_EQ(filesIn(temp.path()), 0u);
    }
    {
        // A converted file with two fonts is refused.
        const fs::path two = work / "two.pdf";
        {
            TestDoc other(1);
            namedCJKFontPage(other, "A", "90ms-RKSJ-H", "Japan1", bytesOfHex("93fa"), false);
            CosObj fonts = pdfDictGet(pdfDictGet(other.page(0), "Resources"), "Font");
            pdfDictPut(fonts, "F2", pdfDictGet(fonts, "F1"));
            // A new indirect dictionary with the same entries, so that F1 and F2 are two font
            // objects and not one object under two names.
            CosObj copy = dict(other.cos(), true);
            for (const PDFEntry& e : pdfEntries(pdfDictGet(fonts, "F1")))
                CosDictPut(copy, CosNameValue(e.key), e.value);
            pdfDictPut(fonts, "F2", copy);
            other.save(two);
        }
        OpenedPage p(file, temp.path());
        PDFFont* font = p.font;
        Page* page = p.page.get();
        ASSERT_TRUE(font);
        Recorder r;
        // The recorder copies this file and returns true, so the refusal must come from the page
        // looking at the result, not from a failed conversion.
        r.canned = two;
        EXPECT_FALSE(page->embedCJKFont(*font, recordingConverter, &r, ""));
        EXPECT_FALSE(font->embedded);
        EXPECT_EQ(filesIn(temp.path()), 0u);
    }
    {
        // A page that does not show the font: no job is converted.
        OpenedPage p(file, temp.path(), "0 0 10 10 re f\n");
        // The replaced contents show no text, but the resources still name the font, so it is
        // found all the same.
        ASSERT_TRUE(p.font);
        Recorder r;
        EXPECT_FALSE(p.page->embedCJKFont(*p.font, recordingConverter, &r, nullptr));
        EXPECT_TRUE(r.jobs.empty());
        EXPECT_EQ(filesIn(temp.path()), 0u);
    }
}

TEST(CJKFonts, TheConverterReadsOnlyThePagesJobs) {
    // A horizontal job with both string forms: <93fa> in hex, and a literal whose escapes \( and
    // \051 stand for the two parentheses, giving a(b).
    const std::string good = "%!\n<</PageSize [5000 100]>> setpagedevice\n/F-90ms-RKSJ-H\n"
                             "/90ms-RKSJ-H\n[/F]\ncomposefont\n10 scalefont setfont\n"
                             "50 50 moveto\n<93fa> show\n50 50 moveto\n(a\\(b\\051) show\n"
                             "50 50 moveto\n\nshowpage\n";
    CJKFontJob job;
    // The unchanged job must be accepted first; otherwise the refusals below could have some cause
    // other than the one edit they make.
    ASSERT_TRUE(parseCJKFontJob(good, job));
    EXPECT_EQ(job.strings, (std::vector<std::string>{"\x93\xfa", "a(b)"}));
    struct Case {
        const char* what;
        std::string from, to;
    } refused[] = {
        {"not PostScript", "%!", "%X"},
        {"another page size", "[5000 100]", "[600 800]"},
        {"code in place of a name", "/90ms-RKSJ-H\n", "{quit} exec\n"},
        {"another font size", "10 scalefont", "12 scalefont"},
        {"a string moved elsewhere", "<93fa> show\n50 50 moveto", "<93fa> show\n60 50 moveto"},
        {"an operator of its own", "(a\\(b\\051) show", "(a) run"},
        {"a string never closed", "(a\\(b\\051) show\n50 50 moveto\n\nshowpage\n", "(a show\n"},
        {"nothing after", "\nshowpage\n", "\n"},
        {"more after", "\nshowpage\n", "\nshowpage\n(x) print\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        const size_t at = bad.find(c.from);
        // Guards against a row whose text is no longer in the job: replace would throw at npos,
        // and without an edit the row would test nothing.
        ASSERT_NE(at, std::string::npos);
        bad.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(parseCJKFontJob(bad, job));
    }
    // Files the converter cannot use: nothing written.
    fptest::TempDir work;
    const fs::path pdf = work / "out.pdf";
    EXPECT_FALSE(convertCJKFontJob((work / "missing.ps").c_str(), pdf.c_str(), nullptr));
    // A CMap name that would leave the CMap folder.
    std::ofstream(work / "cmap.ps") << std::string(good).replace(good.find("/90ms-RKSJ-H\n"), 13,
                                                                   "/..\n");
    // The temporary stream above closes at the end of its statement, so the job is complete on
    // disk before it is read. The 13 characters replaced are the CMap line with its newline.
    EXPECT_FALSE(convertCJKFontJob((work / "cmap.ps").c_str(), pdf.c_str(), nullptr));
    // Both refused jobs were given this same output path, so one check covers them.
    EXPECT_FALSE(fs::exists(pdf));
}
