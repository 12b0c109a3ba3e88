// The batch-sequence entries of the "AcroView" table.
#include "batch/batch_commands.h"

#include <algorithm>

#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

namespace {

// Returns the pointer itself, by reference, so instance() and reset() work on the same slot. It is
// created on first use.
std::unique_ptr<BatchCommands>& slotOf() {
    static std::unique_ptr<BatchCommands> s;
    return s;
}

// Guards the entry points that take a command: null and destroyed handles raise genErrBadParm.
// Reading the flag of a destroyed command works only because its record stays in the registry.
AVCommand checkCmd(AVCommand cmd) {
    if (!cmd || cmd->destroyed)
        fphost::raise(genErrBadParm);
    return cmd;
}

// Monitor procedures handed to the plug-in: they reach the run's services through the command.
void monBegin(void* data) {
    auto cmd = static_cast<AVCommand>(data);
    cmd->current = 0;
    if (cmd->services && cmd->services->progress)
        cmd->services->progress(0, cmd->duration);
}
void monEnd(void* data) {
    auto cmd = static_cast<AVCommand>(data);
    // Jumps to the full duration, so the last report reads complete even if the plug-in stopped
    // counting earlier.
    cmd->current = cmd->duration;
    if (cmd->services && cmd->services->progress)
        cmd->services->progress(cmd->duration, cmd->duration);
}
// A negative duration becomes 0. Nothing is reported here; the new value shows up with the next
// progress call.
void monSetDuration(ASInt32 d, void* data) {
    static_cast<AVCommand>(data)->duration = std::max(0, d);
}
void monSetCurrent(ASInt32 v, void* data) {
    auto cmd = static_cast<AVCommand>(data);
    cmd->current = v;
    if (cmd->services && cmd->services->progress)
        cmd->services->progress(v, cmd->duration);
}
ASInt32 monGetDuration(void* data) {
    return static_cast<AVCommand>(data)->duration;
}
ASInt32 monGetCurrent(void* data) {
    return static_cast<AVCommand>(data)->current;
}

// Returns 0 whether or not a report service exists. A null message, or one with no text, is
// reported as an empty string.
ASErrorCode reportProc(ASInt32 type, ASErrorCode code, ASText message, void* data) {
    auto cmd = static_cast<AVCommand>(data);
    if (!cmd || !cmd->services || !cmd->services->report)
        return 0;
    std::string text;
    if (message) {
        char* s = ASTextGetScriptTextCopy(message, kASEUnicodeScript);
        text = s ? s : "";
        // The script text is a copy this procedure must free; its contents are already in text by
        // now.
        ASfree(s);
    }
    cmd->services->report(type, code, text);
    return 0;
}

ASBool cancelProc(void* data) {
    auto cmd = static_cast<AVCommand>(data);
    // A missing command, service set or callback counts as not cancelled.
    return cmd && cmd->services && cmd->services->cancelled && cmd->services->cancelled();
}

// Calls one handler procedure, treating an absent one as a no-op: void returns, any other type
// gives its zero value. Proc must spell out the procedure's real signature, because the record's
// field is a plain ASCallback that carries no type.
template <typename Proc, typename... Args>
auto callSlot(AVCommand cmd, ASCallback AVCommandHandlerRec::*field, Args... args) {
    auto proc = BatchCommands::slot<Proc>(cmd->handler, field);
    using R = decltype(proc(args...));
    if (!proc) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    return proc(args...);
}

} // namespace

BatchCommands& BatchCommands::instance() {
    auto& s = slotOf();
    if (!s)
        s.reset(new BatchCommands());
    return *s;
}

// The new registry is stored before the old one is deleted, so instance() called during that
// cleanup reaches the new one. Registered handlers are gone afterwards, and AVCommand handles from
// before must not be used again.
void BatchCommands::reset() {
    slotOf().reset(new BatchCommands());
}

// Frees the cabs of the remaining commands without calling DestroyCommand. The catch sits inside
// the loop so one failing cab does not stop the others, and because an exception leaving a
// destructor ends the program.
BatchCommands::~BatchCommands() {
    for (auto& c : commands)
        for (auto& [name, cab] : c->cabs)
            try {
                fphost::ASCabDestroy(cab);
            } catch (const ASHostError&) {
            }
}

std::vector<std::string> BatchCommands::globalNames() const {
    std::vector<std::string> out;
    for (AVCommand c : globals)
        if (const char* n = Host::instance().atomString(c->name))
            out.push_back(n);
    // Sorted so the order does not depend on when each command was registered. Commands whose atom
    // has no string are left out.
    std::sort(out.begin(), out.end());
    return out;
}

using CmdProc = AVCommandStatus (*)(AVCommand);

