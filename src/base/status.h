// Error accumulator of the file streams: a list of entries, newest first.
#pragma once

#include "base/object.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum StatusText { kStVersion = 0, kStHost, kStProcess, kStFile, kStDevice, kStText };

struct StatusEntry {
    int32_t type = 0;   // 1: C library error (number = errno); 5: stream error
    int32_t number = 0; // 51 size, 53 open, 54 truncate, 55 seek, 56 read, 58 end of file
    int32_t processId = 0;
    const Object* caller = nullptr; // not retained
    std::optional<std::string> texts[6];
};

class Status : public Object {
public:
    Status() = default;
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // Type 0 clears; otherwise a new newest entry (text 0 = the caller's version text).
    void set(int32_t type, int32_t number, const Object* caller = nullptr);
    void setText(int index, const char* text);
    // The newest set text of that index, or null.
    const char* findText(int index) const;
    void pop();
    void clear() { entries_.clear(); }
    // Copies of the other's entries go in front; an empty other clears this one.
    void copyFrom(const Status& other);
    void report(std::ostream& out) const;

    bool empty() const { return entries_.empty(); }
    size_t count() const { return entries_.size(); }
    const StatusEntry* newest() const { return entries_.empty() ? nullptr : &entries_.front(); }
    const StatusEntry& entry(size_t k) const { return entries_[k]; }

    const char* version() const override;
    int& classSize(int& size) const override;
    void dump(std::ostream& out = std::cout) const override;

private:
    std::vector<StatusEntry> entries_; // front is the newest
};
