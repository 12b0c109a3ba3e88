// Writing font dictionaries and embedding font programs (PDFFont's writers).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

using namespace fonttest;

namespace {

const char* const kUrw = "/usr/share/fonts/type1/urw-base35/";

std::string descriptorKind(CosObj font) {
    CosObj desc = pdfDictGet(font, "FontDescriptor");
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
        if (pdfDictKnown(desc, key))
            return key;
    return "";
}

std::vector<double> numbersOf(CosObj array) {
    std::vector<double> out;
    for (ASTArraySize i = 0; i < CosArrayLength(array); ++i)
        out.push_back(pdfRealValue(CosArrayGet(array, i)));
    return out;
}

} // namespace

TEST(PDFFontWrite, NewFonts) {
    TestDoc d;
    PDFFont helv(d.cos(), "Arial", "WinAnsiEncoding", nullptr, 0, 0);
    EXPECT_TRUE(helv.valid);
    EXPECT_STREQ(helv.baseName.get(), "Helvetica");
    EXPECT_STREQ(ASAtomGetString(helv.subtype), "Type1");
    const int16_t w[3] = {500, 600, 700};
    PDFFont arial(d.cos(), "Arial", "WinAnsiEncoding", w, 65, 67);
    EXPECT_STREQ(arial.baseName.get(), "Arial");
    CosObj desc = pdfDictGet(arial.object(), "FontDescriptor");
    ASSERT_EQ(CosObjGetType(desc), CosDict);
    EXPECT_EQ(pdfGetInt(pdfDictGet(desc, "Flags")), 20);
    EXPECT_EQ(numbersOf(pdfDictGet(desc, "FontBBox")), (std::vector<double>{-1, -143, 981, 820}));
    EXPECT_DOUBLE_EQ(arial.widths[66], 600);
    EXPECT_EQ(numbersOf(pdfDictGet(arial.object(), "Widths")),
              (std::vector<double>{500, 600, 700}));

    struct Case {
        const char* name;
        const char* ordering;
    };
    for (const Case& c : {Case{"HeiseiMin-W3", "Japan1"}, Case{"STSong-Light", "GB1"},
                          Case{"HYSMyeongJo-Medium", "Japan1"}, Case{"HYGoThic-Myung", "Korea1"}}) {
        SCOPED_TRACE(c.name);
        PDFFont f(d.cos(), c.name, "UniJIS-UCS2-HW-H", nullptr, 0, 0);
        EXPECT_TRUE(f.valid);
        EXPECT_TRUE(f.isType0());
        EXPECT_EQ(std::string(f.baseName.get()), std::string(c.name) + "-UniJIS-UCS2-HW-H");
        std::string ordering;
        f.getOrdering(ordering);
        EXPECT_EQ(ordering, c.ordering);
        EXPECT_EQ(numbersOf(f.wArray), (std::vector<double>{1, 632, 500}));
        EXPECT_DOUBLE_EQ(f.widths[5], 500);
        EXPECT_DOUBLE_EQ(f.getCodeWidth(700), 1000);
    }
    // A long name needs no buffer.
    const std::string longName(5000, 'N');
    PDFFont big(d.cos(), longName.c_str(), "90ms-RKSJ-H", nullptr, 0, 0);
    EXPECT_EQ(std::strlen(big.baseName.get()), longName.size() + 12);
}

TEST(PDFFontWrite, EncodingsWithDifferences) {
    TestDoc d;
    FontEncodings& fe = initFontEncodings();
    PDFFont f(d.cos(), "Helvetica", "WinAnsiEncoding", nullptr, 0, 0);
    uint16_t values[257];
    unsigned char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<unsigned char>(b);
    fe.codePageToUnicode(8, bytes, 256, values);
    ASSERT_TRUE(f.setEncoding("WinAnsiEncoding", values));
    CosObj diffs = pdfDictGet(pdfDictGet(f.object(), "Encoding"), "Differences");
    ASSERT_EQ(CosObjGetType(diffs), CosArray);
    EXPECT_EQ(pdfGetInt(CosArrayGet(diffs, 0)), 128);
    EXPECT_STREQ(f.getGlyphName(192), "afii10017");
    EXPECT_STREQ(f.getGlyphName(65), "A");
    EXPECT_EQ(f.getCJKEncoding(), 8);

    uint16_t simple[256];
    for (int i = 0; i < 256; ++i)
        simple[i] = static_cast<uint16_t>(i < 128 ? i : 0);
    simple[66] = 0x00C4;
    ASSERT_TRUE(f.setEncoding("WinAnsiEncoding", simple));
    diffs = pdfDictGet(pdfDictGet(f.object(), "Encoding"), "Differences");
    ASSERT_EQ(CosArrayLength(diffs), 2);
    EXPECT_EQ(pdfGetInt(CosArrayGet(diffs, 0)), 66);
    EXPECT_STREQ(f.getGlyphName(66), "Adieresis");

    PDFFont type0(d.cos(), "HeiseiMin-W3", "90ms-RKSJ-H", nullptr, 0, 0);
    EXPECT_FALSE(type0.setEncoding("WinAnsiEncoding", simple));
    EXPECT_TRUE(type0.setEncoding("90msp-RKSJ-V", nullptr));
    EXPECT_FALSE(type0.horizontal);
}

