// Seeded random calculator programs, well formed and damaged, run by PDFFunc4 and by the
// token-by-token interpreter kept in test support: both must answer alike bit for bit at every
// point, failures, untouched outputs and the last-point memory included.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/cos/pdf_func4.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/cos/support/func4_reference.h"

using namespace costest;

namespace {

// damage() inserts these at any position without regard to the stack, so an operator can meet too
// few operands or operands of the wrong type.
const char* const kOperators[] = {
    "dup",     "copy", "exch", "index", "pop", "roll", "abs",   "add",      "atan", "bitshift",
    "ceiling", "cos",  "cvi",  "cvr",   "div", "exp",  "floor", "idiv",     "ln",   "log",
    "mod",     "mul",  "neg",  "round", "sin", "sqrt", "sub",   "truncate", "and",  "or",
    "xor",     "not",  "eq",   "ne",    "ge",  "gt",   "le",    "lt",       "true", "false"};

// Tokens of every kind the lexer reads, the calculator's and others.
const char* const kOddTokens[] = {
    "{",          "}",       "if",       "ifelse", "foo",     "Add",        "'q",
    "/a",         "/b",      "/a",       "(x)",    "(x)",     "(y",         "<41>",
    "<zz",        "[",       "]",        "<<",     ">>",      ")",          "1e5",
    "1..2",       "-0.0",    ".5",       "5.",     "+3",      "--1",        "1.0",
    "32767",      "32768",   "-32768",   "100000", "-100000", "2147483647", "99999999999999999999",
    "123456.789", "0.00001", "0.000001", "%c\n",   "1%c\n2"};

// Literals for push(). They mix integers and reals, include angles for sin and cos, and reach the
// ends of the calculator's number range at 32767 and -32767.
const char* const kNumbers[] = {"0",    "1",      "2",   "3",     "-1",     "5",    "10",   "0.5",
                                "-2.5", "0.25",   "1.5", "0.1",   "360",    "90",   "-0.5", "2.5",
                                "7",    "0.3333", "1.0", "32767", "-32767", "0.75", "4",    "180"};

// Writes random programs, and also supplies the test's choices of domains, ranges and points. All
// draws come from one engine in call order, so adding, removing or moving a single draw changes
// every program and point after it.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1; n has to be positive, since 0 would divide by zero. The standard fixes the
    // sequence of mt19937 but not the results of its distributions, so the plain remainder keeps
    // the programs alike across standard libraries.
    int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // A program whose stack goes from `in` entries to `n`, mostly well typed, then perhaps
    // damaged.
    std::string program(int in, int n) {
        // One entry may hold several words, such as "dup 0.5 gt" or "2 copy". An edit therefore
        // moves or removes the whole group, while an insertion lands between groups.
        std::vector<std::string> tokens{"{"};
        sequence(tokens, in, n, 0);
        tokens.push_back("}");
        // About a third of the programs get one to three edits; the others stay well formed,
        // though they may still fail on types or values.
        if (chance(35)) {
            const int edits = 1 + below(3);
            for (int e = 0; e < edits; ++e)
                damage(tokens);
        }
        // Text after the closing brace is a separate kind of damage: either a surplus brace or a
        // block that is never closed.
        if (chance(5))
            tokens.push_back(chance(50) ? "}" : "{ 1 2");
        std::string text;
        for (const std::string& t : tokens)
            text += t + (chance(90) ? " " : "\n");
        return text;
    }

private:
    void push(std::vector<std::string>& out, int& depth) {
        out.push_back(kNumbers[below(static_cast<int>(std::size(kNumbers)))]);
        ++depth;
    }

