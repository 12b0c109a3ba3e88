// The object page of CMMColInfo on documents made at test time: picking follows the stacking
// mutool trace shows, descriptions follow the object's colour, a converted image changes that
// image alone (qpdf --json) with samples as lcms2's transicc converts the source's, output-intent
// profiles stay apart per document, and a trap page built beside answers as before.
#include "tools/colour_management/cmm_col_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"

namespace fs = std::filesystem;

namespace {

// Both profiles are also handed to transicc and collink below, so the expected values come from
// the same files that the tool converts with. They are absolute system paths: a machine without
// them fails these tests.
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Runs the Python script that writes a document of the given kind into the temporary folder and
// returns its path. The exit code is tested with EXPECT because ASSERT needs a function returning
// void. A failed script is therefore reported with its output, and the caller still goes on with
// the path.
fs::path colourDoc(const fptest::TempDir& dir, const std::string& kind, const std::string& file) {
    const fs::path out = dir / file;
    const auto r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/tools/colour_management/colour_docs.py").string(), kind,
         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// Asks the trace script what lies at each "x,y" point and returns its output line by line. Blank
// lines are kept, so line i belongs to point i even where nothing is hit; callers compare the two
// counts before indexing.
std::vector<std::string> traceHits(const fs::path& pdf, const std::vector<std::string>& points) {
    std::vector<std::string> argv = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/tools/colour_management/trace_colours.py").string(), "--hits",
        pdf.string()};
    argv.insert(argv.end(), points.begin(), points.end());
    const auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sends RGB graphics and RGB images from the same sRGB profile to the CMYK output profile. Intent
// 1 is relative colorimetric and has to stay equal to the "-t 1" given to transicc, or the sample
// comparison would measure two different conversions. The set is returned by value, so a test can
// switch on further options in its own copy.
CmmPara cmykSet() {
    CmmPara para;
    para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
    para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
    para.setProfile(kCMYKProfile, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    para.defaultIntent = 1;
    return para;
}

// One generated document with the tool and the object page on top of it. Members are built in the
// order they are declared, whatever the initialiser list says: path needs dir, tool needs doc, dir
// and info, and colInfo needs tool. Destruction runs backwards, so colInfo goes first and the
// folder with its files goes last. Moving a member would hand out references to objects not yet
// built.
struct Opened {
    Opened(const std::string& kind, const char* file = "doc.pdf")
        : path(colourDoc(dir, kind, file)), doc(path),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()),
          colInfo(&tool, dir.path().c_str(), &info) {}
    fptest::TempDir dir;
    fs::path path;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    CMMColInfo colInfo;
};

// The objects of the saved file by number ("5 0 R"), each as one compact JSON text of what
// qpdf --json shows (stream data by their decoded bytes' length and digest).
std::map<std::string, std::string> objectsOf(const fs::path& file) {
    // Prints one line per object, such as "5 0 R {...}". The trailer is left out because its key
    // does not start with "obj:". Sorted keys give equal dictionaries equal text, which the string
    // comparison in the tests relies on. If qpdf prints nothing, json.loads raises and the
    // script's exit code reports it.
    const char* const script =
        "import json, subprocess, sys, hashlib\n"
        "j = json.loads(subprocess.run(['qpdf', '--json=2', '--json-key=qpdf',\n"
        "    '--decode-level=generalized', '--json-stream-data=inline', sys.argv[1]],\n"
        "    capture_output=True, text=True).stdout)\n"
        "objs = {k: v for k, v in j['qpdf'][1].items() if k.startswith('obj:')}\n"
        "for k, v in sorted(objs.items()):\n"
        "    if isinstance(v, dict) and 'stream' in v and 'data' in v['stream']:\n"
        "        v['stream']['data'] = hashlib.sha1(v['stream']['data'].encode()).hexdigest()\n"
        "    print(k.replace('obj:', ''), json.dumps(v, sort_keys=True))\n";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // For "5 0 R {...}" the match is at 3, so the key is the first 5 characters, "5 0 R", and
        // the JSON starts at 6. Searching for the first match matters, since the JSON itself can
        // contain references.
        const size_t at = line.find(" R ");
        if (at != std::string::npos)
            out[line.substr(0, at + 2)] = line.substr(at + 3);
    }
    return out;
}

} // namespace

