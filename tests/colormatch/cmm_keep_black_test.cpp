// Keep-black modes of CMYK converted from another press's profile (Ghostscript's ps_cmyk.icc)
// into FOGRA39 (images the other way too), for every intent with and without black point
// compensation: the mode decides whether a colour of K alone stays on the Black plate and by
// which intent every colour converts. 0 keeps no black, 1 (Special) the black plane, 2 (Basic)
// black ink only, 3 (K=K) the black plane with K alone left exactly as it is; the CMY bits
// (primaries, secondaries, smooth) never take the black keeping away. Oracles: lcms2's transicc
// with the matching black-keeping intent (-t 10..15), Ghostscript's tiffsep, pdfimages and
// mutool trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "color/cmm_hdl.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

const std::string kPressCMYK = gsProfile("ps_cmyk.icc");

struct Mode {
    const char* label;
    int option; // low two bits of the keep-black setting
    KeepK keep; // lcms2's black keeping for it
    bool exactK; // a colour of K alone keeps its K as it stands
};
// Names the row in test listings instead of its bytes.
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.label;
}
const Mode kModes[] = {
    {"no", 0, KeepK::None, false},
    {"Special: black plane", 1, KeepK::Plane, false},
    {"Basic: black ink only", 2, KeepK::InkOnly, false},
    {"K=K", 3, KeepK::Plane, true},
};

struct Intent {
    int system; // the set's intent: 0 absolute, 1 relative, 2 perceptual, 3 saturation, +5 BPC
    int base;   // the same without black point compensation
    bool bpc;
};
const Intent kIntents[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 3, false},
                           {6, 1, true},  {7, 2, true},  {8, 3, true}};

// CMYK in multiples of 1/255, so 8-bit buffers carry them exactly.
const std::vector<double> kBlackOnly[] = {{0, 0, 0, 0.8}, {0, 0, 0, 0.2}, {0, 0, 0, 1}};
const std::vector<double> kRich[] = {{0.4, 0.6, 0.2, 0.8}, {0.2, 0.4, 0.6, 0}};

bool blackOnly(const std::vector<double>& cmyk) {
    return cmyk[0] == 0 && cmyk[1] == 0 && cmyk[2] == 0;
}

// Whether the mode keeps a colour of K alone on the Black plate at this intent (absolute
// colorimetric reproduces the source's colour and keeps no black).
bool keepsBlack(const Mode& m, const Intent& i) {
    return m.option != 0 && i.base != 0;
}

// The mode's answers for CMYK colours (0..1), from one transicc run: lcms2's, or the colour
// itself for K alone kept as it stands.
std::vector<std::vector<double>> expected(const Mode& m, const Intent& i,
                                          const std::vector<std::vector<double>>& colours,
                                          const std::string& source = kPressCMYK,
                                          const std::string& target = fogra()) {
    auto rows = transiccRows(source, IccForm::Percent, target, IccForm::Percent, i.base, colours,
                             i.bpc, m.keep);
    if (rows.size() != colours.size())
        return {};
    for (size_t c = 0; c < colours.size(); ++c)
        if (m.exactK && keepsBlack(m, i) && blackOnly(colours[c]))
            rows[c] = colours[c];
    return rows;
}

class CMMKeepBlack : public testing::TestWithParam<Mode> {};

std::string describe(const std::vector<double>& v) {
    std::string out;
    for (double d : v)
        out += std::to_string(d) + " ";
    return out;
}

// The colours of the image rows: black alone at 100, 80 and 20 %, then two rich blacks.
const std::vector<double> kImageColours[] = {
    {0, 0, 0, 1}, {0, 0, 0, 0.8}, {0, 0, 0, 0.2}, {0.6, 0.4, 0.4, 1}, {0.4, 0.6, 0.2, 0.8}};
constexpr int kImageColourCount = static_cast<int>(std::size(kImageColours));

