/*
 * Routes the host's batch-command callbacks to C++ command objects. The static slots receive an
 * AVCommand, look up the object registered under its name and pass the call on to that object's
 * virtual methods and hooks. Parameters live in the host's "Params" cabinet and are loaded into
 * the object's single record, defaults first, before a description, a dialog or a run uses them. A
 * run wraps the processing of one document between log lines and start and end hooks, and reports
 * the gathered messages last. Folder texts, report procedure and log are shared by the command
 * objects.
 */
#include "pdf/doc/pdf_batch.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/file_lookup.h"
#include "base/file_path.h"
#include "base/key_set_check.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/unwritten_run.h"

namespace {

std::string gTempFolder;
std::string gHostFolder;
// Separate flags let an empty text count as given: after a command passes "", a later command's
// folder is ignored just as after a real path.
bool gTempSet = false;
bool gHostSet = false;
// Written by beforeSequence and read by runWork, so a run reports to the procedure captured last.
ASReportProc gReportTarget = nullptr;
BatchLog* gLog = nullptr;

// The commands made with initCommand, by name.
std::map<ASAtom, PDFBatch*>& commands() {
    // Built on first use, so a command constructed during static initialisation finds the map
    // ready. The pointers are not owned; the destructor takes its own entry out.
    static std::map<ASAtom, PDFBatch*> m;
    return m;
}

// getProps walks this list. A name without a branch of its own there is answered with the boolean
// true, as the three "Can..." names are, so a property of another type needs a branch as well as
// an entry.
const char* const kProps[] = {"GroupTitle",   "CanBatch", "CanDescribeParams", "CanShowDialog",
                              "GenericTitle", "Title",    "ParamsDesc"};

} // namespace

// Enters only the slots that need no parameter record. The remaining ones are filled by
// initCommand or by the command itself.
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
    // The entry is erased only while it still points here: a second command registered under the
    // same name has replaced it, and that one must stay reachable.
    auto it = commands().find(name_);
    if (it != commands().end() && it->second == this)
        commands().erase(it);
    // Null for a command that never went through initCommand. The empty handler keeps a host error
    // from leaving the destructor.
    if (defaults_) {
        DURING
        ASCabDestroy(defaults_);
        HANDLER
        END_HANDLER
    }
    gTempFolder.clear();
    gHostFolder.clear();
    // The flags are cleared along with the texts, so the next command constructed can set both
    // again.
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
    // The result leaves the frame through a local, since the host's frame macros do not allow a
    // plain return inside DURING. The other frames here follow the same rule.
    DURING
    cancel = AVCommandGetCancelProc(command);
    HANDLER
    cancel = nullptr;
    END_HANDLER
    if (!cancel)
        return nullptr;
    // The command travels as the callback's user value, so the host's cancel procedure gets it
    // back on each poll.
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
    // The monitor's four procedures are handed over one by one, with the command as their user
    // value.
    return std::make_unique<AnyProgress>(monitor->beginOperation, monitor->endOperation,
                                         monitor->setDuration, monitor->setCurrValue, command, 100);
}

ASText PDFBatch::makeHostText(const char* text) {
    // Null becomes an empty text. Callers pass the result straight into a cabinet, which then owns
    // it, so they do not destroy it.
    return ASTextFromScriptText(text ? text : "", kASEUnicodeScript);
}

ASBool PDFBatch::returnTrue(AVCommandHandler) {
    return true;
}

void PDFBatch::terminate(AVCommandHandler) {}

void PDFBatch::commandCreated(AVCommand command) {
    DURING
    ASCab params = ASCabNew();
    // An empty cabinet is enough for a command with the generic slots: setParams fills in the
    // defaults. It also works on a duplicate, so the cabinet made here is destroyed again.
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
    // The capture comes before the lookup, so a command that fills its own slots and is not in the
    // map gets its report target too.
    DURING
    gReportTarget = AVCommandGetReportProc(command);
    HANDLER
    gReportTarget = nullptr;
    END_HANDLER
    PDFBatch* batch = find(command);
    // Not being in the map is no error here: such a command has no preflight to run and is ready.
    if (!batch)
        return kAVCommandReady;
    try {
        return batch->preflight(command);
    } catch (...) {
        return kAVCommandInError;
    }
}

