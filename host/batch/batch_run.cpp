// The batch runner: pre-flight of the sequence, then for each file open (through the table's
// open entry), pre-flight, work, post-flight, save and close; post-flight of the sequence.
#include "batch/batch_run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/batch_commands.h"
#include "batch/batch_keys.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"
#include "pdf/pd_open.h"
#include "views/view_state.h"

namespace fphost {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

const char* severityName(ASInt32 s) {
    return s == kASReportError ? "error" : s == kASReportWarning ? "warning" : "note";
}

std::string hostErrorText(ASErrorCode code) {
    return describeError(code);
}

// The keys of a cabinet, in its order.
std::vector<std::string> cabinetKeys(ASCab cab) {
    std::vector<std::string> keys;
    ASCabEnum(
        cab,
        [](ASCab, const char* key, ASCabValueType, void* data) -> ASBool {
            static_cast<std::vector<std::string>*>(data)->push_back(key);
            return true;
        },
        &keys);
    return keys;
}

// The parameters a command has, each in its type: its current parameters (a new cabinet).
ASCab commandParams(AVCommand cmd) {
    ASCab current = ASCabNew();
    try {
        AVCommandGetParams(cmd, current);
    } catch (const ASHostError&) {
        ASCabMakeEmpty(current);
    }
    return current;
}

// A document the command left as it was is written as it was read: the input's bytes, through
// a temporary file of the target's folder renamed once whole. False when that fails.
bool copyAsRead(const std::string& input, const std::string& target) {
    std::error_code ec;
    if (std::filesystem::equivalent(input, target, ec))
        return true;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::string temp =
        (folder.empty() ? std::filesystem::path(".") : folder).string() + "/.fphost-copy-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::close(fd);
    std::filesystem::copy_file(input, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec)
        std::filesystem::rename(temp, target, ec);
    if (ec)
        std::filesystem::remove(temp);
    return !ec;
}

// The output folder (none: results go beside their inputs), made only once the parameters
// were taken and the command is ready: a refused run leaves no trace. `made`: it is new.
bool makeOutputFolder(const std::string& folder, bool& made) {
    made = false;
    if (folder.empty())
        return true;
    std::error_code ec;
    made = std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// Runs side by side may share one output folder, and a run that wrote nothing takes away the
// folder it made: a result is written into a folder made anew should it have gone meanwhile.
// Only a run that made the folder takes it away, once, so the tries end.
template <typename Write>
bool writeResult(const std::string& folder, Write&& write) {
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        if (write())
            return true;
        if (folder.empty() || attempt == 3 || std::filesystem::is_directory(folder, ec))
            return false;
    }
}

} // namespace

std::string resultPath(const BatchOptions& o, const std::string& input) {
    std::filesystem::path in(input);
    if (!o.outDir.empty())
        return (std::filesystem::path(o.outDir) / in.filename()).string();
    if (o.inPlace)
        return input;
    // The command's name keeps results of different commands apart; a name the file system
    // would read as a folder is not taken.
    std::string suffix = o.command;
    for (char& c : suffix)
        if (c == '/' || c == '\\')
            c = '_';
    return (in.parent_path() / (in.stem().string() + "-" + suffix + ".pdf")).string();
}

