// The render bridge: page textures for the 3D library and its frames into the page view.
//
// Colour textures draw the page through the host with the inks the library did not ask for
// overprinted away (their contents restored afterwards); coverage masks come from the host's
// per-ink planes, so rendering them changes nothing in the document. The page's /Rotate is
// composed into the drawing matrix instead of turning the page.
#include "tools/varnish3d/view3d_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/page_render.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "tools/varnish3d/view3d_data.h"
#include "view/gev_bitmap.h"
#include "view/gev_device_context.h"

namespace {

// The model's idle flag is clear while a texture is drawn: the host's change notifications
// of the temporary page content must not mark a reload.
class View3DBusy {
public:
    explicit View3DBusy(View3DData& model) : model_(model) { model_.SetIdle(false); }
    // Sets the flag to true instead of restoring its former value, so these guards must not be
    // nested: the inner one would end the busy state early.
    ~View3DBusy() { model_.SetIdle(true); }
    View3DBusy(const View3DBusy&) = delete;
    View3DBusy& operator=(const View3DBusy&) = delete;

private:
    View3DData& model_;
};

// Puts the page's Contents and Resources back on every exit once they were saved.
class View3DContentsKept {
public:
    View3DContentsKept(PDFTool& tool, int32_t page) : tool_(tool), page_(page) {
        saved_ = tool_.saveContentsAndResources(page_, PDFTool::PageResources::Saved);
    }
    // A failed save leaves nothing to restore, so the page is left untouched. The tool must
    // outlive this object.
    ~View3DContentsKept() {
        if (saved_)
            tool_.restoreContentsAndResources(page_, PageViews::Redrawn);
    }
    bool saved() const { return saved_; }
    View3DContentsKept(const View3DContentsKept&) = delete;
    View3DContentsKept& operator=(const View3DContentsKept&) = delete;

private:
    PDFTool& tool_;
    int32_t page_;
    bool saved_ = false;
};

// The reset clears the pointer, so the entry reads as empty and a second call does no harm.
void view3dFreeTexture(View3DTexture& t) {
    delete[] t.pixels;
    t = View3DTexture();
}

} // namespace

// Layouts 0 and 1 have three bytes per pixel, 2 and 3 have four; odd and even layouts differ in
// the order of the first and third channel. From 2 to 1, for example, drops the fourth byte and
// swaps. The caller owns the returned array and must release it with delete[].
uint8_t* ConvertPixelLayout(const uint8_t* pixels, int width, int height, int stride, int from,
                            int to, int* newStride) {
    const bool fromFour = from >= 2, toFour = to >= 2;
    const bool swap = (from % 2) != (to % 2);
    // The source stride is kept when the pixel size stays the same, even if it is not padded to 4
    // bytes. Otherwise rows are padded: five pixels of three bytes take 15 bytes and get a stride
    // of 16.
    const int outStride = fromFour == toFour ? stride : ((toFour ? 4 : 3) * width + 3) / 4 * 4;
    auto* out = new uint8_t[static_cast<size_t>(outStride) * height]();
    const int inBytes = fromFour ? 4 : 3, outBytes = toFour ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = pixels + static_cast<size_t>(y) * stride;
        uint8_t* d = out + static_cast<size_t>(y) * outStride;
        // Carries over the bytes after the last pixel too; the loop below then writes the pixels
        // again in the wanted order.
        if (fromFour == toFour)
            std::memcpy(d, s, std::min(stride, outStride));
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = s + x * inBytes;
            uint8_t* q = d + x * outBytes;
            q[0] = swap ? p[2] : p[0];
            q[1] = p[1];
            q[2] = swap ? p[0] : p[2];
            // A fourth byte in the source is kept; a newly added one is 255.
            if (toFour)
                q[3] = fromFour ? p[3] : 255;
        }
    }
    if (newStride)
        *newStride = outStride;
    return out;
}

