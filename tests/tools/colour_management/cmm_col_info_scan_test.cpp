// The colour-usage scan of CMMColInfo on documents made at test time (colour_docs.py, our own
// object writer), judged by Ghostscript's inkcov and tiffsep, by what mutool trace shows painted
// (trace_colours.py) and by qpdf; and the export, replacement and removal of embedded profiles,
// judged by qpdf's decoded stream data and object JSON, Argyll's iccdump, mutool and Ghostscript.
#include "tools/colour_management/cmm_col_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// Both paths are absolute, so these profiles have to be installed on the machine. The pair feeds
// collink to build a device link, and the CMYK one is also offered as a replacement that an RGB
// entry has to refuse.
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A failing script is recorded with its output but does not stop the test here, because
// GoogleTest's fatal assertions work only in functions returning void. The path is returned either
// way, so the first failure to read is the exit code, not whatever later goes wrong when the
// document is opened.
fs::path makeColourDoc(const fptest::TempDir& dir, const std::string& kind) {
    const fs::path out = dir / (kind + ".pdf");
    const auto r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/tools/colour_management/colour_docs.py").string(), kind,
         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// Each non-empty output line becomes one finding, and the set makes order and repeats irrelevant.
// The lines are compared as plain strings with those scanFindings builds, such as "family Lab",
// "plate C" or "maxsum 1.20", so the script and that method have to keep the same wording and
// number format.
std::set<std::string> traceFindings(const fs::path& pdf) {
    const auto r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/tools/colour_management/trace_colours.py").string(),
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

// A file made elsewhere, which the scan copies.
struct CopyOf {
    // Held in a type of its own to keep the two Scanned constructors apart: a bare path converts
    // to std::string on POSIX and would be taken for the kind of a document to make.
    fs::path source;
};

// A document open in the host with its tool and scan object.
struct Scanned {
    explicit Scanned(const std::string& kind)
        : file(makeColourDoc(dir, kind)), doc(file),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()),
          colInfo(&tool, dir.path().c_str(), &info) {}
    // A copy of a file made elsewhere.
    explicit Scanned(const CopyOf& copy)
        : file(copied(dir, copy.source)), doc(file),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()),
          colInfo(&tool, dir.path().c_str(), &info) {}
    // The file name is kept and the target directory is the new one of this object. copy_file
    // throws if the target already exists, so one directory takes one copy of a name.
    static fs::path copied(const fptest::TempDir& dir, const fs::path& source) {
        const fs::path out = dir / source.filename();
        fs::copy_file(source, out);
        return out;
    }
    // The range is built from the document's own page count, so the same call serves documents of
    // different lengths. Results stay in colInfo and messages go to info, which is why tests print
    // info when this returns false.
    bool scan() {
        PageRange range(PDDocGetNumPages(doc.pd()), 0);
        return colInfo.scanInfo(range, nullptr, nullptr);
    }
    // Reduces the scan's detailed results to the coarser vocabulary of the trace script, so that
    // the two sets can be compared whole: a finding too many fails as surely as one missing.
    std::set<std::string> scanFindings() {
        std::set<std::string> out;
        // Indexed by the scan's family number, so the order has to follow CMMColInfo. Several
        // families fold into one name: entries 1, 4 and 7 all give "family DeviceRGB", which the
        // set keeps once. An empty name marks a family that is left out of the comparison.
        static const char* const coarse[CMMColInfo::kFamilies] = {
            "DeviceCMYK", "DeviceRGB",  "DeviceGray", "Lab",        "DeviceRGB",
            "DeviceGray", "DeviceCMYK", "DeviceRGB",  "DeviceGray", "",
            "Separation", "DeviceN",    "",           "Separation", "DeviceN"};
        for (int f = 0; f < CMMColInfo::kFamilies; ++f) {
            const auto& use = colInfo.familyUse()[static_cast<size_t>(f)];
            if ((use.graphics || use.images) && *coarse[f])
                out.insert(std::string("family ") + coarse[f]);
        }
        // The letters stand in the index order of plateUsed: 0 is C, 1 is M, 2 is Y and 3 is K.
        const char plates[] = "CMYK";
        for (int p = 0; p < 4; ++p)
            if (colInfo.plateUsed()[static_cast<size_t>(p)])
                out.insert(std::string("plate ") + plates[p]);
        // The ink table may be null, which the loop condition tests on each pass before asking for
        // the count. pageInkUse runs parallel to it, so index i means the same ink in both.
        for (int i = 0; colInfo.pageInks() && i < colInfo.pageInks()->getCount(); ++i) {
            const auto& use = colInfo.pageInkUse()[static_cast<size_t>(i)];
            if (use.graphics || use.images)
                out.insert(std::string("spot ") + colInfo.pageInks()->at(i)->getName());
        }
        // Two decimals hide small rounding differences between the scan and the trace. A sum of
        // 1.204 and one of 1.2 both become "maxsum 1.20".
        char sum[32];
        std::snprintf(sum, sizeof sum, "maxsum %.2f", colInfo.maxInkSum());
        out.insert(sum);
        return out;
    }
    // Members are constructed in this order, whatever the initialiser lists say, and destroyed in
    // reverse. The file is written into dir, doc opens the file, tool takes the document and info,
    // and colInfo takes tool; moving one above something it depends on would hand over an
    // unconstructed object.
    fptest::TempDir dir;
    fs::path file;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    CMMColInfo colInfo;
};

