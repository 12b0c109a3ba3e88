// JDF::MessageHeader: an ordered list of header fields (name, value) as read from or written to
// HTTP and MIME headers. Lookups compare names without regard to case and find the last field
// of that name; set() replaces the last field's value (keeping its name as first written) or
// appends a new field.
#pragma once

#include "jdf/exception.h"
#include "jdf/wstring.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace JDF {

class InputStream;
class OutputStream;

// A header line or header block beyond the reader's limits.
class HeaderLimitException : public IOException {
public:
    using IOException::IOException;
    WString getClassName() const override { return "HeaderLimitException"; }
};

class MessageHeader {
public:
    static constexpr std::size_t kDefaultMaxLine = 8192;
    static constexpr std::size_t kDefaultMaxFields = 200;

    std::size_t getNumKeys() const { return fields_.size(); }
    const WString& getKey(std::size_t i) const { return fields_.at(i).first; }
    const WString& getValue(std::size_t i) const { return fields_.at(i).second; }

    // The value of the last field of that name; found reports whether there is one.
    WString findValue(const WString& name, bool* found = nullptr) const;
    bool hasKey(const WString& name) const;
    void set(const WString& name, const WString& value);
    void add(const WString& name, const WString& value) { fields_.emplace_back(name, value); }
    // Removes every field of that name.
    void remove(const WString& name);
    void clear() { fields_.clear(); }

    // Reads "Name: value" lines (LF or CR LF ended; folded continuation lines joined) up to and
    // including the empty line that ends them, byte by byte so nothing after it is consumed.
    // A line without a colon becomes a field with an empty name. Bytes are read as Latin-1.
    // Throws HeaderLimitException beyond maxLine characters per line or maxFields fields, and
    // IOException when the stream ends before the empty line.
    void parseHeader(InputStream& in, std::size_t maxLine = kDefaultMaxLine,
                     std::size_t maxFields = kDefaultMaxFields);
    // Parses a header block held in memory (same rules); returns the bytes consumed.
    std::size_t parseHeader(const char* data, std::size_t n);

    // Writes every field as "Name: value" CR LF (a field with an empty value as "Name" CR LF);
    // no closing empty line.
    void print(OutputStream& out) const;

private:
    void addLine(const WString& line);
    std::vector<std::pair<WString, WString>> fields_;
};

// Splits "type/subtype; a=b; c="d"" into its parts. Names of parameters are lower-cased.
struct ContentType {
    WString type;
    WString subtype;
    std::vector<std::pair<WString, WString>> params;
    static ContentType parse(const WString& value);
    WString param(const WString& name) const;
};

} // namespace JDF
