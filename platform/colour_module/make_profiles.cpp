// Build-time generator of the profiles the colour module, the shipped sets and the tests use: the
// source profiles of the default set (sRGB, and a press gray with 15 % dot gain), the paper
// container profiles (paper white and tone curve of gloss, matte and uncoated stock) and six- and
// seven-colour test profiles with colorant tables, whose way back (Lab to inks) inverts their
// way forward. All are ICC version 2, made with lcms2.
//
// Usage: fp_make_profiles OUTPUT_FOLDER

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool save(cmsHPROFILE h, const std::string& path) {
    bool ok = cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    if (!ok)
        fprintf(stderr, "fp_make_profiles: cannot write %s\n", path.c_str());
    return ok;
}

void describe(cmsHPROFILE h, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
    cmsMLUsetASCII(mlu, "en", "US", "No copyright, use freely");
    cmsWriteTag(h, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
}

cmsCIEXYZ labToXYZ(double L, double a, double b) {
    cmsCIELab lab{L, a, b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    return xyz;
}

// A gray output profile whose media white is the paper and whose tone curve is the paper's
// dot gain (device value 0 full ink, 1 paper).
bool container(const std::string& folder, const char* name, const char* text, double L, double a,
               double b, double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    if (!h)
        return false;
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    describe(h, text);
    cmsCIEXYZ white = labToXYZ(L, a, b);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, &white);
    return save(h, folder + "/" + name);
}

// sRGB as IEC 61966-2-1 defines it (lcms2's own model of it).
bool standardRGB(const std::string& folder, const char* name) {
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    if (!h)
        return false;
    cmsSetProfileVersion(h, 2.1);
    describe(h, "sRGB IEC61966-2.1");
    return save(h, folder + "/" + name);
}

// The gray of a press: device value 0 full ink, 1 paper; a tone of coverage a prints as
// a + 4 g a (1 - a), so the 50 % tone gains the dot gain g (15 %) and prints at 65 %.
bool pressGray(const std::string& folder, const char* name, const char* text, double gain) {
    constexpr int kPoints = 1024;
    std::vector<float> y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double a = 1 - double(i) / (kPoints - 1);
        y[size_t(i)] = float(1 - std::min(1.0, a + 4 * gain * a * (1 - a)));
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurveFloat(nullptr, kPoints, y.data());
    cmsHPROFILE h = curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : nullptr;
    cmsFreeToneCurve(curve);
    if (!h)
        return false;
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    describe(h, text);
    return save(h, folder + "/" + name);
}

struct Colorant {
    const char* name;
    double lab[3];
};

const Colorant kColorants[] = {
    {"Cyan", {55, -37, -50}}, {"Magenta", {48, 74, -3}}, {"Yellow", {89, -5, 93}},
    {"Black", {16, 0, 0}},    {"Orange", {65, 52, 70}},  {"Green", {58, -65, 25}},
    {"Blue", {30, 25, -60}},
};

struct Model {
    int n;
    const cmsPipeline* forward; // the profile's own ink-to-Lab table, once sampled
};

// Subtractive mix: per XYZ channel the colorants multiply the paper's reflectance.
cmsCIELab mixLab(int n, const double t[]) {
    const cmsCIEXYZ* w = cmsD50_XYZ();
    double r[3] = {1, 1, 1};
    for (int i = 0; i < n; ++i) {
        const cmsCIEXYZ c =
            labToXYZ(kColorants[i].lab[0], kColorants[i].lab[1], kColorants[i].lab[2]);
        const double ratio[3] = {c.X / w->X, c.Y / w->Y, c.Z / w->Z};
        const double v = std::min(1.0, std::max(0.0, t[i]));
        for (int k = 0; k < 3; ++k)
            r[k] *= 1 - v * (1 - ratio[k]);
    }
    cmsCIEXYZ xyz{r[0] * w->X, r[1] * w->Y, r[2] * w->Z};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

int sampleForward(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const int n = static_cast<Model*>(cargo)->n;
    double t[7];
    for (int i = 0; i < n; ++i)
        t[i] = in[i] / 65535.0;
    cmsCIELab lab = mixLab(n, t);
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

// Lab of a mix as the profile's sampled table gives it (the table interpolates between its grid
// points, and the way back must invert what the profile says, not the mix formula).
cmsCIELab tableLab(const Model& model, const double t[]) {
    float in[7], out[3];
    for (int i = 0; i < model.n; ++i)
        in[i] = static_cast<float>(std::min(1.0, std::max(0.0, t[i])));
    cmsPipelineEvalFloat(in, out, model.forward);
    // Version 2 Lab encoding: L 0..100 on 0..0xFF00, a and b -128..127 on 0..0xFF00.
    return cmsCIELab{out[0] * 65535.0 / 65280.0 * 100, out[1] * 65535.0 / 256 - 128,
                     out[2] * 65535.0 / 256 - 128};
}

// A plain CMYK separation (CMY from a rough RGB, black by under-colour removal): the start of
// the search below.
void roughSeparation(const cmsCIELab& lab, double values[7]) {
    const double l = lab.L / 100;
    double rgb[3] = {l + lab.a / 300 + lab.b / 600, l - lab.a / 400 + lab.b / 500, l - lab.b / 250};
    double cmy[3];
    for (int k = 0; k < 3; ++k)
        cmy[k] = std::min(1.0, std::max(0.0, 1 - rgb[k]));
    const double k = std::min(cmy[0], std::min(cmy[1], cmy[2])) * 0.8;
    const double v[7] = {cmy[0] - k, cmy[1] - k, cmy[2] - k, k, 0, 0, 0};
    std::copy(v, v + 7, values);
}

// What the search minimises: the squared Lab distance of the mix to the target, plus a small
// weight on the squared ink amounts so that of the many mixes giving one colour a lean one is
// taken and neighbouring grid points get neighbouring mixes (the table interpolates them).
const double kInkWeight = 0.02;

double separationCost(const Model& model, const double t[], const cmsCIELab& target) {
    const int n = model.n;
    const cmsCIELab m = tableLab(model, t);
    double cost = (m.L - target.L) * (m.L - target.L) + (m.a - target.a) * (m.a - target.a) +
                  (m.b - target.b) * (m.b - target.b);
    for (int i = 0; i < n; ++i)
        cost += kInkWeight * t[i] * t[i];
    return cost;
}

// Damped Gauss-Newton on the inks, kept inside 0..1: the mix whose colour comes nearest the
// target (out-of-gamut targets get the nearest colour the inks can make).
double refineSeparation(const Model& model, double t[], const cmsCIELab& target) {
    const int n = model.n;
    double cost = separationCost(model, t, target);
    double damping = 1e-3;
    for (int iteration = 0; iteration < 200 && damping < 1e8; ++iteration) {
        // Residuals: the three Lab differences and one per ink for the weight.
        const cmsCIELab m = tableLab(model, t);
        const double r0[3] = {m.L - target.L, m.a - target.a, m.b - target.b};
        double jac[3][7] = {};
        // The table works in 16-bit steps: a difference step of many of them.
        const double h = 1e-3;
        for (int i = 0; i < n; ++i) {
            double u[7];
            std::copy(t, t + n, u);
            const double step = u[i] + h > 1 ? -h : h;
            u[i] += step;
            const cmsCIELab d = tableLab(model, u);
            jac[0][i] = (d.L - m.L) / step;
            jac[1][i] = (d.a - m.a) / step;
            jac[2][i] = (d.b - m.b) / step;
        }
        double a[7][8] = {};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k < 3; ++k)
                    a[i][j] += jac[k][i] * jac[k][j];
            }
            a[i][i] += kInkWeight + damping;
            double g = kInkWeight * t[i];
            for (int k = 0; k < 3; ++k)
                g += jac[k][i] * r0[k];
            a[i][n] = -g;
        }
        // Gaussian elimination with partial pivoting on the small normal system.
        for (int c = 0; c < n; ++c) {
            int pivot = c;
            for (int r = c + 1; r < n; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            for (int k = 0; k <= n; ++k)
                std::swap(a[c][k], a[pivot][k]);
            for (int r = c + 1; r < n; ++r) {
                const double f = a[r][c] / a[c][c];
                for (int k = c; k <= n; ++k)
                    a[r][k] -= f * a[c][k];
            }
        }
        double delta[7];
        for (int r = n - 1; r >= 0; --r) {
            double v = a[r][n];
            for (int k = r + 1; k < n; ++k)
                v -= a[r][k] * delta[k];
            delta[r] = v / a[r][r];
        }
        double next[7];
        for (int i = 0; i < n; ++i)
            next[i] = std::min(1.0, std::max(0.0, t[i] + delta[i]));
        const double nextCost = separationCost(model, next, target);
        if (nextCost < cost) {
            const bool settled = cost - nextCost < 1e-8;
            std::copy(next, next + n, t);
            cost = nextCost;
            damping = std::max(damping / 4, 1e-9);
            if (settled)
                break;
        } else {
            damping *= 8;
        }
    }
    return cost;
}

// The way back is the forward mix inverted: per grid point the leanest mix of all inks that
// gives the colour, so that a colour converted to inks and back lands where it started.
int sampleBackward(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const Model& model = *static_cast<Model*>(cargo);
    const int n = model.n;
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, in);
    double best[7] = {};
    double bestCost = -1;
    double rough[7];
    roughSeparation(lab, rough);
    const double none[7] = {0, 0, 0, 0, 0, 0, 0};
    for (const double* start : {static_cast<const double*>(rough), none}) {
        double t[7];
        std::copy(start, start + 7, t);
        const double cost = refineSeparation(model, t, lab);
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            std::copy(t, t + 7, best);
        }
    }
    for (int i = 0; i < n; ++i)
        out[i] = cmsUInt16Number(std::lround(std::min(1.0, std::max(0.0, best[i])) * 65535));
    return TRUE;
}

