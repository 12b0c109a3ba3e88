/*
 * Turns a byte text into a Data Matrix symbol and, if wanted, into lines of letters that draw it.
 * The text becomes codewords, which are padded to a size that holds them, split into blocks with
 * check words and interleaved into one stream. The placement matrix then names the stream bit for
 * each inner module, and borders are drawn around each region. The chosen row of DataMatrixSizes
 * steers all steps after the text encoding. The encoding mode is shared by the whole process: a
 * call passing 0 to 3 changes it, and calls passing other numbers use the last one set.
 */
#include "base/data_matrix.h"

#include "base/reed_solomon.h"

#include <array>
#include <atomic>

// Squares come first, by growing capacity, then the rectangles; the automatic choice relies on
// this order. The numbers of a row depend on each other: at 32x32, four regions of 14x14 with a
// border of one module all round give 2 * (14 + 2) = 32, the mapping matrix is 2 * 14 = 28 wide,
// and its 784 modules hold 98 codewords, 62 data and 36 check.
const DataMatrixSize DataMatrixSizes[30] = {
    {10, 10, 8, 8, 1, 8, 8, 3, 5, 3, 5, 1},
    {12, 12, 10, 10, 1, 10, 10, 5, 7, 5, 7, 1},
    {14, 14, 12, 12, 1, 12, 12, 8, 10, 8, 10, 1},
    {16, 16, 14, 14, 1, 14, 14, 12, 12, 12, 12, 1},
    {18, 18, 16, 16, 1, 16, 16, 18, 14, 18, 14, 1},
    {20, 20, 18, 18, 1, 18, 18, 22, 18, 22, 18, 1},
    {22, 22, 20, 20, 1, 20, 20, 30, 20, 30, 20, 1},
    {24, 24, 22, 22, 1, 22, 22, 36, 24, 36, 24, 1},
    {26, 26, 24, 24, 1, 24, 24, 44, 28, 44, 28, 1},
    {32, 32, 14, 14, 4, 28, 28, 62, 36, 62, 36, 1},
    {36, 36, 16, 16, 4, 32, 32, 86, 42, 86, 42, 1},
    {40, 40, 18, 18, 4, 36, 36, 114, 48, 114, 48, 1},
    {44, 44, 20, 20, 4, 40, 40, 144, 56, 144, 56, 1},
    {48, 48, 22, 22, 4, 44, 44, 174, 68, 174, 68, 1},
    {52, 52, 24, 24, 4, 48, 48, 204, 84, 102, 42, 2},
    {64, 64, 14, 14, 16, 56, 56, 280, 112, 140, 56, 2},
    {72, 72, 16, 16, 16, 64, 64, 368, 144, 92, 36, 4},
    {80, 80, 18, 18, 16, 72, 72, 456, 192, 114, 48, 4},
    {88, 88, 20, 20, 16, 80, 80, 576, 224, 144, 56, 4},
    {96, 96, 22, 22, 16, 88, 88, 696, 272, 174, 68, 4},
    {104, 104, 24, 24, 16, 96, 96, 816, 336, 136, 56, 6},
    {120, 120, 18, 18, 36, 108, 108, 1050, 408, 175, 68, 6},
    {132, 132, 20, 20, 36, 120, 120, 1304, 496, 163, 62, 8},
    {144, 144, 22, 22, 36, 132, 132, 1558, 620, 156, 62, 10},
    {8, 18, 6, 16, 1, 6, 16, 5, 7, 5, 7, 1},
    {8, 32, 6, 14, 2, 6, 28, 10, 11, 10, 11, 1},
    {12, 26, 10, 24, 1, 10, 24, 16, 14, 16, 14, 1},
    {12, 36, 10, 16, 2, 10, 32, 22, 18, 22, 18, 1},
    {16, 36, 14, 16, 2, 14, 32, 32, 24, 32, 24, 1},
    {16, 48, 14, 22, 2, 14, 44, 49, 28, 49, 28, 1},
};

