// The process-wide cache of rendered page bitmaps of the tool views, bounded by a pixel budget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fpsdk/pd_types.h"

// A view transform: six doubles (a, b, c, d, e, f).
struct BmpTransform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // Angle of the mapped x axis in degrees, 0 <= angle < 360.
    double Rotation() const;
    // The larger of the lengths of the mapped unit vectors.
    double Scale() const;
};

// A rendered page image; the cache owns it while its entry is cached.
class PageBitmap {
public:
    virtual ~PageBitmap() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

struct CachedBmpEntry {
    PDDoc doc = nullptr;
    int page = 0; // 1-based
    int width = 0, height = 0;
    double xOffset = 0, yOffset = 0;
    double cropInches[4] = {}; // x, y, width, height
    BmpTransform transform;
    PageBitmap* bitmap = nullptr;
};

class CachedBitmap {
public:
    static constexpr uint32_t kUpperLimit = 200000000;
    static constexpr uint32_t kLowerTarget = 100000000;

    // Makes the bitmap of an entry and draws the page into it (the view framework supplies it);
    // null when the bitmap cannot be made. Arguments: entry (geometry filled), background colour
    // (0xRRGGBBAA), owner.
    using Renderer = std::function<std::unique_ptr<PageBitmap>(const CachedBmpEntry& entry,
                                                               uint32_t background, void* owner)>;

    static CachedBitmap* Instance();
    static void ReleaseInstance();
    static void SetRenderer(Renderer renderer);

    virtual ~CachedBitmap();

    // 0 nothing usable, 1 an approximate bitmap of lower scale, 2 an exact one or one of at least
    // the asked scale (copied into out for 1 and 2).
    int FindCachedBmp(CachedBmpEntry& out, PDDoc doc, int page, const BmpTransform& t);
    // Renders a new bitmap, owned by the cache or by the caller.
    enum class BmpOwner : bool { Caller, Cache };
    bool CreateCachedBmp(CachedBmpEntry& out, const BmpTransform& t, PDDoc doc, int page,
                         uint32_t background, void* owner, BmpOwner kept);
    // The geometry of a page's bitmap from its crop box (points) and the transform; false for a
    // device rectangle less than one pixel wide or high.
    static bool ClipBoxFromCrop(CachedBmpEntry& out, const BmpTransform& t, double x0, double y0,
                                double x1, double y1);
    bool GetClipBox(CachedBmpEntry& out, PDDoc doc, const BmpTransform& t, int page);
    void RemoveBmp(PDDoc doc);

    // Adds an entry whose bitmap the cache takes over, then trims.
    void Keep(const CachedBmpEntry& entry, std::unique_ptr<PageBitmap> bitmap);
    uint64_t total() const { return total_; }
    size_t size() const { return entries_.size(); }
    const CachedBmpEntry& entry(size_t i) const { return entries_[i]; }

private:
    CachedBitmap() = default;
    void TrimCache();
    void Clear();

    uint64_t total_ = 0; // 64 bits: one huge bitmap must not wrap the sum
    std::vector<CachedBmpEntry> entries_;
};
