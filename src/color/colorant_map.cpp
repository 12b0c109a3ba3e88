#include "color/colorant_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/s_color.h"

namespace {

void fillCurve(std::array<uint8_t, 256>& curve, double factor) {
    for (int i = 0; i < 256; ++i)
        curve[static_cast<size_t>(i)] = static_cast<uint8_t>(std::floor(i * factor + 0.5));
}

} // namespace

ColorantMapEntry::ColorantMapEntry(const SColor& s, const SColor& t, double factor,
                                   const SColor* t2, double factor2)
    : source(std::make_unique<SColor>(s, true)), target(std::make_unique<SColor>(t, true)),
      target2(t2 ? std::make_unique<SColor>(*t2, true) : nullptr) {
    const double f = std::clamp(factor, 0.0, 1.0);
    const double f2 = std::clamp(factor2, 0.0, 1.0);
    fillCurve(curve, f);
    fillCurve(curve2, f2);
    identity = !t2 && f == 1.0;
}

ColorantMapEntry::ColorantMapEntry(const ColorantMapEntry& o)
    : source(o.source ? std::make_unique<SColor>(*o.source, true) : nullptr),
      target(o.target ? std::make_unique<SColor>(*o.target, true) : nullptr),
      target2(o.target2 ? std::make_unique<SColor>(*o.target2, true) : nullptr), curve(o.curve),
      curve2(o.curve2), identity(o.identity) {}

ColorantMapEntry::~ColorantMapEntry() = default;

ColorantMap::ColorantMap(int capacity) : capacity_(capacity > 0 ? capacity : 5) {
    entries_.reserve(static_cast<size_t>(capacity_));
}

ColorantMap::ColorantMap(const ColorantMap& other) : capacity_(other.capacity_) {
    entries_.reserve(static_cast<size_t>(capacity_));
    for (const auto& e : other.entries_)
        entries_.push_back(std::make_unique<ColorantMapEntry>(*e));
}

ColorantMap& ColorantMap::operator=(const ColorantMap& other) {
    if (this != &other) {
        ColorantMap copy(other);
        capacity_ = copy.capacity_;
        entries_ = std::move(copy.entries_);
    }
    return *this;
}

ColorantMap::~ColorantMap() = default;

void ColorantMap::clear() {
    entries_.clear();
}

void ColorantMap::add(std::unique_ptr<ColorantMapEntry> entry) {
    if (!entry)
        return;
    if (count() >= capacity_) {
        capacity_ *= 2;
        entries_.reserve(static_cast<size_t>(capacity_));
    }
    entries_.push_back(std::move(entry));
}

void ColorantMap::add(const ColorantMapEntry& entry) {
    add(std::make_unique<ColorantMapEntry>(entry));
}

const ColorantMapEntry* ColorantMap::find(const char* name) const {
    if (!name)
        return nullptr;
    for (const auto& e : entries_) {
        const char* n = e->source ? e->source->getName() : nullptr;
        if (n && std::strcmp(n, name) == 0)
            return e.get();
    }
    return nullptr;
}

bool ColorantMap::dropsAllProcess() const {
    if (count() < 4)
        return false;
    for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
        const ColorantMapEntry* e = find(ink);
        const char* t = e && e->target ? e->target->getName() : nullptr;
        if (!e || e->target2 || !t || std::strcmp(t, "None") != 0)
            return false;
    }
    return true;
}
