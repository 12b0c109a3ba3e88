#include "pdf/cos/resource_faults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/stream_data.h"

using namespace cosnames;

namespace {

// The host measures boxes in 16.16 units.
constexpr double kMaxBoxUnits = 32767;

bool isNumber(CosObj obj) {
    return CosObjGetType(obj) == CosInteger || CosObjGetType(obj) == CosReal;
}

std::string numberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

CosObj entryOf(CosObj dict, const char* full, const char* abbreviated, ImageDict kind) {
    CosObj v = pdfDictGet(dict, full);
    if (CosObjGetType(v) == CosNull && kind == ImageDict::Inline)
        v = pdfDictGet(dict, abbreviated);
    return v;
}

bool isDeviceName(ASAtom a) {
    return atomIs(a, "DeviceGray") || atomIs(a, "DeviceRGB") || atomIs(a, "DeviceCMYK") ||
           atomIs(a, "G") || atomIs(a, "RGB") || atomIs(a, "CMYK");
}

// Columns of a filter's parameters wider than any image the engine draws size its decoder's
// rows past what any image needs.
std::string decoderFault(CosObj image, ImageDict kind) {
    const CosObj parms = entryOf(image, "DecodeParms", "DP", kind);
    std::vector<CosObj> each;
    if (CosObjGetType(parms) == CosArray)
        for (int i = 0; i < CosArrayLength(parms); ++i)
            each.push_back(CosArrayGet(parms, i));
    else
        each.push_back(parms);
    for (CosObj p : each) {
        if (CosObjGetType(p) != CosDict)
            continue;
        const CosObj columns = pdfDictGet(p, "Columns");
        if (isNumber(columns) && pdfRealValue(columns) > kMaxImageSide)
            return "its filter's Columns " + numberText(pdfRealValue(columns)) +
                   " are wider than any image (65,536 pixels)";
        const CosObj colors = pdfDictGet(p, "Colors");
        if (isNumber(colors) && pdfRealValue(colors) > PDFCSpace::kMaxComponents)
            return "its filter's Colors " + numberText(pdfRealValue(colors)) + " are more than 32";
        const CosObj bits = pdfDictGet(p, "BitsPerComponent");
        if (isNumber(bits) && pdfRealValue(bits) > 16)
            return "its filter's BitsPerComponent " + numberText(pdfRealValue(bits)) +
                   " are more than 16";
    }
    return {};
}

// An image's samples may take this many bytes whatever their data hold, and past them what its
// stored bytes could decode to at most: a larger claim is a bomb (readers would make up its
// samples, as 0, by the gigabyte).
constexpr double kSamplesFloor = double(size_t{64} << 20);

// The most bytes one stored byte decodes to through the filter; 0 when the filter has no such
// bound to tell (JBIG2 and JPX code whole regions in a few bits; CCITT is bounded by rows).
double expansionOf(CosObj filter) {
    static const struct {
        const char* name;
        const char* abbreviation;
        double bytes;
    } kFilters[] = {{"ASCIIHexDecode", "AHx", 0.5}, {"ASCII85Decode", "A85", 4},
                    {"RunLengthDecode", "RL", 64},  {"LZWDecode", "LZW", 4096},
                    {"FlateDecode", "Fl", 1032},    {"DCTDecode", "DCT", 2048},
                    {"Crypt", nullptr, 1}};
    for (const auto& f : kFilters)
        if (pdfNameIs(filter, f.name) || (f.abbreviation && pdfNameIs(filter, f.abbreviation)))
            return f.bytes;
    return 0;
}

// The most bytes of samples the image's stored data could decode to, or a negative number when
// its filters set no bound.
double mostSamplesHeld(CosObj image, const ImageAttrs& attrs) {
    double most = static_cast<double>(std::max<ASInt64>(CosStreamLength(image), 0));
    const CosObj filter = pdfDictGet(image, "Filter");
    std::vector<CosObj> filters;
    if (CosObjGetType(filter) == CosArray)
        for (int i = 0; i < CosArrayLength(filter); ++i)
            filters.push_back(CosArrayGet(filter, i));
    else if (CosObjGetType(filter) == CosName)
        filters.push_back(filter);
    for (CosObj f : filters) {
        if (pdfNameIs(f, "CCITTFaxDecode") || pdfNameIs(f, "CCF")) {
            // A row takes at least a bit.
            most = most * 8 * ((static_cast<double>(attrs.width) + 7) / 8);
            continue;
        }
        const double bytes = expansionOf(f);
        if (bytes <= 0)
            return -1;
        most *= bytes;
    }
    return most;
}

// The host judges the grid a decoder of whole images (JPX, JBIG2) sets up before it reads a
// sample, as the coded data declare it (behind any filters before the image filter, after a
// JBIG2Globals' segments), when it opens the image's decoded data: its refusal's text names
// the grid. An open decodes nothing.
std::string codedGridFault(CosObj image) {
    const CosObj filter = pdfDictGet(image, "Filter");
    const CosObj last = CosObjGetType(filter) == CosArray && CosArrayLength(filter) > 0
                            ? CosArrayGet(filter, CosArrayLength(filter) - 1)
                            : filter;
    if (!pdfNameIs(last, "JPXDecode") && !pdfNameIs(last, "JBIG2Decode"))
        return {};
    ASStm stm = nullptr;
    ASErrorCode code = 0;
    if (pdfTry([&] { stm = CosStreamOpenStm(image, cosOpenFiltered); }, &code)) {
        pdfTry([&] { ASStmClose(stm); });
        return {};
    }
    // Other failures (damaged data) are their readers' to name.
    if (ErrGetSystem(code) != ErrSysPlugIn)
        return {};
    char text[256] = "";
    pdfTry([&] { ASGetErrorString(code, text, sizeof text); });
    return text;
}

// The largest valid Indexed table: 256 entries of 32 components.
constexpr size_t kMaxLookupBytes = 8192;

// The bytes of an Indexed space's table, counted up to one past the largest valid table.
size_t lookupBytes(PDFCSpace& indexed) {
    const CosObj lookup = CosArrayGet(indexed.object(), 3);
    if (CosObjGetType(lookup) == CosString) {
        ASTArraySize length = 0;
        CosStringValue(lookup, &length);
        return static_cast<size_t>(std::max<ASTArraySize>(length, 0));
    }
    std::vector<char> data;
    if (CosObjGetType(lookup) == CosStream && pdfReadStreamData(lookup, data, kMaxLookupBytes + 1))
        return data.size();
    return 0;
}

// Sample tables past this are the function reader's to refuse by their size.
constexpr double kMaxFunctionSamples = double(size_t{64} << 20);

} // namespace

