/*
 * Turns lexer records into tokens, collects them in a growable list and writes them back as
 * content stream text. pdfPushContentToken reads one token, pushes it through setFromRecord and
 * then refines its real value or string bytes from the source. Once an operator is on top,
 * fitOperands compares the operands below it with a fixed table and pads or drops tokens to match.
 * Only the first count entries of entries_ are live; the slots behind them are reused by next with
 * their old contents, so a push has to set the fields its kind relies on.
 */
#include "pdf/cos/pdf_token_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/c_locale.h"
#include "infra/hex_digit.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"

// ---- PDFToken ----

void PDFToken::setFromRecord(const PDFLexToken& record) {
    switch (record.kind) {
    case kPDFLexInteger:
        if (record.length == 8) {
            // A number beyond the host's range re-read by the token reader: its exact double
            // with a clamped fixed value.
            double d = 0;
            std::memcpy(&d, record.text, sizeof d);
            kind = kReal;
            real = d;
            // The fixed value saturates while real keeps the magnitude: 3000000000 gives real 3e9
            // but value 32767 << 16.
            value = PDFTokenList::doubleToFixed(d);
        } else {
            kind = kInteger;
            value = record.value;
        }
        text.clear();
        break;
    case kPDFLexReal: {
        // Without an 8-byte double in the text, the fixed value is all there is: 98304 / 65536
        // gives 1.5.
        double d = record.value / 65536.0;
        if (record.length == 8)
            std::memcpy(&d, record.text, sizeof d);
        kind = kReal;
        // Only the fixed value is clamped, to the same limit on both sides; real keeps what was
        // read.
        value = record.value > 0x7FFFF0A4
                    ? 0x7FFFF0A4
                    : (record.value < -0x7FFFF0A4 ? -0x7FFFF0A4 : record.value);
        real = d;
        text.clear();
        break;
    }
    case kPDFLexBoolean:
        kind = kBoolean;
        value = record.value ? 1 : 0;
        text.clear();
        break;
    case kPDFLexName: {
        // A length outside 1 to 255 is not used; the text must then be NUL-terminated.
        const size_t n = record.length > 0 && record.length < 256 ? size_t(record.length)
                                                                  : std::strlen(record.text);
        const char c = record.text[0];
        const bool quote = n == 1 && (c == '\'' || c == '"');
        // The first character alone decides: a letter or a lone quote makes an operator, whose
        // value is the atom that format and fitOperands look up. Everything else, such as /F1 or
        // the delimiter [, becomes a name whose value is its byte length.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || quote) {
            kind = kOperator;
            value = record.value;
        } else {
            kind = kName;
            value = static_cast<ASInt32>(n);
        }
        text.assign(record.text, n);
        break;
    }
    case kPDFLexString:
        kind = kString;
        // A string of 256 bytes or more is left empty here; pdfPushContentToken fills it from its
        // scratch buffer afterwards.
        text.assign(record.text, record.length > 0 && record.length < 256 ? record.length : 0);
        value = static_cast<ASInt32>(text.size());
        break;
    default:
        kind = kInteger;
        value = 0;
        text.clear();
        break;
    }
}

void PDFToken::appendBytes(const char* bytes, int length) {
    if (length > 0)
        text.append(bytes, static_cast<size_t>(length));
    value = static_cast<ASInt32>(text.size());
}

// Characters that are no hex digits are skipped, and an odd last digit is completed with 0: "4 15"
// appends the bytes 0x41 and 0x50. The pending digit does not survive the call, so a pair of
// digits must not be split between two calls.
void PDFToken::appendHex(const char* hex, int length) {
    int hi = -1;
    for (int i = 0; i < length; ++i) {
        const int v = hexDigitValue(static_cast<unsigned char>(hex[i]));
        if (v < 0)
            continue;
        if (hi < 0) {
            hi = v;
        } else {
            text += static_cast<char>(hi * 16 + v);
            hi = -1;
        }
    }
    if (hi >= 0)
        text += static_cast<char>(hi * 16);
    value = static_cast<ASInt32>(text.size());
}

