#include "pdf/doc/content_buffer.h"

#include <cstdlib>

namespace {

uint8_t* g_buffer = nullptr;
int64_t g_size = 0;

} // namespace

int64_t reserveContentBuffer(int64_t size) {
    if (size < 1)
        size = 1;
    int64_t wanted = (size + CONTENT_BUFFER_STEP - 1) / CONTENT_BUFFER_STEP * CONTENT_BUFFER_STEP;
    if (wanted > CONTENT_BUFFER_LIMIT)
        wanted = CONTENT_BUFFER_LIMIT;
    if (g_size >= wanted)
        return g_size;
    std::free(g_buffer);
    g_buffer = nullptr;
    g_size = 0; // reads 0 while it is replaced
    // 8-byte aligned: pools laid over the buffer place contours and integers in it.
    g_buffer = static_cast<uint8_t*>(std::aligned_alloc(16, size_t(wanted)));
    if (g_buffer)
        g_size = wanted;
    return g_size;
}

uint8_t* contentBuffer() {
    return g_buffer;
}

int64_t contentBufferSize() {
    return g_size;
}

void releaseContentBuffer() {
    std::free(g_buffer);
    g_buffer = nullptr;
    g_size = 0;
}
