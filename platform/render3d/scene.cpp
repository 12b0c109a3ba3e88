// The scene: a sheet of page size and substrate thickness whose top face carries the print and
// the finishing layers, drawn with OpenGL ES 3.0 into a framebuffer object.
#include "render3d/render3d_private.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Folioprep3D {

namespace {

// Turns page size, print and finishing layers, substrate thickness and a camera into pixels, for
// view frames and for PDF export. The setters only store values, mark textures stale where needed
// and flag the views; no GL work happens until a render. A render makes the context current, then
// builds or reuses the program, framebuffer, textures, box mesh and reflection image, draws, and
// reads the pixels back. GL objects live in one lazily created structure shared by all views of
// the scene, so its methods need the current context. Texture pointers from the provider are used
// only within the fetch that obtained them.
constexpr int kMaxFinishLayers = 16;

// Positions are already in scene space, so there is no model matrix. The attribute locations 0, 1
// and 2 must match those set up in ensureMesh.
const char* const kSheetVertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProjection;
out vec3 vPos;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vPos = aPos;
    vNormal = aNormal;
    vUV = aUV;
    gl_Position = uViewProjection * vec4(aPos, 1.0);
}
)";

// Layer kinds as the shader knows them are the material classes.
const char* const kSheetFragmentShader = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 vPos;
in vec3 vNormal;
in vec2 vUV;
uniform sampler2D uPrint;
uniform highp sampler2DArray uMasks;
uniform int uHasPrint;
uniform int uCount;
uniform int uKind[16];
uniform vec4 uColor[16];
uniform float uValue[16];
uniform vec3 uEye;
uniform vec2 uTexel;    // one texel in inches, x and y
uniform vec2 uTexStep;  // one texel in texture coordinates
out vec4 fragColor;

const vec3 kLight = vec3(0.0, 0.0, 1.0);
const float kAmbient = 0.35;

uniform sampler2D uEnv;  // the reflection image, longitude across and zenith at the top
uniform int uHasEnv;

vec3 environment(vec3 r) {
    if (uHasEnv != 0) {
        float u = atan(r.y, r.x) / 6.2831853 + 0.5;
        float v = acos(clamp(r.z, -1.0, 1.0)) / 3.14159265;
        return texture(uEnv, vec2(u, v)).rgb;
    }
    // Without an image: a studio of a bright ceiling over a darker floor.
    float t = clamp(r.z * 0.5 + 0.5, 0.0, 1.0);
    return mix(vec3(0.25, 0.26, 0.30), vec3(1.0, 1.0, 0.98), t * t);
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 base = vec3(0.94, 0.94, 0.92);
    float gloss = 0.0;
    float metalAmount = 0.0;
    vec3 metal = vec3(0.0);
    if (n.z > 0.5) {
        base = uHasPrint != 0 ? texture(uPrint, vUV).rgb : vec3(1.0);
        vec2 slope = vec2(0.0);
        for (int i = 0; i < uCount; ++i) {
            float layer = float(i);
            float m = texture(uMasks, vec3(vUV, layer)).r;
            int kind = uKind[i];
            vec4 c = uColor[i];
            if (kind == 7) {
                base *= mix(vec3(1.0), c.rgb, m);
            } else if (kind == 2 || kind == 4) {
                base = mix(base, c.rgb, m * c.a);
            } else if (kind == 3) {
                gloss = max(gloss, m * clamp(uValue[i], 0.0, 1.0));
            } else if (kind == 8) {
                gloss = max(gloss, m * clamp(uValue[i], 0.0, 1.0) * 0.7);
            } else if (kind == 5) {
                metalAmount = max(metalAmount, m);
                metal = c.rgb;
                gloss = max(gloss, m);
            } else if (kind == 6) {
                float dx = texture(uMasks, vec3(vUV + vec2(uTexStep.x, 0.0), layer)).r -
                           texture(uMasks, vec3(vUV - vec2(uTexStep.x, 0.0), layer)).r;
                float dy = texture(uMasks, vec3(vUV + vec2(0.0, uTexStep.y), layer)).r -
                           texture(uMasks, vec3(vUV - vec2(0.0, uTexStep.y), layer)).r;
                slope += vec2(dx / (2.0 * uTexel.x), dy / (2.0 * uTexel.y)) * uValue[i];
            }
        }
        n = normalize(vec3(-slope, 1.0));
    }
    vec3 v = normalize(uEye - vPos);
    float diffuse = kAmbient + (1.0 - kAmbient) * max(dot(n, kLight), 0.0);
    vec3 colour = base * diffuse;
    if (metalAmount > 0.0)
        colour = mix(colour, metal * environment(reflect(-v, n)), metalAmount);
    vec3 h = normalize(kLight + v);
    float highlight = pow(max(dot(n, h), 0.0), 400.0);
    colour += vec3(gloss * highlight);
    fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
)";

