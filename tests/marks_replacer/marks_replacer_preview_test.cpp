// The preview job end to end: a ticket written by lxml (Layout, run lists) over ReportLab
// content pages and pikepdf mark pages; the sheet file is read back with qpdf --check,
// pdfinfo -box, pdftotext, pdffonts and pikepdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include <xercesc/util/RuntimeException.hpp>

#include "base/any_info.h"
#include "base/obj_text_str.h"
#include "base/t_exception.h"
#include "colormatch/cmm_page.h"
#include "jdf/exception.h"
#include "jobticket/support/trace_capture.h"
#include "marks_replacer/marks_replacer.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/barcode_decoders.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Audits {
    std::vector<std::string> ids;
};

void recordPreviewAudit(const char*, int, std::int64_t, const JDF::WString& id, int,
                        const std::vector<JDF::WString>& params, void* data) {
    static_cast<Audits*>(data)->ids.push_back(id.getUTF8() +
                                              (params.empty() ? "" : "=" + params[0].getUTF8()));
}

std::string surface(const char* side, const std::string& objects) {
    return std::string(R"J({"tag": "Surface", "attrs": {"Side": ")J") + side +
           R"J(", "ID": "s-)J" + side + R"J("}, "children": [)J" + objects + "]}";
}

class Preview : public testing::Test {
protected:
    void SetUp() override {
        costest::bindHost();
        registerColorMatchEngine();
        content_ = xmrtest::writePages(dir_ / "content.pdf", 2);
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
             (dir_ / "marks.pdf").string(),
             R"J({"pages":[{"size":[1400,1000],"trim":[20,20,1380,980],"texts":[)J"
             R"J({"text":"Job $[JobName] $[Side]","x":40,"y":960},)J"
             R"J({"text":"Sheet $[SheetName]","x":40,"y":940}]}]})J"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const std::string vars = (dir_ / "DynamicMarks.xml").string();
        fptest::writeFile(vars, R"J(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)J"
                                R"J(<Xml_Surface Variable="$[Side]"/>)J"
                                R"J(<Xml_SheetName Variable="$[SheetName]"/></DynamicMarks>)J");
        ASSERT_EQ(mr_.setDynamicMarksXML(vars.c_str()), 0);
        mr_.m_tempDir = dir_.path().string();
        mr_.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        mr_.m_auditCB = recordPreviewAudit;
        mr_.m_auditData = &audits_;
    }
    std::string job(const std::string& layoutAttrs, const std::string& surfaces,
                    const std::string& moreResources = "",
                    const std::string& moreLinks = "") const {
        const std::string contentURL = "file://" + content_.string();
        const std::string marksURL = "file://" + (dir_ / "marks.pdf").string();
        return R"J({"elements": [{"tag": "AncestorPool", "children": [{"tag": "Ancestor",
            "attrs": {"Type": "Product", "DescriptiveName": "Folder (66)"}})J" + ancestors_ +
               R"J(]}],
            "resources": [
            {"tag": "RunList", "attrs": {"ID": "rd", "PartIDKeys": "Run"}, "children": [
              {"tag": "RunList", "attrs": {"Run": "r1", "Pages": "0 ~ 1"}, "children": [
                {"tag": "LayoutElement", "children": [{"tag": "FileSpec",
                  "attrs": {"URL": ")J" + contentURL + R"J("}}]}]}]},
            {"tag": "RunList", "attrs": {"ID": "rm", "PartIDKeys": "Run"}, "children": [
              {"tag": "RunList", "attrs": {"Run": "m1"}, "children": [
                {"tag": "LayoutElement", "children": [{"tag": "FileSpec",
                  "attrs": {"URL": ")J" + marksURL + R"J("}}]}]}]},
            {"tag": "Layout", "attrs": {"ID": "lay")J" + layoutAttrs + R"J(}, "children": [
              {"tag": "Signature", "attrs": {"Name": "Sig A"}, "children": [
                {"tag": "Sheet", "attrs": {"Name": "S1", "SurfaceContentsBox": "0 0 1400 1000")J" +
               sheetAttrs_ + R"J(},
                 "children": [)J" + surfaces + R"J(]}]}]})J" + moreResources + R"J(],
            "links": [
            {"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"},
            {"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"},
            {"name": "Layout", "rRef": "lay", "usage": "Input"})J" + moreLinks + "]}";
    }
    static std::string objects() {
        return R"J({"tag": "ContentObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 50 50",
            "ClipBox": "50 50 645 892"}},
            {"tag": "ContentObject", "attrs": {"Ord": "1", "CTM": "1 0 0 1 700 50",
            "ClipBox": "700 50 1295 892"}},
            {"tag": "MarkObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 0 0",
            "ClipBox": "0 0 1400 1000"}})J";
    }
    // Sheets S1 .. Sn, each the two pages and the mark on its front.
    static std::string frontSheets(int count) {
        std::string sheets;
        for (int sheet = 1; sheet <= count; ++sheet)
            sheets += std::string(sheet > 1 ? "," : "") +
                      R"J({"tag": "Sheet", "attrs": {"Name": "S)J" + std::to_string(sheet) +
                      R"J(", "SurfaceContentsBox": "0 0 1400 1000"}, "children": [)J" +
                      surface("Front", objects()) + "]}";
        return sheets;
    }
    // A colour table that maps the ink Gold to Black, and the job's link to it.
    static constexpr const char* kGoldToBlack = R"J(, {"tag": "ColorantControl", "attrs": {"ID": "cc"},
        "children": [{"tag": "ColorPool", "children": [
          {"tag": "Color", "attrs": {"Name": "Black", "CMYK": "0 0 0 1"}},
          {"tag": "Color", "attrs": {"Name": "Gold", "CMYK": "0 0.2 1 0"}}]},
          {"tag": "ColorantAlias", "attrs": {"ReplacementColorantName": "Black"}, "children": [
            {"tag": "SeparationSpec", "attrs": {"Name": "Gold"}}]}]})J";
    static constexpr const char* kColorantLink =
        R"J(, {"name": "ColorantControl", "rRef": "cc", "usage": "Input"})J";
    // The job with its one sheet replaced by sheets (empty when the job has no sheet to replace).
    std::string jobOfSheets(const std::string& sheets, const std::string& moreResources,
                            const std::string& moreLinks) const {
        std::string json = job("", "", moreResources, moreLinks);
        const size_t at = json.find(R"J({"tag": "Sheet")J");
        const size_t end = json.find("]}]}]}", at);
        if (end == std::string::npos)
            return "";
        return json.replace(at, end + 2 - at, sheets);
    }
    int run(const std::string& json, int side = 1, int sides = 1) {
        doc_ = xmrtest::loadJob(dir_.path(), json, mr_);
        return mr_.doMarksReplacingForPreview(doc_.GetJDFRoot(), out().c_str(),
                                              MarksReplacer::HighResImages::Kept, side, sides,
                                              nullptr);
    }
    std::string out() const { return (dir_ / "preview.pdf").string(); }
    // Ghostscript's tiffsep plates of the result at dpi into folder (made), named by pattern;
    // page 0 separates every page.
    fptest::RunResult separate(const fs::path& folder, int dpi, const char* pattern = "s.tif",
                               int page = 0) const {
        fs::create_directories(folder);
        std::vector<std::string> args{"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                      "-sDEVICE=tiffsep", "-r" + std::to_string(dpi)};
        if (page > 0) {
            args.push_back("-dFirstPage=" + std::to_string(page));
            args.push_back("-dLastPage=" + std::to_string(page));
        }
        args.insert(args.end(), {"-o", (folder / pattern).string(), out()});
        return fptest::runProgram(args);
    }

    fptest::TempDir dir_;
    std::filesystem::path content_;
    MarksReplacer mr_;
    JDF::JDFDoc doc_;
    Audits audits_;
    std::string ancestors_;
    std::string sheetAttrs_;
};

} // namespace