namespace {

std::atomic<int> gMode{kDmBase256};

constexpr int kPad = 129, kLatchC40 = 230, kLatchB256 = 231, kUpperShift = 235, kLatchText = 239,
              kUnlatch = 254;

} // namespace

std::vector<uint8_t> dataMatrixCheckCodewords(const std::vector<uint8_t>& data, int nc) {
    return reedSolomonCheck(data.data(), data.size(), nc, kDataMatrixFieldPolynomial, 1);
}

namespace {

void encodeAscii(const std::vector<int>& v, std::vector<int>& out) {
    for (size_t i = 0; i < v.size(); ++i) {
        const int c = v[i];
        if (c >= '0' && c <= '9' && i + 1 < v.size() && v[i + 1] >= '0' && v[i + 1] <= '9') {
            // A digit pair takes one codeword: "42" becomes 172, while "123" becomes 142 and 52,
            // the last digit alone.
            out.push_back(130 + (c - '0') * 10 + (v[i + 1] - '0'));
            ++i;
        } else if (c < 128) {
            out.push_back(c + 1);
        } else {
            out.push_back(kUpperShift);
            out.push_back(c - 127);
        }
    }
}

// C40 values of one byte (Text mode swaps letter case first).
void c40Values(int c, std::vector<int>& vals) {
    // A high byte is announced by the values 1 and 30, then written as its low seven bits, so one
    // byte yields up to four values: 225 gives 1, 30, 2, 1.
    if (c >= 128) {
        vals.push_back(1);
        vals.push_back(30);
        c -= 128;
    }
    if (c == ' ')
        vals.push_back(3);
    else if (c >= '0' && c <= '9')
        vals.push_back(c - '0' + 4);
    else if (c >= 'A' && c <= 'Z')
        vals.push_back(c - 'A' + 14);
    else if (c < 32)
        vals.push_back(0), vals.push_back(c);
    else if (c <= 47)
        vals.push_back(1), vals.push_back(c - 33);
    else if (c <= 64)
        vals.push_back(1), vals.push_back(c - 58 + 15);
    else if (c <= 95)
        vals.push_back(1), vals.push_back(c - 91 + 22);
    else if (c == 96)
        vals.push_back(2), vals.push_back(0);
    else if (c <= 122)
        vals.push_back(2), vals.push_back(c - 'a' + 1);
    else
        vals.push_back(2), vals.push_back(c - 123 + 27);
}

// Returns whether values were left pending at the end (1 or 2).
int encodeC40Text(const std::vector<int>& v, bool text, std::vector<int>& out) {
    out.push_back(text ? kLatchText : kLatchC40);
    std::vector<int> vals;
    for (int c : v) {
        if (text) {
            // Bytes from 128 up are written as their low seven bits after an upper shift,
            // and readers swap those letters too.
            const int low = c & 0x7F;
            if (low >= 'a' && low <= 'z')
                c -= 32;
            else if (low >= 'A' && low <= 'Z')
                c += 32;
        }
        c40Values(c, vals);
    }
    size_t i = 0;
    for (; i + 3 <= vals.size(); i += 3) {
        // Three values of 0 to 39 fill two codewords: "ABC" is 14, 15, 16, so w is 23017, written
        // as 89 and 233. The largest w is 64000, whose high byte is 250, so a pair cannot start
        // with the unlatch code 254.
        const int w = 1600 * vals[i] + 40 * vals[i + 1] + vals[i + 2] + 1;
        out.push_back(w >> 8);
        out.push_back(w & 0xFF);
    }
    const size_t pending = vals.size() - i;
    if (pending == 0) {
        out.push_back(kUnlatch);
    } else if (pending == 1) {
        // The last character again in ASCII after the unlatch.
        out.push_back(kUnlatch);
        // The loop above swapped case in a copy, so v still holds the original byte. "ABCD" in C40
        // ends in 254, 69.
        std::vector<int> last{v.back()};
        encodeAscii(last, out);
    } else {
        // The missing third value is filled with 0: "AB" gives 23001, written as 89 and 217.
        const int w = 1600 * vals[i] + 40 * vals[i + 1] + 0 + 1;
        out.push_back(w >> 8);
        out.push_back(w & 0xFF);
        out.push_back(kUnlatch);
    }
    return int(pending);
}

void encodeBase256(const std::vector<int>& v, std::vector<int>& out) {
    out.push_back(kLatchB256);
    const size_t start = out.size();
    const size_t n = v.size();
    if (n <= 249) {
        out.push_back(int(n));
    } else {
        // Lengths from 250 up take two codewords: 300 becomes 250 and 50, before the masking
        // below.
        out.push_back(int(n / 250 + 249));
        out.push_back(int(n % 250));
    }
    for (int c : v)
        out.push_back(c);
    // The length is masked along with the data, but the latch is not. The mask depends on the
    // position in the whole stream, so out must hold that stream from its first codeword: a length
    // of 1 at position 2 becomes 1 + 43 + 1 = 45.
    for (size_t k = start; k < out.size(); ++k) {
        const int p = int(k) + 1; // position in the codeword stream, from 1
        int r = out[k] + ((149 * p) % 255) + 1;
        out[k] = r <= 255 ? r : r - 256;
    }
}

// ECC200 placement of the codeword bits into the mapping matrix.
class Placement {
public:
    // An entry is 10 * codeword + bit, both counted from 1: 123 is bit 3 of codeword 12. Zero
    // means free, which the walk tests before placing, so an object serves for one run.
    Placement(int nrow, int ncol) : nrow_(nrow), ncol_(ncol), a_(size_t(nrow) * ncol, 0) {}

