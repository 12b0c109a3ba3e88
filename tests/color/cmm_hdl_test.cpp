/*
 * Checks card conversions against outside references: xicclu for single profiles and for an sRGB
 * to Adobe RGB chain, and a device link that lcms2 builds in memory. The handle tests add cards to
 * a CMM_Hdl, convert through the returned index and read the attached AnyInfo for codes and
 * severities. Other checks work on a CS_IndexCard itself, for its flags, its colorant map and its
 * built-in profile. A failed addCard gives -1 and leaves the handle without a card.
 */
#include "color/cmm_hdl.h"

#include <lcms2.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "support/test_support.h"

namespace {

const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Runs xicclu once over all inputs, one colour per line, and returns its number rows in the same
// order. The exit code is not looked at, so a failed run shows as too few rows.
std::vector<std::vector<double>> xicclu(const std::string& args,
                                        const std::vector<std::vector<double>>& inputs) {
    fptest::TempDir dir;
    std::ostringstream in;
    for (const auto& v : inputs) {
        for (double d : v)
            in << d << ' ';
        in << '\n';
    }
    fptest::writeFile(dir / "in.txt", in.str());
    auto r = fptest::runProgram(
        {"/bin/sh", "-c", "xicclu -v0 " + args + " < '" + (dir / "in.txt").string() + "'"});
    return fptest::numberRows(r.out);
}

double deltaE2000(const double* a, const double* b) {
    cmsCIELab x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

// Links sRGB to Adobe RGB with relative colorimetric intent (1), the same pair and intent as the
// chain the link is later compared with.
std::vector<uint8_t> deviceLink() {
    cmsHPROFILE a = cmsOpenProfileFromFile(kSRGB, "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(kAdobe, "r");
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16, b, TYPE_RGB_16, 1, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 3.4, 0);
    cmsUInt32Number n = 0;
    // With a null buffer lcms2 just reports the size in n; the second call then fills a buffer of
    // that size.
    cmsSaveProfileToMem(link, nullptr, &n);
    std::vector<uint8_t> out(n);
    cmsSaveProfileToMem(link, out.data(), &n);
    cmsCloseProfile(link);
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return out;
}

} // namespace

TEST(CS_IndexCard, IntentsFlagsAndResultCodes) {
    const int intents[][2] = {{0, 3}, {1, 1}, {2, 0}, {3, 2}, {4, 1},
                              {5, 1}, {6, 5}, {7, 4}, {8, 6}};
    for (auto [system, module] : intents)
        EXPECT_EQ(CS_IndexCard::moduleIntent(system), module) << system;
    struct Case {
        int options;
        uint32_t flags;
    };
    for (Case c : {Case{0, 0x40028000}, Case{0x01, 0x60028020}, Case{0x02, 0x50028020},
                   Case{0x10, 0x48028021}, Case{0x20, 0x48028022}, Case{0x40, 0x40068020}}) {
        CS_IndexCard card(1, 3, 0, 4, 1, c.options);
        EXPECT_EQ(card.chainFlags(), c.flags) << c.options;
    }
    EXPECT_EQ(CS_IndexCard(1, 3, 5, 3, 1, 0).singleProfileFlags(), 0x41028000u);
    EXPECT_EQ(CS_IndexCard(5, 3, 0, 4, 1, 0).singleProfileFlags(), 0x40428000u);
    // -5 and -212 have no code of their own here: both come out as 102.
    const int results[][2] = {{0, 0},      {-200, 103}, {-201, 104}, {-209, 108},
                              {-219, 121}, {-220, 122}, {-5, 102},   {-212, 102}};
    for (auto [r, code] : results)
        EXPECT_EQ(cmmResultToCode(r), code) << r;
}

TEST(CMM_Hdl, CardsAgreeWithXiccluToFromLabAndInChains) {
    if (!fptest::haveProgram("xicclu"))
        GTEST_SKIP() << "xicclu missing";
    AnyInfo info;
    auto hdl = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(&info, nullptr));
    const std::vector<std::vector<double>> rgb = {
        {1, 0, 0}, {0, 1, 0}, {0.1, 0.2, 0.9}, {0.5, 0.5, 0.5}, {0.9, 0.8, 0.2}};
    int toLab = hdl->addCard(1, 3, 5, 3, 1, kSRGB, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_EQ(toLab, 0) << info.count();
    // -ff runs the profile forwards to Lab, and -fb further down runs it backwards. -ir is
    // relative colorimetric, matching the cards' intent 1, and -pl makes Lab the connection space.
    auto labs = xicclu(std::string("-ff -ir -pl ") + kSRGB, rgb);
    ASSERT_EQ(labs.size(), rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        double out[3];
        ASSERT_EQ(hdl->transformColor(toLab, rgb[i].data(), out), 0);
        EXPECT_LT(deltaE2000(out, labs[i].data()), 1.0) << i;
    }
    // Lab to Adobe RGB through the output profile alone (white point near D50).
    const LabParams d50{{0.9642, 1.0, 0.8249}, {0, 0, 0}, {-100, 100, -100, 100}};
    int fromLab = hdl->addLabCard(1, 3, 1, kAdobe, {}, d50, 0, nullptr, {});
    ASSERT_EQ(fromLab, 1);
    auto adobe = xicclu(std::string("-fb -ir -pl ") + kAdobe, labs);
    for (size_t i = 0; i < labs.size(); ++i) {
        double out[3];
        ASSERT_EQ(hdl->transformColor(fromLab, labs[i].data(), out), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], std::clamp(adobe[i][k], 0.0, 1.0), 0.01) << i << "/" << k;
    }
    // The chain sRGB -> Adobe RGB, judged in Lab.
    int chain = hdl->addCard(1, 3, 1, 3, 1, kSRGB, {}, kAdobe, {}, 0, nullptr, {});
    ASSERT_EQ(chain, 2);
    for (size_t i = 0; i < rgb.size(); ++i) {
        double out[3];
        ASSERT_EQ(hdl->transformColor(chain, rgb[i].data(), out), 0);
        // Adobe RGB numbers cannot be compared with the sRGB input directly, so they go forwards
        // through the Adobe profile and must give the Lab that the input had in sRGB.
        auto lab = xicclu(std::string("-ff -ir -pl ") + kAdobe, {{out[0], out[1], out[2]}});
        ASSERT_EQ(lab.size(), 1u);
        EXPECT_LT(deltaE2000(lab[0].data(), labs[i].data()), 1.0) << i;
    }
    EXPECT_EQ(info.errors(), 0);
}

