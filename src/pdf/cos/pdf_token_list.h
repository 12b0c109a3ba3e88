// PDFToken and PDFTokenList: content tokens as the content lexer reads them (numbers, booleans,
// names and delimiters, operators, literal and hexadecimal strings) and the growable operand
// list of the content interpreter, the calculator functions and the operator layers. Tokens own
// their bytes and keep their buffers when the list is emptied (count set to 0), so a running
// interpreter allocates nothing per token once its buffers have grown.
#pragma once

#include <string>
#include <vector>

#include "fpsdk/calls.h"

class PDFToken {
public:
    enum Kind : ASInt16 {
        kInteger = 0,
        kReal = 1,
        kBoolean = 2,
        kName = 3, // a name with its leading "/", or a delimiter such as "[" or "<<"
        kOperator = 4,
        kString = 5,
        kHexString = 6,
    };

    Kind kind = kInteger;
    // The integer; a real's 16.16 value; the boolean; an operator's atom; a text's length.
    ASInt32 value = 0;
    // A real's exact double.
    double real = 0;
    // A name's or string's bytes (strings decoded).
    std::string text;

    // A record of the host lexer. Names and keywords become operators when they begin with a
    // letter or are a single quote character, else name-or-delimiter tokens.
    void setFromRecord(const PDFLexToken& record);
    // Appends string bytes delivered in pieces.
    void appendBytes(const char* bytes, int length);
    // Appends hexadecimal text, decoded (blanks skipped; an odd last digit counts as d0).
    void appendHex(const char* text, int length);
    // Kind 1 with the fixed value and its exact double.
    void setFixed(ASFixed f);

    bool isNumber() const { return kind == kInteger || kind == kReal; }
    bool isString() const { return kind == kString || kind == kHexString; }
    double getDouble() const { return kind == kReal ? real : value; }
    // A real's double rounded half away from zero, otherwise the stored value.
    ASInt32 getInt() const;
    // Reals their fixed value, anything else its integer clamped to +-32767 and scaled.
    ASFixed getFixed() const;
    // As getFixed for numbers; false for other kinds.
    bool fixedValue(ASFixed* out) const;
    const char* getText() const { return kind == kName || isString() ? text.c_str() : ""; }
    int getLength() const {
        return kind == kName || isString() ? static_cast<int>(text.size()) : 0;
    }
    bool isOperator(ASAtom atom) const {
        return kind == kOperator && value == static_cast<ASInt32>(atom);
    }
    bool isDelimiter(const char* delimiter) const { return kind == kName && text == delimiter; }

    // Writes the token as content text into buffer (room bytes) and returns the bytes written
    // (not counting the terminating zero); 0 when it does not fit. Numbers are written in the C
    // locale; operators end their line.
    int format(char* buffer, int room) const;
};

class PDFTokenList {
public:
    using Kind = PDFToken::Kind;
    using Entry = PDFToken;
    static constexpr Kind kInteger = PDFToken::kInteger;
    static constexpr Kind kReal = PDFToken::kReal;
    static constexpr Kind kBoolean = PDFToken::kBoolean;
    static constexpr Kind kName = PDFToken::kName;
    static constexpr Kind kOperator = PDFToken::kOperator;
    static constexpr Kind kString = PDFToken::kString;
    static constexpr Kind kHexString = PDFToken::kHexString;

    // At least 10 tokens.
    explicit PDFTokenList(int capacity);
    // A deep copy whose capacity is the source's count (at least 10).
    PDFTokenList(const PDFTokenList& other);
    PDFTokenList& operator=(const PDFTokenList&) = delete;

    // A token made from a record of pdfReadToken; grows by 10 when full.
    PDFToken& push(const PDFLexToken& token);
    void pushCopy(const PDFToken& token);
    void pushOperator(ASAtom op);
    // A name token "/<text of the atom>".
    void pushName(ASAtom name);
    void pushBooleans(const ASInt32* values, int n);
    void pushInts(const ASInt32* values, int n);
    // Each value clamped to +-32767, scaled to 16.16 with halves away from zero (not a number:
    // 0x80000000); integer tokens when the fraction is 0, else reals.
    void pushDoubles(const double* values, int n);
    void pushFixed(const ASFixed* values, int n);
    void append(const PDFTokenList& other);
    void grow(int n);
    PDFToken* last() { return count > 0 ? &entries_[count - 1] : nullptr; }

