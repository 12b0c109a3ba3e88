// The document layer's image resampler: measures how large every image is drawn on the pages,
// resamples the images drawn at more than their class's threshold through the image scaler,
// re-encodes others, and either attaches the new streams as view alternates (view mode) or
// replaces the images by them (optimise mode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/doc/image_resampling.h"

class AnyInfo;
struct ImageAttrs;
struct ImageScaler;

class DocumentResampler : public ImageResampler {
public:
    bool resampleImages(PDFToolX& tool, const ResampleRequest& request, int32_t& count) override;
};

// Marks the images the page draws with "KRVSRes" [x, y, threshold] (their lowest effective
// resolutions so far); the number of newly marked images, 0 on a page that does not parse
// (warning 200). marked collects every image given a marker, for the run's clean-up.
int32_t markImageResolutions(AnyInfo* info, PDPage page, double colorThreshold,
                             double grayThreshold, double bitmapThreshold,
                             std::vector<CosObj>& marked);

// The resampled stream of one image (scales per axis, a mode 1 .. 7, a compression 0 .. 5), or
// the null object with "Image Scaler (%x)" in info. Results larger than the spill limit are
// written through a scratch file in spillFolder (none: the current folder).
CosObj resampleImage(AnyInfo* info, CosDoc doc, const ImageAttrs& attrs, double scaleX,
                     double scaleY, int32_t mode, int32_t compression, int32_t quality,
                     CosObj image, ImageScaler& scaler, const char* spillFolder = nullptr);

// Decoded result size above which resampled images go through a scratch file.
inline constexpr int64_t kResampleSpillLimit = int64_t(128) << 20;
void setResampleSpillLimit(int64_t bytes);

// Why a re-encoding that was due did not happen: the image's data did not decode whole, or
// the host refused to encode them (its error code, 0 for the former).
struct RecompressFailure {
    bool failed = false;
    ASErrorCode hostError = 0;
};

// The image re-encoded with the compression (1 Flate, 2 JPEG, 4 CCITT, 5 JPEG 2000), or the
// null object when that would change nothing or failed. A failure is added to info (error 3,
// "PDFToolX::recompressImage") and noted in failure; the image is left as it was.
CosObj recompressImage(AnyInfo* info, CosDoc doc, const ImageAttrs& attrs, int32_t compression,
                       int32_t quality, CosObj image, RecompressFailure* failure = nullptr);

// Components and bits per component of a JPEG 2000 stream's leading bytes, from the image
// header of a JP2 file or the SIZ marker of a bare codestream; false when they cannot be told
// from these bytes or the samples are no plain device colours (a palette, subsampled, signed
// or mixed-depth components, other than 1, 3 or 4 components).
bool jpxSampleFormat(const uint8_t* bytes, size_t length, int& components, int& bits);

// The same for a whole stream read through `read` (fills up to n bytes, returns how many; 0 at
// the end): the boxes of a JP2 file ahead of the codestream are read past however long they
// are (metadata, ICC profiles). A JP2 file is also refused when its header says the samples
// are no plain device colours: a palette, a channel that is not a colour (opacity), or a
// colour ("colr") box other than sRGB, sYCC, greyscale or CMYK with as many components.
bool jpxStreamFormat(const std::function<size_t(uint8_t*, size_t)>& read, int& components,
                     int& bits);

// The filter kind of the scaler for a mode at scale s (1-bit images: nearest in mode 1).
int32_t scalerKindFor(int32_t mode, double scale, bool oneBit);

// Registers the resampler with the document layer (at plug-in start).
void installDocumentResampler();