TEST(PDFFontWrite, CJKCMapForIdentityFonts) {
    TestDoc d;
    FontDict f(d.cos(), "Type0", "Font-Identity-H");
    f.descendant("CIDFontType0", "Japan1");
    f.put("Encoding", name(d.cos(), "Identity-H"));
    PDFFont font(ASAtomNull, f.dict);
    ASSERT_TRUE(font.useCJKCMap(true));
    EXPECT_EQ(atomText(pdfDictGet(f.dict, "Encoding")), "90ms-RKSJ-H");
    EXPECT_STREQ(font.baseName.get(), "Font-90ms-RKSJ-H");
    EXPECT_EQ(numbersOf(font.wArray), (std::vector<double>{1, 632, 500}));
    FontDict latin(d.cos(), "Type0", "Latin-Identity-H");
    latin.descendant("CIDFontType2", "Identity");
    latin.put("Encoding", name(d.cos(), "Identity-H"));
    EXPECT_FALSE(PDFFont(ASAtomNull, latin.dict).useCJKCMap(true));
}

TEST(PDFFontWrite, RenameTagUnembedAndMark) {
    TestDoc d;
    FontDict f(d.cos(), "Type1", "ABCDEF+Times");
    CosObj desc = f.descriptor();
    CosDictPutKeyString(desc, "FontName", name(d.cos(), "ABCDEF+Times"));
    const std::string program = "%!PS-AdobeFont-1.0: ABCDEF+Times and ABCDEF+Times again........";
    CosDictPutKeyString(desc, "FontFile", stream(d.cos(), program, dict(d.cos())));
    f.put("FirstChar", integer(d.cos(), 32)).put("LastChar", integer(d.cos(), 32));
    f.put("Widths", numbers(d.cos(), {250}));
    PDFFont font(ASAtomNull, f.dict);
    ASSERT_TRUE(font.embedded);
    // Same length: the program's own name follows.
    ASSERT_TRUE(font.renameFont("GHIJKL+Times", PDFFont::TrueTypeToType1::StandardNames));
    std::string data = streamData(pdfDictGet(pdfDictGet(f.dict, "FontDescriptor"), "FontFile"));
    EXPECT_EQ(data.find("ABCDEF"), std::string::npos);
    EXPECT_NE(data.find("GHIJKL+Times again"), std::string::npos);
    // Another length: names only.
    ASSERT_TRUE(font.renameFont("Times-Other", PDFFont::TrueTypeToType1::StandardNames));
    EXPECT_EQ(atomText(pdfDictGet(desc, "FontName")), "Times-Other");
    EXPECT_EQ(streamData(pdfDictGet(desc, "FontFile")), data);
    ASSERT_TRUE(font.addSubsetTag("QWERTY"));
    EXPECT_STREQ(font.baseName.get(), "QWERTY+Times-Other");
    EXPECT_TRUE(font.unembed());
    EXPECT_STREQ(font.baseName.get(), "Times-Other");
    EXPECT_EQ(atomText(pdfDictGet(f.dict, "BaseFont")), "Times-Other");
    EXPECT_FALSE(font.unembed());
    font.markEmbedded(false);
    EXPECT_FALSE(pdfDictKnown(desc, "KRVSEmbed"));
    font.markEmbedded(true);
    EXPECT_TRUE(font.isMarkedEmbedded());
    // A TrueType font not embedded takes Type1 under a standard name.
    FontDict tt(d.cos(), "TrueType", "Arial");
    PDFFont ttFont(ASAtomNull, tt.dict);
    ASSERT_TRUE(ttFont.renameFont("Helvetica", PDFFont::TrueTypeToType1::StandardNames));
    EXPECT_STREQ(ASAtomGetString(ttFont.subtype), "Type1");
}

