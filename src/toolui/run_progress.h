// The gauge through which the run context drives a window's progress display; its toolkit
// implementations are in toolui/progress_ctrl.h. User-interface thread only.
#pragma once

class ProgressCtrl {
public:
    // A run begins: the gauge at 0; it ended: the gauge full, then hidden.
    virtual void Start() {}
    virtual void End() {}
    virtual void SetRange(int /*range*/) {}
    virtual void SetValue(int /*value*/) {}

protected:
    ~ProgressCtrl() = default;
};
