// mdserver: the master-data server. Listens on 127.0.0.1 unless told otherwise, keeps its data
// in masterdata.sqlite in the data folder (both its owner's only), prints "listening on PORT"
// once it serves and runs until it is signalled or an administrator shuts it down; SIGTERM and
// SIGINT end it within a second, also in the middle of requests. Its options are kOptions
// below: what it takes, what `mdserver --help` prints and what its man page (`mdserver --man`,
// made by the build) says.
#include "md_log.h"
#include "md_server.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// An empty part between two separators is kept, but nothing is added after a trailing one: "a::b"
// gives "a", "" and "b", while "a:" gives only "a". An empty string gives no parts at all, so
// check the count before indexing the result.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        out.push_back(part);
    return out;
}

// Whether the address is this machine's own loopback (127.0.0.0/8, ::1, localhost), the only
// one on which passwords in plain HTTP stay on the machine.
bool isLoopback(const std::string& address) {
    in_addr v4{};
    in6_addr v6{};
    if (address == "localhost")
        return true;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The data folder is its owner's only, as the store in it: one made here, and one found open to
// others, which loses the group's and others' bits (what is said, empty when nothing changed).
std::string keepDataFolderPrivate(const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    if (!fs::exists(data)) {
        fs::create_directories(data);
        // create_directories leaves the mode to the umask, so the folder's own mode is replaced by
        // 0700 here. Parent folders made on the way keep what the umask gave them.
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
        return {};
    }
    // Only the group's and others' bits are looked at: 0755 leaves 0055 and the folder is
    // narrowed, 0700 leaves nothing and the function returns in silence.
    const fs::perms open =
        fs::status(data).permissions() & (fs::perms::group_all | fs::perms::others_all);
    if (open == fs::perms::none)
        return {};
    // With an error code a change that the system refuses, say on a folder of another owner,
    // becomes part of the returned message instead of an exception; main reports it and goes on.
    std::error_code ec;
    fs::permissions(data, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove,
                    ec);
    char mode[8];
    // The mode is read again after the change, so the message tells what the folder has now: a
    // folder found at 0755 is reported as 0700.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(fs::status(data).permissions()));
    return ec ? "the data folder " + data.string() +
                    " is open to others and cannot be narrowed: " + ec.message()
              : "the data folder " + data.string() + " was open to others: now " + mode +
                    ", its owner's only";
}

// The first usable variable decides. An empty KV_STD_USERDATA counts as unset, and so does an
// XDG_DATA_HOME that does not start with a slash. Without HOME the path starts at ".", so it then
// depends on the folder the server was started in.
std::filesystem::path defaultDataFolder() {
    if (const char* u = std::getenv("KV_STD_USERDATA"); u && *u)
        return std::filesystem::path(u) / "mdserver";
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') // relative: ignored
        return std::filesystem::path(x) / "Folioprep" / "mdserver";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "Folioprep" / "mdserver";
}

// What the command line sets.
struct Settings {
    MDServerOptions options;
    std::filesystem::path data = defaultDataFolder();
    // Empty means not given: main then loads no users file and leaves the store's users as they
    // are, and the log goes to standard error.
    std::string users, log;
    // 0 means not given, so the store keeps the factor it has. The range that --password-work
    // checks starts above 0, which keeps this value free.
    int passwordWork = 0;
};

// What an option did: went on, refused its value (why), or asked for an answer and the end.
enum class Took { kOn, kRefused, kHelp, kMan, kVersion };

// One option: its spelling, the value it takes ("" none, "[...]" optional), what the help says,
// and what it does with its value (throwing std::exception on a value that does not read). The
// parser, the help and the man page read this one table, so no option is taken unsaid.
struct Option {
    const char* name;
    // Its first character steers the parser in main: "[" takes the next argument only if that is
    // no option, any other character demands a value, and an empty string takes none.
    const char* value;
    const char* text;
    // A plain function pointer, so the lambdas in the table capture nothing and work through s
    // alone. main passes an empty why for each option; a function that returns kRefused must fill
    // it, since it is the whole message the user gets.
    Took (*take)(Settings& s, const std::string& value, std::string& why);
};

// The value's parts between ":"; why says the form when their count is not low to high.
std::vector<std::string> parts(const std::string& value, size_t low, size_t high,
                               const char* form, std::string& why) {
    // The list is returned even when its count is wrong, so a caller must look at why before it
    // indexes. For 2 to 3 parts "250" gives one part and sets why, while "250:8000" gives two and
    // leaves it empty.
    std::vector<std::string> v = split(value, ':');
    if (v.size() < low || v.size() > high)
        why = form;
    return v;
}

// The order here is the order in the help and on the man page. Texts carry no final period,
// because the man page adds one. A number that std::stoi and its kin cannot read or hold throws,
// and main turns that into "bad value for" the option.
const Option kOptions[] = {
    {"--port", "N",
     "listen on port N (default 6321); 0 takes a free port, which the line printed names",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.port = std::stoi(v);
         return Took::kOn;
     }},
    {"--bind", "ADDR",
     "listen on the address ADDR (default 127.0.0.1); the server speaks plain HTTP, so on an "
     "address that is not this machine's loopback it warns that passwords travel in clear",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.bindAddress = v;
         return Took::kOn;
     }},
    {"--data", "DIR",
     "keep the data, masterdata.sqlite, in DIR (default $KV_STD_USERDATA/mdserver, else "
     "$XDG_DATA_HOME/Folioprep/mdserver, else ~/.local/share/Folioprep/mdserver), its owner's "
     "only: a folder open to others is narrowed to its owner",
     [](Settings& s, const std::string& v, std::string&) {
         s.data = v;
         return Took::kOn;
     }},
    {"--users", "FILE",
     "the roll of users: a file only its owner may read, of lines \"name:password\", or "
     "\"admin name:password\" for an administrator (\"#\" starts a comment). Users it no longer "
     "names are removed; a password changed on the server holds until the file gives a new one. "
     "There are no built-in users: without a users file nobody logs on",
     [](Settings& s, const std::string& v, std::string&) {
         s.users = v;
         return Took::kOn;
     }},
    {"--log", "FILE", "append the log to FILE (default: standard error)",
     [](Settings& s, const std::string& v, std::string&) {
         s.log = v;
         return Took::kOn;
     }},
    {"--workers", "N", "serve requests with N threads (default 16)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.front.workers = std::stoi(v);
         return Took::kOn;
     }},
    {"--connections", "N", "hold at most N connections (default 4096)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.front.maxConnections = std::stoul(v);
         return Took::kOn;
     }},
    {"--peer-connections", "N", "hold at most N connections of one peer address (default 1024)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.front.maxPerPeer = std::stoul(v);
         return Took::kOn;
     }},
    {"--head-timeout", "MS",
     "close a connection whose request head has not come whole MS milliseconds after its first "
     "byte (default 10000)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.front.headTimeoutMs = std::stoi(v);
         return Took::kOn;
     }},
    {"--logon-delay", "MS:MAXMS[:GRACE]",
     "how failed logons slow down: the first delay, the longest, and the failures a peer "
     "address may have in a row before it waits as well (default 250:8000:4)",
     [](Settings& s, const std::string& value, std::string& why) {
         const auto v = parts(value, 2, 3, "--logon-delay wants MS:MAXMS[:GRACE]", why);
         if (!why.empty())
             return Took::kRefused;
         s.options.logonDelay = std::chrono::milliseconds(std::stoi(v[0]));
         s.options.logonDelayMax = std::chrono::milliseconds(std::stoi(v[1]));
         // Without a third part the grace keeps its default, so "250:8000" changes the two delays
         // only.
         if (v.size() == 3)
             s.options.logonPeerGrace = std::stoi(v[2]);
         return Took::kOn;
     }},
    {"--session-idle", "S", "end a session unused for S seconds (default 28800)",
     [](Settings& s, const std::string& v, std::string& why) {
         // The value is stored before it is checked; that does no harm, as a refusal ends the
         // program before the server is made.
         s.options.sessionIdle = std::chrono::seconds(std::stol(v));
         if (s.options.sessionIdle.count() < 1)
             why = "--session-idle wants seconds, at least 1";
         return why.empty() ? Took::kOn : Took::kRefused;
     }},
    {"--user-sessions", "N",
     "hold at most N sessions of one user (default 256); a logon past it ends the user's least "
     "recently used session",
     [](Settings& s, const std::string& v, std::string& why) {
         // The sign is tested with stol first because stoul takes "-1" without complaint and wraps
         // it round to a huge number, which would pass as a limit.
         if (std::stol(v) < 1)
             why = "--user-sessions wants at least 1";
         else
             s.options.maxSessionsPerUser = std::stoul(v);
         return why.empty() ? Took::kOn : Took::kRefused;
     }},
    {"--password-work", "N",
     "the work factor of the password keys, 2^N (10 to 20; the store keeps it, 15 for a new "
     "store); keys are made anew to it at their next logon",
     [](Settings& s, const std::string& v, std::string& why) {
         s.passwordWork = std::stoi(v);
         if (s.passwordWork < MDStore::kMinPasswordWork ||
             s.passwordWork > MDStore::kMaxPasswordWork)
             why = "--password-work wants " + std::to_string(MDStore::kMinPasswordWork) + " to " +
                   std::to_string(MDStore::kMaxPasswordWork);
         return why.empty() ? Took::kOn : Took::kRefused;
     }},
    {"--max-ids", "N", "the IDs one getByIDList may name (default 10000)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.maxIDsPerRequest = std::stoul(v);
         return Took::kOn;
     }},
    // Alone it answers as every program does; with a value it keeps its older meaning.
    {"--version", "[MAJOR.MINOR]",
     "with MAJOR.MINOR: the interface version the server reports (default 1.3); alone: print "
     "the program's version and exit",
     [](Settings& s, const std::string& value, std::string& why) {
         // main hands over an empty value when --version is the last argument or another option
         // follows it; that is the request to print the program's version.
         if (value.empty())
             return Took::kVersion;
         const auto v = split(value, '.');
         // "1.3" splits into two parts, which become major 1 and minor 3; "1" and "1.3.0" are
         // refused for their count.
         if (v.size() != 2) {
             why = "--version wants MAJOR.MINOR";
             return Took::kRefused;
         }
         s.options.versionMajor = std::stoi(v[0]);
         s.options.versionMinor = std::stoi(v[1]);
         return Took::kOn;
     }},
    {"--impl-namespace", "URI",
     "the namespace of the server's own types (default urn:folioprep:masterdata)",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.implNamespace = v;
         return Took::kOn;
     }},
    {"--omit-type", "TYPE",
     "for tests: leave the data type TYPE out of the \"Meta\" items; may be given again",
     [](Settings& s, const std::string& v, std::string&) {
         s.options.omitTypes.insert(v);
         return Took::kOn;
     }},
    {"--fault", "OP:CALL:NUMBER",
     "for tests: answer call CALL of the operation OP (counted from 1; 0 every call) with the "
     "server error NUMBER (0: a fault without detail); may be given again",
     [](Settings& s, const std::string& value, std::string& why) {
         const auto v = parts(value, 3, 3, "--fault wants OP:CALL:NUMBER", why);
         if (!why.empty())
             return Took::kRefused;
         // Keyed by operation, then by call number, so repeated options add up, and a second one
         // for the same operation and call replaces the number of the first.
         s.options.faults[v[0]][std::stoi(v[1])] = std::stoi(v[2]);
         return Took::kOn;
     }},
    {"--drop", "OP:CALL",
     "for tests: drop the connection after call CALL of OP unanswered; may be given again",
     [](Settings& s, const std::string& value, std::string& why) {
         const auto v = parts(value, 2, 2, "--drop wants OP:CALL", why);
         if (!why.empty())
             return Took::kRefused;
         s.options.drops[v[0]].insert(std::stoi(v[1]));
         return Took::kOn;
     }},
    {"--slow", "OP:MS", "for tests: wait MS milliseconds before answering OP; may be given again",
     [](Settings& s, const std::string& value, std::string& why) {
         const auto v = parts(value, 2, 2, "--slow wants OP:MS", why);
         if (!why.empty())
             return Took::kRefused;
         s.options.slowMs[v[0]] = std::stoi(v[1]);
         return Took::kOn;
     }},
    {"-h, --help", "", "show this help and exit",
     [](Settings&, const std::string&, std::string&) { return Took::kHelp; }},
    {"--man", "", "print the man page and exit",
     [](Settings&, const std::string&, std::string&) { return Took::kMan; }},
};

