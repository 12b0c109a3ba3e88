// QMNRJPEGReader: the header of a JPEG file held in memory, as far as embedding the file
// unchanged as a DCTDecode image needs it. No pixel is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

class AnyInfo;
struct jpeg_common_struct;

class QMNRJPEGReader {
public:
    static constexpr uint16_t kErrorHeader = 1820;   // libjpeg's message, or a failed read
    static constexpr uint16_t kErrorColour = 1821;   // not gray, RGB or CMYK
    static constexpr uint16_t kErrorZeroSize = 1822; // width or height 0
    static constexpr uint16_t kErrorAbnormal = 3;    // anything else that went wrong

    // Reads the header; problems go into info as errors and leave every result 0.
    QMNRJPEGReader(const unsigned char* data, size_t length, AnyInfo* info);

    // libjpeg's error exit: keeps the formatted message and leaves the header reading.
    static void errorExit(jpeg_common_struct* cinfo);

    int32_t width = 0;
    int32_t height = 0;
    uint32_t components = 0;
    uint32_t bitsPerComponent = 0;
    double xResolution = 0; // dots per inch, 0 when the file states none
    double yResolution = 0;
};
