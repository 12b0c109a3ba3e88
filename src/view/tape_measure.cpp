/*
 * Runs one measuring drag as a temporary event handler of the view. Start registers it and builds
 * the label, a button press fixes the start point and sets held_, mouse moves update the end
 * point, and Draw computes and paints the result. Releasing the button or pressing Escape leads to
 * EndHandler. Start must come first, because Draw uses the label without checking it.
 */
#include "view/tape_measure.h"

#include <cmath>
#include <cstdio>

#include "view/gev_shapes.h"
#include "view/qvx_system.h"
#include "view/qvx_view.h"

TapeMeasure::TapeMeasure()
    : crosshair_(std::make_unique<GOIcon>(L"i16_crosshair_cursor_def.png", GEVPoint{0, 0}, 2)) {}

TapeMeasure::~TapeMeasure() = default;

void TapeMeasure::Start(QVXView& view) {
    // Comes before registration, which overwrites previous_.
    GiveBackPrevious(view);
    cursorId = 11;
    previous_ = view.RegisterEventHandler(this);
    GEVDeviceContext& dc = view.get_DC();
    label_ = std::make_unique<GOLabel>(dc, GEVPoint{0, 0}, fontSize_, L"");
    label_->SetAlpha(dc, 150);
    label_->SetMargin(dc, 0.3);
    label_->SetOffset(dc, -2.0);
    unit_ = QVXSystem::Instance().GetUnit();
    view.SetCursorId(11);
}

bool TapeMeasure::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    // Read again on each press, so a unit changed since Start takes effect.
    unit_ = QVXSystem::Instance().GetUnit();
    if (!view.HasCapture()) {
        view.CaptureMouse();
    }
    start_ = end_ = p;
    view.DrawHandler();
    held_ = true;
    StartTimer(view, 10);
    view.SetCursorId(11);
    return true;
}

bool TapeMeasure::OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) {
    if (!held_) {
        return false;
    }
    // Only stored here; Draw applies the constraint.
    modifiers_ = modifiers;
    end_ = p;
    view.DrawHandler();
    return true;
}

bool TapeMeasure::OnButtonUp(QVXView& view, const GEVPoint& p, int) {
    end_ = p;
    return EndHandler(view, HandlerEnd::Finished);
}

bool TapeMeasure::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == kGEVKeyEscape && key.modifiers == 0) {
        return EndHandler(view, HandlerEnd::Cancelled);
    }
    return false;
}

void TapeMeasure::OnTimer(QVXView& view) {
    view.SetCursorId(11);
    if (held_) {
        GEVPoint p;
        view.AutoScroll(p);
    }
}

// Two inches give "144.00pt", "2.00in", "50.80mm" or "5.08cm"; a unit text not matched here falls
// back to centimetres.
std::wstring TapeMeasure::FormatDistance(double inches, const std::wstring& unit) {
    char text[64];
    if (unit == L"pt" || unit == L"points") {
        std::snprintf(text, sizeof text, "%.2lfpt", inches * 72);
    } else if (unit == L"inch") {
        std::snprintf(text, sizeof text, "%.2lfin", inches);
    } else if (unit == L"mm") {
        std::snprintf(text, sizeof text, "%.2lfmm", inches * 25.4);
    } else {
        std::snprintf(text, sizeof text, "%.2lfcm", inches * 2.54);
    }
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

void TapeMeasure::Draw(QVXView& view) {
    if (!held_) {
        return;
    }
    // Locks the line to its longer axis by changing end_ itself: offsets of 5 and 2 become 5 and
    // 0. Equal offsets give a vertical line.
    if (modifiers_ == 3) {
        if (std::fabs(end_.x - start_.x) > std::fabs(end_.y - start_.y)) {
            end_.y = start_.y;
        } else {
            end_.x = start_.x;
        }
    }
    GEVDeviceContext& dc = view.get_DC();
    dc.set_LineStyle({1, 1, GEVColor{120, 120, 120, 255}});
    dc.DrawLine(start_, end_);
    crosshair_->SetPosition(start_, 2);
    crosshair_->Draw(dc, GEVRect());
    const double length = std::hypot(end_.x - start_.x, end_.y - start_.y);
    // Dividing by the zoom keeps the text the same size on screen: at zoom 2 the font size is 7.
    label_->SetFontSize(dc, fontSize_ / dc.get_Zoom());
    label_->SetText(dc, FormatDistance(length, unit_));
    label_->SetPosition(dc, end_.x, end_.y);
    GEVRect all;
    view.get_VisibleRect(all);
    label_->Draw(dc, all);
}
