/*
 * Makes small preview pictures of images, holds them as interleaved 8-bit samples, and stores them
 * in and loads them from PDF streams. build samples a source image at a regular step and read
 * loads a stored view; on success both leave pixels_, space_, width_ and height_ in agreement,
 * with Indexed colours already expanded to their base space. write turns that state into a stream
 * of the form read expects, rotate and resize change it in place, and the compose methods fill it
 * from other views. Empty pixels_ or an unset space_ means there is no view. The PDFXImage methods
 * at the end create a view and tell whether an existing one still fits its image.
 */
#include "pdf/cos/pdf_view_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "pdf/cos/color_math.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/sample_packing.h"
#include "pdf/cos/stream_data.h"

namespace {

// Width, height and maxPix_ are stored as ASInt16, so nothing larger may reach them.
constexpr int kMaxSide = 32767;
// getLookup is given no size, so this room must hold the largest colour table it can write.
constexpr int kViewLookupRoom = 8192;
// 256 MiB, the ceiling on a view's pixel memory; dimensions in a file could otherwise demand far
// more.
constexpr size_t kMaxViewBytes = size_t(1) << 28;

// Maps 0..1 to 0..255: 0.5 gives 127.5 + 0.5, so 128. Callers clamp first, because a double
// outside the range of int must not be cast.
ASUns8 toByte(double v) {
    return static_cast<ASUns8>(std::clamp(static_cast<int>(v * 255 + 0.5), 0, 255));
}

} // namespace

// Gives the size of the view that build makes from a w by h image, so matches can recompute it
// without any pixels. The outputs are written only when the result is true.
bool PDFViewImage::viewSize(int w, int h, int maxPix, int* viewWidth, int* viewHeight) {
    if (w <= 0 || h <= 0 || maxPix <= 0)
        return false;
    // The step is the side divided by maxPix, rounded up, which keeps each view side within
    // maxPix. An image that already fits gets step 1 and keeps its size.
    const long long sx = (static_cast<long long>(w) + maxPix - 1) / maxPix;
    const long long sy = (static_cast<long long>(h) + maxPix - 1) / maxPix;
    // Counts the sample positions sx/2, sx/2 + sx and so on that lie below w. For w = 1000 and
    // maxPix = 256 the step is 4, the positions are 2, 6, ..., 998, and vw is 997 / 4 + 1 = 250.
    // build must use the same step and offset, or it would read past the row.
    const long long vw = (w - sx / 2 - 1) / sx + 1, vh = (h - sy / 2 - 1) / sy + 1;
    if (vw > kMaxSide || vh > kMaxSide)
        return false;
    *viewWidth = static_cast<int>(vw);
    *viewHeight = static_cast<int>(vh);
    return true;
}

// Tries the page's stored views in order of preference: ViewThumb, then ViewImage if the caller
// allows it, then the page's plain Thumb. read resets the object each time, so a failed candidate
// leaves nothing behind for the next.
PDFViewImage::PDFViewImage(CosObj page, bool* success, bool tryViewImage) {
    bool ok = false;
    CosObj tools = pdfDictGet(page, "KRVS_Tools");
    if (pdfIsDictOrStream(tools)) {
        ok = read(pdfDictGet(tools, "ViewThumb"));
        if (!ok && tryViewImage)
            ok = read(pdfDictGet(tools, "ViewImage"));
    }
    if (!ok)
        ok = read(pdfDictGet(page, "Thumb"));
    if (success)
        *success = ok;
}

// A maxPix of 0 or less is clamped to 0, which viewSize refuses, so no view is made. The null
// object stands in for the image stream because the rows come from memory.
PDFViewImage::PDFViewImage(const ImageAttrs* record, const ASUns8* samples, size_t samplesSize,
                           bool* success, int maxPix)
    : maxPix_(static_cast<ASInt16>(std::clamp(maxPix, 0, kMaxSide))) {
    const bool ok = build(record, CosNewNull(), samples, samplesSize);
    if (success)
        *success = ok;
}

