// Rectangle and matrix conversions the tool views share: a corner and a signed size to an
// x0 y0 x1 y1 rectangle, and a matrix of doubles to the host's fixed-point matrix.
#pragma once

#include "fpsdk/as_types.h"

// rect = x0 y0 x1 y1 with x0 <= x1 and y0 <= y1 for a corner (x, y) and a size that may be
// negative; returns rect.
double* RectFromSize(double rect[4], double x, double y, double width, double height);

// Each of a b c d e f by DoubleToFixed (half away from zero, clamped to +-32767).
void MatrixToFixed(ASFixedMatrix& fixedMatrix, const double matrix[6]);
