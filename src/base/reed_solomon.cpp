#include "base/reed_solomon.h"

namespace {

struct Field {
    uint8_t exp[512];
    uint8_t log[256];
    explicit Field(int polynomial) {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100)
                x ^= polynomial;
        }
        for (int i = 255; i < 512; ++i)
            exp[i] = exp[i - 255];
        log[0] = 0;
    }
    uint8_t mul(uint8_t a, uint8_t b) const { return a && b ? exp[log[a] + log[b]] : 0; }
};

const Field* knownField(int polynomial) {
    static const Field qr(kQRFieldPolynomial);
    static const Field dataMatrix(kDataMatrixFieldPolynomial);
    return polynomial == kQRFieldPolynomial           ? &qr
           : polynomial == kDataMatrixFieldPolynomial ? &dataMatrix
                                                      : nullptr;
}

std::vector<uint8_t> checkBytes(const Field& f, const uint8_t* data, size_t size, int checkCount,
                                int firstRoot) {
    const size_t nc = checkCount > 0 ? size_t(checkCount) : 0;
    if (nc == 0)
        return {};
    std::vector<uint8_t> g(nc + 1, 0); // low to high degree; g[nc] = 1
    g[0] = 1;
    for (size_t i = 0; i < nc; ++i) {
        const uint8_t root = f.exp[(size_t(firstRoot) + i) % 255];
        for (size_t k = i + 1; k >= 1; --k)
            g[k] = g[k - 1] ^ f.mul(g[k], root);
        g[0] = f.mul(g[0], root);
    }
    std::vector<uint8_t> check(nc, 0);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t factor = data[i] ^ check[0];
        for (size_t j = 0; j + 1 < nc; ++j)
            check[j] = check[j + 1] ^ f.mul(factor, g[nc - 1 - j]);
        check[nc - 1] = f.mul(factor, g[0]);
    }
    return check;
}

} // namespace

std::vector<uint8_t> reedSolomonCheck(const uint8_t* data, size_t size, int checkCount,
                                      int fieldPolynomial, int firstRoot) {
    if (const Field* known = knownField(fieldPolynomial))
        return checkBytes(*known, data, size, checkCount, firstRoot);
    return checkBytes(Field(fieldPolynomial), data, size, checkCount, firstRoot);
}
