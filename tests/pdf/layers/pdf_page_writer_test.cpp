// The page writer and the cells of the page's coloured tiling patterns: a pass that changes a
// cell reaches the saved file, a store that changes nothing keeps the pattern as it was read;
// read back by pikepdf.
#include "pdf/layers/pdf_page.h"

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/support/content_page.h"
#include "pdf/layers/support/round_trip.h"
#include "support/test_support.h"

using contenttest::ContentPage;
using namespace costest;

namespace {

// The pattern the page fills with: its object and whether a transfer function is in force in
// its cell, then the cell's content, as pikepdf reads the file.
const char* const kFillPattern = R"(
import re, sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
c = page.Contents
data = c.read_bytes() if isinstance(c, pikepdf.Stream) else b''.join(s.read_bytes() for s in c)
content = data.decode('latin-1')
name = re.search(r'/(\S+)\s+scn', content).group(1)
pattern = page.Resources.Pattern['/' + name]
cell = pattern.read_bytes().decode('latin-1')
states = pattern.get('/Resources', {}).get('/ExtGState', {})
used = [states['/' + n] for n in re.findall(r'/(\S+)\s+gs', cell) if '/' + n in states]
print(pattern.objgen, any('/TR' in g or '/TR2' in g for g in used))
print(cell)
)";

struct Filled {
    std::string object; // and the transfer
    std::string content;
};

