// Variable-data runs end to end: a template with placeholder barcodes placed as forms, a CSV
// written by Python's csv module, the records filled into one PDF/VT document and into files
// of n records. Every output passes qpdf --check; the rendered symbols are read by zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_generator.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/dpart_node.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/barcode_decoders.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// Draws the barcode on a page of its own and places that page as form "BC<n>" on page 0.
void placeBarcode(PDFTool& tool, int type, const char* content, int slot, double x, double y,
                  double module, bool showText = false) {
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
    ASSERT_TRUE(d->SetContent(content)) << content;
    d->SetModuleWidth(module);
    d->SetRecordId(slot);
    d->SetShowText(showText);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    ASSERT_TRUE(doctest::placePageAsForm(tool, tool.numPages() - 1, nullptr, x, y));
}

// Places page 1, a mark just drawn, as form "BC1" at (60, 500) on page 0 and deletes it.
void placeDrawnPage(PDFTool& tool) {
    ASSERT_TRUE(doctest::placePageAsForm(tool, 1, "BC1", 60, 500));
}

// All symbols zbarimg reads on the page, sorted.
std::vector<std::string> symbols(const fs::path& pdf, int page, const fs::path& stem) {
    const std::string n = std::to_string(page + 1);
    fptest::runProgram({"pdftoppm", "-r", "300", "-gray", "-f", n, "-l", n, "-singlefile",
                        pdf.string(), stem.string()});
    // stderr apart: the decoder's diagnostics are no symbols.
    const auto run = fptest::runProgram(
        {"sh", "-c", "zbarimg -q --raw \"$0\" 2>/dev/null", stem.string() + ".pgm"});
    std::vector<std::string> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// Writes the CSV with Python's csv module and answers the records as Python reads them.
std::vector<std::vector<std::string>> writeCsv(const fs::path& file) {
    const std::string script = R"(
import csv, sys
rows = [["Name", "Note"],
        ['Anna "A" Smith', "one"],
        ["Bern;Zurich", "line\nbreak"],
        ["x,y", 'say "hi";'],
        ["Plain", ""],
        ["Fifth", "end"]]
with open(sys.argv[1], "w", newline="", encoding="utf-8-sig") as f:
    csv.writer(f, delimiter=";", quoting=csv.QUOTE_MINIMAL).writerows(rows)
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    for row in csv.reader(f, delimiter=";"):
        sys.stdout.write("\x1f".join(row).replace("\n", "\x1e") + "\x1d")
)";
    const auto run = fptest::runProgram({"/usr/bin/python3", "-c", script, file.string()});
    std::vector<std::vector<std::string>> rows;
    std::string row;
    std::istringstream in(run.out);
    while (std::getline(in, row, '\x1d')) {
        std::vector<std::string> fields;
        std::string f;
        std::istringstream fin(row);
        while (std::getline(fin, f, '\x1f'))
            fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// The start of a Python script reading the PDF of its first argument through qpdf --json:
// `val` gives an object's value (a stream's dictionary) for a reference, `root` is the
// catalog and `pages` the references of the pages in order.
const char* const kQpdfPages = R"(
import json, subprocess, sys
objs = json.loads(subprocess.run(["qpdf", "--json", sys.argv[1]], capture_output=True,
                                 check=True).stdout)["qpdf"][1]
def val(x):
    if isinstance(x, str) and x.endswith(" R"):
        o = objs["obj:" + x]
        return o["value"] if "value" in o else o["stream"]["dict"]
    return x
root = val(objs["trailer"]["value"]["/Root"])
pages = []
def walk(node):
    if "/Kids" in val(node):
        for kid in val(val(node)["/Kids"]):
            walk(kid)
    else:
        pages.append(node)
walk(root["/Pages"])
)";

// The records of the document's PDF/VT structure as qpdf --json shows it: for each DPart at
// the record level, in order, the numbers of its first and last pages.
std::vector<std::pair<int, int>> dpartRecords(const fs::path& pdf) {
    const std::string script = std::string(kQpdfPages) + R"(
dpartRoot = val(root["/DPartRoot"])
def records(node, depth):
    n = val(node)
    if depth == dpartRoot["/RecordLevel"]:
        print(pages.index(n["/Start"]), pages.index(n.get("/End", n["/Start"])))
        return
    for parts in val(n["/DParts"]):
        for kid in val(parts):
            records(kid, depth + 1)
records(dpartRoot["/DPartRootNode"], 0)
)";
    const auto run = fptest::runProgram({"/usr/bin/python3", "-c", script, pdf.string()});
    std::vector<std::pair<int, int>> out;
    std::istringstream in(run.out);
    for (int a, b; in >> a >> b;)
        out.emplace_back(a, b);
    return out;
}

struct Template {
    fptest::TempDir dir;
    AnyInfo info;
    std::unique_ptr<TestDoc> doc;
    std::unique_ptr<PDFTool> tool;
    VDPMarkSet set{20};
    std::vector<std::vector<std::string>> rows;

    // Two n-up slots, each with a QR of the name and a Code 128 of the counter.
    explicit Template(bool cutAndStack) {
        bindHost();
        rows = writeCsv(dir / "data.csv");
        doc = std::make_unique<TestDoc>(1);
        tool = std::make_unique<PDFTool>(doc->pd(), FilePath(dir.path().c_str()), &info, nullptr,
                                         nullptr, FilePath());
        for (int slot = 0; slot < 2; ++slot) {
            placeBarcode(*tool, 32, "$[Name]", slot, 60 + 280 * slot, 560, 2.0);
            placeBarcode(*tool, 6, "$[Counter]", slot, 60 + 280 * slot, 400, 1.0);
        }
        set.append(new VDPMarkCounter("Counter", 5, 1, 1, 0));
        EXPECT_TRUE(set.setSource(FilePath((dir / "data.csv").c_str()), 0, 0, nullptr));
        set.setCutAndStack(cutAndStack);
    }

    std::string name(int record) const { return rows[size_t(record) + 1][0]; }
    static std::string counter(int record) {
        char t[16];
        std::snprintf(t, sizeof t, "%05d", record + 1);
        return t;
    }
    std::vector<std::string> expected(int a, int b) const {
        std::vector<std::string> want;
        for (int r : {a, b})
            if (r >= 0) {
                want.push_back(name(r));
                want.push_back(counter(r));
            }
        std::sort(want.begin(), want.end());
        return want;
    }
};

} // namespace

