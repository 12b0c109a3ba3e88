// Raster conversion through a card of the colour handle: decode arrays applied by table
// lookup, 16-bit samples brought to native order, samples of fewer than 8 bits unpacked, then
// the card's buffer transform with the pass-through components appended.
#include "color/cmm_hdl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Codes 80 and 81 have the same values as the card and component codes in cmm_hdl.cpp.
constexpr int kRasterBadDepth = 2;
constexpr int kRasterBadCard = 80;
constexpr int kRasterNoKind = 81;
constexpr int kRasterNotPrepared = 82;

// The number of sample values at a bit depth; depths other than 1, 2, 4 and 16 count as 8 bits.
int levelsOf(int bits) {
    switch (bits) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 16;
    case 16:
        return 65536;
    default:
        return 256;
    }
}

// Clamping comes before rounding, so the result fits the table's integer type when cast. Halves
// round up: 127.5 becomes 128.
double tableEntry(double v, double max) {
    if (v < 0)
        return 0;
    if (v > max)
        return max;
    return std::floor(v + 0.5);
}

// Pixels converted together in transformDistinct: a table of twice as many entries stays in
// the processor's cache.
constexpr size_t kDistinctRun = 32768;
// The first run of a block is short: blocks of large images on worker threads are not much
// longer than one run.
constexpr size_t kProbeRun = 4096;

// Densely packed pixels of a prepared block through the card, in lines of at most a million.
int transformRest(CS_IndexCard* c, const CMM_Buffer& source, const CMM_Buffer& dest,
                  const uint8_t* in, uint8_t* out, size_t pixels) {
    // The block is densely packed, so its row boundaries can be ignored and the pixels regrouped.
    // At 1048576 pixels of at most 8 source bytes the stride stays near 8 million, well within
    // int32_t.
    constexpr size_t kLine = size_t(1) << 20;
    for (size_t done = 0; done < pixels; done += kLine) {
        const size_t count = std::min(kLine, pixels - done);
        CMM_Buffer src = source, dst = dest;
        src.pixelsPerLine = dst.pixelsPerLine = int32_t(count);
        src.lines = dst.lines = 1;
        src.lineStride = int32_t(count) * src.pixelStride;
        dst.lineStride = int32_t(count) * dst.pixelStride;
        const uint8_t* from = in + done * size_t(source.pixelStride);
        uint8_t* to = out + done * size_t(dest.pixelStride);
        // The samples are interleaved, so channel k starts k samples into the first pixel and the
        // pixel stride leads from there to the next one.
        for (int k = 0; k < source.channels; ++k)
            src.channel[k] = const_cast<uint8_t*>(from) + size_t(k) * size_t(source.bytesPerSample);
        for (int k = 0; k < dest.channels; ++k)
            dst.channel[k] = to + k;
        if (const int code = c->transformBuffers(src, dst); code != 0)
            return code;
    }
    return 0;
}

// A colour's bytes (at most 8) as one key; the common sizes read as moves, not calls.
inline uint64_t distinctKey(const uint8_t* at, size_t size) {
    // Starting from zero keeps the bytes beyond size defined, so equal colours give equal keys.
    // The key is only compared and hashed, so byte order does not matter.
    uint64_t key = 0;
    switch (size) {
    case 1:
        key = *at;
        break;
    case 3:
        memcpy(&key, at, 3);
        break;
    case 4:
        memcpy(&key, at, 4);
        break;
    default:
        memcpy(&key, at, size);
        break;
    }
    return key;
}

} // namespace

