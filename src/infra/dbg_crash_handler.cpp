// Crash handler: signal handlers on an alternate stack and the terminate handler write the
// exception record and the backtrace, then the process ends. Everything the signal handler does
// is async-signal-safe apart from dladdr, which only reads the loader's module list.
#include "infra/dbg_crash_handler.h"

#include "infra/dbg_client.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// Size of each name buffer, terminating zero included: the longest name accepted at installation
// is 4095 characters. openLog relies on that limit when it appends a suffix in a buffer of
// nameCapacity + 8.
constexpr std::size_t nameCapacity = 4096;
// 128 KiB for each thread's alternate stack. The handler's frame array, the SafeWriter buffers and
// openLog's name buffer of over 4 KiB have to fit in it, together with whatever dladdr and the
// unwinder use.
constexpr std::size_t reserveStackSize = 131072;
constexpr off_t logLimit = 1048576;
// Upper bound of a recorded walk; deeper callers are cut off. The frame arrays are locals of this
// size, so the handlers need no heap for them.
constexpr int maxFrames = 32;

// Two slots, so an installation running while another thread crashes never shows a torn name.
struct LogNames {
    char exceptionLog[nameCapacity];
    char backtraceLog[nameCapacity];
};
LogNames nameSlots[2];
// Points to the slot in use, or is null until an installation has got as far as publishing names.
// writeRecord does nothing while it is null.
std::atomic<LogNames*> currentNames{nullptr};
std::mutex installLock;
// Guarded by installLock. Once true, later installations only recompute the names.
bool installed = false;
// Seconds to add to UTC. It is set before the handlers are registered, because localtime_r is not
// on the list of functions a signal handler may call.
long gmtOffset = 0;

// Taken by compare-exchange in enterHandler and not given back afterwards: the process is meant to
// end with its first recorded fault.
std::atomic<int> handlerOwner{0}; // the thread recording a fault, 0 when none
std::atomic<std::uint32_t> walkCounter{0};

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Fixed-buffer writer for the signal handler: no allocation, no locale, no stdio.
class SafeWriter {
public:
    // Borrows the descriptor: the destructor flushes but does not close. The writer's scope must
    // therefore end before the descriptor is closed or before something else writes to it.
    explicit SafeWriter(int fd) : fd_(fd) {}
    ~SafeWriter() { flush(); }

    // A null pointer counts as an empty string, so callers can pass on names that may be missing.
    SafeWriter& text(const char* s) {
        while (s && *s) {
            put(*s++);
        }
        return *this;
    }
    // The digits come out lowest first and are then emitted in reverse. The width is a minimum:
    // dec(7, 2, '0') gives "07", dec(1234, 2, '0') gives "1234". The do-while makes zero print as
    // "0", and 24 places hold the 20 digits of the largest 64-bit value.
    SafeWriter& dec(std::uint64_t v, int width = 0, char fill = ' ') {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = n; i < width; ++i) {
            put(fill);
        }
        while (n) {
            put(digits[--n]);
        }
        return *this;
    }
    // Upper-case digits padded with zeros to at least width: hex(0x1A, 8) gives "0000001A" and
    // hex(0x1A, 1) gives "1A". A 64-bit value needs at most 16 of the 20 places.
    SafeWriter& hex(std::uint64_t v, int width) {
        static const char digits[] = "0123456789ABCDEF";
        char out[20];
        int n = 0;
        do {
            out[n++] = digits[v & 0xF];
            v >>= 4;
        } while (v);
        for (int i = n; i < width; ++i) {
            put('0');
        }
        while (n) {
            put(out[--n]);
        }
        return *this;
    }
    // Loops because write may take only part of the data or be interrupted. On any other failure
    // the remaining text is dropped; used_ is reset in either case, so put has room again
    // afterwards.
    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

private:
    // The 1025th character in a row first sends the 1024 already buffered, so long text leaves in
    // several writes.
    void put(char c) {
        if (used_ == sizeof buffer_) {
            flush();
        }
        buffer_[used_++] = c;
    }

    int fd_;
    char buffer_[1024];
    std::size_t used_ = 0;
};