TEST(VDPReplace, RecordsIntoOnePDFVTDocument) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    struct Case {
        bool cutAndStack;
        // Records per sheet (-1: the slot keeps its template).
        int records[3][2];
    } cases[] = {{false, {{0, 1}, {2, 3}, {4, -1}}}, {true, {{0, 3}, {1, 4}, {2, -1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutAndStack ? "cut and stack" : "in order");
        Template t(c.cutAndStack);
        ASSERT_EQ(t.rows.size(), 6u);
        EXPECT_EQ(t.rows[2][1], "line\x1e"
                                "break"); // the record with a line break is one
        ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
        ASSERT_TRUE(t.set.replaceRecords(*t.tool, 0, 4, nullptr, nullptr, 2));
        EXPECT_FALSE(t.info.hasErrors());
        EXPECT_EQ(t.tool->numPages(), 3); // no temporary page left
        const fs::path pdf = t.dir / "run.pdf";
        t.doc->save(pdf);
        EXPECT_EQ(qpdfCheck(pdf), "");
        for (int sheet = 0; sheet < 3; ++sheet) {
            SCOPED_TRACE(sheet);
            std::vector<std::string> got =
                symbols(pdf, sheet, t.dir / ("sheet" + std::to_string(sheet)));
            const int a = c.records[sheet][0], b = c.records[sheet][1];
            std::vector<std::string> want = t.expected(a, b);
            if (b < 0) { // the unfilled slot still shows its placeholder symbols
                want.push_back("$[Counter]");
                want.push_back("$[Name]");
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got, want);
        }
        // One record per sheet in the PDF/VT structure.
        TestDoc reopened(pdf);
        AnyInfo info;
        PDFTool check(reopened.pd(), FilePath(t.dir.path().c_str()), &info, nullptr, nullptr,
                      FilePath());
        EXPECT_TRUE(check.isPDFVT());
        std::unique_ptr<DPartNode> tree = check.readDPartTree();
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->countRecords(), 3);
        EXPECT_EQ(dpartRecords(pdf), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    }
}

// The filled forms of a run draw with the run's shared fonts, colours and states: as qpdf --json
// shows the saved document, the forms on all sheets whose resources hold the same name one
// indirect resources dictionary, and every sheet's symbols still decode (zbarimg) to its records.
TEST(VDPReplace, FilledFormsShareTheirResources) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(false);
    ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceRecords(*t.tool, 0, 3, nullptr, nullptr, 2));
    EXPECT_FALSE(t.info.hasErrors());
    const fs::path pdf = t.dir / "run.pdf";
    t.doc->save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const std::string script = std::string(kQpdfPages) + R"(
for page in pages:
    for form in val(val(val(page)["/Resources"]).get("/XObject", {})).values():
        f = val(form)
        mark = val(val(f.get("/KRVS_Tools", {})).get("/Barcode", {})).get("/Name", "none")
        print(mark.replace(" ", "_"), f.get("/Resources", "none"))
)";
    const fptest::RunResult run =
        fptest::runProgram({"/usr/bin/python3", "-c", script, pdf.string()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // Neither symbol shows its text: the QR codes and the Code 128 symbols draw with the same
    // colour, states and group, so all of them share one dictionary.
    std::map<std::string, int> forms;
    std::set<std::string> resources;
    std::istringstream lines(run.out);
    for (std::string mark, named; lines >> mark && std::getline(lines >> std::ws, named);) {
        if (mark == "none")
            continue; // the sheet's own content, moved into a form of its own
        ++forms[mark];
        resources.insert(named);
    }
    EXPECT_EQ(forms, (std::map<std::string, int>{{"u:Code_128", 4}, {"u:QR", 4}})) << run.out;
    ASSERT_EQ(resources.size(), 1u) << run.out;
    EXPECT_TRUE(std::regex_match(*resources.begin(), std::regex("[0-9]+ [0-9]+ R"))) << run.out;
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(symbols(pdf, sheet, t.dir / ("sheet" + std::to_string(sheet))),
                  t.expected(2 * sheet, 2 * sheet + 1));
    }
}

// Free text marks and a barcode's human-readable text take each record's values: pdftotext
// reads them on the record's sheet (every form of the run names the template's fonts).
TEST(VDPReplace, TextsOfEveryRecordReadOnItsSheet) {
    if (!fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext missing";
    Template t(false);
    for (int slot = 0; slot < 2; ++slot) {
        placeBarcode(*t.tool, 70, "Dear $[Name]", slot, 60 + 280 * slot, 300, 1.0, true);
        placeBarcode(*t.tool, 6, "No $[Counter]", slot, 60 + 280 * slot, 200, 1.0, true);
    }
    ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceRecords(*t.tool, 0, 4, nullptr, nullptr, 2));
    EXPECT_FALSE(t.info.hasErrors());
    ASSERT_EQ(t.tool->numPages(), 3);
    const fs::path pdf = t.dir / "texts.pdf";
    t.doc->save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        const std::string n = std::to_string(sheet + 1);
        const std::string text =
            fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"}).out;
        for (int r : {2 * sheet, 2 * sheet + 1}) {
            if (r > 4)
                continue;
            EXPECT_NE(text.find("Dear " + t.name(r)), std::string::npos) << r << "\n" << text;
            EXPECT_NE(text.find("No " + Template::counter(r)), std::string::npos) << r << "\n"
                                                                                  << text;
        }
    }
}

// Marks of all six kinds (field, counter, random, date, time and job data) in one QR code per
// slot, 2-up, in order and cut and stack: each record's symbol decodes (zbarimg) to its name as
// Python's csv reads it, its counter, a random number of the mark's digits in the generator's
// range, the run's date and time as Python's datetime formats them, and the job's text; the
// record DParts qpdf shows are one per sheet.
TEST(VDPReplace, MarksOfEveryKindInOneRun) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    struct Case {
        bool cutAndStack;
        int records[3][2]; // per sheet and slot; -1: the slot keeps its template
    } cases[] = {{false, {{0, 1}, {2, 3}, {4, -1}}}, {true, {{0, 3}, {1, 4}, {2, -1}}}};
    const char* content = "$[Name]|$[Counter]|$[Date]|$[Time]|$[Rnd]|$[Job]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutAndStack ? "cut and stack" : "in order");
        Template t(c.cutAndStack);
        t.set.append(new VDPMarkDate("Date", 3, -2, nullptr)); // "dd. Month yyyy", two days back
        t.set.append(new VDPMarkTime("Time", 3, 3600));        // "hh:mm:ssam", an hour on
        t.set.append(new VDPMarkRandom("Rnd", 5));
        auto* job = new VDPMark("Job");
        job->setValue("Order 4711");
        t.set.append(job);
        for (int slot = 0; slot < 2; ++slot)
            placeBarcode(*t.tool, 32, content, slot, 60 + 280 * slot, 150, 2.0);
        const int64_t before = std::time(nullptr);
        ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
        const int64_t after = std::time(nullptr);
        ASSERT_TRUE(t.set.replaceRecords(*t.tool, 0, 4, nullptr, nullptr, 2));
        EXPECT_FALSE(t.info.hasErrors());
        ASSERT_EQ(t.tool->numPages(), 3);
        const fs::path pdf = t.dir / "kinds.pdf";
        t.doc->save(pdf);
        EXPECT_EQ(qpdfCheck(pdf), "");
        // Python's date and time for every second the marks may have been evaluated in.
        const std::string script = R"(
