#include "pdf/doc/version_options.h"

VersionOptions::VersionOptions(uint8_t mode, int8_t overprint, double limit, int8_t option4,
                               int8_t option5, int8_t option6, uint8_t option8)
    : mode(mode), overprint(overprint), limit(storedLimit(limit)), option4(option4),
      option5(option5), option6(option6), option8(option8) {}

VersionOptions::VersionOptions(int modeFlag, int8_t overprint, double limit)
    : mode(modeFlag != 0 ? 1 : 0), overprint(overprint), limit(storedLimit(limit)) {}

int16_t VersionOptions::storedLimit(double limit) {
    // The field is 16 bits wide; a value outside it would make the conversion undefined.
    const double stored = limit * 10000.0 + 0.5;
    if (!(stored > -32768.0))
        return stored != stored ? 0 : -32768;
    return stored >= 32767.0 ? 32767 : static_cast<int16_t>(stored);
}

VersionOptions& VersionOptions::operator=(const VersionOptions& other) {
    assign(other);
    return *this;
}

uint8_t VersionOptions::assign(const VersionOptions& other) {
    mode = other.mode;
    overprint = other.overprint;
    limit = other.limit;
    option4 = other.option4;
    option5 = other.option5;
    option6 = other.option6;
    option7 = other.option7;
    option8 = other.option8;
    return option8;
}

bool VersionOptions::operator==(const VersionOptions& other) const {
    return mode == other.mode && overprint == other.overprint && limit == other.limit &&
           option4 == other.option4 && option5 == other.option5 && option6 == other.option6 &&
           option7 == other.option7 && option8 == other.option8;
}
