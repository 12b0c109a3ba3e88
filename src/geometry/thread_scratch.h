// Working lists that the kernel's small, frequent steps borrow from the calling thread instead
// of making afresh: a boolean runs its sweeps, sorts and searches over a few contours tens of
// thousands of times on a dense page, and allocating and freeing their lists each time cost
// more than the steps themselves.
#pragma once

#include <cstddef>
#include <vector>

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
    // The spare goes with its thread.
    struct Spare {
        std::vector<T>* kept = nullptr;
        ~Spare() { delete kept; }
    };
    static std::vector<T>*& spare() {
        static thread_local Spare s;
        return s.kept;
    }
    static std::vector<T>* take() {
        std::vector<T>*& kept = spare();
        std::vector<T>* v = kept ? kept : new std::vector<T>;
        kept = nullptr;
        return v;
    }
    static void give(std::vector<T>* v) {
        std::vector<T>*& kept = spare();
        if (kept || v->capacity() > kKeep) {
            delete v;
            return;
        }
        v->clear();
        kept = v;
    }

    std::vector<T>* v_;
};
