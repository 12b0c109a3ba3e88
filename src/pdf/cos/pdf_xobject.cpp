/*
 * Builds form and PostScript XObjects in a target document from nothing, a colour, a page, raw
 * bytes or a file, and reads and edits the dictionaries of existing ones. The constructors fill a
 * stream dictionary first and then pass it on with the content, and the resulting stream becomes
 * object_. The type tests and accessors look up object_ at the time of the call, so an edit made
 * through one method is seen by the next. Page content travels both ways: a constructor turns a
 * page into a form and writeToPage puts a form back, with KRVS_Matrix and KRVS_Tools on the page
 * carrying what plain page content cannot hold. Copies between documents run inside a CopyRun,
 * which shares one copy cache with any run already open.
 */
#include "pdf/cos/pdf_xobject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"

using namespace cosnames;

namespace {

// Bytes asked for in one read. forEachChunk reads this many whatever the size of the buffer it
// gets, so a buffer passed to it must be at least this long.
constexpr ASTArraySize kChunk = 65536;

CosObj fixedArray(CosDoc doc, std::initializer_list<double> values) {
    CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(values.size()));
    ASTArraySize i = 0;
    for (double v : values)
        CosArrayPut(a, i++, pdfNewFixedNumber(doc, v));
    return a;
}

void putFormKeys(CosDoc doc, CosObj dict) {
    CosDictPutKeyString(dict, "Type", newName(doc, "XObject"));
    CosDictPutKeyString(dict, "Subtype", newName(doc, "Form"));
    CosDictPutKeyString(dict, "FormType", CosNewInteger(doc, false, 1));
}

// The procedure sets a form names: PDF alone, or PDF and Text.
enum class ProcSets : bool { PDF, PDFText };

CosObj procSet(CosDoc doc, ProcSets sets) {
    CosObj a = CosNewArray(doc, false, 2);
    CosArrayPut(a, 0, newName(doc, "PDF"));
    if (sets == ProcSets::PDFText)
        CosArrayPut(a, 1, newName(doc, "Text"));
    return a;
}

// A new indirect stream holding the bytes as they are.
CosObj plainStream(CosDoc doc, const char* bytes, size_t length, CosObj dict, StreamBytes held) {
    return pdfNewStreamFromBytes(doc, bytes, length, held, dict);
}

// Opens a copy run in doc when none is open and the object comes from elsewhere.
struct CopyRun {
    // True only for the guard that began the run. A guard created inside an open run leaves it
    // alone, so the run ends with its outermost owner and not halfway through that owner's
    // copying.
    bool opened = false;
    CopyRun(CosDoc doc, CosObj source) {
        if (!pdfCopyCacheOpen() && CosObjGetDoc(source) != doc) {
            pdfBeginCopyCache(doc);
            opened = true;
        }
    }
    ~CopyRun() {
        if (opened)
            pdfEndCopyCache();
    }
};

