// CachedPage keeps one rendered page of a host document as a bitmap with a packed copy of its
// pixels, and renders again only when the request changed beyond small tolerances. A render
// may, for its own duration, hide inks, lay a paper colour under the page and draw a page of
// a second document into the same pixels; the document is put back afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "fpsdk/pd_types.h"

class GEVBitmap;
class PDFTool;
class SColTable;

class CachedPage {
public:
    CachedPage();
    ~CachedPage();
    CachedPage(const CachedPage&) = delete;
    CachedPage& operator=(const CachedPage&) = delete;

    void Clear();
    // Width x height x 3 bytes (red, green, blue; rows as the bitmap keeps them, bottom first),
    // made once per render; null without a bitmap.
    uint8_t* GetRGBData();
    // Whether the document's PDF/X information (its output intents) stays for the render or is
    // hidden from it.
    enum class PDFXInfo : bool { Hidden, Kept };
    // True when the page was rendered again, false when the cached render was still current.
    // colors: its inks of output mode Ignore are hidden; paper: red, green, blue from 0 to 1;
    // overlay: its page is drawn over the render, moved by (dx, dy) points at scale.
    bool update(PDFTool* document, int32_t pageIndex, int width, int height,
                const ASFixedRect& rect, const ASFixedMatrix& matrix, SColTable* colors,
                PDFXInfo pdfxInfo, const double* paper, PDFTool* overlay, int32_t overlayPage,
                double dx, double dy, double scale);

    GEVBitmap* bitmap() const { return bitmap_.get(); }
    PDDoc document() const { return doc_; }

private:
    bool IsCurrent(PDDoc doc, int32_t pageIndex, int width, int height, const ASFixedRect& rect,
                   const ASFixedMatrix& matrix) const;

    PDDoc doc_ = nullptr;
    int32_t page_ = 0;
    ASFixedRect rect_{};
    ASFixedMatrix matrix_{};
    std::unique_ptr<GEVBitmap> bitmap_;
    std::unique_ptr<uint8_t[]> rgb_;
};
