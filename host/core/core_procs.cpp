// Entries of the "Core" table: atoms, errors, callbacks, memory and fixed point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/host.h"
#include "core/host_entries.h"
#include "fpsdk/pd_types.h"
#include "views/host_texts.h"

namespace fphost {

ASAtom ASAtomFromString(const char* text) {
    return Host::instance().atomFromString(text);
}

ASBool ASAtomExistsForString(const char* text) {
    return Host::instance().atomExists(text);
}

const char* ASAtomGetString(ASAtom atom) {
    const char* s = Host::instance().atomString(atom);
    if (!s)
        raise(genErrBadParm);
    return s;
}

void ASRaise(ASErrorCode code) {
    throw ASHostError(code);
}

namespace {

// The host's own error codes and their texts in the host's language.
struct KnownError {
    ASErrorCode code;
    HostText text;
};

constexpr KnownError kKnownErrors[] = {
    {genErrNoError, HostText::ErrNoError},
    {genErrGeneral, HostText::ErrGeneral},
    {genErrNoMemory, HostText::ErrNoMemory},
    {genErrBadParm, HostText::ErrBadParm},
    {genErrBadUnlock, HostText::ErrBadUnlock},
    {genErrNotImplemented, HostText::ErrNotImplemented},
    {genErrResourceLoadFailed, HostText::ErrResourceLoadFailed},
    {genErrCancelled, HostText::ErrCancelled},
    {genErrNoUI, HostText::ErrNoUI},
    {genErrNumberOutOfRange, HostText::ErrNumberOutOfRange},
    {genErrBadHFT, HostText::ErrBadHFT},
    {genErrPermissionDenied, HostText::ErrPermissionDenied},
    {fileErrGeneral, HostText::ErrFileGeneral},
    {fileErrFNF, HostText::ErrFileNotFound},
    {fileErrIO, HostText::ErrFileIO},
    {fileErrEOF, HostText::ErrFileEOF},
    {fileErrPermission, HostText::ErrFilePermission},
    {fileErrBadPath, HostText::ErrFileBadPath},
    {fileErrWrPerm, HostText::ErrFileWritePermission},
    {fileErrDiskFull, HostText::ErrFileDiskFull},
    {fileErrTooLarge, HostText::ErrFileTooLarge},
    {cosErrGeneral, HostText::ErrCosGeneral},
    {cosErrInvalidObj, HostText::ErrCosInvalidObj},
    {cosErrExpectedNumber, HostText::ErrCosExpectedNumber},
    {cosErrExpectedBoolean, HostText::ErrCosExpectedBoolean},
    {cosErrExpectedName, HostText::ErrCosExpectedName},
    {cosErrExpectedString, HostText::ErrCosExpectedString},
    {cosErrExpectedDict, HostText::ErrCosExpectedDict},
    {cosErrExpectedArray, HostText::ErrCosExpectedArray},
    {cosErrExpectedStream, HostText::ErrCosExpectedStream},
    {cosErrArrayBounds, HostText::ErrCosArrayBounds},
    {cosErrDocMismatch, HostText::ErrCosDocMismatch},
    {cosErrBadFilter, HostText::ErrCosBadFilter},
    {cosErrStreamClosed, HostText::ErrCosStreamClosed},
    {cosErrStreamDamaged, HostText::ErrCosStreamDamaged},
    {cosSynErrGeneral, HostText::ErrSyntaxGeneral},
    {cosSynErrNumberRange, HostText::ErrSyntaxNumberRange},
    {cosSynErrInlineImage, HostText::ErrSyntaxInlineImage},
    {pdErrBadFile, HostText::ErrBadFile},
    {pdErrNeedPassword, HostText::ErrNeedPassword},
    {pdErrBadPassword, HostText::ErrBadPassword},
    {pdErrUnknownSecurity, HostText::ErrUnknownSecurity},
    {pdErrNeedsRepair, HostText::ErrNeedsRepair},
    {pdErrSaveFailed, HostText::ErrSaveFailed},
    {pdErrDamaged, HostText::ErrDamaged},
    {pdErrBadPageNumber, HostText::ErrBadPageNumber},
    {pdErrNotAPage, HostText::ErrNotAPage},
    {pdErrBadAnnotIndex, HostText::ErrBadAnnotIndex},
    {pdErrDrawFailed, HostText::ErrDrawFailed},
    {fontErrNotFound, HostText::ErrFontNotFound},
    {fontErrBadFont, HostText::ErrFontBad},
};

} // namespace

char* ASGetErrorString(ASErrorCode code, char* buffer, ASSize_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return buffer;
    const char* text = Host::instance().registeredErrorString(code);
    for (auto& k : kKnownErrors)
        if (!text && k.code == code)
            text = hostText(k.text);
    char fallback[96];
    if (!text) {
        std::snprintf(fallback, sizeof fallback, hostText(HostText::ErrUnknown),
                      static_cast<unsigned>(code), ErrGetSystem(code), ErrGetCode(code));
        text = fallback;
    }
    // Error texts are at most 255 bytes, and never longer than the caller's buffer; a cut
    // never splits a character.
    size_t n = std::min<size_t>({std::strlen(text), 255, bufferSize - 1});
    while (n > 0 && n < std::strlen(text) && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

std::string describeError(ASErrorCode code) {
    char text[256];
    ASGetErrorString(code, text, sizeof text);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return std::string(text) + hostText(HostText::ErrCodeTail, hex);
}

ASErrorCode ASRegisterErrorString(ASInt32 severity, const char* text) {
    return Host::instance().registerErrorString(severity, text);
}

ASCallback ASCallbackCreate(ExtensionID owner, HFTEntry proc) {
    return Host::instance().createCallback(owner, proc);
}

HFTEntry ASCallbackGetProc(ASCallback callback) {
    return Host::instance().callbackProc(callback);
}

void ASCallbackDestroy(ASCallback callback) {
    Host::instance().destroyCallback(callback);
}

void* ASmalloc(ASSize_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        raise(genErrNoMemory);
    return p;
}

void* ASrealloc(void* ptr, ASSize_t size) {
    void* p = std::realloc(ptr, size ? size : 1);
    if (!p)
        raise(genErrNoMemory);
    return p;
}

void ASfree(void* ptr) {
    std::free(ptr);
}

namespace {

ASFixed saturate(int64_t v) {
    if (v >= fixedPositiveInfinity)
        return fixedPositiveInfinity;
    if (v <= fixedNegativeInfinity)
        return fixedNegativeInfinity;
    return static_cast<ASFixed>(v);
}

} // namespace

ASFixed ASFixedMul(ASFixed a, ASFixed b) {
    int64_t p = static_cast<int64_t>(a) * b;
    // Round half away from zero, as the text form of the product would.
    p = p >= 0 ? (p + 0x8000) >> 16 : -((-p + 0x8000) >> 16);
    return saturate(p);
}

ASFixed ASFixedDiv(ASFixed a, ASFixed b) {
    if (b == 0)
        return a >= 0 ? fixedPositiveInfinity : fixedNegativeInfinity;
    int64_t n = static_cast<int64_t>(a) * 65536;
    int64_t q = n / b;
    int64_t r = n % b;
    // Round to nearest.
    if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(b)))
        q += ((n < 0) != (b < 0)) ? -1 : 1;
    return saturate(q);
}

// result = m2 x m1 in PDF's row-vector notation: a point is transformed by m2, then by m1.
void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
    if (!result || !m1 || !m2)
        raise(genErrBadParm);
    ASFixedMatrix r;
    r.a = ASFixedMul(m2->a, m1->a) + ASFixedMul(m2->b, m1->c);
    r.b = ASFixedMul(m2->a, m1->b) + ASFixedMul(m2->b, m1->d);
    r.c = ASFixedMul(m2->c, m1->a) + ASFixedMul(m2->d, m1->c);
    r.d = ASFixedMul(m2->c, m1->b) + ASFixedMul(m2->d, m1->d);
    r.h = ASFixedMul(m2->h, m1->a) + ASFixedMul(m2->v, m1->c) + m1->h;
    r.v = ASFixedMul(m2->h, m1->b) + ASFixedMul(m2->v, m1->d) + m1->v;
    *result = r;
}