TEST_F(Preview, OnePagePerSurfaceWithTheJobsValues) {
    ASSERT_EQ(run(job("", surface("Front", objects()) + "," + surface("Back", objects()))), 0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    const std::vector<fptest::ReaderPage> pages = fptest::readerPages(out());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].boxes.at("MediaBox"), (std::vector<double>{0, 0, 1400, 1000}));
    for (const fptest::ReaderPage& page : pages)
        EXPECT_EQ(page.boxes.at("TrimBox"), (std::vector<double>{20, 20, 1380, 980}));
    const fptest::RunResult front =
        fptest::runProgram({"pdftotext", "-f", "1", "-l", "1", out(), "-"});
    const fptest::RunResult back =
        fptest::runProgram({"pdftotext", "-f", "2", "-l", "2", out(), "-"});
    EXPECT_NE(front.out.find("Job Folder (66) Front"), std::string::npos) << front.out;
    EXPECT_NE(back.out.find("Job Folder (66) Back"), std::string::npos) << back.out;
    EXPECT_NE(front.out.find("Sheet S1"), std::string::npos) << front.out;
    EXPECT_EQ(front.out.find("$["), std::string::npos) << front.out;
    // The "Sheet" record lists the three placed objects; only the mark page is drawn.
    const fptest::RunResult probe = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/sheet_probe.py").string(), out(),
         "0"});
    EXPECT_NE(probe.out.find("sheet 3 "), std::string::npos) << probe.out;
    EXPECT_EQ(front.out.find("Page 1"), std::string::npos) << front.out;
    const fptest::RunResult fonts = fptest::runProgram({"pdffonts", out()});
    EXPECT_NE(fonts.out.find("Helvetica"), std::string::npos) << fonts.out;
    EXPECT_NE(std::find(audits_.ids.begin(), audits_.ids.end(), "File=" + out()),
              audits_.ids.end());
}

TEST_F(Preview, OneSideOnly) {
    ASSERT_EQ(run(job("", surface("Front", objects()) + "," + surface("Back", objects())), 2, 2),
              0);
    const fptest::RunResult t = fptest::runProgram({"pdftotext", out(), "-"});
    EXPECT_NE(t.out.find("Job Folder (66) Back"), std::string::npos) << t.out;
    EXPECT_EQ(t.out.find("Front"), std::string::npos) << t.out;
}

TEST_F(Preview, LayoutFaultsGiveTheirCodes) {
    const struct {
        const char* label;
        std::string json;
        int code;
    } cases[] = {
        {"layout not available", job(R"J(, "Status": "Unavailable")J", surface("Front", objects())),
         5},
        {"automated", job(R"J(, "Automated": "true")J", surface("Front", objects())), 5},
        {"nothing placed", job("", surface("Front", "")), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(run(c.json), c.code);
    }
    const std::string noLayout = R"J({"resources": [
        {"tag": "RunList", "attrs": {"ID": "rd"}}, {"tag": "RunList", "attrs": {"ID": "rm"}}],
        "links": [{"name": "RunList", "rRef": "rd", "usage": "Input", "processUsage": "Document"},
        {"name": "RunList", "rRef": "rm", "usage": "Input", "processUsage": "Marks"}]})J";
    EXPECT_EQ(run(noLayout), 4);
    EXPECT_EQ(mr_.doMarksReplacingForPreview(doc_.GetJDFRoot(), "",
                                             MarksReplacer::HighResImages::Kept, 1, 1, nullptr),
              28);
}

// Two faults of the surroundings end the job before a sheet is made, each with its report: a
// sheet file name that does not read as UTF-8 (it would be written under another name), and
// no temporary folder, neither from the set-up nor from the environment (which serves once it
// names one).
TEST_F(Preview, AnUntranscodableFileNameAndNoTemporaryFolderEndTheJobWithTheirReports) {
    const std::string json = job("", surface("Front", objects()));
    const auto written = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("preview", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    };
    {
        SCOPED_TRACE("a Latin-1 file name");
        const std::string latin1 = (dir_ / "preview-caf\xe9.pdf").string();
        doc_ = xmrtest::loadJob(dir_.path(), json, mr_);
        jttest::TraceCapture trace;
        EXPECT_EQ(mr_.doMarksReplacingForPreview(doc_.GetJDFRoot(), latin1.c_str(),
                                                 MarksReplacer::HighResImages::Kept, 1, 1, nullptr),
                  5);
        EXPECT_EQ(trace.count(L"Unable to transcode the filename for file: ", L"ERROR"), 1)
            << trace.all();
        const std::string shown = (dir_ / "preview-caf\xef\xbf\xbd.pdf").string();
        EXPECT_NE(std::find(audits_.ids.begin(), audits_.ids.end(),
                            "KVXCommon.Error.InFile.NotTranscodable=" + shown),
                  audits_.ids.end());
        EXPECT_TRUE(written().empty());
    }
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"KV_TEMP", {}}, {"TEMP", {}}, {"TMPDIR", {}}};
    for (Saved& v : saved) {
        if (const char* e = std::getenv(v.name))
            v.value = e;
        unsetenv(v.name);
    }
    {
        SCOPED_TRACE("no temporary folder");
        mr_.m_tempDir.clear();
        jttest::TraceCapture trace;
        EXPECT_EQ(run(json), 5);
        EXPECT_EQ(trace.count(L"Environment variables TEMP or KV_TEMP are not set.", L"ERROR"), 1)
            << trace.all();
        EXPECT_TRUE(written().empty());
    }
    {
        SCOPED_TRACE("the environment's folder");
        mr_.m_tempDir.clear();
        const fs::path temp = dir_ / "kvtemp";
        fs::create_directories(temp);
        setenv("KV_TEMP", temp.c_str(), 1);
        EXPECT_EQ(run(json), 0);
        EXPECT_EQ(costest::qpdfCheck(out()), "");
    }
    for (const Saved& v : saved) {
        if (v.value)
            setenv(v.name, v.value->c_str(), 1);
        else
            unsetenv(v.name);
    }
}

