// What the page may make of a layer the parser hands it: split it when too complex, merge it
// into an earlier layer of its colour, drop it when it lies outside the media box.
#pragma once

struct LayerParts {
    bool split = false;
    bool merge = false;
};

// Whether a layer wholly outside the media box is dropped.
enum class PageBoxTest : bool { Off, On };
