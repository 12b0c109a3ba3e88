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

// The first `count` decoded bytes of an image as a host procedure stream, read as the host asks
// for them: a new stream made from it never has the image's samples in memory whole. After the
// host is done, complete() tells whether every byte came (damaged or short data: not).
class ImageSampleStream {
public:
    ImageSampleStream(CosObj image, size_t count) : reader_(image), count_(count) {}
    ImageSampleStream(const ImageSampleStream&) = delete;
    ImageSampleStream& operator=(const ImageSampleStream&) = delete;

    // A host stream over the samples; this object must outlive it.
    ASStm open() { return ASProcStmRdOpen(&ImageSampleStream::read, this); }
    bool complete() const { return given_ == count_ && !reader_.failed(); }
    // The samples failed or ended while more were asked for (not: the reader stopped early).
    bool ranShort() const { return reader_.failed() || ranShort_; }

private:
    static ASInt32 read(char* data, ASInt32 room, void* client);

    ImageStreamReader reader_;
    size_t count_;
    size_t given_ = 0;
    bool ranShort_ = false;
};
