#include "pdf/cos/pdf_halftone.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

ASAtom A(const char* text) {
    return ASAtomFromString(text);
}

std::string description(PDFHalftone& h) {
    char buffer[PDFHalftone::kDescriptionSize];
    const int n = h.getHalftoneName(buffer, sizeof buffer);
    return std::string(buffer, n);
}

CosObj halftoneDict(CosDoc c, int type, bool indirect = true) {
    CosObj d = CosNewDict(c, indirect, 4);
    CosDictPutKeyString(d, "Type", name(c, "Halftone"));
    CosDictPutKeyString(d, "HalftoneType", integer(c, type));
    if (type == 1) {
        CosDictPutKeyString(d, "Frequency", integer(c, 100));
        CosDictPutKeyString(d, "Angle", integer(c, 45));
        CosDictPutKeyString(d, "SpotFunction", name(c, "Round"));
    }
    return d;
}

struct PageHold {
    PageHold(PDDoc doc, int n) : p(PDDocAcquirePage(doc, n)) {}
    ~PageHold() { PDPageRelease(p); }
    PDPage p;
};

} // namespace

TEST(PDFHalftone, TypeOneScreensCarryTheirDescription) {
    TestDoc d;
    PDFHalftone h(d.cos(), "S1", "Round", "Cyan", 37.5, 150, 0, 2);
    CosObj o = h.object();
    EXPECT_TRUE(CosObjIsIndirect(o));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(o, "Type")), A("Halftone"));
    EXPECT_EQ(h.getHalftoneType(), 1);
    EXPECT_DOUBLE_EQ(h.getAngle(), 37.5);
    EXPECT_DOUBLE_EQ(h.getFrequency(), 150);
    EXPECT_EQ(h.getSpotFunctionName(), A("SimpleDot"));
    EXPECT_EQ(description(h),
              "KRVS: ScreenSystem=\"S1\" SpotFunction=\"Round\" ScreenColor=\"Cyan\" "
              "Frequency=\"150\" MinDot=\"2\"");
    EXPECT_TRUE(h.hasScreenInfo());

    PDFHalftone zero(d.cos(), "S1", "Round", nullptr, -15, 0, 3, 0);
    EXPECT_DOUBLE_EQ(zero.getAngle(), 0);
    EXPECT_DOUBLE_EQ(zero.getFrequency(), 60);
    EXPECT_EQ(description(zero), "KRVS: ScreenSystem=\"S1\" SpotFunction=\"Round\" SpotSize=\"3\"");
    EXPECT_EQ(getScreenFrequency(description(zero).c_str()), 0);
}

TEST(PDFHalftone, SpotFunctionNamesFollowTheText) {
    const struct {
        const char* text;
        const char* shape;
    } cases[] = {
        {"Elliptical", "Ellipse"},
        {"Euclidean Elliptical Dot", "Ellipse"},
        {"Round-Square", "CosineDot"},
        {"round-square", "SimpleDot"},
        {"ROUND-SQUARE", "SimpleDot"},
        {"Round", "SimpleDot"},
        {"", "SimpleDot"},
        // Shapes named as PDF's own spot functions are those functions.
        {"Ellipse", "Ellipse"},
        {"Square", "Square"},
        {"Line", "Line"},
        {"Diamond", "Diamond"},
        {"square", "SimpleDot"},
        {"Stochastic", "SimpleDot"},
        {"KVX_MultiDot_24x24_B", "SimpleDot"},
    };
    TestDoc d;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.text);
        PDFHalftone h(d.cos(), "S", cs.text, nullptr, 15, 120, 0, 0);
        EXPECT_EQ(h.getSpotFunctionName(), A(cs.shape));
    }
}

