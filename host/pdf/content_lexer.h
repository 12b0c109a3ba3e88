// The content lexer over host read streams: PDF token rules, read ahead given back to the
// stream, so callers can mix token reads with their own reads.
#pragma once

#include <string>

#include "core/host_objects.h"

namespace fphost {

// A read position in a host stream with look-ahead. Bytes looked at but not consumed go back to
// the stream when the cursor finishes (also when an error unwinds it).
class StmCursor {
public:
    explicit StmCursor(ASStm stm);
    ~StmCursor();
    StmCursor(const StmCursor&) = delete;
    StmCursor& operator=(const StmCursor&) = delete;

    int peek(size_t ahead = 0); // -1 past the end
    int get();
    void skip(size_t n);
    size_t consumed() const { return consumed_; }
    void finish();

private:
    bool fill(size_t need);
    ASStm stm_;
    bool memory_;
    std::string buf_;
    size_t pos_ = 0;
    size_t consumed_ = 0;
    bool eof_ = false;
    bool finished_ = false;
};

struct LexToken {
    enum Kind { None, Integer, Real, Keyword, Name, String } kind = None;
    double number = 0;
    std::string text; // keyword text, name without "/" (decoded), string bytes (decoded)
};

bool isPdfWhite(int c);
bool isPdfDelimiter(int c);

// Reads the next token; false at the end. Numbers are read whole, whatever their size.
bool lexToken(StmCursor& cur, LexToken& tok);

} // namespace fphost
