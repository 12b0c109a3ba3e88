/*
 * Evaluates PostScript calculator functions by reading the program text afresh on each run, with
 * operands on a single token stack. The constructor loads the program under a size limit and runs
 * it once on zeros to decide whether it is valid. evaluate clips the inputs and calls run, which
 * gives the body to runBlock; that recurses into branches taken, skips the others and leaves
 * operators to executeOperator. False at any level ends the whole run. The stack and the memory of
 * the last call belong to the object, so it can serve one evaluation at a time.
 */
#include "pdf/cos/support/func4_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"

namespace {

using Entry = PDFTokenList::Entry;

// The order must match enum Op: the index of a word found here is used directly as its Op value.
const char* const kOperatorWords[40] = {
    "dup",     "copy", "exch", "index", "pop", "roll", "abs",   "add",      "atan", "bitshift",
    "ceiling", "cos",  "cvi",  "cvr",   "div", "exp",  "floor", "idiv",     "ln",   "log",
    "mod",     "mul",  "neg",  "round", "sin", "sqrt", "sub",   "truncate", "and",  "or",
    "xor",     "not",  "eq",   "ne",    "ge",  "gt",   "le",    "lt",       "true", "false"};

enum Op {
    kDup,
    kCopy,
    kExch,
    kIndex,
    kPop,
    kRoll,
    kAbs,
    kAdd,
    kAtan,
    kBitshift,
    kCeiling,
    kCos,
    kCvi,
    kCvr,
    kDiv,
    kExp,
    kFloor,
    kIdiv,
    kLn,
    kLog,
    kMod,
    kMul,
    kNeg,
    kRound,
    kSin,
    kSqrt,
    kSub,
    kTruncate,
    kAnd,
    kOr,
    kXor,
    kNot,
    kEq,
    kNe,
    kGe,
    kGt,
    kLe,
    kLt,
    kTrue,
    kFalse
};

// Degrees in one radian, 180 / pi.
constexpr double kDegrees = 57.29577951308232;

// The lexer delivers braces as name tokens too, so "{" and "if" are tested alike.
bool isWord(const PDFLexToken& t, const char* word) {
    return t.kind == kPDFLexName && std::strcmp(t.text, word) == 0;
}

// Sums and differences saturate at +-32767 like every other result (20000 20000 add is 32767).
ASFixed saturate(long long v) {
    // The limit is symmetric: -32768 comes out as -32767, so a saturated result can be negated
    // without overflow.
    constexpr long long kMax = 32767LL * 65536;
    return static_cast<ASFixed>(v > kMax ? kMax : (v < -kMax ? -kMax : v));
}

ASFixed satAdd(ASFixed a, ASFixed b) {
    // Widened before adding, since the sum of two fixed numbers such as 20000 and 20000 does not
    // fit in 32 bits.
    return saturate(static_cast<long long>(a) + b);
}

ASFixed satSub(ASFixed a, ASFixed b) {
    return saturate(static_cast<long long>(a) - b);
}

} // namespace

// The place reached in the program. It is passed by reference through the nested blocks, so an
// outer block goes on where the inner one stopped.
struct Func4Reference::Reader {
    ASStm stm = nullptr;
    size_t pos = 0;
};

