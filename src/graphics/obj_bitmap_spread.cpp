// Spreading and choking one-bit image masks: the pixels are read band by band from the image
// stream, cut to the clip, grown or shrunk by the kernel's bitmap code and written into a new
// image mask XObject through an exclusive scratch file.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/lc_bitmap.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/temp_file.h"

namespace {

constexpr uint16_t kFileReadError = 56;
constexpr uint16_t kFileWriteError = 57;
constexpr uint16_t kNoMemory = 4;
constexpr uint16_t kAbnormalState = 3;
constexpr uint16_t kHostException = 204;
constexpr uint16_t kSpreadFailed = 323;
constexpr int32_t kMaxPass = 254;
// Small images still get 8 MiB of working memory, because offsetPass takes the larger of this and
// what the bitmap code asks for.
constexpr int64_t kMinWorkMemory = 0x800000;

void warn(AnyInfo* info, uint16_t code, const char* text = nullptr) {
    if (info)
        info->addMessage(kInfoWarning, code, text, kInfoAddNew);
}

// State that has to last from one band to the next. It reaches readMaskRows through the untyped
// data pointer, so it must live as long as the LC_Bitmap that reads through it.
struct MaskReader {
    ImageStreamReader* stream = nullptr;
    int32_t bytesPerRow = 0;
    int32_t width = 0;
    // Index of the last row delivered. It starts at -1 so that a band begins at rowsRead + 1,
    // which is row 0 for the first one.
    int32_t rowsRead = -1;
    ObjGraphic* clip = nullptr; // in pixel units of 10000 / g µm, row 0 at the top
    double resolution = 0;
    // Set when Decode runs from high to low. A set bit then paints, and the unpainted filler is
    // 0x00 instead of 0xFF.
    bool inverted = false;
};

// Delivers the next k rows, top down, and returns false when the stream ends early. Bands must be
// asked for in order, since both the stream and the clip window only move forward.
bool readMaskRows(int32_t k, uint8_t* buffer, void* data) {
    auto& r = *static_cast<MaskReader*>(data);
    const int64_t want = int64_t(k) * r.bytesPerRow;
    const bool complete = r.stream->readFull(buffer, size_t(want));
    if (complete && r.clip) {
        // Pixels outside the clip take the unpainted value before the edges move.
        const double p = 10000 / r.resolution;
        // The window covers just this band, one pixel wider than the image. At 1000 pixels per
        // centimetre p is 10 µm, so a first band of 16 rows spans 0 to 160 µm and the next one
        // starts at 160.
        const ObjRect window(0, (r.rowsRead + 1) * p, (r.width + 1) * p, (r.rowsRead + k + 1) * p);
        ObjRef<Mask_2D> m = ObjRef<Mask_2D>::adopt(
            new Mask_2D(r.resolution, *r.clip, window, nullptr, Mask_2D::FillRule::NonZero));
        if (m->complete())
            m->combineIntoBits(0, buffer, r.inverted, r.width, r.rowsRead + 1, r.rowsRead + k, 0);
        else // without a mask nothing of the clip is known to be covered
            std::fill(buffer, buffer + want, r.inverted ? 0x00 : 0xFF);
    }
    // Advanced only after the clip step, which derives its window and row numbers from the old
    // value.
    r.rowsRead += k;
    return complete;
}

// The count is passed on as a number of bytes, not rows.
bool writeMaskRows(int32_t count, const uint8_t* buffer, void* data) {
    return static_cast<PDFTempFile*>(data)->write(reinterpret_cast<const char*>(buffer),
                                                  size_t(count));
}

} // namespace

// The lengths are those of the transformed sides, so rotation does not change the result. An image
// of 300 by 300 pixels placed 25400 µm wide and high gives 300 / 25400 * 10000, about 118.1. A
// side of length zero leads to a value that is not finite, which offsetMask turns away.
double ObjBitmap::resolution() const {
    double a = kUnit, b = kUnit;
    if (_transform) {
        const ObjTrfm& t = *_transform;
        a = std::hypot(t.m01 * kUnit, t.m11 * kUnit); // image of (0, unit)
        b = std::hypot(t.m00 * kUnit, t.m10 * kUnit); // image of (unit, 0)
    }
    return (_attrs.height / a + _attrs.width / b) * 10000 * 0.5;
}