// Walks down through the objects at each point, collects their kinds and compares the sequence
// with the one taken from the trace. Both the order and the number of objects must agree.
TEST(CMMColInfoObjects, PickingAndTheNextWalkFollowTheStacking) {
    costest::bindHost();
    Opened o("stack");
    const std::vector<std::pair<double, double>> points = {
        {100, 90}, {150, 90}, {30, 30}, {10, 10}, {80, 70}};
    std::vector<std::string> texts;
    // The trace gets whole numbers while the picker gets the doubles. The points must stay
    // integral, or the two sides would look at different places.
    for (const auto& [x, y] : points)
        texts.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)));
    const auto expected = traceHits(o.path, texts);
    ASSERT_EQ(expected.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        std::string walked;
        o.colInfo.selectObjectAt(0, points[i].first, points[i].second, CMMColInfo::PickFrom::First);
        // The walk ends when nothing more is selected. The limit of 8 steps stops a picker that
        // never runs out; a point with more than 8 objects would need a higher limit.
        for (int step = 0; step < 8 && o.colInfo.selected(); ++step) {
            int32_t bits = 0, kind = 0;
            bool overprint = false;
            CountAs as = CountAs::Graphics;
            ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(
                o.colInfo.colorAtPoint(points[i].first, points[i].second, &bits, &overprint, &kind,
                                       &as, nullptr, nullptr, Layer::ImageSample::FromView));
            // Kinds are joined by single spaces without a trailing one, because the result is
            // compared as text with the trace's line.
            walked += (walked.empty() ? "" : " ") + std::to_string(kind);
            // Only a kImage object may count as something other than graphics; strokes, fills,
            // shadings and image masks must report Graphics.
            EXPECT_EQ(as == CountAs::Graphics, kind != CMMColInfo::kImage) << texts[i];
            o.colInfo.selectObjectAt(0, points[i].first, points[i].second,
                                     CMMColInfo::PickFrom::AfterSelected);
        }
        EXPECT_EQ(walked, expected[i]) << texts[i];
        // Past the last object nothing is selected: the point reads as no object.
        int32_t bits = 0, kind = 0;
        bool overprint = false;
        CountAs as = CountAs::Graphics;
        ObjRef<LayerColor> none = ObjRef<LayerColor>::adopt(
            o.colInfo.colorAtPoint(points[i].first, points[i].second, &bits, &overprint, &kind, &as,
                                   nullptr, nullptr, Layer::ImageSample::FromView));
        EXPECT_EQ(kind, CMMColInfo::kNoObject);
        // Even without an object a colour comes back, and it must be of the DeviceCMYK kind.
        EXPECT_EQ(none->kind(), PDFCSpace::kDeviceCMYK);
    }
    EXPECT_FALSE(o.info.hasErrors()) << doctest::messages(o.info);
}

// Opens a new document for each case, picks the first object at the point and checks its kind and
// descriptive text.
TEST(CMMColInfoObjects, DescriptionsFollowTheColour) {
    costest::bindHost();
    struct Case {
        const char* doc;
        double x, y;
        int kind;
        const char* description; // regular expression
    };
    const Case cases[] = {
        // The Gold stroke's tint transform gives CMYK 0.1 0.2 0.3 0.4 at tint 1.
        {"stack", 150, 90, CMMColInfo::kStrokedPath,
         "C: 10\\.0%  M: 20\\.0%  Y: 30\\.0%  K: 40\\.0%"},
        {"stack", 30, 30, CMMColInfo::kFilledPath, ""},
        {"families", 15, 15, CMMColInfo::kFilledPath, "sRGB.*"},
        {"families", 105, 15, CMMColInfo::kFilledPath, "\\[0\\.95  1\\.00  1\\.09\\]"},
        {"families", 45, 75, CMMColInfo::kImageMask, ""},
    };
    for (const Case& c : cases) {
        Opened o(c.doc);
        o.colInfo.selectObjectAt(0, c.x, c.y, CMMColInfo::PickFrom::First);
        // This must hold before the colour is read: with nothing selected, colorAtPoint reports
        // kNoObject and the failure would look like a wrong kind.
        ASSERT_NE(o.colInfo.selected(), nullptr) << c.doc << " " << c.x;
        int32_t bits = 0, kind = 0;
        bool overprint = false;
        CountAs as = CountAs::Graphics;
        std::string description;
        double resolution = -1;
        ObjRef<LayerColor> colour = ObjRef<LayerColor>::adopt(
            o.colInfo.colorAtPoint(c.x, c.y, &bits, &overprint, &kind, &as, &description,
                                   &resolution, Layer::ImageSample::FromView));
        EXPECT_EQ(kind, c.kind) << c.doc << " " << c.x;
        // regex_match has to cover the whole text. An empty pattern therefore demands an empty
        // description, and "sRGB.*" accepts whatever follows the name.
        EXPECT_TRUE(std::regex_match(description, std::regex(c.description)))
            << c.doc << " " << c.x << ": " << description;
    }
}

