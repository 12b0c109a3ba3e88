// Barcode pages drawn into real documents: checked by qpdf, rendered by pdftoppm at 600 dpi and
// read back by zbarimg, ZXingReader and dmtxread; the content stream and stored settings read
// back as written.
#include "marks/barcode_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/object.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "marks/barcode_bitmap.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_data_image.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/support/subset_fonts.h"
#include "pdf/fonts/pdf_font.h"
#include "support/barcode_decoders.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

struct Drawn {
    bool ok = false;
    int page = -1;
};

// Draws the data as a new last page of the document.
Drawn draw(PDFTool& tool, BarcodeData* data,
           BarcodeGenerator::SizeWarnings warnings = BarcodeGenerator::SizeWarnings::Omitted) {
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data));
    Drawn d;
    if (!g)
        return d;
    d.ok = g->generate(tool, nullptr, warnings);
    d.page = tool.numPages() - 1;
    return d;
}

// Page (0-based) rendered at 600 dpi in gray.
fs::path render(const fs::path& pdf, int page, const fs::path& stem) {
    const std::string n = std::to_string(page + 1);
    fptest::runProgram({"pdftoppm", "-r", "600", "-gray", "-f", n, "-l", n, "-singlefile",
                        pdf.string(), stem.string()});
    return stem.string() + ".pgm";
}

std::string contents(CosObj page) {
    return streamData(CosDictGetKeyString(page, "Contents"));
}

ObjRef<BarcodeData> make(int type, const char* content) {
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
    EXPECT_TRUE(d->SetContent(content)) << type << " " << content;
    return d;
}

std::string stringValue(CosObj obj) {
    if (CosObjGetType(obj) != CosString)
        return "";
    ASTArraySize n = 0;
    const char* bytes = CosStringValue(obj, &n);
    return std::string(bytes, n);
}

// A binary PGM (P5, 8 bits); width 0 when the file is none.
struct Pgm {
    int width = 0;
    int height = 0;
    std::string px;
    bool dark(int x, int y) const { return static_cast<unsigned char>(px[y * width + x]) < 128; }
};

Pgm readPgm(const fs::path& file) {
    Pgm img;
    const std::string data = fptest::readFile(file);
    // Header: "P5", width, height, maximum, each after white space or "#" comment lines.
    size_t at = 2;
    int fields[3] = {};
    for (int& f : fields) {
        while (at < data.size() &&
               (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
            if (data[at] == '#')
                at = data.find('\n', at);
            else
                ++at;
        }
        if (at >= data.size() || !std::isdigit(static_cast<unsigned char>(data[at])))
            return Pgm();
        f = std::atoi(data.c_str() + at);
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
            ++at;
    }
    ++at;
    const size_t size = size_t(fields[0]) * size_t(fields[1]);
    if (data.compare(0, 2, "P5") != 0 || fields[2] != 255 || data.size() < at + size)
        return Pgm();
    img.width = fields[0];
    img.height = fields[1];
    img.px = data.substr(at, size);
    return img;
}

// The n x n module grid of a rendered square symbol whose dark pixels span the symbol (the
// first row, first column and last column hold dark modules), row 0 at the top.
std::vector<bool> readGrid(const Pgm& img, int n) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.dark(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    std::vector<bool> grid;
    if (x1 < 0)
        return grid;
    const double mx = double(x1 - x0 + 1) / n, my = double(y1 - y0 + 1) / n;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            grid.push_back(img.dark(x0 + int((c + 0.5) * mx), y0 + int((r + 0.5) * my)));
    return grid;
}

} // namespace

TEST(BarcodeGenerator, PagesReadBackWithTheDecoders) {
    if (!fptest::haveDecoders() || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "decoders missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    struct Case {
        int type;
        const char* content;
        const char* zbarWant; // "" when zbar is not asked
        const char* zxingFormat;
        const char* zxingWant;
    } cases[] = {
        {1, "400638133393", "4006381333931", "EAN-13", "4006381333931"},
        {0, "9638507", "96385074", "EAN-8", "96385074"},
        {2, "03600029145", "0036000291452", "UPC-A", "036000291452"},
        {4, "FOLIO-21", "FOLIO-21", "Code39", "FOLIO-21"},
        {21, "123456", "-1234562", "Code39", "-1234562"},
        {6, "Sheet 0042/7", "Sheet 0042/7", "Code128", "Sheet 0042/7"},
        {7, "(01)04012345678901(10)AB12", "", "Code128",
         "0104012345678901\x1D"
         "10AB12"},
        {7, "~FN>0104012345678901~FN>10AB-12/x", "", "Code128",
         "0104012345678901\x1D"
         "10AB-12/x"},
        {8, "1234567", "", "ITF", "12345670"},
        {9, "1234567890123", "", "ITF", "12345678901231"},
        {13, "A40156B", "A40156B", "Codabar", "40156"},
        {27, "Folioprep Data Matrix 2026", "", "DataMatrix", "Folioprep Data Matrix 2026"},
        {32, "https://example.com/lot/4711", "https://example.com/lot/4711", "QRCode",
         "https://example.com/lot/4711"},
    };
    std::vector<int> pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ObjRef<BarcodeData> d = make(c.type, c.content);
        if (c.type == 8)
            static_cast<BarcodeData*>(d.get())->SetCheckDigit(true);
        const Drawn drawn = draw(tool, d.get());
        ASSERT_TRUE(drawn.ok);
        pages.push_back(drawn.page);
    }
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "barcodes.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.content);
        const fs::path img = render(pdf, pages[i], dir / ("page" + std::to_string(i)));
        if (*c.zbarWant) {
            EXPECT_EQ(fptest::zbar(img, c.type == 8 ? "-Si25.min-length=2" : ""), c.zbarWant);
        }
        if (c.type <= 3)
            continue; // ZXingReader 2.0 stops on an assertion over the printed digits
        EXPECT_EQ(fptest::zxing(img, c.zxingFormat), c.zxingWant);
        if (c.type == 7) { // GS1-128: the symbology identifier of a leading FNC1
            const std::string all =
                fptest::runProgram({"ZXingReader", "-format", "Code128", img.string()}).out;
            EXPECT_NE(all.find("Identifier: ]C1"), std::string::npos) << all;
        }
        if (c.type == 27) {
            EXPECT_EQ(fptest::dmtx(img, "-C0"), c.zxingWant);
        }
    }
}

// Symbols drawn as pages of one run take one colour space, one graphics state, one group and one
// font of each kind, as qpdf reads the saved file: every page names the same objects, and no two
// fonts of the file are alike.
TEST(BarcodeGenerator, SymbolsOfOneRunShareTheirResources) {
    if (!fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "qpdf missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    const struct {
        int type;
        const char* content;
    } cases[] = {{1, "400638133393"}, {6, "Sheet 0042/7"}, {8, "1234567"},
                 {27, "Lot 4711"},     {32, "https://example.com/lot/4711"},
                 {1, "400638133394"}, {6, "Sheet 0043/7"}};
    for (const auto& c : cases) {
        ObjRef<BarcodeData> d = make(c.type, c.content);
        ASSERT_TRUE(draw(tool, d.get()).ok) << c.content;
    }
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "run.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // Per resource slot of the barcode pages: how many distinct objects the pages name there
    // and how many pages name one; then the file's fonts and how many of them differ.
    const char* script = R"(import json, subprocess, sys
j = json.loads(subprocess.run(["qpdf", "--json=2", sys.argv[1]], capture_output=True,
                              check=True).stdout)
objects = j["qpdf"][1]
def value(v):
    return objects["obj:" + v]["value"] if isinstance(v, str) and v.endswith(" R") else v
slots = {}
for p in j["pages"][1:]:
    res = value(value(objects["obj:" + p["object"]]["value"]).get("/Resources", {}))
    for kind, name in (("/Font", "/bf"), ("/ColorSpace", "/bc2"), ("/ExtGState", "/fgs"),
                       ("/Properties", "/ocb")):
        ref = value(res.get(kind, {})).get(name)
        if ref is not None:
            slots.setdefault(kind + name, []).append(ref)
for slot in sorted(slots):
    print(slot, len(set(slots[slot])), len(slots[slot]))
fonts = [json.dumps(o["value"], sort_keys=True) for o in objects.values()
         if isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Font"]
print("fonts", len(fonts), len(set(fonts)))
)";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::pair<int, int>> slots;
    std::istringstream in(r.out);
    for (std::string slot; in >> slot;)
        in >> slots[slot].first >> slots[slot].second;
    const int pages = int(sizeof cases / sizeof cases[0]);
    for (const char* slot : {"/ColorSpace/bc2", "/ExtGState/fgs", "/Properties/ocb"})
        EXPECT_EQ(slots[slot], std::make_pair(1, pages)) << slot << "\n" << r.out;
    // The EAN-13 text takes digits only, the other texts the whole code page: two fonts.
    EXPECT_EQ(slots["/Font/bf"].first, 2) << r.out;
    EXPECT_EQ(slots["fonts"], std::make_pair(2, 2)) << r.out;
}

// Three pixels per module at 600 dpi, with bar width reduction: still read.
TEST(BarcodeGenerator, SmallModulesWithReductionReadBack) {
    if (!fptest::haveDecoders() || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "decoders missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    const double px3 = 3 * 72.0 / 600;
    struct Case {
        int type;
        const char* content;
        const char* format;
    } cases[] = {{6, "Lot 4711-B", "Code128"},
                 {4, "FP21", "Code39"},
                 {32, "Folioprep at 3 px", "QRCode"},
                 {27, "Folioprep at 3 px", "DataMatrix"}};
    std::vector<int> pages;
    for (const Case& c : cases) {
        ObjRef<BarcodeData> d = make(c.type, c.content);
        d->SetModuleWidth(px3);
        d->SetReduction(c.type == 27 || c.type == 32 ? 0 : 0.25 * px3);
        d->SetBarHeight(30);
        ASSERT_TRUE(draw(tool, d.get()).ok);
        pages.push_back(tool.numPages() - 1);
    }
    const fs::path pdf = dir / "small.pdf";
    doc.save(pdf);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(cases[i].content);
        const fs::path img = render(pdf, pages[i], dir / ("small" + std::to_string(i)));
        EXPECT_EQ(fptest::zxing(img, cases[i].format), cases[i].content);
        if (cases[i].type != 27) {
            EXPECT_EQ(fptest::zbar(img), cases[i].content);
        }
    }
    // The human-readable text is text: pdftotext finds it.
    if (fptest::haveProgram("pdftotext")) {
        const std::string n = std::to_string(pages[0] + 1);
        const std::string t =
            fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"}).out;
        EXPECT_NE(t.find("Lot 4711-B"), std::string::npos) << t;
    }
}

TEST(BarcodeGenerator, EAN13ContentStream) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = make(1, "400638133393");
    const Drawn drawn = draw(tool, d.get());
    ASSERT_TRUE(drawn.ok);
    const std::string text = contents(doc.page(drawn.page));
    size_t at = 0;
    for (const char* part : {"/bgs gs\n", "0.00 0.00 0.00 0.00 k\n", "re f\n", "/fgs gs\n",
                             "0 J 0 j 10 M []0 d\n", "/bc2 cs 1.00 scn\n", "/bc2 CS 1.00 SCN\n",
                             "/OC /ocb BDC\n", "BT 0 Tr\n", "/bf 1 Tf\n", "ET\n", "EMC\n"}) {
        const size_t next = text.find(part, at);
        ASSERT_NE(next, std::string::npos) << part << "\n" << text;
        at = next;
    }
    // Bars are filled rectangles inside the marked content; nothing on the page is stroked.
    int bars = 0, digits = 0;
    for (size_t p = text.find("BDC\n"); (p = text.find(" re f\n", p)) != std::string::npos; ++p)
        ++bars;
    EXPECT_EQ(text.find(" S\n"), std::string::npos) << text;
    for (size_t p = 0; (p = text.find(") Tj\n", p)) != std::string::npos; ++p)
        ++digits;
    EXPECT_EQ(bars, 30);
    EXPECT_EQ(digits, 13);
    // The stored settings read back as an equal barcode.
    CosObj page = doc.page(drawn.page);
    ObjRef<BarcodeData> back = ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(page));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(*d));
    ASSERT_NE(back->GetFont().GetPDFFont(), nullptr); // the form's one font draws its text
    EXPECT_STREQ(back->GetFont().GetName(), "Helvetica");
    // With two fonts in the resources the data keeps none (it is loaded again by name).
    CosObj fonts = CosDictGetKeyString(CosDictGetKeyString(page, "Resources"), "Font");
    CosDictPutKeyString(fonts, "bf2", CosDictGetKeyString(fonts, "bf"));
    ObjRef<BarcodeData> two = ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(page));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->GetFont().GetPDFFont(), nullptr);
    CosObj bc = CosDictGetKeyString(CosDictGetKeyString(page, "KRVS_Tools"), "Barcode");
    char version[16] = "";
    pdfGetText(CosDictGetKeyString(bc, "Version"), version, sizeof version);
    EXPECT_STREQ(version, "21.00.018");
}

