// Colour-space rewriting of whole image XObjects: spot images of process colorants to
// DeviceCMYK, Indexed images into their base, components dropped (cached under KRVS_Ext),
// the colour space exchanged, and colour keys turned into stencil masks. Masks and mattes follow
// every rewrite; shared SMasks are copied before their Matte changes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"

using namespace cosnames;

namespace {

// Room for the table in expandIndexed. getLookup is given just a pointer and no size, so the
// buffer must be large enough beforehand.
constexpr int kRewriteLookupRoom = 8192;
// Indexes expanded per step. The staged samples take m times as much: 131072 indexes in a
// four-component base make 524288 bytes.
constexpr size_t kIndexedPiece = 0x20000;
// Shared by the whole process, not kept per image: a change through setProcessChunkPixels applies
// to later conversions of any image.
long long processChunkPixels = 20000000;

// The samples of an Indexed image in its base's colour space, made as the host reads them (it
// packs them as they come): a piece of indexes at a time, never the whole image.
struct IndexedExpansion {
    // Keeps the pointer to the table without copying it, so the caller's table must outlive the
    // expansion.
    IndexedExpansion(CosObj image, const ASUns8* table, int components, size_t count)
        : reader(image), lookup(table), m(components), pixels(count) {}

    // Hands out what is staged and makes the next piece once that is used up. A small room just
    // means more calls: 524288 staged bytes read 4096 at a time take 128. The end and a failure
    // both return 0, so the reader of the stream cannot tell them apart and complete() has to be
    // asked afterwards.
    static ASInt32 read(char* data, ASInt32 room, void* client) {
        auto* x = static_cast<IndexedExpansion*>(client);
        if (x->given == x->staged.size() && !x->stagePiece())
            return 0;
        const size_t n =
            std::min(static_cast<size_t>(std::max(room, 0)), x->staged.size() - x->given);
        std::memcpy(data, x->staged.data() + x->given, n);
        x->given += n;
        return static_cast<ASInt32>(n);
    }
    // Every sample was made and handed over.
    bool complete() const { return !failed && done == pixels && given == staged.size(); }

    ImageStreamReader reader;
    const ASUns8* lookup;
    const int m;
    const size_t pixels;
    // Table entry for each possible sample byte. It starts as zeros and must be filled before the
    // first read.
    int map[256] = {};

private:
    // Called when the previous piece is fully handed out, because it overwrites staged. The last
    // piece may be shorter. After a failure it makes nothing more, so damaged input is not read
    // again.
    bool stagePiece() {
        if (failed || done == pixels)
            return false;
        const size_t want = std::min(kIndexedPiece, pixels - done);
        try {
            piece.resize(want);
            staged.resize(want * m);
        } catch (const std::bad_alloc&) {
            failed = true;
            return false;
        }
        if (!reader.readFull(piece.data(), want)) {
            failed = true;
            return false;
        }
        for (size_t i = 0; i < want; ++i)
            std::copy_n(lookup + static_cast<size_t>(map[piece[i]]) * m, m, staged.data() + i * m);
        // done counts pixels of the whole image and given counts bytes of the current piece, which
        // is why only given starts over.
        done += want;
        given = 0;
        return true;
    }

    std::vector<ASUns8> piece, staged;
    size_t done = 0, given = 0;
    bool failed = false;
};

} // namespace

void PDFXImage::setProcessChunkPixels(long long pixels) {
    // At least 1, so that the chunk size stays positive; convertToProcess raises it to a full row
    // where needed.
    processChunkPixels = std::max<long long>(pixels, 1);
}