// Appends the decoded data of a stream through the sink, in chunks.
template <typename Sink>
bool forEachChunk(CosObj stream, std::vector<char>& buffer, Sink&& sink) {
    // Returns false when the sink refused a chunk. A read error is raised again after the stream
    // has been closed, so callers see it as an exception and not as false. The loop leaves by
    // break and a flag because a plain return inside DURING would skip the handler's clean-up.
    ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
    bool ok = true;
    DURING
    for (;;) {
        const ASTArraySize n = ASStmRead(buffer.data(), 1, kChunk, stm);
        if (n <= 0)
            break;
        if (!sink(buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    HANDLER
    ASStmClose(stm);
    ASRaise(ERRORCODE);
    END_HANDLER
    ASStmClose(stm);
    return ok;
}

// Accepts both shapes of a page's Contents, one stream or an array of them, and keeps the array
// order. Array entries that are not streams are dropped, and any other type gives an empty list.
std::vector<CosObj> contentStreams(CosObj contents) {
    std::vector<CosObj> out;
    if (CosObjGetType(contents) == CosStream) {
        out.push_back(contents);
    } else if (CosObjGetType(contents) == CosArray) {
        for (ASTArraySize i = 0; i < CosArrayLength(contents); ++i) {
            CosObj s = CosArrayGet(contents, i);
            if (CosObjGetType(s) == CosStream)
                out.push_back(s);
        }
    }
    return out;
}

} // namespace

CosObj pdfNewFixedNumber(CosDoc doc, double value) {
    ASFixed f;
    // 32767 * 65536 is 2147418112, which still fits a signed 32-bit number; larger values are held
    // there so that the cast cannot overflow. The cast cuts towards zero, so half a unit is added
    // away from zero first: 0.1 gives 6553.6 + 0.5, stored as 6554, and -0.1 gives -6554.
    if (value >= 32767)
        f = 32767 * 65536;
    else if (value <= -32767)
        f = -32767 * 65536;
    else
        f = static_cast<ASFixed>(value * 65536 + (value > 0 ? 0.5 : -0.5));
    return CosNewFixed(doc, false, f);
}

PDFXObject::PDFXObject(ASAtom name, CosObj obj) : PDFResObj(name, obj) {}

PDFXObject::PDFXObject(CosDoc doc) {
    CosObj d = CosNewDict(doc, false, 8);
    putFormKeys(doc, d);
    CosDictPutKeyString(d, "BBox", fixedArray(doc, {0, 0, 1, 1}));
    CosDictPutKeyString(d, "Matrix", fixedArray(doc, {1, 0, 0, 1, 0, 0}));
    CosObj res = CosNewDict(doc, false, 1);
    CosDictPutKeyString(res, "ProcSet", procSet(doc, ProcSets::PDF));
    CosDictPutKeyString(d, "Resources", res);
    static const char kEmpty[] = "q Q\n";
    // The length 4 counts "q Q" and the line feed without the terminating zero. It is also below
    // the limit in isTiny, so an empty form counts as tiny.
    object_ = plainStream(doc, kEmpty, 4, d, StreamBytes::Encoded);
}

PDFXObject::PDFXObject(CosDoc doc, double width, double height, PDFCSpace& space,
                       const double* values) {
    // Caps the number of values read from the caller's array, which must hold at least this many.
    const int n = std::min(space.components(), PDFCSpace::kMaxComponents);
    const int kind = space.kind();
    const bool device = space.isDevice();
    CosObj d = CosNewDict(doc, false, 8);
    putFormKeys(doc, d);
    CosDictPutKeyString(d, "BBox", fixedArray(doc, {0, 0, width, height}));
    CosDictPutKeyString(d, "Matrix", fixedArray(doc, {1, 0, 0, 1, 0, 0}));
    CosObj res = CosNewDict(doc, false, 2);
    CosDictPutKeyString(res, "ProcSet", procSet(doc, ProcSets::PDF));
    // The content selects a non-device space by the name cs1, so that name must exist in the
    // form's own resources. Device spaces are chosen by their operator and need no entry.
    if (!device) {
        CosObj cs = CosNewDict(doc, false, 1);
        CosDictPutKeyString(cs, "cs1", space.object());
        CosDictPutKeyString(res, "ColorSpace", cs);
    }
    CosDictPutKeyString(d, "Resources", res);
    // Indexed by kind, as kOps is further down, so both tables must keep the same order: kind 1
    // gives DeviceRGB here and "rg" there.
    static const char* const kDeviceNames[] = {"DeviceCMYK", "DeviceRGB", "DeviceGray"};
    // Records size, colour space and values beside the drawing itself, so that getRectangleSize
    // and getRectangleFill can read them back without parsing the content.
    CosObj tools = CosNewDict(doc, false, 1);
    CosObj rect = CosNewDict(doc, false, 4);
    CosDictPutKeyString(rect, "W", pdfNewFixedNumber(doc, width));
    CosDictPutKeyString(rect, "H", pdfNewFixedNumber(doc, height));
    CosDictPutKeyString(
        rect, "CS", device ? newName(doc, kDeviceNames[kind]) : pdfCopyObject(doc, space.object()));
    CosDictPutKeyString(rect, "CV", pdfNewNumberArray(doc, n, values, CosStorage::Direct));
    CosDictPutKeyString(tools, "Rectangle", rect);
    CosDictPutKeyString(d, "KRVS_Tools", tools);

    // For a device RGB space and a size of 100 by 50, the text is three numbers and "rg", then "0
    // 0 100.00 50.00 re f". Any other space starts with "/cs1 cs" and sets its values with "scn".
    std::string text = device ? "" : "/cs1 cs ";
    for (int i = 0; i < n; ++i) {
        char number[32];
        ASFixedToCString(DoubleToFixed(values[i]), number, sizeof number, 3);
        text += number;
        text += ' ';
    }
    static const char* const kOps[] = {"k\n", "rg\n", "g\n"};
    text += device ? kOps[kind] : "scn\n";
    text += formatC("0 0 %.2lf %.2lf re f\n", width, height);
    object_ = plainStream(doc, text.data(), text.size(), d, StreamBytes::Encoded);
}

PDFXObject::PDFXObject(CosDoc doc, PDPage page, const char* tempFolder, const char* prefix)
    : PDFXObject(doc, page, tempFolder, prefix, CosNewNull(), nullptr) {}

PDFXObject::PDFXObject(CosDoc doc, PDPage page, const char* tempFolder, const char* prefix,
                       CosObj resources, const double* matrix) {
    // An empty prefix counts as none, which lets a page with a single content stream take the
    // direct copy below instead of being joined.
    if (prefix && !*prefix)
        prefix = nullptr;
    CosObj pageDict = PDPageGetCosObj(page);
    ASFixedRect crop;
    pdfGetPageCropBox(pageDict, &crop);
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (matrix) {
        std::copy(matrix, matrix + 6, m);
    } else {
        // writeToPage leaves a form's matrix under this key, so a form shown as a page and turned
        // into a form again keeps it. An array that does not have exactly six entries is ignored
        // and the identity stays, as m has room for six.
        CosObj km = CosDictGetKeyString(pageDict, "KRVS_Matrix");
        if (CosObjGetType(km) == CosArray && CosArrayLength(km) == 6)
            pdfGetNumberArray(km, m);
    }
    CosObj d = CosNewDict(doc, false, 10);
    putFormKeys(doc, d);
    CosObj bbox = CosNewArray(doc, false, 4);
    const ASFixed box[4] = {crop.left, crop.bottom, crop.right, crop.top};
    for (int i = 0; i < 4; ++i)
        CosArrayPut(bbox, i, CosNewFixed(doc, false, box[i]));
    CosDictPutKeyString(d, "BBox", bbox);
    CosDictPutKeyString(d, "Matrix", pdfNewNumberArray(doc, 6, m, CosStorage::Direct));
    {
        CopyRun run(doc, pageDict);
        if (CosObjGetType(resources) == CosDict) {
            CosDictPutKeyString(d, "Resources", resources);
        } else {
            // A page may take its resources from a parent node of the page tree, but a form has no
            // such parent, so the inherited dictionary has to be stored in the form itself.
            CosObj res = pdfGetInheritedKey(pageDict, ASAtomFromString("Resources"));
            if (CosObjGetType(res) == CosDict)
                CosDictPutKeyString(d, "Resources", pdfCopyResources(doc, res));
        }
        CosObj tools = CosDictGetKeyString(pageDict, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            // The form cache stays where it is: the source page is never changed. The page's
            // content and resources from before its screening stay with the page too: only a
            // page's Remove puts them back.
            CosObj copy = CosNewDict(doc, false, pdfDictSize(tools));
            for (const PDFEntry& e : pdfEntries(tools)) {
                if (CosNameValue(e.key) == ASAtomFromString("XCache"))
                    continue;
                CosObj v = e.value;
                if (CosNameValue(e.key) == ASAtomFromString("Screening") &&
                    CosObjGetType(v) == CosDict) {
                    CosObj record = CosNewDict(doc, false, pdfDictSize(v));
                    for (const PDFEntry& f : pdfEntries(v)) {
                        const char* key = ASAtomGetString(CosNameValue(f.key));
                        bool kept = false;
                        for (const char* k :
                             {"SaveContents", "SaveResource", "TrapMagicNumber", "ContentsDigest"})
                            kept = kept || std::strcmp(key, k) == 0;
                        if (!kept)
                            CosDictPut(record, CosNameValue(f.key), f.value);
                    }
                    v = record;
                }
                CosDictPut(copy, CosNameValue(e.key), pdfCopyObject(doc, v));
            }
            CosDictPutKeyString(d, "KRVS_Tools", copy);
        }
        // The page's Group becomes the form's, so hasGroup, isIsolated and isKnockout answer for
        // the form as the page was set up.
        for (const char* key : {"PieceInfo", "Group"}) {
            CosObj v = CosDictGetKeyString(pageDict, key);
            if (CosObjGetType(v) != CosNull)
                CosDictPutKeyString(d, key, pdfCopyObject(doc, v));
        }
    }
    CosObj contents = CosDictGetKeyString(pageDict, "Contents");
    const CosType ct = CosObjGetType(contents);
    if (ct == CosStream && !prefix) {
        // A single filtered stream is taken over still encoded. Filter and DecodeParms must come
        // along, because the copied bytes can only be decoded with them.
        CosObj filter = pdfDictGet(contents, "Filter");
        if (CosObjGetType(filter) != CosNull) {
            CosDictPutKeyString(d, "Filter", pdfCopyObject(doc, filter));
            CosObj parms = pdfDictGet(contents, "DecodeParms");
            if (CosObjGetType(parms) != CosNull)
                CosDictPutKeyString(d, "DecodeParms", pdfCopyObject(doc, parms));
            ASStm raw = pdfOpenRawStream(contents);
            object_ = pdfNewStreamFrom(doc, raw, StreamBytes::Encoded, d, CosNewNull(), -1);
        } else {
            // Short content gets no filter: 200 bytes stay plain, 201 are marked for Flate.
            if (pdfStreamLength(contents) > 200)
                CosDictPutKeyString(d, "Filter", newName(doc, "FlateDecode"));
            ASStm stm = CosStreamOpenStm(contents, cosOpenFiltered);
            object_ = pdfNewStreamFrom(doc, stm, StreamBytes::Decoded, d, CosNewNull(), -1);
        }
        return;
    }
    // A page without usable Contents still needs valid form content, so it gets the prefix alone
    // or an empty save and restore pair.
    if (ct != CosStream && ct != CosArray) {
        const char* text = prefix ? prefix : "q Q\n";
        object_ = plainStream(doc, text, std::strlen(text), d, StreamBytes::Encoded);
        return;
    }
    CosDictPutKeyString(d, "Filter", newName(doc, "FlateDecode"));
    const std::vector<CosObj> streams = contentStreams(contents);
    std::vector<char> chunk(kChunk);
    // No separator is written between the prefix and the first stream, so a prefix must itself end
    // in white space where its last token could run into the next one.
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    // Through a private file first, so that large pages are not held in memory twice.
    {
        PDFTempFile file(tempFolder, "FmX_");
        bool ok = file.ok() && (prefixLength == 0 || file.write(prefix, prefixLength));
        // Counts every byte put into the file, as the stream is created with this length. A prefix
        // of 10 bytes and streams of 100 and 50 decoded bytes give 10 + 100 + 1 + 50 = 161, the 1
        // being the line feed between them.
        ASInt64 written = static_cast<ASInt64>(prefixLength);
        for (size_t i = 0; ok && i < streams.size(); ++i) {
            ok = forEachChunk(streams[i], chunk, [&](const char* b, size_t n) {
                written += static_cast<ASInt64>(n);
                return file.write(b, n);
            });
            if (ok && i + 1 < streams.size()) {
                ok = file.write("\n", 1);
                ++written;
            }
        }
        // The writes, finish() and the creation of the stream must all succeed, in this order. If
        // one of them reports failure, the streams are decoded again from the start and joined in
        // memory.
        if (ok && file.finish() && pdfStreamFromFile(doc, file.path(), d, written, &object_))
            return;
    }
    // Without a prefix, both ends of the range are null and the vector starts empty.
    std::vector<char> joined(prefix, prefix + prefixLength);
    for (size_t i = 0; i < streams.size(); ++i) {
        forEachChunk(streams[i], chunk, [&](const char* b, size_t n) {
            joined.insert(joined.end(), b, b + n);
            return true;
        });
        // Adjacent streams must not fuse their last and first tokens ("Q" + "q").
        if (i + 1 < streams.size())
            joined.push_back('\n');
    }
    object_ = plainStream(doc, joined.data(), joined.size(), d, StreamBytes::Decoded);
}

PDFXObject::PDFXObject(CosDoc doc, const char* path) {
    ASFileSys fs = ASGetDefaultFileSys();
    // A null path, or one that cannot be turned into a path name, ends here with object_ still
    // null, which is how a caller learns of the failure.
    ASPathName p = path ? pdfPathFromCString(fs, path) : nullptr;
    if (!p)
        return;
    // Two nested handlers: the inner one lets the stream and the file be closed even when creating
    // the XObject raises, the outer one lets the path be released whatever happened. Neither
    // passes the error on; it shows only in object_ being null.
    DURING
    ASFile file = nullptr;
    if (ASFileSysOpenFile(fs, p, ASFILE_READ, &file) == 0 && file) {
        CosObj d = CosNewDict(doc, false, 3);
        CosDictPutKeyString(d, "Type", newName(doc, "XObject"));
        CosDictPutKeyString(d, "Subtype", newName(doc, "PS"));
        ASStm stm = ASFileStmRdOpen(file, kChunk);
        DURING
        object_ = CosNewStream(doc, true, stm, 0, false, d, CosNewNull(), -1);
        HANDLER
        END_HANDLER
        ASStmClose(stm);
        ASFileClose(file);
    }
    HANDLER
    END_HANDLER
    ASFileSysReleasePath(fs, p);
}

// Bytes take precedence over source when both are given and length is not negative. Errors are
// swallowed and leave object_ null, as does a call with neither usable bytes nor a source, so
// callers have to check the object afterwards.
PDFXObject::PDFXObject(CosDoc doc, const char* bytes, ASInt64 length, CosObj resources,
                       const double bbox[4], const double* matrix, ASStm source) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    DURING
    CosObj d = CosNewDict(doc, false, 8);
    putFormKeys(doc, d);
    CosDictPutKeyString(d, "BBox", pdfNewNumberArray(doc, 4, bbox, CosStorage::Direct));
    CosDictPutKeyString(d, "Matrix",
                        pdfNewNumberArray(doc, 6, matrix ? matrix : identity, CosStorage::Direct));
    if (CosObjGetType(resources) == CosDict) {
        CosDictPutKeyString(d, "Resources", resources);
    } else {
        // Without a given dictionary, the form gets a new indirect one that names the PDF and Text
        // procedure sets.
        CosObj res = CosNewDict(doc, true, 1);
        CosDictPutKeyString(res, "ProcSet", procSet(doc, ProcSets::PDFText));
        CosDictPutKeyString(d, "Resources", res);
    }
    // A negative length, passed with a source whose size is not known, never passes this test, so
    // such content gets no filter however long it is.
    if (length > 200)
        CosDictPutKeyString(d, "Filter", newName(doc, "FlateDecode"));
    if (bytes && length >= 0) {
        object_ = plainStream(doc, bytes, static_cast<size_t>(length), d, StreamBytes::Decoded);
    } else if (source) {
        object_ = CosNewStream(doc, true, source, 0, true, d, CosNewNull(), length);
    }
    HANDLER
    END_HANDLER
}

PDFXObject::~PDFXObject() = default;

// Stricter than the type tests below, which also accept a bare dictionary: methods that touch the
// data need a real stream.
bool PDFXObject::isStream() const {
    return CosObjGetType(object_) == CosStream;
}

bool PDFXObject::isForm() {
    return pdfIsDictOrStream(object_) && pdfNameIs(pdfDictGet(object_, "Subtype"), "Form");
}

bool PDFXObject::isImage() {
    return pdfIsDictOrStream(object_) && pdfNameIs(pdfDictGet(object_, "Subtype"), "Image");
}

bool PDFXObject::isImageMask() {
    if (!isImage())
        return false;
    CosObj m = pdfDictGet(object_, "ImageMask");
    return CosObjGetType(m) == CosBoolean && CosBooleanValue(m);
}

bool PDFXObject::isPostScript() {
    if (!pdfIsDictOrStream(object_))
        return false;
    // A name in Subtype2 outranks Subtype. An object with Subtype Form and Subtype2 PS is
    // therefore both isForm() and isPostScript(), and code that wants ordinary forms must test
    // both, as adoptResources does.
    CosObj st = pdfDictGet(object_, "Subtype2");
    if (CosObjGetType(st) != CosName)
        st = pdfDictGet(object_, "Subtype");
    return pdfNameIs(st, "PS");
}

bool PDFXObject::isPattern() {
    return pdfIsDictOrStream(object_) && pdfNameIs(pdfDictGet(object_, "Type"), "Pattern");
}

bool PDFXObject::hasGroup() {
    return pdfIsDictOrStream(object_) && CosObjGetType(pdfDictGet(object_, "Group")) == CosDict;
}

bool PDFXObject::isIsolated() {
    if (!hasGroup())
        return false;
    CosObj v = pdfDictGet(pdfDictGet(object_, "Group"), "I");
    return CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
}

bool PDFXObject::isKnockout() {
    if (!hasGroup())
        return false;
    CosObj v = pdfDictGet(pdfDictGet(object_, "Group"), "K");
    return CosObjGetType(v) == CosBoolean && CosBooleanValue(v);
}

bool PDFXObject::isTiny() {
    // Compares the stored length, before any decoding.
    return isStream() && CosStreamLength(object_) < 5;
}

bool PDFXObject::hasFilter(const ASAtom* filters, int count) {
    if (!pdfIsDictOrStream(object_))
        return false;
    auto listed = [&](CosObj n) {
        if (CosObjGetType(n) != CosName)
            return false;
        const ASAtom a = CosNameValue(n);
        for (int i = 0; i < count; ++i)
            if (filters[i] == a)
                return true;
        return false;
    };
    // Filter may be one name or an array of names for a chain; one listed name anywhere in the
    // chain is enough.
    CosObj f = pdfDictGet(object_, "Filter");
    if (CosObjGetType(f) == CosName)
        return listed(f);
    if (CosObjGetType(f) == CosArray)
        for (ASTArraySize i = 0; i < CosArrayLength(f); ++i)
            if (listed(CosArrayGet(f, i)))
                return true;
    return false;
}

bool PDFXObject::getBBox(double box[4]) {
    // Cleared first, so the caller has defined values even when false is returned.
    box[0] = box[1] = box[2] = box[3] = 0;
    if (!pdfIsDictOrStream(object_))
        return false;
    CosObj b = pdfDictGet(object_, "BBox");
    if (CosObjGetType(b) != CosArray || CosArrayLength(b) != 4)
        return false;
    pdfGetNumberArray(b, box);
    // Any two opposite corners may be stored, so they are sorted into left, bottom, right, top:
    // 100 200 0 50 becomes 0 50 100 200.
    if (box[0] > box[2])
        std::swap(box[0], box[2]);
    if (box[1] > box[3])
        std::swap(box[1], box[3]);
    return true;
}

void PDFXObject::setBBox(const double box[4]) {
    pdfDictPut(object_, "BBox",
               pdfNewNumberArray(CosObjGetDoc(object_), 4, box, CosStorage::Direct));
}

void PDFXObject::setMatrix(const double* m) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    pdfDictPut(object_, "Matrix",
               pdfNewNumberArray(CosObjGetDoc(object_), 6, m ? m : identity, CosStorage::Direct));
}

