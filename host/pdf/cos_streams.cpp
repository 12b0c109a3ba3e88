// Entries of the "Cos" table for streams: making them (stored as given or encoded by the host),
// their dictionaries and lengths, and reading them raw or decoded in pieces.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/coded_grid.h"
#include "pdf/cos_doc.h"
#include "pdf/cos_encoders.h"
#include "pdf/image_samples.h"
#include "pdf/stream_length_repair.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

void skipSource(ASStm stm, ASInt64 start) {
    if (start > 0) {
        if (stm->file) {
            ASFileSetPos(stm->file, start);
        } else {
            char skip[4096];
            ASInt64 left = start;
            while (left > 0) {
                ASTArraySize want = static_cast<ASTArraySize>(std::min<ASInt64>(left, sizeof skip));
                ASTArraySize got = ASStmRead(skip, 1, want, stm);
                if (got <= 0)
                    raise(fileErrEOF);
                left -= got;
            }
        }
    }
}

// Reads the source from where skipSource left it, up to length bytes (all, when negative), into
// buffer a piece at a time; 0 at its end.
struct SourcePieces {
    ASStm stm;
    ASInt64 length;
    ASInt64 done = 0;
    size_t operator()(char* buffer, size_t room) {
        ASInt64 want = static_cast<ASInt64>(std::min<size_t>(room, 65536));
        if (length >= 0)
            want = std::min<ASInt64>(want, length - done);
        if (want <= 0)
            return 0;
        const ASTArraySize got = ASStmRead(buffer, 1, static_cast<ASTArraySize>(want), stm);
        if (got <= 0)
            return 0;
        done += got;
        return static_cast<size_t>(got);
    }
};

std::string readSource(ASStm stm, ASInt64 start, ASInt64 length) {
    skipSource(stm, start);
    std::string data;
    char block[65536];
    SourcePieces pieces{stm, length};
    for (size_t got; (got = pieces(block, sizeof block)) > 0;)
        data.append(block, got);
    return data;
}

// The filter names of a Filter entry, in decoding order.
std::vector<std::string> filterNames(pdf_obj* dict) {
    std::vector<std::string> names;
    std::vector<const char*> raw;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* f = pdf_dict_get(C(), dict, PDF_NAME(Filter));
        if (pdf_is_name(C(), f)) {
            raw.push_back(pdf_to_name(C(), f));
        } else if (pdf_is_array(C(), f)) {
            int n = pdf_array_len(C(), f);
            for (int i = 0; i < n && i < 32; ++i)
                raw.push_back(pdf_to_name(C(), pdf_array_get(C(), f, i)));
        }
    });
    for (const char* r : raw)
        names.emplace_back(r);
    return names;
}

// The parameters of filter i: from encodeParms when given, else from DecodeParms.
pdf_obj* filterParams(pdf_obj* source, size_t i, size_t count) {
    pdf_obj* p = nullptr;
    fzCall(cosErrGeneral, [&] {
        if (pdf_is_array(C(), source))
            p = pdf_array_get(C(), source, static_cast<int>(i));
        else if (count == 1 || i == 0)
            p = source;
        if (!pdf_is_dict(C(), p))
            p = nullptr;
    });
    return p;
}

bool lastFilterIsJpx(pdf_obj* stream) {
    std::vector<std::string> names = filterNames(stream);
    return !names.empty() && names.back() == "JPXDecode";
}

