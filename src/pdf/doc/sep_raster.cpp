/*
 * Fills 8-bit interleaved rasters from pixel buffers or by comparing two rasters, and turns them
 * into Lab data, channel means or an image object. The constructors here get their storage from
 * allocate(), which asks dataSize() whether the size keeps within the shared cap, and they set the
 * channel count only afterwards, so a failed one ends as an empty raster. A Lab raster carries the
 * count -3: the negative value selects the Lab branches, and its magnitude is the number of bytes
 * per pixel. The difference maps and labDifferenceByte() go through the same helpers, so their
 * scales agree.
 */
#include "pdf/doc/sep_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/file_path.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// One cap serves all rasters; it is atomic so that a thread may change it while another is sizing
// a raster.
std::atomic<uint64_t> gMaxBytes{SepRaster::kDefaultMaxBytes};

// A Lab distance as a map value: 255 from 204 on, else 1.25 d rounded.
uint8_t labValue(double d) {
    // Two 8-bit Lab colours can lie more than 204 apart, so the cut is needed to keep the cast
    // within a byte. A distance of 10 gives 12.5 + 0.5 = 13.
    return d >= 204 ? 255 : static_cast<uint8_t>(std::trunc(d * 1.25 + 0.5));
}

// The square of the CIE 1976 difference of two 8-bit Lab colours: L* is stored 0..255 for
// 0..100, so a lightness step counts as much as a step of a* or b*.
double labDistanceSquared(const uint8_t* p, const uint8_t* q) {
    const double dl = (double(p[0]) - q[0]) * (100.0 / 255.0);
    // The offset of 128 in the stored a* and b* cancels in the subtraction, so only L* needs
    // scaling.
    const double da = double(p[1]) - q[1], db = double(p[2]) - q[2];
    return dl * dl + da * da + db * db;
}

double labDistance(const uint8_t* p, const uint8_t* q) {
    return std::sqrt(labDistanceSquared(p, q));
}

// Sums the absolute steps of all n channels. CMYK pixels 10,0,0,50 and 0,5,0,20 give 10 + 5 + 0 +
// 30 = 45; four channels could reach 1020, hence the cut at 255.
int channelDistance(const uint8_t* p, const uint8_t* q, int n) {
    int sum = 0;
    for (int c = 0; c < n; ++c)
        sum += std::abs(int(p[c]) - int(q[c]));
    return std::min(sum, 255);
}

} // namespace

uint8_t labDifferenceByte(const uint8_t* lab1, const uint8_t* lab2) {
    return labValue(labDistance(lab1, lab2));
}

SepRaster::SepRaster() = default;

SepRaster::SepRaster(int width, int height, const uint8_t* pixels, const double box[4],
                     const SColTable* channels) {
    if (channels)
        channels_ = std::make_unique<SColTable>(*channels);
    else
        nameOneChannel();
    // The table, not the caller, fixes the bytes read per pixel, so pixels must hold width x
    // height x this count. A table without colours gives 0, which allocate() refuses.
    const int n = channels_->getCount();
    if (!pixels || !allocate(width, height, n)) {
        // The channel table already exists at this point, so a plain return would leave an empty
        // raster that still names channels.
        reset();
        return;
    }
    channelCount_ = n;
    std::memcpy(data_.get(), pixels, size_t(dataSize(width, height, n)));
    if (box)
        std::copy(box, box + 4, box_);
}

SepRaster::SepRaster(int width, int height, int channelCount, const uint8_t* pixels,
                     const double box[4]) {
    if (!pixels || (channelCount != 1 && channelCount != 3 && channelCount != 4) ||
        !allocate(width, height, channelCount))
        return;
    channelCount_ = channelCount;
    std::memcpy(data_.get(), pixels, size_t(dataSize(width, height, channelCount)));
    if (box)
        std::copy(box, box + 4, box_);
}

// The result has one byte per pixel whatever the inputs have. Lab inputs are compared by colour
// distance, all others by the sum of their channel steps.
SepRaster::SepRaster(const SepRaster& first, const SepRaster& second) {
    if (first.empty() || second.empty() || first.channelCount_ != second.channelCount_ ||
        first.width_ != second.width_ || first.height_ != second.height_ ||
        !allocate(first.width_, first.height_, 1))
        return;
    nameOneChannel();
    channelCount_ = 1;
    std::copy(first.box_, first.box_ + 4, box_);
    if (first.channelCount_ == kLabChannels)
        labDifference(first, second);
    else
        channelDifference(first, second);
}

