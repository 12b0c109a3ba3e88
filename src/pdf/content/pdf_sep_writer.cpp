/*
 * Rewrites PDF content and its resources so that they paint on one plate: in separation mode with
 * tints of the target space, otherwise in DeviceGray where a colour can be mapped. The two entry
 * points, makePageForm and convertToSeparation, convert the resource dictionary first and then run
 * the content token by token into a buffer that becomes the new stream. Forms and patterns found
 * in the resources go through the same content rewrite, which resets the shared buffer, operand
 * list and state stack, so a nested rewrite must be finished before the outer one begins. Colour
 * operators are judged by the colour space tracked on the state stack, since sc and scn do not
 * name their space. A KRVS_Sep entry marks rewritten streams, so that shared ones are not inverted
 * twice. Failures come back as null or false, some with a text in error_.
 */
#include "pdf/content/pdf_sep_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/c_locale.h"
#include "pdf/content/content_operator_reader.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/content_scan.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/resource_faults.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// Must stay above 0x58000 (360448) bytes, the room rewriteInlineImageForSeparation wants free
// before it writes an image.
constexpr ASInt32 kBufferSize = 2097152;

// The order of the members matters: internColorOperators fills them by position.
struct Ops {
    ASAtom g, G, rg, RG, k, K, sc, SC, scn, SCN, cs, CS, q, Q, BI;
};
// One set for all writers. It holds zeros until internColorOperators has run.
Ops ops;

// Gray, RGB or CMYK by family and component count (device, calibrated, ICC-based).
bool isDeviceLike(PDFCSpace& s) {
    return s.isGray() || s.isRGB() || s.isCMYK();
}

// A DeviceN space with two or more colorants fails this test, as its several tints have no single
// gray value to stand for them.
bool isOneColorant(PDFCSpace& s) {
    return s.IsSeparationOrDeviceN() && s.components() == 1;
}

// A new indirect stream holding the bytes as they are (dict entries added by the caller).
CosObj bytesStream(CosDoc doc, const void* bytes, size_t length, CosObj dict) {
    return pdfNewStreamFromBytes(doc, bytes, length, StreamBytes::Encoded, dict);
}

// The tints an RGB or CMYK image puts on the single plate, one byte a sample: the black of
// CMYK samples, one minus the gray value of RGB samples (through Decode), as the operators'
// colours go. False for other images and for data shorter than the image.
bool plateTints(const ImageAttrs& a, PDFCSpace& s, const ASUns8* data, size_t length,
                std::vector<ASUns8>& out) {
    const int n = s.components();
    const bool cmyk = s.isCMYK() && n == 4, rgb = s.isRGB() && n == 3;
    const int bpc = a.bits;
    // The length test comes last, so the row size is only multiplied once width and height are
    // known to be positive.
    if (!(cmyk || rgb) || a.width <= 0 || a.height <= 0 ||
        !(bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8 || bpc == 16) ||
        length < packedRowBytes(a.width, n, bpc) * static_cast<size_t>(a.height))
        return false;
    const size_t pixels = static_cast<size_t>(a.width) * a.height;
    std::vector<ASUns8> unpacked(pixels * n);
    unpackSamples(data, unpacked.data(), a.width, a.height, bpc, n);
    // The sample value that stands for the upper end of Decode: 15 for 4-bit samples, while both 8
    // and 16 bits are scaled by 255 after unpacking.
    const double top = bpc < 8 ? (1 << bpc) - 1 : 255;
    double lo[4], span[4];
    for (int i = 0; i < n; ++i) {
        // Decode is kept as 16.16 fixed point, 65536 being 1.0. For a Decode of 1 to 0, lo is 1
        // and span is -1, so the highest sample reads as 0.
        lo[i] = a.hasDecode ? a.decode[2 * i] / 65536.0 : 0;
        span[i] = (a.hasDecode ? a.decode[2 * i + 1] / 65536.0 : 1) - lo[i];
    }
    out.resize(pixels);
    for (size_t p = 0; p < pixels; ++p) {
        double v[4];
        for (int i = 0; i < n; ++i)
            v[i] = std::clamp(lo[i] + span[i] * unpacked[p * n + i] / top, 0.0, 1.0);
        // Cyan, magenta and yellow are dropped: a CMYK pixel without black leaves the plate blank,
        // whatever its other inks. An RGB pixel of gray value 0.25 gives tint 0.75, stored below
        // as 191.
        const double tint = cmyk ? v[3] : 1 - rgbToGray(v);
        out[p] = static_cast<ASUns8>(std::lround(std::clamp(tint, 0.0, 1.0) * 255));
    }
    return true;
}

// The plate's image of an RGB or CMYK image stream: its tints (plateTints) Flate-encoded as its
// rows are read, so that an image of any size holds a row and its packed tints, and a row that
// repeats the one before it takes that row's tints. record is the tint image's (makeTintRecord).
// Null when the data is shorter than the image or cannot be read or packed.
CosObj plateTintImage(CosDoc doc, const ImageAttrs& a, PDFCSpace& s, CosObj image,
                      const ImageAttrs& record) {
    const int n = s.components();
    const size_t rowBytes = packedRowBytes(a.width, n, a.bits);
    if (a.width <= 0 || a.height <= 0 || rowBytes == 0)
        return CosNewNull();
    // With a height of 1, plateTints takes a single row for a whole image, and its length check
    // then asks for one row of data.
    ImageAttrs rowAttrs = a;
    rowAttrs.height = 1;
    std::vector<ASUns8> row(rowBytes), previous, tints, packed;
    z_stream z{};
    // The host's level for the streams it packs.
    if (deflateInit(&z, 4) != Z_OK)
        return CosNewNull();
    bool ok = true;
    std::vector<unsigned char> out(1 << 16);
    // Feeds data to zlib and collects what comes out. A completely filled output buffer means that
    // zlib may hold more, so the loop goes round again even with no input left. That extra call
    // may find nothing to do and return Z_BUF_ERROR, which is no failure except when finishing,
    // where only Z_STREAM_END shows a complete stream.
    auto pack = [&](const ASUns8* data, size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        int rc = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, flush);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
        return flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK || rc == Z_BUF_ERROR;
    };
    // Running out of memory is turned into ok = false here, so that deflateEnd below still
    // releases the state zlib allocated.
    try {
        ImageStreamReader reader(image);
        for (int y = 0; ok && y < a.height; ++y) {
            ok = reader.readFull(row.data(), rowBytes);
            // tints still holds the result for the previous row, so an equal row skips the
            // conversion and only packs it again.
            if (ok && (y == 0 || row != previous)) {
                ok = plateTints(rowAttrs, s, row.data(), rowBytes, tints);
                previous.swap(row);
                // previous starts out empty, so the first swap leaves row without storage. It
                // needs its full size back before the next read.
                row.resize(rowBytes);
            }
            ok = ok && pack(tints.data(), tints.size(), Z_NO_FLUSH);
        }
        // Without this last call the tail of the data would stay inside zlib and the stream would
        // have no end.
        ok = ok && pack(nullptr, 0, Z_FINISH);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    deflateEnd(&z);
    if (!ok)
        return CosNewNull();
    // A device target is named as such, as a new image of its samples names it.
    ImageAttrs named = record;
    PDFCSpace target;
    target.read(record.colorSpaceAtom, record.colorSpace);
    if (target.isDevice() && target.components() == 1) {
        named.colorSpaceAtom = ASAtomFromString("DeviceGray");
        named.colorSpace = CosNewNull();
    }
    CosObj made = CosNewNull();
    pdfTry([&] {
        CosObj dict = pdfNewImageDict(doc, &named, ASAtomNull, 1, ImageFilter::Omitted);
        // The bytes are deflated already and stored as they are, so the filter has to be named by
        // hand.
        CosDictPutKeyString(dict, "Filter",
                            CosNewName(doc, false, ASAtomFromString("FlateDecode")));
        made = pdfNewStreamFromBytes(doc, packed.data(), packed.size(), StreamBytes::Encoded, dict);
    });
    return made;
}