Filled fillPattern(const std::filesystem::path& file) {
    const auto r = fptest::runProgram({fptest::python3(), "-c", kFillPattern, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const size_t line = r.out.find('\n');
    if (line == std::string::npos)
        return {};
    return {r.out.substr(0, line), r.out.substr(line + 1)};
}

// A page filled with a coloured tiling pattern whose cell paints half gray under a squaring
// transfer function.
void addTransferCell(ContentPage& page) {
    CosDoc c = page.cos();
    CosObj f = dict(c);
    CosDictPutKeyString(f, "FunctionType", integer(c, 2));
    CosDictPutKeyString(f, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(f, "C0", numbers(c, {0}));
    CosDictPutKeyString(f, "C1", numbers(c, {1}));
    CosDictPutKeyString(f, "N", real(c, 2));
    CosObj gs = dict(c, true);
    CosDictPutKeyString(gs, "TR", f);
    CosObj states = dict(c);
    CosDictPutKeyString(states, "G1", gs);
    CosObj resources = dict(c);
    CosDictPutKeyString(resources, "ExtGState", states);
    CosObj tile = dict(c);
    CosDictPutKeyString(tile, "Type", name(c, "Pattern"));
    CosDictPutKeyString(tile, "PatternType", integer(c, 1));
    CosDictPutKeyString(tile, "PaintType", integer(c, 1));
    CosDictPutKeyString(tile, "TilingType", integer(c, 1));
    CosDictPutKeyString(tile, "BBox", numbers(c, {0, 0, 20, 20}));
    CosDictPutKeyString(tile, "XStep", integer(c, 20));
    CosDictPutKeyString(tile, "YStep", integer(c, 20));
    CosDictPutKeyString(tile, "Resources", resources);
    CosDictPutKeyString(page.category("Pattern"), "P1",
                        stream(c, "/G1 gs 0.5 g 0 0 10 20 re f\n", tile));
}

} // namespace

TEST(PDFPageWriter, ChangedPatternCellsReachTheFileUnchangedOnesStayAsRead) {
    struct Case {
        const char* name;
        std::function<bool(PDFPage&, ContentPage&)> pass;
        bool changes;
        const char* holds; // in the stored cell
    };
    const Case cases[] = {
        {"nothing changed", [](PDFPage&, ContentPage&) { return true; }, false, "/G1 gs"},
        {"a transfer baked into the cell",
         [](PDFPage& m, ContentPage& p) {
             int records = 0;
             return m.applyTransfers(p.page(), nullptr, &records) && records == 1;
         },
         true, "0.25 g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage original("/Pattern cs /P1 scn 10 10 200 200 re f");
        addTransferCell(original);
        original.save(dir / "original.pdf");
        const Filled before = fillPattern(dir / "original.pdf");
        ContentPage page("/Pattern cs /P1 scn 10 10 200 200 re f");
        addTransferCell(page);
        ASSERT_TRUE(layerstest::runPass(page, [&](PDFPage& m) { return c.pass(m, page); }));
        page.save(dir / "stored.pdf");
        EXPECT_EQ(qpdfCheck(dir / "stored.pdf"), "");
        const Filled after = fillPattern(dir / "stored.pdf");
        EXPECT_NE(after.content.find(c.holds), std::string::npos) << after.content;
        if (c.changes) {
            EXPECT_NE(after.object, before.object);
            EXPECT_EQ(after.object.substr(after.object.rfind(' ') + 1), "False") << after.object;
        } else {
            EXPECT_EQ(after.object, before.object);
            EXPECT_EQ(after.content, before.content);
        }
    }
}

namespace {

// The colour operators' operands in content order, one line each ("fill 0.1 0.2 0.3"), as
// pikepdf parses the page's content.
const char* const kColourOperands = R"(
import sys, decimal, pikepdf
pdf = pikepdf.open(sys.argv[1])
ops = ('g', 'G', 'rg', 'RG', 'k', 'K', 'sc', 'SC', 'scn', 'SCN')
for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):
    op = str(op)
    if op in ops:
        values = [float(o) for o in operands if isinstance(o, (int, float, decimal.Decimal))]
        print('fill' if op.islower() else 'stroke', ' '.join('%.4f' % v for v in values))
)";

std::string colourOperands(const std::filesystem::path& file) {
    const auto r = fptest::runProgram({fptest::python3(), "-c", kColourOperands, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// [/DeviceN [/C0 ... /Cn-1] /DeviceCMYK f] entered as /DN, f keeping the first four tints.
void addDeviceN(ContentPage& page, int n) {
    CosDoc c = page.cos();
    CosObj names = CosNewArray(c, false, n);
    for (int i = 0; i < n; ++i)
        CosArrayPut(names, i, name(c, ("C" + std::to_string(i)).c_str()));
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosObj domain = CosNewArray(c, false, 2 * n);
    for (int i = 0; i < 2 * n; ++i)
        CosArrayPut(domain, i, integer(c, i % 2));
    CosDictPutKeyString(attrs, "Domain", domain);
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    const std::string drop = n > 4 ? std::to_string(n - 4) + " { pop } repeat" : "";
    CosObj space = CosNewArray(c, true, 4);
    CosArrayPut(space, 0, name(c, "DeviceN"));
    CosArrayPut(space, 1, names);
    CosArrayPut(space, 2, name(c, "DeviceCMYK"));
    CosArrayPut(space, 3, stream(c, "{ " + drop + " }", attrs));
    CosDictPutKeyString(page.category("ColorSpace"), "DN", space);
}

} // namespace

// Paths each in a colour of its own, of one to 32 components, stored and read back: every
// component as it was read, the last ones too, whatever their count (the layers keep a few
// inline and more apart); and a second store writes the same content.
TEST(PDFPageWriter, ColoursOfEveryComponentCountComeBackAsRead) {
    struct Case {
        const char* name;
        int deviceN; // components of /DN, 0: none
        std::string content;
    };
    auto values = [](int n, int seed) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::to_string(((seed * 7 + i * 3) % 10) / 10.0).substr(0, 4) + " ";
        return s;
    };
    auto paths = [&](int n, const char* fillOp, const char* strokeOp) {
        std::string s;
        for (int p = 0; p < 3; ++p)
            s += values(n, p + 1) + fillOp + " " + values(n, p + 4) + strokeOp + " " +
                 std::to_string(10 + 30 * p) + " 10 20 20 re B\n";
        return s;
    };
    const Case cases[] = {
        {"gray", 0, paths(1, "g", "G")},
        {"RGB", 0, paths(3, "rg", "RG")},
        {"CMYK", 0, paths(4, "k", "K")},
        {"five inks, the last set", 5, "/DN cs /DN CS\n" + paths(5, "scn", "SCN")},
        {"six inks, the last ones 0", 6,
         "/DN cs /DN CS\n0.5 0.25 0 0 0 0 scn 0 0 0 0 0 0 SCN 10 10 20 20 re B\n"
         "0 0 0 0 0 1 scn 0.5 0 0 0 0.5 0 SCN 40 10 20 20 re B\n"},
        {"32 inks", 32, "/DN cs /DN CS\n" + paths(32, "scn", "SCN")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir dir;
        ContentPage page(c.content);
        if (c.deviceN)
            addDeviceN(page, c.deviceN);
        page.save(dir / "original.pdf");
        const std::string before = colourOperands(dir / "original.pdf");
        std::string first, second;
        ASSERT_EQ(layerstest::roundTrip(page.pd(), page.page(), &first), "");
        page.save(dir / "stored.pdf");
        EXPECT_EQ(qpdfCheck(dir / "stored.pdf"), "");
        EXPECT_NE(before, "");
        EXPECT_EQ(colourOperands(dir / "stored.pdf"), before);
        ASSERT_EQ(layerstest::roundTrip(page.pd(), page.page(), &second), "");
        EXPECT_EQ(second, first);
    }
}