std::string pdfFunctionFault(CosObj function, int depth) {
    if (depth > 8 || !pdfIsDictOrStream(function))
        return {};
    const int type = pdfGetInt(pdfDictGet(function, "FunctionType"));
    if (type == 3) {
        const CosObj parts = pdfDictGet(function, "Functions");
        for (int i = 0; CosObjGetType(parts) == CosArray && i < CosArrayLength(parts); ++i)
            if (std::string fault = pdfFunctionFault(CosArrayGet(parts, i), depth + 1);
                !fault.empty())
                return fault;
        return {};
    }
    if (type != 0 || CosObjGetType(function) != CosStream)
        return {};
    const CosObj size = pdfDictGet(function, "Size");
    const CosObj range = pdfDictGet(function, "Range");
    const int bits = pdfGetInt(pdfDictGet(function, "BitsPerSample"));
    if (CosObjGetType(size) != CosArray || CosObjGetType(range) != CosArray || bits <= 0 ||
        bits > 32)
        return {}; // no table of a known size: the reader's to refuse
    double samples = CosArrayLength(range) / 2;
    for (int i = 0; i < CosArrayLength(size); ++i)
        samples *= std::max(pdfRealValue(CosArrayGet(size, i)), 0.0);
    const double need = std::ceil(samples * bits / 8);
    if (need <= 0 || need > kMaxFunctionSamples)
        return {};
    std::vector<char> data;
    // Damaged data are their readers' to name.
    if (!pdfReadStreamData(function, data, static_cast<size_t>(need)) || data.size() >= need)
        return {};
    return "a sampled function whose " + std::to_string(data.size()) +
           " bytes of samples are short of the " + numberText(need) + " its Size takes";
}

