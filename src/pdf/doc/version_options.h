// VersionOptions: the options that the versioning tool's settings hand to the version-building
// and comparison runs, copied into each run and compared to see whether the settings changed.
#pragma once

#include <cstdint>

class VersionOptions {
public:
    // limit: a fraction, stored times 10000 rounded (1.0 is 10000); option 7 starts at 1.
    VersionOptions(uint8_t mode, int8_t overprint, double limit, int8_t option4, int8_t option5,
                   int8_t option6, uint8_t option8);
    // mode 1 when modeFlag is non-zero, else 0; options 4, 5, 6 and 8 off.
    VersionOptions(int modeFlag, int8_t overprint, double limit);
    VersionOptions(const VersionOptions&) = default;

    VersionOptions& operator=(const VersionOptions& other);
    // Copies every field and answers the copied option 8.
    uint8_t assign(const VersionOptions& other);
    bool operator==(const VersionOptions& other) const;
    bool operator!=(const VersionOptions& other) const { return !(*this == other); }

    // The overprint limit as a fraction.
    double limitFraction() const { return limit / 10000.0; }
    static int16_t storedLimit(double limit);

    uint8_t mode = 0;
    int8_t overprint = 0;
    int16_t limit = 0;
    int8_t option4 = 0;
    int8_t option5 = 0;
    int8_t option6 = 0;
    int8_t option7 = 1;
    uint8_t option8 = 0;
};
