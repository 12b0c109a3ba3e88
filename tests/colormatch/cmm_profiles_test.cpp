// The profile check before a run and the profile report after it. Profiles come from Debian
// (sRGB, Ghostscript's, lcms2's Lab identity), the build (FOGRA39, n-colour test profiles), lcms2's
// linkicc (device links) and PIL (an XYZ profile); a refused set leaves the file as qpdf --json
// saw it before.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// Messages with the code, as "code text", in order.
std::vector<std::string> messagesOf(const AnyInfo& info, std::initializer_list<int> wanted) {
    std::vector<std::string> out;
    for (int i = 0; i < info.count(); ++i) {
        int s = 0;
        uint16_t c = 0;
        const char* t = info.getMessage(i, &s, &c);
        for (int w : wanted)
            if (c == w)
                out.push_back(std::to_string(c) + " " + (t ? t : ""));
    }
    return out;
}

bool hasCode(const AnyInfo& info, int code) {
    return !messagesOf(info, {code}).empty();
}

std::string jsonOf(Engine& e, const char* name) {
    const fs::path file = e.dir / name;
    e.doc.save(file);
    return std::regex_replace(qpdfJson(file), std::regex("\"/Size\": [0-9]+"), "");
}

// Profiles made once per test in its folder.
struct Profiles {
    explicit Profiles(const fs::path& dir)
        : rgbToLab((dir / "rgb-to-lab.icc").string()),
          rgbToCmyk((dir / "rgb-to-cmyk.icc").string()),
          cmykToCmyk((dir / "cmyk-to-cmyk.icc").string()), xyz((dir / "xyz.icc").string()),
          unnamedSix((dir / "unnamed-6clr.icc").string()) {
        link(rgbToLab, {kSRGB, "*Lab"});
        link(rgbToCmyk, {kSRGB, fogra()});
        link(cmykToCmyk, {gsProfile("ps_cmyk.icc"), fogra()});
        // An XYZ-space profile, and a six-colour profile whose colorant table is renamed away.
        const auto r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nfrom PIL import ImageCms\n"
             "open(sys.argv[1],'wb').write(ImageCms.ImageCmsProfile("
             "ImageCms.createProfile('XYZ')).tobytes())\n"
             "d=bytearray(open(sys.argv[2],'rb').read())\n"
             "n=int.from_bytes(d[128:132],'big')\n"
             "for i in range(n):\n"
             "  o=132+12*i\n"
             "  if d[o:o+4]==b'clrt': d[o:o+4]=b'zzzz'\n"
             "open(sys.argv[3],'wb').write(d)\n",
             xyz, (fptest::binaryDir() / "resources/profiles/test_6CLR.icc").string(), unnamedSix});
        EXPECT_EQ(r.exitCode, 0) << r.out;
    }
    static void link(const std::string& out, const std::vector<std::string>& chain) {
        std::vector<std::string> argv = {"linkicc", "-n", "9", "-o", out};
        argv.insert(argv.end(), chain.begin(), chain.end());
        const auto r = fptest::runProgram(argv);
        EXPECT_TRUE(r.exitCode == 0 && fs::exists(out)) << r.out;
    }
    std::string rgbToLab, rgbToCmyk, cmykToCmyk, xyz, unnamedSix;
};

} // namespace