std::string pdfColorSpaceFault(PDFCSpace& space, CosObj resources, CosObj pageResources) {
    switch (space.kind()) {
    case PDFCSpace::kUnset:
        return "a colour space of no known kind";
    case PDFCSpace::kSeparation:
    case PDFCSpace::kDeviceN: {
        // Renderers disagree on a tint transform short of its samples (MuPDF fails the page,
        // Ghostscript leaves out what the space paints).
        const CosObj array = space.object();
        if (CosObjGetType(array) != CosArray || CosArrayLength(array) < 4)
            return {};
        std::string fault = pdfFunctionFault(CosArrayGet(array, 3));
        return fault.empty()
                   ? fault
                   : std::string(space.kind() == PDFCSpace::kSeparation ? "a Separation space"
                                                                        : "a DeviceN space") +
                         " whose tint transform is " + fault;
    }
    case PDFCSpace::kIndexed: {
        const int hival = space.getHival();
        if (hival < 0 || hival > 255)
            return "an Indexed space whose highest index " + std::to_string(hival) +
                   " lies outside 0 to 255";
        PDFCSpace base;
        space.getAlternate(base);
        const CosObj named = CosArrayGet(space.object(), 1);
        if (base.kind() == PDFCSpace::kUnset && CosObjGetType(named) == CosName)
            base.readFromResources(CosNameValue(named), pageResources, resources);
        if (base.kind() == PDFCSpace::kUnset || base.kind() == PDFCSpace::kIndexed ||
            base.kind() == PDFCSpace::kPattern)
            return "an Indexed space over no base it may have";
        const size_t held = lookupBytes(space);
        const size_t need = static_cast<size_t>(hival + 1) * base.components();
        // Renderers disagree on the entries a short table lacks (zeros, or the space refused).
        if (held < need)
            return "an Indexed table of " + std::to_string(held) + " bytes, short of the " +
                   std::to_string(need) + " its " + std::to_string(hival + 1) + " entries take";
        // Nor does any reader trust numbers that make a table larger than any valid one.
        if (held > kMaxLookupBytes)
            return "an Indexed table of more than 8,192 bytes, larger than any table";
        return {};
    }
    default:
        return {};
    }
}

std::string pdfShadingFault(CosObj shading, CosObj resources, CosObj pageResources) {
    if (!pdfIsDictOrStream(shading))
        return {};
    const CosObj function = pdfDictGet(shading, "Function");
    const int count = CosObjGetType(function) == CosArray ? CosArrayLength(function) : 1;
    for (int i = 0; i < count; ++i)
        if (std::string fault = pdfFunctionFault(
                CosObjGetType(function) == CosArray ? CosArrayGet(function, i) : function);
            !fault.empty())
            return "a shading whose function is " + fault;
    const CosObj named = pdfDictGet(shading, "ColorSpace");
    PDFCSpace space;
    if (CosObjGetType(named) == CosName)
        space.readFromResources(CosNameValue(named), pageResources, resources);
    else
        space.read(ASAtomNull, named);
    if (space.kind() != PDFCSpace::kSeparation && space.kind() != PDFCSpace::kDeviceN &&
        space.kind() != PDFCSpace::kIndexed)
        return {};
    const std::string fault = pdfColorSpaceFault(space, resources, pageResources);
    return fault.empty() ? fault : "a shading in " + fault;
}

