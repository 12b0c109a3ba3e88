// The host's stream encoders: the inverse of the standard filters the host can write.
#pragma once

#include <functional>
#include <string>

#include "pdf/fz_engine.h"

namespace fphost {

// Encoder settings read from a stream's encode or decode parameters.
struct EncodeParams {
    int colors = 1;
    int bitsPerComponent = 8;
    int columns = 1;
    int rows = 0;
    int predictor = 1;
    int k = 0;
    double qFactor = 0.5; // DCT: scale of the standard quantisation tables
    int quality = 100;    // JPX: 100 lossless, below that a compression ratio
    int tileWidth = 0;    // JPX tiles, 0 for one tile
    int tileHeight = 0;
    bool colorTransform = true; // JPX: RGB through the component transform
    // JPX: the enumerated colour space the colour box names (12 CMYK, 14 CIELab, 16 sRGB, 17
    // gray: the first "Method" of "ColorSpace"); 0 names it by the component count.
    int enumeratedSpace = 0;
};

// Reads the settings of a parameter dictionary (null gives the defaults).
EncodeParams readEncodeParams(pdf_obj* params);

// Flate at the host's level of the bytes read(buffer, room) hands over until it hands over 0:
// the bytes encodeWithFilter("FlateDecode", ...) gives for all of them, without holding them, in
// a new engine buffer the caller drops. length: the bytes read will hand over (< 0: unknown).
fz_buffer* flateFrom(const std::function<size_t(char* buffer, size_t room)>& read,
                     long long length);

// DCT of the samples read(buffer, room) hands over, a band of rows at a time: the bytes
// encodeWithFilter("DCTDecode", ...) gives for them, without holding the image. Raises
// cosErrBadFilter where that would, and when the samples end before the image's last row.
std::string dctFrom(const std::function<size_t(char* buffer, size_t room)>& read,
                    const EncodeParams& p);
// True for the DCT filter's full or abbreviated name.
bool isDctFilter(const char* filter);

// Encodes data with the filter named (full or abbreviated name). Raises cosErrBadFilter for a
// filter the host does not write or data that does not fit the settings.
std::string encodeWithFilter(const char* filter, const std::string& data, const EncodeParams& p);

} // namespace fphost
