// The image resampling of a document run, as the document layer sees it: the settings of one
// run and the engine that carries it out. The engine lives above this layer (it needs the image
// scaler); the plug-in registers it at start-up, tests register their own. Without one, runs
// end with an error.
#pragma once

#include <cstdint>

class AnyAbort;
class AnyProgress;
class DPartNode;
class PDFToolX;

// Settings of one image class (colour, grey or bitmap).
struct ImageClassSettings {
    int32_t mode = 0;     // 0 off, 1 automatic, 2 nearest, 3 box, 4 linear, 5 bicubic, 6 Gaussian,
                          // 7 Bessel
    double target = 0;    // pixels per inch of a resampled image
    double threshold = 0; // effective resolution above which an image is resampled
    int32_t compression = 0; // 0 automatic, 1 Flate, 2 JPEG, 3 none, 4 CCITT, 5 JPEG 2000
    int32_t quality = 0;     // 1 .. 100 for JPEG and JPEG 2000
};

struct ResampleRequest {
    DPartNode* tree = nullptr; // PDF/VT records, or none
    int32_t first = 0, last = 0;
    // View mode: the new images only become view alternates; optimise mode: they replace the
    // images, and images that are not resampled may be recompressed.
    bool view = false;
    ImageClassSettings color, gray, bitmap;
    AnyAbort* abort = nullptr;
    AnyProgress* progress = nullptr;
};

class ImageResampler {
public:
    virtual ~ImageResampler() = default;
    // Runs the request on the tool's document; count receives the images that got a new
    // stream. Messages go to the tool's AnyInfo.
    virtual bool resampleImages(PDFToolX& tool, const ResampleRequest& request, int32_t& count) = 0;
};

// The registered engine (none at first). The caller keeps it alive while registered.
void setImageResampler(ImageResampler* resampler);
ImageResampler* imageResampler();
