// FunctionType 4: a program in the PostScript calculator language, kept as the stream's bytes.
// The host's lexer reads it once, at construction, into a compact list of steps (operators,
// literal values, jumps for if and ifelse); every evaluation runs those steps on an operand stack
// in 16.16 fixed-point arithmetic, without reading the text again or allocating. The last
// inputs and outputs are remembered, so repeated evaluations at one point run the program once.
// The function counts as valid when its program runs at all-zero inputs; isValid() stays false
// because no derived function (composition, extraction) can be exact for it.
#pragma once

#include <vector>

#include "pdf/cos/pdf_func.h"

class PDFFunc4 : public PDFFunc {
public:
    explicit PDFFunc4(CosObj obj);
    ~PDFFunc4() override;

    // False (outputs 0, clipped to Range) when the program fails; a host error leaves the
    // outputs untouched and answers false.
    bool evaluate(const double* inputs, double* outputs) override;
    PDFFunc* clone() override;
    bool isEqual(PDFFunc* other) override;
    int getFunctionType() override { return 4; }
    bool isValid() override { return false; }
    bool hasTooManyParts() override { return false; }

    const std::vector<char>& program() const { return program_; }
    int programLength() const { return programLength_; }

    // Programs with more decoded bytes are not read.
    static constexpr long kMaxProgramBytes = 1L << 20;
    // Conditionals nested deeper than this fail instead of exhausting the machine stack.
    static constexpr int kMaxNesting = 100;

private:
    // One step of the compiled program: an operator, a literal to push, a jump or the end.
    struct Step {
        ASUns8 code = 0;
        // The kind of a pushed literal.
        ASUns8 kind = 0;
        // A literal's value (names and strings by their id), or a jump's target step.
        ASInt32 arg = 0;
    };
    // An operand: kinds as in PDFTokenList; reals as 16.16; names and strings as ids that are
    // equal exactly when kind, length and text are.
    struct Value {
        ASInt32 kind;
        ASInt32 value;
    };
    struct Token;

    void compile();
    int compileBlock(const std::vector<Token>& tokens, const std::vector<int>& match, int pos,
                     int nesting);
    int emit(int code, int arg = 0);
    bool run(double* outputs);

    // The program bytes followed by a terminating zero (not counted in programLength_).
    std::vector<char> program_;
    int programLength_ = 0;
    std::vector<Step> code_;
    // Steps that add one entry to the stack; with the inputs, the depth any run can reach
    // before copy adds more.
    int pushSteps_ = 0;
    // The host failed while the program was read: evaluations answer false and change nothing.
    bool hostError_ = false;
    std::vector<Value> stack_;
    double lastIn_[kMaxValues];
    double lastOut_[kMaxValues];
    bool haveLast_ = false;
    bool lastOk_ = false;
    ASAtom ops_[40];
};
