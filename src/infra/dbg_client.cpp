// Trace client: level tests, record header, line splitting and the hand-over to the loggers.
#include "infra/dbg_client.h"

#include "infra/dbg_crash_handler.h"
#include "infra/dbg_loggers.h"
#include "infra/os_utils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <time.h>
#include <unistd.h>

namespace DBG {

namespace {

// Advanced after each record has been handed to the loggers.
std::atomic<std::uint32_t> recordSequence{0};

struct LevelName {
    std::uint32_t bit;
    const wchar_t* literal;
};

// The order is a priority, as levelLiteral stops at the first bit that matches: a record with
// LEVEL_ERROR and LEVEL_TEST is labelled ERROR. The literals share one width so that message texts
// line up.
constexpr LevelName levelNames[] = {
    {LEVEL_FATAL, L"FATAL   : "},  {LEVEL_ERROR, L"ERROR   : "},   {LEVEL_WARNING, L"WARNING : "},
    {LEVEL_INFO, L"INFO    : "},   {LEVEL_VERBOSE, L"VERBOSE : "}, {LEVEL_DEBUG, L"DEBUG   : "},
    {LEVEL_ENTER, L"ENTER   : "},  {LEVEL_LEAVE, L"LEAVE   : "},   {LEVEL_TEST, L"TEST    : "},
    {LEVEL_ORBREQ, L"ORBREQ  : "}, {LEVEL_SUCCESS, L"SUCCESS : "}, {LEVEL_DBGDEV, L"DBGDEV  : "},
    {LEVEL_SYSTEM, L"SYSTEM  : "},
};

bool isBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

} // namespace

// A level of 0, or one holding just OPTION_THREAD_ID, matches no entry and gets the fallback.
const wchar_t* levelLiteral(std::uint32_t level) {
    for (const LevelName& n : levelNames) {
        if (level & n.bit) {
            return n.literal;
        }
    }
    return L"UNKNOWN : ";
}

KV_LoggerBase::~KV_LoggerBase() = default;

// constinit guarantees initialization before any dynamic initializer runs, so constructors of
// static objects elsewhere can already trace through the client.
constinit DBG_Client2 DBG_Client2::theClient_;

DBG_Client2::~DBG_Client2() {
    close();
}

// Without a component map the test ends before the lock, which keeps the common case cheap. With
// one, the most specific name wins: "A::B::f" is looked up first, then "A::B", then "A".
bool DBG_Client2::isEnabled(std::uint32_t level, const char* functionName) const {
    if (!hasComponentLevels()) {
        return isEnabled(level);
    }
    std::lock_guard lock(mutex_);
    // The map is tested again under the lock, because close may have freed it after the flag was
    // read.
    if (!componentLevels_) {
        return isEnabled(level);
    }
    std::wstring name = toWide(functionName ? functionName : "");
    while (!name.empty()) {
        auto it = componentLevels_->find(name);
        if (it != componentLevels_->end()) {
            // A match replaces the global mask and does not add to it. With a component mask of
            // 0x2, a LEVEL_TEST record (0x100) is off even if the global mask has that bit; SYSTEM
            // still passes.
            return (level & (it->second | LEVEL_SYSTEM)) != 0;
        }
        std::size_t cut = name.rfind(L"::");
        if (cut == std::wstring::npos) {
            break;
        }
        name.resize(cut);
    }
    return isEnabled(level);
}

void DBG_Client2::trace(std::uint32_t level, const char* functionName, const wchar_t* message,
                        const char* file, int line) noexcept {
    if (!message) {
        return;
    }
    try {
        // Held until the last line is written, so the lines of one message stay together and no
        // logger is deleted during a write. The mutex is not recursive: a logger must not trace
        // through this client from its write.
        std::lock_guard lock(mutex_);
        if (!loggers_) {
            return;
        }
        // Builds leading/component::application::function( and leaves out an empty prefix along
        // with its separator. With neither prefix set, this gives for instance
        // "RIRI::DataIn::validate(". Without a function name, the source file's base name takes
        // its place.
        std::string prefix;
        if (!leadingPrefix_.empty()) {
            prefix += leadingPrefix_;
            prefix += '/';
        }
        if (!componentPrefix_.empty()) {
            prefix += componentPrefix_;
            prefix += "::";
        }
        prefix += applicationName_;
        prefix += "::";
        if (functionName && *functionName) {
            prefix += functionName;
        } else {
            prefix += baseFileName(file);
        }
        prefix += '(';

        std::wostringstream header;
        header.imbue(traceLocale());
        // The widths are minimums: the 23 characters of "RIRI::DataIn::validate(" are padded on
        // the left to 45, while a longer prefix is written whole and shifts the rest of the line.
        // Each setw applies to the next insertion alone.
        header << std::setw(45) << toWide(prefix) << std::setw(4) << line << L"), "
               << levelLiteral(level);
        if (levelMask_.load(std::memory_order_relaxed) & OPTION_THREAD_ID) {
            header << L'[' << std::setw(5) << currentThreadId() << L"] ";
        }
        // Header and time are taken once, so all lines of a message carry the same ones and differ
        // in sequence number and text.
        const std::wstring head = header.str();
        const std::uint64_t timestamp = localTimestamp();
        const bool system = (level & LEVEL_SYSTEM) != 0;

        auto emit = [&](std::wstring_view text) {
            std::wstring record;
            record.reserve(head.size() + text.size() + 1);
            record += head;
            record += text;
            record += L'\n';
            // Reading now and advancing after the loop gives every logger the same number for a
            // record; the client's lock keeps other threads out in between. If a write throws, the
            // number is not advanced and the remaining lines of the message are dropped.
            const std::uint32_t sequence = recordSequence.load(std::memory_order_relaxed);
            for (int i = 0; i < MAX_LOGGERS; ++i) {
                if (loggers_[i]) {
                    loggers_[i]->write(sequence, record, timestamp,
                                       system ? KV_LoggerBase::Record::System
                                              : KV_LoggerBase::Record::Ordinary);
                }
            }
            recordSequence.fetch_add(1, std::memory_order_relaxed);
        };

        const std::wstring_view text(message);
        std::size_t pos = 0;
        // The body runs at least once, so an empty message still yields a record, which the ENTER
        // and LEAVE traces rely on. "a\n\nb" gives three records, the middle one without text,
        // whereas a break at the very end adds none.
        do {
            std::size_t end = pos;
            while (end < text.size() && !isBreak(text[end])) {
                ++end;
            }
            emit(text.substr(pos, end - pos));
            if (end == text.size()) {
                break;
            }
            // A carriage return followed by a line feed counts as one break: in "a\r\nb" the
            // position moves from 1 to 3.
            pos = end +
                  ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
        } while (pos < text.size());
    } catch (...) {
        // A record that cannot be formatted or written is lost; tracing never fails its caller.
    }
}

int DBG_Client2::traceNarrow(std::uint32_t level, const char* functionName, const char* message,
                             const char* file, int line) noexcept {
    if (!message) {
        return 0;
    }
    // The conversion allocates and may throw; letting that out of a noexcept function would end
    // the process, so the record is dropped instead.
    try {
        const std::wstring wide = toWide(message);
        trace(level, functionName, wide.c_str(), file, line);
    } catch (...) {
    }
    return 0;
}

void DBG_Client2::init(const char* applicationName, int loggerKind, const char* leadingPrefix,
                       const wchar_t* logPath, const wchar_t* filePrefix) {
    const std::string app = applicationName ? applicationName : "";
    std::wstring path = logPath ? logPath : L"";
    const std::wstring filePre = filePrefix ? filePrefix : L"";
    // Without a log path the application name serves as the path, which matters to the file logger
    // alone.
    if (path.empty()) {
        path = toWide(app);
    }

    // The new logger is made before taking the lock: the file logger's set-up touches the disk.
    std::unique_ptr<KV_LoggerBase> logger;
    switch (loggerKind) {
    case LOGGER_FILE:
        logger = std::make_unique<KV_LoggerFile>(L"File", path, filePre, 20, 0x20000);
        break;
    case LOGGER_WOSTREAM:
        logger = std::make_unique<KV_LoggerWOStream>(L"WOStream", wideErrorStream());
        break;
    case LOGGER_OUTPUTDEBUG:
        logger = std::make_unique<KV_LoggerOutputDebug>(L"OutputDebug");
        break;
    case LOGGER_NAMEDPIPE:
        logger = std::make_unique<KV_LoggerNamedPipe>(L"NamedPipe");
        break;
    // An unknown kind leaves logger null. The application name still changes below, but the
    // present loggers stay.
    default:
        break;
    }

    {
        std::lock_guard lock(mutex_);
        applicationName_ = app;
        // Once set, the leading prefix is not replaced by a later init; setPrefixes can still
        // overwrite it.
        if (leadingPrefix_.empty() && leadingPrefix) {
            leadingPrefix_ = leadingPrefix;
        }
        if (logger) {
            // Loggers added through addLogger go as well, so they have to be added again after an
            // init that creates a logger.
            deleteLoggersLocked();
            loggers_ = std::make_unique<std::unique_ptr<KV_LoggerBase>[]>(MAX_LOGGERS);
            loggers_[0] = std::move(logger);
        }
    }

    if (isExceptionHandlerEnabled()) {
        UnhandledException::setUnhandledExceptionFilter();
        installSETranslator();
    }
}

void DBG_Client2::initA(const char* applicationName, int loggerKind, const char* leadingPrefix) {
    init(applicationName, loggerKind, leadingPrefix, nullptr, nullptr);
}

// The name is converted to UTF-8 and held in a local string, which keeps the pointer valid during
// init.
void DBG_Client2::initW(const wchar_t* applicationName, int loggerKind, const char* leadingPrefix) {
    const std::string app = toNarrow(applicationName ? applicationName : L"");
    init(app.c_str(), loggerKind, leadingPrefix, nullptr, nullptr);
}

std::uint32_t DBG_Client2::setLevel(std::uint32_t mask) {
    std::uint32_t old = levelMask_.load(std::memory_order_relaxed);
    std::uint32_t now;
    // A failed exchange reloads old and the new mask is computed again, so a simultaneous
    // showThreadId is not lost. For example, 0x280F with mask 0x100 gives 0x100, and a following
    // setLevel(0x1) gives 0x101, because LEVEL_TEST lies outside SETLEVEL_BITS.
    do {
        now = (old & ~SETLEVEL_BITS) | mask;
    } while (!levelMask_.compare_exchange_weak(old, now, std::memory_order_relaxed));
    return now;
}

// Changes one bit atomically and leaves the levels alone; trace reads the bit for each message.
void DBG_Client2::showThreadId(bool on) {
    if (on) {
        levelMask_.fetch_or(OPTION_THREAD_ID, std::memory_order_relaxed);
    } else {
        levelMask_.fetch_and(~OPTION_THREAD_ID, std::memory_order_relaxed);
    }
}

void DBG_Client2::setPrefixes(const char* componentPrefix, const char* leadingPrefix) {
    if (!componentPrefix || !*componentPrefix || !leadingPrefix || !*leadingPrefix) {
        return;
    }
    std::lock_guard lock(mutex_);
    componentPrefix_ = componentPrefix;
    leadingPrefix_ = leadingPrefix;
}

// Works before any init by creating the slots itself. The pointer is moved from only once a free
// slot is found, which is why a refused logger remains with the caller.
bool DBG_Client2::addLogger(std::unique_ptr<KV_LoggerBase>& logger) {
    if (!logger) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!loggers_) {
        loggers_ = std::make_unique<std::unique_ptr<KV_LoggerBase>[]>(MAX_LOGGERS);
    }
    for (int i = 0; i < MAX_LOGGERS; ++i) {
        if (!loggers_[i]) {
            loggers_[i] = std::move(logger);
            return true;
        }
    }
    return false;
}

