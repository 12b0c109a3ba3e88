// Variable-data records and page lists over any bytes. A PDF (the input begins with "%PDF") is
// opened as the editor opens a content document and its records are found from its top-level
// bookmarks over a page table of the document's pages and of another document's; any other
// input is a text for the page-list syntax of the assign-pages field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/code_page.h"
#include "fpsdk/calls.h"
#include "fuzz_host_binding.h"
#include "impose_editor/impo_param.h"
#include "impose_editor/vpdf_handler.h"
#include "pdf/cos/acr_util.h"
#include "scratch_dir.h"

namespace {

void findRecords(const std::filesystem::path& file) {
    ASPathName name = ACRUtil::CreateASPathName(file.wstring());
    PDDoc doc = nullptr;
    DURING
    doc = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
    HANDLER
    doc = nullptr;
    END_HANDLER
    ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    if (!doc)
        return;
    int32_t count = 0;
    DURING
    count = PDDocGetNumPages(doc);
    HANDLER
    count = 0;
    END_HANDLER
    // The document is the second of the job; the first one's pages share the numbers.
    std::vector<PageMetaData> pages;
    for (int32_t document : {1, 2})
        for (int32_t p = 1; p <= std::min(count, 64) + 1; ++p) {
            PageMetaData page;
            page.documentNumber = document;
            page.pageNumber = p;
            pages.push_back(page);
        }
    VPDFHandler().GetVPDFData(doc, 2, pages);
    PDDocClose(doc);
}

void pageLists(const uint8_t* data, size_t size) {
    std::wstring text;
    WStringAssignMultiByte(text, std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::pair<int32_t, int32_t>> pairs;
    ImpoParam::IsPageRangeText(text);
    ImpoParam::ParsePageList(text, pairs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = (bindHost(), fuzzeditor::useScratchFolders(), true);
    (void)bound;
    if (size >= 4 && std::memcmp(data, "%PDF", 4) == 0) {
        const std::filesystem::path file = fuzzeditor::scratchDir() / "records.pdf";
        fuzzeditor::writeBytes(file, data, size);
        findRecords(file);
    } else {
        pageLists(data, size);
    }
    fuzzeditor::checkFileHandles();
    return 0;
}
