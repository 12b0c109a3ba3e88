// Progress in a dialog's own gauge, in a gauge window under it, or in a progress dialog.
#include "toolui/progress_ctrl.h"

#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/sizer.h>

#include <algorithm>

#include "toolui/dialog_wx_basic.h"

DialogWxGauge::DialogWxGauge(wxWindow* parent)
    : RCProgress(parent) {
    // Without a border the window manager adds no frame: a frame's title bar, taken from the
    // window's own 16 pixels, left GTK a window one pixel high. Its height grows with the text
    // resolution as the dialogs' gauges do; the width is the dialog's, set where it is placed.
    // It shows at once: the toolkit holds a new window back until the window manager tells
    // its frame's size, an answer the loop takes only after the run that shows the gauge.
    m_deferShow = false;
    const double scale = DialogWxBasic::GetDisplayScale();
    SetSize(wxSize(static_cast<int>(161 * scale), static_cast<int>(16 * scale)));
    m_gauge->SetValue(0);
}

DialogWxGauge::~DialogWxGauge() {
    Update();
}

void DialogWxGauge::SetValue(int value) {
    m_gauge->SetValue(value);
    Update();
}

ProgressWxCtrl::ProgressWxCtrl(wxWindow* dialog, GaugeWindow window, InlineGauge inlineGauge,
                               DialogFit fit)
    : dialog_(dialog), placeOver_(window == GaugeWindow::Over) {
    const bool noInlineGauge = inlineGauge == InlineGauge::None;
    const bool fitDialog = fit == DialogFit::Refitted;
    if (!dialog || noInlineGauge || !dialog->GetSizer())
        return;
    column_ = new wxBoxSizer(wxVERTICAL);
    row_ = new wxBoxSizer(wxHORIZONTAL);
    gauge_ = new wxGauge(dialog, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                         wxDefaultValidator, "gauge");
    gauge_->SetMinSize(wxSize(-1, 10));
    row_->Add(gauge_, 1, wxEXPAND, 0);
    column_->Add(row_, 0, wxEXPAND);
    column_->AddSpacer(3);
    dialog->GetSizer()->Add(column_, 0, wxEXPAND);
    if (fitDialog)
        dialog->GetSizer()->Fit(dialog);
    column_->ShowItems(false);
}

ProgressWxCtrl::~ProgressWxCtrl() {
    if (window_)
        window_->Destroy();
}

void ProgressWxCtrl::AddSpacer(int width, RowEnd end) {
    const bool atEnd = end == RowEnd::End;
    if (!row_)
        return;
    if (atEnd)
        row_->AddSpacer(width);
    else
        row_->Insert(0, width, 0);
}

void ProgressWxCtrl::Start() {
    if (window_) {
        window_->Destroy();
        window_ = nullptr;
    }
    if (!dialog_ || !dialog_->IsShownOnScreen())
        return;
    if (gauge_) {
        gauge_->SetValue(0);
        column_->ShowItems(true);
        dialog_->Layout();
        dialog_->Update();
    } else {
        window_ = new DialogWxGauge(dialog_);
        const wxRect display =
            wxDisplay(static_cast<unsigned>(std::max(wxDisplay::GetFromWindow(dialog_), 0)))
                .GetGeometry();
        const wxRect frame = dialog_->GetScreenRect();
        const int height = window_->GetSize().y;
        int y = frame.GetBottom() + 1 - (placeOver_ ? height : 0);
        if (y + height > display.GetBottom() + 1 || y < 40)
            y = display.height - height - 40;
        window_->SetSize(frame.x, y, frame.width, height);
        window_->Show();
    }
    DialogWxBasic::ShowBusyCursor(true);
    busy_ = true;
}

void ProgressWxCtrl::End() {
    if (gauge_) {
        gauge_->SetValue(gauge_->GetRange());
        column_->ShowItems(false);
        if (dialog_) {
            dialog_->Layout();
            dialog_->Refresh();
        }
    } else if (window_) {
        window_->Update();
        window_->Hide();
        window_->Destroy();
        window_ = nullptr;
    }
    if (busy_ && dialog_ && dialog_->IsShownOnScreen()) {
        DialogWxBasic::ShowBusyCursor(false);
        busy_ = false;
    }
}

void ProgressWxCtrl::SetRange(int range) {
    if (gauge_) {
        gauge_->SetRange(range);
        gauge_->Update();
    } else if (window_) {
        window_->gauge()->SetRange(range);
    }
}

void ProgressWxCtrl::SetValue(int value) {
    if (gauge_) {
        if (gauge_->GetValue() < value) {
            gauge_->SetValue(std::min(value, gauge_->GetRange()));
            gauge_->Update();
        }
    } else if (window_ && window_->gauge()->GetValue() < value) {
        window_->SetValue(std::min(value, window_->gauge()->GetRange()));
    }
}

DlgProgress::DlgProgress(wxWindow* parent, const char* title)
    : RCDlgProgress(parent) {
    SetTitle(wxString::FromUTF8(title ? title : ""));
    m_gauge->SetRange(100);
    Fit();
    Centre(wxBOTH | wxCENTRE_ON_SCREEN);
}

void DlgProgress::SetProgress(int value) {
    m_gauge->SetValue(value);
    m_gauge->Refresh();
    m_gauge->Update();
}

void DlgProgress::SetText(const char* text) {
    SetTitle(wxString::FromUTF8(text ? text : ""));
}
