// System fonts through fontconfig and FreeType: enumeration, attributes, finding, encodings,
// and fonts embedded into documents as pdffonts and the renderers see them.
#include <algorithm>
#include <cstring>

#include "fonts/sys_fonts.h"
#include "fpsdk/pdfeditwrite_hft.h"
#include "pdf/pd_render.h"
#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

// Returns null when no installed font fits, and the tests rely on that. Giving a type also changes
// the match flag, so the name alone no longer decides: "NimbusSans-Regular" is found by name, but
// the same name with "TrueType" gives null.
PDSysFont findFont(const char* ps, const char* type = nullptr) {
    PDSysFontAttrs a{atom(ps), type ? atom(type) : ASAtomNull, 0, 0, 0};
    return PDFindSysFont(&a, sizeof a, type ? kPDSysFontMatchNameAndType : kPDSysFontMatchName);
}

// Reads the type back through the public attribute call, so the tests compare what a plug-in would
// see. The size argument tells the host how large the caller's record is.
std::string typeOf(PDSysFont f) {
    PDSysFontAttrs a{};
    PDSysFontGetAttrs(f, &a, sizeof a);
    return ASAtomGetString(a.type);
}

} // namespace

TEST(SysFonts, EnumeratesTheInstalledFonts) {
    std::vector<std::string> names;
    // The lambda captures nothing because the call takes a plain function pointer. The vector
    // therefore travels through the untyped second argument and is cast back inside. Returning
    // true asks for the next font.
    PDEnumSysFonts(
        [](PDSysFont f, void* out) -> ASBool {
            PDSysFontAttrs a{};
            PDSysFontGetAttrs(f, &a, sizeof a);
            static_cast<std::vector<std::string>*>(out)->push_back(ASAtomGetString(a.name));
            return true;
        },
        &names);
    // The bound is loose because the exact number depends on the machine. The two names checked
    // next do have to be installed.
    EXPECT_GT(names.size(), 20u);
    EXPECT_NE(std::find(names.begin(), names.end(), "DejaVuSans"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "NimbusSans-Regular"), names.end());
    int seen = 0;
    // The counter goes up before the comparison: the calls return 1 < 3, 2 < 3 and then 3 < 3,
    // which is false. A count above 3 would mean the host ignored the return value.
    PDEnumSysFonts([](PDSysFont, void* n) -> ASBool { return ++*static_cast<int*>(n) < 3; }, &seen);
    EXPECT_EQ(seen, 3) << "false stops the enumeration";
}

