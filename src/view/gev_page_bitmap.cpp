#include "view/gev_page_bitmap.h"

#include <new>
#include <vector>

#include "base/fixed_point.h"
#include "infra/dbg_client.h"
#include "pdf/cos/page_render.h"

bool PackedRGBToBitmap(const uint8_t* rgb, int width, int height, GEVBitmap& bitmap) {
    uint8_t* rows = bitmap.GetHDC();
    if (!rows || width < 1 || height < 1)
        return false;
    // The bitmap keeps blue, green, red rows bottom first.
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rgb + size_t(y) * size_t(width) * 3;
        uint8_t* out = rows + size_t(height - 1 - y) * size_t(bitmap.RowBytes());
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return true;
}

std::unique_ptr<PageBitmap> RenderPageBitmap(const CachedBmpEntry& entry, uint32_t background,
                                             void*) {
    const int w = entry.width, h = entry.height;
    if (w < 1 || h < 1)
        return nullptr;
    // The renderer asks for room for rows padded to 4 bytes but packs them.
    const size_t rowBytes = (size_t(w) * 3 + 3) / 4 * 4;
    const GEVColor ground{uint8_t(background >> 24), uint8_t(background >> 16),
                          uint8_t(background >> 8), 255};
    std::unique_ptr<GEVBitmap> bitmap(new (std::nothrow) GEVBitmap(w, h, ground, ground));
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(rowBytes * size_t(h));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!bitmap || !bitmap->GetHDC())
        return nullptr;
    // The cache's transform (y down) moved by the offsets, so that the page's device rectangle
    // starts at the bitmap's corner, then turned to the renderer's pixels (y up).
    const BmpTransform& t = entry.transform;
    const ASFixedMatrix m{DoubleToFixed(t.a),
                          DoubleToFixed(-t.b),
                          DoubleToFixed(t.c),
                          DoubleToFixed(-t.d),
                          DoubleToFixed(t.e + entry.xOffset),
                          DoubleToFixed(h - (t.f + entry.yOffset))};
    const ASUns8 back[3] = {ground.red, ground.green, ground.blue};
    ASInt32 result = 0;
    DURING
    PDPage page = PDDocAcquirePage(entry.doc, entry.page - 1);
    // The page's crop box is the area drawn.
    ASFixedRect crop{};
    PDPageGetCropBox(page, &crop);
    result =
        pdfDrawPageToBuffer(page, &m, &crop, 3, w, h, back,
                            {.smooth = true, .overprintPreview = false}, rgb.data(), rgb.size());
    PDPageRelease(page);
    HANDLER
    result = -2;
    END_HANDLER
    if (result <= 0) {
        DBG_TRACE(DBG::LEVEL_ERROR, "CachedBitmap::CreateCachedBmp",
                  "MyPageDrawContentsToDevice failed, error code = " << result);
    } else {
        PackedRGBToBitmap(rgb.data(), w, h, *bitmap);
    }
    bitmap->CreateGdiplusBitmap();
    return std::make_unique<GEVPageBitmap>(std::move(bitmap));
}
