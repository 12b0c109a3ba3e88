#include "pdf/cos/pdf_token_list.h"

#include <cmath>
#include <cstring>

ASInt32 PDFTokenList::Entry::intValue() const {
    if (kind == kReal)
        return static_cast<ASInt32>(real < 0 ? std::ceil(real - 0.5) : std::floor(real + 0.5));
    return value;
}

bool PDFTokenList::Entry::fixedValue(ASFixed* out) const {
    if (kind == kInteger) {
        const ASInt32 v = value > 32767 ? 32767 : (value < -32767 ? -32767 : value);
        *out = static_cast<ASFixed>(static_cast<ASUns32>(v) << 16);
        return true;
    }
    if (kind == kReal) {
        *out = value;
        return true;
    }
    return false;
}

PDFTokenList::PDFTokenList(int capacity) : entries_(capacity > 10 ? capacity : 10) {}

PDFTokenList::Entry& PDFTokenList::next(int growBy) {
    if (count >= capacity())
        entries_.resize(entries_.size() + (growBy > 0 ? growBy : 10));
    Entry& e = entries_[count++];
    e.text.clear();
    e.real = 0;
    return e;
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

void PDFTokenList::push(const PDFLexToken& token) {
    Entry& e = next(10);
    switch (token.kind) {
    case kPDFLexInteger:
        if (token.length == 8) {
            // A number beyond the host's range re-read by the token reader: a clamped real.
            double d = 0;
            std::memcpy(&d, token.text, sizeof d);
            e.kind = kReal;
            e.value = doubleToFixed(d);
            e.real = e.value / 65536.0;
        } else {
            e.kind = kInteger;
            e.value = token.value;
        }
        break;
    case kPDFLexReal: {
        double d = token.value / 65536.0;
        if (token.length == 8)
            std::memcpy(&d, token.text, sizeof d);
        e.kind = kReal;
        e.value = token.value > 0x7FFFF0A4
                      ? 0x7FFFF0A4
                      : (token.value < -0x7FFFF0A4 ? -0x7FFFF0A4 : token.value);
        e.real = d;
        break;
    }
    case kPDFLexName: {
        const char c = token.text[0];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
            e.kind = kOperator;
            e.value = token.value;
        } else {
            e.kind = kName;
            e.value = token.length;
        }
        e.text.assign(token.text, token.length > 0 && token.length < 256 ? token.length
                                                                         : std::strlen(token.text));
        break;
    }
    case kPDFLexString:
        e.kind = kString;
        e.text.assign(token.text, token.length > 0 && token.length < 256 ? token.length : 0);
        e.value = static_cast<ASInt32>(e.text.size());
        break;
    default:
        e.kind = kName;
        e.value = 0;
        break;
    }
}

void PDFTokenList::pushCopy(const Entry& entry) {
    Entry copy = entry;
    next(capacity() > 10 ? capacity() : 10) = std::move(copy);
}

void PDFTokenList::pushBooleans(const ASInt32* values, int n) {
    for (int i = 0; i < n; ++i) {
        Entry& e = next(10);
        e.kind = kBoolean;
        e.value = values[i] ? 1 : 0;
    }
}

void PDFTokenList::pushIntegers(const ASInt32* values, int n) {
    for (int i = 0; i < n; ++i) {
        Entry& e = next(10);
        e.kind = kInteger;
        e.value = values[i];
    }
}

void PDFTokenList::pushFixed(const ASFixed* values, int n) {
    for (int i = 0; i < n; ++i) {
        Entry& e = next(10);
        const ASFixed f = values[i];
        if ((f & 0xFFFF) == 0) {
            e.kind = kInteger;
            e.value = f >> 16;
        } else {
            e.kind = kReal;
            e.value = f;
            e.real = f / 65536.0;
        }
    }
}

void PDFTokenList::pushReals(const double* values, int n) {
    for (int i = 0; i < n; ++i) {
        const ASFixed f = doubleToFixed(values[i]);
        pushFixed(&f, 1);
    }
}

bool PDFTokenList::getFixedArray(ASFixed* out, int n, int first) const {
    if (first < 0 || first + n > count)
        return false;
    for (int i = 0; i < n; ++i)
        if (!entries_[first + i].fixedValue(&out[i]))
            return false;
    return true;
}

bool PDFTokenList::getNumbers(double* out, int n, int first) const {
    if (first < 0 || first + n > count)
        return false;
    for (int i = 0; i < n; ++i) {
        const Entry& e = entries_[first + i];
        if (e.kind == kInteger)
            out[i] = e.value;
        else if (e.kind == kReal)
            out[i] = e.real;
        else
            return false;
    }
    return true;
}

void PDFTokenList::pop(int n) {
    count = n >= count ? 0 : count - n;
}
