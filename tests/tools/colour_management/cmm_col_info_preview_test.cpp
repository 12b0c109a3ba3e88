// The object preview of CMMColInfo: its rules as a table of single colours; and for every case,
// the preview equals what the conversion writes for the same object (a path, a text, a colour in
// a transparency group, an image XObject, an inline image, a shading) alone on a page, the
// converted page read back by mutool trace (its colour space and overprint; a path's or text's
// components) and pikepdf (an image's first sample, a shading's colour at its start).
#include "tools/colour_management/cmm_col_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "trapping/layer_color.h"

namespace fs = std::filesystem;

namespace {

// The RGB source profile of the CMYK target, for graphics and images alike. It and the CMYK
// profile below are read from absolute system paths, so the machine running the tests must have
// both installed.
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// One document with everything a preview needs, all sharing one temporary directory and one
// message sink. Members are built in the order declared: the tool takes the document, the
// directory and info, and colInfo takes the tool. Reordering them would hand a constructor
// something not yet built; destruction runs the other way, so colInfo goes before the tool and the
// tool before the document.
struct PreviewDoc {
    PreviewDoc()
        : doc(1), tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()),
          colInfo(&tool, dir.path().c_str(), &info) {}
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    CMMColInfo colInfo;
};

// How a case's parameter set differs from the CMYK set (sRGB graphics and images, the
// Ghostscript CMYK profile as output), or from an empty one.
enum Base { kCMYKTarget, kNoTarget, kGrayTarget };

// What a preview must return. In the tables below level is 0 for a colour left alone, 1 for one
// changed by a rule and 2 for one converted through the profiles.
struct Result {
    PDFCSpace::Kind kind;
    // Leaving this empty suits colours whose numbers depend on a profile. They are still checked,
    // because the preview's components are afterwards compared with those read from the converted
    // page.
    std::vector<double> values; // empty: not checked
    bool overprint;
    int level; // -1: not checked
};

// GetComponents fills a buffer sized for the largest colour; the result is cut to the colour's own
// count, so its size can be compared with what the page yields.
std::vector<double> componentsOf(LayerColor& c) {
    double v[LayerColor::kMaxComponents] = {};
    c.GetComponents(v);
    return std::vector<double>(v, v + c.count());
}

// The colour's space as a dictionary names it (a device name or the space's array).
CosObj spaceEntry(CosDoc cos, LayerColor& colour) {
    // Device spaces are written by name. A Separation, DeviceN or Lab space is reused as its own
    // object, which the table's cases create in the same document that is painted here.
    switch (colour.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return costest::name(cos, "DeviceCMYK");
    case PDFCSpace::kDeviceRGB:
        return costest::name(cos, "DeviceRGB");
    case PDFCSpace::kDeviceGray:
        return costest::name(cos, "DeviceGray");
    default:
        return colour.space().object();
    }
}

// The start of page 0's content: a saved state, overprinting both sides when asked.
std::string openPainting(PreviewDoc& d, bool overprint) {
    // The state saved by q is closed by the Q that both painting functions append at the end of
    // the content.
    if (!overprint)
        return "q\n";
    CosDoc cos = d.doc.cos();
    CosObj gs = costest::dict(cos);
    CosDictPutKeyString(gs, "Type", costest::name(cos, "ExtGState"));
    // Lower-case op governs fills and other nonstroking painting, upper-case OP governs strokes.
    // Setting both lets one graphics state serve every kind of object. OPM is left out, so the
    // overprint mode stays at its default of 0.
    CosDictPutKeyString(gs, "op", CosNewBoolean(cos, false, true));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(cos, false, true));
    CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "ExtGState"), "OP1", gs);
    return "q\n/OP1 gs\n";
}

// Page 0 paints the colour alone as an image XObject (16-bit samples of the colour, 4 x 4
// pixels), an inline image (8-bit samples) or an axial shading of the one colour painted by sh.
void paintObjectAlone(PreviewDoc& d, LayerColor& colour, int kind, CountAs as, bool overprint) {
    // The kind and the way the object counts together choose the branch: kImage counted as
    // Graphics is an inline image, kImage counted as Images is an image XObject, and anything else
    // is painted as a shading.
    CosDoc cos = d.doc.cos();
    std::string content = openPainting(d, overprint);
    double v[LayerColor::kMaxComponents] = {};
    colour.GetComponents(v);
    // Inline images take 8-bit samples, so the colour on the page is already rounded before
    // conversion. A gray of 0.3 becomes 77, which is 0.302, and the table's expectation for the
    // gray inline image is written from that sample.
    if (kind == CMMColInfo::kImage && as == CountAs::Graphics) {
        std::string samples;
        // Sixteen equal pixels fill the 4 x 4 image, so reading back the first sample is enough.
        // Whole bytes per component mean that rows need no padding.
        for (int p = 0; p < 16; ++p)
            for (int i = 0; i < colour.count(); ++i)
                samples += static_cast<char>(std::lround(std::clamp(v[i], 0.0, 1.0) * 255));
        // Device spaces use the short names allowed in an inline image. An array space such as
        // Separation is instead put in the page's ColorSpace resources and named from there.
        std::string space;
        switch (colour.kind()) {
        case PDFCSpace::kDeviceCMYK:
            space = "/CMYK";
            break;
        case PDFCSpace::kDeviceRGB:
            space = "/RGB";
            break;
        case PDFCSpace::kDeviceGray:
            space = "/G";
            break;
        default:
            CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "ColorSpace"), "CS0",
                                colour.space().object());
            space = "/CS0";
            break;
        }
        // The samples may contain zero bytes; joining std::string values keeps them, where a C
        // string would end early. The single space after ID is the separator the syntax requires
        // and is not part of the data. The matrix scales the unit square to 50 x 50 at (10, 10).
        content +=
            "50 0 0 50 10 10 cm BI /W 4 /H 4 /BPC 8 /CS " + space + " ID " + samples + "\nEI\n";
    } else if (kind == CMMColInfo::kImage) {
        std::string samples;
        for (int p = 0; p < 16; ++p)
            for (int i = 0; i < colour.count(); ++i) {
                // Sixteen-bit samples are stored high byte first. A component of 0.5 gives
                // 32767.5, rounded to 32768, and is written as the bytes 0x80 and 0x00.
                const int x = static_cast<int>(std::lround(std::clamp(v[i], 0.0, 1.0) * 65535));
                samples += static_cast<char>(x >> 8);
                samples += static_cast<char>(x & 255);
            }
        CosObj attrs = costest::dict(cos);
        CosDictPutKeyString(attrs, "Type", costest::name(cos, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", costest::name(cos, "Image"));
        CosDictPutKeyString(attrs, "Width", costest::integer(cos, 4));
        CosDictPutKeyString(attrs, "Height", costest::integer(cos, 4));
        CosDictPutKeyString(attrs, "BitsPerComponent", costest::integer(cos, 16));
        CosDictPutKeyString(attrs, "ColorSpace", spaceEntry(cos, colour));
        // An image XObject carries its own rendering intent, which takes precedence over that of
        // the graphics state. Without this entry, a colour made with Perceptual would be painted
        // with the page's default intent instead.
        CosDictPutKeyString(attrs, "Intent", CosNewName(cos, false, colour.renderingIntent()));
        CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "XObject"), "Im0",
                            costest::stream(cos, samples, attrs));
        content += "50 0 0 50 10 10 cm /Im0 Do\n";
    } else {
        std::vector<double> c(v, v + colour.count());
        // An exponential function runs from C0 at 0 to C1 at 1. Both ends get the same components,
        // so the shading has one colour along its whole length and its start speaks for all of it.
        CosObj f = costest::dict(cos);
        CosDictPutKeyString(f, "FunctionType", costest::integer(cos, 2));
        CosDictPutKeyString(f, "Domain", costest::numbers(cos, {0, 1}));
        CosDictPutKeyString(f, "N", costest::integer(cos, 1));
        CosObj c0 = CosNewArray(cos, false, colour.count());
        CosObj c1 = CosNewArray(cos, false, colour.count());
        for (int i = 0; i < colour.count(); ++i) {
            CosArrayPut(c0, i, CosNewDouble(cos, false, v[i]));
            CosArrayPut(c1, i, CosNewDouble(cos, false, v[i]));
        }
        CosDictPutKeyString(f, "C0", c0);
        CosDictPutKeyString(f, "C1", c1);
        CosObj shading = costest::dict(cos);
        CosDictPutKeyString(shading, "ShadingType", costest::integer(cos, 2));
        CosDictPutKeyString(shading, "ColorSpace", spaceEntry(cos, colour));
        // The axis runs from x = 10 to x = 60, exactly the width of the clip rectangle set below,
        // so the square is covered without extending the shading.
        CosDictPutKeyString(shading, "Coords", costest::numbers(cos, {10, 0, 60, 0}));
        CosDictPutKeyString(shading, "Function", f);
        CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "Shading"), "Sh0", shading);
        // sh has no outline of its own and paints the current clip, so the square is made the clip
        // first; n then ends the path without painting it.
        content += "10 10 50 50 re W n /Sh0 sh\n";
    }
    // Q closes the state opened by openPainting, in all three branches.
    doctest::setContents(d.doc, 0, content + "Q\n");
}

