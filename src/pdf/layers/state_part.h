// StatePart: a graphics-state part (matrix, line, colour, text or ExtGState values, a clip box)
// that layers hold. Layers whose parts are identical share one copy: every q and Q layer carries
// the whole state, and copying it per layer made storing pages of many small q ... Q groups
// slow. A shared copy is never changed in place: edit() copies it first, so a change reaches one
// layer only. The handle is one pointer (a page holds one layer per path, and a count beside
// the value keeps each layer's share small); the count is atomic because a clone may be handed
// to another thread while its source stays.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

template <typename T>
class StatePart {
public:
    StatePart() = default;
    StatePart(const StatePart& other) : p_(other.p_) { keep(); }
    StatePart(StatePart&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    StatePart& operator=(const StatePart& other) {
        share(other);
        return *this;
    }
    StatePart& operator=(StatePart&& other) noexcept {
        if (this != &other) {
            drop();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~StatePart() { drop(); }

    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    const T* get() const { return p_ ? &p_->value : nullptr; }
    const T& operator*() const { return p_->value; }
    const T* operator->() const { return &p_->value; }

    // The part to change (made when missing; copied first when another layer shares it).
    T* edit() {
        if (!p_)
            p_ = new Shared{};
        else if (p_->refs.load(std::memory_order_acquire) > 1)
            replace(new Shared{p_->value});
        return &p_->value;
    }
    // An own copy of v.
    void assign(const T& v) {
        if (p_ && p_->refs.load(std::memory_order_acquire) == 1)
            p_->value = v;
        else
            replace(new Shared{v});
    }
    void share(const StatePart& other) {
        if (other.p_ == p_)
            return;
        Shared* old = p_;
        p_ = other.p_;
        keep();
        release(old);
    }
    void reset() {
        drop();
        p_ = nullptr;
    }

private:
    struct Shared {
        T value{};
        std::atomic<int> refs{1};
    };

    void keep() {
        if (p_)
            p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Shared* s) {
        if (s && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete s;
    }
    void drop() { release(p_); }
    void replace(Shared* s) {
        release(p_);
        p_ = s;
    }

    Shared* p_ = nullptr;
};
