// The library's own classes behind the Folioprep3D interfaces.
#pragma once

#include "render3d/camera.h"
#include "render3d/folioprep3d.h"
#include "render3d/gl_context.h"
#include "render3d/resource_files.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Folioprep3D {

// Material types of this library.
enum : int32_t {
    kTypePlain = 0,
    kTypeEmboss = 1,
    kTypeDeboss = 2,
    kTypeColour = 3,
    kTypeMetal = 4,
    kTypeGloss = 5,
};

class MaterialTypesImpl final : public IMaterialTypes {
public:
    int32_t MaterialClass(int32_t group, int32_t type) override;
    bool HasLibrary(int32_t group) override;
    bool HasColor(int32_t type) override;
    bool IsUserEditable(int32_t type) override;
};

class MaterialLibraryImpl final : public IMaterialLibrary {
public:
    MaterialLibraryImpl();
    void FillMaterials(int32_t group, std::vector<View3DMaterial>& list) override;
    void Update(int32_t group, const std::string* oldName, const View3DMaterial& material) override;
    bool Create(int32_t group, const View3DMaterial& source, View3DMaterial& made) override;
    bool Delete(int32_t group, const View3DMaterial& material) override;
    // Writes the user's materials into the resource folder when any changed.
    void Close() override;

    // The built-in materials, then the resource folder's, then the user's own (an empty folder
    // keeps the built-in ones).
    void load(const std::string& folder);

private:
    bool nameTaken(const std::string& name) const;
    std::string userFile() const;
    MaterialGroups groups_;
    std::string folder_;
    bool changed_ = false;
};

class SceneImpl;

class DocMgrImpl final : public IDocMgr {
public:
    DocMgrImpl();
    IScene* CreateScene() override;
    void ReleaseScene(IScene* scene) override;
    void SetResourceFolder(const std::string& folder, const std::string&) override;
    void FillSubstrateGroups(std::vector<View3DSubstrateGroup>& list) override;
    void FillImageList(int32_t kind, std::vector<std::string>& list) override;
    void FillTemplates(std::vector<View3DTemplate>& list) override;
    int32_t MaxTextureEdge() override { return context_.maxTextureEdge(); }
    IMaterialLibrary* MaterialLibrary() override { return &library_; }
    IMaterialTypes* MaterialTypes() override { return &types_; }
    std::string ContextProblem() override { return context_.problem(); }

    GLContext& context() { return context_; }

    // The reflection image of the name from the resource folder, decoded once; null when
    // there is none (the built-in studio then stands in).
    const EnvImage* reflectionImage(const std::string& name);

private:
    GLContext context_;
    MaterialTypesImpl types_;
    MaterialLibraryImpl library_;
    std::string resourceFolder_;
    std::vector<View3DSubstrateGroup> substrates_;
    std::vector<View3DTemplate> templates_;
    std::map<std::string, EnvImage> images_;
    std::vector<std::unique_ptr<SceneImpl>> scenes_;
};

class ViewImpl;

// GL objects of one scene: the sheet's mesh, its program and the layer textures.
struct SceneGL;

class SceneImpl final : public IScene {
public:
    explicit SceneImpl(DocMgrImpl& manager);
    ~SceneImpl();

    void SetPageSize(const double box[5]) override;
    bool SetLayers(const std::vector<View3DLayer>& layers, ITextureProvider* provider) override;
    bool UpdateLayers(const std::vector<View3DLayer>& layers) override;
    void SetSubstrate(const std::string& name, int32_t count, double thickness) override;
    bool SetTextureProvider(ITextureProvider* provider) override;
    void PrepareExport(const View3DExportSettings& settings, IView* view) override;
    bool Export(ITextureProvider* provider, const std::string& path,
                const View3DExportSettings& settings, IView* view) override;
    IView* CreateView() override;
    void ReleaseView(IView* view) override;

    double sheetWidth() const { return width_; }
    double sheetHeight() const { return height_; }
    double thickness() const { return thickness_; }
    // Draws the sheet with the camera into the bound framebuffer of this size.
    bool draw(const Camera& camera, int width, int height, const View3DEnvironment& environment);
    // Renders into memory: rows bottom-up, RGBA. False without a context.
    bool renderRGBA(const Camera& camera, int width, int height,
                    const View3DEnvironment& environment, std::vector<uint8_t>& rgba);
    DocMgrImpl& manager() { return manager_; }

private:
    void markViewsDue();
    bool fetchTextures();
    void releaseTextures();

    DocMgrImpl& manager_;
    double width_ = 0, height_ = 0, thickness_ = 0;
    std::string substrate_;
    std::vector<View3DLayer> layers_;
    ITextureProvider* provider_ = nullptr;
    bool texturesStale_ = true;
    std::unique_ptr<SceneGL> gl_;
    std::vector<std::unique_ptr<ViewImpl>> views_;
};

class NavigationImpl final : public INavigation {
public:
    NavigationImpl(ViewImpl& view, int32_t mode, const View3DPointer& start)
        : view_(view), mode_(mode), last_(start) {}
    bool Move(int32_t mode, const View3DPointer* pointer) override;

private:
    ViewImpl& view_;
    int32_t mode_;
    View3DPointer last_;
};

class AnimationImpl final : public IAnimation {
public:
    AnimationImpl(ViewImpl& view, double duration);
    bool Step(double elapsed, uint8_t* done) override;

private:
    ViewImpl& view_;
    Camera from_;
    double duration_;
};

class ViewImpl final : public IView {
public:
    explicit ViewImpl(SceneImpl& scene);
    bool Init(int32_t width, int32_t height, int32_t format, int32_t rowAlignment) override;
    bool Resize(int32_t width, int32_t height, int32_t format, int32_t rowAlignment) override;
    bool Render(IRenderFrameTarget* target) override;
    // Without a rendering context no frame will ever come: none is due.
    bool FrameDue(int32_t, int32_t) override;
    INavigation* BeginNavigation(int32_t mode, const View3DPointer* pointer) override;
    void EndNavigation(INavigation* navigation) override;
    void SetEnvironment(const View3DEnvironment& environment) override;
    IAnimation* StartAnimation(int32_t kind, double* times) override;
    bool EndAnimation(IAnimation* animation) override;

    void markDue() { due_ = true; }
    // The camera that frames the sheet in this view; the reset flight ends there.
    Camera initialCamera() const;
    Camera& camera() { return camera_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const View3DEnvironment& environment() const { return environment_; }

private:
    SceneImpl& scene_;
    int width_ = 0, height_ = 0;
    int32_t format_ = kPixelsBGR, alignment_ = 4;
    Camera camera_;
    bool cameraSet_ = false;
    bool due_ = true;
    View3DEnvironment environment_;
    std::unique_ptr<NavigationImpl> navigation_;
    std::unique_ptr<AnimationImpl> animation_;
    std::vector<uint8_t> rgba_, frame_;
};

// Packs bottom-up RGBA rows into the frame layout of a pixel format code and row alignment.
void packFrame(const uint8_t* rgba, int width, int height, int32_t format, int32_t alignment,
               std::vector<uint8_t>& out, int32_t& stride);

// One-page PDF holding an RGB image (rows top first) fitted into a page of the given size.
bool writeImagePDF(const std::string& path, const uint8_t* rgbTopDown, int width, int height,
                   double pageWidth, double pageHeight);

} // namespace Folioprep3D
