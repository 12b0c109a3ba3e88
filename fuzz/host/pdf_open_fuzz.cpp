// libFuzzer target: any bytes open as a repaired document or fail with a host error; an opened
// document is walked (every indirect object, its entries and decoded stream data in bounded
// pieces), its first pages' boxes and resources read, the first page's content lexed and the
// page drawn small. Nothing may crash, hang or grow without bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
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

// The input is a file in memory, opened by its path like any other: writing and closing a
// file on disk took a tenth of each input's time.
int inputFile() {
    const int fd = memfd_create("pdf_open_fuzz", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = inputFile();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != ssize_t(size)))
        std::abort();
    exercise(path);
    return 0;
}
