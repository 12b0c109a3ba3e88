// The key-value settings file: an ordered list of narrow text pairs, read from and written to a
// file of key=value lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/object.h"

// File format: one "key=value\n" line per pair, in memory order. In values, bytes below 0x20 are
// written as "~NN>" (two decimal digits) and the escape character '~' itself as "~126>", so every
// value reads back as it was written. Reading skips white space before a key; the key runs to the
// next '=' (line ends included), the value to the next CR or LF.
//
// Result codes: 0 done; 1 Read: no path or the file does not open; 2 Write: no path or the file
// does not open; 3 getter: the value is not a number of the asked kind; 4 getter: missing key;
// 5 Format: a pair did not fit into the buffer offered.
class ConfigFile : public Object {
public:
    enum Result { kOk = 0, kNoRead = 1, kNoWrite = 2, kNoNumber = 3, kMissing = 4, kNoFit = 5 };

    ConfigFile() = default;
    ~ConfigFile() override;

    // A given path replaces the stored one. On success the pairs are the file's; a file that
    // does not open leaves the object empty.
    int Read(const char* path = nullptr);
    // Writes all pairs; the file is replaced whole (written beside it, then renamed), so a
    // failed write leaves the old file as it was.
    int Write(const char* path = nullptr);
    // Formats into buf (space in, bytes written out). A pair whose line does not fit is passed
    // over, traced with its key, and the result is 5; later pairs are still tried.
    int Format(char* buf, int32_t& length) const;
    // Replaces all pairs by those of the bytes (buf must hold length + 1 bytes; it is cut in
    // place). Returns 0.
    int Parse(char* buf, int32_t length);

    // The value as given, or decoded from its escaped form in a file.
    enum class ValueForm : bool { Plain, Escaped };
    void Add(const char* key, const char* value, ValueForm form);
    void Clear();
    // Index of the first pair with the key, or Count() when there is none.
    int32_t Find(const char* key) const;
    void Remove(const char* key);

    // The stored value stays valid until it is replaced, its pair removed, or the object
    // cleared, read or destroyed.
    int GetString(const char* key, const char** value) const;
    int GetLong(const char* key, int32_t& value) const;
    int GetLongLong(const char* key, int64_t& value) const;
    int GetDouble(const char* key, double& value) const;
    void SetString(const char* key, const char* value);
    void SetLong(const char* key, int32_t value);
    void SetLongLong(const char* key, int64_t value);
    void SetDouble(const char* key, double value);

    // A setting bound to the variable it is read into and written from: a switch (stored as 1
    // or 0), a whole number or a real number.
    struct Binding {
        const char* key;
        std::variant<bool*, int*, double*> value;
    };
    // Each stored value that reads as its kind into its variable; the others keep theirs.
    void ReadBound(const std::vector<Binding>& bindings) const;
    // Each variable's value, in the order given.
    void WriteBound(const std::vector<Binding>& bindings);

    int32_t Count() const { return static_cast<int32_t>(pairs_.size()); }
    // Pairs the array can hold before it grows (to 32, then doubling).
    int32_t Capacity() const { return capacity_; }
    const char* Key(int32_t index) const { return pairs_[index]->key.c_str(); }
    const char* Value(int32_t index) const { return pairs_[index]->value.c_str(); }
    const char* Path() const { return path_ ? path_->c_str() : nullptr; }

    // Bytes the line of a pair needs: key, '=', the escaped value and LF.
    static size_t LineNeed(const std::string& key, const std::string& value);
    static std::string DecodeValue(const char* value);

private:
    struct Pair {
        std::string key;
        std::string value;
    };
    void append(std::string key, std::string value);
    // The key's value read as an integer (kOk), or kMissing or kNoNumber.
    int getInteger(const char* key, long long& value) const;

    std::vector<std::unique_ptr<Pair>> pairs_;
    int32_t capacity_ = 0;
    std::unique_ptr<std::string> path_;
};