// The caller must hold mutex_; locking here would deadlock init and close, which already own it.
// Resetting slot by slot destroys the loggers in ascending order, and the null array then makes
// trace return early.
void DBG_Client2::deleteLoggersLocked() {
    if (!loggers_) {
        return;
    }
    for (int i = 0; i < MAX_LOGGERS; ++i) {
        loggers_[i].reset();
    }
    loggers_.reset();
}

void DBG_Client2::deleteLoggers() {
    std::lock_guard lock(mutex_);
    deleteLoggersLocked();
}

int DBG_Client2::loggerCount() const {
    std::lock_guard lock(mutex_);
    if (!loggers_) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(loggers_.get(), loggers_.get() + MAX_LOGGERS, [](auto& l) { return !!l; }));
}

void DBG_Client2::setComponentLevel(const std::wstring& component, std::uint32_t mask) {
    std::lock_guard lock(mutex_);
    if (!componentLevels_) {
        componentLevels_ = std::make_unique<ComponentLevels>();
    }
    (*componentLevels_)[component] = mask;
    // Set after the map is filled. A thread that sees the flag sooner still waits for the lock in
    // isEnabled and so finds the finished entry.
    hasComponentLevels_.store(true, std::memory_order_relaxed);
}

// The flag and the empty map remain, so trace statements keep taking the locked test, find no
// match and fall back to the global mask. Only close restores the lock-free path.
void DBG_Client2::clearComponentLevels() {
    std::lock_guard lock(mutex_);
    if (componentLevels_) {
        componentLevels_->clear();
    }
}

