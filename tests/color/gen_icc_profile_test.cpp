#include "color/gen_icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/any_info.h"
#include "base/status.h"
#include "color/cmm_hdl.h"
#include "color/icc_profile.h"
#include "infra/dbg_loggers.h"
#include "support/test_support.h"

namespace {

uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// The tag's bytes (type header included) of a profile file.
std::string tagBytes(const std::string& b, const char* sig) {
    const uint32_t n = be32(b, 128);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = 132 + 12 * size_t(i);
        if (b.compare(e, 4, sig) == 0)
            return b.substr(be32(b, e + 4), be32(b, e + 8));
    }
    return {};
}

double deltaE2000(const cmsCIELab& a, const cmsCIELab& b) {
    return cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
}

// Device values to Lab (D50) through a profile, relative colorimetric.
cmsCIELab toLab(cmsHPROFILE p, cmsUInt32Number format, const double* values) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t =
        cmsCreateTransform(p, format, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{};
    cmsDoTransform(t, values, &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

// The temporary folder of the process, set for one test.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& dir) {
        if (const char* old = getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTempDir() {
        if (old_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", old_.c_str(), 1);
    }

private:
    std::string old_;
};

} // namespace

TEST(GenICCProfile, MatrixHelpers) {
    const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    double inv[9], id[9];
    ASSERT_TRUE(invertMatrix3(m, inv));
    multiplyMatrix3(m, inv, id);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(id[i], i % 4 == 0 ? 1 : 0, 1e-12) << i;
    EXPECT_NEAR(determinant3(m), 25, 1e-12);
    const double flat[9] = {1, 2, 3, 2, 4, 6, 1, 1, 1};
    EXPECT_FALSE(invertMatrix3(flat, inv));
    double t[9];
    transposeMatrix3(m, t);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], 0);
    // Scaled primaries sum to the white point.
    const double primaries[9] = {0.4, 0.2, 0.02, 0.35, 0.7, 0.1, 0.15, 0.06, 0.8};
    const double white[3] = {0.9505, 1.0, 1.089};
    double scaled[9];
    ASSERT_TRUE(scalePrimariesToWhite(primaries, white, scaled));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(scaled[k] + scaled[3 + k] + scaled[6 + k], white[k], 1e-12);
    // Adaptation there and back is the identity; D50 to D50 is the identity.
    double there[9], back[9], both[9];
    ASSERT_TRUE(makeAdaptationMatrix(white, there, Adaptation::FromD50));
    ASSERT_TRUE(makeAdaptationMatrix(white, back, Adaptation::ToD50));
    multiplyMatrix3(there, back, both);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(both[i], i % 4 == 0 ? 1 : 0, 1e-9);
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double white50[3];
    multiplyMatrixVector3(back, white, white50);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(white50[k], d50[k], 1e-9);
}

