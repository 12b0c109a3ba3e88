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
#include "scratch_dir.h"

namespace {

// Eight empty A4 pages.
std::string contentPdf() {
    constexpr int kPages = 8;
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < kPages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    for (int i = 0; i < kPages; ++i)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2756 841.8898] >>");
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The placeholder folder of the seeds made to name the target's folder.
std::string withFolder(const uint8_t* data, size_t size, const std::string& folder) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string placeholder = "/fuzz-scratch/";
    for (size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
        text.replace(at, placeholder.size(), folder + "/");
        at += folder.size() + 1;
    }
    return text;
}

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
        const std::string pdf = contentPdf();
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
    const std::string text = withFolder(data, size, folder.dir.string());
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