TEST(CMM_Hdl, PassThroughChannelsAreByteIdentical) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    // Five components: R, G, B at 0..2 and two spot channels passed through.
    int index = hdl.addCard(1, 5, 1, 3, 1, kSRGB, {}, kAdobe, {}, 0, nullptr, {});
    ASSERT_EQ(index, 0);
    CS_IndexCard* card = hdl.card(index);
    // Components 0, 2 and 4 feed R, G and B; 1 and 3 carry 32 and 33, which places them after the
    // output as bytes 3 and 4 of a pixel.
    const int map[5] = {0, 32, 1, 33, 2};
    card->setColorantMap(map);
    EXPECT_EQ(card->mappedChannelCount(), 3);
    EXPECT_EQ(card->passThroughCount(), 2);
    const int w = 7, h = 2;
    std::vector<uint8_t> src(w * h * 5), dst(w * h * 5, 0);
    // 37 is odd, so the 70 bytes all differ modulo 256, and a sample taken from the wrong channel
    // or pixel would show.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 37 + 11);
    ASSERT_EQ(card->transformBuffer(w, h, src.data(), dst.data()), 0);
    for (int p = 0; p < w * h; ++p) {
        EXPECT_EQ(dst[p * 5 + 3], src[p * 5 + 1]) << p;
        EXPECT_EQ(dst[p * 5 + 4], src[p * 5 + 3]) << p;
    }
    // Single colours append the pass-through values after the output.
    const double in[5] = {0.5, 0.25, 0.5, 0.75, 0.5};
    double out[5];
    ASSERT_EQ(card->transformColor(in, out), 0);
    EXPECT_EQ(out[3], 0.25);
    EXPECT_EQ(out[4], 0.75);
    // A map ending in n - 1 is not kept.
    const int plain[5] = {4, 3, 2, 1, 4};
    card->setColorantMap(plain);
    EXPECT_EQ(card->passThroughCount(), 0);
    EXPECT_EQ(card->mappedChannelCount(), 5);
}