// Images repeat their colours: of each run of pixels only the distinct colours go through the
// transform, once each, and their results are spread back. Photos and 16-bit gradients hardly
// repeat: once most colours of a run are new, the rest of the block goes through the transform
// as it stands. Every pixel converts on its own, so the result is the one of the whole block
// either way.
int CMM_Hdl::transformDistinct(CS_IndexCard* c, const CMM_Buffer& source, const CMM_Buffer& dest,
                               const uint8_t* in, uint8_t* out) const {
    const int n = source.channels, outN = dest.channels;
    const size_t size = size_t(source.pixelStride); // a colour's bytes, at most 8
    // Widened before multiplying, since the product of line length and lines can exceed an int.
    const size_t pixels = size_t(source.pixelsPerLine) * size_t(source.lines);
    // 65536 entries, a power of two, so a mask can replace the modulo. A run has at most 32768
    // colours, so the table is never more than half full and a probe always reaches an empty slot.
    constexpr size_t kSlots = 2 * kDistinctRun;
    // Slots hold colour numbers below 32768, so this value cannot be mistaken for one.
    constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<uint64_t> keys(kSlots);
    std::vector<uint32_t> slots(kSlots, kEmpty);
    // For each pixel of the run, the number of its colour: pixels A A B A give 0 0 1 0, with two
    // colours to convert.
    std::vector<uint32_t> index(std::min(pixels, kDistinctRun));
    std::vector<uint8_t> colours(kDistinctRun * size), results(kDistinctRun * size_t(outN));
    // Remembers the occupied slots, so that clearing after a run touches those alone and not the
    // whole table.
    std::vector<uint32_t> used;
    used.reserve(kDistinctRun);
    size_t distinctPrevious = 0;
    size_t count = 0;
    for (size_t start = 0; start < pixels; start += count) {
        // count still holds the length of the previous run here, so this must precede its update.
        // After the first run of 4096 pixels, 2049 distinct colours send the rest to
        // transformRest, while 2048 keep the table in use.
        if (start > 0 && 2 * distinctPrevious > count)
            return transformRest(c, source, dest, in + start * size, out + start * size_t(outN),
                                 pixels - start);
        count = std::min(start == 0 ? kProbeRun : kDistinctRun, pixels - start);
        const uint8_t* from = in + start * size;
        uint32_t distinct = 0;
        // Flat areas repeat the colour before: they take its slot without a look-up.
        uint64_t lastKey = 0;
        // Reset for each run because colour numbers start again at 0. The empty mark is also what
        // tells a real previous colour from the initial lastKey.
        uint32_t lastSlot = kEmpty;
        for (size_t p = 0; p < count; ++p) {
            const uint64_t key = distinctKey(from + p * size, size);
            if (lastSlot != kEmpty && key == lastKey) {
                index[p] = lastSlot;
                continue;
            }
            // The shift leaves the top 17 bits of the product and the mask keeps 16 of them. On a
            // collision the search moves to the next slot and wraps at the end.
            size_t h = size_t((key * 0x9E3779B97F4A7C15ull) >> 47) & (kSlots - 1);
            while (slots[h] != kEmpty && keys[h] != key)
                h = (h + 1) & (kSlots - 1);
            // A new colour gets the next number, and its bytes are stored at that position, so
            // colours is a dense line of pixels in order of first appearance.
            if (slots[h] == kEmpty) {
                keys[h] = key;
                slots[h] = distinct;
                used.push_back(uint32_t(h));
                memcpy(&colours[size_t(distinct) * size], from + p * size, size);
                ++distinct;
            }
            index[p] = lastSlot = slots[h];
            lastKey = key;
        }
        // Clearing slots is enough: the search looks at keys only where the slot is occupied, so
        // old keys do no harm.
        for (uint32_t h : used)
            slots[h] = kEmpty;
        used.clear();
        distinctPrevious = distinct;
        // The distinct colours form a single line in the source's sample format, and the results
        // come back in the same order.
        CMM_Buffer src = source, dst = dest;
        src.pixelsPerLine = dst.pixelsPerLine = int32_t(distinct);
        src.lines = dst.lines = 1;
        src.lineStride = int32_t(distinct) * src.pixelStride;
        dst.lineStride = int32_t(distinct) * dst.pixelStride;
        for (int k = 0; k < n; ++k)
            src.channel[k] = colours.data() + size_t(k) * size_t(source.bytesPerSample);
        for (int k = 0; k < outN; ++k)
            dst.channel[k] = results.data() + k;
        if (const int code = c->transformBuffers(src, dst); code != 0)
            return code;
        // Earlier runs have already been written, so a failure above leaves dest partly filled.
        uint8_t* to = out + start * size_t(outN);
        // Copies of a known size are moves, not calls: the loop runs once per pixel.
        auto place = [&](auto width) {
            // index leads each pixel to its converted colour, which puts the results back in pixel
            // order.
            for (size_t p = 0; p < count; ++p)
                memcpy(to + p * width, &results[size_t(index[p]) * width], width);
        };
        if (outN == 4)
            place(std::integral_constant<size_t, 4>());
        else if (outN == 3)
            place(std::integral_constant<size_t, 3>());
        else if (outN == 1)
            place(std::integral_constant<size_t, 1>());
        else
            place(size_t(outN));
    }
    return 0;
}

// With components_ at 0, transformRasterLines answers that nothing is prepared. decodeMode_ at 0
// means samples pass without a table, and prepareRaster relies on that starting value.
void CMM_Hdl::releaseRaster() {
    tables8_.clear();
    tables16_.clear();
    lineBuffer_.clear();
    lineBuffer_.shrink_to_fit();
    decodeMode_ = bits_ = components_ = 0;
}

