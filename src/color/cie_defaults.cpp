/*
 * Fills caller-owned parameter records in place with neutral defaults and hands back the same
 * pointer. The three fillers share one helper for the white and black points.
 */
#include "color/cie_defaults.h"

namespace {

void setD50(double* white, double* black) {
    white[0] = 0.9642;
    white[1] = 1.0;
    white[2] = 0.8249;
    black[0] = black[1] = black[2] = 0.0;
}

} // namespace

CalGrayParams* initCalGrayParams(CalGrayParams* record) {
    setD50(record->white, record->black);
    record->gamma = 1.0;
    return record;
}

CalRGBParams* initCalRGBParams(CalRGBParams* record) {
    setD50(record->white, record->black);
    for (double& g : record->gamma)
        g = 1.0;
    // k = 0, 4 and 8 are the diagonal of the 3x3 matrix, so this is the identity.
    for (int k = 0; k < 9; ++k)
        record->matrix[k] = (k % 4 == 0) ? 1.0 : 0.0;
    return record;
}

LabParams* initLabParams(LabParams* record) {
    setD50(record->white, record->black);
    record->range[0] = record->range[2] = -100.0;
    record->range[1] = record->range[3] = 100.0;
    record->lightness[0] = 0.0;
    record->lightness[1] = 100.0;
    return record;
}