void PDFToken::setFixed(ASFixed f) {
    kind = kReal;
    value = f;
    real = f / 65536.0;
    text.clear();
}

// Reals round half away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits are tested before
// the cast because converting an out-of-range double to an integer is undefined. Other kinds
// return value as it stands, which for a string or name is its length.
ASInt32 PDFToken::getInt() const {
    if (kind == kReal) {
        const double r = std::round(real);
        return r >= 2147483647.0 ? 2147483647 : (r <= -2147483648.0 ? INT32_MIN : ASInt32(r));
    }
    return value;
}

ASFixed PDFToken::getFixed() const {
    if (kind == kReal)
        return value;
    // 16.16 holds whole numbers only up to 32767, so an integer 40000 saturates instead of
    // wrapping. The shift is done unsigned to keep negative values well defined: -2 becomes
    // 0xFFFE0000.
    const ASInt32 v = value > 32767 ? 32767 : (value < -32767 ? -32767 : value);
    return static_cast<ASFixed>(static_cast<ASUns32>(v) << 16);
}

bool PDFToken::fixedValue(ASFixed* out) const {
    if (!isNumber())
        return false;
    *out = getFixed();
    return true;
}

// Returns the characters written without the closing NUL, or 0 when the token does not fit. At
// least 31 bytes of room are demanded even for a short token, which lets the number and boolean
// cases write without further checks. Operators end in a newline, other tokens in a blank, so
// formatted tokens can be joined directly.
int PDFToken::format(char* buffer, int room) const {
    if (room < 31)
        return 0;
    int n = 0;
    switch (kind) {
    case kInteger: {
        n = static_cast<int>(std::to_chars(buffer, buffer + 12, value).ptr - buffer);
        buffer[n++] = ' ';
        break;
    }
    case kReal: {
        // "%.8lf" in the C locale; at most 30 characters fit, beyond that the value is written
        // in the shortest form that reads back the same.
        n = formatScaledDecimals(buffer, real, 8, DecimalPoint::Always);
        if (n > 0) {
            buffer[n++] = ' ';
            break;
        }
        // The two bytes held back are for the blank and the closing NUL.
        auto r = std::to_chars(buffer, buffer + room - 2, real, std::chars_format::fixed, 8);
        if (r.ec != std::errc())
            r = std::to_chars(buffer, buffer + room - 2, real);
        if (r.ec != std::errc())
            return 0;
        n = static_cast<int>(r.ptr - buffer);
        // Zeros are cut only behind a decimal point, since those of a whole number count. The
        // point itself stays: 12.50000000 shrinks to 12.5 and 12.00000000 to "12.".
        if (std::memchr(buffer, '.', n))
            while (n > 2 && buffer[n - 1] == '0')
                --n;
        buffer[n++] = ' ';
        break;
    }
    case kBoolean:
        std::memcpy(buffer, value ? "true " : "false ", value ? 5 : 6);
        n = value ? 5 : 6;
        break;
    case kName: {
        const int len = static_cast<int>(text.size());
        // Allows three characters for each byte, the size of a #xx escape, plus the blank and the
        // NUL.
        if (room <= 3 * len + 2)
            return 0;
        // Only names with a slash get name escaping. Delimiters such as [ or << are held as names
        // too and must come out unchanged.
        if (!text.empty() && text[0] == '/') {
            std::string name = "/";
            pdfAppendNameSyntax(name, text.data() + 1, text.size() - 1);
            std::memcpy(buffer, name.data(), name.size());
            n = static_cast<int>(name.size());
        } else {
            std::memcpy(buffer, text.data(), text.size());
            n = len;
        }
        buffer[n++] = ' ';
        break;
    }
    case kOperator: {
        const char* op = ASAtomGetString(static_cast<ASAtom>(value));
        const size_t len = op ? std::strlen(op) : 0;
        if (len + 2 > size_t(room))
            return 0;
        std::memcpy(buffer, op, len);
        n = static_cast<int>(len);
        buffer[n++] = '\n';
        break;
    }
    case kString:
    case kHexString: {
        const auto* b = reinterpret_cast<const unsigned char*>(text.data());
        const size_t len = text.size();
        // A control byte at either end switches a literal string to hex; one in the middle is
        // written as an octal escape instead.
        const bool hex = kind == kHexString || (len > 0 && (b[0] < 0x20 || b[len - 1] < 0x20));
        static const char digits[] = "0123456789ABCDEF";
        if (hex) {
            // Two digits per byte, the two angle brackets, the blank and the NUL.
            if (2 * len + 4 > size_t(room))
                return 0;
            buffer[n++] = '<';
            for (size_t i = 0; i < len; ++i) {
                buffer[n++] = digits[b[i] >> 4];
                buffer[n++] = digits[b[i] & 15];
            }
            buffer[n++] = '>';
        } else {
            // Worst case every byte escaped as \ooo; the string is never cut.
            if (4 * len + 4 > size_t(room))
                return 0;
            buffer[n++] = '(';
            for (size_t i = 0; i < len; ++i) {
                const unsigned char c = b[i];
                // The escape has three octal digits even for small values, so a digit following in
                // the string cannot be taken as part of it. Byte 200 becomes \310.
                if (c < 32 || c > 127) {
                    buffer[n++] = '\\';
                    buffer[n++] = static_cast<char>('0' + (c >> 6));
                    buffer[n++] = static_cast<char>('0' + ((c >> 3) & 7));
                    buffer[n++] = static_cast<char>('0' + (c & 7));
                } else {
                    // Parentheses are escaped even when balanced, which spares counting their
                    // nesting.
                    if (c == '(' || c == ')' || c == '\\')
                        buffer[n++] = '\\';
                    buffer[n++] = static_cast<char>(c);
                }
            }
            buffer[n++] = ')';
        }
        buffer[n++] = ' ';
        break;
    }
    }
    buffer[n] = 0;
    return n;
}