    std::vector<int> run() {
        int chr = 1, row = 4, col = 0;
        do {
            if (row == nrow_ && col == 0)
                corner(kCorner1, chr++);
            // At most one corner shape is placed per pass: the four tests differ in row, and this
            // one and the next exclude each other by ncol_. The corner takes its codeword number
            // before the diagonal does.
            if (row == nrow_ - 2 && col == 0 && ncol_ % 4)
                corner(kCorner2, chr++);
            if (row == nrow_ - 2 && col == 0 && ncol_ % 8 == 4)
                corner(kCorner3, chr++);
            if (row == nrow_ + 4 && col == 2 && !(ncol_ % 8))
                corner(kCorner4, chr++);
            do {
                if (row < nrow_ && col >= 0 && !at(row, col))
                    utah(row, col, chr++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < ncol_);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < ncol_ && !at(row, col))
                    utah(row, col, chr++);
                row += 2;
                col -= 2;
            } while (row < nrow_ && col >= 0);
            row += 3;
            col += 1;
        } while (row < nrow_ || col < ncol_);
        // Some sizes leave four modules over: a 10x10 matrix has 100, and its 12 codewords fill
        // 96. Two of them become 1, fixed dark, and two stay 0, light.
        if (!at(nrow_ - 1, ncol_ - 1)) {
            at(nrow_ - 1, ncol_ - 1) = 1;
            at(nrow_ - 2, ncol_ - 2) = 1;
        }
        return a_;
    }

private:
    int& at(int r, int c) { return a_[size_t(r) * size_t(ncol_) + size_t(c)]; }
    void module(int row, int col, int chr, int bit) {
        // A codeword crossing the top or left edge continues at the opposite side with a shift.
        // The row goes first, because its shift changes col before col is tested.
        if (row < 0) {
            row += nrow_;
            col += 4 - ((nrow_ + 4) % 8);
        }
        if (col < 0) {
            col += ncol_;
            row += 4 - ((ncol_ + 4) % 8);
        }
        at(row, col) = 10 * chr + bit;
    }
    // The eight modules of a codeword, bits 1 to 8, beside the module they are placed from.
    struct Cell {
        int row, col;
    };
    using Shape = std::array<Cell, 8>;
    // Up and to the left of the codeword's last module, where the diagonal walk stands.
    static constexpr Shape kUtah = {
        {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {0, 0}}};
    // The four corner shapes, where the walk's codewords would leave the matrix: a negative
    // row or column counts from the matrix's end (-1 the last).
    static constexpr Shape kCorner1 = {
        {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}};
    static constexpr Shape kCorner2 = {
        {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}}};
    static constexpr Shape kCorner3 = {
        {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}};
    static constexpr Shape kCorner4 = {
        {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}}};

    void utah(int r, int c, int chr) {
        for (int bit = 0; bit < 8; ++bit)
            module(r + kUtah[size_t(bit)].row, c + kUtah[size_t(bit)].col, chr, bit + 1);
    }
    void corner(const Shape& shape, int chr) {
        for (int bit = 0; bit < 8; ++bit) {
            const Cell& cell = shape[size_t(bit)];
            // Negative positions are resolved here, so module() applies no wrap shift to corner
            // shapes.
            module(cell.row < 0 ? nrow_ + cell.row : cell.row,
                   cell.col < 0 ? ncol_ + cell.col : cell.col, chr, bit + 1);
        }
    }

    int nrow_, ncol_;
    std::vector<int> a_;
};

} // namespace

