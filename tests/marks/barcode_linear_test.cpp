// The linear and binary symbologies: content rules, check digits, widths, and the element
// sequences read back by zbarimg and ZXingReader.
#include "marks/barcode_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/config_file.h"
#include "base/object.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_code128.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_data_free_text.h"
#include "marks/barcode_data_i25.h"
#include "support/barcode_decoders.h"
#include "support/test_support.h"

namespace {

// Builds a symbology object with its default settings. adopt takes the raw pointer from new into
// the ObjRef, so no test deletes anything itself.
template <class T>
ObjRef<T> make() {
    return ObjRef<T>::adopt(new T());
}

// Dividing by the object's own module width gives a plain module count, so the expected numbers
// below do not depend on the default module size.
double modules(const BarcodeData& d) {
    return d.GetSymbolWidth() / d.GetModuleWidth();
}

// Returns the bar and space widths in modules, starting and ending with a bar. A null text is
// handed straight to BuildLinearElements.
std::vector<int> intWidths(const BarcodeData& d, const char* text = nullptr) {
    std::vector<BarcodeElementRun> runs;
    EXPECT_TRUE(BuildLinearElements(d, text, runs));
    std::vector<int> out;
    for (double w : FlattenElements(runs)) {
        // Checked before the cast because int() would truncate 2.5 to 2 and hide a fractional
        // width. Symbols drawn with a 2.5 ratio therefore cannot go through here.
        EXPECT_EQ(w, std::floor(w));
        out.push_back(int(w));
    }
    // Bars sit at even indexes and spaces at odd ones, so an even count means the list ends in a
    // space.
    if (out.size() % 2 == 0)
        out.pop_back(); // the space after the last bar belongs to the quiet zone
    return out;
}

int sum(const std::vector<int>& w) {
    int s = 0;
    for (int x : w)
        s += x;
    return s;
}

} // namespace

TEST(BarcodeDataEAN, ContentCheckDigitsAndExpansion) {
    auto ean = make<BarcodeDataEAN_13>();
    ASSERT_TRUE(ean->SetContent("400638133393"));
    // Weights 1 and 3 alternate: 20 + 3 * 23 = 89, and 1 more reaches 90. The check digit is
    // therefore 1, and the full number ending in 2 is refused below.
    EXPECT_STREQ(ean->GetContent(), "4006381333931");
    EXPECT_FALSE(ean->SetContent("4006381333932"));
    EXPECT_FALSE(ean->SetContent("400638133393X"));
    auto upce = make<BarcodeDataUPC_E>();
    ASSERT_TRUE(upce->SetContent("0123456"));
    EXPECT_STREQ(upce->GetContent(), "01234565");
    // Also seven digits, like the input accepted above, but it starts with 1 instead of 0 and is
    // refused.
    EXPECT_FALSE(upce->SetContent("1234565"));
    // The last digit before the check selects where the zeros go. For 012345-3 the result is 0 123
    // 00000 45 and check 1; for 012345-0 it is 0 12 00000 345 and check 5; for 012345-6 it is 0
    // 12345 0000 6 and check 5.
    struct Case {
        const char* e;
        const char* a;
    } cases[] = {{"0123453", "012300000451"},
                 {"0123404", "012340000008"},
                 {"0123450", "012000003455"},
                 {"0123456", "012345000065"}};
    for (const Case& c : cases) {
        // Twelve UPC-A digits plus the terminator.
        char out[13];
        ExpandUPCE(c.e, out);
        EXPECT_STREQ(out, c.a) << c.e;
    }
    auto ean8 = make<BarcodeDataEAN_8>();
    ASSERT_TRUE(ean8->SetContent("9638507"));
    // Here the weight 3 falls on the first digit: 27 + 6 + 9 + 8 + 15 + 0 + 21 = 86, so the check
    // digit is 4.
    EXPECT_STREQ(ean8->GetContent(), "96385074");
    auto upca = make<BarcodeDataUPC_A>();
    ASSERT_TRUE(upca->SetContent("03600029145"));
    EXPECT_STREQ(upca->GetContent(), "036000291452");
}

