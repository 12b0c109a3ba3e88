// Reed-Solomon check bytes over GF(256), as the 2D barcodes append them to their data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Field polynomials of the symbologies: x^8 + x^4 + x^3 + x^2 + 1 (QR) and
// x^8 + x^5 + x^3 + x^2 + 1 (Data Matrix ECC 200).
constexpr int kQRFieldPolynomial = 0x11D;
constexpr int kDataMatrixFieldPolynomial = 0x12D;

// The `checkCount` check bytes of `data` (highest degree first): the remainder of data · x^n by
// the generator whose roots are alpha^firstRoot .. alpha^(firstRoot + n - 1), alpha = 2.
std::vector<uint8_t> reedSolomonCheck(const uint8_t* data, size_t size, int checkCount,
                                      int fieldPolynomial, int firstRoot);
