// GeometryData: the settings model and run logic of the geometry tool: page boxes, proof-colour
// outlines, page format (scaling, fitting, rotation, flipping), splitting, combining and tiling,
// content position and clipping, printer's marks and bleed. It keeps its settings under "Geo*"
// keys of the global settings file and its parameter sets (page-box sets) in "PageBoxSets",
// owns the split and grid models, and changes the document through its PDFTool and the
// page-box engine (PageBoxSet). Host thread only.
//
// Lengths the user edits are held in the model's length unit (0 mm, 1 cm, 2 pt, 3 inch,
// 4 micrometre; other codes count as points). Rectangles are x0, y0, x1, y1.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "settings/trfm_tool.h"
#include "toolui/dialog_data.h"

class BorderSpace;
class CosSnapshot;
class Page;
class GridData;
class PDFLayerList;
class PDFPage;
class PageBoxSet;
class SColor;
class SColTable;
class SplitData;

class GeometryData : public DialogData {
public:
    // Modes: the geometry page the user works on.
    enum Mode : int {
        kModeBoxes = 0,
        kModeProofColor = 1,
        kModeFormat = 2,
        kModeSplit = 3,
        kModeContent = 4,
        kModeMarks = 5,
        kModeBleed = 6,
        kModeNone = 7,
    };
    // Current set indices besides the set list.
    static constexpr int kSetDocument = -1;
    static constexpr int kSetAutomatic = -2;
    static constexpr int kSetContent = -3;
    static constexpr int kSetCustom = -4;

    GeometryData();
    explicit GeometryData(const DialogData& other);
    GeometryData& operator=(const GeometryData&) = delete;
    ~GeometryData() override;

    // --- model, settings and binding ---
    DialogData* Clone() const override {
        return new GeometryData(static_cast<const DialogData&>(*this));
    }
    // The base selection, then the page-box set written to the set's file (error 57).
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    // Loads a page-box set (or takes the document, automatic, content or colour box) into the
    // edited box.
    bool SelectSet(int index) override;
    // The base deletion; the format and tile sets follow the list.
    bool DeleteCurrentSet() override;
    // Opens the document object, normalises every page (user unit, rotation) and makes the
    // page-box engine.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "PageBoxSets"; }
    bool IsFactorySet(const char* name) const override;
    PDFTool* GetPDFTool() const override { return tool_.get(); }
    void UpdateView(ViewRedraw redraw) override;
    bool SetCurrentPage(int n) override;
    void OnPagesChanged(int from, int to, int operation) override;
    void SetLengthUnit(int code) override;

    void SetDefaults();
    void CopySettings(const GeometryData& other);
    void LoadPrefs();
    void SavePrefs();
    void RefreshPageBoxes();
    SColTable* GetPageColors();
    bool BoxFromColor(int i);
    void ShowPageLabel();
    bool HasLowResView() const;

    // --- settings editing ---
    static int GetAnchor();
    void SetAnchor(int anchor);
    void SetBoxKind(int kind);
    void SetBoxWidth(double w);
    void SetBoxHeight(double h);
    void SetBoxX(double x);
    void SetBoxY(double y);
    double GetBoxX(const double rect[4]) const;
    double GetBoxY(const double rect[4]) const;
    double GetBoxX(int kind) const { return GetBoxX(pageBoxes[kind]); }
    double GetBoxY(int kind) const { return GetBoxY(pageBoxes[kind]); }
    void StoreBoxAsAdjustment();
    void SetScaleBox(int kind);
    // Kept: the other side follows, at the same page scale.
    enum class Proportion : bool { Free, Kept };
    void SetFitWidth(double w, Proportion proportion);
    void SetFitHeight(double h, Proportion proportion);
    bool SelectFormatSet(int index);
    void SetTileWidth(double w);
    void SetTileHeight(double h);
    bool SelectTileSet(int index);
    int GetSplitCount() const;
    int GetSplitMirror() const;
    void SetSplitMirror(int m);
    void SetSplitMode(int m);
    void SetSplitAcross(bool across);
    int SetSplitCount(int n);
    void SetSplitSize(int i, double size);
    double GetSplitSize(int i) const;
    bool PairingApplies() const;
    void SetMarkColor(const char* name);
    void SetAutoMarkOffset(bool on);
    void UpdateAutoMarkOffset();
    const char* GetProofColor(double* cmyk) const;
    void SetProofColor(const char* name, const double* cmyk);
    bool IsProofColorUsed();
    bool HasUndo() const;
    // 3 points in the current unit: the smallest tile or split part.
    double MinPartSize() const;

