// A job ticket over any bytes, read as the editor reads the ticket of a job it opens: the
// engine's reader fills the job's records, which are then completed from their imposition
// template and validated. A ticket that reads is then opened as a job, as the editor opens
// one: its content documents resolved and their pages read into the job's page table. The
// folder holds an eight-page "content.pdf"; the seeds name it "file:///fuzz-scratch/content.pdf",
// which is made to name the folder before the ticket is written; other documents are missing
// and the question is cancelled. A ticket naming anything but local files is only read (a
// run must not reach the network). Failures must be the handler's exceptions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/t_exception.h"
#include "fuzz_host_binding.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/jt_handler.h"
#include "../support/small_pdf.h"
#include "scratch_dir.h"

namespace {

// Whether every URL of the text is a file URL of this machine ("file:///") or a namespace.
bool onlyLocalFiles(const std::string& text) {
    for (size_t at = 0; (at = text.find("://", at)) != std::string::npos; at += 3) {
        if (at >= 4 && text.compare(at - 4, 8, "file:///") == 0)
            continue;
        const size_t quote = text.find_last_of("\"'", at);
        const size_t name = quote == std::string::npos || quote < 2
                                ? std::string::npos
                                : text.find_last_of(" \t\r\n<", quote - 2);
        if (name == std::string::npos || text.compare(name + 1, 5, "xmlns") != 0 ||
            text.find_first_of("\"'<>", name + 1) != quote)
            return false;
    }
    return true;
}

void openAsJob(const std::filesystem::path& ticket) {
    JobResStd job({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    JobContent content;
    content.Init(&job);
    std::vector<PageMetaData> pages;
    content.GetPagesmetaData(pages);
    ImpoCalc calc;
    calc.ConvertPagesMetaData(pages, job);
}

struct Folder {
    std::filesystem::path dir = fuzzeditor::scratchDir();
    Folder() {
        bindHost();
        fuzzeditor::useScratchFolders();
        const std::string pdf = fuzzfiles::smallPdf(8);
        fuzzeditor::writeBytes(dir / "content.pdf", reinterpret_cast<const uint8_t*>(pdf.data()),
                               pdf.size());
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
    const std::string text = fuzzfiles::withFolder(
        std::string(reinterpret_cast<const char*>(data), size), folder.dir.string());
    fuzzeditor::writeBytes(ticket, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ImpoDataRec impo;
    JobDataRec job;
    std::wstring work1, work2;
    JTHandler handler;
    try {
        handler.ParseJT(OSPath(ticket.wstring()), impo, job, work1, work2);
        handler.UpdateJT(impo, job);
    } catch (const IVException&) {
        fuzzeditor::checkFileHandles();
        return 0;
    }
    if (onlyLocalFiles(text)) {
        try {
            openAsJob(ticket);
        } catch (const IVException&) {
        }
    }
    fuzzeditor::checkFileHandles();
    return 0;
}
