// PDFCMap: a CMap read from its text (a file of the CMap resource folder, or an embedded
// stream), answering code lengths through its codespace ranges and the CID of a code through its
// CID sections and its parent (usecmap / UseCMap).
//
// Lookups of one- and two-byte codes go through tables built at load; longer codes (and CMaps
// whose tables would be too large) search the parsed entries. Both answer as the text scan
// (scanMapCode) does: later sections first, within a section the last matching entry, the
// parent last, ranges modulo 65536.
//
// CMaps that load without error belong to the cache of FontEncodings; callers only point to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

// A codespace section: where its entries start in the CMap text and how many there are.
struct CMapCodeSpace {
    virtual ~CMapCodeSpace() = default;
    std::unique_ptr<CMapCodeSpace> next;
    size_t start = 0;
    size_t bytes = 0;
    int count = 0;
    // Byte count of the code at the start of bytes (at most avail bytes), 0 when no entry holds it.
    int codeLength(const char* text, const uint8_t* code, size_t avail) const;
};

// A CID section (cidrange, cidchar, notdefrange, notdefchar).
struct CMapCIDRange {
    virtual ~CMapCIDRange() = default;
    std::unique_ptr<CMapCIDRange> next;
    size_t start = 0;
    size_t bytes = 0;
    int count = 0;
    bool range = false;
    bool notdef = false;
    // The section's CID of a code of n bytes read from the text, 0 when no entry matches.
    uint16_t lookup(const char* text, const uint8_t* code, int n) const;
};

class PDFCMap {
public:
    // Reads the CMap file named name from the folder (a file directly in it, or one level down).
    // result: 0 loaded (and cached), 1 file missing, 2 syntax not accepted.
    PDFCMap(const char* folder, const char* name, int* result);
    // A CMap from text (copied); parent, when given, replaces any usecmap of the text.
    PDFCMap(const char* folder, const char* name, const char* text, size_t length, PDFCMap* parent,
            int* result);
    // The same, taking the text over.
    PDFCMap(const char* folder, const char* name, std::vector<char>&& text, PDFCMap* parent,
            int* result);
    virtual ~PDFCMap();
    PDFCMap(const PDFCMap&) = delete;
    PDFCMap& operator=(const PDFCMap&) = delete;

    void setName(const char* name);
    int parse(const char* folder);

    // Bytes (1 to 4) of the code at the start of bytes; avail bytes may be read.
    int getCodeLength(const uint8_t* bytes, size_t avail = 4) const;
    // CID of a code of n bytes; 0 when none.
    uint16_t mapCode(const uint8_t* bytes, int n) const;
    // The same answer by scanning the section texts for every code.
    uint16_t scanMapCode(const uint8_t* bytes, int n) const;

    const char* name() const { return name_.empty() ? nullptr : name_.c_str(); }
    int writingMode() const { return writingMode_; }
    PDFCMap* parent() const { return parent_; }
    const CMapCodeSpace* codeSpaces() const { return codeSpaces_.get(); }
    const CMapCIDRange* cidRanges() const { return cidRanges_.get(); }
    const char* text() const { return text_.data(); }
    size_t length() const { return length_; }
    // Whether one- or two-byte codes are answered by a table (for tests and benchmarks).
    bool hasTable(int n) const;

    struct Entry {
        uint8_t n;
        uint8_t kind; // 0 single or notdef (the CID as given), 1 range
        uint8_t lo[4];
        uint8_t hi[4];
        uint32_t cid;
    };

private:
    void init(const char* folder, const char* name, PDFCMap* parent, int* result);
    void buildTables();
    uint16_t searchEntries(const uint8_t* bytes, int n) const;

    PDFCMap* parent_ = nullptr;
    std::vector<char> text_;
    size_t length_ = 0;
    std::string name_;
    int16_t writingMode_ = 0;
    std::unique_ptr<CMapCodeSpace> codeSpaces_;
    std::unique_ptr<CMapCIDRange> cidRanges_;

    // Parsed at load: codespace entries in order, CID entries per section in file order.
    std::vector<Entry> spaces_;
    std::vector<Entry> entries_;
    std::vector<size_t> sectionEnds_; // end index into entries_ of each section
    std::vector<uint16_t> table1_;
    std::vector<uint16_t> table2_;
};

// The largest CMap text read (file or stream); larger ones are not accepted (result 2).
inline constexpr size_t kMaxCMapBytes = 16u << 20;

// The cached CMap of that name, else one loaded from the folder; null with the result on
// failure. Names holding a path separator, "..", a control byte or more than 255 bytes are
// refused (result 1): they never choose a file.
PDFCMap* loadPredefinedCMap(const char* folder, const char* name, int* result);
// The CMap of an embedded stream, cached under its CMapName (or the font name) and object id.
PDFCMap* loadEmbeddedCMap(const char* folder, CosObj stream, const char* fontName, int* result);

// Whether a name taken from a document may name a file: not empty, at most 255 bytes, no "/",
// "\", ":", "..", NUL or control byte.
bool isSafeResourceName(const char* name, size_t length);
// The file of that name in the folder or one of its subfolders, found in the folder's listing
// (indexed once per folder); empty when there is none.
std::string findResourceFile(const std::string& folder, const std::string& name);

// Text helpers of the parser.
size_t skipCommentLines(const char* text, size_t length);
size_t skipLines(const char* text, size_t length, int n);
size_t nextCMapToken(const char* text, size_t length, size_t* tokenLength);
size_t findCMapToken(const char* text, size_t length, const char* word, size_t wordLength);
long parseDecimal(const char* text, size_t length);
int hexByteValue(const char* two);