SepRaster::SepRaster(const SepRaster& first, const SepRaster& second, ShiftForgiven) {
    if (first.empty() || second.empty() || first.channelCount_ != second.channelCount_ ||
        first.width_ != second.width_ || first.height_ != second.height_ ||
        !allocate(first.width_, first.height_, 1))
        return;
    nameOneChannel();
    channelCount_ = 1;
    std::copy(first.box_, first.box_ + 4, box_);
    const bool lab = first.channelCount_ == kLabChannels;
    const int c = first.channelsPerPixel();
    const uint8_t* pa = first.data_.get();
    const uint8_t* pb = second.data_.get();
    // The distance, as the plain map counts it, of a pixel of one raster to the closest pixel
    // of the other within one pixel of it.
    auto closest = [&](const uint8_t* from, const uint8_t* other, int x, int y) {
        const uint8_t* p = from + size_t(c) * (size_t(y) * width_ + x);
        // Negative means nothing compared yet. The pixel's own position is always inside the
        // raster, so a real distance has replaced it by the time of the return.
        double best = -1;
        for (int dy = -1; dy <= 1 && best != 0; ++dy)
            for (int dx = -1; dx <= 1 && best != 0; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                    continue;
                const uint8_t* q = other + size_t(c) * (size_t(ny) * width_ + nx);
                // Squares order the same way as the distances, so for Lab the root is taken once,
                // for the winner, and not for each of up to nine neighbours.
                const double d = lab ? labDistanceSquared(p, q) : channelDistance(p, q, c);
                if (best < 0 || d < best)
                    best = d;
            }
        return lab ? double(labValue(std::sqrt(best))) : best;
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const size_t i = size_t(y) * width_ + x;
            // Equal pixels would give 0 in both directions, because the search includes the pixel
            // itself; the test only saves the two searches.
            if (std::memcmp(pa + c * i, pb + c * i, size_t(c)) == 0) {
                data_[i] = 0;
                continue;
            }
            // Both directions are needed. Where a one-pixel line of first is absent in second,
            // second's background finds a match beside the line and gives 0, but the line's own
            // pixel finds none and gives the full difference.
            data_[i] = uint8_t(std::max(closest(pa, pb, x, y), closest(pb, pa, x, y)));
        }
}

SepRaster::~SepRaster() = default;

// Affects later size checks only; pixel data already held stays.
void SepRaster::setMaxBytes(uint64_t bytes) {
    gMaxBytes = bytes;
}

uint64_t SepRaster::maxBytes() {
    return gMaxBytes;
}

uint64_t SepRaster::dataSize(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0)
        return 0;
    // The factors are widened before multiplying: 50000 x 50000 already passes the range of a
    // 32-bit int.
    const uint64_t size = uint64_t(width) * uint64_t(height) * uint64_t(channels);
    // A size equal to the cap is accepted: 16384 x 16384 x 4 is exactly the default cap. The
    // SIZE_MAX test lets callers cast the result to size_t without loss.
    return size > gMaxBytes || size > SIZE_MAX ? 0 : size;
}

// The bytes are left uninitialised, so the caller must write all of them. It must also set
// channelCount_, without which empty() stays true. Width and height change only once the memory is
// there.
bool SepRaster::allocate(int width, int height, int channels) {
    const uint64_t size = dataSize(width, height, channels);
    if (size == 0)
        return false;
    data_.reset(new (std::nothrow) uint8_t[size_t(size)]);
    if (!data_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void SepRaster::nameOneChannel() {
    channels_ = std::make_unique<SColTable>(1);
    channels_->add(std::make_unique<SColor>("Black", kColorNormal, 0, nullptr, 0.0));
}

void SepRaster::reset() {
    channels_.reset();
    channelCount_ = 0;
    data_.reset();
    width_ = height_ = 0;
    box_[0] = box_[1] = 0;
    box_[2] = box_[3] = -1;
}

void SepRaster::labDifference(const SepRaster& first, const SepRaster& second) {
    const size_t n = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < n; ++i)
        data_[i] = labValue(labDistance(first.data_.get() + 3 * i, second.data_.get() + 3 * i));
}

void SepRaster::channelDifference(const SepRaster& first, const SepRaster& second) {
    const int c = first.channelsPerPixel();
    const size_t n = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < n; ++i)
        data_[i] =
            uint8_t(channelDistance(first.data_.get() + c * i, second.data_.get() + c * i, c));
}