TEST(BarcodeDataEAN, AddOnsWidthsAndNames) {
    auto ean = make<BarcodeDataEAN_13>();
    // 3 guard + 42 + 5 centre + 42 + 3 guard modules, reported before any content is set.
    EXPECT_EQ(modules(*ean), 95);
    ASSERT_TRUE(ean->SetAddOnText("12345", BarcodeData::AddOnLength::Any));
    EXPECT_EQ(ean->GetTypeName(), "EAN-13P5");
    // The five-digit add-on takes 5 * 9 + 2 = 47 modules, and the gap before it another 7.
    EXPECT_EQ(modules(*ean), 95 + 54);
    auto upce = make<BarcodeDataUPC_E>();
    upce->SetAddOnText("12345", BarcodeData::AddOnLength::Any);
    EXPECT_EQ(modules(*upce), 51 + 5 * 9 + 2 + upce->GetAddOnDistance()); // drawn as EAN-13's
    auto ph = make<BarcodeDataEAN_13>();
    ASSERT_TRUE(ph->SetAddOnText("$[lot]", BarcodeData::AddOnLength::Any));
    // An unresolved placeholder already counts as a five-digit add-on. A replacement that does not
    // fit, such as "12", fails and leaves the placeholder in place for a later try.
    EXPECT_EQ(ph->GetAddOnLength(), 5);
    EXPECT_FALSE(ph->ReplacePlaceholder("lot", "12"));
    EXPECT_STREQ(ph->GetAddOnText(), "$[lot]");
    EXPECT_TRUE(ph->ReplacePlaceholder("lot", "54321"));
    EXPECT_STREQ(ph->GetAddOnText(), "54321");
    // False here does not mean unchanged: the value is pulled to the nearest limit, 13 to 12 and
    // 6.5 to 7.
    EXPECT_FALSE(ean->SetAddOnDistance(13));
    EXPECT_EQ(ean->GetAddOnDistance(), 12);
    EXPECT_FALSE(ean->SetAddOnDistance(6.5));
    EXPECT_EQ(ean->GetAddOnDistance(), 7);
    auto plain = make<BarcodeDataEAN_8>();
    plain->SetAddOnLength(5);
    // Setting a length without a text fills the add-on with zeros; length 0 removes it, and the
    // type name loses its suffix.
    EXPECT_STREQ(plain->GetAddOnText(), "00000");
    plain->SetAddOnLength(0);
    EXPECT_EQ(plain->GetTypeName(), "EAN-8");
    EXPECT_FALSE(plain->SetAddOnText("123", BarcodeData::AddOnLength::Any));
}

TEST(BarcodeDataEAN, AddOnDistanceKey) {
    auto upca = make<BarcodeDataUPC_A>();
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    upca->SetAddOnDistance(7);
    upca->WriteSettings(*cfg);
    int32_t v = 0;
    ASSERT_EQ(cfg->GetLong("BCAdD2", v), 0);
    // The distance is stored as an integer in thousandths, so 7 becomes 7000.
    EXPECT_EQ(v, 7000);
    auto back = make<BarcodeDataUPC_A>();
    back->ReadSettings(*cfg);
    EXPECT_EQ(back->GetAddOnDistance(), 7);
    upca->SetAddOnDistance(9);
    upca->WriteSettings(*cfg);
    // Find returns Count when the key is absent. Writing a distance of 9 must also remove the key
    // left by the earlier write, or a later read would bring back 7.
    EXPECT_EQ(cfg->Find("BCAdD2"), cfg->Count());
}