// The first sample of the converted page's inline image or image XObject (through Decode, an
// Indexed image's entry of the lookup), else its shading's colour at its start, as pikepdf reads
// them.
const char* const kObjectColourScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
res = page.Resources
DEVICE = {'/DeviceCMYK': 4, '/DeviceRGB': 3, '/DeviceGray': 1}
ABBREV = {'/G': '/DeviceGray', '/RGB': '/DeviceRGB', '/CMYK': '/DeviceCMYK', '/I': '/Indexed'}
def named(space):
    if isinstance(space, pikepdf.Name):
        key = ABBREV.get(str(space), str(space))
        if key in DEVICE:
            return pikepdf.Name(key)
        return res.ColorSpace[key]
    return space
def count(space):
    if isinstance(space, pikepdf.Name):
        return DEVICE[str(space)]
    kind = ABBREV.get(str(space[0]), str(space[0]))
    if kind == '/Separation' or kind == '/Indexed':
        return 1
    if kind == '/DeviceN':
        return len(space[1])
    return 3
def sample(space, bits, decode, data):
    space = named(space)
    n = count(space)
    if bits == 16:
        raw = [(data[2 * i] << 8 | data[2 * i + 1]) / 65535 for i in range(n)]
    elif bits == 8:
        raw = [data[i] / 255 for i in range(n)]
    else:
        raw = [((data[0] >> (8 - bits * (i + 1))) & ((1 << bits) - 1)) / ((1 << bits) - 1)
               for i in range(n)]
    if not isinstance(space, pikepdf.Name) and ABBREV.get(str(space[0]), str(space[0])) == '/Indexed':
        index = round(raw[0] * ((1 << bits) - 1))
        base = named(space[1])
        m = count(base)
        look = space[3]
        look = look.read_bytes() if isinstance(look, pikepdf.Stream) else bytes(look)
        return [look[index * m + i] / 255 for i in range(m)]
    dec = [float(x) for x in decode] if decode is not None else [0, 1] * n
    return [dec[2 * i] + (dec[2 * i + 1] - dec[2 * i]) * raw[i] for i in range(n)]
def start(f):
    t = int(f.FunctionType)
    if t == 2:
        return [float(x) for x in f.get('/C0', [0])]
    if t == 3:
        return start(f.Functions[0])
    if t == 0:
        bps = int(f.BitsPerSample)
        rng = [float(x) for x in f.Range]
        dec = [float(x) for x in f.get('/Decode', rng)]
        data = f.read_bytes()
        step = bps // 8
        vals = []
        for i in range(len(rng) // 2):
            raw = int.from_bytes(data[step * i:step * (i + 1)], 'big')
            vals.append(dec[2 * i] + (dec[2 * i + 1] - dec[2 * i]) * raw / ((1 << bps) - 1))
        return vals
    raise SystemExit('function type %d' % t)
def first(dictionary):
    return dictionary[list(dictionary.keys())[0]]
found = None
for operands, op in pikepdf.parse_content_stream(page):
    if str(op) == 'INLINE IMAGE':
        ii = operands[0]
        d = ii.obj
        space = d.get('/CS', d.get('/ColorSpace'))
        bits = int(d.get('/BPC', d.get('/BitsPerComponent', 8)))
        found = sample(space, bits, d.get('/D', d.get('/Decode')), ii.read_bytes())
        break
if found is None and '/XObject' in res:
    im = first(res.XObject)
    found = sample(im.ColorSpace, int(im.BitsPerComponent), im.get('/Decode'), im.read_bytes())
if found is None and '/Shading' in res:
    found = start(first(res.Shading).Function)
print(' '.join('%.6f' % x for x in found))
)";