// Replaces an 8-bit mask by one bit per pixel, the leftmost pixel in the top bit. The old array is
// deleted here, so the texture must own its pixels and no other copy of the pointer may still be
// in use.
void PackMaskBits(View3DTexture& texture) {
    const uint32_t stride = (texture.width + 7) / 8;
    auto* packed = new uint8_t[static_cast<size_t>(stride) * texture.height]();
    for (uint32_t y = 0; y < texture.height; ++y) {
        const uint8_t* row = texture.pixels + static_cast<size_t>(y) * texture.stride;
        uint8_t* out = packed + static_cast<size_t>(y) * stride;
        // Values from 12 up set the bit; 11 and below leave it clear. Pixel 9 of a row goes to
        // byte 1 as 0x80 >> 1 = 0x40.
        for (uint32_t x = 0; x < texture.width; ++x)
            if (row[x] >= 12)
                out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    delete[] texture.pixels;
    texture.pixels = packed;
    texture.stride = stride;
    texture.size = stride * texture.height;
    texture.format = kView3DTextureMask1;
}

View3DRenderer::View3DRenderer(View3DData& model) : model_(model) {
    // Built once, since renderMask sends each pixel through it.
    BuildToneTable(tone_);
    double box[4];
    int32_t rotate = 0;
    model_.GetUprightPageBox(box, &rotate);
    double w = box[2] - box[0], h = box[3] - box[1];
    // The box is that of the unturned page, so a quarter turn swaps the sides to give the size as
    // shown.
    if (rotate == 90 || rotate == 270)
        std::swap(w, h);
    // Kept in inches as the size this renderer was made for. drawMatrix scales by it and
    // PageSizeUnchanged compares against it, while the texture size stays fixed for the object's
    // life.
    pageWidth_ = w / 72;
    pageHeight_ = h / 72;
    ComputeTextureSize(w, h, model_.GetMaxTextureSize(), width_, height_);
}

View3DRenderer::~View3DRenderer() {
    ClearCache();
}

// The width is chosen first and the height follows from it, so the proportions survive the
// rounding. A landscape 800 x 600 box with maxEdge 2048 gives 2048 x 1536. A portrait 595 x 842
// box gives 1447, rounded down to 1440, and then a height of 2038.
void View3DRenderer::ComputeTextureSize(double width, double height, int maxEdge, int& texWidth,
                                        int& texHeight) {
    texWidth = texHeight = 0;
    // A box without width or height gives no texture (and no division by zero).
    if (!(width > 0) || !(height > 0) || maxEdge <= 0)
        return;
    if (width >= height)
        texWidth = maxEdge;
    else
        texWidth = static_cast<int>(std::trunc(maxEdge * width / height + 0.5)) / 16 * 16;
    texHeight = static_cast<int>(std::trunc(texWidth * height / width + 0.5));
    // A very narrow portrait page can round to nothing: 5 x 1000 at 2048 gives a width of 10,
    // which becomes 0. Both sides are then zero, and drawMatrix refuses to draw.
    if (texWidth <= 0 || texHeight <= 0)
        texWidth = texHeight = 0;
}

// Maps grey to coverage by straight lines between eleven points, each a tenth of full coverage
// apart. Grey 0 gives 255 and grey 148 gives 127.
void View3DRenderer::BuildToneTable(uint8_t table[256]) {
    static const int v[11] = {0, 38, 70, 99, 125, 148, 172, 193, 215, 235, 255};
    for (int i = 0; i < 10; ++i)
        for (int g = v[i]; g < v[i + 1]; ++g) {
            // The position counted in tenths: grey 19 lies halfway between 0 and 38, so step is
            // 0.5 and the entry is 255 - 13 = 242.
            const double step = i + static_cast<double>(g - v[i]) / (v[i + 1] - v[i]);
            table[g] = static_cast<uint8_t>(255 - static_cast<int>(std::trunc(25.5 * step + 0.5)));
        }
    // The loops stop at 254, so the last entry is set by hand.
    table[255] = 0;
}

bool View3DRenderer::PageSizeUnchanged() const {
    double box[4];
    int32_t rotate = 0;
    model_.GetUprightPageBox(box, &rotate);
    double w = (box[2] - box[0]) / 72, h = (box[3] - box[1]) / 72;
    if (rotate == 90 || rotate == 270)
        std::swap(w, h);
    // The tolerance is a hundredth of an inch per side. A quarter turn of a page that is not
    // square counts as a change.
    return std::fabs(w - pageWidth_) <= 0.01 && std::fabs(h - pageHeight_) <= 0.01;
}

// Returns true even when the box was unusable; the width and height are then zero.
bool View3DRenderer::GetTextureInfo(View3DTextureInfo* out) {
    out->width = static_cast<uint32_t>(width_);
    out->height = static_cast<uint32_t>(height_);
    out->pageWidth = pageWidth_;
    out->pageHeight = pageHeight_;
    return true;
}

std::unique_ptr<SColTable> View3DRenderer::selectInks(const std::vector<int32_t>& ids) const {
    // Works on a copy, so choosing inks for a texture leaves the model's output modes alone. The
    // copy later serves as the key of the cache entry.
    auto t = std::make_unique<SColTable>(*model_.GetInkTable());
    for (int i = 0; i < t->getCount(); ++i) {
        SColor* ink = t->at(i);
        // The ids are order keys, not positions in the table.
        const bool shown = std::find(ids.begin(), ids.end(), ink->getOrderKey()) != ids.end();
        ink->setOutput(shown ? kOutputSeparate : kOutputIgnore);
    }
    return t;
}

// Two requests match if they are of the same kind and give the inks the same outputs, whatever the
// order of their ids. The result is a shallow copy: its pixels still belong to the cache and stay
// valid until ClearCache.
int View3DRenderer::lookUp(const SColTable& t, TextureKind kind, View3DTexture* out) const {
    const bool mask = kind == TextureKind::Mask;
    for (size_t i = 0; i < cache_.size(); ++i) {
        const View3DTexture& c = cache_[i];
        const bool isMask = c.format == kView3DTextureMask8 || c.format == kView3DTextureMask1;
        if (c.pixels && isMask == mask && cacheTables_[i] && cacheTables_[i]->hasSameOutputs(t)) {
            *out = c;
            out->inkTable = nullptr;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int View3DRenderer::GetColorTexture(const std::vector<int32_t>& ids, int32_t, View3DTexture* out) {
    return textureOf(ids, TextureKind::Color, out);
}

int View3DRenderer::GetMaskTexture(const std::vector<int32_t>& ids, int32_t, int32_t,
                                   View3DTexture* out) {
    // One id of 1 or less makes the whole request a blank mask, whatever else is listed. An empty
    // list is different: it goes on to renderMask, which shows no ink and gives 0 everywhere
    // instead of 255.
    for (int32_t id : ids)
        if (id <= 1) {
            makeBlank(*out);
            return 0;
        }
    return textureOf(ids, TextureKind::Mask, out);
}

// Returns 0 for a cache hit, 1 for a failure with an emptied texture, and 2 for a newly drawn one.
int View3DRenderer::textureOf(const std::vector<int32_t>& ids, TextureKind kind,
                              View3DTexture* out) {
    std::unique_ptr<SColTable> t = selectInks(ids);
    if (lookUp(*t, kind, out) >= 0)
        return 0;
    View3DTexture made;
    if (!(kind == TextureKind::Color ? renderColor(*t, made) : renderMask(*t, made))) {
        *out = View3DTexture();
        return 1;
    }
    // The cache takes over the pixels here, so what the caller receives is a second pointer to
    // them and must not be freed.
    addToCache(made, std::move(t));
    *out = made;
    return 2;
}

void View3DRenderer::makeBlank(View3DTexture& out) {
    out = View3DTexture();
    out.width = static_cast<uint32_t>(width_);
    out.height = static_cast<uint32_t>(height_);
    out.stride = out.width;
    out.size = out.stride * out.height;
    // The library copies the pixels during its call; the buffer lives until the next blank.
    blank_.reset(new uint8_t[std::max<size_t>(out.size, 1)]);
    // 255 is full coverage, the value the tone table gives for black. The pixels belong to blank_
    // and not to the cache, so the receiver must not delete them.
    std::memset(blank_.get(), 255, out.size);
    out.pixels = blank_.get();
    out.format = kView3DTextureMask8;
    out.background[3] = 255;
}

bool View3DRenderer::drawMatrix(double m[6], double box[4]) const {
    int32_t rotate = 0;
    // Also stops at a zero texture size, before the scales are computed.
    if (!model_.GetUprightPageBox(box, &rotate) || width_ <= 0 || height_ <= 0)
        return false;
    // Pixels per point along the shown page's sides. The quarter-turn cases below therefore pair
    // sx with page y and sy with page x.
    const double sx = width_ / (pageWidth_ * 72), sy = height_ / (pageHeight_ * 72);
    const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    // Page space to texture pixels, y up, with the page turned as the host shows it.
    switch (rotate) {
    // Gives x' = sx * (y - y0) and y' = sy * (x1 - x), so the page's lower right corner lands at
    // the texture's origin.
    case 90: m[0] = 0, m[1] = -sy, m[2] = sx, m[3] = 0, m[4] = -sx * y0, m[5] = sy * x1; break;
    case 180: m[0] = -sx, m[1] = 0, m[2] = 0, m[3] = -sy, m[4] = sx * x1, m[5] = sy * y1; break;
    // Here the upper left corner, x0 and y1, becomes the origin.
    case 270: m[0] = 0, m[1] = sy, m[2] = -sx, m[3] = 0, m[4] = sx * y1, m[5] = -sy * x0; break;
    default: m[0] = sx, m[1] = 0, m[2] = 0, m[3] = sy, m[4] = -sx * x0, m[5] = -sy * y0; break;
    }
    return true;
}

bool View3DRenderer::renderColor(SColTable& t, View3DTexture& out) {
    PDFTool* tool = model_.GetDocument();
    double m[6], box[4];
    if (!tool || !tool->getPDDoc() || !drawMatrix(m, box))
        return false;
    // Created after the checks above, so an early failure does not touch the idle flag.
    View3DBusy busy(model_);
    const int32_t page = model_.GetPage();
    const size_t row = static_cast<size_t>(width_) * 3, stride = (row + 3) / 4 * 4;
    std::vector<uint8_t> rgb(stride * height_);
    // Starts as a failure code; just a positive byte count from the host is taken as success.
    ASInt32 result = -2;
    {
        // Declared before "kept", so it is destroyed after it and still covers the restoring of
        // the page contents. The inner block ends both before the pixels are converted.
        NeedsSaveKept flag(tool->getPDDoc());
        // If no ink is left out, the page is drawn as it stands, without saving, coating or
        // overprint preview.
        const bool hide = t.countOutput(kOutputIgnore) >= 1;
        std::unique_ptr<View3DContentsKept> kept;
        if (hide) {
            kept = std::make_unique<View3DContentsKept>(*tool, page);
            if (!kept->saved())
                return false;
            // Must come after the save: this adds temporary content to the page, which the guard
            // takes away again when the block ends.
            tool->addFullPageCoating(page, &t, PageViews::Kept);
        }
        // The host takes its matrix and rectangle as fixed-point numbers.
        int32_t fm[6], fr[4];
        MakeFixedMatrix(fm, m[0], m[1], m[2], m[3], m[4], m[5]);
        DoubleRectToFixedRect(fr, box);
        const ASFixedMatrix matrix{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
        const ASFixedRect rect{fr[0], fr[1], fr[2], fr[3]};
        static const ASUns8 kWhite[3] = {255, 255, 255};
        // Host errors arrive in HANDLER and become a failed result. Do not return from inside this
        // block: the macros have to take their error frame down at the end.
        DURING
        PageHolder holder(tool->getPDDoc(), page);
        result =
            pdfDrawPageToBuffer(holder.get(), &matrix, &rect, 3, width_, height_, kWhite,
                                {.smooth = true, .overprintPreview = hide}, rgb.data(), rgb.size());
        HANDLER
        result = -2;
        END_HANDLER
    }
    if (result <= 0)
        return false;
    // The byte count shows how the host laid out its rows. At width 5 and height 10, 150 bytes
    // mean packed rows of 15 and 160 bytes mean rows padded to 16. Reading with the wrong step
    // would slant the picture.
    const size_t inStride = static_cast<size_t>(result) == row * height_ ? row : stride;
    out = View3DTexture();
    out.width = static_cast<uint32_t>(width_);
    out.height = static_cast<uint32_t>(height_);
    out.stride = static_cast<uint32_t>(stride);
    out.size = static_cast<uint32_t>(stride * height_);
    out.pixels = new uint8_t[out.size]();
    // The host draws top row first in red, green, blue; textures are bottom-up blue, green, red.
    for (int y = 0; y < height_; ++y) {
        const uint8_t* s = rgb.data() + static_cast<size_t>(height_ - 1 - y) * inStride;
        uint8_t* d = out.pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width_; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    out.format = kView3DTextureBGR;
    out.background[0] = out.background[1] = out.background[2] = 255;
    logTexture(out, TextureKind::Color);
    return true;
}

// Multiplies the light that the selected inks let through, turns the result into coverage with the
// tone table and stores it bottom-up. On failure "out" is left as it was.
bool View3DRenderer::renderMask(SColTable& t, View3DTexture& out) {
    PDFTool* tool = model_.GetDocument();
    double m[6], box[4];
    if (!tool || !tool->getPDDoc() || !drawMatrix(m, box))
        return false;
    View3DBusy busy(model_);
    const int32_t page = model_.GetPage();
    const size_t plane = static_cast<size_t>(width_) * height_;
    std::vector<uint8_t> coverage(plane, 0);
    bool ok = false;
    DURING
    PageHolder holder(tool->getPDDoc(), page);
    // The first call, without a buffer, just counts the inks; the second fills the list.
    const ASInt32 count = PDPageGetInks(holder.get(), nullptr, 0);
    if (count > 0) {
        std::vector<PDPageInkRec> names(static_cast<size_t>(count));
        PDPageGetInks(holder.get(), names.data(), count);
        // One full-size plane per ink on the page, selected or not, lying one after another. Six
        // inks at 2048 x 1536 need about 19 million bytes.
        std::vector<uint8_t> planes(plane * names.size());
        // The host's planes run top row first with y down: flip the y-up matrix.
        const ASRealMatrix rm{static_cast<float>(m[0]), static_cast<float>(-m[1]),
                              static_cast<float>(m[2]), static_cast<float>(-m[3]),
                              static_cast<float>(m[4]), static_cast<float>(height_ - m[5])};
        const ASInt32 drawn = PDPageDrawInksToMemory(holder.get(), &rm, width_, height_,
                                                     planes.data(), planes.size(), nullptr,
                                                     nullptr);
        // If fewer planes were drawn than there are inks, the mask fails as a whole instead of
        // silently lacking an ink.
        if (drawn == count) {
            // Light left by the shown inks together, as if each were drawn in black.
            std::vector<double> light(plane, 1.0);
            for (size_t k = 0; k < names.size(); ++k) {
                const SColor* ink = t.find(names[k].name);
                // Inks the table does not know or does not show let all light through.
                if (!ink || ink->getOutput() != kOutputSeparate)
                    continue;
                const uint8_t* p = planes.data() + k * plane;
                // Two inks at 128 leave 0.498 * 0.498 = 0.248 of the light, so the grey is 63 and
                // the tone table turns it into a coverage of 210.
                for (size_t i = 0; i < plane; ++i)
                    light[i] *= 1.0 - p[i] / 255.0;
            }
            for (size_t i = 0; i < plane; ++i)
                coverage[i] = static_cast<uint8_t>(std::lround(light[i] * 255));
            ok = true;
        }
    } else {
        // A page without inks is a valid result: white everywhere, which becomes 0 in the mask. A
        // negative count is a failure.
        ok = count == 0;
        std::fill(coverage.begin(), coverage.end(), 255);
    }
    HANDLER
    ok = false;
    END_HANDLER
    if (!ok)
        return false;
    out = View3DTexture();
    out.width = static_cast<uint32_t>(width_);
    out.height = static_cast<uint32_t>(height_);
    // Mask rows are not padded, unlike those of the colour textures.
    out.stride = out.width;
    out.size = static_cast<uint32_t>(plane);
    out.pixels = new uint8_t[plane];
    // Grey through the tone table, rows bottom-up as the colour textures.
    for (int y = 0; y < height_; ++y) {
        const uint8_t* s = coverage.data() + static_cast<size_t>(height_ - 1 - y) * width_;
        uint8_t* d = out.pixels + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x)
            d[x] = tone_[s[x]];
    }
    out.format = kView3DTextureMask8;
    out.background[3] = 255;
    logTexture(out, TextureKind::Mask);
    return true;
}

// Adds the finished texture as a page of its own to the protocol document, if there is one. It
// works on a copy and reports nothing back, so it cannot change the outcome of the rendering.
void View3DRenderer::logTexture(const View3DTexture& texture, TextureKind kind) {
    const bool gray = kind == TextureKind::Mask;
    PDFTool* protocol = model_.GetProtocol();
    if (!protocol)
        return;
    const int w = static_cast<int>(texture.width), h = static_cast<int>(texture.height);
    const int channels = gray ? 1 : 3;
    // Image samples run top row first, unpadded and in red, green, blue order, so the texture's
    // row order, padding and channel order are all undone.
    std::vector<uint8_t> samples(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = texture.pixels + static_cast<size_t>(h - 1 - y) * texture.stride;
        uint8_t* d = samples.data() + static_cast<size_t>(y) * w * channels;
        for (int x = 0; x < w; ++x) {
            if (gray) {
                d[x] = s[x];
            } else {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
    }
    // One point per pixel, so the page is exactly as large as the image.
    const double box[4] = {0, 0, static_cast<double>(w), static_cast<double>(h)};
    const double matrix[6] = {static_cast<double>(w), 0, 0, static_cast<double>(h), 0, 0};
    const int32_t page = protocol->createPage(box, protocol->numPages() - 1);
    if (page >= 0)
        protocol->addImage(page, box, matrix, w, h, gray ? 1 : 3, 8, samples.data());
}

// Takes ownership of the pixels; the caller's texture keeps a pointer to the same array.
void View3DRenderer::addToCache(View3DTexture& texture, std::unique_ptr<SColTable> t) {
    if (cache_.empty()) {
        const int inks = model_.GetInkTable() ? model_.GetInkTable()->getCount() : 0;
        // Room for one colour and one mask texture per ink, plus one: four inks give 9 slots. The
        // extra slot also keeps the size above zero, which the doubling below needs.
        cache_.resize(static_cast<size_t>(2 * inks + 1));
        cacheTables_.resize(cache_.size());
    }
    size_t slot = 0;
    while (slot < cache_.size() && cache_[slot].pixels)
        ++slot;
    // When the cache is full, "slot" equals the old size and becomes the first new entry: 9 slots
    // grow to 18 and number 9 is used. Both vectors must stay equally long, because lookUp uses
    // one index for both.
    if (slot == cache_.size()) {
        cache_.resize(cache_.size() * 2);
        cacheTables_.resize(cache_.size());
    }
    cache_[slot] = texture;
    cache_[slot].inkTable = nullptr;
    cacheTables_[slot] = std::move(t);
    texture.inkTable = nullptr;
}

// Textures handed out earlier, blank masks included, point to freed memory after this. The empty
// cache is sized again from the current ink count at the next addToCache.
void View3DRenderer::ClearCache() {
    for (View3DTexture& t : cache_)
        view3dFreeTexture(t);
    cache_.clear();
    cacheTables_.clear();
    blank_.reset();
}

View3DFrameTarget::View3DFrameTarget(GEVDeviceContext& dc, PDFTool* protocol)
    : dc_(dc), protocol_(protocol) {
    int x = 0, y = 0;
    dc_.GetClientRect(x, y, width_, height_);
}

// Returns true only if the client area changed since the last look, and remembers the new size,
// which PresentFrame scales to.
bool View3DFrameTarget::UpdateSize() {
    int x = 0, y = 0, w = 0, h = 0;
    dc_.GetClientRect(x, y, w, h);
    if (w == width_ && h == height_)
        return false;
    width_ = w;
    height_ = h;
    return true;
}

void View3DFrameTarget::PresentFrame(const uint8_t* pixels, int32_t width, int32_t height,
                                     int32_t format, int32_t stride) {
    if (!pixels || width < 1 || height < 1)
        return;
    // Turns the frame's format code into a layout of ConvertPixelLayout. Format 3 is already
    // layout 1, the one the bitmap takes, and needs no conversion; codes other than 1, 2 and 3 are
    // read as layout 2.
    const int layout = format == 3 ? 1 : format == 2 ? 0 : format == 1 ? 3 : 2;
    std::unique_ptr<uint8_t[]> converted;
    const uint8_t* rows = pixels;
    int rowStride = stride;
    if (layout != 1) {
        // "converted" owns the new array until the function returns, and "rows" just points into
        // it.
        converted.reset(ConvertPixelLayout(pixels, width, height, stride, layout, 1, &rowStride));
        rows = converted.get();
    }
    // The bitmap takes bottom-up 24-bit rows padded to 4 bytes.
    const int padded = (3 * width + 3) / 4 * 4;
    std::vector<uint8_t> dib;
    // Still needed after a conversion, because from layout 0 the source stride is kept. From here
    // on the rows are "padded" bytes apart, which the protocol copy below depends on.
    if (rowStride != padded) {
        dib.assign(static_cast<size_t>(padded) * height, 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(dib.data() + static_cast<size_t>(y) * padded,
                        rows + static_cast<size_t>(y) * rowStride, static_cast<size_t>(3) * width);
        rows = dib.data();
    }
    const GEVColor white{255, 255, 255};
    GEVBitmap bitmap(width, height, white, GEVColor{1, 2, 3});
    bitmap.SetDIBBits(rows);
    bitmap.CreateGdiplusBitmap();
    const GEVMatrix kept = dc_.get_Matrix();
    // Measured under the old matrix, before the scaled one is set; otherwise the scale would be
    // applied to these lengths as well.
    const double pw = dc_.DeviceToPageLenX(width), ph = dc_.DeviceToPageLenY(height);
    GEVMatrix scaled = kept;
    // Stretches the frame to the client area, each axis on its own. A frame 400 wide in an area
    // 800 wide doubles "a", so the unscaled length pw covers the full width.
    scaled.a *= static_cast<double>(width_) / width;
    scaled.d *= static_cast<double>(height_) / height;
    dc_.set_Matrix(scaled);
    bitmap.Draw(dc_, GEVRect{0, 0, pw, ph}, 255);
    // The device context outlives this call, so later drawing must find its own matrix again.
    dc_.set_Matrix(kept);
    if (protocol_) {
        std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            // The protocol image wants the top row first, so reading starts at the last of the
            // bottom-up rows.
            const uint8_t* s = rows + static_cast<size_t>(height - 1 - y) * padded;
            uint8_t* d = samples.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
        const double box[4] = {0, 0, static_cast<double>(width), static_cast<double>(height)};
        const double matrix[6] = {static_cast<double>(width), 0, 0, static_cast<double>(height),
                                  0, 0};
        const int32_t page = protocol_->createPage(box, protocol_->numPages() - 1);
        if (page >= 0)
            protocol_->addImage(page, box, matrix, width, height, 3, 8, samples.data());
    }
}
