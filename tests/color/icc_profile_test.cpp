#include "color/icc_profile.h"

#include <lcms2.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "base/file_stream.h"
#include "base/status.h"
#include "color/cmm_hdl.h"
#include "support/test_support.h"

namespace {

uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

struct RawTag {
    std::string bytes;             // the tag's bytes, type header's reserved field left out
    std::set<std::string> sharing; // signatures of the entries that share its data
};

// Tag table of a profile file read byte by byte: signature -> data and sharing group.
std::map<std::string, RawTag> rawTags(const std::string& b) {
    std::map<std::string, RawTag> out;
    std::map<uint32_t, std::set<std::string>> byOffset;
    const uint32_t n = be32(b, 128);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = 132 + 12 * size_t(i);
        const std::string sig = b.substr(e, 4);
        const uint32_t offset = be32(b, e + 4), size = be32(b, e + 8);
        RawTag t;
        t.bytes = b.substr(offset, 4) + b.substr(offset + 8, size - 8);
        out[sig] = t;
        byOffset[offset].insert(sig);
    }
    for (auto& [sig, t] : out)
        for (const auto& [offset, group] : byOffset)
            if (group.count(sig))
                t.sharing = group;
    return out;
}

ObjRef<ICCProfile> readProfile(const std::string& path, Status& st) {
    auto p = ObjRef<ICCProfile>::adopt(new ICCProfile());
    FileStream in(st, path.c_str(), kFomRb);
    p->read(st, in);
    return p;
}

void writeProfile(ICCProfile& p, const std::string& path) {
    Status st;
    {
        FileStream out(st, path.c_str(), kFomWb);
        p.write(st, out);
    }
    ASSERT_TRUE(st.empty());
}

void expectIccdumpClean(const std::string& path) {
    if (!fptest::haveProgram("iccdump"))
        return;
    const auto r = fptest::runProgram({"iccdump", "-v3", path});
    EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 2000);
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << path;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << path;
}

std::string profileFolder() {
    return (fptest::binaryDir() / "resources" / "profiles").string();
}

} // namespace

TEST(ICCProfile, DebianProfilesKeepEveryTagWhenWrittenBack) {
    const std::string profiles[] = {
        "/usr/share/color/icc/sRGB.icc",
        "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
        "/usr/share/color/icc/ghostscript/default_cmyk.icc",
        "/usr/share/color/icc/ghostscript/default_gray.icc",
        "/usr/share/color/icc/colord/AdobeRGB1998.icc",
        "/usr/share/color/icc/LCMSLABI.ICM",
        profileFolder() + "/FOGRA39_coated.icc",
    };
    fptest::TempDir dir;
    int sharedGroups = 0;
    for (const std::string& path : profiles) {
        SCOPED_TRACE(path);
        Status st;
        ObjRef<ICCProfile> p = readProfile(path, st);
        ASSERT_TRUE(st.empty());
        const std::string copy = (dir / "copy.icc").string();
        writeProfile(*p, copy);
        const std::string before = fptest::readFile(path), after = fptest::readFile(copy);
        EXPECT_EQ(be32(after, 0), after.size());
        EXPECT_EQ(after.compare(4, 80, before, 4, 80), 0) << "header";
        const auto a = rawTags(before), b = rawTags(after);
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [sig, tag] : a) {
            SCOPED_TRACE(sig);
            ASSERT_TRUE(b.count(sig));
            EXPECT_EQ(b.at(sig).bytes, tag.bytes);
            EXPECT_EQ(b.at(sig).sharing, tag.sharing);
            if (tag.sharing.size() > 1)
                ++sharedGroups;
        }
        // Tag data starts on four-byte boundaries.
        for (uint32_t i = 0; i < be32(after, 128); ++i)
            EXPECT_EQ(be32(after, 132 + 12 * size_t(i) + 4) % 4, 0u);
        cmsHPROFILE h = cmsOpenProfileFromFile(copy.c_str(), "r");
        EXPECT_NE(h, nullptr);
        if (h)
            cmsCloseProfile(h);
    }
    EXPECT_GT(sharedGroups, 0);
}

