#include "colour_module/colour_module.h"

#include <lcms2.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::string s = fptest::readFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

CmmProfileBytes bytesOf(const std::vector<uint8_t>& v) {
    return CmmProfileBytes{v.data(), uint32_t(v.size())};
}

// xicclu's answers for the input lines (values 0..1 or Lab).
std::vector<std::vector<double>> xicclu(const std::vector<std::string>& args,
                                        const std::vector<std::vector<double>>& inputs) {
    fptest::TempDir dir;
    std::ostringstream in;
    for (const auto& v : inputs) {
        for (double d : v)
            in << d << ' ';
        in << '\n';
    }
    fptest::writeFile(dir / "in.txt", in.str());
    std::string cmd = "xicclu -v0";
    for (const auto& a : args)
        cmd += " '" + a + "'";
    cmd += " < '" + (dir / "in.txt").string() + "'";
    auto r = fptest::runProgram({"/bin/sh", "-c", cmd});
    return fptest::numberRows(r.out);
}

double deltaE2000(const double a[3], const double b[3]) {
    cmsCIELab x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

// Lab from the module's 0..1 encoding.
void decodeLab(const double* v, double lab[3]) {
    lab[0] = v[0] * 100;
    lab[1] = v[1] * 255 - 128;
    lab[2] = v[2] * 255 - 128;
}

struct TransformHolder {
    CmmTransform* t = nullptr;
    ~TransformHolder() {
        if (t)
            t->release();
    }
};

} // namespace

TEST(ColourModule, BuiltInProfileIsSRGBVersion2) {
    uint32_t size = 0;
    ASSERT_EQ(cmmGetBuiltInProfile(0, nullptr, &size), kCmmOk);
    ASSERT_GT(size, 128u);
    std::vector<uint8_t> bytes(size + 64);
    uint32_t small = 10;
    EXPECT_EQ(cmmGetBuiltInProfile(0, bytes.data(), &small), kCmmErrBufferSize);
    uint32_t room = uint32_t(bytes.size());
    ASSERT_EQ(cmmGetBuiltInProfile(0, bytes.data(), &room), kCmmOk);
    EXPECT_EQ(room, size);
    EXPECT_EQ(bytes[8], 2); // major version
    EXPECT_EQ(cmmCheckProfile(CmmProfileBytes{bytes.data(), size}), kCmmOk);
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), size);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    cmsCloseProfile(h);
}

TEST(ColourModule, MalformedProfilesAreRefusedWithoutReadingPastTheirEnd) {
    std::vector<uint8_t> good = fileBytes(kSRGB);
    ASSERT_EQ(cmmCheckProfile(bytesOf(good)), kCmmOk);
    auto be = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        v[at] = uint8_t(x >> 24);
        v[at + 1] = uint8_t(x >> 16);
        v[at + 2] = uint8_t(x >> 8);
        v[at + 3] = uint8_t(x);
    };
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"header size beyond the bytes", 0, uint32_t(good.size() + 1)},
        {"header size below 132", 0, 100},
        {"huge tag count", 128, 0x10000000},
        {"tag offset past the end", 132 + 4, uint32_t(good.size() + 10)},
        {"tag size past the end", 132 + 8, 0xFFFFFFF0},
        {"tag offset inside the header", 132 + 4, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        be(bad, c.at, c.value);
        EXPECT_EQ(cmmCheckProfile(bytesOf(bad)), kCmmErrProfile);
        // Copy into a buffer of exactly that length so that a read past it shows in ASan.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
        memcpy(exact.get(), bad.data(), bad.size());
        TransformHolder t;
        EXPECT_EQ(cmmOpenProfileData(CmmProfileBytes{exact.get(), uint32_t(bad.size())}, 1,
                                     0x41028000, 0, &t.t, "KV_DebSingleProfile.txt"),
                  kCmmErrProfile);
        EXPECT_EQ(t.t, nullptr);
        CmmProfileReader reader;
        EXPECT_EQ(reader.openMemory(CmmProfileBytes{exact.get(), uint32_t(bad.size())}, -1, 3, 0),
                  kCmmErrProfile);
    }
    // Every truncation is refused, never read past.
    for (size_t n = 0; n < good.size(); n += 97) {
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        memcpy(cut.get(), good.data(), n);
        EXPECT_EQ(cmmCheckProfile(CmmProfileBytes{cut.get(), uint32_t(n)}), kCmmErrProfile) << n;
    }
    TransformHolder missing;
    EXPECT_EQ(cmmOpenProfileFile("/nonexistent/x.icc", 1, 0x41028000, 0, &missing.t, "x"),
              kCmmErrFileOpen);
}