TEST(CMMColInfoObjects, ConvertingTheSelectedImageChangesItAlone) {
    costest::bindHost();
    Opened o("stack");
    CmmPara para = cmykSet();
    o.colInfo.setParameterSet(&para, nullptr, nullptr);
    const fs::path before = o.dir / "before.pdf";
    // Saved through the same saveCopy as the later file, so that differences between the two come
    // from the conversion and not from comparing the generated file with a rewritten one.
    doctest::saveCopy(o.tool, before);
    o.colInfo.selectObjectAt(0, 80, 70, CMMColInfo::PickFrom::First);
    ASSERT_TRUE(o.colInfo.isImageSelected());
    ASSERT_TRUE(o.colInfo.canConvertSelected());
    ASSERT_TRUE(o.colInfo.convertSelected(PageViews::Redrawn)) << doctest::messages(o.info);
    const fs::path after = o.dir / "after.pdf";
    doctest::saveCopy(o.tool, after);
    EXPECT_EQ(doctest::checkAll(after), "");
    const auto a = objectsOf(before), b = objectsOf(after);
    // The page's XObject entry names the new image; the rest but that entry is as it was.
    std::vector<std::string> changed;
    // Collects objects that are new or whose text differs. The count test must come first, because
    // at() throws for an object missing from the earlier copy. Objects that exist only in the
    // earlier copy are not looked at.
    for (const auto& [id, text] : b)
        if (a.count(id) == 0 || a.at(id) != text)
            changed.push_back(id + " " + text.substr(0, 160));
    EXPECT_GE(changed.size(), 1u);
    EXPECT_LE(changed.size(), 3u) << ::testing::PrintToString(changed);
    // The run's markers are gone from the image (the page model keeps its view-image holder).
    for (const std::string& c : changed) {
        EXPECT_EQ(c.find("KRVS_RI"), std::string::npos) << c;
        EXPECT_EQ(c.find("KRVSCMMDone"), std::string::npos) << c;
    }
    // pdfimages reads the saved file independently of the tool and lists each image's colour
    // space, so "cmyk" must show up there.
    const auto list = fptest::runProgram({"pdfimages", "-list", after.string()});
    EXPECT_NE(list.out.find("cmyk"), std::string::npos) << list.out;
    // Samples: the source is pure red, converted as transicc converts it.
    const auto t = fptest::runProgram(
        {"sh", "-c",
         std::string("echo '255 0 0' | transicc -n -t 1 -i ") + kSRGB + " -o " + kCMYKProfile});
    // The last row of numbers holds the converted colour; the size check guards the four ink
    // values read from it below.
    const auto rows = fptest::numberRows(t.out);
    ASSERT_FALSE(rows.empty()) << t.out;
    ASSERT_GE(rows.back().size(), 4u);
    // Reads the image from the saved file, so the samples checked are those that were written and
    // not the ones held by the open document.
    costest::TestDoc reread(after);
    CosObj xobjects =
        CosDictGetKeyString(CosDictGetKeyString(reread.page(0), "Resources"), "XObject");
    const std::string samples = costest::streamData(CosDictGetKeyString(xobjects, "Im0"));
    // 16 bytes are four pixels of four inks, one byte each. The loop compares the first pixel.
    ASSERT_EQ(samples.size(), 16u);
    // transicc gives inks in percent and the image stores bytes, hence the factor 2.55: 100
    // percent becomes 255 and 40 percent becomes 102. The tolerance of 2.5 steps is just under one
    // percent. The cast to unsigned char is needed where char is signed, as a sample of 200 would
    // otherwise read as -56.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(static_cast<unsigned char>(samples[static_cast<size_t>(k)]),
                    rows.back()[static_cast<size_t>(k)] * 2.55, 2.5)
            << k;
}

