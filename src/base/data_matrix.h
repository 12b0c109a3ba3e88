// DataMatrix ECC200 encoder (ISO/IEC 16022) for the DataMatrix barcode font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DataMatrixSize {
    int rows, cols;             // symbol modules
    int regionRows, regionCols; // data region modules
    int regions;                // data regions
    int mapRows, mapCols;       // mapping matrix
    int dataCodewords, errorCodewords;
    int dataPerBlock, errorPerBlock, blocks;
};

// The 30 sizes: 24 square from 10x10, then 8x18, 8x32, 12x26, 12x36, 16x36, 16x48.
extern const DataMatrixSize DataMatrixSizes[30];

enum DataMatrixMode { kDmBase256 = 0, kDmC40 = 1, kDmText = 2, kDmAscii = 3 };

// The process-wide mode: modes 0-3 passed to encodeDataMatrix replace it, others keep it.
int dataMatrixMode();

struct DataMatrixSymbol {
    int sizeIndex = -1;
    int rows = 0, cols = 0;
    std::vector<uint8_t> modules;     // rows * cols, 1 = dark, row 0 at the top
    std::vector<uint8_t> codewords;   // data and pad codewords
    std::vector<uint8_t> finalStream; // interleaved data and error codewords
    bool dark(int row, int column) const {
        return modules[size_t(row) * size_t(cols) + size_t(column)] != 0;
    }
};

// The ECC 200 core shared by every Data Matrix encoder of the program.
//
// The final codeword stream of a symbol from its data codewords (padded to the size's data
// capacity): error correction per block over the data dealt round-robin, then codeword i of
// every block (data then check codewords) in turn, skipping blocks that are shorter. This is the
// standard layout, also at 144x144, where the two shorter blocks start their check codewords
// one row early.
std::vector<uint8_t> dataMatrixFinalStream(const uint8_t* data, const DataMatrixSize& size);
// Reed-Solomon check codewords of one block (field polynomial 301, roots alpha^1..alpha^n).
std::vector<uint8_t> dataMatrixCheckCodewords(const std::vector<uint8_t>& data, int checkCount);
// The ECC 200 placement of a mapping matrix: per cell codeword * 10 + bit (codewords from 1,
// bit 1 the most significant), 1 for the two fixed dark corner modules, 0 for none.
std::vector<int> dataMatrixPlacement(int mapRows, int mapCols);

// Texts longer than this are refused (no symbol holds more anyway).
inline constexpr size_t kDataMatrixMaxText = 11999;

// Encodes the bytes; sizeIndex 0 means no preferred size. An empty symbol (sizeIndex -1)
// when the text is empty or fits no size.
DataMatrixSymbol encodeDataMatrixSymbol(std::string_view text, int mode, int sizeIndex);
// The font text: per four module rows one line of characters 'A'..'P', each line ended by
// "\r\n". Empty when nothing could be encoded.
std::string encodeDataMatrix(std::string_view text, int mode, int sizeIndex);