Func4Reference::Func4Reference(CosObj obj) : PDFFunc(obj), stack_(30) {
    for (int i = 0; i < kMaxValues; ++i) {
        lastIn_[i] = -1;
        lastOut_[i] = 0;
    }
    for (int i = 0; i < 40; ++i)
        ops_[i] = ASAtomNull;
    // A lone zero byte keeps the program buffer non-empty even when the object is refused below.
    program_.assign(1, 0);
    // The counts are bounded because the value arrays here and in evaluate have kMaxValues places.
    const bool readable = valid_ && hasRange() && n_ > 0 && n_ <= kMaxValues && m_ <= kMaxValues &&
                          CosObjGetType(obj) == CosStream;
    if (!readable) {
        valid_ = false;
        return;
    }
    // Read no further than the limit, so a stream that inflates without end costs nothing more.
    std::vector<char> bytes;
    // A read cut at its limit still succeeds, so the one byte beyond the maximum is what reveals a
    // program that is too long.
    if (!pdfReadStreamData(obj, bytes, static_cast<size_t>(kMaxProgramBytes) + 1) ||
        bytes.size() > static_cast<size_t>(kMaxProgramBytes)) {
        valid_ = false;
        return;
    }
    // The length leaves out the zero byte appended after it.
    programLength_ = static_cast<int>(bytes.size());
    program_.assign(bytes.begin(), bytes.end());
    program_.push_back(0);
    // The atoms must be in place before the trial run, or no operator would be recognized.
    for (int i = 0; i < 40; ++i)
        ops_[i] = ASAtomFromString(kOperatorWords[i]);
    double zeros[kMaxValues] = {};
    double out[kMaxValues] = {};
    // A program that fails on zeros makes the function invalid. For example, { pop } with one
    // input and one output leaves an empty stack and is refused.
    valid_ = evaluate(zeros, out);
}

Func4Reference::~Func4Reference() = default;

PDFFunc* Func4Reference::clone() {
    // The copy reads the stream again and starts with its own stack and remembered values. The
    // caller owns it.
    return new Func4Reference(object_);
}

bool Func4Reference::isEqual(PDFFunc* other) {
    if (!baseEqual(other))
        return false;
    auto* o = static_cast<Func4Reference*>(other);
    // A function without a loaded program equals nothing, not even itself.
    if (programLength_ == 0 || o->programLength_ == 0 || programLength_ != o->programLength_)
        return false;
    // Programs are compared byte by byte, so a different spacing already makes them unequal.
    return std::memcmp(program_.data(), o->program_.data(), programLength_) == 0;
}

// Takes the next token and moves pos past it. The end of the program and a token that cannot be
// read both give false, and pos then stays where it was.
bool Func4Reference::readToken(Reader& reader, PDFLexToken& token) {
    token.size = sizeof token;
    if (reader.pos >= static_cast<size_t>(programLength_))
        return false;
    const int consumed =
        pdfReadToken(reader.stm, 0, nullptr, nullptr, &token, program_.data() + reader.pos,
                     program_.data() + programLength_);
    // A token that consumed nothing would make the loops of the callers run forever.
    if (consumed <= 0 || token.kind == kPDFLexNone)
        return false;
    reader.pos += static_cast<size_t>(consumed);
    return true;
}

// Starts just after an opening brace and stops just after the matching one. For "1 { 2 } if }" the
// depth goes 1, 2, 1, 0. Operators are not looked up, so an unknown word in a branch not taken
// does no harm.
bool Func4Reference::skipBlock(Reader& reader) {
    int depth = 1;
    PDFLexToken token;
    while (readToken(reader, token)) {
        if (isWord(token, "{"))
            ++depth;
        else if (isWord(token, "}") && --depth == 0)
            return true;
    }
    return false;
}

// Runs from just after an opening brace through its closing one. Reaching the end of the text
// first is a failure. The nesting limit bounds the recursion.
bool Func4Reference::runBlock(Reader& reader, int nesting) {
    if (nesting > kMaxNesting)
        return false;
    PDFLexToken token;
    while (readToken(reader, token)) {
        if (isWord(token, "}"))
            return true;
        // The word if or ifelse comes after the blocks, so the first block is handled before it is
        // known which one follows. That works because a true condition runs the first block in
        // both forms and a false one skips it.
        if (isWord(token, "{")) {
            if (stack_.count < 1 || stack_.top().kind != PDFTokenList::kBoolean)
                return false;
            const bool condition = stack_.top().value != 0;
            // The condition is removed first, so the block finds the operands that lay beneath it
            // on top.
            stack_.pop(1);
            if (!(condition ? runBlock(reader, nesting + 1) : skipBlock(reader)))
                return false;
            if (!readToken(reader, token))
                return false;
            if (isWord(token, "if"))
                continue;
            if (!isWord(token, "{"))
                return false;
            // The second block is treated the opposite way, so exactly one of the two runs.
            if (!(condition ? skipBlock(reader) : runBlock(reader, nesting + 1)))
                return false;
            if (!readToken(reader, token) || !isWord(token, "ifelse"))
                return false;
            continue;
        }
        // Operators are pushed like operands, and executeOperator expects to find its operator on
        // top.
        stack_.push(token);
        if (stack_.top().kind == PDFTokenList::kOperator && !executeOperator())
            return false;
    }
    return false;
}

