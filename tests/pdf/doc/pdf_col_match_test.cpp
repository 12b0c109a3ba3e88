/*
 * Runs the colour matching on small generated documents with an engine that leaves the pages
 * alone, and checks what the tool itself adds: page records, messages, control notes, progress
 * spans and output intents. A registered factory hands the tool a recording engine, which logs its
 * calls in a global list and marks black as used; the tool carries that mark into the page record.
 * Factory and clock are process-wide, so they are set before a run and reset after the test. Some
 * tests run the tool several times on one document, and their later checks build on the state left
 * by the earlier steps.
 */
#include "pdf/doc/pdf_col_match.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "color/cmm_para.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// The engine of the tests: records its calls and the progress span it was given.
struct Call {
    int32_t first;
    int32_t last;
    int spanBegin;
    int spanEnd;
    std::string target;
};
std::vector<Call> gCalls;
bool gAnswer = true;

class RecordingEngine : public CMMPageEngine {
public:
    // The progress object is borrowed and may be null; it has to outlive the engine.
    explicit RecordingEngine(AnyProgress* progress) : progress_(progress) {}
    bool matchPages(CmmPara*, int32_t* usedInfo, int32_t first, int32_t last, SColTable*,
                    InkDefinitions, uint8_t* used, RunMode, InkLooks, GrayObjects,
                    const char* target, const char*) override {
        gCalls.push_back({first, last, progress_ ? progress_->spanBegin : -1,
                          progress_ ? progress_->spanEnd : -1, target ? target : ""});
        // Four bytes per page in the order C, M, Y, K, indexed by the page's number in the
        // document and not by its place in the range: page 2 sets used[11].
        for (int32_t p = first; p <= last; ++p)
            used[4 * p + 3] = 1; // black used
        if (usedInfo)
            *usedInfo = 0;
        return gAnswer;
    }

private:
    AnyProgress* progress_;
};

std::unique_ptr<CMMPageEngine> makeRecording(PDFTool&, const char*, AnyInfo*, AnyAbort*,
                                             AnyProgress* progress) {
    return std::make_unique<RecordingEngine>(progress);
}

// A clock in seconds that stands still, so a run lasts 0 seconds unless a test installs another
// one.
long gNow = 1000;
long testClock() {
    return gNow;
}

// Members are built in the order of their declaration: folder, messages and document exist before
// the tool that uses them and are destroyed after it.
struct Fixture {
    explicit Fixture(int pages = 3)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        // Registered after the tool is built, which works because the engine is asked for when a
        // run starts. The first test relies on this when it takes the factory away again.
        registerCMMPageFactory(makeRecording);
        PDFColMatch::setClock(testClock);
        gCalls.clear();
        gAnswer = true;
        gNow = 1000;
        para.setProfile(profile().c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    }
    ~Fixture() {
        registerCMMPageFactory(nullptr);
        PDFColMatch::setClock(nullptr);
    }
    static std::string profile() {
        return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
    }
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFColMatch tool;
    CmmPara para;
    CosObj record(int page) {
        return CosDictGetKeyString(CosDictGetKeyString(doc.page(page), "KRVS_Tools"), "ColorMatch");
    }
};

// A small annotation that marks a page as trapped by its Subtype. Each call makes a new indirect
// annotation in a direct array, so no two pages share one.
CosObj trapNet(CosDoc c) {
    CosObj a = CosNewDict(c, true, 2);
    CosDictPutKeyString(a, "Type", name(c, "Annot"));
    CosDictPutKeyString(a, "Subtype", name(c, "TrapNet"));
    CosDictPutKeyString(a, "Rect", numbers(c, {0, 0, 1, 1}));
    CosObj annots = CosNewArray(c, false, 1);
    CosArrayPut(annots, 0, a);
    return annots;
}

} // namespace

TEST(PDFColMatch, WithoutAnEngineTheRunFails) {
    Fixture f;
    registerCMMPageFactory(nullptr);
    EXPECT_FALSE(f.tool.run(&f.para, nullptr, 0, 2, kColourMatchSwitches, nullptr, 0));
    EXPECT_EQ(messageTexts(f.info, 3), std::vector<std::string>{"CMMPage"});
    EXPECT_TRUE(f.info.hasErrors());
}

