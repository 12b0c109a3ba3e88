// ImageStreamReader: the decoded data of an image stream read piece by piece, so that image
// passes can hold a few rows at a time. Host errors end the reading as a short read.
#pragma once

#include <cstddef>

#include "fpsdk/calls.h"

class ImageStreamReader {
public:
    explicit ImageStreamReader(CosObj stream);
    ~ImageStreamReader();
    ImageStreamReader(const ImageStreamReader&) = delete;
    ImageStreamReader& operator=(const ImageStreamReader&) = delete;

    bool ok() const { return stm_ != nullptr; }
    // Bytes read into buffer: count unless the data ended or the host failed.
    size_t read(void* buffer, size_t count);
    // True when exactly count bytes came.
    bool readFull(void* buffer, size_t count) { return read(buffer, count) == count; }
    // True once the host failed (damaged data), rather than the data ending.
    bool failed() const { return failed_; }

private:
    ASStm stm_ = nullptr;
    bool failed_ = false;
};
