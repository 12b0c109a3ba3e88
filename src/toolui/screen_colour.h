// The colour models' colours as the windows draw them.
#pragma once

#include <wx/colour.h>

#include <algorithm>

#include "color/s_color.h"

// An RGB triple (each channel 0 to 1, values outside held to that range) as an opaque window
// colour, each channel's 255 parts cut to a whole.
inline wxColour ScreenRgb(const double rgb[3]) {
    auto channel = [](double v) {
        return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255);
    };
    return wxColour(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// A colour model's colour on screen; a colour without RGB values shows every channel at
// `unknown`.
inline wxColour ScreenRgbOf(const SColor& colour, double unknown) {
    double rgb[3] = {unknown, unknown, unknown};
    colour.getRGB(rgb);
    return ScreenRgb(rgb);
}