    // --- modes ---
    bool SelectMode(int newMode);
    bool LeaveMode();
    // Measuring off: its marks invalidated, the message list cleared (nothing when already off).
    void StopMeasuring();

    // --- runs: the current mode on the bound document (file null) or on a file ---
    // onBound receives whether the run worked on the bound document; keepRange keeps the
    // selection's mode and intervals for a file (else a file is run on all its pages).
    void Apply(const char* file, bool* onBound, FileRange keepRange);
    void ApplyFiles(const char* const* files, int n, FileRange keepRange);
    int ApplyBoxes(const char* file, bool* onBound, FileRange keepRange);
    int ApplyProofColor(const char* file, bool* onBound, FileRange keepRange);
    int ApplyFormat(const char* file, bool* onBound, FileRange keepRange);
    int ApplySplit(const char* file, bool* onBound, FileRange keepRange);
    int ApplyContent(const char* file, bool* onBound, FileRange keepRange);
    int ApplyMarks(const char* file, bool* onBound, FileRange keepRange);
    // The bound document object without a file; else the file opened and normalised (null when
    // it does not open), with the selection fitted into range.
    PDFTool* OpenRunDocument(const char* file, PageRange& range, FileRange keepRange);
    void RefreshAfterRun();
    int DeletePages();
    bool CanDeletePages() const;
    void AddEmptyPage(bool before);
    void RotateCurrentPage(int angle);
    // Turns the pages of the range by 90, 180 or 270 degrees ("IDS_GeoRotaDone" with the count).
    void RotatePages(int angle);
    // The working rectangle was typed, dragged or nudged: the size source becomes the customer.
    void MakeSourceCustom() { currentSet_ = kSetCustom; }
    void RemoveProofColor(const char* file, FileRange keepRange);
    void RemoveProofColorFiles(const char* const* files, int n, FileRange keepRange);
    void Undo();

    // --- proof marking of split parts and tiles (outlines, tiles numbered with their size) ---
    int MarkSplitParts(const char* file, FileRange keepRange);
    void MarkSplitPartsFiles(const char* const* files, int n, FileRange keepRange);
    int MarkTiles(const char* file, FileRange keepRange);
    void MarkTilesFiles(const char* const* files, int n, FileRange keepRange);

    // --- bleed: where content reaches the trim edges, extended into the bleed ---
    void AnalyseBleed();
    // Page n's analysis from its parsed page (null: none when it does not parse).
    std::unique_ptr<BorderSpace> BuildBorderSpace(int n, PDFPage* parsed);
    static void CollectBorderLayers(PDFLayerList* layers, BorderSpace& space, const double trim[4],
                                    const double outer[4], double m);
    void ReportBleed(int n, BorderSpace& space);
    void ApplyBleed();
    void DrawBleedGaps();
    void ClearBleedResults();
    std::unique_ptr<PDFPage> ParsePage(int n);
    // The places of page n found so far (null: not analysed).
    BorderSpace* bleedResult(int n) const;
    // Places (stretches in state 1) of an analysis.
    static int CountBleedPlaces(const BorderSpace& space);

