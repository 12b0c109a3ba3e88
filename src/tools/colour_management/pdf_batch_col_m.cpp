#include "tools/colour_management/pdf_batch_col_m.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/doc/pdf_col_match.h"

namespace {

constexpr const char* kCommandName = "KRVS_BATCH_CMM_21";
constexpr const char* kKey = "ColMSet";
constexpr const char* kDefaultSet = "Standard EURO";

PDFBatchColM* gCommand = nullptr;

char* hostString(const std::string& text) {
    char* s = static_cast<char*>(ASmalloc(text.size() + 1));
    std::memcpy(s, text.c_str(), text.size() + 1);
    return s;
}

// A set is a plain file of the set folder: no separator, no "." or "..", nothing empty.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Without a report hook each message goes to the host as its code and text.
void plainReport(int page, const AnyInfo& info, ASReportProc target, AVCommand command) {
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        char line[600];
        std::snprintf(line, sizeof line, "%s%d: %s", page >= 0 ? "page " : "", code,
                      text ? text : "");
        ASText t = PDFBatch::makeHostText(line);
        target(severity == kInfoError     ? kASReportError
               : severity == kInfoWarning ? kASReportWarning
                                          : kASReportNote,
               0, t, command);
        ASTextDestroy(t);
    }
}

} // namespace

struct ColMCallbacks {
    static AVCommandStatus setParams(AVCommand command, ASCab params) {
        AVCommandStatus status = kAVCommandReady;
        DURING
        const ASCabValueType type = ASCabGetType(params, kKey);
        if (ASCabKnown(params, kKey) && type != kASValueString && type != kASValueText) {
            status = kAVCommandInError;
        } else {
            ASCab copy = ASCabDup(params);
            if (gCommand && gCommand->defaults_)
                ASCabMunge(copy, gCommand->defaults_, kASMungeCopyMissing);
            AVCommandPutCab(command, "Params", copy);
            // The next sequence loads the set it now names.
            if (gCommand)
                gCommand->set_.reset();
        }
        HANDLER
        status = kAVCommandInError;
        END_HANDLER
        return status;
    }

    static void getParams(AVCommand command, ASCab params) {
        DURING
        ASCabMakeEmpty(params);
        ASCab own = AVCommandGetCab(command, "Params", true);
        ASCabMunge(params, own, kASMungeCopy);
        if (gCommand && gCommand->defaults_) {
            ASCabMunge(params, gCommand->defaults_, kASMungeCopyMissing);
            ASCabMunge(params, gCommand->defaults_, kASMungeRemoveUnknown);
        }
        HANDLER
        ASCabMakeEmpty(params);
        END_HANDLER
    }

    static void getProps(AVCommand command, ASCab props) {
        if (!gCommand)
            return;
        DURING
        const bool all = ASCabNumEntries(props) == 0;
        auto want = [&](const char* key) { return all || ASCabKnown(props, key); };
        if (want("GroupTitle"))
            ASCabPutText(props, "GroupTitle",
                         PDFBatch::makeHostText(gCommand->groupTitle_.c_str()));
        if (want("CanBatch"))
            ASCabPutBool(props, "CanBatch", true);
        if (want("CanDescribeParams"))
            ASCabPutBool(props, "CanDescribeParams", true);
        if (want("CanShowDialog"))
            ASCabPutBool(props, "CanShowDialog", true);
        if (want("GenericTitle"))
            ASCabPutText(props, "GenericTitle",
                         PDFBatch::makeHostText(gCommand->genericTitle_.c_str()));
        if (want("Title"))
            ASCabPutText(props, "Title", PDFBatch::makeHostText("Title"));
        if (want("ParamsDesc")) {
            ASCab params = ASCabNew();
            AVCommandGetParams(command, params);
            const std::string name = PDFBatchColM::readName(params);
            ASCabDestroy(params);
            ASCab desc = ASCabNew();
            const std::string line = name.empty() ? std::string("none") : "Set: " + name;
            ASCabPutText(desc, "1", PDFBatch::makeHostText(line.c_str()));
            AVCommandPutCab(command, "ParamsDesc", ASCabDup(desc));
            ASCabPutCab(props, "ParamsDesc", desc);
        }
        HANDLER
        END_HANDLER
    }

