/*
 * Reads descriptions, white points and colorant names out of colour profiles, and judges whether a
 * profile file can be used. The inspection functions open a colour module reader of their own for
 * each call. CMM_Hdl::getProfileColorants looks at the raw 128-byte header first, asks for the
 * colorant table only when the colour space states a number of colorants, and turns to the
 * description when a six-colour profile gives no usable table. checkProfileFile goes another way:
 * it loads the whole file, compares the sizes in it, and only then lets the colour module try to
 * build a transform.
 */
#include "color/profile_inspection.h"

#include <cstdio>
#include <cstring>

#include "base/any_info.h"
#include "base/text_convert.h"
#include "color/cmm_hdl.h"
#include "colour_module/colour_module.h"

namespace {

// Owns one profile reader for a scope and releases it on every way out, so the early returns of
// its users need no cleanup.
struct Reader {
    CmmProfileReader* r = cmmNewProfileReader(0);
    ~Reader() { r->release(); }
};

// The tag's bytes through the reader, size first.
bool readTag(CmmProfileReader& reader, uint32_t sig, std::vector<uint8_t>& out) {
    uint32_t size = 0;
    if (reader.readTag(sig, 0, &size, nullptr) != kCmmOk)
        return false;
    // out is already resized if the second call fails, so callers must look at the result before
    // the bytes.
    out.resize(size);
    return reader.readTag(sig, 0, &size, out.data()) == kCmmOk;
}

// Every character converts to the ANSI code page.
bool toAnsi(const std::wstring& text, std::string& out) {
    out.clear();
    for (wchar_t c : text) {
        // Converting one character at a time shows a loss: a "?" that did not come from a "?"
        // means the code page lacks the character.
        std::string one = wideToAnsi(std::wstring_view(&c, 1));
        if (one == "?" && c != L'?')
            return false;
        out += one;
    }
    return true;
}

// Takes the text from either form of the tag, told apart by its first four bytes: 'mluc' with
// UTF-16 records or 'desc' with single bytes. desc needs room for 257 bytes and stays untouched
// when the result is false.
bool descriptionOf(const std::vector<uint8_t>& tag, char* desc) {
    const size_t n = tag.size();
    if (n < 12)
        return false;
    if (memcmp(tag.data(), "mluc", 4) == 0) {
        if (n < 16)
            return false;
        const uint32_t records = iccBE32(tag.data() + 8), recordSize = iccBE32(tag.data() + 12);
        if (recordSize < 12)
            return false;
        for (uint32_t i = 0; i < records; ++i) {
            // Records start at byte 16 and step by the size the tag states, so with 12-byte
            // records the third begins at 40. The 64-bit product keeps a huge record count from
            // wrapping back into the tag.
            const uint64_t at = 16 + uint64_t(i) * recordSize;
            if (at + 12 > n)
                break;
            const uint32_t length = iccBE32(tag.data() + at + 4),
                           offset = iccBE32(tag.data() + at + 8);
            // Adding offset and length in 32 bits could wrap, so the length is held against what
            // remains; testing offset first keeps that subtraction from going below zero.
            if (offset > n || length > n - offset)
                continue;
            const uint32_t units = std::min<uint32_t>(length / 2, 255);
            std::u16string text;
            for (uint32_t k = 0; k < units; ++k)
                text += char16_t(tag[offset + 2 * k] << 8 | tag[offset + 2 * k + 1]);
            std::string ansi;
            // A record the code page cannot hold is passed over, and a later one may still supply
            // the text.
            if (!toAnsi(utf16ToWide(text), ansi))
                continue;
            // One character can take more than one ANSI byte, so 255 units may exceed the buffer.
            // 256 bytes and the terminator fill the 257 exactly.
            ansi.resize(std::min<size_t>(ansi.size(), 256));
            memcpy(desc, ansi.c_str(), ansi.size() + 1);
            return true;
        }
        return false;
    }
    if (memcmp(tag.data(), "desc", 4) == 0) {
        size_t len = 0;
        // Ends at a zero byte, at the tag's end or after 256 bytes, whichever comes first, so an
        // unterminated text is not read past the tag.
        while (12 + len < n && len < 256 && tag[12 + len])
            ++len;
        memcpy(desc, tag.data() + 12, len);
        desc[len] = 0;
        return true;
    }
    return false;
}

std::string utf8Path(const char* path) {
    std::string p = path;
    return isPlainAscii(std::string_view(p)) ? p : ansiToUtf8(p);
}

} // namespace

