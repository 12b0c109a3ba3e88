// The colour handle of one colour run: its index cards (colour transforms of the colour module),
// addressed by position, with every failure reported to the run's messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/object.h"
#include "color/cs_index_card.h"
#include "color/gen_icc_profile.h"

class AnyInfo;

class CMM_Hdl : public Object {
public:
    // The message list is borrowed and must outlive the handle; the folder (for generated
    // profiles) is copied and may be null.
    CMM_Hdl(AnyInfo* info, const char* tempFolder);
    ~CMM_Hdl() override;

    // Profiles come as a UTF-8 path, as bytes with their length, or not at all (null / empty).
    // Returns the new card's index, or -1 with the reason in the message list.
    int addCard(int inputKind, int inputComponents, int outputKind, int outputComponents,
                int intent, const char* inputPath, CmmProfileBytes inputBytes,
                const char* outputPath, CmmProfileBytes outputBytes, int options,
                const char* thirdPath, CmmProfileBytes thirdBytes);
    // Cards of the calibrated spaces through a profile generated in the temporary folder (and
    // deleted afterwards): CalGray (1 component) and CalRGB (3) report a failed generation and
    // make no card. A Lab card with a white point near D50 and no third profile converts from
    // Lab through the output profile alone; otherwise through a generated Lab profile, or
    // without one when it cannot be generated. The Lab range of the parameters is set.
    int addCalGrayCard(int outputKind, int outputComponents, int intent, const char* outputPath,
                       CmmProfileBytes outputBytes, const CalGrayParams& params, int options,
                       const char* thirdPath, CmmProfileBytes thirdBytes);
    int addCalRGBCard(int outputKind, int outputComponents, int intent, const char* outputPath,
                      CmmProfileBytes outputBytes, const CalRGBParams& params, int options,
                      const char* thirdPath, CmmProfileBytes thirdBytes);
    int addLabCard(int outputKind, int outputComponents, int intent, const char* outputPath,
                   CmmProfileBytes outputBytes, const LabParams& params, int options,
                   const char* thirdPath, CmmProfileBytes thirdBytes);
    // A DeviceN card over count colorants: each colorant's paper container profile is chosen
    // in profileFolder by its name (containerProfileName); labTriples holds 3 doubles per
    // colorant, opacities one (-1 not given); no output profile (or output kind 5) gives Lab.
    // Failures are reported as warnings.
    int addDeviceNCard(int intent, int count, const char* profileFolder, const char* const* names,
                       const double* labTriples, const double* opacities, int outputKind,
                       int outputComponents, const char* outputPath, const int* map);
    int transformColor(int card, const double* in, double* out);
    void setLabRange(int card, double amin, double amax, double bmin, double bmax);
    // The whole file; 0 (and message 76 with the path) when it cannot be read. For DeviceN
    // (kind 9) an 'MCHn' data colour space is rewritten as 'nCLR'.
    size_t readProfileFile(const char* path, std::vector<uint8_t>& out, int kind);

    // Data colour space and PCS kinds of a profile's header (0 CMYK, 1 RGB, 2 gray, 5 Lab,
    // 11 XYZ, 9 n-colour, 12 other; MCHn is 9 only as data colour space) and whether it is a
    // device link; from the file, or without a path from the bytes. False (message 52 with the
    // path) when the header cannot be read.
    bool readProfileKinds(const char* path, CmmProfileBytes bytes, int* colorSpaceKind,
                          int* pcsKind, bool* deviceLink);
    // The colorant names of a profile by its data colour space (n-colour and MCHn spaces from
    // the colorant table, CMY and GRAY by name); otherwise count names "Unknown%d" and false.
    bool getProfileColorants(const char* path, int* count, std::vector<std::string>& names);

    // Raster conversion, one image at a time: prepareRaster (decode: two doubles per input
    // component, or null; 1, 2, 4, 8 or 16 bits) answers a message code (0: prepared);
    // transformRaster converts one block of the prepared size from source (16-bit samples
    // big-endian; 8- and 16-bit data is decoded in place) into 8-bit interleaved dest with the
    // pass-through components appended; errors go to the messages.
    // Whether the card first derives its fast transform (a table for many samples), or converts
    // through its plain one.
    enum class RasterTransform : bool { AsIs, MadeFast };
    int prepareRaster(int card, const double* decode, int bitsPerComponent, int pixelsPerLine,
                      int lines, RasterTransform transform);
    void transformRaster(int card, uint8_t* source, uint8_t* dest);
    // The same for the first lines (at most the prepared count) of a block, answering the
    // message code instead of reporting it; samples of fewer than 8 bits are unpacked into the
    // caller's buffer. Several threads may convert blocks of their own at once once the card
    // has converted a block on its owner's thread (its transform is made on first use) and as
    // long as nothing else calls into the handle.
    int transformRasterLines(int card, uint8_t* source, uint8_t* dest, int lines,
                             std::vector<uint8_t>& unpacked) const;
    void releaseRaster();
    // Decode tables: 256 bytes (1 to 8 bits; fewer levels filled with the last entry) or 65536
    // 16-bit entries. Lab components scale their decoded value to the default range.
    void makeDecodeTable(int componentTimesTwo, const double* decode, void* table) const;
    void makeLabDecodeTable(int componentTimesTwo, const double* decode, const double* ranges,
                            void* table) const;
    void unpack1Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const;
    void unpack2Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const;
    void unpack4Bit(const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const;
    int rasterDecodeMode() const { return decodeMode_; }
    // The unpacked samples of the last block of fewer than 8 bits.
    const std::vector<uint8_t>& rasterLineBuffer() const { return lineBuffer_; }

    int cardCount() const { return int(cards_.size()); }
    // Null for an index outside the list.
    CS_IndexCard* card(int index) const;
    int currentRasterCard() const { return rasterCard_; }

private:
    void report(int code, const char* text, int severity = 2);
    void reportStatus(const Status& st, const char* fallbackText);
    bool errorPending() const;

    AnyInfo* info_;
    std::string tempFolder_;
    void unpack(int bits, const uint8_t* packed, uint8_t* line, int pixelsPerLine, int lines) const;
    // A prepared block of 8- or 16-bit samples of at most 8 bytes a pixel without pass-through
    // (in: the decoded samples, out: dest's interleaved samples), each distinct colour converted
    // once.
    int transformDistinct(CS_IndexCard* card, const CMM_Buffer& source, const CMM_Buffer& dest,
                          const uint8_t* in, uint8_t* out) const;

    std::vector<ObjRef<CS_IndexCard>> cards_;
    int rasterCard_ = -1;
    CMM_Buffer rasterSource_{};
    CMM_Buffer rasterDest_{};
    int decodeMode_ = 0;
    int bits_ = 0;
    int components_ = 0;
    std::vector<std::vector<uint8_t>> tables8_;
    std::vector<std::vector<uint16_t>> tables16_;
    std::vector<uint8_t> lineBuffer_;
};

// The paper container profile of a colorant name: matte for "PANTONE ... M", uncoated for
// "PANTONE ... U" and "HKS ... N", gloss otherwise.
const char* containerProfileName(const char* colorantName);

// The device class of profile bytes ('link', 'prtr', ...), 0 when the header cannot be read.
uint32_t profileClassOf(CmmProfileBytes profile);