TEST(ICCProfile, BuiltTagsArePaddedAndShared) {
    ICCProfile p;
    const uint16_t gamma = 0x0233;
    auto* curve = new CtagCurve(1, &gamma);
    p.addTag(iccSignature("desc"), new CtagDesc("Hi"), 0);
    p.addTag(iccSignature("rTRC"), curve, 0);
    p.addTag(iccSignature("gTRC"), curve, 0);
    p.addTag(iccSignature("cprt"), new CtagText("No copyright"), 0);
    p.addTag(iccSignature("wtpt"), new CtagxyzArray(0.9642, 1.0, 0.8249), 0);
    p.setHeader(iccSignature("mntr"), iccSignature("GRAY"), iccSignature("XYZ "), 0);
    // Entries, then the padded tags with their type headers: desc 88, curve 8, text 16, XYZ 12.
    EXPECT_EQ(p.totalSize(), 132u + 5 * 12 + 96 + 16 + 24 + 20);
    ICCTag* found = nullptr;
    EXPECT_EQ(p.findTag(iccSignature("gTRC"), &found), 2);
    EXPECT_EQ(found, curve);
    EXPECT_EQ(p.findTag(iccSignature("bTRC"), &found), -1);
    EXPECT_EQ(found, nullptr);

    fptest::TempDir dir;
    const std::string path = (dir / "built.icc").string();
    writeProfile(p, path);
    const std::string b = fptest::readFile(path);
    ASSERT_EQ(b.size(), p.totalSize());
    const auto tags = rawTags(b);
    EXPECT_EQ(tags.at("rTRC").sharing, (std::set<std::string>{"rTRC", "gTRC"}));
    // The desc tag: table size unpadded (85 + 8), data padded with zeros to 88.
    EXPECT_EQ(be32(b, 132 + 8), 93u);
    const uint32_t descAt = be32(b, 132 + 4);
    EXPECT_EQ(b.substr(descAt + 93, 3), std::string(3, '\0'));
    EXPECT_EQ(be32(b, descAt + 8), 3u); // ASCII count with the zero
    // The curve keeps gamma 2.2 as u8Fixed8 and the white point is truncated.
    const uint32_t trcAt = be32(b, 132 + 12 + 4);
    EXPECT_EQ(b.substr(trcAt, 4), "curv");
    EXPECT_EQ(be32(b, trcAt + 8), 1u);
    EXPECT_EQ(uint8_t(b[trcAt + 12]), 0x02);
    EXPECT_EQ(uint8_t(b[trcAt + 13]), 0x33);
    EXPECT_EQ(be32(b, be32(b, 132 + 48 + 4) + 8), uint32_t(int32_t(0.9642 * 65536)));
    expectIccdumpClean(path);

    // Read back: the same classes and values.
    Status st;
    ObjRef<ICCProfile> back = readProfile(path, st);
    ASSERT_TRUE(st.empty());
    EXPECT_EQ(back->tagCount(), 5);
    EXPECT_EQ(back->tagAt(1), back->tagAt(2));
    auto* desc = dynamic_cast<CtagDesc*>(back->tagAt(0));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->text(), "Hi");
    auto* c = dynamic_cast<CtagCurve*>(back->tagAt(1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value(0), 0x0233);
    EXPECT_EQ(back->header.deviceClass, iccSignature("mntr"));
    EXPECT_EQ(back->header.creator, iccSignature("KVRW"));
    EXPECT_EQ(back->header.illuminant[2], 0xD32C);
}