TEST(GenICCProfile, CalGrayAndCalRGBConvertLikeLcms2) {
    fptest::TempDir dir;
    AnyInfo info;
    CMM_Hdl hdl(&info, dir.path().c_str());
    const CalGrayParams gray{{0.9642, 1.0, 0.8249}, {0, 0, 0}, 2.2};
    const int grayCard = hdl.addCalGrayCard(5, 3, 1, nullptr, {}, gray, 0, nullptr, {});
    ASSERT_GE(grayCard, 0);

    cmsToneCurve* g22 = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE lcmsGray = cmsCreateGrayProfile(cmsD50_xyY(), g22);
    for (double v : {0.0, 0.05, 0.2, 0.5, 0.73, 1.0}) {
        double out[3];
        ASSERT_EQ(hdl.transformColor(grayCard, &v, out), 0);
        const cmsCIELab want = toLab(lcmsGray, TYPE_GRAY_DBL, &v);
        EXPECT_LT(deltaE2000(cmsCIELab{out[0], out[1], out[2]}, want), 0.5) << v;
    }
    cmsCloseProfile(lcmsGray);
    cmsFreeToneCurve(g22);

    // Primaries of Adobe RGB, gammas that u8Fixed8 holds exactly.
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curves[3] = {cmsBuildGamma(nullptr, 2.0), cmsBuildGamma(nullptr, 1.5),
                               cmsBuildGamma(nullptr, 2.25)};
    cmsHPROFILE lcmsRGB = cmsCreateRGBProfile(cmsD50_xyY(), &adobe, curves);
    CalRGBParams rgb{{0.9642, 1.0, 0.8249}, {0, 0, 0}, {2.0, 1.5, 2.25}, {}};
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int i = 0; i < 3; ++i) {
        auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(lcmsRGB, tags[i]));
        rgb.matrix[3 * i] = xyz->X;
        rgb.matrix[3 * i + 1] = xyz->Y;
        rgb.matrix[3 * i + 2] = xyz->Z;
    }
    const int rgbCard = hdl.addCalRGBCard(5, 3, 1, nullptr, {}, rgb, 0, nullptr, {});
    ASSERT_GE(rgbCard, 0);
    const double colours[][3] = {{1, 0, 0}, {0, 1, 0},       {0, 0, 1},       {1, 1, 1},
                                 {0, 0, 0}, {0.5, 0.5, 0.5}, {0.2, 0.7, 0.4}, {0.9, 0.1, 0.6}};
    for (const auto& c : colours) {
        double out[3];
        ASSERT_EQ(hdl.transformColor(rgbCard, c, out), 0);
        cmsCIELab want = toLab(lcmsRGB, TYPE_RGB_DBL, c);
        // Cards give Lab in the 16-bit encoding: a and b within -128..127.
        want.a = std::clamp(want.a, -128.0, 127.0);
        want.b = std::clamp(want.b, -128.0, 127.0);
        EXPECT_LT(deltaE2000(cmsCIELab{out[0], out[1], out[2]}, want), 0.5)
            << c[0] << " " << c[1] << " " << c[2];
    }
    cmsCloseProfile(lcmsRGB);
    for (cmsToneCurve* c : curves)
        cmsFreeToneCurve(c);
    EXPECT_EQ(info.count(), 0);
    // The generated files are gone.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(GenICCProfile, WrittenProfilesHoldTheirTags) {
    fptest::TempDir dir;
    Status st;
    auto gen = ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), nullptr));
    gen->writeGrayProfile(st, CalGrayParams{{0.9505, 1, 1.089}, {0.01, 0.01, 0.01}, 2.2});
    ASSERT_TRUE(st.empty());
    std::string path;
    ASSERT_TRUE(gen->takePath(path));
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.rfind("GenericGray", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".icm");
    const std::string b = fptest::readFile(path);
    EXPECT_EQ(b.substr(12, 12), "scnrGRAYXYZ ");
    const std::string ktrc = tagBytes(b, "kTRC");
    ASSERT_EQ(ktrc.size(), 14u);
    EXPECT_EQ(uint8_t(ktrc[12]), 0x02);
    EXPECT_EQ(uint8_t(ktrc[13]), 0x33);
    EXPECT_EQ(be32(b, 132 + 4), 132u + 5 * 12); // kTRC first
    EXPECT_NE(tagBytes(b, "desc").find("Generic ColorSpace Profile: Gray"), std::string::npos);
    EXPECT_NE(tagBytes(b, "cprt").find("Orvalenta V2.0.2"), std::string::npos);

    // A second profile of the same kind gets a name of its own.
    auto other = ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), nullptr));
    other->makeTempName("Gray");
    std::string otherPath;
    ASSERT_TRUE(other->takePath(otherPath));
    EXPECT_NE(otherPath, path);

    // CalRGB with a D50 white keeps its matrix rows as colorant tags.
    const CalRGBParams d50{
        {0.9642, 1, 0.8249},
        {0, 0, 0},
        {2.2, 2.2, 2.2},
        {0.6097, 0.3111, 0.0195, 0.2053, 0.6257, 0.0609, 0.1492, 0.0632, 0.7446}};
    auto rgb = ObjRef<GenICCProfile>::adopt(
        new GenICCProfile(dir.path().c_str(), (dir / "rgb.icm").c_str()));
    rgb->writeRGBProfile(st, d50);
    ASSERT_TRUE(st.empty());
    const std::string r = fptest::readFile(dir / "rgb.icm");
    EXPECT_EQ(r.substr(12, 12), "mntrRGB XYZ ");
    EXPECT_EQ(be32(tagBytes(r, "rXYZ"), 8), uint32_t(int32_t(0.6097 * 65536)));
    EXPECT_EQ(be32(tagBytes(r, "bXYZ"), 16), uint32_t(int32_t(0.7446 * 65536)));

    // Every kind passes iccdump and opens in lcms2.
    const LabParams lab{{0.9505, 1, 1.089}, {0, 0, 0}, {-100, 100, -100, 100}};
    auto labGen = ObjRef<GenICCProfile>::adopt(
        new GenICCProfile(dir.path().c_str(), (dir / "lab.icm").c_str()));
    labGen->writeLabProfile(st, lab);
    ASSERT_TRUE(st.empty());
    for (const std::string& p : {path, (dir / "rgb.icm").string(), (dir / "lab.icm").string()}) {
        SCOPED_TRACE(p);
        cmsHPROFILE h = cmsOpenProfileFromFile(p.c_str(), "r");
        EXPECT_NE(h, nullptr);
        if (h)
            cmsCloseProfile(h);
        if (fptest::haveProgram("iccdump")) {
            const auto d = fptest::runProgram({"iccdump", "-v3", p});
            EXPECT_EQ(d.exitCode, 0);
            EXPECT_EQ(d.out.find("Warning"), std::string::npos);
        }
    }

    // A write that fails leaves no file.
    Status bad;
    {
        auto failing =
            ObjRef<GenICCProfile>::adopt(new GenICCProfile("/nonexistent-folder", nullptr));
        failing->writeGrayProfile(bad, CalGrayParams{{0.9642, 1, 0.8249}, {0, 0, 0}, 1.0});
        std::string none;
        EXPECT_FALSE(failing->takePath(none));
    }
    EXPECT_FALSE(bad.empty());
    AnyInfo info;
    CMM_Hdl hdl(&info, "/nonexistent-folder");
    EXPECT_EQ(hdl.addCalGrayCard(5, 3, 1, nullptr, {},
                                 CalGrayParams{{0.9642, 1, 0.8249}, {0, 0, 0}, 1.0}, 0, nullptr,
                                 {}),
              -1);
    EXPECT_TRUE(info.hasErrors());
}