// The record of an 8-bit image of the target's tints made from an RGB or CMYK one: colour keys
// of the old components no longer apply, and a soft mask's Matte in the old space goes (on a
// copy of the mask; the old image keeps its own).
void makeTintRecord(CosDoc doc, ImageAttrs& a, const PDFCSpace& target) {
    a.bits = 8;
    // plateTints has already applied Decode to the samples; keeping it would apply it a second
    // time.
    a.hasDecode = 0;
    // One byte for each pixel, with no row padding: 100 by 50 pixels give 5000.
    a.length = static_cast<ASUns32>(static_cast<size_t>(a.width) * a.height);
    a.colorSpaceAtom = ASAtomNull;
    a.colorSpace = pdfCopyObject(doc, target.object());
    a.alternates = CosNewNull(); // alternates in the old space would show it again
    // An array is a colour key, ranges in the old components. A mask that is a stream works by
    // position and stays.
    if (CosObjGetType(a.mask) == CosArray)
        a.mask = CosNewNull();
    if (CosObjGetType(a.softMask) == CosStream &&
        CosObjGetType(CosDictGetKeyString(CosStreamDict(a.softMask), "Matte")) != CosNull) {
        a.softMask = pdfCloneObject(doc, a.softMask);
        CosDictRemoveKeyString(CosStreamDict(a.softMask), "Matte");
    }
}

// Clamps to 0 to 1 and rounds to the nearest 1/65536: 0.5 becomes 32768, and 1.7 is written as 1.
// The clamp also keeps the cast to fixed point in range.
bool writeFixed3(PDFContentBuf& buf, double value) {
    const double v = std::clamp(value, 0.0, 1.0);
    return buf.putFixed(static_cast<ASFixed>(v * 65536.0 + 0.5), 3);
}

} // namespace

// A null folder is kept as an empty string, which writeSeparationContent turns back into null for
// the buffer. The target is held by pointer and not copied, so it must stay alive as long as the
// writer uses it.
PDFSepWriter::PDFSepWriter(const char* folder, PDFCSpace* target)
    : folder_(folder ? folder : ""), target_(target), stack_(20), operands_(20) {}

// Has to run before content is rewritten, since rewriteColorOperator recognises operators by
// comparing atoms with these. Running it again is harmless, so each way into the code simply calls
// it.
void PDFSepWriter::internColorOperators() {
    ops = {atom("g"),  atom("G"),  atom("rg"), atom("RG"),  atom("k"),
           atom("K"),  atom("sc"), atom("SC"), atom("scn"), atom("SCN"),
           atom("cs"), atom("CS"), atom("q"),  atom("Q"),   atom("BI")};
}

// The type of the marker tells the direction: an array, the target space, for separation mode and
// a name for gray. A form marked for gray is therefore still converted when separation mode meets
// it.
bool PDFSepWriter::isConverted(CosObj obj) const {
    CosObj m = pdfDictGet(obj, "KRVS_Sep");
    return separationMode() ? CosObjGetType(m) == CosArray : CosObjGetType(m) == CosName;
}

// Must agree with isConverted, which expects an array in separation mode, so the target's object
// has to be an array such as a Separation space. It is a copy, so the stream does not share the
// target's own object.
CosObj PDFSepWriter::marker(CosDoc doc) const {
    if (separationMode())
        return pdfCopyObject(doc, target_->object());
    return CosNewName(doc, false, atom("DeviceGray"));
}

// Receives the image data from CosReadInlineImage, with the writer as client. It appends, so the
// data may come in several pieces, and inline_ must be cleared before each image.
void PDFSepWriter::appendInline(const char* data, ASInt32 length, void* client) {
    auto* self = static_cast<PDFSepWriter*>(client);
    self->inline_.insert(self->inline_.end(), data, data + length);
}

// ---- Content ----

CosObj PDFSepWriter::writeOwnContent(CosObj stream, CosObj resources) {
    // A stream without resources of its own is read with those of its container. Those are shared,
    // so they are left alone here; only a dictionary belonging to the stream itself is set up.
    CosObj own = pdfDictGet(stream, "Resources");
    const bool hasOwn = CosObjGetType(own) == CosDict;
    return writeSeparationContent(CosStreamDict(stream), hasOwn ? own : resources, stream,
                                  hasOwn ? PlateResources::SetUp : PlateResources::Left);
}

