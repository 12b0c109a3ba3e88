// The inline-image reader: the dictionary after BI, the data after ID up to EI, decoded by the
// image's filters.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/coded_grid.h"
#include "pdf/content_lexer.h"
#include "pdf/cos_doc.h"
#include "pdf/image_samples.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

using ObjPtr = std::unique_ptr<pdf_obj, PdfObjDrop>;

constexpr int kMaxDepth = 32;
// Inline data whose dictionary does not tell the image's size decode to at most 64 MB, and past
// them to 50 times their own bytes, as content data do.
constexpr size_t kInlineDecodedFloor = size_t{64} << 20;
constexpr size_t kInlineDecodedRatio = 50;

// An object of the image dictionary from its first token (owned result).
ObjPtr parseObject(StmCursor& cur, const LexToken& tok, pdf_document* pdf, int depth) {
    if (depth > kMaxDepth)
        raise(cosSynErrInlineImage);
    pdf_obj* made = nullptr;
    const std::string& t = tok.text;
    switch (tok.kind) {
    case LexToken::Integer: {
        // Digits beyond the 64-bit range hold at its ends (no such size makes an image).
        const double n = tok.number;
        const int64_t v = n >= 9.2e18 ? INT64_MAX : n <= -9.2e18 ? INT64_MIN : int64_t(n);
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_int(C(), v); });
        return ObjPtr(made);
    }
    case LexToken::Real: {
        const float v =
            static_cast<float>(std::clamp(tok.number, -double(FLT_MAX), double(FLT_MAX)));
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_real(C(), v); });
        return ObjPtr(made);
    }
    case LexToken::Name: {
        const char* s = t.c_str();
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_name(C(), s); });
        return ObjPtr(made);
    }
    case LexToken::String: {
        const char* s = t.data();
        size_t n = t.size();
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_string(C(), s, n); });
        return ObjPtr(made);
    }
    case LexToken::Keyword:
        break;
    case LexToken::None:
        raise(cosSynErrInlineImage);
    }
    if (t == "true" || t == "false")
        return ObjPtr(t == "true" ? PDF_TRUE : PDF_FALSE);
    if (t == "null")
        return ObjPtr(PDF_NULL);
    if (t == "[") {
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_array(C(), pdf, 4); });
        ObjPtr array(made);
        LexToken next;
        for (;;) {
            if (!lexToken(cur, next))
                raise(cosSynErrInlineImage);
            if (next.kind == LexToken::Keyword && next.text == "]")
                return array;
            ObjPtr item = parseObject(cur, next, pdf, depth + 1);
            pdf_obj* a = array.get();
            pdf_obj* i = item.get();
            fzCall(cosSynErrInlineImage, [&] { pdf_array_push(C(), a, i); });
        }
    }
    if (t == "<<") {
        fzCall(cosSynErrInlineImage, [&] { made = pdf_new_dict(C(), pdf, 4); });
        ObjPtr dict(made);
        LexToken key, value;
        for (;;) {
            if (!lexToken(cur, key))
                raise(cosSynErrInlineImage);
            if (key.kind == LexToken::Keyword && key.text == ">>")
                return dict;
            if (key.kind != LexToken::Name || !lexToken(cur, value))
                raise(cosSynErrInlineImage);
            ObjPtr v = parseObject(cur, value, pdf, depth + 1);
            pdf_obj* d = dict.get();
            pdf_obj* vv = v.get();
            const char* k = key.text.c_str();
            fzCall(cosSynErrInlineImage, [&] { pdf_dict_puts(C(), d, k, vv); });
        }
    }
    raise(cosSynErrInlineImage);
}

