// The colour-matching batch command in the real plug-in under `fphost batch`.
#include "tools/colour_management/pdf_batch_col_m.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/any_info.h"
#include "batch/batch_run.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

std::string fphostPath() {
    return (fptest::binaryDir() / "bin" / "fphost").string();
}

// A page of RGB, gray and CMYK art.
fs::path makeInput(const fptest::TempDir& dir) {
    const fs::path file = dir / "art.pdf";
    TestDoc doc(1);
    setContents(doc, 0,
                "0.5 0.5 0.5 rg 10 10 100 100 re f\n0 0 0 1 k 120 10 50 50 re f\n"
                "0.2 g 200 10 50 50 re f\n");
    doc.save(file);
    return file;
}

struct BatchRun {
    int exitCode;
    std::string out;
};

// userData: a settings folder of its own (the global settings file and the logs).
BatchRun batch(const fptest::TempDir& dir, const fs::path& input, const char* params,
               const fs::path& userData = {}, const fs::path& plugin = {}) {
    std::vector<std::string> argv;
    if (!userData.empty())
        argv = {"env", "KV_STD_USERDATA=" + userData.string()};
    argv.insert(argv.end(), {fphostPath(), "batch", "KRVS_BATCH_CMM_21"});
    if (!plugin.empty())
        argv.insert(argv.end(), {"--plugin", plugin.string()});
    if (params) {
        const fs::path p = dir / "params.txt";
        std::ofstream(p) << params << "\n";
        argv.push_back("--params");
        argv.push_back(p.string());
    }
    argv.push_back("-o");
    argv.push_back((dir / "out").string());
    argv.push_back(input.string());
    auto r = fptest::runProgram(argv);
    return {r.exitCode, r.out};
}

} // namespace

TEST(PDFBatchColM, SetNamesAnswerAsTheCommandSays) {
    struct Case {
        const char* params; // null: no parameter file, the command's own "Standard EURO"
        int exitCode;
        const char* says;
        bool written;
    };
    const Case cases[] = {
        {nullptr, 0, "done ->", true},
        {"ColMSet = \"Standard EURO\"", 0, "done ->", true},
        {"ColMSet = none", 0, "done ->", true},
        // A set that cannot be had is the caller's to mend, as bad usage is: nothing written.
        {"ColMSet = Missing Set", 2, "The parameter set could not be read: Missing Set", false},
        {"ColMSet = ../ColorManagement/Standard EURO", 2, "could not be read: ../", false},
        {"ColMSet = sub/Standard EURO", 2, "could not be read: sub/", false},
        // A name given as text or as a number still names a set of the folder.
        {"ColMSet = \"Missing Set\"", 2, "could not be read: Missing Set", false},
        {"ColMSet = 5", 2, "could not be read: 5", false},
        // Read as the name it is, not dropped for the default set to run in its place.
        {"ColMSet = true", 2, "could not be read: true", false},
        // A misspelt key is refused with the keys the command has; the default set does not
        // run in its place.
        {"ColMSett = \"Standard EURO\"", 2,
         "\"ColMSett\" is not a parameter of KRVS_BATCH_CMM_21; it has \"ColMSet\"", false},
        {"ColMSet = none\nIntent = 2", 2, "\"Intent\" is not a parameter", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params ? c.params : "(none)");
        fptest::TempDir dir;
        const fs::path input = makeInput(dir);
        const BatchRun r = batch(dir, input, c.params);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        const fs::path out = dir / "out" / "art.pdf";
        EXPECT_EQ(fs::exists(out), c.written);
        EXPECT_EQ(fs::exists(dir / "out"), c.written); // nor an empty output folder
        if (c.written) {
            EXPECT_EQ(qpdfCheck(out), "");
        }
    }
}

// A user's set whose values do not fit, that was cut short or that names a profile outside the
// profile folder is refused before the run, naming the set and the key; a short set that is
// well formed runs with the defaults of the keys it leaves out.
TEST(PDFBatchColM, SetsWithValuesTheirFieldsCannotHoldAreRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const fs::path built = fptest::binaryDir() / "plug_ins";
    const std::string euro = fptest::readFile(built / "ColorManagement" / "Standard EURO");
    auto changed = [&](const std::string& key, const char* value) {
        std::string text = "\n" + euro;
        const size_t at = text.find("\n" + key + "=");
        EXPECT_NE(at, std::string::npos) << key;
        const size_t end = text.find('\n', at + 1);
        text.replace(at, end - at, value ? "\n" + key + "=" + value : std::string());
        return text.substr(1);
    };
    struct Case {
        const char* what;
        std::string set;
        const char* key; // named in the refusal; null: the set runs
    };
    const Case cases[] = {
        {"black limit beyond any number", changed("BLACKLM", "99999999999999999999"), "BLACKLM"},
        {"intent code 77", changed("RI_DEFAULT", "77"), "RI_DEFAULT"},
        {"negative object kinds", changed("BLACKType", "-1"), "BLACKType"},
        {"intent nan", changed("RI_RGB_IMAGE", "nan"), "RI_RGB_IMAGE"},
        {"cut at 200 bytes", euro.substr(0, 200), "RI_CMYK_IMAGE"},
        {"no output profile", changed("OUT_PROFILE", nullptr), "OUT_PROFILE"},
        {"output profile up the folders", changed("OUT_PROFILE", "../../../../etc/passwd"),
         "OUT_PROFILE"},
        {"output profile by its full path",
         changed("OUT_PROFILE", (built / "profiles" / "FOGRA39_coated.icc").c_str()),
         "OUT_PROFILE"},
        {"short and well formed", "CMM_VERS=1\nOUT_PROFILE=FOGRA39_coated.icc\n", nullptr},
        {"black limit above 100 %", changed("BLACKLM", "12000"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir run;
        const fs::path user = run.path() / "user";
        fs::create_directories(user / "ColorSets");
        fs::create_directories(user / "ICCProfiles");
        for (const auto& entry : fs::directory_iterator(built / "profiles"))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), user / "ICCProfiles" / entry.path().filename());
        fptest::writeFile(user / "ColorSets" / "Mine", c.set);
        const BatchRun r = batch(run, input, "ColMSet = \"Mine\"", user);
        if (!c.key) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_TRUE(fs::exists(run.path() / "out" / "art.pdf")) << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("The parameter set was refused before the run: \"Mine\", key \"" +
                             std::string(c.key) + "\""),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(run.path() / "out")) << r.out;
    }
}