// doc_ must be set by the caller. templ supplies the entries of the new stream and contents may be
// a stream, an array of streams or null. The result is null if a part cannot be rewritten. The old
// content is not written to, but with SetUp the resources are changed in place.
CosObj PDFSepWriter::writeSeparationContent(CosObj templ, CosObj resources, CosObj contents,
                                            PlateResources plate) {
    internColorOperators();
    // Created at the first use and kept for the streams that follow, each of which starts by
    // resetting it.
    if (!buffer_)
        buffer_ = std::make_unique<PDFContentBuf>(folder_.empty() ? nullptr : folder_.c_str(),
                                                  kBufferSize);
    buffer_->reset();
    stack_.depth = 0;
    stack_.current().reset();
    operands_.count = 0;
    CosDoc doc = doc_;
    const char* targetName = separationMode() ? pdfNameString(target_->name()) : nullptr;
    const std::string name = targetName ? targetName : "";
    bool ok = true;
    // With Left nothing is added to the shared dictionary. The target's name written below is then
    // found there because the container's own content is set up afterwards.
    if (plate == PlateResources::SetUp && separationMode() && CosObjGetType(resources) == CosDict) {
        CosObj spaces = pdfDictGetOrNewDict(doc, resources, atom("ColorSpace"), {.sizeHint = 4});
        // One-colorant spaces draw on the target plate.
        for (const PDFEntry& e : pdfEntries(spaces)) {
            PDFCSpace s(CosNameValue(e.key), e.value);
            if (isOneColorant(s))
                CosDictPut(spaces, CosNameValue(e.key), pdfCopyObject(doc, target_->object()));
        }
        // Entered after the loop, so that an existing entry of the same name ends up as the target
        // itself.
        CosDictPut(spaces, target_->name(), target_->object());
        CosObj states = pdfDictGetOrNewDict(doc, resources, atom("ExtGState"), {.sizeHint = 4});
        // A graphics state that turns on overprint for strokes and fills, so that painting the
        // target leaves the other plates as they are. It gets an unused key, which keeps the
        // states the content already names intact.
        CosObj gs = CosNewDict(doc, true, 3);
        CosDictPutKeyString(gs, "Type", CosNewName(doc, false, atom("ExtGState")));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(doc, false, true));
        CosDictPutKeyString(gs, "op", CosNewBoolean(doc, false, true));
        int counter = 1;
        const ASAtom key = pdfUniqueKey(states, "go", counter);
        CosDictPut(states, key, gs);
        const char* text = pdfNameString(key);
        ok = buffer_->Write("/") && buffer_->Write(text ? text : "") && buffer_->Write(" gs\n");
    }
    // PDF content starts out in black, and a form starts in the colour current where it is drawn.
    // Setting the colour first makes the result independent of that: black is tint 1 on the plate
    // and 0 in gray.
    if (separationMode()) {
        ok = ok && buffer_->Write("/") && buffer_->Write(name.c_str()) &&
             buffer_->Write(" cs 1 scn\n/") && buffer_->Write(name.c_str()) &&
             buffer_->Write(" CS 1 SCN\n");
    } else {
        ok = ok && buffer_->Write("0 g 0 G\n");
    }
    const CosType type = CosObjGetType(contents);
    if (ok && type == CosStream) {
        ok = rewriteContentStream(contents, resources);
    } else if (ok && type == CosArray) {
        // The streams of an array form one content, so the state stack carries over from each to
        // the next. Null elements are passed over, while an element of another type fails the
        // whole rewrite.
        for (int i = 0; ok && i < CosArrayLength(contents); ++i) {
            CosObj e = CosArrayGet(contents, i);
            if (CosObjGetType(e) == CosStream)
                ok = rewriteContentStream(e, resources);
            else if (CosObjGetType(e) != CosNull)
                ok = false;
        }
    } else if (type != CosNull) {
        ok = false;
    }
    if (!ok)
        return CosNewNull();
    CosObj attrs = pdfStreamAttrsForRewrite(doc, templ, 10);
    // Content of 200 bytes or less, the opening operators included, gets no Filter entry.
    if (buffer_->totalWritten() > 200)
        CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, atom("FlateDecode")));
    CosDictPutKeyString(attrs, "KRVS_Sep", marker(doc));
    return buffer_->toStream(doc, attrs);
}

bool PDFSepWriter::rewriteContentStream(CosObj stream, CosObj resources) {
    std::vector<char> block;
    if (!pdfReadStreamData(stream, block)) {
        error_ = "content stream could not be read";
        return false;
    }
    // Zero counts as white space in PDF, so a token that ends with the data still has a delimiter
    // after it.
    block.push_back(0);
    ContentOperatorReader reader(block, operands_, collector_);
    bool ok = true;
    // Errors raised by the host arrive at HANDLER and become a false result. The loop is left by
    // break and not by return, because a DURING block has to be left through its HANDLER.
    DURING
    for (;;) {
        ASAtom a = ASAtomNull;
        const ContentOperatorReader::Step step = reader.next(&a);
        if (step != ContentOperatorReader::Step::Operator) {
            if (step == ContentOperatorReader::Step::Unreadable) {
                error_ = "content token could not be read";
                ok = false;
            }
            break;
        }
        // As the interpreter reads them (PDFTokenList::OperandFit): too many operands by their
        // last ones, missing numbers as 0, an operator missing an operand of another kind
        // passed over. One passed over, and a text operator that did not fit (no colour
        // operator), goes back as the file had it, for readers to take as they took it.
        if (pdfWritesMisfitAsRead(a, operands_.fitOperands())) {
            operands_.count = 0;
            const std::string asRead = reader.asRead();
            ok = buffer_->Write(asRead.data(), static_cast<ASInt32>(asRead.size()));
            if (!ok)
                break;
            continue;
        }
        if (a == ops.BI) {
            // Takes BI itself off the list. Operands that stood before it are written out ahead of
            // the image, because the image replaces only what follows BI.
            operands_.count -= 1;
            if (operands_.count > 0) {
                // Three stray operands get 3 * 64 + 4096 = 4288 bytes. A text that does not fit
                // fails the rewrite.
                const size_t room = static_cast<size_t>(operands_.count) * 64 + 4096;
                if (text_.size() < room)
                    text_.resize(room);
                int len = 0;
                ok = buffer_->ensureRoom(2000) &&
                     operands_.format(text_.data(), static_cast<int>(room), &len) &&
                     buffer_->Write(text_.data(), len);
                operands_.count = 0;
            }
            // The image is read from the reader's own source and moves its offset, so that the
            // next token is taken from behind the image data.
            ok =
                ok && rewriteInlineImageForSeparation(reader.source(), &reader.offset(), resources);
        } else {
            ok = rewriteColorOperator(resources);
        }
        if (!ok)
            break;
    }
    HANDLER
    error_ = "content stream could not be read";
    ok = false;
    END_HANDLER
    operands_.count = 0;
    return ok;
}

