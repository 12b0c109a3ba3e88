// The font object's loading and reporting: standard 14 files, font folder files found by
// listing (a BaseFont never chooses a path), broken programs, unsupported kinds, and font sets
// that share a font object only for the same program.
#include "graphics/obj_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_text_str.h"
#include "base/obj_trfm.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/obj_text.h"
#include "graphics/support/near_probes.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace fonttest;

namespace {

// The fixture skips its tests when this file is absent, so a test body may copy it, embed it or
// hand it to a script without checking for it again.
const char* const kNimbus = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Widths and a descriptor, so that the font dictionary reads as a valid font.
FontDict& complete(FontDict& f, const char* encoding = "WinAnsiEncoding", int flags = 32) {
    CosDoc doc = f.doc;
    // A null encoding leaves the entry out altogether. Callers use that either to test a font
    // without an encoding or to put a Differences dictionary of their own afterwards.
    if (encoding)
        f.put("Encoding", name(doc, encoding));
    // The range ends at 126, so codes such as 128 or 0xA0, which some tests use, have no entry in
    // Widths. Those tests look at glyphs and not at advances.
    f.put("FirstChar", integer(doc, 32))
        .put("LastChar", integer(doc, 126))
        .put("Widths", numbers(doc, {}));
    // The array is put empty, fetched back from the dictionary and filled in place. Index 0
    // belongs to code 32 and index 94 to code 126, 95 entries in all, which must agree with
    // FirstChar and LastChar above.
    CosObj w = pdfDictGet(f.dict, "Widths");
    for (int i = 32; i <= 126; ++i)
        CosArrayPut(w, static_cast<ASTArraySize>(i - 32), integer(doc, 600));
    CosObj desc = f.descriptor();
    // In PDF the value 32 marks a nonsymbolic font and 4 a symbolic one. The TrueType tests pass
    // one or the other, since that choice decides which character map is consulted.
    CosDictPutKeyString(desc, "Flags", integer(doc, flags));
    CosDictPutKeyString(desc, "FontBBox", numbers(doc, {-200, -300, 1200, 1000}));
    CosDictPutKeyString(desc, "ItalicAngle", integer(doc, 0));
    CosDictPutKeyString(desc, "Ascent", integer(doc, 900));
    CosDictPutKeyString(desc, "Descent", integer(doc, -300));
    CosDictPutKeyString(desc, "CapHeight", integer(doc, 700));
    CosDictPutKeyString(desc, "StemV", integer(doc, 80));
    // The reference goes back to the caller so that the call can stand inside an initializer, as
    // in LoadedType1, where the font is read from complete(f).dict.
    return f;
}

// A document of the test's own holding one Type 1 font dictionary of the given base font,
// completed, and the font read from it into a font set of its own.
struct LoadedType1 {
    // The order of the members matters. Each is built from the one before it: the dictionary needs
    // the document, and the font needs the completed dictionary. In reverse, the set is destroyed
    // first, while the font whose address it was given and the document still exist.
    TestDoc d;
    FontDict f;
    PDFFont font;
    ObjRef<ObjFontSet> set;
    explicit LoadedType1(const char* baseFont)
        : f(d.cos(), "Type1", baseFont), font(ASAtomFromString("F1"), complete(f).dict),
          set(ObjRef<ObjFontSet>::adopt(new ObjFontSet(
              nullptr, nullptr, nullptr, MissingFonts::Silent, UnusableFonts::Silent))) {}
    // Tests assert this before they build a text on the set. The set receives the address of the
    // member font, and the text states of those tests name the same object.
    bool added() {
        return set->addFont(&font, nullptr, MissingFonts::Silent, UnusableFonts::Silent) != nullptr;
    }
};

// Shared ground of the tests here: the host is bound once for the suite, each test is skipped
// without the Nimbus program, and messages are turned into one comparable string.
class ObjFontLoading : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite makes a document.
    static void SetUpTestSuite() { bindHost(); }
    // A skip raised here keeps the test body from running at all, so the bodies need no guard for
    // this font. They do need their own for DejaVu and t1utils.
    void SetUp() override {
        if (!fs::exists(kNimbus))
            GTEST_SKIP() << "fonts-urw-base35 not installed";
    }
    // Codes of the messages, in order.
    static std::string codes(const AnyInfo& info) {
        // Each message becomes its code, a slash, its severity and a space, so one message 303 of
        // severity 1 gives "303/1 " with the trailing space that the expected strings carry too.
        // No messages give an empty string, and a second message would show up as a mismatch.
        std::string out;
        for (int i = 0; i < info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            info.getMessage(i, &severity, &code);
            out += std::to_string(code) + "/" + std::to_string(severity) + " ";
        }
        return out;
    }
};