    static AVCommandStatus showDialog(AVCommand command) {
        if (!gCommand || !gCommand->dialogHook_)
            return kAVCommandReady;
        DURING
        ASCab params = ASCabNew();
        AVCommandGetParams(command, params);
        std::vector<char> name(PDFBatchColM::kNameSize, 0);
        const std::string current = PDFBatchColM::readName(params);
        std::snprintf(name.data(), name.size(), "%s", current.c_str());
        if (gCommand->dialogHook_(name.data(), gCommand->dialogUser_)) {
            PDFBatchColM::writeName(params, name.data());
            AVCommandSetParams(command, params);
            gCommand->set_.reset();
        }
        ASCabDestroy(params);
        HANDLER
        END_HANDLER
        return kAVCommandReady;
    }

    static AVCommandStatus beforeSequence(AVCommand command) {
        PDFBatch::beforeSequence(command);
        if (!gCommand)
            return kAVCommandInError;
        return gCommand->loadSet(command) ? kAVCommandReady : kAVCommandInError;
    }

    static AVCommandStatus afterSequence(AVCommand) {
        if (gCommand)
            gCommand->set_.reset();
        return kAVCommandReady;
    }

    static AVCommandStatus work(AVCommand command) {
        if (!gCommand)
            return kAVCommandInError;
        PDDoc doc = nullptr;
        ASInt32 pages = 0;
        DURING
        doc = AVCommandGetPDDoc(command);
        pages = doc ? PDDocGetNumPages(doc) : 0;
        HANDLER
        doc = nullptr;
        END_HANDLER
        if (!doc)
            return kAVCommandInError;
        const bool brand = gCommand->groupTitle_.compare(0, 4, "Quor") == 0;
        std::unique_ptr<AnyAbort> abort = PDFBatch::makeBatchAbort(command);
        std::unique_ptr<AnyProgress> progress = PDFBatch::makeBatchProgress(command);
        bool loadedHere = false;
        if (!gCommand->set_) {
            if (!gCommand->loadSet(command) || !gCommand->set_)
                return kAVCommandInError;
            loadedHere = true;
        }
        bool ok = false;
        AnyInfo info;
        {
            PDFColMatch tool(doc, FilePath(PDFBatch::tempFolder().c_str()), &info, abort.get(),
                             progress.get(), FilePath(gCommand->profileFolder_.c_str()));
            if (!info.hasErrors() && !isAborted(abort.get()) && pages > 0) {
                int32_t used = 0;
                ok = tool.run(gCommand->set_.get(), &used, 0, pages - 1, 1, false, true, 0,
                              gCommand->groupTitle_.c_str(), brand ? 1 : 0);
            }
        }
        gCommand->report(info, command, -1);
        if (loadedHere)
            gCommand->set_.reset();
        return ok && !info.hasErrors() ? kAVCommandDone : kAVCommandInError;
    }
};