TEST(PDFHalftone, DescriptionsAreWrittenAndReadFieldByField) {
    char buffer[480];
    const int n =
        formatScreenInfo(buffer, sizeof buffer, "AM", "Sys", "Round", nullptr, 175, 69, 20, 3);
    EXPECT_EQ(std::string(buffer),
              "KRVS: ScreenSystem=\"Sys\" SpotFunction=\"Round\" Type=\"AM\" "
              "Frequency=\"175\" FreqLPCM=\"69\" SpotSize=\"20\" MinDot=\"3\"");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    char v[64];
    EXPECT_EQ(getScreenSystem(buffer, v, sizeof v), 3);
    EXPECT_STREQ(v, "Sys");
    EXPECT_EQ(getScreenSpotFunction(buffer, v, sizeof v), 5);
    EXPECT_STREQ(v, "Round");
    EXPECT_EQ(getScreenType(buffer, v, sizeof v), 2);
    EXPECT_STREQ(v, "AM");
    EXPECT_EQ(getScreenColor(buffer, v, sizeof v), 0);
    EXPECT_STREQ(v, "");
    EXPECT_EQ(getScreenFrequency(buffer), 175);
    EXPECT_EQ(getScreenFreqLPCM(buffer), 69);
    EXPECT_EQ(getScreenSpotSize(buffer), 20);
    EXPECT_EQ(getScreenMinDot(buffer), 3);
    EXPECT_EQ(getScreenFrequency("KRVS: Frequency=\"high\""), 0);
    EXPECT_EQ(getScreenFrequency("KRVS: Frequency=\" -12x\""), -12);
    // A value running to the end of the text; a value cut to the buffer.
    EXPECT_EQ(getScreenSystem("KRVS: ScreenSystem=\"Open", v, sizeof v), 4);
    char small[4];
    EXPECT_EQ(getScreenSystem(buffer, small, sizeof small), 3);
    EXPECT_STREQ(small, "Sys");
    EXPECT_EQ(getScreenSpotFunction(buffer, small, sizeof small), 3);
    EXPECT_STREQ(small, "Rou");
}

TEST(PDFHalftone, LongDescriptionsDropWholeFields) {
    const std::string longSystem(300, 's');
    const std::string longSpot(100, 'p');
    char buffer[480];
    const int n = formatScreenInfo(buffer, sizeof buffer, nullptr, longSystem.c_str(),
                                   longSpot.c_str(), "Cyan", 150, 0, 0, 5);
    EXPECT_LT(n, 480);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    char v[400];
    EXPECT_EQ(getScreenSystem(buffer, v, sizeof v), 300);
    EXPECT_EQ(getScreenSpotFunction(buffer, v, sizeof v), 100);
    // The colour and frequency fit; the minimum dot no longer does.
    EXPECT_EQ(getScreenColor(buffer, v, sizeof v), 4);
    EXPECT_EQ(getScreenFrequency(buffer), 150);
    EXPECT_EQ(getScreenMinDot(buffer), 0);
    // What did not fit whole is left out, never cut inside its quotes.
    EXPECT_EQ(std::string(buffer).back(), '"');
    TestDoc d;
    const std::string huge(2000, 'x');
    PDFHalftone h(d.cos(), huge.c_str(), huge.c_str(), huge.c_str(), 45, 100, 0, 0);
    EXPECT_EQ(description(h), "KRVS:");
    char tiny[3];
    EXPECT_EQ(formatScreenInfo(tiny, sizeof tiny, nullptr, "a", "b", nullptr, 0, 0, 0, 0), 0);
    EXPECT_STREQ(tiny, "");
}

