// The view's camera: an orbit round a target point, with dolly and pan, and the matrices the
// renderer draws with. Lengths are inches, angles radians.
#pragma once

#include <array>

namespace Folioprep3D {

using Mat4 = std::array<float, 16>; // column-major, as OpenGL takes it

struct Camera {
    double target[3] = {0, 0, 0};
    double distance = 10.0;
    double yaw = 0.0;   // about the sheet's normal
    double pitch = 0.0; // 0 looks straight down on the sheet
    double fieldOfView = 0.5235987755982988; // vertical, 30 degrees

    // The camera that shows a sheet of this size whole, from straight above, in a view of
    // this aspect (width / height).
    static Camera framing(double sheetWidth, double sheetHeight, double thickness, double aspect);
    static Camera between(const Camera& a, const Camera& b, double t);

    void eye(double out[3]) const;
    Mat4 viewProjection(double aspect) const;
    // World position seen at view pixel (px, py) (top-left origin) on the plane z = height.
    bool pickOnPlane(double px, double py, int width, int height, double planeZ,
                     double out[3]) const;

    void orbit(double dxPixels, double dyPixels, int viewHeight);
    void dolly(double dyPixels);
    void pan(double dxPixels, double dyPixels, int viewHeight);
    bool sameAs(const Camera& other) const;
};

} // namespace Folioprep3D
