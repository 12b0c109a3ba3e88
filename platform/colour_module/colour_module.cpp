#include "colour_module/colour_module.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// lcms2 reports through a process-wide handler; the module answers through its results.
void silence(cmsContext, cmsUInt32Number, const char*) {}

void installErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(silence); });
}

struct ProfileHandle {
    cmsHPROFILE h = nullptr;
    ProfileHandle() = default;
    explicit ProfileHandle(cmsHPROFILE p) : h(p) {}
    ProfileHandle(ProfileHandle&& o) noexcept : h(o.h) { o.h = nullptr; }
    ProfileHandle& operator=(ProfileHandle&& o) noexcept {
        std::swap(h, o.h);
        return *this;
    }
    ~ProfileHandle() {
        if (h)
            cmsCloseProfile(h);
    }
};

bool readFile(const char* path, std::vector<uint8_t>& out) {
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

// One end of a transform: profile bytes, or the Lab (v4) space.
struct End {
    std::vector<uint8_t> bytes; // empty: Lab
};

} // namespace

int32_t cmmCheckProfile(CmmProfileBytes profile) {
    if (!profile.data || profile.size < 132)
        return kCmmErrProfile;
    const uint32_t size = iccBE32(profile.data);
    if (size < 132 || size > profile.size)
        return kCmmErrProfile;
    if (memcmp(profile.data + 36, "acsp", 4) != 0)
        return kCmmErrProfile;
    const uint32_t count = iccBE32(profile.data + 128);
    if (count > (size - 132) / 12)
        return kCmmErrProfile;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = profile.data + 132 + 12 * i;
        const uint32_t offset = iccBE32(entry + 4), length = iccBE32(entry + 8);
        if (offset < 132 || offset > size || length > size - offset || length < 8)
            return kCmmErrProfile;
    }
    return kCmmOk;
}

// The paper model of a DeviceN transform: each tint runs from its paper's white to its
// colorant's Lab along the paper's tone curve (coverage = 1 - curve(1 - tint), the container
// profile's gray curve with 0 full ink and 1 paper). Per XYZ channel, relative to the paper:
// colorants without opacity mix subtractively (the reflectance is multiplied by
// 1 - coverage x (1 - colorant / paper)); colorants with an opacity o cover what lies below by
// coverage x o (0: a transparent colorant adds nothing, 1: opaque). The result is the first
// colorant's paper white times the reflectance, as Lab relative to D50.
struct PaperModel {
    static constexpr int kCurveSamples = 4096;
    struct Colorant {
        std::string name; // as the record held it, at most 32 bytes
        double lab[3];
        double ratio[3];
        double opacity; // negative: not given
        std::vector<float> curve;
    };
    double paper[3] = {0.9642, 1.0, 0.8249};
    std::vector<Colorant> colorants;

    static double along(const std::vector<float>& curve, double x) {
        const double at = std::clamp(x, 0.0, 1.0) * (kCurveSamples - 1);
        const int i = std::min(int(at), kCurveSamples - 2);
        const double f = at - i;
        return curve[i] * (1 - f) + curve[i + 1] * f;
    }

    void toLab(const double* tints, cmsCIELab* lab) const {
        double r[3] = {1, 1, 1};
        for (size_t i = 0; i < colorants.size(); ++i) {
            const Colorant& c = colorants[i];
            const double t = std::clamp(tints[i], 0.0, 1.0);
            const double coverage = std::clamp(1 - along(c.curve, 1 - t), 0.0, 1.0);
            for (int k = 0; k < 3; ++k) {
                if (c.opacity < 0) {
                    r[k] *= 1 - coverage * (1 - c.ratio[k]);
                } else {
                    const double s = coverage * std::min(c.opacity, 1.0);
                    r[k] = (1 - s) * r[k] + s * c.ratio[k];
                }
            }
        }
        const cmsCIEXYZ xyz{r[0] * paper[0], r[1] * paper[1], r[2] * paper[2]};
        cmsXYZ2Lab(cmsD50_XYZ(), lab, &xyz);
    }
};

namespace {

// What the keep-black and pure-ink bits of a flag word ask of each colour, after the transform.
struct PixelRules {
    // Black keeping between CMYK ends (see the header): 0 none, 1 black plane, 2 black ink only,
    // 3 black plane with K-only colours keeping their K as it stands.
    int black = 0;
    // Pure inks kept pure between ends of one device space: 0 off, 1 primaries, 2 primaries
    // and secondaries.
    int pureInks = 0;
    // Both ends CMYK: primaries and secondaries are counted over C, M and Y; a K-only colour is
    // the keep-black mode's.
    bool cmyk = false;

    bool exactK() const { return cmyk && black == 3; }
    bool any() const { return pureInks > 0 || exactK(); }

