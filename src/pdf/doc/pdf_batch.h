// PDFBatch: the common base of the plug-in's host batch-sequence commands. It owns the
// command-handler record the host calls, fills the slots every command answers alike, and
// bridges the host's cancel and progress services of a running command to AnyAbort and
// AnyProgress. Each command exists once per process, on the host's user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "fpsdk/calls.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;

class PDFBatch {
public:
    // The first folder texts given to any command are kept for all of them (null: not given).
    PDFBatch(const char* tempFolder, const char* hostFolder);
    virtual ~PDFBatch();
    PDFBatch(const PDFBatch&) = delete;
    PDFBatch& operator=(const PDFBatch&) = delete;

    AVCommandHandlerRec& handler() { return record_; }

    static const std::string& tempFolder();
    static const std::string& hostFolder();
    // The report procedure of the current sequence's command (captured before the sequence).
    static ASReportProc reportTarget();
    static void setReportTarget(ASReportProc proc);

    // Bridges to the command's cancel procedure and progress monitor; null when the host gives
    // none.
    static std::unique_ptr<AnyAbort> makeBatchAbort(AVCommand command);
    static std::unique_ptr<AnyProgress> makeBatchProgress(AVCommand command);
    // A new host text holding the UTF-8 text.
    static ASText makeHostText(const char* text);

    // Base slots (public for the commands' own slot tables).
    static ASBool returnTrue(AVCommandHandler handler);
    static void terminate(AVCommandHandler handler);
    static void commandCreated(AVCommand command);
    static void commandDestroyed(AVCommand command);
    static AVCommandStatus answerReady(AVCommand command);
    // Captures the report target; commands extend it.
    static AVCommandStatus beforeSequence(AVCommand command);
    static void registerGlobal(ASAtom name, AVCommandHandler handler);

protected:
    AVCommandHandlerRec record_{};
};
