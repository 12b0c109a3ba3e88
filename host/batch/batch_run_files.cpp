// The batch sequence over the files: the command's services, its pre-flight, for each file open
// (through the table's open entry), pre-flight, work, post-flight, save and close, then its
// post-flight and the run's summary.
#include "batch/batch_run_steps.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ending_signals.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"
#include "pdf/pd_open.h"
#include "views/view_state.h"
#include "os/fd_io.h"
#include "os/replaced_file.h"

namespace fphost {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

const char* severityName(ASInt32 s) {
    return s == kASReportError ? "error" : s == kASReportWarning ? "warning" : "note";
}

// The bytes of the file into fd, whole; false with errno set when the open, a read or a write fails.
bool copyInto(const std::string& input, int fd) {
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const bool ok = fpos::copyAll(in, fd);
    const int failure = errno;
    ::close(in);
    errno = failure;
    return ok;
}

std::string systemReason(int error) {
    return std::error_code(error ? error : EIO, std::generic_category()).message();
}

// A document the command left as it was is written as it was read: the input's bytes, through
// a temporary file of the target's folder renamed once whole. False when that fails, with the
// system's reason (a full disk, a file too large, a folder that cannot be written).
bool copyAsRead(const std::string& input, const std::string& result, std::string& why) {
    // In place the result is the input, as read: nothing to write (a link stays a link).
    struct stat read {};
    struct stat written {};
    if (::lstat(input.c_str(), &read) == 0 && ::lstat(result.c_str(), &written) == 0 &&
        read.st_dev == written.st_dev && read.st_ino == written.st_ino)
        return true;
    std::error_code ec;
    // A symbolic link at the result's path is replaced, never written through.
    const std::string& target = result;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::string temp =
        (folder.empty() ? std::filesystem::path(".") : folder).string() + "/.fphost-copy-XXXXXX";
    int fd = -1;
    errno = 0;
    const TempFileMark unfinished(temp, &fd);
    if (fd < 0) {
        why = systemReason(errno);
        return false;
    }
    fpos::takeModeOf(fd, target);
    bool ok = copyInto(input, fd);
    if (!ok)
        why = systemReason(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = systemReason(errno);
    }
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        ok = !ec;
        if (!ok)
            why = ec.message();
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    }
    return ok;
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

using SeqProc = AVCommandStatus (*)(AVCommand);
using FileProc = AVCommandStatus (*)(AVCommand, PDDoc);

} // namespace

BatchRun::BatchRun(const BatchOptions& options, AVCommand cmd, FILE* out)
    : o_(options), cmd_(cmd), out_(out) {}

int BatchRun::run(FILE* err) {
    installServices();
    auto oldHandler = std::signal(SIGINT, [](int) { gInterrupted = 1; });
    cmd_->services = &services_;
    try {
        runFiles();
        current_ = o_.command;
        if (auto p = BatchCommands::slot<SeqProc>(cmd_->handler,
                                                  &AVCommandHandlerRec::PostflightSequence))
            p(cmd_);
    } catch (const ASHostError& e) {
        std::fprintf(err, "fphost batch: %s\n", describeError(e.code()).c_str());
        failed_ = std::max(failed_, 1);
    }
    cmd_->services = nullptr;
    std::signal(SIGINT, oldHandler);
    return summary(err);
}

void BatchRun::installServices() {
    services_.report = [this](ASInt32 severity, ASErrorCode code, const std::string& message) {
        if (severity == kASReportError)
            ++errorsReported_;
        if (o_.progressBar)
            std::fputs("\r\033[K", out_);
        std::fprintf(out_, "%s: %s: %s", current_.c_str(), severityName(severity), message.c_str());
        if (code)
            std::fprintf(out_, " (code %d)", code);
        std::fputc('\n', out_);
        std::fflush(out_);
    };
    if (o_.progressBar) {
        services_.progress = [this](ASInt32 value, ASInt32 duration) {
            int pct = duration > 0
                          ? static_cast<int>(100.0 * std::clamp(value, 0, duration) / duration)
                          : 0;
            int bars = pct / 5;
            std::fprintf(out_, "\r%s [%.*s%*s] %3d%%", current_.c_str(), bars,
                         "####################", 20 - bars, "", pct);
            std::fflush(out_);
        };
    } else {
        services_.progress = [](ASInt32, ASInt32) {};
    }
    services_.cancelled = [] { return gInterrupted != 0; };
}