// Writes one operator with its operands, replaced if it sets a colour that can be mapped. The
// operator is the last token in operands_, so n is the number of operands plus one. In separation
// mode "0.3 g" has n = 2 and v = 0.3, and comes out as the target's space with tint 0.7; otherwise
// it stays gray 0.3.
bool PDFSepWriter::rewriteColorOperator(CosObj resources) {
    if (buffer_->freeRoom() <= 1000 && !buffer_->flush())
        return false;
    const int n = operands_.count;
    const PDFToken& op = operands_.at(n - 1);
    const ASAtom a = static_cast<ASAtom>(op.value);
    const bool sep = separationMode();
    PDFGState& state = stack_.current();
    // The upper-case operators set the stroke colour and the lower-case ones the fill colour; the
    // two are tracked apart.
    const bool stroke =
        a == ops.G || a == ops.RG || a == ops.K || a == ops.SC || a == ops.SCN || a == ops.CS;
    // A reference into the stack, so the branches below update the tracked state itself and a
    // later sc or scn sees the new space.
    PDFCSpace& space = stroke ? state.color.strokeSpace : state.color.fillSpace;
    const bool first = n >= 2 && operands_.at(0).isNumber();
    const double v = first ? operands_.at(0).getDouble() : 0;
    // The tint or gray value that replaces the operator. Left at -1, the tokens are written as
    // they stand in operands_.
    double e = -1.0;
    auto rgbGray = [&]() {
        double rgb[3] = {0, 0, 0};
        operands_.getDoubles(rgb, 3, 0);
        return rgbToGray(rgb);
    };
    if (a == ops.q) {
        // Room is made before the push. Growing may move the states, so state and space must not
        // be used after this point in this branch.
        if (stack_.depth + 1 >= stack_.capacity())
            stack_.grow(10);
        stack_.push();
    } else if (a == ops.Q) {
        stack_.pop();
    } else if (a == ops.g || a == ops.G) {
        // The space is recorded even when the operand is no number, so that later sc operators are
        // judged correctly.
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        if (first)
            e = sep ? 1 - v : v;
    } else if (a == ops.rg || a == ops.RG) {
        space.setDeviceSpace(PDFCSpace::kDeviceRGB);
        // The gray value of the colour: neutral colours keep their tint, red is not blank.
        if (first && n == 4)
            e = sep ? 1 - rgbGray() : rgbGray();
    } else if (a == ops.k || a == ops.K) {
        space.setDeviceSpace(PDFCSpace::kDeviceCMYK);
        // Only the black operand counts. "1 0 0 0.4 k" gives tint 0.4 in separation mode and gray
        // 0.6 otherwise.
        if (n == 5 && operands_.at(3).isNumber()) {
            const double k = operands_.at(3).getDouble();
            e = sep ? k : 1 - k;
        }
    } else if (a == ops.cs || a == ops.CS) {
        const PDFToken& t = operands_.at(0);
        if (n >= 2 && t.kind == PDFToken::kName) {
            // The token's text includes the leading slash, which is not part of the resource name.
            const ASAtom name = atom(t.text.c_str() + 1);
            PDFCSpace fresh;
            fresh.readFromResources(name, resources, resources);
            space.CopyFrom(fresh);
        } else if (n == 2) {
            space.setDeviceSpace(PDFCSpace::kDeviceGray);
        }
        // Choosing a space also sets its initial colour, so a value has to be written at once:
        // black for the device-like spaces, and full tint, which is gray 0, for one colorant. In
        // separation mode a one-colorant space keeps its cs, since writeSeparationContent makes
        // its name stand for the target.
        if (isDeviceLike(space))
            e = sep ? 1.0 : 0.0;
        else if (!sep && isOneColorant(space))
            e = 0.0;
    } else if (a == ops.sc || a == ops.scn || a == ops.SC || a == ops.SCN) {
        // The operand count must match the tracked space. Anything else, such as an index into a
        // palette, goes out unchanged, as the table behind it is converted in convertSpaces.
        if (first && n == 2 && space.isGray()) {
            e = sep ? 1 - v : v;
        } else if (first && n == 4 && space.isRGB()) {
            e = sep ? 1 - rgbGray() : rgbGray();
        } else if (first && n == 5 && space.isCMYK()) {
            const double k = operands_.at(3).getDouble();
            e = sep ? k : 1 - k;
        } else if (first && n == 3 && operands_.at(1).kind == PDFToken::kName) {
            if (sep) {
                const double tint = 1 - v;
                // The tokens are copied first because clearing and refilling operands_ overwrites
                // them. e stays at -1, so the rebuilt list is written by the general path below.
                PDFTokenList rest(operands_);
                operands_.count = 0;
                operands_.pushDoubles(&tint, 1);
                operands_.pushCopy(rest.at(1));
                operands_.pushCopy(rest.at(2));
            }
        } else if (first && n == 2 && space.IsSeparationOrDeviceN() && !sep) {
            // A tint is the inverse of gray: tint 0.25 of the colorant is written as gray 0.75.
            e = 1 - v;
        }
    }
    bool ok = true;
    if (e >= 0) {
        if (sep) {
            // The space is written with each colour, because operators like g and rg choose a
            // space as well as a colour and the replacement has to do both.
            const char* name = pdfNameString(target_->name());
            ok = buffer_->Write("/") && buffer_->Write(name ? name : "") &&
                 buffer_->Write(stroke ? " CS " : " cs ") && writeFixed3(*buffer_, e) &&
                 buffer_->Write(stroke ? " SCN\n" : " scn\n");
        } else {
            ok = writeFixed3(*buffer_, e) && buffer_->Write(stroke ? " G\n" : " g\n");
        }
        operands_.count = 0;
        return ok;
    }
    if (text_.size() < 4096)
        text_.resize(4096);
    int len = 0;
    // Each attempt starts again at the beginning of text_, so a failed one leaves nothing behind.
    // The room grows fourfold, from 4096 to 16384 and on, and is kept for later operators.
    while (!formatOperation(&len)) {
        if (text_.size() > (size_t(1) << 30))
            return false;
        text_.resize(text_.size() * 4);
    }
    ok = buffer_->Write(text_.data(), len);
    operands_.count = 0;
    return ok;
}

// Returns false when text_ is too small, and sets length only on success. It never enlarges text_
// itself; rewriteColorOperator does that and calls again.
bool PDFSepWriter::formatOperation(int* length) {
    // The text PDFTokenList::format gives, with the operator's name asked of the host once per
    // operator rather than once per use.
    const int room = static_cast<int>(text_.size());
    const int n = operands_.count;
    int used = 0;
    // Stops before the last token, which is the operator and is written from the cache below.
    for (int i = 0; i + 1 < n; ++i) {
        const int k = operands_.at(i).format(text_.data() + used, room - used);
        if (k == 0)
            return false;
        used += k;
    }
    const ASAtom op = static_cast<ASAtom>(operands_.at(n - 1).value);
    // A null text from the host is cached as an empty string, so it is not asked for again either.
    auto it = operatorText_.find(op);
    if (it == operatorText_.end()) {
        const char* text = ASAtomGetString(op);
        it = operatorText_.emplace(op, text ? text : "").first;
    }
    const std::string& name = it->second;
    if (room - used < 31 || name.size() + 2 > static_cast<size_t>(room - used))
        return false;
    std::memcpy(text_.data() + used, name.data(), name.size());
    used += static_cast<int>(name.size());
    text_[used++] = '\n';
    *length = used;
    return true;
}

