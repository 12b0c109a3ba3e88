// Entries of the "Core" table: atoms, errors, callbacks, memory and fixed point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/host.h"
#include "core/host_entries.h"
#include "fpsdk/pd_types.h"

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

struct KnownError {
    ASErrorCode code;
    const char* text;
};

const KnownError kKnownErrors[] = {
    {genErrNoError, "No error."},
    {genErrGeneral, "An internal error occurred."},
    {genErrNoMemory, "Out of memory."},
    {genErrBadParm, "Bad parameter."},
    {genErrBadUnlock, "Bad unlock."},
    {genErrNotImplemented, "This operation is not available in this host."},
    {genErrResourceLoadFailed, "A resource could not be loaded."},
    {genErrCancelled, "The operation was cancelled."},
    {genErrNoUI, "There is no user interface: the host runs headless."},
    {genErrNumberOutOfRange, "A number is out of range."},
    {genErrBadHFT, "Bad host function table."},
    {genErrPermissionDenied, "The document's permissions do not allow this operation."},
    {fileErrGeneral, "A file error occurred."},
    {fileErrFNF, "The file could not be found."},
    {fileErrIO, "An input/output error occurred."},
    {fileErrEOF, "Unexpected end of file."},
    {fileErrPermission, "Permission denied."},
    {fileErrBadPath, "Bad file name."},
    {fileErrWrPerm, "The file cannot be written."},
    {cosErrGeneral, "The PDF file holds an object that cannot be read."},
    {cosErrInvalidObj, "A PDF object was used after its document was closed, or in another "
                       "document."},
    {cosErrExpectedNumber, "A PDF object is not a number where a number is needed."},
    {cosErrExpectedBoolean, "A PDF object is not a boolean where a boolean is needed."},
    {cosErrExpectedName, "A PDF object is not a name where a name is needed."},
    {cosErrExpectedString, "A PDF object is not a string where a string is needed."},
    {cosErrExpectedDict, "A PDF object is not a dictionary where a dictionary is needed."},
    {cosErrExpectedArray, "A PDF object is not an array where an array is needed."},
    {cosErrExpectedStream, "A PDF object is not a stream where a stream is needed."},
    {cosErrArrayBounds, "An index lies outside a PDF array."},
    {cosErrDocMismatch, "PDF objects of two different documents were mixed."},
    {cosErrBadFilter, "A stream's data cannot be decoded: its filter is unknown or fails."},
    {cosErrStreamClosed, "The stream was read after its document was closed."},
    {cosErrStreamDamaged, "A stream's data is damaged: it ends early or fails its check."},
    {cosSynErrGeneral, "The PDF file has a syntax error."},
    {cosSynErrNumberRange, "A number in the PDF file is out of range."},
    {cosSynErrInlineImage, "An inline image in a page's content is damaged."},
    {pdErrBadFile, "The file is not a PDF file, or is damaged beyond repair."},
    {pdErrNeedPassword, "The file is encrypted and needs a password to open."},
    {pdErrBadPassword, "The file is encrypted and the password given does not open it."},
    {pdErrNeedsRepair, "The file is damaged and was not opened, as repair was not allowed."},
    {pdErrSaveFailed, "The document could not be saved; the old file is left as it was."},
    {pdErrDamaged, "The file is damaged beyond repair: no catalog or page could be recovered."},
    {pdErrBadPageNumber, "There is no page with that number."},
    {pdErrNotAPage, "The object is not a page."},
    {pdErrBadAnnotIndex, "There is no annotation with that number."},
    {pdErrDrawFailed, "The page could not be drawn."},
    {fontErrNotFound, "The font was not found."},
    {fontErrBadFont, "The font is damaged or of a kind that cannot be used."},
};

} // namespace

char* ASGetErrorString(ASErrorCode code, char* buffer, ASSize_t bufferSize) {
    if (!buffer || bufferSize == 0)
        return buffer;
    const char* text = Host::instance().registeredErrorString(code);
    for (auto& k : kKnownErrors)
        if (!text && k.code == code)
            text = k.text;
    char fallback[64];
    if (!text) {
        std::snprintf(fallback, sizeof fallback, "Error 0x%08X (system %d, code %d).",
                      static_cast<unsigned>(code), ErrGetSystem(code), ErrGetCode(code));
        text = fallback;
    }
    // Error texts are at most 255 characters, and never longer than the caller's buffer.
    size_t n = std::min<size_t>({std::strlen(text), 255, bufferSize - 1});
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

std::string describeError(ASErrorCode code) {
    char text[256];
    ASGetErrorString(code, text, sizeof text);
    char tail[32];
    std::snprintf(tail, sizeof tail, " (error 0x%08X)", static_cast<unsigned>(code));
    return std::string(text) + tail;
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
