// PaintSide: which of a path's two paints a graphics-state query is about.
#pragma once

enum class PaintSide { Stroke, Fill };
