// Replays inputs through a fuzz target's entry in the plain build (no libFuzzer): every file
// named, and every file of every folder named, in name order. A crash or an abort of the
// target fails the run; so does a folder without inputs, and so does a target that takes over
// the handling of faults (a signal handler or a terminate handler of its own): under libFuzzer
// that handler would end the process before the fuzzer saved the input that crashed it.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The faults libFuzzer and the sanitizers catch to save the input and report it.
constexpr struct {
    int number;
    const char* name;
} kFaultSignals[] = {{SIGSEGV, "SIGSEGV"},
                     {SIGBUS, "SIGBUS"},
                     {SIGFPE, "SIGFPE"},
                     {SIGILL, "SIGILL"},
                     {SIGABRT, "SIGABRT"}};

struct FaultHandling {
    void* handlers[std::size(kFaultSignals)] = {};
    std::terminate_handler terminate = nullptr;

    static FaultHandling now() {
        FaultHandling h;
        for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
            struct sigaction current {};
            sigaction(kFaultSignals[i].number, nullptr, &current);
            h.handlers[i] = (current.sa_flags & SA_SIGINFO)
                                ? reinterpret_cast<void*>(current.sa_sigaction)
                                : reinterpret_cast<void*>(current.sa_handler);
        }
        h.terminate = std::get_terminate();
        return h;
    }

    // What differs from before, or null.
    const char* takenOver(const FaultHandling& before) const {
        for (size_t i = 0; i < std::size(kFaultSignals); ++i)
            if (handlers[i] != before.handlers[i])
                return kFaultSignals[i].name;
        return terminate != before.terminate ? "std::terminate" : nullptr;
    }
};

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        if (fs::is_directory(p)) {
            std::vector<fs::path> here;
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file())
                    here.push_back(e.path());
            if (here.empty()) {
                std::fprintf(stderr, "no inputs in %s\n", p.c_str());
                return 1;
            }
            std::sort(here.begin(), here.end());
            inputs.insert(inputs.end(), here.begin(), here.end());
        } else {
            inputs.push_back(p);
        }
    }
    const FaultHandling before = FaultHandling::now();
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 1;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::printf("%s (%zu bytes)\n", p.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (const char* taken = FaultHandling::now().takenOver(before)) {
            std::fprintf(stderr,
                         "the target handles %s itself after %s: the fuzzer would lose "
                         "the input of such a fault\n",
                         taken, p.filename().c_str());
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
