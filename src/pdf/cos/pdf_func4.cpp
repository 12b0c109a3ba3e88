#include "pdf/cos/pdf_func4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/cos/stream_data.h"

namespace {

using Entry = PDFTokenList::Entry;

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
    kFalse,
    // Steps other than operators.
    kPush,
    // Pops the boolean on top (fails without one) and jumps when it is false.
    kBranchFalse,
    kJump,
    kFail,
    // The program's closing brace: the run ends and its stack is the result.
    kReturn
};

constexpr double kDegrees = 57.29577951308232;

bool isWord(const PDFLexToken& t, const char* word) {
    return t.kind == kPDFLexName && std::strcmp(t.text, word) == 0;
}

// Sums and differences saturate at +-32767 like every other result (20000 20000 add is 32767).
ASFixed saturate(long long v) {
    constexpr long long kMax = 32767LL * 65536;
    return static_cast<ASFixed>(v > kMax ? kMax : (v < -kMax ? -kMax : v));
}

ASFixed satAdd(ASFixed a, ASFixed b) {
    return saturate(static_cast<long long>(a) + b);
}

ASFixed satSub(ASFixed a, ASFixed b) {
    return saturate(static_cast<long long>(a) - b);
}

// How a token takes part in the program's structure.
enum TokenRole : ASUns8 { kOpen, kClose, kIf, kIfElse, kOperand };

} // namespace

struct PDFFunc4::Token {
    TokenRole role = kOperand;
    // For operands: the step that pushes or executes the token.
    Step step;
};

PDFFunc4::PDFFunc4(CosObj obj) : PDFFunc(obj) {
    for (int i = 0; i < kMaxValues; ++i) {
        lastIn_[i] = -1;
        lastOut_[i] = 0;
    }
    for (int i = 0; i < 40; ++i)
        ops_[i] = ASAtomNull;
    program_.assign(1, 0);
    const bool readable = valid_ && hasRange() && n_ > 0 && n_ <= kMaxValues && m_ <= kMaxValues &&
                          CosObjGetType(obj) == CosStream;
    if (!readable) {
        valid_ = false;
        compile();
        return;
    }
    // Read no further than the limit, so a stream that inflates without end costs nothing more.
    std::vector<char> bytes;
    if (!pdfReadStreamData(obj, bytes, static_cast<size_t>(kMaxProgramBytes) + 1) ||
        bytes.size() > static_cast<size_t>(kMaxProgramBytes)) {
        valid_ = false;
        compile();
        return;
    }
    programLength_ = static_cast<int>(bytes.size());
    program_.assign(bytes.begin(), bytes.end());
    program_.push_back(0);
    for (int i = 0; i < 40; ++i)
        ops_[i] = ASAtomFromString(kOperatorWords[i]);
    compile();
    double zeros[kMaxValues] = {};
    double out[kMaxValues] = {};
    valid_ = evaluate(zeros, out);
}

PDFFunc4::~PDFFunc4() = default;

PDFFunc* PDFFunc4::clone() {
    return new PDFFunc4(object_);
}

bool PDFFunc4::isEqual(PDFFunc* other) {
    if (!baseEqual(other))
        return false;
    auto* o = static_cast<PDFFunc4*>(other);
    if (programLength_ == 0 || o->programLength_ == 0 || programLength_ != o->programLength_)
        return false;
    return std::memcmp(program_.data(), o->program_.data(), programLength_) == 0;
}

int PDFFunc4::emit(int code, int arg) {
    Step s;
    s.code = static_cast<ASUns8>(code);
    s.arg = arg;
    code_.push_back(s);
    return static_cast<int>(code_.size()) - 1;
}

