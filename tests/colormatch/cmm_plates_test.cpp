// What Ghostscript's tiffsep separates out of converted pages: black text that the set keeps on
// black or lets overprint lies on the Black plate alone, the art under it untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

// Black text over a cyan field lies on the Black plate alone: with the black overprint every
// text pixel carries full black over the field as it is beside the text (CMYK black, also bound
// for a press profile; neutral RGB and gray black made black); under keep-black, black-only
// CMYK stays black only (knocking the field out) from the target's own profile (which makes no
// transform) and from another press's profile, which without keep-black turns it into a rich
// black of little K (lcms2's transicc: K 80 % gives C 61, M 51, Y 51, K 1; keep-black 0x23 is
// K=K with the secondaries kept: K alone stays as it is). Controls: without the overprint
// rule the text knocks the field out; without keep-black the other press's black is rich.
TEST(CMMPlates, KeptAndOverprintingBlackTextLiesOnBlackAlone) {
    struct Case {
        const char* label;
        const char* fill; // the text's colour operator
        bool blackOvp;
        int cmykProfile; // CMYK graphics converted through a press profile: 1 the target's, 2
                         // Ghostscript's press profile
        int keepBlack;
        bool neutralToBlack; // neutral RGB to gray, gray objects to black
        bool knocksOut;
        bool richBlack;
    };
    const Case cases[] = {
        {"CMYK black, black overprint", "0 0 0 1 k", true, 0, 0, false, false, false},
        {"CMYK black through a profile, black overprint", "0 0 0 1 k", true, 1, 0, false, false,
         false},
        {"CMYK gray on black through a profile, keep black", "0 0 0 0.8 k", false, 1, 1, false,
         true, false},
        {"RGB black as black, overprint", "0 0 0 rg", true, 0, 0, true, false, false},
        {"gray black as black, overprint", "0 g", true, 0, 0, true, false, false},
        {"control: no overprint rule", "0 0 0 1 k", false, 0, 0, false, true, false},
        {"CMYK gray on black from another press, keep black", "0 0 0 0.8 k", false, 2, 0x23, false,
         true, false},
        {"control: the same without keep black", "0 0 0 0.8 k", false, 2, 0, false, false, true},
    };
    // One page per case, each converted by a run of its own with the case's set; the document
    // is checked and separated once.
    constexpr int kPages = static_cast<int>(std::size(cases));
    Engine e(kPages);
    const CmmPara defaults = e.para;
    for (int n = 0; n < kPages; ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.label);
        addBoldFont(e.doc, n, "F1");
        setContents(e.doc, n,
                    std::string("0.5 0 0 0 k 0 0 400 300 re f\n") + c.fill +
                        " BT /F1 90 Tf 20 100 Td (HHHH) Tj ET\n");
        e.para = defaults;
        e.para.blackOvp = c.blackOvp;
        e.para.blackType = 4095;
        e.para.blackLimit = 9500;
        if (c.cmykProfile) {
            // Black-only colours go through the profile too.
            const std::string source = c.cmykProfile == 2 ? gsProfile("ps_cmyk.icc") : fogra();
            e.para.setProfile(source.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
            e.para.grayGraUseCMYK = true;
        }
        e.para.kisKGra = static_cast<int16_t>(c.keepBlack);
        e.para.toGrayRGB = c.neutralToBlack;
        e.para.ovpGray = c.neutralToBlack;
        ASSERT_TRUE(e.run(n, n)) << messages(e.info);
    }
    const fs::path file = e.dir / "text.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto pages = readTiffsepPlates(file, e.dir / "plates");
    ASSERT_EQ(pages.size(), size_t(kPages));
    for (int n = 0; n < kPages; ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.label);
        const SepPlates& p = pages[n];
        for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"})
            ASSERT_EQ(p.count(ink), 1u) << ink;
        // tiffsep plates: 255 is no ink. The field's value on a plate: the most frequent value
        // of the pixels the field alone covers (inked cyan, no black).
        const auto& black = p.at("Black");
        EXPECT_TRUE(blank(p.at("Yellow")) || c.cmykProfile > 0);
        auto field = [&](const std::vector<unsigned char>& plate) {
            std::map<int, int> seen;
            for (size_t i = 0; i < black.size(); ++i)
                if (black[i] > 245 && p.at("Cyan")[i] < 245)
                    ++seen[plate[i]];
            int best = 255, count = -1;
            for (auto [value, n] : seen)
                if (n > count)
                    best = value, count = n;
            return best;
        };
        int text = 0, knockedOut = 0, rich = 0, changed = 0;
        // Each plate's field value once: it is the same for every pixel.
        const char* const cmy[] = {"Cyan", "Magenta", "Yellow"};
        int fields[3];
        for (int k = 0; k < 3; ++k)
            fields[k] = field(p.at(cmy[k]));
        EXPECT_LT(fields[0], 200);
        for (size_t i = 0; i < black.size(); ++i) {
            // The text inks black, or magenta where it turned rich; the field inks neither.
            if (black[i] > 200 && p.at("Magenta")[i] > 200)
                continue; // not a pixel of the text
            ++text;
            if (p.at("Cyan")[i] > 200)
                ++knockedOut;
            if (p.at("Magenta")[i] < fields[1] - 10)
                ++rich;
            for (int k = 0; k < 3; ++k)
                if (std::abs(p.at(cmy[k])[i] - fields[k]) > 3)
                    ++changed;
        }
        EXPECT_GT(text, 20);
        EXPECT_EQ(knockedOut > 0, c.knocksOut) << knockedOut << " of " << text;
        EXPECT_EQ(rich > 0, c.richBlack) << rich << " of " << text;
        // On black alone: under the text the other plates hold the field as it is beside it.
        EXPECT_EQ(changed == 0, !c.knocksOut && !c.richBlack) << changed << " of " << text;
    }
}
