// The host's MuPDF context: created on first use with lock callbacks, errors mapped to codes.
#include "pdf/fz_engine.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "fpsdk/pd_types.h"
#include "pdf/coded_grid.h"
#include "pdf/content_lexer.h"
#include "pdf/stream_length_repair.h"

namespace fphost {

namespace {

std::mutex gLocks[FZ_LOCK_MAX];

void lockEngine(void*, int lock) {
    gLocks[lock].lock();
}

void unlockEngine(void*, int lock) {
    gLocks[lock].unlock();
}

char gLastMessage[256];

std::atomic<long> gStreamDataLosses{0};
std::atomic<long> gObjectLosses{0};
std::atomic<long> gXrefSectionLosses{0};

bool mentions(const char* text, const char* const* words) {
    for (; *words; ++words)
        if (std::strstr(text, *words))
            return true;
    return false;
}

// Engine warnings are reports of repaired damage; keep the last for diagnostics, print nothing.
void onWarning(void*, const char* message) {
    std::strncpy(gLastMessage, message, sizeof gLastMessage - 1);
}

void onError(void*, const char* message) {
    std::strncpy(gLastMessage, message, sizeof gLastMessage - 1);
}

} // namespace

fz_context* fzContext() {
    static fz_locks_context locks{nullptr, &lockEngine, &unlockEngine};
    static fz_context* ctx = [] {
        fz_context* c = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
        if (!c)
            throw ASHostError(genErrNoMemory);
        fz_set_warning_callback(c, &onWarning, nullptr);
        fz_set_error_callback(c, &onError, nullptr);
        fz_register_document_handlers(c);
        return c;
    }();
    return ctx;
}

ASErrorCode fzErrorCode(fz_context* ctx, ASErrorCode generic) {
    switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY:
        return genErrNoMemory;
    case FZ_ERROR_ABORT:
        return genErrCancelled;
    case FZ_ERROR_SYNTAX:
        return generic == cosErrGeneral ? cosSynErrGeneral : generic;
    default:
        return generic;
    }
}

const char* fzLastMessage() {
    return gLastMessage;
}

EngineLosses engineLosses() {
    return EngineLosses{gStreamDataLosses.load(), gObjectLosses.load(), gXrefSectionLosses.load()};
}

// The engine's warnings, seen before it folds repeated ones into one report: the format tells
// what was lost.
void countEngineWarning(const char* format) {
    static const char* const streamWords[] = {"zlib error", "read error", "truncated",
                                              "premature",  "corrupt",    nullptr};
    static const char* const objectWords[] = {"cannot load object", "ignoring broken object",
                                              nullptr};
    if (!format)
        return;
    static const char* const xrefWords[] = {"xref", nullptr};
    if (mentions(format, objectWords))
        ++gObjectLosses;
    else if (mentions(format, xrefWords))
        ++gXrefSectionLosses;
    else if (mentions(format, streamWords))
        ++gStreamDataLosses;
}

} // namespace fphost

// Every stream the engine reads from a file opens here: lengths are checked on first use
// (linked with --wrap; defined beside the context so every program using the engine has it).
extern "C" fz_stream* __wrap_fz_open_endstream_filter(fz_context* ctx, fz_stream* chain,
                                                      uint64_t len, int64_t offset) {
    return fphost::openCheckedStreamData(ctx, chain, len, offset);
}

extern "C" void __wrap_fz_warn(fz_context* ctx, const char* format, ...) {
    fphost::countEngineWarning(format);
    va_list args;
    va_start(args, format);
    fz_vwarn(ctx, format, args);
    va_end(args);
}

extern "C" fz_image* __real_pdf_load_image(fz_context* ctx, pdf_document* doc, pdf_obj* dict);

// Every image the engine draws loads here: one whose JPX or JBIG2 grid no data hold is refused
// before its decoder sets the grid up, and the drawing goes on without it (a failed load would
// end the whole page).
extern "C" fz_image* __wrap_pdf_load_image(fz_context* ctx, pdf_document* doc, pdf_obj* dict) {
    char refusal[320];
    if (!fphost::engineMayLoadImage(ctx, doc, dict, refusal, sizeof refusal))
        return fphost::imagePaintingNothing(ctx);
    return __real_pdf_load_image(ctx, doc, dict);
}

extern "C" void __real_pdf_load_compressed_inline_image(fz_context* ctx, pdf_document* doc,
                                                        pdf_obj* dict, int length,
                                                        fz_stream* file, int indexed,
                                                        fz_compressed_image* image);

