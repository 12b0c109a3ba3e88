// Trace sinks: file ring with header, trailer and rotation; wide stream; debugger; viewer pipe.
#include "infra/dbg_loggers.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iomanip>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace DBG {

namespace {

// One lock per logger family. They are never destroyed, so loggers that die during the final
// teardown still find them.
std::mutex& fileLock() {
    // Being allocated with new, the mutex is never destroyed at exit; the static initialisation
    // runs once even when two threads arrive here first together.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::mutex& pipeLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::mutex& streamLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

const char* const hashLine = "#########################################"; // 41

std::string ctimeNow() {
    const time_t now = time(nullptr);
    char buf[64] = {};
    if (!ctime_r(&now, buf)) {
        return {};
    }
    std::string text(buf);
    // ctime_r ends its text with a newline; it is removed so that callers can place their own line
    // end.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

bool isLogPathSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// %NAME% references replaced by the environment's values; undefined names stay as written.
std::wstring expandEnvironment(const std::wstring& text) {
    std::wstring out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find(L'%', pos);
        if (open == std::wstring::npos) {
            out.append(text, pos, std::wstring::npos);
            break;
        }
        const std::size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            out.append(text, pos, std::wstring::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::wstring name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(toNarrow(name).c_str());
        if (value) {
            out += toWide(value);
            pos = close + 1;
        } else {
            // Only the opening % and the name are copied here. With X undefined and HOME=/h,
            // "%X%HOME%" first yields "%X", then the second % opens HOME, giving "%X/h".
            out += L'%';
            out += name;
            pos = close; // the closing % may open the next reference
        }
    }
    return out;
}

// Strict comparison: equal times give false both ways round, which rotate() relies on for its tie
// rule.
bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // write() may take only part of the data, so the loop goes on from the first unwritten
        // byte. Any error but an interruption silently drops the rest.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Writes to a FIFO whose reader may have gone: SIGPIPE is held back on this thread and a
// pending one consumed, so a vanished viewer costs the record, not the process.
ssize_t writeFifo(int fd, const std::string& text) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    sigset_t saved;
    // The signal must be blocked before the write, or a missing reader would raise SIGPIPE with
    // its default action, ending the process.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A SIGPIPE that was already pending before the write is not ours, so it is left in place.
    // Otherwise the one just raised is taken with a zero timeout, which polls without waiting,
    // before the old mask is restored; unblocking first would deliver it.
    if (n < 0 && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return n;
}

// Unbuffered wide stream buffer over file descriptor 2.
class ErrorStreamBuf : public std::wstreambuf {
protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const wchar_t ch = traits_type::to_char_type(c);
            const std::string text = toNarrow(std::wstring_view(&ch, 1));
            writeAll(2, text.data(), text.size());
        }
        // not_eof turns an eof argument into some other value, since returning eof would report a
        // failure to the stream.
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const wchar_t* s, std::streamsize n) override {
        const std::string text = toNarrow(std::wstring_view(s, static_cast<std::size_t>(n)));
        writeAll(2, text.data(), text.size());
        // Reports all characters as taken even if descriptor 2 refused them, so a failed write
        // does not put the wide stream into an error state.
        return n;
    }
};

} // namespace

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    // "/tmp//" becomes "/tmp", while the length test keeps a lone "/" as the root folder.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::wostream& wideErrorStream() {
    static ErrorStreamBuf* buf = new ErrorStreamBuf;
    static std::wostream* stream = new std::wostream(buf);
    return *stream;
}

bool isDebuggerPresent() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    // One byte of the buffer was kept back for this terminator, which strstr needs.
    buf[n] = 0;
    const char* tracer = std::strstr(buf, "TracerPid:");
    // "TracerPid:" is 10 characters long, so the number starts after it; atoi skips the white
    // space in between. A value of 0 means no tracer.
    return tracer && std::atoi(tracer + 10) != 0;
}

