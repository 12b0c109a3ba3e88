// A record held by value but stored once for all its copies: copying shares it, and the first
// change through edit() makes the changed copy its own. Placed objects carry renderer records
// that are the same for every object of a surface; held whole in each object they made up most
// of a large job's memory.
#pragma once

#include <memory>

template <class T>
class SharedRecord {
public:
    SharedRecord() = default;
    SharedRecord(const T& value) : value_(std::make_shared<T>(value)) {}
    SharedRecord(T&& value) : value_(std::make_shared<T>(std::move(value))) {}

    // The record; a default one when none was given.
    const T& get() const { return value_ ? *value_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // The record to change, no longer shared with any copy.
    T& edit() {
        if (!value_)
            value_ = std::make_shared<T>();
        else if (value_.use_count() > 1)
            value_ = std::make_shared<T>(*value_);
        return *value_;
    }

private:
    static const T& empty() {
        static const T none;
        return none;
    }

    std::shared_ptr<T> value_;
};
