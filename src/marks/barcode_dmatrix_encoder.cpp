/*
 * Encodes bytes as Data Matrix ECC 200 codewords and draws the symbol as modules. The steps share
 * data_ and length_: Encode fills them, AddPadding extends them to the symbol's data capacity,
 * AddErrorCorrection replaces them with the final stream, and BuildDataMatrixModules reads them.
 * They have to run in that order and with the same symbol, as error correction refuses any length
 * other than the capacity. Size numbers start at 1, so a table index is one less.
 */
#include "marks/barcode_dmatrix_encoder.h"

#include <cstdio>
#include <vector>

#include "marks/barcode_bitmap.h"

void BarcodeECC200Symbol::GetSymbolSize(int& rows, int& columns) const {
    rows = size().rows;
    columns = size().cols;
}

void BarcodeECC200Symbol::GetMappingSize(int& rows, int& columns) const {
    rows = size().mapRows;
    columns = size().mapCols;
}

int BarcodeECC200Symbol::GetRegionLayout(int& rows, int& columns) const {
    rows = size().regionRows;
    columns = size().regionCols;
    return size().regions;
}

int BarcodeECC200Symbol::GetDataCodewordsInBlock(int block) const {
    const int b = size().blocks, t = size().dataCodewords;
    if (block < 0 || block >= b)
        return 0;
    // Data are dealt round-robin: the first t mod b blocks hold one more.
    return t / b + (block < t % b ? 1 : 0);
}

int BarcodeECC200Symbol::GetECCodewordsInBlock(int block) const {
    return block >= 0 && block < size().blocks ? size().errorPerBlock : 0;
}

// Searches the first 24 sizes in table order and returns a number from 1. A count too large for
// them also returns 24, so the result alone does not prove that the data fit; AddPadding checks
// that.
int FindSmallestECC200Square(int codewords) {
    for (int i = 1; i <= 24; ++i)
        if (DataMatrixSizes[i - 1].dataCodewords >= codewords)
            return i;
    return 24;
}

std::string GetDMatrixDimensionName(int index) {
    if (index < 1 || index > 30)
        return "Automatic";
    const DataMatrixSize& s = DataMatrixSizes[index - 1];
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d x %d", s.rows, s.cols);
    return buf;
}

// Refuses a codeword beyond the limit and leaves the data unchanged, so callers can chain calls
// with && and stop at the first failure.
bool BarcodeDMatrixEncoder::Put(int codeword) {
    if (length_ >= kMaxDataCodewords)
        return false;
    data_[size_t(length_++)] = uint8_t(codeword);
    return true;
}

bool BarcodeDMatrixEncoder::AddPadding(const BarcodeECC200Symbol& symbol) {
    const int cap = symbol.GetDataCodewords();
    if (length_ > cap)
        return false;
    for (int first = length_; length_ < cap;) {
        const int p = length_ + 1;
        int v = 129;
        // The first pad is a plain 129, which marks the end of the data; later ones are scrambled
        // by position, counted from 1. With 3 codewords and a capacity of 5, position 4 gets 129
        // and position 5 gets 129 + 239 + 1 = 369, less 254 = 115.
        if (length_ != first) {
            v = 129 + ((149 * p) % 253) + 1;
            if (v > 254)
                v -= 254;
        }
        data_[size_t(length_++)] = uint8_t(v);
    }
    return true;
}

bool BarcodeDMatrixEncoder::AddErrorCorrection(const BarcodeECC200Symbol& symbol) {
    const int cap = symbol.GetDataCodewords();
    if (length_ != cap)
        return false; // never check codewords over part of the data
    // The stream is built in a separate vector because it is read from the same buffer it then
    // overwrites. From here on length_ counts data and check codewords together.
    const std::vector<uint8_t> stream = dataMatrixFinalStream(data_.get(), symbol.size());
    std::copy(stream.begin(), stream.end(), data_.get());
    length_ = int(stream.size());
    return true;
}

// Empty input returns false, as does input that overflows the buffer; in both cases no codewords
// remain.
bool BarcodeDMatrixEncASCII::Encode(const uint8_t* b, int n) {
    Reset();
    auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    for (int i = 0; i < n; ++i) {
        bool ok;
        if (digit(b[i]) && i + 1 < n && digit(b[i + 1])) {
            // Two digits share one codeword: "42" gives 172. In "123" the pair 12 gives 142 and
            // the single 3 gives 52. The extra increment skips the second digit.
            ok = Put(130 + (b[i] - '0') * 10 + (b[i + 1] - '0'));
            ++i;
        } else if (b[i] == 29 && fnc1Mapping_) {
            ok = Put(232);
        } else if (b[i] >= 128) {
            // Upper Shift (235) comes first, then the byte less 128 in the usual plus-one form:
            // 200 gives 235 and 73.
            ok = Put(235) && Put(b[i] - 127);
        } else {
            ok = Put(b[i] + 1);
        }
        if (!ok) {
            Reset();
            return false;
        }
    }
    return length_ > 0;
}

