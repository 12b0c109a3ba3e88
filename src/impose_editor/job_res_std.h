// JobResStd: the editable job, opened from a job ticket (mode 1), built around a host document
// (mode 0) or started as a new layout (mode 2). It saves its ticket, saves it under a new name
// and takes over the parameters of a standard ticket while keeping its own documents.
#pragma once

#include <memory>

#include "base/preferences.h"
#include "impose_editor/job_res.h"

class JobResStd : public JobRes {
public:
    enum Mode : int32_t { kHostDocument = 0, kJobTicket = 1, kNewLayout = 2 };
    struct OpenRec {
        OSPath path;
        int32_t jobNumber = 0;
        int32_t mode = kNewLayout;
    };

    // Mode 1 throws the exceptions of ReadJT.
    explicit JobResStd(OpenRec open);
    ~JobResStd() override;

    bool CanSaveJT() const override { return true; }
    // Writes the ticket in place; IVException when nothing was written.
    void SaveJT(ImpoOutputRec* result) override;
    void SaveJTAs(const OSPath& path, ImpoOutputRec* result) override;
    VVURIResolver* GetURIResolver() override { return ownResolver_.get(); }
    bool IsStandardJob() const override { return true; }
    // With useDefaults the job is reset (false). Otherwise the user picks a standard ticket:
    // false when cancelled; true when its parameters were taken over, or, after a ticket that
    // could not be read, when the job was reset to the defaults. The job's content documents
    // stay in every case but a reset asked for by useDefaults.
    bool AssignParams(wxWindow* parent, TicketSource useDefaults) override;
    bool UsesStandardTicket() const override { return true; }
    bool ResolveMissingNKBFiles(const std::vector<std::wstring>& names) override;
    // Makes the layout's mark files absolute relative to folder.
    void RelocateMarkFiles(const std::wstring& folder);

private:
    PREFString saveJTPath_;
    PREFString assignJTPath_;
    PREFString missingFilesFolder_;
    std::unique_ptr<VVURIResolver> ownResolver_;
};