void PDFBatch::registerGlobal(ASAtom name, AVCommandHandler) {
    // Looking the name up first keeps a repeated call from registering a second global command
    // under it.
    DURING
    if (!AVAppFindGlobalCommandByName(name))
        if (AVCommand c = AVCommandNew(name))
            AVAppRegisterGlobalCommand(c);
    HANDLER
    END_HANDLER
}

void PDFBatch::setGlobalPDFLog(BatchLog* log) {
    gLog = log;
}

BatchLog* PDFBatch::globalPDFLog() {
    return gLog;
}

void PDFBatch::putString(ASCab cab, const char* key, const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    // The cabinet takes over the string and frees it with the host's allocator, hence ASmalloc
    // rather than new. For null or "" one byte is allocated, holding just the terminator.
    char* copy = static_cast<char*>(ASmalloc(n + 1));
    if (n)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    ASCabPutString(cab, key, copy);
}

std::string PDFBatch::readString(ASCab cab, const char* key) {
    std::string out;
    if (!cab || !ASCabKnown(cab, key))
        return out;
    if (ASCabGetType(cab, key) == kASValueString) {
        // This string still belongs to the cabinet and is only copied, whereas the script text
        // further down is a fresh copy that has to be freed here.
        const char* s = ASCabGetString(cab, key);
        out = s ? s : "";
    } else if (ASCabGetType(cab, key) == kASValueText) {
        if (ASText t = ASCabGetText(cab, key)) {
            char* s = ASTextGetScriptTextCopy(t, kASEUnicodeScript);
            out = s ? s : "";
            ASfree(s);
        }
    }
    return out;
}

std::string PDFBatch::readSetName(ASCab cab, const char* key) {
    std::string name = readString(cab, key);
    // The comparison is exact: "None" stays the name of a set.
    if (name == "none")
        name.clear();
    return name;
}

void PDFBatch::writeSetName(ASCab cab, const char* key, const std::string& name) {
    putString(cab, key, name.empty() ? "none" : name.c_str());
}

// Must run before setParams drops entries of the wrong type, or a usable name would be lost to the
// default. A text "Coated" becomes the string "Coated", an empty text becomes "none" and the
// integer 12 becomes "12". Other types are left alone, to be dropped and replaced by the default.
void PDFBatch::adaptSetName(ASCab cab, const char* key) {
    if (!ASCabKnown(cab, key))
        return;
    const ASCabValueType type = ASCabGetType(cab, key);
    if (type == kASValueText)
        writeSetName(cab, key, readSetName(cab, key));
    else if (type == kASValueInteger)
        putString(cab, key, std::to_string(ASCabGetInt(cab, key, 0)).c_str());
}

// For a key "Set" and the names A and B the hint reads "Give Set one of: A, B.". The names are
// looked up at the moment of the call.
void PDFBatch::addKeyHint(AnyInfo& info, const char* key) const {
    const std::vector<std::string> names = foundNames(key);
    std::string hint = std::string("Give ") + key;
    if (names.empty()) {
        hint += " the name of one that is there; none is.";
    } else {
        hint += " one of: ";
        for (size_t i = 0; i < names.size(); ++i)
            hint += (i ? ", " : "") + names[i];
        hint += ".";
    }
    info.addMessageUTF8(kInfoError, 0, hint.c_str(), kInfoAddNew);
}