// Prefers a smaller alternate stored with the image, which needs fewer rows read, and falls back
// to the image itself when there is none or it does not build.
PDFViewImage::PDFViewImage(const ImageAttrs* record, CosObj image, bool* success, int maxPix)
    : maxPix_(static_cast<ASInt16>(std::clamp(maxPix, 0, kMaxSide))) {
    bool ok = false;
    if (record && CosObjGetType(image) == CosStream) {
        CosObj length = pdfDictGet(image, "Length");
        // Remembers the main image's Length even if the pixels come from the alternate, since
        // isViewImageCurrent compares it with the main image. build leaves this field alone.
        imaLen_ = CosObjGetType(length) == CosInteger ? CosIntegerValue(length) : 0;
        CosObj alt = pdfDictGet(image, "KRVS_ViewAlternate");
        if (CosObjGetType(alt) != CosStream)
            alt = pdfDictGet(image, "DIRA_ViewAlternate");
        ImageAttrs altRecord;
        pdfInitImageAttrs(&altRecord);
        // The alternate must be no larger than the image and have an equal ColorSpace entry,
        // otherwise its view would show different colours from the image it represents.
        if (CosObjGetType(alt) == CosStream &&
            pdfReadImageAttrs(alt, CosNewNull(), CosNewNull(), ImageDict::XObject, &altRecord) &&
            record->width >= altRecord.width && record->height >= altRecord.height &&
            pdfObjEqual(pdfDictGet(image, "ColorSpace"), pdfDictGet(alt, "ColorSpace")))
            ok = build(&altRecord, alt, nullptr, 0);
    }
    if (!ok && record)
        ok = build(record, image, nullptr, 0);
    if (success)
        *success = ok;
}

// The colour space is held by a unique_ptr, so it is cloned; the copy can then be changed or
// destroyed without touching the source.
PDFViewImage::PDFViewImage(const PDFViewImage& other)
    : width_(other.width_), height_(other.height_), maxPix_(other.maxPix_),
      space_(other.space_ ? std::make_unique<PDFCSpace>(*other.space_) : nullptr),
      pixels_(other.pixels_), background_(other.background_), maxDot_(other.maxDot_),
      imaLen_(other.imaLen_) {}

PDFViewImage::PDFViewImage(CosObj stream, bool* success) {
    const bool ok = read(stream);
    if (success)
        *success = ok;
}

PDFViewImage::~PDFViewImage() = default;

// Drops pixels and colour space together, so that neither is left describing the other. Size,
// background and the remaining fields stay for the caller to reset.
void PDFViewImage::clear() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    space_.reset();
}

// Reads one byte per component of the current space, so the view must exist first; a null colour
// or a missing space removes the background.
void PDFViewImage::setBackground(const ASUns8* colour) {
    if (colour && space_)
        background_.assign(colour, colour + space_->components());
    else
        background_.clear();
}