// A CMYK image of one row, one sample per colour of kImageColours, at 8 or 16 bits or as
// indices into a CMYK lookup.
CosObj keepBlackImage(CosDoc c, int bits, bool indexed) {
    std::string samples, lookup;
    for (int n = 0; n < kImageColourCount; ++n) {
        for (double v : kImageColours[n]) {
            const int byte = int(v * 255 + 0.5);
            (indexed ? lookup : samples) += char(byte);
            if (bits == 16)
                samples += char(byte); // v * 257, high byte first
        }
        if (indexed)
            samples += char(n);
    }
    CosObj space = costest::name(c, "DeviceCMYK");
    if (indexed) {
        space = CosNewArray(c, false, 4);
        CosArrayPut(space, 0, costest::name(c, "Indexed"));
        CosArrayPut(space, 1, costest::name(c, "DeviceCMYK"));
        CosArrayPut(space, 2, costest::integer(c, kImageColourCount - 1));
        CosArrayPut(space, 3, CosNewString(c, false, lookup.data(), lookup.size()));
    }
    CosObj image = imageStream(c, kImageColourCount, 1, space, samples);
    CosDictPutKeyString(image, "BitsPerComponent", costest::integer(c, bits));
    return image;
}

} // namespace

// The colour handle's cards: single colours and 8- and 16-bit buffers of the mode at every
// intent equal lcms2's black-keeping transforms within one 8-bit step; K alone stays K alone
// wherever the mode keeps black and turns rich where it does not. The CMY bits (at two intents)
// change none of it.
TEST_P(CMMKeepBlack, CardsConvertAsTheirModeAndIntent) {
    const Mode& m = GetParam();
    const int cmyBits[] = {0, 0x10, 0x30, 0x70};
    for (const Intent& i : kIntents) {
        std::vector<std::vector<double>> colours(std::begin(kBlackOnly), std::end(kBlackOnly));
        colours.insert(colours.end(), std::begin(kRich), std::end(kRich));
        const auto want = expected(m, i, colours);
        ASSERT_EQ(want.size(), colours.size()) << "transicc gave nothing";
        for (int bits : cmyBits) {
            if (bits != 0 && i.system != 1 && i.system != 7)
                continue;
            const int options = m.option | bits;
            SCOPED_TRACE("intent " + std::to_string(i.system) + ", options " +
                         std::to_string(options));
            AnyInfo info;
            CMM_Hdl hdl(&info, nullptr);
            const int card = hdl.addCard(0, 4, 0, 4, i.system, kPressCMYK.c_str(), {},
                                         fogra().c_str(), {}, options, nullptr, {});
            ASSERT_GE(card, 0) << messages(info);
            for (size_t c = 0; c < colours.size(); ++c) {
                const std::vector<double>& cmyk = colours[c];
                // Only colours of all three of C, M and Y are no primaries or secondaries.
                if (bits != 0 && !blackOnly(cmyk) && (cmyk[0] == 0 || cmyk[1] == 0 || cmyk[2] == 0))
                    continue;
                SCOPED_TRACE(describe(cmyk));
                double out[4] = {};
                ASSERT_EQ(hdl.transformColor(card, cmyk.data(), out), 0);
                uint8_t in8[4], out8[4] = {};
                uint16_t in16[4], out16[4] = {};
                for (int k = 0; k < 4; ++k) {
                    in8[k] = uint8_t(cmyk[k] * 255 + 0.5);
                    in16[k] = uint16_t(cmyk[k] * 65535 + 0.5);
                }
                ASSERT_EQ(hdl.card(card)->transformBuffer(1, 1, in8, out8), 0);
                ASSERT_EQ(hdl.card(card)->transformBuffer16(1, 1, in16, out16), 0);
                for (int k = 0; k < 4; ++k) {
                    EXPECT_NEAR(out[k], want[c][k], 1.0 / 255 + 0.0006) << "colour, ink " << k;
                    EXPECT_NEAR(out16[k] / 65535.0, want[c][k], 1.0 / 255 + 0.0006)
                        << "16-bit, ink " << k;
                    EXPECT_NEAR(out8[k], want[c][k] * 255, 1.0 + 0.15) << "8-bit, ink " << k;
                }
                if (!blackOnly(cmyk))
                    continue;
                if (keepsBlack(m, i)) {
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(out[k], 0) << "K alone gained ink " << k;
                        EXPECT_EQ(out8[k], 0) << "K alone gained ink " << k << " (8-bit)";
                        EXPECT_EQ(out16[k], 0) << "K alone gained ink " << k << " (16-bit)";
                    }
                    if (m.exactK) {
                        EXPECT_DOUBLE_EQ(out[3], cmyk[3]);
                        EXPECT_EQ(out8[3], in8[3]);
                        EXPECT_EQ(out16[3], in16[3]);
                    }
                } else if (cmyk[3] >= 0.8) {
                    EXPECT_GT(out[0], 0.3) << "a dark K alone turns rich without keep-black";
                }
            }
        }
    }
}