// Runs the operator on top of the stack. On success the operator and the operands it uses up are
// gone and any results are in their place. On failure the stack is left as it stands, because the
// run is given up and evaluate empties it.
bool Func4Reference::executeOperator() {
    const ASAtom atom = static_cast<ASAtom>(stack_.top().value);
    int op = -1;
    for (int i = 0; i < 40; ++i)
        if (ops_[i] == atom) {
            op = i;
            break;
        }
    if (op < 0)
        return false;
    // Operands lie below the operator; arg(0) is the one pushed last.
    const int below = stack_.count - 1;
    // For "7 2 sub" below is 2: arg(0) is the 2 and arg(1) the 7.
    auto arg = [&](int k) -> Entry& { return stack_.at(below - 1 - k); };
    // Delivers operands in the order they were pushed, so "7 2 sub" gives out[0] = 7 and out[1] =
    // 2. Too few operands or one that has no fixed value fails.
    auto fixedArgs = [&](int n, ASFixed* out) {
        if (below < n)
            return false;
        for (int k = 0; k < n; ++k)
            if (!arg(n - 1 - k).fixedValue(&out[k]))
                return false;
        return true;
    };
    // Same order as fixedArgs, but a real is refused even when its value is whole.
    auto intArgs = [&](int n, ASInt32* out) {
        if (below < n)
            return false;
        for (int k = 0; k < n; ++k) {
            const Entry& e = arg(n - 1 - k);
            if (e.kind != PDFTokenList::kInteger)
                return false;
            out[k] = e.value;
        }
        return true;
    };
    // consumed counts the operands alone; the operator goes with them because below leaves it out.
    // Results must be computed before the push, which reuses the operands' places.
    auto pushDouble = [&](int consumed, double v) {
        stack_.count = below - consumed;
        stack_.pushDoubles(&v, 1);
        return true;
    };
    auto pushFixed = [&](int consumed, ASFixed v) {
        stack_.count = below - consumed;
        stack_.pushFixed(&v, 1);
        return true;
    };
    auto pushInt = [&](int consumed, ASInt32 v) {
        stack_.count = below - consumed;
        stack_.pushInts(&v, 1);
        return true;
    };
    auto pushBool = [&](int consumed, bool v) {
        stack_.count = below - consumed;
        const ASInt32 b = v ? 1 : 0;
        stack_.pushBooleans(&b, 1);
        return true;
    };
    ASFixed f[2];
    ASInt32 n[2];
    switch (op) {
    case kDup: {
        if (below < 1)
            return false;
        stack_.count = below;
        Entry copy = stack_.at(below - 1);
        stack_.pushCopy(copy);
        return true;
    }
    case kCopy: {
        // The count itself is not among the entries that can be copied, hence below - 1. For "a b
        // 2 copy" below is 3 and start 0, which leaves a b a b.
        if (!intArgs(1, n) || n[0] < 0 || n[0] > below - 1)
            return false;
        const int start = below - 1 - n[0];
        stack_.count = below - 1;
        for (int i = 0; i < n[0]; ++i) {
            Entry copy = stack_.at(start + i);
            stack_.pushCopy(copy);
        }
        return true;
    }
    case kExch:
        if (below < 2)
            return false;
        // The swap comes before the operator is dropped by lowering the count.
        std::swap(stack_.at(below - 1), stack_.at(below - 2));
        stack_.count = below;
        return true;
    case kIndex: {
        if (below < 1 || stack_.at(below - 1).kind != PDFTokenList::kInteger)
            return false;
        const ASInt32 k = stack_.at(below - 1).value;
        if (k < 0 || k >= below - 1)
            return false;
        stack_.count = below - 1;
        // For "a b 1 index" below is 3 and k is 1, so entry 0, the a, is copied. An index of 0
        // acts like dup.
        Entry copy = stack_.at(below - 2 - k);
        stack_.pushCopy(copy);
        return true;
    }
    case kPop:
        if (below < 1)
            return false;
        stack_.count = below - 1;
        return true;
    case kRoll: {
        if (!intArgs(2, n) || n[0] < 0 || n[0] > below - 2)
            return false;
        const int count = n[0];
        stack_.count = below - 2;
        // A count of zero moves nothing and must not reach the remainder below.
        if (count > 0) {
            // Brings any j into 0 to count - 1: with a count of 3, -1 becomes 2, the same rotation
            // the other way round.
            const int j = static_cast<int>(((static_cast<long>(n[1]) % count) + count) % count);
            auto first = [&](int i) { return &stack_.at(stack_.count - count + i); };
            // Toward the top by j: a rotation to the right.
            std::vector<Entry> moved(count);
            // "a b c 3 1 roll" puts a at 1, b at 2 and c at 0, giving c a b. The separate vector
            // keeps entries from being overwritten before they have moved.
            for (int i = 0; i < count; ++i)
                moved[(i + j) % count] = std::move(*first(i));
            for (int i = 0; i < count; ++i)
                *first(i) = std::move(moved[i]);
        }
        return true;
    }
    case kAbs:
        if (!fixedArgs(1, f))
            return false;
        // Saturating subtraction turns -32768 into 32767, where a plain negation would overflow.
        return pushFixed(1, f[0] < 0 ? satSub(0, f[0]) : f[0]);
    case kNeg:
        if (!fixedArgs(1, f))
            return false;
        return pushFixed(1, satSub(0, f[0]));
    case kAdd:
        if (!fixedArgs(2, f))
            return false;
        return pushFixed(2, satAdd(f[0], f[1]));
    case kSub:
        if (!fixedArgs(2, f))
            return false;
        return pushFixed(2, satSub(f[0], f[1]));
    case kMul:
        if (!fixedArgs(2, f))
            return false;
        return pushFixed(2, ASFixedMul(f[0], f[1]));
    case kDiv:
        if (!fixedArgs(2, f))
            return false;
        return pushDouble(2, (f[0] / 65536.0) / (f[1] / 65536.0));
    case kAtan: {
        if (!fixedArgs(2, f))
            return false;
        // atan2 gives -180 to 180 degrees, and negative angles are moved up a full turn: "-1 0
        // atan" is -90 and becomes 270.
        double a = std::atan2(f[0] / 65536.0, f[1] / 65536.0) * kDegrees;
        if (a < 0)
            a += 360;
        return pushDouble(2, a);
    }
    case kBitshift: {
        if (!intArgs(2, n))
            return false;
        // Shifting unsigned fills with zeros from either side, so "-1 -28 bitshift" is 15. Shifts
        // of 32 or more are undefined in C++ and are answered with 0, before a negative count is
        // negated.
        const ASUns32 v = static_cast<ASUns32>(n[0]);
        ASUns32 r = 0;
        if (n[1] >= 0)
            r = n[1] >= 32 ? 0 : v << n[1];
        else
            r = n[1] <= -32 ? 0 : v >> -n[1];
        return pushInt(2, static_cast<ASInt32>(r));
    }
    case kCeiling:
        if (!fixedArgs(1, f))
            return false;
        // Adding just under one and dropping the fraction rounds up: 2.5 gives 3 and -2.5 gives
        // -2. The sum needs 64 bits near the top of the range.
        return pushInt(1, static_cast<ASInt32>((static_cast<ASInt64>(f[0]) + 0xFFFF) >> 16));
    case kFloor:
        if (!fixedArgs(1, f))
            return false;
        // The shift rounds toward minus infinity, so -2.5 gives -3.
        return pushInt(1, f[0] >> 16);
    case kRound:
        if (!fixedArgs(1, f))
            return false;
        // Halves go up: 2.5 gives 3 and -2.5 gives -2.
        return pushInt(1, static_cast<ASInt32>((static_cast<ASInt64>(f[0]) + 0x8000) >> 16));
    case kCvi:
    case kTruncate: {
        if (!fixedArgs(1, f))
            return false;
        const ASInt64 v = f[0];
        // Shifting the magnitude rounds toward zero, so -2.5 gives -2 where a plain shift would
        // give -3.
        return pushInt(1, static_cast<ASInt32>(v >= 0 ? v >> 16 : -((-v) >> 16)));
    }
    case kCvr:
        // The number stays as it is. An integer keeps its kind and is still accepted by operators
        // that demand integers.
        if (below < 1 || !arg(0).isNumber())
            return false;
        stack_.count = below;
        return true;
    case kCos:
    case kSin: {
        if (!fixedArgs(1, f))
            return false;
        const double r = f[0] / 65536.0 / kDegrees;
        return pushDouble(1, op == kCos ? std::cos(r) : std::sin(r));
    }
    case kExp:
        if (!fixedArgs(2, f))
            return false;
        return pushDouble(2, std::pow(f[0] / 65536.0, f[1] / 65536.0));
    case kLn:
    case kLog:
        if (!fixedArgs(1, f))
            return false;
        return pushDouble(1, op == kLn ? std::log(f[0] / 65536.0) : std::log10(f[0] / 65536.0));
    case kSqrt:
        if (!fixedArgs(1, f))
            return false;
        // A negative operand gives 0 and does not end the run.
        return pushDouble(1, f[0] < 0 ? 0.0 : std::sqrt(f[0] / 65536.0));
    case kIdiv:
    case kMod: {
        if (!intArgs(2, n) || n[1] == 0)
            return false;
        // In 32 bits the smallest integer divided by -1 would overflow. Both operators round
        // toward zero: -7 and 2 give -3 with remainder -1.
        const ASInt64 a = n[0], b = n[1];
        return pushInt(2, static_cast<ASInt32>(op == kIdiv ? a / b : a % b));
    }
    case kAnd:
    case kOr:
    case kXor: {
        if (below < 2)
            return false;
        const Entry& a = arg(1);
        const Entry& b = arg(0);
        // Two integers are combined bit by bit and two booleans as 0 or 1; a mixture fails.
        const bool ints = a.kind == PDFTokenList::kInteger && b.kind == PDFTokenList::kInteger;
        const bool bools = a.kind == PDFTokenList::kBoolean && b.kind == PDFTokenList::kBoolean;
        if (!ints && !bools)
            return false;
        ASInt32 r = op == kAnd ? (a.value & b.value)
                               : (op == kOr ? (a.value | b.value) : (a.value ^ b.value));
        return ints ? pushInt(2, r) : pushBool(2, r != 0);
    }
    case kNot: {
        if (below < 1)
            return false;
        const Entry& a = arg(0);
        if (a.kind == PDFTokenList::kInteger)
            return pushInt(1, ~a.value);
        if (a.kind == PDFTokenList::kBoolean)
            return pushBool(1, a.value == 0);
        return false;
    }
    case kEq:
    case kNe: {
        if (below < 2)
            return false;
        const Entry& a = arg(1);
        const Entry& b = arg(0);
        bool same = false;
        // Numbers are compared by value, so the integer 1 equals the real 1.0. Other entries of
        // different kinds are unequal, which is an answer and not an error.
        if (a.isNumber() && b.isNumber()) {
            const double x = a.kind == PDFTokenList::kInteger ? a.value : a.value / 65536.0;
            const double y = b.kind == PDFTokenList::kInteger ? b.value : b.value / 65536.0;
            same = x == y;
        } else if (a.kind == b.kind) {
            same = a.value == b.value && a.text == b.text;
        }
        return pushBool(2, op == kEq ? same : !same);
    }
    case kGe:
    case kGt:
    case kLe:
    case kLt: {
        if (!fixedArgs(2, f))
            return false;
        const bool r = op == kGe   ? f[0] >= f[1]
                       : op == kGt ? f[0] > f[1]
                       : op == kLe ? f[0] <= f[1]
                                   : f[0] < f[1];
        return pushBool(2, r);
    }
    case kTrue:
    case kFalse:
        // Nothing is consumed but the word itself.
        return pushBool(0, op == kTrue);
    default:
        return false;
    }
}