// Returns a pointer into path, not a copy: "/usr/lib/libm.so" gives "libm.so", a name without a
// slash comes back whole, and null stays null.
const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; p && *p; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }
    return base;
}

// MM/DD/YY HH:MM:SS of the local clock, from the offset taken at installation.
void writeLocalTime(SafeWriter& out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t local = now.tv_sec + gmtOffset;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division truncates toward zero, so times before 1970 need a correction: local = -1 gives
    // days 0 and rest -1, which becomes day -1 with rest 86399, that is 23:59:59 of the day
    // before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // The count is shifted to start at 1 March of year 0, so that the leap day is the last day of
    // a year, and is split into eras of 400 years or 146097 days. Day 0 becomes 719468: era 4, doe
    // 135080, yoe 369, doy 306, mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970,
    // printed as 01/01/70.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // Years are counted from March here, so January and February belong to the next calendar year.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    out.dec(static_cast<std::uint64_t>(month), 2, '0')
        .text("/")
        .dec(static_cast<std::uint64_t>(day), 2, '0')
        .text("/")
        .dec(static_cast<std::uint64_t>(year % 100), 2, '0')
        .text(" ")
        .dec(static_cast<std::uint64_t>(rest / 3600), 2, '0')
        .text(":")
        .dec(static_cast<std::uint64_t>(rest / 60 % 60), 2, '0')
        .text(":")
        .dec(static_cast<std::uint64_t>(rest % 60), 2, '0');
}

// What writeRecord needs to know of a fault, whatever raised it. The code is a Windows-style
// exception number that codeText turns into words; write and accessAddress are printed only when
// hasAccess is set.
struct Fault {
    std::uint32_t code = 0;
    std::uintptr_t address = 0; // instruction
    bool hasAccess = false;
    bool write = false;
    std::uintptr_t accessAddress = 0;
};

// Turns a signal into a Fault. The registers come from the interrupted context, not from the
// handler's own frame; where no context is given or the processor is neither of the two, address
// and sp stay 0 and the stack overflow test below cannot succeed.
Fault describe(int sig, const siginfo_t* info, const void* context) {
    Fault f;
    std::uintptr_t sp = 0;
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        f.address = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Bit 1 of the x86 page fault error code is set when the access was a write.
        f.write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    }
#elif defined(__aarch64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        f.address = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
        sp = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
    }
#endif
    const int code = info ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: {
        const auto at = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
        // A fault just below the stack pointer is the stack running out.
        if (sp && at + 65536 >= sp && at < sp + 4096 && at > 65536) {
            f.code = 0xC00000FD;
        } else {
            f.code = 0xC0000005;
            f.hasAccess = true;
            f.accessAddress = at;
        }
        break;
    }
    case SIGBUS:
        // A misaligned access has its own code; other bus errors, such as touching a mapped page
        // beyond the end of its file, become IN PAGE ERROR.
        f.code = code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        break;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            f.code = 0xC0000094;
            break;
        case FPE_INTOVF:
            f.code = 0xC0000095;
            break;
        case FPE_FLTDIV:
            f.code = 0xC000008E;
            break;
        case FPE_FLTOVF:
            f.code = 0xC0000091;
            break;
        case FPE_FLTUND:
            f.code = 0xC0000093;
            break;
        case FPE_FLTRES:
            f.code = 0xC000008F;
            break;
        case FPE_FLTSUB:
            f.code = 0xC000008C;
            break;
        // Also takes FPE_FLTINV, the invalid floating-point operation, and codes not listed above.
        default:
            f.code = 0xC0000090;
            break;
        }
        break;
    case SIGILL:
        f.code = (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
        break;
    default:
        f.code = 0x40000015; // fatal application exit (abort)
        break;
    }
    return f;
}