// Rewrites a Separation or DeviceN image of process colorants to CMYK. An Indexed image gets a new
// table, colorants already in CMYK order get a new name, and the rest have their samples
// rearranged through a temporary buffer. False means that the conversion did not apply or failed.
bool PDFXImage::convertToProcess(const char* tempFolder, PDFCSpace::BlackOnly blackOnly) {
    if (!space_ || attrs_.imageMask || CosObjGetType(object_) != CosStream)
        return false;
    CosDoc d = doc();
    // Just the table needs converting here; the indexes in the stream stay valid, so no samples
    // are read.
    if (space_->kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!space_->getAlternate(base) || !base.IsSeparationOrDeviceN())
            return false;
        bool ok = false;
        pdfTry([&] {
            if (!space_->processIndexedToCMYK(d, blackOnly))
                return;
            forgetSampleCaches();
            attrs_.colorSpaceAtom = ASAtomNull;
            attrs_.colorSpace = space_->object();
            pdfDictPut(object_, "ColorSpace", space_->object());
            ok = true;
        });
        return ok;
    }
    if (!space_->IsSeparationOrDeviceN() || !space_->isProcess())
        return false;
    // idx[k] is the source component that supplies C, M, Y or K, and is negative where the image
    // lacks that colorant.
    int idx[4];
    if (!space_->getProcessIndices(idx, PDFCSpace::ProcessColorants::Any))
        return false;
    // With Kept, an image that has black but none of the other three stays in its own space.
    if (blackOnly == PDFCSpace::BlackOnly::Kept && idx[0] < 0 && idx[1] < 0 && idx[2] < 0)
        return false;
    const int n = components();
    // The components already lie in CMYK order, so the samples, Decode, masks and Matte fit as
    // they are and just the colour space is renamed.
    if (n == 4 && idx[0] == 0 && idx[1] == 1 && idx[2] == 2 && idx[3] == 3) {
        return pdfTry([&] {
            forgetSampleCaches();
            space_->setDeviceSpace(PDFCSpace::kDeviceCMYK);
            attrs_.colorSpaceAtom = ASAtomFromString("DeviceCMYK");
            attrs_.colorSpace = CosNewNull();
            pdfDictPut(object_, "ColorSpace", newName(d, "DeviceCMYK"));
        });
    }
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits;
    if (w <= 0 || h <= 0 || attrs_.length != decodedLength(attrs_, n))
        return false;
    // Calculated in 64 bits, because the result can have more components than the source and its
    // length must still fit the 32-bit field.
    const unsigned long long newLength =
        static_cast<unsigned long long>(packedRowBytes(w, 4, bpc)) * h;
    if (newLength > 0xFFFFFFFFull)
        return false;
    // Every chunk moves at least one row.
    const int rows = static_cast<int>(std::clamp<long long>(processChunkPixels / w, 1, h));
    // With the initial 20000000 pixels per chunk, an image 5000 wide and 10000 high is moved in
    // chunks of 4000, 4000 and 2000 rows.
    const size_t inRow = packedRowBytes(w, n, bpc);
    // Counts at least one byte per sample, even where samples are packed tighter. The limit below
    // keeps the size within the signed 32-bit values that the buffer takes.
    const size_t outChunk = static_cast<size_t>(rows) * ((bpc + 7) / 8) * w * 4;
    if (outChunk > 0x7FFFFFF0u)
        return false;
    std::vector<ASUns8> in, out;
    std::unique_ptr<PDFContentBuf> buffer;
    try {
        in.resize(inRow * rows);
        out.resize(std::max(outChunk, packedRowBytes(w, 4, bpc) * rows));
        buffer = std::make_unique<PDFContentBuf>(tempFolder, static_cast<ASInt32>(outChunk));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ImageStreamReader reader(object_);
    for (int first = 0; first < h; first += rows) {
        const int count = std::min(rows, h - first);
        if (!reader.readFull(in.data(), inRow * count))
            return false;
        const size_t bytes = pickChannels(in.data(), out.data(), idx, w, count, bpc, n);
        if (!buffer->Write(reinterpret_cast<const char*>(out.data()), static_cast<ASInt32>(bytes)))
            return false;
        // The last chunk is not flushed, so an image that fits into one chunk causes no flush in
        // this loop.
        if (first + count < h && !buffer->flush())
            return false;
    }
    // The new state is collected in rec, and object_, attrs_ and space_ change after the stream
    // has been made. Until then a failure leaves the image as it was.
    ImageAttrs rec = attrs_;
    bool ok = false;
    pdfTry([&] {
        rec.softMask = pickMatte(d, attrs_.softMask, n, idx, 4);
        rec.mask = pickMaskPairs(d, attrs_.mask, n, idx, 4);
        // The Decode pairs follow their samples, and a colorant the image lacks gets the neutral
        // pair. With idx = {-1, 0, -1, 1}, M takes source pair 0, K takes pair 1, and C and Y get
        // 0, 65536.
        for (int k = 0; k < 4; ++k) {
            rec.decode[2 * k] = idx[k] >= 0 ? attrs_.decode[2 * idx[k]] : 0;
            rec.decode[2 * k + 1] = idx[k] >= 0 ? attrs_.decode[2 * idx[k] + 1] : 65536;
        }
        rec.colorSpaceAtom = ASAtomFromString("DeviceCMYK");
        rec.colorSpace = CosNewNull();
        rec.length = static_cast<ASUns32>(newLength);
        rec.decodeParms = CosNewNull();
        CosObj dict = pdfNewImageDict(d, &rec, ASAtomNull, 4, ImageFilter::Omitted);
        rec.filter = CosNewNull();
        // Very short data stays unfiltered. At 8 bits, 4 by 3 pixels make 48 bytes and get no
        // filter, while 4 by 4 make 64 and get Flate. The dictionary was built without a filter,
        // so it is added here.
        if (newLength > 63) {
            rec.filter = newName(d, "FlateDecode");
            CosDictPutKeyString(dict, "Filter", rec.filter);
        }
        ASStm stm = buffer->getStream();
        if (!stm)
            return;
        CosObj s = pdfNewStreamFrom(d, stm, StreamBytes::Decoded, dict, CosNewNull(),
                                    static_cast<ASInt64>(newLength));
        object_ = s;
        attrs_ = rec;
        space_->setDeviceSpace(PDFCSpace::kDeviceCMYK);
        ok = true;
    });
    return ok;
}

