// The page the run targets draw their input on: an input that begins with "%PDF" is the whole
// file; any other input is the content of a 200 x 200 page whose resources give every kind the
// engines treat apart (device, ICC, Lab, Indexed, Separation and DeviceN colours with the inks
// the shipped sets and tables name, overprint and transparency states, a form, images in three
// spaces and a mask, a tiling and a shading pattern, a shading, a standard font), so that any
// operator a mutation writes finds a resource to work on.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/small_pdf.h"

namespace fuzzruns {

inline std::string streamObject(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The page of objects 1-3 with its content as object 4; the objects after it hold the
// resources.
inline std::string runPage(const std::string& content) {
    static const std::string icc = [] {
        std::ifstream in("/usr/share/color/icc/ghostscript/default_rgb.icc", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.9 0.8 0] "
                             "/N 1 >>";
    const std::string varnish = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                                "/C1 [0.1 0 0.5 0] /N 1 >>";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /TrimBox [10 10 190 190] "
        "/Contents 4 0 R /Resources << "
        "/ColorSpace << /Rgb [/ICCBased 5 0 R] /Lab [/Lab << /WhitePoint [0.9642 1 0.8249] "
        "/Range [-100 100 -100 100] >>] /Idx [/Indexed /DeviceRGB 1 <ff000000ff00>] "
        "/Sp [/Separation /PANTONE#20185#20C /DeviceCMYK " + tint + "] "
        "/Vn [/Separation /Varnish /DeviceCMYK " + varnish + "] "
        "/Dn [/DeviceN [/Cyan /Orange] /DeviceCMYK 12 0 R] /Pt [/Pattern /DeviceCMYK] >> "
        "/ExtGState << /Op << /OP true /op true /OPM 1 >> /Tr << /ca 0.5 /CA 0.5 /BM /Multiply "
        ">> >> "
        "/XObject << /Fm 6 0 R /ImR 7 0 R /ImK 8 0 R /ImM 9 0 R >> "
        "/Pattern << /Ti 10 0 R /Sh << /PatternType 2 /Shading 11 0 R >> >> "
        "/Shading << /Ax 11 0 R >> "
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        streamObject("", content),
        streamObject("/N 3", icc),
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << >>",
                     "0 0 1 0 k 0 0 50 50 re f 1 0 0 RG 2 w 5 5 m 45 45 l S"),
        streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8",
                     std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 12)),
        streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceCMYK "
                     "/BitsPerComponent 8",
                     std::string("\xff\x00\x00\x00\x00\x00\x00\xff", 8)),
        streamObject("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true "
                     "/BitsPerComponent 1",
                     std::string("\xa5", 1)),
        streamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                     "/XStep 10 /YStep 10 /Resources << >>",
                     "1 0 0 0 k 0 0 5 5 re f"),
        "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] /Extend [true true] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0 0] /C1 [0 0 1 0.2] /N 1 >> >>",
        streamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                     "{ dup 0.6 mul exch 0.9 mul 0 }"),
    };
    return fuzzfiles::pdfFile(objects);
}

inline std::string pageFromInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    return input.rfind("%PDF", 0) == 0 ? input : runPage(input);
}

} // namespace fuzzruns
