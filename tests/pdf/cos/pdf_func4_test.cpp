/*
 * Tests calculator functions through PDFFunc::create and the PDFFunc interface. calc() wraps
 * program text in a function stream, and each test evaluates the result at chosen points and
 * compares values, the success flag and what is left in the output array after a failure. The
 * tests cover the operators one by one, limits on stack, nesting and program size, the memory of
 * the last point, validity, equality, and the operations inherited from the base class. Expected
 * values follow the calculator's 16.16 numbers, which saturate at 32767 in either direction.
 */
#include "pdf/cos/pdf_func4.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;

namespace {

using Func = std::unique_ptr<PDFFunc>;

// A calculator function of m inputs over [-100 100] and n outputs over [-40000 40000], unless
// ranges are given.
CosObj calc(CosDoc c, const std::string& program, int m = 1, int n = 1,
            std::vector<double> domain = {}, std::vector<double> range = {}) {
    // When domain or range is given, m or n is not looked at, so the number of pairs in the list
    // decides how many inputs or outputs there are.
    CosObj d = CosNewDict(c, false, 4);
    CosDictPutKeyString(d, "FunctionType", integer(c, 4));
    if (domain.empty())
        for (int i = 0; i < m; ++i)
            domain.insert(domain.end(), {-100, 100});
    // The default range is wider than the calculator's own limit of 32767, so saturation can be
    // seen without Range clipping the result first.
    if (range.empty())
        for (int i = 0; i < n; ++i)
            range.insert(range.end(), {-40000, 40000});
    CosObj dom = CosNewArray(c, false, static_cast<ASTArraySize>(domain.size()));
    for (size_t i = 0; i < domain.size(); ++i)
        CosArrayPut(dom, static_cast<ASInt32>(i), CosNewDouble(c, false, domain[i]));
    CosObj ran = CosNewArray(c, false, static_cast<ASTArraySize>(range.size()));
    for (size_t i = 0; i < range.size(); ++i)
        CosArrayPut(ran, static_cast<ASInt32>(i), CosNewDouble(c, false, range[i]));
    CosDictPutKeyString(d, "Domain", dom);
    CosDictPutKeyString(d, "Range", ran);
    return stream(c, program, d);
}

// One program with its expected result. n also sets the number of Range pairs, so a program
// leaving more or fewer than n values fails. out stays empty unless ok is 1.
struct Case {
    const char* program;
    int n;
    // 1 succeeds with the outputs, 0 fails (outputs 0), -1 either, only no crash.
    int ok;
    std::vector<double> out;
};

} // namespace

TEST(PDFFunc4, CreateBuildsCalculatorFunctions) {
    TestDoc d;
    Func f(PDFFunc::create(calc(d.cos(), "{ 2 mul }", 1, 1, {0, 1}, {0, 1})));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getFunctionType(), 4);
    EXPECT_TRUE(f->validFlag());
    // No derived function of a program can be exact.
    EXPECT_FALSE(f->isValid());
    EXPECT_FALSE(f->hasTooManyParts());
    EXPECT_EQ(f->getStopCount(), 26);
    // The points show both clips. 0.75 doubles to 1.5 and Range cuts it to 1; 2 is first cut to 1
    // by Domain and its double again to 1 by Range; -1 becomes 0.
    const struct { double in, out; } points[] = {{0.25, 0.5}, {0.75, 1}, {2, 1}, {-1, 0}};
    for (const auto& p : points) {
        double in = p.in, out[32] = {};
        EXPECT_TRUE(f->evaluate(&in, out)) << p.in;
        EXPECT_DOUBLE_EQ(out[0], p.out) << p.in;
    }
}

