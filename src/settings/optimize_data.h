// The model of the optimise tool: its named parameter sets (JSON files of the folder
// "OptimizeSets"; "Default" and "User" are predefined, "User" the scratch set written back from
// the current values), the current set and the units in the global settings, and the runs over
// the bound document's page selection or a list of files, each step named in the message list.
// Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/doc/optimize_para.h"
#include "toolui/dialog_data.h"

class AnyAbort;
class AnyProgress;
class CosSnapshot;
class DPartNode;
class PDFToolX;

class OptimizeData : public DialogData {
public:
    // The set list of "OptimizeSets" (made with "Default" and "User" when they are missing),
    // the current set from "OPT_SET" ("Default" when that is not listed), the units from
    // "OPTI_LenUnit" and "OPTI_ResUnit".
    OptimizeData();
    // The common settings and a copy of the parameters; no document object.
    OptimizeData(const OptimizeData& other);
    OptimizeData& operator=(const OptimizeData&) = delete;
    ~OptimizeData() override;

    DialogData* Clone() const override { return new OptimizeData(*this); }
    // Saves the current values (the defaults when none are loaded) as the named set, which
    // becomes current (none: the current set). A write that fails adds error 57 with the path.
    bool SelectSetByName(const char* name) override;
    bool IsEqual(const DialogData& other) const override;
    // Loads the set; while "User" is current and its values were read or changed, they are
    // written to its file first. A file that does not read adds error 56 with the path (and
    // what was wrong) and leaves every step off; the file stays as it was.
    bool SelectSet(int index) override;
    // The base binding, then a document object over the view's document (records of a PDF/VT
    // document read, a wire-frame or low-resolution view undone); the current set is loaded
    // when no values are.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    // Stores the three keys and the "User" set (only when its values were read or changed),
    // then frees values and document object.
    void DetachDocument() override;
    const char* GetSetFolderName() const override { return "OptimizeSets"; }
    // "Default" and "User", without regard to case (none: the current set).
    bool IsFactorySet(const char* name) const override;
    PDFTool* GetPDFTool() const override;

    // The bound document (no path) or one file, over the model's page selection (fitted to the
    // file's pages); a file is saved only when its run reported no error and was not
    // cancelled. A run on the bound document that fails or is cancelled puts it back as it was
    // before the run ("IDS_OPTI_RunUndone" in the list). Progress and abort are the caller's
    // for a file, the run's own for the bound document.
    bool RunDocument(const char* path, AnyProgress* progress, AnyAbort* abort, FileRange keepRange);
    // Each file in turn, the progress shared out among them; stops after an aborted file.
    void RunFiles(const std::vector<std::string>& paths, FileRange keepRange);
    // The page loop of one document: one optimise call per page (even or odd pages of one
    // interval), per interval, or for the whole span. False after a failed call.
    bool RunRange(PDFToolX* document, DPartNode* tree, const PageRange& range,
                  AnyProgress* progress, AnyAbort* abort);
    // The optimise step callback: data is the run context; the step's text and "..." become
    // the message list's status line.
    static void ReportStep(int32_t step, void* data);

    void LoadDefaults();
    void SaveSettings() const;

    // The current values (null before the first load).
    const OptimizePara* params() const { return params_.get(); }
    // The values for editing (made with the defaults when none are loaded); counts as a change
    // of the set, so that "User" is written back.
    OptimizePara* editParams();
    // Whether the last run of RunRange ended with errors in the messages, or was cancelled.
    bool lastRunFailed() const { return lastRunFailed_; }
    bool lastRunAborted() const { return lastRunAborted_; }

private:
    bool currentIsUser() const;
    // Puts the bound document back from the copy taken before a run that did not end well.
    void PutBack(CosSnapshot& before, PDDoc document, int32_t flagsBefore, const PageRange& range);
    // The closing line of a run that ended well: the pages optimised, the document's file name
    // and, for a chosen file, that it was saved.
    void ReportDone(PDFToolX& document, int32_t pages, bool saved);
    // Writes the values to the current set's file; error 57 with the path when that fails.
    bool writeCurrentSet(const OptimizePara& values);

    std::unique_ptr<PDFToolX> tool_;
    std::unique_ptr<OptimizePara> params_;
    // The values held are "User"'s own (read from its file, written to it, or changed since):
    // only then may they replace its file.
    bool userValuesHeld_ = false;
    bool lastRunFailed_ = false;
    bool lastRunAborted_ = false;
};
