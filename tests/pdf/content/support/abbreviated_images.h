// Hand-made inline images in the short names only an inline image's own dictionary may use
// (device spaces, Indexed and its base, filters and keys), for the writers that turn inline
// images into image XObjects, with the filters' encoders; and the outside reading of what they
// wrote (pikepdf, mutool draw and numpy: tests/support/image_names.py).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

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

// Encoders of inline image data: each filter's bytes as its decoder reads them.
inline std::string hexEncoded(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

inline std::string ascii85Encoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i += 4) {
        const size_t n = std::min<size_t>(4, s.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(s[i + k]) : 0);
        if (n == 4 && v == 0) {
            out += 'z';
            continue;
        }
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        out.append(group, n + 1);
    }
    return out + "~>";
}

inline std::string runLengthEncoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i += 128) {
        const size_t n = std::min<size_t>(128, s.size() - i);
        out += static_cast<char>(n - 1);
        out += s.substr(i, n);
    }
    return out + static_cast<char>(128);
}

// Literal codes only, 9 bits each, with a clear code before the table would widen them.
inline std::string lzwEncoded(const std::string& s) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits = bits << 9 | static_cast<uint32_t>(code);
        count += 9;
        while (count >= 8) {
            out += static_cast<char>(bits >> (count - 8));
            count -= 8;
        }
    };
    put(256);
    int emitted = 0;
    for (unsigned char c : s) {
        if (emitted == 250) {
            put(256);
            emitted = 0;
        }
        put(c);
        ++emitted;
    }
    put(257);
    if (count > 0)
        out += static_cast<char>(bits << (8 - count));
    return out;
}

inline std::string flateEncoded(const std::string& s) {
    uLongf size = compressBound(static_cast<uLong>(s.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(s.data()),
             static_cast<uLong>(s.size()));
    out.resize(size);
    return out;
}

namespace abbreviated {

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
// mask with every short key, and each short filter name on an Indexed image.
// addAbbreviatedResources enters /CS0 and /CS1 into a ColorSpace dictionary.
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
        {"AHx", drawn(gray4 + " /F /AHx", hexEncoded(indices))},
        {"A85", drawn(gray4 + " /F /A85", ascii85Encoded(indices))},
        {"Fl with DP", drawn(gray4 + " /F /Fl /DP << /Columns 16 >>", flateEncoded(indices))},
        {"RL", drawn(gray4 + " /F /RL", runLengthEncoded(indices))},
        {"LZW", drawn(gray4 + " /F /LZW", lzwEncoded(indices))},
        {"A85 over Fl", drawn(gray4 + " /F [/A85 /Fl]", ascii85Encoded(flateEncoded(indices)))},
        // CCITT group 4: each row one vertical-mode code of an all-white row, then the
        // end-of-block codes.
        {"CCF with DP",
         drawn("/W 8 /H 8 /BPC 1 /CS [/I /G 1 <ff00>] /F /CCF /DP << /K -1 /Columns 8 /Rows 8 "
               "/BlackIs1 true >>",
               std::string("\xff\x00\x10\x01", 4))},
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
