#include "color/cmm_para.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/config_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

void parse(ConfigFile& file, std::string text) {
    file.Parse(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

TEST(CmmPara, ProfileNamesResolveAgainstTheFolder) {
    fptest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    fptest::writeFile(dir / "press.icc", "x");
    CmmPara p;
    p.setProfile((folder + "press.icc").c_str(), folder.c_str(), CmmPara::kOutput, true);
    EXPECT_STREQ(p.profileNameOf(4), "press.icc");
    EXPECT_EQ(std::string(p.profilePathOf(4)), folder + "press.icc");
    EXPECT_TRUE(p.profileUse[4]);
    p.setProfile("press.icc", folder.c_str(), CmmPara::kCMYKImage, true);
    EXPECT_EQ(std::string(p.profilePathOf(0)), folder + "press.icc");
    p.setProfile("/elsewhere/other.icc", folder.c_str(), CmmPara::kCMYKGraphic, true);
    EXPECT_STREQ(p.profilePathOf(1), "/elsewhere/other.icc");
    p.setProfile("", folder.c_str(), CmmPara::kCMYKGraphic, true);
    EXPECT_FALSE(p.profileUse[1]);
    EXPECT_EQ(p.profileNameOf(1), nullptr);
    std::string root;
    ASSERT_TRUE(p.getProfileRoot(root));
    EXPECT_EQ(root, folder);
}

TEST(CmmPara, DefaultsAndInit) {
    CmmPara d;
    EXPECT_EQ(d.intent[0], 4);
    EXPECT_EQ(d.cmykOPM, 0);
    EXPECT_TRUE(d.usesPDFIntent());
    const char* names[5] = {nullptr, nullptr, nullptr, nullptr, "out.icc"};
    const int intents[6] = {0, 1, 2, 3, 2, 3};
    CmmPara p;
    p.init(nullptr, names, intents, true, true, 0, nullptr, true, true, 5, 0, 0.955, false, false,
           false, 3, true, false, false, false, true, false);
    EXPECT_EQ(p.blackLimit, 9550);
    EXPECT_EQ(p.kisKIma, 1);
    EXPECT_EQ(p.kisKGra, 0);
    EXPECT_EQ(p.cmykOPM, 1);
    EXPECT_EQ(p.intent[6], 0);
    EXPECT_EQ(p.intent[11], 3);
    EXPECT_FALSE(p.usesPDFIntent());
    CmmPara q(p);
    q.allCreate = true;
    EXPECT_TRUE(p.isEqual(q));
    q.quality = 50;
    EXPECT_FALSE(p.isEqual(q));
}

TEST(CmmPara, SourceProfilesIntentsAndColorants) {
    bindHost();
    TestDoc doc(1);
    CmmPara p;
    p.setProfile("cmyk-ima.icc", nullptr, CmmPara::kCMYKImage, false);
    p.setProfile("cmyk-gra.icc", nullptr, CmmPara::kCMYKGraphic, false);
    p.setProfile("devn.icc", nullptr, CmmPara::kDevNImage, false);
    p.grayGraUseCMYK = true;
    const char* colorants[2] = {"Orange", "Green"};
    p.setDevNColorants(2, colorants);
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    bool via = false;
    EXPECT_STREQ(p.getSourceProfile(gray, false, &via, nullptr), "cmyk-gra.icc");
    EXPECT_TRUE(via);
    EXPECT_STREQ(p.getSourceProfile(gray, false, &via, "over.icc"), "over.icc");
    EXPECT_EQ(p.getSourceProfile(gray, true, &via, nullptr), nullptr);
    EXPECT_FALSE(via);
    const ASAtom og[2] = {ASAtomFromString("Orange"), ASAtomFromString("Green")};
    const ASAtom go[2] = {og[1], og[0]};
    const double c[2] = {0, 1}, m[2] = {0.5, 0}, y[2] = {1, 1}, k[2] = {0, 0};
    PDFCSpace same, swapped;
    same.makeDeviceN(doc.cos(), ASAtomNull, 2, og, c, m, y, k);
    swapped.makeDeviceN(doc.cos(), ASAtomNull, 2, go, c, m, y, k);
    EXPECT_STREQ(p.getSourceProfile(same, true, &via, nullptr), "devn.icc");
    EXPECT_EQ(p.getSourceProfile(swapped, true, &via, nullptr), nullptr);
    p.intent.fill(2);
    p.intent[12] = 3;
    EXPECT_EQ(p.getIntent(same, true, true), 3);
    EXPECT_EQ(p.getIntent(same, true, false), 2);
    p.spotMap = true;
    p.targetCS = 1;
    EXPECT_TRUE(p.convertsColorant("Cyan", nullptr));
    p.targetCS = 0;
    EXPECT_FALSE(p.convertsColorant("Cyan", nullptr));
    EXPECT_FALSE(p.convertsColorant("All", nullptr));
    EXPECT_TRUE(p.convertsColorant("Gold", nullptr));
    p.addSpotName("Gold");
    EXPECT_FALSE(p.convertsColorant("Gold", nullptr));
    EXPECT_TRUE(p.sameForImageAndGraphics(gray, false) == false);
}

TEST(CmmPara, KeyFileForm) {
    fptest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    fptest::writeFile(dir / "press.icc", "x");
    bool ok = false;
    ConfigFile in;
    parse(in, "CMYK_IMAGE_PROFILE=press.icc\nOUT_PROFILE=press.icc\nRI_CAL_IMAGE=2\n"
              "IGN_EP=1\nIGN_RGB=0\nBLACKLM=12000\nSPOT_MAP=1\n");
    CmmPara p(in, &ok, folder.c_str());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(p.profileUse[0]);
    EXPECT_EQ(std::string(p.profilePathOf(0)), folder + "press.icc");
    EXPECT_EQ(p.intent[10], 2);
    EXPECT_EQ(p.intent[0], 1);
    EXPECT_TRUE(p.ignoreCMYK);
    EXPECT_TRUE(p.ignoreGray);
    EXPECT_FALSE(p.ignoreRGB);
    EXPECT_EQ(p.blackLimit, 10000);
    EXPECT_TRUE(p.spotMap);
    EXPECT_EQ(p.cmykOPM, 1);
    ConfigFile out;
    ASSERT_TRUE(p.writeConfig(out));
    const char* text = nullptr;
    EXPECT_EQ(out.GetString("RPATH", &text), 0);
    EXPECT_STREQ(text, "...");
    EXPECT_EQ(out.GetString("CMYK_IMAGE_PROFILE", &text), 0);
    EXPECT_STREQ(text, "press.icc");
    int32_t v = 0;
    EXPECT_NE(out.GetLong("RI_ICC_IMAGE", v), 0);
    EXPECT_NE(out.GetLong("USE_CMYK_IMAGE", v), 0);
    bool again = false;
    CmmPara back(out, &again, folder.c_str());
    ASSERT_TRUE(again);
    EXPECT_TRUE(back.isEqual(p));
    bool rejected = true;
    ConfigFile v2;
    parse(v2, "CMM_VERS=2\n");
    CmmPara other(v2, &rejected, folder.c_str());
    EXPECT_FALSE(rejected);
}

TEST(CmmPara, TheShippedStandardSetConvertsToTheFOGRA39Profile) {
    const fs::path file = fptest::sourceDir() / "resources/ColorManagement/Standard EURO";
    const std::string folder = (fptest::binaryDir() / "resources/profiles").string() + "/";
    ConfigFile config;
    ASSERT_EQ(config.Read(file.c_str()), 0);
    bool ok = false;
    CmmPara p(config, &ok, folder.c_str());
    ASSERT_TRUE(ok);
    EXPECT_STREQ(p.profileNameOf(CmmPara::kOutput), "FOGRA39_coated.icc");
    EXPECT_TRUE(fs::exists(p.profilePathOf(CmmPara::kOutput)));
    EXPECT_TRUE(p.profileUse[CmmPara::kOutput]);
    EXPECT_TRUE(p.pdfxCreate);
    EXPECT_EQ(p.targetCS, 0);
    EXPECT_EQ(p.intent[CmmPara::kKindRGB], 2);
    EXPECT_FALSE(p.usesPDFIntent());
}
