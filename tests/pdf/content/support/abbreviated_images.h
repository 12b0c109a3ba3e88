// Hand-made inline images in the short names only an inline image's own dictionary may use
// (device spaces, Indexed and its base, filters and keys), for the writers that turn inline
// images into image XObjects; and the outside reading of what they wrote (pikepdf, mutool draw
// and numpy: tests/support/image_names.py).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/content/support/content_page.h"
#include "support/test_support.h"

namespace contenttest {

struct AbbreviatedImage {
    const char* name;
    std::string content; // one image, drawn in a 100 x 100 square
    // The same image with its base in place, where a reader draws no inline image whose
    // Indexed array names its base in the resources (MuPDF: "unknown colorspace"); else empty.
    std::string reference;
};

namespace abbreviated {

inline std::string hex(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

inline std::string ascii85(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const size_t n = std::min<size_t>(4, bytes.size() - i);
        unsigned long v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v * 256 + (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
        char group[5];
        for (int k = 4; k >= 0; --k, v /= 85)
            group[k] = static_cast<char>('!' + v % 85);
        out.append(group, n + 1);
    }
    return out + "~>";
}

// A zlib stream of stored blocks (no compression), with its Adler-32.
inline std::string stored(const std::string& bytes) {
    std::string out("\x78\x01", 2);
    unsigned long a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t i = 0; i == 0 || i < bytes.size(); i += 65535) {
        const size_t n = std::min<size_t>(65535, bytes.size() - i);
        out += static_cast<char>(i + n >= bytes.size() ? 1 : 0);
        out += {static_cast<char>(n & 255), static_cast<char>(n >> 8), static_cast<char>(~n & 255),
                static_cast<char>((~n >> 8) & 255)};
        out += bytes.substr(i, n);
    }
    const unsigned long sum = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8)
        out += static_cast<char>((sum >> s) & 255);
    return out;
}

inline std::string runLength(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 128) {
        const size_t n = std::min<size_t>(128, bytes.size() - i);
        out += static_cast<char>(n - 1);
        out += bytes.substr(i, n);
    }
    return out + static_cast<char>(128);
}

// Nine-bit codes, each byte a literal between a clear and the end code; fewer than 250 bytes
// keep the table below the width's change.
inline std::string lzw(const std::string& bytes) {
    std::vector<int> codes{256};
    for (unsigned char c : bytes)
        codes.push_back(c);
    codes.push_back(257);
    std::string out;
    unsigned long acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc = (acc << 9) | static_cast<unsigned long>(code);
        bits += 9;
        while (bits >= 8) {
            out += static_cast<char>((acc >> (bits - 8)) & 255);
            bits -= 8;
        }
    }
    if (bits > 0)
        out += static_cast<char>((acc << (8 - bits)) & 255);
    return out;
}

inline std::string drawn(const std::string& dict, const std::string& data) {
    return "q 100 0 0 100 50 50 cm BI " + dict + " ID " + data + " EI Q ";
}

inline std::string samples(size_t n, int modulo) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(modulo > 0 ? i % modulo : (i * 37) % 251);
    return s;
}

} // namespace abbreviated

// The table: device spaces large enough to leave the content, Indexed spaces over each short
// base and over a base the resources name (/CS1), a space the resources name (/CS0), an image
// mask with every short key, and each short filter name on an Indexed image. addResources
// enters /CS0 and /CS1 into a ColorSpace dictionary.
inline std::vector<AbbreviatedImage> abbreviatedImages() {
    using namespace abbreviated;
    const std::string indices = samples(64, 4);
    const std::string gray4 = "/W 16 /H 4 /BPC 8 /CS [/I /G 3 <0055aaff>]";
    const std::string inPlace = drawn("/W 16 /H 4 /BPC 8 /CS [/I [/CalRGB << /WhitePoint [0.9505 "
                                      "1 1.089] >>] 3 <ff000000ff000000ffffffff>]",
                                      indices);
    return {
        {"G", drawn("/W 2049 /H 1 /BPC 8 /CS /G", samples(2049, 0))},
        {"RGB", drawn("/W 700 /H 1 /BPC 8 /CS /RGB", samples(2100, 0))},
        {"CMYK", drawn("/W 520 /H 1 /BPC 8 /CS /CMYK", samples(2080, 0))},
        {"Indexed over G", drawn(gray4, indices)},
        {"Indexed over RGB",
         drawn("/W 16 /H 4 /BPC 8 /CS [/I /RGB 3 <ff000000ff000000ffffffff>]", indices)},
        {"Indexed over CMYK",
         drawn("/W 16 /H 4 /BPC 8 /CS [/I /CMYK 3 <00000000ff0000000000ff0000000080>]", indices)},
        {"full Indexed over a named base",
         drawn("/W 16 /H 4 /BPC 8 /CS [/Indexed /CS1 3 <ff000000ff000000ffffffff>]", indices),
         inPlace},
        {"Indexed over a named base",
         drawn("/W 16 /H 4 /BPC 8 /CS [/I /CS1 3 <ff000000ff000000ffffffff>]", indices), inPlace},
        {"a named space", drawn("/W 8 /H 2 /BPC 8 /CS /CS0", samples(16, 0))},
        {"an image mask with every short key",
         drawn("/W 200 /H 100 /BPC 1 /IM true /D [1 0] /I true", samples(2500, 0))},
        {"AHx", drawn(gray4 + " /F /AHx", hex(indices) + ">")},
        {"A85", drawn(gray4 + " /F /A85", ascii85(indices))},
        {"Fl with DP", drawn(gray4 + " /F /Fl /DP << /Columns 16 >>", stored(indices))},
        {"RL", drawn(gray4 + " /F /RL", runLength(indices))},
        {"LZW", drawn(gray4 + " /F /LZW", lzw(indices))},
        {"AHx over Fl", drawn(gray4 + " /F [/AHx /Fl]", hex(stored(indices)) + ">")},
    };
}

inline void addAbbreviatedResources(CosDoc doc, CosObj colorSpaces) {
    CosDictPutKeyString(colorSpaces, "CS0", separationSpace(doc, "Spot1", {0, 1, 0, 0}));
    CosObj cal = CosNewArray(doc, false, 2);
    CosArrayInsert(cal, 0, costest::name(doc, "CalRGB"));
    CosObj params = CosNewDict(doc, false, 1);
    CosObj white = CosNewArray(doc, false, 3);
    const double point[] = {0.9505, 1, 1.089};
    for (int i = 0; i < 3; ++i)
        CosArrayInsert(white, i, CosNewFixed(doc, false, static_cast<ASFixed>(point[i] * 65536)));
    CosDictPutKeyString(params, "WhitePoint", white);
    CosArrayInsert(cal, 1, params);
    CosDictPutKeyString(colorSpaces, "CS1", cal);
}

// "images N abbreviated [...] difference D" of tests/support/image_names.py: the image
// XObjects of after, the short names and resource names they hold, and the largest difference
// of after's render from before's (-1 without before).
inline std::string imageNames(const std::filesystem::path& after,
                              const std::filesystem::path& before = {}) {
    std::vector<std::string> argv{fptest::python3(),
                                  (fptest::sourceDir() / "tests/support/image_names.py").string(),
                                  after.string()};
    if (!before.empty())
        argv.push_back(before.string());
    const auto r = fptest::runProgram(argv);
    return r.exitCode == 0 ? r.out.substr(0, r.out.find('\n')) : "failed: " + r.out;
}

} // namespace contenttest