import datetime, sys
for t in range(int(sys.argv[1]), int(sys.argv[2]) + 1):
    d = datetime.datetime.fromtimestamp(t - 2 * 86400)
    h = datetime.datetime.fromtimestamp(t + 3600)
    print(d.strftime("%d. %B %Y") + "|" + h.strftime("%I:%M:%S") + ("am" if h.hour < 12 else "pm"))
)";
        std::set<std::string> dates, times;
        std::istringstream when(fptest::runProgram({"/usr/bin/python3", "-c", script,
                                                    std::to_string(before), std::to_string(after)})
                                    .out);
        for (std::string line; std::getline(when, line);) {
            dates.insert(line.substr(0, line.find('|')));
            times.insert(line.substr(line.find('|') + 1));
        }
        ASSERT_FALSE(dates.empty());
        for (int sheet = 0; sheet < 3; ++sheet) {
            SCOPED_TRACE(sheet);
            std::map<std::string, std::vector<std::string>> byName;
            for (const std::string& sym :
                 symbols(pdf, sheet, t.dir / ("kinds" + std::to_string(sheet)))) {
                if (sym.find('|') == std::string::npos)
                    continue; // the QR of the name and the Code 128 of the counter
                std::vector<std::string> f;
                std::istringstream in(sym);
                for (std::string x; std::getline(in, x, '|');)
                    f.push_back(x);
                byName[f[0]] = f;
            }
            for (int slot = 0; slot < 2; ++slot) {
                const int r = c.records[sheet][slot];
                if (r < 0) {
                    EXPECT_TRUE(byName.count("$[Name]")) << "the placeholder stays";
                    continue;
                }
                ASSERT_TRUE(byName.count(t.name(r))) << t.name(r);
                const std::vector<std::string>& f = byName[t.name(r)];
                ASSERT_EQ(f.size(), 6u);
                EXPECT_EQ(f[1], Template::counter(r));
                EXPECT_TRUE(dates.count(f[2])) << f[2];
                EXPECT_TRUE(times.count(f[3])) << f[3];
                ASSERT_EQ(f[4].size(), 5u);
                EXPECT_EQ(f[4].find_first_not_of("0123456789"), std::string::npos) << f[4];
                EXPECT_LE(std::stoi(f[4]), 32767);
                EXPECT_EQ(f[5], "Order 4711");
            }
            EXPECT_EQ(byName.size(), 2u);
        }
        EXPECT_EQ(dpartRecords(pdf), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    }
}

// One record's marks filled on their own: the symbols are drawn on a scratch page that is gone
// again afterwards, also when the call fails.
TEST(VDPReplace, MarksOfOneRecordLeaveNoPageBehind) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(false);
    ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
    struct Case {
        int32_t page, record, slot;
        bool ok;
    } cases[] = {{0, 3, 0, true}, {0, 1, 1, true}, {7, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        ASSERT_TRUE(t.set.selectRecord(c.record));
        EXPECT_EQ(t.set.replaceMarks(*t.tool, c.page, c.record, c.slot), c.ok);
        EXPECT_EQ(t.info.hasErrors(), !c.ok);
        EXPECT_EQ(t.tool->numPages(), 1);
    }
    const fs::path pdf = t.dir / "one.pdf";
    t.doc->save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    EXPECT_EQ(symbols(pdf, 0, t.dir / "one"), t.expected(3, 1));
}

// A template written by another program: the barcode form is drawn in the middle of the
// page's own content, under its own name, between artwork. The run draws it from a stream of
// its own at the end of each sheet and fills every copy.
TEST(VDPReplace, BarcodeInsideThePageContent) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(false);
    // Only one page: a fresh template whose page draws the Code 128 form as /Fm7.
    t.doc = std::make_unique<TestDoc>(1);
    t.tool = std::make_unique<PDFTool>(t.doc->pd(), FilePath(t.dir.path().c_str()), &t.info,
                                       nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    ASSERT_TRUE(d->SetContent("$[Name]"));
    d->SetShowText(false);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    ASSERT_TRUE(g && g->generate(*t.tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    CosDoc cos = t.tool->getCosDoc();
    {
        PageHolder tp(t.tool->getPDDoc(), 1);
        PDFXObject form(cos, tp.get(), t.tool->getTempFolder().osPath().c_str(), nullptr);
        PageHolder page(t.tool->getPDDoc(), 0);
        CosObj xobjects = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()),
                                              atom("XObject"), {.indirect = true, .sizeHint = 4});
        pdfDictPut(xobjects, "Fm7", form.object());
        const std::string art = "0 0 1 0 k 20 20 100 60 re f\n"
                                "q 1 0 0 1 80 300 cm /Fm7 Do Q\n"
                                "0 1 0 0 k 20 700 100 60 re f\n";
        ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), art.data(), art.size(), nullptr,
                                                 PageViews::Kept));
    }
    ASSERT_TRUE(t.tool->deletePages(1, 1));
    ASSERT_EQ(t.set.update(*t.tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceRecords(*t.tool, 0, 2, nullptr, nullptr, 1));
    EXPECT_FALSE(t.info.hasErrors());
    ASSERT_EQ(t.tool->numPages(), 3);
    for (int sheet = 0; sheet < 3; ++sheet) {
        CosObj contents = pdfDictGet(t.doc->page(sheet), "Contents");
        ASSERT_EQ(CosObjGetType(contents), CosArray);
        EXPECT_EQ(streamData(CosArrayGet(contents, CosArrayLength(contents) - 1)),
                  "q 1 0 0 1 80.000 300.000 cm /BC1 Do Q\n");
    }
    const fs::path pdf = t.dir / "inside.pdf";
    t.doc->save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(symbols(pdf, sheet, t.dir / ("inside" + std::to_string(sheet))),
                  std::vector<std::string>{t.name(sheet)});
    }
}

