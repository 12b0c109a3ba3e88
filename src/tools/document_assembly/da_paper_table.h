// The twelve paper qualities of the document assembly tool: a name and a display colour each,
// referred to everywhere by index 0 to 11 (0 is the default paper). Stored in "Papers.ini" and
// in every montage text under the keys "PaperVersion", "PaperQuality_%d" and "PaperRGB_%d".
#pragma once

#include <cstdint>
#include <string>

class ConfigFile;
class FilePath;

class DAPaperTable {
public:
    static constexpr int kCount = 12;

    // The built-in names and colours.
    DAPaperTable();
    DAPaperTable(const DAPaperTable&) = default;
    DAPaperTable& operator=(const DAPaperTable&) = default;

    // Copies the other table: names only where they differ, all colours.
    void Assign(const DAPaperTable& other);
    bool Equals(const DAPaperTable& other) const { return SameNames(other) && SameColours(other); }
    bool SameNames(const DAPaperTable& other) const;
    bool SameColours(const DAPaperTable& other) const;

    // An index outside 0 to 11 (a stored or hand-edited value) reads as the default paper.
    static int Valid(int index) { return index >= 0 && index < kCount ? index : 0; }

    const std::wstring& GetName(int index) const { return names_[Valid(index)]; }
    void SetName(int index, const std::wstring& name) { names_[Valid(index)] = name; }
    // Each component 0.0 to 1.0.
    void GetColour(int index, double rgb[3]) const;
    void SetColour(int index, double red, double green, double blue);
    // Components in 1/10000.
    const int16_t* GetRaw(int index) const { return colours_[Valid(index)]; }
    bool IsDefaultColour(int index) const;

    // False when the file is missing, unreadable or holds no "PaperVersion".
    bool ReadFile(const FilePath& path);
    // Whether "PaperVersion" was present; nothing changes without it.
    bool ReadSettings(const ConfigFile& text);
    bool WriteFile(const FilePath& path) const;
    void WriteSettings(ConfigFile& text) const;

private:
    std::wstring names_[kCount];
    int16_t colours_[kCount][3];
};