// Every evaluation read the same tokens in the same order, stopping only where it failed or at
// the program's closing brace, so one pass of the lexer over the whole program sees everything
// any evaluation could. Operand tokens become their stack values exactly as the token list makes
// them; words become operator steps, or a failing step when they name no operator.
void PDFFunc4::compile() {
    code_.clear();
    pushSteps_ = 0;
    hostError_ = false;
    // Every token takes at least one byte: room for all of them up front, so the list is never
    // moved while it grows (pages not reached are never touched).
    std::vector<Token> tokens;
    tokens.reserve(static_cast<size_t>(programLength_) + 1);
    std::unordered_map<std::string, int> ids;
    PDFTokenList scratch(1);
    ASStm stm = nullptr;
    DURING
    stm = ASMemStmRdOpen(program_.data(), static_cast<ASSize_t>(programLength_));
    size_t pos = 0;
    PDFLexToken token;
    for (;;) {
        token.size = sizeof token;
        if (pos >= static_cast<size_t>(programLength_))
            break;
        const int consumed = pdfReadToken(stm, 0, nullptr, nullptr, &token, program_.data() + pos,
                                          program_.data() + programLength_);
        if (consumed <= 0 || token.kind == kPDFLexNone)
            break;
        pos += static_cast<size_t>(consumed);
        Token t;
        if (isWord(token, "{")) {
            t.role = kOpen;
        } else if (isWord(token, "}")) {
            t.role = kClose;
        } else {
            if (isWord(token, "if"))
                t.role = kIf;
            else if (isWord(token, "ifelse"))
                t.role = kIfElse;
            scratch.count = 0;
            scratch.push(token);
            const Entry& e = scratch.at(0);
            if (e.kind == PDFTokenList::kOperator) {
                t.step.code = kFail;
                for (int i = 0; i < 40; ++i)
                    if (ops_[i] == static_cast<ASAtom>(e.value)) {
                        t.step.code = static_cast<ASUns8>(i);
                        break;
                    }
            } else {
                t.step.code = kPush;
                t.step.kind = static_cast<ASUns8>(e.kind);
                t.step.arg = e.value;
                if (!e.isNumber()) {
                    std::string key = std::to_string(e.kind) + ':' + std::to_string(e.value) + ':';
                    key += e.text;
                    t.step.arg = ids.emplace(key, static_cast<int>(ids.size())).first->second;
                }
            }
        }
        tokens.push_back(t);
    }
    HANDLER
    if (stm)
        ASStmClose(stm);
    code_.clear();
    emit(kFail);
    hostError_ = true;
    return;
    END_HANDLER
    ASStmClose(stm);

    // Where brace counting ends the block opened at each '{': the index past its '}', or -1.
    std::vector<int> match(tokens.size(), -1);
    std::vector<int> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].role == kOpen) {
            open.push_back(static_cast<int>(i));
        } else if (tokens[i].role == kClose && !open.empty()) {
            match[open.back()] = static_cast<int>(i) + 1;
            open.pop_back();
        }
    }
    code_.reserve(tokens.size() + 2);
    // The first token, the program's opening brace, is not examined.
    if (tokens.empty())
        emit(kFail);
    else if (compileBlock(tokens, match, 1, 1) >= 0)
        emit(kReturn);
    for (const Step& s : code_)
        if (s.code == kPush || s.code == kDup || s.code == kTrue || s.code == kFalse)
            ++pushSteps_;
    stack_.assign(static_cast<size_t>(m_ > 0 ? m_ : 0) + pushSteps_ + 1, Value{0, 0});
}

// Compiles the block whose first token is at pos, as a run of it would read it. Returns the index
// past its closing brace, or -1 when every way through it ends in a failing step. A then- or
// else-block that completes ends where brace counting ends it, so the steps after a conditional
// are the same whether its block ran or was passed over.
int PDFFunc4::compileBlock(const std::vector<Token>& tokens, const std::vector<int>& match, int pos,
                           int nesting) {
    if (nesting > kMaxNesting) {
        emit(kFail);
        return -1;
    }
    const int count = static_cast<int>(tokens.size());
    for (;;) {
        if (pos >= count) {
            emit(kFail);
            return -1;
        }
        const Token& t = tokens[pos++];
        if (t.role == kClose)
            return pos;
        if (t.role != kOpen) {
            code_.push_back(t.step);
            if (t.step.code == kFail)
                return -1;
            continue;
        }
        const int branch = emit(kBranchFalse);
        compileBlock(tokens, match, pos, nesting + 1);
        const int thenEnd = match[pos - 1];
        const TokenRole after = thenEnd >= 0 && thenEnd < count ? tokens[thenEnd].role : kClose;
        if (after == kIf) {
            code_[branch].arg = static_cast<int>(code_.size());
            pos = thenEnd + 1;
            continue;
        }
        const int elseEnd = after == kOpen ? match[thenEnd] : -1;
        if (elseEnd < 0 || elseEnd >= count || tokens[elseEnd].role != kIfElse) {
            // Both ways fail: after the then-block, or when the else-block is passed over or
            // ends without ifelse.
            code_.resize(branch);
            emit(kFail);
            return -1;
        }
        const int jump = emit(kJump);
        code_[branch].arg = static_cast<int>(code_.size());
        compileBlock(tokens, match, thenEnd + 1, nesting + 1);
        code_[jump].arg = static_cast<int>(code_.size());
        pos = elseEnd + 1;
    }
}

