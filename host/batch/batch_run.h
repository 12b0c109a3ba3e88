// `fphost batch`: runs one registered batch-sequence command over files, headless.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fpsdk/as_types.h"

namespace fphost {

struct BatchOptions {
    bool list = false; // only list the registered commands, each with what it does
    bool help = false; // only print the command's help
    // Only print a reference: "man" the whole man page (manHead, then the commands' section),
    // "keys" the command's keys, "exit-codes" the exit codes and "folders" the folders a run
    // reads or writes as Markdown tables.
    std::string reference;
    std::string manHead, manTail;
    std::string foldersMarkdown; // "folders": the folders a run reads or writes
    std::string command;    // the global command's name
    std::string paramsFile; // "key = value" lines; empty: the command's own parameters
    std::string outDir;     // empty: each result goes beside its input (see resultPath)
    bool inPlace = false;   // without outDir: each result replaces its input
    std::vector<std::string> files;
    bool progressBar = false; // draw a progress bar (on a terminal)
};

// Reads a parameter file into a new cabinet for a command that gives no key table (the key
// table's reader is in batch_keys.h). Lines "key = value"; "#" starts a comment. A key that
// `types` holds takes that entry's type: a boolean 1, 0, true or false; an integer a decimal
// number of 32 bits; a string or text the value, without double quotes around it. Other keys
// are typed by their spelling: integers, true/false, "text" in double quotes (a text entry) or
// anything else (a string entry). Null when the path is not a readable regular file, a line is
// not "key = value", a key is given twice, a line holds a NUL byte or a value does not fit its
// key's type; `error` then says where, naming the path or the line and the key.
ASCab readParamsFile(const std::string& path, ASCab types, std::string& error);
ASCab readParamsFile(const std::string& path, std::string& error);

// Where the result of `input` is saved: into outDir under the input's name; without outDir
// beside the input as "NAME-COMMAND.pdf", or over the input itself when inPlace. Saves write a
// temporary file in the target's folder and rename it only once it is whole.
std::string resultPath(const BatchOptions& options, const std::string& input);

// Runs the sequence with the plug-ins already loaded (or lists the commands, or prints a help
// or a reference); returns the exit code: 0 all files done; 1 a file not done (failed, or
// refused for its password or permissions), the other files went on; 2 the run refused before
// any file, nothing written (unknown command, parameters its key table does not take,
// parameters the command cannot run with, results that would replace inputs or each other).
int runBatchSequence(const BatchOptions& options, FILE* out, FILE* err);

// A refusal of the whole run, said as every one is ("refused: WHY", then that nothing was
// written): the caller has something to mend. Returns the exit code, 2.
int refuse(FILE* err, const std::string& why);

} // namespace fphost