TEST_F(Preview, AFurtherMarkGroupMakesAnIntermediatePage) {
    // Mark, content, content, mark: two pages, the second starting with both contents again.
    const std::string objs = R"J({"tag": "MarkObject", "attrs": {"Ord": "0",
            "CTM": "1 0 0 1 0 0", "ClipBox": "0 0 1400 1000"}},
        {"tag": "ContentObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 50 50",
            "ClipBox": "50 50 645 892"}},
        {"tag": "ContentObject", "attrs": {"Ord": "1", "CTM": "1 0 0 1 700 50",
            "ClipBox": "700 50 1295 892"}},
        {"tag": "MarkObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 0 0",
            "ClipBox": "0 0 1400 1000"}})J";
    ASSERT_EQ(run(job("", surface("Front", objs))), 0);
    const fptest::RunResult pages = fptest::runProgram({"qpdf", "--show-npages", out()});
    EXPECT_EQ(pages.out, "2\n");
    for (int page : {0, 1}) {
        const fptest::RunResult probe = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/sheet_probe.py").string(),
             out(), std::to_string(page)});
        EXPECT_NE(probe.out.find("sheet 3 "), std::string::npos) << page << probe.out;
    }
}

TEST_F(Preview, ThePlatesAreTheSheetsSeparateInks) {
    // Mark plates C and S1 with automatic marks: they print on Cyan and on the spare Gold;
    // Ghostscript separates exactly the job's inks.
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         (dir_ / "marks.pdf").string(),
         R"J({"pages":[{"size":[1400,1000],"rects":[{"rect":[0,0,30,30],"ink":"C"},)J"
         R"J({"rect":[40,0,70,30],"ink":"S1"},{"rect":[80,0,110,30]}]}]})J"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string color = R"J(, {"tag": "ColorantControl", "attrs": {"ID": "cc"},
        "children": [{"tag": "ColorPool", "attrs": {"KVX:AutoMarks": "true"}, "children": [
          {"tag": "Color", "attrs": {"Name": "Cyan", "CMYK": "1 0 0 0"}},
          {"tag": "Color", "attrs": {"Name": "Black", "CMYK": "0 0 0 1"}},
          {"tag": "Color", "attrs": {"Name": "Gold", "CMYK": "0 0.2 1 0"}}]},
          {"tag": "ColorantOrder", "children": [{"tag": "SeparationSpec", "attrs": {"Name": "Black"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Gold"}}]}]})J";
    const std::string link = R"J(, {"name": "ColorantControl", "rRef": "cc", "usage": "Input"})J";
    ASSERT_EQ(run(job("", surface("Front", objects()), color, link)), 0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    const std::filesystem::path tiffs = dir_ / "seps";
    const fptest::RunResult gs = separate(tiffs, 10);
    ASSERT_EQ(gs.exitCode, 0) << gs.out;
    std::set<std::string> spots;
    for (const auto& e : std::filesystem::directory_iterator(tiffs)) {
        const std::string f = e.path().filename().string();
        const size_t open = f.find('(');
        if (open == std::string::npos)
            continue;
        const std::string name = f.substr(open + 1, f.rfind(')') - open - 1);
        if (name != "Cyan" && name != "Magenta" && name != "Yellow" && name != "Black")
            spots.insert(name);
    }
    EXPECT_EQ(spots, std::set<std::string>{"Gold"});
}

TEST_F(Preview, PDFVTRecordsNameThePagesTheSurfacesWereWrittenTo) {
    // The front makes two pages (a second mark group), the back one: records [0, 1], [2, 2].
    ancestors_ = R"J(, {"tag": "Ancestor", "attrs": {"Type": "ProcessGroup",
        "KVX:SequenceType": "PagePrint"}})J";
    const std::string twoGroups = R"J({"tag": "MarkObject", "attrs": {"Ord": "0",
            "CTM": "1 0 0 1 0 0", "ClipBox": "0 0 1400 1000"}},
        {"tag": "ContentObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 50 50",
            "ClipBox": "50 50 645 892"}},
        {"tag": "MarkObject", "attrs": {"Ord": "0", "CTM": "1 0 0 1 0 0",
            "ClipBox": "0 0 1400 1000"}})J";
    const auto withId = [](std::string s, const char* id) {
        return s.insert(s.find("\"Side\""), std::string("\"KVX:PDFVTRecordID\": \"") + id + "\", ");
    };
    ASSERT_EQ(run(job("", withId(surface("Front", twoGroups), "7") + "," +
                              withId(surface("Back", objects()), "8"))),
              0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf,sys\n"
         "pdf=pikepdf.open(sys.argv[1])\n"
         "parts=[p.obj.get('/DPart') for p in pdf.pages]\n"
         "out=[];start=0\n"
         "for i in range(1,len(parts)+1):\n"
         "    if i==len(parts) or parts[i].objgen!=parts[start].objgen:\n"
         "        out.append('%d-%d'%(start,i-1)); start=i\n"
         "print(' '.join(out))\n",
         out()});
    EXPECT_EQ(r.out, "0-1 2-2\n") << r.out;
}

TEST_F(Preview, SheetIdBarcodesCarryTheSheetsCode) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    // The mark page gets a QR code of the sheet identification; the sheet's "KVX:SheetID" is
    // the value of "$[ZIRA]" ("Xml_SheetID").
    const std::filesystem::path marks = dir_ / "marks.pdf";
    const std::filesystem::path withCode = dir_ / "marks_code.pdf";
    xmrtest::placeQrCode(marks, withCode, "$[ZIRA:3,7,0]", 600, 900);
    std::filesystem::copy_file(withCode, marks, std::filesystem::copy_options::overwrite_existing);
    const std::string vars = (dir_ / "DynamicMarksCode.xml").string();
    fptest::writeFile(vars, R"J(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)J"
                            R"J(<Xml_Surface Variable="$[Side]"/>)J"
                            R"J(<Xml_SheetID Variable="$[ZIRA]"/></DynamicMarks>)J");
    ASSERT_EQ(mr_.setDynamicMarksXML(vars.c_str()), 0);
    sheetAttrs_ = R"J(, "KVX:SheetID": "4711")J";
    ASSERT_EQ(run(job("", surface("Front", objects()))), 0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    ObjTextStr expected("4711");
    expected.makeSheetIdCode(3, 7, 0, ObjTextStr::SheetIdFlag::Off, ObjTextStr::SheetIdDigits::Five,
                             ObjTextStr::SheetIdVariant::Hashed);
    const std::string stem = (dir_ / "code").string();
    ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "150", "-gray", "-f", "1", "-l", "1",
                                  "-singlefile", out(), stem})
                  .exitCode,
              0);
    EXPECT_EQ(fptest::zbar(stem + ".pgm"), expected.bytes);
    const fptest::RunResult text = fptest::runProgram({"pdftotext", "-f", "1", "-l", "1", out(), "-"});
    EXPECT_NE(text.out.find("Job Folder (66) Front"), std::string::npos) << text.out;
}

