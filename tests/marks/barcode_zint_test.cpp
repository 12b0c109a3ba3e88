// Module for module against zint's --dump with the same options, where both encoders choose the
// same code sets, encodation and mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/object.h"
#include "marks/barcode_bitmap.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_code128.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_elements.h"
#include "support/test_support.h"

namespace {

// zint's rows as strings of 0 and 1 (each row padded to whole hex digits).
std::vector<std::string> zintRows(const std::vector<std::string>& args) {
    // Everything zint prints to standard output is parsed as rows, and the exit status is not
    // looked at. A run that prints nothing gives an empty vector, so callers check the row count
    // before they index.
    std::vector<std::string> argv{"zint", "--dump"};
    argv.insert(argv.end(), args.begin(), args.end());
    const fptest::RunResult r = fptest::runProgram(argv);
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::string bits;
        for (char c : line) {
            // Spaces only group the hex digits; dropping them leaves each row as one unbroken
            // string of modules.
            if (c == ' ')
                continue;
            // Takes decimal digits and upper-case A to F only: 'B' becomes 11 and then "1011".
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
            // Highest bit first, so the string reads from left to right like the symbol.
            for (int b = 3; b >= 0; --b)
                bits += char('0' + ((v >> b) & 1));
        }
        // Blank lines give no row; the 2D tests rely on this when they compare the number of rows
        // with the symbol's height.
        if (!bits.empty())
            rows.push_back(bits);
    }
    return rows;
}

// Expands the element widths to one character per module, bars and spaces taking turns from a bar:
// widths 2, 1, 1 give "1101".
std::string linearBits(const BarcodeData& d) {
    std::vector<BarcodeElementRun> runs;
    EXPECT_TRUE(BuildLinearElements(d, nullptr, runs));
    std::string bits;
    bool bar = true;
    for (double w : FlattenElements(runs)) {
        // Widths must be whole modules, because the cast below would cut 2.5 to 2 and shift all
        // that follows. The ratios in the cases are therefore 2 or 3.
        EXPECT_EQ(w, std::floor(w));
        bits.append(size_t(w), bar ? '1' : '0');
        bar = !bar;
    }
    // A space after the last bar can't be told from zint's padding, so the string ends at its last
    // bar.
    while (!bits.empty() && bits.back() == '0')
        bits.pop_back();
    return bits;
}

// zint's row equals ours up to its padding.
void expectRow(const std::string& zint, const std::string& ours) {
    // The unsigned subtraction at the end would wrap if zint's row were the shorter one. The
    // assertion leaves only this helper; the calling test goes on.
    ASSERT_GE(zint.size(), ours.size());
    EXPECT_EQ(zint.substr(0, ours.size()), ours);
    // What lies beyond our modules may hold no bar and must be shorter than eight bits. An EAN-13
    // of 95 modules, for instance, fills 24 hex digits and leaves one bit over.
    EXPECT_EQ(zint.find('1', ours.size()), std::string::npos);
    EXPECT_LT(zint.size() - ours.size(), 8u);
}

// Get takes the column before the row. Row r is compared with zint's line r, so both must count
// from the same edge.
std::string matrixRow(const BarcodeBitmap& m, int r) {
    std::string s;
    for (int c = 0; c < m.width(); ++c)
        s += m.Get(c, r) ? '1' : '0';
    return s;
}

} // namespace

