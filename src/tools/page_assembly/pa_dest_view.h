// The page assembly window's destination view: the current page of the destination document
// with everything placed on it (pages of other documents, colour strips, mask rectangles), each
// object one mark form of the page held by the forms manager, kept in step with the form list
// (rebuild, sync after undo and redo); the TrimBox and auxiliary lines; the 21 bull's-eyes that
// take dropped pages and documents; and the editing of the selection (position, size, scale,
// orientation, mirror, stacking, lock, tag, mask colour). It reports to its owner through the
// string events "UpdatePDFManager", "SelectionChanged", "UpdateUI", "IgnoreContentDidChange",
// "ConsiderContentDidChange" and "NumPagesDidChange". Geometry is in view inches, y down.
#pragma once

#include <wx/dnd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolui/color_entry.h"
#include "view/qvx_tool_view.h"
#include "view/undo_step.h"

class DocContainer;
class FormsPDFManager;
class GridSetList;
class GOBullsEye;
class GOMaskRect;
class GOPage;
class GoPADestPage;
class MarkColor;
class PAFormObject;
class SColTable;
struct ColorStripStyle;

// What a drop on a bull's-eye places (the page range dialog's values).
struct PARangeChoice {
    int from = 1; // destination pages, 1-based
    int to = 1;
    int mode = 0; // 0 current page, 1 the range, 2 even, 3 odd page numbers
    int clipBox = 1;
    bool removeWhite = false;
    int blendMode = 0;
    int transparency = 255;
};

class PADestView : public QVXToolView {
public:
    PADestView(wxWindow* parent, GEVNotify* target);
    ~PADestView() override;

    void Attach(DocContainer* container, FormsPDFManager* manager);
    void Rebuild();
    void Sync();
    FormsPDFManager* Manager() const { return manager_; }
    DocContainer* Container() const { return container_; }
    GoPADestPage* DestPage() const { return destPage_; }
    const GEVMatrix& ViewMatrix() const { return viewMatrix_; }
    const GEVPoint& Margin() const { return margin_; }
    // The page's forms as the view shows them (pages, strips and masks, list order).
    std::vector<PAFormObject*> FormObjects() const;

    // --- Bull's-eyes and drops ---
    void BuildBullsEyes();
    const GEVGoList& BullsEyes() const { return bullsEyes_; }
    bool DraggedOver() const { return draggedOver_; }
    void OnDragEnter();
    void OnDragLeave();
    // Device pixels; at most one bull's-eye is highlighted afterwards.
    void HighlightBullsEye(double x, double y);
    GOBullsEye* BullsEyeAt(const GEVPoint& p);
    // The anchor (horizontal, vertical codes of the page alignment) of a bull's-eye id.
    static void BullsEyeAnchor(int id, int& horizontal, int& vertical);
    // A dragged node dropped at a device point; false when the range was not confirmed or the
    // node's document is not in the container (any more).
    bool DropNode(double x, double y, const std::map<std::wstring, int>& node);
    // The range a drop on a bull's-eye asks for: (destination page count, source page count,
    // single page, current page 1-based, choice in out); false cancels. Without one the page
    // range dialog asks the user.
    std::function<bool(int, int, bool, int, PARangeChoice&)> askRange;
    // Places the node's page (or document) aligned at the bull's-eye's anchor onto the pages
    // from..to (0-based); the largest new form index or -1.
    // Whether the white of the placed pages is kept or removed.
    enum class White : bool { Kept, Removed };
    int PlaceAtBullsEye(const std::map<std::wstring, int>& node, int id, int from, int to,
                        double opacity, int mode, int clipBox, White white, int blendMode);