// The size is checked before any procedure field is read. Only the pointer is kept, so the handler
// record must outlive its registration and its commands.
void AVCommandRegisterCommandHandler(ASAtom name, AVCommandHandler handler) {
    if (!handler || handler->size < kAVCommandHandlerMinSize || !Host::instance().atomString(name))
        fphost::raise(genErrBadParm);
    BatchCommands& b = BatchCommands::instance();
    // Stored before Initialize runs, so that procedure can already create commands under this
    // name; a false answer removes the entry again. A second registration replaces the first,
    // while existing commands keep the handler they were made with.
    b.handlers[name] = handler;
    if (auto init = BatchCommands::slot<ASBool (*)(AVCommandHandler)>(
            handler, &AVCommandHandlerRec::Initialize))
        if (!init(handler)) {
            b.handlers.erase(name);
            return;
        }
    if (auto reg = BatchCommands::slot<void (*)(ASAtom, AVCommandHandler)>(
            handler, &AVCommandHandlerRec::RegisterCommands))
        reg(name, handler);
}

AVCommand AVCommandNew(ASAtom name) {
    BatchCommands& b = BatchCommands::instance();
    auto it = b.handlers.find(name);
    if (it == b.handlers.end())
        return nullptr; // no handler knows the name
    auto cmd = std::make_unique<_t_AVCommand>();
    cmd->name = name;
    cmd->handler = it->second;
    // The monitor lives inside the command record, so the pointer AVCommandGetProgressMonitor
    // returns lasts as long as the record.
    cmd->monitor = ASProgressMonitorRec{sizeof(ASProgressMonitorRec),
                                        &monBegin,
                                        &monEnd,
                                        &monSetDuration,
                                        &monSetCurrent,
                                        &monGetDuration,
                                        &monGetCurrent};
    AVCommand c = cmd.get();
    // The registry takes ownership before CreateCommand runs, so the record is not lost if the
    // handler raises. c stays valid as the vector grows, since only the owning pointers move.
    b.commands.push_back(std::move(cmd));
    callSlot<void (*)(AVCommand)>(c, &AVCommandHandlerRec::CreateCommand, c);
    return c;
}

void AVCommandDestroy(AVCommand cmd) {
    checkCmd(cmd);
    BatchCommands& b = BatchCommands::instance();
    if (cmd->global)
        fphost::raise(genErrBadParm); // the host owns global commands
    // The handler runs first, while the cabs exist and the command still passes checkCmd, so it
    // can read its data for cleanup.
    callSlot<void (*)(AVCommand)>(cmd, &AVCommandHandlerRec::DestroyCommand, cmd);
    for (auto& [name, cab] : cmd->cabs)
        ASCabDestroy(cab);
    // Emptied so the registry's destructor does not destroy the same cabs a second time.
    cmd->cabs.clear();
    cmd->destroyed = true; // the record stays, so a stale handle is refused rather than used
    (void)b;
}

AVCommand AVAppFindGlobalCommandByName(ASAtom name) {
    for (AVCommand c : BatchCommands::instance().globals)
        if (c->name == name)
            return c;
    return nullptr;
}

// Names are unique among global commands, so registering one command twice raises as well. From
// here on AVCommandDestroy refuses it.
void AVAppRegisterGlobalCommand(AVCommand cmd) {
    checkCmd(cmd);
    if (AVAppFindGlobalCommandByName(cmd->name))
        fphost::raise(genErrBadParm);
    cmd->global = true;
    BatchCommands::instance().globals.push_back(cmd);
}

ASAtom AVCommandGetName(AVCommand cmd) {
    return checkCmd(cmd)->name;
}

AVCommandStatus AVCommandGetStatus(AVCommand cmd) {
    return checkCmd(cmd)->status;
}

// The command keeps ownership of the returned cab, which is valid until it is replaced or the
// command is destroyed. Without create, an absent cab gives null.
ASCab AVCommandGetCab(AVCommand cmd, const char* cabName, ASBool create) {
    checkCmd(cmd);
    if (!cabName || !*cabName)
        fphost::raise(genErrBadParm);
    auto it = cmd->cabs.find(cabName);
    if (it != cmd->cabs.end())
        return it->second;
    if (!create)
        return nullptr;
    ASCab cab = ASCabNew();
    cmd->cabs[cabName] = cab;
    return cab;
}

// Takes over the cab and destroys the one previously held under that name. A null cab just removes
// the entry.
void AVCommandPutCab(AVCommand cmd, const char* cabName, ASCab cab) {
    checkCmd(cmd);
    if (!cabName || !*cabName)
        fphost::raise(genErrBadParm);
    auto it = cmd->cabs.find(cabName);
    if (it != cmd->cabs.end()) {
        // Putting back the cab that AVCommandGetCab returned must change nothing; otherwise it
        // would be destroyed and then stored again.
        if (it->second == cab)
            return;
        ASCabDestroy(it->second);
        cmd->cabs.erase(it);
    }
    if (cab)
        cmd->cabs[cabName] = cab; // the command owns it now
}