// The samples of a JPX codestream read from fs (owned by the caller), colorants only.
std::string decodeJpx(fz_stream* fs) {
    fz_buffer* all = nullptr;
    fz_pixmap* pix = nullptr;
    fzCall(cosErrBadFilter, [&] {
        fz_context* ctx = C();
        all = fz_read_all(ctx, fs, 65536);
        fz_try(ctx) {
            unsigned char* data = nullptr;
            size_t n = fz_buffer_storage(ctx, all, &data);
            pix = fz_load_jpx(ctx, data, n, nullptr);
        }
        fz_always(ctx) {
            fz_drop_buffer(ctx, all);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    std::unique_ptr<fz_pixmap, FzPixmapDrop> hold(pix);
    const int w = fz_pixmap_width(C(), pix), h = fz_pixmap_height(C(), pix);
    const int n = fz_pixmap_components(C(), pix);
    const int colorants = n - fz_pixmap_alpha(C(), pix);
    const unsigned char* samples = fz_pixmap_samples(C(), pix);
    const ptrdiff_t stride = fz_pixmap_stride(C(), pix);
    std::string out;
    out.reserve(static_cast<size_t>(w) * h * colorants);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.append(reinterpret_cast<const char*>(samples + y * stride + x * n),
                       static_cast<size_t>(colorants));
    return out;
}

} // namespace

CosObj CosNewStream(CosDoc doc, ASBool, ASStm stm, ASInt64 stmStartPos, ASBool stmDataIsDecoded,
                    CosObj attributesDict, CosObj encodeParms, ASInt64 stmLength) {
    checkCosDoc(doc);
    if (!stm || stmStartPos < 0)
        raise(genErrBadParm);
    CosDoc adoc = nullptr;
    pdf_obj* attrs = objOf(attributesDict, &adoc);
    if (attrs && (adoc != doc || !pdf_is_dict(C(), attrs)))
        raise(attrs && adoc != doc ? cosErrDocMismatch : cosErrExpectedDict);
    CosDoc pdoc = nullptr;
    pdf_obj* encode = objOf(encodeParms, &pdoc);
    if (encode && pdoc != doc)
        raise(cosErrDocMismatch);

    // Streams are always indirect; the attribute dictionary becomes the stream's own, and an
    // indirect one is copied so the caller's object keeps its identity.
    pdf_obj* dict = nullptr;
    fzCall(cosErrGeneral, [&] {
        if (!attrs)
            dict = pdf_new_dict(C(), doc->pdf, 4);
        else if (pdf_is_indirect(C(), attrs))
            dict = pdf_copy_dict(C(), attrs);
        else
            dict = pdf_keep_obj(C(), attrs);
    });
    std::unique_ptr<pdf_obj, PdfObjDrop> holdDict(dict);

    std::string data;
    fz_buffer* packed = nullptr;
    if (stmDataIsDecoded) {
        std::vector<std::string> filters = filterNames(dict);
        pdf_obj* paramSource = encode;
        if (!paramSource)
            fzCall(cosErrGeneral,
                   [&] { paramSource = pdf_dict_get(C(), dict, PDF_NAME(DecodeParms)); });
        // Flate alone (content a writer made, most often) packs the source as it is read: the
        // same bytes, without a copy of the data the size of the page's content.
        const bool flateOnly =
            filters.size() == 1 && (filters[0] == "FlateDecode" || filters[0] == "Fl") &&
            readEncodeParams(filterParams(paramSource, 0, filters.size())).predictor <= 1;
        // DCT alone (an image re-encoded) takes its rows a band at a time, never the image whole.
        const bool dctOnly = filters.size() == 1 && isDctFilter(filters[0].c_str());
        if (flateOnly) {
            skipSource(stm, stmStartPos);
            packed = flateFrom(SourcePieces{stm, stmLength}, stmLength);
        } else if (dctOnly) {
            skipSource(stm, stmStartPos);
            data = dctFrom(SourcePieces{stm, stmLength},
                           readEncodeParams(filterParams(paramSource, 0, filters.size())));
        } else {
            data = readSource(stm, stmStartPos, stmLength);
            for (size_t i = filters.size(); i-- > 0;) {
                EncodeParams p = readEncodeParams(filterParams(paramSource, i, filters.size()));
                data = encodeWithFilter(filters[i].c_str(), data, p);
            }
        }
    }
    // Data stored as given goes straight into the document's buffer, sized by its length when
    // known: no second copy of it, and no room beyond it (a sheet's thousands of short content
    // streams each held a kilobyte).
    fz_buffer* buf = nullptr;
    if (!stmDataIsDecoded) {
        skipSource(stm, stmStartPos);
        fzCall(cosErrGeneral, [&] {
            buf = fz_new_buffer(C(), static_cast<size_t>(stmLength > 0 ? stmLength : 1024));
        });
        std::unique_ptr<fz_buffer, void (*)(fz_buffer*)> holdBuf(
            buf, [](fz_buffer* b) { fz_drop_buffer(C(), b); });
        char block[65536];
        SourcePieces pieces{stm, stmLength};
        for (size_t got; (got = pieces(block, sizeof block)) > 0;)
            fzCall(cosErrGeneral, [&] { fz_append_data(C(), buf, block, got); });
        fzCall(cosErrGeneral, [&] { fz_trim_buffer(C(), buf); });
        holdBuf.release();
    } else if (packed) {
        buf = packed;
    } else {
        fzCall(cosErrGeneral, [&] {
            buf = fz_new_buffer_from_copied_data(
                C(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
        });
        std::string().swap(data);
    }
    pdf_obj* ref = nullptr;
    fzCall(cosErrGeneral, [&] {
        fz_try(C()) {
            ref = pdf_add_stream(C(), doc->pdf, buf, dict, 1);
        }
        fz_always(C()) {
            fz_drop_buffer(C(), buf);
        }
        fz_catch(C()) {
            fz_rethrow(C());
        }
    });
    noteObjectMade(doc, ref);
    markDirty(doc);
    CosObj h = handleOf(doc, ref);
    pdf_drop_obj(C(), ref);
    return h;
}

CosObj CosStreamDict(CosObj stream) {
    CosDoc doc = nullptr;
    pdf_obj* s = objOf(stream, &doc);
    if (CosObjGetType(stream) != CosStream)
        raise(cosErrExpectedStream);
    pdf_obj* dict = nullptr;
    fzCall(cosErrGeneral, [&] { dict = pdf_resolve_indirect(C(), s); });
    return handleOf(doc, dict);
}

ASInt64 CosStreamLength(CosObj stream) {
    CosDoc doc = nullptr;
    pdf_obj* s = objOf(stream, &doc);
    if (CosObjGetType(stream) != CosStream)
        raise(cosErrExpectedStream);
    int64_t n = 0;
    fzCall(cosErrGeneral, [&] {
        correctStreamLength(C(), doc->pdf, pdf_to_num(C(), s));
        n = pdf_to_int64(C(), pdf_dict_get(C(), s, PDF_NAME(Length)));
    });
    return n;
}

ASStm CosStreamOpenStm(CosObj stream, CosStreamOpenMode mode) {
    CosDoc doc = nullptr;
    pdf_obj* s = objOf(stream, &doc);
    if (CosObjGetType(stream) != CosStream)
        raise(cosErrExpectedStream);
    if (mode != cosOpenRaw && mode != cosOpenUnfiltered && mode != cosOpenFiltered)
        raise(genErrBadParm);
    // The decoders of whole images set up the grid their data declare before they hand out a
    // byte: one that no data hold is refused by name.
    if (mode == cosOpenFiltered)
        if (const std::string fault = codedGridFault(C(), doc->pdf, s); !fault.empty())
            raise(codedGridError(fault));
    fz_stream* fs = nullptr;
    bool bounded = true;
    fzCall(cosErrBadFilter, [&] {
        fz_context* ctx = C();
        // The dictionary's Length is made true before anyone reads data by it.
        correctStreamLength(ctx, doc->pdf, pdf_to_num(ctx, s));
        if (mode == cosOpenFiltered) {
            bounded = decoderRowsBounded(ctx, s);
            if (bounded)
                fs = pdf_open_stream(ctx, s);
        } else {
            // The engine opens raw data only from the file; new and changed streams live in
            // their xref entry's buffer.
            pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc->pdf, pdf_to_num(ctx, s));
            fs = e && e->stm_buf ? fz_open_buffer(ctx, e->stm_buf) : pdf_open_raw_stream(ctx, s);
        }
    });
    // Decoders allocate their rows by these parameters before they read a byte.
    if (!bounded)
        raise(cosErrBadFilter);
    auto* stm = new _t_ASStm;
    if (mode == cosOpenFiltered && lastFilterIsJpx(s)) {
        // JPX is an image coder, not a stream filter, to the engine: decoded to samples when
        // first read, so that an open alone (a check of the image) decodes nothing.
        auto source = std::make_shared<std::unique_ptr<fz_stream, FzStreamDrop>>(fs);
        auto data = std::make_shared<std::string>();
        auto pos = std::make_shared<size_t>(0);
        stm->reader = [source, data, pos](char* buffer, size_t want) -> size_t {
            if (*source) {
                std::unique_ptr<fz_stream, FzStreamDrop> coded = std::move(*source);
                *data = decodeJpx(coded.get());
            }
            size_t n = std::min(want, data->size() - *pos);
            std::memcpy(buffer, data->data() + *pos, n);
            *pos += n;
            return n;
        };
        // The coded data are the document's until read: they go with it.
        stm->onClose = [source, doc, stm] {
            source->reset();
            doc->openStreams.erase(stm);
        };
        doc->openStreams.insert(stm);
        return stm;
    }
    // The engine ends damaged data (a Flate check that fails, data cut short) with a warning
    // only: the good bytes are handed out, then the read raises and the document is flagged.
    auto damaged = std::make_shared<bool>(false);
    const int num = pdf_to_num(C(), s);
    stm->reader = [fs, doc, damaged, num](char* buffer, size_t want) -> size_t {
        if (*damaged)
            raise(cosErrStreamDamaged);
        size_t got = 0;
        auto* out = reinterpret_cast<unsigned char*>(buffer);
        const long lossesBefore = engineLosses().streamData;
        // The engine returns short reads at filter boundaries; fill the request unless at end.
        while (got < want) {
            size_t n = 0;
            fzCall(cosErrBadFilter, [&] { n = fz_read(C(), fs, out + got, want - got); });
            if (n == 0)
                break;
            got += n;
        }
        if (engineLosses().streamData != lossesBefore) {
            *damaged = true;
            if (doc->pd)
                noteRepair(doc->pd,
                           "stream data damaged (cut short or failing its check): object " +
                               std::to_string(num));
            if (got == 0)
                raise(cosErrStreamDamaged);
        }
        return got;
    };
    stm->onClose = [fs, doc, stm] {
        fz_drop_stream(C(), fs);
        doc->openStreams.erase(stm);
    };
    doc->openStreams.insert(stm);
    return stm;
}

CosObj newEncodedStream(CosDoc doc, const std::string& data, CosObj attrs) {
    constexpr ASBool kIndirect = true, kHostEncodes = true;
    constexpr ASInt64 kFromStart = 0, kToEnd = -1;
    ASStm source = ASMemStmRdOpen(data.data(), data.size());
    CosObj stream;
    try {
        stream = CosNewStream(doc, kIndirect, source, kFromStart, kHostEncodes, attrs, CosNewNull(),
                              kToEnd);
    } catch (...) {
        ASStmClose(source);
        throw;
    }
    ASStmClose(source);
    return stream;
}

} // namespace fphost