// To be called from the derived class's constructor, once its record members are built:
// setDefaults and writeParams are virtual and would reach the empty base versions if called from
// the base constructor.
void PDFBatch::initCommand(const char* commandName, const char* groupTitle,
                           const char* genericTitle, const BatchHooks& hooks) {
    record_.RegisterCommands = ASCallbackCreateProto(&PDFBatch::registerGlobal);
    record_.SetParams = ASCallbackCreateProto(&PDFBatch::setParams);
    record_.GetParams = ASCallbackCreateProto(&PDFBatch::getParams);
    record_.GetProps = ASCallbackCreateProto(&PDFBatch::getProps);
    record_.ShowDialog = ASCallbackCreateProto(&PDFBatch::showDialog);
    record_.Work = ASCallbackCreateProto(&PDFBatch::work);
    record_.PostflightSequence = ASCallbackCreateProto(&PDFBatch::afterSequence);
    setDefaults();
    // The defaults cabinet is written from the record itself, so writeParams settles both the
    // known keys and the type each must have. setParams and getParams measure other cabinets
    // against it.
    DURING
    defaults_ = ASCabNew();
    writeParams(defaults_);
    HANDLER
    END_HANDLER
    groupTitle_ = groupTitle ? groupTitle : "";
    genericTitle_ = genericTitle ? genericTitle : "";
    hooks_ = hooks;
    DURING
    name_ = ASAtomFromString(commandName);
    // Entered in the map before the host hears of the handler, so a callback made during
    // registration already finds the object.
    commands()[name_] = this;
    AVCommandRegisterCommandHandler(name_, &record_);
    HANDLER
    END_HANDLER
}

// Null covers both an unknown name and a host error. Each caller chooses its answer: the sequence
// slots say ready, the parameter, dialog and work slots fail or do nothing.
PDFBatch* PDFBatch::find(AVCommand command) {
    PDFBatch* batch = nullptr;
    DURING
    auto it = commands().find(AVCommandGetName(command));
    batch = it == commands().end() ? nullptr : it->second;
    HANDLER
    END_HANDLER
    return batch;
}

AVCommandStatus PDFBatch::setParams(AVCommand command, ASCab params) {
    PDFBatch* batch = find(command);
    if (!batch || !params)
        return kAVCommandInError;
    AVCommandStatus status = kAVCommandInError;
    // The caller's cabinet is left unchanged; adapting and merging happen on a duplicate. Adapting
    // comes first because the next step removes whatever still has the wrong type.
    DURING
    ASCab copy = ASCabDup(params);
    batch->adaptParams(copy);
    // Entries whose type the defaults do not share are dropped, so a read never meets them.
    ASCabMunge(copy, batch->defaults_, kASMungeRemoveBadTypes);
    // Runs after the removal, so a dropped entry comes back with its default: a boolean under a
    // key whose default is a string ends up as that default string.
    ASCabMunge(copy, batch->defaults_, kASMungeCopyMissing);
    AVCommandPutCab(command, "Params", copy);
    // The cached description belongs to the old parameters. Without this, getProps would go on
    // answering with it.
    AVCommandPutCab(command, "ParamsDesc", nullptr);
    status = kAVCommandReady;
    HANDLER
    status = kAVCommandInError;
    END_HANDLER
    return status;
}

void PDFBatch::getParams(AVCommand command, ASCab params) {
    PDFBatch* batch = find(command);
    if (!batch || !params)
        return;
    DURING
    ASCabMakeEmpty(params);
    // Created when not there yet, so a command whose parameters were never set answers with the
    // plain defaults.
    ASCab stored = AVCommandGetCab(command, "Params", true);
    ASCabMunge(params, stored, kASMungeCopy);
    ASCabMunge(params, batch->defaults_, kASMungeCopyMissing);
    // setParams keeps keys the defaults do not know, so they are filtered out here, on the way to
    // the reader.
    ASCabMunge(params, batch->defaults_, kASMungeRemoveUnknown);
    // On failure the caller gets an empty cabinet rather than a half-merged one. Emptying it may
    // raise as well, hence the inner frame.
    HANDLER
    DURING
    ASCabMakeEmpty(params);
    HANDLER
    END_HANDLER
    END_HANDLER
}