// Replaces the indexes by the colours they stand for, in the base space. A colour key rules this
// out, since its ranges refer to indexes that would no longer exist.
bool PDFXImage::expandIndexed() {
    if (!space_ || space_->kind() != PDFCSpace::kIndexed || attrs_.bits != 8 ||
        CosObjGetType(attrs_.mask) == CosArray || CosObjGetType(object_) != CosStream)
        return false;
    PDFCSpace base;
    if (!space_->getAlternate(base) || base.kind() == PDFCSpace::kUnset)
        return false;
    const int m = base.components();
    if (m < 1 || m > PDFCSpace::kMaxComponents)
        return false;
    std::vector<ASUns8> lookup(kRewriteLookupRoom, 0);
    const int t = space_->getLookup(lookup.data());
    // Indexes beyond the entries the table holds take its last entry.
    const int top = std::min(space_->getHival(), t / m - 1);
    // A hival of 255 with 30 bytes of a three-component table gives a top of 9. A table without
    // one whole entry gives -1 and is refused.
    if (top < 0 || attrs_.length != decodedLength(attrs_, 1))
        return false;
    const size_t pixels = static_cast<size_t>(attrs_.width) * attrs_.height;
    if (pixels * m > 0xFFFFFFFFull)
        return false;
    // The stream below reads through this object and the table, so both must stay alive until it
    // has been made and complete() has been checked.
    IndexedExpansion expansion(object_, lookup.data(), m, pixels);
    // Resolves the 256 possible sample values once, so the expansion needs just one array access
    // per pixel to find its entry.
    for (int s = 0; s < 256; ++s)
        expansion.map[s] = pdfIndexedIndex(s, attrs_, top);
    CosDoc d = doc();
    ImageAttrs rec = attrs_;
    CosObj s = CosNewNull();
    pdfTry([&] {
        // A device space is written by its name and has no object to copy; any other base is
        // copied from the Indexed space.
        if (base.isDevice()) {
            rec.colorSpaceAtom = base.name();
            rec.colorSpace = CosNewNull();
        } else {
            rec.colorSpaceAtom = ASAtomNull;
            rec.colorSpace = pdfCopyObject(d, base.object());
        }
        // The old Decode mapped samples to indexes and has been used up in the map. Keeping it
        // would apply it a second time, now to colours.
        rec.hasDecode = 0;
        base.getDefaultDecode(rec.decode, 8);
        rec.filter = newName(d, "FlateDecode");
        rec.decodeParms = CosNewNull();
        rec.length = static_cast<ASUns32>(pixels * m);
        CosObj dict = pdfNewImageDict(d, &rec, ASAtomNull, m, ImageFilter::Translated);
        s = pdfNewStreamFrom(d, ASProcStmRdOpen(&IndexedExpansion::read, &expansion),
                             StreamBytes::Decoded, dict, CosNewNull(),
                             static_cast<ASInt64>(rec.length));
    });
    if (CosObjGetType(s) == CosStream && !expansion.complete()) {
        // The indexes ended early or were damaged: the stream made of what came goes again.
        pdfTry([&] { CosObjDestroy(s); });
        return false;
    }
    if (CosObjGetType(s) != CosStream)
        return false;
    // The members are replaced together at the end, so a failed expansion leaves the image Indexed
    // and usable.
    object_ = s;
    attrs_ = rec;
    space_ = std::make_unique<PDFCSpace>(base);
    return true;
}

