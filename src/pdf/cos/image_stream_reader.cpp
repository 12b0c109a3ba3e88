#include "pdf/cos/image_stream_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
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

// The images whose reading noteReadShort judged since the document's last paddedImages.
std::map<CosDoc, std::set<int32_t>>& judgedByDoc() {
    static std::map<CosDoc, std::set<int32_t>> judged;
    return judged;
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
}

ImageStreamReader::~ImageStreamReader() {
    if (stm_)
        ASStmClose(stm_);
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
    if (done == count || given_ >= samples_ || (failed_ && given_ == 0))
        return done;
    const size_t zeros = std::min(count - done, samples_ - given_);
    std::memset(out + done, 0, zeros);
    given_ += zeros;
    padding_ += zeros;
    {
        const std::lock_guard<std::mutex> hold(paddedLock());
        paddedByDoc()[CosObjGetDoc(stream_)].insert(CosObjGetID(stream_));
    }
    return done + zeros;
}

void ImageStreamReader::noteReadShort(CosObj stream) {
    if (CosObjGetType(stream) != CosStream)
        return;
    {
        // Once per image a run: however many pages place it, its data read alike.
        const std::lock_guard<std::mutex> hold(paddedLock());
        if (!judgedByDoc()[CosObjGetDoc(stream)].insert(CosObjGetID(stream)).second)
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
    if (unfiltered) {
        // Known from the stored length, without reading a sample.
        if (stored < samplesOf(stream)) {
            const std::lock_guard<std::mutex> hold(paddedLock());
            paddedByDoc()[CosObjGetDoc(stream)].insert(CosObjGetID(stream));
        }
        return;
    }
    // Filtered data are short only once decoded: read through as every reader reads them
    // (which notes the padding), counting, with one piece of room.
    ImageStreamReader reader(stream);
    if (!reader.ok() || reader.samples_ == 0)
        return;
    std::vector<char> piece(std::min<size_t>(reader.samples_, kCountPiece));
    for (size_t left = reader.samples_; left > 0;) {
        const size_t want = std::min(left, piece.size());
        if (reader.read(piece.data(), want) != want)
            break;
        left -= want;
    }
}

std::vector<int32_t> ImageStreamReader::paddedImages(CosDoc doc) {
    const std::lock_guard<std::mutex> hold(paddedLock());
    judgedByDoc().erase(doc); // the next run judges anew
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