// Two sheets of two surfaces, each surface naming its own plates: every surface shows its own
// plate legend (pdftotext) and, on each of its plates, the QR code of that plate's id
// (tiffsep plates read by zbarimg); the per-ink colour labels overprint each other, so each
// plate holds its own label whole (its coverage equals that of the label drawn alone).
TEST_F(Preview, EachSurfaceShowsItsOwnPlatesOnEveryPlate) {
    const bool decoders = fptest::haveDecoders();
    const fs::path marks = dir_ / "marks.pdf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         marks.string(),
         R"J({"pages":[{"size":[1400,1000],"texts":[)J"
         R"J({"text":"$[Color]","x":40,"y":900,"size":40},)J"
         R"J({"text":"Plates $[PlateIDAll]","x":40,"y":840,"size":10}]}]})J"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    if (decoders) {
        const fs::path withCode = dir_ / "marks_code.pdf";
        xmrtest::placeQrCode(marks, withCode, "$[PlateID]", 700, 600);
        fs::copy_file(withCode, marks, fs::copy_options::overwrite_existing);
    }
    const std::string vars = (dir_ / "DynamicMarksPlates.xml").string();
    fptest::writeFile(vars, R"J(<DynamicMarks><Xml_Color Variable="$[Color]"/>)J"
                            R"J(<Xml_PlateID Variable="$[PlateID]"/>)J"
                            R"J(<Xml_PlateIDAll Variable="$[PlateIDAll]"/></DynamicMarks>)J");
    ASSERT_EQ(mr_.setDynamicMarksXML(vars.c_str()), 0);
    const char* const inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    const auto plate = [](int sheet, bool front, const char* ink) {
        return "S" + std::to_string(sheet) + (front ? "F-" : "B-") + std::string(ink, 1);
    };
    std::string sheets;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        std::string surfaces;
        for (bool front : {true, false}) {
            std::string objs = objects();
            for (const char* ink : inks)
                objs += R"J(, {"tag": "KVX:Separation", "attrs": {"Name": ")J" + std::string(ink) +
                        R"J(", "KVX:PlateID": ")J" + plate(sheet, front, ink) + "\"}}";
            std::string s = surface(front ? "Front" : "Back", objs);
            s.replace(s.find("\"s-"), 3, "\"s" + std::to_string(sheet) + "-");
            surfaces += (surfaces.empty() ? "" : ",") + s;
        }
        sheets += std::string(sheets.empty() ? "" : ",") +
                  R"J({"tag": "Sheet", "attrs": {"Name": "S)J" + std::to_string(sheet) +
                  R"J(", "SurfaceContentsBox": "0 0 1400 1000"}, "children": [)J" + surfaces +
                  "]}";
    }
    const std::string color = R"J(, {"tag": "ColorantControl", "attrs": {"ID": "cc"},
        "children": [{"tag": "ColorPool", "children": [
          {"tag": "Color", "attrs": {"Name": "Cyan", "CMYK": "1 0 0 0"}},
          {"tag": "Color", "attrs": {"Name": "Magenta", "CMYK": "0 1 0 0"}},
          {"tag": "Color", "attrs": {"Name": "Yellow", "CMYK": "0 0 1 0"}},
          {"tag": "Color", "attrs": {"Name": "Black", "CMYK": "0 0 0 1"}}]},
          {"tag": "ColorantOrder", "children": [
            {"tag": "SeparationSpec", "attrs": {"Name": "Cyan"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Magenta"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Yellow"}},
            {"tag": "SeparationSpec", "attrs": {"Name": "Black"}}]}]})J";
    const std::string link = R"J(, {"name": "ColorantControl", "rRef": "cc", "usage": "Input"})J";
    // The job's one sheet becomes the two of this test.
    const std::string json = jobOfSheets(sheets, color, link);
    ASSERT_FALSE(json.empty());
    ASSERT_EQ(run(json), 0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    ASSERT_EQ(fptest::runProgram({"qpdf", "--show-npages", out()}).out, "4\n");

    // The labels each ink's copy must show, drawn alone in black by ReportLab.
    const fs::path reference = dir_ / "labels.pdf";
    const fptest::RunResult labels = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(1400, 1000), invariant=1)\n"
         "for ink in sys.argv[2:]:\n"
         "    c.setFont('Helvetica', 40)\n    c.drawString(40, 900, ink)\n    c.showPage()\n"
         "c.save()\n",
         reference.string(), "Cyan", "Magenta", "Yellow", "Black"});
    ASSERT_EQ(labels.exitCode, 0) << labels.out;
    // Inked pixels of a plate (or a gray page) in the label's band at the top, 72 dpi.
    const auto inked = [](const fs::path& image, bool plate) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys\nimport numpy\nfrom PIL import Image\n"
             "a = numpy.asarray(Image.open(sys.argv[1]).convert('L'))[50:110, 0:600]\n"
             "print(int((a < 128).sum() if sys.argv[2] == '0' else (a < 128).sum()))\n",
             image.string(), plate ? "1" : "0"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return std::atoi(r.out.c_str());
    };
    std::map<std::string, int> alone;
    for (int k = 0; k < 4; ++k) {
        const std::string stem = (dir_ / ("label" + std::to_string(k))).string();
        ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "72", "-gray", "-f", std::to_string(k + 1),
                                      "-l", std::to_string(k + 1), "-singlefile",
                                      reference.string(), stem})
                      .exitCode,
                  0);
        alone[inks[k]] = inked(stem + ".pgm", false);
        EXPECT_GT(alone[inks[k]], 100);
    }
    for (int page = 1; page <= 4; ++page) {
        const int sheet = (page + 1) / 2;
        const bool front = page % 2 == 1;
        SCOPED_TRACE("page " + std::to_string(page));
        const std::string text =
            fptest::runProgram({"pdftotext", "-f", std::to_string(page), "-l",
                                std::to_string(page), out(), "-"})
                .out;
        for (const char* ink : inks)
            EXPECT_NE(text.find(plate(sheet, front, ink) + " - " + ink), std::string::npos)
                << text;
        for (int other = 1; other <= 4; ++other)
            if (other != page)
                EXPECT_EQ(text.find(plate((other + 1) / 2, other % 2 == 1, "C")),
                          std::string::npos)
                    << text;
        const fs::path tiffs = dir_ / ("plates" + std::to_string(page));
        const fptest::RunResult gs = separate(tiffs, 72, "s.tif", page);
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        for (const char* ink : inks) {
            SCOPED_TRACE(ink);
            const fs::path separation = tiffs / (std::string("s(") + ink + ").tif");
            ASSERT_TRUE(fs::exists(separation));
            EXPECT_NEAR(inked(separation, true), alone[ink], alone[ink] * 0.03);
            if (decoders)
                EXPECT_EQ(fptest::zbar(separation), plate(sheet, front, ink));
        }
    }
}