// Every program runs with the input 7. Most pop it at once and work on literals, while "{ dup }"
// and "{ } }" show it in their outputs.
TEST(PDFFunc4, OperatorsFollowTheTable) {
    // Some rows fix a choice that is easy to change by accident. Halves round upwards, so 2.5
    // gives 3 and -2.5 gives -2. A right shift fills with zeros: -1 shifted by -28 leaves 15. A
    // roll of 3 entries by 4 equals a roll by 1. Quotients are cut to 16.16, so 1 / 3 is 21845 /
    // 65536. Division by zero saturates with div but fails with idiv and mod.
    const Case cases[] = {
        // Rounding.
        {"{ pop 2.5 floor }", 1, 1, {2}},
        {"{ pop -2.5 floor }", 1, 1, {-3}},
        {"{ pop 2.5 ceiling }", 1, 1, {3}},
        {"{ pop -2.5 ceiling }", 1, 1, {-2}},
        {"{ pop 2.5 round }", 1, 1, {3}},
        {"{ pop -2.5 round }", 1, 1, {-2}},
        {"{ pop -2.5 truncate }", 1, 1, {-2}},
        {"{ pop -2.5 cvi }", 1, 1, {-2}},
        {"{ pop 2.7 cvi }", 1, 1, {2}},
        {"{ pop 3 cvr }", 1, 1, {3}},
        // Stack operators.
        {"{ pop 1 2 3 3 1 roll }", 3, 1, {3, 1, 2}},
        {"{ pop 1 2 3 3 4 roll }", 3, 1, {3, 1, 2}},
        {"{ pop 1 2 3 3 -1 roll }", 3, 1, {2, 3, 1}},
        {"{ pop 1 2 3 3 0 roll }", 3, 1, {1, 2, 3}},
        {"{ pop 1 2 0 5 roll }", 2, 1, {1, 2}},
        {"{ pop 1 2 3 4 roll }", 2, 0, {}},
        {"{ pop 1 2 2 copy }", 4, 1, {1, 2, 1, 2}},
        {"{ pop 1 2 0 copy }", 2, 1, {1, 2}},
        {"{ pop 1 2 3 copy }", 2, 0, {}},
        {"{ pop 1 -1 copy }", 1, 0, {}},
        {"{ pop 1 2 3 2 index }", 4, 1, {1, 2, 3, 1}},
        {"{ pop 1 2 3 0 index }", 4, 1, {1, 2, 3, 3}},
        {"{ pop 1 2 3 3 index }", 4, 0, {}},
        {"{ pop 1 2 -1 index }", 3, 0, {}},
        {"{ pop 1 2 exch }", 2, 1, {2, 1}},
        {"{ dup }", 2, 1, {7, 7}},
        {"{ pop 4 5 pop }", 1, 1, {4}},
        // Arithmetic.
        {"{ pop 1.5 2.25 add }", 1, 1, {3.75}},
        // Sums, differences and negations saturate at +-32767 as every other result does.
        {"{ pop 20000 20000 add }", 1, 1, {32767}},
        {"{ pop -20000 20000 sub }", 1, 1, {-32767}},
        {"{ pop 30000 -30000 sub neg }", 1, 1, {-32767}},
        {"{ pop -30000 -30000 add abs }", 1, 1, {32767}},
        {"{ pop 1.5 2.25 sub }", 1, 1, {-0.75}},
        {"{ pop 1.5 -4 mul }", 1, 1, {-6}},
        {"{ pop 1 4 div }", 1, 1, {0.25}},
        {"{ pop 1 3 div }", 1, 1, {21845 / 65536.0}},
        {"{ pop 1 0 div }", 1, 1, {32767}},
        // Not a number: one marker (the integer -32768), which reads back clamped like every
        // integer.
        {"{ pop 0 0 div 0 0 div eq { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 0 0 div }", 1, 1, {-32767}},
        {"{ pop 7 2 idiv }", 1, 1, {3}},
        {"{ pop -7 2 idiv }", 1, 1, {-3}},
        {"{ pop 7 0 idiv }", 1, 0, {}},
        {"{ pop 7.5 2 idiv }", 1, 0, {}},
        {"{ pop -7 3 mod }", 1, 1, {-1}},
        {"{ pop 7 -3 mod }", 1, 1, {1}},
        {"{ pop 7 0 mod }", 1, 0, {}},
        {"{ pop -2.5 abs }", 1, 1, {2.5}},
        {"{ pop 2.5 neg }", 1, 1, {-2.5}},
        {"{ pop 1 0 atan }", 1, 1, {90}},
        {"{ pop -1 0 atan }", 1, 1, {270}},
        {"{ pop 0 -1 atan }", 1, 1, {180}},
        {"{ pop 0 1 atan }", 1, 1, {0}},
        {"{ pop 30 sin }", 1, 1, {0.5}},
        {"{ pop 60 cos }", 1, 1, {0.5}},
        {"{ pop 2 10 exp }", 1, 1, {1024}},
        {"{ pop 1 ln }", 1, 1, {0}},
        {"{ pop 10 ln }", 1, 1, {150902 / 65536.0}},
        {"{ pop 2.718282 ln }", 1, 1, {1}},
        {"{ pop 0 ln }", 1, 1, {-32767}},
        {"{ pop -1 ln 0 0 div eq { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 1.5 cvr }", 1, 1, {1.5}},
        {"{ pop 100 log }", 1, 1, {2}},
        {"{ pop -4 sqrt }", 1, 1, {0}},
        {"{ pop 6.25 sqrt }", 1, 1, {2.5}},
        {"{ pop 100000 }", 1, 1, {32767}},
        // Bits and logic.
        {"{ pop 1 4 bitshift }", 1, 1, {16}},
        {"{ pop 16 -2 bitshift }", 1, 1, {4}},
        {"{ pop 1 32 bitshift }", 1, 1, {0}},
        {"{ pop -1 -28 bitshift }", 1, 1, {15}},
        {"{ pop 12 10 and }", 1, 1, {8}},
        {"{ pop 12 10 or }", 1, 1, {14}},
        {"{ pop 12 10 xor }", 1, 1, {6}},
        {"{ pop 0 not }", 1, 1, {-1}},
        {"{ pop true false or { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop true false and { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop true true xor { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop false not { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 1 true and }", 1, 0, {}},
        {"{ pop 1.5 1 and }", 1, 0, {}},
        // Comparisons.
        {"{ pop 1 1.0 eq { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 1 1.5 eq { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop 1 1.5 ne { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop true true eq { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop true 1 eq { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop /a /a eq { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop /a /b eq { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop 2 2 ge { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 2 2 gt { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop 2 3 le { 1 } { 0 } ifelse }", 1, 1, {1}},
        {"{ pop 3 2 lt { 1 } { 0 } ifelse }", 1, 1, {0}},
        {"{ pop true 2 lt }", 1, 0, {}},
        // Conditionals.
        {"{ pop true { true { false { 0 } { 5 } ifelse } if } if }", 1, 1, {5}},
        {"{ pop false { 1 { 2 } if } { 3 } ifelse }", 1, 1, {3}},
        {"{ pop 1 true { 2 } if add }", 1, 1, {3}},
        {"{ pop 1 false { 2 } if }", 1, 1, {1}},
        {"{ pop 1 { 2 } if }", 1, 0, {}},
        {"{ pop true { 1 } }", 1, 0, {}},
        {"{ pop true { 1 } { 2 } if }", 1, 0, {}},
        {"{ pop true { 1 } if", 1, 0, {}},
        {"{ pop false { 1 } { 2 }", 1, 0, {}},
        {"{ pop 1 if }", 1, 0, {}},
        {"{ pop 1 ifelse }", 1, 0, {}},
        // Results.
        {"{ pop 1 2 }", 1, 0, {}},
        {"{ pop }", 1, 0, {}},
        {"{ pop true }", 1, 0, {}},
        {"{ pop /name }", 1, 0, {}},
        {"{ pop /name pop 4 }", 1, 1, {4}},
        {"{ pop foo }", 1, 0, {}},
        {"{ pop 1 Add }", 1, 0, {}},
        // Tokens the lexer reads but the calculator does not know.
        {"{ pop 1 ] }", 1, 0, {}},
        {"{ pop [ 1 }", 1, 0, {}},
        {"{ pop (text) pop 2 }", 1, -1, {}},
        {"{ pop <41> pop 2 }", 1, -1, {}},
        {"{ pop << 1 >> }", 1, -1, {}},
        {"{ pop 1 ) }", 1, -1, {}},
        {"{ pop 1 <zz }", 1, -1, {}},
        {"{ pop 1e5 }", 1, -1, {}},
        {"{ pop 1..2 }", 1, -1, {}},
        {"{ pop 99999999999999999999 }", 1, -1, {}},
        {"", 1, 0, {}},
        {"{", 1, 0, {}},
        {"}", 1, 0, {}},
        {"{ } }", 1, 1, {7}},
    };
    TestDoc d;
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.program);
        Func f(PDFFunc::create(calc(d.cos(), cs.program, 1, cs.n)));
        ASSERT_TRUE(f);
        double in = 7, out[32];
        // Filling the array with 99 shows that a failing evaluate really writes its zeros.
        for (double& o : out)
            o = 99;
        const bool ok = f->evaluate(&in, out);
        // For these rows it is enough that evaluate returns; neither the flag nor the values are
        // compared.
        if (cs.ok < 0)
            continue;
        EXPECT_EQ(ok, cs.ok == 1);
        for (int j = 0; j < cs.n; ++j) {
            // A failure gives 0 here because the default range contains 0, so clipping does not
            // move it.
            const double want = cs.ok == 1 ? cs.out[j] : 0.0;
            // The tolerance is one step of a 16.16 number.
            EXPECT_NEAR(out[j], want, 1.0 / 65536) << "output " << j;
        }
    }
}