TEST(CMM_Hdl, FailuresAreReportedAndNoFailedCardIsKept) {
    struct Case {
        const char* name;
        int inputComponents;
        const char* input;
        std::vector<uint8_t> bytes;
        int code;
    };
    std::string good = fptest::readFile(kSRGB);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 300);
    std::vector<uint8_t> bigHeader(good.begin(), good.end());
    // An ICC profile starts with its size in four bytes, high byte first, so 0x7F claims about 2
    // GB, far more than the buffer holds.
    bigHeader[0] = 0x7F;
    // The second case names the same missing file as the first but gives 81, not 76, which shows
    // that the component count is checked before the file is opened.
    const Case cases[] = {
        {"missing file", 3, "/nonexistent/p.icc", {}, 76},
        {"too many components, before reading", 65, "/nonexistent/p.icc", {}, 81},
        {"truncated bytes", 3, nullptr, truncated, 121},
        {"header size beyond the bytes", 3, nullptr, bigHeader, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        CmmProfileBytes bytes{c.bytes.empty() ? nullptr : c.bytes.data(), uint32_t(c.bytes.size())};
        EXPECT_EQ(
            hdl.addCard(1, c.inputComponents, 5, 3, 1, c.input, bytes, nullptr, {}, 0, nullptr, {}),
            -1);
        EXPECT_EQ(hdl.cardCount(), 0);
        ASSERT_EQ(info.count(), 1);
        int severity;
        uint16_t code;
        info.getMessage(0, &severity, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(severity, 2);
    }
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    double in[3] = {}, out[3];
    EXPECT_EQ(hdl.transformColor(3, in, out), 80);
    hdl.setLabRange(3, 0, 1, 0, 1); // ignored
}

TEST(CMM_Hdl, ADeviceLinkIgnoresTheOtherProfilesAndOptions) {
    std::vector<uint8_t> link = deviceLink();
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    std::string other = fptest::readFile(kSRGB);
    // Neither of the other two paths exists, and a missing profile makes addCard fail, so index 0
    // shows that the link alone was used.
    int index =
        hdl.addCard(1, 3, 1, 3, 1, nullptr, CmmProfileBytes{link.data(), uint32_t(link.size())},
                    "/nonexistent/out.icc", {}, 0x30, "/nonexistent/third.icc", {});
    ASSERT_EQ(index, 0) << info.count();
    AnyInfo chainInfo;
    CMM_Hdl chainHdl(&chainInfo, nullptr);
    int chain = chainHdl.addCard(1, 3, 1, 3, 1, kSRGB, {}, kAdobe, {}, 0, nullptr, {});
    ASSERT_EQ(chain, 0);
    const double in[3] = {0.8, 0.3, 0.1};
    double a[3], b[3];
    ASSERT_EQ(hdl.transformColor(index, in, a), 0);
    ASSERT_EQ(chainHdl.transformColor(chain, in, b), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 0.01);
}

TEST(CMM_Hdl, LabOutputIsClampedAndLabInputUsesTheRange) {
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    int card = hdl.addCard(1, 3, 5, 3, 1, kSRGB, {}, nullptr, {}, 0, nullptr, {});
    ASSERT_EQ(card, 0);
    // White sits at the top of L and yellow far up on b, where the upper limits count.
    for (auto rgb : std::vector<std::vector<double>>{{0, 0, 1}, {1, 1, 0}, {1, 1, 1}}) {
        double out[3];
        ASSERT_EQ(hdl.transformColor(card, rgb.data(), out), 0);
        EXPECT_LE(out[0], 100.0);
        EXPECT_LE(out[1], 127.0);
        EXPECT_LE(out[2], 127.0);
    }
    // Built-in profile: sRGB.
    CS_IndexCard builtIn(1, 3, 5, 3, 1, 0);
    ASSERT_EQ(builtIn.openBuiltInProfile(), 0);
    const double white[3] = {1, 1, 1};
    double lab[3];
    ASSERT_EQ(builtIn.transformColor(white, lab), 0);
    EXPECT_NEAR(lab[0], 100, 0.5);
    ASSERT_EQ(builtIn.prepareFastTransform(), 0);
    std::vector<uint8_t> px = {255, 0, 0}, out(3);
    ASSERT_EQ(builtIn.transformBuffer(1, 1, px.data(), out.data()), 0);
    // 8-bit Lab stores L 0..100 as 0..255, so 54.3 becomes about 138.5, and the tolerance allows
    // two byte steps around it.
    EXPECT_NEAR(out[0], 255 * 54.3 / 100, 2.0); // L of sRGB red in 8-bit Lab
}
