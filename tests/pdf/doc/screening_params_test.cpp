/*
 * Checks how screening settings are stored, compared, turned into halftones and applied to pages.
 * A ScreeningParams holds the settings of a screen and an SColTable the inks with their angles;
 * setDefault fills both together, and createHalftone combines them into a halftone with one
 * component per ink. The page tests pass six parallel slots of settings and tables to
 * applyScreening, then look for the result in the JSON that qpdf makes of the saved copy.
 * Rendering before and after shows that the painted result stays the same.
 */
#include "pdf/doc/screening_params.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

// adopt takes over the reference that the new object starts with, so the file is freed with the
// last ObjRef.
ObjRef<ConfigFile> newConfig() {
    return ObjRef<ConfigFile>::adopt(new ConfigFile());
}

// Returns -1 if the halftone has no component for the ink. Zero could not serve for that, since it
// is a real angle, the one of Yellow. The component is owned by the caller and is released here.
double componentAngle(PDFHalftone& halftone, const char* ink) {
    std::unique_ptr<PDFHalftone> c(halftone.getComponent(ASAtomFromString(ink)));
    return c ? c->getAngle() : -1;
}

// Gives the description text of one component, or an empty string if the ink has none, so a search
// in the result simply fails in that case.
std::string componentText(PDFHalftone& halftone, const char* ink) {
    std::unique_ptr<PDFHalftone> c(halftone.getComponent(ASAtomFromString(ink)));
    char text[PDFHalftone::kDescriptionSize] = "";
    if (c)
        c->getHalftoneName(text, sizeof text);
    return text;
}

