// The document model of one varnish 3D viewer window: one page of a host document, its inks
// sorted into finishing layers, their materials, the viewer settings and the 3D library's scene
// and view. Panels and handlers of the viewer work only through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "render3d/folioprep3d.h"

class AnyInfo;
class ConfigFile;
class GEVDeviceContext;
class PDFTool;
class SColTable;
class SColor;
class View3DFrameTarget;
class View3DRenderer;

// Ink purposes the viewer knows, as finishing-layer kinds.
enum View3DKind : int32_t {
    kKindPrinting = 1,
    kKindCoating = 2,
    kKindMonoPrint = 7,
    kKindSpecialInk = 8,
    kKindFoil = 9,
    kKindBackground = 10,
    kKindLamination = 11,
    kKindBraille = 12,
    kKindEmbossing = 13,
    kKindIgnore = 14,
};

// Length units of the getters and setters: 0 mm, 1 cm, 2 pt, 3 in, 4 µm; others count as pt.
int View3DNavigationMode(int bits, int tool);

class View3DData {
public:
    static constexpr int kListCount = 10;

    // A null document view means the host's active one. tempFolder is the TEMP folder (the
    // protocol document goes into a private folder below it); toolSetFolder holds "config".
    View3DData(AVDoc documentView, const FilePath& tempFolder, const FilePath& toolSetFolder);
    ~View3DData();
    View3DData(const View3DData&) = delete;
    View3DData& operator=(const View3DData&) = delete;

    // Reload and queries.
    uint8_t ReloadIfChanged();
    uint8_t SetPage(int32_t page);
    void MarkDocumentChanged();
    // A contents change of the shown page waits for the next ReloadIfChanged.
    bool IsReloadPending() const { return reloadPending_ != 0; }
    bool ClassifyInks();
    void LoadMaterials();
    void LoadLibraryLists();
    void LoadTemplates();
    int GetMaxTextureSize() const;
    void GetDocumentFolder(FilePath& out);
    int GetMaterialCount(int purpose) const;
    const char* GetMaterialName(int purpose, int index);
    const char* GetMaterialDescription(int purpose, int index);
    int FindMaterial(int purpose, const char* name);
    int GetSubstrateGroupCount() const { return static_cast<int>(substrateGroups_.size()); }
    int GetSubstrateCount(int group) const;
    const char* GetSubstrateGroupName(int group);
    const char* GetSubstrateName(int group, int index);
    int GetTemplateCount() const { return static_cast<int>(templates_.size()); }
    const char* GetTemplateName(int index);
    int GetReflectionImageCount() const { return static_cast<int>(reflectionImages_.size()); }
    const char* GetReflectionImageName(int index);
    static int ListOfKind(int purpose);
    static int KindOfList(int list);
    static int LibraryGroupOf(int purpose);
    bool IsKindSupported(int purpose) const;
    static bool IsInkKind(int purpose) { return purpose != kKindBackground && purpose != kKindLamination; }
    bool IsInkLayer(int ink) const;

    // Settings.
    void LoadSettings();
    void SaveSettings();
    bool IsBackgroundOn() const;
    void SetBackgroundOn(bool on);
    int GetBackgroundIndex() const;
    void SetBackgroundIndex(int index);
    bool IsLaminationOn() const;
    void SetLaminationOn(bool on);
    int GetLaminationIndex() const;
    void SetLaminationIndex(int index);
    int GetSubstrateGroupIndex() const;
    int GetSubstrateIndex() const;
    void SetSubstrate(int group, int index);
    int GetDiffuseImageIndex() const;
    int GetReflectionImageIndex() const;
    bool SetReflectionImage(int index);
    bool IsOpenInHost() const;
    void SetOpenInHost(bool on);
    int GetTemplateIndex() const;
    void SetTemplateIndex(int index);
    int GetPageBoxKind() const { return pageBox_; }

    // Materials.
    bool MaterialHasColor(int purpose, int index);
    bool IsMaterialCustom(int purpose, int index);
    bool HasMaterialHeight(int purpose, int index) const;
    bool IsMaterialEditable(int purpose, int index);
    bool IsMaterialUsed(int purpose, int index);
    bool MaterialNameExists(const char* utf8) const;
    bool CanDeleteMaterial(int purpose, int index);
    bool GetMaterialColor(int purpose, int index, double& red, double& green, double& blue);
    bool SetMaterialColor(int purpose, int index, double red, double green, double blue);
    double GetMaterialHeight(int purpose, int index, int unit) const;
    bool SetMaterialHeight(int purpose, int index, double value, int unit);
    bool SetMaterialDescription(int purpose, int index, const char* text);
    int NewMaterial(int purpose, int source);
    bool RenameMaterial(int purpose, int index, const char* name);
    bool DeleteMaterial(int purpose, int index);

    // Inks (indexes into the ink table).
    int GetInkCount() const;
    SColor* GetInk(int ink) const;
    void SetInkMaterial(int ink, int material);
    // The name of the ink's material in its kind's list; null when it has none there.
    const char* GetInkMaterialName(int ink);
    int SetInkKind(int ink, int purpose, int material);
    void SetInkVisible(int ink, bool visible);
    bool InkHasHeight(int ink);
    double GetInkHeight(int ink, int unit);
    bool SetInkHeight(int ink, double value, int unit);
    bool IsInkColorEditable(int ink);
    void GetInkDisplayColor(int ink, double& red, double& green, double& blue);
    bool SetInkDisplayColor(int ink, double red, double green, double blue);

