#include "color/cs_index_card.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/text_convert.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

constexpr int kCodeNoTransform = 103;

} // namespace

int cmmResultToCode(int32_t result) {
    switch (result) {
    case 0:
        return 0;
    case -200:
        return 103;
    case -201:
        return 104;
    case -202:
        return 105;
    case -203:
        return 106;
    case -208:
        return 107;
    case -209:
        return 108;
    case -210:
        return 109;
    case -211:
        return 110;
    case -216:
        return 111;
    case -217:
        return 112;
    case -218:
        return 120;
    case -219:
        return 121;
    case -220:
        return 122;
    default:
        return 102;
    }
}

CS_IndexCard::CS_IndexCard(int inputKind, int inputComponents, int outputKind, int outputComponents,
                           int intent, int options)
    : inputKind_(inputKind), outputKind_(outputKind), inputComponents_(inputComponents),
      outputComponents_(outputComponents), intent_(intent), options_(options) {}

CS_IndexCard::~CS_IndexCard() {
    releaseTransforms();
}

uint8_t CS_IndexCard::moduleIntent(int intent) {
    switch (intent) {
    case 0:
        return 3;
    case 2:
        return 0;
    case 3:
        return 2;
    case 6:
        return 5;
    case 7:
        return 4;
    case 8:
        return 6;
    default:
        return 1;
    }
}

uint32_t CS_IndexCard::singleProfileFlags() const {
    return outputKind_ == PDFCSpace::kLab ? 0x41028000u : 0x40428000u;
}

uint32_t CS_IndexCard::chainFlags() const {
    if (options_ == 0)
        return 0x40028000u;
    uint32_t f = (options_ & 0x01) ? 0x60028000u : 0x40028000u;
    if (options_ & 0x02)
        f |= 0x10000000u;
    f |= (options_ & 0x10) ? 0x21u : 0x20u;
    if (options_ & 0x20)
        f |= 0x02u;
    if (options_ & 0x30)
        f |= 0x08000000u;
    if (options_ & 0x40)
        f |= 0x40000u;
    return f;
}

void CS_IndexCard::releaseTransforms() {
    if (main_)
        main_->release();
    if (secondary_)
        secondary_->release();
    main_ = secondary_ = nullptr;
    map_.clear();
}

int CS_IndexCard::adopt(int32_t result, CmmTransform* created) {
    if (result != kCmmOk) {
        if (created)
            created->release();
        releaseTransforms();
        return cmmResultToCode(result);
    }
    if (created && !created->staysSecondary()) {
        if (main_)
            main_->release();
        main_ = created;
        if (secondary_)
            secondary_->release();
        secondary_ = nullptr;
    } else if (created) {
        if (secondary_)
            secondary_->release();
        secondary_ = created;
    }
    return 0;
}

int CS_IndexCard::openBuiltInProfile() {
    releaseTransforms();
    uint32_t size = 0;
    int32_t r = cmmGetBuiltInProfile(0, nullptr, &size);
    if (r != kCmmOk)
        return cmmResultToCode(r);
    std::vector<uint8_t> bytes(size + 64);
    uint32_t room = uint32_t(bytes.size());
    r = cmmGetBuiltInProfile(0, bytes.data(), &room);
    if (r != kCmmOk)
        return cmmResultToCode(r);
    CmmTransform* t = nullptr;
    r = cmmOpenProfileData(CmmProfileBytes{bytes.data(), room}, moduleIntent(intent_),
                           singleProfileFlags(), room, &t, "KV_DebSingleProfile.txt");
    return adopt(r, t);
}

int CS_IndexCard::openProfile(const char* utf8Path) {
    releaseTransforms();
    CmmTransform* t = nullptr;
    int32_t r = cmmOpenProfileFile(utf8Path, moduleIntent(intent_), singleProfileFlags(), 0, &t,
                                   "KV_DebSingleProfile.txt");
    return adopt(r, t);
}

int CS_IndexCard::openProfileData(CmmProfileBytes profile) {
    releaseTransforms();
    CmmTransform* t = nullptr;
    int32_t r = cmmOpenProfileData(profile, moduleIntent(intent_), singleProfileFlags(),
                                   profile.size, &t, "KV_DebSingleProfile.txt");
    return adopt(r, t);
}