// Two documents of the same kind are open at once, each with its own profile file. Releasing or
// destroying one object page must remove its own file and leave the other's in place.
TEST(CMMColInfoObjects, EachDocumentKeepsItsOwnOutputIntentProfile) {
    costest::bindHost();
    Opened first("intent", "first.pdf"), second("intent", "second.pdf");
    CmmPara para = cmykSet();
    // This switch makes openColorModule write the output-intent profile to a file; the last part
    // of the test leaves it off and expects an empty path.
    para.pdfxTarget = true;
    first.colInfo.setParameterSet(&para, nullptr, nullptr);
    second.colInfo.setParameterSet(&para, nullptr, nullptr);
    ASSERT_TRUE(first.colInfo.openColorModule()) << doctest::messages(first.info);
    ASSERT_TRUE(second.colInfo.openColorModule()) << doctest::messages(second.info);
    const std::string a = first.colInfo.intentProfilePath();
    const std::string b = second.colInfo.intentProfilePath();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // rfind with start position 0 can match only at the beginning, so this tests the file name's
    // prefix.
    EXPECT_EQ(fs::path(a).filename().string().rfind("KRVS_XTRG_C", 0), 0u) << a;
    // The written file must equal the CMYK profile byte for byte.
    EXPECT_EQ(fptest::readFile(a), fptest::readFile(kCMYKProfile));
    first.colInfo.releaseColorModule();
    // The path was copied into a string beforehand, so it can still be checked after the release.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(fptest::readFile(b), fptest::readFile(kCMYKProfile));

    // A document closed in the tool (its object destroyed) takes its profile file along; the
    // folder stays.
    auto another = std::make_unique<CMMColInfo>(&first.tool, first.dir.path().c_str(), &first.info);
    another->setParameterSet(&para, nullptr, nullptr);
    ASSERT_TRUE(another->openColorModule());
    const std::string closed = another->intentProfilePath();
    ASSERT_TRUE(fs::exists(closed));
    another.reset();
    EXPECT_FALSE(fs::exists(closed));
    EXPECT_TRUE(fs::exists(first.dir.path()));
    EXPECT_TRUE(fs::exists(b));

    // Without pdfxTarget or pdfxSource no profile file is written.
    CmmPara plain = cmykSet();
    first.colInfo.setParameterSet(&plain, nullptr, nullptr);
    // Opening again on the page released above also shows that a release does not prevent later
    // use.
    ASSERT_TRUE(first.colInfo.openColorModule());
    EXPECT_TRUE(first.colInfo.intentProfilePath().empty());
}