TEST(BarcodeGenerator, ColoursStatesAndPlaceholders) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = make(6, "Spot 1234");
    d->SetBarColor(MarkColor("PANTONE 485 C", nullptr, 0.8), BarcodeData::Overprint::On);
    MarkColor body("Varnish", nullptr, 1.0);
    d->SetBodyColor(body);
    MarkColor none;
    none.setTransparent(true);
    d->SetBackgroundColor(none, BarcodeData::Overprint::Off);
    const Drawn drawn = draw(tool, d.get());
    ASSERT_TRUE(drawn.ok);
    const std::string text = contents(doc.page(drawn.page));
    EXPECT_EQ(text.find("/bgs gs"), std::string::npos);
    EXPECT_EQ(text.rfind("/fgs gs\n", 0), 0u);
    EXPECT_NE(text.find("/bc2 cs 0.80 1 scn\n"), std::string::npos) << text;
    CosObj res = CosDictGetKeyString(doc.page(drawn.page), "Resources");
    CosObj fgs = CosDictGetKeyString(CosDictGetKeyString(res, "ExtGState"), "fgs");
    // A body colour never overprints of itself: the front state leaves overprint to the page
    // that paints the form.
    for (const char* key : {"op", "OP", "OPM"})
        EXPECT_FALSE(CosDictKnownKeyString(fgs, key)) << key;
    CosObj cs = CosDictGetKeyString(CosDictGetKeyString(res, "ColorSpace"), "bc2");
    EXPECT_EQ(atomText(CosArrayGet(cs, 0)), "DeviceN");
    EXPECT_EQ(nameList(CosArrayGet(cs, 1)), (std::vector<std::string>{"PANTONE 485 C", "Varnish"}));
    CosObj ocb = CosDictGetKeyString(CosDictGetKeyString(res, "Properties"), "ocb");
    char ocName[32] = "";
    pdfGetText(CosDictGetKeyString(ocb, "Name"), ocName, sizeof ocName);
    EXPECT_STREQ(ocName, "Tovanex VDP");

    // A bare placeholder: background, front state and marks only, settings still stored.
    ObjRef<BarcodeData> ph = make(70, "x");
    ph->SetMarkText("$[lot]");
    ph->ReplacePlaceholder("lot", "");
    ASSERT_TRUE(ph->IsPlaceholderOnly());
    const Drawn p = draw(tool, ph.get());
    ASSERT_TRUE(p.ok);
    const std::string pt = contents(doc.page(p.page));
    EXPECT_EQ(pt.find("BDC"), std::string::npos);
    EXPECT_TRUE(CosDictKnownKeyString(doc.page(p.page), "KRVS_Tools"));

    // A fixed width too small: drawn, with warning 1833 after success.
    ObjRef<BarcodeData> narrow = make(6, "Too wide for its box");
    narrow->SetFixedWidth(20);
    ASSERT_TRUE(draw(tool, narrow.get(), BarcodeGenerator::SizeWarnings::Reported).ok);
    int severity = 0;
    uint16_t code = 0;
    info.getMessage(info.count() - 1, &severity, &code);
    EXPECT_EQ(code, 1833);
    EXPECT_EQ(severity, kInfoWarning);
    const fs::path pdf = dir / "colours.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
}

TEST(BarcodeGenerator, LargeSymbolsAndRefusals) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    // A 7,000-byte QR: more rectangles than the buffer holds, and settings that survive.
    std::string big;
    for (int i = 0; i < 7000; ++i)
        big += char('0' + i % 10);
    ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
    static_cast<BarcodeDataQR*>(qr.get())->SetErrorLevel(0);
    ASSERT_TRUE(qr->SetContent(big.c_str()));
    qr->SetModuleWidth(0.5);
    ASSERT_TRUE(draw(tool, qr.get()).ok);
    ObjRef<BarcodeData> back =
        ObjRef<BarcodeData>::adopt(BarcodeData::CreateFromXObject(doc.page(tool.numPages() - 1)));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetContent(), big.c_str());
    EXPECT_TRUE(back->IsEqual(*qr));
    // Content no Data Matrix holds: nothing reported as drawn.
    ObjRef<BarcodeData> dm = ObjRef<BarcodeData>::adopt(BarcodeData::Create(27));
    dm->SetContentRaw(std::string(3000, '\x7f').c_str());
    static_cast<BarcodeDataDMatrix*>(dm.get())->SetEncodation(1);
    EXPECT_FALSE(draw(tool, dm.get()).ok);
    const fs::path pdf = dir / "large.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    if (fptest::haveDecoders()) {
        const fs::path img = render(pdf, 1, dir / "qr");
        EXPECT_EQ(fptest::zxing(img, "QRCode"), big);
    }
}

// Add-ons of EAN-8 and UPC-E are drawn as those of EAN-13 and UPC-A are: zbar reads them.
TEST(BarcodeGenerator, AddOnsOfEveryEANTypeReadBack) {
    if (!fptest::haveDecoders() || !fptest::haveProgram("pdftoppm"))
        GTEST_SKIP() << "decoders missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    struct Case {
        int type;
        const char* content;
        const char* addOn;
        const char* symbol; // zbar's reading of the main symbol
    } cases[] = {
        {0, "9638507", "12", "EAN-8:96385074"},
        {0, "9638507", "52495", "EAN-8:96385074"},
        {3, "0123456", "52495", "EAN-13:0012345000065"}, // zbar reads UPC-E expanded
        {3, "0123456", "07", "EAN-13:0012345000065"},
        {1, "400638133393", "52495", "EAN-13:4006381333931"},
        {2, "03600029145", "12", "EAN-13:0036000291452"},
    };
    std::vector<int> pages;
    for (const Case& c : cases) {
        ObjRef<BarcodeData> d = make(c.type, c.content);
        ASSERT_TRUE(d->SetAddOnText(c.addOn, BarcodeData::AddOnLength::Any));
        const Drawn drawn = draw(tool, d.get());
        ASSERT_TRUE(drawn.ok);
        pages.push_back(drawn.page);
    }
    const fs::path pdf = dir / "addons.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (size_t i = 0; i < pages.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.content) + "+" + c.addOn);
        const fs::path img = render(pdf, pages[i], dir / ("addon" + std::to_string(i)));
        const std::string read =
            fptest::runProgram({"zbarimg", "-q", "-Sean2.enable", "-Sean5.enable", img.string()})
                .out;
        EXPECT_NE(read.find(c.symbol), std::string::npos) << read;
        const std::string addOn =
            std::string(std::strlen(c.addOn) == 2 ? "EAN-2:" : "EAN-5:") + c.addOn;
        EXPECT_NE(read.find(addOn), std::string::npos) << read;
    }
}

// Content a symbology cannot carry is refused, never drawn as a symbol that reads as other
// data or as nothing: the generator answers false with the reason (1831) and adds no page.
TEST(BarcodeGenerator, ContentTheSymbologyCannotCarryIsRefused) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    std::string digits(7000, '1'), longGS1 = "~FN>10" + std::string(100000, '7');
    struct Case {
        const char* name;
        int type;
        std::string content;
        bool setAccepts; // SetContent takes it (else the content is set raw)
        const char* reason;
    };
    const Case cases[] = {
        {"GS1-128 of bytes beyond ASCII", 7, "~FN>10\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false,
         "GS1 character set"},
        {"GS1-128 of 100,000 characters", 7, longGS1, false, "more than the 48"},
        {"GS1-128 of 49 characters", 7, "(10)" + std::string(47, 'A'), false, "more than the 48"},
        {"Data Matrix too large for any symbol", 27, std::string(3000, 'x'), true,
         "too large for any symbol"},
        {"QR too large for any symbol", 32, digits, true, "too large for any symbol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.clear();
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        EXPECT_EQ(d->SetContent(c.content.c_str()), c.setAccepts);
        if (!c.setAccepts)
            d->SetContentRaw(c.content.c_str()); // as variable data fills it
        const int before = tool.numPages();
        EXPECT_FALSE(draw(tool, d.get()).ok);
        EXPECT_EQ(tool.numPages(), before) << "no page for a refused symbol";
        ASSERT_EQ(info.count(), 1);
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(0, &severity, &code);
        EXPECT_EQ(code, 1831);
        EXPECT_EQ(severity, kInfoError);
        ASSERT_TRUE(text);
        EXPECT_NE(std::string(text).find(c.reason), std::string::npos) << text;
    }
    // Code 39 takes "*" as its start and stop character only: no data, no symbol.
    ObjRef<BarcodeData> c39 = ObjRef<BarcodeData>::adopt(BarcodeData::Create(4));
    ASSERT_TRUE(c39->SetContent("AB"));
    for (const char* stars : {"*", "**", "***"}) {
        EXPECT_FALSE(c39->SetContent(stars)) << stars;
        EXPECT_STREQ(c39->GetContent(), "AB");
    }
    EXPECT_TRUE(c39->SetContent("*AB-1*"));
    EXPECT_STREQ(c39->GetContent(), "AB-1");
    // What the symbologies can carry still draws: 48 GS1 characters, an escape form.
    for (const char* gs1 : {"(10)ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghi",
                            "~FN>0104012345678901~FN>10AB-12/x"}) {
        SCOPED_TRACE(gs1);
        info.clear();
        ObjRef<BarcodeData> d = make(7, gs1);
        EXPECT_TRUE(draw(tool, d.get()).ok);
        EXPECT_EQ(info.count(), 0);
    }
}

TEST(BarcodeGenerator, BinaryCodesWithColoursAndTriangles) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> la = make(16, "1234");
    la->SetBinaryOption1(true);
    ASSERT_TRUE(la->SetBarColorAt(0, MarkColor("Red", nullptr, 1.0)));
    ASSERT_TRUE(la->SetBarColorAt(1, MarkColor("Blue", nullptr, 1.0)));
    const Drawn d = draw(tool, la.get());
    ASSERT_TRUE(d.ok);
    const std::string text = contents(doc.page(d.page));
    EXPECT_NE(text.find("q\n"), std::string::npos);
    EXPECT_NE(text.find("/cl1 CS"), std::string::npos);
    EXPECT_NE(text.find("/cl2 CS"), std::string::npos);
    EXPECT_NE(text.find("l h f\n"), std::string::npos);
    EXPECT_NE(text.find("Q\n"), std::string::npos);
    ObjRef<BarcodeData> eb = make(18, "1234");
    ASSERT_TRUE(eb->SetBarColorAt(0, MarkColor("Green", nullptr, 1.0)));
    const Drawn e = draw(tool, eb.get());
    ASSERT_TRUE(e.ok);
    EXPECT_NE(contents(doc.page(e.page)).find("/cl0 CS"), std::string::npos);
    for (int type : {14, 17, 19, 28, 29, 30, 31, 33, 70}) {
        SCOPED_TRACE(type);
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        ASSERT_TRUE(draw(tool, b.get()).ok);
    }
    const fs::path pdf = dir / "binary.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
}

// pikepdf places a barcode page as a form on a cyan page, painted under a graphics state of the
// placing page (as the object tools set opacity and overprint); every part of the barcode takes
// that state. Opacity: each pixel of ground, bars and frame is the half-way blend of the opaque
// render over what lies below (pdftoppm), and every fill of the form is at half alpha, with no
// strokes (mutool trace). Overprint (Ghostscript's tiffsep): black bars that do not overprint of
// themselves keep the cyan below where the placing state overprints and knock it out where it
// does not; bars that overprint of themselves keep it either way; a white ground knocks out.
const char* const kPlacedStates = R"(
import sys, re, subprocess, pikepdf, numpy as np, PIL.Image as I
src, out = pikepdf.open(sys.argv[1]), sys.argv[2]
del src.pages[0]  # the test document's blank page
def place(index, state, name):
    pdf = pikepdf.new()
    pdf.pages.append(src.pages[index])
    page = pdf.pages[0]
    form = page.as_form_xobject()
    form.BBox = page.MediaBox  # the whole page, the frame outside the trim box too
    w, h = float(page.MediaBox[2]) + 100, float(page.MediaBox[3]) + 100
    gs = pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, **state)
    res = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form),
                             ExtGState=pikepdf.Dictionary(GS0=gs))
    content = b'1 0 0 0 k 0 0 %.2f %.2f re f q /GS0 gs 1 0 0 1 50 50 cm /Fm0 Do Q' % (w, h)
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, w, h], Resources=res,
        Contents=pdf.make_stream(content))))
    del pdf.pages[0]
    path = out + '/' + name + '.pdf'
    pdf.save(path)
    return path, h
def box(index, key, h, dpi):
    b = [float(v) + 50 for v in src.pages[index].obj[key]]
    s = dpi / 72.0
    return int(round(b[0] * s)), int(round((h - b[3]) * s)), int(round(b[2] * s)), int(round((h - b[1]) * s))
def region(shape, b, inside):
    m = np.zeros(shape, bool)
    m[b[1]:b[3], b[0]:b[2]] = True
    return m if inside else ~m
def steady(mask):
    # Pixels whose eight neighbours share the mask: no anti-aliased edges.
    core = mask.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            core &= np.roll(np.roll(mask, dy, 0), dx, 1)
    return core
def rgb(path, name):
    subprocess.run(['pdftoppm', '-r', '144', '-singlefile', path, out + '/' + name], check=True)
    return np.asarray(I.open(out + '/' + name + '.ppm').convert('RGB')).astype(float)