int CS_IndexCard::openProfileChain(int count, const CmmProfileBytes* p) {
    releaseTransforms();
    const uint8_t intent = moduleIntent(intent_);
    const uint32_t flags = chainFlags();
    CmmTransform* t = nullptr;
    int32_t r;
    switch (count) {
    case 1:
        r = cmmOpenProfileData(p[0], intent, flags, p[0].size, &t, "KV_Deb1Profile.txt");
        break;
    case 2:
        r = cmmOpenProfilePair(p[0], intent, p[1], intent, flags, 0, &t, "KV_Deb2Profile.txt");
        break;
    case 3:
        r = cmmOpenProfileTriple(p[0], intent, p[1], 0, 0, p[2], intent, flags, 0, &t,
                                 "KV_Deb3Profile.txt");
        break;
    default:
        return 0;
    }
    return adopt(r, t);
}

namespace {

// Paths reach the module as UTF-8; other bytes are taken for the ANSI code page.
std::string moduleText(const char* path) {
    if (!path)
        return {};
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7F)
            return ansiToUtf8(path);
    return path;
}

} // namespace

int CS_IndexCard::openColorants(const char* const* profilePaths, const char* const* names,
                                const double* labTriples, const double* opacities,
                                const char* outputPath, const int* map) {
    releaseTransforms();
    setColorantMap(map);
    const int n = inputComponents_;
    if (n < 1 || n > kMaxColorComponents || !profilePaths || !names || !labTriples)
        return 104;
    const int mapped = mappedChannelCount();
    if (mapped < 1 || mapped > kMaxChannels)
        return 81;
    // Records go in channel order, so that channel k of a buffer meets colorant record k.
    std::vector<std::string> paths(static_cast<size_t>(mapped));
    std::vector<std::unique_ptr<CmmColorantRec>> records(static_cast<size_t>(mapped));
    for (int j = 0; j < n; ++j) {
        const int channel = map_.empty() ? j : map_[j];
        if (channel < 0 || channel >= kMaxChannels)
            continue;
        if (channel >= mapped || records[size_t(channel)])
            return 104; // channels must be 0..mapped-1, each once
        paths[size_t(channel)] = moduleText(profilePaths[j]);
        records[size_t(channel)] = std::make_unique<CmmColorantRec>(
            profilePaths[j] ? paths[size_t(channel)].c_str() : nullptr, -1, names[j],
            labTriples + 3 * j, -1.0, opacities ? opacities[j] : -1.0, 0, nullptr, -1.0, 0xA1C9800u,
            1024u);
    }
    std::vector<CmmColorantRec*> pointers;
    for (auto& r : records)
        pointers.push_back(r.get());

    const std::string output =
        outputKind_ == PDFCSpace::kLab ? std::string() : moduleText(outputPath);
    const bool haveOutput = outputKind_ != PDFCSpace::kLab && outputPath && *outputPath;
    const uint8_t intent = moduleIntent(intent_);
    const uint32_t flags =
        outputKind_ == PDFCSpace::kLab || !haveOutput ? 0x41028008u : 0x40028008u;
    CmmColorantRec stages[2] = {
        CmmColorantRec(nullptr, 0, nullptr, nullptr, -1.0, -1.0, 0, nullptr, -1.0, flags, 0),
        CmmColorantRec(haveOutput ? output.c_str() : nullptr, 0, nullptr, nullptr, -1.0, -1.0, 0,
                       nullptr, -1.0, 0, 0),
    };
    CmmColorantRec third(nullptr, 0, nullptr, nullptr, -1.0, -1.0, 0, nullptr, -1.0, 0x4102C000u,
                         0);
    third.codeByte1 = third.codeByte2 = 3;
    for (CmmColorantRec& stage : stages)
        stage.codeByte1 = stage.codeByte2 = intent;
    int32_t count = mapped;
    CmmTransform* t = nullptr;
    const int32_t r =
        cmmOpenColorants(&t, 2, stages, &third, pointers.data(), 0xA1C9800u, 1024u, 6, &count, 0, 0,
                         0, 0, haveOutput ? output.c_str() : nullptr, 0);
    return adopt(r, t);
}

int CS_IndexCard::openColorant(const char* profilePath, const char* name, const double lab[3],
                               double opacity, const char* outputPath) {
    return openColorants(&profilePath, &name, lab, &opacity, outputPath, nullptr);
}