// Picks the one bit out of the flags, so that comparing two calls is not disturbed by changes to
// other flags.
bool needsSave(PDDoc doc) {
    return (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
}

} // namespace

TEST(CMMColInfoScan, ProcessPlatesAreThoseGhostscriptInks) {
    costest::bindHost();
    Scanned s("process");
    ASSERT_TRUE(s.scan()) << doctest::messages(s.info);
    // inkcov: C M Y K coverage of the page.
    const auto r = fptest::runProgram({"gs", "-q", "-o", "-", "-sDEVICE=inkcov", s.file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_FALSE(rows.empty()) << r.out;
    // Both sides use the order C, M, Y, K. The coverage is only tested for being above zero, so
    // the check asks whether a plate is inked, not how much.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(s.colInfo.plateUsed()[static_cast<size_t>(p)] != 0, rows[0][p] > 0)
            << "plate " << p << " inkcov " << r.out;
    // White gray marks nothing for graphics; the overprinting CMYK white and gray are seen.
    EXPECT_TRUE(s.colInfo.whiteOverprint());
    EXPECT_TRUE(s.colInfo.grayOverprint());
    // The families document expects true for the same flag, so the two tests together hold both
    // outcomes.
    EXPECT_FALSE(s.colInfo.neutralRGB());
    EXPECT_EQ(s.scanFindings(), traceFindings(s.file));
}

TEST(CMMColInfoScan, SpotPlatesAreThoseTiffsepMakes) {
    costest::bindHost();
    Scanned s("spots");
    ASSERT_TRUE(s.scan()) << doctest::messages(s.info);
    const auto plates = doctest::readTiffsepPlates(s.file, s.dir.path() / "sep");
    ASSERT_EQ(plates.size(), 1u);
    // Plates without a mark are dropped, since the existence of a plate file does not show that
    // its ink was painted.
    std::set<std::string> inked;
    for (const auto& [ink, plate] : plates[0])
        if (!doctest::blank(plate))
            inked.insert(ink);
    std::set<std::string> ours;
    // tiffsep's process plates go by their full names, so the scan's indices are translated to
    // these before the sets are compared.
    const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int p = 0; p < 4; ++p)
        if (s.colInfo.plateUsed()[static_cast<size_t>(p)])
            ours.insert(names[p]);
    // Only graphics use counts here, unlike in scanFindings, where image use is enough. A spot ink
    // used by images alone would be missing from this set.
    for (int i = 0; s.colInfo.pageInks() && i < s.colInfo.pageInks()->getCount(); ++i)
        if (s.colInfo.pageInkUse()[static_cast<size_t>(i)].graphics)
            ours.insert(s.colInfo.pageInks()->at(i)->getName());
    EXPECT_EQ(ours, inked);
    EXPECT_EQ(s.scanFindings(), traceFindings(s.file));
    // The DeviceN of Cyan and Yellow counts as a process space; the one with None as DeviceN.
    EXPECT_TRUE(s.colInfo.familyUse()[CMMColInfo::kFamilyCMYK].graphics);
    EXPECT_TRUE(s.colInfo.familyUse()[CMMColInfo::kFamilyDeviceN].graphics);
    EXPECT_TRUE(s.colInfo.familyUse()[CMMColInfo::kFamilyPattern].graphics);
}

TEST(CMMColInfoScan, FamiliesAndProfileSpacesFollowWhatIsPainted) {
    costest::bindHost();
    Scanned s("families");
    // Taken before the scan and compared afterwards, rather than expected to be false, so the
    // check does not depend on the state in which the document was opened.
    const bool before = needsSave(s.doc.pd());
    ASSERT_TRUE(s.scan()) << doctest::messages(s.info);
    // Alternates the scan adds leave the document's changed mark as it was.
    EXPECT_EQ(needsSave(s.doc.pd()), before);
    EXPECT_EQ(s.scanFindings(), traceFindings(s.file));
    const auto& use = s.colInfo.familyUse();
    // One row for each family checked, with both flags given so that an unexpected use fails too:
    // Gray is expected from images and not from graphics. Families without a row are not checked
    // by this table, only by the coarser comparison above.
    struct Case {
        int family;
        bool graphics;
        bool images;
    };
    const Case cases[] = {
        {CMMColInfo::kFamilyICCRGB, true, true},   // fills, and the Indexed image's base
        {CMMColInfo::kFamilyICCCMYK, true, false}, // no Alternate: the device space of N
        {CMMColInfo::kFamilyCalRGB, true, false},  {CMMColInfo::kFamilyCalGray, true, false},
        {CMMColInfo::kFamilyLab, true, false},     {CMMColInfo::kFamilyRGB, true, false},
        {CMMColInfo::kFamilyGray, false, true},    {CMMColInfo::kFamilyCMYK, true, false},
        {CMMColInfo::kFamilyPattern, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(use[static_cast<size_t>(c.family)].graphics != 0, c.graphics) << c.family;
        EXPECT_EQ(use[static_cast<size_t>(c.family)].images != 0, c.images) << c.family;
    }
    EXPECT_TRUE(s.colInfo.neutralRGB());
    // One each of Lab, CalRGB and CalGray, three ICC-based spaces, as qpdf finds them.
    const std::string json = doctest::qpdfJson(s.file);
    // Counts matches in qpdf's JSON text. The needles include the surrounding quotes, so "/Lab"
    // does not also match a longer name that begins with it. The search resumes one character
    // after each hit, and find returns npos when none is left.
    auto occurrences = [&](const std::string& needle) {
        int n = 0;
        for (size_t at = json.find(needle); at != std::string::npos; at = json.find(needle, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(s.colInfo.countSpaces(CMMColInfo::kFamilyLab), occurrences("\"/Lab\""));
    EXPECT_EQ(s.colInfo.countSpaces(CMMColInfo::kFamilyCalRGB), occurrences("\"/CalRGB\""));
    EXPECT_EQ(s.colInfo.countSpaces(CMMColInfo::kFamilyCalGray), occurrences("\"/CalGray\""));
    // The 3 stands for the Lab, CalRGB and CalGray spaces, one of each, which are listed along
    // with the ICC-based ones. With three of those the list holds six entries.
    EXPECT_EQ(s.colInfo.profileSpaces().count(), 3 + occurrences("\"/ICCBased\""));
    EXPECT_EQ(s.colInfo.countSpaces(2), 1);
}

TEST(CMMColInfoScan, SeparatedPageIsReported) {
    costest::bindHost();
    Scanned s("separated");
    ASSERT_TRUE(s.scan());
    // Comparing the whole vector checks the text and also that the message comes exactly once. The
    // scan itself still succeeds: a separated page is reported, not treated as an error.
    EXPECT_EQ(doctest::messageTexts(s.info, 216), std::vector<std::string>{"1 (Magenta)"});
}

TEST(CMMColInfoScan, ExportedProfileIsTheStreamsDecodedBytes) {
    costest::bindHost();
    Scanned s("families");
    ASSERT_TRUE(s.scan());
    int exported = 0;
    for (int i = 0; i < s.colInfo.profileSpaces().count(); ++i) {
        PDFCSpace* space = s.colInfo.profileSpaces().space(i);
        const fs::path out = s.dir / ("profile" + std::to_string(i) + ".icc");
        // The list also holds calibrated and Lab spaces, which have no embedded profile stream.
        // Exporting one of them has to return false, and it must not be counted below.
        if (space->kind() != PDFCSpace::kICCBased) {
            EXPECT_FALSE(s.colInfo.writeProfile(i, out.string().c_str()));
            continue;
        }
        ASSERT_TRUE(s.colInfo.writeProfile(i, out.string().c_str()));
        // The object number lets qpdf fetch the same stream from the file on disk, giving an
        // independent decoding to compare byte for byte. iccdump then shows that the bytes also
        // parse as a profile.
        const CosObj stream = space->getProfileStream();
        const auto q =
            fptest::runProgram({"qpdf", "--show-object=" + std::to_string(CosObjGetID(stream)),
                                "--filtered-stream-data", s.file.string()});
        ASSERT_EQ(q.exitCode, 0);
        EXPECT_EQ(fptest::readFile(out), q.out);
        const auto dump = fptest::runProgram({"iccdump", out.string()});
        EXPECT_EQ(dump.exitCode, 0) << dump.out;
        ++exported;
    }
    // Guards against a loop that passes without exporting anything. The index 99 after it lies
    // beyond the list and has to be refused with false.
    EXPECT_EQ(exported, 3);
    EXPECT_FALSE(s.colInfo.writeProfile(99, (s.dir / "none.icc").string().c_str()));
}

TEST(CMMColInfoScan, ReplacedAndRemovedProfilesReachEveryReferrer) {
    costest::bindHost();
    const char* const adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    // The profile is a path, null, or one of two key words that the loop turns into a file made
    // for the case. The code is only looked at when changes is false.
    struct Case {
        const char* profile; // null: remove; "truncated": half of another profile
        bool changes;
        int code; // message expected when nothing changes
    };
    const Case cases[] = {
        {adobe, true, 0},          {nullptr, true, 0},
        {kCMYKProfile, false, 88}, // a CMYK profile does not suit the RGB entry
        {"truncated", false, 88},  {"link", false, 85}, // a device link, made by Argyll's collink
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile ? c.profile : "remove");
        // Every case starts from a new document, since a replacement or removal changes the one it
        // works on.
        Scanned s("families");
        ASSERT_TRUE(s.scan());
        std::string profile = c.profile ? c.profile : "";
        if (profile == "truncated") {
            const std::string bytes = fptest::readFile(adobe);
            profile = (s.dir / "truncated.icc").string();
            // Half the bytes leave the beginning of a real RGB profile intact, so the refusal has
            // to come from noticing that the data is incomplete and not from an unreadable start
            // or the wrong colour space.
            fptest::writeFile(profile, bytes.substr(0, bytes.size() / 2));
        } else if (profile == "link") {
            profile = (s.dir / "link.icc").string();
            const auto r = fptest::runProgram({"collink", "-v0", kSRGB, kCMYKProfile, profile});
            ASSERT_EQ(r.exitCode, 0) << r.out;
        }
        // One entry per profile space, at the same index as in profileSpaces, with 1 marking a
        // chosen one. The list exists only after a scan, so the scan has to come first. CalRGB is
        // kept out by the test of the kind, since only an ICC-based space holds a profile to
        // replace.
        std::vector<int16_t> selection(static_cast<size_t>(s.colInfo.profileSpaces().count()), 0);
        for (int i = 0; i < s.colInfo.profileSpaces().count(); ++i) {
            PDFCSpace* space = s.colInfo.profileSpaces().space(i);
            if (space->kind() == PDFCSpace::kICCBased && space->isRGB())
                selection[static_cast<size_t>(i)] = 1;
        }
        const fs::path before = s.dir / "before.pdf";
        // Saved through the same routine as the later copy, so that whatever saving itself alters
        // appears in both files and a refused replacement can be checked by comparing their JSON
        // for equality.
        doctest::saveCopy(s.tool, before);
        PageRange range(1, 0);
        const bool ok = c.profile ? s.colInfo.replaceProfiles(range, selection, profile.c_str())
                                  : s.colInfo.removeProfiles(range, selection);
        const fs::path saved = s.dir / "saved.pdf";
        doctest::saveCopy(s.tool, saved);
        if (!c.changes) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(doctest::hasMessage(s.info, c.code)) << doctest::messages(s.info);
            EXPECT_EQ(doctest::qpdfJson(saved), doctest::qpdfJson(before));
            continue;
        }
        EXPECT_TRUE(ok) << doctest::messages(s.info);
        EXPECT_EQ(doctest::checkAll(saved), "");
        // Rescanned, the RGB profile of every referrer is the new one, or there is none.
        costest::TestDoc reread(saved);
        // The saved file is opened anew with its own tool and message list, so the results come
        // from what was written and not from state kept in the first scan object.
        AnyInfo info;
        PDFTool tool(reread.pd(), FilePath(s.dir.path().c_str()), &info, nullptr, nullptr,
                     FilePath());
        CMMColInfo rescan(&tool, s.dir.path().c_str(), &info);
        PageRange all(1, 0);
        ASSERT_TRUE(rescan.scanInfo(all, nullptr, nullptr));
        const auto& use = rescan.familyUse();
        int rgbProfiles = 0;
        for (int i = 0; i < rescan.profileSpaces().count(); ++i) {
            PDFCSpace* space = rescan.profileSpaces().space(i);
            if (space->kind() != PDFCSpace::kICCBased || !space->isRGB())
                continue;
            std::vector<ASUns8> bytes;
            ASSERT_TRUE(space->readProfile(bytes));
            // The only replacement expected to succeed uses this profile, so it can be named
            // directly. After a removal the loop should find no RGB profile, and the count of 0
            // below is what checks that.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fptest::readFile(adobe));
            ++rgbProfiles;
        }
        if (c.profile) {
            // Fills and the Indexed image's base both refer to the profile, yet it has to be
            // listed once, with both kinds of use still recorded against it.
            EXPECT_EQ(rgbProfiles, 1);
            EXPECT_TRUE(use[CMMColInfo::kFamilyICCRGB].graphics);
            EXPECT_TRUE(use[CMMColInfo::kFamilyICCRGB].images);
        } else {
            EXPECT_EQ(rgbProfiles, 0);
            EXPECT_FALSE(use[CMMColInfo::kFamilyICCRGB].graphics);
            EXPECT_FALSE(use[CMMColInfo::kFamilyICCRGB].images);
        }
    }
}

TEST(CMMColInfoScan, SingleColoursFollowTheFamilyRules) {
    costest::bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    // ASFixed is a 16.16 fixed-point number, so 0x10000 is 1.0; for DeviceGray that is white. The
    // 0x8000 further down is 0.5.
    const ASFixed one = 0x10000, zero = 0;
    struct Case {
        const char* what;
        CountAs as;
        bool withValues;
        bool blackPlate;
    };
    // White paints nothing on the black plate, but that can only be known from a value. Without
    // one, as for an image or an unknown colour, the plate has to be counted as used.
    const Case gray[] = {
        {"white gray graphics", CountAs::Graphics, true, false},
        {"gray image", CountAs::Images, false, true},
        {"white gray of unknown value", CountAs::Graphics, false, true},
    };
    for (const Case& c : gray) {
        // A new object for each row, because use flags add up over calls: a black plate set by the
        // second row would otherwise still be set for a later one.
        CMMColInfo colInfo(&tool, dir.path().c_str(), &info);
        PDFCSpace space(PDFCSpace::kDeviceGray);
        colInfo.colorUsed(c.as, space, Overprint::Off, c.withValues ? &one : nullptr, nullptr);
        EXPECT_EQ(colInfo.plateUsed()[3] != 0, c.blackPlate) << c.what;
        // The family is recorded even for white, which leaves the plate unmarked. Use of a colour
        // space and use of an ink are separate results.
        EXPECT_EQ(colInfo.familyUse()[CMMColInfo::kFamilyGray].graphics != 0,
                  c.as == CountAs::Graphics)
            << c.what;
    }
    // A Separation "All" is a family of its own and no page ink.
    CMMColInfo colInfo(&tool, dir.path().c_str(), &info);
    PDFCSpace all(ASAtomNull, costest::separationSpace(doc.cos(), "All", {1, 1, 1, 1}));
    // Full tint, so the empty process plates checked next cannot be explained by an ink value of
    // zero.
    colInfo.colorUsed(CountAs::Graphics, all, Overprint::Off, &one, nullptr);
    EXPECT_TRUE(colInfo.familyUse()[CMMColInfo::kFamilyAll].graphics);
    EXPECT_EQ(colInfo.plateUsed(), (std::array<int16_t, 4>{0, 0, 0, 0}));
    // CMYK white overprints only when overprint is on.
    const ASFixed white[4] = {zero, zero, zero, zero};
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK);
    // The call with overprint off has to come first. The flag remains set once a call has raised
    // it, so in the other order the false result could not be observed.
    colInfo.colorUsed(CountAs::Graphics, cmyk, Overprint::Off, white, nullptr);
    EXPECT_FALSE(colInfo.whiteOverprint());
    colInfo.colorUsed(CountAs::Graphics, cmyk, Overprint::On, white, nullptr);
    EXPECT_TRUE(colInfo.whiteOverprint());

    // Calibrated gray and RGB count as neutral or overprinting gray only when the set reads
    // them as device colours.
    CosObj calgray = CosNewArray(doc.cos(), true, 2);
    CosArrayPut(calgray, 0, costest::name(doc.cos(), "CalGray"));
    CosObj white3 = costest::dict(doc.cos());
    // PDF requires a WhitePoint in the dictionary of a CalGray space. The values are those of D65,
    // with Y equal to 1.
    CosDictPutKeyString(white3, "WhitePoint", costest::numbers(doc.cos(), {0.9505, 1, 1.089}));
    CosArrayPut(calgray, 1, white3);
    PDFCSpace cal(ASAtomNull, calgray);
    const ASFixed half = 0x8000;
    for (bool ignore : {false, true}) {
        CMMColInfo scan(&tool, dir.path().c_str(), &info);
        CmmPara para;
        para.ignoreGray = ignore;
        // Set before the colour is counted, since the expectation depends on ignoreGray: 0.5 gray
        // with overprint on counts as overprinting gray when it is true and not when it is false.
        // The space and the black plate are counted in both cases.
        scan.setParameterSet(&para, nullptr, nullptr);
        scan.colorUsed(CountAs::Graphics, cal, Overprint::On, &half, nullptr);
        EXPECT_EQ(scan.grayOverprint(), ignore);
        EXPECT_EQ(scan.countSpaces(CMMColInfo::kFamilyCalGray), 1);
        // A calibrated grey prints on the black plate, as every grey does.
        EXPECT_EQ(scan.plateUsed(), (std::array<int16_t, 4>{0, 0, 0, 1}));
    }
}

// The process plates the scan finds used, and so its used-ink list, on a page of every colour
// family are those Ghostscript's tiffsep inks printing to the installed press profiles (a CalGray
// goes onto the black plate, where tiffsep converts it into all four inks).
TEST(CMMColInfoScan, UsedPlatesAreThoseTiffsepInksInEveryColourFamily) {
    costest::bindHost();
    fptest::UserData user;
    // The user data and the environment with the built plug-ins are set up before the pages are
    // made, and as locals they last until all pages have been checked.
    fptest::OwnEnvironment installed((fptest::binaryDir() / "plug_ins").string());
    const fptest::ColourFamilyPages families;
    ASSERT_FALSE(families.pages().empty()) << families.why();
    for (const auto& page : families.pages()) {
        SCOPED_TRACE(page.name);
        const std::string& expected = page.plates;
        Scanned s(CopyOf{page.file});
        ASSERT_TRUE(s.scan()) << doctest::messages(s.info);
        // Joined with single spaces in C, M, Y, K order to match the form of page.plates: plates 0
        // and 3 give "Cyan Black", and no plates give an empty string.
        std::string used;
        const char* const inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int p = 0; p < 4; ++p)
            if (s.colInfo.plateUsed()[static_cast<size_t>(p)])
                used += (used.empty() ? "" : " ") + std::string(inks[p]);
        EXPECT_EQ(used, expected);
        // The used-ink table lists the same process inks.
        std::unique_ptr<SColTable> table(s.colInfo.makeUsedInkTable(nullptr));
        std::string listed;
        for (const char* ink : inks)
            if (table->find(ink))
                listed += (listed.empty() ? "" : " ") + std::string(ink);
        EXPECT_EQ(listed, expected);
    }
}

TEST(CMMColInfoScan, UsedInkTableHoldsThePaintedInksAndTheMatchedColours) {
    costest::bindHost();
    // An ink of the run's table that replaces a colour: CMYK 0.5 0 0 0 (painted on the process
    // page), or 0.2 0.4 0.6 0 (painted nowhere).
    auto runTable = [](const double replaced[4]) {
        auto run = std::make_unique<SColTable>(4);
        auto ink = std::make_unique<SColor>("Ocean", 0, 0, nullptr, -1.0);
        const double look[4] = {1, 0.2, 0, 0};
        ink->setCMYK(look);
        SColor create("OceanSource", 0, 0, nullptr, -1.0);
        create.setCMYK(replaced);
        ink->setCreateColor(&create, SColor::Kept::Copied);
        run->add(std::move(ink));
        return run;
    };
    struct Case {
        const char* doc;
        double replaced[4];
        bool matched;
        std::vector<const char*> inks; // in the used table
    };
    const Case cases[] = {
        {"process", {0.5, 0, 0, 0}, true, {"Cyan", "Black", "Ocean"}},
        {"spots", {0.2, 0.4, 0.6, 0}, false, {"Cyan", "Gold", "Silver", "Teal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        Scanned s(c.doc);
        auto run = runTable(c.replaced);
        // The run's table has to be set before the scan, which compares painted colours with the
        // inks' create colours as it goes.
        s.colInfo.setParameterSet(nullptr, run.get(), nullptr);
        ASSERT_TRUE(s.scan()) << doctest::messages(s.info);
        ASSERT_NE(s.colInfo.matchInks(), nullptr);
        // The ink is listed whether or not its colour was painted. Only its use flag tells the two
        // cases apart.
        EXPECT_EQ(s.colInfo.matchInks()->getCount(), 1);
        EXPECT_EQ(s.colInfo.matchInkUse()[0].graphics != 0, c.matched);
        const std::vector<std::pair<std::string, std::string>> aliases = {{"Gold", "PANTONE Gold"}};
        std::unique_ptr<SColTable> used(s.colInfo.makeUsedInkTable(&aliases));
        std::multiset<std::string> names;
        for (int i = 0; i < used->getCount(); ++i)
            names.insert(used->at(i)->getName());
        for (const char* ink : c.inks)
            EXPECT_GE(names.count(ink), 1u) << ink;
        EXPECT_EQ(names.count("Yellow"), 0u);
        // The process page has no Gold, so find returns null and the alias is checked for the
        // spots page alone.
        if (SColor* gold = used->find("Gold")) {
            ASSERT_NE(gold->getAlias(), nullptr);
            EXPECT_STREQ(gold->getAlias(), "PANTONE Gold");
        }
    }
}

// Pages of other producers: what the scan finds is what mutool trace shows painted, and the spot
// plates (with Ghostscript's own page, every plate) are those tiffsep inks.
TEST(CMMColInfoScan, OtherProducersPagesReadAsTheyPaint) {
    costest::bindHost();
    // The tint function turns a tint t into CMYK 0, 0.6t, 0.9t, 0, so the 0.8 painted gives 0,
    // 0.48, 0.72, 0. Magenta and yellow thus occur only in Violet's alternate colour and should
    // not count as used plates. The black overprinting bar starts at height 100, clear of both
    // squares, which end at 70.
    const std::string postscript =
        "<< /PageSize [200 200] >> setpagedevice\n"
        "0.7 0 0 0.2 setcmykcolor 10 10 60 60 rectfill\n"
        "[/Separation (Violet) /DeviceCMYK { dup 0.6 mul exch 0.9 mul 0 0 4 1 roll pop 0 }]"
        " setcolorspace 0.8 setcolor 80 10 60 60 rectfill\n"
        "true setoverprint 0 0 0 1 setcmykcolor 10 100 150 20 rectfill\n"
        "showpage\n";
    struct Case {
        const char* producer;
        bool allPlates; // every plate compared with tiffsep (a page of process and spots only)
    };
    for (const Case& c :
         {Case{"ghostscript", true}, Case{"cairo", false}, Case{"reportlab", false}}) {
        SCOPED_TRACE(c.producer);
        fptest::TempDir dir;
        fs::path file = dir / "producer.pdf";
        if (std::string(c.producer) == "ghostscript")
            ASSERT_TRUE(doctest::ghostscriptPdf(postscript, file));
        else
            file = makeColourDoc(dir, c.producer);
        AnyInfo info;
        costest::TestDoc doc(file);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        CMMColInfo colInfo(&tool, dir.path().c_str(), &info);
        PageRange range(PDDocGetNumPages(doc.pd()), 0);
        ASSERT_TRUE(colInfo.scanInfo(range, nullptr, nullptr)) << doctest::messages(info);
        // The scan's findings in the oracle's words.
        std::set<std::string> ours;
        // The same mapping as in Scanned::scanFindings, and it has to stay in step with it.
        static const char* const coarse[CMMColInfo::kFamilies] = {
            "DeviceCMYK", "DeviceRGB",  "DeviceGray", "Lab",        "DeviceRGB",
            "DeviceGray", "DeviceCMYK", "DeviceRGB",  "DeviceGray", "",
            "Separation", "DeviceN",    "",           "Separation", "DeviceN"};
        for (int f = 0; f < CMMColInfo::kFamilies; ++f) {
            const auto& use = colInfo.familyUse()[static_cast<size_t>(f)];
            if ((use.graphics || use.images) && *coarse[f])
                ours.insert(std::string("family ") + coarse[f]);
        }
        const char plates[] = "CMYK";
        const char* const plateNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        // Holds the used inks under tiffsep's names, while ours holds the trace script's wording.
        // Each used plate or spot is therefore entered in both.
        std::set<std::string> inked;
        for (int p = 0; p < 4; ++p)
            if (colInfo.plateUsed()[static_cast<size_t>(p)]) {
                ours.insert(std::string("plate ") + plates[p]);
                inked.insert(plateNames[p]);
            }
        std::set<std::string> spots;
        for (int i = 0; colInfo.pageInks() && i < colInfo.pageInks()->getCount(); ++i) {
            const auto& use = colInfo.pageInkUse()[static_cast<size_t>(i)];
            if (use.graphics || use.images) {
                ours.insert(std::string("spot ") + colInfo.pageInks()->at(i)->getName());
                spots.insert(colInfo.pageInks()->at(i)->getName());
                inked.insert(colInfo.pageInks()->at(i)->getName());
            }
        }
        char sum[32];
        std::snprintf(sum, sizeof sum, "maxsum %.2f", colInfo.maxInkSum());
        ours.insert(sum);
        EXPECT_EQ(ours, traceFindings(file));
        const auto sep = doctest::readTiffsepPlates(file, dir.path() / "sep");
        ASSERT_EQ(sep.size(), 1u);
        std::set<std::string> gsInked, gsSpots;
        for (const auto& [ink, plate] : sep[0]) {
            if (doctest::blank(plate))
                continue;
            gsInked.insert(ink);
            // Everything that is not one of the four process names is a spot. Spots are compared
            // for every producer, but all plates only where allPlates is set, because tiffsep also
            // converts other colour families into process inks.
            if (ink != "Cyan" && ink != "Magenta" && ink != "Yellow" && ink != "Black")
                gsSpots.insert(ink);
        }
        EXPECT_EQ(spots, gsSpots);
        if (c.allPlates)
            EXPECT_EQ(inked, gsInked);
    }
}

TEST(CMMColInfoScan, DamagedContentIsReportedNotCrashedOn) {
    costest::bindHost();
    struct Case {
        const char* what;
        // Replacement content is set in the open document, whereas the damaged stream is written
        // to a second file before opening, so that the decoder meets the bad bytes while reading.
        std::string content; // replaces the page's content; empty: damage the stored stream
    };
    const Case cases[] = {
        {"an unknown operator", "0.5 0 0 0 k 10 10 50 50 re f\nfoo\n"},
        {"an operand of the wrong kind", "0.5 0 (x) 0 k 10 10 50 50 re f\n"},
        {"damaged Flate data", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::TempDir dir;
        const fs::path made = makeColourDoc(dir, "process");
        fs::path file = made;
        if (c.content.empty()) {
            file = dir / "damaged.pdf";
            doctest::overwriteContentBytes(made, file, 0, 0.3, 40, 'x');
        }
        AnyInfo info;
        costest::TestDoc doc(file);
        if (!c.content.empty())
            doctest::setContents(doc, 0, c.content);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        CMMColInfo colInfo(&tool, dir.path().c_str(), &info);
        PageRange range(1, 0);
        // Two things are required: the scan returns false instead of passing off partial results
        // as complete, and it leaves a message. Either code is accepted, as the kinds of damage
        // need not be reported alike.
        EXPECT_FALSE(colInfo.scanInfo(range, nullptr, nullptr));
        EXPECT_TRUE(doctest::hasMessage(info, 200) || doctest::hasMessage(info, 204))
            << doctest::messages(info);
    }
}
