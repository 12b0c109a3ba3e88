#include "view/gev_device_context.h"

#include <cmath>

#include "infra/dbg_client.h"

namespace {

double lenX(const GEVMatrix& m, double l) {
    return (m.b == 0 || m.c == 0) ? std::fabs(m.a) * l : std::fabs(m.b) * l;
}

double lenY(const GEVMatrix& m, double l) {
    return (m.b != 0 && m.c != 0) ? std::fabs(m.c) * l : std::fabs(m.d) * l;
}

} // namespace

GEVDeviceContext::GEVDeviceContext() {
    set_DevMatrix();
}

void GEVDeviceContext::SetClientRect(int x, int y, int width, int height) {
    client_[0] = x;
    client_[1] = y;
    client_[2] = width;
    client_[3] = height;
}

void GEVDeviceContext::GetClientRect(int& x, int& y, int& width, int& height) const {
    x = client_[0];
    y = client_[1];
    width = client_[2];
    height = client_[3];
}

void GEVDeviceContext::set_Matrix(const GEVMatrix& m) {
    object_ = m;
    set_DevMatrix();
}

GEVMatrix GEVDeviceContext::ConcatMatrix(const GEVMatrix& own) {
    const GEVMatrix saved = object_;
    GEVMatrix m;
    MultiplyMatrix(m, own, saved);
    set_Matrix(m);
    return saved;
}

void GEVDeviceContext::set_ViewMatrix(const GEVMatrix& m) {
    view_ = m;
    set_DevMatrix();
}

void GEVDeviceContext::set_ScrollOffset(double x, double y) {
    scrollX_ = x;
    scrollY_ = y;
    set_DevMatrix();
}

void GEVDeviceContext::set_DevMatrix() {
    DBG_TRACE_SCOPE("GEVDeviceContext::set_DevMatrix");
    MultiplyMatrix(device_, object_, view_);
    device_.e -= scrollX_;
    device_.f -= scrollY_;
    GEVMatrix::InvertInto(inverse_, device_);
}

void GEVDeviceContext::set_Extent(double x, double y, double width, double height) {
    extent_ = {x, y, width, height};
}

void GEVDeviceContext::PageToDevicePoint(const GEVPoint& p, GEVPoint& out) const {
    device_.TransformPoint(p, out);
}

void GEVDeviceContext::DeviceToPagePoint(const GEVPoint& p, GEVPoint& out) const {
    inverse_.TransformPoint(p, out);
}

void GEVDeviceContext::PageToDeviceRect(const GEVRect& r, GEVRect& out) const {
    TransformRect(device_, r, out);
}

void GEVDeviceContext::DeviceToPageRect(const GEVRect& r, GEVRect& out) const {
    TransformRect(inverse_, r, out);
}

double GEVDeviceContext::PageToDeviceLenX(double l) const {
    return lenX(device_, l);
}

double GEVDeviceContext::PageToDeviceLenY(double l) const {
    return lenY(device_, l);
}

double GEVDeviceContext::DeviceToPageLenX(double l) const {
    return lenX(inverse_, l);
}

double GEVDeviceContext::DeviceToPageLenY(double l) const {
    return lenY(inverse_, l);
}

void GEVDeviceContext::DeviceToPageSize(double w, double h, double& outW, double& outH) const {
    outW = DeviceToPageLenX(w);
    outH = DeviceToPageLenY(h);
}

const GEVRect& GEVDeviceContext::GetDeviceExtent() {
    deviceExtent_.width = PageToDeviceLenX(extent_.width);
    deviceExtent_.height = PageToDeviceLenY(extent_.height);
    return deviceExtent_;
}
