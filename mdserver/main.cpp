// mdserver: the master-data server. Listens on 127.0.0.1 unless told otherwise, keeps its data
// in masterdata.sqlite in the data folder (both its owner's only), prints "listening on PORT"
// once it serves and runs until it is signalled or an administrator shuts it down; SIGTERM and
// SIGINT end it within a second, also in the middle of requests.
//
//   mdserver [--port N] [--bind ADDR] [--data DIR] [--users FILE] [--log FILE]
//            [--workers N] [--connections N] [--peer-connections N] [--head-timeout MS]
//            [--logon-delay MS:MAXMS[:GRACE]] [--session-idle S] [--user-sessions N]
//            [--password-work N] [--version MAJOR.MINOR] [--omit-type TYPE]...
//            [--fault OP:CALL:NUMBER]... [--drop OP:CALL]... [--slow OP:MS]...
//            [--impl-namespace URI] [--max-ids N]
//
// --port 0 takes a free port (the line printed names it). --users names a file only its
// owner may read, of lines "name:password", or "admin name:password" for an administrator;
// "#" starts a comment. It is the roll of users: users it no longer names are removed, and a
// password changed on the server holds until the file gives a new one for that user. There
// are no built-in users, so without a users file nobody logs on. --log appends the log to a
// file (standard error by default). --logon-delay sets how failed logons slow down: the first
// delay, the longest, and the failures a peer address may have in a row before it waits as
// well (250:8000:4). --session-idle ends sessions unused for that many seconds (28800);
// --user-sessions bounds the sessions of one user (256; a logon past it ends the user's least
// recently used session). --password-work sets the work factor of the password keys, N = 2^n
// (10 to 20; the store keeps it, 15 for a new store), to which the keys are made anew at their
// next logon. --max-ids bounds the IDs one getByIDList may name (10000). CALL counts the calls
// of an operation from 1 (0: every call); NUMBER 0 is a fault without detail.
#include "md_log.h"
#include "md_server.h"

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
#include <vector>

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        out.push_back(part);
    return out;
}

std::filesystem::path defaultDataFolder() {
    if (const char* u = std::getenv("KV_STD_USERDATA"); u && *u)
        return std::filesystem::path(u) / "mdserver";
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "Folioprep" / "mdserver";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "Folioprep" / "mdserver";
}

int usage(const std::string& why) {
    std::cerr << "mdserver: " << why << "\n";
    return 2;
}

// The users file's entries; throws std::runtime_error naming the line of a malformed one.
std::vector<MDUser> readUsers(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
        throw std::runtime_error("the users file must exist and be readable by its owner only");
    std::ifstream in(path);
    std::vector<MDUser> users;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        MDUser u;
        std::string rest = line.substr(first);
        for (const char* role : {"admin", "user"}) {
            const std::string word = std::string(role) + " ";
            if (rest.compare(0, word.size(), word) == 0) {
                u.admin = std::string(role) == "admin";
                rest = rest.substr(rest.find_first_not_of(" \t", word.size()));
                break;
            }
        }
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
        r.rlim_cur = std::min<rlim_t>(r.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

} // namespace

int main(int argc, char** argv) {
    MDServerOptions options;
    std::filesystem::path data = defaultDataFolder();
    std::string users, log;
    int passwordWork = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        try {
            if (a == "--port") {
                options.port = std::stoi(next());
            } else if (a == "--bind") {
                options.bindAddress = next();
            } else if (a == "--data") {
                data = next();
            } else if (a == "--users") {
                users = next();
            } else if (a == "--log") {
                log = next();
            } else if (a == "--workers") {
                options.front.workers = std::stoi(next());
            } else if (a == "--connections") {
                options.front.maxConnections = std::stoul(next());
            } else if (a == "--peer-connections") {
                options.front.maxPerPeer = std::stoul(next());
            } else if (a == "--head-timeout") {
                options.front.headTimeoutMs = std::stoi(next());
            } else if (a == "--logon-delay") {
                auto v = split(next(), ':');
                if (v.size() != 2 && v.size() != 3)
                    return usage("--logon-delay wants MS:MAXMS[:GRACE]");
                options.logonDelay = std::chrono::milliseconds(std::stoi(v[0]));
                options.logonDelayMax = std::chrono::milliseconds(std::stoi(v[1]));
                if (v.size() == 3)
                    options.logonPeerGrace = std::stoi(v[2]);
            } else if (a == "--session-idle") {
                options.sessionIdle = std::chrono::seconds(std::stol(next()));
                if (options.sessionIdle.count() < 1)
                    return usage("--session-idle wants seconds, at least 1");
            } else if (a == "--user-sessions") {
                options.maxSessionsPerUser = std::stoul(next());
                if (options.maxSessionsPerUser < 1)
                    return usage("--user-sessions wants at least 1");
            } else if (a == "--password-work") {
                passwordWork = std::stoi(next());
                if (passwordWork < MDStore::kMinPasswordWork ||
                    passwordWork > MDStore::kMaxPasswordWork)
                    return usage("--password-work wants " +
                                 std::to_string(MDStore::kMinPasswordWork) + " to " +
                                 std::to_string(MDStore::kMaxPasswordWork));
            } else if (a == "--version") {
                auto v = split(next(), '.');
                if (v.size() != 2)
                    return usage("--version wants MAJOR.MINOR");
                options.versionMajor = std::stoi(v[0]);
                options.versionMinor = std::stoi(v[1]);
            } else if (a == "--omit-type") {
                options.omitTypes.insert(next());
            } else if (a == "--fault") {
                auto v = split(next(), ':');
                if (v.size() != 3)
                    return usage("--fault wants OP:CALL:NUMBER");
                options.faults[v[0]][std::stoi(v[1])] = std::stoi(v[2]);
            } else if (a == "--drop") {
                auto v = split(next(), ':');
                if (v.size() != 2)
                    return usage("--drop wants OP:CALL");
                options.drops[v[0]].insert(std::stoi(v[1]));
            } else if (a == "--slow") {
                auto v = split(next(), ':');
                if (v.size() != 2)
                    return usage("--slow wants OP:MS");
                options.slowMs[v[0]] = std::stoi(v[1]);
            } else if (a == "--impl-namespace") {
                options.implNamespace = next();
            } else if (a == "--max-ids") {
                options.maxIDsPerRequest = std::stoul(next());
            } else {
                return usage("unknown argument " + a);
            }
        } catch (const std::exception&) {
            return usage("bad value for " + a);
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    raiseDescriptorLimit();
    try {
        mdLogOpen(log);
        // A folder made here is its owner's only, as the store in it.
        if (!std::filesystem::exists(data)) {
            std::filesystem::create_directories(data);
            std::filesystem::permissions(data, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
        }
        MDStore store((data / "masterdata.sqlite").string());
        if (passwordWork != 0)
            store.setPasswordWork(passwordWork);
        if (!users.empty())
            store.loadUsers(readUsers(users));
        MDServer server(options, store);
        server.start();
        std::cout << "listening on " << server.port() << std::endl;
        mdLog("listening on " + options.bindAddress + ":" + std::to_string(server.port()));
        for (;;) {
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
        if (done.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready ||
            !done.get()) {
            mdLog("stopped with requests still running");
            std::fflush(nullptr);
            _exit(0);
        }
        return 0;
    } catch (const std::exception& e) {
        // JDF exceptions are standard exceptions too.
        std::cerr << "mdserver: " << e.what() << "\n";
        return 1;
    }
}