// Does everything under a single lock, hence deleteLoggersLocked and not deleteLoggers, which
// would lock again. Names, prefixes and the level mask survive, and a second call finds nothing
// left to free.
void DBG_Client2::close() {
    std::lock_guard lock(mutex_);
    if (componentLevels_) {
        componentLevels_->clear();
    }
    deleteLoggersLocked();
    hasComponentLevels_.store(false, std::memory_order_relaxed);
    componentLevels_.reset();
}

// The scope has tested the level already, and trace does not repeat the test. The empty text
// produces a record made of the header alone.
void TraceScope::traceEnter() const {
    DBG_Client2::instance().trace(LEVEL_ENTER, functionName_, L"", file_, line_);
}

void TraceScope::traceLeave() const {
    DBG_Client2::instance().trace(LEVEL_LEAVE, functionName_, L"", file_, line_);
}

// Trace text is UTF-8 wherever it leaves the process (files, pipes, streams); the process locale
// never decides how a name is spelt.
std::wstring toWide(std::string_view text) {
    return OSUtils::fromUtf8(std::string(text));
}

std::string toNarrow(std::wstring_view text) {
    return OSUtils::toUtf8(std::wstring(text));
}

std::wostream& writeNarrow(std::wostream& out, const char* text) {
    if (text) {
        out << toWide(text);
    }
    return out;
}