// A set saved as JSON is held to the key file's rules: each member by the key it stands for,
// the set and the member named in the refusal, nothing written; a well-formed one converts.
TEST(PDFBatchColM, JSONSetsWithValuesTheirFieldsCannotHoldAreRefusedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const fs::path built = fptest::binaryDir() / "plug_ins";
    // The members a case changes, each given as its JSON text (null: left out).
    struct Members {
        const char* target = R"("FOGRA39_coated.icc")";
        const char* use = "true";
        const char* intent = R"("Perceptual")";
        const char* limit = "9500";
        const char* type = "3";
        const char* quality = "80";
        const char* filter = R"("Zip")";
        const char* other = R"("FOGRA39_coated.icc")";
    };
    auto set = [](const Members& m) {
        std::string target = "{";
        if (m.target)
            target += std::string(R"("ICC":)") + m.target + R"(,"Use":)" + m.use;
        target += "}";
        return std::string(R"({"ColorMatch":{"CMM":{"Target":)") + target + R"(,"DefaultIntent":)" +
               m.intent +
               R"(},"Device":{"CMYK":{"Ima":{"KisK":1,"RI":"Perceptual","BPC":true},"Default":)" +
               m.other + R"(}},"Overprint":{"BlackLimit":)" + m.limit + R"(,"BlackType":)" +
               m.type + R"(},"General":{"Filter":)" + m.filter + R"(,"Quality":)" + m.quality +
               "}}}";
    };
    auto with = [](auto change) {
        Members m;
        change(m);
        return m;
    };
    const std::string fullPath = "\"" + (built / "profiles" / "FOGRA39_coated.icc").string() + "\"";
    struct Case {
        const char* what;
        std::string set;
        const char* key; // named in the refusal; null: the set runs
    };
    const Case cases[] = {
        {"well formed", set({}), nullptr},
        {"black limit beyond any number", set(with([](Members& m) { m.limit = "1e300"; })),
         "Overprint/BlackLimit"},
        {"black limit beyond a double", set(with([](Members& m) { m.limit = "1e999"; })),
         "Overprint/BlackLimit"},
        {"black limit as text", set(with([](Members& m) { m.limit = R"("ten")"; })),
         "Overprint/BlackLimit"},
        {"negative object kinds", set(with([](Members& m) { m.type = "-1"; })),
         "Overprint/BlackType"},
        {"quality of a fraction", set(with([](Members& m) { m.quality = "50.5"; })),
         "General/Quality"},
        {"quality as a boolean", set(with([](Members& m) { m.quality = "true"; })),
         "General/Quality"},
        {"unknown intent", set(with([](Members& m) { m.intent = R"("Sideways")"; })),
         "CMM/DefaultIntent"},
        {"intent as a number", set(with([](Members& m) { m.intent = "77"; })), "CMM/DefaultIntent"},
        {"unknown filter", set(with([](Members& m) { m.filter = R"("Gif")"; })), "General/Filter"},
        {"use flag of 2", set(with([](Members& m) { m.use = "2"; })), "CMM/Target/Use"},
        {"no output profile", set(with([](Members& m) { m.target = nullptr; })), "CMM/Target/ICC"},
        {"output profile up the folders",
         set(with([](Members& m) { m.target = R"("../../../../etc/passwd")"; })), "CMM/Target/ICC"},
        {"output profile by its full path",
         set(with([&](Members& m) { m.target = fullPath.c_str(); })), "CMM/Target/ICC"},
        {"default profile in a folder",
         set(with([](Members& m) { m.other = R"("sub/FOGRA39_coated.icc")"; })),
         "Device/CMYK/Default"},
        {"not JSON", R"({"ColorMatch":{"Overprint":{"BlackLimit":NaN}}})", "no JSON set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir run;
        const fs::path user = run.path() / "user";
        fs::create_directories(user / "ColorSets");
        fs::create_directories(user / "ICCProfiles");
        for (const auto& entry : fs::directory_iterator(built / "profiles"))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), user / "ICCProfiles" / entry.path().filename());
        fptest::writeFile(user / "ColorSets" / "Mine.json", c.set);
        const BatchRun r = batch(run, input, "ColMSet = \"Mine.json\"", user);
        if (!c.key) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_TRUE(fs::exists(run.path() / "out" / "art.pdf")) << r.out;
            EXPECT_NE(r.out.find("converted"), std::string::npos) << r.out;
            EXPECT_EQ(qpdfCheck(run.path() / "out" / "art.pdf"), "");
            TestDoc doc(run.path() / "out" / "art.pdf");
            const std::string content = contentText(doc.page(0));
            EXPECT_EQ(content.find(" rg"), std::string::npos) << content;
            continue;
        }
        EXPECT_EQ(r.exitCode, 2) << r.out;
        const std::string named = std::string(c.key).find('/') == std::string::npos
                                      ? std::string(c.key)
                                      : "key \"" + std::string(c.key) + "\"";
        EXPECT_NE(
            r.out.find("The parameter set was refused before the run: \"Mine.json\", " + named),
            std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(run.path() / "out")) << r.out;
    }
}

TEST(PDFBatchColM, TheStandardSetTurnsNeutralRGBIntoGray) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const BatchRun r = batch(dir, input, nullptr);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    TestDoc doc(dir / "out" / "art.pdf");
    const std::string content = contentText(doc.page(0));
    // "RGB2GRAY": a neutral RGB is gray; "BLACKOP": the CMYK black overprints in the preserved
    // Black separation; the gray below the black limit stays.
    EXPECT_EQ(content.find(" rg"), std::string::npos) << content;
    EXPECT_NE(content.find("0.5 g"), std::string::npos) << content;
    EXPECT_NE(content.find("/cM1 cs 1 scn"), std::string::npos) << content;
    EXPECT_NE(content.find("0.2 g"), std::string::npos) << content;
    EXPECT_NE(r.out.find("converted"), std::string::npos) << r.out;
    EXPECT_EQ(checkAll(dir / "out" / "art.pdf"), "");
}

// The command reads its sets from the user's "ColorSets" folder with the profiles of the user's
// profile folder; a set the user does not have comes from the installation with its profiles.
TEST(PDFBatchColM, TheUsersSetsComeFirstAndTheInstallationsStandIn) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const fs::path built = fptest::binaryDir() / "plug_ins";
    std::string own = fptest::readFile(built / "ColorManagement" / "Standard EURO");
    ASSERT_NE(own.find("RGB2GRAY=1"), std::string::npos);
    own.replace(own.find("RGB2GRAY=1"), 10, "RGB2GRAY=0");
    struct Case {
        const char* what;
        bool userSet;      // the user's "Standard EURO" does not turn neutral RGB into gray
        bool userProfiles; // the profiles it names are in the user's profile folder
        const char* params;
        int exitCode;
        bool gray; // the neutral RGB became gray
    };
    const Case cases[] = {
        {"the installation's set", false, false, nullptr, 0, true},
        {"the user's set of that name", true, true, nullptr, 0, false},
        {"a set only the user has", true, true, "ColMSet = \"Mine\"", 0, false},
        {"a set neither has", false, false, "ColMSet = \"Mine\"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir run;
        const fs::path user = run.path() / "user";
        fs::create_directories(user / "ColorSets");
        fs::create_directories(user / "ICCProfiles");
        if (c.userSet) {
            fptest::writeFile(user / "ColorSets" / "Standard EURO", own);
            fptest::writeFile(user / "ColorSets" / "Mine", own);
        }
        if (c.userProfiles)
            for (const auto& entry : fs::directory_iterator(built / "profiles"))
                if (entry.is_regular_file()) // the sets name the profiles at the top
                    fs::copy_file(entry.path(), user / "ICCProfiles" / entry.path().filename());
        const BatchRun r = batch(run, input, c.params, user);
        ASSERT_EQ(r.exitCode, c.exitCode) << r.out;
        if (c.exitCode != 0)
            continue;
        TestDoc doc(run.path() / "out" / "art.pdf");
        const std::string content = contentText(doc.page(0));
        EXPECT_EQ(content.find("0.5 g") != std::string::npos, c.gray) << content;
    }
}

