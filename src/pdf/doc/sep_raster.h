// SepRaster: an 8-bit raster of a rectangular page area with one channel per ink or colour
// component, pixel-interleaved, rows from the top of the area down; with the difference and edge
// maps, the Lab conversion and the channel means that the compare and preflight reports use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PDFTool;
class PDFXImage;
class SColTable;

// The colour difference of two 8-bit Lab pixels (L* 0..100 as 0..255, a* and b* offset by 128)
// as a map byte: the CIE 1976 difference dE of the two colours, 255 from 204 on, else
// trunc(1.25 dE + 0.5). The compare tool's on-screen difference uses the same rule as the
// reports.
uint8_t labDifferenceByte(const uint8_t* lab1, const uint8_t* lab2);

class SepRaster {
public:
    static constexpr int kLabChannels = -3; // channel count of a Lab raster (L, a, b)
    // Default cap of the pixel data; larger rasters are not made.
    static constexpr uint64_t kDefaultMaxBytes = uint64_t(1) << 30;

    struct ShiftForgiven {};

    // Empty: no channels, 0 x 0, box (0, 0, -1, -1).
    SepRaster();
    // Copies width x height x channels bytes; the channels are named by a copy of the table, or
    // by one colour "Black" without one. Empty when the sizes are not positive or the data would
    // pass the cap.
    SepRaster(int width, int height, const uint8_t* pixels, const double box[4],
              const SColTable* channels);
    // Plain gray, RGB or CMYK pixels (1, 3 or 4 channels) as a page rendering gives them: no
    // channel table.
    SepRaster(int width, int height, int channelCount, const uint8_t* pixels, const double box[4]);
    // Rendering flags.
    static constexpr int kRenderSmooth = 1;
    static constexpr int kRenderOverprint = 2;
    // The box (points, snapped to the pixel grid of the resolution in dots per inch) of page n
    // rendered by the host as gray, RGB or CMYK (1, 3 or 4 channels); empty on failure, which
    // the renderer reports into the tool's message list.
    SepRaster(PDFTool& tool, int32_t page, int channelCount, const double box[4], double resolution,
              int flags);
    // The separations of the box for the inks of the table: the used process inks in the order
    // Cyan, Magenta, Yellow, Black, then the spot inks that print as themselves, rendered four
    // at a time on the process plates. The page is changed only for the renderings: every exit
    // restores it, and an unchanged document stays unchanged. Empty on failure.
    SepRaster(PDFTool& tool, int32_t page, const SColTable& inks, const double box[4],
              double resolution, int flags);
    // The difference map of two rasters of equal channel count and size: one channel "Black",
    // the box of first. Empty when they differ.
    SepRaster(const SepRaster& first, const SepRaster& second);
    // The same forgiving a pixel of misregister: a pixel's difference is the larger of first's
    // pixel against the closest of second's pixel and its eight neighbours, and second's pixel
    // against the closest of first's, so that an object moved by a pixel differs nowhere while a
    // change of colour counts in full however thin the object (a text's stems, a rule).
    SepRaster(const SepRaster& first, const SepRaster& second, ShiftForgiven);
    SepRaster(const SepRaster&) = delete;
    SepRaster& operator=(const SepRaster&) = delete;
    ~SepRaster();

    // The cap of every raster's pixel data, in bytes (a setting; sizes are computed in 64 bits).
    static void setMaxBytes(uint64_t bytes);
    static uint64_t maxBytes();

    // Converts into a Lab raster through the profile file (UTF-8 path) or, without one, an RGB
    // raster through the colour module's built-in profile; false (nothing changed) otherwise.
    bool convertToLab(const char* profilePath, int option);
    // An 8-bit image XObject of the raster in the tool's document: Lab for a Lab raster, a
    // DeviceN (a Separation for one channel) over the channel names with the DeviceCMYK
    // alternates of the channels' CMYK values, or DeviceGray, DeviceRGB or DeviceCMYK without a
    // table; DCT at the quality when asked and the image allows it, Flate otherwise. Null for an
    // empty raster or more than 32 channels.
    enum class Compression : bool { Flate, DCTWhereItSuits };
    std::unique_ptr<PDFXImage> makeImage(PDFTool& tool, Compression compression, int quality) const;
    // For each of the |channel count| channels its mean over all pixels, 0..1.
    void channelMeans(double* out) const;
    void reset();

    int channelCount() const { return channelCount_; }
    int channelsPerPixel() const { return channelCount_ < 0 ? -channelCount_ : channelCount_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const double* box() const { return box_; }
    const uint8_t* data() const { return data_.get(); }
    uint8_t* data() { return data_.get(); }
    const SColTable* channels() const { return channels_.get(); }
    bool empty() const { return !data_ || channelCount_ == 0; }

    // width x height x channels in 64 bits; 0 when a size is not positive or the cap is passed.
    static uint64_t dataSize(int width, int height, int channels);

private:
    bool allocate(int width, int height, int channels);
    // The pixel grid of a rendering: snaps the box, sets width and height.
    bool setGrid(const double box[4], double resolution);
    bool renderProcess(PDFTool& tool, int32_t page, std::vector<uint8_t>& out, int flags);
    bool renderSeparations(PDFTool& tool, int32_t page, const SColTable& inks, int flags);
    bool buildChannels(const SColTable& inks, bool used[4]);
    bool keepProcessChannels(const std::vector<uint8_t>& cmyk, const bool used[4]);
    bool insertChannels(const std::vector<uint8_t>& cmyk, int n);
    void labDifference(const SepRaster& first, const SepRaster& second);
    void channelDifference(const SepRaster& first, const SepRaster& second);
    void nameOneChannel();

    std::unique_ptr<SColTable> channels_;
    int channelCount_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    int width_ = 0;
    int height_ = 0;
    double box_[4] = {0, 0, -1, -1};
    // Channels filled so far while the separations are rendered.
    int currentChannels_ = 0;
};