    // --- page-view overlay, dragging, snapping and measuring ---
    void DrawOverlay();
    // What InvalidateOverlay repaints of what DrawOverlay draws: the page boxes of the mode,
    // the movable items; update: drawn anew at once, the page view redrawn at the end.
    struct OverlayParts {
        bool boxes = false;
        bool items = false;
        bool update = false;
    };
    void InvalidateOverlay(OverlayParts parts);
    // A press at device point (x, y): drags an edge, a corner or the box (the callback sees the
    // changing rectangle), or with Ctrl in the boxes mode snaps the edited box to an object.
    bool TrackDrag(int x, int y, TrfmTool::StepProc callback, void* data);
    int GetCursorAt(int x, int y);
    int CursorForEdges(int edges) const;
    bool SnapBoxToObjects(double rect[4], int x, int y);
    void MoveContent(double x, double y);
    void StartMeasuring();
    // A click of the measuring: follows the mouse while the button is down.
    void AddMeasurePoint(int x, int y);
    void ShowMeasureText();
    // The measuring text of the points set, as ShowMeasureText shows it.
    std::string MeasureText() const;
    void DrawMeasureMarks();
    void InvalidateMeasureMarks();

    // --- split parts and page pairing ---
    void GetSplitPartRect(double out[4], int k) const;
    void GetSplitPartRectPt(PDFTool* document, int page, double out[4], int k) const;
    int GetSplitLineRect(double out[4], int i, const double* sizes) const;
    int FindSplitPart(int x, int y);
    void AdjustSplitByDrag(const double rect[4]);
    const char* GetPairPattern(int kind) const;

    // --- the unit names of texts: "mm", "cm", "pt", "inch", "um", else "" ---
    static const char* UnitName(int unit);

    // Fields, in the current unit unless said.
    PageBoxSet* boxSet() const { return boxSet_.get(); }
    GridData* grid() const { return grid_.get(); }
    SplitData* split() const { return split_.get(); }
    SColTable* proofColors() const { return proofColors_.get(); }
    SColTable* markColors() const { return markColors_.get(); }
    SColor* markColor() const { return markColor_.get(); }
    // The edges of the drag rectangle under a device point, as the current mode allows them.
    int grabbedEdges(int x, int y);
    // Creates the grid or split model (given the model's unit) when there is none.
    GridData* EnsureGrid();
    SplitData* EnsureSplit();