# Opacity on the framed barcode (page 0).
opaque, h = place(0, {'ca': 1, 'CA': 1}, 'opaque')
half, _ = place(0, {'ca': 0.5, 'CA': 1}, 'half')
O, T = rgb(opaque, 'opaque'), rgb(half, 'half')
below = O[2, 2]
trim, art = box(0, '/TrimBox', h, 144), box(0, '/ArtBox', h, 144)
dark, white = O.sum(2) < 150, O.min(2) > 250
ground = steady(white & region(white.shape, trim, True))
bars = steady(dark & region(dark.shape, art, True))
frame = steady(dark & region(dark.shape, trim, False))
ground_half = 0.5 * O + 0.5 * below
bars_half = 0.5 * O + 0.5 * T[ground].mean(0)
for name, mask, want in (('ground', ground, ground_half), ('bars', bars, bars_half),
                         ('frame', frame, ground_half)):
    print('%s_pixels=%d' % (name, mask.sum()))
    print('%s_error=%.1f' % (name, np.abs(T[mask] - want[mask]).max()))
for index in (0, 1):
    trace = subprocess.run(['mutool', 'trace', place(index, {'ca': 0.5, 'CA': 1}, 'traced')[0]],
                           capture_output=True, text=True).stdout
    fills = re.findall(r'<fill_(?:path|text)[^>]*>', trace)
    print('fills%d=%d' % (index, len(fills)))
    print('fills_half%d=%d' % (index, sum(1 for f in fills if 'alpha=".5"' in f)))
    print('strokes%d=%d' % (index, len(re.findall(r'<stroke_(?:path|text)', trace))))
# Overprint on the barcode without ground (page 1) and on the framed one (page 0).
def plates(index, state, name):
    path, h = place(index, state, name)
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r288',
                    '-sOutputFile=' + out + '/' + name + '.tif', path], check=True)
    ink = lambda plate: np.asarray(I.open(out + '/' + name + '(' + plate + ').tif').convert('L')) < 128
    black, cyan = ink('Black'), ink('Cyan')
    bars = steady(black & region(black.shape, box(index, '/ArtBox', h, 288), True))
    ground = steady(~black & region(black.shape, box(index, '/TrimBox', h, 288), True))
    print('%s_bars=%d' % (name, bars.sum()))
    print('%s_cyan_under_bars=%.3f' % (name, cyan[bars].mean()))
    print('%s_cyan_in_ground=%.3f' % (name, cyan[ground].mean()))
overprint = {'op': True, 'OP': False, 'OPM': 1}
plates(1, overprint, 'overprint')
plates(1, {}, 'knockout')
plates(0, overprint, 'grounded')
plates(2, {}, 'own')
)";

TEST(BarcodeGenerator, APlacingPagesOpacityAndOverprintReachEveryPart) {
    if (!fptest::haveProgram("pdftoppm") || !fptest::haveProgram("gs") ||
        !fptest::haveProgram("mutool"))
        GTEST_SKIP() << "pdftoppm, gs or mutool missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    // Page 1: white ground, frame, margin indicators and text; page 2: no ground, no text, corner
    // marks.
    ObjRef<BarcodeData> framed = make(6, "FP-2026-0081");
    framed->SetFrameSize(4);
    framed->SetRectFrame(true);
    framed->SetMarginIndicator(true);
    ASSERT_TRUE(draw(tool, framed.get()).ok);
    ObjRef<BarcodeData> bare = make(6, "FP-2026-0081");
    MarkColor none;
    none.setTransparent(true);
    bare->SetBackgroundColor(none, BarcodeData::Overprint::Off);
    bare->SetShowText(false);
    bare->SetFrameSize(4);
    bare->SetCornerMarks(true);
    // Page 3: the same bars overprinting of themselves (the default); page 2's knock out of
    // themselves and leave overprint to the placing page.
    ObjRef<BarcodeData> own = make(6, "FP-2026-0081");
    own->SetBackgroundColor(none, BarcodeData::Overprint::Off);
    own->SetShowText(false);
    ASSERT_EQ(own->GetBarOverprint(), BarcodeData::Overprint::On);
    bare->SetBarColor(MarkColor(bare->GetBarColor()), BarcodeData::Overprint::Off);
    ASSERT_TRUE(draw(tool, bare.get()).ok);
    ASSERT_TRUE(draw(tool, own.get()).ok);
    const fs::path pdf = dir / "barcodes.pdf";
    doc.save(pdf);
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), "-c", kPlacedStates, pdf.string(), dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string lines = "\n" + r.out;
    auto value = [&](const std::string& key) {
        const size_t at = lines.find("\n" + key + "=");
        return at == std::string::npos ? -1.0 : std::atof(lines.c_str() + at + key.size() + 2);
    };
    for (const char* part : {"ground", "bars", "frame"}) {
        SCOPED_TRACE(part);
        EXPECT_GT(value(std::string(part) + "_pixels"), 20) << r.out;
        EXPECT_LE(value(std::string(part) + "_error"), 4) << r.out;
    }
    for (const std::string page : {"0", "1"}) {
        SCOPED_TRACE(page);
        EXPECT_GT(value("fills" + page), 10) << r.out;
        // All fills but the cyan page's.
        EXPECT_EQ(value("fills_half" + page), value("fills" + page) - 1) << r.out;
        EXPECT_EQ(value("strokes" + page), 0) << r.out;
    }
    struct Case {
        const char* name;
        double cyanUnderBars;
    } cases[] = {{"overprint", 1}, {"knockout", 0}, {"grounded", 0}, {"own", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string n = c.name;
        EXPECT_GT(value(n + "_bars"), 100) << r.out;
        EXPECT_NEAR(value(n + "_cyan_under_bars"), c.cyanUnderBars, 0.01) << r.out;
    }
    EXPECT_NEAR(value("overprint_cyan_in_ground"), 1, 0.01) << r.out; // no ground to knock out
    EXPECT_NEAR(value("grounded_cyan_in_ground"), 0, 0.01) << r.out;
}

// Ghostscript's separations: bars land on their colour's plate and the body colour's, nothing
// on the others; a knockout background leaves no ink, an overprinting one keeps what lies below.
TEST(BarcodeGenerator, SeparationsCarryTheMarkColours) {
    if (!fptest::haveProgram("gs"))
        GTEST_SKIP() << "ghostscript missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = make(6, "Plates 42");
    d->SetBarColor(MarkColor("PANTONE 485 C", nullptr, 1.0), BarcodeData::Overprint::On);
    d->SetBodyColor(MarkColor("Varnish", nullptr, 1.0));
    d->SetShowText(false);
    ASSERT_TRUE(draw(tool, d.get()).ok);
    const int page = tool.numPages() - 1;
    const fs::path pdf = dir / "plates.pdf";
    doc.save(pdf);
    const std::string n = std::to_string(page + 1);
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                        "-dFirstPage=" + n, "-dLastPage=" + n,
                        "-sOutputFile=" + (dir / "sep.tif").string(), pdf.string()});
    // Ink coverage per plate: the share of pixels carrying ink (tiffsep: 0 = full ink).
    const std::string script =
        "import sys, glob, PIL.Image as I\n"
        "for f in sorted(glob.glob(sys.argv[1] + '/sep(*).tif')):\n"
        "    im = I.open(f).convert('L'); px = list(im.getdata())\n"
        "    print(f[f.index('(') + 1:f.rindex(')')] + '=' + str(sum(1 for p in px if p < 128)))\n";
    const std::string out =
        fptest::runProgram({fptest::python3(), "-c", script, dir.path().string()}).out;
    auto inked = [&](const std::string& plate) {
        const size_t at = out.find(plate + "=");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + plate.size() + 1);
    };
    EXPECT_GT(inked("PANTONE 485 C"), 0) << out;
    EXPECT_GT(inked("Varnish"), 0) << out;
    EXPECT_EQ(inked("Black"), 0) << out;
    EXPECT_EQ(inked("Cyan"), 0) << out;
}

// The screen-dot code screens the page it is drawn on: the page's graphics states take the
// code's halftone, the page records the screening, and the page still renders the code's grid
// (pdftoppm and Ghostscript) with its settings intact.
TEST(BarcodeGenerator, ZentrikScreensItsPage) {
    if (!fptest::haveProgram("pdftoppm") || !fptest::haveProgram("gs") ||
        !fptest::haveProgram("qpdf"))
        GTEST_SKIP() << "pdftoppm, gs or qpdf missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = make(33, "123456789");
    auto* z = static_cast<BarcodeDataZentrik*>(d.get());
    SColTable inks(z->GetInks());
    const double orange[4] = {0, 0.5, 1, 0};
    inks.add(std::make_unique<SColor>("Spot Orange", 0, 4, orange, 0.6));
    z->SetScreening(nullptr, &inks);
    const Drawn drawn = draw(tool, d.get());
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(info.count(), 0);
    CosObj page = doc.page(drawn.page);
    CosObj screening = CosDictGetKeyString(CosDictGetKeyString(page, "KRVS_Tools"), "Screening");
    ASSERT_EQ(CosObjGetType(screening), CosDict) << "the page records its screening";
    CosObj group = CosDictGetKeyString(screening, "Default");
    EXPECT_EQ(stringValue(CosDictGetKeyString(group, "Sys")), "Velour Classic");
    EXPECT_EQ(stringValue(CosDictGetKeyString(group, "Func")), "KVX_MultiDot_24x24_B");
    EXPECT_EQ(atomText(CosDictGetKeyString(CosDictGetKeyString(group, "Angles"), "Default")),
              "Magenta");

    // The stored barcode settings survive the rewrite of the page, screening included.
    ObjRef<BarcodeData> back = ObjRef<BarcodeData>::adopt(BarcodeGenerator::ReadSettings(page));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(*d));

    const fs::path pdf = dir / "zentrik.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const std::string json =
        fptest::runProgram({"qpdf", "--json=2", "--json-key=qpdf", pdf.string()}).out;
    EXPECT_NE(json.find("\"/HalftoneType\": 5"), std::string::npos);
    EXPECT_NE(json.find("\"/Spot Orange\""), std::string::npos) << "the spot ink's screen";
    EXPECT_NE(json.find("SpotFunction=\\\"KVX_MultiDot_24x24_B\\\""), std::string::npos);
    EXPECT_NE(json.find("\"/HT\""), std::string::npos) << "a graphics state takes the halftone";

    // Both renderers show the code's grid.
    std::unique_ptr<BarcodeBitmap> m(z->CreateModuleMatrix());
    std::vector<bool> want;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            want.push_back(m->Get(c, r));
    const std::string n = std::to_string(drawn.page + 1);
    const Pgm poppler = readPgm(render(pdf, drawn.page, dir / "poppler"));
    EXPECT_EQ(readGrid(poppler, 6), want);
    fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r600",
                        "-dFirstPage=" + n, "-dLastPage=" + n,
                        "-sOutputFile=" + (dir / "gs.pgm").string(), pdf.string()});
    EXPECT_EQ(readGrid(readPgm(dir / "gs.pgm"), 6), want);

    // A page with nothing to screen, or no page at all, reports false.
    EXPECT_FALSE(z->FinishOnPage(&tool, 0));
    EXPECT_FALSE(z->FinishOnPage(&tool, tool.numPages()));
    EXPECT_FALSE(z->FinishOnPage(nullptr, drawn.page));
    EXPECT_TRUE(z->FinishOnPage(&tool, drawn.page)) << "a second run replaces the first";
}

// East Asian and Unicode text takes its font from the CJK font file (the set's page), is written
// as hexadecimal strings of the font's codes, aligned per line, and reads back with pdftotext;
// vertical writing takes the CMap's vertical twin and stacks its columns right to left.
TEST(BarcodeGenerator, MultiByteTextFromTheCJKFontFile) {
    const fs::path cjk = fptest::binaryDir() / "resources/CJKFonts.pdf";
    if (!fptest::haveProgram("pdftotext") || !fs::exists(cjk))
        GTEST_SKIP() << "pdftotext or the CJK font file missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    struct Case {
        int set;
        int writingMode;
        const char* content;
        const char* cmap;     // the font's encoding
        const char* expected; // pdftotext's text, blanks and line ends removed
    } cases[] = {
        {1, 1, "中文 2026", "UniGB-UCS2-H", "中文2026"},
        {2, 1, "日本語\nテキスト", "UniJIS-UCS2-H", "日本語テキスト"},
        {3, 1, "한국어", "UniKS-UCS2-H", "한국어"},
        {4, 1, "Unicode ÄÖÜ €", "Identity-H", "UnicodeÄÖÜ€"},
        {2, 0, "日本語\n縦書き", "UniJIS-UCS2-V", "日本語縦書き"},
    };
    std::vector<int> pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
        d->GetFont().SetCharSet(c.set);
        d->GetFont().SetWritingMode(c.writingMode);
        d->SetFontSize(12);
        d->SetHorizontalAlignment(2);
        ASSERT_TRUE(d->SetContent(c.content));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
        ASSERT_TRUE(g->generate(tool, cjk.c_str(), BarcodeGenerator::SizeWarnings::Omitted))
            << c.set;
        pages.push_back(tool.numPages() - 1);
        PDFFont* font = d->GetFont().GetPDFFont();
        ASSERT_TRUE(font);
        EXPECT_STREQ(ASAtomGetString(font->encodingName), c.cmap);
        const std::string content = contents(doc.page(pages.back()));
        EXPECT_NE(content.find("> Tj"), std::string::npos) << content;
        EXPECT_GT(d->GetFont().GetTextWidth(12, c.content, 0, 1.2), 0);
        if (c.writingMode == 0) {
            // The second column stands one line spacing to the left.
            EXPECT_NE(content.find("-1.20 "), std::string::npos) << content;
            EXPECT_GT(d->GetFont().GetTextHeight(12, c.content, 0, 1.2), 12 * 2.5);
        } else if (std::strchr(c.content, '\n')) {
            EXPECT_NE(content.find(" 0.00 Td"), std::string::npos) << "the shorter line moves";
        }
    }
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "cjk-marks.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(cases[i].content);
        const std::string n = std::to_string(pages[i] + 1);
        std::string text =
            fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"}).out;
        std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; });
        EXPECT_EQ(text, cases[i].expected);
    }
}