// Each base font name is loaded twice: through a font set with missing-font reports on, then by a
// separate font object with them off.
TEST_F(ObjFontLoading, StandardAndFolderFilesByListing) {
    TestDoc d;
    fptest::TempDir dir;
    // This creates the font folder and, inside it, a directory whose name is a plausible BaseFont.
    // Listing the folder meets that name, but there is no program to read behind it.
    fs::create_directories(dir / "fonts" / "Folder");
    // The copy has no extension, so the file name equals the BaseFont exactly.
    fs::copy_file(kNimbus, dir / "fonts" / "MyFont");
    struct Case {
        const char* base;
        bool glyphs;       // a file was found and read
        const char* codes; // messages with missing-font reports on
    };
    // The two names with slashes lead to the existing copy if they are joined to a path:
    // "../fonts/MyFont" from inside the font folder, "fonts/MyFont" from its parent. Both must
    // still count as missing, which shows that the name is compared with listed entries and never
    // used as a path.
    const Case cases[] = {
        {"Times-BoldItalic", true, ""}, // the standard file of fonts-urw-base35
        {"MyFont", true, ""},           // a file of the font folder named as the BaseFont
        {"Folder", false, "303/1 "},    // a folder is no font file
        {"../fonts/MyFont", false, "303/1 "},
        {"fonts/MyFont", false, "303/1 "},
        {"Missing", false, "303/1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        FontDict f(d.cos(), "Type1", c.base);
        complete(f);
        PDFFont font(ASAtomFromString("F1"), f.dict);
        ASSERT_TRUE(font.valid);
        AnyInfo info;
        // The set is given the temporary directory itself, and the files lie in its "fonts"
        // subfolder.
        ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(new ObjFontSet(
            nullptr, &info, dir.path().c_str(), MissingFonts::Reported, UnusableFonts::Reported));
        ObjFont* of = set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
        ASSERT_NE(of, nullptr);
        EXPECT_TRUE(of->outlinesOk()); // a missing program keeps the font usable, without glyphs
        EXPECT_EQ(codes(info), c.codes);
        const uint8_t a = 'A';
        ObjChar* glyph = of->getChar(&a, 1, ObjChar::Outline::AsDrawn);
        // A font without a program may answer with no character or with one that has no outline.
        // Either counts as having no glyphs.
        EXPECT_EQ(glyph != nullptr && glyph->outline() != nullptr, c.glyphs);
        // Without missing-font reports nothing is said.
        AnyInfo quiet;
        // A fresh object outside the set has loaded nothing yet, so it goes through the search
        // again. Passing the set lets it look in the same folder. Unusable-font reports stay on,
        // which shows that message 303 depends on the missing-font setting alone.
        ObjRef<ObjFont> again = ObjRef<ObjFont>::adopt(new ObjFont(&font));
        again->loadOutlines(set.get(), &quiet, MissingFonts::Silent, UnusableFonts::Reported);
        EXPECT_EQ(quiet.count(), 0);
    }
}

// Two ways to end without outlines that are told apart: a program that cannot be read makes
// loading fail, while a kind that is not supported only leaves a message.
TEST_F(ObjFontLoading, BrokenProgramsAndUnsupportedKinds) {
    TestDoc d;
    // An embedded Type 1 program that is no program: 304, outlines off.
    FontDict f(d.cos(), "Type1", "Broken");
    complete(f);
    // The declared lengths add up to 40 bytes of a 200 byte stream, and the stream holds nothing
    // but the letter x, so no part of it reads as a Type 1 program.
    CosObj attrs = dict(d.cos());
    CosDictPutKeyString(attrs, "Length1", integer(d.cos(), 20));
    CosDictPutKeyString(attrs, "Length2", integer(d.cos(), 20));
    CosDictPutKeyString(attrs, "Length3", integer(d.cos(), 0));
    CosDictPutKeyString(f.descriptor(), "FontFile", stream(d.cos(), std::string(200, 'x'), attrs));
    PDFFont broken(ASAtomFromString("F2"), f.dict);
    AnyInfo info;
    ObjRef<ObjFont> of = ObjRef<ObjFont>::adopt(new ObjFont(&broken));
    // The program is embedded, so no font set is needed and null is passed. The result is false
    // here, unlike for a font whose program is merely missing, which stays usable.
    EXPECT_FALSE(of->loadOutlines(nullptr, &info, MissingFonts::Reported, UnusableFonts::Reported));
    EXPECT_EQ(codes(info), "304/1 ");

    // MMType1 warns only with missing-font reports; other kinds are errors.
    FontDict mm(d.cos(), "MMType1", "Multi");
    complete(mm);
    PDFFont multi(ASAtomFromString("F3"), mm.dict);
    AnyInfo mmInfo, mmQuiet;
    ObjRef<ObjFont> m1 = ObjRef<ObjFont>::adopt(new ObjFont(&multi));
    // Loading succeeds in spite of the message: 305 is a warning for this kind.
    EXPECT_TRUE(
        m1->loadOutlines(nullptr, &mmInfo, MissingFonts::Reported, UnusableFonts::Reported));
    EXPECT_EQ(codes(mmInfo), "305/1 ");
    // A second object over the same PDFFont starts unloaded, so its silence comes from the changed
    // setting and not from work already done by the first.
    ObjRef<ObjFont> m2 = ObjRef<ObjFont>::adopt(new ObjFont(&multi));
    m2->loadOutlines(nullptr, &mmQuiet, MissingFonts::Silent, UnusableFonts::Reported);
    EXPECT_EQ(mmQuiet.count(), 0);
    // updateWidths of a font that is neither Type1 nor TrueType does nothing.
    EXPECT_FALSE(m1->updateWidths(128, 255));
}

// Sharing is tested with fonts that agree in resource name, base font and widths, so that only the
// embedded program can tell them apart.
TEST_F(ObjFontLoading, SetsShareFontObjectsOnlyForTheSameProgram) {
    TestDoc d;
    // The PDFFont ends with the call. What remains is the dictionary, owned by the document, with
    // the program embedded in it, and the fonts below are read from that.
    auto embedded = [&](const char* file) {
        FontDict f(d.cos(), "Type1", "Same");
        complete(f);
        PDFFont font(ASAtomFromString("F1"), f.dict);
        EXPECT_TRUE(font.embedFontFile(file));
        return f.dict;
    };
    CosObj a = embedded(kNimbus);
    CosObj b = embedded("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
    PDFFont fa(ASAtomFromString("F1"), a), fb(ASAtomFromString("F1"), b);
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, nullptr, nullptr, MissingFonts::Silent, UnusableFonts::Silent));
    ObjFont* oa = set->addFont(&fa, nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    ObjFont* ob = set->addFont(&fb, nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    EXPECT_NE(oa, ob); // equal names, different programs: two font objects
    // Another PDFFont over the first dictionary has its own address, so getting the first font
    // object back shows that the program is compared and not the pointer.
    PDFFont fa2(ASAtomFromString("F1"), a);
    EXPECT_EQ(set->addFont(&fa2, nullptr, MissingFonts::Silent, UnusableFonts::Silent),
              oa); // one program: shared
    // Three fonts were added and two objects remain, because the third addition found the first.
    EXPECT_EQ(set->count(), 2);
}

// Selected character map decisions for an embedded TrueType program, each checked by the glyph
// index that comes out.
TEST_F(ObjFontLoading, TrueTypeCharacterMapDecisions) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu))
        GTEST_SKIP();
    fptest::TempDir dir;
    // The script writes the font variants into the directory and prints a glyph name and its index
    // on each line. The expected indexes are read from there instead of being fixed here, since
    // they depend on the installed DejaVu.
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/cmap_variants.py").string(),
         dejavu, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::map<std::string, uint32_t> gid;
    std::istringstream in(made.out);
    std::string label;
    uint32_t value = 0;
    while (in >> label >> value)
        gid[label] = value;
    // This must come before the lookups below. Indexing the map with a name the script did not
    // print would insert 0, and a wrong glyph 0 could then pass as expected.
    ASSERT_EQ(gid.size(), 3u);
    struct Case {
        const char* file;
        bool symbolic;
        const char* encoding; // null: none; "Differences": 65 /Euro over WinAnsi
        uint32_t code;
        uint32_t expected; // glyph index; UINT32_MAX: the code itself
        const char* label;
    };
    const uint32_t A = gid["A"], euro = gid["Euro"], space = gid["space"];
    // In the Mac table case, code 0x80 is Euro in WinAnsi, and Euro is 219 in Mac Roman, so the
    // table is asked for 219 and not for 128. In the Differences case code 65 is named Euro, so
    // the expected glyph is Euro although 65 is the letter A in both tables.
    const Case cases[] = {
        {"unicode.ttf", false, "WinAnsiEncoding", 0x41, A, "Unicode table by WinAnsi"},
        {"unicode.ttf", false, "WinAnsiEncoding", 0x80, euro, "WinAnsi 128 is the Euro"},
        {"symbol.ttf", true, nullptr, 0x41, A, "symbolic (3,0) at F000 + code"},
        {"symbol.ttf", true, nullptr, 0x80, euro, "symbolic (3,0) high code"},
        {"mac.ttf", false, "WinAnsiEncoding", 0x41, A, "Mac table by WinAnsi"},
        {"mac.ttf", false, "WinAnsiEncoding", 0x80, euro, "WinAnsi 128 is Mac Roman 219"},
        {"mac.ttf", true, nullptr, 0x41, A, "symbolic with a Mac table"},
        {"both.ttf", false, "WinAnsiEncoding", 0x20, space, "space in both tables"},
        {"both.ttf", false, "Differences", 0x41, euro, "Differences name through Mac Roman"},
        {"none.ttf", true, nullptr, 0x41, 0x41, "no tables: the code itself"},
    };
    TestDoc d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontDict f(d.cos(), "TrueType", "CmapFont");
        // The null test comes first because a std::string cannot be built from a null pointer, and
        // two of the fonts below are tested without an encoding.
        const bool diff = c.encoding && std::string(c.encoding) == "Differences";
        complete(f, diff ? nullptr : c.encoding, c.symbolic ? 4 : 32);
        if (diff)
            f.put("Encoding",
                  diffEncoding(d.cos(), "WinAnsiEncoding", mixed(d.cos(), {65, "Euro"})));
        PDFFont font(ASAtomFromString("F1"), f.dict);
        // The program has to be in the descriptor before the font object loads its outlines.
        // Otherwise loading would look for a font file named CmapFont.
        ASSERT_TRUE(font.embedFontFile((dir / c.file).c_str()));
        AnyInfo info;
        ObjRef<ObjFont> of = ObjRef<ObjFont>::adopt(new ObjFont(&font));
        ASSERT_TRUE(
            of->loadOutlines(nullptr, &info, MissingFonts::Reported, UnusableFonts::Reported))
            << info.count();
        EXPECT_EQ(of->trueTypeGlyph(c.code), c.expected);
    }
}

