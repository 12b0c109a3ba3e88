#include "marks/barcode_qr_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/reed_solomon.h"
#include "marks/barcode_bitmap.h"

namespace {

// Check codewords per block and number of blocks by level (L, M, Q, H) and version.
const int8_t kEccPerBlock[4][41] = {
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}};
const int8_t kBlocks[4][41] = {
    {-1, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8,  9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81}};

int alnumValue(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    static const char kRest[] = " $%*+-./:";
    for (int i = 0; kRest[i]; ++i)
        if (kRest[i] == c)
            return 36 + i;
    return -1;
}

} // namespace

int BarcodeQRSymbol::GetCountBits(int mode) const {
    const int band = version_ <= 9 ? 0 : version_ <= 26 ? 1 : 2;
    switch (mode) {
    case 1:
        return 10 + 2 * band;
    case 2:
        return 9 + 2 * band;
    case 3:
    case 4:
        return band == 0 ? 8 : 16;
    default:
        return 0;
    }
}

int BarcodeQRSymbol::GetAlignmentPositions(int* positions) const {
    if (version_ == 1)
        return 0;
    const int count = version_ / 7 + 2;
    const int size = GetSize();
    if (positions) {
        positions[0] = 6;
        positions[count - 1] = size - 7;
        if (count >= 3) {
            int step = int(std::floor(double(size - 13) / (count - 1) + 0.5));
            if (step % 2)
                ++step;
            for (int i = count - 2; i >= 1; --i)
                positions[i] = positions[i + 1] - step;
        }
    }
    return count;
}

int BarcodeQRSymbol::GetRawDataModules() const {
    const int s = GetSize();
    const int a = GetAlignmentPositions(nullptr);
    int r = s * s - 259;
    if (version_ < 7)
        r += 36;
    if (a > 0)
        r -= 25 * a * a - 75;
    r -= 2 * s;
    r += a < 3 ? 32 : 10 * a + 12;
    return r;
}

int BarcodeQRSymbol::GetBlockCount() const {
    return kBlocks[level_][version_];
}

int BarcodeQRSymbol::GetDataBits() const {
    return (GetTotalCodewords() - kEccPerBlock[level_][version_] * GetBlockCount()) * 8;
}

int BarcodeQRSymbol::GetDataCodewordsInBlock(int b) const {
    const int n = GetBlockCount(), t = GetDataCodewords();
    if (b < 0 || b >= n)
        return 0;
    return b < n - t % n ? t / n : t / n + 1;
}

int BarcodeQRSymbol::GetECCodewordsInBlock(int b) const {
    const int n = GetBlockCount(), t = GetECCodewords();
    if (b < 0 || b >= n)
        return 0;
    return b < n - t % n ? t / n : t / n + 1;
}

std::string BarcodeQRSymbol::GetVersionText() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "V%02d   %d x %d", version_, GetSize(), GetSize());
    return buf;
}

int EstimateQRBits(int count, int mode, int version) {
    const BarcodeQRSymbol s(version, 0);
    int data = 0;
    if (mode == 1)
        data = count / 3 * 10 + (count % 3 == 1 ? 4 : count % 3 == 2 ? 7 : 0);
    else if (mode == 2)
        data = count / 2 * 11 + (count % 2 ? 6 : 0);
    else
        data = count * 8;
    return 4 + s.GetCountBits(mode) + data;
}

int FindSmallestQRVersion(int count, int mode, int level) {
    for (int v = 1; v <= 40; ++v)
        if (BarcodeQRSymbol(v, level).GetDataBits() >= EstimateQRBits(count, mode, v))
            return v;
    return 41;
}

void BarcodeQREncoder::Begin() {
    std::fill_n(data_.get(), capacity_, uint8_t(0));
    length_ = 0;
    bitPos_ = 0;
    bitCap_ = symbol_.GetDataBits();
}

void BarcodeQREncoder::Put(int value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bitPos_ < bitCap_)
            SetBit(bitPos_, (value >> i) & 1);
        ++bitPos_;
    }
}

void BarcodeQREncoder::Finish() {
    for (int i = 0; i < 4 && bitPos_ < bitCap_; ++i)
        Put(0, 1);
    const int bits = bitPos_ < bitCap_ ? bitPos_ : bitCap_;
    length_ = (bits + 7) / 8;
}

