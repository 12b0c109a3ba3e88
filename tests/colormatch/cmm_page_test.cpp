#include "colormatch/cmm_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "base/any_abort.h"
#include "color/cmm_para.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

const char* kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* kAdobeRGB = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

// lcms2's own answer: device values 0..1 in, 0..1 out.
std::vector<double> transicc(const std::string& in, const std::string& out, int intent,
                             const std::vector<double>& values, bool cmykIn = false) {
    // Our intents 0..3 are absolute, relative, perceptual, saturation; lcms2 counts perceptual,
    // relative, saturation, absolute.
    static const int kLcmsIntent[4] = {3, 1, 0, 2};
    intent = kLcmsIntent[intent & 3];
    std::ostringstream cmd;
    cmd << "printf '";
    for (double v : values)
        cmd << (cmykIn ? v * 100 : v * 255) << " ";
    cmd << "\\n' | transicc -i " << in << " -o " << out << " -t " << intent << " -n 2>/dev/null";
    FILE* p = popen(cmd.str().c_str(), "r");
    std::vector<double> result;
    char line[512];
    std::string last;
    while (p && fgets(line, sizeof line, p))
        last = line;
    if (p)
        pclose(p);
    std::istringstream s(last);
    double v;
    while (s >> v)
        result.push_back(v / 100);
    return result;
}

// The numbers written before each colour operator of the content.
std::vector<std::vector<double>> colours(const std::string& text, const std::string& op) {
    std::vector<std::vector<double>> out;
    std::regex re("((?:-?[0-9.]+ +)+)" + op + "\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        std::istringstream s((*it)[1].str());
        std::vector<double> v;
        double x;
        while (s >> x)
            v.push_back(x);
        out.push_back(v);
    }
    return out;
}

struct Engine {
    explicit Engine(int pages = 1)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, false);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, false);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, false);
        para.defaultIntent = 1;
    }
    bool run(int first = 0, int last = 0, AnyAbort* abort = nullptr) {
        CMMPage page(&tool, dir.path().c_str(), &info, abort, nullptr);
        flags.assign(4 * 8, 0);
        const bool ok = page.convertPages(&para, &images, first, last, nullptr, true, flags.data(),
                                          true, false, false, nullptr, nullptr);
        objects = page.objectCount();
        shadings = page.shadingCount();
        return ok;
    }
    std::string content(int page = 0) { return contentText(doc.page(page)); }
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFColMatch tool;
    CmmPara para;
    int32_t images = -1;
    int objects = 0;
    int shadings = 0;
    std::vector<uint8_t> flags;
};

bool hasCode(const AnyInfo& info, int code, const char* text = nullptr) {
    for (int i = 0; i < info.count(); ++i) {
        int s = 0;
        uint16_t c = 0;
        const char* t = info.getMessage(i, &s, &c);
        if (c == code && (!text || (t && std::string(t) == text)))
            return true;
    }
    return false;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// One 8-bit step plus the three decimals of the written number.
constexpr double kStep = 1.0 / 255 + 0.0006;

} // namespace