// Every branch of the character map decision for a simple TrueType font: symbolic or not, by
// the encoding (WinAnsi, MacRoman, Differences, none), by the one table the program has (Mac
// byte, trimmed or segments, Windows byte, Unicode, symbol), for code 128: WinAnsi's Euro,
// Mac Roman's Adieresis (the Differences name it Adieresis too). Each table maps the two glyphs
// in its own code space; a table that cannot answer for the encoding gives glyph 0.
TEST_F(ObjFontLoading, TrueTypeCharacterMapMatrix) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu))
        GTEST_SKIP();
    fptest::TempDir dir;
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/cmap_variants.py").string(),
         dejavu, dir.path().string(), "matrix"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::map<std::string, uint32_t> gid;
    std::istringstream in(made.out);
    std::string label;
    uint32_t value = 0;
    while (in >> label >> value)
        gid[label] = value;
    // Both names must be there before they are looked up, or a missing one would silently become
    // glyph 0, which is itself an expected answer in the table below.
    ASSERT_EQ(gid.size(), 2u);
    const uint32_t E = gid["Euro"], A = gid["Adieresis"];
    // The values index the expected glyphs of a case and the encoding names in the loop, so the
    // order must be the same in all three places.
    enum Encoding { kWin, kMac, kDiff, kNone };
    struct Case {
        const char* file;
        // Expected glyph by encoding, not symbolic then symbolic.
        uint32_t plain[4];
        uint32_t symbolic[4];
    };
    // The symbolic Unicode row, worked through: with MacRoman, 128 is Adieresis, whose WinAnsi
    // code 196 is also its Unicode value, so the second question finds it. With WinAnsi, 128 is
    // Euro, whose WinAnsi code is 128 again; the table has Euro at U+20AC, so both questions fail
    // and the glyph is 0. Without an encoding there is no name to go by.
    const Case cases[] = {
        // Mac tables answer through Mac Roman codes: WinAnsi 128 is Mac Roman 219.
        {"macbyte.ttf", {E, A, A, A}, {A, A, A, A}},
        {"mactrim.ttf", {E, A, A, A}, {A, A, A, A}},
        {"macseg.ttf", {E, A, A, A}, {A, A, A, A}},
        // The Windows byte table serves WinAnsi only.
        {"winbyte.ttf", {E, 0, 0, 0}, {E, 0, 0, 0}},
        // Unicode by the encoding's meaning; a symbolic font asks for the code itself, then
        // for the WinAnsi code of its glyph name.
        {"unicode.ttf", {E, A, A, 0}, {0, A, A, 0}},
        // The symbol table at U+F000 + code serves symbolic fonts only.
        {"symbol.ttf", {0, 0, 0, 0}, {E, E, E, E}},
    };
    TestDoc d;
    for (const Case& c : cases) {
        // Six programs, two symbolic settings and four encodings make 48 fonts, all in one
        // document.
        for (int symbolic = 0; symbolic < 2; ++symbolic) {
            for (int e = kWin; e <= kNone; ++e) {
                SCOPED_TRACE(testing::Message()
                             << c.file << (symbolic ? " symbolic" : "") << " encoding " << e);
                FontDict f(d.cos(), "TrueType", "CmapFont");
                // Differences and no encoding both start without an Encoding entry. Only the
                // former gets one below.
                static const char* const names[] = {"WinAnsiEncoding", "MacRomanEncoding", nullptr,
                                                    nullptr};
                complete(f, names[e], symbolic ? 4 : 32);
                // No base encoding is given here, unlike in the test before, so the Differences
                // array alone names code 128.
                if (e == kDiff)
                    f.put("Encoding",
                          diffEncoding(d.cos(), nullptr, mixed(d.cos(), {128, "Adieresis"})));
                PDFFont font(ASAtomFromString("F1"), f.dict);
                ASSERT_TRUE(font.embedFontFile((dir / c.file).c_str()));
                AnyInfo info;
                ObjRef<ObjFont> of = ObjRef<ObjFont>::adopt(new ObjFont(&font));
                ASSERT_TRUE(of->loadOutlines(nullptr, &info, MissingFonts::Reported,
                                             UnusableFonts::Reported))
                    << codes(info);
                EXPECT_EQ(of->trueTypeGlyph(128), symbolic ? c.symbolic[e] : c.plain[e]);
            }
        }
    }
}