AVCommandStatus AVCommandSetParams(AVCommand cmd, ASCab params) {
    checkCmd(cmd);
    if (!params)
        fphost::raise(genErrBadParm);
    // CmdProc serves here only to test that the procedure is present; the call below uses its real
    // two-argument signature.
    if (BatchCommands::slot<CmdProc>(cmd->handler, &AVCommandHandlerRec::SetParams))
        return callSlot<AVCommandStatus (*)(AVCommand, ASCab)>(cmd, &AVCommandHandlerRec::SetParams,
                                                               cmd, params);
    // Without a handler procedure the host keeps a copy as the command's parameters.
    AVCommandPutCab(cmd, "Params", ASCabDup(params));
    return kAVCommandReady;
}

void AVCommandGetParams(AVCommand cmd, ASCab params) {
    checkCmd(cmd);
    if (!params)
        fphost::raise(genErrBadParm);
    if (BatchCommands::slot<CmdProc>(cmd->handler, &AVCommandHandlerRec::GetParams)) {
        callSlot<void (*)(AVCommand, ASCab)>(cmd, &AVCommandHandlerRec::GetParams, cmd, params);
        return;
    }
    // The caller's cab is cleared first, so with no stored parameters it comes back empty rather
    // than with old contents. Passing false avoids creating an empty "Params" cab just by asking.
    ASCabMakeEmpty(params);
    if (ASCab stored = AVCommandGetCab(cmd, "Params", false))
        ASCabCopy(stored, params);
}

void AVCommandGetProps(AVCommand cmd, ASCab props) {
    checkCmd(cmd);
    if (!props)
        fphost::raise(genErrBadParm);
    callSlot<void (*)(AVCommand, ASCab)>(cmd, &AVCommandHandlerRec::GetProps, cmd, props);
}

AVCommandStatus AVCommandShowDialog(AVCommand cmd) {
    checkCmd(cmd);
    return callSlot<CmdProc>(cmd, &AVCommandHandlerRec::ShowDialog, cmd);
}

// A handler without Work gives an error status, not an exception. The status is set to working
// before the call, so code that asks during the run sees it.
AVCommandStatus AVCommandWork(AVCommand cmd) {
    checkCmd(cmd);
    if (!BatchCommands::slot<CmdProc>(cmd->handler, &AVCommandHandlerRec::Work))
        return cmd->status = kAVCommandInError;
    cmd->status = kAVCommandWorking;
    AVCommandStatus st = kAVCommandInError;
    try {
        st = callSlot<CmdProc>(cmd, &AVCommandHandlerRec::Work, cmd);
    } catch (...) {
        // Keeps a command whose work raised from staying marked as working; the exception still
        // reaches the caller.
        cmd->status = kAVCommandInError;
        throw;
    }
    // A work that answers "working" is done as far as a synchronous host is concerned.
    if (st == kAVCommandWorking)
        st = kAVCommandDone;
    return cmd->status = st;
}

// The handler's own answer is dropped: the command ends up cancelled even if it has no Cancel
// procedure. AVCommandReset treats its status the same way.
AVCommandStatus AVCommandCancel(AVCommand cmd) {
    checkCmd(cmd);
    callSlot<CmdProc>(cmd, &AVCommandHandlerRec::Cancel, cmd);
    return cmd->status = kAVCommandCanceled;
}

AVCommandStatus AVCommandReset(AVCommand cmd) {
    checkCmd(cmd);
    callSlot<CmdProc>(cmd, &AVCommandHandlerRec::Reset, cmd);
    return cmd->status = kAVCommandReady;
}

AVDoc AVCommandGetAVDoc(AVCommand cmd) {
    return checkCmd(cmd)->avDoc;
}

PDDoc AVCommandGetPDDoc(AVCommand cmd) {
    checkCmd(cmd);
    // A document set directly wins; the AVDoc is asked only when there is none.
    if (cmd->pdDoc)
        return cmd->pdDoc;
    return cmd->avDoc ? AVDocGetPDDoc(cmd->avDoc) : nullptr;
}

void AVCommandSetInputs(AVCommand cmd, PDDoc doc) {
    checkCmd(cmd)->pdDoc = doc;
    // Cleared so a null doc really leaves the command without input, instead of falling back to
    // the document of an earlier AVDoc.
    cmd->avDoc = nullptr;
}

// Null means there is no report service, so callers must test the result before calling it. The
// procedure expects the command as its data argument, as do the monitor and cancel procedures.
ASReportProc AVCommandGetReportProc(AVCommand cmd) {
    checkCmd(cmd);
    return cmd->services && cmd->services->report ? &reportProc : nullptr;
}

ASProgressMonitor AVCommandGetProgressMonitor(AVCommand cmd) {
    checkCmd(cmd);
    return cmd->services && cmd->services->progress ? &cmd->monitor : nullptr;
}

ASCancelProc AVCommandGetCancelProc(AVCommand cmd) {
    checkCmd(cmd);
    return cmd->services && cmd->services->cancelled ? &cancelProc : nullptr;
}

} // namespace fphost