TEST(CMMPage, DeviceRGBContentBecomesTheTransformsCMYK) {
    struct Case {
        std::vector<double> rgb;
    };
    const Case cases[] = {{{1, 0, 0}}, {{0, 0.5, 1}}, {{0.2, 0.7, 0.3}}, {{0.5, 0.5, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb[0] * 100 + c.rgb[1] * 10 + c.rgb[2]);
        Engine e;
        char text[256];
        std::snprintf(text, sizeof text,
                      "%g %g %g rg 10 10 100 100 re f\n%g %g %g RG 0 0 m 50 50 l S\n", c.rgb[0],
                      c.rgb[1], c.rgb[2], c.rgb[2], c.rgb[1], c.rgb[0]);
        setContents(e.doc, 0, text);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        const auto fills = colours(out, "k");
        const auto strokes = colours(out, "K");
        ASSERT_EQ(fills.size(), 1u) << out;
        // The initial black stroke (gray: no gray profile, so unconverted) is written before
        // the fill's path, then the RGB stroke.
        EXPECT_NE(out.find("0 G\n"), std::string::npos) << out;
        ASSERT_EQ(strokes.size(), 1u) << out;
        expectNear(fills[0], transicc(kSRGB, fogra(), 1, c.rgb), kStep);
        expectNear(strokes[0], transicc(kSRGB, fogra(), 1, {c.rgb[2], c.rgb[1], c.rgb[0]}), kStep);
        EXPECT_EQ(out.find(" rg"), std::string::npos) << out;
        EXPECT_TRUE(hasCode(e.info, 1005));
        EXPECT_TRUE(hasCode(e.info, 1004, "0"));
        EXPECT_EQ(e.images, 0);
        EXPECT_TRUE(e.flags[0] || e.flags[1] || e.flags[2]);
    }
}

TEST(CMMPage, IntentsAndProfilesFollowTheSet) {
    struct Case {
        int intent;
        const char* profile;
    };
    const Case cases[] = {{0, kSRGB}, {2, kSRGB}, {3, kSRGB}, {1, kAdobeRGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intent) + c.profile);
        Engine e;
        e.para.setProfile(c.profile, nullptr, CmmPara::kRGBGraphic, false);
        e.para.defaultIntent = c.intent;
        setContents(e.doc, 0, "0.1 0.6 0.9 rg 0 0 10 10 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const auto fills = colours(e.content(), "k");
        ASSERT_EQ(fills.size(), 1u);
        expectNear(fills[0], transicc(c.profile, fogra(), c.intent, {0.1, 0.6, 0.9}), kStep);
    }
}

TEST(CMMPage, CMYKBlackAndUnconvertedSpacesStay) {
    Engine e;
    setContents(e.doc, 0, "0 0 0 1 k 0 0 10 10 re f\n0 0 0 0.5 K 0 0 m 1 1 l S\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    const auto fills = colours(out, "k");
    ASSERT_EQ(fills.size(), 1u);
    expectNear(fills[0], {0, 0, 0, 1}, 1e-9);
    // Nothing changed: the page keeps its contents and the run says so.
    EXPECT_TRUE(hasCode(e.info, 1006)) << messages(e.info);
}

TEST(CMMPage, SecondRunFindsNothingAndChangesNothing) {
    Engine e;
    setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run());
    const std::string first = e.content();
    CosObj contents = CosDictGetKeyString(e.doc.page(0), "Contents");
    e.info.clear();
    ASSERT_TRUE(e.run());
    EXPECT_TRUE(hasCode(e.info, 1006)) << messages(e.info);
    EXPECT_FALSE(hasCode(e.info, 1005));
    EXPECT_TRUE(CosObjEqual(contents, CosDictGetKeyString(e.doc.page(0), "Contents")));
    EXPECT_EQ(first, e.content());
}

TEST(CMMPage, SpotColoursAreKeptAndPagesOutsideTheRangeUnchanged) {
    Engine e(2);
    CosDoc c = e.doc.cos();
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, {0, 0, 0, 0}));
    CosDictPutKeyString(fn, "C1", numbers(c, {0, 0.5, 1, 0}));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosObj sep = CosNewArray(c, false, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, "Gold"));
    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
    CosArrayPut(sep, 3, fn);
    for (int p = 0; p < 2; ++p) {
        CosObj res = dict(c);
        CosObj cs = dict(c);
        CosDictPutKeyString(cs, "CS0", sep);
        CosDictPutKeyString(res, "ColorSpace", cs);
        CosDictPutKeyString(e.doc.page(p), "Resources", res);
        setContents(e.doc, p, "/CS0 cs 0.7 scn 0 0 10 10 re f 0 1 0 rg 20 20 5 5 re f\n");
    }
    const std::string before = e.content(1);
    ASSERT_TRUE(e.run(0, 0)) << messages(e.info);
    const std::string out = e.content(0);
    EXPECT_NE(out.find("/CS0 cs 0.7 scn"), std::string::npos) << out;
    EXPECT_EQ(colours(out, "k").size(), 1u) << out;
    EXPECT_EQ(before, e.content(1));
}

