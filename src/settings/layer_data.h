// LayerData: the settings and working model of the object tool. It parses the current page of
// the bound document into layers, keeps a selection of them with a summary of what they have in
// common, describes it in status texts, changes paint, geometry and shading stops of the
// selected layers (every change recorded for undo, then written back and redrawn), draws new
// shapes and serves as the polygon editor's handler. Its few settings live in the global
// settings file; it keeps no parameter sets. Host thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/paint_side.h"
#include "pdf/cos/pdf_cspace.h"
#include "toolui/dialog_data.h"
#include "view/graphic_handler.h"

class BarcodeData;
class PageEditHistory;
class PDFFont;
class PDFImageInfo;
class PDFLayer;
class PDFLayerList;
class PDFPage;
class PDFPathLayer;
class PDFShade;
class PDFToolX;
class PolygonEditor;
class SColor;
class SColTable;

// Settings-file keys of the object tool.
inline constexpr const char* kObjLenUnitKey = "ObjLenUnit";
inline constexpr const char* kObjPageBoxKey = "ObjPageBox";
inline constexpr const char* kObjObjLocaKey = "ObjObjLoca";
inline constexpr const char* kObjPageLocaKey = "ObjPageLoca";
inline constexpr const char* kObjCols4Key = "ObjCols4";
inline constexpr const char* kObjCols3Key = "ObjCols3";
inline constexpr const char* kObjCols1Key = "ObjCols1";
inline constexpr const char* kRtRdAbsKey = "RtRdAbs";
inline constexpr const char* kRtRdRelKey = "RtRdRel";
inline constexpr const char* kRtRdTypKey = "RtRdTyp";

// A 16.16 value as a double.
inline double LayerFixedValue(ASFixed v) {
    return v / 65536.0;
}

// One colour stop of a shading: its place from 0 (start of the domain) to 1 and its colour.
struct ColorStop {
    double position = 0;
    double values[32] = {};
};

// The "differs" words of the selection summary (and, in the edits, the parts left unchanged):
// colour 0x1 fill, 0x2 stroke, 0x4 intent; line 0x3f; ExtGState 0x7f; text 0x1 font, 0x4
// character spacing, 0x8 word spacing, 0x80 size, 0x100 embedding, 0x200 encoding, 0x3ff not
// every object a text.
struct SummaryMasks {
    ASUns16 color = 0;
    ASUns16 line = 0;
    ASUns16 ext = 0;
    ASUns16 text = 0;
};

// What the selected objects have in common, built afresh on every update.
struct SelectionSummary {
    PDFGState common;
    PDFGState scratch;
    SummaryMasks masks;
    double firstSize = 0;
    double currentSize = 0;
    double box[4] = {0, 0, 0, 0};
    bool hasBox = false;
    PDFLayer* reference = nullptr;
    int images = 0;     // kinds 3, 4
    int imageMasks = 0; // 5, 6
    int shadings = 0;   // 7
    int formsAndPaths = 0;
    int texts = 0;
    int visited = 0;
    bool clipBoxes = true;
};

class LayerData : public DialogData, public GraphicHandler {
public:
    // Object classes of GetObjectClass.
    enum ObjectClass {
        kClassPath = 0,
        kClassText = 1,
        kClassImageMask = 2,
        kClassImage = 3,
        kClassShading = 4,
        kClassBarcode = 5,
        kClassForm = 6,
        kClassNone = 7
    };
    using PositionProc = GraphicHandler::NotifyProc;

    LayerData();
    LayerData(const LayerData& other);
    ~LayerData() override;

