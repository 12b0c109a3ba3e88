#include "pdf/cos/image_stream_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_ximage.h"

namespace {

std::mutex& paddedLock() {
    static std::mutex m;
    return m;
}

std::map<CosDoc, std::set<int32_t>>& paddedByDoc() {
    static std::map<CosDoc, std::set<int32_t>> padded;
    return padded;
}

// What a run knows of its document's filtered images since it started: those noteReadShort
// judged, those a reader read to their size (their padding noted as read), and those left to
// count, in the order they were noted, each with its size as it was noted (a run may change the
// image's dictionary before the count). Images are held by their object numbers: a handle the
// walk met may be gone by the count, the object and its data are not.
struct ImageRecord {
    struct Waiting {
        int32_t id = 0;
        size_t samples = 0;
    };
    std::set<int32_t> judged;
    std::set<int32_t> whole;
    std::map<uint64_t, Waiting> waiting; // by the order noted
    std::map<int32_t, uint64_t> waitingAt;
    uint64_t next = 0;

    void readWhole(int32_t id) {
        whole.insert(id);
        if (const auto it = waitingAt.find(id); it != waitingAt.end()) {
            waiting.erase(it->second);
            waitingAt.erase(it);
        }
    }
    // Takes the images waiting to be counted, up to (not with) the one at `end`.
    std::vector<Waiting> take(uint64_t end) {
        std::vector<Waiting> taken;
        for (auto it = waiting.begin(); it != waiting.end() && it->first < end;) {
            taken.push_back(it->second);
            waitingAt.erase(it->second.id);
            it = waiting.erase(it);
        }
        return taken;
    }
};

std::map<CosDoc, ImageRecord>& recordByDoc() {
    static std::map<CosDoc, ImageRecord> records;
    return records;
}

// The room a count of decoded samples reads through, and the pieces the host is read in.
constexpr size_t kCountPiece = size_t{256} << 10;
constexpr size_t kReadPiece = size_t{256} << 10;

// The bytes of the image's samples by its own dictionary; 0 when it gives none (a JPX image's
// codestream tells them, a stream that is no image).
size_t samplesOf(CosObj stream) {
    size_t samples = 0;
    pdfTry([&] {
        const CosObj filter = pdfDictGet(stream, "Filter");
        const CosObj last = CosObjGetType(filter) == CosArray && CosArrayLength(filter) > 0
                                ? CosArrayGet(filter, CosArrayLength(filter) - 1)
                                : filter;
        ImageAttrs attrs;
        if (!pdfNameIs(last, "JPXDecode") &&
            pdfReadImageAttrs(stream, CosNewNull(), CosNewNull(), ImageDict::XObject, &attrs) &&
            attrs.width > 0 && attrs.height > 0)
            samples = PDFXImage::samplesNeeded(attrs);
    });
    return samples;
}

} // namespace

ImageStreamReader::ImageStreamReader(CosObj stream, Samples samples) {
    // (A stream the host does not open at all has no samples to pad either.)
    if (CosObjGetType(stream) != CosStream)
        return;
    stream_ = stream;
    if (samples == Samples::Padded)
        samples_ = samplesOf(stream);
    ASStm stm = nullptr;
    DURING
    stm = CosStreamOpenStm(stream, cosOpenFiltered);
    HANDLER
    stm = nullptr;
    END_HANDLER
    stm_ = stm;
    // Only an image object is noted by the walk (a stream made in memory is no object).
    if (stm_ && samples_ > 0 && CosObjIsIndirect(stream)) {
        id_ = CosObjGetID(stream);
        countNotedBefore(CosObjGetDoc(stream), id_);
    }
}

ImageStreamReader::~ImageStreamReader() {
    finishCount();
    if (stm_)
        ASStmClose(stm_);
}

void ImageStreamReader::finishCount() {
    // A reader that stops short of the end (a view reads to its last sampled row) leaves the
    // image to its count: where it read most of it, the rest read on here is the count. (Not
    // while a failure or a cancel unwinds: the run's end counts it then.)
    if (!stm_ || whole_ || samples_ == 0 || given_ < samples_ / 2 || std::uncaught_exceptions() > 0)
        return;
    {
        const std::lock_guard<std::mutex> hold(paddedLock());
        auto& records = recordByDoc();
        const auto record = records.find(CosObjGetDoc(stream_));
        if (record == records.end() || !record->second.waitingAt.count(CosObjGetID(stream_)))
            return;
    }
    std::vector<char> piece;
    try {
        piece.resize(std::min(samples_ - given_, kCountPiece));
    } catch (const std::bad_alloc&) {
        return; // left to the count
    }
    while (given_ < samples_ && read(piece.data(), std::min(piece.size(), samples_ - given_)) > 0) {
    }
}

size_t ImageStreamReader::readData(char* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (held_ == pieceLength_) {
            if (ended_)
                break;
            // The host hands out the bytes of a read that meets damage and raises at the next:
            // read in pieces of one size whatever the caller asks, so that every reader of an
            // image meets the same bytes.
            if (piece_.empty())
                piece_.resize(kReadPiece);
            held_ = 0;
            ASTArraySize got = 0;
            bool failed = false;
            DURING
            got = ASStmRead(piece_.data(), 1, static_cast<ASTArraySize>(kReadPiece), stm_);
            HANDLER
            failed = true;
            END_HANDLER
            failed_ = failed_ || failed;
            pieceLength_ = failed || got <= 0 ? 0 : static_cast<size_t>(got);
            if (pieceLength_ < kReadPiece)
                ended_ = true;
            continue;
        }
        const size_t n = std::min(count - done, pieceLength_ - held_);
        std::memcpy(out + done, piece_.data() + held_, n);
        held_ += n;
        done += n;
    }
    return done;
}