    // Smooth pure inks: a colour whose further inks are all below this share of full blends
    // from the pure answer (at none) into the transform's (at this share).
    static constexpr double kSmoothUpTo = 0.1;
    bool smooth = false;

    template <class T>
    void apply(const T* in, T* out, int channels) const {
        const int inks = cmyk ? 3 : std::min(channels, 16);
        int inked = 0;
        for (int c = 0; c < inks; ++c)
            inked += in[c] != 0;
        if (cmyk && inked == 0) {
            if (exactK()) {
                out[0] = out[1] = out[2] = 0;
                out[3] = in[3];
            }
            return;
        }
        if (pureInks == 0 || inked == 0)
            return;
        // The strongest inks (up to pureInks) are the colour's own; the others are further ones.
        int order[16];
        for (int c = 0; c < inks; ++c)
            order[c] = c;
        std::stable_sort(order, order + inks, [in](int a, int b) { return in[a] > in[b]; });
        const int own = std::min(pureInks, inked);
        const double full = double(std::numeric_limits<T>::max());
        const double further = own < inks ? in[order[own]] / full : 0;
        double weight;
        if (further == 0)
            weight = 0;
        else if (smooth && further < kSmoothUpTo)
            weight = further / kSmoothUpTo;
        else
            return;
        auto scale = [weight](T v) { return T(v * weight + 0.5); };
        for (int j = own; j < inks; ++j)
            out[order[j]] = scale(out[order[j]]);
        if (cmyk && in[3] == 0)
            out[3] = scale(out[3]);
    }
};

// The keep-black mode of a flag word: the option marker 0x20 with 0x20000000 (1) and
// 0x10000000 (2).
int blackModeOf(uint32_t flags) {
    if (!(flags & 0x20))
        return 0;
    return ((flags & 0x20000000) ? 1 : 0) | ((flags & 0x10000000) ? 2 : 0);
}

} // namespace

struct CmmTransform::State {
    std::vector<End> chain;
    // DeviceN: the tints become Lab through the paper model; the chain then runs from Lab.
    std::shared_ptr<const PaperModel> paper;
    PixelRules rules;
    uint8_t intentByte = 1;
    uint32_t flags = 0;
    int in = 0;
    int out = 0;
    bool inLab = false;
    bool outLab = false;
    // A derived (fast) transform: lcms2 may replace the chain of buffers by a precalculated
    // table; single colours keep the exact chain (exact16).
    bool precalculated = false;
    cmsHTRANSFORM t16 = nullptr;
    cmsHTRANSFORM t8 = nullptr;
    cmsHTRANSFORM exact16 = nullptr;

    ~State() {
        for (cmsHTRANSFORM t : {t16, t8, exact16})
            if (t)
                cmsDeleteTransform(t);
    }

    // Builds the transform for a sample size (a table where allowed); the result code.
    int32_t build(int bytes, cmsHTRANSFORM& slot, bool table = true);
};

namespace {

cmsUInt32Number format(bool lab, int channels, int bytes) {
    return COLORSPACE_SH(lab ? PT_Lab : PT_ANY) | CHANNELS_SH(channels) | BYTES_SH(bytes);
}

void intentOf(uint8_t byte, int black, cmsUInt32Number& intent, cmsBool& bpc) {
    bpc = FALSE;
    switch (byte) {
    case 0:
        intent = INTENT_PERCEPTUAL;
        break;
    case 2:
        intent = INTENT_SATURATION;
        break;
    case 3:
        intent = INTENT_ABSOLUTE_COLORIMETRIC;
        break;
    case 4:
        intent = INTENT_PERCEPTUAL;
        bpc = TRUE;
        break;
    case 5:
        intent = INTENT_RELATIVE_COLORIMETRIC;
        bpc = TRUE;
        break;
    case 6:
        intent = INTENT_SATURATION;
        bpc = TRUE;
        break;
    default:
        intent = INTENT_RELATIVE_COLORIMETRIC;
        break;
    }
    // Absolute colorimetric reproduces the source's colour, paper included: no black keeping.
    if (black != 0 && intent != INTENT_ABSOLUTE_COLORIMETRIC) {
        const bool plane = black != 2;
        if (intent == INTENT_PERCEPTUAL)
            intent = plane ? INTENT_PRESERVE_K_PLANE_PERCEPTUAL : INTENT_PRESERVE_K_ONLY_PERCEPTUAL;
        else if (intent == INTENT_SATURATION)
            intent = plane ? INTENT_PRESERVE_K_PLANE_SATURATION : INTENT_PRESERVE_K_ONLY_SATURATION;
        else
            intent = plane ? INTENT_PRESERVE_K_PLANE_RELATIVE_COLORIMETRIC
                           : INTENT_PRESERVE_K_ONLY_RELATIVE_COLORIMETRIC;
    }
}

} // namespace

