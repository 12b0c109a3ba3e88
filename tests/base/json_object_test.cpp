#include "base/json_object.h"

#include "base/json_parser.h"
#include "foreign_locale.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace {

// Writes the way the tools do: a buffer of the bound, exactly the returned bytes kept. Scalar
// and empty roots need some room beyond their bound (`spare`).
std::string writeText(const JSONObject& v, JSONLayout layout = JSONLayout::LineBreaks,
                      size_t spare = 8) {
    std::string buf(size_t(v.getMaxTextLength()) + spare, '\xEE');
    int64_t n = v.write(buf.data(), int64_t(buf.size()), layout);
    if (n < 0)
        return "<-1>";
    buf.resize(size_t(n));
    return buf;
}

std::unique_ptr<JSONObject> parse(const std::string& text) {
    JSONParser p(text);
    return std::move(p.root);
}

std::string roundTrip(const std::string& text, JSONLayout layout = JSONLayout::OneLine) {
    auto v = parse(text);
    return v ? writeText(*v, layout) : "<none>";
}

std::unique_ptr<JSONObject> num(double v) {
    return std::make_unique<JSONNumber>(v);
}
std::unique_ptr<JSONObject> str(const wchar_t* s) {
    return std::make_unique<JSONString>(s);
}

} // namespace