    // --- Model, settings, binding ---
    DialogData* Clone() const override { return new LayerData(*this); }
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    PDFTool* GetPDFTool() const override;
    bool SetCurrentPage(int n) override;
    void SetLengthUnit(int code) override;
    void SetDefaults();
    void CopySettings(const LayerData& other);
    void LoadSettings();
    void SaveSettings();
    void LoadPage();
    void SetPageBox(int kind);
    void SetPageRefPoint(int index);
    void SetObjectRefPoint(int index);
    // One object or more selected on a page of the bound document, the first of them at hand:
    // its placement and stroke may be changed (the layer model locks no object).
    bool CanEditGeometry() const;
    int pageBoxKind() const { return pageBox_; }
    int objectRefPoint() const { return objectPoint_; }
    int pageRefPoint() const { return pagePoint_; }
    // Corner settings of new rectangles, read from the settings file each time.
    double GetCornerRadius() const;
    double GetCornerRatio() const;
    int GetCornerMode() const;
    void SetCornerRadius(double value);
    void SetCornerRatio(double value);
    void SetCornerMode(int mode);
    // The polygon editor's position of its current point (micrometres), passed on in the
    // length unit relative to the page reference point.
    void ReportPosition(double x, double y, int validX, int validY);
    void Notify(double x, double y, int flagX, int flagY) override {
        ReportPosition(x, y, flagX, flagY);
    }
    PageEditHistory* editState() const { return edit_.get(); }
    PDFPage* page() const;
    PDFLayer* firstObject() const { return first_; }
    int selectedCount() const { return selected_; }
    const double* selectionBox() const { return box_; }
    const PDFGState& summaryState() const { return summary_; }
    const SummaryMasks& summaryMasks() const { return masks_; }
    double firstObjectSize() const { return firstSize_; }
    bool fillOn() const { return fillOn_; }
    bool strokeOn() const { return strokeOn_; }
    PDFCSpace& editSpace() { return editSpace_; }
    // The colour spaces of the selection's fill and stroke (the summary's).
    PDFCSpace& fillSpace() { return summary_.color.fillSpace; }
    PDFCSpace& strokeSpace() { return summary_.color.strokeSpace; }
    const ASFixed* editValues() const { return editValues_; }

    // --- Selection ---
    bool SelectAtPoint(int x, int y);
    bool SelectInRect(const AVDevRect& rect);
    bool SelectAll();
    bool InvertSelection();
    bool DeselectAll();
    // What the objects selected by SelectSimilar share with the first selected one.
    struct Likeness {
        bool sameColors = false;
        bool sameKind = false;
    };
    bool SelectSimilar(Likeness like);
    // What the texts selected by SelectSameFont share with the selection (a modifier key adds
    // both).
    struct FontLikeness {
        bool sameFont = false;
        bool sameSize = false;
    };
    bool SelectSameFont(FontLikeness like);
    bool SelectTextBlock();
    bool SelectTextLine();
    // What UpdateSelection shows of the new summary: the selection frame drawn anew, the
    // status text.
    struct SelectionShown {
        bool drawFrame = false;
        bool statusText = false;
    };
    void UpdateSelection(SelectionShown shown);
    // RedrawSelection (rect: points, or null): the status text shown with the summary, and
    // whether the call stores an edit rather than only redrawing (the layers are written back
    // either way).
    struct SelectionRedraw {
        bool statusText = false;
        bool store = false;
    };
    bool RedrawSelection(const double* rect, SelectionRedraw how);
    void DrawSelectionFrame();
    void InvalidateSelectionFrame(ViewRedraw redraw);
    // The panel's page-view interaction ended: the frame is invalidated (drawn anew at once
    // with ViewRedraw::Now), so no outline of a drag stays behind.
    void EndInteraction(ViewRedraw redraw) { InvalidateSelectionFrame(redraw); }
    int HitTestFrame(int x, int y);
    bool GetSelectionDeviceRect(AVDevRect& out);
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    int GetObjectClass();
    bool IsSingleObject() const;
    bool IsSingleText() const;
    bool IsSinglePathOrText() const;
    bool AllSelectedAreText();
    // At least one object selected and every selected object a path.
    bool IsPathSelection();
    // Something of the selection can be split: a text of two or more character codes, a path,
    // or a form (not a placed barcode).
    bool CanUngroup();
    bool HasStroke();
    // The selection's effective summary: the current selection visited (no frame, no text).
    void Summarise(SelectionSummary& out);

    // --- Information texts (in the shared text buffer) ---
    // Whether the run's message list is emptied before the information is shown.
    enum class MessageList : bool { Kept, Cleared };
    void ShowObjectInfo(const SelectionSummary* summary, MessageList list);
    const char* GetColorSpaceText(PDFCSpace& space, const double* values);
    const char* GetColorSpaceName(PDFCSpace& space);
    const char* GetColorListText(int index);
    const char* GetInkText(int ink);
    const char* GetComponentName(PDFCSpace& space, int index);
    bool GetComponentSwatch(PDFCSpace& space, int index, double rgb[3]);
    const char* GetFontKindText();
    const char* GetFontName();
    const char* GetFontEncodingName();
    bool IsFontEmbedded();

