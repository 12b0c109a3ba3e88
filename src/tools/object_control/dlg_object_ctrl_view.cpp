// The object-control panel in the host's page view: the cursor over the selection's frame, clicks
// that pick a colour, select, drag or resize the selection, rubber bands that select or create a
// shape, keys that nudge the selection or drive the polygon editor, the right-click menus and
// the selection frame drawn with the view. Coordinates are the view's device pixels, y down.
#include "tools/object_control/dlg_object_ctrl.h"

#include <cstdlib>

#include "settings/layer_data.h"
#include "tools/object_control/obj_page.h"
#include "view/polygon_editor.h"

namespace {

// The host modifier keys that the panel reads: bit 1 Shift, bit 4 Ctrl.
bool objShiftHeld() {
    return (GetModifierKeys() & AV_SHIFT) != 0;
}

// Compares all four edges. DragSelection uses it to tell a drag that ended where it began from one
// that changed the frame.
bool objSameRect(const AVDevRect& a, const AVDevRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// The tests run in order of priority: a tool that cannot run, the polygon editor, an armed shape
// mode, colour picking, and last the handle under the mouse. Each of the first four returns, so a
// later state cannot override an earlier one's cursor.
void DlgObjectCtrl::OnAdjustCursor(AVPageView, int x, int y) {
    LayerData* data = GetLayerData();
    if (!data->CanRun()) {
        SetStandardCursor(m_defaultCursor);
        return;
    }
    if (data->polygonEditor()) {
        SetStandardCursor(kArrowCursor);
        return;
    }
    if (m_rectMode || m_ellipseMode) {
        SetStandardCursor(kCreateCursor);
        return;
    }
    if (m_pickMode) {
        if (m_pickCursor)
            SetHostCursor(m_pickCursor);
        else
            SetStandardCursor(m_defaultCursor);
        return;
    }
    // By the handle: 0 inside (the move cursor, but the default one while Ctrl would remove
    // from the selection), 1/5 803, 2/6 804, 3/7 802, 4/8 801.
    static const int kHandleCursor[9] = {4, 2, 3, 1, 0, 2, 3, 1, 0};
    const int h = data->HitTestFrame(x, y);
    AVCursor cursor = nullptr;
    if (h == 0 && !(GetModifierKeys() & AV_CONTROL))
        cursor = m_cursors[4];
    else if (h >= 1 && h <= 8)
        cursor = m_cursors[kHandleCursor[h]];
    // A null cursor here means that the mouse is off the frame, that Ctrl is held inside it, or
    // that the slot for the handle is empty. All three fall back to the default.
    if (cursor)
        SetHostCursor(cursor);
    else
        SetStandardCursor(m_defaultCursor);
}

// Returns true on every path, so each click counts as handled. The polygon editor comes first,
// then colour picking, then a drag of the selection. A press that DragSelection turns down becomes
// a rubber band or a point selection.
bool DlgObjectCtrl::OnPageViewClick(AVPageView pageView, int x, int y, int modifiers, int clicks) {
    if (!pageView)
        return true;
    LayerData* data = GetLayerData();
    const ASUns32 held = GetModifierKeys();
    (void)modifiers;
    if (PolygonEditor* editor = data->polygonEditor()) {
        editor->OnMouseDown(pageView, x, y, static_cast<int>(held), clicks);
        UpdateControls(ControlsUpdate::Full);
        return true;
    }
    if (m_pickMode) {
        data->PickColor(x, y);
        // Shift keeps picking: several colours can be read one after the other.
        if (!(held & AV_SHIFT))
            m_pickMode = false;
        UpdateColourSwatch();
        UpdateControls(ControlsUpdate::Full);
        return true;
    }
    if (!DragSelection(x, y)) {
        AVDevRect band{};
        if (!m_rectMode && !m_ellipseMode) {
            const bool dragged =
                DragRectInPageView(pageView, x, y, &band, DragShift::Ignored, nullptr, nullptr);
            ShowBusyCursor(true);
            if (dragged)
                data->SelectInRect(band);
            else
                data->SelectAtPoint(x, y);
        } else {
            ObjPage* geometry = CurrentGeometryPage();
            const bool dragged =
                DragRectInPageView(pageView, x, y, &band, DragShift::Squares,
                                   geometry ? &ObjPage::DragRectProc : nullptr, geometry);
            ClearMessages();
            ShowBusyCursor(true);
            if (!dragged)
                data->SelectAtPoint(x, y);
            else if (m_rectMode)
                data->CreateRectangle(band.left, band.bottom, band.right, band.top);
            else
                data->CreateEllipse(band.left, band.bottom, band.right, band.top);
            m_rectMode = m_ellipseMode = false;
        }
        ShowBusyCursor(false);
    }
    RefreshCurrentPage();
    UpdateControls(ControlsUpdate::Full);
    return true;
}

// Runs the whole drag in its own loop until the button is released. False means that nothing was
// dragged and leaves the press to OnPageViewClick. r keeps the starting frame while t follows the
// mouse.
bool DlgObjectCtrl::DragSelection(int x, int y) {
    LayerData* data = GetLayerData();
    AVPageView view = data->DialogData::pageView();
    const int h = data->HitTestFrame(x, y);
    if (h < 0 || !view || !data->CanRun())
        return false;
    AVDevRect r{};
    if (!data->GetSelectionDeviceRect(r))
        return false;
    double gx = 0, gy = 0, W = 0, H = 0;
    data->GetSelectionPlacement(&gx, &gy, &W, &H);
    AVDevRect t = r;

    // The dead zone: moves of up to 2 pixels are no drag yet.
    AVDevCoord mx = x, my = y;
    int dx0 = 0, dy0 = 0;
    for (;;) {
        if (!AVSysMouseIsStillDown())
            return false;
        AVPageViewGetMousePosition(view, &mx, &my);
        dx0 = std::abs(mx - x);
        dy0 = std::abs(my - y);
        // The distances that end the loop stay in dx0 and dy0 and later choose the axis of a Shift
        // move. From a press at 100, x 102 still waits and 103 starts the drag.
        if (dx0 > 2 || dy0 > 2)
            break;
    }
    if (!AVSysMouseIsStillDown())
        return false;

    const bool resize = h >= 1 && h <= 8;
    ObjPage* geometry = CurrentGeometryPage();
    bool moved = false;
    // Starting from the press point, not from the current position, makes the first pass include
    // the way through the dead zone.
    AVDevCoord px = x, py = y;
    // Inverting the same rectangle twice restores the pixels. Each pass must therefore erase the
    // old t before changing it and draw the new one after, or outlines stay behind on the page.
    AVPageViewInvertRectOutline(view, &t);
    // Every pass reads the position anew after the host's pump, and once more after the
    // release, so the drag ends where the button went up.
    for (bool down = true; down;) {
        down = AVSysMouseIsStillDown();
        AVPageViewGetMousePosition(view, &mx, &my);
        if (mx == px && my == py)
            continue;
        AVPageViewInvertRectOutline(view, &t);
        if (resize) {
            // The handles run clockwise from 1 at the top left, so 7 moves left and bottom, while
            // 2 moves just the top. The edge jumps to the mouse instead of moving by a difference.
            if (h == 1 || h == 7 || h == 8)
                t.left = mx;
            if (h == 3 || h == 4 || h == 5)
                t.right = mx;
            if (h == 1 || h == 2 || h == 3)
                t.top = my;
            if (h == 5 || h == 6 || h == 7)
                t.bottom = my;
            // Shift on a corner keeps the selection's ratio; a side of 0 has no ratio to keep.
            if (objShiftHeld() && (h % 2) == 1 && W != 0 && H != 0) {
                const double w = t.right - t.left, g = t.bottom - t.top;
                // A side that would round to 0 pixels stays as dragged.
                if (g * W > w * H) {
                    // The side that is too long for the ratio decides, and the other grows to
                    // match. With W 200, H 100 and a drag to 150 by 100, 20000 > 15000 gives a
                    // width of 200. Corners 1 and 7 then move the left edge, the others the right.
                    const int width = static_cast<int>(g / H * W + 0.5);
                    if (width != 0 && (h == 1 || h == 7))
                        t.left = t.right - width;
                    else if (width != 0)
                        t.right = t.left + width;
                } else if (g * W < w * H) {
                    const int height = static_cast<int>(w / W * H + 0.5);
                    if (height != 0 && (h == 1 || h == 3))
                        t.top = t.bottom - height;
                    else if (height != 0)
                        t.bottom = t.top + height;
                }
            }
        } else {
            int sx = mx - px, sy = my - py;
            if (objShiftHeld()) {
                // The axis is fixed by how the mouse left the dead zone, with a tie going to
                // horizontal. Movement across it is dropped for good, since px and py advance
                // anyway.
                if (dx0 >= dy0)
                    sy = 0;
                else
                    sx = 0;
            }
            t.left += sx;
            t.right += sx;
            t.top += sy;
            t.bottom += sy;
        }
        AVPageViewInvertRectOutline(view, &t);
        if (geometry) {
            double ox, oy, ow, oh, fx, fy;
            if (data->GetDragPlacement(r, t, &ox, &oy, &ow, &oh, &fx, &fy)) {
                geometry->ShowPlacementValues(ox, oy, ow, oh);
                if (resize)
                    geometry->ShowScaleValues(fx, fy);
            }
        }
        px = mx;
        py = my;
        moved = true;
    }
    AVPageViewInvertRectOutline(view, &t);
    if (!moved)
        return false;
    // A drag brought back to its start changes nothing, so just the frame is drawn again. The
    // method still returns true, so the press is not taken for a click.
    if (objSameRect(t, r)) {
        data->DrawSelectionFrame();
    } else {
        ShowBusyCursor(true);
        data->DragScaleSelection(r, t);
        ShowBusyCursor(false);
    }
    return true;
}

// The result tells whether the key was used. An open polygon editor gets each key first, arrows
// included. Delete counts as used there even if the editor cannot delete.
bool DlgObjectCtrl::OnPageViewKeyDown(AVPageView, int key, int flags) {
    LayerData* data = GetLayerData();
    bool used = false;
    if (PolygonEditor* editor = data->polygonEditor()) {
        if (key == ASKEY_ENTER) {
            CmdEditorApply(this);
            used = true;
        } else if (key == ASKEY_ESCAPE) {
            CmdEditorCancel(this);
            used = true;
        } else if (key == ASKEY_DELETE) {
            if (editor->CanDoCommand(PolygonEditor::kDelete))
                editor->DoCommand(PolygonEditor::kDelete);
            used = true;
        } else {
            used = editor->HandleKey(key, flags | static_cast<int>(GetModifierKeys()));
        }
    } else if (key >= ASKEY_LEFT && key <= ASKEY_DOWN) {
        AVDevRect r{};
        if (data->GetSelectionDeviceRect(r)) {
            const int step = objShiftHeld() ? 10 : 1;
            // Up lowers y because y runs down: Shift+Up gives dx 0 and dy -10. All four edges take
            // the same step, so the size stays.
            const int dx = key == ASKEY_LEFT ? -step : key == ASKEY_RIGHT ? step : 0;
            const int dy = key == ASKEY_UP ? -step : key == ASKEY_DOWN ? step : 0;
            const AVDevRect moved{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            data->DragScaleSelection(r, moved);
            if (ObjPage* geometry = CurrentGeometryPage()) {
                double ox, oy, ow, oh, fx, fy;
                if (data->GetDragPlacement(r, moved, &ox, &oy, &ow, &oh, &fx, &fy))
                    geometry->ShowPlacementValues(ox, oy, ow, oh);
            }
        }
        used = true;
    } else if (key == ASKEY_DELETE && data->selectedCount() >= 1) {
        CmdDelete(this);
        used = true;
    }
    UpdateControls(ControlsUpdate::Full);
    return used;
}

// False, meaning not handled, comes back just when the tool cannot run. An armed mode opens no
// menu but still takes the click.
bool DlgObjectCtrl::OnPageViewRightClick(AVPageView pageView, int x, int y, int, int) {
    LayerData* data = GetLayerData();
    if (!data->CanRun())
        return false;
    BuildContextMenus();
    AVMenu menu = nullptr;
    if (data->polygonEditor())
        menu = m_editorMenu;
    else if (AnyModeArmed())
        return true;
    else
        menu = m_mainMenu;
    if (!menu || !pageView)
        return true;
    m_menuPointX = x;
    m_menuPointY = y;
    // The index of the chosen item is passed in again at the next popup. A dismissed menu returns
    // null and leaves it as it was.
    if (AVMenuItem chosen =
            AVPageViewDoPopupMenu(pageView, menu, PopupMenuX(x), y, true, m_lastMenuItem))
        m_lastMenuItem = AVMenuGetMenuItemIndex(menu, chosen);
    UpdateControls(ControlsUpdate::Full);
    return true;
}

void DlgObjectCtrl::OnPageViewDraw(AVPageView, const AVDevRect*) {
    GetLayerData()->DrawSelectionFrame();
}

void DlgObjectCtrl::OnEndInteraction(AVPageView, PageViewEnd redraw) {
    GetLayerData()->EndInteraction(SelectionRedraw::now(redraw) ? ViewRedraw::Now
                                                                : ViewRedraw::Later);
}