TEST(JSONNumber, WritesFourDecimalsTrimmed) {
    struct Case {
        double v;
        const char* want;
    } cases[] = {{1, "1"},
                 {0.5, "0.5"},
                 {100, "100"},
                 {1234.56789, "1234.5679"},
                 {-0.00001, "-0"},
                 {2, "2"},
                 {2.5, "2.5"},
                 {0.0001, "0.0001"},
                 {0.00004, "0"},
                 {-3.25, "-3.25"},
                 {0, "0"},
                 {-0.0, "-0"},
                 {10, "10"},
                 {0.00005, "0.0001"},
                 {123456789012.0, "123456789012"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        char buf[64];
        int64_t n = JSONNumber(c.v).write(buf, sizeof buf, JSONLayout::OneLine);
        ASSERT_GE(n, 0);
        EXPECT_EQ(std::string(buf, size_t(n)), c.want);
    }
}

TEST(JSONNumber, RefusesSmallCapacityAndNonFiniteValues) {
    char buf[64];
    EXPECT_EQ(JSONNumber(1).write(buf, 16, JSONLayout::OneLine), -1);
    EXPECT_EQ(JSONNumber(1).write(buf, 17, JSONLayout::OneLine), 1);
    EXPECT_EQ(JSONNumber(1e20).write(buf, 20, JSONLayout::OneLine), -1); // 26 bytes with decimals
    EXPECT_EQ(JSONNumber(INFINITY).write(buf, sizeof buf, JSONLayout::OneLine), -1);
    EXPECT_EQ(JSONNumber(NAN).write(buf, sizeof buf, JSONLayout::OneLine), -1);
}

// A number longer than 16 characters counts in full: a parameter set holding one writes into
// a buffer of its bound whatever else it holds (json_parser_fuzz: a number that fitted only
// while a string's dropped control units left room).
TEST(JSONNumber, TheBoundTakesLongNumbers) {
    for (double v : {1e20, -1e96, 1.7976931348623157e308, 12345678901.5, 0.25}) {
        SCOPED_TRACE(v);
        JSONArray a;
        a.append(std::make_unique<JSONNumber>(v));
        std::string buf(size_t(a.getMaxTextLength()), '\0');
        EXPECT_GT(a.write(buf.data(), int64_t(buf.size()), JSONLayout::LineBreaks), 0);
        EXPECT_GE(JSONNumber(v).getMaxTextLength(), 16);
    }
    EXPECT_EQ(JSONNumber(2.5).getMaxTextLength(), 16);
    EXPECT_EQ(JSONNumber(INFINITY).getMaxTextLength(), 16);
}

TEST(JSONNumber, MatchesPrintfRoundingOfPython) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mag(-8, 8);
    std::string values, ours;
    for (int i = 0; i < 3000; ++i) {
        double v = std::pow(10.0, mag(rng)) * ((rng() & 1) ? -1 : 1);
        if (i % 3 == 0) // exact halves in the fourth decimal place
            v = double(int64_t(rng() % 2000000) - 1000000) / 10000 + 0.00005;
        char buf[64];
        int64_t n = JSONNumber(v).write(buf, sizeof buf, JSONLayout::OneLine);
        ASSERT_GE(n, 0);
        ours.append(buf, size_t(n)).append("\n");
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a\n", v);
        values += hex;
    }
    fptest::TempDir dir;
    fptest::writeFile(dir / "v.txt", values);
    fptest::writeFile(dir / "p.py", "import sys\n"
                                    "for line in open(sys.argv[1]):\n"
                                    "    s = '%06.4f' % float.fromhex(line.strip())\n"
                                    "    s = s.rstrip('0')\n"
                                    "    s = s[:-1] if s.endswith('.') else s\n"
                                    "    print(s)\n");
    auto r =
        fptest::runProgram({fptest::python3(), (dir / "p.py").string(), (dir / "v.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, ours);
}

TEST(JSONNumber, WritesPointInAnyLocale) {
    fptest::ForeignLocale german;
    ASSERT_TRUE(german.active());
    EXPECT_EQ(writeText(JSONArray(std::vector<double>{2.5, -0.125}.data(), 2)), "[2.5,-0.125]");
    EXPECT_EQ(roundTrip("[1.5e1]"), "[15]");
}

TEST(JSONString, EscapesOnWrite) {
    struct Case {
        std::u16string units;
        const char* want;
    } cases[] = {
        {u"", "\"\""},
        {u"\u00e9", "\"\\u00E9\""},
        {u"a\"b\\c/d\x7f", "\"a\\\"b\\\\c/d\x7f\""},
        {u"\t\n\x01\b\f\r", "\"\\t\\n\\u0001\\b\\f\\r\""},
        // The other control units as escapes, so that the text reads back whole.
        {std::u16string(u"a\x00\x0b\x1f", 4), "\"a\\u0000\\u000B\\u001F\""},
        {u"\U0001F600", "\"\\uD83D\\uDE00\""},
        {u"\u0080\uffff", "\"\\u0080\\uFFFF\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(writeText(JSONString(c.units)), c.want);
        auto back = parse(writeText(JSONString(c.units)));
        ASSERT_TRUE(back && back->isString());
        EXPECT_TRUE(static_cast<JSONString&>(*back).text == c.units);
    }
}

TEST(JSONString, DecodesEscapesOnRead) {
    struct Case {
        const char* text;
        std::u16string want;
    } cases[] = {
        {"\"\\u00e9\\u00E9\"", u"\u00e9\u00e9"},
        {"\"caf\xC3\xA9\"", u"caf\u00e9"},
        {"\"\\uD83D\\uDE00\"", u"\U0001F600"},
        {"\"\\b\\f\\n\\r\\t\\/\\\\\\\"\\q\"", u"\b\f\n\r\t/\\\"q"},
        {"\"\\u12\"", u"u12"},                 // fewer than four units: the letter u
        {"\"\\u00zz\"", std::u16string(1, 0)}, // non-digits count as 0
        {"\"a\tb\"", u"a\tb"},                 // raw control bytes are accepted
        {"\"\xF0\x9F\x98\x80\"", u"\U0001F600"},
        {"\"\xFF\"", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parse(c.text);
        ASSERT_TRUE(v && v->isString());
        EXPECT_EQ(static_cast<JSONString&>(*v).text, c.want);
    }
}

TEST(JSONObject, AccessorsFollowTheTypeTable) {
    JSONObject null;
    JSONBoolean yes(true), no(false);
    JSONNumber n(2.5), m(-2.5);
    JSONString s(L"abc");
    EXPECT_EQ(null.asString(), L"null");
    EXPECT_EQ(null.size(), 4);
    EXPECT_EQ(no.size(), 5);
    EXPECT_EQ(no.asString(), L"false");
    EXPECT_EQ(n.asString(), L"number");
    EXPECT_EQ(n.size(), 6);
    EXPECT_EQ(n.asInt(), 3);
    EXPECT_EQ(m.asInt(), -3);
    EXPECT_TRUE(n.asBool());
    EXPECT_EQ(s.asDouble(), 3.0);
    EXPECT_EQ(s.asInt(), 3);
    EXPECT_TRUE(s.asBool());
    EXPECT_FALSE(JSONString(L"").asBool());
    EXPECT_EQ(yes.asDouble(), 1.0);
    EXPECT_EQ(s.getType(), JSONObject::kString);
    EXPECT_TRUE(s.isScalar());
    EXPECT_FALSE(JSONArray().isScalar());
    EXPECT_EQ(s.at(0), nullptr);
    EXPECT_EQ(s.get(L"x"), nullptr);
    JSONString p(L"C:\\dir\\file.pdf");
    EXPECT_EQ(p.asPath(), L"C:/dir/file.pdf");
    EXPECT_EQ(p.asString(), L"C:/dir/file.pdf");
}

TEST(JSONArray, AtBeyondSizeThrows) {
    auto v = parse("[1,2]");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->at(1)->asInt(), 2);
    EXPECT_THROW(v->at(2), std::out_of_range);
}

TEST(JSONDict, KeysInUtf16UnitOrderFirstValueWins) {
    JSONDict d;
    EXPECT_TRUE(d.insert(L"ab", num(3)));
    EXPECT_TRUE(d.insert(L"a", num(2)));
    EXPECT_TRUE(d.insert(L"B", num(1)));
    EXPECT_TRUE(d.insert(L"\U0001F600", num(5))); // surrogates sort below U+E000
    EXPECT_TRUE(d.insert(L"\uE000", num(6)));
    EXPECT_FALSE(d.insert(L"a", num(9)));
    EXPECT_FALSE(d.insert(L"x", nullptr));
    EXPECT_EQ(writeText(d, JSONLayout::OneLine),
              "{\"B\":1,\"a\":2,\"ab\":3,\"\\uD83D\\uDE00\":5,\"\\uE000\":6}");
    EXPECT_EQ(d.get(L"a")->asInt(), 2);
    EXPECT_EQ(d.get(L"zz"), nullptr);
    EXPECT_EQ(roundTrip("{\"k\":1,\"k\":2}"), "{\"k\":1}");
}

TEST(JSONDict, LineBreakLayout) {
    JSONDict d;
    d.insert(L"a", num(1));
    auto arr = std::make_unique<JSONArray>();
    arr->append(num(1));
    arr->append(num(2));
    d.insert(L"b", std::move(arr));
    d.insert(L"c", str(L"x"));
    EXPECT_EQ(writeText(d), "{\"a\":1,\n\"b\":[1,2],\n\"c\":\"x\"\n}");
    EXPECT_EQ(writeText(d, JSONLayout::OneLine), "{\"a\":1,\"b\":[1,2],\"c\":\"x\"}");

    JSONDict flat;
    flat.insert(L"a", str(L"s"));
    flat.insert(L"b", num(1));
    flat.insert(L"c", std::make_unique<JSONBoolean>(false));
    flat.insert(L"d", std::make_unique<JSONObject>());
    EXPECT_EQ(writeText(flat), "{\"a\":\"s\",\"b\":1,\"c\":false,\"d\":null}");

    EXPECT_EQ(writeText(JSONArray()), "[]");
    EXPECT_EQ(writeText(JSONDict()), "{}");
    EXPECT_EQ(roundTrip("[{\"a\":[{}],\"b\":\"q\"},[3]]", JSONLayout::LineBreaks),
              "[\n{\"a\":[\n{}],\n\"b\":\"q\"\n},\n[3]]");
}

TEST(JSONObject, WriteNeverPassesCapacity) {
    auto v = parse("{\"a\":[1,2.5,\"\\u00e9x\",{\"b\":null,\"c\":true}],\"d\":\"long text\"}");
    ASSERT_TRUE(v);
    const std::string full = writeText(*v);
    for (int64_t cap = 0; cap <= int64_t(full.size()) + 20; ++cap) {
        std::string buf(size_t(cap) + 8, '\x55');
        int64_t n = v->write(buf.data(), cap, JSONLayout::LineBreaks);
        for (size_t i = size_t(cap); i < buf.size(); ++i)
            ASSERT_EQ(buf[i], '\x55') << "capacity " << cap;
        if (n >= 0) {
            EXPECT_EQ(buf.substr(0, size_t(n)), full);
        }
    }
}

TEST(JSONObject, EqualsCloneAndRemoveEqual) {
    auto a = parse("{\"x\":1,\"y\":{\"p\":1,\"q\":2},\"z\":[{\"r\":1,\"s\":2}],\"w\":\"t\"}");
    auto b = parse("{\"x\":1,\"y\":{\"p\":1,\"q\":3},\"z\":[{\"r\":1,\"s\":3}],\"w\":\"u\"}");
    ASSERT_TRUE(a && b);
    auto c = a->clone();
    EXPECT_TRUE(c->equals(a.get()));
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_TRUE(a->notEquals(b.get()));
    EXPECT_EQ(a->removeEqual(b.get()), 2); // x and y.p
    EXPECT_EQ(writeText(*a, JSONLayout::OneLine),
              "{\"w\":\"t\",\"y\":{\"q\":2},\"z\":[{\"s\":2}]}");
    EXPECT_EQ(a->removeEqual(nullptr), 0);
    EXPECT_FALSE(JSONObject().equals(nullptr));
    JSONObject null;
    EXPECT_TRUE(JSONObject().equals(&null));
}

TEST(JSONObject, BoundHoldsTheWrittenText) {
    auto v = parse("{\"a\":[1,2,[3,[4]]],\"b\":{\"c\":\"\\u00e9\\n\",\"d\":{}},\"e\":[]}");
    ASSERT_TRUE(v);
    EXPECT_NE(writeText(*v, JSONLayout::LineBreaks, 0), "<-1>");
    EXPECT_NE(writeText(*v, JSONLayout::OneLine, 0), "<-1>");
    EXPECT_EQ(writeText(JSONObject(), JSONLayout::LineBreaks, 0),
              "<-1>"); // a scalar root needs more than its bound
    EXPECT_EQ(writeText(JSONArray(), JSONLayout::LineBreaks, 0), "<-1>");
}
