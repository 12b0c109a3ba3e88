#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "fpsdk/av_types.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

TEST(PDFTool, OpeningWithAnErrorInTheListOpensNothing) {
    fptest::TempDir dir;
    makePdf(dir / "a.pdf", 1);
    bindHost();
    AnyInfo info;
    info.addMessage(kInfoError, 99, "earlier", kInfoAddNew);
    PDFTool tool(FilePath((dir / "a.pdf").c_str()), FilePath(), FilePath(), &info, nullptr, nullptr,
                 FilePath());
    EXPECT_EQ(tool.getPDDoc(), nullptr);
    EXPECT_EQ(info.count(), 1);
}

TEST(PDFTool, MissingFileGivesHostErrorThenPathAndSaveWritesNothing) {
    fptest::TempDir dir;
    const fs::path missing = dir / "missing.pdf";
    ToolOnFile t(missing);
    EXPECT_EQ(t.tool->getPDDoc(), nullptr);
    ASSERT_EQ(codes(t.info), (std::vector<int>{204, 53})) << messages(t.info);
    int severity = 0;
    uint16_t code = 0;
    EXPECT_EQ(std::string(t.info.getMessage(0, &severity, &code)).rfind("Cod: ", 0), 0u);
    EXPECT_STREQ(t.info.getMessage(1, &severity, &code), missing.c_str());
    EXPECT_TRUE(t.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(codes(t.info), (std::vector<int>{204, 53, 57})) << messages(t.info);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(PDFTool, NewDocumentsAndDocumentsHandedIn) {
    bindHost();
    AnyInfo info;
    {
        PDFTool made(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        ASSERT_NE(made.getPDDoc(), nullptr);
        EXPECT_EQ(made.getTargetPath().narrow(), "Dummy.pdf");
    }
    TestDoc held(2);
    {
        PDFTool over(held.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        EXPECT_EQ(over.numPages(), 2);
    }
    // Still open after the tool is gone.
    EXPECT_EQ(PDDocGetNumPages(held.pd()), 2);
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFTool, SavingInPlaceWithoutChangesWritesNothingAndACopyIsWhole) {
    fptest::TempDir dir;
    const fs::path file = dir / "a.pdf";
    makePdf(file, 2);
    const std::string before = fptest::readFile(file);
    {
        ToolOnFile t(file);
        ASSERT_NE(t.tool->getPDDoc(), nullptr);
        EXPECT_TRUE(t.tool->save(PDFTool::Save::Incremental));
        EXPECT_EQ(fptest::readFile(file), before);
    }
    const fs::path copy = dir / "copy.pdf";
    ToolOnFile t(file, copy);
    EXPECT_TRUE(t.tool->save(PDFTool::Save::Full)) << messages(t.info);
    EXPECT_EQ(checkAll(copy), "");
    EXPECT_EQ(fptest::readFile(file), before);
}

TEST(PDFTool, IncrementalSaveKeepsTheOldBytesAsPrefix) {
    fptest::TempDir dir;
    const fs::path file = dir / "a.pdf";
    makePdf(file, 1);
    const std::string before = fptest::readFile(file);
    ToolOnFile t(file);
    const double rect[4] = {10, 10, 50, 50};
    const double tint = 0.5, width = 0, dash = 0;
    ASSERT_TRUE(t.tool->addRectToContents(0, nullptr, rect, nullptr, &tint, &width, &dash));
    ASSERT_TRUE(t.tool->save(PDFTool::Save::Incremental)) << messages(t.info);
    const std::string after = fptest::readFile(file);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_EQ(checkAll(file), "");
}

TEST(PDFTool, FailedSaveKeepsTheOldFileAndReportsThePath) {
    fptest::TempDir dir;
    const fs::path file = dir / "a.pdf";
    makePdf(file, 1);
    const fs::path target = dir / "target.pdf";
    fptest::writeFile(target, "old target bytes");
    ToolOnFile t(file, target);
    // A document without a page tree cannot be written.
    CosObj root = CosDocGetRoot(t.tool->getCosDoc());
    CosDictRemoveKeyString(root, "Pages");
    EXPECT_FALSE(t.tool->save(PDFTool::Save::Full));
    EXPECT_EQ(fptest::readFile(target), "old target bytes");
    const auto c = codes(t.info);
    ASSERT_GE(c.size(), 2u) << messages(t.info);
    EXPECT_EQ(c.front(), 204);
    EXPECT_EQ(c.back(), 57);
}

TEST(PDFTool, OldVersionsAreWrittenAsOneThree) {
    fptest::TempDir dir;
    const fs::path file = dir / "old.pdf";
    makePdf(file, 1, "1.2");
    ASSERT_EQ(fptest::readFile(file).substr(0, 8), "%PDF-1.2");
    const fs::path out = dir / "out.pdf";
    ToolOnFile t(file, out);
    ASSERT_TRUE(t.tool->save(PDFTool::Save::Full)) << messages(t.info);
    EXPECT_EQ(fptest::readFile(out).substr(0, 8), "%PDF-1.3");
}

TEST(PDFTool, SupportedVersionsAndRaising) {
    fptest::TempDir dir;
    struct Case {
        const char* version;
        bool supported;
    } cases[] = {{"1.4", true}, {"1.7", true}, {"2.0", true}, {"1.8", false}, {"2.1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const fs::path file = dir / (std::string(c.version) + ".pdf");
        makePdf(file, 1, c.version);
        ToolOnFile t(file);
        EXPECT_EQ(t.tool->isSupportedVersion(), c.supported);
    }
    ToolOnFile low(dir / "1.4.pdf");
    makePdf(dir / "1.6.pdf", 1, "1.6");
    ToolOnFile high(dir / "1.6.pdf");
    EXPECT_FALSE(high.tool->raiseVersionTo(*low.tool));
    EXPECT_TRUE(low.tool->raiseVersionTo(*high.tool));
    CosObj v = CosDictGetKeyString(CosDocGetRoot(low.tool->getCosDoc()), "Version");
    EXPECT_EQ(atomText(v), "1.6");
}

TEST(PDFTool, VariableDataMarksGroup) {
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.findVDPMarksOCG(), 0);
    CosDoc c = doc.cos();
    auto group = [&](const char* name) {
        CosObj g = CosNewDict(c, true, 2);
        CosDictPutKeyString(g, "Type", costest::name(c, "OCG"));
        CosDictPutKeyString(g, "Name", CosNewString(c, false, name, std::strlen(name)));
        return g;
    };
    CosObj props = CosNewDict(c, false, 2);
    CosObj ocgs = CosNewArray(c, false, 2);
    CosObj marks = group("Tovanex VDP Marks");
    CosArrayPut(ocgs, 0, marks);
    CosDictPutKeyString(props, "OCGs", ocgs);
    CosObj d = CosNewDict(c, false, 1);
    CosObj on = CosNewArray(c, false, 1);
    CosArrayPut(on, 0, marks);
    CosDictPutKeyString(d, "ON", on);
    CosDictPutKeyString(props, "D", d);
    CosDictPutKeyString(CosDocGetRoot(c), "OCProperties", props);
    EXPECT_EQ(tool.findVDPMarksOCG(), 2);
    EXPECT_FALSE(tool.usesLayers(0, 0));
    CosArrayPut(ocgs, 1, group("Tovanex VDP Marks 2"));
    EXPECT_EQ(tool.findVDPMarksOCG(), 3);
    EXPECT_TRUE(tool.usesLayers(0, 0));
    EXPECT_EQ(tool.removeVDPMarksOCG(), 0); // no mark forms to clear
    EXPECT_EQ(CosArrayLength(ocgs), 1);
    EXPECT_EQ(CosArrayLength(on), 0);
    EXPECT_EQ(tool.findVDPMarksOCG(), 1);
    // The only group: OCProperties goes altogether.
    CosArrayRemoveNth(ocgs, 0);
    CosArrayPut(ocgs, 0, marks);
    EXPECT_EQ(tool.removeVDPMarksOCG(), 0);
    EXPECT_FALSE(CosDictKnownKeyString(CosDocGetRoot(c), "OCProperties"));
    EXPECT_EQ(info.count(), 0) << messages(info);
}

TEST(PDFTool, HostErrorsBecomeMessage204AndTheToolStaysUsable) {
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_FALSE(tool.notifyPageChanged(7, PageViews::Redrawn));
    ASSERT_EQ(codes(info), (std::vector<int>{204}));
    int severity = 0;
    uint16_t code = 0;
    const std::string text = info.getMessage(0, &severity, &code);
    EXPECT_EQ(severity, kInfoError);
    EXPECT_EQ(text.rfind("Cod: ", 0), 0u) << text;
    EXPECT_NE(text.find("  Sev: "), std::string::npos);
    EXPECT_TRUE(tool.notifyPageChanged(0, PageViews::Redrawn));
}

TEST(PDFTool, PageTests) {
    bindHost();
    AnyInfo info;
    TestDoc doc(2);
    CosDoc c = doc.cos();
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    EXPECT_FALSE(tool.usesTransparency(0, 1));
    CosObj res = CosNewDict(c, false, 2);
    CosObj gs = CosNewDict(c, false, 2);
    CosObj g1 = CosNewDict(c, false, 2);
    CosDictPutKeyString(g1, "ca", real(c, 0.5));
    CosDictPutKeyString(gs, "G1", g1);
    CosDictPutKeyString(res, "ExtGState", gs);
    CosObj spaces = CosNewDict(c, false, 2);
    CosDictPutKeyString(spaces, "DefaultRGB", name(c, "DeviceRGB"));
    CosDictPutKeyString(spaces, "CS0", name(c, "DeviceRGB"));
    CosDictPutKeyString(res, "ColorSpace", spaces);
    CosDictPutKeyString(doc.page(1), "Resources", res);
    EXPECT_TRUE(tool.usesTransparency(0, 1));
    EXPECT_FALSE(tool.usesTransparency(0, 0));
    EXPECT_TRUE(tool.usesColorSpaceKinds(0, 1, {.rgb = true}));
    EXPECT_FALSE(tool.usesColorSpaceKinds(0, 1, {.cmykLike = true, .grayLike = true, .lab = true}));
    EXPECT_EQ(tool.removeDefaultColorSpaces(0, 1, {.cmyk = true, .gray = true}), 0);
    EXPECT_EQ(tool.removeDefaultColorSpaces(0, 1, {.rgb = true}), 1);
    EXPECT_FALSE(CosDictKnownKeyString(spaces, "DefaultRGB"));
    EXPECT_TRUE(CosDictKnownKeyString(spaces, "CS0"));
    EXPECT_FALSE(tool.usesNChannelNonCMYK(0, 1));
    EXPECT_TRUE(tool.checkPermissions({.modify = true, .print = true, .save = true}));
    EXPECT_EQ(info.count(), 0) << messages(info);
}

// A selection kept from a longer document, or reaching from before the first page, asks the
// page searches about the pages it holds: the answer of those pages, without a host error.
TEST(PDFTool, PageSearchesOverARangePastTheDocumentAnswerForItsPages) {
    fptest::TempDir dir;
    const fs::path pdf = dir / "three.pdf";
    // cairo: page 1 opaque paint, page 2 text, page 3 paint at half opacity.
    const fptest::RunResult made = fptest::runPythonScript(R"(
import sys, cairo
s = cairo.PDFSurface(sys.argv[1], 200, 200)
c = cairo.Context(s)
c.set_source_rgb(1, 0, 0); c.rectangle(20, 20, 100, 100); c.fill(); c.show_page()
c.select_font_face("DejaVu Sans"); c.set_font_size(24); c.move_to(20, 100)
c.show_text("Folioprep"); c.show_page()
c.set_source_rgba(0, 0.5, 1, 0.5); c.rectangle(20, 20, 100, 100); c.fill(); c.show_page()
s.finish()
)",
                                                           {pdf.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const std::string qpdf = fptest::runProgram({"qpdf", "--show-npages", pdf.string()}).out;
    ASSERT_EQ(qpdf, "3\n");
    ToolOnFile t(pdf);
    ASSERT_NE(t.tool->getPDDoc(), nullptr) << messages(t.info);
    PDFTool& tool = *t.tool;
    ASSERT_EQ(tool.numPages(), 3);
    struct Search {
        const char* name;
        std::function<bool(int32_t, int32_t)> ask;
    };
    const Search searches[] = {
        {"transparency", [&](int32_t a, int32_t b) { return tool.usesTransparency(a, b); }},
        {"unknown spaces", [&](int32_t a, int32_t b) { return tool.usesUnknownColorSpace(a, b); }},
        {"space kinds",
         [&](int32_t a, int32_t b) {
             return tool.usesColorSpaceKinds(
                 a, b, {.cmykLike = true, .grayLike = true, .rgb = true, .lab = true});
         }},
        {"n-channel", [&](int32_t a, int32_t b) { return tool.usesNChannelNonCMYK(a, b); }},
        {"text fonts", [&](int32_t a, int32_t b) { return tool.usesFullTextFonts(a, b); }},
        {"device independent",
         [&](int32_t a, int32_t b) { return tool.usesDeviceIndependentColors(a, b); }},
    };
    struct Range {
        int32_t first, last;
        int32_t heldFirst, heldLast; // the pages of the document it holds (none: first > last)
    };
    const Range ranges[] = {{2, 40, 2, 2}, {0, 99, 0, 2}, {-3, 0, 0, 0},
                            {-1, 1, 0, 1}, {5, 9, 1, 0},  {-4, -2, 1, 0}};
    for (const Search& s : searches) {
        SCOPED_TRACE(s.name);
        for (const Range& r : ranges) {
            SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
            bool held = false;
            for (int32_t n = r.heldFirst; n <= r.heldLast; ++n)
                held = s.ask(n, n) || held;
            EXPECT_EQ(s.ask(r.first, r.last), held);
            EXPECT_EQ(t.info.count(), 0) << messages(t.info);
            t.info.clear();
        }
    }
    // The half-opaque paint of the last page is found from a range past it.
    EXPECT_TRUE(tool.usesTransparency(2, 40));
    EXPECT_FALSE(tool.usesTransparency(0, 1));
    EXPECT_EQ(t.info.count(), 0) << messages(t.info);
}

namespace {

ASBool cancelAfterTwo(void* data) {
    return ++*static_cast<int*>(data) >= 2;
}

struct Monitor {
    std::vector<std::string> calls;
};

} // namespace

TEST(PDFTool, RunObjectsTakeTheHostsCancelProcedureAndMonitorAsTheyAre) {
    static_assert(std::is_same_v<AnyAbort::Callback, ASCancelProc>);
    static_assert(
        std::is_same_v<AnyProgress::BeginCallback, decltype(ASProgressMonitorRec::beginOperation)>);
    static_assert(
        std::is_same_v<AnyProgress::EndCallback, decltype(ASProgressMonitorRec::endOperation)>);
    static_assert(
        std::is_same_v<AnyProgress::MaximumCallback, decltype(ASProgressMonitorRec::setDuration)>);
    static_assert(std::is_same_v<AnyProgress::ProgressCallback,
                                 decltype(ASProgressMonitorRec::setCurrValue)>);
    int asked = 0;
    ASCancelProc proc = cancelAfterTwo;
    AnyAbort abort(proc, &asked);
    EXPECT_FALSE(abort.isAborted());
    EXPECT_TRUE(abort.isAborted());
    EXPECT_EQ(abortCancelProc(&abort), 1);
    EXPECT_EQ(abortCancelProc(nullptr), 0);
    ASProgressMonitorRec monitor{};
    monitor.size = sizeof monitor;
    monitor.beginOperation = [](void* d) { static_cast<Monitor*>(d)->calls.push_back("begin"); };
    monitor.endOperation = [](void* d) { static_cast<Monitor*>(d)->calls.push_back("end"); };
    monitor.setDuration = [](ASInt32 v, void* d) {
        static_cast<Monitor*>(d)->calls.push_back("duration " + std::to_string(v));
    };
    monitor.setCurrValue = [](ASInt32 v, void* d) {
        static_cast<Monitor*>(d)->calls.push_back("value " + std::to_string(v));
    };
    Monitor m;
    {
        AnyProgress progress(monitor.beginOperation, monitor.endOperation, monitor.setDuration,
                             monitor.setCurrValue, &m, 100);
        progress.setProgress(40);
    }
    EXPECT_EQ(m.calls, (std::vector<std::string>{"begin", "duration 100", "value 40", "end"}));
}

TEST(PDFTool, SharedStateIsReleased) {
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    {
        PDFColMatch run(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
        EXPECT_GE(contentBufferSize(), static_cast<int64_t>(PDFColMatch::kContentBufferSize));
    }
    releaseDocumentServiceGlobals();
    EXPECT_EQ(contentBufferSize(), 0);
    EXPECT_EQ(contentBuffer(), nullptr);
    // The font tables come back on the next use.
    EXPECT_GT(PDFTool::getTextWidth("Helvetica", PDFTool::TextEncoding::WinAnsi, 10, "a"), 0);
}