bool PDFSepWriter::rewriteInlineImageForSeparation(ASStm stm, ASInt32* offset, CosObj resources) {
    // The largest image written inline below has 0x40000 bytes of data and gets 65536 * 5 + 8208 =
    // 335888 bytes of text, which fits into the 360448 bytes made free here.
    if (buffer_->freeRoom() <= 0x58000 && !buffer_->flush())
        return false;
    // appendInline only adds, so the data of the previous image has to go first.
    inline_.clear();
    CosObj dict = CosNewNull();
    ASInt32 dataLength = 0;
    const ASInt32 used = CosReadInlineImage(stm, doc_, resources, &PDFSepWriter::appendInline, this,
                                            &dict, &dataLength);
    *offset += used;
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    const bool read = pdfReadImageAttrs(dict, resources, resources, ImageDict::Inline, &attrs);
    // As the page's walk judges it: a form the page does not draw is met here first, and an
    // image in a space that names no resource would become an image nothing reads.
    const std::string fault =
        read ? pdfImageFault(dict, resources, resources, ImageDict::Inline) : std::string();
    // Released only now, as both the attributes and the fault are read from it. From here on the
    // image is described by attrs alone.
    CosObjDestroy(dict);
    if (!fault.empty()) {
        error_ = "BI (" + fault + ")";
        return false;
    }
    // Data shorter than the attributes call for is refused before the steps below work on the
    // samples.
    if (!read || inline_.size() < PDFXImage::samplesNeeded(attrs)) {
        error_ = "inline image unusable";
        return false;
    }
    PDFCSpace space;
    if (!attrs.imageMask) {
        pdfImageColorSpace(attrs, space);
        // Gray in separation mode, or one colorant otherwise, needs only its samples inverted.
        // This is settled before plateTints is tried, which takes RGB and CMYK and refuses the
        // rest.
        const bool convert = separationMode() ? space.isGray() : isOneColorant(space);
        std::vector<ASUns8> tints;
        if (separationMode() && !convert &&
            plateTints(attrs, space, inline_.data(), inline_.size(), tints)) {
            // RGB and CMYK samples go onto the plate as tints, an image XObject in its space.
            makeTintRecord(doc_, attrs, *target_);
            PDFXImage image(doc_, &attrs, tints.data(), tints.size(), nullptr);
            // The image gets a name in the resources the content is drawn with, and a Do of that
            // name takes the place of the inline image.
            if (!image.enterInResources(resources, "IIma"))
                return false;
            const char* name = pdfNameString(image.name());
            return buffer_->Write("/") && buffer_->Write(name ? name : "") &&
                   buffer_->Write(" Do\n");
        }
        if (convert) {
            // Inverting whole bytes inverts the samples at any bit depth: 0x3A, the 4-bit samples
            // 3 and 10, becomes 0xC5, which is 12 and 5.
            for (size_t i = 0; i < attrs.length; ++i)
                inline_[i] = static_cast<unsigned char>(255 - inline_[i]);
            if (separationMode()) {
                attrs.colorSpaceAtom = target_->name();
                attrs.colorSpace = target_->object();
                // space has to follow attrs, because the component count and the choice between
                // inline and XObject below are taken from it.
                space.CopyFrom(*target_);
            } else {
                // G is the short name for DeviceGray that inline images may use.
                attrs.colorSpaceAtom = atom("G");
                attrs.colorSpace = CosNewNull();
                space.setDeviceSpace(PDFCSpace::kDeviceGray);
            }
        }
    }
    const int components = attrs.imageMask ? 1 : std::max(space.components(), 1);
    // Stencil masks carry no colour space and device spaces have short names, so these can stay
    // inline as long as the data is small enough for the room made free at the top.
    if (attrs.length <= 0x40000 && (attrs.imageMask || space.isDevice())) {
        std::vector<char> text(attrs.length / 4 * 5 + 8192 + 16);
        const size_t n =
            pdfWriteInlineImage(&attrs, components, DecodeValues::Reals, inline_.data(),
                                inline_.size(), text.data(), text.size());
        return n > 0 && buffer_->Write(text.data(), static_cast<ASInt32>(n));
    }
    // Large images and images in other spaces become image XObjects.
    if (!attrs.imageMask && !space.isDevice() && CosObjGetType(attrs.colorSpace) == CosNull)
        attrs.colorSpace = space.object();
    // Short forms such as the G set above are valid only in inline images and have to be written
    // in full for an XObject.
    pdfSpellOutImageRecord(doc_, &attrs, resources, resources);
    PDFXImage image(doc_, &attrs, inline_.data(), inline_.size(), nullptr);
    if (!image.enterInResources(resources, "IIma"))
        return false;
    const char* name = pdfNameString(image.name());
    return buffer_->Write("/") && buffer_->Write(name ? name : "") && buffer_->Write(" Do\n");
}

// ---- Resources ----

bool PDFSepWriter::convertResourcesToSeparation(CosDoc doc, CosObj resources) {
    // Missing resources are no failure: there is nothing to convert.
    if (CosObjGetType(resources) != CosDict)
        return true;
    doc_ = doc;
    // Spaces come last, so that images and nested content are still read against the unconverted
    // ones. The first step that fails stops the rest, and what was replaced before it stays
    // replaced.
    return convertXObjects(doc, resources) && convertShadingsAndPatterns(doc, resources) &&
           convertSpaces(doc, resources);
}

bool PDFSepWriter::convertXObjects(CosDoc doc, CosObj resources) {
    PDFXObjSet set(20);
    if (!set.scanResources(resources))
        return false;
    for (int i = 0; i < set.count(); ++i) {
        PDFXObject* x = set.xobject(i);
        CosObj obj = x->object();
        // Tested before isForm, so an object that answers to both is wrapped and its content is
        // not rewritten.
        if (x->isPostScript()) {
            wrapPostScriptForSeparation(doc, *x);
        } else if (x->isForm()) {
            // A form reached a second time would otherwise have its colours inverted back: gray
            // 0.3 becomes tint 0.7.
            if (isConverted(obj))
                continue;
            CosObj stream = writeOwnContent(obj, resources);
            if (CosObjGetType(stream) != CosStream)
                return false;
            x->replaceInParents(stream);
        } else if (x->isImage() && !x->isImageMask()) {
            // Stencil masks are left out above because they paint in the current colour, which the
            // content rewrite takes care of.
            if (!convertImage(doc, resources, *x))
                return false;
        }
    }
    return true;
}

