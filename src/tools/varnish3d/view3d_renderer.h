// The render bridge between the 3D library and the document: View3DRenderer draws page textures
// (in colour, or as coverage masks of chosen inks) for the library and caches them;
// View3DFrameTarget draws the library's frames into the page view's device context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render3d/folioprep3d.h"

class GEVDeviceContext;
class PDFTool;
class SColTable;
class View3DData;

// Pixel layouts of frames: 0 red-green-blue, 1 blue-green-red (3 bytes a pixel), 2 and 3 the
// same orders with a fourth byte. The display uses 1.
uint8_t* ConvertPixelLayout(const uint8_t* pixels, int width, int height, int stride, int from,
                            int to, int* newStride);
// Packs an 8-bit mask into 1-bit rows (set from 12 up); replaces the texture's buffer.
void PackMaskBits(View3DTexture& texture);

class View3DRenderer final : public Folioprep3D::ITextureProvider {
public:
    explicit View3DRenderer(View3DData& model);
    ~View3DRenderer();
    View3DRenderer(const View3DRenderer&) = delete;
    View3DRenderer& operator=(const View3DRenderer&) = delete;

    bool Reserved0() override { return false; }
    int GetColorTexture(const std::vector<int32_t>& ids, int32_t unused,
                        View3DTexture* out) override;
    int Reserved2(int32_t, int32_t, int32_t, void*) override { return 1; }
    int GetMaskTexture(const std::vector<int32_t>& ids, int32_t unused1, int32_t unused2,
                       View3DTexture* out) override;
    bool GetTextureInfo(View3DTextureInfo* out) override;

    bool PageSizeUnchanged() const;
    void ClearCache();
    int TextureWidth() const { return width_; }
    int TextureHeight() const { return height_; }
    const uint8_t* ToneTable() const { return tone_; }
    int CacheCapacity() const { return static_cast<int>(cache_.size()); }

    // Texture sizes for a page of width x height points and a largest edge.
    static void ComputeTextureSize(double width, double height, int maxEdge, int& texWidth,
                                   int& texHeight);
    static void BuildToneTable(uint8_t table[256]);

private:
    std::unique_ptr<SColTable> selectInks(const std::vector<int32_t>& ids) const;
    // A texture of the inks' colours, or a gray mask of their coverage.
    enum class TextureKind : bool { Color, Mask };
    int lookUp(const SColTable& t, TextureKind kind, View3DTexture* out) const;
    bool renderColor(SColTable& t, View3DTexture& out);
    bool renderMask(SColTable& t, View3DTexture& out);
    void addToCache(View3DTexture& texture, std::unique_ptr<SColTable> t);
    // The texture of the inks: 0 found in the cache, 2 made and cached, 1 when it cannot be made
    // (an empty one).
    int textureOf(const std::vector<int32_t>& ids, TextureKind kind, View3DTexture* out);
    void makeBlank(View3DTexture& out);
    void logTexture(const View3DTexture& texture, TextureKind kind);
    bool drawMatrix(double m[6], double box[4]) const;

    View3DData& model_;
    int width_ = 0, height_ = 0;
    double pageWidth_ = 0, pageHeight_ = 0; // inches, upright
    uint8_t tone_[256];
    std::vector<View3DTexture> cache_;
    std::vector<std::unique_ptr<SColTable>> cacheTables_;
    std::unique_ptr<uint8_t[]> blank_; // the last blank mask, freed at the next one
};

class View3DFrameTarget final : public Folioprep3D::IRenderFrameTarget {
public:
    View3DFrameTarget(GEVDeviceContext& dc, PDFTool* protocol);
    ~View3DFrameTarget() = default;
    bool UpdateSize();
    void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                      int32_t stride) override;
    GEVDeviceContext& Context() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    GEVDeviceContext& dc_;
    int width_ = 0, height_ = 0;
    PDFTool* protocol_;
};