int CS_IndexCard::prepareFastTransform() {
    if (!main_ || secondary_ || inputKind_ == kColorantProfiles)
        return 0;
    CmmTransform* fast = cmmNewTransform(0, 0);
    if (main_->derive(0x40028000u, 0, fast) != kCmmOk) {
        fast->release();
        return 0;
    }
    secondary_ = fast;
    return 0;
}

void CS_IndexCard::setColorantMap(const int* map) {
    map_.clear();
    if (map && inputComponents_ > 0 && map[inputComponents_ - 1] != inputComponents_ - 1)
        map_.assign(map, map + inputComponents_);
}

int CS_IndexCard::mappedChannelCount() const {
    if (map_.empty())
        return inputComponents_;
    return int(std::count_if(map_.begin(), map_.end(), [](int m) { return m >= 0 && m < 32; }));
}

int CS_IndexCard::passThroughCount() const {
    return int(std::count_if(map_.begin(), map_.end(), [](int m) { return m >= 32; }));
}

void CS_IndexCard::setLabRange(double amin, double amax, double bmin, double bmax) {
    hasLabRange_ = true;
    labRange_[0] = 0;
    labRange_[1] = 100;
    labRange_[2] = amin;
    labRange_[3] = amax;
    labRange_[4] = bmin;
    labRange_[5] = bmax;
}

int CS_IndexCard::transformColor(const double* in, double* out) {
    if (!in || !out)
        return 104;
    if (inputComponents_ > kMaxColorComponents || outputComponents_ > kMaxColorComponents)
        return 81;
    double channels[kMaxColorComponents + 1] = {};
    if (inputKind_ == PDFCSpace::kLab || hasLabRange_) {
        channels[0] = in[0] / 100;
        channels[1] = in[1] / 255 + 128.0 / 255;
        channels[2] = in[2] / 255 + 128.0 / 255;
    } else if (!map_.empty()) {
        for (int j = 0; j < inputComponents_; ++j)
            if (map_[j] >= 0 && map_[j] < kMaxChannels)
                channels[map_[j]] = in[j];
    } else {
        // Through a transform at most 32 components reach the module.
        memcpy(channels, in, sizeof(double) * std::min(inputComponents_, kMaxColorComponents));
    }
    int code = 0;
    bool done = false;
    if (main_ && inputKind_ != kColorantProfiles) {
        double work[kMaxColorComponents + 1];
        memcpy(work, channels, sizeof work);
        if (main_->transformColor(work) == kCmmOk) {
            memcpy(out, work, sizeof(double) * outputComponents_);
            done = true;
        }
    }
    if (!done) {
        CmmTransform* t = main_ ? main_ : secondary_;
        int32_t r = kCmmErrNoTransform;
        if (t) {
            CMM_Buffer s{}, d{};
            s.pixelsPerLine = d.pixelsPerLine = 1;
            s.lines = d.lines = 1;
            s.bytesPerSample = d.bytesPerSample = 8;
            s.channels = std::min(mappedChannelCount(), CMM_Buffer::kMaxChannels);
            d.channels = std::min(outputComponents_, CMM_Buffer::kMaxChannels);
            s.pixelStride = d.pixelStride = 8;
            s.lineStride = d.lineStride = 8;
            s.extraChannels = inputKind_ == kColorantProfiles ? uint8_t(s.channels) : 0;
            for (int k = 0; k < s.channels; ++k)
                s.channel[k] = reinterpret_cast<uint8_t*>(&channels[k]);
            for (int k = 0; k < d.channels; ++k)
                d.channel[k] = reinterpret_cast<uint8_t*>(&out[k]);
            r = t->transformBuffers(&s, &d);
        }
        if (r != kCmmOk) {
            for (int k = 0; k < outputComponents_; ++k)
                out[k] = 0;
            return t ? cmmResultToCode(r) : kCodeNoTransform;
        }
    }
    if (outputKind_ == PDFCSpace::kLab) {
        double v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = std::clamp(out[k], 0.0, 1.0);
        out[0] = v[0] * 100;
        out[1] = (v[1] - 128.0 / 255) * 255;
        out[2] = (v[2] - 128.0 / 255) * 255;
    } else {
        for (int k = 0; k < outputComponents_; ++k)
            out[k] = std::clamp(out[k], 0.0, 1.0);
    }
    if (!map_.empty() && mappedChannelCount() < inputComponents_) {
        int at = outputComponents_;
        for (int j = 0; j < inputComponents_; ++j)
            if (map_[j] >= 32)
                out[at++] = in[j];
    }
    return code;
}