// The record belongs to the command object, not to one AVCommand, so it must be loaded again
// before each use. Defaults go in first, so when the host cannot deliver the parameters the record
// holds them and not the values of an earlier command.
void PDFBatch::loadParams(AVCommand command) {
    setDefaults();
    ASCab params = ASCabNew();
    DURING
    AVCommandGetParams(command, params);
    readParams(params);
    HANDLER
    END_HANDLER
    ASCabDestroy(params);
}

ASCab PDFBatch::describeParams(AVCommand command) {
    loadParams(command);
    std::vector<std::string> lines;
    if (hooks_.describe) {
        try {
            hooks_.describe(record(), hooks_.describeUser, lines);
        } catch (const std::exception&) {
            // A hook that threw may have left part of its lines; the description is then empty
            // instead of cut off.
            lines.clear();
        }
    }
    ASCab desc = ASCabNew();
    int key = 1;
    for (const std::string& line : lines) {
        // Ends the list rather than skipping the line: with 255 bytes a line is kept, with 256 it
        // and those after it are left out. The keys thus run "1", "2", "3" without a gap.
        if (line.empty() || line.size() >= kMaxDescriptionLine)
            break;
        ASCabPutText(desc, std::to_string(key++).c_str(), makeHostText(line.c_str()));
    }
    return desc;
}

