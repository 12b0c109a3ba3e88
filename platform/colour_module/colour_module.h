// The colour module: ICC transforms and profile reading over Little CMS 2, called by the colour
// handle's index cards and by profile inspection only.
//
// Results: 0 on success, or a negative module result of -200..-220 (the callers map them to
// message codes). Meanings the callers leave to the module:
// - intent bytes 0-3 are the ICC intents (0 perceptual, 1 relative colorimetric, 2 saturation,
//   3 absolute colorimetric); 4, 5 and 6 are perceptual, relative and saturation with black-point
//   compensation;
// - flag 0x01000000 makes a transform from device values to Lab, 0x00400000 one from Lab to device
//   values; the keep-black bits (0x20/0x21 with 0x08000000) select lcms2's K-only and K-plane
//   preserving intents; 0x02 keeps pure primaries and secondaries pure; device links are used as
//   they stand; bits not named here are ignored;
// - a chain of profiles is one multiprofile transform;
// - samples of 1, 2 and 8 bytes (doubles) are read and written through the channel pointers and
//   strides of CMM_Buffer; Lab samples use the ICC v4 encoding (lcms2's TYPE_Lab_8 / TYPE_Lab_16,
//   and for doubles L/100, a/255 + 128/255, b/255 + 128/255).
#pragma once

#include <cstddef>
#include <cstdint>

// One colorant (or one stage) of a DeviceN transform request, and the colorant record of the
// object library: one layout, fixed field by field. It owns nothing; the profile path must stay
// valid until the module has returned. Offsets are those of x86-64 (the path is a native
// pointer, the later fields keep their natural alignment).
struct CmmColorantRec {
    CmmColorantRec(const char* profilePath, int32_t index, const char* name, const double* lab,
                   double param1, double param2, uint32_t valueCount, const double* values,
                   double param3, uint32_t code, uint32_t codeParam);

    const char* profilePath; // UTF-8, or null
    int32_t index;           // -1 for colorant records, 0 for stage blocks
    char name[32];           // zero-terminated only when shorter than 32 bytes
    double lab[3];           // L, a, b; -1 each when not given
    double param1;           // -1
    double param2;           // opacity: 0 transparent, 1 opaque, -1 not given
    double param3;           // -1
    double values[64];       // -1 where not given
    int32_t reserved;        // 0
    int32_t reserved2;       // not set
    uint32_t code;           // flag word
    uint32_t codeParam;      // 1024 for colorant records
    uint8_t codeByte1;       // intent bytes
    uint8_t codeByte2;
};
using CMM_ProfileRequest = CmmColorantRec;

static_assert(offsetof(CmmColorantRec, profilePath) == 0);
static_assert(offsetof(CmmColorantRec, index) == 8);
static_assert(offsetof(CmmColorantRec, name) == 12);
static_assert(offsetof(CmmColorantRec, lab) == 48);
static_assert(offsetof(CmmColorantRec, param1) == 72);
static_assert(offsetof(CmmColorantRec, param2) == 80);
static_assert(offsetof(CmmColorantRec, param3) == 88);
static_assert(offsetof(CmmColorantRec, values) == 96);
static_assert(offsetof(CmmColorantRec, reserved) == 608);
static_assert(offsetof(CmmColorantRec, code) == 616);
static_assert(offsetof(CmmColorantRec, codeParam) == 620);
static_assert(offsetof(CmmColorantRec, codeByte1) == 624);
static_assert(offsetof(CmmColorantRec, codeByte2) == 625);
static_assert(sizeof(CmmColorantRec) == 632);

// Description of an interleaved (or planar) sample buffer. Zero it before use.
struct CMM_Buffer {
    static constexpr int kMaxChannels = 65;

    int32_t pixelsPerLine;
    int32_t lines;
    int32_t bytesPerSample; // 1, 2, or 8 for doubles
    int32_t channels;       // transform channels
    int32_t pixelStride;    // bytes
    int32_t lineStride;     // bytes
    uint8_t extraChannels;  // transform channels of a colorant-profile card, else 0
    uint8_t zero[7];
    // Start of each channel: the transform channels first, then the pass-through channels.
    uint8_t* channel[kMaxChannels];
};

static_assert(offsetof(CMM_Buffer, pixelsPerLine) == 0);
static_assert(offsetof(CMM_Buffer, lineStride) == 20);
static_assert(offsetof(CMM_Buffer, extraChannels) == 24);
static_assert(offsetof(CMM_Buffer, channel) == 32);
static_assert(sizeof(CMM_Buffer) == 32 + 65 * 8);
