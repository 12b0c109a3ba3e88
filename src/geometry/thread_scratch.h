// Working lists that the kernel's small, frequent steps borrow from the calling thread instead
// of making afresh: a boolean runs its sweeps, sorts and searches over a few contours tens of
// thousands of times on a dense page, and allocating and freeing their lists each time cost
// more than the steps themselves.
#pragma once

#include <cstddef>
#include <vector>

// One spare S per thread and Tag: take() hands out the spare, or a new S while it is out; give()
// holds the S for the next taker when keep is true and no spare is held, else deletes it. The
// caller empties what it keeps.
template <typename S, int Tag = 0>
class ThreadSpare {
public:
    static S* take() {
        S*& kept = spare();
        S* s = kept ? kept : new S;
        kept = nullptr;
        return s;
    }
    static void give(S* s, bool keep) {
        S*& kept = spare();
        if (kept || !keep) {
            delete s;
            return;
        }
        kept = s;
    }

private:
    // The spare goes with its thread.
    struct Spare {
        S* kept = nullptr;
        ~Spare() { delete kept; }
    };
    static S*& spare() {
        static thread_local Spare s;
        return s.kept;
    }
};

// An empty vector of T borrowed from the thread's one spare for (T, Tag), given back emptied
// when the holder goes. A holder made while the spare is out (a second list of the same kind
// at once, or the same step entered again) gets a vector of its own; one that grew past
// kKeep elements is let go rather than held by the thread.
template <typename T, int Tag = 0>
class ThreadScratch {
public:
    ThreadScratch() : v_(take()) {}
    ~ThreadScratch() { give(v_); }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;

    std::vector<T>& operator*() { return *v_; }
    std::vector<T>* operator->() { return v_; }

    static constexpr size_t kKeep = 1 << 14;

private:
    using Spare = ThreadSpare<std::vector<T>, Tag>;
    static std::vector<T>* take() { return Spare::take(); }
    static void give(std::vector<T>* v) {
        const bool keep = v->capacity() <= kKeep;
        if (keep)
            v->clear();
        Spare::give(v, keep);
    }

    std::vector<T>* v_;
};
