#include "color/icc_profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "base/file_stream.h"
#include "base/status.h"

namespace {

// Stream status numbers: 56 read error (also a tag that does not fit the file).
constexpr int32_t kStreamError = 5;
constexpr int32_t kReadError = 56;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

void putBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void putBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void writeBE32(Status& st, FileStream& s, uint32_t v) {
    uint8_t b[4];
    putBE32(b, v);
    s.writeBytes(st, b, 4);
}

uint32_t readBE32(Status& st, FileStream& s) {
    uint8_t b[4] = {};
    s.readBytes(st, b, 4);
    return be32(b);
}

void fail(Status& st) {
    if (st.empty())
        st.set(kStreamError, kReadError);
}

// Native 32-bit and 16-bit values inside a tag's data buffer.
uint32_t load32(const std::vector<uint8_t>& d, size_t at) {
    uint32_t v;
    memcpy(&v, d.data() + at, 4);
    return v;
}

void store32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    memcpy(d.data() + at, &v, 4);
}

} // namespace

// ---- ICCTag

void ICCTag::setDataSize(uint32_t size) {
    dataSize = size;
    paddedDataSize = (size + 3) & ~3u;
    data.assign(paddedDataSize, 0);
}

void ICCTag::readTag(Status& st, FileStream& stream) {
    uint8_t head[8] = {};
    stream.readBytes(st, head, 8);
    type = int32_t(be32(head));
    readData(st, stream);
}

void ICCTag::writeTag(Status& st, FileStream& stream) {
    writeBE32(st, stream, uint32_t(type));
    writeBE32(st, stream, 0);
    writeData(st, stream);
    const uint32_t pad = paddedSize() - storedSize();
    if (pad > 0) {
        const uint8_t zeros[4] = {};
        stream.writeBytes(st, zeros, pad);
    }
}

// ---- CtagCurve

CtagCurve::CtagCurve(uint32_t count, const uint16_t* values) {
    type = int32_t(iccSignature("curv"));
    setDataSize(count * 2 + 4);
    store32(data, 0, count);
    memcpy(data.data() + 4, values, size_t(count) * 2);
}

uint32_t CtagCurve::count() const {
    return dataSize >= 4 ? load32(data, 0) : 0;
}

uint16_t CtagCurve::value(uint32_t i) const {
    uint16_t v = 0;
    if (i < count())
        memcpy(&v, data.data() + 4 + 2 * size_t(i), 2);
    return v;
}

void CtagCurve::readData(Status& st, FileStream& stream) {
    std::vector<uint8_t> raw(dataSize);
    stream.readBytes(st, raw.data(), raw.size());
    const uint32_t n = dataSize >= 4 ? be32(raw.data()) : 0;
    if (dataSize < 4 || n > (dataSize - 4) / 2) {
        fail(st);
        return;
    }
    store32(data, 0, n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t v = be16(raw.data() + 4 + 2 * size_t(i));
        memcpy(data.data() + 4 + 2 * size_t(i), &v, 2);
    }
}

void CtagCurve::writeData(Status& st, FileStream& stream) {
    const uint32_t n = count();
    std::vector<uint8_t> raw(dataSize, 0);
    if (dataSize >= 4)
        putBE32(raw.data(), n);
    for (uint32_t i = 0; i < n; ++i)
        putBE16(raw.data() + 4 + 2 * size_t(i), value(i));
    stream.writeBytes(st, raw.data(), raw.size());
}

// ---- CtagDesc

CtagDesc::CtagDesc(const char* text) {
    type = int32_t(iccSignature("desc"));
    const uint32_t n = uint32_t(strlen(text));
    setDataSize(n + 83);
    store32(data, 0, n + 1);
    memcpy(data.data() + 4, text, n); // the zero and the empty Unicode and ScriptCode parts follow
}

std::string CtagDesc::text() const {
    if (dataSize < 4)
        return {};
    const uint32_t n = std::min<uint32_t>(load32(data, 0), dataSize - 4);
    const char* p = reinterpret_cast<const char*>(data.data() + 4);
    return std::string(p, strnlen(p, n));
}

void CtagDesc::readData(Status& st, FileStream& stream) {
    if (dataSize < 4) {
        fail(st);
        return;
    }
    const uint32_t n = readBE32(st, stream);
    store32(data, 0, n);
    stream.readBytes(st, data.data() + 4, dataSize - 4);
}

void CtagDesc::writeData(Status& st, FileStream& stream) {
    if (dataSize < 4)
        return;
    writeBE32(st, stream, load32(data, 0));
    stream.writeBytes(st, data.data() + 4, dataSize - 4);
}

// ---- CtagGeneric, CtagText

