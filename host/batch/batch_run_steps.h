// The steps of one batch run (batch_run.cpp takes the command and its parameters,
// batch_run_files.cpp runs the sequence over the files). Private to the batch runner.
#pragma once

#include <cstdio>
#include <string>

#include "batch/batch_commands.h"
#include "batch/batch_run.h"
#include "fpsdk/as_types.h"

namespace fphost {

// The sequence over the files of a command whose parameters are set: the command's services
// (reports, progress, cancel on SIGINT), its pre-flight, each file, its post-flight, and the
// run's summary.
class BatchRun {
public:
    BatchRun(const BatchOptions& options, AVCommand cmd, FILE* out);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The exit code (see runBatchSequence).
    int run(FILE* err);

private:
    void installServices();
    // The files, unless the pre-flight or the output folder refuses the run.
    void runFiles();
    // Open, pre-flight, work, post-flight, save or copy, close.
    void runFile(const std::string& file);
    // The document opened through the host's table; null (the file counted) when it does not.
    AVDoc openFile(const std::string& file);
    // The command's pre-flight, work and post-flight of the file: their status, an error once
    // the command reported one.
    AVCommandStatus workOnFile(PDDoc pd);
    // The file's result written as the status has it, or the file failed or refused.
    void keepResult(const std::string& file, PDDoc pd, AVCommandStatus st);
    // The repairs and whole-increment notes of the file in hand not yet in the log.
    void logRepairs(PDDoc pd);
    int summary(FILE* err);

    void clearBar();
    void fail(const std::string& why);
    void refuseFile(const std::string& why);

    const BatchOptions& o_;
    AVCommand cmd_;
    FILE* out_;
    BatchServices services_;
    std::string current_;
    // Errors the command reported for the file in hand: a file with one is never done.
    int errorsReported_ = 0;
    size_t repairsLogged_ = 0, savesLogged_ = 0;
    int failed_ = 0, done_ = 0;
    // Files refused for a password missing or wrong, or permissions that forbid the change:
    // not done, as failed files are, but named apart.
    int refused_ = 0;
    // The whole run refused before any file (its reason already printed).
    std::string runRefusal_;
    bool madeOutDir_ = false;
};

} // namespace fphost