// Each refusal names its profile; nothing of the document changes, and no count follows. A
// device link converting into the target's space passes.
TEST(CMMPageProfiles, TheCheckRefusesWhatCannotWorkAndNamesTheProfile) {
    fptest::TempDir made;
    const Profiles p(made.path());
    struct Case {
        const char* label;
        std::string target; // output profile
        int slot;           // a source slot set besides the RGB ones, or -1
        std::string source; // its profile
        int code;           // 0: the run passes
        std::string named;  // the message's text
    };
    const Case cases[] = {
        {"XYZ target", p.xyz, -1, "", 83, p.xyz},
        {"link into Lab as target", p.rgbToLab, -1, "", 85, p.rgbToLab},
        {"link into CMYK as target", p.rgbToCmyk, -1, "", 86, p.rgbToCmyk},
        {"CMYK link with an RGB target", kSRGB, CmmPara::kCMYKGraphic, p.cmykToCmyk, 87,
         p.cmykToCmyk},
        {"CMYK link with a CMYK target", fogra(), CmmPara::kCMYKGraphic, p.cmykToCmyk, 0, ""},
        {"RGB profile as CMYK image profile", fogra(), CmmPara::kCMYKImage, kSRGB, 88, kSRGB},
        {"RGB profile as gray profile", fogra(), CmmPara::kGrayGraphic, kSRGB, 88, kSRGB},
        {"CMYK profile as DeviceN profile", fogra(), CmmPara::kDevNImage, fogra(), 88, fogra()},
        {"unreadable RGB profile", fogra(), CmmPara::kRGBImage, "/nonexistent/profile.icc", 52,
         "/nonexistent/profile.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.setProfile(c.target.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        if (c.slot >= 0)
            e.para.setProfile(c.source.c_str(), nullptr, c.slot, CmmPara::ProfileCheck::None);
        setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f 0.1 0.2 0.3 0.4 k 20 0 10 10 re f\n");
        const std::string before = jsonOf(e, "before.pdf");
        const bool ok = e.run();
        if (c.code == 0) {
            EXPECT_TRUE(ok) << messages(e.info);
            EXPECT_FALSE(e.info.hasErrors()) << messages(e.info);
            EXPECT_TRUE(hasCode(e.info, 1005)) << messages(e.info);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(messagesOf(e.info, {52, 83, 85, 86, 87, 88}),
                  std::vector<std::string>{std::to_string(c.code) + " " + c.named})
            << messages(e.info);
        EXPECT_FALSE(hasCode(e.info, 1005));
        EXPECT_FALSE(hasCode(e.info, 1006));
        EXPECT_FALSE(hasCode(e.info, 1000));
        EXPECT_EQ(jsonOf(e, "after.pdf"), before);
    }
}

// An n-colour source profile without colorant names: warning 90 with its path, the run goes on
// and the set holds the reader's stand-in names ("Unknown..."); with names the set learns them.
TEST(CMMPageProfiles, NColourSourcesWithoutColorantNamesAreReported) {
    fptest::TempDir made;
    const Profiles p(made.path());
    const std::string named = (fptest::binaryDir() / "resources/profiles/test_6CLR.icc").string();
    struct Case {
        std::string profile;
        bool warned;
    };
    for (const Case& c : {Case{p.unnamedSix, true}, Case{named, false}}) {
        SCOPED_TRACE(c.profile);
        Engine e;
        e.para.setProfile(c.profile.c_str(), nullptr, CmmPara::kDevNImage,
                          CmmPara::ProfileCheck::None);
        setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
        EXPECT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(messagesOf(e.info, {90}), c.warned ? std::vector<std::string>{"90 " + c.profile}
                                                     : std::vector<std::string>{})
            << messages(e.info);
        ASSERT_EQ(e.para.devNColorants.size(), 6u);
        for (const std::string& ink : e.para.devNColorants)
            EXPECT_EQ(ink.rfind("Unknown", 0) == 0, c.warned) << ink;
        EXPECT_TRUE(hasCode(e.info, 1005)) << messages(e.info);
    }
}

// After a run the report names the target's space and the profiles that converted something:
// the target, and device links by their file names; a link used for images and graphics shows
// once; a target no transform reached is not shown.
TEST(CMMPageProfiles, TheReportNamesTheProfilesTheRunUsed) {
    fptest::TempDir made;
    const Profiles p(made.path());
    const std::string rgbArt = "0.2 0.5 0.9 rg 0 0 10 10 re f\n";
    const std::string cmykArt = "q 10 0 0 10 0 0 cm /Im0 Do Q 0.1 0.2 0.3 0.4 k 20 0 10 10 re f\n";
    struct Case {
        const char* label;
        std::string target;
        std::string cmykLink; // in both CMYK slots when given
        std::string content;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {"CMYK target, RGB art", fogra(), "", rgbArt, {"1000 CMYK", "1015 FOGRA39_coated.icc"}},
        {"RGB target",
         gsProfile("default_rgb.icc"),
         "",
         rgbArt,
         {"1000 RGB", "1015 default_rgb.icc"}},
        {"gray target",
         gsProfile("default_gray.icc"),
         "",
         rgbArt,
         {"1000 Gray", "1015 default_gray.icc"}},
        {"Lab target",
         "/usr/share/color/icc/LCMSLABI.ICM",
         "",
         rgbArt,
         {"1000 CIE L*a*b", "1015 LCMSLABI.ICM"}},
        {"CMYK art through one link for images and graphics",
         fogra(),
         p.cmykToCmyk,
         cmykArt,
         {"1000 CMYK", "1017 cmyk-to-cmyk.icc"}},
        {"CMYK and RGB art",
         fogra(),
         p.cmykToCmyk,
         cmykArt + rgbArt,
         {"1000 CMYK", "1015 FOGRA39_coated.icc", "1000 CMYK", "1017 cmyk-to-cmyk.icc"}},
        {"nothing to convert", fogra(), "", "0.1 0.2 0.3 0.4 k 20 0 10 10 re f\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.setProfile(c.target.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        if (!c.cmykLink.empty()) {
            e.para.setProfile(c.cmykLink.c_str(), nullptr, CmmPara::kCMYKImage,
                              CmmPara::ProfileCheck::None);
            e.para.setProfile(c.cmykLink.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        }
        CosDoc d = e.doc.cos();
        resourcesWith(e.doc, 0, "XObject", "Im0",
                      imageStream(d, 1, 1, "DeviceCMYK", std::string("\x20\x40\x60\x10", 4)));
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(messagesOf(e.info, {1000, 1015, 1017}), c.report) << messages(e.info);
        const fs::path file = e.dir / "out.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// Profile files of the set that are damaged: text where a profile should be (short or long
// enough for a header), a profile cut short. The document's run (the batch command's road)
// answers false with an error naming the file and no count, and the document stays as
// qpdf --json saw it before.
TEST(CMMPageProfiles, DamagedProfileFilesOfTheSetLeaveTheDocumentAsItWas) {
    registerColorMatchEngine();
    fptest::TempDir dir;
    const std::string shortText = (dir / "short.icc").string();
    const std::string longText = (dir / "long.icc").string();
    const std::string cutRGB = (dir / "cut-srgb.icc").string();
    const std::string cutPress = (dir / "cut-press.icc").string();
    fptest::writeFile(shortText, "not a profile");
    fptest::writeFile(longText, std::string(600, 'x'));
    fptest::writeFile(cutRGB, fptest::readFile(kSRGB).substr(0, 200));
    fptest::writeFile(cutPress, fptest::readFile(fogra()).substr(0, 2000));
    struct Case {
        const char* label;
        int slot;
        std::string file;
        // The file the error names: a chain that cannot be made names its source profile.
        std::string named;
    };
    const Case cases[] = {
        {"short text as target", CmmPara::kOutput, shortText, shortText},
        {"long text as target", CmmPara::kOutput, longText, longText},
        {"cut target", CmmPara::kOutput, cutPress, kSRGB},
        {"short text as RGB profile", CmmPara::kRGBGraphic, shortText, shortText},
        {"long text as RGB profile", CmmPara::kRGBGraphic, longText, longText},
        {"cut RGB profile", CmmPara::kRGBGraphic, cutRGB, cutRGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        e.para.setProfile(c.file.c_str(), nullptr, c.slot, CmmPara::ProfileCheck::None);
        setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f 0.5 g 20 0 10 10 re f\n");
        const std::string before = jsonOf(e, "before.pdf");
        int32_t used = 0;
        EXPECT_FALSE(e.tool.run(&e.para, &used, 0, 0, kColourMatchSwitches, nullptr, 0))
            << messages(e.info);
        bool named = false;
        for (int i = 0; i < e.info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            const char* text = e.info.getMessage(i, &severity, &code);
            named = named || (severity == kInfoError && text && c.named == text);
        }
        EXPECT_TRUE(named) << messages(e.info);
        EXPECT_FALSE(hasCode(e.info, 1005));
        EXPECT_FALSE(hasCode(e.info, 1006));
        EXPECT_EQ(jsonOf(e, "after.pdf"), before);
    }
}