TEST(ColourModule, SingleProfilesAgreeWithXicclu) {
    if (!fptest::haveProgram("xicclu"))
        GTEST_SKIP() << "xicclu missing";
    const std::vector<std::vector<double>> rgb = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0.5}, {0.2, 0.7, 0.4}, {1, 1, 1}, {0, 0, 0}};
    for (const char* profile : {kSRGB, kAdobe}) {
        SCOPED_TRACE(profile);
        auto expected = xicclu({"-ff", "-ir", "-pl", profile}, rgb);
        ASSERT_EQ(expected.size(), rgb.size());
        TransformHolder t;
        ASSERT_EQ(cmmOpenProfileFile(profile, 1, 0x41028000, 0, &t.t, "KV_DebSingleProfile.txt"),
                  kCmmOk);
        ASSERT_EQ(t.t->inputChannels(), 3);
        ASSERT_EQ(t.t->outputChannels(), 3);
        for (size_t i = 0; i < rgb.size(); ++i) {
            double v[3] = {rgb[i][0], rgb[i][1], rgb[i][2]};
            ASSERT_EQ(t.t->transformColor(v), kCmmOk);
            double lab[3];
            decodeLab(v, lab);
            EXPECT_LT(deltaE2000(lab, expected[i].data()), 1.0)
                << i << ": " << lab[0] << " " << lab[1] << " " << lab[2];
        }
        // From Lab to the device.
        const std::vector<std::vector<double>> labs = {{50, 20, -30}, {80, -10, 10}, {30, 0, 0}};
        auto device = xicclu({"-fb", "-ir", "-pl", profile}, labs);
        ASSERT_EQ(device.size(), labs.size());
        TransformHolder back;
        ASSERT_EQ(cmmOpenProfileFile(profile, 1, 0x40428000, 0, &back.t, "x"), kCmmOk);
        for (size_t i = 0; i < labs.size(); ++i) {
            double v[3] = {labs[i][0] / 100, labs[i][1] / 255 + 128.0 / 255,
                           labs[i][2] / 255 + 128.0 / 255};
            ASSERT_EQ(back.t->transformColor(v), kCmmOk);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(v[k], device[i][k], 0.01) << i << "/" << k;
        }
    }
}

TEST(ColourModule, ChainsAndBuffersOfEverySampleSize) {
    std::vector<uint8_t> srgb = fileBytes(kSRGB), adobe = fileBytes(kAdobe);
    TransformHolder chain;
    ASSERT_EQ(cmmOpenProfilePair(bytesOf(srgb), 1, bytesOf(adobe), 1, 0x40028000, 0, &chain.t,
                                 "KV_Deb2Profile.txt"),
              kCmmOk);
    // Pixel (0.8, 0.3, 0.1) in doubles, 16 and 8 bits through planar and interleaved layouts.
    const double px[3] = {0.8, 0.3, 0.1};
    double single[3] = {px[0], px[1], px[2]};
    ASSERT_EQ(chain.t->transformColor(single), kCmmOk);

    struct Case {
        int bytes;
        bool planar;
    };
    for (Case c : {Case{1, false}, Case{2, false}, Case{8, false}, Case{2, true}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.planar ? " planar" : ""));
        const int w = 5, h = 3;
        std::vector<uint8_t> src(size_t(w) * h * 3 * c.bytes), dst(src.size(), 0xEE);
        auto put = [&](uint8_t* p, double v) {
            if (c.bytes == 1)
                *p = uint8_t(v * 255 + 0.5);
            else if (c.bytes == 2) {
                uint16_t x = uint16_t(v * 65535 + 0.5);
                memcpy(p, &x, 2);
            } else
                memcpy(p, &v, 8);
        };
        auto get = [&](const uint8_t* p) {
            if (c.bytes == 1)
                return *p / 255.0;
            if (c.bytes == 2) {
                uint16_t x;
                memcpy(&x, p, 2);
                return x / 65535.0;
            }
            double d;
            memcpy(&d, p, 8);
            return d;
        };
        CMM_Buffer s{}, d{};
        for (CMM_Buffer* b : {&s, &d}) {
            b->pixelsPerLine = w;
            b->lines = h;
            b->bytesPerSample = c.bytes;
            b->channels = 3;
            b->pixelStride = c.planar ? c.bytes : 3 * c.bytes;
            b->lineStride = w * b->pixelStride;
        }
        for (int k = 0; k < 3; ++k) {
            size_t start = c.planar ? size_t(k) * w * h * c.bytes : size_t(k) * c.bytes;
            s.channel[k] = src.data() + start;
            d.channel[k] = dst.data() + start;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    put(s.channel[k] + y * s.lineStride + x * s.pixelStride, px[k]);
        ASSERT_EQ(chain.t->transformBuffers(&s, &d), kCmmOk);
        const double tolerance = c.bytes == 1 ? 2.5 / 255 : 0.002;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(get(d.channel[k] + y * d.lineStride + x * d.pixelStride), single[k],
                                tolerance);
    }
    CMM_Buffer tooMany{};
    tooMany.bytesPerSample = 4;
    EXPECT_EQ(chain.t->transformBuffers(&tooMany, &tooMany), kCmmErrFormat);

    // Derived transforms convert alike.
    CmmTransform* fast = cmmNewTransform(0, 0);
    ASSERT_EQ(chain.t->derive(0x40028000, 0, fast), kCmmOk);
    double again[3] = {px[0], px[1], px[2]};
    ASSERT_EQ(fast->transformColor(again), kCmmOk);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(again[k], single[k]);
    fast->release();
    CmmTransform* empty = cmmNewTransform(0, 0);
    double v[3] = {};
    EXPECT_EQ(empty->transformColor(v), kCmmErrNoTransform);
    empty->release();
}

