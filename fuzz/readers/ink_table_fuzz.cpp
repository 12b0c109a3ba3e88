// Spot-colour and coating sets over any bytes. The first byte says which reader takes the rest:
// 0 and 1, the spot tool's table file (SpotHandler::readTableFile, a key file or, for 1, one
// named "*.json"), saved in its form and read again (a saved table must read, and read the same
// when saved once more); 2, the coating tool's ink file "SCVarnish" in the user's "ColorTables"
// folder, read by the tool's settings as it starts, saved and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "color/s_col_table.h"
#include "reader_files.h"
#include "settings/coating_data.h"
#include "settings/spot_handler.h"

namespace {

std::unique_ptr<SColTable> savedAndRead(const SColTable& table, const std::string& file) {
    if (!SpotHandler::writeTableFile(table, file.c_str()))
        std::abort(); // a table that read can be saved
    bool ok = false;
    auto read = SpotHandler::readTableFile(file.c_str(), &ok);
    if (!ok || !read)
        std::abort(); // and what was saved reads
    return read;
}

void spotTable(const std::filesystem::path& dir, bool json, const uint8_t* data, size_t size) {
    const std::string ext = json ? ".json" : "";
    const std::filesystem::path file = fuzzreaders::writeInput(dir / ("Set" + ext), data, size);
    bool ok = false;
    auto table = SpotHandler::readTableFile(file.c_str(), &ok);
    if (!table)
        std::abort(); // an empty table for what does not read
    if (!ok)
        return;
    const std::string saved = (dir / ("saved" + ext)).string();
    auto once = savedAndRead(*table, saved);
    auto twice = savedAndRead(*once, saved);
    if (!once->isEqual(*twice))
        std::abort(); // saving a saved table changes nothing
}

void coatingInks(const uint8_t* data, size_t size) {
    const std::filesystem::path tables = fuzzfiles::scratchDir() / "user" / "ColorTables";
    fuzzfiles::clearFolder(tables);
    fuzzreaders::writeInput(tables / CoatingData::kInkFile, data, size);
    CoatingData first;
    first.WriteSettings();
    CoatingData second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folders = [] {
        setenv("KV_STD_USERDATA", (fuzzfiles::scratchDir() / "user").c_str(), 1);
        return true;
    }();
    (void)folders;
    const uint8_t mode = size ? data[0] % 3 : 0;
    const uint8_t* rest = size ? data + 1 : data;
    const size_t length = size ? size - 1 : 0;
    if (mode == 2)
        coatingInks(rest, length);
    else
        spotTable(fuzzreaders::freshFolder("spot"), mode == 1, rest, length);
    fuzzfiles::checkFileHandles();
    return 0;
}
