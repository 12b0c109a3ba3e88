// The left pane of the varnish viewer's window: the notebook of the layer and material pages
// over the message list of the viewer's actions; and the export dialog of the frame's export
// tool (template, whether the result opens in the host, the target file).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "tools/varnish3d/rc_dlg_export.h"
#include "tools/varnish3d/rc_varnish.h"
#include "view/qvx_dlg_util.h"

class DlgVVContent;
class DlgVVLayer;
class GEVNotify;
class ReportWxList;
class ToolRunContext;
class View3DData;
class wxBookCtrlEvent;

class DlgVarnish : public RCVarnish {
public:
    DlgVarnish(wxWindow* parent, View3DData* model, GEVNotify* sink);
    ~DlgVarnish() override;

    void FillPanels();
    void Update() override;
    void ResizePanels(int widthChange, int heightChange);
    std::string GetHelpId() const;
    void Shutdown();

    DlgVVContent* Content() const { return content_; }
    DlgVVLayer* Properties() const { return properties_; }
    ToolRunContext* RunContext() const { return context_.get(); }
    ReportWxList* Messages() const { return messages_.get(); }
    int InnerSash() const { return innerSash_; }

private:
    void CreatePanels();
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnSplitterPosChanged(wxSplitterEvent& event);

    int innerSash_ = 0;
    DlgVVContent* content_ = nullptr;
    DlgVVLayer* properties_ = nullptr;
    std::unique_ptr<ToolRunContext> context_;
    std::unique_ptr<ReportWxList> messages_;
    View3DData* model_;
    GEVNotify* sink_;
    QVXDlgUtil util_;
    bool bound_ = false;

    wxDECLARE_EVENT_TABLE();
};

class DlgVVExport : public RCDlgExport {
public:
    DlgVVExport(wxWindow* parent, View3DData* model);
    ~DlgVVExport() override;

    // After a confirmed save: the chosen file.
    const FilePath& Target() const { return target_; }

    // Tests answer the dialog here: the seam gets the dialog as the user would see it, may
    // work its controls, and returns the result ShowModal would.
    using AnswerSeam = std::function<int(DlgVVExport& dialog)>;
    static void SetAnswerSeam(AnswerSeam seam);
    // ShowModal, or the seam's answer.
    int Run();

private:
    void InitControls();
    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    // Ends the modal run (or the seam's) with the result.
    void end(int result);

    FilePath target_;
    int ended_ = 0;
    View3DData* model_;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