bool BarcodeQREncNumeric::Encode(const uint8_t* b, int n) {
    Reset();
    if (n <= 0 || !IsValidText(b, n, {.strict = true}))
        return false;
    Begin();
    Put(1, 4);
    Put(n, symbol_.GetCountBits(1));
    int i = 0;
    for (; i + 3 <= n; i += 3)
        Put((b[i] - '0') * 100 + (b[i + 1] - '0') * 10 + (b[i + 2] - '0'), 10);
    if (n - i == 2)
        Put((b[i] - '0') * 10 + (b[i + 1] - '0'), 7);
    else if (n - i == 1)
        Put(b[i] - '0', 4);
    Finish();
    return true;
}

bool BarcodeQREncAlphanum::IsValidCharW(char16_t character, CharRules rules) const {
    if (character == 29)
        return true;
    if (rules.ctrl && (character == '~' || character == '>'))
        return true;
    if (rules.strict && character >= 'a' && character <= 'z')
        return false;
    return character < 128 && alnumValue(uint8_t(character)) >= 0;
}

int BarcodeQREncAlphanum::CountValues(const uint8_t* b, int n) const {
    const bool gs1 = n > 0 && b[0] == 29;
    int values = 0;
    for (int i = gs1 ? 1 : 0; i < n; ++i) {
        if (b[i] == 29)
            values += gs1 ? 1 : 0;
        else if (b[i] == '%' && gs1)
            values += 2;
        else
            values += 1;
    }
    return values;
}

bool BarcodeQREncAlphanum::Encode(const uint8_t* b, int n) {
    Reset();
    const bool gs1 = n > 0 && b[0] == 29;
    std::vector<int> values;
    for (int i = gs1 ? 1 : 0; i < n; ++i) {
        if (b[i] == 29) {
            if (gs1)
                values.push_back(38);
            continue;
        }
        const int v = alnumValue(b[i]);
        if (v < 0)
            return false;
        values.push_back(v);
        if (gs1 && b[i] == '%')
            values.push_back(38);
    }
    if (values.empty() && !gs1)
        return false;
    Begin();
    if (gs1)
        Put(5, 4);
    Put(2, 4);
    Put(int(values.size()), symbol_.GetCountBits(2));
    size_t i = 0;
    for (; i + 2 <= values.size(); i += 2)
        Put(45 * values[i] + values[i + 1], 11);
    if (i < values.size())
        Put(values[i], 6);
    Finish();
    return true;
}

bool BarcodeQREncByte::Encode(const uint8_t* b, int n) {
    Reset();
    const bool gs1 = n > 0 && b[0] == 29;
    Begin();
    if (gs1)
        Put(5, 4);
    Put(4, 4);
    Put(n - (gs1 ? 1 : 0), symbol_.GetCountBits(3));
    for (int i = gs1 ? 1 : 0; i < n; ++i)
        Put(b[i], 8);
    Finish();
    return true;
}

bool BarcodeQREncoder::AddPadding() {
    const int dc = symbol_.GetDataCodewords();
    const bool fits = dc >= length_;
    for (int k = 0; length_ < dc; ++k)
        data_[size_t(length_++)] = k % 2 ? 17 : 236;
    return fits;
}

bool BarcodeQREncoder::AddErrorCorrection() {
    const int dc = symbol_.GetDataCodewords();
    if (length_ != dc)
        return false;
    const int blocks = symbol_.GetBlockCount();
    const int ecc = symbol_.GetECCodewordsInBlock(0);
    std::vector<std::vector<uint8_t>> dataBlocks, eccBlocks;
    int pos = 0;
    for (int b = 0; b < blocks; ++b) {
        const int n = symbol_.GetDataCodewordsInBlock(b);
        dataBlocks.emplace_back(data_.get() + pos, data_.get() + pos + n);
        eccBlocks.push_back(
            reedSolomonCheck(data_.get() + pos, size_t(n), ecc, kQRFieldPolynomial, 0));
        pos += n;
    }
    std::vector<uint8_t> out;
    for (size_t i = 0;; ++i) {
        bool any = false;
        for (const auto& d : dataBlocks)
            if (i < d.size()) {
                out.push_back(d[i]);
                any = true;
            }
        if (!any)
            break;
    }
    for (int i = 0; i < ecc; ++i)
        for (const auto& e : eccBlocks)
            out.push_back(e[size_t(i)]);
    std::copy(out.begin(), out.end(), data_.get());
    length_ = int(out.size());
    return true;
}

