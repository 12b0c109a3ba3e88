/*
 * Gathers the text of a content stream and formats numbers into it. Appended bytes collect in one
 * memory buffer; when it runs short, flush moves them to the end of a spill file, so the whole
 * text is the file's bytes followed by the buffer's. The number writers reserve 48 bytes with
 * ensureRoom, then let the free formatting functions print straight into the buffer and advance
 * used_. getStream reads from memory until a spill file exists and from the file afterwards, and
 * toStream builds on it.
 */
#include "pdf/cos/pdf_content_buf.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pdf/cos/cos_access.h"

namespace {

constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

} // namespace

// Works on one integer: 12.5 with 3 decimals gives s = 12500, split by the scale 1000 into 12 and
// 500; two trailing zeros go, one digit is left, and the text is 12.5.
int formatScaledDecimals(char* buffer, double x, int decimals, DecimalPoint point) {
    const double s = x * kPowersOfTen[decimals];
    // The negated comparison also sends NaN to the general way.
    if (!(std::fabs(s) < 1099511627776.0))
        return -1;
    const double r = std::nearbyint(s);
    if (r == 0 || std::fabs(s - r) > 0.5 - 1.0 / 1024)
        return -1;
    int64_t n = static_cast<int64_t>(r);
    char* at = buffer;
    if (n < 0) {
        *at++ = '-';
        n = -n;
    }
    const int64_t scale = static_cast<int64_t>(kPowersOfTen[decimals]);
    at = std::to_chars(at, buffer + 24, n / scale).ptr;
    int64_t fraction = n % scale;
    if (fraction != 0 || point == DecimalPoint::Always)
        *at++ = '.';
    if (fraction != 0) {
        int digits = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        char* const end = at + digits;
        // Filled from the last digit back, so places the fraction does not reach become zeros: 5
        // in two places is written 05.
        for (char* d = end; d-- > at; fraction /= 10)
            *d = static_cast<char>('0' + fraction % 10);
        at = end;
    }
    return static_cast<int>(at - buffer);
}