    // --- Editing ---
    // p (-1, -1): the middle of the visible part.
    GOPage* AddPageAt(const GEVPoint& p, const std::map<std::wstring, int>& node);
    GOMaskRect* AddMaskRect(const GEVPoint& p, const MarkColor& colour);
    GOPage* AddColourStrip(const GEVPoint& p, SColTable& inks, const ColorStripStyle& style);
    // The geometry field an entry came from: the horizontal (x, width) or the vertical one.
    enum class Field : bool { Horizontal, Vertical };
    // Inches from the destination page's lower-left corner, y up.
    void SetPosition(double px, double py, Field field);
    // both: the two sides change together (the panel keeps their ratio), about the left and
    // the bottom edge; else only the side that second names.
    void SetSize(double sw, double sh, bool second, bool both = false);
    void SetScale(double sx, double sy);
    void SetOrientation(int angle);
    void MirrorHorizontal();
    void MirrorVertical();
    void BringToFront();
    void SetLocked(bool lock);
    void SetTag(int tag);
    void SetMaskColour(const MarkColor& colour);
    // The manager's undo (or redo), then the objects in step with the forms.
    bool UndoRedo(UndoStep step);

    // --- Queries ---
    int CountSelected() const;
    int CountSelectedMasks() const;
    GEVGraficObject* GetSelectionRect(GEVRect& out);
    int GetSelectedPageId() const;
    // -2 nothing selected, -1 tags differ, else the common tag of the selected pages.
    int GetSelectedTag() const;
    // The inks of the destination page as colour entries (the mask colour dialog offers them).
    void FillInks(std::vector<ColorEntry>& out);
    GEVMatrix GetViewToPageMatrix() const;
    GEVRect GetDestPageRect();
    bool HasNextSelectable(bool forward);
    void SelectNext(bool forward);
    bool IsAuxLineSelected() const;
    bool AllSelectedLocked() const;
    bool AllSelectedMovable() const;
    // 0 none, 1 the two middle lines, k >= 2 the lines of grid set k - 2 over the TrimBox; the
    // TrimBox lines stay.
    void SetAuxLines(int choice, GridSetList* grids = nullptr);

    void BeforeChange() override;
    void GetExtent(GEVRect& r) override;
    void GetZoomExtent(GEVRect& r) override;
    void DrawContent(const GEVRect& pending) override;
    void DrawBullsEyes(const GEVRect& r);

private:
    // Which way the selected forms are turned over.
    enum class Flip : bool { LeftRight, TopBottom };
    void mirrorSelection(Flip flip);
    bool askPageRange(int destPages, int sourcePages, bool single, int current, double x,
                      double y, PARangeChoice& choice);
    void clearObjects();
    GOPage* addPageFromForm(const GEVMatrix& m, int index);
    GOMaskRect* addMaskFromForm(const GEVMatrix& m, int index);
    GEVMatrix formMatrix(int index) const;
    void placeNew(PAFormObject* object, const GEVPoint& p);
    // A new page or colour strip: movable and turnable, placed at p (placeNew), its preview made
    // and put under the auxiliary lines, then selected (selectPlaced).
    void placeNewPage(GOPage* page, const GEVPoint& p);
    // An object just placed selected, the view redrawn and the window told.
    void selectPlaced(PAFormObject* object);
    std::vector<GEVGraficObject*> selection() const;

    bool draggedOver_ = false;
    GEVPoint margin_{0.5, 0.5};
    GEVGoList bullsEyes_{0};
    GoPADestPage* destPage_ = nullptr;
    GEVMatrix viewMatrix_;
    FormsPDFManager* manager_ = nullptr;
    DocContainer* container_ = nullptr;
};

// The view's drop target of "IdMap" data.
class DnDIdMap : public wxDropTarget {
public:
    explicit DnDIdMap(PADestView* view);
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    void OnLeave() override;
    bool OnDrop(wxCoord, wxCoord) override { return true; }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;
    // The data block arriving (what OnData reads from the toolkit).
    wxDragResult Deliver(wxCoord x, wxCoord y, const void* data, size_t size, wxDragResult def);

private:
    PADestView* view_;
    wxCustomDataObject* data_;
};
