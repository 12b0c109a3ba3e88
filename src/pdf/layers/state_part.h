// StatePart: a graphics-state part (matrix, line, colour, text or ExtGState values) that layers
// hold. Layers whose parts are identical share one copy: every q and Q layer carries the whole
// state, and copying it per layer made storing pages of many small q ... Q groups slow. A shared
// copy is never changed in place: edit() copies it first, so a change reaches one layer only.
#pragma once

#include <cstddef>
#include <memory>

template <typename T>
class StatePart {
public:
    StatePart() = default;

    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(std::nullptr_t) const { return p_ == nullptr; }
    const T* get() const { return p_.get(); }
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }

    // The part to change (made when missing; copied first when another layer shares it).
    T* edit() {
        if (!p_)
            p_ = std::make_shared<T>();
        else if (p_.use_count() > 1)
            p_ = std::make_shared<T>(*p_);
        return p_.get();
    }
    // An own copy of v.
    void assign(const T& v) {
        if (p_ && p_.use_count() == 1)
            *p_ = v;
        else
            p_ = std::make_shared<T>(v);
    }
    void share(const StatePart& other) { p_ = other.p_; }
    void reset() { p_.reset(); }

private:
    std::shared_ptr<T> p_;
};