// Takes rows from samples when given, otherwise from the image stream. The members are assigned
// only at the end, so any early return leaves the view empty.
bool PDFViewImage::build(const ImageAttrs* record, CosObj image, const ASUns8* samples,
                         size_t samplesSize) {
    clear();
    if (!record || record->imageMask || (!samples && CosObjGetType(image) != CosStream))
        return false;
    const ImageAttrs& a = *record;
    const int w = a.width, h = a.height, bpc = a.bits;
    int vw = 0, vh = 0;
    // Sizes come from the file: a side beyond what an image may have makes no view.
    if ((bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) || w > kMaxImageSide ||
        h > kMaxImageSide || !viewSize(w, h, maxPix_, &vw, &vh))
        return false;
    bool ok = false;
    pdfTry([&] {
        PDFCSpace source(a.colorSpaceAtom, a.colorSpace);
        const int sn = source.components(); // samples per pixel
        if (sn < 1 || sn > PDFCSpace::kMaxComponents)
            return;
        // For an Indexed source, sn counts the index samples while n, further down, counts the
        // components of the base space. The view stores base colours, so the two must not be mixed
        // up.
        const bool indexed = source.kind() == PDFCSpace::kIndexed;
        std::vector<ASUns8> lookup;
        int hival = 0;
        auto space = std::make_unique<PDFCSpace>(source);
        if (indexed) {
            lookup.assign(kViewLookupRoom, 0);
            const int t = source.getLookup(lookup.data());
            hival = source.getHival();
            if (!source.getAlternate(*space) || space->kind() == PDFCSpace::kUnset)
                return;
            const int m = space->components();
            if (m < 1 || m > PDFCSpace::kMaxComponents)
                return;
            // Entries the table does not hold are never used.
            hival = std::min(hival, t / m - 1);
            if (hival < 0)
                return;
        }
        const int n = space->components();
        // Counts one spare row and column; the spare room is cut off once all rows are sampled.
        const size_t viewBytes = static_cast<size_t>(vh + 1) * (vw + 1) * n;
        const size_t rowBytes = packedRowBytes(w, sn, bpc);
        // Samples in memory must hold every row the record says.
        if (viewBytes > kMaxViewBytes || (samples && rowBytes * h > samplesSize))
            return;
        const long long sx = (static_cast<long long>(w) + maxPix_ - 1) / maxPix_;
        const long long sy = (static_cast<long long>(h) + maxPix_ - 1) / maxPix_;
        const long long ox = sx / 2, oy = sy / 2;
        std::vector<ASUns8> pixels(viewBytes, 0);
        std::vector<ASUns8> row(static_cast<size_t>(w) * sn * (bpc == 16 ? 2 : 1) + 8);
        const bool lab = space->isLab();
        ASFixed labDecode[64];
        if (lab)
            space->getDefaultDecode(labDecode, 8);
        // Scales an unpacked sample to 0..1 by its largest value. 16-bit samples are handled as
        // bytes after unpacking, hence the same factor as for 8 bits.
        const double q = bpc >= 8 ? 1.0 / 255 : bpc == 4 ? 1.0 / 15 : bpc == 2 ? 1.0 / 3 : 1.0;
        // One sampled source row (packed) into view row vy.
        auto sampleRow = [&](const ASUns8* packed, int vy) {
            unpackSamples(packed, row.data(), w, 1, bpc, sn);
            ASUns8* out = pixels.data() + static_cast<size_t>(vy) * vw * n;
            for (int vx = 0; vx < vw; ++vx) {
                // Picks the source pixel in the middle of the step, by the same positions viewSize
                // counted, so the index stays below w.
                const ASUns8* s = row.data() + static_cast<size_t>(ox + vx * sx) * sn;
                ASUns8* p = out + static_cast<size_t>(vx) * n;
                if (indexed) {
                    const int e = pdfIndexedIndex(s[0], a, hival);
                    std::copy_n(lookup.data() + static_cast<size_t>(e) * n, n, p);
                    continue;
                }
                for (int k = 0; k < n; ++k) {
                    if (!a.hasDecode) {
                        // Without a Decode array, samples are only stretched to a byte: the 4-bit
                        // value 7 gives 7 / 15 * 255 = 119.
                        p[k] = bpc >= 8 ? s[k] : static_cast<ASUns8>(s[k] * q * 255 + 0.5);
                        continue;
                    }
                    const double lo = a.decode[2 * k] / 65536.0, hi = a.decode[2 * k + 1] / 65536.0;
                    // Decode bounds are 16.16 values. With the inverted pair 1, 0 an 8-bit sample
                    // of 51 becomes 1 - 51 / 255 = 0.8 and is stored as 204.
                    const double v = lo + s[k] * (hi - lo) * q;
                    if (lab) {
                        // Lab values are not in 0..1, so the decoded value is placed within the
                        // component's default range: 50 in a range of 0..100 is stored as 128. An
                        // empty range stores 0 rather than dividing by zero.
                        const double mn = labDecode[2 * k] / 65536.0,
                                     mx = labDecode[2 * k + 1] / 65536.0;
                        p[k] = mx > mn ? toByte((std::clamp(v, mn, mx) - mn) / (mx - mn)) : 0;
                    } else {
                        p[k] = toByte(std::clamp(v, 0.0, 1.0));
                    }
                }
            }
        };
        if (samples) {
            for (int vy = 0; vy < vh; ++vy)
                sampleRow(samples + static_cast<size_t>(oy + vy * sy) * rowBytes, vy);
        } else {
            // Row by row: the rows between the sampled ones are read through one row's room.
            ImageStreamReader reader(image);
            std::vector<ASUns8> packed(rowBytes);
            for (int vy = 0; vy < vh; ++vy) {
                // The stream can only be read forwards, so each view row consumes its whole step.
                // With sy = 4, view row 1 reads rows 4, 5 and 6, samples row 6 and then skips row
                // 7.
                const long long first = vy * sy, wanted = first + oy;
                bool whole = true;
                for (long long y = first; y <= wanted && whole; ++y)
                    whole = reader.readFull(packed.data(), rowBytes);
                // A stream that ends early still gives a view: the rows not reached keep the zeros
                // the buffer started with.
                if (!whole)
                    break;
                sampleRow(packed.data(), vy);
                // The bound h matters for the last view row, whose step may reach past the image's
                // end.
                for (long long y = wanted + 1; y < first + sy && y < h && whole; ++y)
                    whole = reader.readFull(packed.data(), rowBytes);
                if (!whole)
                    break;
            }
        }
        pixels.resize(static_cast<size_t>(vw) * vh * n);
        pixels_ = std::move(pixels);
        space_ = std::move(space);
        width_ = static_cast<ASInt16>(vw);
        height_ = static_cast<ASInt16>(vh);
        ok = true;
    });
    if (!ok)
        clear();
    return ok;
}