TEST(PDFFontWrite, Type1LengthsNeed512Zeros) {
    TestDoc d;
    for (int zeros : {511, 512}) {
        SCOPED_TRACE(zeros);
        std::string program = "%!PS-AdobeFont-1.0 currentfile eexec\n";
        const size_t length1 = program.size();
        program += std::string(100, '\x9c') + "\n";
        const size_t trailer = program.size() - 1;
        for (int i = 0; i < zeros; i += 64)
            program += std::string(static_cast<size_t>(std::min(64, zeros - i)), '0') + "\n";
        program += "cleartomark\n";
        CosObj s = stream(d.cos(), program, dict(d.cos()));
        FontDict f(d.cos(), "Type1", "X");
        PDFFont font(ASAtomNull, f.dict);
        EXPECT_EQ(font.setType1Lengths(s, program.size()), zeros == 512);
        if (zeros == 512) {
            EXPECT_EQ(pdfGetInt(pdfDictGet(s, "Length1")), static_cast<int>(length1));
            EXPECT_EQ(pdfGetInt(pdfDictGet(s, "Length2")), static_cast<int>(trailer - length1));
            EXPECT_EQ(pdfGetInt(pdfDictGet(s, "Length3")),
                      static_cast<int>(program.size() - trailer));
        }
    }
}

TEST(PDFFontWrite, MergeTakesMissingWidths) {
    TestDoc d;
    auto make = [&](double w65) {
        FontDict f(d.cos(), "Type1", "Times-Roman");
        f.put("Encoding", name(d.cos(), "WinAnsiEncoding"))
            .put("FirstChar", integer(d.cos(), 65))
            .put("LastChar", integer(d.cos(), 66))
            .put("Widths", numbers(d.cos(), {w65, 667}));
        return f.dict;
    };
    PDFFont a(ASAtomNull, make(0)), b(ASAtomNull, make(722));
    ASSERT_TRUE(a.mergeFrom(b));
    EXPECT_DOUBLE_EQ(a.widths[65], 722);
    EXPECT_EQ(numbersOf(pdfDictGet(a.object(), "Widths")), (std::vector<double>{722, 667}));
    EXPECT_FALSE(a.mergeFrom(a));
}