bool Func4Reference::run(double* outputs) {
    // The stack must be empty and clipped_ filled by clipInputs before this point. The last input
    // ends on top.
    stack_.pushDoubles(clipped_.data(), m_);
    Reader reader;
    // The stream must be closed both after a normal run and after a host error, which jumps to the
    // handler and is then raised again for evaluate.
    reader.stm = ASMemStmRdOpen(program_.data(), static_cast<ASSize_t>(programLength_));
    bool ok = false;
    DURING
    PDFLexToken token;
    // The opening brace of the program; what it is does not matter.
    if (readToken(reader, token))
        ok = runBlock(reader, 1);
    HANDLER
    ASStmClose(reader.stm);
    RERAISE();
    END_HANDLER
    ASStmClose(reader.stm);
    // Exactly n_ numbers must remain: one left over is as wrong as one missing.
    ok = ok && stack_.count == n_;
    for (int i = 0; ok && i < n_; ++i)
        ok = stack_.at(i).isNumber();
    for (int i = 0; i < n_; ++i) {
        ASFixed v = 0;
        // The deepest entry is the first output. After a failed run all outputs are zero.
        outputs[i] = ok && stack_.at(i).fixedValue(&v) ? v / 65536.0 : 0.0;
    }
    return ok;
}

bool Func4Reference::evaluate(const double* inputs, double* outputs) {
    // Counts outside the limits would overrun the local arrays. The outputs that fit are set to
    // zero instead.
    if (m_ > kMaxValues || n_ > kMaxValues || n_ < 1) {
        for (int j = 0; j < n_ && j < kMaxValues; ++j)
            outputs[j] = 0;
        if (n_ <= kMaxValues)
            clipOutputs(outputs);
        return false;
    }
    // Compares the inputs as given, before clipping. A NaN is unequal to itself, so it is always
    // computed again.
    if (haveLast_) {
        bool same = true;
        for (int i = 0; i < m_ && same; ++i)
            same = inputs[i] == lastIn_[i];
        if (same) {
            // The remembered outputs were clipped before they were stored.
            std::memcpy(outputs, lastOut_, sizeof(double) * n_);
            return lastOk_;
        }
    }
    double result[kMaxValues];
    bool ok = false;
    DURING
    clipInputs(inputs);
    ok = run(result);
    HANDLER
    stack_.count = 0;
    // After a host error neither the outputs nor the remembered call are changed, so the earlier
    // pair still holds.
    return false;
    END_HANDLER
    stack_.count = 0;
    clipOutputs(result);
    std::memcpy(outputs, result, sizeof(double) * n_);
    // The inputs are remembered after outputs has been written, so the two arrays of the caller
    // must not overlap.
    std::memcpy(lastIn_, inputs, sizeof(double) * m_);
    std::memcpy(lastOut_, result, sizeof(double) * n_);
    haveLast_ = true;
    // A failed run is remembered too, and the same inputs give the same values and false again.
    lastOk_ = ok;
    return ok;
}