std::vector<int> dataMatrixPlacement(int mapRows, int mapCols) {
    return Placement(mapRows, mapCols).run();
}

std::vector<uint8_t> dataMatrixFinalStream(const uint8_t* data, const DataMatrixSize& s) {
    const int blocks = s.blocks;
    std::vector<std::vector<uint8_t>> blockWords(static_cast<size_t>(blocks));
    for (int b = 0; b < blocks; ++b) {
        std::vector<uint8_t>& w = blockWords[size_t(b)];
        // Data is dealt out in turn. At 144x144, 1558 words over 10 blocks give eight blocks of
        // 156 and two of 155.
        for (int k = b; k < s.dataCodewords; k += blocks)
            w.push_back(data[k]);
        std::vector<uint8_t> ecc = dataMatrixCheckCodewords(w, s.errorPerBlock);
        w.insert(w.end(), ecc.begin(), ecc.end());
    }
    std::vector<uint8_t> stream;
    stream.reserve(size_t(s.dataCodewords + s.errorCodewords));
    // Reading across the blocks restores the data order, then come the check words; shorter blocks
    // run into theirs one round earlier. The loop ends only because blocks times errorPerBlock
    // equals errorCodewords in each table row.
    for (size_t i = 0; stream.size() < size_t(s.dataCodewords + s.errorCodewords); ++i)
        for (const auto& w : blockWords)
            if (i < w.size())
                stream.push_back(w[i]);
    return stream;
}

int dataMatrixMode() {
    return gMode.load();
}