namespace {

// Throws the case's exception when the walk asks for the word of the front side.
bool throwOnFront(const JDF::WString& id, JDF::WString&, const JDF::WString&, void* data) {
    if (id == "Front")
        (*static_cast<std::function<void()>*>(data))();
    return false;
}

} // namespace

// An exception in the walk over the surfaces fails the job with its own report, and no sheet
// file is written; a TException is reported as the sheet file that could not be written.
TEST_F(Preview, ExceptionsInTheWalkAreReportedByKind) {
    const std::string file = out();
    const struct {
        const char* label;
        std::function<void()> raise;
        std::vector<std::wstring> traces; // at the error level
        const char* audit;                // null: none
    } cases[] = {
        {"TException", [] { throw TException("disk gone", "PDFSheet::save", 7, "TException"); },
         {L"TException caught: disk gone From: PDFSheet::save line: 7type: TException",
          L"Unable to write/overwrite PDF file '" + std::wstring(file.begin(), file.end()) +
              L"'. Check if the PDF file is opened by another application!"},
         "KVXCommon.Error.OutPDFFile.Write"},
        {"XML parser",
         [] {
             throw xercesc::RuntimeException("walk.cpp", 12,
                                             xercesc::XMLExcepts::Gen_ParseInProgress);
         },
         {L"XMLException caught. Exception message is: ", L" From: walk.cpp line: 12"},
         nullptr},
        {"JDF", [] { throw JDF::IllegalArgumentException(u"a bad box"); },
         {L"JDFException: a bad box"}, nullptr},
        {"standard", [] { throw std::runtime_error("odd"); },
         {L"A standard exception was caught: odd"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::function<void()> raise = c.raise;
        mr_.setGetMessageCallback(throwOnFront, &raise);
        audits_.ids.clear();
        fs::remove(file);
        jttest::TraceCapture trace;
        EXPECT_EQ(run(job("", surface("Front", objects()))), 5);
        for (const std::wstring& t : c.traces)
            EXPECT_EQ(trace.count(t, L"ERROR"), 1) << trace.all();
        if (c.audit)
            EXPECT_NE(std::find(audits_.ids.begin(), audits_.ids.end(),
                                std::string(c.audit) + "=" + file),
                      audits_.ids.end());
        EXPECT_FALSE(fs::exists(file));
    }
    mr_.setGetMessageCallback(nullptr, nullptr);
}

namespace {

// A mark page drawn by ReportLab: a line in an embedded TrueType font (DejaVu Sans, subset), an
// image of noise (RGB, 200 x 200) and the sheet's name in Helvetica, to be filled per sheet.
void writeReportLabMarks(const std::filesystem::path& file) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, numpy\n"
         "from PIL import Image\n"
         "from reportlab.pdfgen import canvas\n"
         "from reportlab.lib.utils import ImageReader\n"
         "from reportlab.pdfbase import pdfmetrics\n"
         "from reportlab.pdfbase.ttfonts import TTFont\n"
         "pdfmetrics.registerFont(TTFont('DejaVu', "
         "'/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(1400, 1000), invariant=1)\n"
         "c.setTrimBox((20, 20, 1380, 980))\n"
         "c.setFont('Helvetica', 12)\n"
         "c.drawString(40, 960, 'Job $[JobName] $[Side]')\n"
         "c.drawString(40, 940, 'Sheet $[SheetName]')\n"
         "c.setFont('DejaVu', 14)\n"
         "c.drawString(40, 900, 'Folioprep marks 0123456789')\n"
         "noise = numpy.random.default_rng(7).integers(0, 256, (200, 200, 3), dtype=numpy.uint8)\n"
         "c.drawImage(ImageReader(Image.fromarray(noise, 'RGB')), 300, 600, 200, 200)\n"
         "c.showPage()\n"
         "c.save()\n",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// Per page of the file: the font programs and images its resources reach (forms included),
// as "page: fonts=<objects> images=<objects>", then "programs=<n> images=<n>" for the file.
std::string sharedStreamsProbe(const std::string& file) {
    return fptest::runProgram(
               {fptest::python3(), "-c",
                "import pikepdf, sys\n"
                "pdf = pikepdf.open(sys.argv[1])\n"
                "def vals(d):\n"
                "    return [d[k] for k in d.keys()] if isinstance(d, pikepdf.Dictionary) else []\n"
                "def walk(res, fonts, images, seen):\n"
                "    if not isinstance(res, pikepdf.Dictionary):\n"
                "        return\n"
                "    for f in vals(res.get('/Font')):\n"
                "        for d in [f] + list(f.get('/DescendantFonts') or []):\n"
                "            fd = d.get('/FontDescriptor')\n"
                "            for k in ('/FontFile', '/FontFile2', '/FontFile3'):\n"
                "                if fd is not None and k in fd:\n"
                "                    fonts.add(fd[k].objgen)\n"
                "    for x in vals(res.get('/XObject')):\n"
                "        if x.objgen in seen:\n"
                "            continue\n"
                "        seen.add(x.objgen)\n"
                "        if x.get('/Subtype') == '/Image':\n"
                "            images.add(x.objgen)\n"
                "        else:\n"
                "            walk(x.get('/Resources'), fonts, images, seen)\n"
                "for i, p in enumerate(pdf.pages):\n"
                "    fonts, images = set(), set()\n"
                "    walk(p.obj.get('/Resources'), fonts, images, set())\n"
                "    print('%d: fonts=%s images=%s' % (i, sorted(fonts), sorted(images)))\n"
                "programs = sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and\n"
                "               ('/Length1' in o or o.get('/Subtype') in ('/Type1C', "
                "'/CIDFontType0C', '/OpenType')))\n"
                "images = sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and\n"
                "             o.get('/Subtype') == '/Image')\n"
                "print('programs=%d images=%d' % (programs, images))\n",
                file})
        .out;
}

} // namespace

// Four sheets of a mark page whose embedded TrueType font and image the sheets leave as they
// are: the sheets share one copy of the font program and of the image (pikepdf reads which
// objects each page reaches), while each shows its own name (pdftotext) and QR code of its id
// (zbarimg); each page renders as the same sheet made alone (mutool draw), and the file is
// smaller than two such sheets apart.
TEST_F(Preview, SheetsShareTheMarkPagesFontProgramAndImage) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    const std::filesystem::path drawn = dir_ / "marks_drawn.pdf";
    writeReportLabMarks(drawn);
    xmrtest::placeQrCode(drawn, dir_ / "marks.pdf", "$[ZIRA:3,7,0]", 600, 850);
    const std::string vars = (dir_ / "DynamicMarksShared.xml").string();
    fptest::writeFile(vars, R"J(<DynamicMarks><Xml_JobName Variable="$[JobName]"/>)J"
                            R"J(<Xml_Surface Variable="$[Side]"/>)J"
                            R"J(<Xml_SheetName Variable="$[SheetName]"/>)J"
                            R"J(<Xml_SheetID Variable="$[ZIRA]"/></DynamicMarks>)J");
    constexpr int kSheets = 4;
    // The job of the named sheets, each with one front surface and its own id; job() names
    // one sheet, whose children the first sheet's surface closes to begin the next ones.
    const auto sheetsJob = [&](int first, int last) {
        const std::string surfaces =
            R"J({"tag": "Surface", "attrs": {"Side": "Front"}, "children": [)J" + objects() +
            "]}";
        sheetAttrs_ = R"J(, "KVX:SheetID": ")J" + std::to_string(4710 + first) + R"J(")J";
        std::string json = job("", surfaces);
        std::string more;
        for (int k = first + 1; k <= last; ++k)
            more += R"J(, {"tag": "Sheet", "attrs": {"Name": "S)J" + std::to_string(k) +
                    R"J(", "SurfaceContentsBox": "0 0 1400 1000", "KVX:SheetID": ")J" +
                    std::to_string(4710 + k) + R"J("}, "children": [)J" + surfaces + "]}";
        const std::string firstName = R"J("Name": "S1")J";
        json.replace(json.find(firstName), firstName.size(),
                     R"J("Name": "S)J" + std::to_string(first) + "\"");
        // After the first sheet's object ends (its children array and the object).
        const std::string tail = surfaces + "]}";
        json.insert(json.find(tail) + tail.size(), more);
        return json;
    };
    const auto runJob = [&](const std::string& json, const std::string& file) {
        MarksReplacer mr;
        EXPECT_EQ(mr.setDynamicMarksXML(vars.c_str()), 0);
        mr.m_tempDir = dir_.path().string();
        mr.setURL2PathCallback(xmrtest::fileUrlToPath, nullptr);
        JDF::JDFDoc doc = xmrtest::loadJob(dir_.path(), json, mr);
        return mr.doMarksReplacingForPreview(doc.GetJDFRoot(), file.c_str(),
                                             MarksReplacer::HighResImages::Kept, 1, 1, nullptr);
    };
    const std::string all = (dir_ / "all.pdf").string();
    ASSERT_EQ(runJob(sheetsJob(1, kSheets), all), 0);
    EXPECT_EQ(costest::qpdfCheck(all), "");

    // One font program and one image, the same objects on every page.
    const std::string probe = sharedStreamsProbe(all);
    EXPECT_NE(probe.find(std::to_string(kSheets - 1) + ": fonts"), std::string::npos) << probe;
    EXPECT_EQ(probe.find(std::to_string(kSheets) + ": fonts"), std::string::npos) << probe;
    EXPECT_NE(probe.find("programs=1 images=1"), std::string::npos) << probe;
    const size_t eol = probe.find('\n');
    ASSERT_NE(eol, std::string::npos) << probe;
    const std::string firstPage = probe.substr(probe.find(':'), eol - probe.find(':'));
    EXPECT_NE(firstPage.find("fonts=[("), std::string::npos) << probe;
    EXPECT_NE(firstPage.find("images=[("), std::string::npos) << probe;
    for (int k = 1; k < kSheets; ++k)
        EXPECT_NE(probe.find(std::to_string(k) + firstPage + "\n"), std::string::npos)
            << k << "\n"
            << probe;
    const fptest::RunResult fonts = fptest::runProgram({"pdffonts", all});
    EXPECT_NE(fonts.out.find("DejaVuSans"), std::string::npos) << fonts.out;

    std::uintmax_t aloneSize = 0;
    for (int k = 1; k <= kSheets; ++k) {
        SCOPED_TRACE("sheet S" + std::to_string(k));
        const std::string page = std::to_string(k);
        const fptest::RunResult text =
            fptest::runProgram({"pdftotext", "-f", page, "-l", page, all, "-"});
        EXPECT_NE(text.out.find("Sheet S" + page), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("Folioprep marks 0123456789"), std::string::npos) << text.out;
        for (int other = 1; other <= kSheets; ++other)
            if (other != k)
                EXPECT_EQ(text.out.find("Sheet S" + std::to_string(other)), std::string::npos)
                    << text.out;
        const std::string stem = (dir_ / ("code" + page)).string();
        ASSERT_EQ(fptest::runProgram({"pdftoppm", "-r", "150", "-gray", "-f", page, "-l", page,
                                      "-singlefile", all, stem})
                      .exitCode,
                  0);
        ObjTextStr expected(std::to_string(4710 + k).c_str());
        expected.makeSheetIdCode(3, 7, 0, ObjTextStr::SheetIdFlag::Off,
                                 ObjTextStr::SheetIdDigits::Five,
                                 ObjTextStr::SheetIdVariant::Hashed);
        EXPECT_EQ(fptest::zbar(stem + ".pgm"), expected.bytes);

        // The sheet made alone, with nothing to share, draws the same.
        const std::string alone = (dir_ / ("alone" + page + ".pdf")).string();
        ASSERT_EQ(runJob(sheetsJob(k, k), alone), 0);
        EXPECT_EQ(costest::qpdfCheck(alone), "");
        aloneSize = std::filesystem::file_size(alone);
        const std::string shared = (dir_ / ("shared" + page + ".pgm")).string();
        const std::string single = (dir_ / ("single" + page + ".pgm")).string();
        ASSERT_EQ(fptest::runProgram({"mutool", "draw", "-q", "-r", "50", "-c", "gray", "-o",
                                      shared, all, page})
                      .exitCode,
                  0);
        ASSERT_EQ(fptest::runProgram(
                      {"mutool", "draw", "-q", "-r", "50", "-c", "gray", "-o", single, alone, "1"})
                      .exitCode,
                  0);
        EXPECT_TRUE(fptest::readFile(shared) == fptest::readFile(single));
    }
    // The image and the font program, written once, are most of a sheet.
    EXPECT_LT(std::filesystem::file_size(all), 2 * aloneSize)
        << std::filesystem::file_size(all) << " " << aloneSize;
}

