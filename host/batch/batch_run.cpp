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
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"
#include "pdf/pd_open.h"
#include "views/view_state.h"

namespace fphost {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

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

// What a value of the type must look like, for the refusal.
const char* typeWords(ASCabValueType type) {
    switch (type) {
    case kASValueBool:
        return "a boolean (1, 0, true or false)";
    case kASValueInteger:
        return "a whole number from -2147483648 to 2147483647";
    case kASValueString:
    case kASValueText:
        return "a text";
    default:
        return "a value no parameters file can give";
    }
}

// A decimal integer that fits 32 bits, nothing before or after it.
bool readInteger(const std::string& value, ASInt32& out) {
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<ASInt32>(v);
    return true;
}

std::string unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"'
               ? value.substr(1, value.size() - 2)
               : value;
}

void putString(ASCab cab, const std::string& key, const std::string& value) {
    char* s = static_cast<char*>(ASmalloc(value.size() + 1));
    std::memcpy(s, value.c_str(), value.size() + 1);
    ASCabPutString(cab, key.c_str(), s); // the cabinet owns it
}

// Puts the value in the type the command gives the key; false when it cannot take it.
bool putTyped(ASCab cab, const std::string& key, const std::string& value, ASCabValueType type) {
    switch (type) {
    case kASValueBool:
        if (value != "1" && value != "0" && value != "true" && value != "false")
            return false;
        ASCabPutBool(cab, key.c_str(), value == "1" || value == "true");
        return true;
    case kASValueInteger: {
        ASInt32 v = 0;
        if (!readInteger(value, v))
            return false;
        ASCabPutInt(cab, key.c_str(), v);
        return true;
    }
    case kASValueString:
        putString(cab, key, unquoted(value));
        return true;
    case kASValueText:
        ASCabPutText(cab, key.c_str(),
                     ASTextFromScriptText(unquoted(value).c_str(), kASEUnicodeScript));
        return true;
    default:
        return false;
    }
}

// A value typed by its spelling, for a key the command does not give a type.
void putBySpelling(ASCab cab, const std::string& key, const std::string& value) {
    ASInt32 iv = 0;
    if (readInteger(value, iv))
        ASCabPutInt(cab, key.c_str(), iv);
    else if (value == "true" || value == "false")
        ASCabPutBool(cab, key.c_str(), value == "true");
    else if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        ASCabPutText(cab, key.c_str(),
                     ASTextFromScriptText(unquoted(value).c_str(), kASEUnicodeScript));
    else
        putString(cab, key, value);
}

} // namespace

ASCab readParamsFile(const std::string& path, ASCab types, std::string& error) {
    // A folder opens as a stream that reads nothing: only a regular file is a parameters file.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        error = "cannot read " + path + ": there is no such file";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot read " + path + ": it is " +
                (std::filesystem::is_directory(status) ? "a folder" : "not a regular file");
        return nullptr;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    ASCab cab = ASCabNew();
    auto refuse = [&](const std::string& why) {
        error = why;
        ASCabDestroy(cab);
        return nullptr;
    };
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? "" : trim(t.substr(0, eq));
        const std::string where = path + ":" + std::to_string(n) + ": ";
        if (key.empty())
            return refuse(where + "expected key = value");
        std::string value = trim(t.substr(eq + 1));
        const ASCabValueType type =
            types && ASCabKnown(types, key.c_str()) ? ASCabGetType(types, key.c_str())
                                                    : kASValueUnknown;
        if (type == kASValueUnknown)
            putBySpelling(cab, key, value);
        else if (!putTyped(cab, key, value, type))
            return refuse(where + "\"" + key + "\" takes " +
                          typeWords(type) + ", not " + value);
    }
    if (in.bad())
        return refuse("cannot read " + path);
    return cab;
}

ASCab readParamsFile(const std::string& path, std::string& error) {
    return readParamsFile(path, nullptr, error);
}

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

} // namespace

int runBatchSequence(const BatchOptions& o, FILE* out, FILE* err) {
    BatchCommands& batch = BatchCommands::instance();
    if (o.list) {
        auto names = batch.globalNames();
        for (const std::string& name : names)
            std::fprintf(out, "%s\n", name.c_str());
        if (names.empty()) // the list stays empty for scripts; the note goes to the person
            std::fprintf(err, "fphost batch: no commands are registered\n");
        return 0;
    }
    Host& host = Host::instance();
    AVCommand cmd = host.atomExists(o.command.c_str())
                        ? AVAppFindGlobalCommandByName(host.atomFromString(o.command.c_str()))
                        : nullptr;
    if (!cmd)
        return refuse(err, "no command named " + o.command + " (see fphost batch --list)");
    if (o.files.empty())
        return refuse(err, "no input files given");
    if (!o.paramsFile.empty()) {
        // Each value is read in the type the command's own parameter of that key has, so a
        // value that type cannot take is refused here rather than dropped by the command.
        ASCab current = commandParams(cmd);
        std::string error;
        ASCab params = readParamsFile(o.paramsFile, current, error);
        const std::vector<std::string> known = cabinetKeys(current);
        ASCabDestroy(current);
        if (!params)
            return refuse(err, error);
        // A key the command does not have is a slip (a misspelt key would otherwise leave the
        // command's own value in force): refused, with the keys it has.
        std::vector<std::string> unknown;
        for (const std::string& key : cabinetKeys(params))
            if (std::find(known.begin(), known.end(), key) == known.end())
                unknown.push_back(key);
        if (!unknown.empty()) {
            std::string list, knownList;
            for (const std::string& k : unknown)
                list += (list.empty() ? "" : ", ") + std::string("\"") + k + "\"";
            for (const std::string& k : known)
                knownList += (knownList.empty() ? "" : ", ") + std::string("\"") + k + "\"";
            ASCabDestroy(params);
            return refuse(err, o.paramsFile + ": " + list + (unknown.size() == 1 ? " is" : " are") +
                                   " not a parameter of " + o.command + "; it has " +
                                   (knownList.empty() ? "none" : knownList));
        }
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
                    if (copyAsRead(file, target)) {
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
                        PDDocSave(pd, PDSaveFull | PDSaveCollectGarbage, name.get(),
                                  ASGetDefaultFileSys(), nullptr, nullptr);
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