bool PDFXObject::isDegenerate(double tolerance) {
    // A form without a usable box counts as degenerate. The limit itself is included: with a
    // tolerance of 1, a box 1 wide is degenerate and one 1.5 wide is not, unless its height fails.
    double b[4];
    if (!getBBox(b))
        return true;
    return b[2] <= b[0] + tolerance || b[3] <= b[1] + tolerance;
}

void PDFXObject::setTransparencyGroup(ASAtom colorSpace, GroupIsolation isolation,
                                      GroupKnockout knockout) {
    // Replaces an existing Group as a whole, so entries of the old one are lost. With ASAtomNull
    // the group names no colour space.
    CosDoc doc = CosObjGetDoc(object_);
    CosObj g = CosNewDict(doc, false, 5);
    CosDictPutKeyString(g, "Type", newName(doc, "Group"));
    CosDictPutKeyString(g, "S", newName(doc, "Transparency"));
    if (colorSpace != ASAtomNull)
        CosDictPutKeyString(g, "CS", CosNewName(doc, false, colorSpace));
    CosDictPutKeyString(g, "I", CosNewBoolean(doc, false, isolation == GroupIsolation::Isolated));
    CosDictPutKeyString(g, "K", CosNewBoolean(doc, false, knockout == GroupKnockout::Knockout));
    pdfDictPut(object_, "Group", g);
}

