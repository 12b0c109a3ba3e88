// LayerData: the colour stops of the selected axial or radial shading: read from its function,
// moved, recoloured, added and deleted here, and written back as a new function.
#include "settings/layer_data.h"

#include <algorithm>
#include <cmath>

#include "pdf/cos/pdf_shade.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/layers/pdf_shade_layer.h"

namespace {

// Stops closer than this to a position are the stop at that position.
constexpr double kStopReach = 0.02;

} // namespace

// The returned pointer belongs to shade_ and dies on the next call, which drops the old object
// before building a new one. Null means there is no first layer or it is not a shading.
PDFShade* LayerData::GetShade() {
    shade_.reset();
    if (!first_ || first_->getKind() != PDFLayer::kShade)
        return nullptr;
    auto* layer = static_cast<PDFShadeLayer*>(first_);
    shade_.reset(PDFShade::create(layer->name(), layer->shading()));
    return shade_.get();
}

// Goes through GetShade, so it replaces shade_ and invalidates a pointer fetched earlier.
bool LayerData::HasEditableShade() {
    PDFShade* shade = GetShade();
    if (!shade || !shade->colorSpace())
        return false;
    const int type = shade->shadingType();
    if (type != 2 && type != 3)
        return false;
    return shade->hasSingleValidFunction();
}

// Kept copies the stopCount_ live stops into the new array; Dropped skips that for LoadStops,
// which refills the array anyway. The capacity never shrinks here.
bool LayerData::growStops(int need, HeldStops held) {
    if (need <= stopCapacity_)
        return true;
    auto grown = std::make_unique<ColorStop[]>(static_cast<size_t>(need));
    if (held == HeldStops::Kept)
        std::copy(stops_.get(), stops_.get() + stopCount_, grown.get());
    stops_ = std::move(grown);
    stopCapacity_ = need;
    return true;
}

bool LayerData::LoadStops() {
    PDFShade* shade = GetShade();
    if (!shade) {
        stopCount_ = 0;
        return false;
    }
    const int size = std::max(shade->getRampSize(), 2);
    if (stopCapacity_ < size) {
        stopCount_ = 0;
        growStops(size + 10, HeldStops::Dropped);
    }
    std::vector<PDFColorStop> table(static_cast<size_t>(size));
    const int n = std::clamp(shade->getColorRamp(table.data()), 0, size);
    for (int i = 0; i < n; ++i) {
        ColorStop& s = stops_[static_cast<size_t>(i)];
        s.position = table[static_cast<size_t>(i)][0];
        // Row layout: the position at index 0, then 32 colour values. ApplyStops writes the same
        // layout back.
        std::copy(table[static_cast<size_t>(i)] + 1, table[static_cast<size_t>(i)] + 33, s.values);
    }
    stopCount_ = n;
    return stopCount_ > 0;
}

// Clamps x to the outer stops and answers the first index from 1 on whose position is not
// below it.
int LayerData::findStopIndex(double& x) const {
    const ColorStop* s = stops_.get();
    // Callers must have checked for at least two stops. With stops at 0, 0.5 and 1, x = 0.7 gives
    // 2, and x = -0.3 becomes 0 and gives 1, so i - 1 and i are both valid.
    x = std::clamp(x, s[0].position, s[stopCount_ - 1].position);
    int i = 1;
    while (i < stopCount_ - 1 && s[i].position < x)
        ++i;
    return i;
}

bool LayerData::GetStopColor(double x, double* values) {
    if (stopCount_ < 2 || !std::isfinite(x))
        return false;
    PDFShade* shade = shade_ ? shade_.get() : GetShade();
    const int n = shade && shade->colorSpace() ? std::min(shade->components(), 32) : 0;
    if (n <= 0)
        return false;
    const int i = findStopIndex(x);
    const ColorStop& a = stops_[static_cast<size_t>(i - 1)];
    const ColorStop& b = stops_[static_cast<size_t>(i)];
    const double span = b.position - a.position;
    for (int c = 0; c < n; ++c) {
        // Two stops at one place: the later one's colour holds from there on.
        values[c] = span > 0 ? a.values[c] + (x - a.position) / span * (b.values[c] - a.values[c])
                             : b.values[c];
    }
    return true;
}