size_t ImageStreamReader::read(void* buffer, size_t count) {
    // A stream that does not open (a filter the host lacks) has no samples to pad.
    if (!stm_)
        return 0;
    char* out = static_cast<char*>(buffer);
    const size_t done = readData(out, count);
    given_ += done;
    // Data that fail before their first byte hold no image to pad: they stay unreadable.
    if (done == count || given_ >= samples_ || (failed_ && given_ == 0)) {
        noteWhole();
        return done;
    }
    const size_t zeros = std::min(count - done, samples_ - given_);
    std::memset(out + done, 0, zeros);
    given_ += zeros;
    padding_ += zeros;
    {
        const std::lock_guard<std::mutex> hold(paddedLock());
        paddedByDoc()[CosObjGetDoc(stream_)].insert(CosObjGetID(stream_));
    }
    noteWhole();
    return done + zeros;
}

void ImageStreamReader::noteWhole() {
    // Read to its size, padding noted: the image's data are judged, and need no count.
    if (whole_ || id_ < 0 || samples_ == 0 || given_ < samples_)
        return;
    whole_ = true;
    const CosDoc doc = CosObjGetDoc(stream_);
    const std::lock_guard<std::mutex> hold(paddedLock());
    recordByDoc()[doc].readWhole(id_);
}

void ImageStreamReader::noteReadShort(CosObj stream) {
    if (CosObjGetType(stream) != CosStream)
        return;
    const CosDoc doc = CosObjGetDoc(stream);
    const int32_t id = CosObjGetID(stream);
    {
        // Once per image a run: however many pages place it, its data read alike.
        const std::lock_guard<std::mutex> hold(paddedLock());
        if (!recordByDoc()[doc].judged.insert(id).second)
            return;
    }
    bool unfiltered = false;
    size_t stored = 0;
    pdfTry([&] {
        const CosObj filter = pdfDictGet(stream, "Filter");
        unfiltered = CosObjGetType(filter) == CosNull ||
                     (CosObjGetType(filter) == CosArray && CosArrayLength(filter) == 0);
        stored = static_cast<size_t>(std::max<ASInt64>(CosStreamLength(stream), 0));
    });
    const size_t samples = samplesOf(stream);
    if (unfiltered) {
        // Known from the stored length, without reading a sample.
        if (stored < samples) {
            const std::lock_guard<std::mutex> hold(paddedLock());
            paddedByDoc()[doc].insert(id);
        }
        return;
    }
    if (samples == 0)
        return;
    // Filtered data are short only once decoded: the run's own reading judges them where it
    // reads them whole, a count where it does not.
    const std::lock_guard<std::mutex> hold(paddedLock());
    ImageRecord& record = recordByDoc()[doc];
    if (record.whole.count(id))
        return;
    record.waitingAt[id] = record.next;
    record.waiting[record.next++] = {id, samples};
}

void ImageStreamReader::countSamples(CosDoc doc, int32_t id, size_t samples) {
    CosObj stream = CosNewNull();
    pdfTry([&] { stream = CosDocGetObjByID(doc, id); });
    // Read through as every reader reads them (which notes the padding), with one piece of room.
    ImageStreamReader reader(stream);
    if (!reader.ok())
        return;
    reader.samples_ = samples; // as the image was when it was noted
    std::vector<char> piece(std::min<size_t>(samples, kCountPiece));
    for (size_t left = samples; left > 0;) {
        const size_t want = std::min(left, piece.size());
        if (reader.read(piece.data(), want) != want)
            break;
        left -= want;
    }
}

void ImageStreamReader::countNotedBefore(CosDoc doc, int32_t id) {
    std::vector<ImageRecord::Waiting> taken;
    {
        const std::lock_guard<std::mutex> hold(paddedLock());
        auto& records = recordByDoc();
        const auto record = records.find(doc);
        if (record == records.end())
            return;
        const auto at = record->second.waitingAt.find(id);
        if (at == record->second.waitingAt.end())
            return;
        taken = record->second.take(at->second);
    }
    for (const ImageRecord::Waiting& w : taken)
        countSamples(doc, w.id, w.samples);
}

void ImageStreamReader::forgetImages(CosDoc doc) {
    const std::lock_guard<std::mutex> hold(paddedLock());
    recordByDoc().erase(doc);
    paddedByDoc().erase(doc);
}

std::vector<int32_t> ImageStreamReader::paddedImages(CosDoc doc) {
    std::vector<ImageRecord::Waiting> taken;
    {
        const std::lock_guard<std::mutex> hold(paddedLock());
        if (const auto it = recordByDoc().find(doc); it != recordByDoc().end())
            taken = it->second.take(UINT64_MAX);
    }
    for (const ImageRecord::Waiting& w : taken)
        countSamples(doc, w.id, w.samples);
    const std::lock_guard<std::mutex> hold(paddedLock());
    recordByDoc().erase(doc); // the next run judges anew
    auto& all = paddedByDoc();
    const auto it = all.find(doc);
    if (it == all.end())
        return {};
    std::vector<int32_t> numbers(it->second.begin(), it->second.end());
    all.erase(it);
    return numbers;
}

ASInt32 ImageSampleStream::read(char* data, ASInt32 room, void* client) {
    auto* s = static_cast<ImageSampleStream*>(client);
    const size_t want = std::min(static_cast<size_t>(std::max(room, 0)), s->count_ - s->given_);
    const size_t got = want ? s->reader_.read(data, want) : 0;
    s->given_ += got;
    s->ranShort_ = s->ranShort_ || got < want;
    return static_cast<ASInt32>(got);
}