TEST(PDFColMatch, RunRecordsPagesAndWritesTheOutputIntent) {
    Fixture f;
    // With this flag the run also stores the output profile as the document's output intent, which
    // the second half of the test checks.
    f.para.pdfxCreate = true;
    f.para.blackOvp = true;
    int32_t usedInfo = -1;
    ASSERT_TRUE(f.tool.run(&f.para, &usedInfo, 0, 2, kColourMatchSwitches, nullptr, 0))
        << messages(f.info);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].first, 0);
    EXPECT_EQ(gCalls[0].last, 2);
    for (int p = 0; p < 3; ++p) {
        CosObj r = f.record(p);
        ASSERT_EQ(CosObjGetType(r), CosDict) << p;
        // Four flags in the order C, M, Y, K, taken from the bytes the engine set. It marked black
        // alone, so entry 0 is false and entry 3 true.
        CosObj used = CosDictGetKeyString(r, "UsedCMYK");
        EXPECT_FALSE(CosBooleanValue(CosArrayGet(used, 0)));
        EXPECT_TRUE(CosBooleanValue(CosArrayGet(used, 3)));
    }
    CosObj intent = PDFTool::getGTSOutputIntent(f.doc.cos());
    ASSERT_EQ(CosObjGetType(intent), CosDict);
    CosObj profile = CosDictGetKeyString(intent, "DestOutputProfile");
    // The profile is embedded byte for byte; N is its number of channels, 4 for CMYK.
    EXPECT_EQ(streamData(profile), fptest::readFile(Fixture::profile()));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(profile, "N")), 4);
    const fs::path out = f.dir / "matched.pdf";
    f.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
    // The stored profile passes Argyll's reader.
    const fs::path extracted = f.dir / "extracted.icc";
    ASSERT_TRUE(f.tool.writeOutputIntentProfile(FilePath(extracted.c_str())));
    auto r = fptest::runProgram({"iccdump", "-v1", extracted.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fptest::readFile(extracted), fptest::readFile(Fixture::profile()));
}

