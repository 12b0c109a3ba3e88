// The four trace sinks: rotating ".dtv" files, a wide stream, the debugger output and the
// "DebugA1" pipe of an external trace viewer.
#pragma once

#include "infra/dbg_client.h"

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

namespace DBG {

// Numbered text files "<folder>/<prefix><name>_N.dtv"; number 0 is the file being written, the
// others are kept in a ring of maxFileNumber. Writes and flushes every record at once.
class KV_LoggerFile : public KV_LoggerBase {
public:
    // logPath: its folder holds the files (created one level deep, else the temp folder; a bare
    // name without folder uses the temp folder), its file name (without extension) names them;
    // %NAME% environment references are expanded.
    KV_LoggerFile(std::wstring kindName, const std::wstring& logPath,
                  const std::wstring& filePrefix, std::uint32_t maxFileNumber,
                  std::uint32_t sizeLimit);
    ~KV_LoggerFile() override;

    bool open() override;
    void close() override;
    void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
               Record kind) override;

    const std::wstring& baseName() const { return baseName_; }
    const std::wstring& currentFileName() const { return currentFileName_; }
    // The name of file number n.
    std::wstring fileName(std::uint32_t n) const;

private:
    void setUp(const std::wstring& logPath, const std::wstring& filePrefix);
    void rotate();
    void startNew(std::wstring& previousName, std::uint32_t target);
    // The current file is written anew, or appended to.
    enum class FileOpen : bool { Anew, Append };
    void openCurrent(FileOpen append, const std::wstring* previousName);
    void closeLocked();

    std::wstring baseName_;
    std::wstring currentFileName_;
    std::ofstream output_;
    std::uint32_t maxFileNumber_;
    std::uint32_t sizeLimit_;
};

// Writes "seq\ttimestamp\t[pid] record" to a wide stream (the standard error stream by init).
class KV_LoggerWOStream : public KV_LoggerBase {
public:
    KV_LoggerWOStream(std::wstring kindName, std::wostream& target);
    void close() override {}
    void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
               Record kind) override;

private:
    std::wostream output_;
};

// The debugger's output: standard error while a debugger (a tracer) is attached, else nothing.
class KV_LoggerOutputDebug : public KV_LoggerBase {
public:
    explicit KV_LoggerOutputDebug(std::wstring kindName) : KV_LoggerBase(std::move(kindName)) {}
    void close() override {}
    void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
               Record kind) override;
};

// Sends "timestamp\t[pid] record" (at most 1000 characters and a NUL byte) to the trace
// viewer at namedPipePath(): a FIFO the viewer reads or a Unix stream socket it listens on.
// Connects lazily; records are dropped while no viewer listens; SYSTEM records are never sent.
class KV_LoggerNamedPipe : public KV_LoggerBase {
public:
    explicit KV_LoggerNamedPipe(std::wstring kindName) : KV_LoggerBase(std::move(kindName)) {}
    ~KV_LoggerNamedPipe() override;
    void close() override;
    void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
               Record kind) override;

private:
    bool connectLocked();
    void closeLocked();

    int fd_ = -1;
    bool isFifo_ = false;
};

// The standard wide error stream as the stream logger uses it: converts to the locale's
// encoding and writes to file descriptor 2, whatever orientation stdio gave stderr.
std::wostream& wideErrorStream();

// "<runtime folder>/DebugA1": $XDG_RUNTIME_DIR, else userTempFolder().
std::string namedPipePath();

// "folioprep-runtime-<uid>" in the temp folder, of mode 0700 (created when missing), for what
// this user's runs keep under a fixed name there (trace files, the adaptation marker): no
// other user can plant a file or a link in it. Empty when it cannot be made or is not this
// user's alone. No trailing separator.
std::string userTempFolder();

// True when a debugger (ptrace tracer) is attached to the process.
bool isDebuggerPresent();

// The temp folder: $TMPDIR, else /tmp; no trailing separator.
std::string tempFolder();

} // namespace DBG