// EAN-13 with a placeholder add-on, GS1-128 and Data Matrix filled from a CSV converted to
// Latin-1 by iconv: each sheet's symbols decode (zbarimg, ZXingReader, dmtxread) to the values
// Python's csv reads.
TEST(VDPReplace, MoreSymbologiesFromALatin1Source) {
    if (!fptest::haveDecoders() || !fptest::haveProgram("pdftoppm") ||
        !fptest::haveProgram("iconv"))
        GTEST_SKIP() << "decoders, pdftoppm or iconv missing";
    bindHost();
    fptest::TempDir dir;
    const std::string script = R"(
import csv, sys
rows = [["Ean", "Add", "Gtin", "Name"],
        ["400638133393", "12", "09501101530003", "Zoë; \"Müller\""],
        ["501234567890", "47", "04012345678901", "Ångström"],
        ["871234567890", "05", "00012345600012", "Café, crème"]]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f, delimiter=";").writerows(rows)
)";
    const fs::path utf8 = dir / "data-utf8.csv", latin1 = dir / "data.csv";
    ASSERT_EQ(fptest::runProgram({"/usr/bin/python3", "-c", script, utf8.string()}).exitCode, 0);
    ASSERT_EQ(fptest::runProgram({"sh", "-c", "iconv -f UTF-8 -t ISO-8859-1 \"$0\" > \"$1\"",
                                  utf8.string(), latin1.string()})
                  .exitCode,
              0);
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet set(20);
    ASSERT_TRUE(set.setSource(FilePath(latin1.c_str()), 0, 0, nullptr));
    set.setEncoding(3, 0); // Latin-1
    {
        ObjRef<BarcodeData> ean = ObjRef<BarcodeData>::adopt(BarcodeData::Create(1));
        ASSERT_TRUE(ean->SetContent("$[Ean]"));
        ASSERT_TRUE(ean->SetAddOnText("$[Add]", BarcodeData::AddOnLength::Any));
        static_cast<BarcodeDataEAN&>(*ean).SetAddOnLength(2);
        ean->SetModuleWidth(1.0);
        ean->SetShowText(false);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(ean.get()));
        ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    }
    for (int k = 1; k <= 1; ++k) {
        CosDoc cos = tool.getCosDoc();
        PageHolder tp(tool.getPDDoc(), k);
        PDFXObject form(cos, tp.get(), tool.getTempFolder().osPath().c_str(), nullptr);
        const double m[6] = {1, 0, 0, 1, 60, 560};
        form.setMatrix(m);
        PageHolder page(tool.getPDDoc(), 0);
        CosObj xobjects = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()),
                                              atom("XObject"), {.indirect = true, .sizeHint = 4});
        pdfDictPut(xobjects, "BC1", form.object());
        ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), "/BC1 Do\n", 8, nullptr,
                                                 PageViews::Kept));
    }
    ASSERT_TRUE(tool.deletePages(1, 1));
    placeBarcode(tool, 7, "(01)$[Gtin]", 0, 60, 380, 1.0);
    placeBarcode(tool, 27, "$[Name]", 0, 60, 150, 3.0);
    ASSERT_EQ(set.update(tool, nullptr), 3);
    ASSERT_TRUE(set.replaceRecords(tool, 0, 2, nullptr, nullptr, 1)) << info.count();
    EXPECT_FALSE(info.hasErrors());
    ASSERT_EQ(tool.numPages(), 3);
    const fs::path pdf = dir / "more.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // What Python's csv reads from the converted file.
    const std::string read =
        fptest::runProgram(
            {"/usr/bin/python3", "-c",
             "import csv, sys\n"
             "for r in list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1'), "
             "delimiter=';'))[1:]: print('\\x1f'.join(r))",
             latin1.string()})
            .out;
    // Latin-1 bytes of UTF-8 text (two-byte sequences only here).
    const auto latin1Of = [](const std::string& u) {
        std::string out;
        for (size_t i = 0; i < u.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(u[i]);
            if (c >= 0xC0 && i + 1 < u.size())
                out += static_cast<char>(((c & 0x1F) << 6) | (u[++i] & 0x3F));
            else
                out += static_cast<char>(c);
        }
        return out;
    };
    std::istringstream lines(read);
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::string> f;
        std::istringstream fin(line);
        for (std::string x; std::getline(fin, x, '\x1f');)
            f.push_back(x);
        ASSERT_EQ(f.size(), 4u);
        const std::string n = std::to_string(sheet + 1);
        const fs::path stem = dir / ("more" + n);
        fptest::runProgram({"pdftoppm", "-r", "200", "-gray", "-f", n, "-l", n, "-singlefile",
                            pdf.string(), stem.string()});
        const fs::path pgm = stem.string() + ".pgm";
        // The main symbol with its check digit, then the add-on.
        const std::string ean =
            fptest::runProgram({"sh", "-c",
                                "zbarimg --raw -q -Sdisable -Sean13.enable -Sean2.enable "
                                "\"$0\" 2>/dev/null",
                                pgm.string()})
                .out;
        std::vector<std::string> eanLines;
        std::istringstream eanIn(ean);
        for (std::string l; std::getline(eanIn, l);)
            eanLines.push_back(l);
        std::sort(eanLines.begin(), eanLines.end(),
                  [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        ASSERT_EQ(eanLines.size(), 2u) << ean;
        EXPECT_EQ(eanLines[0], f[1]);
        EXPECT_EQ(eanLines[1].substr(0, 12), f[0]);
        EXPECT_EQ(eanLines[1].size(), 13u);
        EXPECT_NE(fptest::zxing(pgm, "Code128").find(f[2]), std::string::npos) << f[2];
        // The Data Matrix carries the name in its default character set, Latin-1.
        EXPECT_EQ(fptest::dmtx(pgm), latin1Of(f[3]));
    }
}