// Pages: a rich fill, a fill of K alone and text of K alone in DeviceCMYK, converted through
// the CMYK graphics profile into FOGRA39 with the mode at each intent (one page per intent, each
// converted by a run of its own). The colours written equal transicc's; tiffsep puts the
// black-only fill and text on the Black plate alone where the mode keeps black, and on all four
// plates where it does not.
TEST_P(CMMKeepBlack, PagesKeepBlackOnlyObjectsOnTheBlackPlate) {
    const Mode& m = GetParam();
    const std::vector<double> rich = kRich[0], black = kBlackOnly[0];
    constexpr int kPages = static_cast<int>(std::size(kIntents));
    Engine e(kPages);
    for (int n = 0; n < kPages; ++n) {
        addBoldFont(e.doc, n, "F1");
        setContents(e.doc, n,
                    "0.4 0.6 0.2 0.8 k 0 0 200 200 re f\n"
                    "0 0 0 0.8 k 200 0 200 200 re f\n"
                    "0 0 0 0.8 k BT /F1 150 Tf 20 450 Td (HH) Tj ET\n");
    }
    e.para.setProfile(kPressCMYK.c_str(), nullptr, CmmPara::kCMYKGraphic,
                      CmmPara::ProfileCheck::None);
    e.para.grayGraUseCMYK = true; // K alone goes through the profile too
    e.para.kisKGra = static_cast<int16_t>(m.option);
    std::vector<std::vector<std::vector<double>>> wanted;
    for (int n = 0; n < kPages; ++n) {
        const Intent& i = kIntents[n];
        SCOPED_TRACE("intent " + std::to_string(i.system));
        e.para.intent[CmmPara::kKindCMYK + 1] = i.base;
        e.para.bpc[CmmPara::kKindCMYK + 1] = i.bpc;
        ASSERT_TRUE(e.run(n, n)) << messages(e.info);
        const std::string text = contentText(e.doc.page(n));
        // Absolute colorimetric paints the source's paper first.
        auto written = colours(text, "k");
        ASSERT_GE(written.size(), 3u) << text;
        written.erase(written.begin(), written.end() - 3);
        const auto want = expected(m, i, {rich, black});
        ASSERT_EQ(want.size(), 2u) << "transicc gave nothing";
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(written[0][k], want[0][k], 1.0 / 255 + 0.0006) << text;
            EXPECT_NEAR(written[1][k], want[1][k], 1.0 / 255 + 0.0006) << text;
            EXPECT_NEAR(written[2][k], want[1][k], 1.0 / 255 + 0.0006) << text;
        }
        wanted.push_back(want);
    }
    const fs::path file = e.dir / "keep.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto pages = readTiffsepPlates(file, e.dir / "plates");
    ASSERT_EQ(pages.size(), size_t(kPages));
    for (int n = 0; n < kPages; ++n) {
        const Intent& i = kIntents[n];
        SCOPED_TRACE("intent " + std::to_string(i.system));
        const auto& want = wanted[n];
        const SepPlates& p = pages[n];
        const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (const char* ink : inks)
            ASSERT_EQ(p.count(ink), 1u) << ink;
        // 18 dpi, 153 x 198 pixels; 255 is no ink. Ink over the page's own paper colour.
        constexpr int kWidth = 153;
        auto plain = [&](const char* ink, int x, int y) {
            return (255 - p.at(ink)[size_t(y) * kWidth + x]) / 255.0;
        };
        auto at = [&](const char* ink, int x, int y) {
            return plain(ink, x, y) - plain(ink, 140, 10);
        };
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(plain(inks[k], 25, 173), want[0][k], 2.5 / 255) << "rich fill";
            EXPECT_NEAR(plain(inks[k], 75, 173), want[1][k], 2.5 / 255) << "black fill";
        }
        // The text: rows 40..110, columns 0..120 hold nothing else.
        int textPixels = 0, onOtherPlates = 0;
        for (int y = 40; y < 110; ++y) {
            for (int x = 0; x < 120; ++x) {
                bool inked = false;
                for (const char* ink : inks)
                    inked = inked || at(ink, x, y) > 0.05;
                if (!inked)
                    continue;
                ++textPixels;
                if (at("Cyan", x, y) > 0 || at("Magenta", x, y) > 0 || at("Yellow", x, y) > 0)
                    ++onOtherPlates;
            }
        }
        EXPECT_GT(textPixels, 50);
        if (keepsBlack(m, i))
            EXPECT_EQ(onOtherPlates, 0) << "text pixels off the Black plate";
        else
            EXPECT_GT(onOtherPlates, textPixels / 2) << "text pixels of rich black";
    }
}

