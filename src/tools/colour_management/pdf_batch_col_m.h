// PDFBatchColM: the host batch command "KRVS_BATCH_CMM_21" that converts the colours of every
// document of a batch sequence with a colour-matching parameter set chosen by name ("ColMSet");
// with its dialog, work and set-loading callbacks.
#pragma once

#include <memory>
#include <string>

#include "pdf/doc/pdf_batch.h"

class AnyInfo;
class CmmPara;

class PDFBatchColM : public PDFBatch {
public:
    // Reports a run's messages to the host's report procedure (page -1: the whole document).
    using ReportHook = void (*)(int page, const AnyInfo& info, void* context, ASReportProc target,
                                AVCommand command);
    // Shows the set dialog on the name (a buffer of kNameSize bytes); true when confirmed.
    using DialogHook = bool (*)(char* name, void* user);
    static constexpr size_t kNameSize = 256;

    // setFolder and profileFolder end with a separator (or are null).
    PDFBatchColM(const char* tempFolder, const char* profileFolder, const char* setFolder,
                 const char* groupTitle, const char* genericTitle, ReportHook report,
                 void* reportContext, DialogHook dialog, void* dialogUser);
    ~PDFBatchColM() override;

    // The command of the process, or null.
    static PDFBatchColM* instance();

    // The set name of a parameter cabinet: "ColMSet"; "none" and a missing key give "".
    static std::string readName(ASCab params);
    static void writeName(ASCab params, const std::string& name);

    const CmmPara* loadedSet() const { return set_.get(); }
    const std::string& setFolder() const { return setFolder_; }

private:
    friend struct ColMCallbacks;
    bool loadSet(AVCommand command);
    void report(const AnyInfo& info, AVCommand command, int page);

    std::string profileFolder_;
    std::string setFolder_;
    std::string groupTitle_;
    std::string genericTitle_;
    ReportHook reportHook_;
    void* reportContext_;
    DialogHook dialogHook_;
    void* dialogUser_;
    std::unique_ptr<CmmPara> set_;
    std::string setName_;
    ASCab defaults_ = nullptr;
};

// The command as the batch wrapper makes it at start-up.
std::unique_ptr<PDFBatchColM>
createCmmBatchCommand(const char* tempFolder, const char* profileFolder, const char* setFolder,
                      PDFBatchColM::ReportHook report, void* reportContext);