// A mark page's file that is no PDF any more when the sheet is made: the job fails, no sheet file
// is written, and the file error names that file, not the sheet file (which, for a job's marks,
// is a working file in the private folder).
TEST_F(Preview, AFileErrorNamesTheFileItIsAbout) {
    doc_ = xmrtest::loadJob(dir_.path(), job("", surface("Front", objects())), mr_);
    fptest::writeFile(dir_ / "marks.pdf", "not a PDF\n");
    EXPECT_EQ(mr_.doMarksReplacingForPreview(doc_.GetJDFRoot(), out().c_str(),
                                             MarksReplacer::HighResImages::Kept, 1, 1, nullptr),
              5);
    const std::string marks = (dir_ / "marks.pdf").string();
    EXPECT_NE(
        std::find(audits_.ids.begin(), audits_.ids.end(), "KVXCommon.Error.File.Open=" + marks),
        audits_.ids.end());
    for (const std::string& id : audits_.ids)
        EXPECT_EQ(id.find(out()), std::string::npos) << id;
    EXPECT_FALSE(fs::exists(out()));
}

// With an ink mapped by the colour table, each sheet's inks are converted as the sheet is made;
// the colour spaces that conversion makes are equal from sheet to sheet and are written once,
// every sheet naming the same objects, and the plates stay the sheets' own.
TEST_F(Preview, SheetsOfAMappedInkNameTheSameColourSpaces) {
    const fs::path marks = dir_ / "marks.pdf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         marks.string(),
         R"J({"pages":[{"size":[1400,1000],)J"
         R"J("texts":[{"text":"Sheet $[SheetName]","x":40,"y":940}],)J"
         R"J("rects":[{"rect":[0,0,200,200],"ink":"Gold"},)J"
         R"J({"rect":[300,0,500,200],"ink":"C"}]}]})J"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The second square in process colours, which the mapping rewrites into a space of its own.
    const fptest::RunResult cmyk = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
         "p = pdf.pages[0]\n"
         "p.Contents.write(p.Contents.read_bytes().replace(b'/CS2 cs 1 scn', b'0.3 0.7 0 0 k'))\n"
         "pdf.save(sys.argv[1])\n",
         marks.string()});
    ASSERT_EQ(cmyk.exitCode, 0) << cmyk.out;
    const std::string sheets = frontSheets(3);
    // A pool that lists Black and no order: Black is ignored, so every process colour of the
    // marks is split into a space of the inks that stay.
    const std::string color = R"J(, {"tag": "ColorantControl", "attrs": {"ID": "cc"},
        "children": [{"tag": "ColorPool", "children": [
          {"tag": "Color", "attrs": {"Name": "Black", "CMYK": "0 0 0 1"}},
          {"tag": "Color", "attrs": {"Name": "Gold", "CMYK": "0 0.2 1 0"}}]}]})J";
    const std::string link = kColorantLink;
    const std::string json = jobOfSheets(sheets, color, link);
    ASSERT_FALSE(json.empty());
    ASSERT_EQ(run(json), 0);
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    // Per page the objects its spot and DeviceN spaces are; and the file's count of them.
    const fptest::RunResult spaces = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "print(len(pdf.pages), sum(1 for o in pdf.objects if isinstance(o, pikepdf.Array)"
         " and len(o) > 0 and o[0] in ('/DeviceN', '/Separation')))\n"
         "for p in pdf.pages:\n"
         "    cs = p.Resources.get('/ColorSpace', {})\n"
         "    print(' '.join(sorted('%s=%d' % (k, v.objgen[0]) for k, v in cs.items()"
         " if v.is_indirect and v[0] in ('/DeviceN', '/Separation'))))\n",
         out()});
    ASSERT_EQ(spaces.exitCode, 0) << spaces.out;
    std::istringstream lines(spaces.out);
    int pages = 0, inFile = 0;
    lines >> pages >> inFile;
    ASSERT_EQ(pages, 3) << spaces.out;
    std::string first, line;
    std::getline(lines, line);
    std::getline(lines, first);
    EXPECT_FALSE(first.empty()) << spaces.out;
    while (std::getline(lines, line))
        EXPECT_EQ(line, first) << spaces.out;
    EXPECT_EQ(inFile, static_cast<int>(std::count(first.begin(), first.end(), '=')))
        << spaces.out;
    // The plates of the sheets' marks (their names aside) are equal, and not blank.
    std::vector<std::string> plates;
    for (int page = 1; page <= 3; ++page) {
        const fs::path tiffs = dir_ / ("plates" + std::to_string(page));
        const fptest::RunResult gs = separate(tiffs, 36, "s.tif", page);
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, glob, hashlib, numpy\nfrom PIL import Image\n"
             "for f in sorted(glob.glob(sys.argv[1] + '/s(*).tif')):\n"
             "    a = numpy.asarray(Image.open(f).convert('L'))[400:, :300]\n"
             "    print(f.rsplit('/', 1)[1], int((a < 250).sum()),\n"
             "          hashlib.md5(a.tobytes()).hexdigest())\n",
             tiffs.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        plates.push_back(r.out);
    }
    EXPECT_EQ(plates[1], plates[0]);
    EXPECT_EQ(plates[2], plates[0]);
    EXPECT_NE(plates[0].find("s(Cyan).tif 10000 "), std::string::npos) << plates[0];
    EXPECT_NE(plates[0].find("s(Magenta).tif 10000 "), std::string::npos) << plates[0];
}

