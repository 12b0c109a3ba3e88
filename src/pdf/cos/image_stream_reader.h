// ImageStreamReader: the decoded data of an image stream read piece by piece, so that image
// passes can hold a few rows at a time. Host errors end the reading as a short read.
//
// Every reader of an image's samples takes them padded: past the end of its data, short or
// damaged, 0 up to the size the image's dictionary gives (as MuPDF draws a short image), so
// that every run reads one image alike and no pass meets fewer rows than it was told. Data
// that the host does not open, or that fail before their first byte, hold no image to pad and
// stay unreadable (their readers name the image and keep it). Each padded image is noted for
// the document (paddedImages), for a run to report. A check of the data themselves (the
// preflight's missing data) reads them as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fpsdk/calls.h"

class ImageStreamReader {
public:
    enum class Samples : bool { Padded, AsStored };
    explicit ImageStreamReader(CosObj stream, Samples samples = Samples::Padded);
    ~ImageStreamReader();
    ImageStreamReader(const ImageStreamReader&) = delete;
    ImageStreamReader& operator=(const ImageStreamReader&) = delete;

    bool ok() const { return stm_ != nullptr; }
    // Bytes read into buffer: count unless the data ended or the host failed.
    size_t read(void* buffer, size_t count);
    // True when exactly count bytes came.
    bool readFull(void* buffer, size_t count) { return read(buffer, count) == count; }
    // True once the host failed (damaged data), rather than the data ending; padded samples
    // go on after a failure past their first byte, which then only ends the data.
    bool failed() const { return failed_ && (samples_ == 0 || given_ == 0); }
    // Zeros handed out past the end of the image's data.
    size_t padding() const { return padding_; }

    // The numbers of the document's images whose samples were read padded since the last call,
    // lowest first. The images noteReadShort left to count are counted first; then the list is
    // emptied, and so are the records of judged and wholly read images.
    static std::vector<int32_t> paddedImages(CosDoc doc);
    // A run starts: what earlier readers of the document noted goes, uncounted.
    static void forgetImages(CosDoc doc);
    // Notes an image whose data hold fewer bytes than its samples as read padded, as any reader
    // of it will, so that a run that leaves the image unread says so too. Unfiltered data are
    // judged by their stored length. Filtered ones are short only once decoded: a reader that
    // reads the image to its size judges it (its padding is noted as it reads), so they are
    // counted (decoded through once, never holding more than a piece) only where no reader
    // read them whole: at paddedImages, or where a reader opens an image noted after them, so
    // that damage the count meets is met in the order the images were noted. Each image once
    // until the next paddedImages.
    static void noteReadShort(CosObj stream);

private:
    size_t readData(char* out, size_t count);
    // Decodes the data of image object `id` through to `samples` bytes, counting (noting the
    // padding as any read does).
    static void countSamples(CosDoc doc, int32_t id, size_t samples);
    // Counts the images noted before image object `id` that wait for a count (none unless it
    // waits itself).
    static void countNotedBefore(CosDoc doc, int32_t id);
    void noteWhole();
    void finishCount();

    ASStm stm_ = nullptr;
    // The piece of decoded data read from the host, and how much of it was handed out.
    std::vector<char> piece_;
    size_t pieceLength_ = 0;
    size_t held_ = 0;
    bool failed_ = false;
    bool ended_ = false;
    CosObj stream_ = CosNewNull();
    // The image's samples by its dictionary (0: not padded), how many were handed out, and the
    // zeros among them.
    size_t samples_ = 0;
    size_t given_ = 0;
    size_t padding_ = 0;
    int32_t id_ = -1;    // the image object's number (-1: a stream no walk notes)
    bool whole_ = false; // given_ reached samples_, and the image was noted as read whole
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