// A mark that took over a font of another document brings a copy of it over when drawn; Western
// text in a MacRoman font with a Euro entry is written in Mac Roman codes.
TEST(BarcodeGenerator, FontsOfOtherDocumentsAndMacRomanText) {
    if (!fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1), other(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    CosObj encoding = dict(other.cos());
    CosDictPutKeyString(encoding, "BaseEncoding", name(other.cos(), "MacRomanEncoding"));
    CosObj differences = CosNewArray(other.cos(), false, 2);
    CosArrayInsert(differences, 0, integer(other.cos(), 219));
    CosArrayInsert(differences, 1, name(other.cos(), "Euro"));
    CosDictPutKeyString(encoding, "Differences", differences);
    CosObj font = dict(other.cos(), true);
    CosDictPutKeyString(font, "Type", name(other.cos(), "Font"));
    CosDictPutKeyString(font, "Subtype", name(other.cos(), "Type1"));
    CosDictPutKeyString(font, "BaseFont", name(other.cos(), "Helvetica"));
    CosDictPutKeyString(font, "Encoding", encoding);

    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
    d->SetFontSize(12);
    ASSERT_TRUE(d->SetContent("Preis 10 € à"));
    d->GetFont().SetFromPDFFont(PDFFont(ASAtomNull, font));
    d->GetFont().SetCharRange(32, 255);
    EXPECT_TRUE(d->GetFont().HasMacRomanEuro());
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    PDFFont* loaded = d->GetFont().GetPDFFont();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(CosObjGetDoc(loaded->object()), doc.cos()) << "a copy in the drawn document";
    const std::string content = contents(doc.page(tool.numPages() - 1));
    EXPECT_NE(content.find("\\333"), std::string::npos) << content; // Mac Roman Euro, 0xDB
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "macroman.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    const std::string n = std::to_string(tool.numPages());
    std::string text = fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"}).out;
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; });
    EXPECT_EQ(text, "Preis10€à");
}

namespace {

// Per page of the file, the steps between glyphs that MuPDF draws one after another, each
// beside the drawn glyph's own advance (both in text space units of a size-1 font).
struct GlyphStep {
    std::string glyph;
    double step;
    double advance;
};
std::vector<std::vector<GlyphStep>> glyphSteps(const fs::path& pdf, double size) {
    const std::string trace = fptest::runProgram({"mutool", "trace", pdf.string()}).out;
    std::vector<std::vector<GlyphStep>> pages;
    std::istringstream lines(trace);
    auto attr = [](const std::string& line, const std::string& name) {
        const size_t at = line.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + name.size() + 3;
        return line.substr(from, line.find('"', from) - from);
    };
    bool inSpan = false;
    double lastX = 0, lastAdvance = 0;
    std::string lastGlyph;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos)
            pages.emplace_back();
        if (line.find("<span ") != std::string::npos)
            inSpan = false;
        if (line.find("<g ") == std::string::npos || pages.empty())
            continue;
        const double x = std::atof(attr(line, "x").c_str());
        if (inSpan)
            pages.back().push_back({lastGlyph, (x - lastX) / size, lastAdvance});
        inSpan = true;
        lastX = x;
        lastAdvance = std::atof(attr(line, "adv").c_str());
        lastGlyph = attr(line, "glyph");
    }
    return pages;
}

} // namespace

// Text of the single-byte sets beyond Western in installed fonts (Debian's DejaVu, Liberation
// and TLWG fonts) is written in the set's code page and reads back with pdftotext. The sets'
// default names, which Debian does not install, are drawn in their stand-ins and stay stored.
TEST(BarcodeGenerator, CodePageTextInInstalledFonts) {
    if (!fptest::haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext missing";
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    struct Case {
        int set;
        const char* font; // null: the set's default name
        const char* content;
        const char* expected; // pdftotext's text, blanks and line ends removed
        const char* drawnIn;  // the embedded program
    } cases[] = {
        {7, "DejaVuSans", "Łódź Žluťoučký", "ŁódźŽluťoučký", "DejaVuSans"},
        {8, "LiberationSans", "Привет мир", "Приветмир", "LiberationSans"},
        {9, "DejaVuSans", "Ελλάδα", "Ελλάδα", "DejaVuSans"},
        {10, "DejaVuSans", "İstanbul ğüş", "İstanbulğüş", "DejaVuSans"},
        {13, "LiberationSans", "Rīga Šiauliai", "RīgaŠiauliai", "LiberationSans"},
        {15, "Garuda", "ภาษาไทย", "ภาษาไทย", "Garuda"},
        {7, nullptr, "Kraków", "Kraków", "LiberationSans"},
        {8, nullptr, "Дом", "Дом", "LiberationSans"},
        {9, "Arial,Bold", "Αθήνα 5µm", "Αθήνα5µm", "LiberationSans-Bold"},
        {15, nullptr, "ภาษา", "ภาษา", "Loma"},
    };
    std::vector<int> pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
        d->GetFont().SetCharSet(c.set, c.font);
        const std::string stored = d->GetFont().GetName();
        d->SetFontSize(12);
        ASSERT_TRUE(d->SetContent(c.content));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
        ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        pages.push_back(tool.numPages() - 1);
        EXPECT_TRUE(d->GetFont().GetPDFFont());
        EXPECT_EQ(d->GetFont().GetName(), stored);
        if (!c.font) {
            EXPECT_EQ(stored, c.set == 15 ? "Leelawadee" : "Arial");
        }
    }
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "code-pages.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // The glyphs of the code pages' upper halves are drawn from embedded programs.
    const std::string fonts = fptest::runProgram({"pdffonts", pdf.string()}).out;
    std::istringstream lines(fonts);
    int embedded = 0;
    std::vector<std::string> embeddedNames;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" Custom ") != std::string::npos && line.find(" yes ") != std::string::npos) {
            ++embedded;
            embeddedNames.push_back(line.substr(0, line.find(' ')));
        }
    // One font per set and program: a font equal to one drawn before is that one (the two
    // Cyrillic marks in Liberation Sans), the others are each their own, and those of one
    // program in other sets (other encodings and widths) take names of their own.
    std::set<std::pair<int, std::string>> distinct;
    for (const Case& c : cases)
        distinct.emplace(c.set, c.drawnIn);
    EXPECT_EQ(embedded, static_cast<int>(distinct.size())) << fonts;
    EXPECT_EQ(doctest::namesOfSeveralObjects(doctest::fontRows(pdf)), "") << fonts;
    EXPECT_EQ(doctest::fontNameFaults(pdf), "");
    for (const Case& c : cases) {
        const std::string want = c.drawnIn;
        EXPECT_TRUE(std::any_of(embeddedNames.begin(), embeddedNames.end(),
                                [&](const std::string& n) {
                                    const size_t plus = n.find('+');
                                    return n.substr(plus == std::string::npos ? 0 : plus + 1) ==
                                           want;
                                }))
            << want << "\n"
            << fonts;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(cases[i].content);
        const std::string n = std::to_string(pages[i] + 1);
        std::string text =
            fptest::runProgram({"pdftotext", "-f", n, "-l", n, pdf.string(), "-"}).out;
        std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; });
        EXPECT_EQ(text, cases[i].expected);
    }
    // Each glyph moves the text on by the advance of the glyph MuPDF draws: the upper halves'
    // widths are those of the glyphs their names reach.
    if (!fptest::haveProgram("mutool"))
        return;
    const auto steps = glyphSteps(pdf, 12);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(cases[i].content);
        ASSERT_LT(size_t(pages[i]), steps.size());
        EXPECT_GE(steps[size_t(pages[i])].size(), 2u);
        for (const GlyphStep& g : steps[size_t(pages[i])])
            EXPECT_NEAR(g.step, g.advance, 0.002) << g.glyph;
    }
}

// The symbol set's default font, Wingdings, is not installed: its stand-in D050000L draws the
// mark, embedded, and the stored name stays Wingdings.
TEST(BarcodeGenerator, SymbolSetDrawsInItsStandIn) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
    d->GetFont().SetCharSet(6, nullptr);
    EXPECT_STREQ(d->GetFont().GetName(), "Wingdings");
    d->SetFontSize(12);
    ASSERT_TRUE(d->SetContent("abc"));
    const Drawn drawn = draw(tool, d.get());
    ASSERT_TRUE(drawn.ok);
    ASSERT_TRUE(d->GetFont().GetPDFFont());
    EXPECT_STREQ(d->GetFont().GetName(), "Wingdings");
    EXPECT_EQ(info.count(), 0);
    const fs::path pdf = dir / "symbols.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    if (!fptest::haveProgram("pdffonts"))
        return;
    const std::string fonts = fptest::runProgram({"pdffonts", pdf.string()}).out;
    std::istringstream lines(fonts);
    bool embedded = false;
    for (std::string line; std::getline(lines, line);)
        embedded = embedded || (line.find("D050000L") != std::string::npos &&
                                line.find(" yes ") != std::string::npos);
    EXPECT_TRUE(embedded) << fonts;
}

// An image mark's page made from a PDF image (its page made a form in the document) in a
// document that already draws with a different subset under the image's font's name: the
// image's font takes a fresh tag, the other keeps its name; where the names differ both stay
// as they came. Both texts read, and each page draws as its source does.
TEST(BarcodeGenerator, ImagePagesGiveAFontWhoseNameClashesAFreshTag) {
    bindHost();
    const struct {
        const char* name;
        bool cid;
        std::string first, second;
    } producers[] = {
        {"ReportLab TrueType", false, "Alpha quick fox", "Bravo zebra jumps"},
        {"cairo CIDFontType2", true, "Αλφαγάμμα", "Ωμέγαβήτα"},
    };
    for (const auto& p : producers) {
        SCOPED_TRACE(p.name);
        fptest::TempDir dir;
        const fs::path a = dir / "a.pdf", made = dir / "image-made.pdf";
        auto make = [&](const fs::path& file, const std::string& text) {
            if (p.cid)
                doctest::makeCIDPdf(file, doctest::CIDMaker::CairoTrueType, text);
            else
                doctest::makeTextPdf(file, doctest::Maker::ReportLab, text);
        };
        make(a, p.first);
        make(made, p.second);
        const doctest::FontRows aRows = doctest::fontRows(a);
        ASSERT_EQ(aRows.size(), 1u);
        for (bool sameTag : {true, false}) {
            SCOPED_TRACE(sameTag ? "same tag" : "other tag");
            const fs::path image = dir / (sameTag ? "image-clash.pdf" : "image-apart.pdf");
            doctest::giveSubsetTag(made, image, sameTag ? aRows.begin()->first : "QRSTUV");
            const fs::path destFile = dir / "dest.pdf", out = dir / "out.pdf";
            fs::copy_file(a, destFile, fs::copy_options::overwrite_existing);
            doctest::ToolOnFile dest(destFile);
            VDPMarkSet set(20);
            ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
            ASSERT_TRUE(data);
            auto* mark = static_cast<BarcodeDataImage*>(data.get());
            ASSERT_TRUE(mark->SetImageFile(FilePath(image.c_str())));
            mark->SetMarkSet(&set);
            std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data.get()));
            ASSERT_TRUE(g &&
                        g->generate(*dest.tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
                << doctest::messages(dest.info);
            ASSERT_EQ(dest.tool->numPages(), 2);
            doctest::saveCopy(*dest.tool, out);
            const doctest::FontRows rows = doctest::fontRows(out);
            EXPECT_EQ(doctest::namesOfSeveralObjects(rows), "");
            EXPECT_EQ(doctest::fontObjectsOf(rows).size(), 2u);
            EXPECT_EQ(rows.size(), 2u);
            if (!sameTag) {
                std::set<std::string> asMade = doctest::fontNamesOf(aRows);
                asMade.insert(doctest::fontRows(image).begin()->first);
                EXPECT_EQ(doctest::fontNamesOf(rows), asMade);
            }
            EXPECT_TRUE(rows.count(aRows.begin()->first)) << "the document's own font renamed";
            EXPECT_EQ(doctest::fontNameFaults(out), "");
            const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
            EXPECT_NE(text.out.find(p.first), std::string::npos) << text.out;
            EXPECT_NE(text.out.find(p.second), std::string::npos) << text.out;
            EXPECT_LE(doctest::landingDiff(out, {1, &a, 0, 0}), 4);
            EXPECT_LE(doctest::landingDiff(out, {2, &image, 0, 0}), 4);
            EXPECT_EQ(doctest::checkAll(out), "");
        }
    }
}

