// Version description files (".ptv") over any bytes, read as the versioning dialog reads the
// file beside a document it is opened on, and continued as it continues: the listed documents
// opened, their page counts and formats checked and their inks collected. The folder holds
// "a.pdf" and "b.pdf" (two A4 pages each) and "c.pdf" (one A5 page); the seeds name them under
// "/fuzz-scratch/", which is made to name the folder before the file is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../support/small_pdf.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "fuzz_host_binding.h"
#include "reader_files.h"
#include "tools/versioning/vers_engine.h"

namespace {

struct Folder {
    std::filesystem::path dir = fuzzfiles::scratchDir() / "versions";
    Folder() {
        bindHost();
        fuzzfiles::clearFolder(dir);
        const auto put = [&](const char* name, const std::string& pdf) {
            fuzzfiles::writeBytes(dir / name, reinterpret_cast<const uint8_t*>(pdf.data()),
                                  pdf.size());
        };
        put("a.pdf", fuzzfiles::smallPdf(2));
        put("b.pdf", fuzzfiles::smallPdf(2));
        put("c.pdf", fuzzfiles::smallPdf(1, 419.5276, 595.2756));
        fuzzfiles::clearFolder(dir / "temp");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const std::string text = fuzzfiles::withFolder(
        std::string(reinterpret_cast<const char*>(data), size), folder.dir.string());
    const std::filesystem::path file = folder.dir / "job.pdf.ptv";
    fuzzfiles::writeBytes(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    AnyInfo info;
    {
        VersEngine engine(&info, FilePath((folder.dir / "temp").c_str()));
        if (engine.readDescription(FilePath(file.c_str())) &&
            engine.openDocuments(VersEngine::Entries::All, nullptr, nullptr)) {
            engine.checkPageCounts();
            engine.checkPageFormats();
            SColTable inks;
            engine.collectInks(&inks);
            engine.assignRoles();
        }
        engine.closeDocuments();
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