namespace fphost {

namespace {

// The rest of a content stream read ahead to find an inline image's end, handed back to the
// content's reader from the stream itself: its own source is spent.
struct ReadAhead {
    void* state;
    fz_stream_drop_fn* drop;
    fz_buffer* bytes;
};

int readAheadEnd(fz_context*, fz_stream* stm, size_t) {
    stm->rp = stm->wp;
    return EOF;
}

void dropReadAhead(fz_context* ctx, void* state) {
    auto* ahead = static_cast<ReadAhead*>(state);
    fz_drop_buffer(ctx, ahead->bytes);
    if (ahead->drop)
        ahead->drop(ctx, ahead->state);
    fz_free(ctx, ahead);
}

// The bytes of `file` from its read position to its end, in place: the content stream is read
// to its end once (taken over by `file` as its buffer), and a later inline image of the same
// content finds them there. Raises as the engine does.
unsigned char* contentAhead(fz_context* ctx, fz_stream* file, size_t* length) {
    if (file->next != &readAheadEnd) {
        fz_buffer* rest = fz_read_all(ctx, file, 1024);
        auto* ahead = static_cast<ReadAhead*>(fz_calloc_no_throw(ctx, 1, sizeof(ReadAhead)));
        if (!ahead) {
            fz_drop_buffer(ctx, rest);
            fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the content after an inline image");
        }
        *ahead = {file->state, file->drop, rest};
        unsigned char* data = nullptr;
        const size_t n = fz_buffer_storage(ctx, rest, &data);
        file->state = ahead;
        file->next = &readAheadEnd;
        file->drop = &dropReadAhead;
        file->seek = nullptr;
        file->rp = data;
        file->wp = data + n;
        file->eof = 0;
    }
    *length = static_cast<size_t>(file->wp - file->rp);
    return file->rp;
}

} // namespace

} // namespace fphost

// Inline images decode here as the engine draws them. JBIG2 data have no end the decoder sees:
// given the content it reads that to its end, and nothing after the image is drawn. So the
// content is read ahead, the image's data end where the host's own reader ends them (at the
// first EI that stands as a token), and the decoder is given those bytes alone; the content's
// reader goes on from the EI. The data are judged first; a grid they cannot hold fails the
// image's load as a syntax error, which the interpreter steps over as it does its own, going on
// after the EI.
extern "C" void __wrap_pdf_load_compressed_inline_image(fz_context* ctx, pdf_document* doc,
                                                        pdf_obj* dict, int length,
                                                        fz_stream* file, int indexed,
                                                        fz_compressed_image* image) {
    if (!fphost::inlineImageIsJbig2(ctx, dict)) {
        __real_pdf_load_compressed_inline_image(ctx, doc, dict, length, file, indexed, image);
        return;
    }
    size_t n = 0;
    unsigned char* data = fphost::contentAhead(ctx, file, &n);
    size_t ei = n;
    const bool ends = fphost::findInlineImageEnd(
        [&](size_t i) { return i < n ? int(data[i]) : -1; }, &ei);
    // Without an EI the image takes the rest, as before.
    const size_t own = ends ? (ei > 0 ? ei - 1 : 0) : n;
    fz_stream* held = nullptr;
    fz_var(held);
    fz_try(ctx) {
        if (!fphost::engineMayLoadInlineImage(ctx, doc, dict, data, own))
            fz_throw(ctx, FZ_ERROR_SYNTAX, "inline image not drawn");
        held = fz_open_memory(ctx, data, own);
        __real_pdf_load_compressed_inline_image(ctx, doc, dict, length, held, indexed, image);
        // The content's reader finds the EI itself.
        file->rp = data + own;
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, held);
    }
    fz_catch(ctx) {
        // A failed load is stepped over from where the content stands: after the EI.
        file->rp = ends ? data + ei + 2 : data + n;
        fz_rethrow(ctx);
    }
}

extern "C" void __real_fz_decode_tile(fz_context* ctx, fz_pixmap* pix, const float* decode);

// An image's Decode maps the colour of every pixel, also of those its colour key keyed out
// (colour and alpha 0): those then hold more colour than alpha, which the engine's pixmaps never
// do, and drawing such a Separation or DeviceN image reduced reads far past its tint table (a
// crash, or colours from beyond it). Pixels without alpha keep colour 0, as the key left them.
extern "C" void __wrap_fz_decode_tile(fz_context* ctx, fz_pixmap* pix, const float* decode) {
    __real_fz_decode_tile(ctx, pix, decode);
    if (!pix || !fz_pixmap_alpha(ctx, pix))
        return;
    const int n = fz_pixmap_components(ctx, pix);
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    unsigned char* row = fz_pixmap_samples(ctx, pix);
    for (int y = 0; y < h; ++y, row += stride) {
        unsigned char* p = row;
        for (int x = 0; x < w; ++x, p += n)
            if (p[n - 1] == 0)
                std::memset(p, 0, static_cast<size_t>(n - 1));
    }
}
