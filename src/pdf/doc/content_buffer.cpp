#include "pdf/doc/content_buffer.h"

#include <cassert>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

uint8_t* g_buffer = nullptr;
int64_t g_size = 0;

struct Block {
    uint8_t* data = nullptr;
    int64_t size = 0;
};
// The blocks that the open holds set aside, innermost last, and the block each depth of holding
// served, kept for the next hold at that depth (a trap's callbacks come by the thousand).
std::vector<Block> g_aside;
std::vector<Block> g_spares;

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
    if (!g_aside.empty())
        return;
    for (Block& b : g_spares)
        std::free(b.data);
    g_spares.clear();
}

ContentBufferAside::ContentBufferAside() {
    assert(onOwnerThread());
    const size_t depth = g_aside.size();
    g_aside.push_back({g_buffer, g_size});
    Block served;
    if (depth < g_spares.size())
        std::swap(served, g_spares[depth]);
    g_buffer = served.data;
    g_size = served.size;
}

ContentBufferAside::~ContentBufferAside() {
    const size_t depth = g_aside.size() - 1;
    if (g_spares.size() <= depth)
        g_spares.resize(depth + 1);
    g_spares[depth] = {g_buffer, g_size};
    g_buffer = g_aside.back().data;
    g_size = g_aside.back().size;
    g_aside.pop_back();
}
