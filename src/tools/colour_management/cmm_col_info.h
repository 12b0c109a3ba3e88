// CMMColInfo: what the colour management tool knows about one open document. The colour-usage
// scan walks the pages of a range with ColorParse and records the colour-space families used by
// graphics and images, the inked process plates, the spot inks, the ink-table colours met as
// plain colours, the highest ink sum, neutral RGB and overprinting gray or white, and the
// calibrated and ICC-based spaces with their profiles, which it exports, replaces or removes.
// The object page (cmm_col_info_objects.cpp) picks single objects through the trapping page
// model, describes and converts them, and the preview (cmm_col_info_preview.cpp) tells the
// colour and overprint the conversion gives one object, as the engine's steps decide it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "colormatch/cmm_page.h"
#include "pdf/cos/paint_side.h"
#include "pdf/doc/view_refresh.h"
#include "tools/colour_management/count_as.h"
#include "trapping/layer.h"

class LayerColor;
class Page;
class PageRange;
class PDFCSpaceSet;
class PDFImageInfo;
class PDFParse;
class PDFPattern;
class PressCMYK;
struct InkedPlates;

class CMMColInfo : public CMMPage {
public:
    // Family indices of familyUse and countSpaces.
    enum Family : int {
        kFamilyCMYK = 0,
        kFamilyRGB = 1,
        kFamilyGray = 2,
        kFamilyLab = 3,
        kFamilyCalRGB = 4,
        kFamilyCalGray = 5,
        kFamilyICCCMYK = 6,
        kFamilyICCRGB = 7,
        kFamilyICCGray = 8,
        kFamilyICCOther = 9,
        kFamilySeparation = 10,
        kFamilyDeviceN = 11,
        kFamilyPattern = 12,
        kFamilyAll = 13,
        kFamilyNChannel = 14,
        kFamilies = 15
    };
    // Kinds of the object page's selection.
    enum ObjectKind : int {
        kFilledPath = 0,
        kText = 1,
        kStrokedPath = 2,
        kBlend = 3,
        kShading = 4,
        kImage = 5,
        kImageMask = 6,
        kForm = 7,
        kPatternObject = 8,
        kRasterImageForm = 9,
        kNoObject = 10,
        kUndetermined = 11
    };
    // Flags of one family or ink: used by graphics, used by images.
    struct Use {
        int16_t graphics = 0;
        int16_t images = 0;
    };

    // tool: the open document; name: kept as the object page's font folder; info: where the
    // messages go. The engine part works in the tool's temporary folder.
    CMMColInfo(PDFTool* tool, const char* name, AnyInfo* info);
    ~CMMColInfo() override;

    // --- colour-usage scan ---
    void clearStatistics();
    bool scanInfo(const PageRange& range, AnyAbort* abort, AnyProgress* progress);
    // One colour in use; values are 16.16 numbers, or null for images and spaces without values.
    // plates: the process plates it paints where the caller read them (a shading's colours, an
    // Indexed image's table), else those of the colour (every plate of its space without values).
    void colorUsed(CountAs as, PDFCSpace& space, Overprint overprint, const ASFixed* values,
                   PDFPattern* pattern, const InkedPlates* plates = nullptr);
    // A shading painted (by sh, or as a shading pattern's) in its space: the plates its colours
    // ink.
    void shadingUsed(PDFCSpace& space, Overprint overprint, CosObj shading);
    void addProfileSpace(PDFCSpace& space);
    bool collectPageInks(PDPage page);
    int32_t countSpaces(int category) const;
    bool writeProfile(int index, const char* path);
    // selection: one flag per entry of profileSpaces (missing entries count as not selected).
    bool replaceProfiles(const PageRange& range, const std::vector<int16_t>& selection,
                         const char* profilePath);
    bool removeProfiles(const PageRange& range, const std::vector<int16_t>& selection);
    // aliases: pairs (ink name, alias); may be null. A new table owned by the caller.
    SColTable* makeUsedInkTable(const std::vector<std::pair<std::string, std::string>>* aliases);
    // The separation name of a pre-separated page; false (empty text) for a composite page.
    static bool getPageSeparation(PDPage page, std::string& name);
    void reportParseError(const PDFParse& parser);
    void reportHostError(ASErrorCode code);

    // --- results of the scan ---
    const std::array<Use, kFamilies>& familyUse() const { return familyUse_; }
    SColTable* pageInks() const { return pageInks_.get(); }
    const std::vector<Use>& pageInkUse() const { return pageInkUse_; }
    const std::array<int16_t, 4>& plateUsed() const { return plateUsed_; }
    double maxInkSum() const { return maxInkSum_; }
    bool neutralRGB() const { return neutralRGB_ != 0; }
    bool grayOverprint() const { return grayOverprint_ != 0; }
    bool whiteOverprint() const { return whiteOverprint_ != 0; }
    SColTable* matchInks() const { return matchInks_.get(); }
    const std::vector<Use>& matchInkUse() const { return matchInkUse_; }
    PDFCSpaceSet& profileSpaces() const { return *profileSpaces_; }
    const std::string& givenName() const { return givenName_; }

