// Default parameter records of the CIE-based colour spaces, filled before a dictionary's own
// values replace them. The white point defaults to D50.
#pragma once

struct CalGrayParams {
    double whitePoint[3];
    double blackPoint[3];
    double gamma;
};

struct CalRGBParams {
    double whitePoint[3];
    double blackPoint[3];
    double gamma[3];
    double matrix[9]; // in the order of the PDF Matrix entry
};

struct LabParams {
    double whitePoint[3];
    double blackPoint[3];
    double range[4]; // a* min, a* max, b* min, b* max
    double lightness[2];
};

CalGrayParams* initCalGrayParams(CalGrayParams* record);
CalRGBParams* initCalRGBParams(CalRGBParams* record);
LabParams* initLabParams(LabParams* record);