namespace {

// A list of names as the key table holds them: strings under "1" to "n".
template <typename Names>
ASCab batchNameList(const Names& names) {
    ASCab list = ASCabNew();
    int n = 0;
    for (const auto& name : names) {
        // Takes both const char* and std::string elements, so fixed name lists and found names
        // share this function.
        const std::string text(name);
        char* copy = static_cast<char*>(ASmalloc(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        ASCabPutString(list, std::to_string(++n).c_str(), copy);
    }
    return list;
}

const char* batchTypeName(BatchKey::Type type) {
    switch (type) {
    case BatchKey::Type::kBoolean:
        return "boolean";
    case BatchKey::Type::kInteger:
        return "integer";
    case BatchKey::Type::kName:
        break;
    }
    return "name";
}

} // namespace

// Builds a cabinet of cabinets, numbered from "1" in the order of keyTable. Entries that do not
// apply are left out instead of put empty, so a reader has to test for "Default", "Names" or
// "MaxBytes" before using them.
ASCab PDFBatch::describeKeys() const {
    ASCab table = ASCabNew();
    int n = 0;
    for (const BatchKey& key : keyTable()) {
        ASCab entry = ASCabNew();
        putString(entry, "Name", key.name);
        putString(entry, "Type", batchTypeName(key.type));
        ASCabPutText(entry, "Text", makeHostText(key.text));
        ASCabPutBool(entry, "Required", key.required);
        // A required key shows no default even if the defaults cabinet holds a value for it.
        if (!key.required && defaults_ && ASCabKnown(defaults_, key.name)) {
            switch (ASCabGetType(defaults_, key.name)) {
            case kASValueBool:
                ASCabPutBool(entry, "Default", ASCabGetBool(defaults_, key.name, false));
                break;
            case kASValueInteger:
                ASCabPutInt(entry, "Default", ASCabGetInt(defaults_, key.name, 0));
                break;
            default:
                putString(entry, "Default", readString(defaults_, key.name).c_str());
                break;
            }
        }
        if (key.type == BatchKey::Type::kInteger) {
            ASCabPutInt(entry, "Min", key.min);
            ASCabPutInt(entry, "Max", key.max);
            if (key.atMost)
                putString(entry, "AtMost", key.atMost);
            if (!key.caps.empty()) {
                // Each cap becomes a numbered cabinet: while the key named in "Key" holds one of
                // "Names", "Max" is the bound in place of the general one.
                ASCab caps = ASCabNew();
                int k = 0;
                for (const BatchKey::Cap& cap : key.caps) {
                    ASCab one = ASCabNew();
                    putString(one, "Key", cap.key);
                    ASCabPutCab(one, "Names", batchNameList(cap.names));
                    ASCabPutInt(one, "Max", cap.max);
                    ASCabPutCab(caps, std::to_string(++k).c_str(), one);
                }
                ASCabPutCab(entry, "Caps", caps);
            }
        }
        if (key.type == BatchKey::Type::kName) {
            if (!key.names.empty())
                ASCabPutCab(entry, "Names", batchNameList(key.names));
            if (key.choices) {
                ASCabPutText(entry, "Choices", makeHostText(key.choices));
                // "Found" is read anew on each request, so it follows changes in the folders,
                // unlike the fixed "Names".
                ASCabPutCab(entry, "Found", batchNameList(foundNames(key.name)));
            }
            if (key.maxBytes > 0)
                ASCabPutInt(entry, "MaxBytes", key.maxBytes);
        }
        ASCabPutCab(table, std::to_string(++n).c_str(), entry);
    }
    return table;
}

void PDFBatch::getProps(AVCommand command, ASCab props) {
    PDFBatch* batch = find(command);
    if (!batch || !props)
        return;
    DURING
    const bool all = ASCabNumEntries(props) == 0;
    auto wanted = [&](const char* key) { return all || ASCabKnown(props, key); };
    // Asked for by name only: a host that asks for everything gets the published properties.
    if (!all && ASCabKnown(props, kAVCommandSummaryProp) && batch->summary())
        ASCabPutText(props, kAVCommandSummaryProp, makeHostText(batch->summary()));
    // A command without a table leaves the host to type its parameters as they are.
    if (!all && ASCabKnown(props, kAVCommandKeyTableProp) && !batch->keyTable().empty())
        ASCabPutCab(props, kAVCommandKeyTableProp, batch->describeKeys());
    for (const char* key : kProps) {
        if (!wanted(key))
            continue;
        if (!std::strcmp(key, "GroupTitle")) {
            ASCabPutText(props, key, makeHostText(batch->groupTitle_.c_str()));
        } else if (!std::strcmp(key, "GenericTitle")) {
            ASCabPutText(props, key, makeHostText(batch->genericTitle_.c_str()));
        } else if (!std::strcmp(key, "Title")) {
            ASCabPutText(props, key, makeHostText("Title"));
        } else if (!std::strcmp(key, "ParamsDesc")) {
            // Not created when missing: null means that no description was built since the
            // parameters were last set.
            ASCab cached = AVCommandGetCab(command, "ParamsDesc", false);
            if (cached) {
                ASCabPutCab(props, key, ASCabDup(cached));
            } else {
                ASCab desc = batch->describeParams(command);
                // The cache and the caller each get a cabinet of their own, since each destroys
                // what it holds.
                AVCommandPutCab(command, "ParamsDesc", ASCabDup(desc));
                ASCabPutCab(props, key, desc);
            }
        } else {
            ASCabPutBool(props, key, true);
        }
    }
    HANDLER
    END_HANDLER
}

// The dialog edits the object's record, not the host's cabinet. Only a confirmed dialog writes the
// record back; after a cancel the edits are overwritten by the next loadParams.
AVCommandStatus PDFBatch::showDialog(AVCommand command) {
    PDFBatch* batch = find(command);
    if (!batch || !batch->hooks_.dialog)
        return kAVCommandInError;
    AVCommandStatus status = kAVCommandInError;
    DURING
    batch->loadParams(command);
    bool confirmed = false;
    try {
        confirmed = batch->hooks_.dialog(batch->record(), batch->hooks_.dialogUser);
    } catch (const std::exception&) {
        // A dialog that throws a standard exception counts as not confirmed, so the host sees
        // "canceled" and the stored parameters stay as they were.
        confirmed = false;
    }
    if (confirmed) {
        ASCab params = ASCabNew();
        batch->writeParams(params);
        // Goes back through the host to setParams, which merges the defaults again and drops the
        // cached description.
        status = AVCommandSetParams(command, params);
        ASCabDestroy(params);
    } else {
        status = kAVCommandCanceled;
    }
    HANDLER
    status = kAVCommandInError;
    END_HANDLER
    return status;
}

AVCommandStatus PDFBatch::afterSequence(AVCommand command) {
    PDFBatch* batch = find(command);
    if (!batch)
        return kAVCommandReady;
    try {
        return batch->postflight(command);
    } catch (const std::exception&) {
        return kAVCommandInError;
    }
}

// The tool gets plain pointers to info, abort and progress, which must outlive it. Abort and
// progress may be null when the host offers none.
std::unique_ptr<PDFTool> PDFBatch::makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                            AnyAbort* abort, AnyProgress* progress) {
    return std::make_unique<PDFTool>(doc, temp, info, abort, progress,
                                     FilePath(hostFolder().c_str()));
}

namespace {

// Images the run read padded: said once, with their object numbers.
void reportPaddedImages(const std::vector<int32_t>& numbers, AnyInfo& info) {
    if (numbers.empty())
        return;
    std::string list;
    // The list is capped at 20 numbers: of 23 padded images the first 20 are named, followed by ",
    // ...".
    for (size_t i = 0; i < numbers.size() && i < 20; ++i)
        list += (i ? ", " : "") + std::to_string(numbers[i]);
    if (numbers.size() > 20)
        list += ", ...";
    const std::string text = std::string("image data end before their image's size and are read "
                                         "padded with 0: ") +
                             (numbers.size() == 1 ? "object " : "objects ") + list;
    info.addMessage(kInfoWarning, 0, text.c_str(), kInfoAddNew);
}

} // namespace

// The start and end hooks and the log lines come in pairs, also when there is no document to
// process. The order matters: parameters are loaded before the log's start text is asked for, and
// messages are reported only after processing has added its own.
bool PDFBatch::runWork(AVCommand command) {
    AnyInfo info;
    PDDoc doc = nullptr;
    DURING
    doc = AVCommandGetPDDoc(command);
    HANDLER
    doc = nullptr;
    END_HANDLER
    std::unique_ptr<AnyAbort> abort = makeBatchAbort(command);
    std::unique_ptr<AnyProgress> progress = makeBatchProgress(command);
    if (hooks_.start)
        hooks_.start(hooks_.startUser);
    // The log's start text names what the parameters hold (a set name, for example).
    loadParams(command);
    // Held in a local so that the end line goes to the log that got the start line, even if the
    // global log is changed during the run.
    BatchLog* log = gLog;
    if (log)
        log->writeStart(doc, logText(log->language()));
    // Stays false without a document, without a tool, or when building the tool already put an
    // error into info. In the last two cases process is skipped, but the messages are still
    // reported.
    bool ok = false;
    if (doc) {
        const FilePath temp(tempFolder().c_str());
        std::unique_ptr<PDFTool> tool = makeTool(doc, temp, &info, abort.get(), progress.get());
        // Left null if the frame fails; the report on padded images is then skipped. Forgetting
        // earlier notes before the run means that report names only images read from here on.
        CosDoc cos = nullptr;
        DURING
        cos = PDDocGetCosDoc(doc);
        ImageStreamReader::forgetImages(cos); // what earlier readers of the document noted
        HANDLER
        cos = nullptr;
        END_HANDLER
        if (tool && !info.hasErrors()) {
            // A file the command gives back as it read it is left so in memory too.
            UnwrittenRun unwritten(doc);
            ok = process(*tool, info, command);
        }
        if (cos)
            reportPaddedImages(ImageStreamReader::paddedImages(cos), info);
        const ASReportProc target = gReportTarget;
        if (target && hooks_.report && info.count() > 0)
            hooks_.report(-1, &info, hooks_.runContext, target, command);
        // Released before abort and progress, whose pointers it was given.
        tool.reset();
    }
    abort.reset();
    progress.reset();
    if (log)
        log->writeEnd(BatchLog::LogPage::Closed, nullptr);
    if (hooks_.end)
        hooks_.end(hooks_.endUser);
    return ok;
}

AVCommandStatus PDFBatch::work(AVCommand command) {
    PDFBatch* batch = find(command);
    if (!batch)
        return kAVCommandInError;
    // The outermost barrier of a run: whatever process or a hook throws becomes an error status
    // and does not reach the host.
    try {
        return batch->runWork(command) ? kAVCommandDone : kAVCommandInError;
    } catch (...) {
        return kAVCommandInError;
    }
}

// The null host folder leaves that shared text for another command to set. Only the pointers in
// texts are copied, so the strings must live as long as the command; literals do.
PDFBatchSetName::PDFBatchSetName(const char* tempFolder, const char* setFolder, const Texts& texts)
    : PDFBatch(tempFolder, nullptr), texts_(texts), setFolder_(setFolder ? setFolder : "") {}

void PDFBatchSetName::setDefaults() {
    // This name_ is the set name, a string that hides the base's atom of the same name. The
    // default must not be null, as a string is assigned from it.
    name_ = texts_.defaultName;
}

void PDFBatchSetName::readParams(ASCab params) {
    name_ = readSetName(params, texts_.key);
}

void PDFBatchSetName::writeParams(ASCab params) const {
    writeSetName(params, texts_.key, name_);
}

// A name given as text or as a number is still the name of a set.
void PDFBatchSetName::adaptParams(ASCab params) const {
    adaptSetName(params, texts_.key);
}

// The text is built in a member so that the returned pointer stays valid until the next call. Any
// language other than 1 gets the English words.
const char* PDFBatchSetName::logText(int language) const {
    logText_ = language == 1 ? texts_.logGerman : texts_.logEnglish;
    logText_ += name_;
    return logText_.c_str();
}

std::vector<BatchKey> PDFBatchSetName::keyTable() const {
    // Not marked required, so describeKeys adds the default. No fixed names are given either: the
    // key is open, and the choices text brings in the "Found" list.
    return {{.name = texts_.key,
             .type = BatchKey::Type::kName,
             .text = texts_.keyText,
             .choices = texts_.keyChoices,
             .maxBytes = 255}};
}

std::vector<std::string> PDFBatchSetName::foundNames(const char*) const {
    // The argument is ignored because the command has a single key.
    return FileLookup(setFolder_, installedSetFolder_).names();
}

// Reads through a cabinet of its own and leaves name_ alone, so a check before the sequence does
// not disturb the loaded record.
std::string PDFBatchSetName::commandSetName(AVCommand command) const {
    std::string name;
    DURING
    ASCab params = ASCabNew();
    AVCommandGetParams(command, params);
    name = readSetName(params, texts_.key);
    ASCabDestroy(params);
    HANDLER
    name.clear();
    END_HANDLER
    return name;
}

void PDFBatchSetName::addSetRefusal(AnyInfo& info, const std::string& name,
                                    const std::string& fault) const {
    // Equal refusals are merged, so a set refused for several documents need not repeat this line.
    // The second message gives the reason when the set has a fault, and otherwise the names that
    // could be given instead.
    info.addMessage(kInfoError, 1019, name.c_str(), kInfoMergeEqual);
    if (!fault.empty())
        info.addMessageUTF8(kInfoError, KeySetCheck::kRefusedCode,
                            KeySetCheck::refusal(name, fault).c_str(), kInfoAddNew);
    else
        addKeyHint(info, texts_.key);
}