PDFBatchColM::PDFBatchColM(const char* tempFolder, const char* profileFolder, const char* setFolder,
                           const char* groupTitle, const char* genericTitle, ReportHook report,
                           void* reportContext, DialogHook dialog, void* dialogUser)
    : PDFBatch(tempFolder, nullptr), profileFolder_(profileFolder ? profileFolder : ""),
      setFolder_(setFolder ? setFolder : ""), groupTitle_(groupTitle ? groupTitle : ""),
      genericTitle_(genericTitle ? genericTitle : ""), reportHook_(report),
      reportContext_(reportContext), dialogHook_(dialog), dialogUser_(dialogUser) {
    // The engine must be known to the document's colour run.
    registerColorMatchEngine();
    record_.RegisterCommands = ASCallbackCreateProto(&PDFBatch::registerGlobal);
    record_.SetParams = ASCallbackCreateProto(&ColMCallbacks::setParams);
    record_.GetParams = ASCallbackCreateProto(&ColMCallbacks::getParams);
    record_.GetProps = ASCallbackCreateProto(&ColMCallbacks::getProps);
    record_.ShowDialog = ASCallbackCreateProto(&ColMCallbacks::showDialog);
    record_.Work = ASCallbackCreateProto(&ColMCallbacks::work);
    record_.PreflightSequence = ASCallbackCreateProto(&ColMCallbacks::beforeSequence);
    record_.PostflightSequence = ASCallbackCreateProto(&ColMCallbacks::afterSequence);
    DURING
    defaults_ = ASCabNew();
    writeName(defaults_, kDefaultSet);
    HANDLER
    defaults_ = nullptr;
    END_HANDLER
    gCommand = this;
    DURING
    AVCommandRegisterCommandHandler(ASAtomFromString(kCommandName), &record_);
    HANDLER
    END_HANDLER
}

PDFBatchColM::~PDFBatchColM() {
    if (gCommand == this)
        gCommand = nullptr;
    if (defaults_) {
        DURING
        ASCabDestroy(defaults_);
        HANDLER
        END_HANDLER
    }
}

PDFBatchColM* PDFBatchColM::instance() {
    return gCommand;
}

std::string PDFBatchColM::readName(ASCab params) {
    std::string name;
    if (!params || !ASCabKnown(params, kKey))
        return name;
    if (ASCabGetType(params, kKey) == kASValueString) {
        const char* s = ASCabGetString(params, kKey);
        name = s ? s : "";
    } else if (ASCabGetType(params, kKey) == kASValueText) {
        if (ASText t = ASCabGetText(params, kKey)) {
            char* s = ASTextGetScriptTextCopy(t, kASEUnicodeScript);
            name = s ? s : "";
            ASfree(s);
        }
    }
    if (name == "none")
        name.clear();
    return name;
}

void PDFBatchColM::writeName(ASCab params, const std::string& name) {
    ASCabPutString(params, kKey, hostString(name.empty() ? "none" : name));
}

bool PDFBatchColM::loadSet(AVCommand command) {
    if (set_)
        return true;
    std::string name;
    DURING
    ASCab params = ASCabNew();
    AVCommandGetParams(command, params);
    name = readName(params);
    ASCabDestroy(params);
    HANDLER
    name.clear();
    END_HANDLER
    setName_ = name;
    if (name.empty()) {
        set_ = std::make_unique<CmmPara>();
        return true;
    }
    bool ok = false;
    const std::string path = setFolder_ + name;
    std::error_code ec;
    if (isPlainName(name) && std::filesystem::is_regular_file(path, ec)) {
        ConfigFile file;
        if (file.Read(path.c_str()) == ConfigFile::kOk) {
            auto set = std::make_unique<CmmPara>(file, &ok, profileFolder_.c_str());
            if (ok)
                set_ = std::move(set);
        }
    }
    if (!ok) {
        AnyInfo info;
        info.addMessage(kInfoError, 1019, name.c_str(), true);
        report(info, command, -1);
        set_.reset();
    }
    return ok;
}

void PDFBatchColM::report(const AnyInfo& info, AVCommand command, int page) {
    ASReportProc target = reportTarget();
    if (!target) {
        DURING
        target = AVCommandGetReportProc(command);
        HANDLER
        target = nullptr;
        END_HANDLER
    }
    if (!target || info.count() == 0)
        return;
    if (reportHook_)
        reportHook_(page, info, reportContext_, target, command);
    else
        plainReport(page, info, target, command);
}

std::unique_ptr<PDFBatchColM>
createCmmBatchCommand(const char* tempFolder, const char* profileFolder, const char* setFolder,
                      PDFBatchColM::ReportHook report, void* reportContext) {
    return std::make_unique<PDFBatchColM>(tempFolder, profileFolder, setFolder, "Tovanex 2021",
                                          "Ruriz Adariz: Colour management", report, reportContext,
                                          nullptr, nullptr);
}