TEST(PDFColMatch, RangesDivideTheProgressAndStopAtAnAbort) {
    Fixture f(6);
    AnyProgress progress(nullptr, nullptr, nullptr, nullptr, nullptr, 100);
    f.tool.setProgress(&progress);
    // Yields pages 0, 2 and 4, which are not adjacent, so each becomes an engine call of its own.
    PageRange odd(6, 3, 0, 4, 0);
    ASSERT_TRUE(f.tool.runRange(&f.para, nullptr, odd, kColourMatchSwitches, nullptr, 0));
    ASSERT_EQ(gCalls.size(), 3u);
    // Each row is the page, then the begin and end of its span. Dividing 100 by three in integers
    // gives the limits 0, 33, 66 and 100, so the spans join without a gap and the last one reaches
    // the end.
    const int spans[3][3] = {{0, 0, 33}, {2, 33, 66}, {4, 66, 100}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gCalls[i].first, spans[i][0]);
        EXPECT_EQ(gCalls[i].spanBegin, spans[i][1]);
        EXPECT_EQ(gCalls[i].spanEnd, spans[i][2]);
    }
    // After the run the caller's full span has to be back.
    EXPECT_EQ(progress.spanBegin, 0);
    EXPECT_EQ(progress.spanEnd, 100);
    gCalls.clear();
    int asked = 0;
    // The callback counts how often it is asked and says stop from the second time on. Two engine
    // calls then mean that the third page was not started.
    AnyAbort abort([](void* d) -> uint16_t { return ++*static_cast<int*>(d) >= 2; }, &asked);
    f.tool.setAbort(&abort);
    PageRange three(6, 0);
    ASSERT_TRUE(three.parse("1,3,5"));
    f.tool.runRange(&f.para, nullptr, three, kColourMatchSwitches, nullptr, 0);
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST(PDFColMatch, VersionTimeAndTrappedPages) {
    fptest::TempDir dir;
    const fs::path file = dir / "v2.pdf";
    makePdf(file, 300, "2.0");
    TestDoc doc(file);
    AnyInfo info;
    registerCMMPageFactory(makeRecording);
    PDFColMatch::setClock(testClock);
    gCalls.clear();
    PDFColMatch tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    CmmPara para;
    para.setProfile("out.icc", nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    // Every second page from index 1, 150 in all. The messages count from 1, so they list 2, 4 and
    // so on up to 300.
    for (int p = 1; p < 300; p += 2)
        CosDictPutKeyString(doc.page(p), "Annots", trapNet(doc.cos()));
    gNow = 1000;
    struct Clock {
        // The first reading is 1000 and each later one 1065, so the run lasts 65 seconds, reported
        // as 1:05, however often the clock is read after the start.
        static long late() {
            static int calls = 0;
            return ++calls == 1 ? 1000 : 1065;
        }
    };
    PDFColMatch::setClock(Clock::late);
    ASSERT_TRUE(tool.run(&para, nullptr, 0, 299, kColourMatchSwitches, nullptr, 0))
        << messages(info);
    EXPECT_EQ(messageTexts(info, 206), std::vector<std::string>{"PDF 2.0"});
    EXPECT_EQ(messageTexts(info, 1003), std::vector<std::string>{"1:05"});
    const auto trapped = messageTexts(info, 306);
    // The 150 page numbers with their commas make 546 characters, so the list is spread over
    // several messages. Each but the last holds at least 120 characters, and the last must end
    // with page 300, which shows that the tail was not cut off.
    ASSERT_GT(trapped.size(), 1u);
    EXPECT_EQ(trapped.front().rfind("2,4,6,", 0), 0u);
    for (size_t i = 0; i + 1 < trapped.size(); ++i)
        EXPECT_GE(trapped[i].size(), 120u);
    EXPECT_EQ(trapped.back().substr(trapped.back().size() - 4), ",300");
    registerCMMPageFactory(nullptr);
    PDFColMatch::setClock(nullptr);
}

TEST(PDFColMatch, ShortRunsAddNoTimeAndRunsOfPagesAreJoined) {
    Fixture f(5);
    // Indices 0 to 2 and 4 are pages 1 to 3 and 5: neighbours are joined to "1..3", and the single
    // page stands alone.
    for (int p : {0, 1, 2, 4})
        CosDictPutKeyString(f.doc.page(p), "Annots", trapNet(f.doc.cos()));
    ASSERT_TRUE(f.tool.run(&f.para, nullptr, 0, 4, kColourMatchSwitches, nullptr, 0));
    EXPECT_TRUE(messageTexts(f.info, 1003).empty());
    EXPECT_EQ(messageTexts(f.info, 306), std::vector<std::string>{"1..3,5"});
}

TEST(PDFColMatch, PageRecordRules) {
    Fixture f(1);
    CmmPara p;
    p.intent.fill(1);
    p.cmykOPM = 1;
    p.toGrayRGB = p.whiteKO = p.ovpGray = false;
    ASSERT_TRUE(f.tool.writePageColorMatch(0, &p, nullptr, nullptr, PDFTool::Thumbnails::Kept));
    CosObj r = f.record(0);
    std::vector<std::string> keys;
    for (const PDFEntry& e : pdfEntries(r))
        keys.push_back(ASAtomGetString(CosNameValue(e.key)));
    // Vectors compare in order, so this fixes both which keys a record without profiles holds and
    // their sequence. A key added to the record has to be added here too.
    EXPECT_EQ(keys, (std::vector<std::string>{"CV", "Version", "SpotMap", "rgbGray", "whiteKO",
                                              "grayCMYK", "RGBdelta", "JPEGQ", "AllKO", "BlackOP",
                                              "BlackLM", "TargetCS"}));
    EXPECT_EQ(stringValue(CosDictGetKeyString(r, "Version")), "21.00.018");
    // UPDFX with an output-intent text; intents 1 never written, 9 as Disabled; a CMYK image
    // profile whose use flag is off leaves its three keys out.
    p.pdfxTarget = true;
    p.setProfile("out.icc", nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    p.setProfile("cmyk.icc", nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
    p.profileUse[CmmPara::kCMYKImage] = false;
    p.intent[0] = 9;
    p.intent[4] = 9;
    p.bpc[4] = true;
    p.ignoreCMYK = true;
    ASSERT_TRUE(f.tool.writePageColorMatch(0, &p, nullptr, "FOGRA39", PDFTool::Thumbnails::Kept));
    // Fetched again, as the second write may have put a new dictionary in place. The text passed
    // in takes precedence over the profile name out.icc.
    r = f.record(0);
    EXPECT_EQ(stringValue(CosDictGetKeyString(r, "PrOut")), "FOGRA39");
    EXPECT_FALSE(CosDictKnownKeyString(r, "PrCMYKIma"));
    EXPECT_FALSE(CosDictKnownKeyString(r, "RICMYKIma"));
    EXPECT_EQ(atomText(CosDictGetKeyString(r, "RICalIma")), "Disabled");
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(r, "BPCCalIma")));
    EXPECT_FALSE(CosDictKnownKeyString(r, "RICMYKGra"));
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(r, "IgnEP")));
    EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(r, "IgnRGB")));
    EXPECT_FALSE(CosBooleanValue(CosDictGetKeyString(r, "IgnGray")));
    EXPECT_FALSE(CosDictKnownKeyString(r, "IgnEPCMYK"));
    EXPECT_FALSE(f.tool.writePageColorMatch(3, &p, nullptr, nullptr, PDFTool::Thumbnails::Kept));
}