// ---- PDFTokenList ----

PDFTokenList::PDFTokenList(int capacity) : entries_(capacity > 10 ? capacity : 10) {}

// Copies the live tokens only, then restores the minimum of 10 slots that the other constructor
// also guarantees.
PDFTokenList::PDFTokenList(const PDFTokenList& other)
    : count(other.count), entries_(other.entries_.begin(), other.entries_.begin() + other.count) {
    if (entries_.size() < 10)
        entries_.resize(10);
}

// The slot handed out may still hold an earlier token's fields. The reference is good only until
// the list grows again, because resizing can move the array.
PDFToken& PDFTokenList::next(int growBy) {
    if (count >= capacity())
        entries_.resize(entries_.size() + (growBy > 0 ? growBy : 10));
    return entries_[count++];
}

// Adds room without adding tokens; count stays as it is.
void PDFTokenList::grow(int n) {
    if (n > 0)
        entries_.resize(entries_.size() + n);
}

ASFixed PDFTokenList::doubleToFixed(double v) {
    if (std::isnan(v))
        return static_cast<ASFixed>(0x80000000u);
    if (v > 32767)
        v = 32767;
    else if (v < -32767)
        v = -32767;
    const double s = v * 65536.0;
    return static_cast<ASFixed>(s < 0 ? std::ceil(s - 0.5) : std::floor(s + 0.5));
}

PDFToken& PDFTokenList::push(const PDFLexToken& token) {
    PDFToken& e = next(10);
    e.setFromRecord(token);
    return e;
}

