// The colour module: ICC transforms and profile reading over Little CMS 2, called by the colour
// handle's index cards and by profile inspection only.
//
// Results: 0 on success, or a negative module result of -200..-220 (the callers map them to
// message codes). Meanings the callers leave to the module:
// - intent bytes 0-3 are the ICC intents (0 perceptual, 1 relative colorimetric, 2 saturation,
//   3 absolute colorimetric); 4, 5 and 6 are perceptual, relative and saturation with black-point
//   compensation; other values are relative colorimetric;
// - flag 0x01000000 makes a transform from device values to Lab, 0x00400000 one from Lab to device
//   values (one profile); device links are used as they stand; bits not named here are ignored;
// - keep black, between CMYK ends only and for every intent but absolute colorimetric (which
//   reproduces the source's colour): with the option marker 0x20, bit 0x20000000 alone (1) keeps
//   the black plane (lcms2's K-plane preserving intent: K runs through the profiles' black tone
//   curve, C, M and Y are rebuilt around it), 0x10000000 alone (2) keeps black ink only (lcms2's
//   K-only preserving intent: a colour of K alone stays K alone, other colours convert by that
//   intent), both (3) keep the black plane and leave a colour of K alone exactly as it is;
// - pure inks, between ends of one device space: 0x08000000 keeps pure primaries pure, 0x02
//   primaries and secondaries (output channels that are not inked in the input of a one- or
//   two-ink colour are zero); between CMYK ends C, M and Y are counted (a K-only colour is the
//   keep-black rule's) and K stays zero where the input has none; with 0x40000 (smooth) a colour
//   whose further inks stay below 10 % blends from the pure answer into the transform's: those
//   outputs are scaled by the strongest further ink / 10 %;
// - a chain of profiles is one multiprofile transform; a chain of one profile that is not a
//   device link converts device values to Lab;
// - samples of 1, 2 and 8 bytes (doubles) are read and written through the channel pointers and
//   strides of CMM_Buffer; Lab samples use the ICC v4 encoding (lcms2's TYPE_Lab_8 / TYPE_Lab_16,
//   and for doubles L/100, a/255 + 128/255, b/255 + 128/255);
// - DeviceN transforms (233) mix by a paper model: each tint runs from its paper's white (the
//   media white point of its container profile) to the colorant's Lab along the paper's tone
//   curve (the container's gray curve, 0 full ink, 1 paper: coverage = 1 - curve(1 - tint));
//   per XYZ channel, relative to the paper, colorants without opacity combine subtractively,
//   a colorant of opacity o covers what lies below by coverage x o (0, transparent: nothing;
//   1: opaque); the first colorant's paper is the substrate; the result goes through the output
//   profile from Lab (D50), or out as Lab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// Module results. 0 is success.
enum CmmResult : int32_t {
    kCmmOk = 0,
    kCmmErrTransform = -200, // the transform failed
    kCmmErrArgument = -201,  // a missing or invalid argument
    kCmmErrFormat = -202,    // sample size or channel count not supported
    kCmmErrMemory = -203,
    kCmmErrFileOpen = -208,   // a profile file does not open
    kCmmErrConnection = -209, // the profiles of a chain do not connect
    kCmmErrIntent = -210,
    kCmmErrLink = -211, // a device link in the wrong place
    kCmmErrTagMissing = -216,
    kCmmErrBufferSize = -217,  // the caller's buffer is too small
    kCmmErrColorants = -218,   // colorant records that cannot be used
    kCmmErrProfile = -219,     // a malformed profile
    kCmmErrNoTransform = -220, // no transform to work with
};

// A big-endian 32-bit number of profile bytes.
inline uint32_t iccBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Profile bytes with their length: the module never reads past it.
struct CmmProfileBytes {
    const uint8_t* data;
    uint32_t size;
};

class CmmTransform;
class CmmProfileReader;

// Creating calls (by ordinal of the original module). On success *slot receives a new transform
// that the caller releases; on failure *slot is left null. The debug name is accepted and not
// written.
int32_t cmmOpenProfileFile(const char* utf8Path, uint8_t intent, uint32_t flags, int32_t zero,
                           CmmTransform** slot, const char* debugName); // 425
int32_t cmmOpenProfileData(CmmProfileBytes profile, uint8_t intent, uint32_t flags, uint32_t size,
                           CmmTransform** slot, const char* debugName); // 406