TEST(PDFColMatch, ControlNotes) {
    Fixture f(1);
    CmmPara p;
    p.setProfile("/profiles/press.icc", "/profiles/", CmmPara::kOutput,
                 CmmPara::ProfileCheck::None);
    p.setProfile("/profiles/cmyk.icc", "/profiles/", CmmPara::kCMYKImage,
                 CmmPara::ProfileCheck::None);
    // One value carries the choices for black and for CMY: this sum, 0x52, reads as "Basic" for
    // black and "Primaries, smooth" for CMY in the report.
    p.kisKIma = 2 + 0x10 + 0x40;
    p.setProfile("rgb.icc", nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
    p.profileUse[CmmPara::kRGBImage] = false;
    const std::string text = PDFColMatch::controlReportText("Tool", p, "");
    EXPECT_NE(text.find("Output Intent (Press Profile): press.icc\r"), std::string::npos);
    EXPECT_NE(text.find("Preserve Black: Basic  CMY: Primaries, smooth\r"), std::string::npos);
    EXPECT_EQ(text.find("RGB Image:"), std::string::npos);
    EXPECT_NE(text.find("\rDevice Independent CMYK/Gray Graphic:\r"), std::string::npos);
    EXPECT_NE(PDFColMatch::controlReportText("Tool", p, "FOGRA39")
                  .find("Output Intent (Press Profile): FOGRA39\r"),
              std::string::npos);
    CmmPara none;
    EXPECT_EQ(PDFColMatch::controlReportText("Tool", none, "").find("Output Intent"),
              std::string::npos);
    // The same run twice: the second must leave the page with one note, not two.
    ASSERT_TRUE(f.tool.run(&f.para, nullptr, 0, 0, kColourMatchSwitches, "Tool", 0));
    ASSERT_TRUE(f.tool.run(&f.para, nullptr, 0, 0, kColourMatchSwitches, "Tool", 0));
    CosObj annots = CosDictGetKeyString(f.doc.page(0), "Annots");
    ASSERT_EQ(CosArrayLength(annots), 1);
    CosObj note = CosArrayGet(annots, 0);
    EXPECT_EQ(stringValue(CosDictGetKeyString(note, "NM")), "KRVS:ColM");
    double rect[4];
    pdfGetNumberArray(CosDictGetKeyString(note, "Rect"), rect);
    // The note starts 10 points to the right of the 612 wide box and is 20 points square, with its
    // top at 0.8 * 792 = 633.6.
    const double expected[4] = {622, 613.6, 642, 633.6}; // beside a 612 x 792 crop box
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(rect[i], expected[i], 1e-4);
}

TEST(PDFColMatch, OutputIntentsAndPDFXMarks) {
    Fixture f(1);
    CosDoc c = f.doc.cos();
    // A PDF/X document: an intent without profile, the version and XMP marks.
    CosObj intent = CosNewDict(c, false, 5);
    CosDictPutKeyString(intent, "Type", name(c, "OutputIntent"));
    CosDictPutKeyString(intent, "S", name(c, "GTS_PDFX"));
    CosDictPutKeyString(intent, "OutputConditionIdentifier", CosNewString(c, false, "Custom", 6));
    CosDictPutKeyString(intent, "OutputCondition", CosNewString(c, false, "A", 1));
    CosDictPutKeyString(intent, "Info", CosNewString(c, false, "B", 1));
    CosObj intents = CosNewArray(c, false, 1);
    CosArrayPut(intents, 0, intent);
    CosObj root = CosDocGetRoot(c);
    CosDictPutKeyString(root, "OutputIntents", intents);
    CosDictPutKeyString(CosDocGetInfoDict(c), "GTS_PDFXVersion",
                        CosNewString(c, false, "PDF/X-3:2002", 12));
    // A PDF/X attribute next to an ordinary one, so the later check can show that the first is
    // removed and the second kept.
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
        "pdfxid:GTS_PDFXVersion=\"PDF/X-3:2002\" dc:format=\"application/pdf\"/>"
        "</rdf:RDF></x:xmpmeta>";
    CosObj meta = stream(c, xmp, CosNewDict(c, false, 2));
    CosDictPutKeyString(root, "Metadata", meta);
    bool found = true;
    char desc[256];
    PDDocClearFlags(f.doc.pd(), PDDocNeedsSave);
    // The call succeeds although the intent has no profile; that answer is in found, which starts
    // as true so that the false must come from the call. The description is then joined from
    // OutputCondition and Info.
    ASSERT_TRUE(f.tool.exportOutputIntentProfile(&found, desc, nullptr));
    EXPECT_FALSE(found);
    EXPECT_STREQ(desc, "A / B");
    // An n-colour profile cannot be the PDF/X intent: refused, and the PDF/X marks go.
    const std::string nclr = (fptest::binaryDir() / "resources/profiles/test_6CLR.icc").string();
    EXPECT_FALSE(f.tool.setOutputIntent(nclr.c_str(), nullptr, PDFTool::ExistingIntent::Replaced));
    EXPECT_EQ(codes(f.info), std::vector<int>{1026});
    EXPECT_FALSE(CosDictKnownKeyString(root, "OutputIntents"));
    EXPECT_FALSE(CosDictKnownKeyString(CosDocGetInfoDict(c), "GTS_PDFXVersion"));
    const std::string left = streamData(CosDictGetKeyString(root, "Metadata"));
    EXPECT_EQ(left.find("GTS_PDFXVersion"), std::string::npos);
    EXPECT_NE(left.find("dc:format=\"application/pdf\""), std::string::npos);
    // An n-colour profile, refused as PDF/X intent, can still be kept in the tool's private data
    // under PieceInfo, with its bytes unchanged.
    ASSERT_TRUE(f.tool.storePrivateOutputIntent(nclr.c_str()));
    CosObj tools = CosDictGetKeyString(CosDictGetKeyString(root, "PieceInfo"), "KRVS_Tools");
    EXPECT_EQ(streamData(CosDictGetKeyString(tools, "OutputIntents")), fptest::readFile(nclr));
    EXPECT_EQ(stringValue(CosDictGetKeyString(tools, "LastModified")).size(), 14u);
    // With a PDF/X intent in place and replace off nothing is written.
    ASSERT_TRUE(f.tool.setOutputIntent(Fixture::profile().c_str(), nullptr,
                                       PDFTool::ExistingIntent::Replaced));
    EXPECT_FALSE(f.tool.setOutputIntent(Fixture::profile().c_str(), "FOGRA39",
                                        PDFTool::ExistingIntent::Kept));
    // Exporting stores the profile's description as DescrTag without marking the document.
    CosDictRemoveKeyString(PDFTool::getGTSOutputIntent(c), "DescrTag");
    // Cleared right before the call, because the steps above changed the document; a flag found
    // set below could then only come from the export.
    PDDocClearFlags(f.doc.pd(), PDDocNeedsSave);
    ASSERT_TRUE(f.tool.exportOutputIntentProfile(&found, desc, nullptr));
    EXPECT_TRUE(found);
    EXPECT_GT(std::strlen(desc), 0u);
    EXPECT_EQ(stringValue(CosDictGetKeyString(PDFTool::getGTSOutputIntent(c), "DescrTag")), desc);
    EXPECT_EQ(PDDocGetFlags(f.doc.pd()) & PDDocNeedsSave, 0);
}