// Encoding of barcode text and the splitting of an encoded symbol into rows. Both change the bytes
// of a text's runs in place.
TEST_F(ObjFontLoading, BarcodeRuns) {
    EXPECT_EQ(dataMatrixSizeIndex(10), 0);
    EXPECT_EQ(dataMatrixSizeIndex(30), 11);
    EXPECT_EQ(dataMatrixSizeIndex(144), 23);
    // Only the base font name marks this as a 2 of 5 barcode font. The rest of the dictionary is
    // what the Helvetica tests use as well.
    LoadedType1 loaded("IDAutomationI25");
    ASSERT_TRUE(loaded.added());
    PDFFont& font = loaded.font;
    ObjRef<ObjFontSet>& set = loaded.set;
    PDFTextState s;
    // The size also sets the distance between rows, which is checked at the end of the test.
    s.setFont(12, &font);
    // Interleaved 2 of 5 with a letter: not encoded, the message appended.
    ObjRef<ObjText> bad = ObjRef<ObjText>::adopt(
        new ObjText(*set, reinterpret_cast<const uint8_t*>("12a4"), 4, s, ObjText::Glyphs::Loaded));
    // The result counts the runs that were encoded. A rejected run counts as 0 although its bytes
    // change, because the message is added to them.
    EXPECT_EQ(bad->encodeBarcodes(false), 0);
    ObjTextStr* run = static_cast<ObjTextStr*>(bad->strings().at(0));
    EXPECT_EQ(run->bytes, "12a4 (only digits allowed for 2/5 interleaved barcode)");
    // The glyphs were loaded for the old bytes, so they must not survive the change.
    EXPECT_FALSE(run->hasGlyphs);
    ObjRef<ObjText> good = ObjRef<ObjText>::adopt(
        new ObjText(*set, reinterpret_cast<const uint8_t*>("1234"), 4, s, ObjText::Glyphs::Loaded));
    EXPECT_EQ(good->encodeBarcodes(false), 1);
    // Only the change itself is checked here, not the encoded characters.
    EXPECT_NE(static_cast<ObjTextStr*>(good->strings().at(0))->bytes, "1234");
    // Rows of an encoded symbol: cut at control bytes, each further row a line down.
    ObjRef<ObjText> rows = ObjRef<ObjText>::adopt(new ObjText(
        *set, reinterpret_cast<const uint8_t*>("ab\r\ncd\ref"), 9, s, ObjText::Glyphs::Loaded));
    // The result is the number of texts added, not of rows: the first row stays in the original
    // text and two more are linked behind it. The carriage return and line feed after "ab" make
    // one cut and leave no empty row between them.
    EXPECT_EQ(rows->splitLines(), 2);
    ASSERT_NE(rows->next(), nullptr);
    ASSERT_NE(rows->next()->next(), nullptr);
    EXPECT_EQ(static_cast<ObjTextStr*>(rows->strings().at(0))->bytes, "ab");
    EXPECT_EQ(static_cast<ObjTextStr*>(rows->next()->strings().at(0))->bytes, "cd");
    EXPECT_EQ(static_cast<ObjTextStr*>(rows->next()->next()->strings().at(0))->bytes, "ef");
    // The first row starts at height 0, so the second lies one line of size 12 below it.
    EXPECT_NEAR(rows->next()->state.textMatrix[5], -12, 1e-9);
}