void PDFTokenList::pushCopy(const PDFToken& token) {
    if (&token >= entries_.data() && &token < entries_.data() + entries_.size()) {
        PDFToken copy = token; // the source moves when the array grows
        next(capacity()) = std::move(copy);
        return;
    }
    // Growing by the current capacity doubles the array, so long appends do not reallocate every
    // few tokens. Assigning the text reuses the buffer left in the slot.
    PDFToken& e = next(capacity());
    e.kind = token.kind;
    e.value = token.value;
    e.real = token.real;
    e.text.assign(token.text);
}

void PDFTokenList::pushOperator(ASAtom op) {
    PDFToken& e = next(10);
    e.kind = PDFToken::kOperator;
    e.value = static_cast<ASInt32>(op);
    e.text.clear();
}

void PDFTokenList::pushName(ASAtom name) {
    PDFToken& e = next(10);
    e.kind = PDFToken::kName;
    // The slash is part of the stored text and counts in value; an atom without a string leaves
    // just "/".
    e.text.assign("/");
    const char* s = ASAtomGetString(name);
    if (s)
        e.text.append(s);
    e.value = static_cast<ASInt32>(e.text.size());
}

void PDFTokenList::pushBooleans(const ASInt32* values, int n) {
    for (int i = 0; i < n; ++i) {
        PDFToken& e = next(10);
        e.kind = PDFToken::kBoolean;
        e.value = values[i] ? 1 : 0;
        e.text.clear();
    }
}

void PDFTokenList::pushInts(const ASInt32* values, int n) {
    for (int i = 0; i < n; ++i) {
        PDFToken& e = next(10);
        e.kind = PDFToken::kInteger;
        e.value = values[i];
        e.text.clear();
    }
}

void PDFTokenList::pushFixed(const ASFixed* values, int n) {
    for (int i = 0; i < n; ++i) {
        PDFToken& e = next(10);
        const ASFixed f = values[i];
        // A value with no fraction bits is stored as an integer so that it is written without a
        // decimal point: 0x20000 becomes 2, while 0x18000 stays the real 1.5.
        if ((f & 0xFFFF) == 0) {
            e.kind = PDFToken::kInteger;
            e.value = f >> 16;
            e.text.clear();
        } else {
            e.setFixed(f);
        }
    }
}

void PDFTokenList::pushDoubles(const double* values, int n) {
    for (int i = 0; i < n; ++i) {
        // Going through fixed point limits both range and precision: 40000.0 is pushed as the
        // integer 32767, and 0.1 as 6554 / 65536, about 0.100006.
        const ASFixed f = doubleToFixed(values[i]);
        pushFixed(&f, 1);
    }
}

void PDFTokenList::append(const PDFTokenList& other) {
    for (int i = 0; i < other.count; ++i)
        pushCopy(other.entries_[i]);
}

// A range outside the list fails before out is touched. A token that is no number yields 0 in its
// place and false at the end, but the values after it are still read.
bool PDFTokenList::getDoubles(double* out, int n, int first) const {
    if (first < 0 || n < 0 || first + n > count)
        return false;
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        const PDFToken& e = entries_[first + i];
        if (e.isNumber()) {
            out[i] = e.getDouble();
        } else {
            out[i] = 0;
            ok = false;
        }
    }
    return ok;
}

bool PDFTokenList::getFixedArray(ASFixed* out, int n, int first) const {
    if (first < 0 || n < 0 || first + n > count)
        return false;
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        if (!entries_[first + i].fixedValue(&out[i])) {
            out[i] = 0;
            ok = false;
        }
    }
    return ok;
}

bool PDFTokenList::getColorValues(ASFixed* out, int n, int first, ASFixed minimum,
                                  ASFixed maximum) const {
    // No values wanted succeeds for any position inside the list or at its end, without touching
    // out.
    if (n == 0)
        return first >= 0 && first <= count;
    const bool ok = getFixedArray(out, n, first);
    // Clamping happens only when every token was a number; on failure out holds the unclamped
    // values, with zeros for the others.
    if (ok)
        for (int i = 0; i < n; ++i)
            out[i] = out[i] < minimum ? minimum : (out[i] > maximum ? maximum : out[i]);
    return ok;
}

