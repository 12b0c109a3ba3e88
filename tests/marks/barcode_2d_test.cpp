// The two-dimensional symbologies: the module matrix, the Data Matrix and QR encoders with the
// worked examples of their standards, the data objects' message rules, and the symbols read
// back by dmtxread, ZXingReader and zbarimg.
#include "marks/barcode_data_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "base/config_file.h"
#include "base/object.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "marks/barcode_bitmap.h"
#include "pdf/doc/screening_params.h"
#include "support/barcode_decoders.h"
#include "support/test_support.h"

namespace {

std::vector<int> codewords(const BarcodeTextEncoder& e, int n) {
    std::vector<int> v;
    for (int i = 0; i < n && i < e.length(); ++i)
        v.push_back(e.data()[i]);
    return v;
}

std::string rowBits(const BarcodeBitmap& m, int r) {
    std::string s;
    for (int c = 0; c < m.width(); ++c)
        s += m.Get(c, r) ? '1' : '0';
    return s;
}

// A module matrix as an image, 'unit' pixels per module, four modules of quiet zone.
void writeMatrix(const std::filesystem::path& p, const BarcodeBitmap& m, int unit = 4) {
    const int quiet = 4;
    const int w = (m.width() + 2 * quiet) * unit, h = (m.height() + 2 * quiet) * unit;
    std::vector<uint8_t> px(size_t(w) * size_t(h), 255);
    for (int r = 0; r < m.height(); ++r)
        for (int c = 0; c < m.width(); ++c)
            if (m.Get(c, r))
                for (int y = 0; y < unit; ++y)
                    for (int x = 0; x < unit; ++x)
                        px[size_t((r + quiet) * unit + y) * size_t(w) +
                           size_t((c + quiet) * unit + x)] = 0;
    fptest::writePgm(p, w, h, px);
}

std::unique_ptr<BarcodeBitmap> matrix(const BarcodeData& d) {
    return std::unique_ptr<BarcodeBitmap>(d.CreateModuleMatrix());
}

} // namespace

TEST(BarcodeBitmap, RowsColumnsAndResize) {
    BarcodeBitmap m(10, 10, BarcodeBitmap::Module::Light);
    EXPECT_EQ(m.bytesPerRow(), 2);
    m.Set(9, 0, BarcodeBitmap::Module::Dark);
    EXPECT_EQ(m.row(0)[1], 0x40);
    BarcodeBitmap r(10, 1, BarcodeBitmap::Module::Light);
    r.Set(0, 0, BarcodeBitmap::Module::Dark);
    r.InsertColumn(0, BarcodeBitmap::Module::Light);
    EXPECT_EQ(rowBits(r, 0), "0100000000");
    BarcodeBitmap rows(3, 3, BarcodeBitmap::Module::Light);
    rows.Set(1, 2, BarcodeBitmap::Module::Dark);
    rows.InsertRow(0, BarcodeBitmap::Module::Dark);
    EXPECT_EQ(rowBits(rows, 0), "111");
    EXPECT_EQ(rowBits(rows, 2), "000"); // the former last row dropped out
    BarcodeBitmap g(8, 8, BarcodeBitmap::Module::Dark);
    g.Resize(10, 12, BarcodeBitmap::Module::Light);
    EXPECT_EQ(g.width(), 10);
    EXPECT_EQ(g.height(), 12);
    EXPECT_EQ(rowBits(g, 0), "1111111100");
    EXPECT_EQ(rowBits(g, 9), "0000000000");
}