// Images: CMYK images of 8 and 16 bits, an Indexed one over DeviceCMYK and one drawn by a form,
// each a row of black alone (100, 80, 20 %) and rich blacks, converted from Ghostscript's press
// profile into FOGRA39 and back the other way with the mode at each intent (one page per
// direction and intent, each converted by a run of its own). tiffsep shows every sample as
// transicc converts its colour; the samples of black alone lie on the Black plate alone
// (C = M = Y = 0 over the whole sample) where the mode keeps black, and turn rich where it does
// not. Only CMYK images are left (pdfimages, mutool).
TEST_P(CMMKeepBlack, ImagesKeepBlackOnlySamplesOnTheBlackPlate) {
    const Mode& m = GetParam();
    struct Direction {
        std::string source, target;
    };
    const Direction directions[] = {{kPressCMYK, fogra()}, {fogra(), kPressCMYK}};
    struct Row {
        const Direction* direction;
        const Intent* intent;
    };
    std::vector<Row> rows;
    for (const Direction& d : directions)
        for (const Intent& i : kIntents)
            rows.push_back({&d, &i});
    const int pageCount = static_cast<int>(rows.size());
    // Bands of 100 pt from the top: an 8-bit, a 16-bit, an Indexed image, a form's image; every
    // sample 100 pt wide from x = 50.
    const char* const kBands[] = {"8-bit", "16-bit", "Indexed", "in a form"};
    auto bandBottom = [](int band) { return 650 - 150 * band; };
    Engine e(pageCount);
    CosDoc c = e.doc.cos();
    for (int n = 0; n < pageCount; ++n) {
        CosObj xobjects = pageCategory(e.doc, n, "XObject");
        CosDictPutKeyString(xobjects, "I8", keepBlackImage(c, 8, false));
        CosDictPutKeyString(xobjects, "I16", keepBlackImage(c, 16, false));
        CosDictPutKeyString(xobjects, "IX", keepBlackImage(c, 8, true));
        CosObj formXObjects = costest::dict(c);
        CosDictPutKeyString(formXObjects, "Im", keepBlackImage(c, 8, false));
        CosObj formResources = costest::dict(c);
        CosDictPutKeyString(formResources, "XObject", formXObjects);
        addForm(e.doc, n, "Fm",
                "q 500 0 0 100 50 " + std::to_string(bandBottom(3)) + " cm /Im Do Q\n",
                formResources);
        std::string content;
        const char* const keys[] = {"I8", "I16", "IX"};
        for (int band = 0; band < 3; ++band)
            content += "q 500 0 0 100 50 " + std::to_string(bandBottom(band)) + " cm /" +
                       keys[band] + " Do Q\n";
        setContents(e.doc, n, content + "/Fm Do\n");
    }
    e.para.kisKIma = static_cast<int16_t>(m.option);
    std::vector<std::vector<std::vector<double>>> wanted;
    std::vector<std::vector<double>> colours(std::begin(kImageColours), std::end(kImageColours));
    for (int n = 0; n < pageCount; ++n) {
        const Row& r = rows[n];
        SCOPED_TRACE("page " + std::to_string(n + 1) + ", intent " +
                     std::to_string(r.intent->system) + " into " + r.direction->target);
        e.para.setProfile(r.direction->source.c_str(), nullptr, CmmPara::kCMYKImage,
                          CmmPara::ProfileCheck::None);
        e.para.setProfile(r.direction->target.c_str(), nullptr, CmmPara::kOutput,
                          CmmPara::ProfileCheck::None);
        e.para.intent[CmmPara::kKindCMYK] = r.intent->base;
        e.para.bpc[CmmPara::kKindCMYK] = r.intent->bpc;
        ASSERT_TRUE(e.run(n, n)) << messages(e.info);
        wanted.push_back(expected(m, *r.intent, colours, r.direction->source, r.direction->target));
        ASSERT_EQ(wanted.back().size(), colours.size()) << "transicc gave nothing";
    }
    const fs::path file = e.dir / "images.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto listed = listedSpaces(file);
    EXPECT_EQ(listed.size(), size_t(4 * pageCount));
    for (const std::string& colour : listed)
        EXPECT_TRUE(colour == "cmyk" || colour == "index") << colour;
    const auto trace = fptest::runProgram({"mutool", "trace", file.string()});
    ASSERT_EQ(trace.exitCode, 0);
    // What every image paints in: DeviceCMYK, or an Indexed space over it.
    static const std::regex painted("colorspace=\"([^\"]*)\"");
    static const std::regex cmyk("DeviceCMYK|Indexed\\([0-9]+,DeviceCMYK\\)");
    int paintedImages = 0;
    for (auto it = std::sregex_iterator(trace.out.begin(), trace.out.end(), painted);
         it != std::sregex_iterator(); ++it, ++paintedImages)
        EXPECT_TRUE(std::regex_match((*it)[1].str(), cmyk)) << (*it)[1].str();
    EXPECT_EQ(paintedImages, 4 * pageCount);
    const auto pages = readTiffsepPlates(file, e.dir / "plates");
    ASSERT_EQ(pages.size(), size_t(pageCount));
    const char* const inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    // 18 dpi: 4 pt a pixel, 153 pixels a row; 255 is no ink.
    constexpr int kWidth = 153;
    for (int n = 0; n < pageCount; ++n) {
        const Row& r = rows[n];
        SCOPED_TRACE("page " + std::to_string(n + 1) + ", intent " +
                     std::to_string(r.intent->system) + " into " + r.direction->target);
        const SepPlates& p = pages[n];
        for (const char* ink : inks)
            ASSERT_EQ(p.count(ink), 1u) << ink;
        auto ink = [&](int k, int x, int y) {
            return (255 - p.at(inks[k])[size_t(y) * kWidth + x]) / 255.0;
        };
        for (int band = 0; band < 4; ++band) {
            SCOPED_TRACE(kBands[band]);
            // The sample's pixels, 3 pixels in from its edges.
            const int top = (792 - bandBottom(band) - 100) / 4 + 3;
            const int bottom = (792 - bandBottom(band)) / 4 - 3;
            for (int s = 0; s < kImageColourCount; ++s) {
                SCOPED_TRACE(describe(kImageColours[s]));
                const std::vector<double>& want = wanted[n][s];
                const int left = (50 + 100 * s) / 4 + 3, right = (150 + 100 * s) / 4 - 3;
                const int cx = (left + right) / 2, cy = (top + bottom) / 2;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(ink(k, cx, cy), want[k], 2.5 / 255) << inks[k];
                if (!blackOnly(kImageColours[s]))
                    continue;
                if (keepsBlack(m, *r.intent)) {
                    int offBlack = 0;
                    for (int y = top; y <= bottom; ++y)
                        for (int x = left; x <= right; ++x)
                            for (int k = 0; k < 3; ++k)
                                offBlack += ink(k, x, y) > 0;
                    EXPECT_EQ(offBlack, 0) << "black alone off the Black plate";
                    if (m.exactK) {
                        EXPECT_DOUBLE_EQ(ink(3, cx, cy), kImageColours[s][3]);
                    }
                } else if (kImageColours[s][3] >= 0.8) {
                    EXPECT_GT(ink(0, cx, cy), 0.3) << "a dark black alone turns rich";
                }
            }
        }
    }
}