void PDFXObject::removeSMaskAndGroup() {
    pdfDictRemove(object_, "SMask");
    pdfDictRemove(object_, "Group");
}

bool PDFXObject::writeToPage(PDPage page) {
    return pdfTry([&] {
        CosObj g = PDPageGetCosObj(page);
        CosDoc doc = CosObjGetDoc(g);
        {
            CopyRun run(doc, object_);
            CosObj pageRes = CosDictGetKeyString(g, "Resources");
            CosObj formRes = pdfDictGet(object_, "Resources");
            // On a name clash the form's resource wins, because the content about to be installed
            // refers to resources by the form's names.
            if (CosObjGetType(pageRes) == CosDict && CosObjGetType(formRes) == CosDict)
                pdfMergeResources(doc, pageRes, formRes, ASAtomNull, ExistingKeys::Overwritten);
            CosObj tools = pdfDictGet(object_, "KRVS_Tools");
            if (CosObjGetType(tools) == CosDict) {
                // This changes the form as well: its own XCache is dropped before the tool data is
                // copied to the page.
                CosDictRemoveKeyString(tools, "XCache");
                CosDictPutKeyString(g, "KRVS_Tools", pdfCopyDict(doc, tools));
            }
        }
        CosObj m = pdfDictGet(object_, "Matrix");
        // Page content has no Matrix entry, so the form's is kept under a key of its own, where
        // the constructor from a page looks for it.
        if (CosObjGetType(m) == CosArray)
            CosDictPutKeyString(g, "KRVS_Matrix", pdfCopyArray(doc, m));
        CosObj attrs = CosNewNull();
        CosObj filter = pdfDictGet(object_, "Filter");
        if (CosObjGetType(filter) != CosNull) {
            attrs = CosNewDict(doc, false, 2);
            CosDictPutKeyString(attrs, "Filter", pdfCopyObject(doc, filter));
            CosObj parms = pdfDictGet(object_, "DecodeParms");
            if (CosObjGetType(parms) != CosNull)
                CosDictPutKeyString(attrs, "DecodeParms", pdfCopyObject(doc, parms));
        }
        ASStm raw = pdfOpenRawStream(object_);
        CosObj s = pdfNewStreamFrom(doc, raw, StreamBytes::Encoded, attrs, CosNewNull(), -1);
        // Contents is set last. An error raised earlier leaves the page's old content in place,
        // although its resources, tool data and matrix may already have changed.
        CosDictPutKeyString(g, "Contents", s);
    });
}