bool readICCProfileDesc(const char* path, const uint8_t* bytes, uint32_t size, char* desc,
                        double* whitePoint) {
    Reader reader;
    if (desc)
        desc[0] = 0;
    if (whitePoint) {
        whitePoint[0] = 0.9642;
        whitePoint[1] = 1.0;
        whitePoint[2] = 0.8249;
    }
    // A path wins: when both are given, bytes is not looked at.
    bool ok = path ? reader.r->openFile(utf8Path(path).c_str(), -1, 3, 0) == kCmmOk
                   : reader.r->openMemory(CmmProfileBytes{bytes, size}, -1, 3, 0) == kCmmOk;
    std::vector<uint8_t> tag;
    if (ok && desc)
        ok = readTag(*reader.r, 0x64657363 /* desc */, tag) && descriptionOf(tag, desc);
    // A description that was wanted but not read skips this step too, and the white point stays at
    // D50.
    if (ok && whitePoint) {
        // Eight bytes of type header precede three signed 16.16 fixed-point numbers, 20 bytes in
        // all. A stored 0x0000F6D6 is 63190, and 63190 / 65536 gives 0.9642.
        ok = readTag(*reader.r, 0x77747074 /* wtpt */, tag) && tag.size() >= 20;
        if (ok)
            for (int k = 0; k < 3; ++k)
                whitePoint[k] = int32_t(iccBE32(tag.data() + 8 + 4 * k)) / 65536.0;
    }
    return ok;
}

bool readProfileColorantNames(const char* path, int expected, std::vector<std::string>& names) {
    Reader reader;
    if (reader.r->openFile(utf8Path(path).c_str(), -1, 3, 0) != kCmmOk)
        return false;
    int32_t count = 32;
    // The buffer must hold as many entries as count announces to the reader; change both together.
    std::vector<uint8_t> entries(32 * CmmProfileReader::kColorantEntrySize);
    if (reader.r->readColorantTable(0x80000, &count, entries.data()) != kCmmOk || count != expected)
        return false;
    names.clear();
    for (int i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(entries.data() +
                                                         i * CmmProfileReader::kColorantEntrySize);
        // strnlen stops at 32 bytes, so a name that fills its field without a terminator does not
        // run into the next data.
        names.emplace_back(name, strnlen(name, 32));
    }
    return true;
}

