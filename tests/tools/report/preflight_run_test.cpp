// Whole preflight runs over documents pikepdf and Ghostscript make in the set-up: the report's
// text (pdftotext) lists what pdffonts, pdfimages and qpdf see; the report and the checked
// document carry the status, the stored findings and one PrfID (pikepdf); fix runs change what
// the profile asks and nothing else (qpdf --json, mutool rendering).
#include "tools/report/preflight_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/fp_string_table.h"
#include "graphics/obj_page_graphics.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/hostile_pages.h"
#include "tools/report/support/report_fixture.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;
using namespace reporttest;

namespace {

// Pages described as content streams; page keys after a "|": image=WxH@SCALE (an 8-bit RGB
// image drawn at SCALE points), font (an unembedded Helvetica /F1), trim=x0,y0,x1,y1,
// sep=NAME (a Separation /CS1 over DeviceCMYK), pdfx=VERSION (the document's identification).
const char* const kMakeRunDocument = R"PY(
import sys, zlib, pikepdf
from pikepdf import Name, Dictionary, Array, String
out = sys.argv[1]
pdf = pikepdf.new()
pdfx = None
for page_desc in sys.argv[2:]:
    content, _, keys = page_desc.partition('|')
    page = pdf.add_blank_page(page_size=(400, 400))
    res = Dictionary()
    for kv in keys.split():
        k, v = kv.split('=', 1) if '=' in kv else (kv, '')
        if k == 'image':
            size, scale = v.split('@')
            w, h = (int(x) for x in size.split('x'))
            data = bytes((x * 7 + y * 3) % 256 for y in range(h) for x in range(w * 3))
            img = pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                                  ColorSpace=Name.DeviceRGB, BitsPerComponent=8)
            res.XObject = Dictionary(Im1=img)
            content += ' q %s 0 0 %s 50 50 cm /Im1 Do Q' % (scale, scale)
        elif k == 'font':
            res.Font = Dictionary(F1=Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                                BaseFont=Name.Helvetica,
                                                Encoding=Name.WinAnsiEncoding))
        elif k == 'trim':
            page.obj.TrimBox = Array([float(x) for x in v.split(',')])
        elif k == 'sep':
            fn = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                            C1=Array([0, 1, 0, 0]), N=1)
            res.ColorSpace = Dictionary(CS1=Array([Name.Separation, Name('/' + v),
                                                   Name.DeviceCMYK, fn]))
        elif k == 'pdfx':
            pdfx = v
    page.obj.Resources = res
    page.obj.Contents = pdf.make_stream(content.encode())
info = Dictionary(Creator=String('tests'), Producer=String('pikepdf'))
if pdfx:
    info.GTS_PDFXVersion = String(pdfx)
pdf.trailer.Info = pdf.make_indirect(info)
pdf.save(out)
)PY";

// What pikepdf reads of a run: the report's Informer Status and the PrfID of both documents,
// the checked document's GTS_PDFXVersion and the number of pages with stored findings.
const char* const kReadRun = R"PY(
import sys, pikepdf
checked = pikepdf.open(sys.argv[1])
def prf(pdf):
    try:
        return int(pdf.Root.PieceInfo.KRVS_Tools.Private.PrfID)
    except Exception:
        return 0
print('pdfx', checked.trailer.Info.get('/GTS_PDFXVersion'))
print('stored', sum(1 for p in checked.pages if '/KRVS_Tools' in p.obj and '/Report' in p.obj.KRVS_Tools))
print('notes', sum(1 for p in checked.pages for a in p.obj.get('/Annots', [])
                   if str(a.get('/NM', '')).startswith('KRVS:Rep')))
if len(sys.argv) > 2:
    report = pikepdf.open(sys.argv[2])
    inf = report.pages[0].obj.KRVS_Tools.Informer
    print('status', inf.get('/Status'))
    print('para', '/Para' in inf)
    print('same id', prf(checked) == prf(report) and prf(checked) > 0)
)PY";

fs::path makeRunDocument(const fs::path& file, const std::vector<std::string>& pages) {
    std::vector<std::string> args = {file.string()};
    args.insert(args.end(), pages.begin(), pages.end());
    const auto r = python(kMakeRunDocument, args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return file;
}

std::string readRun(const fs::path& checked, const fs::path* report) {
    std::vector<std::string> args = {checked.string()};
    if (report)
        args.push_back(report->string());
    const auto r = python(kReadRun, args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

PreflightProfile silentProfile() {
    PreflightProfile p;
    for (int g = 0; g < kGroupCount; ++g)
        for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i) {
            p.item(g, i)->severity = 0;
            p.item(g, i)->action = 0;
            p.item(g, i)->truncate(0);
        }
    p.reportFlags = PreflightProfile::kFlagsSummary;
    return p;
}

struct RunOf {
    explicit RunOf(const PreflightProfile& profile) : maker(&profile) {
        costest::bindHost();
        EXPECT_TRUE(maker.loadLanguage(englishTexts().c_str(), 0));
        maker.configFolder = fptest::builtFile("resources");
    }
    CheckItem& check(int group, int index, int severity, int action = 0,
                     std::vector<double> values = {}) {
        CheckItem& c = *maker.profile().item(group, index);
        c.severity = severity;
        c.action = action;
        c.truncate(0);
        if (!values.empty())
            c.setReals(static_cast<int32_t>(values.size()), values.data());
        return c;
    }
    // Runs over the file and saves the checked document (and the report, when asked) beside it.
    bool go(const fs::path& file, const fs::path& savedChecked, const fs::path* reportFile,
            bool fix, AnyAbort* abort = nullptr) {
        doctest::ToolOnFile checked(file, {}, resources);
        std::unique_ptr<NewDoc> report;
        if (reportFile)
            report = std::make_unique<NewDoc>(*reportFile, file.parent_path());
        const bool ok = maker.report(*checked.tool, report ? report->tool.get() : nullptr,
                                     nullptr, abort, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                     fix ? PreflightMaker::FixUps::Applied
                                         : PreflightMaker::FixUps::Off,
                                     nullptr);
        doctest::saveCopy(*checked.tool, savedChecked);
        if (report)
            doctest::saveCopy(*report->tool, *reportFile);
        checkedMessages = doctest::messages(checked.info);
        return ok;
    }
    std::vector<std::string> found() {
        std::vector<std::string> out;
        ReportMessageStore* store = maker.store();
        auto take = [&](ReportMessageList& list) {
            for (int i = 0; i < list.count(); ++i) {
                const ReportMessage& m = list.at(i);
                out.push_back(std::to_string(m.group) + "/" + std::to_string(m.check) + " " +
                              std::to_string(m.severity) + " " + m.text());
            }
        };
        take(store->documentList());
        for (int p = 0; p < store->pageCount(); ++p) {
            take(store->pageList(p));
            take(store->objectList(p));
        }
        return out;
    }
    PreflightMaker maker;
    std::string checkedMessages;
    fs::path resources; // the checked document's resource folder (fonts in its "fonts")
};

std::string joinedLines(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& line : v)
        s += line + "\n";
    return s;
}

} // namespace

TEST(PreflightRun, ReportOfDocumentAndPageChecks) {
    fptest::TempDir dir;
    const fs::path file =
        makeRunDocument(dir / "in.pdf", {"0 0 1 rg 10 10 50 50 re f|pdfx=PDF/X-1a:2003",
                                         "0 1 0 rg 10 10 50 50 re f|trim=10,10,390,390"});
    RunOf run(silentProfile());
    run.check(kGroupPage, Check::PTrimSet, kSevWarning);
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    ASSERT_TRUE(run.go(file, saved, &reportFile, false)) << run.checkedMessages;
    EXPECT_EQ(joinedLines(run.found()), "2/1 3 Trim box is missing\n");
    EXPECT_EQ(costest::qpdfCheck(reportFile), "");
    EXPECT_EQ(doctest::checkAll(saved), "");
    const std::string text = pdfText(reportFile);
    for (const char* piece : {"Overview", "Result", "Trim box is missing", "Media size",
                              "141.11 x 141.11 mm", "Additional Information"})
        EXPECT_TRUE(has(text, piece)) << piece << "\n" << text;
    const std::string back = readRun(saved, &reportFile);
    // Only document and page checks ran: the identification stays, for a run without
    // fix-ups changes no identification.
    EXPECT_TRUE(has(back, "pdfx PDF/X-1a:2003\n")) << back;
    EXPECT_TRUE(has(back, "status Preflight-Warning\n")) << back;
    EXPECT_TRUE(has(back, "para True\n")) << back;
    EXPECT_TRUE(has(back, "same id True\n")) << back;
    EXPECT_TRUE(has(back, "stored 1\n")) << back;
}

namespace {

// pdffonts' rows as "name embedded" (its fixed columns) and pdfimages -list's as "width height x-ppi".
std::string pdffontsRows(const fs::path& file) {
    const auto r = fptest::runProgram({"pdffonts", file.string()});
    std::string rows;
    const std::vector<std::string> all = lines(r.out);
    for (size_t i = 0; i < all.size(); ++i) {
        // Poppler's complaints about direct font objects share the stream.
        if (all[i].rfind("name", 0) == 0 || all[i].rfind("---", 0) == 0 ||
            has(all[i], "Error"))
            continue;
        // A long name pushes the columns right, so the embedding flag is counted from the end
        // (emb sub uni, then the object number and generation, or "[none]" for a direct font),
        // kept three characters wide.
        std::istringstream in(all[i]);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        const size_t idWords = !words.empty() && words.back()[0] == '[' ? 1 : 2;
        if (words.size() >= 5 + idWords) {
            std::string emb = words[words.size() - 3 - idWords];
            emb.resize(3, ' ');
            rows += words[0] + " " + emb + "\n";
        }
    }
    return rows;
}

std::vector<int> pdfimagesPpi(const fs::path& file) {
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::vector<int> ppi;
    const std::vector<std::string> all = lines(r.out);
    for (size_t i = 2; i < all.size(); ++i) {
        int page = 0, num = 0, w = 0, h = 0, comp = 0, bpc = 0, xppi = 0;
        char type[32], color[32], enc[32], interp[32];
        if (std::sscanf(all[i].c_str(), "%d %d %31s %d %d %31s %d %d %31s %31s %*s %*s %d", &page,
                        &num, type, &w, &h, color, &comp, &bpc, enc, interp, &xppi) == 11)
            ppi.push_back(xppi);
    }
    return ppi;
}

const char* const kContentOps = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for i, page in enumerate(pdf.pages):
    for operands, op in pikepdf.parse_content_stream(page):
        if str(op) in ('g', 'k', 'rg', 'G', 'K', 'RG'):
            print(i, ' '.join('%g' % float(x) for x in operands), op)
)PY";

} // namespace

TEST(PreflightRun, ContentFindingsAgreeWithPdffontsAndPdfimages) {
    fptest::TempDir dir;
    const fs::path file = makeRunDocument(
        dir / "content.pdf",
        {"0 0 1 rg 10 10 380 380 re f BT /F1 12 Tf 20 20 Td (Hello) Tj ET|font",
         "|image=20x20@200", "", "/CS1 cs 1 scn 0 0 400 400 re f|sep=Gold"});
    RunOf run(silentProfile());
    run.check(kGroupColor, Check::CDevRGB, kSevWarning);
    run.check(kGroupFont, Check::FEmbed, kSevError);
    run.check(kGroupImage, Check::IColE, kSevWarning);
    run.check(kGroupPage, Check::PEmpty, kSevWarning);
    run.check(kGroupContent, Check::OBleed, kSevWarning);
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    ASSERT_TRUE(run.go(file, saved, &reportFile, false)) << run.checkedMessages;
    const std::string found = joinedLines(run.found());
    // What pdffonts and pdfimages see of the document is what the findings name.
    EXPECT_EQ(pdffontsRows(file), "Helvetica no \n");
    const std::vector<int> ppi = pdfimagesPpi(file);
    ASSERT_EQ(ppi.size(), 1u);
    char lowImage[96];
    std::snprintf(lowImage, sizeof lowImage, "4/1 3 Colour image of %d dpi below 150 dpi\n",
                  ppi[0]);
    EXPECT_TRUE(has(found, "3/0 4 Font Helvetica not embedded\n")) << found;
    EXPECT_TRUE(has(found, lowImage)) << found;
    EXPECT_TRUE(has(found, "5/0 3 Colour space: DeviceRGB")) << found;
    EXPECT_TRUE(has(found, "2/7 3 Page is empty\n")) << found;
    EXPECT_TRUE(has(found, "6/12 3 Bleed is missing\n")) << found;
    // Every page lacks bleed: the page painted edge to edge ends at its trim box, the empty
    // page paints nothing.
    int bleedPages = 0;
    for (int p = 0; p < 4; ++p)
        if (run.maker.store()->objectList(p).find(kGroupContent, Check::OBleed))
            ++bleedPages;
    EXPECT_EQ(bleedPages, 4);
    EXPECT_EQ(costest::qpdfCheck(reportFile), "");
    const std::string text = pdfText(reportFile);
    for (const char* piece : {"Font Helvetica not embedded", "Page is empty", "Gold"})
        EXPECT_TRUE(has(text, piece)) << piece << "\n" << text;
    EXPECT_TRUE(has(readRun(saved, &reportFile), "status Preflight-Error\n"));
}