namespace {

// The parameters of a command that gives no key table: each value read in the type of the
// command's own parameter of that key, so that none is dropped, and a key it does not have
// refused (a misspelt key would otherwise leave the command's own value in force).
ASCab readUndescribedParams(AVCommand cmd, const BatchOptions& o, std::string& error) {
    ASCab current = commandParams(cmd);
    ASCab params = readParamsFile(o.paramsFile, current, error);
    const std::vector<std::string> known = cabinetKeys(current);
    ASCabDestroy(current);
    if (!params)
        return nullptr;
    std::vector<std::string> unknown;
    for (const std::string& key : cabinetKeys(params))
        if (std::find(known.begin(), known.end(), key) == known.end())
            unknown.push_back(key);
    if (unknown.empty())
        return params;
    std::string list, knownList;
    for (const std::string& k : unknown)
        list += (list.empty() ? "" : ", ") + std::string("\"") + k + "\"";
    for (const std::string& k : known)
        knownList += (knownList.empty() ? "" : ", ") + std::string("\"") + k + "\"";
    error = o.paramsFile + ": " + list + (unknown.size() == 1 ? " is" : " are") +
            " not a parameter of " + o.command + "; it has " +
            (knownList.empty() ? "none" : knownList);
    ASCabDestroy(params);
    return nullptr;
}

// A refusal of the whole run: nothing was written, and the caller has something to mend.
int refuse(FILE* err, const std::string& why) {
    std::fprintf(err, "fphost batch: refused: %s\nfphost batch: nothing was written\n",
                 why.c_str());
    return 2;
}

// Where a path lands in the file system: its folder resolved (".." and symbolic links of the
// folders) with its name, and the file it names when there is one, so that two spellings, a
// link and a second hard link of one file are known as one.
struct Place {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Place placeOf(const std::string& path) {
    Place place;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(full.parent_path(), ec);
    place.path = ((ec ? full.parent_path() : folder) / full.filename()).lexically_normal().string();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        place.exists = true;
        place.device = st.st_dev;
        place.inode = st.st_ino;
    }
    return place;
}

// The refusal of results that would replace an input (unless in place) or each other; empty
// when every result has a path of its own. Checked before anything is written.
std::string resultClash(const BatchOptions& o) {
    std::map<std::string, size_t> inputByPath;
    std::map<std::pair<dev_t, ino_t>, size_t> inputByFile;
    std::vector<Place> inputs;
    for (size_t i = 0; i < o.files.size(); ++i) {
        inputs.push_back(placeOf(o.files[i]));
        const Place& p = inputs.back();
        auto [byPath, newPath] = inputByPath.emplace(p.path, i);
        size_t first = byPath->second;
        if (newPath && p.exists) {
            auto [byFile, newFile] = inputByFile.emplace(std::make_pair(p.device, p.inode), i);
            first = byFile->second;
        }
        if (first != i)
            return o.files[first] + " and " + o.files[i] +
                   " are one file, given twice: give each input once";
    }
    auto inputAt = [&](const Place& p) -> const size_t* {
        if (auto it = inputByPath.find(p.path); it != inputByPath.end())
            return &it->second;
        if (p.exists)
            if (auto it = inputByFile.find({p.device, p.inode}); it != inputByFile.end())
                return &it->second;
        return nullptr;
    };
    std::map<std::string, size_t> resultByPath;
    for (size_t i = 0; i < o.files.size(); ++i) {
        const std::string result = resultPath(o, o.files[i]);
        const Place p = placeOf(result);
        if (!o.inPlace)
            if (const size_t* j = inputAt(p))
                return *j == i ? "the result of " + o.files[i] + " would replace it (" + result +
                                     "): give -o another folder, or --in-place to replace "
                                     "the inputs"
                               : "the result of " + o.files[i] + " would replace the input " +
                                     o.files[*j] + ": give -o a folder that holds no input";
        auto [at, isNew] = resultByPath.emplace(p.path, i);
        if (!isNew)
            return o.files[at->second] + " and " + o.files[i] + " would both be saved as " +
                   result + ": run them with different -o folders";
    }
    return {};
}

// The registered commands: their list, each with what it does, or their man page, or the
// exit codes' table.
int printCommands(const BatchOptions& o, FILE* out, FILE* err) {
    std::vector<BatchCommandDescription> cmdDescs;
    for (const std::string& name : BatchCommands::instance().globalNames())
        cmdDescs.push_back(describeBatchCommand(
            AVAppFindGlobalCommandByName(Host::instance().atomFromString(name.c_str()))));
    if (o.reference == "man") {
        std::fputs((o.manHead + batchCommandsMan(cmdDescs) + o.manTail).c_str(), out);
        return 0;
    }
    if (o.reference == "exit-codes") {
        std::fputs(batchExitCodesMarkdown().c_str(), out);
        return 0;
    }
    if (o.reference == "keys")
        return refuse(err, "--reference keys wants the COMMAND whose keys it gives");
    if (!o.reference.empty())
        return refuse(err, "--reference takes man, keys or exit-codes, not " + o.reference);
    size_t width = 0;
    for (const BatchCommandDescription& s : cmdDescs)
        width = std::max(width, s.name.size());
    for (const BatchCommandDescription& s : cmdDescs)
        if (s.summary.empty())
            std::fprintf(out, "%s\n", s.name.c_str());
        else
            std::fprintf(out, "%-*s  %s\n", int(width), s.name.c_str(), s.summary.c_str());
    if (cmdDescs.empty()) // the list stays empty for scripts; the note goes to the person
        std::fprintf(err, "fphost batch: no commands are registered\n");
    return 0;
}

} // namespace