TEST(BarcodeDMatrixEncoder, WorkedExamples) {
    BarcodeDMatrixEncASCII ascii;
    const auto enc = [](BarcodeDMatrixEncoder& e, const std::string& s) {
        return e.Encode(reinterpret_cast<const uint8_t*>(s.data()), int(s.size()));
    };
    ASSERT_TRUE(enc(ascii, "123456"));
    EXPECT_EQ(codewords(ascii, 3), (std::vector<int>{142, 164, 186}));
    BarcodeECC200Symbol s10(1);
    ASSERT_TRUE(ascii.AddPadding(s10));
    ASSERT_TRUE(ascii.AddErrorCorrection(s10));
    EXPECT_EQ(codewords(ascii, 8), (std::vector<int>{142, 164, 186, 114, 25, 5, 88, 102}));
    ASSERT_TRUE(enc(ascii, "A"));
    ascii.AddPadding(s10);
    EXPECT_EQ(codewords(ascii, 3), (std::vector<int>{66, 129, 70}));
    ASSERT_TRUE(enc(ascii, "\xE9"));
    EXPECT_EQ(codewords(ascii, 2), (std::vector<int>{235, 106}));

    BarcodeDMatrixEncC40 c40;
    ASSERT_TRUE(enc(c40, "AIMAIM"));
    EXPECT_EQ(c40.length(), 5);
    EXPECT_EQ(c40.data()[0], 230);
    ASSERT_TRUE(enc(c40, "AIMAIMAIM"));
    EXPECT_EQ(c40.length(), 8);
    EXPECT_EQ(c40.data()[7], 254);
    ASSERT_TRUE(enc(c40, "A"));
    EXPECT_EQ(codewords(c40, 5), (std::vector<int>{66}));
    EXPECT_FALSE(enc(c40, "\xE9"));
    EXPECT_FALSE(c40.HasOutput());
    BarcodeDMatrixEncText text;
    EXPECT_FALSE(enc(text, "caf\xE9"));
    BarcodeDMatrixEncBase256 b256;
    EXPECT_FALSE(enc(b256, std::string(1556, 'x')));
    EXPECT_TRUE(enc(b256, std::string(1555, 'x')));
    EXPECT_TRUE(enc(b256, ""));
    EXPECT_FALSE(b256.HasOutput());
    b256.Reset();
    EXPECT_FALSE(b256.HasOutput());
    // Refused before the buffer ends: 1600 bytes above 127 need 3200 ASCII codewords.
    EXPECT_FALSE(enc(ascii, std::string(1600, '\xE9')));
    EXPECT_FALSE(ascii.HasOutput());
}

TEST(BarcodeDataDMatrix, SizesAndMessages) {
    BarcodeDataDMatrix d;
    ASSERT_TRUE(d.SetContent("1234567890"));
    EXPECT_EQ(d.GetSymbol().GetIndex(), 2); // 5 codewords: 12 x 12
    char msg[128] = "";
    EXPECT_TRUE(d.CheckSymbolSize(msg, sizeof msg));
    d.SetDimension(1);
    EXPECT_EQ(d.GetSymbol().GetIndex(), 2);
    EXPECT_FALSE(d.CheckSymbolSize(msg, sizeof msg));
    EXPECT_STREQ(msg, "DataMatrix  10 x 10  ->  12 x 12");
    d.SetDimension(4);
    EXPECT_EQ(d.GetSymbol().GetIndex(), 4);
    EXPECT_TRUE(d.CheckSymbolSize(msg, sizeof msg));

    BarcodeDataDMatrix gs1;
    gs1.SetDMatrixType(1);
    gs1.SetContent("(01)04012345678901(17)261231");
    EXPECT_EQ(gs1.BuildMessage(), "\x1D"
                                  "0104012345678901\x1D"
                                  "17261231");
    EXPECT_EQ(gs1.GetTypeName(), "GS1-Data Matrix");
    gs1.SetContent("~FN>0104012345678901");
    EXPECT_EQ(gs1.BuildMessage(), "\x1D"
                                  "0104012345678901");
    BarcodeDataDMatrix ppn;
    ppn.SetDMatrixType(2);
    ppn.SetContent("9N110375286414");
    EXPECT_EQ(ppn.BuildMessage(), std::string("[)>\x1E"
                                              "06\x1D"
                                              "9N110375286414\x1E\x04"));
    // Content no symbol holds is refused whole, with the size message.
    BarcodeDataDMatrix big;
    big.SetContentRaw(std::string(3100, '\xE9').c_str());
    big.SetEncodation(1);
    EXPECT_EQ(big.GetWinner(), nullptr);
    EXPECT_FALSE(big.CheckSymbolSize(msg, sizeof msg));
    EXPECT_STREQ(msg, "DataMatrix  Automatic  ->  144 x 144");
}