// Without ranges the decoded value is taken as 0 to 1 and scaled to the full sample range.
void CMM_Hdl::makeDecodeTable(int c2, const double* decode, void* table) const {
    makeLabDecodeTable(c2, decode, nullptr, table);
}

void CMM_Hdl::makeLabDecodeTable(int c2, const double* decode, const double* ranges,
                                 void* table) const {
    const int levels = levelsOf(bits_);
    // c2 is the position of the component's minimum in the decode array, twice the component
    // number, with the maximum right after it.
    const double dmin = decode ? decode[c2] : 0, dmax = decode ? decode[c2 + 1] : 1;
    // There are at least two levels, so the divisor is not zero.
    const double step = (dmax - dmin) / (levels - 1);
    const double max = bits_ == 16 ? 65535 : 255;
    // Lab components scale their value from its default range onto the samples.
    const double rmin = ranges ? ranges[c2] : 0, rmax = ranges ? ranges[c2 + 1] : 1;
    const double scale = ranges ? max / (rmax - rmin) : max;
    // With 8 bits and decode 1 to 0, entry 0 is 255 and entry 255 is 0, an inversion. For Lab a
    // with decode -100 to 100 and range -128 to 127 the scale is 1, so the entries run from 28 to
    // 228.
    auto entry = [&](int k) { return tableEntry(scale * (k * step + dmin - rmin), max); };
    if (bits_ == 16) {
        auto* t = static_cast<uint16_t*>(table);
        for (int k = 0; k < levels; ++k)
            t[k] = uint16_t(entry(k));
        return;
    }
    auto* t = static_cast<uint8_t*>(table);
    for (int k = 0; k < 256; ++k)
        t[k] = uint8_t(entry(std::min(k, levels - 1)));
}

