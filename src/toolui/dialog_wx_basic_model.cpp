// The window helpers that work on a settings model: parameter-set choices, page-range controls
// and the files of a run over several files.
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include <string>

#include "base/checked_format.h"
#include "base/code_page.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kv_page_range_validator.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

void DialogWxBasic::FillParameterSetChoice(wxChoice* choice, DialogData* model,
                                           SetChoiceFill fill) {
    const auto [suffix, clearFirst] = fill;
    if (!choice || !model)
        return;
    if (clearFirst)
        choice->Clear();
    const int before = static_cast<int>(choice->GetCount());
    const std::string cut = suffix ? suffix : "";
    for (const std::string& name : model->setNames()) {
        std::string shown = name;
        if (!cut.empty() && shown.size() >= cut.size() &&
            shown.compare(shown.size() - cut.size(), cut.size(), cut) == 0)
            shown.resize(shown.size() - cut.size());
        choice->Append(wxString::FromUTF8(shown));
    }
    const int current = model->currentSet();
    if (current >= 0 && current < static_cast<int>(model->setNames().size()))
        choice->SetSelection(before + current);
}

int DialogWxBasic::DeleteParameterSet(wxChoice* choice, DialogData* model, int entry, int offset) {
    if (!choice || !model)
        return 0;
    // The language text is a format for the set's name only when its conversion fits it.
    const std::string question = FormatWithText(AppText("IDS_STAT_DELETE_SET").c_str(),
                                                choice->GetStringSelection().utf8_string().c_str());
    if (ShowMessageDlg(choice->GetParent(), wxString::FromUTF8(question), kStyleYesNoQuestion) !=
        kResultYes)
        return 0;
    int result = 0;
    model->UpdateView(ViewRedraw::Later);
    if (model->DeleteCurrentSet()) {
        if (entry >= 0 && entry < static_cast<int>(choice->GetCount()))
            choice->Delete(static_cast<unsigned>(entry));
        const int selection = offset + model->currentSet();
        if (selection >= 0 && selection < static_cast<int>(choice->GetCount()))
            choice->SetSelection(selection);
        result = 1;
    } else if (ToolRunContext* context = model->runContext()) {
        if (context->reportList)
            context->reportList->AddNarrowText(kReportError, "IDS_ERR_DEL_SET", ReportRepeat::Add);
    }
    model->UpdateView(ViewRedraw::Now);
    return result;
}

bool DialogWxBasic::TakeIntervalEnd(KVUIIntCtrl* fromCtrl, KVUIIntCtrl* toCtrl, KVUIIntCtrl* edited,
                                    DialogData* model, bool shift) {
    const auto [first, last] = model->pageRange().editedInterval(
        edited == fromCtrl, edited->GetValue() - 1, model->GetNumPages());
    const bool changed = model->SetPageInterval(first, last);
    fromCtrl->SetValue(model->pageRange().first() + 1);
    toCtrl->SetValue(model->pageRange().last() + 1);
    if (edited == fromCtrl && !shift)
        toCtrl->SelectAll();
    else if (edited == toCtrl && shift)
        fromCtrl->SelectAll();
    return changed;
}