TEST(BarcodeDataCode39, FamilyAndPZN) {
    auto c = make<BarcodeDataCode39>();
    ASSERT_TRUE(c->SetContent("code-39*"));
    // Letters are raised to capitals and the asterisk is dropped, since Code 39 reserves it for
    // start and stop. Showing it affects only the printable text.
    EXPECT_STREQ(c->GetContent(), "CODE-39");
    c->SetShowStartStop(true);
    EXPECT_EQ(c->GetPrintableText(), "*CODE-39*");
    ASSERT_TRUE(c->SetContent("ABCDE"));
    EXPECT_NEAR(c->GetSymbolWidth(), 79.92, 1e-9);
    EXPECT_NEAR(c->GetSymbolHeight(), 18, 1e-9);
    c->SetBarHeight(2);
    // The requested height of 2 is raised to a minimum of 3.6.
    EXPECT_NEAR(c->GetSymbolHeight(), 3.6, 1e-9);
    auto cip = make<BarcodeDataCIP39>();
    EXPECT_TRUE(cip->SetContent("1234567"));
    EXPECT_FALSE(cip->SetContent("123456"));
    EXPECT_FALSE(cip->SetContent("123456A"));
    auto pzn = make<BarcodeDataPZN>();
    ASSERT_TRUE(pzn->SetContent("123456"));
    // Weights 2 to 7 give 2 + 6 + 12 + 20 + 30 + 42 = 112, and 112 mod 11 = 2.
    EXPECT_STREQ(pzn->GetContent(), "1234562");
    EXPECT_FALSE(pzn->SetContent("1234563"));
    EXPECT_EQ(pzn->GetPrintableText(), "PZN - 1234562");
    // 5 * 2 = 10 leaves remainder 10, which no single check digit can express, so the number is
    // refused both with and without a digit in the check position.
    EXPECT_FALSE(pzn->SetContent("500000"));
    EXPECT_FALSE(pzn->SetContent("5000000"));
    auto pzn8 = make<BarcodeDataPZN>();
    ASSERT_TRUE(pzn8->SetPZN8(1));
    ASSERT_TRUE(pzn8->SetContent("0123456"));
    // PZN-8 weights run from 1 to 7, so a leading zero adds nothing and the check digit stays 2.
    // That is why switching back can simply drop the zero.
    EXPECT_STREQ(pzn8->GetContent(), "01234562");
    EXPECT_EQ(pzn8->GetTypeName(), "PZN-8");
    ASSERT_TRUE(pzn8->SetPZN8(0));
    EXPECT_STREQ(pzn8->GetContent(), "1234562");
    pzn8->SetPZN8(1);
    pzn8->SetContent("1234567"); // PZN-8 of 1234567: weights 1..7
    // The content is 12345678 (140 mod 11 = 8) and has no leading zero to drop. The content is
    // looked at only if the switch reports success.
    EXPECT_FALSE(pzn8->SetPZN8(0) && pzn8->GetContent()[0] != '0');
}

TEST(BarcodeDataCode128, SymbolCharacterCountsFollowTheDrawing) {
    // \x07 stands for FNC1 inside the content. Its literals are split because a hex escape would
    // otherwise swallow the digits that follow. "123456789" counts start, four pairs, a code
    // change, the single 9 and the check, which makes 8.
    struct Case {
        const char* text;
        int count;
    } cases[] = {{"0", 3},
                 {"1234", 4},
                 {"123456789", 8},
                 {"12", 3},
                 {"12A", 5},
                 {"\x07"
                  "12",
                  4},
                 {"AB1234", 7},
                 {"\x07"
                  "0112345678901231",
                  11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BarcodeDataCode128::CountSymbolCharacters(c.text), c.count);
        // The estimate is what is drawn: start, data, changes and check (the stop apart).
        EXPECT_EQ(int(Code128Values(c.text).size()), c.count);
    }
    auto d = make<BarcodeDataCode128>();
    // Each symbol character is 11 modules and the stop 13: 3 * 11 + 13 = 46, and 4 * 11 + 13 = 57
    // for "1234".
    EXPECT_EQ(modules(*d), 46);
    d->SetContent("1234");
    EXPECT_EQ(modules(*d), 57);
}