TEST(PreflightRun, FixRunsChangeWhatTheProfileAsksAndRunsWithoutFixUpsNothing) {
    fptest::TempDir dir;
    const fs::path file =
        makeRunDocument(dir / "fix.pdf", {"0.8 0.8 0.8 0 k 10 10 100 100 re f 0 0 1 rg 200 200 "
                                          "50 50 re f|pdfx=PDF/X-1a:2003"});
    for (bool fix : {false, true}) {
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CGrayCol, kSevWarning, kActChange);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        const fs::path reportFile = dir / (fix ? "fixed-report.pdf" : "kept-report.pdf");
        ASSERT_TRUE(run.go(file, saved, &reportFile, fix)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()),
                  fix ? "5/6 1 Grey built of cyan, magenta and yellow\n"
                      : "5/6 3 Grey built of cyan, magenta and yellow\n");
        EXPECT_EQ(doctest::checkAll(saved), "");
        const auto ops = python(kContentOps, {saved.string()});
        // The CMY gray becomes the gray of the same lightness; the RGB fill stays.
        EXPECT_EQ(ops.out, fix ? "0 0.2 g\n0 0 0 1 rg\n" : "0 0.8 0.8 0.8 0 k\n0 0 0 1 rg\n")
            << fix;
        // The DeviceRGB fill keeps the document from any PDF/X level: a fix run that looked at
        // the content takes the identification away, a run without fix-ups leaves it.
        const std::string back = readRun(saved, &reportFile);
        EXPECT_TRUE(has(back, fix ? "pdfx None\n" : "pdfx PDF/X-1a:2003\n")) << back;
    }
}

namespace {

uint16_t stopAtOnce(void*) {
    return 1;
}

} // namespace

TEST(PreflightRun, AnAbortedRunAndARunWithoutReportStillFinish) {
    fptest::TempDir dir;
    const fs::path file = makeRunDocument(dir / "two.pdf", {"0 0 1 rg 10 10 50 50 re f", ""});
    {
        RunOf run(silentProfile());
        run.check(kGroupPage, Check::PEmpty, kSevWarning);
        AnyAbort abort(stopAtOnce, nullptr);
        const fs::path saved = dir / "aborted.pdf", reportFile = dir / "aborted-report.pdf";
        ASSERT_TRUE(run.go(file, saved, &reportFile, false, &abort)) << run.checkedMessages;
        // The abort comes before the pages: the report has no page findings but is complete.
        EXPECT_EQ(joinedLines(run.found()), "");
        EXPECT_EQ(costest::qpdfCheck(reportFile), "");
        EXPECT_TRUE(has(readRun(saved, &reportFile), "status Preflight-OK\n"));
    }
    {
        RunOf run(silentProfile());
        run.check(kGroupPage, Check::PEmpty, kSevWarning);
        const fs::path saved = dir / "alone.pdf";
        ASSERT_TRUE(run.go(file, saved, nullptr, false)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()), "2/7 3 Page is empty\n");
        // Without a report document nothing is stored, but the pair's number is.
        EXPECT_TRUE(has(readRun(saved, nullptr), "stored 0\n"));
    }
}

namespace {

// A PostScript page with a CMYK fill and a fill in the spot ink "Gold".
const char* const kSpotPage = R"PS(%!PS
<< /PageSize [400 400] >> setpagedevice
0.2 0.4 0.6 0 setcmykcolor 20 20 200 200 rectfill
[/Separation /Gold /DeviceCMYK {dup 0.1 mul exch dup 0.3 mul exch 0.9 mul 0}] setcolorspace
1 setcolor 100 100 200 200 rectfill
showpage
)PS";

// Ghostscript's PDF/X output of the spot page, identified as `version`, with the FOGRA39
// profile the build makes as output intent. Debian's PDFX_def.ps is the template.
fs::path makeGhostscriptPDFX(const fs::path& dir, const std::string& version) {
    const fs::path ps = dir / "spot.ps", def = dir / "pdfx_def.ps";
    fptest::writeFile(ps, kSpotPage);
    std::string text = fptest::readFile("/usr/share/ghostscript/10.00.0/lib/PDFX_def.ps");
    const fs::path profile = fptest::binaryDir() / "resources" / "profiles" / "FOGRA39_coated.icc";
    auto replace = [&](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace("(PDF/X-3:2002)", "(" + version + ")");
    replace("(ISO Coated sb.icc)", "(" + profile.string() + ")");
    fptest::writeFile(def, text);
    const fs::path out = dir / ("gs-" + std::to_string(version.size()) + version.substr(6, 1) +
                                ".pdf");
    const auto r = fptest::runProgram({"gs", "-q", "-dPDFX", "-dBATCH", "-dNOPAUSE", "-dNOSAFER",
                                       "-sDEVICE=pdfwrite", "-sColorConversionStrategy=CMYK",
                                       "-sOutputFile=" + out.string(), def.string(), ps.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// The spot inks Ghostscript's tiffsep separates, by the names of its separation files.
std::vector<std::string> tiffsepSpots(const fs::path& file, const fs::path& dir) {
    const fs::path out = dir / "sep.tif";
    fptest::runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=tiffsep", "-r10",
                        "-sOutputFile=" + out.string(), file.string()});
    std::vector<std::string> spots;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const size_t open = name.find("sep("), close = name.rfind(')');
        if (open == 0 && close != std::string::npos) {
            const std::string ink = name.substr(4, close - 4);
            if (ink != "Cyan" && ink != "Magenta" && ink != "Yellow" && ink != "Black")
                spots.push_back(ink);
        }
    }
    return spots;
}

} // namespace

TEST(PreflightRun, PDFXVersionRequirementsOverGhostscriptPDFX) {
    fptest::TempDir dir;
    struct Case {
        const char* version;
        int required; // 2 PDF/X-1a, 1 PDF/X-3, 4 PDF/X-4
        const char* finding;
    } cases[] = {
        {"PDF/X-1a:2003", 4, ""},
        {"PDF/X-1a:2003", 1, ""},
        {"PDF/X-3:2003", 4, ""},
        {"PDF/X-3:2003", 1, ""},
        {"PDF/X-3:2003", 2, "1/0 4 The document is not PDF/X-1a:2003\n"},
    };
    for (const Case& c : cases) {
        const fs::path file = makeGhostscriptPDFX(dir.path(), c.version);
        RunOf run(silentProfile());
        run.check(kGroupPDFX, Check::XVersion, kSevError).setInts(1, &c.required);
        run.check(kGroupColor, Check::CSpotNumber, kSevInfo, 0, {1});
        const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
        ASSERT_TRUE(run.go(file, saved, &reportFile, false)) << run.checkedMessages;
        std::string found;
        for (const std::string& line : run.found())
            if (line.rfind("1/", 0) == 0)
                found += line + "\n";
        EXPECT_EQ(found, c.finding) << c.version << " against " << c.required;
        // The report lists the version and the spot inks tiffsep separates.
        const std::string text = pdfText(reportFile);
        EXPECT_TRUE(has(text, c.version)) << text;
        const fs::path seps = dir / ("seps-" + std::to_string(&c - cases));
        fs::create_directories(seps);
        const std::vector<std::string> spots = tiffsepSpots(file, seps);
        ASSERT_EQ(spots, std::vector<std::string>{"Gold"});
        for (const std::string& spot : spots)
            EXPECT_TRUE(has(text, spot)) << spot << "\n" << text;
        EXPECT_EQ(costest::qpdfCheck(reportFile), "");
    }
}

TEST(PreflightRun, RecordRunsCheckTheRecordLimitAndFixTheWholeDocument) {
    fptest::TempDir dir;
    // 25 records of one rotated page each that paints nothing, made by the project's record
    // output. (Ghostscript's strict mode refuses empty content streams, so the pages save and
    // restore the state.)
    std::vector<std::string> pages(25, "q Q");
    const fs::path plain = makeRunDocument(dir / "plain.pdf", pages);
    const fs::path file = dir / "records.pdf";
    {
        doctest::ToolOnFile t(plain);
        for (int p = 0; p < 25; ++p)
            ASSERT_TRUE(t.tool->setPageRotate(p, 90));
        ASSERT_TRUE(t.tool->splitIntoRecords(1));
        ASSERT_TRUE(t.tool->writePDFVTMetadata());
        doctest::saveCopy(*t.tool, file);
    }
    EXPECT_EQ(doctest::checkAll(file), "") << "fixture";
    RunOf run(silentProfile());
    run.check(kGroupPage, Check::PRotate, kSevWarning, kActRemove);
    run.check(kGroupPage, Check::PEmpty, kSevWarning);
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    doctest::ToolOnFile checked(file);
    NewDoc report(reportFile, dir.path());
    ASSERT_TRUE(run.maker.report(*checked.tool, report.tool.get(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, 10,
                                 PreflightMaker::FixUps::Applied, nullptr));
    int rotated = 0, empty = 0, fixedRotation = 0;
    for (const std::string& line : run.found()) {
        empty += line == "2/7 3 Page is empty";
        fixedRotation += line == "2/0 1 Page rotation of 90 degrees removed";
    }
    for (int p = 0; p < 25; ++p)
        rotated += checked.tool->getPageRotate(p) != 0;
    // Content checks see the first ten records only; the fix-up reaches every page.
    EXPECT_EQ(empty, 10);
    EXPECT_EQ(fixedRotation, 25);
    EXPECT_EQ(rotated, 0);
    doctest::saveCopy(*checked.tool, saved);
    doctest::saveCopy(*report.tool, reportFile);
    EXPECT_EQ(doctest::checkAll(saved), "");
    EXPECT_EQ(costest::qpdfCheck(reportFile), "");
    EXPECT_TRUE(has(pdfText(reportFile), "Page is empty")) << pdfText(reportFile);
}

namespace {

// ReportLab's page in three unembedded standard fonts and the embedded TrueType DejaVu Sans.
const char* const kReportLabFonts = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
pdfmetrics.registerFont(TTFont('DejaVuSans', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'))
c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
for i, name in enumerate(('Helvetica', 'Times-Roman', 'Courier', 'DejaVuSans')):
    c.setFont(name, 10)
    c.drawString(20, 40 + 30 * i, 'Preflight %s' % name)
c.showPage()
c.save()
)PY";

} // namespace

TEST(PreflightRun, FontsOfTheReportAreThoseOfPdffonts) {
    fptest::TempDir dir;
    const fs::path file = dir / "fonts.pdf";
    const auto made = python(kReportLabFonts, {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    RunOf run(silentProfile());
    run.maker.profile().reportFlags = PreflightProfile::kFlagFonts;
    run.check(kGroupFont, Check::FEmbed, kSevError);
    run.check(kGroupFont, Check::FCourier, kSevWarning);
    run.check(kGroupFont, Check::FTrueType, kSevInfo);
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    ASSERT_TRUE(run.go(file, saved, &reportFile, false)) << run.checkedMessages;
    const std::string found = joinedLines(run.found());
    const std::string text = pdfText(reportFile);
    // Every font pdffonts lists is in the report's font list with its embedding.
    const std::string fonts = pdffontsRows(file);
    int rows = 0;
    for (const std::string& row : lines(fonts)) {
        if (row.empty())
            continue;
        ++rows;
        const std::string name = row.substr(0, row.find(' '));
        const bool embedded = has(row, " yes");
        const std::string shown = name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
        EXPECT_TRUE(has(text, shown)) << shown << "\n" << text;
        if (!embedded) {
            EXPECT_TRUE(has(found, "3/0 4 Font " + shown + " not embedded\n")) << found;
        } else {
            EXPECT_FALSE(has(found, "Font " + shown + " not embedded")) << found;
            EXPECT_TRUE(has(found, "3/10 2 TrueType font " + shown + "\n")) << found;
        }
    }
    EXPECT_EQ(rows, 4) << fonts;
    EXPECT_TRUE(has(text, "Fonts: 4")) << text;
    EXPECT_TRUE(has(text, "not embedded")) << text;
    EXPECT_TRUE(has(text, "embedded subset")) << text;
    EXPECT_TRUE(has(found, "3/1 3 Courier font Courier\n")) << found;
    EXPECT_EQ(costest::qpdfCheck(reportFile), "");
}

namespace {

// A page drawn with an ExtGState holding a transfer function, a type 1 halftone and flatness
// 50 (also set by the content's i operator).
const char* const kStatePage = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
tr = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0]), C1=Array([1]), N=2)
ht = Dictionary(Type=Name.Halftone, HalftoneType=1, Frequency=60, Angle=45,
                SpotFunction=Name.Round)
gs = Dictionary(Type=Name.ExtGState, TR=tr, HT=ht, FL=50)
page.obj.Resources = Dictionary(ExtGState=Dictionary(GS1=gs))
page.obj.Contents = pdf.make_stream(b'/GS1 gs 50 i 0 0 0 0.5 k 10 10 380 380 re f')
pdf.save(sys.argv[1])
)PY";

const char* const kReadStates = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for name, gs in pdf.pages[0].Resources.ExtGState.items():
    print(name, 'TR' if '/TR' in gs else '-', gs.get('/HT', '-') if not isinstance(gs.get('/HT'), pikepdf.Dictionary) else 'HT', float(gs.get('/FL', -1)))
)PY";

} // namespace