bool PDFXObject::recompress() {
    if (!isStream())
        return false;
    return pdfTry([&] {
        CosDoc doc = CosObjGetDoc(object_);
        CosObj attrs = pdfCopyDict(doc, CosStreamDict(object_));
        // These describe the old encoded bytes and would be wrong for the new ones.
        for (const char* key : {"Filter", "DecodeParms", "Length"})
            CosDictRemoveKeyString(attrs, key);
        CosDictPutKeyString(attrs, "Filter", newName(doc, "FlateDecode"));
        ASStm stm = CosStreamOpenStm(object_, cosOpenFiltered);
        CosObj s = pdfNewStreamFrom(doc, stm, StreamBytes::Decoded, attrs, CosNewNull(), -1);
        // Done while object_ still refers to the old stream; only afterwards does this object
        // switch to the new one.
        replaceInParents(s);
        object_ = s;
    });
}

bool PDFXObject::adoptResources(CosObj resources) {
    // Set only once the resources are stored, so an error on the way, or a form that already has
    // resources, gives false.
    bool adopted = false;
    pdfTry([&] {
        if (!pdfIsDictOrStream(object_) ||
            CosObjGetType(pdfDictGet(object_, "Resources")) != CosNull || !isForm() ||
            isPostScript())
            return;
        CosObj c = pdfCopyResources(CosObjGetDoc(resources), resources);
        CosObj xobjects = CosDictGetKeyString(c, "XObject");
        if (CosObjGetType(xobjects) == CosDict) {
            // Form entries are left out of the copy. The dictionary may list this very form, which
            // would then reach itself through its own resources. Images and other XObjects stay,
            // and an XObject category left empty is removed.
            const int left = pdfDictRemoveKeysIf(xobjects, [&](ASAtom key) {
                CosObj x = CosDictGet(xobjects, key);
                return pdfIsDictOrStream(x) && pdfNameIs(pdfDictGet(x, "Subtype"), "Form");
            });
            if (left == 0)
                CosDictRemoveKeyString(c, "XObject");
        }
        pdfDictPut(object_, "Resources", c);
        adopted = true;
    });
    return adopted;
}