// Counts the occurrences of the text.
int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ScreeningParams, KeyFileRoundTripAndVersion) {
    const ScreeningParams written(ScreeningParams::Modulation::FM, "Velour Stochastic", "KVX_Round",
                                  48, 120, 21, 3);
    ObjRef<ConfigFile> cfg = newConfig();
    EXPECT_TRUE(written.write(*cfg));
    // Starts as false, while accepted in the loop below starts as true. In both places the
    // constructor must set the flag itself for the check to pass.
    bool ok = false;
    const ScreeningParams read(*cfg, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(read == written);
    EXPECT_EQ(std::string(read.system()), "Velour Stochastic");

    struct Case {
        const char* name;
        const char* version; // null: key missing
    };
    const Case refused[] = {{"version 2", "2"}, {"no version", nullptr}, {"not a number", "x"}};
    for (const Case& k : refused) {
        SCOPED_TRACE(k.name);
        ObjRef<ConfigFile> other = newConfig();
        // A complete, valid set is written first and then just the version is changed or removed,
        // so the refusal can have no other cause.
        written.write(*other);
        if (k.version)
            other->SetString("SCR_VERS", k.version);
        else
            other->Remove("SCR_VERS");
        bool accepted = true;
        const ScreeningParams r(*other, &accepted);
        EXPECT_FALSE(accepted);
        // A refused file leaves the object empty: the texts are null and the numbers zero,
        // although the other keys were present and readable.
        EXPECT_EQ(r.system(), nullptr);
        EXPECT_EQ(r.linesPerInch(), 0);
    }
}

TEST(ScreeningParams, TextsAndEquality) {
    ScreeningParams p(ScreeningParams::Modulation::AM, "A", "B", 1, 2, 3, 4);
    p.set(ScreeningParams::Modulation::FM, nullptr, "C", 1, 2, 3, 4);
    EXPECT_STREQ(p.system(), "A") << "a null text keeps the old one";
    EXPECT_STREQ(p.spotFunction(), "C");
    ScreeningParams copy(p);
    EXPECT_TRUE(copy == p);
    copy.set(ScreeningParams::Modulation::FM, "A", "c", 1, 2, 3, 4);
    EXPECT_FALSE(copy == p) << "texts compare byte for byte";
    // Sets the spot function back to the matching "C", so the last number, 5 against 4, is the one
    // difference left.
    copy.set(ScreeningParams::Modulation::FM, "A", "C", 1, 2, 3, 5);
    EXPECT_FALSE(copy == p);
}

TEST(ScreeningParams, DefaultsAndTheirTest) {
    ScreeningParams p;
    SColTable table;
    // Gold is put in first to show that setDefault replaces the contents of the table: the count
    // of 5 below leaves no room for it.
    table.add(std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0));
    p.setDefault(table);
    ASSERT_EQ(table.getCount(), 5) << "the four process inks and Default";
    EXPECT_STREQ(table.at(4)->getName(), "Default");
    EXPECT_STREQ(table.at(4)->getAlias(), "Magenta");
    EXPECT_TRUE(p.isDefault(table));
    SColTable empty;
    // A table without inks passes as well, as it holds nothing that departs from the default.
    EXPECT_TRUE(p.isDefault(empty));

    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing and work
        // on the table and settings passed in. They may dereference the result of find, since
        // setDefault has put the inks there before the change runs.
        void (*change)(SColTable&, ScreeningParams&);
    };
    // Each entry makes one departure from the default, and each alone must make isDefault fail.
    // The angle 105 is the one a halftone gets for Cyan, but the table keeps another value by
    // default, so entering 105 there counts as a change.
    const Case cases[] = {
        {"Cyan at 15",
         [](SColTable& t, ScreeningParams&) { ScreeningParams::setInkAngle(*t.find("Cyan"), 15); }},
        {"Cyan at the halftone angle 105",
         [](SColTable& t, ScreeningParams&) {
             ScreeningParams::setInkAngle(*t.find("Cyan"), 105);
         }},
        {"Default taking Black",
         [](SColTable& t, ScreeningParams&) { t.find("Default")->setAlias("Black"); }},
        {"a spot ink with its own screen",
         [](SColTable& t, ScreeningParams&) {
             t.add(std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0));
         }},
        {"FM",
         [](SColTable&, ScreeningParams& q) {
             q.set(ScreeningParams::Modulation::FM, nullptr, nullptr, 60, 150, 0, 25);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SColTable t;
        ScreeningParams q;
        q.setDefault(t);
        k.change(t, q);
        EXPECT_FALSE(q.isDefault(t));
    }
    SColTable t;
    ScreeningParams q;
    q.setDefault(t);
    auto gold = std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0);
    // The alias is what separates this from the failing spot ink above: Gold now refers to the
    // Default entry and brings no screen of its own.
    gold->setAlias("Default");
    t.add(std::move(gold));
    EXPECT_TRUE(q.isDefault(t)) << "a spot ink taking the default screen passes";
}