namespace {

// Places the document's last page, a mark just drawn, as form `name` at (x, y) on page 0 and
// deletes it.
void placeLastPageAsForm(PDFTool& tool, const char* name, double x, double y) {
    ASSERT_TRUE(doctest::placePageAsForm(tool, tool.numPages() - 1, name, x, y));
}

// A run's template image mark: the set's "Logo" column drawn for the first record and placed
// as form BC1 at (0, 200) on page 0.
void placeLogoMark(PDFTool& tool, VDPMarkSet& set, const AnyInfo& info) {
    ObjRef<BarcodeData> image = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
    ASSERT_TRUE(image);
    auto* img = static_cast<BarcodeDataImage*>(image.get());
    img->SetFieldSource("Logo");
    img->SetMarkSet(&set);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(image.get()));
    ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
        << doctest::messages(info);
    placeLastPageAsForm(tool, "BC1", 0, 200);
}

// A run's set over the records of csv and the images of a folder, its template image mark
// placed as placeLogoMark places it.
void startLogoRun(PDFTool& tool, VDPMarkSet& set, const fs::path& csv, const fs::path& images,
                  const AnyInfo& info) {
    ASSERT_TRUE(set.setSource(FilePath(csv.c_str()), 0, 0, nullptr));
    ASSERT_TRUE(set.setImageFolder(FilePath(images.c_str())));
    placeLogoMark(tool, set, info);
}

// Records of one "Logo" column naming the images in turn.
void writeLogoRecords(const fs::path& csv, const std::vector<std::string>& images, int records) {
    std::ofstream f(csv);
    f << "Logo\n";
    for (int r = 0; r < records; ++r)
        f << images[size_t(r) % images.size()] << "\n";
}

// A run's document in its folder: a records file of `records` records naming the images in
// turn, a copy of the template a given a 300 x 400 media box, and the set started over them.
struct LogoRunDocument {
    explicit LogoRunDocument(const fs::path& file) : dest(file), set(20) {}
    doctest::ToolOnFile dest;
    VDPMarkSet set;
};

void openLogoRun(const fs::path& folder, const fs::path& a, const std::vector<std::string>& images,
                 int records, const fs::path& imageFolder, std::unique_ptr<LogoRunDocument>& out) {
    const fs::path csv = folder / "records.csv";
    writeLogoRecords(csv, images, records);
    const fs::path destFile = folder / "dest.pdf";
    fs::copy_file(a, destFile, fs::copy_options::overwrite_existing);
    out = std::make_unique<LogoRunDocument>(destFile);
    const double media[4] = {0, 0, 300, 400};
    ASSERT_TRUE(out->dest.tool->setPageBox(0, "MediaBox", media));
    ASSERT_NO_FATAL_FAILURE(
        startLogoRun(*out->dest.tool, out->set, csv, imageFolder, out->dest.info));
}

// Each record's page drawn (the records from `first`, their images in turn) is the page drawn
// alone and, where the template mark lands at (0, 200), its image drawn alone, within 4 grey
// levels.
void expectRecordsDrawnAsAlone(const std::vector<doctest::Gray>& drawn, const doctest::Gray& page,
                               const std::map<std::string, doctest::Gray>& alone,
                               const std::vector<std::string>& images, int first) {
    int worstPage = 0, worstImage = 0;
    for (size_t r = 0; r < drawn.size(); ++r) {
        const std::string& name = images[(size_t(first) + r) % images.size()];
        worstPage = std::max(worstPage, doctest::landedDiff(drawn[r], page, 0, 0));
        worstImage = std::max(worstImage, doctest::landedDiff(drawn[r], alone.at(name), 0, 200));
    }
    EXPECT_LE(worstPage, 4);
    EXPECT_LE(worstImage, 4);
}

} // namespace

namespace {

void imageMarksOfARun(doctest::Maker maker) {

    SCOPED_TRACE(maker == doctest::Maker::ReportLab ? "ReportLab" : "cairo");
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf", made = dir / "made.pdf";
    doctest::makeTextPdf(a, maker, "Alpha quick fox");
    doctest::makeTextPdf(made, maker, "Bravo zebra jumps");
    const doctest::FontRows aRows = doctest::fontRows(a);
    ASSERT_EQ(aRows.size(), 1u);
    const std::string aName = aRows.begin()->first;
    fs::create_directories(dir / "img");
    // clash: the page's own name; apart: a name of its own; whole: the text mark's font's name.
    doctest::giveSubsetTag(made, dir / "img" / "clash.pdf", aName);
    doctest::giveSubsetTag(made, dir / "img" / "apart.pdf", "QRSTUV");
    doctest::giveFontName(made, dir / "img" / "whole.pdf", "DejaVuSans");
    const std::string apartName = doctest::fontRows(dir / "img" / "apart.pdf").begin()->first;
    const struct Case {
        const char* name;
        const char* records; // each record's image
        bool textMark;       // "$[Name]" in DejaVu Sans beside the image
        bool templateFont;   // the template's text form names its font
        bool inheritedCrop;  // text marks drawn on the scratch page
        size_t fonts;        // embedded font names in the output
    } cases[] = {
        {"image marks, two clashing with the page's font", "clash.pdf apart.pdf clash.pdf", false,
         false, false, 3},
        {"a text mark between image marks, straight into its form", "apart.pdf whole.pdf clash.pdf",
         true, true, false, 5},
        {"a text mark whose font the run brings, straight into its form",
         "apart.pdf whole.pdf clash.pdf", true, false, false, 5},
        {"a text mark whose font the run brings, on the scratch page",
         "apart.pdf whole.pdf clash.pdf", true, false, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logos;
        std::istringstream listed(c.records);
        for (std::string logo; listed >> logo;)
            logos.push_back(logo);
        const fs::path csv = dir / "records.csv";
        {
            std::ofstream f(csv);
            f << "Logo;Name\n";
            for (size_t r = 0; r < logos.size(); ++r)
                f << logos[r] << ";Record " << char('K' + r) << "\n";
        }
        const fs::path destFile = dir / "dest.pdf", out = dir / "out.pdf";
        fs::copy_file(a, destFile, fs::copy_options::overwrite_existing);
        doctest::ToolOnFile dest(destFile);
        PDFTool& tool = *dest.tool;
        const double media[4] = {0, 0, 300, 600};
        ASSERT_TRUE(tool.setPageBox(0, "MediaBox", media));
        // cairo leaves its flipped matrix in force at the end of the page's stream.
        ASSERT_TRUE(tool.encloseContents(0));
        if (c.inheritedCrop) {
            CosObj pages = pdfDictGet(CosDocGetRoot(tool.getCosDoc()), "Pages");
            pdfDictPut(pages, "CropBox",
                       pdfNewNumberArray(tool.getCosDoc(), 4, media, CosStorage::Direct));
        }
        VDPMarkSet set(20);
        // The template: the image mark drawn for the first record as form BC1 above the page's
        // text, the text mark as BC2 above it.
        ASSERT_NO_FATAL_FAILURE(startLogoRun(tool, set, csv, dir / "img", dest.info));
        if (c.textMark) {
            ObjRef<BarcodeData> text = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
            ASSERT_TRUE(text->SetFontName("DejaVuSans"));
            text->SetFontSize(14);
            ASSERT_TRUE(text->SetContent("$[Name]"));
            std::unique_ptr<BarcodeGenerator> t(BarcodeGenerator::Create(text.get()));
            ASSERT_TRUE(t->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
                << doctest::messages(dest.info);
            placeLastPageAsForm(tool, "BC2", 20, 450);
            if (!c.templateFont) {
                // A template form that carries the mark's settings and no font (as a placeholder
                // box does): the first record loads the font, after the run read the names.
                PageHolder page(tool.getPDDoc(), 0);
                CosObj form =
                    pdfDictGet(pdfDictGet(PDPageGetCosResources(page.get()), "XObject"), "BC2");
                pdfDictRemove(pdfDictGet(form, "Resources"), "Font");
            }
        }
        const int32_t records = static_cast<int32_t>(logos.size());
        ASSERT_EQ(set.update(tool, nullptr), records);
        ASSERT_TRUE(set.replaceRecords(tool, 0, records - 1, nullptr, nullptr, 1))
            << doctest::messages(dest.info);
        EXPECT_FALSE(dest.info.hasErrors()) << doctest::messages(dest.info);
        ASSERT_EQ(tool.numPages(), records);
        doctest::saveCopy(tool, out);

        EXPECT_EQ(doctest::checkAll(out), "");
        EXPECT_EQ(doctest::fontNameFaults(out), "");
        const doctest::FontRows rows = doctest::fontRows(out);
        const std::string rowText = doctest::fontRowsText(rows);
        EXPECT_EQ(rows.size(), c.fonts) << rowText;
        ASSERT_TRUE(rows.count(aName)) << "the page's own font renamed: " << rowText;
        EXPECT_EQ(rows.at(aName).size(), 1u) << rowText;
        EXPECT_TRUE(rows.count(apartName)) << "a free name changed: " << rowText;
        // Each image font's name is one font object's; the text mark's copies of one font
        // share theirs.
        for (const auto& [n, ids] : rows)
            if (n != "DejaVuSans" || !c.textMark)
                EXPECT_EQ(ids.size(), 1u) << n;
        for (int32_t r = 0; r < records; ++r) {
            SCOPED_TRACE("record " + std::to_string(r + 1));
            const std::string n = std::to_string(r + 1);
            const fptest::RunResult text =
                fptest::runProgram({"pdftotext", "-f", n, "-l", n, out.string(), "-"});
            EXPECT_NE(text.out.find("Alpha quick fox"), std::string::npos) << text.out;
            EXPECT_NE(text.out.find("Bravo zebra jumps"), std::string::npos) << text.out;
            if (c.textMark)
                EXPECT_NE(text.out.find(std::string("Record ") + char('K' + r)), std::string::npos)
                    << text.out;
            const fs::path source = dir / "img" / logos[size_t(r)];
            EXPECT_LE(doctest::landingDiff(out, {r + 1, &a, 0, 0}), 4);
            EXPECT_LE(doctest::landingDiff(out, {r + 1, &source, 0, 200}), 4);
        }
    }
}

} // namespace

// A variable-data run of image marks from PDF images (each record's image made a form in the
// document and drawn on the run's scratch page) on a page that draws with its own subset of
// DejaVu Sans: an image whose font has a name a different font of the output already has (the
// page's own, or that of a text mark an earlier record placed, in DejaVu Sans embedded whole)
// takes a fresh tag; an image font whose name is free keeps it. Records of one image draw with
// one copy of its font, under the name the first took. Text marks go straight into their forms,
// or (under a page tree that gives a crop box) through the scratch page too, which the next
// image mark clears. Every record's texts read, and each image draws as its source.
TEST(BarcodeGenerator, ImageMarksOfARunGiveAFontWhoseNameClashesAFreshTag) {
    bindHost();
    // ReportLab's subsets of DejaVu Sans hold the same glyphs whatever the text; cairo's hold the
    // text's glyphs alone, so two of its subsets under one name are two different programs.
    for (const doctest::Maker maker : {doctest::Maker::ReportLab, doctest::Maker::Cairo})
        imageMarksOfARun(maker);
}

namespace {

// The digests (SHA-1) of the raw bytes of the font programs the file holds, through qpdf.
std::set<std::string> programDigests(const fs::path& pdf) {
    static const char* const script = R"py(
import hashlib, json, subprocess, sys
out = subprocess.run(['qpdf', '--json=2', '--json-stream-data=inline', '--decode-level=none',
                      sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(out)['qpdf'][1]
for o in objs.values():
    d = o.get('value')
    if isinstance(d, dict) and d.get('/Type') == '/FontDescriptor':
        for k in ('/FontFile', '/FontFile2', '/FontFile3'):
            if k in d:
                print(hashlib.sha1(objs['obj:' + d[k]]['stream']['data'].encode()).hexdigest())
)py";
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> digests;
    std::istringstream lines(r.out);
    for (std::string digest; lines >> digest;)
        digests.insert(digest);
    return digests;
}

// Per font name of the file, through qpdf --json: how many distinct font program streams the
// fonts of that name embed, and (under "") how many program streams the file holds in all.
std::map<std::string, int> fontPrograms(const fs::path& pdf) {
    static const char* const script = R"py(
import json, subprocess, sys
out = subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(out)['qpdf'][1]
def deref(v):
    if isinstance(v, str) and v.endswith(' R'):
        o = objs.get('obj:' + v, {})
        return o['stream']['dict'] if 'stream' in o else o.get('value')
    return v
programs, every = {}, set()
for key, o in objs.items():
    d = o.get('value')
    if isinstance(d, dict) and d.get('/Type') == '/FontDescriptor':
        every.update(d[k] for k in ('/FontFile', '/FontFile2', '/FontFile3') if k in d)
    if not isinstance(d, dict) or d.get('/Type') != '/Font' or '/BaseFont' not in d:
        continue
    holder = d
    if d.get('/Subtype') == '/Type0':
        holder = deref(deref(d['/DescendantFonts'])[0])
    desc = deref(holder.get('/FontDescriptor')) or {}
    for k in ('/FontFile', '/FontFile2', '/FontFile3'):
        if k in desc:
            programs.setdefault(d['/BaseFont'][1:], set()).add(desc[k])
for n, p in sorted(programs.items()):
    print('%s %d' % (n, len(p)))
print('* %d' % len(every))
)py";
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, int> out;
    std::istringstream lines(r.out);
    for (std::string name; lines >> name;) {
        int n = 0;
        lines >> n;
        out[name == "*" ? "" : name] = n;
    }
    return out;
}

// The largest difference in gray levels between the mark drawn alone (page `markPage` of
// `mark`, whose media box starts at 0 0) and where it landed on the output page at (x, y),
// both drawn by mutool at 72 dpi; 1000 when the mark does not lie on the page. A mark's box
// is a fraction of a point high, so its top lands between two rows: the nearer of the
// neighbouring rows and columns answers.
int markDiff(const fs::path& out, int page, const fs::path& mark, int markPage, int x, int y) {
    const doctest::Gray drawn = doctest::renderGray(out, page, 72);
    const doctest::Gray alone = doctest::renderGray(mark, markPage, 72);
    if (drawn.pixels.empty() || alone.pixels.empty())
        return 1000;
    int best = 1000;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int top = drawn.height - y - alone.height + dy, left = x + dx;
            if (top < 0 || left < 0 || left + alone.width > drawn.width ||
                top + alone.height > drawn.height)
                continue;
            int worst = 0;
            for (int j = 0; j < alone.height; ++j)
                for (int i = 0; i < alone.width; ++i)
                    worst = std::max(worst, std::abs(drawn.at(left + i, top + j) - alone.at(i, j)));
            best = std::min(best, worst);
        }
    return best;
}

// The fonts each of the page's forms draws with (its own and those of the forms it draws),
// through qpdf --json: by the form's name in the page's resources, each font's BaseFont and
// object.
std::map<std::string, std::set<std::string>> formFonts(const fs::path& pdf, int page) {
    static const char* const script = R"py(
import json, subprocess, sys
out = subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True, check=True).stdout
doc = json.loads(out)
objs = doc['qpdf'][1]
def get(v):
    if isinstance(v, str) and v.endswith(' R'):
        o = objs.get('obj:' + v, {})
        return o['stream']['dict'] if 'stream' in o else o.get('value')
    return v
def fonts(res, seen, found):
    res = get(res) or {}
    for ref in (get(res.get('/Font')) or {}).values():
        found.add(get(ref)['/BaseFont'][1:] + ' ' + ref)
    for ref in (get(res.get('/XObject')) or {}).values():
        if ref not in seen:
            seen.add(ref)
            fonts((get(ref) or {}).get('/Resources'), seen, found)
page = get(doc['pages'][int(sys.argv[2]) - 1]['object'])
for name, ref in (get(get(page.get('/Resources')).get('/XObject')) or {}).items():
    found = set()
    fonts((get(ref) or {}).get('/Resources'), {ref}, found)
    for f in sorted(found):
        print(name[1:], f)
)py";
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), "-c", script, pdf.string(), std::to_string(page)});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::map<std::string, std::set<std::string>> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            out[line.substr(0, space)].insert(line.substr(space + 1));
    }
    return out;
}