TEST(PDFFunc4, EveryOperatorFailsOnAnEmptyStack) {
    const char* const ops[] = {
        "dup",     "copy", "exch", "index", "pop", "roll", "abs",   "add",      "atan", "bitshift",
        "ceiling", "cos",  "cvi",  "cvr",   "div", "exp",  "floor", "idiv",     "ln",   "log",
        "mod",     "mul",  "neg",  "round", "sin", "sqrt", "sub",   "truncate", "and",  "or",
        "xor",     "not",  "eq",   "ne",    "ge",  "gt",   "le",    "lt"};
    TestDoc d;
    for (const char* op : ops) {
        SCOPED_TRACE(op);
        // Nothing below the operator; then one operand too few for two-operand operators.
        for (const std::string& body : {std::string("pop ") + op, std::string("pop 1 ") + op}) {
            // The trailing 5 matters. If an operator on an empty stack were simply skipped, the 5
            // alone would be a proper single result and evaluate would succeed, so a failure has
            // to come from the operator.
            Func f(PDFFunc::create(calc(d.cos(), "{ " + body + " 5 }", 1, 1)));
            double in = 0.5, out[32] = {};
            const bool ok = f->evaluate(&in, out);
            // Only the second body has a 1 with blanks on both sides, so this tells the two
            // variants apart.
            const bool oneOperand = body.find(" 1 ") != std::string::npos;
            // With one operand the one-operand operators run; the result then is one too many.
            if (!oneOperand || std::string(op) == "copy" || std::string(op) == "index" ||
                std::string(op) == "roll") {
                // For copy, index and roll the 1 serves as an operand of the operator itself and
                // nothing lies beneath it, so they have to fail in both variants.
                EXPECT_FALSE(ok);
            }
            // When evaluate fails, the output has to be 0, whichever operand was lacking.
            EXPECT_TRUE(ok || out[0] == 0);
        }
    }
}