TEST(VDPReplace, RecordsIntoFiles) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(false);
    const fs::path templ = t.dir / "card.pdf";
    t.doc->save(templ);
    AnyInfo info;
    PDFTool tool(FilePath(templ.c_str()), FilePath(), FilePath(t.dir.path().c_str()), &info,
                 nullptr, nullptr, FilePath());
    ASSERT_EQ(t.set.update(tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceToFiles(tool, 0, 4, 2, VDPMarkSet::Results::Closed, nullptr, nullptr,
                                     VDPMarkSet::FilesFolder::Document, 2));
    EXPECT_FALSE(info.hasErrors());
    struct File {
        const char* name;
        int a, b;
    } files[] = {{"card_r1_2.pdf", 0, 1}, {"card_r3_4.pdf", 2, 3}, {"card_r5.pdf", 4, -1}};
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path out = t.dir / f.name;
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(qpdfCheck(out), "");
        std::vector<std::string> want = t.expected(f.a, f.b);
        if (f.b < 0) {
            want.push_back("$[Counter]");
            want.push_back("$[Name]");
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(symbols(out, 0, t.dir / "file"), want);
    }
    // No leftovers beside the outputs; the template is unchanged.
    for (const auto& e : fs::directory_iterator(t.dir.path()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    EXPECT_EQ(tool.numPages(), 1);

    // A chunk that cannot be put in place (a folder holds its name): 53 naming it, the run
    // stops there, the file before stays whole and nothing half-written is left.
    fs::remove(t.dir / "card_r5.pdf");
    fs::remove(t.dir / "card_r3_4.pdf");
    fs::create_directories(t.dir / "card_r3_4.pdf" / "taken");
    AnyInfo failed;
    PDFTool again(FilePath(templ.c_str()), FilePath(), FilePath(t.dir.path().c_str()), &failed,
                  nullptr, nullptr, FilePath());
    ASSERT_EQ(t.set.update(again, nullptr), 5);
    EXPECT_FALSE(t.set.replaceToFiles(again, 0, 4, 2, VDPMarkSet::Results::Closed, nullptr, nullptr,
                                      VDPMarkSet::FilesFolder::Document, 2));
    ASSERT_EQ(failed.count(), 1);
    int severity = 0;
    uint16_t code = 0;
    const char* text = failed.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 53);
    EXPECT_EQ(severity, 2);
    EXPECT_EQ(std::string(text ? text : ""), (t.dir / "card_r3_4.pdf").string());
    EXPECT_EQ(qpdfCheck(t.dir / "card_r1_2.pdf"), "");
    EXPECT_FALSE(fs::exists(t.dir / "card_r5.pdf"));
    for (const auto& e : fs::directory_iterator(t.dir.path()))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// A record looked at from the editor's list goes into the tool's temporary folder under the
// name the system gives it, but inside a folder of its own there (only this user may enter it),
// which stays with the file for the viewer. A file of that name planted in the shared folder (a
// link to someone else's file) is neither followed nor replaced; zbarimg reads the record.
TEST(VDPReplace, ARecordLookedAtMeetsNoOtherRunInTheTemporaryFolder) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(false);
    const fs::path templ = t.dir / "card.pdf";
    t.doc->save(templ);
    const fs::path shared = t.dir / "temp";
    fs::create_directory(shared);
    fptest::writeFile(t.dir / "victim.txt", "victim");
    fs::create_symlink(t.dir / "victim.txt", shared / "card_r4.pdf");
    AnyInfo info;
    PDFTool tool(FilePath(templ.c_str()), FilePath(), FilePath(shared.c_str()), &info, nullptr,
                 nullptr, FilePath());
    ASSERT_EQ(t.set.update(tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceToFiles(tool, 3, 3, 1, VDPMarkSet::Results::Closed, nullptr, nullptr,
                                     VDPMarkSet::FilesFolder::Temporary, 2));
    EXPECT_FALSE(info.hasErrors());
    EXPECT_TRUE(fs::is_symlink(shared / "card_r4.pdf"));
    EXPECT_EQ(fptest::readFile(t.dir / "victim.txt"), "victim");
    std::vector<fs::path> own;
    for (const auto& e : fs::directory_iterator(shared))
        if (e.path().filename() != "card_r4.pdf")
            own.push_back(e.path());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(own[0])));
    EXPECT_EQ(fs::status(own[0]).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    const fs::path out = own[0] / "card_r4.pdf";
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
    EXPECT_EQ(qpdfCheck(out), "");
    std::vector<std::string> want = t.expected(3, -1);
    want.push_back("$[Counter]");
    want.push_back("$[Name]");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(symbols(out, 0, t.dir / "file"), want);
}

// Cut and stack into files of four records, two up: each file is stacked on its own (its
// first sheet holds its first and third record), the last file holds the rest.
TEST(VDPReplace, CutAndStackIntoFiles) {
    if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "zbarimg or pdftoppm missing";
    Template t(true);
    const fs::path templ = t.dir / "stack.pdf";
    t.doc->save(templ);
    AnyInfo info;
    PDFTool tool(FilePath(templ.c_str()), FilePath(), FilePath(t.dir.path().c_str()), &info,
                 nullptr, nullptr, FilePath());
    ASSERT_EQ(t.set.update(tool, nullptr), 5);
    ASSERT_TRUE(t.set.replaceToFiles(tool, 0, 4, 4, VDPMarkSet::Results::Closed, nullptr, nullptr,
                                     VDPMarkSet::FilesFolder::Document, 2));
    EXPECT_FALSE(info.hasErrors());
    struct File {
        const char* name;
        int sheets;
        int records[2][2];
    } files[] = {{"stack_r1_4.pdf", 2, {{0, 2}, {1, 3}}}, {"stack_r5.pdf", 1, {{4, -1}, {}}}};
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const fs::path out = t.dir / f.name;
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(qpdfCheck(out), "");
        TestDoc reopened(out);
        ASSERT_EQ(PDDocGetNumPages(reopened.pd()), f.sheets);
        for (int sheet = 0; sheet < f.sheets; ++sheet) {
            SCOPED_TRACE(sheet);
            const int a = f.records[sheet][0], b = f.records[sheet][1];
            std::vector<std::string> want = t.expected(a, b);
            if (b < 0) {
                want.push_back("$[Counter]");
                want.push_back("$[Name]");
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(symbols(out, sheet, t.dir / "stacked"), want);
        }
    }
    EXPECT_EQ(tool.numPages(), 1);
}

// Sources in the single- and multi-byte code pages of the reader and in UTF-16 with its
// byte-order mark (Excel's "Unicode text"), written by Python's csv in UTF-8 and converted by
// iconv: the text marks of every record read back (mutool) as Python decodes the file.
TEST(VDPReplace, TextMarksFromSourcesInOtherEncodings) {
    if (!fptest::haveProgram("mutool") || !fptest::haveProgram("iconv"))
        GTEST_SKIP() << "mutool or iconv missing";
    const fs::path cjk = fptest::binaryDir() / "resources/CJKFonts.pdf";
    struct Case {
        const char* codec; // Python's name of the file's encoding
        const char* iconv; // iconv's
        int32_t encoding;  // the reader's code
        int charSet;       // the text mark's character set
        const char* names[2];
        const char* separator = ";";
        bool bom = false; // U+FEFF written first (iconv's "UTF-16" writes its own)
    } cases[] = {
        {"cp1252", "CP1252", 3, 0, {"Müller; \"Ærø\"", "Façade €"}},
        {"cp1250", "CP1250", 9, 7, {"Łódź", "Žluťoučký kůň"}},
        {"cp1251", "CP1251", 10, 8, {"Привет, мир", "Дом"}},
        {"cp1253", "CP1253", 11, 9, {"Ελλάδα", "Αθήνα"}},
        {"cp932", "CP932", 6, 2, {"日本語", "東京都"}},
        {"utf-16", "UTF-16", 1, 0, {"Müller, \"Ærø\"", "Façade €"}, "\t"},
        {"utf-16-be", "UTF-16BE", 1, 8, {"Привет; мир", "Дом"}, ";", true},
        {"utf-16-le", "UTF-16LE", 1, 2, {"日本語、東京", "東京都"}, ",", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        if (c.charSet == 2 && !fs::exists(cjk))
            continue; // no CJK font file
        bindHost();
        fptest::TempDir dir;
        // Python writes UTF-8 (with U+FEFF first when asked, which iconv carries over).
        const std::string write = R"(
import csv, sys
rows = [["Name", "Id"], [sys.argv[2], "1"], [sys.argv[3], "2"]]
with open(sys.argv[1], "w", newline="",
          encoding="utf-8-sig" if sys.argv[5] == "1" else "utf-8") as f:
    csv.writer(f, delimiter=sys.argv[4]).writerows(rows)
)";
        const std::string read = R"(
import csv, sys
with open(sys.argv[1], newline="", encoding=sys.argv[2]) as f:
    for row in list(csv.reader(f, delimiter=sys.argv[3]))[1:]:
        sys.stdout.buffer.write(row[0].encode("utf-8") + b"\x1d")
)";
        const fs::path utf8 = dir / "data-utf8.csv", csv = dir / "data.csv";
        ASSERT_EQ(fptest::runProgram({"/usr/bin/python3", "-c", write, utf8.string(), c.names[0],
                                      c.names[1], c.separator, c.bom ? "1" : "0"})
                      .exitCode,
                  0);
        ASSERT_EQ(fptest::runProgram({"sh", "-c", "iconv -f UTF-8 -t \"$0\" \"$1\" > \"$2\"",
                                      c.iconv, utf8.string(), csv.string()})
                      .exitCode,
                  0);
        const auto written = fptest::runProgram(
            {"/usr/bin/python3", "-c", read, csv.string(), c.codec, c.separator});
        ASSERT_EQ(written.exitCode, 0) << written.out;
        std::vector<std::string> names;
        std::istringstream in(written.out);
        for (std::string n; std::getline(in, n, '\x1d');)
            names.push_back(n);
        ASSERT_EQ(names, (std::vector<std::string>{c.names[0], c.names[1]}));

        AnyInfo info;
        TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        VDPMarkSet set(20);
        ASSERT_TRUE(set.setSource(FilePath(csv.c_str()), c.encoding, 0, nullptr));
        EXPECT_EQ(set.getEncoding(0), c.encoding);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
        d->GetFont().SetCharSet(c.charSet);
        d->SetFontSize(14);
        ASSERT_TRUE(d->SetContent("$[Name]"));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
        ASSERT_TRUE(g->generate(tool, c.charSet == 2 ? cjk.c_str() : nullptr,
                                BarcodeGenerator::SizeWarnings::Omitted));
        placeDrawnPage(tool);
        ASSERT_EQ(set.update(tool, nullptr), 2);
        ASSERT_TRUE(set.replaceRecords(tool, 0, 1, nullptr, nullptr, 1));
        EXPECT_FALSE(info.hasErrors());
        ASSERT_EQ(tool.numPages(), 2);
        const fs::path pdf = dir / "text.pdf";
        doc.save(pdf);
        EXPECT_EQ(qpdfCheck(pdf), "");
        for (int r = 0; r < 2; ++r) {
            const fs::path txt = dir / ("page" + std::to_string(r) + ".txt");
            fptest::runProgram({"mutool", "draw", "-q", "-F", "txt", "-o", txt.string(),
                                pdf.string(), std::to_string(r + 1)});
            std::ifstream f(txt);
            std::string text((std::istreambuf_iterator<char>(f)), {});
            while (!text.empty() &&
                   (text.back() == '\n' || text.back() == ' ' || text.back() == '\f'))
                text.pop_back();
            EXPECT_EQ(text, names[size_t(r)]) << r;
        }
    }
}

