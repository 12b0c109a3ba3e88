// libFuzzer target: any bytes open as a repaired document or fail with a host error; an opened
// document is walked (every indirect object, its entries and decoded stream data in bounded
// pieces), its first pages' boxes and resources read, the first page's content lexed and the
// page drawn small. Nothing may crash, hang or grow without bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../tests/host/damaged_pdf_walk.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/pd_render.h"

using namespace fphost;

namespace {

void exercise(const std::string& path) {
    ASPathName p = newPathName(path);
    PDDoc doc = nullptr;
    try {
        doc = PDDocOpen(p, nullptr, nullptr, true);
    } catch (const ASHostError&) {
        delete p;
        return;
    }
    delete p;
    damaged_pdf::exerciseDocument(doc);
    PDDocClose(doc);
}

std::string scratchPath() {
    char name[] = "/tmp/fp_pdf_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    exercise(path);
    return 0;
}
