// An off-screen 24-bit picture in the byte layout of a bottom-up device-independent bitmap
// (rows of blue, green, red, each padded to 4 bytes, bottom row first). Other code writes
// into its rows (the host's page rendering, the pixel setters); once finished it becomes a
// wxImage that a drawing context draws into a page rectangle, the key colour transparent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "view/gev_types.h"

class GEVDeviceContext;
class wxImage;

class GEVBitmap {
public:
    GEVBitmap(double width, double height, const GEVColor& background, const GEVColor& key);
    virtual ~GEVBitmap();
    GEVBitmap(const GEVBitmap&) = delete;
    GEVBitmap& operator=(const GEVBitmap&) = delete;

    // The picture rows for drawing into it (bottom row first); null once the drawing state
    // has ended. Row length in bytes: RowBytes().
    uint8_t* GetHDC();
    int RowBytes() const { return stride_; }
    // Ends the drawing state: the picture becomes an image.
    void CreateGdiplusBitmap();
    void Draw(GEVDeviceContext& dc, const GEVRect& r, int alpha);
    const wxImage* Image() const { return image_.get(); }

    // One byte per pixel, (red x 30 + green x 59 + blue x 11) / 100, through the table when
    // given; rows packed, bottom row first.
    bool GetGrayPixels(uint8_t* out, const uint8_t* table = nullptr) const;
    bool GetRGBPixels(uint8_t* out) const;
    // A new buffer of the raw rows (delete[]); row length ((width + 1) x 3 / 4) x 4.
    uint8_t* GetBits(int& bitsPerPixel, int& rowLength, int& totalSize) const;
    // Whether gray bytes are taken as they are or inverted (255 - value).
    enum class GrayLevels : bool { AsGiven, Inverted };
    bool SetGrayPixels(const uint8_t* gray, GrayLevels levels);
    // Index bytes through a palette of 256 red, green, blue entries.
    bool SetPalettePixels(const uint8_t* indexes, const uint8_t* palette);
    // Writes 24-bit rows (bottom row first, rows padded to 4 bytes).
    bool SetDIBBits(const uint8_t* rows);

    double Width() const { return width_; }
    double Height() const { return height_; }

private:
    int pixelWidth() const { return int(width_); }
    int pixelHeight() const { return int(height_); }
    static int rowBytes(int width) { return ((24 * width + 31) / 32) * 4; }

    GEVColor key_;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<wxImage> image_;
    bool drawing_ = true;
    double width_;
    double height_;
    int dibWidth_;
    int dibHeight_;
    int stride_;
};