    double pageBoxes[5][4] = {};
    int mode = kModeNone;
    int boxKind = 3;
    double editedBox[4] = {};
    double proofWidth = 0;
    bool proofDash = false;
    bool proofDraw[5] = {};
    double proofSize = 12; // points
    std::string proofFonts[3];
    int16_t proofFont = 0;
    bool proofLabels = true;
    bool useGrid = false;
    int gridBox = 3;
    int scaleMode = 0;
    int scaleBox = 3;
    int formatSet = 0;
    double fitWidth = 0, fitHeight = 0;
    double pageScaleX = 1, pageScaleY = 1;
    double contentScaleX = 1, contentScaleY = 1;
    int rotation = 0;
    bool rotationOn = false;
    bool splitAcross = true;
    int16_t pairing = 0;
    int splitMode = 0;
    int tileMode = 0;
    int tileMirror = 0;
    int tileSet = 0;
    int sectionPages = 1024;
    double tileWidth = 0, tileHeight = 0;
    double contentBox[4] = {};
    int clipBox = 0;
    int optiBox = 0;
    int contentAnchorBox = 3;
    bool center = true;
    bool clip = true;
    bool opti = true;
    double trimMarkOffset = 0, regMarkOffset = 0;
    double trimMarkLength = 0, regMarkLength = 0;
    double trimMarkWidth = 0, regMarkWidth = 0;
    int regMarkSides = 2;
    bool useTrimMarks = true;
    bool useRegMarks = false;
    bool autoMarkOffset = false;
    bool marksExtendMedia = true;
    bool marksReplace = false;
    double bleedLeft = 0, bleedRight = 0, bleedBottom = 0, bleedTop = 0;
    bool bleedUseBox = true;
    bool bleedScaleImages = true;
    double measurePoints[2][2] = {}; // points
    int measureCount = -1;
    bool measureContinuous = false;

protected:
    // The box of kind `kind` of the current page (current unit).
    const double* pageBox(int kind) const;
    void dropPageCaches();
    // Normalises pages first..last (user unit, rotation) of a document object.
    static void normalizePages(PDFTool* document, int first, int last);
    // The content bounding box and the automatic (second) rectangle of the current page, in
    // the current unit; false when the page did not parse.
    bool parseContentBoxes(double content[4], double automatic[4]);
    // Looks a stored set name up: the format and tile sets of LoadPrefs.
    int readStoredSetIndex(const char* nameKey, const char* indexKey);
    void addInfo(int severity, uint16_t code, const char* text);
    // A message-list line: the key's text filled with the arguments.
    void addLine(int level, const char* key, std::initializer_list<FormatArg> args);
    // The common end of a run on a document: a separate document is saved when the run
    // collected no error, and closed.
    void finishRunDocument(PDFTool* document, bool separate);
    // The common start of a run: the run document of the file (the bound one without), whether
    // it is a separate one, and onBound told; null (the document finished) when there is
    // nothing to run on: no document, context, box set or page.
    PDFTool* beginRunDocument(const char* file, FileRange keepRange, PageRange& range,
                              bool& separate, bool* onBound);
    // What a geometry run does on its document: the pages it changed.
    using RunStep = std::function<int(PDFTool* document, const PageRange& range, bool separate)>;
    // One geometry run: step on the run document (its full images first when fullImages), the
    // document finished, then boundDone when the run was on the bound document. The count.
    int runOnDocument(const char* file, bool* onBound, FileRange keepRange, bool fullImages,
                      const RunStep& step, const std::function<void()>& boundDone = {});
    // A run drawing into or removing the proof colour: mark(document, pages) on the full
    // images of the run document when there is one with a box set and pages, the document
    // finished, the messages shown and doneKey's line with the count mark gave when no error
    // came. The count.
    int proofColourRun(const char* file, FileRange keepRange, const char* doneKey,
                       const std::function<int(PDFTool& document, const PageRange& range)>& mark);
    // Runs that change page geometry work on the full images of a low-resolution view.
    static void restoreFullImages(PDFTool* document);
    // The text of a box run that changed no page: why, where the box set tells it.
    const char* noBoxChangeKey() const;
    // Turns the pages of a range; the rotation text with the count.
    void rotateRange(const PageRange& range, int angle);
    // Booklet spreads of the pages first.. (an even count) in sections; answers whether all
    // joined.
    bool combineBooklet(PDFTool* document, int first, int count, bool vertical);
    // Puts back the document a split, combine or tile run changed; answers its pages (0 when
    // nothing came back).
    int undoPages();
    // All pages selected with the current one shown, the boxes read anew, after pages came or
    // went.
    void showPagesAfterSplit(int pages, int current);
    // Runs one file form over a list with the context's abort and progress.
    void runFileList(const char* const* files, int n, const std::function<void(const char*)>& run);
    // The proof outline settings: colour, line width and dash (points), label size, font.
    SColor* proofColour() const;

    std::unique_ptr<PDFTool> tool_;
    std::unique_ptr<PageBoxSet> boxSet_;
    std::unique_ptr<SColTable> pageColors_;
    std::unique_ptr<SColTable> proofColors_;
    std::unique_ptr<GridData> grid_;
    std::unique_ptr<SplitData> split_;
    std::unique_ptr<SColTable> markColors_;
    std::unique_ptr<SColor> markColor_;
    std::unique_ptr<PDFPage> bleedPage_;
    // The undo of a split, combine or tile run on the bound document: the document's objects
    // before it (the page-box snapshot cannot give back pages that came or went).
    std::unique_ptr<CosSnapshot> pagesSnapshot_;
    // The trapping model of the current page, for snapping.
    ObjRef<Page> trapPage_;
    std::vector<std::unique_ptr<BorderSpace>> bleedResults_;
    bool bleedResultsMade_ = false;
    int draggedPart_ = 0;
    double dragRect_[4] = {};
};
