/*
 * Prepares, measures, reads and creates PDF streams. The filter setters write a Filter name into a
 * stream dictionary and return the encoding parameters, which pdfNewStreamFrom takes together with
 * that dictionary when it builds the stream. The readers open a stream with its filters applied
 * and pull decoded bytes in blocks until a read comes back short; some stop at a limit, and the
 * length count can keep its result in the stream's own dictionary. The byte buffer is a separate
 * growable block of malloc memory that its user must initialise and free.
 */
#include "pdf/cos/stream_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pdf/cos/cos_access.h"

namespace {

// Like integer below, makes a direct object, one that lives inside the dictionary or array it is
// put in.
CosObj name(CosDoc doc, const char* text) {
    return CosNewName(doc, false, ASAtomFromString(text));
}

CosObj integer(CosDoc doc, ASInt32 v) {
    return CosNewInteger(doc, false, v);
}

int clampQuality(int q) {
    return q < 1 ? 1 : (q > 100 ? 100 : q);
}

} // namespace

// Codes 1-bit samples, each component's sample counting as one fax pixel. The same dictionary goes
// into the stream as DecodeParms and back to the caller, since decoding needs K and Columns as
// much as encoding does.
CosObj pdfSetCCITTFilter(CosDoc doc, CosObj streamDict, int components, int width, int) {
    CosObj parms = CosNewDict(doc, false, 2);
    // A negative K selects pure two-dimensional coding (Group 4).
    CosDictPutKeyString(parms, "K", integer(doc, -1));
    // A row of 100 pixels with 4 components is coded as 400 columns.
    CosDictPutKeyString(parms, "Columns", integer(doc, components * width));
    CosDictPutKeyString(streamDict, "Filter", name(doc, "CCITTFaxDecode"));
    CosDictPutKeyString(streamDict, "DecodeParms", parms);
    return parms;
}

// Falls back to Flate when JPEG is ruled out by the caller, the depth or the component count. The
// null result then means that there are no encoding parameters. On the JPEG path the parameters
// are only returned, not stored in streamDict.
CosObj pdfSetDCTFilter(CosDoc doc, CosObj streamDict, int quality, DCTUse dct, int components,
                       int width, int height, int bitsPerComponent) {
    if (bitsPerComponent != 8 || dct == DCTUse::Never ||
        (components != 1 && components != 3 && components != 4)) {
        CosDictPutKeyString(streamDict, "Filter", name(doc, "FlateDecode"));
        return CosNewNull();
    }
    const int q = clampQuality(quality);
    CosObj parms = CosNewDict(doc, false, 5);
    CosDictPutKeyString(parms, "Colors", integer(doc, components));
    CosDictPutKeyString(parms, "Columns", integer(doc, width));
    CosDictPutKeyString(parms, "Rows", integer(doc, height));
    // Maps quality to a factor that falls as quality rises: 1 gives 1.486, 50 gives 0.751 and 100
    // gives 0.001. The added 0.001 keeps the factor above zero at full quality.
    CosDictPutKeyString(parms, "QFactor",
                        CosNewFloat(doc, false, static_cast<float>(1.5 - 0.015 * q + 0.001)));
    CosDictPutKeyString(streamDict, "Filter", name(doc, "DCTDecode"));
    return parms;
}

namespace {
constexpr int kJpxTileSide = 1024;
} // namespace

// Follows the same pattern as pdfSetDCTFilter: Flate and a null result for component counts other
// than 1, 3 and 4, otherwise parameters that are returned without being stored in streamDict. The
// depth is passed on as given and does not cause a fallback.
CosObj pdfSetJPXFilter(CosDoc doc, CosObj streamDict, int quality, JPXSamples samples,
                       int components, int width, int height, int bitsPerComponent) {
    const bool lab = samples == JPXSamples::Lab;
    if (components != 1 && components != 3 && components != 4) {
        CosDictPutKeyString(streamDict, "Filter", name(doc, "FlateDecode"));
        return CosNewNull();
    }
    CosObj parms = CosNewDict(doc, false, 12);
    CosDictPutKeyString(parms, "Width", integer(doc, width));
    CosDictPutKeyString(parms, "Height", integer(doc, height));
    // Each tile is coded as a picture of its own, with its own edges and headers: tiles of 256
    // cost a photograph a third more bytes at the same quality, for nothing a reader of a page
    // needs (it decodes the image whole). Tiles of 1024 leave most images one tile.
    CosDictPutKeyString(parms, "TileWidth", integer(doc, kJpxTileSide));
    CosDictPutKeyString(parms, "TileHeight", integer(doc, kJpxTileSide));
    // Lab samples are coded without the colour transform.
    CosDictPutKeyString(parms, "ColorTransform", CosNewBoolean(doc, false, !lab));
    CosDictPutKeyString(parms, "Quality", integer(doc, clampQuality(quality)));
    // Tests the quality before clamping, so 100 and anything above it are lossless, while 99 stays
    // lossy.
    CosDictPutKeyString(parms, "EncodeLosslessly", CosNewBoolean(doc, false, quality >= 100));
    CosDictPutKeyString(parms, "ResProgressionSize", integer(doc, 5));
    CosDictPutKeyString(parms, "BitsPerComponent", integer(doc, bitsPerComponent));
    CosDictPutKeyString(parms, "Colors", integer(doc, components));
    CosObj method = CosNewDict(doc, false, 1);
    // Lab is tested first, so a 3-component Lab image gets 14 and not the 16 of other 3-component
    // images.
    const int m = lab ? 14 : (components == 4 ? 12 : (components == 3 ? 16 : 17));
    CosDictPutKeyString(method, "Method", integer(doc, m));
    CosObj cs = CosNewArray(doc, false, 1);
    CosArrayPut(cs, 0, method);
    CosDictPutKeyString(parms, "ColorSpace", cs);
    CosDictPutKeyString(streamDict, "Filter", name(doc, "JPXDecode"));
    return parms;
}