TEST(PDFHalftone, ScreenInfoNeedsThePrefix) {
    TestDoc d;
    PDFHalftone h(A("Cyan"), halftoneDict(d.cos(), 1));
    EXPECT_FALSE(h.hasScreenInfo());
    h.setHalftoneName("KRVS", 4);
    EXPECT_FALSE(h.hasScreenInfo());
    h.setHalftoneName("ABCD: x", 7);
    EXPECT_FALSE(h.hasScreenInfo());
    h.setHalftoneName("KRVS:", 5);
    EXPECT_TRUE(h.hasScreenInfo());
    CosDictPutKeyString(h.object(), "HalftoneName", name(d.cos(), "KRVS:Name"));
    char buffer[16] = "x";
    EXPECT_EQ(h.getHalftoneName(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(h.hasScreenInfo());
    EXPECT_EQ(h.getSpotFunctionName(), A("Round"));
    CosDictPutKeyString(h.object(), "SpotFunction", numbers(d.cos(), {1}));
    EXPECT_EQ(h.getSpotFunctionName(), ASAtomNull);
}

TEST(PDFHalftone, TypeFiveSetsHoldOneScreenPerColorant) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFHalftone def(c, "S", "Round", nullptr, 45, 150, 0, 0);
    PDFHalftone cyan(c, "S", "Round", "Cyan", 15, 150, 0, 0);
    PDFHalftone set(c, &def);
    EXPECT_EQ(set.getHalftoneType(), 5);
    set.setComponent(A("Cyan"), &cyan);
    std::unique_ptr<PDFHalftone> got(set.getComponent(A("Cyan")));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name(), A("Cyan"));
    EXPECT_TRUE(pdfObjEqual(got->object(), cyan.object()));
    EXPECT_EQ(set.getComponent(A("Magenta")), nullptr);
    char buffer[480];
    const int n =
        formatScreenInfo(buffer, sizeof buffer, "AM", "S", "Round", nullptr, 150, 59, 0, 0);
    set.setHalftoneName(buffer, n);
    EXPECT_TRUE(set.hasScreenInfo());

    PDFObjSet components(A("Halftone"), 4);
    EXPECT_EQ(set.collectComponents(components), 2);
    std::vector<ASAtom> names;
    for (int i = 0; i < components.count(); ++i)
        names.push_back(components.at(i)->name());
    EXPECT_NE(std::find(names.begin(), names.end(), A("Default")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), A("Cyan")), names.end());
    // Again: nothing new.
    EXPECT_EQ(set.collectComponents(components), 0);
    // A type-1 halftone has no components.
    EXPECT_EQ(cyan.collectComponents(components), 0);

    set.setComponent(A("Cyan"), nullptr);
    EXPECT_FALSE(CosDictKnown(set.object(), A("Cyan")));

    CosObj gs = set.newExtGState(CosStorage::Indirect);
    EXPECT_TRUE(CosObjIsIndirect(gs));
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(gs, "Type")), A("ExtGState"));
    EXPECT_TRUE(extGStateHasHalftone(gs));
    CosObj plain = CosNewDict(c, false, 1);
    CosDictPutKeyString(plain, "HT", name(c, "Default"));
    EXPECT_FALSE(extGStateHasHalftone(plain));
}

TEST(PDFHalftone, RemappingMovesSpotScreensAndKeepsProcessScreens) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj set = halftoneDict(c, 5);
    CosObj cyan = halftoneDict(c, 1), spot1 = halftoneDict(c, 1), spot3 = halftoneDict(c, 1);
    CosDictPutKeyString(set, "Default", halftoneDict(c, 1));
    CosDictPutKeyString(set, "Cyan", cyan);
    CosDictPutKeyString(set, "Spot1", spot1);
    CosDictPutKeyString(set, "Spot3", spot3);
    PDFHalftone h(ASAtomNull, set);
    const ASAtom sources[] = {A("Cyan"),    A("Spot1"),   A("Spot3"),
                              A("Default"), A("Missing"), A("Cyan")};
    const ASAtom targets[] = {A("None"), A("Spot2"), A("KRVSNoneKO"),
                              A("Gold"), A("Gold"),  A("Orange")};
    EXPECT_EQ(h.remapColorants(6, sources, targets), 4);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(set, "Cyan"), cyan));
    EXPECT_FALSE(CosDictKnown(set, A("Spot1")));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(set, "Spot2"), spot1));
    EXPECT_FALSE(CosDictKnown(set, A("Spot3")));
    EXPECT_FALSE(CosDictKnown(set, A("Gold")));
    EXPECT_TRUE(pdfObjEqual(CosDictGetKeyString(set, "Orange"), cyan));
    PDFHalftone one(ASAtomNull, cyan);
    EXPECT_EQ(one.remapColorants(1, sources, targets), 0);
}

