// A job ticket over any bytes, read as the editor reads the ticket of a job it opens: the
// engine's reader fills the job's records, which are then completed from their imposition
// template and validated. Failures must be the handler's exceptions, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/t_exception.h"
#include "fuzz_host_binding.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/jt_handler.h"
#include "scratch_dir.h"

namespace {

struct Folder {
    std::filesystem::path dir = fuzzeditor::scratchDir();
    Folder() {
        bindHost();
        fuzzeditor::useScratchFolders();
        ImpoAlert::SetErrorSink([](const std::wstring&) {});
        ImpoAlert::SetMissingFilePrompt(
            [](const std::wstring&, std::wstring&, std::wstring&) { return ImpoAlert::kCancel; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    const fuzzeditor::WorkingFolder here(folder.dir);
    const std::filesystem::path ticket = folder.dir / "T.jdf";
    fuzzeditor::writeBytes(ticket, data, size);
    ImpoDataRec impo;
    JobDataRec job;
    std::wstring work1, work2;
    JTHandler handler;
    try {
        handler.ParseJT(OSPath(ticket.wstring()), impo, job, work1, work2);
        handler.UpdateJT(impo, job);
    } catch (const IVException&) {
    }
    fuzzeditor::checkFileHandles();
    return 0;
}