bool PDFSepWriter::convertImage(CosDoc doc, CosObj resources, PDFXObject& x) {
    const bool sep = separationMode();
    CosObj obj = x.object();
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    if (!pdfReadImageAttrs(obj, resources, resources, ImageDict::XObject, &a))
        return false;
    PDFCSpace s;
    s.read(a.colorSpaceAtom, a.colorSpace);
    // Samples of an Indexed image are positions in a table and not colours, so they stay, and
    // convertSpaces changes tables instead.
    if (sep && (s.isCMYK() || s.isRGB()) && s.kind() != PDFCSpace::kIndexed) {
        // The samples' black (CMYK) or darkness (RGB) as tints of the target, on a new image:
        // other users keep theirs.
        ImageAttrs record = a;
        makeTintRecord(doc, record, *target_);
        CosObj plate = plateTintImage(doc, a, s, obj, record);
        if (CosObjGetType(plate) != CosStream)
            return false;
        x.replaceInParents(plate);
        return true;
    }
    // Images in other spaces are left as they are and count as success.
    const bool swap = sep ? s.isGray() : isOneColorant(s);
    if (!swap)
        return true;
    // Gray and one colorant are each other's inverse: a copy with Decode [1 0] and the other
    // space paints the same samples on the other plate.
    CosObj copy = pdfCloneObject(doc, obj);
    // Under the inverted Decode a colour key of the colorant image goes as a stencil mask of
    // the same pixels (MuPDF crashes drawing the key reduced); a key it cannot read stays as it
    // is.
    if (sep && CosObjGetType(a.mask) == CosArray) {
        PDFXImage keyed(ASAtomNull, copy, &a);
        keyed.colorKeyToMask();
    }
    CosObj d = CosStreamDict(copy);
    CosDictPutKeyString(d, "ColorSpace",
                        sep ? pdfCopyObject(doc, target_->object())
                            : CosNewName(doc, false, atom("DeviceGray")));
    // Two numbers are enough, as both spaces have one component. An existing Decode is turned
    // round: 0.2 to 0.8 becomes 0.8 to 0.2, which inverts each value once on top of what it
    // already did.
    double decode[2] = {1, 0};
    CosObj old = CosDictGetKeyString(d, "Decode");
    if (CosObjGetType(old) == CosArray && CosArrayLength(old) == 2) {
        double dv[2];
        pdfGetNumberArray(old, dv);
        decode[0] = dv[1];
        decode[1] = dv[0];
    }
    CosDictPutKeyString(d, "Decode", pdfNewNumberArray(doc, 2, decode, CosStorage::Direct));
    x.replaceInParents(copy);
    return true;
}

CosObj PDFSepWriter::swappedShading(CosDoc doc, CosObj sh) {
    const bool sep = separationMode();
    // The conversion works on a copy, so the caller's shading is unchanged when null comes back.
    // Null means that there is nothing to replace, and callers do not take it for an error.
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, pdfCloneObject(doc, sh)));
    if (!shade)
        return CosNewNull();
    PDFCSpace s;
    s.read(ASAtomNull, CosDictGet(shade->object(), atom("ColorSpace")));
    PDFCSpace gray(PDFCSpace::kDeviceGray);
    if (sep ? !s.isGray() : !isOneColorant(s))
        return CosNewNull();
    if (!shade->convertGrayTint(sep ? *target_ : gray, PDFShade::GraySpaces::Any))
        return CosNewNull();
    return shade->object();
}

bool PDFSepWriter::convertShadingsAndPatterns(CosDoc doc, CosObj resources) {
    const Overprint overprint = separationOverprint();
    // Shadings and shading patterns: gray and one colorant swap, tints inverted.
    {
        PDFObjSet set(atom("Shading"), 20);
        if (!set.scanResources(resources))
            return false;
        for (int i = 0; i < set.count(); ++i) {
            CosObj swapped = swappedShading(doc, set.at(i)->object());
            if (CosObjGetType(swapped) != CosNull)
                set.at(i)->replaceInParents(swapped);
        }
    }
    PDFObjSet set(atom("Pattern"), 20);
    if (!set.scanResources(resources))
        return false;
    for (int i = 0; i < set.count(); ++i) {
        PDFPattern p(set.at(i)->name(), set.at(i)->object());
        if (p.getPatternType() == 2) {
            // Overprint is set on each shading pattern, whether or not its shading is swapped
            // below.
            p.setOverprint(overprint, overprint);
            CosObj swapped = swappedShading(doc, p.getShading());
            if (CosObjGetType(swapped) != CosNull)
                CosDictPutKeyString(p.object(), "Shading", swapped);
        } else if (p.getPaintType() == 1 && !isConverted(p.object())) {
            // Paint type 1 patterns set colours in their own content, so that has to be rewritten.
            // Uncoloured patterns take their colour from the scn that selects them and need no
            // change here.
            CosObj stream = writeOwnContent(p.object(), resources);
            if (CosObjGetType(stream) != CosStream)
                return false;
            set.at(i)->replaceInParents(stream);
        }
    }
    return true;
}

bool PDFSepWriter::convertSpaces(CosDoc doc, CosObj resources) {
    const bool sep = separationMode();
    CosObj spaces = CosDictGetKeyString(resources, "ColorSpace");
    // Replaces Indexed tables and the base spaces of Pattern entries under their old keys, so
    // names in content and images go on working. Plain one-colorant entries are not handled here
    // but in writeSeparationContent and convertToSeparation.
    for (const PDFEntry& e : pdfEntries(spaces)) {
        PDFCSpace s(CosNameValue(e.key), e.value);
        PDFCSpace base;
        if (s.kind() == PDFCSpace::kIndexed && s.getAlternate(base)) {
            const bool convert =
                sep ? (base.isGray() || base.isRGB() || base.isCMYK()) : isOneColorant(base);
            if (!convert)
                continue;
            const int hival = s.getHival();
            const int nb = std::max(base.components(), 1);
            std::vector<ASUns8> old(8192 + 16);
            const int len = s.getLookup(old.data());
            // For hival 15 over RGB the table needs 16 * 3 = 48 bytes.
            if (hival < 0 || hival > 255 || len < (hival + 1) * nb)
                return false; // a table shorter than its entries is never read past its end
            std::vector<ASUns8> table(static_cast<size_t>(hival) + 1);
            for (int j = 0; j <= hival; ++j) {
                if (base.isRGB()) {
                    const double rgb[3] = {old[j * nb] / 255.0, old[j * nb + 1] / 255.0,
                                           old[j * nb + 2] / 255.0};
                    table[j] = static_cast<ASUns8>(255 - std::lround(rgbToGray(rgb) * 255));
                } else if (base.isCMYK() && nb == 4) {
                    table[j] = old[j * nb + 3]; // the black, as CMYK colours go
                } else {
                    // Gray 200 becomes tint 55, and tint 200 becomes gray 55, as the inversion is
                    // the same both ways.
                    table[j] = static_cast<ASUns8>(255 - old[j * nb]);
                }
            }
            CosObj array = CosNewArray(doc, false, 4);
            CosArrayPut(array, 0, CosNewName(doc, false, atom("Indexed")));
            CosArrayPut(array, 1,
                        sep ? pdfCopyObject(doc, target_->object())
                            : CosNewName(doc, false, atom("DeviceGray")));
            CosArrayPut(array, 2, CosNewInteger(doc, false, hival));
            CosArrayPut(array, 3,
                        bytesStream(doc, table.data(), table.size(), CosNewDict(doc, false, 1)));
            // The new table keeps the number and order of the entries, so the indexes in images
            // and operators remain valid.
            CosDictPut(spaces, CosNameValue(e.key), array);
        } else if (s.kind() == PDFCSpace::kPattern && s.getAlternate(base)) {
            if (sep ? base.isGray() : isOneColorant(base)) {
                CosObj array = CosNewArray(doc, false, 2);
                CosArrayPut(array, 0, CosNewName(doc, false, atom("Pattern")));
                CosArrayPut(array, 1,
                            sep ? pdfCopyObject(doc, target_->object())
                                : CosNewName(doc, false, atom("DeviceGray")));
                CosDictPut(spaces, CosNameValue(e.key), array);
            }
        }
    }
    return true;
}