TEST(PreflightRun, ResourceFixUpsOfTransfersHalftonesAndFlatness) {
    fptest::TempDir dir;
    const fs::path file = dir / "states.pdf";
    ASSERT_EQ(python(kStatePage, {file.string()}).exitCode, 0);
    EXPECT_EQ(doctest::checkAll(file), "");
    for (bool fix : {false, true}) {
        RunOf run(silentProfile());
        run.check(kGroupContent, Check::OTransfer, kSevError, kActApply);
        run.check(kGroupContent, Check::ONonPDFXHT, kSevWarning, kActRemove);
        run.check(kGroupContent, Check::OFlatness, kSevWarning, kActChange, {1, 10});
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_TRUE(has(found, fix ? "6/2 1 Transfer function\n" : "6/2 4 Transfer function\n"))
            << found;
        EXPECT_TRUE(has(found, fix ? "6/4 1 Flatness 50.0 outside 1.0-10.0\n"
                                   : "6/4 3 Flatness 50.0 outside 1.0-10.0\n"))
            << found;
        EXPECT_TRUE(has(found, fix ? "6/8 1 " : "6/8 3 ")) << found;
        EXPECT_EQ(doctest::checkAll(saved), "");
        const auto states = python(kReadStates, {saved.string()});
        // The fix run leaves no transfer function, the default screen and flatness 10.
        for (const std::string& line : lines(states.out)) {
            if (line.empty())
                continue;
            EXPECT_EQ(line.substr(line.find(' ') + 1), fix ? "- /Default 10.0" : "TR HT 50.0")
                << states.out;
        }
        EXPECT_FALSE(states.out.empty());
    }
}

namespace {

struct AbortAfter {
    int calls = 0;
    int limit = 0;
    static uint16_t ask(void* data) {
        auto* self = static_cast<AbortAfter*>(data);
        return ++self->calls >= self->limit ? 1 : 0;
    }
};

} // namespace

TEST(PreflightRun, FixesThatWereNotAppliedKeepTheirSeverity) {
    fptest::TempDir dir;
    // Bleed: a fill reaching the trim edges gets bleed, a fill in the middle cannot.
    const fs::path bleedFile = makeRunDocument(
        dir / "bleed.pdf", {"0 0 0 1 k 10 10 380 380 re f|trim=10,10,390,390",
                            "0 0 0 1 k 150 150 100 100 re f|trim=10,10,390,390"});
    {
        RunOf run(silentProfile());
        run.check(kGroupContent, Check::OBleed, kSevWarning, kActChange, {8.5, 1});
        const fs::path saved = dir / "bled.pdf";
        ASSERT_TRUE(run.go(bleedFile, saved, nullptr, true)) << run.checkedMessages;
        ReportMessageList& first = run.maker.store()->objectList(0);
        ReportMessageList& second = run.maker.store()->objectList(1);
        EXPECT_GT(first.fixed, 0);
        EXPECT_EQ(second.fixed, 0);
        EXPECT_GT(second.warnings, 0);
        EXPECT_EQ(doctest::checkAll(saved), "");
        // The first page's fill now reaches into the bleed: the MediaBox edge is painted.
        const doctest::Gray gray = doctest::renderGray(saved, 1, 36);
        ASSERT_GT(gray.width, 0);
        EXPECT_LT(gray.pixels[static_cast<size_t>(gray.width) * (gray.height / 2) + 1], 128);
    }
    // Transfer functions to remove: an abort before the document pass leaves them, and their
    // findings. (Applying them happens page by page in the content pass.)
    const fs::path file = dir / "states.pdf";
    ASSERT_EQ(python(kStatePage, {file.string()}).exitCode, 0);
    RunOf run(silentProfile());
    run.check(kGroupContent, Check::OTransfer, kSevError, kActRemove);
    AbortAfter after;
    after.limit = 3; // document checks, the page's geometry, then its content
    AnyAbort abort(AbortAfter::ask, &after);
    const fs::path saved = dir / "aborted.pdf";
    ASSERT_TRUE(run.go(file, saved, nullptr, true, &abort)) << run.checkedMessages;
    EXPECT_EQ(joinedLines(run.found()), "6/2 4 Transfer function\n");
    EXPECT_TRUE(has(python(kReadStates, {saved.string()}).out, " TR ")) << "transfer kept";
}

namespace {

// Four pages: an overprinted Separation Cyan under OPM 0; a fill in Separation All; an
// ICCBased RGB fill without Alternate; an image whose alternate is the printing default.
const char* const kFixPages = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
def page(content, res):
    p = pdf.add_blank_page(page_size=(400, 400))
    p.obj.Resources = res
    p.obj.Contents = pdf.make_stream(content)
fn = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                C1=Array([1, 0, 0, 0]), N=1)
cyan = Array([Name.Separation, Name.Cyan, Name.DeviceCMYK, fn])
gs = Dictionary(Type=Name.ExtGState, op=True, OP=True, OPM=0)
page(b'/GS1 gs /CS1 cs 1 scn 10 10 100 100 re f',
     Dictionary(ExtGState=Dictionary(GS1=gs), ColorSpace=Dictionary(CS1=cyan)))
allfn = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                   C1=Array([1, 1, 1, 1]), N=1)
page(b'/CS1 cs 1 scn 10 10 100 100 re f',
     Dictionary(ColorSpace=Dictionary(CS1=Array([Name.Separation, Name.All, Name.DeviceCMYK,
                                                  allfn]))))
icc = pdf.make_stream(open(sys.argv[2], 'rb').read(), N=3)
page(b'/CS1 cs 1 0 0 scn 10 10 100 100 re f',
     Dictionary(ColorSpace=Dictionary(CS1=Array([Name.ICCBased, icc]))))
def image(w):
    return pdf.make_stream(bytes([128]) * (w * w), Type=Name.XObject, Subtype=Name.Image,
                           Width=w, Height=w, ColorSpace=Name.DeviceGray, BitsPerComponent=8)
main = image(2)
main.Alternates = Array([Dictionary(Image=image(4), DefaultForPrinting=True)])
page(b'q 100 0 0 100 10 10 cm /Im1 Do Q', Dictionary(XObject=Dictionary(Im1=main)))
pdf.save(sys.argv[1])
)PY";

// Per page: the OPM values of the ExtGStates, the fill operators, the ICC Alternate and the
// drawn image's width.
const char* const kReadFixPages = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for i, page in enumerate(pdf.pages):
    res = page.obj.Resources
    opm = sorted(int(g.OPM) for _, g in res.get('/ExtGState', {}).items() if '/OPM' in g)
    ops = [str(op) + ' ' + ' '.join('%g' % float(x) for x in operands)
           for operands, op in pikepdf.parse_content_stream(page)
           if str(op) in ('g', 'k', 'scn', 'sc')]
    alt = [str(cs[1].get('/Alternate')) for _, cs in res.get('/ColorSpace', {}).items()
           if str(cs[0]) == '/ICCBased']
    widths = [int(x.Width) for _, x in res.get('/XObject', {}).items()]
    print(i, opm, ops, alt, widths)
)PY";

} // namespace

// A font named in the profile's list is found in a fix run too, but its text stays text: the
// finding keeps its severity and the font is still in the file.
TEST(PreflightRun, TextOfAListedFontBecomesOutlinesThatDrawAsTheText) {
    // The plug-in's glyph outlines, as it installs them when it loads.
    installPageGraphics();
    struct Uninstall {
        ~Uninstall() { registerPageGraphics(nullptr); }
    } uninstall;
    fptest::TempDir dir;
    const fs::path file = dir / "fonts.pdf";
    const auto made = python(kReportLabFonts, {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const doctest::Gray before = doctest::renderGray(file, 1, 100);
    ASSERT_GT(before.width, 0);
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupFont, Check::FNameIs, kSevWarning, kActChange).setText("DejaVu");
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_EQ(found, std::string(fix ? "3/18 1" : "3/18 3") +
                             " Font DejaVuSans matches the list DejaVu\n");
        EXPECT_EQ(doctest::checkAll(saved), "");
        // pdftotext: the listed font's text is gone as text, the others stay.
        const std::string text = pdfText(saved);
        EXPECT_EQ(has(text, "Preflight DejaVuSans"), !fix) << text;
        EXPECT_TRUE(has(text, "Preflight Helvetica")) << text;
        // mutool draws the outlines where the glyphs were.
        const doctest::Gray after = doctest::renderGray(saved, 1, 100);
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        int dark = 0, moved = 0;
        for (size_t k = 0; k < before.pixels.size(); ++k) {
            dark += before.pixels[k] < 128;
            moved += std::abs(int(before.pixels[k]) - int(after.pixels[k])) > 128;
        }
        EXPECT_GT(dark, 0);
        EXPECT_LT(moved, dark / 20 + 1) << moved << " of " << dark;
    }
}