TEST(BarcodeData2D, BinaryToTextForms) {
    struct Case {
        int setting;
        const char* in;
        std::u16string out;
    } cases[] = {
        {1, "A~LF>B", u"A\nB"},
        {1, "~000x~256", u"~000x~256"},
        {1, "~065~CR>~FN>", u"A\r\x1D"},
        {2, "41 42", u"A B"},
        {2, "414", u"A4"},
        {2, "$[4142]41", u"$[4142]A"},
        {3, "0x410X42x",
         u"AB"
         u"x"},
        {4, "065066", u"AB"},
        {4, "000", u"\xFF"},
        {0, "41", u"41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::u16string in(c.in, c.in + std::strlen(c.in));
        EXPECT_EQ(BarcodeData2D::DecodeBinaryToText(in, c.setting), c.out);
    }
    EXPECT_EQ(BarcodeData2D::ExpandGS1Escapes(u"(01)123(10)AB"), u"\x1D"
                                                                 u"01123\x1D"
                                                                 u"10AB");
    EXPECT_EQ(BarcodeData2D::ExpandGS1Escapes(u"01123~029"
                                              u"10AB"),
              u"01123\x1D"
              u"10AB");
}

TEST(BarcodeQREncoder, SymbolTablesFormatAndVersionBits) {
    BarcodeQRSymbol v1(1, 0), v40(40, 3), v7(7, 1), v32(32, 1);
    EXPECT_EQ(v1.GetRawDataModules(), 208);
    EXPECT_EQ(BarcodeQRSymbol(40, 0).GetRawDataModules(), 29648);
    EXPECT_EQ(v1.GetDataBits(), 152);
    EXPECT_EQ(BarcodeQRSymbol(1, 3).GetDataBits(), 72);
    EXPECT_EQ(BarcodeQRSymbol(40, 0).GetDataBits(), 23648);
    EXPECT_EQ(v40.GetDataBits(), 10208);
    EXPECT_EQ(v40.GetBlockCount(), 81);
    EXPECT_EQ(v1.GetAlignmentPositions(nullptr), 0);
    int pos[7];
    ASSERT_EQ(BarcodeQRSymbol(2, 0).GetAlignmentPositions(pos), 2);
    EXPECT_EQ(pos[1], 18);
    ASSERT_EQ(v7.GetAlignmentPositions(pos), 3);
    EXPECT_EQ(std::vector<int>(pos, pos + 3), (std::vector<int>{6, 22, 38}));
    ASSERT_EQ(v32.GetAlignmentPositions(pos), 6);
    EXPECT_EQ(std::vector<int>(pos, pos + 6), (std::vector<int>{6, 34, 60, 86, 112, 138}));
    EXPECT_EQ(v1.GetVersionText(), "V01   21 x 21");

    // Format information of the standard's table (level, mask) and version information.
    struct Format {
        int level, mask, bits;
    } formats[] = {{0, 0, 0x77C4}, {1, 0, 0x5412}, {2, 0, 0x355F}, {3, 0, 0x1689},
                   {1, 5, 0x40CE}, {0, 7, 0x6976}, {3, 7, 0x083B}, {2, 3, 0x3A06}};
    for (const Format& f : formats) {
        BarcodeQREncByte e;
        e.symbol().Set(1, f.level);
        EXPECT_EQ(e.GetFormatBits(f.mask), f.bits) << f.level << " " << f.mask;
    }
    struct Version {
        int version, bits;
    } versions[] = {{7, 0x07C94}, {8, 0x085BC}, {21, 0x15683}, {40, 0x28C69}};
    for (const Version& v : versions) {
        BarcodeQREncByte e;
        e.symbol().Set(v.version, 1);
        EXPECT_EQ(e.GetVersionBits(), v.bits) << v.version;
    }
}

// The four penalty rules read plainly, module by module: runs of five or more alike (run - 2),
// 2 x 2 blocks of one colour (3 each), 1011101 with four light modules on either side (40; the
// search goes on six modules on) and the dark share (10 per 5 % away from half).
namespace {

int plainMaskPenalty(const BarcodeBitmap& m) {
    const int n = m.width();
    int penalty = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int line = 0; line < n; ++line) {
            auto at = [&](int k) { return pass == 0 ? m.Get(k, line) : m.Get(line, k); };
            int run = 1;
            for (int k = 1; k <= n; ++k) {
                if (k < n && at(k) == at(k - 1)) {
                    ++run;
                    continue;
                }
                if (run >= 5)
                    penalty += run - 2;
                run = 1;
            }
            const bool pattern[7] = {true, false, true, true, true, false, true};
            for (int p = 0; p + 7 <= n;) {
                bool match = true;
                for (int q = 0; q < 7 && match; ++q)
                    match = at(p + q) == pattern[q];
                bool before = match && p >= 4, after = match && p + 10 < n;
                for (int q = 1; q <= 4 && before; ++q)
                    before = !at(p - q);
                for (int q = 7; q <= 10 && after; ++q)
                    after = !at(p + q);
                if (before || after) {
                    penalty += 40;
                    p += 6;
                } else {
                    ++p;
                }
            }
        }
    int dark = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            dark += m.Get(c, r);
            if (r + 1 < n && c + 1 < n && m.Get(c + 1, r) == m.Get(c, r) &&
                m.Get(c, r + 1) == m.Get(c, r) && m.Get(c + 1, r + 1) == m.Get(c, r))
                penalty += 3;
        }
    return penalty + 10 * int(std::fabs(0.5 - double(dark) / (double(n) * n)) * 20);
}

} // namespace