// 5000 literals are on the stack before the first add. The 4999 additions give 5000, well under
// the saturation limit, so the exact sum shows that no entry was lost.
TEST(PDFFunc4, TheStackGrowsWithoutLimit) {
    TestDoc d;
    std::string program = "{ pop ";
    for (int i = 0; i < 5000; ++i)
        program += "1 ";
    for (int i = 0; i < 4999; ++i)
        program += "add ";
    program += "}";
    Func f(PDFFunc::create(calc(d.cos(), program)));
    double in = 0, out[32] = {};
    EXPECT_TRUE(f->evaluate(&in, out));
    EXPECT_EQ(out[0], 5000);
}

TEST(PDFFunc4, CopyingPastAnyPossibleResultFailsWithoutExhaustingMemory) {
    TestDoc d;
    // 2^31 entries could never be folded back to one output by the steps that follow. Counts
    // beyond the lexer's integers are made with bitshift.
    std::string program = "{ pop 1 ";
    // Each copy doubles the stack, and 31 of them would take one entry to 2^31. Counts up to 2^14
    // = 16384 are written as literals; from 2^15 on they exceed 32767 and become, for example, "1
    // 15 bitshift".
    for (int k = 0; k <= 30; ++k)
        program +=
            (k < 15 ? std::to_string(1 << k) : "1 " + std::to_string(k) + " bitshift") + " copy ";
    Func f(PDFFunc::create(calc(d.cos(), program + "}")));
    // The function is already marked invalid when created, so the refusal does not wait for the
    // first evaluate.
    EXPECT_FALSE(f->validFlag());
    double in = 0.5, out[32];
    // The 9 shows that the failed call overwrites the output with 0.
    out[0] = 9;
    EXPECT_FALSE(f->evaluate(&in, out));
    EXPECT_EQ(out[0], 0);
    // Doubling that the rest of the program can fold back still runs.
    std::string folded = "{ pop 1 ";
    // Ten doublings make 1024 entries, and 1023 additions bring them back to one. The copies alone
    // are therefore no reason to refuse; it also counts what the rest of the program can fold.
    for (int k = 1; k <= 512; k *= 2)
        folded += std::to_string(k) + " copy ";
    for (int i = 0; i < 1023; ++i)
        folded += "add ";
    Func g(PDFFunc::create(calc(d.cos(), folded + "}")));
    EXPECT_TRUE(g->evaluate(&in, out));
    EXPECT_EQ(out[0], 1024);
}