// The exit codes, for the help and the man page alike.
constexpr std::pair<int, const char*> kExitCodes[] = {
    {0, "stopped on a signal or by an administrator; or the help, man page or version printed"},
    {1, "the store, the users file or the port could not be used"},
    {2, "an unknown option or a value an option does not take"},
};

// The left column of the help and the heading on the man page: "--port" with "N" gives "--port N",
// while "--man", which takes no value, stays as it is.
std::string optionLine(const Option& o) {
    return *o.value ? std::string(o.name) + " " + o.value : std::string(o.name);
}

// The option an argument names ("-h, --help" is two spellings of one), or null.
const Option* findOption(const std::string& argument) {
    // The name "-h, --help" splits into "-h" and " --help", hence the trimming of the leading
    // space. The match is on the whole argument, so "--port=80" names no option; a value has to be
    // an argument of its own.
    for (const Option& o : kOptions)
        for (std::string spelling : split(o.name, ',')) {
            spelling.erase(0, spelling.find_first_not_of(' '));
            if (spelling == argument)
                return &o;
        }
    return nullptr;
}

void printUsage(std::ostream& out) {
    out << "usage: mdserver [options]\n\nRuns the master-data server until it is signalled "
           "(SIGTERM, SIGINT) or an\nadministrator shuts it down; prints \"listening on PORT\" "
           "once it serves.\n\noptions:\n";
    constexpr size_t kColumn = 34, kWidth = 79;
    auto entry = [&](std::string line, const std::string& text) {
        // Texts start at column 34. "  --port N" is 10 characters long and gets 24 spaces; a
        // heading of 34 or more would stand on a line of its own with its text beginning on the
        // next.
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ')
                                      : "\n" + std::string(kColumn, ' ');
        size_t used = kColumn;
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            // A line holds at most 79 characters, counting the space before the word: at 75 used,
            // a word of 3 still fits and one of 4 wraps. The first word of a line is placed
            // whatever its length, so an overlong word does not leave an empty line before it.
            if (used > kColumn && used + 1 + word.size() > kWidth) {
                line += "\n" + std::string(kColumn, ' ');
                used = kColumn;
            }
            line += (used > kColumn ? " " : "") + word;
            // Must follow the line above, which needs the old count to tell whether the word is
            // the first one and goes without a space.
            used += (used > kColumn ? 1 : 0) + word.size();
        }
        out << line << "\n";
    };
    for (const Option& o : kOptions)
        entry("  " + optionLine(o), o.text);
    out << "\nexit codes:\n";
    for (const auto& [code, text] : kExitCodes)
        entry("  " + std::to_string(code), text);
}