    // Appends tokens taking the stack from depth `in` to `want`.
    void sequence(std::vector<std::string>& out, int in, int want, int nesting) {
        // depth is the generator's own account of the stack. Each branch has to change it exactly
        // as its tokens change the real stack, or the folding at the end misses want. Types are
        // not tracked.
        int depth = in;
        const int steps = below(8);
        for (int s = 0; s < steps; ++s) {
            const int pick = below(100);
            // An empty stack always gets a number first, so the branches below can count on at
            // least one entry.
            if (pick < 15 || depth == 0) {
                push(out, depth);
            } else if (pick < 40) {
                static const char* const unary[] = {
                    "abs", "neg",  "ceiling", "floor", "round", "truncate", "cvi",
                    "cvr", "sqrt", "sin",     "cos",   "ln",    "log",      "dup 0.5 mul exch pop"};
                out.push_back(unary[below(static_cast<int>(std::size(unary)))]);
            } else if (pick < 65 && depth >= 2) {
                static const char* const binary[] = {"add",  "sub",  "mul", "div",      "exp",
                                                     "atan", "idiv", "mod", "bitshift", "and",
                                                     "or",   "xor",  "eq",  "ne",       "lt"};
                out.push_back(binary[below(static_cast<int>(std::size(binary)))]);
                // A binary operator takes two entries and leaves one. The optional cvi or abs
                // after it does not change the depth.
                --depth;
                // Integer operators want integers, comparisons give booleans: convert back
                // mostly, so that typed failures stay a minority.
                if (chance(70))
                    out.push_back(chance(50) ? "cvi" : "abs");
            } else if (pick < 72 && depth >= 2) {
                out.push_back(chance(50) ? "exch" : "2 copy pop pop");
            } else if (pick < 78) {
                // The index may equal depth, which is one too far. With two entries, 0 and 1 are
                // good and "2 index" fails when run.
                out.push_back(std::to_string(below(depth + 1)) + " index");
                ++depth;
            } else if (pick < 83 && depth >= 1) {
                const int count = 1 + below(depth);
                // The count stays within the stack, while the shift runs from -4 to 4, so rolls go
                // both ways and can exceed the count, as in "3 4 roll".
                out.push_back(std::to_string(count) + " " + std::to_string(below(9) - 4) + " roll");
            } else if (pick < 86) {
                out.push_back(std::to_string(below(depth + 1)) + " copy");
                // stoi reads the leading number of the token just appended and stops at the blank,
                // so "2 copy" adds 2 to the depth.
                depth += std::stoi(out.back());
            } else if (pick < 89 && depth >= 1) {
                out.push_back("pop");
                --depth;
            } else if (nesting < 4 && depth >= 1) {
                // A conditional on the top value; both branches leave the same depth.
                static const char* const tests[] = {"dup 0.5 gt",
                                                    "dup 0 lt",
                                                    "dup 0 eq",
                                                    "true",
                                                    "false",
                                                    "dup cvi 2 mod 0 eq",
                                                    "dup 10 mul cvi 3 and 1 eq",
                                                    "dup 0.5 gt true eq",
                                                    "dup 0 ge dup ne not",
                                                    "/a /b eq",
                                                    "/a /a eq",
                                                    "(x) (x) ne",
                                                    "dup 0.5 lt /b eq"};
                // Each test leaves one boolean above an otherwise unchanged stack, and the if or
                // ifelse takes it off again, so depth needs no change for it.
                out.push_back(tests[below(static_cast<int>(std::size(tests)))]);
                // An ifelse may leave one entry less, the same number or one more, but at least
                // one.
                const int after = std::max(1, depth + below(3) - 1);
                out.push_back("{");
                if (chance(50)) {
                    // A plain if has to keep the depth, because nothing runs in its place when the
                    // test is false.
                    sequence(out, depth, depth, nesting + 1);
                    out.push_back("}");
                    out.push_back("if");
                } else {
                    sequence(out, depth, after, nesting + 1);
                    out.push_back("}");
                    out.push_back("{");
                    sequence(out, depth, after, nesting + 1);
                    out.push_back("}");
                    out.push_back("ifelse");
                    depth = after;
                }
            }
        }
        // Every folding token lowers the depth by one, so the loop ends exactly at want.
        while (depth > want) {
            static const char* const fold[] = {"add", "mul", "sub", "pop", "exch pop"};
            out.push_back(fold[below(static_cast<int>(std::size(fold)))]);
            --depth;
        }
        while (depth < want)
            push(out, depth);
    }

    void damage(std::vector<std::string>& tokens) {
        // Earlier edits can have removed every token, and below(0) would divide by zero.
        if (tokens.empty())
            tokens.push_back("{");
        const int at = below(static_cast<int>(tokens.size()));
        switch (below(5)) {
        case 0:
            tokens.erase(tokens.begin() + at);
            break;
        case 1:
            tokens.insert(tokens.begin() + at,
                          kOddTokens[below(static_cast<int>(std::size(kOddTokens)))]);
            break;
        case 2:
            tokens.insert(tokens.begin() + at,
                          kOperators[below(static_cast<int>(std::size(kOperators)))]);
            break;
        case 3:
            // The last token has no right neighbour, so in that case the edit changes nothing.
            if (at + 1 < static_cast<int>(tokens.size()))
                std::swap(tokens[at], tokens[at + 1]);
            break;
        default:
            // Cuts the program off after the chosen token, which usually loses the closing brace
            // and may leave blocks open.
            tokens.resize(at + 1);
            break;
        }
    }

