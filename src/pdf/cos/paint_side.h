// PaintSide: which of a path's two paints a graphics-state query or a path's outline is about.
#pragma once

enum class PaintSide { Stroke, Fill };

// Both paints of a painting: which of them a step is about.
struct PaintSides {
    bool fill = false;
    bool stroke = false;
};

// For callers that carry the side as a stroke flag of their own (a layer's isStroke()).
inline PaintSide paintSideOf(bool stroke) {
    return stroke ? PaintSide::Stroke : PaintSide::Fill;
}

// A paint's overprint as an ExtGState's op or OP states it.
enum class Overprint : bool { Off, On };
