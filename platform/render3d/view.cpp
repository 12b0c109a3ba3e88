// The view: its camera, navigation and animation, and the frames it reads back.
#include "render3d/render3d_private.h"

#include <algorithm>
#include <cmath>

namespace Folioprep3D {

namespace {

// Holds what one view of a scene shows and hands finished frames to a target. Changes to size,
// environment or camera only mark the view due; Render then has the scene draw, packs the pixels
// in the requested format and presents them. Navigation and animation objects belong to the view,
// at most one of each, and work by changing its camera. The same framing computation gives the
// first camera and the end of the reset animation.
constexpr double kResetSeconds = 1.0;

} // namespace

ViewImpl::ViewImpl(SceneImpl& scene) : scene_(scene) {}

// Computed from the present sheet and view size at each call, so the result follows changes of
// either.
Camera ViewImpl::initialCamera() const
{
    const double aspect = height_ > 0 ? static_cast<double>(width_) / height_ : 1.0;
    return Camera::framing(scene_.sheetWidth(), scene_.sheetHeight(), scene_.thickness(), aspect);
}

// The settings are stored even when the result is false, which means only that the context could
// not be made current.
bool ViewImpl::Init(int32_t width, int32_t height, int32_t format, int32_t rowAlignment)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    format_ = format;
    alignment_ = rowAlignment;
    camera_ = initialCamera();
    cameraSet_ = true;
    due_ = true;
    return scene_.manager().context().makeCurrent();
}

// Leaves the camera alone, so the user's viewpoint survives a resize.
bool ViewImpl::Resize(int32_t width, int32_t height, int32_t format, int32_t rowAlignment)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    format_ = format;
    alignment_ = rowAlignment;
    due_ = true;
    return true;
}

bool ViewImpl::FrameDue(int32_t, int32_t)
{
    return due_ && scene_.manager().MaxTextureEdge() > 0;
}

bool ViewImpl::Render(IRenderFrameTarget* target)
{
    if (!target || width_ < 1 || height_ < 1)
        return false;
    if (!cameraSet_) {
        camera_ = initialCamera();
        cameraSet_ = true;
    }
    // On failure due_ stays set, so the frame is still wanted.
    if (!scene_.renderRGBA(camera_, width_, height_, environment_, rgba_))
        return false; // no context: nothing is presented
    int32_t stride = 0;
    packFrame(rgba_.data(), width_, height_, format_, alignment_, frame_, stride);
    // Cleared before the frame is presented, so a change the target makes during the call marks
    // the view due again.
    due_ = false;
    // The pixels lie in a member that the next Render overwrites. Rows run bottom first.
    target->PresentFrame(frame_.data(), width_, height_, format_, stride);
    return true;
}

INavigation* ViewImpl::BeginNavigation(int32_t mode, const View3DPointer* pointer)
{
    if (navigation_ || !pointer)
        return nullptr; // one navigation at a time
    if (!cameraSet_) {
        camera_ = initialCamera();
        cameraSet_ = true;
    }
    navigation_ = std::make_unique<NavigationImpl>(*this, mode, *pointer);
    return navigation_.get();
}

// A pointer other than the running navigation is ignored.
void ViewImpl::EndNavigation(INavigation* navigation)
{
    if (navigation && navigation == navigation_.get())
        navigation_.reset();
}

void ViewImpl::SetEnvironment(const View3DEnvironment& environment)
{
    environment_ = environment;
    due_ = true;
}

// Only kind 0, the return to the initial camera, exists. Null is also returned while another
// animation has not been ended.
IAnimation* ViewImpl::StartAnimation(int32_t kind, double* times)
{
    if (kind != 0 || animation_)
        return nullptr;
    if (times) {
        times[0] = kResetSeconds;
        times[1] = 0.0;
    }
    animation_ = std::make_unique<AnimationImpl>(*this, kResetSeconds);
    return animation_.get();
}

bool ViewImpl::EndAnimation(IAnimation* animation)
{
    if (!animation || animation != animation_.get())
        return false;
    animation_.reset();
    return true;
}

bool NavigationImpl::Move(int32_t mode, const View3DPointer* pointer)
{
    if (!pointer)
        return false;
    const double dx = pointer->x - last_.x, dy = pointer->y - last_.y;
    // Updated even if nothing moves, so each call applies only the distance since the one before.
    last_ = *pointer;
    if (dx == 0 && dy == 0)
        return false;
    const int h = view_.height() > 0 ? view_.height() : std::max(pointer->height, 1);
    Camera before = view_.camera();
    switch (mode) {
    case kNavigateDolly: view_.camera().dolly(dy); break;
    case kNavigatePan: view_.camera().pan(dx, dy, h); break;
    default: view_.camera().orbit(dx, dy, h); break;
    }
    // The camera may not change despite pointer movement; then no new frame is asked for.
    if (view_.camera().sameAs(before))
        return false;
    view_.markDue();
    return true;
}

AnimationImpl::AnimationImpl(ViewImpl& view, double duration)
    : view_(view), from_(view.camera()), duration_(duration)
{
}

bool AnimationImpl::Step(double elapsed, uint8_t* done)
{
    // Time outside the range is held at its ends, and a duration of 0 goes straight to the end.
    const double t = duration_ > 0 ? std::clamp(elapsed / duration_, 0.0, 1.0) : 1.0;
    // Starts and stops gently: t = 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
    const double eased = t * t * (3 - 2 * t);
    Camera before = view_.camera();
    // The goal is computed at each step, so a resize on the way still ends in the right framing.
    // At the end it is taken directly, free of rounding.
    view_.camera() = t >= 1.0 ? view_.initialCamera()
                              : Camera::between(from_, view_.initialCamera(), eased);
    if (done)
        *done = t >= 1.0 ? 1 : 0;
    if (view_.camera().sameAs(before))
        return false;
    view_.markDue();
    return true;
}

void packFrame(const uint8_t* rgba, int width, int height, int32_t format, int32_t alignment,
               std::vector<uint8_t>& out, int32_t& stride)
{
    // Formats other than the two with alpha are packed as 3 bytes.
    const int bytes = format == kPixelsRGBA || format == kPixelsBGRA ? 4 : 3;
    const bool swap = format == kPixelsBGRA || format == kPixelsBGR;
    const int align = alignment == 1 || alignment == 2 || alignment == 8 ? alignment : 4;
    // Rounds the row up to the alignment: 5 pixels of 3 bytes are 15, and with 4 that gives 18 / 4
    // * 4 = 16.
    stride = (width * bytes + align - 1) / align * align;
    out.assign(static_cast<size_t>(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba + static_cast<size_t>(y) * width * 4;
        uint8_t* dst = out.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x, src += 4, dst += bytes) {
            dst[0] = swap ? src[2] : src[0];
            dst[1] = src[1];
            dst[2] = swap ? src[0] : src[2];
            if (bytes == 4)
                dst[3] = src[3];
        }
    }
}

} // namespace Folioprep3D