TEST(SysFonts, AttributesAndMetrics) {
    // A null type leaves the type unchecked for that font; the other columns are compared for each
    // row.
    struct Case {
        const char* name;
        const char* type;
        const char* charSet;
        bool symbolic;
        bool fixed;
    } cases[] = {
        {"DejaVuSans", "TrueType", "Roman", false, false},
        {"DejaVuSansMono", "TrueType", "Roman", false, true},
        {"StandardSymbolsPS", nullptr, "Symbol", true, false},
        {"D050000L", nullptr, "Symbol", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDSysFont f = findFont(c.name);
        // This ends the whole test, not just this row, because the calls below need a real handle.
        ASSERT_NE(f, nullptr);
        PDSysFontInfo info{};
        PDSysFontGetInfo(f, &info, sizeof info);
        if (c.type) {
            EXPECT_STREQ(ASAtomGetString(info.attrs.type), c.type);
        }
        EXPECT_STREQ(ASAtomGetString(info.attrs.charSet), c.charSet);
        // The flags are a bit mask, so the masked value is turned into a bool before it is
        // compared with the table.
        EXPECT_EQ((info.attrs.flags & kPDFontSymbolic) != 0, c.symbolic);
        EXPECT_EQ((info.attrs.flags & kPDFontFixedPitch) != 0, c.fixed);
        EXPECT_GT(info.ascent, 500);
        // Descent is measured from the baseline, so a font that reaches below it has a negative
        // value.
        EXPECT_LT(info.descent, 0);
        // The box runs left, bottom, right, top, so entries 2 and 0 are its right and left edges.
        EXPECT_GT(info.bbox[2], info.bbox[0]);
        EXPECT_GT(info.numGlyphs, 100);
    }
    PDSysFontInfo italic{};
    PDSysFontGetInfo(findFont("DejaVuSans-Oblique"), &italic, sizeof italic);
    EXPECT_TRUE(italic.attrs.flags & kPDFontItalic);
    // PDF counts the italic angle counterclockwise from the vertical, so a face leaning to the
    // right has a negative one.
    EXPECT_LT(italic.italicAngle, 0);
    ASAtom reg, ord;
    // Starts at a value the call should not return, so the 0 expected below has to come from the
    // host.
    ASInt32 sup = -1;
    PDSysFontGetCIDSystemInfo(findFont("DejaVuSans"), &reg, &ord, &sup);
    EXPECT_STREQ(ASAtomGetString(reg), "Adobe");
    EXPECT_STREQ(ASAtomGetString(ord), "Identity");
    EXPECT_EQ(sup, 0);
}

TEST(SysFonts, FindByNameAndKind) {
    EXPECT_EQ(findFont("NoSuchFont-Regular"), nullptr);
    PDSysFont t1 = findFont("NimbusSans-Regular", "Type1");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(typeOf(t1), "Type1");
    // The name exists, but not in this type. The search must give nothing rather than fall back to
    // the name alone.
    EXPECT_EQ(findFont("NimbusSans-Regular", "TrueType"), nullptr);
    // This compares handles, not names: the host has to give the same object for the same font,
    // and naming the type it already has must not change the choice.
    EXPECT_EQ(findFont("DejaVuSans", "TrueType"), findFont("DejaVuSans"));
}

TEST(SysFonts, EncodingsTheFontCanShow) {
    PDSysFont dejavu = findFont("DejaVuSans");
    PDSysFont symbol = findFont("StandardSymbolsPS");
    PDSysFont nimbus = findFont("NimbusSans-Regular");
    EXPECT_TRUE(PDSysFontVerifyEncoding(dejavu, atom("WinAnsiEncoding")));
    EXPECT_TRUE(PDSysFontVerifyEncoding(dejavu, atom("MacRomanEncoding")));
    EXPECT_TRUE(PDSysFontVerifyEncoding(nimbus, atom("StandardEncoding")));
    EXPECT_TRUE(PDSysFontVerifyEncoding(dejavu, atom("Identity-H")));
    // A symbol font has no Latin letters to fill this encoding, so the answer is a plain false.
    EXPECT_FALSE(PDSysFontVerifyEncoding(symbol, atom("WinAnsiEncoding")));
    // An encoding name the host does not know raises an error instead of returning false, which
    // keeps "cannot show it" apart from "no such encoding".
    EXPECT_EQ(errorOf([&] { PDSysFontVerifyEncoding(dejavu, atom("NoEncoding")); }), genErrBadParm);
}

// Each row goes the whole way: pick a system font, embed it in a new document, draw "Hi" with it,
// save, then let outside tools and the host's own renderer judge the result.
TEST(SysFonts, EmbeddedFontsPassQpdfAndShowInPdffontsAndDrawings) {
    Host::reset();
    // Null entries switch steps off or over: a null text has the string built from glyph ids, and
    // a null pdffontsType skips the pdffonts run. Of the fileKey values, only "FontFile" leads to
    // further checks.
    struct Case {
        const char* name;
        const char* type; // of the system font to pick
        const char* encoding;
        const char* text; // the string operand that shows "Hi"
        const char* pdffontsType;
        const char* fileKey;
    } cases[] = {
        {"DejaVuSans", "TrueType", "WinAnsiEncoding", "(Hi)", "TrueType", "FontFile2"},
        {"NimbusSans-Regular", "Type1", "WinAnsiEncoding", "(Hi)", "Type 1", "FontFile"},
        {"NimbusRoman-Regular", nullptr, "StandardEncoding", "(Hi)", nullptr, nullptr},
        {"DejaVuSans", "TrueType", "Identity-H", nullptr, "CID TrueType", "FontFile2"},
    };
    fptest::TempDir t;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.encoding);
        PDSysFont sys = findFont(c.name, c.type);
        ASSERT_NE(sys, nullptr);
        PDDoc doc = PDDocCreate();
        CosDoc cd = PDDocGetCosDoc(doc);
        PDEFont font = PDEFontCreateFromSysFontInDoc(sys, cd, atom(c.encoding), kPDEFontEmbed);
        CosObj fontObj = PDEFontGetCosObj(font);
        // The page goes in after index -1, that is, before the first page, which is the way to add
        // a page to a document that has none.
        PDPage page = PDDocCreatePage(doc, -1, fixedRect(0, 0, 200, 100));
        CosObj fonts = CosNewDict(cd, false, 1);
        // The key has to match the /F1 operand in the content stream below, or the text would have
        // no font.
        CosDictPutKeyString(fonts, "F1", fontObj);
        CosDictPutKeyString(PDPageGetCosResources(page), "Font", fonts);
        std::string text = c.text ? c.text : "";
        if (!c.text) {
            // Identity-H shows glyph ids: look them up through the font's own character map.
            FaceHolder h(*checkSysFont(sys));
            // Two four-digit ids, the angle brackets and the closing zero take 11 bytes, so 16
            // leaves room.
            char hex[16];
            // Identity-H reads two bytes per character, so each id is padded to four hex digits.
            // Glyph ids 43 and 76, for example, would give <002B004C>.
            std::snprintf(hex, sizeof hex, "<%04X%04X>", FT_Get_Char_Index(h.face, 'H'),
                          FT_Get_Char_Index(h.face, 'i'));
            text = hex;
        }
        setContents(page, "BT /F1 60 Tf 20 30 Td " + text + " Tj ET\n");
        std::string path = (t / "font.pdf").string();
        saveAs(doc, path);
        EXPECT_TRUE(qpdfChecks(path));
        if (c.pdffontsType) {
            auto r = fptest::runProgram({"pdffonts", path});
            EXPECT_NE(r.out.find(c.pdffontsType), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(" yes "), std::string::npos) << "embedded: " << r.out;
        }
        // A Type 1 program is stored in three parts: clear text, encrypted text and a trailer.
        // Readers split the stream by these lengths, so each one must be present and plausible.
        if (c.fileKey && std::string(c.fileKey) == "FontFile") {
            CosObj desc = CosDictGetKeyString(fontObj, "FontDescriptor");
            CosObj file = CosDictGetKeyString(desc, "FontFile");
            EXPECT_GT(CosIntegerValue(CosDictGetKeyString(file, "Length1")), 100);
            EXPECT_GT(CosIntegerValue(CosDictGetKeyString(file, "Length2")), 1000);
            EXPECT_GT(CosIntegerValue(CosDictGetKeyString(file, "Length3")), 0);
        }
        // The text draws: dark pixels where "Hi" stands.
        PageRenderRequest req;
        req.width = 200;
        req.height = 100;
        // Three bytes per pixel times 200 pixels; the buffer below is sized from the same numbers.
        req.stride = 600;
        // PDF counts y upwards and the bitmap counts rows downwards. With -1 here and 100 as the
        // offset, y becomes 100 - y, so the text baseline at 30 lands on row 70.
        req.matrix[3] = -1;
        req.matrix[5] = 100;
        // The buffer starts out white, so dark pixels can only come from the drawing.
        std::vector<unsigned char> rgb(600 * 100, 255);
        ASSERT_EQ(renderPage(page, req, rgb.data()), 0);
        int dark = 0;
        // Steps by whole pixels and looks at the first component only, which is enough for black
        // text on white.
        for (size_t i = 0; i < rgb.size(); i += 3)
            dark += rgb[i] < 100;
        EXPECT_GT(dark, 300);
        // Ghostscript reads the file without complaint.
        auto gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", path});
        EXPECT_EQ(gs.exitCode, 0);
        // Ghostscript can report a problem, carry on and still exit with 0, so its output is
        // searched too. Leaving out the first letter matches both "Error" and "error".
        EXPECT_EQ(gs.out.find("rror"), std::string::npos) << gs.out;
        // The font and the page are released before the document that holds their objects is
        // closed.
        PDERelease(reinterpret_cast<PDEObject>(font));
        PDPageRelease(page);
        PDDocClose(doc);
    }
}