// Writes the short name for a known filter, the filter's own name for an unknown one, and an empty
// text for the null atom. The text is cut to fit, and the result counts the characters really
// written.
int pdfFilterDisplayName(ASAtom filter, char* out, size_t size) {
    static const struct {
        const char* filter;
        const char* shown;
    } names[] = {{"FlateDecode", "ZIP"},
                 {"DCTDecode", "JPEG"},
                 {"JPXDecode", "JPEG2000"},
                 {"LZWDecode", "LZW"},
                 {"ASCII85Decode", "ASCII85"},
                 {"ASCIIHexDecode", "ASCIIHex"},
                 {"CCITTFaxDecode", "CCITT (Fax)"},
                 {"RunLengthDecode", "RunLength"},
                 {"JBIG2Decode", "JBIG2"}};
    const char* text = filter == ASAtomNull ? "" : ASAtomGetString(filter);
    if (!text)
        text = "";
    for (const auto& n : names)
        if (std::strcmp(text, n.filter) == 0)
            text = n.shown;
    // snprintf reports the uncut length, so the return below lowers it to size - 1 when the text
    // was cut.
    const int len = std::snprintf(out, size, "%s", text);
    return len < 0 ? 0 : (static_cast<size_t>(len) < size ? len : static_cast<int>(size) - 1);
}

// Joins the names of a filter chain with " + ", as in "ASCII85 + JPEG". Anything but a name or an
// array gives an empty text, and array elements that are not names are passed over. The buffer
// stays null-terminated after each step.
int pdfFilterText(CosObj filter, char* buffer, size_t size) {
    if (size == 0)
        return 0;
    buffer[0] = 0;
    size_t len = 0;
    char one[64];
    auto add = [&](ASAtom a, bool joined) {
        const int n = pdfFilterDisplayName(a, one, sizeof one);
        const size_t need = (joined ? 3 : 0) + static_cast<size_t>(n);
        // A name that does not fit with its separator and the final null is left out whole, never
        // cut in the middle.
        if (len + need + 1 > size)
            return;
        if (joined) {
            std::memcpy(buffer + len, " + ", 3);
            len += 3;
        }
        std::memcpy(buffer + len, one, n);
        len += n;
        buffer[len] = 0;
    };
    if (CosObjGetType(filter) == CosName) {
        add(CosNameValue(filter), false);
    } else if (CosObjGetType(filter) == CosArray) {
        const ASTArraySize n = CosArrayLength(filter);
        bool first = true;
        // Goes on only while more than 10 bytes are free: after the 7 characters of "ASCII85", a
        // second name is tried in a buffer of 18 bytes or more.
        for (ASTArraySize i = 0; i < n && len + 10 < size; ++i) {
            CosObj e = CosArrayGet(filter, i);
            if (CosObjGetType(e) != CosName)
                continue;
            add(CosNameValue(e), !first);
            first = false;
        }
    }
    return static_cast<int>(len);
}

// Uses a cached count if there is one but never stores one, so asking for the length leaves the
// document unchanged.
ASInt64 pdfStreamLength(CosObj stream) {
    return pdfStreamLengthEx(stream, LengthCache::Read);
}