std::string modeName(const testing::TestParamInfo<Mode>& info) {
    static const char* const kNames[] = {"No", "Special", "Basic", "KisK"};
    return kNames[info.param.option];
}

INSTANTIATE_TEST_SUITE_P(Modes, CMMKeepBlack, testing::ValuesIn(kModes), modeName);

// Pure inks between CMYK ends: "CMY: Primaries" (0x10) leaves a colour of one of C, M and Y free
// of the others and of K, "+ Secondaries" (0x20) one of two; a colour with a further ink
// converts as it is. Smooth (0x40) blends instead: further inks below 10 % scale the outputs
// outside the colour's own inks by the strongest of them / 10 %, so a ramp from a pure ink on
// changes gradually. Oracle: transicc (relative, no black keeping) times the blend weight.
TEST(CMMPureInks, PrimariesAndSecondariesStayPureAndSmoothBlends) {
    struct Case {
        int options;
        std::vector<double> cmyk;
        std::vector<int> own; // the colour's own inks
        double weight;        // of the other outputs: 0 pure, 1 as converted
    };
    const Case cases[] = {
        {0x10, {0.6, 0, 0, 0}, {0}, 0},
        {0x10, {0.6, 0.02, 0, 0}, {0}, 1},
        {0x10, {0.6, 0.2, 0, 0}, {0}, 1},
        {0x50, {0.6, 0, 0, 0}, {0}, 0},
        {0x50, {0.6, 0.02, 0, 0}, {0}, 0.2},
        {0x50, {0.6, 0.02, 0.06, 0}, {0}, 0.6},
        {0x50, {0.6, 0.1, 0, 0}, {0}, 1},
        {0x50, {0.6, 0.2, 0, 0}, {0}, 1},
        {0x30, {0.6, 0.4, 0, 0}, {0, 1}, 0},
        {0x30, {0, 0, 0.8, 0}, {2}, 0},
        {0x30, {0.6, 0.4, 0.04, 0}, {0, 1}, 1},
        {0x70, {0.6, 0.4, 0.04, 0}, {0, 1}, 0.4},
        {0x70, {0.6, 0.4, 0, 0}, {0, 1}, 0},
        // K in the colour stays as converted; K alone is the keep-black mode's (none here).
        {0x30, {0.6, 0.4, 0, 0.4}, {0, 1, 3}, 0},
        {0x30, {0, 0, 0, 0.8}, {0, 1, 2, 3}, 1},
    };
    std::vector<std::vector<double>> colours;
    for (const Case& c : cases)
        colours.push_back(c.cmyk);
    const auto plain = transiccRows(kPressCMYK, IccForm::Percent, fogra(), IccForm::Percent, 1,
                                    colours);
    ASSERT_EQ(plain.size(), colours.size()) << "transicc gave nothing";
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE("options " + std::to_string(c.options) + ", " + describe(c.cmyk));
        AnyInfo info;
        CMM_Hdl hdl(&info, nullptr);
        const int card = hdl.addCard(0, 4, 0, 4, 1, kPressCMYK.c_str(), {}, fogra().c_str(), {},
                                     c.options, nullptr, {});
        ASSERT_GE(card, 0) << messages(info);
        double out[4] = {};
        ASSERT_EQ(hdl.transformColor(card, c.cmyk.data(), out), 0);
        uint16_t in16[4], out16[4] = {};
        for (int k = 0; k < 4; ++k)
            in16[k] = uint16_t(c.cmyk[k] * 65535 + 0.5);
        ASSERT_EQ(hdl.card(card)->transformBuffer16(1, 1, in16, out16), 0);
        for (int k = 0; k < 4; ++k) {
            const bool own = std::find(c.own.begin(), c.own.end(), k) != c.own.end();
            const double want = plain[n][k] * (own ? 1 : c.weight);
            EXPECT_NEAR(out[k], want, 1.0 / 255 + 0.0006) << "ink " << k;
            EXPECT_NEAR(out16[k] / 65535.0, want, 1.0 / 255 + 0.0006) << "16-bit, ink " << k;
            if (!own && c.weight == 0) {
                EXPECT_EQ(out[k], 0) << "ink " << k;
                EXPECT_EQ(out16[k], 0) << "16-bit, ink " << k;
            }
        }
    }
}