// Works for forms carrying the Rectangle record that the one-colour constructor writes. Either
// pointer may be null when that value is not wanted.
bool PDFXObject::getRectangleSize(double* width, double* height) {
    CosObj tools = pdfDictGet(object_, "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return false;
    CosObj rect = CosDictGetKeyString(tools, "Rectangle");
    if (CosObjGetType(rect) != CosDict)
        return false;
    if (width)
        *width = pdfRealValue(CosDictGetKeyString(rect, "W"));
    if (height)
        *height = pdfRealValue(CosDictGetKeyString(rect, "H"));
    return true;
}

bool PDFXObject::getRectangleFill(PDFCSpace& space, double* values) {
    CosObj tools = pdfDictGet(object_, "KRVS_Tools");
    if (CosObjGetType(tools) != CosDict)
        return false;
    CosObj rect = CosDictGetKeyString(tools, "Rectangle");
    if (CosObjGetType(rect) != CosDict)
        return false;
    CosObj cs = CosDictGetKeyString(rect, "CS");
    if (CosObjGetType(cs) == CosNull)
        return false;
    // The space is filled before the values are checked, so it may already have changed when a
    // missing CV makes this return false.
    space.read(ASAtomNull, cs);
    CosObj cv = CosDictGetKeyString(rect, "CV");
    if (CosObjGetType(cv) != CosArray)
        return false;
    // The caller's buffer holds one value per component, at most 32.
    const int n = std::min<int>(CosArrayLength(cv), PDFCSpace::kMaxComponents);
    // The last index is inclusive: three components are read as 0 to 2. An empty array would give
    // -1, so it is skipped, and values stays untouched while the result is still true.
    if (n > 0)
        pdfGetNumberRange(cv, 0, n - 1, values);
    return true;
}

PDFImageInfo* PDFXObject::getImageInfo(const double* placement) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    double m[6];
    copyMatrix(m, placement ? placement : identity);
    // A then B: A applied first.
    auto then = [](const double* a, const double* b, double* out) {
        // Computed into r first because out may be one of the inputs, as in both calls below.
        // Example: 200 0 0 100 10 20 followed by 2 0 0 2 5 5 gives 400 0 0 200 25 45, where 25 =
        // 10 * 2 + 5 and 45 = 20 * 2 + 5.
        const double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
                             a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
                             a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
        copyMatrix(out, r);
    };
    CosObj res = pdfIsDictOrStream(object_) ? pdfDictGet(object_, "Resources") : CosNewNull();
    if (isForm() && CosObjGetType(res) == CosDict) {
        double fm[6];
        if (getMatrix(fm))
            then(fm, m, m);
        // The form must have exactly one XObject, and that must be a readable image that is not a
        // mask; otherwise it does not stand for a single image.
        PDFXObjSet set(20);
        set.readCategory(res);
        if (set.count() != 1)
            return nullptr;
        PDFXObject* x = set.xobject(0);
        ImageAttrs a;
        pdfInitImageAttrs(&a);
        if (!x->isImage() || x->isImageMask() ||
            !pdfReadImageAttrs(x->object(), CosNewNull(), CosNewNull(), ImageDict::XObject, &a))
            return nullptr;
        std::vector<char> content;
        // Content of 119 bytes is still examined, 120 is refused: a form that only places an image
        // is short, and longer content may draw other things too.
        if (!pdfReadStreamData(object_, content, 120) || content.size() >= 120)
            return nullptr;
        const std::string text(content.begin(), content.end());
        const size_t cm = text.find(" cm");
        if (cm == std::string::npos || text.find(" Do", cm) == std::string::npos)
            return nullptr;
        // Walks back from the first " cm" over its operands. In "q 200 0 0 100 10 20 cm /Im0 Do Q"
        // it stops right after the q. A line feed stops it as well, so operands spread over two
        // lines leave fewer than six numbers and the result is null.
        size_t start = cm;
        while (start > 0 && std::strchr(" 0123456789.-+", text[start - 1]))
            --start;
        // Six numbers in the C locale, as "%lf" reads them.
        double im[6];
        const char* p = text.c_str() + start;
        for (double& v : im) {
            char* end = nullptr;
            v = strtodC(p, &end);
            if (end == p)
                return nullptr;
            p = end;
        }
        // m already holds the form's matrix followed by the placement, so the image's cm goes in
        // front: image, form, placement.
        then(im, m, m);
        auto* info = new PDFImageInfo();
        // Takes the image's Cos object and not x, which is reached through the local set. The
        // caller owns the new info.
        info->set(a, x->object(), nullptr, m);
        return info;
    }
    ImageAttrs a;
    pdfInitImageAttrs(&a);
    if (!isImage() || isImageMask() ||
        !pdfReadImageAttrs(object_, CosNewNull(), CosNewNull(), ImageDict::XObject, &a))
        return nullptr;
    auto* info = new PDFImageInfo();
    info->set(a, object_, nullptr, m);
    return info;
}