// The page's writer gives the mark page the four process separations (and overprint states)
// before it writes the filled-in texts; the mark page is then copied to every sheet as it
// stands, with the spaces of its own. No sheet holds a colour space its content never names
// (those the writer entered, the mark page's own that it never painted with, those the colour
// table's mapping left unnamed) nor a direct graphics state the writer entered, with and
// without an ink the colour table maps; the plates are those of the marks' inks.
TEST_F(Preview, SheetsHoldNoSpaceTheMarksWriterEnteredAndTheContentNeverNames) {
    const fs::path marks = dir_ / "marks.pdf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         marks.string(),
         R"J({"pages":[{"size":[1400,1000],"texts":[)J"
         R"J({"text":"Job $[JobName] $[Side]","x":40,"y":960},)J"
         R"J({"text":"Sheet $[SheetName]","x":40,"y":940}],)J"
         R"J("rects":[{"rect":[0,0,200,200],"ink":"Gold"},{"rect":[300,0,500,200],"ink":"Sp"}]}]})J"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The second square painted in process colours: the page keeps the space it no longer names.
    const fptest::RunResult own = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
         "p = pdf.pages[0]\n"
         "p.Contents.write(p.Contents.read_bytes().replace(b'/CS2 cs 1 scn', b'0.3 0.7 0 0 k'))\n"
         "pdf.save(sys.argv[1])\n",
         marks.string()});
    ASSERT_EQ(own.exitCode, 0) << own.out;
    const std::string sheets = frontSheets(2);
    // The plates tiffsep makes of the two sheets: Gold on its own plate, or on Black.
    std::string plain, mapped;
    for (const char* sheet : {"s1", "s2"}) {
        plain += std::string(sheet) + "(Black).tif inked\n" + sheet + "(Cyan).tif inked\n" + sheet +
                 "(Gold).tif inked\n" + sheet + "(Magenta).tif inked\n" + sheet +
                 "(Yellow).tif blank\n";
        mapped += std::string(sheet) + "(Black).tif inked\n" + sheet + "(Cyan).tif inked\n" +
                  sheet + "(Magenta).tif inked\n" + sheet + "(Yellow).tif blank\n";
    }
    const struct {
        const char* name;
        std::string resources, links;
        const std::string& plates;
    } cases[] = {{"plain", "", "", plain}, {"mapped ink", kGoldToBlack, kColorantLink, mapped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = jobOfSheets(sheets, c.resources, c.links);
        ASSERT_FALSE(json.empty());
        ASSERT_EQ(run(json), 0);
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        const fptest::RunResult unnamed = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, pikepdf\n"
             "mark = pikepdf.open(sys.argv[2])\n"
             "states = set(mark.pages[0].Resources.get('/ExtGState', {}).keys())\n"
             "pdf = pikepdf.open(sys.argv[1])\n"
             "for n, p in enumerate(pdf.pages):\n"
             "    named = set()\n"
             "    for operands, op in pikepdf.parse_content_stream(p):\n"
             "        if str(op) in ('cs', 'CS', 'gs') and operands:\n"
             "            named.add(str(operands[0]))\n"
             "    for k, v in p.Resources.get('/ColorSpace', {}).items():\n"
             "        if k not in named:\n"
             "            print(n + 1, '/ColorSpace', k, v[1] if isinstance(v, pikepdf.Array) else '')\n"
             "    for k, v in p.Resources.get('/ExtGState', {}).items():\n"
             "        if not v.is_indirect and k not in named and k not in states:\n"
             "            print(n + 1, '/ExtGState', k)\n"
             "print(len(pdf.pages), 'pages')\n",
             out(), marks.string()});
        ASSERT_EQ(unnamed.exitCode, 0) << unnamed.out;
        EXPECT_EQ(unnamed.out, "2 pages\n");
        const fs::path tiffs = dir_ / (std::string("plates ") + c.name);
        const fptest::RunResult gs = separate(tiffs, 36, "s%d.tif");
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        const fptest::RunResult plates = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, glob, numpy\nfrom PIL import Image\n"
             "for f in sorted(glob.glob(sys.argv[1] + '/s*(*).tif')):\n"
             "    a = numpy.asarray(Image.open(f).convert('L'))\n"
             "    print(f.rsplit('/', 1)[1], 'inked' if (a < 250).any() else 'blank')\n",
             tiffs.string()});
        ASSERT_EQ(plates.exitCode, 0) << plates.out;
        EXPECT_EQ(plates.out, c.plates);
    }
}

