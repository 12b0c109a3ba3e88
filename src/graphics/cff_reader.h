// Reader of Compact Font Format programs (Type1C, CIDFontType0C and the CFF table of OpenType
// programs), as far as glyph outlines need: Name, Top DICT, String and Global Subr INDEX
// structures, CharStrings, Private DICT and Subrs, charset, encoding, FontMatrix, UniqueID,
// CharstringType and, for CID-keyed fonts, FDArray and FDSelect.
//
// Every offset, count and length is checked against the program before use; a structure that
// does not fit fails the reader. The program bytes are not owned and must outlive the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// View of one INDEX structure; init checks that the offsets and the data lie in the program.
class CFFIndex {
public:
    bool init(const uint8_t* program, int64_t size, int64_t pos);
    bool valid() const { return _valid; }
    uint32_t count() const { return _count; }
    // Entry i's start and length (0 for an index beyond the count).
    int32_t entry(uint32_t i, const uint8_t** data) const;
    // Bytes the whole structure takes (2 for an empty INDEX).
    int64_t byteSize() const { return _byteSize; }
    int64_t position() const { return _pos; }

private:
    uint32_t offsetAt(uint32_t i) const;
    const uint8_t* _program = nullptr;
    int64_t _pos = 0;
    uint32_t _count = 0;
    uint8_t _offSize = 0;
    int64_t _dataBase = 0; // position of the byte before the first entry (offsets are 1-based)
    int64_t _byteSize = 0;
    bool _valid = false;
};

struct CFFOperand {
    bool isInteger = true;
    int32_t integer = 0;
    double real = 0;
    double value() const { return isInteger ? double(integer) : real; }
};

// Cursor over DICT data.
class CFFDictReader {
public:
    CFFDictReader(const uint8_t* data, int32_t length) : _data(data), _length(length) {}
    // Reads the operands up to the next operator; false when the data ends first, 50 operands
    // came without an operator, or an operand was malformed.
    bool next(int* op, int* operandCount);
    const CFFOperand& operand(int i) const { return _operands[i]; }
    static constexpr int MAX_OPERANDS = 50;

private:
    bool readOperand(CFFOperand& out);
    const uint8_t* _data;
    int32_t _length;
    int32_t _pos = 0;
    CFFOperand _operands[MAX_OPERANDS];
};

class CFFReader {
public:
    CFFReader(const uint8_t* program, int64_t size, bool* ok);
    ~CFFReader();
    CFFReader(const CFFReader&) = delete;
    CFFReader& operator=(const CFFReader&) = delete;

    // SID of a glyph (its CID for CID-keyed fonts).
    uint32_t sidOfGlyph(uint32_t glyph) const;
    // Text of a SID (standard strings up to 390, String INDEX after); false when absent.
    bool sidString(uint32_t sid, const char** text, int32_t* length) const;
    // Font DICT index of a CID.
    int32_t fdOfGlyph(uint32_t cid) const;
    bool hasFDArray() const { return !_fdSubrs.empty(); }
    int32_t fdSubrCount(int32_t fd) const;
    int32_t fdSubr(int32_t fd, int32_t index, const uint8_t** data) const;

    const CFFIndex& charStrings() const { return _charStrings; }
    const CFFIndex& localSubrs() const { return _subrs; }
    const CFFIndex& globalSubrs() const { return _globalSubrs; }

    int32_t uniqueId = 0;
    int64_t encodingOffset = 0;
    int64_t charsetOffset = 0;
    int charstringType = 2;
    double fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool cidKeyed = false;
    // Code of each glyph below 512 (custom encodings) and SID of each code.
    std::vector<uint8_t> glyphToCode;
    std::vector<uint16_t> glyphToSid;
    std::vector<int16_t> codeToSid;

private:
    bool readDict(const uint8_t* data, int32_t length, int64_t base, int32_t fd);
    bool readCharset();
    bool readEncoding();
    void buildCodeToSid();
    bool slice(int64_t offset, int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= _size && length <= _size - offset;
    }

    const uint8_t* _program;
    int64_t _size;
    CFFIndex _names, _topDicts, _strings, _globalSubrs, _charStrings, _subrs, _fdArray;
    int64_t _privateOffset = -1, _privateSize = 0;
    int64_t _fdSelect = -1;
    int32_t _matrixCount = 0;
    std::vector<CFFIndex> _fdSubrs;
    mutable std::vector<int32_t> _cidToGlyph; // built on first need
};
