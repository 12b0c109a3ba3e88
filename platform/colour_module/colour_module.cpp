#include "colour_module/colour_module.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

struct CmmTransform::State {
    std::vector<End> chain;
    uint8_t intentByte = 1;
    uint32_t flags = 0;
    int in = 0;
    int out = 0;
    bool inLab = false;
    bool outLab = false;
    cmsHTRANSFORM t16 = nullptr;
    cmsHTRANSFORM t8 = nullptr;

    ~State() {
        if (t16)
            cmsDeleteTransform(t16);
        if (t8)
            cmsDeleteTransform(t8);
    }

    // Builds the transform for a sample size; the result code.
    int32_t build(int bytes, cmsHTRANSFORM& slot);
};

namespace {

cmsUInt32Number format(bool lab, int channels, int bytes) {
    return COLORSPACE_SH(lab ? PT_Lab : PT_ANY) | CHANNELS_SH(channels) | BYTES_SH(bytes);
}

void intentOf(uint8_t byte, uint32_t flags, bool cmykEnds, cmsUInt32Number& intent, cmsBool& bpc) {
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
    if (cmykEnds && (flags & 0x08000000) && (flags & 0x20) &&
        intent != INTENT_ABSOLUTE_COLORIMETRIC) {
        const bool plane = flags & 0x01;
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

int32_t CmmTransform::State::build(int bytes, cmsHTRANSFORM& slot) {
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
    intentOf(intentByte, flags, cmykEnds, intent, bpc);
    std::vector<cmsBool> bpcs(raw.size(), bpc);
    std::vector<cmsUInt32Number> intents(raw.size(), intent);
    std::vector<cmsFloat64Number> adaptation(raw.size(), 1.0);
    if (in > 15 || out > 15 || in <= 0 || out <= 0)
        return kCmmErrFormat;
    slot = cmsCreateExtendedTransform(nullptr, cmsUInt32Number(raw.size()), raw.data(), bpcs.data(),
                                      intents.data(), adaptation.data(), nullptr, 0,
                                      format(inLab, in, bytes), format(outLab, out, bytes),
                                      cmsFLAGS_NOCACHE);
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

int32_t CmmTransform::derive(uint32_t, int32_t, CmmTransform* target) {
    if (!target || target == this)
        return kCmmErrArgument;
    if (state_->chain.empty())
        return kCmmErrNoTransform;
    auto copy = std::make_unique<State>();
    copy->chain = state_->chain;
    copy->intentByte = state_->intentByte;
    copy->flags = state_->flags;
    copy->in = state_->in;
    copy->out = state_->out;
    copy->inLab = state_->inLab;
    copy->outLab = state_->outLab;
    if (int32_t r = copy->build(2, copy->t16); r != kCmmOk)
        return r;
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

int32_t CmmTransform::transformColor(double* values) {
    if (!values)
        return kCmmErrArgument;
    if (!state_->t16)
        return kCmmErrNoTransform;
    uint16_t in[16], out[16];
    for (int i = 0; i < state_->in; ++i)
        in[i] = toWord(values[i]);
    cmsDoTransform(state_->t16, in, out, 1);
    for (int i = 0; i < state_->out; ++i)
        values[i] = out[i] / 65535.0;
    return kCmmOk;
}

int32_t CmmTransform::transformBuffers(const CMM_Buffer* src, const CMM_Buffer* dst) {
    if (!src || !dst)
        return kCmmErrArgument;
    if (state_->chain.empty())
        return kCmmErrNoTransform;
    const int bytes = src->bytesPerSample;
    if (bytes != dst->bytesPerSample || (bytes != 1 && bytes != 2 && bytes != 8))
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
    const int sample = bytes == 1 ? 1 : 2;
    cmsHTRANSFORM& t = sample == 1 ? state_->t8 : state_->t16;
    if (int32_t r = state_->build(sample, t); r != kCmmOk)
        return r;
    const size_t width = size_t(src->pixelsPerLine);
    // Packed interleaved samples of 1 or 2 bytes go to lcms2 as they stand.
    auto packed = [](const CMM_Buffer* b, int channels, int size) {
        if (b->pixelStride != channels * size)
            return false;
        for (int c = 1; c < channels; ++c)
            if (b->channel[c] != b->channel[0] + c * size)
                return false;
        return true;
    };
    if (bytes != 8 && packed(src, state_->in, bytes) && packed(dst, state_->out, bytes)) {
        for (int32_t y = 0; y < src->lines; ++y)
            cmsDoTransform(t, src->channel[0] + ptrdiff_t(y) * src->lineStride,
                           dst->channel[0] + ptrdiff_t(y) * dst->lineStride,
                           cmsUInt32Number(width));
        return kCmmOk;
    }
    std::vector<uint8_t> inLine(width * state_->in * sample), outLine(width * state_->out * sample);
    for (int32_t y = 0; y < src->lines; ++y) {
        // Gather the line interleaved, transform, scatter.
        for (int c = 0; c < state_->in; ++c) {
            const uint8_t* p = src->channel[c] + ptrdiff_t(y) * src->lineStride;
            for (size_t x = 0; x < width; ++x, p += src->pixelStride) {
                if (bytes == 1) {
                    inLine[x * state_->in + c] = *p;
                } else if (bytes == 2) {
                    memcpy(&inLine[(x * state_->in + c) * 2], p, 2);
                } else {
                    double d;
                    memcpy(&d, p, 8);
                    uint16_t w = toWord(d);
                    memcpy(&inLine[(x * state_->in + c) * 2], &w, 2);
                }
            }
        }
        cmsDoTransform(t, inLine.data(), outLine.data(), cmsUInt32Number(width));
        for (int c = 0; c < state_->out; ++c) {
            uint8_t* p = dst->channel[c] + ptrdiff_t(y) * dst->lineStride;
            for (size_t x = 0; x < width; ++x, p += dst->pixelStride) {
                if (bytes == 1) {
                    *p = outLine[x * state_->out + c];
                } else if (bytes == 2) {
                    memcpy(p, &outLine[(x * state_->out + c) * 2], 2);
                } else {
                    uint16_t w;
                    memcpy(&w, &outLine[(x * state_->out + c) * 2], 2);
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
