// The JSON form of the colour-matching set and the key file's handling of outside input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/config_file.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "color/cmm_para.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Gives the writer's own upper bound for the text plus 16 spare bytes as the buffer, then cuts the
// string to the count that write returns. The tests compare these strings whole, so no zero
// padding may stay behind.
std::string written(const JSONObject& json) {
    std::string text(static_cast<size_t>(json.getMaxTextLength()) + 16, '\0');
    const int64_t n =
        json.write(text.data(), static_cast<int64_t>(text.size()), JSONLayout::LineBreaks);
    // A negative count becomes 0 and so an empty string. Cast to size_t as it stands, -1 would
    // turn into the largest size there is and resize would throw.
    text.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
    return text;
}

// Uses EXPECT rather than ASSERT, since gtest's fatal checks need a void function and this one
// returns a value. The parser and its tree die on return, so the set can lean on nothing inside
// them afterwards.
CmmPara readBack(const std::string& text, const char* folder, bool* ok = nullptr) {
    JSONParser parser(text);
    EXPECT_TRUE(parser.ok()) << text;
    return CmmPara(parser.root.get(), folder, ok);
}

// The three profiles are set with ProfileCheck::Exists, so the caller has to create press.icc,
// rgb.icc and sub/gray.icc under folder first. A member lost in the JSON form shows only if its
// value here differs from what the reader fills in by itself; keep that in mind when changing a
// value.
CmmPara fullSet(const std::string& folder) {
    CmmPara p;
    p.setProfile("press.icc", folder.c_str(), CmmPara::kOutput, CmmPara::ProfileCheck::Exists);
    p.setProfile("rgb.icc", folder.c_str(), CmmPara::kRGBImage, CmmPara::ProfileCheck::Exists);
    p.setProfile("rgb.icc", folder.c_str(), CmmPara::kRGBGraphic, CmmPara::ProfileCheck::Exists);
    p.setProfile("sub/gray.icc", folder.c_str(), CmmPara::kGrayGraphic,
                 CmmPara::ProfileCheck::Exists);
    // Leaves the slot its name but switches it off, so the name and the flag have to travel as
    // separate members. A reader that took "named" for "used" would fail the comparison.
    p.profileUse[CmmPara::kRGBGraphic] = false;
    for (int k = 0; k < CmmPara::kKinds; ++k) {
        // Kinds 4 and 9 get intent 9 and the others k % 4, so kind 3 has 3 and kind 5 has 1.
        // Neighbouring kinds differ, and values written to the wrong kind are noticed.
        p.intent[k] = k % 5 == 4 ? 9 : k % 4;
        p.bpc[k] = k % 3 == 0;
    }
    p.defaultIntent = 3;
    p.grayGraUseCMYK = true;
    p.kisKIma = 2;
    p.kisKGra = -1;
    p.blackOvp = true;
    p.blackLimit = 12000;
    p.blackType = 5;
    p.cmykOPM = 1;
    p.ignoreRGB = true;
    p.toGrayRGB = true;
    p.rgbDelta = 25;
    p.cmykDelta = 30;
    p.forceZero = 50;
    p.whiteKO = true;
    p.ovpGray = true;
    p.filter = 2;
    p.quality = 70;
    p.pdfxCreate = true;
    p.spotCMM = 2;
    p.allCreate = true;
    p.targetCS = 0;
    return p;
}

} // namespace

