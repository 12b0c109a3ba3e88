/*
 * Turns the text of a linear barcode into runs of bar and space widths by looking up a pattern for
 * each character. BuildLinearElements picks a builder by the type number, and the builder appends
 * runs to one vector strictly from left to right. Code 128 takes a step in between: Code128Values
 * first turns the text into symbol values, which are then looked up as widths. A builder that
 * meets a character it can't draw returns false and leaves the runs made so far, so the result
 * counts only when the return value is true. FlattenElements afterwards joins the runs into one
 * alternating list.
 */
#include "marks/barcode_elements.h"

#include <cstring>

#include "marks/barcode_data.h"
#include "marks/barcode_data_binary.h"
#include "marks/barcode_data_code128.h"
#include "marks/barcode_data_ean.h"

namespace {

// EAN/UPC set A; set C is the same widths starting with a bar; set B is set A reversed.
const char* const kSetA[10] = {"3211", "2221", "2122", "1411", "1132",
                               "1231", "1114", "1312", "1213", "3112"};
// EAN-13 left-half parities by the first digit, 1 = set A.
const char* const kEan13Parity[10] = {"111111", "110100", "110010", "110001", "101100",
                                      "100110", "100011", "101010", "101001", "100101"};
// UPC-E (number system 0) parities by the check digit, 1 = set A.
const char* const kUpcEParity[10] = {"000111", "001011", "001101", "001110", "010011",
                                     "011001", "011100", "010101", "010110", "011010"};
// Indexed by the weighted digit sum that addOn computes. No check digit is drawn for an add-on, so
// the choice of sets is the only place the sum shows.
const char* const kAddOn5Parity[10] = {"00111", "01011", "01101", "01110", "10011",
                                       "11001", "11100", "10101", "10110", "11010"};
// Indexed by the two-digit number modulo 4.
const char* const kAddOn2Parity[4] = {"11", "10", "01", "00"};

// Code 39: nine elements from a bar, 1 = wide.
struct Code39Char {
    // Letters must be stored in upper case, because lookup folds its argument before comparing.
    char c;
    const char* p;
};
// Even positions are bars and odd ones spaces. '0' is 000110100, so the space at position 3 and
// the bars at 4 and 6 are wide.
const Code39Char kCode39[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
    {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
    {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
    {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
    {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
    {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
    {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
    {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
    {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"}};

// Codabar: seven elements from a bar, 1 = wide.
const Code39Char kCodabar[] = {
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"}};

// Two of the five elements are wide in every digit. The same row serves for bars or for spaces,
// depending on the digit's place in its pair.
const char* const kI25[10] = {"00110", "10001", "01001", "11000", "00101",
                              "10100", "01100", "00011", "10010", "01010"};

// The row number is the symbol value: 103 to 105 are the start characters and 106 is the stop.
// Each digit is a width in modules; a row adds up to 11, the stop to 13.
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Lower case letters match their capitals, so "a" and "A" draw the same bars. The result points
// into the static table, or is null when the character has no pattern.
const char* lookup(const Code39Char* table, size_t n, char c) {
    if (c >= 'a' && c <= 'z')
        c = char(c - 32);
    for (size_t i = 0; i < n; ++i)
        if (table[i].c == c)
            return table[i].p;
    return nullptr;
}

// Whether a run's first element is a bar or a space.
enum class RunStart : bool { WithSpace, WithBar };

// Takes the widths by value, so callers can pass a braced list or keep their own vector. The track
// stays at -1 unless the caller sets it afterwards.
BarcodeElementRun run(std::vector<double> w, RunStart first,
                      BarcodeElementRun::Kind kind = BarcodeElementRun::kData) {
    BarcodeElementRun r;
    r.widths = std::move(w);
    r.firstIsBar = first == RunStart::WithBar;
    r.kind = kind;
    return r;
}

// The digit sets of EAN and UPC: A (parity) and B on the left side, starting with a space; C
// on the right side, starting with a bar.
enum class EanSet { A, B, C };

// The set of a left-side digit by its parity character ('1': set A).
EanSet leftSet(char parity) {
    return parity == '1' ? EanSet::A : EanSet::B;
}

// One EAN digit in its set; B reads the widths of A backwards.
bool eanDigit(char d, EanSet set, std::vector<BarcodeElementRun>& out,
              BarcodeElementRun::Kind kind = BarcodeElementRun::kData) {
    // Checked before the table is indexed; nothing is appended for a character that isn't a digit.
    if (d < '0' || d > '9')
        return false;
    // The digit 1 has the widths 2, 2, 2, 1 in sets A and C, and 1, 2, 2, 2 in set B.
    const char* p = kSetA[d - '0'];
    std::vector<double> w(4);
    for (int i = 0; i < 4; ++i)
        w[size_t(i)] = p[set != EanSet::B ? i : 3 - i] - '0';
    out.push_back(run(w, set == EanSet::C ? RunStart::WithBar : RunStart::WithSpace, kind));
    return true;
}

// A missing or empty add-on is a success that appends nothing. A wrong length or a non-digit
// fails, although the main symbol is already in out by then.
bool addOn(const BarcodeDataEAN& data, std::vector<BarcodeElementRun>& out) {
    const char* t = data.GetAddOnText();
    if (!t || !*t)
        return true;
    // A placeholder has no digits yet, so five zeros stand in and the symbol gets the width of a
    // five-digit add-on.
    std::string a = ContainsPlaceholderStart(t) ? "00000" : t;
    const size_t n = a.size();
    if (n != 2 && n != 5)
        return false;
    for (char c : a)
        if (c < '0' || c > '9')
            return false;
    const char* parity;
    if (n == 5) {
        const int d[5] = {a[0] - '0', a[1] - '0', a[2] - '0', a[3] - '0', a[4] - '0'};
        // Example: 52495 gives 3 * (5 + 4 + 5) + 9 * (2 + 9) = 141, so row 1, "01011", puts the
        // digits in the sets B, A, B, A, A.
        parity = kAddOn5Parity[(3 * (d[0] + d[2] + d[4]) + 9 * (d[1] + d[3])) % 10];
    } else {
        // Example: 34 modulo 4 is 2, which gives "01": the first digit in set B, the second in set
        // A.
        parity = kAddOn2Parity[((a[0] - '0') * 10 + (a[1] - '0')) % 4];
    }
    // The distance is one space run ahead of the add-on and keeps the kind kData.
    out.push_back(run({data.GetAddOnDistance()}, RunStart::WithSpace));
    // The add-on's start pattern ends in a bar, which lets the first digit begin with its space.
    out.push_back(run({1, 1, 2}, RunStart::WithBar, BarcodeElementRun::kAddOn));
    for (size_t i = 0; i < n; ++i) {
        // The separator goes between digits only, so the add-on ends with the last bar of its last
        // digit.
        if (i > 0)
            out.push_back(run({1, 1}, RunStart::WithSpace, BarcodeElementRun::kAddOn));
        eanDigit(a[i], leftSet(parity[i]), out, BarcodeElementRun::kAddOn);
    }
    return true;
}

// The text must already contain its check digit; nothing is computed or added here. The digits are
// tested first because some of them index the parity tables below.
bool eanElements(const BarcodeDataEAN& data, const std::string& t,
                 std::vector<BarcodeElementRun>& out) {
    const auto guard = BarcodeElementRun::kGuard;
    const int type = data.GetType();
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    if (type == 0) {
        if (t.size() != 8)
            return false;
        // Three modules of guard, four digits of seven, five of centre, four digits and three
        // again make 67 modules.
        out.push_back(run({1, 1, 1}, RunStart::WithBar, guard));
        for (int i = 0; i < 4; ++i)
            eanDigit(t[size_t(i)], EanSet::A, out);
        // The centre pattern starts and ends with a space, so it fits between left digits, which
        // end in a bar, and right digits, which start with one.
        out.push_back(run({1, 1, 1, 1, 1}, RunStart::WithSpace, guard));
        for (int i = 4; i < 8; ++i)
            eanDigit(t[size_t(i)], EanSet::C, out);
        out.push_back(run({1, 1, 1}, RunStart::WithBar, guard));
        return addOn(data, out);
    }
    if (type == 3) {
        if (t.size() != 8)
            return false;
        // Only the digits 1 to 6 are drawn. The check digit t[7] shows through the parity alone: 3
        // selects "001110", so digits 1, 2 and 6 use set B and 3 to 5 use set A. The leading digit
        // must be present but has no effect on the bars.
        const char* parity = kUpcEParity[t[7] - '0'];
        out.push_back(run({1, 1, 1}, RunStart::WithBar, guard));
        for (int i = 1; i <= 6; ++i)
            eanDigit(t[size_t(i)], leftSet(parity[i - 1]), out);
        // There is no right half, so this longer closing guard follows the sixth digit directly
        // and ends in a bar.
        out.push_back(run({1, 1, 1, 1, 1, 1}, RunStart::WithSpace, guard));
        return addOn(data, out);
    }
    if (t.size() != (type == 1 ? 13u : 12u))
        return false;
    // An EAN-13 symbol draws twelve digits and carries the first one in the parity. A leading 4
    // selects "101100", which is A, B, A, A, B, B. UPC-A uses set A throughout, just as a leading
    // 0 does.
    const std::string d = type == 1 ? t.substr(1) : t;
    const char* parity = type == 1 ? kEan13Parity[t[0] - '0'] : "111111";
    out.push_back(run({1, 1, 1}, RunStart::WithBar, guard));
    // The first and last digits of a UPC-A symbol are marked as guards; only their kind differs,
    // not their widths.
    for (int i = 0; i < 6; ++i)
        eanDigit(d[size_t(i)], leftSet(parity[i]), out,
                 type == 2 && i == 0 ? guard : BarcodeElementRun::kData);
    out.push_back(run({1, 1, 1, 1, 1}, RunStart::WithSpace, guard));
    for (int i = 6; i < 12; ++i)
        eanDigit(d[size_t(i)], EanSet::C, out,
                 type == 2 && i == 11 ? guard : BarcodeElementRun::kData);
    out.push_back(run({1, 1, 1}, RunStart::WithBar, guard));
    return addOn(data, out);
}

// The ratio is the width of a wide element when a narrow one is 1.
bool code39Char(char c, double ratio, std::vector<BarcodeElementRun>& out) {
    const char* p = lookup(kCode39, sizeof kCode39 / sizeof kCode39[0], c);
    if (!p)
        return false;
    std::vector<double> w(9);
    for (int i = 0; i < 9; ++i)
        w[size_t(i)] = p[i] == '1' ? ratio : 1;
    out.push_back(run(w, RunStart::WithBar));
    return true;
}

// Adds the start and stop character '*' around the text, but no check character. Every character
// begins and ends with a bar, so a narrow space has to be put between neighbours.
bool code39Elements(const std::string& t, double ratio, std::vector<BarcodeElementRun>& out) {
    if (!code39Char('*', ratio, out))
        return false;
    for (char c : t) {
        out.push_back(run({1}, RunStart::WithSpace));
        if (!code39Char(c, ratio, out))
            return false;
    }
    out.push_back(run({1}, RunStart::WithSpace));
    return code39Char('*', ratio, out);
}

// The text is taken by value because an odd count of digits gets a leading zero: "123" is drawn as
// the pairs 01 and 23.
bool i25Elements(std::string t, double ratio, std::vector<BarcodeElementRun>& out) {
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    if (t.size() % 2)
        t.insert(t.begin(), '0');
    out.push_back(run({1, 1, 1, 1}, RunStart::WithBar));
    for (size_t i = 0; i < t.size(); i += 2) {
        const char* bars = kI25[t[i] - '0'];
        const char* spaces = kI25[t[i + 1] - '0'];
        // The first digit of a pair sets the bars and the second the spaces, interleaved. With a
        // ratio of 3, the pair 01 gives 1, 3, 1, 1, 3, 1, 3, 1, 1, 3.
        std::vector<double> w;
        for (int k = 0; k < 5; ++k) {
            w.push_back(bars[k] == '1' ? ratio : 1);
            w.push_back(spaces[k] == '1' ? ratio : 1);
        }
        out.push_back(run(w, RunStart::WithBar));
    }
    // A pair ends with a space, so the stop pattern can start with its wide bar.
    out.push_back(run({ratio, 1, 1}, RunStart::WithBar));
    return true;
}

// The start and stop letters must be part of the text, as none are added. A narrow space follows
// every character, the last one included.
bool codabarElements(const std::string& t, double ratio, std::vector<BarcodeElementRun>& out) {
    for (size_t i = 0; i < t.size(); ++i) {
        const char* p = lookup(kCodabar, sizeof kCodabar / sizeof kCodabar[0], t[i]);
        if (!p)
            return false;
        std::vector<double> w(7);
        for (int k = 0; k < 7; ++k)
            w[size_t(k)] = p[k] == '1' ? ratio : 1;
        out.push_back(run(w, RunStart::WithBar));
        out.push_back(run({1}, RunStart::WithSpace));
    }
    return true;
}

bool binaryElements(const BarcodeDataBinary& data, std::vector<BarcodeElementRun>& out) {
    const std::string p = data.Pattern();
    const double mw = data.GetModuleWidth();
    // The gap and bar widths come in the data's own unit, and dividing by the module width turns
    // them into modules.
    const double gap = data.GetBarGap() / mw;
    const int type = data.GetType();
    if (p.empty())
        return false;
    if (type == 18) { // Eberle: a reference bar, then per digit a space and a bar
        out.push_back(run({1}, RunStart::WithBar));
        // Each digit acts as two bits: the low one widens the bar, the high one the space. So 1 is
        // a narrow space and a wide bar, 2 the reverse, and 3 has both wide.
        for (char d : p)
            out.push_back(run({d == '2' || d == '3' ? 3.0 : 1.0, d == '1' || d == '3' ? 3.0 : 1.0},
                              RunStart::WithSpace));
        return true;
    }
    for (char d : p) {
        BarcodeElementRun r = run({data.GetBarWidth(d) / mw, gap}, RunStart::WithBar);
        // Any pattern character other than 0 or 1 is a full-height bar.
        if (type == 31)
            r.track = d == '0' ? 0 : d == '1' ? 1 : 2;
        out.push_back(r);
    }
    return true;
}

} // namespace

const char* Code128Pattern(int value) {
    return value >= 0 && value <= 106 ? kCode128[value] : nullptr;
}

// Returns the start, the data and the check value, but not the stop, which the caller adds.
// Example: "A1234" gives 104, 33, 99, 12, 34; the sum 104 + 33 + 198 + 36 + 136 = 507 modulo 103
// makes the check value 95.
std::vector<int> Code128Values(const std::string& t) {
    std::vector<int> v;
    const size_t n = t.size();
    auto control = [&](size_t i) {
        // Without the cast, bytes above 127 would be negative where char is signed. What passes
        // this test, 32 to 127, gives the set B values 0 to 95.
        const unsigned char c = static_cast<unsigned char>(t[i]);
        return c < 32 || c > 127;
    };
    auto digitRun = [&](size_t i) {
        size_t r = 0;
        while (i + r < n && t[i + r] >= '0' && t[i + r] <= '9')
            ++r;
        return r;
    };
    enum { kNone, kB, kC } set = kNone;
    size_t p = 0;
    while (p < n) {
        if (set == kNone) {
            // The start character depends on the first printable character, so control bytes
            // before it are only skipped here and written after the start.
            if (control(p)) {
                ++p;
                continue;
            }
            const size_t r = digitRun(p);
            // Set C pays off for a run of four digits or more, or when two digits are all that is
            // left. "12" starts in C, "123" in B. The position doesn't move, so the next pass
            // encodes this character.
            set = (r == 2 && p + r == n) || r >= 4 ? kC : kB;
            v.push_back(set == kC ? 105 : 104);
            for (size_t k = 0; k < p; ++k)
                v.push_back(102); // the control bytes skipped before the start
            continue;
        }
        if (control(p)) {
            v.push_back(102);
            ++p;
            continue;
        }
        const size_t r = digitRun(p);
        // From set B only an even run switches. In "A12345" the 1 is written in set B first, which
        // leaves the even run 2345 for set C.
        if (set == kB && r >= 4 && r % 2 == 0) {
            v.push_back(99);
            set = kC;
        } else if (set == kC && r < 2) {
            v.push_back(100);
            set = kB;
        }
        if (set == kC) {
            // At least one pair is left here, since set C with fewer than two digits has just
            // switched to B. The loop therefore always advances.
            const size_t even = r / 2 * 2;
            for (size_t k = 0; k < even; k += 2)
                v.push_back((t[p + k] - '0') * 10 + (t[p + k + 1] - '0'));
            p += even;
        } else {
            v.push_back(static_cast<unsigned char>(t[p]) - 32);
            ++p;
        }
    }
    // An empty text also ends here and yields Start B with the check value 1.
    if (v.empty()) // only control bytes: Start B and their FNC1s
        v.assign(1, 104), v.insert(v.end(), n, 102);
    // The start value counts once, and every later value is multiplied by its position.
    int sum = v[0];
    for (size_t i = 1; i < v.size(); ++i)
        sum += v[i] * int(i);
    v.push_back(sum % 103);
    return v;
}

bool BuildLinearElements(const BarcodeData& data, const char* text,
                         std::vector<BarcodeElementRun>& runs) {
    runs.clear();
    // Only a null text falls back to the data's content; an empty string is used as it is.
    const std::string t = text ? text : data.GetContent();
    const double ratio = data.GetRatio();
    switch (data.GetType()) {
    // The static casts in this switch rely on the type number matching the object's real class.
    case 0:
    case 1:
    case 2:
    case 3:
        return eanElements(static_cast<const BarcodeDataEAN&>(data), t, runs);
    case 4:
    case 5:
        return code39Elements(t, ratio, runs);
    case 21:
        return code39Elements("-" + t, ratio, runs);
    case 6:
    case 7: {
        // The encoded GS1 data is used only when the caller passes no text; a passed text goes in
        // unchanged.
        const std::string d = data.GetType() == 7 && !text
                                  ? static_cast<const BarcodeDataGS1_128&>(data).GetEncodedData()
                                  : t;
        if (d.empty())
            return false;
        for (int value : Code128Values(d)) {
            std::vector<double> w;
            for (const char* p = kCode128[value]; *p; ++p)
                w.push_back(*p - '0');
            runs.push_back(run(w, RunStart::WithBar));
        }
        // The stop has seven elements, so it closes the symbol with a bar.
        std::vector<double> stop;
        for (const char* p = kCode128[106]; *p; ++p)
            stop.push_back(*p - '0');
        runs.push_back(run(stop, RunStart::WithBar));
        return true;
    }
    case 8:
    case 9:
    case 10:
        return i25Elements(t, ratio, runs);
    case 13:
        return codabarElements(t, ratio, runs);
    default:
        if (data.IsBinaryCode())
            return binaryElements(static_cast<const BarcodeDataBinary&>(data), runs);
        return false;
    }
}

// Even positions of the result are bars and odd ones spaces. Example: a run 2, 1 from a bar
// followed by a space run 3 gives 2, 4.
std::vector<double> FlattenElements(const std::vector<BarcodeElementRun>& runs) {
    std::vector<double> out;
    bool nextIsBar = true;
    for (const BarcodeElementRun& r : runs) {
        bool bar = r.firstIsBar;
        for (double w : r.widths) {
            if (bar == nextIsBar)
                out.push_back(w);
            else if (!out.empty())
                out.back() += w; // two spaces (or bars) in a row merge
            else
                out.push_back(0), out.push_back(w); // a leading space: empty first bar
            // Taken from the element just handled, merged or not, so the next comparison sees the
            // colour that really ended the list.
            nextIsBar = !bar;
            bar = !bar;
        }
    }
    return out;
}