// One text mark over three records of a UTF-8 source: a value that looks like a placeholder
// prints as it stands (placeholders are filled in one pass over the template), and a value its
// Latin font cannot show is reported for its record by the run itself, not only by the check.
TEST(VDPReplace, ValuesStandAsTheyAreAndUnprintableRecordsAreReported) {
    if (!fptest::haveProgram("mutool"))
        GTEST_SKIP() << "mutool missing";
    bindHost();
    fptest::TempDir dir;
    const fs::path csv = dir / "data.csv";
    fptest::writeFile(csv, "Name,Payload\n"
                           "$[Payload],secret\n"
                           "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1,two\n"
                           "M\xC3\xBCller,three\n");
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet set(20);
    ASSERT_TRUE(set.setSource(FilePath(csv.c_str()), VDPCSVReader::kUTF8, 0, nullptr));
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
    d->GetFont().SetCharSet(0);
    d->SetFontSize(14);
    ASSERT_TRUE(d->SetContent("$[Name] / $[Payload]"));
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    placeDrawnPage(tool);
    ASSERT_EQ(set.update(tool, nullptr), 3);
    // The record check finds the same record, and nothing in the others.
    ASSERT_TRUE(set.prepareCheck(tool, VDPMarkSet::CheckMode::Plain));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        AnyInfo checked;
        set.checkRecord(r, checked);
        std::vector<int> found;
        for (int i = 0; i < checked.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            checked.getMessage(i, &severity, &code);
            found.push_back(code);
        }
        EXPECT_EQ(found, r == 1 ? std::vector<int>{1843} : std::vector<int>{});
    }
    EXPECT_TRUE(set.replaceRecords(tool, 0, 2, nullptr, nullptr, 1));
    ASSERT_EQ(tool.numPages(), 3);
    // Record 2 alone could not be printed as given: a warning with the text the record gave.
    std::vector<std::wstring> charset;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const wchar_t* text = info.getMessageW(i, &severity, &code);
        if (code == 1843)
            charset.push_back(text ? text : L"");
    }
    ASSERT_EQ(charset.size(), 1u) << info.count();
    EXPECT_EQ(charset[0], L"2 - \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 / two");
    EXPECT_FALSE(info.hasErrors()) << "the run goes on with the next records";
    const fs::path pdf = dir / "text.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    auto pageText = [&](int page) {
        const fs::path txt = dir / ("page" + std::to_string(page) + ".txt");
        fptest::runProgram({"mutool", "draw", "-q", "-F", "txt", "-o", txt.string(), pdf.string(),
                            std::to_string(page + 1)});
        std::string text = fptest::readFile(txt);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\f'))
            text.pop_back();
        return text;
    };
    EXPECT_EQ(pageText(0), "$[Payload] / secret");
    EXPECT_EQ(pageText(2), "M\xC3\xBCller / three");
}