std::string manText(const std::string& text) {
    std::string out;
    // In roff a bare "-" may be set as a typographic hyphen, which breaks searching for an option
    // or copying it, and a backslash starts an escape. So "--port" goes out as "\-\-port" and a
    // backslash as "\e".
    for (char c : text)
        out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    return out;
}

void printManPage(std::ostream& out) {
    // FP_VERSION is joined to the literals around it by the preprocessor, so it must be defined as
    // a string literal.
    out << ".TH MDSERVER 1 \"\" \"Folioprep " FP_VERSION "\" \"User Commands\"\n"
           ".SH NAME\nmdserver \\- the master-data server of Folioprep\n"
           ".SH SYNOPSIS\n.B mdserver\n[options]\n"
           ".SH DESCRIPTION\nRuns the master-data SOAP server over its SQLite store until it is "
           "signalled (SIGTERM, SIGINT: it ends within a second, also in the middle of "
           "requests) or an administrator shuts it down. It prints \"listening on PORT\" once it "
           "serves.\n.SH OPTIONS\n";
    for (const Option& o : kOptions)
        out << ".TP\n.B " << manText(optionLine(o)) << "\n" << manText(o.text) << ".\n";
    out << ".SH EXIT STATUS\n";
    for (const auto& [code, text] : kExitCodes)
        out << ".TP\n.B " << code << "\n" << manText(text) << ".\n";
    out << ".SH SEE ALSO\n.BR fphost (1)\n";
}