int32_t CmmTransform::State::build(int bytes, cmsHTRANSFORM& slot, bool table) {
    if (slot)
        return kCmmOk;
    installErrorHandler();
    std::vector<ProfileHandle> handles;
    std::vector<cmsHPROFILE> raw;
    for (const End& e : chain) {
        cmsHPROFILE h = e.bytes.empty() ? cmsCreateLab4Profile(nullptr)
                                        : cmsOpenProfileFromMem(e.bytes.data(),
                                                                cmsUInt32Number(e.bytes.size()));
        if (!h)
            return kCmmErrProfile;
        handles.emplace_back(h);
        raw.push_back(h);
    }
    if (raw.empty())
        return kCmmErrNoTransform;
    const bool cmykEnds = cmsGetColorSpace(raw.front()) == cmsSigCmykData &&
                          (cmsGetDeviceClass(raw.back()) == cmsSigLinkClass
                               ? cmsGetPCS(raw.back()) == cmsSigCmykData
                               : cmsGetColorSpace(raw.back()) == cmsSigCmykData) &&
                          raw.size() > 1;
    cmsUInt32Number intent;
    cmsBool bpc;
    intentOf(intentByte, cmykEnds ? blackModeOf(flags) : 0, intent, bpc);
    std::vector<cmsBool> bpcs(raw.size(), bpc);
    std::vector<cmsUInt32Number> intents(raw.size(), intent);
    std::vector<cmsFloat64Number> adaptation(raw.size(), 1.0);
    // A paper model hands 16-bit Lab to the chain, whatever the sample size.
    const int lcmsIn = paper ? 3 : in;
    if (lcmsIn > 15 || out > 15 || in <= 0 || out <= 0)
        return kCmmErrFormat;
    cmsUInt32Number inFormat = paper ? TYPE_Lab_16 : format(inLab, in, bytes);
    cmsUInt32Number outFormat = format(outLab, out, bytes);
    cmsUInt32Number xformFlags = cmsFLAGS_NOCACHE;
    if (table && precalculated && !paper && !inLab && in <= 3) {
        // lcms2 precalculates a chain only when both formats name their colour space. Gray and
        // RGB inputs only: tables over Lab or CMYK inputs move colours by many steps.
        const cmsColorSpaceSignature entry = cmsGetColorSpace(raw.front());
        const cmsColorSpaceSignature exit =
            raw.size() == 1 || cmsGetDeviceClass(raw.back()) == cmsSigLinkClass
                ? cmsGetPCS(raw.back())
                : cmsGetColorSpace(raw.back());
        const int inSpace = _cmsLCMScolorSpace(entry);
        const int outSpace = outLab ? PT_Lab : _cmsLCMScolorSpace(exit);
        if ((entry == cmsSigGrayData || entry == cmsSigRgbData) && outSpace > 0 &&
            cmsChannelsOf(entry) == cmsUInt32Number(in) &&
            cmsChannelsOf(exit) == cmsUInt32Number(out)) {
            inFormat = (inFormat & ~cmsUInt32Number(COLORSPACE_SH(31))) | COLORSPACE_SH(inSpace);
            outFormat = (outFormat & ~cmsUInt32Number(COLORSPACE_SH(31))) | COLORSPACE_SH(outSpace);
            // A gray table is one curve: lcms2's high-resolution grid of 49 points would bend
            // off a press profile's black generation by several steps; 255 cost nothing.
            xformFlags |= entry == cmsSigGrayData ? cmsFLAGS_GRIDPOINTS(255)
                                                  : cmsFLAGS_HIGHRESPRECALC;
        }
    }
    slot = cmsCreateExtendedTransform(nullptr, cmsUInt32Number(raw.size()), raw.data(), bpcs.data(),
                                      intents.data(), adaptation.data(), nullptr, 0, inFormat,
                                      outFormat, xformFlags);
    return slot ? kCmmOk : kCmmErrConnection;
}

// ---- opening