std::string pdfImageFault(CosObj image, CosObj resources, CosObj pageResources, ImageDict kind) {
    const CosObj w = entryOf(image, "Width", "W", kind), h = entryOf(image, "Height", "H", kind);
    if (CosObjGetType(w) != CosInteger || CosObjGetType(h) != CosInteger ||
        CosIntegerValue(w) <= 0 || CosIntegerValue(h) <= 0)
        return "an image whose Width and Height are no positive whole numbers";
    const ASInt32 width = CosIntegerValue(w), height = CosIntegerValue(h);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return "an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the 65,536 on a side that the host's engine draws";
    const CosObj filter = entryOf(image, "Filter", "F", kind);
    const CosObj lastFilter = CosObjGetType(filter) == CosArray && CosArrayLength(filter) > 0
                                  ? CosArrayGet(filter, CosArrayLength(filter) - 1)
                                  : filter;
    // A JPX image's codestream tells its own depth and space.
    const bool jpx = pdfNameIs(lastFilter, "JPXDecode");
    // Inline data are no place for JPX: the host's engine draws the codestream as samples.
    if (jpx && kind == ImageDict::Inline)
        return "an inline image of JPX data, which only image objects hold";
    const CosObj mask = entryOf(image, "ImageMask", "IM", kind);
    const bool imageMask = CosObjGetType(mask) == CosBoolean && CosBooleanValue(mask);
    const CosObj depth = entryOf(image, "BitsPerComponent", "BPC", kind);
    const int bpc = CosObjGetType(depth) == CosInteger ? CosIntegerValue(depth) : 0;
    if (!imageMask && !jpx && CosObjGetType(depth) == CosNull)
        return "an image without BitsPerComponent";
    if (!imageMask && !jpx && bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return "an image of " + std::to_string(bpc) + " bits per component";
    ImageAttrs attrs;
    if (!pdfReadImageAttrs(image, pageResources, resources, kind, &attrs))
        return "an image whose samples take more than 4 GB";
    if (!attrs.imageMask && !jpx) {
        if (CosObjGetType(attrs.colorSpace) == CosNull && attrs.colorSpaceAtom == ASAtomNull)
            return "an image without a ColorSpace";
        PDFCSpace space;
        if (!pdfImageColorSpace(attrs, space) || space.kind() == PDFCSpace::kUnset) {
            if (CosObjGetType(attrs.colorSpace) == CosName &&
                !isDeviceName(CosNameValue(attrs.colorSpace))) {
                // A long name is cut as the walk cuts the names it finds missing.
                const char* n = ASAtomGetString(CosNameValue(attrs.colorSpace));
                return "ColorSpace Resource /" + std::string(n ? n : "").substr(0, 199) +
                       " missing";
            }
            return "an image in a colour space of no known kind";
        }
        if (space.kind() == PDFCSpace::kPattern)
            return "an image in a Pattern space";
        std::string fault = pdfColorSpaceFault(space, resources, pageResources);
        if (!fault.empty())
            return "an image in " + fault;
    }
    if (kind == ImageDict::XObject && CosObjGetType(image) == CosStream) {
        // The decoders of whole images take their grid from their own data, whatever the
        // dictionary says.
        if (std::string fault = codedGridFault(image); !fault.empty())
            return fault;
        const double samples = static_cast<double>(PDFXImage::samplesNeeded(attrs));
        const double most = mostSamplesHeld(image, attrs);
        if (samples > kSamplesFloor && most >= 0 && samples > most)
            return "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels whose " + std::to_string(CosStreamLength(image)) +
                   " bytes of data cannot hold its " + numberText(samples) + " bytes of samples";
    }
    return decoderFault(image, kind);
}

std::string pdfPageBoxFault(CosObj page) {
    static const char* const kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    for (const char* name : kBoxes) {
        // A Parent chain that loops is the page tree's to judge, not the boxes'.
        CosObj box = CosNewNull();
        if (!pdfTry([&] { box = pdfGetInheritedKey(page, ASAtomFromString(name)); }))
            return {};
        if (CosObjGetType(box) != CosArray)
            continue;
        const int n = CosArrayLength(box);
        bool beyond = false;
        std::string text;
        for (int i = 0; i < n && i < 4; ++i) {
            const CosObj e = CosArrayGet(box, i);
            const double v = isNumber(e) ? pdfRealValue(e) : 0;
            beyond = beyond || !(std::fabs(v) <= kMaxBoxUnits);
            text += (i ? " " : "") + numberText(v);
        }
        if (beyond)
            return "its " + std::string(name) + " [" + text +
                   "] reaches beyond the 32,767 units the host measures a page in";
    }
    return {};
}