// Opens a log for appending and returns its descriptor, or -1 for a null or empty name or when an
// open fails. The caller closes it. Close-on-exec keeps the descriptor out of the addr2line child.
int openLog(const char* name) {
    if (!name || !*name) {
        return -1;
    }
    int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    // A log that has reached 1 MiB is moved to "<name>.old", replacing the previous one, so at
    // most two generations exist. The size is checked only on opening, so a single record may run
    // past the limit.
    if (::fstat(fd, &st) == 0 && st.st_size >= logLimit) {
        ::close(fd);
        char old[nameCapacity + 8];
        const std::size_t len = std::strlen(name);
        std::memcpy(old, name, len);
        // Five bytes: the four characters of ".old" and the terminating zero.
        std::memcpy(old + len, ".old", 5);
        ::unlink(old);
        ::rename(name, old);
        fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    return fd;
}

// Runs addr2line for one frame with its output going to fd; skipped when it is not installed.
void symbolise(int fd, const char* module, std::uintptr_t address) {
    static const char tool[] = "/usr/bin/addr2line";
    if (::access(tool, X_OK) != 0) {
        return;
    }
    // Room for "0x", 16 digits and the terminating zero. The text is built before the fork, so the
    // child has only descriptors to arrange before it calls execve.
    char hexAddress[24];
    {
        static const char digits[] = "0123456789abcdef";
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = digits[address & 0xF];
            address >>= 4;
        } while (address);
        hexAddress[0] = '0';
        hexAddress[1] = 'x';
        int i = 2;
        while (n) {
            hexAddress[i++] = tmp[--n];
        }
        hexAddress[i] = 0;
    }
    // If fork fails, neither branch below runs and the frame simply gets no source line.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 1);
        // The tool's complaints go to /dev/null and stay out of the backtrace. If that cannot be
        // opened, they go to the inherited standard error.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 2);
        }
        char* const argv[] = {const_cast<char*>(tool),
                              const_cast<char*>("-C"),
                              const_cast<char*>("-f"),
                              const_cast<char*>("-p"),
                              const_cast<char*>("-e"),
                              const_cast<char*>(module),
                              hexAddress,
                              nullptr};
        char* const envp[] = {const_cast<char*>("LC_ALL=C"), nullptr};
        ::execve(tool, argv, envp);
        ::_exit(127);
    }
    if (child > 0) {
        int status = 0;
        // Waiting keeps the file in order: the tool's answer is complete before the caller writes
        // the next frame's number. It also reaps the child; an interrupted wait is repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// The address addr2line wants: an offset in position-independent objects, else absolute.
std::uintptr_t moduleAddress(const Dl_info& info, std::uintptr_t pc) {
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    const auto* header = static_cast<const Elf64_Ehdr*>(info.dli_fbase);
    if (header && header->e_type == ET_EXEC) {
        return pc;
    }
    return pc - base;
}

// Writes the exception record to the exception log and the backtrace to its own file.
void writeRecord(const Fault& fault, void* const* frames, int frameCount, const char* extra) {
    const LogNames* names = currentNames.load(std::memory_order_acquire);
    if (!names) {
        return;
    }
    int fd = openLog(names->exceptionLog);
    // With no log to write to, the record goes to standard output, which must then not be closed
    // below.
    const bool toStdout = fd < 0;
    if (toStdout) {
        fd = 1;
    }
    {
        SafeWriter out(fd);
        const char* moduleText = "<UNKNOWN>";
        // Inside a known module the address is shown relative to the module's load base, so it can
        // be compared between runs although the loader places modules differently. Otherwise the
        // raw address is printed with <UNKNOWN>.
        std::uintptr_t shown = fault.address;
        Dl_info info{};
        if (fault.address && dladdr(reinterpret_cast<void*>(fault.address), &info) &&
            info.dli_fname) {
            moduleText = baseName(info.dli_fname);
            shown = fault.address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        }
        out.text("######## EXCEPTION: 0x").hex(fault.code, 8).text(" at address: 0x");
        out.hex(shown, 16).text(": ").text(UnhandledException::codeText(fault.code)).text(" ");
        if (fault.hasAccess) {
            out.text(fault.write ? " write attempt to address 0x" : " read attempt to address 0x");
            out.hex(fault.accessAddress, 8).text(" ");
        }
        out.text("in ").text(moduleText).text("\n");
        if (extra && *extra) {
            out.text(extra).text("\n");
        }

        // Numbers the walks of this process from 1. Each line of a walk carries the number, so its
        // lines can be told from those of other walks in the log.
        const std::uint32_t walk = walkCounter.fetch_add(1) + 1;
        out.dec(walk).text(": ");
        writeLocalTime(out);
        out.text("\n");
        for (int i = 0; i < frameCount; ++i) {
            const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
            out.dec(walk).text(": ");
            if (pc == 0) {
                out.text("(-nosymbols- PC == 0)\n");
                continue;
            }
            Dl_info frame{};
            if (dladdr(frames[i], &frame) && frame.dli_fname) {
                out.text(baseName(frame.dli_fname)).text("(");
                // dladdr knows only the symbols in the dynamic table. For other functions, static
                // ones for instance, the module offset is printed instead, in the form addr2line
                // accepts.
                if (frame.dli_sname) {
                    out.text(frame.dli_sname)
                        .text("+0x")
                        .hex(pc - reinterpret_cast<std::uintptr_t>(frame.dli_saddr), 1);
                } else {
                    out.text("+0x").hex(moduleAddress(frame, pc), 1);
                }
                out.text(") [0x").hex(pc, 16).text("]\n");
            } else {
                out.text("<UNKNOWN> [0x").hex(pc, 16).text("]\n");
            }
        }
    }
    if (!toStdout) {
        ::close(fd);
    }

    // The backtrace of the faulting thread, always written anew, with source lines when the
    // binutils symboliser is at hand.
    const int bt = ::open(names->backtraceLog, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (bt < 0) {
        return;
    }
    {
        // The inner scope flushes this heading before backtrace_symbols_fd writes directly to the
        // same descriptor; without it the heading would land after the frames. The two short
        // scopes below exist for the same reason.
        SafeWriter out(bt);
        out.text("Exception 0x")
            .hex(fault.code, 8)
            .text(" ")
            .text(UnhandledException::codeText(fault.code));
        out.text(" in thread ").dec(static_cast<std::uint64_t>(::syscall(SYS_gettid))).text("\n");
    }
    // The variant that writes to a descriptor is used because backtrace_symbols returns its
    // strings in memory from malloc, whose lock the crashed thread may hold.
    backtrace_symbols_fd(frames, frameCount, bt);
    {
        SafeWriter out(bt);
        out.text("-- source lines --\n");
    }
    for (int i = 0; i < frameCount; ++i) {
        Dl_info frame{};
        if (frames[i] && dladdr(frames[i], &frame) && frame.dli_fname && *frame.dli_fname) {
            {
                SafeWriter out(bt);
                out.text("#").dec(static_cast<std::uint64_t>(i)).text(" ");
            }
            // Return addresses point after the call; step back into it.
            const auto pc = reinterpret_cast<std::uintptr_t>(frames[i]) - (i > 0 ? 1 : 0);
            // Example: frame 3 with return address 0x401136 is looked up as 0x401135, which still
            // belongs to the call, while 0x401136 may already be on the next source line. Frame 0
            // is not moved, because after signalHandler's trimming it is normally the faulting
            // instruction itself.
            symbolise(bt, frame.dli_fname, moduleAddress(frame, pc));
        }
    }
    ::close(bt);
}

// Lets one thread record and holds the others here. As ownership is not released, a second
// crashing thread sleeps in steps of 1 ms until the process ends, which keeps two records from
// mixing and the process from ending halfway through the first.
void enterHandler() {
    const int self = static_cast<int>(::syscall(SYS_gettid));
    int expected = 0;
    while (!handlerOwner.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            return; // a fault inside the handler itself: already owner
        }
        // A failed exchange has stored the current owner in expected. It must be 0 again, or the
        // next round would compare against that owner and could take over from it.
        expected = 0;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void signalHandler(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    // This test has to come before enterHandler, which returns at once for the owner: a fault
    // during recording would otherwise start another record and could repeat without end.
    const int self = static_cast<int>(::syscall(SYS_gettid));
    if (handlerOwner.load() == self) {
        // Faulted while recording: end now by the default action.
        signal(sig, SIG_DFL);
        raise(sig);
        // Reached if raise returns, which it does while the signal is blocked during its own
        // handler. The status follows the shell convention, for example 139 for SIGSEGV, number
        // 11.
        _exit(128 + sig);
    }
    enterHandler();
    const Fault fault = describe(sig, info, context);
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    // The walk starts at the faulting instruction, not in this handler.
    int first = 0;
    // The walk also contains this handler and the signal trampoline. If the faulting address is at
    // index 3 of 8 frames, writeRecord gets the last 5; if it is not found, first stays 0 and the
    // whole walk is written.
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == fault.address) {
            first = i;
            break;
        }
    }
    writeRecord(fault, frames + first, count - first, nullptr);
    {
        SafeWriter err(2);
        err.text("fatal signal ").dec(static_cast<std::uint64_t>(sig)).text(": ");
        err.text(UnhandledException::codeText(fault.code)).text(", see ");
        const LogNames* names = currentNames.load();
        err.text(names ? names->exceptionLog : "").text("\n");
    }
    // End by the signal itself, so the parent sees how the process died.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // After a real hardware fault, returning repeats the faulting instruction, which now meets the
    // default action and kills the process. A signal sent by kill or raise has si_code <= 0 and
    // would not recur, nor does an abort, so these are raised again.
    if (sig == SIGABRT || !info || info->si_code <= 0) {
        raise(sig); // delivered on return
    }
    errno = saved;
}

// Runs for uncaught exceptions and direct calls of std::terminate. It takes ownership first, so
// another thread's crash cannot interleave with this record.
void terminateHandler() {
    enterHandler();
    // This text stays when no exception is being handled. snprintf cuts longer messages to 511
    // characters.
    char what[512] = "std::terminate called";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the way to get from an exception_ptr back to the object; both kinds
            // are caught right here, so nothing leaves the handler.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::snprintf(what, sizeof what, "std::terminate: uncaught exception: %s", e.what());
        } catch (...) {
            std::snprintf(what, sizeof what, "std::terminate: uncaught exception");
        }
    }
    // The address stays 0, so the heading shows <UNKNOWN> as the module; the frames below it tell
    // where the exception came from.
    Fault fault;
    fault.code = 0xE06D7363; // an unhandled C++ exception
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    writeRecord(fault, frames, count, what);

    // Outside a signal handler the log can be echoed into the trace.
    if (DBG_IS_ENABLED(DBG::LEVEL_ERROR, "UnhandledException::Info")) {
        const std::string log = UnhandledException::exceptionLogName();
        FILE* f = std::fopen(log.c_str(), "rb");
        if (f) {
            std::string content;
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
                content.append(buf, n);
            }
            std::fclose(f);
            DBG::DBG_Client2::instance().traceNarrow(DBG::LEVEL_ERROR, "UnhandledException::Info",
                                                     content.c_str(), __FILE__, __LINE__);
        }
    }
    // With the handler still in place, abort would enter signalHandler, which would find this
    // thread as owner already. The default action ends the process directly.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

