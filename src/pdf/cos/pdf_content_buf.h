// PDFContentBuf: the text of a content stream being written (rewritten pages, marks, traps,
// barcodes). Writers append operators and numbers; when the memory buffer is full its bytes go
// to a spill file made exclusively in the caller's folder, so very large streams need not fit
// in memory. getStream hands the host a read stream over everything written. Numbers are
// written in the C locale whatever the process locale is.
#pragma once

#include <string>

#include "fpsdk/calls.h"

// The largest magnitude of a number in page content that the page model holds: writers write
// every number up to it in full, and the interpreter refuses operands beyond it, which could
// not be written back as they stood.
constexpr double kMaxContentNumber = 1e15;

// Whether a formatted number is followed by one blank (an operand among others) or stands alone.
enum class TrailingBlank : bool { Omitted, Written };
// Writes x with 1..5 decimals (codes 1..5) or 8 (any other code), trailing zeros removed while
// more than two characters remain, then a trailing point; a blank follows when asked. Returns
// the characters written; buffer needs 48 bytes. Computed values beyond kMaxContentNumber are
// written as that magnitude (PDF has no exponent form).
int formatReal(char* buffer, double x, int code, TrailingBlank blank);

// The fast road of the writers above and of the token writer: x with `decimals` (1..8) decimals,
// trailing zeros dropped, when x times 10^decimals, below 2^40, lies clear of a half. The product
// s is then within 2^-14 of the exact one, so when s is more than 2^-10 from a half the correctly
// rounded text is the digits of the integer nearest s with the point set in. The point is
// written before a fraction only, or always ("%.8lf" with its zeros dropped).
// Returns the characters written (at most 24), or -1 for the others (near a tie, large, or
// rounding to zero, whose sign the general way keeps).
enum class DecimalPoint : bool { BeforeFraction, Always };
int formatScaledDecimals(char* buffer, double x, int decimals, DecimalPoint point);

// "%.*f" of x with `decimals` (1..8) as the C locale writes it, every decimal kept: the fast
// road above where it holds, the general way elsewhere. Returns the characters written;
// buffer needs 48 bytes.
int formatFixedDecimals(char* buffer, double x, int decimals);

// Writes the host's text of a 16.16 value with the fewest decimals, up to `decimals` (0..5),
// that read back as the same value; when none does, the nearest text of `decimals` places.
// Returns the characters written; buffer needs 40 bytes.
int formatFixed(char* buffer, ASFixed f, int decimals);

class PDFContentBuf {
public:
    // An owned buffer of the capacity. folder: where a spill file goes (null or empty: TMPDIR,
    // else /tmp).
    PDFContentBuf(const char* folder, ASInt32 capacity);
    // The caller's buffer, which must outlive this object.
    PDFContentBuf(const char* folder, char* buffer, ASInt32 capacity);
    ~PDFContentBuf();
    PDFContentBuf(const PDFContentBuf&) = delete;
    PDFContentBuf& operator=(const PDFContentBuf&) = delete;

    // Deletes a spill file and empties the buffer.
    void reset();
    // False when a needed flush failed (nothing is appended then).
    bool Write(const char* bytes, ASInt32 length);
    bool Write(const char* text);
    // "/" and the name's text in name syntax (pdfAppendNameSyntax); then the text `after` (an
    // operator, a blank) when given. A null or empty text writes nothing and fails.
    bool putName(const char* text, const char* after = nullptr);
    bool putName(ASAtom name, const char* after = nullptr);
    bool putDouble(double x, int code);
    // Each value followed by one blank.
    bool putDoubles(const double* x, int count, int code);
    // A 16.16 value as formatFixed writes it.
    bool putFixed(ASFixed f, int decimals);
    bool putFixedArray(const ASFixed* f, int count, int decimals);
    // Makes sure more than `room` bytes are free, flushing when needed.
    bool ensureRoom(ASInt32 room);
    bool flush();
    bool openSpillFile();
    // A host read stream over everything written, or null. The caller closes it before the
    // buffer changes again. An empty buffer gives a stream of one blank.
    ASStm getStream();
    // A new indirect stream of everything written, with the attributes (its filter encodes it);
    // null when there is no stream to read or the host refuses it.
    CosObj toStream(CosDoc doc, CosObj attributes);

    ASInt32 used() const { return used_; }
    ASInt32 capacity() const { return capacity_; }
    ASInt32 freeRoom() const { return capacity_ - used_; }
    ASInt64 totalFlushed() const { return flushed_; }
    ASInt64 totalWritten() const { return flushed_ + used_; }
    const char* data() const { return data_; }
    bool hasSpillFile() const { return spill_ != nullptr; }
    // The spill file's path text ("" without one).
    std::string spillPath() const;

private:
    void closeSpillFile();
    bool writeToSpill(const char* bytes, ASInt32 length);

    char* data_;
    ASInt32 capacity_;
    bool owned_;
    ASInt32 used_ = 0;
    ASInt64 flushed_ = 0;
    std::string folder_;
    ASFile spill_ = nullptr;
    ASPathName spillPath_ = nullptr;
    ASFileSys fileSys_ = nullptr;
};
