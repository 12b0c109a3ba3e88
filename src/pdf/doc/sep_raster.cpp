#include "pdf/doc/sep_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/file_path.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"

namespace {

std::atomic<uint64_t> gMaxBytes{SepRaster::kDefaultMaxBytes};

// A Lab distance as a map value: 255 from 204 on, else 1.25 d rounded.
uint8_t labValue(double d) {
    return d >= 204 ? 255 : static_cast<uint8_t>(std::trunc(d * 1.25 + 0.5));
}

double labDistance(const uint8_t* p, const uint8_t* q) {
    const double dl = double(p[0]) - q[0], da = double(p[1]) - q[1], db = double(p[2]) - q[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

int channelDistance(const uint8_t* p, const uint8_t* q, int n) {
    int sum = 0;
    for (int c = 0; c < n; ++c)
        sum += std::abs(int(p[c]) - int(q[c]));
    return std::min(sum, 255);
}

} // namespace

SepRaster::SepRaster() = default;

SepRaster::SepRaster(int width, int height, const uint8_t* pixels, const double box[4],
                     const SColTable* channels) {
    if (channels)
        channels_ = std::make_unique<SColTable>(*channels);
    else
        nameOneChannel();
    const int n = channels_->getCount();
    if (!pixels || !allocate(width, height, n)) {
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

SepRaster::SepRaster(const SepRaster& a, const SepRaster& b) {
    if (a.empty() || b.empty() || a.channelCount_ != b.channelCount_ || a.width_ != b.width_ ||
        a.height_ != b.height_ || !allocate(a.width_, a.height_, 1))
        return;
    nameOneChannel();
    channelCount_ = 1;
    std::copy(a.box_, a.box_ + 4, box_);
    if (a.channelCount_ == kLabChannels)
        labDifference(a, b);
    else
        channelDifference(a, b);
}

SepRaster::SepRaster(const SepRaster& raster, EdgeMap) {
    if (raster.empty() || !allocate(raster.width_, raster.height_, 1))
        return;
    nameOneChannel();
    channelCount_ = 1;
    std::copy(raster.box_, raster.box_ + 4, box_);
    if (raster.channelCount_ == kLabChannels)
        labEdges(raster);
    else
        channelEdges(raster);
}

SepRaster::~SepRaster() = default;

void SepRaster::setMaxBytes(uint64_t bytes) {
    gMaxBytes = bytes;
}

uint64_t SepRaster::maxBytes() {
    return gMaxBytes;
}

uint64_t SepRaster::dataSize(int width, int height, int channels) {
    if (width <= 0 || height <= 0 || channels <= 0)
        return 0;
    const uint64_t size = uint64_t(width) * uint64_t(height) * uint64_t(channels);
    return size > gMaxBytes || size > SIZE_MAX ? 0 : size;
}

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

void SepRaster::labDifference(const SepRaster& a, const SepRaster& b) {
    const size_t n = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < n; ++i)
        data_[i] = labValue(labDistance(a.data_.get() + 3 * i, b.data_.get() + 3 * i));
}

void SepRaster::channelDifference(const SepRaster& a, const SepRaster& b) {
    const int c = a.channelsPerPixel();
    const size_t n = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < n; ++i)
        data_[i] = uint8_t(channelDistance(a.data_.get() + c * i, b.data_.get() + c * i, c));
}

void SepRaster::labEdges(const SepRaster& r) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint8_t* p = r.data_.get() + 3 * (size_t(y) * width_ + x);
            double largest = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width_ && ny < height_)
                        largest =
                            std::max(largest, labDistance(p, r.data_.get() +
                                                                 3 * (size_t(ny) * width_ + nx)));
                }
            data_[size_t(y) * width_ + x] = labValue(largest);
        }
}

void SepRaster::channelEdges(const SepRaster& r) {
    const int c = r.channelsPerPixel();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const uint8_t* p = r.data_.get() + c * (size_t(y) * width_ + x);
            int largest = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width_ && ny < height_)
                        largest = std::max(
                            largest,
                            channelDistance(p, r.data_.get() + c * (size_t(ny) * width_ + nx), c));
                }
            data_[size_t(y) * width_ + x] = uint8_t(largest);
        }
}

bool SepRaster::convertToLab(const char* profilePath, int option) {
    if (empty() || channelCount_ == kLabChannels)
        return false;
    const int n = channelCount_;
    const bool table = channels_ != nullptr;
    int kind = 0;
    if (table)
        kind = n == 1 ? 8 : 9;
    else if (n == 1)
        kind = 2;
    else if (n == 3)
        kind = 1;
    const bool haveProfile = profilePath && *profilePath && FilePath(profilePath).exists();
    if (!haveProfile && (n != 3 || table))
        return false;
    auto card = ObjRef<CS_IndexCard>::adopt(new CS_IndexCard(kind, n, 5, 3, 0, option));
    const int opened = haveProfile ? card->openProfile(profilePath) : card->openBuiltInProfile();
    if (opened != 0)
        return false;
    const size_t pixels = size_t(width_) * size_t(height_);
    if (n == 3) {
        if (card->transformBuffer(width_, height_, data_.get(), data_.get()) != 0)
            return false;
    } else {
        if (dataSize(width_, height_, 3) == 0)
            return false;
        std::unique_ptr<uint8_t[]> lab(new (std::nothrow) uint8_t[pixels * 3]);
        if (!lab || card->transformBuffer(width_, height_, data_.get(), lab.get()) != 0)
            return false;
        data_ = std::move(lab);
    }
    channelCount_ = kLabChannels;
    channels_.reset();
    return true;
}

bool SepRaster::subtract(const SepRaster& other) {
    if (empty() || other.empty() || width_ != other.width_ || height_ != other.height_ ||
        channelCount_ != other.channelCount_)
        return false;
    const size_t n = size_t(width_) * size_t(height_) * size_t(channelsPerPixel());
    for (size_t i = 0; i < n; ++i)
        data_[i] = data_[i] > other.data_[i] ? uint8_t(data_[i] - other.data_[i]) : 0;
    return true;
}

void SepRaster::channelMeans(double* out) const {
    const int c = channelsPerPixel();
    if (!out || empty())
        return;
    const size_t n = size_t(width_) * size_t(height_);
    for (int k = 0; k < c; ++k) {
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += data_[i * c + k];
        out[k] = double(sum) / (double(n) * 255.0);
    }
}