// True means the names are known. False leaves placeholder names, one for each of *count, or an
// empty list when the count stayed 0.
bool CMM_Hdl::getProfileColorants(const char* path, int* count, std::vector<std::string>& names) {
    *count = 0;
    names.clear();
    uint8_t header[128];
    FILE* f = path ? fopen(path, "rb") : nullptr;
    size_t got = f ? fread(header, 1, sizeof header, f) : 0;
    if (f)
        fclose(f);
    bool found = false;
    if (!f || got < sizeof header) {
        // Reports 53 when there is no path or the file does not open, and 58 when it opens but
        // holds fewer than 128 bytes.
        report(f ? 58 : 53, path);
    } else if (!errorPending()) {
        const uint32_t space = iccBE32(header + 16);
        const char c0 = char(header[16]);
        // The count is a single hexadecimal digit from 2 to F: '6CLR' gives 6, 'ACLR' gives 10 and
        // 'MCHC' gives 12. Other characters give -1.
        auto hexDigit = [](char c) {
            return c >= '2' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        // Stays -1 for spaces that carry no digit. Of those, only CMY and gray are named below;
        // others, such as RGB, leave the count at 0.
        int n = -1;
        if (memcmp(header + 17, "CLR", 3) == 0)
            n = hexDigit(c0);
        else if (memcmp(header + 16, "MCH", 3) == 0)
            n = hexDigit(char(header[19]));
        if (n >= 2) {
            *count = n;
            found = readProfileColorantNames(path, n, names);
            // Two kinds of six-colour profile are recognised by words in their description when
            // the table is absent or does not hold six entries.
            if (!found && n == 6) {
                char desc[257];
                if (readICCProfileDesc(path, nullptr, 0, desc, nullptr)) {
                    if (strstr(desc, "Hexachrome")) {
                        names = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
                        found = true;
                    } else if (strstr(desc, "6CLR Profile for EPSON")) {
                        names = {"NSpaceProcessColor_LightCyan",
                                 "Cyan",
                                 "NSpaceProcessColor_LightMagenta",
                                 "Magenta",
                                 "Yellow",
                                 "Black"};
                        found = true;
                    }
                }
            }
        } else if (space == 0x434D5920) { // 'CMY '
            *count = 3;
            names = {"Cyan", "Magenta", "Yellow"};
            found = true;
        } else if (space == 0x47524159) { // 'GRAY'
            *count = 1;
            names = {"Gray"};
            found = true;
        }
    }
    if (found)
        return true;
    names.clear();
    for (int i = 1; i <= *count; ++i)
        names.push_back("Unknown" + std::to_string(*count <= 3 ? i : i - 4));
    return false;
}

namespace {

// Makes a signature printable for messages, high byte first: 0x77747074 gives 'wtpt', and a byte
// outside printable ASCII becomes '?'.
std::string tagName(uint32_t sig) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((sig >> shift) & 0xFF);
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "'" + name + "'";
}

// What is wrong with the structure of the bytes; empty when their sizes agree.
std::string profileStructureFault(const std::vector<uint8_t>& bytes) {
    // The fields are 32 bits wide; 64-bit variables keep the sums and the product below from
    // wrapping past the checks.
    const uint64_t have = bytes.size();
    if (have < 132)
        return "the file holds " + std::to_string(have) +
               " bytes, less than a profile's header "
               "and tag count";
    const uint64_t size = iccBE32(bytes.data());
    if (std::memcmp(bytes.data() + 36, "acsp", 4) != 0)
        return "no ICC profile (no \"acsp\" signature)";
    // A file longer than its header says is accepted, and from here on only the first size bytes
    // count.
    if (size > have)
        return "cut short: its header gives " + std::to_string(size) + " bytes, the file holds " +
               std::to_string(have);
    if (size < 132)
        return "its header gives " + std::to_string(size) + " bytes, less than a header";
    const uint64_t tags = iccBE32(bytes.data() + 128);
    if (132 + tags * 12 > size)
        return "its tag table of " + std::to_string(tags) + " tags runs past its end (" +
               std::to_string(size) + " bytes)";
    for (uint64_t i = 0; i < tags; ++i) {
        const uint8_t* entry = bytes.data() + 132 + i * 12;
        const uint64_t offset = iccBE32(entry + 4), length = iccBE32(entry + 8);
        // A tag may not overlap the table either: with one tag in the table, the lowest offset
        // allowed is 132 + 12 = 144.
        if (offset + length > size || offset < 132 + tags * 12)
            return "tag " + tagName(iccBE32(entry)) + " lies outside the profile (offset " +
                   std::to_string(offset) + ", " + std::to_string(length) + " bytes of " +
                   std::to_string(size) + ")";
    }
    return {};
}

} // namespace

bool checkProfileFile(const std::string& path, std::string* fault) {
    auto refuse = [&](std::string why) {
        if (fault)
            *fault = std::move(why);
        return false;
    };
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        // A read error ends the loop just as the end of the file does, so ferror has to tell them
        // apart before the file is closed.
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed)
            return refuse("the file does not read");
    } else {
        return refuse("there is no such file, or it does not open");
    }
    if (std::string why = profileStructureFault(bytes); !why.empty())
        return refuse(why);
    CmmTransform* transform = nullptr;
    // The length handed over is the header's, which the structure check has shown to be no more
    // than the bytes held; trailing bytes are left out.
    const CmmProfileBytes profile{bytes.data(), iccBE32(bytes.data())};
    const int32_t result =
        cmmOpenProfileData(profile, 1, 0x01000000, profile.size, &transform, nullptr);
    // Released before the result is judged, so a transform that comes with a failing result is not
    // leaked. Afterwards the pointer is only tested for null.
    if (transform)
        transform->release();
    if (result != kCmmOk || !transform)
        return refuse("the colour module builds no transform from it (result " +
                      std::to_string(result) + ")");
    return true;
}