TEST(PreflightRun, FixUpsOfOverprintModeRegistrationAlternatesAndPrintingImages) {
    fptest::TempDir dir;
    const fs::path file = dir / "fixes.pdf";
    const fs::path srgb = fptest::binaryDir() / "resources" / "profiles" / "sRGB.icc";
    const auto made = python(kFixPages, {file.string(), srgb.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    EXPECT_EQ(doctest::checkAll(file), "");
    const std::string before = python(kReadFixPages, {file.string()}).out;
    for (bool fix : {false, true}) {
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CAll, kSevError, kActChange);
        run.check(kGroupColor, Check::COPAny, kSevInfo);
        run.check(kGroupImage, Check::IPrint, kSevWarning, kActChange);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_TRUE(
            has(found, fix ? "5/5 1 Registration colour All\n" : "5/5 4 Registration colour All\n"))
            << found;
        EXPECT_TRUE(has(found, fix ? "4/14 1 Image whose alternate is the printing default\n"
                                   : "4/14 3 Image whose alternate is the printing default\n"))
            << found;
        // The first page's overprint does not carry over to the pages after it.
        EXPECT_EQ(
            std::count(found.begin(), found.end(), '\n') -
                static_cast<long>(has(found, "5/17 2 Overprint in Colour space: Separation\n")),
            2)
            << found;
        EXPECT_FALSE(has(found, "ICC-based")) << found;
        EXPECT_EQ(doctest::checkAll(saved), "") << fix;
        const std::string after = python(kReadFixPages, {saved.string()}).out;
        if (!fix) {
            EXPECT_EQ(after, before);
            continue;
        }
        const std::vector<std::string> rows = lines(after);
        ASSERT_GE(rows.size(), 4u) << after;
        EXPECT_TRUE(has(rows[0], ", 1]")) << "overprint mode 1 for the Cyan tint: " << after;
        // All became the black plate's gray 0: the initial colour, which needs no operator.
        EXPECT_EQ(rows[1], "1 [] [] [] []") << after;
        EXPECT_TRUE(has(rows[2], "['/DeviceRGB']")) << "an alternate for the ICC space: " << after;
        EXPECT_TRUE(has(rows[3], "[4]")) << "the printing alternate is drawn: " << after;
    }
}

TEST(PreflightRun, DamagedContentEndsTheRunWithAMessage) {
    fptest::TempDir dir;
    // The second page's inline image ends before its data does.
    const fs::path file = makeRunDocument(
        dir / "damaged.pdf",
        {"0 0 1 rg 10 10 50 50 re f", "q 10 0 0 10 20 20 cm BI /W 40 /H 40 /CS /G /BPC 8 ID abc"});
    RunOf run(silentProfile());
    run.check(kGroupPage, Check::PEmpty, kSevWarning);
    run.check(kGroupContent, Check::ONumBytes, kSevInfo, 0, {0.000001});
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    EXPECT_FALSE(run.go(file, saved, &reportFile, false));
    // The page's walk names the page as every run that reads content does, before any check:
    // nothing is found, and the failed run stores nothing in the checked document.
    EXPECT_TRUE(has(run.checkedMessages, "2 200 page 2: ")) << run.checkedMessages;
    EXPECT_EQ(joinedLines(run.found()), "");
    EXPECT_TRUE(has(readRun(saved, nullptr), "stored 0\n"));
}

TEST(PreflightRun, LoadingTheLanguageKeepsTheProcessLocale) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    PreflightProfile profile = silentProfile();
    PreflightMaker maker(&profile);
    EXPECT_TRUE(maker.loadLanguage(englishTexts().c_str(), 0));
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    EXPECT_EQ(maker.text("IDS_PDFR_OVERVIEW"), "Overview");
    EXPECT_FALSE(maker.loadLanguage((fptest::TempDir().path() / "missing").c_str(), 0));
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

namespace {

// The document as pikepdf sees it, without the tool's own data: the catalogue's and the pages'
// entries but PieceInfo and KRVS_Tools, annotations but the "KRVS:" notes, resources, content
// bytes and the Info entries.
const char* const kDocumentWithoutToolData = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def show(o, depth=0):
    if depth > 6:
        return '...'
    if isinstance(o, pikepdf.Dictionary):
        return '{' + ', '.join(k + ': ' + show(v, depth + 1) for k, v in sorted(o.items())
                               if k not in ('/PieceInfo', '/KRVS_Tools', '/Parent', '/P', '/Length')) + '}'
    if isinstance(o, pikepdf.Array):
        return '[' + ', '.join(show(v, depth + 1) for v in o) + ']'
    if isinstance(o, pikepdf.Stream):
        return 'stream ' + show(o.stream_dict, depth + 1) + ' ' + o.read_bytes().hex()[:200]
    return str(o)
print('info', show(pdf.trailer.get('/Info', pikepdf.Dictionary())))
print('root', show(pikepdf.Dictionary({k: v for k, v in pdf.Root.items()
                                       if k not in ('/Pages', '/PieceInfo')})))
for i, page in enumerate(pdf.pages):
    o = page.obj
    annots = [a for a in o.get('/Annots', []) if not str(a.get('/NM', '')).startswith('KRVS:')]
    d = pikepdf.Dictionary({k: v for k, v in o.items() if k != '/Annots'})
    print(i, show(d), [show(a) for a in annots])
)PY";

} // namespace

TEST(PreflightRun, ARunWithoutFixUpsChangesOnlyTheToolsOwnData) {
    fptest::TempDir dir;
    // Every kind of finding a fix run would repair: rotation, missing trim, RGB, a CMY gray,
    // transfer functions and halftones, an annotation that prints, a PDF/X identification.
    const fs::path file = makeRunDocument(
        dir / "all.pdf", {"0 0 1 rg 10 10 50 50 re f 0.8 0.8 0.8 0 k 70 70 50 50 re f|pdfx=PDF/X-1a:2003",
                          "0 0 0 1 k 150 150 100 100 re f|trim=10,10,390,390"});
    {
        doctest::ToolOnFile t(file);
        ASSERT_TRUE(t.tool->setPageRotate(0, 90));
        const double rect[4] = {20, 20, 60, 60};
        const double color[3] = {1, 0, 0};
        ASSERT_TRUE(t.tool->addNote(1, "note", "Reviewer", "look", 4, color, rect));
        doctest::saveCopy(*t.tool, dir / "start.pdf");
    }
    const fs::path start = dir / "start.pdf";
    const auto before = python(kDocumentWithoutToolData, {start.string()});
    ASSERT_EQ(before.exitCode, 0) << before.out;
    RunOf run(silentProfile());
    run.check(kGroupPage, Check::PRotate, kSevWarning, kActRemove);
    run.check(kGroupPage, Check::PTrimSet, kSevWarning, kActApply, {10, 10, 10, 10});
    run.check(kGroupColor, Check::CDevRGB, kSevError);
    run.check(kGroupColor, Check::CGrayCol, kSevWarning, kActChange);
    run.check(kGroupContent, Check::OAnnot, kSevWarning, kActRemove);
    run.check(kGroupContent, Check::OBleed, kSevWarning, kActChange);
    run.check(kGroupPDFX, Check::XTrapped, kSevWarning, kActApply);
    run.maker.profile().maxAnnots = 10;
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    ASSERT_TRUE(run.go(start, saved, &reportFile, false)) << run.checkedMessages;
    EXPECT_GE(run.found().size(), 6u) << joinedLines(run.found());
    const auto after = python(kDocumentWithoutToolData, {saved.string()});
    EXPECT_EQ(after.out, before.out);
    const std::string back = readRun(saved, &reportFile);
    // The tool's own data is there: findings, notes and the pair's number.
    EXPECT_TRUE(has(back, "same id True\n")) << back;
    EXPECT_FALSE(has(back, "notes 0\n")) << back;
    EXPECT_EQ(doctest::checkAll(saved), "");
}

TEST(PreflightRun, RichBlacksAndTheColoursOfText) {
    fptest::TempDir dir;
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::string> findings;
    } cases[] = {
        {"rich black", "0.7 0.6 0.6 0.95 k 10 10 100 100 re f",
         {"5/29 3 Rich black  -  70.0 60.0 60.0 95.0"}},
        {"black at 100 % is no rich black", "0.7 0.6 0.6 1 k 10 10 100 100 re f", {}},
        {"text on two separations",
         "0.5 0.5 0 0 k BT /F1 10 Tf 20 20 Td (Two) Tj ET|font",
         {"3/5 4 Text in Helvetica of 10.0 pt on 2 separations"}},
        {"small black text knocking out beside cyan",
         "1 0 0 0 k 200 200 50 50 re f 0 0 0 1 k BT /F1 8 Tf 20 20 Td (Black) Tj ET|font",
         {"3/6 3 Black text in Helvetica of 8.0 pt knocks out"}},
        {"black text alone", "0 0 0 1 k BT /F1 8 Tf 20 20 Td (Black) Tj ET|font", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = makeRunDocument(dir / ("text" + std::to_string(n++) + ".pdf"),
                                              {c.page});
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CCMYKBlk, kSevWarning);
        run.check(kGroupFont, Check::FNSeps, kSevError).setInts(1, std::vector<int32_t>{1}.data());
        run.check(kGroupFont, Check::FBlackKO, kSevWarning, 0, {12});
        ASSERT_TRUE(run.go(file, dir / "saved.pdf", nullptr, false)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()), joinedLines(c.findings)) << c.what;
    }
}

TEST(PreflightRun, SmoothnessOfShadingsIsBroughtIntoTheRange) {
    fptest::TempDir dir;
    const fs::path file = dir / "shading.pdf";
    const auto made = python(R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
sh = Dictionary(ShadingType=2, ColorSpace=Name.DeviceGray, Coords=Array([0, 0, 400, 0]),
                Function=Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0]),
                                    C1=Array([1]), N=1))
page.obj.Resources = Dictionary(Shading=Dictionary(Sh1=sh),
                                ExtGState=Dictionary(GS1=Dictionary(Type=Name.ExtGState, SM=0.5)))
page.obj.Contents = pdf.make_stream(b'/GS1 gs /Sh1 sh')
pdf.save(sys.argv[1])
)PY",
                             {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (bool fix : {false, true}) {
        RunOf run(silentProfile());
        run.check(kGroupContent, Check::OSmoothness, kSevWarning, kActChange, {0.01, 0.1});
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()),
                  std::string(fix ? "6/5 1" : "6/5 3") + " Smoothness 50.0% outside 1.0-10.0%\n");
        const auto sm = python(R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(round(float(pdf.pages[0].Resources.ExtGState.GS1.SM), 4))
)PY",
                               {saved.string()});
        EXPECT_EQ(sm.out, fix ? "0.1\n" : "0.5\n");
        EXPECT_EQ(doctest::checkAll(saved), "");
    }
}

namespace {

// The English texts with the overview heading and the comment in another language.
fs::path languageTexts(const fs::path& dir, const char* name, const char* overview,
                       const char* comment) {
    std::string text = fptest::readFile(englishTexts());
    auto replaceLine = [&](const std::string& key, const std::string& value) {
        const size_t at = text.find("\n" + key + "=");
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    };
    replaceLine("IDS_PDFR_OVERVIEW", overview);
    replaceLine("IDS_PDFR_COMMENT", comment);
    const fs::path file = dir / name;
    fptest::writeFile(file, text);
    return file;
}

const char* const kInfoNote = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].obj.get('/Annots', []):
    if str(a.get('/NM', '')) == 'KRVS:Info':
        print(bytes(a.Contents)[:2].hex(), str(a.Contents))
)PY";

// Every embedded CID TrueType font of the file: its name, its CMap, and the characters shown
// in it whose glyph has no outlines: code to CID through poppler-data's copy of the CMap, CID to
// glyph through CIDToGIDMap, the glyph from the embedded program. Read with pikepdf and
// fontTools, not our font code.
const char* const kCIDGlyphs = R"PY(
import glob, io, re, sys, pikepdf
from fontTools.ttLib import TTFont

def cmap_of(name):
    path = glob.glob('/usr/share/poppler/cMap/*/' + name)[0]
    text = open(path, encoding='latin-1').read()
    cids = {}
    for block in re.findall(r'begincidrange(.*?)endcidrange', text, re.S):
        for lo, hi, cid in re.findall(r'<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)', block):
            for c in range(int(lo, 16), int(hi, 16) + 1):
                cids[c] = int(cid) + c - int(lo, 16)
    for block in re.findall(r'begincidchar(.*?)endcidchar', text, re.S):
        for code, cid in re.findall(r'<([0-9a-fA-F]+)>\s*(\d+)', block):
            cids[int(code, 16)] = int(cid)
    return cids

pdf = pikepdf.open(sys.argv[1])
shown = {}
for page in pdf.pages:
    fonts = page.obj.Resources.get('/Font', {})
    current = None
    for operands, op in pikepdf.parse_content_stream(page):
        if str(op) == 'Tf':
            current = fonts.get(str(operands[0]))
        elif str(op) == 'Tj' and current is not None and current.get('/Subtype') == '/Type0':
            b = bytes(operands[0])
            shown.setdefault(current.objgen, (current, set()))[1].update(
                b[k] << 8 | b[k + 1] for k in range(0, len(b) - 1, 2))
for font, codes in shown.values():
    cid = font.DescendantFonts[0]
    if cid.Subtype != '/CIDFontType2' or '/FontFile2' not in cid.FontDescriptor:
        continue
    tt = TTFont(io.BytesIO(cid.FontDescriptor.FontFile2.read_bytes()))
    glyf, order = tt['glyf'], tt.getGlyphOrder()
    m = cid.CIDToGIDMap.read_bytes()
    cids = cmap_of(str(font.Encoding)[1:])
    empty = []
    for c in sorted(codes):
        n = cids.get(c, 0)
        gid = m[2 * n] << 8 | m[2 * n + 1] if 2 * n + 1 < len(m) else 0
        if chr(c).strip() and (gid == 0 or gid >= len(order) or glyf[order[gid]].numberOfContours == 0):
            empty.append('%04X' % c)
    print(str(font.BaseFont), str(font.Encoding) + ' ', len(codes), 'empty:' + ','.join(empty))
)PY";

} // namespace

