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

    // -1 past the end. Memory streams are read in place (the lexer's hot path).
    int peek(size_t ahead = 0) {
        if (memory_) {
            const size_t at = stm_->pos + pos_ + ahead;
            return at < stm_->length ? static_cast<unsigned char>(stm_->data[at]) : -1;
        }
        return peekBuffered(ahead);
    }
    int get() {
        const int c = peek();
        if (c >= 0) {
            ++pos_;
            ++consumed_;
        }
        return c;
    }
    void skip(size_t n);
    // A memory stream's bytes from the read position on, and how many there are (nullptr and 0
    // for other streams), for scanning in place; advance() then consumes what was scanned.
    const unsigned char* here(size_t* available) const {
        if (!memory_) {
            *available = 0;
            return nullptr;
        }
        const size_t at = stm_->pos + pos_;
        *available = at < stm_->length ? stm_->length - at : 0;
        return reinterpret_cast<const unsigned char*>(stm_->data) + at;
    }
    void advance(size_t n) {
        pos_ += n;
        consumed_ += n;
    }
    size_t consumed() const { return consumed_; }
    void finish();

private:
    int peekBuffered(size_t ahead);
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
    bool open = false; // a string the data ended inside
};

inline bool isPdfWhite(int byte) {
    return byte == 0 || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 32;
}
inline bool isPdfDelimiter(int byte) {
    return byte == '(' || byte == ')' || byte == '<' || byte == '>' || byte == '[' || byte == ']' ||
           byte == '{' || byte == '}' || byte == '/' || byte == '%';
}

// True when "EI" followed by a blank, a delimiter or the end starts at offset i; peek(i) gives
// the byte at i, -1 past the end.
template <class Peek>
bool inlineImageEndAt(Peek&& peek, size_t i) {
    if (peek(i) != 'E' || peek(i + 1) != 'I')
        return false;
    const int after = peek(i + 2);
    return after < 0 || isPdfWhite(after) || isPdfDelimiter(after);
}

// Where inline image data of no known length end: at the first EI that stands as a token (a
// blank before it, or at the start), whose offset goes to `ei`; the data are the bytes before
// that blank. False when the data end before such an EI.
template <class Peek>
bool findInlineImageEnd(Peek&& peek, size_t* ei) {
    for (size_t i = 0; peek(i) >= 0; ++i)
        if ((i == 0 || isPdfWhite(peek(i - 1))) && inlineImageEndAt(peek, i)) {
            *ei = i;
            return true;
        }
    return false;
}

// Reads the next token; false at the end. Numbers are read whole, whatever their size.
bool lexToken(StmCursor& cur, LexToken& tok);

} // namespace fphost