int BarcodeQREncoder::BCHRemainder(int value, int dataBits, int checkBits, int generator) {
    int r = value << checkBits;
    for (int i = dataBits + checkBits - 1; i >= checkBits; --i)
        if (r & (1 << i))
            r ^= generator << (i - checkBits);
    return r;
}

int BarcodeQREncoder::GetFormatBits(int mask) const {
    static const int kLevelBits[4] = {1, 0, 3, 2};
    const int data = (kLevelBits[symbol_.level()] << 3) | (mask & 7);
    return ((data << 10) | BCHRemainder(data, 5, 10, 0x537)) ^ 0x5412;
}

int BarcodeQREncoder::GetVersionBits() const {
    const int v = symbol_.version();
    return (v << 12) | BCHRemainder(v, 6, 12, 0x1F25);
}

namespace {

bool maskBit(int mask, int i, int j) {
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

void drawFinder(BarcodeBitmap& m, int top, int left) {
    m.SetRect(left, left + 6, top, top + 6, BarcodeBitmap::Module::Dark);
    m.SetRect(left + 1, left + 5, top + 1, top + 5, BarcodeBitmap::Module::Light);
    m.SetRect(left + 2, left + 4, top + 2, top + 4, BarcodeBitmap::Module::Dark);
}

// The modules of one row or column as bits, module k at bit k % 64 of word k / 64; the bits
// past the line's end are clear.
struct ModuleLines {
    int n = 0;
    int words = 0;
    std::vector<uint64_t> bits; // n lines of `words` words

    void reset(int size) {
        n = size;
        words = (size + 63) / 64;
        bits.assign(size_t(n) * size_t(words), 0);
    }
    uint64_t* line(int k) { return bits.data() + size_t(k) * size_t(words); }
};

bool moduleAt(const uint64_t* line, int k) {
    return (line[k / 64] >> (k % 64)) & 1;
}

void setModule(uint64_t* line, int k) {
    line[k / 64] |= uint64_t{1} << (k % 64);
}

// Word w of the line moved down by `by` modules (1 to 63): bit k then holds module k + by.
uint64_t shifted(const uint64_t* line, int words, int w, int by) {
    const uint64_t next = w + 1 < words ? line[w + 1] : 0;
    return (line[w] >> by) | (next << (64 - by));
}

// The bits of word w that stand for modules 0 to count - 1.
uint64_t firstModules(int w, int count) {
    const int from = w * 64;
    if (count <= from)
        return 0;
    return count - from >= 64 ? ~uint64_t{0} : (uint64_t{1} << (count - from)) - 1;
}

// Rules 1 and 3 along one line: runs of five or more alike, and the 1:1:3:1:1 pattern with
// four light modules on either side. After a pattern that scores, the search goes on six
// modules further.
int linePenalty(const uint64_t* v, int n, int words) {
    int penalty = 0;
    int start = 0;
    for (int w = 0; w < words; ++w) {
        // Bit k: module k differs from module k + 1, so a run ends at k.
        uint64_t ends = (v[w] ^ shifted(v, words, w, 1)) & firstModules(w, n - 1);
        while (ends) {
            const int end = w * 64 + __builtin_ctzll(ends);
            const int run = end - start + 1;
            if (run >= 5)
                penalty += run - 2;
            start = end + 1;
            ends &= ends - 1;
        }
    }
    if (n - start >= 5)
        penalty += n - start - 2;
    int next = 0;
    for (int w = 0; w < words; ++w) {
        uint64_t found = v[w] & ~shifted(v, words, w, 1) & shifted(v, words, w, 2) &
                         shifted(v, words, w, 3) & shifted(v, words, w, 4) &
                         ~shifted(v, words, w, 5) & shifted(v, words, w, 6) &
                         firstModules(w, n - 6);
        for (; found; found &= found - 1) {
            const int p = w * 64 + __builtin_ctzll(found);
            if (p < next)
                continue;
            bool before = p >= 4, after = p + 10 < n;
            for (int q = 1; q <= 4 && before; ++q)
                before = !moduleAt(v, p - q);
            for (int q = 7; q <= 10 && after; ++q)
                after = !moduleAt(v, p + q);
            if (before || after) {
                penalty += 40;
                next = p + 6;
            }
        }
    }
    return penalty;
}

// The columns of a matrix given by its rows.
void transpose(const ModuleLines& rows, ModuleLines& columns) {
    columns.reset(rows.n);
    for (int i = 0; i < rows.n; ++i) {
        const uint64_t* line = rows.bits.data() + size_t(i) * size_t(rows.words);
        for (int w = 0; w < rows.words; ++w)
            for (uint64_t dark = line[w]; dark; dark &= dark - 1)
                setModule(columns.line(w * 64 + __builtin_ctzll(dark)), i);
    }
}

int penaltyOfLines(ModuleLines& rows, ModuleLines& columns) {
    const int n = rows.n;
    const int words = rows.words;
    int penalty = 0;
    for (int k = 0; k < n; ++k)
        penalty += linePenalty(rows.line(k), n, words) + linePenalty(columns.line(k), n, words);
    // Rule 2: each 2 x 2 block of one colour; rule 4: the share of dark modules.
    int dark = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t* a = rows.line(i);
        for (int w = 0; w < words; ++w) {
            dark += __builtin_popcountll(a[w]);
            if (i + 1 == n)
                continue;
            const uint64_t* b = rows.line(i + 1);
            const uint64_t same = ~(a[w] ^ shifted(a, words, w, 1)) &
                                  ~(b[w] ^ shifted(b, words, w, 1)) & ~(a[w] ^ b[w]) &
                                  firstModules(w, n - 1);
            penalty += 3 * __builtin_popcountll(same);
        }
    }
    const double r = double(dark) / (double(n) * n);
    penalty += 10 * int(std::fabs(0.5 - r) * 20);
    return penalty;
}

// The layout of one version's matrix, the same for every symbol of it: the function patterns,
// where the data modules go in placement order, and each mask's flips of the data modules, as
// module lines.
struct QRLayout {
    int n = 0;
    ModuleLines base;               // finders, timing and alignment patterns
    std::vector<uint16_t> dataRows; // data modules in placement order
    std::vector<uint16_t> dataColumns;
    ModuleLines flips[8]; // each mask's modules outside the function patterns
};

const QRLayout& layoutOf(const BarcodeQRSymbol& sym) {
    // Made once per version for the thread: every symbol of a run has the same version.
    thread_local std::unique_ptr<QRLayout> kept[41];
    const int version = sym.version();
    std::unique_ptr<QRLayout>& at = kept[version >= 1 && version <= 40 ? version : 0];
    if (at && at->n == sym.GetSize())
        return *at;
    at = std::make_unique<QRLayout>();
    QRLayout& l = *at;
    const int n = l.n = sym.GetSize();
    int align[7];
    const int na = sym.GetAlignmentPositions(align);
    auto isFinderCorner = [&](int a, int b) {
        return (a == 0 && b == 0) || (a == 0 && b == na - 1) || (a == na - 1 && b == 0);
    };

    BarcodeBitmap base(n, n, BarcodeBitmap::Module::Light);
    drawFinder(base, 0, 0);
    drawFinder(base, 0, n - 7);
    drawFinder(base, n - 7, 0);
    for (int k = 8; k <= n - 9; k += 2) {
        base.Set(k, 6, BarcodeBitmap::Module::Dark);
        base.Set(6, k, BarcodeBitmap::Module::Dark);
    }
    for (int a = 0; a < na; ++a)
        for (int b = 0; b < na; ++b) {
            if (isFinderCorner(a, b))
                continue;
            const int r = align[a], c = align[b];
            base.SetRect(c - 2, c + 2, r - 2, r + 2, BarcodeBitmap::Module::Dark);
            base.SetRect(c - 1, c + 1, r - 1, r + 1, BarcodeBitmap::Module::Light);
            base.Set(c, r, BarcodeBitmap::Module::Dark);
        }

    BarcodeBitmap reserved(n, n, BarcodeBitmap::Module::Light);
    reserved.SetRect(0, 8, 0, 8, BarcodeBitmap::Module::Dark);
    reserved.SetRect(n - 8, n - 1, 0, 8, BarcodeBitmap::Module::Dark);
    reserved.SetRect(0, 8, n - 8, n - 1, BarcodeBitmap::Module::Dark);
    reserved.SetRow(6, 0, n - 1, BarcodeBitmap::Module::Dark);
    reserved.SetColumn(6, 0, n - 1, BarcodeBitmap::Module::Dark);
    for (int a = 0; a < na; ++a)
        for (int b = 0; b < na; ++b)
            if (!isFinderCorner(a, b))
                reserved.SetRect(align[b] - 2, align[b] + 2, align[a] - 2, align[a] + 2,
                                 BarcodeBitmap::Module::Dark);
    if (sym.version() > 6) {
        reserved.SetRect(0, 5, n - 11, n - 9, BarcodeBitmap::Module::Dark);
        reserved.SetRect(n - 11, n - 9, 0, 5, BarcodeBitmap::Module::Dark);
    }
    l.base.reset(n);
    for (int m = 0; m < 8; ++m)
        l.flips[m].reset(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (base.Get(j, i))
                setModule(l.base.line(i), j);
            if (reserved.Get(j, i))
                continue;
            for (int m = 0; m < 8; ++m)
                if (maskBit(m, i, j))
                    setModule(l.flips[m].line(i), j);
        }

    // Data in the zig-zag order: column pairs from the right, up and down in turn.
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        const bool upward = ((right + 1) & 2) == 0;
        for (int v = 0; v < n; ++v) {
            const int row = upward ? n - 1 - v : v;
            for (int j = 0; j < 2; ++j) {
                const int col = right - j;
                if (reserved.Get(col, row))
                    continue;
                l.dataRows.push_back(uint16_t(row));
                l.dataColumns.push_back(uint16_t(col));
            }
        }
    }
    return l;
}

} // namespace