bool DialogWxBasic::UpdatePageRangeControls(KVUIIntCtrl* fromCtrl, KVUIIntCtrl* toCtrl,
                                            wxChoice* rangeChoice, DialogData* model,
                                            wxWindow* companion1, wxWindow* companion2,
                                            wxTextCtrl* rangeText, int mode) {
    if (!model)
        return false;
    const PageRange& range = model->pageRange();
    const int count = range.pageCount();
    if (rangeText && !rangeText->GetValidator())
        rangeText->SetValidator(KVPageRangeValidator(model));
    if (rangeChoice && rangeChoice->GetSelection() == wxNOT_FOUND && companion1 && toCtrl &&
        rangeText) {
        const int left = companion1->GetPosition().x;
        const int right = toCtrl->GetPosition().x + toCtrl->GetSize().x;
        if (right > left)
            rangeText->SetMinSize(wxSize(right - left, wxDefaultCoord));
    }
    bool changed = false;
    if (rangeChoice && rangeChoice->GetCount() > 0) {
        const int textEntry = static_cast<int>(rangeChoice->GetCount()) - 1;
        const bool textSelected = rangeChoice->GetSelection() == textEntry;
        if (mode == -1) {
            rangeChoice->SetSelection(range.intervalCount() > 1 ? textEntry : range.mode());
            rangeChoice->Enable(count > 1);
        } else if (mode >= 0 && mode <= 3 && !textSelected) {
            changed = model->SetPageRangeMode(mode);
        } else if (textSelected) {
            if (count == 1)
                rangeChoice->SetSelection(range.mode());
            else
                changed = model->SetPageRangeMode(1);
        }
    }
    const int currentMode = model->pageRange().mode();
    const bool editable = model->documentView() && currentMode != 0 && count > 1;
    if (model->documentView()) {
        for (KVUIIntCtrl* e : {fromCtrl, toCtrl})
            if (e) {
                e->SetRange(1, count);
                e->Enable(editable);
            }
        if (fromCtrl)
            fromCtrl->SetValue(model->pageRange().first() + 1);
        if (toCtrl)
            toCtrl->SetValue(model->pageRange().last() + 1);
        if (rangeText) {
            rangeText->Enable(editable);
            rangeText->GetValidator()->TransferToWindow();
        }
    } else {
        for (KVUIIntCtrl* e : {fromCtrl, toCtrl})
            if (e) {
                e->ChangeValue(wxEmptyString);
                e->Disable();
            }
        if (rangeText) {
            rangeText->ChangeValue(wxEmptyString);
            rangeText->Disable();
        }
    }
    const bool showText =
        rangeChoice && rangeChoice->GetCount() > 0 &&
        rangeChoice->GetSelection() == static_cast<int>(rangeChoice->GetCount()) - 1;
    bool groupChanged = false;
    auto show = [&](wxWindow* w, bool on) {
        if (w && w->IsShown() != on) {
            w->Show(on);
            groupChanged = true;
        }
    };
    show(rangeText, showText);
    for (wxWindow* w :
         {static_cast<wxWindow*>(fromCtrl), static_cast<wxWindow*>(toCtrl), companion1, companion2})
        show(w, !showText);
    wxWindow* parent =
        rangeText ? rangeText->GetParent() : (fromCtrl ? fromCtrl->GetParent() : nullptr);
    if (groupChanged && parent)
        parent->Layout();
    for (wxWindow* w : {static_cast<wxWindow*>(rangeText), static_cast<wxWindow*>(fromCtrl),
                        static_cast<wxWindow*>(toCtrl)})
        if (w && w->IsShown())
            w->Update();
    return changed;
}

bool DialogWxBasic::ChooseInputFiles(wxWindow* parent, DialogData* model,
                                     std::vector<std::string>& outFiles, const char* titleKey,
                                     FileRange* outUseRangeForAll, const wxString* defaultTitle,
                                     const char* startPath, int fileKind) {
    char** paths = nullptr;
    int count = 0;
    if (!ChooseInputFiles(parent, model, &paths, &count, titleKey, outUseRangeForAll, defaultTitle,
                          startPath, fileKind))
        return false;
    for (int i = 0; i < count; ++i) {
        outFiles.emplace_back(paths[i]);
        delete[] paths[i];
    }
    delete[] paths;
    return true;
}

bool DialogWxBasic::ChooseInputFiles(wxWindow* parent, DialogData* model, char*** outPaths,
                                     int* outCount, const char* titleKey,
                                     FileRange* outUseRangeForAll, const wxString* defaultTitle,
                                     const char* startPath, int fileKind) {
    if (!model || !outPaths || !outCount)
        return false;
    // The range goes to every file only on a Yes: No, or no question, is every page of each.
    if (outUseRangeForAll)
        *outUseRangeForAll = FileRange::AllPages;
    if (outUseRangeForAll && !model->IsWholeDocumentSelected()) {
        const int answer =
            ShowMessageDlgId(parent, "IDS_STAT_PAGE_RANGE_MULTI", kStyleYesNoCancelQuestion);
        if (answer == kResultCancel)
            return false;
        if (answer == kResultYes)
            *outUseRangeForAll = FileRange::SelectionKept;
    }
    std::string start = startPath && *startPath && wxFileName::Exists(wxString::FromUTF8(startPath))
                            ? std::string(startPath)
                            : std::string(model->GetDocumentFilePath());
    std::string folder, name = start;
    if (const size_t cut = start.find_last_of('/'); cut != std::string::npos) {
        folder = start.substr(0, cut);
        name = start.substr(cut + 1);
    }
    wxString title;
    if (titleKey && *titleKey)
        title = AppWxText(titleKey);
    else if (defaultTitle)
        title = *defaultTitle;
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, fileKind, model);
    if (chooser.ShowFileDialog(parent, wxString::FromUTF8(folder), wxString::FromUTF8(name),
                               nullptr, nullptr, &title, wxFD_OPEN | wxFD_MULTIPLE) != wxID_OK)
        return false;
    chooser.GetPaths(outPaths, outCount);
    return true;
}