int32_t cmmOpenProfilePair(CmmProfileBytes first, uint8_t intent1, CmmProfileBytes second,
                           uint8_t intent2, uint32_t flags, int32_t zero, CmmTransform** slot,
                           const char* debugName); // 409
int32_t cmmOpenProfileTriple(CmmProfileBytes first, uint8_t intent1, CmmProfileBytes second,
                             int32_t zero1, int32_t zero2, CmmProfileBytes third, uint8_t intent3,
                             uint32_t flags, int32_t zero, CmmTransform** slot,
                             const char* debugName); // 416
// A DeviceN transform from colorant records through the paper model (below): stageCount stage
// blocks (the first gives the flag word and intent byte), a third block, *count colorant records
// (1..32, each with its paper's container profile, Lab and opacity), then the output profile or
// none (Lab out, as with flag 0x01000000). The other arguments are accepted and unused.
int32_t cmmOpenColorants(CmmTransform** slot, int32_t stageCount, const CMM_ProfileRequest* stages,
                         const CMM_ProfileRequest* third, CMM_ProfileRequest* const* colorants,
                         uint32_t flags, uint32_t param, int32_t six, const int32_t* count,
                         int32_t zero1, int32_t zero2, int32_t zero3, int32_t zero4,
                         const char* outputPath, int32_t zero5); // 233
CmmTransform* cmmNewTransform(int32_t zero1, int32_t zero2);     // 163
CmmProfileReader* cmmNewProfileReader(int32_t zero);             // 160
// The built-in profile (sRGB, ICC v2): without a buffer *size receives its length; with one
// the bytes are copied when *size is large enough (else kCmmErrBufferSize) and *size is set.
int32_t cmmGetBuiltInProfile(int32_t zero, uint8_t* buffer, uint32_t* size); // companion 202

// One colour transform. Samples are read through CMM_Buffer channel pointers; 1- and 2-byte
// samples are device values 0..max, 8-byte samples doubles 0..1 (Lab in the encoding above).
class CmmTransform {
public:
    virtual ~CmmTransform();
    int32_t transformBuffers(const CMM_Buffer* source, const CMM_Buffer* destination);
    // False: the caller keeps this transform as its main one.
    bool staysSecondary() const;
    void release() { delete this; }
    // values: max(input, output) doubles 0..1, input channels in, output channels out.
    int32_t transformColor(double* values);
    // Makes target a transform of the same profiles and intents. Its buffers of 1- and 2-byte
    // samples from gray or RGB go through lcms2's precalculated table (within a few 8-bit steps
    // of the exact chain, far faster); other buffers and single colours keep the exact chain.
    int32_t derive(uint32_t flags, int32_t zero, CmmTransform* target);

    int inputChannels() const;
    int outputChannels() const;
    // What the module took from colorant record index of a DeviceN transform: the name (up to
    // 32 bytes, zero-terminated here), Lab and opacity (negative: not given). kCmmErrArgument
    // for an index the transform does not hold.
    int32_t colorantRecord(int index, char name[33], double lab[3], double* opacity) const;

    struct State;
    explicit CmmTransform(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

// Reads a profile's colorant table and tags.
class CmmProfileReader {
public:
    static constexpr int kColorantEntrySize = 38; // 32 name bytes, three 16-bit PCS values
    CmmProfileReader();
    virtual ~CmmProfileReader();
    int32_t openMemory(CmmProfileBytes profile, int32_t minusOne, int32_t three, int32_t zero);
    int32_t openFile(const char* utf8Path, int32_t minusOne, int32_t three, int32_t zero);
    void release() { delete this; }
    // count holds the capacity (entries of 38 bytes) on entry and the entries on return.
    int32_t readColorantTable(uint32_t selector, int32_t* count, uint8_t* entries);
    // Without a buffer *size receives the tag's size; with one the tag's bytes (from its type
    // signature on) are copied when *size is large enough.
    int32_t readTag(uint32_t signature, int32_t zero, uint32_t* size, uint8_t* buffer);

private:
    std::vector<uint8_t> bytes_;
};

// Checks the structure of ICC profile bytes: the header's size within the buffer (a larger
// header size is malformed), the tag count and every tag's offset and size within the profile.
// Returns kCmmOk or kCmmErrProfile.
int32_t cmmCheckProfile(CmmProfileBytes profile);