// Page 0 of the document paints the colour alone: a filled square, a stroked line or a text,
// with the overprint given.
void paintAlone(PreviewDoc& d, LayerColor& colour, int kind, bool overprint) {
    // Unlike paintObjectAlone, this writes the colour as operators in the content stream, so
    // mutool trace can report the components directly.
    CosDoc cos = d.doc.cos();
    // Only a stroked path uses the stroking operators. Text is painted in the default fill mode,
    // so it takes the nonstroking ones, as filled paths and group content do.
    const bool stroke = kind == CMMColInfo::kStrokedPath;
    std::string content = openPainting(d, overprint);
    double v[LayerColor::kMaxComponents] = {};
    colour.GetComponents(v);
    // std::to_string writes six decimals, enough to keep tints such as 0.0015 and 0.0025 apart on
    // the page. Each number is followed by a space, so the operator can be appended directly.
    std::string values;
    for (int i = 0; i < colour.count(); ++i)
        values += std::to_string(v[i]) + " ";
    switch (colour.kind()) {
    case PDFCSpace::kDeviceCMYK:
        content += values + (stroke ? "K\n" : "k\n");
        break;
    case PDFCSpace::kDeviceRGB:
        content += values + (stroke ? "RG\n" : "rg\n");
        break;
    case PDFCSpace::kDeviceGray:
        content += values + (stroke ? "G\n" : "g\n");
        break;
    default:
        // A space that is not a device space has no operator of its own. It goes into the page
        // resources as CS0, is chosen by cs or CS, and its components are set by scn or SCN, which
        // also accept Separation and DeviceN.
        CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "ColorSpace"), "CS0",
                            colour.space().object());
        content +=
            std::string("/CS0 ") + (stroke ? "CS " : "cs ") + values + (stroke ? "SCN\n" : "scn\n");
        break;
    }
    if (kind == CMMColInfo::kText) {
        // Helvetica is one of the standard 14 fonts, so the dictionary needs no widths, descriptor
        // or embedded font program.
        CosObj font = costest::dict(cos);
        CosDictPutKeyString(font, "Type", costest::name(cos, "Font"));
        CosDictPutKeyString(font, "Subtype", costest::name(cos, "Type1"));
        CosDictPutKeyString(font, "BaseFont", costest::name(cos, "Helvetica"));
        CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "Font"), "F1", font);
        content += "BT /F1 24 Tf 10 10 Td (Ab) Tj ET\n";
    } else if (stroke) {
        // A line has no area to fill, so S with a width of 4 units gives the stroking colour
        // something to paint.
        content += "4 w 10 10 m 60 60 l S\n";
    } else if (kind == CMMColInfo::kBlend) {
        // The colour inside a transparency group the page draws.
        const std::size_t at = content.rfind(values);
        // The colour operator is moved from the page into the form. For RGB 0.2 0.4 0.6 the cut
        // falls before "0.200000", so the form gets the three numbers, rg and the square, while q
        // and any gs stay on the page in front of the Do.
        const std::string inside = content.substr(at) + "10 10 50 50 re f\n";
        CosObj attrs = costest::dict(cos);
        CosDictPutKeyString(attrs, "Type", costest::name(cos, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", costest::name(cos, "Form"));
        CosDictPutKeyString(attrs, "BBox", costest::numbers(cos, {0, 0, 100, 100}));
        CosObj group = costest::dict(cos);
        // The Group entry with subtype Transparency is what makes this form a transparency group;
        // without it the form would be drawn as ordinary page content.
        CosDictPutKeyString(group, "S", costest::name(cos, "Transparency"));
        CosDictPutKeyString(attrs, "Group", group);
        CosDictPutKeyString(doctest::pageCategory(d.doc, 0, "XObject"), "Fm0",
                            costest::stream(cos, inside, attrs));
        // What precedes the colour is kept, so a requested overprint is set on the page before the
        // form is drawn.
        content = content.substr(0, at) + "/Fm0 Do\n";
    } else {
        content += "10 10 50 50 re f\n";
    }
    doctest::setContents(d.doc, 0, content + "Q\n");
}

// The painting of the converted page as mutool trace reads it: its element's colour space,
// components and overprint; an empty space when the page paints nothing.
struct Painted {
    // Filled only when a painting element was matched. Callers test it for emptiness first, since
    // the other fields then hold just their defaults.
    std::string space;
    std::vector<double> values;
    bool overprint = false;
};

// The converted page's image or shading: mutool trace's colour space and overprint, pikepdf's
// colour.
Painted objectOnPage(const fs::path& file) {
    // The result is kept in a named variable because the match object refers into its text, which
    // must live as long as the groups are read.
    const auto trace = fptest::runProgram({"mutool", "trace", file.string()});
    std::smatch m;
    Painted p;
    // Each [^>]* stays within one element's tag, so the colour space and overprint come from the
    // same object. The search takes the first image or shading, the only one on these pages.
    if (!std::regex_search(trace.out, m,
                           std::regex("<(fill_image|fill_shade)[^>]*colorspace=\"([^\"]+)\""
                                      "[^>]*op=\"([01])\"")))
        return p;
    p.space = m[2].str();
    p.overprint = m[3].str() == "1";
    // The regular expression takes no components for an image or shading from the trace, so the
    // script reads them from the saved file. If it prints no row of numbers, values stays empty
    // and the component count check in expectThePageShowsThePreview fails.
    const auto read =
        fptest::runProgram({"/usr/bin/python3", "-c", kObjectColourScript, file.string()});
    const auto rows = fptest::numberRows(read.out);
    if (!rows.empty())
        p.values = rows[0];
    return p;
}

// The counterpart of objectOnPage for paths and text, where one trace element gives the space, the
// components and the overprint. Returns an empty Painted when no path or text is painted, which is
// the expected result for a colorant named None.
Painted paintedOnPage(const fs::path& file) {
    const auto trace = fptest::runProgram({"mutool", "trace", file.string()});
    std::smatch m;
    Painted p;
    if (!std::regex_search(trace.out, m,
                           std::regex("<(fill_path|stroke_path|fill_text|stroke_text)[^>]*"
                                      "colorspace=\"([^\"]+)\" color=\"([^\"]*)\"[^>]*"
                                      " op=\"([01])\"")))
        return p;
    // Group 1 is the element's name and is not used; group 2 is the space, group 3 the list of
    // components and group 4 the overprint.
    p.space = m[2].str();
    const auto rows = fptest::numberRows(m[3].str());
    if (!rows.empty())
        p.values = rows[0];
    p.overprint = m[4].str() == "1";
    return p;
}

// How mutool names the preview's space (its family).
std::string traceFamily(const LayerColor& c) {
    // The caller compares just the beginning of mutool's name with this one, so anything after the
    // family does not matter. Spaces outside these five give "other", so such a preview would fail
    // the comparison and not pass unnoticed.
    switch (c.kind()) {
    case PDFCSpace::kDeviceCMYK:
        return "DeviceCMYK";
    case PDFCSpace::kDeviceRGB:
        return "DeviceRGB";
    case PDFCSpace::kDeviceGray:
        return "DeviceGray";
    case PDFCSpace::kSeparation:
        return "Separation";
    case PDFCSpace::kDeviceN:
        return "DeviceN";
    default:
        return "other";
    }
}

// The object alone on page 0 converted with the set by the conversion engine, with the
// preview's run inks, and read back.
Painted convertedAlone(PreviewDoc& d, CmmPara& para, LayerColor& in, int kind, CountAs as,
                       bool overprintIn) {
    // The same test picks the painter and, at the end, the reader. The two must agree:
    // objectOnPage looks for images and shadings, paintedOnPage for paths and text.
    const bool object = kind == CMMColInfo::kImage || kind == CMMColInfo::kShading;
    if (object)
        paintObjectAlone(d, in, kind, as, overprintIn);
    else
        paintAlone(d, in, kind, overprintIn);
    // The run gets its own message sink, so its messages do not mix with those of the preview in
    // d.info and can be printed if the conversion fails.
    AnyInfo runInfo;
    {
        // The inner scope ends the page converter and its tool before the document is saved.
        PDFColMatch tool(d.doc.pd(), FilePath(d.dir.path().c_str()), &runInfo, nullptr, nullptr,
                         FilePath());
        CMMPage page(&tool, d.dir.path().c_str(), &runInfo, nullptr, nullptr);
        std::vector<uint8_t> flags(32, 0);
        int32_t images = 0;
        // Pages 0 to 0 are converted in the document itself, so a case must take its preview first
        // and cannot reuse the document afterwards. The inks come from the preview's object so
        // that both sides work with the same run inks. EXPECT is used because a fatal assertion
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(page.convertPages(&para, &images, 0, 0, d.colInfo.runInks(),
                                      CMMPage::InkDefinitions::Table, flags.data(),
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << doctest::messages(runInfo);
    }
    // mutool and pikepdf run as separate programs and can read only a file, so the converted
    // document is saved into the case's temporary directory.
    const fs::path file = d.dir / "converted.pdf";
    d.doc.save(file);
    return object ? objectOnPage(file) : paintedOnPage(file);
}

// The object alone converted by the engine paints what the preview shows.
void expectThePageShowsThePreview(PreviewDoc& d, CmmPara& para, LayerColor& in, int kind,
                                  CountAs as, bool overprintIn, LayerColor& preview,
                                  bool overprint) {
    // This converts the document, so it has to come after the preview was taken. It receives the
    // overprint the object had on entry, whereas the last parameter is the preview's result.
    const Painted p = convertedAlone(d, para, in, kind, as, overprintIn);
    // A negative first component is how a preview says that nothing is painted. Its kind is then
    // meaningless for the page, which must contain no painting element at all.
    if (preview.count() > 0 && preview.component(0) < 0) {
        EXPECT_EQ(p.space, "") << "the preview paints nothing";
        return;
    }
    // A fatal assertion leaves this helper and not the test that called it, so the table goes on
    // with its next case.
    ASSERT_NE(p.space, "") << "the page paints nothing";
    const std::string family = traceFamily(preview);
    EXPECT_EQ(p.space.substr(0, family.size()), family) << p.space;
    const auto v = componentsOf(preview);
    // The sizes must agree before the loop indexes both lists. Rounding to 8 bits moves a value by
    // at most 1/510, about 0.002, which the tolerance of 0.003 accepts; a whole step of 1/255,
    // about 0.0039, is rejected.
    ASSERT_EQ(v.size(), p.values.size()) << p.space;
    // An image's converted samples are 8-bit, as the preview's are.
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], p.values[i], 0.003) << i;
    EXPECT_EQ(overprint, p.overprint);
}

// A Separation (one name) or DeviceN over DeviceCMYK; the last colorant paints Gold's look.
CosObj spotSpace(CosDoc cos, std::vector<const char*> names) {
    // The four entries are the family, the colorant name or names, the alternate space and the
    // tint function. The array is made as an indirect object, so page resources, images and
    // shadings can refer to the one array.
    CosObj arr = CosNewArray(cos, true, 4);
    CosObj f;
    if (names.size() == 1) {
        CosArrayPut(arr, 0, costest::name(cos, "Separation"));
        CosArrayPut(arr, 1, costest::name(cos, names[0]));
        // Every single-name space gets this look, whatever it is called: tint 0 is no ink and tint
        // 1 is CMYK 0, 0.3, 0.9, 0.1. An expected value that differs from it therefore comes from
        // a rule about the name.
        f = costest::exponentialFunction(cos, {0, 0, 0, 0}, {0, 0.3, 0.9, 0.1});
    } else {
        CosArrayPut(arr, 0, costest::name(cos, "DeviceN"));
        // A DeviceN here has exactly two names; the list, the Domain below and the function
        // program are all written for two inputs.
        CosObj list = CosNewArray(cos, false, 2);
        CosArrayPut(list, 0, costest::name(cos, names[0]));
        CosArrayPut(list, 1, costest::name(cos, names[1]));
        CosArrayPut(arr, 1, list);
        CosObj attrs = costest::dict(cos);
        CosDictPutKeyString(attrs, "FunctionType", costest::integer(cos, 4));
        CosDictPutKeyString(attrs, "Domain", costest::numbers(cos, {0, 1, 0, 1}));
        CosDictPutKeyString(attrs, "Range", costest::numbers(cos, {0, 1, 0, 1, 0, 1, 0, 1}));
        // The program drops the first tint and scales the second. For 0.3 and 0.7, exch pop leaves
        // 0.7; the multiplications give 0.21, 0.63 and 0.07; then 0 is pushed and 4 1 roll moves
        // it to the front, giving CMYK 0, 0.21, 0.63, 0.07.
        f = costest::stream(
            cos, "{ exch pop dup 0.3 mul exch dup 0.9 mul exch 0.1 mul 0 4 1 roll }", attrs);
    }
    CosArrayPut(arr, 2, costest::name(cos, "DeviceCMYK"));
    CosArrayPut(arr, 3, f);
    return arr;
}

} // namespace

