// The bitmaps of the page-bitmap cache: a page drawn by the host into the view framework's
// off-screen bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include "view/cached_bitmap.h"
#include "view/gev_bitmap.h"

class GEVPageBitmap : public PageBitmap {
public:
    explicit GEVPageBitmap(std::unique_ptr<GEVBitmap> bitmap) : bitmap_(std::move(bitmap)) {}
    int width() const override { return int(bitmap_->Width() + 0.5); }
    int height() const override { return int(bitmap_->Height() + 0.5); }
    GEVBitmap& bitmap() { return *bitmap_; }

private:
    std::unique_ptr<GEVBitmap> bitmap_;
};

// Writes packed RGB rows (top row first, width x 3 bytes each, as the host renderer packs
// them) into the bitmap's rows; false when the bitmap is no longer drawable.
bool PackedRGBToBitmap(const uint8_t* rgb, int width, int height, GEVBitmap& bitmap);

// Draws the entry's page (geometry filled by CachedBitmap::GetClipBox) on the background
// (0xRRGGBBAA) into a new bitmap of the entry's size; null when the bitmap cannot be made. A
// failed drawing leaves the background and is traced.
std::unique_ptr<PageBitmap> RenderPageBitmap(const CachedBmpEntry& entry, uint32_t background,
                                             void* owner);