// The OpenType (CFF) form of a font embeds its bare CFF table as FontFile3 /Type1C, both as a
// simple font and under Identity-H; pdffonts and Ghostscript read the results.
TEST(SysFonts, CffProgramsEmbedAsFontFile3) {
    Host::reset();
    PDSysFont cff = nullptr;
    // The name and the reported type cannot single out this font, since the CFF form also calls
    // itself Type1. The host's own list is searched by format instead. The list keeps ownership,
    // and cff only borrows the pointer.
    for (const auto& f : systemFonts())
        if (f->psName == "NimbusSans-Regular" && f->format == "CFF")
            cff = f.get();
    ASSERT_NE(cff, nullptr) << "fonts-urw-base35 ships the OpenType form";
    EXPECT_EQ(typeOf(cff), "Type1");
    fptest::TempDir t;
    for (const char* encoding : {"WinAnsiEncoding", "Identity-H"}) {
        SCOPED_TRACE(encoding);
        PDDoc doc = PDDocCreate();
        CosDoc cd = PDDocGetCosDoc(doc);
        PDEFont font = PDEFontCreateFromSysFontInDoc(cff, cd, atom(encoding), kPDEFontEmbed);
        CosObj fontObj = PDEFontGetCosObj(font);
        const bool composite = std::strcmp(encoding, "Identity-H") == 0;
        // A composite font has no descriptor of its own; it sits on the descendant font. A simple
        // font carries it directly.
        CosObj described =
            composite ? CosArrayGet(CosDictGetKeyString(fontObj, "DescendantFonts"), 0) : fontObj;
        CosObj file =
            CosDictGetKeyString(CosDictGetKeyString(described, "FontDescriptor"), "FontFile3");
        ASSERT_EQ(CosObjGetType(file), CosStream);
        EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGetKeyString(file, "Subtype"))), "Type1C");
        std::string program = streamData(file);
        ASSERT_GT(program.size(), 1000u);
        // A CFF table begins with its major version, 1. An OpenType file with CFF outlines would
        // begin with the letter O of "OTTO".
        EXPECT_EQ(program[0], 1) << "a CFF header, not the OpenType wrapper";
        PDPage page = PDDocCreatePage(doc, -1, fixedRect(0, 0, 200, 100));
        CosObj fonts = CosNewDict(cd, false, 1);
        CosDictPutKeyString(fonts, "F1", fontObj);
        CosDictPutKeyString(PDPageGetCosResources(page), "Font", fonts);
        std::string text = "(Hi)";
        if (composite) {
            FaceHolder h(*checkSysFont(cff));
            char hex[16];
            std::snprintf(hex, sizeof hex, "<%04X%04X>", FT_Get_Char_Index(h.face, 'H'),
                          FT_Get_Char_Index(h.face, 'i'));
            text = hex;
        }
        setContents(page, "BT /F1 60 Tf 20 30 Td " + text + " Tj ET\n");
        std::string path = (t / "cff.pdf").string();
        saveAs(doc, path);
        EXPECT_TRUE(qpdfChecks(path));
        auto r = fptest::runProgram({"pdffonts", path});
        // pdffonts names the same kind of program differently depending on whether the font around
        // it is composite or simple.
        EXPECT_NE(r.out.find(composite ? "CID Type 0C" : "Type 1C"), std::string::npos) << r.out;
        auto gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", path});
        EXPECT_EQ(gs.exitCode, 0);
        EXPECT_EQ(gs.out.find("rror"), std::string::npos) << gs.out;
        PDERelease(reinterpret_cast<PDEObject>(font));
        PDPageRelease(page);
        PDDocClose(doc);
    }
}