// Rounded to `decimals` places (0 to 5), trailing zeros and a trailing point dropped.
void ASFixedToCString(ASFixed f, char* buffer, ASSize_t bufferSize, ASInt16 decimals) {
    if (!buffer || bufferSize == 0)
        return;
    int d = std::clamp<int>(decimals, 0, 5);
    int64_t scale = 1;
    for (int i = 0; i < d; ++i)
        scale *= 10;
    int64_t mag = std::llabs(static_cast<int64_t>(f));
    int64_t scaled = (mag * scale * 2 + 65536) / (2 * 65536); // round half up on magnitude
    int64_t ip = scaled / scale, fp = scaled % scale;
    char tmp[40];
    int n = std::snprintf(tmp, sizeof tmp, "%s%lld", (f < 0 && scaled != 0) ? "-" : "",
                          static_cast<long long>(ip));
    if (d > 0 && fp != 0) {
        char frac[8];
        for (int i = d; i-- > 0; fp /= 10)
            frac[i] = static_cast<char>('0' + fp % 10);
        int len = d;
        while (len > 0 && frac[len - 1] == '0')
            --len;
        frac[len] = '\0';
        std::snprintf(tmp + n, sizeof tmp - static_cast<size_t>(n), ".%s", frac);
    }
    std::snprintf(buffer, bufferSize, "%s", tmp);
}

ASFixed ASFloatToFixed(double value) {
    if (std::isnan(value))
        raise(genErrNumberOutOfRange);
    double scaled = value * 65536.0;
    if (scaled >= 2147483647.0)
        return fixedPositiveInfinity;
    if (scaled <= -2147483647.0)
        return fixedNegativeInfinity;
    return saturate(std::llround(scaled));
}

double ASFixedToFloat(ASFixed value) {
    return value / 65536.0;
}

} // namespace fphost