TEST(VDPReplace, FileNamesAndBadInput) {
    struct Case {
        int a, b, last;
        const char* want;
    } names[] = {{0, 0, 249, "_r1.pdf"},           {0, 99, 249, "_r001_100.pdf"},
                 {100, 199, 249, "_r101_200.pdf"}, {200, 249, 249, "_r201_250.pdf"},
                 {2, 5, 7, "_r3_6.pdf"},           {1, 20, 20, "_r2_21.pdf"},
                 {10, 19, 50, "_r11_20.pdf"},      {1000, 1999, 12000, "_r01001_02000.pdf"}};
    for (const Case& c : names)
        EXPECT_EQ(VDPMarkSet::recordFileSuffix(c.a, c.b, c.last), c.want);

    Template t(false);
    // A range beyond the data: 1830 saying so, nothing changed.
    EXPECT_FALSE(t.set.replaceRecords(*t.tool, 0, 9, nullptr, nullptr, 2));
    ASSERT_EQ(t.info.count(), 1);
    int severity = 0;
    uint16_t code = 0;
    const char* text = t.info.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 1830);
    EXPECT_EQ(severity, 2);
    EXPECT_NE(std::string(text ? text : "").find("the data holds 5"), std::string::npos) << text;
    EXPECT_EQ(t.tool->numPages(), 1);
    // A document without a path cannot be written into files.
    AnyInfo info;
    PDFTool pathless(t.doc->pd(), FilePath(t.dir.path().c_str()), &info, nullptr, nullptr,
                     FilePath());
    EXPECT_FALSE(t.set.replaceToFiles(pathless, 0, 1, 1, VDPMarkSet::Results::Closed, nullptr,
                                      nullptr, VDPMarkSet::FilesFolder::Document, 1));
    EXPECT_TRUE(info.hasErrors());
    // Image forms: a missing file is error 53, an unreadable one 61, the blank an empty form.
    AnyInfo images;
    PDFTool imageTool(t.doc->pd(), FilePath(t.dir.path().c_str()), &images, nullptr, nullptr,
                      FilePath());
    EXPECT_EQ(t.set.createImageForm(FilePath((t.dir / "none.pdf").c_str()), imageTool), nullptr);
    std::ofstream(t.dir / "pic.png") << "not a picture";
    EXPECT_EQ(t.set.createImageForm(FilePath((t.dir / "pic.png").c_str()), imageTool), nullptr);
    std::unique_ptr<PDFXObject> blank(t.set.createImageForm(FilePath(" "), imageTool));
    EXPECT_NE(blank, nullptr);
    std::vector<int> codes;
    for (int i = 0; i < images.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        images.getMessage(i, &severity, &code);
        codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<int>{53, 61}));
}

namespace {

// A one-page PDF showing a Code 128 symbol of the text, as an image file for image marks.
void writeSymbolPdf(const fs::path& file, const char* text) {
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(file.parent_path().c_str()), &info, nullptr, nullptr,
                 FilePath());
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
    ASSERT_TRUE(d->SetContent(text));
    d->SetShowText(false);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    ASSERT_TRUE(tool.deletePages(0, 0));
    doc.save(file);
}

// A one-page document whose image mark (form BC1) takes its file from the records' "Logo"
// field, in the folder img beside the data (which holds a.pdf, a symbol of "IMG-A").
class VDPReplaceImages : public ::testing::Test {
protected:
    // The host is bound before the document is made.
    struct BoundHost {
        BoundHost() { bindHost(); }
    } bound;
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc{1};
    PDFTool tool{doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()};
    VDPMarkSet set{20};

    void SetUp() override {
        if (!fptest::haveProgram("zbarimg") || !fptest::haveProgram("pdftoppm"))
            GTEST_SKIP() << "zbarimg or pdftoppm missing";
        fs::create_directories(dir / "img");
        writeSymbolPdf(dir / "img" / "a.pdf", "IMG-A");
    }

    void setUp(const std::string& records, int32_t count) {
        std::ofstream(dir / "logos.csv") << "Logo;Id\n" << records;
        ASSERT_TRUE(set.setSource(FilePath((dir / "logos.csv").c_str()), 0, 0, nullptr));
        ASSERT_TRUE(set.setImageFolder(FilePath((dir / "img").c_str())));
        // The template: the image mark drawn for record 0 and placed as form BC1.
        ObjRef<BarcodeData> image = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
        ASSERT_TRUE(image);
        auto* img = static_cast<BarcodeDataImage*>(image.get());
        img->SetFieldSource("Logo");
        img->SetMarkSet(&set);
        EXPECT_EQ(img->GetSource(), BarcodeDataImage::kSourceField);
        EXPECT_EQ(img->GetImageCount(), count);
        EXPECT_TRUE(img->UsesPlaceholder("Logo"));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(image.get()));
        ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        const int32_t temp = tool.numPages() - 1;
        CosDoc cos = tool.getCosDoc();
        {
            PageHolder tp(tool.getPDDoc(), temp);
            PDFXObject form(cos, tp.get(), dir.path().c_str(), nullptr);
            const double m[6] = {1, 0, 0, 1, 100, 400};
            form.setMatrix(m);
            PageHolder page(tool.getPDDoc(), 0);
            CosObj xo = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()), atom("XObject"),
                                            {.indirect = true, .sizeHint = 4});
            pdfDictPut(xo, "BC1", form.object());
            const std::string draw = "/BC1 Do\n";
            ASSERT_TRUE(PDFTool::appendContentStream(cos, page.get(), draw.data(), draw.size(),
                                                     nullptr, PageViews::Kept));
        }
        ASSERT_TRUE(tool.deletePages(temp, temp));
        ASSERT_EQ(set.update(tool, nullptr), count);
    }
};

} // namespace

TEST_F(VDPReplaceImages, ImageMarksNamedByAField) {
    writeSymbolPdf(dir / "img" / "b.pdf", "IMG-B");
    ASSERT_NO_FATAL_FAILURE(setUp("a.pdf;1\nb.pdf;2\nmissing.pdf;3\n", 3));
    // Records 1 and 2 only: the third names a missing file.
    ASSERT_TRUE(set.replaceRecords(tool, 0, 1, nullptr, nullptr, 1));
    EXPECT_FALSE(info.hasErrors());
    const fs::path pdf = dir / "images.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    EXPECT_EQ(symbols(pdf, 0, dir / "p0"), (std::vector<std::string>{"IMG-A"}));
    EXPECT_EQ(symbols(pdf, 1, dir / "p1"), (std::vector<std::string>{"IMG-B"}));
}

// Records that name one file draw with the form the first of them made; a file changed between
// two records is read again from there on.
TEST_F(VDPReplaceImages, ImageFileChangedWithinARun) {
    fs::create_directories(dir / "later");
    writeSymbolPdf(dir / "later" / "a.pdf", "IMG-CHANGED");
    ASSERT_NO_FATAL_FAILURE(setUp("a.pdf;1\na.pdf;2\na.pdf;3\na.pdf;4\n", 4));
    // The run asks whether to stop after each record: after the second one the file is
    // replaced (a new size and a later time of change).
    struct Swap {
        fs::path from, to;
        int asked = 0;
    } swap{dir / "later" / "a.pdf", dir / "img" / "a.pdf"};
    // One question per page moved and per sheet added before the records' own.
    const int before = 1 + 3;
    AnyAbort abort(
        [](void* data) -> uint16_t {
            auto* s = static_cast<Swap*>(data);
            if (++s->asked == before + 2) {
                const auto was = fs::last_write_time(s->to);
                fs::copy_file(s->from, s->to, fs::copy_options::overwrite_existing);
                fs::last_write_time(s->to, was + std::chrono::seconds(5));
            }
            return 0;
        },
        &swap);
    ASSERT_TRUE(set.replaceRecords(tool, 0, 3, nullptr, &abort, 1));
    EXPECT_EQ(swap.asked, before + 4);
    EXPECT_FALSE(info.hasErrors());
    const fs::path pdf = dir / "images.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const std::vector<std::string> a{"IMG-A"}, changed{"IMG-CHANGED"};
    EXPECT_EQ(symbols(pdf, 0, dir / "p0"), a);
    EXPECT_EQ(symbols(pdf, 1, dir / "p1"), a);
    EXPECT_EQ(symbols(pdf, 2, dir / "p2"), changed);
    EXPECT_EQ(symbols(pdf, 3, dir / "p3"), changed);
}

