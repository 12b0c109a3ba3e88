#include "color/gen_icc_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/file_path.h"
#include "base/file_stream.h"
#include "base/status.h"
#include "color/icc_profile.h"
#include "infra/dbg_loggers.h"

namespace {

const double kD50White[3] = {0.9642, 1.0, 0.8249};

// Hunt-Pointer-Estevez (von Kries) and Bradford cone matrices.
const double kVonKries[9] = {0.40024, 0.7076, -0.08081, -0.2263, 1.16532, 0.0457, 0, 0, 0.91822};
const double kBradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                             0.0367, 0.0389, -0.0685, 1.0296};

bool nearD50(const double w[3]) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(w[i] - kD50White[i]) >= 1e-4)
            return false;
    return true;
}

// u8Fixed8: the integer part in the high byte, the truncated fraction x 256 in the low one.
uint16_t gammaWord(double gamma) {
    const double g = std::clamp(gamma, 0.0, 255.99);
    const int whole = int(g);
    return uint16_t(whole << 8 | int((g - whole) * 256));
}

void addTexts(ICCProfile& profile, const char* kind) {
    const std::string copyright = std::string(GenICCProfile::kCreator) + ", " +
                                  GenICCProfile::kApplication + " " + GenICCProfile::kVersion;
    profile.addTag(iccSignature("cprt"), new CtagText(copyright.c_str()), 0);
    profile.addTag(iccSignature("desc"),
                   new CtagDesc((std::string(GenICCProfile::kDescriptionPrefix) + kind).c_str()),
                   0);
}

void addPoints(ICCProfile& profile, const double white[3], const double black[3]) {
    profile.addTag(iccSignature("wtpt"), new CtagxyzArray(white[0], white[1], white[2]), 0);
    profile.addTag(iccSignature("bkpt"), new CtagxyzArray(black[0], black[1], black[2]), 0);
}

} // namespace

// ---- matrices

double cofactor3(const double m[9], int row, int col) {
    int r[2], c[2];
    for (int i = 0, k = 0; i < 3; ++i)
        if (i != row)
            r[k++] = i;
    for (int i = 0, k = 0; i < 3; ++i)
        if (i != col)
            c[k++] = i;
    const double minor =
        m[r[0] * 3 + c[0]] * m[r[1] * 3 + c[1]] - m[r[0] * 3 + c[1]] * m[r[1] * 3 + c[0]];
    return (row + col) % 2 ? -minor : minor;
}

double determinant3(const double m[9]) {
    return m[0] * cofactor3(m, 0, 0) + m[1] * cofactor3(m, 0, 1) + m[2] * cofactor3(m, 0, 2);
}