// ---- Whole objects ----

CosObj PDFSepWriter::makePageForm(PDPage page) {
    CosObj result = CosNewNull();
    DURING
    internColorOperators();
    CosObj pageObj = PDPageGetCosObj(page);
    // writeSeparationContent takes its document from doc_, so this must be set before anything is
    // rewritten.
    doc_ = CosObjGetDoc(pageObj);
    CosDoc doc = doc_;
    ASFixedRect crop;
    PDPageGetCropBox(page, &crop);
    CosObj attrs = CosNewDict(doc, false, 8);
    CosDictPutKeyString(attrs, "Type", CosNewName(doc, false, atom("XObject")));
    CosDictPutKeyString(attrs, "Subtype", CosNewName(doc, false, atom("Form")));
    CosDictPutKeyString(attrs, "FormType", CosNewInteger(doc, false, 1));
    const double box[4] = {ASFixedToFloat(crop.left), ASFixedToFloat(crop.bottom),
                           ASFixedToFloat(crop.right), ASFixedToFloat(crop.top)};
    CosDictPutKeyString(attrs, "BBox", pdfNewNumberArray(doc, 4, box, CosStorage::Direct));
    // With the crop box as BBox and no transformation, the form's coordinates are those of the
    // page.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    CosDictPutKeyString(attrs, "Matrix", pdfNewNumberArray(doc, 6, identity, CosStorage::Direct));
    // The page keeps its own resources: the form's are a copy with category dictionaries of
    // their own, so entries the conversion replaces stay on the page.
    CosObj pageRes = PDPageGetCosResources(page);
    CosObj res = CosNewDict(doc, true, 8);
    for (const PDFEntry& e : pdfEntries(pageRes)) {
        CosObj v = e.value;
        if (CosObjGetType(v) == CosDict) {
            CosObj copy = CosNewDict(doc, false, pdfDictSize(v));
            for (const PDFEntry& f : pdfEntries(v))
                CosDictPut(copy, CosNameValue(f.key), f.value);
            v = copy;
        }
        CosDictPut(res, CosNameValue(e.key), v);
    }
    CosDictPutKeyString(attrs, "Resources", res);
    PDFExtGSObjSet states(20);
    states.scanResources(res);
    states.setOverprint(separationOverprint(), separationOverprint());
    if (convertResourcesToSeparation(doc, res))
        result = writeSeparationContent(attrs, res, CosDictGetKeyString(pageObj, "Contents"),
                                        PlateResources::SetUp);
    // Without a target the function looks at the KRVS_Sep marker, finds the gray name there and
    // changes nothing.
    if (CosObjGetType(result) == CosStream)
        moveTransferToHalftone(result, target_);
    HANDLER
    result = CosNewNull();
    END_HANDLER
    return result;
}

