#include "render3d/camera.h"

#include <algorithm>
#include <cmath>

namespace Folioprep3D {

namespace {

constexpr double kPi = 3.14159265358979323846;

void cameraBasis(const Camera& c, double right[3], double up[3], double back[3])
{
    // back points from the target to the eye; pitch tilts it from the normal towards -y.
    const double sp = std::sin(c.pitch), cp = std::cos(c.pitch);
    const double sy = std::sin(c.yaw), cy = std::cos(c.yaw);
    back[0] = sp * sy;
    back[1] = -sp * cy;
    back[2] = cp;
    right[0] = cy;
    right[1] = sy;
    right[2] = 0;
    up[0] = back[1] * right[2] - back[2] * right[1];
    up[1] = back[2] * right[0] - back[0] * right[2];
    up[2] = back[0] * right[1] - back[1] * right[0];
}

} // namespace

Camera Camera::framing(double sheetWidth, double sheetHeight, double thickness, double aspect)
{
    Camera c;
    const double t = std::tan(c.fieldOfView / 2);
    const double halfW = std::max(sheetWidth, 1e-3) / 2, halfH = std::max(sheetHeight, 1e-3) / 2;
    const double fit = std::max(halfH / t, halfW / (t * std::max(aspect, 1e-3)));
    c.target[2] = thickness / 2;
    c.distance = fit * 1.1;
    return c;
}

Camera Camera::between(const Camera& a, const Camera& b, double t)
{
    Camera c = a;
    for (int i = 0; i < 3; ++i)
        c.target[i] = a.target[i] + (b.target[i] - a.target[i]) * t;
    c.distance = a.distance * std::pow(b.distance / a.distance, t);
    double dyaw = std::remainder(b.yaw - a.yaw, 2 * kPi);
    c.yaw = a.yaw + dyaw * t;
    c.pitch = a.pitch + (b.pitch - a.pitch) * t;
    return c;
}

void Camera::eye(double out[3]) const
{
    double right[3], up[3], back[3];
    cameraBasis(*this, right, up, back);
    for (int i = 0; i < 3; ++i)
        out[i] = target[i] + back[i] * distance;
}

Mat4 Camera::viewProjection(double aspect) const
{
    double right[3], up[3], back[3], e[3];
    cameraBasis(*this, right, up, back);
    eye(e);
    const double nearZ = distance / 100, farZ = distance * 10 + 10;
    const double f = 1.0 / std::tan(fieldOfView / 2);
    double view[16] = {}; // column-major
    for (int i = 0; i < 3; ++i) {
        view[i * 4 + 0] = right[i];
        view[i * 4 + 1] = up[i];
        view[i * 4 + 2] = back[i];
    }
    view[12] = -(right[0] * e[0] + right[1] * e[1] + right[2] * e[2]);
    view[13] = -(up[0] * e[0] + up[1] * e[1] + up[2] * e[2]);
    view[14] = -(back[0] * e[0] + back[1] * e[1] + back[2] * e[2]);
    view[15] = 1;
    double proj[16] = {};
    proj[0] = f / aspect;
    proj[5] = f;
    proj[10] = (farZ + nearZ) / (nearZ - farZ);
    proj[11] = -1;
    proj[14] = 2 * farZ * nearZ / (nearZ - farZ);
    Mat4 out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += proj[k * 4 + row] * view[col * 4 + k];
            out[col * 4 + row] = static_cast<float>(s);
        }
    return out;
}

bool Camera::pickOnPlane(double px, double py, int width, int height, double planeZ,
                         double out[3]) const
{
    if (width < 1 || height < 1)
        return false;
    double right[3], up[3], back[3], e[3];
    cameraBasis(*this, right, up, back);
    eye(e);
    const double t = std::tan(fieldOfView / 2);
    const double aspect = static_cast<double>(width) / height;
    const double nx = (2 * (px + 0.5) / width - 1) * t * aspect;
    const double ny = (1 - 2 * (py + 0.5) / height) * t;
    double dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = right[i] * nx + up[i] * ny - back[i];
    if (std::fabs(dir[2]) < 1e-12)
        return false;
    const double s = (planeZ - e[2]) / dir[2];
    if (s <= 0)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = e[i] + dir[i] * s;
    return true;
}

void Camera::orbit(double dxPixels, double dyPixels, int viewHeight)
{
    const double perPixel = kPi / std::max(viewHeight, 1);
    yaw = std::remainder(yaw - dxPixels * perPixel, 2 * kPi);
    pitch = std::clamp(pitch + dyPixels * perPixel, -kPi * 0.49, kPi * 0.49);
}

void Camera::dolly(double dyPixels)
{
    distance = std::clamp(distance * std::exp(dyPixels * 0.01), 1e-2, 1e4);
}

void Camera::pan(double dxPixels, double dyPixels, int viewHeight)
{
    double right[3], up[3], back[3];
    cameraBasis(*this, right, up, back);
    const double perPixel = 2 * distance * std::tan(fieldOfView / 2) / std::max(viewHeight, 1);
    for (int i = 0; i < 3; ++i)
        target[i] += (-right[i] * dxPixels + up[i] * dyPixels) * perPixel;
}

bool Camera::sameAs(const Camera& o) const
{
    return target[0] == o.target[0] && target[1] == o.target[1] && target[2] == o.target[2] &&
           distance == o.distance && yaw == o.yaw && pitch == o.pitch;
}

} // namespace Folioprep3D