bool invertMatrix3(const double m[9], double out[9]) {
    const double det = determinant3(m);
    if (std::fabs(det) < 1e-5)
        return false;
    double inv[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv[r * 3 + c] = cofactor3(m, c, r) / det;
    copyMatrix3(inv, out);
    return true;
}

void multiplyMatrix3(const double left[9], const double right[9], double out[9]) {
    double p[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[r * 3 + c] = left[r * 3] * right[c] + left[r * 3 + 1] * right[3 + c] +
                           left[r * 3 + 2] * right[6 + c];
    copyMatrix3(p, out);
}

void transposeMatrix3(const double m[9], double out[9]) {
    double t[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[c * 3 + r] = m[r * 3 + c];
    copyMatrix3(t, out);
}

void multiplyMatrixVector3(const double m[9], const double v[3], double out[3]) {
    double p[3];
    for (int r = 0; r < 3; ++r)
        p[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
    std::copy(p, p + 3, out);
}

void copyMatrix3(const double m[9], double out[9]) {
    std::memmove(out, m, 9 * sizeof(double));
}

bool scalePrimariesToWhite(const double primaries[9], const double white[3], double out[9]) {
    // Columns of P are the primaries: P = transpose of the row layout.
    double p[9], inv[9], s[3];
    transposeMatrix3(primaries, p);
    if (!invertMatrix3(p, inv))
        return false;
    multiplyMatrixVector3(inv, white, s);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            out[i * 3 + k] = primaries[i * 3 + k] * s[i];
    return true;
}

bool makeAdaptationMatrix(const double white[3], double out[9], Adaptation direction) {
    // The marker is looked for in the user's own folder of the temp folder: one anybody
    // planted in the temp folder itself would change the tables every user's runs make.
    const std::string folder = DBG::userTempFolder();
    const std::string marker = folder + "/cmmBFMon.cfg";
    const double* m =
        !folder.empty() && access(marker.c_str(), F_OK) == 0 ? kBradford : kVonKries;
    double inv[9];
    if (!invertMatrix3(m, inv))
        return false;
    double rho[3], rhoD50[3];
    multiplyMatrixVector3(m, white, rho);
    multiplyMatrixVector3(m, kD50White, rhoD50);
    double d[9] = {};
    for (int i = 0; i < 3; ++i) {
        if (rho[i] == 0 || rhoD50[i] == 0)
            return false;
        d[i * 4] = direction == Adaptation::ToD50 ? rhoD50[i] / rho[i] : rho[i] / rhoD50[i];
    }
    double dm[9];
    multiplyMatrix3(d, m, dm);
    multiplyMatrix3(inv, dm, out);
    return true;
}

void adaptPrimaries(const double primaries[9], double out[9], const CalRGBParams& p) {
    double scaled[9];
    if (!scalePrimariesToWhite(primaries, p.white, scaled))
        copyMatrix3(primaries, scaled);
    const double* w = p.white;
    const double sum = w[0] + w[1] + w[2];
    const double x = w[0] / sum, y = w[1] / sum;
    const double h = y / (0.101 - 0.561 * x + 1.258 * y);
    const double k = y / (1 - x - y);
    const double a[9] = {
        1.0012184242832765, -0.003599590860083627, 0.04634725966186391, 0, 1, 0, 0, 0,
        1.2122715192826568};
    double ainv[9];
    invertMatrix3(a, ainv);
    for (int i = 0; i < 3; ++i) {
        const double X = scaled[i * 3], Y = scaled[i * 3 + 1], Z = scaled[i * 3 + 2];
        const double v[3] = {(1 - h) * 2.9543 * Y + h * X + (k - h) * 0.2196 * Z, Y, k * Z};
        multiplyMatrixVector3(ainv, v, out + i * 3);
    }
}

// ---- the Lab lookup tables

CtagLut* CtagLut::makeLabLut(int direction, int inputs, int outputs, int grid,
                             const double* whitePoint) {
    if (inputs < 1 || inputs > 8 || outputs < 1 || outputs > 15 || grid < 2 || grid > 255)
        return nullptr;
    uint64_t points = 1;
    for (int i = 0; i < inputs; ++i)
        points *= uint64_t(grid);
    const uint64_t size = uint64_t(outputs) * (points + 256) + uint64_t(inputs) * 256;
    if (size > (64u << 20))
        return nullptr;
    auto* lut = new CtagLut();
    lut->type = int32_t(iccSignature("mft1"));
    lut->setDataSize(uint32_t(size));
    lut->inputChannels = uint8_t(inputs);
    lut->outputChannels = uint8_t(outputs);
    lut->gridPoints = uint8_t(grid);
    lut->tablePoints = uint32_t(points);
    lut->inputEntries = lut->outputEntries = 256;
    lut->matrix[0] = lut->matrix[4] = lut->matrix[8] = 0x10000;
    lut->gridAt = uint32_t(inputs) * 256;
    lut->outputTablesAt = lut->gridAt + uint32_t(outputs * points);
    uint8_t* d = lut->data.data();
    for (int c = 0; c < inputs; ++c)
        for (int i = 0; i < 256; ++i)
            d[c * 256 + i] = uint8_t(i);
    for (int c = 0; c < outputs; ++c)
        for (int i = 0; i < 256; ++i)
            d[lut->outputTablesAt + c * 256 + i] = uint8_t(i);

    const double* w = whitePoint ? whitePoint : kD50White;
    double adapt[9];
    const bool haveMatrix =
        whitePoint &&
        makeAdaptationMatrix(w, adapt, direction == 0 ? Adaptation::ToD50 : Adaptation::FromD50);
    auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : (t - 4.0 / 29) / 7.787; };
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 4.0 / 29; };
    auto byte = [](double v) {
        const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
        return uint8_t(std::clamp(r, 0.0, 255.0));
    };
    // Three-input grids of Lab values (more inputs take the first three as L, a, b).
    uint8_t* g = d + lut->gridAt;
    for (uint64_t n = 0; n < points; ++n) {
        int idx[8] = {};
        uint64_t rest = n;
        for (int i = inputs - 1; i >= 0; --i) {
            idx[i] = int(rest % uint64_t(grid));
            rest /= uint64_t(grid);
        }
        const double L = idx[0] * 100.0 / (grid - 1);
        const double a = (inputs > 1 ? idx[1] : 0) * 255.0 / (grid - 1) - 128;
        const double b = (inputs > 2 ? idx[2] : 0) * 255.0 / (grid - 1) - 128;
        const double fy = std::clamp((L + 16) / 116, 0.0, 2.0);
        const double fx = std::clamp((L + 16) / 116 + a / 500, 0.0, 2.0);
        const double fz = std::clamp((L + 16) / 116 - b / 200, 0.0, 2.0);
        double xyz[3], rel[3];
        if (direction == 1) {
            xyz[0] = kD50White[0] * finv(fx);
            xyz[1] = finv(fy);
            xyz[2] = kD50White[2] * finv(fz);
            if (haveMatrix) {
                multiplyMatrixVector3(adapt, xyz, xyz);
            } else {
                xyz[0] *= w[0] / kD50White[0];
                xyz[1] *= w[1];
                xyz[2] *= w[2] / kD50White[2];
            }
            for (int i = 0; i < 3; ++i)
                rel[i] = xyz[i] / w[i];
        } else {
            xyz[0] = w[0] * finv(fx);
            xyz[1] = w[1] * finv(fy);
            xyz[2] = w[2] * finv(fz);
            if (haveMatrix) {
                multiplyMatrixVector3(adapt, xyz, xyz);
            } else {
                xyz[0] *= kD50White[0] / w[0];
                xyz[1] /= w[1];
                xyz[2] *= kD50White[2] / w[2];
            }
            for (int i = 0; i < 3; ++i)
                rel[i] = xyz[i] / kD50White[i];
        }
        const double gx = f(rel[0]), gy = f(rel[1]), gz = f(rel[2]);
        const double out[3] = {(116 * gy - 16) * 2.55, 500 * (gx - gy) + 128,
                               200 * (gy - gz) + 128};
        for (int c = 0; c < outputs; ++c)
            g[n * uint64_t(outputs) + uint64_t(c)] = byte(c < 3 ? out[c] : 0);
    }
    // The darkest and lightest L layers take a and b of their neighbour layer.
    if (outputs >= 3 && grid > 2) {
        const uint64_t layer = points / uint64_t(grid);
        for (uint64_t n = 0; n < layer; ++n)
            for (int c = 1; c < 3; ++c) {
                g[n * uint64_t(outputs) + uint64_t(c)] =
                    g[(layer + n) * uint64_t(outputs) + uint64_t(c)];
                g[((grid - 1) * layer + n) * uint64_t(outputs) + uint64_t(c)] =
                    g[((grid - 2) * layer + n) * uint64_t(outputs) + uint64_t(c)];
            }
    }
    return lut;
}

// ---- GenICCProfile

GenICCProfile::GenICCProfile(const char* folder, const char* path)
    : folder_(folder ? folder : ""), path_(path ? path : "") {}

GenICCProfile::~GenICCProfile() {
    if (failed_ && !path_.empty())
        unlink(path_.c_str());
}

void GenICCProfile::makeTempName(const char* kind) {
    std::string folder = folder_.empty() ? getTempDir() : folder_;
    if (folder.back() != '/')
        folder += '/';
    std::string name = folder + "Generic" + (kind ? kind : "") + "XXXXXX.icm";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        path_.clear();
        return;
    }
    close(fd);
    path_ = name;
}

bool GenICCProfile::takePath(std::string& out) const {
    if (path_.empty())
        return false;
    out = path_;
    return true;
}

void GenICCProfile::writeWith(Status& st, const char* kind, uint32_t deviceClass,
                              uint32_t colorSpace, uint32_t pcs,
                              const std::function<void(ICCProfile&)>& addTags) {
    if (path_.empty())
        makeTempName(kind);
    if (path_.empty()) {
        st.set(5, 53);
        st.setText(kStFile, (folder_ + "/Generic" + kind + ".icm").c_str());
        return;
    }
    FileStream stream(st, path_.c_str(), kFomWb);
    if (!st.empty()) {
        failed_ = true;
        return;
    }
    ICCProfile profile;
    addTags(profile);
    profile.setHeader(deviceClass, colorSpace, pcs, 0);
    profile.write(st, stream);
    if (!st.empty())
        failed_ = true;
}

void GenICCProfile::writeGrayProfile(Status& st, const CalGrayParams& p) {
    writeWith(st, "Gray", iccSignature("scnr"), iccSignature("GRAY"), iccSignature("XYZ "),
              [&p](ICCProfile& profile) {
                  const uint16_t g = gammaWord(p.gamma);
                  profile.addTag(iccSignature("kTRC"), new CtagCurve(1, &g), 0);
                  addTexts(profile, "Gray");
                  addPoints(profile, p.white, p.black);
              });
}

void GenICCProfile::writeRGBProfile(Status& st, const CalRGBParams& p) {
    writeWith(st, "RGB", iccSignature("mntr"), iccSignature("RGB "), iccSignature("XYZ "),
              [&p](ICCProfile& profile) {
                  addTexts(profile, "RGB");
                  addPoints(profile, p.white, p.black);
                  const uint32_t trc[3] = {iccSignature("rTRC"), iccSignature("gTRC"),
                                           iccSignature("bTRC")};
                  for (int i = 0; i < 3; ++i) {
                      const uint16_t g = gammaWord(p.gamma[i]);
                      profile.addTag(trc[i], new CtagCurve(1, &g), 0);
                  }
                  double primaries[9];
                  if (nearD50(p.white))
                      copyMatrix3(p.matrix, primaries);
                  else
                      adaptPrimaries(p.matrix, primaries, p);
                  const uint32_t xyz[3] = {iccSignature("rXYZ"), iccSignature("gXYZ"),
                                           iccSignature("bXYZ")};
                  for (int i = 0; i < 3; ++i)
                      profile.addTag(xyz[i],
                                     new CtagxyzArray(primaries[i * 3], primaries[i * 3 + 1],
                                                      primaries[i * 3 + 2]),
                                     0);
              });
}

void GenICCProfile::writeLabProfile(Status& st, const LabParams& p) {
    writeWith(st, "Lab", iccSignature("spac"), iccSignature("Lab "), iccSignature("Lab "),
              [&p](ICCProfile& profile) {
                  addTexts(profile, "Lab");
                  addPoints(profile, p.white, p.black);
                  const double* w = nearD50(p.white) ? nullptr : p.white;
                  profile.addTag(iccSignature("A2B0"), CtagLut::makeLabLut(0, 3, 3, 16, w), 0);
                  profile.addTag(iccSignature("B2A0"), CtagLut::makeLabLut(1, 3, 3, 16, w), 0);
              });
}
