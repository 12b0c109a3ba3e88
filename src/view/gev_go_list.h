// The ordered list of graphic objects a page view shows (the first drawn first, the last on
// top): drawing, hit tests from the top down, selection, look-up by name and tags, extent and
// the alignment search of the move and scale handlers.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "view/gev_types.h"

class GEVAlignHelper;
class GEVDeviceContext;
class GEVGraficObject;
class QVXView;

class GEVGoList {
public:
    // notOwning 0: the list deletes its objects when cleared or destroyed.
    explicit GEVGoList(int notOwning = 0);
    virtual ~GEVGoList();
    GEVGoList(const GEVGoList&) = delete;
    GEVGoList& operator=(const GEVGoList&) = delete;

    virtual GEVGraficObject* OnContextOpened(GEVDeviceContext& dc, const GEVPoint& p,
                                             int modifiers);
    virtual bool OnClick(QVXView& view, const GEVPoint& p, int modifiers);
    // The first visible, selectable object under the point that takes commands
    // (GEVCommandTarget) and accepts this one handles it; false when none does.
    bool DoObjectCommand(QVXView& view, const GEVPoint& p, int command);
    // Called by the handlers before the first change of a drag, scale or rotation.
    virtual void BeforeChange() {}

    // Where a new object enters the drawing order: the end of the list is drawn last.
    enum class Stacking { Underneath, OnTop };

    void AddGraficObject(GEVGraficObject* object, Stacking stacking);
    void Clear();
    // Puts the object in front of the first object of that name (appends when there is none).
    void InsertBeforeName(GEVGraficObject* object, const std::wstring& name);
    // Unlinks the object (deleted when the list owns its objects); false when not listed.
    bool RemoveObject(GEVGraficObject* object);
    // Puts the new object in the old one's place (the old deleted when owned); false, leaving
    // the new one unlisted, when the old is not listed.
    bool ReplaceObject(GEVGraficObject* old, GEVGraficObject* object);
    // Removes and deletes the selected objects, whatever the owning flag.
    void DeleteSelected();
    void DeselectAll(GEVDeviceContext& dc);
    void SelectAll(GEVDeviceContext& dc);
    void GetSelection(std::vector<GEVGraficObject*>& out) const;
    bool Draw(GEVDeviceContext& dc, const GEVRect& r);
    bool DrawSelection(GEVDeviceContext& dc);
    bool PostDraw(GEVDeviceContext& dc, const GEVRect& r);
    GEVGraficObject* HitTest(GEVDeviceContext& dc, const GEVPoint& p);
    GEVGraficObject* HitTestByName(GEVDeviceContext& dc, const GEVPoint& p,
                                   const std::wstring& name);
    GEVGraficObject* Select(GEVDeviceContext& dc, const GEVPoint& p, int modifiers);
    // Whether a rectangle selects the objects it touches or only those it encloses.
    enum class RectPick : bool { Enclosed, Touched };
    void Select(GEVDeviceContext& dc, const GEVRect& r, RectPick pick);
    GEVGraficObject* OnSelect(GEVDeviceContext& dc, const GEVPoint& p);
    GEVGraficObject* OnOpen(GEVDeviceContext& dc, const GEVPoint& p);
    GEVGraficObject* FindObject(const std::wstring& name, const std::wstring& key, int value);
    GEVGraficObject* FindObject(const std::wstring& name,
                                const std::map<std::wstring, int>& properties);
    GEVRect get_Extends();
    void GetAlign(GEVDeviceContext& dc, GEVAlignHelper& request, const GEVRect& area);
    const std::list<GEVGraficObject*>& Objects() const { return objects_; }

private:
    std::list<GEVGraficObject*> objects_;
    GEVRect extents_;
    int notOwning_;
};