TEST(ColourModule, ProfileReaderGivesTagsSizeFirst) {
    CmmProfileReader* reader = cmmNewProfileReader(0);
    ASSERT_EQ(reader->openFile(kSRGB, -1, 3, 0), kCmmOk);
    uint32_t size = 0;
    ASSERT_EQ(reader->readTag(cmsSigMediaWhitePointTag, 0, &size, nullptr), kCmmOk);
    EXPECT_EQ(size, 20u);
    std::vector<uint8_t> tag(size);
    ASSERT_EQ(reader->readTag(cmsSigMediaWhitePointTag, 0, &size, tag.data()), kCmmOk);
    EXPECT_EQ(memcmp(tag.data(), "XYZ ", 4), 0);
    uint32_t small = 4;
    EXPECT_EQ(reader->readTag(cmsSigMediaWhitePointTag, 0, &small, tag.data()), kCmmErrBufferSize);
    EXPECT_EQ(reader->readTag(0x41424344, 0, &size, nullptr), kCmmErrTagMissing);
    int32_t count = 32;
    std::vector<uint8_t> entries(32 * 38);
    EXPECT_EQ(reader->readColorantTable(0x80000, &count, entries.data()), kCmmErrTagMissing);
    reader->release();
}

TEST(ColourModule, BuildTimeProfilesPassIccdumpAndOpenInLcms2) {
    for (const char* name : {"sRGB.icc", "Gray_DotGain15.icc", "container_Glatt.icc",
                             "container_Matt.icc", "container_Natur.icc", "test_6CLR.icc",
                             "test_MCH6.icc", "test_7CLR.icc", "FOGRA39_coated.icc"}) {
        SCOPED_TRACE(name);
        std::string path = (fptest::binaryDir() / "resources/profiles" / name).string();
        std::vector<uint8_t> bytes = fileBytes(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[8], 2); // ICC version 2
        EXPECT_EQ(cmmCheckProfile(bytesOf(bytes)), kCmmOk);
        cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
        ASSERT_NE(h, nullptr);
        cmsCloseProfile(h);
        if (fptest::haveProgram("iccdump")) {
            auto r = fptest::runProgram({"iccdump", "-v3", path});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out.substr(0, 2000);
            EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out.substr(0, 2000);
        }
    }
    // The six-colour test profile converts device values to Lab; paper is light, full
    // Black is dark.
    TransformHolder t;
    ASSERT_EQ(cmmOpenProfileFile(
                  (fptest::binaryDir() / "resources/profiles/test_6CLR.icc").string().c_str(), 1,
                  0x41028000, 0, &t.t, "x"),
              kCmmOk);
    ASSERT_EQ(t.t->inputChannels(), 6);
    double paper[6] = {0, 0, 0, 0, 0, 0}, black[6] = {0, 0, 0, 1, 0, 0};
    ASSERT_EQ(t.t->transformColor(paper), kCmmOk);
    ASSERT_EQ(t.t->transformColor(black), kCmmOk);
    EXPECT_GT(paper[0] * 100, 95);
    EXPECT_LT(black[0] * 100, 20);
}