// Gives the decoded length by the cheapest way that holds: the stored length, then the cached
// count, then decoding the whole stream. An object that is not a stream gives 0. Errors are
// swallowed here, so a caller gets a number and no sign of the failure.
ASInt64 pdfStreamLengthEx(CosObj stream, LengthCache cache) {
    const bool store = cache == LengthCache::Stored;
    ASInt64 count = 0;
    ASStm stm = nullptr;
    DURING
    if (CosObjGetType(stream) != CosStream)
        return 0;
    CosObj dict = CosStreamDict(stream);
    // Without a Filter, 50 stored bytes are returned at once, but 48 are counted by reading,
    // because AES could have made them from 20 bytes: 16 for the vector and 32 for the padded
    // data.
    const ASInt64 encoded = CosStreamLength(stream);
    // Unfiltered data is as long as the stored bytes, unless AES encrypted them: that stores
    // an initial vector and pads to whole blocks of 16 bytes.
    if (!CosDictKnownKeyString(dict, "Filter") && encoded % 16 != 0)
        return encoded;
    // The cache holds only while the data it was counted from is unchanged.
    CosObj cached = CosDictGetKeyString(dict, "KRVSLen");
    // The stored length at the time of counting, which ties the cached count to it: a count saved
    // for 41,000 stored bytes is ignored once the stream stores 41,200.
    CosObj cachedFor = CosDictGetKeyString(dict, "KRVSLenEnc");
    if (CosObjGetType(cached) == CosInteger && CosObjGetType(cachedFor) == CosInteger &&
        CosInteger64Value(cachedFor) == encoded && CosInteger64Value(cached) > 0)
        return CosInteger64Value(cached);
    stm = CosStreamOpenStm(stream, cosOpenFiltered);
    std::vector<char> scratch(32768);
    for (;;) {
        const ASTArraySize n = ASStmRead(scratch.data(), 1, 32768, stm);
        if (n > 0)
            count += n;
        if (n < 32768)
            break;
    }
    ASStmClose(stm);
    // Cleared so that the handler does not close the stream a second time if storing the count
    // raises an error.
    stm = nullptr;
    // Only counts above one block are cached; a shorter stream is cheap to count again and its
    // dictionary stays untouched.
    if (store && count > 32768) {
        CosDoc doc = CosObjGetDoc(stream);
        CosDictPutKeyString(dict, "KRVSLen", CosNewInteger64(doc, false, count));
        CosDictPutKeyString(dict, "KRVSLenEnc", CosNewInteger64(doc, false, encoded));
    }
    HANDLER
    if (stm)
        ASStmClose(stm);
    END_HANDLER
    return count;
}