bool multiColour(const std::string& folder, const char* name, const char* text, int n,
                 cmsColorSpaceSignature space) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, space);
    cmsSetPCS(h, cmsSigLabData);
    describe(h, text);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    Model model{n, nullptr};
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, n, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, n == 6 ? 6 : 5, n, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleForward, &model, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    model.forward = a2b;
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, n);
    cmsStage* back = cmsStageAllocCLut16bit(nullptr, 17, 3, n, nullptr);
    cmsStageSampleCLut16bit(back, sampleBackward, &model, 0);
    cmsPipelineInsertStage(b2a, cmsAT_END, back);
    bool ok = cmsWriteTag(h, cmsSigAToB0Tag, a2b) && cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsNAMEDCOLORLIST* list = cmsAllocNamedColorList(nullptr, n, 0, "", "");
    for (int i = 0; i < n; ++i) {
        cmsUInt16Number pcs[3];
        cmsCIELab lab{kColorants[i].lab[0], kColorants[i].lab[1], kColorants[i].lab[2]};
        cmsFloat2LabEncodedV2(pcs, &lab);
        cmsAppendNamedColor(list, kColorants[i].name, pcs, nullptr);
    }
    ok = ok && cmsWriteTag(h, cmsSigColorantTableTag, list);
    cmsFreeNamedColorList(list);
    if (!ok) {
        cmsCloseProfile(h);
        return false;
    }
    return save(h, folder + "/" + name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fp_make_profiles OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok =
        standardRGB(folder, "sRGB.icc") &&
        pressGray(folder, "Gray_DotGain15.icc", "Gray, dot gain 15 %", 0.15) &&
        container(folder, "container_Glatt.icc", "Paper container: gloss coated", 95, 0, -2, 1.7) &&
        container(folder, "container_Matt.icc", "Paper container: matte coated", 94, 0.5, -1,
                  1.9) &&
        container(folder, "container_Natur.icc", "Paper container: uncoated", 92, 0, 3.5, 2.3) &&
        multiColour(folder, "test_6CLR.icc", "Test 6CLR Profile", 6, cmsSig6colorData) &&
        multiColour(folder, "test_MCH6.icc", "Test Hexachrome MCH6", 6, cmsSigMCH6Data) &&
        multiColour(folder, "test_7CLR.icc", "Test 7CLR Profile", 7, cmsSig7colorData) &&
        multiColour(folder, "Multicolor6.icc", "Multicolour CMYK Orange Green", 6,
                    cmsSig6colorData) &&
        multiColour(folder, "Multicolor7.icc", "Multicolour CMYK Orange Green Violet", 7,
                    cmsSig7colorData);
    return ok ? 0 : 1;
}