std::ostream& writeWide(std::ostream& out, const wchar_t* text) {
    if (text) {
        out << toNarrow(text);
    }
    return out;
}

std::wostream& operator<<(std::wostream& out, NarrowText text) {
    return out << toWide(text.text);
}

const std::locale& traceLocale() {
    // Built once, on the first call; a later change of the global locale has no effect on trace
    // text.
    static const std::locale locale(std::locale(), std::locale::classic(), std::locale::numeric);
    return locale;
}

std::uint64_t localTimestamp() {
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t epochOffset = 11644473600;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // Adding the zone offset turns UTC into local time: at Unix second 0 in a zone one hour ahead,
    // the result is (0 + 3600 + 11644473600) * 1000 = 11644477200000. Local time repeats when
    // clocks are set back, so the sequence number is the better guide to order.
    const std::int64_t localSeconds =
        static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff + epochOffset;
    return static_cast<std::uint64_t>(localSeconds) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

// Each separator moves the start behind it, so "src/infra/os_utils.cpp" gives "os_utils.cpp" and a
// path ending in a separator gives an empty name.
std::string baseFileName(const char* path) {
    if (!path) {
        return {};
    }
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            base = p + 1;
        }
    }
    return base;
}

std::string computerName() {
    static std::mutex lock;
    static std::string cached;
    std::lock_guard guard(lock);
    // Only a successful read is cached; after a failure the next call tries again. The function
    // has its own lock and does not touch the client's, so it can be called while trace holds that
    // one.
    if (cached.empty()) {
        char host[256] = {};
        // Passing one byte less than the zeroed buffer holds keeps a terminator even if the name
        // is cut off.
        if (gethostname(host, sizeof host - 1) == 0) {
            std::string name(host);
            name = name.substr(0, name.find('.'));
            // For example, "render-node-0123.local" loses its domain, is cut from 16 to 15
            // characters and ends up as "RENDER-NODE-012".
            if (name.size() > 15) {
                name.resize(15);
            }
            for (char& c : name) {
                // toupper is undefined for negative values other than EOF, so the character goes
                // through unsigned char first.
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            cached = name;
        }
    }
    return cached;
}

std::uint32_t currentThreadId() {
    return static_cast<std::uint32_t>(gettid());
}

} // namespace DBG