// Returns 0 when compilation fails. Deleting shader 0 is a no-op in GL, so the caller can clean up
// a pair of which only one compiled.
GLuint compileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Spreads a one-bit mask to one byte per pixel, 0 or 255, which the shader samples as 0.0 or 1.0.
// The leftmost pixel is the high bit: x = 10 is byte 1, bit 0x80 >> 2 = 0x20. The result points
// into out and holds only until out is next changed.
uint8_t* expandMaskBits(const View3DTexture& t, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(t.width) * t.height, 0);
    for (uint32_t y = 0; y < t.height; ++y) {
        const uint8_t* row = t.pixels + static_cast<size_t>(y) * t.stride;
        for (uint32_t x = 0; x < t.width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                out[static_cast<size_t>(y) * t.width + x] = 255;
    }
    return out.data();
}

// Checks that the rows described really lie inside the buffer before GL or memcpy reads them. The
// caller still has to check that the format is the one it wants, since colour and mask formats
// both pass here.
bool textureFits(const View3DTexture& t)
{
    if (!t.pixels || t.width < 1 || t.height < 1)
        return false;
    // The least bytes a row can take: 100 pixels need 300 as BGR and 100 as an 8-bit mask, and 10
    // pixels of a 1-bit mask need 2. An unknown format gives 0 and is refused below. The ull
    // constants and the cast below keep the products in 64 bits.
    uint64_t rowBytes = t.format == kView3DTextureBGR     ? t.width * 3ull
                        : t.format == kView3DTextureMask8 ? t.width
                        : t.format == kView3DTextureMask1 ? (t.width + 7ull) / 8
                                                          : 0;
    return rowBytes > 0 && t.stride >= rowBytes &&
           static_cast<uint64_t>(t.stride) * t.height <= t.size;
}

} // namespace

// Owns every GL name of the scene. A name of 0 means not made yet, and each ensure method makes
// its object on first use and reuses it afterwards. Construction touches no GL, but the ensure
// methods and the destructor need the current context.
struct SceneGL {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLsizei vertexCount = 0;
    GLuint print = 0;
    GLuint masks = 0;
    // Array layers actually filled, which can be fewer than were allocated.
    int maskCount = 0;
    // Entry i of kinds, colors and values describes layer i of the mask array. The length must
    // equal the 16 of the shader's uniform arrays, because draw uploads all entries each time.
    int32_t kinds[kMaxFinishLayers] = {};
    float colors[kMaxFinishLayers * 4] = {};
    float values[kMaxFinishLayers] = {};
    // Size of the print or, without one, of the first accepted mask; 0 when there is neither. It
    // sets the step of the relief slopes.
    uint32_t texWidth = 0, texHeight = 0;
    // Sizes are never negative, so -1 cannot match and the first call builds the mesh.
    double builtFor[3] = {-1, -1, -1};
    GLuint framebuffer = 0, colour = 0, depth = 0;
    int fbWidth = 0, fbHeight = 0;
    GLuint env = 0;
    std::string envName;
    // Tells "nothing looked up yet" from "looked up", so that a first request equal to the default
    // envName is still carried out.
    bool envSet = false;

