/*
 * Drives the colour-matching set CmmPara through the ways it gets its values: setProfile and plain
 * fields, init, the constructor over two profiles, a colour table and key files. The key file
 * tests run in a circle, from text to ConfigFile to CmmPara, through writeConfig into a second
 * ConfigFile and back into a set that isEqual compares with the first. Other tests ask a filled
 * set which profile, intent or colorant treatment it picks. Profile slots and colour kinds are two
 * separate index ranges, so the same number means different things in profileName and in intent.
 * Tests that build colour spaces call bindHost before the document and the atoms, and those that
 * need files make their own temporary folders.
 */
#include "color/cmm_para.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "base/config_file.h"
#include "base/key_set_check.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// Takes the text by value to have a writable buffer for literals too. That buffer is gone on
// return, while the tests go on reading the ConfigFile. The result of Parse is not looked at here;
// a bad text shows up in the set built from it.
void parse(ConfigFile& file, std::string text) {
    file.Parse(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

TEST(CmmPara, ProfileNamesResolveAgainstTheFolder) {
    fptest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    fptest::writeFile(dir / "press.icc", "x");
    CmmPara p;
    // A full path below the folder is cut to the part after it: the name becomes "press.icc" while
    // the path keeps the folder. The plain name set for slot 0 further down ends in the same path
    // from the other side.
    p.setProfile((folder + "press.icc").c_str(), folder.c_str(), CmmPara::kOutput,
                 CmmPara::ProfileCheck::Exists);
    EXPECT_STREQ(p.profileNameOf(4), "press.icc");
    EXPECT_EQ(std::string(p.profilePathOf(4)), folder + "press.icc");
    EXPECT_TRUE(p.profileUse[4]);
    p.setProfile("press.icc", folder.c_str(), CmmPara::kCMYKImage, CmmPara::ProfileCheck::Exists);
    EXPECT_EQ(std::string(p.profilePathOf(0)), folder + "press.icc");
    // A path outside the folder stays whole, as name and as path, and is not joined to the folder.
    p.setProfile("/elsewhere/other.icc", folder.c_str(), CmmPara::kCMYKGraphic,
                 CmmPara::ProfileCheck::Exists);
    EXPECT_STREQ(p.profilePathOf(1), "/elsewhere/other.icc");
    // An empty name clears the slot: slot 1 was in use with the path from the step before and now
    // has neither name nor flag.
    p.setProfile("", folder.c_str(), CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::Exists);
    EXPECT_FALSE(p.profileUse[1]);
    EXPECT_EQ(p.profileNameOf(1), nullptr);
    std::string root;
    // The root is taken from the set itself, after slots 4 and 0 have resolved under the folder;
    // no folder is passed in here.
    ASSERT_TRUE(p.getProfileRoot(root));
    EXPECT_EQ(root, folder);
    // A folder given without its separator is one only up to a separator.
    fptest::writeFile(dir / "ICC2" / "x.icc", "x");
    // As plain text ".../ICC" is a prefix of ".../ICC2/x.icc". A bare prefix test would cut the
    // name to "2/x.icc", so the match has to end at a separator.
    const std::string bare = dir.path().string() + "/ICC";
    p.setProfile((folder + "ICC2/x.icc").c_str(), bare.c_str(), CmmPara::kRGBImage,
                 CmmPara::ProfileCheck::Exists);
    EXPECT_EQ(std::string(p.profileNameOf(CmmPara::kRGBImage)), folder + "ICC2/x.icc");
    p.setProfile((folder + "press.icc").c_str(), dir.path().string().c_str(), CmmPara::kRGBImage,
                 CmmPara::ProfileCheck::Exists);
    EXPECT_STREQ(p.profileNameOf(CmmPara::kRGBImage), "press.icc");
}

TEST(CmmPara, DefaultsAndInit) {
    CmmPara d;
    // This 4 belongs to a set made from nothing. A key file that leaves the intent out gives 1
    // instead, as KeyFileForm checks, so the two starting points must not be merged.
    EXPECT_EQ(d.intent[0], 4);
    EXPECT_EQ(d.cmykOPM, 0);
    EXPECT_TRUE(d.usesPDFIntent());
    const char* names[5] = {nullptr, nullptr, nullptr, nullptr, "out.icc"};
    // Six intents are spread over more kinds than six: kind 6 ends up with 0, which among these
    // values is only the first, and kind 11 with 3.
    const int intents[6] = {0, 1, 2, 3, 2, 3};
    CmmPara p;
    p.init(nullptr, names, intents,
           {.grayUseCMYK = true,
            .spotMap = true,
            .knockout = true,
            .blackOvp = true,
            .kisKIma = 5,
            .blackLimit = 0.955,
            .cmykOPM = 3,
            .toGrayRGB = true,
            .pdfxCreate = true},
           CmmPara::ProfileCheck::None);
    // init takes the black limit as a fraction and stores ten-thousandths, so 0.955 becomes 9550.
    // On the same scale 10000 is 100 %.
    EXPECT_EQ(p.blackLimit, 9550);
    // init narrows what it is given: kisKIma 5 comes out as 1, and so does cmykOPM 3. Setting the
    // field directly does not, as the JSON round trip carries a kisKIma of 2.
    EXPECT_EQ(p.kisKIma, 1);
    EXPECT_EQ(p.kisKGra, 0);
    EXPECT_EQ(p.cmykOPM, 1);
    EXPECT_EQ(p.intent[6], 0);
    EXPECT_EQ(p.intent[11], 3);
    EXPECT_FALSE(p.usesPDFIntent());
    // q starts as a copy, so each comparison turns on the one field changed last. allCreate does
    // not count for equality, quality does.
    CmmPara q(p);
    q.allCreate = true;
    EXPECT_TRUE(p.isEqual(q));
    q.quality = 50;
    EXPECT_FALSE(p.isEqual(q));
}

TEST(CmmPara, AllKnockoutNeedsBothKnockoutOptions) {
    struct Case {
        bool colorKO, grayKO, all;
    };
    // The full truth table of the two options; either one alone is not enough.
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                          {true, true, true}};
    for (const Case& c : cases) {
        CmmPara p;
        p.colorKO = c.colorKO;
        p.grayKO = c.grayKO;
        EXPECT_EQ(p.isAllKnockout(), c.all) << c.colorKO << c.grayKO;
    }
    // init's one knockout switch sets both.
    const char* names[5] = {nullptr, nullptr, nullptr, nullptr, "out.icc"};
    const int intents[6] = {1, 1, 1, 1, 1, 1};
    CmmPara p;
    p.init(nullptr, names, intents, {.knockout = true}, CmmPara::ProfileCheck::None);
    EXPECT_TRUE(p.isAllKnockout());
}

TEST(CmmPara, SourceProfilesIntentsAndColorants) {
    // Has to come before the test document, the atoms and the DeviceN spaces below, which work
    // through the host it binds.
    bindHost();
    TestDoc doc(1);
    CmmPara p;
    // With ProfileCheck::None the names are taken as they are, and no such files need to exist.
    p.setProfile("cmyk-ima.icc", nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
    p.setProfile("cmyk-gra.icc", nullptr, CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::None);
    p.setProfile("devn.icc", nullptr, CmmPara::kDevNImage, CmmPara::ProfileCheck::None);
    p.grayGraUseCMYK = true;
    const char* colorants[2] = {"Orange", "Green"};
    p.setDevNColorants(2, colorants);
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    bool via = false;
    // Gray graphics have no profile of their own here; grayGraUseCMYK sends them to the CMYK
    // graphic profile, and via reports that detour. An explicit profile, "over.icc", wins over
    // both. The image flag is not set, so gray images find nothing, and via must then read false
    // although an earlier call left it true.
    EXPECT_STREQ(p.getSourceProfile(gray, CmmPara::ObjectClass::Graphics, &via, nullptr),
                 "cmyk-gra.icc");
    EXPECT_TRUE(via);
    EXPECT_STREQ(p.getSourceProfile(gray, CmmPara::ObjectClass::Graphics, &via, "over.icc"),
                 "over.icc");
    EXPECT_EQ(p.getSourceProfile(gray, CmmPara::ObjectClass::Images, &via, nullptr), nullptr);
    EXPECT_FALSE(via);
    const ASAtom og[2] = {ASAtomFromString("Orange"), ASAtomFromString("Green")};
    // The same two colorants in the other order. The set's DeviceN profile is matched by names in
    // sequence, because a profile's channels have a fixed order, so swapped finds none.
    const ASAtom go[2] = {og[1], og[0]};
    const double c[2] = {0, 1}, m[2] = {0.5, 0}, y[2] = {1, 1}, k[2] = {0, 0};
    PDFCSpace same, swapped;
    same.makeDeviceN(doc.cos(), ASAtomNull, 2, og, c, m, y, k);
    swapped.makeDeviceN(doc.cos(), ASAtomNull, 2, go, c, m, y, k);
    EXPECT_STREQ(p.getSourceProfile(same, CmmPara::ObjectClass::Images, &via, nullptr), "devn.icc");
    EXPECT_EQ(p.getSourceProfile(swapped, CmmPara::ObjectClass::Images, &via, nullptr), nullptr);
    p.intent.fill(2);
    // Every other kind holds 2, so a 3 can come from kind 12 alone. It is picked when spots are in
    // use; without them the same space yields 2.
    p.intent[12] = 3;
    EXPECT_EQ(p.getIntent(same, CmmPara::ObjectClass::Images, CmmPara::SpotUse::Used), 3);
    EXPECT_EQ(p.getIntent(same, CmmPara::ObjectClass::Images, CmmPara::SpotUse::None), 2);
    p.spotMap = true;
    // The target decides for Cyan: on target 1 it has no plate and is converted, on target 0 it is
    // one of the process inks and stays. "All" stays whatever the spot mapping says.
    p.targetCS = 1;
    EXPECT_TRUE(p.convertsColorant("Cyan", nullptr));
    p.targetCS = 0;
    EXPECT_FALSE(p.convertsColorant("Cyan", nullptr));
    EXPECT_FALSE(p.convertsColorant("All", nullptr));
    EXPECT_TRUE(p.convertsColorant("Gold", nullptr));
    // Naming a spot in the set takes it out of the conversion, so the same question about "Gold"
    // turns from true to false.
    p.addSpotName("Gold");
    EXPECT_FALSE(p.convertsColorant("Gold", nullptr));
    // Gray graphics go through the CMYK profile and gray images do not, so the two classes cannot
    // share one treatment.
    EXPECT_TRUE(p.sameForImageAndGraphics(gray, CmmPara::SpotUse::None) == false);
}

TEST(CmmPara, KeyFileForm) {
    fptest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    fptest::writeFile(dir / "press.icc", "x");
    bool ok = false;
    ConfigFile in;
    // Most keys are left out on purpose of the check: the assertions below cover values read
    // directly, values carried over from a related key and values that a missing key stands for.
    parse(in, "CMYK_IMAGE_PROFILE=press.icc\nOUT_PROFILE=press.icc\nRI_CAL_IMAGE=2\n"
              "IGN_EP=1\nIGN_RGB=0\nBLACKLM=12000\nSPOT_MAP=1\n");
    CmmPara p(in, &ok, folder.c_str());
    ASSERT_TRUE(ok);
    EXPECT_TRUE(p.profileUse[0]);
    EXPECT_EQ(std::string(p.profilePathOf(0)), folder + "press.icc");
    // The text has no key for kind 10 itself, which takes over RI_CAL_IMAGE. Because the two
    // agree, writeConfig leaves RI_ICC_IMAGE out again further down.
    EXPECT_EQ(p.intent[10], 2);
    EXPECT_EQ(p.intent[0], 1);
    // IGN_EP stands for CMYK and gray together; RGB has its own key and stays off.
    EXPECT_TRUE(p.ignoreCMYK);
    EXPECT_TRUE(p.ignoreGray);
    EXPECT_FALSE(p.ignoreRGB);
    EXPECT_EQ(p.blackLimit, 10000);
    EXPECT_TRUE(p.spotMap);
    // CMYKOP is not in the text. The reader then gives 1, whereas a default-made set has 0.
    EXPECT_EQ(p.cmykOPM, 1);
    ConfigFile out;
    ASSERT_TRUE(p.writeConfig(out));
    const char* text = nullptr;
    // The getters return 0 when the key was found, so the EXPECT_NE checks below mean that a key
    // was not written.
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
    // Starts as true so that only the constructor can turn it false. A version other than the
    // expected one refuses the whole set, not single keys.
    bool rejected = true;
    ConfigFile v2;
    parse(v2, "CMM_VERS=2\n");
    CmmPara other(v2, &rejected, folder.c_str());
    EXPECT_FALSE(rejected);
}

TEST(CmmPara, TheShippedStandardSetConvertsToTheFOGRA39Profile) {
    const fs::path file = fptest::sourceDir() / "resources/ColorManagement/Standard EURO";
    // The set comes from the source tree but its profiles from the build tree, so the build has to
    // have placed them there before this test runs.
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

// The key file holds a key only where the form says: use flags that differ from the name,
// kinds 10 to 13 that differ from kinds 4 and 5, set BPC flags, the paired or single ignore
// and knockout keys, a filter and a quality off their defaults.
TEST(CmmPara, KeyFileWritesConditionalKeysOnlyWhereTheyDiffer) {
    struct Case {
        const char* label;
        std::function<void(CmmPara&)> set;
        std::vector<std::pair<const char*, int>> present; // key, value
        std::vector<const char*> absent;
    };
    // Each case changes a default set and lists keys that must and must not appear. The written
    // form is kept small by leaving out whatever the reader can work out, so an omission is right
    // only if the read at the end restores the same set.
    const Case cases[] = {
        {"defaults",
         [](CmmPara&) {},
         {{"IGN_EP", 0}, {"ALLKO", 0}, {"CMM_VERS", 1}},
         {"USE_OUT_PROFILE", "RI_ICC_IMAGE", "RI_SPOT_GRAFIK", "BPC_CMYK_IMAGE", "BPC_ICC_IMAGE",
          "IGN_CMYKEP", "IGN_GRAY", "COLKO", "GRAYKO", "IMAFILT", "JPEGQ", "RPATH", "CMYK_PROFILE",
          "WHITE_BG"}},
        {"named slot switched off",
         [](CmmPara& p) {
             // Naming a slot switches it on, so a named slot that is on needs no flag key. Only
             // the off state has to be written, as USE_OUT_PROFILE=0.
             p.setProfile("out.icc", nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
             p.profileUse[CmmPara::kOutput] = false;
         },
         {{"USE_OUT_PROFILE", 0}},
         {}},
        {"unnamed slot switched on",
         [](CmmPara& p) { p.profileUse[CmmPara::kCMYKImage] = true; },
         {{"USE_CMYK_IMAGE", 1}},
         {"CMYK_IMAGE_PROFILE"}},
        {"ICC and spot kinds apart from the calibrated ones",
         [](CmmPara& p) {
             // The image kinds now differ from the calibrated image kind in intent, and the spot
             // graphic kind (one after the image kind) in BPC. Their partners still agree with the
             // calibrated kinds and get no key.
             p.intent[CmmPara::kKindICC] = 3;
             p.bpc[CmmPara::kKindSpot + 1] = true;
         },
         {{"RI_ICC_IMAGE", 3}, {"BPC_SPOT_GRAFIK", 1}},
         {"RI_ICC_GRAFIK", "BPC_SPOT_IMAGE"}},
        {"calibrated kinds carry the others along",
         [](CmmPara& p) {
             // Both flags are on, so the ICC kind agrees with the calibrated one and BPC_CAL_IMAGE
             // speaks for both. Written twice, the value would be harmless to read but would break
             // the rule that such keys mark a difference.
             p.bpc[CmmPara::kKindCal] = true;
             p.bpc[CmmPara::kKindICC] = true;
         },
         {{"BPC_CAL_IMAGE", 1}},
         {"BPC_ICC_IMAGE", "BPC_CAL_GRAFIK"}},
        {"ignore and knockout pairs apart",
         [](CmmPara& p) {
             // Gray now differs from CMYK, and colour knockout from gray knockout. The joint keys
             // cannot say that, so each pair is split into two keys, and the half that is 0 is
             // written too.
             p.ignoreGray = true;
             p.colorKO = true;
         },
         {{"IGN_CMYKEP", 0}, {"IGN_GRAY", 1}, {"COLKO", 1}, {"GRAYKO", 0}},
         {"IGN_EP", "ALLKO"}},
        {"filter and quality",
         [](CmmPara& p) {
             p.filter = 4;
             p.quality = 55;
         },
         {{"IMAFILT", 4}, {"JPEGQ", 55}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CmmPara p;
        c.set(p);
        ConfigFile out;
        ASSERT_TRUE(p.writeConfig(out));
        for (const auto& [key, value] : c.present) {
            // No expected value is negative, so -1 cannot pass for one if the key is not found.
            int32_t v = -1;
            EXPECT_EQ(out.GetLong(key, v), 0) << key;
            EXPECT_EQ(v, value) << key;
        }
        for (const char* key : c.absent) {
            // Asked for as text, so a key counts as present even if its value is no number.
            const char* text = nullptr;
            EXPECT_NE(out.GetString(key, &text), 0) << key;
        }
        // And it reads back as it was.
        bool ok = false;
        // No folder is given, which suits sets whose names were made without one: "out.icc" has to
        // come back as the same plain text.
        CmmPara back(out, &ok, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(back.isEqual(p));
    }
}

// Names below the profile folder are written plain (with "RPATH" and the default profile
// relative) and resolve in whatever folder the reader gives; the old "WHITE_BG" key sets both
// gray flags before their own keys.
TEST(CmmPara, KeyFileNamesResolveInTheReadersFolder) {
    // Both folders hold a file of the same name, so the path alone tells which folder a reader
    // used.
    fptest::TempDir one, two;
    const std::string first = one.path().string() + "/", second = two.path().string() + "/";
    fptest::writeFile(one / "press.icc", "x");
    fptest::writeFile(two / "press.icc", "x");
    CmmPara p;
    p.setProfile((first + "press.icc").c_str(), first.c_str(), CmmPara::kOutput,
                 CmmPara::ProfileCheck::Exists);
    // Assigned directly as a full path, without setProfile; writeConfig is what shortens it to
    // "press.icc".
    p.defaultProfile = first + "press.icc";
    ConfigFile out;
    ASSERT_TRUE(p.writeConfig(out));
    const char* text = nullptr;
    ASSERT_EQ(out.GetString("CMYK_PROFILE", &text), 0);
    EXPECT_STREQ(text, "press.icc");
    ASSERT_EQ(out.GetString("OUT_PROFILE", &text), 0);
    EXPECT_STREQ(text, "press.icc");
    struct Case {
        std::string folder;
        std::string wantPath;
    };
    // In the second case the folder does not exist. The name is kept and the path falls back to
    // the plain name instead of pointing into a missing folder; the default profile follows the
    // same rule.
    const Case cases[] = {{second, second + "press.icc"},
                          {(two / "missing").string() + "/", "press.icc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bool ok = false;
        CmmPara back(out, &ok, c.folder.c_str());
        ASSERT_TRUE(ok);
        EXPECT_STREQ(back.profileNameOf(CmmPara::kOutput), "press.icc");
        EXPECT_EQ(std::string(back.profilePathOf(CmmPara::kOutput)), c.wantPath);
        EXPECT_EQ(back.defaultProfile, c.wantPath);
    }
    struct Gray {
        const char* text;
        bool image, graphic;
    };
    // With WHITE_BG=1 both flags go on, then CMMG_GRA=0 takes the graphic one back, which works
    // only if the old key is applied first. A value that is no number leaves both off.
    const Gray grays[] = {{"WHITE_BG=1\n", true, true},
                          {"WHITE_BG=1\nCMMG_GRA=0\n", true, false},
                          {"WHITE_BG=x\n", false, false}};
    for (const Gray& g : grays) {
        SCOPED_TRACE(g.text);
        ConfigFile in;
        parse(in, g.text);
        bool ok = false;
        CmmPara q(in, &ok, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(q.grayImaUseCMYK, g.image);
        EXPECT_EQ(q.grayGraUseCMYK, g.graphic);
    }
}

// Which spot colorants go through the colour module: the set's spot mapping, the special and
// process names, a target that prints the colorant, the set's spot names, and a colour table's
// colorant map (its sources, targets and second targets stay plates; it also keeps C, M, Y
// apart on RGB and gray targets).
TEST(CmmPara, ConvertsColorantAsTheSetSays) {
    bindHost();
    TestDoc doc(1);
    struct Case {
        const char* label;
        const char* colorant;
        bool spotMap;
        int targetCS;
        bool withMap;
        bool targetHasGold;
        bool converts;
    };
    // The empty name converts even with spot mapping off, while "Copper" does not. "Black" stays a
    // plate on target 1, where "Cyan" is converted, so the black ink is not handled like the other
    // three.
    const Case cases[] = {
        {"no name", "", false, 0, false, false, true},
        {"spot mapping off", "Copper", false, 0, false, false, false},
        {"plain spot", "Copper", true, 0, false, false, true},
        {"registration", "All", true, 0, false, false, false},
        {"black", "Black", true, 1, false, false, false},
        {"cyan on CMYK", "Cyan", true, 0, false, false, false},
        {"cyan on RGB", "Cyan", true, 1, false, false, true},
        {"cyan on gray", "Cyan", true, 2, false, false, true},
        {"cyan on RGB under a map", "Cyan", true, 1, true, false, false},
        {"a spot name", "Pantone 1", true, 0, false, false, false},
        {"the target prints it", "Gold", true, 0, false, true, false},
        {"map source", "Gold", true, 0, true, false, false},
        {"map target", "Orange", true, 0, true, false, false},
        {"map second target", "Silver", true, 0, true, false, false},
        {"not in the map", "Copper", true, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CmmPara p;
        p.spotMap = c.spotMap;
        p.targetCS = c.targetCS;
        // Added in every case, so the other rows also show that a listed spot name affects no
        // colorant but itself.
        p.addSpotName("Pantone 1");
        if (c.withMap) {
            p.colorantMap.emplace(4);
            // These three colours end with this block, before convertsColorant looks at the map.
            const SColor gold("Gold", 0, 0, nullptr, -1.0), orange("Orange", 0, 0, nullptr, -1.0),
                silver("Silver", 0, 0, nullptr, -1.0);
            // Gold is the source, Orange the target and Silver the second target. The three map
            // cases ask for each in turn, and "Copper", which the entry does not name, is still
            // converted.
            p.colorantMap->add(ColorantMapEntry(gold, orange, 1, &silver, 0.5));
        }
        // The space stays CMYK even in the cases with targetCS 1 or 2, and Cyan is converted there
        // all the same: for the process inks the set's targetCS decides, not this space.
        PDFCSpace target(PDFCSpace::kDeviceCMYK);
        if (c.targetHasGold) {
            // A target with its own Gold channel can print the colorant directly, so it is not
            // converted although spot mapping is on.
            const ASAtom names[2] = {ASAtomFromString("Cyan"), ASAtomFromString("Gold")};
            const double cy[2] = {1, 0}, m[2] = {0, 0.3}, y[2] = {0, 1}, k[2] = {0, 0};
            target.makeDeviceN(doc.cos(), ASAtomNull, 2, names, cy, m, y, k);
        }
        EXPECT_EQ(p.convertsColorant(c.colorant, &target), c.converts);
    }
}

// The standard state over an RGB and an output profile: kinds by the given intents, the
// conversion's usual options on, names resolved without looking at the disk.
TEST(CmmPara, StandardStateOverTwoProfiles) {
    // The null entry has to be skipped, not turned into an empty name: spotNames below holds just
    // "Gold".
    const char* spots[2] = {"Gold", nullptr};
    CmmPara p("/profiles/", "rgb.icc", "out.icc", 3, 0, true, 2, spots);
    EXPECT_STREQ(p.profileNameOf(CmmPara::kRGBImage), "rgb.icc");
    EXPECT_STREQ(p.profilePathOf(CmmPara::kRGBGraphic), "/profiles/rgb.icc");
    EXPECT_STREQ(p.profilePathOf(CmmPara::kOutput), "/profiles/out.icc");
    // The constructor is given no CMYK profile, so that slot stays without a name and switched
    // off.
    EXPECT_EQ(p.profileNameOf(CmmPara::kCMYKImage), nullptr);
    EXPECT_FALSE(p.profileUse[CmmPara::kCMYKImage]);
    // Kinds 2 and 3, the RGB ones, carry the 3 passed in; kinds 4, 5 and 10 to 13 carry the 0; all
    // others hold 2.
    const int want[CmmPara::kKinds] = {2, 2, 3, 3, 0, 0, 2, 2, 2, 2, 0, 0, 0, 0};
    for (int k = 0; k < CmmPara::kKinds; ++k)
        EXPECT_EQ(p.intent[size_t(k)], want[k]) << k;
    EXPECT_EQ(p.spotNames, std::vector<std::string>{"Gold"});
    EXPECT_TRUE(p.spotMap);
    EXPECT_EQ(p.cmykOPM, 1);
    EXPECT_TRUE(p.toGrayRGB && p.whiteKO && p.ovpGray);
    EXPECT_FALSE(p.colorKO || p.grayKO || p.blackOvp || p.grayImaUseCMYK);
    EXPECT_EQ(p.blackLimit, 10000);
    EXPECT_EQ(p.blackType, 4095);
    EXPECT_EQ(p.defaultIntent, 1);
    EXPECT_EQ(p.quality, 90);
    EXPECT_EQ(p.spotTintScale, 10000);
    EXPECT_FALSE(p.isAllKnockout());
}

// The colorants of process colours beyond the four process inks stay as spots: those of a
// colorant table, and the Orange, Green and Blue channels of a multi-channel table's colours.
TEST(CmmPara, ProcessColoursKeepTheirOwnColorantsAsSpots) {
    struct Case {
        const char* label;
        int channels; // 4, 6, 7; 2: DeviceN over Cyan and Gold
        std::vector<std::string> spots;
    };
    const Case cases[] = {
        {"CMYK", 4, {"Silver"}},
        {"CMYK, Orange, Green", 6, {"Silver", "Orange", "Green"}},
        {"CMYK, Orange, Green, Blue", 7, {"Silver", "Orange", "Green", "Blue"}},
        {"DeviceN", 2, {"Silver", "Gold"}},
    };
    // Declared outside the loop because the DeviceN inks are handed its address; it has to live
    // longer than each case's table.
    SColTable gold(2);
    gold.add(std::make_unique<SColor>("Cyan", 0, 0, nullptr, -1.0));
    gold.add(std::make_unique<SColor>("Gold", 0, 0, nullptr, -1.0));
    // Shared by the cases with 4, 6 and 7 channels, each using as many leading values as it has
    // channels.
    const double values[7] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The table's colours share one model: the first ink's.
        SColTable table;
        // Press is marked as output and Silver is not. Silver therefore appears among the spots in
        // every case, while Press never does and adds only the colorants its model has beyond the
        // four process inks: with 6 channels Orange and Green, in the DeviceN case Gold but not
        // Cyan.
        for (const auto& [name, output] : {std::pair{"Press", 1}, std::pair{"Silver", 0}}) {
            auto ink = std::make_unique<SColor>(name, 0, 0, nullptr, -1.0);
            if (c.channels == 2)
                ink->setDevN(values, &gold);
            else
                ink = std::make_unique<SColor>(name, 0, c.channels, values, -1.0);
            ink->setOutput(output);
            table.add(std::move(ink));
        }
        // Makes sure the ink really got the model the case is about, since the expected spots
        // depend on the channel count.
        ASSERT_EQ(table.at(0)->getComponentCount(), c.channels);
        CmmPara para;
        para.setColorTable(table);
        EXPECT_EQ(para.spotNames, c.spots);
        // Filling the set from a colour table lists spots but must not create a colorant map,
        // which would also keep C, M and Y apart on RGB targets.
        EXPECT_FALSE(para.colorantMap);
    }
}

// A key file written on another system, read from disk as it lies (lines ending in CR LF or
// LF): profile names with "\" or, from the third character on, ":" between their parts are
// kept with "/", find their file under the profile folder and are written back with "/"; a
// drive form stays text. A second read of the written form gives the same set.
TEST(CmmPara, AnOldKeyFileWithBackslashNamesKeepsAndWritesSlashes) {
    fptest::TempDir dir;
    const std::string folder = (dir / "profiles").string() + "/";
    fs::create_directories(dir / "profiles" / "press");
    fptest::writeFile(dir / "profiles" / "press" / "FOGRA39.icc", "x");
    fptest::writeFile(dir / "profiles" / "press" / "gray.icc", "x");
    struct Case {
        const char* line; // one slot's name key
        int slot;
        const char* name; // as kept and written
        bool found;       // resolved under the folder
    };
    // In "press:FOGRA39.icc" the colon is the sixth character and becomes a slash. In "C:" it is
    // the second and stays, so that name matches nothing under the folder and its path remains the
    // plain text.
    const Case cases[] = {
        {"OUT_PROFILE=press\\FOGRA39.icc", CmmPara::kOutput, "press/FOGRA39.icc", true},
        {"OUT_PROFILE=press:FOGRA39.icc", CmmPara::kOutput, "press/FOGRA39.icc", true},
        {"GRAY_GRAFIK_PROFILE=press/gray.icc", CmmPara::kGrayGraphic, "press/gray.icc", true},
        {"OUT_PROFILE=C:\\press\\FOGRA39.icc", CmmPara::kOutput, "C:/press/FOGRA39.icc", false},
        {"OUT_PROFILE=press\\missing.icc", CmmPara::kOutput, "press/missing.icc", false},
    };
    // A carriage return left at the end of a value would make the name differ from the file on
    // disk, so the CR LF rows fail if the reader splits at LF alone.
    for (const char* end : {"\r\n", "\n"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (end[0] == '\r' ? " CR LF" : " LF"));
            const fs::path file = dir / "old set";
            fptest::writeFile(file, std::string("CMM_VERS=1") + end + c.line + end +
                                        "CMYK_PROFILE=press\\FOGRA39.icc" + end);
            ConfigFile config;
            ASSERT_EQ(config.Read(file.c_str()), 0);
            bool ok = false;
            CmmPara p(config, &ok, folder.c_str());
            ASSERT_TRUE(ok);
            ASSERT_NE(p.profileNameOf(c.slot), nullptr);
            EXPECT_STREQ(p.profileNameOf(c.slot), c.name);
            // A slot counts as used because it has a name, even where the file was not found.
            EXPECT_TRUE(p.profileUse[c.slot]);
            EXPECT_EQ(std::string(p.profilePathOf(c.slot)),
                      c.found ? folder + c.name : std::string(c.name));
            // The default profile line is the same in each case and must resolve whatever happens
            // to the slot's own name.
            EXPECT_EQ(p.defaultProfile, folder + "press/FOGRA39.icc");
            ConfigFile out;
            ASSERT_TRUE(p.writeConfig(out));
            const char* text = nullptr;
            const std::string line = c.line;
            // The key is the part before "=", so the written value is looked up under the very key
            // it was read from.
            const std::string key = line.substr(0, line.find('='));
            ASSERT_EQ(out.GetString(key.c_str(), &text), 0);
            EXPECT_STREQ(text, c.name);
            bool again = false;
            CmmPara back(out, &again, folder.c_str());
            ASSERT_TRUE(again);
            // For the names not found this holds as well: the text with slashes is already in its
            // final form and a second read leaves it alone.
            EXPECT_TRUE(back.isEqual(p));
        }
    }
}

// The shipped set with one line changed, taken out or cut: what the set's key rules refuse,
// and the short, well-formed sets they still take.
TEST(CmmPara, TheKeyRulesRefuseValuesTheFieldsCannotHold) {
    // A blank first line, so that every key's line follows a line end.
    const std::string euro =
        "\n" + fptest::readFile(fptest::sourceDir() / "resources/ColorManagement/Standard EURO");
    struct Case {
        const char* key;   // the line of this key is replaced ...
        const char* value; // ... by KEY=VALUE; null: taken out
        const char* fault; // empty: taken
    };
    // A limit above the range is taken and read as 100 %, but a negative one is refused. An empty
    // value is refused for a flag, and for OUT_PROFILE it counts as missing. Profile names must
    // stay below the folder, so a leading slash or a ".." part is refused, also when written with
    // a backslash. Only the version and the output profile are required; the other keys taken out
    // here may go.
    const Case cases[] = {
        {"BLACKLM", "99999999999999999999", "key \"BLACKLM\": \"99999999999999999999\""},
        {"BLACKLM", "-5", "key \"BLACKLM\""},
        {"BLACKLM", "12000", ""}, // above 100 % reads as 100 %
        {"RI_DEFAULT", "77", "key \"RI_DEFAULT\": \"77\" is not a whole number from 0 to 9"},
        {"RI_RGB_IMAGE", "nan", "key \"RI_RGB_IMAGE\": \"nan\""},
        {"RI_CMYK_GRAFIK", "9", ""},
        {"BLACKType", "-1", "key \"BLACKType\": \"-1\" is not a whole number from 0 to 4095"},
        {"BLACKType", "4096", "key \"BLACKType\""},
        {"CMYKOP", "4", "key \"CMYKOP\""},
        {"SPOT_MAP", "2", "key \"SPOT_MAP\""},
        {"USE_RGB_IMAGE", "yes", "key \"USE_RGB_IMAGE\""},
        {"BPC_RGB_IMAGE", "", "key \"BPC_RGB_IMAGE\""},
        {"RGBDELTA", "10001", "key \"RGBDELTA\""},
        {"TRGCS", "13", "key \"TRGCS\""},
        {"CMM_VERS", "2", "key \"CMM_VERS\""},
        {"CMM_VERS", nullptr, "key \"CMM_VERS\" is missing"},
        {"OUT_PROFILE", nullptr, "key \"OUT_PROFILE\" is missing"},
        {"OUT_PROFILE", "", "key \"OUT_PROFILE\" is missing"},
        {"OUT_PROFILE", "../../../../etc/passwd",
         "key \"OUT_PROFILE\": \"../../../../etc/passwd\""},
        {"OUT_PROFILE", "/etc/passwd", "key \"OUT_PROFILE\": \"/etc/passwd\""},
        {"RGB_IMAGE_PROFILE", "..\\sRGB.icc", "key \"RGB_IMAGE_PROFILE\""},
        {"RGB_IMAGE_PROFILE", nullptr, ""}, // optional profiles may go
        {"BLACKOP", nullptr, ""},           // as may options, which keep their defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        // With the line end in front, the search for "OUT_PROFILE=" cannot stop inside a longer
        // key such as "USE_OUT_PROFILE=".
        const std::string line = std::string("\n") + c.key + "=";
        const size_t at = euro.find(line);
        ASSERT_NE(at, std::string::npos);
        const size_t end = euro.find('\n', at + 1);
        std::string text = euro;
        // The range runs from the line end before the key up to, but not including, the one after
        // it. Taking a line out therefore leaves the neighbouring lines whole, with one line end
        // between them.
        text.replace(at, end - at, c.value ? line + c.value : std::string());
        ConfigFile file;
        std::string fault;
        // An empty expected fault means the set must be accepted, hence the negation on the
        // right-hand side.
        EXPECT_EQ(KeySetCheck::parse(text, file, CmmPara::configRules(), &fault), !*c.fault)
            << fault;
        // Finding an empty string always succeeds, so for accepted sets the check above is the one
        // that counts.
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
    // Cut anywhere inside a line, the set is refused with the key of the line it ends in.
    for (size_t cut : {size_t(200), size_t(201), euro.size() - 1}) {
        SCOPED_TRACE(cut);
        ConfigFile file;
        std::string fault;
        EXPECT_FALSE(KeySetCheck::parse(euro.substr(0, cut), file, CmmPara::configRules(), &fault));
        EXPECT_NE(fault.find("cut short"), std::string::npos) << fault;
    }
    // The shortest set that converts: its version and output profile.
    ConfigFile file;
    std::string fault;
    // The closing line end matters: without it the last line would count as cut short, as in the
    // loop above.
    EXPECT_TRUE(KeySetCheck::parse("CMM_VERS=1\nOUT_PROFILE=FOGRA39_coated.icc\n", file,
                                   CmmPara::configRules(), &fault))
        << fault;
}