// Owns one thread's alternate stack and releases it when the thread ends. The stack is disabled
// before it is unmapped, so the kernel is never left with a pointer to freed memory.
struct AltStack {
    void* memory = nullptr;
    ~AltStack() {
        if (memory) {
            stack_t none{};
            none.ss_flags = SS_DISABLE;
            sigaltstack(&none, nullptr);
            munmap(memory, reserveStackSize);
        }
    }
};

// The first usable variable wins, and an empty value counts as unset. The result may name a folder
// that does not exist yet; the caller creates it. An empty result means that no place was found.
std::string crashFolder() {
    const char* logs = std::getenv("KV_STD_LOGFILES");
    if (logs && *logs) {
        return logs;
    }
    // A user data folder of its own takes the crash logs too, in its "Logs" beside the tools'
    // logs (which parameter-set exports leave out), so such a run writes nothing into the home
    // folder.
    const char* user = std::getenv("KV_STD_USERDATA");
    if (user && *user) {
        return std::string(user) + "/Logs";
    }
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') { // the XDG rules ignore a relative path
        return std::string(data) + "/Korvantis/LogFiles";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return std::string(home) + "/.local/share/Korvantis/LogFiles";
    }
    return {};
}

} // namespace

// A call of a pure virtual function: traced, recorded as a write to address 0 at the caller,
// then the process ends by SIGABRT.
extern "C" void __cxa_pure_virtual() {
    DBG_TRACE(DBG::LEVEL_FATAL, "UnhandledException::DbgPureCallHandler",
              "pure virtual function called!...");
    // Without published names writeRecord would return without a trace of the call, so a process
    // that has no handler installed gets a plain line on standard error instead.
    if (currentNames.load()) {
        enterHandler();
        Fault fault;
        fault.code = 0xC0000005;
        // The return address lies in the function that made the virtual call, so the record names
        // that module and not this one.
        fault.address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
        fault.hasAccess = true;
        fault.write = true;
        void* frames[maxFrames];
        const int count = backtrace(frames, maxFrames);
        writeRecord(fault, frames, count, "pure virtual function called");
    } else {
        static const char text[] = "pure virtual function called\n";
        const ssize_t ignored = ::write(2, text, sizeof text - 1);
        (void)ignored;
    }
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

namespace DBG {

bool isExceptionHandlerEnabled() {
    const char* value = std::getenv("DEBUGTRACE_EXCEPTION_HANDLER");
    // Unset, empty or any other value leaves the handler enabled; "off" and "Off" disable it.
    return !(value && strcasecmp(value, "OFF") == 0);
}

// Repeated calls on a thread are harmless, since altStack remembers the mapping. Failures are
// silent: the thread then keeps its normal stack for signals, and an overflow of that stack leaves
// the handler no room to run.
void installSETranslator() {
    thread_local AltStack altStack;
    if (altStack.memory) {
        return;
    }
    stack_t current{};
    // A stack set up by someone else is kept. altStack.memory stays null, so the thread's end does
    // not unmap memory that belongs to others.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
        return; // the thread has one already
    }
    void* memory = mmap(nullptr, reserveStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = reserveStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, reserveStackSize);
        return;
    }
    // Set only after the kernel has accepted the stack, so the destructor acts on a registered
    // mapping only.
    altStack.memory = memory;
}

} // namespace DBG