// The length of unfiltered image data, or -1 when it cannot be known from the dictionary. A
// size no 64-bit count can hold (a hostile /W, /H, /BPC or component count) is a syntax error.
long long rawDataLength(pdf_obj* dict, pdf_obj* resources) {
    long long len = -1;
    pdf_obj* cs = nullptr;
    bool filtered = false, mask = false;
    int w = 0, h = 0, bpc = 0;
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        filtered = pdf_dict_gets(ctx, dict, "F") || pdf_dict_gets(ctx, dict, "Filter");
        w = pdf_to_int(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(Width), PDF_NAME(W)));
        h = pdf_to_int(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(Height), PDF_NAME(H)));
        pdf_obj* b = pdf_dict_geta(ctx, dict, PDF_NAME(BitsPerComponent), PDF_NAME(BPC));
        bpc = pdf_to_int(ctx, b);
        mask = pdf_to_bool(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(ImageMask), PDF_NAME(IM)));
        cs = pdf_dict_geta(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(CS));
    });
    if (filtered || w <= 0 || h <= 0)
        return len;
    int n = 1;
    if (mask) {
        bpc = 1;
    } else {
        fzCall(cosErrGeneral, [&] { n = imageSpaceComponents(C(), cs, resources); });
        if (n <= 0 || bpc <= 0)
            return len;
    }
    long long bits = 0, size = 0;
    if (__builtin_mul_overflow(static_cast<long long>(w), static_cast<long long>(n), &bits) ||
        __builtin_mul_overflow(bits, static_cast<long long>(bpc), &bits) ||
        __builtin_add_overflow(bits, 7LL, &bits) ||
        __builtin_mul_overflow(static_cast<long long>(h), bits / 8, &size))
        raise(cosSynErrInlineImage);
    return size;
}

} // namespace