// The quick probes are compared with isNear over a random scene that mixes texts, boxes and
// triangles.
TEST_F(ObjFontLoading, TextNearProbesAnswerAsTheOutlinesDo) {
    // Words of several sizes among boxes and triangles of one item, the texts' sides falling
    // on either side of a micrometre: for every pair at every distance the probes of the two
    // give isNear's answer, either way round (a text asks a graphic to answer for it).
    LoadedType1 loaded("Helvetica");
    ASSERT_TRUE(loaded.added());
    PDFFont& font = loaded.font;
    ObjRef<ObjFontSet>& set = loaded.set;
    // The seed is fixed so that a failure can be repeated.
    std::mt19937 rng(161);
    std::uniform_int_distribution<int> step(0, 4000), size(40, 8000), kind(0, 2), points(6, 14);
    std::vector<ObjRef<ObjMask>> shapes;
    for (int i = 0; i < 48; ++i) {
        const double x = step(rng) * 2.25, y = step(rng) * 2.25;
        const double w = size(rng) * 1.25, h = size(rng) * 1.25;
        // Every even index is a text, 24 of the 48 shapes. The distribution yields only 0 to 2, so
        // the value 3 cannot come from it. Of the odd indexes, 0 makes a box and 1 or 2 a
        // triangle.
        const int k = i % 2 == 0 ? 3 : kind(rng);
        if (k == 3) {
            PDFTextState s;
            s.setFont(points(rng), &font);
            auto t = ObjRef<ObjText>::adopt(new ObjText(
                *set, reinterpret_cast<const uint8_t*>("word"), 4, s, ObjText::Glyphs::Loaded));
            t->updateBounds();
            // The text is laid out at its default place and then moved to the random position.
            t->transform(ObjTrfm(x, y), EmptyItems::Kept);
            shapes.push_back(t);
        } else if (k == 0) {
            shapes.push_back(
                ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(x, y, x + w, y + h))));
        } else {
            // Four points for a triangle: the last repeats the first and closes it.
            const double xs[] = {x, x + w, x + w / 2, x}, ys[] = {y, y, y + h, y};
            auto g = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
            // The temporary reference ends with this statement, so from here on the item list
            // alone keeps the path.
            g->items().Add(ObjRef<ObjPath>::adopt(new ObjPath(xs, ys, 4, {})).get());
            // The graphic was created empty, so its bounds have to be worked out once the path is
            // in it.
            g->updateBounds();
            shapes.push_back(g);
        }
    }
    const auto asked =
        graphicstest::expectProbesAnswerAsIsNear(shapes, {0.0, 0.5, 88.1939, 700.25, 2500.0});
    // Both kinds must occur often. If nearly all pairs were near, or nearly all far, agreement
    // with isNear would say little. The 48 shapes form 1128 distinct pairs, each asked about at
    // five distances.
    EXPECT_GT(asked.nearPairs, 500);
    EXPECT_GT(asked.farPairs, 500);
}