int LayerData::FindStop(double x) {
    if (stopCount_ < 2 || !std::isfinite(x))
        return -1;
    const int i = findStopIndex(x);
    const double dl = x - stops_[static_cast<size_t>(i - 1)].position;
    const double dr = stops_[static_cast<size_t>(i)].position - x;
    // The nearer neighbour wins, the lower one on a tie. With stops at 0, 0.5 and 1, x = 0.49
    // finds stop 1, while 0.3 is too far from both.
    if (dr >= dl)
        return dl <= kStopReach ? i - 1 : -1;
    return dr <= kStopReach ? i : -1;
}

// The outer stops stay put, and an inner stop is held between its neighbours, so positions keep
// the ascending order findStopIndex relies on.
bool LayerData::MoveStop(int k, double x) {
    if (k < 1 || k > stopCount_ - 2 || !std::isfinite(x))
        return false;
    const double lo = stops_[static_cast<size_t>(k - 1)].position + kStopReach;
    const double hi = stops_[static_cast<size_t>(k + 1)].position - kStopReach;
    // Neighbours closer than 0.04 leave no room for the reach on both sides: between 0.50 and
    // 0.53, lo is 0.52 and hi 0.51, so the stop goes to 0.515.
    if (lo > hi)
        x = (stops_[static_cast<size_t>(k - 1)].position +
             stops_[static_cast<size_t>(k + 1)].position) /
            2;
    else
        x = std::clamp(x, lo, hi);
    stops_[static_cast<size_t>(k)].position = x;
    return true;
}

bool LayerData::SetStopColor(double x, const double* values) {
    if (stopCount_ < 2 || !values || !std::isfinite(x))
        return false;
    PDFShade* shade = shade_ ? shade_.get() : GetShade();
    const int n = shade && shade->colorSpace() ? std::min(shade->components(), 32) : 0;
    if (n <= 0)
        return false;
    const int i = findStopIndex(x);
    const double dl = x - stops_[static_cast<size_t>(i - 1)].position;
    const double dr = stops_[static_cast<size_t>(i)].position - x;
    int target = -1;
    // Same choice as FindStop, so a colour set within reach of a stop recolours it instead of
    // adding another.
    if (dl <= kStopReach && dl <= dr)
        target = i - 1;
    else if (dr <= kStopReach && dr <= dl)
        target = i;
    if (target < 0) {
        if (stopCount_ >= stopCapacity_)
            growStops(stopCapacity_ + 10, HeldStops::Kept);
        // Shifts from the end down so that no stop is overwritten before it is copied.
        for (int j = stopCount_; j > i; --j)
            stops_[static_cast<size_t>(j)] = stops_[static_cast<size_t>(j - 1)];
        stops_[static_cast<size_t>(i)] = ColorStop();
        stops_[static_cast<size_t>(i)].position = x;
        ++stopCount_;
        target = i;
    }
    std::copy(values, values + n, stops_[static_cast<size_t>(target)].values);
    return true;
}

// Only inner stops can go, so at least two remain.
bool LayerData::DeleteStop(int k) {
    if (k < 1 || k > stopCount_ - 2)
        return false;
    for (int j = k; j < stopCount_ - 1; ++j)
        stops_[static_cast<size_t>(j)] = stops_[static_cast<size_t>(j + 1)];
    --stopCount_;
    return true;
}

bool LayerData::ApplyStops() {
    if (!first_ || stopCount_ < 2 || !HasEditableShade() || !edit_ || !beginChange() || !first_)
        return false;
    // Undo is recorded while the old shading is still in place. The resource is made unique next,
    // and shade_ is rebuilt only after that, so that the new function is written to the layer's
    // current resource.
    recordUndo(box_);
    first_->makeResourceUnique();
    PDFShade* shade = GetShade();
    if (!shade)
        return false;
    std::vector<PDFColorStop> table(static_cast<size_t>(stopCount_));
    for (int i = 0; i < stopCount_; ++i) {
        PDFColorStop& row = table[static_cast<size_t>(i)];
        row[0] = stops_[static_cast<size_t>(i)].position;
        std::copy(stops_[static_cast<size_t>(i)].values, stops_[static_cast<size_t>(i)].values + 32,
                  row + 1);
    }
    const bool written = shade->setColorRamp(stopCount_, table.data());
    if (written)
        RedrawSelection(box_, {.store = true});
    return written;
}