ASInt32 CosReadInlineImage(ASStm source, CosDoc doc, CosObj resources, CosLexDataProc proc,
                           void* clientData, CosObj* imageDict, ASInt32* dataLength) {
    checkCosDoc(doc);
    if (!source)
        raise(genErrBadParm);
    CosDoc rdoc = nullptr;
    pdf_obj* res = objOf(resources, &rdoc);
    StmCursor cur(source);

    pdf_obj* made = nullptr;
    fzCall(cosSynErrInlineImage, [&] { made = pdf_new_dict(C(), doc->pdf, 8); });
    ObjPtr dict(made);
    LexToken key, value;
    for (;;) {
        if (!lexToken(cur, key))
            raise(cosSynErrInlineImage); // no ID before the end
        if (key.kind == LexToken::Keyword && key.text == "ID")
            break;
        if (key.kind != LexToken::Name || !lexToken(cur, value))
            raise(cosSynErrInlineImage);
        ObjPtr v = parseObject(cur, value, doc->pdf, 0);
        pdf_obj* d = dict.get();
        pdf_obj* vv = v.get();
        const char* k = key.text.c_str();
        fzCall(cosSynErrInlineImage, [&] { pdf_dict_puts(C(), d, k, vv); });
    }

    // The data: its length from the dictionary when unfiltered, else up to the first EI that
    // stands as a token (blank before, blank or delimiter after).
    long long expected = rawDataLength(dict.get(), res);
    auto peek = [&cur](size_t i) { return cur.peek(i); };
    size_t dataLen = 0;
    bool found = false;
    if (expected >= 0) {
        size_t at = static_cast<size_t>(expected);
        size_t i = at;
        while (isPdfWhite(cur.peek(i)))
            ++i;
        if (cur.peek(at ? at - 1 : 0) >= 0 || at == 0) {
            if (inlineImageEndAt(peek, i)) {
                dataLen = at;
                found = true;
            }
        }
    }
    size_t eiPos = 0;
    if (found) {
        eiPos = dataLen;
        while (isPdfWhite(cur.peek(eiPos)))
            ++eiPos;
    } else {
        if (!findInlineImageEnd(peek, &eiPos))
            raise(cosSynErrInlineImage); // no EI
        dataLen = eiPos > 0 ? eiPos - 1 : 0;
    }
    std::string raw;
    raw.reserve(dataLen);
    for (size_t i = 0; i < dataLen; ++i)
        raw += static_cast<char>(cur.get());
    cur.skip(eiPos - dataLen + 2);
    if (isPdfWhite(cur.peek()))
        cur.get();
    cur.finish();

    // A reader that asks for neither the samples nor their count only steps over them: the
    // walks that check a page before it is rewritten would otherwise decode every image twice.
    if (!proc && !dataLength) {
        if (imageDict)
            *imageDict = handleOf(doc, dict.get());
        return static_cast<ASInt32>(cur.consumed());
    }

    // The decoders of whole images set up the grid their data declare before they hand out a
    // byte: one that no data hold is refused by name, as an image stream's is.
    const std::string gridFault =
        inlineCodedGridFault(C(), doc->pdf, dict.get(),
                             reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    if (!gridFault.empty())
        raise(codedGridError(gridFault));

    // Decode by the image's own filters (abbreviated names included): no further than the
    // samples the image takes (a filter that decodes to more, a bomb, is not read on), or,
    // where its dictionary does not tell them, than the bound of content data.
    fz_buffer* decoded = nullptr;
    pdf_obj* d = dict.get();
    int64_t size = -1;
    bool bounded = true, filtered = false;
    fzCall(cosSynErrInlineImage, [&] {
        fz_context* ctx = C();
        size = imageSampleBytes(ctx, d, res);
        bounded = decoderRowsBounded(ctx, d);
        filtered = pdf_dict_geta(ctx, d, PDF_NAME(Filter), PDF_NAME(F)) != nullptr;
    });
    // Inline samples are held whole: a size past the bound of content data is refused, not
    // read (or padded) into memory.
    const size_t contentBound = std::max(kInlineDecodedFloor, raw.size() * kInlineDecodedRatio);
    if (!bounded || (size >= 0 && static_cast<size_t>(size) > contentBound))
        raise(cosSynErrInlineImage);
    const size_t cap = size >= 0 ? static_cast<size_t>(size) : contentBound;
    const long lossesBefore = engineLosses().streamData;
    bool beyondCap = false;
    fzCall(cosSynErrInlineImage, [&] {
        fz_context* ctx = C();
        fz_stream* mem =
            fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
        fz_stream* stm = nullptr;
        fz_var(stm);
        fz_var(decoded);
        fz_try(ctx) {
            stm = pdf_open_inline_stream(ctx, doc->pdf, d, static_cast<int>(raw.size()), mem,
                                         nullptr);
            decoded = fz_new_buffer(ctx, std::min<size_t>(cap, raw.size() + 1) + 1);
            unsigned char piece[16384];
            for (;;) {
                const size_t n = fz_read(ctx, stm, piece, sizeof piece);
                if (n == 0)
                    break;
                const size_t room = cap - decoded->len;
                fz_append_data(ctx, decoded, piece, n < room ? n : room);
                if (n >= room) {
                    beyondCap = n > room || fz_read_byte(ctx, stm) != EOF;
                    break;
                }
            }
        }
        fz_always(ctx) {
            fz_drop_stream(ctx, stm);
            fz_drop_stream(ctx, mem);
        }
        fz_catch(ctx) {
            fz_drop_buffer(ctx, decoded);
            decoded = nullptr;
            fz_rethrow(ctx);
        }
    });
    std::unique_ptr<fz_buffer, FzBufferDrop> holdDecoded(decoded);
    if (beyondCap && size < 0)
        raise(cosSynErrInlineImage); // data without a told size that decode past every bound
    // Filtered data that end (or fail) before the image's size are padded with 0, as the engine
    // draws them; unfiltered data end where EI stands, and their reader judges them.
    if (filtered && size >= 0 && decoded->len < static_cast<size_t>(size)) {
        const size_t missing = static_cast<size_t>(size) - decoded->len;
        fzCall(cosSynErrInlineImage, [&] {
            fz_resize_buffer(C(), decoded, static_cast<size_t>(size));
            std::memset(decoded->data + decoded->len, 0, missing);
            decoded->len = static_cast<size_t>(size);
        });
        if (doc->pd)
            noteRepair(doc->pd, "inline image data short of the image's size read padded "
                                "with 0");
    }
    if (engineLosses().streamData != lossesBefore && doc->pd)
        noteRepair(doc->pd, "inline image data damaged (cut short or failing its check)");
    unsigned char* bytes = nullptr;
    size_t n = fz_buffer_storage(C(), decoded, &bytes);
    if (proc)
        for (size_t at = 0; at < n; at += 65536)
            proc(reinterpret_cast<const char*>(bytes) + at,
                 static_cast<ASInt32>(std::min<size_t>(65536, n - at)), clientData);
    if (dataLength)
        *dataLength = static_cast<ASInt32>(n);
    if (imageDict)
        *imageDict = handleOf(doc, dict.get());
    return static_cast<ASInt32>(cur.consumed());
}

} // namespace fphost