TEST(BarcodeDataCode128, GS1Forms) {
    auto g = make<BarcodeDataGS1_128>();
    ASSERT_TRUE(g->SetContent("(01)04012345678901(17)261231(10)AB-12"));
    // The parentheses disappear, one FNC1 leads the data and another separates each field from the
    // next, even after the fixed-length 01 and 17.
    EXPECT_EQ(g->GetEncodedData(), "\x07"
                                   "0104012345678901\x07"
                                   "17261231\x07"
                                   "10AB-12");
    // ~FN> is the typed form of FNC1. The leading one is added although the input does not have
    // it.
    ASSERT_TRUE(g->SetContent("0104012345678901~FN>10AB"));
    EXPECT_EQ(g->GetEncodedData(), "\x07"
                                   "0104012345678901\x07"
                                   "10AB");
    EXPECT_FALSE(g->SetContent("(0)"));
    EXPECT_FALSE(g->SetContent("()12"));
    EXPECT_TRUE(g->SetContent("()123"));
    EXPECT_FALSE(g->SetContent("(12x)34"));
}

TEST(BarcodeDataI25, CheckDigitsAndWidths) {
    auto i = make<BarcodeDataI25>();
    i->SetCheckDigit(true);
    ASSERT_TRUE(i->SetContent("1234567"));
    // Weight 3 starts at the rightmost digit: 1234567 sums to 60, so the check is 0. 123456 sums
    // to 45, giving 5, and the seven digits then get a leading zero because digits are encoded in
    // pairs.
    EXPECT_STREQ(i->GetContent(), "12345670");
    ASSERT_TRUE(i->SetContent("123456"));
    EXPECT_STREQ(i->GetContent(), "01234565");
    ASSERT_TRUE(i->SetContent("1234567"));
    i->SetCheckDigit(false);
    EXPECT_STREQ(i->GetContent(), "1234567");
    ASSERT_TRUE(i->SetContent("12345"));
    EXPECT_EQ(i->GetPrintableText(), "012345");
    ASSERT_TRUE(i->SetContent("1234"));
    EXPECT_EQ(modules(*i), 45);
    auto itf = make<BarcodeDataITF14>();
    ASSERT_TRUE(itf->SetContent("1234567890123"));
    EXPECT_STREQ(itf->GetContent(), "12345678901231");
    EXPECT_FALSE(itf->SetContent("12345678901232"));
    // At a ratio of 2.5 each digit takes 3 + 2 * 2.5 = 8 modules: 14 * 8 = 112, plus 4 for the
    // start and 4.5 for the stop.
    EXPECT_NEAR(modules(*itf), 120.5, 1e-9);
    auto cb = make<BarcodeDataCodabar>();
    // A missing start or stop letter becomes A and a given one is capitalised. Letters are refused
    // between the two ends.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"123", "A123A"}, {"b123", "B123A"}, {"A12D", "A12D"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(cb->SetContent(c.in)) << c.in;
        EXPECT_STREQ(cb->GetContent(), c.out);
    }
    EXPECT_FALSE(cb->SetContent("A1B2A"));
    ASSERT_TRUE(cb->SetContent("A0A"));
    EXPECT_EQ(modules(*cb), 39);
    EXPECT_NEAR(cb->GetQuietZone(), 1.8, 1e-9);
}