namespace {

// Integers clamped to +-32767 and scaled; reals as they are; false for other kinds.
inline bool fixedOf(ASInt32 kind, ASInt32 value, ASFixed* out) {
    if (kind == PDFTokenList::kInteger) {
        const ASInt32 v = value > 32767 ? 32767 : (value < -32767 ? -32767 : value);
        *out = static_cast<ASFixed>(static_cast<ASUns32>(v) << 16);
        return true;
    }
    if (kind == PDFTokenList::kReal) {
        *out = value;
        return true;
    }
    return false;
}

inline bool isNumberKind(ASInt32 kind) {
    return kind == PDFTokenList::kInteger || kind == PDFTokenList::kReal;
}

} // namespace

// Runs the steps on the stack. The stack always has room for the entries present plus one per
// push step, so only copy has to check it.
// Kept whole (about 300 lines): one dispatch over the calculator's operators, each a few lines
// over the one stack; a call per operator would cost the inner loop of every sampled colour.
bool PDFFunc4::run(double* outputs) {
    Value* s = stack_.data();
    int d = 0;
    // An integer when the fraction is 0, else a real.
    auto pushFixed = [&](ASFixed f) {
        if ((f & 0xFFFF) == 0)
            s[d++] = Value{PDFTokenList::kInteger, f >> 16};
        else
            s[d++] = Value{PDFTokenList::kReal, f};
    };
    auto pushDouble = [&](double v) { pushFixed(PDFTokenList::doubleToFixed(v)); };
    auto pushInt = [&](ASInt32 v) { s[d++] = Value{PDFTokenList::kInteger, v}; };
    auto pushBool = [&](bool v) { s[d++] = Value{PDFTokenList::kBoolean, v ? 1 : 0}; };
    // Operands as 16.16: f[0] the deeper one.
    ASFixed f[2];
    auto fixed1 = [&]() { return d >= 1 && fixedOf(s[d - 1].kind, s[d - 1].value, &f[0]); };
    auto fixed2 = [&]() {
        return d >= 2 && fixedOf(s[d - 2].kind, s[d - 2].value, &f[0]) &&
               fixedOf(s[d - 1].kind, s[d - 1].value, &f[1]);
    };
    auto ints2 = [&]() {
        return d >= 2 && s[d - 2].kind == PDFTokenList::kInteger &&
               s[d - 1].kind == PDFTokenList::kInteger;
    };
    for (int i = 0; i < m_; ++i)
        pushDouble(clipped_[i]);
    bool ok = false;
    for (const Step* pc = code_.data();; ++pc) {
        switch (pc->code) {
        case kPush:
            s[d++] = Value{pc->kind, pc->arg};
            continue;
        case kBranchFalse:
            if (d < 1 || s[d - 1].kind != PDFTokenList::kBoolean)
                break;
            --d;
            if (s[d].value == 0)
                pc = code_.data() + pc->arg - 1;
            continue;
        case kJump:
            pc = code_.data() + pc->arg - 1;
            continue;
        case kReturn:
            ok = true;
            break;
        case kDup:
            if (d < 1)
                break;
            s[d] = s[d - 1];
            ++d;
            continue;
        case kCopy: {
            if (d < 1 || s[d - 1].kind != PDFTokenList::kInteger)
                break;
            const ASInt32 n = s[d - 1].value;
            if (n < 0 || n > d - 1)
                break;
            --d;
            // No step removes more than two entries, so from deeper than this the stack can no
            // longer come down to the outputs: the run fails now instead of growing without end.
            if (static_cast<size_t>(d) + n > static_cast<size_t>(n_) + 2 * code_.size())
                break;
            const size_t need = static_cast<size_t>(d) + n + pushSteps_ + 1;
            if (need > stack_.size()) {
                stack_.resize(std::max(need, 2 * stack_.size()));
                s = stack_.data();
            }
            std::copy(s + d - n, s + d, s + d);
            d += n;
            continue;
        }
        case kExch:
            if (d < 2)
                break;
            std::swap(s[d - 1], s[d - 2]);
            continue;
        case kIndex: {
            if (d < 1 || s[d - 1].kind != PDFTokenList::kInteger)
                break;
            const ASInt32 k = s[d - 1].value;
            if (k < 0 || k >= d - 1)
                break;
            s[d - 1] = s[d - 2 - k];
            continue;
        }
        case kPop:
            if (d < 1)
                break;
            --d;
            continue;
        case kRoll: {
            if (!ints2())
                break;
            const ASInt32 count = s[d - 2].value;
            const ASInt32 by = s[d - 1].value;
            if (count < 0 || count > d - 2)
                break;
            d -= 2;
            if (count > 0) {
                // Toward the top by j: a rotation to the right.
                const int j = static_cast<int>(((static_cast<long>(by) % count) + count) % count);
                std::rotate(s + d - count, s + d - j, s + d);
            }
            continue;
        }
        case kAbs:
            if (!fixed1())
                break;
            --d;
            pushFixed(f[0] < 0 ? satSub(0, f[0]) : f[0]);
            continue;
        case kNeg:
            if (!fixed1())
                break;
            --d;
            pushFixed(satSub(0, f[0]));
            continue;
        case kAdd:
            if (!fixed2())
                break;
            d -= 2;
            pushFixed(satAdd(f[0], f[1]));
            continue;
        case kSub:
            if (!fixed2())
                break;
            d -= 2;
            pushFixed(satSub(f[0], f[1]));
            continue;
        case kMul:
            if (!fixed2())
                break;
            d -= 2;
            pushFixed(ASFixedMul(f[0], f[1]));
            continue;
        case kDiv:
            if (!fixed2())
                break;
            d -= 2;
            pushDouble((f[0] / 65536.0) / (f[1] / 65536.0));
            continue;
        case kAtan: {
            if (!fixed2())
                break;
            double a = std::atan2(f[0] / 65536.0, f[1] / 65536.0) * kDegrees;
            if (a < 0)
                a += 360;
            d -= 2;
            pushDouble(a);
            continue;
        }
        case kBitshift: {
            if (!ints2())
                break;
            const ASUns32 v = static_cast<ASUns32>(s[d - 2].value);
            const ASInt32 by = s[d - 1].value;
            ASUns32 r = 0;
            if (by >= 0)
                r = by >= 32 ? 0 : v << by;
            else
                r = by <= -32 ? 0 : v >> -by;
            d -= 2;
            pushInt(static_cast<ASInt32>(r));
            continue;
        }
        case kCeiling:
            if (!fixed1())
                break;
            --d;
            pushInt(static_cast<ASInt32>((static_cast<ASInt64>(f[0]) + 0xFFFF) >> 16));
            continue;
        case kFloor:
            if (!fixed1())
                break;
            --d;
            pushInt(f[0] >> 16);
            continue;
        case kRound:
            if (!fixed1())
                break;
            --d;
            pushInt(static_cast<ASInt32>((static_cast<ASInt64>(f[0]) + 0x8000) >> 16));
            continue;
        case kCvi:
        case kTruncate: {
            if (!fixed1())
                break;
            const ASInt64 v = f[0];
            --d;
            pushInt(static_cast<ASInt32>(v >= 0 ? v >> 16 : -((-v) >> 16)));
            continue;
        }
        case kCvr:
            if (d < 1 || !isNumberKind(s[d - 1].kind))
                break;
            continue;
        case kCos:
        case kSin: {
            if (!fixed1())
                break;
            const double r = f[0] / 65536.0 / kDegrees;
            --d;
            pushDouble(pc->code == kCos ? std::cos(r) : std::sin(r));
            continue;
        }
        case kExp:
            if (!fixed2())
                break;
            d -= 2;
            pushDouble(std::pow(f[0] / 65536.0, f[1] / 65536.0));
            continue;
        case kLn:
            if (!fixed1())
                break;
            --d;
            pushDouble(std::log(f[0] / 65536.0));
            continue;
        case kLog:
            if (!fixed1())
                break;
            --d;
            pushDouble(std::log10(f[0] / 65536.0));
            continue;
        case kSqrt:
            if (!fixed1())
                break;
            --d;
            pushDouble(f[0] < 0 ? 0.0 : std::sqrt(f[0] / 65536.0));
            continue;
        case kIdiv:
        case kMod: {
            if (!ints2() || s[d - 1].value == 0)
                break;
            const ASInt64 a = s[d - 2].value, b = s[d - 1].value;
            d -= 2;
            pushInt(static_cast<ASInt32>(pc->code == kIdiv ? a / b : a % b));
            continue;
        }
        case kAnd:
        case kOr:
        case kXor: {
            if (d < 2)
                break;
            const Value a = s[d - 2];
            const Value b = s[d - 1];
            const bool ints = a.kind == PDFTokenList::kInteger && b.kind == PDFTokenList::kInteger;
            const bool bools = a.kind == PDFTokenList::kBoolean && b.kind == PDFTokenList::kBoolean;
            if (!ints && !bools)
                break;
            const ASInt32 r = pc->code == kAnd  ? (a.value & b.value)
                              : pc->code == kOr ? (a.value | b.value)
                                                : (a.value ^ b.value);
            d -= 2;
            if (ints)
                pushInt(r);
            else
                pushBool(r != 0);
            continue;
        }
        case kNot: {
            if (d < 1)
                break;
            const Value a = s[d - 1];
            if (a.kind == PDFTokenList::kInteger) {
                s[d - 1].value = ~a.value;
                continue;
            }
            if (a.kind == PDFTokenList::kBoolean) {
                s[d - 1].value = a.value == 0 ? 1 : 0;
                continue;
            }
            break;
        }
        case kEq:
        case kNe: {
            if (d < 2)
                break;
            const Value a = s[d - 2];
            const Value b = s[d - 1];
            bool same = false;
            if (isNumberKind(a.kind) && isNumberKind(b.kind)) {
                const double x = a.kind == PDFTokenList::kInteger ? a.value : a.value / 65536.0;
                const double y = b.kind == PDFTokenList::kInteger ? b.value : b.value / 65536.0;
                same = x == y;
            } else {
                same = a.kind == b.kind && a.value == b.value;
            }
            d -= 2;
            pushBool(pc->code == kEq ? same : !same);
            continue;
        }
        case kGe:
        case kGt:
        case kLe:
        case kLt: {
            if (!fixed2())
                break;
            const bool r = pc->code == kGe   ? f[0] >= f[1]
                           : pc->code == kGt ? f[0] > f[1]
                           : pc->code == kLe ? f[0] <= f[1]
                                             : f[0] < f[1];
            d -= 2;
            pushBool(r);
            continue;
        }
        case kTrue:
        case kFalse:
            pushBool(pc->code == kTrue);
            continue;
        default:
            break;
        }
        break;
    }
    ok = ok && d == n_;
    for (int i = 0; ok && i < n_; ++i)
        ok = isNumberKind(s[i].kind);
    for (int i = 0; i < n_; ++i) {
        ASFixed v = 0;
        outputs[i] = ok && fixedOf(s[i].kind, s[i].value, &v) ? v / 65536.0 : 0.0;
    }
    return ok;
}

bool PDFFunc4::evaluate(const double* inputs, double* outputs) {
    if (m_ > kMaxValues || n_ > kMaxValues || n_ < 1) {
        for (int j = 0; j < n_ && j < kMaxValues; ++j)
            outputs[j] = 0;
        if (n_ <= kMaxValues)
            clipOutputs(outputs);
        return false;
    }
    if (haveLast_) {
        bool same = true;
        for (int i = 0; i < m_ && same; ++i)
            same = inputs[i] == lastIn_[i];
        if (same) {
            std::memcpy(outputs, lastOut_, sizeof(double) * n_);
            return lastOk_;
        }
    }
    if (hostError_)
        return false;
    double result[kMaxValues];
    bool ok = false;
    DURING
    clipInputs(inputs);
    ok = run(result);
    HANDLER
    return false;
    END_HANDLER
    clipOutputs(result);
    std::memcpy(outputs, result, sizeof(double) * n_);
    std::memcpy(lastIn_, inputs, sizeof(double) * m_);
    std::memcpy(lastOut_, result, sizeof(double) * n_);
    haveLast_ = true;
    lastOk_ = ok;
    return ok;
}
