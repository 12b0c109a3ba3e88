/*
 * Looks up, interpolates and edits a list of colour stops kept in ascending position order. The
 * lookups count on that order; SetStopColor keeps it by where it inserts, and MoveStop by staying
 * between the neighbours. An index from FindStopAt can go straight to MoveStop or DeleteStop,
 * which refuse its -1.
 */
#include "toolui/shade_stops.h"

#include <algorithm>
#include <cmath>

namespace {

// Comparisons of positions forgive the rounding of pixel positions to fractions.
constexpr double kShadePositionSlack = 1e-9;

} // namespace

std::vector<double> ShadeStopModel::GetStopColor(double position) const {
    if (stops_.empty())
        return {};
    if (position <= stops_.front().position)
        return stops_.front().values;
    if (position >= stops_.back().position)
        return stops_.back().values;
    for (size_t i = 1; i < stops_.size(); ++i) {
        const ShadeStop& a = stops_[i - 1];
        const ShadeStop& b = stops_[i];
        if (position > b.position)
            continue;
        const double span = b.position - a.position;
        const double t = span > 0 ? (position - a.position) / span : 0;
        // A stop with fewer values counts as zero in the missing ones. At 0.3 between stops at 0.2
        // and 0.6, t is 0.25, so 0.4 and 0.8 blend to 0.5.
        std::vector<double> out(std::max(a.values.size(), b.values.size()), 0.0);
        for (size_t k = 0; k < out.size(); ++k) {
            const double va = k < a.values.size() ? a.values[k] : 0;
            const double vb = k < b.values.size() ? b.values[k] : 0;
            out[k] = va + (vb - va) * t;
        }
        return out;
    }
    return stops_.back().values;
}

void ShadeStopModel::SetStopColor(double position, const std::vector<double>& values) {
    // A stop matched within the slack keeps its own position and takes only the values.
    auto at = std::find_if(stops_.begin(), stops_.end(), [&](const ShadeStop& s) {
        return std::fabs(s.position - position) <= kShadePositionSlack;
    });
    if (at != stops_.end()) {
        at->values = values;
        return;
    }
    auto after = std::find_if(stops_.begin(), stops_.end(),
                              [&](const ShadeStop& s) { return s.position > position; });
    stops_.insert(after, ShadeStop{position, values});
}

int ShadeStopModel::FindStopAt(double position) const {
    if (stops_.size() < 2)
        return -1;
    // std::clamp needs a lower bound not above the upper, which the ascending order gives.
    position = std::clamp(position, stops_.front().position, stops_.back().position);
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < stops_.size(); ++i) {
        const double d = std::fabs(stops_[i].position - position);
        if (d > kStopReach + kShadePositionSlack)
            continue;
        // Strictly nearer only: on a tie the lower stop stays.
        if (best < 0 || d < bestDistance - kShadePositionSlack) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool ShadeStopModel::MoveStop(int index, double position) {
    if (index <= 0 || index >= stopCount() - 1)
        return false;
    const double low = stops_[index - 1].position;
    const double high = stops_[index + 1].position;
    // Between 0.50 and 0.53 the clamp bounds would cross (0.52 above 0.51), so the stop goes to
    // 0.515; between 0.50 and 0.60 it may lie from 0.52 to 0.58.
    if (high - low < 2 * kStopReach)
        position = (low + high) / 2;
    else
        position = std::clamp(position, low + kStopReach, high - kStopReach);
    stops_[index].position = position;
    return true;
}

bool ShadeStopModel::DeleteStop(int index) {
    if (index <= 0 || index >= stopCount() - 1)
        return false;
    // Later stops move down one index, so an index taken before may now name another stop.
    stops_.erase(stops_.begin() + index);
    return true;
}