// The marker that asks for Bradford's adaptation counts only in the user's own folder of the
// temporary folder: one planted in the temporary folder itself (a file, a link to a file), or in
// a folder under the user folder's name that others may enter, leaves the Lab tables von Kries's
// (the Python model's).
TEST(GenICCProfile, AMarkerPlantedInTheTemporaryFolderChangesNothing) {
    namespace fs = std::filesystem;
    const double white[3] = {0.9505, 1.0, 1.089};
    const std::string model = (fptest::sourceDir() / "tests/color/lab_profile_model.py").string();
    const auto r = fptest::runProgram(
        {fptest::python3(), model, "0.9505", "1.0", "1.089", "0", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    ASSERT_EQ(rows.size(), 4096u);
    const std::string own = "folioprep-runtime-" + std::to_string(::getuid());
    const std::function<void(const fs::path&)> plants[] = {
        [](const fs::path& d) { fptest::writeFile(d / "cmmBFMon.cfg", ""); },
        [](const fs::path& d) {
            fptest::writeFile(d / "elsewhere.cfg", "");
            fs::create_symlink(d / "elsewhere.cfg", d / "cmmBFMon.cfg");
        },
        [&own](const fs::path& d) {
            fs::create_directory(d / own);
            ::chmod((d / own).c_str(), 0777);
            fptest::writeFile(d / own / "cmmBFMon.cfg", "");
        },
    };
    for (size_t i = 0; i < std::size(plants); ++i) {
        SCOPED_TRACE("planted " + std::to_string(i));
        fptest::TempDir dir;
        const ScopedTempDir tmp(dir.path().string());
        plants[i](dir.path());
        std::unique_ptr<CtagLut> lut(CtagLut::makeLabLut(0, 3, 3, 16, white));
        ASSERT_NE(lut, nullptr);
        lut->Retain(); // owned by the unique_ptr alone
        int off = 0;
        for (size_t n = 0; n < rows.size(); ++n)
            for (int c = 0; c < 3; ++c)
                if (int(lut->data[lut->gridAt + 3 * n + c]) != int(rows[n][c]))
                    ++off;
        EXPECT_EQ(off, 0);
    }
}

// The Lab tables against the Python model of the adaptation, von Kries and Bradford.
TEST(GenICCProfile, LabTablesMatchThePythonModel) {
    fptest::TempDir dir;
    const ScopedTempDir tmp(dir.path().string());
    const double white[3] = {0.9505, 1.0, 1.089};
    const std::string model = (fptest::sourceDir() / "tests/color/lab_profile_model.py").string();
    const std::filesystem::path marker =
        std::filesystem::path(DBG::userTempFolder()) / "cmmBFMon.cfg";
    for (int bradford = 0; bradford < 2; ++bradford) {
        if (bradford)
            fptest::writeFile(marker, "");
        for (int direction = 0; direction < 2; ++direction) {
            SCOPED_TRACE("bradford " + std::to_string(bradford) + " direction " +
                         std::to_string(direction));
            std::unique_ptr<CtagLut> lut(CtagLut::makeLabLut(direction, 3, 3, 16, white));
            ASSERT_NE(lut, nullptr);
            lut->Retain(); // owned by the unique_ptr alone
            const auto r =
                fptest::runProgram({fptest::python3(), model, "0.9505", "1.0", "1.089",
                                    std::to_string(bradford), std::to_string(direction)});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            const auto rows = fptest::numberRows(r.out);
            ASSERT_EQ(rows.size(), 4096u);
            int off = 0;
            for (size_t n = 0; n < rows.size(); ++n)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(lut->data[lut->gridAt + 3 * n + c]) - int(rows[n][c])) > 0)
                        ++off;
            EXPECT_EQ(off, 0);
            if (direction != 0 || !fptest::haveProgram("xicclu"))
                continue;
            // The written profile's A2B0, looked up by Argyll at grid nodes, gives the model.
            Status st;
            const std::string file = (dir / "lab.icm").string();
            auto gen =
                ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), file.c_str()));
            gen->writeLabProfile(
                st, LabParams{{0.9505, 1.0, 1.089}, {0, 0, 0}, {-128, 127, -128, 127}});
            ASSERT_TRUE(st.empty());
            std::string input;
            std::vector<size_t> nodes;
            for (int j : {1, 5, 9, 14})
                for (int k : {2, 8, 13})
                    for (int l : {0, 7, 15}) {
                        nodes.push_back(size_t(j * 256 + k * 16 + l));
                        input += std::to_string(j * 100.0 / 15) + " " +
                                 std::to_string(k * 17 - 128) + " " + std::to_string(l * 17 - 128) +
                                 "\n";
                    }
            fptest::writeFile(dir / "in.txt", input);
            const auto x = fptest::runProgram(
                {"/bin/sh", "-c",
                 "xicclu -v0 -ff -ir '" + file + "' < '" + (dir / "in.txt").string() + "'"});
            const auto looked = fptest::numberRows(x.out);
            ASSERT_EQ(looked.size(), nodes.size()) << x.out;
            for (size_t i = 0; i < nodes.size(); ++i) {
                const auto& want = rows[nodes[i]];
                EXPECT_NEAR(looked[i][0], want[0] * 100 / 255, 0.1) << i;
                EXPECT_NEAR(looked[i][1], want[1] - 128, 0.1) << i;
                EXPECT_NEAR(looked[i][2], want[2] - 128, 0.1) << i;
            }
        }
    }
    // The Bradford tables differ from the von Kries ones.
    std::unique_ptr<CtagLut> withBradford(CtagLut::makeLabLut(0, 3, 3, 16, white));
    withBradford->Retain();
    std::filesystem::remove(marker);
    std::unique_ptr<CtagLut> withVonKries(CtagLut::makeLabLut(0, 3, 3, 16, white));
    withVonKries->Retain();
    EXPECT_NE(withBradford->data, withVonKries->data);

    // A D50 Lab profile keeps L at its grid value x 2.55, rounded.
    std::unique_ptr<CtagLut> d50(CtagLut::makeLabLut(0, 3, 3, 16, nullptr));
    d50->Retain();
    for (int j = 0; j < 16; ++j)
        for (int kl = 0; kl < 256; ++kl)
            ASSERT_EQ(d50->data[d50->gridAt + 3 * (j * 256 + kl)], int(j * 100.0 / 15 * 2.55 + 0.5))
                << j;
}