namespace UnhandledException {

// Only the last extension goes: "/opt/bin/plan.v2.bin" gives "plan.v2". A name such as ".tool" is
// empty after the cut and becomes "UnknownApplication".
std::string applicationName(const std::string& executablePath) {
    std::size_t start = executablePath.find_last_of(":/\\");
    start = start == std::string::npos ? 0 : start + 1;
    std::string name = executablePath.substr(start);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name.empty() ? "UnknownApplication" : name;
}

// Works in two stages: it computes and publishes the log names on each call, then registers the
// handlers once. A failure in the first stage returns before publishing, so names from an earlier
// call stay in use.
void setUnhandledExceptionFilter() {
    std::lock_guard guard(installLock);
    char exe[nameCapacity] = {};
    // readlink adds no terminating zero, so the returned length delimits the path. On failure the
    // path is empty and the fallback name is used.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string app =
        applicationName(n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string());
    const std::string base = crashFolder();
    if (base.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "UnhandledException::setUnhandledExceptionFilter",
                  "no crash folder: neither KV_STD_LOGFILES nor HOME is set!");
        return;
    }
    const std::string folder = base + "/_Exceptions";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for a folder that already exists, so the second test
    // confirms that a directory is really there.
    if (error || !std::filesystem::is_directory(folder, error)) {
        DBG_TRACE(DBG::LEVEL_ERROR, "UnhandledException::setUnhandledExceptionFilter",
                  "failed to create directory '" << DBG::narrow(folder) << "'!");
        return;
    }
    const std::string log = folder + "/" + app + "_exceptions.log";
    const std::string trace = folder + "/" + app + "_backtrace.log";
    if (log.size() >= nameCapacity || trace.size() >= nameCapacity) {
        DBG_TRACE(DBG::LEVEL_ERROR, "UnhandledException::setUnhandledExceptionFilter",
                  "crash folder name too long: '" << DBG::narrow(folder) << "'!");
        return;
    }
    LogNames* current = currentNames.load();
    // Fills the slot that is not in use and only then publishes it. The release store pairs with
    // the acquire load in writeRecord, so a crashing thread that sees the new pointer also sees
    // complete names. The third call writes the first slot again.
    LogNames* next = current == &nameSlots[0] ? &nameSlots[1] : &nameSlots[0];
    std::memcpy(next->exceptionLog, log.c_str(), log.size() + 1);
    std::memcpy(next->backtraceLog, trace.c_str(), trace.size() + 1);
    currentNames.store(next, std::memory_order_release);