// Loads a view as write stores it. All fields are reset first, so nothing from an earlier view
// survives, and an absent MaxPix means the default.
bool PDFViewImage::read(CosObj stream) {
    width_ = height_ = 0;
    maxDot_ = 0;
    imaLen_ = 0;
    maxPix_ = kDefaultMaxPix;
    background_.clear();
    clear();
    if (CosObjGetType(stream) != CosStream)
        return false;
    bool ok = false;
    pdfTry([&] {
        CosObj d = CosStreamDict(stream);
        CosObj w = CosDictGetKeyString(d, "Width"), h = CosDictGetKeyString(d, "Height"),
               bits = CosDictGetKeyString(d, "BitsPerComponent");
        // Only 8-bit samples are accepted, because the data is used as pixels without unpacking.
        if (CosObjGetType(w) != CosInteger || CosObjGetType(h) != CosInteger ||
            CosObjGetType(bits) != CosInteger || CosIntegerValue(bits) != 8)
            return;
        const int vw = CosIntegerValue(w), vh = CosIntegerValue(h);
        if (vw <= 0 || vh <= 0 || vw > kMaxSide || vh > kMaxSide)
            return;
        CosObj cs = CosDictGetKeyString(d, "ColorSpace");
        if (CosObjGetType(cs) == CosNull)
            return;
        PDFCSpace source(CosObjGetType(cs) == CosName ? CosNameValue(cs) : ASAtomNull, cs);
        const int sn = source.components();
        if (sn < 1 || sn > PDFCSpace::kMaxComponents || source.kind() == PDFCSpace::kPattern)
            return;
        CosObj maxPix = CosDictGetKeyString(d, "MaxPix");
        if (CosObjGetType(maxPix) == CosInteger)
            maxPix_ = static_cast<ASInt16>(std::clamp(CosIntegerValue(maxPix), 0, kMaxSide));
        CosObj maxDot = CosDictGetKeyString(d, "MaxDot");
        if (CosObjGetType(maxDot) == CosInteger || CosObjGetType(maxDot) == CosReal)
            maxDot_ = pdfFixedValue(maxDot);
        CosObj imaLen = CosDictGetKeyString(d, "ImaLen");
        imaLen_ = CosObjGetType(imaLen) == CosInteger ? CosIntegerValue(imaLen) : 0;
        const size_t expected = static_cast<size_t>(vw) * vh * sn;
        // A view is a small picture: sizes no tool writes are refused before they allocate.
        if (expected > kMaxViewBytes)
            return;
        // Asks for one byte more than needed, so that data that is too long is noticed as well as
        // data that is too short. A 10 by 10 RGB view asks for 301 bytes and must get 300.
        std::vector<ASUns8> data(expected + 1);
        // A view is the tools' own record: one that does not hold its pixels is no view.
        ImageStreamReader reader(stream, ImageStreamReader::Samples::AsStored);
        if (reader.read(data.data(), expected + 1) != expected)
            return;
        data.resize(expected);
        auto space = std::make_unique<PDFCSpace>(source);
        if (source.kind() == PDFCSpace::kIndexed) {
            std::vector<ASUns8> lookup(kViewLookupRoom, 0);
            const int t = source.getLookup(lookup.data());
            if (!source.getAlternate(*space))
                return;
            const int m = space->components();
            if (m < 1 || m > PDFCSpace::kMaxComponents)
                return;
            const int hival = std::min(source.getHival(), t / m - 1);
            // Expansion multiplies the size by m, so the memory limit is tested again before
            // allocating.
            if (hival < 0 || expected * m > kMaxViewBytes)
                return;
            std::vector<ASUns8> expanded(expected * m);
            // Indices above the last usable entry take that entry, which keeps the copy inside the
            // table.
            for (size_t i = 0; i < expected; ++i)
                std::copy_n(lookup.data() + static_cast<size_t>(std::min<int>(data[i], hival)) * m,
                            m, expanded.data() + i * m);
            data = std::move(expanded);
        }
        const int n = space->components();
        CosObj bg = CosDictGetKeyString(d, "Background");
        // The length is compared after Indexed expansion, so a background has to be given in the
        // base space; one of another length is ignored.
        if (CosObjGetType(bg) == CosArray && CosArrayLength(bg) == n) {
            background_.resize(n);
            for (int k = 0; k < n; ++k)
                background_[k] =
                    static_cast<ASUns8>(std::clamp(pdfGetInt(CosArrayGet(bg, k)), 0, 255));
        }
        pixels_ = std::move(data);
        space_ = std::move(space);
        width_ = static_cast<ASInt16>(vw);
        height_ = static_cast<ASInt16>(vh);
        ok = true;
    });
    if (!ok) {
        clear();
        width_ = height_ = 0;
    }
    return ok;
}

