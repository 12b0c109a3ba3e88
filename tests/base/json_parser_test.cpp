#include "base/json_parser.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The buffer is the value's own length bound plus 64 bytes of slack. write() returns the number of
// bytes used, or a negative number on failure.
std::string writeText(const JSONObject& v, JSONLayout layout) {
    std::string buf(size_t(v.getMaxTextLength()) + 64, '\0');
    int64_t n = v.write(buf.data(), int64_t(buf.size()), layout);
    // A negative count must not reach the cast: as size_t it would be huge and resize would throw.
    buf.resize(n < 0 ? 0 : size_t(n));
    return n < 0 ? "<-1>" : buf;
}

// Uses the one-line layout, so the expected strings in the tables carry no blanks.
std::string roundTrip(const std::string& text) {
    JSONParser p(text);
    return p.root ? writeText(*p.root, JSONLayout::OneLine) : "<none>";
}

} // namespace

// Only the first value of the text counts at the top level: "1 2" gives 1 and "nullx" gives null.
// A number ends where its characters stop making sense, so "1e" is 1 and a lone "-" is 0. One
// comma before a closing bracket is allowed, and control bytes such as 0x01 before the value are
// skipped like blanks.
TEST(JSONParser, AcceptsWhatTheFormatAllows) {
    struct Case {
        std::string text;
        const char* want;
    } cases[] = {
        {"[1,]", "[1]"},
        {"{\"a\":1,}", "{\"a\":1}"},
        {"[]", "[]"},
        {"{}", "{}"},
        {" \t\r\n[ 1 , 2 ]", "[1,2]"},
        {"1 2", "1"},
        {"{} trailing", "{}"},
        {"nullx", "null"},
        {"truex", "true"},
        {"-", "0"},
        {"1-2", "1"},
        {"-12.5e1", "-125"},
        {"1e", "1"},
        {"\"\"", "\"\""},
        {std::string("\x01\x1f[1]"), "[1]"},
        {"[\"a\",{\"b\":[true,false,null]}]", "[\"a\",{\"b\":[true,false,null]}]"},
        {"1e999", "<-1>"}, // infinity: parsed, but JSON cannot hold it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(roundTrip(c.text), c.want);
    }
}

