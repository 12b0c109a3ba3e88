// CFF2 die-line files over any bytes, converted as the host's conversion of a ".cf2" file and
// the documents panel convert one (ConvertCFF2File): the file checked, its line types drawn
// into a new document, which is then walked page by page and closed. The first byte's bit 0
// asks for the fixed line width of the import settings instead of the file's own widths.
#include <cstddef>
#include <cstdint>

#include "fpsdk/calls.h"
#include "fuzz_host_binding.h"
#include "reader_files.h"
#include "toolui/cff2_import.h"

namespace {

// Every page's boxes read, as a viewer of the new document reads them.
void walk(PDDoc doc) {
    DURING
    const ASInt32 pages = PDDocGetNumPages(doc);
    for (ASInt32 i = 0; i < pages; ++i) {
        PDPage page = PDDocAcquirePage(doc, i);
        ASFixedRect box;
        PDPageGetMediaBox(page, &box);
        PDPageRelease(page);
    }
    HANDLER
    END_HANDLER
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (bindHost(), LoadCFF2Settings(nullptr), true);
    (void)ready;
    const std::filesystem::path dir = fuzzreaders::freshFolder("cff2");
    CFF2Settings().fixedWidth = size && (data[0] & 1);
    const std::filesystem::path file =
        fuzzreaders::writeInput(dir / "die.cf2", size ? data + 1 : data, size ? size - 1 : 0);
    PDDoc doc = nullptr;
    if (ConvertCFF2File(file.c_str(), &doc) && doc) {
        walk(doc);
        PDDocClose(doc);
    }
    fuzzfiles::checkFileHandles();
    return 0;
}
