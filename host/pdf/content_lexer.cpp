// The content lexer (CosLexReadToken) and the inline-image reader (CosReadInlineImage).
#include "pdf/content_lexer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/cos_doc.h"

namespace fphost {

// ---- Cursor ----

StmCursor::StmCursor(ASStm stm)
    : stm_(stm), memory_(stm->data && !stm->file && !stm->reader && stm->pending.empty()) {}

StmCursor::~StmCursor() {
    finish();
}

bool StmCursor::fill(size_t need) {
    if (memory_)
        return stm_->pos + pos_ + need <= stm_->length;
    while (buf_.size() < pos_ + need && !eof_) {
        char block[4096];
        ASTArraySize n = ASStmRead(block, 1, sizeof block, stm_);
        if (n <= 0)
            eof_ = true;
        else
            buf_.append(block, static_cast<size_t>(n));
    }
    return buf_.size() >= pos_ + need;
}

int StmCursor::peekBuffered(size_t ahead) {
    if (!fill(ahead + 1))
        return -1;
    return static_cast<unsigned char>(buf_[pos_ + ahead]);
}

void StmCursor::skip(size_t n) {
    while (n-- > 0 && get() >= 0) {
    }
}

void StmCursor::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (memory_) {
        stm_->pos += pos_;
        return;
    }
    if (pos_ < buf_.size())
        stm_->pending.insert(0, buf_, pos_, std::string::npos);
}

// ---- Tokens ----

namespace {

// Bit 1: white, bit 2: delimiter, for each byte.
struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses() {
        for (int c : {0, 9, 10, 12, 13, 32})
            of[c] = 1;
        for (int c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            of[c] = 2;
    }
};
constexpr ByteClasses kByteClasses;

bool isRegularByte(unsigned char c) {
    return kByteClasses.of[c] == 0;
}

bool isRegular(int c) {
    return c >= 0 && isRegularByte(static_cast<unsigned char>(c));
}

// The regular bytes at the read position, stopping before stop (-1: none), appended to out.
// Memory streams are scanned in place; others leave it to the caller's loop.
void appendRegularRun(StmCursor& cur, std::string& out, int stop) {
    size_t available = 0;
    const unsigned char* p = cur.here(&available);
    if (!p)
        return;
    size_t k = 0;
    while (k < available && isRegularByte(p[k]) && p[k] != stop)
        ++k;
    out.append(reinterpret_cast<const char*>(p), k);
    cur.advance(k);
}

int hexValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void skipBlanks(StmCursor& cur) {
    size_t available = 0;
    if (const unsigned char* p = cur.here(&available)) {
        size_t k = 0;
        while (k < available && kByteClasses.of[p[k]] == 1)
            ++k;
        cur.advance(k);
    }
    for (;;) {
        int c = cur.peek();
        if (isPdfWhite(c)) {
            cur.get();
        } else if (c == '%') {
            while (c >= 0 && c != '\r' && c != '\n')
                c = cur.get();
        } else {
            return;
        }
    }
}

// One blank after a regular token belongs to it (as after "ID" of an inline image).
void eatOneBlank(StmCursor& cur) {
    if (isPdfWhite(cur.peek()))
        cur.get();
}

// False when the data ends inside the string (out holds the bytes so far).
bool literalString(StmCursor& cur, std::string& out) {
    int depth = 1;
    for (;;) {
        int c = cur.get();
        if (c < 0)
            return false;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return true;
        } else if (c == '\r') {
            if (cur.peek() == '\n')
                cur.get();
            c = '\n';
        } else if (c == '\\') {
            c = cur.get();
            switch (c) {
            case -1:
                return false;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case '\r':
                if (cur.peek() == '\n')
                    cur.get();
                continue; // a line continuation
            case '\n':
                continue;
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    for (int k = 0; k < 2 && cur.peek() >= '0' && cur.peek() <= '7'; ++k)
                        v = v * 8 + (cur.get() - '0');
                    c = v & 0xFF;
                }
                break; // \( \) \\ and unknown escapes give the character
            }
        }
        out += static_cast<char>(c);
    }
}

