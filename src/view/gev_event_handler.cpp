#include "view/gev_event_handler.h"

#include "view/gev_device_context.h"
#include "view/gev_shapes.h"
#include "view/qvx_view.h"

bool GEVEventHandler::OnMouseWheel(QVXView& view, const GEVPoint&, Wheel wheel, int modifiers) {
    const bool down = wheel == Wheel::Down;
    if (modifiers & 0xC) {
        view.ZoomTo(down ? 9 : 8);
    } else {
        for (int i = 0; i < 3; ++i) {
            view.ScrollLine(wxVERTICAL, down ? QVXView::LineStep::Down : QVXView::LineStep::Up);
        }
    }
    return true;
}

void GEVEventHandler::Draw(QVXView& view) {
    // Nothing of its own: the overlay is the content as it is.
}

bool GEVEventHandler::IsOnGrip(QVXView& view, const GEVPoint& c, const GEVPoint& p) {
    double w = 0;
    double h = 0;
    view.get_DC().DeviceToPageSize(gripWidth, gripHeight, w, h);
    const double x0 = c.x - w / 2;
    const double y0 = c.y - h / 2;
    return x0 <= p.x && p.x < x0 + w && y0 <= p.y && p.y < y0 + h;
}

int GEVEventHandler::GetGripAt(QVXView& view, const GEVRect& r, const GEVPoint& p) {
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    const GEVPoint grips[8] = {
        {x, y},         {x + w, y},         {x + w, y + h},     {x, y + h},
        {x + w / 2, y}, {x + w, y + h / 2}, {x + w / 2, y + h}, {x, y + h / 2}};
    for (int i = 0; i < 8; ++i) {
        if (IsOnGrip(view, grips[i], p)) {
            return i + 1;
        }
    }
    return 0;
}

int GEVEventHandler::GripCursor(int grip) {
    switch (grip) {
    case 1:
    case 3:
        return 7;
    case 2:
    case 4:
        return 8;
    case 5:
    case 7:
        return 10;
    case 6:
    case 8:
        return 9;
    default:
        return 0;
    }
}

void GEVEventHandler::ShowGripCursor(QVXView& view, const GEVRect& box, const GEVPoint& p,
                                     Drag drag) {
    int cursor = GripCursor(box.IsEmpty() ? 0 : GetGripAt(view, box, p));
    if (cursor == 0)
        cursor = drag == Drag::Page ? 16 : 1;
    view.SetCursorId(cursor);
}

std::array<GEVPoint, 8> GEVEventHandler::KnobPoints(const GEVRect& box) {
    const double x = box.x, y = box.y, w = box.width, h = box.height;
    return {{{x, y},
             {x + w / 2, y},
             {x + w, y},
             {x + w, y + h / 2},
             {x + w, y + h},
             {x + w / 2, y + h},
             {x, y + h},
             {x, y + h / 2}}};
}

void GEVEventHandler::DrawKnobs(GEVDeviceContext& dc, GOIcon& knob, const GEVRect& box,
                                const GEVRect& clip) {
    for (const GEVPoint& p : KnobPoints(box)) {
        knob.SetPosition(p, 2);
        knob.Draw(dc, clip);
    }
}

bool GEVEventHandler::ArrowStep(const GEVDeviceContext& dc, int code, bool fast, double& dx,
                                double& dy) {
    const double pixels = fast ? 10.0 : 1.0;
    dx = 0;
    dy = 0;
    switch (code) {
    case 3:
        dy = -dc.DeviceToPageLenY(pixels);
        return true;
    case 4:
        dy = dc.DeviceToPageLenY(pixels);
        return true;
    case 5:
        dx = -dc.DeviceToPageLenX(pixels);
        return true;
    case 6:
        dx = dc.DeviceToPageLenX(pixels);
        return true;
    default:
        return false;
    }
}

bool GEVEventHandler::ZoomByKey(QVXView& view, int code) {
    if (code == '+' || code == '0') {
        view.ZoomTo(2);
        return true;
    }
    if (code == '-' || code == '1') {
        view.ZoomTo(3);
        return true;
    }
    return false;
}

bool GEVEventHandler::ViewLetterKey(QVXView& view, int code) {
    switch (code) {
    case 'Z':
        view.StartZoomRect();
        return true;
    case 'F':
        view.ZoomTo(5);
        return true;
    case 'L':
        view.ZoomTo(7);
        return true;
    case 'M':
        view.StartTapeMeasure();
        return true;
    default:
        return false;
    }
}

bool GEVEventHandler::HandCursorForAlt(QVXView& view, const GEVKeyRecord& key) {
    if (key.modifiers != 0x8 || !view.IsZoomActive())
        return false;
    SetCursor(view, 16);
    return true;
}

bool GEVEventHandler::ArrowCursorAfterAlt(QVXView& view, const GEVKeyRecord& key) {
    if (key.code != kGEVKeyAlt)
        return false;
    SetCursor(view, 1);
    return true;
}

void GEVEventHandler::SetCursor(QVXView& view, int id) {
    cursorId = id;
    view.SetCursorId(id);
}

void GEVEventHandler::StartTimer(QVXView& view, int milliseconds) {
    timerWanted = true;
    view.StartTimer(milliseconds);
}
