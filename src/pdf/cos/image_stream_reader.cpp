#include "pdf/cos/image_stream_reader.h"

#include <algorithm>

ImageStreamReader::ImageStreamReader(CosObj stream) {
    if (CosObjGetType(stream) != CosStream)
        return;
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

size_t ImageStreamReader::read(void* buffer, size_t count) {
    if (!stm_)
        return 0;
    constexpr size_t kPiece = 1 << 20;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    bool failed = false;
    while (done < count && !failed) {
        const size_t want = std::min(kPiece, count - done);
        ASTArraySize got = 0;
        DURING
        got = ASStmRead(out + done, 1, static_cast<ASTArraySize>(want), stm_);
        HANDLER
        failed = true;
        END_HANDLER
        failed_ = failed_ || failed;
        if (failed || got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

ASInt32 ImageSampleStream::read(char* data, ASInt32 room, void* client) {
    auto* s = static_cast<ImageSampleStream*>(client);
    const size_t want = std::min(static_cast<size_t>(std::max(room, 0)), s->count_ - s->given_);
    const size_t got = want ? s->reader_.read(data, want) : 0;
    s->given_ += got;
    s->ranShort_ = s->ranShort_ || got < want;
    return static_cast<ASInt32>(got);
}