bool hexString(StmCursor& cur, std::string& out) {
    int hi = -1;
    bool closed = false;
    for (;;) {
        int c = cur.get();
        if (c < 0 || c == '>') {
            closed = c == '>';
            break;
        }
        int v = hexValue(c);
        if (v < 0)
            continue; // blanks and junk are skipped
        if (hi < 0) {
            hi = v;
        } else {
            out += static_cast<char>(hi * 16 + v);
            hi = -1;
        }
    }
    if (hi >= 0)
        out += static_cast<char>(hi * 16);
    return closed;
}

// The value of the longest number at the start of text; isInt when it has no point.
double parseNumber(const char* text, size_t size, bool* isInt) {
    size_t i = 0;
    bool neg = false;
    while (i < size && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-' ? !neg : neg;
        ++i;
    }
    const size_t start = i;
    bool point = false;
    uint64_t mantissa = 0;
    int count = 0, decimals = 0;
    for (; i < size; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (count < 19)
                mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
            ++count;
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    *isInt = !point;
    if (count == 0)
        return 0;
    // Content numbers are short: with the digits at most 2^53 and at most 22 decimals, both
    // sides of the division are exact doubles, so the quotient is the correctly rounded value,
    // the one strtod gives.
    static constexpr double kTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (count <= 19 && mantissa <= (uint64_t(1) << 53) && decimals <= 22) {
        const double v = static_cast<double>(mantissa) / kTens[decimals];
        return neg ? -v : v;
    }
    std::string digits(text + start, i - start);
    if (digits.size() > 64)
        digits.resize(64); // beyond any range the host accepts
    double v = std::strtod(digits.c_str(), nullptr);
    return neg ? -v : v;
}

} // namespace

bool lexToken(StmCursor& cur, LexToken& tok) {
    tok.kind = LexToken::None;
    tok.number = 0;
    tok.text.clear();
    tok.open = false;
    skipBlanks(cur);
    int c = cur.peek();
    if (c < 0)
        return false;
    switch (c) {
    case '(':
        cur.get();
        tok.kind = LexToken::String;
        tok.open = !literalString(cur, tok.text);
        return true;
    case '<':
        cur.get();
        if (cur.peek() == '<') {
            cur.get();
            tok.kind = LexToken::Keyword;
            tok.text = "<<";
            return true;
        }
        tok.kind = LexToken::String;
        tok.open = !hexString(cur, tok.text);
        return true;
    case '>':
        cur.get();
        tok.kind = LexToken::Keyword;
        tok.text = ">";
        if (cur.peek() == '>') {
            cur.get();
            tok.text = ">>";
        }
        return true;
    case '[':
    case ']':
    case '{':
    case '}':
    case ')':
        cur.get();
        tok.kind = LexToken::Keyword;
        tok.text = std::string(1, static_cast<char>(c));
        return true;
    case '/': {
        cur.get();
        tok.kind = LexToken::Name;
        appendRegularRun(cur, tok.text, '#');
        while (isRegular(cur.peek())) {
            int ch = cur.get();
            if (ch == '#' && hexValue(cur.peek()) >= 0 && hexValue(cur.peek(1)) >= 0) {
                int hi = hexValue(cur.get());
                ch = hi * 16 + hexValue(cur.get());
            }
            tok.text += static_cast<char>(ch);
        }
        eatOneBlank(cur);
        return true;
    }
    default:
        break;
    }
    appendRegularRun(cur, tok.text, -1);
    while (isRegular(cur.peek()))
        tok.text += static_cast<char>(cur.get());
    eatOneBlank(cur);
    char first = tok.text[0];
    if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
        bool isInt = true;
        tok.number = parseNumber(tok.text.data(), tok.text.size(), &isInt);
        tok.kind = isInt ? LexToken::Integer : LexToken::Real;
    } else {
        tok.kind = LexToken::Keyword;
    }
    return true;
}

namespace {

void putText(PDFLexToken* token, const char* text, size_t size) {
    size_t n = std::min<size_t>(size, sizeof token->text - 1);
    std::memcpy(token->text, text, n);
    token->text[n] = '\0';
    token->length = static_cast<ASInt32>(n);
}

void putText(PDFLexToken* token, const std::string& text) {
    putText(token, text.data(), text.size());
}

} // namespace

