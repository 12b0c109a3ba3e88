// The page distribution types (the binding), by the codes that job tickets, the imposition
// records and the engine's tables use. A record may carry another code (a damaged or newer
// ticket); the engine treats it as its tables say.
#pragma once

#include <cstdint>

namespace PageDistribution {

enum Type : int32_t {
    kNone = 0, // none given: the record's default
    kConsecutive = 1,
    kPerfectBound = 2,
    kSaddleStitched = 3,
    kCutAndStackPerSheet = 4, // one job per sheet
    kCutAndStackPiled = 5,
    kPerfectBoundSecond = 6,
    kSaddleStitchedSecond = 7,
    kManual = 8,
};

} // namespace PageDistribution