    std::mt19937 rng_;
};

// Programs that fail for some inputs only, or stress the stack and the nesting limit.
std::vector<std::string> chosenPrograms() {
    // Many of these hide the faulty part behind "dup 0.5 gt", so the same program succeeds or
    // fails depending on the input. The test runs each of them with one input and one output.
    std::vector<std::string> p = {
        "{ dup 0.5 gt { pop foo } if }",
        "{ dup 0.5 gt { pop 1 { 2 } } if }",
        "{ dup 0.5 gt { } { pop 1 { } } ifelse }",
        "{ dup 0.5 gt { 1 } { 2 } ifelse pop }",
        "{ dup 0.5 gt { 1 } { 2 } }",
        "{ dup 0.5 gt { 1 } if",
        "{ dup 0.5 gt { if } if }",
        "{ dup 0.5 gt { ifelse } { } ifelse }",
        "{ dup 0.5 gt { } { } if }",
        "{ dup 0.5 gt { } if } trailing { garbage",
        "2 mul }",
        "{ 10 mul cvi 5 exch idiv }",
        "{ 10 mul cvi 3 exch mod }",
        "{ dup 0.5 gt { 1 } { (x) } ifelse exch pop }",
        "{ dup 0.5 gt { /a } { /b } ifelse /a eq { 1 } { 2 } ifelse exch pop }",
        "{ 10 mul cvi dup 0 lt { neg } if 1 exch { } pop copy pop }",
        "{ 3 mul cvi 1 exch 2 1 roll copy }",
    };
    // Nesting just inside and just beyond the limit, entered only for large inputs.
    for (int depth : {PDFFunc4::kMaxNesting - 2, PDFFunc4::kMaxNesting - 1}) {
        std::string q = "{ dup 0.5 gt ";
        for (int i = 0; i < depth; ++i)
            q += "{ true ";
        // The innermost block adds one level to the loop's, and the program's own braces add
        // another. The two passes thus hold kMaxNesting and kMaxNesting + 1 levels of braces.
        q += "{ 3 add } if ";
        for (int i = 0; i < depth; ++i)
            q += "} if ";
        p.push_back(q + "}");
    }
    // copy doubling the stack far beyond one entry per literal, then folding it back.
    std::string grow = "{ pop 1 ";
    // Nine doublings, from "1 copy" to "256 copy", turn one entry into 512. The 511 additions that
    // follow leave the single value 512.
    for (int k = 1; k <= 256; k *= 2)
        grow += std::to_string(k) + " copy ";
    for (int i = 0; i < 511; ++i)
        grow += "add ";
    p.push_back(grow + "}");
    return p;
}

// domain and range are flat lists of low and high pairs, so their lengths set the number of inputs
// and outputs.
CosObj function(CosDoc c, const std::string& program, const std::vector<double>& domain,
                const std::vector<double>& range) {
    CosObj d = CosNewDict(c, false, 4);
    CosDictPutKeyString(d, "FunctionType", integer(c, 4));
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

// Comparing bytes treats two identical NaNs as equal and tells 0.0 from -0.0; the == operator
// would do the opposite in both cases.
bool sameBits(const double* a, const double* b, int n) {
    return std::memcmp(a, b, sizeof(double) * n) == 0;
}

} // namespace