TEST(BarcodeQREncoder, MaskPenaltyOfTheFourRules) {
    // Worked by hand: all light 21 x 21 has 42 runs of 21 (19 each), 400 blocks and no dark.
    EXPECT_EQ(ComputeMaskPenalty(BarcodeBitmap(21, 21, BarcodeBitmap::Module::Light)),
              42 * 19 + 400 * 3 + 100);
    BarcodeBitmap board(21, 21, BarcodeBitmap::Module::Light);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c)
            board.Set(c, r, BarcodeBitmap::moduleOf((r + c) % 2 == 0));
    EXPECT_EQ(ComputeMaskPenalty(board), 0);
    // Random matrices across one, two and three words of modules per line, some with finder
    // patterns, long runs and blocks sown in, and the eight masks of real symbols.
    std::mt19937 random(107);
    for (int n : {7, 11, 21, 29, 63, 64, 65, 97, 127, 128, 129, 177}) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::to_string(n) + " " + std::to_string(round));
            BarcodeBitmap m(n, n, BarcodeBitmap::Module::Light);
            const int density = 20 + 12 * round; // per cent dark
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    m.Set(c, r, BarcodeBitmap::moduleOf(int(random() % 100) < density));
            for (int k = 0; k < n / 4; ++k) {
                const int r = int(random() % unsigned(n)), c = int(random() % unsigned(n));
                const char* finder = "00001011101";
                for (int q = 0; q < 11 && c + q < n; ++q)
                    m.Set(c + q, r, BarcodeBitmap::moduleOf(finder[q] == '1'));
                for (int q = 0; q < 11 && r + q < n; ++q)
                    m.Set(c, r + q, BarcodeBitmap::moduleOf(finder[10 - q] == '1'));
            }
            EXPECT_EQ(ComputeMaskPenalty(m), plainMaskPenalty(m));
        }
    }
    for (int version : {1, 7, 21, 40}) {
        BarcodeDataQR q;
        q.SetVersion(version);
        ASSERT_TRUE(q.SetContent("Lot 100042 / 2026-12-17"));
        for (int mask = 0; mask < 8; ++mask) {
            std::unique_ptr<BarcodeBitmap> m(BuildQRModules(q.GetWinner(), nullptr, mask));
            ASSERT_TRUE(m);
            EXPECT_EQ(ComputeMaskPenalty(*m), plainMaskPenalty(*m)) << version << " " << mask;
        }
    }
}

TEST(BarcodeQREncoder, ChoosesTheFirstMaskOfTheLowestPenalty) {
    // Symbols of one version one after another and of versions in turn: what a symbol leaves
    // for the next must not move its choice or its modules.
    const char* contents[] = {"Customer 0", "Customer 1", "C100002", "https://example.org/a?b=1",
                              "Lot 100042 / 2026-12-17"};
    for (int version : {1, 2, 3, 7, 3, 12, 40, 1}) {
        for (const char* content : contents) {
            SCOPED_TRACE(std::to_string(version) + " " + content);
            BarcodeDataQR q;
            q.SetVersion(version);
            ASSERT_TRUE(q.SetContent(content));
            int chosen = -1;
            std::unique_ptr<BarcodeBitmap> m(BuildQRModules(q.GetWinner(), &chosen));
            ASSERT_TRUE(m);
            int lowest = -1, lowestMask = -1;
            for (int mask = 0; mask < 8; ++mask) {
                std::unique_ptr<BarcodeBitmap> forced(BuildQRModules(q.GetWinner(), nullptr, mask));
                const int penalty = plainMaskPenalty(*forced);
                if (lowestMask < 0 || penalty < lowest) {
                    lowest = penalty;
                    lowestMask = mask;
                }
            }
            EXPECT_EQ(chosen, lowestMask);
            std::unique_ptr<BarcodeBitmap> again(BuildQRModules(q.GetWinner(), nullptr, chosen));
            for (int r = 0; r < m->height(); ++r)
                ASSERT_EQ(0, std::memcmp(m->row(r), again->row(r), size_t(m->bytesPerRow())));
        }
    }
}