TEST(BarcodeDataBinary, PatternsWidthsAndColours) {
    auto sick = make<BarcodeDataSICK>();
    sick->SetContent("5");
    char p[32];
    sick->GetBinaryText(p);
    EXPECT_STREQ(p, "101");
    sick->SetBitCount(8);
    sick->GetBinaryText(p);
    EXPECT_STREQ(p, "00000101");
    const double x = sick->GetModuleWidth();
    // Two one-bars of 3 modules, six zero-bars of 1 module, and seven gaps fixed at 1.5 mm in
    // points, which do not scale with the module.
    EXPECT_NEAR(sick->GetSymbolWidth(), 2 * 3 * x + 6 * x + 7 * 4.251968503937007, 1e-9);
    auto kl = make<BarcodeDataKlebrand>();
    kl->GetBinaryText(p);
    EXPECT_STREQ(p, "103102");
    kl->SetBitCount(8);
    kl->GetBinaryText(p);
    EXPECT_STREQ(p, "00103102");
    struct Case {
        const char* content;
        const char* pattern;
    } laetus[] = {{"1234", "0011010011"}, {"3", "00"}, {"1", "0"}, {"2", "1"}};
    auto la = make<BarcodeDataLaetus>();
    for (const Case& c : laetus) {
        ASSERT_TRUE(la->SetContent(c.content));
        la->GetBinaryText(p);
        EXPECT_STREQ(p, c.pattern);
    }
    EXPECT_FALSE(la->SetContent("131070"));
    auto eb = make<BarcodeDataEberle>();
    eb->GetBinaryText(p);
    EXPECT_STREQ(p, "31331");
    // The pattern has five characters for six bars, so its length must not be taken as the bar
    // count.
    EXPECT_EQ(eb->GetBarCount(), 6);
    eb->SetContent("5");
    eb->GetBinaryText(p);
    EXPECT_STREQ(p, "00");
    auto two = make<BarcodeDataLaetus2Line>();
    two->GetBinaryText(p);
    EXPECT_STREQ(p, "0012020");
    // Sixteen positions worth up to 3 each in base 3 reach (3^17 - 3) / 2 = 64570080; the highest
    // accepted value is one less.
    EXPECT_TRUE(two->SetContent("64570079"));
    EXPECT_FALSE(two->SetContent("64570080"));
    auto la2 = make<BarcodeDataLaetus>();
    // Sixteen ones stand for 2^17 - 2 = 131070, the number refused above. The failed call leaves
    // the default content and bit count alone.
    EXPECT_FALSE(la2->SetBinaryText("1111111111111111"));
    EXPECT_STREQ(la2->GetContent(), "1234");
    EXPECT_EQ(la2->GetBitCount(), 16);
    MarkColor red("Red", nullptr, 1.0);
    ASSERT_TRUE(la2->SetBarColorAt(1, red));
    EXPECT_FALSE(la2->SetBarColorAt(99, red));
    la2->SetContent("1234");
    // Setting the content it already has keeps the bar colours, whereas the call with 131070
    // clears them.
    EXPECT_EQ(la2->CountBarColors(), 1);
    la2->SetContent("131070");
    EXPECT_EQ(la2->CountBarColors(), 0);
    la2->SetBarHeight(3 / 25.4 * 72);
    // 3 mm was asked for and 4 mm comes back, the lower limit. For Eberle, 100 points is cut to 7
    // mm.
    EXPECT_NEAR(la2->GetSymbolHeight(), 11.338582677165354, 1e-9);
    eb->SetBarHeight(100);
    EXPECT_NEAR(eb->GetSymbolHeight(), 19.84251968503937, 1e-9);
    // 0.4 modules left of the first bar still hits it; further left hits nothing.
    const double left = la->GetLeftSpace(BarcodeData::TextSpace::Included);
    const double mw = la->GetModuleWidth();
    EXPECT_EQ(la->FindBarAt(left - 0.39 * mw), 0);
    EXPECT_EQ(la->FindBarAt(left - 0.41 * mw), -1);
}

TEST(BarcodeDataFreeText, FitsItsBox) {
    auto t = make<BarcodeDataFreeText>();
    t->SetContent("Short");
    t->SetFixedWidth(200);
    t->SetWordWrap(true);
    t->SetAutoReduceFactor(0.5);
    // The return value tells whether anything was changed; this text already fits, so neither
    // wrapping nor shrinking takes place.
    EXPECT_FALSE(t->FitToFixedSize());
    auto w = make<BarcodeDataFreeText>();
    w->SetContent("Batch number");
    w->SetFixedWidth(50);
    w->SetWordWrap(true);
    EXPECT_TRUE(w->FitToFixedSize());
    // Wrapping rewrites the content itself, with the space replaced by a line break.
    EXPECT_STREQ(w->GetContent(), "Batch\nnumber");
    auto r = make<BarcodeDataFreeText>();
    r->SetContent("Batch");
    // The text width plus a margin of 0.3 of the 11-point font size. Half of that needs exactly
    // the smallest allowed factor, 0.5, hence a font of 5.5.
    const double need = r->GetSymbolWidth() + 0.3 * 11;
    r->SetFixedWidth(need / 2 + 0.0);
    r->SetAutoReduceFactor(0.5);
    EXPECT_TRUE(r->FitToFixedSize());
    EXPECT_NEAR(r->GetFontSize(), 5.5, 1e-9);
    EXPECT_FALSE(r->SetTextPosition(1));
    EXPECT_EQ(r->GetTextPosition(), 0);
}