TEST(CMMPage, AbortedRunAnswersFalseAndKeepsTheContents) {
    Engine e;
    setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    const std::string before = e.content();
    AnyAbort abort([](void*) -> uint16_t { return 1; }, nullptr);
    EXPECT_FALSE(e.run(0, 0, &abort));
    EXPECT_TRUE(hasCode(e.info, 1002));
    EXPECT_FALSE(hasCode(e.info, 1005));
    EXPECT_EQ(before, e.content());
}

TEST(CMMPage, ProfileCheckRefusesWrongKinds) {
    struct Case {
        int slot;
        const char* profile;
        int code;
    };
    const Case cases[] = {
        {CmmPara::kCMYKImage, kSRGB, 88},
        {CmmPara::kGrayGraphic, kSRGB, 88},
        {CmmPara::kRGBImage, "/nonexistent/profile.icc", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Engine e;
        e.para.setProfile(c.profile, nullptr, c.slot, false);
        setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
        const std::string before = e.content();
        EXPECT_FALSE(e.run());
        EXPECT_TRUE(hasCode(e.info, c.code)) << messages(e.info);
        EXPECT_EQ(before, e.content());
    }
    // A target profile that is not an output space: an RGB target passes, so does none.
    Engine none;
    none.para.setProfile(nullptr, nullptr, CmmPara::kOutput, false);
    setContents(none.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    EXPECT_TRUE(none.run());
    EXPECT_FALSE(hasCode(none.info, 1005));
    EXPECT_FALSE(hasCode(none.info, 1006));
}

TEST(CMMPage, DamagedContentKeepsThePage) {
    Engine e;
    setContents(e.doc, 0, "1 0 0 rg /Missing cs 0 0 10 10 re f\n");
    const std::string before = e.content();
    e.run();
    EXPECT_TRUE(hasCode(e.info, 200)) << messages(e.info);
    EXPECT_TRUE(hasCode(e.info, 1007, "Contents"));
    EXPECT_EQ(before, e.content());
}

TEST(CMMPage, ColourSetAndNeverPaintedLeavesNoTrace) {
    Engine e;
    setContents(e.doc, 0, "q 0 1 0 rg Q 1 0 0 rg 0 0 1 rg 0 0 10 10 re f q 0 1 1 rg Q\n");
    ASSERT_TRUE(e.run());
    const auto fills = colours(e.content(), "k");
    ASSERT_EQ(fills.size(), 1u) << e.content();
    expectNear(fills[0], transicc(kSRGB, fogra(), 1, {0, 0, 1}), kStep);
}

TEST(CMMPage, EmbeddedICCSpaceConvertsThroughItsProfile) {
    Engine e;
    CosDoc c = e.doc.cos();
    std::vector<char> bytes;
    {
        FILE* f = std::fopen(kAdobeRGB, "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "N", integer(c, 3));
    CosObj profile = stream(c, std::string(bytes.begin(), bytes.end()), attrs);
    CosObj icc = CosNewArray(c, false, 2);
    CosArrayPut(icc, 0, name(c, "ICCBased"));
    CosArrayPut(icc, 1, profile);
    CosObj res = dict(c);
    CosObj cs = dict(c);
    CosDictPutKeyString(cs, "CS1", icc);
    CosDictPutKeyString(res, "ColorSpace", cs);
    CosDictPutKeyString(e.doc.page(0), "Resources", res);
    setContents(e.doc, 0, "/CS1 cs 0.3 0.8 0.1 sc 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const auto fills = colours(e.content(), "k");
    ASSERT_EQ(fills.size(), 1u) << e.content();
    expectNear(fills[0], transicc(kAdobeRGB, fogra(), 1, {0.3, 0.8, 0.1}), kStep);
}

TEST(CMMPage, TheDocumentRunUsesTheRegisteredEngine) {
    registerColorMatchEngine();
    Engine e;
    setContents(e.doc, 0, "0 0 1 rg 0 0 10 10 re f\n");
    int32_t used = 0;
    ASSERT_TRUE(e.tool.run(&e.para, &used, 0, 0, 1, false, true, 0, nullptr, 0))
        << messages(e.info);
    EXPECT_EQ(colours(e.content(), "k").size(), 1u);
    const fs::path out = e.dir / "out.pdf";
    e.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
}