    // --- Colour and paint ---
    void BuildColorLists();
    int GetColorListCount() const;
    int colorSpaceCount() const { return static_cast<int>(spaces_.size()); }
    SColTable* inkList() const { return inks_.get(); }
    bool SetColorByIndex(int target, int index);
    bool SetColorByKind(int target, int kind, const char* inkName, const double* values);
    bool SetColorFromInk(int target, int ink);
    bool SetColorSpace(int target, PDFCSpace& space, const double* values);
    // A Separation colour of the ink (target 0 fill, 1 stroke); the ink joins the tool's colour
    // table under its name when the table has none of that name.
    bool SetColorFromDefinition(int target, const SColor& ink);
    bool SetFillValues(const double* values);
    bool SetStrokeValues(const double* values);
    int GetFillValues(double* out) const;
    int GetStrokeValues(double* out) const;
    int GetEditValues(double* out) const;
    // The fill (stroke) colour as an unnamed ink: Lab for the Lab family, RGB for the RGB
    // family, else CMYK.
    std::unique_ptr<SColor> MakeColor(bool fill);
    bool SetFillOn(bool on);
    bool SetStrokeOn(bool on);
    bool GetEvenOdd(int* out);
    bool SetEvenOdd(bool evenOdd);
    int GetRenderingIntent();
    bool SetRenderingIntent(int intent);
    void GetOverprint(bool* fill, bool* stroke, bool* mode1) const;
    bool SetOverprint(Overprint fill, Overprint stroke, OverprintMode mode);
    void GetTransparency(double* ca, double* CA, bool* softMask, int* blendMode);
    bool SetTransparency(double ca, double CA, int blendMode);
    bool GetLineStyle(double* width, int* join, int* cap, double* miter);
    bool SetLineStyle(double width, int join, int cap, double miter);
    int GetDash(double* phase, double* entries) const;
    // Refused (false, nothing written) when an entry or the phase is not finite or an entry
    // that stays is negative.
    bool SetDash(int count, double phase, const double* entries);
    bool SetColorFromProfile(int target, const char* path);
    // side: the selection's fill or stroke colour.
    bool AddInkToColor(PaintSide side, int ink, double tint);
    bool CanAddInk(PaintSide side);
    // Appends copies of the inks (not "All" and "None") that the colour does not use.
    int GetInksNotInColor(SColTable& table, PaintSide side);
    // The eyedropper: the colour of the topmost object hit at the device point becomes the
    // edit colour.
    bool PickColor(int x, int y);
    bool ConvertImageColorSpace(const char* profilePath);
    bool CanConvertImage();
    bool HasCIEColorSpace();
    bool ConvertIndexedImage();
    // The compression dialog's hooks: the selected image's information (the caller deletes it),
    // and its samples encoded anew (kind as PDFImageInfo's; 0 keeps the image as it is).
    PDFImageInfo* GetSelectedImageInfo() const override;
    bool SetImageCompression(int kind, int quality) override;
    bool IsFillEditable();
    bool IsStrokeEditable();
    bool IsLineEditable();
    bool IsIntentEditable() const;
    bool IsTransparencyEditable() const;
    bool IsColorObject();
    bool IsPathOrTextObject();

    // --- Geometry ---
    bool GetSelectionPlacement(double* x, double* y, double* width, double* height);
    bool PlaceSelection(double x, double y, double width, double height);
    bool ScaleSelection(double sx, double sy);
    bool RotateSelection(double angle);
    // Horizontally swaps left and right, vertically top and bottom.
    enum class Mirror : bool { Vertically, Horizontally };
    bool MirrorSelection(Mirror horizontal);
    // The rectangle the selection aligns to: the selection's box, or the first selected
    // object's when it has one.
    enum class AlignTo : bool { Selection, FirstObject };
    bool AlignSelection(int mode, AlignTo reference);
    bool DragScaleSelection(const AVDevRect& oldRect, const AVDevRect& newRect);
    bool GetDragPlacement(const AVDevRect& oldRect, const AVDevRect& newRect, double* x, double* y,
                          double* width, double* height, double* sx, double* sy);
    bool GetRectPlacement(const AVDevRect& rect, double* x, double* y, double* width,
                          double* height);
    void GetScaleFactors(double* sx, double* sy) const {
        *sx = 1;
        *sy = 1;
    }
    // Which way the selection moves in the paint order (the top is drawn later), and how far:
    // to the end of the list, or past the next object whose box overlaps its own.
    enum class Towards { Bottom, Top };
    enum class ArrangeStep { ToTheEnd, PastOverlap };
    bool ArrangeSelection(Towards towards, ArrangeStep step);
    bool CanArrange(Towards towards);
    bool SplitSelection();
    bool HasMultiCharText();
    bool DuplicateSelection();
    bool DeleteSelection();