TEST(ScreeningParams, HalftonesTakeTheProcessAnglesNotTheTables) {
    TestDoc doc(1);
    ScreeningParams p;
    SColTable table;
    p.setDefault(table);
    auto gold = std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0);
    // A spot ink has no fixed process angle, so the 22.5 set here has to appear in the halftone
    // unchanged.
    ScreeningParams::setInkAngle(*gold, 22.5);
    table.add(std::move(gold));
    auto ignored = std::make_unique<SColor>("Varnish", 0, 0, nullptr, -1.0);
    // An ink with this output setting stays in the table but must get no component, which
    // componentAngle reports as -1.
    ignored->setOutput(kOutputIgnore);
    table.add(std::move(ignored));
    std::unique_ptr<PDFHalftone> ht = p.createHalftone(doc.cos(), &table);
    ASSERT_TRUE(ht);
    // Type 5 is the PDF halftone that collects separate halftones by colorant name, with a Default
    // entry for colorants not named.
    EXPECT_EQ(ht->getHalftoneType(), 5);
    EXPECT_TRUE(ht->hasScreenInfo());
    const struct {
        const char* ink;
        double angle;
    } angles[] = {{"Cyan", 105}, {"Magenta", 165}, {"Yellow", 0}, {"Black", 45}, {"Gold", 22.5}};
    for (const auto& a : angles) {
        SCOPED_TRACE(a.ink);
        EXPECT_NEAR(componentAngle(*ht, a.ink), a.angle, 0.001);
        EXPECT_NE(componentText(*ht, a.ink).find(std::string("ScreenColor=\"") + a.ink + "\""),
                  std::string::npos);
    }
    EXPECT_LT(componentAngle(*ht, "Varnish"), 0) << "ignored inks get no screen";
    EXPECT_NEAR(componentAngle(*ht, "Default"), 165, 0.001) << "Default takes Magenta's screen";
    EXPECT_NE(componentText(*ht, "Default").find("ScreenColor=\"Magenta\""), std::string::npos);

    EXPECT_TRUE(p.matchesHalftone(*ht, &table));
    // Without a table the inks are not compared, so the added Gold component does not matter.
    EXPECT_TRUE(p.matchesHalftone(*ht, nullptr));
    ScreeningParams lpcm(p);
    lpcm.set(ScreeningParams::Modulation::AM, nullptr, nullptr, 48, 150, 0, 25);
    EXPECT_TRUE(lpcm.matchesHalftone(*ht, &table)) << "FreqLPCM is not compared";
    ScreeningParams lpi(p);
    // Changes the lines per inch from 150 to 133 and leaves the lines per centimetre at 60, the
    // reverse of the lpcm case, so this value is shown to be compared.
    lpi.set(ScreeningParams::Modulation::AM, nullptr, nullptr, 60, 133, 0, 25);
    EXPECT_FALSE(lpi.matchesHalftone(*ht, &table));
    SColTable fewer;
    fewer.addProcessColors();
    EXPECT_FALSE(p.matchesHalftone(*ht, &fewer)) << "components without table inks";

    // Without a table: Default takes Black's screen, the process inks their own.
    std::unique_ptr<PDFHalftone> plain = p.createHalftone(doc.cos(), nullptr);
    // The same Default gets 165 above through its alias in the table, Magenta, and 45 here, where
    // there is no table to name another ink.
    EXPECT_NEAR(componentAngle(*plain, "Default"), 45, 0.001);
    EXPECT_NEAR(componentAngle(*plain, "Cyan"), 105, 0.001);
}