    // --- object page ---
    void setParameterSet(CmmPara* para, const SColTable* inkTable, const SColTable* extraInks);
    bool openColorModule();
    bool exportOutputIntent();
    void releaseColorModule();
    // Where the search for the object under the point starts: at the page's first object, or
    // after the one selected, so that repeated picks step through objects lying on top of each
    // other.
    enum class PickFrom : bool { First, AfterSelected };
    // page: 0-based; x and y in points.
    void selectObjectAt(int32_t page, double x, double y, PickFrom from);
    void releasePageModel();
    // How many objects of the parsed page lie at the point (points): the pick chain's length.
    int32_t objectsAtPoint(double x, double y) const;
    // description: where the colour's text goes, or null; sample: an image's colour from its
    // view, or always the pixel under the point.
    LayerColor* colorAtPoint(double x, double y, int32_t* bitsPerComponent, bool* overprint,
                             int32_t* kind, CountAs* as, std::string* description,
                             double* resolution, Layer::ImageSample sample);
    // views: what the host's notice of the changed page does to the views that show it.
    bool convertSelected(PageViews views);
    bool assignProfile(const char* profilePath);
    bool expandIndexedSelected();
    bool recompressSelected(int32_t method, int32_t quality, PageViews views);
    bool isImageSelected() const;
    bool canConvertSelected() const;
    PDFImageInfo* getSelectedImageInfo() const;
    // The picked image XObject or shading object (null otherwise) and the picked layer's box
    // in points; false without either.
    bool selectedObject(CosObj* object, bool* isImage) const {
        return selectedResource(object, isImage);
    }
    bool selectedBox(double rect[4]) const;
    void drawSelection(AVPageView pageView, int32_t drawingMode, SelectionShape shape);
    void invalidateSelection(AVPageView pageView, ViewRedraw redraw);

    Page* pageModel() const { return pageModel_.get(); }
    int32_t pageModelNumber() const { return pageModelNumber_; }
    Layer* selected() const { return selected_; }
    // The temporary file of the document's output-intent profile, and its name.
    const std::string& intentProfilePath() const { return intentProfilePath_; }
    const std::string& intentProfileName() const { return intentProfileName_; }
    CmmPara* parameterSet() const { return para_; }
    SColTable* runInks() const { return runInks_.get(); }

    // --- preview ---
    LayerColor* convertObjectColor(LayerColor& colour, CountAs as, bool* overprint,
                                   int32_t* changeLevel, const SColTable* extraInks, int32_t kind);

private:
    // The press the used plates convert RGB and Lab colours for (made on first use).
    PressCMYK* listPress();
    // The steps of colorUsed.
    void noteMatchedInks(PDFCSpace& space, const double* v);
    void patternColorUsed(CountAs as, PDFCSpace& space, Overprint overprint, const ASFixed* values,
                          PDFPattern* pattern);
    int inkColorUsed(CountAs as, PDFCSpace& space, Overprint overprint, const ASFixed* values,
                     const double* v, int n, double& sum);
    // The process plates an object paints on.
    struct ProcessPlates {
        bool cyan = false;
        bool magenta = false;
        bool yellow = false;
        bool black = false;
    };
    void recordPlates(ProcessPlates plates);
    void markAllPlates() {
        recordPlates({.cyan = true, .magenta = true, .yellow = true, .black = true});
    }
    // The kind of the selection by the object table.
    int32_t selectedKind() const;
    // Restores the document's changed mark when it had none before.
    void keepChangedMark(bool hadChanges);
    bool documentChanged() const;
    // The preview's steps, in the order they apply (cmm_col_info_preview.cpp): the working
    // colour, the colour-space step's spot aliases and ignored profiles, then the engine's
    // decision for the object (a lone image XObject, inline image or shading, else the content's
    // colour, blended in a group, a DeviceN of one real colorant first read as its Separation)
    // as the preview's colour.
    struct PreviewWork;
    void previewStart(LayerColor& colour, PreviewWork& w);
    void previewMapSpots(PreviewWork& w);
    void previewDeviceFallback(PreviewWork& w);
    void previewRealColorant(PreviewWork& w);
    LayerColor* previewContentColor(LayerColor& colour, PreviewWork& w);
    LayerColor* previewLoneObject(LayerColor& colour, PreviewWork& w, bool xobject);
    LayerColor* previewDecided(LayerColor& colour, PreviewWork& w, const LoneColor& decided);
    // The objects the preview made in the shown document (numbered from first on) go again:
    // the result's space moves into the preview's own document when it names one of them, and
    // inks that cached a space made of them drop it.
    void dropPreviewObjects(ASInt32 first, LayerColor* result, const SColTable* extraInks);
    // The selected layer's image or shading object and the page's resource that holds it.
    bool selectedResource(CosObj* object, bool* isImage) const;
    // A profile file read whole and opened through the colour module; its data colour space
    // (0 CMYK, 1 RGB, 2 gray, 5 Lab, ...) and whether it is a device link. False when it does
    // not open as a profile.
    bool openProfileFile(const char* path, int* colorSpace, bool* deviceLink);
    // Points every referrer of the old space's object (collected over the range) to the new
    // one; new null: the alternate.
    bool replaceSpaceReferrers(const PageRange& range, const std::vector<int16_t>& selection,
                               const char* profilePath);

    std::array<Use, kFamilies> familyUse_{};
    std::unique_ptr<SColTable> pageInks_;
    std::vector<Use> pageInkUse_;
    std::array<int16_t, 4> plateUsed_{};
    double maxInkSum_ = 0;
    int16_t neutralRGB_ = 0;
    int16_t grayOverprint_ = 0;
    int16_t whiteOverprint_ = 0;
    std::unique_ptr<SColTable> matchInks_;
    std::vector<Use> matchInkUse_;
    ObjRef<Page> pageModel_;
    int32_t pageModelNumber_ = -1;
    Layer* selected_ = nullptr;
    std::string givenName_;
    std::unique_ptr<PDFCSpaceSet> profileSpaces_;
    // The press the used plates convert RGB and Lab colours for (made on first use).
    std::unique_ptr<PressCMYK> press_;
    std::string intentProfilePath_;
    std::string intentProfileName_;
    // The run's ink table of the object page (the engine part's inks_ points to it).
    std::unique_ptr<SColTable> runInks_;
    // Holds the spaces of preview colours made for them alone; closed with this object.
    PDDoc previewDoc_ = nullptr;
};