void CtagGeneric::readData(Status& st, FileStream& stream) {
    stream.readBytes(st, data.data(), dataSize);
}

void CtagGeneric::writeData(Status& st, FileStream& stream) {
    stream.writeBytes(st, data.data(), dataSize);
}

CtagText::CtagText(const char* text) {
    type = int32_t(iccSignature("text"));
    const uint32_t n = uint32_t(strlen(text));
    setDataSize(n + 1);
    memcpy(data.data(), text, n);
}

// ---- CtagxyzArray

CtagxyzArray::CtagxyzArray(double x, double y, double z) {
    type = int32_t(iccSignature("XYZ "));
    setDataSize(12);
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        store32(data, size_t(i) * 4, uint32_t(int32_t(v[i] * 65536))); // truncated toward zero
}

int32_t CtagxyzArray::value(uint32_t i) const {
    return 4 * size_t(i) + 4 <= dataSize ? int32_t(load32(data, 4 * size_t(i))) : 0;
}

void CtagxyzArray::readData(Status& st, FileStream& stream) {
    std::vector<uint8_t> raw(dataSize);
    stream.readBytes(st, raw.data(), raw.size());
    for (uint32_t i = 0; i + 4 <= dataSize / 12 * 12; i += 4)
        store32(data, i, be32(raw.data() + i));
    // Bytes beyond whole triples are kept as they stand.
    for (uint32_t i = dataSize / 12 * 12; i < dataSize; ++i)
        data[i] = raw[i];
}

void CtagxyzArray::writeData(Status& st, FileStream& stream) {
    std::vector<uint8_t> raw(data.begin(), data.begin() + dataSize);
    for (uint32_t i = 0; i + 4 <= dataSize / 12 * 12; i += 4)
        putBE32(raw.data() + i, load32(data, i));
    stream.writeBytes(st, raw.data(), raw.size());
}

// ---- CtagLut

uint32_t CtagLut::storedSize() const {
    return dataSize + (type == int32_t(iccSignature("mft2")) ? 52 : 48);
}

uint32_t CtagLut::paddedSize() const {
    return paddedDataSize + (type == int32_t(iccSignature("mft2")) ? 52 : 48);
}

void CtagLut::readData(Status& st, FileStream& stream) {
    uint8_t head[40] = {};
    stream.readBytes(st, head, 40);
    inputChannels = head[0];
    outputChannels = head[1];
    gridPoints = head[2];
    for (int i = 0; i < 9; ++i)
        matrix[i] = int32_t(be32(head + 4 + 4 * i));
    const bool wide = type == int32_t(iccSignature("mft2"));
    if (wide) {
        uint8_t counts[4] = {};
        stream.readBytes(st, counts, 4);
        inputEntries = be16(counts);
        outputEntries = be16(counts + 2);
    } else {
        inputEntries = outputEntries = 256;
    }
    // The grid and the tables must lie within the data: a larger grid is malformed.
    const uint64_t sample = wide ? 2 : 1;
    uint64_t points = 1;
    for (int i = 0; i < inputChannels && points <= dataSize; ++i)
        points *= gridPoints;
    const uint64_t need =
        sample * (uint64_t(inputChannels) * inputEntries + uint64_t(outputChannels) * points +
                  uint64_t(outputChannels) * outputEntries);
    if (points > dataSize || need > dataSize) {
        fail(st);
        return;
    }
    tablePoints = uint32_t(points);
    inputTablesAt = 0;
    gridAt = uint32_t(sample * inputChannels * inputEntries);
    outputTablesAt = gridAt + uint32_t(sample * outputChannels * tablePoints);
    if (!wide) {
        stream.readBytes(st, data.data(), dataSize);
        return;
    }
    std::vector<uint8_t> raw(dataSize);
    stream.readBytes(st, raw.data(), raw.size());
    for (uint32_t i = 0; i + 2 <= dataSize; i += 2) {
        const uint16_t v = be16(raw.data() + i);
        memcpy(data.data() + i, &v, 2);
    }
}

void CtagLut::writeData(Status& st, FileStream& stream) {
    uint8_t head[44] = {};
    head[0] = inputChannels;
    head[1] = outputChannels;
    head[2] = gridPoints;
    for (int i = 0; i < 9; ++i)
        putBE32(head + 4 + 4 * i, uint32_t(matrix[i]));
    const bool wide = type == int32_t(iccSignature("mft2"));
    if (wide) {
        putBE16(head + 40, inputEntries);
        putBE16(head + 42, outputEntries);
    }
    stream.writeBytes(st, head, wide ? 44 : 40);
    if (!wide) {
        stream.writeBytes(st, data.data(), dataSize);
        return;
    }
    std::vector<uint8_t> raw(data.begin(), data.begin() + dataSize);
    for (uint32_t i = 0; i + 2 <= dataSize; i += 2) {
        uint16_t v;
        memcpy(&v, data.data() + i, 2);
        putBE16(raw.data() + i, v);
    }
    stream.writeBytes(st, raw.data(), raw.size());
}