bool PDFTokenList::containsString(const char* needle, int minLength) const {
    for (int i = 0; i < count; ++i) {
        const PDFToken& e = entries_[i];
        // Hex strings are not searched, only literal ones of at least minLength bytes.
        if (e.kind == PDFToken::kString && static_cast<int>(e.text.size()) >= minLength &&
            e.text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// Stops at the first token that does not fit. The buffer then still holds the complete tokens
// before it, and length counts just those.
bool PDFTokenList::format(char* buffer, int room, int* length) const {
    int used = 0;
    if (room > 0)
        buffer[0] = 0;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const int n = entries_[i].format(buffer + used, room - used);
        if (n == 0) {
            ok = false;
            break;
        }
        used += n;
    }
    if (length)
        *length = used;
    return ok;
}

void PDFTokenList::pop(int n) {
    // The popped tokens stay allocated behind count for later pushes.
    count = n >= count ? 0 : count - n;
}

namespace {

// The index where each operand before the operator on top begins, in order; false when a token
// there is no operand nor part of one (a delimiter that closes nothing, an array or dictionary
// left open, a brace).
bool operandStarts(const PDFTokenList& list, std::vector<int>& starts) {
    starts.clear();
    int depth = 0;
    // The last token is left out as the operator. For /P << /MCID 0 >> BDC the starts are 0 and 1:
    // the dictionary counts as one operand because its inner tokens lie at depth 1. A start is
    // recorded before the depth changes, so it points at the opening delimiter.
    for (int i = 0; i + 1 < list.count; ++i) {
        const PDFToken& t = list.at(i);
        if (depth == 0)
            starts.push_back(i);
        if (t.isDelimiter("[") || t.isDelimiter("<<"))
            ++depth;
        else if (t.isDelimiter("]") || t.isDelimiter(">>"))
            --depth;
        if (depth < 0 || t.isDelimiter("{") || t.isDelimiter("}"))
            return false;
    }
    return depth == 0;
}

} // namespace

// Gives -1 when the tokens below the top do not form whole operands.
int PDFTokenList::operandCount() const {
    std::vector<int> starts;
    return operandStarts(*this, starts) ? static_cast<int>(starts.size()) : -1;
}

// A negative want, as pdfContentOperandCount returns for an unknown operator, leaves the list
// alone. Missing numbers are padded with zeros behind the present ones, so "5 m" becomes "5 0 m";
// surplus operands are dropped from the front, so "1 2 3 m" becomes "2 3 m".
PDFTokenList::OperandFit PDFTokenList::fitOperands(int want, Operands kind) {
    std::vector<int> starts;
    // Tokens that are no operands are left for the operator to refuse.
    if (want < 0 || count == 0 || !operandStarts(*this, starts))
        return OperandFit::Fits;
    const int have = static_cast<int>(starts.size());
    if (have == want)
        return OperandFit::Fits;
    if (have < want) {
        // A missing font size or dash phase is a number too, once the name or array stands.
        const bool numbersMissing =
            kind == Operands::Numbers ||
            (kind == Operands::NumbersAfterFirst && have >= 1 && !at(0).isNumber());
        if (!numbersMissing)
            return OperandFit::Short;
        // The zeros go between the operands and the operator.
        const PDFToken op = at(count - 1);
        // The operator was copied first because the first zero takes over its slot.
        count -= 1;
        for (int i = have; i < want; ++i) {
            PDFToken& zero = next(10);
            // Resets the whole slot, which can hold the operator or an older token.
            zero = PDFToken();
        }
        pushCopy(op);
        return OperandFit::Padded;
    }
    // The last want operands are kept, from where the first of them starts. With want 0 there is
    // no such start, so everything below the operator goes.
    const int drop = want == 0 ? count - 1 : starts[static_cast<size_t>(have - want)];
    // Tf's last operands without the font name, d's without the array: the operand of the
    // other kind is missing.
    if (kind == Operands::NumbersAfterFirst && want > 0 && at(drop).isNumber())
        return OperandFit::Short;
    // The dropped tokens move behind the count, keeping their buffers for later pushes.
    std::rotate(entries_.begin(), entries_.begin() + drop, entries_.begin() + count);
    count -= drop;
    return OperandFit::Surplus;
}

// Without an operator on top there is nothing to compare with, and the list is reported as
// fitting.
PDFTokenList::OperandFit PDFTokenList::fitOperands() {
    if (count == 0 || at(count - 1).kind != kOperator)
        return OperandFit::Fits;
    Operands kind = Operands::Any;
    const int want = pdfContentOperandCount(static_cast<ASAtom>(at(count - 1).value), &kind);
    return fitOperands(want, kind);
}

bool pdfIsTextOperator(ASAtom op) {
    // The atoms are looked up once, on the first call; later calls compare integers only.
    static const std::array<ASAtom, 16> kText = [] {
        std::array<ASAtom, 16> ops{};
        const char* const names[] = {"BT", "ET", "Tc", "Tw", "Tz", "TL", "Tf", "Tr",
                                     "Ts", "Td", "TD", "Tm", "T*", "Tj", "TJ", "'"};
        for (size_t i = 0; i < ops.size(); ++i)
            ops[i] = ASAtomFromString(names[i]);
        return ops;
    }();
    static const ASAtom kShowSpaced = ASAtomFromString("\"");
    return op == kShowSpaced || std::find(kText.begin(), kText.end(), op) != kText.end();
}

// Too few operands count for every operator, padded or surplus ones only for text operators.
bool pdfWritesMisfitAsRead(ASAtom op, PDFTokenList::OperandFit fit) {
    return fit == PDFTokenList::OperandFit::Short ||
           (fit != PDFTokenList::OperandFit::Fits && pdfIsTextOperator(op));
}

// Trims the source text of an operator and its operands and ends it with one newline; a range of
// blanks alone gives just the newline.
std::string pdfOperatorAsRead(const char* begin, const char* end) {
    auto blank = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    };
    while (begin < end && blank(*begin))
        ++begin;
    while (end > begin && blank(end[-1]))
        --end;
    return std::string(begin, end) + '\n';
}

// Returns -1 for an operator not in the table and then leaves kind untouched; kind may be null.
int pdfContentOperandCount(ASAtom op, PDFTokenList::Operands* kind) {
    // The operators' operands: n numbers (N), of other kinds among them (A), or numbers after
    // a first of another kind (F: Tf's font name, d's dash array).
    using K = PDFTokenList::Operands;
    constexpr K N = K::Numbers, A = K::Any, F = K::NumbersAfterFirst;
    struct Taken {
        const char* op;
        int operands;
        K kind;
    };
    static const Taken kTaken[] = {
        {"b", 0, N},   {"B", 0, N},  {"b*", 0, N}, {"B*", 0, N}, {"BDC", 2, A}, {"BI", 0, N},
        {"BMC", 1, A}, {"BT", 0, N}, {"BX", 0, N}, {"c", 6, N},  {"cm", 6, N},  {"CS", 1, A},
        {"cs", 1, A},  {"d", 2, F},  {"d0", 2, N}, {"d1", 6, N}, {"Do", 1, A},  {"DP", 2, A},
        {"EMC", 0, N}, {"ET", 0, N}, {"EX", 0, N}, {"f", 0, N},  {"F", 0, N},   {"f*", 0, N},
        {"G", 1, N},   {"g", 1, N},  {"gs", 1, A}, {"h", 0, N},  {"i", 1, N},   {"J", 1, N},
        {"j", 1, N},   {"K", 4, N},  {"k", 4, N},  {"l", 2, N},  {"m", 2, N},   {"M", 1, N},
        {"MP", 1, A},  {"n", 0, N},  {"q", 0, N},  {"Q", 0, N},  {"re", 4, N},  {"RG", 3, N},
        {"rg", 3, N},  {"ri", 1, A}, {"s", 0, N},  {"S", 0, N},  {"sh", 1, A},  {"T*", 0, N},
        {"Tc", 1, N},  {"Td", 2, N}, {"TD", 2, N}, {"Tf", 2, F}, {"TJ", 1, A},  {"Tj", 1, A},
        {"TL", 1, N},  {"Tm", 6, N}, {"Tr", 1, N}, {"Ts", 1, N}, {"Tw", 1, N},  {"Tz", 1, N},
        {"v", 4, N},   {"w", 1, N},  {"W", 0, N},  {"W*", 0, N}, {"y", 4, N},   {"'", 1, A},
        {"\"", 3, A},
    };
    struct Entry {
        ASAtom op;
        int operands;
        K kind;
        // Order depends on the atom alone, so the lookup below can search with placeholder values
        // in the other fields.
        bool operator<(const Entry& o) const { return op < o.op; }
    };
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        for (const Taken& k : kTaken)
            t.push_back({ASAtomFromString(k.op), k.operands, k.kind});
        // Sorted at run time because atom values are not known until the names are interned; the
        // binary search relies on this order.
        std::sort(t.begin(), t.end());
        return t;
    }();
    const auto it = std::lower_bound(table.begin(), table.end(), Entry{op, 0, A});
    if (it == table.end() || it->op != op)
        return -1;
    if (kind)
        *kind = it->kind;
    return it->operands;
}

