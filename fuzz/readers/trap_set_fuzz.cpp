// Trapping sets over any bytes, read as the trapping tool and the batch command read a set of
// the user's "TrappingSets" folder (loadTrapSet): the first byte's bit 0 names the file
// "*.json", else it is a key file. A set that reads is saved in its form and read again, as the
// tool saves it; a saved set must read, and read the same when saved once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "reader_files.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

struct TrapSet {
    std::unique_ptr<TrapColor> colors;
    std::unique_ptr<TrapParams> params;
};

TrapSet savedAndRead(const TrapSet& set, const std::filesystem::path& file) {
    const bool json = file.extension() == ".json";
    if (!(json ? saveTrapSetJSON : saveTrapSet)(file.c_str(), *set.colors, *set.params))
        std::abort(); // a set that read can be saved
    TrapSet read;
    if (!loadTrapSet(file.c_str(), read.colors, read.params) || !read.colors || !read.params)
        std::abort(); // and what was saved reads
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzzreaders::freshFolder("trap");
    const uint8_t mode = size ? data[0] : 0;
    const std::filesystem::path file = fuzzreaders::writeInput(
        dir / (mode & 1 ? "Set.json" : "Set"), size ? data + 1 : data, size ? size - 1 : 0);
    TrapSet set;
    const bool read = loadTrapSet(file.c_str(), set.colors, set.params);
    if (read != (set.colors && set.params))
        std::abort(); // both outputs on success, neither on failure
    if (read) {
        const std::filesystem::path saved = dir / (mode & 1 ? "saved.json" : "saved");
        const TrapSet once = savedAndRead(set, saved);
        const TrapSet twice = savedAndRead(once, saved);
        if (!once.colors->isEqual(*twice.colors) || !once.params->isEqual(*twice.params))
            std::abort(); // saving a saved set changes nothing
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