namespace {

int channelsOf(const std::vector<uint8_t>& bytes, bool pcsSide, bool& lab) {
    // Header: data colour space at 16, PCS at 20, class at 12.
    uint32_t sig = iccBE32(bytes.data() + (pcsSide ? 20 : 16));
    lab = sig == cmsSigLabData;
    if (sig == cmsSigXYZData)
        return -1; // connections through XYZ need a Lab end here
    return cmsChannelsOfColorSpace(cmsColorSpaceSignature(sig));
}

bool isLink(const std::vector<uint8_t>& bytes) {
    return iccBE32(bytes.data() + 12) == cmsSigLinkClass;
}

// Copies checked profile bytes into an end.
int32_t takeProfile(CmmProfileBytes p, End& end) {
    if (int32_t r = cmmCheckProfile(p); r != kCmmOk)
        return r;
    end.bytes.assign(p.data, p.data + iccBE32(p.data));
    return kCmmOk;
}

int32_t finish(std::unique_ptr<CmmTransform::State> state, CmmTransform** slot) {
    const std::vector<End>& c = state->chain;
    // Channel counts of the two ends.
    bool lab = false;
    if (c.front().bytes.empty()) {
        state->in = 3;
        state->inLab = true;
    } else {
        state->in = channelsOf(c.front().bytes, false, lab);
        state->inLab = lab;
    }
    if (c.back().bytes.empty()) {
        state->out = 3;
        state->outLab = true;
    } else {
        // A device link ends in its PCS-side space; a profile at the end is left on its device
        // side.
        state->out = channelsOf(c.back().bytes, isLink(c.back().bytes), lab);
        state->outLab = lab;
    }
    if (state->in <= 0 || state->out <= 0)
        return kCmmErrConnection;
    if (state->in > 15 || state->out > 15)
        return kCmmErrFormat;
    // Pure colours stay pure, and K stays K, only between ends of one device space.
    const bool oneSpace = !state->inLab && !state->outLab && state->in == state->out &&
                          c.size() > 1 && !c.front().bytes.empty() && !c.back().bytes.empty() &&
                          iccBE32(c.front().bytes.data() + 16) ==
                              iccBE32(c.back().bytes.data() + (isLink(c.back().bytes) ? 20 : 16));
    PixelRules& rules = state->rules;
    if (oneSpace) {
        rules.cmyk = iccBE32(c.front().bytes.data() + 16) == cmsSigCmykData && state->in == 4;
        rules.pureInks = (state->flags & 0x02) ? 2 : (state->flags & 0x08000000) ? 1 : 0;
        rules.smooth = state->flags & 0x40000;
        // Absolute colorimetric keeps no black (intentOf).
        if (rules.cmyk && state->intentByte != 3)
            rules.black = blackModeOf(state->flags);
    }
    int32_t r = state->build(2, state->t16);
    if (r != kCmmOk)
        return r;
    *slot = new CmmTransform(std::move(state));
    return kCmmOk;
}

int32_t openSingle(CmmProfileBytes profile, uint8_t intent, uint32_t flags, CmmTransform** slot) {
    if (!slot)
        return kCmmErrArgument;
    *slot = nullptr;
    auto state = std::make_unique<CmmTransform::State>();
    End e;
    if (int32_t r = takeProfile(profile, e); r != kCmmOk)
        return r;
    const bool link = isLink(e.bytes);
    state->intentByte = intent;
    state->flags = flags;
    if (link) {
        state->chain.push_back(std::move(e));
    } else if (flags & 0x00400000) {
        state->chain.push_back(End{});
        state->chain.push_back(std::move(e));
    } else {
        state->chain.push_back(std::move(e));
        state->chain.push_back(End{});
    }
    return finish(std::move(state), slot);
}

int32_t openChain(const CmmProfileBytes* profiles, int n, uint8_t intent, uint32_t flags,
                  CmmTransform** slot) {
    if (!slot)
        return kCmmErrArgument;
    *slot = nullptr;
    auto state = std::make_unique<CmmTransform::State>();
    state->intentByte = intent;
    state->flags = flags;
    for (int i = 0; i < n; ++i) {
        End e;
        if (int32_t r = takeProfile(profiles[i], e); r != kCmmOk)
            return r;
        // Only a chain of one may be a device link.
        if (n > 1 && isLink(e.bytes))
            return kCmmErrLink;
        state->chain.push_back(std::move(e));
    }
    if (n == 1 && !isLink(state->chain.front().bytes))
        state->chain.push_back(End{});
    return finish(std::move(state), slot);
}

} // namespace

int32_t cmmOpenProfileFile(const char* utf8Path, uint8_t intent, uint32_t flags, int32_t,
                           CmmTransform** slot, const char*) {
    if (slot)
        *slot = nullptr;
    std::vector<uint8_t> bytes;
    if (!readFile(utf8Path, bytes))
        return kCmmErrFileOpen;
    return openSingle(CmmProfileBytes{bytes.data(), uint32_t(bytes.size())}, intent, flags, slot);
}

int32_t cmmOpenProfileData(CmmProfileBytes profile, uint8_t intent, uint32_t flags, uint32_t size,
                           CmmTransform** slot, const char*) {
    // A size given narrows the bytes further; it never widens them.
    if (size != 0 && size < profile.size)
        profile.size = size;
    return openSingle(profile, intent, flags, slot);
}