// Takes a snapshot of a trap page's answers, works with the object page on the same document, then
// takes the snapshot again. Both must be identical, so neither page may disturb what the other
// holds.
TEST(CMMColInfoObjects, TheTrapPageAnswersAsBeforeBesideTheObjectPage) {
    costest::bindHost();
    Opened o("stack");
    // The trap page gets its own message collector, which keeps its messages apart from those of
    // the object page.
    AnyInfo trapInfo;
    Page::TrapOptions options;
    ObjRef<Page> trap = ObjRef<Page>::adopt(
        new Page(o.doc.pd(), 0, o.dir.path().c_str(), &trapInfo, nullptr, nullptr, options));
    ASSERT_NE(trap->root(), nullptr);
    // Builds one string from the engine version, the number of leaves and the kind of the topmost
    // layer at three points, in the form "version:leaves stroke fill none". A change in any of
    // these parts changes the string.
    auto answers = [&] {
        std::string out =
            std::to_string(trap->engineVersion()) + ":" + std::to_string(trap->root()->leafCount());
        // The first element spells out std::pair so that the list's type can be deduced; the other
        // braces then convert to it.
        for (const auto& [x, y] : {std::pair{100.0, 90.0}, {30.0, 30.0}, {10.0, 10.0}}) {
            // The trap page works in micrometres, whereas the object page is asked in points,
            // hence the scaling.
            Layer* hit = trap->topmostHit(x * Page::kMicrometresPerPoint,
                                          y * Page::kMicrometresPerPoint, 0.001, nullptr);
            out += hit ? (hit->isImageLayer() ? " image"
                          : hit->isStroke()   ? " stroke"
                                              : " fill")
                       : " none";
        }
        return out;
    };
    const std::string before = answers();
    CmmPara para = cmykSet();
    o.colInfo.setParameterSet(&para, nullptr, nullptr);
    o.colInfo.selectObjectAt(0, 100, 90, CMMColInfo::PickFrom::First);
    // The second pick moves on to the next object at the same point. The assertion after it
    // therefore needs at least two objects there.
    o.colInfo.selectObjectAt(0, 100, 90, CMMColInfo::PickFrom::AfterSelected);
    ASSERT_NE(o.colInfo.selected(), nullptr);
    int32_t bits = 0, kind = 0, level = 0;
    bool overprint = false;
    CountAs as = CountAs::Graphics;
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(o.colInfo.colorAtPoint(
        100, 90, &bits, &overprint, &kind, &as, nullptr, nullptr, Layer::ImageSample::Pixel));
    // The converted colour is not compared with anything. The call is there so that a colour
    // conversion has run before the trap page is asked again.
    ObjRef<LayerColor> shown = ObjRef<LayerColor>::adopt(
        o.colInfo.convertObjectColor(*c, as, &overprint, &level, nullptr, kind));
    EXPECT_EQ(answers(), before);
}

