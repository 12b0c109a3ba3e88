/*
 * Creates an OpenGL ES 3.0 context through EGL on the first request and makes it current on the
 * calling thread at each later one. makeCurrent() is the way in: it runs create() a single time
 * and, if that fails, destroy(), after which the null context_ makes further calls return false at
 * once. The handles display_, surface_ and context_ are filled in that order and tell destroy()
 * how much there is to undo.
 */
#include "render3d/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Folioprep3D {

namespace {

// Matches whole names in a space-separated list, because one extension name can begin another: in
// "EGL_KHR_image_base EGL_KHR_image" a search for EGL_KHR_image rejects the first hit, which is
// followed by '_', and accepts the second. A null list counts as empty.
bool eglHasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    }
    return false;
}

// Has to run before any other EGL call, since eglGetError reports on the latest call and clears
// the code as it is read.
std::string eglFailure(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step, eglGetError());
    return text;
}

} // namespace

GLContext::~GLContext() { destroy(); }

bool GLContext::makeCurrent()
{
    if (!tried_) {
        tried_ = true;
        if (!create()) {
            destroy();
            return false;
        }
    }
    if (!context_)
        return false;
    if (!eglMakeCurrent(display_, surface_ ? surface_ : EGL_NO_SURFACE,
                        surface_ ? surface_ : EGL_NO_SURFACE, context_)) {
        problem_ = eglFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

int GLContext::maxTextureEdge()
{
    return makeCurrent() ? maxTexture_ : 0;
}

bool GLContext::create()
{
    // Surfaceless first: it needs neither a display server nor a surface.
    // FP_RENDER3D_PBUFFER=1 takes the default display's pbuffer instead, to compare the two.
    const char* pbufferOnly = std::getenv("FP_RENDER3D_PBUFFER");
    const bool trySurfaceless = !pbufferOnly || std::strcmp(pbufferOnly, "1") != 0;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay display = EGL_NO_DISPLAY;
    if (trySurfaceless && eglHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                         nullptr);
        if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
            display = EGL_NO_DISPLAY;
        // Without this extension the context could not be made current with no surface, so the
        // display is given up and the default one tried instead.
        surfaceless_ = display != EGL_NO_DISPLAY &&
                       eglHasExtension(eglQueryString(display, EGL_EXTENSIONS),
                                       "EGL_KHR_surfaceless_context");
        if (display != EGL_NO_DISPLAY && !surfaceless_) {
            eglTerminate(display);
            display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY) {
            problem_ = "no EGL display is available";
            return false;
        }
        if (!eglInitialize(display, nullptr, nullptr)) {
            problem_ = eglFailure("eglInitialize");
            return false;
        }
    }
    // Stored only once initialised, so from here on an early return leaves its clean-up to the
    // destroy() that makeCurrent() calls.
    display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        problem_ = eglFailure("eglBindAPI");
        return false;
    }
    // The surface type is given even when it is 0, because EGL asks for window support if the
    // attribute is absent.
    const EGLint configAttributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
        EGL_SURFACE_TYPE, surfaceless_ ? 0 : EGL_PBUFFER_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        problem_ = "no EGL configuration offers OpenGL ES 3.0";
        return false;
    }
    if (!surfaceless_) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface_ == EGL_NO_SURFACE) {
            surface_ = nullptr;
            problem_ = eglFailure("eglCreatePbufferSurface");
            return false;
        }
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
        context_ = nullptr;
        problem_ = eglFailure("eglCreateContext");
        return false;
    }
    if (!eglMakeCurrent(display, surface_ ? surface_ : EGL_NO_SURFACE,
                        surface_ ? surface_ : EGL_NO_SURFACE, context_)) {
        problem_ = eglFailure("eglMakeCurrent");
        return false;
    }
    GLint edge = 0;
    // A GL query needs a current context, so this has to follow eglMakeCurrent.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &edge);
    maxTexture_ = edge;
    return true;
}

void GLContext::destroy()
{
    if (!display_)
        return;
    // Unbinding comes first, as EGL puts off destroying a context or surface that is still
    // current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_)
        eglDestroyContext(display_, context_);
    if (surface_)
        eglDestroySurface(display_, surface_);
    eglTerminate(display_);
    display_ = context_ = surface_ = nullptr;
}

} // namespace Folioprep3D