void ObjBitmap::writeTrapInfo(CosObj dict, double distance) {
    CosDoc doc = CosObjGetDoc(dict);
    CosObj tools = CosNewDict(doc, false, 1);
    CosObj info = CosNewDict(doc, false, 2);
    CosDictPutKeyString(dict, "KRVS_Tools", tools);
    CosDictPutKeyString(tools, "TrapInfo", info);
    CosDictPutKeyString(info, "TV", CosNewInteger(doc, false, 1));
    // Micrometres become points, held within what a 16.16 number can store. A distance of 25.4 µm
    // is 0.072 points and is written as 4719; a choke keeps its negative sign.
    const double points = std::clamp(distance * 72 / 25400, -32767.0, 32767.0);
    CosDictPutKeyString(info, "TW", CosNewFixed(doc, false, ASFixed(roundAway(points * 65536))));
}

ObjBitmap* ObjBitmap::offsetMask(AnyInfo* info, const char* folder, LC_Bitmap::Painted painted,
                                 double* distance) {
    const double d = *distance;
    const double g = resolution();
    // No resolution to measure the distance in: no pass could ever finish.
    if (!std::isfinite(d) || !(g > 0) || !std::isfinite(g) || _attrs.width <= 0 ||
        _attrs.height <= 0) {
        warn(info, kSpreadFailed);
        return nullptr;
    }
    const bool spread = d > 0;
    // Whole pixels, rounded to nearest: 35 µm at 1000 pixels per centimetre is 3.5 and becomes 4.
    // The count stays a double until it is known to be at most 254, so the later cast to an
    // integer cannot overflow.
    const double n = std::floor(g / 10000 * std::abs(d) + 0.5);
    if (n > kMaxPass) {
        // The kernel's distance table reaches 254 pixels: the rest in further passes.
        double first = (spread ? kMaxPass : -kMaxPass) / g * 10000;
        // The first pass reports what it really applied, and the call below handles the remainder,
        // splitting again if needed. A spread of 600 pixels runs as 254, 254 and 92. The caller's
        // painted choice is used only for the last pass.
        ObjRef<ObjBitmap> b1 = ObjRef<ObjBitmap>::adopt(
            offsetPass(info, folder, LC_Bitmap::Painted::Whole, kMaxPass, spread, &first));
        if (!b1)
            return nullptr;
        double rest = d - first;
        ObjBitmap* b2 = b1->offsetMask(info, folder, painted, &rest);
        *distance = rest + first;
        // The intermediate mask was only the source for the next pass, so its entry leaves the
        // resources whether or not that pass succeeded. An exception from the removal is swallowed
        // and the result is still returned.
        DURING
        CosDictRemoveKeyString(_resources, b1->_name.c_str());
        HANDLER
        END_HANDLER
        return b2;
    }
    return offsetPass(info, folder, painted, std::max(int32_t(n), 1), spread, distance);
}

