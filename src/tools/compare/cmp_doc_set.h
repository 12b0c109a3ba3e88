// The compare tool's model: document A (the document the window was opened for) and its partner
// B, the page shown of each, the compared rectangle of each page, the inks of both pages and
// their union with the user's on/off choices, the display mode and the per-pixel colour
// difference of the on-screen comparison; and the report runs over page ranges.
//
// Comparing never changes a document: a rotated page is shown upright through its upright
// matrix (rendering and picking), so nothing is turned and no modified flag is touched. All
// geometry of the set (boxA, boxB, picked points) is in points of the upright page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "toolui/compare_report_service.h"

class AnyAbort;
class AnyProgress;
class CS_IndexCard;
class FilePath;
class Layer;
class LayerColor;
class Page;
class PageRange;
class PDFTool;
class SColTable;

// The stored record of a compare report ("KRVS_Tools"/"Compare" of its first page).
struct CompareRecord {
    double resolution = 0;
    int strength = 0;
    bool ignoreTransparent = false;
    bool ignoreDieline = false;
    int boxKind = 0;
    std::string path1, path2;
    int page1 = 0, page2 = 0;
    double box1[4] = {0, 0, 0, 0};
    double box2[4] = {0, 0, 0, 0};
};
// False when the first page carries no record (both levels must be dictionaries).
bool ReadCompareRecord(PDDoc doc, CompareRecord& out);

class CMPDocSet {
public:
    // From a compare result file: the two rebuilt surfaces (owned by the caller, which keeps
    // them while the set lives), their pages and the file's inks (copied).
    CMPDocSet(PDFTool* surfaceA, int pageA, PDFTool* surfaceB, int pageB, const SColTable* colors,
              int boxKind);
    // From a host document view (null: the active one); pairs B by page list, stored record or
    // page count. Without a document the set stays empty (no A).
    CMPDocSet(int boxKind, AVDoc hostView);
    ~CMPDocSet();
    CMPDocSet(const CMPDocSet&) = delete;
    CMPDocSet& operator=(const CMPDocSet&) = delete;

    // --- Documents and pages ---
    PDFTool* docA() const { return docA_.get(); }
    PDFTool* docB() const { return docB_.get(); }
    PDDoc pdDocA() const;
    PDDoc pdDocB() const;
    AVDoc hostView() const { return hostView_; }
    int pageA() const { return pageA_; }
    int pageB() const { return pageB_; }
    const double* boxA() const { return boxA_; }
    const double* boxB() const { return boxB_; }
    int boxKind() const { return boxKind_; }
    AnyInfo& info() { return info_; }

    // Display mode 1 A, 2 B, 3 difference dark on white, 4 light on dark, 5 highlight colour;
    // always 1 without B.
    int viewMode() const { return docB_ ? viewMode_ : 1; }
    void setViewMode(int mode) { viewMode_ = mode >= 1 && mode <= 5 ? mode : 1; }
    bool GetUseOutputIntent() const { return useOutputIntent_; }
    void SetUseOutputIntent(bool on) { useOutputIntent_ = on; }

    // Makes page `page` of hostDoc document B (see the pairing rules); true when a B exists and
    // the set's messages hold no error.
    bool PairWith(PDDoc hostDoc, int page);
    void DropB();
    // Follows a new page of A (B follows by the page list or by its offset); false when the
    // page is the current one or there is no A, else whether a B exists afterwards.
    bool SetPageA(int page);
    void SetBoxKind(int kind);

    // The matrix that turns page user space of A (B) upright: rotation by minus the page's
    // /Rotate, then the turned MediaBox's lower-left corner to the origin.
    const double* uprightA() const { return uprightA_; }
    const double* uprightB() const { return uprightB_; }

    // --- Inks ---
    SColTable* GetColorsA();
    SColTable* GetColorsB();
    SColTable* GetColors();
    // Copies of the union's switched-off inks; null when none is.
    std::unique_ptr<SColTable> GetIgnoredColors();
    int CountProcess();
    int CountSpot();
    int CountTransparent();
    bool AllProcessShown();
    bool AllSpotShown();
    bool AllTransparentShown();
    void ShowProcess(bool on);
    void ShowSpot(bool on);
    void ShowTransparent(bool on);

    // --- Geometry ---
    // Unit 0 mm, 1 cm, 2 pt, 3 inch, 4 um.
    bool GetSizeA(int unit, double& width, double& height);
    bool GetSizeB(int unit, double& width, double& height);

    // --- Picking (points of upright page A) ---
    // Picks on each page the topmost layer at the point whose inks are not all switched off
    // (BelowPrevious: the first such layer below the previous pick); B's point is moved by the
    // offset of the two compared boxes. The page models are built on first use and kept until
    // the page changes; no document is marked as changed.
    enum class PickStart : bool { Top, BelowPrevious };
    void PickLayers(double x, double y, PickStart next);
    // The picked layer's colour at the point (a reference for the caller; CMYK 0/0/0/0 for a
    // layer without one) and its overprint state; null and false without a pick.
    LayerColor* GetPointColorA(double x, double y, bool& overprint);
    LayerColor* GetPointColorB(double x, double y, bool& overprint);
    Layer* pickedA() const { return pickedA_; }
    Layer* pickedB() const { return pickedB_; }