int runBatchSequence(const BatchOptions& o, FILE* out, FILE* err) {
    if (o.list || (!o.reference.empty() && o.command.empty()))
        return printCommands(o, out, err);
    Host& host = Host::instance();
    AVCommand cmd = host.atomExists(o.command.c_str())
                        ? AVAppFindGlobalCommandByName(host.atomFromString(o.command.c_str()))
                        : nullptr;
    if (!cmd)
        return refuse(err, "no command named " + o.command + " (see fphost batch --list)");
    const BatchCommandDescription cmdDesc = describeBatchCommand(cmd);
    if (o.help) {
        printBatchHelp(out, cmdDesc);
        return 0;
    }
    if (o.reference == "keys") {
        std::fputs(batchKeysMarkdown(cmdDesc).c_str(), out);
        return 0;
    }
    if (!o.reference.empty())
        return refuse(err, "--reference " + o.reference + " takes no command");
    if (o.files.empty())
        return refuse(err, "no input files given");
    if (!o.paramsFile.empty()) {
        std::string error;
        ASCab params = cmdDesc.described ? readParamsFile(o.paramsFile, cmdDesc, error)
                                      : readUndescribedParams(cmd, o, error);
        if (!params)
            return refuse(err, error);
        AVCommandStatus st = kAVCommandInError;
        std::string why = "the command refused the parameters in " + o.paramsFile;
        try {
            st = AVCommandSetParams(cmd, params);
        } catch (const ASHostError& e) {
            why += ": " + hostErrorText(e.code());
        }
        ASCabDestroy(params);
        if (st == kAVCommandInError)
            return refuse(err, why);
    } else if (const std::string missing = missingRequiredKeys(cmdDesc); !missing.empty()) {
        return refuse(err, missing);
    }
    if (const std::string clash = resultClash(o); !clash.empty())
        return refuse(err, clash);

    std::string current;
    // Errors the command reported for the file in hand: a file with one is never done.
    int errorsReported = 0;
    BatchServices services;
    services.report = [&](ASInt32 severity, ASErrorCode code, const std::string& message) {
        if (severity == kASReportError)
            ++errorsReported;
        if (o.progressBar)
            std::fputs("\r\033[K", out);
        std::fprintf(out, "%s: %s: %s", current.c_str(), severityName(severity), message.c_str());
        if (code)
            std::fprintf(out, " (code %d)", code);
        std::fputc('\n', out);
        std::fflush(out);
    };
    if (o.progressBar) {
        services.progress = [&](ASInt32 value, ASInt32 duration) {
            int pct = duration > 0
                          ? static_cast<int>(100.0 * std::clamp(value, 0, duration) / duration)
                          : 0;
            int bars = pct / 5;
            std::fprintf(out, "\r%s [%.*s%*s] %3d%%", current.c_str(), bars, "####################",
                         20 - bars, "", pct);
            std::fflush(out);
        };
    } else {
        services.progress = [](ASInt32, ASInt32) {};
    }
    services.cancelled = [] { return gInterrupted != 0; };
    auto oldHandler = std::signal(SIGINT, [](int) { gInterrupted = 1; });
    cmd->services = &services;

    using SeqProc = AVCommandStatus (*)(AVCommand);
    using FileProc = AVCommandStatus (*)(AVCommand, PDDoc);
    int failed = 0, done = 0;
    // Files refused for a password missing or wrong: the caller's to mend, like usage.
    int refused = 0;
    // The whole run refused before any file (its reason already printed).
    std::string runRefusal;
    bool madeOutDir = false;
    auto clearBar = [&] {
        if (o.progressBar)
            std::fputs("\r\033[K", out);
    };
    auto fail = [&](const std::string& why) {
        ++failed;
        clearBar();
        std::fprintf(out, "%s: failed: %s\n", current.c_str(), why.c_str());
    };
    auto refuseFile = [&](const std::string& why) {
        ++refused;
        clearBar();
        std::fprintf(out, "%s: refused: %s; nothing was written for it\n", current.c_str(),
                     why.c_str());
    };
    try {
        current = o.command;
        AVCommandStatus pre = kAVCommandReady;
        if (auto p =
                BatchCommands::slot<SeqProc>(cmd->handler, &AVCommandHandlerRec::PreflightSequence))
            pre = p(cmd);
        if (pre == kAVCommandInError) {
            // Its parameters name what cannot be had (a set that is missing, say), as its
            // messages above say: the caller's to mend, and no file is touched.
            runRefusal = o.command + " cannot run with these parameters (see its messages)";
        } else if (!makeOutputFolder(o.outDir, madeOutDir)) {
            runRefusal = "cannot make the output folder " + o.outDir;
        } else {
            for (const std::string& file : o.files) {
                if (gInterrupted) {
                    fail("cancelled");
                    continue;
                }
                current = file;
                errorsReported = 0;
                AVDoc doc = nullptr;
                try {
                    AVDocOpenParamsRec params{sizeof(AVDocOpenParamsRec), 0, 0, true, false, 0, 0};
                    doc = openDocumentThroughTable(file, &params);
                } catch (const ASHostError& e) {
                    const std::string why = "cannot open: " + hostErrorText(e.code());
                    if (e.code() == pdErrNeedPassword)
                        refuseFile(why + " Give it with --password-file");
                    else if (e.code() == pdErrBadPassword)
                        refuseFile(why);
                    else
                        fail(why);
                    continue;
                }
                if (!doc) {
                    fail("not opened");
                    continue;
                }
                PDDoc pd = AVDocGetPDDoc(doc);
                // Every repair and every increment written whole goes into the log, also those
                // found while the command worked or saved.
                size_t repairsLogged = 0, savesLogged = 0;
                auto logRepairs = [&] {
                    if (!pd)
                        return;
                    std::vector<std::string> notes = repairNotes(pd);
                    for (; repairsLogged < notes.size(); ++repairsLogged)
                        services.report(kASReportWarning, 0, "repaired: " + notes[repairsLogged]);
                    for (; savesLogged < pd->saveNotes.size(); ++savesLogged)
                        services.report(kASReportWarning, 0, pd->saveNotes[savesLogged]);
                };
                logRepairs();
                cmd->avDoc = doc;
                cmd->pdDoc = nullptr;
                AVCommandStatus st = kAVCommandReady;
                try {
                    if (auto p = BatchCommands::slot<FileProc>(cmd->handler,
                                                               &AVCommandHandlerRec::PreflightFile))
                        st = p(cmd, pd);
                    if (st != kAVCommandInError)
                        st = AVCommandWork(cmd);
                    if (auto p = BatchCommands::slot<FileProc>(
                            cmd->handler, &AVCommandHandlerRec::PostflightFile))
                        if (p(cmd, pd) == kAVCommandInError)
                            st = kAVCommandInError;
                } catch (const ASHostError& e) {
                    services.report(kASReportError, e.code(), hostErrorText(e.code()));
                    st = kAVCommandInError;
                }
                // A work that reported an error did not do the file, whatever it answered.
                if (st == kAVCommandDone && errorsReported > 0)
                    st = kAVCommandInError;
                // A command that changed nothing (and a file that needed no repair) gives the
                // input back byte for byte.
                const bool asRead = st == kAVCommandDone && pd &&
                                    !(PDDocGetFlags(pd) & PDDocNeedsSave) &&
                                    repairNotes(pd).empty() && pd->saveNotes.empty();
                if (asRead) {
                    std::string target = resultPath(o, file);
                    if (writeResult(o.outDir, [&] { return copyAsRead(file, target); })) {
                        ++done;
                        clearBar();
                        std::fprintf(out, "%s: done -> %s (unchanged)\n", file.c_str(),
                                     target.c_str());
                    } else {
                        fail("cannot write " + target);
                    }
                } else if (st == kAVCommandDone) {
                    std::string target = resultPath(o, file);
                    try {
                        const std::unique_ptr<_t_ASPathName> name(newPathName(target));
                        ASErrorCode saveError = 0;
                        const auto save = [&] {
                            try {
                                PDDocSave(pd, PDSaveFull | PDSaveCollectGarbage, name.get(),
                                          ASGetDefaultFileSys(), nullptr, nullptr);
                                return true;
                            } catch (const ASHostError& e) {
                                saveError = e.code();
                                return false;
                            }
                        };
                        if (!writeResult(o.outDir, save))
                            throw ASHostError(saveError);
                        logRepairs();
                        ++done;
                        clearBar();
                        std::fprintf(out, "%s: done -> %s\n", file.c_str(), target.c_str());
                    } catch (const ASHostError& e) {
                        fail("cannot save " + target + ": " + hostErrorText(e.code()));
                    }
                } else {
                    logRepairs();
                    // A change the file's permissions refused: its owner password is missing,
                    // or the one given is not it.
                    const PermissionState permissions = permissionState(pd);
                    if (st != kAVCommandCanceled && permissions.encrypted && permissions.refused) {
                        refuseFile(permissions.passwordRefused
                                       ? "the file's permissions do not allow changes, and the "
                                         "password given is not its owner password"
                                       : "the file's permissions do not allow changes; give its "
                                         "owner password with --password-file");
                    } else {
                        fail(st == kAVCommandCanceled
                                 ? "cancelled; nothing was written for it"
                                 : "the command reported an error; nothing was written for it");
                    }
                }
                cmd->avDoc = nullptr;
                try {
                    AVDocClose(doc, true);
                } catch (const ASHostError&) {
                }
            }
        }
        current = o.command;
        if (auto p = BatchCommands::slot<SeqProc>(cmd->handler,
                                                  &AVCommandHandlerRec::PostflightSequence))
            p(cmd);
    } catch (const ASHostError& e) {
        std::fprintf(err, "fphost batch: %s\n", hostErrorText(e.code()).c_str());
        failed = std::max(failed, 1);
    }
    cmd->services = nullptr;
    std::signal(SIGINT, oldHandler);
    if (madeOutDir && done == 0) { // no file was written: the new folder goes again (if empty)
        std::error_code ec;
        std::filesystem::remove(o.outDir, ec);
    }
    if (!runRefusal.empty())
        return refuse(err, runRefusal);
    std::fprintf(out, "%d of %zu files done, %d failed", done, o.files.size(), failed);
    if (refused)
        std::fprintf(out, ", %d refused", refused);
    std::fputc('\n', out);
    return refused ? 2 : failed ? 1 : 0;
}

} // namespace fphost
