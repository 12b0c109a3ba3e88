// The process plates (Cyan, Magenta, Yellow, Black) a painted colour puts ink on, as the ink
// lists count them: the spot tool's used inks, the separations' inks, the preflight report's and
// the colour management tool's plates. One rule for every content walker that keeps such a list.
#pragma once

#include <cstdint>

#include "fpsdk/calls.h"

class PDFCSpace;

// The press colours are printed on: a CMYK conversion of the colours a press converts (RGB of
// any kind, Lab), which the colour layer supplies through its colour module and profiles.
class PressConversion {
public:
    virtual ~PressConversion() = default;
    // values: the colour's components as numbers of the space (0..1; Lab L* 0..100, a*, b*);
    // cmyk: the press's components, 0..1. False when the space cannot be converted.
    virtual bool pressCMYK(PDFCSpace& space, const double* values, double cmyk[4]) = 0;
};

// Cyan, Magenta, Yellow and Black, in that order.
struct InkedPlates {
    bool plate[4] = {false, false, false, false};

    void add(const InkedPlates& other);
    bool all() const { return plate[0] && plate[1] && plate[2] && plate[3]; }
};

// What a caller counts as ink: a component above noInk inks its plate (a process component, or
// one of the press's CMYK, which counts from half an 8-bit level on whatever noInk), and a grey
// at or above white is paper (no ink).
struct PlateTints {
    double noInk = 0;
    double white = 1;
};

// The plates of one colour of a space other than Separation and DeviceN (those name their
// colorants, which their walkers read): values are its components as numbers of the space
// (null: any colour of the space, as an image paints); inked, where given, says per component
// whether it puts ink down (an image's samples). press may be null.
// - DeviceCMYK and four-component ICC-based colours: the components that ink.
// - Greys (DeviceGray, CalGray and one-component ICC-based spaces): Black unless paper. A grey
//   goes onto the black plate as Separate puts it.
// - DeviceRGB, CalRGB, three-component ICC-based and Lab colours: the plates the press's CMYK of
//   the colour inks. Without a press or values every plate; a DeviceRGB grey without a press
//   Black unless paper.
// - Indexed: the base colour of the index, or of every entry of the table without values.
// - Patterns and the rest: none (their walkers read the pattern's or shading's colours).
InkedPlates processPlatesOf(PDFCSpace& space, const double* values, const bool* inked,
                            const PlateTints& tints, PressConversion* press);

// The same for 16.16 components, as the content interpreter holds them.
InkedPlates processPlatesOfFixed(PDFCSpace& space, const ASFixed* values, const PlateTints& tints,
                                 PressConversion* press);

// The plates a shading paints: its colours sampled over the domain of its function (seventeen
// steps of each input, both ends included); without a function that reads, every plate its
// space can ink (Separation and DeviceN: none here).
InkedPlates shadingPlatesOf(CosObj shading, const PlateTints& tints, PressConversion* press);