    // --- Content: clipboard, extraction, fonts, text values, images ---
    bool CopySelection();
    bool PasteSelection();
    bool ExtractSelection();
    bool HasClipboard() const { return clipboard_ != nullptr; }
    bool HasSimpleFont();
    // The fonts of the selection embedded, or their programs taken out.
    enum class FontPrograms : bool { Removed, Embedded };
    bool EmbedFonts(FontPrograms embed);
    bool SetFontSize(double size);
    bool SetCharSpacing(double spacing);
    bool SetWordSpacing(double spacing);
    bool RecompressImage(int method, int quality);
    bool ApplyToSelection(int method, int quality) override {
        return RecompressImage(method, quality);
    }
    // The selected image described (null for other objects); the caller owns it.
    std::unique_ptr<PDFImageInfo> GetImageInfo();
    bool CanRasterize();
    // Selected texts become their glyph outlines (nonzero fill, stroke, clip by render mode).
    bool TextToOutlines();
    // Selected paths that only fill become 1-bit image masks at the resolution (dots per inch).
    bool RasterizePaths(double resolution);
    // The selected texts take the font of that name: one of the page, or the embedded system
    // font of that name entered as "Fx<n>" where the old font is listed.
    bool ReplaceFont(const char* name);
    // The settings of the placed barcode the first selected object is, re-created from the
    // form (type, content and the rest); null when that object is no barcode form.
    ObjRef<BarcodeData> GetSelectedBarcode();
    // Forms stay one object when they are PostScript or placed barcodes.
    static bool MarkTest(ASInt32 value, CosObj form);

    // --- Shapes ---
    bool CreateRectangle(int x0, int y0, int x1, int y1);
    bool CreateEllipse(int x0, int y0, int x1, int y1);
    bool SetClipMode();
    PDFLayer* clipTarget() const { return clipTarget_; }
    bool CanDrawPolygon();
    // Polygon editing in the page view: the panel routes the view's clicks and keys to the
    // editor while it runs.
    bool BeginPolygonEdit(PositionProc proc, void* data);
    bool EndPolygonEdit(EditEnd end);
    bool SetEditPosition(double x, double y, bool validX, bool validY);
    PolygonEditor* polygonEditor() const { return editor_.get(); }
    bool BeginEdit(cPE_App_IF* appIF) override;
    bool EndEdit(cPE_App_IF* appIF, EditEnd end) override;

    // --- Shading stops ---
    PDFShade* GetShade();
    bool HasEditableShade();
    bool LoadStops();
    bool GetStopColor(double position, double* values);
    int FindStop(double position);
    bool MoveStop(int index, double position);
    bool SetStopColor(double position, const double* values);
    bool DeleteStop(int index);
    bool ApplyStops();
    int stopCount() const { return stopCount_; }
    int stopCapacity() const { return stopCapacity_; }
    const ColorStop* stops() const { return stops_.get(); }

