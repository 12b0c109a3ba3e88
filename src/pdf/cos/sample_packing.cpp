#include "pdf/cos/sample_packing.h"

#include <cstring>
#include <vector>

namespace {

// What is left to do once the sizes are known: nothing (no samples, an unknown depth, or 8 bits,
// copied here as they stand), 16 bits, or 1, 2 or 4 bits to a byte.
enum class RowWork { Done, Wide, Packed };

RowWork rowWork(const uint8_t* source, uint8_t* target, int width, int rows, int bits,
                int components, size_t& samples, size_t& packed) {
    if (width <= 0 || rows <= 0 || components <= 0)
        return RowWork::Done;
    samples = static_cast<size_t>(width) * components;
    packed = packedRowBytes(width, components, bits);
    switch (bits) {
    case 8:
        if (source != target)
            std::memmove(target, source, samples * rows);
        return RowWork::Done;
    case 16:
        return RowWork::Wide;
    case 1:
    case 2:
    case 4:
        return RowWork::Packed;
    default:
        return RowWork::Done;
    }
}

} // namespace

void packSamples(const uint8_t* source, uint8_t* target, int width, int rows, int bits,
                 int components) {
    size_t samples = 0, packed = 0;
    const RowWork work = rowWork(source, target, width, rows, bits, components, samples, packed);
    if (work == RowWork::Wide) {
        // Wider than the source: back to front so the result may overwrite its source.
        for (size_t i = samples * rows; i-- > 0;) {
            const uint8_t v = source[i];
            target[2 * i] = v;
            target[2 * i + 1] = v;
        }
    }
    if (work != RowWork::Packed)
        return;
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = source + y * samples;
        uint8_t* out = target + y * packed;
        for (size_t b = 0; b < packed; ++b) {
            unsigned acc = 0;
            for (int k = 0; k < perByte; ++k) {
                const size_t s = b * perByte + k;
                const unsigned v = s < samples ? (in[s] & mask) : 0;
                acc |= v << (8 - bits * (k + 1));
            }
            out[b] = static_cast<uint8_t>(acc);
        }
    }
}

void unpackSamples(const uint8_t* source, uint8_t* target, int width, int rows, int bits,
                   int components) {
    size_t samples = 0, packed = 0;
    const RowWork work = rowWork(source, target, width, rows, bits, components, samples, packed);
    if (work == RowWork::Wide)
        for (size_t i = 0; i < samples * rows; ++i)
            target[i] = source[2 * i];
    if (work != RowWork::Packed)
        return;
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    // Back to front: the wider result may overwrite its packed source.
    for (int y = rows; y-- > 0;) {
        const uint8_t* in = source + y * packed;
        uint8_t* out = target + y * samples;
        for (size_t s = samples; s-- > 0;) {
            const uint8_t byte = in[s / perByte];
            const int k = static_cast<int>(s % perByte);
            out[s] = static_cast<uint8_t>((byte >> (8 - bits * (k + 1))) & mask);
        }
    }
}

size_t pickChannels(const uint8_t* source, uint8_t* target, const int indexes[4], int width,
                    int rows, int bits, int channels) {
    if (width <= 0 || rows <= 0 || channels <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * rows;
    if (bits == 8 || bits == 16) {
        const size_t bytes = bits / 8;
        for (size_t p = 0; p < pixels; ++p) {
            const uint8_t* in = source + p * channels * bytes;
            uint8_t* out = target + p * 4 * bytes;
            for (int k = 0; k < 4; ++k) {
                const int ix = indexes[k];
                for (size_t b = 0; b < bytes; ++b)
                    out[k * bytes + b] = ix >= 0 && ix < channels ? in[ix * bytes + b] : 0;
            }
        }
        return pixels * 4 * bytes;
    }
    // The 8-bit pick is wider than the packed result the caller's buffer is sized for, so it
    // goes through a buffer of its own.
    std::vector<uint8_t> unpacked(pixels * channels);
    unpackSamples(source, unpacked.data(), width, rows, bits, channels);
    std::vector<uint8_t> picked(pixels * 4);
    pickChannels(unpacked.data(), picked.data(), indexes, width, rows, 8, channels);
    packSamples(picked.data(), target, width, rows, bits, 4);
    return static_cast<size_t>(rows) * packedRowBytes(width, 4, bits);
}