int formatFixedDecimals(char* buffer, double x, int decimals) {
    int n = formatScaledDecimals(buffer, x, decimals, DecimalPoint::Always);
    // 2.5 with 3 decimals comes back with one digit after the point, so two zeros are added for
    // 2.500. A result of -1 skips the search and goes to the general way.
    if (const char* point =
            n > 0 ? static_cast<const char*>(std::memchr(buffer, '.', size_t(n))) : nullptr) {
        // Only the dropped zeros come back.
        for (int digits = int(buffer + n - point - 1); digits < decimals; ++digits)
            buffer[n++] = '0';
        return n;
    }
    const auto r = std::to_chars(buffer, buffer + 47, x, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? int(r.ptr - buffer) : 0;
}

int formatReal(char* buffer, double x, int code, TrailingBlank blank) {
    const int decimals = code >= 1 && code <= 5 ? code : 8;
    // The clamp bounds the text to a sign, 16 digits, a point and 8 decimals, so the general way
    // below stays within its 40 characters. The negated test lets NaN in, which becomes 0.
    if (!(std::fabs(x) <= kMaxContentNumber))
        x = std::isnan(x) ? 0.0 : (x < 0 ? -kMaxContentNumber : kMaxContentNumber);
    int n = formatScaledDecimals(buffer, x, decimals, DecimalPoint::BeforeFraction);
    if (n < 0) {
        auto r = std::to_chars(buffer, buffer + 40, x, std::chars_format::fixed, decimals);
        n = static_cast<int>(r.ptr - buffer);
        // Zero arrives here because the fast road refuses it: 0.00000 is cut back to its point,
        // then the point goes too.
        while (n > 2 && buffer[n - 1] == '0')
            --n;
        if (n > 1 && buffer[n - 1] == '.')
            --n;
    }
    if (blank == TrailingBlank::Written)
        buffer[n++] = ' ';
    buffer[n] = 0;
    return n;
}

// The floor of 64 bytes keeps the 48 that the number writers reserve obtainable after a flush.
PDFContentBuf::PDFContentBuf(const char* folder, ASInt32 capacity)
    : data_(static_cast<char*>(std::malloc(capacity > 64 ? capacity : 64))),
      capacity_(capacity > 64 ? capacity : 64), owned_(true), folder_(folder ? folder : "") {}

PDFContentBuf::PDFContentBuf(const char* folder, char* buffer, ASInt32 capacity)
    : data_(buffer), capacity_(capacity), owned_(false), folder_(folder ? folder : "") {}

PDFContentBuf::~PDFContentBuf() {
    closeSpillFile();
    if (owned_)
        std::free(data_);
}

// The file is closed before it is removed, and the path is released last because the removal needs
// it. Host errors end here, since the destructor calls this, and the members are cleared either
// way.
void PDFContentBuf::closeSpillFile() {
    if (spill_) {
        DURING
        ASFileClose(spill_);
        ASFileSysRemoveFile(fileSys_, spillPath_);
        HANDLER
        END_HANDLER
        spill_ = nullptr;
    }
    if (spillPath_) {
        DURING
        ASFileSysReleasePath(fileSys_, spillPath_);
        HANDLER
        END_HANDLER
        spillPath_ = nullptr;
    }
}

void PDFContentBuf::reset() {
    closeSpillFile();
    used_ = 0;
    flushed_ = 0;
}

std::string PDFContentBuf::spillPath() const {
    char text[4096];
    if (spillPath_ && pdfPathToString(fileSys_, spillPath_, text, sizeof text))
        return text;
    return {};
}

bool PDFContentBuf::openSpillFile() {
    if (spill_)
        return true;
    std::string folder = folder_;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    bool ok = false;
    DURING
    fileSys_ = ASGetDefaultFileSys();
    ASPathName dir = pdfPathFromCString(fileSys_, folder.c_str());
    if (dir) {
        // Made and opened in one step: no name is tested first, so another process cannot
        // slip a file or link in between.
        ok =
            ASFileSysCreateTempFile(fileSys_, dir, "KRVS_Buf", &spill_, &spillPath_) == 0 && spill_;
        ASFileSysReleasePath(fileSys_, dir);
    }
    HANDLER
    ok = false;
    END_HANDLER
    if (!ok)
        spill_ = nullptr;
    return ok;
}

bool PDFContentBuf::writeToSpill(const char* bytes, ASInt32 length) {
    if (!openSpillFile())
        return false;
    ASTArraySize written = 0;
    DURING
    written = ASFileWrite(spill_, bytes, length);
    HANDLER
    written = -1;
    END_HANDLER
    if (written > 0)
        flushed_ += written;
    return written == length;
}

bool PDFContentBuf::flush() {
    if (used_ == 0)
        return spill_ != nullptr || openSpillFile();
    const bool ok = writeToSpill(data_, used_);
    if (ok)
        used_ = 0;
    return ok;
}

// Strictly more than room has to be free, which leaves a byte for the terminating zero of the
// formatters. The capacity is not measured again after a flush, so room must stay below it.
bool PDFContentBuf::ensureRoom(ASInt32 room) {
    return capacity_ - used_ > room || flush();
}

bool PDFContentBuf::Write(const char* bytes, ASInt32 length) {
    if (length <= 0)
        return true;
    // Buffered bytes are flushed before a long text goes straight to the file; otherwise it would
    // land ahead of text appended earlier.
    if (capacity_ - used_ < length) {
        if (!flush())
            return false;
        if (length > capacity_)
            return writeToSpill(bytes, length); // never fits: straight to the file
    }
    std::memcpy(data_ + used_, bytes, static_cast<size_t>(length));
    used_ += length;
    return true;
}

bool PDFContentBuf::Write(const char* text) {
    return Write(text, static_cast<ASInt32>(std::strlen(text)));
}

bool PDFContentBuf::putName(const char* text, const char* after) {
    if (!text || !*text)
        return false;
    // Name and suffix are joined first and written in one call, so a failed flush leaves neither
    // half in the buffer.
    std::string name = "/";
    pdfAppendNameSyntax(name, text, std::strlen(text));
    if (after)
        name += after;
    return Write(name.data(), static_cast<ASInt32>(name.size()));
}

bool PDFContentBuf::putName(ASAtom name, const char* after) {
    return putName(name == ASAtomNull ? nullptr : ASAtomGetString(name), after);
}

bool PDFContentBuf::putDouble(double x, int code) {
    if (!ensureRoom(48))
        return false;
    used_ += formatReal(data_ + used_, x, code, TrailingBlank::Omitted);
    return true;
}

bool PDFContentBuf::putDoubles(const double* x, int count, int code) {
    for (int i = 0; i < count; ++i) {
        if (!ensureRoom(48))
            return false;
        used_ += formatReal(data_ + used_, x[i], code, TrailingBlank::Written);
    }
    return true;
}

namespace {

constexpr int64_t kTens[] = {1, 10, 100, 1000, 10000, 100000};

// The magnitude of f rounded half up to d decimals, in units of the last decimal (the text
// ASFixedToCString writes for those decimals).
int64_t scaledTo(ASFixed f, int d) {
    // Widened first, as the most negative 16.16 value has no positive counterpart in 32 bits. For
    // 6554, the stored form of 0.1, and one decimal: 6554 * 10 * 2 + 65536 = 196616, and dividing
    // by 131072 gives 1. Read back, 0.1 * 65536 = 6553.6 rounds to 6554 again.
    const int64_t mag = std::llabs(static_cast<int64_t>(f));
    return (mag * kTens[d] * 2 + 65536) / (2 * 65536);
}

// Whether the text of that value reads back as f (the nearest 16.16 step, as the content
// lexer takes it). The quotient of two exact integers is the double nearest the decimal, as
// reading the text gives it.
bool readsBackAs(ASFixed f, int64_t scaled, int d) {
    const double v = static_cast<double>(f < 0 ? -scaled : scaled) / static_cast<double>(kTens[d]);
    return std::lround(v * 65536.0) == static_cast<long>(f);
}

int writeScaled(char* buffer, ASFixed f, int64_t scaled, int d) {
    char* p = buffer;
    // A value rounded to nothing loses its sign: -1 (about -0.000015) with 2 decimals gives 0.
    if (f < 0 && scaled != 0)
        *p++ = '-';
    p = std::to_chars(p, buffer + 40, scaled / kTens[d]).ptr;
    int64_t frac = scaled % kTens[d];
    if (frac != 0) {
        int digits = d;
        for (; frac % 10 == 0; frac /= 10)
            --digits;
        *p++ = '.';
        char* end = p + digits;
        for (char* q = end; q > p; frac /= 10)
            *--q = static_cast<char>('0' + frac % 10);
        p = end;
    }
    *p = 0;
    return static_cast<int>(p - buffer);
}

} // namespace

int formatFixed(char* buffer, ASFixed f, int decimals) {
    // The nearest text of the most decimals can lie a step's fraction away from a shorter text
    // that reads back to the same value (0.1 is stored as 0.100006 and would come back as
    // .10001): the fewest decimals that read back unchanged are written, so values read from
    // a page are written as they stood. Fewer decimals than asked can only shorten the text.
    // Worked out in integers: numbers are most of a page's content.
    const int most = decimals < 0 ? 0 : (decimals > 5 ? 5 : decimals);
    // The smallest step, 1, reads back as 0 with 0 to 4 decimals, so when 5 are allowed it is
    // written as 0.00002.
    for (int d = 0; d < most; ++d) {
        const int64_t scaled = scaledTo(f, d);
        if (readsBackAs(f, scaled, d))
            return writeScaled(buffer, f, scaled, d);
    }
    return writeScaled(buffer, f, scaledTo(f, most), most);
}

bool PDFContentBuf::putFixed(ASFixed f, int decimals) {
    if (!ensureRoom(48))
        return false;
    used_ += formatFixed(data_ + used_, f, decimals);
    return true;
}

bool PDFContentBuf::putFixedArray(const ASFixed* f, int count, int decimals) {
    for (int i = 0; i < count; ++i) {
        if (!putFixed(f[i], decimals))
            return false;
        // The blank needs no check of its own: putFixed made sure of more than 48 free bytes, and
        // a 16.16 number takes 12 at most.
        data_[used_++] = ' ';
    }
    return true;
}

CosObj PDFContentBuf::toStream(CosDoc doc, CosObj attributes) {
    ASStm stm = getStream();
    if (!stm)
        return CosNewNull();
    CosObj stream = CosNewNull();
    DURING
    stream = CosNewStream(doc, true, stm, 0, true, attributes, CosNewNull(), -1);
    HANDLER
    stream = CosNewNull();
    END_HANDLER
    ASStmClose(stm);
    return stream;
}

ASStm PDFContentBuf::getStream() {
    static const char kBlank[] = " ";
    ASStm stm = nullptr;
    DURING
    if (flushed_ + used_ == 0) {
        stm = ASMemStmRdOpen(kBlank, 1);
    } else if (!spill_) {
        stm = ASMemStmRdOpen(data_, static_cast<ASSize_t>(used_));
    } else if (flush()) {
        ASFileSetPos(spill_, 0);
        stm = ASFileStmRdOpen(spill_, 0);
    }
    HANDLER
    stm = nullptr;
    END_HANDLER
    return stm;
}