namespace {

// Operators are a few short keywords read again and again: their atoms are kept by their
// letters (an atom, once given, names its text for the process's life).
ASAtom keywordAtom(const char* text, size_t length) {
    if (length == 0 || length > 3)
        return ASAtomFromString(text);
    uint32_t key = static_cast<uint32_t>(length) << 24;
    for (size_t i = 0; i < length; ++i)
        key |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    struct Slot {
        uint32_t key = 0;
        ASAtom atom = ASAtomNull;
    };
    thread_local Slot cache[256];
    Slot& slot = cache[(key * 2654435761u) >> 24];
    if (slot.key != key)
        slot = {key, ASAtomFromString(text)};
    return slot.atom;
}

// The record of a number: the host's numbers are 16.16, so larger ones are refused after being
// consumed, and the caller can re-read them from its own copy of the text and carry on behind
// them.
void putNumber(StmCursor& cur, PDFLexToken* token, bool isInt, double number, const char* text,
               size_t size) {
    if (isInt ? std::fabs(number) > 32767.0 : !(number < 32768.0 && number > -32768.0)) {
        cur.finish();
        raise(cosSynErrNumberRange);
    }
    token->kind = isInt ? kPDFLexInteger : kPDFLexReal;
    token->value = isInt ? static_cast<ASInt32>(number)
                         : static_cast<ASInt32>(std::lround(number * 65536.0));
    putText(token, text, size);
}

void putKeyword(PDFLexToken* token, const char* text, size_t size) {
    token->kind = kPDFLexName;
    putText(token, text, size);
    token->value = static_cast<ASInt32>(keywordAtom(token->text, size_t(token->length)));
}

} // namespace

ASInt32 CosLexReadToken(ASStm source, ASInt32, CosLexDataProc proc, void* clientData,
                        PDFLexToken* token) {
    if (!source || !token)
        raise(genErrBadParm);
    token->kind = kPDFLexNone;
    token->value = 0;
    token->length = 0;
    token->text[0] = '\0';
    StmCursor cur(source);
    // A number or keyword of a memory stream (most of any content) is read in place, without
    // the token's own copy of its text; the lexer reads the rest.
    skipBlanks(cur);
    size_t available = 0;
    if (const unsigned char* p = cur.here(&available);
        p && available > 0 && isRegularByte(p[0])) {
        size_t k = 1;
        while (k < available && isRegularByte(p[k]))
            ++k;
        cur.advance(k < available && isPdfWhite(p[k]) ? k + 1 : k);
        const char* text = reinterpret_cast<const char*>(p);
        const char first = text[0];
        if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
            bool isInt = true;
            const double number = parseNumber(text, k, &isInt);
            putNumber(cur, token, isInt, number, text, k);
        } else {
            putKeyword(token, text, k);
        }
        cur.finish();
        return static_cast<ASInt32>(cur.consumed());
    }
    LexToken tok;
    if (!lexToken(cur, tok)) {
        cur.finish();
        return static_cast<ASInt32>(cur.consumed());
    }
    switch (tok.kind) {
    case LexToken::Integer:
    case LexToken::Real:
        putNumber(cur, token, tok.kind == LexToken::Integer, tok.number, tok.text.data(),
                  tok.text.size());
        break;
    case LexToken::Keyword:
        putKeyword(token, tok.text.data(), tok.text.size());
        break;
    case LexToken::Name:
        token->kind = kPDFLexName;
        putText(token, "/" + tok.text);
        token->value = static_cast<ASInt32>(ASAtomFromString(tok.text.c_str()));
        break;
    case LexToken::String:
        // A string the data ends inside is the mark of content cut short: its bytes are not
        // handed out as if they were the text, and the caller learns where it stopped.
        if (tok.open) {
            cur.finish();
            raise(cosSynErrGeneral);
        }
        token->kind = kPDFLexString;
        if (tok.text.size() < sizeof token->text || !proc) {
            putText(token, tok.text);
        } else {
            // Long strings go to the caller in pieces; the record holds none of them.
            for (size_t at = 0; at < tok.text.size(); at += 4096) {
                size_t n = std::min<size_t>(4096, tok.text.size() - at);
                proc(tok.text.data() + at, static_cast<ASInt32>(n), clientData);
            }
        }
        break;
    case LexToken::None:
        break;
    }
    cur.finish();
    return static_cast<ASInt32>(cur.consumed());
}

} // namespace fphost