// Describes the source and dest layout of a block and picks the decode tables; no pixel is touched
// yet. The old preparation is dropped first, even if the new one then fails.
int CMM_Hdl::prepareRaster(int index, const double* decode, int bits, int pixelsPerLine, int lines,
                           RasterTransform transform) {
    releaseRaster();
    CS_IndexCard* c = card(index);
    if (!c) {
        report(kRasterBadCard, nullptr);
        return kRasterBadCard;
    }
    rasterCard_ = index;
    if (transform == RasterTransform::MadeFast)
        c->prepareFastTransform();
    const int n = c->inputComponents();
    const int mapped = c->mappedChannelCount();
    const int pass = c->passThroughCount();
    // These limits keep the channel pointers set later within the fixed arrays of CMM_Buffer,
    // pass-through channels of dest included.
    if (pixelsPerLine < 0 || lines < 0 || n < 1 || n > CS_IndexCard::kMaxColorComponents ||
        mapped > CMM_Buffer::kMaxChannels ||
        c->outputComponents() + pass > CMM_Buffer::kMaxChannels) {
        report(kRasterNoKind, nullptr);
        return kRasterNoKind;
    }
    // Packed samples count as one byte because they are unpacked to a byte each before the
    // transform sees them.
    const int sample = bits == 16 ? 2 : 1;
    rasterSource_ = CMM_Buffer{};
    rasterSource_.pixelsPerLine = pixelsPerLine;
    rasterSource_.lines = lines;
    rasterSource_.bytesPerSample = sample;
    rasterSource_.channels = mapped;
    // The stride spans all input components, while channels counts the mapped ones alone; the two
    // differ when the card passes some through.
    rasterSource_.pixelStride = sample * n;
    rasterSource_.lineStride = pixelsPerLine * rasterSource_.pixelStride;
    rasterSource_.extraChannels = c->inputKind() == 8 ? uint8_t(mapped) : 0;
    rasterDest_ = CMM_Buffer{};
    rasterDest_.pixelsPerLine = pixelsPerLine;
    rasterDest_.lines = lines;
    rasterDest_.bytesPerSample = 1;
    rasterDest_.channels = c->outputComponents();
    // With 4 outputs and 2 pass-through components, a dest pixel takes 6 bytes.
    rasterDest_.pixelStride = c->outputComponents() + pass;
    rasterDest_.lineStride = pixelsPerLine * rasterDest_.pixelStride;

    bits_ = bits;
    components_ = n;
    const int kind = c->inputKind();
    if (kind == 6 || kind == 7 || kind > 10) {
        report(kRasterNoKind, nullptr);
        return kRasterNoKind;
    }
    const bool wide = bits == 16, packed = bits == 1 || bits == 2 || bits == 4;
    if (!wide && !packed && bits != 8) {
        report(kRasterBadDepth, nullptr);
        return kRasterBadDepth;
    }
    // The pointer leads into the inner vector's storage, which stays in place when the outer
    // vector grows.
    auto newTable = [&]() -> void* {
        if (wide) {
            tables16_.emplace_back(65536);
            return tables16_.back().data();
        }
        tables8_.emplace_back(256);
        return tables8_.back().data();
    };
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.01; };
    if (kind == 5) {
        // Lab: L 0..100, a and b -128..127.
        const double ranges[6] = {0, 100, -128, 127, -128, 127};
        // A missing decode array counts as the default, so 8- and 16-bit Lab samples then need no
        // table. Packed samples get one in any case, because they must be spread to the full byte
        // range.
        bool defaults = true;
        for (int i = 0; decode && i < 6 && i < 2 * n; ++i)
            defaults = defaults && near(decode[i], ranges[i]);
        if (packed || !defaults) {
            decodeMode_ = packed ? 4 : 2;
            // ranges holds three pairs, so components past the third reuse the last one.
            for (int j = 0; j < n; ++j)
                makeLabDecodeTable(2 * std::min(j, 2), decode ? decode : ranges, ranges,
                                   newTable());
        }
    } else {
        // Modes 1 and 2 decode 8- or 16-bit samples in place, 3 and 4 unpack smaller ones; 1 and 3
        // share one table, 2 and 4 have one per component. RGB with decode 1 0 1 0 1 0 is not the
        // identity but equal throughout, so it gets mode 1.
        bool identity = true, allEqual = true;
        for (int j = 0; decode && j < n; ++j) {
            identity = identity && near(decode[2 * j], 0) && near(decode[2 * j + 1], 1);
            allEqual =
                allEqual && near(decode[2 * j], decode[0]) && near(decode[2 * j + 1], decode[1]);
        }
        if (packed) {
            decodeMode_ = allEqual ? 3 : 4;
        } else if (!identity) {
            decodeMode_ = allEqual ? 1 : 2;
        }
        // A single table is built from the first pair. For 2-bit samples without a decode array
        // its four levels are 0, 85, 170 and 255.
        if (decodeMode_ == 1 || decodeMode_ == 3)
            makeDecodeTable(0, decode, newTable());
        else if (decodeMode_ == 2 || decodeMode_ == 4)
            for (int j = 0; j < n; ++j)
                makeDecodeTable(2 * j, decode, newTable());
    }
    // One byte per sample for the full block, so transformRasterLines need not enlarge it.
    if (packed)
        lineBuffer_.assign(size_t(n) * size_t(pixelsPerLine) * size_t(lines), 0);
    return 0;
}

void CMM_Hdl::unpack(int bits, const uint8_t* packed, uint8_t* line, int pixelsPerLine,
                     int lines) const {
    const size_t samples = size_t(pixelsPerLine) * size_t(components_);
    // Each packed row starts on a byte boundary: 10 one-bit samples take 2 bytes and the last 6
    // bits are padding. The unpacked rows have no padding.
    const size_t rowBytes = (samples * size_t(bits) + 7) / 8;
    const int mask = (1 << bits) - 1;
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = packed + size_t(y) * rowBytes;
        uint8_t* out = line + size_t(y) * samples;
        for (size_t s = 0; s < samples; ++s) {
            const size_t bit = s * size_t(bits);
            // The first sample sits in the highest bits. For 2-bit samples, number 1 of byte 0x1B
            // is shifted right by 4 and masked to 1. Depths of 1, 2 and 4 divide 8, so no sample
            // crosses a byte.
            const int v = (row[bit / 8] >> (8 - bits - int(bit % 8))) & mask;
            const auto& table = decodeMode_ == 4 ? tables8_[s % size_t(components_)] : tables8_[0];
            out[s] = table[size_t(v)];
        }
    }
}

void CMM_Hdl::unpack1Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const {
    unpack(1, packed, line, pixelsPerLine, lines);
}

void CMM_Hdl::unpack2Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const {
    unpack(2, packed, line, pixelsPerLine, lines);
}

void CMM_Hdl::unpack4Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const {
    unpack(4, packed, line, pixelsPerLine, lines);
}

