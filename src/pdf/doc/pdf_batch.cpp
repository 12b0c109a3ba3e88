#include "pdf/doc/pdf_batch.h"

#include "base/any_abort.h"
#include "base/any_progress.h"

namespace {

std::string gTempFolder;
std::string gHostFolder;
bool gTempSet = false;
bool gHostSet = false;
ASReportProc gReportTarget = nullptr;

} // namespace

PDFBatch::PDFBatch(const char* tempFolder, const char* hostFolder) {
    record_.size = sizeof record_;
    record_.Initialize = ASCallbackCreateProto(&PDFBatch::returnTrue);
    record_.Terminate = ASCallbackCreateProto(&PDFBatch::terminate);
    record_.CreateCommand = ASCallbackCreateProto(&PDFBatch::commandCreated);
    record_.DestroyCommand = ASCallbackCreateProto(&PDFBatch::commandDestroyed);
    record_.Cancel = ASCallbackCreateProto(&PDFBatch::answerReady);
    record_.Reset = ASCallbackCreateProto(&PDFBatch::answerReady);
    record_.PreflightSequence = ASCallbackCreateProto(&PDFBatch::beforeSequence);
    if (tempFolder && !gTempSet) {
        gTempFolder = tempFolder;
        gTempSet = true;
    }
    if (hostFolder && !gHostSet) {
        gHostFolder = hostFolder;
        gHostSet = true;
    }
}

PDFBatch::~PDFBatch() {
    gTempFolder.clear();
    gHostFolder.clear();
    gTempSet = gHostSet = false;
}

const std::string& PDFBatch::tempFolder() {
    return gTempFolder;
}

const std::string& PDFBatch::hostFolder() {
    return gHostFolder;
}

ASReportProc PDFBatch::reportTarget() {
    return gReportTarget;
}

void PDFBatch::setReportTarget(ASReportProc proc) {
    gReportTarget = proc;
}

std::unique_ptr<AnyAbort> PDFBatch::makeBatchAbort(AVCommand command) {
    ASCancelProc cancel = nullptr;
    DURING
    cancel = AVCommandGetCancelProc(command);
    HANDLER
    cancel = nullptr;
    END_HANDLER
    if (!cancel)
        return nullptr;
    return std::make_unique<AnyAbort>(reinterpret_cast<AnyAbort::Callback>(cancel), command);
}

std::unique_ptr<AnyProgress> PDFBatch::makeBatchProgress(AVCommand command) {
    ASProgressMonitor monitor = nullptr;
    DURING
    monitor = AVCommandGetProgressMonitor(command);
    HANDLER
    monitor = nullptr;
    END_HANDLER
    if (!monitor)
        return nullptr;
    return std::make_unique<AnyProgress>(monitor->beginOperation, monitor->endOperation,
                                         monitor->setDuration, monitor->setCurrValue, command, 100);
}

ASText PDFBatch::makeHostText(const char* text) {
    return ASTextFromScriptText(text ? text : "", kASEUnicodeScript);
}

ASBool PDFBatch::returnTrue(AVCommandHandler) {
    return true;
}

void PDFBatch::terminate(AVCommandHandler) {}

void PDFBatch::commandCreated(AVCommand command) {
    DURING
    ASCab params = ASCabNew();
    AVCommandSetParams(command, params);
    ASCabDestroy(params);
    HANDLER
    END_HANDLER
}

void PDFBatch::commandDestroyed(AVCommand) {}

AVCommandStatus PDFBatch::answerReady(AVCommand) {
    return kAVCommandReady;
}

AVCommandStatus PDFBatch::beforeSequence(AVCommand command) {
    DURING
    gReportTarget = AVCommandGetReportProc(command);
    HANDLER
    gReportTarget = nullptr;
    END_HANDLER
    return kAVCommandReady;
}

void PDFBatch::registerGlobal(ASAtom name, AVCommandHandler) {
    DURING
    if (!AVAppFindGlobalCommandByName(name))
        if (AVCommand c = AVCommandNew(name))
            AVAppRegisterGlobalCommand(c);
    HANDLER
    END_HANDLER
}
