// Key files and JSON settings over any bytes. The first byte says which reader takes the rest:
// even, the key file every set and settings file is read with (each value asked as text and as
// every kind of number, the file written and read back: what is written must read as it was);
// odd, the optimise tool's JSON settings file (read over the defaults, saved, read again: a
// saved set reads the same every time).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/config_file.h"
#include "base/file_path.h"
#include "pdf/doc/optimize_para.h"
#include "reader_files.h"

namespace {

void keyFile(const std::filesystem::path& dir, const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzzreaders::writeInput(dir / "set", data, size);
    ConfigFile keys;
    if (keys.Read(file.c_str()) != ConfigFile::kOk)
        std::abort(); // a regular file always reads
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const char* key = keys.Key(i);
        const char* text = nullptr;
        int32_t l = 0;
        int64_t ll = 0;
        double d = 0;
        if (keys.GetString(key, &text) != ConfigFile::kOk || !text)
            std::abort(); // every key read is there
        keys.GetLong(key, l);
        keys.GetLongLong(key, ll);
        keys.GetDouble(key, d);
    }
    int32_t room = 256;
    char small[256];
    keys.Format(small, room);
    const std::filesystem::path copy = dir / "copy";
    if (keys.Write(copy.c_str()) != ConfigFile::kOk)
        return;
    ConfigFile again;
    if (again.Read(copy.c_str()) != ConfigFile::kOk || again.Count() != keys.Count())
        std::abort(); // what was written reads back pair by pair
    for (int32_t i = 0; i < keys.Count(); ++i)
        if (std::string(again.Key(i)) != keys.Key(i) || std::string(again.Value(i)) != keys.Value(i))
            std::abort();
}

void optimiseSettings(const std::filesystem::path& dir, const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzzreaders::writeInput(dir / "set.json", data, size);
    OptimizePara read;
    std::string why;
    if (!read.readFile(FilePath(file.c_str()), &why))
        return;
    const FilePath saved((dir / "saved.json").c_str());
    if (!read.writeFile(saved))
        return;
    OptimizePara first, second;
    if (!first.readFile(saved) || !first.writeFile(saved) || !second.readFile(saved))
        std::abort(); // a saved set reads
    if (!first.isEqual(second))
        std::abort(); // and reads the same after it was saved once more
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzzreaders::freshFolder("keys");
    const uint8_t mode = size ? data[0] : 0;
    const uint8_t* rest = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    if (mode & 1)
        optimiseSettings(dir, rest, length);
    else
        keyFile(dir, rest, length);
    fuzzfiles::checkFileHandles();
    return 0;
}