bool PDFSepWriter::convertToSeparation(PDFXObject& form) {
    // PostScript has no content operators to rewrite here, so it is passed over and reported as
    // success.
    if (form.isPostScript())
        return true;
    if (!form.isForm())
        return false;
    bool ok = false;
    DURING
    internColorOperators();
    CosObj obj = form.object();
    doc_ = CosObjGetDoc(obj);
    // Unlike makePageForm, this works on the form's own dictionary and not on a copy, so its
    // entries are changed in place.
    CosObj res = pdfDictGet(obj, "Resources");
    bool resourcesOk = true;
    if (CosObjGetType(res) == CosDict) {
        PDFExtGSObjSet states(20);
        states.scanResources(res);
        states.setOverprint(separationOverprint(), separationOverprint());
        resourcesOk = convertResourcesToSeparation(doc_, res);
    }
    if (resourcesOk) {
        CosObj stream = writeSeparationContent(CosStreamDict(obj), res, obj, PlateResources::SetUp);
        ok = CosObjGetType(stream) == CosStream;
        if (ok) {
            // The parents are pointed at the new stream before the wrapper itself lets go of the
            // old one.
            form.replaceInParents(stream);
            form.setObject(stream);
        }
    }
    // Has to wait until the content is rewritten, since the cs operators in it are resolved
    // through these entries.
    if (ok && !separationMode() && CosObjGetType(res) == CosDict) {
        // One-colorant spaces are now drawn in gray: they leave the resources.
        CosObj spaces = CosDictGetKeyString(res, "ColorSpace");
        for (const PDFEntry& e : pdfEntries(spaces)) {
            PDFCSpace s(CosNameValue(e.key), e.value);
            if (isOneColorant(s))
                CosDictRemove(spaces, CosNameValue(e.key));
        }
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool PDFSepWriter::wrapPostScriptForSeparation(CosDoc doc, PDFXObject& xobject) {
    CosObj obj = xobject.object();
    CosObj ps = pdfDictGet(obj, "PS");
    // The PostScript is either a stream under the PS entry or the object itself. This decides at
    // the end which of the two is replaced.
    const bool own = CosObjGetType(ps) != CosStream;
    if (own)
        ps = obj;
    // A marker of any kind counts here, so PostScript wrapped once is not wrapped again, where
    // setgray would be redefined twice.
    if (!separationMode() || CosObjGetType(pdfDictGet(ps, "KRVS_Sep")) != CosNull)
        return true;
    std::vector<char> data;
    // Data that cannot be read leaves the object as it was and does not fail the conversion.
    if (!pdfReadStreamData(ps, data))
        return true;
    ASAtom names[PDFCSpace::kMaxComponents];
    std::string colorant = "All";
    if (target_->getColorants(names) && names[0] != ASAtomNull)
        colorant = ASAtomGetString(names[0]);
    // Two bytes for each byte of the name, as hexadecimal needs, and 16 for the delimiters: 24 for
    // a name of 4 bytes.
    std::vector<char> str(2 * colorant.size() + 16);
    const size_t sn = pdfWriteString(colorant.data(), colorant.size(), str.data(), str.size(),
                                     HexString::WhenNeeded);
    // The prologue builds a Separation space array from the name and puts it into slot 0 of each
    // procedure, where /placeholder stood. The new setgray inverts its operand, so 0.3 gives tint
    // 0.7. The new setcmykcolor paints with the black on top of the stack and then pops the other
    // three. Overprint is switched on before setoverprint is replaced by a procedure that only
    // discards its operand, so the wrapped program cannot switch it off.
    std::string text = "save\n";
    text.append(str.data(), sn);
    text += "\n[ exch /Separation exch /DeviceGray {1 exch sub} ]\n"
            "{/placeholder setcolorspace 1 exch sub setcolor} dup 0 3 index put bind userdict "
            "exch /setgray exch put\n"
            "{/placeholder setcolorspace setcolor pop pop pop} dup 0 3 index put bind userdict "
            "exch /setcmykcolor exch put\n"
            "pop\ntrue setoverprint\nuserdict /setoverprint { pop } put\n";
    text.append(data.begin(), data.end());
    // restore pairs with the save at the start and undoes the definitions made in userdict, so
    // that later PostScript finds the usual operators.
    text += "\nuserdict /setoverprint undef\nrestore\n";
    CosObj attrs = CosNewDict(doc, false, 4);
    for (const PDFEntry& e : pdfEntries(ps))
        if (CosNameValue(e.key) != atom("Length"))
            CosDictPut(attrs, CosNameValue(e.key), e.value);
    // The data was decoded when it was read and now has text around it, so the old filter entries
    // would no longer describe it.
    CosDictRemoveKeyString(attrs, "Filter");
    CosDictRemoveKeyString(attrs, "DecodeParms");
    CosDictPutKeyString(attrs, "KRVS_Sep", pdfCopyObject(doc, target_->object()));
    CosObj stream = bytesStream(doc, text.data(), text.size(), attrs);
    if (own)
        xobject.replaceInParents(stream);
    else
        CosDictPutKeyString(CosStreamDict(obj), "PS", stream);
    return true;
}

// ---- Questions ----

bool PDFSepWriter::getSeparationInfo(CosObj form, char* name, size_t size, double cmyk[4]) {
    // Both results are optional and get defaults first, an empty name and 0.5 for each ink, so
    // they are defined even when the answer is false.
    if (name && size > 0)
        name[0] = 0;
    if (cmyk)
        std::fill(cmyk, cmyk + 4, 0.5);
    CosObj res = pdfDictGet(form, "Resources");
    if (CosObjGetType(pdfDictGet(form, "KRVS_Sep")) != CosArray || CosObjGetType(res) != CosDict)
        return false;
    // The first Separation entry ends the search. A long name is cut to fit size, and the inks are
    // those of the full tint, 1.0.
    for (const PDFEntry& e : pdfEntries(CosDictGetKeyString(res, "ColorSpace"))) {
        PDFCSpace s(CosNameValue(e.key), e.value);
        if (s.kind() != PDFCSpace::kSeparation)
            continue;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (name && size > 0 && s.getColorants(names) && names[0] != ASAtomNull) {
            const char* t = ASAtomGetString(names[0]);
            std::snprintf(name, size, "%s", t ? t : "");
        }
        if (cmyk) {
            const double one = 1.0;
            s.toCMYK(&one, cmyk);
        }
        return true;
    }
    return false;
}

bool PDFSepWriter::hasPaintingOperator(CosObj form) {
    if (CosObjGetType(form) != CosStream)
        return false;
    CosObj subtype = pdfDictGet(form, "Subtype");
    if (CosObjGetType(subtype) != CosName || CosNameValue(subtype) != atom("Form"))
        return false;
    std::vector<char> data;
    if (!pdfReadStreamData(form, data) || data.size() < 5)
        return false;
    // Operators that only build, clip or end a path, such as re, W and n, are not listed: they
    // leave no mark.
    static const char* const painting[] = {"f",  "F",  "f*", "s",  "S",  "b",  "b*", "B", "B*",
                                           "Do", "sh", "PS", "BI", "Tj", "TJ", "'",  "\""};
    bool found = false;
    // Returning false ends the scan, so reading stops at the first painting operator.
    pdfScanContent(CosObjGetDoc(form), data, [&](const PDFToken& t, size_t, size_t) {
        if (t.kind != PDFToken::kOperator)
            return true;
        const char* text = ASAtomGetString(static_cast<ASAtom>(t.value));
        for (const char* p : painting)
            found = found || (text && !std::strcmp(text, p));
        return !found;
    });
    return found;
}

void PDFSepWriter::removeFormKeys(CosObj form) {
    // Takes a form's stream or a bare dictionary. Resources are removed as well, so a caller that
    // still needs them must fetch them first.
    CosObj d = CosObjGetType(form) == CosStream ? CosStreamDict(form) : form;
    for (const char* key :
         {"Matrix", "BBox", "Type", "Subtype", "FormType", "KRVS_Sep", "KRVS_Tools", "Resources"})
        CosDictRemoveKeyString(d, key);
}

bool PDFSepWriter::moveTransferToHalftone(CosObj form, PDFCSpace* target) {
    if (CosObjGetType(form) != CosStream)
        return false;
    PDFCSpace own;
    // Without a target the space is read from the marker of the form, which has to be an array.
    // PostScript forms are left out in this case.
    if (!target) {
        if (pdfNameIs(pdfDictGet(form, "Subtype2"), "PS"))
            return false;
        CosObj sep = pdfDictGet(form, "KRVS_Sep");
        if (CosObjGetType(sep) != CosArray)
            return false;
        own.read(ASAtomNull, sep);
        target = &own;
    }
    ASAtom names[PDFCSpace::kMaxComponents];
    if (target->kind() != PDFCSpace::kSeparation || !target->getColorants(names))
        return false;
    // A Separation named after a process ink is left as it is; only other colorants have their
    // transfer functions moved.
    for (const char* process : {"Cyan", "Magenta", "Yellow", "Black"})
        if (names[0] == atom(process))
            return false;
    CosObj res = pdfDictGet(form, "Resources");
    if (CosObjGetType(res) != CosDict)
        return false;
    PDFExtGSObjSet states(20);
    states.scanResources(res);
    bool transfer = false;
    CosObj fallback = CosNewNull();
    // The first pass only looks: it finds whether some state has a transfer function and remembers
    // the first halftone. The second pass needs that halftone as a fallback, which may come from a
    // state later in the list.
    for (int i = 0; i < states.count(); ++i) {
        const PDFGSExtParams& p = states.gs(i)->params();
        transfer = transfer || p.hasTransfer(HalftoneTransfer::Counted);
        if (CosObjGetType(fallback) == CosNull && p.hasHalftone(HalftoneKinds::Any))
            fallback = p.object(PDFGSExtParams::kHT);
    }
    if (!transfer)
        return false;
    CosDoc doc = CosObjGetDoc(form);
    bool changed = false;
    for (int i = 0; i < states.count(); ++i) {
        PDFExtGSObject* gs = states.gs(i);
        CosObj dict = gs->object();
        if (!gs->params().moveTransferIntoHalftone(doc, fallback, &dict))
            continue;
        // The call may hand back another dictionary through dict. Only then do the parents and the
        // wrapper have to be pointed at it.
        if (!CosObjEqual(dict, gs->object())) {
            gs->replaceInParents(dict);
            gs->setObject(dict);
        }
        changed = true;
    }
    return changed;
}