TEST(SysFonts, BadHandlesAndEncodingsRaiseHostErrors) {
    // The address is valid memory but was never handed out as a font, so the host has to reject
    // the handle itself.
    int notAFont = 0;
    PDSysFont bogus = reinterpret_cast<PDSysFont>(&notAFont);
    PDSysFontAttrs a{};
    EXPECT_EQ(errorOf([&] { PDSysFontGetAttrs(bogus, &a, sizeof a); }), genErrBadParm);
    EXPECT_EQ(errorOf([&] { PDEnumSysFonts(nullptr, nullptr); }), genErrBadParm);
    PDDoc doc = PDDocCreate();
    // No embedding is asked for here, so the unknown encoding alone has to cause the error.
    EXPECT_EQ(errorOf([&] {
                  PDEFontCreateFromSysFontInDoc(findFont("DejaVuSans"), PDDocGetCosDoc(doc),
                                                atom("NoSuchEncoding"), 0);
              }),
              genErrBadParm);
    // A Type 1 program has no glyph ids to show under Identity-H.
    EXPECT_EQ(errorOf([&] {
                  PDEFontCreateFromSysFontInDoc(findFont("NimbusSans-Regular", "Type1"),
                                                PDDocGetCosDoc(doc), atom("Identity-H"), 0);
              }),
              fontErrBadFont);
    PDDocClose(doc);
}