namespace {

// Past blanks and comments: up to end, where NUL is a blank, or without end up to the first NUL.
const char* skipContentBlanks(const char* p, const char* end) {
    auto more = [&] { return end ? p < end : *p != 0; };
    // Loops because a comment can be followed by more blanks and further comments: "% a\n  % b\n
    // q" ends at q.
    for (;;) {
        while (more() &&
               (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == '\f' || *p == 0))
            ++p;
        if (!more() || *p != '%')
            return p;
        while (more() && *p != '\n' && *p != '\r')
            ++p;
    }
}

void appendScratch(const char* data, ASInt32 length, void* client) {
    // Appends rather than assigns, so bytes arriving in several calls add up; the string has to be
    // cleared before each read.
    static_cast<std::string*>(client)->append(data, static_cast<size_t>(length));
}

} // namespace

// Returns a positive count when a token was pushed, 0 when only blanks and comments remain, and -1
// when reading failed with other text left. In the last two cases the list is unchanged.
int pdfPushContentToken(ASStm source, char* text, PDFTokenList& list, std::string& scratch,
                        const char* textEnd) {
    PDFLexToken record;
    record.size = sizeof record;
    scratch.clear();
    const int n = pdfReadToken(source, 0, appendScratch, &scratch, &record, text, textEnd);
    if (n <= 0 || record.kind == kPDFLexNone) {
        const char* rest = skipContentBlanks(text, textEnd);
        return n < 0 && (textEnd ? rest < textEnd : *rest != 0) ? -1 : 0;
    }
    const char* start = skipContentBlanks(text, textEnd);
    PDFToken& t = list.push(record);
    if (t.kind == PDFToken::kReal) {
        char* end = nullptr;
        // Parses the number again from its text, since a record that carries only a fixed value is
        // exact to 1/65536 at best. Only real is replaced; value keeps the fixed form that
        // getFixed returns. If nothing parses, the record's number stays.
        const double exact = strtodC(start, &end);
        if (end != start)
            t.real = exact;
    }
    if (record.kind == kPDFLexString) {
        // An empty scratch leaves the text taken from the record.
        if (!scratch.empty()) {
            t.text.assign(scratch);
            t.value = static_cast<ASInt32>(t.text.size());
        }
        // The record has one kind for both string forms, so the opening character decides. Marking
        // hex strings makes format write them back in hex.
        if (start[0] == '<' && start[1] != '<')
            t.kind = PDFToken::kHexString;
    }
    return n;
}