// Each case is checked twice: the preview against the table, then the converted page against the
// preview. An error shared by both sides shows in the first check, and a disagreement between them
// in the second.
TEST(CMMColInfoPreview, TheRulesAsATable) {
    costest::bindHost();
    // A case starts from a base set, adjusts it and builds one colour. The fields as and kind go
    // to the preview and the page painter alike, so both treat the same object; overprint is the
    // state before any rule is applied.
    struct Case {
        const char* what;
        Base base;
        std::function<void(CmmPara&)> set;
        // Returns a new colour that the loop takes ownership of. The document is passed in because
        // spaces such as Separation must be built as objects of that document.
        std::function<LayerColor*(PreviewDoc&)> colour;
        CountAs as;
        bool overprint;
        int kind;
        Result expect;
    };
    auto cmyk = [](double c, double m, double y, double k) {
        // The inner function captures by value because it outlives the call that makes it; the
        // components would otherwise be dangling references when the loop runs the case.
        return [=](PreviewDoc&) {
            return new LayerColor(c, m, y, k, ASAtomFromString("RelativeColorimetric"));
        };
    };
    auto rgb = [](double r, double g, double b) {
        return [=](PreviewDoc&) {
            return new LayerColor(r, g, b, ASAtomFromString("RelativeColorimetric"));
        };
    };
    auto spot = [](std::vector<const char*> names, std::vector<double> values) {
        return [=](PreviewDoc& d) {
            CosObj arr = spotSpace(d.doc.cos(), names);
            PDFCSpace space(ASAtomNull, arr);
            // ASFixed is a 16.16 number, so 0.7 becomes 45875.2, cut to 45875, which is 0.69998.
            // The error is far below the table's tolerance of 0.001. The buffer limits a case to
            // four components.
            ASFixed fixed[4] = {};
            for (size_t i = 0; i < values.size(); ++i)
                fixed[i] = static_cast<ASFixed>(values[i] * 65536.0);
            return new LayerColor(space, fixed, ASAtomNull,
                                  ASAtomFromString("RelativeColorimetric"), CosNewNull());
        };
    };
    auto none = [](CmmPara&) {};
    // A CMYK graphics profile of another press (the build's), so that CMYK converts to the
    // output's CMYK.
    auto cmykGraphics = [](CmmPara& p) {
        // This profile is taken from the build directory and not from the system, so the build has
        // to place its resources there before the test runs.
        const std::string press =
            (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
        p.setProfile(press.c_str(), nullptr, CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::None);
    };
    const Case cases[] = {
        {"black stroke of the black types overprints on the kept black",
         kCMYKTarget,
         [](CmmPara& p) {
             // With these settings a pure black stroke moves to a one-colorant Separation and
             // gains overprint it did not have on entry. The next case uses the same settings for
             // text, which stays DeviceCMYK 0 0 0 1 at level 0.
             p.blackType = 4;
             p.blackOvp = true;
             p.blackLimit = 10000;
         },
         cmyk(0, 0, 0, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kStrokedPath,
         {PDFCSpace::kSeparation, {1}, true, 1}},
        {"black text outside the black types keeps its overprint",
         kCMYKTarget,
         [](CmmPara& p) {
             p.blackType = 4;
             p.blackOvp = true;
             p.blackLimit = 10000;
         },
         cmyk(0, 0, 0, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kText,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 1}, false, 0}},
        {"near white CMYK loses its overprint",
         kCMYKTarget,
         [](CmmPara& p) { p.whiteKO = true; },
         cmyk(0.001, 0, 0, 0),
         CountAs::Graphics,
         true,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {}, false, -1}},
        {"neutral RGB becomes gray",
         kNoTarget,
         [](CmmPara& p) { p.toGrayRGB = true; },
         rgb(0.5, 0.5, 0.5),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceGray, {0.5}, false, 1}},
        {"neutral RGB in overprint is shown as black, not converted",
         kCMYKTarget,
         [](CmmPara& p) {
             // Gray 0.5 becomes Black 1 - 0.5 = 0.5. Level 1 confirms that the rule produced it
             // and not the output profile, although the CMYK target has one.
             p.toGrayRGB = true;
             p.ovpGray = true;
         },
         rgb(0.5, 0.5, 0.5),
         CountAs::Graphics,
         true,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 0.5}, true, 1}},
        {"CMY black becomes black, not converted",
         kCMYKTarget,
         [](CmmPara& p) { p.blackCMY = true; },
         cmyk(1, 1, 1, 0),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 1}, false, 1}},
        {"rich black is not converted",
         kCMYKTarget,
         cmykGraphics,
         cmyk(0.5, 0.5, 0.5, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0.5, 0.5, 0.5, 1}, false, 0}},
        {"rich black with kisKGra is converted",
         kCMYKTarget,
         [&](CmmPara& p) {
             // The graphics profile must be set again here, because each case starts from a fresh
             // set. Only kisKGra then differs from the case before, and it alone moves the same
             // colour from level 0 to level 2.
             cmykGraphics(p);
             p.kisKGra = 1;
         },
         cmyk(0.5, 0.5, 0.5, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"fat black becomes black",
         kCMYKTarget,
         [](CmmPara& p) { p.fatBlack = true; },
         cmyk(0.5, 0.5, 0.5, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 1}, false, 1}},
        {"RGB is converted",
         kCMYKTarget,
         none,
         rgb(0.2, 0.4, 0.6),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"a red RGB text is converted",
         kCMYKTarget,
         none,
         rgb(0.9, 0.1, 0.3),
         CountAs::Graphics,
         false,
         CMMColInfo::kText,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"Magenta at 0 in overprint stays a Separation",
         kNoTarget,
         none,
         spot({"Magenta"}, {0}),
         CountAs::Graphics,
         true,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kSeparation, {0}, true, -1}},
        {"Magenta at 0 without overprint is process",
         kNoTarget,
         none,
         spot({"Magenta"}, {0}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 0}, false, 1}},
        {"None and Gold shows Gold alone",
         kNoTarget,
         none,
         spot({"None", "Gold"}, {0.3, 0.7}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kSeparation, {0.7}, false, 1}},
        {"all-None paints nothing",
         kNoTarget,
         none,
         spot({"None"}, {1}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceGray, {}, false, 1}},
        {"the All separation maps to black",
         kCMYKTarget,
         [](CmmPara& p) { p.allMap = true; },
         spot({"All"}, {0.5}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0, 0, 0.5}, false, 1}},
        {"CMYK 100 % in all four becomes the All separation",
         kNoTarget,
         [](CmmPara& p) { p.allCreate = true; },
         cmyk(1, 1, 1, 1),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kSeparation, {1}, false, 1}},
        {"the minimum dot drops small components",
         kNoTarget,
         [](CmmPara& p) { p.forceZero = 500; },
         cmyk(0.03, 0.5, 0, 0),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {0, 0.5, 0, 0}, false, 1}},
        {"a gray image keeps its overprint under a low black limit",
         kNoTarget,
         [](CmmPara& p) {
             // Read this together with the last case of the table: there grayKO alone takes the
             // overprint from the same gray image, while here the black settings with a limit of
             // 100 leave it in place at level 0.
             p.grayKO = true;
             p.blackOvp = true;
             p.blackLimit = 100;
         },
         [](PreviewDoc&) { return new LayerColor(0.3, ASAtomFromString("Perceptual")); },
         CountAs::Images,
         true,
         CMMColInfo::kImage,
         {PDFCSpace::kDeviceGray, {0.3}, true, 0}},
        {"the All separation knocks out white with allDelete",
         kNoTarget,
         [](CmmPara& p) { p.allDelete = true; },
         spot({"All"}, {0.5}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceGray, {1}, false, 1}},
        {"neutral white Lab becomes white gray",
         kNoTarget,
         [](CmmPara& p) { p.toGrayRGB = true; },
         [](PreviewDoc& d) {
             // A Lab space is a two-entry array of the name and a parameter dictionary, in which
             // WhitePoint is the required entry. Range is left out and so has its default.
             CosObj lab = CosNewArray(d.doc.cos(), true, 2);
             CosArrayPut(lab, 0, costest::name(d.doc.cos(), "Lab"));
             CosObj params = costest::dict(d.doc.cos());
             CosDictPutKeyString(params, "WhitePoint",
                                 costest::numbers(d.doc.cos(), {0.9505, 1, 1.089}));
             CosArrayPut(lab, 1, params);
             PDFCSpace space(ASAtomNull, lab);
             // The components are 16.16 fixed numbers, so 100 << 16 is a lightness of 100. With a
             // and b at 0 this is white, which the rule turns into gray 1.
             const ASFixed v[3] = {100 << 16, 0, 0};
             return new LayerColor(space, v, ASAtomNull, ASAtomFromString("Perceptual"),
                                   CosNewNull());
         },
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceGray, {1}, false, 1}},
        {"black-only CMYK shows as gray for a gray target",
         kGrayTarget,
         none,
         cmyk(0, 0, 0, 0.6),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceGray, {0.4}, false, 1}},
        {"an RGB image is converted by the image profile",
         kCMYKTarget,
         none,
         rgb(0.2, 0.4, 0.6),
         CountAs::Images,
         false,
         CMMColInfo::kImage,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"process DeviceN of a path paints its plates",
         kNoTarget,
         none,
         spot({"Cyan", "Magenta"}, {0.4, 0.6}),
         CountAs::Graphics,
         false,
         CMMColInfo::kFilledPath,
         {PDFCSpace::kDeviceCMYK, {}, false, 1}},
        {"process DeviceN of a shading stays without partCMM",
         kNoTarget,
         none,
         spot({"Cyan", "Magenta"}, {0.4, 0.6}),
         CountAs::Graphics,
         false,
         CMMColInfo::kShading,
         {PDFCSpace::kDeviceN, {0.4, 0.6}, false, -1}},
        {"an RGB shading is converted",
         kCMYKTarget,
         none,
         rgb(0.2, 0.4, 0.6),
         CountAs::Graphics,
         false,
         CMMColInfo::kShading,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"a Gold image in overprint keeps its plate and its overprint",
         kNoTarget,
         none,
         spot({"Gold"}, {0.6}),
         CountAs::Images,
         true,
         CMMColInfo::kImage,
         {PDFCSpace::kSeparation, {0.6}, true, 0}},
        {"an RGB inline image is converted",
         kCMYKTarget,
         none,
         rgb(0.2, 0.4, 0.6),
         CountAs::Graphics,
         false,
         CMMColInfo::kImage,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"a gray inline image paints the Black plate",
         kCMYKTarget,
         [](CmmPara& p) { p.ovpGray = true; },
         [](PreviewDoc&) { return new LayerColor(0.3, ASAtomFromString("Perceptual")); },
         CountAs::Graphics,
         false,
         CMMColInfo::kImage,
         {PDFCSpace::kSeparation, {1 - 77 / 255.0}, false, 1}}, // the 8-bit sample of 0.3
        {"an RGB colour inside a transparency group is converted",
         kCMYKTarget,
         none,
         rgb(0.2, 0.4, 0.6),
         CountAs::Graphics,
         false,
         CMMColInfo::kBlend,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"process DeviceN of an image goes through the CMYK image profile",
         kCMYKTarget,
         [](CmmPara& p) {
             // The CMYK image profile is set so that the process DeviceN has a source to be
             // converted from: Cyan 0.4 and Magenta 0.6 come out as DeviceCMYK at level 2. The
             // graphics cases with the same colorants have no profiles and are not converted.
             const std::string press =
                 (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
             p.setProfile(press.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
             p.partCMM = true;
         },
         spot({"Cyan", "Magenta"}, {0.4, 0.6}),
         CountAs::Images,
         false,
         CMMColInfo::kImage,
         {PDFCSpace::kDeviceCMYK, {}, false, 2}},
        {"a gray image knocks out with grayKO",
         kNoTarget,
         [](CmmPara& p) { p.grayKO = true; },
         [](PreviewDoc&) { return new LayerColor(0.3, ASAtomFromString("Perceptual")); },
         CountAs::Images,
         true,
         CMMColInfo::kImage,
         {PDFCSpace::kDeviceGray, {0.3}, false, 1}},
    };
    // The document and the set are made anew for each case, since the page comparison converts the
    // document and the case's function changes the set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewDoc d;
        CmmPara para;
        if (c.base == kCMYKTarget) {
            // Graphics and images have separate profile slots. Both are filled, because the table
            // contains RGB paths and text as well as RGB images.
            para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
            para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
            para.setProfile(kCMYKProfile, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
            para.defaultIntent = 1;
        } else if (c.base == kGrayTarget) {
            // A gray output with no source profiles. The case using it expects K 0.6 to show as
            // gray 1 - 0.6 = 0.4, at level 1.
            const std::string gray =
                (fptest::binaryDir() / "resources/profiles/Gray_DotGain15.icc").string();
            para.setProfile(gray.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        }
        // Runs after the base profiles are in place, so a case can add to them or replace them,
        // and before the set is handed to colInfo.
        c.set(para);
        d.colInfo.setParameterSet(&para, nullptr, nullptr);
        ObjRef<LayerColor> in = ObjRef<LayerColor>::adopt(c.colour(d));
        // The preview reads this as the object's overprint and writes its result back. c.overprint
        // keeps the original value, which is needed again for painting the page.
        bool overprint = c.overprint;
        // No case expects -5, so a preview that did not set the level would fail wherever the
        // level is checked.
        int32_t level = -5;
        ObjRef<LayerColor> out = ObjRef<LayerColor>::adopt(
            d.colInfo.convertObjectColor(*in, c.as, &overprint, &level, nullptr, c.kind));
        ASSERT_TRUE(out);
        EXPECT_FALSE(d.info.hasErrors()) << doctest::messages(d.info);
        EXPECT_EQ(out->kind(), c.expect.kind);
        const auto v = componentsOf(*out);
        // Components are compared only when the counts agree, which keeps the indexing within both
        // lists. A differing count is reported as one failure by the branch below.
        if (!c.expect.values.empty() && v.size() == c.expect.values.size()) {
            for (size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i], c.expect.values[i], 1e-3) << i;
        } else if (!c.expect.values.empty()) {
            ADD_FAILURE() << v.size() << " components, " << c.expect.values.size() << " expected";
        }
        EXPECT_EQ(overprint, c.expect.overprint);
        if (c.expect.level >= 0)
            EXPECT_EQ(level, c.expect.level);
        // Has to be the last step, as it converts the case's document. It gets the object's
        // original overprint for painting and the preview's overprint for comparing.
        expectThePageShowsThePreview(d, para, *in, c.kind, c.as, c.overprint, *out, overprint);
    }
}