    if (installed) {
        return;
    }
    installed = true;
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    gmtOffset = local.tm_gmtoff;
    // The first backtrace loads the unwinder, which must not happen inside a signal handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    // Resolves dladdr once in normal context too, as the handler depends on it.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&setUnhandledExceptionFilter), &info);

    struct sigaction action {};
    action.sa_sigaction = signalHandler;
    // SA_ONSTACK makes the handler use the stack from installSETranslator, without which a stack
    // overflow could not be handled. SA_SIGINFO supplies the siginfo and context that describe
    // reads.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No further signals are blocked, so a different fault during recording reaches signalHandler
    // again and is stopped by its owner test.
    sigemptyset(&action.sa_mask);
    for (int sig : handledSignals) {
        sigaction(sig, &action, nullptr);
    }
    std::set_terminate(terminateHandler);
}

std::string exceptionLogName() {
    const LogNames* names = currentNames.load();
    return names ? names->exceptionLog : "";
}

std::string backtraceLogName() {
    const LogNames* names = currentNames.load();
    return names ? names->backtraceLog : "";
}

// Returns string literals and touches no shared state, so the signal handler can call it. Codes
// without a case, among them 0x40000015 for an abort and 0xE06D7363 for a C++ exception, get the
// default text; the number printed beside it tells them apart.
const char* codeText(std::uint32_t code) {
    switch (code) {
    case 0x40010005:
        return "DBG CONTROL C ";
    case 0x80000002:
        return "DATATYPE MISALIGNMENT";
    case 0x80000003:
        return "BREAKPOINT";
    case 0x80000004:
        return "SINGLE STEP";
    case 0xC0000005:
        return "ACCESS VIOLATION";
    case 0xC0000006:
        return "IN PAGE ERROR";
    case 0xC000001D:
        return "ILLEGAL INSTRUCTION";
    case 0xC0000025:
        return "NONCONTINUABLE EXCEPTION";
    case 0xC0000026:
        return "INVALID DISPOSITION";
    case 0xC000008C:
        return "ARRAY BOUNDS EXCEEDED";
    case 0xC000008D:
        return "FLT DENORMAL OPERAND";
    case 0xC000008E:
        return "FLT DIVIDE BY ZERO";
    case 0xC000008F:
        return "FLT INEXACT RESULT";
    case 0xC0000090:
        return "FLT INVALID OPERATION";
    case 0xC0000091:
        return "FLT OVERFLOW";
    case 0xC0000092:
        return "FLT STACK CHECK";
    case 0xC0000093:
        return "FLT UNDERFLOW";
    case 0xC0000094:
        return "INT DIVIDE BY ZERO";
    case 0xC0000095:
        return "INT OVERFLOW";
    case 0xC0000096:
        return "PRIV INSTRUCTION";
    case 0xC00000FD:
        return "STACK OVERFLOW";
    default:
        return "<unkown exception>";
    }
}

} // namespace UnhandledException
