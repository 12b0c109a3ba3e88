// The press profile of the shipped set, judged against what it was made from and what a FOGRA39
// press profile must give: the FOGRA39L measurements (icc-profiles-free) for its CMYK-to-Lab
// table, and Debian's sRGB profile as the source of the separations.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

const char* const kMeasurements = "/usr/share/color/icc/FOGRA39L.ti3";
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
constexpr double kInkLimit = 330; // percent, FOGRA39's total area coverage

std::string pressProfile() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

struct Patch {
    std::array<double, 4> cmyk; // percent
    cmsCIELab lab;
};

// The patches of a CGATS file with CMYK_C..CMYK_K and LAB_L..LAB_B fields, in any order.
std::vector<Patch> readPatches(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> fields;
    std::vector<Patch> patches;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "BEGIN_DATA_FORMAT") {
            std::getline(in, line);
            std::istringstream names(line);
            for (std::string n; names >> n;)
                fields.push_back(n);
        } else if (first == "BEGIN_DATA") {
            data = true;
        } else if (first == "END_DATA") {
            data = false;
        } else if (data && !first.empty()) {
            std::vector<std::string> values{first};
            for (std::string v; words >> v;)
                values.push_back(v);
            if (values.size() != fields.size())
                continue;
            Patch p{};
            double* lab[3] = {&p.lab.L, &p.lab.a, &p.lab.b};
            const char* cmykNames[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
            const char* labNames[3] = {"LAB_L", "LAB_A", "LAB_B"};
            for (size_t i = 0; i < fields.size(); ++i) {
                for (int c = 0; c < 4; ++c)
                    if (fields[i] == cmykNames[c])
                        p.cmyk[c] = std::stod(values[i]);
                for (int c = 0; c < 3; ++c)
                    if (fields[i] == labNames[c])
                        *lab[c] = std::stod(values[i]);
            }
            patches.push_back(p);
        }
    }
    return patches;
}

struct Profile {
    cmsHPROFILE h;
    explicit Profile(const std::string& path) : h(cmsOpenProfileFromFile(path.c_str(), "r")) {}
    explicit Profile(cmsHPROFILE p) : h(p) {}
    ~Profile() {
        if (h)
            cmsCloseProfile(h);
    }
};

struct Transform {
    cmsHTRANSFORM h;
    Transform(const Profile& in, cmsUInt32Number inFormat, const Profile& out,
              cmsUInt32Number outFormat, cmsUInt32Number intent, cmsUInt32Number flags)
        : h(cmsCreateTransform(in.h, inFormat, out.h, outFormat, intent,
                               flags | cmsFLAGS_NOCACHE)) {}
    ~Transform() {
        if (h)
            cmsDeleteTransform(h);
    }
};

} // namespace

// Seen absolute colorimetric, the profile's CMYK-to-Lab table gives the measured colour of every
// patch of the characterisation data.
TEST(PressProfile, ReproducesTheMeasurementsItWasMadeFrom) {
    const std::vector<Patch> patches = readPatches(kMeasurements);
    ASSERT_EQ(patches.size(), 1617u);
    Profile press(pressProfile()), lab(cmsCreateLab4Profile(nullptr));
    ASSERT_NE(press.h, nullptr);
    Transform t(press, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_NE(t.h, nullptr);
    double sum = 0, worst = 0;
    for (const Patch& p : patches) {
        cmsCIELab seen;
        cmsDoTransform(t.h, p.cmyk.data(), &seen, 1);
        const double d = cmsCIE2000DeltaE(&p.lab, &seen, 1, 1, 1);
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / patches.size(), 1.0);
    EXPECT_LT(worst, 3.0);
}

// Neutrals from sRGB separate with a medium black generation: no black at white, black rising
// towards the shadows to nearly full at black, and never more ink than the press takes; the
// colours of an sRGB grid stay within the ink limit too.
TEST(PressProfile, SeparatesWithBlackAndWithinTheInkLimit) {
    Profile srgb(kSRGB), press(pressProfile());
    ASSERT_NE(srgb.h, nullptr);
    ASSERT_NE(press.h, nullptr);
    struct Case {
        const char* label;
        cmsUInt32Number intent;
        cmsUInt32Number flags;
    };
    const Case cases[] = {
        {"relative colorimetric", INTENT_RELATIVE_COLORIMETRIC, 0},
        {"relative colorimetric, black point compensation", INTENT_RELATIVE_COLORIMETRIC,
         cmsFLAGS_BLACKPOINTCOMPENSATION},
        {"perceptual, black point compensation", INTENT_PERCEPTUAL,
         cmsFLAGS_BLACKPOINTCOMPENSATION},
        {"saturation", INTENT_SATURATION, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Transform t(srgb, TYPE_RGB_DBL, press, TYPE_CMYK_DBL, c.intent, c.flags);
        ASSERT_NE(t.h, nullptr);
        auto separate = [&](double r, double g, double b) {
            const double rgb[3] = {r, g, b};
            std::array<double, 4> cmyk{};
            cmsDoTransform(t.h, rgb, cmyk.data(), 1);
            return cmyk;
        };
        double lastK = -1;
        for (int v = 255; v >= 0; --v) {
            const auto cmyk = separate(v / 255.0, v / 255.0, v / 255.0);
            SCOPED_TRACE("gray " + std::to_string(v));
            EXPECT_GE(cmyk[3], lastK - 0.5); // black grows towards the shadows
            EXPECT_LE(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], kInkLimit + 0.5);
            lastK = cmyk[3];
        }
        EXPECT_LT(separate(1, 1, 1)[3], 0.5);
        EXPECT_LT(separate(0.8, 0.8, 0.8)[3], 10); // highlights are built from CMY
        EXPECT_GT(separate(0.5, 0.5, 0.5)[3], 20);
        EXPECT_GE(separate(0, 0, 0)[3], 90);
        for (int r = 0; r <= 16; ++r)
            for (int g = 0; g <= 16; ++g)
                for (int b = 0; b <= 16; ++b) {
                    const auto cmyk = separate(r / 16.0, g / 16.0, b / 16.0);
                    const double ink = cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3];
                    ASSERT_LE(ink, kInkLimit + 0.5) << r << " " << g << " " << b;
                }
    }
}