void BatchRun::runFiles() {
    current_ = o_.command;
    AVCommandStatus pre = kAVCommandReady;
    if (auto p =
            BatchCommands::slot<SeqProc>(cmd_->handler, &AVCommandHandlerRec::PreflightSequence))
        pre = p(cmd_);
    if (pre == kAVCommandInError) {
        // Its parameters name what cannot be had (a set that is missing, say), as its
        // messages above say: the caller's to mend, and no file is touched.
        runRefusal_ = o_.command + " cannot run with these parameters (see its messages)";
        return;
    }
    if (!makeOutputFolder(o_.outDir, madeOutDir_)) {
        runRefusal_ = "cannot make the output folder " + o_.outDir;
        return;
    }
    for (const std::string& file : o_.files) {
        if (gInterrupted) {
            fail("cancelled");
            continue;
        }
        runFile(file);
    }
}

void BatchRun::runFile(const std::string& file) {
    current_ = file;
    errorsReported_ = 0;
    AVDoc doc = openFile(file);
    if (!doc)
        return;
    PDDoc pd = AVDocGetPDDoc(doc);
    // Every repair and every increment written whole goes into the log, also those found while
    // the command worked or saved.
    repairsLogged_ = savesLogged_ = 0;
    logRepairs(pd);
    cmd_->avDoc = doc;
    cmd_->pdDoc = nullptr;
    keepResult(file, pd, workOnFile(pd));
    cmd_->avDoc = nullptr;
    try {
        AVDocClose(doc, true);
    } catch (const ASHostError&) {
    }
}

AVDoc BatchRun::openFile(const std::string& file) {
    AVDoc doc = nullptr;
    try {
        AVDocOpenParamsRec params{sizeof(AVDocOpenParamsRec), 0, 0, true, false, 0, 0};
        doc = openDocumentThroughTable(file, &params);
    } catch (const ASHostError& e) {
        const std::string why = "cannot open: " + describeError(e.code());
        if (e.code() == pdErrNeedPassword)
            refuseFile(why + "; give it with --password-file");
        else if (e.code() == pdErrBadPassword)
            refuseFile(why);
        else
            fail(why);
        return nullptr;
    }
    if (!doc)
        fail("not opened");
    return doc;
}

AVCommandStatus BatchRun::workOnFile(PDDoc pd) {
    AVCommandStatus st = kAVCommandReady;
    try {
        if (auto p =
                BatchCommands::slot<FileProc>(cmd_->handler, &AVCommandHandlerRec::PreflightFile))
            st = p(cmd_, pd);
        if (st != kAVCommandInError)
            st = AVCommandWork(cmd_);
        if (auto p =
                BatchCommands::slot<FileProc>(cmd_->handler, &AVCommandHandlerRec::PostflightFile))
            if (p(cmd_, pd) == kAVCommandInError)
                st = kAVCommandInError;
    } catch (const ASHostError& e) {
        services_.report(kASReportError, e.code(), describeError(e.code()));
        st = kAVCommandInError;
    }
    // A work that reported an error did not do the file, whatever it answered.
    if (st == kAVCommandDone && errorsReported_ > 0)
        st = kAVCommandInError;
    return st;
}

