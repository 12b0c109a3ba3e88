// PDFTokenList: a growable array of operand tokens as the content lexer reads them (numbers,
// booleans, names, operators, strings), shared by the content interpreter and the calculator
// functions. Entries own their text. The depth may be set to 0 directly to empty the list.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/calls.h"

class PDFTokenList {
public:
    enum Kind : ASInt16 {
        kInteger = 0,
        kReal = 1,
        kBoolean = 2,
        kName = 3,
        kOperator = 4,
        kString = 5
    };

    struct Entry {
        Kind kind = kInteger;
        // The integer; a real's 16.16 value; the boolean; an operator's atom; a text's length.
        ASInt32 value = 0;
        // A real's double.
        double real = 0;
        // A name's or string's bytes.
        std::string text;

        bool isNumber() const { return kind == kInteger || kind == kReal; }
        // A real's double rounded half away from zero, otherwise the stored value.
        ASInt32 intValue() const;
        // Integers clamped to +-32767 and scaled; reals their fixed value. False for others.
        bool fixedValue(ASFixed* out) const;
    };

    explicit PDFTokenList(int capacity);
    PDFTokenList(const PDFTokenList&) = delete;
    PDFTokenList& operator=(const PDFTokenList&) = delete;

    // An entry made from a record of pdfReadToken.
    void push(const PDFLexToken& token);
    void pushCopy(const Entry& entry);
    void pushBooleans(const ASInt32* values, int n);
    void pushIntegers(const ASInt32* values, int n);
    // Each value clamped to +-32767, scaled to 16.16 with halves away from zero (not a number:
    // 0x80000000); integer entries when the fraction is 0, else reals.
    void pushReals(const double* values, int n);
    void pushFixed(const ASFixed* values, int n);
    // Entries first..first+n-1 as 16.16 values; false when fewer entries or one is no number.
    bool getFixedArray(ASFixed* out, int n, int first) const;
    bool getNumbers(double* out, int n, int first) const;

    // Removes the top n entries (no more than there are).
    void pop(int n);

    int count = 0;
    int capacity() const { return static_cast<int>(entries_.size()); }
    Entry& at(int i) { return entries_[i]; }
    const Entry& at(int i) const { return entries_[i]; }
    Entry& top(int fromTop = 0) { return entries_[count - 1 - fromTop]; }

    static ASFixed doubleToFixed(double v);

private:
    Entry& next(int growBy);
    std::vector<Entry> entries_;
};