// Returns the null object when there is no view or the stream could not be made. MaxPix, ImaLen
// and MaxDot are left out at the values read assumes when they are absent.
CosObj PDFViewImage::write(CosDoc doc) {
    CosObj result = CosNewNull();
    if (!space_ || pixels_.empty())
        return result;
    pdfTry([&] {
        const int n = space_->components();
        CosObj d = CosNewDict(doc, false, 10);
        CosDictPutKeyString(d, "Width", CosNewInteger(doc, false, width_));
        CosDictPutKeyString(d, "Height", CosNewInteger(doc, false, height_));
        CosDictPutKeyString(d, "BitsPerComponent", CosNewInteger(doc, false, 8));
        if (maxPix_ != kDefaultMaxPix)
            CosDictPutKeyString(d, "MaxPix", CosNewInteger(doc, false, maxPix_));
        if (imaLen_ != 0)
            CosDictPutKeyString(d, "ImaLen", CosNewInteger(doc, false, imaLen_));
        if (maxDot_ != 0)
            CosDictPutKeyString(d, "MaxDot", CosNewFixed(doc, false, maxDot_));
        // A space with an object is copied into doc, because the object may belong to another
        // document; only a space known by name alone is written as a name.
        if (space_->name() == ASAtomNull || CosObjGetType(space_->object()) != CosNull)
            CosDictPutKeyString(d, "ColorSpace", pdfCopyObject(doc, space_->object()));
        else
            CosDictPutKeyString(d, "ColorSpace", CosNewName(doc, false, space_->name()));
        if (static_cast<int>(background_.size()) == n) {
            CosObj bg = CosNewArray(doc, false, n);
            // Mask holds a lowest and highest value per component. Equal pairs form a colour key
            // that hides exactly the pixels of the background colour: white in RGB gives six times
            // 255.
            CosObj mask = CosNewArray(doc, false, 2 * n);
            for (int k = 0; k < n; ++k) {
                CosArrayPut(bg, k, CosNewInteger(doc, false, background_[k]));
                CosArrayPut(mask, 2 * k, CosNewInteger(doc, false, background_[k]));
                CosArrayPut(mask, 2 * k + 1, CosNewInteger(doc, false, background_[k]));
            }
            CosDictPutKeyString(d, "Background", bg);
            CosDictPutKeyString(d, "Mask", mask);
        }
        CosDictPutKeyString(d, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
        // The pixels are passed as decoded bytes, although the dictionary already names the
        // filter.
        result =
            pdfNewStreamFromBytes(doc, pixels_.data(), pixels_.size(), StreamBytes::Decoded, d);
    });
    return result;
}

// Compares the stored size with what viewSize gives for the image under the view's own maxPix_. An
// Indexed space is compared by its base, since that is what a view keeps.
bool PDFViewImage::matches(int imageWidth, int imageHeight, PDFCSpace& space) {
    int vw = 0, vh = 0;
    if (!space_ || !viewSize(imageWidth, imageHeight, maxPix_, &vw, &vh) || vw != width_ ||
        vh != height_)
        return false;
    if (space.kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        return space.getAlternate(base) && space_->isEqual(base);
    }
    return space_->isEqual(space);
}

void PDFViewImage::rotate(int angle) {
    // Brings negative and large angles into 0..359, so -90 becomes 270. Anything but a quarter or
    // half turn leaves the view as it is.
    const int a = ((angle % 360) + 360) % 360;
    if ((a != 90 && a != 180 && a != 270) || pixels_.empty())
        return;
    const int w = width_, h = height_, n = components();
    std::vector<ASUns8> out(pixels_.size());
    // Pixels per row of the result; a quarter turn makes the old height the new width.
    const int nw = a == 180 ? w : h;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int tr, tc;
            // Turns clockwise: in a view 3 wide and 2 high, the pixel at row 0, column 0 moves to
            // row 0, column 1, the top right corner of the result.
            if (a == 90)
                tr = c, tc = h - 1 - r;
            else if (a == 180)
                tr = h - 1 - r, tc = w - 1 - c;
            else
                tr = w - 1 - c, tc = r;
            std::copy_n(pixels_.data() + (static_cast<size_t>(r) * w + c) * n, n,
                        out.data() + (static_cast<size_t>(tr) * nw + tc) * n);
        }
    pixels_ = std::move(out);
    if (a != 180)
        std::swap(width_, height_);
}