std::string namedPipePath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        return std::string(runtime) + "/DebugA1";
    }
    const std::string folder = userTempFolder();
    // An empty folder stays empty instead of turning into "/DebugA1"; connectLocked() takes the
    // empty path as no viewer.
    return folder.empty() ? folder : folder + "/DebugA1";
}

std::string userTempFolder() {
    const std::string folder = tempFolder() + "/folioprep-runtime-" + std::to_string(getuid());
    // EEXIST is accepted because an earlier run normally leaves the folder behind; the checks
    // below then decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Only a private folder of ours: one planted under the name is not.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test. Any right for group
    // or others is refused: mode 0755 & 077 leaves 055, while 0700 leaves 0.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return folder;
}

// --- file logger ------------------------------------------------------------------------------

namespace {

// The user's own temp folder, else one made for this run (mkdtemp, 0700) where that is not
// to be had (a folder under its name planted by someone else); the temp folder itself only
// where neither can be made.
std::string traceTempFolder() {
    std::string folder = userTempFolder();
    if (!folder.empty()) {
        return folder;
    }
    std::string made = tempFolder() + "/folioprep-trace-XXXXXX";
    // mkdtemp replaces the XXXXXX inside the string itself, so "made" holds the real folder name
    // afterwards.
    if (::mkdtemp(made.data())) {
        return made;
    }
    return tempFolder();
}

} // namespace

KV_LoggerFile::KV_LoggerFile(std::wstring kindName, const std::wstring& logPath,
                             const std::wstring& filePrefix, std::uint32_t maxFileNumber,
                             std::uint32_t sizeLimit)
    : KV_LoggerBase(std::move(kindName)), maxFileNumber_(maxFileNumber), sizeLimit_(sizeLimit) {
    // The lock is shared by all file loggers, so two of them set up on the same files cannot
    // interleave their scans and renames. setUp() ends in rotate(), so a new logger normally has
    // its file open already.
    std::lock_guard lock(fileLock());
    setUp(expandEnvironment(logPath), filePrefix);
}

KV_LoggerFile::~KV_LoggerFile() {
    // Adds the trailer if the file is still open; after an explicit close() this does nothing.
    close();
}

std::wstring KV_LoggerFile::fileName(std::uint32_t n) const {
    return baseName_ + std::to_wstring(n) + L".dtv";
}