DataMatrixSymbol encodeDataMatrixSymbol(std::string_view text, int mode, int sizeIndex) {
    DataMatrixSymbol sym;
    if (mode >= 0 && mode <= 3)
        gMode = mode;
    if (text.empty() || text.size() > kDataMatrixMaxText)
        return sym;
    const int m = gMode.load();
    std::vector<int> v(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        v[i] = static_cast<unsigned char>(text[i]);

    std::vector<int> cw;
    int pending = -1; // C40/Text: values pending at the end
    if (m == kDmAscii || v[0] == 232 || (v.size() > 1 && v[1] == 232))
        encodeAscii(v, cw);
    else if (m == kDmC40 || m == kDmText)
        pending = encodeC40Text(v, m == kDmText, cw);
    else
        encodeBase256(v, cw);

    const int n = int(cw.size());
    auto fits = [&](int idx) {
        const int cap = DataMatrixSizes[idx].dataCodewords;
        // One codeword too many is accepted if it is the closing unlatch, which can be dropped:
        // "ABC" in C40 is 230, 89, 233, 254 and still fits the three of 10x10.
        return n <= cap || (pending == 0 && n == cap + 1);
    };
    int chosen = -1;
    // Index 0 asks for the automatic choice, and a size too small for the text falls back to it.
    // That choice ends at a square, since whatever fits a rectangle fits one.
    if (sizeIndex > 0 && sizeIndex < 30 && fits(sizeIndex))
        chosen = sizeIndex;
    for (int i = 0; chosen < 0 && i < 30; ++i)
        if (fits(i))
            chosen = i;
    if (chosen < 0)
        return sym;
    const DataMatrixSize& s = DataMatrixSizes[chosen];
    if (n == s.dataCodewords + 1)
        cw.pop_back(); // the symbol ends in C40/Text: no unlatch needed
    else if (pending == 0 && n == s.dataCodewords && cw.back() == kUnlatch)
        cw.back() = kPad;
    while (int(cw.size()) < s.dataCodewords) {
        const int p = int(cw.size()) + 1;
        // The first pad is plain, the others are masked by position: "A" in ASCII at 10x10 becomes
        // 66, 129, 70.
        if (int(cw.size()) == n) {
            cw.push_back(kPad);
        } else {
            int r = kPad + ((149 * p) % 253) + 1;
            cw.push_back(r <= 254 ? r : r - 254);
        }
    }

    sym.codewords.assign(cw.begin(), cw.end());
    std::vector<uint8_t> stream = dataMatrixFinalStream(sym.codewords.data(), s);
    sym.finalStream = stream;

    const std::vector<int> map = dataMatrixPlacement(s.mapRows, s.mapCols);
    auto mapDark = [&](int r, int c) {
        const int v = map[size_t(r) * size_t(s.mapCols) + size_t(c)];
        if (v <= 1)
            return v == 1; // fixed dark corner, or a module no codeword reaches (light)
        const int chr = v / 10, bit = v % 10;
        // Bit 1 is the highest of its codeword, so it is shifted down by 7.
        return ((stream[size_t(chr - 1)] >> (8 - bit)) & 1) != 0;
    };

    sym.sizeIndex = chosen;
    sym.rows = s.rows;
    sym.cols = s.cols;
    sym.modules.assign(size_t(s.rows) * size_t(s.cols), 0);
    const int rh = s.regionRows + 2, rw = s.regionCols + 2;
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c) {
            const int rr = r % rh, cc = c % rw;
            bool dark;
            // The order of the tests settles the corners: the solid sides win over the alternating
            // ones. Border modules are left out of the mapping coordinates, so at 32x32 module
            // (17, 20) reads mapping entry (14, 17).
            if (cc == 0 || rr == rh - 1)
                dark = true; // solid left column and bottom row
            else if (rr == 0)
                dark = cc % 2 == 0; // top row starts dark at the left
            else if (cc == rw - 1)
                dark = rr % 2 == 1; // right column starts light at the top
            else
                dark = mapDark((r / rh) * s.regionRows + rr - 1, (c / rw) * s.regionCols + cc - 1);
            sym.modules[size_t(r) * size_t(s.cols) + size_t(c)] = dark;
        }
    }
    return sym;
}

std::string encodeDataMatrix(std::string_view text, int mode, int sizeIndex) {
    DataMatrixSymbol sym = encodeDataMatrixSymbol(text, mode, sizeIndex);
    std::string out;
    if (sym.sizeIndex < 0)
        return out;
    // Each letter stands for four modules of one column, the top one as the highest bit, with
    // light as 1: all dark is 'A', all light 'P'. Rows past the end count as light, so the last
    // line of a 10-row symbol starts with 'D'.
    for (int r0 = 0; r0 < sym.rows; r0 += 4) {
        for (int c = 0; c < sym.cols; ++c) {
            int v = 0;
            for (int k = 0; k < 4; ++k) {
                const bool dark = r0 + k < sym.rows && sym.dark(r0 + k, c);
                v = v * 2 + (dark ? 0 : 1);
            }
            out += char('A' + v);
        }
        out += "\r\n";
    }
    return out;
}