// A spot the colour table puts out onto another ink prints on that ink's plate, and so does
// every mark drawn in the target ink itself: a process ink of the pool is otherwise ignored
// until an order names it. Each mark (the filled-in text, a registration square and a cut line
// in All, the colour bar's Gold and Cyan patches) is looked for on each tiffsep plate.
TEST_F(Preview, EachMarkPrintsOnThePlatesItsInkGoesTo) {
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
         (dir_ / "marks.pdf").string(),
         R"J({"pages":[{"size":[1400,1000],)J"
         R"J("texts":[{"text":"Sheet $[SheetName]","x":40,"y":940}],)J"
         R"J("rects":[{"rect":[600,600,700,700],"ink":"All"},{"rect":[0,490,60,500],"ink":"All"},)J"
         R"J({"rect":[100,100,200,200],"ink":"Gold"},{"rect":[300,100,400,200],"ink":"Cyan"}]}]})J"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const auto colour = [](const char* name, const char* cmyk) {
        return std::string(R"J({"tag": "Color", "attrs": {"Name": ")J") + name +
               R"J(", "CMYK": ")J" + cmyk + R"J("}})J";
    };
    const auto table = [&](const std::string& pool, const char* target, const char* order) {
        std::string t = R"J(, {"tag": "ColorantControl", "attrs": {"ID": "cc"},
            "children": [{"tag": "ColorPool", "children": [)J" + pool + "]}";
        if (*order)
            t += R"J(, {"tag": "ColorantOrder", "children": [{"tag": "SeparationSpec",
                "attrs": {"Name": ")J" + std::string(order) + R"J("}}]})J";
        return t + R"J(, {"tag": "ColorantAlias", "attrs": {"ReplacementColorantName": ")J" +
               target + R"J("}, "children": [
                 {"tag": "SeparationSpec", "attrs": {"Name": "Gold"}}]}]})J";
    };
    const std::string gold = colour("Gold", "0 0.2 1 0");
    const struct {
        const char* name;
        std::string resources;
        std::string plates;
    } cases[] = {
        {"spot to Black", table(colour("Black", "0 0 0 1") + "," + gold, "Black", ""),
         "Black: text reg cut gold\nCyan: reg cut cyan\nMagenta: reg cut\nYellow: reg cut\n"},
        {"spot to process", table(colour("Cyan", "1 0 0 0") + "," + gold, "Cyan", ""),
         "Black: text reg cut\nCyan: reg cut gold cyan\nMagenta: reg cut\nYellow: reg cut\n"},
        {"spot to spot",
         table(colour("Silver", "0 0 0 0.3") + "," + gold, "Silver", "Silver"),
         "Black: text reg cut\nCyan: reg cut cyan\nMagenta: reg cut\nSilver: reg cut gold\n"
         "Yellow: reg cut\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = jobOfSheets(frontSheets(1), c.resources, kColorantLink);
        ASSERT_FALSE(json.empty());
        ASSERT_EQ(run(json), 0);
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        const fs::path tiffs = dir_ / (std::string("marks ") + c.name);
        const fptest::RunResult gs = separate(tiffs, 36);
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        // At 36 dpi a point is half a pixel; rows count from the page's top.
        const fptest::RunResult plates = fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys, glob, numpy\nfrom PIL import Image\n"
             "marks = {'text': (22, 33, 20, 100), 'reg': (152, 198, 302, 348),\n"
             "         'cut': (250, 255, 2, 28), 'gold': (402, 448, 52, 98),\n"
             "         'cyan': (402, 448, 152, 198)}\n"
             "for f in sorted(glob.glob(sys.argv[1] + '/s(*).tif')):\n"
             "    a = numpy.asarray(Image.open(f).convert('L')) < 250\n"
             "    inked = [m for m, (r0, r1, c0, c1) in marks.items() if a[r0:r1, c0:c1].any()]\n"
             "    print(f.rsplit('(', 1)[1].split(')')[0] + ':', *inked)\n",
             tiffs.string()});
        ASSERT_EQ(plates.exitCode, 0) << plates.out;
        EXPECT_EQ(plates.out, c.plates);
    }
}