bool BarcodeDMatrixEncBase256::Encode(const uint8_t* b, int n) {
    Reset();
    if (n == 0)
        return true;
    // The latch, two length codewords and 1555 bytes make 1558. This limit, tested in advance, is
    // why the Put results below are not checked. Empty input succeeds without any codewords.
    if (n > 1555)
        return false;
    Put(GetLatch());
    if (n <= 249) {
        Put(n);
    } else {
        // Longer data need two length codewords: 300 bytes give 250 and 50, which read back as
        // (250 - 249) * 250 + 50.
        Put(n / 250 + 249);
        Put(n % 250);
    }
    for (int i = 0; i < n; ++i)
        Put(b[i]);
    // The length and data are scrambled by position, but the latch stays plain so that a reader
    // can recognise the mode. A length of 10 at position 2 becomes 10 + 43 + 1 = 54.
    for (int k = 1; k < length_; ++k) {
        const int p = k + 1; // positions count from 1 at the latch
        int v = data_[size_t(k)] + ((149 * p) % 255) + 1;
        data_[size_t(k)] = uint8_t(v <= 255 ? v : v - 256);
    }
    return true;
}

bool BarcodeDMatrixEncC40::IsBasic(uint8_t byte) const {
    return byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
}

// For a basic byte this is its value in the main set; for another it is the value within the shift
// set that Encode announces first. Digits and capitals are handled early, so the later range tests
// can be coarse: '!' gives 0, ':' gives 15, '[' gives 22 and 'a' gives 1.
int BarcodeDMatrixEncC40::GetValue(uint8_t byte) const {
    if (byte == ' ')
        return 3;
    if (byte >= '0' && byte <= '9')
        return byte - '0' + 4;
    if (byte >= 'A' && byte <= 'Z')
        return byte - 'A' + 14;
    if (byte < 32)
        return byte;
    if (byte <= 47)
        return byte - 33;
    if (byte <= 64)
        return byte - 58 + 15;
    if (byte <= 95)
        return byte - 91 + 22;
    return byte - 96;
}

bool BarcodeDMatrixEncText::IsBasic(uint8_t byte) const {
    return byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z');
}

// Small and capital letters change places compared with C40: 'a' is basic and gives 14, 'A' gives
// 1 in the third shift set. Bytes whose values are the same in both modes go on to the C40
// version.
int BarcodeDMatrixEncText::GetValue(uint8_t byte) const {
    if (byte >= 'a' && byte <= 'z')
        return byte - 'a' + 14;
    if (byte >= 'A' && byte <= 'Z')
        return byte - 'A' + 1;
    if (byte == 96)
        return 0;
    if (byte >= 123)
        return byte - 123 + 27;
    return BarcodeDMatrixEncC40::GetValue(byte);
}

bool BarcodeDMatrixEncC40::Encode(const uint8_t* b, int n) {
    Reset();
    std::vector<int> values;
    std::vector<int> perByte(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t c = b[i];
        if (c >= 128)
            return false;
        // The values 0, 1 and 2 select the three shift sets, so a byte outside the basic set takes
        // two values. perByte records this for the removal below.
        if (!IsBasic(c))
            values.push_back(IsShift1(c) ? 0 : IsShift2(c) ? 1 : 2);
        values.push_back(GetValue(c));
        perByte[size_t(i)] = IsBasic(c) ? 1 : 2;
    }
    // Values left over after the last triplet are written in ASCII. When the last byte gave a
    // shift and a value and only its value would be left over, the shift would stand alone in
    // the last triplet, which readers refuse: that byte goes to ASCII whole and its shift
    // leaves two values, which are padded with Shift 1 as usual.
    int asciiBytes = 0;
    // "ABCD" gives four values: ABC stays as a triplet and D is written in ASCII. A lone "A"
    // leaves no values, so no latch is written for it.
    if (values.size() % 3 == 1) {
        asciiBytes = 1;
        values.resize(values.size() - size_t(perByte[size_t(n - 1)]));
    }
    if (values.size() % 3 == 2)
        values.push_back(0);
    bool ok = true;
    if (values.size() >= 2) {
        ok = Put(GetLatch());
        for (size_t i = 0; ok && i + 2 < values.size(); i += 3) {
            // Three values are packed into 16 bits. "ABC" has values 14, 15 and 16, so w is 22400
            // + 600 + 16 + 1 = 23017, written as 89 and 233.
            const int w = 1600 * values[i] + 40 * values[i + 1] + values[i + 2] + 1;
            ok = Put(w >> 8) && Put(w & 0xFF);
        }
    }
    if (ok && asciiBytes) {
        if (!values.empty())
            ok = Put(GetUnlatch());
        if (ok)
            ok = Put(b[n - 1] + 1);
    } else if (ok && !values.empty()) {
        // Whether an unlatch is needed depends on the symbol. Data that fill it exactly end
        // without one; if room is left, the mode must be closed before padding, which is read as
        // ASCII. A requested size that is too small is replaced by the smallest fitting square.
        int dim = requestedDimension_ >= 1 && requestedDimension_ <= 30 ? requestedDimension_ : 1;
        if (DataMatrixSizes[dim - 1].dataCodewords < length_)
            dim = FindSmallestECC200Square(length_);
        if (length_ < DataMatrixSizes[dim - 1].dataCodewords)
            ok = Put(GetUnlatch());
    }
    if (!ok) {
        Reset();
        return false;
    }
    return length_ > 0;
}