    // --- Difference raster ---
    // rgbA, rgbB: width x height pixels of 3 bytes over the same area of both pages.
    bool ComputeDeltaE(int width, int height, const uint8_t* rgbA, const uint8_t* rgbB);
    double GetDeltaEPercent(int x, int y) const;
    const uint8_t* deltaE() const { return deltaE_.data(); }
    int deltaEWidth() const { return deltaWidth_; }
    int deltaEHeight() const { return deltaHeight_; }

    // --- Report runs ---
    // The report of A's file name and "_p%d.pdf" (pageA + 1) in the folder; empty without A.
    std::string ReportPath(const FilePath& reportFolder) const;
    // Pairs the n-th page of rangeA with the n-th of rangeB. Messages of the run, and those
    // the set held from before (a source that did not open), go into runInfo; the set's own
    // list is cleared. True when the report was saved.
    // The unit the resolution is given in; a report saved is opened in the host or not.
    enum class ResolutionUnit : bool { PerInch, PerCentimetre };
    enum class ReportAfter : bool { Closed, Opened };
    bool WriteReport(int strength, double resolution, IgnoredInks ignored,
                     const CompareReportOptions& options, ResolutionUnit unit,
                     const PageRange& rangeA, const PageRange& rangeB, const FilePath& reportFolder,
                     AnyProgress* progress, AnyAbort* abort, ReportAfter after, AnyInfo& runInfo);
    // The one-page report of a result file from the caller's width x height raster over boxA.
    bool WriteResultReport(int width, int height, const uint8_t* diffRaster, int threshold,
                           const CompareReportOptions& options, const FilePath& reportFolder,
                           AnyProgress* progress, AnyAbort* abort, ReportAfter after,
                           AnyInfo& runInfo);

    // The page map of a page list (tests and the frame): source index and page per page of A,
    // -1 for none; empty when no page list applies.
    const std::vector<int>& pageSources() const { return pageSource_; }
    const std::vector<int>& pagesInSource() const { return pageInSource_; }
    int sourceCount() const { return static_cast<int>(sources_.size()); }
    AVDoc source(int i) const { return sources_[size_t(i)]; }

private:
    void initEmpty(int boxKind);
    // Reads the box of the current kind of a page, turned upright; true when the page really
    // has a box of that kind.
    bool readBox(PDFTool& doc, int page, int kind, double box[4], double upright[6]) const;
    void readBoxA();
    void AlignBoxes();
    void releasePageA();
    void releasePageB();
    void readPageList();
    bool pairFromStoredRecords();
    void pairByPageCount();
    bool examineRecord(PDDoc report);
    // Opens a partner file through the host: only an existing regular file; null otherwise.
    AVDoc openSource(const std::string& utf8Path);
    std::vector<AVDoc> otherViews() const;
    // The page model of a document's page, built when missing (null when it cannot be).
    Page* pageModel(PDFTool* doc, int page, ObjRef<Page>& model);
    Layer* pickIn(PDFTool* doc, int page, ObjRef<Page>& model, const double upright[6], double x,
                  double y, Layer* below);
    LayerColor* pointColor(Layer* picked, const double upright[6], double x, double y,
                           bool& overprint);

    AnyInfo info_;
    std::unique_ptr<PDFTool> docA_;
    std::unique_ptr<PDFTool> docB_;
    int pageA_ = 0;
    int pageB_ = 0;
    double boxA_[4] = {0, 0, 0, 0};
    double boxB_[4] = {0, 0, 0, 0};
    double uprightA_[6] = {1, 0, 0, 1, 0, 0};
    double uprightB_[6] = {1, 0, 0, 1, 0, 0};
    int boxKind_ = 3;
    int viewMode_ = 1;
    bool useOutputIntent_ = false;
    std::unique_ptr<CS_IndexCard> rgbToLab_;
    std::vector<AVDoc> sources_;
    std::vector<int> pageSource_;
    std::vector<int> pageInSource_;
    std::unique_ptr<SColTable> colorsA_;
    std::unique_ptr<SColTable> colorsB_;
    std::unique_ptr<SColTable> colorsAll_;
    std::unique_ptr<SColTable> colorsKept_;
    ObjRef<Page> modelA_;
    ObjRef<Page> modelB_;
    Layer* pickedA_ = nullptr; // borrowed from modelA_
    Layer* pickedB_ = nullptr;
    std::vector<uint8_t> deltaE_;
    int deltaWidth_ = 0;
    int deltaHeight_ = 0;
    AVDoc hostView_ = nullptr;
    PDDoc heldA_ = nullptr; // the host reference taken on A's document
};