int CS_IndexCard::transformInterleaved(int pixelsPerLine, int lines, const uint8_t* source,
                                       uint8_t* dest, int sampleSize) {
    if (!source || !dest || pixelsPerLine < 0 || lines < 0)
        return 104;
    const int mapped = mappedChannelCount();
    const int pass = passThroughCount();
    if (mapped > CMM_Buffer::kMaxChannels || outputComponents_ + pass > CMM_Buffer::kMaxChannels)
        return 81;
    CMM_Buffer s{}, d{};
    s.pixelsPerLine = d.pixelsPerLine = pixelsPerLine;
    s.lines = d.lines = lines;
    s.bytesPerSample = d.bytesPerSample = sampleSize;
    s.channels = mapped;
    s.pixelStride = inputComponents_ * sampleSize;
    s.lineStride = pixelsPerLine * s.pixelStride;
    s.extraChannels = inputKind_ == kColorantProfiles ? uint8_t(mapped) : 0;
    uint8_t* src = const_cast<uint8_t*>(source);
    for (int j = 0; j < inputComponents_; ++j) {
        uint8_t* p = src + j * sampleSize;
        if (map_.empty())
            s.channel[j] = p;
        else if (map_[j] >= 0 && map_[j] < 32)
            s.channel[map_[j]] = p;
        else if (map_[j] >= 32 && mapped + (map_[j] - 32) < CMM_Buffer::kMaxChannels)
            s.channel[mapped + (map_[j] - 32)] = p;
    }
    d.channels = outputComponents_;
    d.pixelStride = (outputComponents_ + pass) * sampleSize;
    d.lineStride = pixelsPerLine * d.pixelStride;
    for (int j = 0; j < outputComponents_ + pass; ++j)
        d.channel[j] = dest + j * sampleSize;
    return transformBuffers(s, d);
}

int CS_IndexCard::transformBuffer(int pixelsPerLine, int lines, const uint8_t* source,
                                  uint8_t* dest) {
    return transformInterleaved(pixelsPerLine, lines, source, dest, 1);
}

int CS_IndexCard::transformBuffer16(int pixelsPerLine, int lines, const uint16_t* source,
                                    uint16_t* dest) {
    return transformInterleaved(pixelsPerLine, lines, reinterpret_cast<const uint8_t*>(source),
                                reinterpret_cast<uint8_t*>(dest), 2);
}

int CS_IndexCard::transformBuffers(const CMM_Buffer& source, const CMM_Buffer& dest) {
    CmmTransform* t = secondary_ ? secondary_ : main_;
    if (!t)
        return kCodeNoTransform;
    int32_t r = t->transformBuffers(&source, &dest);
    // The fast transform is made at its first use (the first band, before any worker shares
    // it): one that cannot be made gives way to the main transform, as if it had never been.
    if (t == secondary_ && main_ && (r == kCmmErrConnection || r == kCmmErrProfile)) {
        secondary_->release();
        secondary_ = nullptr;
        t = main_;
        r = t->transformBuffers(&source, &dest);
    }
    // Pass-through channels are copied by the card, whatever the transform answered.
    const int pass = source.channels < inputComponents_ ? passThroughCount() : 0;
    if (pass > 0) {
        const int size = source.bytesPerSample;
        for (int k = 0; k < pass; ++k) {
            const int from = source.channels + k, to = outputComponents_ + k;
            if (from >= CMM_Buffer::kMaxChannels || to >= CMM_Buffer::kMaxChannels ||
                !source.channel[from] || !dest.channel[to])
                continue;
            for (int y = 0; y < source.lines; ++y) {
                const uint8_t* s = source.channel[from] + ptrdiff_t(y) * source.lineStride;
                uint8_t* d = dest.channel[to] + ptrdiff_t(y) * dest.lineStride;
                for (int x = 0; x < source.pixelsPerLine;
                     ++x, s += source.pixelStride, d += dest.pixelStride) {
                    if (dest.bytesPerSample == size) {
                        memcpy(d, s, size_t(size));
                    } else if (size == 2 && dest.bytesPerSample == 1) {
                        // 16-bit images into 8-bit rasters: the sample rounded to 8 bits.
                        uint16_t w;
                        memcpy(&w, s, 2);
                        *d = uint8_t((uint32_t(w) * 255 + 32767) / 65535);
                    }
                }
            }
        }
    }
    return cmmResultToCode(r);
}