TEST(CmmParaJSON, RoundTripsAndPythonReadsIt) {
    fptest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    fptest::writeFile(dir / "press.icc", "x");
    fptest::writeFile(dir / "rgb.icc", "x");
    fs::create_directories(dir / "sub");
    fptest::writeFile(dir / "sub" / "gray.icc", "x");
    const CmmPara p = fullSet(folder);
    const std::string text = written(*p.toJSON());
    bool ok = false;
    const CmmPara back = readBack(text, folder.c_str(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(back.isEqual(p)) << text;
    // isEqual is not a compare of every field: DefaultsAndInit in cmm_para_test.cpp expects it to
    // pass over allCreate. These values are therefore checked one by one as well.
    EXPECT_EQ(back.defaultIntent, 3);
    EXPECT_EQ(back.blackLimit, 12000);
    EXPECT_EQ(back.targetCS, 0);
    EXPECT_EQ(*back.profileName[CmmPara::kGrayGraphic], "sub/gray.icc");
    // A second round gives the same text.
    EXPECT_EQ(written(*back.toJSON()), text);

    // Python's json reads ours.
    const fs::path file = dir / "set.json";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before Python opens the file.
    std::ofstream(file) << text;
    auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,sys; d=json.load(open(sys.argv[1]))['ColorMatch']; "
         "print(d['CMM']['Target']['ICC'], d['Device']['RGB']['Gra']['Use'], "
         "d['Overprint']['BlackLimit'], d['General']['Filter'], d['CMM']['DefaultIntent'], "
         "d['Device']['CMYK']['Gra']['KisK'], d['Root'])",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The words come from fullSet's numbers: filter 2 is written as "Jpg" and defaultIntent 3 as
    // "Saturation". "False" is Python's print of the switched-off RGB graphic slot, and "Root"
    // carries the folder with its closing separator.
    EXPECT_EQ(r.out, "press.icc False 12000 Jpg Saturation -1 " + folder + "\n");
}

TEST(CmmParaJSON, MembersAsTheFormSays) {
    struct Case {
        // Null marks the one case whose text depends on longName; the loop builds it.
        const char* json;
        const char* what;
        std::function<bool(const CmmPara&)> holds;
    };
    const std::string longName(300, 'a');
    // Out-of-range numbers stop at 16-bit ends: 99999 becomes 32767 in blackLimit, and 70000
    // becomes 65535 in blackType. Words fall back in different ways: an unknown filter gives 0, an
    // empty "RI" 1 and an unknown "RI" 5. The indices are slots or kinds: 0 is CMYK image, 3 RGB
    // graphic, 4 the output profile slot and 8 gray graphic.
    const Case cases[] = {
        {R"({"ColorMatch":{"Device":{"CMYK":{"Ima":{"ICC":"p.icc"}}}}})", "ICC without Use",
         [](const CmmPara& p) { return p.profileName[0] && !p.profileUse[0]; }},
        {R"({"Device":{"CMYK":{"Ima":{"ICC":"p.icc","Use":true}}}})", "inner dictionary",
         [](const CmmPara& p) { return p.profileUse[0] && *p.profileName[0] == "p.icc"; }},
        {R"({"ColorMatch":{"Overprint":{"BlackLimit":99999,"BlackType":70000}}})", "saturates",
         [](const CmmPara& p) { return p.blackLimit == 32767 && p.blackType == 65535; }},
        {R"({"ColorMatch":{"Overprint":{"BlackLimit":-99999,"CMYKOPM":-70000}}})",
         "saturates below",
         [](const CmmPara& p) { return p.blackLimit == -32768 && p.cmykOPM == -32768; }},
        {R"({"ColorMatch":{"General":{"Filter":"Gif"}}})", "unknown filter",
         [](const CmmPara& p) { return p.filter == 0; }},
        {R"({"ColorMatch":{"General":{"Filter":"Jpx"}}})", "Jpx",
         [](const CmmPara& p) { return p.filter == 5; }},
        {R"({"ColorMatch":{"Device":{"RGB":{"Gra":{"RI":"Perceptual","BPC":true}}}}})", "RI",
         [](const CmmPara& p) { return p.intent[3] == 2 && p.bpc[3]; }},
        {R"({"ColorMatch":{"Device":{"RGB":{"Gra":{"RI":""}}}}})", "empty RI",
         [](const CmmPara& p) { return p.intent[3] == 1; }},
        {R"({"ColorMatch":{"Device":{"RGB":{"Gra":{"RI":"Vivid"}}}}})", "unknown RI",
         [](const CmmPara& p) { return p.intent[3] == 5; }},
        {R"({"ColorMatch":{}})", "no DefaultIntent",
         [](const CmmPara& p) { return p.defaultIntent == 1; }},
        {R"({"ColorMatch":{"CMM":{"DefaultIntent":"AbsoluteColorimetric"}}})", "DefaultIntent",
         [](const CmmPara& p) { return p.defaultIntent == 0; }},
        {R"({"ColorMatch":{"Device":{"Gray":{"Gra":{"ICC":"a\\b.icc","Use":true}}}}})",
         "backslash name", [](const CmmPara& p) { return *p.profileName[8] == "a/b.icc"; }},
        {nullptr, "long name",
         [](const CmmPara& p) { return !p.profileName[4] && !p.profileUse[4]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json =
            c.json ? c.json : R"({"ColorMatch":{"CMM":{"Target":{"ICC":")" + longName + R"("}}}})";
        bool ok = false;
        const CmmPara p = readBack(json, nullptr, &ok);
        // A refused name or an unknown word does not fail the read; the member falls back and the
        // rest of the set still counts.
        EXPECT_TRUE(ok);
        EXPECT_TRUE(c.holds(p)) << json;
    }
    // An unknown filter is written back as "Auto".
    const CmmPara p = readBack(R"({"ColorMatch":{"General":{"Filter":"Gif"}}})", nullptr);
    // The search text has no blank after the colon, so this check also ties the writer to that
    // spacing in the LineBreaks layout.
    EXPECT_NE(written(*p.toJSON()).find("\"Filter\":\"Auto\""), std::string::npos);
    // Starts as true so that the false below has to come from the constructor. An array is neither
    // the outer nor the inner dictionary and is the input here that fails the read as a whole.
    bool ok = true;
    JSONParser array("[1,2]");
    CmmPara none(array.root.get(), nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(CmmParaJSON, KeyFileTakesOutsideInputCarefully) {
    struct Case {
        std::string text;
        const char* what;
        std::function<bool(const CmmPara&)> holds;
    };
    const std::string longName(300, 'p');
    // The key form limits harder than the JSON form: BLACKLM=12000 comes out as 10000, while the
    // JSON round trip above keeps 12000. In "C:" the colon is the second character and stays, with
    // just the backslash turned into a slash.
    const Case cases[] = {
        {"BLACKLM=12000\n", "clamped", [](const CmmPara& p) { return p.blackLimit == 10000; }},
        {"OUT_PROFILE=Profiles\\press\\FOGRA39.icc\n", "backslash names",
         [](const CmmPara& p) { return *p.profileName[4] == "Profiles/press/FOGRA39.icc"; }},
        {"OUT_PROFILE=C:\\press.icc\n", "drive form",
         [](const CmmPara& p) { return *p.profileName[4] == "C:/press.icc"; }},
        {"OUT_PROFILE=" + longName + "\n", "long name refused",
         [](const CmmPara& p) { return !p.profileName[4] && !p.profileUse[4]; }},
        {"CMYK_PROFILE=" + longName + "\n", "long default refused",
         [](const CmmPara& p) { return p.defaultProfile.empty(); }},
        // Older releases wrote names in the ANSI code page; UTF-8 names stay as they are.
        {"OUT_PROFILE=Gr\xFCn.icc\nCMYK_PROFILE=W\xE4rme.icc\n", "Latin-1 names",
         [](const CmmPara& p) {
             // A hex escape in C++ runs on over every hex digit that follows. These end where they
             // should because "n" and "r" are not hex digits; a name with "a" to "f" next would
             // need the literal split.
             return *p.profileName[4] == "Gr\xC3\xBCn.icc" &&
                    p.defaultProfile == "W\xC3\xA4rme.icc";
         }},
        {"OUT_PROFILE=Gr\xC3\xBCn.icc\n", "UTF-8 name",
         [](const CmmPara& p) { return *p.profileName[4] == "Gr\xC3\xBCn.icc"; }},
        // 200 bytes, 400 as UTF-8: past the name limit as the set holds it.
        {"OUT_PROFILE=" + std::string(200, '\xFC') + "\n", "Latin-1 past the limit",
         [](const CmmPara& p) { return !p.profileName[4]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigFile file;
        // The table is const, so the parse gets a writable copy of the text.
        std::string text = c.text;
        file.Parse(text.data(), static_cast<int32_t>(text.size()));
        bool ok = false;
        const CmmPara p(file, &ok, nullptr);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(c.holds(p));
    }
}

// A JSON set's profile name that is refused (too long) leaves its slot unused, as the key form
// does: the flag alone was taken, then lost at the next save, so a saved set changed again.
TEST(CmmParaJSON, ARefusedProfileNameLeavesItsSlotUnused) {
    const std::string longName(300, 'p');
    // The refused output name stands beside a good RGB image name, which shows that the refusal
    // stays with its own slot and does not end the read.
    const std::string text = R"({"ColorMatch":{"CMM":{"Target":{"ICC":")" + longName +
                             R"(","Use":true}},"Device":{"RGB":{"Ima":)"
                             R"({"ICC":"rgb.icc","Use":true}}}}})";
    bool ok = false;
    const CmmPara p = readBack(text, nullptr, &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(p.profileName[CmmPara::kOutput]);
    EXPECT_FALSE(p.profileUse[CmmPara::kOutput]);
    ASSERT_TRUE(p.profileName[CmmPara::kRGBImage]);
    EXPECT_TRUE(p.profileUse[CmmPara::kRGBImage]);
    // The first save and read must give back p, and the second must change nothing more.
    const CmmPara once = readBack(written(*p.toJSON()), nullptr);
    const CmmPara twice = readBack(written(*once.toJSON()), nullptr);
    EXPECT_TRUE(once.isEqual(p));
    EXPECT_TRUE(twice.isEqual(once));
}

// The JSON reader's profile folder: the caller's when it exists, else the set's "Root" when
// that exists, else none; an "ICC" that names an existing file stays that path.
TEST(CmmParaJSON, ProfileFolderFromTheCallerOrTheRoot) {
    // press.icc lies in root alone. The first case still expects the caller's folder in the path,
    // so the JSON reader joins folder and name by the folder's existence without asking for the
    // file.
    fptest::TempDir root, caller;
    fptest::writeFile(root / "press.icc", "x");
    const std::string rootText = root.path().string() + "/";
    const std::string callerText = caller.path().string() + "/";
    // Never created on disk. The cases hold c_str() pointers into this string and callerText, so
    // both have to outlive the table.
    const std::string missing = (caller / "missing").string();
    struct Case {
        const char* label;
        std::string icc;
        std::string root; // "Root" member, or empty
        const char* folder;
        std::string wantPath;
    };
    const Case cases[] = {
        {"caller's folder", "press.icc", rootText, callerText.c_str(), callerText + "press.icc"},
        {"root when the caller gives none", "press.icc", rootText, nullptr, rootText + "press.icc"},
        {"root when the caller's is missing", "press.icc", rootText, missing.c_str(),
         rootText + "press.icc"},
        {"root without separator", "press.icc", root.path().string(), nullptr,
         rootText + "press.icc"},
        {"no folder at all", "press.icc", "", nullptr, "press.icc"},
        {"an existing path stays", rootText + "press.icc", "", callerText.c_str(),
         rootText + "press.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Folder and name are pasted in without JSON escaping, which works as long as the
        // temporary path holds no quote or backslash. With a root the text starts
        // {"ColorMatch":{"Root":"...","CMM": and without one "CMM" comes first.
        std::string json = R"({"ColorMatch":{)";
        if (!c.root.empty())
            json += R"("Root":")" + c.root + R"(",)";
        json += R"("CMM":{"Target":{"ICC":")" + c.icc + R"(","Use":true}}}})";
        bool ok = false;
        const CmmPara p = readBack(json, c.folder, &ok);
        ASSERT_TRUE(ok);
        // Fatal, because the next line builds a std::string from this pointer and that is
        // undefined for null.
        ASSERT_NE(p.profilePathOf(CmmPara::kOutput), nullptr);
        EXPECT_EQ(std::string(p.profilePathOf(CmmPara::kOutput)), c.wantPath);
        EXPECT_TRUE(p.profileUse[CmmPara::kOutput]);
    }
}