TEST(PDFFunc4, DeepNestingFailsInsteadOfExhaustingTheStack) {
    TestDoc d;
    // Builds depth conditionals inside one another, each of them entered, around a single 3.
    auto nested = [](int depth) {
        std::string p = "{ pop ";
        for (int i = 0; i < depth; ++i)
            p += "true { ";
        p += "3 ";
        for (int i = 0; i < depth; ++i)
            p += "} if ";
        return p + "}";
    };
    Func shallow(PDFFunc::create(calc(d.cos(), nested(50))));
    double in = 0, out[32] = {};
    EXPECT_TRUE(shallow->evaluate(&in, out));
    EXPECT_EQ(out[0], 3);
    // 20000 entered levels have to end in an ordinary failure, both at creation and in evaluate,
    // and not in an overflow of the native stack.
    Func deep(PDFFunc::create(calc(d.cos(), nested(20000))));
    EXPECT_FALSE(deep->validFlag());
    EXPECT_FALSE(deep->evaluate(&in, out));
    // Skipped blocks are counted, not entered: any depth passes.
    std::string skipped = "{ pop false { ";
    for (int i = 0; i < 100000; ++i)
        skipped += "{ ";
    for (int i = 0; i < 100000; ++i)
        skipped += "} ";
    // The outer test is false, so the 100000 inner blocks are passed over and only the 4 is left
    // as the result.
    skipped += "} if 4 }";
    Func skip(PDFFunc::create(calc(d.cos(), skipped)));
    EXPECT_TRUE(skip->evaluate(&in, out));
    EXPECT_EQ(out[0], 4);
}

