// ICC profiles (version 2 format) as header and tag list: reading and writing through file
// streams, with one class per tag type that the program writes or inspects and the others kept
// as they stand. Tags whose data several entries share are one object, written once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/object.h"

class FileStream;
class Status;

constexpr uint32_t iccSignature(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// One tag's data: its type signature and the bytes after the 8-byte type header.
class ICCTag : public Object {
public:
    ICCTag() = default;
    ~ICCTag() override = default;

    // Reads the type header and the data (data size set beforehand).
    void readTag(Status& st, FileStream& stream);
    // Type signature, four zero bytes, the data, zeros up to the padded size.
    void writeTag(Status& st, FileStream& stream);
    virtual void readData(Status& st, FileStream& stream) = 0;
    virtual void writeData(Status& st, FileStream& stream) = 0;
    // Bytes in the file without and with padding, type header included.
    virtual uint32_t storedSize() const { return dataSize + 8; }
    virtual uint32_t paddedSize() const { return paddedDataSize + 8; }
    // A fresh zero-filled buffer of size bytes (padded to a multiple of 4).
    void setDataSize(uint32_t size);

    int32_t type = -1;
    uint32_t dataSize = 0;
    uint32_t paddedDataSize = 0;
    std::vector<uint8_t> data;
};

// 'curv': count, then count 16-bit values (held natively).
class CtagCurve : public ICCTag {
public:
    CtagCurve() = default;
    CtagCurve(uint32_t count, const uint16_t* values);
    void readData(Status& st, FileStream& stream) override;
    void writeData(Status& st, FileStream& stream) override;
    uint32_t count() const;
    uint16_t value(uint32_t i) const;
};

// 'desc': the ASCII count (held natively), then the rest of the record as read.
class CtagDesc : public ICCTag {
public:
    CtagDesc() = default;
    explicit CtagDesc(const char* text);
    void readData(Status& st, FileStream& stream) override;
    void writeData(Status& st, FileStream& stream) override;
    // The ASCII description within the data.
    std::string text() const;
};

// Tags kept as their bytes stand: 'text' and every type without a class of its own.
class CtagGeneric : public ICCTag {
public:
    void readData(Status& st, FileStream& stream) override;
    void writeData(Status& st, FileStream& stream) override;
};

class CtagText : public CtagGeneric {
public:
    CtagText() = default;
    explicit CtagText(const char* text);
};

// 'XYZ ': triples of s15Fixed16 numbers (held natively).
class CtagxyzArray : public ICCTag {
public:
    CtagxyzArray() = default;
    CtagxyzArray(double x, double y, double z);
    void readData(Status& st, FileStream& stream) override;
    void writeData(Status& st, FileStream& stream) override;
    int32_t value(uint32_t i) const;
};

// 'mft1' and 'mft2' lookup tables.
class CtagLut : public ICCTag {
public:
    CtagLut() = default;
    // An 'mft1' tag of Lab tables (direction 0: A2B, to D50 from the white point; 1: B2A).
    static CtagLut* makeLabLut(int direction, int inputs, int outputs, int gridPoints,
                               const double* whitePoint);
    void readData(Status& st, FileStream& stream) override;
    void writeData(Status& st, FileStream& stream) override;
    uint32_t storedSize() const override;
    uint32_t paddedSize() const override;

    uint8_t inputChannels = 0;
    uint8_t outputChannels = 0;
    uint8_t gridPoints = 0;
    uint32_t tablePoints = 0;
    int32_t matrix[9] = {};
    uint16_t inputEntries = 0;
    uint16_t outputEntries = 0;
    uint32_t inputTablesAt = 0;
    uint32_t gridAt = 0;
    uint32_t outputTablesAt = 0;
};

struct ICCHeader {
    uint32_t size = 0;
    uint32_t cmm = 0;
    uint32_t version = 0;
    uint32_t deviceClass = 0;
    uint32_t colorSpace = 0;
    uint32_t pcs = 0;
    uint16_t date[6] = {};
    uint32_t magic = 0;
    uint32_t platform = 0;
    uint32_t flags = 0;
    uint32_t manufacturer = 0;
    uint32_t model = 0;
    uint32_t attributes[2] = {};
    uint32_t intent = 0;
    int32_t illuminant[3] = {};
    uint32_t creator = 0;
    uint8_t rest[44] = {}; // bytes 84..127 as read
};

class ICCProfile : public Object {
public:
    ICCProfile() = default;
    ~ICCProfile() override = default;

    // Takes a reference to the tag (a new tag is adopted: pass it freshly made).
    int addTag(uint32_t signature, ICCTag* tag, uint32_t offset);
    // Index of the first entry of the signature, or -1; the tag in *tag (not retained).
    int findTag(uint32_t signature, ICCTag** tag) const;
    int setHeader(uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs, uint32_t intent);
    uint32_t totalSize() const;
    void readHeader(const uint8_t bytes[128]);
    void readHeader(Status& st, FileStream& stream);
    // Tag entries that do not fit the file are skipped; the first error reaches st.
    void read(Status& st, FileStream& stream);
    void write(Status& st, FileStream& stream);

    ICCHeader header;
    int tagCount() const { return int(entries_.size()); }
    uint32_t tagSignature(int i) const { return entries_[size_t(i)].signature; }
    ICCTag* tagAt(int i) const { return entries_[size_t(i)].tag.get(); }

private:
    struct Entry {
        uint32_t signature;
        ObjRef<ICCTag> tag;
        uint32_t offset;
    };
    std::vector<Entry> entries_;
};

// True when the 'desc', 'dmdd' or 'dmnd' text of the profile contains the text (as given, in
// lower or in upper case).
bool profileDescContains(const char* path, const char* text);