// A blank 300 x 200 page by ReportLab: it draws with no font.
void makeBlankPdf(const fs::path& file) {
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(300, 200))\nc.showPage()\nc.save()\n",
         file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
}

// A text mark in DejaVu Sans 14 pt (which the run loads from the installed fonts and embeds
// whole), drawn as the document's new last page.
void drawTextMark(PDFTool& tool, const char* content) {
    ObjRef<BarcodeData> text = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
    ASSERT_TRUE(text->SetFontName("DejaVuSans"));
    text->SetFontSize(14);
    ASSERT_TRUE(text->SetContent(content));
    std::unique_ptr<BarcodeGenerator> t(BarcodeGenerator::Create(text.get()));
    ASSERT_TRUE(t->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
}

} // namespace

// A variable-data run of an image mark and a text mark in DejaVu Sans on a page that draws with
// its own subset of it. The text mark's font, loaded by the run when the template names none,
// is checked against the output's fonts as placed content is: after an image whose different
// font has the same name it takes a fresh tag (the image's keeps its name), after an image
// whose font is the very same it draws with the image's, and with no clash it keeps its name;
// an output holds one copy of it, however many records. A template that names the font puts it
// in the document before the run, so the image's font is the one renamed.
TEST(BarcodeGenerator, TextMarksOfARunAreCheckedAgainstTheOutputsFonts) {
    bindHost();
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf", made = dir / "made.pdf", blank = dir / "blank.pdf";
    doctest::makeTextPdf(a, doctest::Maker::ReportLab, "Alpha quick fox");
    doctest::makeTextPdf(made, doctest::Maker::ReportLab, "Bravo zebra jumps");
    makeBlankPdf(blank);
    const std::string aName = doctest::fontRows(a).begin()->first;
    fs::create_directories(dir / "img");
    // apart: a name of its own; whole: a different program under the text mark's font's name;
    // same: the text mark's very font (a page the project drew a text mark on).
    doctest::giveSubsetTag(made, dir / "img" / "apart.pdf", "QRSTUV");
    doctest::giveFontName(made, dir / "img" / "whole.pdf", "DejaVuSans");
    {
        fs::copy_file(blank, dir / "same-in.pdf");
        doctest::ToolOnFile image(dir / "same-in.pdf");
        drawTextMark(*image.tool, "Bravo zebra jumps");
        ASSERT_TRUE(doctest::placePageAsForm(*image.tool, 1, "BC1", 20, 95));
        doctest::saveCopy(*image.tool, dir / "img" / "same.pdf");
    }
    const std::string apartName = doctest::fontRows(dir / "img" / "apart.pdf").begin()->first;
    ASSERT_EQ(doctest::fontRows(dir / "img" / "same.pdf").begin()->first, "DejaVuSans");
    // Each record's text drawn alone, the oracle of its rendering.
    std::map<std::string, fs::path> alone;
    for (const char* record : {"Record K", "Record L", "Record M", "Record N"}) {
        const fs::path file = dir / (std::string(record) + ".pdf");
        fs::copy_file(blank, dir / "alone-in.pdf", fs::copy_options::overwrite_existing);
        doctest::ToolOnFile tool(dir / "alone-in.pdf");
        drawTextMark(*tool.tool, record);
        doctest::saveCopy(*tool.tool, file);
        alone[record] = file;
    }
    enum Font { Fresh, Kept, Image };
    const struct Case {
        const char* name;
        const char* records; // each record's image
        bool templateFont;   // the template's text form names its font
        bool inheritedCrop;  // marks drawn on the scratch page
        int perFile;         // 0: one document; n: files of n records
        Font text;           // the text mark's font: a fresh tag, its own name, the image's
    } cases[] = {
        {"an image's different font of its name first, straight into its form",
         "whole.pdf apart.pdf whole.pdf", false, false, 0, Fresh},
        {"an image's different font of its name first, on the scratch page",
         "whole.pdf apart.pdf whole.pdf", false, true, 0, Fresh},
        {"files of two records", "whole.pdf apart.pdf apart.pdf whole.pdf", false, false, 2, Fresh},
        {"no clash", "apart.pdf apart.pdf apart.pdf", false, false, 0, Kept},
        {"no clash, on the scratch page", "apart.pdf apart.pdf apart.pdf", false, true, 0, Kept},
        {"the image's font is the very same", "same.pdf apart.pdf same.pdf", false, false, 0,
         Image},
        {"the template names the font", "apart.pdf whole.pdf whole.pdf", true, false, 0, Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logos;
        std::istringstream listed(c.records);
        for (std::string logo; listed >> logo;)
            logos.push_back(logo);
        const fs::path csv = dir / "records.csv";
        {
            std::ofstream f(csv);
            f << "Logo;Name\n";
            for (size_t r = 0; r < logos.size(); ++r)
                f << logos[r] << ";Record " << char('K' + r) << "\n";
        }
        const fs::path run = dir / "run";
        fs::remove_all(run);
        fs::create_directories(run);
        const fs::path destFile = run / "dest.pdf";
        fs::copy_file(a, destFile);
        std::vector<fs::path> outputs;
        std::vector<std::pair<int, int>> pagesOf; // each output's first record and page count
        {
            doctest::ToolOnFile dest(destFile);
            PDFTool& tool = *dest.tool;
            const double media[4] = {0, 0, 300, 600};
            ASSERT_TRUE(tool.setPageBox(0, "MediaBox", media));
            ASSERT_TRUE(tool.encloseContents(0));
            if (c.inheritedCrop) {
                CosObj pages = pdfDictGet(CosDocGetRoot(tool.getCosDoc()), "Pages");
                pdfDictPut(pages, "CropBox",
                           pdfNewNumberArray(tool.getCosDoc(), 4, media, CosStorage::Direct));
            }
            VDPMarkSet set(20);
            ASSERT_NO_FATAL_FAILURE(startLogoRun(tool, set, csv, dir / "img", dest.info));
            {
                // The template's text mark, drawn by another tool of the document as the
                // editor draws it (a run keeps none of its fonts).
                PDFTool editor(tool.getPDDoc(), tool.getTempFolder(), &dest.info, nullptr, nullptr,
                               FilePath());
                drawTextMark(editor, "$[Name]");
            }
            placeLastPageAsForm(tool, "BC2", 20, 450);
            if (!c.templateFont) {
                // A template form that carries the mark's settings and no font (as a
                // placeholder box does): the first record loads the font.
                PageHolder page(tool.getPDDoc(), 0);
                CosObj form =
                    pdfDictGet(pdfDictGet(PDPageGetCosResources(page.get()), "XObject"), "BC2");
                pdfDictRemove(pdfDictGet(form, "Resources"), "Font");
            }
            const int32_t records = static_cast<int32_t>(logos.size());
            ASSERT_EQ(set.update(tool, nullptr), records);
            if (c.perFile == 0) {
                ASSERT_TRUE(set.replaceRecords(tool, 0, records - 1, nullptr, nullptr, 1))
                    << doctest::messages(dest.info);
                ASSERT_EQ(tool.numPages(), records);
                outputs.push_back(run / "out.pdf");
                pagesOf.emplace_back(0, records);
                doctest::saveCopy(tool, outputs.back());
            } else {
                ASSERT_TRUE(set.replaceToFiles(tool, 0, records - 1, c.perFile,
                                               VDPMarkSet::Results::Closed, nullptr, nullptr,
                                               VDPMarkSet::FilesFolder::Document, 1))
                    << doctest::messages(dest.info);
                for (int32_t r = 0; r < records; r += c.perFile) {
                    outputs.push_back(run / ("dest" + VDPMarkSet::recordFileSuffix(
                                                          r, r + c.perFile - 1, records - 1)));
                    pagesOf.emplace_back(r, c.perFile);
                }
            }
            EXPECT_FALSE(dest.info.hasErrors()) << doctest::messages(dest.info);
        }
        for (size_t o = 0; o < outputs.size(); ++o) {
            const fs::path& out = outputs[o];
            SCOPED_TRACE(out.filename().string());
            ASSERT_TRUE(fs::exists(out));
            EXPECT_EQ(doctest::checkAll(out), "");
            EXPECT_EQ(doctest::fontNameFaults(out), "");
            const doctest::FontRows rows = doctest::fontRows(out);
            const std::string rowText = doctest::fontRowsText(rows);
            const auto [first, pages] = pagesOf[o];
            const std::vector<std::string> images(logos.begin() + first,
                                                  logos.begin() + first + pages);
            auto count = [&](const char* image) {
                return int(std::count(images.begin(), images.end(), std::string(image)));
            };
            // The page's font keeps its name in the run's own document (files take the
            // template's pages through a page copy, which tags them afresh), a free name stays.
            if (c.perFile == 0) {
                ASSERT_TRUE(rows.count(aName)) << rowText;
                EXPECT_EQ(rows.at(aName).size(), 1u) << rowText;
            }
            if (count("apart.pdf") > 0)
                EXPECT_TRUE(rows.count(apartName)) << rowText;
            // The text mark's font on every record's page: one object, under the name the case
            // gives it.
            std::set<std::string> textFonts;
            for (int p = 1; p <= pages; ++p) {
                const auto forms = formFonts(out, p);
                ASSERT_TRUE(forms.count("BC2")) << p;
                ASSERT_EQ(forms.at("BC2").size(), 1u) << p;
                textFonts.insert(*forms.at("BC2").begin());
            }
            ASSERT_EQ(textFonts.size(), 1u) << rowText;
            const std::string textFont = textFonts.begin()->substr(0, textFonts.begin()->find(' '));
            if (c.text == Fresh) {
                EXPECT_EQ(textFont.size(), 17u) << textFont;
                EXPECT_EQ(textFont.substr(6), "+DejaVuSans") << textFont;
                // The image's own font keeps the name the image gave it.
                EXPECT_EQ(rows.count("DejaVuSans"), count("whole.pdf") > 0 ? 1u : 0u) << rowText;
            } else {
                EXPECT_EQ(textFont, "DejaVuSans") << rowText;
            }
            // Every name is one font object's (the records of one image draw with one copy of
            // its font), but for the very same font the template's image brought before the run
            // beside the run's copy: pdffonts' names and objects.
            for (const auto& [n, ids] : rows) {
                const int objects = n == "DejaVuSans" && c.text == Image ? 2 : 1;
                EXPECT_EQ(ids.size(), size_t(objects)) << n << ": " << rowText;
            }
            // Font programs (qpdf --json): the text mark's font holds one; after an image of
            // the very same font it adds none to the copies the images brought (the template's
            // image, drawn before the run, and the run's). In all: the page's, the text mark's
            // and one per program of the images (the whole name and the free tag are one
            // program under two names, which the run keeps once).
            std::set<std::string> imagePrograms;
            for (const std::string& image : std::set<std::string>(images.begin(), images.end())) {
                const std::set<std::string> held = programDigests(dir / "img" / image);
                imagePrograms.insert(held.begin(), held.end());
            }
            const int kinds = int(imagePrograms.size());
            const std::map<std::string, int> programs = fontPrograms(out);
            std::string programText;
            for (const auto& [n, k] : programs)
                programText += n + " " + std::to_string(k) + "; ";
            const int textPrograms = c.text == Image ? 2 : 1;
            EXPECT_EQ(programs.count(textFont) ? programs.at(textFont) : 0, textPrograms)
                << programText;
            EXPECT_EQ(programs.count("") ? programs.at("") : 0,
                      1 + textPrograms + kinds - (count("same.pdf") > 0 ? 1 : 0))
                << programText;
            for (int r = first; r < first + pages; ++r) {
                const int p = r - first + 1;
                SCOPED_TRACE("record " + std::to_string(r + 1));
                const std::string n = std::to_string(p);
                const std::string record = std::string("Record ") + char('K' + r);
                const fptest::RunResult text =
                    fptest::runProgram({"pdftotext", "-f", n, "-l", n, out.string(), "-"});
                EXPECT_NE(text.out.find("Alpha quick fox"), std::string::npos) << text.out;
                EXPECT_NE(text.out.find("Bravo zebra jumps"), std::string::npos) << text.out;
                EXPECT_NE(text.out.find(record), std::string::npos) << text.out;
                const fs::path source = dir / "img" / logos[size_t(r)];
                EXPECT_LE(doctest::landingDiff(out, {p, &a, 0, 0}), 4);
                EXPECT_LE(doctest::landingDiff(out, {p, &source, 0, 200}), 4);
                EXPECT_LE(markDiff(out, p, alone.at(record), 2, 20, 450), 4);
            }
        }
    }
}

namespace {

// Every page of the file in gray at 72 dpi, drawn by one mutool call (PGM files in dir).
std::vector<doctest::Gray> renderAllGray(const fs::path& pdf, const fs::path& dir) {
    std::vector<doctest::Gray> pages;
    const fptest::RunResult r = fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c",
                                                    "gray", "-o", (dir / "page%d.pgm").string(),
                                                    pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (int p = 1; fs::exists(dir / ("page" + std::to_string(p) + ".pgm")); ++p) {
        std::istringstream in(fptest::readFile(dir / ("page" + std::to_string(p) + ".pgm")));
        doctest::Gray g;
        std::string magic;
        int maxval = 0;
        in >> magic >> g.width >> g.height >> maxval;
        in.get();
        g.pixels.resize(size_t(g.width) * size_t(g.height));
        in.read(reinterpret_cast<char*>(g.pixels.data()), std::streamsize(g.pixels.size()));
        if (magic != "P5" || !in)
            g = doctest::Gray{};
        pages.push_back(std::move(g));
    }
    return pages;
}

} // namespace

// A variable-data run of 150 records whose image marks take turns among three PDF images (one
// whose subset has the tag of the page's own font, one under a tag of its own, one by cairo)
// brings each image's font into the output once: the records of one image draw with one font
// object, under the name the first record gave it, where each record brought a copy before.
// pdffonts and qpdf count the fonts and their programs, the file grows by less than a font
// program per record, and every record's page reads and draws as the page and its image do
// alone.
TEST(BarcodeGenerator, ImageMarksOfALongRunBringEachFontOncePerOutput) {
    bindHost();
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf", made = dir / "made.pdf";
    doctest::makeTextPdf(a, doctest::Maker::ReportLab, "Alpha quick fox");
    doctest::makeTextPdf(made, doctest::Maker::ReportLab, "Bravo zebra jumps");
    const std::string aName = doctest::fontRows(a).begin()->first;
    fs::create_directories(dir / "img");
    doctest::giveSubsetTag(made, dir / "img" / "clash.pdf", aName);
    doctest::giveSubsetTag(made, dir / "img" / "apart.pdf", "QRSTUV");
    doctest::makeTextPdf(dir / "img" / "cairo.pdf", doctest::Maker::Cairo, "Charlie yacht");
    const std::vector<std::string> images = {"clash.pdf", "apart.pdf", "cairo.pdf"};
    const std::map<std::string, std::string> imageText = {{"clash.pdf", "Bravo zebra jumps"},
                                                          {"apart.pdf", "Bravo zebra jumps"},
                                                          {"cairo.pdf", "Charlie yacht"}};
    constexpr int kRecords = 150;
    // The run of one record and of all: what a record adds.
    std::map<int, fs::path> outputs;
    for (const int records : {1, kRecords}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        std::unique_ptr<LogoRunDocument> doc;
        ASSERT_NO_FATAL_FAILURE(openLogoRun(dir.path(), a, images, records, dir / "img", doc));
        doctest::ToolOnFile& dest = doc->dest;
        PDFTool& tool = *dest.tool;
        VDPMarkSet& set = doc->set;
        ASSERT_EQ(set.update(tool, nullptr), records);
        ASSERT_TRUE(set.replaceRecords(tool, 0, records - 1, nullptr, nullptr, 1))
            << doctest::messages(dest.info);
        EXPECT_FALSE(dest.info.hasErrors()) << doctest::messages(dest.info);
        ASSERT_EQ(tool.numPages(), records);
        outputs[records] = dir / ("out" + std::to_string(records) + ".pdf");
        doctest::saveCopy(tool, outputs[records]);
    }
    const fs::path& out = outputs[kRecords];
    EXPECT_EQ(doctest::checkAll(out), "");
    EXPECT_EQ(doctest::fontNameFaults(out), "");
    // The page's font, the free-named and cairo's fonts as they came, the clashing one under a
    // fresh tag: one object each.
    const doctest::FontRows rows = doctest::fontRows(out);
    const std::string rowText = doctest::fontRowsText(rows);
    EXPECT_EQ(rows.size(), 4u) << rowText;
    EXPECT_EQ(doctest::namesOfSeveralObjects(rows), "") << rowText;
    EXPECT_EQ(doctest::fontObjectsOf(rows).size(), 4u) << rowText;
    EXPECT_TRUE(rows.count(aName)) << rowText;
    EXPECT_TRUE(rows.count(doctest::fontRows(dir / "img" / "apart.pdf").begin()->first)) << rowText;
    EXPECT_TRUE(rows.count(doctest::fontRows(dir / "img" / "cairo.pdf").begin()->first)) << rowText;
    // Their programs: the page's and one per program of the images (the clashing and the
    // free-named fonts are one program under two tags, which the run keeps once).
    std::set<std::string> imagePrograms;
    for (const std::string& name : images) {
        const std::set<std::string> held = programDigests(dir / "img" / name);
        imagePrograms.insert(held.begin(), held.end());
    }
    EXPECT_EQ(imagePrograms.size(), 2u);
    const std::map<std::string, int> programs = fontPrograms(out);
    EXPECT_EQ(programs.count("") ? programs.at("") : 0, 1 + int(imagePrograms.size()));
    // The smallest of the images' font programs as stored: what a record's copy of it added.
    size_t smallest = SIZE_MAX;
    for (const std::string& name : images) {
        const fptest::RunResult sizes = fptest::runProgram(
            {fptest::python3(), "-c",
             "import json, subprocess, sys\n"
             "objs = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]],\n"
             "    capture_output=True, check=True).stdout)['qpdf'][1]\n"
             "for o in objs.values():\n"
             "    d = o.get('value')\n"
             "    if isinstance(d, dict) and d.get('/Type') == '/FontDescriptor':\n"
             "        for k in ('/FontFile', '/FontFile2', '/FontFile3'):\n"
             "            if k in d:\n"
             "                n = objs['obj:' + d[k]]['stream']['dict']['/Length']\n"
             "                print(objs['obj:' + n]['value'] if isinstance(n, str) else n)\n",
             (dir / "img" / name).string()});
        ASSERT_EQ(sizes.exitCode, 0) << sizes.out;
        std::istringstream lines(sizes.out);
        for (size_t n = 0; lines >> n;)
            smallest = std::min(smallest, n);
    }
    ASSERT_NE(smallest, SIZE_MAX);
    const uintmax_t one = fs::file_size(outputs[1]), all = fs::file_size(out);
    EXPECT_LT(all - one, uintmax_t(kRecords - 1) * smallest)
        << "one record " << one << " bytes, " << kRecords << " records " << all
        << " bytes, the smallest font program " << smallest << " bytes";
    // Each record's page: the page's text and its image's, each drawn as alone.
    const fptest::RunResult text = fptest::runProgram({"pdftotext", out.string(), "-"});
    std::vector<std::string> pageTexts;
    std::istringstream pagesIn(text.out);
    for (std::string page; std::getline(pagesIn, page, '\f');)
        pageTexts.push_back(page);
    fs::create_directories(dir / "drawn");
    const std::vector<doctest::Gray> drawn = renderAllGray(out, dir / "drawn");
    ASSERT_EQ(drawn.size(), size_t(kRecords));
    const doctest::Gray page = doctest::renderGray(a, 1, 72);
    std::map<std::string, doctest::Gray> alone;
    for (const std::string& name : images)
        alone[name] = doctest::renderGray(dir / "img" / name, 1, 72);
    ASSERT_GE(pageTexts.size(), size_t(kRecords));
    int unread = 0;
    for (int r = 0; r < kRecords; ++r) {
        const std::string& name = images[size_t(r) % images.size()];
        const std::string& t = pageTexts[size_t(r)];
        if (t.find("Alpha quick fox") == std::string::npos ||
            t.find(imageText.at(name)) == std::string::npos) {
            ++unread;
            ADD_FAILURE() << "record " << r + 1 << " reads: " << t;
        }
    }
    EXPECT_EQ(unread, 0);
    expectRecordsDrawnAsAlone(drawn, page, alone, images, 0);
}

namespace {

// What pdfimages -list shows of the file: for each page (from 1) the objects of its images by
// their widths, and the stored size of each image object.
struct ListedImages {
    std::map<int, std::map<int, std::set<std::string>>> byPage; // page -> width -> objects
    std::map<std::string, size_t> bytes;
};

ListedImages listImages(const fs::path& pdf) {
    ListedImages listed;
    const fptest::RunResult r = fptest::runProgram({"pdfimages", "-list", pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2)
            continue;
        std::istringstream words(line);
        int page = 0, width = 0;
        std::string num, type, height, color, comp, bpc, enc, interp, object, gen, xppi, yppi, size;
        words >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
            object >> gen >> xppi >> yppi >> size;
        if (!words)
            continue;
        const std::string id = object + " " + gen;
        listed.byPage[page][width].insert(id);
        // pdfimages shows sizes as 8420B, 12.3K.
        double value = std::atof(size.c_str());
        if (!size.empty() && size.back() == 'K')
            value *= 1024;
        listed.bytes[id] = size_t(value);
    }
    return listed;
}

// The ICC profiles the file holds (streams named by ICCBased spaces), through qpdf --json.
int iccProfiles(const fs::path& pdf) {
    static const char* const script = R"py(
import json, subprocess, sys
out = subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(out)['qpdf'][1]
found = set()
def walk(v):
    if isinstance(v, list):
        if len(v) == 2 and v[0] == '/ICCBased':
            found.add(v[1])
        for e in v:
            walk(e)
    elif isinstance(v, dict):
        for e in v.values():
            walk(e)
for o in objs.values():
    walk(o.get('value'))
    walk(o.get('stream', {}).get('dict'))
print(len(found))
)py";
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), "-c", script, pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return std::atoi(r.out.c_str());
}


} // namespace

