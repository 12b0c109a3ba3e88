/*
 * Keeps pointers to graphic objects in one std::list whose order is the stacking order, and
 * answers drawing, picking, selection and look-up by walking it. Drawing goes forward, so that
 * later objects cover earlier ones, while the searches at a point go in reverse, so that the
 * topmost object answers first. The selection is not stored here: it is the selected flag on each
 * object, which the drag, scale and rotate handlers read through Objects(). With notOwning_ at 0
 * the list also frees its objects, so a listed pointer must not be deleted elsewhere.
 */
#include "view/gev_go_list.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "view/gev_command_target.h"
#include "view/gev_align_helper.h"
#include "view/gev_device_context.h"
#include "view/gev_grafic_object.h"
#include "view/qvx_view.h"

GEVGoList::GEVGoList(int notOwning) : notOwning_(notOwning) {
    DBG_TRACE_SCOPE("GEVGoList::GEVGoList");
}

GEVGoList::~GEVGoList() {
    DBG_TRACE_SCOPE("GEVGoList::~GEVGoList");
    Clear();
}

// An owning list may hold an object just once, since Clear deletes entry by entry.
void GEVGoList::AddGraficObject(GEVGraficObject* object, Stacking stacking) {
    DBG_TRACE_SCOPE("GEVGoList::AddGraficObject");
    if (stacking == Stacking::OnTop) {
        objects_.push_back(object);
    } else {
        objects_.push_front(object);
    }
}

void GEVGoList::Clear() {
    DBG_TRACE_SCOPE("GEVGoList::Clear");
    if (notOwning_ == 0) {
        for (GEVGraficObject* o : objects_) {
            delete o;
        }
    }
    objects_.clear();
}

void GEVGoList::InsertBeforeName(GEVGraficObject* object, const std::wstring& name) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [&](GEVGraficObject* o) { return o->get_Name() == name; });
    // With no match find_if yields end(), and inserting there appends. With a match the new object
    // is drawn right before the named one, so directly beneath it.
    objects_.insert(it, object);
}

bool GEVGoList::RemoveObject(GEVGraficObject* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it == objects_.end())
        return false;
    // The link goes before the object does, so the list does not hold a pointer to a deleted
    // object.
    objects_.erase(it);
    if (notOwning_ == 0)
        delete object;
    return true;
}

bool GEVGoList::ReplaceObject(GEVGraficObject* old, GEVGraficObject* object) {
    auto it = std::find(objects_.begin(), objects_.end(), old);
    if (it == objects_.end())
        return false;
    *it = object;
    if (notOwning_ == 0)
        delete old;
    return true;
}

void GEVGoList::DeleteSelected() {
    for (auto it = objects_.begin(); it != objects_.end();) {
        if ((*it)->selected) {
            delete *it;
            // erase invalidates this iterator and returns the next one, which is why the loop
            // header does not advance.
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
}

void GEVGoList::DeselectAll(GEVDeviceContext& dc) {
    DBG_TRACE_SCOPE("GEVGoList::DeselectAll");
    for (GEVGraficObject* o : objects_) {
        o->Deselect(dc);
    }
}

void GEVGoList::SelectAll(GEVDeviceContext& dc) {
    for (GEVGraficObject* o : objects_) {
        if (o->selectable) {
            o->Select(dc);
        }
    }
}

// Appends in drawing order; what out already holds stays in it.
void GEVGoList::GetSelection(std::vector<GEVGraficObject*>& out) const {
    for (GEVGraficObject* o : objects_) {
        if (o->selected) {
            out.push_back(o);
        }
    }
}

bool GEVGoList::Draw(GEVDeviceContext& dc, const GEVRect& r) {
    DBG_TRACE_SCOPE("GEVGoList::Draw");
    GEVRect device;
    // The update area is converted once, ahead of the loop. The overlap test below stays in page
    // units for all objects, and just the area handed to Draw differs.
    dc.PageToDeviceRect(r, device);
    for (GEVGraficObject* o : objects_) {
        GEVRect overlap;
        if (o->visible && IntersectRect(overlap, o->GetBounds(), r))
            o->Draw(dc, o->TakesUpdateInDevicePixels() ? device : r);
    }
    return true;
}

bool GEVGoList::DrawSelection(GEVDeviceContext& dc) {
    DBG_TRACE_SCOPE("GEVGoList::Draw");
    for (GEVGraficObject* o : objects_) {
        if (o->selected && o->visible) {
            o->DrawSelection(dc);
        }
    }
    return true;
}

// Works in two passes over the same objects: PostDraw from the bottom up, then PostDrawTopDown
// from the top down. Collecting them in the first pass keeps the second from testing visibility
// and overlap again.
bool GEVGoList::PostDraw(GEVDeviceContext& dc, const GEVRect& r) {
    DBG_TRACE_SCOPE("GEVGoList::Draw");
    std::vector<GEVGraficObject*> drawn;
    for (GEVGraficObject* o : objects_) {
        GEVRect overlap;
        if (o->visible && IntersectRect(overlap, o->GetBounds(), r)) {
            o->PostDraw(dc, r);
            drawn.push_back(o);
        }
    }
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        (*it)->PostDrawTopDown(dc, r);
    }
    return true;
}

GEVGraficObject* GEVGoList::HitTest(GEVDeviceContext& dc, const GEVPoint& p) {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if ((*it)->HitTest(dc, p) && (*it)->selectable && (*it)->visible) {
            return *it;
        }
    }
    return nullptr;
}