// Every linear symbology drawn as modules and read back by two decoders.
TEST(BarcodeElements, LinearSymbolsReadBack) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "decoders missing";
    fptest::TempDir dir;
    struct Case {
        int type;
        const char* content;
        const char* addOn;
        const char* zbarWant; // "" when zbar does not read the symbology
        const char* zxingFormat;
        // Kept apart from zbarWant because the readers report differently: zbar puts a 0 before
        // UPC-A and keeps the Codabar start and stop letters, while ZXing does neither.
        const char* zxingWant;
        // Extra switches for symbols zbar would not report by default, such as UPC-E or a short
        // Interleaved 2 of 5.
        const char* zbarOptions;
    } cases[] = {
        {1, "400638133393", nullptr, "4006381333931", "EAN-13", "4006381333931", ""},
        {0, "9638507", nullptr, "96385074", "EAN-8", "96385074", ""},
        {2, "03600029145", nullptr, "0036000291452", "UPC-A", "036000291452", ""},
        {3, "0123456", nullptr, "01234565", "UPC-E", "01234565", "-Supce.enable"},
        {4, "CODE-39 $/+%.", nullptr, "CODE-39 $/+%.", "Code39", "CODE-39 $/+%.", ""},
        {5, "3400930", nullptr, "3400930", "Code39", "3400930", ""},
        {21, "123456", nullptr, "-1234562", "Code39", "-1234562", ""},
        {6, "Folioprep 21", nullptr, "Folioprep 21", "Code128", "Folioprep 21", ""},
        {6, "AB1234567", nullptr, "AB1234567", "Code128", "AB1234567", ""},
        {6, "12", nullptr, "12", "Code128", "12", ""},
        {6, "123", nullptr, "123", "Code128", "123", ""},
        {7, "~FN>12", nullptr, "12", "Code128", "12", ""},
        {7,
         "(10)ABC123(21)4711",
         nullptr,
         "10ABC123\x1d"
         "214711",
         "Code128",
         "10ABC123\x1d"
         "214711",
         ""},
        {8, "1234567", nullptr, "01234567", "ITF", "01234567", "-Si25.min-length=2"},
        {9, "1234567890123", nullptr, "12345678901231", "ITF", "12345678901231", ""},
        {10, "123456789012345", nullptr, "1234567890123452", "ITF", "1234567890123452", ""},
        {13, "A40156B", nullptr, "A40156B", "Codabar", "40156", ""},
        {13, "-$:/.+", nullptr, "A-$:/.+A", "Codabar", "-$:/.+", ""},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.content);
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        // A failure here ends the whole test, so the remaining rows are not run.
        ASSERT_TRUE(d->SetContent(c.content));
        // The two-width symbologies need a whole ratio, since intWidths rejects fractional
        // modules; ITF-14 at 2.5 would be 120.5 modules wide.
        if (c.type == 4 || c.type == 5 || c.type == 21 || c.type >= 8)
            d->SetRatio(3);
        const std::vector<int> w = intWidths(*d);
        if (c.type <= 21) {
            EXPECT_NEAR(sum(w), modules(*d), 1e-9); // the width the data object reserves
        }
        // The running number gives each row its own image, even when several rows share a type.
        const auto p = dir / ("lin_" + std::to_string(k++) + ".pgm");
        fptest::writeLinear(p, w);
        EXPECT_EQ(fptest::zbar(p, c.zbarOptions), c.zbarWant);
        EXPECT_EQ(fptest::zxing(p, c.zxingFormat), c.zxingWant);
    }
}
