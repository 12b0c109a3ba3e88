// Parameter records of the CIE-based colour spaces, as the colour handle and the generated
// profiles take them; the defaults are filled before a dictionary's own values replace them.
// The white point defaults to D50.
#pragma once

struct CalGrayParams {
    double white[3];
    double black[3];
    double gamma;
};

struct CalRGBParams {
    double white[3];
    double black[3];
    double gamma[3];
    double matrix[9]; // X, Y, Z of red, of green, of blue: the order of the PDF Matrix entry
};

struct LabParams {
    double white[3];
    double black[3];
    double range[4];     // a* min, a* max, b* min, b* max
    double lightness[2] = {0, 100}; // L* min, L* max
};

CalGrayParams* initCalGrayParams(CalGrayParams* record);
CalRGBParams* initCalRGBParams(CalRGBParams* record);
LabParams* initLabParams(LabParams* record);