// Unlike HitTest, this also finds objects that are hidden or not selectable.
GEVGraficObject* GEVGoList::HitTestByName(GEVDeviceContext& dc, const GEVPoint& p,
                                          const std::wstring& name) {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if ((*it)->HitTest(dc, p) && (*it)->get_Name() == name) {
            return *it;
        }
    }
    return nullptr;
}

// Picks the topmost visible, selectable object at the point. Bit 0x10 turns a selected object off
// again and yields null; a click on a selected object without it keeps the whole selection, so
// that several objects can be dragged together.
GEVGraficObject* GEVGoList::Select(GEVDeviceContext& dc, const GEVPoint& p, int modifiers) {
    DBG_TRACE_SCOPE("GEVGoList::Select");
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GEVGraficObject* o = *it;
        if (!o->visible || !o->selectable || !o->HitTest(dc, p)) {
            continue;
        }
        if (o->selected) {
            if (modifiers & 0x10) {
                o->Deselect(dc);
                return nullptr;
            }
            return o;
        }
        // Any bit of 0x13 adds to the selection: 0x1 & 0x13 is 1, so the others stay selected,
        // whereas 0x4 & 0x13 is 0 and they are deselected first.
        if (!(modifiers & 0x13)) {
            DeselectAll(dc);
        }
        o->Select(dc);
        return o;
    }
    // A click that hits nothing clears the selection, whatever the modifiers.
    DeselectAll(dc);
    return nullptr;
}

// Adds to the present selection; a caller that wants a fresh one calls DeselectAll first.
void GEVGoList::Select(GEVDeviceContext& dc, const GEVRect& r, RectPick pick) {
    DBG_TRACE_SCOPE("GEVGoList::Select");
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GEVGraficObject* o = *it;
        if (!o->visible || !o->selectable) {
            continue;
        }
        const GEVRect b = o->GetBounds();
        bool take = false;
        if (pick == RectPick::Touched) {
            RectD copy{r.x, r.y, r.width, r.height};
            take = copy.IntersectWith({b.x, b.y, b.width, b.height});
        } else {
            // Edges that coincide count as enclosed, so an object exactly as large as the
            // rectangle is taken.
            take = b.x >= r.x && b.y >= r.y && b.x + b.width <= r.x + r.width &&
                   b.y + b.height <= r.y + r.height;
        }
        if (take) {
            o->Select(dc);
        }
    }
}

GEVGraficObject* GEVGoList::OnSelect(GEVDeviceContext& dc, const GEVPoint& p) {
    DBG_TRACE_SCOPE("GEVGoList::OnSelect");
    DeselectAll(dc);
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if ((*it)->visible && (*it)->selectable && (*it)->HitTest(dc, p)) {
            // The topmost hit decides alone: its answer is returned even when null, and nothing
            // beneath it is asked.
            return (*it)->OnSelect(dc, p);
        }
    }
    return nullptr;
}

GEVGraficObject* GEVGoList::OnOpen(GEVDeviceContext& dc, const GEVPoint& p) {
    DBG_TRACE_SCOPE("GEVGoList::OnOpen");
    DeselectAll(dc);
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if ((*it)->selectable && (*it)->visible && (*it)->HitTest(dc, p)) {
            return (*it)->OnOpen(dc, p);
        }
    }
    return nullptr;
}

