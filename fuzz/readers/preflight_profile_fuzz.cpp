// Preflight profiles over any bytes, in the three forms the preflight tool reads. The first byte
// says which: 0, the key form (as a profile stored in a document or the tool's settings file
// reads, with the report options); 1, a JSON set of the "PreflightSets" folder; 2, an exchange
// file ".hpp" (written back from the shipped template "PfProfile.xml"). A profile that reads is
// saved in its form and read again twice: a saved profile must read, and the second saving must
// change nothing (compared in the key form, which holds every check).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/config_file.h"
#include "base/file_path.h"
#include "reader_files.h"
#include "tools/report/preflight_profile.h"

namespace {

enum Form { kKeys = 0, kJSON = 1, kExchange = 2 };

const FilePath& exchangeTemplate() {
    static const FilePath path(FUZZ_RESOURCES "/report/PfProfile.xml");
    return path;
}

bool read(PreflightProfile& profile, Form form, const std::filesystem::path& file) {
    const FilePath path(file.c_str());
    if (form == kJSON)
        return profile.readJSON(path);
    if (form == kExchange)
        return profile.readXML(path);
    ConfigFile keys;
    if (keys.Read(file.c_str()) != ConfigFile::kOk)
        return false;
    profile.readReportOptions(keys);
    return profile.readKeys(keys);
}

bool save(const PreflightProfile& profile, Form form, const std::filesystem::path& file) {
    const FilePath path(file.c_str());
    if (form == kJSON)
        return profile.writeJSON(path);
    if (form == kExchange)
        return profile.writeXML(path, exchangeTemplate());
    ConfigFile keys;
    profile.writeKeys(keys);
    return keys.Write(file.c_str()) == ConfigFile::kOk;
}

bool sameKeys(const PreflightProfile& a, const PreflightProfile& b) {
    ConfigFile ka, kb;
    a.writeKeys(ka);
    b.writeKeys(kb);
    if (ka.Count() != kb.Count())
        return false;
    for (int32_t i = 0; i < ka.Count(); ++i)
        if (std::string(ka.Key(i)) != kb.Key(i) || std::string(ka.Value(i)) != kb.Value(i))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = fuzzreaders::freshFolder("preflight");
    const Form form = static_cast<Form>(size ? data[0] % 3 : 0);
    static const char* const kNames[] = {"Profile", "Profile.json", "Profile.hpp"};
    const std::filesystem::path file =
        fuzzreaders::writeInput(dir / kNames[form], size ? data + 1 : data, size ? size - 1 : 0);
    PreflightProfile profile;
    if (read(profile, form, file)) {
        const std::filesystem::path saved = dir / (std::string("saved") + kNames[form]);
        PreflightProfile once, twice;
        if (!save(profile, form, saved) || !read(once, form, saved))
            std::abort(); // a profile that read saves and reads again
        if (!save(once, form, saved) || !read(twice, form, saved))
            std::abort();
        if (!sameKeys(once, twice))
            std::abort(); // saving a saved profile changes nothing
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
