// The library's one OpenGL ES 3.0 context: EGL on Mesa, surfaceless where the driver offers it,
// else a small pbuffer on the default display. All drawing goes into framebuffer objects, so the
// context never needs a window.
#pragma once

#include <string>

namespace Folioprep3D {

class GLContext {
public:
    GLContext() = default;
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes the context current, creating it on first use. False (with problem() saying why)
    // when no context can be made; later calls do not try again.
    bool makeCurrent();
    const std::string& problem() const { return problem_; }
    bool surfaceless() const { return surfaceless_; }
    int maxTextureEdge();

private:
    bool create();
    void destroy();

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    bool tried_ = false;
    bool surfaceless_ = false;
    int maxTexture_ = 0;
    std::string problem_;
};

} // namespace Folioprep3D