namespace {

// A cyan page under a gray image of 200 x 150 pixels drawn at 100 x 75 points from (50, 50): a
// disc of radius 60 pixels, black on its left half and gray 128 on its right, white around it
// and the white keyed out by the colour key [252 255].
fs::path makeKeyedGrayImage(const fptest::TempDir& dir) {
    const fs::path file = dir / "keyed.pdf";
    TestDoc doc(1);
    CosDoc cos = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 300, 200}));
    std::string samples;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 3600;
            samples += static_cast<char>(!inside ? 255 : x < 100 ? 0 : 128);
        }
    CosObj attrs = dict(cos);
    pdfDictPut(attrs, "Type", name(cos, "XObject"));
    pdfDictPut(attrs, "Subtype", name(cos, "Image"));
    pdfDictPut(attrs, "Width", integer(cos, 200));
    pdfDictPut(attrs, "Height", integer(cos, 150));
    pdfDictPut(attrs, "BitsPerComponent", integer(cos, 8));
    pdfDictPut(attrs, "ColorSpace", name(cos, "DeviceGray"));
    CosObj key = CosNewArray(cos, false, 2);
    CosArrayPut(key, 0, integer(cos, 252));
    CosArrayPut(key, 1, integer(cos, 255));
    pdfDictPut(attrs, "Mask", key);
    CosObj images = dict(cos);
    pdfDictPut(images, "Im1", stream(cos, samples, attrs));
    CosObj resources = dict(cos);
    pdfDictPut(resources, "XObject", images);
    pdfDictPut(doc.page(0), "Resources", resources);
    setContents(doc, 0, "1 0 0 0 k 0 0 300 200 re f q 100 0 0 75 50 50 cm /Im1 Do Q\n");
    doc.save(file);
    return file;
}

// tiffsep's ink amounts (1/10000) of page 1 at the points of row y, "x ink amount" per line.
std::set<std::string> platesOnRow(const fs::path& pdf, const fs::path& folder,
                                  const std::vector<double>& xs, double y) {
    std::vector<std::string> argv = {
        fptest::python3(), (fptest::sourceDir() / "tests/trapping/plate_values.py").string(),
        pdf.string(), folder.string(), "600"};
    for (double x : xs) {
        argv.push_back(std::to_string(x));
        argv.push_back(std::to_string(y));
    }
    std::set<std::string> lines;
    std::istringstream out(fptest::runProgram(argv).out);
    std::string line;
    while (std::getline(out, line))
        lines.insert(line);
    return lines;
}

} // namespace

// A user's set that paints gray images as black (the installation's set without its gray
// image profile) makes a keyed gray image a Black separation that keeps its keyed-out pixels
// transparent: no image holds a colour key beside the inverted Decode (MuPDF crashed drawing
// that reduced), mutool draws the page at 72 and 36 dpi, tiffsep finds the plates of the input
// across the disc and a keyed-out corner, and a second run changes nothing.
TEST(PDFBatchColM, AGrayImagePaintedAsBlackKeepsItsColourKey) {
    fptest::TempDir dir;
    const fs::path input = makeKeyedGrayImage(dir);
    const fs::path built = fptest::binaryDir() / "plug_ins";
    std::string set = fptest::readFile(built / "ColorManagement" / "Standard EURO");
    ASSERT_NE(set.find("USE_GRAY_IMAGE=1"), std::string::npos);
    set.replace(set.find("USE_GRAY_IMAGE=1"), 16, "USE_GRAY_IMAGE=0");
    ASSERT_NE(set.find("GRAY2CMYK=1"), std::string::npos);
    const fs::path user = dir / "user";
    fs::create_directories(user / "ColorSets");
    fs::create_directories(user / "ICCProfiles");
    fptest::writeFile(user / "ColorSets" / "Gray as black", set);
    for (const auto& entry : fs::directory_iterator(built / "profiles"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), user / "ICCProfiles" / entry.path().filename());
    const char* const params = "ColMSet = \"Gray as black\"";
    const BatchRun r = batch(dir, input, params, user);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("1 of them an image"), std::string::npos) << r.out;
    const fs::path out = dir / "out" / "keyed.pdf";
    EXPECT_EQ(qpdfCheck(out), "");
    std::istringstream objects(fptest::runProgram({"mutool", "show", out.string(), "grep"}).out);
    std::string line;
    bool separation = false;
    while (std::getline(objects, line)) {
        separation = separation || line.find("/Separation/Black") != std::string::npos;
        EXPECT_FALSE(line.find("/Decode[1 0]") != std::string::npos &&
                     line.find("/Mask[") != std::string::npos)
            << line;
    }
    EXPECT_TRUE(separation);
    for (const char* dpi : {"72", "36"}) {
        const auto drawn =
            fptest::runProgram({"mutool", "draw", "-r", dpi, "-o", "/dev/null", out.string()});
        EXPECT_EQ(drawn.exitCode, 0) << dpi << " dpi: " << drawn.out;
    }
    // Row y = 87.5: the page, a keyed-out corner, the black and the gray half of the disc.
    const std::vector<double> xs = {20, 55, 80, 120};
    EXPECT_EQ(platesOnRow(out, dir / "after", xs, 87.5),
              platesOnRow(input, dir / "before", xs, 87.5));

    fptest::TempDir again;
    const BatchRun second = batch(again, out, params, user);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("(unchanged)"), std::string::npos) << second.out;
    EXPECT_EQ(fptest::readFile(again / "out" / "keyed.pdf"), fptest::readFile(out));
}