// The caller owns the returned bitmap. With no encoder, or one without output, the data area stays
// light and just the borders are drawn.
BarcodeBitmap* BuildDataMatrixModules(const BarcodeDMatrixEncoder* encoder,
                                      const BarcodeECC200Symbol& symbol) {
    const DataMatrixSize& s = symbol.size();
    auto* m = new BarcodeBitmap(s.mapCols, s.mapRows, BarcodeBitmap::Module::Light);
    if (encoder && encoder->HasOutput()) {
        const std::vector<int> map = dataMatrixPlacement(s.mapRows, s.mapCols);
        const uint8_t* cw = encoder->data();
        for (int r = 0; r < s.mapRows; ++r) {
            for (int c = 0; c < s.mapCols; ++c) {
                const int v = map[size_t(r) * size_t(s.mapCols) + size_t(c)];
                bool dark = v == 1;
                if (v > 1) {
                    // Map values above 1 hold codeword * 10 + bit, with both counted from 1 and
                    // bit 1 the highest. So 23 is codeword 2, bit 3, read from cw[1] shifted right
                    // by 5. A codeword past the length stays light.
                    const int chr = v / 10, bit = v % 10;
                    dark = chr <= encoder->length() && ((cw[chr - 1] >> (8 - bit)) & 1);
                }
                if (dark)
                    m->Set(c, r, BarcodeBitmap::Module::Dark);
            }
        }
    }
    // Grow to the symbol size, then open a blank column and row on each side of every data
    // region: the mapped modules move into place and the surplus drops out at the far edges.
    m->Resize(s.cols, s.rows, BarcodeBitmap::Module::Light);
    const int regionsAcross = s.mapCols / s.regionCols, regionsDown = s.mapRows / s.regionRows;
    for (int k = 0; k < regionsAcross; ++k) {
        // The step includes the two border lines already inserted for each region to the left, so
        // the regions must be opened from left to right. With 14 columns per region, the second
        // starts at 16. Rows work the same way from the top.
        const int left = k * (s.regionCols + 2);
        m->InsertColumn(left, BarcodeBitmap::Module::Light);
        m->InsertColumn(left + s.regionCols + 1, BarcodeBitmap::Module::Light);
    }
    for (int k = 0; k < regionsDown; ++k) {
        const int top = k * (s.regionRows + 2);
        m->InsertRow(top, BarcodeBitmap::Module::Light);
        m->InsertRow(top + s.regionRows + 1, BarcodeBitmap::Module::Light);
    }
    for (int ry = 0; ry < regionsDown; ++ry) {
        for (int rx = 0; rx < regionsAcross; ++rx) {
            const int x0 = rx * (s.regionCols + 2), x1 = x0 + s.regionCols + 1;
            const int y0 = ry * (s.regionRows + 2), y1 = y0 + s.regionRows + 1;
            // Each region gets a solid left and bottom edge and alternating top and right edges.
            // Regions start at even coordinates, so testing the absolute x and y gives the same
            // pattern in all of them. The bottom row is drawn last, which keeps it solid at both
            // corners.
            m->SetColumn(x0, y0, y1, BarcodeBitmap::Module::Dark);
            for (int y = y0; y <= y1; ++y)
                m->Set(x1, y, BarcodeBitmap::moduleOf(y % 2 == 1));
            for (int x = x0; x <= x1; ++x)
                m->Set(x, y0, BarcodeBitmap::moduleOf(x % 2 == 0));
            m->SetRow(y1, x0, x1, BarcodeBitmap::Module::Dark);
        }
    }
    return m;
}