TEST(PreflightRun, RussianAndCJKReportsEmbedTheirFontsAndWriteTheCommentAsUTF16) {
    fptest::TempDir dir;
    const fs::path file = makeRunDocument(dir / "in.pdf", {"0 0 1 rg 10 10 50 50 re f"});
    struct Case {
        int language;
        const char* texts;
        const char* overview;  // as written in the language file
        const char* shown;     // as pdftotext gives it back (UTF-8)
        const char* comment;
        const char* commentShown;
    } cases[] = {
        {9, "ru.properties", "\\u041E\\u0431\\u0437\\u043E\\u0440", "\xD0\x9E\xD0\xB1\xD0\xB7\xD0\xBE\xD1\x80",
         "\\u041F\\u0440\\u043E\\u0432\\u0435\\u0440\\u0435\\u043D\\u043E %s",
         "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE Folioprep"},
        {5, "ja.properties", "\\u6982\\u8981", "\xE6\xA6\x82\xE8\xA6\x81", "\\u6982\\u8981 %s",
         "\xE6\xA6\x82\xE8\xA6\x81 Folioprep"},
        {6, "zh.properties", "\\u6982\\u89c8", "\xE6\xA6\x82\xE8\xA7\x88", "\\u6982\\u89c8 %s",
         "\xE6\xA6\x82\xE8\xA7\x88 Folioprep"},
        {7, "ko.properties", "\\uac1c\\uc694", "\xEA\xB0\x9C\xEC\x9A\x94", "\\uac1c\\uc694 %s",
         "\xEA\xB0\x9C\xEC\x9A\x94 Folioprep"},
        {0, "en.properties", "Overview", "Overview", "Checked by %s", "Checked by Folioprep"},
    };
    for (const Case& c : cases) {
        const fs::path texts = languageTexts(dir.path(), c.texts, c.overview, c.comment);
        RunOf run(silentProfile());
        ASSERT_TRUE(run.maker.loadLanguage(texts.c_str(), c.language));
        const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
        {
            doctest::ToolOnFile checked(file);
            NewDoc report(reportFile, dir.path());
            ASSERT_TRUE(run.maker.report(*checked.tool, report.tool.get(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                         PreflightMaker::FixUps::Off, nullptr));
            run.maker.addComment(*checked.tool, "Preflight", "Folioprep");
            doctest::saveCopy(*checked.tool, saved);
            doctest::saveCopy(*report.tool, reportFile);
        }
        EXPECT_TRUE(has(pdfText(reportFile), c.shown)) << c.language << "\n" << pdfText(reportFile);
        // The Russian report embeds its installed font, the English one the standard fonts'
        // programs, the CJK ones a subset of an installed face of their language in place of
        // CJKFonts.pdf's named font, with a glyph drawn for every character shown.
        const std::string fonts = pdffontsRows(reportFile);
        EXPECT_FALSE(fonts.empty());
        for (const std::string& row : lines(fonts))
            if (!row.empty()) {
                EXPECT_TRUE(has(row, "yes")) << c.language << ": " << row;
            }
        if (c.language >= 5 && c.language <= 7) {
            const auto glyphs = python(kCIDGlyphs, {reportFile.string()});
            EXPECT_TRUE(has(glyphs.out, "+")) << c.language << ": " << glyphs.out;
            EXPECT_TRUE(has(glyphs.out, "-UCS2-H ")) << glyphs.out;
            for (const std::string& row : lines(glyphs.out))
                if (!row.empty()) {
                    EXPECT_TRUE(row.size() > 6 && row.substr(row.size() - 6) == "empty:")
                        << c.language << ": " << row;
                }
        }
        EXPECT_EQ(costest::qpdfCheck(reportFile), "");
        // Languages of another code page than Windows-1252 write the note as UTF-16BE.
        const auto note = python(kInfoNote, {saved.string()});
        EXPECT_EQ(note.out, std::string(c.language == 0 ? "4368 " : "feff ") + c.commentShown +
                                "\n")
            << c.language;
    }
}

TEST(PreflightRun, ASecondRunReplacesTheNotesAndStoredFindingsReadBackEqual) {
    fptest::TempDir dir;
    const fs::path file = makeRunDocument(
        dir / "notes.pdf", {"0 0 1 rg 10 10 50 50 re f", "0 1 0 rg 10 10 50 50 re f"});
    fs::path input = file;
    std::string firstNotes;
    for (int round = 0; round < 2; ++round) {
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CDevRGB, kSevWarning);
        run.check(kGroupPage, Check::PTrimSet, kSevError);
        run.maker.profile().maxAnnots = 20;
        const fs::path saved = dir / ("round" + std::to_string(round) + ".pdf");
        const fs::path reportFile = dir / ("report" + std::to_string(round) + ".pdf");
        ASSERT_TRUE(run.go(input, saved, &reportFile, false)) << run.checkedMessages;
        const std::string back = readRun(saved, &reportFile);
        const size_t at = back.find("notes ");
        const std::string notes = back.substr(at, back.find('\n', at) - at);
        EXPECT_NE(notes, "notes 0");
        if (round == 0)
            firstNotes = notes;
        else
            EXPECT_EQ(notes, firstNotes) << "the second run's notes replace the first's";
        // The stored findings read back as the run's own.
        doctest::ToolOnFile t(saved);
        ReportMessageStore stored(t.tool->numPages(), 0);
        ASSERT_TRUE(stored.readFromDocument(*t.tool));
        ReportMessageStore* store = run.maker.store();
        ASSERT_EQ(stored.pageCount(), store->pageCount());
        EXPECT_EQ(stored.countMessages(), store->countMessages());
        for (int p = 0; p < store->pageCount(); ++p) {
            ASSERT_EQ(stored.pageList(p).count(), store->pageList(p).count());
            for (int i = 0; i < store->pageList(p).count(); ++i)
                EXPECT_TRUE(stored.pageList(p).at(i).equals(store->pageList(p).at(i)));
            ASSERT_EQ(stored.objectList(p).count(), store->objectList(p).count());
            for (int i = 0; i < store->objectList(p).count(); ++i)
                EXPECT_TRUE(stored.objectList(p).at(i).equals(store->objectList(p).at(i)));
        }
        input = saved;
    }
}

TEST(PreflightRun, TotalDotAreaOfFillsShadingsAndImages) {
    fptest::TempDir dir;
    const char* const kMake = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
kind = sys.argv[2]
page = pdf.add_blank_page(page_size=(400, 400))
if kind == 'fill':
    page.obj.Contents = pdf.make_stream(b'0.9 0.9 0.9 0.9 k 10 10 100 100 re f')
elif kind == 'shading':
    sh = Dictionary(ShadingType=2, ColorSpace=Name.DeviceCMYK, Coords=Array([0, 0, 400, 0]),
                    Function=Dictionary(FunctionType=2, Domain=Array([0, 1]),
                                        C0=Array([1, 1, 1, 1]), C1=Array([0, 0, 0, 0]), N=1))
    page.obj.Resources = Dictionary(Shading=Dictionary(Sh1=sh))
    page.obj.Contents = pdf.make_stream(b'/Sh1 sh')
else:
    img = pdf.make_stream(bytes([255]) * 64, Type=Name.XObject, Subtype=Name.Image, Width=4,
                          Height=4, ColorSpace=Name.DeviceCMYK, BitsPerComponent=8)
    page.obj.Resources = Dictionary(XObject=Dictionary(Im1=img))
    page.obj.Contents = pdf.make_stream(b'q 100 0 0 100 10 10 cm /Im1 Do Q')
pdf.save(sys.argv[1])
)PY";
    struct Case {
        const char* kind;
        double pixels; // value 1 of the check: pixels that may exceed the limit
        const char* finding;
    } cases[] = {
        {"fill", 1, "5/7 3 Total dot area of 360% above 300%\n"},
        {"shading", 1, "5/7 3 Total dot area of 400% above 300%\n"},
        {"image", 1, "5/7 3 Total dot area of 400% above 300%\n"},
        {"image", 100, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / ("dots" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(python(kMake, {file.string(), c.kind}).exitCode, 0);
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CDotArea, kSevWarning, 0, {3.0, c.pixels});
        ASSERT_TRUE(run.go(file, dir / "saved.pdf", nullptr, false)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()), c.finding) << c.kind << " " << c.pixels;
    }
}

TEST(PreflightRun, FontEncodingsStemWidthsAndCharactersOfWidthZero) {
    fptest::TempDir dir;
    const char* const kMake = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
kind = sys.argv[2]
page = pdf.add_blank_page(page_size=(400, 400))
font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
size = 10
if kind == 'winansi':
    font.Encoding = Name.WinAnsiEncoding
elif kind == 'symbol':
    font.BaseFont = Name.Symbol
    font.Encoding = Name.WinAnsiEncoding
    font.FontDescriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name.Symbol, Flags=4,
                                     StemV=85, FontBBox=Array([0, 0, 1000, 1000]), ItalicAngle=0,
                                     Ascent=700, Descent=-200, CapHeight=700)
elif kind == 'thin':
    font.Encoding = Name.WinAnsiEncoding
    font.FontDescriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name.Helvetica, Flags=32,
                                     StemV=10, FontBBox=Array([0, 0, 1000, 1000]), ItalicAngle=0,
                                     Ascent=700, Descent=-200, CapHeight=700)
    size = 2
elif kind in ('widths', 'zerowidth'):
    # Widths of its own: 500 for every code, 0 for "e" in the zero case.
    font.Encoding = Name.WinAnsiEncoding
    font.FirstChar, font.LastChar = 32, 126
    font.Widths = Array([0 if kind == 'zerowidth' and c == ord('e') else 500
                         for c in range(32, 127)])
page.obj.Resources = Dictionary(Font=Dictionary(F1=font))
page.obj.Contents = pdf.make_stream(b'BT /F1 %d Tf 20 20 Td (Text) Tj ET' % size)
pdf.save(sys.argv[1])
)PY";
    struct Case {
        const char* kind;
        const char* finding;
    } cases[] = {
        {"none", "3/2 3 Font Helvetica without a recommended encoding\n"},
        {"winansi", ""},
        {"symbol", "3/2 3 Symbolic font Symbol with a text encoding\n"},
        {"thin", "3/22 3 Font Helvetica with stem width "},
        {"widths", ""},
        {"zerowidth", "3/14 3 Font Helvetica shows a character of width 0\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / ("font" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(python(kMake, {file.string(), c.kind}).exitCode, 0);
        RunOf run(silentProfile());
        run.check(kGroupFont, Check::FEncode, kSevWarning);
        run.check(kGroupFont, Check::FStemW, kSevWarning);
        run.check(kGroupFont, Check::FWidthZero, kSevWarning);
        ASSERT_TRUE(run.go(file, dir / "saved.pdf", nullptr, false)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        if (*c.finding)
            EXPECT_EQ(found.rfind(c.finding, 0), 0u) << c.kind << ": " << found;
        else
            EXPECT_EQ(found, "") << c.kind;
    }
}

namespace {

// A page with two 8-bit RGB images whose data libtiff compressed as LZW (the strip of a TIFF
// that Pillow wrote): Im1 plain, Im2 with the TIFF horizontal predictor in its DecodeParms.
// qpdf decodes both to the samples, or the script fails.
const char* const kMakeLZWPage = R"PY(
import io, sys, pikepdf
from pikepdf import Name, Dictionary
from PIL import Image, TiffImagePlugin
w, h = 40, 30
data = bytes((x * 7 + y * 3) % 256 for y in range(h) for x in range(w * 3))
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
xobjects = Dictionary()
for name, predictor in (('Im1', 1), ('Im2', 2)):
    info = TiffImagePlugin.ImageFileDirectory_v2()
    info[278] = h
    if predictor == 2:
        info[317] = 2
    buf = io.BytesIO()
    Image.frombytes('RGB', (w, h), data).save(buf, 'TIFF', compression='tiff_lzw', tiffinfo=info)
    tiff = Image.open(io.BytesIO(buf.getvalue()))
    start, count = tiff.tag_v2[273][0], tiff.tag_v2[279][0]
    img = pdf.make_stream(buf.getvalue()[start:start + count], Type=Name.XObject,
                          Subtype=Name.Image, Width=w, Height=h, ColorSpace=Name.DeviceRGB,
                          BitsPerComponent=8, Filter=Name.LZWDecode)
    if predictor == 2:
        img.DecodeParms = Dictionary(Predictor=2, Colors=3, BitsPerComponent=8, Columns=w)
    assert img.read_bytes() == data
    xobjects[Name('/' + name)] = img
page.obj.Resources = Dictionary(XObject=xobjects)
page.obj.Contents = pdf.make_stream(b'q 100 0 0 80 20 20 cm /Im1 Do Q q 100 0 0 80 200 20 cm /Im2 Do Q')
# qpdf would decode LZW and write Flate by default.
pdf.save(sys.argv[1], compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none)
)PY";

// Per image of the first page: its filter, whether it still has DecodeParms and whether qpdf
// decodes it to the samples the page was made with.
const char* const kReadLZWPage = R"PY(
import sys, pikepdf
w, h = 40, 30
data = bytes((x * 7 + y * 3) % 256 for y in range(h) for x in range(w * 3))
pdf = pikepdf.open(sys.argv[1])
for name, img in sorted(pdf.pages[0].obj.Resources.XObject.items()):
    print(name, img.get('/Filter'), '/DecodeParms' in img, img.read_bytes() == data)
)PY";

} // namespace