// With "CMM_WRITELOG" on, each document's run writes its start line with the set, the run's
// messages and its end line into the day's processing log, a PDF beside the logs of other days.
TEST(PDFBatchColM, RunsWriteTheProcessingLogWhenTheSettingsAskForIt) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const fs::path user = dir / "user";
    const fs::path logs = dir / "logs";
    fs::create_directories(user);
    fs::create_directories(logs);
    std::ofstream(user / "Folioprep21.prefs")
        << "CMM_WRITELOG=1\nCMM_DAYS=30\nCMM_LOGDIR=" << logs.string() << "\n";
    struct Case {
        const char* params;
        int exitCode;
        const char* logged; // a line the log shows after the run
    };
    const Case cases[] = {
        {nullptr, 0, "Colormanagement Setting: Standard EURO"},
        {nullptr, 0, "objects converted"},
        {"ColMSet = none", 0, "Colormanagement Setting:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        const BatchRun r = batch(dir, input, c.params, user);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(logs))
            files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].extension(), ".pdf");
        EXPECT_EQ(qpdfCheck(files[0]), "");
        const std::string text =
            fptest::runProgram({"pdftotext", "-layout", files[0].string(), "-"}).out;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    // A document whose conversion fails answers 4: the host counts it failed, writes no result,
    // and the log holds its start line, the run's messages and its end.
    fptest::TempDir bad;
    const fs::path damaged = bad / "damaged.pdf";
    {
        TestDoc doc(1);
        setContents(doc, 0, "1 0 0 rg /Missing cs 0 0 10 10 re f\n");
        doc.save(damaged);
    }
    const fs::path badLogs = bad / "logs";
    fs::create_directories(badLogs);
    fs::create_directories(bad / "user");
    std::ofstream(bad / "user" / "Folioprep21.prefs")
        << "CMM_WRITELOG=1\nCMM_LOGDIR=" << badLogs.string() << "\n";
    const BatchRun failed = batch(bad, damaged, nullptr, bad / "user");
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    EXPECT_NE(failed.out.find("damaged.pdf: failed"), std::string::npos) << failed.out;
    const std::string refused =
        "The page content could not be read: page 1: ColorSpace Resource /Missing missing";
    EXPECT_NE(failed.out.find(refused), std::string::npos) << failed.out;
    EXPECT_FALSE(fs::exists(bad / "out" / "damaged.pdf"));
    std::vector<fs::path> badFiles;
    for (const auto& e : fs::directory_iterator(badLogs))
        badFiles.push_back(e.path());
    ASSERT_EQ(badFiles.size(), 1u);
    EXPECT_EQ(qpdfCheck(badFiles[0]), "");
    const std::string badText =
        fptest::runProgram({"pdftotext", "-layout", badFiles[0].string(), "-"}).out;
    for (const char* line : {"(Start Processing) Colormanagement Setting: Standard EURO",
                             refused.c_str(), "(End Processing)"})
        EXPECT_NE(badText.find(line), std::string::npos) << line << "\n" << badText;

    // Sets that cannot be read stop the sequence before any document (the pre-flight answers
    // 4, with 1019 naming the set; exit code 2, as for bad usage): nothing is converted and no
    // log is begun.
    for (const char* params :
         {"ColMSet = Missing Set", "ColMSet = ../ColorManagement/Standard EURO",
          "ColMSet = /etc/passwd"}) {
        SCOPED_TRACE(params);
        fptest::TempDir none;
        fs::create_directories(none / "logs");
        fs::create_directories(none / "user");
        std::ofstream(none / "user" / "Folioprep21.prefs")
            << "CMM_WRITELOG=1\nCMM_LOGDIR=" << (none / "logs").string() << "\n";
        const BatchRun r = batch(none, makeInput(none), params, none / "user");
        EXPECT_EQ(r.exitCode, 2) << r.out;
        const std::string name = std::string(params).substr(10);
        EXPECT_NE(r.out.find("The parameter set could not be read: " + name), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("refused: KRVS_BATCH_CMM_21 cannot run with these parameters"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("nothing was written"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("files done"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(none / "out" / "art.pdf"));
        EXPECT_TRUE(fs::is_empty(none / "logs"));
    }

    // Without the setting nothing is logged.
    fptest::TempDir quiet;
    const fs::path quietUser = quiet / "user";
    fs::create_directories(quietUser);
    std::ofstream(quietUser / "Folioprep21.prefs")
        << "CMM_WRITELOG=0\nCMM_LOGDIR=" << (quiet / "logs").string() << "\n";
    fs::create_directories(quiet / "logs");
    EXPECT_EQ(batch(quiet, makeInput(quiet), nullptr, quietUser).exitCode, 0);
    EXPECT_TRUE(fs::is_empty(quiet / "logs"));
}

// On a Russian or Hungarian host the day's log is written (the plug-in folder has no font
// file, so only the system font can serve) in the installed stand-in for the language's
// system font, embedded, and the plug-in's font preparation gives the code page's letters
// (codes 128 to 255) the widths of their glyphs (FreeType by the Differences' glyph names).
TEST(PDFBatchColM, LogsOfRussianAndHungarianHostsTakeTheirFontsWidthsFromTheGlyphs) {
    struct Case {
        const char* language;
        int letters; // codes of 128..255 with a named glyph, at least
    };
    for (const Case& c : {Case{"RUS", 100}, Case{"HUN", 20}}) {
        SCOPED_TRACE(c.language);
        fptest::TempDir dir;
        const fs::path input = makeInput(dir);
        const fs::path user = dir / "user";
        const fs::path logs = dir / "logs";
        fs::create_directories(user);
        fs::create_directories(logs);
        std::ofstream(user / "Folioprep21.prefs")
            << "CMM_WRITELOG=1\nCMM_LOGDIR=" << logs.string() << "\n";
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + user.string(), fphostPath(),
                                           "batch", "--language", c.language, "KRVS_BATCH_CMM_21",
                                           "-o", (dir / "out").string(), input.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(logs))
            files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(qpdfCheck(files[0]), "");
        const std::string fonts = fptest::runProgram({"pdffonts", files[0].string()}).out;
        EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
        fptest::writeFile(dir / "widths.py", R"(
import sys, io, pikepdf, freetype
pdf = pikepdf.open(sys.argv[1])
checked, worst = 0, 0
for page in pdf.pages:
    for key, font in page.Resources.Font.items():
        if font.get('/Subtype') != '/TrueType' or '/Differences' not in font.Encoding:
            continue
        face = freetype.Face(io.BytesIO(font.FontDescriptor.FontFile2.read_bytes()))
        code = 0
        for item in font.Encoding.Differences:
            if isinstance(item, int):
                code = item
                continue
            index = face.get_name_index(str(item)[1:].encode())
            if 128 <= code <= int(font.LastChar) and index:
                face.load_glyph(index, freetype.FT_LOAD_NO_SCALE)
                expected = face.glyph.advance.x * 1000.0 / face.units_per_EM
                worst = max(worst, abs(float(font.Widths[code - int(font.FirstChar)]) - expected))
                checked += 1
            code += 1
print(checked, worst)
)");
        const auto w = fptest::runProgram(
            {fptest::python3(), (dir / "widths.py").string(), files[0].string()});
        ASSERT_EQ(w.exitCode, 0) << w.out;
        int checked = 0;
        double worst = 1e9;
        ASSERT_EQ(std::sscanf(w.out.c_str(), "%d %lf", &checked, &worst), 2) << w.out;
        EXPECT_GE(checked, c.letters) << w.out;
        EXPECT_LE(worst, 1.0) << w.out;
    }
}

namespace {

// Inks of the page's plates that carry ink.
std::set<std::string> inkedPlates(const SepPlates& page) {
    std::set<std::string> inks;
    for (const auto& [ink, plate] : page)
        if (!blank(plate))
            inks.insert(ink);
    return inks;
}

std::set<std::string> allPlates(const std::vector<SepPlates>& pages) {
    std::set<std::string> inks;
    for (const SepPlates& page : pages)
        for (const auto& entry : page)
            inks.insert(entry.first);
    return inks;
}

// The colour spaces mutool's trace paints in on each page, leaving out what lies right of the
// page (the run's colour-control note sits beside the page, where nothing prints).
std::vector<std::set<std::string>> tracedSpaces(const fs::path& file, double pageWidth) {
    const auto r = fptest::runProgram({"mutool", "trace", file.string()});
    std::vector<std::set<std::string>> pages;
    static const std::regex space("colorspace=\"([^\"]*)\""), at("transform=\"[^ ]+ [^ ]+ [^ ]+ "
                                                                 "[^ ]+ ([-0-9.]+) [-0-9.]+\"");
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<page ", 0) == 0)
            pages.emplace_back();
        std::smatch m, t;
        if (pages.empty() || !std::regex_search(line, m, space))
            continue;
        if (std::regex_search(line, t, at) && std::stod(t[1]) > pageWidth)
            continue;
        pages.back().insert(m[1]);
    }
    return pages;
}

// The colour of each image pdfimages lists, in its order.
std::vector<std::string> imageColours(const fs::path& file) {
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::vector<std::string> colours;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string page, num, type, width, height, colour;
        if (words >> page >> num >> type >> width >> height >> colour)
            colours.push_back(colour);
    }
    return colours;
}

} // namespace

