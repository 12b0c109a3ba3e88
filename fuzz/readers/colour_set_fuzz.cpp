// Colour-management sets over any bytes, read as the tool and the batch command read a set of
// the user's "ColorSets" folder (CmmData::ReadSetFile): the first byte's bit 0 names the file
// "*.json" (the JSON form, a key file when that is no set), else a key file. The profile folder
// holds a few Debian profiles. A set that reads is saved in its form and read again, as the
// tool saves it; it must be saved, the saved set must read, and read the same when saved once
// more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "color/cmm_para.h"
#include "reader_files.h"
#include "tools/colour_management/cmm_data.h"

namespace {

struct Profiles {
    std::string folder = (fuzzfiles::scratchDir() / "profiles").string() + "/";
    Profiles() {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const char* p :
             {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/ghostscript/default_cmyk.icc",
              "/usr/share/color/icc/ghostscript/default_gray.icc"})
            std::filesystem::copy_file(p, folder + std::filesystem::path(p).filename().string(),
                                       std::filesystem::copy_options::skip_existing, ec);
    }
};

// Saved as the tool saves it (CmmData::WriteSetFile) and read again. The tool refuses to save
// a set it would not read back as it is; a set that was read is never such a set.
std::unique_ptr<CmmPara> savedAndRead(const CmmPara& set, const std::filesystem::path& file,
                                      const std::string& folder) {
    if (!CmmData::WriteSetFile(set, file.string()))
        std::abort(); // a set that was read is saved
    auto read = CmmData::ReadSetFile(file.string(), folder.c_str());
    if (!read)
        std::abort(); // a saved set reads
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Profiles profiles;
    const std::filesystem::path dir = fuzzreaders::freshFolder("colour");
    const uint8_t mode = size ? data[0] : 0;
    const std::filesystem::path file = fuzzreaders::writeInput(
        dir / (mode & 1 ? "Set.json" : "Set"), size ? data + 1 : data, size ? size - 1 : 0);
    if (auto set = CmmData::ReadSetFile(file.string(), profiles.folder.c_str())) {
        const std::filesystem::path saved = dir / (mode & 1 ? "saved.json" : "saved");
        auto once = savedAndRead(*set, saved, profiles.folder);
        auto twice = savedAndRead(*once, saved, profiles.folder);
        if (!once->isEqual(*twice))
            std::abort(); // saving a saved set changes nothing
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