TEST(GenICCProfile, LabCardsThroughAGeneratedProfile) {
    fptest::TempDir dir;
    AnyInfo info;
    CMM_Hdl hdl(&info, dir.path().c_str());
    const char* adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    // D50 needs no profile; D65 goes through the generated one.
    const LabParams d50{{0.9642, 1, 0.8249}, {0, 0, 0}, {-100, 100, -100, 100}};
    const LabParams d65{{0.9505, 1, 1.089}, {0, 0, 0}, {-100, 100, -100, 100}};
    const int a = hdl.addLabCard(1, 3, 1, adobe, {}, d50, 0, nullptr, {});
    const int b = hdl.addLabCard(1, 3, 1, adobe, {}, d65, 0, nullptr, {});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(hdl.card(b)->hasLabRange());
    // Lab white of either white point is device white; a neutral stays neutral.
    const double white[3] = {100, 0, 0}, gray[3] = {50, 0, 0};
    double out[3];
    for (int card : {a, b}) {
        ASSERT_EQ(hdl.transformColor(card, white, out), 0);
        for (double v : out)
            EXPECT_NEAR(v, 1, 0.02);
        ASSERT_EQ(hdl.transformColor(card, gray, out), 0);
        EXPECT_NEAR(out[0], out[1], 0.02);
        EXPECT_NEAR(out[1], out[2], 0.02);
    }
    EXPECT_EQ(info.count(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

namespace {

// XYZ (D50 relative) to CIELAB, D50 white.
cmsCIELab labOf(const double xyz[3]) {
    const cmsCIEXYZ x{xyz[0], xyz[1], xyz[2]};
    cmsCIELab l;
    cmsXYZ2Lab(cmsD50_XYZ(), &l, &x);
    return l;
}

// Primaries (rows) scaled to the white, then carried to D50 by a von Kries-type transform over
// the given cone matrix: M^-1 diag(M D50 / M W) M.
void coneAdapt(const double cone[9], const double white[3], const double primaries[9],
               double out[9]) {
    const double d50[3] = {0.9642, 1.0, 0.8249};
    double scaled[9], inv[9], rho[3], rho50[3], d[9] = {}, dm[9], c[9];
    ASSERT_TRUE(scalePrimariesToWhite(primaries, white, scaled));
    ASSERT_TRUE(invertMatrix3(cone, inv));
    multiplyMatrixVector3(cone, white, rho);
    multiplyMatrixVector3(cone, d50, rho50);
    for (int i = 0; i < 3; ++i)
        d[i * 4] = rho50[i] / rho[i];
    multiplyMatrix3(d, cone, dm);
    multiplyMatrix3(inv, dm, c);
    for (int i = 0; i < 3; ++i)
        multiplyMatrixVector3(c, scaled + 3 * i, out + 3 * i);
}

} // namespace

// A CalRGB white other than D50 reaches the profile through adaptPrimaries' own formula, while
// Ghostscript and lcms2's cmsCreateRGBProfile adapt by Bradford. Whether that is a fault or a
// difference of method: the profile's white must be the PCS white, and its primaries must lie
// where a chromatic adaptation puts them. They do: white (1, 1, 1) gives L* 100, a* b* 0 in
// transicc, and each primary lies within CIEDE2000 1.3 of the classic von Kries adaptation
// (Hunt-Pointer-Estevez cones, the cone matrix the Lab profiles adapt with too) for daylight
// whites from D55 to D75 and C, nearer than Bradford and von Kries lie to each other (up to 9
// apart on blue). The formula is kept; the rendered test's
// CalRGB D65 page is judged through this profile, with Bradford's reference as a control.
TEST(GenICCProfile, CalRGBWhiteOtherThanD50AdaptsWhiteToD50AndPrimariesByVonKries) {
    if (!fptest::haveProgram("transicc"))
        GTEST_SKIP() << "transicc missing";
    const double srgb[9] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
    const double hpe[9] = {0.40024, 0.70760, -0.08081, -0.22630, 1.16532, 0.04570, 0, 0, 0.91822};
    const double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                0.0367, 0.0389, -0.0685, 1.0296};
    // sRGB's matrix adapted to D50 by Bradford, as published (rows: red, green, blue).
    const double publishedBradford[9] = {0.4360747, 0.2225045, 0.0139322, 0.3850649, 0.7168786,
                                         0.0971045, 0.1430804, 0.0606169, 0.7141733};
    struct Case {
        const char* name;
        double white[3];
    };
    const Case cases[] = {
        {"D65", {0.9505, 1, 1.089}},
        {"C", {0.9807, 1, 1.1822}},
        {"D55", {0.9568, 1, 0.9215}},
        {"D75", {0.9497, 1, 1.2264}},
    };
    fptest::TempDir dir;
    ScopedTempDir temp(dir.path().string()); // no Bradford marker file
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalRGBParams p{{c.white[0], c.white[1], c.white[2]}, {0, 0, 0}, {2.2, 2.2, 2.2}, {}};
        std::copy(srgb, srgb + 9, p.matrix);
        const std::string path = (dir / (std::string(c.name) + ".icm")).string();
        Status st;
        auto gen =
            ObjRef<GenICCProfile>::adopt(new GenICCProfile(dir.path().c_str(), path.c_str()));
        gen->writeRGBProfile(st, p);
        ASSERT_TRUE(st.empty());

        // White and gray through lcms2's own transicc, every intent.
        for (int intent : {0, 1, 3}) {
            for (int v : {255, 128}) {
                const auto r = fptest::runProgram(
                    {"sh", "-c",
                     "printf '" + std::to_string(v) + " " + std::to_string(v) + " " +
                         std::to_string(v) + "\\n' | transicc -i '" + path + "' -o '*Lab' -t " +
                         std::to_string(intent) + " -n"});
                ASSERT_EQ(r.exitCode, 0) << r.out;
                std::istringstream in(r.out.substr(r.out.find_last_of('\n', r.out.size() - 2) + 1));
                double lab[3] = {-1, 99, 99};
                in >> lab[0] >> lab[1] >> lab[2];
                if (v == 255) {
                    EXPECT_NEAR(lab[0], 100, 0.05) << r.out;
                }
                EXPECT_NEAR(lab[1], 0, 0.05) << v << ": " << r.out;
                EXPECT_NEAR(lab[2], 0, 0.05) << v << ": " << r.out;
            }
        }

        // The colour handle's card of the space answers the same white.
        AnyInfo info;
        CMM_Hdl hdl(&info, dir.path().c_str());
        const int card = hdl.addCalRGBCard(5, 3, 1, nullptr, {}, p, 0, nullptr, {});
        ASSERT_GE(card, 0) << info.count();
        const double one[3] = {1, 1, 1};
        double white[3];
        ASSERT_EQ(hdl.transformColor(card, one, white), 0);
        EXPECT_NEAR(white[0], 100, 0.05);
        EXPECT_NEAR(white[1], 0, 0.05);
        EXPECT_NEAR(white[2], 0, 0.05);

        // The colorant tags against von Kries and Bradford.
        double ours[9], vonKries[9], brad[9];
        cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(h, nullptr);
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
        for (int i = 0; i < 3; ++i) {
            auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(h, tags[i]));
            ASSERT_NE(xyz, nullptr);
            ours[3 * i] = xyz->X;
            ours[3 * i + 1] = xyz->Y;
            ours[3 * i + 2] = xyz->Z;
        }
        cmsCloseProfile(h);
        coneAdapt(hpe, c.white, srgb, vonKries);
        coneAdapt(bradford, c.white, srgb, brad);
        if (std::string(c.name) == "D65") {
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(brad[i], publishedBradford[i], 2e-3) << i;
        }
        const char* names[3] = {"red", "green", "blue"};
        for (int i = 0; i < 3; ++i) {
            const cmsCIELab o = labOf(ours + 3 * i), k = labOf(vonKries + 3 * i),
                            b = labOf(brad + 3 * i);
            const double toVonKries = deltaE2000(o, k), toBradford = deltaE2000(o, b),
                         methods = deltaE2000(k, b);
            std::printf("white %s, %s: CIEDE2000 to von Kries %.2f, to Bradford %.2f (von Kries "
                        "to Bradford %.2f)\n",
                        c.name, names[i], toVonKries, toBradford, methods);
            // Nearer von Kries than the two classic adaptations lie to each other.
            EXPECT_LT(toVonKries, 1.5) << names[i];
            EXPECT_LT(toVonKries, methods) << names[i];
        }
    }
}
