// Rectangle and matrix arithmetic of the layout transforms, in PDF points, and the default
// names of sheets and signatures. A rectangle is llx, lly, urx, ury; a matrix a b c d e f maps
// (x, y) to (a·x + c·y + e, b·x + d·y + f).
#pragma once

#include <string>

// Whether a mapped rectangle keeps its corners where they land, or is normalised (its lower
// left corner first).
enum class RectOrder { AsMapped, Normalised };

// r becomes the image of its two stored corners under m.
void _transRect(double r[4], const double m[6], RectOrder order);
// o = the intersection of a and b (written also when empty); true when it is not empty.
bool intersectRect(double o[4], const double a[4], const double b[4]);
// box grows to hold r as well (the union of the two).
void uniteRect(double box[4], const double r[4]);
// The same over a run of rectangles: while empty is true, r sets box and empty turns false.
void uniteRect(double box[4], const double r[4], bool& empty);
// prefix and index + 1, zero-padded to the larger of 3 and the digits of count.
std::wstring makeIndexedName(const wchar_t* prefix, int index, int count);
std::wstring makeSheetName(int index, int count);
std::wstring makeSignatureName(int index, int count);