// Drops the components whose flag is nonzero. The reduced image is stored in the source stream's
// KRVS_Ext list, so a later call that arrives at the same colour space can take it from there
// instead of reading the samples again.
bool PDFXImage::removeChannels(const ASInt16* flags, const char* tempFolder) {
    if (!space_ || !flags || CosObjGetType(object_) != CosStream)
        return false;
    CosDoc d = doc();
    // The count has to be taken before removeColorants shrinks the space; the samples and Decode
    // still have n components.
    const int n = components();
    bool ok = false;
    if (!pdfTry([&] { ok = space_->removeColorants(d, flags); }))
        return false;
    const int kept = space_->components();
    if (kept == n || kept < 1)
        return ok;
    // Keeps hold of the original stream, whose dictionary carries the list, since object_ moves to
    // the reduced image.
    CosObj source = object_;
    CosObj ext = CosNewNull();
    CosObj reuse = CosNewNull();
    if (!pdfTry([&] {
            // Direct: the reduced copies it lists go with the source image, and no array is
            // left behind where the source is no longer drawn.
            ext = pdfDictGetOrNewArray(d, CosStreamDict(source), ASAtomFromString("KRVS_Ext"),
                                       {.indirect = false, .sizeHint = 1});
            // The reduced colour space serves as the key: a listed stream whose ColorSpace equals
            // it is taken as the wanted image.
            for (ASTArraySize i = 0; i < CosArrayLength(ext); ++i) {
                CosObj e = CosArrayGet(ext, i);
                if (CosObjGetType(e) == CosStream &&
                    pdfObjEqual(pdfDictGet(e, "ColorSpace"), space_->object())) {
                    reuse = e;
                    break;
                }
            }
        }))
        return false;
    if (CosObjGetType(reuse) == CosStream) {
        setObject(reuse);
        return ok;
    }
    // Source index of each kept component. Flags 0 1 0 0 give picks 0, 2, 3.
    int picks[PDFCSpace::kMaxComponents];
    int count = 0;
    for (int k = 0; k < n; ++k)
        if (!flags[k])
            picks[count++] = k;
    // removeColorants decides on its own what goes. If its count differs from the flags, the picks
    // would not match the new space.
    if (count != kept)
        return false;
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits;
    if (w <= 0 || h <= 0 || attrs_.length != decodedLength(attrs_, n))
        return false;
    const size_t r = packedRowBytes(w, n, bpc), outRow = packedRowBytes(w, kept, bpc);
    bool chunked = false;
    const int rows = chunkRows(r, bpc, h, &chunked, tempFolder);
    std::unique_ptr<PDFTempFile> file;
    if (chunked) {
        file = std::make_unique<PDFTempFile>(tempFolder, "XIRem_");
        if (!file->ok())
            return false;
    }
    const size_t samplesPerRow = static_cast<size_t>(w) * n;
    const int bytes = bpc == 16 ? 2 : 1;
    std::vector<ASUns8> work, picked, out;
    try {
        // work takes the packed rows and is then unpacked in place, so it needs the larger of the
        // two sizes. At 1 bit, 10 pixels of 4 components are 5 bytes packed and 40 unpacked.
        work.resize(std::max(r, samplesPerRow * bytes) * rows);
        // The kept samples one byte (two at 16 bits) each, before packing into out.
        picked.resize(static_cast<size_t>(w) * kept * bytes * rows);
        out.resize(chunked ? outRow * rows : outRow * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ImageStreamReader reader(object_);
    for (int first = 0; first < h; first += rows) {
        const int lines = std::min(rows, h - first);
        if (!reader.readFull(work.data(), r * lines))
            return false;
        if (bpc < 8)
            unpackSamples(work.data(), work.data(), w, lines, bpc, n);
        // In chunks, out is reused from its start because the file already has the earlier rows;
        // otherwise the rows are collected one after the other until the image is complete.
        ASUns8* target = out.data() + (chunked ? 0 : outRow * first);
        const size_t pixels = static_cast<size_t>(w) * lines;
        // With n = 4 and picks 0, 2, 3, the second kept sample of pixel 1 comes from source sample
        // 6. The innermost loop moves both bytes of a 16-bit sample.
        for (size_t p = 0; p < pixels; ++p)
            for (int j = 0; j < kept; ++j)
                for (int b = 0; b < bytes; ++b)
                    picked[(p * kept + j) * bytes + b] = work[(p * n + picks[j]) * bytes + b];
        if (bpc < 8)
            packSamples(picked.data(), target, w, lines, bpc, kept);
        else
            std::copy_n(picked.data(), outRow * lines, target);
        if (chunked && !file->write(reinterpret_cast<const char*>(target), outRow * lines))
            return false;
    }
    ImageAttrs rec = attrs_;
    for (int j = 0; j < kept; ++j) {
        rec.decode[2 * j] = attrs_.decode[2 * picks[j]];
        rec.decode[2 * j + 1] = attrs_.decode[2 * picks[j] + 1];
    }
    rec.colorSpaceAtom = ASAtomNull;
    rec.colorSpace = space_->object();
    rec.length = static_cast<ASUns32>(outRow * h);
    CosObj made = CosNewNull();
    if (!pdfTry([&] {
            rec.mask = pickMaskPairs(d, attrs_.mask, n, picks, kept);
            rec.softMask = pickMatte(d, attrs_.softMask, n, picks, kept);
            if (chunked) {
                CosObj dict = pdfNewImageDict(d, &rec, ASAtomNull, kept, ImageFilter::Translated);
                // The file has to be finished before the stream is made from it, so that the rows
                // written so far can be read back.
                if (!file->finish() || !pdfStreamFromFile(d, file->path(), dict,
                                                          static_cast<ASInt64>(rec.length), &made))
                    made = CosNewNull();
            } else {
                made =
                    newImageStream(d, rec, kept, ImageFilter::Translated, out.data(), out.size());
            }
            if (CosObjGetType(made) == CosStream) {
                // Added at the end of the source's list, where the search above finds it on a
                // later call.
                const ASTArraySize at = CosArrayLength(ext);
                CosArrayInsert(ext, at, made);
            }
        }) ||
        CosObjGetType(made) != CosStream)
        return false;
    object_ = made;
    attrs_ = rec;
    return ok;
}

// Exchanges the colour space and leaves the samples alone, so the new space must have as many
// components as the one it replaces.
bool PDFXImage::replaceColorSpace(PDFCSpace& space) {
    if (!space_ || CosObjGetType(object_) != CosStream)
        return false;
    CosDoc d = doc();
    bool ok = false;
    pdfTry([&] {
        const bool hasObject = CosObjGetType(space.object()) != CosNull;
        CosObj copy = hasObject ? pdfCopyObject(d, space.object()) : CosNewNull();
        // A space without an object of its own, such as a device space, goes into the dictionary
        // as a name.
        CosObj entry = hasObject ? copy : CosNewName(d, false, space.name());
        // For an Indexed image the base is exchanged and the table is kept, so the component count
        // is compared with the base. The array is copied before its second element changes, since
        // other images may refer to the same one.
        if (space_->kind() == PDFCSpace::kIndexed) {
            PDFCSpace base;
            if (!space_->getAlternate(base) || base.components() != space.components())
                return;
            CosObj indexed = pdfCopyArray(d, space_->object());
            CosArrayPut(indexed, 1, entry);
            space_->read(ASAtomNull, indexed);
            attrs_.colorSpaceAtom = ASAtomNull;
            attrs_.colorSpace = indexed;
            pdfDictPut(object_, "ColorSpace", indexed);
        } else {
            if (space_->components() != space.components())
                return;
            space_->CopyFrom(space);
            if (hasObject && !space.isDevice())
                space_->read(space.name(), copy);
            attrs_.colorSpaceAtom = hasObject ? ASAtomNull : space.name();
            attrs_.colorSpace = hasObject ? copy : CosNewNull();
            pdfDictPut(object_, "ColorSpace", entry);
        }
        forgetSampleCaches();
        ok = true;
    });
    return ok;
}

// Replaces a colour key by a one-bit stencil mask that hides the same pixels. The colour samples
// do not change, and until the stencil exists the key stays in place.
bool PDFXImage::colorKeyToMask() {
    if (!space_ || CosObjGetType(object_) != CosStream)
        return false;
    const int n = components();
    CosObj key = attrs_.mask;
    // A colour key is a flat array of low and high values, two per component; any other length
    // cannot be matched to the samples.
    if (CosObjGetType(key) != CosArray || CosArrayLength(key) != 2 * n)
        return false;
    int lo[PDFCSpace::kMaxComponents], hi[PDFCSpace::kMaxComponents];
    for (int k = 0; k < 2 * n; ++k) {
        CosObj e = CosArrayGet(key, k);
        if (CosObjGetType(e) != CosInteger)
            return false;
        // Plain stores: indexing a conditional array is miscompiled by GCC's bounds check.
        if (k % 2)
            hi[k / 2] = CosIntegerValue(e);
        else
            lo[k / 2] = CosIntegerValue(e);
    }
    const int w = attrs_.width, h = attrs_.height, bpc = attrs_.bits;
    std::vector<ASUns8> data;
    if (!readAll(data))
        return false;
    const size_t pixels = static_cast<size_t>(w) * h;
    // 16-bit samples keep their full value: the key ranges are given on that scale.
    auto sample = [&](size_t i) {
        // 16-bit samples are stored high byte first: 0x12 and 0x34 make 0x1234.
        return bpc == 16 ? data[2 * i] << 8 | data[2 * i + 1] : data[i];
    };
    if (bpc < 8) {
        std::vector<ASUns8> unpacked(pixels * n);
        unpackSamples(data.data(), unpacked.data(), w, h, bpc, n);
        data = std::move(unpacked);
    }
    const size_t maskRow = (static_cast<size_t>(w) + 7) / 8;
    // Starts with zeros, which in a stencil mask mean that the pixel is painted; masked pixels get
    // a 1.
    std::vector<ASUns8> bits(maskRow * h, 0);
    for (size_t p = 0; p < pixels; ++p) {
        bool masked = true;
        // A pixel is masked when all its components lie within their ranges, both ends included,
        // so the first one outside settles it.
        for (int k = 0; k < n && masked; ++k) {
            const int v = sample(p * n + k);
            masked = lo[k] <= v && v <= hi[k];
        }
        // Rows start on a byte and the leftmost pixel is the highest bit. At a width of 10 a row
        // takes 2 bytes; pixel 13 is row 1, column 3, so bit 0x10 of byte 2 is set.
        if (masked)
            bits[(p / w) * maskRow + (p % w) / 8] |= static_cast<ASUns8>(0x80 >> (p % w % 8));
    }
    CosDoc d = doc();
    ImageAttrs rec;
    // Starts from fresh attributes instead of a copy of attrs_, because a stencil mask has no
    // colour space and must not inherit the image's Decode or masks.
    pdfInitImageAttrs(&rec);
    rec.width = w;
    rec.height = h;
    rec.bits = 1;
    rec.imageMask = 1;
    rec.length = static_cast<ASUns32>(bits.size());
    bool ok = false;
    pdfTry([&] {
        rec.filter = newName(d, "FlateDecode");
        CosObj stencil =
            newImageStream(d, rec, 1, ImageFilter::Translated, bits.data(), bits.size());
        if (CosObjGetType(stencil) != CosStream)
            return;
        attrs_.mask = stencil;
        pdfDictPut(object_, "Mask", stencil);
        ok = true;
    });
    return ok;
}