TEST(PDFHalftone, TransferFunctionsAreFoundAndRemoved) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj plain = halftoneDict(c, 1);
    PDFHalftone h(ASAtomNull, plain);
    EXPECT_FALSE(h.hasTransferFunction());
    CosDictPutKeyString(plain, "TransferFunction", name(c, "Identity"));
    EXPECT_FALSE(h.hasTransferFunction());
    CosDictPutKeyString(plain, "TransferFunction", name(c, "Default"));
    EXPECT_FALSE(h.hasTransferFunction());
    CosDictPutKeyString(plain, "TransferFunction", name(c, "Other"));
    EXPECT_TRUE(h.hasTransferFunction());

    CosObj carrier = halftoneDict(c, 5);
    CosObj comp = halftoneDict(c, 1);
    CosObj fn = CosNewDict(c, false, 4);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosDictPutKeyString(comp, "TransferFunction", fn);
    CosDictPutKeyString(carrier, "Default", comp);
    CosDictPutKeyString(carrier, "HalftoneName", CosNewString(c, false, "KRVSTransfer", 12));
    PDFHalftone t(ASAtomNull, carrier);
    EXPECT_TRUE(t.hasTransferFunction());
    EXPECT_TRUE(t.removeTransferFunctions());
    EXPECT_FALSE(t.hasTransferFunction());
    EXPECT_FALSE(CosDictKnown(comp, A("TransferFunction")));

    CosDictPutKeyString(comp, "TransferFunction", fn);
    CosDictPutKeyString(carrier, "Black", halftoneDict(c, 1));
    EXPECT_FALSE(t.removeTransferFunctions());
    EXPECT_FALSE(t.hasTransferFunction());
}

TEST(PDFHalftone, CyclesEndWithoutHanging) {
    TestDoc d;
    CosDoc c = d.cos();
    // A type-5 halftone whose component is a type-5 halftone leading back to the first.
    CosObj a = halftoneDict(c, 5), b = halftoneDict(c, 5);
    CosDictPutKeyString(a, "Default", b);
    CosDictPutKeyString(b, "Default", a);
    CosDictPutKeyString(b, "Cyan", a);
    CosDictPutKeyString(a, "HalftoneName", CosNewString(c, false, "KRVSTransfer", 12));
    PDFHalftone h(ASAtomNull, a);
    EXPECT_FALSE(h.hasTransferFunction());
    EXPECT_FALSE(h.removeTransferFunctions());
    CosDictPutKeyString(b, "TransferFunction", name(c, "Other"));
    EXPECT_TRUE(h.hasTransferFunction());
    EXPECT_FALSE(h.removeTransferFunctions());
    EXPECT_FALSE(CosDictKnown(b, A("TransferFunction")));

    // A chain of shared components would be met 2^40 times if each path were followed.
    CosObj next = halftoneDict(c, 1);
    for (int i = 0; i < 40; ++i) {
        CosObj level = halftoneDict(c, 5);
        CosDictPutKeyString(level, "Default", next);
        CosDictPutKeyString(level, "Cyan", next);
        next = level;
    }
    PDFHalftone top(ASAtomNull, next);
    EXPECT_FALSE(top.hasTransferFunction());
    EXPECT_FALSE(top.removeTransferFunctions());

    // Gathering with components from an ExtGState that holds the cycle.
    CosObj gs = CosNewDict(c, true, 1);
    CosDictPutKeyString(gs, "HT", a);
    PDFExtGSObjSet states(1);
    states.add(A("GS0"), gs, PDFObjSet::Duplicates::Merged);
    PDFObjSet halftones(A("Halftone"), 4);
    EXPECT_EQ(collectHalftones(states, halftones, HalftoneComponents::Collected), 2);
}