int32_t cmmOpenProfilePair(CmmProfileBytes first, uint8_t intent1, CmmProfileBytes second, uint8_t,
                           uint32_t flags, int32_t, CmmTransform** slot, const char*) {
    const CmmProfileBytes chain[2] = {first, second};
    return openChain(chain, 2, intent1, flags, slot);
}

int32_t cmmOpenProfileTriple(CmmProfileBytes first, uint8_t intent1, CmmProfileBytes second,
                             int32_t, int32_t, CmmProfileBytes third, uint8_t, uint32_t flags,
                             int32_t, CmmTransform** slot, const char*) {
    const CmmProfileBytes chain[3] = {first, second, third};
    return openChain(chain, 3, intent1, flags, slot);
}

namespace {

// One colorant of the paper model from its record and its paper's container profile.
int32_t loadColorant(const CMM_ProfileRequest& rec, PaperModel::Colorant& out, double paper[3]) {
    if (rec.lab[0] < 0)
        return kCmmErrColorants;
    out.name.assign(rec.name, strnlen(rec.name, sizeof rec.name));
    std::copy(rec.lab, rec.lab + 3, out.lab);
    paper[0] = cmsD50_XYZ()->X;
    paper[1] = cmsD50_XYZ()->Y;
    paper[2] = cmsD50_XYZ()->Z;
    out.curve.resize(PaperModel::kCurveSamples);
    for (int i = 0; i < PaperModel::kCurveSamples; ++i)
        out.curve[i] = float(i) / (PaperModel::kCurveSamples - 1);
    if (rec.profilePath) {
        std::vector<uint8_t> bytes;
        if (!readFile(rec.profilePath, bytes))
            return kCmmErrFileOpen;
        if (cmmCheckProfile(CmmProfileBytes{bytes.data(), uint32_t(bytes.size())}) != kCmmOk)
            return kCmmErrProfile;
        installErrorHandler();
        ProfileHandle h(cmsOpenProfileFromMem(bytes.data(), iccBE32(bytes.data())));
        if (!h.h)
            return kCmmErrProfile;
        if (auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(h.h, cmsSigMediaWhitePointTag));
            white && white->Y > 0) {
            paper[0] = white->X;
            paper[1] = white->Y;
            paper[2] = white->Z;
        }
        if (auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h.h, cmsSigGrayTRCTag)))
            for (int i = 0; i < PaperModel::kCurveSamples; ++i)
                out.curve[i] = float(std::clamp(
                    cmsEvalToneCurveFloat(curve, float(i) / (PaperModel::kCurveSamples - 1)), 0.0f,
                    1.0f));
    }
    const cmsCIELab lab{rec.lab[0], rec.lab[1], rec.lab[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    out.ratio[0] = xyz.X / paper[0];
    out.ratio[1] = xyz.Y / paper[1];
    out.ratio[2] = xyz.Z / paper[2];
    out.opacity = rec.param2;
    return kCmmOk;
}

} // namespace

int32_t cmmOpenColorants(CmmTransform** slot, int32_t stageCount, const CMM_ProfileRequest* stages,
                         const CMM_ProfileRequest*, CMM_ProfileRequest* const* colorants, uint32_t,
                         uint32_t, int32_t, const int32_t* count, int32_t, int32_t, int32_t,
                         int32_t, const char* outputPath, int32_t) {
    if (!slot)
        return kCmmErrArgument;
    *slot = nullptr;
    if (!count || *count < 1 || *count > 32 || !colorants || !stages || stageCount < 1)
        return kCmmErrArgument;
    auto model = std::make_shared<PaperModel>();
    for (int32_t i = 0; i < *count; ++i) {
        if (!colorants[i])
            return kCmmErrArgument;
        PaperModel::Colorant c;
        double paper[3];
        if (int32_t r = loadColorant(*colorants[i], c, paper); r != kCmmOk)
            return r;
        if (i == 0)
            std::copy(paper, paper + 3, model->paper);
        model->colorants.push_back(std::move(c));
    }
    auto state = std::make_unique<CmmTransform::State>();
    state->paper = model;
    state->intentByte = stages[0].codeByte1;
    state->flags = stages[0].code;
    state->in = *count;
    state->chain.push_back(End{});
    const bool toLab = (state->flags & 0x01000000) || !outputPath;
    if (toLab) {
        state->chain.push_back(End{});
        state->out = 3;
        state->outLab = true;
    } else {
        std::vector<uint8_t> bytes;
        if (!readFile(outputPath, bytes))
            return kCmmErrFileOpen;
        End e;
        if (int32_t r = takeProfile(CmmProfileBytes{bytes.data(), uint32_t(bytes.size())}, e);
            r != kCmmOk)
            return r;
        if (isLink(e.bytes))
            return kCmmErrLink;
        bool lab = false;
        state->out = channelsOf(e.bytes, false, lab);
        state->outLab = lab;
        if (state->out <= 0)
            return kCmmErrConnection;
        state->chain.push_back(std::move(e));
    }
    if (int32_t r = state->build(2, state->t16); r != kCmmOk)
        return r;
    *slot = new CmmTransform(std::move(state));
    return kCmmOk;
}

