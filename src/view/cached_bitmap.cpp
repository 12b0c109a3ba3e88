// Cached page bitmaps: lookup by document, page and transform; pixel budget; renders on demand.
#include "view/cached_bitmap.h"

#include <algorithm>
#include <cmath>

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_sync.h"
#include "view/gev_page_bitmap.h"

namespace {

// A local static is built on the first call, so the lock is ready even if another file's static
// initialiser asks for it first.
OSCriticalSection& cacheLock() {
    static OSCriticalSection lock;
    return lock;
}
// Binding this reference calls cacheLock() during static initialisation, so the lock need not wait
// for the first Instance() call to be built.
[[maybe_unused]] OSCriticalSection& cacheLockAtLoad = cacheLock();

CachedBitmap* g_cache = nullptr;
// The view framework's off-screen bitmap unless a test sets another.
CachedBitmap::Renderer g_renderer = RenderPageBitmap;

// ASFixed carries 16 fraction bits, so 98304 gives 1.5; the double divisor keeps the fraction.
double toDouble(ASFixed f) {
    return f / 65536.0;
}

} // namespace

double BmpTransform::Rotation() const {
    double deg = std::atan2(b, a) * 180.0 / M_PI;
    if (deg < 0)
        deg += 360.0;
    // Adding 360 to a tiny negative angle such as -1e-15 rounds to exactly 360.0, which must
    // become 0 to stay below the upper bound.
    if (deg >= 360.0)
        deg -= 360.0;
    return deg;
}

double BmpTransform::Scale() const {
    return std::max(std::hypot(a, b), std::hypot(c, d));
}

CachedBitmap* CachedBitmap::Instance() {
    // The lock spans both the test and the creation, so two threads asking at once get the same
    // object.
    OSSingleLock lock(cacheLock(), OSSingleLock::Acquire::Now);
    if (!g_cache)
        g_cache = new CachedBitmap();
    return g_cache;
}

void CachedBitmap::ReleaseInstance() {
    delete g_cache;
    g_cache = nullptr;
}

void CachedBitmap::SetRenderer(Renderer renderer) {
    g_renderer = std::move(renderer);
}

CachedBitmap::~CachedBitmap() {
    DBG_TRACE_SCOPE("CachedBitmap::~CachedBitmap");
    Clear();
    DBG_TRACE(DBG::LEVEL_TEST, "CachedBitmap::~CachedBitmap", "CachedBitmap object deleted");
}

int CachedBitmap::FindCachedBmp(CachedBmpEntry& out, PDDoc doc, int page, const BmpTransform& t) {
    const double r = t.Rotation();
    const double s = t.Scale();
    double best = 1e9;
    int result = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const CachedBmpEntry& e = entries_[i];
        if (e.doc != doc || e.page != page)
            continue;
        const BmpTransform& m = e.transform;
        // An exact match ends the search at once and overwrites any approximate entry already
        // copied to out.
        if (std::fabs(m.a - t.a) < 1e-7 && std::fabs(m.b - t.b) < 1e-7 &&
            std::fabs(m.c - t.c) < 1e-7 && std::fabs(m.d - t.d) < 1e-7 &&
            std::fabs(m.e - t.e) < 1e-7 && std::fabs(m.f - t.f) < 1e-7) {
            // Exact reuse moves the entry away from the front, where trimming removes.
            if (i + 1 != entries_.size())
                std::swap(entries_[i], entries_.back());
            out = entries_.back();
            return 2;
        }
        // From here only the rotation has to agree. Offsets are not compared, so out.transform can
        // differ from t.
        if (std::fabs(m.Rotation() - r) <= 1e-7) {
            double sEntry = m.Scale();
            double d = std::fabs(s - sEntry);
            // Once an entry of at least the asked scale is held, a smaller one cannot replace it.
            // Asked for 2.0 and holding 3.0, the search refuses 1.5 although it is nearer, but
            // takes 2.5.
            if (d < best && (result != 2 || sEntry >= s)) {
                out = e;
                best = d;
                result = sEntry >= s ? 2 : 1;
            }
        }
    }
    return result;
}