// The preview takes a component at or below 0.0033 for no ink and a gray or equal RGB at or
// above 0.9967 for white; the conversion 0.0019 and 0.9981. With white knocking out, a tint on
// each side of both pairs: an overprinting near-white fill loses its overprint where the rules
// read it as white, in the preview as the preview reads it and on the converted page (mutool
// trace) as the conversion does.
TEST(CMMColInfoPreview, WhiteIsReadAtThePreviewsTintsAndTheRunsOwn) {
    costest::bindHost();
    struct Case {
        const char* what;
        // For CMYK this is the amount of cyan, so small values are near white. For gray and RGB it
        // is lightness, so large values are near white; that is why the expected flags run in
        // opposite directions.
        double tint;
        PDFCSpace::Kind family;
        // Whether each side should read the tint as white and so drop the overprint. No case has
        // runWhite without previewWhite, because the preview's range of white contains the run's.
        bool previewWhite;
        bool runWhite;
    };
    // For example, gray 0.9975 is at least 0.9967, so the preview drops the overprint, but it is
    // below 0.9981, so the converted page keeps it. Cyan 0.0025 does the same between 0.0019 and
    // 0.0033.
    const Case cases[] = {
        {"cyan below both", 0.0015, PDFCSpace::kDeviceCMYK, true, true},
        {"cyan between 0.0019 and 0.0033", 0.0025, PDFCSpace::kDeviceCMYK, true, false},
        {"cyan above both", 0.0040, PDFCSpace::kDeviceCMYK, false, false},
        {"gray below both", 0.9960, PDFCSpace::kDeviceGray, false, false},
        {"gray between 0.9967 and 0.9981", 0.9975, PDFCSpace::kDeviceGray, true, false},
        {"gray above both", 0.9990, PDFCSpace::kDeviceGray, true, true},
        {"RGB below both", 0.9960, PDFCSpace::kDeviceRGB, false, false},
        {"RGB between 0.9967 and 0.9981", 0.9975, PDFCSpace::kDeviceRGB, true, false},
        {"RGB above both", 0.9990, PDFCSpace::kDeviceRGB, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewDoc d;
        CmmPara para;
        // The only setting changed. No profiles are set, so the page's overprint can be compared
        // without a colour conversion coming in between.
        para.whiteKO = true;
        d.colInfo.setParameterSet(&para, nullptr, nullptr);
        const ASAtom intent = ASAtomFromString("RelativeColorimetric");
        // CMYK puts the tint in cyan alone and leaves the other inks at 0; RGB repeats it in all
        // three components, because white is read only from equal RGB values.
        ObjRef<LayerColor> in = ObjRef<LayerColor>::adopt(
            c.family == PDFCSpace::kDeviceCMYK  ? new LayerColor(c.tint, 0, 0, 0, intent)
            : c.family == PDFCSpace::kDeviceRGB ? new LayerColor(c.tint, c.tint, c.tint, intent)
                                                : new LayerColor(c.tint, intent));
        bool overprint = true;
        int32_t level = -5;
        ObjRef<LayerColor> out = ObjRef<LayerColor>::adopt(d.colInfo.convertObjectColor(
            *in, CountAs::Graphics, &overprint, &level, nullptr, CMMColInfo::kFilledPath));
        ASSERT_TRUE(out);
        EXPECT_EQ(overprint, !c.previewWhite) << "the preview";
        // The literal true is the object's state on entry. The variable overprint cannot be used,
        // as the preview has already replaced its value. expectThePageShowsThePreview is not used
        // either, since the two results are meant to differ for the tints in between.
        const Painted page =
            convertedAlone(d, para, *in, CMMColInfo::kFilledPath, CountAs::Graphics, true);
        ASSERT_NE(page.space, "");
        EXPECT_EQ(page.overprint, !c.runWhite) << "the converted page, " << page.space;
    }
}

// Black is mapped to Gray and no profile is set, so the new colorant name must come from the map.
// The tint has to survive the renaming: K 0.7 becomes Gray 0.7.
TEST(CMMColInfoPreview, TheColorantMapRenamesTheBlackPlate) {
    costest::bindHost();
    PreviewDoc d;
    CmmPara para;
    ColorantMap map;
    SColor black("Black", 0, 0, nullptr, -1.0), gray("Gray", 0, 0, nullptr, -1.0);
    // The map takes over the entry through the unique_ptr. It is filled before it is assigned to
    // the parameter set, and the set is complete before colInfo receives it.
    map.add(std::make_unique<ColorantMapEntry>(black, gray, 1.0, nullptr, 0.0));
    para.colorantMap = map;
    d.colInfo.setParameterSet(&para, nullptr, nullptr);
    ObjRef<LayerColor> in = ObjRef<LayerColor>::adopt(
        new LayerColor(0.0, 0.0, 0.0, 0.7, ASAtomFromString("RelativeColorimetric")));
    bool overprint = false;
    int32_t level = 0;
    ObjRef<LayerColor> out = ObjRef<LayerColor>::adopt(d.colInfo.convertObjectColor(
        *in, CountAs::Graphics, &overprint, &level, nullptr, CMMColInfo::kFilledPath));
    // getColorants needs a space with named colorants, so a result left in DeviceCMYK ends the
    // test here.
    ASSERT_TRUE(out->space().IsSeparationOrDeviceN()) << out->kind();
    ASAtom names[PDFCSpace::kMaxComponents] = {};
    ASSERT_TRUE(out->space().getColorants(names));
    const auto v = componentsOf(*out);
    // Starts false, so the final check fails both when Gray has the wrong tint and when no
    // colorant of that name exists. The number and order of the other colorants are left open;
    // only Black must be absent.
    bool grayAt70 = false;
    for (int i = 0; i < out->count(); ++i) {
        EXPECT_STRNE(ASAtomGetString(names[i]), "Black");
        if (!std::strcmp(ASAtomGetString(names[i]), "Gray"))
            grayAt70 = std::abs(v[static_cast<size_t>(i)] - 0.7) < 0.01;
    }
    EXPECT_TRUE(grayAt70);
    // Any change of the colour is accepted here; the test does not depend on which level a mapped
    // colorant is given.
    EXPECT_GE(level, 1);
}

namespace {

// The objects of the file as qpdf --json lists them.
int qpdfObjectCount(const fs::path& file) {
    // The qpdf section of the JSON has one key per object, beginning with "obj:", so the trailer
    // is not counted. With check=True a failing qpdf makes the script fail too, and the function
    // then returns -1.
    const auto r = fptest::runProgram(
        {"/usr/bin/python3", "-c",
         "import json, subprocess, sys\n"
         "j = json.loads(subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', sys.argv[1]],"
         " capture_output=True, check=True).stdout)\n"
         "print(sum(1 for k in j['qpdf'][1] if k.startswith('obj:')))\n",
         file.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

} // namespace

// Showing the preview converts single objects in the shown document: it leaves the document
// as it was, so that an incremental save afterwards writes nothing new.
TEST(CMMColInfoPreview, ShowingThePreviewLeavesTheDocumentAsItWas) {
    // The document is written to a file and opened again, so that the previews run on a saved
    // document without pending changes. Both the state of the open document and the file after an
    // incremental save are then compared with the start.
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = dir / "shown.pdf";
    {
        // The scope closes the document that made the file before the file is read and opened
        // again.
        costest::TestDoc made(1);
        CosDoc cos = made.cos();
        CosObj spaces = doctest::pageCategory(made, 0, "ColorSpace");
        // These spaces are stored in the file so that the cases below can use them from there. The
        // page content paints only with CS0.
        CosDictPutKeyString(spaces, "CS0", spotSpace(cos, {"Gold"}));
        CosDictPutKeyString(spaces, "CS1", spotSpace(cos, {"Cyan", "Magenta"}));
        CosDictPutKeyString(spaces, "CS2", spotSpace(cos, {"None", "Gold"}));
        doctest::setContents(made, 0, "/CS0 cs 1 scn 10 10 50 50 re f\n");
        made.save(file);
    }
    const std::string before = fptest::readFile(file);
    const int objects = qpdfObjectCount(file);
    // A failed qpdf gives -1 and stops the test here; otherwise two failures, before and after,
    // would compare as equal.
    ASSERT_GT(objects, 0);
    struct Case {
        const char* what;
        // Takes the ColorSpace resources of the open document. Building a new space array here
        // would itself add an object to that document and spoil what the test measures.
        std::function<LayerColor*(CosObj spaces)> colour;
        CountAs as;
        int kind;
    };
    auto spot = [](const char* key, std::vector<double> values) {
        return [=](CosObj spaces) {
            PDFCSpace space(ASAtomNull, CosDictGetKeyString(spaces, key));
            ASFixed fixed[4] = {};
            for (size_t i = 0; i < values.size(); ++i)
                fixed[i] = static_cast<ASFixed>(values[i] * 65536.0);
            return new LayerColor(space, fixed, ASAtomNull,
                                  ASAtomFromString("RelativeColorimetric"), CosNewNull());
        };
    };
    auto rgb = [](CosObj) {
        return new LayerColor(0.2, 0.4, 0.6, ASAtomFromString("RelativeColorimetric"));
    };
    auto black = [](CosObj) {
        return new LayerColor(0.0, 0.0, 0.0, 1.0, ASAtomFromString("RelativeColorimetric"));
    };
    // The cases cover colours that stay in their space and colours whose preview needs another
    // one, such as a black separation or a single colorant out of a DeviceN. The latter are the
    // ones that could leave new objects behind.
    const Case cases[] = {
        {"an RGB fill", rgb, CountAs::Graphics, CMMColInfo::kFilledPath},
        {"a black stroke kept as a black separation", black, CountAs::Graphics,
         CMMColInfo::kStrokedPath},
        {"an RGB image", rgb, CountAs::Images, CMMColInfo::kImage},
        {"an RGB inline image", rgb, CountAs::Graphics, CMMColInfo::kImage},
        {"an RGB shading", rgb, CountAs::Graphics, CMMColInfo::kShading},
        {"a spot fill", spot("CS0", {0.5}), CountAs::Graphics, CMMColInfo::kFilledPath},
        {"a process DeviceN image", spot("CS1", {0.4, 0.6}), CountAs::Images, CMMColInfo::kImage},
        {"a DeviceN of one real colorant", spot("CS2", {0, 0.7}), CountAs::Graphics,
         CMMColInfo::kFilledPath},
        {"a spot shading", spot("CS0", {0.5}), CountAs::Graphics, CMMColInfo::kShading},
    };
    {
        costest::TestDoc shown(file);
        AnyInfo info;
        PDFTool tool(shown.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        CMMColInfo colInfo(&tool, dir.path().c_str(), &info);
        CmmPara para;
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        para.setProfile(kCMYKProfile, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        para.defaultIntent = 1;
        // The black settings match those of the first case of the rule table, so the black stroke
        // here is also shown as a Separation.
        para.blackType = 4;
        para.blackOvp = true;
        para.blackLimit = 10000;
        para.partCMM = true;
        colInfo.setParameterSet(&para, nullptr, nullptr);
        // Read from the open document's own page and not kept from the one that made the file,
        // whose objects are gone by now.
        CosObj spaces =
            CosDictGetKeyString(CosDictGetKeyString(shown.page(0), "Resources"), "ColorSpace");
        // Each colour twice: what the first preview made and took away again is not needed by
        // the second, which shows the same.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ObjRef<LayerColor> in = ObjRef<LayerColor>::adopt(c.colour(spaces));
            // Each preview is written out as text, so kind, overprint, colorant names, components
            // and CMYK look are compared together and a failure prints them all.
            std::string shown[2];
            for (std::string& text : shown) {
                // Reset on each pass, because the preview overwrites it; carrying over the first
                // result would give the second preview a different input.
                bool overprint = false;
                int32_t level = 0;
                ObjRef<LayerColor> out = ObjRef<LayerColor>::adopt(
                    colInfo.convertObjectColor(*in, c.as, &overprint, &level, nullptr, c.kind));
                ASSERT_TRUE(out);
                ASAtom names[PDFCSpace::kMaxComponents] = {};
                text = std::to_string(out->kind()) + (overprint ? " op" : "");
                // Names exist only in Separation and DeviceN spaces. They are added because two
                // spaces of the same kind and tint can still stand for different inks.
                if (out->space().IsSeparationOrDeviceN() && out->space().getColorants(names))
                    for (int i = 0; i < out->count(); ++i)
                        text += std::string(" ") + ASAtomGetString(names[i]);
                for (double v : componentsOf(*out))
                    text += " " + std::to_string(v);
                double cmyk[4] = {};
                double v[LayerColor::kMaxComponents] = {};
                out->GetComponents(v);
                // Converting the colour makes the preview's space work out its look. On the second
                // pass this shows that the space is still complete after the first preview's
                // result was released.
                out->space().toCMYK(v, cmyk);
                for (double x : cmyk)
                    text += " " + std::to_string(x);
            }
            EXPECT_EQ(shown[0], shown[1]);
        }
        EXPECT_FALSE(info.hasErrors()) << doctest::messages(info);
        // Must be checked before the save below. The flag alone would reveal a change, even one
        // that took back its own objects.
        EXPECT_EQ(PDDocGetFlags(shown.pd()) & PDDocNeedsSave, 0);
        // An incremental save keeps the existing bytes and appends only changed or new objects, so
        // anything the previews left behind would show up as growth of the file.
        PDDocSave(shown.pd(), PDSaveIncremental, nullptr, nullptr, nullptr, nullptr);
    }
    // Compared after the document is closed. An equal count rules out added objects but not a
    // rewritten one, which would be appended under its old number; the size check below catches
    // that.
    EXPECT_EQ(qpdfObjectCount(file), objects);
    const std::string after = fptest::readFile(file);
    // On failure the message prints the appended tail. std::min keeps the start within the string,
    // since substr would throw if the file had become shorter.
    EXPECT_EQ(after.size(), before.size()) << after.substr(std::min(before.size(), after.size()));
}