CmmTransform* cmmNewTransform(int32_t, int32_t) {
    return new CmmTransform(std::make_unique<CmmTransform::State>());
}

CmmProfileReader* cmmNewProfileReader(int32_t) {
    return new CmmProfileReader();
}

int32_t cmmGetBuiltInProfile(int32_t, uint8_t* buffer, uint32_t* size) {
    if (!size)
        return kCmmErrArgument;
    static const std::vector<uint8_t> srgb = [] {
        installErrorHandler();
        std::vector<uint8_t> out;
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        cmsSetProfileVersion(h, 2.1);
        cmsUInt32Number n = 0;
        if (cmsSaveProfileToMem(h, nullptr, &n) && n > 0) {
            out.resize(n);
            if (!cmsSaveProfileToMem(h, out.data(), &n))
                out.clear();
        }
        cmsCloseProfile(h);
        return out;
    }();
    if (srgb.empty())
        return kCmmErrTransform;
    if (buffer) {
        if (*size < srgb.size())
            return kCmmErrBufferSize;
        memcpy(buffer, srgb.data(), srgb.size());
    }
    *size = uint32_t(srgb.size());
    return kCmmOk;
}

// ---- transform object

CmmTransform::CmmTransform(std::unique_ptr<State> state) : state_(std::move(state)) {}
CmmTransform::~CmmTransform() = default;

bool CmmTransform::staysSecondary() const {
    return false;
}

int CmmTransform::inputChannels() const {
    return state_->in;
}

int CmmTransform::outputChannels() const {
    return state_->out;
}

int32_t CmmTransform::colorantRecord(int index, char name[33], double lab[3],
                                     double* opacity) const {
    const PaperModel* model = state_->paper.get();
    if (!model || index < 0 || size_t(index) >= model->colorants.size())
        return kCmmErrArgument;
    const PaperModel::Colorant& c = model->colorants[size_t(index)];
    if (name) {
        memcpy(name, c.name.data(), c.name.size());
        name[c.name.size()] = 0;
    }
    if (lab)
        std::copy(c.lab, c.lab + 3, lab);
    if (opacity)
        *opacity = c.opacity;
    return kCmmOk;
}

int32_t CmmTransform::derive(uint32_t, int32_t, CmmTransform* target) {
    if (!target || target == this)
        return kCmmErrArgument;
    if (state_->chain.empty())
        return kCmmErrNoTransform;
    auto copy = std::make_unique<State>();
    copy->chain = state_->chain;
    copy->paper = state_->paper;
    copy->rules = state_->rules;
    copy->intentByte = state_->intentByte;
    copy->flags = state_->flags;
    copy->in = state_->in;
    copy->out = state_->out;
    copy->inLab = state_->inLab;
    copy->outLab = state_->outLab;
    copy->precalculated = true;
    // Built for the sample size of its first use: an image of 8-bit samples never needs the
    // 16-bit table (a megabyte for an RGB to CMYK chain).
    target->state_ = std::move(copy);
    return kCmmOk;
}

namespace {

uint16_t toWord(double v) {
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 65535;
    return uint16_t(v * 65535 + 0.5);
}

} // namespace

namespace {

void labToWords(const cmsCIELab& lab, uint16_t* words) {
    cmsFloat2LabEncoded(words, &lab);
}

} // namespace

int32_t CmmTransform::transformColor(double* values) {
    if (!values)
        return kCmmErrArgument;
    // A derived transform converts single colours through the exact chain it copied.
    if (!state_->t16 && !state_->precalculated)
        return kCmmErrNoTransform;
    cmsHTRANSFORM t = state_->t16;
    if (state_->precalculated) {
        if (int32_t r = state_->build(2, state_->exact16, false); r != kCmmOk)
            return r;
        t = state_->exact16;
    }
    uint16_t in[16], out[16];
    if (state_->paper) {
        cmsCIELab lab;
        state_->paper->toLab(values, &lab);
        labToWords(lab, in);
    } else {
        for (int i = 0; i < state_->in; ++i)
            in[i] = toWord(values[i]);
    }
    const double k = state_->in == 4 ? values[3] : 0;
    cmsDoTransform(t, in, out, 1);
    if (state_->rules.any())
        state_->rules.apply(in, out, state_->in);
    for (int i = 0; i < state_->out; ++i)
        values[i] = out[i] / 65535.0;
    // K kept as it stands keeps the caller's exact value, not its 16-bit step.
    if (state_->rules.exactK() && in[0] == 0 && in[1] == 0 && in[2] == 0)
        values[3] = std::clamp(k, 0.0, 1.0);
    return kCmmOk;
}

