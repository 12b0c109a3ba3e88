/*
 * Keeps the names and colours of the papers and moves them to and from key-value text. A new table
 * starts with the built-in entries, and reading lays the stored values over whatever the table
 * holds, so absent keys change nothing. Writing leaves out empty names and built-in colours. Entry
 * 0 is neither read nor written. Colours are held as integers in 1/10000 and become fractions only
 * in GetColour and SetColour.
 */
#include "tools/document_assembly/da_paper_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/config_file.h"
#include "base/file_path.h"
#include "base/text_convert.h"

namespace {

struct DAPaperDefault {
    const wchar_t* name;
    // Red, green and blue in 1/10000, so 7500 stands for 0.75.
    int16_t rgb[3];
};

const DAPaperDefault kDAPaperDefaults[DAPaperTable::kCount] = {
    {L"Standard", {10000, 10000, 10000}},
    {L"matt coated", {10000, 10000, 10000}},
    {L"glossy coated", {10000, 10000, 10000}},
    {L"uncoated", {10000, 10000, 10000}},
    {L"Red", {7500, 0, 0}},
    {L"Blue", {0, 0, 7500}},
    {L"Green", {0, 7500, 0}},
    {L"Yellow", {10000, 10000, 2500}},
    {L"Custom", {10000, 10000, 10000}},
    {L"Custom", {10000, 10000, 10000}},
    {L"Insert", {10000, 10000, 0}},
    {L"Insert", {10000, 10000, 0}},
};

// The key of entry i: the suffix is the index plus 1, so entry 0 has no key.
std::string daPaperKey(const char* stem, int index) {
    return std::string(stem) + "_" + std::to_string(index + 1);
}

// One "%hd" of a value: the number at p, the place behind it in end; false where none is.
bool daScanShort(const char* p, const char** end, int16_t* out) {
    char* stop = nullptr;
    errno = 0;
    // strtol skips leading white space, so the blanks between the numbers of a value need no
    // handling of their own.
    const long v = std::strtol(p, &stop, 10);
    if (stop == p)
        return false;
    *end = stop;
    // A value beyond 16 bits is cut as the stored width would.
    *out = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    return true;
}

} // namespace

DAPaperTable::DAPaperTable() {
    for (int i = 0; i < kCount; ++i) {
        names_[i] = kDAPaperDefaults[i].name;
        std::memcpy(colours_[i], kDAPaperDefaults[i].rgb, sizeof colours_[i]);
    }
}

void DAPaperTable::Assign(const DAPaperTable& other) {
    for (int i = 0; i < kCount; ++i) {
        if (names_[i] != other.names_[i])
            names_[i] = other.names_[i];
        std::memcpy(colours_[i], other.colours_[i], sizeof colours_[i]);
    }
}

bool DAPaperTable::SameNames(const DAPaperTable& other) const {
    for (int i = 0; i < kCount; ++i)
        if (names_[i] != other.names_[i])
            return false;
    return true;
}

bool DAPaperTable::SameColours(const DAPaperTable& other) const {
    return std::memcmp(colours_, other.colours_, sizeof colours_) == 0;
}

void DAPaperTable::GetColour(int index, double rgb[3]) const {
    const int16_t* c = GetRaw(index);
    for (int k = 0; k < 3; ++k)
        rgb[k] = c[k] / 10000.0;
}

void DAPaperTable::SetColour(int index, double red, double green, double blue) {
    const double v[3] = {red, green, blue};
    int16_t* c = colours_[Valid(index)];
    for (int k = 0; k < 3; ++k) {
        // Cut to the stored width before the integer part is taken.
        const double t = v[k] * 10000.0 + 0.5;
        // The half added above rounds positive values to the nearest step: 0.66667 gives 6667.2
        // and is stored as 6667. The limits are tested on the double because converting one that
        // does not fit the integer type is undefined. They are those of the type, not of the
        // colour range: 2.0 is kept as 20000.
        c[k] = static_cast<int16_t>(t <= -32768.0  ? -32768
                                    : t >= 32767.0 ? 32767
                                                   : static_cast<int>(t));
    }
}

bool DAPaperTable::IsDefaultColour(int index) const {
    const int i = Valid(index);
    return std::memcmp(colours_[i], kDAPaperDefaults[i].rgb, sizeof colours_[i]) == 0;
}

bool DAPaperTable::ReadFile(const FilePath& path) {
    if (path.empty() || !path.exists())
        return false;
    ConfigFile text;
    if (text.Read(path.osPath().c_str()) != ConfigFile::kOk)
        return false;
    return ReadSettings(text);
}

bool DAPaperTable::ReadSettings(const ConfigFile& text) {
    int32_t version = 0;
    // Only the presence of the version counts; its value is not looked at.
    if (text.GetLong("PaperVersion", version) != ConfigFile::kOk)
        return false;
    // Index 1 to 11, which gives the key suffixes 2 to 12.
    for (int i = 1; i < kCount; ++i) {
        const char* value = nullptr;
        if (text.GetString(daPaperKey("PaperQuality", i).c_str(), &value) == ConfigFile::kOk)
            names_[i] = utf8ToWide(value ? value : "");
    }
    for (int i = 1; i < kCount; ++i) {
        const char* value = nullptr;
        if (text.GetString(daPaperKey("PaperRGB", i).c_str(), &value) != ConfigFile::kOk || !value)
            continue;
        // Values the scan does not reach keep what they were.
        const char* p = value;
        // p serves as start and end, so each scan continues behind the number before it. "7500 0"
        // sets red and green and leaves blue alone.
        for (int k = 0; k < 3; ++k)
            if (!daScanShort(p, &p, &colours_[i][k]))
                break;
    }
    return true;
}

bool DAPaperTable::WriteFile(const FilePath& path) const {
    if (path.empty())
        return false;
    ConfigFile text;
    WriteSettings(text);
    return text.Write(path.osPath().c_str()) == ConfigFile::kOk;
}

void DAPaperTable::WriteSettings(ConfigFile& text) const {
    text.SetLong("PaperVersion", 1);
    for (int i = 1; i < kCount; ++i) {
        const std::string key = daPaperKey("PaperQuality", i);
        // Removing the key matters when the text already holds one from earlier: the old name
        // would otherwise stay in it.
        if (names_[i].empty())
            text.Remove(key.c_str());
        else
            text.SetString(key.c_str(), wideToUtf8(names_[i]).c_str());
    }
    for (int i = 1; i < kCount; ++i) {
        const std::string key = daPaperKey("PaperRGB", i);
        if (IsDefaultColour(i)) {
            text.Remove(key.c_str());
            continue;
        }
        // Enough for three numbers of up to six characters, two blanks and the terminator, 21 in
        // all.
        char value[32];
        std::snprintf(value, sizeof value, "%hd %hd %hd", colours_[i][0], colours_[i][1],
                      colours_[i][2]);
        text.SetString(key.c_str(), value);
    }
}
