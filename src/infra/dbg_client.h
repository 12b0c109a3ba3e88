// The process-wide trace client: level tests, record formatting, trace scopes and the macros
// every traced function uses.
//
//   void OSPath::append(const std::wstring& part) {
//       DBG_TRACE_SCOPE("OSPath::append");
//       DBG_TRACE(DBG::LEVEL_VERBOSE, "OSPath::append", "joining '" << part << "'");
//   }
//
// A disabled level costs one mask test: DBG_TRACE builds its message only when the level is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace DBG {

// Level bits; the same values select what is enabled and name what a record is.
inline constexpr std::uint32_t LEVEL_FATAL = 0x1;
inline constexpr std::uint32_t LEVEL_ERROR = 0x2;
inline constexpr std::uint32_t LEVEL_WARNING = 0x4;
inline constexpr std::uint32_t LEVEL_INFO = 0x8;
inline constexpr std::uint32_t LEVEL_VERBOSE = 0x10;
inline constexpr std::uint32_t LEVEL_DEBUG = 0x20;
inline constexpr std::uint32_t LEVEL_ENTER = 0x40;
inline constexpr std::uint32_t LEVEL_LEAVE = 0x80;
inline constexpr std::uint32_t LEVEL_TEST = 0x100;
inline constexpr std::uint32_t LEVEL_ORBREQ = 0x200;
inline constexpr std::uint32_t OPTION_THREAD_ID = 0x400; // not a level: records carry the thread id
inline constexpr std::uint32_t LEVEL_SUCCESS = 0x800;
inline constexpr std::uint32_t LEVEL_DBGDEV = 0x1000;
inline constexpr std::uint32_t LEVEL_SYSTEM = 0x2000; // enabled in every level test
inline constexpr std::uint32_t DEFAULT_LEVEL_MASK = 0x280F;
// The bits setLevel replaces; the others can be switched on by it but never off.
inline constexpr std::uint32_t SETLEVEL_BITS = 0x383F;

// Logger kinds accepted by DBG_Client2::init.
inline constexpr int LOGGER_FILE = 0;
inline constexpr int LOGGER_WOSTREAM = 1;
inline constexpr int LOGGER_OUTPUTDEBUG = 2;
inline constexpr int LOGGER_NAMEDPIPE = 3;

// The ten-character literal of a record's level ("INFO    : "); "UNKNOWN : " when no level bit.
const wchar_t* levelLiteral(std::uint32_t level);

// One sink of trace records. A record already holds the header and ends with a line feed.
class KV_LoggerBase {
public:
    explicit KV_LoggerBase(std::wstring kindName) : kindName_(std::move(kindName)) {}
    virtual ~KV_LoggerBase();
    KV_LoggerBase(const KV_LoggerBase&) = delete;
    KV_LoggerBase& operator=(const KV_LoggerBase&) = delete;

    // True when the sink is usable.
    virtual bool open() { return true; }
    virtual void close() = 0;
    // timestamp: milliseconds since 1601-01-01 00:00 local time; a record of level SYSTEM or
    // another.
    enum class Record : bool { Ordinary, System };
    virtual void write(std::uint32_t sequence, const std::wstring& record, std::uint64_t timestamp,
                       Record kind) = 0;

    const std::wstring& kindName() const { return kindName_; }

private:
    std::wstring kindName_;
};

// Per-component level masks, keyed by component or function name.
using ComponentLevels = std::map<std::wstring, std::uint32_t>;

// The single trace client of the process (DBG::DBG_Client2::instance()).
//
// Level tests read one atomic mask. Everything that replaces shared state (init, loggers,
// prefixes, component levels) takes the client's lock, which trace() also holds while it hands
// records to the loggers, so reconfiguring while other threads trace is safe.
class DBG_Client2 {
public:
    static constexpr int MAX_LOGGERS = 10;

    constexpr DBG_Client2() = default;
    virtual ~DBG_Client2();
    DBG_Client2(const DBG_Client2&) = delete;
    DBG_Client2& operator=(const DBG_Client2&) = delete;

    static DBG_Client2& instance() { return theClient_; }

    // True when level & (mask | SYSTEM) is non-zero.
    bool isEnabled(std::uint32_t level) const {
        return (level & (levelMask_.load(std::memory_order_relaxed) | LEVEL_SYSTEM)) != 0;
    }
    // Per-component test: the name and its "::"-cut parents are looked up in the component map;
    // without a map or a match, the global mask decides.
    bool isEnabled(std::uint32_t level, const char* functionName) const;
    // True when a component map exists (trace statements then use the two-argument test).
    bool hasComponentLevels() const { return hasComponentLevels_.load(std::memory_order_relaxed); }
    // The test a trace statement makes.
    bool isEnabledFor(std::uint32_t level, const char* functionName) const {
        return hasComponentLevels() ? isEnabled(level, functionName) : isEnabled(level);
    }

    // Formats the message (one record per line) and hands the records to the loggers. Does not
    // test the level; never throws.
    void trace(std::uint32_t level, const char* functionName, const wchar_t* message,
               const char* file, int line) noexcept;
    int traceNarrow(std::uint32_t level, const char* functionName, const char* message,
                    const char* file, int line) noexcept;

    // Sets the application name, keeps the first non-empty leading prefix, replaces the sink by
    // a logger of the given kind (LOGGER_*; any other kind keeps the current loggers) and
    // installs the crash handler unless the environment disables it. Null strings count as empty.
    void init(const char* applicationName, int loggerKind, const char* leadingPrefix,
              const wchar_t* logPath, const wchar_t* filePrefix);
    void initA(const char* applicationName, int loggerKind, const char* leadingPrefix);
    void initW(const wchar_t* applicationName, int loggerKind, const char* leadingPrefix);