// The source kind follows from the channel table and the count: a table means Separation or
// DeviceN, no table means gray, RGB or CMYK.
bool SepRaster::convertToLab(const char* profilePath, int option) {
    if (empty() || channelCount_ == kLabChannels)
        return false;
    const int n = channelCount_;
    const bool table = channels_ != nullptr;
    int kind = PDFCSpace::kDeviceCMYK;
    if (table)
        kind = n == 1 ? PDFCSpace::kSeparation : PDFCSpace::kDeviceN;
    else if (n == 1)
        kind = PDFCSpace::kDeviceGray;
    else if (n == 3)
        kind = PDFCSpace::kDeviceRGB;
    const bool haveProfile = profilePath && *profilePath && FilePath(profilePath).exists();
    // The built-in profile is used for plain RGB only; three named inks also have n == 3 but need
    // a profile file.
    if (!haveProfile && (n != 3 || table))
        return false;
    auto card = ObjRef<CS_IndexCard>::adopt(
        new CS_IndexCard(kind, n, PDFCSpace::kLab, 3, CS_IndexCard::kAbsolute, option));
    const int opened = haveProfile ? card->openProfile(profilePath) : card->openBuiltInProfile();
    if (opened != 0)
        return false;
    const size_t pixels = size_t(width_) * size_t(height_);
    // Three bytes go in and three come out per pixel, so the buffer can be converted in place.
    if (n == 3) {
        if (card->transformBuffer(width_, height_, data_.get(), data_.get()) != 0)
            return false;
    } else {
        // A gray raster grows threefold and may now pass the cap: 20000 x 20000 is 400 million
        // bytes as gray but 1.2 billion as Lab.
        if (dataSize(width_, height_, 3) == 0)
            return false;
        std::unique_ptr<uint8_t[]> lab(new (std::nothrow) uint8_t[pixels * 3]);
        if (!lab || card->transformBuffer(width_, height_, data_.get(), lab.get()) != 0)
            return false;
        data_ = std::move(lab);
    }
    // Count and table change together, as the ink names no longer describe the L, a and b bytes.
    channelCount_ = kLabChannels;
    channels_.reset();
    return true;
}

// out needs room for channelsPerPixel() values, three for Lab, and stays untouched when the raster
// is empty.
void SepRaster::channelMeans(double* out) const {
    const int c = channelsPerPixel();
    if (!out || empty())
        return;
    const size_t n = size_t(width_) * size_t(height_);
    for (int k = 0; k < c; ++k) {
        // An integer sum is exact, so the mean does not depend on the pixel order; bytes 0 and 255
        // average to 0.5.
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += data_[i * c + k];
        out[k] = double(sum) / (double(n) * 255.0);
    }
}

std::unique_ptr<PDFXImage> SepRaster::makeImage(PDFTool& tool, Compression compression,
                                                int quality) const {
    const bool dct = compression == Compression::DCTWhereItSuits;
    if (empty())
        return nullptr;
    const CosDoc doc = tool.getCosDoc();
    PDFCSpace space;
    if (channelCount_ == kLabChannels) {
        static const double white[3] = {0.9642, 1.0, 0.8249}; // D50
        static const double range[4] = {-128, 127, -128, 127};
        space.makeCIEBased(doc, 5, white, range);
    } else if (channels_) {
        const int n = channels_->getCount();
        // The arrays below are filled from the table while the pixels are laid out by
        // channelCount_, so the two must agree.
        if (n != channelCount_ || n > 32)
            return nullptr;
        std::vector<ASAtom> names(size_t(n), ASAtomNull);
        // The static_cast matters: c(size_t(n)) would declare a function instead of a vector.
        std::vector<double> c(static_cast<size_t>(n)), m(c), y(c), k(c);
        for (int i = 0; i < n; ++i) {
            const SColor* ink = channels_->at(i);
            const char* name = ink ? ink->getName() : nullptr;
            names[size_t(i)] = ASAtomFromString(name ? name : "Black");
            // A missing colour entry falls back to solid black under the name "Black".
            double cmyk[4] = {0, 0, 0, 1};
            if (ink)
                ink->getCMYK(cmyk);
            c[size_t(i)] = cmyk[0];
            m[size_t(i)] = cmyk[1];
            y[size_t(i)] = cmyk[2];
            k[size_t(i)] = cmyk[3];
        }
        space.makeDeviceN(doc, ASAtomNull, n, names.data(), c.data(), m.data(), y.data(), k.data());
    } else {
        space.setDeviceSpace(channelCount_ == 1 ? 2 : channelCount_ == 4 ? 0 : 1);
    }
    auto image = std::make_unique<PDFXImage>(doc, width_, height_, data_.get(), &space, 8, true,
                                             dct ? 2 : 1, quality);
    // Anything but a stream here counts as failure, and the wrapper is dropped.
    if (CosObjGetType(image->object()) != CosStream)
        return nullptr;
    return image;
}