    // Tokens first..first+n-1; false when fewer tokens or one is no number (0 in its place).
    bool getDoubles(double* out, int n, int first) const;
    bool getFixedArray(ASFixed* out, int n, int first) const;
    // As getFixedArray, each value clamped to [minimum, maximum].
    bool getColorValues(ASFixed* out, int n, int first, ASFixed minimum, ASFixed maximum) const;
    // A literal string of at least minLength bytes containing the text.
    bool containsString(const char* text, int minLength) const;
    // All tokens one after the other, zero-terminated; false when one did not fit (the text
    // written so far stays). length receives the bytes written.
    bool format(char* buffer, int room, int* length) const;

    // Removes the top n tokens (no more than there are).
    void pop(int n);

    // The operands before the operator on top (an array or a dictionary counts as one); -1
    // when a token there is no operand (a delimiter that closes nothing, a brace).
    int operandCount() const;
    // How those operands fit the number the operator takes. Readers disagree on operators with
    // too many or too few: Ghostscript and poppler take the last operands of too many (MuPDF
    // the first); MuPDF takes missing numbers as 0, Ghostscript passes an operator with too few
    // over, poppler stops drawing the stream there. The reading kept: the last of too many, as
    // Ghostscript and poppler; missing numbers as 0, as MuPDF (the engine under the host's
    // views), which keeps the operator, so that what is written back is complete and every
    // reader draws it alike (a path whose rectangle was passed over would leave its painting
    // without a path); an operator missing an operand of another kind passed over.
    enum class OperandFit {
        Fits,    // as many as it takes, or an operator of no fixed count
        Surplus, // more: the first removed, so that its last ones stand before it
        Padded,  // fewer numbers than it takes: zeros appended after them
        // fewer, not only numbers, or a Tf or d whose last operands lack the font name or the
        // dash array: nothing changes, and the operator is passed over
        Short,
    };
    // What the operator takes: how many operands, and whether all of them, or all after the
    // first (Tf's font name, d's dash array), are numbers (so that missing ones may be taken
    // as 0).
    enum class Operands { Any, Numbers, NumbersAfterFirst };
    // For `want` operands (a negative want fits any count; tokens that are no operands fit, for
    // the operator to refuse).
    OperandFit fitOperands(int want, Operands kind);
    // For what the operator on top takes (pdfContentOperandCount).
    OperandFit fitOperands();

    int count = 0;
    int capacity() const { return static_cast<int>(entries_.size()); }
    PDFToken& at(int i) { return entries_[i]; }
    const PDFToken& at(int i) const { return entries_[i]; }
    PDFToken& top(int fromTop = 0) { return entries_[count - 1 - fromTop]; }

    static ASFixed doubleToFixed(double v);

private:
    PDFToken& next(int growBy);
    std::vector<PDFToken> entries_;
};

// The operands a content operator takes; -1 for one whose count follows from the colour space
// or its operands (sc, scn, SC, SCN, PS), for true, false and null, and for unknown operators.
// `kind`, when given, receives whether they are all numbers.
int pdfContentOperandCount(ASAtom op, PDFTokenList::Operands* kind = nullptr);

// Whether the operator is one of a text object or the text state (BT to ", Tf among them).
bool pdfIsTextOperator(ASAtom op);

// Whether a writer that passes the operator through, its operands having fitted as `fit` says,
// writes it back as the file had it rather than as it was read: an operator passed over
// (Short), and a text operator of too many or too few operands. Readers take those apart in
// ways no stated form keeps (MuPDF gives a Tf without its name a font of its own, poppler stops
// drawing the stream at one short an operand), so only the same bytes draw as the file drew.
bool pdfWritesMisfitAsRead(ASAtom op, PDFTokenList::OperandFit fit);

// The bytes of content [begin, end) that an operator with its operands took, without the blanks
// around them, and a line break: what a writer puts back for it.
std::string pdfOperatorAsRead(const char* begin, const char* end);

// Reads the next content token of source, whose bytes from the token on are text (up to
// textEnd, NUL counting as a blank; without textEnd up to the first NUL), and pushes it onto
// list: reals keep their exact double, strings their bytes and hexadecimal strings their kind
// (scratch collects the bytes). Returns the characters consumed; 0 at the end of the content
// (only blanks and comments left); -1 when what is left is no token.
int pdfPushContentToken(ASStm source, char* text, PDFTokenList& list, std::string& scratch,
                        const char* textEnd = nullptr);