TEST(BarcodeDataQR, ModesVersionsAndGS1) {
    BarcodeDataQR q;
    q.SetContent("0123456789");
    EXPECT_EQ(q.GetUsedEncoding(), 1);
    q.SetContent("HELLO WORLD");
    EXPECT_EQ(q.GetUsedEncoding(), 2);
    q.SetContent("hello");
    EXPECT_EQ(q.GetUsedEncoding(), 3);
    q.SetEncoding(2); // lower case typed in passes, but the update falls back to Automatic
    EXPECT_EQ(q.GetEncoding(), 0);
    EXPECT_EQ(q.GetUsedEncoding(), 3);
    q.SetContent("HELLO");
    q.SetEncoding(2);
    EXPECT_EQ(q.GetEncoding(), 2);
    q.SetVersion(41);
    EXPECT_EQ(q.GetVersion(), 0);
    q.SetEncoding(1);
    q.SetContent("123");
    q.SetEncoding(1);
    q.SetQRType(1);
    EXPECT_EQ(q.GetEncoding(), 2);
    EXPECT_EQ(q.GetTypeName(), "GS1-QR");

    // A GS1 message of a separator and 16 digits: FNC1 first, alphanumeric, 16 values.
    BarcodeQREncAlphanum a;
    const std::string m = "\x1D"
                          "0104012345678901";
    ASSERT_TRUE(a.Encode(reinterpret_cast<const uint8_t*>(m.data()), int(m.size())));
    std::string head;
    for (int i = 0; i < 17; ++i)
        head += char('0' + a.GetBit(i));
    EXPECT_EQ(head, "0101"
                    "0010"
                    "000010000");

    // Ctrl escapes left in the text go to Byte mode, not to an all-pad alphanumeric symbol.
    BarcodeDataQR ctrl;
    ctrl.SetBinaryToTextEncoding(1);
    ctrl.SetContent("ABC~1");
    EXPECT_EQ(ctrl.GetUsedEncoding(), 3);

    char msg[128];
    BarcodeDataQR small;
    small.SetVersion(1);
    small.SetContent(std::string(60, 'A').c_str());
    EXPECT_FALSE(small.CheckSymbolSize(msg, sizeof msg));
    EXPECT_STREQ(msg, "QR  V01 21 x 21  ->  V03 29 x 29");
    BarcodeDataQR big;
    big.SetContentRaw(std::string(7089, 'x').c_str());
    EXPECT_EQ(big.GetWinner(), nullptr);
    EXPECT_EQ(big.CreateModuleMatrix(), nullptr);
    EXPECT_FALSE(big.CheckSymbolSize(msg, sizeof msg));
}

TEST(BarcodeDataZentrik, ModuleLayout) {
    BarcodeDataZentrik z;
    auto m0 = matrix(z);
    int dark = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            dark += m0->Get(c, r);
    EXPECT_EQ(dark, 3);
    z.SetContent("1");
    auto m1 = matrix(z);
    EXPECT_TRUE(m1->Get(1, 0));
    EXPECT_TRUE(m1->Get(2, 3));
    ASSERT_TRUE(z.SetContent("1073741823"));
    auto full = matrix(z);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(full->Get(c, r), !(r == 5 && c == 5)) << r << " " << c;
    EXPECT_FALSE(z.SetContent("1073741824"));
    EXPECT_FALSE(z.SetContent("12345678901"));
}

