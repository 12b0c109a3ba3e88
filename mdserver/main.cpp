// mdserver: the master-data server. Listens on 127.0.0.1 unless told otherwise, keeps its data
// in masterdata.sqlite in the data folder, prints "listening on PORT" once it serves and runs
// until it is signalled or asked to shut down.
//
//   mdserver [--port N] [--bind ADDR] [--data DIR] [--users FILE] [--version MAJOR.MINOR]
//            [--omit-type TYPE]... [--fault OP:CALL:NUMBER]... [--drop OP:CALL]...
//            [--slow OP:MS]... [--impl-namespace URI]
//
// --users names a file only its owner may read, of lines "name:password"; the store keeps
// salted digests of them. CALL counts the calls of an operation from 1 (0: every call);
// NUMBER 0 is a fault without detail.
#include "md_server.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    MDServerOptions options;
    std::filesystem::path data = defaultDataFolder();
    std::string users;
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
    try {
        std::filesystem::create_directories(data);
        MDStore store((data / "masterdata.sqlite").string());
        if (!users.empty()) {
            struct stat st {};
            if (stat(users.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
                return usage("the users file must exist and be readable by its owner only");
            std::ifstream in(users);
            std::string line;
            while (std::getline(in, line)) {
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos && colon > 0)
                    store.setPassword(line.substr(0, colon), line.substr(colon + 1));
            }
        }
        MDServer server(options, store);
        server.start();
        std::cout << "listening on " << options.port << std::endl;
        while (!server.shutdownRequested()) {
            timespec wait{0, 200 * 1000 * 1000};
            if (sigtimedwait(&signals, nullptr, &wait) > 0)
                break;
        }
        server.shutdown();
        return 0;
    } catch (const std::exception& e) {
        // JDF exceptions are standard exceptions too.
        std::cerr << "mdserver: " << e.what() << "\n";
        return 1;
    }
}