TEST(BarcodeZint, LinearSymbolsModuleForModule) {
    if (!fptest::haveProgram("zint"))
        GTEST_SKIP() << "zint missing";
    // EAN and UPC contents come without their check digit, so the comparison also covers the digit
    // each encoder works out.
    struct Case {
        int type;
        const char* content;
        const char* addOn;
        double ratio;
        // In cases with an add-on the gap option has to stay at index 2, where the loop reads it.
        std::vector<std::string> zint;
    } cases[] = {
        {1, "400638133393", nullptr, 3, {"-b", "13", "-d", "400638133393"}},
        {1, "400638133393", "12345", 3, {"-b", "13", "--addongap=7", "-d", "400638133393+12345"}},
        {1, "590123412345", "12", 3, {"-b", "13", "--addongap=9", "-d", "590123412345+12"}},
        {0, "9638507", nullptr, 3, {"-b", "13", "-d", "9638507"}},
        {2, "03600029145", nullptr, 3, {"-b", "34", "-d", "03600029145"}},
        {2, "03600029145", "54321", 3, {"-b", "34", "--addongap=9", "-d", "03600029145+54321"}},
        {3, "0123456", nullptr, 3, {"-b", "37", "-d", "0123456"}},
        {3, "0654321", nullptr, 3, {"-b", "37", "-d", "0654321"}},
        {4, "CODE-39 $/+%.", nullptr, 2, {"-b", "8", "-d", "CODE-39 $/+%."}},
        {21, "123456", nullptr, 2, {"-b", "52", "-d", "123456"}},
        {8, "1234567", nullptr, 3, {"-b", "3", "-d", "1234567"}},
        {8, "987654", nullptr, 3, {"-b", "3", "-d", "987654"}},
        {9, "1234567890123", nullptr, 3, {"-b", "89", "-d", "1234567890123"}},
        {13, "A40156B", nullptr, 2, {"-b", "18", "-d", "A40156B"}},
        {13, "C-$:/.+D", nullptr, 2, {"-b", "18", "-d", "C-$:/.+D"}},
        {6, "Folioprep", nullptr, 3, {"-b", "20", "-d", "Folioprep"}},
        {6, "12345678", nullptr, 3, {"-b", "20", "-d", "12345678"}},
        {7,
         "(00)340123450000000000",
         nullptr,
         3,
         {"-b", "16", "--gs1", "-d", "[00]340123450000000000"}},
        {16, "1234", nullptr, 3, {"-b", "51", "-d", "1234"}},
        {16, "131069", nullptr, 3, {"-b", "51", "-d", "131069"}},
        {16, "3", nullptr, 3, {"-b", "51", "-d", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.content);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        // The type number alone justifies the casts here and below: 21 is created as a PZN, and
        // add-ons appear only with types 1 and 2.
        if (c.type == 21)
            static_cast<BarcodeDataPZN*>(d.get())->SetPZN8(1);
        // For the PZN our side gets "0123456", seven digits, while zint is given "123456".
        ASSERT_TRUE(
            d->SetContent(c.type == 21 ? (std::string("0") + c.content).c_str() : c.content));
        if (c.addOn) {
            auto* ean = static_cast<BarcodeDataEAN*>(d.get());
            ASSERT_TRUE(ean->SetAddOnText(c.addOn, BarcodeData::AddOnLength::Any));
            // Any text other than the one for 7 counts as 9, so a case with a third gap needs a
            // change here as well.
            ean->SetAddOnDistance(c.zint[2] == "--addongap=7" ? 7 : 9);
        }
        d->SetRatio(c.ratio);
        // The gap is set as a length, not as a count of modules, hence the factor of the module
        // width.
        if (c.type == 16)
            d->SetBarGap(2 * d->GetModuleWidth()); // zint's pharmacode gap
        const std::vector<std::string> rows = zintRows(c.zint);
        ASSERT_FALSE(rows.empty());
        // Only the first row is compared; further rows of a linear symbol are ignored.
        expectRow(rows[0], linearBits(*d));
    }
}

// GS1-128: the width the data reserves is zint's symbol, and the drawing is zint's module for
// module where both choose the same code sets (zint also starts in C for an identifier of two
// digits followed by data in set B; that costs the same characters). Every identifier here is
// one that zint also precedes with FNC1: zint leaves it out after one of predefined length.
TEST(BarcodeZint, GS1_128WidthsAndModules) {
    if (!fptest::haveProgram("zint"))
        GTEST_SKIP() << "zint missing";
    // Where sameSets is false the two encoders may draw different characters, but the symbols must
    // still be equally long.
    struct Case {
        const char* content;
        const char* zint;
        bool sameSets;
    } cases[] = {
        {"~FN>12", "[12]", true}, // FNC1 and two digits: Start C, FNC1, one pair
        {"(10)12", "[10]12", true},
        {"(00)340123450000000000", "[00]340123450000000000", true},
        {"(10)AB-1X(21)4711(01)04012345678901", "[10]AB-1X[21]4711[01]04012345678901", false},
        {"~FN>10261231~FN>2112", "[10]261231[21]12", true},
        {"(21)12345", "[21]12345", true},
        {"(90)1", "[90]1", false},
        {"(10)AB-12", "[10]AB-12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        BarcodeDataGS1_128 d;
        ASSERT_TRUE(d.SetContent(c.content));
        // The check of identifiers is turned off so that zint accepts contents such as "[12]", an
        // identifier without data.
        const std::vector<std::string> rows =
            zintRows({"-b", "16", "--gs1", "--gs1nocheck", "-d", c.zint});
        ASSERT_FALSE(rows.empty());
        // Cutting after the last bar removes the padding, so the string's length is the exact
        // symbol width.
        const std::string zint = rows[0].substr(0, rows[0].find_last_of('1') + 1);
        // The quotient is the width in modules. For "~FN>12" that is start, FNC1, one pair and
        // check character at 11 modules each plus the stop at 13, so 57.
        EXPECT_DOUBLE_EQ(d.GetSymbolWidth() / d.GetModuleWidth(), double(zint.size()));
        const std::string ours = linearBits(d);
        EXPECT_EQ(ours.size(), zint.size());
        if (c.sameSets)
            EXPECT_EQ(ours, zint);
    }
}

TEST(BarcodeZint, TwoTrackPharmacode) {
    if (!fptest::haveProgram("zint"))
        GTEST_SKIP() << "zint missing";
    for (const char* n : {"1234", "64570079", "4"}) {
        SCOPED_TRACE(n);
        BarcodeDataLaetus2Line d;
        ASSERT_TRUE(d.SetContent(n));
        // With a gap of one module each bar and its space take two characters, which is what the
        // strings below assume.
        d.SetBarGap(d.GetModuleWidth());
        std::vector<BarcodeElementRun> runs;
        ASSERT_TRUE(BuildLinearElements(d, nullptr, runs));
        std::string top, bottom;
        for (const BarcodeElementRun& r : runs) {
            // Track 1 puts a bar in the upper row only, track 0 in the lower only, and 2 in both.
            // Each run adds two characters to both rows, which keeps them aligned.
            top += r.track >= 1 ? "10" : "00";
            bottom += r.track != 1 ? "10" : "00";
        }
        // No space follows the last bar, so n bars give 2n - 1 characters: "4" has two bars and
        // gives three. At least one run is needed here.
        top.pop_back();
        bottom.pop_back();
        const std::vector<std::string> rows = zintRows({"-b", "53", "-d", n});
        ASSERT_EQ(rows.size(), 2u);
        expectRow(rows[0], top);
        expectRow(rows[1], bottom);
    }
}

TEST(BarcodeZint, DataMatrixAndQRModuleForModule) {
    if (!fptest::haveProgram("zint"))
        GTEST_SKIP() << "zint missing";
    // Dimension 0 goes with zint choosing a square size itself; 25 and 27 are passed to zint as
    // the same version number. Type 1 goes with --gs1.
    struct DmCase {
        const char* content;
        int dimension;
        std::vector<std::string> zint;
        int type = 0;
    } dms[] = {
        {"(10)123456(21)98765432",
         0,
         {"-b", "71", "--gs1", "--square", "-d", "[10]123456[21]98765432"},
         1},
        {"(00)340123450000000000",
         0,
         {"-b", "71", "--gs1", "--square", "-d", "[00]340123450000000000"},
         1},
        {"123456", 0, {"-b", "71", "--square", "-d", "123456"}},
        {"Hello", 0, {"-b", "71", "--square", "-d", "Hello"}},
        {"Lot 4711 / 2026-12-17", 0, {"-b", "71", "--square", "-d", "Lot 4711 / 2026-12-17"}},
        {"1234567890", 25, {"-b", "71", "--vers=25", "-d", "1234567890"}},
        {"Pallet 0815", 27, {"-b", "71", "--vers=27", "-d", "Pallet 0815"}},
    };
    for (const DmCase& c : dms) {
        SCOPED_TRACE(c.content);
        BarcodeDataDMatrix d;
        d.SetDMatrixType(c.type);
        d.SetEncodation(1);
        d.SetDimension(c.dimension);
        ASSERT_TRUE(d.SetContent(c.content));
        std::unique_ptr<BarcodeBitmap> m(d.CreateModuleMatrix());
        const std::vector<std::string> rows = zintRows(c.zint);
        // Must stop the test on a mismatch, since the loop indexes zint's rows by our height.
        ASSERT_EQ(int(rows.size()), m->height());
        for (int r = 0; r < m->height(); ++r)
            expectRow(rows[size_t(r)], matrixRow(*m, r));
    }
    // Levels count from 0 here and from 1 in zint, so level 2 becomes --secure=3.
    struct QrCase {
        const char* content;
        int level, version;
    } qrs[] = {{"01234567", 1, 1},
               {"HELLO WORLD", 2, 2},
               {"Hello, Folioprep!", 0, 3},
               {"4711", 3, 7},
               {"GS1 PACKAGING LINE 3", 1, 10}};
    for (const QrCase& c : qrs) {
        SCOPED_TRACE(c.content);
        BarcodeDataQR q;
        q.SetErrorLevel(c.level);
        q.SetVersion(c.version);
        ASSERT_TRUE(q.SetContent(c.content));
        // BuildQRModules reports the mask it used and zint is made to use the same one. Otherwise
        // a different choice of mask would change modules all over the symbol although the data
        // agree.
        int mask = -1;
        std::unique_ptr<BarcodeBitmap> m(BuildQRModules(q.GetWinner(), &mask));
        ASSERT_TRUE(m);
        const std::vector<std::string> rows =
            zintRows({"-b", "58", "--secure=" + std::to_string(c.level + 1),
                      "--vers=" + std::to_string(c.version), "--mask=" + std::to_string(mask), "-d",
                      c.content});
        ASSERT_EQ(int(rows.size()), m->height());
        for (int r = 0; r < m->height(); ++r)
            expectRow(rows[size_t(r)], matrixRow(*m, r));
    }
}