TEST(BarcodeDataZentrik, ScreeningDefaultsCopiesAndEquality) {
    BarcodeDataZentrik z;
    const ScreeningParams& s = z.GetScreening();
    EXPECT_FALSE(s.isFM());
    EXPECT_STREQ(s.system(), "Velour Classic");
    EXPECT_STREQ(s.spotFunction(), "KVX_MultiDot_24x24_B");
    EXPECT_EQ(s.linesPerCm(), 60);
    EXPECT_EQ(s.linesPerInch(), 150);
    EXPECT_EQ(s.featureSize(), 0);
    EXPECT_EQ(s.minDot(), 25);
    struct Ink {
        const char* name;
        double angle;
        const char* alias;
    } inks[] = {{"Cyan", 165, nullptr},
                {"Magenta", 45, nullptr},
                {"Yellow", 0, nullptr},
                {"Black", 105, nullptr},
                {"Default", 45, "Magenta"}};
    ASSERT_EQ(z.GetInks().getCount(), 5);
    EXPECT_STREQ(z.GetInks().at(4)->getName(), "Default");
    for (const Ink& i : inks) {
        SCOPED_TRACE(i.name);
        const SColor* ink = z.GetInks().find(i.name);
        ASSERT_TRUE(ink);
        EXPECT_NEAR(ScreeningParams::inkAngle(*ink), i.angle, 1e-6);
        if (i.alias) {
            EXPECT_STREQ(ink->getAlias(), i.alias);
        }
    }
    EXPECT_FALSE(z.CanShowText());
    EXPECT_EQ(z.GetModuleWidth(), 4);

    // Copies are deep: changing the copy's inks leaves the original alone.
    ObjRef<BarcodeData> copy = ObjRef<BarcodeData>::adopt(z.Clone());
    auto* zc = static_cast<BarcodeDataZentrik*>(copy.get());
    EXPECT_TRUE(zc->IsEqual(z));
    SColTable turned(z.GetInks());
    ScreeningParams::setInkAngle(*turned.find("Magenta"), 75);
    zc->SetScreening(nullptr, &turned);
    EXPECT_FALSE(zc->IsEqual(z)) << "same number, other inks";
    EXPECT_NEAR(ScreeningParams::inkAngle(*z.GetInks().find("Magenta")), 45, 1e-6);
    zc->SetScreening(nullptr, &z.GetInks());
    EXPECT_TRUE(zc->IsEqual(z));
    const ScreeningParams fm(ScreeningParams::Modulation::FM, "Velour Stochastic", "KVX_Round", 0,
                             0, 21, 0);
    zc->SetScreening(&fm, nullptr);
    EXPECT_FALSE(zc->IsEqual(z)) << "same number and inks, other screening";
    EXPECT_EQ(BarcodeDataZentrik::GetNumberW(L"4711x"), 4711u);
    EXPECT_EQ(BarcodeDataZentrik::GetNumber(""), 0u);
    EXPECT_EQ(BarcodeDataZentrik::GetNumber(nullptr), 0u);
}

TEST(BarcodeDataZentrik, ScreeningSettingsRoundTripAndRefusals) {
    BarcodeDataZentrik written;
    ASSERT_TRUE(written.SetContent("4711"));
    const ScreeningParams fm(ScreeningParams::Modulation::FM, "Velour Stochastic", "KVX_Round", 48,
                             120, 21, 3);
    SColTable inks(20);
    inks.addProcessColors();
    const double orange[4] = {0, 0.5, 1, 0};
    inks.add(std::make_unique<SColor>("Spot Orange", 0, 4, orange, 0.6));
    ScreeningParams::setInkAngle(*inks.find("Spot Orange"), 75);
    written.SetScreening(&fm, &inks);
    auto keys = [&] {
        ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
        EXPECT_TRUE(written.WriteSettings(*cfg));
        return cfg;
    };
    ObjRef<ConfigFile> cfg = keys();
    int32_t version = 0;
    EXPECT_EQ(cfg->GetLong("SCR_VERS", version), ConfigFile::kOk);
    EXPECT_EQ(version, 1);
    BarcodeDataZentrik read;
    EXPECT_TRUE(read.ReadSettings(*cfg));
    EXPECT_TRUE(read.IsEqual(written));
    EXPECT_TRUE(read.GetScreening() == written.GetScreening());
    EXPECT_TRUE(read.GetInks().isEqual(written.GetInks()));
    EXPECT_TRUE(read.BarcodeData2D::IsEqual(written));
    EXPECT_EQ(read.GetInks().getCount(), 5);
    EXPECT_TRUE(read.GetScreening().isFM());

    // Wrong or missing screening or ink keys: false, and the held screening and inks stay.
    struct Case {
        const char* name;
        void (*spoil)(ConfigFile&);
    } cases[] = {
        {"screening version 2", [](ConfigFile& c) { c.SetLong("SCR_VERS", 2); }},
        {"no screening version", [](ConfigFile& c) { c.Remove("SCR_VERS"); }},
        {"no ink table", [](ConfigFile& c) { c.Remove("SCT_NUM"); }},
        {"ink table cut short", [](ConfigFile& c) { c.Remove("SCT_NAME3"); }},
        {"ink table version 2", [](ConfigFile& c) { c.SetLong("SCT_VERS", 2); }},
    };
    const BarcodeDataZentrik untouched;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjRef<ConfigFile> spoilt = keys();
        c.spoil(*spoilt);
        BarcodeDataZentrik z;
        EXPECT_FALSE(z.ReadSettings(*spoilt));
        EXPECT_TRUE(z.GetScreening() == untouched.GetScreening());
        EXPECT_TRUE(z.GetInks().isEqual(untouched.GetInks()));
    }
}