// Splits the path, settles on a folder and opens number 0; the caller holds fileLock(). With
// prefix "p", "/var/log/app.txt" gives the folder "/var/log" and the base name "/var/log/papp_",
// so number 0 is "/var/log/papp_0.dtv".
void KV_LoggerFile::setUp(const std::wstring& logPath, const std::wstring& filePrefix) {
    // Drive, folder and file name as the path gives them; the extension is ignored.
    std::size_t start = 0;
    std::wstring drive;
    if (logPath.size() >= 2 && logPath[1] == L':') {
        drive = logPath.substr(0, 2);
        start = 2;
    }
    std::size_t lastSep = std::wstring::npos;
    for (std::size_t i = start; i < logPath.size(); ++i) {
        if (isLogPathSeparator(logPath[i])) {
            lastSep = i;
        }
    }
    std::wstring dir =
        lastSep == std::wstring::npos ? L"" : logPath.substr(start, lastSep - start + 1);
    std::wstring name =
        lastSep == std::wstring::npos ? logPath.substr(start) : logPath.substr(lastSep + 1);
    // Only the last dot counts: "a.b.log" keeps "a.b".
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) {
        name.resize(dot);
    }
    std::wstring folder;
    if (drive.empty() && dir.empty()) {
        // A bare name (init's default is the application name) logs into the user's own folder
        // in the temp folder: a plug-in's current directory is its host's, often not writable
        // and never looked at, and the temp folder itself is everyone's (a link planted under
        // a trace file's name would have the trace written through it).
        folder = toWide(traceTempFolder());
    } else {
        folder = drive + dir;
        // The trailing separator is dropped, except where the folder is the root "/" alone.
        if (folder.size() > 1 && isLogPathSeparator(folder.back())) {
            folder.pop_back();
        }
    }
    const std::string narrowFolder = toNarrow(folder);
    struct stat st {};
    // mkdir creates just the last level, so a path whose parent is missing fails here and falls
    // back to the temp folder.
    const bool usable = (::stat(narrowFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
                        ::mkdir(narrowFolder.c_str(), 0777) == 0;
    if (!usable) {
        folder = toWide(traceTempFolder());
    }
    baseName_ = folder;
    if (baseName_.empty() || !isLogPathSeparator(baseName_.back())) {
        baseName_ += L'/';
    }
    baseName_ += filePrefix + name + L"_";
    // The current file always has number 0; rotation renames the full file away and creates number
    // 0 again. rotate() also does the first opening, choosing between resuming and creating.
    currentFileName_ = fileName(0);
    rotate();
}

// previousName carries two facts. A null pointer means an existing file is resumed and gets the
// short header, an empty string means a new file with no known predecessor, and any other text is
// the name written into the full header. The caller holds fileLock().
void KV_LoggerFile::openCurrent(FileOpen mode, const std::wstring* previousName) {
    const bool append = mode == FileOpen::Append;
    // The stream object is reused for each file, so error bits from an earlier one are cleared
    // first.
    output_.clear();
    // "ate" moves to the end at once, so tellp() counts the content already there and the size
    // checks see the whole file.
    output_.open(toNarrow(currentFileName_), append ? std::ios::out | std::ios::app | std::ios::ate
                                                    : std::ios::out | std::ios::trunc);
    output_.imbue(traceLocale());
    if (!output_.good()) {
        return;
    }
    // A new file gets the full header; one appended to only the start time and the rule.
    const bool full = !append || previousName != nullptr;
    if (full) {
        output_ << "#DebugTrace_" << 7 << '.' << 8 << '\n';
        if (previousName && !previousName->empty()) {
            output_ << "# Previous file was: " << toNarrow(*previousName) << '\n';
        } else {
            output_ << "# Previous file was: <unknown>\n";
        }
    }
    output_ << "# Starttime: " << ctimeNow() << '\n' << hashLine << '\n';
    output_.flush();
}

// Moves the full file to number target and starts number 0 afresh. The order matters: the stream
// is closed before the rename, and previousName is updated before openCurrent() so that the new
// header names the file under its new number.
void KV_LoggerFile::startNew(std::wstring& previousName, std::uint32_t target) {
    if (output_.is_open()) {
        output_.close();
    }
    const std::wstring targetName = fileName(target);
    ::rename(toNarrow(previousName).c_str(), toNarrow(targetName).c_str());
    previousName = targetName;
    openCurrent(FileOpen::Anew, &previousName);
}

// Looks at number 0 first, then at the ring from 1 up to maxFileNumber_; the caller holds
// fileLock(). The first free number takes the full file. If none is free, the one after the
// last-written file is replaced. With a maximum of 3 and only 0 and 1 present, a full number 0
// becomes 2.
void KV_LoggerFile::rotate() {
    std::wstring previousName = currentFileName_;
    std::uint32_t candidate = 0;
    timespec candidateTime{0, 0};
    std::uint32_t n = 0;
    for (std::uint32_t step = 0; step <= maxFileNumber_; ++step) {
        const std::string name = toNarrow(fileName(n));
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            // Only ENOENT proves that a number is free; any other error says nothing about the
            // file.
            if (errno != ENOENT) {
                break; // existence unknown: abandon the scan
            }
            if (n == 0) {
                // There is no current file yet, so one is created with the full header and an
                // unknown predecessor.
                static const std::wstring none;
                openCurrent(FileOpen::Append, &none);
            } else {
                startNew(previousName, n);
            }
            return;
        }
        if (n == 0) {
            // An open stream is asked for its own position; at set-up nothing is open yet, so the
            // size on disk decides.
            const std::uint64_t size = output_.is_open()
                                           ? static_cast<std::uint64_t>(output_.tellp())
                                           : static_cast<std::uint64_t>(st.st_size);
            // Room is left: this is the set-up case, where the file of an earlier run is
            // continued. write() calls in only when the limit is already exceeded.
            if (size < sizeLimit_) {
                if (!output_.is_open()) {
                    openCurrent(FileOpen::Append, nullptr);
                }
                return;
            }
        }
        // The last-written numbered file; the highest number loses a tie against number 1, which
        // recognises a ring that has just wrapped.
        if (n > 0 && !newer(candidateTime, st.st_mtim) &&
            (n < maxFileNumber_ || candidate > 1 || newer(st.st_mtim, candidateTime))) {
            candidate = n;
            candidateTime = st.st_mtim;
        }
        if (n == maxFileNumber_) {
            // The number after the last-written one holds the oldest records. Written in the order
            // 2, 3, 1, the candidate is 1 and number 2 is replaced; after number 3 the ring wraps
            // to 1.
            const std::uint32_t target = candidate == maxFileNumber_ ? 1 : candidate + 1;
            ::unlink(toNarrow(fileName(target)).c_str());
            startNew(previousName, target);
            return;
        }
        ++n;
    }
    // The loop returns at the highest number at the latest, so only the break leads here. The ring
    // is left untouched, and number 0 is discarded and begun again without a known predecessor.
    if (output_.is_open()) {
        output_.close();
    }
    ::unlink(toNarrow(currentFileName_).c_str());
    static const std::wstring none;
    openCurrent(FileOpen::Anew, &none);
}

