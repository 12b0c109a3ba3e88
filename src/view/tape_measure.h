// The tape measure: a drag from a start point shows the distance in the user's length unit
// beside the mouse; the previous handler comes back after one measurement.
#pragma once

#include <memory>
#include <string>

#include "view/gev_gesture_handler.h"

class GOIcon;
class GOLabel;

class TapeMeasure : public GEVGestureHandler {
public:
    TapeMeasure();
    ~TapeMeasure() override;

    virtual void Cancel(QVXView& view) { EndHandler(view, HandlerEnd::Cancelled); }
    void Start(QVXView& view);

    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnKeyUp(QVXView& view, const GEVKeyRecord& key) override { return true; }
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;

    // The distance text of a length in page units (inches) for a unit text.
    static std::wstring FormatDistance(double inches, const std::wstring& unit);
    const GOLabel* Label() const { return label_.get(); }
    bool Measuring() const { return held_; }

private:
    std::wstring unit_;
    int modifiers_ = 0;
    double fontSize_ = 14.0;
    GEVPoint start_;
    GEVPoint end_;
    std::unique_ptr<GOIcon> crosshair_;
    std::unique_ptr<GOLabel> label_;
};