TEST(BarcodeDataDMatrix, SymbolsReadBack) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    std::mt19937 rng(7);
    std::string mixed;
    for (int k = 0; k < 400; ++k)
        mixed += char('!' + rng() % 90);
    struct Case {
        std::string content;
        int encodation, dimension, type;
        std::string want; // the decoded bytes (dmtxread), GS1 with its separators
    } cases[] = {
        {"123456", 1, 0, 0, "123456"},
        {"Hello, World", 0, 0, 0, "Hello, World"},
        {"PRINT SHEET 0042", 3, 0, 0, "PRINT SHEET 0042"},
        {"print sheet 0042 ok", 4, 0, 0, "print sheet 0042 ok"},
        {"Binary \x01\x02\xC3\xBF", 2, 0, 0, "Binary \x01\x02\xFF"},
        {"ABCD", 3, 0, 0, "ABCD"},           // one value left over
        {"ABCDE", 3, 0, 0, "ABCDE"},         // two values left over
        {"AB!", 3, 0, 0, "AB!"},             // the leftover value of a shifted byte
        {"ABCDEFGHI", 3, 0, 0, "ABCDEFGHI"}, // fills 14 x 14 exactly
        {"abc!", 4, 0, 0, "abc!"},
        {"4711/3", 1, 25, 0, "4711/3"}, // 8 x 18
        {"Job 4711/3-B", 1, 29, 0, "Job 4711/3-B"},
        {"JOB 4711 AND MORE TEXT", 3, 30, 0, "JOB 4711 AND MORE TEXT"},
        {mixed, 0, 0, 0, mixed},
        {mixed, 2, 0, 0, mixed},
        {"(01)04012345678901(10)AB12", 0, 0, 1,
         "0104012345678901\x1D"
         "10AB12"},
        {"caf\xC3\xA9", 0, 0, 0, "caf\xE9"},
        {"9N110375286414", 0, 0, 2,
         "[)>\x1E"
         "06\x1D"
         "9N110375286414\x1E\x04"},
        {"(01)04012345678901(21)ABC123", 1, 30, 1,
         "0104012345678901\x1D"
         "21ABC123"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 30) + " enc " + std::to_string(c.encodation));
        BarcodeDataDMatrix d;
        d.SetDMatrixType(c.type);
        d.SetEncodation(c.encodation);
        d.SetDimension(c.dimension);
        ASSERT_TRUE(d.SetContent(c.content.c_str()));
        ASSERT_NE(d.GetWinner(), nullptr);
        if (c.encodation) {
            EXPECT_EQ(d.GetUsedEncodation(), c.encodation);
        }
        if (c.dimension) {
            EXPECT_EQ(d.GetSymbol().GetIndex(), c.dimension);
        }
        auto m = matrix(d);
        const auto p = dir / ("dm_" + std::to_string(k++) + ".pgm");
        writeMatrix(p, *m);
        // dmtxread shows every FNC1 as the separator, the leading one included.
        if (c.type == 1) {
            EXPECT_EQ(fptest::dmtx(p, "--gs1=29"), "\x1D" + c.want);
        } else {
            EXPECT_EQ(fptest::dmtx(p, "-C0"), c.want);
        }
        const std::string z = fptest::zxing(p, "DataMatrix");
        EXPECT_EQ(z, c.want);
    }
}