// Replacement is checked by the resulting bytes and by the count of placeholders filled in.
TEST_F(ObjFontLoading, PlaceholdersAreFilledInInTheFontsCodes) {
    LoadedType1 loaded("Helvetica");
    ASSERT_TRUE(loaded.added());
    PDFFont& font = loaded.font;
    ObjRef<ObjFontSet>& set = loaded.set;
    PDFTextState s;
    s.setFont(10, &font);
    // The expected bytes come from the same functions that the replacement is meant to use. The
    // cases therefore check how the placeholder is found and its numbers are read, not the digits
    // of the code itself.
    auto sheetCode = [](const char* value, int a, int sheet, int addend, bool flag) {
        ObjTextStr code{std::string_view(value)};
        code.makeSheetIdCode(a, sheet, addend, ObjTextStr::sheetIdFlagOf(flag),
                             ObjTextStr::SheetIdDigits::Five, ObjTextStr::SheetIdVariant::Plain);
        return code.bytes;
    };
    // The Code 128 form takes six digits where the 2 of 5 form takes five.
    auto details = [](const char* value, int a, int sheet, int addend, bool flag, bool c128) {
        ObjTextStr code{std::string_view(value)};
        code.makeSheetIdDetails(a, sheet, addend, ObjTextStr::sheetIdFlagOf(flag),
                                c128 ? ObjTextStr::SheetIdDigits::Six
                                     : ObjTextStr::SheetIdDigits::Five,
                                ObjTextStr::SheetIdVariant::Plain);
        return code.bytes;
    };
    std::string twelve, twelveDone;
    for (int i = 0; i < 12; ++i)
        twelve += "<$[V]>", twelveDone += "<ab>";
    // The four numbers in a sheet placeholder are the first argument, the sheet, the flag and the
    // addend, so flag and addend stand in the reverse order of the helpers' parameters. "3 -2 1 5"
    // with the default number 7 becomes 3, sheet 7, addend 5 and flag true. In the formatted
    // variable "$[Job:4]" the number limits the length: "0123456789" gives "0123".
    struct Case {
        const char* label;
        std::string text;
        std::u16string_view name;
        std::u16string_view value;
        int count;
        std::string want;
    } cases[] = {
        {"a variable and its formatted form, one pass each", "Job $[Job] and $[Job:4]", u"$[Job]",
         u"0123456789", 2, "Job 0123456789 and 0123"},
        {"twelve in the first pass end the passes", twelve + "$[V:1]", u"$[V]", u"ab", 12,
         twelveDone + "$[V:1]"},
        {"an unknown variable", "No $[Other] here", u"$[V]", u"x", 0, "No $[Other] here"},
        {"an empty value leaves the placeholder", "$[V]", u"$[V]", u"", 0, "$[V]"},
        {"sheet code, -2 standing for the default number", "$[DRUV:3 -2 1 0]", u"$[DRUV]", u"4711",
         1, sheetCode("4711", 3, 7, 0, true)},
        {"sheet code with two numbers only", "$[DRUV:3 4]", u"$[DRUV]", u"4711", 0, "$[DRUV:3 4]"},
        {"sheet code under the sheets' name", "$[ZIRA:3 -2 1 0]", u"$[ZIRA]", u"4711", 1,
         sheetCode("4711", 3, 7, 0, true)},
        {"the other name's text is not filled", "$[DRUV:3 4 1 0]", u"$[ZIRA]", u"4711", 0,
         "$[DRUV:3 4 1 0]"},
        {"sheet code not at the start", "x$[DRUV:3 4 1 0]", u"$[DRUV]", u"4711", 0,
         "x$[DRUV:3 4 1 0]"},
        {"details of the 2 of 5 form run to the end without a bracket",
         "Code: $[DRUVDetailsI25:3 -2 1 5", u"$[DRUVDetailsI25]", u"4711", 1,
         "Code: " + details("4711", 3, 7, 5, true, false)},
        {"details under the sheets' name", "$[ZIRADetailsI25:3 -2 1 5]", u"$[ZIRADetailsI25]",
         u"4711", 1, details("4711", 3, 7, 5, true, false)},
        {"every details placeholder of the Code 128 form",
         "$[DRUVDetailsC128:1 2 0 0] / $[DRUVDetailsC128:1 2 0 0]", u"$[DRUVDetailsC128]", u"42", 2,
         details("42", 1, 2, 0, false, true) + " / " + details("42", 1, 2, 0, false, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjRef<ObjText> text = ObjRef<ObjText>::adopt(
            new ObjText(*set, reinterpret_cast<const uint8_t*>(c.text.data()),
                        int32_t(c.text.size()), s, ObjText::Glyphs::Loaded));
        // The 7 is the default number that a sheet of -2 stands for. The other cases ignore it.
        EXPECT_EQ(text->replacePlaceholder(c.name, c.value, 7, ObjTextStr::SheetIdVariant::Plain),
                  c.count);
        auto* run = static_cast<ObjTextStr*>(text->strings().at(0));
        EXPECT_EQ(run->bytes, c.want);
        // Filling in changes the bytes, so the loaded glyphs no longer fit and are dropped.
        // Nothing is claimed about runs left as they were.
        if (c.count > 0) {
            EXPECT_FALSE(run->hasGlyphs);
        }
    }
    // No name visits nothing; a run without a font holds no placeholder it can fill in.
    ObjRef<ObjText> any = ObjRef<ObjText>::adopt(
        new ObjText(*set, reinterpret_cast<const uint8_t*>("$[V]"), 4, s, ObjText::Glyphs::Loaded));
    // The result -1 tells an empty name, where no run is looked at, from 0, where the runs were
    // searched and nothing was filled in.
    EXPECT_EQ(any->replacePlaceholder(u"", u"x", 0, ObjTextStr::SheetIdVariant::Plain), -1);
    // This run was made without a text state, so it has no font whose codes the value could be
    // written in.
    ObjTextStr bare{std::string_view("$[V]")};
    EXPECT_EQ(bare.replacePlaceholder(u"$[V]", u"x", 0, ObjTextStr::SheetIdVariant::Plain), 0);
}

// Growing text must move its start so that the aligned point stays where it was.
TEST_F(ObjFontLoading, AlignedTextKeepsItsAlignmentWhenAPlaceholderGrows) {
    LoadedType1 loaded("Helvetica"); // every width 600: 6 units per character at size 10
    ASSERT_TRUE(loaded.added());
    PDFFont& font = loaded.font;
    ObjRef<ObjFontSet>& set = loaded.set;
    PDFTextState s;
    s.setFont(10, &font);
    const double m[6] = {1, 0, 0, 1, 100, 50};
    s.setMatrix(m);
    // The placeholder is 24 units wide from 100 to 124 and the value 60. With flag 1 the middle
    // stays at 112, so the start is 112 - 30 = 82. With flag 2 the right end stays at 124, so the
    // start is 124 - 60 = 64. Flag 0 keeps the start, and 3 behaves like 1.
    struct Case {
        uint16_t flags;
        double start;
    } cases[] = {{0, 100}, {1, 82}, {2, 64}, {3, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ObjRef<ObjText> text = ObjRef<ObjText>::adopt(new ObjText(
            *set, reinterpret_cast<const uint8_t*>("$[V]"), 4, s, ObjText::Glyphs::Loaded));
        // The alignment has to be set before the replacement, which is when the start is moved.
        text->textFlags = c.flags;
        // Four characters become ten: 36 units wider.
        EXPECT_EQ(
            text->replacePlaceholder(u"$[V]", u"0123456789", 0, ObjTextStr::SheetIdVariant::Plain),
            1);
        EXPECT_NEAR(text->state.textMatrix[4], c.start, 1e-9);
        // The line matrix moves along with the text matrix, so both keep the same start.
        EXPECT_NEAR(text->state.lineMatrix[4], c.start, 1e-9);
    }
}

} // namespace

// The string checks a preflight runs against a font, on a Type 1 program made with t1utils
// (an "a" without contours, a clockwise "period", "B" renamed to a second "A"), a TrueType
// program with a Unicode table of A, B, Euro and space only, and a Type 3 font.
TEST_F(ObjFontLoading, StringChecksFindTheGlyphsThatFail) {
    // The script needs t1asm to assemble its program, so without it the whole test is skipped,
    // whereas a missing DejaVu costs only the TrueType cases.
    if (!fptest::haveProgram("t1asm"))
        GTEST_SKIP() << "t1utils not installed";
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    fptest::TempDir dir;
    fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/t1_variants.py").string(),
         kNimbus, dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const bool haveTrueType = fs::exists(dejavu);
    if (haveTrueType) {
        made = fptest::runProgram(
            {fptest::python3(), (fptest::sourceDir() / "tests/graphics/cmap_variants.py").string(),
             dejavu, dir.path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }
    TestDoc d;
    CosDoc c = d.cos();
    FontDict t1(c, "Type1", "Checks");
    // The encoding is left out here because the Differences put next name code 1 after a glyph the
    // program lacks and code 0xA0 uni00A0.
    complete(t1, nullptr);
    t1.put("Encoding",
           diffEncoding(c, "WinAnsiEncoding", mixed(c, {1, "nosuchglyph", 0xA0, "uni00A0"})));
    PDFFont type1(ASAtomFromString("F1"), t1.dict);
    ASSERT_TRUE(type1.embedFontFile((dir / "checks.pfb").c_str()));
    FontDict tt(c, "TrueType", "Checks");
    complete(tt);
    PDFFont trueType(ASAtomFromString("F2"), tt.dict);
    if (haveTrueType) {
        ASSERT_TRUE(trueType.embedFontFile((dir / "unicode.ttf").c_str()));
    }
    // Eight rows of one byte each, the left four pixels set and the right four clear. That is
    // exactly the data an 8 by 8 image with one bit per pixel needs in the mask procedure below.
    std::string rows;
    for (int i = 0; i < 8; ++i)
        rows += "\xf0";
    // In the cases below these glyphs answer to the codes A, B, C and D in this order. The empty
    // content of "blank" serves as a name without a procedure.
    PDFFont type3(ASAtomFromString("F3"),
                  graphicstest::type3Font(
                      c, 600,
                      {{"square", "600 0 0 0 500 500 d1 0 0 500 500 re f"},
                       {"blank", ""},
                       {"mask", "600 0 0 0 500 500 d1 500 0 0 500 0 0 cm BI /IM true /W 8 /H 8 "
                                "/BPC 1 ID " +
                                    rows + "\nEI"},
                       {"coloured", "600 0 0 0 500 500 d0 1 0 0 rg 0 0 500 500 re f"}}));
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, nullptr, nullptr, MissingFonts::Silent, UnusableFonts::Silent));
    ObjFont* f1 = set->addFont(&type1, nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    // A null font stands for the TrueType program that could not be made, and the loop passes over
    // its cases.
    ObjFont* f2 =
        haveTrueType ? set->addFont(&trueType, nullptr, MissingFonts::Silent, UnusableFonts::Silent)
                     : nullptr;
    ObjFont* f3 = set->addFont(&type3, nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    ASSERT_TRUE(f1 && f1->outlinesOk() && f3 && f3->outlinesOk());
    enum Check { kMissing, kEmpty, kBad, kMultiple, kBitmap };
    struct Case {
        ObjFont* font;
        Check check;
        const char* bytes;
        bool expected;
        const char* label;
    };
    // The same bytes are put to several checks because the answers must stay apart. Code 1 is a
    // missing glyph and draws the empty .notdef, so it counts as missing and as empty but not as
    // bad. "CA" is multiple because the program holds two glyphs named A, not because a letter
    // recurs in the string.
    const Case cases[] = {
        {f1, kMissing, "AC", false, "Type 1: glyphs in the program"},
        {f1, kMissing, "A\x01", true, "Type 1: a name the program lacks"},
        {f1, kMissing, "", false, "empty string"},
        {f1, kEmpty, "  ", false, "spaces"},
        {f1, kEmpty, "\xa0", false, "a no-break space named uni00A0"},
        {f1, kEmpty, "Aa", true, "an outline-less a"},
        {f1, kEmpty, "\x01", true, "the empty .notdef of a missing name"},
        {f1, kBad, "AC", false, "outer contours anticlockwise"},
        {f1, kBad, "A.", true, "a clockwise square"},
        {f1, kBad, "\x01", false, "a missing glyph is not a bad one"},
        {f1, kMultiple, "CA", true, "A defined twice"},
        {f1, kMultiple, "C.", false, "each once"},
        {f1, kBitmap, "A", false, "only Type 3 glyphs are images"},
        {f2, kMissing, "AB ", false, "TrueType: in the Unicode table"},
        {f2, kMissing, "AZ", true, "TrueType: Z has no entry"},
        {f2, kEmpty, "A ", false, "TrueType: space"},
        {f2, kMultiple, "A", false, "TrueType: no store"},
        {f3, kMissing, "AB", true, "Type 3: a name without a procedure"},
        {f3, kMissing, "AC", false, "Type 3: procedures"},
        {f3, kMissing, "A\x01", true, "Type 3: a code without a name"},
        {f3, kBitmap, "AB", false, "Type 3: outlines and an empty glyph"},
        {f3, kBitmap, "C", true, "Type 3: an image mask"},
        {f3, kBitmap, "D", true, "Type 3: a glyph that fails"},
        {f3, kEmpty, "B", false, "Type 3 is not asked about empty glyphs"},
        {f3, kBad, "A", false, "nor about orientation"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        if (!k.font)
            continue;
        const auto* b = reinterpret_cast<const uint8_t*>(k.bytes);
        // The length is taken up to the terminating zero, so a case cannot contain code 0, and the
        // empty string is passed with length 0.
        const int32_t n = int32_t(std::strlen(k.bytes));
        bool got = false;
        switch (k.check) {
        case kMissing:
            got = k.font->hasMissingGlyph(b, n);
            break;
        case kEmpty:
            got = k.font->hasEmptyNonSpaceGlyph(b, n);
            break;
        case kBad:
            got = k.font->hasBadGlyph(b, n);
            break;
        case kMultiple:
            got = k.font->hasMultipleGlyph(b, n);
            break;
        case kBitmap:
            got = k.font->hasBitmapGlyph(b, n);
            break;
        }
        EXPECT_EQ(got, k.expected);
    }
}

// Bare CFF programs whose charsets and encodings are the predefined Expert and ExpertSubset
// ones or their own (names from the String INDEX): each code reaches the glyph fontTools put
// under its name, told apart by width.
TEST_F(ObjFontLoading, CffCharsetsAndEncodingsNameTheGlyphs) {
    fptest::TempDir dir;
    // The script writes the three programs and prints file, glyph name and glyph index on each
    // line. No installed font is passed to it.
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/cff_variants.py").string(),
         dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::map<std::string, int> glyphOf; // "file name" → glyph index
    {
        std::istringstream in(made.out);
        std::string file, glyph;
        int index = 0;
        while (in >> file >> glyph >> index)
            glyphOf[file + " " + glyph] = index;
    }
    // A name printed twice for one file would collapse into one key, so the total also shows that
    // the names are distinct within each file.
    ASSERT_EQ(glyphOf.size(), 40u + 30u + 5u);
    struct Case {
        const char* file;
        uint8_t code;
        const char* name; // the glyph name of the code; the glyph is the charset's
    };
    // A code may have a name in the encoding that the charset lacks. For 0x61 the name is still
    // Asmall while the glyph is .notdef's.
    const Case cases[] = {
        {"expert.cff", 0x31, "oneoldstyle"}, {"expert.cff", 0x21, "exclamsmall"},
        {"expert.cff", 0x2c, "comma"},       {"expert.cff", 0x20, "space"},
        {"expert.cff", 0x61, "Asmall"}, // beyond the charset's 40 names: .notdef's glyph
        {"subset.cff", 0x2c, "comma"},       {"subset.cff", 0x2e, "period"},
        {"subset.cff", 0x41, "A"},           {"custom.cff", 65, "variantA"},
        {"custom.cff", 66, "variantB"},      {"custom.cff", 67, "variantC"},
        {"custom.cff", 68, ".notdef"},
    };
    TestDoc d;
    CosDoc c = d.cos();
    std::map<std::string, ObjRef<ObjFont>> fonts;
    // The font objects are built on pointers to these fonts and are used after the loop that
    // creates them. Holding each by unique_ptr keeps its address the same when the vector grows.
    std::vector<std::unique_ptr<PDFFont>> pdfFonts;
    for (const char* file : {"expert.cff", "subset.cff", "custom.cff"}) {
        FontDict f(c, "Type1", "Variant");
        // No encoding and the symbolic flag: the codes get their names from the program's own
        // encoding, which is what is under test.
        complete(f, nullptr, 4);
        CosObj attrs = dict(c);
        // In PDF this subtype tells that FontFile3 holds a bare CFF program.
        CosDictPutKeyString(attrs, "Subtype", name(c, "Type1C"));
        CosDictPutKeyString(f.descriptor(), "FontFile3",
                            stream(c, fptest::readFile(dir / file), attrs));
        pdfFonts.push_back(std::make_unique<PDFFont>(ASAtomFromString("F1"), f.dict));
        AnyInfo info;
        ObjRef<ObjFont> of = ObjRef<ObjFont>::adopt(new ObjFont(pdfFonts.back().get()));
        ASSERT_TRUE(
            of->loadOutlines(nullptr, &info, MissingFonts::Reported, UnusableFonts::Reported))
            << file << codes(info);
        fonts[file] = of;
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.file << " " << int(k.code));
        ObjFont& of = *fonts[k.file];
        EXPECT_STREQ(of.glyphName(k.code), k.name);
        const auto found = glyphOf.find(std::string(k.file) + " " + k.name);
        // A name the script did not list falls back to glyph 0, which is .notdef.
        const int glyph = found == glyphOf.end() ? 0 : found->second;
        ObjChar* ch = of.getChar(&k.code, 1, ObjChar::Outline::AsDrawn);
        ASSERT_NE(ch, nullptr);
        ASSERT_NE(ch->outline(), nullptr);
        ch->outline()->updateBounds();
        // The right edge identifies the glyph: glyph n reaches to 10 * (n + 1) glyph units, so
        // .notdef ends at 1000 hundredths and glyph 3 at 4000. Neighbours differ by 1000, far
        // beyond the tolerance of 1.
        const ObjRect* b = ch->outline()->bounds();
        ASSERT_NE(b, nullptr);
        // Outlines are in hundredths of a glyph unit.
        EXPECT_NEAR(b->x1, 100.0 * 10 * (glyph + 1), 1) << "glyph " << glyph;
    }
    // Names of the predefined charsets find their charstrings in the store.
    for (const auto& [key, glyph] : glyphOf) {
        // The key is cut at its first space, which undoes the joining above. Neither the file
        // names nor the glyph names contain one, since both were read as single words.
        const std::string file = key.substr(0, key.find(' ')),
                          glyphName = key.substr(key.find(' ') + 1);
        SCOPED_TRACE(key);
        const uint8_t* data = nullptr;
        // The result must be positive for each listed glyph, also for those that no code in the
        // cases reaches.
        EXPECT_GT(fonts[file]->store()->findByName(glyphName.c_str(), int32_t(glyphName.size()),
                                                   &data, nullptr),
                  0);
    }
}