// NUL is a blank to the host's lexer: a program padded with NUL, numbers the host refuses as
// beyond 16.16 after the padding among them, runs as the same program padded with spaces.
TEST(PDFFunc4, NulAmongTheBlanksReadsAsABlank) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, where a plain C string would end at the first. No NUL
    // escape is directly followed by a digit, which would be read as part of a longer octal
    // escape.
    const std::string programs[] = {
        "{ pop\0\0 39000 }"s,
        "{\0\0 -39999.5 add }"s,
        "{ pop % note\0\n\0 33000.5 2 div }"s,
        "{ pop\0\0 0.0123456 }"s,
        "{\0 35000\0\0 sub\0\0 -0.987654321 mul }\0\0"s,
        "{ 0 gt\0\0 {\0 50000\0 } { 1 } ifelse }"s,
    };
    TestDoc d;
    for (const std::string& nul : programs) {
        std::string blank = nul;
        // The reference program differs only in its blanks, so any difference in the results comes
        // from how NUL is read.
        std::replace(blank.begin(), blank.end(), '\0', ' ');
        SCOPED_TRACE(blank);
        Func withNul(PDFFunc::create(calc(d.cos(), nul)));
        Func withBlanks(PDFFunc::create(calc(d.cos(), blank)));
        ASSERT_TRUE(withNul && withBlanks);
        // The two inputs take different branches of the last program: 7 reaches the 50000 in the
        // padded block, -3 the 1 of the other.
        for (double in : {-3.0, 7.0}) {
            // The starting values differ, so two outputs left unwritten could not pass as equal.
            double a = 99, b = -99;
            EXPECT_TRUE(withBlanks->evaluate(&in, &b));
            EXPECT_TRUE(withNul->evaluate(&in, &a));
            EXPECT_EQ(a, b) << "input " << in;
        }
    }
}

TEST(PDFFunc4, FailuresGiveZerosClippedToRange) {
    TestDoc d;
    // dup leaves two values for a single output, which is a failure. The zero written for it then
    // lies below Range and is raised to 0.2.
    Func f(PDFFunc::create(calc(d.cos(), "{ dup }", 1, 1, {0, 1}, {0.2, 1})));
    double in = 0.5, out[32] = {};
    EXPECT_FALSE(f->evaluate(&in, out));
    EXPECT_NEAR(out[0], 0.2, 1e-6);
    // The same point again answers the same failure from the remembered values.
    out[0] = 9;
    // Success or failure has to be remembered along with the outputs, or the repeated point would
    // come back as a success.
    EXPECT_FALSE(f->evaluate(&in, out));
    EXPECT_NEAR(out[0], 0.2, 1e-6);
}

TEST(PDFFunc4, RepeatedPointsAnswerFromTheLastEvaluation) {
    TestDoc d;
    // For inputs x and y the program leaves x * y and then x + y. With 1.5 and 2 the stack goes
    // from 1.5 2 3 to 3 1.5 2 and ends as 3 3.5.
    Func f(PDFFunc::create(calc(d.cos(), "{ 2 copy mul 3 1 roll add }", 2, 2)));
    const double a[2] = {1.5, 2}, b[2] = {3, -1};
    double out[32] = {};
    ASSERT_TRUE(f->evaluate(a, out));
    EXPECT_DOUBLE_EQ(out[0], 3);
    EXPECT_DOUBLE_EQ(out[1], 3.5);
    // A new point must not be answered from the values remembered for the first one.
    ASSERT_TRUE(f->evaluate(b, out));
    EXPECT_DOUBLE_EQ(out[0], -3);
    EXPECT_DOUBLE_EQ(out[1], 2);
    double again[32] = {};
    // The fresh array shows that a repeated point still writes its outputs and does not count on
    // the caller keeping the old ones.
    ASSERT_TRUE(f->evaluate(b, again));
    EXPECT_DOUBLE_EQ(again[0], -3);
    EXPECT_DOUBLE_EQ(again[1], 2);
}