    // Clears SETLEVEL_BITS, ORs the mask in; returns the new mask.
    std::uint32_t setLevel(std::uint32_t mask);
    std::uint32_t getLevel() const { return levelMask_.load(std::memory_order_relaxed); }
    // Replaces the whole mask, option bits included (for modules that steer the client through
    // KV_getDebugObject, and tests).
    void setLevelMask(std::uint32_t mask) { levelMask_.store(mask, std::memory_order_relaxed); }
    void showThreadId(bool on);
    // Changes both prefixes only when both are non-empty.
    void setPrefixes(const char* componentPrefix, const char* leadingPrefix);

    // Stores the logger in the first free slot and takes it (the pointer is moved from); when all
    // slots are taken, returns false and the logger stays with the caller.
    bool addLogger(std::unique_ptr<KV_LoggerBase>& logger);
    // Deletes every logger (each closes its sink).
    void deleteLoggers();
    int loggerCount() const;

    // Component levels: created on the first set; names match exactly, then by "::"-cut parents.
    void setComponentLevel(const std::wstring& component, std::uint32_t mask);
    void clearComponentLevels();
    // The map, or null. Read it only while nobody changes it.
    const ComponentLevels* getComponentLevels() const { return componentLevels_.get(); }

    // clearComponentLevels, deleteLoggers, and the map freed; nothing is written until init.
    void close();

    // References to the fields, for the debug object; read them only while nobody reconfigures.
    const std::string& componentPrefix() const { return componentPrefix_; }
    const std::string& applicationName() const { return applicationName_; }
    const std::string& leadingPrefix() const { return leadingPrefix_; }

private:
    void deleteLoggersLocked();

    static DBG_Client2 theClient_;

    mutable std::mutex mutex_;
    std::atomic<std::uint32_t> levelMask_{DEFAULT_LEVEL_MASK};
    std::atomic<bool> hasComponentLevels_{false};
    std::string componentPrefix_;
    std::string applicationName_;
    std::string leadingPrefix_;
    std::unique_ptr<ComponentLevels> componentLevels_;
    std::unique_ptr<std::unique_ptr<KV_LoggerBase>[]> loggers_;
};

// A traced function's ENTER and LEAVE records; tests only the global mask.
class TraceScope {
public:
    // functionName and file must have static storage duration (literals, __FILE__).
    TraceScope(const char* functionName, const char* file, int line)
        : line_(line), file_(file), functionName_(functionName) {
        if (DBG_Client2::instance().getLevel() & LEVEL_ENTER) {
            traceEnter();
        }
    }
    ~TraceScope() {
        if (DBG_Client2::instance().getLevel() & LEVEL_LEAVE) {
            traceLeave();
        }
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

    const char* functionName() const { return functionName_; }

private:
    void traceEnter() const;
    void traceLeave() const;

    int line_;
    const char* file_;
    const char* functionName_;
};

// Narrow/wide conversion of trace text: narrow text is UTF-8 whatever the process locale is;
// an invalid byte becomes the wide character of the same value.
std::wstring toWide(std::string_view text);
std::string toNarrow(std::wstring_view text);

// Inserts a narrow string into a wide stream through toWide; null inserts nothing.
std::wostream& writeNarrow(std::wostream& out, const char* text);
// Inserts a wide string into a narrow stream through toNarrow; null inserts nothing.
std::ostream& writeWide(std::ostream& out, const wchar_t* text);

// Stream helper for trace statements: `<< DBG::narrow(name)` widens a narrow string.
struct NarrowText {
    std::string_view text;
};
inline NarrowText narrow(std::string_view text) {
    return {text};
}
std::wostream& operator<<(std::wostream& out, NarrowText text);

// The global locale of first use with the classic numeric category: numbers are never grouped.
const std::locale& traceLocale();
// Local wall-clock time as milliseconds since 1601-01-01 00:00.
std::uint64_t localTimestamp();
// The part of a path after its last "/", "\" or ":"; empty for null.
std::string baseFileName(const char* path);
// The host name as a NetBIOS-style name (first label, at most 15 characters, upper case);
// empty while it cannot be read.
std::string computerName();
// The calling thread's kernel thread id.
std::uint32_t currentThreadId();

} // namespace DBG

#define DBG_CONCAT_INNER_(a, b) a##b
#define DBG_CONCAT_(a, b) DBG_CONCAT_INNER_(a, b)

// Opens a trace scope (ENTER now, LEAVE at the end of the block) under a qualified name.
#define DBG_TRACE_SCOPE(functionName)                                                              \
    ::DBG::TraceScope DBG_CONCAT_(dbgTraceScope_, __LINE__)(functionName, __FILE__, __LINE__)

// True when a trace statement at this level from this function would be written.
#define DBG_IS_ENABLED(level, functionName)                                                        \
    (::DBG::DBG_Client2::instance().isEnabledFor((level), (functionName)))

// Levelled trace statement; streamExpr is a wide-stream insertion chain, composed only when the
// level is enabled: DBG_TRACE(DBG::LEVEL_ERROR, "X::f", "failed: " << code).
#define DBG_TRACE(level, functionName, streamExpr)                                                 \
    do {                                                                                           \
        if (DBG_IS_ENABLED(level, functionName)) {                                                 \
            std::wostringstream dbgTraceText_;                                                     \
            dbgTraceText_.imbue(::DBG::traceLocale());                                             \
            dbgTraceText_ << streamExpr;                                                           \
            ::DBG::DBG_Client2::instance().trace((level), (functionName),                          \
                                                 dbgTraceText_.str().c_str(), __FILE__, __LINE__); \
        }                                                                                          \
    } while (0)