TEST(BarcodeDataQR, SymbolsReadBack) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    struct Case {
        std::string content;
        int level, version, encoding;
    } cases[] = {
        {"0123456789012", 0, 0, 0}, {"HELLO WORLD $%*+-./:", 1, 0, 0},
        {"Hello, world!", 2, 0, 0}, {"Folioprep 21", 3, 0, 0},
        {"12345", 1, 7, 0},         {"https://example.com/job/4711", 1, 10, 3},
        {"Caf\xC3\xA9", 1, 0, 4},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        BarcodeDataQR q;
        q.SetErrorLevel(c.level);
        q.SetVersion(c.version);
        q.SetEncoding(c.encoding);
        ASSERT_TRUE(q.SetContent(c.content.c_str()));
        auto m = matrix(q);
        ASSERT_TRUE(m);
        const auto p = dir / ("qr_" + std::to_string(k++) + ".pgm");
        writeMatrix(p, *m);
        if (c.encoding != 4) { // without an ECI zbar guesses another character set
            EXPECT_EQ(fptest::zbar(p), c.content);
        }
        EXPECT_EQ(fptest::zxing(p, "QRCode"), c.content);
    }
    // Escapes: Ctrl and hexadecimal forms decode before encoding.
    struct Escape {
        int setting;
        const char* content;
        const char* want;
    } escapes[] = {{1, "Line1~LF>Line2~009end", "Line1\nLine2\tend"}, {2, "466F6C696F", "Folio"}};
    for (const Escape& e : escapes) {
        SCOPED_TRACE(e.content);
        for (int type : {27, 32}) {
            ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
            static_cast<BarcodeData2D*>(d.get())->SetBinaryToTextEncoding(e.setting);
            ASSERT_TRUE(d->SetContent(e.content));
            auto m = matrix(*d);
            ASSERT_TRUE(m);
            const auto p = dir / ("esc_" + std::to_string(k++) + ".pgm");
            writeMatrix(p, *m);
            EXPECT_EQ(fptest::zxing(p, type == 27 ? "DataMatrix" : "QRCode"), e.want);
        }
    }
    // Every version at one level, and every level at a large version.
    std::mt19937 rng(11);
    for (int v = 1; v <= 40; ++v) {
        SCOPED_TRACE(v);
        const int level = v % 4;
        const int bytes = BarcodeQRSymbol(v, level).GetDataCodewords() - 3;
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += char('a' + rng() % 26);
        BarcodeDataQR q;
        q.SetErrorLevel(level);
        ASSERT_TRUE(q.SetContent(text.c_str()));
        ASSERT_EQ(q.GetUsedVersion(), v);
        auto m = matrix(q);
        const auto p = dir / ("qrv_" + std::to_string(v) + ".pgm");
        writeMatrix(p, *m, 3);
        EXPECT_EQ(fptest::zxing(p, "QRCode"), text);
        if (v <= 10) {
            EXPECT_EQ(fptest::zbar(p), text);
        }
    }
}

// dmtxread lists the data codewords it reads: those of C40, Text and Base 256 are ours.
TEST(BarcodeDataDMatrix, DmtxreadConfirmsCodewords) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    struct Case {
        const char* content;
        int encodation;
    } cases[] = {{"AIMAIM", 3},          {"PRINT SHEET 42", 3}, {"AB!", 3},
                 {"print sheet 42", 4},  {"abc!", 4},           {"Base 256 \x01", 2},
                 {"Lot 4711/2026-12", 2}};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        BarcodeDataDMatrix d;
        d.SetEncodation(c.encodation);
        ASSERT_TRUE(d.SetContent(c.content));
        const BarcodeDMatrixEncoder* w = d.GetWinner();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->GetEncodingId(), c.encodation);
        std::string want;
        for (int i = 0; i < d.GetSymbol().GetDataCodewords(); ++i) {
            char line[16];
            std::snprintf(line, sizeof line, "d:%03d\n", w->data()[i]);
            want += line;
        }
        auto m = matrix(d);
        const auto p = dir / ("dmc_" + std::to_string(k++) + ".pgm");
        writeMatrix(p, *m);
        const std::string listed = fptest::runProgram({"dmtxread", "-c", "-N1", p.string()}).out;
        EXPECT_EQ(listed.substr(0, want.size()), want);
    }
}
