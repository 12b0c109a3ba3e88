// The element sequences of the linear symbologies: bars and spaces in modules, as the
// generators draw them. The tables are those of the published symbology standards.
#pragma once

#include <string>
#include <vector>

class BarcodeData;

struct BarcodeElementRun {
    enum Kind { kData = 0, kGuard = 1, kAddOn = 2 };
    std::vector<double> widths; // modules, bars and spaces alternating
    bool firstIsBar = true;
    Kind kind = kData;
    // Two-track pharmacode: 0 lower half, 1 upper half, 2 full height; -1 for other codes.
    int track = -1;
};

// The runs of a linear symbol from its left edge; a space run stands for every gap (the add-on
// distance included). text: the text to draw, the data's content when null. False when a
// character has no pattern or an add-on has a length other than 2 or 5.
bool BuildLinearElements(const BarcodeData& data, const char* text,
                         std::vector<BarcodeElementRun>& runs);

// The Code 128 symbol values (start, data, code changes, check) of a text; a control byte is
// FNC1.
std::vector<int> Code128Values(const std::string& text);
// Six element widths of a Code 128 value (seven for the stop, 106).
const char* Code128Pattern(int value);

// Flattens runs into alternating bar/space widths starting with a bar.
std::vector<double> FlattenElements(const std::vector<BarcodeElementRun>& runs);