int32_t CmmTransform::transformBuffers(const CMM_Buffer* src, const CMM_Buffer* dst) {
    if (!src || !dst)
        return kCmmErrArgument;
    if (state_->chain.empty())
        return kCmmErrNoTransform;
    // Sample sizes may differ between source and destination (16-bit images into 8-bit
    // rasters); lcms2 then works on 16-bit samples.
    const int bytes = src->bytesPerSample, outBytes = dst->bytesPerSample;
    auto validSize = [](int b) { return b == 1 || b == 2 || b == 8; };
    if (!validSize(bytes) || !validSize(outBytes))
        return kCmmErrFormat;
    if (src->channels < state_->in || dst->channels < state_->out ||
        src->channels > CMM_Buffer::kMaxChannels || dst->channels > CMM_Buffer::kMaxChannels)
        return kCmmErrFormat;
    if (src->pixelsPerLine < 0 || src->lines < 0 || dst->pixelsPerLine < src->pixelsPerLine ||
        dst->lines < src->lines)
        return kCmmErrArgument;
    for (int c = 0; c < state_->in; ++c)
        if (!src->channel[c])
            return kCmmErrArgument;
    for (int c = 0; c < state_->out; ++c)
        if (!dst->channel[c])
            return kCmmErrArgument;
    const int sample = bytes == 1 && outBytes == 1 ? 1 : 2;
    cmsHTRANSFORM& t = sample == 1 ? state_->t8 : state_->t16;
    if (int32_t r = state_->build(sample, t); r != kCmmOk)
        return r;
    const size_t width = size_t(src->pixelsPerLine);
    const int in = state_->in, out = state_->out;
    // Packed interleaved samples of 1 or 2 bytes go to lcms2 as they stand.
    auto packed = [](const CMM_Buffer* b, int channels, int size) {
        if (b->pixelStride != channels * size)
            return false;
        for (int c = 1; c < channels; ++c)
            if (b->channel[c] != b->channel[0] + c * size)
                return false;
        return true;
    };
    if (bytes != 8 && bytes == outBytes && !state_->paper && packed(src, in, bytes) &&
        packed(dst, out, bytes)) {
        for (int32_t y = 0; y < src->lines; ++y) {
            const uint8_t* from = src->channel[0] + ptrdiff_t(y) * src->lineStride;
            uint8_t* to = dst->channel[0] + ptrdiff_t(y) * dst->lineStride;
            cmsDoTransform(t, from, to, cmsUInt32Number(width));
            if (!state_->rules.any())
                continue;
            for (size_t x = 0; x < width; ++x) {
                if (bytes == 1) {
                    state_->rules.apply(from + x * in, to + x * out, in);
                } else {
                    uint16_t a[16], b[16];
                    memcpy(a, from + x * in * 2, size_t(in) * 2);
                    memcpy(b, to + x * out * 2, size_t(out) * 2);
                    state_->rules.apply(a, b, in);
                    memcpy(to + x * out * 2, b, size_t(out) * 2);
                }
            }
        }
        return kCmmOk;
    }
    // Gather each line interleaved (a paper model's tints as 16-bit Lab), transform, scatter.
    const int lineIn = state_->paper ? 3 : in;
    const int inSample = state_->paper ? 2 : sample;
    std::vector<uint8_t> inLine(width * lineIn * inSample), outLine(width * out * sample);
    std::vector<double> tints(state_->paper ? width * in : 0);
    auto readSample = [bytes](const uint8_t* p) {
        if (bytes == 1)
            return *p / 255.0;
        if (bytes == 2) {
            uint16_t w;
            memcpy(&w, p, 2);
            return w / 65535.0;
        }
        double d;
        memcpy(&d, p, 8);
        return d;
    };
    for (int32_t y = 0; y < src->lines; ++y) {
        for (int c = 0; c < in; ++c) {
            const uint8_t* p = src->channel[c] + ptrdiff_t(y) * src->lineStride;
            for (size_t x = 0; x < width; ++x, p += src->pixelStride) {
                if (state_->paper) {
                    tints[x * in + c] = readSample(p);
                } else if (sample == 1) {
                    inLine[x * in + c] = *p;
                } else if (bytes == 2) {
                    memcpy(&inLine[(x * in + c) * 2], p, 2);
                } else {
                    uint16_t w = bytes == 1 ? uint16_t(*p * 257) : toWord(readSample(p));
                    memcpy(&inLine[(x * in + c) * 2], &w, 2);
                }
            }
        }
        if (state_->paper) {
            for (size_t x = 0; x < width; ++x) {
                cmsCIELab lab;
                uint16_t words[3];
                state_->paper->toLab(&tints[x * in], &lab);
                labToWords(lab, words);
                memcpy(&inLine[x * 6], words, 6);
            }
        }
        cmsDoTransform(t, inLine.data(), outLine.data(), cmsUInt32Number(width));
        if (state_->rules.any()) {
            for (size_t x = 0; x < width; ++x) {
                if (sample == 1) {
                    state_->rules.apply(&inLine[x * in], &outLine[x * out], in);
                } else {
                    uint16_t a[16], b[16];
                    memcpy(a, &inLine[x * in * 2], size_t(in) * 2);
                    memcpy(b, &outLine[x * out * 2], size_t(out) * 2);
                    state_->rules.apply(a, b, in);
                    memcpy(&outLine[x * out * 2], b, size_t(out) * 2);
                }
            }
        }
        for (int c = 0; c < out; ++c) {
            uint8_t* p = dst->channel[c] + ptrdiff_t(y) * dst->lineStride;
            for (size_t x = 0; x < width; ++x, p += dst->pixelStride) {
                if (sample == 1) {
                    *p = outLine[x * out + c];
                    continue;
                }
                uint16_t w;
                memcpy(&w, &outLine[(x * out + c) * 2], 2);
                if (outBytes == 1) {
                    *p = uint8_t((uint32_t(w) * 255 + 32767) / 65535);
                } else if (outBytes == 2) {
                    memcpy(p, &w, 2);
                } else {
                    double d = w / 65535.0;
                    memcpy(p, &d, 8);
                }
            }
        }
    }
    return kCmmOk;
}

