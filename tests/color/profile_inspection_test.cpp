#include "color/profile_inspection.h"

#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "color/cmm_hdl.h"
#include "support/test_support.h"

namespace {

std::string profile(const char* name) {
    return (fptest::binaryDir() / "resources/profiles" / name).string();
}

// A header-and-description profile of a data colour space, written with lcms2.
std::string headerOnly(const fptest::TempDir& dir, const char* file, cmsColorSpaceSignature space,
                       const wchar_t* en, const wchar_t* zh = nullptr) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, space);
    cmsSetPCS(h, cmsSigLabData);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 2);
    if (zh)
        cmsMLUsetWide(mlu, "zh", "CN", zh);
    cmsMLUsetWide(mlu, "en", "US", en);
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    std::string path = (dir / file).string();
    cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    return path;
}

} // namespace

TEST(ProfileInspection, DescriptionsAndWhitePoints) {
    char desc[257];
    double white[3];
    ASSERT_TRUE(readICCProfileDesc(profile("FOGRA39_coated.icc").c_str(), nullptr, 0, desc, white));
    EXPECT_NE(strstr(desc, "FOGRA39"), nullptr) << desc;
    ASSERT_TRUE(
        readICCProfileDesc(profile("container_Natur.icc").c_str(), nullptr, 0, desc, white));
    EXPECT_STREQ(desc, "Paper container: uncoated");
    cmsCIELab paper{92, 0, 3.5};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &paper);
    EXPECT_NEAR(white[0], xyz.X, 1e-3);
    EXPECT_NEAR(white[1], xyz.Y, 1e-3);
    EXPECT_NEAR(white[2], xyz.Z, 1e-3);

    // An 'mluc' description whose first record has no ANSI form gives the next record.
    fptest::TempDir dir;
    std::string two = headerOnly(dir, "two.icc", cmsSigCmykData, L"English name", L"\u4e2d\u6587");
    ASSERT_TRUE(readICCProfileDesc(two.c_str(), nullptr, 0, desc, nullptr));
    EXPECT_STREQ(desc, "English name");
    // From bytes; a missing white point tag fails and leaves D50.
    std::string bytes = fptest::readFile(two);
    EXPECT_FALSE(readICCProfileDesc(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                    uint32_t(bytes.size()), desc, white));
    EXPECT_EQ(white[0], 0.9642);
    // Malformed bytes: false, empty description.
    bytes[3] = char(0xFF);
    EXPECT_FALSE(readICCProfileDesc(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                    uint32_t(bytes.size()), desc, nullptr));
    EXPECT_STREQ(desc, "");
}

TEST(ProfileInspection, ColorantNamesByColourSpace) {
    fptest::TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        int count;
        std::vector<std::string> names;
        bool found;
    };
    const std::vector<std::string> six = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    std::vector<std::string> seven = six;
    seven.push_back("Blue");
    const Case cases[] = {
        {"6CLR with table", profile("test_6CLR.icc"), 6, six, true},
        {"MCH6 with table", profile("test_MCH6.icc"), 6, six, true},
        {"7CLR with table", profile("test_7CLR.icc"), 7, seven, true},
        {"CMYK", profile("FOGRA39_coated.icc"), 0, {}, false},
        {"gray", profile("container_Matt.icc"), 1, {"Gray"}, true},
        {"hexachrome by description",
         headerOnly(dir, "hexa.icc", cmsSig6colorData, L"Hexachrome coated"), 6, six, true},
        {"epson by description",
         headerOnly(dir, "epson.icc", cmsSig6colorData, L"6CLR Profile for EPSON x"),
         6,
         {"NSpaceProcessColor_LightCyan", "Cyan", "NSpaceProcessColor_LightMagenta", "Magenta",
          "Yellow", "Black"},
         true},
        {"five without table",
         headerOnly(dir, "five.icc", cmsSig5colorData, L"Five"),
         5,
         {"Unknown-3", "Unknown-2", "Unknown-1", "Unknown0", "Unknown1"},
         false},
        {"CMY",
         headerOnly(dir, "cmy.icc", cmsSigCmyData, L"CMY"),
         3,
         {"Cyan", "Magenta", "Yellow"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        int count = -1;
        std::vector<std::string> names;
        EXPECT_EQ(hdl.getProfileColorants(c.path.c_str(), &count, names), c.found);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(info.errors(), 0);
    }
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    int count = -1;
    std::vector<std::string> names;
    EXPECT_FALSE(hdl.getProfileColorants("/nonexistent/p.icc", &count, names));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(info.errors(), 1);
    std::vector<std::string> wrong;
    EXPECT_FALSE(readProfileColorantNames(profile("test_6CLR.icc").c_str(), 7, wrong));
}

// A profile that cannot convert is told apart from one that can before any run takes it: the
// file, its header's size, its tag table and every tag within the file, the "acsp" signature,
// and a transform the colour module builds from it. Made from a Debian profile and the press
// profile by changing their bytes.
TEST(ProfileInspection, AProfileThatCannotConvertIsToldWhatIsWrong) {
    fptest::TempDir dir;
    const std::string press = fptest::readFile(profile("FOGRA39_coated.icc"));
    const std::string srgb = fptest::readFile("/usr/share/color/icc/sRGB.icc");
    auto be32 = [](std::string& bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    auto tagCount = [](const std::string& bytes) {
        return uint32_t(uint8_t(bytes[128])) << 24 | uint32_t(uint8_t(bytes[129])) << 16 |
               uint32_t(uint8_t(bytes[130])) << 8 | uint8_t(bytes[131]);
    };
    std::string huge = press, many = press, past = press, sign = press, zeroed = srgb;
    be32(huge, 0, 0x80000000u);
    be32(many, 128, 1000000000u);
    for (uint32_t i = 0; i < tagCount(past); ++i)
        be32(past, 132 + 12 * i + 4, uint32_t(press.size()) + 1000);
    sign[36] = 'x';
    // Every tag's data made zero: its type signatures name no type.
    for (uint32_t i = 0; i < tagCount(zeroed); ++i) {
        const size_t at = 132 + 12 * i;
        const uint32_t offset = uint32_t(uint8_t(zeroed[at + 4])) << 24 |
                                uint32_t(uint8_t(zeroed[at + 5])) << 16 |
                                uint32_t(uint8_t(zeroed[at + 6])) << 8 | uint8_t(zeroed[at + 7]);
        std::fill(zeroed.begin() + offset, zeroed.begin() + offset + 4, '\0');
    }
    struct Case {
        const char* name;
        std::string bytes; // empty: no file
        const char* fault; // null: it converts
    } cases[] = {
        {"press profile", press, nullptr},
        {"Debian sRGB", srgb, nullptr},
        {"cut short", press.substr(0, 5000),
         "cut short: its header gives 246936 bytes, the file holds 5000"},
        {"header of 2^31 bytes", huge, "cut short: its header gives 2147483648 bytes"},
        {"10^9 tags", many, "its tag table of 1000000000 tags runs past its end"},
        {"offsets past the end", past, "lies outside the profile (offset 247936"},
        {"no signature", sign, "no ICC profile (no \"acsp\" signature)"},
        {"a header only", press.substr(0, 100), "less than a profile's header"},
        {"tags of no type", zeroed, "the colour module builds no transform from it"},
        {"missing", "", "there is no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string(c.name) + ".icc")).string();
        if (!c.bytes.empty())
            fptest::writeFile(path, c.bytes);
        std::string fault;
        EXPECT_EQ(checkProfileFile(path, &fault), c.fault == nullptr) << fault;
        if (c.fault)
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}