int ComputeMaskPenalty(const BarcodeBitmap& m) {
    const int n = m.width();
    if (n <= 0)
        return 0;
    // The modules read once as bits by rows and by columns, kept for the thread: the rules
    // compare whole words of neighbours at once.
    thread_local ModuleLines rows, columns;
    rows.reset(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (m.Get(j, i))
                setModule(rows.line(i), j);
    transpose(rows, columns);
    return penaltyOfLines(rows, columns);
}

BarcodeBitmap* BuildQRModules(const BarcodeQREncoder* enc, int* maskOut, int forceMask) {
    if (!enc || !enc->HasOutput())
        return nullptr;
    const BarcodeQRSymbol& sym = enc->symbol();
    const QRLayout& layout = layoutOf(sym);
    const int n = layout.n;
    // Kept for the thread: every symbol of a run takes as many.
    thread_local ModuleLines data, rows, columns, best;
    data = layout.base;
    const size_t bits = std::min(layout.dataRows.size(), size_t(enc->length()) * 8);
    for (size_t b = 0; b < bits; ++b)
        if (enc->GetBit(int(b)))
            setModule(data.line(layout.dataRows[b]), layout.dataColumns[b]);

    int bestScore = 0, bestMask = -1;
    for (int mask = 0; mask < 8; ++mask) {
        if (forceMask >= 0 && mask != forceMask)
            continue;
        rows = data;
        const std::vector<uint64_t>& flips = layout.flips[mask].bits;
        for (size_t w = 0; w < rows.bits.size(); ++w)
            rows.bits[w] ^= flips[w];
        auto set = [&](int column, int row) { setModule(rows.line(row), column); };
        const int f = enc->GetFormatBits(mask);
        auto fb = [&](int k) { return (f >> k) & 1; };
        for (int k = 0; k <= 5; ++k)
            if (fb(k))
                set(8, k);
        if (fb(6))
            set(8, 7);
        if (fb(7))
            set(8, 8);
        if (fb(8))
            set(7, 8);
        for (int k = 9; k <= 14; ++k)
            if (fb(k))
                set(14 - k, 8);
        for (int k = 0; k <= 7; ++k)
            if (fb(k))
                set(n - 1 - k, 8);
        for (int k = 8; k <= 14; ++k)
            if (fb(k))
                set(8, n - 15 + k);
        set(8, n - 8);
        if (sym.version() > 6) {
            const int vb = enc->GetVersionBits();
            for (int k = 0; k < 18; ++k)
                if ((vb >> k) & 1) {
                    set(n - 11 + k % 3, k / 3);
                    set(k / 3, n - 11 + k % 3);
                }
        }
        transpose(rows, columns);
        const int score = penaltyOfLines(rows, columns);
        if (bestMask < 0 || score < bestScore) {
            best = rows;
            bestScore = score;
            bestMask = mask;
        }
    }
    if (maskOut)
        *maskOut = std::max(bestMask, 0);
    if (bestMask < 0)
        return nullptr;
    auto matrix = std::make_unique<BarcodeBitmap>(n, n, BarcodeBitmap::Module::Light);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (moduleAt(best.line(i), j))
                matrix->Set(j, i, BarcodeBitmap::Module::Dark);
    return matrix.release();
}