    // Substrates and environment images.
    double GetSubstrateThickness(int group, int index, int unit) const;
    void SetSubstrateThickness(int unit, double value);
    bool AddReflectionImage(const FilePath& file);

    // Scene, view, navigation, export.
    void CreateScene();
    void SetSceneSize();
    bool ApplySubstrate();
    void BuildLayers();
    void ApplyLayers();
    void UpdateLayers();
    void ApplyEnvironment();
    static void SetDefaultBackground(View3DBackground& background);
    void CreateView(GEVDeviceContext& dc);
    void Draw(GEVDeviceContext& dc);
    void ResizeView();
    void DestroyView();
    bool NeedsRedraw();
    uint8_t BeginNavigation(int x, int y, int bits, int tool);
    uint8_t MoveNavigation(int x, int y, int bits, int tool);
    uint8_t EndNavigation(int x, int y, int bits, int tool);
    uint8_t StepNavigation(int x, int y, uint8_t direction, int bits);
    uint8_t StartAnimation(int kind);
    bool StopAnimation();
    bool StepAnimation(double seconds, uint8_t& done);
    bool IsAnimationRunning() const { return animation_ != nullptr; }
    uint8_t ExportPDF(const FilePath& target);
    void OpenProtocol();
    // Where the protocol document goes (empty without one).
    const FilePath& ProtocolPath() const { return protocolPath_; }

    // What the render bridge and the tests read.
    PDFTool* GetDocument() const { return document_.get(); }
    AnyInfo* GetMessages() const { return info_.get(); }
    SColTable* GetInkTable() const { return inks_.get(); }
    SColTable* GetStoredInkTable() const { return storedInks_.get(); }
    int32_t GetPage() const { return page_; }
    // The page box shown, upright (the page's /Rotate composed in), in points; false when the
    // page has none.
    bool GetUprightPageBox(double box[4], int32_t* rotate) const;
    PDFTool* GetProtocol() const { return protocol_.get(); }
    void SetIdle(bool idle) { idle_ = idle; }
    bool IsIdle() const { return idle_ != 0; }
    const std::vector<View3DLayer>& Layers() const { return layers_; }
    Folioprep3D::IScene* Scene() const { return scene_; }
    Folioprep3D::IView* View() const { return view_; }
    View3DRenderer* Renderer() const { return renderer_.get(); }
    static int32_t GetViewPixelFormat(int layout);
    FilePath SettingsPath() const;
    FilePath StoredInkPath() const;

private:
    View3DMaterial* material(int purpose, int index);
    const View3DMaterial* material(int purpose, int index) const;
    View3DMaterial* inkMaterial(int ink);
    // The ink's material name: its alias, or its own name where the two are the same (the ink
    // table keeps no alias equal to the name).
    static const char* materialNameOf(const SColor& ink);
    const char* keep(const std::string& text);
    int getLong(const char* key, int fallback) const;
    bool present(const char* key) const;
    void reportContextProblem();
    Folioprep3D::IMaterialTypes* types() const;
    Folioprep3D::IMaterialLibrary* library() const;
    bool clampPointer(int x, int y, View3DPointer& p) const;

    AVDoc docView_ = nullptr;
    std::unique_ptr<AnyInfo> info_;
    PDDoc pdDoc_ = nullptr;
    std::unique_ptr<PDFTool> document_;
    int32_t page_ = 0;
    int32_t pageBox_ = 1;
    std::unique_ptr<SColTable> inks_;
    std::unique_ptr<SColTable> storedInks_;
    std::unique_ptr<View3DRenderer> renderer_;
    std::unique_ptr<View3DFrameTarget> frameTarget_;
    FilePath toolSet_;
    FilePath tempFolder_;
    std::unique_ptr<ConfigFile> settings_;
    std::string text_;
    std::unique_ptr<PDFTool> protocol_;
    FilePath protocolPath_;
    uint8_t idle_ = 1;
    uint8_t reloadPending_ = 0;
    Folioprep3D::IScene* scene_ = nullptr;
    Folioprep3D::IView* view_ = nullptr;
    Folioprep3D::INavigation* navigation_ = nullptr;
    Folioprep3D::IAnimation* animation_ = nullptr;
    std::vector<View3DLayer> layers_;
    double times_[2] = {0, 0}; // animation duration, elapsed
    std::vector<View3DSubstrateGroup> substrateGroups_;
    std::vector<View3DMaterial> materials_[kListCount];
    std::vector<View3DTemplate> templates_;
    std::vector<std::string> diffuseImages_;
    std::vector<std::string> reflectionImages_;
    std::vector<std::string> thirdImages_;
    bool contextReported_ = false;
};

// The one document manager of the process: made by the first viewer, released at unload.
// Existing answers null while none was made; MadeIfNone makes it then.
enum class View3DMgr : bool { Existing, MadeIfNone };
Folioprep3D::IDocMgr* View3DDocMgr(View3DMgr want);
void ReleaseView3DLibrary();
