// Folioprep3D: the interface of the 3D preview library. The varnish viewer reaches the library
// only through these records and interfaces; the library includes nothing of src/. Texts are
// UTF-8. Interface operations keep fixed slots: unused slots are reserved so that the slot of
// every operation stays where callers expect it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A material of one material group.
struct View3DMaterial {
    std::string name;
    std::string description;
    int32_t type = 0;
    double value = 0.0; // relief height in inches for embossing materials
    uint8_t color[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

struct View3DSubstrate {
    std::string name;
    std::string note;
    double thickness = 0.0; // inches
};

struct View3DSubstrateGroup {
    std::vector<View3DSubstrate> substrates;
    std::string name;
};

// An export template: four texts (the first is shown to the user) and two numbers.
struct View3DTemplate {
    std::string texts[4];
    int32_t numbers[2] = {0, 0};
};

// One layer of the scene, in stacking order.
struct View3DLayer {
    int32_t id = -1; // 0 background, 1 lamination, otherwise the ink's order key
    std::string note;
    int32_t materialClass = 0;
    std::string materialName;
    int32_t materialType = 3;
    double value = 0.0;
    uint8_t color[4] = {0, 0, 0, 0};
};

struct View3DBackground {
    uint8_t color[4] = {0, 0, 0, 0};
    std::string note;
    uint8_t flag = 0;
};

struct View3DEnvironment {
    double scale = 1.0;
    double first[2] = {0.5, 0.5};
    std::string reflectionImage;
    std::string diffuseImage;
    double second[2] = {0.5, 0.5};
    View3DBackground background;
};

struct View3DExportTemplateBlock {
    std::string texts[4];
    int32_t numbers[2] = {0, 0};
    uint8_t flags[6] = {0, 1, 1, 1, 0, 1};
    std::string moreTexts[3];
    int32_t last = 0;
};

struct View3DExportSettings {
    int32_t kind = 5;
    uint8_t flag = 0;
    View3DBackground background;
    View3DExportTemplateBlock templateBlock;
    int32_t imageSize[2] = {1024, 1024};
    uint8_t endFlags[2] = {1, 0};
};

// A navigation step's pointer, in device pixels of the view.
struct View3DPointer {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Texture formats of View3DTexture.
enum : uint32_t {
    kView3DTextureBGR = 2,  // 3 bytes blue, green, red; rows bottom-up, padded to 4 bytes
    kView3DTextureMask8 = 5, // 1 byte coverage; rows of exactly width bytes
    kView3DTextureMask1 = 6, // 8 pixels a byte, most significant first; rows of (width + 7) / 8
};

struct View3DTexture {
    uint32_t size = 0;   // bytes in pixels
    uint32_t stride = 0; // bytes per row
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint8_t background[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    uint8_t* pixels = nullptr;
    void* inkTable = nullptr; // the program's own; always null in a record handed over
    uint32_t last = 0;
};

struct View3DTextureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    double pageWidth = 0.0; // inches
    double pageHeight = 0.0;
};

namespace Folioprep3D {

// Frame pixel format codes of IView::Init and IRenderFrameTarget::PresentFrame.
enum : int32_t {
    kPixelsRGBA = 0,
    kPixelsBGRA = 1,
    kPixelsRGB = 2,
    kPixelsBGR = 3,
};

// Material classes answered by IMaterialTypes::MaterialClass.
enum : int32_t {
    kClassNone = 0,
    kClassPrinting = 1,
    kClassMonoPrint = 2,
    kClassCoating = 3,
    kClassSpecialInk = 4,
    kClassFoil = 5,
    kClassRelief = 6,
    kClassBackground = 7,
    kClassLamination = 8,
};

// Navigation modes of IView::BeginNavigation.
enum : int32_t { kNavigateOrbit = 0, kNavigateDolly = 4, kNavigatePan = 6 };

// Implemented by the program: the surfaces of the layers, asked by layer ids. The pixels stay
// the program's; the library copies them during the call.
class ITextureProvider {
public:
    virtual bool Reserved0() = 0;
    virtual int GetColorTexture(const std::vector<int32_t>& ids, int32_t unused,
                                View3DTexture* out) = 0;
    virtual int Reserved2(int32_t, int32_t, int32_t, void*) = 0;
    virtual int GetMaskTexture(const std::vector<int32_t>& ids, int32_t unused1, int32_t unused2,
                               View3DTexture* out) = 0;
    virtual bool GetTextureInfo(View3DTextureInfo* out) = 0;

protected:
    ~ITextureProvider() = default;
};

// Implemented by the program: takes each rendered frame, within IView::Render.
class IRenderFrameTarget {
public:
    virtual void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height,
                              int32_t format, int32_t stride) = 0;

protected:
    ~IRenderFrameTarget() = default;
};

class INavigation {
public:
    virtual bool Move(int32_t mode, const View3DPointer* pointer) = 0;

protected:
    ~INavigation() = default;
};

class IAnimation {
public:
    virtual bool Step(double elapsed, uint8_t* done) = 0;

protected:
    ~IAnimation() = default;
};

class IView {
public:
    virtual bool Init(int32_t width, int32_t height, int32_t format, int32_t rowAlignment) = 0;
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual bool Resize(int32_t width, int32_t height, int32_t format, int32_t rowAlignment) = 0;
    virtual bool Render(IRenderFrameTarget* target) = 0;
    virtual bool FrameDue(int32_t a, int32_t b) = 0;
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual INavigation* BeginNavigation(int32_t mode, const View3DPointer* pointer) = 0;
    virtual void EndNavigation(INavigation* navigation) = 0;
    virtual void Reserved11() {}
    virtual void SetEnvironment(const View3DEnvironment& environment) = 0;
    virtual void Reserved13() {}
    // times points at two doubles, duration then elapsed; the duration is written.
    virtual IAnimation* StartAnimation(int32_t kind, double* times) = 0;
    virtual bool EndAnimation(IAnimation* animation) = 0;

protected:
    ~IView() = default;
};

class IScene {
public:
    virtual void Reserved0() {}
    // box: 0, 0, width, height (inches), 0
    virtual void SetPageSize(const double box[5]) = 0;
    virtual void Reserved2() {}
    virtual bool SetLayers(const std::vector<View3DLayer>& layers, ITextureProvider* provider) = 0;
    virtual bool UpdateLayers(const std::vector<View3DLayer>& layers) = 0;
    virtual void Reserved5() {}
    virtual void SetSubstrate(const std::string& name, int32_t count, double thickness) = 0;
    virtual bool SetTextureProvider(ITextureProvider* provider) = 0;
    virtual void PrepareExport(const View3DExportSettings& settings, IView* view) = 0;
    virtual bool Export(ITextureProvider* provider, const std::string& path,
                        const View3DExportSettings& settings, IView* view) = 0;
    virtual IView* CreateView() = 0;
    virtual void ReleaseView(IView* view) = 0;

protected:
    ~IScene() = default;
};

class IMaterialLibrary {
public:
    virtual void FillMaterials(int32_t group, std::vector<View3DMaterial>& list) = 0;
    virtual void Reserved1() {}
    virtual void Update(int32_t group, const std::string* oldName,
                        const View3DMaterial& material) = 0;
    virtual bool Create(int32_t group, const View3DMaterial& source, View3DMaterial& made) = 0;
    virtual bool Delete(int32_t group, const View3DMaterial& material) = 0;
    virtual void Close() = 0;

protected:
    ~IMaterialLibrary() = default;
};

class IMaterialTypes {
public:
    virtual int32_t MaterialClass(int32_t group, int32_t type) = 0;
    virtual bool HasLibrary(int32_t group) = 0;
    virtual bool HasColor(int32_t type) = 0;
    virtual bool IsUserEditable(int32_t type) = 0;

protected:
    ~IMaterialTypes() = default;
};

// Image lists of IDocMgr::FillImageList.
enum : int32_t { kImagesDiffuse = 0, kImagesReflection = 1, kImagesThird = 2 };

class IDocMgr {
public:
    virtual IScene* CreateScene() = 0;
    virtual void ReleaseScene(IScene* scene) = 0;
    virtual void SetResourceFolder(const std::string& folder, const std::string& unused) = 0;
    virtual void FillSubstrateGroups(std::vector<View3DSubstrateGroup>& list) = 0;
    virtual void FillImageList(int32_t kind, std::vector<std::string>& list) = 0;
    virtual void FillTemplates(std::vector<View3DTemplate>& list) = 0;
    // The rendering context's largest texture edge; 0 when no context can be made.
    virtual int32_t MaxTextureEdge() = 0;
    virtual IMaterialLibrary* MaterialLibrary() = 0;
    virtual IMaterialTypes* MaterialTypes() = 0;
    // Why no rendering context could be made; empty while rendering works (or was not tried).
    virtual std::string ContextProblem() = 0;

protected:
    ~IDocMgr() = default;
};

} // namespace Folioprep3D

extern "C" {
// One manager per process: the first call makes it, later calls return the same one.
Folioprep3D::IDocMgr* CreateDocMgr();
void ReleaseDocMgr(Folioprep3D::IDocMgr* manager);
}