GEVGraficObject* GEVGoList::OnContextOpened(GEVDeviceContext& dc, const GEVPoint& p,
                                            int modifiers) {
    DBG_TRACE_SCOPE("GEVGoList::OnContextOpened");
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GEVGraficObject* o = *it;
        if (o->selectable && o->visible && o->HitTest(dc, p)) {
            // A null answer passes the request on to the next object beneath. The object that
            // answers may be another than the one hit, and it is the answer that gets selected, on
            // top of what is selected already.
            if (GEVGraficObject* answer = o->OnContextOpened(dc, p, modifiers)) {
                answer->Select(dc);
                return answer;
            }
        }
    }
    return nullptr;
}

bool GEVGoList::DoObjectCommand(QVXView& view, const GEVPoint& p, int command) {
    GEVDeviceContext& dc = view.get_DC();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GEVGraficObject* o = *it;
        if (!o->visible || !o->selectable || !o->HitTest(dc, p))
            continue;
        auto* target = dynamic_cast<GEVCommandTarget*>(o);
        if (target && target->DoCommand(view, p, command))
            return true;
    }
    return false;
}

bool GEVGoList::OnClick(QVXView& view, const GEVPoint& p, int modifiers) {
    GEVDeviceContext& dc = view.get_DC();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GEVGraficObject* o = *it;
        // The tests run from left to right, so OnClick is reached just for an object that is hit,
        // and one that returns false lets the click through to the object beneath.
        if (o->visible && o->selectable && o->HitTest(dc, p) && o->OnClick(view, p, modifiers)) {
            return true;
        }
    }
    return false;
}

GEVGraficObject* GEVGoList::FindObject(const std::wstring& name, const std::wstring& key,
                                       int value) {
    for (GEVGraficObject* o : objects_) {
        if (o->get_Name() != name) {
            continue;
        }
        // find rather than operator[], which would add the missing key to the object's properties.
        auto f = o->Properties().find(key);
        if (f != o->Properties().end() && f->second == value) {
            return o;
        }
    }
    return nullptr;
}

// Compares just the keys both sides have, and needs at least one. A search for {a:1, b:2} finds an
// object with {a:1}, but not one with {a:1, b:3} or {c:1}; an empty map finds nothing.
GEVGraficObject* GEVGoList::FindObject(const std::wstring& name,
                                       const std::map<std::wstring, int>& properties) {
    for (GEVGraficObject* o : objects_) {
        if (o->get_Name() != name) {
            continue;
        }
        int shared = 0;
        bool same = true;
        for (const auto& [key, value] : properties) {
            auto f = o->Properties().find(key);
            if (f == o->Properties().end()) {
                continue;
            }
            ++shared;
            if (f->second != value) {
                same = false;
                break;
            }
        }
        if (same && shared > 0) {
            return o;
        }
    }
    return nullptr;
}

// Hidden objects count too, so the extent does not shrink while a handler hides the objects it is
// moving.
GEVRect GEVGoList::get_Extends() {
    DBG_TRACE_SCOPE("GEVGoList::get_Extends");
    GEVRect acc;
    for (GEVGraficObject* o : objects_) {
        UnionRect(acc, o->GetBounds());
    }
    extents_ = acc;
    return extents_;
}

// The caller fills request.dragged beforehand, since the snap calls compare against it. The
// selected objects are the ones being moved: they decide which axes may align, and the rest serve
// as targets.
void GEVGoList::GetAlign(GEVDeviceContext& dc, GEVAlignHelper& request, const GEVRect& area) {
    DBG_TRACE_SCOPE("GEVGoList::GetAlign");
    // Five device pixels expressed in page units, so the length follows the zoom. The x conversion
    // serves both axes.
    request.Reset(dc.DeviceToPageLenX(5));
    bool alignX = false;
    bool alignY = false;
    for (GEVGraficObject* o : objects_) {
        if (o->selected) {
            alignX = alignX || o->CanAlignX();
            alignY = alignY || o->CanAlignY();
        }
    }
    const auto lines =
        alignX && alignY ? GEVGraficObject::SnapLines::All : GEVGraficObject::SnapLines::CentreOnly;
    // The loop does not stop at a match. The base SnapX and SnapY do not look at an earlier
    // result, so a match on an object higher up replaces one from below.
    for (GEVGraficObject* o : objects_) {
        if (o->selected || !o->alignable) {
            continue;
        }
        RectD b{o->GetBounds().x, o->GetBounds().y, o->GetBounds().width, o->GetBounds().height};
        if (!b.IntersectWith({area.x, area.y, area.width, area.height})) {
            continue;
        }
        if (alignX) {
            o->SnapX(dc, request, lines);
        }
        if (alignY) {
            o->SnapY(dc, request, lines);
        }
    }
}