// Reads to the end in pieces of 4 MB and leaves the stream open for its caller. It gives up with
// an empty result when memory runs out or when 511 pieces have come back full, which keeps the
// size below 2 GB.
bool pdfReadWholeStream(ASStm stm, std::vector<char>& out) {
    constexpr size_t kPiece = 4194304;
    constexpr int kMaxPieces = 512;
    out.clear();
    try {
        for (int piece = 0;; ++piece) {
            if (piece == kMaxPieces - 1) {
                out.clear();
                out.shrink_to_fit();
                return false;
            }
            const size_t at = out.size();
            // Grows by a full piece so the read lands directly in the vector, then trims to the
            // bytes that arrived.
            out.resize(at + kPiece);
            const ASTArraySize n = ASStmRead(out.data() + at, 1, kPiece, stm);
            out.resize(at + (n > 0 ? n : 0));
            if (static_cast<size_t>(n > 0 ? n : 0) < kPiece)
                break;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    out.shrink_to_fit();
    return true;
}

// Reads at most limit decoded bytes. True also comes back when more data follow, so a caller that
// must notice a longer stream asks for one byte more than it accepts.
bool pdfReadStreamData(CosObj stream, std::vector<char>& out, size_t limit) {
    out.clear();
    ASStm stm = nullptr;
    DURING
    stm = CosStreamOpenStm(stream, cosOpenFiltered);
    char block[16384];
    while (out.size() < limit) {
        // The last request is cut to what the limit leaves: a limit of 20,000 is read as 16,384
        // and then 3,616.
        const size_t want = std::min(sizeof block, limit - out.size());
        const ASTArraySize n = ASStmRead(block, 1, static_cast<ASTArraySize>(want), stm);
        if (n > 0)
            out.insert(out.end(), block, block + n);
        if (n < static_cast<ASTArraySize>(want))
            break;
    }
    ASStmClose(stm);
    HANDLER
    if (stm)
        ASStmClose(stm);
    // Bytes decoded before the failure are dropped, so false goes with an empty vector.
    out.clear();
    return false;
    END_HANDLER
    return true;
}

// Compares the decoded data with the text, ignoring white space and null bytes at both ends but
// not inside.
bool pdfStreamDataIs(CosObj stream, const char* text) {
    const size_t want = std::strlen(text);
    // Stored far longer, even a compressed and encrypted copy of a few bytes is more than text.
    if (CosObjGetType(stream) != CosStream || CosStreamLength(stream) > 256)
        return false;
    std::vector<char> data;
    // The 64 extra bytes leave room for surrounding white space and let longer content show up as
    // a mismatch.
    if (!pdfReadStreamData(stream, data, want + 64))
        return false;
    const auto blank = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    };
    size_t from = 0, to = data.size();
    while (from < to && blank(data[from]))
        ++from;
    while (to > from && blank(data[to - 1]))
        --to;
    return to - from == want && std::memcmp(data.data() + from, text, want) == 0;
}

// A failed allocation leaves the same state as a capacity of 0, from which byteBufferAppend can
// still grow.
void byteBufferInit(ByteBuffer* buffer, ASUns32 capacity) {
    buffer->length = 0;
    buffer->data = capacity ? static_cast<char*>(std::malloc(capacity)) : nullptr;
    buffer->capacity = buffer->data ? capacity : 0;
}

void byteBufferFree(ByteBuffer* buffer) {
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->length = buffer->capacity = 0;
}

// Keeps the length within 31 bits and returns false, with the contents unchanged, when that limit
// or memory is exceeded.
bool byteBufferAppend(ByteBuffer* buffer, const char* bytes, ASUns32 count) {
    const uint64_t need = static_cast<uint64_t>(buffer->length) + count;
    if (need > 0x7FFFFFFFu)
        return false;
    if (need > buffer->capacity) {
        // Doubles the needed size so that repeated small appends seldom reallocate: 10 bytes added
        // to 10 in a buffer of 16 give a capacity of 40.
        const uint64_t cap = std::min<uint64_t>(need * 2, 0xFFFFFFFFu);
        // The result goes to its own variable because a failed realloc leaves the old block valid
        // and still owned by the buffer.
        char* grown = static_cast<char*>(std::realloc(buffer->data, cap));
        if (!grown)
            return false;
        buffer->data = grown;
        buffer->capacity = static_cast<ASUns32>(cap);
    }
    if (count)
        std::memcpy(buffer->data + buffer->length, bytes, count);
    buffer->length += count;
    return true;
}

// Callback form of byteBufferAppend; the untyped pointer must be an initialised ByteBuffer. Counts
// of zero or less add nothing.
ASInt32 byteBufferWriteProc(const char* bytes, ASInt32 count, void* buffer) {
    if (count > 0)
        byteBufferAppend(static_cast<ByteBuffer*>(buffer), bytes, static_cast<ASUns32>(count));
    return 1;
}

// Takes over the source and closes it on success and on failure, so callers must not close it
// again. Bytes marked Decoded are encoded on the way in, others are taken as already encoded.
CosObj pdfNewStreamFrom(CosDoc doc, ASStm source, StreamBytes bytes, CosObj dict, CosObj parms,
                        ASInt64 length) {
    CosObj s = CosNewNull();
    DURING
    s = CosNewStream(doc, true, source, 0, bytes == StreamBytes::Decoded, dict, parms, length);
    HANDLER
    ASStmClose(source);
    // Raised again after the cleanup, so a failure reaches the caller as an error and not as a
    // null object.
    ASRaise(ERRORCODE);
    END_HANDLER
    ASStmClose(source);
    return s;
}

CosObj pdfNewStreamFromBytes(CosDoc doc, const void* bytes, size_t length, StreamBytes held,
                             CosObj dict, CosObj parms) {
    // Gives the memory stream a valid address when the length is 0, where bytes may be null.
    static const char empty = 0;
    ASStm source = ASMemStmRdOpen(length ? static_cast<const char*>(bytes) : &empty,
                                  static_cast<ASSize_t>(length));
    return pdfNewStreamFrom(doc, source, held, dict, parms, static_cast<ASInt64>(length));
}

// Copies a stream's dictionary without the entries that describe how and where its old data are
// stored, since they would be wrong for newly encoded bytes. The caller sets the new filter on the
// result.
CosObj pdfStreamAttrsForRewrite(CosDoc doc, CosObj dict, int size) {
    CosObj attrs = CosNewDict(doc, false, size);
    for (const PDFEntry& e : pdfEntries(dict)) {
        const char* key = ASAtomGetString(CosNameValue(e.key));
        if (!std::strcmp(key, "Length") || !std::strcmp(key, "Filter") ||
            !std::strcmp(key, "DecodeParms") || !std::strcmp(key, "F") ||
            !std::strcmp(key, "FFilter") || !std::strcmp(key, "FDecodeParms"))
            continue;
        CosDictPut(attrs, CosNameValue(e.key), e.value);
    }
    return attrs;
}