TEST(PreflightRun, LZWImagesAreReportedAndRewrittenAsFlateWithTheirSamples) {
    fptest::TempDir dir;
    const fs::path file = dir / "lzw.pdf";
    const auto made = python(kMakeLZWPage, {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const std::string finding =
        std::to_string(kGroupPDFX) + "/" + std::to_string(Check::XFilter) + " ";
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupPDFX, Check::XFilter, kSevError, kActChange);
        // Filters are looked at on the content walk, which an image check asks for.
        run.check(kGroupImage, Check::IJpeg, kSevInfo);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_TRUE(has(found, finding + std::to_string(fix ? kSevFixed : kSevError) +
                                   " Stream filter not allowed in PDF/X"))
            << found;
        EXPECT_EQ(doctest::checkAll(saved), "");
        const auto read = python(kReadLZWPage, {saved.string()});
        ASSERT_EQ(read.exitCode, 0) << read.out;
        EXPECT_EQ(read.out, fix ? "/Im1 /FlateDecode False True\n/Im2 /FlateDecode False True\n"
                                : "/Im1 /LZWDecode False True\n/Im2 /LZWDecode True True\n");
    }
}

TEST(PreflightRun, FontsTheFixEmbedsAreReportedFixedAndLoseTheRunsMark) {
    fptest::TempDir dir;
    const char* const kMake = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name('/NimbusRoman-Regular'),
                  Encoding=Name.WinAnsiEncoding, FirstChar=32, LastChar=126,
                  Widths=Array([500] * 95),
                  FontDescriptor=Dictionary(Type=Name.FontDescriptor,
                                            FontName=Name('/NimbusRoman-Regular'), Flags=32,
                                            FontBBox=Array([-200, -250, 1000, 900]),
                                            ItalicAngle=0, Ascent=700, Descent=-200,
                                            CapHeight=700, StemV=80))
page.obj.Resources = Dictionary(Font=Dictionary(F1=font))
page.obj.Contents = pdf.make_stream(b'BT /F1 12 Tf 20 20 Td (Embedded by the run) Tj ET')
pdf.save(sys.argv[1])
)PY";
    const char* const kReadMark = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
desc = pdf.pages[0].Resources.Font.F1.get('/FontDescriptor', {})
print('/FontFile' in desc or '/FontFile3' in desc, desc.get('/KRVSEmbed'))
)PY";
    // The run's font folder (the system's font stands in for what it lacks).
    fs::create_directories(dir / "fonts");
    const fs::path file = dir / "unembedded.pdf";
    ASSERT_EQ(python(kMake, {file.string()}).exitCode, 0);
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupFont, Check::FEmbed, kSevError, kActChange);
        run.resources = dir.path();
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()),
                  std::string(fix ? "3/0 1" : "3/0 4") + " Font NimbusRoman-Regular not embedded\n")
            << run.checkedMessages;
        EXPECT_EQ(doctest::checkAll(saved), "");
        const std::string rows = pdffontsRows(saved);
        EXPECT_TRUE(has(rows, fix ? " yes" : " no")) << rows;
        const auto mark = python(kReadMark, {saved.string()});
        EXPECT_EQ(mark.out, fix ? "True False\n" : "False None\n");
    }
}

TEST(PreflightRun, ImagesAndShadingsInAllTakeTheBlackPlate) {
    fptest::TempDir dir;
    // An image and an axial shading, both in a Separation "All" over CMYK.
    const char* const kMake = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
tint = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                  C1=Array([1, 1, 1, 1]), N=1)
all_space = pdf.make_indirect(Array([Name.Separation, Name.All, Name.DeviceCMYK, tint]))
img = pdf.make_stream(bytes(range(0, 256, 16)) * 16, Type=Name.XObject, Subtype=Name.Image,
                      Width=16, Height=16, ColorSpace=all_space, BitsPerComponent=8)
sh = Dictionary(ShadingType=2, ColorSpace=all_space, Coords=Array([200, 0, 380, 0]),
                Function=Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0.2]),
                                    C1=Array([1]), N=1))
page.obj.Resources = Dictionary(XObject=Dictionary(Im1=img), Shading=Dictionary(Sh1=sh))
page.obj.Contents = pdf.make_stream(
    b'q 150 0 0 150 20 20 cm /Im1 Do Q q 200 20 180 150 re W n /Sh1 sh Q')
pdf.save(sys.argv[1])
)PY";
    const fs::path file = dir / "all.pdf";
    ASSERT_EQ(python(kMake, {file.string()}).exitCode, 0);
    auto inked = [](const std::vector<unsigned char>& plate) {
        return std::count_if(plate.begin(), plate.end(), [](unsigned char v) { return v < 200; });
    };
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupColor, Check::CAll, kSevWarning, kActChange);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string line =
            fix ? "5/5 1 Registration colour All\n" : "5/5 3 Registration colour All\n";
        // One finding for both objects: the page's list keeps equal messages once.
        EXPECT_EQ(joinedLines(run.found()), line);
        EXPECT_EQ(doctest::checkAll(saved), "");
        // Ghostscript's plates: "All" inks every plate; the black plate's space only black.
        const auto plates = doctest::readTiffsepPlates(saved, dir.path());
        ASSERT_EQ(plates.size(), 1u);
        const doctest::SepPlates& p = plates[0];
        ASSERT_TRUE(p.count("Cyan") && p.count("Black"));
        EXPECT_GT(inked(p.at("Black")), 0);
        if (fix)
            EXPECT_EQ(inked(p.at("Cyan")) + inked(p.at("Magenta")) + inked(p.at("Yellow")), 0);
        else
            EXPECT_EQ(inked(p.at("Cyan")), inked(p.at("Black")));
    }
}

TEST(PreflightRun, GlyphsEmbeddingPermissionAndSharedSubsetTagsOfEmbeddedFonts) {
    fptest::TempDir dir;
    // Three embedded TrueType fonts from fonts-dejavu-core: two subsets under one tag, the
    // first cut by fontTools to "Tet" while the page shows "Text" (no glyph for "x"), and a
    // bold one whose OS/2 table fontTools set to "restricted licence embedding".
    const char* const kMake = R"PY(
import io, sys, pikepdf
from pikepdf import Name, Dictionary, Array
from fontTools.ttLib import TTFont
from fontTools import subset
dejavu = '/usr/share/fonts/truetype/dejavu/'
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
def font(base, program):
    desc = Dictionary(Type=Name.FontDescriptor, FontName=Name('/' + base), Flags=32,
                      FontBBox=Array([-1000, -400, 2000, 1200]), ItalicAngle=0, Ascent=900,
                      Descent=-250, CapHeight=700, StemV=80,
                      FontFile2=pdf.make_stream(program))
    return Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name('/' + base),
                      Encoding=Name.WinAnsiEncoding, FirstChar=32, LastChar=127,
                      Widths=Array([600] * 96), FontDescriptor=desc)
def program(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()
cut = TTFont(dejavu + 'DejaVuSans.ttf')
options = subset.Options()
options.notdef_outline = True
subsetter = subset.Subsetter(options)
subsetter.populate(text='Tet')
subsetter.subset(cut)
restricted = TTFont(dejavu + 'DejaVuSans-Bold.ttf')
restricted['OS/2'].fsType = 2
fonts = Dictionary(F1=font('ABCDEF+DejaVuSans', program(cut)),
                   F2=font('ABCDEF+DejaVuSerif', open(dejavu + 'DejaVuSerif.ttf', 'rb').read()),
                   F3=font('Restricted', program(restricted)))
page.obj.Resources = Dictionary(Font=fonts)
page.obj.Contents = pdf.make_stream(b'BT /F1 12 Tf 20 300 Td (Text) Tj /F2 12 Tf 0 -40 Td '
                                    b'(Serif) Tj /F3 12 Tf 0 -40 Td (Bold) Tj ET')
pdf.save(sys.argv[1])
)PY";
    const char* const kReadTags = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for name, font in sorted(pdf.pages[0].Resources.Font.items()):
    print(name, str(font.BaseFont), str(font.FontDescriptor.FontName))
)PY";
    const fs::path file = dir / "glyphs.pdf";
    const auto made = python(kMake, {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupFont, Check::FEmbed, kSevError);
        run.check(kGroupFont, Check::FNotdef, kSevWarning);
        run.check(kGroupFont, Check::FUniqueID, kSevWarning, kActChange);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()),
                  std::string(fix ? "3/3 1" : "3/3 3") +
                      " Fonts DejaVuSans and DejaVuSerif share an identifier\n"
                      "3/15 3 Font DejaVuSans lacks glyphs\n"
                      "3/0 4 Font Restricted may not be embedded\n");
        EXPECT_EQ(doctest::checkAll(saved), "");
        const auto tags = python(kReadTags, {saved.string()});
        ASSERT_EQ(tags.exitCode, 0) << tags.out;
        // The fix gives each subset a tag of its own, in the font and its descriptor.
        EXPECT_EQ(tags.out, fix ? "/F1 /AAAAAA+DejaVuSans /AAAAAA+DejaVuSans\n"
                                  "/F2 /AAAAAB+DejaVuSerif /AAAAAB+DejaVuSerif\n"
                                  "/F3 /Restricted /Restricted\n"
                                : "/F1 /ABCDEF+DejaVuSans /ABCDEF+DejaVuSans\n"
                                  "/F2 /ABCDEF+DejaVuSerif /ABCDEF+DejaVuSerif\n"
                                  "/F3 /Restricted /Restricted\n");
    }
}

TEST(PreflightRun, ObjectsWithinTheCuttingToleranceAreFoundPerSubpath) {
    fptest::TempDir dir;
    // TrimBox 20..380; a 10 pt square whose left edge lies 2 pt inside the trim is at the cut.
    struct Case {
        const char* content;
        bool found;
    } cases[] = {
        {"0 0 1 rg 22 100 10 10 re f", true},
        {"0 0 1 rg 0 0 400 400 re f", false},
        // One path: the page-wide part would hide the square in a box of the whole path.
        {"0 0 1 rg 0 0 400 400 re 22 100 10 10 re f", true},
        {"0 0 1 rg 0 0 400 400 re 60 100 10 10 re f", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = makeRunDocument(dir / ("bleed" + std::to_string(n++) + ".pdf"),
                                              {std::string(c.content) + "|trim=20,20,380,380"});
        RunOf run(silentProfile());
        run.check(kGroupContent, Check::OInBleed, kSevWarning);
        ASSERT_TRUE(run.go(file, dir / "saved.pdf", nullptr, false)) << run.checkedMessages;
        EXPECT_EQ(joinedLines(run.found()),
                  c.found ? "6/14 3 Object lies close to the trim edge\n" : "")
            << c.content;
    }
}

TEST(PreflightRun, IndexedImagesWithAColourKeyMaskAreRebuiltInTheirBaseSpace) {
    fptest::TempDir dir;
    // A red page under an 8-bit Indexed RGB image whose index 0 is keyed out (/Mask [0 0]):
    // stripes of blue and green with the page showing through every third column.
    const char* const kMake = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(200, 200))
w, h = 30, 20
samples = bytes((x % 3) for y in range(h) for x in range(w))
palette = pikepdf.String(bytes([255, 255, 255, 0, 0, 255, 0, 160, 0]))
img = pdf.make_stream(samples, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                      BitsPerComponent=8,
                      ColorSpace=Array([Name.Indexed, Name.DeviceRGB, 2, palette]),
                      Mask=Array([0, 0]))
page.obj.Resources = Dictionary(XObject=Dictionary(Im1=img))
page.obj.Contents = pdf.make_stream(b'1 0 0 rg 0 0 200 200 re f q 180 0 0 120 10 40 cm /Im1 Do Q')
pdf.save(sys.argv[1])
)PY";
    const char* const kRead = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