// ---- ICCProfile

int ICCProfile::addTag(uint32_t signature, ICCTag* tag, uint32_t offset) {
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [tag](const Entry& e) { return e.tag.get() == tag; });
    entries_.push_back(
        Entry{signature, known ? ObjRef<ICCTag>::retain(tag) : ObjRef<ICCTag>::adopt(tag), offset});
    return int(entries_.size()) - 1;
}

int ICCProfile::findTag(uint32_t signature, ICCTag** tag) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].signature == signature) {
            if (tag)
                *tag = entries_[i].tag.get();
            return int(i);
        }
    if (tag)
        *tag = nullptr;
    return -1;
}

uint32_t ICCProfile::totalSize() const {
    uint32_t size = 132 + 12 * uint32_t(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        bool shared = false;
        for (size_t j = 0; j < i && !shared; ++j)
            shared = entries_[j].tag.get() == entries_[i].tag.get();
        if (!shared)
            size += entries_[i].tag->paddedSize();
    }
    return size;
}

int ICCProfile::setHeader(uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs,
                          uint32_t intent) {
    header = ICCHeader{};
    header.size = totalSize();
    header.cmm = iccSignature("Win ");
    header.version = 0x02000000;
    header.deviceClass = deviceClass;
    header.colorSpace = colorSpace;
    header.pcs = pcs;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int date[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
    for (int i = 0; i < 6; ++i)
        header.date[i] = uint16_t(date[i]);
    header.magic = iccSignature("acsp");
    header.platform = iccSignature("MSFT");
    header.manufacturer = iccSignature("none");
    header.model = iccSignature("none");
    header.intent = intent;
    header.illuminant[0] = 0xF6D5;
    header.illuminant[1] = 0x10000;
    header.illuminant[2] = 0xD32C;
    header.creator = iccSignature("KVRW");
    return 0;
}

void ICCProfile::readHeader(const uint8_t b[128]) {
    header.size = be32(b);
    header.cmm = be32(b + 4);
    header.version = be32(b + 8);
    header.deviceClass = be32(b + 12);
    header.colorSpace = be32(b + 16);
    header.pcs = be32(b + 20);
    for (int i = 0; i < 6; ++i)
        header.date[i] = be16(b + 24 + 2 * i);
    header.magic = be32(b + 36);
    header.platform = be32(b + 40);
    header.flags = be32(b + 44);
    header.manufacturer = be32(b + 48);
    header.model = be32(b + 52);
    header.attributes[0] = be32(b + 56);
    header.attributes[1] = be32(b + 60);
    header.intent = be32(b + 64);
    for (int i = 0; i < 3; ++i)
        header.illuminant[i] = int32_t(be32(b + 68 + 4 * i));
    header.creator = be32(b + 80);
    memcpy(header.rest, b + 84, 44);
}

void ICCProfile::readHeader(Status& st, FileStream& stream) {
    uint8_t b[128] = {};
    stream.readBytes(st, b, 128);
    if (st.empty())
        readHeader(b);
}

void ICCProfile::read(Status& st, FileStream& stream) {
    readHeader(st, stream);
    if (!st.empty())
        return;
    Status inner;
    int64_t fileSize = 0;
    stream.size(inner, fileSize);
    stream.seek(inner, 128);
    const uint32_t count = readBE32(inner, stream);
    // Every entry must fit the file: a count beyond it is malformed.
    if (!inner.empty() || fileSize < 132 || count > uint64_t(fileSize - 132) / 12) {
        fail(st);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t e[12] = {};
        stream.readBytes(inner, e, 12);
        int64_t next = 0;
        stream.tell(inner, next);
        const uint32_t sig = be32(e), offset = be32(e + 4), size = be32(e + 8);
        ICCTag* earlier = nullptr;
        for (const Entry& entry : entries_)
            if (entry.offset == offset && offset != 0)
                earlier = entry.tag.get();
        if (earlier) {
            // Shared data: the same object stands in a second entry.
            entries_.push_back(Entry{sig, ObjRef<ICCTag>::retain(earlier), 0});
        } else if (inner.empty() && size >= 8 && offset >= 132 && offset <= fileSize &&
                   size <= uint64_t(fileSize) - offset) {
            uint8_t head[8] = {};
            stream.seek(inner, offset);
            stream.readBytes(inner, head, 8);
            const uint32_t type = be32(head);
            ObjRef<ICCTag> tag;
            uint32_t dataSize = size - 8;
            if (type == iccSignature("mft2") || type == iccSignature("mft1")) {
                const uint32_t fixed = type == iccSignature("mft2") ? 52 : 48;
                if (size >= fixed) {
                    tag = ObjRef<ICCTag>::adopt(new CtagLut());
                    dataSize = size - fixed;
                }
            } else if (type == iccSignature("text")) {
                tag = ObjRef<ICCTag>::adopt(new CtagText());
            } else if (type == iccSignature("XYZ ")) {
                tag = ObjRef<ICCTag>::adopt(new CtagxyzArray());
            } else if (type == iccSignature("curv")) {
                tag = ObjRef<ICCTag>::adopt(new CtagCurve());
            } else if (type == iccSignature("desc")) {
                tag = ObjRef<ICCTag>::adopt(new CtagDesc());
            } else {
                tag = ObjRef<ICCTag>::adopt(new CtagGeneric());
            }
            if (tag) {
                stream.seek(inner, offset);
                tag->setDataSize(dataSize);
                tag->readTag(inner, stream);
                if (inner.empty())
                    entries_.push_back(Entry{sig, tag, offset});
            } else {
                fail(inner);
            }
        } else {
            fail(inner);
        }
        stream.seek(inner, next);
        if (!inner.empty()) {
            if (st.empty())
                st.copyFrom(inner);
            inner.clear();
        }
    }
}

void ICCProfile::write(Status& st, FileStream& stream) {
    header.size = totalSize();
    uint8_t b[128] = {};
    putBE32(b, header.size);
    putBE32(b + 4, header.cmm);
    putBE32(b + 8, header.version);
    putBE32(b + 12, header.deviceClass);
    putBE32(b + 16, header.colorSpace);
    putBE32(b + 20, header.pcs);
    for (int i = 0; i < 6; ++i)
        putBE16(b + 24 + 2 * i, header.date[i]);
    putBE32(b + 36, header.magic);
    putBE32(b + 40, header.platform);
    putBE32(b + 44, header.flags);
    putBE32(b + 48, header.manufacturer);
    putBE32(b + 52, header.model);
    putBE32(b + 56, header.attributes[0]);
    putBE32(b + 60, header.attributes[1]);
    putBE32(b + 64, header.intent);
    for (int i = 0; i < 3; ++i)
        putBE32(b + 68 + 4 * i, uint32_t(header.illuminant[i]));
    putBE32(b + 80, header.creator);
    memcpy(b + 84, header.rest, 44);
    stream.writeBytes(st, b, 128);
    writeBE32(st, stream, uint32_t(entries_.size()));

    uint32_t offset = 132 + 12 * uint32_t(entries_.size());
    std::vector<bool> shared(entries_.size(), false);
    std::vector<uint32_t> offsets(entries_.size(), 0);
    for (size_t i = 0; i < entries_.size(); ++i) {
        for (size_t j = 0; j < i && !shared[i]; ++j)
            if (entries_[j].tag.get() == entries_[i].tag.get()) {
                shared[i] = true;
                offsets[i] = offsets[j];
            }
        if (!shared[i]) {
            offsets[i] = offset;
            offset += entries_[i].tag->paddedSize();
        }
        uint8_t e[12];
        putBE32(e, entries_[i].signature);
        putBE32(e + 4, offsets[i]);
        putBE32(e + 8, entries_[i].tag->storedSize());
        stream.writeBytes(st, e, 12);
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!shared[i])
            entries_[i].tag->writeTag(st, stream);
}

// ---- inspection from the file

bool profileDescContains(const char* path, const char* text) {
    if (!path || !text)
        return false;
    Status st;
    FileStream stream(st, path, kFomRb);
    if (!st.empty())
        return false;
    ICCProfile profile;
    profile.read(st, stream);
    std::string lower = text, upper = text;
    for (char& c : lower)
        c = char(tolower(static_cast<unsigned char>(c)));
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    for (uint32_t sig : {iccSignature("desc"), iccSignature("dmdd"), iccSignature("dmnd")}) {
        ICCTag* tag = nullptr;
        if (profile.findTag(sig, &tag) < 0)
            continue;
        if (tag->dataSize <= 4)
            continue;
        // The ASCII text from byte 4 of the data on, within the tag.
        const char* p = reinterpret_cast<const char*>(tag->data.data() + 4);
        const std::string ascii(p, strnlen(p, tag->dataSize - 4));
        if (ascii.find(text) != std::string::npos || ascii.find(lower) != std::string::npos ||
            ascii.find(upper) != std::string::npos)
            return true;
    }
    return false;
}
