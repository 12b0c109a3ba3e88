#include "view/view_rects.h"

#include "base/fixed_point.h"

double* RectFromSize(double rect[4], double x, double y, double width, double height) {
    rect[0] = width >= 0 ? x : x + width;
    rect[2] = width >= 0 ? x + width : x;
    rect[1] = height >= 0 ? y : y + height;
    rect[3] = height >= 0 ? y + height : y;
    return rect;
}

void MatrixToFixed(ASFixedMatrix& fixedMatrix, const double matrix[6]) {
    int32_t f[6];
    MakeFixedMatrix(f, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    fixedMatrix = {f[0], f[1], f[2], f[3], f[4], f[5]};
}