bool KV_LoggerFile::open() {
    std::lock_guard lock(fileLock());
    // The constructor has normally opened the file already; this acts only when the stream is
    // closed.
    if (!output_.is_open()) {
        output_.clear();
        output_.open(toNarrow(currentFileName_), std::ios::out | std::ios::trunc);
        output_.imbue(traceLocale());
    }
    return output_.is_open() && output_.good();
}

// The caller holds fileLock(). Returning early on a closed stream keeps a second close from adding
// another trailer.
void KV_LoggerFile::closeLocked() {
    if (!output_.is_open()) {
        return;
    }
    output_ << hashLine << '\n' << "# Stop time: " << ctimeNow() << '\n' << hashLine << '\n';
    output_.close();
}

void KV_LoggerFile::close() {
    std::lock_guard lock(fileLock());
    closeLocked();
}

void KV_LoggerFile::write(std::uint32_t sequence, const std::wstring& record,
                          std::uint64_t timestamp, Record kind) {
    std::lock_guard lock(fileLock());
    if (!output_.is_open() || !output_.good()) {
        return;
    }
    // The size is checked before writing, so a file may pass the limit by one record. With a limit
    // of 1000 and 990 bytes present, a 50-byte record still goes in, and the next one finds 1040
    // and rotates.
    if (static_cast<std::uint64_t>(output_.tellp()) > sizeLimit_) {
        rotate();
        // Rotation closes and reopens the stream, and the reopening can fail, so the state is
        // tested again.
        if (!output_.is_open() || !output_.good()) {
            return;
        }
    }
    // setw holds for one item only, while setfill stays in force, hence the change to blanks
    // before the process id: sequence 42 is padded to "00000042" and process 321 to "[  321]". No
    // line end is added, so the record must bring its own.
    output_ << std::setfill('0') << std::setw(8) << sequence << '\t' << timestamp << "\t["
            << std::setfill(' ') << std::setw(5) << getpid() << "] " << toNarrow(record);
    // Hands the record to the system at once, so it survives a crash of the process.
    output_.flush();
}

// --- wide stream logger -----------------------------------------------------------------------

KV_LoggerWOStream::KV_LoggerWOStream(std::wstring kindName, std::wostream& target)
    : KV_LoggerBase(std::move(kindName)), output_(target.rdbuf()) {
    output_.imbue(traceLocale());
}

void KV_LoggerWOStream::write(std::uint32_t sequence, const std::wstring& record,
                              std::uint64_t timestamp, Record kind) {
    if (!output_.good()) {
        return;
    }
    std::lock_guard lock(streamLock());
    // The zero fill also applies to the process id here, so 321 appears as "[00321]", unlike in
    // the file logger.
    output_ << std::setfill(L'0') << std::setw(8) << sequence << L'\t' << timestamp << L"\t["
            << std::setw(5) << getpid() << L"] " << record;
    output_ << std::setfill(L' ');
    output_.flush();
}