// Programs embedded from files: told apart by content, checked by qpdf, pdffonts, fontTools,
// t1disasm and two renderers.
TEST(PDFFontWrite, EmbedsFontFilesByTheirContent) {
    fptest::TempDir dir;
    const std::string t1 = std::string(kUrw) + "NimbusSans-Regular.t1";
    const std::string pfa = (dir / "nimbus.pfa").string(), pfb = (dir / "nimbus.pfb").string();
    ASSERT_EQ(fptest::runProgram({"t1ascii", t1, pfa}).exitCode, 0);
    ASSERT_EQ(fptest::runProgram({"t1binary", t1, pfb}).exitCode, 0);
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    const std::string cff = (dir / "nimbus.cff").string();
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                  "import sys\nfrom fontTools.ttLib import TTFont\n"
                                  "open(sys.argv[2], 'wb').write(TTFont(sys.argv[1])"
                                  ".getTableData('CFF '))",
                                  otf, cff})
                  .exitCode,
              0);
    fptest::writeFile(dir / "junk.bin", std::string(4000, '\x42'));
    fptest::writeFile(dir / "empty.bin", "");
    struct Case {
        std::string file;
        const char* subtype; // of the font dictionary before
        bool ok;
        const char* key;
        const char* pdffontsType;
    };
    const Case cases[] = {
        {pfa, "TrueType", true, "FontFile", "Type 1"},
        {pfb, "TrueType", true, "FontFile", "Type 1"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Type1", true, "FontFile2", "TrueType"},
        {otf, "Type1", true, "FontFile3", "Type 1C (OT)"},
        {cff, "Type1", true, "FontFile3", "Type 1C"},
        {(dir / "junk.bin").string(), "Type1", false, "", ""},
        {(dir / "empty.bin").string(), "Type1", false, "", ""},
        {(dir / "missing.bin").string(), "Type1", false, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestDoc d;
        FontDict f(d.cos(), c.subtype, "EmbedMe");
        f.put("Encoding", name(d.cos(), "WinAnsiEncoding"))
            .put("FirstChar", integer(d.cos(), 32))
            .put("LastChar", integer(d.cos(), 126))
            .put("Widths", numbers(d.cos(), {}));
        CosObj w = pdfDictGet(f.dict, "Widths");
        for (int i = 32; i <= 126; ++i)
            CosArrayPut(w, static_cast<ASTArraySize>(i - 32), integer(d.cos(), 600));
        CosObj desc = f.descriptor();
        CosDictPutKeyString(desc, "Flags", integer(d.cos(), 32));
        CosDictPutKeyString(desc, "FontBBox", numbers(d.cos(), {-200, -300, 1000, 900}));
        CosDictPutKeyString(desc, "FontName", name(d.cos(), "EmbedMe"));
        CosDictPutKeyString(desc, "ItalicAngle", integer(d.cos(), 0));
        CosDictPutKeyString(desc, "Ascent", integer(d.cos(), 900));
        CosDictPutKeyString(desc, "Descent", integer(d.cos(), -300));
        CosDictPutKeyString(desc, "CapHeight", integer(d.cos(), 700));
        CosDictPutKeyString(desc, "StemV", integer(d.cos(), 80));
        PDFFont font(ASAtomNull, f.dict);
        ASSERT_TRUE(font.valid);
        EXPECT_EQ(font.embedFontFile(c.file.c_str()), c.ok);
        EXPECT_EQ(font.embedded, c.ok);
        EXPECT_EQ(descriptorKind(f.dict), c.key);
        if (!c.ok)
            continue;
        setPageText(d, f.dict, "BT /F1 48 Tf 72 600 Td (Hamburgefonts) Tj ET");
        const auto pdf = dir / ("embedded" + std::to_string(n++) + ".pdf");
        d.save(pdf);
        EXPECT_EQ(qpdfCheck(pdf), "");
        auto pf = fptest::runProgram({"pdffonts", pdf.string()});
        EXPECT_NE(pf.out.find(std::string(c.pdffontsType) + " "), std::string::npos) << pf.out;
        EXPECT_NE(pf.out.find(" yes "), std::string::npos) << pf.out;
        // The program comes back unchanged.
        CosObj file = pdfDictGet(pdfDictGet(f.dict, "FontDescriptor"), c.key);
        const std::string data = streamData(file);
        if (std::string(c.key) == "FontFile") {
            const auto back = dir / "back.pfb";
            fptest::writeFile(dir / "back.raw", data);
            // t1disasm reads the raw clear + binary program as a PFA-like stream.
            auto a = fptest::runProgram({"t1disasm", t1});
            auto b = fptest::runProgram({"t1disasm", (dir / "back.raw").string()});
            EXPECT_EQ(a.out, b.out);
            (void)back;
        } else if (c.file.find(".cff") != std::string::npos ||
                   c.file.find(".ttf") != std::string::npos ||
                   c.file.find(".otf") != std::string::npos) {
            EXPECT_EQ(data, fptest::readFile(c.file));
        }
        // Rendered with the embedded glyphs: ink where the text stands.
        for (const char* renderer : {"mutool", "pdftoppm"}) {
            SCOPED_TRACE(renderer);
            auto box = inkBox(pdf, 36, renderer);
            EXPECT_GE(box[0], 0);
            EXPECT_GT(box[2] - box[0], 100); // "Hamburgefonts" at 48 pt is wide
        }
    }
}

TEST(PDFFontWrite, EmbedFromFoldersMatchesNamesInTheListing) {
    fptest::TempDir dir;
    std::filesystem::create_directories(dir / "fonts");
    std::filesystem::copy_file(std::string(kUrw) + "NimbusSans-Regular.t1",
                               dir / "fonts" / "NimbusSans-Regular");
    const std::string folder = (dir / "fonts").string();
    const char* folders[] = {"/nonexistent", folder.c_str()};
    for (const char* base : {"NimbusSans-Regular", "../fonts/NimbusSans-Regular", "Missing"}) {
        SCOPED_TRACE(base);
        TestDoc d;
        FontDict f(d.cos(), "Type1", base);
        f.descriptor();
        f.put("FirstChar", integer(d.cos(), 32)).put("LastChar", integer(d.cos(), 32));
        f.put("Widths", numbers(d.cos(), {250}));
        PDFFont font(ASAtomNull, f.dict);
        const bool expected = std::string(base) == "NimbusSans-Regular";
        EXPECT_EQ(font.embedFromFolders(folders, 2), expected);
        EXPECT_EQ(descriptorKind(f.dict), expected ? "FontFile" : "");
    }
}