TEST(JSONParser, RejectsWithPosition) {
    struct Case {
        std::string text;
        int64_t offset, line, column;
        const char* message;
    } cases[] = {
        {"", 0, 1, 1, "no value, found the end of the text"},
        {"   ", 3, 1, 4, "no value, found the end of the text"},
        {"\xEF\xBB\xBF{}", 0, 1, 1, "no value, found byte 0xEF"},
        {"[,1]", 1, 1, 2, "expected a value or ']', found ','"},
        {"[1,,2]", 3, 1, 4, "expected a value or ']', found ','"},
        {"[1 2]", 3, 1, 4, "expected ',' or ']', found '2'"},
        {"{1:2}", 1, 1, 2, "dictionary key is not a string"},
        {"{\"a\" 1}", 5, 1, 6, "expected ':' after the key, found '1'"},
        {"{\"a\":}", 5, 1, 6, "expected a value after ':', found '}'"},
        {"{\"a\":1 \"b\":2}", 7, 1, 8, "expected ',' or '}', found '\"'"},
        {"[1,\n  \"abc", 6, 2, 3, "unterminated string"},
        {"[1,\n 2", 6, 2, 3, "expected ',' or ']', found the end of the text"},
        {"[nullx]", 5, 1, 6, "expected ',' or ']', found 'x'"},
        {"[+1]", 1, 1, 2, "expected a value or ']', found '+'"},
        {"{\"a\":[1,}", 8, 1, 9, "expected a value or ']', found '}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JSONParser p(c.text);
        EXPECT_FALSE(p.root);
        EXPECT_EQ(p.errorOffset, c.offset);
        EXPECT_EQ(p.errorLine, c.line);
        EXPECT_EQ(p.errorColumn, c.column);
        // rfind from position 0 can only match at the start, so this is a prefix test and the
        // message may go on after the listed words.
        EXPECT_EQ(p.errorMessage.rfind(c.message, 0), 0u) << p.errorMessage;
    }
}

TEST(JSONParser, NeverReadsBeyondTheLength) {
    // Each prefix is parsed from a heap copy of exactly its length (ASan would see overreads).
    const std::string text = "{\"key\":[1.5e3,true,false,null,\"\\u00e9\\\\\"],\"k2\":{}}";
    // The loop includes the full length, the one case that must parse. Each shorter prefix leaves
    // the outer dictionary open and must give no root.
    for (size_t n = 0; n <= text.size(); ++n) {
        auto copy = std::make_unique<char[]>(n ? n : 1);
        std::memcpy(copy.get(), text.data(), n);
        // The copy has no terminating zero, so a parser that relied on one would run past the
        // block.
        JSONParser p(copy.get(), n);
        EXPECT_EQ(p.root != nullptr, n == text.size()) << n;
    }
}

// Exactly kMaxDepth nested containers still parse, so the limit is inclusive. The deep texts are
// never closed either; getting the depth message shows that the parser gave up on the way and did
// not descend through all 200000 levels to the end of the text.
TEST(JSONParser, DeepNestingIsAnErrorNotACrash) {
    std::string ok(JSONParser::kMaxDepth, '[');
    ok += std::string(JSONParser::kMaxDepth, ']');
    EXPECT_TRUE(JSONParser(ok).root);
    for (const char* open : {"[", "{\"a\":"}) {
        std::string deep;
        for (int i = 0; i < 200000; ++i)
            deep += open;
        JSONParser p(deep);
        EXPECT_FALSE(p.root);
        EXPECT_EQ(p.errorMessage.rfind("containers nested too deeply", 0), 0u);
    }
}

// Seeded random mutations of valid documents: every outcome is a value or a clear error, and
// whatever parses writes text that parses again and is stable from then on.
TEST(JSONParser, SurvivesRandomMutations) {
    // Between them the seeds hold nested containers, escaped quotes, backslashes and tabs,
    // fractions, exponents, and one character both as raw UTF-8 and as a surrogate pair.
    const std::string seeds[] = {
        "{\"name\":\"Trap \\u00e9\",\"width\":0.25,\"rules\":[{\"from\":1,\"to\":[2,3]},{}],"
        "\"on\":true,\"off\":false,\"none\":null}",
        "[[1,2,[3,[4,[5]]]],{\"a\":{\"b\":{\"c\":\"\\\\\\\"\"}}},-1.5e-3,\"tab\\there\"]",
        "{\"k\":[\"\xC3\xA9\xF0\x9F\x98\x80\",\"\\uD83D\\uDE00\"],\"n\":123456789.123456}",
    };
    // Characters with a meaning in JSON make damage that hits the grammar more often than random
    // bytes would; 0x80 and 0xFF are not valid UTF-8 on their own.
    const char alphabet[] = "{}[],:\"\\0123456789.eE+-tfnul \n\x01\x80\xff";
    // The fixed seed and the plain % give the same texts on each run and platform. The standard's
    // distributions may differ between libraries.
    std::mt19937 rng(20261216);
    int parsed = 0;
    for (int iter = 0; iter < 30000; ++iter) {
        std::string s = seeds[rng() % 3];
        int edits = 1 + int(rng() % 6);
        // An erase or a cut at 0 can empty the text, and rng() % 0 is undefined, so the edits stop
        // there.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            size_t at = rng() % s.size();
            switch (rng() % 5) {
            case 0:
                // sizeof counts the literal's terminating zero, which the -1 keeps out of the
                // choice.
                s[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                s.erase(at, 1 + rng() % 4);
                break;
            case 2:
                s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            case 3:
                // Repeats up to 15 bytes in place, which can double keys, commas or brackets.
                // substr makes a copy first, so the string is not inserted into itself while it
                // changes.
                s.insert(at, s.substr(at, rng() % 16));
                break;
            case 4:
                s.resize(at);
                break;
            }
        }
        JSONParser p(s.data(), s.size());
        if (!p.root) {
            ASSERT_GE(p.errorOffset, 0) << s;
            // The offset may equal the size: that is an error found at the end of the text.
            ASSERT_LE(p.errorOffset, int64_t(s.size())) << s;
            ASSERT_FALSE(p.errorMessage.empty());
            continue;
        }
        ++parsed;
        for (JSONLayout lb : {JSONLayout::OneLine, JSONLayout::LineBreaks}) {
            std::string once = writeText(*p.root, lb);
            if (once == "<-1>")
                continue; // a scalar root or a non-finite number
            // Keys that differ only in what the parser reads alike (an escape and its unit)
            // meet as one (the first value wins); from the second writing on the text is
            // stable.
            JSONParser again(once);
            ASSERT_TRUE(again.root) << once;
            std::string twice = writeText(*again.root, lb);
            JSONParser third(twice);
            ASSERT_TRUE(third.root) << twice;
            ASSERT_EQ(writeText(*third.root, lb), twice);
        }
    }
    // Guards the checks above: if the parser refused nearly everything, the loop would pass
    // without testing any writing.
    EXPECT_GT(parsed, 1000);
}

// Python's json module reads what we write and agrees with what we read.
TEST(JSONParser, AgreesWithPythonAndJq) {
    if (!fptest::haveProgram(fptest::python3()) || !fptest::haveProgram("jq"))
        GTEST_SKIP() << "python3 or jq missing";
    fptest::TempDir dir;
    fptest::writeFile(dir / "gen.py", R"PY(
import json, random, sys
random.seed(7)
chars = 'aZ09 _-/\\"\t\n\b\f\r' + '\u00e9\u20ac\u4e2d\uffe5\U0001F600\u0080\u07ff\u0800'
def s(): return ''.join(random.choice(chars) for _ in range(random.randint(0, 12)))
def num():
    r = random.random()
    if r < 0.3: return random.randint(-10**9, 10**9)
    if r < 0.6: return random.randint(-10**8, 10**8) / 10**4
    return random.randint(-999, 999) / 8
def val(d):
    r = random.random()
    if d > 4 or r < 0.5:
        return random.choice([None, True, False, s(), num(), num()])
    if r < 0.75: return [val(d + 1) for _ in range(random.randint(0, 6))]
    return {s(): val(d + 1) for _ in range(random.randint(0, 6))}
docs = [{ 'k%d' % i: val(0) for i in range(40)} for _ in range(20)]
for i, d in enumerate(docs):
    kw = [dict(), dict(ensure_ascii=False), dict(indent=2), dict(separators=(',', ':'))][i % 4]
    open(sys.argv[1] + '/in%d.json' % i, 'w', encoding='utf-8').write(json.dumps(d, **kw))
)PY");
    // Values are compared with ==, so a number must read back as the same double, while 3 and 3.0
    // count as equal. The output must be pure ASCII even where the input had raw UTF-8, with no
    // carriage return and no line end at the close.
    fptest::writeFile(dir / "cmp.py", R"PY(
import json, sys
for i in range(20):
    a = json.load(open(sys.argv[1] + '/in%d.json' % i, encoding='utf-8'))
    raw = open(sys.argv[1] + '/out%d.json' % i, 'rb').read()
    assert raw.isascii(), 'non-ASCII byte in out%d' % i
    assert not raw.endswith(b'\n') and b'\r' not in raw, i
    b = json.loads(raw)
    if a != b:
        print('differs', i); sys.exit(1)
print('same')
)PY");
    auto gen =
        fptest::runProgram({fptest::python3(), (dir / "gen.py").string(), dir.path().string()});
    // Stops here on failure, because the steps below read the generated files.
    ASSERT_EQ(gen.exitCode, 0) << gen.out;
    for (int i = 0; i < 20; ++i) {
        std::string in = fptest::readFile(dir / ("in" + std::to_string(i) + ".json"));
        JSONParser p(in);
        ASSERT_TRUE(p.root) << i << ": " << p.errorMessage;
        std::string out = writeText(*p.root, JSONLayout::LineBreaks);
        ASSERT_NE(out, "<-1>");
        fptest::writeFile(dir / ("out" + std::to_string(i) + ".json"), out);
        // With -e jq's exit code follows the result of the filter, so 0 means both that jq could
        // read the file and that its root is an object.
        auto jq = fptest::runProgram({"jq", "-e", "type == \"object\"",
                                      (dir / ("out" + std::to_string(i) + ".json")).string()});
        EXPECT_EQ(jq.exitCode, 0) << jq.out;
    }
    auto cmp =
        fptest::runProgram({fptest::python3(), (dir / "cmp.py").string(), dir.path().string()});
    EXPECT_EQ(cmp.exitCode, 0) << cmp.out;
    EXPECT_EQ(cmp.out, "same\n");
}