TEST(PDFFunc4, ValidityComesFromTheRunAtZero) {
    TestDoc d;
    CosDoc c = d.cos();
    // idiv by zero at 0, fine elsewhere.
    Func atZero(PDFFunc::create(calc(c, "{ 10 mul cvi 5 exch idiv }", 1, 1, {0, 1}, {0, 10})));
    // At 0 the program divides 5 by 0 and fails. At 0.5 it divides 5 by 5 and gives 1, so an
    // invalid flag does not keep evaluate from working at other points.
    EXPECT_FALSE(atZero->validFlag());
    double in = 0.5, out[32] = {};
    EXPECT_TRUE(atZero->evaluate(&in, out));
    EXPECT_EQ(out[0], 1);

    // Without Range the number of outputs is unknown, and a calculator function needs it.
    CosObj noRange = CosNewDict(c, false, 2);
    CosDictPutKeyString(noRange, "FunctionType", integer(c, 4));
    CosDictPutKeyString(noRange, "Domain", numbers(c, {0, 1}));
    Func a(PDFFunc::create(stream(c, "{ }", noRange)));
    EXPECT_FALSE(a->validFlag());

    // All the keys are there, but a plain dictionary has no stream data and so no program to run.
    CosObj notStream = CosNewDict(c, false, 3);
    CosDictPutKeyString(notStream, "FunctionType", integer(c, 4));
    CosDictPutKeyString(notStream, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(notStream, "Range", numbers(c, {0, 1}));
    Func b(PDFFunc::create(notStream));
    EXPECT_FALSE(b->validFlag());
    EXPECT_FALSE(b->evaluate(&in, out));

    // A single number is not a low and high pair, so this Range describes no output.
    Func emptyRange(PDFFunc::create(calc(c, "{ }", 1, 1, {0, 1}, {0})));
    EXPECT_FALSE(emptyRange->validFlag());

    // 33 outputs are more than a calculator function has.
    Func wide(PDFFunc::create(calc(c, "{ }", 1, 33)));
    EXPECT_FALSE(wide->validFlag());

    // A program larger than the limit is not read at all.
    std::string big = "{ ";
    // With its braces and the blank after the first one, the text is kMaxProgramBytes + 3 bytes
    // long. An empty program would otherwise be valid, passing its input through, so only the size
    // can make this one fail.
    big.append(PDFFunc4::kMaxProgramBytes, ' ');
    big += "}";
    Func huge(PDFFunc::create(calc(c, big, 1, 1)));
    EXPECT_FALSE(huge->validFlag());
    // programLength belongs to PDFFunc4, and the cast relies on create making that class for type
    // 4. Length 0 shows that the text was dropped as a whole and not cut at the limit.
    EXPECT_EQ(static_cast<PDFFunc4*>(huge.get())->programLength(), 0);
    // Nor one that inflates beyond it from a few bytes.
    std::string spaces(8 * PDFFunc4::kMaxProgramBytes, ' ');
    spaces[0] = '{';
    spaces.back() = '}';
    CosObj attrs = CosNewDict(c, false, 5);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs, "Filter", name(c, "FlateDecode"));
    ASStm mem = ASMemStmRdOpen(spaces.data(), spaces.size());
    // The host encodes the source with the filter named in attrs, so the stored data is small and
    // the limit has to act on the decoded bytes.
    CosObj packed = CosNewStream(c, true, mem, 0, true, attrs, CosNewNull(),
                                 static_cast<ASInt64>(spaces.size()));
    ASStmClose(mem);
    Func bomb(PDFFunc::create(packed));
    EXPECT_FALSE(bomb->validFlag());
    EXPECT_EQ(static_cast<PDFFunc4*>(bomb.get())->programLength(), 0);
}

