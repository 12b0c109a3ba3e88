// Relations between tangent triples at a meeting point: a unit direction and a signed radius
// (0 for a straight segment), as tangentsAt delivers them. Angles are atan2(-dy, dx) in
// [0, 2 pi).
#pragma once

struct Tangent {
    double dx, dy, r;
    Tangent operator-() const { return {-dx, -dy, -r}; }
};

// The angles differ by at most maxAngle and the radii have the same sign.
bool tangentsAlign(const Tangent& d1, const Tangent& d2, double maxAngle);
// -2 straight back, 2 straight on, -1 d2 turns left of d1 (y up), 1 right.
int turnRelation(const Tangent& d1, const Tangent& d2, double dirTol, double radiusTol);
// The direction lies in the sector from angle(sectorStart) (inclusive) increasing to
// angle(sectorEnd) (exclusive).
bool sectorContains(const Tangent& sectorEnd, const Tangent& sectorStart, const Tangent& direction,
                    double angleTol);
// Which side of a contour's corner (arriving along in, leaving along out) another leg at the
// point lies on, the leg given by the direction arriving along it: 2 it runs along the
// contour's incoming leg, -2 along its outgoing leg, 1 it lies in the sector from out
// (inclusive) turning with growing angle to the reversed in (exclusive), -1 outside it.
int arrivalSide(const Tangent& in, const Tangent& out, const Tangent& arriving);
// How contour 2 meets contour 1 at a point: 1 crossing, 2 touch, 3 one runs back along the
// other, 4 both directions agree, 5 one of them agrees.
int contactKind(const Tangent& in1, const Tangent& out1, const Tangent& in2, const Tangent& out2,
                double dirTol);
// Order of two contours B and C that meet contour A at one point (true: B goes first).
bool orderThreeWay(const Tangent& aIn, const Tangent& aOut, const Tangent& bIn, const Tangent& bOut,
                   const Tangent& cIn, const Tangent& cOut);
// a and b agree: directions within t, radii within 0.01 (all strict).
bool tangentsApprox(const Tangent& a, const Tangent& b, double t);
