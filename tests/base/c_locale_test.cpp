// strtodC reads numbers exactly as strtod does in the C locale: value to the last bit and the
// end of what it read.
#include "base/c_locale.h"

#include <cstdint>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The C library's own reading, the oracle.
double libraryStrtod(const char* text, char** end) {
    // Created once and kept for the whole run, since the oracle is called for more than 200000
    // texts. Handing the locale to strtod_l keeps the reading independent of the locale the
    // process has set.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text, end, c);
}

// Doubles are compared by representation: == would take -0 for 0 and would never match one NaN
// with another, and the texts hold both "-0" and "-nan".
uint64_t bits(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

TEST(CLocale, StrtodCReadsAsTheLibraryReads) {
    // Signs and points without a digit read nothing; in "1,5" reading ends after the 1. From 2^53
    // = 9007199254740992 on, a double no longer holds every integer, so 9007199254740993 has to be
    // rounded.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "0.",
                                      "-.5",
                                      "+.25",
                                      ".",
                                      "-",
                                      "+",
                                      "",
                                      "5.",
                                      "1.5.3",
                                      "0.1",
                                      "0.7",
                                      "72.5 cm",
                                      "-.25]",
                                      "1e5",
                                      "1.e5",
                                      "2E-3",
                                      "0x1A",
                                      "0X1p3",
                                      "inf",
                                      "-nan",
                                      "  12",
                                      "\t-3.5",
                                      "12abc",
                                      "1,5",
                                      "007.50",
                                      "9007199254740992",
                                      "9007199254740993",
                                      "9007199254740991.5",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.1234567890123456789",
                                      "0.30000000000000004441",
                                      "00000000000000000000001",
                                      "3.14159265358979323846264338327950288",
                                      "123456.5 x",
                                      "32767.99998"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(21);
    // "e7" and "E-2" belong to the number once a digit precedes them, and "." does if the text has
    // no point yet.
    const char* tails[] = {"", " ", "e7", "E-2", "x", "]", ".", "/"};
    for (int i = 0; i < 200000; ++i) {
        std::string t = random() % 4 == 0 ? "-" : (random() % 8 == 0 ? "+" : "");
        // Up to 8 whole and 15 fraction digits make 23, more than the 17 or so that a double can
        // tell apart.
        const int whole = static_cast<int>(random() % 9),
                  fraction = static_cast<int>(random() % 16);
        for (int k = 0; k < whole; ++k)
            t += static_cast<char>('0' + random() % 10);
        if (fraction > 0 || random() % 2 == 0)
            t += '.';
        for (int k = 0; k < fraction; ++k)
            t += static_cast<char>('0' + random() % 10);
        t += tails[random() % std::size(tails)];
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        char* wantEnd = nullptr;
        char* gotEnd = nullptr;
        const double want = libraryStrtod(text.c_str(), &wantEnd);
        const double got = strtodC(text.c_str(), &gotEnd);
        ASSERT_EQ(bits(got), bits(want)) << text << ": " << got << " vs " << want;
        // Ends are compared as offsets, so a failure prints the counts of characters read.
        ASSERT_EQ(gotEnd - text.c_str(), wantEnd - text.c_str()) << text;
    }
    // A null end pointer is accepted, as by strtod.
    EXPECT_EQ(strtodC("0.5", nullptr), 0.5);
}
