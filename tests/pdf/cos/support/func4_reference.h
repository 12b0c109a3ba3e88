// The calculator function as a token-by-token interpreter: the program bytes are re-read by the
// host's lexer at every evaluation. Tests run it beside PDFFunc4, whose compiled form must give
// the same answers bit for bit, failures included.
#pragma once

#include <vector>

#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_token_list.h"

class Func4Reference : public PDFFunc {
public:
    explicit Func4Reference(CosObj obj);
    ~Func4Reference() override;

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

    // Calculator functions have at most this many inputs and outputs.
    static constexpr int kMaxValues = 32;
    // Programs with more decoded bytes are not read.
    static constexpr long kMaxProgramBytes = 1L << 20;
    // Conditionals nested deeper than this fail instead of exhausting the machine stack.
    static constexpr int kMaxNesting = 100;

private:
    struct Reader;
    bool readToken(Reader& reader, PDFLexToken& token);
    bool runBlock(Reader& reader, int nesting);
    bool skipBlock(Reader& reader);
    bool executeOperator();
    bool run(double* outputs);

    PDFTokenList stack_;
    // The program bytes followed by a terminating zero (not counted in programLength_).
    std::vector<char> program_;
    int programLength_ = 0;
    double lastIn_[kMaxValues];
    double lastOut_[kMaxValues];
    bool haveLast_ = false;
    bool lastOk_ = false;
    ASAtom ops_[40];
};