bool CachedBitmap::ClipBoxFromCrop(CachedBmpEntry& out, const BmpTransform& t, double x0, double y0,
                                   double x1, double y1) {
    const double rx = x0, ry = y0, rw = x1 - x0, rh = y1 - y0;
    // Bounding box of the rectangle's origin and opposite corner mapped by the transform.
    double ax = t.a * rx + t.c * ry + t.e, ay = t.b * rx + t.d * ry + t.f;
    double bx = t.a * (rx + rw) + t.c * (ry + rh) + t.e,
           by = t.b * (rx + rw) + t.d * (ry + rh) + t.f;
    double dx = std::min(ax, bx), dy = std::min(ay, by);
    double dw = std::fabs(bx - ax), dh = std::fabs(by - ay);
    // The negated comparisons also reject NaN, which fails every comparison. The 1e9 limit keeps
    // the casts to int below in range.
    if (!(dw >= 1.0) || !(dh >= 1.0) || dw > 1e9 || dh > 1e9) {
        DBG_TRACE(DBG::LEVEL_ERROR, "CachedBitmap::GetClipBox", "Empty rectangle");
        return false;
    }
    out.cropInches[0] = rx / 72.0;
    out.cropInches[1] = ry / 72.0;
    out.cropInches[2] = rw / 72.0;
    out.cropInches[3] = rh / 72.0;
    // The offsets are whole pixels: a left edge at 10.7 gives -10, leaving 0.7 of a pixel inside
    // the bitmap.
    out.xOffset = -std::trunc(dx);
    out.yOffset = -std::trunc(dy);
    out.width = static_cast<int>(dw + 0.5);
    out.height = static_cast<int>(dh + 0.5);
    return true;
}

bool CachedBitmap::GetClipBox(CachedBmpEntry& out, PDDoc doc, const BmpTransform& t, int page) {
    ASFixedRect crop{};
    bool ok = false;
    // ok is set last, so an exception raised by any of the three page calls leaves it false. The
    // SDK counts pages from 0, hence page - 1.
    DURING
    PDPage p = PDDocAcquirePage(doc, page - 1);
    PDPageGetCropBox(p, &crop);
    PDPageRelease(p);
    ok = true;
    HANDLER
    DBG_TRACE(DBG::LEVEL_ERROR, "CachedBitmap::GetClipBox", "no page " << page);
    END_HANDLER
    if (!ok)
        return false;
    double x0 = toDouble(crop.left), x1 = toDouble(crop.right);
    double y0 = std::min(toDouble(crop.bottom), toDouble(crop.top));
    double y1 = std::max(toDouble(crop.bottom), toDouble(crop.top));
    return ClipBoxFromCrop(out, t, x0, y0, x1, y1);
}

// The geometry comes first because the renderer reads it from out. If there is none, out stays
// untouched; if rendering fails, out has its geometry but a null bitmap.
bool CachedBitmap::CreateCachedBmp(CachedBmpEntry& out, const BmpTransform& t, PDDoc doc, int page,
                                   uint32_t background, void* owner, BmpOwner kept) {
    if (!GetClipBox(out, doc, t, page))
        return false;
    out.doc = doc;
    out.page = page;
    out.transform = t;
    out.bitmap = nullptr;
    std::unique_ptr<PageBitmap> bitmap;
    if (g_renderer)
        bitmap = g_renderer(out, background, owner);
    if (!bitmap) {
        DBG_TRACE(DBG::LEVEL_ERROR, "CachedBitmap::CreateCachedBmp",
                  "Cannot allocate memory for cached bitmap");
        return false;
    }
    out.bitmap = bitmap.get();
    // With BmpOwner::Cache, out.bitmap remains valid after the trim in Keep, because the new entry
    // is last and trimming spares the last one. Later calls may delete it.
    if (kept == BmpOwner::Cache)
        Keep(out, std::move(bitmap));
    else
        bitmap.release(); // the caller owns it now
    return true;
}

void CachedBitmap::Keep(const CachedBmpEntry& entry, std::unique_ptr<PageBitmap> bitmap) {
    CachedBmpEntry e = entry;
    e.bitmap = bitmap.release();
    entries_.push_back(e);
    // Negative sizes count as 0 pixels. TrimCache and RemoveBmp subtract the same product, so all
    // three must change together or total_ drifts.
    total_ +=
        static_cast<uint64_t>(std::max(e.width, 0)) * static_cast<uint64_t>(std::max(e.height, 0));
    TrimCache();
}

void CachedBitmap::TrimCache() {
    if (total_ <= kUpperLimit)
        return;
    // Trimming starts above the upper limit but runs down to the lower target, so it does not
    // recur on each insertion. With entries of 20 million pixels, the eleventh makes 220 million
    // and six are removed, leaving 100 million. A single oversized entry stays.
    while (entries_.size() >= 2 && total_ > kLowerTarget) {
        CachedBmpEntry& e = entries_.front();
        total_ -= static_cast<uint64_t>(std::max(e.width, 0)) *
                  static_cast<uint64_t>(std::max(e.height, 0));
        delete e.bitmap;
        entries_.erase(entries_.begin());
    }
}

void CachedBitmap::RemoveBmp(PDDoc doc) {
    for (size_t i = 0; i < entries_.size();) {
        CachedBmpEntry& e = entries_[i];
        if (e.doc != doc) {
            ++i;
            continue;
        }
        total_ -= static_cast<uint64_t>(std::max(e.width, 0)) *
                  static_cast<uint64_t>(std::max(e.height, 0));
        delete e.bitmap;
        // Erasing moves the next entry into position i, so i is not advanced here.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CachedBitmap::Clear() {
    for (CachedBmpEntry& e : entries_)
        delete e.bitmap;
    entries_.clear();
    total_ = 0;
}