TEST(PDFHalftone, HalftonesAreGatheredFromExtGStates) {
    TestDoc d;
    CosDoc c = d.cos();
    PDFHalftone def(c, "S", "Round", nullptr, 45, 150, 0, 0);
    PDFHalftone set(c, &def);
    PDFHalftone cyan(c, "S", "Round", "Cyan", 15, 150, 0, 0);
    set.setComponent(A("Cyan"), &cyan);
    CosObj gsDict = CosNewDict(c, false, 3);
    CosDictPutKeyString(gsDict, "GS1", set.newExtGState(CosStorage::Indirect));
    CosDictPutKeyString(gsDict, "GS2", cyan.newExtGState(CosStorage::Indirect));
    CosObj noHT = CosNewDict(c, true, 1);
    CosDictPutKeyString(noHT, "CA", real(c, 0.5));
    CosDictPutKeyString(gsDict, "GS3", noHT);
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "ExtGState", gsDict);
    CosDictPutKeyString(d.page(0), "Resources", res);
    PageHold page(d.pd(), 0);
    PDFExtGSObjSet states(4);
    states.readPage(page.p, {.recordUse = true});
    ASSERT_EQ(states.count(), 3);
    PDFObjSet without(A("Halftone"), 4);
    EXPECT_EQ(collectHalftones(states, without, HalftoneComponents::Skipped), 2);
    PDFObjSet with(A("Halftone"), 4);
    EXPECT_EQ(collectHalftones(states, with, HalftoneComponents::Collected), 4);
    EXPECT_EQ(collectHalftones(states, with, HalftoneComponents::Collected), 0);
}

namespace {

// Halftones of every kind a PDF file holds: Ghostscript writes type 1 and type 5 sets with
// threshold screens (type 16) from PostScript; types 6 and 10 are written by our own code.
const char* const kScreensPostScript = R"(%!PS
<< /HalftoneType 1 /Frequency 85 /Angle 45
   /SpotFunction {180 mul cos exch 180 mul cos add 2 div} >> sethalftone
0.5 setgray 10 10 100 100 rectfill
<< /HalftoneType 10 /Xsquare 3 /Ysquare 2 /Thresholds <000102030405060708090a0b0c> >>
sethalftone 0.3 setgray 240 10 100 100 rectfill
<< /HalftoneType 16 /Width 4 /Height 4
   /Thresholds <0000100020003000400050006000700080009000a000b000c000d000e000f000>
   0 () /SubFileDecode filter >> sethalftone
0.6 setgray 10 120 100 100 rectfill
<< /HalftoneType 5
   /Cyan << /HalftoneType 1 /Frequency 100 /Angle 15
            /SpotFunction {dup mul exch dup mul add 1 exch sub} >>
   /Default << /HalftoneType 1 /Frequency 60 /Angle 45
               /SpotFunction {dup mul exch dup mul add 1 exch sub} >> >> sethalftone
0.2 setgray 120 120 100 100 rectfill
showpage
)";

CosObj thresholdStream(CosDoc c, int type, const std::string& data,
                       std::initializer_list<std::pair<const char*, int>> sizes) {
    CosObj d = CosNewDict(c, false, 6);
    CosDictPutKeyString(d, "Type", name(c, "Halftone"));
    CosDictPutKeyString(d, "HalftoneType", integer(c, type));
    for (const auto& [key, v] : sizes)
        CosDictPutKeyString(d, key, integer(c, v));
    CosDictPutKeyString(d, "TransferFunction", name(c, "Identity"));
    return stream(c, data, d);
}

void addExtGStates(TestDoc& d, const std::vector<CosObj>& halftones) {
    CosDoc c = d.cos();
    CosObj gsDict = CosNewDict(c, false, static_cast<ASInt32>(halftones.size()));
    std::string content;
    for (size_t i = 0; i < halftones.size(); ++i) {
        PDFHalftone h(ASAtomNull, halftones[i]);
        const std::string key = "GS" + std::to_string(i);
        CosDictPutKeyString(gsDict, key.c_str(), h.newExtGState(CosStorage::Indirect));
        content += "/" + key + " gs 0.5 g " + std::to_string(10 + 50 * i) + " 10 40 40 re f\n";
    }
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "ExtGState", gsDict);
    CosDictPutKeyString(d.page(0), "Resources", res);
    CosDictPutKeyString(d.page(0), "Contents", stream(c, content, CosNewDict(c, false, 1)));
}