    // --- Conversions between the length unit, points and reference points ---
    double ToPoints(double value) const;
    double FromPoints(double value) const;
    // Point r (0..8) of a rectangle x0, y0, x1, y1 (y upwards).
    static void ReferencePoint(const double rect[4], int r, double& x, double& y);
    // The reference page box of the current page (CropBox, then MediaBox when missing), as the
    // upright page shows it: the panel's positions and sizes are the upright page's.
    bool GetReferenceBox(double box[4]);
    // Page space to the upright page's (identity once the page is upright), and a box through
    // it. A turned page stays as it is until its first change.
    void displayMatrix(double m[6]) const;
    void toDisplay(const double in[4], double out[4]) const;
    // A page box of the current page (kind 0..4), falling back to the CropBox and MediaBox; in
    // page space, the model's.
    bool pageBoxOf(int kind, double box[4]);

private:
    // Host modifier keys (bits 1 and 4).
    static int modifiers();
    bool ready() const;
    bool wireFrame();
    PDFLayerList* layerList() const;
    // The selected layers of the page, in list order (a copy: edits may change the list).
    std::vector<PDFLayer*> selectedLayers() const;
    void deviceToPoints(int x, int y, double& px, double& py) const;
    void deviceRectToPoints(const AVDevRect& r, double out[4]) const;
    // The page distance of 5 device pixels in points.
    double pickTolerance() const;
    // The colour of the topmost object that passes the point hit test at device (x, y): one the
    // point lies on before one merely near it. Null when none answers.
    PDFLayer* colourAtPoint(int x, int y, PDFCSpace& space, ASFixed* values);
    void clearSelectionState();
    void refreshEvenOdd();
    // Pushes the summary to every selected object, keeping the parts named by the masks.
    void applySummary(SummaryMasks keep);
    // An edited summary pushed to an editable selection as one undo step, and shown.
    void storeSummary(SummaryMasks keep);
    // A paint side turned on or off over the selection as one undo step: paintPath rewrites a
    // path's paint flags, a text takes its render mode.
    bool setPaintSideOn(PaintSide side, bool on,
                        const std::function<void(PDFPathLayer& path)>& paintPath);
    // A change of the selection: the frame shown before it taken away, the new one and its
    // status text shown after.
    void reselect(const std::function<void()>& change);
    // Before every change of the page, ahead of any layer pointer the change takes: a turned
    // page is turned upright and parsed anew, the selection, first object and clip target
    // following. False (nothing changed) when that failed.
    bool beginChange();
    bool recordUndo(const double* rect);
    // Whether a transform's redraw shows the summary's status text.
    enum class StatusText : bool { Omitted, Shown };
    bool transformSelection(const double m[6], const double* undoRect, StatusText status);
    bool matrixScale(double& s) const;
    void addStatusText(const char* text);
    const char* lookup(const char* key) const;
    // The same, empty without a text.
    std::string lookupText(const char* key) const;
    bool colorSpaceOfTarget(int target, PDFCSpace*& space, ASFixed*& values);
    void applyColor(int target);
    enum class ShapeKind : bool { Rectangle, Ellipse };
    bool createShape(int x0, int y0, int x1, int y1, ShapeKind kind);
    // A new shape into the list: inside the clip target as its clip, which ends the target,
    // or on top in the summary's graphics state without its matrix.
    void placeNewShape(PDFLayerList& list, PDFPathLayer* shape);
    ASInt32 newShapePaint();
    // Whether the stops held so far are copied into the larger table or it starts empty.
    enum class HeldStops : bool { Dropped, Kept };
    bool growStops(int need, HeldStops held);
    int findStopIndex(double& x) const;
    // Whether the page a selection is written to keeps the page's boxes or takes the
    // selection's box as its MediaBox alone.
    enum class PageBoxes : bool { Kept, Selection };
    bool writeSelectionToLastPage(PageBoxes boxes);
    void closeClipboard();
    std::vector<PDFFont*> selectedFonts() const;
    // What becomes of the current page's Resources when the page has none.
    enum class WhenMissing : bool { Left, Made };
    // The current page's Resources (made when missing and asked) and its Font dictionary.
    CosObj layerPageResources(WhenMissing missing);
    CosObj layerFontDictionary();
    bool setTextValue(int which, double value);
    // One step back (undo) or forward in the page's edit history.
    bool stepHistory(bool undo);

    std::unique_ptr<PDFToolX> tool_;
    std::unique_ptr<SColTable> inks_;
    std::vector<std::unique_ptr<PDFCSpace>> spaces_;
    std::unique_ptr<PageEditHistory> edit_;
    int pageBox_ = 1;
    int objectPoint_ = 6;
    int pagePoint_ = 6;
    int selected_ = 0;
    PDFLayer* first_ = nullptr;
    PDFLayer* clipTarget_ = nullptr;
    double box_[4] = {0, 0, 0, 0};
    std::unique_ptr<PolygonEditor> editor_;
    PDFGState summary_;
    SummaryMasks masks_;
    double firstSize_ = 0;
    int evenOdd_ = 0;
    bool fillOn_ = false;
    bool strokeOn_ = false;
    PDFCSpace editSpace_;
    ASFixed editValues_[32] = {};
    std::unique_ptr<PDFShade> shade_;
    std::unique_ptr<ColorStop[]> stops_;
    int stopCapacity_ = 0;
    int stopCount_ = 0;
    PDDoc clipboard_ = nullptr;
};

// The RGB colour of a colour in a space (RGB copied, CMYK converted, others through CMYK).
void ColorValueToRGB(double rgb[3], PDFCSpace& space, const double* values);
