// Working lists that the kernel's small, frequent steps borrow from the calling thread instead
// of making afresh: a boolean runs its sweeps, sorts and searches over a few contours tens of
// thousands of times on a dense page, and allocating and freeing their lists each time cost
// more than the steps themselves.
#pragma once

#include <cstddef>
#include <vector>

// The address of a thread-local object, asked of the loader once: the kernel lives in a module
// loaded at run time, where each access to thread storage is a call into the loader, and the
// compiler would otherwise ask again after every call the caller makes in between.
template <typename T>
inline T* threadLocalAddress(T& object) {
    T* p = &object;
    asm("" : "+r"(p));
    return p;
}

// Runs fn(arg) when the calling thread ends (its thread-local objects are destroyed then), in
// the reverse order of the calls.
void atThreadExit(void (*fn)(void*), void* arg);

// The calling thread's own T, made on its first use there and deleted when the thread ends: the
// per-thread memos and working lists that a run asks for on every pair. A pointer in thread
// storage, so that reaching it reads the storage once (see ThreadSpare::Slot).
template <typename T>
T& threadOwned() {
    static thread_local T* kept = nullptr;
    T** slot = threadLocalAddress(kept);
    if (!*slot) {
        *slot = new T();
        atThreadExit([](void* p) { delete static_cast<T*>(p); }, *slot);
    }
    return **slot;
}

// One spare S per thread and Tag: take() hands out the spare, or a new S while it is out; give()
// holds the S for the next taker when keep is true and no spare is held, else deletes it. The
// caller empties what it keeps.
template <typename S, int Tag = 0>
class ThreadSpare {
public:
    // The thread's spare of this kind. Trivial, so that reaching it reads the thread's storage
    // once: a thread-local object with a destructor is checked for its first use at every
    // access. The spare still goes with its thread (atThreadExit).
    struct Slot {
        S* kept;
        bool dropAtExit;
    };
    static Slot* slot() {
        static thread_local Slot s;
        return threadLocalAddress(s);
    }

    static S* take(Slot* slot = ThreadSpare::slot()) {
        S* s = slot->kept ? slot->kept : new S;
        slot->kept = nullptr;
        return s;
    }
    static void give(S* s, bool keep, Slot* slot = ThreadSpare::slot()) {
        if (slot->kept || !keep) {
            delete s;
            return;
        }
        if (!slot->dropAtExit) {
            atThreadExit(&drop, slot);
            slot->dropAtExit = true;
        }
        slot->kept = s;
    }

private:
    static void drop(void* slot) {
        Slot& s = *static_cast<Slot*>(slot);
        delete s.kept;
        s.kept = nullptr;
    }
};

// An empty vector of T borrowed from the thread's one spare for (T, Tag), given back emptied
// when the holder goes. A holder made while the spare is out (a second list of the same kind
// at once, or the same step entered again) gets a vector of its own; one that grew past
// kKeep elements is let go rather than held by the thread.
template <typename T, int Tag = 0>
class ThreadScratch {
public:
    ThreadScratch() : slot_(Spare::slot()), v_(Spare::take(slot_)) {}
    ~ThreadScratch() { give(v_, slot_); }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;

    std::vector<T>& operator*() { return *v_; }
    std::vector<T>* operator->() { return v_; }

    static constexpr size_t kKeep = 1 << 14;

private:
    using Spare = ThreadSpare<std::vector<T>, Tag>;
    static void give(std::vector<T>* v, typename Spare::Slot* slot) {
        const bool keep = v->capacity() <= kKeep;
        if (keep)
            v->clear();
        Spare::give(v, keep, slot);
    }

    typename Spare::Slot* slot_;
    std::vector<T>* v_;
};