void PDFViewImage::resize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        (width == width_ && height == height_) || pixels_.empty())
        return;
    const int n = components();
    std::vector<ASUns8> out(static_cast<size_t>(width) * height * n);
    // With a background, pixels are picked rather than blended. Blended edge colours would no
    // longer equal the background, and the colour key that write adds would miss them.
    if (!background_.empty())
        resampleNearest(n, width_, height_, pixels_.data(), width, height, out.data());
    else
        resampleBilinear(n, width_, height_, pixels_.data(), width, height, out.data());
    pixels_ = std::move(out);
    width_ = static_cast<ASInt16>(width);
    height_ = static_cast<ASInt16>(height);
}

// Makes this a zeroed view of the first view's size in the given space. It erases the present
// pixels, so the compose methods must not be given this object among their views.
void PDFViewImage::resetTo(const PDFViewImage& first, PDFCSpace& space) {
    width_ = first.width_;
    height_ = first.height_;
    maxPix_ = first.maxPix_;
    maxDot_ = 0;
    imaLen_ = 0;
    background_.clear();
    space_ = std::make_unique<PDFCSpace>(space);
    pixels_.assign(static_cast<size_t>(width_) * height_ * space_->components(), 0);
}

// Treats each view as a plate printed in one ink and mixes them into an RGB picture. cmyk holds
// four numbers per view, indexed by the view's position, so skipped views still use up their four.
void PDFViewImage::composeRGB(int count, PDFViewImage* const* views, const double* cmyk) {
    if (count < 1 || !views || !views[0] || !cmyk)
        return;
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    PDFViewImage& first = *views[0];
    const int w = first.width_, h = first.height_;
    resetTo(first, rgb);
    std::vector<double> sum(static_cast<size_t>(w) * h * 4, 0.0);
    for (int v = 0; v < count; ++v) {
        PDFViewImage* view = views[v];
        if (!view || !view->space_ || view->pixels_.empty())
            continue;
        // This resizes the caller's own view, which keeps the new size afterwards.
        view->resize(w, h);
        if (view->width_ != w || view->height_ != h)
            continue;
        PDFCSpace& s = *view->space_;
        const int kind = s.kind();
        const int n = s.components();
        for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
            const ASUns8* px = view->pixels_.data() + p * n;
            double g;
            // g is the amount of ink, 0 for white and 1 for full. RGB takes the distance of the
            // three samples from white, out of 3 * 255; CMYK weights its inks and is capped at 1
            // because the weights add up to more. Views in other spaces add nothing.
            if (kind == PDFCSpace::kDeviceRGB)
                g = (765.0 - px[0] - px[1] - px[2]) / 765.0;
            else if (kind == PDFCSpace::kDeviceGray)
                g = (255.0 - px[0]) / 255.0;
            else if (kind == PDFCSpace::kDeviceCMYK)
                g = std::min(1.0, (0.4 * px[0] + 0.45 * px[1] + 0.1 * px[2] + px[3]) / 255.0);
            else
                continue;
            for (int k = 0; k < 4; ++k)
                sum[p * 4 + k] += g * cmyk[v * 4 + k];
        }
    }
    for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
        double c[4], out[3];
        for (int k = 0; k < 4; ++k)
            c[k] = std::clamp(sum[p * 4 + k], 0.0, 1.0);
        cmykToRgb(c, out);
        for (int k = 0; k < 3; ++k)
            pixels_[p * 3 + k] = toByte(std::clamp(out[k], 0.0, 1.0));
    }
}

