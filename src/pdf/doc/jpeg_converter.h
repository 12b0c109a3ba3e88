// JPEGConverter: a JPEG file as a PDF image XObject without decoding it. The file's bytes
// become the image stream under DCTDecode; only the header is read, for size, components and
// resolution. With the cache on, a file is read from disk once while the converter lives.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "fpsdk/calls.h"

class FilePath;
class PDFTool;
class PDFXImage;
class PDFXObject;

class JPEGConverter {
public:
    JPEGConverter();
    ~JPEGConverter();
    JPEGConverter(const JPEGConverter&) = delete;
    JPEGConverter& operator=(const JPEGConverter&) = delete;

    void enableCache();
    // A new image in the tool's document; w and h receive its size in points (pixels at the
    // header's resolution, else at defaultResolution). Null on failure: error 53 with the path
    // for a file that cannot be read, the JPEG reader's errors for a bad header, error 204 for
    // a host error, in the tool's message list.
    std::unique_ptr<PDFXImage> loadImage(const FilePath& file, PDFTool& tool,
                                         double defaultResolution, double& w, double& h);
    std::unique_ptr<PDFXImage> convert(const unsigned char* bytes, size_t length, PDFTool& tool,
                                       double defaultResolution, double& w, double& h);
    // A form drawing the image at w x h points under the name "Jp1".
    std::unique_ptr<PDFXObject> makeForm(PDFXImage& image, PDFTool& tool, double w, double h);
    // loadImage, then makeForm at its size.
    std::unique_ptr<PDFXObject> placeJPEG(const FilePath& file, PDFTool& tool,
                                          double defaultResolution);

private:
    // The file's bytes and size by path: every document gets its own stream made from them.
    struct Entry {
        std::string bytes;
        double w = 0;
        double h = 0;
    };
    std::unique_ptr<std::map<std::string, Entry>> cache_;
};
