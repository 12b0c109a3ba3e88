// ColorantMap: the colorants of a document that a colour table redirects. Each entry maps one
// source ink (by name) onto a target ink ("None" removes the colorant), optionally onto a second
// target, with a tint curve for each target. A plain value: copies are deep.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SColor;

class ColorantMapEntry {
public:
    // Copies the inks (target2 may be null); factors are clamped to 0..1; curve[i] = i x factor
    // rounded half up.
    ColorantMapEntry(const SColor& source, const SColor& target, double factor,
                     const SColor* target2, double factor2);
    ColorantMapEntry(const ColorantMapEntry& other);
    ColorantMapEntry& operator=(const ColorantMapEntry&) = delete;
    ~ColorantMapEntry();

    // An identity entry only renames: no second target, factor exactly 1.
    bool isLinear() const { return identity; }

    std::unique_ptr<SColor> source;
    std::unique_ptr<SColor> target;
    std::unique_ptr<SColor> target2;
    std::array<uint8_t, 256> curve{};
    std::array<uint8_t, 256> curve2{};
    bool identity = false;
};

class ColorantMap {
public:
    // A capacity that is not positive becomes 5; the list doubles it when full.
    explicit ColorantMap(int capacity = 5);
    ColorantMap(const ColorantMap& other);
    ColorantMap& operator=(const ColorantMap& other);
    ~ColorantMap();

    void clear();
    // Appends the entry (or a copy); the list owns what it appends.
    void add(std::unique_ptr<ColorantMapEntry> entry);
    void add(const ColorantMapEntry& entry);
    // The first entry whose source ink has exactly that name; null for none (or a null name).
    const ColorantMapEntry* find(const char* name) const;
    // Cyan, Magenta, Yellow and Black all map onto "None" without a second target.
    bool dropsAllProcess() const;

    int count() const { return static_cast<int>(entries_.size()); }
    int capacity() const { return capacity_; }
    const ColorantMapEntry& at(int i) const { return *entries_[static_cast<size_t>(i)]; }

private:
    int capacity_;
    std::vector<std::unique_ptr<ColorantMapEntry>> entries_;
};