TEST(BarcodeDataImage, SourcesAndSettings) {
    fptest::TempDir dir;
    fs::create_directories(dir / "pics");
    for (const char* name : {"a.PDF", "b.jpeg", "c.png", "x.jpg", ".jpg"})
        std::ofstream(dir / "pics" / name) << "x";
    VDPMarkSet set(20);
    BarcodeDataImage img;
    img.SetMarkSet(&set);
    ASSERT_TRUE(img.SetFolder(FilePath((dir / "pics").c_str())));
    EXPECT_EQ(img.GetFileList(), (std::vector<std::string>{"a.PDF", "b.jpeg", "x.jpg"}));
    img.SelectImage(7, BarcodeData::ImageSource::Kept);
    EXPECT_EQ(img.GetImageIndex(), 1);
    EXPECT_EQ(img.GetImagePath().narrow(), (dir / "pics" / "b.jpeg").string());
    img.SelectImage(-2, BarcodeData::ImageSource::Kept);
    EXPECT_EQ(img.GetImageIndex(), 0);
    EXPECT_TRUE(img.MakeVDPCompatible(&set));
    EXPECT_EQ(img.GetSource(), BarcodeDataImage::kSourceFile);
    EXPECT_EQ(img.GetImagePath().narrow(), (dir / "pics" / "a.PDF").string());

    img.SetFieldSource("Photo");
    EXPECT_EQ(std::string(img.GetMarkTextField()), "$[Photo]");
    img.SetFieldSource("$[Photo]");
    EXPECT_EQ(std::string(img.GetMarkTextField()), "$[Photo]");
    EXPECT_EQ(img.GetFieldName(), "Photo");

    std::ofstream(dir / "ten.csv") << "Photo\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    std::ofstream(dir / "none.csv") << "Photo\n";
    ASSERT_TRUE(set.setSource(FilePath((dir / "ten.csv").c_str()), 0, 0, nullptr));
    EXPECT_EQ(img.GetImageCount(), 10);
    ASSERT_TRUE(set.setSource(FilePath((dir / "none.csv").c_str()), 0, 0, nullptr));
    EXPECT_EQ(img.GetImageCount(), 1);

    // Settings: the folder from the UNC key when it gives a path, the image from the ANSI key.
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    BarcodeDataImage stored;
    ASSERT_TRUE(stored.SetImageFile(FilePath((dir / "pics" / "x.jpg").c_str())));
    stored.WriteSettings(*cfg);
    EXPECT_EQ(cfg->Find("BIIUCx60"), cfg->Count()); // the plain path needs no UNC form here
    cfg->SetString("BIFUCx60", (dir / "pics").c_str());
    cfg->SetString("BIFPAx60", "/elsewhere");
    BarcodeDataImage back;
    ASSERT_TRUE(back.ReadSettings(*cfg));
    EXPECT_EQ(back.GetFolderPath().narrow(), (dir / "pics").string() + "/");
    EXPECT_EQ(back.GetImagePath().narrow(), (dir / "pics" / "x.jpg").string());
    EXPECT_TRUE(back.IsEqual(stored) == false); // the folder differs
}

// An image mark from a PDF file is its page as readers show it: a crop box past the media is cut
// to it, and the form's frame starts at the shown page's corner.
TEST(VDPReplace, APdfPictureIsItsPageAsAReaderShowsIt) {
    bindHost();
    const std::vector<std::vector<double>> crops = {
        {-20, -30, 700, 900}, {50, 60, 300, 400}, {-50, 100, 400, 780}};
    fptest::TempDir dir;
    for (size_t k = 0; k < crops.size(); ++k) {
        SCOPED_TRACE(k);
        const fs::path picture = dir / ("picture" + std::to_string(k) + ".pdf");
        {
            TestDoc image(1);
            const std::vector<double>& c = crops[k];
            CosDictPutKeyString(image.page(0), "CropBox",
                                numbers(image.cos(), {c[0], c[1], c[2], c[3]}));
            image.save(picture);
        }
        const std::vector<double> shown = fptest::readerPageBox(picture, 1, "CropBox");
        TestDoc doc(1);
        AnyInfo info;
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        VDPMarkSet set(4);
        std::unique_ptr<PDFXObject> form(set.createImageForm(FilePath(picture.c_str()), tool));
        ASSERT_NE(form, nullptr);
        double box[4] = {};
        ASSERT_TRUE(form->getBBox(box));
        EXPECT_NEAR(box[0], 0, 1e-3);
        EXPECT_NEAR(box[1], 0, 1e-3);
        EXPECT_NEAR(box[2], shown[2] - shown[0], 1e-3);
        EXPECT_NEAR(box[3], shown[3] - shown[1], 1e-3);
        EXPECT_FALSE(info.hasErrors());
    }
}

// A JPEG picture of an image mark becomes a form of its pixels at the set's resolution when no
// reader of the caller's is set; a file that is no JPEG is refused with its message.
TEST(VDPReplace, JPEGPicturesBecomeFormsAtTheSetsResolution) {
    bindHost();
    fptest::TempDir dir;
    const fs::path jpeg = dir / "picture.jpg";
    const fptest::RunResult made = fptest::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys; from PIL import Image; Image.new('RGB', (300, 150), (90, 90, 90))"
         ".save(sys.argv[1], 'JPEG')",
         jpeg.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    const fs::path bad = dir / "broken.jpg";
    fptest::writeFile(bad.string(), "not a picture");
    TestDoc doc(1);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet set(4);
    set.setImageResolution(300);
    std::unique_ptr<PDFXObject> form(set.createImageForm(FilePath(jpeg.c_str()), tool));
    ASSERT_NE(form, nullptr);
    double box[4] = {};
    ASSERT_TRUE(form->getBBox(box));
    EXPECT_NEAR(box[2] - box[0], 72, 1e-6);
    EXPECT_NEAR(box[3] - box[1], 36, 1e-6);
    EXPECT_FALSE(info.hasErrors());
    std::unique_ptr<PDFXObject> refused(set.createImageForm(FilePath(bad.c_str()), tool));
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(info.hasErrors());
}
