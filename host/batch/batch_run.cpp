// The batch runner: the command and its parameters, its help and references, and the refusals
// before any file (the sequence over the files is batch_run_files.cpp).
#include "batch/batch_run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "batch/batch_commands.h"
#include "batch/batch_keys.h"
#include "batch/batch_run_steps.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "os/replaced_file.h"

namespace fphost {

namespace {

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

// Where a path lands in the file system: its folder resolved (".." and symbolic links of the
// folders) with its name, and the file it names when there is one, so that two spellings, a
// link and a second hard link of one file are known as one. A result's path is taken as it
// stands (AtLink::Replace): a link there is replaced, so it is a file of its own.
struct Place {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Place placeOf(const std::string& path, fpos::AtLink atLink) {
    Place place;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(full.parent_path(), ec);
    place.path = ((ec ? full.parent_path() : folder) / full.filename()).lexically_normal().string();
    struct stat st {};
    const int found =
        atLink == fpos::AtLink::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found == 0) {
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
        inputs.push_back(placeOf(o.files[i], fpos::AtLink::Follow));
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
        const Place p = placeOf(result, fpos::AtLink::Replace);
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
    if (o.reference == "folders") {
        std::fputs(o.foldersMarkdown.c_str(), out);
        return 0;
    }
    if (o.reference == "keys")
        return refuse(err, "--reference keys wants the COMMAND whose keys it gives");
    if (!o.reference.empty())
        return refuse(err,
                      "--reference takes man, keys, exit-codes or folders, not " + o.reference);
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

// The parameters of the file given set on the command; false with `why` when they cannot be.
bool setParams(AVCommand cmd, const BatchCommandDescription& cmdDesc, const BatchOptions& o,
               std::string& why) {
    ASCab params = cmdDesc.described ? readParamsFile(o.paramsFile, cmdDesc, why)
                                     : readUndescribedParams(cmd, o, why);
    if (!params)
        return false;
    AVCommandStatus st = kAVCommandInError;
    why = "the command refused the parameters in " + o.paramsFile;
    try {
        st = AVCommandSetParams(cmd, params);
    } catch (const ASHostError& e) {
        why += ": " + hostErrorText(e.code());
    }
    ASCabDestroy(params);
    return st != kAVCommandInError;
}

// The command the options name, told its parameters: null with `answer` the exit code when the
// options only ask for its help or a reference, or when the run is refused before any file.
AVCommand prepareCommand(const BatchOptions& o, FILE* out, FILE* err, int& answer) {
    answer = 0;
    Host& host = Host::instance();
    AVCommand cmd = host.atomExists(o.command.c_str())
                        ? AVAppFindGlobalCommandByName(host.atomFromString(o.command.c_str()))
                        : nullptr;
    if (!cmd) {
        answer = refuse(err, "no command named " + o.command + " (see fphost batch --list)");
        return nullptr;
    }
    const BatchCommandDescription cmdDesc = describeBatchCommand(cmd);
    if (o.help) {
        printBatchHelp(out, cmdDesc);
        return nullptr;
    }
    if (o.reference == "keys") {
        std::fputs(batchKeysMarkdown(cmdDesc).c_str(), out);
        return nullptr;
    }
    std::string refusal;
    const bool refused = [&] {
        if (!o.reference.empty())
            refusal = "--reference " + o.reference + " takes no command";
        else if (o.files.empty())
            refusal = "no input files given";
        else if (!o.paramsFile.empty())
            return !setParams(cmd, cmdDesc, o, refusal) || !(refusal = resultClash(o)).empty();
        else if ((refusal = missingRequiredKeys(cmdDesc)).empty())
            refusal = resultClash(o);
        return !refusal.empty();
    }();
    if (refused) {
        answer = refuse(err, refusal);
        return nullptr;
    }
    return cmd;
}

} // namespace

int refuse(FILE* err, const std::string& why) {
    std::fprintf(err, "fphost batch: refused: %s\nfphost batch: nothing was written\n",
                 why.c_str());
    return 2;
}

int runBatchSequence(const BatchOptions& o, FILE* out, FILE* err) {
    if (o.list || (!o.reference.empty() && o.command.empty()))
        return printCommands(o, out, err);
    int answer = 0;
    AVCommand cmd = prepareCommand(o, out, err, answer);
    if (!cmd)
        return answer;
    return BatchRun(o, cmd, out).run(err);
}

} // namespace fphost