TEST(PDFFunc4, CompiledProgramsAnswerAsTheInterpreterDoes) {
    TestDoc doc;
    CosDoc c = doc.cos();
    // The fixed seed gives the same programs on every run, so a failure can be repeated.
    Generator gen(20261216);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> chosen = chosenPrograms();
    int succeeded = 0, failed = 0, mixed = 0, invalid = 0;
    constexpr int kPrograms = 4000;
    for (int p = 0; p < kPrograms + static_cast<int>(chosen.size()); ++p) {
        // The first 4000 rounds use generated programs with one to three inputs and outputs. The
        // chosen programs follow, always with one of each.
        const int m = p < kPrograms ? 1 + gen.below(3) : 1;
        const int n = p < kPrograms ? 1 + gen.below(3) : 1;
        const std::string program = p < kPrograms ? gen.program(m, n) : chosen[p - kPrograms];
        SCOPED_TRACE(program);
        static const double domains[][2] = {{0, 1}, {-1, 1}, {-100, 100}, {0, 360}};
        std::vector<double> domain, range;
        for (int i = 0; i < m; ++i) {
            const auto& d = domains[gen.below(4)];
            domain.insert(domain.end(), {d[0], d[1]});
        }
        for (int j = 0; j < n; ++j) {
            // The narrow range makes clipping show, and it excludes 0, so the zeros of a failed
            // run are clipped too. The wide one lies beyond the calculator's limit of 32767 and
            // leaves results as they are.
            if (gen.chance(20))
                range.insert(range.end(), {0.2, 1});
            else
                range.insert(range.end(), {-40000, 40000});
        }
        CosObj obj = function(c, program, domain, range);
        PDFFunc4 compiled(obj);
        Func4Reference reference(obj);
        ASSERT_EQ(compiled.validFlag(), reference.validFlag());
        ASSERT_EQ(compiled.programLength(), reference.programLength());
        // Counted apart from the three outcomes below, because a program that fails at zero can
        // still succeed at other points.
        invalid += compiled.validFlag() ? 0 : 1;
        std::unique_ptr<PDFFunc> compiledCopy(compiled.clone());
        std::unique_ptr<PDFFunc> referenceCopy(reference.clone());
        ASSERT_EQ(compiledCopy->validFlag(), compiled.validFlag());
        // The clone is compared with its source on both sides. What matters is that both classes
        // give the same answer, whichever it is.
        ASSERT_EQ(compiledCopy->isEqual(&compiled), referenceCopy->isEqual(&reference));
        int ok = 0, notOk = 0;
        // previous starts at zero, so a repeat drawn in the first round asks for the point zero.
        double in[3] = {}, previous[3] = {};
        for (int k = 0; k < 10; ++k) {
            // Of 20 values, four pick special points: the last point again, the ends of the
            // domain, NaN or infinity, and a value below the domain. The other 16 give points
            // inside it.
            const int how = gen.below(20);
            for (int i = 0; i < m; ++i) {
                const double lo = domain[2 * i], hi = domain[2 * i + 1];
                if (how == 0)
                    in[i] = previous[i]; // the last point again
                else if (how == 1)
                    in[i] = gen.chance(50) ? lo : hi;
                else if (how == 2)
                    in[i] = gen.chance(50) ? nan : (gen.chance(50) ? inf : -inf);
                else if (how == 3)
                    in[i] = lo - 1 - gen.below(1000);
                else
                    in[i] = lo + (hi - lo) * gen.below(100001) / 100000.0;
            }
            std::memcpy(previous, in, sizeof in);
            double a[32], b[32];
            // All 32 slots start with distinct values, the same in both arrays, so a write past
            // the n outputs or a slot left alone on one side only shows up in the comparison.
            for (int j = 0; j < 32; ++j)
                a[j] = b[j] = 1234.5 + j;
            // Both functions remember their last point, so they have to be asked for the same
            // points in the same order.
            const bool ra = compiled.evaluate(in, a);
            const bool rb = reference.evaluate(in, b);
            ASSERT_EQ(ra, rb) << "point " << k << " input " << in[0];
            ASSERT_TRUE(sameBits(a, b, 32))
                << "point " << k << " input " << in[0] << ": " << a[0] << " vs " << b[0];
            (ra ? ok : notOk)++;
        }
        // A program counts as mixed when its ten points include both a success and a failure.
        if (ok && notOk)
            ++mixed;
        else if (ok)
            ++succeeded;
        else
            ++failed;
    }
    // The programs must reach every outcome, or the comparison proves little.
    EXPECT_GT(succeeded, kPrograms / 10);
    EXPECT_GT(failed, kPrograms / 10);
    // With 4000 programs the floors are 80 mixed ones and 400 for each of the other three counts.
    // A change to the generator that starves one outcome fails here.
    EXPECT_GT(mixed, kPrograms / 50);
    EXPECT_GT(invalid, kPrograms / 10);
    std::printf("programs: %d succeed, %d fail, %d both by input, %d invalid at zero\n", succeeded,
                failed, mixed, invalid);
}