img = pdf.pages[0].Resources.XObject.Im1
mask = img.get('/Mask')
print(img.ColorSpace if isinstance(img.ColorSpace, pikepdf.Name) else img.ColorSpace[0],
      'stencil' if isinstance(mask, pikepdf.Stream) else 'key')
)PY";
    const fs::path file = dir / "indexed.pdf";
    ASSERT_EQ(python(kMake, {file.string()}).exitCode, 0);
    const doctest::Gray before = doctest::renderGray(file, 1, 72);
    ASSERT_GT(before.width, 0);
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fix" : "report only");
        RunOf run(silentProfile());
        run.check(kGroupImage, Check::IIndex, kSevWarning, kActChange);
        const fs::path saved = dir / (fix ? "fixed.pdf" : "kept.pdf");
        ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_EQ(found.rfind(std::string(fix ? "4/16 1 " : "4/16 3 "), 0), 0u) << found;
        EXPECT_EQ(doctest::checkAll(saved), "");
        const auto read = python(kRead, {saved.string()});
        EXPECT_EQ(read.out, fix ? "/DeviceRGB stencil\n" : "/Indexed key\n");
        // The page looks as before: the keyed samples still show the red page.
        const doctest::Gray after = doctest::renderGray(saved, 1, 72);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        EXPECT_LE(doctest::maxDiff(after.pixels, before.pixels), 8);
    }
}

namespace {

// Four pages of 400 x 400 as pikepdf writes them: a TrimBox equal to the MediaBox; no TrimBox;
// a TrimBox inside the media with an RGB image under a soft mask; overprinted fills of the
// spot inks Varnish, Cutting (over a cyan square each), Gold and of Black at 100 % and 50 %,
// beside a Gold fill that knocks out.
const char* const kMakeFindingsDocument = R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array
pdf = pikepdf.new()
def page(trim=None):
    p = pdf.add_blank_page(page_size=(400, 400))
    if trim:
        p.obj.TrimBox = Array(trim)
    return p
def sep(name, cmyk):
    fn = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([0, 0, 0, 0]),
                    C1=Array(cmyk), N=1)
    return Array([Name.Separation, Name('/' + name), Name.DeviceCMYK, fn])
p1 = page([0, 0, 400, 400])
p1.obj.Contents = pdf.make_stream(b'0 0 1 0 k 10 10 50 50 re f')
p2 = page()
p2.obj.Contents = pdf.make_stream(b'0 0 1 0 k 10 10 50 50 re f')
p3 = page([10, 10, 390, 390])
alpha = pdf.make_stream(bytes(range(0, 256, 16)) * 16, Type=Name.XObject, Subtype=Name.Image,
                        Width=16, Height=16, ColorSpace=Name.DeviceGray, BitsPerComponent=8)
image = pdf.make_stream(bytes([200, 40, 40]) * 256, Type=Name.XObject, Subtype=Name.Image,
                        Width=16, Height=16, ColorSpace=Name.DeviceRGB, BitsPerComponent=8,
                        SMask=alpha)
p3.obj.Resources = Dictionary(XObject=Dictionary(Im1=image))
p3.obj.Contents = pdf.make_stream(b'q 100 0 0 100 50 50 cm /Im1 Do Q')
p4 = page([0, 0, 390, 390])
p4.obj.Resources = Dictionary(
    ColorSpace=Dictionary(S1=sep('Varnish', [0, 0, 0, 0.1]), S2=sep('Cutting', [0, 1, 0, 0]),
                          S3=sep('Gold', [0, 0.2, 0.8, 0.1]), S4=sep('Black', [0, 0, 0, 1])),
    ExtGState=Dictionary(OP=Dictionary(Type=Name.ExtGState, op=True, OP=True, OPM=1),
                         KO=Dictionary(Type=Name.ExtGState, op=False, OP=False)))
p4.obj.Contents = pdf.make_stream(
    b'1 0 0 0 k 20 20 360 360 re f /OP gs '
    b'/S1 cs 1 scn 40 40 100 100 re f /S2 cs 1 scn 200 40 100 100 re f '
    b'/S3 cs 1 scn 40 200 60 60 re f /S4 cs 1 scn 120 200 40 40 re f 0.5 scn 180 200 40 40 re f '
    b'/KO gs /S3 cs 1 scn 280 200 60 60 re f')
pdf.save(sys.argv[1])
)PY";

// The facts the independent tools read: per page (from 1) pikepdf's "trim none|media|inside"
// and pdfimages' soft-masked images ("smask N"), then the inks tiffsep finds printed over the
// cyan square without knocking it out ("overprint NAME"), and those that knock the cyan out.
const char* const kFindingsFacts = R"PY(
import sys, subprocess, os, pikepdf
import numpy as np
from PIL import Image
path, work = sys.argv[1], sys.argv[2]
pdf = pikepdf.open(path)
for i, page in enumerate(pdf.pages):
    o = page.obj
    media = [float(x) for x in o.MediaBox]
    trim = o.get('/TrimBox')
    kind = 'none' if trim is None else (
        'media' if [float(x) for x in trim] == media else 'inside')
    print(i + 1, 'trim', kind)
rows = subprocess.run(['pdfimages', '-list', path], capture_output=True, text=True).stdout
smask = {}
for row in rows.splitlines()[2:]:
    cols = row.split()
    if len(cols) > 2 and cols[2] == 'smask':
        smask[int(cols[0])] = smask.get(int(cols[0]), 0) + 1
for p, n in sorted(smask.items()):
    print(p, 'smask', n)
subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=tiffsep', '-r36',
                '-dFirstPage=4', '-dLastPage=4', '-sOutputFile=' + os.path.join(work, 'p.tif'),
                path], check=True)
def plate(name):
    return np.array(Image.open(os.path.join(work, 'p(%s).tif' % name)).convert('L')) < 128
cyan = plate('Cyan')
scale = 36 / 72
def inside(x0, y0, x1, y1):
    h = cyan.shape[0]
    return (slice(int(h - y1 * scale) + 2, int(h - y0 * scale) - 2),
            slice(int(x0 * scale) + 2, int(x1 * scale) - 2))
for name, box in (('Varnish', (40, 40, 140, 140)), ('Cutting', (200, 40, 300, 140)),
                  ('Gold', (40, 200, 100, 260)), ('Gold', (280, 200, 340, 260))):
    area = inside(*box)
    if plate(name)[area].mean() > 0.9:
        print(4, 'overprint' if cyan[area].mean() > 0.9 else 'knockout', name)
)PY";

} // namespace

// One finding per fact, its text true for the page as pikepdf, pdfimages and tiffsep read it:
// a TrimBox repeating the MediaBox is said as such (and breaks no PDF/X box rule), a missing
// one as missing; an image under a soft mask is transparency; every ink tiffsep shows printed
// over the cyan without knocking it out is named once as overprinting, in its kind's words,
// and full black, which overprints by rule, is not.
TEST(PreflightRun, EachFactIsOneTrueFinding) {
    fptest::TempDir dir;
    const fs::path file = dir / "facts.pdf";
    {
        const auto made = python(kMakeFindingsDocument, {file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.out;
    }
    const auto facts = python(kFindingsFacts, {file.string(), dir.path().string()});
    ASSERT_EQ(facts.exitCode, 0) << facts.out;
    RunOf run(silentProfile());
    run.check(kGroupPage, Check::PTrimSet, kSevWarning);
    run.check(kGroupPage, Check::PPDFXBox, kSevWarning);
    run.check(kGroupContent, Check::OTransp, kSevWarning);
    run.check(kGroupColor, Check::COPSpot, kSevWarning);
    run.check(kGroupColor, Check::COPAny, kSevWarning);
    const fs::path saved = dir / "saved.pdf";
    ASSERT_TRUE(run.go(file, saved, nullptr, false)) << run.checkedMessages;
    // The findings of each page (from 1), page and object lists together.
    std::vector<std::vector<std::string>> pages;
    ReportMessageStore* store = run.maker.store();
    for (int p = 0; p < store->pageCount(); ++p) {
        std::vector<std::string> texts;
        for (ReportMessageList* list : {&store->pageList(p), &store->objectList(p)})
            for (int i = 0; i < list->count(); ++i)
                texts.push_back(list->at(i).text());
        pages.push_back(texts);
    }
    ASSERT_EQ(pages.size(), 4u);
    auto count = [&](int page, const std::string& text) {
        const auto& t = pages[size_t(page - 1)];
        return int(std::count(t.begin(), t.end(), text));
    };
    auto countHaving = [&](int page, const std::string& piece) {
        const auto& t = pages[size_t(page - 1)];
        return int(std::count_if(t.begin(), t.end(), [&](const std::string& s) {
            return s.find(piece) != std::string::npos;
        }));
    };
    std::istringstream lines(facts.out);
    int overprinted = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        int page = 0;
        std::string what, value;
        words >> page >> what >> value;
        ASSERT_GE(page, 1);
        ASSERT_LE(page, 4);
        if (what == "trim") {
            EXPECT_EQ(count(page, "Trim box is missing"), value == "none" ? 1 : 0);
            EXPECT_EQ(count(page, "Trim box equals the media box"), value == "media" ? 1 : 0);
            // The PDF/X rule wants a TrimBox or an ArtBox, whatever it trims.
            EXPECT_EQ(count(page, "Page boxes are not PDF/X compliant"), value == "none" ? 1 : 0);
        } else if (what == "smask") {
            EXPECT_EQ(count(page, "Transparency"), std::stoi(value));
        } else if (what == "overprint") {
            ++overprinted;
            const std::string words =
                value == "Varnish" ? "Transparent spot colour Varnish set to overprint"
                                   : "Spot colour " + value + " set to overprint";
            EXPECT_EQ(count(page, words), 1) << joinedLines(pages[3]);
            EXPECT_EQ(countHaving(page, value), 1) << joinedLines(pages[3]);
        } else if (what == "knockout") {
            // The fill that knocks out adds no overprint finding of its ink.
            EXPECT_LE(count(page, "Spot colour " + value + " set to overprint"), 1);
        }
    }
    EXPECT_EQ(overprinted, 3) << facts.out;
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(countHaving(page, "Transparency"), page == 3 ? 1 : 0);
    // Black at 50 % is named; full black, which overprints by rule, is not; no fill is told
    // twice through the general overprint check.
    EXPECT_EQ(count(4, "Process ink Black set to overprint"), 1) << joinedLines(pages[3]);
    EXPECT_EQ(countHaving(4, "Overprint in"), 0) << joinedLines(pages[3]);
}

// The hostile and damaged files of tests/support/hostile_pages.py: a page the batch commands
// refuse ends the run with their text (message 200 naming the page and the cycle or the
// damage), the checked document stays as it was (qpdf --json of a copy saved before and after,
// no finding stored) and the report gets no page; the files they do are checked whole, their
// reports passing qpdf --check and drawing in mutool.
TEST(PreflightRun, HostileAndDamagedPagesGetTheVerdictEveryRunGives) {
    fptest::TempDir dir;
    for (const fptest::DamagedPage& d : fptest::makeEveryHostilePage(dir.path())) {
        SCOPED_TRACE(d.file);
        const fs::path file = dir / d.file, before = dir / "before.pdf";
        {
            doctest::ToolOnFile input(file);
            doctest::saveCopy(*input.tool, before);
        }
        RunOf run(silentProfile());
        run.check(kGroupPage, Check::PEmpty, kSevWarning);
        run.check(kGroupColor, Check::CDevRGB, kSevWarning);
        run.check(kGroupContent, Check::ONumBytes, kSevInfo, 0, {0.000001});
        const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
        const bool ok = run.go(file, saved, &reportFile, false);
        if (d.says.empty()) {
            EXPECT_TRUE(ok) << run.checkedMessages;
            EXPECT_EQ(costest::qpdfCheck(reportFile), "");
            const auto draw = fptest::runProgram(
                {"mutool", "draw", "-q", "-o", (dir / "report.png").string(), reportFile.string()});
            EXPECT_EQ(draw.exitCode, 0) << draw.out;
            continue;
        }
        EXPECT_FALSE(ok);
        // Nothing is written into the report either.
        EXPECT_EQ(fptest::runProgram({"qpdf", "--show-npages", reportFile.string()}).out, "0\n");
        EXPECT_TRUE(has(run.checkedMessages, "200 " + d.says)) << run.checkedMessages;
        EXPECT_TRUE(fptest::sameText(fptest::qpdfState(before), fptest::qpdfState(saved)));
    }
}

namespace {

// One page drawing an RGB image of the kind asked (argv[2]): "short", data a row short of its
// size; "whole", data of its size; "bomb", 4,000 x 4,000 pixels of one colour in Flate data of
// 47 KB (48 MB of samples).
const char* const kMakeImagePage = R"PY(
import sys, zlib, pikepdf
from pikepdf import Name, Dictionary
out, kind = sys.argv[1], sys.argv[2]
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(400, 400))
if kind == 'bomb':
    w = h = 4000
    z = zlib.compressobj(9)
    data = b''.join(z.compress(b'\xc8\x1e\x1e' * w) for _ in range(h)) + z.flush()
    img = pdf.make_stream(b'', Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                          ColorSpace=Name.DeviceRGB, BitsPerComponent=8)
    img.write(data, filter=Name.FlateDecode)
else:
    w, h = 40, 30
    data = bytes((x * 7) % 256 for x in range(w * 3 * (h if kind == 'whole' else h - 1)))
    img = pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                          ColorSpace=Name.DeviceRGB, BitsPerComponent=8)