// The main job as run.sh runs it (scripts/main_job.sh on the built tree, the sample the build
// made): the converted file passes qpdf --check and Ghostscript separates it into the plates
// the set asks for; mutool's trace and pdfimages find only CMYK, gray, the Black separation and
// the kept spot in what prints. The shipped set keeps the sample's spot on its own plate and
// converts its RGB art, its RGB images (one with its own profile), its gray image and its form
// field into the press profile; the same set with spot conversion on leaves the four process
// plates alone, the spot's art on magenta and yellow.
TEST(PDFBatchColM, TheMainJobConvertsTheSampleIntoThePlatesOfTheSet) {
    fptest::TempDir dir;
    const fs::path sample = fptest::binaryDir() / "sample" / "sample.pdf";
    ASSERT_TRUE(fs::exists(sample));
    constexpr double kPageWidth = 651.97;
    // The sample's spot page prints on the spot plate, not on process plates; its last page
    // paints RGB art, RGB and gray images and an RGB form field.
    const auto source = readTiffsepPlates(sample, dir / "sample-plates");
    ASSERT_EQ(source.size(), 4u);
    EXPECT_TRUE(inkedPlates(source[1]).count("PANTONE 123 C"));
    EXPECT_FALSE(inkedPlates(source[1]).count("Yellow"));
    const auto sourceSpaces = tracedSpaces(sample, kPageWidth);
    ASSERT_EQ(sourceSpaces.size(), 4u);
    EXPECT_TRUE(sourceSpaces[3].count("DeviceRGB"));
    EXPECT_TRUE(sourceSpaces[3].count("DeviceGray"));
    EXPECT_EQ(imageColours(sample), (std::vector<std::string>{"rgb", "icc", "gray"}));

    const std::string standard =
        fptest::readFile(fptest::binaryDir() / "plug_ins" / "ColorManagement" / "Standard EURO");
    ASSERT_NE(standard.find("SPOT_MAP=0"), std::string::npos) << standard;
    std::string spots = standard;
    spots.replace(spots.find("SPOT_MAP=0"), 10, "SPOT_MAP=1");
    const fs::path plugin =
        fptest::pluginWith(dir.path(), {{"ColorManagement/Spots To Process", spots}});
    fptest::writeFile(dir / "params.txt", "ColMSet = \"Spots To Process\"\n");

    const std::set<std::string> printable = {"DeviceCMYK", "DeviceGray",
                                             "Separation(DeviceCMYK,Black)",
                                             "Separation(DeviceCMYK,PANTONE 123 C)"};
    struct Case {
        const char* label;
        std::vector<std::string> options; // further fphost batch options
        std::set<std::string> plates;     // plates of the document
        std::set<std::string> page2;      // plates inked on the spot page
        bool spotKept;
    };
    const Case cases[] = {
        {"shipped set",
         {},
         {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 123 C"},
         {"Black", "PANTONE 123 C"},
         true},
        {"spots converted",
         {"--plugin", plugin.string(), "--params", (dir / "params.txt").string()},
         {"Cyan", "Magenta", "Yellow", "Black"},
         {"Black", "Magenta", "Yellow"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path out = dir / c.label;
        std::vector<std::string> argv = {(fptest::sourceDir() / "scripts" / "main_job.sh").string(),
                                         fptest::binaryDir().string(), out.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = fptest::runProgram(argv);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const fs::path converted = out / "sample.pdf";
        EXPECT_NE(r.out.find("converted file: " + converted.string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("done ->"), std::string::npos) << r.out;
        // What it converted, by kind, and the spot it kept.
        EXPECT_NE(r.out.find("Colours of page content and forms converted: "), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("3 of them images"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Form-field and annotation appearances converted: 1"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Spot colour kept on its own plate: PANTONE 123 C") !=
                      std::string::npos,
                  c.spotKept)
            << r.out;
        ASSERT_TRUE(fs::exists(converted));
        EXPECT_EQ(qpdfCheck(converted), "");
        const auto pages = readTiffsepPlates(converted, dir / (std::string(c.label) + "-plates"));
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_EQ(allPlates(pages), c.plates);
        EXPECT_EQ(inkedPlates(pages[1]), c.page2);
        // The process page keeps its four plates; the RGB page prints on them.
        EXPECT_EQ(inkedPlates(pages[0]),
                  (std::set<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
        EXPECT_EQ(inkedPlates(pages[3]),
                  (std::set<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
        const auto spaces = tracedSpaces(converted, kPageWidth);
        ASSERT_EQ(spaces.size(), 4u);
        for (size_t p = 0; p < spaces.size(); ++p)
            for (const std::string& space : spaces[p])
                EXPECT_TRUE(printable.count(space)) << "page " << p + 1 << ": " << space;
        EXPECT_EQ(imageColours(converted), (std::vector<std::string>{"cmyk", "cmyk", "cmyk"}));
    }
}

// The set name in the host's parameter cabinet: "ColMSet" holds the name, "none" for the empty
// name; reading "none" or a cabinet without the key gives the empty name (the default-
// constructed set), not the command's default.
TEST(PDFBatchColM, TheCabinetHoldsTheSetNameOrNone) {
    bindHost();
    struct Case {
        const char* label;
        std::function<void(ASCab)> put;
        const char* read;
    };
    const Case cases[] = {
        {"no key", [](ASCab) {}, ""},
        {"a name", [](ASCab c) { PDFBatchColM::writeName(c, "Standard EURO"); }, "Standard EURO"},
        {"the empty name", [](ASCab c) { PDFBatchColM::writeName(c, ""); }, ""},
        {"none as text",
         [](ASCab c) { ASCabPutText(c, "ColMSet", ASTextFromScriptText("none", kASRomanScript)); },
         ""},
        {"a name as text",
         [](ASCab c) {
             ASCabPutText(c, "ColMSet", ASTextFromScriptText("My Set", kASRomanScript));
         },
         "My Set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASCab cab = ASCabNew();
        c.put(cab);
        EXPECT_EQ(PDFBatchColM::readName(cab), c.read);
        ASCabDestroy(cab);
    }
    // The empty name is stored as "none".
    ASCab cab = ASCabNew();
    PDFBatchColM::writeName(cab, "");
    ASSERT_EQ(ASCabGetType(cab, "ColMSet"), kASValueString);
    EXPECT_STREQ(ASCabGetString(cab, "ColMSet"), "none");
    ASCabDestroy(cab);
}

namespace {

// What the set dialog is to answer (the user's choice) and what it was shown.
struct DialogScript {
    bool confirm = false;
    std::string answer;
    std::string shown;
    int32_t user = 0;
    int calls = 0;
};
DialogScript gDialog;
std::vector<std::string> gReported; // "code text" of each message reported

// Stands for the set dialog: it is shown the command's set name, the user types another one
// and then confirms or cancels.
bool scriptedDialog(void* record, int32_t user) {
    auto* name = static_cast<std::string*>(record);
    gDialog.shown = *name;
    gDialog.user = user;
    ++gDialog.calls;
    *name = gDialog.answer;
    return gDialog.confirm;
}

void collectReport(int, AnyInfo* info, void*, ASReportProc target, AVCommand command) {
    for (int i = 0; i < info->count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info->getMessage(i, &severity, &code);
        gReported.push_back(std::to_string(code) + " " + (text ? text : ""));
        if (target) {
            ASText t = PDFBatch::makeHostText(text ? text : "");
            target(severity == kInfoError ? kASReportError : kASReportNote, 0, t, command);
            ASTextDestroy(t);
        }
    }
}

// The command made by the product's factory in this process, with the scripted dialog; its set
// folder holds "Standard EURO" as installed and "Other Set", the same without RGB2GRAY and
// without RGB source profiles (RGB stays as it is). The host keeps a registered command for the
// life of the process: it is made once.
struct InProcessCommand {
    fs::path dir;
    AVCommand cmd = nullptr;
};

InProcessCommand& inProcessCommand() {
    // The command outlives every test; its folders go when the process ends.
    static fptest::TempDir folder;
    static InProcessCommand* made = [] {
        bindHost();
        auto* p = new InProcessCommand;
        p->dir = folder.path();
        const fs::path sets = p->dir / "sets";
        fs::create_directories(sets);
        const std::string standard =
            fptest::readFile(fptest::binaryDir() / "plug_ins/ColorManagement/Standard EURO");
        fptest::writeFile(sets / "Standard EURO", standard);
        std::string other = standard;
        const size_t at = other.find("RGB2GRAY=1");
        if (at != std::string::npos)
            other.replace(at, 10, "RGB2GRAY=0");
        other = std::regex_replace(other,
                                   std::regex("\n(USE_)?RGB_(IMAGE|GRAFIK)(_PROFILE)?=[^\n]*"), "");
        fptest::writeFile(sets / "Other Set", other);
        fs::create_directories(p->dir / "temp");
        BatchHooks hooks;
        hooks.report = &collectReport;
        hooks.dialog = &scriptedDialog;
        hooks.dialogUser = 29;
        const std::string profiles = (fptest::binaryDir() / "plug_ins/profiles").string() + "/";
        createCmmBatchCommand((p->dir / "temp").c_str(), profiles.c_str(),
                              (sets.string() + "/").c_str(), "Colour Management", hooks)
            .release();
        p->cmd = AVAppFindGlobalCommandByName(ASAtomFromString("KRVS_BATCH_CMM_21"));
        return p;
    }();
    return *made;
}

std::string storedSetName(AVCommand cmd) {
    ASCab params = ASCabNew();
    AVCommandGetParams(cmd, params);
    const std::string name = ASCabGetType(params, "ColMSet") == kASValueString
                                 ? std::string(ASCabGetString(params, "ColMSet"))
                                 : std::string("<not a string>");
    ASCabDestroy(params);
    return name;
}

} // namespace

// The set dialog on the command: it is shown the set the command holds; confirmed, the name it
// ends with is the command's set ("none" for the empty name) and the next sequence converts
// with that set; cancelled, the command keeps its set whatever was typed. The host's batch
// runner converts a page of neutral RGB and CMYK black after each answer: "Standard EURO"
// makes the neutral gray and puts the black on the preserved Black separation, "Other Set"
// does the same for the black alone, the empty set changes neither, a missing set fails the
// document with 1019 (exit code 2, as for bad usage).
TEST(PDFBatchColM, TheSetDialogChangesTheSetOnlyWhenConfirmed) {
    InProcessCommand& command = inProcessCommand();
    ASSERT_NE(command.cmd, nullptr);
    struct Step {
        bool confirm;
        const char* answer;
        const char* shown;
        const char* stored;
        int exitCode;
        const char* neutral; // how the neutral RGB fill is written after the run; null: no file
        const char* black;   // how the CMYK black is
    };
    const char* const gray = "0.5 g";
    const char* const rgb = "0.5 0.5 0.5 rg";
    const char* const separation = "/cM1 cs 1 scn";
    const char* const cmyk = "0 0 0 1 k";
    const Step steps[] = {
        {false, "Other Set", "Standard EURO", "Standard EURO", 0, gray, separation},
        {true, "Other Set", "Standard EURO", "Other Set", 0, rgb, separation},
        {false, "Standard EURO", "Other Set", "Other Set", 0, rgb, separation},
        {true, "", "Other Set", "none", 0, rgb, cmyk},
        {true, "Missing Set", "", "Missing Set", 2, nullptr, nullptr},
        {true, "Standard EURO", "Missing Set", "Standard EURO", 0, gray, separation},
    };
    EXPECT_EQ(storedSetName(command.cmd), "Standard EURO");
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(n++) + (s.confirm ? " confirm " : " cancel ") + s.answer);
        gDialog = DialogScript{s.confirm, s.answer};
        gReported.clear();
        EXPECT_EQ(AVCommandShowDialog(command.cmd),
                  s.confirm ? kAVCommandReady : kAVCommandCanceled);
        EXPECT_EQ(gDialog.calls, 1);
        EXPECT_EQ(gDialog.shown, s.shown);
        EXPECT_EQ(gDialog.user, 29);
        EXPECT_EQ(storedSetName(command.cmd), s.stored);

        fptest::TempDir dir;
        const fs::path input = makeInput(dir);
        fphost::BatchOptions o;
        o.command = "KRVS_BATCH_CMM_21";
        o.files = {input.string()};
        o.outDir = (dir / "out").string();
        FILE* out = std::tmpfile();
        const int rc = fphost::runBatchSequence(o, out, out);
        std::rewind(out);
        std::string printed;
        char buf[512];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, out)) > 0;)
            printed.append(buf, got);
        std::fclose(out);
        EXPECT_EQ(rc, s.exitCode) << printed;
        const fs::path result = dir / "out" / "art.pdf";
        if (!s.neutral) {
            EXPECT_FALSE(fs::exists(result));
            EXPECT_NE(std::find(gReported.begin(), gReported.end(), "1019 Missing Set"),
                      gReported.end())
                << printed;
            continue;
        }
        ASSERT_TRUE(fs::exists(result)) << printed;
        EXPECT_EQ(checkAll(result), "");
        TestDoc doc(result);
        const std::string content = contentText(doc.page(0));
        EXPECT_NE(content.find(s.neutral), std::string::npos) << content;
        EXPECT_NE(content.find(s.black), std::string::npos) << content;
    }
}

// Converted pages carry a colour-control note titled with the brand text, the command's title:
// the brand and the tool's feature title from the plug-in's text table. The brand flag the run
// gets beside it is set for a text beginning with "Quor" alone.
TEST(PDFBatchColM, TheNoteCarriesTheCommandTitleAndTheBrandFlagItsFirstLetters) {
    fptest::TempDir dir;
    const fs::path input = makeInput(dir);
    const std::string table = fptest::readFile(fptest::binaryDir() / "plug_ins" / "Locale" /
                                               "Folioprep21.0_ENU.properties");
    const std::string key = "\nIDS_LIC_CMM_KRVS=";
    const size_t at = table.find(key);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + key.size();
    const std::string shipped = table.substr(from, table.find('\n', from) - from);
    ASSERT_EQ(shipped, "Colour Management");
    // The same table with another feature title.
    const std::string renamed =
        table.substr(0, from) + "Farbmanagement" + table.substr(from + shipped.size());
    struct Table {
        const char* label;
        fs::path plugin;
        std::string title;
    };
    const Table tables[] = {
        {"shipped table", {}, "Ruriz Adariz: Colour Management"},
        {"another title",
         fptest::pluginWith(dir.path(), {{"Locale/Folioprep21.0_ENU.properties", renamed}}),
         "Ruriz Adariz: Farbmanagement"},
    };
    for (const Table& c : tables) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir / "out");
        const BatchRun r = batch(dir, input, nullptr, {}, c.plugin);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string json = qpdfJson(dir / "out" / "art.pdf");
        EXPECT_NE(json.find("KRVS:ColM"), std::string::npos) << json;
        EXPECT_NE(json.find("\"/T\": \"u:" + c.title + "\""), std::string::npos) << json;
        EXPECT_NE(json.find("Page is color controlled with " + c.title), std::string::npos) << json;
    }
    struct Case {
        const char* text;
        bool flag;
    };
    const Case cases[] = {{"Quorvel: Colour management", true},
                          {"Quor", true},
                          {"Quo", false},
                          {"quorvel", false},
                          {" Quorvel", false},
                          {"", false},
                          {"Ruriz Adariz: Colour management", false},
                          {"Tovanex 2021", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PDFBatchColM::brandFlag(c.text), c.flag);
    }
}

// A user's set finds its profiles where the windows find them: the user's "ICCProfiles" first,
// then the installation's. With none of its own it converts with the installation's (mutool
// trace finds no RGB left); a profile of its own of the same name wins (the output intent the
// run writes holds its bytes, mutool show). A profile that cannot convert (cut short, a header
// of 2^31 bytes, 10^9 tags, every tag past the end) refuses the set before any file, naming the
// profile's file and what is wrong with it: exit code 2, nothing written.
TEST(PDFBatchColM, TheSetsProfilesAreTheUsersThenTheInstallationsAndAreCheckedBeforeTheRun) {
    fptest::TempDir dir;
    const fs::path sample = fptest::binaryDir() / "sample" / "sample.pdf";
    const fs::path installed = fptest::binaryDir() / "plug_ins" / "profiles";
    std::string standard =
        fptest::readFile(fptest::binaryDir() / "plug_ins" / "ColorManagement" / "Standard EURO");
    const fs::path user = dir / "user";
    fs::create_directories(user / "ColorSets");
    fs::create_directories(user / "ICCProfiles");
    fptest::writeFile(user / "ColorSets" / "Mine", standard);
    const BatchRun own = batch(dir, sample, "ColMSet = Mine", user);
    ASSERT_EQ(own.exitCode, 0) << own.out;
    for (const std::set<std::string>& page : tracedSpaces(dir / "out" / "sample.pdf", 651.97))
        EXPECT_FALSE(page.count("DeviceRGB"));
    // The output intent's profile (mutool counts array entries from 1) is the file's bytes.
    auto intentIs = [&](const fs::path& pdf, const fs::path& profile) {
        return fptest::runProgram({"mutool", "show", "-b", pdf.string(),
                                   "trailer/Root/OutputIntents/1/DestOutputProfile"})
                   .out == fptest::readFile(profile);
    };
    EXPECT_TRUE(intentIs(dir / "out" / "sample.pdf", installed / "FOGRA39_coated.icc"));
    // The user's own profile of the name: another press profile under it.
    fs::copy_file(installed / "press" / "ECI Offset 2009" / "ISOcoated_v2_eci.icc",
                  user / "ICCProfiles" / "FOGRA39_coated.icc");
    ASSERT_EQ(batch(dir, sample, "ColMSet = Mine", user).exitCode, 0);
    EXPECT_TRUE(intentIs(dir / "out" / "sample.pdf", user / "ICCProfiles" / "FOGRA39_coated.icc"));
    fs::remove_all(dir / "out");

    const std::string press = fptest::readFile(installed / "FOGRA39_coated.icc");
    auto be32 = [](std::string bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
        return bytes;
    };
    std::string past = press;
    const uint32_t tags = uint32_t(uint8_t(press[131])) | uint32_t(uint8_t(press[130])) << 8;
    for (uint32_t i = 0; i < tags; ++i)
        past = be32(past, 132 + 12 * i + 4, uint32_t(press.size()) + 1000);
    struct Case {
        const char* name;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"cut.icc", press.substr(0, 5000), "cut short: its header gives 246936 bytes"},
        {"huge.icc", be32(press, 0, 0x80000000u), "cut short: its header gives 2147483648 bytes"},
        {"tags.icc", be32(press, 128, 1000000000u), "its tag table of 1000000000 tags"},
        {"past.icc", past, "tag 'desc' lies outside the profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::writeFile(user / "ICCProfiles" / c.name, c.bytes);
        std::string set = standard;
        set.replace(set.find("OUT_PROFILE=FOGRA39_coated.icc"), 30,
                    std::string("OUT_PROFILE=") + c.name);
        fptest::writeFile(user / "ColorSets" / "Mine", set);
        const BatchRun r = batch(dir, sample, "ColMSet = Mine", user);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find("\"Mine\", profile " + (user / "ICCProfiles" / c.name).string() +
                             ": " + c.fault),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("fphost batch: nothing was written"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

namespace {

// `fphost batch` of the command over one file, with the further options given.
BatchRun batchWith(const fptest::TempDir& dir, const fs::path& input,
                   const std::vector<std::string>& options) {
    std::vector<std::string> argv = {fphostPath(), "batch", "KRVS_BATCH_CMM_21"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string& a : {std::string("-o"), (dir / "out").string(), input.string()})
        argv.push_back(a);
    auto r = fptest::runProgram(argv);
    return {r.exitCode, r.out};
}

} // namespace

// Encrypted files as qpdf writes them (RC4 128 and AES 256; restricted by their owner alone, or
// with a user password too): their owner password, from --password-file, lets the command
// convert them, and the result keeps the encryption and its permissions. A missing password, a
// wrong one and the user password (which does not lift the restrictions) each say what is
// wrong, exit with 1 (the file not done) and write nothing. No password ever shows in what the run prints.
TEST(PDFBatchColM, TheOwnerPasswordConvertsEncryptedFilesAndTheirEncryptionStays) {
    fptest::TempDir dir;
    const fs::path plain = makeInput(dir);
    const std::string owner = "0wner-Secret-7", user = "us3r-Secret-9";
    struct Encryption {
        const char* name;
        std::vector<std::string> args;
        const char* revision; // as qpdf --show-encryption gives it
    };
    const Encryption encryptions[] = {
        {"RC4 128", {"128", "--use-aes=n"}, "R = 3"},
        {"AES 256", {"256"}, "R = 6"},
    };
    struct Case {
        const char* label;
        const char* password; // "owner", "user", "wrong" or null for none
        int exitCode;
        const char* ownerOnlySays; // for a file restricted by its owner alone
        const char* userSays;      // for a file with a user password too
    };
    const Case cases[] = {
        {"owner password", "owner", 0, "done ->", "done ->"},
        {"no password", nullptr, 1, "give its owner password with --password-file",
         "needs a password to open"},
        {"wrong password", "wrong", 1, "the password given is not its owner password",
         "the password given does not open it"},
        {"user password", "user", 1, nullptr, "the password given is not its owner password"},
    };
    for (const Encryption& e : encryptions)
        for (const bool withUser : {false, true}) {
            const std::string label = std::string(e.name) + (withUser ? ", user password" : "");
            const fs::path locked = dir / (label + ".pdf");
            std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt",
                                             withUser ? user : "", owner};
            argv.insert(argv.end(), e.args.begin(), e.args.end());
            for (const std::string& a :
                 {std::string("--modify=none"), std::string("--"), plain.string(), locked.string()})
                argv.push_back(a);
            ASSERT_EQ(fptest::runProgram(argv).exitCode, 0) << label;
            for (const Case& c : cases) {
                const char* says = withUser ? c.userSays : c.ownerOnlySays;
                if (!says)
                    continue;
                SCOPED_TRACE(label + ": " + c.label);
                fptest::TempDir run;
                std::vector<std::string> options;
                if (c.password) {
                    const std::string text = std::string(c.password) == "owner" ? owner
                                             : std::string(c.password) == "user"
                                                 ? user
                                                 : "not-the-password";
                    fptest::writeFile(run / "password", text + "\n");
                    options = {"--password-file", (run / "password").string()};
                }
                const BatchRun r = batchWith(run, locked, options);
                EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
                EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
                for (const std::string& secret : {owner, user, std::string("not-the-password")})
                    EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
                const fs::path out = run / "out" / locked.filename();
                EXPECT_EQ(fs::exists(out), c.exitCode == 0);
                EXPECT_EQ(fs::exists(out.parent_path()), c.exitCode == 0);
                if (c.exitCode != 0)
                    continue;
                const auto shown = fptest::runProgram(
                    {"qpdf", "--password=" + owner, "--show-encryption", out.string()});
                EXPECT_NE(shown.out.find(e.revision), std::string::npos) << shown.out;
                EXPECT_NE(shown.out.find("modify anything: not allowed"), std::string::npos)
                    << shown.out;
                EXPECT_EQ(
                    fptest::runProgram({"qpdf", "--password=" + owner, "--check", out.string()})
                        .exitCode,
                    0);
                // Converted as the plain file is: the neutral RGB is gray, the black on Black.
                const fs::path opened = run / "decrypted.pdf";
                ASSERT_EQ(fptest::runProgram({"qpdf", "--password=" + owner, "--decrypt",
                                              out.string(), opened.string()})
                              .exitCode,
                          0);
                TestDoc doc(opened);
                const std::string content = contentText(doc.page(0));
                EXPECT_EQ(content.find(" rg"), std::string::npos) << content;
                EXPECT_NE(content.find("0.5 g"), std::string::npos) << content;
            }
        }
}

// A second run over the command's own result finds nothing to convert and gives the file back
// byte for byte: the sample of the main job, a page whose DeviceN of process inks and a kept
// spot the first run rewrote into process inks beside the spot, and Ghostscript's pages that
// all draw one form of black text (the form's converted text carries its render mode).
TEST(PDFBatchColM, ASecondRunOverItsResultChangesNoByte) {
    fptest::TempDir dir;
    const fs::path spotted = dir / "spotted.pdf";
    {
        TestDoc doc(1);
        CosDoc d = doc.cos();
        CosObj names = CosNewArray(d, false, 3);
        for (const char* n : {"Cyan", "Magenta", "Gold"})
            CosArrayPut(names, CosArrayLength(names), name(d, n));
        CosObj space = CosNewArray(d, true, 4);
        CosArrayPut(space, 0, name(d, "DeviceN"));
        CosArrayPut(space, 1, names);
        CosArrayPut(space, 2, name(d, "DeviceCMYK"));
        const std::string fn = "{ dup 3 1 roll 0.3 mul add exch 0 }";
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "FunctionType", integer(d, 4));
        CosDictPutKeyString(attrs, "Domain", numbers(d, {0, 1, 0, 1, 0, 1}));
        CosDictPutKeyString(attrs, "Range", numbers(d, {0, 1, 0, 1, 0, 1, 0, 1}));
        CosArrayPut(space, 3, stream(d, fn, attrs));
        CosObj res = dict(d);
        CosObj spaces = dict(d);
        CosDictPutKeyString(spaces, "CS0", space);
        CosDictPutKeyString(res, "ColorSpace", spaces);
        CosDictPutKeyString(doc.page(0), "Resources", res);
        setContents(doc, 0,
                    "/CS0 cs 0.5 0.2 0.8 scn 10 10 100 100 re f\n0.2 0.4 0.6 rg 120 10 50 "
                    "50 re f\n");
        doc.save(spotted);
    }
    const fs::path form = dir / "form.pdf";
    fptest::writeFile(dir / "form.ps",
                      "%!PS\n/F << /FormType 1 /BBox [0 0 300 300] /Matrix [1 0 0 1 0 0]\n"
                      "/PaintProc { pop /Helvetica findfont 12 scalefont setfont\n"
                      "0 0 0 1 setcmykcolor 100 200 moveto (Black text) show\n"
                      "1 0 0 setrgbcolor 10 10 50 50 rectfill } >> def\n"
                      "1 1 20 { pop gsave 100 100 translate F execform grestore showpage } for\n");
    ASSERT_EQ(
        fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-o", form.string(), (dir / "form.ps").string()})
            .exitCode,
        0);
    const fs::path sample = fptest::binaryDir() / "sample" / "sample.pdf";
    for (const fs::path& input : {sample, spotted, form}) {
        SCOPED_TRACE(input.filename().string());
        fptest::TempDir first, second;
        const BatchRun once = batchWith(first, input, {});
        ASSERT_EQ(once.exitCode, 0) << once.out;
        EXPECT_EQ(once.out.find("No objects converted"), std::string::npos) << once.out;
        const fs::path converted = first / "out" / input.filename();
        const BatchRun again = batchWith(second, converted, {});
        ASSERT_EQ(again.exitCode, 0) << again.out;
        EXPECT_NE(again.out.find("No objects converted"), std::string::npos) << again.out;
        EXPECT_FALSE(std::regex_search(again.out, std::regex("[0-9]+ objects converted")))
            << again.out;
        const fs::path twice = second / "out" / input.filename();
        ASSERT_TRUE(fs::exists(twice));
        EXPECT_TRUE(fptest::readFile(twice) == fptest::readFile(converted))
            << fs::file_size(converted) << " bytes, then " << fs::file_size(twice);
    }
}

// The closing count is the whole and the images a part of it: "N objects converted. M of them
// images." with M the image objects pdfimages finds converted to CMYK, and N that plus the
// counts of the other kinds the run names. Pages of images only (Pillow writes one, ReportLab
// two distinct images) say as many objects as images; a page with art beside its image says
// more, and so does the build's sample.
TEST(PDFBatchColM, TheConvertedObjectsCountHoldsItsImages) {
    fptest::TempDir dir;
    const std::string script = R"(
import sys
import numpy as np
from PIL import Image
from reportlab.pdfgen import canvas
kind, out, work = sys.argv[1], sys.argv[2], sys.argv[3]
y, x = np.mgrid[0:64, 0:96]
pictures = [np.dstack([(x * 2) % 256, (y * 4) % 256, ((x + y) * 3) % 256]).astype('uint8'),
            np.dstack([(y * 3) % 256, (x * 5) % 256, (x * y) % 256]).astype('uint8')]
if kind == 'pillow':
    Image.fromarray(pictures[0]).save(out)
    sys.exit(0)
paths = []
for i, p in enumerate(pictures):
    paths.append(f'{work}/p{i}.png')
    Image.fromarray(p).save(paths[-1])
c = canvas.Canvas(out, pagesize=(200, 200))
c.drawImage(paths[0], 10, 10, 96, 64)
c.drawImage(paths[1], 100, 100, 48, 32)
if kind == 'mixed':
    c.setFillColorRGB(0.2, 0.5, 0.7)
    c.rect(10, 120, 50, 50, fill=1, stroke=0)
c.showPage()
c.save()
)";
    struct Case {
        const char* kind;
        int images;
        bool otherArt;
    };
    const Case cases[] = {
        {"pillow", 1, false}, {"reportlab", 2, false}, {"mixed", 2, true}, {"sample", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path input = dir / (std::string(c.kind) + ".pdf");
        if (c.kind == std::string("sample")) {
            input = fptest::binaryDir() / "sample" / "sample.pdf";
        } else {
            const auto made =
                fptest::runPythonScript(script, {c.kind, input.string(), dir.path().string()});
            ASSERT_EQ(made.exitCode, 0) << made.out;
        }
        fptest::TempDir run;
        const BatchRun r = batch(run, input, nullptr);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            r.out, m, std::regex("([0-9]+) objects? converted\\. ([0-9]+) of them (?:an image|images)\\.")))
            << r.out;
        const int total = std::stoi(m[1]), images = std::stoi(m[2]);
        // The image objects pdfimages lists as CMYK (an object drawn twice counts once).
        const auto list =
            fptest::runProgram({"pdfimages", "-list", (run / "out" / input.filename()).string()});
        ASSERT_EQ(list.exitCode, 0) << list.out;
        std::set<std::string> cmykImages;
        std::istringstream rows(list.out);
        for (std::string row; std::getline(rows, row);) {
            std::istringstream cols(row);
            std::vector<std::string> v;
            for (std::string w; cols >> w;)
                v.push_back(w);
            if (v.size() > 11 && v[2] == "image" && v[5] == "cmyk")
                cmykImages.insert(v[10]);
        }
        EXPECT_EQ(int(cmykImages.size()), c.images) << list.out;
        EXPECT_EQ(images, c.images) << r.out;
        // The other kinds the run names make up the rest of the whole (the appearances' line
        // counts annotations whose colours the content line holds already).
        int others = 0;
        const std::regex kindLine("(?:forms|Shadings|Colour spaces) converted: ([0-9]+)");
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), kindLine);
             it != std::sregex_iterator(); ++it)
            others += std::stoi((*it)[1]);
        EXPECT_EQ(total, images + others) << r.out;
        EXPECT_EQ(others > 0, c.otherArt) << r.out;
    }
}