// Runs three image operations, each on a new document, and checks the saved file for the expected
// dictionary entry and for changes elsewhere.
TEST(CMMColInfoObjects, TaggingExpandingAndRecompressingChangeTheSelectedImageAlone) {
    costest::bindHost();
    const char* const gray = "/usr/share/color/icc/Gray.icc";
    struct Case {
        const char* what;
        double x, y;     // a point of the image
        const char* key; // the XObject resource
        std::function<bool(CMMColInfo&)> run;
        const char* expect; // in the image's qpdf --json dictionary
    };
    // The expected text for the Indexed case ends in an opening quote: the colour space must then
    // be a JSON string, as for a name or a reference. An Indexed space written in place would be
    // an array and show a bracket instead.
    const Case cases[] = {
        {"expand Indexed", 20, 50, "Im0", [](CMMColInfo& c) { return c.expandIndexedSelected(); },
         "\"/ColorSpace\": \""},
        {"tag gray", 50, 50, "Im1", [&](CMMColInfo& c) { return c.assignProfile(gray); },
         "ICCBased"},
        {"recompress as JPEG", 50, 50, "Im1",
         [](CMMColInfo& c) { return c.recompressSelected(2, 90, PageViews::Redrawn); },
         "/DCTDecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o("families");
        const fs::path before = o.dir / "before.pdf";
        doctest::saveCopy(o.tool, before);
        o.colInfo.selectObjectAt(0, c.x, c.y, CMMColInfo::PickFrom::First);
        ASSERT_TRUE(o.colInfo.isImageSelected());
        ASSERT_TRUE(c.run(o.colInfo)) << doctest::messages(o.info);
        const fs::path after = o.dir / "after.pdf";
        doctest::saveCopy(o.tool, after);
        EXPECT_EQ(doctest::checkAll(after), "");
        const auto a = objectsOf(before), b = objectsOf(after);
        int changed = 0;
        // Each comparison adds 0 or 1. The upper limit of 3 leaves room for the image and a few
        // objects tied to it, but fails if the save touches much more.
        for (const auto& [id, text] : b)
            changed += a.count(id) == 0 || a.at(id) != text;
        EXPECT_GE(changed, 1);
        EXPECT_LE(changed, 3);
        costest::TestDoc reread(after);
        CosObj xobjects =
            CosDictGetKeyString(CosDictGetKeyString(reread.page(0), "Resources"), "XObject");
        const CosObj image = CosDictGetKeyString(xobjects, c.key);
        ASSERT_EQ(CosObjGetType(image), CosStream);
        // The object number read from after.pdf finds the entry in b, which was made from the same
        // file. The key assumes generation 0; with another generation at() would throw.
        const std::string dict = b.at(std::to_string(CosObjGetID(image)) + " 0 R");
        EXPECT_NE(dict.find(c.expect), std::string::npos) << dict;
    }
    // A device link or a profile of another family tags nothing.
    Opened o("families");
    o.colInfo.selectObjectAt(0, 50, 50, CMMColInfo::PickFrom::First);
    // The same kind of image took the gray profile above, so the refusal here is due to the RGB
    // profile and not to the image.
    EXPECT_FALSE(o.colInfo.assignProfile(kSRGB));
    const std::string truncated = (o.dir / "short.icc").string();
    // 200 bytes keep the complete 128-byte ICC header and cut off what follows within 72 bytes. A
    // check of the header alone would accept this file.
    fptest::writeFile(truncated, fptest::readFile(gray).substr(0, 200));
    EXPECT_FALSE(o.colInfo.assignProfile(truncated.c_str()));
}

// Converts a shading used as a fill pattern, then checks in the saved file that its colour space
// has changed and that few other objects have.
TEST(CMMColInfoObjects, ConvertingTheSelectedShadingPatternChangesItAlone) {
    costest::bindHost();
    Opened o("families");
    CmmPara para = cmykSet();
    o.colInfo.setParameterSet(&para, nullptr, nullptr);
    const fs::path before = o.dir / "before.pdf";
    doctest::saveCopy(o.tool, before);
    // The RGB shading pattern fills 100 40 20 20.
    o.colInfo.selectObjectAt(0, 110, 50, CMMColInfo::PickFrom::First);
    int32_t bits = 0, kind = 0;
    bool overprint = false;
    // Starts as Images so that the Graphics expected below can only come from the call.
    CountAs as = CountAs::Images;
    // The point is the centre of the filled square, which spans 100 to 120 across and 40 to 60 up,
    // well away from its edges.
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(o.colInfo.colorAtPoint(
        110, 50, &bits, &overprint, &kind, &as, nullptr, nullptr, Layer::ImageSample::FromView));
    ASSERT_EQ(kind, CMMColInfo::kShading);
    EXPECT_EQ(as, CountAs::Graphics);
    ASSERT_TRUE(o.colInfo.canConvertSelected());
    ASSERT_TRUE(o.colInfo.convertSelected(PageViews::Redrawn)) << doctest::messages(o.info);
    const fs::path after = o.dir / "after.pdf";
    doctest::saveCopy(o.tool, after);
    EXPECT_EQ(doctest::checkAll(after), "");
    costest::TestDoc reread(after);
    CosObj patterns =
        CosDictGetKeyString(CosDictGetKeyString(reread.page(0), "Resources"), "Pattern");
    // The colour space belongs to the shading inside the pattern and not to the pattern itself,
    // hence the extra step down.
    CosObj shading = CosDictGetKeyString(CosDictGetKeyString(patterns, "P0"), "Shading");
    EXPECT_EQ(costest::atomText(CosDictGetKeyString(shading, "ColorSpace")), "DeviceCMYK");
    // The other shading and the images stay as they were.
    const auto a = objectsOf(before), b = objectsOf(after);
    int changed = 0;
    for (const auto& [id, text] : b)
        changed += a.count(id) == 0 || a.at(id) != text;
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 4);
    CosObj sh0 = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(reread.page(0), "Resources"), "Shading"), "Sh0");
    EXPECT_EQ(costest::atomText(CosDictGetKeyString(sh0, "ColorSpace")), "DeviceCMYK");
    // "index" in the listing shows that an Indexed image is still there, so the conversion did not
    // spread to it.
    const auto list = fptest::runProgram({"pdfimages", "-list", after.string()});
    EXPECT_NE(list.out.find("index"), std::string::npos) << list.out;
    // A device link tags nothing.
    o.colInfo.selectObjectAt(0, 50, 50, CMMColInfo::PickFrom::First);
    const std::string link = (o.dir / "link.icc").string();
    // The link must really have been made. Without this assertion a missing file could be refused
    // as well, and the next check would pass without testing a device link.
    ASSERT_EQ(fptest::runProgram({"collink", "-v0", kSRGB, kCMYKProfile, link}).exitCode, 0);
    EXPECT_FALSE(o.colInfo.assignProfile(link.c_str()));
}