TEST(ScreeningParams, AppliedToPagesAndReadBack) {
    fptest::TempDir dir;
    {
        TestDoc doc(2);
        // Both pages paint a filled rectangle and an inline image, two kinds of objects. The image
        // is 2 by 2 with 8-bit gray, so exactly four data bytes stand between ID and EI.
        for (int i = 0; i < 2; ++i)
            setContents(
                doc, i,
                "0 0 0 1 k 100 100 200 200 re f\n"
                "q 100 0 0 100 300 400 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x10\x80\xC0\xFF EI Q\n");
        doc.save(dir / "in.pdf");
    }
    ToolOnFile t(dir / "in.pdf");
    ScreeningParams am;
    SColTable table;
    am.setDefault(table);
    ScreeningParams fm(ScreeningParams::Modulation::FM, "Velour Stochastic", "KVX_Round", 0, 0, 21,
                       0);
    // Slots 0 and 1 share the same settings and table, so the second needs no halftone of its own
    // and falls back to the first. Slot 4 has different settings and no table. The empty slots are
    // null in both arrays.
    const ScreeningParams* params[6] = {&am, &am, nullptr, nullptr, &fm, nullptr};
    const SColTable* tables[6] = {&table, &table, nullptr, nullptr, nullptr, nullptr};
    // The range 0 to 1 includes both ends, as the later counts of 2, one per page, show.
    const int screened = t.tool->applyScreening(0, 1, params, tables, nullptr, nullptr);
    EXPECT_EQ(screened, 4) << messages(t.info);
    EXPECT_EQ(t.info.count(), 0) << messages(t.info);
    saveCopy(*t.tool, dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");

    const std::string json = qpdfJson(dir / "out.pdf");
    ASSERT_FALSE(json.empty());
    EXPECT_GE(occurrences(json, "\"/HalftoneType\": 5"), 2) << "the default and the graphic set";
    // The description is a PDF string with quotes in it. JSON puts a backslash before each of
    // them, so the needle has to contain backslash and quote.
    EXPECT_NE(json.find("Type=\\\"FM\\\""), std::string::npos);
    EXPECT_NE(json.find("SpotSize=\\\"21\\\""), std::string::npos);
    EXPECT_EQ(occurrences(json, "\"/Screening\""), 2);
    EXPECT_EQ(occurrences(json, "\"/Image\""), 0) << "the image group fell back to the default";
    EXPECT_EQ(occurrences(json, "\"/Graphic\""), 2);
    EXPECT_EQ(occurrences(json, "\"/Angles\""), 2) << "the AM default group only";
    EXPECT_EQ(occurrences(json, "\"/Size\": 21"), 2) << "the FM group only";
    EXPECT_NE(json.find("\"/Version\": \"u:21.00.018\""), std::string::npos);

    // Ghostscript renders the screened page as the original.
    for (int page = 1; page <= 2; ++page) {
        const Gray before = renderGray(dir / "in.pdf", page, 36);
        const Gray after = renderGray(dir / "out.pdf", page, 36);
        ASSERT_EQ(before.pixels.size(), after.pixels.size());
        // Halftone data must not alter the painted colours, so the two renderings are compared
        // pixel by pixel, with no tolerance.
        EXPECT_EQ(before.pixels, after.pixels);
    }
    // PDFSTOPONERROR turns a PDF error into a failed run instead of a repaired page. The %d in the
    // output name gives one file per page, so the existence of gs2.pgm shows that the second page
    // was reached.
    auto gs = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw",
                                  "-r36", "-dPDFSTOPONERROR",
                                  "-sOutputFile=" + (dir / "gs%d.pgm").string(),
                                  (dir / "out.pdf").string()});
    EXPECT_EQ(gs.exitCode, 0) << gs.out;
    EXPECT_TRUE(fs::exists(dir / "gs2.pgm"));

    // A second run replaces the first: one set of descriptions per page.
    const ScreeningParams* only[6] = {&fm, nullptr, nullptr, nullptr, nullptr, nullptr};
    const SColTable* none[6] = {};
    t.tool->applyScreening(0, 1, only, none, nullptr, nullptr);
    saveCopy(*t.tool, dir / "again.pdf");
    const std::string again = qpdfJson(dir / "again.pdf");
    EXPECT_EQ(occurrences(again, "\"/Graphic\""), 0);
    EXPECT_EQ(occurrences(again, "\"/Angles\""), 0);
    EXPECT_EQ(checkAll(dir / "again.pdf"), "");
}

TEST(ScreeningParams, APageThatDoesNotParseStopsTheRun) {
    fptest::TempDir dir;
    {
        TestDoc doc(2);
        // The content breaks off inside an open array, after a font name missing from the
        // resources and a cm with seven operands instead of six. The second page is valid, so if
        // it is left untouched, the cause is the stop and not its own content.
        setContents(doc, 0,
                    "0 g 10 10 50 50 re f /NoSuchFont 12 Tf BT (x) Tj ET 1 2 3 4 5 6 7 cm [\n");
        setContents(doc, 1, "0 g 10 10 50 50 re f\n");
        doc.save(dir / "in.pdf");
    }
    ToolOnFile t(dir / "in.pdf");
    ScreeningParams am;
    SColTable table;
    am.setDefault(table);
    const ScreeningParams* params[6] = {&am, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The remaining five slots are set to null by the initializer.
    const SColTable* tables[6] = {&table};
    t.tool->applyScreening(0, 1, params, tables, nullptr, nullptr);
    EXPECT_TRUE(t.info.hasErrors());
    EXPECT_EQ(codes(t.info).front(), 200) << messages(t.info);
    // The broken page stays as it was, and the run stopped before the next page.
    PageHolder first(t.tool->getPDDoc(), 0);
    EXPECT_NE(contentText(first.obj()).find("/NoSuchFont"), std::string::npos);
    PageHolder second(t.tool->getPDDoc(), 1);
    // The key is absent from the second page, and a lookup of an absent key gives the null object,
    // so this shows that the page was not processed.
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(second.obj(), "KRVS_Tools")), CosNull);
}