// A long variable-data run whose image marks take turns among three PDF images (two holding
// the same photo inside a form, every one the same badge, all their images in one ICC-based
// space, one image's fonts written directly in its resources) keeps one copy of each image,
// profile and font program per output: pdfimages shows the records of one photo drawing one
// image object and the records of the other photo another, qpdf one profile and one program
// per font, pdffonts every font as an object, the file grows by less than a photo per record,
// and every record's page draws as the page and its image do alone. Into one document, into
// files of some records each, and over a PDF/VT document whose records hold their own marks.
TEST(BarcodeGenerator, ImageMarksOfALongRunBringEachImageOncePerOutput) {
    bindHost();
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf";
    doctest::makeTextPdf(a, doctest::Maker::ReportLab, "Alpha quick fox");
    fs::create_directories(dir / "img");
    std::string failure;
    ASSERT_TRUE(doctest::makePhotoMarks(dir / "img", 64, 48, &failure)) << failure;
    const std::vector<std::string> images = {"one.pdf", "two.pdf", "three.pdf"};
    const std::map<std::string, std::string> photoOf = {
        {"one.pdf", "a"}, {"two.pdf", "a"}, {"three.pdf", "b"}};
    std::map<std::string, doctest::Gray> alone;
    std::map<std::string, std::set<std::string>> programsOf;
    for (const std::string& name : images) {
        alone[name] = doctest::renderGray(dir / "img" / name, 1, 72);
        programsOf[name] = programDigests(dir / "img" / name);
        ASSERT_EQ(programsOf[name].size(), 1u) << name;
    }
    const doctest::Gray page = doctest::renderGray(a, 1, 72);
    // The smaller photo as stored: what a record's copy of its photo added.
    ListedImages source = listImages(dir / "img" / "three.pdf");
    ASSERT_EQ(source.byPage[1][64].size(), 1u);
    const size_t photoBytes = source.bytes.at(*source.byPage[1][64].begin());
    ASSERT_GT(photoBytes, 1000u);
    constexpr int kRecords = 60;
    const struct Case {
        const char* name;
        int perFile; // 0: into the document
        bool pdfVT;  // the template a PDF/VT document of one page per record
    } cases[] = {
        {"into the document", 0, false},
        {"into files of 25 records", 25, false},
        {"over a PDF/VT document", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path run = dir / ("run" + std::to_string(&c - cases));
        fs::create_directories(run);
        // The run of one record and of all: what a record adds.
        std::vector<fs::path> outputs;
        std::vector<std::pair<int, int>> pagesOf; // first record, records
        fs::path single;
        for (const int records : {1, kRecords}) {
            SCOPED_TRACE(std::to_string(records) + " records");
            std::unique_ptr<LogoRunDocument> doc;
            ASSERT_NO_FATAL_FAILURE(openLogoRun(run, a, images, records, dir / "img", doc));
            doctest::ToolOnFile& dest = doc->dest;
            PDFTool& tool = *dest.tool;
            VDPMarkSet& set = doc->set;
            if (c.pdfVT && records > 1) {
                // One sheet per record, each with its own template mark, as records of PDF/VT (a
                // document of one record is none).
                for (int r = 1; r < records; ++r)
                    ASSERT_TRUE(tool.addPage(&tool, 0, 0, nullptr, nullptr,
                                             {.open = r == 1, .close = r == records - 1}));
                ASSERT_TRUE(tool.makeResourcesUnique(0, records - 1));
                ASSERT_TRUE(tool.createDPartRoot());
                for (int r = 0; r < records; ++r)
                    ASSERT_TRUE(tool.addDPartRange(r, r));
                ASSERT_TRUE(tool.isPDFVT());
            }
            ASSERT_EQ(set.update(tool, nullptr), records);
            if (c.perFile == 0 || records == 1) {
                ASSERT_TRUE(set.replaceRecords(tool, 0, records - 1, nullptr, nullptr, 1))
                    << doctest::messages(dest.info);
                ASSERT_EQ(tool.numPages(), records);
                const fs::path out = run / ("out" + std::to_string(records) + ".pdf");
                doctest::saveCopy(tool, out);
                if (records == 1) {
                    single = out;
                } else {
                    outputs.push_back(out);
                    pagesOf.emplace_back(0, records);
                }
            } else {
                ASSERT_TRUE(set.replaceToFiles(tool, 0, records - 1, c.perFile,
                                               VDPMarkSet::Results::Closed, nullptr, nullptr,
                                               VDPMarkSet::FilesFolder::Document, 1))
                    << doctest::messages(dest.info);
                for (int32_t r = 0; r < records; r += c.perFile) {
                    outputs.push_back(run / ("dest" + VDPMarkSet::recordFileSuffix(
                                                          r, std::min(records, r + c.perFile) - 1,
                                                          records - 1)));
                    pagesOf.emplace_back(r, std::min(records - r, c.perFile));
                }
            }
            EXPECT_FALSE(dest.info.hasErrors()) << doctest::messages(dest.info);
        }
        for (size_t o = 0; o < outputs.size(); ++o) {
            const fs::path& out = outputs[o];
            SCOPED_TRACE(out.filename().string());
            ASSERT_TRUE(fs::exists(out));
            const auto [first, records] = pagesOf[o];
            EXPECT_EQ(doctest::checkAll(out), "");
            EXPECT_EQ(doctest::fontNameFaults(out), "");
            // Each record's photo and badge: one object per photo and one badge for all.
            const ListedImages listed = listImages(out);
            std::map<std::string, std::set<std::string>> photoObjects;
            std::set<std::string> badges;
            std::set<std::string> programsIn; // the records' images' font programs
            for (int r = 0; r < records; ++r) {
                const std::string& name = images[size_t(first + r) % images.size()];
                programsIn.insert(programsOf.at(name).begin(), programsOf.at(name).end());
                const auto at = listed.byPage.find(r + 1);
                ASSERT_NE(at, listed.byPage.end()) << "record " << first + r + 1;
                ASSERT_EQ(at->second.size(), 2u) << "record " << first + r + 1;
                const std::set<std::string>& photos = at->second.count(64) ? at->second.at(64)
                                                                          : std::set<std::string>{};
                photoObjects[photoOf.at(name)].insert(photos.begin(), photos.end());
                if (at->second.count(16))
                    badges.insert(at->second.at(16).begin(), at->second.at(16).end());
            }
            std::string objectText;
            for (const auto& [photo, objects] : photoObjects) {
                objectText += photo + ":";
                for (const std::string& id : objects)
                    objectText += " " + id;
                objectText += "; ";
            }
            EXPECT_EQ(badges.size(), 1u) << badges.size() << " badge objects";
            for (const auto& [photo, objects] : photoObjects)
                EXPECT_EQ(objects.size(), 1u) << objectText;
            if (photoObjects.size() == 2) {
                EXPECT_NE(photoObjects["a"], photoObjects["b"]) << objectText;
            }
            EXPECT_EQ(listed.bytes.size(), photoObjects.size() + 1) << objectText;
            EXPECT_EQ(iccProfiles(out), 1);
            // Every font the records draw with is an object of its own, "two"'s too (pdffonts
            // shows a font written in a resource dictionary as "[none]"), so its name is read
            // with the others' above.
            const fptest::RunResult listedFonts = fptest::runProgram({"pdffonts", out.string()});
            EXPECT_EQ(listedFonts.out.find("[none]"), std::string::npos) << listedFonts.out;
            // The page's font program and one of each program the records' images hold
            // (ReportLab embeds the same one for every caption here).
            const std::map<std::string, int> programs = fontPrograms(out);
            EXPECT_EQ(programs.count("") ? programs.at("") : 0, int(programsIn.size()) + 1);
            const uintmax_t one = fs::file_size(single), all = fs::file_size(out);
            EXPECT_LT(all - one, uintmax_t(records - 1) * photoBytes)
                << "one record " << one << " bytes, " << records << " records " << all
                << " bytes, the smaller photo " << photoBytes << " bytes";
            // Each record's page: the page and its image, each drawn as alone.
            const fs::path drawnDir = run / ("drawn" + std::to_string(o));
            fs::create_directories(drawnDir);
            const std::vector<doctest::Gray> drawn = renderAllGray(out, drawnDir);
            ASSERT_EQ(drawn.size(), size_t(records));
            expectRecordsDrawnAsAlone(drawn, page, alone, images, first);
        }
    }
}

// A run whose image mark takes each record's JPEG file (placed as it is) writes each picture
// once per output: two files of the same bytes under two names draw one image object, a third
// picture its own (pdfimages -list), every record's page holds the very bytes of its file
// (pdfimages -j), and qpdf, mutool and Ghostscript accept the file.
TEST(BarcodeGenerator, ImageMarksOfARunPlaceEachJPEGPictureOncePerOutput) {
    bindHost();
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf";
    doctest::makeTextPdf(a, doctest::Maker::ReportLab, "Alpha quick fox");
    fs::create_directories(dir / "img");
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, numpy as np\n"
         "from PIL import Image\n"
         "y, x = np.mgrid[0:48, 0:64]\n"
         "Image.fromarray(np.dstack([x * 4, y * 5, (x * y) % 256]).astype(np.uint8))"
         ".save(sys.argv[1], quality=90)\n"
         "Image.fromarray(np.dstack([255 - x * 4, (x + y) * 2, 128 + 0 * x]).astype(np.uint8))"
         ".save(sys.argv[2], quality=90)\n",
         (dir / "img" / "p.jpg").string(), (dir / "img" / "r.jpg").string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    fs::copy_file(dir / "img" / "p.jpg", dir / "img" / "q.jpg");
    const std::vector<std::string> images = {"p.jpg", "q.jpg", "r.jpg"};
    constexpr int kRecords = 30;
    const fs::path out = dir / "out.pdf";
    {
        std::unique_ptr<LogoRunDocument> doc;
        ASSERT_NO_FATAL_FAILURE(openLogoRun(dir.path(), a, images, kRecords, dir / "img", doc));
        doctest::ToolOnFile& dest = doc->dest;
        PDFTool& tool = *dest.tool;
        VDPMarkSet& set = doc->set;
        ASSERT_EQ(set.update(tool, nullptr), kRecords);
        ASSERT_TRUE(set.replaceRecords(tool, 0, kRecords - 1, nullptr, nullptr, 1))
            << doctest::messages(dest.info);
        EXPECT_FALSE(dest.info.hasErrors()) << doctest::messages(dest.info);
        ASSERT_EQ(tool.numPages(), kRecords);
        doctest::saveCopy(tool, out);
    }
    EXPECT_EQ(doctest::checkAll(out), "");
    const ListedImages listed = listImages(out);
    std::map<std::string, std::set<std::string>> objectsOf; // picture -> image objects
    for (int r = 0; r < kRecords; ++r) {
        const auto at = listed.byPage.find(r + 1);
        ASSERT_NE(at, listed.byPage.end()) << "record " << r + 1;
        ASSERT_EQ(at->second.size(), 1u) << "record " << r + 1;
        const std::string& name = images[size_t(r) % images.size()];
        objectsOf[name == "r.jpg" ? "r" : "p"].insert(at->second.begin()->second.begin(),
                                                     at->second.begin()->second.end());
    }
    EXPECT_EQ(objectsOf["p"].size(), 1u);
    EXPECT_EQ(objectsOf["r"].size(), 1u);
    EXPECT_NE(objectsOf["p"], objectsOf["r"]);
    EXPECT_EQ(listed.bytes.size(), 2u);
    // Each page's image as stored, against its record's file.
    fs::create_directories(dir / "got");
    const fptest::RunResult got =
        fptest::runProgram({"pdfimages", "-j", out.string(), (dir / "got" / "i").string()});
    ASSERT_EQ(got.exitCode, 0) << got.out;
    for (int r = 0; r < kRecords; ++r) {
        char name[32];
        std::snprintf(name, sizeof name, "i-%03d.jpg", r);
        ASSERT_TRUE(fs::exists(dir / "got" / name)) << name;
        EXPECT_EQ(fptest::readFile(dir / "got" / name),
                  fptest::readFile(dir / "img" / images[size_t(r) % images.size()]))
            << "record " << r + 1;
    }
}

// An image mark whose page writes its fonts directly in its resources, which its photo's form
// shares, placed once on a page whose own font has the same subset tag: the mark's font
// becomes one object that both its places draw with, under one fresh tag in its name and its
// descriptor alike (it kept the clashing name in one place, beside a renamed descriptor),
// and the page and the image draw as they do alone.
TEST(BarcodeGenerator, ImageMarksWithFontsInTheirResourcesTakeOneNamePerFont) {
    bindHost();
    fptest::TempDir dir;
    const fs::path a = dir / "a.pdf", destFile = dir / "dest.pdf", out = dir / "out.pdf";
    doctest::makeTextPdf(a, doctest::Maker::ReportLab, "Alpha quick fox");
    std::string failure;
    ASSERT_TRUE(doctest::makePhotoMarks(dir.path(), 64, 48, &failure)) << failure;
    const fs::path image = dir / "two.pdf";
    const doctest::FontRows aRows = doctest::fontRows(a);
    ASSERT_EQ(aRows.size(), 1u);
    ASSERT_EQ(aRows.begin()->first.substr(0, 7), "AAAAAA+");
    // The image's fonts as written: no object of their own, the same tag as the page's.
    const fptest::RunResult given = fptest::runProgram({"pdffonts", image.string()});
    ASSERT_NE(given.out.find("AAAAAA+DejaVuSans"), std::string::npos) << given.out;
    ASSERT_NE(given.out.find("[none]"), std::string::npos) << given.out;
    fs::copy_file(a, destFile);
    {
        doctest::ToolOnFile dest(destFile);
        VDPMarkSet set(20);
        ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
        auto* mark = static_cast<BarcodeDataImage*>(data.get());
        ASSERT_TRUE(mark->SetImageFile(FilePath(image.c_str())));
        mark->SetMarkSet(&set);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data.get()));
        ASSERT_TRUE(g && g->generate(*dest.tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
            << doctest::messages(dest.info);
        ASSERT_EQ(dest.tool->numPages(), 2);
        doctest::saveCopy(*dest.tool, out);
    }
    EXPECT_EQ(doctest::checkAll(out), "");
    const fptest::RunResult listed = fptest::runProgram({"pdffonts", out.string()});
    EXPECT_EQ(listed.out.find("[none]"), std::string::npos) << listed.out;
    EXPECT_EQ(doctest::fontNameFaults(out), "");
    const doctest::FontRows rows = doctest::fontRows(out);
    const std::string rowText = doctest::fontRowsText(rows);
    EXPECT_EQ(rows.size(), 2u) << rowText;
    EXPECT_EQ(doctest::namesOfSeveralObjects(rows), "") << rowText;
    EXPECT_TRUE(rows.count(aRows.begin()->first)) << rowText;
    EXPECT_LE(doctest::landingDiff(out, {1, &a, 0, 0}), 4);
    EXPECT_LE(doctest::landedDiff(doctest::renderGray(out, 2, 72),
                                  doctest::renderGray(image, 1, 72), 0, 0),
              4);
}