page.obj.Resources = Dictionary(XObject=Dictionary(Im1=img))
page.obj.Contents = pdf.make_stream(b'q 300 0 0 300 50 50 cm /Im1 Do Q')
pdf.save(out)
)PY";

} // namespace

// The check for missing image data counts the decoded bytes a piece at a time: a short image is
// found, a whole one and a Flate bomb of 48 MB of samples are not (pdfimages lists each).
TEST(PreflightRun, ImageDataIsCountedWithoutHoldingTheImage) {
    struct Case {
        const char* kind;
        bool missing;
    };
    const Case cases[] = {{"short", true}, {"whole", false}, {"bomb", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fptest::TempDir dir;
        const fs::path file = dir / "image.pdf";
        const auto made = python(kMakeImagePage, {file.string(), c.kind});
        ASSERT_EQ(made.exitCode, 0) << made.out;
        EXPECT_EQ(pdfimagesPpi(file).size(), 1u);
        RunOf run(silentProfile());
        run.check(kGroupImage, Check::IData, kSevWarning);
        const fs::path saved = dir / "saved.pdf";
        ASSERT_TRUE(run.go(file, saved, nullptr, false)) << run.checkedMessages;
        const std::string found = joinedLines(run.found());
        EXPECT_EQ(has(found, "Image data missing"), c.missing) << found;
    }
}

// Zero-width and hair lines: a zero-width finding takes the hair line's place, a fix run widens
// each line to its check's limit (read back from the saved page by mutool trace).
TEST(PreflightRun, ZeroWidthAndHairLinesFoundAndWidenedToTheirLimits) {
    fptest::TempDir dir;
    const char* const kMake = R"PY(
import sys, pikepdf
pdf = pikepdf.new()
page = pdf.add_blank_page(page_size=(200, 200))
page.obj.Contents = pdf.make_stream(b'0 0 0 1 K %s w 20 20 m 180 180 l S' % sys.argv[2].encode())
pdf.save(sys.argv[1])
)PY";
    const char* const kWidths = R"PY(
import re, subprocess, sys
out = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True, text=True,
                     check=True).stdout
print(' '.join('%g' % float(w) for w in re.findall(r'<stroke_path linewidth="([^"]+)"', out)))
)PY";
    // Limits: zero-width lines 0.1 pt, hair lines 0.5 pt.
    struct Case {
        const char* width;
        int check;            // the finding, -1 for none
        const char* widened;  // the line width after a fix run, as mutool gives it
    } cases[] = {
        {"0", Check::OZeroline, "0.1"},   {"0.05", Check::OZeroline, "0.1"},
        {"0.2", Check::OHairline, "0.5"}, {"0.499", Check::OHairline, "0.5"},
        {"0.5", -1, "0.5"},               {"2", -1, "2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / ("line" + std::to_string(n++) + ".pdf");
        ASSERT_EQ(python(kMake, {file.string(), c.width}).exitCode, 0);
        for (bool fix : {false, true}) {
            RunOf run(silentProfile());
            run.check(kGroupContent, Check::OZeroline, kSevWarning, kActChange, {0.1});
            run.check(kGroupContent, Check::OHairline, kSevWarning, kActChange, {0.5});
            const fs::path saved = dir / "saved.pdf";
            ASSERT_TRUE(run.go(file, saved, nullptr, fix)) << run.checkedMessages;
            const std::vector<std::string> found = run.found();
            SCOPED_TRACE(std::string(c.width) + (fix ? " fixed" : " reported"));
            if (c.check < 0) {
                EXPECT_TRUE(found.empty()) << joinedLines(found);
            } else {
                ASSERT_EQ(found.size(), 1u) << joinedLines(found);
                const std::string head = "6/" + std::to_string(c.check) + " " +
                                         std::to_string(fix ? kSevFixed : kSevWarning) + " ";
                EXPECT_EQ(found[0].rfind(head, 0), 0u) << found[0];
                EXPECT_TRUE(has(found[0], fix ? (c.check == Check::OZeroline ? "set to" : "raised to")
                                              : "below"))
                    << found[0];
            }
            const std::string widths = python(kWidths, {saved.string()}).out;
            EXPECT_EQ(widths, std::string(fix ? c.widened : c.width) + "\n");
        }
    }
}

namespace {

// pdfTeX's page with Separations written by hand (\pdfobj and \pdfliteral, as a shop's LaTeX
// templates do): inks named in UTF-8 ("Grün", "Café Noir", a CJK name) and "Gold" twice, once
// over DeviceCMYK and once over DeviceRGB.
const char* const kHandWrittenSeparations = R"TEX(\documentclass{article}\pagestyle{empty}
\catcode`\#=12
\immediate\pdfobj{[/Separation /Gr#C3#BCn /DeviceCMYK << /FunctionType 2 /Domain [0 1]
 /C0 [0 0 0 0] /C1 [0.8 0 1 0.1] /N 1 >>]}\edef\csA{\the\pdflastobj}
\immediate\pdfobj{[/Separation /Caf#C3#A9#20Noir /DeviceCMYK << /FunctionType 2 /Domain [0 1]
 /C0 [0 0 0 0] /C1 [0.3 0.5 0.6 0.8] /N 1 >>]}\edef\csB{\the\pdflastobj}
\immediate\pdfobj{[/Separation /#E9#87#91#E8#89#B2 /DeviceCMYK << /FunctionType 2 /Domain [0 1]
 /C0 [0 0 0 0] /C1 [0 0.2 0.9 0.1] /N 1 >>]}\edef\csC{\the\pdflastobj}
\immediate\pdfobj{[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1]
 /C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>]}\edef\csD{\the\pdflastobj}
\immediate\pdfobj{[/Separation /Gold /DeviceRGB << /FunctionType 2 /Domain [0 1]
 /C0 [1 1 1] /C1 [0.85 0.7 0.2] /N 1 >>]}\edef\csE{\the\pdflastobj}
\immediate\pdfobj{[/Separation /Gold#2fSilver /DeviceCMYK << /FunctionType 2 /Domain [0 1]
 /C0 [0 0 0 0] /C1 [0 0.1 0.4 0.3] /N 1 >>]}\edef\csF{\the\pdflastobj}
\immediate\pdfobj{[/Separation /#20Lead#20and#20trail#20 /DeviceCMYK << /FunctionType 2
 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.5 0 0 0.5] /N 1 >>]}\edef\csG{\the\pdflastobj}
\catcode`\#=6
\edef\x{\noexpand\pdfpageresources{/ColorSpace << /CSa \csA\space 0 R /CSb \csB\space 0 R
 /CSc \csC\space 0 R /CSd \csD\space 0 R /CSe \csE\space 0 R /CSf \csF\space 0 R
 /CSg \csG\space 0 R >>}}\x
\begin{document}
Spot inks by hand.
\pdfliteral{q /CSa cs 1 scn 0 0 100 40 re f /CSb cs 0.7 scn 110 0 100 40 re f
 /CSc cs 1 scn 0 -50 100 40 re f /CSd cs 0.5 scn 110 -50 100 40 re f
 /CSe cs 0.6 scn 150 -30 100 40 re f /CSf cs 1 scn 0 -100 100 40 re f
 /CSg cs 1 scn 110 -100 100 40 re f Q}
\end{document}
)TEX";

// tiffsep names a plate by its ink's bytes, those outside ASCII as %XX.
std::string plateName(const std::string& file) {
    std::string out;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '%' && i + 2 < file.size()) {
            out += char(std::stoi(file.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += file[i];
        }
    }
    return out;
}

} // namespace

// The report names the spot inks of the page as tiffsep separates them, each once ("Gold" is one
// ink whichever space draws it), the UTF-8 names in their own letters (pdftotext), the CJK one
// too: its letters are shown in a fallback font, a subset of an installed face embedded as the
// report's other fonts are (pdffonts). The name came out as "?" for each of its letters.
TEST(PreflightRun, TheReportNamesTheSpotsOfHandWrittenSeparationsAsTiffsepSeparatesThem) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "spots.tex", kHandWrittenSeparations);
    const auto made = fptest::runProgram({"pdflatex", "-interaction=batchmode",
                                          "-output-directory", dir.path().string(),
                                          (dir / "spots.tex").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path file = dir / "spots.pdf";
    const fs::path seps = dir / "seps";
    fs::create_directories(seps);
    std::vector<std::string> spots;
    for (const std::string& plate : tiffsepSpots(file, seps))
        spots.push_back(plateName(plate));
    std::sort(spots.begin(), spots.end());
    const std::string cjk = "\xE9\x87\x91\xE8\x89\xB2";
    ASSERT_EQ(spots, (std::vector<std::string>{" Lead and trail ", "Caf\xC3\xA9 Noir", "Gold",
                                               "Gold/Silver", "Gr\xC3\xBCn", cjk}));
    RunOf run(silentProfile());
    const fs::path saved = dir / "saved.pdf", reportFile = dir / "report.pdf";
    ASSERT_TRUE(run.go(file, saved, &reportFile, false)) << run.checkedMessages;
    const std::string text = pdfText(reportFile);
    // The text is black: its plate is the one process ink listed.
    EXPECT_TRUE(has(text, "Separations: " + std::to_string(spots.size() + 1) + " ")) << text;
    // Each ink's line names it as the page has it, "/" included; one whose name the spot tool's
    // corrections would change shows the corrected name beside it ("-> NAME"). pdftotext shows
    // no blank at either end of a name.
    const std::vector<std::string> rows = lines(text);
    for (const std::string& ink : spots) {
        const size_t first = ink.find_first_not_of(' ');
        const std::string spot = ink.substr(first, ink.find_last_not_of(' ') - first + 1);
        int found = 0;
        for (const std::string& row : rows) {
            if (row.rfind("  " + spot, 0) != 0)
                continue;
            const std::string rest = row.substr(spot.size() + 2);
            const size_t arrow = rest.find_first_not_of(' ');
            if (arrow == std::string::npos || rest.compare(arrow, 3, "-> ") == 0)
                ++found;
        }
        EXPECT_EQ(found, 1) << "[" << spot << "]\n" << text;
    }
    EXPECT_TRUE(has(text, "-> Lead and trail\n")) << text;
    const std::string fonts = pdffontsRows(reportFile);
    EXPECT_FALSE(fonts.empty());
    for (const std::string& row : lines(fonts))
        if (!row.empty()) {
            EXPECT_TRUE(has(row, "yes")) << row;
        }
    EXPECT_EQ(costest::qpdfCheck(reportFile), "");
}

// The report's process inks ("Separations:", each ink on a line of its own) are the plates
// Ghostscript's tiffsep inks on a page of every colour family, printing to the installed press
// profiles (a CalGray goes onto the black plate, where tiffsep converts it into all four inks).
TEST(PreflightRun, TheReportsProcessInksAreThePlatesTiffsepInksInEveryColourFamily) {
    fptest::UserData user;
    fptest::OwnEnvironment installed((fptest::binaryDir() / "plug_ins").string());
    const fptest::ColourFamilyPages families;
    ASSERT_FALSE(families.pages().empty()) << families.why();
    for (const auto& page : families.pages()) {
        SCOPED_TRACE(page.name);
        RunOf run(silentProfile());
        const fs::path saved = families.folder() / (page.name + "-saved.pdf");
        const fs::path report = families.folder() / (page.name + "-report.pdf");
        ASSERT_TRUE(run.go(page.file, saved, &report, false)) << run.checkedMessages;
        const std::string text = pdfText(report);
        // All four are listed as one "CMYK" line, fewer each on a line.
        std::string listed;
        const bool all = std::regex_search(text, std::regex("Separations: [0-9]+\n +CMYK\n"));
        for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
            if (all || text.find("\n  " + std::string(ink) + "\n") != std::string::npos)
                listed += (listed.empty() ? "" : " ") + std::string(ink);
        EXPECT_EQ(listed, page.plates) << text;
    }
}