void BatchRun::keepResult(const std::string& file, PDDoc pd, AVCommandStatus st) {
    // A command that changed nothing (and a file that needed no repair) gives the input back
    // byte for byte.
    const bool asRead = st == kAVCommandDone && pd && !(PDDocGetFlags(pd) & PDDocNeedsSave) &&
                        repairNotes(pd).empty() && pd->saveNotes.empty();
    if (asRead) {
        std::string target = resultPath(o_, file);
        std::string why;
        if (writeResult(o_.outDir, [&] { return copyAsRead(file, target, why); })) {
            ++done_;
            clearBar();
            std::fprintf(out_, "%s: done -> %s (unchanged)\n", file.c_str(), target.c_str());
        } else {
            fail("cannot write " + target + (why.empty() ? "" : ": " + why) +
                 "; nothing was written for it");
        }
    } else if (st == kAVCommandDone) {
        std::string target = resultPath(o_, file);
        try {
            const std::unique_ptr<_t_ASPathName> name(newPathName(target));
            ASErrorCode saveError = 0;
            const auto save = [&] {
                try {
                    // The document is closed next: its objects are numbered as written.
                    PDDocSave(pd, PDSaveFull | PDSaveCollectGarbage | PDSaveLastWrite, name.get(),
                              ASGetDefaultFileSys(), nullptr, nullptr);
                    return true;
                } catch (const ASHostError& e) {
                    saveError = e.code();
                    return false;
                }
            };
            if (!writeResult(o_.outDir, save))
                throw ASHostError(saveError);
            logRepairs(pd);
            ++done_;
            clearBar();
            std::fprintf(out_, "%s: done -> %s\n", file.c_str(), target.c_str());
        } catch (const ASHostError& e) {
            fail("cannot save " + target + ": " + describeError(e.code()));
        }
    } else {
        logRepairs(pd);
        // A change the file's permissions refused: its owner password is missing, or the one
        // given is not it.
        const PermissionState permissions = permissionState(pd);
        if (st != kAVCommandCanceled && permissions.encrypted && permissions.refused) {
            refuseFile(permissions.passwordRefused
                           ? "the file's permissions do not allow changes, and the password "
                             "given is not its owner password"
                           : "the file's permissions do not allow changes; give its owner "
                             "password with --password-file");
        } else {
            fail(st == kAVCommandCanceled
                     ? "cancelled; nothing was written for it"
                     : "the command reported an error; nothing was written for it");
        }
    }
}

void BatchRun::logRepairs(PDDoc pd) {
    if (!pd)
        return;
    std::vector<std::string> notes = repairNotes(pd);
    for (; repairsLogged_ < notes.size(); ++repairsLogged_)
        services_.report(kASReportWarning, 0, "repaired: " + notes[repairsLogged_]);
    for (; savesLogged_ < pd->saveNotes.size(); ++savesLogged_)
        services_.report(kASReportWarning, 0, pd->saveNotes[savesLogged_]);
}

int BatchRun::summary(FILE* err) {
    if (madeOutDir_ && done_ == 0) { // no file was written: the new folder goes again (if empty)
        std::error_code ec;
        std::filesystem::remove(o_.outDir, ec);
    }
    if (!runRefusal_.empty())
        return refuse(err, runRefusal_);
    std::fprintf(out_, "%d of %zu files done, %d failed", done_, o_.files.size(), failed_);
    if (refused_)
        std::fprintf(out_, ", %d refused", refused_);
    std::fputc('\n', out_);
    // A file refused for its password is not done, as a failed one: 2 stays the refusal of the
    // whole run, which a queue stops on since every other file would be refused alike.
    return refused_ || failed_ ? 1 : 0;
}

void BatchRun::clearBar() {
    if (o_.progressBar)
        std::fputs("\r\033[K", out_);
}

void BatchRun::fail(const std::string& why) {
    ++failed_;
    clearBar();
    std::fprintf(out_, "%s: failed: %s\n", current_.c_str(), why.c_str());
}

void BatchRun::refuseFile(const std::string& why) {
    ++refused_;
    clearBar();
    std::fprintf(out_, "%s: refused: %s; nothing was written for it\n", current_.c_str(),
                 why.c_str());
}

} // namespace fphost