// Lays the components of the views side by side as the channels of space. Channels that no view
// fills stay 0, and components beyond the last channel are dropped.
void PDFViewImage::composeChannels(int count, PDFViewImage* const* views, PDFCSpace& space) {
    if (count < 1 || !views || !views[0])
        return;
    PDFViewImage& first = *views[0];
    const int w = first.width_, h = first.height_;
    resetTo(first, space);
    const int n = space_->components();
    int channel = 0;
    for (int v = 0; v < count && channel < n; ++v) {
        PDFViewImage* view = views[v];
        if (!view || !view->space_ || view->pixels_.empty())
            continue;
        view->resize(w, h);
        const int k = view->components();
        if (view->width_ != w || view->height_ != h) {
            // A view that could not be brought to size still takes up its channels, so the views
            // after it keep their places.
            channel += k;
            continue;
        }
        const bool gray = view->space_->isGray();
        for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p)
            for (int j = 0; j < k && channel + j < n; ++j) {
                const ASUns8 b = view->pixels_[p * k + j];
                // Gray counts light while the channels count colorant, so it is inverted: white,
                // 255, becomes 0. Other samples are copied unchanged.
                pixels_[p * n + channel + j] = gray ? 255 - b : b;
            }
        channel += k;
    }
}

// The caller owns the returned view and must delete it; null means that none could be built.
PDFViewImage* PDFXImage::makeViewImage(int maxPix) {
    bool ok = false;
    auto view = std::make_unique<PDFViewImage>(&attrs_, object_, &ok, maxPix);
    return ok ? view.release() : nullptr;
}

bool PDFXImage::isViewImageCurrent(PDFViewImage* view) {
    if (!space_ || !view)
        return false;
    const bool stream = CosObjGetType(object_) == CosStream;
    // The view may have been built from the alternate, whose size differs, so a mismatch with the
    // main image is tried again with the alternate's dimensions.
    if (!view->matches(attrs_.width, attrs_.height, *space_)) {
        if (!stream)
            return false;
        CosObj alt = pdfDictGet(object_, "KRVS_ViewAlternate");
        if (CosObjGetType(alt) != CosStream)
            alt = pdfDictGet(object_, "DIRA_ViewAlternate");
        ImageAttrs a;
        pdfInitImageAttrs(&a);
        if (CosObjGetType(alt) != CosStream ||
            !pdfReadImageAttrs(alt, CosNewNull(), CosNewNull(), ImageDict::XObject, &a) ||
            !view->matches(a.width, a.height, *space_))
            return false;
    }
    // An equal Length is a cheap sign that the image data has not been replaced since the view was
    // made. A stored 0 means the length was not known, and the test is skipped.
    if (stream && view->imaLen() != 0) {
        CosObj length = pdfDictGet(object_, "Length");
        if (CosObjGetType(length) != CosInteger || CosIntegerValue(length) != view->imaLen())
            return false;
    }
    return true;
}
