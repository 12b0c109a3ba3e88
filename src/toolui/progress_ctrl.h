// The gauge through which the run context drives a window's progress display, its toolkit
// implementations (a gauge added to a dialog's sizer, or a small gauge window placed under the
// dialog) and the separate progress dialog of longer outputs. User-interface thread only; the
// gauges update at once because a run blocks the event loop.
#pragma once

#include <wx/string.h>

#include "toolui/rc_dlg_progress.h"
#include "toolui/rc_progress.h"
#include "toolui/run_progress.h"

class wxBoxSizer;
class wxGauge;
class wxWindow;

// The separate gauge window of a dialog that holds no gauge of its own.
class DialogWxGauge : public RCProgress {
public:
    explicit DialogWxGauge(wxWindow* parent);
    ~DialogWxGauge() override;
    void SetValue(int value);
    wxGauge* gauge() const { return m_gauge; }
};

class ProgressWxCtrl : public ProgressCtrl {
public:
    // With a dialog and an inline gauge, the gauge row goes to the end of the dialog's own sizer
    // (hidden until the first Start), and the dialog is fitted to its sizer again when asked;
    // otherwise each run shows a DialogWxGauge under the dialog or over its bottom edge.
    enum class GaugeWindow : bool { Below, Over };
    enum class InlineGauge : bool { Added, None };
    enum class DialogFit : bool { Kept, Refitted };
    ProgressWxCtrl(wxWindow* dialog, GaugeWindow window, InlineGauge inlineGauge, DialogFit fit);
    virtual ~ProgressWxCtrl();
    ProgressWxCtrl(const ProgressWxCtrl&) = delete;
    ProgressWxCtrl& operator=(const ProgressWxCtrl&) = delete;

    void Start() override;
    void End() override;
    void SetRange(int range) override;
    // Only forward: a smaller value than the gauge's leaves it.
    void SetValue(int value) override;
    // A fixed spacer at the start or the end of the gauge row, to line the gauge up.
    enum class RowEnd : bool { Start, End };
    void AddSpacer(int width, RowEnd end);

    wxGauge* inlineGauge() const { return gauge_; }
    DialogWxGauge* gaugeWindow() const { return window_; }

private:
    wxWindow* dialog_;
    DialogWxGauge* window_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxBoxSizer* column_ = nullptr;
    wxBoxSizer* row_ = nullptr;
    bool placeOver_;
    bool busy_ = false;
};

// A progress dialog with one gauge, driven with values by its caller.
class DlgProgress : public RCDlgProgress {
public:
    DlgProgress(wxWindow* parent, const char* title);
    void SetProgress(int value);
    void SetText(const char* text);
};