// Converts the full prepared block with the handle's own buffer, so it is not for use by several
// threads at once.
void CMM_Hdl::transformRaster(int index, uint8_t* source, uint8_t* dest) {
    report(transformRasterLines(index, source, dest, rasterSource_.lines, lineBuffer_), nullptr);
}

// Works on copies of the prepared descriptors and only reads the handle; what it writes is source,
// dest and the unpacked buffer, which each thread must have for itself.
int CMM_Hdl::transformRasterLines(int index, uint8_t* source, uint8_t* dest, int lines,
                                  std::vector<uint8_t>& unpacked) const {
    CS_IndexCard* c = card(index);
    // index must be the card last prepared. Adding a card through addCard resets rasterCard_, so
    // this check then fails.
    if (!c || index != rasterCard_ || components_ == 0)
        return kRasterNotPrepared;
    if (!source || !dest)
        return 104;
    if (lines < 0 || lines > rasterSource_.lines)
        return kRasterNoKind;
    const int n = components_;
    const int pixels = rasterSource_.pixelsPerLine;
    const size_t samples = size_t(n) * size_t(pixels) * size_t(lines);
    const bool packed = bits_ < 8;
    // The swap to native order happens in place and must come before the tables, which are indexed
    // by the native value. Bytes 12 34 (hex) become the value 0x1234. The source is changed, so
    // each block must be freshly filled before another call.
    if (bits_ == 16) {
        for (size_t i = 0; i < samples; ++i) {
            uint8_t* p = source + 2 * i;
            const uint16_t v = uint16_t(p[0] << 8 | p[1]);
            memcpy(p, &v, 2);
        }
    }
    switch (decodeMode_) {
    case 1:
        if (bits_ == 16) {
            for (size_t i = 0; i < samples; ++i) {
                uint16_t v;
                memcpy(&v, source + 2 * i, 2);
                v = tables16_[0][v];
                memcpy(source + 2 * i, &v, 2);
            }
        } else {
            for (size_t i = 0; i < samples; ++i)
                source[i] = tables8_[0][source[i]];
        }
        break;
    case 2:
        for (size_t i = 0; i < samples; ++i) {
            // Samples are interleaved, so the position modulo n gives the component and with it
            // the table.
            const size_t j = i % size_t(n);
            if (bits_ == 16) {
                uint16_t v;
                memcpy(&v, source + 2 * i, 2);
                v = tables16_[j][v];
                memcpy(source + 2 * i, &v, 2);
            } else {
                source[i] = tables8_[j][source[i]];
            }
        }
        break;
    case 3:
    case 4:
        if (bits_ != 1 && bits_ != 2 && bits_ != 4)
            return kRasterBadDepth;
        // The buffer only grows, so a caller can reuse it for blocks of varying height.
        if (unpacked.size() < samples)
            unpacked.resize(samples);
        unpack(bits_, source, unpacked.data(), pixels, lines);
        break;
    default:
        break;
    }
    // The prepared descriptors hold the full block's line count; a shorter last block needs its
    // own.
    CMM_Buffer src = rasterSource_, dst = rasterDest_;
    src.lines = dst.lines = lines;
    const int sample = bits_ == 16 ? 2 : 1;
    uint8_t* base = packed ? unpacked.data() : source;
    const int mapped = c->mappedChannelCount();
    const std::vector<int>& map = c->colorantMap();
    // The short way needs each pixel to fit the 8-byte key and dest to hold nothing but outputs:
    // 16-bit CMYK just fits with 8 bytes, while five 16-bit components take 10 and go the general
    // way.
    if (map.empty() && n * sample <= 8 && c->passThroughCount() == 0)
        return transformDistinct(c, src, dst, base, dest);
    for (int j = 0; j < n; ++j) {
        // Map values below 32 name a mapped channel, and those from 32 up a pass-through one
        // placed after the mapped channels: with 4 mapped, 33 goes to channel 5. A negative value
        // leaves the component out.
        const int m = map.empty() ? j : map[size_t(j)];
        uint8_t* p = base + size_t(j) * size_t(sample);
        if (m >= 0 && m < 32)
            src.channel[m] = p;
        else if (m >= 32 && mapped + (m - 32) < CMM_Buffer::kMaxChannels)
            src.channel[mapped + (m - 32)] = p;
    }
    // The pass-through bytes follow the outputs within each dest pixel, matching the stride set in
    // prepareRaster.
    const int outputs = c->outputComponents() + c->passThroughCount();
    for (int k = 0; k < outputs && k < CMM_Buffer::kMaxChannels; ++k)
        dst.channel[k] = dest + k;
    return c->transformBuffers(src, dst);
}