TEST(ICCProfile, MalformedProfilesReadWhatFitsAndReportTheRest) {
    const std::string good = fptest::readFile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    struct Case {
        const char* what;
        std::string bytes;
        bool headerOnly; // nothing but the header can be read
    };
    std::string hugeCount = good;
    hugeCount[128] = '\x7f';
    std::string outside = good;
    outside[132 + 4] = '\x7f'; // first tag's offset far beyond the file
    std::string bigGrid = good;
    // The A2B0 LUT (mft2): grid points 255 cannot fit its data.
    const uint32_t a2b0 = be32(good, 132 + 3 * 12 + 4);
    bigGrid[a2b0 + 10] = '\xff';
    std::string badCurve = fptest::readFile("/usr/share/color/icc/ghostscript/default_gray.icc");
    const uint32_t ktrc = be32(badCurve, 132 + 4 * 12 + 4);
    badCurve[ktrc + 8] = '\x40'; // count far beyond the tag
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), false},
        {"huge tag count", hugeCount, true},
        {"tag outside the file", outside, false},
        {"lut grid beyond its data", bigGrid, false},
        {"curve count beyond its data", badCurve, false},
        {"header only", good.substr(0, 100), true},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "bad.icc").string();
        fptest::writeFile(path, c.bytes);
        Status st;
        ObjRef<ICCProfile> p = readProfile(path, st);
        EXPECT_FALSE(st.empty());
        if (!c.headerOnly) {
            EXPECT_GT(p->tagCount(), 0);
        }
        // What was read writes out as a well-formed profile.
        writeProfile(*p, (dir / "out.icc").string());
    }
}

TEST(CMM_Hdl, ProfileKindsFromTheHeader) {
    struct Case {
        std::string path;
        int space, pcs;
        bool link;
    };
    const Case cases[] = {
        {"/usr/share/color/icc/sRGB.icc", 1, 11, false},
        {profileFolder() + "/FOGRA39_coated.icc", 0, 5, false},
        {profileFolder() + "/test_6CLR.icc", 9, 5, false},
        {profileFolder() + "/test_MCH6.icc", 9, 5, false},
        {profileFolder() + "/container_Glatt.icc", 2, 11, false},
        {"/usr/share/color/icc/LCMSLABI.ICM", 5, 5, false},
    };
    AnyInfo info;
    CMM_Hdl hdl(&info, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int space = -1, pcs = -1;
        bool link = true;
        EXPECT_TRUE(hdl.readProfileKinds(c.path.c_str(), {}, &space, &pcs, &link));
        EXPECT_EQ(space, c.space);
        EXPECT_EQ(pcs, c.pcs);
        EXPECT_EQ(link, c.link);
    }
    // From bytes: a device link made with lcms2.
    cmsHPROFILE a = cmsOpenProfileFromFile("/usr/share/color/icc/sRGB.icc", "r");
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16, a, TYPE_RGB_16, 1, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 3.4, 0);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(link, nullptr, &n);
    std::vector<uint8_t> bytes(n);
    cmsSaveProfileToMem(link, bytes.data(), &n);
    cmsCloseProfile(link);
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    int space = -1, pcs = -1;
    bool isLink = false;
    EXPECT_TRUE(hdl.readProfileKinds(nullptr, {bytes.data(), uint32_t(bytes.size())}, &space, &pcs,
                                     &isLink));
    EXPECT_TRUE(isLink);
    EXPECT_EQ(space, 1);
    EXPECT_EQ(info.count(), 0);
    // Unreadable: message 52, kinds 12.
    EXPECT_FALSE(hdl.readProfileKinds("/nonexistent.icc", {}, &space, &pcs, &isLink));
    EXPECT_EQ(space, 12);
    uint16_t code = 0;
    info.getMessage(0, nullptr, &code);
    EXPECT_EQ(code, 52);
}

TEST(ICCProfile, DescriptionSearch) {
    const std::string glatt = profileFolder() + "/container_Glatt.icc";
    // lcms2 writes v2 descriptions as 'desc'.
    EXPECT_TRUE(profileDescContains(glatt.c_str(), "gloss"));
    EXPECT_TRUE(profileDescContains(glatt.c_str(), "GLOSS"));
    EXPECT_FALSE(profileDescContains(glatt.c_str(), "matte"));
    // Debian's sRGB: 'desc' is "sRGB", the manufacturer's 'dmnd' "lcms generated".
    EXPECT_TRUE(profileDescContains("/usr/share/color/icc/sRGB.icc", "sRGB"));
    EXPECT_TRUE(profileDescContains("/usr/share/color/icc/sRGB.icc", "Generated"));
    EXPECT_FALSE(profileDescContains("/nonexistent.icc", "sRGB"));
}
