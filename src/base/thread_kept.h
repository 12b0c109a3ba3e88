// Blocks of one size that a thread's frees keep for its next allocations of the same kind: the
// small objects a crowded page makes and drops by the hundred thousand (list nodes, rectangles)
// cost the allocator more than their own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Up to kKeep freed blocks of Size bytes per thread and Tag, handed out again last-in first-out.
// The thread's record is trivial, so that reaching it reads the thread's storage once; its
// blocks go back to the heap when the thread ends, and blocks freed after that go there at once.
template <size_t Size, int Tag>
class ThreadKeptBlocks {
public:
    static void* take() {
        Cache* c = cache();
        if (Block* b = c->kept) {
            c->kept = b->next;
            --c->count;
            return b;
        }
        return ::operator new(Size);
    }

    static void give(void* p) {
        Cache* c = cache();
        if (c->count >= kKeep || c->closed) {
            ::operator delete(p);
            return;
        }
        if (!c->registered) {
            static thread_local Closer closer;
            (void)&closer;
            c->registered = true;
        }
        auto* b = static_cast<Block*>(p);
        b->next = c->kept;
        c->kept = b;
        ++c->count;
    }

    static constexpr int32_t kKeep = 256;

private:
    static_assert(Size >= sizeof(void*), "a kept block holds the link to the next");
    struct Block {
        Block* next;
    };
    struct Cache {
        Block* kept;
        int32_t count;
        bool registered;
        bool closed;
    };
    struct Closer {
        ~Closer() {
            Cache& c = *cache();
            c.closed = true;
            while (Block* b = c.kept) {
                c.kept = b->next;
                ::operator delete(b);
            }
            c.count = 0;
        }
    };

    static Cache* cache() {
        static thread_local Cache c;
        Cache* p = &c;
        asm("" : "+r"(p)); // the loader is asked once per use, not again after each call
        return p;
    }
};