// FontFile2 holds one font: a font of a TrueType collection is written out as its own sfnt,
// which FreeType opens as that font and fontTools reads with every checksum right.
TEST(SysFonts, AFontOfACollectionEmbedsAsItsOwnSfnt) {
    fptest::TempDir t;
    const std::string ttc = (t / "pair.ttc").string();
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // The script puts the sans font first and the serif font second, so the serif font has index 1
    // in the collection.
    auto made = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom fontTools.ttLib import TTFont, TTCollection\n"
         "c = TTCollection()\nc.fonts = [TTFont(sys.argv[1]), TTFont(sys.argv[2])]\n"
         "c.save(sys.argv[3])\n",
         sans, serif, ttc});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The record is filled in by hand instead of being found on the system; the file and the index
    // are what select the face here.
    _t_PDSysFont member;
    member.file = ttc;
    member.index = 1;
    FaceHolder h(member);
    EXPECT_STREQ(h.face->family_name, "DejaVu Serif");
    const std::string program = sfntOfFace(h.face, fptest::readFile(ttc));
    // An sfnt header takes 12 bytes, so anything useful has to be longer.
    ASSERT_GT(program.size(), 12u);
    // The length is given because the literal starts with a zero byte and would otherwise make an
    // empty string. These four bytes mark a single TrueType font; a collection starts with "ttcf".
    EXPECT_EQ(program.substr(0, 4), std::string("\0\1\0\0", 4));
    const std::string single = (t / "single.ttf").string();
    fptest::writeFile(single, program);
    // The index keeps its default here, since the written file holds just one font.
    _t_PDSysFont alone;
    alone.file = single;
    FaceHolder g(alone);
    EXPECT_STREQ(g.face->family_name, "DejaVu Serif");
    // Equal glyph counts and an equal id for "A" show that the glyphs and the character map came
    // across unchanged.
    EXPECT_EQ(g.face->num_glyphs, h.face->num_glyphs);
    EXPECT_EQ(FT_Get_Char_Index(g.face, 'A'), FT_Get_Char_Index(h.face, 'A'));
    auto checked =
        fptest::runProgram({fptest::python3(), "-c",
                            "import sys\nfrom fontTools.ttLib import TTFont\n"
                            "f = TTFont(sys.argv[1], checkChecksums=2)\nf.ensureDecompiled()\n"
                            "print(f['name'].getDebugName(1))\n",
                            single});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("DejaVu Serif"), std::string::npos) << checked.out;
    // A font file of its own is embedded as it is.
    const std::string plain = fptest::readFile(sans);
    _t_PDSysFont own;
    own.file = sans;
    FaceHolder p(own);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole font files.
    EXPECT_TRUE(sfntOfFace(p.face, plain) == plain);
}

