// The page view of the barcode editor: the current page with the barcodes and marks placed on
// it, TrimBox guides and the user's guide lines, kept in step with the page's mark forms. Every
// change is told to the frame as a named event; the frame's dispatch calls the view back.
// Object space is inches with y down and the page's top-left corner at the margin; positions
// exchanged with the panels are inches from the page's lower-left corner, y up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>

#include "barcode_editor/go_barcode.h"
#include "toolui/color_entry.h"
#include "view/gev_go_list.h"
#include "view/qvx_view.h"

class BarcodeData;
class BarcodePDFManager;
class GEVNotify;
class GEVZoomRect;
class GOBarcode;
class GridSetList;
class TapeMeasure;

class BarcodeView : public GEVGoList, public QVXView {
public:
    BarcodeView(wxWindow* parent, GEVNotify* notify);
    ~BarcodeView() override;

    // A null manager keeps the current one.
    void Rebuild(BarcodePDFManager* manager);
    // Lets go of the manager before it goes: every object leaves the view, the marks stay in
    // the page.
    void ReleaseManager();
    void RefreshPage();
    // Follows the form list after it changed behind the view; the barcode the frame should
    // select, or null.
    BarcodeData* SyncFromForms();
    // Which side's selection is copied to the other: the form list's to the view's barcodes after
    // the list changed, or the view's to the form list after a pick in the view.
    enum class SelectionFrom : bool { Forms, View };
    void SyncSelection(SelectionFrom from);
    void RegenerateBarcodes(GOBarcode::Drawing preview);

    // (x, y) in object space less the margin; (-1, -1) centres it on the visible page.
    GOBarcode* AddBarcode(double x, double y, const BarcodeData& data);
    GOBarcode* AddPlacedBarcode(const BarcodeData* data, const double matrix[6], int index);
    // A new form for a template's barcode, placed by m (inches from the CropBox origin).
    GOBarcode* AddTemplateBarcode(const BarcodeData& data, const double m[6]);
    void AddBelowAuxLines(GEVGraficObject* object);
    // 0 none, 1 centre lines, k >= 2 grid set k - 2 of the geometry tool.
    void ShowAuxLines(int mode, GridSetList* grids);

    void ApplyDataChange(BarcodeData& data, int code);
    void MoveSelectedBarcodes(const GEVPoint& position);
    void MoveSelectedAuxLines(const GEVPoint& position);
    void ResizeSelectedImages(const GEVPoint& size);
    void MirrorSelected(bool horizontal);
    void RotateSelected(int angle);
    void SetTextScalable(bool flag);
    virtual void DeleteSelectedBarcodes();
    void SaveUndoState();
    void BeforeChange() override { SaveUndoState(); }

    void DeselectAll();
    int CountSelectedBarcodes();
    bool HasSelectedBarcode();
    bool HasSelectedAuxLine();
    bool HasScalableText();
    GEVRect GetPageRect();
    GEVRect GetDocumentRect() { return GetPageRect(); }
    GEVRect GetFitRect();
    void GetExtent(GEVRect& r) override;
    void GetZoomExtent(GEVRect& r) override { r = GetFitRect(); }
    void GetPageMatrix(GEVMatrix& out) const;
    void GetPageColors(std::vector<ColorEntry>& out);
    // "%d x %d Pixel    %d x %d dpi (%d Bit)" for a selected image form, else empty.
    std::string GetImageInfoText();

    void StartTapeMeasure() override;
    void StartZoomRect() override;
    void DrawContent(const GEVRect& pending) override;

    // A drop at a device point; true whatever arrived (the view takes the focus).
    bool DropBarcode(double x, double y, const BarcodeData* data);

    BarcodePDFManager* manager() const { return manager_; }
    const GEVPoint& margin() const { return margin_; }
    // The whole view drawn anew at once, its objects included (RedrawAll only lays a fresh
    // overlay over what the view drew before: a barcode added since would show as its frame).
    void InvalidateAll();
    bool undoEnabled = true;
    // The grid sets and choice last shown, for rebuilding.
    int auxLineMode() const { return auxMode_; }

private:
    void send(const wchar_t* name);
    void discardBarcodes();
    double pageHeight();
    void convertPlacement(const double* placement, double out[6]);
    // change(each selected barcode) after one undo step; false, nothing done, without a
    // selection.
    bool changeSelectedBarcodes(const std::function<void(GEVGraficObject*)>& change);

    GEVMatrix pageMatrix_;
    GEVPoint margin_{0.5, 0.5};
    BarcodePDFManager* manager_ = nullptr;
    std::unique_ptr<GEVZoomRect> zoomRect_;
    std::unique_ptr<TapeMeasure> tape_;
    GEVNotify* notify_;
    int auxMode_ = 0;
};

// The view's drop target for barcodes dragged from a panel's preview.
class DnDBarcode : public wxDropTarget {
public:
    explicit DnDBarcode(BarcodeView* view);
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override { return def; }
    void OnLeave() override {}
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

private:
    wxCustomDataObject* data_;
    BarcodeView* view_;
};