TEST(PDFFunc4, FilteredProgramsAreDecoded) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj attrs = CosNewDict(c, false, 4);
    CosDictPutKeyString(attrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(attrs, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs, "Range", numbers(c, {0, 1}));
    CosDictPutKeyString(attrs, "Filter", name(c, "ASCIIHexDecode"));
    // "{ 0.5 mul }"
    std::string hex;
    for (char ch : std::string("{ 0.5 mul }")) {
        char b[3];
        // Each byte becomes two digits, and the buffer has room for them and the terminator. The
        // cast keeps a negative char from being printed as a longer number.
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(ch));
        hex += b;
    }
    // The closing > is the end marker of ASCIIHexDecode.
    Func f(PDFFunc::create(stream(c, hex + ">", attrs)));
    ASSERT_TRUE(f->validFlag());
    double in = 0.5, out[32] = {};
    EXPECT_TRUE(f->evaluate(&in, out));
    EXPECT_DOUBLE_EQ(out[0], 0.25);
}

TEST(PDFFunc4, EqualityComparesTheProgramBytes) {
    TestDoc d;
    CosDoc c = d.cos();
    Func a(PDFFunc::create(calc(c, "{ 2 mul }", 1, 1, {0, 1}, {0, 1})));
    Func b(PDFFunc::create(calc(c, "{ 2 mul }", 1, 1, {0, 1}, {0, 1})));
    Func other(PDFFunc::create(calc(c, "{ 3 mul }", 1, 1, {0, 1}, {0, 1})));
    Func spaced(PDFFunc::create(calc(c, "{ 2  mul }", 1, 1, {0, 1}, {0, 1})));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(other.get()));
    // The extra blank does not change what the program computes, but equality goes by bytes, so
    // the two differ.
    EXPECT_FALSE(a->isEqual(spaced.get()));
    Func copy(a->clone());
    EXPECT_EQ(copy->getFunctionType(), 4);
    // The clone carries its own copy of the program, type and ranges, enough to compare equal to
    // its source.
    EXPECT_TRUE(copy->isEqual(a.get()));
    Func empty1(PDFFunc::create(calc(c, "", 1, 1, {0, 1}, {0, 1})));
    Func empty2(PDFFunc::create(calc(c, "", 1, 1, {0, 1}, {0, 1})));
    EXPECT_FALSE(empty1->isEqual(empty2.get()));
}

TEST(PDFFunc4, InheritedOperationsSampleTheProgram) {
    TestDoc d;
    CosDoc c = d.cos();
    Func ident(PDFFunc::create(calc(c, "{ }", 1, 1, {0, 1}, {0, 1})));
    ASUns8 table[256];
    // The table spans the domain in 256 steps and scales the output to a byte, so the identity
    // gives i / 255 at entry i and stores i.
    ASSERT_TRUE(ident->makeTable256(table));
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[i], i);
    double first = -1, last = -1;
    // For a linear function the two results are the outputs at the ends of the domain, here 0 and
    // 1.
    EXPECT_TRUE(ident->isLinear(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    Func square(PDFFunc::create(calc(c, "{ dup mul }", 1, 1, {0, 1}, {0, 1})));
    // Both result pointers may be null when only the answer is wanted.
    EXPECT_FALSE(square->isLinear(nullptr, nullptr));
    Func two(PDFFunc::create(calc(c, "{ dup 0.5 mul }", 1, 2, {0, 1}, {0, 1, 0, 1})));
    // Output 1 counts from 0 and is the second one, half the input. The caller owns the new
    // function.
    Func second(two->extractOutput(1));
    ASSERT_TRUE(second);
    double in = 0.6, out[32] = {};
    EXPECT_TRUE(second->evaluate(&in, out));
    // The extracted function comes from samples, not from the program, so 0.6 * 0.5 = 0.3 is met
    // only within one 8-bit step.
    EXPECT_NEAR(out[0], 0.3, 1.0 / 255);
}
