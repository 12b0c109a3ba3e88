// The documents view's tooltip handler.
#include "toolui/docs_tip.h"

#include <cmath>

#include "view/qvx_tool_tip.h"
#include "view/qvx_view.h"

DocsTip::DocsTip() = default;

DocsTip::~DocsTip() = default;

void DocsTip::SetTip(const std::wstring& text, const GEVRect& row) {
    text_ = text;
    row_ = row;
}

void DocsTip::restorePrevious(QVXView& view) {
    GEVEventHandler* previous = previous_;
    previous_ = nullptr;
    armed_ = false;
    // Put back without ending anything: the previous handler was only waiting.
    if (view.ActiveHandler() == this)
        view.UnRegisterEventHandler(previous);
}

void DocsTip::Attach(QVXView& view, GEVNotify* listener) {
    if (shown_)
        return;
    listener_ = listener;
    view.GetMousePagePos(armedAt_);
    armedTime_ = std::chrono::steady_clock::now();
    if (view.ActiveHandler() == this)
        restorePrevious(view);
    previous_ = view.RegisterEventHandler(this);
    armed_ = true;
    StartTimer(view, kDelayMs);
}

bool DocsTip::OnMouseMove(QVXView& view, const GEVPoint& p, int) {
    GEVRect visible;
    view.get_VisibleRect(visible);
    const bool inRow = p.x >= row_.x && p.x < row_.x + row_.width && p.y >= row_.y &&
                       p.y < row_.y + row_.height;
    if (inRow && p.x < visible.x + visible.width - 0.015)
        Attach(view, listener_);
    else
        EndHandler(view, HandlerEnd::Cancelled);
    return false;
}

void DocsTip::OnTimer(QVXView& view) {
    if (shown_)
        return;
    // The view's timer may tick faster while it repaints: the rest must have lasted the delay.
    if (std::chrono::steady_clock::now() - armedTime_ < std::chrono::milliseconds(kDelayMs))
        return;
    GEVPoint now;
    view.GetMousePagePos(now);
    if (now.x != armedAt_.x || now.y != armedAt_.y)
        return;
    shown_ = true;
    window_.reset();
    window_ = std::make_unique<QVXToolTip>(&view, wxString(text_));
}

bool DocsTip::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    if (GEVNotify* listener = listener_)
        listener->Event(compare ? L"DocsCompTipButtonDown" : L"DocsTipButtonDown",
                        static_cast<int>(std::trunc(p.x * 1000)),
                        static_cast<int>(std::trunc(p.y * 1000)), modifiers);
    EndHandler(view, HandlerEnd::Cancelled);
    return false;
}

bool DocsTip::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == kGEVKeyEscape && key.modifiers == 0)
        return EndHandler(view, HandlerEnd::Cancelled);
    return false;
}

bool DocsTip::EndHandler(QVXView& view, HandlerEnd) {
    timerWanted = false;
    if (shown_) {
        shown_ = false;
        listener_ = nullptr;
        if (window_)
            window_->Show(false);
        restorePrevious(view);
        return true;
    }
    restorePrevious(view);
    return false;
}

bool DocsTip::OnWheelTurned(QVXView& view, int) {
    EndHandler(view, HandlerEnd::Cancelled);
    return false;
}

bool DocsTip::Cancel(QVXView& view) {
    EndHandler(view, HandlerEnd::Cancelled);
    return false;
}