// --- debugger logger --------------------------------------------------------------------------

void KV_LoggerOutputDebug::write(std::uint32_t sequence, const std::wstring& record,
                                 std::uint64_t timestamp, Record kind) {
    // Asked for every record, because a debugger may attach or detach while the process runs.
    if (!isDebuggerPresent()) {
        return;
    }
    const std::string text = toNarrow(record);
    writeAll(2, text.data(), text.size());
}

// --- viewer pipe logger -----------------------------------------------------------------------

KV_LoggerNamedPipe::~KV_LoggerNamedPipe() {
    // Locking the mutex can throw, and an exception leaving a destructor would end the process.
    try {
        close();
    } catch (...) {
    }
}

void KV_LoggerNamedPipe::closeLocked() {
    if (fd_ >= 0) {
        ::close(fd_);
        // A negative fd_ means not connected; write() then tries to connect again with the next
        // record.
        fd_ = -1;
    }
}

void KV_LoggerNamedPipe::close() {
    std::lock_guard lock(pipeLock());
    closeLocked();
}

// Sets fd_ and isFifo_ together on success and leaves them unchanged on failure. The caller holds
// pipeLock(), so other pipe loggers wait while this one connects.
bool KV_LoggerNamedPipe::connectLocked() {
    const std::string path = namedPipePath();
    if (path.empty()) {
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // A viewer that made a FIFO: opening fails at once (ENXIO) while it does not read.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        // Non-blocking mode was wanted for the opening only; from here a full FIFO makes the write
        // wait instead of failing with EAGAIN.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        fd_ = fd;
        isFifo_ = true;
        return true;
    }
    sockaddr_un addr{};
    // sun_path must also hold the closing NUL, which the copy below includes, so a path of exactly
    // its size is already too long.
    if (path.size() >= sizeof addr.sun_path) {
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (;;) {
        // Each attempt takes a fresh socket, since the state of one after a failed connect is not
        // specified. Being non-blocking, it reports a full backlog at once as EAGAIN, which leaves
        // the waiting to this loop and its deadline.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            // Writes block like a pipe's, but never longer than the busy wait.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            // 2 seconds plus 500000 microseconds is 2.5 seconds, the same as the 2500 ms deadline
            // above.
            timeval timeout{2, 500000};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            fd_ = fd;
            isFifo_ = false;
            return true;
        }
        // Saved first, because closing the socket may overwrite errno.
        const int error = errno;
        ::close(fd);
        // A full backlog is the viewer being busy: wait for it a while. Anything else (no
        // viewer) drops the record.
        if (error != EAGAIN || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void KV_LoggerNamedPipe::write(std::uint32_t sequence, const std::wstring& record,
                               std::uint64_t timestamp, Record kind) {
    if (kind == Record::System) {
        return;
    }
    std::lock_guard lock(pipeLock());
    if (fd_ < 0 && !connectLocked()) {
        return;
    }
    std::ostringstream line;
    line.imbue(traceLocale());
    line << timestamp << "\t[" << std::setw(5) << getpid() << "] " << toNarrow(record);
    std::string text = line.str();
    // The limit counts bytes of the whole line, including timestamp and process id. With the NUL
    // that marks the record's end, at most 1001 bytes are sent.
    if (text.size() > 1000) {
        text.resize(1000);
    }
    text += '\0';
    // MSG_NOSIGNAL does for a socket what writeFifo() does for a FIFO: a vanished viewer gives an
    // error, not a signal.
    const ssize_t sent =
        isFifo_ ? writeFifo(fd_, text) : ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    // A partial send counts as a failure too: the connection is dropped, so that the next record
    // does not follow half a one. This record is not sent again.
    if (sent != static_cast<ssize_t>(text.size())) {
        closeLocked();
    }
}

} // namespace DBG