ObjBitmap* ObjBitmap::offsetPass(AnyInfo* info, const char* folder, LC_Bitmap::Painted painted,
                                 int32_t n, bool spread, double* distance) {
    const double g = resolution();
    const int32_t width = _attrs.width, height = _attrs.height;
    const bool inverted = _attrs.hasDecode && _attrs.decode[0] > _attrs.decode[1];
    // Made exclusively under a fixed prefix, never named from the image or the clock; removed
    // when the guard ends, on every path.
    PDFTempFile file(folder && *folder ? folder : ".", "KRVS_Spread_");
    if (!file.ok()) {
        warn(info, kFileWriteError, folder && *folder ? folder : ".");
        return nullptr;
    }
    ObjRef<ObjGraphic> clip;
    if (_clip && _clip->hasOutline()) {
        ObjRef<ObjGraphic> outline =
            ObjRef<ObjGraphic>::adopt(_clip->toGraphic(OutlineJoin::Unite));
        if (outline) {
            // A separate copy, because the transform below changes the items in place and the clip
            // itself must stay in page coordinates.
            clip = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*outline, ItemCopy::Cloned));
            ObjTrfm m;
            if (_transform) {
                m = *_transform;
                m.invert();
            }
            // After the inverse transform the clip lies over the unit square, whose top edge holds
            // the first image row. Mirroring about the middle puts row 0 at height 0, as the
            // reader counts.
            m.scale(0, kUnit / 2, 1, -1, ObjTrfm::Applied::After);
            // The square is stretched until one pixel measures 10000 / g µm, the same pitch
            // readMaskRows uses for its window.
            m.scale(0, 0, width * 10000 / g / kUnit, height * 10000 / g / kUnit,
                    ObjTrfm::Applied::After);
            clip->dropBounds();
            clip->transform(m, EmptyItems::Kept);
            clip->updateBounds();
        }
    }
    ObjBitmap* answer = nullptr;
    try {
        ImageStreamReader samples(_image);
        MaskReader reader;
        reader.stream = &samples;
        // Rows are packed eight pixels to a byte and padded to a whole byte: 17 pixels take 3
        // bytes.
        reader.bytesPerRow = (width + 7) / 8;
        reader.width = width;
        reader.clip = clip.get();
        reader.resolution = g;
        reader.inverted = inverted;
        const int64_t size =
            std::max<int64_t>(LC_Bitmap::workMemoryNeeded(width, height), kMinWorkMemory);
        std::vector<uint8_t> memory;
        bool spreadOk = false;
        int32_t outWidth = 0, outHeight = 0;
        bool outInverted = false;
        // Running out of memory is caught here to give its own warning. The vector then stays
        // empty and the bitmap step is skipped.
        try {
            memory.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            warn(info, kNoMemory);
        }
        if (!memory.empty()) {
            MemPool pool;
            pool.buffer = memory.data();
            // The capacity is a 32-bit number, so the size is capped before the cast and rounded
            // down to a multiple of eight.
            pool.capacity = int32_t(std::min<int64_t>(size, INT32_MAX) & ~int64_t(7));
            LC_Bitmap bitmap(&pool, width, height, inverted, readMaskRows, &reader);
            spreadOk = bitmap.dilate(spread ? n : -n, painted, writeMaskRows, &file, outWidth,
                                     outHeight, outInverted);
            if (!spreadOk)
                warn(info, kSpreadFailed);
        }
        // Finished before the stream is built from it, and also after a failed spread. A failure
        // here discards the result.
        if (!file.finish()) {
            warn(info, kFileReadError, file.path().c_str());
            spreadOk = false;
        }
        if (spreadOk) {
            const double applied = (spread ? n : -n) / g * 10000;
            ImageAttrs attrs = _attrs;
            attrs.width = outWidth;
            attrs.height = outHeight;
            // The result may have the other polarity than the source, so Decode follows what the
            // bitmap code reports.
            attrs.hasDecode = outInverted;
            if (outInverted) {
                attrs.decode[0] = ASFixed(65536);
                attrs.decode[1] = 0;
            }
            CosDoc doc = CosObjGetDoc(_image);
            CosObj dict = pdfNewImageDict(doc, &attrs, ASAtomNull, 1, ImageFilter::Omitted);
            if (outWidth >= 65000)
                CosDictPutKeyString(dict, "Filter",
                                    CosNewName(doc, false, ASAtomFromString("FlateDecode")));
            else
                pdfSetCCITTFilter(doc, dict, 1, outWidth, outHeight);
            writeTrapInfo(dict, applied);
            CosObj stream;
            if (!pdfStreamFromFile(doc, file.path(), dict, ASInt64(file.written()), &stream)) {
                warn(info, kFileReadError, file.path().c_str());
            } else {
                int counter = 1;
                const ASAtom key = pdfUniqueKey(_resources, (_name + "_").c_str(), counter);
                CosDictPut(_resources, key, stream);
                // The new pixels lie on the old grid, the added margin evenly around them.
                ObjTrfm t;
                // The square grows with the pixel count and then shifts back by half the gain.
                // From 100 to 108 pixels wide it is scaled by 1.08 and moved by -0.04 of its side,
                // so old pixels keep their place on the page.
                t.scale(0, 0, double(outWidth) / width, double(outHeight) / height,
                        ObjTrfm::Applied::After);
                t.translate(-(kUnit / width) * (outWidth - width) * 0.5,
                            -(kUnit / height) * (outHeight - height) * 0.5,
                            ObjTrfm::Applied::After);
                if (_transform)
                    t.concat(*_transform, ObjTrfm::Applied::After);
                // The new object gets no clip, because the clip was already cut into the pixels
                // before the edges moved.
                answer =
                    new ObjBitmap(attrs, stream, ASAtomGetString(key), _resources, &t, nullptr);
                *distance = applied;
            }
        }
    } catch (const std::exception& e) {
        Object::Release(answer);
        answer = nullptr;
        warn(info, dynamic_cast<const ASHostError*>(&e) ? kHostException : kAbnormalState);
        warn(info, kSpreadFailed);
    }
    return answer;
}