// A font that only names a standard font gets the program of its installed metric-compatible
// stand-in; a name with neither an installed font nor a stand-in stays unembedded.
TEST(SysFonts, StandardFontsEmbedTheirInstalledStandIns) {
    Host::reset();
    const struct {
        const char* baseFont;
        const char* subtype;
        // Adding kPDSysFontMatchFontType makes the subtype count in the search. That is how
        // Helvetica leads to NimbusSans-Regular in one row and to LiberationSans in another.
        ASUns32 flags;
        const char* embeddedAs; // null: not found
    } cases[] = {
        {"Helvetica", "Type1", kPDSysFontMatchNameAndCharSet, "NimbusSans-Regular"},
        {"Times-Bold", "Type1", kPDSysFontMatchNameAndCharSet | kPDSysFontMatchFontType,
         "NimbusRoman-Bold"},
        {"Courier-Oblique", "Type1", kPDSysFontMatchNameAndCharSet, "NimbusMonoPS-Italic"},
        {"ZapfDingbats", "Type1", kPDSysFontMatchNameAndCharSet, "D050000L"},
        // Only Liberation has TrueType programs of the Helvetica metrics.
        {"Helvetica", "TrueType", kPDSysFontMatchNameAndCharSet | kPDSysFontMatchFontType,
         "LiberationSans"},
        {"NoSuchFont-Regular", "Type1", kPDSysFontMatchNameAndCharSet, nullptr},
    };
    fptest::TempDir t;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.baseFont) + " " + c.subtype);
        PDDoc doc = PDDocCreate();
        CosDoc cd = PDDocGetCosDoc(doc);
        // The font starts as a bare dictionary with just a type, a subtype and a name, so there is
        // no descriptor or program to begin with.
        CosObj dict = CosNewDict(cd, true, 4);
        CosDictPutKeyString(dict, "Type", CosNewName(cd, false, atom("Font")));
        CosDictPutKeyString(dict, "Subtype", CosNewName(cd, false, atom(c.subtype)));
        CosDictPutKeyString(dict, "BaseFont", CosNewName(cd, false, atom(c.baseFont)));
        PDEFont font = PDEFontCreateFromCosObj(&dict);
        ASSERT_NE(font, nullptr);
        bool raised = false;
        try {
            PDEmbedSysFontForPDEFont(font, c.flags, cd);
        } catch (const ASHostError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.embeddedAs == nullptr);
        if (c.embeddedAs) {
            CosObj fontObj = PDEFontGetCosObj(font);
            // Embedding also renames the font. The dictionary that started as Helvetica must now
            // name the font whose program it carries.
            EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGetKeyString(fontObj, "BaseFont"))),
                         c.embeddedAs);
            PDPage page = PDDocCreatePage(doc, -1, fixedRect(0, 0, 200, 100));
            CosObj fonts = CosNewDict(cd, false, 1);
            CosDictPutKeyString(fonts, "F1", fontObj);
            CosDictPutKeyString(PDPageGetCosResources(page), "Font", fonts);
            setContents(page, "BT /F1 40 Tf 20 30 Td (Hi) Tj ET\n");
            const std::string path = (t / "standin.pdf").string();
            saveAs(doc, path);
            EXPECT_TRUE(qpdfChecks(path));
            const auto r = fptest::runProgram({"pdffonts", path});
            // A substring search also accepts a name with a subset prefix in front.
            EXPECT_NE(r.out.find(c.embeddedAs), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(" yes "), std::string::npos) << r.out;
            PDPageRelease(page);
        }
        // Outside the branch, so the font and the document are also let go when embedding was
        // refused.
        PDERelease(reinterpret_cast<PDEObject>(font));
        PDDocClose(doc);
    }
}