// ---- profile reader

CmmProfileReader::CmmProfileReader() = default;
CmmProfileReader::~CmmProfileReader() = default;

int32_t CmmProfileReader::openMemory(CmmProfileBytes profile, int32_t, int32_t, int32_t) {
    bytes_.clear();
    if (int32_t r = cmmCheckProfile(profile); r != kCmmOk)
        return r;
    bytes_.assign(profile.data, profile.data + iccBE32(profile.data));
    return kCmmOk;
}

int32_t CmmProfileReader::openFile(const char* utf8Path, int32_t a, int32_t b, int32_t c) {
    std::vector<uint8_t> file;
    if (!readFile(utf8Path, file)) {
        bytes_.clear();
        return kCmmErrFileOpen;
    }
    return openMemory(CmmProfileBytes{file.data(), uint32_t(file.size())}, a, b, c);
}

namespace {

// The tag's bytes within the checked profile, or null.
const uint8_t* findTag(const std::vector<uint8_t>& p, uint32_t sig, uint32_t& size) {
    if (p.size() < 132)
        return nullptr;
    const uint32_t count = iccBE32(p.data() + 128);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = p.data() + 132 + 12 * i;
        if (iccBE32(e) == sig) {
            size = iccBE32(e + 8);
            return p.data() + iccBE32(e + 4);
        }
    }
    return nullptr;
}

} // namespace

int32_t CmmProfileReader::readTag(uint32_t signature, int32_t, uint32_t* size, uint8_t* buffer) {
    if (!size)
        return kCmmErrArgument;
    if (bytes_.empty())
        return kCmmErrNoTransform;
    uint32_t n = 0;
    const uint8_t* tag = findTag(bytes_, signature, n);
    if (!tag)
        return kCmmErrTagMissing;
    if (buffer) {
        if (*size < n)
            return kCmmErrBufferSize;
        memcpy(buffer, tag, n);
    }
    *size = n;
    return kCmmOk;
}

int32_t CmmProfileReader::readColorantTable(uint32_t, int32_t* count, uint8_t* entries) {
    if (!count || *count < 0)
        return kCmmErrArgument;
    if (bytes_.empty())
        return kCmmErrNoTransform;
    uint32_t n = 0;
    const uint8_t* tag = findTag(bytes_, cmsSigColorantTableTag, n);
    if (!tag)
        return kCmmErrTagMissing;
    if (n < 12 || iccBE32(tag) != cmsSigColorantTableType)
        return kCmmErrProfile;
    const uint32_t colorants = iccBE32(tag + 8);
    if (colorants > (n - 12) / 38)
        return kCmmErrProfile;
    if (colorants > uint32_t(*count))
        return kCmmErrBufferSize;
    for (uint32_t i = 0; i < colorants; ++i) {
        uint8_t* out = entries + 38 * size_t(i);
        memcpy(out, tag + 12 + 38 * size_t(i), 38);
        out[31] = 0; // the name stays within its 32 bytes
    }
    *count = int32_t(colorants);
    return kCmmOk;
}