// Returns the exit code instead of exiting, so that main can return it directly. It is the 2 of
// kExitCodes and is used before the log, the data folder or the port is touched.
int usage(const std::string& why) {
    std::cerr << "mdserver: " << why << " (mdserver --help lists the options)\n";
    return 2;
}

// The users file's entries; throws std::runtime_error naming the line of a malformed one.
std::vector<MDUser> readUsers(const std::string& path) {
    struct stat st {};
    // The mask 077 covers the group's and others' bits: a file of mode 0600 passes, one of 0640
    // leaves 040 and is refused. A file that cannot be examined gets the same message.
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
        throw std::runtime_error("the users file must exist and be readable by its owner only");
    std::ifstream in(path);
    std::vector<MDUser> users;
    std::string line;
    // The count includes blank lines and comments, so the number in an error is the one an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // A file with CRLF line ends would otherwise leave a carriage return at the end of each
        // password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        MDUser u;
        std::string rest = line.substr(first);
        // A role counts only with a space after it, so "admin:secret" is a user named admin
        // without the administrator's right, while "admin ann:secret" makes ann an administrator.
        // The word "user" is taken too and says outright that the entry is an ordinary one.
        for (const char* role : {"admin", "user"}) {
            const std::string word = std::string(role) + " ";
            if (rest.compare(0, word.size(), word) == 0) {
                u.admin = std::string(role) == "admin";
                rest = rest.substr(rest.find_first_not_of(" \t", word.size()));
                break;
            }
        }
        // The first colon ends the name, so a password may hold colons and blanks: "ann:a:b c"
        // gives the password "a:b c". A missing or empty name and a blank before the colon are
        // refused; with no blank at all the search returns npos, which is not below colon.
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos || colon == 0 ||
            rest.find_first_of(" \t") < colon)
            throw std::runtime_error("users file line " + std::to_string(number) +
                                     ": not [admin] name:password");
        u.name = rest.substr(0, colon);
        u.password = rest.substr(colon + 1);
        users.push_back(u);
    }
    return users;
}