    // GL ignores the name 0 in these calls, so a partly built object can be destroyed too.
    ~SceneGL()
    {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteTextures(1, &print);
        glDeleteTextures(1, &masks);
        glDeleteTextures(1, &env);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
    }

    // Links once and keeps the program. After a failure program stays 0, so the next draw tries
    // again.
    bool ensureProgram()
    {
        if (program)
            return true;
        GLuint vs = compileShader(GL_VERTEX_SHADER, kSheetVertexShader);
        GLuint fs = compileShader(GL_FRAGMENT_SHADER, kSheetFragmentShader);
        if (!vs || !fs) {
            glDeleteShader(vs);
            glDeleteShader(fs);
            return false;
        }
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // Attached shaders are only flagged here; GL frees them together with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
        return program != 0;
    }

    // The sheet as a box: top face at z = thickness, bottom at 0, centred on the origin.
    void ensureMesh(double w, double h, double t)
    {
        // Exact comparison is enough, as the values are stored unchanged from the last build.
        // Changed page size or thickness is noticed here, so the setters need not touch the mesh.
        if (builtFor[0] == w && builtFor[1] == h && builtFor[2] == t && vertexArray)
            return;
        builtFor[0] = w, builtFor[1] = h, builtFor[2] = t;
        const float x0 = static_cast<float>(-w / 2), x1 = static_cast<float>(w / 2);
        const float y0 = static_cast<float>(-h / 2), y1 = static_cast<float>(h / 2);
        const float z0 = 0.0f, z1 = static_cast<float>(t);
        std::vector<float> v;
        // Adds one face as two triangles, 0-1-2 and 0-2-3. The corners must run counterclockwise
        // as seen from outside, because draw culls back faces; a face listed the other way round
        // would vanish.
        auto quad = [&](const float (&p)[4][3], float nx, float ny, float nz, bool uv) {
            const int order[6] = {0, 1, 2, 0, 2, 3};
            const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k : order) {
                v.insert(v.end(), {p[k][0], p[k][1], p[k][2], nx, ny, nz});
                v.insert(v.end(), {uv ? uvs[k][0] : 0.0f, uv ? uvs[k][1] : 0.0f});
            }
        };
        // Only the top face gets texture coordinates: the shader samples print and masks just
        // where the normal's z is above 0.5. Texture row 0 lies along the y0 edge.
        quad({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, 0, 0, 1, true);
        quad({{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, 0, 0, -1, false);
        // Without thickness the sides would have no area, so the mesh is the two faces alone: 12
        // vertices instead of 36.
        if (t > 0) {
            quad({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, 0, -1, 0, false);
            quad({{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, 0, 1, 0, false);
            quad({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, 1, 0, 0, false);
            quad({{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}, -1, 0, 0, false);
        }
        if (!vertexArray) {
            glGenVertexArrays(1, &vertexArray);
            glGenBuffers(1, &vertexBuffer);
        }
        // The vertex array records the buffer and the attribute layout, so draw has only to bind
        // it.
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                     GL_STATIC_DRAW);
        // Each vertex is 3 floats of position, 3 of normal and 2 of texture coordinates: 32 bytes,
        // with the parts at offsets 0, 12 and 24.
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        vertexCount = static_cast<GLsizei>(v.size() / 8);
    }

    // The reflection image as a texture, made again when the environment names another.
    void ensureEnvironment(DocMgrImpl& manager, const std::string& name)
    {
        if (envSet && name == envName)
            return;
        // Recorded before the lookup, so an image that cannot be had is not asked for again on
        // each frame. env then stays 0 and the shader uses its built-in gradient.
        envSet = true;
        envName = name;
        glDeleteTextures(1, &env);
        env = 0;
        const EnvImage* image = manager.reflectionImage(name);
        if (!image)
            return;
        glGenTextures(1, &env);
        glBindTexture(GL_TEXTURE_2D, env);
        // The RGB rows are tightly packed, and width * 3 need not be a multiple of 4, so GL's
        // default alignment would skew the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The first row of the image is the top one and lands at v = 0, which is where the shader
        // looks for a ray going straight up.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image->width, image->height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, image->rgb.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Longitude runs round and joins at the image's sides, so it repeats; vertically it is
        // clamped, or filtering would mix zenith and nadir.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Keeps one set of names and gives the renderbuffers new storage when the size changes. Views
    // and exports share it, so alternating between sizes reallocates at each change.
    bool ensureFramebuffer(int w, int h)
    {
        if (framebuffer && fbWidth == w && fbHeight == h)
            return true;
        if (!framebuffer) {
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &colour);
            glGenRenderbuffers(1, &depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        fbWidth = w, fbHeight = h;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

SceneImpl::SceneImpl(DocMgrImpl& manager) : manager_(manager) {}

SceneImpl::~SceneImpl()
{
    // The views hold a reference to this scene, so they go before the rest of it.
    views_.clear();
    if (gl_ && manager_.context().makeCurrent())
        gl_.reset();
    else
        (void)gl_.release(); // without a current context its names cannot be freed
}

// Only flags the views; drawing waits until a view is asked to render.
void SceneImpl::markViewsDue()
{
    for (auto& v : views_)
        v->markDue();
}

// Uses the corners box[0], box[1] and box[2], box[3]: {0, 0, 8.5, 11, ...} gives a sheet of 8.5 by
// 11. Reversed corners give size 0, for which draw shows the background alone.
void SceneImpl::SetPageSize(const double box[5])
{
    width_ = std::max(0.0, box[2] - box[0]);
    height_ = std::max(0.0, box[3] - box[1]);
    texturesStale_ = true;
    markViewsDue();
}

// Keeps the provider's pointer and calls it only at the next draw, so the provider must stay alive
// until it is replaced. A null provider leaves the sheet without print and finishing.
bool SceneImpl::SetLayers(const std::vector<View3DLayer>& layers, ITextureProvider* provider)
{
    layers_ = layers;
    provider_ = provider;
    texturesStale_ = true;
    markViewsDue();
    return true;
}

// Replaces the layers under the provider already set; textures are fetched anew even if the layers
// are the same.
bool SceneImpl::UpdateLayers(const std::vector<View3DLayer>& layers)
{
    return SetLayers(layers, provider_);
}

// Textures do not depend on the substrate, so they stay valid; ensureMesh picks up a new
// thickness.
void SceneImpl::SetSubstrate(const std::string& name, int32_t, double thickness)
{
    substrate_ = name;
    thickness_ = std::max(0.0, thickness);
    markViewsDue();
}

// The result tells whether the scene has a view to show the change, not whether the provider can
// deliver.
bool SceneImpl::SetTextureProvider(ITextureProvider* provider)
{
    provider_ = provider;
    texturesStale_ = true;
    markViewsDue();
    return !views_.empty();
}

// The scene owns the view; the pointer is valid until ReleaseView or the end of the scene.
IView* SceneImpl::CreateView()
{
    views_.push_back(std::make_unique<ViewImpl>(*this));
    return views_.back().get();
}

// A pointer that is not one of this scene's views changes nothing.
void SceneImpl::ReleaseView(IView* view)
{
    std::erase_if(views_, [&](const std::unique_ptr<ViewImpl>& v) { return v.get() == view; });
}

// Needs gl_ and the current context, which draw ensures before it fetches. The reflection image
// stays, as it does not come from the provider.
void SceneImpl::releaseTextures()
{
    glDeleteTextures(1, &gl_->print);
    glDeleteTextures(1, &gl_->masks);
    gl_->print = gl_->masks = 0;
    gl_->maskCount = 0;
}

// Asks the provider for the print (one colour texture of all printing layers) and one mask per
// finishing layer, copying each into GL memory during the call.
bool SceneImpl::fetchTextures()
{
    releaseTextures();
    // Cleared before the provider is asked, so textures it refuses are not requested again on each
    // frame, only after a setter marks them stale.
    texturesStale_ = false;
    if (!provider_)
        return true;
    const int32_t edge = manager_.context().maxTextureEdge();
    std::vector<int32_t> printIds;
    std::vector<const View3DLayer*> finishing;
    // All printing layers go into one request for a combined picture, while each finishing layer
    // gets a mask of its own. Finishing layers beyond the sixteenth are left out, in layer order.
    for (const View3DLayer& l : layers_) {
        if (l.materialClass == kClassPrinting)
            printIds.push_back(l.id);
        else if (l.materialClass != kClassNone && finishing.size() < kMaxFinishLayers)
            finishing.push_back(&l);
    }
    gl_->texWidth = gl_->texHeight = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (!printIds.empty()) {
        View3DTexture t;
        // An answer of 1 counts as no texture. If the answer, format, bounds or size does not fit,
        // print stays 0 and the top face is drawn white under its finishing.
        const int answer = provider_->GetColorTexture(printIds, 0, &t);
        if (answer != 1 && t.format == kView3DTextureBGR && textureFits(t) &&
            static_cast<int32_t>(std::max(t.width, t.height)) <= edge) {
            glGenTextures(1, &gl_->print);
            glBindTexture(GL_TEXTURE_2D, gl_->print);
            // GL reads rows padded to 4 bytes; any other stride is packed to that first.
            const uint32_t padded = (t.width * 3 + 3) & ~3u;
            std::vector<uint8_t> packed;
            const uint8_t* bytes = t.pixels;
            // A row of 101 pixels takes 303 bytes and is padded to 304; a stride of 304 is
            // uploaded directly, while 320 is copied row by row.
            if (t.stride != padded) {
                packed.assign(static_cast<size_t>(padded) * t.height, 0);
                for (uint32_t y = 0; y < t.height; ++y)
                    std::memcpy(packed.data() + static_cast<size_t>(y) * padded,
                                t.pixels + static_cast<size_t>(y) * t.stride, t.width * 3);
                bytes = packed.data();
            }
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, static_cast<GLsizei>(t.width),
                         static_cast<GLsizei>(t.height), 0, GL_RGB, GL_UNSIGNED_BYTE, bytes);
            // Blue, green, red in memory: swap the channels as GL reads them.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl_->texWidth = t.width, gl_->texHeight = t.height;
        }
    }
    // Masks share one array texture, so they must share a size: the first mask's.
    std::vector<uint8_t> expanded;
    uint32_t mw = 0, mh = 0;
    // The next free array layer. It advances only for an accepted mask, so the shader sees no
    // gaps: if the second of three masks is refused, the others take layers 0 and 1 and the count
    // is 2.
    int count = 0;
    for (const View3DLayer* l : finishing) {
        View3DTexture t;
        const int answer = provider_->GetMaskTexture({l->id}, 0, 0, &t);
        // A layer whose mask cannot be used is skipped, and the other layers are still drawn.
        if (answer == 1 || !textureFits(t) ||
            (t.format != kView3DTextureMask8 && t.format != kView3DTextureMask1) ||
            static_cast<int32_t>(std::max(t.width, t.height)) > edge)
            continue;
        if (!gl_->masks) {
            mw = t.width, mh = t.height;
            glGenTextures(1, &gl_->masks);
            glBindTexture(GL_TEXTURE_2D_ARRAY, gl_->masks);
            // The depth is the number of finishing layers, the most that can be accepted. Layers
            // left unfilled are never sampled, since the shader stops at uCount.
            glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R8, static_cast<GLsizei>(mw),
                         static_cast<GLsizei>(mh), static_cast<GLsizei>(finishing.size()), 0,
                         GL_RED, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (t.width != mw || t.height != mh)
            continue;
        const uint8_t* bytes = t.pixels;
        // GL counts row length in pixels. With one byte per pixel that equals the stride, so
        // padded rows need no copy.
        GLint rowLength = static_cast<GLint>(t.stride);
        if (t.format == kView3DTextureMask1) {
            bytes = expandMaskBits(t, expanded);
            // The expanded copy has no padding, so its rows are exactly the width.
            rowLength = static_cast<GLint>(t.width);
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, gl_->masks);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, count, static_cast<GLsizei>(mw),
                        static_cast<GLsizei>(mh), 1, GL_RED, GL_UNSIGNED_BYTE, bytes);
        // The other uploads rely on row length 0, meaning the image width; a value left behind
        // would misread their rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_->kinds[count] = l->materialClass;
        gl_->values[count] = static_cast<float>(l->value);
        // The shader multiplies the mask's gradient by this value, so a negative one tilts the
        // normals the other way: a deboss of 0.02 is stored as -0.02 and reads as sunk instead of
        // raised.
        if (l->materialClass == kClassRelief)
            gl_->values[count] = static_cast<float>(l->materialType == kTypeDeboss ? -l->value
                                                                                   : l->value);
        for (int k = 0; k < 4; ++k)
            gl_->colors[count * 4 + k] = l->color[k] / 255.0f;
        // The print's size takes precedence; the first accepted mask supplies it only when there
        // is no print.
        if (gl_->texWidth == 0)
            gl_->texWidth = mw, gl_->texHeight = mh;
        ++count;
    }
    gl_->maskCount = count;
    return true;
}

// Expects the current context and a positive size, both checked by renderRGBA. It leaves the
// framebuffer bound for the read that follows.
bool SceneImpl::draw(const Camera& camera, int width, int height,
                     const View3DEnvironment& environment)
{
    if (!gl_)
        gl_ = std::make_unique<SceneGL>();
    if (!gl_->ensureProgram() || !gl_->ensureFramebuffer(width, height))
        return false;
    if (texturesStale_)
        fetchTextures();
    gl_->ensureMesh(width_, height_, thickness_);
    gl_->ensureEnvironment(manager_, environment.reflectionImage);

    // Bound again here because ensureFramebuffer returns early when the size is unchanged, and
    // renderRGBA unbinds it after each read.
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer);
    glViewport(0, 0, width, height);
    const uint8_t* bg = environment.background.color;
    glClearColor(bg[0] / 255.0f, bg[1] / 255.0f, bg[2] / 255.0f, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A sheet without area is no error: the frame is the background alone.
    if (width_ <= 0 || height_ <= 0)
        return true;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glUseProgram(gl_->program);
    const Mat4 vp = camera.viewProjection(static_cast<double>(width) / height);
    // GL_FALSE means the matrix is passed column by column, as GL stores it.
    glUniformMatrix4fv(glGetUniformLocation(gl_->program, "uViewProjection"), 1, GL_FALSE,
                       vp.data());
    double eye[3];
    camera.eye(eye);
    glUniform3f(glGetUniformLocation(gl_->program, "uEye"), static_cast<float>(eye[0]),
                static_cast<float>(eye[1]), static_cast<float>(eye[2]));
    // Without textures 1 stands in for the size and avoids a division by zero.
    const float tw = gl_->texWidth ? static_cast<float>(gl_->texWidth) : 1.0f;
    const float th = gl_->texHeight ? static_cast<float>(gl_->texHeight) : 1.0f;
    // The distance between texels on the sheet: 10 inches across 1000 texels is 0.01. It must come
    // from the same tw and th as uTexStep, because the shader divides a difference taken over two
    // steps by twice this distance.
    glUniform2f(glGetUniformLocation(gl_->program, "uTexel"), static_cast<float>(width_) / tw,
                static_cast<float>(height_) / th);
    glUniform2f(glGetUniformLocation(gl_->program, "uTexStep"), 1.0f / tw, 1.0f / th);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl_->print);
    glUniform1i(glGetUniformLocation(gl_->program, "uPrint"), 0);
    glUniform1i(glGetUniformLocation(gl_->program, "uHasPrint"), gl_->print ? 1 : 0);
    // Each sampler keeps a texture unit of its own even when its texture is 0. GL refuses to draw
    // when samplers of different types, here 2D and 2D array, share a unit.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, gl_->masks);
    glUniform1i(glGetUniformLocation(gl_->program, "uMasks"), 1);
    glUniform1i(glGetUniformLocation(gl_->program, "uCount"), gl_->maskCount);
    glUniform1iv(glGetUniformLocation(gl_->program, "uKind"), kMaxFinishLayers, gl_->kinds);
    glUniform4fv(glGetUniformLocation(gl_->program, "uColor"), kMaxFinishLayers, gl_->colors);
    glUniform1fv(glGetUniformLocation(gl_->program, "uValue"), kMaxFinishLayers, gl_->values);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, gl_->env);
    glUniform1i(glGetUniformLocation(gl_->program, "uEnv"), 2);
    glUniform1i(glGetUniformLocation(gl_->program, "uHasEnv"), gl_->env ? 1 : 0);
    glBindVertexArray(gl_->vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, gl_->vertexCount);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

// The one way to pixels for both view frames and export. Rows come out bottom first, as GL reads
// them, and a caller that needs the top row first has to flip them.
bool SceneImpl::renderRGBA(const Camera& camera, int width, int height,
                           const View3DEnvironment& environment, std::vector<uint8_t>& rgba)
{
    if (width < 1 || height < 1 || !manager_.context().makeCurrent())
        return false;
    if (!draw(camera, width, height, environment))
        return false;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    // Four bytes per pixel make each row a multiple of 4, so no padding is written and the buffer
    // size is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Reports an error recorded by any GL call since the last check, so a failed upload or draw
    // also fails the frame.
    return glGetError() == GL_NO_ERROR;
}

// Neither the settings nor the view is used; every view of the scene is flagged.
void SceneImpl::PrepareExport(const View3DExportSettings&, IView* view)
{
    markViewsDue();
}

// Renders the view's camera at the image size and writes the pixels as a PDF page. The view must
// be one made by CreateView, since it is cast without a check.
bool SceneImpl::Export(ITextureProvider* provider, const std::string& path,
                       const View3DExportSettings& settings, IView* view)
{
    auto* v = static_cast<ViewImpl*>(view);
    if (path.empty() || !v)
        return false;
    // A provider given here stays the scene's provider after the export; null keeps the present
    // one.
    if (provider && provider != provider_)
        SetTextureProvider(provider);
    const int w = std::clamp(settings.imageSize[0], 16, 8192);
    const int h = std::clamp(settings.imageSize[1], 16, 8192);
    View3DEnvironment environment = v->environment();
    const uint8_t* c = settings.background.color;
    // Four zero bytes mean that no background was chosen, and the view's own is used. Black can be
    // chosen by giving a nonzero fourth byte.
    if (c[0] || c[1] || c[2] || c[3])
        environment.background = settings.background;
    // What the view shows, whole: an image narrower than the view steps back until it holds
    // the view's width.
    Camera camera = v->camera();
    const double viewAspect = v->height() > 0 ? static_cast<double>(v->width()) / v->height() : 1;
    // A view of 800 by 400 has aspect 2; a square image has 1, so the distance doubles. A wider
    // image keeps the distance. Only the copy of the camera is moved, not the view.
    const double imageAspect = static_cast<double>(w) / h;
    if (imageAspect < viewAspect)
        camera.distance *= viewAspect / imageAspect;
    std::vector<uint8_t> rgba;
    if (!renderRGBA(camera, w, h, environment, rgba))
        return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // Turns the picture over: output row 0 is taken from the last row read, h - 1.
        const uint8_t* src = rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4;
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x)
            std::memcpy(dst + x * 3, src + x * 4, 3);
    }
    // The template's size counts only if both numbers are positive. Otherwise the page follows the
    // pixels at 150 to the inch, so 1500 pixels become 720 points.
    const int32_t* n = settings.templateBlock.numbers;
    const double pageW = n[0] > 0 && n[1] > 0 ? n[0] : w * 72.0 / 150.0;
    const double pageH = n[0] > 0 && n[1] > 0 ? n[1] : h * 72.0 / 150.0;
    return writeImagePDF(path, rgb.data(), w, h, pageW, pageH);
}

} // namespace Folioprep3D
