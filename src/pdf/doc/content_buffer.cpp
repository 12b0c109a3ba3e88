#include "pdf/doc/content_buffer.h"

#include <cassert>
#include <cstdlib>
#include <thread>

namespace {

uint8_t* g_buffer = nullptr;
int64_t g_size = 0;

#ifndef NDEBUG
// The buffer is unsynchronised: every user must be on the thread that first reserved it (the
// host's user-interface thread).
std::thread::id g_owner;

bool onOwnerThread() {
    if (g_owner == std::thread::id())
        g_owner = std::this_thread::get_id();
    return g_owner == std::this_thread::get_id();
}
#endif

} // namespace

int64_t reserveContentBuffer(int64_t size) {
    assert(onOwnerThread());
    if (size < 1)
        size = 1;
    int64_t wanted = size > CONTENT_BUFFER_LIMIT ? CONTENT_BUFFER_LIMIT
                                                 : (size + CONTENT_BUFFER_STEP - 1) /
                                                       CONTENT_BUFFER_STEP * CONTENT_BUFFER_STEP;
    if (g_size >= wanted)
        return g_size;
    // 16-byte aligned: pools laid over the buffer place contours and integers in it. The new
    // block is made before the old one goes, so a failed allocation leaves the old buffer usable.
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, size_t(wanted)));
    if (!block)
        return g_size;
    std::free(g_buffer);
    g_buffer = block;
    g_size = wanted;
    return g_size;
}

bool ensureContentBuffer(int64_t need) {
    return need <= CONTENT_BUFFER_LIMIT && reserveContentBuffer(need) >= need;
}

uint8_t* contentBuffer() {
    assert(onOwnerThread());
    return g_buffer;
}

int64_t contentBufferSize() {
    return g_size;
}

void releaseContentBuffer() {
    assert(onOwnerThread());
    std::free(g_buffer);
    g_buffer = nullptr;
    g_size = 0;
}