// Idle connections each hold a descriptor: take what the system allows.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        // The soft limit may go up to the hard one without privileges. With a soft limit of 1024,
        // a hard one of 4096 gives 4096 and one of 1048576 gives 65536. A failure is ignored and
        // leaves the limit as it was.
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

} // namespace

// Arguments are read first, and a wrong one ends the program before anything is opened. Then come
// the signal mask, the log, the data folder, the store with its users and the server, in that
// order, since each step relies on those before it.
int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Option* option = findOption(a);
        if (!option)
            return usage("unknown argument " + a);
        std::string value, why;
        if (*option->value == '[') {
            // An optional value: the next argument, when it is no option.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                value = argv[++i];
        } else if (*option->value) {
            if (i + 1 >= argc)
                return usage(a + " wants " + option->value);
            // A required value is taken as it stands, also when it starts with "-".
            value = argv[++i];
        }
        Took took = Took::kRefused;
        try {
            took = option->take(settings, value, why);
        } catch (const std::exception&) {
            return usage("bad value for " + a);
        }
        switch (took) {
        case Took::kOn:
            break;
        case Took::kRefused:
            return usage(why);
        case Took::kHelp:
            // Help, man page and version answer at once, so arguments after them are not looked
            // at, while a wrong one before them has already ended the program.
            printUsage(std::cout);
            return 0;
        case Took::kMan:
            printManPage(std::cout);
            return 0;
        case Took::kVersion:
            std::cout << "mdserver " FP_VERSION "\n";
            return 0;
        }
    }
    MDServerOptions& options = settings.options;
    const std::filesystem::path& data = settings.data;
    const std::string& users = settings.users;
    const std::string& log = settings.log;
    const int passwordWork = settings.passwordWork;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before the server starts its threads, because a new thread inherits the mask. Were
    // the signals open in some thread, their default action would kill the process there instead
    // of leaving them pending for sigtimedwait below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    raiseDescriptorLimit();
    try {
        // Opened first, so that the messages of the steps below reach the chosen file.
        mdLogOpen(log);
        if (const std::string said = keepDataFolderPrivate(data); !said.empty()) {
            std::cerr << "mdserver: " << said << "\n";
            mdLog(said);
        }
        if (!isLoopback(options.bindAddress)) {
            const std::string said = "listening on " + options.bindAddress +
                                     ", not this machine's loopback: the server speaks plain "
                                     "HTTP, so passwords travel in clear over the network";
            std::cerr << "mdserver: warning: " << said << "\n";
            mdLog("warning: " + said);
        }
        MDStore store((data / "masterdata.sqlite").string());
        if (passwordWork != 0)
            store.setPasswordWork(passwordWork);
        // The whole file is parsed before loadUsers is called, so a malformed line ends the start
        // with the store's users unchanged.
        if (!users.empty())
            store.loadUsers(readUsers(users));
        // Declared after the store, so on a normal return it is destroyed before it.
        MDServer server(options, store);
        server.start();
        // Printed after start, when the port is known even if 0 was asked for. std::endl flushes,
        // without which a program reading this line through a pipe could wait for it in vain.
        std::cout << "listening on " << server.port() << std::endl;
        mdLog("listening on " + options.bindAddress + ":" + std::to_string(server.port()));
        for (;;) {
            // Each wait lasts at most 100 ms. A signal ends it at once; a timeout returns -1 and
            // lets the loop ask whether an administrator wants the server down.
            timespec wait{0, 100 * 1000 * 1000};
            if (sigtimedwait(&signals, nullptr, &wait) > 0) {
                mdLog("stopping on a signal");
                break;
            }
            if (server.shutdownRequested())
                break;
        }
        // Requests in hand get a third of a second and the stop no more than a fifth more, so
        // the process is gone within the second even on a busy machine, whose threads take
        // their time to end; the store's transactions keep it whole when a request is cut short.
        auto stopped = std::make_shared<std::promise<bool>>();
        std::future<bool> done = stopped->get_future();
        std::thread([stopped, &server] {
            stopped->set_value(server.stop(std::chrono::milliseconds(300)));
        }).detach();
        // get is reached only when the result is ready, as it would block otherwise. Both a late
        // stop and one that returns false lead to the hard exit.
        if (done.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready ||
            !done.get()) {
            mdLog("stopped with requests still running");
            // _exit runs no destructors, so the server and the store are not torn down under
            // threads that still use them. It flushes no stdio buffers either, hence the fflush.
            // The code stays 0, as for an orderly stop.
            std::fflush(nullptr);
            _exit(0);
        }
        return 0;
    } catch (const std::exception& e) {
        // JDF exceptions are standard exceptions too.
        std::cerr << "mdserver: " << e.what() << "\n";
        // Errors thrown by the log, the store, the users file and the server's start all end here,
        // with the 1 of kExitCodes.
        return 1;
    }
}