std::vector<std::unique_ptr<PDFHalftone>> pageHalftones(TestDoc& d) {
    PageHold page(d.pd(), 0);
    PDFExtGSObjSet states(4);
    states.readPage(page.p, {.recordUse = true});
    PDFObjSet set(A("Halftone"), 4);
    collectHalftones(states, set, HalftoneComponents::Skipped);
    std::vector<std::unique_ptr<PDFHalftone>> out;
    for (int i = 0; i < set.count(); ++i)
        out.emplace_back(new PDFHalftone(ASAtomNull, set.at(i)->object()));
    return out;
}

} // namespace

TEST(PDFHalftone, HalftonesOfFilesAreWrittenBackEqual) {
    if (!fptest::haveProgram("gs") || !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "needs gs and qpdf";
    fptest::TempDir dir;
    const auto ps = dir / "screens.ps";
    fptest::writeFile(ps, kScreensPostScript);
    const auto gsPdf = dir / "gs.pdf";
    const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                       "-sDEVICE=pdfwrite", "-dPreserveHalftoneInfo",
                                       "-sOutputFile=" + gsPdf.string(), ps.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // Types 6 and 10 (and 16 with its second rectangle) written by our own code.
    const auto ownPdf = dir / "own.pdf";
    {
        TestDoc d;
        CosDoc c = d.cos();
        std::string t6, t10, t16;
        for (int i = 0; i < 16; ++i)
            t6.push_back(static_cast<char>(i * 16));
        for (int i = 0; i < 13; ++i)
            t10.push_back(static_cast<char>(i * 19));
        for (int i = 0; i < 4 * 3 + 2 * 2; ++i) {
            t16.push_back(static_cast<char>(i * 15));
            t16.push_back(0);
        }
        addExtGStates(
            d, {thresholdStream(c, 6, t6, {{"Width", 4}, {"Height", 4}}),
                thresholdStream(c, 10, t10, {{"Xsquare", 3}, {"Ysquare", 2}}),
                thresholdStream(c, 16, t16,
                                {{"Width", 4}, {"Height", 3}, {"Width2", 2}, {"Height2", 2}})});
        d.save(ownPdf);
    }
    ASSERT_EQ(qpdfCheck(ownPdf), "");
    std::set<int> types;
    int file = 0;
    for (const auto& source : {gsPdf, ownPdf}) {
        SCOPED_TRACE(source.filename().string());
        TestDoc in(source);
        auto halftones = pageHalftones(in);
        ASSERT_FALSE(halftones.empty());
        for (auto& h : halftones) {
            types.insert(h->getHalftoneType());
            if (h->getHalftoneType() == 5) {
                PDFObjSet parts(A("Halftone"), 4);
                h->collectComponents(parts);
                for (int i = 0; i < parts.count(); ++i)
                    types.insert(static_cast<PDFHalftone*>(parts.at(i))->getHalftoneType());
            }
        }
        // Copies into a new document, written out and read again.
        const auto out = dir / ("back" + std::to_string(file++) + ".pdf");
        {
            TestDoc copy;
            std::vector<CosObj> copies;
            for (auto& h : halftones)
                copies.push_back(pdfCopyObject(copy.cos(), h->object()));
            addExtGStates(copy, copies);
            copy.save(out);
        }
        EXPECT_EQ(qpdfCheck(out), "");
        TestDoc back(out);
        auto again = pageHalftones(back);
        ASSERT_EQ(again.size(), halftones.size());
        // Each halftone read back equals one of the originals, and each original is met once.
        std::vector<bool> met(halftones.size(), false);
        for (auto& h : again) {
            size_t i = 0;
            while (i < halftones.size() &&
                   (met[i] || !pdfObjEqual(h->object(), halftones[i]->object())))
                ++i;
            ASSERT_LT(i, halftones.size()) << "type " << h->getHalftoneType();
            met[i] = true;
            EXPECT_EQ(h->getHalftoneType(), halftones[i]->getHalftoneType());
            EXPECT_EQ(h->getFrequency(), halftones[i]->getFrequency());
            EXPECT_EQ(h->getAngle(), halftones[i]->getAngle());
        }
    }
    EXPECT_EQ(types, (std::set<int>{1, 5, 6, 10, 16}));
}
